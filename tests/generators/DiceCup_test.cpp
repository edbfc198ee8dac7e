#include "generators/uDiceCup.h"

#include "generators/uFrustumPattern.h"
#include "model/uBezier.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <set>

namespace {

TShapeIdSource counter(int& next) {
    return [&next] { return ++next; };
}

const TGeneratorStyle kCut{0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid};
const TGeneratorStyle kGuide{3, 0xFF00FFFFu, 0.5f, TStrokeDash::Dash};

// Distance of a curve's points from a centre, sampled at 21 points: the
// offset of a cubic arc is itself only an approximation, so the guide lines
// are checked against their circles with 0.01 mm.
void expectOnCircle(const TKV_Path& curve, TPointF centre, double radius, double tol, const char* what) {
    const TBezier c{curve.FStartPt, curve.FBezierCp1, curve.FBezierCp2, curve.FEndPt};
    for (int i = 0; i <= 20; ++i) {
        const TPointF p = EvalBezierPoint(c, i / 20.0);
        EXPECT_NEAR(std::hypot(double(p.X) - centre.X, double(p.Y) - centre.Y), radius, tol) << what << " t=" << i / 20.0;
    }
}

} // namespace

TEST(DiceCupSettings, DefaultsAndNeutralDiameters) {
    const TDiceCupSettings s;
    EXPECT_EQ(s.TopD, 60.0);
    EXPECT_EQ(s.BottomD, 50.0);
    EXPECT_EQ(s.CupHeight, 90.0);
    EXPECT_EQ(s.LeatherThickness, 2.0);
    EXPECT_EQ(s.OffsetSb, 3.0);
    EXPECT_EQ(s.CompensationFactor, 58.0);
    EXPECT_EQ(s.OffsetSd, 3.0);
    EXPECT_EQ(s.OffsetSs, 2.5);
    EXPECT_TRUE(s.StitchTopRim);
    EXPECT_EQ(s.OffsetSt, 3.0);
    EXPECT_NEAR(s.neutralTopD(), 62.32, 1e-12);
    EXPECT_NEAR(s.neutralBottomD(), 52.32, 1e-12);
}

TEST(DiceCupSettings, ValidationKeepsTheBoxBounds) {
    TDiceCupSettings s;
    s.TopD = 0;
    s.CupHeight = 2e5;
    s.OffsetSs = std::nan("");
    s.CompensationFactor = -300;  // no bounds of its own
    const TDiceCupSettings v = s.validated();
    EXPECT_EQ(v.TopD, 0.01);
    EXPECT_EQ(v.CupHeight, 100000.0);
    EXPECT_EQ(v.OffsetSs, 2.5);
    EXPECT_EQ(v.CompensationFactor, -300.0);
}

TEST(DiceCupSettings, CylinderTolerance) {
    EXPECT_TRUE(isDiceCupCylinder(50, 50));
    EXPECT_TRUE(isDiceCupCylinder(50, 50.004));   // 1e-4 x 50 = 0.005
    EXPECT_FALSE(isDiceCupCylinder(50, 50.006));
    EXPECT_TRUE(isDiceCupCylinder(0.01, 0.0100999)); // at least 1e-4
}

