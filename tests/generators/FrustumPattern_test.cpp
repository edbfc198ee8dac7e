/*
 * Checks the flat development of a truncated cone, from its two diameters and height to the ring
 * sector that is cut out, and on to the SVG path text of that sector. ComputeFrustumPattern yields
 * the radii and the angle, which BuildFrustumSectorPath turns into an outline about an apex at the
 * origin; one test feeds the first into the second and reads the text back through TPathData. Bad
 * input raises EFrustumPatternError with a fixed Japanese message. That message is also what
 * selects the key of the translated text, so the tests pin the wording, the key and the table
 * entries together.
 */
#include "generators/uFrustumPattern.h"

#include "platform/TPathData.h"
#include "texts/uMultiLang.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// The message a call raises, or "" when it raises nothing.
template <typename F>
std::string messageOf(F&& call) {
    // Just EFrustumPatternError is turned into text. An exception of another type passes through
    // and fails the test, instead of being mistaken for a wrong message.
    try {
        call();
    } catch (const EFrustumPatternError& e) {
        return e.what();
    }
    // Cases that must succeed expect this empty text, so one table can hold both good and bad
    // input.
    return "";
}

} // namespace

// The arguments are diameters while the results are radii. With R - r = 5 the outer radius is 10 *
// 13 / 5 = 26 and the inner one 5 * 13 / 5 = 13, which is the slant height scaled up to the point
// where the cone would close.
TEST(FrustumPattern, AKnownConeByHand) {
    // Radii 10 and 5, height 12: slant 13, k = 5 / 13, radii 26 and 13,
    // sector 360 * 5 / 13 = 138.4615 degrees.
    const TFrustumPattern p = ComputeFrustumPattern(20, 10, 12);
    EXPECT_DOUBLE_EQ(p.TopRadius, 10.0);
    EXPECT_DOUBLE_EQ(p.BottomRadius, 5.0);
    EXPECT_DOUBLE_EQ(p.Height, 12.0);
    EXPECT_DOUBLE_EQ(p.SlantHeight, 13.0);
    EXPECT_NEAR(p.OuterRadius, 26.0, 1e-12);
    EXPECT_NEAR(p.InnerRadius, 13.0, 1e-12);
    EXPECT_NEAR(p.SectorAngleDeg, 360.0 * 5.0 / 13.0, 1e-12);
    EXPECT_NEAR(p.SectorAngleRad, 2 * std::numbers::pi * 5.0 / 13.0, 1e-12);
    EXPECT_NEAR(p.OuterArcLength, 20 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(p.InnerArcLength, 10 * std::numbers::pi, 1e-12);
    // The sector's arcs are the rims: radius times angle gives the circumference.
    EXPECT_NEAR(p.OuterRadius * p.SectorAngleRad, p.OuterArcLength, 1e-9);
    EXPECT_NEAR(p.InnerRadius * p.SectorAngleRad, p.InnerArcLength, 1e-9);
    // The two radii differ by the slant height.
    EXPECT_NEAR(p.OuterRadius - p.InnerRadius, p.SlantHeight, 1e-12);
}

// The slant is the root of 8100 + 25 = 8125, about 90.14. The angle is then 360 * 5 / 90.14 =
// 19.97 degrees and the outer radius 31.16 * 90.14 / 5 = 561.7, so a nearly straight cup gives a
// narrow sector of large radius.
TEST(FrustumPattern, TheDiceCupsDefaults) {
    // Dt' = 62.32, Db' = 52.32, h = 90: R - r = 5, s = hypot(90, 5).
    const TFrustumPattern p = ComputeFrustumPattern(62.32, 52.32, 90);
    EXPECT_NEAR(p.SlantHeight, std::sqrt(8125.0), 1e-9);
    EXPECT_NEAR(p.SectorAngleDeg, 19.97, 0.005);
    EXPECT_NEAR(p.OuterRadius, 561.7, 0.05);
    EXPECT_NEAR(p.InnerRadius, 471.6, 0.05);
}

// Swapping the two diameters must give identical numbers. Exact equality is fair here because the
// radii are ordered first and the same arithmetic follows.
TEST(FrustumPattern, TheLargerRadiusIsAlwaysTheTop) {
    const TFrustumPattern a = ComputeFrustumPattern(20, 10, 12);
    const TFrustumPattern b = ComputeFrustumPattern(10, 20, 12);
    EXPECT_EQ(a.TopRadius, b.TopRadius);
    EXPECT_EQ(a.BottomRadius, b.BottomRadius);
    EXPECT_EQ(a.OuterRadius, b.OuterRadius);
    EXPECT_EQ(a.SectorAngleDeg, b.SectorAngleDeg);
}

// Squaring 3e300 would give 9e600, far above the largest double of about 1.8e308, so a plain root
// of a sum of squares would be infinite. The radii are 2e300 and 1e300, hence the expected
// hypot(3, 1) after scaling by 1e300.
TEST(FrustumPattern, HugeSizesDoNotOverflowTheSlant) {
    const TFrustumPattern p = ComputeFrustumPattern(4e300, 2e300, 3e300);
    EXPECT_TRUE(std::isfinite(p.SlantHeight));
    EXPECT_NEAR(p.SlantHeight / 1e300, std::hypot(3.0, 1.0), 1e-12);
}

// Besides zero and negative sizes, NaN and infinity must be refused as not positive. Diameters
// that differ by 1e-12 count as a cylinder, because dividing by so small a difference would put
// the outer radius near 4.5e15.
TEST(FrustumPattern, BadSizesRaiseTheProgramsMessages) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string positive = "TopDiameter, BottomDiameter, Height は正の値を指定してください。";
    const std::string cylinder = "上径=下径（円筒）です。扇形ではなく長方形展開になります。";
    struct TCase {
        double dt, db, h;
        std::string message;
    } cases[] = {
        {0, 50, 90, positive}, {60, -1, 90, positive}, {60, 50, 0, positive}, {60, 50, -5, positive},
        {nan, 50, 90, positive}, {60, 50, inf, positive}, {50, 50, 90, cylinder}, {50, 50 + 1e-12, 90, cylinder},
        {60, 50, 90, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(messageOf([&] { ComputeFrustumPattern(c.dt, c.db, c.h); }), c.message) << c.dt << " " << c.db << " " << c.h;
    EXPECT_EQ(std::string(FrustumMessages::kNotPositive), positive);
    EXPECT_EQ(std::string(FrustumMessages::kCylinder), cylinder);
}

// The outline starts on the x axis at the outer radius, runs along the outer arc with sweep flag
// 1, goes straight in to the inner radius and returns along the inner arc with sweep flag 0. At 90
// degrees the cosine is not exactly 0 in floating point, yet the text must read 0.000000.
TEST(FrustumSector, TheOutlineText) {
    EXPECT_EQ(BuildFrustumSectorPath(100, 50, 90, 0),
              "M 100.000000 0.000000 A 100.000000 100.000000 0 0 1 0.000000 100.000000 "
              "L 0.000000 50.000000 A 50.000000 50.000000 0 0 0 50.000000 0.000000 Z");
    // A seam allowance widens the outer and narrows the inner radius.
    EXPECT_EQ(BuildFrustumSectorPath(100, 50, 90, 5),
              "M 105.000000 0.000000 A 105.000000 105.000000 0 0 1 0.000000 105.000000 "
              "L 0.000000 45.000000 A 45.000000 45.000000 0 0 0 45.000000 0.000000 Z");
}

TEST(FrustumSector, AboveHalfATurnBothArcsAreLarge) {
    const std::string text = BuildFrustumSectorPath(100, 50, 200, 0);
    EXPECT_NE(text.find("A 100.000000 100.000000 0 1 1 "), std::string::npos) << text;
    EXPECT_NE(text.find("A 50.000000 50.000000 0 1 0 "), std::string::npos) << text;
    // Exactly 180 degrees still has the large-arc flag at 0; the flag changes above a half turn,
    // as in the 200 degree sector.
    EXPECT_NE(BuildFrustumSectorPath(100, 50, 180, 0).find(" 0 0 1 "), std::string::npos);
}

// An allowance of 5 on an inner radius of 4 would give -1. It is held at 0, so the inner edge
// shrinks to the apex while the path keeps its usual commands.
TEST(FrustumSector, ASeamWiderThanTheInnerRadiusLeavesNoInnerArc) {
    const std::string text = BuildFrustumSectorPath(100, 4, 90, 5);
    EXPECT_NE(text.find("L 0.000000 0.000000 A 0.000000 0.000000 0 0 0 0.000000 0.000000 Z"), std::string::npos) << text;
}

// Both ends of the angle range are excluded: at 360 degrees the arc would end where it starts, and
// SVG draws no arc between equal points. The radii are judged before their order, so 0 and 0
// report bad radii and not an inner radius that is too large. An inner radius of 0 is allowed.
TEST(FrustumSector, BadInputRaisesTheProgramsMessages) {
    struct TCase {
        double ro, ri, angle;
        const char* message;
    } cases[] = {
        {0, 0, 90, FrustumMessages::kBadRadii},     {-5, 0, 90, FrustumMessages::kBadRadii},
        {10, -1, 90, FrustumMessages::kBadRadii},   {10, 5, 0, FrustumMessages::kBadAngle},
        {10, 5, 360, FrustumMessages::kBadAngle},   {10, 5, -30, FrustumMessages::kBadAngle},
        {10, 5, std::nan(""), FrustumMessages::kBadAngle},
        {5, 10, 90, FrustumMessages::kInnerNotSmaller}, {10, 10, 90, FrustumMessages::kInnerNotSmaller},
        {10, 0, 359.9, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(messageOf([&] { BuildFrustumSectorPath(c.ro, c.ri, c.angle, 0); }), c.message) << c.ro << " " << c.ri;
    EXPECT_EQ(std::string(FrustumMessages::kBadRadii), "OuterR>0, InnerR>=0 を指定してください。");
    EXPECT_EQ(std::string(FrustumMessages::kBadAngle), "AngleDeg は (0, 360) の範囲で指定してください。");
    EXPECT_EQ(std::string(FrustumMessages::kInnerNotSmaller), "InnerR は OuterR より小さくしてください。");
    EXPECT_EQ(EFrustumPatternError(FrustumMessages::kBadAngle).message(),
              QString::fromUtf8("AngleDeg は (0, 360) の範囲で指定してください。"));
}

// The point indexes follow from the path's order: 0 is the move, 1 to 3 the outer cubic, 4 the
// line, 5 to 7 the inner cubic and 8 the close. Points 3 and 7 are therefore the ends of the two
// arcs. This holds because the sector of about 20 degrees fits into one cubic per arc.
TEST(FrustumSector, TheTextReadsAsTwoArcsOfCubicsAndTheSeamEdge) {
    const TFrustumPattern p = ComputeFrustumPattern(62.32, 52.32, 90);
    TPathData path;
    ASSERT_TRUE(path.fromSvgText(BuildFrustumSectorPath(p.OuterRadius, p.InnerRadius, p.SectorAngleDeg, 0)));
    // Move, one cubic per arc of under 90 degrees, the line, the close.
    ASSERT_EQ(path.count(), 1 + 3 + 1 + 3 + 1);
    EXPECT_EQ(path.kind(4), TPathPointKind::LineTo);
    EXPECT_EQ(path.kind(8), TPathPointKind::Close);
    // Every point of the arcs lies on its circle about the apex.
    EXPECT_NEAR(path.point(3).length(), p.OuterRadius, 1e-3);
    EXPECT_NEAR(path.point(7).length(), p.InnerRadius, 1e-3);
    EXPECT_NEAR(std::atan2(path.point(3).Y, path.point(3).X), p.SectorAngleRad, 1e-6);
}

// The routines keep their texts; a window shows the text of textKey() in the
// user's language, which the table holds in every language.
TEST(FrustumSector, EachMessageHasItsTextInEveryLanguage) {
    const TMultiLang table;
    struct TCase {
        const char* message;
        const char* key;
        const char* english;
    } cases[] = {
        {FrustumMessages::kNotPositive, "FrustumSizesNotPositive",
         "The top diameter, the bottom diameter and the height must be above 0."},
        {FrustumMessages::kCylinder, "FrustumIsCylinder",
         "The top and bottom diameters are equal (a cylinder): its development is a rectangle, not a sector."},
        {FrustumMessages::kBadRadii, "FrustumBadRadii", "The outer radius must be above 0 and the inner radius at least 0."},
        {FrustumMessages::kBadAngle, "FrustumBadAngle", "The sector angle must lie between 0 and 360 degrees."},
        {FrustumMessages::kInnerNotSmaller, "FrustumInnerNotSmaller", "The inner radius must be smaller than the outer radius."},
    };
    for (const TCase& c : cases) {
        // The error is built straight from the message, without a throw, because the key depends
        // on the message text alone.
        const QString key = EFrustumPatternError(c.message).textKey();
        EXPECT_EQ(key, QString::fromLatin1(c.key)) << c.key;
        EXPECT_EQ(table.getTranslation("en", key), QString::fromUtf8(c.english)) << c.key;
        // The Japanese text is the routines' own.
        EXPECT_EQ(table.getTranslation("ja", key), QString::fromUtf8(c.message)) << c.key;
        // The pattern covers hiragana and katakana. Kanji are not tested for, since Chinese
        // writing uses many of the same characters.
        for (const QString& code : table.languageCodes()) {
            const QString text = table.languageTable(code).value(key);
            EXPECT_FALSE(text.isEmpty()) << c.key << " " << code.toStdString();
            // Outside Japanese, no Japanese script is left in it.
            if (code != "ja")
                EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{30FF}]"))))
                    << c.key << " " << code.toStdString();
        }
    }
    // A message outside the known set has no key, which tells the caller that there is no
    // translated text to look up.
    EXPECT_TRUE(EFrustumPatternError("another message").textKey().isEmpty());
}
