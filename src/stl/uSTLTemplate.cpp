// The positioning jig: pocket, outline, finger and stitching holes, floor
// engraving, and the slabs they are extruded into.
#include "stl/uSTLTemplate.h"

#include "platform/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Segments per quarter circle are read from a settings file: a damaged value
// must not ask for millions of points.
constexpr int kMaxArcSteps = 256;

constexpr double kMinPolygonArea = 0.01;  // mm^2; slivers of the Boolean operations

int cornerSteps(const TSTLTemplateSettings& s) { return std::clamp(s.ArcSteps, 2, kMaxArcSteps); }

// Finger holes: four times the corner steps, at least 16.
int fingerHoleSegments(const TSTLTemplateSettings& s) {
    const int n = 4 * std::clamp(s.ArcSteps, 0, kMaxArcSteps);
    return n <= 15 ? 16 : n;
}

TPathsD unionEvenOdd(const TPathsD& paths) { return clipping::Union(paths, TFillRule::frEvenOdd, 2); }

TPathsD differenceEvenOdd(const TPathsD& subjects, const TPathsD& clips) {
    return clipping::Difference(subjects, clips, TFillRule::frEvenOdd, 2);
}

TPathsD inflateRound(const TPathsD& paths, double delta) {
    return clipping::InflatePaths(paths, delta, TJoinType::jtRound, TEndType::etPolygon, 3.0, 2, 0.0);
}

// The region's contours cleaned and counter-clockwise, as the slabs expect.
TPolyRegion orientedRegion(const TPolyRegion& region) {
    TPolyRegion r;
    r.Outer = OrientPositive(CleanPolygon(region.Outer, kSTLCleanTolerance));
    for (const TPolygon& hole : region.Holes) r.Holes.push_back(OrientPositive(CleanPolygon(hole, kSTLCleanTolerance)));
    return r;
}

bool atHeight(const TVec3& v, double z) { return std::fabs(v.Z - z) <= kZeroLengthMm; }

// The facets of `tris` that lie in the plane z and face up, taken out of the
// list and returned as counter-clockwise paths.
TPathsD takeUpperFaceAt(TTriangleList& tris, double z) {
    TPathsD face;
    std::erase_if(tris, [&](const TTriangle3D& t) {
        if (!atHeight(t.A, z) || !atHeight(t.B, z) || !atHeight(t.C, z)) return false;
        if (!((t.B - t.A).cross(t.C - t.A).Z > 0.0)) return false;
        face.push_back({{t.A.X, t.A.Y}, {t.B.X, t.B.Y}, {t.C.X, t.C.Y}});
        return true;
    });
    return face;
}

// The Boolean operations put points on a grid of a millionth of a mm; a
// point within reach of a vertex the slabs have in the plane (where their
// walls end) gets that vertex's own coordinates back, so the new faces meet
// the walls exactly.
class TCornerSnap {
public:
    TCornerSnap(const TTriangleList& lower, const TTriangleList& upper, double z) {
        for (const TTriangleList* tris : {&lower, &upper})
            for (const TTriangle3D& t : *tris)
                for (const TVec3* v : {&t.A, &t.B, &t.C})
                    if (atHeight(*v, z)) FCorners.push_back({v->X, v->Y});
        const auto less = [](const TPointD& a, const TPointD& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); };
        std::sort(FCorners.begin(), FCorners.end(), less);
        FCorners.erase(std::unique(FCorners.begin(), FCorners.end(),
                                   [](const TPointD& a, const TPointD& b) { return a.X == b.X && a.Y == b.Y; }),
                       FCorners.end());
    }
    TPointD snap(const TPointD& p) const {
        auto it = std::lower_bound(FCorners.begin(), FCorners.end(), p.X - kReach,
                                   [](const TPointD& c, double x) { return c.X < x; });
        for (; it != FCorners.end() && it->X <= p.X + kReach; ++it)
            if (std::fabs(it->Y - p.Y) <= kReach) return *it;
        return p;
    }

private:
    static constexpr double kReach = 5e-5;
    std::vector<TPointD> FCorners;  // by X, then Y
};

