// Characters typed that code page 437 lacks: the nearest-letter table, the key events a typed
// character gives, and the keyboard's note of what was typed instead, read as a program reads
// its keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/scripted/scripted_host.h"
#include "platform/typed_keys.h"

namespace {

TEST(NearestLetters, ALetterTheCodePageLacksIsTheLettersItIsWrittenWith) {
    struct {
        char32_t c;
        const char *instead, *what;
    } cases[] = {
        {U'\u00C0', "A", "A with grave"},
        {U'\u00F8', "o", "o with stroke"},
        {U'\u00D8', "O", "O with stroke"},
        {U'\u0153', "oe", "oe ligature"},
        {U'\u0152', "OE", "OE ligature"},
        {U'\u0142', "l", "l with stroke"},
        {U'\u0141', "L", "L with stroke"},
        {U'\u0151', "o", "o with double acute"},
        {U'\u0161', "s", "s with caron"},
        {U'\u00FE', "th", "thorn"},
        {U'\u1E9E', "SS", "capital sharp s"},
        {U'\u01E3', "\x91", "ae with macron"},  // the code page's own æ
        {U'\u01C5', "Dz", "Dz with caron"},
        // No near letter: a letter the code page has, a sign, a dash, another script.
        {U'\u00E9', "", ""},
        {U'\u20AC', "", ""},
        {U'\u2013', "", ""},
        {U'\u0416', "", ""},
        {U'A', "", ""},
    };
    for (const auto& c : cases) {
        const pc::nearest_letter n = pc::cp437_nearest(c.c);
        EXPECT_EQ(n.instead, c.instead) << unsigned(c.c);
        EXPECT_EQ(n.what, c.what) << unsigned(c.c);
    }
}

// Every letter of the table is one the code page lacks, and what stands for it is letters the
// code page has: a letter with it is never typed as something else, nor as a control.
TEST(NearestLetters, EveryEntryIsALetterTheCodePageLacksAsLettersItHas) {
    int entries = 0;
    for (char32_t c = 0x80; c < 0x3000; ++c) {
        const pc::nearest_letter n = pc::cp437_nearest(c);
        if (n.instead.empty()) continue;
        ++entries;
        EXPECT_EQ(pc::cp437_from_unicode(c), -1) << unsigned(c);
        EXPECT_FALSE(n.what.empty()) << unsigned(c);
        for (char b : n.instead) {
            const auto u = pc::cp437_to_unicode(static_cast<uint8_t>(b));
            const bool ascii = (u >= U'A' && u <= U'Z') || (u >= U'a' && u <= U'z');
            EXPECT_TRUE(ascii || u == U'\u00E6' || u == U'\u00C6') << unsigned(c);
        }
    }
    EXPECT_GT(entries, 0);
}

std::string events(char32_t c) {
    std::vector<pc::input_event> out;
    pc::typed_events(c, out);
    std::string s;
    for (const pc::input_event& e : out) {
        if (!s.empty()) s += ' ';
        s += e.nbytes == 0 ? std::string("refused") : std::string(1, char(e.bytes[0]));
        if (e.typed != 0) s += e.typed == c ? "*" : "?";
    }
    return s;
}

TEST(TypedEvents, TheByteTheNearestLettersOrARefusalEachNamingTheCharacter) {
    EXPECT_EQ(events(U'\u00E9'), "\x82");  // é: the code page's byte, no note
    EXPECT_EQ(events(U'\u00C0'), "A*");
    EXPECT_EQ(events(U'\u0153'), "o* e*");
    EXPECT_EQ(events(U'\u20AC'), "refused*");
    EXPECT_EQ(events(U'\u266A'), "refused*") << "a glyph of a control code is never Enter";
    for (char32_t none : {U'\0', U'\r', U'\u007F', U'\u009B', char32_t(0xD800), char32_t(0x110000)})
        EXPECT_EQ(events(none), "") << unsigned(none) << ": no character, nothing typed";
}

// The note goes with the key: it is given once its byte is read (a letter typed instead) or
// at once (a character refused), once, and a plain key has none.
TEST(TypedEvents, TheKeyboardsNoteIsGivenOnceWhenTheKeyThatStandsForItIsRead) {
    std::vector<pc::input_event> grave, euro;
    pc::typed_events(U'\u00C0', grave);
    pc::typed_events(U'\u20AC', euro);
    pc::scripted_host h;
    h.type("x").burst(grave, "A grave").burst(euro, "euro").type("y");
    ASSERT_EQ(h.run([&] {
        pc::typed_note n;
        EXPECT_EQ(pc::read_key_byte(), 'x');
        EXPECT_FALSE(pc::take_typed_note(&n)) << "a plain key";
        EXPECT_EQ(pc::read_key_byte(), 'A');
        ASSERT_TRUE(pc::take_typed_note(&n));
        EXPECT_EQ(n.typed, U'\u00C0');
        EXPECT_EQ(n.instead.instead, "A");
        EXPECT_FALSE(pc::take_typed_note(&n)) << "once";
        while (!pc::take_typed_note(&n)) pc::key_waiting();  // the refusal has no key
        EXPECT_EQ(n.typed, U'\u20AC');
        EXPECT_TRUE(n.instead.instead.empty());
        EXPECT_EQ(pc::read_key_byte(), 'y');
        EXPECT_FALSE(pc::take_typed_note(&n));
    }),
              "");
}

}  // namespace
