// Splitting shapes (see the header).
#include "geometry/uSplitShapes.h"

#include "geometry/uTrimTool.h"
#include "platform/TGUID.h"

#include <cmath>
#include <limits>

namespace {

// A Bezier point farther than this from the click is no split point.
constexpr double kBezierSplitReach = 3.0;
// A crossing farther than this on screen is no split point.
constexpr double kSplitPickPx = 12.0;

bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

// Circles qualify although they have no ends, because a single cut turns them into an arc.
// Ellipses that are not circles are left out.
bool isSplittable(const TKV_Path& s) {
    return isType(s, ShapeTypes::Bezier) || isType(s, ShapeTypes::Line) || isType(s, ShapeTypes::Arc) ||
           isCircleShape(s);
}

// Carries the split arithmetic in double precision, so each coordinate is rounded to float only
// once, in narrow.
struct DPoint {
    double X;
    double Y;
};
DPoint widen(TPointF p) { return {p.X, p.Y}; }
TPointF narrow(DPoint p) { return {static_cast<float>(p.X), static_cast<float>(p.Y)}; }

} // namespace

// Redraws aShape as the first part and returns the second, which the caller owns and must add to
// the document. The intersection records of aShape are removed and not computed again here. A null
// result means that nothing was changed.
std::unique_ptr<TKV_Path> splitBezierAtT(TShapeList& aDocument, TIntersections& aIntersections, TKV_Path& aShape,
                                         TPointF aPoint) {
    TPointF q;
    const double t = aShape.findNearestBezierT(aPoint, q);
    if (double(calcDistance(aPoint, q)) > kBezierSplitReach) return nullptr;
    // A cut at an end would leave a piece without length, and near the start t goes to 0, by which
    // r1 is divided below.
    if (isSamePoint(q, aShape.FStartPt, 0.0f) || isSamePoint(q, aShape.FEndPt, 0.0f)) return nullptr;

    // De Casteljau at t: the first part keeps P0 and the first handle's
    // direction, the second part P3 and the last handle's.
    const DPoint p0 = widen(aShape.FStartPt), p1 = widen(aShape.FBezierCp1), p2 = widen(aShape.FBezierCp2),
                 p3 = widen(aShape.FEndPt), dq = widen(q);
    const double u = 1.0 - t;
    const DPoint a{u * p0.X + t * p1.X, u * p0.Y + t * p1.Y};
    const DPoint r0{u * u * p0.X + 2.0 * t * u * p1.X + t * t * p2.X, u * u * p0.Y + 2.0 * t * u * p1.Y + t * t * p2.Y};
    // Solves q = u * r0 + t * r1 for r1 from the rounded q, which keeps both handles in line with
    // the joint, so the curve gets no kink. With coordinates 0, 4, 8, 12 and t = 0.25, a = 1, r0 =
    // 2 and q = 3, so r1 = 3 + 1 * 0.75 / 0.25 = 6 and c = 9.
    const DPoint r1{dq.X + (dq.X - r0.X) * u / t, dq.Y + (dq.Y - r0.Y) * u / t};
    const DPoint c{p3.X + (p2.X - p3.X) * u, p3.Y + (p2.Y - p3.Y) * u};
    // Both ends are saved first, because redrawing aShape moves its end to q while the second part
    // still needs the old one.
    const TPointF start = aShape.FStartPt;
    const TPointF end = aShape.FEndPt;

    aShape.drawBezierPath(start, narrow(a), narrow(r0), q);
    auto second = newPieceOf(aShape, aDocument);
    second->drawBezierPath(q, narrow(r1), narrow(c), end);
    removeIntersectionsOfPath(aIntersections, &aShape);
    return second;
}

TKV_Path* splitBezierAtTInDocument(TShapeList& aDocument, TIntersections& aIntersections, TKV_Path& aShape,
                                   TPointF aPoint, const TIntersectionUpkeepState& aUpkeep) {
    std::unique_ptr<TKV_Path> second = splitBezierAtT(aDocument, aIntersections, aShape, aPoint);
    if (!second) return nullptr;
    calcIntersectionsOfPath(aDocument, aIntersections, aShape, aUpkeep);
    calcIntersectionsOfPath(aDocument, aIntersections, *second, aUpkeep);
    TKV_Path* added = second.get();
    aDocument.add(std::move(second), aShape.FLayerID);
    return added;
}

// Distances are taken on screen, so the reach stays the same at any zoom. With crossings 9 and 5
// pixels away the second wins; one at exactly 12 is refused. aPoint is written only when the
// result is true.
bool findSplitPointNear(const TGeometryToolContext& aContext, const TKV_Path& aShape, TPointF& aPoint, float aX,
                        float aY) {
    bool found = false;
    double best = std::numeric_limits<double>::infinity();
    for (const TIntersection* r : getIntersectionsOfShape(aContext.Intersections, &aShape)) {
        const TPointF s = aContext.View.realToScreen(r->FPoint);
        const double d = std::hypot(double(s.X) - aX, double(s.Y) - aY);
        if (d < kSplitPickPx && d < best) {
            best = d;
            aPoint = r->FPoint;
            found = true;
        }
    }
    return found;
}

