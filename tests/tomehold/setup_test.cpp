// The Setup menu on the scripted host: the screen sizes by the rows the display has, the
// colour schemes in every window, and the settings that keep both for the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korva/video.h"
#include "tests/tomehold/tomehold_support.h"
#include "tomehold/bookapp.h"
#include "tomehold/colours.h"
#include "tomehold/usersettings.h"

namespace {

using tomehold_test::boot;
using tomehold_test::col;
using tomehold_test::rowof;
using tomehold_test::shows;

class Setup : public tomehold_test::workdir {};

uint8_t attr(colourpair c) {
    return uint8_t(c.bk * 16 + c.fg);
}

// The program run once on host h, whose script ends in the main menu.
void runprogram(pc::scripted_host& h) {
    h.key("x").key("Enter");
    ASSERT_EQ(h.run([] {
        boot();
        bookapp app;
        app.run();
    }),
              "");
}

usersettings saved() {
    settingsread r = readsettings(settingspath());
    EXPECT_EQ(r.note, "");
    return r.settings;
}

// The desktop at `rows`: the banner on row 1, the status bar on the last row, the working
// area between them, the main menu centred on it.
void expectdesktop(pc::scripted_host& h, int rows, const std::string& why) {
    h.check(
        [&h, rows, why] {
            ASSERT_EQ(sLen, rows) << why;
            ASSERT_EQ(pc::current_frame().rows, rows) << why << ": the display shows them";
            EXPECT_NE(col(h, 1, "Tomehold v1.0"), 0) << why;
            for (int x = 1; x <= 80; ++x) {
                EXPECT_EQ(h.attr(x, rows), 0x1F) << why << ": the status bar, column " << x;
                EXPECT_EQ(h.attr(x, 1), 0x1F) << why << ": the banner, column " << x;
            }
            EXPECT_EQ(h.attr(2, rows - 1), 0x7F) << why << ": the working area";
            EXPECT_EQ(rowof(h, " Main Menu "), rows / 2 - 5) << why << ": centred";
        },
        why);
}

TEST_F(Setup, TallScreenIsFiftyRowsWhereThereIsRoomElseFortyThreeElseAMessage) {
    struct {
        int display;  // the rows the display has room for
        int rows;     // after 50/43 Screen Size; 25 with the message
    } cases[] = {{60, 50}, {50, 50}, {49, 43}, {43, 43}, {42, 25}, {30, 25}, {25, 25}};
    for (auto c : cases) {
        SCOPED_TRACE(c.display);
        std::filesystem::remove_all(dir_ / "config");
        pc::scripted_host h({.rows = c.display});
        h.key("s").key("5");
        if (c.rows == 25) {
            const std::string says =
                "The terminal has " + std::to_string(c.display) + " rows, too few for 43 or 50";
            h.check([&] { EXPECT_TRUE(shows(h, says)); }, "the message");
            h.key("Enter");
            expectdesktop(h, 25, "refused");
            h.check([] { EXPECT_FALSE(std::filesystem::exists(settingspath())); }, "kept");
            runprogram(h);
            continue;
        }
        expectdesktop(h, c.rows, "tall");
        h.check([] { EXPECT_TRUE(saved().tall); }, "saved");
        // Add Books over the whole working area: the buttons three rows above its bottom
        // frame, the count on the status row.
        h.key("m").key("a");
        h.check(
            [&] {
                const int bottom = c.rows - 1;
                EXPECT_EQ(h.ch(1, 2), 0xC9);
                EXPECT_EQ(h.ch(1, bottom), 0xC8);
                EXPECT_EQ(col(h, bottom - 2, "Accept"), 12);
                EXPECT_EQ(col(h, c.rows, "Number of Books:"), 2);
            },
            "add books");
        h.key("Alt+Q");
        expectdesktop(h, c.rows, "after Add Books");
        // By the mouse below row 25: Tomehold Setup (the main menu's fifth row), then
        // 25 Screen Size (the Setup menu's second).
        const int menutop = c.rows / 2 - 5, setuptop = c.rows / 2 - 7 / 2;
        h.click(35, menutop + 5);
        h.check([&] { EXPECT_EQ(rowof(h, " Setup "), setuptop); }, "setup menu");
        h.click(35, setuptop + 2);
        expectdesktop(h, 25, "25 Screen Size");
        h.check([] { EXPECT_FALSE(saved().tall); }, "saved");
        runprogram(h);
    }
}

TEST_F(Setup, AMonochromeDisplayKeepsTwentyFiveRowsAndSaysSo) {
    pc::scripted_host h({.colour = false, .rows = 50});
    h.key("s").key("5");
    h.check([&] { EXPECT_TRUE(shows(h, "A monochrome display shows 25 rows only")); }, "said");
    h.key("Enter");
    h.check([] { EXPECT_EQ(sLen, 25); }, "25 rows");
    runprogram(h);
}

// The choice is the next start's: tall where the display has room, else 25 rows with the
// choice kept for a larger one.
TEST_F(Setup, TheScreenSizeIsTheNextStartsToo) {
    {
        pc::scripted_host h({.rows = 50});
        h.key("s").key("5");
        expectdesktop(h, 50, "chosen");
        runprogram(h);
    }
    {
        pc::scripted_host h({.rows = 50});
        expectdesktop(h, 50, "the next start");
        runprogram(h);
    }
    {
        pc::scripted_host h({.rows = 45});
        expectdesktop(h, 43, "a start with room for 43");
        runprogram(h);
    }
    pc::scripted_host h({.rows = 30});
    expectdesktop(h, 25, "a start without room");
    runprogram(h);
    EXPECT_TRUE(saved().tall) << "kept";
}

// Scheme by scheme: the preview while it is highlighted, then the desktop, the menus, the
// Add Books form, the dialogs in its colours, and the next start in them.
TEST_F(Setup, EachSchemeIsShownAsTheHighlightMovesAndThenUsedByEveryWindow) {
    for (int i = 0; i < kColourSchemes; ++i) {
        const colourscheme& c = colourschemes[i];
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_ / "config");
        pc::scripted_host h({.rows = 30});
        h.key("s").key("c");
        for (int k = 0; k < i; ++k) h.key("Down");
        h.check(
            [&] {
                EXPECT_EQ(h.attr(2, 3), attr(c.desktop)) << "the desktop";
                EXPECT_EQ(h.attr(1, 1), attr(c.bars)) << "the banner";
                EXPECT_EQ(h.attr(6, 10 + i), attr(c.menu.bar)) << "the picker's bar";
                EXPECT_EQ(h.attr(5, 9), attr(c.menu.frame)) << "the picker's frame";
                const int form = rowof(h, " Add Books ");
                ASSERT_NE(form, 0) << "the sample form";
                EXPECT_EQ(h.attr(50, form), attr(c.form.title)) << "its header";
                const int message = rowof(h, " Error Message ");
                ASSERT_NE(message, 0) << "the sample message";
                EXPECT_EQ(h.attr(44, message), attr(c.error.frame));
            },
            "preview");
        h.key("Enter");
        h.check(
            [&] {
                EXPECT_FALSE(shows(h, "Change Colors"));
                EXPECT_EQ(h.attr(2, 3), attr(c.desktop)) << "the desktop";
                EXPECT_EQ(h.attr(1, 1), attr(c.bars));
                EXPECT_EQ(h.attr(80, 25), attr(c.bars));
                const int top = rowof(h, " Main Menu ");
                const int left = col(h, top, "\xDA");
                EXPECT_EQ(h.attr(left, top), attr(c.menu.frame));
                EXPECT_EQ(h.attr(left + 1, top + 1), attr(c.menu.bar)) << "the bar";
                EXPECT_EQ(h.attr(left + 3, top + 2), attr({c.menu.text, c.menu.frame.bk}));
                EXPECT_EQ(h.attr(left + 8, top + 2), attr({c.menu.hot, c.menu.frame.bk}))
                    << "the M of Book Maintenance";
                EXPECT_EQ(h.attr(left + 2, top) >> 4, c.menu.frame.bk);
                EXPECT_EQ(h.attr(left + 3, top) & 15, c.icons) << "the close box's mark";
                EXPECT_EQ(saved().colours, i);
            },
            "chosen");
        h.key("m").key("a");
        h.check(
            [&] {
                EXPECT_EQ(h.attr(1, 2), attr(c.form.frame));
                EXPECT_EQ(h.attr(40, 2), attr(c.form.title));
                EXPECT_EQ(h.attr(3, 4), attr(c.form.labels));
                EXPECT_EQ(h.attr(14, 4), attr(c.form.current)) << "the ISBN field, current";
                EXPECT_EQ(h.attr(14, 6), attr(c.form.fields)) << "the title field";
                EXPECT_EQ(h.attr(11, 22), attr(c.formbuttons.highlight)) << "Accept";
                EXPECT_EQ(h.attr(25, 22), attr(c.formbuttons.face)) << "Clear";
                EXPECT_EQ(h.attr(26, 22), attr({c.formbuttons.hot, c.formbuttons.face.bk}));
                EXPECT_EQ(h.attr(5, 20), attr({c.form.line, c.form.frame.bk}));
                EXPECT_EQ(h.attr(2, 25), attr(c.bars)) << "the count";
            },
            "add books");
        h.key("Alt+Q");
        h.key("s").key("5");  // 30 rows: the Error Message
        h.check(
            [&] {
                const int top = rowof(h, " Error Message ");
                ASSERT_NE(top, 0);
                const int left = col(h, top, "\xC9");
                EXPECT_EQ(h.attr(left, top), attr(c.error.frame));
                EXPECT_EQ(h.attr(left + 2, top + 2), attr(c.error.text));
                EXPECT_EQ(h.attr(left + 3, top + 4), attr(c.dialogbuttons.highlight)) << "OK";
            },
            "error message");
        h.key("Enter");
        h.key("x");
        h.check(
            [&] {
                const int top = rowof(h, " Confirm Exit ");
                EXPECT_EQ(h.attr(20, top), attr(c.confirm.frame));
                EXPECT_EQ(h.attr(22, top + 2), attr(c.confirm.text));
                EXPECT_EQ(h.attr(42, top + 4), attr(c.dialogbuttons.face)) << "Cancel";
            },
            "confirm exit");
        h.key("Esc").key("a");
        h.check(
            [&] {
                const int top = rowof(h, " About Tomehold 1.0 ");
                EXPECT_EQ(h.attr(15, top), attr(c.about.frame));
                EXPECT_EQ(h.attr(col(h, top + 2, "TOMEHOLD"), top + 2), attr(c.about.text));
            },
            "about");
        h.key("Enter");
        runprogram(h);

        pc::scripted_host next({.rows = 30});
        next.check([&] { EXPECT_EQ(next.attr(2, 3), attr(c.desktop)); }, "the next start");
        runprogram(next);
    }
}

