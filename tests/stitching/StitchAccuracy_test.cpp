// Holes laid on real pieces, measured against the tests' own exact model of
// each outline (lines, circular arcs and cubics sampled densely in double
// precision, exact_outline), not against the program's flattened outlines:
// every hole centre within 0.01 mm of its path (so never past a path's end),
// and the pitch reported equal to the mean spacing of the holes laid. The
// pieces: a card wallet with R4 corners, a key fob of two curves and an arc,
// a pouch whose Bezier flap's stitch line is offset 4 mm inward, and a piece
// with an acute concave notch; irons of 3.85 and 3.38 mm; every pitch mode
// and corner mode.
#include "geometry/uOffsetChain.h"
#include "model/uBezier.h"
#include "stitching/uStitchLoops.h"
#include "stitching/uStitchRoute.h"

#include "StitchTestSupport.h"
#include "common/ExactOutline.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using stitchtest::Drawing;

namespace {

// The reported pitch may differ from the mean spacing by this much (mm).
constexpr double kReportedPitchMm = 0.005;

struct Piece {
    const char* Name;
    // Draws the loop to stitch into the drawing and returns its shapes in loop order.
    std::function<std::vector<TKV_Path*>(Drawing&)> Build;
};

TKV_Path* curve(Drawing& d, TPointF a, TPointF b, TPointF c, TPointF e) {
    auto s = d.newShape();
    s->drawBezierPath(a, b, c, e);
    return d.add(std::move(s));
}

// A card wallet of 95 x 65 mm with corners of radius 4.
std::vector<TKV_Path*> wallet(Drawing& d) {
    const float W = 95, H = 65, R = 4, x = 10, y = 10;
    return {d.line({x + R, y}, {x + W - R, y}),         d.arc({x + W - R, y + R}, R, -90, 90),
            d.line({x + W, y + R}, {x + W, y + H - R}), d.arc({x + W - R, y + H - R}, R, 0, 90),
            d.line({x + W - R, y + H}, {x + R, y + H}), d.arc({x + R, y + H - R}, R, 90, 90),
            d.line({x, y + H - R}, {x, y + R}),         d.arc({x + R, y + R}, R, 180, 90)};
}

// A key fob: two curves from a round end of radius 12 to a point 40 mm away.
std::vector<TKV_Path*> keyFob(Drawing& d) {
    return {curve(d, {0, -12}, {20, -12}, {35, -4}, {40, 0}), curve(d, {40, 0}, {35, 4}, {20, 12}, {0, 12}),
            d.arc({0, 0}, 12, 90, 180)};
}

// A rectangle 80 x 40 with a notch cut into its lower edge up to an acute tip
// at (40, 16.75).
std::vector<TKV_Path*> notched(Drawing& d) {
    const TPointF tip{40.0f, 16.75f};
    return {d.line({0, 0}, {34, 0}), d.line({34, 0}, tip),    d.line(tip, {46, 0}), d.line({46, 0}, {80, 0}),
            d.line({80, 0}, {80, 40}), d.line({80, 40}, {0, 40}), d.line({0, 40}, {0, 0})};
}

// A pouch: its flap the curve (120,30)(110,75)(10,75)(0,30), three straight
// sides below; the stitch line is the outline offset 4 mm inward, the shapes
// the offset tool would add.
std::vector<TKV_Path*> pouchStitchLine(Drawing& d) {
    auto outline = std::vector<std::unique_ptr<TKV_Path>>{};
    const auto make = [&](auto draw) {
        auto s = d.newShape();
        draw(*s);
        outline.push_back(std::move(s));
    };
    make([](TKV_Path& s) { s.drawBezierPath({120, 30}, {110, 75}, {10, 75}, {0, 30}); });
    make([](TKV_Path& s) { s.drawLinePath({0, 30}, {0, -40}); });
    make([](TKV_Path& s) { s.drawLinePath({0, -40}, {120, -40}); });
    make([](TKV_Path& s) { s.drawLinePath({120, -40}, {120, 30}); });
    std::vector<TKV_Path*> chain;
    for (const auto& s : outline) chain.push_back(s.get());
    std::vector<TKV_Path*> loop;
    for (auto& s : smartOffsetChain(chain, {60, 0}, true, 4.0f, TOffsetShapeMaker{})) loop.push_back(d.add(std::move(s)));
    return loop;
}

exact_outline::Outline exactOf(const std::vector<TKV_Path*>& shapes) {
    exact_outline::Outline o;
    for (const TKV_Path* s : shapes) o.shape(*s);
    return o;
}

double measuredSpacing(const std::vector<TPointF>& c, bool closed) {
    double sum = 0.0;
    for (std::size_t i = 1; i < c.size(); ++i) sum += std::hypot(double(c[i].X) - c[i - 1].X, double(c[i].Y) - c[i - 1].Y);
    if (closed) sum += std::hypot(double(c.front().X) - c.back().X, double(c.front().Y) - c.back().Y);
    return sum / double(closed ? c.size() : c.size() - 1);
}

const Piece kPieces[] = {{"wallet", wallet}, {"keyFob", keyFob}, {"pouch", pouchStitchLine}, {"notch", notched}};

struct Mode {
    const char* Name;
    TPitchMode Pitch;
    int Corner;

