// Holes along a route: the pitch modes on a straight line, force-fitting the
// last hole, holes already on the route, corner modes, limits and errors.
#include "stitching/uStitchRoute.h"

#include "StitchTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using stitchtest::Drawing;

namespace {

// A request along the given document shapes (listed from the start to the
// clicked end), as the stitch tool builds it from the route finder.
TRouteStitchRequest requestAlong(const std::vector<TKV_Path*>& shapes, TPointF start, TPointF end,
                                 std::optional<float> length) {
    TRouteStitchRequest r;
    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) r.Route.push_back((*it)->createCopy());
    r.StartPoint = start;
    r.EndPoint = end;
    r.HintPoint = shapes.front()->FEndPt;
    r.RouteLength = length;
    return r;
}

TStitchSettings settingsFor(TPitchMode mode, float pitch, double wanted = 10) {
    TStitchSettings s;
    s.PitchMode = mode;
    s.FixedPitch = pitch;
    s.WantedHoleCount = wanted;
    return s;
}

} // namespace

// A straight 100 mm line in the three pitch modes (hand calculation: 100 / 3
// = 33.3 pitches, so a 3 mm walk records 34 points, the last 1 mm short of the
// end; the pitch that divides the line evenly is 100 / 33 = 3.0303).
TEST(HolesAlongRoute, PitchModesOnAHundredMillimetreLine) {
    struct Case {
        const char* name;
        TPitchMode mode;
        float pitch;
        double wanted;
        int holes;
        float lastX;
        float lastTolerance;
        const char* labelKey;
        float labelPitch;
        float labelTolerance;
    };
    const Case cases[] = {
        {"fixed pitch 3", TPitchMode::FixedPitch, 3.0f, 10, 34, 99.0f, 1e-3f, "EstimatedBestPitch", 100.0f / 33.0f, 1e-3f},
        {"best-fitting pitch from 3", TPitchMode::AutoPitch, 3.0f, 10, 34, 100.0f, 1e-4f, "AutoPitch", 100.0f / 33.0f,
         2e-3f},
        {"ten holes wanted", TPitchMode::HoleCount, 3.0f, 10, 10, 100.0f, 0.1f, "AutoPitch", 100.0f / 9.0f, 0.02f},
    };
    for (const Case& c : cases) {
        Drawing d;
        TKV_Path* line = d.line({0, 0}, {100, 0});
        const TRouteStitchRequest req = requestAlong({line}, {0, 0}, {100, 0}, 100.0f);
        THolePlacement p = computeHolesAlongRoute(d.doc, req, settingsFor(c.mode, c.pitch, c.wanted), d.context(), {});
        ASSERT_EQ(p.Error, TStitchError::None) << c.name;
        const std::vector<TPointF> centres = stitchtest::newHoleCentres(p);
        ASSERT_EQ(static_cast<int>(centres.size()), c.holes) << c.name;
        EXPECT_EQ(p.Count, c.holes) << c.name;
        EXPECT_NEAR(centres.front().X, 0.0f, 1e-4) << c.name;
        EXPECT_NEAR(centres.back().X, c.lastX, c.lastTolerance) << c.name;
        for (TPointF q : centres) EXPECT_NEAR(q.Y, 0.0f, 1e-4) << c.name;
        EXPECT_EQ(p.PitchLabelKey, QString::fromLatin1(c.labelKey)) << c.name;
        EXPECT_NEAR(p.Pitch, c.labelPitch, c.labelTolerance) << c.name;
        EXPECT_TRUE(p.ResetsTool) << c.name;
        // Palette style, turned along the line ((1, 0) is -90 degrees from +y).
        EXPECT_EQ(p.NewShapes.front()->FColor, stitchtest::kPaletteColor) << c.name;
        EXPECT_FLOAT_EQ(p.NewShapes.front()->FRotation, -90.0f) << c.name;
    }
}

