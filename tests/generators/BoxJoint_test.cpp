#include "generators/uBoxJoint.h"

#include "model/UKorvel_document.h"
#include "texts/uMultiLang.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Coordinates are single precision built from double sums; 1e-4 mm is far
// below anything a cutter sees and well above the rounding.
constexpr float kTol = 1e-4f;

struct TStep {
    TPathPointKind Kind;
    float X, Y;
};

void expectPath(const TPathData& path, const std::vector<TStep>& steps) {
    ASSERT_EQ(path.count(), static_cast<int>(steps.size())) << path.toSvgText();
    for (int i = 0; i < path.count(); ++i) {
        const TStep& s = steps[static_cast<std::size_t>(i)];
        EXPECT_EQ(path.kind(i), s.Kind) << "entry " << i;
        EXPECT_NEAR(path.point(i).X, s.X, kTol) << "entry " << i;
        EXPECT_NEAR(path.point(i).Y, s.Y, kTol) << "entry " << i;
    }
}

constexpr auto M = TPathPointKind::MoveTo;
constexpr auto L = TPathPointKind::LineTo;

// The runs (a move and the lines after it) of a path: their points, and their two ends.
struct TRun {
    std::vector<TPointF> Points;
    TPointF Start, End;
};
std::vector<TRun> runsOf(const TPathData& path) {
    std::vector<TRun> runs;
    for (int i = 0; i < path.count(); ++i) {
        if (path.kind(i) == TPathPointKind::MoveTo) {
            // A move followed by another move is only a pen lift.
            if (i + 1 < path.count() && path.kind(i + 1) == TPathPointKind::LineTo)
                runs.push_back({{path.point(i)}, path.point(i), path.point(i)});
        } else if (!runs.empty()) {
            runs.back().Points.push_back(path.point(i));
            runs.back().End = path.point(i);
        }
    }
    return runs;
}

TRectF boxOf(const std::vector<TPointF>& points) {
    TRectF box(points.front(), points.front());
    for (TPointF p : points)
        box = TRectF(std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X), std::max(box.Bottom, p.Y));
    return box;
}

bool near(TPointF a, TPointF b, float tol = 1e-3f) { return std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol; }

// Every run of the outline either closes on itself or meets other runs at
// both ends: the panels' edges meet at the corners, lids and slots close.
void expectCornersMeet(const TPathData& path, const char* what) {
    const std::vector<TRun> runs = runsOf(path);
    ASSERT_FALSE(runs.empty()) << what;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (near(runs[i].Start, runs[i].End)) continue;
        for (TPointF end : {runs[i].Start, runs[i].End}) {
            bool met = false;
            for (std::size_t j = 0; j < runs.size() && !met; ++j)
                if (j != i && (near(end, runs[j].Start) || near(end, runs[j].End))) met = true;
            EXPECT_TRUE(met) << what << ": run " << i << " end (" << end.X << ", " << end.Y << ") meets nothing";
        }
    }
}

} // namespace

// ------------------------------------------------------------------- settings

TEST(BoxJointSettings, DefaultsAreThoseOfTheDialog) {
    const TBoxJointSettings s = TBoxJointSettings::Default();
    EXPECT_EQ(s.BoxWidth, 45.0f);
    EXPECT_EQ(s.BoxHeight, 50.0f);
    EXPECT_EQ(s.BoxDepth, 60.0f);
    EXPECT_EQ(s.PinWidth, 5.0f);
    EXPECT_EQ(s.PinOverhang, 0.0f);
    EXPECT_EQ(s.BottomOffset, 0.0f);
    for (float t : s.PanelThickness) EXPECT_EQ(t, 3.0f);
    EXPECT_TRUE(s.SameThickness);
    EXPECT_EQ(s.Kerf, 0.0f);
    EXPECT_TRUE(s.ClosedBox);
    EXPECT_EQ(s.Lid, TBoxJointLid::NoLid);
    EXPECT_EQ(s.GrooveOffset, 2.0f);
    EXPECT_EQ(s.GrooveDepth, 1.4f);
}

