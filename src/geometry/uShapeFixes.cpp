// Moving end points and fixing one shape's flaws (see the header).
#include "geometry/uShapeFixes.h"

#include "geometry/uDrawingChecks.h"
#include "model/UKorvel_geometry.h"
#include "model/uEllipseGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

TPointF toPoint(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

// |end - p| >= |start - p|: the start is nearer (a tie picks the start).
bool isStartNearer(const TKV_Path& t, TPointF p) { return calcDistance(t.FEndPt, p) >= calcDistance(t.FStartPt, p); }

// The folded direction of a line, -90 < a <= 90: horizontal when |a| <= 45.
bool isMostlyHorizontal(const TKV_Path& line) {
    double a = calcLineAngleDeg(line);
    while (a <= -90.0) a += 180.0;
    while (a > 90.0) a -= 180.0;
    return std::fabs(a) <= 45.0;
}

// One run of resolveShapeIssues: the shapes touched, each losing its
// intersection records the first time.
class TFixRun {
public:
    explicit TFixRun(TIntersections& intersections) : FIntersections(intersections) {}

    void markTouched(TKV_Path* t) {
        if (std::find(FTouched.begin(), FTouched.end(), t) != FTouched.end()) return;
        removeIntersectionsOfPath(FIntersections, t);
        FTouched.push_back(t);
    }
    void setLineEnd(TKV_Path* line, bool atStart, TPointF p) {
        markTouched(line);
        if (atStart) line->drawLinePath(p, line->FEndPt);
        else line->drawLinePath(line->FStartPt, p);
    }
    // Counts as touched even when the move then fails.
    void moveTouchedShapeEnd(TKV_Path* t, bool atStart, TPointF p) {
        if (!isLineArcOrBezier(t)) return;
        markTouched(t);
        moveShapeEnd(*t, atStart, p);
    }

    std::vector<TKV_Path*>& touched() { return FTouched; }

private:
    TIntersections& FIntersections;
    std::vector<TKV_Path*> FTouched;
};

} // namespace

namespace {

// refitArcToEnds for an elliptic arc: the same radii, so the same ellipse
// moved. In the frame scaled by (1 / rx, 1 / ry) it is the unit circle, and
// the circle's construction holds there: the centre on the perpendicular
// bisector of the ends, sqrt(1 - h^2) from their middle. The sweep is the
// ellipse parameter's, the long way round when the old one was.
bool refitEllipticArcToEnds(TKV_Path& aArc, TPointF aStart, TPointF aEnd) {
    const double rx = aArc.FWidth, ry = aArc.FHeight;
    const TVec2D a{aStart.X / rx, aStart.Y / ry}, b{aEnd.X / rx, aEnd.Y / ry};
    const TVec2D ab = b - a;
    const double chord = std::sqrt(dot(ab, ab));
    const double h = chord / 2.0;
    if (!(chord > 0.0) || !(h < 1.0)) return false;
    const TVec2D m = (a + b) * 0.5, n{-ab.y / chord, ab.x / chord};
    const double k = std::sqrt(1.0 - h * h);
    const TPointF c1 = toPoint((m.x + k * n.x) * rx, (m.y + k * n.y) * ry);
    const TPointF c2 = toPoint((m.x - k * n.x) * rx, (m.y - k * n.y) * ry);
    const TPointF old = aArc.GetCenter();
    const TPointF centre = calcDistance(c1, old) <= calcDistance(c2, old) ? c1 : c2;
    const auto param = [&](TPointF p) {
        return std::atan2((double(p.Y) - centre.Y) / ry, (double(p.X) - centre.X) / rx) * 180.0 / std::numbers::pi;
    };
    double between = std::fmod(std::fabs(param(aEnd) - param(aStart)), 360.0);
    if (between > 180.0) between = 360.0 - between;
    if (std::fabs(aArc.FSweepAngle) > 180.0f) between = 360.0 - between;
    const float sweep = static_cast<float>(aArc.FSweepAngle < 0.0f ? -between : between);
    aArc.drawArcPath(centre, {aArc.FWidth, aArc.FHeight}, aStart, aEnd, sweep);
    return true;
}

} // namespace

bool refitArcToEnds(TKV_Path& aArc, TPointF aStart, TPointF aEnd) {
    if (isTrueEllipseShape(aArc)) return refitEllipticArcToEnds(aArc, aStart, aEnd);
    const double r = (double(aArc.FWidth) + aArc.FHeight) / 2.0;
    if (!(r > 0.0)) return false;
    const double dx = double(aEnd.X) - aStart.X, dy = double(aEnd.Y) - aStart.Y;
    const double chord = std::sqrt(dx * dx + dy * dy);
    const double h = chord / 2.0;
    if (!(h < r)) return false; // the chord is not shorter than the diameter
    if (!(chord > 0.0)) return false;
    const double mx = (double(aStart.X) + aEnd.X) / 2.0, my = (double(aStart.Y) + aEnd.Y) / 2.0;
    const double nx = -dy / chord, ny = dx / chord;
    const double k = std::sqrt(r * r - h * h);
    const TPointF c1 = toPoint(mx + k * nx, my + k * ny);
    const TPointF c2 = toPoint(mx - k * nx, my - k * ny);
    const TPointF old = aArc.GetCenter();
    const TPointF centre = calcDistance(c1, old) <= calcDistance(c2, old) ? c1 : c2;
    const float sweep = calcSignedAngle(centre, aStart, aEnd, std::fabs(aArc.FSweepAngle) > 180.0f, aArc.FSweepAngle);
    const float radius = static_cast<float>(r);
    aArc.drawArcPath(centre, {radius, radius}, aStart, aEnd, sweep);
    return true;
}

