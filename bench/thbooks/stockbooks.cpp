/*
 * Makes up book stock records for a benchmark and writes them out as CSV. A record depends on
 * nothing but its index, so the same index gives the same book in any order of calls, and no state
 * is kept between them. The ISBN and title come from a one-to-one scatter of the index, which
 * keeps them from repeating; the remaining fields are picked from word tables and small ranges by
 * bits of a multiplied index, and may repeat. The CSV writer builds the records in turn and sends
 * them out in large blocks.
 */
#include "bench/thbooks/stockbooks.h"

#include <cstring>

namespace stockbooks {

namespace {

// 48 words each: the title is two adjectives and two nouns ("Silent Harbour of the Amber
// Orchard"), 48^4 titles, more than kMaxBooks.
const char* const kAdjectives[48] = {
    "Silent",    "Amber",    "Hidden",   "Golden",    "Broken",   "Distant", "Crimson",  "Quiet",
    "Wild",      "Frozen",   "Burning",  "Hollow",    "Gentle",   "Bitter",  "Ancient",  "Restless",
    "Scarlet",   "Northern", "Southern", "Forgotten", "Lonely",   "Painted", "Secret",   "Shining",
    "Wandering", "Drowned",  "Iron",     "Paper",     "Velvet",   "Winter",  "Summer",   "Autumn",
    "Emerald",   "Silver",   "Salt",     "Copper",    "Midnight", "Morning", "Last",     "First",
    "Little",    "Great",    "Empty",    "Bright",    "Dark",     "Lost",    "Sleeping", "Endless"};
const char* const kNouns[48] = {
    "Harbour", "Orchard",    "River",     "Garden",   "Tower",   "Kingdom",  "Forest",  "Lantern",
    "Mirror",  "Meadow",     "Island",    "Mountain", "Library", "Castle",   "Valley",  "Compass",
    "Bridge",  "Shore",      "Crown",     "Ember",    "Feather", "Window",   "Voyage",  "Season",
    "Station", "Lighthouse", "Cathedral", "Market",   "Desert",  "Glacier",  "Canyon",  "Meridian",
    "Archive", "Theatre",    "Kitchen",   "Workshop", "Chapel",  "Fortress", "Village", "Country",
    "Empire",  "Hearth",     "Stone",     "Thread",   "Letter",  "Promise",  "Winter",  "Song"};
// The table sizes are repeated as plain numbers where entries are picked, so change both together.
// A list shorter than its declared size still compiles, but leaves null pointers at the end.
const char* const kSurnames[64] = {
    "Smith",    "Jones",   "Taylor",   "Brown",    "Williams", "Wilson",    "Johnson",  "Davies",
    "Robinson", "Wright",  "Thompson", "Evans",    "Walker",   "White",     "Roberts",  "Green",
    "Hall",     "Wood",    "Jackson",  "Clarke",   "Patel",    "Khan",      "Lewis",    "James",
    "Phillips", "Mason",   "Mitchell", "Rose",     "Davis",    "Rodriguez", "Cox",      "Alexander",
    "Garcia",   "Martin",  "Moreau",   "Lefebvre", "Schmidt",  "Fischer",   "Weber",    "Becker",
    "Rossi",    "Russo",   "Ferrari",  "Esposito", "Nowak",    "Kowalski",  "Novak",    "Horvat",
    "Jensen",   "Nielsen", "Hansen",   "Larsen",   "Berg",     "Lindqvist", "Virtanen", "Korhonen",
    "Murphy",   "Kelly",   "O'Brien",  "Byrne",    "Ryan",     "Walsh",     "Tanaka",   "Sato"};
const char* const kGiven[48] = {
    "Anne",   "James",   "Maria",  "David",  "Elena",  "Thomas", "Sarah",  "Peter",
    "Clara",  "Michael", "Hannah", "Robert", "Sofia",  "Daniel", "Laura",  "Martin",
    "Julia",  "Andrew",  "Emma",   "Simon",  "Alice",  "Paul",   "Grace",  "Henry",
    "Ingrid", "Lars",    "Astrid", "Jonas",  "Marta",  "Pavel",  "Irena",  "Tomasz",
    "Chloe",  "Lucas",   "Amelie", "Hugo",   "Giulia", "Marco",  "Chiara", "Luca",
    "Aoife",  "Sean",    "Niamh",  "Conor",  "Yuki",   "Kenji",  "Mei",    "Arjun"};
const char* const kPublishers[24] = {"Penguin Books",
                                     "Vintage",
                                     "Faber & Faber",
                                     "HarperCollins",
                                     "Bloomsbury",
                                     "Picador",
                                     "Hodder & Stoughton",
                                     "Macmillan",
                                     "Oxford University Press",
                                     "Cambridge University Press",
                                     "Random House",
                                     "Orion",
                                     "Granta",
                                     "Canongate",
                                     "Virago",
                                     "Everyman's Library",
                                     "Folio Society",
                                     "Little, Brown",
                                     "Simon & Schuster",
                                     "Puffin",
                                     "Walker Books",
                                     "Head of Zeus",
                                     "Profile Books",
                                     "Fourth Estate"};
const char* const kSources[12] = {"Gardners",          "Bertrams",   "Ingram",
                                  "Publisher direct",  "Book fair",  "Estate sale",
                                  "Customer trade-in", "Remainders", "Baker & Taylor",
                                  "Central Books",     "Turnaround", "Grantham Book Services"};
const char* const kComments[16] = {"Signed by the author",
                                   "First edition",
                                   "Second printing",
                                   "Dust jacket slightly worn",
                                   "Staff pick",
                                   "Book club choice",
                                   "Customer order",
                                   "Gift edition, boxed",
                                   "Paperback",
                                   "Hardback",
                                   "Large print",
                                   "Reading group copy",
                                   "Spine faded",
                                   "Ex-library, stamped",
                                   "New in cellophane",
                                   "Back in stock"};

constexpr uint64_t kTitles = 48ull * 48 * 48 * 48;
// Below 5,308,416 no two indexes share a title, provided no word occurs twice within one table.
// The 48s here and the divisors in title() must follow the table sizes.
static_assert(kTitles >= kMaxBooks);

// i scattered over 0 to m - 1, a different number for every i < m (p prime to m).
uint64_t scatter(uint64_t i, uint64_t p, uint64_t m) {
    // Reducing both factors first keeps the product within 64 bits: with m = 1000000000 it stays
    // below 10^18. The added constant only shifts the result, so index 0 gives 12345 instead of 0.
    return (i % m * (p % m) + 12345) % m;
}

std::string number(uint64_t n) {
    return std::to_string(n);
}

// A CSV field: quoted when it holds a comma, a quote or begins or ends with a space.
void field(std::string& row, const std::string& text) {
    // Line breaks also force quotes, since a bare one would end the row. The empty check must
    // precede front() and back(), which are undefined on an empty string; empty text adds nothing
    // to the row.
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        row += text;
        return;
    }
    row += '"';
    for (char c : text) {
        // A quote inside the text is doubled, so that a reader does not take it for the closing
        // one.
        if (c == '"') row += '"';
        row += c;
    }
    row += '"';
}

}  // namespace

