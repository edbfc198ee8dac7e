/*
 * Checks the geometry of a watch strap, from the entered sizes to the finished drawing shapes.
 * Wizard settings go into calcWatchBandLengths, and its lengths are then passed to
 * makeWatchBandShapes together with the two widths, two styles and a source of IDs. TWatchBand is
 * a separate model of one rounded taper, whose derived fields hold values only after
 * calcDimensions has run. Most expected numbers are worked out by hand and compared within a small
 * tolerance, because the code calculates in singles.
 */
#include "generators/UWatchBand.h"

#include "model/UKorvel_document.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Lengths are singles of about 100 mm: 1e-3 is a few units in the last place.
constexpr float kTol = 1e-3f;

// Start and end are compared separately, so a line drawn in the opposite direction fails even
// though it would look the same.
void expectLine(const TKV_Path& shape, TPointF a, TPointF b, int palette) {
    EXPECT_EQ(shape.FShapeType, ShapeTypes::Line);
    EXPECT_NEAR(shape.FStartPt.X, a.X, kTol);
    EXPECT_NEAR(shape.FStartPt.Y, a.Y, kTol);
    EXPECT_NEAR(shape.FEndPt.X, b.X, kTol);
    EXPECT_NEAR(shape.FEndPt.Y, b.Y, kTol);
    EXPECT_EQ(shape.FPalletIndex, palette);
}

} // namespace

// The derived fields stay at zero until calcDimensions is called, so reading them earlier gives no
// usable geometry.
TEST(WatchBandModel, CreateSetsTheFiveDefaultsAndNothingDerived) {
    const TWatchBand band;
    EXPECT_EQ(band.FTaperLen, 20.0f);
    EXPECT_EQ(band.FBuckleWid, 20.0f);
    EXPECT_EQ(band.FWatchInnerWid, 24.0f);
    EXPECT_EQ(band.FTaperR, 30.0f);
    EXPECT_EQ(band.FBandTipR, 2.0f);
    EXPECT_EQ(band.FRadTip, 0.0f);
    EXPECT_EQ(band.FBtIs, TPointF(0, 0));
}

// The side and the taper meet at (20, 10): the taper length and half the buckle width of 20. The
// taper rises at atan(10 / 20), about 26.57 degrees, so the angle between the two lines is about
// 153.43 degrees. FRadToBtIs is 90 degrees less half of that, about 13.28.
TEST(WatchBandModel, TheRoundingCircleTouchesSideAndTaper) {
    TWatchBand band;
    band.calcDimensions();
    EXPECT_EQ(band.FBtIs, TPointF(20, 10));
    EXPECT_FLOAT_EQ(band.FRadTip, static_cast<float>(std::atan(0.5)));
    EXPECT_FLOAT_EQ(band.FRadTaper, static_cast<float>(M_PI - std::atan(0.5)));
    EXPECT_FLOAT_EQ(band.FRadToBtIs, static_cast<float>(M_PI / 2 - (M_PI - std::atan(0.5)) / 2));
    // Both tangent points lie FTaperR from the circle's centre, P1 straight above it on the side,
    // P2 on the taper line from the tip (0, 0) through FBtIs, the radius there at right angles to it.
    const TPointF c = band.FTaperCircleP;
    EXPECT_NEAR(calcDistance(c, band.FTaperClippingP1), 30.0f, kTol);
    EXPECT_NEAR(calcDistance(c, band.FTaperClippingP2), 30.0f, kTol);
    EXPECT_FLOAT_EQ(band.FTaperClippingP1.X, c.X);
    EXPECT_FLOAT_EQ(band.FTaperClippingP1.Y, 10.0f);
    const TPointF p2 = band.FTaperClippingP2;
    EXPECT_NEAR(p2.Y / p2.X, 0.5f, 1e-5f);
    const TPointF radius = p2 - c;
    EXPECT_NEAR(radius.X * 2.0f + radius.Y * 1.0f, 0.0f, 1e-3f);  // perpendicular to the direction (2, 1)
}

