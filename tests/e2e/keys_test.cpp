// Every key of the PC keyboard the programs use, typed in a terminal, arrives as its code.
#include <gtest/gtest.h>

#include "tests/e2e/probe_screen.h"

namespace {

struct named_key {
    const char* name;
    int code;
};

// Key names as the terminal sends them, and the library's key codes (byte, or 300 + scan).
constexpr named_key kKeys[] = {
    {"Enter", 13},
    {"Tab", 9},
    {"Backspace", 8},
    {"Space", 32},
    {"a", 97},
    {"Shift+a", 65},
    {"z", 122},
    {"7", 55},
    {"~", 126},
    {"Ctrl+A", 1},
    {"Ctrl+C", 3},
    {"Ctrl+O", 15},
    {"Ctrl+Q", 17},
    {"Ctrl+S", 19},
    {"Ctrl+Y", 25},
    {"Ctrl+Z", 26},
    {"F1", 359},
    {"F2", 360},
    {"F3", 361},
    {"F4", 362},
    {"F5", 363},
    {"F6", 364},
    {"F7", 365},
    {"F8", 366},
    {"F9", 367},
    {"F10", 368},
    {"F11", 433},
    {"F12", 434},
    {"Shift+F1", 384},
    {"Shift+F5", 388},
    {"Shift+F12", 436},
    {"Ctrl+F1", 394},
    {"Ctrl+F5", 398},
    {"Ctrl+F12", 438},
    {"Alt+F1", 404},
    {"Alt+F3", 406},
    {"Alt+F10", 413},
    {"Alt+F12", 440},
    {"Up", 372},
    {"Down", 380},
    {"Left", 375},
    {"Right", 377},
    {"Home", 371},
    {"End", 379},
    {"PgUp", 373},
    {"PgDn", 381},
    {"Ins", 382},
    {"Del", 383},
    {"Shift+Tab", 315},
    {"Alt+a", 330},
    {"Alt+x", 345},
    {"Alt+Z", 344},
    {"Alt+m", 350},
    {"Alt+q", 316},
    {"Alt+1", 420},
    {"Alt+9", 428},
    {"Alt+0", 429},
    // Ctrl and Alt with the cursor and editing keys.
    {"Ctrl+PgUp", 432},
    {"Ctrl+PgDn", 418},
    {"Ctrl+Up", 441},
    {"Ctrl+Down", 445},
    {"Ctrl+Left", 415},
    {"Ctrl+Right", 416},
    {"Ctrl+Home", 419},
    {"Ctrl+End", 417},
    {"Ctrl+Ins", 446},
    {"Ctrl+Del", 447},
    {"Alt+PgUp", 453},
    {"Alt+PgDn", 461},
    {"Alt+Up", 452},
    {"Alt+Down", 460},
    {"Alt+Left", 455},
    {"Alt+Right", 457},
    {"Alt+Home", 451},
    {"Alt+End", 459},
    {"Alt+Ins", 462},
    {"Alt+Del", 463},
};

// Terminal types with different descriptions: modified keys named or not (screen, tmux and
// linux lack them), application cursor keys, 8 or 256 colours.
class KeysIn : public testing::TestWithParam<const char*> {};

TEST_P(KeysIn, EveryKeyArrivesAsItsCode) {
    // Ctrl+Z among them: the probe asks for it as a key.
    e2e::pty_session s(probe::path(), {"--ctrl-z-key"}, {.term = GetParam()});
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.wait_settled());
    // Where the program asked xterm to mark its modified function keys; elsewhere (screen,
    // linux) Alt+F3 comes in the form of a cursor position report, which is no key.
    const bool marked = s.output().find("\x1b[>2;3m") != std::string::npos;
    int count = 0;
    for (const named_key& k : kKeys) {
        SCOPED_TRACE(k.name);
        if (!marked && std::string(k.name) == "Alt+F3") continue;
        s.key(k.name);
        ASSERT_TRUE(probe::wait_keys(s, ++count)) << s.screen_text();
        EXPECT_EQ(probe::last_codes(s, 1), std::vector<int>{k.code});
    }
}

