/*
 * Gathers the books in stock with their value and writes them as a table, CSV or JSON. add() turns
 * each record into a row and counts a priced one in both the overall totals and those of its
 * currency sign; finish() sorts the rows, and write() passes rows and totals to one of three
 * writers. The calls must come in that order, as write() takes the rows as they stand. Amounts
 * stay whole numbers (tenths of copies, cents, thousandths) and values are rounded to cents only
 * on output.
 */
#include "tomehold/thbooks/inventory.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "tomehold/store/bookstore.h"
#include "tomehold/thbooks/booktext.h"
#include "tomehold/thbooks/csvwrite.h"
#include "tomehold/thbooks/jsonwrite.h"
#include "tomehold/thbooks/money.h"
#include "tomehold/thbooks/texttable.h"

namespace {

// Positions in bookfields, counted from 0; stockrow takes the width of its price from the same
// entry 4, so the two must change together.
constexpr int kPrice = 4, kOnHand = 5;

// Thousandths of the money unit to cents, half away from zero.
int64_t tocents(int64_t thousandths) {
    // Integer division drops the remainder, so 5 is added first, and a negative amount is negated
    // around it to round the same way: 375 gives 38 and -375 gives -38.
    return thousandths >= 0 ? (thousandths + 5) / 10 : -((-thousandths + 5) / 10);
}

using totals = stocklist::totals;
using bysign = stocklist::bysign;

// The sign as UTF-8 text.
std::string signtext(unsigned char sign) {
    // 0 stands for no sign and must give an empty text, not a string holding a NUL character.
    return sign == 0 ? std::string() : toutf8(std::string(1, char(sign)));
}

std::string books(int64_t n) {
    return std::to_string(n) + (n == 1 ? " book" : " books");
}

// The count is in tenths, so 10 is the one that reads "1 copy"; 5 and 15 take the plural.
std::string copies(int64_t tenths) {
    return tenthstext(tenths) + (tenths == 10 ? " copy" : " copies");
}

// "Total: 4 books, 10.5 copies, value 318.23", or, for prices of several signs, the books
// and copies, then a line for the value of each.
std::string totaltext(const totals& all, const bysign& each) {
    // With one sign the overall value is in one currency and can carry that sign. With no priced
    // book at all the map is empty, and the line still appears, without a sign. Several signs
    // would make the sum a mix of currencies, so it is not printed.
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
    // Unpriced rows were skipped above; the second heading and table appear only when there is at
    // least one.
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

// Unpriced books stay in their sorted place here, with an empty VALUE, and no totals are written,
// so each line after the header is a book.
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
    // PRICE is a number when it could be read and otherwise a string with the text as stored;
    // CURRENCY and VALUE are then absent.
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
    // Two passes over the same rows fill the two arrays, each in sorted order. The second pass
    // closes the first array before it opens its own, and first starts afresh so that neither
    // array begins with a comma.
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
        // These names can carry their own commas because "sign" has already been written as the
        // first member.
        b += ",\"books\":" + std::to_string(c.books) + ",\"copies\":" + tenthstext(c.copies) +
             ",\"value\":" + moneytext(tocents(c.value)) + "}";
    }
    b += "]}}\n";
}

}  // namespace

void stocklist::add(const bookrecord& rec) {
    stockrow r;
    countkind k = countof(rec, kOnHand, &r.onhand);
    if (k == countkind::notnumber) {
        leftout_.push_back(fieldtext(rec, kIsbnField) + ": " + bookfields[kOnHand].label +
                           " is not a number (\"" + fieldtext(rec, kOnHand) + "\"); left out");
        return;
    }
    // A blank or zero count drops the book without a message, unlike a count that is not a number,
    // which is noted in leftout_.
    if (k == countkind::blank || r.onhand == 0) return;
    r.isbn.take(rec, kIsbnField);
    r.title.take(rec, kTitleField);
    r.price.take(rec, kPrice);
    // The leading spaces go before the price is read, and the listed text of an unpriced book
    // lacks them too.
    r.price.trimfront();
    r.priced = readmoney(r.price.view(), &r.cents, &r.sign);
    if (r.priced) {
        // Cents times tenths gives thousandths exactly: 19.95 for 1.5 copies is 1995 x 15 = 29925,
        // or 29.925.
        r.value = r.cents * r.onhand;
        // Both totals get the same amounts, so all_ stays the sum of each_. The map gains an entry
        // at the first priced book of a sign, which is why its size tells the writers how many
        // currencies there are.
        for (totals* to : {&all_, &each_[r.sign]}) {
            ++to->books;
            to->copies += r.onhand;
            to->value += r.value;
        }
    }
    // Reached by unpriced books as well: they are listed but have touched no total.
    rows_.push_back(r);
}

void stocklist::finish() {
    std::sort(rows_.begin(), rows_.end(), [](const stockrow& a, const stockrow& b) {
        // The ISBN decides between equal titles, so the order of such books does not depend on the
        // order they were added in.
        return std::pair(a.title.view(), a.isbn.view()) < std::pair(b.title.view(), b.isbn.view());
    });
}

void stocklist::write(outformat format, outfile& out) const {
    switch (format) {
        case outformat::table:
            table(out, rows_, all_, each_);
            break;
        case outformat::csv:
            csv(out, rows_);
            break;
        case outformat::json:
            json(out, rows_, all_, each_);
            break;
    }
}
