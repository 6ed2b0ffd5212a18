// tomehold in a real xterm (Debian's, default settings, UTF-8) under Xvfb, driven by real X
// key and mouse events from xdotool: the pointer follows the mouse, a book is typed and
// accepted with Alt+A, a click opens a menu, Alt+F3 and Enter leave the program, the table
// holds the book, and the terminal's settings are as before.
//
// The program runs under script(1) inside the xterm, which passes every byte through and
// keeps a copy: the test reads the screen from that copy with libvterm, so it waits for
// states, not for time. Skips, saying why, where the X tools are missing or no X server
// starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "storage/dbtable.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_workdir.h"

namespace {

namespace fs = std::filesystem;

using test_support::on_path;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A child process, ended and reaped with the test.
struct child {
    pid_t pid = -1;
    ~child() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

pid_t spawn(const std::vector<std::string>& argv, int keep_fd = -1) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (keep_fd >= 0) ::dup2(keep_fd, 3);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

// The screen as the copy of the program's output shows it.
class log_screen {
  public:
    explicit log_screen(std::string path) : path_(std::move(path)) {
        vt_ = vterm_new(25, 80);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    ~log_screen() { vterm_free(vt_); }
    void update() {
        std::string all = slurp(path_);
        if (all.size() > fed_) {
            vterm_input_write(vt_, all.data() + fed_, all.size() - fed_);
            fed_ = all.size();
        }
    }
    std::string row(int y) const {
        std::string out;
        for (int x = 0; x < 80; ++x) {
            VTermScreenCell c{};
            vterm_screen_get_cell(screen_, VTermPos{y - 1, x}, &c);
            pc::append_utf8(out, c.chars[0] != 0 ? char32_t(c.chars[0]) : U' ');
        }
        return out;
    }
    bool contains(const std::string& text) const {
        for (int y = 1; y <= 25; ++y)
            if (row(y).find(text) != std::string::npos) return true;
        return false;
    }
    // Column and row (1-based) where `text` starts, or 0, 0.
    std::pair<int, int> find(const std::string& text) const {
        for (int y = 1; y <= 25; ++y) {
            std::string r = row(y);
            std::size_t at = r.find(text);
            if (at != std::string::npos) {
                int col = 1;  // count characters, not bytes, before it
                for (std::size_t i = 0; i < at; ++i)
                    if ((static_cast<unsigned char>(r[i]) & 0xC0) != 0x80) ++col;
                return {col, y};
            }
        }
        return {0, 0};
    }
    // The cell's colours, to see the mouse pointer drawn over it.
    std::pair<int, int> colours(int x, int y) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &c);
        auto index = [](const VTermColor& k) {
            return VTERM_COLOR_IS_INDEXED(&k)
                       ? int(k.indexed.idx)
                       : int(k.rgb.red) << 16 | k.rgb.green << 8 | k.rgb.blue;
        };
        return {index(c.fg), index(c.bg)};
    }

  private:
    std::string path_;
    std::size_t fed_ = 0;
    VTerm* vt_;
    VTermScreen* screen_;
};

class RealXterm : public test_support::temp_workdir {
  protected:
    void SetUp() override {
        temp_workdir::SetUp();
        for (const char* tool : {"Xvfb", "xterm", "xdotool", "script"})
            if (!on_path(tool))
                GTEST_SKIP() << tool << " is not installed: no real-terminal test here";
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        xvfb_.pid = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten",
                           "tcp", "-noreset"},
                          fds[1]);
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) GTEST_SKIP() << "no X server could be started (Xvfb gave no display)";
        display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
    }

    // Runs xdotool with `args`; its output.
    std::string xdotool(const std::string& args) {
        std::string out;
        if (FILE* f = ::popen(("xdotool " + args + " 2>/dev/null").c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, f)) out += buf;
            ::pclose(f);
        }
        return out;
    }

    bool wait_until(const std::function<bool()>& done, int timeout_ms = 20000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            screen_->update();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        screen_->update();
        return done();
    }
    bool wait_for_text(const std::string& text) {
        return wait_until([&] { return screen_->contains(text); });
    }

    // Puts the X pointer on the middle of cell (x, y).
    void point_at(int x, int y) {
        int px = int((x - 0.5) * cell_w_), py = int((y - 0.5) * cell_h_);
        xdotool("mousemove --window " + window_ + " " + std::to_string(px) + " " +
                std::to_string(py));
    }

    // Moves the pointer onto cell (x, y) until `done`: from the next cell, again after a
    // second, as a hand nudges a mouse (the first motion may reach an xterm still settling).
    bool point_until(int x, int y, const std::function<bool()>& done) {
        for (int tries = 0; tries < 20; ++tries) {
            point_at(x + 1, y);
            point_at(x, y);
            if (wait_until(done, 1000)) return true;
        }
        return false;
    }

    child xvfb_, xterm_;
    std::string display_, window_;
    double cell_w_ = 0, cell_h_ = 0;
    std::unique_ptr<log_screen> screen_;
};