TEST(DiceCupSide, TheDefaultCupIsASectorRightOfTheDrawing) {
    int next = 0;
    const TDiceCupLayout cup = makeDiceCupLayout(TDiceCupSettings::Default(), TRectF(), kCut, kGuide, counter(next));
    const TFrustumPattern p = ComputeFrustumPattern(62.32, 52.32, 90);
    ASSERT_EQ(cup.SidePanel.size(), 3u);
    EXPECT_EQ(cup.OuterRimCount, 1);
    EXPECT_EQ(cup.InnerRimCount, 1);
    EXPECT_EQ(cup.SidePanel[0]->FShapeType, ShapeTypes::Bezier);
    EXPECT_EQ(cup.SidePanel[1]->FShapeType, ShapeTypes::Line);
    EXPECT_EQ(cup.SidePanel[2]->FShapeType, ShapeTypes::Bezier);
    // Placed 1.5 Db = 75 right of an empty drawing, top at y = 0: the leftmost
    // point is the inner rim's end at the sector angle.
    const float apexX = static_cast<float>(75.0 - p.InnerRadius * std::cos(p.SectorAngleRad));
    const TPointF apex(apexX, 0.0f);
    EXPECT_NEAR(cup.SidePanel[0]->FStartPt.X, apexX + p.OuterRadius, 1e-3);
    EXPECT_NEAR(cup.SidePanel[0]->FStartPt.Y, 0.0f, 1e-4);
    EXPECT_NEAR(cup.SidePanel[2]->FStartPt.X, 75.0f, 1e-3);
    // Rim curves on their circles about the apex; the seam edge and the
    // closing edge are each a slant height long.
    expectOnCircle(*cup.SidePanel[0], apex, p.OuterRadius, 0.01, "outer rim");
    expectOnCircle(*cup.SidePanel[2], apex, p.InnerRadius, 0.01, "inner rim");
    EXPECT_NEAR(cup.SidePanel[1]->calcTotalLength(), p.SlantHeight, 1e-3);
    ASSERT_TRUE(cup.ClosingEdge);
    EXPECT_EQ(cup.ClosingEdge->FStartPt, cup.SidePanel[0]->FStartPt);
    EXPECT_EQ(cup.ClosingEdge->FEndPt, cup.SidePanel[2]->FEndPt);
    EXPECT_NEAR(cup.ClosingEdge->calcTotalLength(), p.SlantHeight, 1e-3);
    EXPECT_EQ(cup.ClosingEdge->FPalletIndex, 0);
}

TEST(DiceCupSide, TheGuideLinesLieInsideBothRims) {
    int next = 0;
    const TDiceCupLayout cup = makeDiceCupLayout(TDiceCupSettings::Default(), TRectF(), kCut, kGuide, counter(next));
    const TFrustumPattern p = ComputeFrustumPattern(62.32, 52.32, 90);
    const TPointF apex(static_cast<float>(75.0 - p.InnerRadius * std::cos(p.SectorAngleRad)), 0.0f);
    ASSERT_EQ(cup.LowerLine.size(), 1u);
    ASSERT_EQ(cup.UpperLine.size(), 1u);
    expectOnCircle(*cup.LowerLine[0], apex, p.InnerRadius + 3.0, 0.01, "lower line");
    expectOnCircle(*cup.UpperLine[0], apex, p.OuterRadius - 3.0, 0.01, "upper line");
    EXPECT_EQ(cup.LowerLine[0]->FPalletIndex, 3);
    EXPECT_EQ(cup.LowerLine[0]->FColor, 0xFF00FFFFu);
    EXPECT_EQ(cup.LowerLine[0]->FDash, TStrokeDash::Dash);
}

TEST(DiceCupSide, TheStitchOutlineCornersLieSsAlongTheGuides) {
    int next = 0;
    const TDiceCupLayout cup = makeDiceCupLayout(TDiceCupSettings::Default(), TRectF(), kCut, kGuide, counter(next));
    ASSERT_EQ(cup.Problem, TDiceCupProblem::None);
    const TKV_Path& lower = *cup.LowerLine[0];
    const TKV_Path& upper = *cup.UpperLine[0];
    const TPointF ends[4] = {lower.FStartPt, lower.FEndPt, upper.FStartPt, upper.FEndPt};
    for (int i = 0; i < 4; ++i) {
        const TPointF m = cup.Marks[static_cast<std::size_t>(i)];
        EXPECT_NEAR(calcDistance(m, ends[i]), 2.5f, 1e-3f) << "M" << i + 1;
        TPointF onCurve;
        const TKV_Path& line = i < 2 ? lower : upper;
        const float t = line.findNearestBezierT(m, onCurve);
        EXPECT_GT(t, 0.0f);
        EXPECT_LT(t, 1.0f);
        EXPECT_LT(calcDistance(m, onCurve), 0.01f) << "M" << i + 1;
    }
    EXPECT_EQ(cup.MarkPiece, (std::array<int, 4>{0, 0, 0, 0}));
    // Seam-side guides M2-M3 and M1-M4.
    ASSERT_EQ(cup.SeamGuides.size(), 2u);
    EXPECT_EQ(cup.SeamGuides[0]->FStartPt, cup.Marks[1]);
    EXPECT_EQ(cup.SeamGuides[0]->FEndPt, cup.Marks[2]);
    EXPECT_EQ(cup.SeamGuides[1]->FStartPt, cup.Marks[0]);
    EXPECT_EQ(cup.SeamGuides[1]->FEndPt, cup.Marks[3]);
    EXPECT_EQ(cup.SeamGuides[0]->FPalletIndex, 3);
}

