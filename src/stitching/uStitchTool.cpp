// The stitch tool's iron step, reach and preview (see the header).
#include "stitching/uStitchTool.h"

#include "geometry/uIntersectionUpkeep.h"
#include "canvas/uCanvasPainter.h"
#include "model/UKorvel_geometry.h"
#include "model/UPrickingIrons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

namespace {

// Works out where one press of the pricking iron puts its holes, lays them and draws the preview.
// planIronStep turns the last position and the target into a list of positions; computeIronStep
// passes that list through a THolePlacer, while drawIronStepPreview only paints a plan it is
// given. computeIronReach fills a list of bare points, which isReachCrossingPoint can then search.
// Nothing is kept between calls, so the caller must carry LastPos and the links from one step into
// the next.
bool roundedEqual(TPointF a, TPointF b) {
    // Rounding to a grid of 0.01 is not a distance test: 1.006 and 1.014 both become 101 and
    // match, while 1.004 becomes 100 and does not match 1.006.
    const auto r = [](float v) { return std::round(double(v) * 100.0); };
    return r(a.X) == r(b.X) && r(a.Y) == r(b.Y);
}

} // namespace

TIronStepPlan planIronStep(const TIronStepInput& aInput) {
    TIronStepPlan plan;
    plan.Direction = calcDirectionAndAngle(aInput.LastPos, aInput.Target, plan.Angle);
    const int b = aInput.NumOfBlades;
    // An iron without blades lays nothing.
    if (b < kMinBladeCount) return plan;
    // The second click also fills the starting point, so its indexes begin at 0; later steps begin
    // at 1, one pitch past LastPos. With 4 blades, the second click with NextHoleCnt 3 gives 0 to
    // 3 and a later one with 4 gives 1 to 4, four holes each time. One blade gives 0 and 1, then
    // only 1.
    const bool second = aInput.Count <= 2;
    int lo = second ? 0 : 1;
    const int hi = b <= 1 ? 1 : (second ? b - 1 : b);
    // Shift and SkipFirst together still drop a single position.
    if (aInput.Shift || aInput.SkipFirst) ++lo;
    for (int i = 0; i <= aInput.NextHoleCnt; ++i) {
        if (i < lo || i > hi) continue;
        plan.Positions.push_back(aInput.LastPos + plan.Direction * (float(i) * aInput.IronPitch));
    }
    return plan;
}

bool skipFirstForStep(bool aSkipFirst, int aNumOfBlades, int aCount) {
    return aSkipFirst && !(aNumOfBlades > 1 || aCount > 2);
}

TIronStepResult computeIronStep(const TShapeList& aDocument, const TIronStepInput& aInput, float aPitch,
                                const TStitchContext& aContext, const TStitchLinks& aLinks) {
    TIronStepResult result;
    result.LastPos = aInput.LastPos;
    result.Placement.Links = aLinks;
    // Without an iron the caller gets its own links and LastPos back, with Laid false.
    if (!aContext.Iron) return result;
    const TIronStepPlan plan = planIronStep(aInput);
    THolePlacer placer(aDocument, aContext, aLinks);
    for (const TPointF& q : plan.Positions) {
        auto hole = placer.makeHole(aContext.ToolStyle, q, plan.Angle);
        // A blocked position does not move LastPos, so a step blocked everywhere leaves the next
        // one starting from the same point.
        if (placer.findHoleNearPoint(hole->FCenter, aPitch / 2.0f)) continue;
        TKV_Path* laid = placer.lay(std::move(hole));
        // Linking comes before setLastStitch, while the earlier hole is still recorded as the last
        // stitch.
        placer.linkToPreviousHole(*laid, aPitch);
        placer.setLastStitch(laid);
        result.LastPos = q;
        result.Laid = true;
    }
    result.Placement = placer.takePlacement();
    result.Placement.Count = -1;
    return result;
}

int nextHoleCount(int aNumOfBlades, int aStitchingCount, bool aReduceOneBlade) {
    int n = aNumOfBlades;
    // Both conditions together still take off only one. Four blades give 3 at count 1, because
    // four holes counted from index 0 span three pitches; a single blade stays at 1, or the step
    // could not advance.
    if (n >= 2 && (aStitchingCount == 1 || aReduceOneBlade)) --n;
    return n;
}

