// hello on the scripted host: the real program in this process, its keys and clicks from a
// script, its screen read back cell by cell.
#include "hello.h"

#include <gtest/gtest.h>

#include <string>

#include "korva/library_state.h"
#include "platform/scripted/scripted_host.h"

namespace {

// Runs hello with the library as a new program finds it; "" when it ended normally.
std::string run_hello(pc::scripted_host& h) {
    return h.run([] {
        korva::KORVA_RESET();
        EXPECT_EQ(hello(), 0);
    });
}

TEST(Hello, GreetsTheNameTypedWithAltGAndEndsWithAltQ) {
    pc::scripted_host h;
    h.check([&] { EXPECT_NE(h.find(" Hello ").y, 0) << "the window is open"; }, "opened");
    h.type("Ada").key("Alt+G");
    h.check([&] { EXPECT_NE(h.find("Hello, Ada!").y, 0); }, "greeted");
    h.key("Alt+Q");
    ASSERT_EQ(run_hello(h), "");
    EXPECT_EQ(h.find("Hello").y, 0) << "the screen is cleared at the end";
    EXPECT_EQ(h.attr(1, 1), 0x07);
}

// The window, 44 by 9, opens centred on the 80 by 25 screen with its frame's corner at
// column 18, row 8, so its interior cell (1, 1) is screen cell (19, 9).
constexpr int left = 18, top = 8;

TEST(Hello, AClickOnGreetGreetsAndAClickOnTheCloseBoxEndsIt) {
    pc::scripted_host h;
    h.check([&] { EXPECT_EQ(h.ch(left, top), 0xC9) << "the double frame's corner"; }, "centred");
    h.type("Bo");
    h.click(left + 9, top + 6);  // Greet: interior column 9, row 6
    h.check([&] { EXPECT_NE(h.find("Hello, Bo!").y, 0); }, "greeted");
    h.click(left + 2, top);  // the close box: the frame's columns 2 to 4 on its top row
    ASSERT_EQ(run_hello(h), "");
}

}  // namespace
