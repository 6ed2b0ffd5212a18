// What a terminal (or a multiplexer, or a stray program) sends that is no key: answers to
// queries, control strings of any length, 8-bit controls, reports past the last cell, and
// terminals that cannot show a screen at all. None of it may reach the program as a key.
#include <gtest/gtest.h>

#include "tests/e2e/probe_screen.h"

namespace {

struct stray {
    const char* what;
    std::string bytes;
};

// As the programs met them in real terminals and multiplexers.
const stray kStrays[] = {
    {"a colour query's answer (OSC 11)", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
    {"a version query's answer (DCS)", "\x1bP>|XTerm(379)\x1b\\"},
    {"a start-of-string (SOS)", "\x1bXhi\x1b\\"},
    {"a title ended by BEL", "\x1b]2;a title\x07"},
    {"a graphics answer (APC)", "\x1b_Gi=31;OK\x1b\\"},
    {"a privacy message (PM)", "\x1b^note\x1b\\"},
    {"a cursor position report in the 8-bit form",
     "\x9b"
     "1;3R"},
    {"an OSC in the 8-bit form",
     "\x9d"
     "11;rgb:ffff/ffff/ffff\x9c"},
    {"an OSC as the UTF-8 character U+009D",
     "\xc2\x9d"
     "0;t\xc2\x9c"},
    {"an X10 report with the coordinate byte 0", std::string("\x1b[M \0!", 6)},
    {"a string cut short by CAN", "\x1bPq#0;2;0;0;0\x18"},
};

TEST(HostileInput, AnswersAndControlStringsNeverArriveAsKeys) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    int count = 0;
    for (const stray& k : kStrays) {
        SCOPED_TRACE(k.what);
        s.raw(k.bytes);
        s.raw("k");
        ASSERT_TRUE(probe::wait_keys(s, ++count)) << s.screen_text();
        EXPECT_TRUE(s.wait_settled());
        EXPECT_EQ(probe::key_count(s), count) << "only the k after it";
        EXPECT_EQ(probe::last_codes(s, 1), std::vector<int>{107});
    }
}

TEST(HostileInput, AMegabyteOfOscLeavesTheProgramResponsive) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_settled());
    std::string osc = "\x1b]52;c;" + std::string(1 << 20, 'A') + "\x07";
    ASSERT_TRUE(s.send(osc + "k"));
    // Generous: it takes milliseconds; a decoder that typed the string would need a minute.
    ASSERT_TRUE(probe::wait_keys(s, 1, 10000)) << s.screen_text();
    EXPECT_TRUE(s.wait_settled());
    EXPECT_EQ(probe::key_count(s), 1);
    EXPECT_EQ(probe::last_codes(s, 1), std::vector<int>{107});
    s.key("Esc");
    ASSERT_TRUE(probe::wait_keys(s, 2));
    s.key("Esc");
    EXPECT_EQ(s.wait_exit().code, 0);
}

TEST(HostileInput, ATerminalThatCannotShowAScreenIsRefusedWithOneLine) {
    struct {
        const char* term;
        const char* line;
    } cases[] = {
        {"dumb",
         "keyprobe: waits for keyboard input, but the terminal type 'dumb' is not a full-screen "
         "terminal\r\n"},
        {"no-such-terminal",
         "keyprobe: waits for keyboard input, but the terminal type 'no-such-terminal' is "
         "unknown\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.term);
        e2e::pty_session s(probe::path(), {}, {.term = c.term});
        e2e::exit_status st = s.wait_exit();
        EXPECT_TRUE(st.exited);
        EXPECT_EQ(st.code, 1);
        EXPECT_EQ(s.output(), c.line) << "that line and not one byte more";
    }
}

}  // namespace
