/*
 * Checks how console keystrokes become the library's integer key codes and how characters are
 * classified and converted. Plain keys give their character code with extended 0; extended keys
 * give 300 plus the PC scan code with extended 1. altkey() answers the code that readkey() gives
 * for Alt with that letter, so the two must stay in step.
 */
#include "korva/key.h"

#include <gtest/gtest.h>

#include "platform/scripted/scripted_host.h"
#include "tests/support/fresh_library.h"

namespace {

struct probe : key {
    int is_extended() const { return extended; }
};

TEST(Key, KeysBecomeKeyCodes) {
    // Down has scan code 80, so 300 + 80 = 380; F1 has 59 and gives 359. Ctrl+a arrives as the
    // plain character 1.
    struct {
        const char* name;
        int code, extended;
    } cases[] = {
        {"a", 97, 0},       {"A", 65, 0},          {"Down", 380, 1}, {"Alt+x", 345, 1},
        {"Ctrl+a", 1, 0},   {"F1", 359, 1},        {"F5", 363, 1},   {"Ctrl+F5", 398, 1},
        {"Alt+F3", 406, 1}, {"Shift+Tab", 315, 1}, {"Del", 383, 1},  {"Enter", 13, 0},
    };
    pc::scripted_host h;
    // Queued in table order, since the loop below reads one key for each row.
    for (auto c : cases) h.key(c.name);
    probe k;
    EXPECT_EQ(h.run([&] {
        for (auto c : cases) {
            EXPECT_EQ(k.readkey(), c.code) << c.name;
            EXPECT_EQ(k.getkeycode(), c.code) << c.name;
            EXPECT_EQ(k.is_extended(), c.extended) << c.name;
        }
    }),
              "");
    EXPECT_EQ(k.altkey('x'), 345);
}

TEST(Key, Classification) {
    key k;
    // The typeable range is 32 to 126, tried on both sides of each limit.
    struct {
        int c, typeable;
    } typeable[] = {{31, 0}, {32, 1}, {126, 1}, {127, 0}, {380, 0}};
    for (auto t : typeable) EXPECT_EQ(k.istypeable(t.c), t.typeable) << t.c;
    struct {
        // '{' comes right after 'z' and 224 is above ASCII; both stay as they are.
        uchar c, up;
    } up[] = {{'z', 'Z'}, {'a', 'A'}, {'{', '{'}, {224, 224}, {'Q', 'Q'}};
    for (auto u : up) EXPECT_EQ(k.upcase(u.c), u.up) << int(u.c);
    struct {
        uchar c;
        int code;
    } alt[] = {{'a', 330}, {'A', 330}, {'m', 350}, {'z', 344},
               {'@', 0},   {'[', 0},   {'5', 0},   {1, 0}};
    for (auto a : alt) EXPECT_EQ(k.altkey(a.c), a.code) << int(a.c);
}

// The table is built from the console's letter scan codes; these are the PC's values.
TEST(Key, AltkeysHoldAltWithEachLetter) {
    const int16_t expected[26] = {330, 348, 346, 332, 318, 333, 334, 335, 323, 336, 337, 338, 350,
                                  349, 324, 325, 316, 319, 331, 320, 322, 347, 317, 345, 321, 344};
    key k;
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(altkeys[i], expected[i]) << char('A' + i);
        EXPECT_EQ(k.altkey(uchar('a' + i)), expected[i]) << char('a' + i);
    }
}

TEST(Key, GetkeycodeKeepsTheLastKeyOfThatObject) {
    pc::scripted_host h;
    h.key("b");
    key k, other;
    EXPECT_EQ(h.run([&] { k.readkey(); }), "");
    EXPECT_EQ(k.getkeycode(), 'b');
    EXPECT_EQ(other.getkeycode(), 0);
}

}  // namespace
