// csvread: records of a CSV file (RFC 4180, and what spreadsheets write beside it), each with
// the line it begins on, from a textsource (textsource.h: the file's text as UTF-8, its
// encoding and byte order mark taken care of).
//
// Fields are separated by the separator given: a comma, or the semicolon or tab that
// spreadsheets write where a comma is the decimal sign. A record ends at a line break outside
// quotes: LF, CR LF, or CR alone (as older Mac programs wrote). A field in double quotes may
// hold separators, line breaks and doubled quotes; a quote inside an unquoted field is taken
// as it is. A record that breaks the rules (text after a closing quote, a quote not closed
// before the end of the file) is read to its end and handed out with its fault, so the next
// record is read as it should be. A field longer than kFieldKept bytes keeps its first
// kFieldKept bytes and says how long it was; a record with more than kFieldsKept fields keeps
// that many and counts the rest: a hostile file cannot make the reader hold more than it must.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tomehold/thbooks/textsource.h"

struct csvfield {
    std::string text;
    size_t length = 0;  // its length in bytes, also when longer than what is kept
};

struct csvrecord {
    std::vector<csvfield> fields;
    size_t count = 0;             // its number of fields, also when more than are kept
    long line = 0;                // the line it begins on, from 1
    const char* fault = nullptr;  // what breaks the rules, or null
};

class csvreader {
  public:
    static constexpr size_t kFieldKept = 4096;
    static constexpr size_t kFieldsKept = 256;

    // Reads from src, which stays the caller's, fields separated by sep.
    explicit csvreader(textsource& src, char sep = ',') : src_(src), sep_(sep) {}

    // The next record; false at the end of the text, or when reading failed (error()).
    bool next(csvrecord& r);
    // The bytes of the file read so far.
    int64_t offset() const { return src_.offset(); }
    // errno of a failed read; 0 when none failed.
    int error() const { return src_.error(); }

  private:
    int get();
    void unget(int c) { back_[backs_++] = c; }
    static void keep(csvfield& f, int c);
    static void endfield(csvrecord& r, csvfield& f);

    textsource& src_;
    char sep_;
    long line_ = 1;
    bool cr_ = false;  // the last character read was a CR
    // Characters read ahead and put back, the last first (EOF among them).
    int back_[2] = {};
    int backs_ = 0;
};
