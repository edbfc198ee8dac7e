/*
 * Turns a point into the shapes, ends, crossings, control points or handles of the document that
 * lie near it. Both shape picks share one walk, pickShapes, which flags candidates by box, tests
 * them from the last shape to the first and remembers the nearest outline; keepNearestOrJoint may
 * then thin the result. The remaining searches are separate scans in document order. Points of the
 * shape, edge and hover searches are in drawing units, while the endpoint and handle grabs take
 * canvas pixels. Results point at the document's own shapes, and the walk writes FClickedPathIndex
 * into them although the list is passed as const.
 */
#include "editing/uShapePicking.h"

#include "editing/uSnapping.h"
#include "model/UKorvel_geometry.h"
#include "platform/ParallelRanges.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A segment of zero length is never near.
constexpr double kFarAway = 2147483648.0;

// Distance from p to the segment a-b, the projection clamped to the segment.
double distanceToSegment(TPointF p, TPointF a, TPointF b) {
    // Widening to double before subtracting keeps the small differences of large float coordinates
    // exact enough for the projection.
    const double dx = double(b.X) - a.X;
    const double dy = double(b.Y) - a.Y;
    const double len2 = dx * dx + dy * dy;
    // Two equal neighbouring points would otherwise divide by zero below.
    if (len2 == 0.0) return kFarAway;
    // t is the foot of the perpendicular as a fraction of a-b. For a (0,0), b (10,0) and p (14,3)
    // it is 1.4, clamped to 1, so the distance is taken to b and is 5; for p (5,3) it is 0.5 and
    // the distance 3.
    double t = ((double(p.X) - a.X) * dx + (double(p.Y) - a.Y) * dy) / len2;
    t = std::clamp(t, 0.0, 1.0);
    const double fx = a.X + t * dx - p.X;
    const double fy = a.Y + t * dy - p.Y;
    return std::sqrt(fx * fx + fy * fy);
}

// allLayers lifts only the match with the active layer. A hidden layer keeps its shapes out in
// either case, even when it is the active one.
bool takesPart(const TShapeList& doc, const TPickContext& ctx, const TKV_Path& s, bool allLayers) {
    if (!isShapeStyleVisible(ctx.Palette, s)) return false;
    if (!doc.GetlayerVisible(s.FLayerID)) return false;
    return allLayers || s.FLayerID == ctx.ActiveLayer;
}

} // namespace

// The order of the tests matters: a shape with a catalogue fill is shown even if its palette entry
// is hidden. A missing palette or entry also counts as visible, so only an entry that is found and
// switched off hides a shape.
bool isShapeStyleVisible(const TPalletList* palette, const TKV_Path& shape) {
    if (!shape.FCatalogGUID.isEmpty()) return true;
    if (!palette) return true;
    const TDrawPallet* entry = getPaletteOfShape(*palette, shape);
    return !entry || entry->FIsVisible;
}

