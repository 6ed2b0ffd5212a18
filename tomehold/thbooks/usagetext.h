// usagetext: the Usage Report (tomehold/store/usage.h) as thbooks report usage writes it and
// tomehold's Book Reports shows and saves it, one writer for both so that they never differ:
// in columns for people under a line that names the period ("No book was sold from ..."
// when none was), as CSV, or as JSON.
#pragma once

#include <vector>

#include "tomehold/store/usage.h"
#include "tomehold/thbooks/outfile.h"
#include "tomehold/thbooks/outformat.h"

void writeusage(outformat format, outfile& out, const usageperiod& p,
                const std::vector<usagerow>& rows);
