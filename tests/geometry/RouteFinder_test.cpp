// The route finder along existing outlines: route lengths over joined shapes
// and crossings, the shorter way round a closed outline and its cut copy in
// two pieces, where shapes join and where they do not, the order of ties, a
// long chain built without deep recursion, and routes along true ellipses.
#include "geometry/UPathConnection.h"
#include "geometry/uIntersectionUpkeep.h"

#include "common/ShapeFixtures.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using ShapePtr = std::unique_ptr<TKV_Path>;

ShapePtr newShape(int id) { return std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id); }

// A drawing and its crossing list, built by hand or by the full recalculation.
struct Drawing {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TIntersections crossings;

    ~Drawing() { crossings.clear(); } // records leave before their shapes

    TKV_Path* add(ShapePtr s) {
        TKV_Path* raw = s.get();
        doc.add(std::move(s), 0);
        return raw;
    }
    TKV_Path* line(TPointF a, TPointF b) {
        auto s = newShape(doc.getNextID());
        s->drawLinePath(a, b);
        return add(std::move(s));
    }
    TKV_Path* circle(TPointF c, float diameter) {
        auto s = newShape(doc.getNextID());
        s->drawEllipsePath(c, diameter, diameter);
        return add(std::move(s));
    }
    TKV_Path* arc(TPointF c, float r, float startDeg, float sweep) {
        auto s = newShape(doc.getNextID());
        shape_test::drawArcAt(*s, c, r, startDeg, sweep);
        return add(std::move(s));
    }
    // A free outline ("OTHER") through the points, starting and ending where
    // the first and last point lie.
    TKV_Path* polyline(const std::vector<TPointF>& pts) {
        auto s = newShape(doc.getNextID());
        for (std::size_t i = 0; i < pts.size(); ++i) i == 0 ? s->FData.moveTo(pts[i]) : s->FData.lineTo(pts[i]);
        if (!pts.empty()) {
            s->FStartPt = pts.front();
            s->FEndPt = pts.back();
        }
        return add(std::move(s));
    }
    void crossing(TPointF p, TKV_Path* a, TKV_Path* b) {
        auto r = std::make_unique<TIntersection>(p, a, b);
        r->FIsCrossing = true;
        crossings.Add(r);
    }
    void recalc() { recalcAllIntersections(doc, crossings); }
};

// Walks the route from v back to the start, collecting the vertices; stops
// after as many steps as the graph has vertices, so a cycle cannot hang the test.
std::vector<const TRouteVertex*> routeBack(const TVertexNetwork& net, const TRouteVertex* v) {
    std::vector<const TRouteVertex*> r;
    for (int steps = 0; v && steps <= net.count(); ++steps) {
        r.push_back(v);
        if (!v->FMinDistJoint) break;
        v = v->FMinDistFromVertex;
    }
    return r;
}

float outlineLength(const TKV_Path& s) {
    float total = 0.0f;
    TPointF cur;
    for (const TPathPoint& p : s.FData.points()) {
        if (p.Kind == TPathPointKind::LineTo) total += calcDistance(cur, p.Point);
        cur = p.Point;
    }
    return total;
}

int countKind(const TKV_Path& s, TPathPointKind kind) {
    int n = 0;
    for (const TPathPoint& p : s.FData.points()) n += p.Kind == kind ? 1 : 0;
    return n;
}

void expectNear(TPointF a, TPointF b, float tol) {
    EXPECT_NEAR(a.X, b.X, tol);
    EXPECT_NEAR(a.Y, b.Y, tol);
}

// The closed square outline of side 25 (length 100) starting and ending at
// the origin and running (0,0) -> (25,0) -> (25,25) -> (0,25) -> (0,0).
TPointF squarePointAt(float pos) {
    const float side = std::floor(pos / 25.0f), t = pos - side * 25.0f;
    switch (static_cast<int>(side)) {
    case 0: return {t, 0};
    case 1: return {25, t};
    case 2: return {25 - t, 25};
    default: return {0, 25 - t};
    }
}

} // namespace

// ---- Basic routes ------------------------------------------------------------------------

TEST(RouteFinder, TwoJoinedLinesGiveTheSummedLength) {
    // The second line drawn either way: the route does not care.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "second line reversed" : "second line forward");
        Drawing d;
        TKV_Path* a = d.line({0, 0}, {30, 0});
        TKV_Path* b = reversed ? d.line({30, 40}, {30, 0}) : d.line({30, 0}, {30, 40});
        TVertexNetwork net(d.doc, d.crossings);
        ASSERT_TRUE(net.dpConnect({0, 0}, {30, 40}));

        ASSERT_NE(net.FEndVertex, nullptr);
        EXPECT_EQ(net.FEndVertex, net.GetVertex({30, 40}));
        EXPECT_EQ(net.FStartVertex, net.GetVertex({0, 0}));
        EXPECT_FLOAT_EQ(net.FEndVertex->FMinDist, 70.0f); // 30 + 40
        EXPECT_EQ(net.joints().size(), 2u);
        EXPECT_EQ(net.FStartVertex->FMinDistJoint, nullptr);
        EXPECT_EQ(net.FStartVertex->FMinDist, 0.0f);

        // From the end back to the start: the second line, then the first.
        EXPECT_EQ(net.getActualPathList(net.FEndVertex), (std::vector<TKV_Path*>{b, a}));
        const auto copies = net.getActualPathCopies(net.FEndVertex);
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_FLOAT_EQ(outlineLength(*copies[0]) + outlineLength(*copies[1]), 70.0f);
        EXPECT_EQ(copies[0]->FID, b->FID); // copies keep the shape's identity and type
        EXPECT_EQ(copies[0]->FShapeType, ShapeTypes::Line);
        EXPECT_EQ(routeBack(net, net.FEndVertex).back(), net.FStartVertex);
    }
}

