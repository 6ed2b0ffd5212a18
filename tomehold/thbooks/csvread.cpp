#include "tomehold/thbooks/csvread.h"

// Lines count each character once, when it is first read: CR LF is one line end.
int csvreader::get() {
    if (backs_ > 0) return back_[--backs_];
    const int c = src_.get();
    if (c == '\r' || (c == '\n' && !cr_)) ++line_;
    cr_ = c == '\r';
    return c;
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
    int c = get();
    if (c == EOF) return false;
    // A record begins on the line of its first character; a line end as its first
    // character has counted the line it ends already.
    r.line = line_ - (c == '\n' || c == '\r' ? 1 : 0);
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
            unget(d);
            quoted = false;
            closed = true;
            continue;
        }
        if (c == EOF || c == '\n') break;
        if (c == '\r') {
            const int d = get();
            if (d != '\n' && d != EOF) unget(d);
            break;
        }
        if (c == sep_) {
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
    return error() == 0;
}