TEST(BoxJointSettings, ValidationHoldsEachValueInItsBoxBounds) {
    TBoxJointSettings s;
    s.BoxWidth = 0.0f;
    s.BoxHeight = 20000.0f;
    s.BoxDepth = std::nanf("");
    s.PinWidth = -3.0f;
    s.BottomOffset = 12.0f;
    s.SameThickness = false;
    s.PanelThickness = {0.0f, 3.0f, 20000.0f, 3.0f, std::nanf(""), 3.0f};
    s.Kerf = 9.0f;
    s.GrooveOffset = -1.0f;
    s.GrooveDepth = 6.0f;
    s.PinOverhang = -2.0f;  // no bounds of its own
    const TBoxJointSettings v = s.validated();
    EXPECT_EQ(v.BoxWidth, 1.0f);
    EXPECT_EQ(v.BoxHeight, 10000.0f);
    EXPECT_EQ(v.BoxDepth, 60.0f);
    EXPECT_EQ(v.PinWidth, 1.0f);
    EXPECT_EQ(v.BottomOffset, 10.0f);
    EXPECT_EQ(v.PanelThickness[0], 0.1f);
    EXPECT_EQ(v.PanelThickness[2], 10000.0f);
    EXPECT_EQ(v.PanelThickness[4], 3.0f);
    EXPECT_EQ(v.Kerf, 5.0f);
    EXPECT_EQ(v.GrooveOffset, 0.0f);
    EXPECT_EQ(v.GrooveDepth, 5.0f);
    EXPECT_EQ(v.PinOverhang, -2.0f);
}

TEST(BoxJointSettings, SameThicknessCopiesTheBottomIntoTheOtherFive) {
    TBoxJointSettings s;
    s.PanelThickness = {4.0f, 1.0f, 2.0f, 3.0f, 5.0f, 6.0f};
    s.SameThickness = true;
    for (float t : s.validated().PanelThickness) EXPECT_EQ(t, 4.0f);
    s.SameThickness = false;
    EXPECT_EQ(s.validated().PanelThickness, s.PanelThickness);
    // Only the Bottom's box is editable while they are the same.
    s.SameThickness = true;
    EXPECT_TRUE(boxJointThicknessEnabled(s, 1));
    for (int panel = 2; panel <= 6; ++panel) EXPECT_FALSE(boxJointThicknessEnabled(s, panel));
}

TEST(BoxJointSettings, LidAndGrooveChoicesFollowTheBoxKind) {
    TBoxJointSettings s;
    EXPECT_FALSE(boxJointLidChoiceEnabled(s));
    s.Lid = TBoxJointLid::WithSlidingLid;
    EXPECT_FALSE(boxJointGrooveEnabled(s));  // a closed box has no lid
    s.ClosedBox = false;
    EXPECT_TRUE(boxJointLidChoiceEnabled(s));
    EXPECT_TRUE(boxJointGrooveEnabled(s));
    s.Lid = TBoxJointLid::WithLid;
    EXPECT_FALSE(boxJointGrooveEnabled(s));
}

// ------------------------------------------------------------------- edge model

TEST(BoxJointEdges, TwelveEdgesJoinThePanelsOfTheTable) {
    const auto edges = setupBoxEdges();
    const int panels[12][2] = {{1, 4}, {1, 2}, {1, 3}, {1, 5}, {4, 2}, {2, 3},
                               {3, 5}, {5, 4}, {2, 6}, {3, 6}, {5, 6}, {4, 6}};
    for (int i = 0; i < 12; ++i) {
        const TBJ_EdgeInfo& e = edges[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.FPanelIndices, (std::vector<int>{panels[i][0], panels[i][1]})) << "edge " << i + 1;
        EXPECT_TRUE(e.includesPanel(panels[i][0]));
        EXPECT_TRUE(e.includesPanel(panels[i][1]));
        EXPECT_EQ(e.FStartJoints.size(), 2u);
        EXPECT_EQ(e.FEndJoints.size(), 2u);
        EXPECT_TRUE(e.FPins.empty());
    }
    // Spot checks against the table: edge 5 meets 1 (not at its start) and 2 (at its start)
    // at its start, 9 (at its start) and 12 (not) at its end.
    EXPECT_EQ(edges[4].FStartJoints[0].JointedEdge, 1);
    EXPECT_FALSE(edges[4].FStartJoints[0].IsJointedStartPos);
    EXPECT_EQ(edges[4].FStartJoints[1].JointedEdge, 2);
    EXPECT_TRUE(edges[4].FStartJoints[1].IsJointedStartPos);
    EXPECT_EQ(edges[4].FEndJoints[0].JointedEdge, 9);
    EXPECT_TRUE(edges[4].FEndJoints[0].IsJointedStartPos);
    EXPECT_EQ(edges[4].FEndJoints[1].JointedEdge, 12);
    EXPECT_FALSE(edges[4].FEndJoints[1].IsJointedStartPos);
    EXPECT_FALSE(edges[0].includesPanel(6));
}

