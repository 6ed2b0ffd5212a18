#include "tomehold/thbooks/commands.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

const command kCommandTable[] = {
    {"list", "[--by isbn|title] [--from TEXT]", takesformat | takesby | takesfrom, 0, 0, listbooks},
    {"find", "[--any] TEXT", takesformat | takesany, 1, -1, findbooks},
    {"show", "ISBN | --record N", takesformat | takesrecord, 1, 1, showbook},
    {"report reorder", "", takesformat, 0, 0, reorderreport},
    {"report inventory", "", takesformat, 0, 0, inventoryreport},
    {"export", "[FILE]", takesformat, 0, 1, exportbooks},
    {"import", "FILE", 0, 1, 1, importbooks},
    {"edit", "ISBN | --record N  FIELD=VALUE...", takesrecord, 2, -1, editbook},
    {"delete", "ISBN | --record N", takesrecord, 1, 1, deletebook},
};
const size_t kCommands = sizeof kCommandTable / sizeof kCommandTable[0];

int thbooks(int argc, char** argv) {
    invocation inv;
    std::string why;
    if (!parsecommandline(argc, argv, &inv, &why)) {
        std::fprintf(stderr, "thbooks: %s\n%s", why.c_str(), usagetext().c_str());
        return kExitUnusable;
    }
    if (inv.help) {
        std::fputs(usagetext().c_str(), stdout);
        return kExitDone;
    }
    if (!inv.dir.empty() && chdir(inv.dir.c_str()) != 0) {
        std::fprintf(stderr, "thbooks: %s: %s\n", inv.dir.c_str(), std::strerror(errno));
        return kExitUnusable;
    }
    return inv.cmd->run(inv);
}
