// The host of a program run without a terminal (no controlling terminal, or no usable
// terminal description): nothing is shown, the display is 80 x 25 colour without a mouse,
// and a program that waits for input ends, since none can ever arrive: a message on
// standard error and exit status 1. A program that needs no input (one that ends early with
// a message) runs as usual.
#pragma once

#include <string>

#include "platform/host.h"

namespace pc::term {

class headless_host final : public host {
  public:
    explicit headless_host(std::string why) : why_(std::move(why)) {}
    ~headless_host() override { detach_host(this); }

    bool has_colour() override { return true; }
    bool has_mouse() override { return false; }
    bool can_show(int rows, int cols) override { return rows == 25 && cols == 80; }
    void show(const frame&) override {}
    void wait(input_sink&, wait_kind) override;
    void sleep(int ms) override;

  private:
    std::string why_;
};

// Ends the process: it waits for input that cannot come.
[[noreturn]] void no_input_without_terminal(const std::string& why);

}  // namespace pc::term