std::string isbn(uint64_t i) {
    // 978 and nine scattered digits, then the check digit: weights 1, 3, 1, 3, ...
    const uint64_t n = scatter(i, 387420489ull, 1000000000ull);
    char digits[14];
    std::snprintf(digits, sizeof digits, "978%09llu", static_cast<unsigned long long>(n));
    int sum = 0;
    for (int k = 0; k < 12; ++k) sum += (digits[k] - '0') * (k % 2 == 0 ? 1 : 3);
    // Brings the weighted sum up to a multiple of 10; the outer % 10 turns 10 into 0 when the sum
    // already is one. For i = 0 the digits are 978000012345, the sum is 71 and the check digit 9.
    // This overwrites the terminator snprintf left at index 12, hence the new one after it.
    digits[12] = static_cast<char>('0' + (10 - sum % 10) % 10);
    digits[13] = '\0';
    return digits;
}

std::string title(uint64_t i) {
    // Reads t as four base-48 digits, lowest first, one per word; 2304 is 48^2 and 110592 is 48^3.
    // For i = 0, t is 12345 and the digits are 9, 17, 5 and 0: "Frozen Shore of the Distant
    // Harbour".
    uint64_t t = scatter(i, 2654435761ull, kTitles);
    std::string s = kAdjectives[t % 48];
    s += ' ';
    s += kNouns[(t / 48) % 48];
    s += " of the ";
    s += kAdjectives[(t / 2304) % 48];
    s += ' ';
    s += kNouns[(t / 110592) % 48];
    return s;
}

