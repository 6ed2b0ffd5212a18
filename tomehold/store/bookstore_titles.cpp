// The books by place: the table's records, and the title index's places (keyindex::entryat and the
// rest), for a list of every book that scrolls and searches without reading them all.
#include <algorithm>

#include "tomehold/store/bookstore.h"

int32_t bookstore::records() const {
    return booktable ? booktable->reccount() : 0;
}

keyindex* bookstore::titles() const {
    if (!booktable) return nullptr;
    for (int i = 0; i < kBookIndexes; ++i)
        if (bookindexes[i].field == kTitleField) return indexes[i].get();
    return nullptr;
}

int32_t bookstore::titlecount() const {
    keyindex* index = titles();
    return index != nullptr ? index->keycount() : 0;
}

int32_t bookstore::titleat(int32_t n) {
    keyindex* index = titles();
    if (index == nullptr || n < 0) return -1;
    const idxnode node = index->entryat(n);
    return index->getstatus() == keyindex::kStatusOk ? node.recno : -1;
}

int32_t bookstore::titleplace(std::string_view text) {
    keyindex* index = titles();
    if (index == nullptr) return 0;
    return index->placebelow(text.data(), std::min<size_t>(text.size(), kTitleKeyLen));
}

// The book's title key leads to the first entry of that title; among books of one title
// (editions) the entry that names the record.
int32_t bookstore::titleplaceof(int32_t recno) {
    keyindex* index = titles();
    bookrecord rec;
    if (index == nullptr || !read(recno, rec)) return -1;
    completefield(rec, kTitleField);
    const char* key = rec.bytes + bookfields[kTitleField].offset;
    int32_t place = index->placebelow(key, kTitleKeyLen);
    for (idxnode node = index->entryat(place); index->getstatus() == keyindex::kStatusOk;
         node = index->entryat(++place)) {
        if (std::string_view(node.key, kTitleKeyLen) != std::string_view(key, kTitleKeyLen)) break;
        if (node.recno == recno) return place;
    }
    return -1;
}
