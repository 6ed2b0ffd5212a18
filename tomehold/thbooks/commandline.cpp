/*
 * Turns argv into an invocation in two passes. The loop sorts arguments into words and options,
 * noting each command-specific option as a bit in `given`; only then is the command looked up
 * among the words, since options may stand before it, and the bits, combinations and argument
 * count are checked against its table entry. A refusal inside the loop therefore leaves cmd null,
 * while a later one can have it set, which decides the usage text the caller prints.
 */
#include "tomehold/thbooks/commandline.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tomehold/thbooks/commands.h"

namespace {

// An option's value: "--by title" or "--by=title"; false when it has none.
bool value(int argc, char** argv, int& i, std::string_view name, std::string* out) {
    // "--by=title" gives "title", and "--from=" gives an empty text that still counts as a value,
    // which is why hasfrom is kept apart from from.
    std::string_view a = argv[i];
    if (a.size() > name.size() && a.substr(0, name.size()) == name && a[name.size()] == '=') {
        *out = std::string(a.substr(name.size() + 1));
        return true;
    }
    // The next argument is taken whatever it looks like, so "--from --csv" reads "--csv" as the
    // text. i is the caller's loop index, moved on so that the value is not read again as a word
    // or an option.
    if (i + 1 >= argc) return false;
    *out = argv[++i];
    return true;
}

// The '=' is required after the name, so "--total" is not taken for "--to".
bool named(std::string_view arg, std::string_view name) {
    return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                           arg[name.size()] == '=');
}

// The command whose words begin the positional arguments; the words are taken off.
const command* lookup(std::vector<std::string>& words) {
    // The first entry that matches wins, so an entry whose words begin another's must stand after
    // it.
    for (size_t c = 0; c < kCommands; ++c) {
        std::string_view name = kCommandTable[c].words;
        size_t used = 0;
        std::string joined;
        // Joins only as many words as the name could need: for "report usage", "report" has 6
        // characters of 12, so a second word is added and the joining stops.
        while (used < words.size() && joined.size() < name.size()) {
            joined += (used > 0 ? " " : "") + words[used];
            ++used;
        }
        if (joined != name) continue;
        // What is left in words is the command's arguments; when nothing matches, words stays as
        // it was.
        words.erase(words.begin(), words.begin() + long(used));
        return &kCommandTable[c];
    }
    return nullptr;
}

// The option of bits a refusal names: "--csv or --json".
const char* optionname(unsigned bits) {
    // With several bits set, the option that stands first in kOptionTable is the one named.
    for (size_t o = 0; o < kCommandOptions; ++o)
        if (bits & kOptionTable[o].bit) return kOptionTable[o].name;
    return "";
}

}  // namespace