book make(uint64_t i) {
    // The product wraps modulo 2^64, which is well defined for unsigned values. Index 0 gives h =
    // 0, so every pick is 0: Smith, Anne, at 3.95, none on hand, reorder at 2, shelf 1B.
    const uint64_t h = i * 0x9E3779B97F4A7C15ull;
    // A larger shift leaves fewer bits: at 57 only 7 remain, enough for the 16 comments. Keep n
    // well below what is left, or some entries can never be picked.
    auto pick = [&](int shift, uint64_t n) { return (h >> shift) % n; };
    book b;
    b.isbn = isbn(i);
    b.title = title(i);
    b.author = std::string(kSurnames[pick(3, 64)]) + ", " + kGiven[pick(11, 48)];
    b.publisher = kPublishers[pick(19, 24)];
    static const char* const cents[4] = {".95", ".99", ".50", ".00"};
    // Whole part 3 to 47, joined to the cents as text, so no floating-point rounding comes in.
    b.price = number(3 + pick(27, 45)) + cents[pick(35, 4)];
    b.onhand = number(pick(39, 25));
    b.onorder = number(pick(45, 7));
    b.reorder = number(2 + pick(49, 7));
    b.source = kSources[pick(53, 12)];
    b.comment = kComments[pick(57, 16)];
    if (pick(17, 3) == 0) b.comment += "; shelf " + number(1 + pick(23, 40)) + "B";
    return b;
}

// Returns false on the first short write, leaving in the file whatever was already written; out
// stays open for the caller. Rows end in an explicit CR LF, so out should be in binary mode where
// text mode translates line ends.
bool writecsv(uint64_t n, std::FILE* out) {
    std::string rows =
        "ISBN,TITLE,AUTHOR,PUBLISHER,PRICE,ONHAND,ONORDER,REORDER,SOURCE,COMMENT\r\n";
    for (uint64_t i = 0; i < n; ++i) {
        const book b = make(i);
        // The order here must match the header row. The pointers refer to b and are good for this
        // pass only.
        const std::string* f[10] = {&b.isbn,   &b.title,   &b.author,  &b.publisher, &b.price,
                                    &b.onhand, &b.onorder, &b.reorder, &b.source,    &b.comment};
        for (int k = 0; k < 10; ++k) {
            if (k > 0) rows += ',';
            field(rows, *f[k]);
        }
        rows += "\r\n";
        // Writes once the buffer passes 1 MiB, so memory stays bounded whatever n is, and again
        // after the last record.
        if (rows.size() > (1u << 20) || i + 1 == n) {
            if (std::fwrite(rows.data(), 1, rows.size(), out) != rows.size()) return false;
            rows.clear();
        }
    }
    // Reached with data only when n is 0: the loop never ran, and the header alone is written.
    if (!rows.empty() && std::fwrite(rows.data(), 1, rows.size(), out) != rows.size()) return false;
    // Errors in data still held by stdio show up only at the flush, so its result counts too.
    return std::fflush(out) == 0;
}

}  // namespace stockbooks