TEST(RouteFinder, StartEqualToGoalFindsNothing) {
    struct Row {
        const char* name;
        TPointF start, goal;
        bool equal;
    };
    const Row rows[] = {
        {"the same point", {30, 0}, {30, 0}, true},
        {"the same after rounding to 0.01", {10.001f, 0.0f}, {10.004f, 0.002f}, true},
        {"apart after rounding to 0.01", {10.004f, 0.0f}, {10.006f, 0.0f}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Drawing d;
        d.line({0, 0}, {30, 0});
        TVertexNetwork net(d.doc, d.crossings);
        EXPECT_FALSE(net.dpConnect(r.start, r.goal));
        EXPECT_EQ(net.FEndVertex, nullptr);
        EXPECT_EQ(net.FStartVertex, nullptr);
        if (r.equal) {
            EXPECT_EQ(net.count(), 0); // nothing built
            EXPECT_TRUE(net.joints().empty());
        } else {
            EXPECT_GT(net.count(), 0); // built, but a point inside a line is never a goal
        }
    }
}

// ---- Closed outlines -----------------------------------------------------------------------

TEST(RouteFinder, ClosedOutlineTakesTheShorterWayRound) {
    // Start and goal at crossings with small marker lines; positions measured
    // along the outline from its start. Known answers by hand: the shorter of
    // |b - a| and 100 - |b - a|, across the outline's start when that is shorter.
    struct Row {
        float from, to, length;
        bool acrossStart;
    };
    const Row rows[] = {
        {80, 10, 30, true},
        {10, 80, 30, true},
        {10, 40, 30, false},
        {60, 90, 30, false},
        {95, 30, 35, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + " -> " + std::to_string(r.to));
        Drawing d;
        TKV_Path* square = d.polyline({{0, 0}, {25, 0}, {25, 25}, {0, 25}, {0, 0}});
        ASSERT_FLOAT_EQ(square->calcTotalLength(), 100.0f);
        const TPointF p = squarePointAt(r.from), q = squarePointAt(r.to);
        d.crossing(p, square, d.line(p - TPointF(1, 1), p + TPointF(1, 1)));
        d.crossing(q, square, d.line(q - TPointF(1, 1), q + TPointF(1, 1)));

        TVertexNetwork net(d.doc, d.crossings);
        ASSERT_TRUE(net.dpConnect(p, q));
        EXPECT_NEAR(net.FEndVertex->FMinDist, r.length, 1e-4);
        const TJointInfo* j = net.FEndVertex->FMinDistJoint;
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(j->FPath, square);
        EXPECT_EQ(net.FEndVertex->FMinDistFromVertex, net.FStartVertex); // one stretch

        // The cut copy: one figure of the given length, in the outline's own
        // direction, over the outline's start (the origin) when the way round
        // goes that way: then it is two pieces, end of the outline and its beginning.
        const auto cut = j->getActualPath();
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(countKind(*cut, TPathPointKind::MoveTo), 1);
        EXPECT_NEAR(outlineLength(*cut), r.length, 1e-4);
        bool passesOrigin = false;
        for (std::size_t k = 1; k + 1 < cut->FData.points().size(); ++k)
            passesOrigin = passesOrigin || cut->FData.points()[k].Point == TPointF(0, 0);
        EXPECT_EQ(passesOrigin, r.acrossStart);
        const float lo = std::min(r.from, r.to), hi = std::max(r.from, r.to);
        expectNear(cut->FStartPt, squarePointAt(r.acrossStart ? hi : lo), 1e-4f);
        expectNear(cut->FEndPt, squarePointAt(r.acrossStart ? lo : hi), 1e-4f);
        EXPECT_EQ(cut->FShapeType, square->FShapeType);
    }
}

TEST(RouteFinder, EightyToTenOnALengthHundredOutlineIsThirtyInTwoPieces) {
    // The worked case on its own: start 80 along the outline, goal 10.
    Drawing d;
    TKV_Path* square = d.polyline({{0, 0}, {25, 0}, {25, 25}, {0, 25}, {0, 0}});
    d.crossing({0, 20}, square, d.line({-5, 20}, {5, 20}));
    d.crossing({10, 0}, square, d.line({10, -5}, {10, 5}));
    TVertexNetwork net(d.doc, d.crossings);
    ASSERT_TRUE(net.dpConnect({0, 20}, {10, 0}));
    EXPECT_FLOAT_EQ(net.FEndVertex->FMinDist, 30.0f);
    const auto cut = net.FEndVertex->FMinDistJoint->getActualPath();
    // From 80 up to the outline's end at the origin, then on from the origin to 10.
    ASSERT_EQ(cut->FData.count(), 3);
    EXPECT_EQ(cut->FData.kind(0), TPathPointKind::MoveTo);
    EXPECT_EQ(cut->FData.point(0), TPointF(0, 20));
    EXPECT_EQ(cut->FData.point(1), TPointF(0, 0));
    EXPECT_EQ(cut->FData.point(2), TPointF(10, 0));
}

TEST(RouteFinder, LineAndCircleCrossingsTakeTheShorterOfChordAndArc) {
    // Circle of radius 10 about the origin, line y = 8: crossings at (-6, 8)
    // and (6, 8); chord 12, shorter arc 10 * 2 * asin(0.6) = 12.87.
    Drawing d;
    TKV_Path* circle = d.circle({0, 0}, 20);
    TKV_Path* line = d.line({-15, 8}, {15, 8});
    d.recalc();
    ASSERT_EQ(d.crossings.count(), 2);
    const TPointF p = d.crossings[0]->FPoint, q = d.crossings[1]->FPoint;
    expectNear(p.X < q.X ? p : q, {-6, 8}, 0.01f);

    TVertexNetwork net(d.doc, d.crossings);
    ASSERT_TRUE(net.dpConnect(p, q));
    EXPECT_NEAR(net.FEndVertex->FMinDist, 12.0f, 0.01f);
    EXPECT_EQ(net.FEndVertex->FMinDistJoint->FPath, line);
    // The way along the circle ends at the goal too, the short way round.
    const TJointInfo* around = nullptr;
    for (const auto& j : net.joints())
        if (j->FPath == circle && j->hasPoint(circle, p) && j->hasPoint(circle, q)) around = j.get();
    ASSERT_NE(around, nullptr);
    EXPECT_NEAR(around->FLength, 20.0 * std::asin(0.6), 0.02); // flattened circle: a little shorter
    const auto cut = around->getActualPath();
    EXPECT_NEAR(outlineLength(*cut), around->FLength, 1e-3);
    for (const TPathPoint& pt : cut->FData.points()) EXPECT_NEAR(pt.Point.length(), 10.0f, 0.01f);
}

// ---- Where shapes join ---------------------------------------------------------------------

TEST(RouteFinder, CrossingsWithinAHundredthAndEndsWithinFiveHundredthsJoin) {
    struct Row {
        const char* name;
        // 0: two lines, the second starting `gap` to the right of the first's end.
        // 1: H (0,0)-(40,0) crossed by V (20,-10)-(20,30) at (20,0).
        int drawing;
        float gap;
        // Fill the crossing list by the full recalculation (else it stays empty).
        bool recorded;
        TPointF start, goal;
        bool found;
        float length; // by hand
    };
    const Row rows[] = {
        {"ends 0.04 apart join", 0, 0.04f, false, {0, 0}, {30.04f, 40}, true, 30.0f + std::hypot(0.04f, 40.0f)},
        {"ends 0.06 apart do not", 0, 0.06f, false, {0, 0}, {30.06f, 40}, false, 0},
        // The recalculation records an end lying within 0.1 of the other
        // outline as a contact at that end; the route then crosses over there.
        {"ends 0.06 apart join through a recorded contact", 0, 0.06f, true, {0, 0}, {30.06f, 40}, true,
         30.0f + std::hypot(0.06f, 40.0f)},
        {"start at the crossing", 1, 0, true, {20, 0}, {20, 30}, true, 30},
        {"start within rounding of the crossing", 1, 0, true, {20.004f, 0.003f}, {20, 30}, true,
         std::hypot(0.004f, 29.997f)},
        // Off the crossing, the start is a point inside the outlines within
        // 0.06 of it, and leads only to each one's farther end.
        {"start 0.02 off the crossing, inside both lines", 1, 0, true, {20.02f, 0}, {20, 30}, true,
         std::hypot(0.02f, 30.0f)},
        {"start 0.02 off the crossing, the nearer end of V only the long way", 1, 0, true, {20.02f, 0},
         {20, -10}, true, std::hypot(0.02f, 30.0f) + 40.0f},
        {"start 0.1 off the crossing lies only on H", 1, 0, true, {20.1f, 0}, {20, 30}, false, 0},
        {"goal 0.03 off the crossing along H", 1, 0, true, {0, 0}, {20.03f, 0}, true, 20.03f},
        {"goal 0.06 off the crossing", 1, 0, true, {0, 0}, {20.06f, 0}, false, 0},
        {"a crossing inside both shapes is no turning point", 1, 0, true, {0, 0}, {20, 30}, false, 0},
        {"a goal at a recorded crossing", 1, 0, true, {0, 0}, {20, 0}, true, 20},
        {"a goal at an unrecorded crossing is never reached", 1, 0, false, {0, 0}, {20, 0}, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Drawing d;
        if (r.drawing == 0) {
            d.line({0, 0}, {30, 0});
            d.line({30 + r.gap, 0}, {30 + r.gap, 40});
        } else {
            d.line({0, 0}, {40, 0});
            d.line({20, -10}, {20, 30});
        }
        if (r.recorded) d.recalc();
        TVertexNetwork net(d.doc, d.crossings);
        ASSERT_EQ(net.dpConnect(r.start, r.goal), r.found);
        if (r.found) {
            EXPECT_NEAR(net.FEndVertex->FMinDist, r.length, 1e-4);
        }
    }
}

TEST(RouteFinder, APointInsideALineLeadsOnlyToItsFartherEnd) {
    // Lines L1 (0,0)-(10,0), L2 (10,0)-(10,10), L3 (0,0)-(0,-10); start (3,0) on L1.
    Drawing d;
    d.line({0, 0}, {10, 0});
    d.line({10, 0}, {10, 10});
    d.line({0, 0}, {0, -10});
    {
        TVertexNetwork net(d.doc, d.crossings);
        ASSERT_TRUE(net.dpConnect({3, 0}, {10, 10}));
        EXPECT_FLOAT_EQ(net.FEndVertex->FMinDist, 17.0f); // 7 + 10
        const auto copies = net.getActualPathCopies(net.FEndVertex);
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_EQ(copies[1]->FData.point(0), TPointF(3, 0)); // the line cut at the start
        EXPECT_EQ(copies[1]->FEndPt, TPointF(10, 0));
    }
    {
        // L3 is reached only the long way: to (10,0) first, then back along all of L1.
        TVertexNetwork net(d.doc, d.crossings);
        ASSERT_TRUE(net.dpConnect({3, 0}, {0, -10}));
        EXPECT_FLOAT_EQ(net.FEndVertex->FMinDist, 27.0f); // 7 + 10 + 10
    }
    {
        // As a goal, a point inside a line is never reached.
        TVertexNetwork net(d.doc, d.crossings);
        EXPECT_FALSE(net.dpConnect({0, -10}, {5, 0}));
        EXPECT_EQ(net.FEndVertex, nullptr);
    }
}

TEST(RouteFinder, AGoalCrossingEndsEveryWayAlongItsShape) {
    // The goal at a crossing inside a long line: the ways along that line
    // end at the goal, not at the line's far end.
    Drawing d;
    TKV_Path* h = d.line({0, 0}, {100, 0});
    d.line({40, -5}, {40, 5});
    d.recalc();
    TVertexNetwork net(d.doc, d.crossings);
    ASSERT_TRUE(net.dpConnect({0, 0}, {40, 0}));
    EXPECT_FLOAT_EQ(net.FEndVertex->FMinDist, 40.0f);
    // Along H: start to goal, and goal to the far end; from the far end the
    // way back along H ends at the goal again (and is the same joint).
    int alongH = 0;
    for (const auto& j : net.joints()) {
        if (j->FPath != h) continue;
        ++alongH;
        EXPECT_TRUE(j->hasPoint(h, {40, 0}));
    }
    EXPECT_EQ(alongH, 2);
}

TEST(RouteFinder, EqualRoutesGoToTheFirstFound) {
    // A square of four lines of length 10, corners A (0,0), B (10,0), C (10,10),
    // D (0,10); from A to C both ways are 20. Depth-first from A in document
    // order finds the first listed line at A first, and its way wins.
    const TPointF A{0, 0}, B{10, 0}, C{10, 10}, D{0, 10};
    for (bool abFirst : {true, false}) {
        SCOPED_TRACE(abFirst ? "AB listed first" : "DA listed first");
        Drawing d;
        TKV_Path *ab, *bc, *cd, *da;
        if (abFirst) {
            ab = d.line(A, B), bc = d.line(B, C), cd = d.line(C, D), da = d.line(D, A);
        } else {
            da = d.line(D, A), cd = d.line(C, D), bc = d.line(B, C), ab = d.line(A, B);
        }
        TVertexNetwork net(d.doc, d.crossings);
        ASSERT_TRUE(net.dpConnect(A, C));
        EXPECT_FLOAT_EQ(net.FEndVertex->FMinDist, 20.0f);
        EXPECT_EQ(net.getActualPathList(net.FEndVertex),
                  abFirst ? (std::vector<TKV_Path*>{bc, ab}) : (std::vector<TKV_Path*>{cd, da}));
    }
}

TEST(RouteFinder, DotsHolesAndTextsCarryNoRoute) {
    // Lines (0,0)-(10,0) and (20,0)-(30,0) bridged by a shape of the given
    // type whose ends are (10,0) and (20,0) and whose outline is the line between.
    struct Row {
        const QString& type;
        bool found;
    };
    const Row rows[] = {
        {ShapeTypes::Dot, false},
        {ShapeTypes::StitchHole, false},
        {ShapeTypes::Text, false},
        {ShapeTypes::Other, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type.toStdString());
        Drawing d;
        d.line({0, 0}, {10, 0});
        d.line({20, 0}, {30, 0});
        auto bridge = newShape(d.doc.getNextID());
        bridge->FShapeType = r.type;
        bridge->FData.moveTo({10, 0});
        bridge->FData.lineTo({20, 0});
        bridge->FStartPt = {10, 0};
        bridge->FEndPt = {20, 0};
        d.add(std::move(bridge));
        TVertexNetwork net(d.doc, d.crossings);
        ASSERT_EQ(net.dpConnect({0, 0}, {30, 0}), r.found);
        if (r.found) {
            EXPECT_FLOAT_EQ(net.FEndVertex->FMinDist, 30.0f);
        }
    }
}

TEST(RouteFinder, ACrossingRecordWithoutOneShapeLeadsAlongTheOther) {
    Drawing d;
    TKV_Path* h = d.line({0, 0}, {40, 0});
    d.crossing({20, 0}, h, nullptr);
    TVertexNetwork net(d.doc, d.crossings);
    ASSERT_TRUE(net.dpConnect({20, 0}, {40, 0}));
    EXPECT_FLOAT_EQ(net.FEndVertex->FMinDist, 20.0f);
}

TEST(RouteFinder, ZeroLengthLoopsDoNotCycle) {
    // Degenerate free outlines with no outline points join S to A and A, B, C
    // in a ring: every stretch has length 0. The queue must still run dry and
    // the route lead back to the start.
    Drawing d;
    const TPointF S{0, 0}, A{1, 0}, B{2, 0}, C{2, 1};
    auto empty = [&d](TPointF from, TPointF to) {
        auto s = newShape(d.doc.getNextID());
        s->FStartPt = from;
        s->FEndPt = to;
        d.add(std::move(s));
    };
    empty(S, A);
    empty(A, B);
    empty(B, C);
    empty(C, A);
    TVertexNetwork net(d.doc, d.crossings);
    ASSERT_TRUE(net.dpConnect(S, C));
    EXPECT_EQ(net.FEndVertex->FMinDist, 0.0f);
    ASSERT_NE(net.FEndVertex->FMinDistJoint, nullptr);
    const auto back = routeBack(net, net.FEndVertex);
    EXPECT_EQ(back.back(), net.FStartVertex);
    EXPECT_LE(back.size(), 4u);
}

// ---- Measuring and cutting ---------------------------------------------------------------

TEST(RouteFinder, CalcPathLen) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {10, 0});
    TKV_Path* square = d.polyline({{0, 0}, {25, 0}, {25, 25}, {0, 25}, {0, 0}});
    TKV_Path* open = d.polyline({{0, 0}, {10, 0}, {10, 10}});
    struct Row {
        const char* name;
        const TKV_Path* shape;
        TPointF p1, p2;
        float expected; // by hand
    };
    const Row rows[] = {
        {"line: the straight distance", line, {2, 0}, {7, 0}, 5},
        {"line: straight even off the line", line, {0, 0}, {3, 4}, 5},
        {"closed: start to end is once round", square, {0, 0}, {0, 0}, 100},
        {"closed: the shorter way over the start", square, {10, 0}, {0, 20}, 30},
        {"closed: the inner way", square, {10, 0}, {25, 15}, 30},
        {"closed: one point twice is once round", square, {10, 0}, {10, 0}, 100},
        {"open: along the outline", open, {5, 0}, {10, 5}, 10},
        {"open: never the other way", open, {2, 0}, {10, 8}, 16},
        {"open: start to end", open, {10, 10}, {0, 0}, 20},
        {"open: neither point on it gives the total", open, {50, 50}, {60, 60}, 20},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_NEAR(TVertexNetwork::calcPathLen(*r.shape, r.p1, r.p2), r.expected, 1e-4);
    }
}

