// A caller that holds its texts as unsigned char strings, as the controls' interfaces give
// them, uses the controls without a cast: that this file compiles is the first check; the
// tests then see that the texts arrive and come back as given.
#include <gtest/gtest.h>

#include <cstring>

#include "korva/obutton.h"
#include "korva/oio.h"
#include "korva/omenu.h"
#include "tests/controls/controls_support.h"

namespace {

using controls_test::boot;
using controls_test::cells;

unsigned char namelabel[] = "Name : ";
unsigned char namemessage[] = "Enter your name!";
unsigned char citylabel[] = "City : ";
unsigned char oklabel[] = " ~OK ";
unsigned char addrecords[] = "~Add Records";
unsigned char empty[] = "";

// A form with buttons, interior (x, y) at screen (x + 1, y + 1).
struct dialog : oIO, oButton {
    dialog() {
        setwindow(1, 1, 40, 8, 15, 1, 0);
        addfield(2, 2, 10, 2, 2, namelabel, namemessage);
        addfield(2, 3, 10, 1, 1, citylabel, "");  // a mix of both kinds
        addbutton(oklabel, 2, 5, 0, 2, 15, 2, 14);
    }
    void display_info() override {
        oIO::display_info();
        oButton::display_info();
    }
    // The form takes no Alt keys, so the buttons see them.
    int handle_key_event() override {
        const int r = oIO::handle_key_event();
        return r != korva::command::none ? r : oButton::handle_key_event();
    }
    int handle_mouse_event() override { return oIO::handle_mouse_event(); }
};

TEST(UnsignedTexts, FormsAndButtonsTakeAndGiveUnsignedCharStrings) {
    pc::scripted_host h;
    h.key("Alt+o");
    EXPECT_EQ(h.run([&] {
        boot();
        dialog d;
        d.openwin();
        EXPECT_EQ(cells(h, 3, 3, 7), "Name : ");
        EXPECT_EQ(cells(h, 3, 4, 7), "City : ");
        EXPECT_EQ(cells(h, 3, 6, 4), " OK ");
        EXPECT_EQ(controls_test::next_command(d), korva::command::pushed)
            << "the hot key of the label";

        unsigned char* text = d.getfield(1);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(d.insertstr(text, 'b', 0), 1);
        EXPECT_EQ(d.insertstr(text, 'a', 0), 1);
        EXPECT_EQ(d.overtpstr(text, 'c', 1), 1);
        EXPECT_EQ(d.insertstr(d.getfield(1), 'x', 2), 1) << "straight from getfield";
        EXPECT_EQ(d.deletestr(text, 0), 1);
        EXPECT_STREQ(reinterpret_cast<const char*>(text), "cx");

        const unsigned char* message = d.getmessage(1);
        EXPECT_EQ(std::memcmp(message, namemessage, sizeof namemessage), 0);
        unsigned char* none = d.getmessage(2);
        EXPECT_STREQ(reinterpret_cast<char*>(none), "");
        EXPECT_EQ(d.getfield(3), nullptr);

        // The char view of the same bytes, as before.
        char* same = d.getfield(1);
        EXPECT_EQ(static_cast<void*>(same), static_cast<void*>(text));
    }),
              "");
}

TEST(UnsignedTexts, MenusTakeUnsignedCharOptions) {
    pc::scripted_host h;
    h.key("a");
    EXPECT_EQ(h.run([&] {
        boot();
        oMenu m;
        m.setmenu(1, 1, 15, 1, 14, 0, 3, 15, 0);
        m.addoption(addrecords);
        m.addoption(empty);
        m.openmenu();
        EXPECT_EQ(cells(h, 5, 2, 11), "Add Records");
        EXPECT_EQ(m.gomenu(), 1) << "its hot letter chooses it";
    }),
              "");
}

}  // namespace
