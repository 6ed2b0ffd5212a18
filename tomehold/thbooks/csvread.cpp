/*
 * Reads CSV one character at a time, putting characters back where the syntax needs a look ahead.
 * In next, get feeds the loop, keep grows the current field, and endfield moves it into the record
 * and empties it for the next one. A fault is noted in the record without stopping the reader.
 */
#include "tomehold/thbooks/csvread.h"

#include <cerrno>

// Offsets and lines count each character once, when it is first read from the file.
int csvreader::get() {
    if (backs_ > 0) return back_[--backs_];
    int c = std::getc(f_);
    if (c == EOF) {
        if (std::ferror(f_)) err_ = errno != 0 ? errno : EIO;
        return EOF;
    }
    ++offset_;
    if (c == '\n') ++line_;
    return c;
}

void csvreader::unget(int c) {
    // Last in, first out, so several characters must be put back in reverse; skipmark puts back
    // three at most, which fills back_.
    back_[backs_++] = c;
}

// The UTF-8 byte order mark, which spreadsheets write first; anything else is put back.
void csvreader::skipmark() {
    int a = get();
    if (a != 0xEF) {
        unget(a);
        return;
    }
    int b = get();
    if (b != 0xBB) {
        unget(b);
        unget(a);
        return;
    }
    int c = get();
    if (c != 0xBF) {
        unget(c);
        unget(b);
        unget(a);
    }
}

void csvreader::keep(csvfield& f, int c) {
    if (f.length++ < kFieldKept) f.text += static_cast<char>(c);
}

void csvreader::endfield(csvrecord& r, csvfield& f) {
    if (r.count++ < kFieldsKept) r.fields.push_back(std::move(f));
    f = csvfield{};
}

bool csvreader::next(csvrecord& r) {
    r = csvrecord{};
    if (!started_) {
        started_ = true;
        skipmark();
    }
    int c = get();
    if (c == EOF) return false;
    r.line = line_ - (c == '\n' ? 1 : 0);
    csvfield f;
    // In a quoted field; just after the quote that closed one.
    bool quoted = false, closed = false;
    for (;; c = get()) {
        if (quoted) {
            if (c == EOF) {
                r.fault = "a quoted field is not closed before the end of the file";
                break;
            }
            if (c != '"') {
                keep(f, c);
                continue;
            }
            int d = get();
            if (d == '"') {
                keep(f, '"');
                continue;
            }
            // EOF may be put back too; the next pass then ends the record normally.
            unget(d);
            quoted = false;
            closed = true;
            continue;
        }
        if (c == EOF || c == '\n') break;
        if (c == '\r') {
            int d = get();
            if (d == '\n' || d == EOF) break;
            unget(d);
        }
        if (c == ',') {
            endfield(r, f);
            closed = false;
            continue;
        }
        if (closed && r.fault == nullptr) r.fault = "text after a closing quote";
        if (c == '"' && f.length == 0 && !closed) {
            quoted = true;
            continue;
        }
        keep(f, c);
    }
    endfield(r, f);
    // A failed read also arrives as EOF, so the record it cut short is reported as false.
    return err_ == 0;
}
