/*
 * Converts colours to text and back. Writing tries the null colour, then the keyword table, then
 * falls back to "#" and eight hex digits; reading tries a name, a name after "cla", hex digits
 * behind a marker and finally a decimal number. Whatever the writer produces, the reader turns
 * back into the same value. The table and the helpers hold no changing state, so calls need no
 * order, and text that fits no form gives an empty optional rather than a default colour.
 */
#include "platform/TAlphaColorText.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace {

// Table entries are written as RRGGBB; this sets the top byte, so a keyword matches only a fully
// opaque colour when writing.
constexpr TAlphaColor opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// CSS Color Level 3 keywords, alphabetical. A standard table: small and fixed,
// so it lives here rather than in a resource file.
constexpr std::array<TAlphaColorName, 147> kNames{{
    {"aliceblue", opaque(0xF0F8FF)},      {"antiquewhite", opaque(0xFAEBD7)},
    {"aqua", opaque(0x00FFFF)},           {"aquamarine", opaque(0x7FFFD4)},
    {"azure", opaque(0xF0FFFF)},          {"beige", opaque(0xF5F5DC)},
    {"bisque", opaque(0xFFE4C4)},         {"black", opaque(0x000000)},
    {"blanchedalmond", opaque(0xFFEBCD)}, {"blue", opaque(0x0000FF)},
    {"blueviolet", opaque(0x8A2BE2)},     {"brown", opaque(0xA52A2A)},
    {"burlywood", opaque(0xDEB887)},      {"cadetblue", opaque(0x5F9EA0)},
    {"chartreuse", opaque(0x7FFF00)},     {"chocolate", opaque(0xD2691E)},
    {"coral", opaque(0xFF7F50)},          {"cornflowerblue", opaque(0x6495ED)},
    {"cornsilk", opaque(0xFFF8DC)},       {"crimson", opaque(0xDC143C)},
    {"cyan", opaque(0x00FFFF)},           {"darkblue", opaque(0x00008B)},
    {"darkcyan", opaque(0x008B8B)},       {"darkgoldenrod", opaque(0xB8860B)},
    {"darkgray", opaque(0xA9A9A9)},       {"darkgreen", opaque(0x006400)},
    {"darkgrey", opaque(0xA9A9A9)},       {"darkkhaki", opaque(0xBDB76B)},
    {"darkmagenta", opaque(0x8B008B)},    {"darkolivegreen", opaque(0x556B2F)},
    {"darkorange", opaque(0xFF8C00)},     {"darkorchid", opaque(0x9932CC)},
    {"darkred", opaque(0x8B0000)},        {"darksalmon", opaque(0xE9967A)},
    {"darkseagreen", opaque(0x8FBC8F)},   {"darkslateblue", opaque(0x483D8B)},
    {"darkslategray", opaque(0x2F4F4F)},  {"darkslategrey", opaque(0x2F4F4F)},
    {"darkturquoise", opaque(0x00CED1)},  {"darkviolet", opaque(0x9400D3)},
    {"deeppink", opaque(0xFF1493)},       {"deepskyblue", opaque(0x00BFFF)},
    {"dimgray", opaque(0x696969)},        {"dimgrey", opaque(0x696969)},
    {"dodgerblue", opaque(0x1E90FF)},     {"firebrick", opaque(0xB22222)},
    {"floralwhite", opaque(0xFFFAF0)},    {"forestgreen", opaque(0x228B22)},
    {"fuchsia", opaque(0xFF00FF)},        {"gainsboro", opaque(0xDCDCDC)},
    {"ghostwhite", opaque(0xF8F8FF)},     {"gold", opaque(0xFFD700)},
    {"goldenrod", opaque(0xDAA520)},      {"gray", opaque(0x808080)},
    {"green", opaque(0x008000)},          {"greenyellow", opaque(0xADFF2F)},
    {"grey", opaque(0x808080)},           {"honeydew", opaque(0xF0FFF0)},
    {"hotpink", opaque(0xFF69B4)},        {"indianred", opaque(0xCD5C5C)},
    {"indigo", opaque(0x4B0082)},         {"ivory", opaque(0xFFFFF0)},
    {"khaki", opaque(0xF0E68C)},          {"lavender", opaque(0xE6E6FA)},
    {"lavenderblush", opaque(0xFFF0F5)},  {"lawngreen", opaque(0x7CFC00)},
    {"lemonchiffon", opaque(0xFFFACD)},   {"lightblue", opaque(0xADD8E6)},
    {"lightcoral", opaque(0xF08080)},     {"lightcyan", opaque(0xE0FFFF)},
    {"lightgoldenrodyellow", opaque(0xFAFAD2)},
    {"lightgray", opaque(0xD3D3D3)},      {"lightgreen", opaque(0x90EE90)},
    {"lightgrey", opaque(0xD3D3D3)},      {"lightpink", opaque(0xFFB6C1)},
    {"lightsalmon", opaque(0xFFA07A)},    {"lightseagreen", opaque(0x20B2AA)},
    {"lightskyblue", opaque(0x87CEFA)},   {"lightslategray", opaque(0x778899)},
    {"lightslategrey", opaque(0x778899)}, {"lightsteelblue", opaque(0xB0C4DE)},
    {"lightyellow", opaque(0xFFFFE0)},    {"lime", opaque(0x00FF00)},
    {"limegreen", opaque(0x32CD32)},      {"linen", opaque(0xFAF0E6)},
    {"magenta", opaque(0xFF00FF)},        {"maroon", opaque(0x800000)},
    {"mediumaquamarine", opaque(0x66CDAA)}, {"mediumblue", opaque(0x0000CD)},
    {"mediumorchid", opaque(0xBA55D3)},   {"mediumpurple", opaque(0x9370DB)},
    {"mediumseagreen", opaque(0x3CB371)}, {"mediumslateblue", opaque(0x7B68EE)},
    {"mediumspringgreen", opaque(0x00FA9A)}, {"mediumturquoise", opaque(0x48D1CC)},
    {"mediumvioletred", opaque(0xC71585)}, {"midnightblue", opaque(0x191970)},
    {"mintcream", opaque(0xF5FFFA)},      {"mistyrose", opaque(0xFFE4E1)},
    {"moccasin", opaque(0xFFE4B5)},       {"navajowhite", opaque(0xFFDEAD)},
    {"navy", opaque(0x000080)},           {"oldlace", opaque(0xFDF5E6)},
    {"olive", opaque(0x808000)},          {"olivedrab", opaque(0x6B8E23)},
    {"orange", opaque(0xFFA500)},         {"orangered", opaque(0xFF4500)},
    {"orchid", opaque(0xDA70D6)},         {"palegoldenrod", opaque(0xEEE8AA)},
    {"palegreen", opaque(0x98FB98)},      {"paleturquoise", opaque(0xAFEEEE)},
    {"palevioletred", opaque(0xDB7093)},  {"papayawhip", opaque(0xFFEFD5)},
    {"peachpuff", opaque(0xFFDAB9)},      {"peru", opaque(0xCD853F)},
    {"pink", opaque(0xFFC0CB)},           {"plum", opaque(0xDDA0DD)},
    {"powderblue", opaque(0xB0E0E6)},     {"purple", opaque(0x800080)},
    {"red", opaque(0xFF0000)},            {"rosybrown", opaque(0xBC8F8F)},
    {"royalblue", opaque(0x4169E1)},      {"saddlebrown", opaque(0x8B4513)},
    {"salmon", opaque(0xFA8072)},         {"sandybrown", opaque(0xF4A460)},
    {"seagreen", opaque(0x2E8B57)},       {"seashell", opaque(0xFFF5EE)},
    {"sienna", opaque(0xA0522D)},         {"silver", opaque(0xC0C0C0)},
    {"skyblue", opaque(0x87CEEB)},        {"slateblue", opaque(0x6A5ACD)},
    {"slategray", opaque(0x708090)},      {"slategrey", opaque(0x708090)},
    {"snow", opaque(0xFFFAFA)},           {"springgreen", opaque(0x00FF7F)},
    {"steelblue", opaque(0x4682B4)},      {"tan", opaque(0xD2B48C)},
    {"teal", opaque(0x008080)},           {"thistle", opaque(0xD8BFD8)},
    {"tomato", opaque(0xFF6347)},         {"turquoise", opaque(0x40E0D0)},
    {"violet", opaque(0xEE82EE)},         {"wheat", opaque(0xF5DEB3)},
    {"white", opaque(0xFFFFFF)},          {"whitesmoke", opaque(0xF5F5F5)},
    {"yellow", opaque(0xFFFF00)},         {"yellowgreen", opaque(0x9ACD32)},
}};

