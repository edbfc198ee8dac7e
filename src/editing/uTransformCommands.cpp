// Rotating, scaling, flipping and aligning shapes (see the header).
#include "editing/uTransformCommands.h"
#include "geometry/uIntersectionGrowth.h"

#include "editing/uGroups.h"
#include "editing/uSelection.h"
#include "geometry/UPathConnection.h"
#include "geometry/uDrawingChecks.h"
#include "geometry/uNotchMirror.h"
#include "model/UKorvel_geometry.h"
#include "platform/NumberText.h"

#include <cmath>
#include <map>

namespace {

// Edits shapes by computing new defining points and having each shape rebuild itself from them,
// except that free paths and texts have their outline data transformed directly. The single-shape
// functions branch on the type string and return false for types they leave alone. The list
// functions wrap them with upkeep taken from the edit context: crossing records come out, the
// geometry changes, mandala copies follow, and records are computed again from the new positions.
// Pivots and boxes that several shapes share must be fixed before the first shape moves. Typed
// angles and ratios are parsed and range-checked separately at the end.
bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

// An empty list counts as all holes; the callers then loop over nothing, so the answer has no
// effect there.
bool allStitchHoles(const std::vector<TKV_Path*>& aShapes) {
    for (const TKV_Path* s : aShapes)
        if (!isType(*s, ShapeTypes::StitchHole)) return false;
    return true;
}

// Start and end point at the corners of the outline's fresh box, the centre in its middle.
void takeCornersOfOutline(TKV_Path& aShape) {
    // The box is cached, so it must be dropped first; otherwise getBoundary could hand back the
    // corners from before the outline changed.
    aShape.resetBoundary();
    const TRectF box = aShape.getBoundary(false);
    aShape.setField(aShape.FStartPt, box.topLeft());
    aShape.setField(aShape.FEndPt, box.bottomRight());
    aShape.setField(aShape.FCenter, box.centerPoint());
}

// An angle brought into 0 ... 360.
float wrap360(float a) {
    // fmod keeps the sign of its input, so a negative remainder needs one more turn: -30 becomes
    // 330, 725 becomes 5 and 360 becomes 0.
    a = std::fmod(a, 360.0f);
    if (a < 0.0f) a += 360.0f;
    return a;
}

// The builder's iron argument is the shape's own field: hand it a copy.
void rebuildHole(TKV_Path& aHole, TPointF aCentre, float aRotation) {
    // The copy also holds a share of the ownership, so the iron stays alive even if the builder
    // replaces the field while it works.
    const std::shared_ptr<TPrickingIron> iron = aHole.FPrickingIron;
    aHole.createStichPath(aCentre, aHole.FStitchInversed, iron, aRotation, 0.0f);
}

} // namespace

// ---- Context ------------------------------------------------------------------------------

void TEditContext::updateMandala(TKV_Path& aShape, bool aCalcIntersections) const {
    // An ID of 0 or below means the shape belongs to no mandala. Without the callback the copies
    // stay as they are.
    if (aShape.FMandalaID > 0 && UpdateMandalaReplicas) UpdateMandalaReplicas(aShape, aCalcIntersections);
}

void TEditContext::moveShape(TKV_Path& aShape, TPointF aDelta, bool aUpdateMandala) const {
    // The callback takes over the whole move, copies included, so returning here keeps the copies
    // from being rebuilt a second time below.
    if (MoveShape) return MoveShape(aShape, aDelta, aUpdateMandala);
    ::moveShapeBy(aShape, aDelta, !MandalaMode);
    // Passing false asks for the copies to be rebuilt without their crossings.
    if (aUpdateMandala) updateMandala(aShape, false);
}

void TEditContext::removeRecords(const TKV_Path& aShape) const {
    if (Intersections) removeIntersectionsOfPath(*Intersections, &aShape);
}

void TEditContext::calcRecords(TKV_Path& aShape) const {
    // Computing needs the other shapes to test against, so both pointers are required, while
    // removal needs only the list.
    if (Document && Intersections) calcIntersectionsOfPath(*Document, *Intersections, aShape, UpkeepState);
}

void TEditContext::recalcRecords(const std::vector<TKV_Path*>& aShapes) const {
    if (!Intersections) return;
    if (!Document) {
        // With no document nothing can be recomputed, but the old records are still dropped so
        // that none describes the shapes' former positions.
        for (TKV_Path* s : aShapes) removeIntersectionsOfPath(*Intersections, s);
        return;
    }
    recalcIntersectionsOfShapes(*Document, *Intersections, aShapes, UpkeepState);
}

