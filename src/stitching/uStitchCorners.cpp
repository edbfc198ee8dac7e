// Corner placements: smart corners and all junctions (see the header).
#include "stitching/uStitchCorners.h"

#include "geometry/uIntersectionUpkeep.h"
#include "platform/NumberText.h"
#include "platform/Tolerances.h"
#include "stitching/uStitchPaths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Places stitching holes along a chain of shapes so that holes fall on its junctions or corners,
// with the pitch stretched or squeezed to fit between them. Shapes are first flattened to
// segments, and one placer treats each shape on its own while the other joins shapes into runs
// that end at sharp corners or short arcs. Both refuse a chain with too many positions, then hand
// the positions in chain order to a CornerPlacement, which lays or reuses holes, or merely counts.
// Its closeLinks must come last, since it joins the row's ends. The pitch search repeats the
// placers in counting mode until the wanted count comes out.
struct Segment {
    TPointF St;
    TPointF Ed;
    double Len = 0.0;
};

// A shape's flattened segments with their lengths.
struct ShapeGeom {
    std::vector<Segment> Segs;
    // Sum of the segments' lengths, not the true curve length, so distances measured against it
    // agree with a walk along Segs.
    double Length = 0.0;
};

ShapeGeom geomOf(const TKV_Path& s) {
    ShapeGeom g;
    for (const TRectF& r : walkPathCopy(s)->getIntervals(false)) {
        // Each rectangle stands for a pair of points, not a box: top left is where the segment
        // starts and bottom right where it ends.
        Segment seg{r.topLeft(), r.bottomRight(), 0.0};
        seg.Len = std::hypot(double(seg.Ed.X) - seg.St.X, double(seg.Ed.Y) - seg.St.Y);
        g.Length += seg.Len;
        g.Segs.push_back(seg);
    }
    return g;
}

// A vector no longer than kZeroLengthMm gives (0, 0) instead of a division by almost nothing.
// junctionAngle tests for that zero, so it must stay distinguishable from a real direction.
TPointF unitOf(double x, double y) {
    const double l = std::hypot(x, y);
    if (l <= kZeroLengthMm) return {0.0f, 0.0f};
    return {static_cast<float>(x / l), static_cast<float>(y / l)};
}

TPointF segDirection(const Segment& s) { return unitOf(double(s.Ed.X) - s.St.X, double(s.Ed.Y) - s.St.Y); }

// The point at distance aTarget along the segments and the direction of the
// segment it lies on. Segments of 1e-9 or less are passed over: they have no
// direction to give a hole (a flattened curve may begin with one).
void pointAlong(const std::vector<Segment>& aSegs, double aTarget, TPointF& aPoint, TPointF& aDir) {
    aDir = {1.0f, 0.0f};
    double acc = 0.0;
    const Segment* last = nullptr;
    for (const Segment& s : aSegs) {
        if (s.Len <= kZeroLengthMm) continue;
        last = &s;
        aDir = segDirection(s);
        // The tolerance lets a target that rounding pushed just past the end still land here. A
        // target exactly on a joint belongs to the earlier segment: with two 10 mm segments,
        // target 10 gives the end and direction of the first.
        if (aTarget <= acc + s.Len + kZeroLengthMm) {
            const double f = std::clamp((aTarget - acc) / s.Len, 0.0, 1.0);
            aPoint = {static_cast<float>(s.St.X + f * (double(s.Ed.X) - s.St.X)),
                      static_cast<float>(s.St.Y + f * (double(s.Ed.Y) - s.St.Y))};
            return;
        }
        acc += s.Len;
    }
    // Reached when the target lies beyond the total length or no segment is long enough; in the
    // latter case aDir keeps its default along x.
    aPoint = last ? last->Ed : (aSegs.empty() ? TPointF{} : aSegs.back().Ed);
}

