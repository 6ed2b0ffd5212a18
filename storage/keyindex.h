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
//   2    prevnode: the node has no previous entry; find: not found
//   3    readnode, find, step, insert, remove: a short read (also: a walk met more entries
//        than the file holds, a damaged list); find: no key begins with the key's first
//        byte; step 0 and 1: the index holds no keys (from is returned unchanged)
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
// Last operation (lastop): 1 insert, 2 remove, 3 find, 4 step, 5 create, 6 reset.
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

#include <cstdint>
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
    static constexpr int16_t kOpInsert = 1;  // insert (and replace, once it inserts)
    static constexpr int16_t kOpRemove = 2;  // remove, replace
    static constexpr int16_t kOpFind = 3;    // find
    static constexpr int16_t kOpStep = 4;    // step
    static constexpr int16_t kOpCreate = 5;  // create
    static constexpr int16_t kOpReset = 6;   // reset

    keyindex();
    // Opens name (its first 75 characters) with keys of keylen bytes (1-255). readingonly
    // opens the file for reading only (status 1 when it cannot be read): the object then
    // writes nothing, an insertion or removal failing at its first write, and leaves no seal
    // at close (a reader's look beside the program that writes the file).
    keyindex(const char* name, uint8_t keylen, bool readingonly = false);
    // Opens the file at path exactly as given (any length), with keys of keylen bytes;
    // readingonly as above.
    keyindex(storage::exactpath_t, const char* path, uint8_t keylen, bool readingonly = false);
    ~keyindex();
    keyindex(const keyindex&) = delete;
    keyindex& operator=(const keyindex&) = delete;

    // Creates the file of an empty index (for an object whose open found none); status 0 or 1.
    void create();
    // Empties the index: the file is created anew with the empty header; status 0 or 1.
    void reset();

    // mode 0 whole key, 1 prefix, 2 substring (any other value searches as 1); cont != 0
    // goes on after from. Status 0 found, more entries of the key's bucket follow; 1 found,
    // the bucket's last entry (with cont also: from had no next entry); 2 not found, the
    // node returned is the last examined; 3 no key begins with the key's first byte.
    idxnode find(const char* key, idxnode from, int16_t mode, int16_t cont);
    // how 0 first, 1 last, 2 next, 3 previous; other values return from.
    idxnode step(idxnode from, int16_t how);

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
    storage::entryview view_;
    // The update under way: the writes it made, the file's length and the header before it.
    bool logging_ = false;
    bool writefailed_ = false;
    std::vector<undo> undo_;
    std::vector<unsigned char> undobytes_;
    int64_t undosize_ = 0;
    unsigned char undoheader_[kHeaderSize] = {};
};
