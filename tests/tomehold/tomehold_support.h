// Helpers for the in-process tests of the book-inventory program: a fresh working directory
// per test (the program keeps its files in the current one), a fresh library, records built
// from texts, and the screen read as raw bytes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/scripted/scripted_host.h"
#include "tests/support/fresh_library.h"
#include "tests/support/temp_workdir.h"
#include "tomehold/colours.h"
#include "tomehold/store/bookrecord.h"

namespace tomehold_test {

using workdir = test_support::temp_workdir;

// The library's globals as at load, and the program's first colour scheme; bookapp's
// constructor does the rest of the start-up.
inline void boot() {
    test_support::fresh_library();
    usecolours(0);
}

// A record whose fields hold the texts given, in field order, as the form builds one.
inline bookrecord record(std::initializer_list<const char*> texts) {
    bookrecord r;
    int f = 0;
    for (const char* t : texts) {
        size_t n = strnlen(t, size_t(bookfields[f].width));
        std::memcpy(r.bytes + bookfields[f].offset, t, n);
        ++f;
    }
    return r;
}

// The bytes of field f (0-based) of a record as stored.
inline std::string stored(const char* data, int f) {
    return std::string(data + bookfields[f].offset, size_t(bookfields[f].width));
}

inline std::vector<unsigned char> readall(const std::string& path) {
    std::vector<unsigned char> out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    return out;
}

// Screen row y as raw character bytes, columns 1 to 80 at indexes 0 to 79.
inline std::string row(const pc::scripted_host& h, int y) {
    std::string s;
    for (int x = 1; x <= 80; ++x) s += char(h.ch(x, y));
    return s;
}

// The column where `text` starts on row y, or 0.
inline int col(const pc::scripted_host& h, int y, const std::string& text) {
    size_t p = row(h, y).find(text);
    return p == std::string::npos ? 0 : int(p) + 1;
}

// The first row (1 to the rows the display shows) that shows `text`, or 0.
inline int rowof(const pc::scripted_host& h, const std::string& text) {
    for (int y = 1; y <= pc::current_frame().rows; ++y)
        if (col(h, y, text)) return y;
    return 0;
}

inline bool shows(const pc::scripted_host& h, const std::string& text) {
    return rowof(h, text) != 0;
}

// Every cell of the 80 by 25 screen, characters and attributes.
inline std::vector<uint8_t> snapshot(const pc::scripted_host& h) {
    std::vector<uint8_t> v;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            v.push_back(h.ch(x, y));
            v.push_back(h.attr(x, y));
        }
    return v;
}

}  // namespace tomehold_test