bool parsecommandline(int argc, char** argv, invocation* inv, std::string* why) {
    std::vector<std::string> words;
    unsigned given = 0;
    bool csv = false, json = false, options = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // A lone "-" is a word, because import reads it as standard input. After "--" every
        // argument is a word.
        if (!options || a.empty() || a[0] != '-' || a == "-") {
            words.emplace_back(a);
        } else if (a == "--") {
            options = false;
        } else if (a == "-h" || a == "--help") {
            inv->help = true;
        } else if (a == "--version") {
            inv->version = true;
        } else if (inv->dir.take(argc, argv, i)) {
            if (inv->dir.missing()) {
                *why = "-C needs a folder";
                return false;
            }
        } else if (a == "--csv") {
            csv = true;
            given |= takesformat;
        } else if (a == "--json") {
            json = true;
            given |= takesformat;
        } else if (a == "--any") {
            inv->any = true;
            given |= takesany;
        } else if (a == "--nearest") {
            inv->nearest = true;
            given |= takesnearest;
        } else if (a == "--update") {
            inv->update = true;
            given |= takesupdate;
        } else if (named(a, "--by")) {
            if (!value(argc, argv, i, "--by", &inv->by) ||
                (inv->by != "isbn" && inv->by != "title")) {
                *why = "--by takes isbn or title";
                return false;
            }
            given |= takesby;
        } else if (named(a, "--from")) {
            if (!value(argc, argv, i, "--from", &inv->from)) {
                *why = "--from needs a text";
                return false;
            }
            inv->hasfrom = true;
            given |= takesfrom;
        } else if (named(a, "--encoding")) {
            if (!value(argc, argv, i, "--encoding", &inv->encoding)) {
                *why = "--encoding needs a name";
                return false;
            }
            given |= takesencoding;
        } else if (named(a, "--to")) {
            if (!value(argc, argv, i, "--to", &inv->to)) {
                *why = "--to needs a date";
                return false;
            }
            inv->hasto = true;
            given |= takesto;
        } else if (named(a, "--days")) {
            std::string n;
            char* end = nullptr;
            const long v =
                value(argc, argv, i, "--days", &n) ? std::strtol(n.c_str(), &end, 10) : -1;
            // n stays empty when the value is missing, and *end is not the terminator for "12x". A
            // number too large for long comes back from strtol as its limit, so the range refuses
            // it too.
            if (n.empty() || end == nullptr || *end != '\0' || v < 1 || v > 36500) {
                *why = "--days takes a number of days (1 to 36500)";
                return false;
            }
            inv->days = int32_t(v);
            given |= takesdays;
        } else if (named(a, "--price")) {
            if (!value(argc, argv, i, "--price", &inv->price)) {
                *why = "--price needs a price";
                return false;
            }
            inv->hasprice = true;
            given |= takesprice;
        } else if (named(a, "--date")) {
            if (!value(argc, argv, i, "--date", &inv->date)) {
                *why = "--date needs a date";
                return false;
            }
            given |= takesdate;
        } else if (a == "--beyond-stock") {
            inv->beyondstock = true;
            given |= takesbeyond;
        } else if (named(a, "--record")) {
            std::string n;
            char* end = nullptr;
            const long v =
                value(argc, argv, i, "--record", &n) ? std::strtol(n.c_str(), &end, 10) : -1;
            // 0 is a valid record, so -1 is what marks --record as not given.
            if (n.empty() || end == nullptr || *end != '\0' || v < 0 || v > INT32_MAX) {
                *why = "--record takes a record number (0 or more)";
                return false;
            }
            inv->record = int32_t(v);
            given |= takesrecord;
        } else {
            *why = fmt::format("unknown option {}", a);
            return false;
        }
    }
    // Returns before the lookup, so cmd is still null here.
    if (inv->version) return true;
    // Copied before lookup takes the words off: for "thbooks list" words is empty afterwards,
    // though a command was given.
    const std::string first = words.empty() ? "" : words.front();
    inv->cmd = lookup(words);
    // Help needs no arguments or fitting options, so "sell --help" passes without an ISBN. With an
    // unknown command it goes on to be refused below.
    if (inv->help && (first.empty() || inv->cmd != nullptr)) return true;
    if (csv && json) {
        *why = "--csv and --json exclude each other";
        return false;
    }
    inv->format = csv ? outformat::csv : json ? outformat::json : outformat::table;
    if (first.empty()) {
        *why = "no command given";
        return false;
    }
    // The second words of report and rewrite are written out here by hand, so a new report in
    // kCommandTable has to be added to this text as well.
    if (inv->cmd == nullptr) {
        *why = first == "report"    ? "report takes reorder, inventory or usage"
               : first == "rewrite" ? "rewrite takes isbns"
                                    : "unknown command " + first;
        return false;
    }
    const command& c = *inv->cmd;
    // --from is a date for the commands that take days.
    if ((given & takesfrom) && (c.options & takesfromdate))
        given = (given & ~takesfrom) | takesfromdate;
    // The bits left over are options the command does not take. "log --from DATE" has had 8 turned
    // into 8192, which log takes, so nothing is left; "sell --from X" keeps 8 and is refused by
    // name.
    if (const unsigned extra = given & ~c.options; extra != 0) {
        *why = fmt::format("{} takes no {}", c.words, optionname(extra));
        return false;
    }
    if (inv->hasfrom && inv->by.empty() && (c.options & takesby) != 0) {
        *why = "--from needs --by isbn or --by title";
        return false;
    }
    // Has to be refused here, because commandperiod would let --from or --to replace the days
    // without a word.
    if (inv->days > 0 && (inv->hasfrom || inv->hasto)) {
        *why = "--days and --from or --to exclude each other";
        return false;
    }
    // --record takes the place of the first argument, the ISBN.
    const int n = int(words.size()) + (inv->record >= 0 ? 1 : 0);
    // "show --record 5" counts as one argument and fits 1 to 1, while "show ISBN --record 5"
    // counts as two and is refused. A negative maxargs sets no upper limit.
    if (n < c.minargs || (c.maxargs >= 0 && n > c.maxargs)) {
        *why = c.args[0] != '\0' ? fmt::format("{} takes {}", c.words, c.args)
                                 : fmt::format("{} takes no arguments", c.words);
        return false;
    }
    inv->args = std::move(words);
    return true;
}
