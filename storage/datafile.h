// datafile: one storage file, read and written by offset. It is the only place where the
// table and the index files meet the system, so that writes happen in the order the code
// issues them and tests can watch or fail every one of them (iohook).
//
// The one write path. Every write lands in the file's pages in the system's cache the moment
// it is made, in the order the code issues them, so a process killed at any instant leaves
// exactly the writes made before that instant. A write within the file's length is copied
// into a shared writable mapping of the file that only write() holds (it costs no system
// call: a book's add makes some twenty writes, and through pwrite each costs a call, three
// times the whole add's time when nothing is synced, measured by bench/storage's BM_Book); a
// write that makes the file longer is a pwrite, and so is every write once the file has
// been synced, for a store into a page the disk has just taken waits on the file system's
// write fault (hundreds of microseconds, measured), a write call does not. A store through a
// mapping that needs room the disk does not have kills the program (SIGBUS), where a pwrite
// fails with ENOSPC: so the mapping takes only writes over bytes whose blocks the disk
// holds already, on a file system that writes them in place (the bytes before the file's
// first hole, and those written since by pwrite; ext2/3/4 and tmpfs), and every other write
// is a pwrite. Without a mapping (a file system that has none, one refused, an address space
// under a limit) every read is a pread and every write a pwrite; the bytes are the same.
// Reads go through a second mapping, for reading only (bytes()), or pread: no pointer a
// reader holds can change the file.
//
// The seal. The files' formats have no byte that says "closed cleanly", so a clean close
// says it in the file's modification time: its nanoseconds are set to a digest of the
// file's header and length (seal). A file opened with a matching time is exactly as this
// program left it after a clean close (sealed); a write, by any program, changes the time
// and so breaks the seal. Before its first write to a sealed file, an object breaks the
// seal itself and makes that durable, so a power cut in the middle of a session can never
// leave a file that looks sealed. Where the file system keeps no nanoseconds, or the user
// may not set the time, files are simply never sealed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace storage {

// Watches the writes, truncations and syncs of every datafile; for tests (recording the
// writes a crash could leave, failing a chosen write). Returning false makes the operation
// fail with errno as the hook set it, before anything is changed.
class iohook {
  public:
    // A hook is removed (setiohook(nullptr)) by its owner before it goes.
    virtual ~iohook() = default;
    // Before n bytes are written to path at offset at; false fails the write.
    virtual bool onwrite(const std::string& path, int64_t at, const void* data, size_t n) = 0;
    // Before path is cut (or grown) to length bytes; false fails it.
    virtual bool ontruncate(const std::string& path, int64_t length) = 0;
    // Before path is synced; false fails the sync.
    virtual bool onsync(const std::string& path) = 0;
    // Before the file at path is removed (removefile); false fails the removal.
    virtual bool onremove(const std::string& path) {
        (void)path;
        return true;
    }
    // Before the folder of path is synced (syncfolder): the names made or removed there are
    // then on the disk.
    virtual void onsyncfolder(const std::string& path) { (void)path; }
    // Before the file at path is mapped into memory; false refuses the mapping, as a system
    // short of room does (the file is then read and written by offset alone).
    virtual bool onmap(const std::string& path) {
        (void)path;
        return true;
    }
};

// The hook for every datafile of the process, or none (nullptr). The files the storage layer
// writes without a datafile (what a repair keeps aside, storage/aside.h) report to it too.
void setiohook(iohook* hook);
// The hook set, or null.
iohook* activehook();

// The error (datafile::error) of a name that is not a plain file: a FIFO, a device, a socket.
// A folder is EISDIR.
constexpr int kNotRegularFile = -1;
// An error in words: strerror's, or "not a regular file".
const char* errortext(int err);
// Whether an open's error means the file is there but may not be written here (no permission,
// a read-only file system): such a file is opened for reading instead.
bool cannotwrite(int err);

// Opens an existing file for reading and writing, or for reading only, without waiting (a FIFO
// with no writer, a device): the descriptor, or -1 with errno in err. A reader leaves the
// file's access time alone where the system lets it (O_NOATIME: the file's owner, or a
// privileged user); elsewhere its reads set the access time as the file system does. A name
// that is not a plain file and cannot be opened so (a socket, a FIFO for writing) is
// kNotRegularFile.
int openfile(const char* path, bool writable, int* err);

// Makes a change of names in the folder of path durable (a rename, a new file).
void syncfolder(const char* path);