// Expects aPoint to lie on the shape and does not check it. Beziers get false here, as
// splitBezierAtT handles them.
bool splitShapeAtPoint(const TGeometryToolContext& aContext, TKV_Path& aShape, TPointF aPoint) {
    TShapeList& doc = aContext.Document;
    TIntersections& list = aContext.Intersections;

    if (isCircleShape(aShape)) {
        const TPointF centre = aShape.GetCenter();
        const float r = calcDistance(centre, aPoint);
        if (!(r > 0.0f)) return false;
        removeIntersectionsOfPath(list, &aShape);
        // The radius comes from aPoint, so the full-turn arc starts and ends exactly there: centre
        // (0, 0) and point (3, 4) give radius 5. There is no second piece.
        aShape.drawArcPath(centre, {r, r}, aPoint, aPoint, 360.0f);
        calcIntersectionsOfPath(doc, list, aShape, aContext.Upkeep);
        aShape.SetSelected(true);
        regroupSplitMandalaPieces(aContext, &aShape, nullptr);
        return true;
    }
    if (isSamePoint(aPoint, aShape.FStartPt, 0.0f) || isSamePoint(aPoint, aShape.FEndPt, 0.0f)) return false;

    std::unique_ptr<TKV_Path> second;
    if (isType(aShape, ShapeTypes::Line)) {
        second = aShape.createCopy();
        second->updateId(doc.getNextID());
        // Two shapes of one document never share an identity.
        second->setField(second->FGUID, newGUID());
        removeIntersectionsOfPath(list, &aShape);
        // The second piece must be drawn first, since the next line overwrites the end point it
        // reads.
        second->drawLinePath(aPoint, aShape.FEndPt);
        aShape.drawLinePath(aShape.FStartPt, aPoint);
    } else if (isType(aShape, ShapeTypes::Arc)) {
        std::unique_ptr<TKV_Path> first;
        makeArcPieces(doc, aShape, first, second, aPoint, aPoint);
        if (!first || !second) return false;
        removeIntersectionsOfPath(list, &aShape);
        // Only the geometry of first is taken over; aShape keeps its identity and its place in the
        // document, and first is discarded.
        aShape.drawArcPath(first->FCenter, {first->FWidth, first->FHeight}, first->FStartPt, first->FEndPt,
                           first->FSweepAngle);
    } else {
        return false;
    }

    TKV_Path* added = second.get();
    doc.add(std::move(second), aShape.FLayerID);
    calcIntersectionsOfPath(doc, list, aShape, aContext.Upkeep);
    calcIntersectionsOfPath(doc, list, *added, aContext.Upkeep);
    aShape.SetSelected(true);
    added->SetSelected(true);
    regroupSplitMandalaPieces(aContext, &aShape, added);
    return true;
}

// Gives each piece a mandala group of its own with its own replicas. Shapes outside a mandala,
// with an id of 0 or less, are left alone.
void regroupSplitMandalaPieces(const TGeometryToolContext& aContext, TKV_Path* aFirst, TKV_Path* aSecond) {
    if (aFirst == nullptr || aFirst->FMandalaID <= 0) return;
    const int oldGroup = aFirst->FMandalaID;
    TShapeList& doc = aContext.Document;
    if (aSecond != nullptr) {
        aSecond->setField(aSecond->FMandalaSectionID, aFirst->FMandalaSectionID);
        aSecond->setField(aSecond->FNumMandalaSections, aFirst->FNumMandalaSections);
        aSecond->setField(aSecond->FMandalaCenter, aFirst->FMandalaCenter);
        aSecond->setField(aSecond->FMandalaID, doc.getNextID());
    }
    aFirst->setField(aFirst->FMandalaID, doc.getNextID());
    // Both pieces must carry their new ids by now, otherwise they would still belong to the group
    // being deleted.
    aContext.deleteMandalaGroup(oldGroup);
    for (TKV_Path* piece : {aFirst, aSecond}) {
        if (piece == nullptr) continue;
        removeIntersectionsOfPath(aContext.Intersections, piece);
        if (aContext.Mandala.updateMandalaReplicas) aContext.Mandala.updateMandalaReplicas(*piece, true);
    }
}

// Splits at most one shape per click, and only a selected one. Beziers are cut at the snapped
// click position, the other types at a recorded crossing near the click.
TSplitClickOutcome splitToolClick(const TGeometryToolContext& aContext, float aX, float aY) {
    TSplitClickOutcome outcome;
    const TPointF screen{aX, aY};
    const std::vector<TKV_Path*> hits =
        pickShapesAtPoint(aContext, aContext.View.screenToReal(screen), false, false, false, false);

    bool hitSplittable = false;
    bool hitUnselected = false;
    bool split = false;
    for (TKV_Path* s : hits) {
        if (!isSplittable(*s)) continue;
        hitSplittable = true;
        if (!s->FSelected) {
            hitUnselected = true;
            continue;
        }
        if (isType(*s, ShapeTypes::Bezier)) {
            const TPointF point = aContext.screenToRealSnapped(screen);
            TKV_Path* second =
                splitBezierAtTInDocument(aContext.Document, aContext.Intersections, *s, point, aContext.Upkeep);
            if (second == nullptr) continue;
            s->SetSelected(true);
            second->SetSelected(true);
            regroupSplitMandalaPieces(aContext, s, second);
            split = true;
            // Stopping here also matters because regrouping may have deleted shapes that later
            // entries of hits point to.
            break;
        }
        TPointF point;
        if (findSplitPointNear(aContext, *s, point, aX, aY) && splitShapeAtPoint(aContext, *s, point)) {
            split = true;
            break;
        }
    }
    outcome.SplitNotSelectedWarning = !split && hitUnselected;
    outcome.TakeSnapshot = split;
    // A click on a splittable shape counts as handled even without a cut. If it hits only an
    // unselected line, the warning and Result are true and TakeSnapshot is false.
    outcome.Result = split || hitSplittable;
    return outcome;
}
