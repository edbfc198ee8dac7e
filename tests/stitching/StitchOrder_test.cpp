// Stitch order: hosts and their parameters, the automatic order along chained
// hosts, the gap rule, the link test, click-linking and "Ends stitch here".
#include "stitching/uStitchOrder.h"

#include "StitchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

using stitchtest::Drawing;

namespace {

std::vector<float> xsOf(const std::vector<TKV_Path*>& run) {
    std::vector<float> r;
    for (const TKV_Path* h : run) r.push_back(h->FCenter.X);
    return r;
}

} // namespace

TEST(StitchHosts, ReachOfPointSixMillimetres) {
    struct Case {
        const char* name;
        TPointF hole;
        bool hosted;
        float param;
    };
    const Case cases[] = {
        {"0.59 mm beside the line", {5, 0.59f}, true, 5.0f},
        {"0.6 mm beside the line", {5, 0.6f}, false, 0.0f},
        {"beyond the end, near the end point", {10.4f, 0.3f}, true, 10.0f},  // nearest point: the end
    };
    for (const Case& c : cases) {
        Drawing d;
        TKV_Path* line = d.line({0, 0}, {10, 0});
        TKV_Path* h = d.hole(c.hole);
        float p = -1.0f;
        TKV_Path* host = TStitchHostFinder(d.doc).findStitchHosts(*h, p, nullptr);
        EXPECT_EQ(host == line, c.hosted) << c.name;
        EXPECT_NEAR(p, c.param, 1e-4) << c.name;
    }
}

// A hole 0.3 mm from line A and 0.35 mm from line B: B competes (within 0.1
// of the nearest); more votes let it win, equal votes leave A; at 0.45 mm it
// does not compete.
TEST(StitchHosts, VotesDecideAmongNearCandidates) {
    struct Case {
        const char* name;
        float bY;
        int votesA, votesB;
        bool bWins;
    };
    const Case cases[] = {
        {"B with more votes", 0.35f, 1, 2, true},
        {"equal votes: the nearer", 0.35f, 2, 2, false},
        {"no votes: the nearer", 0.35f, 0, 0, false},
        {"B too far to compete", 0.45f, 0, 5, false},
    };
    for (const Case& c : cases) {
        Drawing d;
        TKV_Path* a = d.line({0, -0.3f}, {10, -0.3f});
        TKV_Path* b = d.line({0, c.bY}, {10, c.bY});
        TKV_Path* h = d.hole({5, 0});
        TStitchHostVotes votes{{a, c.votesA}, {b, c.votesB}};
        float p = 0.0f;
        TKV_Path* host = TStitchHostFinder(d.doc).findStitchHosts(*h, p, &votes);
        EXPECT_EQ(host, c.bWins ? b : a) << c.name;
    }
}

TEST(StitchHosts, ArcsOnlyWithinTheirSweepAndInTheirSweepDirection) {
    Drawing d;
    TKV_Path* arc = d.arc({0, 0}, 10, 0, 90);   // from (10, 0) to (0, 10)
    TKV_Path* outside = d.hole({-10, 0});       // on the full circle, outside the sweep
    TKV_Path* inside = d.hole({0, 10.2f});
    float p = 0.0f;
    const TStitchHostFinder finder(d.doc);
    EXPECT_EQ(finder.findStitchHosts(*outside, p, nullptr), nullptr);
    EXPECT_EQ(finder.findStitchHosts(*inside, p, nullptr), arc);
    EXPECT_NEAR(p, std::numbers::pi / 2, 1e-4);

    // A negative sweep counts the angle its own way: from (10, 0) toward (0, -10).
    TKV_Path* neg = d.arc({0, 0}, 10, 0, -90);
    EXPECT_NEAR(calcParamOnHost(*neg, {0, -10}), std::numbers::pi / 2, 1e-4);
    EXPECT_NEAR(calcParamOnHost(*neg, {7.0710678f, -7.0710678f}), std::numbers::pi / 4, 1e-4);
}

