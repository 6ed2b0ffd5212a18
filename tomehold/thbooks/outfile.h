// outfile: where a command's output goes: standard output, or a file written whole under a
// name of its own beside it and put in place at the end, so that a failed or interrupted
// export never leaves half a file under the name asked for (nor spoils an earlier export
// there). Writes are gathered in a large buffer.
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

    // Output into a new file at path (replacing the file there at finish); false, with the
    // line to say, when it cannot be made.
    bool create(const std::string& path, std::string* why);

    // Appends text to the output.
    void write(std::string_view text);
    // The buffer, to append to directly; flushed now and then by write and flush.
    std::string& buffer() { return buf_; }
    // Writes out what is buffered once it is large.
    void flush(bool always = false);
    // Everything written out, and the file synced and put in place; false, with the line to
    // say, when a write failed (the file is then removed, the name left as it was).
    bool finish(std::string* why);
    // The output given up: what is buffered written to standard output; a file removed, the
    // name left as it was.
    void abandon();

    // Whether the output is a terminal, and its width in columns (0 when it is not one).
    bool terminal() const;
    int width() const;

  private:
    int fd_ = 1;
    std::string path_, temp_;  // the file's name and the temporary one, for a file
    std::string buf_;
    int err_ = 0;
};