namespace {

// One walk of getShapesAtPoint: every shape hit (top-most first) and whether
// only the inside of a free path hit it (with aInsideFreePaths); the nearest
// hit outline gets its FClickedPathIndex.
struct TPick {
    std::vector<TKV_Path*> Hits;
    // Runs parallel to Hits, one flag for each hit, so both must be appended together.
    std::vector<char> InsideOnly;
    // Stays null when no segment, dot or hole was within the radius, even if Hits is filled by
    // centres of ellipses or insides of boxes.
    TKV_Path* Nearest = nullptr;
};

TPick pickShapes(const TShapeList& aDocument, const TPickContext& ctx, bool aWide, TPointF aPoint,
                 bool aNearestWithJoints, bool aInsideFreePaths, bool aAllLayers) {
    // aWide takes precedence over aNearestWithJoints.
    float radius = aWide ? kPickRadiusWide : (aNearestWithJoints ? kPickRadiusJoints : kPickRadiusNarrow);
    // Pixels become drawing units: 9.95 px at scale 2 reach 4.975 units. A zero scale leaves the
    // radius as it is instead of dividing by zero.
    if (ctx.View.FScale.X != 0.0f) radius /= ctx.View.FScale.X;

    TPick pick;
    double nearestDistance = std::numeric_limits<double>::max();
    // Every way of being hit needs the point within the radius of the
    // outline's box (kept by the shape): a cheap test, made for every shape
    // in ranges at once, before the palette and layer look-ups and the
    // segments, so that a pick costs little for the many shapes far from the point.
    const std::vector<char> near = flagEachInParallel(std::size_t(aDocument.count()), kMinItemsPerRange, [&](std::size_t i) {
        TKV_Path* s = aDocument.items(int(i));
        // Without an outline there is no box to judge by, yet the centre and inside tests of the
        // walk may still hit, so the shape has to go through.
        if (s->FData.isEmpty()) return true;
        const TRectF b = s->getBoundary(false).normalized();
        // The box grows by the radius on each side: with Left 0, Right 10 and radius 5, X = 14
        // stays a candidate and X = 16 drops out.
        return !(aPoint.X < b.Left - radius || aPoint.X > b.Right + radius || aPoint.Y < b.Top - radius ||
                 aPoint.Y > b.Bottom + radius);
    });
    // Backwards, because the last shape of the document is the top-most. Together with the strict
    // comparison of distances this lets the upper of two equally near shapes win.
    for (int i = aDocument.count() - 1; i >= 0; --i) {
        if (!near[std::size_t(i)]) continue;
        TKV_Path* s = aDocument.items(i);
        if (!takesPart(aDocument, ctx, *s, aAllLayers)) continue;
        bool hit = false, insideOnly = false;
        const auto& pts = s->FData.points();
        for (size_t k = 1; k < pts.size(); ++k) {
            // The stretch leading to a point of another kind is not a drawn line, so a click in
            // the gap between two sub-paths does not hit.
            if (pts[k].Kind != TPathPointKind::LineTo) continue;
            const double d = distanceToSegment(aPoint, pts[k - 1].Point, pts[k].Point);
            if (d >= radius) continue;
            hit = true;
            if (d < nearestDistance) {
                nearestDistance = d;
                pick.Nearest = s;
                // The index names the point that ends the segment, so it is at least 1. It is
                // written whenever a shape takes the lead, so shapes overtaken later in the walk
                // keep a value too; only that of the final nearest shape describes this pick.
                s->FClickedPathIndex = int(k);
            }
        }
        // The tests by type are a fallback for shapes whose outline missed.
        if (!hit) {
            const QString& type = s->FShapeType;
            if (type == ShapeTypes::Dot || type == ShapeTypes::StitchHole) {
                // A dot or hole competes for nearest by its centre, but leaves FClickedPathIndex
                // alone since no segment was hit.
                const double d = calcDistance(aPoint, s->FCenter);
                if (d < radius) {
                    hit = true;
                    if (d < nearestDistance) {
                        nearestDistance = d;
                        pick.Nearest = s;
                    }
                }
            } else if (type == ShapeTypes::Ellipse) {
                // Centre, text and inside hits do not compete for nearest, so the joint filter can
                // drop them in favour of an outline.
                hit = isSamePoint(s->GetCenter(), aPoint, 0.0f);
            } else if (type == ShapeTypes::Text) {
                hit = s->isAPointInsideShape(aPoint);
            } else if (aInsideFreePaths && type == ShapeTypes::Other) {
                hit = insideOnly = s->isAPointInsideShape(aPoint);
            }
        }
        if (hit) {
            pick.Hits.push_back(s);
            pick.InsideOnly.push_back(insideOnly ? 1 : 0);
        }
    }
    return pick;
}

// With aNearestWithJoints and several hits: a click on a joint keeps every
// shape meeting there; elsewhere the nearest.
void keepNearestOrJoint(std::vector<TKV_Path*>& hits, const TKV_Path* nearest, const TPickContext& ctx,
                        TPointF aPoint) {
    if (hits.size() < 2) return;
    // Joints are compared with the snapped point, as a click seldom falls exactly on a shape's
    // end.
    const TPointF snapped = ctx.SnapPoint ? ctx.SnapPoint(aPoint) : aPoint;
    // Going backwards keeps the indices still to be visited valid after an erase. The size test
    // leaves at least one hit: with no nearest shape and no end at the snapped point, the top-most
    // one remains.
    for (int i = int(hits.size()) - 1; i >= 0 && hits.size() >= 2; --i) {
        TKV_Path* s = hits[size_t(i)];
        if (s == nearest) continue;
        if (!isSamePoint(s->FStartPt, snapped, 0.0f) && !isSamePoint(s->FEndPt, snapped, 0.0f))
            hits.erase(hits.begin() + i);
    }
}

} // namespace

