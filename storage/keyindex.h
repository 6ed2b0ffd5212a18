// keyindex: a file of keys in ascending byte order, each with a table record number. The
// entries form one doubly linked list in key order; a directory of 256 buckets, one per
// first key byte, names the first and last entry of each byte.
//
// Status words (getstatus), the result of the last operation:
//
//   0    success
//   1    open: the file does not exist or cannot be opened for update
//        create, reset: creating, writing or rewinding the file failed
//        destructor: closing the file failed
//        nextnode, find, step: end of a walk (see find and step)
//        remove: the index holds no keys
//   2    prevnode: the node has no previous entry; find, findsubstring: not found
//   3    readnode, find, step, insert, remove, findsubstring, entries: a short read (also: a
//        walk met more entries than the file holds, a damaged list); find: no key begins
//        with the key's first byte; step 0 and 1: the index holds no keys (from is
//        returned unchanged)
//   4    insert, remove: writing an entry failed; sync: the sync failed
//   5    insert, remove: writing the header failed
//   6    insert, remove: writing the activity marker failed
//   8    insert: a read or write failed while linking a key into an empty bucket
//   9    remove: the entry stored under node.self has another key or record number than
//        node, or is no longer linked; nothing changed, the marker is back at ' '
//   11   insert: writing the new entry failed (4 + 7)
//   128  open: the file is shorter than the header
//   129  open: the file's key length differs from the object's (the file is closed)
//
// An open that is refused (1, 128, 129) leaves the object as the default constructor makes
// it: no keys, no entries, every bucket empty.
//
// Last operation (lastop): 1 insert, 2 remove, 3 find, 4 step, 5 create, 6 reset, 7
// findsubstring, 8 entries.
//
// The file's format, what a consistent index is, the order of an update's writes and the
// invariants that follow from it: storage/indexfile.h.
//
// An insertion or removal that fails on a write takes back every byte it wrote (I3 of
// storage/indexfile.h), so the index is as it was; its status is still that of the failing
// step. One that fails on a read (a damaged file) stops there and leaves the file's marker at
// 'A' or 'D' for the next start-up check.
//
// An operation on an object without a file fails as its first read or write would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "storage/datafile.h"
#include "storage/exactpath.h"
#include "storage/idxnode.h"
#include "storage/indexfile.h"
#include "storage/keyindex_view.h"

class keyindex {
  public:
    static constexpr int kHeaderSize = storage::kIndexHeader;  // bytes before the first entry
    // A link or directory slot that names no entry.
    static constexpr int32_t kNone = storage::kNoEntry;

    // The status words above, by name.
    static constexpr int16_t kStatusOk = 0;
    static constexpr int16_t kStatusNoFile = 1;       // open, create, reset
    static constexpr int16_t kStatusEnd = 1;          // a walk's end (find, step, nextnode)
    static constexpr int16_t kStatusNoKeys = 1;       // remove on an index without keys
    static constexpr int16_t kStatusNotFound = 2;     // find
    static constexpr int16_t kStatusNoPrev = 2;       // prevnode
    static constexpr int16_t kStatusShortRead = 3;    // reads, find, step
    static constexpr int16_t kStatusNoBucket = 3;     // find: no key begins with the byte
    static constexpr int16_t kStatusNodeWrite = 4;    // insert, remove
    static constexpr int16_t kStatusHeaderWrite = 5;  // insert, remove
    static constexpr int16_t kStatusMarkerWrite = 6;  // insert, remove
    static constexpr int16_t kStatusLinkFailed = 8;   // insert
    static constexpr int16_t kStatusStale = 9;        // remove
    // newnode's failed entry write: a node write's status, told apart by 7.
    static constexpr int16_t kStatusNewNodeWrite = kStatusNodeWrite + 7;
    static constexpr int16_t kStatusShortHeader = 128;  // open
    static constexpr int16_t kStatusKeyLength = 129;    // open