    TStitchSettings settings(float pitch, double wanted) const {
        TStitchSettings s;
        s.PitchMode = Pitch;
        s.FixedPitch = pitch;
        s.CornerMode = Corner;
        s.WantedHoleCount = wanted;
        return s;
    }
};
const Mode kModes[] = {{"walkFixed", TPitchMode::FixedPitch, kCornerModeNone},
                       {"walkAuto", TPitchMode::AutoPitch, kCornerModeUniform},
                       {"walkCount", TPitchMode::HoleCount, kCornerModeNone},
                       {"smartCorner", TPitchMode::AutoPitch, kCornerModeSmartCorner},
                       {"allJunctions", TPitchMode::AutoPitch, kCornerModeAllJunctions}};

} // namespace

// Round each loop, in every mode, with both irons.
TEST(HoleAccuracy, LoopHolesLieOnTheirPathAndThePitchIsTheMeanSpacing) {
    for (const Piece& piece : kPieces)
        for (const Mode& mode : kModes)
            for (float pitch : {3.85f, 3.38f}) {
                const std::string what = std::string(piece.Name) + " " + mode.Name + " " + std::to_string(pitch);
                Drawing d;
                const std::vector<TKV_Path*> loop = piece.Build(d);
                TStitchSettings s = mode.settings(pitch, 60);
                THolePlacement p = computeHolesAlongChain(d.doc, loop, loop.front()->FStartPt, s, d.context(), {});
                // A count the walk cannot lay (at the notch's acute tip a step
                // leaps past the tip, two holes at once) is refused with the
                // counts either side, and those are laid exactly.
                if (mode.Pitch == TPitchMode::HoleCount && p.Error == TStitchError::CountNotLaid) {
                    ASSERT_EQ(p.NearbyCounts.size(), 2u) << what;
                    EXPECT_LT(p.NearbyCounts[0], 60) << what;
                    EXPECT_GT(p.NearbyCounts[1], 60) << what;
                    for (int nearby : p.NearbyCounts) {
                        s.WantedHoleCount = nearby;
                        const THolePlacement q =
                            computeHolesAlongChain(d.doc, loop, loop.front()->FStartPt, s, d.context(), {});
                        ASSERT_EQ(q.Error, TStitchError::None) << what << " nearby " << nearby;
                        EXPECT_EQ(static_cast<int>(stitchtest::newHoleCentres(q).size()), nearby) << what;
                    }
                    s.WantedHoleCount = p.NearbyCounts[1];
                    p = computeHolesAlongChain(d.doc, loop, loop.front()->FStartPt, s, d.context(), {});
                }
                ASSERT_EQ(p.Error, TStitchError::None) << what;
                if (mode.Pitch == TPitchMode::HoleCount) {
                    EXPECT_EQ(static_cast<int>(stitchtest::newHoleCentres(p).size()), int(s.WantedHoleCount)) << what;
                }
                const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
                ASSERT_GE(c.size(), 20u) << what;
                const exact_outline::Outline path = exactOf(loop);
                double worst = 0.0;
                for (TPointF q : c) worst = std::max(worst, path.distance(q));
                EXPECT_LE(worst, kHoleOnPathMm) << what;
                EXPECT_NEAR(p.Pitch, measuredSpacing(c, true), kReportedPitchMm) << what;
            }
}