// ---- Pivot ----------------------------------------------------------------------------------

TPointF findRotationPivot(const std::vector<TKV_Path*>& aShapes) {
    // The size test comes first, so front() is never called on an empty list.
    if (aShapes.size() == 1 && isType(*aShapes.front(), ShapeTypes::Other)) return aShapes.front()->GetCenter();
    return calcBoundaryOfShapes(aShapes).centerPoint();
}

// ---- Rotation ---------------------------------------------------------------------------------

bool rotateShape(TKV_Path& aShape, TPointF aPivot, float aAngle, bool aAllHoles) {
    // Returns a new point by value, so a redraw gets finished coordinates and not references to
    // fields it is about to overwrite.
    auto turn = [&](TPointF p) { return rotatePointAroundCenter(p, aPivot, aAngle); };
    const QString& type = aShape.FShapeType;
    if (type == ShapeTypes::Line) {
        aShape.drawLinePath(turn(aShape.FStartPt), turn(aShape.FEndPt));
    } else if (type == ShapeTypes::Bezier) {
        aShape.drawBezierPath(turn(aShape.FStartPt), turn(aShape.FBezierCp1), turn(aShape.FBezierCp2),
                              turn(aShape.FEndPt));
    } else if (type == ShapeTypes::Arc) {
        aShape.drawArcPath(turn(aShape.FCenter), {aShape.FWidth, aShape.FHeight}, turn(aShape.FStartPt),
                           turn(aShape.FEndPt), aShape.FSweepAngle);
    } else if (type == ShapeTypes::Ellipse) {
        aShape.drawEllipsePath(turn(aShape.FCenter), aShape.FWidth, aShape.FHeight);
    } else if (type == ShapeTypes::Dot) {
        // The builder takes a radius while FWidth holds the diameter, so a width of 3 is passed as
        // 1.5.
        aShape.drawDotPath(turn(aShape.FCenter), aShape.FWidth / 2.0f);
    } else if (type == ShapeTypes::Other || type == ShapeTypes::Text) {
        rotateTextPath(aShape, aPivot, aAngle);
        aShape.setField(aShape.FRotation, aShape.FRotation + aAngle);
    } else if (type == ShapeTypes::StitchHole) {
        // FStartPt serves as the hole's centre. In a list of holes only, each keeps its place and
        // just turns; in a mixed list the holes travel round the pivot with the other shapes.
        const TPointF centre = aAllHoles ? aShape.FStartPt : turn(aShape.FStartPt);
        rebuildHole(aShape, centre, aShape.FRotation + aAngle);
    } else {
        return false;
    }
    return true;
}

bool rotateShapes(const TEditContext& aContext, const std::vector<TKV_Path*>& aShapes, TPointF aPivot, float aAngle) {
    // All records go before the first shape turns and are computed after the last one has, so a
    // crossing between two listed shapes is worked out from their final positions.
    for (const TKV_Path* s : aShapes) aContext.removeRecords(*s);
    const bool holesOnly = allStitchHoles(aShapes);
    bool changed = false;
    for (TKV_Path* s : aShapes) {
        if (!rotateShape(*s, aPivot, aAngle, holesOnly)) continue;
        changed = true;
        aContext.updateMandala(*s, true);
    }
    // A mandala member may have its records from the pass over its copies already.
    for (TKV_Path* s : aShapes) {
        if (s->FMandalaID > 0) aContext.removeRecords(*s);
        // This also runs for shapes that rotateShape refused, because their records were removed
        // at the start as well.
        aContext.calcRecords(*s);
    }
    return changed;
}

// ---- Scaling ------------------------------------------------------------------------------------

TPointF scalePointAbout(TPointF aPoint, TPointF aPivot, float aSx, float aSy) {
    // The pivot itself stays fixed. With the pivot at 10 and a factor of 1.5, a coordinate of 14
    // is 4 away, becomes 6 away and lands on 16.
    return {aPivot.X + (aPoint.X - aPivot.X) * aSx, aPivot.Y + (aPoint.Y - aPivot.Y) * aSy};
}

bool scalePathDataAbout(TKV_Path& aShape, TPointF aPivot, float aSx, float aSy) {
    // The other types are redrawn from their points and sizes, so scaling their outline alone
    // would leave those fields behind.
    if (!isType(aShape, ShapeTypes::Other) && !isType(aShape, ShapeTypes::Text)) return false;
    aShape.FData.translate(-aPivot.X, -aPivot.Y);
    aShape.FData.scale(aSx, aSy);
    aShape.FData.translate(aPivot.X, aPivot.Y);
    // FData was altered in place and not through a draw call or setField, so the change is
    // announced by hand.
    aShape.raiseChangeCount();
    takeCornersOfOutline(aShape);
    return true;
}

