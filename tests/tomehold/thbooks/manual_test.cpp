// thbooks(1) held against the command table, as man renders the page: its synopsis is the
// usage thbooks prints, each command has its entry at the left of the COMMANDS section (none
// drawn in under another), and each option the table has is in the page; and a command's
// --help is that command's alone.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/tomehold/thbooks/thbooks_support.h"
#include "tomehold/thbooks/commands.h"

namespace {

using thbooks_test::thbooks;

// Lower case, runs of spaces as one, none at either end.
std::string plain(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The lines of section `name` of the rendered page.
std::vector<std::string> section(const std::vector<std::string>& page, const std::string& name) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : page) {
        if (!l.empty() && l[0] != ' ' && l[0] != '\t') {
            in = l == name;
            continue;
        }
        if (in) out.push_back(l);
    }
    return out;
}

TEST(Manual, TheManPageHasTheCommandTablesSynopsisCommandsAndOptions) {
    if (!test_support::on_path("man") || !test_support::on_path("col"))
        GTEST_SKIP() << "man-db is not installed";
    const std::vector<std::string> page =
        lines(test_support::command_output("MANWIDTH=250 LC_ALL=C.UTF-8 man -E ascii -l " +
                                           std::string(THBOOKS_MAN) + " 2>&1 | col -bx"));
    ASSERT_GT(page.size(), 50u);

    // The usage: its synopsis lines, up to the blank line.
    const std::string usage = thbooks("--help").out;
    std::vector<std::string> synopsis;
    for (const std::string& l : lines(usage)) {
        if (l.empty()) break;
        synopsis.push_back(plain(l.rfind("usage:", 0) == 0 ? l.substr(6) : l));
    }
    std::vector<std::string> manual;
    for (const std::string& l : section(page, "SYNOPSIS"))
        if (!plain(l).empty()) manual.push_back(plain(l));
    EXPECT_EQ(manual, synopsis);

    // Each command has an entry at the left of COMMANDS: its words, then what it takes.
    const std::vector<std::string> commands = section(page, "COMMANDS");
    for (size_t c = 0; c < kCommands; ++c) {
        const std::string words = kCommandTable[c].words;
        bool found = false;
        for (const std::string& l : commands)
            found = found || (l.rfind("       ", 0) == 0 && l[7] != ' ' &&
                              (plain(l) == words || plain(l).rfind(words + " ", 0) == 0));
        EXPECT_TRUE(found) << "no entry of " << words << " at the left of COMMANDS";
    }

    // Every option of the usage is in the page.
    std::string all;
    for (const std::string& l : page) all += plain(l) + "\n";
    std::istringstream words(usage);
    for (std::string w; words >> w;) {
        const std::string marks = "[]`.,()";
        while (!w.empty() && marks.find(w.back()) != std::string::npos) w.pop_back();
        while (!w.empty() && marks.find(w.front()) != std::string::npos) w.erase(0, 1);
        if (w.rfind("--", 0) == 0) {
            EXPECT_NE(all.find(plain(w)), std::string::npos) << w;
        }
    }
}

TEST(Manual, ACommandsHelpIsItsOwn) {
    const thbooks_test::ran edit = thbooks("edit --help");
    EXPECT_EQ(edit.status, 0);
    EXPECT_EQ(
        edit.out.rfind("usage: thbooks [-C DIR] edit (ISBN | --record N) FIELD=VALUE...\n\n", 0),
        0u)
        << edit.out;
    EXPECT_EQ(edit.out.find("delete"), std::string::npos) << edit.out;
    const thbooks_test::ran import = thbooks("import --help");
    EXPECT_NE(import.out.find("  --encoding NAME  "), std::string::npos) << import.out;
    EXPECT_NE(import.out.find("  --update  "), std::string::npos) << import.out;
    EXPECT_EQ(thbooks("report inventory --help")
                  .out.rfind("usage: thbooks [-C DIR] [--csv | --json] report inventory\n", 0),
              0u);
}

}  // namespace