// Runs at compile time through the assertion below. The comparison is strict, so a keyword entered
// twice stops the build just as a misplaced one does.
constexpr bool isSortedStrictly() {
    for (size_t i = 1; i < kNames.size(); ++i)
        if (!(kNames[i - 1].name < kNames[i].name)) return false;
    return true;
}
// The writer relies on the order to pick the first of shared values.
static_assert(isSortedStrictly(), "colour keywords must stay in alphabetical order");

// Kept out of the table because its value has alpha 0, while opaque() gives every table entry
// alpha 255.
constexpr std::string_view kNullName = "null";

// Works on ASCII letters alone, independent of the locale; other bytes, such as those of UTF-8
// sequences, pass unchanged.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is folded, so lowerName must already be in lower case: a capital in a table keyword
// would make that keyword impossible to match.
bool equalsNoCase(std::string_view text, std::string_view lowerName) {
    // Equal lengths keep the loop's index inside both views and stop a mere prefix from matching,
    // e.g. "dark" against "darkred".
    if (text.size() != lowerName.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (lowerAscii(text[i]) != lowerName[i]) return false;
    return true;
}

// The null name is tested separately since the table lacks it. Spellings that share a value, such
// as "gray" and "grey", are all accepted here, though the writer uses just one of them.
std::optional<TAlphaColor> colorOfName(std::string_view text) {
    if (equalsNoCase(text, kNullName)) return TAlphaColors::Null;
    for (const auto& entry : kNames)
        if (equalsNoCase(text, entry.name)) return entry.color;
    return std::nullopt;
}

// Raises the first letter only, so "darkred" becomes "Darkred"; the reader ignores case and still
// finds it.
std::string capitalised(std::string_view lowerName) {
    std::string s(lowerName);
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// Takes the digits without their marker, one to eight of them. Short input is not padded with an
// opaque alpha: "FF0000" gives 0x00FF0000, whose alpha is 0.
std::optional<TAlphaColor> hexColor(std::string_view digits) {
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // from_chars stops quietly at the first character it cannot use, so the end pointer must be
    // checked as well: "12G4" would otherwise pass as 0x12.
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Accepts a colour as an unsigned 32-bit number or as the negative number a signed 32-bit integer
// with the same bits would show. Opaque black can thus be 4278190080 or -16777216.
std::optional<TAlphaColor> decimalColor(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    // from_chars would take a second "-"; only plain digits are a number here.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // 64 bits leave room to hold numbers beyond the 32-bit range, which the checks below then
    // refuse; still longer ones make from_chars report an error.
    uint64_t value = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    if (res.ec != std::errc()) return std::nullopt;
    if (negative) {
        // The magnitude may reach 2^31, the lowest signed 32-bit value, which maps to 0x80000000.
        if (value > 0x80000000ull) return std::nullopt;
        // Two's complement by subtraction from 2^32: -1 gives 0xFFFFFFFF, and -16777216 gives
        // 0xFF000000. For "-0" the difference is 2^32 itself, which the cast cuts to 0.
        return static_cast<TAlphaColor>(0x100000000ull - value);
    }
    if (value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<TAlphaColor>(value);
}

} // namespace

// The span points into the constant table, so it stays valid for the whole run. The null colour is
// not among the entries.
std::span<const TAlphaColorName> alphaColorNames() { return kNames; }

// The scan stops at the first match, so 0xFF00FFFF is written "Aqua", not "Cyan". A translucent
// red such as 0x80FF0000 matches no keyword and becomes "#80FF0000".
std::string alphaColorToText(TAlphaColor color) {
    if (color == TAlphaColors::Null) return capitalised(kNullName);
    for (const auto& entry : kNames)
        if (entry.color == color) return capitalised(entry.name);
    std::string text = "#";
    text += alphaColorToHex(color);
    return text;
}

std::string alphaColorToHex(TAlphaColor color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s(8, '0');
    // Fills from the right, since each step takes the lowest four bits and shifts them out. All
    // eight places are written, so leading zeros and the alpha digits stay.
    for (int i = 7; i >= 0; --i) {
        s[static_cast<size_t>(i)] = kDigits[color & 0x0Fu];
        color >>= 4;
    }
    return s;
}

// Names go first; no keyword starts with a marker character or a digit, so none can hide a number.
// A bare hex value without a marker is read as decimal: "100" is one hundred, and "FF0000" is
// refused.
std::optional<TAlphaColor> textToAlphaColor(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (auto c = colorOfName(text)) return c;
    // A prefix with an unknown name behind it falls through to the number forms, which refuse it
    // because it starts with a letter other than x.
    if (text.size() > 3 && equalsNoCase(text.substr(0, 3), "cla"))
        if (auto c = colorOfName(text.substr(3))) return c;
    const char first = text.front();
    if (first == '#' || first == '$' || first == 'x' || first == 'X') return hexColor(text.substr(1));
    return decimalColor(text);
}