// The area's triangles, counter-clockwise, their corners snapped (the
// outline's points are, once each, before the triangulation, which keeps
// its points' own coordinates).
std::vector<TTriangleD> faceTriangles(TPathsD area, const TCornerSnap& snap) {
    for (TPathD& path : area)
        for (TPointD& p : path) p = snap.snap(p);
    std::vector<TTriangleD> triangles;
    if (area.empty() || clipping::Triangulate(area, 6, triangles) != TTriangulateResult::success) return {};
    return triangles;
}

void addFace(const std::vector<TTriangleD>& face, double z, bool facingUp, TTriangleList& tris) {
    tris.reserve(tris.size() + face.size());
    for (const TTriangleD& t : face) {
        const TVec3 a{t[0].X, t[0].Y, z}, b{t[1].X, t[1].Y, z}, c{t[2].X, t[2].Y, z};
        tris.push_back(facingUp ? TTriangle3D{a, b, c} : TTriangle3D{c, b, a});
    }
}

// Two slabs stacked at z would be two solids touching along the plane
// between them, their outer edges shared by four facets, which slicers and
// the STL writer take for a broken surface. Where the lower slab's top face
// and the upper slab's bottom face overlap both go; what is left of either
// is a face, so the stack is one closed solid. The walls of both meet along
// the contours they share.
// Both slabs are built without the faces at z; `lowerOnly` and `upperOnly`
// are what is left of those faces, each less the other. Returns the lower
// face's triangles, for a caller that repeats them.
std::vector<TTriangleD> fuseSlabsAt(TTriangleList& lower, TTriangleList& upper, double z, const TPathsD& lowerOnly,
                                    const TPathsD& upperOnly) {
    const TCornerSnap snap(lower, upper, z);
    std::vector<TTriangleD> lowerFace = faceTriangles(lowerOnly, snap);
    addFace(lowerFace, z, true, lower);
    addFace(faceTriangles(upperOnly, snap), z, false, upper);
    return lowerFace;
}

// The facets of `from` in the plane z that face up, added to `to` in the
// plane z0 facing down.
void copyUpperFaceDown(const TTriangleList& from, double z, double z0, TTriangleList& to) {
    for (const TTriangle3D& t : from) {
        if (!atHeight(t.A, z) || !atHeight(t.B, z) || !atHeight(t.C, z)) continue;
        if (!((t.B - t.A).cross(t.C - t.A).Z > 0.0)) continue;
        to.push_back({{t.C.X, t.C.Y, z0}, {t.B.X, t.B.Y, z0}, {t.A.X, t.A.Y, z0}});
    }
}

// Stitching holes split into those that keep clear of each other and of the
// outlines of the floor and the pocket, lying in both (`Apart`: cut as they
// stand, on the clipping's grid), and the rest, for the clipping. Holes are
// many small outlines, most of the clipping's points; apart ones cannot meet
// anything, so the floor less them is the floor with them as holes.
struct TStitchHoleSplit {
    TPathsD Apart;
    TPathsD Rest;
};

TStitchHoleSplit splitStitchHoles(const std::vector<TPolygon>& holes, const TPathsD& floor, const TPathsD& pocket) {
    // Two steps of the grid (0.01 mm) between boxes.
    constexpr float kClearance = 0.02f;
    const std::vector<TPolygon> floorPolys = PathsToPolygons(floor), pocketPolys = PathsToPolygons(pocket);
    std::vector<TPolygon> outlines = floorPolys;
    outlines.insert(outlines.end(), pocketPolys.begin(), pocketPolys.end());
    const std::vector<bool> clear = HolesClearOfOutlines(holes, outlines, kClearance);
    TStitchHoleSplit split;
    for (size_t i = 0; i < holes.size(); ++i) {
        const TPathsD path = PointArraysToPathsD({holes[i]});
        if (clear[i] && PointInPolygons(holes[i].front(), floorPolys) &&
            PointInPolygons(holes[i].front(), pocketPolys)) {
            // As the floor's clipping would leave it, slivers dropped.
            for (TPathD& ring : FilterPolygons(clipping::OnGrid(path), kMinPolygonArea, 0.0))
                split.Apart.push_back(std::move(ring));
        } else {
            split.Rest.insert(split.Rest.end(), path.begin(), path.end());
        }
    }
    return split;
}

