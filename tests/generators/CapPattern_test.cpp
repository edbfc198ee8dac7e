/*
 * Checks the text and the shapes of a cap pattern made of one crown panel and one brim. Options
 * and a 580 by 180 size go through BuildCapPattern, which returns named SVG path strings, panel
 * first and brim second. makeCapPatternShapes turns the same two outlines into styled free paths
 * with ids. Expected strings are compared whole, so a change in rounding, spacing or command order
 * fails here.
 */
#include "generators/uCapPatternGen.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

TEST(CapPattern, DefaultOptions) {
    const TCapPatternOptions o = DefaultCapPatternOptions();
    EXPECT_EQ(o.SeamMM, 7.0);
    EXPECT_EQ(o.CrownBulge, 0.35);
    EXPECT_EQ(o.BaseSmile, 0.08);
    EXPECT_EQ(o.BrimDepthMM, 70.0);
    EXPECT_EQ(o.BrimWidthMM, 190.0);
    EXPECT_EQ(o.BrimBackRiseMM, 6.0);
}

TEST(CapPattern, NumbersHaveAtMostThreeDecimalsAndNoTrailingZeros) {
    struct TCase {
        double value;
        const char* text;
    } cases[] = {{48.3333, "48.333"}, {-180, "-180"},   {0, "0"},       {7.73333, "7.733"}, {1.5, "1.5"},
                 {2.0, "2"},          {-0.0001, "0"},   {-0.0, "0"},    {96.66666, "96.667"}, {0.0006, "0.001"},
                 {123456.789, "123456.789"}, {-42.10, "-42.1"}};
    // Rounding comes before trimming: 0.0006 rounds up to 0.001, while -0.0001 rounds to zero and
    // must lose its minus sign as well.
    for (const TCase& c : cases) EXPECT_EQ(FormatCapNumber(c.value), c.text) << c.value;
    EXPECT_EQ(FormatCapPoint(48.3333, -180), "48.333,-180");
}

// A decimal comma would run into the comma that parts x from y, and 48.333,-180 would read as
// three numbers.
TEST(CapPattern, NumbersUseAPointInAnyLocale) {
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(FormatCapNumber(7.73333), "7.733");
}

TEST(CapPattern, TheCommandsPanelAndBrim) {
    TCapPatternOptions o = DefaultCapPatternOptions();
    // Without a seam the width is 580 / 6 = 96.667 and the apex sits at half of it, 48.333. The
    // base handles drop 0.08 * 96.667 = 7.733.
    o.SeamMM = 0;
    const auto pattern = BuildCapPattern(o, 580, 180);
    ASSERT_EQ(pattern.size(), 2u);
    EXPECT_EQ(pattern[0].first, "Panel");
    EXPECT_EQ(pattern[0].second,
              "M 0,0 C 0,-99 43.5,-165.6 48.333,-180 C 53.167,-165.6 96.667,-99 96.667,0 C 63.8,7.733 31.9,7.733 0,0 Z");
    EXPECT_EQ(pattern[1].first, "Brim");
    // Half of 190 is 95, and the back handles lie a quarter of that, 23.75, further in, at 71.25.
    EXPECT_EQ(pattern[1].second,
              "M -95,0 C -95,24.5 -42.75,66.5 0,70 C 42.75,66.5 95,24.5 95,0 C 71.25,-6 -71.25,-6 -95,0 Z");
}

TEST(CapPattern, AWideBrimKeepsItsBackHandles25MillimetresIn) {
    // hw = 120: i = min(30, 25) = 25.
    EXPECT_EQ(BuildCapBrimPath(240, 70, 6),
              "M -120,0 C -120,24.5 -54,66.5 0,70 C 54,66.5 120,24.5 120,0 C 95,-6 -95,-6 -120,0 Z");
}

TEST(CapPattern, BulgeAndSmileAreHeldWithinTheirRanges) {
    TCapPatternOptions o = DefaultCapPatternOptions();
    o.CrownBulge = 1.0;
    o.BaseSmile = -0.5;
    // The expected text comes from the panel builder given the limits themselves: 0 to 0.7 for the
    // bulge, 0 to 0.25 for the smile.
    EXPECT_EQ(BuildCapPattern(o, 580, 180)[0].second, BuildCapCrownPanelPath(580, 180, 7, 0.7, 0.0));
    o.CrownBulge = -1.0;
    o.BaseSmile = 0.9;
    EXPECT_EQ(BuildCapPattern(o, 580, 180)[0].second, BuildCapCrownPanelPath(580, 180, 7, 0.0, 0.25));
}

TEST(CapPattern, TheSeamAllowanceGrowsThePanel) {
    // S = 7: W = 14 + 580 / 6 = 110.667, apex 187 high.
    const std::string text = BuildCapCrownPanelPath(580, 180, 7, 0.35, 0.08);
    // The spaces in the searched text mark where a number ends, so a longer one cannot match.
    EXPECT_NE(text.find("55.333,-187 "), std::string::npos) << text;
    EXPECT_NE(text.find(" 110.667,0 C"), std::string::npos) << text;
}

TEST(CapPattern, TheCommandAddsTwoClosedFreePaths) {
    int next = 10;
    const TGeneratorStyle style{2, 0xFF123456u, 0.9f, TStrokeDash::Solid};
    const TGeneratedShapes shapes = makeCapPatternShapes(style, [&] { return ++next; });
    ASSERT_EQ(shapes.size(), 2u);
    for (const auto& s : shapes) {
        EXPECT_EQ(s->FShapeType, ShapeTypes::Other);
        EXPECT_EQ(s->FPalletIndex, 2);
        EXPECT_EQ(s->FColor, 0xFF123456u);
        EXPECT_EQ(s->FData.kind(s->FData.count() - 1), TPathPointKind::Close);
        // Each cubic is stored as three points, so the count is 1 + 3 * 3 + 1 = 11.
        EXPECT_EQ(s->FData.count(), 11);  // move, three cubics, close
    }
    EXPECT_EQ(shapes[0]->FID, 11);
    EXPECT_EQ(shapes[1]->FID, 12);
    // The outlines keep their coordinates: the panel on the x axis from 0 to W,
    // the brim around x = 0.
    const TRectF panel = shapes[0]->getMinMaxRect();
    EXPECT_NEAR(panel.Left, 0.0f, 1e-3f);
    EXPECT_NEAR(panel.Right, 96.667f, 1e-3f);
    EXPECT_NEAR(panel.Top, -180.0f, 1e-3f);
    const TRectF brim = shapes[1]->getMinMaxRect();
    EXPECT_NEAR(brim.Left, -95.0f, 1e-3f);
    EXPECT_NEAR(brim.Right, 95.0f, 1e-3f);
    EXPECT_NEAR(brim.Bottom, 70.0f, 1e-3f);
}