TEST(StitchHosts, ParametersOfLinesAndBeziers) {
    Drawing d;
    TKV_Path* line = d.line({10, 0}, {0, 0});
    EXPECT_NEAR(calcParamOnHost(*line, {7, 0}), 3.0f, 1e-5);
    auto s = d.newShape();
    s->drawBezierPath({0, 0}, {10, 0}, {20, 0}, {30, 0});  // a straight curve
    TKV_Path* bez = d.add(std::move(s));
    EXPECT_NEAR(calcParamOnHost(*bez, {12, 3}), 12.0f, 1e-3);
    // An ellipse is measured like an arc from its start, its left end.
    EXPECT_NEAR(calcParamOnHost(*d.circle({50, 50}, 4), {52, 50}), std::numbers::pi, 1e-5);
    EXPECT_EQ(calcParamOnHost(*d.hole({0, 0}), {1, 1}), 0.0f);
}

// Two lines meeting end to end, the second drawn toward the joint: one run
// from the free end of the line holding the first hole of the list, through
// the joint, to the other free end.
TEST(ReorderStitches, RunThroughAJointFollowsTheRunDirection) {
    Drawing d;
    d.line({0, 0}, {10, 0});
    d.line({20, 0}, {10, 0});
    std::vector<TKV_Path*> holes;
    for (float x : {13.0f, 1.0f, 19.0f, 7.0f, 11.0f, 3.0f, 17.0f, 5.0f, 15.0f, 9.0f}) holes.push_back(d.hole({x, 0}));
    EXPECT_EQ(reorderStitchesAlongShapes(d.doc, holes), 10);
    TKV_Path* head = *std::find_if(holes.begin(), holes.end(), [](TKV_Path* h) { return h->FCenter.X == 19.0f; });
    const std::vector<TKV_Path*> run = stitchtest::followLinks(d.doc, head);
    EXPECT_EQ(xsOf(run), (std::vector<float>{19, 17, 15, 13, 11, 9, 7, 5, 3, 1}));
    EXPECT_EQ(head->FPrevStitchID, -1);
}

TEST(ReorderStitches, ClosedOutlineGoesRoundOnceWithoutClosing) {
    Drawing d;
    d.rectangle(0, 0, 16, 8);
    std::vector<TKV_Path*> holes;
    // The first hole of the list lies on the right side.
    holes.push_back(d.hole({16, 2}));
    for (float x : {2.0f, 6.0f, 10.0f, 14.0f}) holes.push_back(d.hole({x, 0}));
    holes.push_back(d.hole({16, 6}));
    for (float x : {14.0f, 10.0f, 6.0f, 2.0f}) holes.push_back(d.hole({x, 8}));
    for (float y : {6.0f, 2.0f}) holes.push_back(d.hole({0, y}));
    reorderStitchesAlongShapes(d.doc, holes);
    const std::vector<TKV_Path*> run = stitchtest::followLinks(d.doc, holes.front());
    ASSERT_EQ(run.size(), holes.size());
    EXPECT_EQ(run.back()->FCenter, TPointF(14, 0));
    EXPECT_EQ(run.back()->FNextStitchID, -1);  // not linked back to the first
    EXPECT_EQ(holes.front()->FPrevStitchID, -1);
}

TEST(ReorderStitches, GapsBeyondThreeMedianSpacingsAreNotLinked) {
    struct Case {
        const char* name;
        float secondLineAt;
        bool joined;
    };
    const Case cases[] = {{"far apart", 100.0f, false}, {"within three spacings (gap 5, spacing 2)", 15.0f, true}};
    for (const Case& c : cases) {
        Drawing d;
        d.line({0, 0}, {10, 0});
        d.line({c.secondLineAt, 0}, {c.secondLineAt + 10, 0});
        std::vector<TKV_Path*> holes;
        for (float x = 0; x <= 10; x += 2) holes.push_back(d.hole({x, 0}));
        for (float x = 0; x <= 10; x += 2) holes.push_back(d.hole({c.secondLineAt + x, 0}));
        reorderStitchesAlongShapes(d.doc, holes);
        EXPECT_EQ(holes[5]->FNextStitchID == holes[6]->FID, c.joined) << c.name;
        EXPECT_EQ(stitchtest::followLinks(d.doc, holes[0]).size(), c.joined ? 12u : 6u) << c.name;
    }
}

