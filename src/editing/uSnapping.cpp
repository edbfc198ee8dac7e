/*
 * Finds the drawing point that a canvas position snaps to, and holds the small distance and
 * constraint helpers used while drawing and picking. findSnapPoint feeds a TSnapSearch with shape
 * points, extra points and crossings, in that order. It then lets a near crossing take over, tries
 * the mandala centre or the grid if nothing was found, and finally offers the mandala guide
 * points. The order of these steps decides which kind of point wins. The search works in drawing
 * units, converted from the pixel radius by the view's scale.
 */
#include "editing/uSnapping.h"

#include "model/UKorvel_geometry.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The running best of one search: ordinary candidates and, apart, the
// nearest crossing within the plain radius.
struct TSnapSearch {
    TPointF P;
    float Radius = 0.0f;
    bool Found = false;
    // Best and Point mean something only while Found is true; the same holds for the crossing
    // fields and CrossingFound.
    float Best = 0.0f;
    TPointF Point;
    bool CrossingFound = false;
    float CrossingBest = 0.0f;
    TPointF CrossingPoint;

    // Accepted within the radius, and then only when strictly nearer; the
    // first of equal candidates wins.
    void offer(TPointF c, float radius) {
        const float d = calcDistance(P, c);
        // Written as a negated range so that a distance that is not a number is refused as well.
        if (!(d >= 0.0f && d <= radius)) return;
        if (Found && !(d < Best)) return;
        Found = true;
        Best = d;
        Point = c;
    }
    void offer(TPointF c) { offer(c, Radius); }

    // A crossing takes part twice: as an ordinary candidate with double reach, and within the
    // plain radius as a preferred one. With radius 5, a crossing at 8 loses to a control point at
    // 3, while a crossing at 4 later replaces a control point at 1.
    void offerCrossing(TPointF c) {
        offer(c, 2.0f * Radius);
        const float d = calcDistance(P, c);
        if (d <= Radius && (!CrossingFound || d < CrossingBest)) {
            CrossingFound = true;
            CrossingBest = d;
            CrossingPoint = c;
        }
    }
};

// A record without a path counts as unselected, so it is not filtered out.
bool isUnselected(const TKV_Path* s) { return !s || !s->FSelected; }

void offerShapeCandidates(const TSnapContext& ctx, TSnapSearch& search, bool aSkipSelected, bool aSkipHoles) {
    if (!ctx.Document) return;
    for (TKV_Path* s : *ctx.Document) {
        if (aSkipSelected && s->FSelected) continue;
        const QString& type = s->FShapeType;
        // Free paths offer no snap points at all.
        if (type == ShapeTypes::Other) continue;
        if (type == ShapeTypes::Text) {
            // A text on a circle offers the handle of its radius; a straight text nothing.
            if (s->FTextRadius != 0.0f) search.offer(s->FStartPt + TPointF(std::fabs(s->FTextRadius), 0.0f));
            continue;
        }
        if (aSkipHoles && type == ShapeTypes::StitchHole) continue;
        // Every candidate lies in the outline's box (an arc's centre aside), so
        // a shape whose box is out of reach offers nothing: skipped cheaply.
        if (!s->FData.isEmpty()) {
            const TRectF b = s->getBoundary(false).normalized();
            float l = b.Left, t = b.Top, r = b.Right, bt = b.Bottom;
            if (type == ShapeTypes::Arc) {
                l = std::min(l, s->FCenter.X);
                t = std::min(t, s->FCenter.Y);
                r = std::max(r, s->FCenter.X);
                bt = std::max(bt, s->FCenter.Y);
            }
            // The same radius that offer applies to these points, so the box test cannot discard
            // one that would be accepted.
            const float reach = search.Radius;
            const TPointF p = search.P;
            if (p.X < l - reach || p.X > r + reach || p.Y < t - reach || p.Y > bt + reach) continue;
        }
        TPointFArray points;
        if (type == ShapeTypes::Bezier)
            // A dragged curve offers only its ends, so it does not snap to its own middle.
            points = (s->FSelected && ctx.ShapeDragging) ? s->getControlPoints(false, false, false)
                                                         : s->getControlPoints(false, false, true);
        else
            points = s->getControlPoints(true, false, false);
        for (TPointF c : points) search.offer(c);
    }
}

} // namespace

