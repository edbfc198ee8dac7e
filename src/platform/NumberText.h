// Every number the program writes to a file, a reply or a label goes through
// here, so the decimal separator is "." whatever the user's locale, and every
// file agrees on the digits. Parsing is the mirror image and equally strict.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace numtext {

// The general format with the given significant digits: fixed notation while
// the magnitude is at least 0.0001 and has at most `digits` digits before the
// point, otherwise mantissa "E" exponent ("-" only for negative exponents, no
// leading zeros); trailing zeros removed. NaN and infinities as "NAN", "INF", "-INF".
std::string formatGeneral(double value, int digits);

// A stored single widened to double, 17 significant digits, ".0" appended when
// the text has neither "." nor "E": 1.8f -> "1.7999999523162842", 10 -> "10.0".
std::string formatFloat(float value);
// formatFloat's text appended to `out`: the same bytes without a string of
// its own and in integer arithmetic (a few times faster), for writers of many
// numbers (shape lists, project files).
void appendFloat(std::string& out, float value);

// The 15-digit form, no suffix: 0.6f -> "0.600000023841858", 90 -> "90".
std::string formatFloat15(double value);

// Fixed decimals ("%.Nf"), C locale.
std::string formatFixed(double value, int decimals);

std::string formatInt(int64_t value);
inline std::string formatBool(bool value) { return value ? "-1" : "0"; }

// Strict parsers: surrounding blanks are allowed, anything else that is not part
// of the number makes them fail. Decimal point only, exponent accepted.
std::optional<double> parseDouble(std::string_view text);
std::optional<float> parseFloat(std::string_view text);
std::optional<int64_t> parseInt(std::string_view text);
// "0" is false, any other number true, "true"/"false" in any letter case.
std::optional<bool> parseBool(std::string_view text);

} // namespace numtext

// Two rounding rules, named for what they do; each caller picks the one its
// behaviour is defined with.
namespace rounding {

// Halves to the even neighbour (banker's rounding): 2.5 -> 2, 3.5 -> 4.
int64_t roundTiesToEven(double value);
// Halves away from zero: 2.5 -> 3, -2.5 -> -3.
int64_t roundHalfAwayFromZero(double value);

} // namespace rounding
