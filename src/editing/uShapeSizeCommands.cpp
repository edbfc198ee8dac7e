// Typed sizes and the angle between two joined lines (see the header).
#include "editing/uShapeSizeCommands.h"

#include "editing/uSelection.h"
#include "geometry/uCornerRounding.h"
#include "model/UKorvel_geometry.h"

#include <cmath>

namespace {

bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

int countIntersectionsAt(const TIntersections& aList, TPointF aPoint) {
    return static_cast<int>(collectIntersectionsAt(aList, aPoint).size());
}

// The end of the line away from the joint.
TPointF farEnd(const TKV_Path& aLine, TPointF aJoint) {
    // Falls back to the start when neither end is at the joint, so callers should pass a point
    // where the line ends.
    return isSamePoint(aLine.FStartPt, aJoint, 0.0f) ? aLine.FEndPt : aLine.FStartPt;
}

// After a change: records removed, then computed again or the mandala copies rebuilt.
void refreshAfterChange(const TEditContext& aContext, TKV_Path& aShape) {
    // The old records must go first, because both branches below build on the shape's new
    // geometry.
    aContext.removeRecords(aShape);
    if (aShape.FMandalaID != 0)
        aContext.updateMandala(aShape, true);
    else
        aContext.calcRecords(aShape);
}

} // namespace

// Only the first selected shape decides; if it has another type the result is null, even when a
// later one could be resized.
TKV_Path* getResizableShape(const TShapeList& aDocument) {
    const std::vector<TKV_Path*> selected = getSelectedShapes(aDocument, true, true);
    if (selected.empty()) return nullptr;
    TKV_Path* first = selected.front();
    if (isType(*first, ShapeTypes::Line) || isType(*first, ShapeTypes::Ellipse) || isType(*first, ShapeTypes::Arc))
        return first;
    return nullptr;
}

// The pointers refer to records owned elsewhere and must not be used after those records are
// removed, as a refresh of a changed shape does.
std::vector<TIntersection*> collectIntersectionsAt(const TIntersections& aList, TPointF aPoint) {
    std::vector<TIntersection*> found;
    for (TIntersection* ict : aList)
        if (isSamePoint(ict->FPoint, aPoint, 0.0f)) found.push_back(ict);
    return found;
}

// Each shape is redrawn from its own position and direction, so only the sizes are shared. Records
// are refreshed shape by shape, which means that the connection counts of a later line already
// reflect the lines changed before it.
std::vector<TKV_Path*> applyShapeSize(const TEditContext& aContext, const std::vector<TKV_Path*>& aShapes,
                                      const TKV_Path& aResizable, const TShapeSizeValues& aValues) {
    std::vector<TKV_Path*> changed;
    const QString type = aResizable.FShapeType;
    for (TKV_Path* s : aShapes) {
        if (s->FShapeType != type) {
            s->SetSelected(false);
            continue;
        }
        bool didChange = false;
        if (type == ShapeTypes::Line) {
            if (aValues.LineLength) {
                const float n = *aValues.LineLength;
                // Taken before the redraw, so the line keeps its direction.
                const TPointF u = calcUnitVector(s->FStartPt, s->FEndPt);
                // Without a record list both counts are 0, and the start stays in place.
                const int atStart = aContext.Intersections ? countIntersectionsAt(*aContext.Intersections, s->FStartPt) : 0;
                const int atEnd = aContext.Intersections ? countIntersectionsAt(*aContext.Intersections, s->FEndPt) : 0;
                // For a line from (0,0) to (10,0) and a new length of 25, the better connected end
                // stays and the start moves to (-15,0); otherwise the end moves to (25,0).
                if (atStart < atEnd)
                    s->drawLinePath(s->FEndPt - u * n, s->FEndPt);
                else
                    s->drawLinePath(s->FStartPt, s->FStartPt + u * n);
                didChange = true;
            }
        } else if (type == ShapeTypes::Ellipse) {
            const float d = aValues.Diameter;
            // FWidth holds the diameter here, whereas for an arc it is compared with the radius.
            // Differences up to 0.001 count as unchanged, so the shape keeps its records and is
            // not returned.
            if (std::fabs(s->FWidth - d) > 0.001f) {
                s->drawEllipsePath(s->GetCenter(), d, d);
                didChange = true;
            }
        } else if (type == ShapeTypes::Arc) {
            const float a = aValues.ArcAngle, r = aValues.ArcRadius;
            if (std::fabs(a - s->FSweepAngle) > 0.001f || std::fabs(r - s->FWidth) > 0.001f) {
                // The centre is copied because the redraw is given new values for the same shape.
                const TPointF c = s->FCenter;
                // The new start lies on the ray from the centre through the old one: centre (0,0),
                // start (10,0) and radius 20 give (20,0). The end follows by turning that point by
                // the new sweep, so the old end has no influence.
                const TPointF start = c + calcUnitVector(c, s->FStartPt) * r;
                const TPointF end = rotatePointAroundCenter(start, c, a);
                s->drawArcPath(c, {r, r}, start, end, a);
                didChange = true;
            }
        }
        if (!didChange) continue;
        refreshAfterChange(aContext, *s);
        changed.push_back(s);
    }
    return changed;
}

// ---- The angle between two joined lines ------------------------------------------------

