// progress: how far an import has come, on a terminal: a bar of the file read, the books
// stored, the rate and the time left, redrawn in place on one line at most ten times a
// second, with the return and the clear to the end of the line of the terminal's
// description. Off a terminal, or on one without them (TERM=dumb), it shows nothing. A line written
// meanwhile (a refused row) clears the bar first; the next update draws it again below.
//
//   [##########..........]  50%  5000 books  1210 books/s  0:04 left
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class progressbar {
  public:
    // On the terminal of f (standard error) when it is one; total is the file's size in
    // bytes (0 when not known: no bar, no time left).
    progressbar(std::FILE* f, int64_t total);
    progressbar(const progressbar&) = delete;
    progressbar& operator=(const progressbar&) = delete;

    // done bytes read, books stored; redrawn when a tenth of a second has passed.
    void update(int64_t done, int64_t books);
    // Takes the bar off its line, for another line to be written there.
    void clear();

    bool shown() const { return on_; }

  private:
    void draw(int64_t done, int64_t books, double seconds);

    std::FILE* f_;
    int64_t total_;
    bool on_;
    std::string cr_, el_;  // the terminal's return and clear to the end of the line
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};