bool scaleShape(TKV_Path& aShape, TPointF aPivot, float aSx, float aSy, bool aAllHoles) {
    auto scale = [&](TPointF p) { return scalePointAbout(p, aPivot, aSx, aSy); };
    const QString& type = aShape.FShapeType;
    if (type == ShapeTypes::Line) {
        aShape.drawLinePath(scale(aShape.FStartPt), scale(aShape.FEndPt));
    } else if (type == ShapeTypes::Bezier) {
        aShape.drawBezierPath(scale(aShape.FStartPt), scale(aShape.FBezierCp1), scale(aShape.FBezierCp2),
                              scale(aShape.FEndPt));
    } else if (type == ShapeTypes::Arc) {
        aShape.drawArcPath(scale(aShape.FCenter), {aShape.FWidth * aSx, aShape.FHeight * aSy}, scale(aShape.FStartPt),
                           scale(aShape.FEndPt), aShape.FSweepAngle);
    } else if (type == ShapeTypes::Ellipse) {
        aShape.drawEllipsePath(scale(aShape.FCenter), aShape.FWidth * aSx, aShape.FHeight * aSy);
    } else if (type == ShapeTypes::Dot) {
        aShape.drawDotPath(scale(aShape.FCenter), aShape.FWidth / 2.0f);
    } else if (type == ShapeTypes::Other) {
        // A mandala member grows in place and keeps its position in the pattern; scaleShapes
        // treats the other members the same way.
        scalePathDataAbout(aShape, aShape.FMandalaID > 0 ? aShape.GetCenter() : aPivot, aSx, aSy);
    } else if (type == ShapeTypes::Text) {
        scalePathDataAbout(aShape, aPivot, aSx, aSy);
        // A font has one size, so unequal factors are averaged: size 12 scaled by 2 and 1 becomes
        // 18.
        aShape.setField(aShape.FFontSize, aShape.FFontSize * (aSx + aSy) / 2.0f);
    } else if (type == ShapeTypes::StitchHole) {
        // Holes keep the size of the iron that punches them.
        if (aAllHoles) return false;
        // Only the distances between holes and pivot change: with the pivot at 0 and a factor of
        // 2, holes at 4 and 8 move to 8 and 16.
        rebuildHole(aShape, scale(aShape.FStartPt), aShape.FRotation);
    } else {
        return false;
    }
    return true;
}

bool scaleShapes(const TEditContext& aContext, const std::vector<TKV_Path*>& aShapes, TPointF aPivot, float aSx,
                 float aSy) {
    for (const TKV_Path* s : aShapes) aContext.removeRecords(*s);
    const bool holesOnly = allStitchHoles(aShapes);
    bool changed = false;
    for (TKV_Path* s : aShapes) {
        if (!scaleShape(*s, aPivot, aSx, aSy, holesOnly)) continue;
        changed = true;
        // Runs only after the member itself was scaled. Members of other types pass through the
        // loop unchanged, because scalePathDataAbout refuses them.
        if (s->FMandalaID > 0 && aContext.Document)
            for (TKV_Path* m : *aContext.Document)
                if (m != s && m->FMandalaID == s->FMandalaID) scalePathDataAbout(*m, m->GetCenter(), aSx, aSy);
    }
    // Covers refused shapes too, since every listed shape lost its records above.
    for (TKV_Path* s : aShapes) aContext.calcRecords(*s);
    return changed;
}

// ---- Flipping -----------------------------------------------------------------------------------

TPointF mirrorPointForFlip(TPointF aPoint, TPointF aCentre, bool aHorizontal) {
    // The point ends up as far beyond the centre as it was before it: with the centre at 20, an x
    // of 5 becomes 35.
    if (aHorizontal) return {2.0f * aCentre.X - aPoint.X, aPoint.Y};
    return {aPoint.X, 2.0f * aCentre.Y - aPoint.Y};
}

