/*
 * Holds the two tables that drive the program, the texts made from them, and the entry that runs a
 * command. The parser matches words, options and argument counts against the same tables that the
 * usage and help texts are built from, so what is accepted and what is printed change together.
 * thbooks() parses first, answers --version and --help without entering the store's folder, then
 * enters it and calls the function in the command's entry.
 */
#include "tomehold/thbooks/commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/folder.h"
#include "cli/standard.h"

// Each entry gives the words, the arguments as shown, the option bits, the least and most
// arguments (-1 for no limit), the help text and the function. The last true, on export and
// import, marks arguments that are file names. The order here is the order of the usage text and
// of the lookup.
const command kCommandTable[] = {
    {"list", "", takesformat | takesby | takesfrom, 0, 0,
     "Lists every book, in the order stored, or in ISBN or title order from the first key at "
     "or after TEXT.",
     listbooks},
    {"find", "TEXT", takesformat | takesany, 1, -1,
     "Finds the book whose ISBN is TEXT (in any written form, as ISBN-10 or ISBN-13) and the "
     "books whose title begins with TEXT, through the indexes.",
     findbooks},
    {"show", "ISBN | --record N", takesformat | takesrecord, 1, 1,
     "Shows every field of one book, labelled as the Add Books form names it.", showbook},
    {"report reorder", "", takesformat, 0, 0,
     "The books to order, by title: those whose copies on hand and on order together are at or "
     "below their reorder point, with how many to order.",
     reorderreport},
    {"report inventory", "", takesformat, 0, 0,
     "The books with copies on hand, their price and value, by title, and the totals of each "
     "currency.",
     inventoryreport},
    {"export", "[FILE]", takesformat, 0, 1,
     "Every book as CSV (or JSON), for a spreadsheet: on standard output or into FILE.",
     exportbooks, true},
    {"import", "FILE", takesupdate | takesencoding | takesnearest, 1, 1,
     "Books from a CSV file, such as a supplier's list or a spreadsheet's (- is standard "
     "input).",
     importbooks, true},
    {"edit", "(ISBN | --record N) FIELD=VALUE...", takesrecord, 2, -1,
     "Changes fields of one book, each FIELD named as the table names it or as the Add Books "
     "form labels it.",
     editbook},
    {"delete", "ISBN | --record N", takesrecord, 1, 1,
     "Deletes one book, as dBASE deletes a record.", deletebook},
    {"rewrite isbns", "", 0, 0, 0,
     "Rewrites the ISBNs stored with hyphens or spaces to their digits, each book through the "
     "journal.",
     rewriteisbns},
    {"setting", "[editions [on|off]]", 0, 0, 2,
     "Shows the books' settings (TH.INI), or sets one: editions on lets books share a title.",
     changesetting},
    {"sell", "ISBN [COPIES]", takesprice | takesdate | takesbeyond, 1, 2,
     "A sale of COPIES (1 unless given) of the book, as on tomehold's Book Transactions screen: "
     "Books on Hand less the copies, the sale recorded in THLOG.DBF.",
     sellbooks},
    {"receive", "ISBN [COPIES]", takesprice | takesdate, 1, 2,
     "The receipt of an order: Books on Hand plus the copies, Books on Order less them (never "
     "below 0), recorded in THLOG.DBF.",
     receivebooks},
    {"return", "ISBN [COPIES]", takesprice | takesdate, 1, 2,
     "A return by a customer: Books on Hand plus the copies, recorded in THLOG.DBF.", returnbooks},
    {"order", "ISBN [COPIES]", takesprice | takesdate, 1, 2,
     "An order placed: Books on Order plus the copies, recorded in THLOG.DBF.", orderbooks},
    {"count", "ISBN COPIES", takesdate, 2, 2,
     "A count after a stock-take: Books on Hand set to COPIES, recorded in THLOG.DBF.", countbooks},
    {"log", "", takesformat | takesfromdate | takesto, 0, 0,
     "The transactions of THLOG.DBF in the order made, of the days asked for (every day "
     "without them).",
     listlog},
    {"report usage", "", takesformat | takesfromdate | takesto | takesdays, 0, 0,
     "Per book sold in the period (the last 90 days unless asked for): the copies sold, sold "
     "per month, on hand, and the months of stock left at that rate, the most sold first.",
     usagereport},
};
const size_t kCommands = sizeof kCommandTable / sizeof kCommandTable[0];

// The order sets how options are listed and which one a refusal names first. --from has two rows,
// one for each meaning, and a command's bits pick the one shown. The true on --record says that
// the arguments' text already shows it. A bit without a row here would be refused with no name.
const commandoption kOptionTable[] = {
    {takesformat, "--csv | --json", "--csv or --json", "the output for programs: CSV, or JSON"},
    {takesby, "--by isbn|title", "--by", "in the order of the ISBN or of the title index"},
    {takesfrom, "--from TEXT", "--from", "from the first key at or after TEXT"},
    {takesany, "--any", "--any", "then the other books holding TEXT in any field, in any case"},
    {takesupdate, "--update", "--update",
     "a row of a stored ISBN changes that book, instead of a refusal"},
    {takesencoding, "--encoding NAME", "--encoding",
     "its encoding, without a byte order mark: windows-1252 or latin-1"},
    {takesrecord, "--record N", "--record",
     "the book of record number N (from 0) in place of its ISBN", true},
    {takesnearest, "--nearest", "--nearest",
     "a letter code page 437 lacks as the nearest letters it has, instead of a refusal"},
    {takesfromdate, "--from DATE", "--from", "from the day DATE (YYYY-MM-DD) on"},
    {takesto, "--to DATE", "--to", "up to the day DATE, included"},
    {takesdays, "--days N", "--days", "the last N days, today included"},
    {takesprice, "--price PRICE", "--price", "the price it was made at, when not the book's"},
    {takesdate, "--date DATE", "--date", "the day it was made, when not today (YYYY-MM-DD)"},
    {takesbeyond, "--beyond-stock", "--beyond-stock", "sells more copies than are on hand"},
};
const size_t kCommandOptions = sizeof kOptionTable / sizeof kOptionTable[0];

