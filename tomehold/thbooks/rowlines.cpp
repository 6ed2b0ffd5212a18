#include "tomehold/thbooks/rowlines.h"

#include <algorithm>

void rowlines::stored(int32_t recno, long line) {
    if (!runs_.empty()) {
        run& last = runs_.back();
        if (recno == last.first + last.count && line == last.line + last.count) {
            ++last.count;
            return;
        }
        // A record before the last run's end is not one appended after it: kept apart, so
        // that the runs stay in order for the search.
        if (recno < last.first + last.count) return named(recno, line);
    }
    runs_.push_back({recno, 1, line});
}

void rowlines::named(int32_t recno, long line) {
    named_.emplace(recno, line);
}

long rowlines::lineof(int32_t recno) const {
    // The last run that begins at or before recno.
    auto it = std::upper_bound(runs_.begin(), runs_.end(), recno,
                               [](int32_t r, const run& x) { return r < x.first; });
    if (it != runs_.begin()) {
        const run& x = *std::prev(it);
        if (recno < x.first + x.count) return x.line + (recno - x.first);
    }
    auto n = named_.find(recno);
    return n == named_.end() ? 0 : n->second;
}
