// Colour text as records, palettes and catalogs store it: the CSS colour
// keywords ("Aliceblue"), "Null" for the transparent zero, otherwise "#" and
// eight hexadecimal digits AARRGGBB; and the reverse, which also takes the
// "cla" names, "$"/"x" hexadecimal and decimal numbers.
#pragma once

#include "platform/TAlphaColor.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

struct TAlphaColorName {
    std::string_view name; // lower case, as the keyword is spelt: "aliceblue"
    TAlphaColor color;     // fully opaque ARGB
};

// The 147 colour keywords of CSS Color Level 3, gray and grey spellings both,
// in alphabetical order (so the first entry with a value is the name written).
std::span<const TAlphaColorName> alphaColorNames();

// The keyword with an upper-case first letter when the value has one (the
// alphabetically first where several share it: "Aqua", "Fuchsia", "Gray"),
// "Null" for 0x00000000, otherwise "#" and eight upper-case hexadecimal digits.
std::string alphaColorToText(TAlphaColor color);

// Eight upper-case hexadecimal digits, alpha, red, green, blue, no "#".
std::string alphaColorToHex(TAlphaColor color);

// Reads colour text: a keyword of the table or "Null", with or without the
// prefix "cla", in any letter case; "#", "$" or "x" followed by 1 to 8
// hexadecimal digits (the value as it stands: "#FF0000" has alpha 0); or a
// decimal number, 0 … 4294967295, or negative down to -2147483648 taken as its
// 32-bit pattern. No blanks around it. Anything else gives no value.
std::optional<TAlphaColor> textToAlphaColor(std::string_view text);