TEST_F(RealXterm, ABookTypedAndAcceptedWithAltAClickAMenuAndTheTerminalAsBefore) {
    std::string dir = fs::current_path().string();
    std::string script =
        "cd '" + dir + "' && " + TERM_QUERY_PATH + " > before.txt; script -qfec '" + TOMEHOLD_PATH +
        "' typescript; echo $? > status; " + TERM_QUERY_PATH + " > after.txt; echo done > done";
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    xterm_.pid = spawn({"xterm", "-b", "0", "-geometry", "80x25+0+0", "-title", "korva-xterm-test",
                        "-e", "/bin/sh", "-c", script});
    window_ = xdotool("search --sync --limit 1 --name korva-xterm-test");
    while (!window_.empty() && window_.back() == '\n') window_.pop_back();
    ASSERT_FALSE(window_.empty()) << "the xterm window did not appear";
    std::string geometry = xdotool("getwindowgeometry --shell " + window_);
    int w = 0, h = 0;
    std::sscanf(geometry.substr(geometry.find("WIDTH=")).c_str(), "WIDTH=%d", &w);
    std::sscanf(geometry.substr(geometry.find("HEIGHT=")).c_str(), "HEIGHT=%d", &h);
    ASSERT_GT(w, 0);
    cell_w_ = w / 80.0;
    cell_h_ = h / 25.0;
    xdotool("windowfocus --sync " + window_);

    screen_ = std::make_unique<log_screen>(dir + "/typescript");
    // The folder has no books: OK in the New Books dialog makes them.
    ASSERT_TRUE(wait_for_text("New Books")) << "tomehold did not start in the xterm";
    xdotool("key Return");
    ASSERT_TRUE(wait_for_text("EXit to DOS")) << "tomehold did not start in the xterm";

    // The pointer follows the mouse with no button held (any-motion reports).
    auto [mx, my] = screen_->find("Book Reports");
    ASSERT_GT(mx, 0);
    auto before = screen_->colours(mx + 2, my);
    ASSERT_TRUE(point_until(mx + 2, my, [&] { return screen_->colours(mx + 2, my) != before; }))
        << "the pointer is drawn where the mouse is";
    point_at(mx + 4, my);
    EXPECT_TRUE(wait_until([&] { return screen_->colours(mx + 2, my) == before; }))
        << "and leaves the cell it left";

    // A book, typed with real key events and accepted with Alt+A.
    xdotool("key m");
    ASSERT_TRUE(wait_for_text("Return to Main Menu"));
    xdotool("key a");
    ASSERT_TRUE(wait_for_text("Number of Books:  0"));
    xdotool("type --delay 15 0123456789012");
    xdotool("key Return");
    xdotool("type --delay 15 'X Title'");
    ASSERT_TRUE(wait_for_text("X Title"));
    xdotool("key alt+a");
    ASSERT_TRUE(wait_for_text("Number of Books:  1")) << "Alt+A pushed Accept:\n"
                                                      << screen_->row(25);
    xdotool("key Escape");
    ASSERT_TRUE(wait_until([&] { return !screen_->contains("Add Books"); }));
    ASSERT_TRUE(wait_for_text("EXit to DOS"));

    // A real click opens a menu.
    auto [bx, by] = screen_->find("Book Maintenance");
    ASSERT_GT(bx, 0);
    point_at(bx + 6, by);
    xdotool("click 1");
    ASSERT_TRUE(wait_for_text("Return to Main Menu")) << "the click opened Book Maintenance";

    // The keyboard leaves the program: Alt+F3, which xterm sends marked as its own once
    // asked (unmarked it would have the bytes of a cursor position report, never a key).
    xdotool("key m");
    ASSERT_TRUE(wait_until([&] { return !screen_->contains("Return to Main Menu"); }));
    xdotool("key alt+F3");
    ASSERT_TRUE(wait_for_text("Do you really want to exit Tomehold?")) << "Alt+F3 asks";
    xdotool("key Return");
    ASSERT_TRUE(wait_until([&] { return fs::exists(dir + "/done"); }))
        << "the program and the query after it ended";
    EXPECT_EQ(slurp("status"), "0\n");
    std::string was = slurp("before.txt"), is = slurp("after.txt");
    EXPECT_NE(was.find("1036 2"), std::string::npos) << "a default xterm:\n" << was;
    EXPECT_EQ(is, was) << "the terminal's settings are as they were";

    dbtable t("th", 0, 8192);
    ASSERT_EQ(t.reccount(), 1);
    char* isbn = t.getfield(0, 1);
    char* title = t.getfield(0, 2);
    ASSERT_NE(isbn, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(isbn).substr(0, 13), "0123456789012");
    EXPECT_EQ(std::string(title).substr(0, 7), "X Title");
    delete[] isbn;
    delete[] title;
}

}  // namespace