    // The last operations above, by name (lastop).
    static constexpr int16_t kOpInsert = 1;     // insert (and replace, once it inserts)
    static constexpr int16_t kOpRemove = 2;     // remove, replace
    static constexpr int16_t kOpFind = 3;       // find
    static constexpr int16_t kOpStep = 4;       // step
    static constexpr int16_t kOpCreate = 5;     // create
    static constexpr int16_t kOpReset = 6;      // reset
    static constexpr int16_t kOpSubstring = 7;  // findsubstring
    static constexpr int16_t kOpEntries = 8;    // entries

    // An object without a file or a name: no keys, every bucket empty; its operations fail
    // as their first read or write would.
    keyindex();
    // Opens name (its first 75 characters) with keys of keylen bytes (1-255). readingonly
    // opens the file for reading only (status 1 when it cannot be read): the object then
    // writes nothing, an insertion or removal failing at its first write, create and reset
    // refused with status 1, and leaves no seal at close (a reader's look beside the
    // program that writes the file).
    keyindex(const char* name, uint8_t keylen, bool readingonly = false);
    // Opens the file at path exactly as given (any length), with keys of keylen bytes;
    // readingonly as above.
    keyindex(storage::exactpath_t, const char* path, uint8_t keylen, bool readingonly = false);
    // Opens name as above, its order taken from the order file at orderpath
    // (storage/indexorder.h) when that was made for this file and is whole, instead of
    // reading the whole index: for a caller that trusts the index as it is (its store's seal
    // holds, or its writer holds the store), which an open of this kind does not check.
    keyindex(const char* name, uint8_t keylen, bool readingonly, const char* orderpath);
    // Closes the file; status 0, or 1 when closing failed. Nothing is written but the seal
    // of a consistent index at rest (storage/datafile.h).
    ~keyindex();
    //@{
    // Not copied: the object owns its open file and the header image.
    keyindex(const keyindex&) = delete;
    keyindex& operator=(const keyindex&) = delete;
    //@}

    // Creates the file of an empty index (for an object whose open found none); status 0 or 1.
    void create();
    // Empties the index: the file is created anew with the empty header; status 0 or 1.
    void reset();

    // Searches for key from its bucket, as the interface has always done. mode 0 whole key,
    // 1 prefix, 2 substring (any other value searches as 1); cont != 0 goes on after from.
    // Status 0 found, more entries of the key's bucket follow; 1 found, and it is the last
    // entry of the key's bucket (with cont also: from had no next entry); 2 not found, the
    // node returned is the last examined; 3 no key begins with the key's first byte.
    //
    // Mode 2 looks first at the key's first byte: when no key begins with it, the search
    // ends with status 3 at once and finds nothing, even where keys hold the text further in
    // ("amburg" finds no "Hamburg" unless some key begins with 'a'). Otherwise it walks the
    // whole list from its first entry. findsubstring looks at every key whatever it begins
    // with.
    idxnode find(const char* key, idxnode from, int16_t mode, int16_t cont);
    // One step, as the interface has always done: how 0 first, 1 last, 2 next, 3 previous;
    // other values return from. Status 0, or 3 for an index without keys (steps 0 and 1) or
    // a failed read.
    //
    // Steps 2 and 3 give status 1 together with the last (first) entry, not after it: the
    // entry returned with status 1 is still one to use. A loop
    //     for (n = step(n, 0); getstatus() == 0; n = step(n, 2)) use(n);
    // therefore never uses the last entry; test the status after using the node, or walk
    // with entries(), which gives every entry.
    idxnode step(idxnode from, int16_t how);

    // The first entry in key order, after from when cont is not 0, whose key (its key-length
    // bytes, up to a zero byte) holds text anywhere, whatever byte the key begins with.
    // Status 0 found; 2 no key (after from) holds it: the node returned is the last entry
    // looked at, or from when there was none; 3 a read failed (a damaged list). Last
    // operation 7.
    idxnode findsubstring(const char* text, idxnode from, int16_t cont);

    class entryrange;
    // Every linked entry in key order, for a range for loop:
    //     for (const idxnode& node : index.entries()) use(node);
    // The walk follows the next links from the first entry to the last; a read that fails
    // (a damaged file), or a list longer than the file holds, ends it early with status 3.
    // Status 0 while it goes and after it ends whole; last operation 8. The index must not
    // change during the walk.
    entryrange entries();