// The point at fraction t of a shape; a shape shorter than 1e-9 gives its start point.
void pointAtFraction(const TKV_Path& aShape, const ShapeGeom& g, double t, TPointF& aPoint, TPointF& aDir) {
    if (g.Length < kZeroLengthMm) {
        aPoint = aShape.FStartPt;
        aDir = {1.0f, 0.0f};
        return;
    }
    pointAlong(g.Segs, t * g.Length, aPoint, aDir);
}

// The segments between distances aFrom and aTo along a list.
std::vector<Segment> slice(const std::vector<Segment>& aSegs, double aFrom, double aTo) {
    std::vector<Segment> out;
    double acc = 0.0;
    for (const Segment& s : aSegs) {
        const double a = acc, b = acc + s.Len;
        acc = b;
        // Segments wholly outside the range are dropped. For lengths 4 and 6 and the range 5 to
        // 10, the first ends at 4 and goes, while the second is cut from fraction 1/6 to 1, a
        // piece 5 long.
        if (b < aFrom || a > aTo || s.Len <= 0.0) continue;
        const double f0 = std::clamp((aFrom - a) / s.Len, 0.0, 1.0);
        const double f1 = std::clamp((aTo - a) / s.Len, 0.0, 1.0);
        // A segment that only touches the range at one end would give a piece without length.
        if (f1 <= f0) continue;
        const auto at = [&s](double f) {
            return TPointF{static_cast<float>(s.St.X + f * (double(s.Ed.X) - s.St.X)),
                           static_cast<float>(s.St.Y + f * (double(s.Ed.Y) - s.St.Y))};
        };
        Segment piece{at(f0), at(f1), 0.0};
        // Scaled from the known length rather than measured between the rounded points, so the
        // pieces add up to the range asked for.
        piece.Len = s.Len * (f1 - f0);
        out.push_back(piece);
    }
    return out;
}

// Adding the two unit vectors gives the middle direction: (1, 0) and (0, 1) give about (0.707,
// 0.707). Opposite directions cancel out, and then the first is kept.
TPointF bisector(TPointF first, TPointF second) {
    const double x = double(first.X) + second.X, y = double(first.Y) + second.Y;
    if (std::hypot(x, y) < kZeroLengthMm) return first;
    return unitOf(x, y);
}

// How many equal intervals fit best, at least one. Halves go to the even number: 10 mm at pitch 4
// is 2.5 and gives 2, 14 mm is 3.5 and gives 4.
int roundedCount(double aLength, double aPitch) {
    const double q = aLength / aPitch;
    if (!std::isfinite(q)) return 1;
    return static_cast<int>(std::max<int64_t>(1, rounding::roundTiesToEven(q)));
}

// The state one call shares among its positions.
class CornerPlacement {
public:
    CornerPlacement(THolePlacer& aPlacer, bool aCountingOnly) : FPlacer(aPlacer), FCountingOnly(aCountingOnly) {}

    void placeOneHole(double aSpacing, TPointF aPoint, TPointF aDirection) {
        ++Count;
        // Counting neither searches for holes nor creates any, so trial runs leave the placer's
        // shapes and links alone.
        if (FCountingOnly) {
            Positions.push_back(aPoint);
            return;
        }
        const float spacing = static_cast<float>(aSpacing);
        if (TKV_Path* reused = FPlacer.findHoleNearPoint(aPoint, spacing / 2.0f)) {
            // A hole this placement laid already (the two sides of a narrow
            // point come that near) is no further position of the row.
            if (FPlacer.isNewShape(*reused)) {
                // Takes back the increment above; as no position is stored either, Count and the
                // size of Positions stay equal.
                --Count;
                return;
            }
            // FPrevNew is left as it is, so the next new hole links to the last new one, across
            // the reused hole.
            FLatestReused = reused;
            Positions.push_back(reused->FCenter);
            return;
        }
        Positions.push_back(aPoint);
        // From here a reused hole no longer ends the row, so closeLinks must not link to it unless
        // another one follows.
        FLatestReused = nullptr;
        float angle = 0.0f;
        calcDirectionAndAngle({0.0f, 0.0f}, aDirection, angle);
        TKV_Path* laid = FPlacer.lay(FPlacer.makeHole(FPlacer.context().ToolStyle, aPoint, angle));
        // Only the first new hole is tied to what was there before this placement; later ones are
        // linked with their predecessor in both directions.
        if (!FPrevNew) {
            FPlacer.linkToPreviousHole(*laid, spacing);
        } else {
            FPlacer.setPrevStitchID(*laid, FPrevNew->FID);
            FPlacer.setNextStitchID(*FPrevNew, laid->FID);
        }
        if (!FFirstNew) FFirstNew = laid;
        FPrevNew = laid;
        FPlacer.setLastStitch(laid);
    }

