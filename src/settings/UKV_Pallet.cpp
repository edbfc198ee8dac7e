/*
 * Fills the list of line styles from a fixed table, turns colours into hex text and back, and ties
 * styles to the shapes of a document. The list owns its entries; the lookups hand out plain
 * pointers that stay good only while the entry lives. restyleSelectedShapes stores the palette
 * index in a shape along with copies of the style's values; getPaletteOfShape goes by that index
 * first and falls back on the copied colour and dash, while applyPaletteSelection compares the
 * index alone.
 */
#include "settings/UKV_Pallet.h"

#include "model/UKorvel_document.h"

#include <array>
#include <cstdio>
#include <set>

namespace {

using D = TStrokeDash;
// A row with this value leaves FDash alone, so a newly created entry stays Solid from the class
// default while an existing entry holds on to the dash it had.
constexpr std::optional<TStrokeDash> keep = std::nullopt;

// Dark-background colour, light-background colour, thickness, dash.
const std::array<TDefaultPalletRow, kPalletCount> kDefaultPalette = {{
    {0xFF00FFFF, 0xFF00008B, 1.5f, keep},
    {0xFF00FF00, 0xFF006400, 1.5f, keep},
    {0xFFFFFFFF, 0xFF000000, 1.2f, keep},
    {0xFFFFFF00, 0xFFBDB76B, 1.1f, D::Dash},
    {0xFFEE82EE, 0xFF9400D3, 1.5f, D::Dot},
    {0xFF808080, 0xFFA9A9A9, 1.8f, D::DashDot},
    {0xFF808080, 0xFFA9A9A9, 1.8f, D::DashDotDot},
    {0xFFFFA500, 0xFFFF8C00, 1.5f, keep},
    {0xFFA52A2A, 0xFFE9967A, 1.8f, D::Dash},
    {0xFFFFC0CB, 0xFF8B008B, 1.5f, D::Dash},
    {0xFFFF0000, 0xFFFF0000, 1.5f, keep},
    {0xFF000077, 0xFF000077, 1.5f, keep},
    {0xFF0000BB, 0xFF0000BB, 1.5f, keep},
    {0xFF0000FF, 0xFF0000FF, 1.5f, keep},
    {0xFF007700, 0xFF007700, 1.5f, keep},
    {0xFF0077BB, 0xFF0077BB, 1.5f, keep},
    {0xFF00BB00, 0xFF00BB00, 1.5f, keep},
    {0xFF00BB77, 0xFF00BB77, 1.5f, keep},
    {0xFF00BBBB, 0xFF00BBBB, 1.5f, keep},
    {0xFF770000, 0xFF770000, 1.5f, keep},
    {0xFF770077, 0xFF770077, 1.5f, keep},
    {0xFF7700BB, 0xFF7700BB, 1.5f, keep},
    {0xFF777700, 0xFF777700, 1.5f, keep},
    {0xFF777777, 0xFF777777, 1.5f, keep},
    {0xFF7777BB, 0xFF7777BB, 1.5f, keep},
    {0xFF77BB00, 0xFF77BB00, 1.5f, keep},
    {0xFF77BB77, 0xFF77BB77, 1.5f, keep},
    {0xFF77BBBB, 0xFF77BBBB, 1.5f, keep},
    {0xFFBB0000, 0xFFBB0000, 1.5f, keep},
    {0xFFBB0077, 0xFFBB0077, 1.5f, keep},
    {0xFFBB00BB, 0xFFBB00BB, 1.5f, keep},
    {0xFFBB7700, 0xFFBB7700, 1.5f, keep},
    {0xFFBB7777, 0xFFBB7777, 1.5f, keep},
    {0xFFBB77BB, 0xFFBB77BB, 1.5f, keep},
    {0xFFBBBB77, 0xFFBBBB77, 1.5f, keep},
    {0xFFBBBBBB, 0xFFBBBBBB, 1.5f, keep},
    {0xFFFFFFFF, 0xFFD2691E, 1.0f, D::Dot},        // stitching holes
    {0xFFEE82EE, 0xFFEE82EE, 1.5f, D::Dash},       // boundaries
    {0xFFFFFFFF, 0xFF000000, 2.0f, D::Solid},      // scale bar and ruler tool
    {0xFFFF00FF, 0xFFFF40FF, 1.5f, D::Solid},      // offset previews
}};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// at() throws std::out_of_range for an index outside 0 to 39; a negative index turns into a huge
// size_t and throws as well.
const TDefaultPalletRow& defaultPalletRow(int index) { return kDefaultPalette.at(static_cast<size_t>(index)); }

void buildDefaultPalette(TPalletList& list, bool create) {
    if (create) {
        // This destroys the old entries, so pointers taken from the list before must not be used
        // afterwards.
        list.clear();
        for (int i = 0; i < kPalletCount; ++i) {
            auto entry = std::make_unique<TDrawPallet>();
            entry->FIsSelected = (i == 0);
            list.push_back(std::move(entry));
        }
    }
    // A list of 10 entries gets the first 10 rows, and entries past the 40th are not touched.
    const size_t n = std::min(list.size(), kDefaultPalette.size());
    for (size_t i = 0; i < n; ++i) {
        const TDefaultPalletRow& row = kDefaultPalette[i];
        TDrawPallet& e = *list[i];
        e.FColor_BlackMode = row.BlackMode;
        e.FColor_WhiteMode = row.WhiteMode;
        e.FThickness = row.Thickness;
        if (row.Dash) e.FDash = *row.Dash;
    }
}

std::string colorToHexText(TAlphaColor color) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", redOf(color), greenOf(color), blueOf(color));
    return buf;
}

