// thbooks setting [NAME [VALUE]]: the settings of the books in the folder (TH.INI,
// tomehold/store/storesettings.h): every setting, one, or one set. Setting one holds the store as
// the other writers do (refused while a tomehold has the books open, so every program on the
// store follows the same settings), writes the file whole, and says what it was and what it
// is ("editions: off -> on"). A damaged file is said and written anew; a file missing is the
// defaults, written once one is set.
//
//   editions on|off   several books may share a title
#include <cstdio>
#include <string>

#include "tomehold/store/storesettings.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/writersession.h"

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

const char* onoff(bool on) {
    return on ? "on" : "off";
}

}  // namespace

int changesetting(const invocation& inv) {
    if (!inv.args.empty() && lower(inv.args[0]) != "editions")
        return unusable("thbooks: setting: no setting \"" + inv.args[0] +
                        "\" (the settings are editions)");
    const storesettingsread now = readstoresettings();
    if (inv.args.size() < 2) {
        if (!now.ok) return unusable("thbooks: " + now.why + "; " + kSettingsRemedy);
        std::printf("editions: %s\n", onoff(now.settings.editions));
        return kExitDone;
    }
    const std::string value = lower(inv.args[1]);
    if (value != "on" && value != "off")
        return unusable("thbooks: setting: editions is on or off, not \"" + inv.args[1] + "\"");

    writersession store;
    if (!store.openandsay(true)) return kExitUnusable;
    // Read again under the store's lock: the settings the session found.
    const storesettingsread was = readstoresettings();
    storesettings s = was.ok ? was.settings : storesettings{};
    const bool before = s.editions;
    s.editions = value == "on";
    if (was.ok && was.present && before == s.editions) {
        std::printf("editions: %s, as it was\n", onoff(before));
        return kExitDone;
    }
    std::string why;
    if (!store.setsettings(s, &why)) return unusable("thbooks: " + why);
    if (!was.ok) std::printf("%s was damaged (%s); written anew\n", kSettingsFile, was.why.c_str());
    std::printf("editions: %s -> %s\n", was.ok ? onoff(before) : "?", onoff(s.editions));
    if (!s.editions) {
        const int32_t shared = store.sharedtitles();
        if (shared > 0) {
            std::printf(
                "%d %s shared by several books: they stay, and no new book may share a "
                "title\n",
                int(shared), shared == 1 ? "title is" : "titles are");
        }
    }
    return kExitDone;
}