    void closeLinks(bool aClosed) {
        if (FCountingOnly) return;
        if (!aClosed) {
            // An open row that ends on a reused hole leads its last new hole there, but only if
            // that hole has no next stitch yet. The reused hole's own links are not changed here.
            if (FLatestReused && FPrevNew && FPlacer.nextStitchID(*FPrevNew) < 0 && FPrevNew != FLatestReused)
                FPlacer.setNextStitchID(*FPrevNew, FLatestReused->FID);
        } else if (FFirstNew && FPrevNew && FFirstNew != FPrevNew) {
            // Closes the ring among the new holes; a single new hole is not linked to itself.
            FPlacer.setNextStitchID(*FPrevNew, FFirstNew->FID);
            FPlacer.setPrevStitchID(*FFirstNew, FPrevNew->FID);
        }
    }

    int Count = 0;
    std::vector<TPointF> Positions;

private:
    THolePlacer& FPlacer;
    bool FCountingOnly;
    // Set while the latest recorded position is a reused hole, null after a new one.
    TKV_Path* FLatestReused = nullptr;
    TKV_Path* FPrevNew = nullptr;
    TKV_Path* FFirstNew = nullptr;
};

// More positions than the limit allows, judged before anything is placed:
// every shape or run takes at most its length over the pitch plus two.
bool exceedsLimit(const std::vector<ShapeGeom>& geoms, float aPitch) {
    // Two 100 mm shapes at pitch 4 give 2 + 27 + 27 = 56, a deliberately generous bound.
    double bound = 2.0;
    for (const ShapeGeom& g : geoms) bound += g.Length / aPitch + 2.0;
    // Written as a negated comparison so that a bound that is not a number also counts as too
    // many.
    return !(bound <= kMaxStitchPositions);
}

} // namespace

// An even number of intervals puts a hole on the middle of the arc. An odd count moves to the even
// neighbour whose spacing is closer to the pitch: 10.4 mm at pitch 4 rounds to 3, spacing 2.6 for
// four is off by 1.4, 5.2 for two by 1.2, so 2 wins. A tie goes up.
int evenArcHoleCount(float aLength, float aPitch) {
    int n = roundedCount(aLength, aPitch);
    if (n % 2 != 0) {
        const int up = n + 1;
        // With n = 1 the lower neighbour would be 0 and the division below would fail.
        const int down = std::max(n - 1, 2);
        const double dUp = std::fabs(double(aLength) / up - aPitch);
        const double dDown = std::fabs(double(aLength) / down - aPitch);
        n = dDown < dUp ? down : up;
    }
    return std::max(n, 2);
}

