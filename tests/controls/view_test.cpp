// The text viewer on the scripted host: its scrolling limits (first and last line, first and
// last column) by keys, the wheel and the scroll bar; lines' own colours and runs; the place
// on the frame; a text shorter than the window and none at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "korva/oview.h"
#include "tests/controls/controls_support.h"

namespace {

using controls_test::boot;
using controls_test::cells;
using controls_test::next_command;

// Line n is "nnn:" then letters, 10 + n bytes long; its number is a run in yellow on blue;
// line 50 has colours of its own, black on grey.
struct report : korva::viewsource {
    int32_t count;
    std::string text;
    korva::viewrun number{1, 3, 14, 1};
    explicit report(int32_t n) : count(n) {}
    int32_t linecount() override { return count; }
    korva::viewline line(int32_t n) override {
        char head[8];
        std::snprintf(head, sizeof head, "%03d:", int(n));
        text = head;
        for (int i = 0; int(text.size()) < 10 + n; ++i) text += char('a' + i % 26);
        korva::viewline l;
        l.text = text.c_str();
        l.runs = &number;
        l.nruns = 1;
        if (n == 50) l.fg = 0, l.bk = 7;
        return l;
    }
};

// The character of line n at column c.
char at(int32_t n, int32_t c) {
    if (c > 10 + n) return ' ';
    if (c <= 4) {
        char head[8];
        std::snprintf(head, sizeof head, "%03d:", int(n));
        return head[c - 1];
    }
    return char('a' + (c - 5) % 26);
}

// The viewer at (1, 1), 40 by 12: 38 columns and 10 lines in view, interior from screen
// (2, 2); its scroll bar on column 40, arrows on rows 2 and 11, the track 3 to 10.
struct viewer : korva::oView {
    viewer() {
        setview(1, 1, 40, 12, 15, 1, 7, 0);
        settitle(" Report ", 2, 15, 1);
    }
};

// "" when the interior shows the text from `line` and `column`, else the first difference.
std::string shows(const pc::scripted_host& h, int32_t count, int32_t line, int32_t column) {
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 38; ++x) {
            const int32_t n = line + y;
            const char want = n <= count ? at(n, column + x) : ' ';
            if (char(h.ch(2 + x, 2 + y)) != want)
                return "screen (" + std::to_string(2 + x) + ", " + std::to_string(2 + y) + ") is " +
                       char(h.ch(2 + x, 2 + y)) + ", not " + want;
        }
    return "";
}

struct viewcase {
    const char* what;
    std::function<void(pc::scripted_host&)> steps;
    int32_t line, column;  // what the viewer leaves at the top left
    int32_t count = 100;
};

