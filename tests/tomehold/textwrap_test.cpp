// Breaking a message into the lines of its window: as long as each line can be, at a space
// where there is one (the spaces there dropped), inside a word longer than a line where
// there is none; a text that fits is one line exactly as given; at most maxlines lines.
#include "tomehold/textwrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> wrapped(const std::string& text, int width, int maxlines = 10) {
    textline lines[10];
    int n = wraptext(text.c_str(), width, lines, maxlines);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(text.substr(size_t(lines[i].start), size_t(lines[i].len)));
    return out;
}

TEST(TextWrap, LinesAreAsLongAsTheyCanBeBrokenAtSpaces) {
    struct {
        const char* what;
        std::string text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"fits", "one two", 7, {"one two"}},
        {"fits with its own spaces", "  two  ", 7, {"  two  "}},
        {"a space right after a full line", "abc defg hi", 8, {"abc defg", "hi"}},
        {"a space at the width's last column", "abc defgh", 4, {"abc", "defg", "h"}},
        {"the spaces at a break dropped", "abc   def", 4, {"abc", "def"}},
        {"a word longer than a line is cut", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"a long word after a short one", "ab cdefghij", 4, {"ab", "cdef", "ghij"}},
        {"empty", "", 5, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrapped(c.text, c.width), c.lines) << c.what;
}

TEST(TextWrap, AtMostMaxlinesLinesTheRestDropped) {
    EXPECT_EQ(wrapped("aa bb cc dd", 2, 3), (std::vector<std::string>{"aa", "bb", "cc"}));
    EXPECT_EQ(wrapped("aa bb", 2, 1), (std::vector<std::string>{"aa"}));
    EXPECT_EQ(wrapped("aa", 0), std::vector<std::string>{}) << "no room for any";
}

}  // namespace
