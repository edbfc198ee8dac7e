// Offsetting a chain as one outline: the side, corners extended, cut back or
// bridged, closed loops, pieces that drop out, and the steps the joins use.
// Expected points are worked by hand from the construction (offset lines,
// meeting points of tangents); tolerances allow for single precision.
#include "geometry/uOffsetChain.h"

#include "common/ExactOutline.h"
#include "common/ShapeFixtures.h"
#include "model/UKorvel_document.h"
#include "model/uBezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ShapePtr = std::unique_ptr<TKV_Path>;

ShapePtr newShape() { return std::make_unique<TKV_Path>(2, 0xFF00FF00u, 1.5f, TStrokeDash::Solid, 7); }

ShapePtr line(TPointF a, TPointF b) {
    auto s = newShape();
    s->drawLinePath(a, b);
    return s;
}

ShapePtr bezier(TPointF a, TPointF b, TPointF c, TPointF d) {
    auto s = newShape();
    s->drawBezierPath(a, b, c, d);
    return s;
}

// A straight Bezier from a along dir (unit), 10 long, handles at 3 and 7.
ShapePtr straightBezier(TPointF a, TPointF dir) {
    return bezier(a, a + dir * 3.0f, a + dir * 7.0f, a + dir * 10.0f);
}

ShapePtr arc(TPointF c, float r, float startDeg, float sweep) {
    auto s = newShape();
    shape_test::drawArcAt(*s, c, r, startDeg, sweep);
    return s;
}

std::vector<TKV_Path*> raw(const std::vector<ShapePtr>& shapes) {
    std::vector<TKV_Path*> r;
    for (const auto& s : shapes) r.push_back(s.get());
    return r;
}

template <typename... S>
std::vector<ShapePtr> chainOf(S... shapes) {
    std::vector<ShapePtr> v;
    (v.push_back(std::move(shapes)), ...);
    return v;
}

const TOffsetShapeMaker kPreview{};

struct Seg {
    TPointF a, b;
};