TEST(DiceCupBottom, DiscAndStitchingCircleLeftOfTheClosingEdgesEnd) {
    int next = 0;
    const TDiceCupLayout cup = makeDiceCupLayout(TDiceCupSettings::Default(), TRectF(), kCut, kGuide, counter(next));
    const TPointF end = cup.ClosingEdge->FEndPt;
    ASSERT_TRUE(cup.BottomCut);
    ASSERT_TRUE(cup.BottomStitch);
    EXPECT_EQ(cup.BottomCut->FShapeType, ShapeTypes::Ellipse);
    EXPECT_NEAR(cup.BottomCut->FCenter.X, end.X - 29.0f, 1e-3f);
    EXPECT_NEAR(cup.BottomCut->FCenter.Y, end.Y + 25.0f, 1e-3f);
    EXPECT_EQ(cup.BottomCut->FWidth, 50.0f);  // Db itself, not the neutral diameter
    EXPECT_EQ(cup.BottomCut->FPalletIndex, 0);
    EXPECT_EQ(cup.BottomStitch->FWidth, 44.0f);
    EXPECT_EQ(cup.BottomStitch->FPalletIndex, 3);
    EXPECT_EQ(cup.BottomStitch->FCenter, cup.BottomCut->FCenter);
}

TEST(DiceCupStitches, RunsWithAndWithoutTheTopRim) {
    for (bool top : {true, false}) {
        TDiceCupSettings s;
        s.StitchTopRim = top;
        int next = 0;
        const TDiceCupLayout cup = makeDiceCupLayout(s, TRectF(), kCut, kGuide, counter(next));
        const auto& M = cup.Marks;
        using TAlong = TDiceCupStitchRun::TAlong;
        std::vector<TDiceCupStitchRun> expected = {{M[0], M[1], TAlong::LowerLine, true}};
        if (top) expected.push_back({M[2], M[3], TAlong::UpperLine, false});
        expected.push_back({M[1], M[2], TAlong::SeamM2M3, false});
        expected.push_back({M[0], M[3], TAlong::SeamM1M4, false});
        ASSERT_EQ(cup.StitchRuns.size(), expected.size()) << top;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(cup.StitchRuns[i].From, expected[i].From);
            EXPECT_EQ(cup.StitchRuns[i].To, expected[i].To);
            EXPECT_EQ(cup.StitchRuns[i].MatchBottomCount, expected[i].MatchBottomCount);
            EXPECT_EQ(cup.StitchRuns[i].Along, expected[i].Along);
        }
        // The upper line is drawn either way.
        EXPECT_EQ(cup.UpperLine.size(), 1u);
    }
}

TEST(DiceCupStitches, EveryShapeHasItsOwnId) {
    int next = 0;
    const TDiceCupLayout cup = makeDiceCupLayout(TDiceCupSettings::Default(), TRectF(), kCut, kGuide, counter(next));
    std::set<int> ids;
    auto take = [&](const TKV_Path& s) { EXPECT_TRUE(ids.insert(s.FID).second) << s.FID; };
    for (const auto& s : cup.SidePanel) take(*s);
    take(*cup.ClosingEdge);
    for (const auto& s : cup.LowerLine) take(*s);
    for (const auto& s : cup.UpperLine) take(*s);
    for (const auto& s : cup.SeamGuides) take(*s);
    take(*cup.BottomCut);
    take(*cup.BottomStitch);
    EXPECT_EQ(ids.size(), 10u);
    EXPECT_EQ(next, 10);
}

