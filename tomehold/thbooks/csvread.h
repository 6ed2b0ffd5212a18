// csvread: records of a CSV file (RFC 4180), each with the line it begins on.
//
// Fields are separated by commas; a record ends at a line break (LF or CR LF) outside quotes.
// A field in double quotes may hold commas, line breaks and doubled quotes; a quote inside
// an unquoted field is taken as it is. A UTF-8 byte order mark at the start is skipped. A
// record that breaks the rules (text after a closing quote, a quote not closed before the
// end of the file) is read to its end and handed out with its fault, so the next record is
// read as it should be. A field longer than kFieldKept bytes keeps its first kFieldKept
// bytes and says how long it was; a record with more than kFieldsKept fields keeps that
// many and counts the rest: a hostile file cannot make the reader hold more than it must.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

    // Reads from f, which stays the caller's.
    explicit csvreader(std::FILE* f) : f_(f) {}

    // The next record; false at the end of the file, or when reading failed (error()).
    bool next(csvrecord& r);
    // The bytes read so far.
    int64_t offset() const { return offset_; }
    // errno of a failed read; 0 when none failed.
    int error() const { return err_; }

  private:
    int get();
    void unget(int c);
    void skipmark();
    static void keep(csvfield& f, int c);
    static void endfield(csvrecord& r, csvfield& f);

    std::FILE* f_;
    int64_t offset_ = 0;
    long line_ = 1;
    int err_ = 0;
    bool started_ = false;
    // Characters read ahead and put back, the last first (EOF among them).
    int back_[3] = {};
    int backs_ = 0;
};