    // The entries by their place in key order, 0 the first, for a list that shows them by
    // place (a scroll bar, a row number). From the ordered view in a few searches whatever the
    // number of keys; an index without one (a file found inconsistent) walks its list. Last
    // operation 8.
    //
    // The number of linked entries whose key is below text over len bytes: the place of the
    // first entry whose key is not (keycount when there is none).
    int32_t placebelow(const char* text, size_t len);
    // The entry at place k; status 0, 2 when there is no such place, 3 when a read failed.
    idxnode entryat(int32_t k);
    // The place of node, an entry as the file holds it; -1 when it is not linked.
    int32_t placeof(const idxnode& node);

    // Links key (its first key-length bytes) with record number recno into the list, before any
    // equal keys.
    void insert(const char* key, int32_t recno);
    // Unlinks the entry node (as found by find or step); its slot stays in the file.
    void remove(idxnode node);
    // Removes oldnode and inserts newnode's key and record number.
    void replace(idxnode oldnode, idxnode newnode);
    // Puts everything written on the disk; status 0, or 4 when the sync failed.
    void sync();

    // Lists the entries in key order on standard output, then waits for a key.
    void dump();

    // The result of the last operation (the status words above).
    int16_t getstatus() const { return status_; }
    // The code of the last operation started (above); 0 before any.
    int16_t lastop() const { return lastop_; }
    // The system's error number (errno) of the last failed open, read or write; 0 when the
    // last failure was a file shorter than expected, or nothing failed yet.
    int syserror() const { return syserr_; }
    // The number of keys linked into the list.
    int32_t keycount() const;

    // Primitives.
    int64_t nodeoffset(int32_t n) const;
    // Entry n as the file holds it; status 3 after a short read.
    idxnode readnode(int32_t n);
    // The entry after node; node itself and status 1 when it is the last.
    idxnode nextnode(idxnode node);
    // The entry before node; node itself and status 2 when it is the first.
    idxnode prevnode(idxnode node);
    // The lowest first byte of a key (0-255); 256 when the index holds no keys.
    int firstbucket() const;
    // The highest first byte of a key; -1 when the index holds no keys.
    int lastbucket() const;
    // The lowest first byte of a key from b up; 256 when there is none.
    int bucketup(int b) const;
    // The highest first byte of a key from b down; -1 when there is none.
    int bucketdown(int b) const;

    // The first entry whose key begins with byte b, or kNone.
    int32_t head(int b) const;
    // The last entry whose key begins with byte b, or kNone.
    int32_t tail(int b) const;
    // The number of entries ever allocated in the file.
    int32_t slotcount() const;
    // Whether node, an entry as the file holds it, is linked into the list (a removed entry
    // keeps its slot, off the list).
    bool linked(const idxnode& node) const;

    // Whether searches and insertions use the ordered view of the entries: after create,
    // reset, and an open of a consistent file, until an update fails and cannot be taken
    // back.
    bool viewed() const { return viewed_; }
    // The file's activity marker: ' ' at rest, 'A' or 'D' when an update was interrupted.
    char marker() const { return marker_; }
    // Whether the file was opened exactly as this program left it at a clean close: its
    // keys were then known to ascend, and the open did not compare them again.
    bool sealed() const { return sealed_; }
    // Bytes the ordered view holds in memory.
    size_t viewbytes() const { return view_.footprint(); }
    // The slots the view took from the file itself, not from an order file: all of them
    // after a whole read, those an order file does not cover after an open through one.
    int32_t unordered() const;
    // Whether the view's keys ascend in its order (compared now, key by key).
    bool keysascend() const { return viewed_ && view_.ascends(); }
    // Whether the index was opened through an order file that lists entries it no longer
    // links (books deleted, titles changed since the order was written): writing the order
    // again spares the next open through it a pass over the index's entries.
    bool orderlistsunlinked() const { return viewed_ && order_ && view_.orderlistsunlinked(); }
    // Writes the order file of the index as the view holds it (storage/indexorder.h) at
    // path; false, with errno in err, when it could not be written or there is no view.
    bool writeorder(const char* path, int* err);