TEST(BoxJointEdges, EveryJointIsRecordedFromBothSides) {
    // When edge A's start (end) meets edge B at B's start (end), B's joint
    // list at that end names A at A's start (end).
    const auto edges = setupBoxEdges();
    for (int a = 1; a <= 12; ++a) {
        const TBJ_EdgeInfo& ea = edges[static_cast<std::size_t>(a - 1)];
        for (bool atStart : {true, false}) {
            for (const TBJ_JointInfo& j : atStart ? ea.FStartJoints : ea.FEndJoints) {
                const TBJ_EdgeInfo& eb = edges[static_cast<std::size_t>(j.JointedEdge - 1)];
                const auto& back = j.IsJointedStartPos ? eb.FStartJoints : eb.FEndJoints;
                bool found = false;
                for (const TBJ_JointInfo& k : back) found |= k.JointedEdge == a && k.IsJointedStartPos == atStart;
                EXPECT_TRUE(found) << "edge " << a << (atStart ? " start" : " end") << " / edge " << j.JointedEdge;
            }
        }
    }
}

TEST(BoxJointEdges, ClearPinsEmptiesThePinList) {
    TBJ_EdgeInfo e;
    e.FPins.push_back({1.0f, 2.0f, 3, 1.0f});
    e.clearPins();
    EXPECT_TRUE(e.FPins.empty());
}

// ------------------------------------------------------------------- dimensions and counts

TEST(BoxJointDimensions, DefaultsGiveTheInnerSizesAndPinCounts) {
    const TBoxJointDimensions d = calcBoxJointDimensions(TBoxJointSettings::Default());
    EXPECT_FLOAT_EQ(d.FInnerWidth, 39.0f);
    EXPECT_FLOAT_EQ(d.FInnerHeight, 44.0f);
    EXPECT_FLOAT_EQ(d.FInnerDepth, 54.0f);
    EXPECT_EQ(d.PinCountW, 3);
    EXPECT_EQ(d.PinCountD, 4);
    EXPECT_EQ(d.PinCountH, 3);
    for (bool used : d.FPanelUse) EXPECT_TRUE(used);
}

TEST(BoxJointDimensions, AnOpenBoxHasNoTopThickness) {
    TBoxJointSettings s;
    s.ClosedBox = false;
    const TBoxJointDimensions d = calcBoxJointDimensions(s);
    EXPECT_FALSE(d.FPanelUse[5]);
    EXPECT_EQ(d.actual(bjpTop), 0.0f);
    EXPECT_FLOAT_EQ(d.FInnerHeight, 47.0f);  // H - t(Bottom)
    EXPECT_EQ(d.PinCountH, 4);               // trunc((50 - 3 - 5) / 10)
}

TEST(BoxJointDimensions, PinCountTable) {
    struct TCase {
        float a, b, c, d, L, P;
        int n;
    } cases[] = {
        {3, 3, 0, 0, 45, 5, 3},   // width of the default box
        {3, 3, 0, 0, 60, 5, 4},   // depth
        {3, 3, 0, 0, 50, 5, 3},   // height
        {3, 0, 0, 0, 50, 5, 4},   // open box height
        {0, 0, 0, 0, 35, 5, 3},   // exactly three pins and margins of P
        {0, 0, 0, 0, 34.9f, 5, 2},
        {0, 0, 0, 0, 14.9f, 5, 1},
        {0, 0, 0, 0, 4, 5, 1},    // shorter than a pin: raised to 1
        {1, 2, 3, 4, 100, 5, 8},  // all four thicknesses count: trunc((100 - 10 - 5) / 10)
    };
    for (const TCase& c : cases) EXPECT_EQ(calcPinCount(c.a, c.b, c.c, c.d, c.L, c.P), c.n) << c.L;
}

TEST(BoxJointDimensions, MarginsLieBetweenOneAndTwoPinWidths) {
    // Unless the count was raised to 1, the leftover margins of an edge lie in [P, 2P).
    const float P = 5.0f;
    for (float L = 15.0f; L < 200.0f; L += 0.7f) {
        const int n = calcPinCount(0, 0, 0, 0, L, P);
        const float m = (L - (2 * n - 1) * P) / 2;
        EXPECT_GE(m, P - 1e-4f) << L;
        EXPECT_LT(m, 2 * P + 1e-4f) << L;
    }
}

TEST(BoxJointDimensions, PanelPlacesOfTheUnfoldedBox) {
    TBoxJointSettings s;  // W 45, H 50, D 60
    s.PinOverhang = 1.0f; // g = 6
    const TPointF expected[6] = {{56, 56}, {107, 56}, {56, 122}, {56, 0}, {0, 56}, {163, 56}};
    for (int place = 1; place <= 6; ++place) {
        const TPointF p = getPanelOrigin(s, place);
        EXPECT_FLOAT_EQ(p.X, expected[place - 1].X) << place;
        EXPECT_FLOAT_EQ(p.Y, expected[place - 1].Y) << place;
    }
}