TExtrudeSettings slabSettings(double height) {
    TExtrudeSettings s = TExtrudeSettings::Default();
    s.Height = height;
    return s;
}

} // namespace

// ------------------------------------------------------------ building blocks

TPathsD PointArraysToPathsD(const std::vector<TPolygon>& polys) {
    TPathsD out;
    out.reserve(polys.size());
    for (const TPolygon& poly : polys) {
        TPathD path;
        path.reserve(poly.size());
        for (const TPointF& p : poly) path.push_back({p.X, p.Y});
        out.push_back(std::move(path));
    }
    return out;
}

TPolygon PathDToPointArray(const TPathD& path) {
    TPolygon out;
    out.reserve(path.size());
    for (const TPointD& p : path) out.push_back({static_cast<float>(p.X), static_cast<float>(p.Y)});
    return out;
}

std::vector<TPolygon> PathsDToPointArrays(const TPathsD& paths) { return PathsToPolygons(paths); }

TRectF PointArraysBounds(const std::vector<TPolygon>& polys) {
    bool any = false;
    TRectF r;
    for (const TPolygon& poly : polys)
        for (const TPointF& p : poly) {
            if (!any) {
                r = TRectF(p.X, p.Y, p.X, p.Y);
                any = true;
                continue;
            }
            r.Left = std::min(r.Left, p.X);
            r.Top = std::min(r.Top, p.Y);
            r.Right = std::max(r.Right, p.X);
            r.Bottom = std::max(r.Bottom, p.Y);
        }
    return r;
}

TPointF PolygonCentroid(const TPolygon& poly) {
    const size_t n = poly.size();
    if (n == 0) return {};
    if (n < 3) return poly[0];
    double a2 = 0.0, sx = 0.0, sy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double xi = poly[i].X, yi = poly[i].Y;
        const double xj = poly[(i + 1) % n].X, yj = poly[(i + 1) % n].Y;
        const double c = xi * yj - xj * yi;
        a2 += c;
        sx += c * (xi + xj);
        sy += c * (yi + yj);
    }
    const double a = a2 / 2.0;
    if (std::fabs(a) < kZeroLengthMm) return poly[0];
    return {static_cast<float>(sx / (6.0 * a)), static_cast<float>(sy / (6.0 * a))};
}

