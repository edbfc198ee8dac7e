// Many questions along one outline at once: for every kind of outline (line,
// arc, circle, oval, elliptic arc, curve, free paths with curves, long
// zigzags, degenerate ones) and points on it, near it and far off, the
// answers equal isOnPath and calcLengthBetween asked one point at a time.
#include "model/UKorvel_measure.h"

#include "common/ShapeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using shape_test::newShape;
using shape_test::ShapePtr;

// A shape of the kind seed % 9 picks, from a tenth of a millimetre to a metre.
ShapePtr randomOutline(std::uint32_t seed, std::string& what) {
    // The outline is drawn from this one generator, so a seed named in a failure message builds
    // the same outline again in the same build.
    std::mt19937 rng(seed);
    auto u = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // The exponent is what is drawn evenly, so small outlines turn up as often as large ones: -1
    // gives 0.1, 1 gives 10 and 3 gives 1000.
    const float size = std::pow(10.0f, u(-1.0f, 3.0f));
    auto p = [&] { return TPointF(u(-size, size), u(-size, size)); };
    auto s = newShape();
    // The tests run seeds 1 to 90, which gives each of the nine kinds ten outlines; remainder 8
    // falls to the default branch.
    switch (seed % 9) {
    case 0:
        what = "line";
        s->drawLinePath(p(), p());
        break;
    case 1: {
        what = "arc";
        const TPointF c = p();
        const float r = u(0.05f, size), a0 = u(0, 6.28f), sweep = u(-359, 359);
        // The sweep is in degrees and the start angle in radians, so the sweep is converted before
        // adding: from 0 with a sweep of 90 the end angle is about 1.571.
        const double a1 = a0 + sweep * M_PI / 180.0;
        s->drawArcPath(c, {r, r}, c + TPointF(r * std::cos(a0), r * std::sin(a0)),
                       c + TPointF(float(r * std::cos(a1)), float(r * std::sin(a1))), sweep);
        break;
    }
    case 2: {
        what = "circle";
        const float d = u(0.1f, 2 * size);
        s->drawEllipsePath(p(), d, d);
        break;
    }
    case 3:
        what = "oval";
        s->drawEllipsePath(p(), u(0.1f, 2 * size), u(0.1f, 2 * size));
        break;
    case 4: {
        what = "elliptic arc";
        const TPointF c = p();
        const float a = u(0.1f, size), b = u(0.1f, size);
        // Both ends sit at fixed places on the axes while the sweep is drawn on its own, so the
        // sweep does not follow from the end points as it does for the circular arc.
        s->drawArcPath(c, {a, b}, c + TPointF(a, 0), c + TPointF(0, b), u(-300, 300));
        break;
    }
    case 5:
        what = "curve";
        s->drawBezierPath(p(), p(), p(), p());
        break;
    case 6: {
        what = "free path with curves";
        s->FData.moveTo(p());
        for (int i = 0; i < 20; ++i) {
            if (i % 3 == 0) s->FData.curveTo(p(), p(), p());
            else s->FData.lineTo(p());
        }
        // Seeds of this kind run 6, 15, 24 and so on, alternating even and odd, so half of these
        // outlines are closed and half stay open.
        if (seed % 2) s->FData.closePath();
        break;
    }
    case 7: {
        what = "long zigzag";
        // With the seeds used here the count runs from 507 (seed 7) to 588 (seed 88), enough
        // segments for the sampling steps in the tests to skip some.
        const int teeth = 500 + int(seed % 1000);
        const float w = u(0.01f, 2.0f), h = u(0.5f, size);
        s->FData.moveTo({0, 0});
        for (int i = 1; i <= teeth; ++i) s->FData.lineTo({w * float(i), i % 2 ? h : 0.0f});
        break;
    }
    default: {
        // The way back from b to a lies over the way there, so one point can be on two segments
        // and both searches must settle on the same one. The second move starts a separate figure
        // on a point already used.
        what = "outline with repeated points and segments of no length";
        const TPointF a = p(), b = p();
        s->FData.moveTo(a);
        s->FData.lineTo(a);
        s->FData.lineTo(b);
        s->FData.lineTo(b);
        s->FData.lineTo(a);
        s->FData.moveTo(b);
        s->FData.lineTo(b + TPointF(size / 3, 0));
        break;
    }
    }
    return s;
}

