// Solids from regions: straight extrusion, chamfered or rounded outer edges
// lofted through the bevel stack, and engraved pockets; plus the open-shape
// warning that a region which cannot be triangulated raises.
#include "stl/uPathToSTL.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// ------------------------------------------------------------ the warning

// Shown until the export dialog's translation replaces it.
const char16_t kOpenShapeWarningDefault[] =
    u"3Dモデル作成中にエラーが発生しました。開いた図形(縫い線など)は3Dモデルに変換できません。"
    u"開いた図形が含まれていないか確認してください。";

// Shown is a latch: once a warning has been raised, later ones are swallowed until
// ResetOpenShapeWarning clears it.
struct TOpenShapeWarning {
    QString Text = QString::fromUtf16(kOpenShapeWarningDefault);
    bool Shown = false;
    std::function<void(const QString&)> Presenter;
};

// One instance, built on first use, is shared by the setters, the reset and the display function
// below.
TOpenShapeWarning& openShapeWarning() {
    static TOpenShapeWarning state;
    return state;
}

// ------------------------------------------------------------ triangles

// Room for `more` triangles, growing as push_back would (a model of many
// regions reserves once per region), so a large face is not copied over and
// over as it grows.
void reserveFor(TTriangleList& list, size_t more) {
    // Reserving the exact size each time would reallocate for every region. With 900 triangles in
    // a capacity of 1000, asking for 200 more reserves 2000 rather than 1100.
    if (list.size() + more > list.capacity()) list.reserve(std::max(list.size() + more, 2 * list.capacity()));
}

TVec3 at(TPointF p, double z) { return {p.X, p.Y, z}; }
TVec3 at(const TPointD& p, double z) { return {p.X, p.Y, z}; }

// The quad between edge i -> j of a lower ring and the same edge of an upper
// ring: plain faces outward of a positive ring, flipped into it.
void addQuad(const TVec3& ai, const TVec3& aj, const TVec3& bj, const TVec3& bi, bool flipped,
             const TExtrudeSettings& s, TTriangleList& list) {
    // Both branches split the quad along the same diagonal, ai to bj, and differ only in winding.
    // For a lower edge from (0,0) to (1,0) of a counter-clockwise ring, the plain order gives a
    // normal towards negative Y, away from the interior.
    if (flipped) {
        AddTriangle(aj, ai, bj, s, list);
        AddTriangle(bj, ai, bi, s, list);
    } else {
        AddTriangle(ai, aj, bj, s, list);
        AddTriangle(ai, bj, bi, s, list);
    }
}

// Rings of equal count, paired index by index (the closing edge included).
void loftRings(const TPolygon& a, const TPolygon& b, double zA, double zB, bool flipped, const TExtrudeSettings& s,
               TTriangleList& list) {
    const size_t n = a.size();
    // Rings that cannot be paired add nothing and report nothing, so callers with unequal counts
    // must zip or resample first.
    if (n < 3 || b.size() != n) return;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        addQuad(at(a[i], zA), at(a[j], zA), at(b[j], zB), at(b[i], zB), flipped, s, list);
    }
}

// A vertical wall along a contour that is already clean.
void addWall(const TPolygon& contour, double z1, double z2, bool flipped, const TExtrudeSettings& s,
             TTriangleList& list) {
    // The facing holds only when z1 is below z2; swapping the heights would turn the wall inside
    // out.
    loftRings(contour, contour, z1, z2, flipped, s, list);
}

// Face triangles at z; facing down reverses the triangulation's order.
bool addFaceTriangles(const TPathsD& paths, bool facingUp, double z, const TExtrudeSettings& s,
                      TTriangleList& list) {
    // Both failure exits come before the list is touched, so a false result means that no part of
    // the face was added.
    if (paths.empty()) return false;
    std::vector<TTriangleD> triangles;
    if (clipping::Triangulate(paths, 6, triangles) != TTriangulateResult::success) return false;
    reserveFor(list, triangles.size());
    for (const TTriangleD& t : triangles) {
        // The triangulation's own order is taken as facing up, so reading each triangle backwards
        // turns its normal down.
        if (facingUp)
            AddTriangle(at(t[0], z), at(t[1], z), at(t[2], z), s, list);
        else
            AddTriangle(at(t[2], z), at(t[1], z), at(t[0], z), s, list);
    }
    return true;
}