TPolygon RectPolygon(const TRectF& r) {
    return {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
}

TPolygon RoundedRectPolygon(const TRectF& r, int steps, double radius) {
    if (radius <= 0.0) return RectPolygon(r);
    const double width = double(r.Right) - r.Left, height = double(r.Bottom) - r.Top;
    if (radius > width / 2.0) radius = width / 2.0;
    if (radius > height / 2.0) radius = height / 2.0;
    if (radius <= 0.0) return RectPolygon(r);
    if (steps <= 1) steps = 2;
    const double pi = std::numbers::pi;
    const struct {
        double CX, CY, Start;
    } corners[4] = {{r.Left + radius, r.Top + radius, pi},
                    {r.Right - radius, r.Top + radius, -pi / 2.0},
                    {r.Right - radius, r.Bottom - radius, 0.0},
                    {r.Left + radius, r.Bottom - radius, pi / 2.0}};
    TPolygon out;
    out.reserve(static_cast<size_t>(4 * (steps + 1)));
    for (const auto& c : corners)
        for (int j = 0; j <= steps; ++j) {
            const double a = c.Start + (static_cast<double>(j) / steps) * (pi / 2.0);
            out.push_back({static_cast<float>(c.CX + radius * std::cos(a)), static_cast<float>(c.CY + radius * std::sin(a))});
        }
    return out;
}

TPathD CirclePathD(int count, double cx, double cy, double radius) {
    if (count <= 7) count = 8;
    TPathD out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * std::numbers::pi * i / count;
        out.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return out;
}

double PathDArea(const TPathD& path) {
    const size_t n = path.size();
    if (n < 3) return 0.0;
    double sum = 0.0;
    for (size_t i = 0, p = n - 1; i < n; p = i++) sum += (path[p].Y - path[i].Y) * (path[p].X + path[i].X);
    return 0.5 * sum;
}

TPathsD FilterPolygons(const TPathsD& paths, double minArea, double minWidth) {
    TPathsD out;
    for (const TPathD& path : paths) {
        if (path.size() < 3) continue;
        const double area = std::fabs(PathDArea(path));
        if (area < minArea) continue;
        if (minWidth > 0.0) {
            double perimeter = 0.0;
            for (size_t i = 0; i < path.size(); ++i) {
                const TPointD& a = path[i];
                const TPointD& b = path[(i + 1) % path.size()];
                perimeter += std::hypot(b.X - a.X, b.Y - a.Y);
            }
            if (perimeter != 0.0 && 2.0 * area / perimeter < minWidth) continue;
        }
        out.push_back(path);
    }
    return out;
}

std::vector<TPolyRegion> PathsDToRegions(const TPathsD& paths) { return BuildPolyRegions(PathsToPolygons(paths)); }

void FlipTrianglesZ(TTriangleList& tris, double h) {
    for (TTriangle3D& t : tris) {
        const TTriangle3D old = t;
        t.A = {old.A.X, old.A.Y, h - old.A.Z};
        t.B = {old.C.X, old.C.Y, h - old.C.Z};
        t.C = {old.B.X, old.B.Y, h - old.B.Z};
    }
}

void ExtrudeRegionBetween(const TPolyRegion& region, TTriangleList& tris, double z0, double z1, TSlabFaces faces) {
    if (z0 >= z1 || region.Outer.size() < 3) return;
    const size_t n = tris.size();
    ExtrudeRegionFlat(orientedRegion(region), slabSettings(z1 - z0), tris, faces);
    if (std::fabs(z0) > kZeroLengthMm) ShiftTrianglesZ(tris, n, z0);
}

void ExtrudeEngravedRegionBetween(const TPolyRegion& region, const std::vector<TPolyRegion>& engraving,
                                  bool onUpperFace, TTriangleList& tris, double depth, double z0, double z1) {
    if (z0 >= z1 || region.Outer.size() < 3) return;
    const size_t n = tris.size();
    ExtrudeWithEngraving(orientedRegion(region), engraving, onUpperFace, slabSettings(z1 - z0), tris, depth);
    if (std::fabs(z0) > kZeroLengthMm) ShiftTrianglesZ(tris, n, z0);
}

TPathsD BuildOuterPaths(const TPathsD& pattern, const TRectF& bounds, const TSTLTemplateSettings& settings) {
    switch (settings.OuterMode) {
    case TSTLTemplateOuterMode::omRectMargin: {
        const float m = static_cast<float>(settings.OuterMargin);
        const TRectF r(bounds.Left - m, bounds.Top - m, bounds.Right + m, bounds.Bottom + m);
        return PointArraysToPathsD({RoundedRectPolygon(r, cornerSteps(settings), settings.OuterCornerRadius)});
    }
    case TSTLTemplateOuterMode::omRectExplicit: {
        const float cx = (bounds.Left + bounds.Right) / 2.0f, cy = (bounds.Top + bounds.Bottom) / 2.0f;
        const float w = static_cast<float>(settings.OuterWidth), h = static_cast<float>(settings.OuterHeight);
        const TRectF r(cx - w / 2.0f, cy - h / 2.0f, cx + w / 2.0f, cy + h / 2.0f);
        return PointArraysToPathsD({RoundedRectPolygon(r, cornerSteps(settings), settings.OuterCornerRadius)});
    }
    case TSTLTemplateOuterMode::omPatternOffset:
        return inflateRound(pattern, settings.OuterMargin);
    }
    return {};
}

// ------------------------------------------------------------ the jig

TTriangleList BuildJigTemplateMesh(const std::vector<TPolygon>& contours, const TSTLTemplateSettings& settings,
                                   TTriangleList* textTris) {
    TTriangleList result;
    if (contours.empty()) return result;

    const double h = settings.TotalHeight;
    if (!(h > 0.0) || !std::isfinite(h)) return result;  // also refuses a damaged (NaN) height
    double depth = settings.PocketDepth;
    if (depth > h) depth = h;
    if (!(depth > 0.0)) depth = h;
    const bool through = std::fabs(h - depth) < 1e-6;
    const double floorTop = h - depth;

    // The pocket: every outline (even-odd), or the largest one; the smallest
    // other one is cut through a blind floor.
    std::vector<TPolygon> pocketSource;
    TPathsD inner;
    if (settings.KeepNestedContours) {
        pocketSource = contours;
    } else {
        size_t largest = 0, smallest = 0;
        double largestArea = -1.0, smallestArea = 1e18;
        for (size_t i = 0; i < contours.size(); ++i) {
            const double a = std::fabs(SignedArea(contours[i]));
            if (a > largestArea) {
                largestArea = a;
                largest = i;
            }
            if (a < smallestArea) {
                smallestArea = a;
                smallest = i;
            }
        }
        pocketSource.push_back(contours[largest]);
        if (smallest != largest) inner = PointArraysToPathsD({contours[smallest]});
    }

    TPathsD pattern = unionEvenOdd(PointArraysToPathsD(pocketSource));
    if (pattern.empty()) return result;
    const TRectF bounds = PointArraysBounds(PathsDToPointArrays(pattern));
    pattern = FilterPolygons(pattern, kMinPolygonArea, 0.0);

    TPathsD pocket = settings.PocketGap > 1e-6 ? inflateRound(pattern, settings.PocketGap) : pattern;
    pocket = FilterPolygons(pocket, kMinPolygonArea, 0.0);

    TPathsD outer = BuildOuterPaths(pattern, bounds, settings);
    if (!outer.empty()) outer = unionEvenOdd(outer);
    if (outer.empty()) return result;

    TPathsD fingerHoles;
    const int fingerSegments = fingerHoleSegments(settings);
    if (settings.FingerHoleAtCentroid && settings.CentroidFingerDiameter > 0.0 && !pocket.empty()) {
        const TPointF c = PolygonCentroid(PathDToPointArray(pocket.front()));
        fingerHoles.push_back(CirclePathD(fingerSegments, c.X, c.Y, settings.CentroidFingerDiameter / 2.0));
    }
    for (const TSTLTemplateFingerHole& hole : settings.CustomFingerHoles)
        if (hole.Diameter > 0.0) fingerHoles.push_back(CirclePathD(fingerSegments, hole.X, hole.Y, hole.Diameter / 2.0));

    // Diagnostic slabs of the outline and the pocket, never flipped.
    if (settings.DebugMode >= 1 && settings.DebugMode <= 3) {
        if (settings.DebugMode != 2)
            ExtrudeRegionBetween(MakePolyRegion(PathDToPointArray(outer.front()), {}), result, 0.0, h);
        if (settings.DebugMode != 1 && !pocket.empty())
            ExtrudeRegionBetween(MakePolyRegion(PathDToPointArray(pocket.front()), {}), result, 0.0, h);
        return result;
    }

    if (through) {
        const TPathsD frame = FilterPolygons(differenceEvenOdd(outer, pocket), kMinPolygonArea, 0.0);
        for (const TPolyRegion& region : PathsDToRegions(frame)) ExtrudeRegionBetween(region, result, 0.0, h);
    } else {
        TPathsD floor = outer;
        if (!inner.empty()) floor = differenceEvenOdd(floor, inner);
        if (!fingerHoles.empty()) floor = differenceEvenOdd(floor, fingerHoles);
        const TStitchHoleSplit stitchHoles = splitStitchHoles(settings.StitchHoles, floor, pocket);
        if (!stitchHoles.Rest.empty()) floor = differenceEvenOdd(floor, stitchHoles.Rest);
        floor = FilterPolygons(floor, kMinPolygonArea, 0.0);
        // The floor less the holes apart, which lie in its part under the
        // pocket: those are added as holes where that part is built.
        const TPathsD floorUnderHoles = floor;
        if (!floor.empty()) floor.insert(floor.end(), stitchHoles.Apart.begin(), stitchHoles.Apart.end());
        const std::vector<TPolyRegion> floorRegions = PathsDToRegions(floor);

        // The floor and the walls are built apart, then fused at the floor's top.
        TTriangleList floorTris;
        // The text each floor region holds; a floor that holds none is plain.
        std::vector<std::vector<TPolyRegion>> textInside(floorRegions.size());
        bool engrave = false;
        if (settings.EngraveDepth > 1e-6 && !settings.EngraveContours.empty()) {
            const std::vector<TPolyRegion> text = BuildPolyRegions(settings.EngraveContours);
            for (size_t i = 0; i < floorRegions.size(); ++i) {
                const TPolyRegion& region = floorRegions[i];
                std::vector<TPolyRegion>& inside = textInside[i];
                for (const TPolyRegion& t : text)
                    if (!t.Outer.empty() && PointInPolygon(t.Outer.front(), region.Outer)) inside.push_back(t);
                if (settings.EngraveOnBottom) {
                    // Mirrored so that it reads correctly from below.
                    const TRectF b = PolygonBounds(region.Outer);
                    const double c = (double(b.Left) + b.Right) / 2.0;
                    for (TPolyRegion& t : inside) t = MirrorRegionX(t, c);
                }
                engrave = engrave || !inside.empty();
            }
        }
        if (engrave) {
            for (size_t i = 0; i < floorRegions.size(); ++i) {
                const TPolyRegion& region = floorRegions[i];
                const std::vector<TPolyRegion>& inside = textInside[i];
                ExtrudeEngravedRegionBetween(region, inside, !settings.EngraveOnBottom, floorTris,
                                             settings.EngraveDepth, 0.0, floorTop);
                if (textTris) {
                    const TExtrudeSettings textSettings = slabSettings(settings.EngraveDepth);
                    const size_t n = textTris->size();
                    for (const TPolyRegion& t : inside) ExtrudeRegionWithBevel(t, textSettings, *textTris);
                    if (!settings.EngraveOnBottom) ShiftTrianglesZ(*textTris, n, floorTop - settings.EngraveDepth);
                }
            }
        }

        const TPathsD walls = FilterPolygons(differenceEvenOdd(outer, pocket), kMinPolygonArea, 0.0);
        TTriangleList wallTris;
        for (const TPolyRegion& region : PathsDToRegions(walls))
            ExtrudeRegionBetween(region, wallTris, floorTop, h, TSlabFaces::TopOnly);
        // An engraved floor is built with its top face: it is taken out
        // again, and with text engraved into it, it is the floor less the
        // text, read back from its facets.
        TPathsD floorFace = floor;
        if (engrave) {
            const TPathsD facets = takeUpperFaceAt(floorTris, floorTop);
            if (!settings.EngraveOnBottom) floorFace = clipping::Union(facets, TFillRule::frNonZero, 6);
        }
        if (!engrave) floorFace = floorUnderHoles;
        TPathsD floorOnly = clipping::Difference(floorFace, walls, TFillRule::frEvenOdd, 6);
        const TPathsD wallsOnly = clipping::Difference(walls, floorFace, TFillRule::frEvenOdd, 6);
        if (!engrave && !floorOnly.empty())
            floorOnly.insert(floorOnly.end(), stitchHoles.Apart.begin(), stitchHoles.Apart.end());
        // A plain floor under walls that stand on it throughout is built
        // without its bottom face.
        const bool bottomFromFusing = !engrave && wallsOnly.empty();
        if (!engrave)
            for (const TPolyRegion& region : floorRegions)
                ExtrudeRegionBetween(region, floorTris, 0.0, floorTop,
                                     bottomFromFusing ? TSlabFaces::Neither : TSlabFaces::BottomOnly);
        const std::vector<TTriangleD> floorBeside = fuseSlabsAt(floorTris, wallTris, floorTop, floorOnly, wallsOnly);
        if (bottomFromFusing) {
            // Then the floor is its part beside the walls and the walls'
            // footprint, which the walls' top face covers: both copied down
            // (one triangulation less than the floor's own area would cost).
            addFace(floorBeside, 0.0, false, floorTris);
            copyUpperFaceDown(wallTris, h, 0.0, floorTris);
        }
        result.insert(result.end(), floorTris.begin(), floorTris.end());
        result.insert(result.end(), wallTris.begin(), wallTris.end());
    }

    if (settings.FlipZForPreview) {
        FlipTrianglesZ(result, h);
        if (textTris) FlipTrianglesZ(*textTris, h);
    }
    return result;
}