// Unit direction of travel at the start or end of a shape, worked out from its defining points or
// angles instead of the flattened segments. Shape types not handled here, and lines without
// length, give (0, 0).
TPointF chainEndDirection(const TKV_Path& aShape, bool aAtEnd) {
    const auto vec = [](TPointF from, TPointF to) { return std::pair(double(to.X) - from.X, double(to.Y) - from.Y); };
    const auto isZero = [](const std::pair<double, double>& v) { return v.first == 0.0 && v.second == 0.0; };
    if (aShape.FShapeType == ShapeTypes::Line) {
        const auto v = vec(aShape.FStartPt, aShape.FEndPt);
        return unitOf(v.first, v.second);
    }
    if (aShape.FShapeType == ShapeTypes::Bezier) {
        std::pair<double, double> v;
        if (aAtEnd) {
            v = vec(aShape.FBezierCp2, aShape.FEndPt);
            // A control point lying on the end point gives no direction, so the next point further
            // back is tried, and the start point last.
            if (isZero(v)) v = vec(aShape.FBezierCp1, aShape.FEndPt);
            if (isZero(v)) v = vec(aShape.FStartPt, aShape.FEndPt);
        } else {
            v = vec(aShape.FStartPt, aShape.FBezierCp1);
            if (isZero(v)) v = vec(aShape.FStartPt, aShape.FBezierCp2);
            if (isZero(v)) v = vec(aShape.FStartPt, aShape.FEndPt);
        }
        return unitOf(v.first, v.second);
    }
    if (aShape.FShapeType == ShapeTypes::Arc) {
        const double deg = aAtEnd ? double(aShape.FStartAngle) + aShape.FSweepAngle : double(aShape.FStartAngle);
        const double a = deg * std::numbers::pi / 180.0;
        // The tangent of a circle at angle a is (-sin a, cos a) for a growing angle, and its
        // opposite for a negative sweep. An arc from 0 with sweep 90 ends in direction (-1, 0).
        if (aShape.FSweepAngle >= 0.0f) return unitOf(-std::sin(a), std::cos(a));
        return unitOf(std::sin(a), -std::cos(a));
    }
    return {0.0f, 0.0f};
}

// The angle enclosed by the two shapes, in degrees: 180 when b carries straight on, 90 at a square
// corner, 0 when it turns back. Smaller therefore means sharper.
float junctionAngle(const TKV_Path& a, const TKV_Path& b) {
    const TPointF ea = chainEndDirection(a, true);
    const TPointF sb = chainEndDirection(b, false);
    // Without a direction on either side the junction counts as straight.
    if (ea.isZero() || sb.isZero()) return 180.0f;
    const double dot = -(double(ea.X) * sb.X + double(ea.Y) * sb.Y);
    // Rounding can push the product slightly past 1 or -1, where acos gives no number.
    return static_cast<float>(std::acos(std::clamp(dot, -1.0, 1.0)) * 180.0 / std::numbers::pi);
}

