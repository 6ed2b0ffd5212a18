// thbooks report inventory: the stock and its value. Every book with copies on hand (a
// count other than blank or 0) is listed in title order with its copies, its price and its
// value (price x copies), then the totals: books, copies and value, the value of each
// currency sign apart (a shop that prices in $ and £ has two values; prices without a sign
// are one currency of their own). A book whose price cannot be read as money (money.h) is
// listed apart and counted in none of the totals, not as 0. A book whose count of copies on
// hand is not a number is left out and said.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

#include "tomehold/store/bookstore.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/cmdsupport.h"
#include "tomehold/thbooks/commands.h"
#include "tomehold/thbooks/csvwrite.h"
#include "tomehold/thbooks/jsonwrite.h"
#include "tomehold/thbooks/money.h"
#include "tomehold/thbooks/storereader.h"
#include "tomehold/thbooks/texttable.h"

namespace {

constexpr int kPrice = 4, kOnHand = 5;

struct stockrow {
    fieldcopy<kIsbnKeyLen> isbn;  // code page 437
    fieldcopy<kTitleKeyLen> title;
    fieldcopy<bookfields[kPrice].width> price;  // as stored, the spaces before it left out
    int32_t onhand = 0;                         // tenths
    bool priced = false;
    unsigned char sign = 0;  // the price's currency sign, 0 for none
    int64_t cents = 0;
    int64_t value = 0;  // thousandths: cents x tenths
};

// Thousandths of the money unit to cents, half away from zero.
int64_t tocents(int64_t thousandths) {
    return thousandths >= 0 ? (thousandths + 5) / 10 : -((-thousandths + 5) / 10);
}

struct totals {
    int64_t books = 0, copies = 0, value = 0;  // copies in tenths, value in thousandths
};

// The totals of each currency sign (0: prices without one), in the order of their bytes.
using bysign = std::map<unsigned char, totals>;

// The sign as UTF-8 text.
std::string signtext(unsigned char sign) {
    return sign == 0 ? std::string() : toutf8(std::string(1, char(sign)));
}

std::string books(int64_t n) {
    return std::to_string(n) + (n == 1 ? " book" : " books");
}

std::string copies(int64_t tenths) {
    return tenthstext(tenths) + (tenths == 10 ? " copy" : " copies");
}

// "Total: 4 books, 10.5 copies, value 318.23", or, for prices of several signs, the books
// and copies, then a line for the value of each.
std::string totaltext(const totals& all, const bysign& each) {
    if (each.size() <= 1) {
        const unsigned char sign = each.empty() ? 0 : each.begin()->first;
        return "Total: " + books(all.books) + ", " + copies(all.copies) + ", value " +
               signtext(sign) + moneytext(tocents(all.value)) + "\n";
    }
    std::string s = "Total: " + books(all.books) + ", " + copies(all.copies) + "\n";
    for (const auto& [sign, t] : each)
        s += (sign == 0 ? std::string("Value without a currency sign: ")
                        : "Value in " + signtext(sign) + ": ") +
             moneytext(tocents(t.value)) + ", of " + books(t.books) + ", " + copies(t.copies) +
             "\n";
    return s;
}

void table(outfile& out, const std::vector<stockrow>& rows, const totals& t, const bysign& each) {
    {
        texttable tab({{"ISBN", kIsbnKeyLen},
                       {"Title", kTitleKeyLen, false, true},
                       {"On hand", 5, true},
                       {"Price", 7, true},
                       {"Value", 12, true}},
                      out, out.width());
        for (const stockrow& r : rows)
            if (r.priced)
                tab.add({r.isbn.text(), r.title.text(), tenthstext(r.onhand), r.price.text(),
                         moneytext(tocents(r.value))});
        tab.finish();
    }
    out.write("\n" + totaltext(t, each));
    if (std::none_of(rows.begin(), rows.end(), [](const stockrow& r) { return !r.priced; })) return;
    out.write("\nPrices that cannot be read as money, not counted in the totals:\n");
    texttable apart({{"ISBN", kIsbnKeyLen},
                     {"Title", kTitleKeyLen, false, true},
                     {"On hand", 5, true},
                     {"Price", 7}},
                    out, out.width());
    for (const stockrow& r : rows)
        if (!r.priced)
            apart.add({r.isbn.text(), r.title.text(), tenthstext(r.onhand), r.price.text()});
    apart.finish();
}

void csv(outfile& out, const std::vector<stockrow>& rows) {
    std::string& b = out.buffer();
    csvrow(b, {"ISBN", "TITLE", "ONHAND", "PRICE", "VALUE"});
    for (const stockrow& r : rows) {
        csvrow(b, {toutf8(r.isbn.view()), toutf8(r.title.view()), tenthstext(r.onhand),
                   toutf8(r.price.view()), r.priced ? moneytext(tocents(r.value)) : std::string()});
        out.flush();
    }
}

void jsonrow(std::string& b, const stockrow& r) {
    bool first = true;
    b += '{';
    jsonname(b, first, "ISBN");
    jsonstring(b, toutf8(r.isbn.view()));
    jsonname(b, first, "TITLE");
    jsonstring(b, toutf8(r.title.view()));
    jsonname(b, first, "ONHAND");
    b += tenthstext(r.onhand);
    jsonname(b, first, "PRICE");
    if (r.priced) {
        b += moneytext(r.cents);
        jsonname(b, first, "CURRENCY");
        jsonstring(b, signtext(r.sign));
        jsonname(b, first, "VALUE");
        b += moneytext(tocents(r.value));
    } else {
        jsonstring(b, toutf8(r.price.view()));
    }
    b += '}';
}

// {"books": [...], "unpriced": [...], "total": {"books": n, "copies": n, "value": n,
// "currencies": [{"sign": "$", "books": n, "copies": n, "value": n}, ...]}}: "value" only
// where the prices have one sign (or none), which it is the value of.
void json(outfile& out, const std::vector<stockrow>& rows, const totals& t, const bysign& each) {
    std::string& b = out.buffer();
    for (bool priced : {true, false}) {
        b += priced ? "{\"books\":[" : "],\n\"unpriced\":[";
        bool first = true;
        for (const stockrow& r : rows) {
            if (r.priced != priced) continue;
            b += first ? "\n" : ",\n";
            first = false;
            jsonrow(b, r);
            out.flush();
        }
    }
    b += "],\n\"total\":{\"books\":" + std::to_string(t.books) +
         ",\"copies\":" + tenthstext(t.copies);
    if (each.size() <= 1) b += ",\"value\":" + moneytext(tocents(t.value));
    b += ",\"currencies\":[";
    bool first = true;
    for (const auto& [sign, c] : each) {
        b += first ? "{" : ",{";
        first = false;
        bool firstname = true;
        jsonname(b, firstname, "sign");
        jsonstring(b, signtext(sign));
        b += ",\"books\":" + std::to_string(c.books) + ",\"copies\":" + tenthstext(c.copies) +
             ",\"value\":" + moneytext(tocents(c.value)) + "}";
    }
    b += "]}}\n";
}

}  // namespace

