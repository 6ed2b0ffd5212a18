// Files a shop may have where the book store expects its own: book tables of either field
// declaration, other programs' tables, damaged and odd files; a picture of the directory to
// tell that start-up changed nothing; and a process without root's permission bypass, so
// that permission tests mean the same under root as for anyone.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "storage/dbtable.h"
#include "storage/keyindex.h"
#include "tomehold/store/bookrecord.h"
#include "tomehold/store/bookstore.h"

namespace store_fixture {

struct field {
    const char* name;
    char type;
    int len, dec;
};

// The book fields as the program declares them now, and as it declared them before: SOURCE
// and COMMENT N(60,1).
inline std::vector<field> booklayout() {
    return {{"ISBN", 'C', 15, 0},      {"TITLE", 'C', 60, 0},  {"AUTHOR", 'C', 60, 0},
            {"PUBLISHER", 'C', 60, 0}, {"PRICE", 'C', 7, 0},   {"ONHAND", 'N', 5, 1},
            {"ONORDER", 'N', 5, 1},    {"REORDER", 'N', 5, 1}, {"SOURCE", 'C', 60, 0},
            {"COMMENT", 'C', 60, 0}};
}
inline std::vector<field> oldbooklayout() {
    std::vector<field> f = booklayout();
    f[8] = {"SOURCE", 'N', 60, 1};
    f[9] = {"COMMENT", 'N', 60, 1};
    return f;
}

// A book's record whose fields hold these bytes, field by field (those not given empty).
inline bookrecord bookbytes(const std::vector<std::string>& fields) {
    bookrecord r;
    for (size_t f = 0; f < fields.size() && f < size_t(kBookFields); ++f)
        std::memcpy(r.bytes + bookfields[f].offset, fields[f].data(),
                    std::min(fields[f].size(), size_t(bookfields[f].width)));
    return r;
}

// Record r with field f holding text alone (the rest of the field zero bytes, as the form
// leaves it before the store completes it).
inline bookrecord withfield(bookrecord r, int f, const std::string& text) {
    std::memset(r.bytes + bookfields[f].offset, 0, size_t(bookfields[f].width));
    std::memcpy(r.bytes + bookfields[f].offset, text.data(),
                std::min(text.size(), size_t(bookfields[f].width)));
    return r;
}

// The ISBN of a book's record, without its padding: the key a change names the book by.
inline std::string isbnof(const bookrecord& r) {
    std::string s(r.bytes + bookfields[kIsbnField].offset, size_t(bookfields[kIsbnField].width));
    s.erase(s.find_last_not_of(std::string(" \0", 2)) + 1);
    return s;
}
// The ISBN record recno of the store holds now (empty when it holds no book).
inline std::string isbnat(bookstore& s, int32_t recno) {
    bookrecord r;
    return s.read(recno, r) ? isbnof(r) : std::string();
}

// TH.DBF with these fields and records (each the record's data, without the flag byte).
inline void maketable(const std::vector<field>& fields, const std::vector<std::string>& recs = {}) {
    {
        dbtable t("th", 0, 8192);
        t.create();
        for (const field& f : fields) t.addfield(f.name, f.type, uint8_t(f.len), uint8_t(f.dec), 0);
    }
    dbtable t("th", 0, 8192);
    for (const std::string& r : recs) t.appendrec(r.c_str());
}

// An empty book store, TH.DBF and its two indexes, as a first start of tomehold makes one: for
// tests of a started program that are not about its New Books question.
inline void emptystore() {
    maketable(booklayout());
    keyindex("Th.001", 15).create();
    keyindex("Th.002", 60).create();
}

// Another program's dBASE III table as TH.DBF: two fields, NAME C(20) and AGE N(3), one
// record; its record length is 24.
inline void othertable() {
    maketable({{"NAME", 'C', 20, 0}, {"AGE", 'N', 3, 0}}, {"Ann" + std::string(17, ' ') + " 42"});
}

inline std::string readfile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void writefile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry of the current directory: its name and, for a file, its bytes and mode.
inline std::map<std::string, std::string> picture() {
    std::map<std::string, std::string> m;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::string name = e.path().filename().string();
        auto perms = std::to_string(int(e.symlink_status().permissions()));
        if (e.is_symlink())
            m[name] = "link " + std::filesystem::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            m[name] = perms + " " + readfile(name);
        else
            m[name] = perms + " not a file";
    }
    return m;
}

// While it lives, the process (its only thread) checks permission bits as anyone does:
// root's bypass of them is taken out of the effective capabilities and put back after.
// ok() is false where that could not be done.
class permissions_apply {
  public:
    permissions_apply() {
        if (geteuid() != 0) return;
        if (syscall(SYS_capget, &hdr_, saved_) != 0) {
            ok_ = false;
            return;
        }
        __user_cap_data_struct less[2] = {saved_[0], saved_[1]};
        less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ok_ = syscall(SYS_capset, &hdr_, less) == 0;
        dropped_ = ok_;
    }
    ~permissions_apply() {
        if (dropped_) syscall(SYS_capset, &hdr_, saved_);
    }
    permissions_apply(const permissions_apply&) = delete;
    permissions_apply& operator=(const permissions_apply&) = delete;
    bool ok() const { return ok_; }

  private:
    __user_cap_header_struct hdr_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool ok_ = true, dropped_ = false;
};

}  // namespace store_fixture
