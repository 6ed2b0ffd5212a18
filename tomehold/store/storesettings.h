// storesettings: the book store's settings, kept in a small text file beside its table, TH.INI,
// which every program on the store reads (tomehold, thbooks, thcheck) and `thbooks setting`
// writes. A folder without one has the settings as every store had them before (editions off),
// so a store stays as it was.
//
// The file is lines of NAME = VALUE (spaces around either, names and values in any case);
// blank lines and lines beginning with ';' or '#' are left out. Every setting is there once:
//
//   editions = on | off   several books may share a title (editions of one book); off, a
//                         title is a second book's only once, as the title index refuses it
//
// A file that says anything else is damaged, and said so (the file, the line and what is
// wrong): it is never read as the defaults, which could let the store take or refuse books
// the shop did not choose. The file is written whole under a name of its own (TH.INI~),
// synced, then renamed over TH.INI and the folder synced, so that a crash leaves the old
// settings or the new, never part of either.
#pragma once

#include <string>

inline constexpr const char* kSettingsFile = "TH.INI";
inline constexpr const char* kNewSettingsFile = "TH.INI~";

struct storesettings {
    bool editions = false;
    bool operator==(const storesettings&) const = default;
};

struct storesettingsread {
    bool ok = false;       // the settings were read (or the file is missing: the defaults)
    bool present = false;  // a file of that name exists
    storesettings settings;
    // When not ok: what is wrong, beginning with the file's name ("TH.INI: line 2: editions
    // is on or off, not \"yes\"", "TH.INI: Permission denied").
    std::string why;
};

// Reads the settings file at path.
storesettingsread readstoresettings(const char* path = kSettingsFile);
// The settings file's text for s.
std::string storesettingstext(const storesettings& s);
// Writes s as the settings file at path (see above); false, with the file and the system's
// reason, when it could not be written (the old file is then as it was).
bool writestoresettings(const storesettings& s, std::string* why, const char* path = kSettingsFile);

// What the programs add to a damaged file's line: how to write it anew.
inline constexpr const char* kSettingsRemedy =
    "`thbooks setting editions on` (or off) writes it anew";
