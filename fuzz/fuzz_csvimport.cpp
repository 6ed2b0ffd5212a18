// Arbitrary bytes as a CSV file of books for thbooks's import: the text decoded (its byte
// order mark, or each encoding import can be told), the separator found from its header
// line, the records read, the header taken or refused, and every row turned into a book
// record or refused with its reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tomehold/thbooks/csvread.h"
#include "tomehold/thbooks/importrow.h"
#include "tomehold/thbooks/textsource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the encoding a file without a byte order mark is read in.
    const encoding named[] = {encoding::utf8, encoding::windows1252, encoding::latin1};
    const encoding enc = named[data[0] % 3];
    ++data;
    --size;
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (f == nullptr) return 0;
    textsource text(f, enc);
    const std::string head = text.firstline();
    csvreader reader(text, findseparator(head));
    csvrecord r;
    importcolumns columns;
    std::string why;
    long line = 0;
    if (reader.next(r) && columns.header(r, &why, data[0] & 1)) {
        while (reader.next(r)) {
            // Records begin on ever later lines.
            if (r.line <= line) std::abort();
            line = r.line;
            bookrecord rec;
            if (!columns.record(r, rec, &why) && why.empty()) std::abort();
        }
        // Every byte was read.
        if (reader.offset() != int64_t(size)) std::abort();
    }
    std::fclose(f);
    return 0;
}
