// Chain smoothing of Bezier curves: the request/reply routine (G1 and G2),
// the chain walker and the end tangents.
#include "geometry/uBezierSmoothing.h"

#include "GeometryToolFixtures.h"

#include <cmath>

using namespace geomtool;

namespace {

// Coordinates are floats and the expected points pass through square roots, so results are
// compared to a thousandth rather than exactly.
constexpr float kTol = 1e-3f;
const TPointF kJoint{10.0f, 0.0f};

// Keeps only the reply text. Tests that also need Ran or Moved call smoothBezierChain themselves.
std::string smooth(ToolDrawing& d, const std::string& request, bool g2 = false) {
    return smoothBezierChain(d.doc, d.list, {}, request, g2).Reply;
}
// A single shapeId lets the routine collect the chain around that shape, while idsRequest spells
// the chain out in the order given.
std::string idRequest(const TKV_Path* s) { return "{\"shapeId\":" + std::to_string(s->FID) + "}"; }
std::string idsRequest(std::initializer_list<const TKV_Path*> shapes) {
    std::string r = "{\"shapeIds\":[";
    bool first = true;
    for (const TKV_Path* s : shapes) {
        if (!first) r += ',';
        r += std::to_string(s->FID);
        first = false;
    }
    return r + "]}";
}
float dist(TPointF a, TPointF b) { return (b - a).length(); }
// Zero for parallel vectors, but also for opposite ones or a zero vector, so a cross of zero alone
// does not prove a smooth joint.
float cross(TPointF u, TPointF v) { return u.X * v.Y - u.Y * v.X; }

} // namespace

TEST(BezierSmoothing, TwoBeziersAtAKink) {
    ToolDrawing d;
    TKV_Path* a = d.bezier({0, 0}, {3, 3}, {7, 4}, kJoint);
    TKV_Path* b = d.bezier(kJoint, {12, -5}, {18, 2}, {20, 0});
    d.calcAll();
    // Both directions point along the chain: from handle (7, 4) into the joint, and from the joint
    // out to handle (12, -5). They are made unit length before being added, so the longer handle
    // does not pull the mean its way. Here (0.6, -0.8) and (0.371, -0.928) give t of about (0.490,
    // -0.872), which puts the first curve's handle 2 near (7.55, 4.36).
    const TPointF tP = normalizeDirection(TPointF(3, -4));
    const TPointF tQ = normalizeDirection(TPointF(2, -5));
    const TPointF t = normalizeDirection(tP + tQ);
    // The count is of handles moved, not shapes. The two handles at the free ends have no
    // neighbour to agree with and stay.
    EXPECT_EQ(smooth(d, idRequest(b)), "{\"ok\":true,\"updatedCount\":2,\"closedLoop\":false,\"chainLength\":2}");
    // Both handles on the mean tangent, each keeping its length.
    expectPoint(a->FBezierCp2, kJoint - t * 5.0f, kTol);
    expectPoint(b->FBezierCp1, kJoint + t * std::sqrt(29.0f), kTol);
    expectPoint(a->FBezierCp1, {3, 3}, kTol);
    expectPoint(b->FBezierCp2, {18, 2}, kTol);
}

TEST(BezierSmoothing, BezierFollowsALineWhateverItsDirection) {
    // A line has no handle to turn, so the curve takes the line's direction alone: its 5 long
    // handle is laid back from (10, 0) along (1, 0) to (5, 0). The line counts in chainLength but
    // not in updatedCount.
    for (bool reversed : {false, true}) {
        ToolDrawing d;
        TKV_Path* a = d.bezier({0, 0}, {3, 3}, {7, 4}, kJoint);
        TKV_Path* l = reversed ? d.line({20, 0}, kJoint) : d.line(kJoint, {20, 0});
        EXPECT_EQ(smooth(d, idRequest(a)), "{\"ok\":true,\"updatedCount\":1,\"closedLoop\":false,\"chainLength\":2}");
        expectPoint(a->FBezierCp2, {5, 0}, kTol, reversed ? "reversed line" : "line");
        expectPoint(l->FStartPt, reversed ? TPointF(20, 0) : kJoint, kTol);
        expectPoint(l->FEndPt, reversed ? kJoint : TPointF(20, 0), kTol);
    }
}

