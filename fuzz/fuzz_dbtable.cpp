// Opens arbitrary bytes as a table file and runs reads, writes and field lookups on it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "storage/dbtable.h"

namespace {

// The table forms its name in the current directory; each process works in its own.
void enterdir() {
    fuzzscratch::enter("fuzz-dbtable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enterdir();
    if (std::FILE* f = std::fopen("F.DBF", "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // The last bytes steer the operations.
    uint8_t ops = size > 0 ? data[size - 1] : 0;
    dbtable t("f", static_cast<int16_t>(ops & 1), static_cast<int16_t>(512 + 64 * (ops >> 5)));
    if (t.getstatus() == 4) return 0;
    std::vector<char> rec(static_cast<size_t>(t.reclen()) + 1, 'x');
    int32_t count = t.reccount();
    int32_t last = count > 0 ? count - 1 : 0;
    for (int16_t n = 0; n <= t.fieldcount() + 1 && n < 300; ++n) {
        delete[] t.fieldname(n);
        (void)t.fieldlen(n);
        for (int32_t r : {int32_t{0}, last, count, int32_t{-1}}) delete[] t.getfield(r, n);
    }
    if (count > 0 && t.reclen() < 4096) {
        t.readrec(0, rec.data());
        t.readrec(last, rec.data());
        if (ops & 2) t.deleterec(last);
        if (ops & 4) t.updaterec(rec.data(), 0);
        if (ops & 8) t.recallrec(last);
        (void)t.isdeleted(last);
    }
    if ((ops & 16) && t.reclen() < 4096) t.appendrec(rec.data());
    if (ops & 64) t.addfield("FUZZ", 'C', 3, 0, 0);
    return 0;
}