const viewcase kCases[] = {
    {"Down", [](auto& h) { h.key("Down"); }, 2, 1},
    {"Up on the first line stays", [](auto& h) { h.key("Up"); }, 1, 1},
    {"End: the last line at the bottom", [](auto& h) { h.key("End"); }, 91, 1},
    {"Down at the end stays", [](auto& h) { h.key("End").key("Down"); }, 91, 1},
    {"PgDn", [](auto& h) { h.key("PgDn"); }, 11, 1},
    {"PgDn ten times stops at the last page",
     [](auto& h) {
         for (int i = 0; i < 10; ++i) h.key("PgDn");
     },
     91, 1},
    {"End, PgUp", [](auto& h) { h.key("End").key("PgUp"); }, 81, 1},
    {"End, Home", [](auto& h) { h.key("End").key("Home"); }, 1, 1},
    {"Right where every line fits stays", [](auto& h) { h.key("Right"); }, 1, 1},
    {"Left on the first column stays", [](auto& h) { h.key("End").key("Left"); }, 91, 1},
    {"End, Right", [](auto& h) { h.key("End").key("Right"); }, 91, 2},
    {"Right stops where the widest line in view ends at the edge",
     [](auto& h) {
         h.key("End");
         for (int i = 0; i < 100; ++i) h.key("Right");
     },
     91, 73},
    {"Ctrl+Right: the width of the view", [](auto& h) { h.key("End").key("Ctrl+Right"); }, 91, 39},
    {"Ctrl+Right three times stops at the last column",
     [](auto& h) { h.key("End").key("Ctrl+Right").key("Ctrl+Right").key("Ctrl+Right"); }, 91, 73},
    {"Ctrl+Right, Left", [](auto& h) { h.key("End").key("Ctrl+Right").key("Left"); }, 91, 38},
    {"Ctrl+Left stops at the first column",
     [](auto& h) { h.key("End").key("Right").key("Right").key("Ctrl+Left"); }, 91, 1},
    {"a view past short lines keeps its column",
     [](auto& h) { h.key("End").key("Ctrl+Right").key("Home").key("Right"); }, 1, 39},
    {"the wheel a step", [](auto& h) { h.wheel(5, 5, 1); }, 4, 1},
    {"the wheel past the end", [](auto& h) { h.wheel(5, 5, 100); }, 91, 1},
    {"the wheel up at the top", [](auto& h) { h.wheel(5, 5, -1); }, 1, 1},
    {"the down arrow", [](auto& h) { h.click(40, 11); }, 2, 1},
    {"the up arrow at the top", [](auto& h) { h.click(40, 2); }, 1, 1},
    {"the up arrow after End", [](auto& h) { h.key("End").click(40, 2); }, 90, 1},
    {"the track below the thumb", [](auto& h) { h.click(40, 10); }, 11, 1},
    {"the thumb to the bottom", [](auto& h) { h.drag(40, 3, 40, 10); }, 91, 1},
    {"a click on the text does nothing", [](auto& h) { h.click(10, 5); }, 1, 1},
    {"a text shorter than the window: End", [](auto& h) { h.key("End"); }, 1, 1, 5},
    {"a text shorter than the window: PgDn, Down, wheel",
     [](auto& h) { h.key("PgDn").key("Down").wheel(5, 5, 2); }, 1, 1, 5},
    {"no text at all", [](auto& h) { h.key("End").key("Right").wheel(5, 5, 1); }, 1, 1, 0},
};

TEST(Viewer, KeysTheWheelAndTheBarStopAtTheFirstAndLastLineAndColumn) {
    for (const viewcase& c : kCases) {
        pc::scripted_host h;
        c.steps(h);
        h.key("Esc");
        report text(c.count);
        viewer v;
        std::string failure = h.run([&] {
            boot();
            v.setsource(&text);
            EXPECT_EQ(v.run(), korva::command::finished) << c.what;
            EXPECT_EQ(v.getline(), c.line) << c.what;
            EXPECT_EQ(v.getcolumn(), c.column) << c.what;
            EXPECT_EQ(shows(h, c.count, c.line, c.column), "") << c.what;
        });
        EXPECT_EQ(failure, "") << c.what;
    }
}

// "Line n of m" on the bottom frame, with the column once the view is scrolled right.
TEST(Viewer, ThePlaceShowsOnTheBottomFrame) {
    pc::scripted_host h;
    auto footer = [&] {
        std::string s;
        for (int x = 3; x <= 37; ++x) s += char(h.ch(x, 12));
        return s.substr(0, s.find_last_not_of('\xC4') + 1);
    };
    std::vector<std::string> seen;
    for (const char* k : {"Down", "End", "Ctrl+Right", "Home"})
        h.key(k).check([&] { seen.push_back(footer()); }, k);
    h.key("Esc");
    report text(100);
    EXPECT_EQ(h.run([&] {
        boot();
        viewer v;
        v.setsource(&text);
        v.run();
    }),
              "");
    EXPECT_EQ(seen, (std::vector<std::string>{" Line 2 of 100 ", " Line 91 of 100 ",
                                              " Line 91 of 100, column 39 ",
                                              " Line 1 of 100, column 39 "}));
    report none(0);
    pc::scripted_host e;
    e.check([&] { EXPECT_EQ(cells(e, 3, 12, 13), " Line 0 of 0 "); }, "empty").key("Esc");
    EXPECT_EQ(e.run([&] {
        boot();
        viewer v;
        v.setsource(&none);
        v.run();
    }),
              "");
}

