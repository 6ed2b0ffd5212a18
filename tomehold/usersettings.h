// The user's own settings of tomehold (the screen size and the colour scheme), kept in
// $XDG_CONFIG_HOME/tomehold/settings, or ~/.config/tomehold/settings where XDG_CONFIG_HOME is
// unset (or not an absolute path). One setting a line, `name = value`; `#` begins a comment:
//
//   screen = 50/43      (or 25)
//   colors = paper      (classic, monochrome, high-contrast, paper)
//
// A setting not given keeps its default. A file that is not wholly understood is not used in
// part: the defaults are used, and one line says why.
#pragma once

#include <string>

struct usersettings {
    bool tall = false;  // 50/43 Screen Size: the most rows the terminal has room for
    int colours = 0;    // the colour scheme (colourschemes)

    bool operator==(const usersettings&) const = default;
};

// The settings file's path; empty when there is no folder for it (neither XDG_CONFIG_HOME
// nor a home folder).
std::string settingspath();

struct settingsread {
    usersettings settings;
    std::string note;  // empty; or, when the defaults are used for a damaged or unreadable
                       // file, the line that says so (without a newline)
};
// Reads the file at `path`. A missing file (or an empty path) gives the defaults quietly.
settingsread readsettings(const std::string& path);

// The file's text for `s`.
std::string settingstext(const usersettings& s);
// Writes `s` to `path` whole or not at all: a new file beside it, synced, renamed over it,
// the folder synced; missing folders are made (readable by the user alone). Returns "" when
// written, else what went wrong, naming the file.
std::string writesettings(const std::string& path, const usersettings& s);
