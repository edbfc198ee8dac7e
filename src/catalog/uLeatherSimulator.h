// The leather simulator's commands on shapes, without a window: laying a
// catalog leather into the selected closed free paths (joining selected
// outlines into a closed free path first when none is selected), the free
// paths the "Simulate with leather picture" command makes from closed loops,
// turning and scaling the picture of filled shapes, and the texts the leather
// panel shows for a chosen leather. The window's commands gather the
// selection and the current style, call these, repaint and take one undo step.
#pragma once

#include "catalog/UKV_Catalog.h"
#include "geometry/uShapeConversions.h"
#include "model/UKorvel_document.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

// Undo tags of the simulator's commands.
inline constexpr const char* kUndoTagLeatherApplied = "L36563";
inline constexpr const char* kUndoTagLeatherRotated = "L5248";
inline constexpr const char* kUndoTagLeatherScaled = "L7137";

// What a new closed free path is made with.
struct TLeatherRegionContext {
    // The layer the path joins.
    int ActiveLayer = 0;
    // The style new shapes take (the window's current style).
    TShapeStyle Style;
    // Mandala mode: the path is handed here to be copied into every section
    // and is not added itself. Returns whether copies were added.
    std::function<bool(TKV_Path& aPath)> ReplicateForMandala;
};

// A new closed free path joining the shapes end to end (kept where they are;
// chains whose ends come within 0.2 are closed), in the document on the
// active layer and selected. None for an empty set, when nothing can be
// joined, and in mandala mode (the copies take its place; see replicated).
// The given shapes stay in the document.
TKV_Path* createRegionFromShapes(TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes,
                                 const TLeatherRegionContext& aContext, bool* aReplicated = nullptr);

struct TLeatherApplyResult {
    // The document changed: the window repaints and takes the undo step.
    bool Changed = false;
    // No closed shape could be made and some selected outline was open: the
    // window shows the message of "ShapesNotClosed".
    bool ShowNotClosedMessage = false;
    // The closed free path made from outlines, when one was made.
    TKV_Path* Region = nullptr;
};

// Lays the leather (the empty GUID takes leathers off) into the selection
// (dots and holes already left out). Closed free paths of the selection
// whose leather differs take it, with the picture unturned and unscaled.
// When none did, the selected lines, arcs, Beziers and ellipses that lie on
// closed loops (and open lines, arcs and Beziers once copies of them are
// closed by trimming) are joined into one new closed free path carrying the
// leather; the outlines it was made from are deselected. Copies made for
// trimming never enter the document.
TLeatherApplyResult applyLeatherToShapes(TShapeList& aDocument, const std::vector<TKV_Path*>& aSelection,
                                         const TGUID& aLeatherGUID, const TLeatherRegionContext& aContext);

// "Simulate with leather picture": every selected shape is deselected; for
// each closed loop through a selected outline (free paths skipped, each loop
// once) a closed free path without leather is made. Returns the new paths.
std::vector<TKV_Path*> makeRegionsOfSelectedLoops(TShapeList& aDocument, const std::vector<TKV_Path*>& aSelection,
                                                  const TLeatherRegionContext& aContext);

// Turns the picture of every shape with a leather by 90 degrees (kept below
// 360). Returns how many shapes changed.
int rotateLeatherPictures(const std::vector<TKV_Path*>& aShapes);

// The smallest picture factor zooming out reaches: 5 % of the true size.
inline constexpr float kMinLeatherPictureScale = 0.05f;

// The five scale commands: step +1, +5, -1, -5 adds step / 100 to both
// factors of every shape with a leather, zooming out never below
// kMinLeatherPictureScale; step 0 resets them to (1, 1). Returns how many
// shapes changed.
int scaleLeatherPictures(const std::vector<TKV_Path*>& aShapes, int aStep);

// ---- The leather panel's texts ---------------------------------------------------------------

// The price as the panel shows it: above 0 the price (the shortest text
// that reads back as the stored single, general format up to 15 significant
// digits) + " " + the unit; otherwise the leather's address.
QString leatherPriceText(const TKV_Catalog& aLeather);

// What the detail area below the leather list shows for a leather.
struct TLeatherDetails {
    QString ShopURL, ShopHint;
    QString BrandURL, BrandHint;
    QString PriceText;
    // The address a click on the price opens (the leather's).
    QString LeatherURL;
    // The leather's memo, else the brand's, else the shop's.
    QString Memo;
};
TLeatherDetails leatherDetails(const TKV_CatalogShop& aShop, const TKV_CatalogGroup& aBrand,
                               const TKV_Catalog& aLeather);

// The transient "-" entry of the leather list: named "-", the empty GUID,
// a 50 x 50 grey picture crossed by two black diagonals.
std::unique_ptr<TKV_Catalog> makeNoLeatherItem();

// The framed area of the editor's picture: each edge rounded to whole pixels
// and clipped to the picture; a copy of that part at the picture's own pixel
// size. Null when the area holds no pixel.
QImage cropLeatherPicture(const QImage& aPicture, const QRectF& aArea);

// The values the leather editor hands back on OK.
struct TLeatherEditorValues {
    QString Name, URL, Memo, UnitStr, Category;
    double UnitPrice = 0.0;
    double DPI = 300.0;
    QImage Picture;  // the framed part of the (turned) photo; may be null
};
// Takes the editor's values into the leather: trimmed name ("No name" when
// empty), trimmed address and unit, memo as typed, price, category, dpi and,
// when the picture is not null, the new picture (held in memory only, so it
// is written embedded at the next save and replaces the cache file at the
// next start-up).
void applyLeatherEditorValues(TKV_Catalog& aLeather, const TLeatherEditorValues& aValues);
