// Drawing order, template conversions, arcs to Bezier curves, the boundary
// rectangle (see the header).
#include "editing/uEditCommands.h"

#include "editing/uSelection.h"
#include "model/UKorvel_geometry.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// The shapes a listed shape stands for: a mandala member's whole group (in
// document order), else the shape itself.
std::vector<TKV_Path*> withMandalaGroup(const TShapeList& aDocument, TKV_Path* aShape) {
    // An id of zero or less means the shape belongs to no mandala and stands alone. It is returned
    // without looking it up in the document.
    if (aShape->FMandalaID <= 0) return {aShape};
    std::vector<TKV_Path*> members;
    // The members are collected into a vector of their own, so callers can take shapes out of the
    // document and put them back while they walk the result.
    for (TKV_Path* s : aDocument)
        if (s->FMandalaID == aShape->FMandalaID) members.push_back(s);
    return members;
}

// Carries palette index, colour, thickness and dash over to the pieces cut from a shape, so they
// look like it.
TShapeStyle styleOf(const TKV_Path& aShape) {
    TShapeStyle style;
    style.PalletIndex = aShape.FPalletIndex;
    style.Color = aShape.FColor;
    style.Thickness = aShape.FThickness;
    style.Dash = aShape.FDash;
    return style;
}

// Removes the shapes (and the whole groups of mandala members) with their records.
void removeWithMandalaGroups(TShapeList& aDocument, TIntersections& aIntersections,
                             const std::vector<TKV_Path*>& aShapes, const TBeforeRemoval& aBeforeRemoval) {
    // Two listed members of one mandala each bring in the whole group. The set drops the repeats,
    // so removeShapes gets each pointer once, while the vector keeps the order in which the shapes
    // were first met.
    std::vector<TKV_Path*> going;
    std::unordered_set<const TKV_Path*> listed;
    for (TKV_Path* s : aShapes)
        for (TKV_Path* m : withMandalaGroup(aDocument, s))
            if (listed.insert(m).second) going.push_back(m);
    if (going.empty()) return;
    // The callback has to run before removeShapes, while the pointers still lead to live shapes.
    if (aBeforeRemoval) aBeforeRemoval(going);
    removeShapes(aDocument, aIntersections, going);
}

} // namespace

// ---- Drawing order -------------------------------------------------------------------------

bool bringShapesToFront(TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes) {
    // A copy of the pointer order from before the moves; comparing it at the end shows whether
    // anything really changed place.
    const std::vector<TKV_Path*> before = aDocument.shapes();
    // Shapes go to the end one by one, so the list decides their final order: A B C D with {A, C}
    // becomes B C D A, then B D A C.
    for (TKV_Path* listed : aShapes)
        for (TKV_Path* s : withMandalaGroup(aDocument, listed)) {
            // The layer is read before the shape is taken out and handed back to add, so that
            // moving to the front does not put it on another layer.
            const int layer = s->FLayerID;
            if (auto owned = aDocument.extract(s)) aDocument.add(std::move(owned), layer);
        }
    return aDocument.shapes() != before;
}

bool sendShapesToBack(TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes) {
    const std::vector<TKV_Path*> before = aDocument.shapes();
    // Each insert at index 0 pushes the earlier ones back: A B C D with {B, D} becomes B A C D,
    // then D B A C.
    for (TKV_Path* listed : aShapes)
        for (TKV_Path* s : withMandalaGroup(aDocument, listed))
            if (auto owned = aDocument.extract(s)) aDocument.insert(0, std::move(owned));
    return aDocument.shapes() != before;
}

// ---- Templates ----------------------------------------------------------------------------

TConvertToPathResult convertSelectionToPath(TShapeList& aDocument, TIntersections& aIntersections,
                                            const std::vector<TKV_Path*>& aShapes, const TShapeStyle& aStyle,
                                            bool aKeepShapes, int aActiveLayer, const TMandalaJoin& aMandala,
                                            const TBeforeRemoval& aBeforeRemoval) {
    TConvertToPathResult result;
    // A working copy, because the conversion cuts the list down to the shapes that went into the
    // path, and the removal below relies on that.
    std::vector<TKV_Path*> written = aShapes;
    std::unique_ptr<TKV_Path> path = convertShapesToPath(written, aDocument, aStyle);
    // Without a path the document is still untouched, and Converted stays false.
    if (!path) return result;
    result.Converted = true;
    // Only what went into the path goes: a free path or dimension line that
    // the path leaves out would otherwise be lost.
    if (!aKeepShapes) removeWithMandalaGroups(aDocument, aIntersections, written, aBeforeRemoval);
    path->resetBoundary();
    path->getBoundary(true);
    // Here the path is only the pattern for the copies and is freed on return. Template therefore
    // stays null although Converted is true, so callers must not take a null Template for failure.
    if (aMandala.MandalaMode) {
        TMandalaPlacement placement;
        placement.NumSections = aMandala.NumSections;
        placement.Center = aMandala.Center;
        placement.Rotation = aMandala.Rotation;
        placement.Section = aMandala.SectionOf ? aMandala.SectionOf(path->GetCenter()) : 0;
        result.MandalaCopies = replicatePathForMandala(*path, aDocument, placement, aActiveLayer, false);
        return result;
    }
    path->SetSelected(true);
    // The move leaves path empty, so the pointer is fetched again through the index that add
    // returns.
    result.Template = aDocument.items(aDocument.add(std::move(path), aActiveLayer));
    return result;
}

