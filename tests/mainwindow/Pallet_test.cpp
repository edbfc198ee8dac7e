// The line-style palette's record, its 40 defaults and the colour texts.
#include "settings/UKV_Pallet.h"

#include <gtest/gtest.h>

namespace {

// These literals pin the defaults of a fresh record, so a changed default has to be changed here
// as well. Colours carry alpha in the top byte: opaque white is for the dark background, opaque
// black for the light one.
TEST(Pallet, RecordDefaults) {
    const TDrawPallet p;
    EXPECT_FLOAT_EQ(p.FThickness, 2.0f);
    EXPECT_EQ(p.FDash, TStrokeDash::Solid);
    EXPECT_FALSE(p.FIsSelected);
    EXPECT_FALSE(p.FIgnoreInPrinting);
    EXPECT_TRUE(p.FIsVisible);
    EXPECT_TRUE(p.FIsBlackBackgroundMode);
    EXPECT_EQ(p.FColor_BlackMode, 0xFFFFFFFFu);
    EXPECT_EQ(p.FColor_WhiteMode, 0xFF000000u);
}

TEST(Pallet, ColourFollowsTheBackground) {
    TDrawPallet p;
    p.FColor_BlackMode = 0xFF00FFFFu;
    p.FColor_WhiteMode = 0xFF00008Bu;
    // getColor chooses by FIsBlackBackgroundMode: 0xFF00FFFF while it is true, 0xFF00008B once it
    // is false.
    EXPECT_EQ(p.getColor(), 0xFF00FFFFu);
    p.FIsBlackBackgroundMode = false;
    EXPECT_EQ(p.getColor(), 0xFF00008Bu);
    p.setColor(0xFF112233u);  // only the light background's colour changes
    EXPECT_EQ(p.FColor_WhiteMode, 0xFF112233u);
    EXPECT_EQ(p.FColor_BlackMode, 0xFF00FFFFu);
    // A fresh q starts with black as its light colour and the dark mode on, so both checks below
    // can pass only if copyFrom carried the values over.
    TDrawPallet q;
    q.copyFrom(p);
    EXPECT_EQ(q.FColor_WhiteMode, 0xFF112233u);
    EXPECT_FALSE(q.FIsBlackBackgroundMode);
}

// One expected row: index is the position in the list, dark is held against FColor_BlackMode and
// light against FColor_WhiteMode.
struct RowCase {
    int index;
    TAlphaColor dark;
    TAlphaColor light;
    float thickness;
    TStrokeDash dash;
};

TEST(Pallet, DefaultPaletteRows) {
    TPalletList list;
    buildDefaultPalette(list, true);
    // ASSERT, because the rows below reach index 39 and a shorter list would be read past its end.
    ASSERT_EQ(list.size(), 40u);
    const RowCase rows[] = {
        {0, 0xFF00FFFF, 0xFF00008B, 1.5f, TStrokeDash::Solid},
        {2, 0xFFFFFFFF, 0xFF000000, 1.2f, TStrokeDash::Solid},
        {3, 0xFFFFFF00, 0xFFBDB76B, 1.1f, TStrokeDash::Dash},
        {6, 0xFF808080, 0xFFA9A9A9, 1.8f, TStrokeDash::DashDotDot},
        {9, 0xFFFFC0CB, 0xFF8B008B, 1.5f, TStrokeDash::Dash},
        {23, 0xFF777777, 0xFF777777, 1.5f, TStrokeDash::Solid},
        {36, 0xFFFFFFFF, 0xFFD2691E, 1.0f, TStrokeDash::Dot},
        {37, 0xFFEE82EE, 0xFFEE82EE, 1.5f, TStrokeDash::Dash},
        {38, 0xFFFFFFFF, 0xFF000000, 2.0f, TStrokeDash::Solid},
        {39, 0xFFFF00FF, 0xFFFF40FF, 1.5f, TStrokeDash::Solid},
    };
    for (const RowCase& r : rows) {
        const TDrawPallet& e = *list[static_cast<size_t>(r.index)];
        EXPECT_EQ(e.FColor_BlackMode, r.dark) << r.index;
        EXPECT_EQ(e.FColor_WhiteMode, r.light) << r.index;
        EXPECT_FLOAT_EQ(e.FThickness, r.thickness) << r.index;
        EXPECT_EQ(e.FDash, r.dash) << r.index;
    }
    // A build from scratch selects row 0 and no other.
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->FIsSelected, i == 0) << i;
}

TEST(Pallet, DefaultAgainKeepsDashesTheTableLeavesAlone) {
    TPalletList list;
    buildDefaultPalette(list, true);
    // Each edit tests one rule of the second call. Row 0's Dot must survive and its colour must go
    // back to 0xFF00FFFF, while row 3's Solid must turn back into Dash.
    list[0]->FDash = TStrokeDash::Dot;
    list[0]->FColor_BlackMode = 0xFF123456u;
    list[0]->FIsVisible = false;
    list[3]->FDash = TStrokeDash::Solid;
    list[5]->FIsSelected = true;
    // With false the 40 records are reset in place: visibility and selection stay as the user left
    // them, and no rows are appended.
    buildDefaultPalette(list, false);
    EXPECT_EQ(list[0]->FDash, TStrokeDash::Dot);
    EXPECT_EQ(list[0]->FColor_BlackMode, 0xFF00FFFFu);
    EXPECT_FALSE(list[0]->FIsVisible);
    EXPECT_EQ(list[3]->FDash, TStrokeDash::Dash);
    EXPECT_TRUE(list[5]->FIsSelected);
    EXPECT_EQ(list.size(), 40u);
}

TEST(Pallet, HexColourText) {
    EXPECT_EQ(colorToHexText(0xFF00FFFFu), "#00FFFF");
    // The alpha byte is dropped from the text, so a half-transparent 0x80D2691E gives the same six
    // digits as an opaque colour.
    EXPECT_EQ(colorToHexText(0x80D2691Eu), "#D2691E");
    struct Case {
        const char* text;
        bool ok;
        TAlphaColor color;
    };
    // Six digits are needed, with or without "#" and in either letter case, and the result is
    // opaque. "#ZZ0000" still parses, to 0xFF000000, whereas five or eight digits or a leading "$"
    // give no value.
    const Case cases[] = {
        {"#D2691E", true, 0xFFD2691E}, {"d2691e", true, 0xFFD2691E}, {"#ZZ0000", true, 0xFF000000},
        {"#D2691", false, 0},          {"$D2691E", false, 0},        {"", false, 0},
        {"#FFD2691E", false, 0},
    };
    for (const Case& c : cases) {
        const auto v = parseHexColor(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (c.ok && v) {
            EXPECT_EQ(*v, c.color) << c.text;
        }
    }
}

} // namespace
