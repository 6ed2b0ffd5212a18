// The key probe under a real shell in tmux, tmux itself in the harness's terminal: Ctrl+Z
// stops it as the shell's job, with the terminal given back, and fg resumes and redraws it.
// tmux tells the pane's modes (its formats); the screen is read through the harness. Skips
// where tmux or sh is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/e2e/probe_screen.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::on_path;

class InTmux : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"tmux", "sh"})
            if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed";
        socket_ = "korva-e2e-" + std::to_string(getpid());
        config_ = folder_ / "tmux.conf";
        std::ofstream(config_) << "set -g status off\n"
                                  "set -g escape-time 0\n"
                                  "set -g default-terminal tmux-256color\n";
        s_ = std::make_unique<e2e::pty_session>(
            "/usr/bin/env",
            std::vector<std::string>{"tmux", "-L", socket_, "-f", config_, "new-session", "sh"});
        ASSERT_TRUE(s_->wait_until([&] { return pane("#{pane_current_command}") == "sh"; }))
            << "tmux did not start a shell:\n"
            << s_->screen_text();
    }
    void TearDown() override {
        if (!socket_.empty())
            std::system(("tmux -L " + socket_ + " kill-server 2>/dev/null").c_str());
        s_.reset();
    }
    // A format of the pane, as tmux tells it.
    std::string pane(const std::string& format) {
        std::string out;
        std::string cmd = "tmux -L " + socket_ + " display -p '" + format + "' 2>/dev/null";
        if (FILE* f = ::popen(cmd.c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, f)) out += buf;
            ::pclose(f);
        }
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    bool pane_is(const std::string& format, const std::string& value) {
        return s_->wait_until([&] { return pane(format) == value; });
    }

    test_support::temp_folder folder_;  // the configuration file
    std::string socket_, config_;
    std::unique_ptr<e2e::pty_session> s_;
};

TEST_F(InTmux, CtrlZStopsTheProgramAsAJobAndFgResumesAndRedrawsIt) {
    e2e::pty_session& s = *s_;
    s.type(probe::path() + "\r");
    ASSERT_TRUE(probe::started(s)) << s.screen_text();
    // alternate screen, any-motion mouse reports in the SGR form, cursor shown
    const std::string modes = "#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag}";
    ASSERT_TRUE(pane_is(modes, "1 1 1 1")) << pane(modes);
    s.key("k");
    ASSERT_TRUE(probe::wait_keys(s, 1));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        s.key("Ctrl+Z");
        ASSERT_TRUE(s.wait_for_text("Stopped")) << "the shell's job is stopped:\n"
                                                << s.screen_text();
        EXPECT_TRUE(pane_is("#{pane_current_command}", "sh"));
        EXPECT_TRUE(pane_is(modes, "0 0 0 1")) << "modes off: " << pane(modes);
        EXPECT_FALSE(s.contains("KORVA key probe")) << "the shell's screen";
        s.type("clear; fg\r");
        ASSERT_TRUE(probe::started(s)) << "drawn anew:\n" << s.screen_text();
        EXPECT_TRUE(pane_is(modes, "1 1 1 1")) << pane(modes);
        EXPECT_TRUE(s.wait_until([&] { return probe::key_count(s) == round; }))
            << "Ctrl+Z is no key:\n"
            << s.screen_text();
        s.key("k");
        ASSERT_TRUE(probe::wait_keys(s, round + 1)) << "the keyboard works again";
    }
    s.key("Esc");
    ASSERT_TRUE(probe::wait_keys(s, 4));
    s.key("Esc");
    EXPECT_TRUE(pane_is("#{pane_current_command}", "sh")) << "ended";
    EXPECT_TRUE(pane_is(modes, "0 0 0 1")) << pane(modes);
}

}  // namespace