// Unlike PolygonToPathD this does not clean again, because a second pass could drop a vertex that
// the walls still use.
TPathD toPathD(const TPolygon& poly) {
    TPathD out;
    out.reserve(poly.size());
    for (const TPointF& p : poly) out.push_back({p.X, p.Y});
    return out;
}

// The contours of a solid, cleaned once and all counter-clockwise, so that
// faces and walls are built from the very same vertices whichever way the
// outline was drawn.
struct TSolidContours {
    TPolygon Outer;
    std::vector<TPolygon> Holes;
};

// Holes left with fewer than three points are dropped here. The outer contour is kept whatever its
// size, and facePaths and loftRings do that check themselves.
TSolidContours solidContours(const TPolyRegion& region) {
    TSolidContours c;
    c.Outer = OrientPositive(CleanPolygon(region.Outer, kSTLCleanTolerance));
    for (const TPolygon& hole : region.Holes) {
        TPolygon h = OrientPositive(CleanPolygon(hole, kSTLCleanTolerance));
        if (h.size() >= 3) c.Holes.push_back(std::move(h));
    }
    return c;
}

// Outer counter-clockwise, holes clockwise: what RegionToPaths gives.
TPathsD facePaths(const TPolygon& outer, const std::vector<TPolygon>& holes) {
    TPathsD out;
    if (outer.size() >= 3) out.push_back(toPathD(outer));
    for (const TPolygon& hole : holes) {
        TPathD h = toPathD(hole);
        // Holes are stored counter-clockwise for the walls, so they are reversed here for the
        // face. The vertices themselves stay identical, which keeps face and wall edges matched.
        std::reverse(h.begin(), h.end());
        out.push_back(std::move(h));
    }
    return out;
}

// Hole rings run counter-clockwise like the outer one, so their quads must be flipped to face into
// the opening instead of into the material.
void addBodyWalls(const TSolidContours& c, double z0, double z1, const TExtrudeSettings& s, TTriangleList& list) {
    addWall(c.Outer, z0, z1, false, s, list);
    for (const TPolygon& hole : c.Holes) addWall(hole, z0, z1, true, s, list);
}

// ------------------------------------------------------------ bevel rings

// Rightmost vertex; on (nearly) equal X the smaller Y.
size_t loftStartIndex(const TPolygon& poly) {
    size_t best = 0;
    for (size_t i = 1; i < poly.size(); ++i) {
        const double dx = double(poly[i].X) - poly[best].X;
        // Without the tie rule, a vertical right-hand edge would make the start depend on where
        // the outline happens to begin.
        if (std::fabs(dx) < 1e-12) {
            if (poly[i].Y < poly[best].Y) best = i;
        } else if (dx > 0) {
            best = i;
        }
    }
    return best;
}

// Cumulative length before each vertex (and the closed perimeter last).
std::vector<double> arcLengths(const TPolygon& ring) {
    // A square of side 10 gives 0, 10, 20, 30, 40. The extra entry lets the walk read the end of
    // the closing edge without wrapping.
    std::vector<double> s(ring.size() + 1, 0.0);
    for (size_t i = 0; i < ring.size(); ++i) {
        const TPointF a = ring[i], b = ring[(i + 1) % ring.size()];
        s[i + 1] = s[i] + std::hypot(double(b.X) - a.X, double(b.Y) - a.Y);
    }
    return s;
}

