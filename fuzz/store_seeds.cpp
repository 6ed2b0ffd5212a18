// Writes the seed inputs of the whole-store fuzz target (fuzz/store_input.h) into a folder:
// real stores of a few books made by the book store itself (their key orders as its close
// wrote them), the same with an index, a key order or the table missing, with a whole change
// journal beside them (an edit or a deletion decided, the table not yet touched), and with a
// journal of units (transactions made, the store still open; and the same units beside the tables
// as they were before them).
//
//   store_seeds CORPUS
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scratch_dir.h"
#include "storage/changefile.h"
#include "store_input.h"
#include "tomehold/store/bookstore.h"

namespace {

std::string readfile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The ISBN-13 of seed book i, its check digit right (the store takes no other).
std::string seedisbn(int i) {
    std::string d = "97800000000" + std::to_string(10 + i);
    int sum = 0;
    for (size_t k = 0; k < d.size(); ++k) sum += (d[k] - '0') * (k % 2 == 0 ? 1 : 3);
    return d + char('0' + (10 - sum % 10) % 10);
}

// A store of n books, made in the current folder and read back.
fuzzstore::files store(int n) {
    for (const char* name : fuzzstore::kNames) std::remove(name);
    {
        bookstore s;
        if (!s.open().ok) return {};
        for (int i = 0; i < n; ++i) {
            bookrecord b;
            const std::string isbn = seedisbn(i);
            std::string title = "Seed book " + std::to_string(i);
            std::memcpy(b.bytes, isbn.data(), isbn.size());
            std::memcpy(b.bytes + bookfields[kTitleField].offset, title.data(), title.size());
            s.add(b);
        }
    }
    fuzzstore::files f;
    for (int i = 0; i < fuzzstore::kJournal; ++i) {
        f.present[i] = std::filesystem::exists(fuzzstore::kNames[i]);
        f.bytes[i] = readfile(fuzzstore::kNames[i]);
    }
    // The key orders the close wrote, taken as made for the index files the target writes.
    f.bind = true;
    return f;
}

// The store of n books with transactions of its first book, as a kill leaves it while the
// store is open (the units in the journal, both tables as after them); with before, the
// tables as before the units.
fuzzstore::files withunits(int n, bool before) {
    fuzzstore::files f = store(n);
    bookstore s;
    if (!s.open().ok) return f;
    bookstore::transaction t;
    t.confirmed = true;
    for (txkind k : {txkind::sale, txkind::receipt, txkind::count}) {
        t.kind = k;
        s.transact(0, seedisbn(0), t);
    }
    fuzzstore::files u = f;
    for (int i = 0; i < fuzzstore::kFiles; ++i) {
        if (!before || i == fuzzstore::kJournal) u.bytes[i] = readfile(fuzzstore::kNames[i]);
    }
    u.present[fuzzstore::kJournal] = true;
    return u;
}

// The store f with the journal of a change of its record 1 (its title edited, or the record
// deleted), written as the store's writer writes it.
fuzzstore::files withjournal(fuzzstore::files f, bool deletion) {
    const std::string& table = f.bytes[0];
    if (table.size() < 12) return f;
    const size_t headerlen = uint8_t(table[8]) | size_t(uint8_t(table[9])) << 8;
    const size_t reclen = uint8_t(table[10]) | size_t(uint8_t(table[11])) << 8;
    if (table.size() < headerlen + 2 * reclen) return f;
    storage::recordchange c;
    c.recno = 1;
    c.before.assign(table.begin() + long(headerlen + reclen),
                    table.begin() + long(headerlen + 2 * reclen));
    c.after = c.before;
    if (deletion) {
        c.after[0] = '*';
    } else {
        const std::string title = "An edited title";
        std::memcpy(c.after.data() + 1 + bookfields[kTitleField].offset, title.data(),
                    title.size());
    }
    int err = 0;
    const char* journal = fuzzstore::kNames[fuzzstore::kJournal];
    std::remove(journal);
    if (!storage::writejournal(journal, c, &err)) return f;
    f.bytes[fuzzstore::kJournal] = readfile(journal);
    f.present[fuzzstore::kJournal] = true;
    std::remove(journal);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_seeds CORPUS\n");
        return 2;
    }
    const std::filesystem::path corpus = std::filesystem::absolute(argv[1]);
    std::filesystem::create_directories(corpus);
    fuzzscratch::enter("store-seeds");
    int made = 0;
    auto write = [&](const fuzzstore::files& f) {
        std::ofstream(corpus / ("store-" + std::to_string(++made)), std::ios::binary)
            << fuzzstore::pack(f);
    };
    for (int n : {0, 1, 3}) {
        fuzzstore::files f = store(n);
        write(f);
        for (int missing = 0; missing < fuzzstore::kJournal; ++missing) {
            fuzzstore::files less = f;
            less.present[missing] = false;
            write(less);
        }
        if (n == 3) {
            for (bool deletion : {false, true}) write(withjournal(f, deletion));
            for (bool before : {false, true}) write(withunits(n, before));
        }
    }
    return 0;
}
