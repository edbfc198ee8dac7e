// Plane geometry of the 3-D export: polygon clean-up and measures, flattening
// prepared paths, and sorting polygons into regions of outer contour and holes.
#include "stl/uPathToSTL.h"

#include "platform/TPathData.h"

#include <algorithm>
#include <cmath>

namespace {

// Coordinates are floats; widening before the subtraction keeps small differences between large
// values. Callers compare with a squared tolerance and so avoid a square root.
double distanceSquared(TPointF a, TPointF b) {
    const double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y;
    return dx * dx + dy * dy;
}

} // namespace

// Removes the repeated closing point, then near-duplicates, then vertices on a straight line. The
// result is an implicitly closed ring that may have fewer than three points, so callers check its
// size.
TPolygon CleanPolygon(const TPolygon& poly, double tolerance) {
    const double tol2 = tolerance * tolerance;
    TPolygon work = poly;
    if (work.size() > 1 && distanceSquared(work.back(), work.front()) <= tol2) work.pop_back();

    TPolygon distinct;
    distinct.reserve(work.size());
    // Each point is measured against the last one kept, not its direct predecessor, so a run of
    // tiny steps is thinned and not lost altogether.
    for (const TPointF& p : work)
        if (distinct.empty() || distanceSquared(p, distinct.back()) > tol2) distinct.push_back(p);
    if (distinct.size() <= 2) return distinct;

    // Neighbours come from the de-duplicated list, not the shrinking result,
    // so one pass decides every vertex on the same footing.
    const size_t n = distinct.size();
    TPolygon result;
    result.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const TPointF prev = distinct[(i + n - 1) % n], cur = distinct[i], next = distinct[(i + 1) % n];
        const double ax = double(cur.X) - prev.X, ay = double(cur.Y) - prev.Y;
        const double bx = double(next.X) - prev.X, by = double(next.Y) - prev.Y;
        // The cross product is twice the area of the triangle of the three points. For (0,0),
        // (5,0), (10,0) it is 0 and the middle vertex goes; for (0,0), (10,0), (10,10) it is 100
        // and the corner stays. A spike that returns to its start also gives 0.
        if (std::fabs(ax * by - ay * bx) > tolerance) result.push_back(cur);
    }
    return result;
}

// Shoelace sum, positive for a counter-clockwise ring with Y pointing up. The square (0,0), (2,0),
// (2,2), (0,2) sums to 8 and gives 4. Fewer than three points have no area.
double SignedArea(const TPolygon& poly) {
    const size_t n = poly.size();
    if (n < 3) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const TPointF a = poly[i], b = poly[(i + 1) % n];
        sum += double(a.X) * b.Y - double(b.X) * a.Y;
    }
    return 0.5 * sum;
}

void ReversePolygon(TPolygon& poly) { std::reverse(poly.begin(), poly.end()); }

TPolygon OrientPositive(const TPolygon& poly) {
    TPolygon out = poly;
    // Reversing makes the old last vertex the first, so any alignment of start vertices has to
    // come after orienting. A ring of zero area is left as it is.
    if (SignedArea(out) < 0.0) ReversePolygon(out);
    return out;
}

TPolygon OrientNegative(const TPolygon& poly) {
    TPolygon out = poly;
    if (SignedArea(out) > 0.0) ReversePolygon(out);
    return out;
}

// Counts the edges crossed by a ray towards positive X; an odd count is inside. For the point
// (1,1) in a square from 0 to 2, the right edge crosses at 2 and counts, the left one at 0 does
// not.
bool PointInPolygon(TPointF p, const TPolygon& poly) {
    const size_t n = poly.size();
    if (n < 3) return false;
    bool inside = false;
    const double px = p.X, py = p.Y;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = poly[i].X, yi = poly[i].Y, xj = poly[j].X, yj = poly[j].Y;
        // An end exactly at the point's height counts as below, so a vertex on the ray is not
        // counted twice. Horizontal edges fail the first test, which keeps them away from the
        // division.
        if ((yi > py) != (yj > py) && px < xi + (xj - xi) * (py - yi) / ((yj - yi) + 1e-30)) inside = !inside;
    }
    return inside;
}

