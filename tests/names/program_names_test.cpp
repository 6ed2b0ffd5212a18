// A program's own names at global scope, beside every installed header of the library. Each
// of them the library once had at global scope itself: the types and namespaces clashed when
// compiled, and the functions, declared alike, were defined twice when linked. The program
// uses its own names and the library's side by side.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "installed_headers.h"

// The program's command table, as thbooks has one.
struct command {
    const char* name;
    int (*run)(int n);
};
const command commands[] = {
    {"add", [](int n) { return n + 1; }},
    {"take", [](int n) { return n - 1; }},
};
int runcommand(const char* name, int n) {
    for (const command& c : commands)
        if (std::strcmp(c.name, name) == 0) return c.run(n);
    return -1;
}

// The program's other names of the same spelling.
enum class keys { quit, help };
int eventkind = 0;
struct textptr {
    const char* p = nullptr;
};
namespace textarg {
int any = 1;
}
struct scrollbar {
    int position = 0;
};
struct cursorstate {
    bool on = false;
};
struct listsource {
    int rows = 0;
};
struct oList {
    int orders = 0;
};
struct viewsource {};
struct viewline {};
struct viewrun {};
struct oView {};
constexpr int tickspersecond = 1000;
constexpr int32_t ticksperday = 86400000;
template <class T>
int followbarpress(T t) {
    return int(t);
}

// Functions declared as the library's once were: the program's own definitions.
int32_t programticks = 7;
int32_t getticks() {
    return programticks;
}
int32_t ticksbetween(int32_t from, int32_t to) {
    return to - from;
}
uint16_t cell_offset(int x, int y, int) {
    return uint16_t(100 * y + x);
}
// The program's copy of a text: in capitals.
std::unique_ptr<char[]> copystr(const char* s) {
    const std::size_t n = std::strlen(s);
    std::unique_ptr<char[]> p(new char[n + 1]);
    for (std::size_t i = 0; i <= n; ++i) p[i] = char(std::toupper(uchar(s[i])));
    return p;
}
std::unique_ptr<char[]> copywithout(const char* s, const char*) {
    return copystr(s);
}
int resets = 0;
void KORVA_RESET() {
    ++resets;
}
void reset_video_state() {
    ++resets;
}
void reset_mouse_state() {
    ++resets;
}
void reset_event_state() {
    ++resets;
}
void reset_virtual_screen() {
    ++resets;
}

namespace {

// Three rows for the library's list.
struct threerows : korva::listsource {
    int32_t rowcount() override { return 3; }
    const char* rowtext(int32_t n) override {
        static const char* const rows[] = {"Anna", "Bleak", "Emma"};
        return rows[n - 1];
    }
};

TEST(ProgramNames, TheProgramsOwnNamesWork) {
    EXPECT_EQ(runcommand("add", 1), 2);
    EXPECT_EQ(runcommand("take", 1), 0);
    EXPECT_EQ(getticks(), 7);
    EXPECT_EQ(ticksbetween(5, 8), 3);
    EXPECT_EQ(cell_offset(1, 2, 0), 201);
    EXPECT_STREQ(copystr("Add").get(), "ADD");
    EXPECT_EQ(followbarpress(3.5), 3);
    EXPECT_EQ(tickspersecond + ticksperday + eventkind + textarg::any, 86401001);
    EXPECT_EQ(oList{}.orders + listsource{}.rows + scrollbar{}.position, 0);
    EXPECT_FALSE(cursorstate{}.on || textptr{}.p || keys::quit == keys::help);
}

// The library's calls of the same spelling are its own: its menu copies an option with its
// own copy (not in capitals), its list times clicks with the BIOS clock (the program's
// counter stays), its reset is not the program's, its codes are korva's.
TEST(ProgramNames, TheLibrarysNamesBesideThemAreTheLibrarys) {
    pc::scripted_host h;
    h.check([&] { EXPECT_TRUE(h.find("Add books")); }, "the option as given");
    h.key("Enter");
    h.click(12, 7).click(12, 7);  // a double click on the second row
    int menucode = 0, listcode = 0, pick = 0;
    ASSERT_EQ(h.run([&] {
        korva::KORVA_RESET();
        KORVA_SETUP();
        oMenu menu;
        menu.setmenu(1, 1, 15, 1, 15, 0, 3, 14, 0);
        menu.addoption("~Add books");
        menucode = menu.run();
        menu.closemenu();
        threerows rows;
        korva::oList list;
        list.setlist(10, 5, 20, 6, 15, 1, 15, 0, 3, 0);
        list.setsource(&rows);
        listcode = list.run();
        pick = list.getpick();
        list.closelist();
    }),
              "");
    EXPECT_EQ(menucode, korva::command::chosen);
    EXPECT_EQ(listcode, korva::command::chosen);
    EXPECT_EQ(pick, 2);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(getticks(), 7);
    EXPECT_GE(korva::getticks(), 0);
    EXPECT_LT(korva::getticks(), korva::ticksperday);
    EXPECT_EQ(korva::cell_offset(1, 2, 0), 160);
}

}  // namespace
