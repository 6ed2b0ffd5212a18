// outfile: where a command's output goes: standard output, or a file the user named. Writes
// are gathered in a large buffer.
//
// A file named is written by what it is, as the shell's > would write it, without replacing
// what must not be replaced:
//   - a regular file (or none yet): written whole under a name of its own beside it, synced,
//     then put in place by a rename, so that a failed or interrupted export never leaves half
//     a file under the name asked for (nor spoils an earlier export there); it keeps the mode
//     of the file it replaces, and its owner and group where the process may give them. A
//     file of more than one name (a hard link), or one in a folder that takes no new file, is
//     written in place instead: a rename would part its names, or cannot be made;
//   - a symbolic link: followed, and the file it leads to written so (the link stays a link;
//     one that leads nowhere yet makes that file);
//   - anything else is written directly as a stream: a device, a FIFO, and the names of the
//     process's own open files (/dev/stdout, /dev/fd/N, /proc/self/fd/N, a process
//     substitution), which are taken as the open file they name, at its offset.
#pragma once

#include <string>
#include <string_view>

class outfile {
  public:
    // Standard output.
    outfile() = default;
    ~outfile();
    outfile(const outfile&) = delete;
    outfile& operator=(const outfile&) = delete;

    // Output into the file at path, as above; false, with the line to say, when it cannot be
    // made or opened.
    bool create(const std::string& path, std::string* why);
    // Output kept in memory, in buffer(), for the caller to take (a report tomehold shows on
    // the screen): nothing is written out, and the width is that of a file's (none).
    void keep();

    // Appends text to the output.
    void write(std::string_view text);
    // The buffer, to append to directly; flushed now and then by write and flush.
    std::string& buffer() { return buf_; }
    // Writes out what is buffered once it is large.
    void flush(bool always = false);
    // Everything written out, and a file synced and put in place; false, with the line to
    // say, when a write failed (a file written aside is then removed, the name left as it
    // was).
    bool finish(std::string* why);
    // The output given up: what is buffered written to standard output; a file written aside
    // removed, the name left as it was.
    void abandon();

    // Whether the output is a terminal, and its width in columns (0 when it is not one).
    bool terminal() const;
    int width() const;

  private:
    int fd_ = 1;
    bool own_ = false;         // fd_ is this output's own, closed at the end
    bool syncs_ = false;       // a file written in place: synced at the end
    bool kept_ = false;        // in memory (keep)
    std::string path_, temp_;  // the name given and, for a file written aside, its own name
    std::string target_;       // the file the name leads to, which the rename replaces
    std::string buf_;
    int err_ = 0;
};