TEST(HolesAlongRoute, HolesAreLinkedInOrderAndToTheLastStitch) {
    Drawing d;
    TKV_Path* before = d.hole({-3, 0});
    TKV_Path* line = d.line({0, 0}, {30, 0});
    const TRouteStitchRequest req = requestAlong({line}, {0, 0}, {30, 0}, 30.0f);
    THolePlacement p = computeHolesAlongRoute(d.doc, req, settingsFor(TPitchMode::FixedPitch, 3.0f), d.context(),
                                              {before->FID, -1});
    TStitchLinks links{before->FID, -1};
    const std::vector<TKV_Path*> added = applyHolePlacement(d.doc, p, links);
    ASSERT_EQ(added.size(), 11u);
    const std::vector<TKV_Path*> run = stitchtest::followLinks(d.doc, before);
    ASSERT_EQ(run.size(), 12u);
    for (std::size_t i = 1; i < run.size(); ++i) {
        EXPECT_EQ(run[i], added[i - 1]);
        EXPECT_EQ(run[i]->FPrevStitchID, run[i - 1]->FID);
    }
    EXPECT_EQ(links.LastStitchID, added.back()->FID);
    EXPECT_EQ(added.back()->FNextStitchID, -1);
}

TEST(HolesAlongRoute, WantedCountOnANinetyMillimetreRouteStartsAtTenMillimetres) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {90, 0});
    const TRouteStitchRequest req = requestAlong({line}, {0, 0}, {90, 0}, 90.0f);
    THolePlacement p = computeHolesAlongRoute(d.doc, req, settingsFor(TPitchMode::HoleCount, 3.0f, 10), d.context(), {});
    const std::vector<TPointF> centres = stitchtest::newHoleCentres(p);
    ASSERT_EQ(centres.size(), 10u);
    EXPECT_EQ(p.Count, 10);
    EXPECT_NEAR(centres[1].X - centres[0].X, 10.0f, 1e-3);
    EXPECT_NEAR(centres.back().X, 90.0f, 1e-3);
}

TEST(HolesAlongRoute, HoleCountModeWithoutRouteLengthOrWithOneHoleLaysNothing) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {90, 0});
    for (const auto& [length, wanted] : {std::pair<std::optional<float>, double>{std::nullopt, 10.0}, {90.0f, 1.0}}) {
        const TRouteStitchRequest req = requestAlong({line}, {0, 0}, {90, 0}, length);
        const THolePlacement p =
            computeHolesAlongRoute(d.doc, req, settingsFor(TPitchMode::HoleCount, 3.0f, wanted), d.context(), {});
        EXPECT_FALSE(p.changesDocument());
        EXPECT_FALSE(p.ResetsTool);
        EXPECT_EQ(p.Count, -1);
        EXPECT_EQ(p.Error, TStitchError::None);
    }
}

// A hole part-way: the walk ends at the step before it and records the clicked
// end, so holes go from the start to that step plus one on the end.
TEST(HolesAlongRoute, AHoleAlreadyOnTheRouteEndsTheWalkThere) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {30, 0});
    d.hole({15, 0});
    const TRouteStitchRequest req = requestAlong({line}, {0, 0}, {30, 0}, 30.0f);
    const THolePlacement p = computeHolesAlongRoute(d.doc, req, settingsFor(TPitchMode::FixedPitch, 3.0f), d.context(), {});
    const std::vector<TPointF> centres = stitchtest::newHoleCentres(p);
    ASSERT_EQ(centres.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(centres[static_cast<std::size_t>(i)].X, 3.0f * i, 1e-3);
    EXPECT_NEAR(centres.back().X, 30.0f, 1e-4);
}