// Each shape gets its own spacing and holes at the start of its intervals; its end is left to the
// next shape. An open chain gets one closing hole. Lines of 10 and 14 mm at pitch 4 take 2 and 4
// intervals, so 2 + 4 + 1 = 7 positions.
TCornerPlacementResult placeHolesPerShape(THolePlacer& aPlacer, float aPitch, const std::vector<TKV_Path*>& aChain,
                                          bool aClosed, bool aCountingOnly) {
    TCornerPlacementResult result;
    if (!(aPitch > 0.0f) || !std::isfinite(aPitch)) {
        result.Error = TStitchError::InvalidSettings;
        return result;
    }
    std::vector<ShapeGeom> geoms;
    geoms.reserve(aChain.size());
    for (const TKV_Path* s : aChain) geoms.push_back(geomOf(*s));
    if (exceedsLimit(geoms, aPitch)) {
        result.Error = TStitchError::TooManyHoles;
        return result;
    }

    CornerPlacement place(aPlacer, aCountingOnly);
    const int c = static_cast<int>(aChain.size());
    int previous = -1;
    double lastSpacing = aPitch;
    for (int i = 0; i < c; ++i) {
        const TKV_Path& shape = *aChain[static_cast<std::size_t>(i)];
        const ShapeGeom& g = geoms[static_cast<std::size_t>(i)];
        // Skipped without touching previous, so the junction direction is taken across shapes that
        // have no length.
        if (g.Length < kZeroLengthMm) continue;
        int n = roundedCount(g.Length, aPitch);
        const bool openEnd = !aClosed && (i == 0 || i == c - 1);
        // Arcs at the two ends of an open chain keep the plain count; other arcs get a hole at
        // their middle.
        if (shape.FShapeType == ShapeTypes::Arc && !openEnd) n = evenArcHoleCount(static_cast<float>(g.Length), aPitch);
        const double spacing = g.Length / n;
        for (int j = 0; j < n; ++j) {
            TPointF p, d;
            pointAtFraction(shape, g, double(j) / n, p, d);
            // The hole on a junction belongs to both shapes, so it is turned halfway between the
            // direction arriving and the one leaving.
            if (j == 0 && previous >= 0) {
                TPointF pp, prevEnd;
                pointAtFraction(*aChain[static_cast<std::size_t>(previous)],
                                geoms[static_cast<std::size_t>(previous)], 1.0, pp, prevEnd);
                d = bisector(prevEnd, d);
            }
            place.placeOneHole(spacing, p, d);
        }
        previous = i;
        lastSpacing = spacing;
    }
    if (!aClosed && previous >= 0) {
        TPointF p, d;
        pointAtFraction(*aChain[static_cast<std::size_t>(previous)], geoms[static_cast<std::size_t>(previous)], 1.0,
                        p, d);
        place.placeOneHole(lastSpacing, p, d);
    }
    place.closeLinks(aClosed);
    result.Count = place.Count;
    result.Positions = std::move(place.Positions);
    return result;
}

