// Offsets held to a tolerance: every kind of cubic (even bends, handles of a
// few hundredths of a millimetre, near cusps, loops, inflections), whole
// ellipses and arcs of them, from half a millimetre to metres, offset by 0.1 to
// 20 mm to either side, measured against their exact source by the tests'
// own sampling (OffsetMargins): every point made within 0.01 mm of the
// distance and never nearer, every point of the true offset within 0.01 mm of
// what was made, a whole ellipse's offset closed, nothing crossing itself.
#include "model/uOffsetCurves.h"

#include "common/OffsetMargins.h"
#include "model/uBezier.h"

#include <gtest/gtest.h>

#include <numbers>
#include <random>
#include <sstream>

namespace {

using namespace offset_margins;

std::vector<std::unique_ptr<TKV_Path>> shapesOf(const std::vector<TBezier>& pieces) {
    std::vector<std::unique_ptr<TKV_Path>> shapes;
    for (const TBezier& b : pieces) {
        auto s = newShape();
        s->drawBezierPath(b.a, b.b, b.c, b.d);
        shapes.push_back(std::move(s));
    }
    return shapes;
}

std::vector<const TKV_Path*> raw(const std::vector<std::unique_ptr<TKV_Path>>& shapes) {
    std::vector<const TKV_Path*> r;
    for (const auto& s : shapes) r.push_back(s.get());
    return r;
}

} // namespace

namespace {

// The generated cubic of the seed offset to the tolerance: what failed, or empty.
std::string checkGeneratedCubic(std::uint32_t seed) {
    std::mt19937 rng(seed);
    const auto kind = static_cast<CurveClass>(seed % 5);
    const double size = logUniform(rng, 0.5, 5000.0);
    const double D = logUniform(rng, 0.1, 20.0);
    const double side = uniform(rng, 0, 1) < 0.5 ? -1.0 : 1.0;
    const double turn = uniform(rng, 0, 2 * std::numbers::pi);
    const Pt from{uniform(rng, -size, size), uniform(rng, -size, size)};
    const auto curve = bezierOf(randomCubic(rng, kind, size, from, {std::cos(turn), std::sin(turn)}));
    const TBezier c{curve->FStartPt, curve->FBezierCp1, curve->FBezierCp2, curve->FEndPt};

    const auto made = shapesOf(OffsetCubicBezierWithin(c, static_cast<float>(side * D)));
    std::ostringstream what;
    what << "seed " << seed << " " << className(kind) << " size " << size;
    return checkOffset({{curve.get()}, side, double(float(side * D)) * side, false, false, what.str()}, raw(made));
}

} // namespace

TEST(OffsetCurvesWithin, EveryKindOfCubicKeepsItsMarginBothWays) {
    const SeedRange seeds = seedRange(60);
    for (std::uint32_t seed = seeds.first; seed <= seeds.last; ++seed) {
        const std::string failure = checkGeneratedCubic(seed);
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

// Cubics wide sweeps of the seeds found failing, each kept as a row: near
// cusps, past which the offset swings half round in a sliver of the
// parameter that a flattening sampled at its chords' quarters passed over,
// so that crossings went unseen and the fit cut across the swing.
TEST(OffsetCurvesWithin, TheCubicsAWideSweepFoundKeepTheirMargin) {
    const struct {
        const char* name;
        std::uint32_t seed;
    } rows[] = {
        {"near cusp 1.5 mm offset by 3 mm", 172},
        {"near cusp 129 mm", 432},
        {"near cusp 25 mm", 617},
        {"near cusp 88 mm", 1217},
        {"near cusp 0.7 mm", 1632},
        {"near cusp 12 mm", 1697},
        // Round a near cusp's tip the offset sweeps the circle about the tip,
        // which the offsets beside it touch without crossing: judged at its
        // middle alone, the stretch holding the cap went, and with it the
        // points of the true offset on it.
        {"near cusp 767 mm offset by 0.26 mm", 42},
        {"near cusp 559 mm offset by 0.53 mm", 162},
        {"near cusp 1.3 mm offset by 0.29 mm", 227},
        {"near cusp 2.8 mm offset by 0.46 mm", 412},
        // A kept stretch ended at a crossing with a part of the band's
        // boundary inside the band, 0.013 mm short of the margin.
        {"near cusp 12 mm offset by 1.86 mm", 1087},
        // Caps whose neighbouring stretches run back within a millionth of
        // the margin: those stay out (kept, they crossed the cap).
        {"near cusp 85 mm", 1017},
        {"near cusp, seed 1057", 1057},
    };
    for (const auto& row : rows) {
        const std::string failure = checkGeneratedCubic(row.seed);
        EXPECT_TRUE(failure.empty()) << row.name << "\n" << failure;
    }
}

TEST(OffsetCurvesWithin, EveryEllipseAndArcOfOneKeepsItsMarginBothWays) {
    const SeedRange seeds = seedRange(30);
    for (std::uint32_t seed = seeds.first; seed <= seeds.last; ++seed) {
        std::mt19937 rng(seed);
        const double a = logUniform(rng, 0.5, 2500.0);
        const double ratio = logUniform(rng, 1.05, 20.0);
        const double b = a / ratio;
        const bool tall = uniform(rng, 0, 1) < 0.5;
        const double rx = tall ? b : a, ry = tall ? a : b;
        const Pt c{uniform(rng, -a, a), uniform(rng, -a, a)};
        const double D = logUniform(rng, 0.1, 20.0);
        const double side = uniform(rng, 0, 1) < 0.5 ? -1.0 : 1.0;
        const bool whole = seed % 2 == 0;
        std::ostringstream what;
        what << "seed " << seed << (whole ? " ellipse " : " elliptic arc ") << rx << " x " << ry;
        std::unique_ptr<TKV_Path> source;
        TOutlineCurve curve;
        if (whole) {
            source = newShape();
            source->drawEllipsePath(toF(c), float(2 * rx), float(2 * ry));
            // From angle 0 round, as the check walks it: d along the right-hand normal goes outward.
            curve = TOutlineCurve::arc({source->FCenter.X, source->FCenter.Y}, source->FWidth / 2.0, source->FHeight / 2.0, 0.0,
                                       2 * std::numbers::pi);
            // Inward as deep as the smaller semi-axis leaves nothing to offset.
            if (side < 0 && D >= std::min(rx, ry)) continue;
        } else {
            const double a0 = uniform(rng, -std::numbers::pi, std::numbers::pi);
            const double sweep = (uniform(rng, 0, 1) < 0.5 ? -1 : 1) * uniform(rng, 0.2, 1.9 * std::numbers::pi);
            source = ellipseArc(c, rx, ry, a0, sweep);
            const double start = std::atan2((double(source->FStartPt.Y) - source->FCenter.Y) / source->FHeight,
                                            (double(source->FStartPt.X) - source->FCenter.X) / source->FWidth);
            curve = TOutlineCurve::arc({source->FCenter.X, source->FCenter.Y}, source->FWidth, source->FHeight, start,
                                       source->FSweepAngle * std::numbers::pi / 180.0);
        }
        const auto made = shapesOf(offsetCurveWithin(curve, side * D, whole, kMarginToleranceMm / 2.0));
        const std::string failure = checkOffset({{source.get()}, side, D, whole, false, what.str()}, raw(made));
        EXPECT_TRUE(failure.empty()) << failure;
    }
}
