// cmdsupport: what the commands share: their lines on standard error, a text from the
// command line as the store's bytes, and the end of their output.
#pragma once

#include <string>

#include "tomehold/store/usage.h"
#include "tomehold/thbooks/commandline.h"
#include "tomehold/thbooks/outfile.h"

// Says the line on standard error; the store unusable, or the command impossible.
int unusable(const std::string& line);

// A text given on the command line (UTF-8) as code page 437 bytes; false, said on standard
// error with what it is ("TEXT", "ISBN"), when the code page cannot hold it.
bool commandtext(const std::string& utf8, const char* what, std::string* cp437);

// The end of a command that read the store: its output written out, and the exit status:
// status, or unusable when the reading stopped (readerror, said) or the output could not
// be written (said).
int endoutput(outfile& out, bool readok, const std::string& readerror, int status);

// The days --from DATE, --to DATE and --days N name (YYYY-MM-DD, both included): without
// them, every day (`every`), or the last kUsageDays days up to today; with --days, the last N
// days; --from alone runs to the last day (`every`) or today, --to alone from the first day.
// False, said on standard error, for a date that is not one or a period that ends before it
// begins.
bool commandperiod(const invocation& inv, bool every, usageperiod* p);
