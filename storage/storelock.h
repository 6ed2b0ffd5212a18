// The store's lock: one program at a time writes a store, and a program that only reads it
// never sees a change half made.
//
// A writer (a program that adds books or repairs the store) holds a writerlock for its whole
// session, taken before it reads anything of the store; a second writer is refused at once
// and told who holds it. Each change (an add, a repair) is bracketed by beginchange and
// endchange. A reader holds a readerlock for each read: it waits until the change under way,
// if any, is over, and no change begins until the read is done.
//
// The locks are fcntl byte-range locks of open file descriptions (F_OFD_SETLK), which network
// file systems carry as well (NFS, SMB). They belong to the descriptor the lock object keeps,
// not to the process, so the table and index classes may open and close their own
// descriptors of the same file freely; and a process that ends, however it ends, leaves no
// lock behind. There is no lock file: the locks are taken on the store's table file, on bytes
// far past its data, where they keep no program from reading or writing records even where a
// file system enforces byte-range locks:
//
//   kWriterByte   exclusive: the one writer, for its session
//   kTurnByte     exclusive by a writer while it waits to begin a change, shared by a reader
//                 while it waits for one to end, so that neither can keep the other out
//   kChangeByte   exclusive during each change, shared during each read
//   kNamesStart   one byte of 16 x 2^22 names the writer: kNamesStart + program x 2^22 + its
//                 process id, held exclusive with kWriterByte (a lock on an open file
//                 description reports no process id, so the offset says it)
//
// The locked file must stay the same file: a writer never renames another file over the
// table while it holds it. A new store has no table yet; its writer makes the new table under
// a temporary name (takenew), holds the lock on it, and puts it in place (place), never over a
// table that appeared meanwhile, so of two programs that start on an empty folder one holds
// the store and the other is refused.
#pragma once

#include <sys/types.h>

#include <string>

namespace storage {

constexpr off_t kWriterByte = 0x40000000;
constexpr off_t kTurnByte = kWriterByte + 1;
constexpr off_t kChangeByte = kWriterByte + 2;
constexpr off_t kNamesStart = 0x41000000;
constexpr int kPidBits = 22;       // process ids are below 2^22 (the system's limit)
constexpr int kLockPrograms = 16;  // program numbers 0 to 15, the caller's to give

// Who holds a store: a program number as its writer gave it, and its process id.
struct lockholder {
    int program = -1;  // -1: not known
    long pid = 0;
};

enum class lockresult {
    ok,
    busy,     // another program holds it (holder() tells who, when it can)
    missing,  // there is no file at the path
    failed,   // the file could not be opened or locked (error() tells why)
};

class writerlock {
  public:
    writerlock() = default;
    ~writerlock() { release(); }
    writerlock(const writerlock&) = delete;
    writerlock& operator=(const writerlock&) = delete;

    // Takes the store whose table is at path (a link is followed) for program (0 to 15).
    lockresult take(const char* path, int program);
    // For a store without a table: makes a new, empty file at temppath and holds the lock on
    // it. Whatever is at temppath is removed first, unless another program holds it (then
    // busy: that program is making the store); the file is made exclusively and never
    // through a link. The caller writes the table into it by name, then calls place.
    lockresult takenew(const char* temppath, int program);
    // Moves the new file of takenew to path, the lock with it; never over a file at path (a
    // link that leads nowhere is replaced). False, with error(), when it could not be done.
    bool place(const char* path);
    // Gives the store up; a new file not yet placed is removed.
    void release();
    bool held() const { return fd_ >= 0; }

    // A change of the store begins: waits up to waitms for the reads under way to end.
    // False when they did not (nothing is held then).
    bool beginchange(int waitms);
    void endchange();

    const lockholder& holder() const { return holder_; }
    int error() const { return err_; }

  private:
    lockresult hold(int fd, int program);

    int fd_ = -1;
    std::string newpath_;  // the file of takenew, until it is placed
    lockholder holder_;
    int err_ = 0;
};

// A reader's guarantee for one read of a store: while it is held, no writer changes it.
class readerlock {
  public:
    readerlock() = default;
    ~readerlock() { release(); }
    readerlock(const readerlock&) = delete;
    readerlock& operator=(const readerlock&) = delete;

    // Waits up to waitms for the change under way, if any, to end, and holds the store at
    // path (its table; a link is followed) against changes. Busy when the change went on
    // longer (holder() names the writer).
    lockresult take(const char* path, int waitms);
    void release();

    const lockholder& holder() const { return holder_; }
    int error() const { return err_; }
    // Whether a writer held the store for its session when this read began: its changes keep
    // the store's files in step with each other.
    bool writer() const { return writer_; }

  private:
    int fd_ = -1;
    lockholder holder_;
    int err_ = 0;
    bool writer_ = false;
};

// Moves the file at from (made under a temporary name) to to, never over a file at to; false,
// with errno, when it could not be done (EEXIST: something is there).
bool movenew(const char* from, const char* to);

// Removes the file at path unless a program holds the lock on it (a new table that a
// writer is making); a link or anything else that is not a plain file is removed as a name.
// False when something is still there.
bool removeunheld(const char* path);

}  // namespace storage
