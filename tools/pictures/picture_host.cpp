// The picture host: in place of the terminal host, it drives a program through the steps of a
// file and writes pictures of its screen, an 80 by 25 colour display with a mouse. Linked
// into a real program, it makes the pictures of the guides (scripts/make-pictures).
//
//   KORVA_PICTURE_STEPS  the steps file (tools/pictures/steps.h)
//   KORVA_PICTURE_DIR    where the pictures are written
//   KORVA_PICTURE_FONT   the console font they are drawn in (tools/pictures/psf_font.h)
//
// The run fails, with a message on standard error and exit status 2, when one of these is
// missing or wrong, when a picture cannot be made, when the steps run out while the program
// waits for input, and when the program ends with steps left over: the steps must fit the
// program exactly.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "tools/pictures/png_file.h"
#include "tools/pictures/psf_font.h"
#include "tools/pictures/steps.h"
#include "tools/pictures/vga_picture.h"

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "pictures: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

std::string setting(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') fail(std::string(name) + " is not set");
    return v;
}

class picture_host final : public pc::host {
  public:
    picture_host() : dir_(setting("KORVA_PICTURE_DIR")) {
        std::string error;
        std::optional<std::vector<picture_step>> steps =
            read_steps(setting("KORVA_PICTURE_STEPS"), error);
        if (!steps) fail(error);
        steps_ = std::move(*steps);
        font_ = psf_font::load(setting("KORVA_PICTURE_FONT"), error);
        if (!font_) fail(error);
    }
    ~picture_host() override {
        pc::detach_host(this);
        if (next_ < steps_.size())
            fail("the program ended before line " + std::to_string(steps_[next_].line) + ": " +
                 steps_[next_].words);
    }

    bool has_colour() override { return true; }
    bool has_mouse() override { return true; }
    bool can_show(int rows, int cols) override { return rows <= 25 && cols <= 80; }
    void show(const pc::frame& f) override { screen_ = pc::frame_copy::of(f); }
    void sleep(int) override {}

    // Input is there at once, so a wait ends with the next step whatever its kind.
    void wait(pc::input_sink& input, pc::wait_kind) override {
        while (next_ < steps_.size()) {
            const picture_step& s = steps_[next_++];
            last_ = "line " + std::to_string(s.line) + ": " + s.words;
            if (!s.picture.empty()) {
                take(s.picture);
                continue;
            }
            for (const pc::input_event& e : s.events) input.post(e);
            return;
        }
        fail("the steps ran out while the program waits for input; last step: " + last_);
    }

  private:
    void take(const std::string& name) {
        std::string error;
        std::optional<picture> p = draw_vga(screen_, *font_, error);
        if (!p || !write_png(dir_ + "/" + name + ".png", *p, error)) fail(name + ": " + error);
    }

    std::string dir_;
    std::vector<picture_step> steps_;
    std::size_t next_ = 0;
    std::string last_ = "(none)";
    std::optional<psf_font> font_;
    pc::frame_copy screen_;
};

}  // namespace

pc::host* pc::make_default_host() {
    static picture_host h;
    return &h;
}