bool flipShape(TKV_Path& aShape, TPointF aCentre, bool aHorizontal) {
    auto mirror = [&](TPointF p) { return mirrorPointForFlip(p, aCentre, aHorizontal); };
    const QString& type = aShape.FShapeType;
    if (type == ShapeTypes::Line) {
        aShape.drawLinePath(mirror(aShape.FStartPt), mirror(aShape.FEndPt));
    } else if (type == ShapeTypes::Bezier) {
        aShape.drawBezierPath(mirror(aShape.FStartPt), mirror(aShape.FBezierCp1), mirror(aShape.FBezierCp2),
                              mirror(aShape.FEndPt));
    } else if (type == ShapeTypes::Ellipse) {
        aShape.drawEllipsePath(mirror(aShape.FCenter), aShape.FWidth, aShape.FHeight);
    } else if (type == ShapeTypes::Dot) {
        aShape.drawDotPath(mirror(aShape.FCenter), aShape.FWidth / 2.0f);
    } else if (type == ShapeTypes::Arc) {
        // A mirror image runs the other way round, so a sweep of 90 must become -90 to lead from
        // the mirrored start to the mirrored end.
        aShape.drawArcPath(mirror(aShape.FCenter), {aShape.FWidth, aShape.FHeight}, mirror(aShape.FStartPt),
                           mirror(aShape.FEndPt), -aShape.FSweepAngle);
    } else if (type == ShapeTypes::Other) {
        // Only the mirrored coordinate needs the shift to the origin and back; the other is scaled
        // by 1, so its offset can stay 0.
        const TPointF about = aHorizontal ? TPointF(aCentre.X, 0.0f) : TPointF(0.0f, aCentre.Y);
        aShape.FData.translate(-about.X, -about.Y);
        aShape.FData.scale(aHorizontal ? -1.0 : 1.0, aHorizontal ? 1.0 : -1.0);
        aShape.FData.translate(about.X, about.Y);
        // The outline was changed directly, so the cached box no longer fits it.
        aShape.resetBoundary();
    } else if (type == ShapeTypes::StitchHole) {
        const float r = wrap360(aShape.FRotation);
        // A hole at 30 degrees goes to 150 when flipped horizontally and to 330 vertically. The
        // outer wrap handles results outside the range: 270 flipped horizontally gives -90, which
        // becomes 270 again.
        rebuildHole(aShape, mirror(aShape.FStartPt), wrap360((aHorizontal ? 180.0f : 360.0f) - r));
    } else {
        return false;
    }
    return true;
}

int flipShapes(const TEditContext& aContext, const std::vector<TKV_Path*>& aShapes, bool aHorizontal) {
    if (aShapes.empty()) return 0;
    // Taken once, before the loop, because the box shifts while only some shapes are mirrored.
    // Shapes spanning 0 to 10 and 20 to 40 share the centre 20 and end at 30 to 40 and 0 to 20.
    const TPointF centre = calcBoundaryOfShapes(aShapes).centerPoint();
    int processed = 0;
    for (TKV_Path* s : aShapes) {
        aContext.removeRecords(*s);
        const bool mirrored = flipShape(*s, centre, aHorizontal);
        // Done before the result is checked, so a text that was not mirrored still gets back the
        // records removed above.
        aContext.calcRecords(*s);
        if (!mirrored) continue;
        aContext.updateMandala(*s, true);
        ++processed;
    }
    return processed;
}

// ---- Straightening and aligning -----------------------------------------------------------------

bool alignLineToAxis(TKV_Path& aLine, TAxisMode aMode, bool aKeepStart, float aTolerance) {
    if (!isType(aLine, ShapeTypes::Line)) return false;
    // A line has no direction for this purpose, so the angle is folded into the half turn above
    // -90 up to and including 90: 179.7 becomes -0.3 and counts as nearly horizontal.
    float theta = calcLineAngleDeg(aLine);
    while (theta <= -90.0f) theta += 180.0f;
    while (theta > 90.0f) theta -= 180.0f;
    bool horizontal = aMode == TAxisMode::Horizontal;
    if (aMode == TAxisMode::Automatic) {
        const float tolerance = aTolerance < 0.0f ? 0.5f : aTolerance;
        if (calcAxisDeviation(theta) > tolerance) return false;
        // The split at 45 matters only for wide tolerances; with the default, the angle is already
        // close to 0 or to 90 in size.
        horizontal = std::fabs(theta) <= 45.0f;
    }
    TPointF start = aLine.FStartPt, end = aLine.FEndPt;
    if (horizontal) {
        if (aKeepStart) end.Y = start.Y;
        else start.Y = end.Y;
    } else {
        if (aKeepStart) end.X = start.X;
        else start.X = end.X;
    }
    // Exact comparison: any change at all is a change.
    if (start.X == aLine.FStartPt.X && start.Y == aLine.FStartPt.Y && end.X == aLine.FEndPt.X &&
        end.Y == aLine.FEndPt.Y)
        return false;
    aLine.drawLinePath(start, end);
    return true;
}

