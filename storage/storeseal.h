// The store's seal: the files of a store bound together as one clean close left them, so
// that a file restored alone from a backup, a file another program wrote, or a file's seal
// copied onto another file (cp -a, touch -r) is never taken for the store as it was.
//
// Each file's own seal (storage/datafile.h) lives in its modification time, which any
// program may set: it says the file's header is as this program wrote it, not that the
// file is the one it wrote. The store's seal adds what no program can set: after the writer
// has closed and sealed every file, it records each file of the description (the table, the
// indexes, every further table and file in `storedesc::tables` and `storedesc::sealed`) by
// its device, inode, length, modification time and change time, to the nanosecond, and that
// the journal and every further file absent then is absent, in the seal file beside them
// (`storedesc::seal`), written whole under a temporary name and put in place. A write, a
// restore, a copied time or a rename changes the change time or the inode of the file it
// touches, so the store is sealed only while every file is exactly the one recorded.
//
// Seal file format: "STORESL1", the number of files (4 bytes), then per file its name's
// length (2 bytes) and name, a presence byte (1 present, 0 absent), and for a present file
// its device, inode and length (8 bytes each), its modification and change times (8 bytes
// of seconds and 4 of nanoseconds each); then the digest (storage/datafile.h) of every byte
// before it. Numbers are little-endian.
#pragma once

#include <string>
#include <vector>

#include "storage/storedesc.h"

namespace storage {

// The files the seal binds, in order: the table, the indexes, the journal, the further tables,
// the further files.
std::vector<std::string> sealedfiles(const storedesc& store);

// Records the store's files as they are now (each closed, and sealed by its own close) in
// its seal file. False, with the system's reason in err, when it could not be written; the
// store is then simply not sealed (the next open checks it in full).
bool sealstore(const storedesc& store, int* err);

// Whether the store's seal holds: its seal file is whole and every file it records is
// exactly as recorded (present ones the same inode with the same times and length, absent
// ones still absent). Reads only; a store without a seal file is not sealed.
bool storesealed(const storedesc& store);

// Whether the one file at path is exactly as the store's seal recorded it (whatever the
// others are): its own seal (storage/datafile.h) is then the one this program gave it.
bool filesealed(const storedesc& store, const std::string& path);

// Removes the seal file (a store whose state a program knows is not one to trust, such as one
// holding two books of one key); true when it is gone.
bool breakseal(const storedesc& store);

}  // namespace storage