TEST(RouteFinder, CutCopies) {
    Drawing d;
    TKV_Path* arc = d.arc({0, 0}, 10, 0, 90); // (10,0) to (0,10)
    TKV_Path* cross = d.line({-5, 5}, {15, 5}); // crosses the arc at (8.66, 5)
    d.recalc();
    {
        // From the arc's start to its end: the whole outline, unchanged.
        TVertexNetwork net(d.doc, d.crossings);
        ASSERT_TRUE(net.dpConnect(arc->FStartPt, arc->FEndPt));
        const auto cut = net.FEndVertex->FMinDistJoint->getActualPath();
        EXPECT_TRUE(cut->FData.identicalTo(arc->FData));
        EXPECT_EQ(cut->FStartPt, arc->FStartPt);
        EXPECT_EQ(cut->FEndPt, arc->FEndPt);
        EXPECT_EQ(cut->FShapeType, ShapeTypes::Arc);
        EXPECT_FLOAT_EQ(net.FEndVertex->FMinDist, arc->calcTotalLength());
    }
    {
        // From the arc's end to the crossing: the arc cut to [crossing, end],
        // still running in the arc's direction; every point on the circle.
        const TPointF x = d.crossings[0]->FPoint;
        expectNear(x, {static_cast<float>(std::sqrt(75.0)), 5}, 0.01f);
        TVertexNetwork net(d.doc, d.crossings);
        ASSERT_TRUE(net.dpConnect(arc->FEndPt, x));
        const TJointInfo* j = net.FEndVertex->FMinDistJoint;
        ASSERT_EQ(j->FPath, arc);
        EXPECT_NEAR(j->FLength, 10.0 * M_PI / 3.0, 0.01); // 60 degrees of radius 10
        const auto cut = j->getActualPath();
        EXPECT_NEAR(outlineLength(*cut), j->FLength, 1e-3);
        expectNear(cut->FStartPt, x, 0.01f);
        expectNear(cut->FEndPt, arc->FEndPt, 1e-4f);
        for (const TPathPoint& p : cut->FData.points()) EXPECT_NEAR(p.Point.length(), 10.0f, 0.01f);
        (void)cross;
    }
    {
        // A joint on a shape without outline points: the straight line between its points.
        auto bare = newShape(99);
        bare->FStartPt = {0, 0};
        bare->FEndPt = {5, 5};
        TConnectionPointInfo from, to;
        from.SetPoint(bare.get(), {1, 1});
        to.SetPoint(bare.get(), {4, 1});
        TJointInfo j;
        j.SetJoint(from, to);
        const auto cut = j.getActualPath();
        ASSERT_EQ(cut->FData.count(), 2);
        EXPECT_EQ(cut->FData.point(0), TPointF(1, 1));
        EXPECT_EQ(cut->FData.point(1), TPointF(4, 1));
        EXPECT_TRUE(TJointInfo().getActualPath() == nullptr);
    }
}