::testing::AssertionResult isLine(const TKV_Path& s, Seg want, float tol = 1e-4f) {
    if (s.FShapeType != ShapeTypes::Line) return ::testing::AssertionFailure() << "type " << s.FShapeType.toStdString();
    auto near = [tol](TPointF p, TPointF q) { return std::fabs(p.X - q.X) <= tol && std::fabs(p.Y - q.Y) <= tol; };
    if (near(s.FStartPt, want.a) && near(s.FEndPt, want.b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "line (" << s.FStartPt.X << "," << s.FStartPt.Y << ")-(" << s.FEndPt.X
                                         << "," << s.FEndPt.Y << ") wanted (" << want.a.X << "," << want.a.Y << ")-("
                                         << want.b.X << "," << want.b.Y << ")";
}

void expectNear(TPointF p, TPointF q, float tol, const std::string& what = {}) {
    EXPECT_NEAR(p.X, q.X, tol) << what;
    EXPECT_NEAR(p.Y, q.Y, tol) << what;
}

} // namespace

// Corners of lines: extended outward, cut back inward; closed squares both ways; an open square.
TEST(SmartOffsetChain, LineCornersMeetAtTheOffsetLinesCrossing) {
    struct Case {
        const char* name;
        std::vector<TPointF> corners; // the chain's points in order
        TPointF direction;
        bool closed;
        std::vector<Seg> want;
    };
    const std::vector<TPointF> L{{0, 0}, {10, 0}, {10, 10}};
    const std::vector<TPointF> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const Case cases[] = {
        {"outer corner extended", L, {5, -5}, false, {{{0, -3}, {13, -3}}, {{13, -3}, {13, 10}}}},
        {"inner corner cut back", L, {5, 5}, false, {{{0, 3}, {7, 3}}, {{7, 3}, {7, 10}}}},
        {"closed square inward",
         square,
         {5, 5},
         true,
         {{{3, 3}, {7, 3}}, {{7, 3}, {7, 7}}, {{7, 7}, {3, 7}}, {{3, 7}, {3, 3}}}},
        {"closed square outward",
         square,
         {20, 5},
         true,
         {{{-3, -3}, {13, -3}}, {{13, -3}, {13, 13}}, {{13, 13}, {-3, 13}}, {{-3, 13}, {-3, -3}}}},
        // Not closed: the first and last pieces are not joined, but where each
        // comes within the distance of the other (x < 3, y < 3) it is cut
        // away: their free ends meet where they cross.
        {"square passed as open",
         square,
         {5, 5},
         false,
         {{{3, 3}, {7, 3}}, {{7, 3}, {7, 7}}, {{7, 7}, {3, 7}}, {{3, 7}, {3, 3}}}},
    };
    for (const Case& c : cases) {
        std::vector<ShapePtr> pieces;
        for (std::size_t i = 0; i + 1 < c.corners.size(); ++i) pieces.push_back(line(c.corners[i], c.corners[i + 1]));
        const auto result = smartOffsetChain(raw(pieces), c.direction, c.closed, 3.0f, kPreview);
        ASSERT_EQ(result.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < result.size(); ++i) EXPECT_TRUE(isLine(*result[i], c.want[i])) << c.name << " " << i;
    }
}

TEST(SmartOffsetChain, PiecesThatCannotBeOffsetDropOutAndTheirNeighboursMeet) {
    // A zero-length line between two lines.
    {
        auto pieces = chainOf(line({0, 0}, {10, 0}), line({10, 0}, {10, 0}), line({10, 0}, {10, 10}));
        const auto r = smartOffsetChain(raw(pieces), {5, -5}, false, 3.0f, kPreview);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_TRUE(isLine(*r[0], {{0, -3}, {13, -3}}));
        EXPECT_TRUE(isLine(*r[1], {{13, -3}, {13, 10}}));
    }
    // An arc of radius 2 bulging toward +y, offset inward by 3 (toward -y):
    // it drops, and the two collinear lines are joined round the circles of
    // radius 3 about the arc's ends, which meet at (0, -sqrt(5)): a straight
    // bridge at y = -3 would lie 3 - sqrt(5) = 0.76 beyond the margin.
    {
        auto pieces = chainOf(line({-10, 0}, {-2, 0}), arc({0, 0}, 2, 180, -180), line({2, 0}, {10, 0}));
        const auto r = smartOffsetChain(raw(pieces), {0, -5}, false, 3.0f, kPreview);
        ASSERT_EQ(r.size(), 4u);
        EXPECT_TRUE(isLine(*r[0], {{-10, -3}, {-2, -3}}));
        const float meet = -std::sqrt(5.0f);
        for (int k : {1, 2}) {
            ASSERT_EQ(r[k]->FShapeType, ShapeTypes::Arc) << k;
            EXPECT_NEAR(r[k]->FWidth, 3.0f, 1e-5f) << k;
            expectNear(r[k]->FCenter, {k == 1 ? -2.0f : 2.0f, 0.0f}, 1e-5f);
        }
        expectNear(r[1]->FStartPt, {-2, -3}, 1e-5f);
        expectNear(r[1]->FEndPt, {0, meet}, 1e-5f);
        expectNear(r[2]->FStartPt, {0, meet}, 1e-5f);
        expectNear(r[2]->FEndPt, {2, -3}, 1e-5f);
        EXPECT_TRUE(isLine(*r[3], {{2, -3}, {10, -3}}));
        // The other side enlarges the arc to radius 5 and keeps all three.
        const auto outward = smartOffsetChain(raw(pieces), {0, 5}, false, 3.0f, kPreview);
        ASSERT_EQ(outward.size(), 3u);
        EXPECT_EQ(outward[1]->FShapeType, ShapeTypes::Arc);
        EXPECT_FLOAT_EQ(outward[1]->FWidth, 5.0f);
    }
    // Every piece gone, and an empty chain: nothing.
    {
        auto pieces = chainOf(line({1, 1}, {1, 1}));
        EXPECT_TRUE(smartOffsetChain(raw(pieces), {0, 0}, false, 3.0f, kPreview).empty());
        EXPECT_TRUE(smartOffsetChain({}, {0, 0}, true, 3.0f, kPreview).empty());
    }
}

TEST(SmartOffsetChain, EachResultNamesThePieceItComesFrom) {
    struct Case {
        const char* what;
        std::vector<ShapePtr> pieces;
        TPointF direction;
        float distance;
        std::vector<std::size_t> sources;
    };
    std::vector<Case> cases;
    // The arcs round its ends follow the line before it.
    cases.push_back({"the arc between two lines drops out",
                     chainOf(line({-10, 0}, {-2, 0}), arc({0, 0}, 2, 180, -180), line({2, 0}, {10, 0})),
                     {0, -5}, 3.0f, {0, 0, 0, 2}});
    cases.push_back({"every piece stays", chainOf(line({-10, 0}, {-2, 0}), arc({0, 0}, 2, 180, -180), line({2, 0}, {10, 0})),
                     {0, 5}, 3.0f, {0, 1, 2}});
    cases.push_back({"a zero-length line in the middle", chainOf(line({0, 0}, {10, 0}), line({10, 0}, {10, 0}), line({10, 0}, {10, 10})),
                     {5, -5}, 3.0f, {0, 2}});
    // The outer corner of a line into a curve: two join lines follow the line.
    cases.push_back({"join lines follow the piece before them",
                     chainOf(line({0, 0}, {10, 0}), straightBezier({10, 0}, {0, 1})), {5, -5}, 2.0f, {0, 0, 0, 1}});
    for (Case& c : cases) {
        std::vector<std::size_t> sources{99};
        const auto r = smartOffsetChain(raw(c.pieces), c.direction, false, c.distance, kPreview, &sources);
        EXPECT_EQ(sources, c.sources) << c.what;
        ASSERT_EQ(r.size(), sources.size()) << c.what;
        // The first shape of each source is its offset, of its type; what
        // follows it from the same source is a join.
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (i == 0 || sources[i] != sources[i - 1]) {
                EXPECT_EQ(r[i]->FShapeType, c.pieces[sources[i]]->FShapeType) << c.what << " " << i;
            }
        }
    }
}