// Spreads holes evenly over runs of shapes, ignoring junctions that are not sharper than
// aThreshold. An arc so short that it takes just two intervals is a pivot: it gets one hole at its
// middle, and its halves are added to the runs on either side.
TCornerPlacementResult placeHolesBetweenCorners(THolePlacer& aPlacer, float aPitch, float aThreshold,
                                                const std::vector<TKV_Path*>& aChain, bool aClosed,
                                                bool aCountingOnly) {
    TCornerPlacementResult result;
    if (!(aPitch > 0.0f) || !std::isfinite(aPitch)) {
        result.Error = TStitchError::InvalidSettings;
        return result;
    }
    const int c = static_cast<int>(aChain.size());
    if (c == 0) return result;
    std::vector<ShapeGeom> geoms;
    geoms.reserve(aChain.size());
    for (const TKV_Path* s : aChain) geoms.push_back(geomOf(*s));
    if (exceedsLimit(geoms, aPitch)) {
        result.Error = TStitchError::TooManyHoles;
        return result;
    }
    const auto at = [&aChain](int i) -> const TKV_Path& { return *aChain[static_cast<std::size_t>(i)]; };
    const auto geom = [&geoms](int i) -> const ShapeGeom& { return geoms[static_cast<std::size_t>(i)]; };

    // Pivot arcs and corner flags.
    std::vector<bool> pivot(static_cast<std::size_t>(c), false);
    // Entry i describes the junction before shape i, not the one after it.
    std::vector<bool> corner(static_cast<std::size_t>(c), false);
    for (int i = 0; i < c; ++i) {
        const double len = geom(i).Length;
        // At pitch 4 an arc of 7 mm takes two intervals and is a pivot, one of 12 mm takes four
        // and is not. The ends of an open chain cannot be pivots, having no neighbour on one side
        // to take a half.
        pivot[static_cast<std::size_t>(i)] = at(i).FShapeType == ShapeTypes::Arc && len > kZeroLengthMm &&
                                             evenArcHoleCount(static_cast<float>(len), aPitch) == 2 &&
                                             (aClosed || (i != 0 && i != c - 1));
        if (i == 0)
            corner[0] = aClosed ? junctionAngle(at(c - 1), at(0)) < aThreshold : true;
        else
            corner[static_cast<std::size_t>(i)] = junctionAngle(at(i - 1), at(i)) < aThreshold;
    }
    const auto isPivot = [&pivot](int i) { return bool(pivot[static_cast<std::size_t>(i)]); };

    // A closed chain starts at its first corner, so that no run is cut in two merely because the
    // list begins there. Without corners it starts at shape 0.
    int start = 0;
    if (aClosed)
        for (int i = 0; i < c; ++i)
            if (corner[static_cast<std::size_t>(i)]) {
                start = i;
                break;
            }
    const auto next = [c, aClosed](int i) { return aClosed ? (i + 1) % c : i + 1; };

    CornerPlacement place(aPlacer, aCountingOnly);
    // Index of a pivot whose second half still has to go to the next run, or -1.
    int pending = -1;
    int previous = -1;
    if (aClosed) {
        const int before = (start + c - 1) % c;
        // The pivot before the start is handled last in the loop, but its second half already
        // belongs to the first run.
        if (isPivot(before)) pending = before;
    }
    int consumed = 0;
    int idx = start;
    Segment lastSegment{};
    bool haveLastSegment = false;

    while (consumed < c) {
        if (isPivot(idx)) {
            const ShapeGeom& g = geom(idx);
            TPointF p, d;
            pointAtFraction(at(idx), g, 0.5, p, d);
            place.placeOneHole(g.Length / 2.0, p, d);
            pending = idx;
            previous = idx;
            ++consumed;
            idx = next(idx);
            continue;
        }
        // The first shape is taken whatever its corner flag says, as that corner is where the run
        // begins; later shapes end the run if they start at a corner or are pivots.
        std::vector<int> run;
        do {
            run.push_back(idx);
            ++consumed;
            idx = next(idx);
        } while (consumed < c && !corner[static_cast<std::size_t>(idx % c)] && !isPivot(idx % c));

        double runLength = 0.0;
        for (int r : run) runLength += geom(r).Length;
        if (runLength < kZeroLengthMm) continue;

        std::vector<Segment> segs;
        if (pending >= 0) {
            const ShapeGeom& g = geom(pending);
            segs = slice(g.Segs, g.Length / 2.0, g.Length);
        }
        for (int r : run) segs.insert(segs.end(), geom(r).Segs.begin(), geom(r).Segs.end());
        // The first half of the pivot arc that ends the run belongs to it.
        const int following = aClosed ? idx % c : idx;
        // Once all shapes are consumed, only a closed chain can still have a pivot after the run,
        // and then it is the one it started with, whose hole is already placed.
        if (following < c && isPivot(following) && (consumed < c || (aClosed && following == start))) {
            const ShapeGeom& g = geom(following);
            const std::vector<Segment> half = slice(g.Segs, 0.0, g.Length / 2.0);
            segs.insert(segs.end(), half.begin(), half.end());
        }
        double S = 0.0;
        for (const Segment& s : segs) S += s.Len;
        if (S < kZeroLengthMm) S = runLength;
        const int n = roundedCount(S, aPitch);
        const double spacing = S / n;
        // With a pending pivot, distance 0 is its middle, which already has its hole. A 7 mm pivot
        // before a 20.5 mm line that ends at a corner gives 3.5 + 20.5 = 24, six intervals at
        // pitch 4 and holes at 4, 8, ... 20. The end, at k = n, is left to the next run, pivot or
        // closing hole.
        for (int k = pending >= 0 ? 1 : 0; k < n; ++k) {
            TPointF p, d;
            pointAlong(segs, k * spacing, p, d);
            if (k == 0 && pending < 0 && previous >= 0)
                d = bisector(chainEndDirection(at(previous), true), chainEndDirection(at(run.front()), false));
            place.placeOneHole(spacing, p, d);
        }
        // Finds the last segment with any length, as the closing hole of an open chain takes its
        // point and direction from it.
        for (auto it = segs.rbegin(); it != segs.rend(); ++it)
            if (it->Len > 0.0 || it + 1 == segs.rend()) {
                lastSegment = *it;
                haveLastSegment = true;
                break;
            }
        previous = run.back();
        pending = -1;
    }

    if (!aClosed && !isPivot(c - 1)) {
        // No run had any length, so the last shape still supplies a point for the closing hole.
        if (!haveLastSegment && !geom(c - 1).Segs.empty()) {
            lastSegment = geom(c - 1).Segs.back();
            haveLastSegment = true;
        }
        if (haveLastSegment) {
            const TPointF d = lastSegment.Len <= kZeroLengthMm ? TPointF{1.0f, 0.0f} : segDirection(lastSegment);
            place.placeOneHole(aPitch, lastSegment.Ed, d);
        }
    }
    place.closeLinks(aClosed);
    result.Count = place.Count;
    result.Positions = std::move(place.Positions);
    return result;
}

