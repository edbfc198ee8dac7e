// What every way of laying stitching holes shares: the record of a new hole in
// its two styles, the reuse of an existing hole instead of a duplicate, the
// link of a new hole to the hole laid before it, the placement record a
// computation hands to the window and its application to the document, the
// length of a chain of shapes and the intersection point nearest to a point.
//
// A placement is computed against the document without changing it (a
// THolePlacer collects the new holes and the link changes) and applied in one
// step, after which the window takes one undo snapshot. The stitch tool's
// last hole and skipped start hole cross commands as ids (TStitchLinks).
#pragma once

#include "settings/UKV_Pallet.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "stitching/uStitchSettings.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// ---- Hole records ---------------------------------------------------------------

// The line style a new hole is created with; createStichPath then sets its
// thickness to 1.0 (and the hole builders draw it solid).
struct TStitchHoleStyle {
    int PalletIndex = kPalletStitchingHole;
    TAlphaColor Color = 0xFFFFFFFFu;
    TStrokeDash Dash = TStrokeDash::Dot;
    float Thickness = 1.0f;
};

// Tool style: entry 36, the window's stitching-hole colour, dash Dot,
// thickness 1.0. Iron steps, the loop walk and the corner placements use it.
TStitchHoleStyle toolHoleStyle(TAlphaColor stitchingHoleColor);
// Palette style: entry 36 with that entry's colour for the current
// background, its dash and its thickness. The route placement uses it.
TStitchHoleStyle paletteHoleStyle(const TDrawPallet& entry36);

// The hit test's default pick radius, 7.52 screen pixels, in millimetres at a scale.
inline float pickRadiusMm(float scaleX) { return 7.52f / scaleX; }

// What a placement needs of the window besides the document and the settings.
struct TStitchContext {
    int ActiveLayer = 0;                     // FActiveLayer: new holes go here, only its holes are reused
    std::shared_ptr<TPrickingIron> Iron;     // FSelectedPrickingIron
    bool Inverted = false;                   // FIsInvertedStitchMode
    TStitchHoleStyle ToolStyle;              // toolHoleStyle(FColor_StitchingHole)
    TStitchHoleStyle PaletteStyle;           // paletteHoleStyle(*FPalletList[36])
    float PickRadius = pickRadiusMm(10.0f);  // pickRadiusMm(FScale.X)
    // Visibility of each palette entry (shapes of a hidden style are not
    // picked, so not reused); an index beyond the list counts as visible.
    std::vector<bool> PalletVisible;
};

// Visibility flags of the palette entries, for TStitchContext::PalletVisible.
std::vector<bool> palletVisibility(const TPalletList& palette);

// The stitch tool's hole references that live between commands: FLastStitch
// (the newest hole; the next new hole links to it) and FSkippedStartStitch (an
// existing hole at the first click's point, consumed by the next link). -1 = none.
struct TStitchLinks {
    int LastStitchID = -1;
    int SkippedStartStitchID = -1;
};

// The hole with this id when the document holds one ("S_HOLE"); none otherwise.
TKV_Path* findStitchHoleByID(const TShapeList& document, int id);

// ---- The placement record ------------------------------------------------------------

// A change to a hole that was in the document before the placement.
struct THoleEdit {
    TKV_Path* Hole = nullptr;       // valid until the document changes
    int HoleID = -1;
    std::optional<int> PrevStitchID;
    std::optional<int> NextStitchID;
    std::optional<TAlphaColor> Color;   // FColor, the hole's line colour
};

// What a placement computed: the window applies it (applyHolePlacement), takes
// one undo snapshot when it changed the document and writes the labels.
struct THolePlacement {
    // New shapes in the order they are added (holes; the box-stitch strip also
    // its line, first), with provisional ids that applying makes final.
    std::vector<std::unique_ptr<TKV_Path>> NewShapes;
    int Layer = 0;
    std::vector<THoleEdit> Edits;
    // The window deselects every shape before applying (the box-stitch strip).
    bool DeselectAllFirst = false;
    // FLastStitch and FSkippedStartStitch after the placement.
    TStitchLinks Links;

    // For the labels: "#ofAutoPricks" and Count; PitchLabelKey ("AutoPitch"
    // or "EstimatedBestPitch") and Pitch in mm. Count is -1 where a command
    // shows no count.
    int Count = 0;
    float Pitch = 0.0f;
    QString PitchLabelKey = QStringLiteral("AutoPitch");
    // The stitch tool starts over (a route placement that ran).
    bool ResetsTool = false;
    // Why nothing was laid, when the placement refused; with EndlessLoop the
    // number of route trials that ran past 5000 mm (the window shows the
    // message once).
    TStitchError Error = TStitchError::None;
    int EndlessLoopTrials = 0;
    // With CountNotLaid: the counts nearest the wanted one that the walk can
    // lay, below and above (empty when the walk cannot tell).
    std::vector<int> NearbyCounts;

    bool changesDocument() const { return !NewShapes.empty() || !Edits.empty(); }
    int newHoleCount() const;
};