TEST(ReorderStitches, OneAndTwoHoles) {
    Drawing d;
    TKV_Path* a = d.hole({0, 0}, 0, 7, 8);
    EXPECT_EQ(reorderStitchesAlongShapes(d.doc, {a}), 1);
    EXPECT_EQ(a->FPrevStitchID, -1);
    EXPECT_EQ(a->FNextStitchID, -1);
    TKV_Path* b = d.hole({500, 0});
    reorderStitchesAlongShapes(d.doc, {a, b});
    EXPECT_EQ(a->FNextStitchID, b->FID);  // the median is their distance
    EXPECT_EQ(b->FPrevStitchID, a->FID);
    EXPECT_EQ(reorderStitchesAlongShapes(d.doc, {}), 0);
}

TEST(ReorderStitches, HolesWithoutHostFollowNearestFirstAndOthersStayUntouched) {
    Drawing d;
    d.line({0, 0}, {10, 0});
    TKV_Path* h0 = d.hole({2, 0});
    TKV_Path* h1 = d.hole({8, 0});
    TKV_Path* free2 = d.hole({14, 5});
    TKV_Path* free1 = d.hole({11, 3});
    TKV_Path* outside = d.hole({30, 30}, 0, h1->FID, -1);
    reorderStitchesAlongShapes(d.doc, {free2, h1, free1, h0});
    EXPECT_EQ(xsOf(stitchtest::followLinks(d.doc, h0)), (std::vector<float>{2, 8, 11, 14}));
    EXPECT_EQ(outside->FPrevStitchID, h1->FID);
}

TEST(MedianHoleSpacing, NearestNeighbourMedian) {
    Drawing d;
    EXPECT_EQ(calcMedianHoleSpacing({}), 0.0f);
    std::vector<TKV_Path*> holes{d.hole({0, 0}), d.hole({3, 0}), d.hole({7, 0}), d.hole({8, 0})};
    // Nearest distances 3, 3, 1, 1: sorted 1, 1, 3, 3; index 2 is the upper middle.
    EXPECT_FLOAT_EQ(calcMedianHoleSpacing(holes), 3.0f);
    holes.push_back(d.hole({8, 0}));  // holes at the same place give 0
    EXPECT_FLOAT_EQ(calcMedianHoleSpacing(holes), 1.0f);
}

TEST(StitchLinkTest, WhenTheOrderNeedsRepair) {
    {
        Drawing d;  // two holes never ask
        d.hole({0, 0});
        d.hole({4, 0});
        EXPECT_FALSE(stitchLinksNeedRepair(d.doc));
    }
    {
        Drawing d;  // a link to a missing id
        TKV_Path* a = d.hole({0, 0});
        d.hole({4, 0});
        d.hole({8, 0});
        a->FNextStitchID = 999;
        EXPECT_TRUE(stitchLinksNeedRepair(d.doc));
    }
    {
        Drawing d;  // three unlinked holes at the usual spacing
        d.hole({0, 0});
        d.hole({4, 0});
        d.hole({8, 0});
        EXPECT_TRUE(stitchLinksNeedRepair(d.doc));
        EXPECT_TRUE(repairStitchOrderIfNeeded(d.doc));
        EXPECT_FALSE(stitchLinksNeedRepair(d.doc));
        EXPECT_FALSE(repairStitchOrderIfNeeded(d.doc));
    }
    {
        Drawing d;  // a next hole beyond three spacings
        TKV_Path* a = d.hole({0, 0});
        TKV_Path* b = d.hole({4, 0});
        TKV_Path* c = d.hole({8, 0});
        TKV_Path* far = d.hole({100, 0});
        a->FNextStitchID = b->FID;
        b->FNextStitchID = c->FID;
        c->FNextStitchID = far->FID;
        EXPECT_TRUE(stitchLinksNeedRepair(d.doc));
        c->FNextStitchID = -1;
        EXPECT_FALSE(stitchLinksNeedRepair(d.doc));
    }
}

