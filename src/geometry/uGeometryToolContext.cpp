// The geometry tools' view of the main window, their hit test and small
// shared helpers (see the header).
#include "geometry/uGeometryToolContext.h"

#include "model/uShapeSelection.h"
#include "platform/Tolerances.h"

#include <algorithm>
#include <cmath>

namespace {

// A zero-length segment is never the one under the point.
constexpr double kFarAway = 2147483648.0;

// Distance from p to the segment a-b, the projection clamped to the segment.
double distanceToSegment(TPointF p, TPointF a, TPointF b) {
    const double dx = double(b.X) - a.X;
    const double dy = double(b.Y) - a.Y;
    const double len2 = dx * dx + dy * dy;
    // Returning early also keeps the division by len2 below from dividing by zero.
    if (len2 <= 0.0) return kFarAway;
    // t is the position along the segment, 0 at a and 1 at b. For a=(0,0), b=(10,0), p=(12,3), t
    // is 1.2, is clamped to 1, and the distance is taken to b: about 3.61.
    double t = ((double(p.X) - a.X) * dx + (double(p.Y) - a.Y) * dy) / len2;
    t = std::clamp(t, 0.0, 1.0);
    const double fx = a.X + t * dx - p.X;
    const double fy = a.Y + t * dy - p.Y;
    return std::sqrt(fx * fx + fy * fy);
}

} // namespace

TPointF TGeometryToolContext::screenToRealSnapped(TPointF aScreenPoint) const {
    if (SnapScreenPoint) return SnapScreenPoint(aScreenPoint);
    return View.screenToReal(aScreenPoint);
}

void TGeometryToolContext::deleteMandalaGroup(int aMandalaID) const {
    if (Mandala.deleteMandalaGroup)
        Mandala.deleteMandalaGroup(aMandalaID);
    else
        ::deleteMandalaGroup(Document, Intersections, aMandalaID);
}

std::vector<TKV_Path*> pickShapesAtPoint(const TGeometryToolContext& aContext, TPointF aPoint, bool aWide,
                                         bool aNearestWithJoints, bool aInsideFreePaths, bool aAllLayers) {
    float radius = aWide ? kPickRadiusWidePx : (aNearestWithJoints ? kPickRadiusMediumPx : kPickRadiusSmallPx);
    // The distances below are in drawing units, so the pixel radius is divided by the zoom: 7.52
    // px at scale 2 reaches 3.76. A scale of zero leaves the radius undivided.
    if (aContext.View.FScale.X != 0.0f) radius /= aContext.View.FScale.X;

    std::vector<TKV_Path*> hits;
    TKV_Path* nearest = nullptr;
    double nearestDistance = kFarAway;
    // Keeps the closest hit across all shapes. The comparison is strict, so on a tie the shape met
    // first, the upper one, stays nearest.
    auto track = [&](TKV_Path* shape, double distance) {
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = shape;
            return true;
        }
        return false;
    };

    const TShapeList& doc = aContext.Document;
    // Walking from the back puts the last drawn shape first in hits.
    for (int i = doc.count() - 1; i >= 0; --i) {
        TKV_Path* s = doc.items(i);
        const bool styleVisible = !aContext.IsStyleVisible || aContext.IsStyleVisible(*s);
        if (!styleVisible && s->FCatalogGUID.isEmpty()) continue;
        if (!doc.GetlayerVisible(s->FLayerID)) continue;
        if (!aAllLayers && s->FLayerID != aContext.ActiveLayer) continue;

        bool joined = false;
        const auto& points = s->FData.points();
        for (std::size_t k = 1; k < points.size(); ++k) {
            // k is the index of the segment's end point, and its start is the point before it,
            // hence the loop from 1. Pieces of another kind are not measured.
            if (points[k].Kind != TPathPointKind::LineTo) continue;
            const double d = distanceToSegment(aPoint, points[k - 1].Point, points[k].Point);
            if (d < radius) {
                // A shape is listed once however many of its segments are in reach; the loop still
                // goes on, as a later segment may be closer.
                if (!joined) hits.push_back(s);
                joined = true;
                // A shape that is hit but never leads keeps its previous FClickedPathIndex.
                if (track(s, d)) s->FClickedPathIndex = static_cast<int>(k);
            }
        }
        // Without this, a shape hit by its outline could be listed again by the tests below.
        if (joined) continue;

        if (s->FShapeType == ShapeTypes::Dot || s->FShapeType == ShapeTypes::StitchHole) {
            const double d = calcDistance(aPoint, s->FCenter);
            if (d <= radius) {
                hits.push_back(s);
                track(s, d);
            }
        } else if (s->FShapeType == ShapeTypes::Ellipse) {
            // This hit and the box hit below bypass track, so neither can make its shape the
            // nearest one.
            if (isSamePoint(s->FCenter, aPoint, 0.0f)) hits.push_back(s);
        } else if (s->FShapeType == ShapeTypes::Text ||
                   (aInsideFreePaths && s->FShapeType == ShapeTypes::Other)) {
            if (s->isAPointInsideShape(aPoint)) hits.push_back(s);
        }
    }

    if (aNearestWithJoints && hits.size() >= 2) {
        // The snap takes a screen point, so the drawing point is converted back first.
        const TPointF snapped = aContext.screenToRealSnapped(aContext.View.realToScreen(aPoint));
        // Going backwards, an erase does not shift the entries still to be visited. The size check
        // stops at one hit, so the filter never empties the list, even when nearest is null.
        for (int i = static_cast<int>(hits.size()) - 1; i >= 0 && hits.size() >= 2; --i) {
            TKV_Path* h = hits[static_cast<std::size_t>(i)];
            if (h == nearest) continue;
            if (!isSamePoint(h->FStartPt, snapped, 0.0f) && !isSamePoint(h->FEndPt, snapped, 0.0f))
                hits.erase(hits.begin() + i);
        }
    }
    return hits;
}