// Adds the new shapes to the document on the placement's layer with ids from
// getNextID (renumbering every link and the link state that named their
// provisional ids), writes the edits into holes still in the document and sets
// links to the state after the placement. Returns the new shapes (now owned by
// the document) in order. The placement is emptied of its shapes.
std::vector<TKV_Path*> applyHolePlacement(TShapeList& document, THolePlacement& placement, TStitchLinks& links);

// ---- The placer ---------------------------------------------------------------------

// Collects one placement against a document that it does not change. It keeps
// the holes laid so far (found again for reuse like document holes), the
// link changes of existing holes, and FLastStitch / FSkippedStartStitch.
class THolePlacer {
public:
    // Cost: O(n) in the document's shapes (ids scanned, holes filed in a grid).
    THolePlacer(const TShapeList& aDocument, const TStitchContext& aContext, const TStitchLinks& aLinks);
    THolePlacer(const THolePlacer&) = delete;
    THolePlacer& operator=(const THolePlacer&) = delete;

    const TShapeList& document() const { return FDocument; }
    const TStitchContext& context() const { return FContext; }

    // A new hole of the style at aCentre turned by aRotation degrees (with the
    // context's iron and reverse flag, no cross); id -1, not laid.
    std::unique_ptr<TKV_Path> makeHole(const TStitchHoleStyle& aStyle, TPointF aCentre, float aRotation) const;
    // The hole to reuse at aPoint: of the holes on the active layer (visible
    // layer and palette style) whose centre lies within the pick radius of
    // aPoint and strictly closer than aRadius, the one the hit test lists
    // first (the last in document order, holes laid here after all others).
    // Cost: O(k) in the filed holes of the grid cells within reach (every hole when
    // the reach spans more cells than are filled).
    TKV_Path* findHoleNearPoint(TPointF aPoint, float aRadius) const;
    // FLastStitch's centre lies closer than 1.8 x aPitch to aHole's centre.
    bool isNearLastStitch(float aPitch, const TKV_Path& aHole) const;
    // Links a new hole to FLastStitch (when it has no next hole and lies near)
    // or else takes FSkippedStartStitch (near) as its predecessor only; clears
    // FSkippedStartStitch in every case. True when a link was made.
    bool linkToPreviousHole(TKV_Path& aHole, float aPitch);

    // The document's next id for a new shape (provisional until applied).
    void giveNextID(TKV_Path& aShape);
    // Lays the hole on the active layer (a new id first when it has none) and
    // makes it findable for reuse; returns it.
    TKV_Path* lay(std::unique_ptr<TKV_Path> aHole);
    // A new shape that is not a hole (the strip line of the box stitch).
    TKV_Path* addShape(std::unique_ptr<TKV_Path> aShape);

    TKV_Path* lastStitch() const { return FLastStitch; }
    void setLastStitch(TKV_Path* aHole) { FLastStitch = aHole; }
    TKV_Path* skippedStartStitch() const { return FSkippedStartStitch; }
    void setSkippedStartStitch(TKV_Path* aHole) { FSkippedStartStitch = aHole; }

    // Links as they stand in this placement (existing holes through their edits).
    int prevStitchID(const TKV_Path& aHole) const;
    int nextStitchID(const TKV_Path& aHole) const;
    void setPrevStitchID(TKV_Path& aHole, int aID);
    void setNextStitchID(TKV_Path& aHole, int aID);
    void setHoleColor(TKV_Path& aHole, TAlphaColor aColor);

    // Holes laid so far.
    int laidCount() const { return FLaidHoles; }
    // The shape was made by this placement (not yet in the document).
    bool isNewShape(const TKV_Path& aShape) const;

    // Hands the collected placement over; the placer is spent.
    THolePlacement takePlacement();

private:
    struct IndexedHole {
        TKV_Path* Hole;
        TPointF Centre;
        std::int64_t Order;
    };
    THoleEdit& editOf(TKV_Path& aHole);
    void index(TKV_Path* aHole, std::int64_t aOrder);
    std::int64_t cellKey(int ix, int iy) const { return (std::int64_t(ix) << 32) ^ std::uint32_t(iy); }
    int cellOf(float v) const;

    const TShapeList& FDocument;
    TStitchContext FContext;
    THolePlacement FPlacement;
    TKV_Path* FLastStitch = nullptr;
    TKV_Path* FSkippedStartStitch = nullptr;
    int FNextID = 0;
    int FLaidHoles = 0;
    std::int64_t FNextOrder = 0;
    std::unordered_map<const TKV_Path*, std::size_t> FEditIndex;
    std::unordered_map<const TKV_Path*, bool> FNewShapes;
    // Reusable holes by grid cell of their centre.
    std::unordered_map<std::int64_t, std::vector<IndexedHole>> FHoleGrid;
};

// ---- Measures -------------------------------------------------------------------------

// Sum of the lengths of the shapes' segments flattened with 0.25 (getIntervals).
// Cost: O(P) in the shapes' flattened points.
float calcChainLength(const std::vector<TKV_Path*>& aShapes);

// The point of the record nearest to aPoint, the first of equally near ones;
// (0, 0) for an empty list.
TPointF nearestIntersectionPoint(const TIntersections& aList, TPointF aPoint);
TPointF nearestIntersectionPoint(const std::vector<TPointF>& aPoints, TPointF aPoint);
