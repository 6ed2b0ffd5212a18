// commandline: thbooks's command line. Options may come before or after the command's words;
// "--" ends them (for a text that begins with '-').
//
//   thbooks [-C DIR] [--csv | --json] COMMAND [ARGUMENTS]
//   thbooks [COMMAND] --help, thbooks --version
//
// -C DIR works as if thbooks had been started in DIR (its store, and file names given), as
// git's -C does (cli/folder.h); --csv and --json choose the output of the listings
// (outformat.h); the other options belong to some commands. Each command says in its table
// entry (commands.h) which it takes.
#pragma once

#include <string>
#include <vector>

#include "cli/folder.h"
#include "tomehold/thbooks/outformat.h"

struct command;

// What the command line asks for.
struct invocation {
    const command* cmd = nullptr;  // also when the line is refused, once its words are known
    cli::folder dir;               // -C, or TOMEHOLD_DIR
    outformat format = outformat::table;
    bool any = false;  // --any
    std::string by;    // --by: "isbn", "title", or empty (record order)
    std::string from;  // --from
    bool hasfrom = false;
    bool update = false;            // --update
    std::string encoding;           // --encoding: as given, empty for none
    std::vector<std::string> args;  // the command's arguments, after its words
    bool help = false;              // -h, --help: the command's, or thbooks's without one
    bool version = false;           // --version
};

// The options a command takes, as bits.
enum optionbit : unsigned {
    takesformat = 1,
    takesany = 2,
    takesby = 4,
    takesfrom = 8,
    takesupdate = 16,
    takesencoding = 32,
};

// Reads the command line; false, with the line to say, when it is wrong.
bool parsecommandline(int argc, char** argv, invocation* inv, std::string* why);