std::optional<TAlphaColor> parseHexColor(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    uint8_t bytes[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = hexDigit(text[2 * i]);
        const int lo = hexDigit(text[2 * i + 1]);
        // One bad digit zeroes its whole pair but not the others: "1G20FF" gives red 0, green 32,
        // blue 255.
        bytes[i] = (hi < 0 || lo < 0) ? 0 : static_cast<uint8_t>(hi * 16 + lo);
    }
    return makeAlphaColor(0xFF, bytes[0], bytes[1], bytes[2]);
}

// Two passes, so an exact match late in the list wins over an earlier entry that shares only the
// colour. With the default dark colours, entries 5 and 6 are both 0xFF808080: DashDotDot finds 6
// in the first pass, while Solid finds neither there and gets 5 from the second.
TDrawPallet* findPaletteByColor(const TPalletList& list, TAlphaColor color, TStrokeDash dash) {
    for (const auto& e : list)
        if (e->getColor() == color && e->FDash == dash) return e.get();
    for (const auto& e : list)
        if (e->getColor() == color) return e.get();
    return nullptr;
}

// A stitching hole is settled before its palette index is looked at, so an index stored in it has
// no effect here.
TDrawPallet* getPaletteOfShape(const TPalletList& list, const TKV_Path& shape) {
    if (shape.FShapeType == ShapeTypes::StitchHole)
        return list.size() > size_t(kPalletStitchingHole) ? list[size_t(kPalletStitchingHole)].get() : nullptr;
    if (shape.FPalletIndex >= 0 && size_t(shape.FPalletIndex) < list.size()) return list[size_t(shape.FPalletIndex)].get();
    return findPaletteByColor(list, shape.FColor, shape.FDash);
}

int paletteIndexOf(const TPalletList& list, const TDrawPallet* entry) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == entry) return static_cast<int>(i);
    return -1;
}

TDrawPallet* getSelectedPalette(const TPalletList& list) {
    TDrawPallet* selected = nullptr;
    for (const auto& e : list)
        if (e->FIsSelected) selected = e.get();
    return selected;
}

// Thickness is compared exactly, which works for shapes that had theirs copied from the entry. A
// shape still holding the colour of the other background matches only if the entry's two colours
// are equal.
bool matchesNotForPrintPalette(const TPalletList& list, const TKV_Path& shape) {
    for (const auto& e : list)
        if (e->FIgnoreInPrinting && e->getColor() == shape.FColor && e->FThickness == shape.FThickness &&
            e->FDash == shape.FDash)
            return true;
    return false;
}

bool restyleSelectedShapes(TShapeList& document, int index, const TDrawPallet& entry,
                           std::vector<TKV_Path*>* mandalaShapes) {
    bool changed = false;
    std::set<int> handledMandalas;
    for (TKV_Path* shape : document) {
        if (!shape->FSelected || shape->FShapeType == ShapeTypes::StitchHole) continue;
        // IDs of 0 or below are not grouped. Selected shapes with IDs 0, 3, 3 and 5 lead to the
        // first, second and fourth being restyled, and to the second and fourth being reported.
        if (shape->FMandalaID > 0 && handledMandalas.count(shape->FMandalaID)) continue;
        shape->setField(shape->FPalletIndex, index);
        shape->setField(shape->FColor, entry.getColor());
        shape->setField(shape->FThickness, entry.FThickness);
        shape->setField(shape->FDash, entry.FDash);
        // Set for a restyled shape even when it already had these values.
        changed = true;
        if (shape->FMandalaID > 0) {
            handledMandalas.insert(shape->FMandalaID);
            if (mandalaShapes) mandalaShapes->push_back(shape);
        }
    }
    return changed;
}

// Goes by the stored palette index only: a shape that getPaletteOfShape would match by its colour
// does not count as one of the style.
int applyPaletteSelection(TShapeList& document, int index, TPaletteSelectionCommand command) {
    int changed = 0;
    for (TKV_Path* shape : document) {
        const bool ofStyle = shape->FPalletIndex == index;
        bool select = shape->FSelected;
        switch (command) {
        case TPaletteSelectionCommand::SelectAll:
            if (ofStyle) select = true;
            break;
        case TPaletteSelectionCommand::UnselectLineType:
            if (ofStyle) select = false;
            break;
        case TPaletteSelectionCommand::UnselectOthers:
            if (!ofStyle) select = false;
            break;
        }
        // SetSelected runs only on a real change, so the result counts changes: UnselectOthers for
        // style 2 on selected shapes of styles 2, 5 and 5 returns 2.
        if (select != shape->FSelected) {
            shape->SetSelected(select);
            ++changed;
        }
    }
    return changed;
}