TEST(StitchHostListing, TwoPassesOverAllHoles) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {10, 0});
    TKV_Path* h = d.hole({4, 0.1f});
    TKV_Path* free = d.hole({40, 40});
    const std::vector<TStitchHostEntry> list = listStitchHosts(d.doc);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].HoleID, h->FID);
    EXPECT_EQ(list[0].HostID, line->FID);
    EXPECT_NEAR(list[0].Param, 4.0f, 1e-5);
    EXPECT_EQ(list[1].HoleID, free->FID);
    EXPECT_EQ(list[1].HostID, -1);
}

TEST(ClickLinking, AppendsAfterTheLastHoleOrPutsInFront) {
    Drawing d;
    TKV_Path* a = d.hole({0, 0});
    TKV_Path* b = d.hole({4, 0});
    TKV_Path* x = d.hole({8, 0});
    a->FNextStitchID = b->FID;
    b->FPrevStitchID = a->FID;

    // L the last hole of a run: X is appended.
    TStitchLinks links{b->FID, -1};
    EXPECT_EQ(linkNextStitchingHole(d.doc, {x}, links), x);
    EXPECT_EQ(b->FNextStitchID, x->FID);
    EXPECT_EQ(x->FPrevStitchID, b->FID);
    EXPECT_EQ(links.LastStitchID, x->FID);

    // Clicking L itself does nothing.
    EXPECT_EQ(linkNextStitchingHole(d.doc, {x}, links), nullptr);

    // L the first hole of a run (next set, previous unset): X goes in front.
    TKV_Path* y = d.hole({-4, 0});
    links.LastStitchID = a->FID;
    EXPECT_EQ(linkNextStitchingHole(d.doc, {y}, links), y);
    EXPECT_EQ(y->FNextStitchID, a->FID);
    EXPECT_EQ(a->FPrevStitchID, y->FID);

    // An unset or vanished last hole ignores the click.
    TStitchLinks none;
    EXPECT_EQ(linkNextStitchingHole(d.doc, {x}, none), nullptr);
}

TEST(ClickLinking, FirstSelectedHoleBecomesTheLastStitch) {
    Drawing d;
    d.line({0, 0}, {1, 1})->FSelected = true;
    TKV_Path* a = d.hole({0, 0});
    TKV_Path* b = d.hole({4, 0});
    EXPECT_EQ(firstSelectedStitchingHole(d.doc), nullptr);
    b->FSelected = true;
    a->FSelected = true;
    EXPECT_EQ(firstSelectedStitchingHole(d.doc), a);
}

TEST(EndsStitchHere, SplitsTheRunAtTheSelectedHole) {
    Drawing d;
    std::vector<TKV_Path*> h;
    for (int i = 0; i < 5; ++i) h.push_back(d.hole({4.0f * i, 0}));
    for (int i = 0; i + 1 < 5; ++i) {
        h[i]->FNextStitchID = h[i + 1]->FID;
        h[i + 1]->FPrevStitchID = h[i]->FID;
    }
    h[2]->FSelected = true;
    endsStitchHere(d.doc);
    EXPECT_EQ(h[2]->FPrevStitchID, h[1]->FID);
    EXPECT_EQ(h[2]->FNextStitchID, -1);
    EXPECT_EQ(h[3]->FPrevStitchID, -1);
    EXPECT_EQ(h[3]->FNextStitchID, h[4]->FID);
}

TEST(FixStitchingOrder, OnlyTheSelectedHoles) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {20, 0});
    TKV_Path* a = d.hole({12, 0});
    TKV_Path* b = d.hole({4, 0});
    TKV_Path* c = d.hole({8, 0});
    TKV_Path* other = d.hole({16, 0});
    EXPECT_EQ(fixStitchingOrder(d.doc, {line}), 0);
    EXPECT_EQ(fixStitchingOrder(d.doc, {line, a, b, c}), 3);
    EXPECT_EQ(xsOf(stitchtest::followLinks(d.doc, b)), (std::vector<float>{4, 8, 12}));
    EXPECT_EQ(other->FPrevStitchID, -1);
}
