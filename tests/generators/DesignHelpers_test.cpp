/*
 * Checks two drawing aids: a golden spiral grown from an existing arc, and golden and silver ratio
 * guides built from a typed size. The spiral is a list of ten separate arcs that take over the
 * source arc's style and draw their ids from a callback; in a mandala, the copies in each section
 * are grouped afterwards. A guide starts as fifty loose arcs and lines, which are then joined into
 * one free path. Ids are handed out in sequence, so the order in which the helpers ask for them is
 * part of what is tested.
 */
#include "generators/uDesignHelpers.h"

#include "model/UKorvel_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// The source holds a reference to the caller's variable, so that variable must outlive it. The
// first id is next + 1, and a test can read next afterwards to see how many ids were taken.
TShapeIdSource counter(int& next) {
    return [&next] { return ++next; };
}

// Compares each axis on its own, so two points may lie up to tol * sqrt 2 apart and still pass.
bool near(TPointF a, TPointF b, float tol) { return std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol; }

// Builds the arc a user would have clicked. The end point is computed by turning the start through
// the sweep, so r must equal the distance from centre to start. Palette, colour and layer get
// values unlike the defaults of 0 used elsewhere here, so that a property not carried over to the
// spiral shows up.
std::unique_ptr<TKV_Path> arcOf(TPointF centre, float r, TPointF start, float sweep) {
    auto arc = std::make_unique<TKV_Path>(6, 0xFF445566u, 0.7f, TStrokeDash::DashDot, 77);
    arc->drawArcPath(centre, {r, r}, start, rotatePointAroundCenter(start, centre, sweep), sweep);
    arc->FLayerID = 2;
    return arc;
}

// Direction counts: a line with its ends swapped fails.
void expectLine(const TKV_Path& s, TPointF a, TPointF b, float tol) {
    EXPECT_EQ(s.FShapeType, ShapeTypes::Line);
    EXPECT_TRUE(near(s.FStartPt, a, tol)) << s.FStartPt.X << ", " << s.FStartPt.Y;
    EXPECT_TRUE(near(s.FEndPt, b, tol)) << s.FEndPt.X << ", " << s.FEndPt.Y;
}

} // namespace

// ------------------------------------------------------------------- golden spiral

