// Insertion and removal of keys: they keep the list, the bucket directory and the counts
// consistent (C1 to C4 of storage/indexfile.h) and write in the order it numbers (W1 to W6),
// each write logged so that a failure takes them all back (I3).
#include <cstring>

#include "storage/bytes.h"
#include "storage/keyindex.h"

using storage::bucketof;
using storage::keycmp;
using storage::wrapadd;

// Links entry n, just appended, into its empty bucket, between the bucket lo below it (-1
// for none) and hi above it (256 for none).
bool keyindex::linkfirst(int lo, int32_t n, int hi) {
    idxnode node;
    if (!readentry(n, &node)) return false;
    bool ok;
    if (lo == -1 && hi == 256) {
        node.next = kNone;
        node.prev = kNone;
        ok = writenode(node);
    } else if (lo == -1) {
        idxnode h;
        ok = readentry(head(hi), &h);
        if (ok) {
            node.prev = kNone;
            node.next = h.self;
            h.prev = n;
            ok = writenode(node) && writenode(h);
        }
    } else if (hi == 256) {
        idxnode l;
        ok = readentry(tail(lo), &l);
        if (ok) {
            l.next = n;
            node.prev = l.self;
            ok = writenode(node) && writenode(l);
        }
    } else {
        idxnode l, h;
        ok = readentry(tail(lo), &l) && readentry(head(hi), &h);
        if (ok) {
            node.prev = h.prev;
            node.next = l.next;
            l.next = n;
            h.prev = n;
            ok = writenode(h) && writenode(node) && writenode(l);
        }
    }
    if (!ok) return false;
    const int b = bucketof(node.key);
    sethead(b, n);
    settail(b, n);
    return true;
}

// Links the new entry `added` (entry, at its slot) into bucket b, which holds entries: in
// front of the first entry whose key is not below its key, so in front of every equal key,
// or behind the last entry of the list.
int16_t keyindex::placekey(const idxnode& entry, idxnode added, int b) {
    // c: the first entry whose key is not below the key, or the last entry of the list;
    // p: the entry in front of it, if any.
    idxnode c, p;
    bool hasp;
    int32_t at = kNone, last = kNone;
    if (viewed_ && viewbound(entry.key, keylen_, &at, &last)) {
        if (!readentry(at != kNone ? at : last, &c)) return kStatusShortRead;
        hasp = c.prev != kNone;
        if (hasp && !readentry(c.prev, &p)) return kStatusShortRead;
    } else {
        if (!readentry(head(b), &c)) return kStatusShortRead;
        hasp = c.prev != kNone;
        if (hasp && !readentry(c.prev, &p)) return kStatusShortRead;
        for (int32_t limit = walklimit();
             keycmp(c.key, keylen_, entry.key, keylen_) < 0 && c.next != kNone;) {
            p = c;
            hasp = true;
            if (!readentry(c.next, &c) || --limit < 0) return kStatusShortRead;
        }
    }

    if (keycmp(c.key, keylen_, entry.key, keylen_) < 0) {
        // The walk ran off the end of the list: the new entry goes last.
        added.next = kNone;
        added.prev = c.self;
        c.next = added.self;
        settail(b, added.self);
        if (bucketof(c.key) != b) sethead(b, added.self);
        setkeycount(wrapadd(keycount(), 1));
        if (!writenode(added) || !writenode(c)) return kStatusNodeWrite;
        return kStatusOk;
    }
    added.prev = c.prev;
    added.next = c.self;
    c.prev = added.self;
    if (hasp) {
        p.next = added.self;
        if (bucketof(p.key) != b) sethead(b, added.self);
    } else {
        sethead(b, added.self);
    }
    if (bucketof(c.key) != b) settail(b, added.self);
    setkeycount(wrapadd(keycount(), 1));
    if ((hasp && !writenode(p)) || !writenode(c) || !writenode(added)) return kStatusNodeWrite;
    return kStatusOk;
}

// The insertion's steps, W1 to W6; its status.
int16_t keyindex::addkey(const char* key, int32_t recno) {
    idxnode entry;
    entry.recno = recno;
    storage::keyof(reinterpret_cast<const unsigned char*>(key), keylen_, keylen_, entry.key);
    const int b = bucketof(key);

    if (!setmarker('A')) return kStatusMarkerWrite;
    // The new entry at the slot count, then the count that covers it (I1).
    idxnode added = entry;
    added.self = slotcount();
    if (!writenode(added)) return kStatusNewNodeWrite;
    setslotcount(wrapadd(slotcount(), 1));
    if (!writeheader()) return kStatusHeaderWrite;

    const int lo = bucketdown(b), hi = bucketup(b);
    if (lo != hi) {
        // Bucket b is empty.
        if (!linkfirst(lo, added.self, hi)) return kStatusLinkFailed;
        setkeycount(wrapadd(keycount(), 1));
    } else if (int16_t st = placekey(entry, added, b); st != kStatusOk) {
        return st;
    }
    if (int16_t st = endupdate(); st != kStatusOk) return st;
    if (viewed_) view_.link(added.self);
    return kStatusOk;
}

void keyindex::insert(const char* key, int32_t recno) {
    lastop_ = kOpInsert;
    begin();
    status_ = end(addkey(key, recno));
}

// The removal's steps of x, node's entry as the file holds it; its status.
int16_t keyindex::unlinkkey(idxnode x, const idxnode& node) {
    if (!setmarker('D')) return kStatusMarkerWrite;
    if (keycount() == 0) return kStatusNoKeys;
    const int b = bucketof(x.key);
    const bool same = std::strncmp(x.key, node.key, keylen_) == 0 && x.recno == node.recno;
    if (!same || !linked(x)) {
        // The entry changed since node was read, or was removed already: nothing changes.
        return setmarker(' ') ? kStatusStale : kStatusMarkerWrite;
    }

    idxnode nx, pv;
    const bool hasn = x.next != kNone, hasp = x.prev != kNone;
    if (!hasn && !hasp) {
        sethead(b, kNone);
        settail(b, kNone);
    }
    if (hasn) {
        if (!readentry(x.next, &nx)) return kStatusShortRead;
        nx.prev = x.prev;
        if (!writenode(nx)) return kStatusNodeWrite;
    }
    if (hasp) {
        if (!readentry(x.prev, &pv)) return kStatusShortRead;
        pv.next = x.next;
        if (!writenode(pv)) return kStatusNodeWrite;
    }
    if (tail(b) == x.self) settail(b, hasp && bucketof(pv.key) == b ? pv.self : kNone);
    if (head(b) == x.self) sethead(b, hasn && bucketof(nx.key) == b ? nx.self : kNone);
    x.next = kNone;
    x.prev = kNone;
    if (!writenode(x)) return kStatusNodeWrite;
    setkeycount(wrapadd(keycount(), -1));
    if (int16_t st = endupdate(); st != kStatusOk) return st;
    if (viewed_) view_.unlink(x.self);
    return kStatusOk;
}

void keyindex::remove(idxnode node) {
    lastop_ = kOpRemove;
    idxnode x;
    if (!readentry(node.self, &x)) {
        status_ = kStatusShortRead;
        return;
    }
    begin();
    status_ = end(unlinkkey(x, node));
}

void keyindex::replace(idxnode oldnode, idxnode newnode) {
    status_ = kStatusOk;
    remove(oldnode);
    if (status_ == kStatusOk) insert(newnode.key, newnode.recno);
}