TEST(RouteFinder, ConnectionPointsAndJoints) {
    auto s = newShape(1);
    s->drawLinePath({0, 0}, {10, 0});
    TConnectionPointInfo cp;
    EXPECT_EQ(cp.FPoint, TPointF(-10000, -10000));
    EXPECT_TRUE(cp.SetPoint(s.get(), {0.04f, 0}));
    EXPECT_TRUE(cp.FIsStartPt);
    EXPECT_FALSE(cp.FIsEndPt);
    EXPECT_TRUE(cp.SetPoint(s.get(), {10, 0.03f}));
    EXPECT_TRUE(cp.FIsEndPt);
    EXPECT_FALSE(cp.SetPoint(s.get(), {5, 0}));

    TConnectionPointInfo a, b;
    a.SetPoint(s.get(), {0, 0});
    b.SetPoint(s.get(), {10, 0});
    TJointInfo j;
    j.SetJoint(a, b);
    EXPECT_EQ(j.FPath, s.get());
    EXPECT_TRUE(j.hasPoint(s.get(), {0.04f, 0}));
    EXPECT_FALSE(j.hasPoint(s.get(), {0.06f, 0}));
    EXPECT_FALSE(j.hasPoint(nullptr, {0, 0}));
    EXPECT_EQ(j.getOpponent({0.004f, 0}), TPointF(10, 0));
    EXPECT_EQ(j.getOpponent({10, 0}), TPointF(0, 0));
}