void computeIronReach(const TShapeList& aDocument, TPointF aCentre, float aRadius, TIntersections& aTarget) {
    clearIntersectionList(aTarget);
    // The target is already cleared here, so an unusable radius leaves no old crossings behind.
    // The negated comparison also catches NaN.
    if (!(aRadius > 0.0f) || !std::isfinite(aRadius)) return;
    TKV_Path circle(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, -1);
    circle.drawEllipsePath(aCentre, 2.0f * aRadius, 2.0f * aRadius);
    TIntersections found;
    calcIntersectionsOfPath(aDocument, found, circle);
    for (const TIntersection* r : found) {
        auto point = std::make_unique<TIntersection>(r->FPoint, nullptr, nullptr);
        point->FIsCrossing = r->FIsCrossing;
        aTarget.Add(point);
    }
    clearIntersectionList(found);
}

bool isReachCrossingPoint(const TIntersections& aReach, TPointF aPoint) {
    for (const TIntersection* r : aReach)
        if (roundedEqual(r->FPoint, aPoint)) return true;
    return false;
}

bool hasEdgeAtPoint(const TShapeList& aDocument, const TIntersections& aIntersections, TPointF aPoint) {
    for (const TKV_Path* s : aDocument)
        if (calcDistance(s->FStartPt, aPoint) <= 0.1f || calcDistance(s->FEndPt, aPoint) <= 0.1f) return true;
    for (const TIntersection* r : aIntersections)
        if (calcDistance(r->FPoint, aPoint) <= 0.1f) return true;
    return false;
}

void drawRoutePreview(QPainter& aCanvas, const TCanvasView& aView, const TRouteVertex* aVertex, TAlphaColor aColor,
                      float aWidth) {
    aCanvas.save();
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.setOpacity(1.0);
    aCanvas.setPen(strokePen(aColor, aWidth, TStrokeDash::Solid));
    int guard = 0;
    // Walks backwards from the end of the route; the start is the vertex that no joint leads to. A
    // null vertex draws nothing, and the guard ends the walk if the links form a ring.
    for (const TRouteVertex* v = aVertex; v && v->FMinDistJoint && guard < 100000; v = v->FMinDistFromVertex, ++guard) {
        std::unique_ptr<TKV_Path> cut = v->FMinDistJoint->getActualPath();
        if (!cut) continue;
        aView.pathDataToScreen(*cut, aView.FOffset);
        aCanvas.drawPath(cut->FData.toQPainterPath());
    }
    aCanvas.restore();
}

void drawIronStepPreview(QPainter& aCanvas, const TCanvasView& aView, TPointF aCentre, float aReachRadius,
                         const TIronStepPlan& aPlan, const TStitchContext& aContext, TAlphaColor aFillColor) {
    aCanvas.save();
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.setOpacity(1.0);
    aCanvas.setPen(strokePen(0xFFADFF2Fu, 0.8f, TStrokeDash::Solid));
    const TPointF c = aView.realToScreen(aCentre);
    const double r = double(aReachRadius) * double(aView.FScale.X);
    if (r > 0.0) aCanvas.drawEllipse(QPointF(double(c.X), double(c.Y)), r, r);
    if (aContext.Iron) {
        // Existing holes are not looked at here, so a position that computeIronStep would leave
        // alone is still drawn.
        for (const TPointF& q : aPlan.Positions) {
            TKV_Path hole(aContext.ToolStyle.PalletIndex, aContext.ToolStyle.Color, aContext.ToolStyle.Thickness,
                          aContext.ToolStyle.Dash, -1);
            hole.createStichPath(q, aContext.Inverted, aContext.Iron, aPlan.Angle, 0.0f);
            // Read before the path is converted to pixels, because realToScreen takes drawing
            // coordinates.
            const TPointF centre = aView.realToScreen(hole.FCenter);
            aView.pathDataToScreen(hole, aView.FOffset);
            aCanvas.setPen(Qt::NoPen);
            aCanvas.setBrush(QColor::fromRgba(aFillColor));
            aCanvas.setOpacity(0.6);
            aCanvas.drawEllipse(QPointF(double(centre.X), double(centre.Y)), 3.0, 3.0);
            aCanvas.setBrush(Qt::NoBrush);
            aCanvas.setPen(strokePen(hole.FColor, 1.5f, hole.FDash));
            aCanvas.setOpacity(0.7);
            aCanvas.drawPath(hole.FData.toQPainterPath());
        }
    }
    aCanvas.restore();
}
