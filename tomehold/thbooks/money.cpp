/*
 * Converts between price text and whole amounts in integer arithmetic. Reading strips outer
 * spaces, one currency sign and the spaces next to it, then takes the digits one by one. Writing
 * splits a scaled integer into quotient and remainder, one helper serving both hundredths and
 * tenths.
 */
#include "tomehold/thbooks/money.h"

#include <fmt/format.h>

namespace {

// The currency signs of code page 437: $ ¢ £ ¥ ₧ ƒ.
bool currencysign(unsigned char b) {
    return b == '$' || (b >= 0x9B && b <= 0x9F);
}

void trim(std::string_view& s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
}

}  // namespace

bool readmoney(std::string_view s, int64_t* cents, unsigned char* sign) {
    trim(s);
    unsigned char found = 0;
    if (!s.empty() && currencysign(static_cast<unsigned char>(s.front()))) {
        found = static_cast<unsigned char>(s.front());
        s.remove_prefix(1);
    } else if (!s.empty() && currencysign(static_cast<unsigned char>(s.back()))) {
        found = static_cast<unsigned char>(s.back());
        s.remove_suffix(1);
    }
    // Spaces may stand between sign and amount, as in "12.50 £"; spaces among the digits still
    // fail below.
    trim(s);
    int64_t whole = 0;
    int digits = 0, decimals = 0, hundredths = 0;
    bool separator = false;
    for (char c : s) {
        if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else if (c < '0' || c > '9') {
            return false;
        } else if (separator) {
            if (++decimals > 2) return false;
            // The first decimal counts tens of cents: "12.5" gives 50, "12.05" gives 0 + 5.
            hundredths += (c - '0') * (decimals == 1 ? 10 : 1);
        } else {
            // A price field is 7 characters wide; longer texts are not prices.
            if (++digits > 15) return false;
            // Fifteen digits at most keep whole * 100 well inside int64_t.
            whole = whole * 10 + (c - '0');
        }
    }
    // Refuses blank text, a lone sign and a lone separator; *cents is untouched on every refusal.
    if (digits + decimals == 0) return false;
    *cents = whole * 100 + hundredths;
    if (sign != nullptr) *sign = found;
    return true;
}

namespace {

// value / 10^decimals with its decimals; without them when they are zero and dropzero.
std::string decimal(int64_t value, int decimals, bool dropzero) {
    const bool minus = value < 0;
    // Unsigned negation holds for INT64_MIN too. The minus is kept apart because -5 / 100 is 0: -5
    // cents split into "-" and 5, giving "-0.05".
    const unsigned long long a = minus ? 0ull - static_cast<unsigned long long>(value)
                                       : static_cast<unsigned long long>(value);
    const unsigned long long scale = decimals == 1 ? 10 : 100;
    if (dropzero && a % scale == 0) return fmt::format("{}{}", minus ? "-" : "", a / scale);
    return fmt::format("{}{}.{:0{}}", minus ? "-" : "", a / scale, a % scale, decimals);
}

}  // namespace

std::string moneytext(int64_t cents) {
    return decimal(cents, 2, false);
}

std::string tenthstext(int64_t tenths) {
    return decimal(tenths, 1, true);
}
