// Insertion and removal of keys: they keep the list, the bucket directory and the counts
// consistent, and mark the file's activity byte while they work. Entries changed are
// written one by one, then the header whole, then the marker back at ' ' (the order and why
// it is safe are told beside the format, in keyindex.cpp).
#include <cstring>

#include "storage/bytes.h"
#include "storage/keyindex.h"

void keyindex::linkfirst(int lo, int32_t n, int hi) {
    idxnode node = readnode(n);
    if (status_ != kStatusOk) {
        status_ = kStatusLinkFailed;
        return;
    }
    if (lo == -1 && hi == 256) {
        node.next = kNone;
        node.prev = kNone;
        writenode(node);
    } else if (lo == -1) {
        idxnode h = readnode(head(hi));
        if (status_ == kStatusOk) {
            node.prev = kNone;
            node.next = h.self;
            h.prev = n;
            writenode(node);
            if (status_ == kStatusOk) writenode(h);
        }
    } else if (hi == 256) {
        idxnode l = readnode(tail(lo));
        if (status_ == kStatusOk) {
            l.next = n;
            node.prev = l.self;
            writenode(node);
            if (status_ == kStatusOk) writenode(l);
        }
    } else {
        idxnode l = readnode(tail(lo));
        idxnode h;
        if (status_ == kStatusOk) h = readnode(head(hi));
        if (status_ == kStatusOk) {
            node.prev = h.prev;
            node.next = l.next;
            l.next = n;
            h.prev = n;
            writenode(h);
            if (status_ == kStatusOk) writenode(node);
            if (status_ == kStatusOk) writenode(l);
        }
    }
    if (status_ != kStatusOk) {
        status_ = kStatusLinkFailed;
        return;
    }
    int b = static_cast<unsigned char>(node.key[0]);
    sethead(b, n);
    settail(b, n);
}

void keyindex::insert(const char* key, int32_t recno) {
    lastop_ = 1;
    status_ = kStatusOk;
    idxnode entry;
    entry.next = kNone;
    entry.prev = kNone;
    entry.recno = recno;
    std::strncpy(entry.key, key, keylen_);
    int b = static_cast<unsigned char>(key[0]);

    begin();
    updating update{*this};
    setmarker('A');
    if (status_ != kStatusOk) return;
    idxnode added = newnode(entry);
    if (status_ != kStatusOk) return;

    int lo = bucketdown(b);
    int hi = bucketup(b);
    if (lo != hi) {
        linkfirst(lo, added.self, hi);
        if (status_ != kStatusOk) return;
        setkeycount(storage::wrapadd(keycount(), 1));
        endupdate();
        if (status_ != kStatusOk) return;
        if (viewed_) view_.link(added.self);
        return;
    }

    // c: the first entry whose key is not below key, or the last entry of the list;
    // p: the entry in front of it, if any.
    idxnode c, p;
    bool hasp;
    if (viewed_) {
        int32_t at = view_.lowerbound(entry.key, keylen_);
        c = readnode(at != kNone ? at : view_.last());
        hasp = c.prev != kNone;
        if (hasp) p = readnode(c.prev);
    } else {
        c = readnode(head(b));
        hasp = status_ == kStatusOk && c.prev != kNone;
        if (hasp) p = readnode(c.prev);
        for (int32_t limit = walklimit(); status_ == kStatusOk &&
                                          storage::keycmp(c.key, keylen_, entry.key, keylen_) < 0 &&
                                          c.next != kNone;) {
            p = c;
            hasp = true;
            c = nextnode(c);
            if (--limit < 0) status_ = kStatusShortRead;
        }
    }
    if (status_ != kStatusOk) {
        status_ = kStatusShortRead;
        return;
    }

    if (storage::keycmp(c.key, keylen_, entry.key, keylen_) < 0) {
        // The walk ran off the end of the list: the new entry goes last.
        added.next = kNone;
        added.prev = c.self;
        c.next = added.self;
        settail(b, added.self);
        if (static_cast<unsigned char>(c.key[0]) != b) sethead(b, added.self);
        setkeycount(storage::wrapadd(keycount(), 1));
        writenode(added);
        if (status_ == kStatusOk) writenode(c);
    } else {
        // In front of c, so in front of every entry with an equal key.
        added.prev = c.prev;
        added.next = c.self;
        c.prev = added.self;
        if (hasp) {
            p.next = added.self;
            if (static_cast<unsigned char>(p.key[0]) != b) sethead(b, added.self);
        } else {
            sethead(b, added.self);
        }
        if (static_cast<unsigned char>(c.key[0]) != b) settail(b, added.self);
        setkeycount(storage::wrapadd(keycount(), 1));
        if (hasp) writenode(p);
        if (status_ == kStatusOk) writenode(c);
        if (status_ == kStatusOk) writenode(added);
    }
    if (status_ != kStatusOk) return;
    endupdate();
    if (status_ != kStatusOk) return;
    if (viewed_) view_.link(added.self);
}

void keyindex::remove(idxnode node) {
    lastop_ = 2;
    status_ = kStatusOk;
    idxnode x = readnode(node.self);
    if (status_ != kStatusOk) {
        status_ = kStatusShortRead;
        return;
    }
    begin();
    updating update{*this};
    setmarker('D');
    if (status_ != kStatusOk) return;
    if (keycount() == 0) {
        status_ = kStatusNoKeys;
        return;
    }
    int b = static_cast<unsigned char>(x.key[0]);
    bool same = std::strncmp(x.key, node.key, keylen_) == 0 && x.recno == node.recno;
    bool linked = x.next != kNone || x.prev != kNone || head(b) == x.self;
    if (!same || !linked) {
        // The entry changed since node was read, or was removed already: nothing changes.
        setmarker(' ');
        if (status_ == kStatusOk) status_ = kStatusStale;
        return;
    }

    idxnode nx, pv;
    bool hasn = x.next != kNone;
    bool hasp = x.prev != kNone;
    if (!hasn && !hasp) {
        sethead(b, kNone);
        settail(b, kNone);
    } else {
        if (hasn) {
            nx = readnode(x.next);
            if (status_ != kStatusOk) {
                status_ = kStatusShortRead;
                return;
            }
            nx.prev = x.prev;
            writenode(nx);
            if (status_ != kStatusOk) return;
        }
        if (hasp) {
            pv = readnode(x.prev);
            if (status_ != kStatusOk) {
                status_ = kStatusShortRead;
                return;
            }
            pv.next = x.next;
            writenode(pv);
            if (status_ != kStatusOk) return;
        }
    }
    if (tail(b) == x.self) {
        settail(b, hasp && static_cast<unsigned char>(pv.key[0]) == b ? pv.self : kNone);
    }
    if (head(b) == x.self) {
        sethead(b, hasn && static_cast<unsigned char>(nx.key[0]) == b ? nx.self : kNone);
    }
    x.next = kNone;
    x.prev = kNone;
    writenode(x);
    if (status_ != kStatusOk) return;
    setkeycount(storage::wrapadd(keycount(), -1));
    endupdate();
    if (status_ != kStatusOk) return;
    if (viewed_) view_.unlink(x.self);
}

void keyindex::replace(idxnode oldnode, idxnode newnode) {
    status_ = kStatusOk;
    remove(oldnode);
    if (status_ == kStatusOk) insert(newnode.key, newnode.recno);
}
