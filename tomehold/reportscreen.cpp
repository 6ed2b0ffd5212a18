#include "tomehold/reportscreen.h"

#include <algorithm>
#include <cstring>

#include "korva/event_handler.h"
#include "korva/key.h"
#include "platform/cp437.h"
#include "tomehold/colours.h"
#include "tomehold/dialogs.h"
#include "tomehold/reportfiles.h"

namespace {

struct reportbutton {
    const char* label;
    int x;
};
constexpr reportbutton reportbuttons[] = {{"  ~Save  ", 26}, {" ~Close  ", 44}};

constexpr const char* kWords =
    " Alt+S: save as text and CSV beside the books   Esc: back to the menu";

// " Report Saved ": the names of the two files, and OK.
class savednotice : public dialog {
  public:
    explicit savednotice(const savedreport& r)
        : dialog(width(r), 10, colours().about, " Report Saved "), text(r.text), csv(r.csv) {
        okbutton((getwid() - 2) / 2 - 3, 7);
    }
    void display_info() override {
        const colourpair t = colours().about.text;
        centred(2, t.fg, t.bk, "The report is saved beside the books as");
        centred(4, t.fg, t.bk, text.c_str());
        centred(5, t.fg, t.bk, csv.c_str());
        display_buttons();
    }

  private:
    static int width(const savedreport& r) {
        return std::clamp(int(std::max(r.text.size(), r.csv.size())) + 6, 46, 78);
    }
    std::string text, csv;
};

bool startswith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

}  // namespace

reportlines::reportlines(std::string_view utf8, const std::vector<std::string>& more)
    : text(pc::utf8_to_cp437(utf8)) {
    if (!more.empty()) {
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += '\n';
        for (const std::string& m : more) text += pc::utf8_to_cp437(m) + "\n";
    }
    // The column heads, and what follows a blank line (the totals, a table apart, the lines
    // after the report), stand out; so does the first line, a heading or the only one.
    bool afterblank = true;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view l(text.data() + at, end - at);
        starts.push_back(uint32_t(at));
        heads.push_back(!l.empty() && (afterblank || startswith(l, "ISBN  ")));
        afterblank = l.empty();
        at = end + 1;
    }
    starts.push_back(uint32_t(at));  // one past the last line's end, as if a line followed
}

int32_t reportlines::linecount() {
    return int32_t(heads.size());
}

korva::viewline reportlines::line(int32_t n) {
    korva::viewline l;
    if (n < 1 || n > linecount()) return l;
    l.text = text.data() + starts[size_t(n - 1)];
    l.length = int32_t(starts[size_t(n)] - starts[size_t(n - 1)] - 1);
    if (heads[size_t(n - 1)]) {
        l.fg = colours().viewer.heading.fg;
        l.bk = colours().viewer.heading.bk;
    }
    return l;
}

reportscreen::reportscreen(const char* title, const std::string& stem, std::string text,
                           std::string csv, const std::vector<std::string>& more)
    : stem(stem), utf8(std::move(text)), csv(std::move(csv)), lines(utf8, more) {
    const auto& c = colours().viewer;
    const int rows = getscreenlen();
    setwindow(1, 2, getscreenwid(), rows - 2, c.frame.fg, c.frame.bk, 1);
    settitle(title, 2, c.title.fg, c.title.bk);
    setshadow(1, 4);
    setboundaries(1, 2, getscreenwid(), rows - 1);
    expanding(0);
    resizing(0);
    dragging(0);
    closing(1);
    iconcolor = colours().icons;
    const auto& b = colours().formbuttons;
    for (const reportbutton& rb : reportbuttons)
        addbutton(rb.label, rb.x, getlen() - 3, b.face.fg, b.face.bk, b.highlight.fg,
                  b.highlight.bk, b.hot);
    // The viewer fills the interior above the buttons, its place on its bottom frame.
    view.setview(2, 3, getscreenwid() - 2, rows - 7, c.frame.fg, c.frame.bk, c.text, 0);
    view.settitle("", 2, c.title.fg, c.title.bk);
    view.setsolidheader(0);
    view.setshadow(0, 0);
    view.closing(0);
    view.dragging(0);
    view.resizing(0);
    view.expanding(0);
    view.setsource(&lines);
}

reportscreen::~reportscreen() {
    view.closeview();
}

void reportscreen::display_info() {
    display_buttons();
}

int reportscreen::run() {
    setlastcmd(korva::command::none);
    setpushed(0);
    openwin();
    view.openview();
    const colourpair bar = colours().bars;
    absclearline(getscreenlen(), bar.fg, bar.bk);
    oScreen::writeat(1, getscreenlen(), bar.fg, bar.bk, kWords);
    while (getlastcmd() != korva::command::finished && getpushed() != close) {
        handle_events();
        if (getpushed() == save) {
            setpushed(0);
            savefiles();
        }
    }
    view.closeview();
    closewin();
    absclearline(getscreenlen(), bar.fg, bar.bk);
    return korva::command::finished;
}

void reportscreen::savefiles() {
    const savedreport r = savereport(stem, todaydate(), utf8, csv);
    if (!r.ok) {
        showerror(("The report is not saved: " + r.why).c_str());
        return;
    }
    savednotice notice(r);
    notice.run();
}

// The window's keys, then the viewer's; of the rest, the buttons take Enter, Space and their
// hot keys, and Tab moves between them (the arrows scroll the text).
int reportscreen::handle_key_event() {
    int r = oWindow::handle_key_event();
    if (r != korva::command::none) return r;
    const int k = getkeycode();
    switch (k) {
        case korva::keys::esc:
            return korva::command::finished;
        case korva::keys::tab:
            gonextbutton();
            return korva::command::next_button;
        case korva::keys::shift_tab:
            goprevbutton();
            return korva::command::prev_button;
        default:
            break;
    }
    r = view.handle_key_event();
    if (r != korva::command::none) return r;
    if (k == korva::keys::up || k == korva::keys::down || k == korva::keys::left ||
        k == korva::keys::right)
        return korva::command::none;
    return oButton::handle_key_event();
}

// A press on the viewer (its text, its scroll bar) is the viewer's; the rest the window's,
// then the buttons'.
int reportscreen::handle_mouse_event() {
    const int x = buttonx(), y = buttony();
    if (x >= view.getleft() && x <= view.getright() && y >= view.gettop() && y <= view.getbottom())
        return view.handle_mouse_event();
    return pass_press_inside([this] { return oButton::handle_mouse_event(); });
}

int reportscreen::handle_wheel_event() {
    return view.handle_wheel_event();
}
