// listdemo: a list of a million generated titles, in order, with type-ahead search, and a
// viewer of a long text (a report of 100000 lines) for the row picked. The rows are made
// when the list draws them, so the million take no memory. Esc or the close box leaves the
// viewer, then the list and the program; the video mode found at start-up is restored.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "demo_options.h"
#include "korva/mouse.h"
#include "korva/olist.h"
#include "korva/oscreen.h"
#include "korva/oview.h"
#include "korva/video.h"

namespace {

constexpr int32_t kRows = 1000000;
constexpr int32_t kLines = 100000;

// Title i (0 to 1048575) is five syllables of two letters, the digits of i in base 16:
// "Bada Fikoro". The syllables are in alphabetical order and all the same length, so the
// titles are in the order of i, and row n's title is the one of n's place in 0 to 16^5.
const char* const syllables[16] = {"ba", "bo", "da", "de", "fa", "fi", "ka", "ko",
                                   "la", "li", "ma", "mo", "na", "ni", "ra", "ro"};

void title(int32_t row, char out[12]) {
    uint32_t i = uint32_t((int64_t(row) - 1) * 1048576 / kRows);
    char* p = out;
    for (int d = 4; d >= 0; --d) {
        const char* s = syllables[(i >> (4 * d)) & 15];
        *p++ = s[0];
        *p++ = s[1];
        if (d == 3) *p++ = ' ';
    }
    *p = '\0';
    out[0] = char(std::toupper(uchar(out[0])));
    out[5] = char(std::toupper(uchar(out[5])));
}

// Compares a title with the typed text as far as the text goes, in either case.
int compare(const char* t, const char* typed) {
    for (; *typed != '\0'; ++t, ++typed) {
        const int a = std::tolower(uchar(*t)), b = std::tolower(uchar(*typed));
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

// The million rows, made on demand; the search is a binary search over them.
struct titles : korva::listsource {
    char text[48];
    int32_t rowcount() override { return kRows; }
    const char* rowtext(int32_t n) override {
        char t[12];
        title(n, t);
        std::snprintf(text, sizeof text, "%s   %7ld", t, long(n));
        return text;
    }
    // The first title at or after the typed text; the last row when every title is before it.
    int32_t findrow(const char* typed, int32_t) override {
        int32_t lo = 1, hi = kRows;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            char t[12];
            title(mid, t);
            if (compare(t, typed) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
};

// A long report about one row: a heading every 40 lines in its own colours, the line
// numbers in a run of their own, and every seventh line wider than the screen.
struct report : korva::viewsource {
    int32_t row = 1;
    std::string text;
    korva::viewrun number{1, 7, 11, 1};
    int32_t linecount() override { return kLines; }
    korva::viewline line(int32_t n) override {
        korva::viewline l;
        char head[64];
        if (n % 40 == 1) {
            char t[12];
            title(row, t);
            std::snprintf(head, sizeof head, "  %s, part %ld", t, long(n / 40 + 1));
            text = head;
            l.fg = 14;
            l.bk = 1;
        } else {
            std::snprintf(head, sizeof head, "%7ld  ", long(n));
            text = head;
            static const char* const words[] = {"stock", "order",   "shelf",  "copies",
                                                "price", "reorder", "source", "comment"};
            const int many = n % 7 == 0 ? 24 : 6;
            for (int w = 0; w < many; ++w) {
                text += words[(n + w * 3) % 8];
                text += ' ';
            }
            l.runs = &number;
            l.nruns = 1;
        }
        l.text = text.c_str();
        l.length = int32_t(text.size());
        return l;
    }
};

// The report of `row` in a viewer over the list, until Esc or its close box.
void view(int32_t row) {
    report text;
    text.row = row;
    korva::oView v;
    v.setview(v.getscreenwid() / 2 - 29, 5, 60, 16, 15, 1, 7, 1);
    char t[12], caption[40];
    title(row, t);
    std::snprintf(caption, sizeof caption, " %s ", t);
    v.settitle(caption, 2, 15, 3);
    v.setboundaries(1, 1, v.getscreenwid(), v.getscreenlen() - 1);
    v.setshadow(1, 4);
    v.setsource(&text);
    v.run();
    v.closeview();
}

}  // namespace

// What --help prints.
constexpr const char* kUsage =
    "usage: listdemo\n"
    "       listdemo --help | --version\n"
    "\n"
    "A list of the KORVA library: a million titles in order, made as they are shown, with\n"
    "type-ahead search; Enter shows a report of 100000 lines about a title in a viewer.\n"
    "Esc leaves the viewer, then the list and the program.\n";

int main(int argc, char** argv) {
    // Answered before the screen is taken; a failed write of it ends with status 1.
    if (int status; demo_answered(argc, argv, "listdemo", kUsage, &status)) return status;
    initmouse();
    KORVA_SETUP();
    oScreen screen;
    screen.cursoroff();
    screen.setfgcolor(15);
    screen.setbkcolor(7);
    screen.setfillchar(176);
    screen.clrscr();
    const int wid = screen.getscreenwid(), rows = screen.getscreenlen();
    screen.absclearline(rows, 0, 7);
    screen.abswritecenter(rows, 0, 7, "Type to search   Enter or double click: view   Esc: leave");
    screen.showmouse();

    titles source;
    korva::oList list;
    list.setlist(wid / 2 - 22, 3, 44, rows - 6, 15, 1, 15, 0, 3, 0);
    list.settitle(" One Million Titles ", 2, 15, 3);
    list.setboundaries(1, 1, wid, rows - 1);
    list.setshadow(1, 4);
    list.setsource(&source);
    while (list.run() == korva::oList::chosen) view(list.getpick());
    list.closelist();

    screen.hidemouse();
    screen.restoreoldvmode();
    screen.setfillchar(' ');
    screen.setbkcolor(0);
    screen.clrscr();
    screen.cursoron();
    return 0;
}