// Inward deeper than the loop is wide nothing keeps the distance inside it:
// no offset, rather than its pieces' offsets running out past the far side.
// Outward the same loop gives one closed outline.
TEST(SmartOffsetChain, AnInwardOffsetDeeperThanTheLoopMakesNothing) {
    const auto triangle = [] {
        return chainOf(line({2.18f, -0.34f}, {-0.07f, -0.53f}), line({-0.07f, -0.53f}, {1.48f, -3.09f}),
                       line({1.48f, -3.09f}, {2.18f, -0.34f}));
    };
    for (const float d : {1.0f, 2.5f, 9.8f}) {
        auto pieces = triangle();
        EXPECT_TRUE(smartOffsetChain(raw(pieces), {1.2f, -1.3f}, true, d, kPreview).empty()) << d;
        const auto outward = smartOffsetChain(raw(pieces), {50, 50}, true, d, kPreview);
        ASSERT_FALSE(outward.empty()) << d;
        EXPECT_NEAR(calcDistance(outward.back()->FEndPt, outward.front()->FStartPt), 0.0f, 1e-4f) << d;
    }
}

TEST(SmartOffsetChain, AClosedJoinOfAnOpenChainLeavesNoLinesWithoutLength) {
    // Two collinear lines offered as a loop: the closing join pulls the free
    // ends onto the middle, and lines left without length are no result.
    auto pieces = chainOf(line({0, 0}, {10, 0}), line({10, 0}, {20, 0}), line({20, 0}, {20, 10}));
    std::vector<std::size_t> sources;
    const auto r = smartOffsetChain(raw(pieces), {5, -5}, true, 3.0f, kPreview, &sources);
    ASSERT_EQ(r.size(), sources.size());
    for (const auto& s : r)
        EXPECT_GT(calcDistance(s->FStartPt, s->FEndPt), 1e-4f) << s->FStartPt.X << "," << s->FStartPt.Y;
}