// The side surface between rings of different vertex counts, each used as it
// stands: the walk advances on whichever ring's next vertex comes first by
// fraction of its perimeter, one triangle per step, so every edge of both
// rings bounds exactly one triangle and the rings stay free for the caps and
// the neighbouring lofts. Ring a starts at its rightmost vertex, b at its
// vertex nearest that.
void zipRings(const TPolygon& lower, const TPolygon& upper, double zA, double zB, bool flipped,
              const TExtrudeSettings& s, TTriangleList& list) {
    // The lower ring must not be empty, since its first vertex is read before the counts are
    // checked. bevelSolid has already refused rings of fewer than three points.
    const TPolygon a = RotatePolygon(lower, static_cast<int>(loftStartIndex(lower)));
    const TPolygon b = RotateToNearestVertex(a.front(), upper);
    const std::vector<double> la = arcLengths(a), lb = arcLengths(b);
    const size_t n = a.size(), m = b.size();
    // The perimeters are divisors in the walk below, so rings of no length are refused here.
    if (n < 3 || m < 3 || la.back() < 1e-12 || lb.back() < 1e-12) return;
    auto emit = [&](const TVec3& p, const TVec3& q, const TVec3& r) {
        if (flipped)
            AddTriangle(q, p, r, s, list);
        else
            AddTriangle(p, q, r, s, list);
    };
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        // Testing j == m and i < n first keeps both reads inside the length tables once a ring is
        // used up. With 4 equal edges on a and 5 on b, the fractions 0.25 and 0.2 are compared
        // first, so b moves, then a at 0.25 before 0.4, and so on for 4 + 5 = 9 triangles. A tie
        // advances a.
        const bool advanceA = j == m || (i < n && la[i + 1] / la.back() <= lb[j + 1] / lb.back());
        if (advanceA) {
            // When b is finished, j equals m and the modulo brings it back to b's first vertex,
            // which closes the surface.
            emit(at(a[i], zA), at(a[(i + 1) % n], zA), at(b[j % m], zB));
            ++i;
        } else {
            // The order runs back along b, so this triangle faces the same way as the one based on
            // ring a.
            emit(at(a[i % n], zA), at(b[(j + 1) % m], zB), at(b[j], zB));
            ++j;
        }
    }
}

// Rings and Z run in parallel from the bottom layer to the top one, so the first and last entries
// carry the caps.
struct TBevelSolid {
    std::vector<TPolygon> Rings;  // outer ring of each layer, as built
    std::vector<TPolygon> Holes;  // counter-clockwise, shared by every layer
    std::vector<double> Z;
};

// Returns nothing when the stack could not be built or a ring has collapsed, and the callers then
// build a straight solid. The reason text goes no further than this function.
std::optional<TBevelSolid> bevelSolid(const TPolyRegion& region, const TExtrudeSettings& settings) {
    QString reason;
    const std::vector<TBevelStackItem> stack = BuildBevelStack(region, settings, reason);
    if (stack.size() < 2) return std::nullopt;
    std::vector<TPolygon> outers;
    TBevelSolid solid;
    for (const TBevelStackItem& layer : stack) {
        // The base layer still has the direction it was drawn in, while inset layers are already
        // positive. Orienting them all alike keeps the loft from twisting.
        outers.push_back(OrientPositive(CleanPolygon(layer.Region.Outer, kSTLCleanTolerance)));
        solid.Z.push_back(layer.Z);
    }
    for (const TPolygon& ring : outers)
        if (ring.size() < 3) return std::nullopt;
    solid.Rings = std::move(outers);
    // Each layer carries the base's holes, so the first layer's are enough. The empty outer
    // contour is there only to reuse the hole clean-up of solidContours.
    solid.Holes = solidContours(MakePolyRegion({}, stack.front().Region.Holes)).Holes;
    return solid;
}

void loftLayers(const TBevelSolid& solid, const TExtrudeSettings& s, TTriangleList& list) {
    for (size_t k = 0; k + 1 < solid.Rings.size(); ++k) {
        const double zA = solid.Z[k], zB = solid.Z[k + 1];
        // Two layers at the same height enclose no side surface. A chamfer of size 0, for
        // instance, would put two equal layers at Z = 0.
        if (std::fabs(zB - zA) < kZeroLengthMm) continue;
        // Equal counts pair index by index (each inset layer starts nearest
        // the base's first vertex); otherwise the rings are zipped.
        if (solid.Rings[k].size() == solid.Rings[k + 1].size())
            loftRings(solid.Rings[k], solid.Rings[k + 1], zA, zB, false, s, list);
        else
            zipRings(solid.Rings[k], solid.Rings[k + 1], zA, zB, false, s, list);
        // Holes keep the same ring at both heights, so each band adds a vertical piece of their
        // walls, and the bands together span the full height.
        for (const TPolygon& hole : solid.Holes) loftRings(hole, hole, zA, zB, true, s, list);
    }
}

// False is returned only before anything is added, which lets the caller fall back to a flat
// extrusion without doubled triangles. A cap that cannot be triangulated raises the warning, but
// the sides are still built and the result is true.
bool buildBevelledSolid(const TPolyRegion& region, const TExtrudeSettings& s, TTriangleList& list) {
    const std::optional<TBevelSolid> solid = bevelSolid(region, s);
    if (!solid) return false;
    if (!addFaceTriangles(facePaths(solid->Rings.front(), solid->Holes), false, solid->Z.front(), s, list))
        ShowOpenShapeWarning();
    if (!addFaceTriangles(facePaths(solid->Rings.back(), solid->Holes), true, solid->Z.back(), s, list))
        ShowOpenShapeWarning();
    loftLayers(*solid, s, list);
    return true;
}

