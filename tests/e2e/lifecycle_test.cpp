// The terminal is borrowed and always given back: early exits touch nothing, every way of
// ending restores it, standard output stays the program's own.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/e2e/probe_screen.h"

namespace {

// Whether the last `restore` in the output comes after the last `set`.
bool put_back(const std::string& out, const std::string& set, const std::string& restore) {
    std::size_t r = out.rfind(restore), st = out.rfind(set);
    return st != std::string::npos && r != std::string::npos && r > st;
}

// The terminal as the shell wants it back: the screen, no mouse reports, no bracketed
// paste, the cursor shown in the terminal's own shape (the probe uses the line cursor), the
// terminal's own setting of Alt, and the tty modes.
void expect_restored(e2e::pty_session& s) {
    EXPECT_FALSE(s.alternate_screen());
    EXPECT_FALSE(s.mouse_reporting());
    EXPECT_FALSE(s.bracketed_paste());
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_EQ(s.cursor_shape(), e2e::pty_session::shape::block);
    EXPECT_TRUE(put_back(s.output(), "\x1b[?1036;1039h", "\x1b[?1036;1039r"));
    termios t = s.tty_modes();
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_lflag & ISIG);
    EXPECT_TRUE(t.c_iflag & ICRNL);
}

TEST(Lifecycle, AnEarlyExitWithAMessageLeavesTheTerminalUntouched) {
    e2e::pty_session s(probe::path(), {"--early"});
    e2e::exit_status st = s.wait_exit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 1);
    EXPECT_EQ(s.output(), "keyprobe: early exit\r\n") << "not one byte more";
}

TEST(Lifecycle, ANormalEndRestoresTheTerminalAndThenShowsWhatTheProgramPrinted) {
    e2e::pty_session s(probe::path(), {"--print"});
    ASSERT_TRUE(probe::started(s));
    ASSERT_TRUE(s.alternate_screen());
    s.key("Esc");
    s.key("Esc");
    e2e::exit_status st = s.wait_exit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
    expect_restored(s);
    EXPECT_TRUE(s.contains("keyprobe: bye")) << s.screen_text();
    std::size_t restored = s.output().rfind("\x1b[?1049l");
    ASSERT_NE(restored, std::string::npos);
    EXPECT_GT(s.output().find("keyprobe: bye"), restored) << "printed after the screen is back";
}

TEST(Lifecycle, StandardOutputRedirectedHoldsOnlyTheProgramsText) {
    std::string file = testing::TempDir() + "keyprobe_stdout.txt";
    e2e::pty_session s(probe::path(), {"--print"}, {.stdout_file = file});
    ASSERT_TRUE(probe::started(s));
    s.key("Esc");
    s.key("Esc");
    EXPECT_EQ(s.wait_exit().code, 0);
    std::ifstream f(file);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_EQ(text.str(), "keyprobe: bye\n");
    EXPECT_EQ(s.output().find("bye"), std::string::npos);
}

struct ending {
    const char* what;
    int sig;
    bool by_crash_key;  // the probe crashes itself (Esc F8) instead of being sent `sig`
};
const ending kEndings[] = {
    {"SIGTERM", SIGTERM, false}, {"SIGINT", SIGINT, false},  {"SIGHUP", SIGHUP, false},
    {"SIGQUIT", SIGQUIT, false}, {"SIGSEGV", SIGSEGV, true},
};

TEST(Lifecycle, EverySignalThatEndsTheProgramRestoresTheTerminal) {
    for (const ending& e : kEndings) {
        SCOPED_TRACE(e.what);
        e2e::pty_session s(probe::path(), {"--crash"});
        ASSERT_TRUE(probe::started(s));
        ASSERT_TRUE(s.wait_until([&] { return s.mouse_reporting(); }));
        if (e.by_crash_key) {
            s.key("Esc");  // alone, or it would make Alt+F8
            ASSERT_TRUE(probe::wait_keys(s, 1));
            s.key("F8");
        } else {
            s.signal(e.sig);
        }
        e2e::exit_status st = s.wait_exit();
        EXPECT_FALSE(st.exited);
        EXPECT_EQ(st.signal, e.sig) << "ends by the signal, with its default action";
        expect_restored(s);
    }
}

// The program's modes while it has the terminal.
void expect_taken(e2e::pty_session& s) {
    EXPECT_TRUE(s.wait_until([&] {
        return s.alternate_screen() && s.mouse_reporting() && s.bracketed_paste();
    })) << s.screen_text();
    termios t = s.tty_modes();
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
}