// ------------------------------------------------------------------- one edge

TEST(BoxJointEdge, PinsOfTheDefaultBottomEdgeLeaveMarginsOfSevenMillimetres) {
    TPathData path;
    drawJointEdge(path, {{0, 0}, {1, 0}, {0, -1}, TBoxJointEdgeKind::Pins, 39, 3, 0, 0, 3}, 5, 0, 0);
    expectPath(path, {{M, 0, 0},  {L, 7, 0},   {L, 7, -3},  {L, 12, -3}, {L, 12, 0},  {L, 17, 0}, {L, 17, -3},
                      {L, 22, -3}, {L, 22, 0}, {L, 27, 0},  {L, 27, -3}, {L, 32, -3}, {L, 32, 0}, {L, 39, 0}});
}

TEST(BoxJointEdge, KerfWidensPinsAndMovesTheEdgeOutward) {
    // Pins widened by k each side, reaching d + O + k out, the edge line k outside.
    TPathData path;
    drawJointEdge(path, {{0, 0}, {1, 0}, {0, -1}, TBoxJointEdgeKind::Pins, 39, 3, 0, 0, 3}, 5, 0.5f, 0.1f);
    expectPath(path, {{M, -0.1f, -0.1f}, {L, 6.9f, -0.1f},  {L, 6.9f, -3.6f},  {L, 12.1f, -3.6f},
                      {L, 12.1f, -0.1f}, {L, 16.9f, -0.1f}, {L, 16.9f, -3.6f}, {L, 22.1f, -3.6f},
                      {L, 22.1f, -0.1f}, {L, 26.9f, -0.1f}, {L, 26.9f, -3.6f}, {L, 32.1f, -3.6f},
                      {L, 32.1f, -0.1f}, {L, 39.1f, -0.1f}});
}

TEST(BoxJointEdge, KerfNarrowsSocketsAndCutsThemDMinusKDeep) {
    // v points into the panel (+y); the edge line lies k outside (-y).
    TPathData path;
    drawJointEdge(path, {{0, 0}, {1, 0}, {0, 1}, TBoxJointEdgeKind::Sockets, 39, 3, 0, 0, 3}, 5, 0.5f, 0.1f);
    expectPath(path, {{M, -0.1f, -0.1f}, {L, 7.1f, -0.1f},  {L, 7.1f, 2.9f},   {L, 11.9f, 2.9f},
                      {L, 11.9f, -0.1f}, {L, 17.1f, -0.1f}, {L, 17.1f, 2.9f},  {L, 21.9f, 2.9f},
                      {L, 21.9f, -0.1f}, {L, 27.1f, -0.1f}, {L, 27.1f, 2.9f},  {L, 31.9f, 2.9f},
                      {L, 31.9f, -0.1f}, {L, 39.1f, -0.1f}});
}

TEST(BoxJointEdge, ARaisedBottomLeavesTheEdgeStraightAndCutsClosedSlots) {
    TPathData path;
    drawJointEdge(path, {{0, 0}, {1, 0}, {0, 1}, TBoxJointEdgeKind::Sockets, 39, 3, 2, 0, 3}, 5, 0, 0.1f);
    // The straight edge, then per slot a closed rectangle along
    // [m + 2jP + k, m + (2j+1)P - k], across from f + k to f + d - k.
    ASSERT_GE(path.count(), 2);
    EXPECT_EQ(path.kind(0), M);
    EXPECT_NEAR(path.point(0).X, -0.1f, kTol);
    EXPECT_NEAR(path.point(0).Y, -0.1f, kTol);
    EXPECT_EQ(path.kind(1), L);
    EXPECT_NEAR(path.point(1).X, 39.1f, kTol);
    EXPECT_NEAR(path.point(1).Y, -0.1f, kTol);
    const std::vector<TRun> runs = runsOf(path);
    ASSERT_EQ(runs.size(), 4u);  // the edge and three slots
    for (std::size_t j = 0; j < 3; ++j) {
        const TRun& slot = runs[j + 1];
        EXPECT_EQ(slot.Points.size(), 5u) << "slot " << j;  // move, three sides, the closing side
        EXPECT_TRUE(near(slot.Start, slot.End)) << "slot " << j;
        const TRectF box = boxOf(slot.Points);
        EXPECT_NEAR(box.Left, 7.0f + 10.0f * j + 0.1f, kTol) << j;
        EXPECT_NEAR(box.Right, 12.0f + 10.0f * j - 0.1f, kTol) << j;
        EXPECT_NEAR(box.Top, 2.1f, kTol) << j;
        EXPECT_NEAR(box.Bottom, 4.9f, kTol) << j;
    }
}