std::vector<TIntersection*> getIntersectionsOfShape(const TIntersections& aList, const TKV_Path* aShape) {
    std::vector<TIntersection*> result;
    // A record naming the shape on both sides is added once.
    for (TIntersection* r : aList)
        if (r->FPath1 == aShape || r->FPath2 == aShape) result.push_back(r);
    return result;
}

bool straightenNearAxisLine(TKV_Path& aLine, bool aMoveStart) {
    if (aLine.FShapeType != ShapeTypes::Line) return false;
    const double dx = double(aLine.FEndPt.X) - aLine.FStartPt.X;
    const double dy = double(aLine.FEndPt.Y) - aLine.FStartPt.Y;
    // Folding the angle into (-90, 90] makes the drawing direction irrelevant: 179.8 degrees
    // becomes -0.2.
    double theta = std::atan2(dy, dx) * 180.0 / 3.14159265358979323846;
    while (theta <= -90.0) theta += 180.0;
    while (theta > 90.0) theta -= 180.0;
    if (double(calcAxisDeviation(static_cast<float>(theta))) > 0.5) return false;

    TPointF start = aLine.FStartPt;
    TPointF end = aLine.FEndPt;
    const bool horizontal = std::fabs(theta) <= 45.0;
    // Only one coordinate of the moving end changes: from (0,0) to (100,0.5) the angle is about
    // 0.29 degrees, and the end becomes (100,0).
    if (horizontal) {
        if (aMoveStart) start.Y = end.Y; else end.Y = start.Y;
    } else {
        if (aMoveStart) start.X = end.X; else end.X = start.X;
    }
    // A line already exactly on the axis, or of zero length, ends here without a redraw.
    if (start.identicalTo(aLine.FStartPt) && end.identicalTo(aLine.FEndPt)) return false;
    aLine.drawLinePath(start, end);
    return true;
}

bool isCircleShape(const TKV_Path& aShape) {
    return aShape.FShapeType == ShapeTypes::Ellipse &&
           std::fabs(double(aShape.FWidth) - double(aShape.FHeight)) <= kCircleAxesMm;
}
