#pragma once
// Numbers and text from outside the game (the command line, a recording):
// what counts as a number, and how text is shown in a message.
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

// A number as a person or printf writes it in decimal, nothing around it:
// an optional '-', digits, optionally '.' and digits, and with `exponent`
// optionally e or E, a sign and digits ("-12.5", "1.5e-07"). Not " 5", "+5",
// "0x10", ".5", "5.", "inf" or "nan".
bool IsDecimalNumber(std::string_view s, bool exponent = false);
// Digits only (no sign), at most 2^64 - 1: "18446744073709551615".
bool ParseUnsigned(std::string_view s, uint64_t& out);
// `s` with its control bytes (a NUL, a newline, an escape) written as \xNN,
// so that a message quoting it is printed whole and on one line.
std::string Printable(std::string_view s);

}  // namespace eng
