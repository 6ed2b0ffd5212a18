// A whole book store from arbitrary bytes (fuzz/store_input.h): the table, both indexes, the
// transactions table and a change journal written into a scratch folder, then the store's
// open as tomehold's start-up runs it (the check and the repair included, the journal
// finished or removed; one book added and a sale of the first when it opens), and the checker
// and its repair over whatever the open left (on any table: the open has judged it a book
// table or not, the checker's repair must be safe either way).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "storage/storecheck.h"
#include "store_input.h"
#include "tomehold/store/bookstore.h"

namespace {

// A folder of this process's own.
void enterdir() {
    fuzzscratch::enter("fuzz-store");
}

void emptydir() {
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::error_code ec;
        std::filesystem::remove_all(e.path(), ec);
    }
}

// The checker's findings, and whether each can be repaired.
std::vector<storage::finding> check(bool* unusable) {
    std::vector<storage::finding> found = storage::checkall(bookstoredesc());
    *unusable = false;
    for (const storage::finding& f : found) *unusable = *unusable || !f.repairable();
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enterdir();
    emptydir();
    const fuzzstore::files files = fuzzstore::unpack(data, size);
    for (int i = 0; i < fuzzstore::kFiles; ++i) {
        if (!files.present[i]) continue;
        std::ofstream(fuzzstore::kNames[i], std::ios::binary) << files.bytes[i];
    }
    {
        bookstore store;
        if (store.open().ok) {
            bookrecord book;
            std::memcpy(book.bytes, "9780000000001", 13);
            std::memcpy(book.bytes + bookfields[kTitleField].offset, "A fuzzed store", 14);
            store.add(book);
            bookrecord first;
            if (store.read(0, first)) {
                std::string isbn(first.bytes, strnlen(first.bytes, kIsbnKeyLen));
                isbn.erase(isbn.find_last_not_of(' ') + 1);
                bookstore::transaction t;
                t.confirmed = true;
                store.transact(0, isbn, t);
            }
        }
    }
    bool unusable = false;
    std::vector<storage::finding> found = check(&unusable);
    if (!found.empty() && !unusable) {
        std::vector<std::string> said;
        std::string why;
        if (storage::repair(bookstoredesc(), found, &said, &why)) check(&unusable);
    }
    return 0;
}