TEST(RouteFinder, ClearAllEmptiesTheGraphForTheNextRoute) {
    Drawing d;
    d.line({0, 0}, {30, 0});
    d.line({30, 0}, {30, 40});
    TVertexNetwork net(d.doc, d.crossings);
    ASSERT_TRUE(net.dpConnect({0, 0}, {30, 40}));
    const int vertices = net.count();
    net.clearAll();
    EXPECT_EQ(net.count(), 0);
    EXPECT_TRUE(net.joints().empty());
    EXPECT_EQ(net.FEndVertex, nullptr);
    EXPECT_EQ(net.GetVertex({0, 0}), nullptr);
    ASSERT_TRUE(net.dpConnect({30, 40}, {0, 0}));
    EXPECT_EQ(net.count(), vertices);
    EXPECT_FLOAT_EQ(net.FEndVertex->FMinDist, 70.0f);
    EXPECT_EQ(net.indexOf(net.FStartVertex), 0);
    EXPECT_EQ(net.indexOfJoint(net.FEndVertex->FMinDistJoint), 1);
}

TEST(RouteFinder, AScratchListOfShapesServesAsWell) {
    auto a = newShape(1), b = newShape(2);
    a->drawLinePath({0, 0}, {3, 4});
    b->drawLinePath({3, 4}, {3, 10});
    const std::vector<TKV_Path*> shapes{a.get(), b.get()};
    TIntersections none;
    TVertexNetwork net(shapes, none);
    ASSERT_TRUE(net.dpConnect({0, 0}, {3, 10}));
    EXPECT_FLOAT_EQ(net.FEndVertex->FMinDist, 11.0f);
}

// ---- A long chain ---------------------------------------------------------------------------

namespace {

struct ChainRun {
    const TShapeList* doc;
    const TIntersections* crossings;
    bool found = false;
    float length = 0.0f;
    std::size_t routeShapes = 0;
};

void* runChain(void* arg) {
    auto* run = static_cast<ChainRun*>(arg);
    TVertexNetwork net(*run->doc, *run->crossings);
    run->found = net.dpConnect({0, 0}, {5000, 0});
    if (run->found) {
        run->length = net.FEndVertex->FMinDist;
        run->routeShapes = net.getActualPathList(net.FEndVertex).size();
    }
    return nullptr;
}

} // namespace

TEST(RouteFinder, AFiveThousandShapeChainBuildsOnASmallStack) {
    // 5,000 lines of length 1 end to end along the x axis, every third drawn
    // backwards. The build runs on a thread with a 256 KiB stack, far less
    // than a walk recursing once per shape would need.
    Drawing d;
    for (int i = 0; i < 5000; ++i) {
        const TPointF a{float(i), 0}, b{float(i + 1), 0};
        i % 3 == 2 ? d.line(b, a) : d.line(a, b);
    }
    ChainRun run{&d.doc, &d.crossings};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, runChain, &run), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
    ASSERT_TRUE(run.found);
    EXPECT_FLOAT_EQ(run.length, 5000.0f);
    EXPECT_EQ(run.routeShapes, 5000u);
}

// ---- The same graph as the plain walk ----------------------------------------------------------