// Leaving the picker without a choice, however it is left, puts back the colours in use and
// changes no setting; a click on a scheme chooses it.
TEST_F(Setup, LeavingChangeColorsKeepsTheColoursAndAClickChooses) {
    for (const char* leave : {"Esc", "Alt+F3", "close box"}) {
        SCOPED_TRACE(leave);
        pc::scripted_host h;
        h.key("s").key("c").key("Down").key("Down");
        h.check([&] { EXPECT_EQ(h.attr(2, 3), attr(colourschemes[2].desktop)); }, "preview");
        if (std::string(leave) == "close box")
            h.click(8, 9);
        else
            h.key(leave);
        h.check(
            [&] {
                EXPECT_FALSE(shows(h, "Change Colors"));
                EXPECT_TRUE(shows(h, " Main Menu ")) << "the main menu, not Confirm Exit";
                EXPECT_EQ(h.attr(2, 3), 0x7F);
                EXPECT_FALSE(std::filesystem::exists(settingspath()));
            },
            "left");
        runprogram(h);
    }
    pc::scripted_host h;
    h.key("s").key("c").click(8, 13);  // Paper
    h.check([&] { EXPECT_EQ(h.attr(2, 3), attr(colourschemes[3].desktop)); }, "chosen");
    runprogram(h);
    EXPECT_EQ(saved().colours, 3);
}

