/*
 * Sends a command's failures to standard error with kExitUnusable, and turns command-line UTF-8
 * into the store's bytes through fromutf8.
 */
#include "tomehold/thbooks/cmdsupport.h"

#include <cstdio>

#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/commands.h"

int unusable(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return kExitUnusable;
}

bool commandtext(const std::string& utf8, const char* what, std::string* cp437) {
    textin t = fromutf8(utf8);
    if (t.fault == textfault::none) {
        *cp437 = t.bytes;
        return true;
    }
    std::fprintf(stderr, "thbooks: %s %s\n", what, faultwords(t).c_str());
    return false;
}

int endoutput(outfile& out, bool readok, const std::string& readerror, int status) {
    if (!readok) {
        // A failed read outranks the status the command reached, and its output is abandoned
        // rather than finished.
        out.abandon();
        return unusable(readerror);
    }
    std::string why;
    if (!out.finish(&why)) return unusable("thbooks: " + why);
    return status;
}
