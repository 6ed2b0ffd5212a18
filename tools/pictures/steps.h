// The steps that drive a program for its pictures, read from a text file, one a line:
//
//   # a comment; blank lines are skipped
//   key NAME...        keys by name (platform/key_names.h: Enter, Alt+F3, a ...), one step each
//   type TEXT          the rest of the line, one key a character
//   click X Y          a left press and release at column X, row Y (1-based)
//   drag X0 Y0 X1 Y1   a left press, moves cell by cell, the release
//   picture NAME       the screen when the program next waits, written as NAME.png
//
// A key, type, click or drag step is delivered when the program waits; picture steps are
// taken at that wait, before the next input.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

struct picture_step {
    int line = 0;                         // in the file, for messages
    std::string words;                    // the line as written
    std::vector<pc::input_event> events;  // delivered together; none for a picture
    std::string picture;                  // the picture's name, for a picture step
};

// The steps in `path`; empty, with the file, line and reason in `error`, on a line that is
// not a step.
std::optional<std::vector<picture_step>> read_steps(const std::string& path, std::string& error);