// The pairs of a scheme that are drawn as a text on its background.
std::vector<colourpair> textpairs(const colourscheme& c) {
    return {c.bars,
            c.menu.frame,
            c.menu.bar,
            c.menu.title,
            c.form.frame,
            c.form.title,
            c.form.labels,
            c.form.fields,
            c.form.current,
            c.form.message,
            c.error.frame,
            c.error.title,
            c.error.text,
            c.about.frame,
            c.about.title,
            c.about.text,
            c.confirm.frame,
            c.confirm.title,
            c.confirm.text,
            c.formbuttons.face,
            c.formbuttons.highlight,
            c.dialogbuttons.face,
            c.dialogbuttons.highlight,
            c.list.frame,
            c.list.title,
            {c.list.rows, c.list.frame.bk},
            c.list.bar,
            c.viewer.frame,
            c.viewer.title,
            {c.viewer.text, c.viewer.frame.bk},
            c.viewer.heading};
}

// Whatever a scheme is, what the user must tell apart differs in it: a text from its
// background, the highlight from the rest, a hot letter from both backgrounds it is drawn on,
// the current field from the others and a field from its label, a button from its window,
// the close box's mark from its window, the bars from the working area.
TEST_F(Setup, EverySchemeKeepsApartWhatMustBeToldApart) {
    for (const colourscheme& c : colourschemes) {
        SCOPED_TRACE(c.name);
        for (colourpair p : textpairs(c)) {
            EXPECT_NE(p.fg, p.bk) << int(p.fg);
            EXPECT_LE(p.bk, 7) << "a background every display shows";
        }
        EXPECT_NE(attr({c.menu.text, c.menu.frame.bk}), attr(c.menu.bar));
        EXPECT_NE(c.menu.text, c.menu.frame.bk);
        EXPECT_NE(c.menu.hot, c.menu.frame.bk);
        EXPECT_NE(c.menu.hot, c.menu.bar.bk);
        EXPECT_NE(c.menu.hot, c.menu.text);
        EXPECT_NE(attr(c.form.current), attr(c.form.fields));
        EXPECT_NE(c.form.fields.bk, c.form.labels.bk);
        EXPECT_NE(c.form.line, c.form.frame.bk);
        for (auto b : {c.formbuttons, c.dialogbuttons}) {
            EXPECT_NE(attr(b.face), attr(b.highlight));
            EXPECT_NE(b.hot, b.face.bk);
            EXPECT_NE(b.hot, b.highlight.bk);
        }
        EXPECT_NE(c.formbuttons.face.bk, c.form.frame.bk);
        EXPECT_NE(c.dialogbuttons.face.bk, c.error.frame.bk);
        EXPECT_NE(c.dialogbuttons.face.bk, c.confirm.frame.bk);
        for (int bk : {int(c.menu.frame.bk), int(c.form.title.bk), int(c.error.frame.bk),
                       int(c.about.frame.bk), int(c.confirm.frame.bk)})
            EXPECT_NE(c.icons, bk);
        EXPECT_NE(c.bars.bk, c.desktop.bk);
        EXPECT_NE(attr({c.list.rows, c.list.frame.bk}), attr(c.list.bar));
        EXPECT_NE(attr({c.viewer.text, c.viewer.frame.bk}), attr(c.viewer.heading));
        EXPECT_NE(c.icons, c.list.title.bk);
        EXPECT_NE(c.icons, c.viewer.title.bk);
        EXPECT_EQ(colourbyname(c.name), &c - colourschemes);
    }
    // The monochrome scheme: black, light grey and white alone.
    const colourscheme& m = colourschemes[colourbyname("monochrome")];
    std::vector<int> used = {m.desktop.fg, m.desktop.bk, m.icons,           m.menu.text,
                             m.menu.hot,   m.form.line,  m.formbuttons.hot, m.dialogbuttons.hot};
    for (colourpair p : textpairs(m)) used.insert(used.end(), {p.fg, p.bk});
    for (int v : used) EXPECT_TRUE(v == 0 || v == 7 || v == 15) << v;
}