int inventoryreport(const invocation& inv) {
    storereader reader;
    if (!reader.open(storereader::none)) return unusable(reader.error());
    reader.endfirst();
    std::vector<stockrow> rows;
    totals t;
    bysign each;
    // Said once the store is given up: nothing is written while it is held.
    std::vector<std::string> leftout;
    // Of each book in stock only its names, price and copies are kept.
    const bool ok = reader.scan([&](int32_t, const bookrecord& rec) {
        stockrow r;
        countkind k = countof(rec, kOnHand, &r.onhand);
        if (k == countkind::notnumber) {
            leftout.push_back("thbooks: " + fieldtext(rec, kIsbnField) + ": " +
                              bookfields[kOnHand].label + " is not a number (\"" +
                              fieldtext(rec, kOnHand) + "\"); left out");
            return true;
        }
        if (k == countkind::blank || r.onhand == 0) return true;
        r.isbn.take(rec, kIsbnField);
        r.title.take(rec, kTitleField);
        r.price.take(rec, kPrice);
        r.price.trimfront();
        rows.push_back(r);
        return true;
    });
    for (const std::string& line : leftout) std::fprintf(stderr, "%s\n", line.c_str());
    // The prices read and the totals made with the store given up.
    for (stockrow& r : rows) {
        r.priced = readmoney(r.price.view(), &r.cents, &r.sign);
        if (r.priced) {
            r.value = r.cents * r.onhand;
            for (totals* to : {&t, &each[r.sign]}) {
                ++to->books;
                to->copies += r.onhand;
                to->value += r.value;
            }
        }
    }
    std::sort(rows.begin(), rows.end(), [](const stockrow& a, const stockrow& b) {
        return std::pair(a.title.view(), a.isbn.view()) < std::pair(b.title.view(), b.isbn.view());
    });
    outfile out;
    if (ok) {
        switch (inv.format) {
            case outformat::table:
                table(out, rows, t, each);
                break;
            case outformat::csv:
                csv(out, rows);
                break;
            case outformat::json:
                json(out, rows, t, each);
                break;
        }
    }
    return endoutput(out, ok, reader.error(), !leftout.empty() ? kExitRefused : kExitDone);
}
