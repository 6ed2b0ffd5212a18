// commands: what thbooks does, one entry a command, as git's commands are: a command is named
// by one word or, for the reports, two; its entry holds its arguments, the options it takes,
// what it does in a line and the function that does it. The usage text, each command's
// --help and the synopsis of thbooks(1) (which a test holds against this table) are made
// from it. Each function returns the exit status: done, some books or rows refused (each
// said on standard error), or the store unusable or held by another program.
#pragma once

#include <cstddef>
#include <string>

#include "tomehold/thbooks/commandline.h"

inline constexpr int kExitDone = 0, kExitRefused = 1, kExitUnusable = 2;

struct command {
    const char* words;  // "list", "report reorder"
    const char* args;   // its arguments, for the usage text: "ISBN FIELD=VALUE..."
    unsigned options;   // optionbit
    int minargs, maxargs;
    const char* does;  // what it does, in a line for its --help
    int (*run)(const invocation&);
    // Whether its arguments are file names (of the folder it was started in).
    bool filenames = false;
};

// The options of the commands, in the order a usage shows them.
struct commandoption {
    unsigned bit;          // optionbit
    const char* synopsis;  // "--by isbn|title"
    const char* name;      // "--by", "--csv or --json": in a refusal
    const char* does;      // for the --help
    bool inargs = false;   // shown among a command's arguments ("ISBN | --record N")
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
int rewriteisbns(const invocation& inv);
int changesetting(const invocation& inv);
// The counter's transactions, writers too.
int sellbooks(const invocation& inv);
int receivebooks(const invocation& inv);
int returnbooks(const invocation& inv);
int orderbooks(const invocation& inv);
int countbooks(const invocation& inv);
// The transactions table's readers.
int listlog(const invocation& inv);
int usagereport(const invocation& inv);

// The command table, kCommands entries, and the options, kCommandOptions.
extern const command kCommandTable[];
extern const size_t kCommands;
extern const commandoption kOptionTable[];
extern const size_t kCommandOptions;

// "thbooks [-C DIR] [--csv | --json] list [--by isbn|title] [--from TEXT]".
std::string synopsis(const command& c);
// The usage text: a line of each command's synopsis, then how to learn more.
std::string usagetext();
// One command's --help: its synopsis, what it does, its options.
std::string commandhelp(const command& c);

// thbooks itself: the command line read, the folder changed to, the command done, its output
// written out (a failed write of it is said, exit status 2).
int thbooks(int argc, char** argv);