std::vector<TKV_Path*> getShapesAtPoint(const TShapeList& aDocument, const TPickContext& ctx, bool aWide,
                                        TPointF aPoint, bool aNearestWithJoints, bool aInsideFreePaths,
                                        bool aAllLayers) {
    TPick pick = pickShapes(aDocument, ctx, aWide, aPoint, aNearestWithJoints, aInsideFreePaths, aAllLayers);
    if (aNearestWithJoints) keepNearestOrJoint(pick.Hits, pick.Nearest, ctx, aPoint);
    // A member of a local is not moved implicitly on return, so without std::move the vector would
    // be copied.
    return std::move(pick.Hits);
}

std::vector<TKV_Path*> getShapesAtPointOrInsideFreePaths(const TShapeList& aDocument, const TPickContext& ctx,
                                                         bool aWide, TPointF aPoint, bool aNearestWithJoints,
                                                         bool aAllLayers) {
    // Only a free path's inside depends on the fallback; the rest of the
    // walk, the nearest outline included, is the same either way.
    TPick pick = pickShapes(aDocument, ctx, aWide, aPoint, aNearestWithJoints, true, aAllLayers);
    // Hits on outlines, centres and texts take precedence. Hits that rest on the inside of a free
    // path count only when there are no others, and then Nearest is null, so the joint filter
    // falls back to ends at the joint or the top-most hit.
    std::vector<TKV_Path*> onOutlines;
    for (std::size_t i = 0; i < pick.Hits.size(); ++i)
        if (!pick.InsideOnly[i]) onOutlines.push_back(pick.Hits[i]);
    std::vector<TKV_Path*>& hits = onOutlines.empty() ? pick.Hits : onOutlines;
    if (aNearestWithJoints) keepNearestOrJoint(hits, pick.Nearest, ctx, aPoint);
    return std::move(hits);
}

// Gathers every end and crossing within reach, then drops all but the nearest. A shape with both
// ends in reach gives two entries.
std::vector<TEdgeDraggingInfo> getEdgesAtPoint(const TShapeList& aDocument, const TIntersections& aIntersections,
                                               TPointF aPoint) {
    constexpr float kReach = 0.1f;
    std::vector<TEdgeDraggingInfo> found;
    for (TKV_Path* s : aDocument) {
        // A negative result means out of reach; 0 is a valid distance, hence the test for >= 0.
        const float ds = distanceWithin(aPoint, s->FStartPt, kReach);
        if (ds >= 0.0f) {
            TEdgeDraggingInfo e;
            e.FDraggingStartPt = true;
            e.FKVPath = s;
            e.FDistance = ds;
            found.push_back(e);
        }
        const float de = distanceWithin(aPoint, s->FEndPt, kReach);
        if (de >= 0.0f) {
            TEdgeDraggingInfo e;
            e.FDraggingEndPt = true;
            e.FKVPath = s;
            e.FDistance = de;
            found.push_back(e);
        }
    }
    for (TIntersection* i : aIntersections) {
        const float d = distanceWithin(aPoint, i->FPoint, kReach);
        if (d < 0.0f) continue;
        TEdgeDraggingInfo e;
        e.FIntersection = i;
        e.FDistance = d;
        found.push_back(e);
    }
    if (found.empty()) return found;
    float best = found.front().FDistance;
    for (const TEdgeDraggingInfo& e : found) best = std::min(best, e.FDistance);
    // Exact comparison is enough for ties, since ends with identical coordinates give identical
    // distances. Of 0.05, 0.05 and 0.08 the first two stay.
    std::erase_if(found, [best](const TEdgeDraggingInfo& e) { return e.FDistance > best; });
    return found;
}