TEST(HolesAlongRoute, SmartCornerModeLaysAHoleOnTheCorner) {
    Drawing d;
    TKV_Path* a = d.line({0, 0}, {30, 0});
    TKV_Path* b = d.line({30, 0}, {30, 30});
    const TRouteStitchRequest req = requestAlong({a, b}, {0, 0}, {30, 30}, 60.0f);
    TStitchSettings s = settingsFor(TPitchMode::AutoPitch, 4.0f);
    s.CornerMode = kCornerModeSmartCorner;
    s.CornerAngleThreshold = 160.0f;
    const THolePlacement p = computeHolesAlongRoute(d.doc, req, s, d.context(), {});
    const std::vector<TPointF> centres = stitchtest::newHoleCentres(p);
    ASSERT_EQ(centres.size(), 17u);
    EXPECT_EQ(p.Count, 17);
    EXPECT_NEAR(centres[8].X, 30.0f, 1e-4);
    EXPECT_NEAR(centres[8].Y, 0.0f, 1e-4);
    EXPECT_NEAR(p.Pitch, 60.0f / 16.0f, 1e-3);  // chain length over count - 1
    // Corner placements lay in tool style.
    EXPECT_EQ(p.NewShapes.front()->FColor, stitchtest::kToolColor);
}

TEST(HolesAlongRoute, RefusalsAndLimits) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {100, 0});
    const TRouteStitchRequest req = requestAlong({line}, {0, 0}, {100, 0}, 100.0f);

    TStitchSettings zero = settingsFor(TPitchMode::FixedPitch, 0.0f);
    EXPECT_EQ(computeHolesAlongRoute(d.doc, req, zero, d.context(), {}).Error, TStitchError::InvalidSettings);

    TStitchSettings nan = settingsFor(TPitchMode::AutoPitch, std::nanf(""));
    EXPECT_EQ(computeHolesAlongRoute(d.doc, req, nan, d.context(), {}).Error, TStitchError::InvalidSettings);

    TStitchSettings many = settingsFor(TPitchMode::HoleCount, 3.0f, 1e9);
    EXPECT_EQ(computeHolesAlongRoute(d.doc, req, many, d.context(), {}).Error, TStitchError::TooManyHoles);

    TStitchSettings steps = settingsFor(TPitchMode::AutoPitch, 3.0f);
    steps.AutoPitchSteps = 2000000000;
    EXPECT_EQ(computeHolesAlongRoute(d.doc, req, steps, d.context(), {}).Error, TStitchError::InvalidSettings);

    TStitchContext noIron = d.context();
    noIron.Iron.reset();
    EXPECT_EQ(computeHolesAlongRoute(d.doc, req, settingsFor(TPitchMode::FixedPitch, 3.0f), noIron, {}).Error,
              TStitchError::NoIron);

    // A pitch so fine that the walk would pass the position limit before 5 m:
    // 4000 mm at 0.06 mm would take 66,667 positions.
    TKV_Path* longLine = d.line({0, 50}, {4000, 50});
    const TRouteStitchRequest longReq = requestAlong({longLine}, {0, 50}, {4000, 50}, 4000.0f);
    const THolePlacement fine =
        computeHolesAlongRoute(d.doc, longReq, settingsFor(TPitchMode::FixedPitch, 0.06f), d.context(), {});
    EXPECT_EQ(fine.Error, TStitchError::TooManyHoles);
    EXPECT_FALSE(fine.changesDocument());
}

// A walk follows its route to the end however long it is: a 6 m seam gets
// its 1,501 holes, one pitch apart.
TEST(HolesAlongRoute, ARouteOfSixMetresIsWalkedToItsEnd) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {6000, 0});
    const TRouteStitchRequest req = requestAlong({line}, {0, 0}, {6000, 0}, 6000.0f);
    const THolePlacement p = computeHolesAlongRoute(d.doc, req, settingsFor(TPitchMode::FixedPitch, 4.0f), d.context(), {});
    EXPECT_EQ(p.Error, TStitchError::None);
    EXPECT_EQ(p.EndlessLoopTrials, 0);
    const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
    ASSERT_EQ(c.size(), 1501u);
    EXPECT_EQ(p.Count, 1501);
    for (std::size_t i = 1; i < c.size(); ++i) ASSERT_NEAR(c[i].X - c[i - 1].X, 4.0f, 2e-3) << i;
    EXPECT_FLOAT_EQ(c.back().X, 6000.0f);
}