TEST(BoxJointEdge, APlainEdgeIsMovedByTheShortening) {
    TPathData path;
    drawJointEdge(path, {{0, 50}, {1, 0}, {0, -1}, TBoxJointEdgeKind::Sockets, 45, 3, 0, 5, 0}, 5, 0, 0);
    expectPath(path, {{M, 0, 45}, {L, 45, 45}});
}

TEST(BoxJointEdge, ShorteningEndsSocketEdgesShort) {
    TPathData path;
    drawJointEdge(path, {{0, 0}, {0, 1}, {1, 0}, TBoxJointEdgeKind::Sockets, 50, 3, 0, 5, 3}, 5, 0, 0);
    EXPECT_NEAR(path.lastPoint().X, 0.0f, kTol);
    EXPECT_NEAR(path.lastPoint().Y, 45.0f, kTol);
}

TEST(BoxJointEdge, AnEdgeShorterThanAPinStartsItsFingerAtTheStart) {
    // n is raised to 1, the margins are negative and skipped.
    TPathData path;
    drawJointEdge(path, {{0, 0}, {1, 0}, {0, -1}, TBoxJointEdgeKind::Pins, 4, 3, 0, 0, 1}, 5, 0, 0);
    expectPath(path, {{M, 0, 0}, {L, 0, -3}, {L, 5, -3}, {L, 5, 0}});
}

// ------------------------------------------------------------------- whole box

TEST(BoxJointBox, PanelEdgesMeetAtTheCornersInEveryVariant) {
    struct TCase {
        const char* name;
        bool closed;
        TBoxJointLid lid;
        float kerf, bottomOffset, overhang;
    } cases[] = {
        {"closed", true, TBoxJointLid::NoLid, 0, 0, 0},
        {"closed with kerf", true, TBoxJointLid::NoLid, 0.2f, 0, 0},
        {"open", false, TBoxJointLid::NoLid, 0, 0, 0},
        {"loose lid with kerf", false, TBoxJointLid::WithLid, 0.15f, 0, 0},
        {"sliding lid", false, TBoxJointLid::WithSlidingLid, 0, 0, 0},
        {"sliding lid with kerf", false, TBoxJointLid::WithSlidingLid, 0.2f, 0, 0},
        {"raised bottom", true, TBoxJointLid::NoLid, 0.1f, 3, 0},
        {"overhanging pins", true, TBoxJointLid::NoLid, 0, 0, 1.5f},
    };
    for (const TCase& c : cases) {
        TBoxJointSettings s;
        s.ClosedBox = c.closed;
        s.Lid = c.lid;
        s.Kerf = c.kerf;
        s.BottomOffset = c.bottomOffset;
        s.PinOverhang = c.overhang;
        const TBoxJointOutlines out = generateBoxJoint(s);
        // The overhang lets pins stand proud; corners still meet since every
        // edge keeps its own line.
        expectCornersMeet(out.FEdgePath, c.name);
        if (!out.FEngravePath.isEmpty()) expectCornersMeet(out.FEngravePath, c.name);
    }
}

TEST(BoxJointBox, DefaultsDrawTwentyFourEdgesAndNoScoreOrEngraveLines) {
    const TBoxJointOutlines out = generateBoxJoint(TBoxJointSettings::Default());
    EXPECT_EQ(runsOf(out.FEdgePath).size(), 24u);
    EXPECT_TRUE(out.FScorePath.isEmpty());
    EXPECT_TRUE(out.FEngravePath.isEmpty());
    EXPECT_FLOAT_EQ(out.ShownInnerHeight, 44.0f);
    // The Bottom's first edge starts at its place + (a(Left), a(Back)).
    EXPECT_NEAR(out.FEdgePath.point(0).X, 55.0f + 3.0f, kTol);
    EXPECT_NEAR(out.FEdgePath.point(0).Y, 55.0f + 3.0f, kTol);
    EXPECT_NEAR(out.FEdgePath.point(1).X, 55.0f + 3.0f + 7.0f, kTol);
}