// A stop from elsewhere (kill -TSTP), and Ctrl+Z typed; continuing is the shell's fg.
struct stop_way {
    const char* what;
    void (*stop)(e2e::pty_session&);
};
const stop_way kStops[] = {
    {"SIGTSTP", [](e2e::pty_session& s) { s.signal(SIGTSTP); }},
    {"Ctrl+Z", [](e2e::pty_session& s) { s.key("Ctrl+Z"); }},
};

TEST(Lifecycle, AStopGivesTheTerminalBackAndContinuingTakesItAgainAndRedraws) {
    for (const stop_way& way : kStops) {
        SCOPED_TRACE(way.what);
        e2e::pty_session s(probe::path(), {}, {.job_control = true});
        ASSERT_TRUE(probe::started(s));
        expect_taken(s);
        s.key("k");
        ASSERT_TRUE(probe::wait_keys(s, 1));
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            way.stop(s);
            ASSERT_TRUE(s.wait_until([&] { return s.stopped(); }));
            ASSERT_TRUE(s.wait_settled());
            expect_restored(s);
            s.signal(SIGCONT);
            expect_taken(s);
            EXPECT_TRUE(s.wait_until([&] { return probe::key_count(s) == round; }))
                << "no key more (Ctrl+Z is none):\n"
                << s.screen_text();
            EXPECT_TRUE(s.wait_until(
                [&] { return s.cursor_shape() == e2e::pty_session::shape::underline; }));
            EXPECT_TRUE(s.contains("KORVA key probe")) << "drawn anew";
            s.key("k");
            ASSERT_TRUE(probe::wait_keys(s, round + 1)) << "the keyboard works again";
        }
        s.key("Esc");
        ASSERT_TRUE(probe::wait_keys(s, 4));
        s.key("Esc");
        EXPECT_EQ(s.wait_exit().code, 0);
        expect_restored(s);
    }
}

// A process's first child, from /proc; -1 for none.
pid_t child_of(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    long child = -1;
    return f >> child ? pid_t(child) : -1;
}

bool is_stopped(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::size_t at = stat.rfind(')');
    return at != std::string::npos && at + 2 < stat.size() && stat[at + 2] == 'T';
}

TEST(Lifecycle, CtrlZStopsTheWholeJobWhereAScriptWaitsForTheProgram) {
    // A wrapper that waits for the probe instead of becoming it: the shell's job holds the
    // script's shell and the probe. Stopping the probe alone would leave the job running,
    // and the shell that started it would never see it stopped.
    e2e::pty_session s("/bin/sh", {"-c", probe::path() + "; exit $?"}, {.job_control = true});
    ASSERT_TRUE(probe::started(s));
    expect_taken(s);
    const pid_t prog = child_of(s.pid());
    ASSERT_GT(prog, 0) << "the probe runs under the script";
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        s.key("Ctrl+Z");
        ASSERT_TRUE(s.wait_until([&] { return is_stopped(prog); })) << "the probe stops";
        EXPECT_TRUE(s.wait_until([&] { return s.stopped(); })) << "and the script with it";
        ASSERT_TRUE(s.wait_settled());
        expect_restored(s);
        s.signal_job(SIGCONT);  // fg
        expect_taken(s);
        EXPECT_FALSE(is_stopped(prog));
        EXPECT_FALSE(s.stopped());
        s.key("k");
        ASSERT_TRUE(probe::wait_keys(s, round)) << "the keyboard works again";
    }
    s.key("Esc");
    ASSERT_TRUE(probe::wait_keys(s, 3));
    s.key("Esc");
    e2e::exit_status st = s.wait_exit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0) << "the script ended with the probe";
}

TEST(Lifecycle, WhereNothingCouldContinueItCtrlZDoesNothing) {
    // The probe leads its session here: no shell's job control, no fg.
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    expect_taken(s);
    s.key("Ctrl+Z");
    s.key("k");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    EXPECT_EQ(probe::last_codes(s, 2), (std::vector<int>{107, 0})) << "Ctrl+Z is no key";
    EXPECT_FALSE(s.stopped());
    EXPECT_EQ(s.output().find("\x1b[?1049l"), std::string::npos) << "the screen never given back";
}

