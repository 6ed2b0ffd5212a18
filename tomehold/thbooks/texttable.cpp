/*
 * Lays rows out in aligned columns. add holds the first rows back so that measure can size the
 * columns from them; at kHeldRows they are printed and streaming_ is set, and later rows go
 * straight out at the widths then fixed. A table that stays shorter is printed by finish. A cell
 * wider than its column is cut by line.
 */
#include "tomehold/thbooks/texttable.h"

#include <algorithm>

#include "tomehold/thbooks/booktext.h"

namespace {

constexpr int kGap = 2;
constexpr int kNarrowest = 8;  // a shrinking column keeps at least this, or its heading
constexpr const char* kCut = "\u2026";

}  // namespace

texttable::texttable(std::vector<tablecolumn> columns, outfile& out, int width)
    : cols_(std::move(columns)), out_(out), width_(width) {}

void texttable::add(std::vector<std::string> cells) {
    cells.resize(cols_.size());
    if (streaming_) {
        line(cells);
        return;
    }
    held_.push_back(std::move(cells));
    if (held_.size() < kHeldRows) return;
    // Rows still to come may be wider than those held, so each column's most counts too; finish
    // has all the rows and goes by content alone.
    measure(false);
    for (const auto& row : held_) line(row);
    held_.clear();
    held_.shrink_to_fit();
    streaming_ = true;
}

// With no rows held nothing is printed, not even the headings.
void texttable::finish() {
    if (streaming_ || held_.empty()) return;
    measure(true);
    for (const auto& row : held_) line(row);
    held_.clear();
}

// The heading line goes first, once the widths are known.
void texttable::measure(bool bycontent) {
    widths_.assign(cols_.size(), 0);
    for (size_t c = 0; c < cols_.size(); ++c) {
        int w = int(std::string_view(cols_[c].head).size());
        if (!bycontent) w = std::max(w, cols_[c].most);
        for (const auto& row : held_) w = std::max(w, int(row[c].size()));
        widths_[c] = w;
    }
    fit();
    std::vector<std::string> heads;
    for (const tablecolumn& c : cols_) heads.emplace_back(c.head);
    line(heads);
}

void texttable::fit() {
    if (width_ <= 0) return;
    int total = kGap * (int(widths_.size()) - 1);
    for (int w : widths_) total += w;
    // Each turn takes one character from the widest column that may still shrink, so long columns
    // give way first: 30 and 20 with 5 too many become 25 and 20.
    while (total > width_) {
        int widest = -1;
        for (size_t c = 0; c < cols_.size(); ++c) {
            const int floor =
                std::max<int>(kNarrowest, int(std::string_view(cols_[c].head).size()));
            if (!cols_[c].shrinks || widths_[c] <= floor) continue;
            if (widest < 0 || widths_[c] > widths_[widest]) widest = int(c);
        }
        // No column can give more, so the table stays wider than width_.
        if (widest < 0) return;
        --widths_[widest];
        --total;
    }
}

void texttable::line(const std::vector<std::string>& cells) {
    std::string& out = out_.buffer();
    // The spaces of a left-aligned cell are written only when something follows them.
    size_t pending = 0;
    for (size_t c = 0; c < cols_.size(); ++c) {
        const std::string& cell = cells[c];
        const int w = widths_[c];
        const bool cut = int(cell.size()) > w;
        // The cut mark takes the last place: 12 characters in a width of 10 show as 9 and the
        // mark. A cut cell thus fills its column and gets no padding.
        const int shown = cut ? w - 1 : int(cell.size());
        if (c > 0) pending += kGap;
        if (cols_[c].number) pending += size_t(w - (cut ? w : shown));
        if (shown > 0 || cut) {
            out.append(pending, ' ');
            pending = 0;
        }
        // Cut before the conversion, while one byte is one column; in UTF-8 a character may take
        // several bytes.
        out += toutf8(std::string_view(cell).substr(0, size_t(std::max(shown, 0))));
        if (cut) out += kCut;
        if (!cols_[c].number) pending += size_t(w - (cut ? w : shown));
    }
    out += '\n';
    out_.flush();
}