// The pouch's stitch line keeps its 4 mm margin, and the holes on it too.
TEST(HoleAccuracy, ThePouchHolesKeepTheFlapsMargin) {
    Drawing d;
    const std::vector<TKV_Path*> loop = pouchStitchLine(d);
    exact_outline::Outline pouch;
    pouch.cubic({120, 30}, {110, 75}, {10, 75}, {0, 30});
    pouch.line({0, 30}, {0, -40});
    pouch.line({0, -40}, {120, -40});
    pouch.line({120, -40}, {120, 30});
    TStitchSettings s;
    s.FixedPitch = 3.85f;
    const THolePlacement p = computeHolesAlongChain(d.doc, loop, loop.front()->FStartPt, s, d.context(), {});
    const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
    ASSERT_GE(c.size(), 80u);
    for (TPointF q : c) EXPECT_NEAR(pouch.distance(q), 4.0, kCurveOffsetToleranceMm + kHoleOnPathMm);
}

// Along a route between two points: the key fob's first curve, the notch's
// lines over the tip, in each pitch mode; the end hole on the route's end.
TEST(HoleAccuracy, RouteHolesLieOnTheRouteAndEndOnIt) {
    struct Route {
        const char* Name;
        std::function<std::vector<TKV_Path*>(Drawing&)> Build;
    };
    const Route routes[] = {
        {"fob curves", [](Drawing& d) {
             const auto fob = keyFob(d);
             return std::vector<TKV_Path*>{fob[0], fob[1]};
         }},
        {"notch", [](Drawing& d) {
             const auto n = notched(d);
             return std::vector<TKV_Path*>{n[0], n[1], n[2], n[3]};
         }},
        {"wallet corner", [](Drawing& d) {
             const auto w = wallet(d);
             return std::vector<TKV_Path*>{w[0], w[1], w[2]};
         }}};
    for (const Route& route : routes)
        for (const Mode& mode : kModes)
            for (float pitch : {3.85f, 3.38f}) {
                const std::string what = std::string(route.Name) + " " + mode.Name + " " + std::to_string(pitch);
                Drawing d;
                const std::vector<TKV_Path*> shapes = route.Build(d);
                const std::vector<const TKV_Path*> run(shapes.begin(), shapes.end());
                const TRouteStitchRequest req = routeAlongShapes(run, shapes.front()->FStartPt, shapes.back()->FEndPt);
                const TStitchSettings s = mode.settings(pitch, 15);
                const THolePlacement p = computeHolesAlongRoute(d.doc, req, s, d.context(), {});
                ASSERT_EQ(p.Error, TStitchError::None) << what;
                const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
                ASSERT_GE(c.size(), 5u) << what;
                const exact_outline::Outline path = exactOf(shapes);
                for (TPointF q : c) EXPECT_LE(path.distance(q), kHoleOnPathMm) << what;
                EXPECT_LE(calcDistance(c.front(), shapes.front()->FStartPt), 1e-3f) << what;
                // Auto pitch fits the last hole onto the end; the pitch shown
                // outside fixed pitch (there: the estimated best pitch) is the holes'.
                if (mode.Pitch == TPitchMode::AutoPitch) {
                    EXPECT_LE(calcDistance(c.back(), shapes.back()->FEndPt), 1e-3f) << what;
                }
                if (mode.Pitch != TPitchMode::FixedPitch) {
                    EXPECT_NEAR(p.Pitch, measuredSpacing(c, false), kReportedPitchMm) << what;
                }
            }
}

// The walk's pitch circle meets a line up to 0.8 % of its length past its
// end (the intersection finder's slack): at an acute tip such a crossing lay
// 0.09 mm past the tip; now it is the tip. And the walk goes on round the
// loop past the tip: the step after the tip lies between the last two
// walked points, which once ended the walk there.
TEST(HoleAccuracy, NoHoleLiesPastTheAcuteTipOfANotch) {
    for (float pitch = 3.0f; pitch <= 4.5f; pitch += 0.05f) {
        Drawing d;
        const std::vector<TKV_Path*> loop = notched(d);
        TStitchSettings s;
        s.PitchMode = TPitchMode::FixedPitch;
        s.FixedPitch = pitch;
        const THolePlacement p = computeHolesAlongChain(d.doc, loop, loop.front()->FStartPt, s, d.context(), {});
        const exact_outline::Outline path = exactOf(loop);
        const double perimeter = 34 + 2 * std::hypot(6.0, 16.75) + 34 + 40 + 80 + 40;
        EXPECT_GE(double(stitchtest::newHoleCentres(p).size()), std::floor(perimeter / pitch) - 4) << pitch << ": round the whole loop (chords cut its corners)";
        for (TPointF q : stitchtest::newHoleCentres(p)) {
            EXPECT_LE(path.distance(q), kHoleOnPathMm) << pitch << " (" << q.X << ", " << q.Y << ")";
        }
    }
}
