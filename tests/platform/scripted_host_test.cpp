/*
 * Tests the scripted host that plays the user for other tests. Steps such as key, type and check
 * are queued in order and used up as the program given to run waits; run returns an empty string
 * when the program ends by itself and a failure text when the steps run out. Tests that need no
 * input attach the host directly, write to display memory and read it back through the host. The
 * names that key steps go by are checked at the end against the bytes a PC keyboard gives.
 */
#include "platform/scripted/scripted_host.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/delay.h"
#include "platform/input.h"
#include "platform/key_names.h"
#include "platform/memory.h"

namespace {

TEST(ScriptedHost, RunningOutWhileTheProgramWaitsFailsNamingTheLastStep) {
    pc::scripted_host h;
    h.key("Enter").key("F5");
    std::string failure = h.run([] {
        // The loop has no way out, so run can return only because the host ends the program at a
        // wait with no step left.
        for (;;) pc::read_key_byte();
    });
    EXPECT_NE(failure.find("ran out"), std::string::npos) << failure;
    EXPECT_NE(failure.find("key F5"), std::string::npos) << failure;
}

TEST(ScriptedHost, FindsTextsByTheCellsThatShowThem) {
    pc::scripted_host h;
    pc::attach_host(&h);
    // Row 3 from column 5: "Größe" in code page 437; row 7 from column 78: "ab".
    const std::pair<int, std::string> rows[] = {{3 * 80 + 4 - 80,
                                                 "Gr\x94\xE1"
                                                 "e"},
                                                {7 * 80 + 77 - 80, "ab"}};
    // Cells count from 0 and take two bytes, character then attribute. Row 3, column 5 is cell 2 *
    // 80 + 4 = 164, so its character is byte 328.
    for (const auto& [cell, text] : rows)
        for (size_t i = 0; i < text.size(); ++i) pc::display_memory()[(cell + i) * 2] = text[i];
    // Places count from 1, which leaves 0, 0 free to mean not found. Columns count characters and
    // not UTF-8 bytes: "öß" starts two cells after column 5, at 7.
    const struct {
        const char* text;
        int x, y;
    } cases[] = {
        {"Größe", 5, 3}, {"öß", 7, 3}, {"ab", 78, 7}, {"Grösse", 0, 0}, {"", 0, 0}, {"€", 0, 0},
    };
    for (const auto& c : cases) {
        pc::scripted_host::place p = h.find(c.text);
        EXPECT_EQ(p.x, c.x) << c.text;
        EXPECT_EQ(p.y, c.y) << c.text;
        EXPECT_EQ(bool(p), c.y != 0) << c.text;
    }
    pc::detach_host(&h);
}

// type takes UTF-8 as the terminal host takes what a person types: each character as its
// code page 437 byte, nothing for one the code page lacks or a control code's glyph;
// type_bytes gives each byte as it is.
TEST(ScriptedHost, TypedTextIsUtf8AsATerminalSendsItAndBytesAreTypedByTheirOwnCall) {
    // The \xe1 literals are split before the "e" because a hex escape takes in every hex digit
    // that follows it. In the invalid case C3h opens a two-byte sequence that "y" cannot complete,
    // so only C3h is dropped and "y" is still typed.
    const struct {
        bool bytes;
        std::string text;
        std::string keys;
    } cases[] = {
        {false, "Zo\u00eb", "Zo\x89"},
        {false, "a\u20acb", "ab"},            // no euro sign in code page 437
        {false, "\u266a\u00e9\r", "\x82\r"},  // ♪ is the glyph of 13: never Enter
        {false, "x\xff\xc3y", "xy"},          // bytes that are no UTF-8
        {false, "\u2554\u2550", "\xc9\xcd"},  // box drawing
        {true, "Zo\xc3\xab", "Zo\xc3\xab"},
        {true,
         "Gr\x94\xe1"
         "e",
         "Gr\x94\xe1"
         "e"},
    };
    for (const auto& c : cases) {
        pc::scripted_host h;
        if (c.bytes) {
            h.type_bytes(c.text);
        } else {
            h.type(c.text);
        }
        std::string got;
        const std::string end = h.run([&] {
            // Reading until the host stops the program catches surplus bytes as well as missing
            // ones; what was read stays in got.
            for (;;) got += char(pc::read_key_byte());
        });
        EXPECT_NE(end.find("ran out"), std::string::npos) << end;
        EXPECT_EQ(got, c.keys) << c.text;
    }
}

TEST(ScriptedHost, ChecksRunWhenTheProgramNextWaits) {
    pc::scripted_host h;
    // No cell byte can be -1, so that value would show that the check never ran.
    int checked_at = -1;
    h.key("a").check([&] { checked_at = pc::display_memory()[0]; }).key("b");
    EXPECT_EQ(h.run([] {
        EXPECT_EQ(pc::read_key_byte(), 'a');
        pc::display_memory()[0] = 'Q';  // drawn before the program waits again
        EXPECT_EQ(pc::read_key_byte(), 'b');
    }),
              "");
    EXPECT_EQ(checked_at, 'Q');
}

TEST(ScriptedHost, DelaysShowTheDisplayAndCostOnlyVirtualTime) {
    pc::scripted_host h;
    h.record_frames(true);
    pc::attach_host(&h);
    pc::display_memory()[0] = 'P';
    // The first delay shows the new 'P'. The second finds nothing changed, so it adds 100 ms of
    // virtual time but no frame.
    pc::delay_ms(100);
    pc::delay_ms(100);
    EXPECT_EQ(h.virtual_ms(), 200);
    ASSERT_EQ(h.frames().size(), 1u) << "an unchanged display is shown once";
    EXPECT_EQ(h.frames()[0].cells[0], 'P');
}

TEST(ScriptedHost, ReadsTheDisplayAsCellsAndText) {
    pc::scripted_host h;
    pc::attach_host(&h);
    uint8_t* mem = pc::display_memory();
    mem[0] = 0xC9;  // double top-left corner
    mem[1] = 0x1F;
    mem[2] = 'A';
    EXPECT_EQ(h.ch(1, 1), 0xC9);
    EXPECT_EQ(h.attr(1, 1), 0x1F);
    // The corner takes three bytes in UTF-8 and the "A" one, so four bytes cover the first two
    // cells.
    EXPECT_EQ(h.text(1).substr(0, 4), "\u2554A");
}

TEST(KeyNames, NamesGiveThePcBytes) {
    // Extended keys give 0 and then a code, so n is 2 and b1 counts; in rows with n 1 it is only
    // filler. Alt+0 follows Alt+9 as on the keyboard's top row: 78h + 9 = 81h.
    struct {
        const char* name;
        uint8_t b0, b1;
        int n;
    } cases[] = {
        {"Enter", 13, 0, 1},     {"Esc", 27, 0, 1},       {"Backspace", 8, 0, 1},
        {"Ctrl+Y", 25, 0, 1},    {"Shift+Tab", 0, 15, 2}, {"F1", 0, 0x3B, 2},
        {"Ctrl+F5", 0, 0x62, 2}, {"Alt+F3", 0, 0x6A, 2},  {"Alt+a", 0, 0x1E, 2},
        {"Alt+1", 0, 0x78, 2},   {"Alt+0", 0, 0x81, 2},   {"F12", 0, 0x86, 2},
        {"Del", 0, 0x53, 2},     {"A", 'A', 0, 1},
    };
    for (auto c : cases) {
        pc::input_event e{};
        ASSERT_TRUE(pc::key_by_name(c.name, e)) << c.name;
        EXPECT_EQ(e.nbytes, c.n) << c.name;
        EXPECT_EQ(e.bytes[0], c.b0) << c.name;
        if (c.n == 2) {
            EXPECT_EQ(e.bytes[1], c.b1) << c.name;
        }
    }
    // An unknown modifier and a function key past F12 must be refused, not taken as plain Q or
    // some other key.
    pc::input_event e{};
    EXPECT_FALSE(pc::key_by_name("Hyper+Q", e));
    EXPECT_FALSE(pc::key_by_name("F13", e));
}

}  // namespace