TEST(RouteWalk, ReportsTheFittedPitchAndTheEndGap) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {100, 0});
    std::vector<TKV_Path*> route{line};
    THolePlacer placer(d.doc, d.context(), {});
    TRouteWalker walker(d.doc, route, placer);
    float gap = 0.0f;
    bool ambiguous = true;
    std::vector<TPointF> pts, dirs;
    // 4 mm: 25 points, the last 4 mm short of the end (d = w), then the end recorded.
    const float r4 = walker.walkRouteWithPitch({0, 0}, {100, 0}, {100, 0}, 4.0f, gap, pts, dirs, ambiguous, false);
    EXPECT_FALSE(ambiguous);
    EXPECT_NEAR(r4, 4.0f, 1e-3);
    // 7 mm: points 0 ... 98 (15), end 2 mm away (below 3.5): 2 / 14 + 7.
    const float r7 = walker.walkRouteWithPitch({0, 0}, {100, 0}, {100, 0}, 7.0f, gap, pts, dirs, ambiguous, false);
    EXPECT_EQ(pts.size(), 15u);
    EXPECT_NEAR(r7, 7.0f + 2.0f / 14.0f, 1e-3);
    EXPECT_NEAR(gap, 2.0f, 1e-3);
    // 6 mm: points 0 ... 96 (17), end 4 mm away (at least 3): 6 - 2 / 17, end recorded, gap |4 - 6|.
    const float r6 = walker.walkRouteWithPitch({0, 0}, {100, 0}, {100, 0}, 6.0f, gap, pts, dirs, ambiguous, false);
    EXPECT_EQ(pts.size(), 18u);
    EXPECT_NEAR(r6, 6.0f - 2.0f / 17.0f, 1e-3);
    EXPECT_NEAR(gap, 2.0f, 1e-3);
    EXPECT_EQ(pts.back(), TPointF(100, 0));
    EXPECT_EQ(dirs.back(), TPointF(1, 0));
}

// A short piece before a corner: the pitch circle meets the corner point on
// both the short piece and the next one. Looking at the short piece's crossing
// must not make the walk take the shape it moves onto for one it has left.
TEST(RouteWalk, AShortPieceBeforeACornerDoesNotStopTheWalk) {
    Drawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    TKV_Path* b = d.line({10, 0}, {12, 0});
    TKV_Path* c = d.line({12, 0}, {12, 20});
    const TRouteStitchRequest req = requestAlong({a, b, c}, {0, 0}, {12, 20}, 32.0f);
    const THolePlacement p = computeHolesAlongRoute(d.doc, req, settingsFor(TPitchMode::FixedPitch, 4.0f), d.context(), {});
    EXPECT_EQ(stitchtest::newHoleCentres(p),
              (std::vector<TPointF>{{0, 0}, {4, 0}, {8, 0}, {12, 0}, {12, 4}, {12, 8}, {12, 12}, {12, 16}, {12, 20}}));
}

