// The 40 line styles every shape is drawn in: a colour for the dark and one
// for the light canvas, thickness, dash and three flags. The main window keeps
// them in FPalletList, the options file stores their values, the palette panel
// and its editor (window code) show and change them.
#pragma once

#include "platform/TAlphaColor.h"
#include "platform/TStrokeDash.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TKV_Path;
class TShapeList;

class TDrawPallet {
public:
    float FThickness = 2.0f;
    TStrokeDash FDash = TStrokeDash::Solid;
    bool FIsSelected = false;          // the style new shapes take
    bool FIgnoreInPrinting = false;
    bool FIsVisible = true;            // shapes of a hidden style are neither drawn nor picked
    bool FIsBlackBackgroundMode = true; // which of the two colours is current
    TAlphaColor FColor_BlackMode = 0xFFFFFFFFu;
    TAlphaColor FColor_WhiteMode = 0xFF000000u;

    void copyFrom(const TDrawPallet& other) { *this = other; }
    // The colour for the current background.
    TAlphaColor getColor() const { return FIsBlackBackgroundMode ? FColor_BlackMode : FColor_WhiteMode; }
    // Changes only the colour of the current background.
    void setColor(TAlphaColor color) {
        if (FIsBlackBackgroundMode)
            FColor_BlackMode = color;
        else
            FColor_WhiteMode = color;
    }
};

using TPalletList = std::vector<std::unique_ptr<TDrawPallet>>;

inline constexpr int kPalletCount = 40;
// Styles with fixed roles.
inline constexpr int kPalletStitchingHole = 36;
inline constexpr int kPalletBoundary = 37;
inline constexpr int kPalletScale = 38;
inline constexpr int kPalletOffsetPreview = 39;

// One row of the default palette; Dash is empty where the default leaves the
// entry's dash as it is.
struct TDefaultPalletRow {
    TAlphaColor BlackMode;
    TAlphaColor WhiteMode;
    float Thickness;
    std::optional<TStrokeDash> Dash;
};
const TDefaultPalletRow& defaultPalletRow(int index);

// With create, fills an empty list with 40 new entries (entry 0 selected);
// then, with or without create, gives every entry the default colours and
// thickness and the rows that name a dash their dash. Selection, visibility,
// not-for-print and background mode of existing entries stay.
void buildDefaultPalette(TPalletList& list, bool create);

// "#RRGGBB" in upper case; alpha is not written.
std::string colorToHexText(TAlphaColor color);
// "#RRGGBB" or "RRGGBB" as an opaque colour; a pair that is not hexadecimal
// counts as 0. Any other length gives no colour.
std::optional<TAlphaColor> parseHexColor(std::string_view text);

// ---- Styles of shapes ------------------------------------------------------------

// The entry a shape is drawn with: entry 36 for a stitching hole; the entry of
// its palette index when that lies within the list; otherwise the first entry
// whose current colour and dash are the shape's, then the first with its
// colour alone; none when nothing matches (or the list is too short).
TDrawPallet* getPaletteOfShape(const TPalletList& list, const TKV_Path& shape);
// The colour-and-dash search alone, for shapes whose index names no entry.
TDrawPallet* findPaletteByColor(const TPalletList& list, TAlphaColor color, TStrokeDash dash);
// Index of the entry in the list, -1 when it is not there.
int paletteIndexOf(const TPalletList& list, const TDrawPallet* entry);
// The selected entry (the last flagged one, should several be), or none.
TDrawPallet* getSelectedPalette(const TPalletList& list);
// Some entry marked not-for-print has the shape's colour (the entry's current
// colour), thickness and dash.
bool matchesNotForPrintPalette(const TPalletList& list, const TKV_Path& shape);

// ---- Palette commands on the document ------------------------------------------------

// Restyles the selected shapes other than stitching holes with entry `index`
// (palette index, current colour, thickness, dash). Of the selected shapes of
// one mandala only the first in document order is restyled; those come back
// in `mandalaShapes` so the caller can bring their copies up to date.
// Returns whether any shape changed.
bool restyleSelectedShapes(TShapeList& document, int index, const TDrawPallet& entry,
                           std::vector<TKV_Path*>* mandalaShapes = nullptr);

enum class TPaletteSelectionCommand {
    SelectAll,           // every shape of the style becomes selected
    UnselectLineType,    // every selected shape of the style becomes unselected
    UnselectOthers,      // every selected shape of another style becomes unselected
};
// Applies a selection command of the palette menu for the style `index`;
// neither layers nor visibility are looked at. Returns the shapes changed.
int applyPaletteSelection(TShapeList& document, int index, TPaletteSelectionCommand command);