TEST(BoxJointBox, AnOpenBoxHasNoTopAndPlainTopEdges) {
    TBoxJointSettings s;
    s.ClosedBox = false;
    const TBoxJointOutlines out = generateBoxJoint(s);
    EXPECT_EQ(runsOf(out.FEdgePath).size(), 20u);
    EXPECT_FLOAT_EQ(out.Dimensions.FInnerHeight, 47.0f);
    EXPECT_FLOAT_EQ(out.ShownInnerHeight, 47.0f);
    // Nothing lies at the Top's place.
    const float topLeft = getPanelOrigin(s, 6).X;
    for (const TPathPoint& p : out.FEdgePath.points()) EXPECT_LT(p.Point.X, topLeft - 1.0f);
    // The Front's top edge (y = H at its place) is one straight line.
    const TPointF front = getPanelOrigin(s, bjpFront);
    int plain = 0;
    for (const TRun& r : runsOf(out.FEdgePath))
        if (near(r.Start, front + TPointF(0, 50)) && near(r.End, front + TPointF(45, 50))) ++plain;
    EXPECT_EQ(plain, 1);
    // No Top name in the preview.
    for (const TBoxJointPanelLabel& label : boxJointPanelLabels(s)) EXPECT_NE(label.Key, "lblBJ_Top");
}

TEST(BoxJointBox, ALooseLidAddsLidPlateAndScoreLines) {
    TBoxJointSettings s;
    s.ClosedBox = false;
    s.Lid = TBoxJointLid::WithLid;
    const TBoxJointOutlines out = generateBoxJoint(s);
    EXPECT_FLOAT_EQ(out.ShownInnerHeight, 47.0f - 3.0f);
    // 20 wall and bottom edges, the lid and the locating plate.
    EXPECT_EQ(runsOf(out.FEdgePath).size(), 22u);
    // Score: the inner rectangle and a cross on the lid, a cross on the plate.
    EXPECT_EQ(runsOf(out.FScorePath).size(), 5u);
    EXPECT_TRUE(out.FEngravePath.isEmpty());
    const TPointF p6 = getPanelOrigin(s, 6);
    EXPECT_NEAR(out.FScorePath.point(0).X, p6.X + 3.0f, kTol);
    EXPECT_NEAR(out.FScorePath.point(0).Y, p6.Y + 3.0f, kTol);
    bool topLabel = false;
    for (const TBoxJointPanelLabel& label : boxJointPanelLabels(s)) topLabel |= label.Key == "lblBJ_Top";
    EXPECT_TRUE(topLabel);
}

TEST(BoxJointBox, ASlidingLidLowersTheFrontAndAddsGrooves) {
    TBoxJointSettings s;
    s.ClosedBox = false;
    s.Lid = TBoxJointLid::WithSlidingLid;
    const TBoxJointOutlines out = generateBoxJoint(s);
    // IH - t(Top) - GO = 47 - 3 - 2.
    EXPECT_FLOAT_EQ(out.ShownInnerHeight, 42.0f);
    // Three groove rectangles on the engrave path, none on the score path.
    EXPECT_EQ(runsOf(out.FEngravePath).size(), 3u);
    EXPECT_TRUE(out.FScorePath.isEmpty());
    // The Front's top edge moves down by GO + t(Top) = 5.
    const TPointF front = getPanelOrigin(s, bjpFront);
    int lowered = 0;
    for (const TRun& r : runsOf(out.FEdgePath))
        if (near(r.Start, front + TPointF(0, 45)) && near(r.End, front + TPointF(45, 45))) ++lowered;
    EXPECT_EQ(lowered, 1);
    // The Back groove: from the Back's place + (t(Left) - GD - 0.1, GO - 0.1).
    const TPointF back = getPanelOrigin(s, bjpBack);
    EXPECT_NEAR(out.FEngravePath.point(0).X, back.X + 3.0f - 1.4f - 0.1f, kTol);
    EXPECT_NEAR(out.FEngravePath.point(0).Y, back.Y + 2.0f - 0.1f, kTol);
    EXPECT_NEAR(out.FEngravePath.point(1).X, back.X + 3.0f - 1.4f - 0.1f + 39.0f + 2.8f + 0.2f, kTol);
    // Lid and filler strip: 20 edges + 2 figures.
    EXPECT_EQ(runsOf(out.FEdgePath).size(), 22u);
}

TEST(BoxJointBox, TheSlidingLidIsClosedEvenWithAKerf) {
    TBoxJointSettings s;
    s.ClosedBox = false;
    s.Lid = TBoxJointLid::WithSlidingLid;
    s.Kerf = 0.3f;
    const std::vector<TRun> runs = runsOf(generateBoxJoint(s).FEdgePath);
    const TRun& lid = runs[runs.size() - 2];
    EXPECT_TRUE(near(lid.Start, lid.End, 1e-4f));
}

