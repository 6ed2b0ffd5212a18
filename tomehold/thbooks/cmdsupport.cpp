/*
 * Gives the commands their common steps around the store: typed text is turned into the store's
 * bytes before any lookup, the period options become two dates, and the end of the output settles
 * the exit status. A step that fails says why on standard error itself, so the caller only returns
 * a status.
 */
#include "tomehold/thbooks/cmdsupport.h"

#include <cstdio>
#include <tuple>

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
    // A read that stopped abandons the output instead of finishing it, and the status passed in no
    // longer counts.
    if (!readok) {
        out.abandon();
        return unusable(readerror);
    }
    std::string why;
    if (!out.finish(&why)) return unusable("thbooks: " + why);
    return status;
}

bool commandperiod(const invocation& inv, bool every, usageperiod* p) {
    const int32_t today = logclock().date;
    *p = every ? usageperiod{19000101, 20991231} : lastdays(kUsageDays, today);
    if (inv.days > 0) *p = lastdays(inv.days, today);
    // Both ends are set anew, so a bound not given has its default before the loop parses over the
    // given one. Without `every`, --from alone with a day after today ends before it begins and is
    // refused below.
    if (inv.hasfrom || inv.hasto) *p = {19000101, every ? 20991231 : today};
    for (auto [given, text, at] :
         {std::tuple{inv.hasfrom, &inv.from, &p->from}, std::tuple{inv.hasto, &inv.to, &p->to}}) {
        if (given && !parsedate(*text, at)) {
            std::fprintf(stderr, "thbooks: a date is a day as YYYY-MM-DD, not \"%s\"\n",
                         text->c_str());
            return false;
        }
    }
    if (p->to < p->from) {
        std::fprintf(stderr, "thbooks: the period ends (%s) before it begins (%s)\n",
                     datetext(p->to).c_str(), datetext(p->from).c_str());
        return false;
    }
    return true;
}