TEST(Lifecycle, AfterAStopFromElsewhereTheTtyModesAreTakenAgain) {
    e2e::pty_session s(probe::path(), {}, {.job_control = true});
    ASSERT_TRUE(probe::started(s));
    expect_taken(s);
    termios raw = s.tty_modes();
    s.signal(SIGSTOP);
    ASSERT_TRUE(s.wait_until([&] { return s.stopped(); }));
    // The shell takes the terminal back in line mode with echo, as it does for a stopped job.
    termios line = raw;
    line.c_lflag |= ICANON | ECHO | ISIG;
    line.c_iflag |= ICRNL;
    s.set_tty_modes(line);
    s.signal(SIGCONT);
    ASSERT_TRUE(s.wait_until([&] { return (s.tty_modes().c_lflag & ICANON) == 0; })) << "raw again";
    EXPECT_FALSE(s.tty_modes().c_lflag & ECHO);
    s.key("k");  // no Enter after it: in line mode it would never arrive
    ASSERT_TRUE(probe::wait_keys(s, 1)) << s.screen_text();
    EXPECT_EQ(probe::last_codes(s, 1), std::vector<int>{107});
}

TEST(Lifecycle, AnEndSignalDuringWorkThatHoldsItOffActsOnceTheWorkIsDone) {
    e2e::pty_session s(probe::path(), {"--work"});
    ASSERT_TRUE(probe::started(s));
    s.key("Esc");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    s.key("F6");  // SIGTERM raised while held off, in the middle of the work
    e2e::exit_status st = s.wait_exit();
    EXPECT_FALSE(st.exited);
    EXPECT_EQ(st.signal, SIGTERM) << "ends by the signal, with its default action";
    // The work went on after the signal was let in, and was shown before the program ended.
    EXPECT_NE(s.output().find("after the work"), std::string::npos);
    expect_restored(s);
}

std::string crashprobe_path() {
    return e2e::bin_dir() + "/crashprobe";
}

TEST(Lifecycle, ACrashInsideMallocRestoresTheTerminalWithoutTheHeapOrStdio) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns malloc: the crash probe replaces it only without one";
#else
    e2e::pty_session s(crashprobe_path());
    ASSERT_TRUE(s.wait_for_text("crash probe"));
    expect_taken(s);
    s.key("c");
    e2e::exit_status st = s.wait_exit();
    std::size_t called = s.output().find("called after the crash");
    EXPECT_EQ(called, std::string::npos)
        << "the handler called what a crash inside malloc may have left locked: "
        << s.output().substr(s.output().rfind("crashprobe:", called));
    EXPECT_FALSE(st.exited) << "status " << st.code;
    EXPECT_EQ(st.signal, SIGSEGV);
    expect_restored(s);
    EXPECT_TRUE(s.contains("crashprobe: crashing")) << "its standard error, after the screen";
#endif
}

TEST(Lifecycle, AStopAfterTheFinalRestoreNeverTakesTheTerminalAgain) {
    e2e::pty_session s(probe::path(), {"--hold"}, {.job_control = true});
    ASSERT_TRUE(probe::started(s));
    s.key("Esc");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    s.key("Esc");
    ASSERT_TRUE(s.wait_for_text("keyprobe: held")) << "the terminal is given back";
    s.signal(SIGTSTP);
    ASSERT_TRUE(s.wait_until([&] { return s.stopped(); }));
    s.signal(SIGCONT);
    ASSERT_TRUE(s.wait_until([&] { return !s.stopped(); }));
    s.signal(SIGUSR1);
    e2e::exit_status st = s.wait_exit();
    EXPECT_TRUE(st.exited);
    EXPECT_EQ(st.code, 0);
    expect_restored(s);
    EXPECT_TRUE(s.contains("keyprobe: held")) << "the shell's screen, not the program's";
}

TEST(Lifecycle, InputArrivingAfterTheLastReadIsNotLeftForTheShell) {
    e2e::pty_session s(probe::path());
    ASSERT_TRUE(probe::started(s));
    s.key("Esc");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    s.key("F9");  // ends after a pause in which nothing is read
    ASSERT_TRUE(s.wait_for_text("closing"));
    s.raw("zzz");
    ASSERT_TRUE(s.click(5, 5));
    EXPECT_EQ(s.wait_exit().code, 0);
    EXPECT_EQ(s.unread_input(), 0);
}

TEST(Lifecycle, WithoutATerminalAProgramEndsInsteadOfWaitingForever) {
    e2e::detached_result early = e2e::run_without_terminal(probe::path(), {"--early"});
    EXPECT_FALSE(early.status.timed_out);
    EXPECT_EQ(early.status.code, 1);
    EXPECT_EQ(early.out, "keyprobe: early exit\n");

    e2e::detached_result waits = e2e::run_without_terminal(probe::path());
    EXPECT_FALSE(waits.status.timed_out);
    EXPECT_TRUE(waits.status.exited);
    EXPECT_EQ(waits.status.code, 1);
    EXPECT_NE(waits.err.find("keyprobe: waits for keyboard input, but there is no terminal"),
              std::string::npos)
        << waits.err;
    EXPECT_EQ(waits.out, "");
}

}  // namespace