namespace {

// The route finder written the plain way: recursion, and a linear search for
// every vertex, shape end, crossing, joint and queued pair. The network must
// give exactly its vertices, joints, lists and route fields, in its order.
class PlainNetwork {
public:
    PlainNetwork(const std::vector<TKV_Path*>& shapes, const TIntersections& crossings)
        : FShapes(shapes), FCrossings(crossings) {}

    std::vector<std::unique_ptr<TRouteVertex>> vertices;
    std::vector<std::unique_ptr<TJointInfo>> joints;
    TRouteVertex* start = nullptr;
    TRouteVertex* end = nullptr;

    bool connect(TPointF s, TPointF e) {
        if (isSamePoint(s, e, 0.0f)) return false;
        build(s, e);
        for (const auto& j : joints)
            for (const TConnectionPointInfo& cp : j->FPoints) {
                TRouteVertex* v = get(cp.FPoint);
                if (std::find(v->FJoints.begin(), v->FJoints.end(), j.get()) == v->FJoints.end())
                    v->FJoints.push_back(j.get());
            }
        end = get(e);
        if (!end) return false;
        start = get(s);
        enqueue(start, nullptr, s);
        while (!FQueue.empty()) {
            const TRouteQueuePair pair = FQueue.front();
            FQueue.pop_front();
            TRouteVertex* T = pair.Vertex;
            TJointInfo* J = pair.Joint;
            TRouteVertex* F = get(J->getOpponent(T->FPoint));
            const float viaF = roundToHundredth(F->FMinDist + J->FLength);
            const float viaT = roundToHundredth(T->FMinDist + J->FLength);
            if (T->FMinDist == 0.0f) {
                T->FMinDist = F->FMinDist + J->FLength;
                T->FMinDistJoint = J;
                T->FMinDistFromVertex = F;
                enqueue(T, J, s);
            } else if (viaF < roundToHundredth(T->FMinDist)) {
                T->FMinDist = viaF;
                T->FMinDistJoint = J;
                T->FMinDistFromVertex = F;
                enqueue(T, J, s);
            } else if (viaT < roundToHundredth(F->FMinDist)) {
                F->FMinDist = viaT;
                F->FMinDistJoint = J;
                F->FMinDistFromVertex = T;
                enqueue(F, J, s);
            }
        }
        return true;
    }

    TRouteVertex* get(TPointF p) const {
        for (const auto& v : vertices)
            if (isSamePoint(v->FPoint, p, 0.0f)) return v.get();
        return nullptr;
    }

private:
    const std::vector<TKV_Path*>& FShapes;
    const TIntersections& FCrossings;
    std::deque<TRouteQueuePair> FQueue;

    static bool isEnd(const TKV_Path* s, TPointF p) {
        return isSamePoint(s->FStartPt, p, 0.05f) || isSamePoint(s->FEndPt, p, 0.05f);
    }

    std::vector<TConnectionPointInfo> search(TPointF p) const {
        std::vector<TConnectionPointInfo> r;
        for (TKV_Path* s : FShapes) {
            if (s->FShapeType == ShapeTypes::StitchHole || s->FShapeType == ShapeTypes::Text ||
                s->FShapeType == ShapeTypes::Dot || !isEnd(s, p))
                continue;
            r.emplace_back().SetPoint(s, p);
        }
        for (TIntersection* x : FCrossings) {
            if (!isSamePoint(x->FPoint, p, 0.0f) || (isEnd(x->FPath1, p) && isEnd(x->FPath2, p))) continue;
            r.emplace_back().SetPoint(x->FPath2, x, p);
        }
        if (!r.empty()) return r;
        for (TKV_Path* s : FShapes) {
            int idx = 0;
            if (s->isOnPath(p, idx, 0.06f)) r.emplace_back().SetPoint(s, p);
        }
        return r;
    }

    void build(TPointF p, TPointF goal) {
        TRouteVertex* current = get(p);
        if (!current) {
            vertices.push_back(std::make_unique<TRouteVertex>(p));
            current = vertices.back().get();
        }
        for (const TConnectionPointInfo& cp : search(p)) {
            auto addJoint = [&](TKV_Path* shape, TPointF target) {
                for (TIntersection* x : FCrossings)
                    if ((x->FPath1 == shape || x->FPath2 == shape) && isSamePoint(x->FPoint, goal, 0.05f) &&
                        !isSamePoint(x->FPoint, cp.FPoint, 0.05f)) {
                        target = goal;
                        break;
                    }
                TConnectionPointInfo to;
                to.SetPoint(shape, target);
                for (const auto& j : joints)
                    if (j->hasPoint(shape, cp.FPoint) && j->hasPoint(shape, target)) return;
                joints.push_back(std::make_unique<TJointInfo>());
                TJointInfo* j = joints.back().get();
                j->SetJoint(cp.Clone(), to);
                j->FLength = TVertexNetwork::calcPathLen(*shape, cp.FPoint, target);
                current->FJoints.push_back(j);
                build(target, goal);
            };
            if (cp.FIsStartPt) {
                addJoint(cp.FPath, cp.FPath->FEndPt);
            } else if (cp.FIsEndPt) {
                addJoint(cp.FPath, cp.FPath->FStartPt);
            } else if (cp.FIntersection) {
                TKV_Path* a = cp.FIntersection->FPath1;
                TKV_Path* b = cp.FIntersection->FPath2;
                addJoint(a, a->FStartPt);
                addJoint(a, a->FEndPt);
                addJoint(b, b->FStartPt);
                addJoint(b, b->FEndPt);
            } else {
                const bool toEnd = calcDistance(cp.FPoint, cp.FPath->FEndPt) > calcDistance(cp.FPoint, cp.FPath->FStartPt);
                addJoint(cp.FPath, toEnd ? cp.FPath->FEndPt : cp.FPath->FStartPt);
            }
        }
    }

    void enqueue(TRouteVertex* v, const TJointInfo* from, TPointF s) {
        for (TJointInfo* j : v->FJoints) {
            if (j == from) continue;
            const TPointF other = j->getOpponent(v->FPoint);
            if (isSamePoint(other, s, 0.0f)) continue;
            if (from && j->hasPoint(j->FPath, from->FPoints[0].FPoint) && j->hasPoint(j->FPath, from->FPoints[1].FPoint))
                continue;
            TRouteVertex* t = get(other);
            bool queued = false;
            for (const TRouteQueuePair& q : FQueue) queued = queued || (q.Vertex == t && q.Joint == j);
            if (!queued) FQueue.push_back({t, j});
        }
    }
};

template <typename List, typename T>
int positionIn(const List& list, const T* item) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == item) return static_cast<int>(i);
    return -1;
}

