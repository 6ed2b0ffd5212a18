#include "storage/keyindex_view.h"

#include <cstring>

#include "storage/bytes.h"

namespace storage {

entryview::entryview(int keylen)
    : keylen_(static_cast<size_t>(keylen)),
      esize_(static_cast<size_t>(keylen) + 12),
      order_(listorder{this}) {}

void entryview::clear() {
    raw_.clear();
    linked_.clear();
    order_.clear();
}

bool entryview::load(std::vector<unsigned char> entries, int32_t slots, int32_t keycount,
                     const int32_t heads[256], const int32_t tails[256]) {
    clear();
    if (slots < 0 || keycount < 0 || keycount > slots ||
        entries.size() != static_cast<size_t>(slots) * esize_) {
        return false;
    }
    raw_ = std::move(entries);
    linked_.assign(static_cast<size_t>(slots), 0);

    int32_t first = -1;
    for (int b = 0; b < 256 && first < 0; ++b) first = heads[b];
    int32_t seenhead[256], seentail[256];
    std::memset(seenhead, 0xFF, sizeof seenhead);
    std::memset(seentail, 0xFF, sizeof seentail);

    int32_t count = 0;
    int32_t prev = -1;
    idxnode node, before;
    for (int32_t n = first; n != -1; prev = n, before = node, n = node.next) {
        if (n < 0 || n >= slots || linked_[static_cast<size_t>(n)] || !get(n, &node) ||
            node.prev != prev) {
            clear();
            return false;
        }
        if (prev != -1) {
            int c = keycmp(before.key, keylen_, node.key, keylen_);
            if (c > 0 || (c == 0 && prev < n)) {
                clear();
                return false;
            }
        }
        linked_[static_cast<size_t>(n)] = 1;
        ++count;
        unsigned char b = static_cast<unsigned char>(node.key[0]);
        if (seenhead[b] == -1) seenhead[b] = n;
        seentail[b] = n;
        // The list is in key order, so it is built from its end.
        order_.insert(order_.end(), n);
    }
    bool ok = count == keycount && std::memcmp(seenhead, heads, sizeof seenhead) == 0 &&
              std::memcmp(seentail, tails, sizeof seentail) == 0;
    for (int32_t n = 0; ok && n < slots; ++n) {
        if (!linked_[static_cast<size_t>(n)]) {
            get(n, &node);
            ok = node.next == -1 && node.prev == -1;
        }
    }
    if (!ok) clear();
    return ok;
}

bool entryview::get(int32_t n, idxnode* node) const {
    *node = idxnode{};
    node->self = n;
    if (n < 0 || n >= size()) {
        node->next = node->prev = node->recno = 0;
        return false;
    }
    const unsigned char* p = raw_.data() + static_cast<size_t>(n) * esize_;
    node->next = get32(p);
    node->prev = get32(p + 4);
    node->recno = get32(p + 8);
    std::memcpy(node->key, p + 12, keylen_);
    return true;
}

void entryview::put(const idxnode& node) {
    size_t at = static_cast<size_t>(node.self) * esize_;
    if (at == raw_.size()) {
        raw_.resize(at + esize_);
        linked_.push_back(0);
    }
    unsigned char* p = raw_.data() + at;
    put32(p, node.next);
    put32(p + 4, node.prev);
    put32(p + 8, node.recno);
    std::memcpy(p + 12, node.key, keylen_);
}

int32_t entryview::lowerbound(const char* text, size_t len) const {
    auto it = order_.lower_bound(probe{text, len});
    return it == order_.end() ? -1 : *it;
}

}  // namespace storage
