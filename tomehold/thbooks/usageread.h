// usageread: the Usage Report (tomehold/store/usage.h) of the store in the current folder, read
// as thbooks's readers read, beside a program that writes it: the transactions table read,
// and the book of each ISBN sold found through the ISBN index and copied out, under one hold
// of the store's reader lock, so that the report is of one state of the store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tomehold/store/usage.h"

// The report of period p into rows, the damaged records of THLOG.DBF left out counted in
// damaged; false, with the line to say, when the store cannot be read.
bool readusage(usageperiod p, std::vector<usagerow>* rows, int64_t* damaged, std::string* why);