// Points on the outline's segments (ends, middles, a little off either
// side), at its crossings with itself, and anywhere.
std::vector<TPointF> probePoints(const TKV_Path& s, std::uint32_t seed) {
    // A seed of its own keeps the probe points from repeating the draws that shaped the outline.
    std::mt19937 rng(seed * 7919u + 1u);
    auto u = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<TPointF> points;
    const std::vector<TRectF> segments = s.getIntervals(false);
    // The step grows with the outline, so at most 80 segments are visited: 588 segments give a
    // step of 8 and 74 visits, with four points from each.
    for (std::size_t i = 0; i < segments.size() && points.size() < 400; i += 1 + segments.size() / 80) {
        // The rectangle stands for a directed segment, start in Left and Top, end in Right and
        // Bottom; it need not have Left below Right.
        const TRectF& g = segments[i];
        const TPointF a{g.Left, g.Top}, b{g.Right, g.Bottom};
        const float t = u(0, 1);
        const TPointF on = a + (b - a) * t;
        const TPointF normal = calcUnitVector(a, b);
        points.push_back(a);
        points.push_back(b);
        points.push_back(on);
        // The direction turned a quarter gives the normal. Shifts of up to 0.12 fall on both sides
        // of the 0.06 threshold the test uses, and well within its 0.5.
        points.push_back(on + TPointF(-normal.Y, normal.X) * u(-0.12f, 0.12f));
    }
    const TRectF box = s.getMinMaxRect();
    for (int i = 0; i < 100; ++i)
        points.push_back({u(box.Left - 5, box.Right + 5), u(box.Top - 5, box.Bottom + 5)});
    // A point that is not a number fails every ordered comparison, so a search that rejects by
    // "greater than" and one that accepts by "less than" would part here.
    points.push_back({std::nanf(""), 0.0f});
    return points;
}

// Each outline is asked about twice, all points in one call and then point by point, and the
// segment indices must match exactly. An assertion ends the test at the first difference, so one
// seed is reported.
TEST(OutlineSearch, EverySegmentUnderAPointIsTheOneIsOnPathFinds) {
    for (std::uint32_t seed = 1; seed <= 90; ++seed) {
        std::string what;
        const ShapePtr s = randomOutline(seed, what);
        const std::vector<TPointF> points = probePoints(*s, seed);
        for (float threshold : {0.06f, 0.5f}) {
            const std::vector<int> found = segmentsUnderPoints(*s, points, threshold);
            ASSERT_EQ(found.size(), points.size());
            for (std::size_t i = 0; i < points.size(); ++i) {
                int expected = -1;
                // When the point is not on the outline, whatever the call left in the index is
                // discarded, because the batch search reports a miss as -1.
                if (!s->isOnPath(points[i], expected, threshold)) expected = -1;
                ASSERT_EQ(found[i], expected) << "seed " << seed << " " << what << ", point " << i << " ("
                                              << points[i].X << ", " << points[i].Y << "), threshold " << threshold;
            }
        }
    }
}

TEST(OutlineSearch, EveryLengthFromOneSegmentIsTheOneCalcLengthBetweenGives) {
    for (std::uint32_t seed = 1; seed <= 90; ++seed) {
        std::string what;
        const ShapePtr s = randomOutline(seed, what);
        const int count = int(s->getIntervals(false).size());
        std::mt19937 rng(seed);
        // The guard avoids a remainder by zero when the outline has no segments.
        const int from = count > 0 ? int(rng() % unsigned(count)) : 0;
        // The last two starts lie just outside the valid indices, where both functions must still
        // give the same answer. The same holds for direction 5, which is neither -1, 0 nor 1.
        for (int start : {from, 0, count - 1, count, -1})
            for (int direction : {-1, 0, 1, 5}) {
                const std::vector<float> lengths = lengthsBetweenFrom(*s, start, direction);
                ASSERT_EQ(int(lengths.size()), count);
                for (int i = 0; i < count; i += 1 + count / 40) {
                    // The lengths are compared as exact floats, so the batch version must round as
                    // the single one does; adding the same segments in another order could already
                    // fail this.
                    const float expected = s->calcLengthBetween(start, i, direction);
                    // NaN is unequal even to itself, so an equality check would fail although both
                    // sides agree.
                    if (std::isnan(expected))
                        ASSERT_TRUE(std::isnan(lengths[std::size_t(i)]))
                            << "seed " << seed << " " << what << " from " << start << " to " << i << " way " << direction;
                    else
                        ASSERT_EQ(lengths[std::size_t(i)], expected)
                            << "seed " << seed << " " << what << " from " << start << " to " << i << " way " << direction;
                }
            }
    }
}

} // namespace