// Two rows of 2 mm lines, shallow arcs and Bezier curves joined by straight
// turns: where a step lands on a right-angled turn, the next crossing lies
// straight across from the heading, and the rounding of the step's point
// must not make it count as behind (the walk would end at the turn).
TEST(RouteWalk, ARightAngledTurnAfterCurvedPiecesIsWalkedRound) {
    Drawing d;
    std::vector<TKV_Path*> pieces;
    TPointF at{0, 0};
    for (int i = 0; i < 210; ++i) {
        const int row = i / 100, col = i % 100;
        const TPointF next = col == 99 ? TPointF(at.X, at.Y + 6.0f) : TPointF(at.X + (row % 2 == 0 ? 2.0f : -2.0f), at.Y);
        auto s = d.newShape();
        if (col == 99 || i % 3 == 0) {
            s->drawLinePath(at, next);
        } else if (i % 3 == 1) {
            const TPointF dir = (next - at) / 2.0f, normal{-dir.Y, dir.X};
            const TPointF centre = (at + next) / 2.0f + normal * std::sqrt(15.0f);  // radius 4 over a 2 mm chord
            const TPointF u = at - centre, v = next - centre;
            const double sweep = std::atan2(double(u.X) * v.Y - double(u.Y) * v.X, double(u.X) * v.X + double(u.Y) * v.Y);
            s->drawArcPath(centre, {4, 4}, at, next, static_cast<float>(sweep * 180.0 / std::numbers::pi));
        } else {
            const TPointF dd = next - at, normal{-dd.Y * 0.1f, dd.X * 0.1f};
            s->drawBezierPath(at, at + dd / 3.0f + normal, at + dd * (2.0f / 3.0f) - normal, next);
        }
        pieces.push_back(d.add(std::move(s)));
        at = next;
    }
    const TRouteStitchRequest req = requestAlong(pieces, {0, 0}, at, 430.0f);
    const THolePlacement p = computeHolesAlongRoute(d.doc, req, settingsFor(TPitchMode::FixedPitch, 2.0f), d.context(), {});
    const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
    // About one hole per 2 mm of the 430 mm route, evenly to the end.
    EXPECT_GE(c.size(), 210u);
    for (std::size_t i = 1; i + 1 < c.size(); ++i) EXPECT_NEAR(calcDistance(c[i - 1], c[i]), 2.0f, 1e-3) << i;
    EXPECT_EQ(c.back(), at);
}

TEST(RouteWalk, TryStitchPlacementKeepsTheSmallerGap) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {100, 0});
    std::vector<TKV_Path*> route{line};
    THolePlacer placer(d.doc, d.context(), {});
    TRouteWalker walker(d.doc, route, placer);
    TRouteTrial t;
    t.StartPoint = {0, 0};
    t.EndPoint = {100, 0};
    t.HintPoint = {100, 0};
    t.TrialPitch = 7.0f;   // gap 2
    tryStitchPlacement(walker, t);
    EXPECT_EQ(t.BestCount, 15);
    t.TrialPitch = 6.0f;   // gap 2 again: not smaller, not kept
    tryStitchPlacement(walker, t);
    EXPECT_EQ(t.BestCount, 15);
    t.TrialPitch = 5.0f;   // ends exactly: gap 0
    tryStitchPlacement(walker, t);
    EXPECT_EQ(t.BestCount, 21);
    EXPECT_NEAR(t.BestGap, 0.0f, 1e-3);
    EXPECT_NEAR(t.BestPitch, 5.0f, 1e-3);
}

TEST(RouteRequest, ReadsTheRouteBackFromTheClickedVertex) {
    Drawing d;
    d.line({0, 0}, {40, 0});
    d.line({40, 0}, {40, 30});
    TVertexNetwork net(d.doc, d.intersections);
    ASSERT_TRUE(net.dpConnect({0, 0}, {40, 30}));
    ASSERT_NE(net.FEndVertex, nullptr);
    const TRouteStitchRequest r = makeRouteStitchRequest(net, *net.FEndVertex, {40, 30}, {0, 0}, {0, 0});
    ASSERT_EQ(r.Route.size(), 2u);
    // From the clicked end back to the start.
    EXPECT_TRUE(r.Route[0]->hasSameEndPoints(*d.doc[1]));
    EXPECT_TRUE(r.Route[1]->hasSameEndPoints(*d.doc[0]));
    EXPECT_EQ(r.HintPoint, TPointF(40, 0));
    ASSERT_TRUE(r.RouteLength.has_value());
    EXPECT_NEAR(*r.RouteLength, 70.0f, 1e-3);
}
