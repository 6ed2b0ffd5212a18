// dbf2csv: lists tables as CSV on standard output, each value by its field's type (numbers
// with their decimals, dates as YYYY-MM-DD, date-times as YYYY-MM-DD HH:MM:SS, logicals as
// true or false, memo texts from the .dbt or .fpt beside the table), texts converted from
// code page 437 to UTF-8. dBASE III tables, and the later kinds the library reads: dBASE IV,
// FoxPro 2, Visual FoxPro (whose hidden null flags are not listed).
//
//   dbf2csv [-d] TABLE.dbf...      -d: deleted records too, marked by a first column "*"
//
// One header line of field names per table, then one line per record. A table that cannot
// be opened is reported on standard error and the exit status is 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "storage/dbformat.h"
#include "storage/dbtable.h"
#include "storage/dbvalue.h"
#include "storage/memofile.h"
#include "storage/statustext.h"

namespace {

namespace dbf = storage::dbf;

// A CSV field: quoted when it holds a comma, a quote or a line break, quotes doubled.
std::string csv(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? "\"\"" : std::string(1, c);
    return out + "\"";
}

// One field of the record as text, by its type; blank fields are empty.
std::string value(const dbtable& table, const dbf::record& rec, int16_t field,
                  dbf::valuestatus* st) {
    std::string text;
    char buf[64];
    const bool vfp = dbf::isvisualfoxpro(dbf::formatof(table.version()));
    switch (dbf::fieldtype(table, field)) {
        case 'N':
        case 'F':
        case 'I': {
            double number = 0;
            *st = rec.getnumber(field, &number);
            if (*st != dbf::ok) break;
            std::snprintf(buf, sizeof buf, "%.*f", dbf::fielddecimals(table, field), number);
            return buf;
        }
        case 'Y': {
            int64_t units = 0;  // ten-thousandths
            *st = rec.getcurrency(field, &units);
            if (*st != dbf::ok) break;
            const uint64_t magnitude = units < 0 ? 0 - uint64_t(units) : uint64_t(units);
            std::snprintf(buf, sizeof buf, "%s%llu.%04llu", units < 0 ? "-" : "",
                          static_cast<unsigned long long>(magnitude / 10000),
                          static_cast<unsigned long long>(magnitude % 10000));
            return buf;
        }
        case 'T': {
            dbf::timestamp t;
            *st = rec.gettimestamp(field, &t);
            if (*st != dbf::ok) break;
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.day.year,
                          t.day.month, t.day.day, t.hour, t.minute, t.second);
            return buf;
        }
        case 'D': {
            dbf::date d;
            *st = rec.getdate(field, &d);
            if (*st != dbf::ok) break;
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
            return buf;
        }
        case 'L': {
            bool yes = false;
            *st = rec.getlogical(field, &yes);
            if (*st != dbf::ok) break;
            return yes ? "true" : "false";
        }
        case 'B':
            if (vfp) {
                double number = 0;
                *st = rec.getnumber(field, &number);
                if (*st != dbf::ok) break;
                std::snprintf(buf, sizeof buf, "%.17g", number);
                return buf;
            }
            *st = rec.getmemo(field, &text);
            break;
        case 'M':
        case 'G':
        case 'P':
            *st = rec.getmemo(field, &text);
            break;
        default:
            *st = rec.gettext(field, &text);
    }
    return *st == dbf::ok ? pc::cp437_to_utf8(text) : "";
}

// Visual FoxPro's null flags (type '0'): the table's own bookkeeping, read through the
// fields' values, not listed.
bool hidden(const dbtable& table, int16_t field) {
    return dbf::fieldtype(table, field) == '0';
}

bool list(const char* path, bool deleted) {
    dbtable table(storage::exactpath, path);
    if (!dbf::readable(table)) {
        std::fprintf(stderr, "dbf2csv: %s: %s\n", path,
                     storage::statustext(table, storage::tablecall::open));
        return false;
    }
    dbf::memofile memos(table);
    dbf::record rec(table, &memos);

    std::string line = deleted ? "deleted" : "";
    for (int16_t f = 1; f <= table.fieldcount(); ++f) {
        if (hidden(table, f)) continue;
        char* name = table.fieldname(f);
        line += (line.empty() && !deleted ? "" : ",") + csv(name);
        delete[] name;
    }
    std::printf("%s\n", line.c_str());

    for (int32_t n = 0; n < table.reccount(); ++n) {
        if (!rec.read(n)) {
            std::fprintf(stderr, "dbf2csv: %s: record %d: %s\n", path, n,
                         storage::statustext(table, storage::tablecall::read));
            return false;
        }
        if (rec.deleted() && !deleted) continue;
        line = deleted ? (rec.deleted() ? "*" : "") : "";
        bool first = true;
        for (int16_t f = 1; f <= table.fieldcount(); ++f) {
            if (hidden(table, f)) continue;
            dbf::valuestatus vs = dbf::ok;
            std::string v = value(table, rec, f, &vs);
            if (vs != dbf::ok && vs != dbf::blank) {
                char* name = table.fieldname(f);
                std::fprintf(stderr, "dbf2csv: %s: record %d, field %s: %s\n", path, n, name,
                             dbf::valuetext(vs));
                delete[] name;
            }
            line += (first && !deleted ? "" : ",") + csv(v);
            first = false;
        }
        std::printf("%s\n", line.c_str());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool deleted = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "-d") == 0) {
        deleted = true;
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: dbf2csv [-d] TABLE.dbf...\n");
        return 2;
    }
    bool ok = true;
    for (int i = first; i < argc; ++i) ok = list(argv[i], deleted) && ok;
    return ok ? 0 : 1;
}
