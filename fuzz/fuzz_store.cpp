// A whole book store from arbitrary bytes (fuzz/store_input.h): the table, both indexes, the
// transactions table and a change journal written into a scratch folder, then the store's
// open as tomehold's start-up runs it (the check and the repair included, the journal
// finished or removed; one book added and a sale of the first when it opens), and the checker
// and its repair over whatever the open left (on any table: the open has judged it a book
// table or not, the checker's repair must be safe either way). Then the input's key orders
// beside the indexes as the repair left them, when the check finds them sound, opened as a
// reader that trusts the indexes opens them (bound to them when the input says so, so that their
// blocks are read), and searched through: a damaged or forged order costs a read of the whole
// index, never a crash or a read outside a file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "storage/datafile.h"
#include "storage/indexorder.h"
#include "storage/keyindex.h"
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

uint32_t get32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at + size_t(i)])) << (8 * i);
    return v;
}

void put64(std::string& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// The key order's header made to name the index file at path as it is now: its device and
// inode, the digest of its sampled entries, the header's digest again. The block digests
// stay as the input has them. An order whose length does not fit its count is left alone.
void bindorder(std::string& order, const char* path, size_t keylen) {
    constexpr size_t kFixed = 48, kBlock = 1024;
    if (order.size() < kFixed) return;
    const uint32_t covers = get32(order, 8), count = get32(order, 12);
    if (count > covers || count > order.size() / 4) return;
    const size_t head = kFixed + 8 * ((count + kBlock - 1) / kBlock) + 8;
    if (order.size() != head + 4 * size_t(count)) return;
    struct stat st;
    if (stat(path, &st) != 0) return;
    put64(order, 24, uint64_t(st.st_dev));
    put64(order, 32, uint64_t(st.st_ino));
    std::vector<int32_t> entries(count);
    for (uint32_t i = 0; i < count; ++i) entries[i] = int32_t(get32(order, head + 4 * size_t(i)));
    storage::datafile index;
    if (!index.open(path, false)) return;
    put64(order, 40,
          storage::ordersample(index, keylen, int32_t(covers), int32_t(count), entries.data()));
    put64(order, head - 8, storage::digest(order.data(), head - 8));
}

// Each index opened with the input's key order (in place of the one the store's close
// wrote), and searched for its first and last keys, whole and as prefixes, and for the book
// the target added.
void readorders(const fuzzstore::files& files) {
    for (int k = 0; k < kBookIndexes; ++k) {
        const int o = fuzzstore::kFirstOrder + k;
        const bookindex& x = bookindexes[k];
        std::remove(x.order);
        if (!files.present[o]) continue;
        std::string order = files.bytes[o];
        if (files.bind) bindorder(order, x.file, x.keylen);
        std::ofstream(x.order, std::ios::binary) << order;
        keyindex index(x.file, x.keylen, true, x.order);
        if (index.getstatus() != keyindex::kStatusOk) continue;
        const idxnode first = index.step(idxnode{}, 0), last = index.step(idxnode{}, 1);
        for (const idxnode& n : {first, last}) {
            index.find(n.key, idxnode{}, 0, 0);
            index.find(std::string(n.key, strnlen(n.key, 3)).c_str(), idxnode{}, 1, 0);
        }
        index.find(k == 0 ? "9780000000002" : "A fuzzed store", idxnode{}, 0, 0);
    }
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
            std::memcpy(book.bytes, "9780000000002", 13);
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
    // A key order is taken only beside an index that is trusted: here, one the check found
    // sound.
    if (check(&unusable).empty()) readorders(files);
    return 0;
}