TEST(WatchBandWizard, DefaultsAndBounds) {
    const TWatchBandWizardSettings d;
    EXPECT_EQ(d.WatchLength, 44.0f);
    EXPECT_EQ(d.BandWidthWatch, 24.0f);
    EXPECT_EQ(d.BandWidthBuckle, 18.0f);
    EXPECT_EQ(d.BuckleLength, 10.0f);
    EXPECT_EQ(d.WristLength, 185.0f);
    // Each value lies outside its range, two above and three below, and is brought to the nearest
    // bound: 5 becomes 10, 50 becomes 40, 2 becomes 5, 0 becomes 1 and 400 becomes 300.
    TWatchBandWizardSettings s{5.0f, 50.0f, 2.0f, 0.0f, 400.0f};
    const TWatchBandWizardSettings v = s.validated();
    EXPECT_EQ(v.WatchLength, 10.0f);
    EXPECT_EQ(v.BandWidthWatch, 40.0f);
    EXPECT_EQ(v.BandWidthBuckle, 5.0f);
    EXPECT_EQ(v.BuckleLength, 1.0f);
    EXPECT_EQ(v.WristLength, 300.0f);
    // NaN compares false with both bounds, so it has no nearest one; it is replaced by the
    // default.
    s.WristLength = std::nanf("");
    EXPECT_EQ(s.validated().WristLength, 185.0f);
}

// With A + B = 153, part A is 153 * 3 / 5 - 10 = 81.8 and the centre of part B lies at 153 * 2 / 5
// = 61.2. Its end is 55 further, at 116.2, and the total is 4 + 48 + 153 = 205.
TEST(WatchBandWizard, DefaultCalculation) {
    const TWatchBandLengths r = calcWatchBandLengths(TWatchBandWizardSettings::Default());
    EXPECT_NEAR(r.FA_plus_B, 153.0f, kTol);
    EXPECT_NEAR(r.FA_Len, 81.8f, kTol);
    EXPECT_NEAR(r.FB_Len_center, 61.2f, kTol);
    EXPECT_NEAR(r.FB_Len_end, 116.2f, kTol);
    EXPECT_NEAR(r.FTotalLen, 205.0f, kTol);
    EXPECT_EQ(r.FY_Center, 12.0f);
    EXPECT_EQ(r.FEndTaperLen, 23.0f);
    EXPECT_EQ(r.FCenterToEndLen, 55.0f);
    EXPECT_EQ(watchBandTotalLine(r, TLengthFormatSettings::Default(umMM)), "Total len = 205.00 mm");
}

TEST(WatchBandWizard, TheFitOverTheWristRange) {
    // A + B = W (a W + b), a = -0.0011869273 (as a single), b = 0.827027 - 185 a: by hand.
    struct TCase {
        float wrist, strap;
    } cases[] = {{50, 49.36311f}, {150, 130.28542f}, {185, 153.0f}, {250, 187.46918f}, {300, 207.15911f}};
    // For a wrist of 50 the factor is 0.827027 + 135 * 0.0011869273 = 0.987262, and 50 times that
    // is 49.3631. Only the wrist changes between the cases; the other settings keep their
    // defaults.
    for (const TCase& c : cases) {
        TWatchBandWizardSettings s;
        s.WristLength = c.wrist;
        const TWatchBandLengths r = calcWatchBandLengths(s);
        EXPECT_NEAR(r.FA_plus_B, c.strap, kTol) << c.wrist;
        EXPECT_NEAR(r.FA_Len, c.strap / 5 * 3 - 10, kTol) << c.wrist;
        EXPECT_NEAR(r.FB_Len_center, c.strap / 5 * 2, kTol) << c.wrist;
        EXPECT_NEAR(r.FTotalLen, 4 + 48 + c.strap, kTol) << c.wrist;
    }
}