// Finds a pitch giving exactly aWanted positions by doubling or halving to a bracket and then
// bisecting. For one open 100 mm line, 10 wanted and start pitch 4, the counts are 26 at 4, 13 at
// 8 and 7 at 16, then 9 at 12, 11 at 10 and 10 at 11, so 11 is returned.
std::optional<float> cornerPitchForCount(THolePlacer& aPlacer, bool aSmartCorner, float aThreshold,
                                         const std::vector<TKV_Path*>& aChain, bool aClosed, int aWanted,
                                         float aStartPitch) {
    if (aWanted < 1 || aChain.empty()) return std::nullopt;
    const auto count = [&](double pitch) {
        // Counts with the same single-precision pitch that is returned, so the caller's placement
        // sees the value that was tested.
        const float p = static_cast<float>(pitch);
        const TCornerPlacementResult r = aSmartCorner ? placeHolesBetweenCorners(aPlacer, p, aThreshold, aChain, aClosed, true)
                                                      : placeHolesPerShape(aPlacer, p, aChain, aClosed, true);
        // Too many positions counts as more than wanted.
        return r.Error == TStitchError::None ? r.Count : std::numeric_limits<int>::max();
    };
    double pitch = std::isfinite(aStartPitch) && aStartPitch > 0.0f ? aStartPitch : 1.0;
    int n = count(pitch);
    if (n == aWanted) return static_cast<float>(pitch);
    // Bracket the wanted count: lo gives more positions, hi fewer.
    double lo = pitch, hi = pitch;
    if (n > aWanted) {
        for (int i = 0; i < 64 && n > aWanted; ++i) {
            // Keeps the last pitch that gave too many as the lower end, so the bracket is just one
            // doubling wide.
            lo = hi;
            hi *= 2.0;
            n = count(hi);
            if (n == aWanted) return static_cast<float>(hi);
        }
    } else {
        for (int i = 0; i < 64 && n < aWanted; ++i) {
            hi = lo;
            lo /= 2.0;
            n = count(lo);
            if (n == aWanted) return static_cast<float>(lo);
        }
    }
    // Some counts lie out of reach: a closed chain of four lines placed per shape has at least 4
    // positions, so asking for 3 ends here.
    if (!(count(lo) > aWanted && count(hi) < aWanted)) return std::nullopt;
    for (int i = 0; i < 100; ++i) {
        const double mid = (lo + hi) / 2.0;
        const int m = count(mid);
        if (m == aWanted) return static_cast<float>(mid);
        if (m > aWanted) lo = mid;
        else hi = mid;
        // The bracket is then about as narrow as single precision can tell apart. The count can
        // jump past the wanted number, as for a square placed per shape, which gives only
        // multiples of 4; such a search ends without a pitch.
        if (hi - lo <= 1e-7 * hi) break;
    }
    return std::nullopt;
}