bool bevelWanted(const TExtrudeSettings& s) {
    return s.BottomMode() != TBevelMode::bmNone || s.TopMode() != TBevelMode::bmNone;
}

} // namespace

// ------------------------------------------------------------ warning

QString OpenShapeWarningText() { return openShapeWarning().Text; }
void SetOpenShapeWarningText(const QString& text) { openShapeWarning().Text = text; }
void SetOpenShapeWarningPresenter(std::function<void(const QString&)> presenter) {
    openShapeWarning().Presenter = std::move(presenter);
}
// Re-arms the warning. Between two calls at most one is presented, however many regions fail.
void ResetOpenShapeWarning() { openShapeWarning().Shown = false; }

void ShowOpenShapeWarning() {
    TOpenShapeWarning& w = openShapeWarning();
    if (w.Shown) return;
    // Set before the presenter runs, so a presenter that leads back here does not show a second
    // message. It is also set when no presenter is installed, so one installed later stays silent
    // until the reset.
    w.Shown = true;
    if (w.Presenter) w.Presenter(w.Text);
}

// ------------------------------------------------------------ solids

void AddTriangle(const TVec3& a, const TVec3& b, const TVec3& c, const TExtrudeSettings& settings,
                 TTriangleList& list) {
    // Half the length of the cross product is the area: legs of 1 and 2 at a right angle give 1. A
    // triangle exactly at the limit is kept, and with the option off even one of zero area goes
    // in.
    if (settings.RemoveTinyTriangles && 0.5 * (b - a).cross(c - a).length() < settings.MinTriangleArea) return;
    list.push_back({a, b, c});
}

// Take start from the list's size before a part is built; then only the triangles appended since
// are moved, and earlier ones stay put.
void ShiftTrianglesZ(TTriangleList& list, size_t start, double dz) {
    for (size_t i = start; i < list.size(); ++i) {
        list[i].A.Z += dz;
        list[i].B.Z += dz;
        list[i].C.Z += dz;
    }
}

void ExtrudeRegionFlat(const TPolyRegion& region, const TExtrudeSettings& settings, TTriangleList& list,
                       TSlabFaces faces) {
    const TSolidContours c = solidContours(region);
    const TPathsD paths = facePaths(c.Outer, c.Holes);
    if (paths.empty()) return;
    std::vector<TTriangleD> triangles;
    // The faces are triangulated before anything is added, so a failure leaves the list as it was.
    // With Neither, the triangulation is skipped and no warning can arise, yet the walls are still
    // built.
    if (faces != TSlabFaces::Neither &&
        (clipping::Triangulate(paths, 6, triangles) != TTriangulateResult::success || triangles.empty())) {
        ShowOpenShapeWarning();
        return;
    }
    size_t wallQuads = c.Outer.size();
    for (const TPolygon& hole : c.Holes) wallQuads += hole.size();
    // An upper bound of two faces plus two triangles per wall quad. A plain square has 2 face
    // triangles and 4 quads, so 2 * (2 + 4) = 12, exactly what it needs with both faces.
    reserveFor(list, 2 * (triangles.size() + wallQuads));
    const double h = settings.Height;
    const bool top = faces == TSlabFaces::Both || faces == TSlabFaces::TopOnly;
    const bool bottom = faces == TSlabFaces::Both || faces == TSlabFaces::BottomOnly;
    for (const TTriangleD& t : triangles) {
        // Both faces use one triangulation, the lower one read backwards so that it faces down.
        if (top) AddTriangle(at(t[0], h), at(t[1], h), at(t[2], h), settings, list);
        if (bottom) AddTriangle(at(t[2], 0.0), at(t[1], 0.0), at(t[0], 0.0), settings, list);
    }
    addBodyWalls(c, 0.0, h, settings, list);
}

// buildBevelledSolid is tested last because it is the only condition that adds triangles. The size
// check repeats the limit of BuildBevelStack, so bevels that do not fit give a straight solid.
void ExtrudeRegionWithBevel(const TPolyRegion& region, const TExtrudeSettings& settings, TTriangleList& list) {
    if (!bevelWanted(settings) || settings.BottomSize() + settings.TopSize() >= settings.Height ||
        !buildBevelledSolid(region, settings, list))
        ExtrudeRegionFlat(region, settings, list);
}

