// money: a price's text read as an amount. A price is free text in its field; it can be read
// as money when it is, with spaces around it, an amount with at most one currency sign
// before or after it: digits, or digits with one decimal separator ('.' or ',') and at most
// two digits after it ("12", "12.5", "12,50", ".99", "$12.50", "12.50 £"). The signs are
// those of code page 437: $ ¢ £ ¥ ₧ ƒ; the amount is taken whatever sign it carries. No
// minus, no thousands separators, no other letters: "12-", "1,234.50", "free" and a blank
// price cannot be read as money.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The amount in cents when the price (code page 437 bytes) can be read as money; its
// currency sign (a code page 437 byte) into *sign when asked, 0 for none.
bool readmoney(std::string_view cp437, int64_t* cents, unsigned char* sign = nullptr);

// An amount in hundredths as text with two decimals ("12.50", "-0.05"), also a JSON number.
std::string moneytext(int64_t cents);
// A count in tenths as text: 120 as "12", -25 as "-2.5"; also a JSON number.
std::string tenthstext(int64_t tenths);