TEST(BoxJointBox, ARaisedBottomCutsSlotsAboveStraightWallEdges) {
    TBoxJointSettings s;
    s.BottomOffset = 4.0f;
    const TBoxJointOutlines out = generateBoxJoint(s);
    // The Front's bottom edge is one straight line across the full width,
    // and its three slots are closed rectangles from y = 4 to 7.
    const TPointF front = getPanelOrigin(s, bjpFront);
    int straight = 0, slots = 0;
    for (const TRun& r : runsOf(out.FEdgePath)) {
        if (near(r.Start, front) && near(r.End, front + TPointF(45, 0))) ++straight;
        if (near(r.Start, r.End) && std::fabs(r.Start.Y - (front.Y + 4.0f)) < 1e-3f && r.Start.X > front.X &&
            r.Start.X < front.X + 45)
            ++slots;
    }
    EXPECT_EQ(straight, 1);
    EXPECT_EQ(slots, 3);
}

// ------------------------------------------------------------------- preview

TEST(BoxJointPreview, TheMatrixCentresTheOutlineAtEightyFivePercent) {
    const TPathMatrix m = boxJointPreviewMatrix(TRectF(0, 0, 100, 50), 200, 200);
    // s = 0.85 min(2, 4) = 1.7; (x - 50) 1.7 + 100, (y - 25) 1.7 + 100.
    const TPointF a = m.map({0, 0});
    EXPECT_NEAR(a.X, 15.0f, kTol);
    EXPECT_NEAR(a.Y, 57.5f, kTol);
    const TPointF c = m.map({50, 25});
    EXPECT_NEAR(c.X, 100.0f, kTol);
    EXPECT_NEAR(c.Y, 100.0f, kTol);
    // No size: nothing to scale.
    const TPointF same = boxJointPreviewMatrix(TRectF(0, 0, 0, 10), 200, 200).map({3, 4});
    EXPECT_EQ(same.X, 3.0f);
    EXPECT_EQ(same.Y, 4.0f);
}

TEST(BoxJointPreview, PanelNamesLoseTheirColon) {
    EXPECT_EQ(boxJointPanelName("Front:"), "Front");
    EXPECT_EQ(boxJointPanelName("Avant :"), "Avant");
    EXPECT_EQ(boxJointPanelName(QString::fromUtf8("前:")), QString::fromUtf8("前"));
    EXPECT_EQ(boxJointPanelName("Top"), "Top");
}

TEST(BoxJointPreview, PanelLabelsSitOnTheirPanels) {
    const TBoxJointSettings s;
    const auto labels = boxJointPanelLabels(s);
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[0].Key, "lblBJ_Front");
    EXPECT_EQ(labels[0].Rect, TRectF(55, 120, 100, 170));     // W by H at place 3
    EXPECT_EQ(labels[2].Key, "lblBJ_Left");
    EXPECT_EQ(labels[2].Rect, TRectF(0, 55, 50, 115));        // H by D at place 5
    EXPECT_EQ(labels[5].Key, "lblBJ_Top");
    EXPECT_EQ(labels[5].Rect, TRectF(160, 55, 205, 115));     // W by D at place 6
}

TEST(BoxJointPreview, InnerDimensionLineInEnglishAndInInches) {
    TMultiLang texts;
    const TBoxJointOutlines out = generateBoxJoint(TBoxJointSettings::Default());
    EXPECT_EQ(boxJointInnerDimensionText(texts, "en", out, TLengthFormatSettings::Default(umMM)),
              "Inner Dimension: Width=39.00 mm / Height=44.00 mm / Depth=54.00 mm");
    TLengthFormatSettings inch = TLengthFormatSettings::Default(umIN);
    inch.InchDisplayMode = idmDecimal;
    inch.InchDecimalDigits = 3;
    EXPECT_EQ(boxJointInnerDimensionText(texts, "en", out, inch),
              "Inner Dimension: Width=1.535 in / Height=1.732 in / Depth=2.126 in");
    TBoxJointSettings sliding;
    sliding.ClosedBox = false;
    sliding.Lid = TBoxJointLid::WithSlidingLid;
    EXPECT_EQ(boxJointInnerDimensionText(texts, "en", generateBoxJoint(sliding), TLengthFormatSettings::Default(umMM)),
              "Inner Dimension: Width=39.00 mm / Height=42.00 mm / Depth=54.00 mm");
}