int separateTemplatesIntoShapes(TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes, int aActiveLayer,
                                const TMandalaJoin& aMandala, const TEditContext& aContext,
                                const TBeforeRemoval& aBeforeRemoval) {
    int split = 0;
    // Mandala ids already handled: only the first listed member of a group is split, otherwise
    // each copy would yield its own set of pieces.
    std::vector<int> mandalasDone;
    for (TKV_Path* T : aShapes) {
        // A shape of the list may have gone with a group deleted before it.
        if (aDocument.indexOf(T) < 0 || T->FShapeType != ShapeTypes::Other) continue;
        if (T->FMandalaID > 0) {
            if (std::find(mandalasDone.begin(), mandalasDone.end(), T->FMandalaID) != mandalasDone.end()) continue;
            mandalasDone.push_back(T->FMandalaID);
        }
        std::vector<std::unique_ptr<TKV_Path>> pieces;
        // The pieces are built before the removal because both the path data and the style are
        // read from T, which may not be used afterwards.
        pathDataToShapes(T->FData, pieces, 0, 1.0f, styleOf(*T), &aDocument);
        if (aContext.Intersections)
            removeWithMandalaGroups(aDocument, *aContext.Intersections, {T}, aBeforeRemoval);
        // Counts templates, not pieces; a whole mandala counts once.
        ++split;
        for (auto& piece : pieces) {
            if (aMandala.MandalaMode) {
                // Each piece opens its own group, so a template of three pieces gives three
                // mandalas. The fields must be set before updateMandala builds the copies from
                // them.
                piece->setField(piece->FMandalaID, aDocument.getNextID());
                piece->setField(piece->FMandalaCenter, aMandala.Center);
                piece->setField(piece->FMandalaRotation, aMandala.Rotation);
                piece->setField(piece->FNumMandalaSections, aMandala.NumSections);
                // The section follows the piece's start point, whereas convertSelectionToPath goes
                // by the path's centre; without a section finder it is 0.
                piece->setField(piece->FMandalaSectionID, aMandala.SectionOf ? aMandala.SectionOf(piece->FStartPt) : 0);
                TKV_Path* added = aDocument.items(aDocument.add(std::move(piece), aActiveLayer));
                aContext.calcRecords(*added);
                aContext.updateMandala(*added, true);
                added->SetSelected(true);
            } else {
                piece->SetSelected(true);
                TKV_Path* added = aDocument.items(aDocument.add(std::move(piece), aActiveLayer));
                aContext.calcRecords(*added);
            }
        }
    }
    return split;
}

// ---- Arcs, lines and the boundary -----------------------------------------------------------

int convertArcsToBezier(TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes, int aActiveLayer,
                        const TEditContext& aContext) {
    int arcs = 0;
    for (TKV_Path* arc : aShapes) {
        if (arc->FShapeType != ShapeTypes::Arc) continue;
        ++arcs;
        // The sign of the sweep only gives its direction, so the size decides: -120 is cut up,
        // while exactly 90 is converted whole.
        if (std::fabs(arc->FSweepAngle) > 90.0f) {
            // The old records go first, while the arc still has the shape they were computed for.
            // The split must also precede the conversion, since it needs the arc form.
            aContext.removeRecords(*arc);
            std::vector<std::unique_ptr<TKV_Path>> pieces = arc->splitArc();
            arc->convertArcToBezier();
            aContext.calcRecords(*arc);
            for (auto& piece : pieces) {
                piece->updateId(aDocument.getNextID());
                piece->convertArcToBezier();
                TKV_Path* added = aDocument.items(aDocument.add(std::move(piece), aActiveLayer));
                aContext.calcRecords(*added);
            }
        } else {
            arc->convertArcToBezier();
        }
    }
    // Counts the arcs found, whether cut or not, rather than the curves made.
    return arcs;
}

std::vector<TKV_Path*> addBoundaryLines(TShapeList& aDocument, const TRectF& aBounds, float aMargin,
                                        const TShapeStyle& aStyle, int aActiveLayer) {
    // Y grows downwards, so the margin is subtracted at the top and added at the bottom. Bounds of
    // 10 to 50 across and 20 to 40 down with margin 5 give corners (5, 15) and (55, 45).
    const TPointF tl(aBounds.Left - aMargin, aBounds.Top - aMargin);
    const TPointF br(aBounds.Right + aMargin, aBounds.Bottom + aMargin);
    const TPointF tr(br.X, tl.Y), bl(tl.X, br.Y);
    // Each side starts at the very point where the one before it ended, so the four lines close
    // without gaps.
    const std::pair<TPointF, TPointF> sides[] = {{tl, tr}, {tr, br}, {br, bl}, {bl, tl}};
    std::vector<TKV_Path*> lines;
    for (const auto& [from, to] : sides) {
        auto line = std::make_unique<TKV_Path>(aStyle.PalletIndex, aStyle.Color, aStyle.Thickness, aStyle.Dash,
                                               aDocument.getNextID());
        line->drawLinePath(from, to);
        // The document owns the lines; the returned pointers only refer to them.
        lines.push_back(aDocument.items(aDocument.add(std::move(line), aActiveLayer)));
    }
    return lines;
}