TEST_P(KeysIn, ALoneEscIsEscAfterTheDelayAndTwoEndTheProbe) {
    e2e::pty_session s(probe::path(), {}, {.term = GetParam()});
    ASSERT_TRUE(probe::started(s));
    s.key("Esc");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    s.key("x");  // typed after the delay: Esc, then x (not Alt+X)
    ASSERT_TRUE(probe::wait_keys(s, 2));
    EXPECT_EQ(probe::last_codes(s, 2), (std::vector<int>{120, 27}));
    s.key("Esc");
    ASSERT_TRUE(probe::wait_keys(s, 3));
    s.key("Esc");
    e2e::exit_status st = s.wait_exit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysIn,
                         testing::Values("xterm-256color", "xterm", "screen-256color",
                                         "tmux-256color", "linux"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

struct raw_key {
    const char* what;
    const char* bytes;
    std::vector<int> codes;  // newest first
};

// What terminals send in other ways: Backspace as DEL or BS, Alt as an Esc prefix,
// characters in UTF-8 (those CP437 lacks are dropped), and what is no key.
const raw_key kRaw[] = {
    {"Backspace as DEL", "\x7f", {8}},
    {"Backspace as BS", "\x08", {8}},
    {"Enter as CR", "\r", {13}},
    {"Alt+x as an Esc prefix", "\x1bx", {345}},
    {"Alt+F3 as an Esc prefix", "\x1b\x1bOR", {406}},
    {"Alt+F3 as xterm marks it", "\x1b[>1;3R", {406}},
    // Not Alt: a byte with the 8th bit, or broken UTF-8, is no key (a stray C1h or C3h in
    // Add Books would push Accept or Clear).
    {"Alt+a as the 8th bit", "\xe1k", {107}},
    {"a stray C1h", "\xc1k", {107}},
    {"a stray C3h", "\xc3k", {107}},
    {"a Latin-1 e acute", "\xe9k", {107}},
    // A cursor position report nobody asked for, of row 1: not Alt+F3.
    {"a cursor position report", "\x1b[1;3Rk", {107}},
    {"e acute", "\xc3\xa9", {130}},
    {"n tilde", "\xc3\xb1", {164}},
    {"light shade", "\xe2\x96\x91", {176}},
    {"euro sign dropped",
     "\xe2\x82\xac"
     "b",
     {98}},
    {"two keys in one write", "pq", {113, 112}},
    {"Alt+Backspace", "\x1b\x7f", {314}},
    {"Alt+Enter", "\x1b\r", {328}},
    // Read whole and dropped: only the key after them arrives.
    {"Alt with a key the PC has none for", "\x1b;k", {107}},
    {"a sequence that is no key", "\x1b[29~k", {107}},
    {"Meta with Up", "\x1b[1;9Ak", {107}},
    {"a mouse report with a coordinate of ten digits", "\x1b[<0;1234567890;5Mk", {107}},
};

// Terminals whose description says Backspace sends BS (^H) while the terminal, or its user,
// sends DEL: both erase.
class BackspaceIn : public testing::TestWithParam<const char*> {};

TEST_P(BackspaceIn, BothDelAndBsAreBackspace) {
    e2e::pty_session s(probe::path(), {}, {.term = GetParam()});
    ASSERT_TRUE(probe::started(s));
    s.raw("\x7f");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    s.raw("\b");
    ASSERT_TRUE(probe::wait_keys(s, 2));
    s.key("Backspace");
    ASSERT_TRUE(probe::wait_keys(s, 3));
    EXPECT_EQ(probe::last_codes(s, 3), (std::vector<int>{8, 8, 8}));
}

INSTANTIATE_TEST_SUITE_P(Terminals, BackspaceIn, testing::Values("vt220", "vt100", "ansi"));

TEST(Keys, OtherWaysTerminalsSendKeysArriveAsTheirCodes) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    int count = 0;
    for (const raw_key& k : kRaw) {
        SCOPED_TRACE(k.what);
        s.raw(k.bytes);
        count += int(k.codes.size());
        ASSERT_TRUE(probe::wait_keys(s, count)) << s.screen_text();
        EXPECT_TRUE(s.wait_settled());
        EXPECT_EQ(probe::key_count(s), count) << "no key more than sent";
        EXPECT_EQ(probe::last_codes(s, int(k.codes.size())), k.codes);
    }
}

}  // namespace