bool sameCp(const TConnectionPointInfo& a, const TConnectionPointInfo& b) {
    return a.FPath == b.FPath && a.FIntersection == b.FIntersection && a.FIsStartPt == b.FIsStartPt &&
           a.FIsEndPt == b.FIsEndPt && a.FPoint.identicalTo(b.FPoint);
}

} // namespace

TEST(RouteFinder, GivesTheGraphOfThePlainDepthFirstWalk) {
    // Random drawings of lines, half circles and Beziers between the points of
    // a 5 x 5 grid of 10 mm (so that many ends meet and outlines cross), with
    // the crossings recalculated; start and goal are grid points, crossing
    // points or points inside outlines.
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> grid(0, 4), kind(0, 2), pick(0, 3);
    std::uniform_real_distribution<float> bend(-8.0f, 8.0f);
    int routesFound = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("drawing " + std::to_string(round));
        Drawing d;
        auto gridPoint = [&] { return TPointF(10.0f * grid(rng), 10.0f * grid(rng)); };
        for (int i = 0; i < 24; ++i) {
            const TPointF a = gridPoint(), b = gridPoint();
            if (a == b) continue;
            switch (kind(rng)) {
            case 0:
                d.line(a, b);
                break;
            case 1: {
                const TPointF c = (a + b) / 2.0f;
                const float r = calcDistance(a, b) / 2.0f;
                const float startDeg = static_cast<float>(calcVectorAngle(a - c) * 180.0 / M_PI);
                d.arc(c, r, startDeg, i % 2 ? 180.0f : -180.0f);
                break;
            }
            default: {
                auto s = newShape(d.doc.getNextID());
                const TPointF n = TPointF(-(b - a).Y, (b - a).X) / calcDistance(a, b);
                s->drawBezierPath(a, a + (b - a) / 3.0f + n * bend(rng), a + (b - a) * (2.0f / 3.0f) + n * bend(rng), b);
                d.add(std::move(s));
            }
            }
        }
        d.recalc();
        const std::vector<TKV_Path*> shapes = d.doc.shapes();
        auto anyPoint = [&]() -> TPointF {
            switch (pick(rng)) {
            case 0:
                if (!d.crossings.isEmpty())
                    return d.crossings[std::uniform_int_distribution<int>(0, d.crossings.count() - 1)(rng)]->FPoint;
                [[fallthrough]];
            case 1: {
                // A point inside some outline: a point of its flattened outline.
                const TKV_Path* s = shapes[std::uniform_int_distribution<std::size_t>(0, shapes.size() - 1)(rng)];
                const auto& pts = s->FData.points();
                return pts[std::uniform_int_distribution<std::size_t>(0, pts.size() - 1)(rng)].Point;
            }
            default:
                return gridPoint();
            }
        };
        const TPointF from = anyPoint(), to = anyPoint();

        PlainNetwork plain(shapes, d.crossings);
        TVertexNetwork net(d.doc, d.crossings);
        const bool expected = plain.connect(from, to);
        ASSERT_EQ(net.dpConnect(from, to), expected);
        routesFound += expected ? 1 : 0;

        ASSERT_EQ(net.count(), static_cast<int>(plain.vertices.size()));
        ASSERT_EQ(net.joints().size(), plain.joints.size());
        for (std::size_t k = 0; k < plain.joints.size(); ++k) {
            const TJointInfo& a = *net.joints()[k];
            const TJointInfo& b = *plain.joints[k];
            ASSERT_EQ(a.FPath, b.FPath);
            ASSERT_TRUE(sameCp(a.FPoints[0], b.FPoints[0]));
            ASSERT_TRUE(sameCp(a.FPoints[1], b.FPoints[1]));
            ASSERT_EQ(a.FLength, b.FLength);
        }
        for (int k = 0; k < net.count(); ++k) {
            const TRouteVertex& a = *net[k];
            const TRouteVertex& b = *plain.vertices[static_cast<std::size_t>(k)];
            ASSERT_TRUE(a.FPoint.identicalTo(b.FPoint));
            ASSERT_EQ(a.FMinDist, b.FMinDist);
            ASSERT_EQ(net.indexOfJoint(a.FMinDistJoint), positionIn(plain.joints, b.FMinDistJoint));
            ASSERT_EQ(net.indexOf(a.FMinDistFromVertex), positionIn(plain.vertices, b.FMinDistFromVertex));
            ASSERT_EQ(a.FJoints.size(), b.FJoints.size());
            for (std::size_t m = 0; m < a.FJoints.size(); ++m)
                ASSERT_EQ(net.indexOfJoint(a.FJoints[m]), positionIn(plain.joints, b.FJoints[m]));
        }
        if (expected) {
            EXPECT_EQ(net.indexOf(net.FEndVertex), positionIn(plain.vertices, plain.end));
            EXPECT_EQ(net.indexOf(net.FStartVertex), positionIn(plain.vertices, plain.start));
        }
    }
    // The drawings are meant to give routes often enough to compare something.
    EXPECT_GT(routesFound, 40);
}

// ---- Along true ellipses ---------------------------------------------------------------------

namespace {

constexpr double kPiD = std::numbers::pi;

// The test's own ellipse: centre + (rx cos a, ry sin a), from its fields.
struct TrueEllipse {
    double cx, cy, rx, ry;
    TPointF at(double a) const {
        return {static_cast<float>(cx + rx * std::cos(a)), static_cast<float>(cy + ry * std::sin(a))};
    }
    // First-order distance of p from the curve: |f| / |grad f| of (dx/rx)^2 + (dy/ry)^2 - 1.
    double distance(TPointF p) const {
        const double u = (p.X - cx) / rx, v = (p.Y - cy) / ry;
        return std::fabs(u * u + v * v - 1.0) / (2.0 * std::hypot(u / rx, v / ry));
    }
    // Length of the curve from parameter a0 to a1 (a1 > a0), densely summed.
    double length(double a0, double a1) const {
        constexpr int kSteps = 200000;
        double total = 0.0;
        double px = cx + rx * std::cos(a0), py = cy + ry * std::sin(a0);
        for (int i = 1; i <= kSteps; ++i) {
            const double a = a0 + (a1 - a0) * i / kSteps;
            const double x = cx + rx * std::cos(a), y = cy + ry * std::sin(a);
            total += std::hypot(x - px, y - py);
            px = x, py = y;
        }
        return total;
    }
};

} // namespace

