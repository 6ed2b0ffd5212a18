// makesample: writes a small table of books, with a memo file, through the typed calls:
//
//   makesample books.dbf        then: dbf2csv books.dbf
#include <cstdio>

#include "platform/cp437.h"
#include "storage/dbtable.h"
#include "storage/dbvalue.h"
#include "storage/memofile.h"
#include "storage/statustext.h"

namespace dbf = storage::dbf;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makesample TABLE.dbf\n");
        return 2;
    }
    dbtable table(storage::exactpath, argv[1]);
    table.create();  // a new file, or an existing one emptied
    table.addfield("TITLE", 'C', 30, 0, 0);
    // Seven characters with two decimals hold up to 9999.99; the 12.5 below is listed by dbf2csv
    // as 12.50.
    table.addfield("PRICE", 'N', 7, 2, 0);
    table.addfield("PUBLISHED", 'D', 8, 0, 0);
    table.addfield("INSTOCK", 'L', 1, 0, 0);
    table.addfield("NOTE", 'M', 10, 0, 0);
    // Declared before rec, which keeps using it by address and so has to be destroyed first.
    dbf::memofile memos(table);
    // The || stops at a bad table status, so the memo file is created only for a table that is in
    // order.
    if (table.getstatus() != dbtable::kStatusOk || !memos.create(table)) {
        std::fprintf(stderr, "makesample: %s: %s\n", argv[1],
                     storage::statustext(table, storage::tablecall::create));
        return 1;
    }

    struct book {
        const char* title;  // UTF-8, stored in code page 437
        double price;
        dbf::date published;
        bool instock;
        // An empty note leaves NOTE unset, and its status counts as ok.
        const char* note;
    };
    const book books[] = {
        {"Die Blechtrommel", 12.5, {1959, 9, 1}, true, "Danzig, told from below"},
        {"Les Misérables", 9.99, {1862, 4, 3}, false, "In five volumes, \"Fantine\" first"},
        {"Ficciones", 7, {1944, 1, 1}, true, ""},
    };
    dbf::record rec(table, &memos);
    for (const book& b : books) {
        // One record serves all the books. "Ficciones" sets no NOTE, so nothing but this call
        // keeps the previous book's memo out of its record.
        rec.clear();
        // The setters run in the order listed, all five before any status is looked at.
        dbf::valuestatus st[] = {
            rec.settext(rec.field("TITLE"), pc::utf8_to_cp437(b.title)),
            rec.setnumber(rec.field("PRICE"), b.price),
            rec.setdate(rec.field("PUBLISHED"), b.published),
            rec.setlogical(rec.field("INSTOCK"), b.instock),
            b.note[0] != '\0' ? rec.setmemo(rec.field("NOTE"), pc::utf8_to_cp437(b.note)) : dbf::ok,
        };
        // A refused value ends the program before append, so this book is not written, while those
        // before it already are.
        for (dbf::valuestatus s : st) {
            if (s != dbf::ok) {
                std::fprintf(stderr, "makesample: %s: %s\n", b.title, dbf::valuetext(s));
                return 1;
            }
        }
        // A negative result means the record was not added.
        if (rec.append() < 0) {
            std::fprintf(stderr, "makesample: %s: %s\n", argv[1],
                         storage::statustext(table, storage::tablecall::other));
            return 1;
        }
    }
    return 0;
}
