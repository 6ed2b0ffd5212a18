// commands: what thbooks does, one entry a command. A command is named by one word or, for
// the reports, two; its entry says which options and how many arguments it takes, and the
// function that does it. Each function returns the exit status: done, some books or rows
// refused (each said on standard error), or the store unusable or held by another program.
#pragma once

#include <cstddef>

#include "tomehold/thbooks/commandline.h"

inline constexpr int kExitDone = 0, kExitRefused = 1, kExitUnusable = 2;

struct command {
    const char* words;     // "list", "report reorder"
    const char* synopsis;  // its arguments and options, for the usage text
    unsigned options;      // optionbit
    int minargs, maxargs;
    int (*run)(const invocation&);
};

// The readers: they open every file for reading only, beside a running tomehold.
int listbooks(const invocation& inv);
int findbooks(const invocation& inv);
int showbook(const invocation& inv);
int reorderreport(const invocation& inv);
int inventoryreport(const invocation& inv);
int exportbooks(const invocation& inv);
// The writers: they hold the store, as tomehold does.
int importbooks(const invocation& inv);
int editbook(const invocation& inv);
int deletebook(const invocation& inv);
// The counter's transactions, writers too.
int sellbooks(const invocation& inv);
int receivebooks(const invocation& inv);
int returnbooks(const invocation& inv);
int orderbooks(const invocation& inv);
int countbooks(const invocation& inv);
// The transactions table's readers.
int listlog(const invocation& inv);
int usagereport(const invocation& inv);

// The command table, kCommands entries.
extern const command kCommandTable[];
extern const size_t kCommands;

// thbooks itself: the command line read, the folder changed to, the command done.
int thbooks(int argc, char** argv);
