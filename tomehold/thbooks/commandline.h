// commandline: thbooks's command line. Options may come before or after the command's words;
// "--" ends them (for a text that begins with '-').
//
//   thbooks [-C DIR] [--csv | --json] COMMAND [ARGUMENTS]
//   thbooks [COMMAND] --help, thbooks --version
//
// -C DIR works as if thbooks had been started in DIR (its store, and file names given), as
// git's -C does (cli/folder.h); --csv and --json choose the output of the listings
// (outformat.h); --record N names a book by its record number (from 0) in place of its ISBN,
// for show, edit and delete (two books of one ISBN are told apart so); --from is a TEXT for
// list and a DATE for log and report usage; the other options belong to some commands. Each
// command says in its table entry (commands.h) which it takes.
#pragma once

#include <cstdint>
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
    bool any = false;      // --any
    bool nearest = false;  // --nearest: letters code page 437 lacks as its nearest
    std::string by;        // --by: "isbn", "title", or empty (record order)
    std::string from;      // --from
    bool hasfrom = false;
    int32_t record = -1;   // --record N: the book named by its record number instead of its ISBN
    bool update = false;   // --update
    std::string encoding;  // --encoding: as given, empty for none
    std::string to;        // --to DATE
    bool hasto = false;
    int32_t days = -1;  // --days N
    std::string price;  // --price TEXT
    bool hasprice = false;
    std::string date;               // --date DATE
    bool beyondstock = false;       // --beyond-stock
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
    takesrecord = 16,  // --record N in place of the ISBN argument
    takesupdate = 32,
    takesencoding = 64,
    takesnearest = 128,
    takesto = 256,         // --to DATE
    takesdays = 512,       // --days N
    takesprice = 1024,     // --price TEXT
    takesdate = 2048,      // --date DATE
    takesbeyond = 4096,    // --beyond-stock
    takesfromdate = 8192,  // --from DATE (not --from TEXT)
};

// Reads the command line; false, with the line to say, when it is wrong.
bool parsecommandline(int argc, char** argv, invocation* inv, std::string* why);
