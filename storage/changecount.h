// The store's change counter: a small file beside the table (TH.DBF's is TH.CNT, countpath)
// that tells a program holding the store open, in one read, whether any other program has
// changed the store since it last looked, and whether the last change was left half made (its
// writer was killed in it).
//
// It is derived, never the store's own: nothing of a book is in it, no other dBASE program
// sees it, and the seal does not bind it. Every change of the store begins and ends under the
// writer's lock of storage/storelock.h, so the counter is written only by the one program in
// a change; the file is read without a lock (an idle program looking once a second), and a
// read that meets a write half made sees a digest that does not hold, as if the file were
// missing. A file that is missing or does not hold says nothing: a program that meets one
// brings its view of the store up to date in full and checks what a crash can touch, as a
// start does.
//
// File format (numbers little-endian, written byte by byte):
//      0     8  "THCOUNT1"
//      8     8  begun: the changes begun since the file was made
//     16     8  ended: the changes ended; equal to begun at rest, one behind it while a
//               change is under way or after its writer was killed in it
//     24     8  digest of bytes 0 to 23
//
// The writes are not synced: after a power cut every program of the store ended with it, and
// the next start checks the store as after any crash. The counter only ever grows, so a
// program that saw begun N knows nothing changed while begun is still N.
#pragma once

#include <cstdint>
#include <string>

namespace storage {

// The counter's file beside the table at tablepath (the file a link leads to): its name with
// ".CNT" for its extension.
std::string countpath(const std::string& tablepath);

// The counter as read.
struct changecount {
    bool known = false;  // false: the file is missing, cut short or its digest does not hold
    uint64_t begun = 0, ended = 0;
    bool atrest() const { return known && begun == ended; }
};

// Reads the counter at path (one pread; nothing waited for).
changecount readcount(const std::string& path);

// Writes the counter (not synced); false, with errno in err, when it could not be written.
bool writecount(const std::string& path, uint64_t begun, uint64_t ended, int* err);

// The counter of one store, for its writer: the file kept open between its changes (a change
// costs a pread and two pwrites, not opens), opened again when the name no longer leads to
// it.
class changecounter {
  public:
    changecounter() = default;
    ~changecounter() { close(); }
    changecounter(const changecounter&) = delete;
    changecounter& operator=(const changecounter&) = delete;

    void open(const std::string& path);
    void close();
    changecount read();
    bool write(uint64_t begun, uint64_t ended);

  private:
    bool current(bool make);
    std::string path_;
    int fd_ = -1;
    uint64_t dev_ = 0, ino_ = 0;
};

}  // namespace storage