// The first scheme is the program's own colours, as they were before there were schemes.
TEST_F(Setup, TheClassicSchemeIsTheProgramsOwnColours) {
    const colourscheme& c = colourschemes[0];
    const struct {
        const char* what;
        colourpair got;
        uint8_t want;
    } pairs[] = {
        {"desktop", c.desktop, 0x7F},
        {"bars", c.bars, 0x1F},
        {"menu frame", c.menu.frame, 0x1F},
        {"menu bar", c.menu.bar, 0x30},
        {"menu title", c.menu.title, 0x1F},
        {"form frame", c.form.frame, 0x1F},
        {"form title", c.form.title, 0x30},
        {"labels", c.form.labels, 0x1F},
        {"fields", c.form.fields, 0x3F},
        {"current field", c.form.current, 0x0F},
        {"message", c.form.message, 0x5F},
        {"form button", c.formbuttons.face, 0x20},
        {"form button highlighted", c.formbuttons.highlight, 0x2F},
        {"dialog button", c.dialogbuttons.face, 0x20},
        {"dialog button highlighted", c.dialogbuttons.highlight, 0x2E},
        {"error frame", c.error.frame, 0x4E},
        {"error title", c.error.title, 0x4F},
        {"error text", c.error.text, 0x4F},
        {"about frame", c.about.frame, 0x3F},
        {"about title", c.about.title, 0x3F},
        {"about text", c.about.text, 0x30},
        {"confirm frame", c.confirm.frame, 0x4F},
        {"confirm title", c.confirm.title, 0x4F},
        {"confirm text", c.confirm.text, 0x4F},
    };
    for (auto& p : pairs) EXPECT_EQ(attr(p.got), p.want) << p.what;
    EXPECT_EQ(c.menu.text, 15);
    EXPECT_EQ(c.menu.hot, 14);
    EXPECT_EQ(c.form.line, 15);
    EXPECT_EQ(c.formbuttons.hot, 14);
    EXPECT_EQ(c.dialogbuttons.hot, 15);
    EXPECT_EQ(c.icons, 10) << "the library's own mark colour";
}

// A settings file that cannot be written (the folder's place taken by a file) is said in an
// Error Message; the scheme is used for the session all the same.
TEST_F(Setup, ASettingNotSavedIsSaidAndStillUsed) {
    std::filesystem::create_directory(dir_ / "config");
    std::ofstream(dir_ / "config" / "tomehold") << "not a folder\n";
    pc::scripted_host h;
    h.key("s").key("c").key("Down").key("Enter");
    h.check(
        [&] {
            EXPECT_TRUE(shows(h, "Settings not saved:")) << tomehold_test::row(h, 12);
            EXPECT_TRUE(shows(h, "Not a directory"));
        },
        "said");
    h.key("Enter");
    h.check([&] { EXPECT_EQ(h.attr(2, 3), attr(colourschemes[1].desktop)); }, "used");
    runprogram(h);
}

}  // namespace
