/*
 * Types, moves and clicks through a form of text fields on a scripted host, and compares the
 * command codes, the fields' text, the cursor and the colours. A key goes to the window first and
 * then to the form, which edits the current field or goes to the field its next or previous number
 * names. The cursor's column and the position in the text are checked apart, because they can
 * differ and edits act at the position. The last test puts a form and buttons in one window, where
 * an event the form leaves alone goes on to the buttons.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "korva/obutton.h"
#include "korva/oio.h"
#include "tests/controls/controls_support.h"

namespace {

using controls_test::boot;
using controls_test::cells;
using controls_test::click_command;
using controls_test::next_command;

// The address form: a window at (1, 1), so interior (x, y) is screen (x + 1, y + 1). Zip
// (field 5) holds 5 characters and its text starts at interior column 11.
struct formbase : oIO {
    formbase() {
        setwindow(1, 1, 50, 13, 15, 1, 1);
        // Four pairs of text and background colour, then a place: labels 15 on 1 (0x1F), fields 15
        // on 3 (0x3F), the current field 15 on 4 (0x4F), messages 15 on 5 (0x5F), and the message
        // line at interior (1, 10), which is screen (2, 11).
        setIO(15, 1, 15, 3, 15, 4, 15, 5, 1, 10);
    }
    int handle_key_event() override {
        int r = oWindow::handle_key_event();
        return r != 0 ? r : oIO::handle_key_event();
    }
    int handle_mouse_event() override {
        // For the mouse it is 7, not 0, by which the window hands the event on; any other result
        // ends it here.
        int r = oWindow::handle_mouse_event();
        return r != 7 ? r : oIO::handle_mouse_event();
    }
    int col() const { return curx; }
    // An index into the text, while curx and homex are window columns. It is not always curx less
    // homex: at the end of a full field it is one more.
    int pos() const { return textpos; }
    int home() const { return homex; }
};

struct form : formbase {
    form() {
        // After the place and the length come the numbers of the next and the previous field,
        // which may name fields added later, as 5 does here. The labels have 9 characters, so a
        // field at column 2 has its text from 2 + 9 = 11.
        addfield(2, 2, 30, 2, 5, "Name   : ", "Enter your full name!");
        addfield(2, 4, 30, 3, 1, "Address: ", "");
        addfield(2, 6, 15, 4, 2, "City   : ", "");
        addfield(30, 6, 2, 5, 3, "State  : ", "");
        addfield(2, 8, 5, 1, 4, "Zip    : ", "");
    }
};

// Runs the keys on the address form, one command each, then calls `after` in the program.
void on_form(const std::vector<std::string>& keys, const std::function<void(form&)>& after) {
    pc::scripted_host h;
    for (auto& k : keys) h.key(k);
    EXPECT_EQ(h.run([&] {
        boot();
        form f;
        f.openwin();
        // Takes one command for each key, so a key that reached no handler would leave this
        // waiting for another.
        for (std::size_t i = 0; i < keys.size(); ++i) next_command(f);
        // Called inside the program, while the form and its screen still exist.
        after(f);
    }),
              "");
}

// Joins two lists, so that a table row can hold just the keys that follow a common start.
std::vector<std::string> keys(std::initializer_list<std::string> a,
                              std::initializer_list<std::string> b = {}) {
    std::vector<std::string> v(a);
    v.insert(v.end(), b);
    return v;
}

TEST(Forms, EditingAFullFieldAtItsStartMiddleAndEnd) {
    // Zip is made current with Up from Name, filled with "abcde", then edited.
    struct {
        const char* name;
        // The form starts in insert mode, and Ins switches to overtype. Inserting into the full
        // field drops its last character: X at the start makes "abcde" into "Xabcd". At the end
        // there is no room in either mode, and the X is refused. Backspace at position 0 deletes
        // the character under the cursor, as Del would.
        std::initializer_list<std::string> edit;
        const char* text;
        // The cursor stays within the field's five cells, so col is at most 4, while pos can be 5,
        // after the last character. End therefore gives 4 and 5, and Left from there 3 and 4. Del
        // then removes the character at pos 4, the "e", although the cursor is shown on the "d".
        int col, pos;  // cursor column less homex, textpos
    } cases[] = {
        {"insert at start", {"Home", "X"}, "Xabcd", 1, 1},
        {"insert in middle", {"Home", "Right", "Right", "X"}, "abXcd", 3, 3},
        {"insert at end", {"End", "X"}, "abcde", 4, 5},
        {"overtype at start", {"Ins", "Home", "X"}, "Xbcde", 1, 1},
        {"overtype in middle", {"Ins", "Home", "Right", "Right", "X"}, "abXde", 3, 3},
        {"overtype at end", {"Ins", "End", "X"}, "abcde", 4, 5},
        {"Left after End", {"End", "Left"}, "abcde", 3, 4},
        {"Del after Left after End", {"End", "Left", "Del"}, "abcd", 3, 4},
        {"overtype after Left after End", {"Ins", "End", "Left", "X"}, "abcdX", 4, 5},
        {"Backspace at position 0", {"Home", "Backspace"}, "bcde", 0, 0},
        {"Backspace at the end", {"End", "Backspace"}, "abcd", 4, 4},
        {"Del at the end", {"End", "Del"}, "abcde", 4, 5},
        {"Right at the end", {"End", "Right"}, "abcde", 4, 5},
        {"Left at the start", {"Home", "Left"}, "abcde", 0, 0},
        {"Ctrl+Y", {"Ctrl+Y"}, "", 0, 0},
        {"insert reaching the last column",
         {"Home", "Right", "Right", "Right", "X", "Y"},
         "abcXY",
         4,
         5},
        {"insert after Left from the last column",
         {"Home", "Right", "Right", "Right", "X", "Left", "Z"},
         "abcZX",
         4,
         4},
    };
    for (auto& c : cases) {
        on_form(keys({"Up", "a", "b", "c", "d", "e"}, c.edit), [&](form& f) {
            EXPECT_EQ(f.getcurrent(), 5) << c.name;
            EXPECT_STREQ(f.getfield(5), c.text) << c.name;
            EXPECT_EQ(f.col() - f.home(), c.col) << c.name;
            EXPECT_EQ(f.pos(), c.pos) << c.name;
            int x, y;
            f.wherexy(x, y);
            // The window starts at (1, 1), so the screen is one more than the interior both ways:
            // with the text at 11 and col 1 the cursor is at 13, and Zip's row 8 is 9.
            EXPECT_EQ(x, f.home() + c.col + 1) << c.name << ": the hardware cursor";
            EXPECT_EQ(y, 9) << c.name;
        });
    }
}

TEST(Forms, KeysReportTheirResults) {
    struct {
        const char* key;
        // The code tells which key was taken, not whether it changed anything. By the time Del
        // comes the cursor is at the end of the text and nothing is deleted, yet it gives 6;
        // Ctrl+Y on the field Backspace has emptied still gives 15.
        int result;
    } steps[] = {
        {"a", 6},     {"Home", 6}, {"End", 6},       {"Left", 17},   {"Right", 16},
        {"Ins", 6},   {"Del", 6},  {"Backspace", 6}, {"Ctrl+Y", 15}, {"Enter", 13},
        {"Down", 13}, {"Up", 14},  {"Ctrl+O", 14},   {"Tab", 0},     {"Shift+Tab", 0},
        {"F2", 0},    {"F10", 1},  {"Esc", 1},
    };
    pc::scripted_host h;
    for (auto& s : steps) h.key(s.key);
    EXPECT_EQ(h.run([&] {
        boot();
        form f;
        f.openwin();
        for (auto& s : steps) EXPECT_EQ(next_command(f), s.result) << s.key;
    }),
              "");
}

// A field takes the printable characters of code page 437 as text; control codes, 127, 255
// and the extended keys are keys, never text. Each code is typed between an "a" and a "b"
// into the Name field.
TEST(Forms, TheFieldTakesThePrintableCharactersOfCodePage437) {
    struct {
        // An int, as extended keys do not fit in a byte. The last row's scan code 81h is 129, the
        // same number as the u umlaut above, so the test for text has to look at the whole code.
        int code;
        bool text;
        const char* what;
    } cases[] = {
        {31, false, "a control code"},
        {32, true, "space"},
        {'~', true, "126"},
        {127, false, "127 (a control on the terminal)"},
        {128, true, "C cedilla, the first of the upper half"},
        {129, true, "u umlaut"},
        {130, true, "e acute"},
        {225, true, "sharp s"},
        {176, true, "a shade block"},
        {254, true, "the last printable one"},
        {255, false, "255, a blank that is not a space"},
        {korva::keys::extended + 60, false, "F2"},
        {korva::keys::pgdn, false, "PgDn"},
        {korva::keys::extended + 0x81, false, "an extended key whose scan code is 81h"},
    };
    for (auto& c : cases) {
        pc::scripted_host h;
        h.type("a").key_code(c.code).type("b");
        EXPECT_EQ(h.run([&] {
            boot();
            form f;
            f.openwin();
            EXPECT_EQ(next_command(f), 6);
            int r = next_command(f);
            EXPECT_EQ(next_command(f), 6);
            // For a key that is not text, the "b" landing right after the "a" shows that it
            // neither entered a character nor moved the position.
            std::string want = c.text ? std::string{'a', char(c.code), 'b'} : "ab";
            EXPECT_EQ(std::string(f.getfield(1)), want) << c.what;
            if (c.text) {
                EXPECT_EQ(r, 6) << c.what;
                // Name's text starts at screen column 12, so the second character is at 13.
                EXPECT_EQ(h.ch(13, 3), c.code) << c.what << ": shown as typed";
            } else {
                EXPECT_EQ(r, 0) << c.what << ": not a form key";
            }
            EXPECT_EQ(oIO::istextkey(c.code), c.text ? 1 : 0) << c.what;
        }),
                  "")
            << c.what;
    }
}

TEST(Forms, TypedTextShowsInTheCurrentFieldsColours) {
    pc::scripted_host h;
    h.type("abc").key("Enter");
    EXPECT_EQ(h.run([&] {
        boot();
        form f;
        f.openwin();
        for (int i = 0; i < 3; ++i) next_command(f);
        // The label starts at screen column 3 and the text at 12. "abc" fills 12 to 14, so 15 is
        // the first empty cell; it has the current colour too, which shows the field's full
        // length.
        EXPECT_EQ(cells(h, 3, 3, 12), "Name   : abc");
        EXPECT_EQ(h.attr(3, 3), 0x1F) << "label";
        EXPECT_EQ(h.attr(12, 3), 0x4F) << "current field";
        EXPECT_EQ(h.attr(15, 3), 0x4F) << "its empty cells";
        EXPECT_EQ(h.attr(12, 5), 0x3F) << "another field";
        EXPECT_EQ(cells(h, 2, 11, 21), "Enter your full name!") << "field 1's message";
        EXPECT_EQ(h.attr(2, 11), 0x5F);
        // This is the Enter: it makes Address current, so Name goes back to the ordinary field
        // colour and its message is wiped.
        next_command(f);
        EXPECT_EQ(h.attr(12, 3), 0x3F) << "released";
        EXPECT_EQ(cells(h, 2, 11, 22), std::string(22, ' ')) << "message cleared";
        EXPECT_EQ(h.attr(2, 11), 0x1F) << "on the window's background";
    }),
              "");
}

TEST(Forms, NextAndPrevWalkTheRing) {
    // Enter and Down follow the next numbers, 1 to 5 and round to 1; Up and Ctrl+O follow the
    // previous ones back, 1 to 5 and down again. The ring is the one the numbers in addfield make,
    // not the fields' places on the screen.
    struct {
        const char* key;
        int current;
    } steps[] = {
        {"Enter", 2}, {"Down", 3},   {"Enter", 4}, {"Enter", 5}, {"Enter", 1},
        {"Up", 5},    {"Ctrl+O", 4}, {"Up", 3},    {"Up", 2},    {"Up", 1},
    };
    pc::scripted_host h;
    for (auto& s : steps) h.key(s.key);
    EXPECT_EQ(h.run([&] {
        boot();
        form f;
        f.openwin();
        for (auto& s : steps) {
            next_command(f);
            EXPECT_EQ(f.getcurrent(), s.current) << s.key;
        }
    }),
              "");
}

TEST(Forms, AFieldWhoseNextIsItselfOrNoFieldKeepsThePlace) {
    struct selfform : formbase {
        // The next number is the field itself, and the previous one, 99, names no field.
        selfform() { addfield(2, 2, 10, 1, 99, "Self   : ", ""); }
    };
    pc::scripted_host h;
    h.type("abc").key("Left").key("Enter").key("Up").key("X");
    EXPECT_EQ(h.run([&] {
        boot();
        selfform f;
        f.openwin();
        // Three letters, Left, Enter and Up. Left makes the position 2; Enter goes to the same
        // field and redraws it with the cursor at its start, but the position stays 2. The X is
        // therefore inserted before the "c", not at the start where the cursor shows.
        for (int i = 0; i < 6; ++i) next_command(f);
        EXPECT_EQ(f.getcurrent(), 1);
        EXPECT_EQ(f.col(), f.home()) << "redrawn with the cursor at the start of the text";
        EXPECT_EQ(f.pos(), 2) << "while typing still acts where it was";
        EXPECT_EQ(next_command(f), 6);
        EXPECT_STREQ(f.getfield(1), "abXc");
    }),
              "");
}

// Right goes no further than the end of the text, so what is typed next is added there.
TEST(Forms, RightStopsAtTheEndOfTheText) {
    // After Home two of the four Rights reach the end of "ab" and the other two do nothing, so the
    // "c" goes in at position 2 with no gap before it.
    on_form({"a", "b", "Home", "Right", "Right", "Right", "Right", "c"}, [](form& f) {
        EXPECT_EQ(f.pos(), 3);
        EXPECT_EQ(f.col(), f.home() + 3);
        EXPECT_STREQ(f.getfield(1), "abc");
    });
}

TEST(Forms, AClickOnALabelMakesThatFieldCurrent) {
    struct {
        int x, y;  // interior
        // A field's area is its label and its text together: City covers 2 to 2 + 9 + 15 - 1 = 25,
        // Zip 2 to 2 + 9 + 5 - 1 = 15. A click in an area gives 12; one outside them gives 0 and
        // leaves the current field as it was.
        int result, current;
    } clicks[] = {
        {30, 6, 12, 4},  // State's label, on City's row
        {16, 6, 12, 3},  // City's text area
        {31, 8, 0, 3},   // beyond Zip's area: no field
        {2, 2, 12, 1},   // Name's label
        {1, 2, 0, 1},    // left of it
        {15, 8, 12, 5},  // Zip's last column
        {16, 8, 0, 5},   // the cell after it
        {25, 6, 12, 3},  // City's last column
        {26, 6, 0, 3},   // the cell after it
    };
    pc::scripted_host h;
    // The script takes screen cells, one more than the interior cells of the table.
    for (auto& c : clicks) h.click(c.x + 1, c.y + 1);
    EXPECT_EQ(h.run([&] {
        boot();
        form f;
        f.openwin();
        for (auto& c : clicks) {
            EXPECT_EQ(click_command(f), c.result) << c.x << "," << c.y;
            EXPECT_EQ(f.getcurrent(), c.current) << c.x << "," << c.y;
        }
    }),
              "");
}

TEST(Forms, AClickInTheCurrentTextPlacesTheCursorAndBeyondItsEndDoesNothing) {
    // Name's text starts at interior column 11; "abc" ends at 13.
    struct {
        int x;
        // On the text the position is x - 11. The furthest place allowed is 14, position 3, just
        // after the "c", where typing would go on. 15 would be position 4, so that click leaves
        // the cursor where the row before put it.
        int col, pos;
    } clicks[] = {
        {12, 12, 1},  // on the text
        {15, 12, 1},  // two past its end: nothing
        {14, 14, 3},  // one past its end
        {11, 11, 0},
    };
    pc::scripted_host h;
    h.type("abc");
    for (auto& c : clicks) h.click(c.x + 1, 3);
    EXPECT_EQ(h.run([&] {
        boot();
        form f;
        f.openwin();
        for (int i = 0; i < 3; ++i) next_command(f);
        for (auto& c : clicks) {
            // The field is already current, so the answer is 0 whether or not the cursor moves;
            // its column and position are the only signs of what the click did.
            EXPECT_EQ(click_command(f), 0) << c.x;
            EXPECT_EQ(f.col(), c.col) << c.x;
            EXPECT_EQ(f.pos(), c.pos) << c.x;
        }
        EXPECT_STREQ(f.getfield(1), "abc");
    }),
              "");
}

TEST(Forms, GetfieldAndGetmessageRefuseStrangers) {
    form f;
    EXPECT_EQ(f.numfields(), 5);
    // Fields are numbered from 1, so 0 and 6 are the nearest numbers outside 1 to 5. They give a
    // null pointer, which a caller has to test for before it reads the text.
    EXPECT_EQ(f.getfield(0), nullptr);
    EXPECT_EQ(f.getfield(6), nullptr);
    EXPECT_EQ(f.getmessage(6), nullptr);
    EXPECT_STREQ(f.getmessage(1), "Enter your full name!");
    EXPECT_STREQ(f.getmessage(2), "");
    // With five fields already there, 250 of these fit below the limit of 255 and the last 50 are
    // dropped.
    for (int i = 0; i < 300; ++i) f.addfield(1, 1, 1, 1, 1, "x", "");
    EXPECT_EQ(f.numfields(), 255);
}

// A form with buttons shares one window: the window, then the form, then the buttons.
struct formwithbuttons : oIO, oButton {
    formwithbuttons() {
        // One call serves both parts, because the two bases share a single oWindow; with a window
        // in each, the call would be ambiguous.
        setwindow(1, 1, 50, 13, 15, 1, 1);
        setIO(15, 1, 15, 3, 15, 4, 15, 5, 1, 10);
        addfield(2, 2, 10, 1, 1, "Name   : ", "");
        addbutton(" ~Quit ", 2, 10, 0, 2, 15, 2, 14);
    }
    // The shared window has one display_info, so both parts have to be drawn from here; without
    // either call that part would be missing when the window opens.
    void display_info() override {
        display_form();
        display_buttons();
    }
    int handle_key_event() override {
        int r = oWindow::handle_key_event();
        // The form comes before the buttons and keeps the keys it knows: Enter gives 13 and a
        // space is text, so neither pushes a button here. Alt with a letter gives 0 in the form
        // and goes on.
        if (r == 0) r = oIO::handle_key_event();
        if (r == 0) r = oButton::handle_key_event();
        return r;
    }
    int handle_mouse_event() override {
        int r = oWindow::handle_mouse_event();
        // Two rules in turn: the window passes a mouse event on with 7, the form with 0.
        if (r != 7) return r;
        r = oIO::handle_mouse_event();
        return r != 0 ? r : oButton::handle_mouse_event();
    }
};

TEST(Forms, APlainLetterTypesAndAltWithItPushesTheButton) {
    pc::scripted_host h;
    h.type("q").key("Alt+q").click(5, 11);
    EXPECT_EQ(h.run([&] {
        boot();
        formwithbuttons f;
        f.openwin();
        EXPECT_EQ(cells(h, 3, 11, 6), " Quit ") << "both draw into the one window";
        EXPECT_EQ(cells(h, 3, 3, 9), "Name   : ");
        EXPECT_EQ(next_command(f), 6);
        EXPECT_STREQ(f.getfield(1), "q");
        EXPECT_EQ(next_command(f), 9);
        EXPECT_EQ(f.getpushed(), 1);
        // Cleared so that the next 9 has to come from the click; a push left standing would give 9
        // even for a press that hit no button.
        f.setpushed(0);
        EXPECT_EQ(next_command(f), 9) << "a click passes the form and reaches the button";
        EXPECT_EQ(f.getpushed(), 1);
    }),
              "");
}

}  // namespace