TEST(GoldenSpiral, RadiiShrinkByTheGoldenRatioAndArcsJoin) {
    // A sweep of 135 shows that only its sign matters, since the spiral's arcs must still be
    // quarters.
    const auto arc = arcOf({0, 0}, 100, {100, 0}, 135);
    int next = 0;
    const TGeneratedShapes spiral = makeGoldenSpiral(*arc, 55, counter(next));
    ASSERT_EQ(spiral.size(), 10u);
    // 100, 61.8, 38.2, 23.6, ...: each radius (sqrt 5 - 1) / 2 of the last.
    const float expected[4] = {100.0f, 61.803f, 38.197f, 23.607f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(spiral[static_cast<std::size_t>(i)]->FWidth, expected[i], 1e-3f) << i;
    for (std::size_t i = 0; i < spiral.size(); ++i) {
        const TKV_Path& a = *spiral[i];
        EXPECT_EQ(a.FShapeType, ShapeTypes::Arc);
        EXPECT_EQ(a.FSweepAngle, 90.0f);  // a quarter, whatever the clicked sweep was
        EXPECT_EQ(a.FGroupID, 55);
        EXPECT_EQ(a.FLayerID, 2);
        EXPECT_EQ(a.FPalletIndex, 6);
        EXPECT_EQ(a.FColor, 0xFF445566u);
        // The tolerance grows with the radius: 0.1 for the first arc of 100, about 0.0013 for the
        // tenth of 1.316.
        EXPECT_NEAR(calcDistance(a.FStartPt, a.FCenter), a.FWidth, 1e-3f * std::max(1.0f, a.FWidth));
        EXPECT_NEAR(calcDistance(a.FEndPt, a.FCenter), a.FWidth, 1e-3f * std::max(1.0f, a.FWidth));
        if (i > 0) {
            EXPECT_NEAR(a.FWidth / spiral[i - 1]->FWidth, kGoldenShrink, 1e-5);
            EXPECT_TRUE(near(a.FStartPt, spiral[i - 1]->FEndPt, 1e-4f)) << i;
            // The next centre lies on the line from the joint to the last centre.
            const TPointF toOld = calcUnitVector(a.FStartPt, spiral[i - 1]->FCenter);
            // Equal directions put both centres on the same side of the joint, so the arcs meet
            // without a kink. The first arc ends at (0, 100) around (0, 0); the next centre is
            // 61.803 back along that line, at (0, 38.197).
            const TPointF toNew = calcUnitVector(a.FStartPt, a.FCenter);
            EXPECT_NEAR(toOld.X, toNew.X, 1e-4f);
            EXPECT_NEAR(toOld.Y, toNew.Y, 1e-4f);
        }
    }
    // The first replaces the clicked arc: same start and centre, a quarter turn on.
    EXPECT_EQ(spiral[0]->FStartPt, TPointF(100, 0));
    EXPECT_TRUE(near(spiral[0]->FEndPt, {0, 100}, 1e-4f));
    EXPECT_TRUE(near(spiral[0]->FCenter, {0, 0}, 1e-6f));
}

TEST(GoldenSpiral, ANegativeSweepTurnsTheOtherWay) {
    const auto arc = arcOf({10, 10}, 50, {60, 10}, -30);
    int next = 0;
    const TGeneratedShapes spiral = makeGoldenSpiral(*arc, 0, counter(next));
    ASSERT_EQ(spiral.size(), 10u);
    for (const auto& a : spiral) EXPECT_EQ(a->FSweepAngle, -90.0f);
    // Turning (60, 10) by -90 degrees around (10, 10) gives (10, -40); the clicked sweep of -30
    // supplies just the sign.
    EXPECT_TRUE(near(spiral[0]->FEndPt, {10, -40}, 1e-4f));
}

TEST(GoldenSpiral, EveryArcHasNewIdsAndItsOwnGuid) {
    const auto arc = arcOf({0, 0}, 20, {20, 0}, 90);
    int next = 0;
    const TGeneratedShapes spiral = makeGoldenSpiral(*arc, 0, counter(next));
    // The set starts with the clicked arc's guid, so an arc that kept it fails just like two
    // spiral arcs sharing one.
    std::set<std::string> guids{arc->FGUID.toString()};
    for (std::size_t i = 0; i < spiral.size(); ++i) {
        EXPECT_EQ(spiral[i]->FID, static_cast<int>(i) + 1);
        EXPECT_EQ(spiral[i]->FMandalaID, 0);
        EXPECT_TRUE(guids.insert(spiral[i]->FGUID.toString()).second);
    }
}

TEST(GoldenSpiral, MandalaArcsGetANewMandalaIdBeforeTheirId) {
    const auto arc = arcOf({0, 0}, 20, {20, 0}, 90);
    arc->FMandalaID = 5;
    arc->FNumMandalaSections = 6;
    // Of these three cases a group is taken only when the flag is false and the arc belongs to no
    // mandala.
    EXPECT_FALSE(goldenSpiralTakesGroup(false, *arc));
    EXPECT_FALSE(goldenSpiralTakesGroup(true, *arcOf({0, 0}, 1, {1, 0}, 90)));
    EXPECT_TRUE(goldenSpiralTakesGroup(false, *arcOf({0, 0}, 1, {1, 0}, 90)));
    int next = 0;
    const TGeneratedShapes spiral = makeGoldenSpiral(*arc, 0, counter(next));
    for (std::size_t i = 0; i < spiral.size(); ++i) {
        // Each arc draws two ids, the mandala id first: 1 and 2 for the first arc, 19 and 20 for
        // the tenth. Swapping the two draws would exchange them.
        EXPECT_EQ(spiral[i]->FMandalaID, static_cast<int>(2 * i + 1));
        EXPECT_EQ(spiral[i]->FID, static_cast<int>(2 * i + 2));
        EXPECT_EQ(spiral[i]->FNumMandalaSections, 6);
    }
}

TEST(GoldenSpiral, EachMandalaSectionsSpiralBecomesOneGroup) {
    const auto arc = arcOf({0, 0}, 20, {20, 0}, 90);
    arc->FMandalaID = 5;
    arc->FNumMandalaSections = 3;
    TShapeList doc(nullptr, "en");
    const TGeneratedShapes spiral = makeGoldenSpiral(*arc, 0, documentIdSource(doc));
    // The window's replicas: each spiral arc in sections 0 .. 2, plus a stranger.
    for (const auto& a : spiral)
        for (int section = 0; section < 3; ++section) {
            // Ten arcs in three sections make thirty copies, each with an id of its own from the
            // document.
            auto copy = a->createCopy();
            copy->updateId(doc.getNextID());
            copy->FMandalaSectionID = section;
            doc.add(std::move(copy), 0);
        }
    // A shape whose mandala id matches no spiral arc; its group must stay 4.
    auto stranger = std::make_unique<TKV_Path>(0, 0, 1, TStrokeDash::Solid, doc.getNextID());
    stranger->FMandalaID = 999;
    stranger->FGroupID = 4;
    doc.add(std::move(stranger), 0);
    const int before = doc.FLastID;
    groupGoldenSpiralSections(doc, spiral, 3, documentIdSource(doc));
    // One id is drawn per section, not per shape, and in section order: section 0 gets before + 1,
    // section 2 gets before + 3.
    EXPECT_EQ(doc.FLastID, before + 3);
    for (const TKV_Path* s : doc) {
        if (s->FMandalaID == 999)
            EXPECT_EQ(s->FGroupID, 4);
        else
            EXPECT_EQ(s->FGroupID, before + 1 + s->FMandalaSectionID);
    }
}

TEST(GoldenSpiral, OnlyArcsMakeASpiral) {
    TKV_Path line(0, 0, 1, TStrokeDash::Solid, 1);
    line.drawLinePath({0, 0}, {10, 0});
    int next = 0;
    EXPECT_TRUE(makeGoldenSpiral(line, 0, counter(next)).empty());
    // A refused shape must not use up an id either.
    EXPECT_EQ(next, 0);
}

// ------------------------------------------------------------------- ratio guides

TEST(RatioGuides, TheTypedSize) {
    struct TCase {
        const char* text;
        std::optional<double> size;
    } cases[] = {{"50", 50.0},        {" 12.5 ", 12.5},   {"1e2", 100.0},  {"0", std::nullopt},
                 {"-3", std::nullopt}, {"abc", std::nullopt}, {"1,5", std::nullopt}, {"", std::nullopt},
                 {"inf", std::nullopt}, {"nan", std::nullopt}, {"5mm", std::nullopt}};
    // Spaces around the number and an exponent are accepted. Zero, negative and non-finite values,
    // a decimal comma and a trailing unit all give no size.
    for (const TCase& c : cases) EXPECT_EQ(parseGuideSize(QString::fromUtf8(c.text)), c.size) << c.text;
}

TEST(RatioGuides, TheGoldenGuideOfFifty) {
    // Ten steps of five shapes, the quarter arc first and then the four sides of its square, so
    // step k starts at index 5 * k.
    const TGeneratedShapes parts = goldenRatioGuideShapes(50, {0, 0}, {});
    ASSERT_EQ(parts.size(), 50u);
    // The first square (0, 0), (50, 0), (50, -50), (0, -50) and its quarter arc.
    const TKV_Path& arc = *parts[0];
    EXPECT_EQ(arc.FShapeType, ShapeTypes::Arc);
    EXPECT_EQ(arc.FCenter, TPointF(50, 0));
    EXPECT_EQ(arc.FWidth, 50.0f);
    EXPECT_EQ(arc.FStartPt, TPointF(0, 0));
    EXPECT_TRUE(near(arc.FEndPt, {50, -50}, 1e-4f));
    EXPECT_EQ(arc.FSweepAngle, 90.0f);
    expectLine(*parts[1], {0, 0}, {50, 0}, 1e-4f);
    expectLine(*parts[2], {50, -50}, {50, 0}, 1e-4f);
    expectLine(*parts[3], {0, -50}, {0, 0}, 1e-4f);
    expectLine(*parts[4], {0, -50}, {50, -50}, 1e-4f);
    // The next square's side is 30.9.
    EXPECT_NEAR(parts[5]->FWidth, 30.9017f, 1e-3f);
    EXPECT_NEAR(parts[1 + 5]->calcTotalLength(), 30.9017f, 1e-3f);
    // The loose parts carry -1 as their id; the joined path gets the id passed in.
    for (const auto& p : parts) EXPECT_EQ(p->FID, -1);
}

TEST(RatioGuides, TheSilverGuideOfFifty) {
    // Again ten steps of five, here with the diagonal first and the four sides after it. Comparing
    // diagonals 0 and 5 therefore compares whole rectangles: about 61.24 against 43.30.
    const TGeneratedShapes parts = silverRatioGuideShapes(50, {0, 0}, {});
    ASSERT_EQ(parts.size(), 50u);
    // 35.36 by 50 (35.36 = 50 sqrt 2 / 2) with its diagonal.
    expectLine(*parts[0], {0, 0}, {35.3553f, 50}, 1e-3f);
    expectLine(*parts[1], {0, 0}, {35.3553f, 0}, 1e-3f);
    expectLine(*parts[2], {0, 0}, {0, 50}, 1e-3f);
    expectLine(*parts[3], {35.3553f, 0}, {35.3553f, 50}, 1e-3f);
    expectLine(*parts[4], {0, 50}, {35.3553f, 50}, 1e-3f);
    // The next, 25 by 35.36, turned a quarter and hung on the far corner.
    expectLine(*parts[6], {35.3553f, 50}, {35.3553f, 25}, 1e-3f);
    expectLine(*parts[7], {35.3553f, 50}, {70.7107f, 50}, 1e-3f);
    // Each rectangle is 1 / sqrt 2 of the last.
    EXPECT_NEAR(parts[5]->calcTotalLength() / parts[0]->calcTotalLength(), 1.0 / std::sqrt(2.0), 1e-5);
}

TEST(RatioGuides, TheGuideIsOneSelectedFreePathMovedToItsPlace) {
    const TGeneratorStyle style{1, 0xFF0000FFu, 0.5f, TStrokeDash::Solid};
    // The two points are the start and end of a move, and their difference shifts the outline:
    // here by (3, 4), which takes the top edge from -50 to -46.
    const auto golden = makeGoldenRatioGuide(50, {0, 0}, {3, 4}, style, 12);
    EXPECT_EQ(golden->FShapeType, ShapeTypes::Other);
    EXPECT_EQ(golden->FID, 12);
    EXPECT_EQ(golden->FPalletIndex, 1);
    EXPECT_TRUE(golden->FSelected);
    // The first corner lands on the move's end.
    EXPECT_EQ(golden->FData.kind(0), TPathPointKind::MoveTo);
    EXPECT_TRUE(near(golden->FData.point(0), {3, 4}, 1e-4f));
    // Fifty figures: ten quarter arcs as one cubic each, forty lines.
    int moves = 0, curves = 0, lines = 0;
    for (const TPathPoint& p : golden->FData.points()) {
        moves += p.Kind == TPathPointKind::MoveTo;
        // Counts points, not curves: one cubic has three CurveTo points, so ten arcs give thirty.
        curves += p.Kind == TPathPointKind::CurveTo;
        lines += p.Kind == TPathPointKind::LineTo;
    }
    EXPECT_EQ(moves, 50);
    EXPECT_EQ(curves, 30);
    EXPECT_EQ(lines, 40);
    const TRectF box = golden->getMinMaxRect();
    EXPECT_NEAR(box.Left, 3.0f, 1e-3f);
    EXPECT_NEAR(box.Top, -46.0f, 1e-3f);
    EXPECT_NEAR(box.Right, 3.0f + 50.0f + 30.9017f, 1e-3f);
    // For this free path the start and end points are the corners of its bounding box, not the
    // ends of the outline.
    EXPECT_EQ(golden->FStartPt, box.topLeft());
    EXPECT_EQ(golden->FEndPt, box.bottomRight());

    const auto silver = makeSilverRatioGuide(50, {0, 0}, {-1, 2}, style, 13);
    EXPECT_TRUE(silver->FSelected);
    EXPECT_TRUE(near(silver->FData.point(0), {-1, 2}, 1e-4f));
    // Fifty lines, each with a move and a line point.
    EXPECT_EQ(silver->FData.count(), 100);
}

TEST(RatioGuides, CombiningKeepsArcsOnTheirCircles) {
    TGeneratedShapes shapes;
    auto arc = std::make_unique<TKV_Path>(0, 0, 1, TStrokeDash::Solid, -1);
    // Turning (15, 10) by -270 degrees around (10, 10) ends at (10, 15). One move and three points
    // for each of three quarter turns make ten points.
    arc->drawArcPath({10, 10}, {5, 5}, {15, 10}, {10, 5}, -270);
    shapes.push_back(std::move(arc));
    const auto combined = joinShapesToPath(shapes, {}, 1);
    // -270 degrees: three cubics.
    ASSERT_EQ(combined->FData.count(), 10);
    EXPECT_TRUE(near(combined->FData.point(0), {15, 10}, 1e-4f));
    EXPECT_TRUE(near(combined->FData.point(9), {10, 15}, 1e-4f));
    const TPathData flat = combined->FData.flattened(0.05f);
    // A cubic only approximates a quarter circle, with a radius error of about 0.027 percent, so
    // 0.03 percent of the radius, 0.0015 here, is just wide enough.
    for (const TPathPoint& p : flat.points())
        EXPECT_NEAR(calcDistance(p.Point, {10, 10}), 5.0f, 5.0f * 3e-4f);
}
