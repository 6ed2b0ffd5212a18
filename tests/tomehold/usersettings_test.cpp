// The user's settings file: where it is, what it may hold, and a write that replaces it whole.
#include "tomehold/usersettings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_workdir.h"
#include "tomehold/colours.h"

namespace {

namespace fs = std::filesystem;

// Each test starts in a fresh folder, so path() names a file that does not exist until write() or
// the test itself makes it.
class UserSettings : public test_support::temp_workdir {
  protected:
    std::string path() const { return (dir_ / "settings").string(); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read. Opening truncates, so each call replaces the previous text, and the string is
    // written by its length, NULs included.
    void write(const std::string& text) const { std::ofstream(path(), std::ios::binary) << text; }
};

// One bad line drops the whole file: "screen = 50/43" followed by an unknown scheme gives the
// defaults, not the 50/43 screen with a default scheme.
TEST_F(UserSettings, WhatAFileGives) {
    const usersettings defaults{};
    struct {
        const char* what;
        std::string text;
        usersettings want;
        std::string note;  // after "tomehold: PATH: "; empty for none
    } cases[] = {
        {"empty", "", defaults, ""},
        {"both", "screen = 50/43\ncolors = paper\n", {true, 3}, ""},
        {"comments, blanks, tabs, CRLF, no last newline",
         "# mine\r\n\r\n\t screen=25  \r\ncolors\t=\tmonochrome",
         {false, 1},
         ""},
        {"one given, one default", "colors = high-contrast\n", {false, 2}, ""},
        {"an unknown scheme, after a good line", "screen = 50/43\ncolors = pink\n", defaults,
         "line 2: no colour scheme \"pink\""},
        {"another size", "screen = 60\n", defaults,
         "line 1: the screen is 25 or 50/43, not \"60\""},
        {"an unknown setting", "colours = paper\n", defaults, "line 1: no setting \"colours\""},
        {"no =", "screen 50/43\n", defaults,
         "line 1: \"screen 50/43\" is not a setting (name = value)"},
        {"given twice", "screen = 25\nscreen = 50/43\n", defaults,
         "line 2: \"screen\" is given twice"},
        {"a terminal's control string", "colors = paper\n\x1b]0;title\x07\n", defaults,
         "line 2: not text"},
        {"a NUL", std::string("colors = pa\0per\n", 16), defaults, "line 1: not text"},
        {"letters outside ASCII shown as ?", "colors = p\xC3\xA2per\n", defaults,
         "line 1: no colour scheme \"p??per\""},
        {"a long line cut short", "x" + std::string(100, 'y') + " = 1\n", defaults,
         "line 1: no setting \"x" + std::string(39, 'y') + "...\""},
        {"too large", "# " + std::string(5000, '-') + "\n", defaults,
         "larger than a settings file (4096 bytes at most)"},
    };
    // In the wanted values the first member is true for 50/43 and the second is the scheme's
    // number, such as 3 for paper. The NUL case passes its length, 16, because a plain literal
    // would end at "pa". The long name is cut to 40 characters, the x and 39 y's, before the dots.
    for (auto& c : cases) {
        write(c.text);
        settingsread r = readsettings(path());
        EXPECT_EQ(r.settings, c.want) << c.what;
        // The note is compared whole, so a file that reads well must give an empty one.
        EXPECT_EQ(r.note, c.note.empty() ? ""
                                         : "tomehold: " + path() + ": " + c.note +
                                               "; the default settings are used")
            << c.what;
    }
}

TEST_F(UserSettings, NoFileIsTheDefaultsQuietlyAndNoPlainFileIsSaid) {
    EXPECT_EQ(readsettings(path()).note, "");
    EXPECT_EQ(readsettings("").note, "");
    fs::create_directory(path());
    EXPECT_EQ(readsettings(path()).note,
              "tomehold: " + path() + ": not a plain file; the default settings are used");
    // mkfifo fails if the name is taken, so the folder goes first.
    fs::remove(path());
    // A FIFO where the file should be: said at once, without waiting for a writer.
    ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
    // A plain blocking open of a FIFO for reading waits for a writer, so a reader that did that
    // would hang here instead of failing.
    settingsread r = readsettings(path());
    EXPECT_EQ(r.settings, usersettings{});
    EXPECT_NE(r.note.find("not a plain file"), std::string::npos);
    // The FIFO must go before write(), whose open would wait for a reader.
    fs::remove(path());
    // A folder of the path is a file.
    write("x");
    // The system reports ENOTDIR here and not ENOENT, so this is told to the user while a merely
    // missing file stays quiet.
    EXPECT_NE(readsettings(path() + "/settings").note.find("cannot be read (Not a directory)"),
              std::string::npos);
}

TEST_F(UserSettings, ThePathFollowsXdgConfigHomeElseTheHomeFolder) {
    const char* home = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards home only tells
    // whether HOME was set.
    const std::string oldhome = home ? home : "";
    struct {
        const char* xdg;  // nullptr: unset
        const char* home;
        std::string path;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/tomehold/settings"},
        {"/cfg/", "/home/u", "/cfg/tomehold/settings"},
        {nullptr, "/home/u", "/home/u/.config/tomehold/settings"},
        {"", "/home/u", "/home/u/.config/tomehold/settings"},
        {"relative/cfg", "/home/u", "/home/u/.config/tomehold/settings"},
    };
    // An empty or relative XDG_CONFIG_HOME counts as unset, and a trailing slash is not doubled.
    for (auto& c : cases) {
        if (c.xdg)
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(settingspath(), c.path) << (c.xdg ? c.xdg : "unset");
    }
    if (home)
        ::setenv("HOME", oldhome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// The folders are made (the user's alone), the file holds the settings and nothing else is
// left beside it; a write that cannot be made leaves the file as it was.
TEST_F(UserSettings, AWriteReplacesTheFileWholeOrLeavesIt) {
    const std::string file = (dir_ / "a" / "b" / "tomehold" / "settings").string();
    // The first pass has to make the folders, the second replaces an existing file. The file is
    // left holding {false, 1}, which the failed write below must preserve.
    for (usersettings s : {usersettings{true, 3}, usersettings{false, 1}}) {
        ASSERT_EQ(writesettings(file, s), "");
        settingsread r = readsettings(file);
        EXPECT_EQ(r.note, "");
        EXPECT_EQ(r.settings, s);
    }
    for (const char* f : {"a", "a/b", "a/b/tomehold"})
        EXPECT_EQ(fs::status(dir_ / f).permissions() & fs::perms::all, fs::perms::owner_all) << f;
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A directory iterator can be walked only once, so each call opens a new one.
    auto entries = [&] {
        auto d = fs::directory_iterator(dir_ / "a" / "b" / "tomehold");
        return std::distance(fs::begin(d), fs::end(d));
    };
    EXPECT_EQ(entries(), 1) << "no temporary file left";

    // A write that fails half-way (the file-size limit, as a full disk): the file as before.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ ends the process by default; ignored, it lets the write fail with EFBIG instead.
    auto oldsig = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the old one can be put back without privileges.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string failed = writesettings(file, {true, 2});
    // Limit and signal are restored before anything is checked, so that the test's own output is
    // not cut by the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldsig);
    EXPECT_EQ(failed, "Settings not saved: " + file + ": File too large");
    EXPECT_EQ(readsettings(file).settings, (usersettings{false, 1}));
    EXPECT_EQ(entries(), 1) << "the new file taken away";

    // The folder's place taken by a file.
    const std::string blocked = (dir_ / "x" / "settings").string();
    std::ofstream(dir_ / "x") << "a file\n";
    // The message names the folder that could not be used, not the settings file under it.
    EXPECT_EQ(writesettings(blocked, {true, 2}),
              "Settings not saved: " + (dir_ / "x").string() + ": Not a directory");
    EXPECT_EQ(writesettings("", {}), "Settings not saved: there is no home folder to keep them in");
}

}  // namespace