float lineAxisRotationAngle(const TKV_Path& aLine, bool aHorizontal) {
    const TPointF v = aLine.FEndPt - aLine.FStartPt;
    const TPointF w = aHorizontal ? TPointF(100.0f, 0.0f) : TPointF(0.0f, 100.0f);
    float s = calcAngleBetweenVectors(v, w);
    // Turning by 180 degrees more or less leaves the line on the same axis, so an angle of 170 is
    // replaced by the shorter turn of -10.
    if (s > 90.0f) s -= 180.0f;
    else if (s < -90.0f) s += 180.0f;
    // The sign of s alone does not settle which way to turn, so both directions are tried on the
    // vector and the one leaving the smaller offset from the axis wins.
    const TPointF plus = rotateVector(v, s);
    const TPointF minus = rotateVector(v, -s);
    if (aHorizontal) return std::fabs(plus.Y) < std::fabs(minus.Y) ? s : -s;
    return std::fabs(plus.X) < std::fabs(minus.X) ? s : -s;
}

TPointF alignmentDelta(const TRectF& B, const TRectF& box, TAlignKind aKind) {
    switch (aKind) {
    // Target minus current: with the common left edge at 10 and a box starting at 25, the move is
    // -15. The axis not being aligned stays at 0.
    case TAlignKind::Left: return {B.Left - box.Left, 0.0f};
    case TAlignKind::Right: return {B.Right - box.Right, 0.0f};
    case TAlignKind::MiddleH: return {(B.Left + B.Right) / 2.0f - (box.Left + box.Right) / 2.0f, 0.0f};
    case TAlignKind::Top: return {0.0f, B.Top - box.Top};
    case TAlignKind::Bottom: return {0.0f, B.Bottom - box.Bottom};
    case TAlignKind::MiddleV: return {0.0f, (B.Top + B.Bottom) / 2.0f - (box.Top + box.Bottom) / 2.0f};
    }
    return {};
}

bool alignShapes(const TEditContext& aContext, const std::vector<TKV_Path*>& aShapes, TAlignKind aKind) {
    if (aShapes.size() < 2) return false;
    const TRectF bounds = calcBoundaryOfShapes(aShapes);
    // Every box before anything moves, so that a group's members all follow
    // the box the group had at the start.
    std::map<int, TRectF> groupBoxes;
    std::vector<TRectF> boxes;
    boxes.reserve(aShapes.size());
    for (TKV_Path* s : aShapes) {
        // All listed members of a group get the same box and therefore the same move. A group box
        // starting at 30 with the common edge at 10 shifts each by -20, which keeps their spacing.
        if (s->FGroupID > 0) {
            auto it = groupBoxes.find(s->FGroupID);
            if (it == groupBoxes.end()) {
                const std::vector<TKV_Path*> members =
                    aContext.Document ? getShapesOfGroup(*aContext.Document, s->FGroupID) : std::vector<TKV_Path*>{s};
                it = groupBoxes.emplace(s->FGroupID, calcBoundaryOfShapes(members)).first;
            }
            boxes.push_back(it->second);
        } else {
            boxes.push_back(s->getBoundary(false));
        }
    }
    for (std::size_t i = 0; i < aShapes.size(); ++i) {
        TKV_Path* s = aShapes[i];
        aContext.removeRecords(*s);
        // The box comes from the list stored above under the same index, so earlier moves in this
        // loop cannot alter it.
        aContext.moveShape(*s, alignmentDelta(bounds, boxes[i], aKind), true);
        aContext.calcRecords(*s);
    }
    return true;
}

// ---- Typed values -----------------------------------------------------------------------------

double parseTypedNumber(const QString& aText) {
    // Unreadable text and a typed 0 give the same result, so callers that must refuse bad input
    // have to refuse 0 too.
    return numtext::parseDouble(aText.trimmed().toStdString()).value_or(0.0);
}

std::optional<float> parseRotationAngle(const QString& aText) {
    const double v = parseTypedNumber(aText);
    // Zero covers both no turn and unreadable text. The range is written as a negated test so that
    // NaN, which fails every comparison, is refused as well.
    if (v == 0.0 || !(v > -360.0 && v < 360.0)) return std::nullopt;
    return static_cast<float>(v);
}

std::optional<float> parseScaleRatio(const QString& aText) {
    const double r = parseTypedNumber(aText);
    // Both limits are allowed. Unreadable text arrives as 0 and falls below the lower one. The
    // test runs on the double, before narrowing to float can shift a value at the limit.
    if (!(r >= 0.1 && r <= 10.0)) return std::nullopt;
    return static_cast<float>(r);
}