TEST(BezierSmoothing, ClosedLoopOfFourBeziers) {
    ToolDrawing d;
    // Corners of a square with handles pointing straight at the next corner: kinks of 90 degrees.
    const TPointF c[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<TKV_Path*> s;
    for (int i = 0; i < 4; ++i) {
        const TPointF p = c[i], q = c[(i + 1) % 4];
        // The handles sit at 0.3 and 0.7 of a 10 long side, so each is 3 long. At the corner (10,
        // 0) the directions (1, 0) and (0, 1) average to the diagonal.
        s.push_back(d.bezier(p, p + (q - p) * 0.3f, p + (q - p) * 0.7f, q));
    }
    // The request names the third curve, so the loop has to be found from a piece in its middle.
    // Four joints with two handles each give the count of 8.
    EXPECT_EQ(smooth(d, idRequest(s[2])), "{\"ok\":true,\"updatedCount\":8,\"closedLoop\":true,\"chainLength\":4}");
    // Every joint, the one between the last and the first included, runs on smoothly.
    for (int i = 0; i < 4; ++i) {
        const TKV_Path* p = s[size_t(i)];
        const TKV_Path* q = s[size_t((i + 1) % 4)];
        const TPointF in = p->FEndPt - p->FBezierCp2;
        const TPointF out = q->FBezierCp1 - q->FStartPt;
        EXPECT_NEAR(cross(in, out), 0.0f, 1e-3f) << "joint " << i;
        // Rules out a cusp, where the handles lie on one line but point back the same way and the
        // cross product is zero as well.
        EXPECT_GT(in.X * out.X + in.Y * out.Y, 0.0f) << "joint " << i;
        EXPECT_NEAR(in.length(), 3.0f, kTol);
    }
}

TEST(BezierSmoothing, SingleBezierStillRuns) {
    ToolDrawing d;
    TKV_Path* a = d.bezier({0, 0}, {3, 3}, {7, 4}, kJoint);
    // Ran says the request was accepted and carried out, Moved that a handle changed place. A lone
    // curve has no joint, so the two differ here.
    const TSmoothChainResult r = smoothBezierChain(d.doc, d.list, {}, idRequest(a), false);
    EXPECT_TRUE(r.Ran);
    EXPECT_FALSE(r.Moved) << "no handle moved: no undo step";
    EXPECT_EQ(r.Reply, "{\"ok\":true,\"updatedCount\":0,\"closedLoop\":false,\"chainLength\":1}");
}

TEST(BezierSmoothing, G2EqualisesHandleLengths) {
    ToolDrawing d;
    TKV_Path* a = d.bezier({0, 0}, {2, 0}, {6, 0}, kJoint);          // handle 4 long along (1, 0)
    TKV_Path* b = d.bezier(kJoint, {16, 8}, {20, 8}, {25, 0});       // handle 10 long along (0.6, 0.8)
    // With both joint handles off the mean tangent, G2 reports four updates for an open pair where
    // G1 reports two. The checks below cover only the two handles at the joint.
    EXPECT_EQ(smooth(d, idsRequest({a, b}), true),
              "{\"ok\":true,\"updatedCount\":4,\"closedLoop\":false,\"chainLength\":2}");
    // Both handles take the mean of the old lengths, (4 + 10) / 2 = 7.
    EXPECT_NEAR(dist(a->FBezierCp2, kJoint), 7.0f, kTol);
    EXPECT_NEAR(dist(b->FBezierCp1, kJoint), 7.0f, kTol);
    EXPECT_NEAR(cross(kJoint - a->FBezierCp2, b->FBezierCp1 - kJoint), 0.0f, 1e-3f) << "one straight line";
    // The sum of the unit directions (1, 0) and (0.6, 0.8). Lengths play no part in the direction,
    // so the handle ends near (16.26, 3.13).
    const TPointF t = normalizeDirection(TPointF(1.6f, 0.8f));
    expectPoint(b->FBezierCp1, kJoint + t * 7.0f, kTol);
}

TEST(BezierSmoothing, GivenChainsJoinWithinHalfAMillimetre) {
    struct Case {
        float gap;
        int updated;
    } cases[] = {{0.4f, 2}, {0.6f, 0}};
    for (const Case& c : cases) {
        ToolDrawing d;
        TKV_Path* a = d.bezier({0, 0}, {3, 3}, {7, 4}, kJoint);
        // The gap is applied on both axes. At 0.4 the ends are about 0.57 apart in a straight line
        // and still join, which a straight-line limit of 0.5 would refuse.
        TKV_Path* b = d.bezier(kJoint + TPointF(c.gap, c.gap), {12, -5}, {18, 2}, {20, 0});
        // A refused joint does not shorten a chain given by ids: chainLength stays 2 and only the
        // update count drops to 0.
        const std::string expected = "{\"ok\":true,\"updatedCount\":" + std::to_string(c.updated) +
                                     ",\"closedLoop\":false,\"chainLength\":2}";
        EXPECT_EQ(smooth(d, idsRequest({a, b})), expected) << c.gap;
        // Collected through one shape the chain only grows over ends within 0.1.
        EXPECT_EQ(smooth(d, idRequest(a)), "{\"ok\":true,\"updatedCount\":0,\"closedLoop\":false,\"chainLength\":1}");
        expectPoint(b->FStartPt, kJoint + TPointF(c.gap, c.gap), kTol, "the joint is not moved");
    }
}

TEST(BezierSmoothing, RequestErrors) {
    ToolDrawing d;
    TKV_Path* a = d.bezier({0, 0}, {3, 3}, {7, 4}, kJoint);
    TKV_Path* b = d.bezier(kJoint, {12, -5}, {18, 2}, {20, 0});
    TKV_Path* e = d.ellipse({50, 50}, 10, 10);
    // The cases share one drawing, which works because a refused request must leave it untouched.
    // Valid JSON that is no object gets the same reply as unreadable text. One unknown id refuses
    // the whole list, even between two good ones, and an id sent as a string is not looked up as a
    // number but echoed back as a string.
    struct Case {
        std::string request, reply;
    } cases[] = {
        {"{\"shapeIds\":[]}", "{\"ok\":false,\"error\":\"no shapes in chain\"}"},
        {"{}", "{\"error\":\"shapeId or shapeIds is required\"}"},
        {"{\"shapeIds\":5}", "{\"error\":\"shapeId or shapeIds is required\"}"},
        {"[1,2]", "{\"error\":\"invalid JSON body\"}"},
        {"not json", "{\"error\":\"invalid JSON body\"}"},
        {"", "{\"error\":\"invalid JSON body\"}"},
        {"{\"shapeId\":99}", "{\"error\":\"shape not found\",\"id\":99}"},
        {"{\"shapeIds\":[" + std::to_string(a->FID) + ",77," + std::to_string(b->FID) + "]}",
         "{\"error\":\"shape not found\",\"id\":77}"},
        {"{\"shapeId\":\"" + std::to_string(a->FID) + "\"}",
         "{\"error\":\"shape not found\",\"id\":\"" + std::to_string(a->FID) + "\"}"},
        {idRequest(e), "{\"ok\":false,\"error\":\"no shapes in chain\"}"},
    };
    for (const Case& c : cases) {
        const TSmoothChainResult r = smoothBezierChain(d.doc, d.list, {}, c.request, false);
        EXPECT_EQ(r.Reply, c.reply) << c.request;
        EXPECT_FALSE(r.Ran) << c.request;
        // Checked after each case, so a request that smoothed part of the chain before failing
        // would show up at once.
        expectPoint(a->FBezierCp2, {7, 4}, kTol, c.request);
        expectPoint(b->FBezierCp1, {12, -5}, kTol, c.request);
    }
}

TEST(BezierSmoothing, CollectChainInPathOrder) {
    ToolDrawing d;
    TKV_Path* a = d.bezier({0, 0}, {3, 3}, {7, 4}, kJoint);
    TKV_Path* b = d.bezier({20, 0}, {18, 2}, {12, -5}, kJoint);   // runs backwards
    TKV_Path* c = d.bezier({20, 0}, {22, 2}, {28, 2}, {30, 0});
    d.ellipse({40, 40}, 5, 5);
    // The walk may return the path from either end, so both orders pass, but a start in the middle
    // must still yield the whole path.
    for (TKV_Path* start : {a, b, c}) {
        const std::vector<TKV_Path*> chain = collectSmoothingChain(d.doc, start);
        const bool forward = chain == std::vector<TKV_Path*>{a, b, c};
        const bool backward = chain == std::vector<TKV_Path*>{c, b, a};
        EXPECT_TRUE(forward || backward) << start->FID;
    }
    // A third piece at the joint of a and b: the walk stops there.
    d.line(kJoint, {10, 10});
    // With three ends meeting at (10, 0) there is no single next piece, so the first curve stands
    // alone. The other two still join at (20, 0).
    EXPECT_EQ(collectSmoothingChain(d.doc, a), std::vector<TKV_Path*>{a});
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(collectSmoothingChain(d.doc, c), (std::vector<TKV_Path*>{b, c}));
}

TEST(BezierSmoothing, CollectClosedLoop) {
    ToolDrawing d;
    d.line({0, 0}, {10, 0});
    d.line({10, 0}, {10, 10});
    // Drawn against the direction of the two lines before it, so the walk has to match ends of
    // either kind. Four results also mean that the start piece is not added again when the loop
    // comes round.
    TKV_Path* third = d.bezier({0, 10}, {3, 13}, {7, 13}, {10, 10});
    d.line({0, 10}, {0, 0});
    EXPECT_EQ(collectSmoothingChain(d.doc, third).size(), 4u);
    EXPECT_TRUE(collectSmoothingChain(d.doc, d.ellipse({50, 50}, 4, 4)).empty());
}

TEST(BezierSmoothing, EndTangents) {
    ToolDrawing d;
    TKV_Path* plus = d.arc({0, 0}, 10, 0, 90);
    TKV_Path* minus = d.arc({0, 0}, 10, 0, -90);
    const TPointF tp = shapeEndTangent(*plus, true);
    const TPointF tm = shapeEndTangent(*minus, true);
    // Both arcs start at the same point, so only the sign of the sweep can turn the tangent round.
    expectPoint(tp, -tm, kTol, "negative sweep runs the other way");
    EXPECT_NEAR(tp.length(), 1.0f, kTol);
    const TPointF r = plus->FStartPt - plus->GetCenter();
    EXPECT_NEAR(tp.X * r.X + tp.Y * r.Y, 0.0f, 1e-3f) << "across the radius";

    // The first handle lies on the start point and gives no direction. The fallback is (1, 0), not
    // the direction toward the second handle, and the other end is unaffected.
    TKV_Path* flat = d.bezier({0, 0}, {0, 0}, {7, 4}, kJoint);
    expectPoint(shapeEndTangent(*flat, true), {1, 0}, kTol, "handle on its start");
    expectPoint(shapeEndTangent(*flat, false), normalizeDirection(TPointF(3, -4)), kTol);
    expectPoint(shapeEndTangent(*d.ellipse({5, 5}, 2, 2), true), {1, 0}, kTol);
    // A zero vector has no direction, and dividing by its length would give NaN that spreads into
    // the handles.
    expectPoint(normalizeDirection({0, 0}), {1, 0}, kTol);

    // Across a joint both pieces follow the chain, whatever their own direction.
    TKV_Path* l1 = d.line({0, 20}, {10, 20});
    TKV_Path* l2 = d.line({20, 20}, {10, 20});
    // The last argument tells whether the chain arrives at the joint through this piece (true) or
    // leaves by it (false). The second line is drawn toward (10, 20), so leaving by it reverses
    // its own direction to (1, 0), while arriving through it keeps (-1, 0).
    expectPoint(tangentAtJoint(*l1, {10, 20}, true), {1, 0}, kTol);
    expectPoint(tangentAtJoint(*l2, {10, 20}, false), {1, 0}, kTol);
    expectPoint(tangentAtJoint(*l2, {10, 20}, true), {-1, 0}, kTol);
    expectPoint(tangentAtJoint(*l1, {0, 20}, false), {1, 0}, kTol);
}

TEST(BezierSmoothing, RequestForSelection) {
    ToolDrawing d;
    TKV_Path* l = d.line({0, 0}, {10, 0});
    TKV_Path* a = d.bezier({0, 0}, {3, 3}, {7, 4}, kJoint);
    TKV_Path* b = d.bezier(kJoint, {12, -5}, {18, 2}, {20, 0});
    EXPECT_EQ(smoothingRequestForSelection({l}), "");
    EXPECT_EQ(smoothingRequestForSelection({l, a}), idRequest(a));
    // Lines are dropped and the curves keep their selection order. One curve alone is sent as
    // shapeId, so its chain is collected; several are sent as the chain itself.
    EXPECT_EQ(smoothingRequestForSelection({b, l, a}), idsRequest({b, a}));
}

TEST(BezierSmoothing, TwoPiecesCloseOnlyWhenBothEndsMeet) {
    ToolDrawing d;
    // A lens: two curves sharing both end points.
    TKV_Path* a = d.bezier({0, 0}, {3, 4}, {7, 4}, kJoint);
    // At (10, 0) the directions (0.6, -0.8) and (-0.6, -0.8) cancel in x, so the tangent is
    // vertical and the 5 long handle ends at (10, 5). At (0, 0) the same happens, giving (0, 5).
    TKV_Path* b = d.bezier(kJoint, {7, -4}, {3, -4}, {0, 0});
    const std::string reply = smooth(d, idsRequest({a, b}));
    EXPECT_EQ(reply, "{\"ok\":true,\"updatedCount\":4,\"closedLoop\":true,\"chainLength\":2}");
    // Both joints turned straight: the lens becomes a smooth oval.
    EXPECT_NEAR(a->FBezierCp2.X, 10.0f, kTol);
    EXPECT_NEAR(a->FBezierCp1.X, 0.0f, kTol);
}
