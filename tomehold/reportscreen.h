// reportscreen: a report of Book Reports on the screen: its text in a viewer (oView) inside a
// window over the working area, and below it the buttons Save, which saves the report beside
// the books as text and as CSV and says the names of the files (reportfiles.h), and Close.
//
// Keys: the viewer's (Up, Down, PgUp, PgDn, Home, End, Left, Right, Ctrl+Left, Ctrl+Right);
// Alt+S saves, Alt+C, Esc, Alt+F3 or the close box leave; Tab moves between the buttons and
// Enter or Space pushes the highlighted one (Save, at first). Mouse: the viewer's scroll bar
// and the wheel, the buttons. The text is the one thbooks writes for the same report, shown
// in code page 437; the column heads and the totals stand out in the heading colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korva/obutton.h"
#include "korva/oview.h"

// A text's lines for the viewer, the text kept once with where each line starts.
class reportlines : public korva::viewsource {
  public:
    // The text (UTF-8, lines ended by line feeds) as code page 437, then the lines of more
    // (each shown as a line, under a blank one, in the heading colours when it is the first).
    explicit reportlines(std::string_view utf8, const std::vector<std::string>& more = {});
    int32_t linecount() override;
    korva::viewline line(int32_t n) override;

  private:
    std::string text;
    std::vector<uint32_t> starts;  // each line's first byte; one more for the end
    std::vector<bool> heads;       // each line in the heading colours
};

class reportscreen : public oButton {
  public:
    static constexpr int save = 1, close = 2;  // the buttons

    // The report under its title (" Re-Order Report "), its text and CSV as thbooks writes
    // them, saved under names that begin with stem ("reorder"); more: lines shown after the
    // text on the screen alone (the books left out).
    reportscreen(const char* title, const std::string& stem, std::string text, std::string csv,
                 const std::vector<std::string>& more = {});
    ~reportscreen() override;

    // Shows the report until it is left; each Save saves it and says where.
    int run() override;
    void display_info() override;
    int handle_key_event() override;
    int handle_mouse_event() override;
    int handle_wheel_event() override;

  private:
    void savefiles();

    std::string stem, utf8, csv;
    reportlines lines;
    korva::oView view;
};