void ExtrudeWithEngraving(const TPolyRegion& region, const std::vector<TPolyRegion>& engraving, bool onUpperFace,
                          const TExtrudeSettings& settings, TTriangleList& list, double depth) {
    const double h = settings.Height;
    if (depth <= 0.0) {
        ExtrudeRegionWithBevel(region, settings, list);
        return;
    }
    // At least a twentieth of the height remains under the pocket: with a height of 10, a depth of
    // 12 becomes 9.5.
    depth = std::min(depth, 0.95 * h);

    TPathsD pocketPaths;
    // The contours of all engravings are pooled, since the face is cut and the pocket floors are
    // laid from the same set.
    for (const TPolyRegion& e : engraving) {
        const TPathsD p = RegionToPaths(e);
        pocketPaths.insert(pocketPaths.end(), p.begin(), p.end());
    }
    // Engravings whose contours all vanish in the clean-up leave nothing to cut, so the plain
    // solid is built.
    if (pocketPaths.empty()) {
        ExtrudeRegionWithBevel(region, settings, list);
        return;
    }

    // With a height of 10 and a depth of 2, an upper pocket runs from 10 down to 8 and a lower one
    // from 0 up to 2.
    double faceZ = onUpperFace ? h : 0.0;
    double floorZ = onUpperFace ? h - depth : depth;
    const bool engravedFacingUp = onUpperFace;

    std::optional<TBevelSolid> solid;
    // The layers are taken directly instead of through buildBevelledSolid, which would close the
    // engraved face with an uncut cap.
    if (bevelWanted(settings)) solid = bevelSolid(region, settings);

    const TSolidContours body = solidContours(region);
    if (solid) {
        loftLayers(*solid, settings, list);
        // Ring 0 is the bottom cap and the last ring the top, so the engraved side decides which
        // end stays plain.
        const size_t opposite = onUpperFace ? 0 : solid->Rings.size() - 1;
        const size_t face = onUpperFace ? solid->Rings.size() - 1 : 0;
        addFaceTriangles(facePaths(solid->Rings[opposite], solid->Holes), !onUpperFace, solid->Z[opposite],
                         settings, list);
        faceZ = solid->Z[face];
        floorZ = onUpperFace ? faceZ - depth : faceZ + depth;
        // The pockets are added to the face as further contours instead of being clipped out, so
        // the ring keeps the very vertices that the loft uses.
        TPathsD facePathSet = facePaths(solid->Rings[face], solid->Holes);
        for (const TPolyRegion& e : engraving) {
            TPathD outer = PolygonToPathD(e.Outer);
            // An outline given counter-clockwise becomes clockwise, like the body's holes, so the
            // pocket is left open. Its own holes are reversed as well and stay filled as islands.
            std::reverse(outer.begin(), outer.end());
            facePathSet.push_back(std::move(outer));
            for (const TPolygon& hole : e.Holes) {
                TPathD p = PolygonToPathD(hole);
                std::reverse(p.begin(), p.end());
                facePathSet.push_back(std::move(p));
            }
        }
        addFaceTriangles(facePathSet, engravedFacingUp, faceZ, settings, list);
    } else {
        const TPathsD bodyPaths = facePaths(body.Outer, body.Holes);
        addFaceTriangles(bodyPaths, !onUpperFace, onUpperFace ? 0.0 : h, settings, list);
        // On the straight body the face is what remains of the outline after the pockets are
        // subtracted. Only this face is cut; the opposite one was added whole above.
        const TPathsD face = clipping::Difference(bodyPaths, pocketPaths, TFillRule::frEvenOdd, 6);
        addFaceTriangles(face, engravedFacingUp, faceZ, settings, list);
    }

    // Pocket floors, and walls facing into the pockets (islands left standing
    // in a pocket face out into it).
    addFaceTriangles(pocketPaths, engravedFacingUp, floorZ, settings, list);
    // addWall expects the lower height first. Sorting the two keeps the walls facing into the
    // pocket on either side of the body.
    const double zLow = std::min(faceZ, floorZ), zHigh = std::max(faceZ, floorZ);
    for (const TPolyRegion& e : engraving) {
        // A counter-clockwise outline would face away from the pocket, so it is flipped inwards.
        // An island is made clockwise and flipped as well; the two reversals cancel, and its wall
        // faces outwards.
        addWall(OrientPositive(CleanPolygon(e.Outer, kSTLCleanTolerance)), zLow, zHigh, true, settings, list);
        for (const TPolygon& hole : e.Holes)
            addWall(OrientNegative(CleanPolygon(hole, kSTLCleanTolerance)), zLow, zHigh, true, settings, list);
    }

    // loftLayers has already built the sides and hole walls of a bevelled solid, so adding these
    // too would double them.
    if (!solid) addBodyWalls(body, 0.0, h, settings, list);
}

