// tomehold in a pseudo-terminal, where the terminal misbehaves: a paste full of controls into
// Add Books, a terminal's answer arriving in the middle of typing, and the terminal going
// away. The books the screen showed as stored are kept, and the store needs no repair.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "storage/dbtable.h"
#include "tests/e2e/harness/pty_session.h"
#include "tests/support/temp_workdir.h"

namespace {

class TomeholdTerminal : public test_support::temp_workdir {
  protected:
    std::unique_ptr<e2e::pty_session> start(const e2e::options& o = {}) {
        auto s = std::make_unique<e2e::pty_session>(TOMEHOLD_PATH, std::vector<std::string>{}, o);
        // In the empty folder it asks first: OK makes the books.
        if (s->wait_until([&] { return s->contains("New Books") || s->contains("EXit to DOS"); }) &&
            s->contains("New Books"))
            s->key("Enter");
        EXPECT_TRUE(s->wait_for_text("EXit to DOS")) << s->screen_text();
        return s;
    }
    // From the main menu into Add Books, the cursor in the ISBN field.
    static void open_add_books(e2e::pty_session& s) {
        s.type("m");
        ASSERT_TRUE(s.wait_for_text("Return to Main Menu"));
        s.type("a");
        ASSERT_TRUE(s.wait_for_text("Number of Books:  0"));
    }
    static void leave(e2e::pty_session& s) {
        s.key("Esc");
        ASSERT_TRUE(s.wait_until([&] { return !s.contains("Add Books"); }));
        ASSERT_TRUE(s.wait_for_text("EXit to DOS"));
        s.type("x");
        ASSERT_TRUE(s.wait_for_text("Do you really want to exit Tomehold?"));
        s.key("Enter");
        e2e::exit_status st = s.wait_exit();
        EXPECT_TRUE(st.exited);
        EXPECT_EQ(st.code, 0);
    }
    // The text of field `field` (1 ISBN, 2 title) of record `r`, trailing blanks cut.
    static std::string stored(int32_t r, int field) {
        dbtable t("th", 0, 8192);
        char* f = t.getfield(r, field);
        if (f == nullptr) return "?";
        std::string text = f;
        delete[] f;
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    static int32_t books() {
        dbtable t("th", 0, 8192);
        return t.reccount();
    }
    static int thcheck() {
        return WEXITSTATUS(std::system((std::string(THCHECK_PATH) + " >/dev/null").c_str()));
    }
};

TEST_F(TomeholdTerminal, APasteTypesOnlyItsTextIntoTheField) {
    // kitty's and urxvt's descriptions lack BE: the paste is marked there all the same.
    for (const char* term : {"xterm-256color", "xterm-kitty", "rxvt-unicode-256color"}) {
        SCOPED_TRACE(term);
        std::system("rm -f TH.DBF Th.001 Th.002");
        auto s = start({.term = term});
        open_add_books(*s);
        ASSERT_TRUE(s->bracketed_paste()) << "asked for";
        // An ISBN copied with what a web page or a terminal may add: Esc, Enter, Tab, an Alt
        // key and a cursor key inside. Typed, each would act: leave the form, push a button,
        // move to another field.
        s->paste(
            "978\x1b"
            "0\r13\t1\x1b"
            "10362\x1b[A7");
        ASSERT_TRUE(s->wait_for_text("9780131103627")) << s->screen_text();
        EXPECT_TRUE(s->contains("Add Books")) << "still in the form";
        EXPECT_TRUE(s->contains("Number of Books:  0")) << "nothing pushed";
        s->key("Enter");  // typed: to the title
        s->paste("A Title\r\x1b");
        ASSERT_TRUE(s->wait_for_text("A Title")) << s->screen_text();
        s->key("Alt+a");
        ASSERT_TRUE(s->wait_for_text("Number of Books:  1")) << s->screen_text();
        leave(*s);
        ASSERT_EQ(books(), 1);
        EXPECT_EQ(stored(0, 1), "9780131103627");
        EXPECT_EQ(stored(0, 2), "A Title");
    }
}

TEST_F(TomeholdTerminal, AStrayByteOrABrokenCharacterActsAsNoKey) {
    auto s = start();
    open_add_books(*s);
    s->type("12345");
    s->key("Enter");
    s->type("Stray");
    ASSERT_TRUE(s->wait_for_text("Stray"));
    // Read as Alt and its lower bits, C1h would push Accept (Alt+A), C3h Clear (Alt+C), FFh
    // be Alt+Backspace, a Latin-1 e acute Alt+I.
    for (const char* b : {"\xc1", "\xc3", "\xff", "\xe9"}) {
        s->raw(b);
        ASSERT_TRUE(s->wait_settled());
    }
    s->type("X");
    ASSERT_TRUE(s->wait_for_text("StrayX")) << s->screen_text();
    EXPECT_TRUE(s->contains("Number of Books:  0")) << "nothing stored";
    EXPECT_TRUE(s->contains("12345")) << "nothing cleared";
    leave(*s);
    EXPECT_EQ(books(), 0);
}

TEST_F(TomeholdTerminal, ACursorPositionReportNobodyAskedForLeavesTheFormAsItIs) {
    auto s = start();
    open_add_books(*s);
    s->type("4711");
    s->key("Enter");
    s->type("Kept");
    ASSERT_TRUE(s->wait_for_text("Kept"));
    // Row 1's reports, late answers to another program's query: as keys they would be F3,
    // Alt+F3 (closing the form, the typed text lost) and Ctrl+F3.
    s->raw("\x1b[1;1R");
    s->raw("\x1b[1;3R");
    s->raw("\x1b[1;5R");
    ASSERT_TRUE(s->wait_settled());
    s->type("!");
    ASSERT_TRUE(s->wait_for_text("Kept!")) << s->screen_text();
    EXPECT_TRUE(s->contains("Add Books")) << "the form stays";
    s->key("Alt+a");
    ASSERT_TRUE(s->wait_for_text("Number of Books:  1")) << s->screen_text();
    leave(*s);
    ASSERT_EQ(books(), 1);
    EXPECT_EQ(stored(0, 2), "Kept!");
}

TEST_F(TomeholdTerminal, ATerminalsAnswerInTheMiddleOfTypingTypesNothing) {
    auto s = start();
    open_add_books(*s);
    s->type("1");
    s->key("Enter");
    s->type("T");
    ASSERT_TRUE(s->wait_settled());
    s->raw("\x1b]11;rgb:0000/0000/0000\x1b\\");
    s->raw("\x1bP>|XTerm(379)\x1b\\");
    s->raw(
        "\x9b"
        "1;3R");
    s->type("U");
    ASSERT_TRUE(s->wait_for_text("TU")) << s->screen_text();
    s->key("Alt+a");
    ASSERT_TRUE(s->wait_for_text("Number of Books:  1")) << s->screen_text();
    leave(*s);
    EXPECT_EQ(stored(0, 2), "TU");
}

TEST_F(TomeholdTerminal, TheScreensLastCellIsDrawnWhereAWriteThereDoesNotScroll) {
    // xterm waits at the margin after the last column: the status row is whole.
    for (const char* term : {"xterm-256color", "vt100"}) {
        SCOPED_TRACE(term);
        auto s = start({.term = term});
        ASSERT_TRUE(s->wait_settled());
        e2e::cell last = s->at(80, 25), before = s->at(79, 25);
        EXPECT_EQ(last.bg, before.bg);
        EXPECT_EQ(last.reverse, before.reverse);
        EXPECT_TRUE(s->contains("EXit to DOS")) << "nothing scrolled";
        EXPECT_NE(s->row_text(1).find_first_not_of(' '), std::string::npos) << s->screen_text();
    }
}

TEST_F(TomeholdTerminal, ATerminalThatCannotHideTheCursorHasItInTheLastCell) {
    // vt100 has no way to hide it: with no field current it stands where it shows least,
    // not left behind the last thing drawn (a stray block in the menu).
    auto s = start({.term = "vt100"});
    ASSERT_TRUE(s->wait_settled());
    EXPECT_EQ(s->cursor_x(), 80);
    EXPECT_EQ(s->cursor_y(), 25);
    open_add_books(*s);
    ASSERT_TRUE(s->wait_settled());
    EXPECT_LT(s->cursor_y(), 25) << "in the ISBN field";
    leave(*s);
}

TEST_F(TomeholdTerminal, WhenTheTerminalGoesAwayTheProgramEndsAsByHangupAndKeepsTheBook) {
    for (bool nohup : {true, false}) {
        SCOPED_TRACE(nohup ? "SIGHUP ignored (nohup)" : "SIGHUP as by default");
        std::system("rm -f TH.DBF Th.001 Th.002");
        auto s = start({.nohup = nohup});
        open_add_books(*s);
        s->type("12345");
        s->key("Enter");
        s->type("Kept");
        s->key("Alt+a");
        ASSERT_TRUE(s->wait_for_text("Number of Books:  1")) << s->screen_text();
        s->hang_up();
        // Generous: it ends at once; before, it spun at a whole core for ever.
        e2e::exit_status st = s->wait_exit(10000);
        ASSERT_FALSE(st.timed_out) << "still running after the terminal went away";
        EXPECT_FALSE(st.exited) << "status " << st.code;
        EXPECT_EQ(st.signal, SIGHUP) << "ends as SIGHUP ends it";
        EXPECT_EQ(thcheck(), 0) << "the store is sound: nothing to repair";
        ASSERT_EQ(books(), 1);
        EXPECT_EQ(stored(0, 2), "Kept");
    }
}

}  // namespace