bool findSnapPoint(const TSnapContext& ctx, bool aSkipSelected, TPointF& aPoint, bool aSkipHoles, float x, float y,
                   float aRadiusPx) {
    TSnapSearch search;
    search.P = ctx.View.screenToReal({x, y});
    // A radius of 5 px at scale 2 becomes 2.5 drawing units.
    search.Radius = aRadiusPx / ctx.View.FScale.X;

    offerShapeCandidates(ctx, search, aSkipSelected, aSkipHoles);
    if (ctx.ExtraPoints)
        for (TPointF c : *ctx.ExtraPoints) search.offer(c);
    if (ctx.Intersections)
        for (const TIntersection* i : *ctx.Intersections) {
            // One selected shape is enough to drop the crossing, so the selection does not snap to
            // crossings it takes part in.
            if (aSkipSelected && !(isUnselected(i->FPath1) && isUnselected(i->FPath2))) continue;
            search.offerCrossing(i->FPoint);
        }
    if (ctx.StitchIntersections) {
        // The callback only reports the size; the search still goes through the full list.
        if (ctx.StitchIntersections->count() > kStitchIntersectionReportLimit && ctx.OnStitchListTooLarge)
            ctx.OnStitchListTooLarge(ctx.StitchIntersections->count());
        for (const TIntersection* i : *ctx.StitchIntersections) search.offerCrossing(i->FPoint);
    }
    // A crossing within reach beats any nearer control point.
    if (search.CrossingFound) {
        search.Found = true;
        // Best must follow the crossing, because the guide points below are compared with it: one
        // strictly nearer than the crossing can still win.
        search.Best = search.CrossingBest;
        search.Point = search.CrossingPoint;
    }
    if (!search.Found) {
        // In mandala mode the centre takes the grid's place, even when it turns out to be out of
        // reach. The grid is used only outside that mode or while the centre is being moved.
        if (ctx.MandalaMode && !ctx.MandalaCenterChangeMode) {
            search.offer(ctx.MandalaCenter);
        } else if (ctx.GridShown && ctx.GridTick > 0.0f &&
                   (!ctx.SelectToolDown || ctx.BezierHandleEditing || ctx.EdgesDragging ||
                    ctx.MandalaCenterChangeMode)) {
            // A dragged shape is held by the grid at a third of the usual reach: 2 units instead
            // of 6.
            search.offer(nearestGridPoint(search.P, ctx.GridTick),
                         ctx.ShapeDragging ? search.Radius / 3.0f : search.Radius);
        }
    }
    // Guide points are offered even when something was found, and win only if strictly nearer.
    if (ctx.MandalaMode && ctx.MandalaSections > 0) {
        // Two rays for each section: 8 sections give 16 points on each circle, 22.5 degrees apart.
        const int n = 2 * ctx.MandalaSections;
        for (float guide : ctx.MandalaCircleGuides) {
            const double r = double(guide) * ctx.MandalaCircleFactor;
            for (int j = 0; j < n; ++j) {
                double a = j * 360.0 / n + ctx.MandalaRotation;
                if (a > 360.0) a -= 360.0;
                const double rad = a * std::numbers::pi / 180.0;
                search.offer({float(ctx.MandalaCenter.X + r * std::cos(rad)),
                              float(ctx.MandalaCenter.Y + r * std::sin(rad))});
            }
        }
    }
    // On failure aPoint keeps the caller's value.
    if (search.Found) aPoint = search.Point;
    return search.Found;
}

// Holding Ctrl switches snapping off; with nothing in reach the plain conversion is used.
TPointF screenToRealSnapped(const TSnapContext& ctx, TPointF aScreenPt, bool aSnap, bool aCtrlHeld) {
    if (aSnap && !aCtrlHeld) {
        TPointF p;
        if (findSnapPoint(ctx, false, p, false, aScreenPt.X, aScreenPt.Y, 5.0f)) return p;
    }
    return ctx.View.screenToReal(aScreenPt);
}

TPointF nearestGridPoint(TPointF p, float gridTick) {
    return {float(double(rounding::roundTiesToEven(double(p.X) / gridTick)) * gridTick),
            float(double(rounding::roundTiesToEven(double(p.Y) / gridTick)) * gridTick)};
}

TPointF constrainDragPoint(TPointF aFirst, TPointF aCurrent, bool aLineTool) {
    const float dx = aCurrent.X - aFirst.X;
    const float dy = aCurrent.Y - aFirst.Y;
    if (aLineTool) {
        // The longer direction wins: from (0,0) to (3,10) gives (0,10). Equal distances give a
        // horizontal line.
        if (std::fabs(dy) > std::fabs(dx)) return {aFirst.X, aCurrent.Y};
        return {aCurrent.X, aFirst.Y};
    }
    // The longer side sets both, so the result spans a square: from (0,0) to (3,-10) gives
    // (10,-10). A coordinate equal to the first counts as the negative direction.
    const float s = std::max(std::fabs(dx), std::fabs(dy));
    const float sx = aCurrent.X > aFirst.X ? 1.0f : -1.0f;
    const float sy = aCurrent.Y > aFirst.Y ? 1.0f : -1.0f;
    return {aFirst.X + s * sx, aFirst.Y + s * sy};
}

// Returns the distance, or -1 beyond aMax; exactly aMax is still within. Callers test the sign.
float distanceWithin(TPointF aP1, TPointF aP2, float aMax) {
    const float d = calcDistance(aP1, aP2);
    return d > aMax ? -1.0f : d;
}

bool isWithinScreenRadius(const TCanvasView& view, TPointF aPoint, float x, float y, float r) {
    const TPointF s = view.realToScreen(aPoint);
    const double dx = double(s.X) - x;
    const double dy = double(s.Y) - y;
    // Comparing squares avoids the root; a point exactly on the radius counts as inside.
    return dx * dx + dy * dy <= double(r) * r;
}