TPointF directionFromJoint(const TKV_Path& aLine, TPointF aJoint) {
    // When the start is not at the joint, the end is taken to be, without a check.
    if (isSamePoint(aLine.FStartPt, aJoint, 0.0f)) return calcUnitVector(aLine.FStartPt, aLine.FEndPt);
    return calcUnitVector(aLine.FEndPt, aLine.FStartPt);
}

int countIntersectionsAtFarEnd(const TIntersections& aList, const TKV_Path& aLine, TPointF aJoint) {
    return countIntersectionsAt(aList, farEnd(aLine, aJoint));
}

// Two stages can fail. aJoined is written before the crossing is computed, so an empty result with
// aJoined true means that the lines qualified but no crossing was found.
std::optional<TLineAngleSetup> prepareLineAngle(const TShapeList& aDocument, bool* aJoined) {
    const std::vector<TKV_Path*> selected = getSelectedShapes(aDocument, true, true);
    // The size test comes first and guards the indexing after it.
    const bool joined = selected.size() == 2 && isType(*selected[0], ShapeTypes::Line) &&
                        isType(*selected[1], ShapeTypes::Line) && areLinesJoinedAtAngle(*selected[0], *selected[1]);
    if (aJoined) *aJoined = joined;
    if (!joined) return std::nullopt;
    TLineAngleSetup setup;
    setup.A = selected[0];
    setup.B = selected[1];
    if (!calcLineIntersection(setup.A->FStartPt, setup.A->FEndPt, setup.B->FStartPt, setup.B->FEndPt, setup.Joint))
        return std::nullopt;
    // Both directions point away from the joint, so the order in which each line was drawn does
    // not affect the angle.
    setup.Angle = calcAngleBetweenVectors(directionFromJoint(*setup.A, setup.Joint),
                                          directionFromJoint(*setup.B, setup.Joint));
    return setup;
}

TKV_Path* applyLineAngle(const TEditContext& aContext, const TLineAngleSetup& aSetup, float aNewAngle) {
    // An exact comparison: the angle handed back unchanged from the setup does nothing, while the
    // slightest difference redraws the line.
    if (aNewAngle == aSetup.Angle || !aSetup.A || !aSetup.B) return nullptr;
    const TPointF P = aSetup.Joint;
    const int kA = aContext.Intersections ? countIntersectionsAtFarEnd(*aContext.Intersections, *aSetup.A, P) : 0;
    const int kB = aContext.Intersections ? countIntersectionsAtFarEnd(*aContext.Intersections, *aSetup.B, P) : 0;
    // With equal counts and ids 3 for A and 7 for B, B turns. If B has 2 records at its far end
    // and A has 1, A turns whatever the ids.
    const bool turnB = kB < kA || (kA == kB && aSetup.A->FID < aSetup.B->FID);
    TKV_Path* turning = turnB ? aSetup.B : aSetup.A;
    const TKV_Path* reference = turnB ? aSetup.A : aSetup.B;
    const TPointF v = directionFromJoint(*reference, P);
    // The length and far end must be read before the redraw replaces them.
    const float m = calcDistance(turning->FStartPt, turning->FEndPt);
    // The side the turning line lies on: of the two directions at the old
    // angle, the one that lands nearer its far end.
    const TPointF far = farEnd(*turning, P);
    // With P (0,0), direction (1,0), angle 90 and length 10 the candidates are (0,10) and (0,-10)
    // in some order, and the one nearer the far end gives the sign. If both are equally near, as
    // at angle 0, the positive turn is taken.
    const TPointF plus = P + rotateVector(v, aSetup.Angle) * m;
    const TPointF minus = P + rotateVector(v, -aSetup.Angle) * m;
    const float sigma = calcDistance(plus, far) <= calcDistance(minus, far) ? 1.0f : -1.0f;
    // Only the turning line is redrawn; the reference line and its records are not touched by the
    // drawing itself.
    turning->drawLinePath(P, P + rotateVector(v, sigma * aNewAngle) * m);
    refreshAfterChange(aContext, *turning);
    return turning;
}

QString selectionAngleStatus(const TShapeList& aDocument, const TIntersections& aList) {
    const std::vector<TKV_Path*> selected = getAllSelectedShapes(aDocument);
    if (selected.size() != 2 || !isType(*selected[0], ShapeTypes::Line) || !isType(*selected[1], ShapeTypes::Line))
        return {};
    // Looks at the end first, so a record in the middle of a line uses the direction from start to
    // end. The vectors keep their full length.
    auto awayFrom = [](const TKV_Path& line, TPointF p) {
        return isSamePoint(p, line.FEndPt, 0.0f) ? line.FStartPt - line.FEndPt : line.FEndPt - line.FStartPt;
    };
    QString text;
    for (const TIntersection* ict : aList) {
        if (!ict->FPath1 || !ict->FPath2 || !ict->FPath1->FSelected || !ict->FPath2->FSelected) continue;
        if (aDocument.indexOf(ict->FPath1) < 0 || aDocument.indexOf(ict->FPath2) < 0) continue;
        const float angle =
            calcAngleBetweenVectors(awayFrom(*ict->FPath1, ict->FPoint), awayFrom(*ict->FPath2, ict->FPoint));
        // Each new text goes in front, so records of 90 and then 45 degrees read "Angle=45.00
        // degree, Angle=90.00 degree, ".
        text = QStringLiteral("Angle=%1 degree, ").arg(double(angle), 0, 'f', 2) + text;
    }
    return text;
}