TEST(SmartOffsetChain, DistanceZeroCopiesEveryPieceInPlace) {
    auto pieces = chainOf(line({0, 0}, {10, 0}), bezier({10, 0}, {14, 0}, {16, 4}, {16, 10}),
                          arc({10, 10}, 6, 0, 90), line({10, 16}, {0, 0}));
    const auto r = smartOffsetChain(raw(pieces), {5, 5}, true, 0.0f, kPreview);
    ASSERT_EQ(r.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i]->FShapeType, pieces[i]->FShapeType) << i;
        expectNear(r[i]->FStartPt, pieces[i]->FStartPt, 1e-4f, "start " + std::to_string(i));
        expectNear(r[i]->FEndPt, pieces[i]->FEndPt, 1e-4f, "end " + std::to_string(i));
    }
    // The refitted curve runs through its own points (OffsetCubicBezier at 0).
    expectNear(r[1]->FBezierCp1, pieces[1]->FBezierCp1, 1e-3f, "cp1");
    expectNear(r[1]->FBezierCp2, pieces[1]->FBezierCp2, 1e-3f, "cp2");
}

TEST(SmartOffsetChain, OnePieceMarkedClosedIsOffsetAsOpen) {
    auto pieces = chainOf(line({0, 0}, {10, 0}));
    // A closed single piece would have no inside; the first-piece rule decides.
    const auto below = smartOffsetChain(raw(pieces), {5, -1}, true, 2.0f, kPreview);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_TRUE(isLine(*below[0], {{0, -2}, {10, -2}}));
    const auto above = smartOffsetChain(raw(pieces), {5, 1}, true, 2.0f, kPreview);
    EXPECT_TRUE(isLine(*above[0], {{0, 2}, {10, 2}}));
}

TEST(SmartOffsetChain, OuterCornerWithABezierGetsJoinLinesThroughTheTangentsMeetingPoint) {
    // A line along +x, then a straight Bezier turning up; offset 2 outward (-y, +x).
    auto pieces = chainOf(line({0, 0}, {10, 0}), straightBezier({10, 0}, {0, 1}));
    const auto r = smartOffsetChain(raw(pieces), {5, -5}, false, 2.0f, kPreview);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_TRUE(isLine(*r[0], {{0, -2}, {10, -2}}));
    EXPECT_TRUE(isLine(*r[1], {{10, -2}, {12, -2}}));
    EXPECT_TRUE(isLine(*r[2], {{12, -2}, {12, 0}}));
    EXPECT_EQ(r[3]->FShapeType, ShapeTypes::Bezier);
    expectNear(r[3]->FStartPt, {12, 0}, 1e-4f);
    expectNear(r[3]->FEndPt, {12, 10}, 1e-4f);
}

