#include "tomehold/store/storenotes.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "tomehold/store/isbn.h"

namespace {

// Every linked entry of the index in key order, at most its key count of them.
void eachentry(keyindex& index, const std::function<void(const idxnode&)>& fn) {
    const int b = index.firstbucket();
    if (b > 255) return;
    idxnode n = index.readnode(index.head(b));
    for (int32_t left = index.keycount(); left > 0 && index.getstatus() == keyindex::kStatusOk;
         --left) {
        fn(n);
        if (n.next == keyindex::kNone) break;
        n = index.nextnode(n);
    }
}

}  // namespace

std::vector<int32_t> notindigitrecords(keyindex& isbns) {
    std::vector<int32_t> out;
    eachentry(isbns, [&](const idxnode& n) {
        if (notindigitform(std::string_view(n.key, strnlen(n.key, sizeof n.key))))
            out.push_back(n.recno);
    });
    return out;
}

int32_t sharedkeycount(keyindex& titles) {
    int32_t count = 0, run = 0;  // run: the entries of the key so far
    idxnode before;
    eachentry(titles, [&](const idxnode& n) {
        if (run > 0 && std::memcmp(before.key, n.key, sizeof n.key) == 0) {
            if (++run == 2) ++count;
        } else {
            run = 1;
        }
        before = n;
    });
    return count;
}

std::vector<std::string> storenotes(int32_t notindigits, int32_t sharedtitles,
                                    const storesettings& settings) {
    std::vector<std::string> lines;
    if (notindigits > 0) {
        lines.push_back(std::to_string(notindigits) +
                        (notindigits == 1 ? " stored ISBN is" : " stored ISBNs are") +
                        " not in digit form; `" + kRewriteCommand +
                        "` rewrites them to their digits");
    }
    if (sharedtitles > 0 && !settings.editions) {
        lines.push_back(std::to_string(sharedtitles) +
                        (sharedtitles == 1 ? " title is" : " titles are") +
                        " shared by several books while editions is off: they stay, and no new "
                        "book may share a title (`thbooks setting editions on` lets books share "
                        "one)");
    }
    return lines;
}