// A box whose inner width (10 - 2 x 3 = 4 mm) and height (12 - 6 = 6 mm) are
// shorter than its 8 mm pins: each such edge still gets one pin, which then
// reaches past the inner length into the mating panel and out of the box's
// face; the dialog says so, in every language of the table.
TEST(BoxJointPreview, PinsWiderThanAnInnerEdgeAreReported) {
    TBoxJointSettings narrow;
    narrow.BoxWidth = 10;
    narrow.BoxHeight = 12;
    narrow.BoxDepth = 40;
    narrow.PinWidth = 8;
    const TBoxJointOutlines out = generateBoxJoint(narrow);
    EXPECT_FLOAT_EQ(out.Dimensions.FInnerWidth, 4.0f);
    EXPECT_EQ(out.Dimensions.PinCountW, 1);
    EXPECT_TRUE(out.PinWiderThanAnEdge);
    TMultiLang texts;
    EXPECT_EQ(boxJointPinWarningText(texts, "en", out),
              "A pin is wider than an inner edge of the box: it sticks out past the box's face. Make the pins "
              "narrower or the box larger.");
    for (const QString& code : texts.languageCodes()) {
        const QString text = boxJointPinWarningText(texts, code, out);
        EXPECT_FALSE(text.isEmpty()) << code.toStdString();
        if (code != "en") EXPECT_NE(text, boxJointPinWarningText(texts, "en", out)) << code.toStdString();
    }
    // Pins of 4 mm fit every inner edge; the defaults too.
    narrow.PinWidth = 4;
    EXPECT_FALSE(generateBoxJoint(narrow).PinWiderThanAnEdge);
    EXPECT_TRUE(boxJointPinWarningText(texts, "en", generateBoxJoint(narrow)).isEmpty());
    EXPECT_FALSE(generateBoxJoint(TBoxJointSettings::Default()).PinWiderThanAnEdge);
}

// ------------------------------------------------------------------- adding

TEST(BoxJointAdd, ThePlacementIsFiveMillimetresRightOfTheDrawing) {
    TShapeList doc(nullptr, "en");
    EXPECT_EQ(boxJointPlacement(doc), TPointF(5, 0));
    auto line = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, doc.getNextID());
    line->drawLinePath({10, 20}, {30, 40});
    doc.add(std::move(line), 0);
    EXPECT_EQ(boxJointPlacement(doc), TPointF(35, 20));
}

TEST(BoxJointAdd, ALooseLidGivesCutAndScoreGroupsOfLinesInTheirEntries) {
    TBoxJointSettings s;
    s.ClosedBox = false;
    s.Lid = TBoxJointLid::WithLid;
    const TBoxJointOutlines out = generateBoxJoint(s);
    const std::array<TGeneratorStyle, 3> styles = {TGeneratorStyle{0, 0xFFFF0000u, 1.0f, TStrokeDash::Solid},
                                                   TGeneratorStyle{1, 0xFF800080u, 0.5f, TStrokeDash::Dash},
                                                   TGeneratorStyle{2, 0xFFFFFF00u, 0.3f, TStrokeDash::Dot}};
    int next = 100;
    const auto groups = makeBoxJointShapes(out, {5, 0}, styles, [&] { return ++next; });
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].PaletteEntry, 0);
    EXPECT_EQ(groups[1].PaletteEntry, 1);
    int lastId = 100;
    for (const auto& group : groups) {
        EXPECT_FALSE(group.Shapes.empty());
        for (const auto& shape : group.Shapes) {
            EXPECT_EQ(shape->FShapeType, ShapeTypes::Line);
            EXPECT_EQ(shape->FPalletIndex, group.PaletteEntry);
            EXPECT_EQ(shape->FColor, styles[static_cast<std::size_t>(group.PaletteEntry)].Color);
            EXPECT_GT(shape->FID, lastId);
            lastId = shape->FID;
        }
    }
    // Moved by the placement: the first cut line starts 5 mm further right.
    EXPECT_NEAR(groups[0].Shapes[0]->FStartPt.X, out.FEdgePath.point(0).X + 5.0f, kTol);
    EXPECT_NEAR(groups[0].Shapes[0]->FStartPt.Y, out.FEdgePath.point(0).Y, kTol);

    s.Lid = TBoxJointLid::WithSlidingLid;
    const auto sliding = makeBoxJointShapes(generateBoxJoint(s), {5, 0}, styles, [&] { return ++next; });
    ASSERT_EQ(sliding.size(), 2u);
    EXPECT_EQ(sliding[0].PaletteEntry, 0);
    EXPECT_EQ(sliding[1].PaletteEntry, 2);
}
