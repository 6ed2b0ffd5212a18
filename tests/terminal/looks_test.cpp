// The looks of mode 07h on terminals without colours, chosen from the video attributes the
// terminal has.
#include "platform/terminal/looks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using pc::term::look;
using pc::term::mono_look;

constexpr attr_t kVt100 = A_BOLD | A_UNDERLINE | A_REVERSE | A_BLINK | A_STANDOUT;

// A monochrome display's own attributes keep their look, and the colours tomehold and the
// demonstrations draw with stay apart.
TEST(MonoLooks, MonochromeAttributesKeepTheirLookAndColoursStayApart) {
    struct {
        uint8_t attr;
        attr_t attrs;
        bool blank;
        const char* what;
    } cases[] = {
        {0x07, A_NORMAL, false, "normal"},
        {0x01, A_UNDERLINE, false, "underlined"},
        {0x0F, A_BOLD, false, "intense"},
        {0x09, A_UNDERLINE | A_BOLD, false, "intense underlined"},
        {0x70, A_REVERSE, false, "reverse"},
        {0x00, A_NORMAL, true, "black on black"},
        {0x08, A_NORMAL, true, "dark grey on black"},
        {0x88, A_NORMAL, true, "the same with bit 7"},
        {0x1F, A_BOLD, false, "an option, a label: white on blue"},
        {0x1E, A_BOLD | A_UNDERLINE, false, "its hot letter: yellow on blue"},
        {0x30, A_REVERSE, false, "the highlighted option: black on cyan"},
        {0x3E, A_REVERSE | A_BOLD | A_UNDERLINE, false, "its hot letter"},
        {0x20, A_REVERSE, false, "a button: black on green"},
        {0x2F, A_REVERSE | A_BOLD, false, "the highlighted button"},
        {0x2E, A_REVERSE | A_BOLD | A_UNDERLINE, false, "a button's hot letter"},
        {0x3F, A_REVERSE | A_BOLD, false, "a field: white on cyan"},
        {0x0F, A_BOLD, false, "the current field: white on black"},
        {0x4F, A_BOLD, false, "the current field of the demonstrations: white on red"},
        {0x7F, A_REVERSE | A_BOLD, false, "the desktop: white on light grey"},
        {0x4E, A_BOLD | A_UNDERLINE, false, "the Error Message: yellow on red"},
        {0x33, A_REVERSE, true, "cyan on cyan: a light block"},
        {0x11, A_NORMAL, true, "blue on blue"},
        {0x19, A_BOLD | A_UNDERLINE, false, "light blue on blue can be seen"},
    };
    for (auto& c : cases) {
        look l = mono_look(c.attr, kVt100);
        EXPECT_EQ(l.attrs, c.attrs) << c.what;
        EXPECT_EQ(l.blank, c.blank) << c.what;
        EXPECT_EQ(l.fg, -1) << c.what << ": no colours";
    }
}

// Where the terminal lacks an attribute, the next it has stands in; one attribute never
// stands for two things.
TEST(MonoLooks, AnAttributeTheTerminalLacksIsStoodInForByOneItHas) {
    struct {
        attr_t have;
        attr_t reverse, underline, bold;  // what 0x70, 0x01 and 0x0F get
        const char* what;
    } cases[] = {
        {kVt100, A_REVERSE, A_UNDERLINE, A_BOLD, "all"},
        {A_STANDOUT | A_UNDERLINE | A_BOLD, A_STANDOUT, A_UNDERLINE, A_BOLD, "no reverse"},
        {A_REVERSE | A_ITALIC | A_BLINK | A_BOLD, A_REVERSE, A_ITALIC, A_BOLD, "no underline"},
        {A_REVERSE | A_BLINK, A_REVERSE, A_BLINK, A_NORMAL, "neither underline nor bold"},
        {A_NORMAL, A_NORMAL, A_NORMAL, A_NORMAL, "none at all"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(mono_look(0x70, c.have).attrs, c.reverse) << c.what;
        EXPECT_EQ(mono_look(0x01, c.have).attrs, c.underline) << c.what;
        EXPECT_EQ(mono_look(0x0F, c.have).attrs, c.bold) << c.what;
        EXPECT_EQ(mono_look(0x3E, c.have).attrs, c.reverse | c.underline | c.bold) << c.what;
    }
}

}  // namespace