TEST(SmartOffsetChain, HairpinCornerBeyondTheReachGoesRoundTheCornerAtTheDistance) {
    // Turning back by 170 degrees: the tangents meet 1 / tan(5 deg) = 11.4 past
    // the ends, beyond the reach of 10 x 1; by 160 degrees 5.7, within it. A
    // straight bridge between the two ends would pass 0.09 from the corner:
    // beyond the reach the corner is gone round by three lines touching the
    // circle of radius 1 about it (at both ends and halfway).
    struct Case {
        float turnDeg;
        std::size_t joins;
    };
    for (const Case c : {Case{170.0f, 3}, Case{160.0f, 2}}) {
        const double a = c.turnDeg * M_PI / 180.0;
        const TPointF dir(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
        auto pieces = chainOf(line({0, 0}, {10, 0}), straightBezier({10, 0}, dir));
        const auto r = smartOffsetChain(raw(pieces), {5, -5}, false, 1.0f, kPreview);
        ASSERT_EQ(r.size(), 2 + c.joins) << c.turnDeg;
        // The Bezier's offset starts at its start moved by 1 along (T.y, -T.x).
        const TPointF b(10.0f + dir.Y, -dir.X);
        expectNear(r[1]->FStartPt, {10, -1}, 1e-4f, "first join starts at the line's end");
        expectNear(r.back()->FStartPt, b, 1e-4f, "bezier start");
        expectNear(r[c.joins]->FEndPt, b, 1e-4f, "last join ends at the curve");
        for (std::size_t i = 1; i <= c.joins; ++i) {
            ASSERT_EQ(r[i]->FShapeType, ShapeTypes::Line) << c.turnDeg;
            EXPECT_TRUE(r[i - 1]->FEndPt.identicalTo(r[i]->FStartPt)) << c.turnDeg << " " << i;
            // No point of a join line comes nearer to the corner than the distance.
            const exact_outline::Outline corner = [] {
                exact_outline::Outline o;
                o.line({10, 0}, {10, 0});
                return o;
            }();
            exact_outline::Outline join;
            join.line({r[i]->FStartPt.X, r[i]->FStartPt.Y}, {r[i]->FEndPt.X, r[i]->FEndPt.Y});
            for (const exact_outline::Pt& p : join.samples(1)) EXPECT_GE(corner.distance(p), 1.0 - 1e-4) << c.turnDeg;
            const double t = 0.5;
            const TPointF mid = r[i]->FStartPt + (r[i]->FEndPt - r[i]->FStartPt) * float(t);
            EXPECT_GE(calcDistance(mid, {10, 0}), 1.0f - 1e-4f) << c.turnDeg << " " << i;
        }
    }
}

TEST(SmartOffsetChain, InnerCornerWithABezierIsCutAtTheCrossing) {
    // The same corner offset inward by 2: the line stops at x = 8, the curve at y = 2.
    auto pieces = chainOf(line({0, 0}, {10, 0}), straightBezier({10, 0}, {0, 1}));
    const auto r = smartOffsetChain(raw(pieces), {5, 5}, false, 2.0f, kPreview);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(isLine(*r[0], {{0, 2}, {8, 2}}));
    EXPECT_EQ(r[1]->FShapeType, ShapeTypes::Bezier);
    // The curve is cut at its own nearest point, sampled in steps of 0.0001 of t.
    expectNear(r[1]->FStartPt, {8, 2}, 2e-3f, "cut");
    expectNear(r[1]->FEndPt, {8, 10}, 1e-4f, "end");
}

TEST(SmartOffsetChain, InnerCornerFromAnArcIntoABezierIsCutNotBridged) {
    // Arc of radius 10 from (10,0) to (0,10), then straight up. Outward by 3
    // the arc grows to 13 and the curve moves to x = 3: the two cross at
    // (3, sqrt(13^2 - 3^2)) = (3, 12.649), an inner corner that must be cut.
    auto pieces = chainOf(arc({0, 0}, 10, 0, 90), straightBezier({0, 10}, {0, 1}));
    const auto r = smartOffsetChain(raw(pieces), {20, 0}, false, 3.0f, kPreview);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]->FShapeType, ShapeTypes::Arc);
    EXPECT_FLOAT_EQ(r[0]->FWidth, 13.0f);
    // The crossing lies on the arc's 40-segment chord: within 0.02 of the circle.
    expectNear(r[0]->FEndPt, {3.0f, 12.649f}, 0.03f, "arc end");
    expectNear(r[1]->FStartPt, r[0]->FEndPt, 2e-3f, "curve start");
    EXPECT_NEAR(r[0]->FSweepAngle, std::atan2(12.649, 3.0) * 180.0 / M_PI, 0.1);
}

TEST(SmartOffsetChain, CommitShapesTakeTheStyleAndNewIdsPreviewShapesAreTemporary) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    doc.FLastID = 100;
    auto pieces = chainOf(line({0, 0}, {10, 0}), straightBezier({10, 0}, {0, 1}));
    const TShapeStyle style{5, 0xFF123456u, 0.7f, TStrokeDash::Dot};
    const auto committed = smartOffsetChain(raw(pieces), {5, -5}, false, 2.0f, {false, style, &doc});
    ASSERT_EQ(committed.size(), 4u);
    for (const auto& s : committed) {
        EXPECT_GT(s->FID, 100);
        EXPECT_EQ(s->FPalletIndex, 5);
        EXPECT_EQ(s->FColor, 0xFF123456u);
        EXPECT_EQ(s->FThickness, 0.7f);
        EXPECT_EQ(s->FDash, TStrokeDash::Dot);
    }
    EXPECT_EQ(doc.count(), 0);
    const int last = doc.FLastID;
    const auto preview = smartOffsetChain(raw(pieces), {5, -5}, false, 2.0f, {true, style, &doc});
    ASSERT_EQ(preview.size(), committed.size());
    for (std::size_t i = 0; i < preview.size(); ++i) {
        EXPECT_EQ(preview[i]->FID, -1);
        EXPECT_TRUE(preview[i]->FData.identicalTo(committed[i]->FData)) << i; // one routine, same geometry
    }
    EXPECT_EQ(doc.FLastID, last);
    // The chain itself is never changed.
    EXPECT_TRUE(isLine(*pieces[0], {{0, 0}, {10, 0}}));
}

