// reportfiles: a report saved beside the books, as text and as CSV, under names that carry
// the date: STEM-YYYY-MM-DD.txt and STEM-YYYY-MM-DD.csv, or, when either is taken,
// STEM-YYYY-MM-DD-2.txt and .csv, -3 and on. A saved report never replaces a file: each is
// written whole under a name of its own, synced, and only then given its name by a link,
// which the system refuses when the name exists; a failure leaves no file behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Today's date as YYYYMMDD, by the local clock.
int32_t todaydate();

struct savedreport {
    bool ok = false;
    std::string text, csv;  // the names given, when ok
    std::string why;        // the reason, when not ("reorder-2027-01-02.txt: No space left on
                            // device")
};

// The report's text and CSV saved in the current folder under the first free pair of names
// for stem ("reorder") and date (YYYYMMDD).
savedreport savereport(const std::string& stem, int32_t date, std::string_view text,
                       std::string_view csv);