TEST(DiceCupSide, EqualDiametersGiveARectangle) {
    TDiceCupSettings s;
    s.TopD = s.BottomD = 50;
    int next = 0;
    const TDiceCupLayout cup = makeDiceCupLayout(s, TRectF(0, 0, 100, 40), kCut, kGuide, counter(next));
    const float c = static_cast<float>(std::numbers::pi * 52.32);
    const float x0 = 100 + 75;  // drawing right + 1.5 Db
    ASSERT_EQ(cup.SidePanel.size(), 3u);
    // The long side at x = h first, then the short side, then the one at x = 0.
    EXPECT_EQ(cup.SidePanel[0]->FShapeType, ShapeTypes::Bezier);
    EXPECT_NEAR(cup.SidePanel[0]->FStartPt.X, x0 + 90, 1e-3f);
    EXPECT_NEAR(cup.SidePanel[0]->FEndPt.Y, c, 1e-3f);
    EXPECT_NEAR(cup.SidePanel[2]->FStartPt.X, x0, 1e-3f);
    EXPECT_NEAR(cup.SidePanel[2]->FEndPt.Y, 0.0f, 1e-3f);
    EXPECT_NEAR(cup.ClosingEdge->calcTotalLength(), 90.0f, 1e-3f);
    // Guides 3 mm inside each long side.
    EXPECT_NEAR(cup.LowerLine[0]->FStartPt.X, x0 + 3, 1e-3f);
    EXPECT_NEAR(cup.LowerLine[0]->FEndPt.X, x0 + 3, 1e-3f);
    EXPECT_NEAR(cup.UpperLine[0]->FStartPt.X, x0 + 87, 1e-3f);
    ASSERT_EQ(cup.Problem, TDiceCupProblem::None);
    EXPECT_NEAR(cup.Marks[0].X, x0 + 3, 1e-3f);
    EXPECT_NEAR(cup.Marks[0].Y, c - 2.5f, 1e-3f);
}

TEST(DiceCupSide, AWiderBottomSewsTheBottomToTheWiderOuterRim) {
    // Dt 50, Db 60: the bottom rim (diameter Db) is the outer arc; the lower
    // line (sd) runs inside it and the upper line (st) outside the inner arc.
    TDiceCupSettings s;
    s.TopD = 50;
    s.BottomD = 60;
    s.OffsetSd = 4;
    s.OffsetSt = 2;
    int next = 0;
    const TDiceCupLayout cup = makeDiceCupLayout(s, TRectF(), kCut, kGuide, counter(next));
    const TFrustumPattern p = ComputeFrustumPattern(52.32, 62.32, 90);
    EXPECT_NEAR(p.TopRadius, 31.16, 1e-9);
    EXPECT_TRUE(cup.BottomRimIsOuter);
    const TPointF apex(static_cast<float>(90.0 - p.InnerRadius * std::cos(p.SectorAngleRad)), 0.0f);
    expectOnCircle(*cup.SidePanel[0], apex, p.OuterRadius, 0.01, "outer rim");
    expectOnCircle(*cup.LowerLine[0], apex, p.OuterRadius - 4.0, 0.01, "lower line");
    expectOnCircle(*cup.UpperLine[0], apex, p.InnerRadius + 2.0, 0.01, "upper line");
    // The lower line runs the way of its rim, from the closing edge to the seam edge.
    EXPECT_LT(calcDistance(cup.LowerLine[0]->FStartPt, cup.SidePanel[0]->FStartPt), 5.0f);
    ASSERT_EQ(cup.Problem, TDiceCupProblem::None);
    // M2-M3 and M1-M4 still join corners on the same side of the seam.
    EXPECT_LT(calcDistance(cup.Marks[1], cup.Marks[2]), static_cast<float>(p.SlantHeight));
    EXPECT_LT(calcDistance(cup.Marks[0], cup.Marks[3]), static_cast<float>(p.SlantHeight));
    EXPECT_TRUE(cup.StitchRuns.front().MatchBottomCount);
    EXPECT_EQ(cup.StitchRuns.front().Along, TDiceCupStitchRun::TAlong::LowerLine);
    EXPECT_EQ(cup.BottomCut->FWidth, 60.0f);
}