// A line ending on an ellipse or elliptic arc (axis ratio 1.001 to 20, 2 mm to
// 2 m across), its meeting recorded by the upkeep as an edit records it; the
// route from the line's other end to the ellipse's start runs along the line
// to the meeting and on along the ellipse. The meeting lies on the true
// curve (1e-3, single precision); the ellipse's piece lies on it within the
// drawn outline's own deviation from it (its four cubics stray up to 2.7e-4
// of the radius, plus the straight pieces' sag), and runs from the meeting to
// the start (0.05, the joints' tolerance); the route is as long as the
// line and the shorter way along the true curve (0.5 %, the outline being a
// polyline).
TEST(RouteFinder, AlongAnEllipseThePiecesLieOnTheTrueCurve) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double size = 2.0 * std::pow(1000.0, unit(rng));
        const double ratio = std::pow(20.0, unit(rng)) + 0.001;
        const bool tall = unit(rng) < 0.5, isArc = seed % 2 == 0;
        const double big = size / 2, small = size / 2 / ratio;
        const TrueEllipse e{(unit(rng) - 0.5) * 1000, (unit(rng) - 0.5) * 1000, tall ? small : big, tall ? big : small};
        Drawing d;
        auto s = newShape(d.doc.getNextID());
        double goalParam = kPiD;   // an ellipse starts at the left end of its horizontal axis
        double crossParam = kPiD + (0.3 + 4.0 * unit(rng)) * (unit(rng) < 0.5 ? 1 : -1) * 0.5;
        if (isArc) {
            // From parameter a0 through sweep 120 .. 300 degrees; the line ends inside it.
            const double a0 = unit(rng) * 2 * kPiD, sweep = (120 + 180 * unit(rng)) * kPiD / 180 * (unit(rng) < 0.5 ? 1 : -1);
            s->drawArcPath({float(e.cx), float(e.cy)}, {float(e.rx), float(e.ry)}, e.at(a0), e.at(a0 + sweep),
                           static_cast<float>(sweep * 180 / kPiD));
            goalParam = a0;
            crossParam = a0 + sweep * (0.3 + 0.5 * unit(rng));
        } else {
            s->drawEllipsePath({float(e.cx), float(e.cy)}, float(2 * e.rx), float(2 * e.ry));
        }
        TKV_Path* ellipse = d.add(std::move(s));
        // The line comes in along the outward normal and ends on the curve.
        const double nx = std::cos(crossParam) / e.rx, ny = std::sin(crossParam) / e.ry, nl = std::hypot(nx, ny);
        const TPointF onCurve = e.at(crossParam);
        const double out = 0.2 * std::max(e.rx, e.ry) + 1.0;
        const TPointF outer{static_cast<float>(onCurve.X + nx / nl * out), static_cast<float>(onCurve.Y + ny / nl * out)};
        TKV_Path* line = d.line(outer, onCurve);
        calcIntersectionsOfPath(d.doc, d.crossings, *line);
        const std::string what = "seed " + std::to_string(seed) + (isArc ? " arc" : " ellipse") + " r " +
                                 std::to_string(e.rx) + ", " + std::to_string(e.ry);
        ASSERT_EQ(d.crossings.count(), 1) << what;
        const TPointF X = d.crossings[0]->FPoint;
        ASSERT_LE(e.distance(X), 1e-3) << what;
        ASSERT_LE(calcDistance(X, onCurve), 0.01) << what;

        const TPointF goal = ellipse->FStartPt;
        TVertexNetwork net(d.doc, d.crossings);
        ASSERT_TRUE(net.dpConnect(outer, goal)) << what;
        ASSERT_NE(net.FEndVertex->FMinDistJoint, nullptr) << what;
        const auto pieces = net.getActualPathCopies(net.FEndVertex);
        ASSERT_EQ(pieces.size(), 2u) << what;
        const TKV_Path& onEllipse = *pieces[0];
        const TKV_Path& onLine = *pieces[1];
        ASSERT_EQ(onLine.FShapeType, ShapeTypes::Line) << what;
        expectNear(onLine.FEndPt, X, 1e-4f);
        // The outline's straight pieces sag most where the curve is tightest
        // (radius of curvature rmin^2 / rmax).
        double longest = 0.0;
        TPointF cur;
        for (const TPathPoint& p : ellipse->FData.points()) {
            if (p.Kind == TPathPointKind::LineTo) longest = std::max(longest, double(calcDistance(cur, p.Point)));
            cur = p.Point;
        }
        const double rmin = std::min(e.rx, e.ry), rmax = std::max(e.rx, e.ry);
        const double sag = longest * longest / (8.0 * rmin * rmin / rmax);
        const double drawn = 2.8e-4 * rmax + std::min(sag, rmin) + 1e-3;
        for (const TPathPoint& p : onEllipse.FData.points())
            ASSERT_LE(e.distance(p.Point), drawn) << what << " piece point " << p.Point.X << ", " << p.Point.Y;
        // The piece runs from the crossing to the goal (in the shape's direction).
        const TPointF first = onEllipse.FData.points().front().Point, last = onEllipse.FData.lastPoint();
        const bool forward = calcDistance(first, X) < calcDistance(last, X);
        EXPECT_LE(calcDistance(forward ? first : last, X), 0.05 + drawn) << what;
        EXPECT_LE(calcDistance(forward ? last : first, goal), 0.05 + drawn) << what;

        // Lengths: the shorter way round for the whole ellipse, the arc's own way for an arc.
        const double along = crossParam > goalParam ? e.length(goalParam, crossParam) : e.length(crossParam, goalParam);
        const double expected = calcDistance(outer, X) +
                                (isArc ? along : std::min(along, e.length(0, 2 * kPiD) - along));
        EXPECT_NEAR(net.FEndVertex->FMinDist, expected, 0.005 * expected + 0.05) << what;
    }
}