TEST(SmartOffsetChain, ClosedChainSideFollowsInsideAndOutside) {
    // A closed loop of line, Bezier, arc and line; a direction point inside
    // shrinks it, one outside grows it, whichever way the loop runs.
    auto build = [](bool reversed) {
        std::vector<ShapePtr> v = chainOf(line({0, 0}, {20, 0}), bezier({20, 0}, {24, 4}, {24, 10}, {20, 14}),
                                          arc({10, 14}, 10, 0, 180), line({0, 14}, {0, 0}));
        if (reversed) {
            std::vector<ShapePtr> r;
            for (auto it = v.rbegin(); it != v.rend(); ++it) {
                (*it)->reversePath();
                r.push_back(std::move(*it));
            }
            return r;
        }
        return v;
    };
    for (bool reversed : {false, true}) {
        auto pieces = build(reversed);
        const auto inward = smartOffsetChain(raw(pieces), {10, 7}, true, 1.0f, kPreview);
        const auto outward = smartOffsetChain(raw(pieces), {10, -30}, true, 1.0f, kPreview);
        auto arcRadius = [](const TOffsetShapes& r) {
            for (const auto& s : r)
                if (s->FShapeType == ShapeTypes::Arc) return s->FWidth;
            return 0.0f;
        };
        EXPECT_FLOAT_EQ(arcRadius(inward), 9.0f) << reversed;
        EXPECT_FLOAT_EQ(arcRadius(outward), 11.0f) << reversed;
        // The loop closes: every piece's end meets the next one's start.
        for (const TOffsetShapes* r : {&inward, &outward}) {
            for (std::size_t i = 0; i < r->size(); ++i) {
                const TKV_Path& a = *(*r)[i];
                const TKV_Path& b = *(*r)[(i + 1) % r->size()];
                expectNear(a.FEndPt, b.FStartPt, 0.02f, "joint " + std::to_string(i));
            }
        }
    }
}

// ---- Steps -------------------------------------------------------------------------------

TEST(OffsetChainSteps, PolygonsAndHalfLength) {
    const std::vector<TPointF> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(isPointInPolygon({5, 5}, square));
    EXPECT_FALSE(isPointInPolygon({15, 5}, square));
    EXPECT_FALSE(isPointInPolygon({5, 5}, {{0, 0}, {10, 0}}));

    auto pieces = chainOf(line({0, 0}, {10, 0}), line({10, 0}, {10, 10}), line({10, 10}, {0, 0}));
    EXPECT_EQ(chainOutlinePolygon(raw(pieces)).size(), 4u); // joints not repeated, the loop's end kept

    expectNear(pointAtHalfLength(*line({0, 0}, {10, 0})), {5, 0}, 1e-5f);
    expectNear(pointAtHalfLength(*line({3, 4}, {3, 4})), {3, 4}, 0.0f);
    const TPointF mid = pointAtHalfLength(*arc({0, 0}, 10, 0, 180));
    EXPECT_NEAR(std::hypot(mid.X, mid.Y), 10.0, 0.05);
    EXPECT_NEAR(mid.X, 0.0, 0.1);

    expectNear(projectOntoCircle({3, 4}, {0, 0}, 10), {6, 8}, 1e-5f);
    expectNear(projectOntoCircle({1, 1}, {1, 1}, 2), {3, 1}, 0.0f);
}