TEST(DiceCupSide, GuidesStayInsideWhenTheDrawingLiesAtNegativeCoordinates) {
    // The panel then lies partly at negative x; the guides must still go into it.
    int next = 0;
    const TDiceCupLayout cup =
        makeDiceCupLayout(TDiceCupSettings::Default(), TRectF(-900, -50, -800, 0), kCut, kGuide, counter(next));
    const TFrustumPattern p = ComputeFrustumPattern(62.32, 52.32, 90);
    const TPointF apex(static_cast<float>(-800 + 75.0 - p.InnerRadius * std::cos(p.SectorAngleRad)), 0.0f);
    expectOnCircle(*cup.LowerLine[0], apex, p.InnerRadius + 3.0, 0.01, "lower line");
    expectOnCircle(*cup.UpperLine[0], apex, p.OuterRadius - 3.0, 0.01, "upper line");
}

TEST(DiceCupSide, AWideLowCupSplitsItsRimsIntoPieces) {
    // Dt 200, Db 40, h 20: a sector of far more than 90 degrees.
    TDiceCupSettings s;
    s.TopD = 200;
    s.BottomD = 40;
    s.CupHeight = 20;
    int next = 0;
    const TDiceCupLayout cup = makeDiceCupLayout(s, TRectF(), kCut, kGuide, counter(next));
    const TFrustumPattern p = ComputeFrustumPattern(s.neutralTopD(), s.neutralBottomD(), 20);
    ASSERT_GT(p.SectorAngleDeg, 180.0);
    EXPECT_GE(cup.OuterRimCount, 3);
    EXPECT_EQ(cup.OuterRimCount, cup.InnerRimCount);
    EXPECT_EQ(static_cast<int>(cup.LowerLine.size()), cup.InnerRimCount);
    EXPECT_EQ(static_cast<int>(cup.UpperLine.size()), cup.OuterRimCount);
    // The rims' pieces join end to end, and so do the guides'.
    for (std::size_t i = 1; i < cup.LowerLine.size(); ++i)
        EXPECT_LT(calcDistance(cup.LowerLine[i - 1]->FEndPt, cup.LowerLine[i]->FStartPt), 0.01f);
    EXPECT_EQ(cup.ClosingEdge->FEndPt, cup.SidePanel.back()->FEndPt);
    EXPECT_EQ(cup.Problem, TDiceCupProblem::None);
}

// Settings that make no cup, one row per reason: nothing is made and the
// problem names its text.
TEST(DiceCupSide, SettingsThatMakeNoCupNameTheirProblem) {
    struct TCase {
        const char* name;
        TDiceCupSettings settings;
        TDiceCupProblem problem;
        const char* key;
    };
    const auto with = [](auto change) {
        TDiceCupSettings s;
        change(s);
        return s;
    };
    const TCase cases[] = {
        {"negative factor", with([](auto& s) { s.CompensationFactor = -2000; }), TDiceCupProblem::NeutralDiameter,
         "DC_NeutralDiameterNotPositive"},
        {"negative factor, cylinder", with([](auto& s) { s.TopD = s.BottomD = 50, s.CompensationFactor = -2000; }),
         TDiceCupProblem::NeutralDiameter, "DC_NeutralDiameterNotPositive"},
        {"sb half of Db", with([](auto& s) { s.OffsetSb = 25; }), TDiceCupProblem::BottomStitchLine,
         "DC_BottomStitchLineNotPositive"},
        {"tiny bottom", with([](auto& s) { s.BottomD = 0.02; }), TDiceCupProblem::BottomStitchLine,
         "DC_BottomStitchLineNotPositive"},
        {"sd + st over the slant", with([](auto& s) { s.CupHeight = 5, s.OffsetSd = 4, s.OffsetSt = 4; }),
         TDiceCupProblem::SideStitchLines, "DC_SideStitchLinesDoNotFit"},
        {"sd + st over a cylinder's h", with([](auto& s) { s.TopD = s.BottomD = 50, s.CupHeight = 6; }),
         TDiceCupProblem::SideStitchLines, "DC_SideStitchLinesDoNotFit"},
        {"ss over half a line", with([](auto& s) { s.OffsetSs = 100; }), TDiceCupProblem::SeamMarks,
         "DC_SeamMarksDoNotFit"},
    };
    for (const TCase& c : cases) {
        int next = 0;
        const TDiceCupLayout cup = makeDiceCupLayout(c.settings, TRectF(), kCut, kGuide, counter(next));
        EXPECT_EQ(cup.Problem, c.problem) << c.name;
        EXPECT_EQ(diceCupProblemKey(cup.Problem), QString::fromLatin1(c.key)) << c.name;
        EXPECT_TRUE(cup.SidePanel.empty() && !cup.BottomCut && cup.StitchRuns.empty()) << c.name;
        EXPECT_EQ(next, 0) << c.name << ": a refusal takes no id of the document";
    }
    // The seam length the side-lines text names: the slant height, h for a cylinder.
    int next = 0;
    TDiceCupSettings s;
    s.CupHeight = 5;
    EXPECT_NEAR(makeDiceCupLayout(s, TRectF(), kCut, kGuide, counter(next)).SeamLength, std::hypot(5.0, 5.0), 1e-9);
}