std::vector<TPointF> getHoverControlPoints(const TShapeList& aDocument, const TPalletList& aPalette,
                                           const TCanvasView& aView, TPointF aPoint, bool aSkipSelected,
                                           bool& aIsTemplate) {
    aIsTemplate = false;
    TKV_Path* bestShape = nullptr;
    TPointFArray bestPoints;
    TPointF bestPoint;
    float best = 0.0f;
    for (TKV_Path* s : aDocument) {
        if (!aDocument.GetlayerVisible(s->FLayerID)) continue;
        // Bounds the index before it is used below; shapes without a valid palette entry offer no
        // points here, unlike in isShapeStyleVisible.
        if (s->FPalletIndex < 0 || s->FPalletIndex >= int(aPalette.size())) continue;
        if (!aPalette[size_t(s->FPalletIndex)]->FIsVisible) continue;
        if (aSkipSelected && s->FSelected) continue;
        // A shape whose box (with an arc's centre) lies no nearer than the
        // best point so far cannot offer a nearer one.
        if (bestShape && !s->FData.isEmpty()) {
            TRectF b = s->getBoundary(false).normalized();
            if (s->FShapeType == ShapeTypes::Arc)
                b = {std::min(b.Left, s->FCenter.X), std::min(b.Top, s->FCenter.Y), std::max(b.Right, s->FCenter.X),
                     std::max(b.Bottom, s->FCenter.Y)};
            // Distance to the box along one axis, 0 between its sides. With Left 10 and X = 7 dx
            // is 3; with dy 4 the box is 5 away, and a best of 4.5 skips the shape.
            const double dx = std::max({double(b.Left) - aPoint.X, 0.0, double(aPoint.X) - b.Right});
            const double dy = std::max({double(b.Top) - aPoint.Y, 0.0, double(aPoint.Y) - b.Bottom});
            // The small margin keeps float rounding from skipping a shape whose point is nearer by
            // a hair.
            if (std::sqrt(dx * dx + dy * dy) > double(best) + 1e-4) continue;
        }
        TPointFArray points = s->getControlPoints(true, false, true);
        bool improved = false;
        for (TPointF c : points) {
            const float d = calcDistance(aPoint, c);
            // Strictly nearer, so among equal distances the earlier shape and the earlier point
            // stay.
            if (!bestShape || d < best) {
                best = d;
                bestShape = s;
                bestPoint = c;
                improved = true;
            }
        }
        // The whole set is kept only for the leading shape, as the thinning below needs all its
        // points.
        if (improved) bestPoints = std::move(points);
    }
    if (!bestShape) return {};
    aIsTemplate = bestShape->FShapeType == ShapeTypes::Other || bestShape->FShapeType == ShapeTypes::Text;
    if (aIsTemplate) return {bestPoint};
    std::vector<TPointF> kept;
    for (size_t i = 0; i < bestPoints.size(); ++i) {
        // Of five points 0, 2 and 4 stay in any case; 1 and 3 must be more than 13 px from the
        // point before them in the full list, whether or not that one was kept.
        bool keep = i == 0 || i + 1 == bestPoints.size() || i % 2 == 0;
        if (!keep) {
            const TPointF a = aView.realToScreen(bestPoints[i - 1]);
            const TPointF b = aView.realToScreen(bestPoints[i]);
            keep = calcDistance(a, b) > 13.0f;
        }
        if (keep) kept.push_back(bestPoints[i]);
    }
    return kept;
}

// The start wins when both ends are in reach. aPoint receives the stored end rather than the
// cursor position, and is left unchanged when the result is false.
bool hitShapeEndpoint(const TKV_Path* aShape, const TCanvasView& aView, float x, float y, TPointF& aPoint) {
    if (!aShape) return false;
    const QString& type = aShape->FShapeType;
    if (type != ShapeTypes::Line && type != ShapeTypes::Bezier && type != ShapeTypes::Arc) return false;
    if (isWithinScreenRadius(aView, aShape->FStartPt, x, y, kPickRadiusWide)) {
        aPoint = aShape->FStartPt;
        return true;
    }
    if (isWithinScreenRadius(aView, aShape->FEndPt, x, y, kPickRadiusWide)) {
        aPoint = aShape->FEndPt;
        return true;
    }
    return false;
}

// Scans from the first shape on, so of overlapping curves the lowest wins, the reverse of the
// shape pick. The last flag of the result is true for FBezierCp1 and false for FBezierCp2; without
// a hit the default info is returned.
TBezierEditingInfo findBezierHandleAt(const TShapeList& aDocument, const TCanvasView& aView, float x, float y) {
    TBezierEditingInfo info;
    for (TKV_Path* s : aDocument) {
        if (!s->FSelected || s->FShapeType != ShapeTypes::Bezier || s->FGroupID != 0) continue;
        if (isWithinScreenRadius(aView, s->FBezierCp1, x, y, 7.0f)) {
            info = {true, s, true};
            return info;
        }
        if (isWithinScreenRadius(aView, s->FBezierCp2, x, y, 7.0f)) {
            info = {true, s, false};
            return info;
        }
    }
    return info;
}
