// The look-ups the stitch walks repeat on true ellipses and elliptic arcs:
// the pitch circle's crossings lie on the true curves, and the segment
// look-up over grid pieces answers as the plain search over the whole list
// does, where the drawn outline of a large ellipse strays from its curve too.
#include "stitching/uStitchLookups.h"

#include "geometry/UPathConnection.h"
#include "model/UKorvel_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

std::unique_ptr<TKV_Path> newShape(int id) {
    return std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, id);
}

TPointF onEllipse(TPointF c, double rx, double ry, double a) {
    return {static_cast<float>(c.X + rx * std::cos(a)), static_cast<float>(c.Y + ry * std::sin(a))};
}

// First-order distance from the ellipse c + (rx cos a, ry sin a).
double ellipseDistance(TPointF c, double rx, double ry, TPointF p) {
    const double u = (p.X - c.X) / rx, v = (p.Y - c.Y) / ry;
    return std::fabs(u * u + v * v - 1.0) / (2.0 * std::hypot(u / rx, v / ry));
}

struct Drawing {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TKV_Path* add(std::unique_ptr<TKV_Path> s) {
        TKV_Path* raw = s.get();
        doc.add(std::move(s), 0);
        return raw;
    }
};

} // namespace

// The pitch circle (radius 2 to 6) about points of elliptic arcs (axis ratio
// 1.001 to 20, 20 mm to 2 m across): every crossing it finds lies on the
// true arc and on the circle (1e-3, single precision), and a circle about a
// point well inside the sweep finds two.
TEST(StitchLookups, PitchCircleCrossingsLieOnTheTrueEllipticArc) {
    int twoSided = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double size = 20.0 * std::pow(100.0, unit(rng)), ratio = std::pow(20.0, unit(rng)) + 0.001;
        const double rx = unit(rng) < 0.5 ? size / 2 : size / 2 / ratio, ry = rx == size / 2 ? size / 2 / ratio : size / 2;
        const TPointF c{static_cast<float>((unit(rng) - 0.5) * 500), static_cast<float>((unit(rng) - 0.5) * 500)};
        const double a0 = unit(rng) * 2 * kPi, sweep = (90 + 200 * unit(rng)) * kPi / 180 * (unit(rng) < 0.5 ? 1 : -1);
        Drawing d;
        auto s = newShape(1);
        s->drawArcPath(c, {float(rx), float(ry)}, onEllipse(c, rx, ry, a0), onEllipse(c, rx, ry, a0 + sweep),
                       static_cast<float>(sweep * 180 / kPi));
        TKV_Path* arc = d.add(std::move(s));
        const TShapeLookup lookup(d.doc, {arc});
        TKV_Path probe(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, -1);
        const float pitch = static_cast<float>(2.0 + 4.0 * unit(rng));
        const std::string what = "seed " + std::to_string(seed) + " r " + std::to_string(rx) + ", " +
                                 std::to_string(ry) + " pitch " + std::to_string(pitch);
        for (int k = 1; k < 10; ++k) {
            const double a = a0 + sweep * k / 10.0;
            const TPointF centre = onEllipse(c, rx, ry, a);
            probe.drawEllipsePath(centre, 2.0f * pitch, 2.0f * pitch);
            const auto crossings = lookup.crossingsWith(probe);
            for (const auto& x : crossings) {
                EXPECT_LE(ellipseDistance(c, rx, ry, x.Point), 1e-3) << what;
                EXPECT_NEAR(calcDistance(x.Point, centre), pitch, 1e-3) << what;
                EXPECT_EQ(x.Shape, arc) << what;
            }
            // Far enough from the arc's ends (by length) and from its own
            // tight turns, the circle crosses the arc once on either side.
            const double speed = std::hypot(rx * std::sin(a), ry * std::cos(a));
            const double rmin = std::min(rx, ry), tightest = rmin * rmin / std::max(rx, ry);
            const double toEnds = std::min(k, 10 - k) / 10.0 * std::fabs(sweep) * rmin;
            if (toEnds > 3 * pitch && tightest > 3 * pitch && speed > 0) {
                EXPECT_EQ(crossings.size(), 2u) << what;
                ++twoSided;
            }
        }
    }
    EXPECT_GT(twoSided, 100);
}

// Where the plain segment search over the list finds nothing, a true
// ellipse's curve may hold the point; the grid look-up, which searches bare
// pieces of long outlines, gives the same answer as the plain search.
TEST(StitchLookups, SegmentDirectionOnTrueEllipsesAsThePlainSearch) {
    Drawing d;
    auto big = newShape(1);
    big->drawEllipsePath({0, 0}, 1000, 600);
    auto arc = newShape(2);
    arc->drawArcPath({100, 50}, {400, 150}, onEllipse({100, 50}, 400, 150, 0), onEllipse({100, 50}, 400, 150, -2.5),
                     static_cast<float>(-2.5 * 180 / kPi));
    auto round = newShape(3);
    round->drawEllipsePath({40, -30}, 800, 800);
    auto line = newShape(4);
    line->drawLinePath({-600, 0}, {600, 10});
    std::vector<TKV_Path*> shapes{d.add(std::move(big)), d.add(std::move(arc)), d.add(std::move(round)),
                                  d.add(std::move(line))};
    const TShapeLookup lookup(d.doc, shapes);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int foundOnEllipses = 0;
    for (int i = 0; i < 400; ++i) {
        // Points on the true curves, some moved off by up to 0.02.
        const double a = unit(rng) * 2 * kPi, off = unit(rng) < 0.5 ? 0.0 : (unit(rng) - 0.5) * 0.04;
        TPointF p;
        switch (i % 3) {
        case 0: p = onEllipse({0, 0}, 500, 300, a); break;
        case 1: p = onEllipse({100, 50}, 400, 150, a); break;
        default: p = onEllipse({40, -30}, 400, 400, a); break;
        }
        p.X += static_cast<float>(off);
        TPointF plainDir{9, 9}, gridDir{9, 9};
        TKV_Path* plainShape = nullptr;
        TKV_Path* gridShape = nullptr;
        const bool plain = findSegmentDirectionAtPoint(shapes, p, plainDir, plainShape);
        const bool grid = lookup.segmentDirectionAt(p, gridDir, gridShape);
        ASSERT_EQ(plain, grid) << "point " << p.X << ", " << p.Y;
        if (!plain) continue;
        EXPECT_EQ(plainShape, gridShape) << "point " << p.X << ", " << p.Y;
        EXPECT_TRUE(plainDir == gridDir) << "point " << p.X << ", " << p.Y;
        foundOnEllipses += plainShape != shapes[2] && plainShape != shapes[3] ? 1 : 0;
    }
    EXPECT_GT(foundOnEllipses, 100);
}