TEST(DiceCupTools, AMarkIsTheFirstPointThatFarAlongTheRun) {
    TKV_Path line(0, 0, 1, TStrokeDash::Solid, 1);
    line.drawLinePath({0, 0}, {10, 0});
    TPointF p;
    int piece = -1;
    double t = 0;
    ASSERT_TRUE(findMarkAlongRun({&line}, true, 3, p, piece, t));
    EXPECT_NEAR(p.X, 3.0f, 1e-5f);
    EXPECT_NEAR(p.Y, 0.0f, 1e-5f);
    EXPECT_EQ(piece, 0);
    EXPECT_NEAR(t, 0.3, 1e-9);
    ASSERT_TRUE(findMarkAlongRun({&line}, false, 2, p, piece, t));
    EXPECT_NEAR(p.X, 8.0f, 1e-5f);
    EXPECT_NEAR(t, 0.8, 1e-9);
    // Out of reach.
    EXPECT_FALSE(findMarkAlongRun({&line}, true, 20, p, piece, t));
    // A run that comes back near its start (a wedge of nearly a full turn):
    // the mark is the one going along the run, not the crossing near the
    // start on the way back.
    TKV_Path out(0, 0, 1, TStrokeDash::Solid, 1), across(0, 0, 1, TStrokeDash::Solid, 1), back(0, 0, 1, TStrokeDash::Solid, 1);
    out.drawLinePath({0, 0}, {10, 0});
    across.drawLinePath({10, 0}, {10, 1});
    back.drawLinePath({10, 1}, {0, 1});
    for (bool fromStart : {true, false}) {
        ASSERT_TRUE(findMarkAlongRun({&out, &across, &back}, fromStart, 4, p, piece, t)) << fromStart;
        EXPECT_EQ(piece, fromStart ? 0 : 2) << fromStart;
        EXPECT_NEAR(p.X, 4.0f, 1e-5f) << fromStart;
    }
}

TEST(DiceCupTools, TheGapBetweenTheSeamSides) {
    // M2-M3 and M1-M4 as two parallel segments 3 apart, then one shifted past
    // the other's end, then crossing.
    EXPECT_NEAR(diceCupSeamSidesGap({TPointF(0, 3), TPointF(0, 0), TPointF(10, 0), TPointF(10, 3)}), 3.0, 1e-6);
    EXPECT_NEAR(diceCupSeamSidesGap({TPointF(14, 3), TPointF(0, 0), TPointF(10, 0), TPointF(24, 3)}), 5.0, 1e-6);
    EXPECT_EQ(diceCupSeamSidesGap({TPointF(0, 3), TPointF(0, 0), TPointF(10, 3), TPointF(10, 0)}), 0.0);
    // The default cup's seam sides lie a slant apart.
    int next = 0;
    const TDiceCupLayout cup = makeDiceCupLayout(TDiceCupSettings::Default(), TRectF(), kCut, kGuide, counter(next));
    EXPECT_GT(diceCupSeamSidesGap(cup.Marks), 100.0);
}