// Removes the file at path (a link, not the file it leads to) and syncs its folder; a file
// already gone counts as removed. False, with errno in err, when it is still there.
bool removefile(const char* path, int* err);

// A 64-bit digest (FNV-1a) of n bytes, continuing from h.
uint64_t digest(const void* data, size_t n, uint64_t h = 1469598103934665603ull);

// A file of the storage layer, open for reading and writing or for reading only, read and written
// by offset (see above).
class datafile {
  public:
    // No file open.
    datafile() = default;
    // Closes the file, as close() does.
    ~datafile();
    //@{
    // Not copied: the object owns its descriptor and mappings.
    datafile(const datafile&) = delete;
    datafile& operator=(const datafile&) = delete;
    //@}

    // Opens an existing file, for reading and writing or for reading only. Only a regular file
    // opens; anything else is refused without waiting (a FIFO with no writer, a device).
    bool open(const char* path, bool writable);
    // Creates the file, or empties an existing one, for reading and writing (through a link,
    // the file it leads to).
    bool create(const char* path);
    // Creates a file of the program's own at a temporary name: whatever is at the name is
    // removed first (a link, not the file it leads to), and the new file is made exclusively,
    // never through a link (O_CREAT | O_EXCL | O_NOFOLLOW), for reading and writing.
    bool createnew(const char* path);
    // Closes the file (unmapped; nothing is written).
    void close();

    // Whether a file is open.
    bool isopen() const { return fd_ >= 0; }
    // Whether the file was opened for writing.
    bool writable() const { return writable_; }
    // The path the file was opened or created with.
    const std::string& path() const { return path_; }
    // The file's length, as this object knows it (as of the open, its own writes and the last
    // refresh).
    int64_t size() const { return size_; }
    // errno of the last failure (kNotRegularFile for a name that is not a plain file); 0 when
    // a read found the file too short.
    int error() const { return err_; }

    // n bytes from offset at; false, with the bytes the file has copied, when fewer exist.
    bool read(int64_t at, void* data, size_t n) const;
    // The first offset from at on that may hold data: past a hole of a sparse file (which
    // reads as zero bytes), the file's length when only a hole follows; at itself where the
    // file system does not tell.
    int64_t dataafter(int64_t at) const;
    // Writes n bytes at offset at (the file grows when they pass its end); false when that failed.
    bool write(int64_t at, const void* data, size_t n);
    // Makes the file length bytes long; false when that failed.
    bool truncate(int64_t length);
    // Takes the file's length as it is now, after another program wrote it (between the
    // changes of storage/storelock.h), and maps it to there; false when it cannot be looked
    // at.
    bool refresh();
    // Everything written is on the disk (fdatasync).
    bool sync();

    // The file's bytes from at to at + n in memory, valid until the next write or truncate;
    // null when the file is not mapped or the range is not all inside the file.
    const unsigned char* bytes(int64_t at, size_t n) const;

    // How reads go through a file: here and there (random, as a file is opened: a find's
    // key and record each map the one page they touch, so a program holds little of a large
    // file), or in order from one end to the other (sequential: a scan).
    enum class access { random, sequential };
    // Tells the system how the reads that follow go through the file: a sequential scan is
    // read ahead at the disk's pace.
    void advise(access how);

    // Whether the file was opened with the seal of this digest.
    bool sealed(uint64_t digest) const;
    // Syncs the file and seals it with this digest; false when the seal could not be set.
    bool seal(uint64_t digest);

  private:
    bool attach(int fd, const char* path, bool writable);
    void map();
    void unmap();
    bool grow(int64_t length);
    bool unseal();
    bool fail() const;

    int fd_ = -1;
    bool writable_ = false;
    std::string path_;
    int64_t size_ = 0;
    mutable int err_ = 0;
    const unsigned char* view_ = nullptr;  // the mapping for reading
    unsigned char* wmap_ = nullptr;        // the mapping for writing, never handed out
    size_t maplen_ = 0;                    // the length of each
    long mtime_nsec_ = -1;                 // the modification time's nanoseconds at open
    bool unsealed_ = true;                 // no seal to break before the next write
    bool synced_ = false;                  // synced since it was opened: writes go through pwrite
    access access_ = access::random;       // as advise last told it
    int64_t solid_ = 0;  // the bytes from 0 known to hold no hole: the mapping's writes land there
};

}  // namespace storage