// Rings of equal count are paired from their first vertices as given, so the caller must supply
// matching starts. Unequal ones are aligned and resampled first, and hole turns the surface to
// face inwards.
void LoftContours(const TPolygon& a, const TPolygon& b, const TExtrudeSettings& settings, bool hole,
                  TTriangleList& list, double zA, double zB) {
    TPolygon ca = CleanPolygon(a, kSTLCleanTolerance), cb = CleanPolygon(b, kSTLCleanTolerance);
    if (ca.size() >= 3 && cb.size() >= 3 && ca.size() != cb.size()) {
        // The starts must be aligned before resampling, because ResampleClosedPolygon keeps the
        // first vertex and measures from it.
        ca = RotatePolygon(ca, static_cast<int>(loftStartIndex(ca)));
        cb = RotateToNearestVertex(ca.front(), cb);
        // The larger count is used for both: rings of 4 and 6 points each get 6. Points are spaced
        // evenly, so a corner after the first survives only where a point lands on it.
        const int n = static_cast<int>(std::max(ca.size(), cb.size()));
        ca = ResampleClosedPolygon(ca, n);
        cb = ResampleClosedPolygon(cb, n);
    }
    loftRings(ca, cb, zA, zB, hole, settings, list);
}

void LoftRegions(const TPolyRegion& lower, const TPolyRegion& upper, const TExtrudeSettings& settings,
                 TTriangleList& list, double zA, double zB) {
    LoftContours(OrientPositive(CleanPolygon(lower.Outer, kSTLCleanTolerance)),
                 OrientPositive(CleanPolygon(upper.Outer, kSTLCleanTolerance)), settings, false, list, zA, zB);
    // Holes pair by position, so both regions must list them in the same order. Holes beyond the
    // shorter list are not lofted, and no caps are added here.
    const size_t holes = std::min(lower.Holes.size(), upper.Holes.size());
    for (size_t i = 0; i < holes; ++i)
        LoftContours(OrientPositive(CleanPolygon(lower.Holes[i], kSTLCleanTolerance)),
                     OrientPositive(CleanPolygon(upper.Holes[i], kSTLCleanTolerance)), settings, true, list, zA, zB);
}

// Returns n points at equal steps along the perimeter, starting at the first vertex, or nothing
// for degenerate input. A square of side 10 resampled to 8 has a step of 5 and gives its corners
// and edge midpoints.
TPolygon ResampleClosedPolygon(const TPolygon& poly, int n) {
    const size_t m = poly.size();
    if (m <= 2 || n <= 2) return {};
    std::vector<double> edges(m);
    double total = 0.0;
    for (size_t k = 0; k < m; ++k) {
        const TPointF a = poly[k], b = poly[(k + 1) % m];
        edges[k] = std::hypot(double(b.X) - a.X, double(b.Y) - a.Y);
        total += edges[k];
    }
    if (total < kZeroLengthMm) return {};
    const double step = total / n;
    TPolygon out;
    out.reserve(static_cast<size_t>(n));
    out.push_back(poly[0]);
    size_t k = 0;
    double acc = 0.0;
    for (int i = 1; i < n; ++i) {
        // Targets only increase, so the edge index and the length walked carry over between points
        // and the ring is traversed once.
        const double target = i * step;
        while (k < m && target > acc + edges[k]) acc += edges[k++];
        if (k < m) {
            const double t = edges[k] < 1e-12 ? 0.0 : (target - acc) / edges[k];
            const TPointF a = poly[k], b = poly[(k + 1) % m];
            out.push_back({static_cast<float>(a.X + (double(b.X) - a.X) * t),
                           static_cast<float>(a.Y + (double(b.Y) - a.Y) * t)});
        } else {
            // Rounding can put the last target just past the summed edges. The last vertex then
            // stands in, so the result still has n points.
            out.push_back(poly[m - 1]);
        }
    }
    return out;
}
