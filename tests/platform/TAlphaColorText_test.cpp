/*
 * Checks the conversion between 32-bit colours and their text in both directions. Tables of fixed
 * pairs pin what is written and what is accepted, and a list of malformed texts must be refused.
 * The name table is compared with Qt's own colour names, so a wrong value can't pass merely
 * because writer and reader share it. Round trips then tie both directions together: whatever is
 * written must read back to the same 32 bits.
 */
#include "platform/TAlphaColorText.h"

#include <QColor>
#include <QStringList>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct WriteCase {
    TAlphaColor color;
    const char* text;
};

// The digits run alpha, red, green, blue. Names other than Null stand for fully opaque colours, so
// alpha FE already turns black into "#FE000000". Where two names share a value, the row fixes
// which one is written.
const WriteCase kWriteCases[] = {
    {0xFF000000u, "Black"},
    {0xFF00FFFFu, "Aqua"},           // not Cyan
    {0xFFFFFFFFu, "White"},
    {0x00000000u, "Null"},
    {0xFF77BB77u, "#FF77BB77"},
    {0x80FF0000u, "#80FF0000"},      // half-transparent red has no name
    {0xFFFF0000u, "Red"},
    {0xFFFF00FFu, "Fuchsia"},        // not Magenta
    {0xFF808080u, "Gray"},           // gray spellings come first
    {0xFFA9A9A9u, "Darkgray"},
    {0xFF696969u, "Dimgray"},
    {0xFFD3D3D3u, "Lightgray"},
    {0xFF708090u, "Slategray"},
    {0xFF2F4F4Fu, "Darkslategray"},
    {0xFF778899u, "Lightslategray"},
    {0xFFF0F8FFu, "Aliceblue"},
    {0xFF9ACD32u, "Yellowgreen"},
    {0xFFFAFAD2u, "Lightgoldenrodyellow"},
    {0x00FFFFFFu, "#00FFFFFF"},      // transparent white is no keyword
    {0xFE000000u, "#FE000000"},
    {0x0000000Au, "#0000000A"},
};

TEST(AlphaColorText, WritesKeywordsNullOrHex) {
    for (const auto& c : kWriteCases) EXPECT_EQ(alphaColorToText(c.color), c.text) << std::hex << c.color;
}

TEST(AlphaColorText, HexWithoutHash) {
    EXPECT_EQ(alphaColorToHex(0xFF77BB77u), "FF77BB77");
    EXPECT_EQ(alphaColorToHex(0u), "00000000");
    EXPECT_EQ(alphaColorToHex(0x0A0B0C0Du), "0A0B0C0D");
    EXPECT_EQ(alphaColorToHex(0xFFFFFFFFu), "FFFFFFFF");
}

struct ReadCase {
    const char* text;
    TAlphaColor color;
};

// Names ignore letter case and may carry the "cla" prefix. Hex is not padded with an opaque alpha:
// "#FF0000" gives 00FF0000, whose alpha is 0. A negative decimal wraps to 32 bits: 4294967296 -
// 16777216 = 4278190080, which is FF000000.
const ReadCase kReadCases[] = {
    {"black", 0xFF000000u},      {"Black", 0xFF000000u},       {"BLACK", 0xFF000000u},
    {"claBlack", 0xFF000000u},   {"CLABLACK", 0xFF000000u},    {"#FF000000", 0xFF000000u},
    {"#ff000000", 0xFF000000u},  {"$FF000000", 0xFF000000u},   {"xFF000000", 0xFF000000u},
    {"4278190080", 0xFF000000u}, {"-16777216", 0xFF000000u},   // the same 32 bits, signed
    {"Null", 0x00000000u},       {"claNull", 0x00000000u},     {"0", 0x00000000u},
    {"Cyan", 0xFF00FFFFu},       {"magenta", 0xFFFF00FFu},
    {"grey", 0xFF808080u},       {"claDarkSlateGrey", 0xFF2F4F4Fu},
    {"#80FF0000", 0x80FF0000u},  {"#FF0000", 0x00FF0000u},     // the value as written: no alpha
    {"$1", 0x00000001u},         {"4294967295", 0xFFFFFFFFu},  {"-2147483648", 0x80000000u},
};

