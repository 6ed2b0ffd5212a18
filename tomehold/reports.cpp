// Book Reports: the Re-Order Report and the Inventory Report of every live book, and the Usage
// Report of a period, made by the code thbooks's report commands make them with
// (tomehold/thbooks/reorder.h, inventory.h, usagetext.h), so that the screen, its saved files
// and thbooks never differ; each shown in a report screen.
#include <string>
#include <utility>
#include <vector>

#include "tomehold/bookapp.h"
#include "tomehold/dialogs.h"
#include "tomehold/menus.h"
#include "tomehold/periodform.h"
#include "tomehold/reportfiles.h"
#include "tomehold/reportscreen.h"
#include "tomehold/thbooks/inventory.h"
#include "tomehold/thbooks/outfile.h"
#include "tomehold/thbooks/reorder.h"
#include "tomehold/thbooks/usagetext.h"

namespace {

// A report's text for people and its CSV, as thbooks writes them into a file.
template <typename Report>
std::pair<std::string, std::string> texts(const Report& report) {
    outfile text, csv;
    text.keep();
    csv.keep();
    report.write(outformat::table, text);
    report.write(outformat::csv, csv);
    return {std::move(text.buffer()), std::move(csv.buffer())};
}

// Every live book, in record order, as thbooks's readers give them.
template <typename Report>
void allbooks(bookstore& store, Report& report) {
    bookrecord rec;
    for (int32_t recno = 0; recno < store.records(); ++recno)
        if (store.read(recno, rec)) report.add(rec);
    report.finish();
}

}  // namespace

void bookapp::goreports() {
    reportmenu menu;
    menu.run();
    menu.closemenu();
    switch (menu.getpick()) {
        case reportpick::reorder:
            reorderscreen();
            break;
        case reportpick::usage:
            usagescreen();
            break;
        case reportpick::inventory:
            inventoryscreen();
            break;
        default:  // Return to Main Menu, or the menu closed
            break;
    }
}

void bookapp::reorderscreen() {
    reorderlist report;
    allbooks(store, report);
    auto [text, csv] = texts(report);
    reportscreen screen(" Re-Order Report ", "reorder", std::move(text), std::move(csv),
                        report.leftout());
    screen.run();
}

void bookapp::inventoryscreen() {
    stocklist report;
    allbooks(store, report);
    auto [text, csv] = texts(report);
    reportscreen screen(" Inventory Report ", "inventory", std::move(text), std::move(csv),
                        report.leftout());
    screen.run();
}

// The period first (the last 90 days up to today unless others are typed), then the report of
// it from the transactions table; a damaged record of it is left out and said after the
// report, a table that cannot be read said in an Error Message instead.
void bookapp::usagescreen() {
    usageperiod p = lastdays(kUsageDays, todaydate());
    {
        periodform form(p);
        if (!form.ask(&p)) return;
    }
    std::vector<usagerow> rows;
    int64_t damaged = 0;
    std::string why;
    if (!store.usage(p, &rows, &damaged, &why)) {
        showerror(("No Usage Report: " + why).c_str());
        return;
    }
    std::vector<std::string> more;
    if (damaged > 0) {
        more.push_back(std::string(kLogFile) + ": " + std::to_string(damaged) + " damaged " +
                       (damaged == 1 ? "record" : "records") + " left out");
    }
    outfile text, csv;
    text.keep();
    csv.keep();
    writeusage(outformat::table, text, p, rows);
    writeusage(outformat::csv, csv, p, rows);
    reportscreen screen(" Usage Report ", "usage", std::move(text.buffer()),
                        std::move(csv.buffer()), more);
    screen.run();
}
