// Offsetting a region and the stack of inset layers that a chamfered or
// rounded edge is lofted through.
#include "stl/uPathToSTL.h"

#include <cmath>
#include <numbers>

namespace {

// Only the reason is filled in. Valid keeps its default, and callers test that flag before using
// any contour.
TOffsetRegion invalidOffset(const QString& reason) {
    TOffsetRegion r;
    r.Reason = reason;
    return r;
}

// The layer whose outer contour lies `inset` inside the base's; the base's
// holes unchanged (only the outer edge is bevelled). Its outer starts at the
// vertex nearest the base's first, so equal-count layers pair up in a loft.
TOffsetRegion insetLayer(const TPolyRegion& region, const TOffsetRegion& base, double inset) {
    // The fillet loops reach an inset of zero at the end where they meet the straight wall.
    // Returning the base there gives that layer exactly the wall's ring.
    if (inset < kSTLMinInset) return base;
    // A negative delta shrinks the filled area, which would also widen holes, so only the outer
    // contour is offset.
    const TOffsetRegion offset = OffsetRegion(MakePolyRegion(region.Outer, {}), -inset);
    if (!offset.Valid) return offset;
    // Orienting can reverse the ring and so change its first vertex. The reference vertex is
    // therefore taken after orienting, as bevelSolid orients the base the same way before lofting.
    const TPolygon baseOuter = OrientPositive(CleanPolygon(base.Outer, kSTLCleanTolerance));
    TOffsetRegion layer;
    layer.Valid = true;
    layer.Reason = QStringLiteral("OK");
    layer.Outer = OrientPositive(CleanPolygon(offset.Outer, kSTLCleanTolerance));
    if (!baseOuter.empty()) layer.Outer = RotateToNearestVertex(baseOuter.front(), layer.Outer);
    layer.Holes = base.Holes;
    return layer;
}

} // namespace

// A positive delta grows the filled area and a negative one shrinks it. The result is usable only
// when Valid is set; otherwise Reason says which stage failed.
TOffsetRegion OffsetRegion(const TPolyRegion& region, double delta) {
    // The offsetter is bypassed, so the outline keeps its drawn direction and the holes are copied
    // uncleaned. The point count is not checked on this path.
    if (std::fabs(delta) < 1e-12) {
        TOffsetRegion r;
        r.Valid = true;
        r.Reason = QStringLiteral("Zero delta");
        r.Outer = CleanPolygon(region.Outer, kSTLCleanTolerance);
        r.Holes = region.Holes;
        return r;
    }
    const TPathsD in = RegionToPaths(region);
    if (in.empty()) return invalidOffset(QStringLiteral("InPaths empty"));

    // Miter joins keep corners sharp up to the limit of 3, which helps an inset ring keep the
    // vertex count of its base and pair with it in the loft.
    const TPathsD inflated = clipping::InflatePaths(in, delta, TJoinType::jtMiter, TEndType::etPolygon, 3.0, 6, 0.0);
    const TPathsD out = clipping::SimplifyPaths(inflated, 1e-5, true, 2);
    if (out.empty()) return invalidOffset(QStringLiteral("OutPaths empty after Inflate/Simplify"));

    const std::vector<TPolyRegion> regions = BuildPolyRegions(PathsToPolygons(out));
    // A deep inset can pinch a narrow neck into two islands. One ring cannot be lofted to two, so
    // a count other than one is refused.
    if (regions.size() != 1)
        return invalidOffset(QStringLiteral("BuildPolyRegions count = %1").arg(regions.size()));

    const TPolygon outer = CleanPolygon(regions[0].Outer, kSTLCleanTolerance);
    const int count = static_cast<int>(outer.size());
    if (count < 3 || count > kSTLMaxOffsetOuterPoints)
        return invalidOffset(QStringLiteral("Outer point count invalid = %1").arg(count));
    TOffsetRegion r;
    r.Valid = true;
    r.Reason = QStringLiteral("OK");
    r.Outer = outer;
    r.Holes = regions[0].Holes;
    return r;
}