// A line's colours fill its row; a run colours its columns and scrolls with them, cut where
// it leaves the view.
TEST(Viewer, LinesAndRunsKeepTheirColoursAsTheViewScrolls) {
    pc::scripted_host h;
    h.check([&] {
         EXPECT_EQ(h.attr(2, 2), 0x1E) << "the number's run";
         EXPECT_EQ(h.attr(4, 2), 0x1E);
         EXPECT_EQ(h.attr(5, 2), 0x17) << "the viewer's text colours after it";
         EXPECT_EQ(h.attr(39, 2), 0x17) << "to the row's end";
     })
        .key("Right")
        .key("Right");
    h.check([&] {
        EXPECT_EQ(h.attr(2, 2), 0x1E) << "the run's last column, now the first in view";
        EXPECT_EQ(h.attr(3, 2), 0x17);
    });
    h.key("Right").check([&] { EXPECT_EQ(h.attr(2, 2), 0x17) << "the run out of view"; });
    h.key("Home").key("PgDn").key("PgDn").key("PgDn").key("PgDn");  // line 41 at the top
    h.check([&] {
        EXPECT_EQ(h.attr(5, 11), 0x70) << "line 50's own colours";
        EXPECT_EQ(h.attr(39, 11), 0x70);
        EXPECT_EQ(h.attr(2, 10), 0x17) << "line 49's number: its run scrolled out";
    });
    h.key("Esc");
    report text(100);
    EXPECT_EQ(h.run([&] {
        boot();
        viewer v;
        v.setsource(&text);
        v.gotoline(91);
        v.run();
    }),
              "");
}

// A viewer resized shows more or fewer lines; the last page stays full.
TEST(Viewer, ResizingShowsMoreOrFewerLines) {
    pc::scripted_host h;
    h.key("End").drag(40, 12, 50, 17);
    h.check([&] { EXPECT_EQ(cells(h, 3, 17, 16), " Line 86 of 100 "); }, "taller");
    h.drag(50, 17, 50, 8)
        .check([&] { EXPECT_EQ(cells(h, 3, 8, 16), " Line 86 of 100 "); }, "shorter");
    h.key("End").key("Esc");
    report text(100);
    EXPECT_EQ(h.run([&] {
        boot();
        viewer v;
        v.setsource(&text);
        v.run();
        EXPECT_EQ(v.getlinesshown(), 6);
        EXPECT_EQ(v.getline(), 95);
    }),
              "");
}

// A million lines: the viewer reads only the lines in view, however far it goes.
TEST(Viewer, AMillionLinesAreReadOnlyWhereShown) {
    struct counted : report {
        int asked = 0;
        counted() : report(1000000) {}
        korva::viewline line(int32_t n) override {
            ++asked;
            return report::line(n % 1000 + 1);
        }
    } text;
    pc::scripted_host h;
    h.key("End").drag(40, 10, 40, 6).key("PgUp").key("Esc");
    EXPECT_EQ(h.run([&] {
        boot();
        viewer v;
        v.setsource(&text);
        v.run();
        EXPECT_EQ(v.getline(), 428568 - 10);
        EXPECT_LE(text.asked, 10 * 7);
    }),
              "");
}

// The largest count a source can give, and a line as wide as a line can be said to be:
// steps past the ends stop there, with no overflow.
TEST(Viewer, TheLargestCountsStopAtTheirEnds) {
    struct huge : korva::viewsource {
        std::string text = std::string(200, 'x');
        int32_t linecount() override { return INT32_MAX; }
        korva::viewline line(int32_t) override {
            korva::viewline l;
            l.text = text.c_str();
            l.length = int32_t(text.size());
            static const korva::viewrun wide{INT32_MAX - 5, INT32_MAX, 14, 1};
            l.runs = &wide;
            l.nruns = 1;
            return l;
        }
    } text;
    pc::scripted_host h;
    h.key("End").key("PgDn").wheel(5, 5, 32767).key("Ctrl+Right").key("Ctrl+Right");
    for (int i = 0; i < 10; ++i) h.key("Ctrl+Right");
    h.key("Esc");
    EXPECT_EQ(h.run([&] {
        boot();
        viewer v;
        v.setsource(&text);
        v.run();
        EXPECT_EQ(v.getline(), INT32_MAX - 9);
        EXPECT_EQ(v.getcolumn(), 200 - 38 + 1);
    }),
              "");
}

}  // namespace
