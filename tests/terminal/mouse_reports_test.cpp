// The mouse report readers on their own: SGR and X10 reports, raw or after the
// description's prefix, at the edges of the screen and beyond it, split across reads,
// truncated or malformed.
#include <gtest/gtest.h>

#include "platform/terminal/ncurses.h"
#include "tests/terminal/decoder_support.h"

namespace {

using decoder_test::bytes;
using decoder_test::decode;
using decoder_test::utf8_decoder;

// Code, column and row each travel as one byte with 32 added, and column and row count from 1. So
// x10(0, 10, 5) ends in bytes 32, 42 and 37 and is expected as down0@9,4. Nothing is limited here:
// 223 is the largest value that still fits a byte.
std::string x10(int code, int x, int y) {
    return std::string("\x1b[M") + char(32 + code) + char(32 + x) + char(32 + y);
}

struct report {
    const char* what;
    // Held as std::string, not a C string, because some rows contain zero bytes; those rows give
    // their length so that the text does not end at the first zero.
    std::string bytes;
    // What decode returns: events in order with a space between them, positions counted from 0,
    // keys as decimal codes (107 is k). Buttons are numbered 0 left, 1 right, 2 middle, while SGR
    // sends 1 for middle and 2 for right.
    const char* events;
};

// Both table tests below run every row, so a new row must give the same events when its bytes
// arrive in two reads. A k at the end of a row whose report is dropped shows that exactly the
// report was swallowed: the key behind it must still come out as 107.
const report kReports[] = {
    {"SGR press and release", "\x1b[<0;10;5M\x1b[<0;10;5m", "down0@9,4 up0@9,4"},
    {"SGR right button", "\x1b[<2;20;12M\x1b[<2;20;12m", "down1@19,11 up1@19,11"},
    {"SGR middle button", "\x1b[<1;3;4M\x1b[<1;3;4m", "down2@2,3 up2@2,3"},
    {"SGR drag", "\x1b[<0;10;5M\x1b[<32;11;6M\x1b[<32;12;6M\x1b[<0;12;6m",
     "down0@9,4 move@10,5 move@11,5 up0@11,5"},
    {"SGR motion with no button (any-motion mode)", "\x1b[<35;40;13M", "move@39,12"},
    {"SGR with modifier bits", "\x1b[<16;5;5M\x1b[<16;5;5m", "down0@4,4 up0@4,4"},
    {"SGR coordinates 0 are the first cell", "\x1b[<0;0;0M", "down0@0,0"},
    {"SGR coordinates beyond the screen pass to the driver, which limits them", "\x1b[<0;500;300M",
     "down0@499,299"},
    {"SGR six digits", "\x1b[<0;999999;1M", "down0@999998,0"},
    {"SGR more than six digits: the whole report dropped", "\x1b[<0;1234567890;5Mk", "107"},
    {"SGR wheel up and down, a step each", "\x1b[<64;10;5M\x1b[<65;11;6M",
     "wheel-1@9,4 wheel+1@10,5"},
    {"SGR wheel with Shift, Alt, Ctrl and all three: still a step",
     "\x1b[<68;1;1M\x1b[<73;1;1M\x1b[<80;1;1M\x1b[<93;2;2M",
     "wheel-1@0,0 wheel+1@0,0 wheel-1@0,0 wheel+1@1,1"},
    {"SGR wheel's release (some terminals send one) is no second step",
     "\x1b[<65;10;5M\x1b[<65;10;5mk", "wheel+1@9,4 107"},
    {"SGR wheel with the motion bit, sideways wheel: ignored",
     "\x1b[<96;10;5M\x1b[<66;10;5M\x1b[<67;10;5M\x1b[<320;10;5Mk", "107"},
    {"SGR wheel while a button is held: a step, the button still held",
     "\x1b[<0;3;3M\x1b[<65;3;3M\x1b[<0;3;3m", "down0@2,2 wheel+1@2,2 up0@2,2"},
    {"SGR wheel at coordinates 0 and beyond the screen", "\x1b[<64;0;0M\x1b[<65;500;300M",
     "wheel-1@0,0 wheel+1@499,299"},
    {"SGR extra buttons ignored", "\x1b[<128;10;5Mk", "107"},
    {"SGR release with none held", "\x1b[<0;10;5mk", "107"},
    {"SGR second press of a held button: its release was lost", "\x1b[<0;1;1M\x1b[<0;2;1M",
     "down0@0,0 up0@1,0 down0@1,0"},
    {"SGR motion as urxvt sends it (button 3 with modifier bits)", "\x1b[<31;40;13M", "move@39,12"},
    {"SGR motion saying no button is held lets a held one up", "\x1b[<0;1;1M\x1b[<35;5;5M",
     "down0@0,0 up0@4,4 move@4,4"},
    {"SGR motion with the left button held keeps it", "\x1b[<0;1;1M\x1b[<32;5;5M",
     "down0@0,0 move@4,4"},
    {"SGR two fields only", "\x1b[<0;10Mk", "107"},
    {"SGR four fields", "\x1b[<0;10;5;7Mk", "107"},
    {"SGR empty fields", "\x1b[<;;Mk", "107"},
    {"SGR another final", "\x1b[<0;10;5Xk", "107"},
    {"SGR broken off by a control character", "\x1b[<0;10\rk", "13 107"},
    {"SGR broken off by Esc: the next report stands", "\x1b[<0;1\x1b[<0;3;4M", "down0@2,3"},
    {"X10 press and release", x10(0, 10, 5) + x10(3, 10, 5), "down0@9,4 up0@9,4"},
    {"X10 release lets every held button up", x10(0, 1, 1) + x10(2, 2, 2) + x10(3, 3, 3),
     "down0@0,0 down1@1,1 up0@2,2 up1@2,2"},
    {"X10 motion (any-motion mode)", x10(35, 7, 8), "move@6,7"},
    {"X10 drag", x10(0, 1, 1) + x10(32, 2, 1), "down0@0,0 move@1,0"},
    {"X10 coordinate bytes of 32 are before the screen: the first cell", x10(0, 0, 0), "down0@0,0"},
    {"X10 largest coordinates", std::string("\x1b[M \xff\xff"), "down0@222,222"},
    {"X10 broken off by a control character", std::string("\x1b[M !\x01k"), "1 107"},
    {"X10 wheel up and down", x10(64, 5, 5) + x10(65, 6, 7), "wheel-1@4,4 wheel+1@5,6"},
    {"X10 wheel with Shift, Alt and Ctrl",
     x10(64 + 4, 1, 1) + x10(65 + 8, 1, 1) + x10(64 + 16, 2, 2),
     "wheel-1@0,0 wheel+1@0,0 wheel-1@1,1"},
    {"X10 sideways wheel and wheel motion: ignored",
     x10(66, 5, 5) + x10(67, 5, 5) + x10(96, 5, 5) + "k", "107"},
    {"X10 wheel does not let a held button up", x10(0, 1, 1) + x10(65, 1, 1) + x10(3, 1, 1),
     "down0@0,0 wheel+1@0,0 up0@0,0"},
    {"X10 coordinate byte 0, xterm's mark past the last cell: dropped whole",
     std::string("\x1b[M \0!k", 7), "107"},
    {"X10 both coordinate bytes 0", std::string("\x1b[M \0\0k", 7), "107"},
    {"X10 in the 8-bit form: read whole, dropped", "\x9bM !!k", "107"},
    {"X10 coordinates above 95 as mode 1005 sends them", "\x1b[M \xc2\x80\xdf\xbf",
     "down0@95,2014"},
    {"X10 a byte from C2h with no continuation is a coordinate of its own", "\x1b[M \xc3!",
     "down0@162,0"},
};

TEST(MouseReports, ReportsGiveTheirEvents) {
    for (const report& r : kReports) {
        // A fresh decoder for each row, since held buttons are remembered. Many rows end with a
        // button down, and the next row's press of it would then first give an up.
        auto d = utf8_decoder();
        EXPECT_EQ(decode(d, bytes(r.bytes)), r.events) << r.what;
    }
}

TEST(MouseReports, AReportSplitAcrossReadsGivesTheSameEvents) {
    for (const report& r : kReports) {
        // The cut runs from 1 to one less than the length, so neither read is empty.
        for (std::size_t cut = 1; cut < r.bytes.size(); ++cut) {
            if (r.bytes[cut - 1] == '\x1b') continue;  // never cut there (see the key tests)
            auto d = utf8_decoder();
            // With true, an unfinished report waits in d for the next call. Without it, as in the
            // truncation test below, the unfinished start is dropped.
            std::string first = decode(d, bytes(r.bytes.substr(0, cut)), true);
            std::string rest = decode(d, bytes(r.bytes.substr(cut)));
            // Either read may give no events, so the space goes in only between two texts that are
            // not empty. "SGR press and release" cut after 10 bytes gives down0@9,4 and up0@9,4;
            // cut after 4 it gives nothing and then both.
            EXPECT_EQ(first.empty()  ? rest
                      : rest.empty() ? first
                                     : first + " " + rest,
                      r.events)
                << r.what << " cut after " << cut << " bytes";
        }
    }
}

TEST(MouseReports, AfterTheDescriptionsPrefixTheRestIsRead) {
    // ncurses gives KEY_MOUSE for the description's prefix (kmous), in either form.
    pc::term::key_decoder sgr(true, true), old(true, false);
    // The codes are ints because KEY_MOUSE does not fit a byte. It stands for the whole prefix, so
    // only the fields and the final letter follow it.
    std::vector<int> sgr_report = {KEY_MOUSE};
    for (int b : bytes("0;10;5M")) sgr_report.push_back(b);
    EXPECT_EQ(decode(sgr, sgr_report), "down0@9,4");
    // After the X10 prefix come three bytes, each with 32 added: button 2 is the right one, told
    // as 1, and column 12, row 6 become 11,5.
    std::vector<int> x10_report = {KEY_MOUSE, 32 + 2, 32 + 12, 32 + 6};
    EXPECT_EQ(decode(old, x10_report), "down1@11,5");
    // The other form still arrives raw.
    EXPECT_EQ(decode(old, bytes("\x1b[<2;12;6m")), "up1@11,5");
    // An X10 release (code 3) names no button. up0 can be told only because sgr still holds the
    // left button from its first report, so the order of these checks matters.
    EXPECT_EQ(decode(sgr, bytes(x10(3, 10, 5))), "up0@9,4");
}

TEST(MouseReports, LettingGoReleasesEveryHeldButtonWhereThePointerWasLast) {
    auto d = utf8_decoder();
    // Two buttons go down at 2,3 and the drag then moves the pointer, so that the place of the
    // presses and the last place differ.
    EXPECT_EQ(decode(d, bytes("\x1b[<0;3;4M\x1b[<1;3;4M\x1b[<32;7;8M")),
              "down0@2,3 down2@2,3 move@6,7");
    std::vector<pc::input_event> out;
    d.let_go(out);
    // One up for each held button, at the place of the last motion and not where the buttons were
    // pressed.
    EXPECT_EQ(decoder_test::text_of(out), "up0@6,7 up2@6,7");
    EXPECT_EQ(d.mouse().held(), 0u);
    // Emptied so that the check below sees only what the second call gives.
    out.clear();
    d.let_go(out);
    EXPECT_TRUE(out.empty()) << "nothing more is held";
    // The terminal may still send the real release after let_go. As the button is no longer held,
    // it must not give a second up.
    EXPECT_EQ(decode(d, bytes("\x1b[<0;7;8m")), "") << "the late release";
}

TEST(MouseReports, ATruncatedReportIsDroppedAndTheNextKeyIsAKey) {
    // Starts cut in each part of a report: in the last SGR field, after the second, right after
    // either prefix, and one byte short of a whole X10 report.
    for (const char* start : {"\x1b[<0;10;5", "\x1b[<0;10", "\x1b[<", "\x1b[M", "\x1b[M !"}) {
        auto d = utf8_decoder();
        EXPECT_EQ(decode(d, bytes(start)), "") << start;
        // Had the first start been kept, these bytes would complete it as 0;10;55M, a press at
        // 9,54. They must come out as the keys 5 (53) and M (77).
        EXPECT_EQ(decode(d, bytes("5M")), "53 77") << start << ": not the rest of a report";
        EXPECT_EQ(d.mouse().held(), 0u) << start;
    }
}

}  // namespace