// Layers are pushed from Z = 0 upwards, since neighbours in the stack are lofted together. With
// Height 10, a bottom chamfer of 1 and a top chamfer of 2, the stack is Z 0 (inset 1), 1 (inset
// 0), 8 (inset 0) and 10 (inset 2). On failure it is empty and reason is set.
std::vector<TBevelStackItem> BuildBevelStack(const TPolyRegion& region, const TExtrudeSettings& settings,
                                             QString& reason) {
    reason.clear();
    const TBevelMode bottomMode = settings.BottomMode(), topMode = settings.TopMode();
    const double bottom = settings.BottomSize(), top = settings.TopSize(), height = settings.Height;
    if (bottom + top >= height) {
        reason = QString::asprintf("BottomSize + TopSize (%g) must be less than Height (%g).", bottom + top, height);
        return {};
    }
    const int steps = settings.effectiveFilletSteps();

    const TOffsetRegion base = OffsetRegion(region, 0.0);
    if (!base.Valid) {
        reason = QStringLiteral("Base region (offset 0) failed: ") + base.Reason;
        return {};
    }

    std::vector<TBevelStackItem> stack;
    auto push = [&stack](const TOffsetRegion& layer, double z, double inset) {
        if (!layer.Valid) return false;
        stack.push_back({layer, z, inset});
        return true;
    };
    // Layers already pushed are dropped, so a caller never lofts half a stack.
    auto fail = [&](const QString& why) {
        reason = why;
        stack.clear();
        return stack;
    };

    // The edge at Z = 0.
    switch (bottomMode) {
    case TBevelMode::bmNone:
        if (!push(base, 0.0, 0.0)) return fail(QStringLiteral("Bottom base push failed"));
        break;
    case TBevelMode::bmChamfer: {
        const TOffsetRegion inset = insetLayer(region, base, bottom);
        if (!inset.Valid) return fail(QStringLiteral("Bottom chamfer offset failed: ") + inset.Reason);
        push(inset, 0.0, bottom);
        if (!push(base, bottom, 0.0)) return fail(QStringLiteral("Bottom base push failed"));
        break;
    }
    case TBevelMode::bmFillet:
        // The angle runs from 0 to 90 degrees, which needs at least one step. With a size of 2 and
        // two steps, the insets are 2, 0.586 and 0 at Z 0, 0.586 and 2.
        for (int k = 0; k <= steps; ++k) {
            const double a = (std::numbers::pi / 2.0) * k / steps;
            const double inset = bottom * (1.0 - std::sin(a));
            const TOffsetRegion layer = insetLayer(region, base, inset);
            if (!layer.Valid)
                return fail(QString::asprintf("Bottom fillet step %d offset failed: %s", k,
                                              layer.Reason.toUtf8().constData()));
            push(layer, bottom * (1.0 - std::cos(a)), inset);
        }
        break;
    }

    // The edge at Z = Height.
    switch (topMode) {
    case TBevelMode::bmNone:
        if (!push(base, height, 0.0)) return fail(QStringLiteral("Top base push failed"));
        break;
    case TBevelMode::bmChamfer: {
        // The base goes first here because the stack climbs. Paired with the last bottom layer, it
        // forms the straight wall between the two edges.
        if (!push(base, height - top, 0.0)) return fail(QStringLiteral("Top base push failed"));
        const TOffsetRegion inset = insetLayer(region, base, top);
        if (!inset.Valid) return fail(QStringLiteral("Top chamfer offset failed: ") + inset.Reason);
        push(inset, height, top);
        break;
    }
    case TBevelMode::bmFillet:
        // The inset now grows with the angle. With Height 10, a size of 2 and two steps, the
        // layers lie at Z 8, 9.414 and 10 with insets 0, 0.586 and 2.
        for (int k = 0; k <= steps; ++k) {
            const double a = (std::numbers::pi / 2.0) * k / steps;
            const double inset = top * (1.0 - std::cos(a));
            const TOffsetRegion layer = insetLayer(region, base, inset);
            if (!layer.Valid)
                return fail(QString::asprintf("Top fillet step %d offset failed: %s", k,
                                              layer.Reason.toUtf8().constData()));
            push(layer, (height - top) + top * std::sin(a), inset);
        }
        break;
    }
    return stack;
}