bool moveShapeEnd(TKV_Path& aShape, bool aAtStart, TPointF aPoint) {
    if (aShape.FShapeType == ShapeTypes::Line) {
        if (aAtStart) aShape.drawLinePath(aPoint, aShape.FEndPt);
        else aShape.drawLinePath(aShape.FStartPt, aPoint);
        return true;
    }
    if (aShape.FShapeType == ShapeTypes::Bezier) {
        // The handle keeps its offset from the end it belongs to.
        if (aAtStart) {
            const TPointF delta = aPoint - aShape.FStartPt;
            aShape.drawBezierPath(aPoint, aShape.FBezierCp1 + delta, aShape.FBezierCp2, aShape.FEndPt);
        } else {
            const TPointF delta = aPoint - aShape.FEndPt;
            aShape.drawBezierPath(aShape.FStartPt, aShape.FBezierCp1, aShape.FBezierCp2 + delta, aPoint);
        }
        return true;
    }
    if (aShape.FShapeType == ShapeTypes::Arc)
        return aAtStart ? refitArcToEnds(aShape, aPoint, aShape.FEndPt) : refitArcToEnds(aShape, aShape.FStartPt, aPoint);
    return false;
}

std::vector<TKV_Path*> resolveShapeIssues(const TShapeList& document, TIntersections& intersections,
                                          TKV_Path* aShape, TPointF aClickPos,
                                          const TIntersectionUpkeepState& state) {
    if (!isVisibleOutlineShape(document, aShape)) return {};
    TKV_Path* const s = aShape;
    TFixRun run(intersections);

    // Crossings at the ends are read before anything moves.
    struct Overlap {
        TPointF Point;
        TKV_Path* Other;
    };
    std::vector<Overlap> overlaps;
    for (const TIntersection* r : intersections) {
        if (!r->FIsCrossing || !r->FPath1 || !r->FPath2) continue;
        TKV_Path* o = nullptr;
        if (r->FPath1 == s) o = r->FPath2;
        else if (r->FPath2 == s) o = r->FPath1;
        else continue;
        if (!isVisibleOutlineShape(document, o) || !isLineArcOrBezier(s) || !isLineArcOrBezier(o)) continue;
        const TPointF q = r->FPoint;
        if ((isWithinJoinDistance(q, s->FStartPt) || isWithinJoinDistance(q, s->FEndPt)) &&
            (isWithinJoinDistance(q, o->FStartPt) || isWithinJoinDistance(q, o->FEndPt)))
            overlaps.push_back({q, o});
    }

    // Gaps at the two ends. A LINE gives way to anything else, so arcs and
    // curves keep their shape where a line can take up the difference.
    for (bool atStart : {true, false}) {
        const TPointF p = atStart ? s->FStartPt : s->FEndPt;
        TKV_Path* other = nullptr;
        TPointF end;
        if (!findNearestGapEnd(document, s, p, other, end)) continue;
        if (s->FShapeType == ShapeTypes::Line) run.setLineEnd(s, atStart, end);
        else if (other->FShapeType == ShapeTypes::Line) run.setLineEnd(other, isStartNearer(*other, end), p);
        else run.moveTouchedShapeEnd(s, atStart, end);
    }

    for (const Overlap& ov : overlaps) {
        run.moveTouchedShapeEnd(s, isStartNearer(*s, ov.Point), ov.Point);
        run.moveTouchedShapeEnd(ov.Other, isStartNearer(*ov.Other, ov.Point), ov.Point);
    }

    // Free-angle lines are straightened too: the user asked for this shape.
    if (s->FShapeType == ShapeTypes::Line && isLineNearlyAxisAligned(s->FStartPt, s->FEndPt)) {
        const bool horizontal = isMostlyHorizontal(*s);
        const TPointF st = s->FStartPt, ed = s->FEndPt;
        if (isStartNearer(*s, aClickPos))
            run.setLineEnd(s, true, horizontal ? TPointF(st.X, ed.Y) : TPointF(ed.X, st.Y));
        else
            run.setLineEnd(s, false, horizontal ? TPointF(ed.X, st.Y) : TPointF(st.X, ed.Y));
    }

    if (isLineArcOrBezier(s)) {
        for (auto findHost : {&findLineTGapHost, &findArcTGapHost}) {
            for (bool atStart : {true, false}) {
                TPointF foot;
                if (findHost(document, atStart ? s->FStartPt : s->FEndPt, s, foot))
                    run.moveTouchedShapeEnd(s, atStart, foot);
            }
        }
    }

    for (TKV_Path* t : run.touched()) calcIntersectionsOfPath(document, intersections, *t, state);
    return std::move(run.touched());
}
