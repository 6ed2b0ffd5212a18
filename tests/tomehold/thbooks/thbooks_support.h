// What the tests of thbooks share: the program run as a user runs it, with its exit status,
// standard output and standard error; stores made by the book store code, as tomehold makes
// them; a store's files read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/run_command.h"
#include "tests/tomehold/store_fixtures.h"
#include "tomehold/store/bookstore.h"

namespace thbooks_test {

struct ran {
    int status = -1;
    std::string out, err;
    bool operator==(const ran&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const ran& r) {
    return o << "status " << r.status << "\n--- out:\n" << r.out << "--- err:\n" << r.err;
}

// thbooks with these arguments (as a shell reads them) in the current folder.
inline ran thbooks(const std::string& args) {
    ran r;
    const std::string err = "thbooks-test.err";
    r.out = test_support::command_output(std::string(THBOOKS_PATH) + " " + args + " 2>" + err,
                                         &r.status);
    r.err = store_fixture::readfile(err);
    std::filesystem::remove(err);
    return r;
}

// A book of UTF-8 texts, field by field (the fields not given are empty), as code page 437
// bytes in a record, the way the Add Books form hands one to the store.
inline bookrecord bookof(const std::vector<std::string>& texts) {
    std::vector<std::string> bytes;
    for (const std::string& t : texts) bytes.push_back(pc::utf8_to_cp437(t));
    return store_fixture::bookbytes(bytes);
}

// The store in the current folder with these books, added one by one by the book store.
inline void makestore(const std::vector<std::vector<std::string>>& books) {
    bookstore s;
    ASSERT_TRUE(s.open().ok);
    for (const auto& b : books) {
        bookrecord r = bookof(b);
        ASSERT_EQ(s.add(r).stored, 1) << b[0];
    }
}

// The table's records, as the file holds them after its header.
inline std::string records(const std::string& table = "TH.DBF") {
    std::string t = store_fixture::readfile(table);
    if (t.size() < 10) return "";
    const size_t hlen = size_t(uint8_t(t[8])) | size_t(uint8_t(t[9])) << 8;
    return hlen <= t.size() ? t.substr(hlen) : "";
}

}  // namespace thbooks_test