TRectF PolygonBounds(const TPolygon& poly) {
    if (poly.empty()) return {};
    TRectF r(poly[0].X, poly[0].Y, poly[0].X, poly[0].Y);
    for (const TPointF& p : poly) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

// A hole is marked clear only if its bounding box stays further than clearance from the boxes of
// the other holes and of each outline edge. The test is cautious: a slanted edge whose box covers
// the hole clears the flag even if the edge itself passes well away.
std::vector<bool> HolesClearOfOutlines(const std::vector<TPolygon>& holes, const std::vector<TPolygon>& outlines,
                                       float clearance) {
    auto meet = [clearance](const TRectF& a, const TRectF& b) {
        return a.Left <= b.Right + clearance && b.Left <= a.Right + clearance && a.Top <= b.Bottom + clearance &&
               b.Top <= a.Bottom + clearance;
    };
    std::vector<TRectF> boxes(holes.size());
    for (size_t i = 0; i < holes.size(); ++i) boxes[i] = PolygonBounds(holes[i]);
    std::vector<TRectF> edges;
    // Boxes are taken per edge, since a hole normally lies within the box of its whole outline and
    // would never pass against that.
    for (const TPolygon& poly : outlines)
        for (size_t i = 0; i < poly.size(); ++i) {
            const TPointF a = poly[i], b = poly[(i + 1) % poly.size()];
            edges.push_back({std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)});
        }
    // A hole of fewer than three points has no first point to place it by.
    std::vector<bool> clear(holes.size());
    for (size_t i = 0; i < holes.size(); ++i) clear[i] = holes[i].size() >= 3;
    std::vector<size_t> byLeft(holes.size());
    for (size_t i = 0; i < byLeft.size(); ++i) byLeft[i] = i;
    std::sort(byLeft.begin(), byLeft.end(), [&boxes](size_t a, size_t b) { return boxes[a].Left < boxes[b].Left; });
    std::vector<size_t> active;
    for (const size_t i : byLeft) {
        // Holes are visited by rising left side, so a box that ends before this one starts cannot
        // meet a later one either and leaves the sweep for good.
        std::erase_if(active, [&](size_t j) { return boxes[j].Right + clearance < boxes[i].Left; });
        for (const size_t j : active)
            if (meet(boxes[i], boxes[j])) clear[i] = clear[j] = false;
        active.push_back(i);
    }
    // The search for a hole ends at the first edge it meets, and holes already ruled out are not
    // compared at all.
    for (size_t i = 0; i < holes.size(); ++i)
        for (size_t e = 0; e < edges.size() && clear[i]; ++e) clear[i] = !meet(boxes[i], edges[e]);
    return clear;
}

// Each containing polygon toggles the result, so a point inside an outline and also inside its
// hole counts as outside.
bool PointInPolygons(TPointF p, const std::vector<TPolygon>& polys) {
    bool inside = false;
    for (const TPolygon& poly : polys)
        if (PointInPolygon(p, poly)) inside = !inside;
    return inside;
}

// This is the mean of the vertices, not the centre of area, so densely divided stretches of the
// outline pull it towards them.
TPointF VertexCentroid(const TPolygon& poly) {
    if (poly.empty()) return {};
    double sx = 0.0, sy = 0.0;
    for (const TPointF& p : poly) {
        sx += p.X;
        sy += p.Y;
    }
    const double n = static_cast<double>(poly.size());
    return {static_cast<float>(sx / n), static_cast<float>(sy / n)};
}