  private:
    // The steps of the operations. Those that read or write return whether they succeeded;
    // those that end an operation return its status, which the public operation sets.
    bool readentry(int32_t n, idxnode* out);
    // Entry, header and marker writes; within an update each is logged to be taken back.
    bool put(int64_t at, const void* data, size_t n);
    bool writenode(const idxnode& node);
    bool writeheader();
    bool setmarker(char c);
    // An update (insertion or removal) is bracketed by begin and end; end takes back what
    // it wrote when it failed on a write, and returns its status.
    void begin();
    int16_t end(int16_t status);
    bool rollback();
    int16_t endupdate();
    int16_t addkey(const char* key, int32_t recno);
    bool linkfirst(int lo, int32_t n, int hi);
    int16_t placekey(const idxnode& entry, idxnode added, int b);
    int16_t unlinkkey(idxnode x, const idxnode& node);

    bool opened();
    bool loadorder(const char* path);
    bool viewbound(const char* text, size_t len, int32_t* at, int32_t* last);
    bool placesviewed();
    bool newfile();
    void loadview();
    void dropview();
    void sethead(int b, int32_t n);
    void settail(int b, int32_t n);
    void setkeycount(int32_t n);
    void setslotcount(int32_t n);
    int32_t walklimit() const;
    bool contains(const idxnode& node, const char* key) const;
    int16_t findviewed(const char* key, size_t len, int b, const idxnode& from, int16_t mode,
                       int16_t cont, idxnode* node);
    int16_t findwalked(const char* key, size_t len, int b, const idxnode& from, int16_t mode,
                       int16_t cont, idxnode* node);
    int16_t walk(const char* key, size_t len, int b, int16_t mode, idxnode* node);
    int16_t stepfrom(int16_t how, idxnode* node);

    struct undo {
        int64_t at;
        size_t from, len;  // the replaced bytes in undobytes_
    };

    unsigned char header_[kHeaderSize] = {};
    // Offsets of the header fields changed in the image since the last header write.
    std::vector<uint16_t> dirty_;
    uint8_t keylen_ = 0;
    std::string name_;
    storage::datafile file_;
    int16_t status_ = 0;
    int16_t lastop_ = 0;
    int syserr_ = 0;
    char marker_ = ' ';  // the file's byte 1 as this object last wrote or read it
    bool viewed_ = false;
    bool sealed_ = false;
    // The order file the view reads, while it does.
    std::unique_ptr<storage::orderfile> order_;
    bool readingonly_ = false;
    storage::entryview view_;
    // The update under way: the writes it made, the file's length and the header before it.
    bool logging_ = false;
    bool writefailed_ = false;
    std::vector<undo> undo_;
    std::vector<unsigned char> undobytes_;
    int64_t undosize_ = 0;
    unsigned char undoheader_[kHeaderSize] = {};
};

// The entries of an index in key order (keyindex::entries), as a range of idxnode values.
class keyindex::entryrange {
  public:
    // A position in the walk: the entry it is at, or the end.
    class iterator {
      public:
        //@{
        // The iterator's traits, for the standard algorithms.
        using iterator_category = std::input_iterator_tag;
        using value_type = idxnode;
        using difference_type = std::ptrdiff_t;
        using pointer = const idxnode*;
        using reference = const idxnode&;
        //@}
        // The end of every walk.
        iterator() = default;
        // The entry the walk is at.
        const idxnode& operator*() const { return node_; }
        // The entry's fields.
        const idxnode* operator->() const { return &node_; }
        // On to the next entry in key order, or the end.
        iterator& operator++();
        // Whether both are at the end, or at the same entry.
        bool operator==(const iterator& other) const {
            return index_ == other.index_ && (index_ == nullptr || node_.self == other.node_.self);
        }

      private:
        friend class entryrange;
        iterator(keyindex* index, const idxnode& node, int32_t left)
            : index_(index), node_(node), left_(left) {}
        keyindex* index_ = nullptr;  // null at the end
        idxnode node_;
        int32_t left_ = 0;  // entries the file can still hold: a longer walk is in a loop
    };
    // The first entry (the end for an index without keys).
    iterator begin();
    // The end.
    iterator end() { return iterator(); }

  private:
    friend class keyindex;
    explicit entryrange(keyindex* index) : index_(index) {}
    keyindex* index_;
};