TEST(OffsetChainSteps, ArcEndsMoveAlongTheCircle) {
    auto a = arc({0, 0}, 10, 0, 90);
    moveArcEndTo(*a, {10 * std::cos(float(M_PI / 3)), 10 * std::sin(float(M_PI / 3))});
    EXPECT_NEAR(a->FSweepAngle, 60.0, 1e-3);
    moveArcStartTo(*a, {0, -10}); // the start moves back by 90 degrees
    EXPECT_NEAR(a->FSweepAngle, 150.0, 1e-3);
    expectNear(a->FStartPt, {0, -10}, 0.0f);
}

// ---- Curves keep the margin -------------------------------------------------------------

namespace {

// A pouch: its flap a curve from (120,30) over y = 75 down to (0,30), closed
// by three straight sides below it.
std::vector<ShapePtr> pouch() {
    return chainOf(bezier({120, 30}, {110, 75}, {10, 75}, {0, 30}), line({0, 30}, {0, -40}),
                   line({0, -40}, {120, -40}), line({120, -40}, {120, 30}));
}

exact_outline::Outline exactOf(const std::vector<TKV_Path*>& shapes) {
    exact_outline::Outline o;
    for (const TKV_Path* s : shapes) o.shape(*s);
    return o;
}

// The largest amount by which the result's points (sampled along each shape's
// own definition, at least aPerShape a shape) miss the margin from the outline.
double worstMarginError(const std::vector<TKV_Path*>& result, const exact_outline::Outline& outline, double margin,
                        int& checked) {
    double worst = 0.0;
    for (const TKV_Path* s : result) {
        const exact_outline::Outline own = exactOf({const_cast<TKV_Path*>(s)});
        for (const exact_outline::Pt& p : own.samples(400)) {
            worst = std::max(worst, std::fabs(outline.distance(p) - margin));
            ++checked;
        }
    }
    return worst;
}

} // namespace

TEST(SmartOffsetChain, ThePouchFlapsStitchLineKeepsItsMarginEverywhere) {
    const auto pieces = pouch();
    const std::vector<TKV_Path*> chain = raw(pieces);
    const TOffsetShapes r = smartOffsetChain(chain, {60, 0}, true, 4.0f, kPreview);
    std::vector<TKV_Path*> result;
    for (const auto& s : r) result.push_back(s.get());
    ASSERT_GE(result.size(), 5u) << "the flap's offset takes more than one curve";
    // A closed outline: every shape ends where the next starts.
    for (std::size_t i = 0; i < result.size(); ++i)
        expectNear(result[i]->FEndPt, result[(i + 1) % result.size()]->FStartPt, 1e-3f, std::to_string(i));
    // Inward from a convex outline every point of the stitch line, corners
    // included, lies 4 mm from the outline.
    int checked = 0;
    const double worst = worstMarginError(result, exactOf(chain), 4.0, checked);
    EXPECT_GE(checked, 200);
    EXPECT_LE(worst, kCurveOffsetToleranceMm);
}

TEST(SmartOffsetChain, AnInnerCornerCrossingBeyondTheFirstPieceOfACurvesOffsetIsFound) {
    // The flap alone, open, followed by a line that turns back sharply inside:
    // the crossing of the two offsets lies well inside the curve's offset.
    auto pieces = chainOf(bezier({120, 30}, {110, 75}, {10, 75}, {0, 30}), line({0, 30}, {40, 10}));
    const TOffsetShapes r = smartOffsetChain(raw(pieces), {60, 40}, false, 4.0f, kPreview);
    ASSERT_GE(r.size(), 2u);
    const TKV_Path& last = *r.back();
    ASSERT_EQ(last.FShapeType, ShapeTypes::Line);
    // The two offsets meet: the last curve piece ends where the line's offset starts.
    expectNear(r[r.size() - 2]->FEndPt, last.FStartPt, 1e-3f);
    int checked = 0;
    std::vector<TKV_Path*> result;
    for (const auto& s : r) result.push_back(s.get());
    EXPECT_LE(worstMarginError(result, exactOf(raw(pieces)), 4.0, checked), kCurveOffsetToleranceMm);
}