// For show this gives "thbooks [-C DIR] [--csv | --json] show ISBN | --record N".
std::string synopsis(const command& c) {
    std::string s = "thbooks [-C DIR]";
    for (size_t o = 0; o < kCommandOptions; ++o) {
        // The format options go before the command's words, so they have a pass of their own; the
        // second pass must skip them or they would appear twice.
        if (kOptionTable[o].bit == takesformat && (c.options & takesformat))
            s += fmt::format(" [{}]", kOptionTable[o].synopsis);
    }
    s += fmt::format(" {}", c.words);
    for (size_t o = 0; o < kCommandOptions; ++o) {
        if (kOptionTable[o].bit != takesformat && !kOptionTable[o].inargs &&
            (c.options & kOptionTable[o].bit))
            s += fmt::format(" [{}]", kOptionTable[o].synopsis);
    }
    if (c.args[0] != '\0') s += fmt::format(" {}", c.args);
    return s;
}

std::string usagetext() {
    std::string s;
    // "usage:" and the blanks that replace it are both six columns wide, which keeps the command
    // lines aligned.
    for (size_t c = 0; c < kCommands; ++c)
        s += fmt::format("{} {}\n", c == 0 ? "usage:" : "      ", synopsis(kCommandTable[c]));
    s += "       thbooks --help | --version\n"
         "\n"
         "-C DIR works as if started in DIR (without it, TOMEHOLD_DIR names the folder).\n"
         "`thbooks COMMAND --help` tells what a command does; thbooks(1) tells the rest.\n";
    return s;
}

namespace {

// text in lines of at most width columns, broken at spaces.
std::string wrapped(std::string_view text, size_t width) {
    std::string out, line;
    while (!text.empty()) {
        // Without a space left, sp is npos and the word is all the rest. The next line must test
        // for that: npos + 1 is 0, which would give the same text again and never end the loop.
        const size_t sp = text.find(' ');
        const std::string_view word = text.substr(0, sp);
        text = sp == std::string_view::npos ? std::string_view() : text.substr(sp + 1);
        // The 1 is the joining space. At width 79, a line of 70 takes a word of 8 but not one of
        // 9. A word longer than the width is not split; it gets a line to itself.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(word);
    }
    // The last line is still in `line` when the words run out, so it is added here.
    return out + line + "\n";
}

}  // namespace

std::string commandhelp(const command& c) {
    // wrapped already ends its text with a line break, so the one after it leaves a blank line
    // before the options.
    std::string s = fmt::format("usage: {}\n\n{}\n", synopsis(c), wrapped(c.does, 79));
    // -C is not in kOptionTable, since every command accepts it, so its row is put in by hand.
    std::vector<std::pair<std::string, std::string>> lines = {
        {"-C DIR", "works as if started in DIR (without it, in TOMEHOLD_DIR)"}};
    for (size_t o = 0; o < kCommandOptions; ++o)
        if (c.options & kOptionTable[o].bit)
            lines.emplace_back(kOptionTable[o].synopsis, kOptionTable[o].does);
    // The width is known only once all rows are gathered. For sell the widest is "--beyond-stock"
    // with 14 characters, so "-C DIR" is padded with 8 blanks.
    size_t widest = 0;
    for (const auto& [name, does] : lines) widest = std::max(widest, name.size());
    for (const auto& [name, does] : lines) s += fmt::format("  {:<{}}  {}\n", name, widest, does);
    return s;
}

int thbooks(int argc, char** argv) {
    invocation inv;
    std::string why;
    // A refusal once the command is known prints that command's usage alone, otherwise the whole
    // list. The joined string is a temporary, but it lives until fprintf returns, so its c_str()
    // holds.
    if (!parsecommandline(argc, argv, &inv, &why)) {
        std::fprintf(stderr, "thbooks: %s\n%s", why.c_str(),
                     inv.cmd != nullptr ? ("usage: " + synopsis(*inv.cmd) + "\n").c_str()
                                        : usagetext().c_str());
        return kExitUnusable;
    }
    // Tested before anything uses cmd, which is null with --version and may be null with --help.
    // Past both tests the parser has made sure that cmd is set and its argument count fits, and
    // the commands rely on that when they read args[0].
    if (inv.version)
        return cli::printandend("thbooks", cli::versionline("thbooks", "tomehold"), kExitUnusable);
    if (inv.help)
        return cli::printandend("thbooks", inv.cmd ? commandhelp(*inv.cmd) : usagetext(),
                                kExitUnusable);
    // Must come before the command runs, since the store and relative file names are found from
    // the folder entered.
    if (!inv.dir.enter(&why)) {
        std::fprintf(stderr, "thbooks: %s\n", why.c_str());
        return kExitUnusable;
    }
    // Named by TOMEHOLD_DIR, the books' folder is not where the user's files are.
    if (inv.dir.fromenvironment() && inv.cmd->filenames)
        for (std::string& a : inv.args) a = cli::fromfolder(inv.dir.startedin(), a);
    // The command runs first, as an argument of endstdout, which then gets its exit status.
    return cli::endstdout("thbooks", inv.cmd->run(inv), kExitUnusable);
}