// The lowest index wins a tie. An empty polygon also yields 0, so callers must rule that out
// before indexing.
int NearestVertexIndex(TPointF p, const TPolygon& poly) {
    int best = 0;
    double bestDistance = 0.0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const double d = distanceSquared(p, poly[i]);
        if (i == 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

TPolygon RotatePolygon(const TPolygon& poly, int k) {
    const int n = static_cast<int>(poly.size());
    if (n == 0) return {};
    // The remainder of a negative number is negative in C++, so n is added before the second
    // modulo. For k = -1 and n = 4 this gives 3, the last vertex.
    const int start = ((k % n) + n) % n;
    TPolygon out;
    out.reserve(poly.size());
    for (int i = 0; i < n; ++i) out.push_back(poly[static_cast<size_t>((start + i) % n)]);
    return out;
}

TPolygon RotateToNearestVertex(TPointF reference, const TPolygon& poly) {
    if (poly.empty()) return {};
    return RotatePolygon(poly, NearestVertexIndex(reference, poly));
}

// Turns each contour into a polygon whose first point is repeated at the end. Contours left open
// are closed too, and those with fewer than three distinct corners are dropped.
std::vector<TPolygon> FlattenPathData(const TPathData& path, int segmentsPerCubic, double minDistance) {
    const int segments = std::max(1, segmentsPerCubic);
    const double min2 = minDistance * minDistance;
    std::vector<TPolygon> finished;
    TPolygon current;
    TPointF last;

    auto add = [&](TPointF p) {
        // Points nearer than minDistance to the last kept one are skipped. The variable last still
        // follows the path's true position, so the next curve starts where it should.
        if (!current.empty() && distanceSquared(current.back(), p) < min2) return;
        current.push_back(p);
    };
    auto finish = [&] {
        // Three points gain a closing one and reach the four required. Three whose last already
        // meets the first stay at three and are discarded, as they enclose nothing.
        if (current.size() > 2) {
            if (distanceSquared(current.back(), current.front()) > min2) current.push_back(current.front());
            if (current.size() >= 4) finished.push_back(current);
        }
        current.clear();
    };

    const std::vector<TPathPoint>& points = path.points();
    for (size_t i = 0; i < points.size(); ++i) {
        const TPathPoint& pt = points[i];
        switch (pt.Kind) {
        case TPathPointKind::MoveTo:
            // A new start ends the contour before it, which covers paths that go on without a
            // Close.
            finish();
            add(pt.Point);
            last = pt.Point;
            break;
        case TPathPointKind::LineTo:
            add(pt.Point);
            last = pt.Point;
            break;
        case TPathPointKind::CurveTo: {
            if (i + 2 >= points.size()) {
                i = points.size();  // a truncated cubic ends the walk
                break;
            }
            const TPointF p0 = last, p1 = pt.Point, p2 = points[i + 1].Point, p3 = points[i + 2].Point;
            // Counting starts at 1 because the curve's start is already in the polygon. With two
            // segments, t is 0.5 and then 1; at 0.5 the four points weigh 0.125, 0.375, 0.375 and
            // 0.125.
            for (int k = 1; k <= segments; ++k) {
                const double t = static_cast<double>(k) / segments, u = 1.0 - t;
                const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                add({static_cast<float>(b0 * p0.X + b1 * p1.X + b2 * p2.X + b3 * p3.X),
                     static_cast<float>(b0 * p0.Y + b1 * p1.Y + b2 * p2.Y + b3 * p3.Y)});
            }
            last = p3;
            // A cubic takes three entries; the loop's own increment accounts for the third.
            i += 2;
            break;
        }
        case TPathPointKind::Close:
            finish();
            break;
        }
    }
    finish();
    return finished;
}

std::vector<TPolygon> PathsToPolygons(const TPathsD& paths) {
    std::vector<TPolygon> out;
    out.reserve(paths.size());
    for (const TPathD& path : paths) {
        TPolygon poly;
        poly.reserve(path.size());
        for (const TPointD& p : path) poly.push_back({static_cast<float>(p.X), static_cast<float>(p.Y)});
        out.push_back(std::move(poly));
    }
    return out;
}

TPathD PolygonToPathD(const TPolygon& poly) {
    TPathD out;
    // The same tolerance is used for the walls, so a face built from this path shares its vertices
    // with them.
    const TPolygon cleaned = CleanPolygon(poly, kSTLCleanTolerance);
    out.reserve(cleaned.size());
    for (const TPointF& p : cleaned) out.push_back({p.X, p.Y});
    return out;
}

// Sorts by nesting depth, not by drawing direction: even depths are outlines, odd ones holes. If A
// contains B and B contains C, the depths are 0, 1 and 2, so A gets the hole B and C starts a
// region of its own.
std::vector<TPolyRegion> BuildPolyRegions(const std::vector<TPolygon>& polygons) {
    const size_t n = polygons.size();
    std::vector<TPolygon> cleaned(n);
    std::vector<bool> usable(n);
    std::vector<double> absArea(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        cleaned[i] = CleanPolygon(polygons[i], kSTLCleanTolerance);
        usable[i] = cleaned[i].size() >= 3;
        if (usable[i]) absArea[i] = std::fabs(SignedArea(cleaned[i]));
    }

    // A point outside a polygon's bounds crosses its edges an even number of
    // times, so the bounds answer most containment tests cheaply.
    std::vector<TRectF> bounds(n);
    for (size_t i = 0; i < n; ++i) bounds[i] = PolygonBounds(cleaned[i]);

    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<int> depth(n, 0);
    std::vector<size_t> parent(n, kNone);
    for (size_t i = 0; i < n; ++i) {
        if (!usable[i]) continue;
        // One vertex decides containment for the whole polygon, which relies on contours that do
        // not cross one another.
        const TPointF test = cleaned[i].front();
        for (size_t j = 0; j < n; ++j) {
            if (j == i || !usable[j] || !bounds[j].containsClosed(test) || !PointInPolygon(test, cleaned[j])) continue;
            ++depth[i];
            // The smallest container is the direct parent, so a hole goes to the outline
            // immediately around it and not to one further out.
            if (parent[i] == kNone || absArea[j] < absArea[parent[i]]) parent[i] = j;
        }
    }

    std::vector<TPolyRegion> regions;
    std::vector<size_t> regionOf(n, kNone);
    for (size_t i = 0; i < n; ++i) {
        if (!usable[i] || depth[i] % 2 != 0) continue;
        // Regions are all created before holes are handed out, because a hole may come earlier in
        // the input than its outline.
        regionOf[i] = regions.size();
        regions.push_back({cleaned[i], {}});
    }
    for (size_t i = 0; i < n; ++i) {
        if (!usable[i] || depth[i] % 2 == 0) continue;
        // Identical outlines can name each other as parent: the climb is
        // bounded so that such input drops the hole instead of looping.
        size_t p = parent[i];
        for (size_t steps = 0; p != kNone && depth[p] % 2 != 0 && steps < n; ++steps) p = parent[p];
        if (p != kNone && depth[p] % 2 == 0) regions[regionOf[p]].Holes.push_back(cleaned[i]);
    }
    return regions;
}

// Contours that collapse in the clean-up are left out, so an empty result means there is nothing
// to fill. Directions are set here whatever the region's own were.
TPathsD RegionToPaths(const TPolyRegion& region) {
    TPathsD out;
    auto append = [&out](const TPolygon& contour, bool positive) {
        TPolygon c = CleanPolygon(contour, kSTLCleanTolerance);
        if (c.size() < 3) return;
        c = positive ? OrientPositive(c) : OrientNegative(c);
        TPathD path;
        path.reserve(c.size());
        for (const TPointF& p : c) path.push_back({p.X, p.Y});
        out.push_back(std::move(path));
    };
    append(region.Outer, true);
    for (const TPolygon& hole : region.Holes) append(hole, false);
    return out;
}

TPolyRegion MakePolyRegion(const TPolygon& outer, const std::vector<TPolygon>& holes) { return {outer, holes}; }

// Reflects about X = c: with c = 5, an X of 3 becomes 7. Mirroring reverses a ring's direction, so
// each contour is read backwards to keep the original one.
TPolyRegion MirrorRegionX(const TPolyRegion& region, double c) {
    auto mirror = [c](const TPolygon& contour) {
        TPolygon out;
        out.reserve(contour.size());
        for (auto it = contour.rbegin(); it != contour.rend(); ++it)
            out.push_back({static_cast<float>(2.0 * c - it->X), it->Y});
        return out;
    };
    TPolyRegion out;
    out.Outer = mirror(region.Outer);
    for (const TPolygon& hole : region.Holes) out.Holes.push_back(mirror(hole));
    return out;
}
