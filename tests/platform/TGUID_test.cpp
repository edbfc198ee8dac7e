/*
 * Pins down the text form, emptiness, random generation, parsing and container use of TGUID. A
 * fixed value with bytes 1 to 16 serves wherever exact text is compared, while fresh GUIDs from
 * newGUID drive the round trip and the container counts. Parsing yields an optional-like result,
 * tested as false on refusal and dereferenced on success.
 */
#include "platform/TGUID.h"

#include <gtest/gtest.h>

#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

TGUID countingGuid() {
    // Sixteen distinct bytes, 0x01 to 0x10, so a swapped or reversed byte in any text group
    // changes the expected string.
    TGUID::Bytes b{};
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i + 1);
    return TGUID(b);
}

TEST(GUID, TextFormIsBracedUpperCase) {
    EXPECT_EQ(countingGuid().toString(), "{01020304-0506-0708-090A-0B0C0D0E0F10}");
    EXPECT_EQ(guidToText(countingGuid()).size(), 38u);
    TGUID::Bytes high{};
    high.fill(0xAB);
    EXPECT_EQ(TGUID(high).toString(), "{ABABABAB-ABAB-ABAB-ABAB-ABABABABABAB}");
}

TEST(GUID, EmptyGuid) {
    EXPECT_TRUE(TGUID().isEmpty());
    EXPECT_TRUE(TGUID::empty().isEmpty());
    EXPECT_EQ(TGUID().toString(), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_FALSE(countingGuid().isEmpty());
    // All zeros parses to a real value, distinct from the false result that refused text gives.
    EXPECT_EQ(textToGUID("{00000000-0000-0000-0000-000000000000}"), TGUID());
}

TEST(GUID, NewGuidsAreRandomVersion4) {
    const TGUID a = newGUID();
    const TGUID b = newGUID();
    EXPECT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    const std::string text = a.toString();
    // Index 0 is the brace and hyphens sit at 9, 14 and 19, so 15 and 20 open the third and fourth
    // groups.
    EXPECT_EQ(text[15], '4');                                  // version nibble
    EXPECT_NE(std::string("89AB").find(text[20]), std::string::npos); // RFC variant
}

TEST(GUID, TextRoundTrip) {
    for (int i = 0; i < 20; ++i) {
        const TGUID g = newGUID();
        EXPECT_EQ(textToGUID(g.toString()), g);
    }
    // Input digits may be lower or mixed case, although output is upper case.
    EXPECT_EQ(textToGUID("{01020304-0506-0708-090a-0b0c0d0e0f10}"), countingGuid());
    EXPECT_EQ(textToGUID("{01020304-0506-0708-090A-0b0C0d0E0f10}"), countingGuid());
}

TEST(GUID, RejectsOtherForms) {
    // Several entries keep the valid length of 38, such as the moved hyphen, the sign and the
    // inner blank, so a length check alone cannot refuse them.
    const char* bad[] = {
        "",
        "01020304-0506-0708-090A-0B0C0D0E0F10",      // no braces
        "{01020304-0506-0708-090A-0B0C0D0E0F10",     // one brace
        "(01020304-0506-0708-090A-0B0C0D0E0F10)",    // other brackets
        "{01020304-0506-0708-090A-0B0C0D0E0F1}",     // 37 characters
        "{01020304-0506-0708-090A-0B0C0D0E0F100}",   // 39 characters
        "{0102030405060708090A0B0C0D0E0F10}",        // no hyphens
        "{010203040-506-0708-090A-0B0C0D0E0F10}",    // hyphen moved
        "{01020304-0506-0708-090G-0B0C0D0E0F10}",    // not a hex digit
        "{01020304_0506-0708-090A-0B0C0D0E0F10}",    // other separator
        " {01020304-0506-0708-090A-0B0C0D0E0F10}",   // blank before
        "{01020304-0506-0708-090A-0B0C0D0E0F10} ",   // blank after
        "{+1020304-0506-0708-090A-0B0C0D0E0F10}",    // sign
        "{01020304-0506-0708-090A-0B0C0D0E 0F1}",    // blank inside
    };
    for (const char* text : bad) EXPECT_FALSE(textToGUID(text)) << text;
}

TEST(GUID, KeysMapsAndSets) {
    std::unordered_map<TGUID, int> byGuid;
    std::map<TGUID, int> ordered;
    std::unordered_set<TGUID> seen;
    for (int i = 0; i < 100; ++i) {
        const TGUID g = newGUID();
        byGuid[g] = i;
        ordered[g] = i;
        seen.insert(g);
    }
    // Only this map gets the extra key, hence 101 entries against 100.
    byGuid[countingGuid()] = -1;
    EXPECT_EQ(byGuid.size(), 101u);
    EXPECT_EQ(ordered.size(), 100u);
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(byGuid.at(*textToGUID("{01020304-0506-0708-090A-0B0C0D0E0F10}")), -1);
    // Equal GUIDs must hash equally, or the lookup above would miss.
    EXPECT_EQ(std::hash<TGUID>()(countingGuid()), std::hash<TGUID>()(*textToGUID(countingGuid().toString())));
}

} // namespace