// A single shape is enough to ask for a new project.
TEST(WatchBandCommand, OnlyAnEmptyDrawingTakesTheStrap) {
    TShapeList doc(nullptr, "en");
    EXPECT_FALSE(watchBandNeedsNewProject(doc));
    auto line = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, doc.getNextID());
    line->drawLinePath({0, 0}, {1, 1});
    doc.add(std::move(line), 0);
    EXPECT_TRUE(watchBandNeedsNewProject(doc));
}

TEST(WatchBandCommand, TheDefaultStrap) {
    const TWatchBandLengths r = calcWatchBandLengths(TWatchBandWizardSettings::Default());
    const TGeneratorStyle current{7, 0xFF00FF00u, 0.8f, TStrokeDash::Solid};
    const TGeneratorStyle entry4{4, 0xFF0000FFu, 0.4f, TStrokeDash::DashDot};
    int next = 0;
    // The first six shapes are the closed outline, then come five holes, two edge lines in the
    // current style and three lines in the entry 4 style. The checks below rely on this order.
    const TGeneratedShapes shapes = makeWatchBandShapes(r, 24, 18, current, entry4, [&] { return ++next; });
    ASSERT_EQ(shapes.size(), 16u);
    // Narrowing by 3 mm each side over the first 20 mm, pointed end 23 mm long at x = 116.2.
    expectLine(*shapes[0], {0, 0}, {20, 3}, 7);
    expectLine(*shapes[1], {20, 3}, {93.2f, 3}, 7);
    expectLine(*shapes[2], {93.2f, 3}, {116.2f, 12}, 7);
    expectLine(*shapes[3], {116.2f, 12}, {93.2f, 21}, 7);
    expectLine(*shapes[4], {93.2f, 21}, {20, 21}, 7);
    expectLine(*shapes[5], {20, 21}, {0, 24}, 7);
    // The holes are 7 mm apart and centred on FB_Len_center: 61.2 - 14 up to 61.2 + 14.
    const float holes[5] = {47.2f, 54.2f, 61.2f, 68.2f, 75.2f};
    for (int i = 0; i < 5; ++i) {
        const TKV_Path& dot = *shapes[static_cast<std::size_t>(6 + i)];
        EXPECT_EQ(dot.FShapeType, ShapeTypes::Dot);
        EXPECT_NEAR(dot.FCenter.X, holes[i], kTol);
        EXPECT_EQ(dot.FCenter.Y, 12.0f);
        EXPECT_EQ(dot.FWidth, 1.0f);  // radius 0.5
    }
    expectLine(*shapes[11], {0, 0}, {-10, 0}, 7);
    expectLine(*shapes[12], {0, 24}, {-10, 24}, 7);
    expectLine(*shapes[13], {0, 0}, {0, 24}, 4);
    expectLine(*shapes[14], {-10, 0}, {-10, 24}, 4);
    // The centre line reaches 5 mm past the pointed end (116.2 + 5 = 121.2) and begins halfway
    // along the 10 mm piece on the other side.
    expectLine(*shapes[15], {-5, 12}, {121.2f, 12}, 4);
    EXPECT_EQ(shapes[15]->FColor, 0xFF0000FFu);
    EXPECT_EQ(shapes[15]->FDash, TStrokeDash::DashDot);
    for (std::size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(shapes[i]->FID, static_cast<int>(i) + 1);
}

// With equal widths the narrowing is (20 - 20) / 2 = 0, and both lines are still drawn, so the
// shape count and order don't change. The widths come from the arguments, not from the lengths,
// and a default style has palette index -1.
TEST(WatchBandCommand, EqualWidthsRunTheFirstAndSixthLinesAlongTheEdges) {
    const TWatchBandLengths r = calcWatchBandLengths(TWatchBandWizardSettings::Default());
    int next = 0;
    const TGeneratedShapes shapes = makeWatchBandShapes(r, 20, 20, {}, {}, [&] { return ++next; });
    expectLine(*shapes[0], {0, 0}, {20, 0}, -1);
    expectLine(*shapes[5], {20, 20}, {0, 20}, -1);
}