TEST(AlphaColorText, ReadsNamesHexAndDecimal) {
    for (const auto& c : kReadCases) {
        auto color = textToAlphaColor(c.text);
        // Stops before the dereference below, which needs a value.
        ASSERT_TRUE(color) << c.text;
        EXPECT_EQ(*color, c.color) << c.text;
    }
}

TEST(AlphaColorText, RejectsEverythingElse) {
    // The edges count most: 4294967296 is one above the largest unsigned value, -2147483649 one
    // below the smallest signed one, and "#FF0000000" has nine digits. Spaces are not trimmed, and
    // a sign is refused after a hex prefix.
    const char* bad[] = {"",         "blak",   "cla",          "claNothing",  "#",          "$",
                         "x",        "#GG000000", "#FF0000000", "$-1",        "#+1",        "4294967296",
                         "-2147483649", " black", "black ",     "12.5",       "--1",        "+5",
                         "0x10",     "1e3",    "cla black",    "# FF000000",  "Transparent"};
    for (const char* text : bad) EXPECT_FALSE(textToAlphaColor(text)) << '"' << text << '"';
}

TEST(AlphaColorText, TableHoldsTheCssKeywords) {
    const auto names = alphaColorNames();
    EXPECT_EQ(names.size(), 147u);

    // Qt knows the same keywords (the SVG colour names, plus "transparent"):
    // an independent copy of the standard table to check every value against.
    std::set<std::string> ours;
    for (const auto& entry : names) {
        ours.insert(std::string(entry.name));
        // The length is passed along with the pointer, so the name need not end in a null
        // character.
        const QColor qt = QColor::fromString(QLatin1String(entry.name.data(), qsizetype(entry.name.size())));
        ASSERT_TRUE(qt.isValid()) << entry.name;
        // QRgb has the same alpha, red, green, blue layout, so the numbers compare directly.
        EXPECT_EQ(qt.rgba(), entry.color) << entry.name;
    }
    std::set<std::string> qtNames;
    for (const QString& n : QColor::colorNames())
        if (n != QLatin1String("transparent")) qtNames.insert(n.toStdString());
    EXPECT_EQ(ours, qtNames);
}

TEST(AlphaColorText, EveryNameReadsBackToItsValue) {
    for (const auto& entry : alphaColorNames()) {
        // Values are compared, not names, because several names share one: "cyan" is written back
        // as "Aqua", yet both read as FF00FFFF.
        EXPECT_EQ(textToAlphaColor(entry.name), entry.color) << entry.name;
        const std::string written = alphaColorToText(entry.color);
        EXPECT_EQ(textToAlphaColor(written), entry.color) << written;
        EXPECT_EQ(textToAlphaColor("cla" + written), entry.color) << written;
        // The written name starts upper case and goes on lower case.
        EXPECT_TRUE(written[0] >= 'A' && written[0] <= 'Z') << written;
        EXPECT_EQ(written.substr(1).find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << written;
    }
}

TEST(AlphaColorText, EveryValueSurvivesWriteAndRead) {
    // A spread of values: the table, the edges, and a walk across the 32 bits.
    for (uint64_t v = 0; v <= 0xFFFFFFFFull; v += 0x00F1E2D3ull) {
        // The counter has 64 bits because a 32-bit one could never exceed the limit: it would wrap
        // after FF1D3A8A, the last of the 271 values visited, and the loop would not end. The cast
        // therefore loses nothing.
        const auto color = static_cast<TAlphaColor>(v);
        EXPECT_EQ(textToAlphaColor(alphaColorToText(color)), color) << std::hex << color;
    }
}

} // namespace
