// Text outlines: glyphs laid on a line or along a circle, stretch, rotation,
// font-size limits and font substitution. Liberation Sans and Noto Sans CJK
// come from the Debian packages scripts/setup installs.
#include "model/UKorvel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
const QString kSans = QStringLiteral("Liberation Sans");

// Liberation Sans, 2048 units per em: ascender 1854, descender 434, capital H
// 1409 high. Qt measures line heights in whole pixels of its 512-pixel layout,
// so heights agree to 1/512 em.
constexpr float kSansLineHeight10 = 10.0f * (1854 + 434) / 2048;  // 11.171875
constexpr float kSansAscent10 = 10.0f * 1854 / 2048;
constexpr float kSansCapHeight10 = 10.0f * 1409 / 2048;
constexpr float kLayoutRounding10 = 10.0f / 512 * 1.01f;

std::unique_ptr<TKV_Path> text(const QString& tx, TPointF start = {0, 0}, float size = 10, float rotation = 0,
                               const QString& family = kSans, float radius = 0, float stretch = 1) {
    auto s = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, 1);
    s->FStartPt = start;
    s->drawTextPath(tx, start, size, rotation, family, radius, stretch);
    return s;
}

std::vector<TPointF> pointsOf(const TPathData& path) {
    std::vector<TPointF> pts;
    for (const auto& p : path.points())
        if (p.Kind != TPathPointKind::Close) pts.push_back(p.Point);
    return pts;
}

void expectSamePoints(const std::vector<TPointF>& actual, const std::vector<TPointF>& expected, float tolerance,
                      const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].X, expected[i].X, tolerance) << what << " point " << i;
        EXPECT_NEAR(actual[i].Y, expected[i].Y, tolerance) << what << " point " << i;
    }
}

TPointF rotated(TPointF p, double radians) {
    return {static_cast<float>(p.X * std::cos(radians) - p.Y * std::sin(radians)),
            static_cast<float>(p.X * std::sin(radians) + p.Y * std::cos(radians))};
}

// ---- Line mode -----------------------------------------------------------------------

TEST(TextOutline, StoresItsValuesAndLeavesTheAnchor) {
    auto s = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, 1);
    s->FStartPt = {-1, -2};
    s->FEndPt = {-3, -4};
    s->FTextFill = false;
    s->drawTextPath("Hi", {5, 6}, 12, 30, kSans, 0, 1.5f);
    EXPECT_EQ(s->FShapeType, "TEXT");
    EXPECT_EQ(s->FText, "Hi");
    EXPECT_EQ(s->FFontSize, 12.0f);
    EXPECT_EQ(s->FRotation, 30.0f);
    EXPECT_EQ(s->FFontFamily, kSans);
    EXPECT_EQ(s->FTextRadius, 0.0f);
    EXPECT_EQ(s->FTextStretch, 1.5f);
    EXPECT_TRUE(s->FStartPt.identicalTo({-1, -2}));
    EXPECT_TRUE(s->FEndPt.identicalTo({-3, -4}));
    EXPECT_FALSE(s->FTextFill);
    EXPECT_FALSE(s->FData.isEmpty());
    EXPECT_FALSE(s->isBoundaryCalculated());
    EXPECT_TRUE(s->FCenter.identicalTo(s->getMinMaxRect().centerPoint()));
}

TEST(TextOutline, EmptyAndBlankTextsHaveNoPoints) {
    auto empty = text("");
    EXPECT_TRUE(empty->FData.isEmpty());
    EXPECT_EQ(empty->FWidth, 0.0f);
    EXPECT_NEAR(empty->FHeight, kSansLineHeight10, kLayoutRounding10);
    EXPECT_TRUE(empty->FCenter.identicalTo({0, 0}));

    auto blanks = text("  ", {3, 3});
    EXPECT_TRUE(blanks->FData.isEmpty());
    EXPECT_NEAR(blanks->FWidth, 2 * 10.0f * 569 / 2048, 0.01f);  // a space advances 569 units

    auto onCircle = text("", {0, 0}, 10, 0, kSans, 20, 1);
    EXPECT_TRUE(onCircle->FData.isEmpty());
    EXPECT_EQ(onCircle->FWidth, 0.0f);
}

TEST(TextOutline, LineBoxIsCentredOnTheAnchor) {
    auto s = text("H", {10, 20});
    EXPECT_NEAR(s->FHeight, kSansLineHeight10, kLayoutRounding10);
    const TRectF box = s->getMinMaxRect();
    const float baseline = 20 - s->FHeight / 2 + kSansAscent10;
    EXPECT_NEAR(box.Bottom, baseline, kLayoutRounding10);
    EXPECT_NEAR(box.Top, baseline - kSansCapHeight10, kLayoutRounding10);
    EXPECT_GT(box.Left, 10.0f);  // the left side bearing
    EXPECT_LT(box.Right, 10.0f + s->FWidth);

    // Moving the anchor moves the outline and nothing else.
    auto moved = text("H", {0, 0});
    std::vector<TPointF> shifted;
    for (TPointF p : pointsOf(moved->FData)) shifted.push_back(p + TPointF(10, 20));
    expectSamePoints(pointsOf(s->FData), shifted, 1e-4f, "moved anchor");
}

TEST(TextOutline, StretchSpacesCharactersButKeepsGlyphs) {
    auto h = text("H");
    auto a = text("A");
    for (float stretch : {1.0f, 2.0f, 0.5f}) {
        auto ha = text("HA", {0, 0}, 10, 0, kSans, 0, stretch);
        // The second character starts stretch times the first one's width further on.
        std::vector<TPointF> expected = pointsOf(h->FData);
        for (TPointF p : pointsOf(a->FData)) expected.push_back(p + TPointF(stretch * h->FWidth, 0));
        expectSamePoints(pointsOf(ha->FData), expected, 1e-4f, "stretch");
        EXPECT_NEAR(ha->FWidth, stretch * (h->FWidth + a->FWidth), 1e-4f);
    }
}

TEST(TextOutline, CharactersAreLaidOutAloneWithoutKerning) {
    // "AV" kerns when laid out whole; the characters are placed one by one.
    auto a = text("A");
    auto v = text("V");
    auto av = text("AV");
    std::vector<TPointF> expected = pointsOf(a->FData);
    for (TPointF p : pointsOf(v->FData)) expected.push_back(p + TPointF(a->FWidth, 0));
    expectSamePoints(pointsOf(av->FData), expected, 1e-4f, "AV");
}

TEST(TextOutline, ShorterCharactersSitAtTheBottomOfTheTextsLine) {
    // A Japanese character falls back to Noto Sans CJK, whose line is taller:
    // the Latin letter, laid alone at the bottom of the whole text's line, sits lower.
    auto a = text("A");
    auto mixed = text(QString::fromUtf8("A\xe6\x97\xa5"));
    ASSERT_GT(mixed->FHeight, a->FHeight + 1.0f);
    const auto alone = pointsOf(a->FData);
    const auto all = pointsOf(mixed->FData);
    ASSERT_GT(all.size(), alone.size());
    std::vector<TPointF> firstGlyph(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(alone.size()));
    std::vector<TPointF> expected;
    for (TPointF p : alone) expected.push_back(p + TPointF(0, mixed->FHeight - a->FHeight));
    expectSamePoints(firstGlyph, expected, 1e-3f, "lowered A");
}

TEST(TextOutline, FontSizeIsLimitedForLayoutOnly) {
    const struct {
        float size;
        float laidOutAs;
    } cases[] = {{0.5f, 1.0f}, {-3.0f, 1.0f}, {600.0f, 512.0f}};
    for (const auto& c : cases) {
        auto s = text("Ag", {1, 2}, c.size);
        auto reference = text("Ag", {1, 2}, c.laidOutAs);
        EXPECT_EQ(s->FFontSize, c.size);
        EXPECT_TRUE(s->FData.identicalTo(reference->FData)) << c.size;
        EXPECT_EQ(s->FWidth, reference->FWidth) << c.size;
    }
}

TEST(TextOutline, OutlinesScaleWithTheFontSize) {
    auto small = text("Ring", {0, 0}, 10);
    auto large = text("Ring", {0, 0}, 25);
    std::vector<TPointF> expected;
    for (TPointF p : pointsOf(small->FData)) expected.push_back(p * 2.5f);
    expectSamePoints(pointsOf(large->FData), expected, 2e-3f, "scaled");
    EXPECT_NEAR(large->FWidth, 2.5f * small->FWidth, 1e-4f);
}

TEST(TextOutline, LineModeRotationTurnsAboutTheBoxCentre) {
    for (float degrees : {90.0f, -30.0f}) {
        auto flat = text("Turn", {3, 4});
        auto turned = text("Turn", {3, 4}, 10, degrees);
        const TPointF c = flat->getMinMaxRect().centerPoint();
        std::vector<TPointF> expected;
        for (TPointF p : pointsOf(flat->FData)) expected.push_back(c + rotated(p - c, degrees * kPi / 180.0));
        expectSamePoints(pointsOf(turned->FData), expected, 1e-4f, "rotated");
        EXPECT_EQ(turned->FWidth, flat->FWidth);
    }
    // Clockwise on the screen: the text now runs downwards.
    auto turned = text("Turn", {3, 4}, 10, 90);
    const TRectF box = turned->getMinMaxRect();
    EXPECT_GT(box.height(), box.width());
    EXPECT_TRUE(turned->FCenter.identicalTo(box.centerPoint()));
}

TEST(TextOutline, ValuesThatAreNotNumbersLeaveFinitePoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto plain = text("Ab", {1, 1});
    const struct {
        const char* name;
        float size, rotation, radius, stretch;
    } cases[] = {
        {"rotation", 10, nan, 0, 1},
        {"stretch", 10, 0, 0, nan},
        {"infinite radius lays out on a line", 10, 0, inf, 1},
        {"size", nan, 0, 0, 1},
    };
    for (const auto& c : cases) {
        auto s = text("Ab", {1, 1}, c.size, c.rotation, kSans, c.radius, c.stretch);
        ASSERT_FALSE(s->FData.isEmpty()) << c.name;
        for (TPointF p : pointsOf(s->FData)) ASSERT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y)) << c.name;
        EXPECT_TRUE(std::isfinite(s->FWidth)) << c.name;
        if (!std::isnan(c.size)) {
            EXPECT_TRUE(s->FData.identicalTo(plain->FData)) << c.name;
        }
    }
}

// ---- Circle mode ------------------------------------------------------------------------

// Where the circle mode puts character j: its line-mode outline laid alone at
// the origin, shifted to its box centre, turned by theta -+ 90 degrees and
// moved onto the circle at theta.
std::vector<TPointF> expectedOnCircle(const QString& tx, TPointF start, double radius, double rotationDeg,
                                      const std::vector<double>& thetas) {
    std::vector<TPointF> out;
    const double R = std::fabs(radius);
    for (qsizetype j = 0; j < tx.size(); ++j) {
        auto single = text(tx.mid(j, 1));
        const double theta = thetas[static_cast<std::size_t>(j)] + rotationDeg * kPi / 180.0;
        const double turn = radius > 0 ? theta - kPi / 2 : theta + kPi / 2;
        const TPointF P(static_cast<float>(start.X + R - R * std::cos(theta)),
                        static_cast<float>(start.Y - R * std::sin(theta)));
        for (TPointF g : pointsOf(single->FData)) out.push_back(P + rotated(g - TPointF(single->FWidth / 2, 0), turn));
    }
    return out;
}

TEST(TextOutline, CircleMode) {
    // Capital H all the same width w (1479 units): character j sits an arc of
    // (j - 1) * w * stretch further along, or, over more than one turn, at
    // (j - 1) / n of a full turn.
    const double w = 10.0 * 1479 / 2048;
    const struct {
        const char* name;
        const char* tx;
        float radius, rotation, stretch;
        std::vector<double> thetas;
    } cases[] = {
        {"clockwise over the top", "HHH", 50, 0, 1, {0, w / 50, 2 * w / 50}},
        {"negative radius: anticlockwise under the bottom", "HHH", -50, 0, 1, {0, -w / 50, -2 * w / 50}},
        {"stretch spreads the characters", "HHH", 50, 0, 1.5f, {0, 1.5 * w / 50, 3 * w / 50}},
        {"rotation moves the start to the top", "HH", 50, 90, 1, {0, w / 50}},
        {"more than one turn fills exactly one", "HHHH", 2, 0, 1, {0, kPi / 2, kPi, 3 * kPi / 2}},
        {"more than one turn, negative radius", "HHHH", -2, 0, 3, {0, -kPi / 2, -kPi, -3 * kPi / 2}},
    };
    for (const auto& c : cases) {
        const TPointF start{7, 9};
        auto s = text(c.tx, start, 10, c.rotation, kSans, c.radius, c.stretch);
        expectSamePoints(pointsOf(s->FData), expectedOnCircle(c.tx, start, c.radius, c.rotation, c.thetas), 2e-3f,
                         c.name);
        // The width keeps the stretch passed in, even where one turn lowered it.
        EXPECT_NEAR(s->FWidth, std::strlen(c.tx) * w * c.stretch, 1e-3) << c.name;
        EXPECT_EQ(s->FTextStretch, c.stretch) << c.name;
        EXPECT_EQ(s->FTextRadius, c.radius) << c.name;
        EXPECT_TRUE(s->FCenter.identicalTo(s->getMinMaxRect().centerPoint())) << c.name;
    }
}

TEST(TextOutline, CircleModePlainFacts) {
    const TPointF start{0, 0};
    auto centreOf = [](const TKV_Path& s, std::size_t first, std::size_t count) {
        const auto pts = pointsOf(s.FData);
        TRectF box(pts[first], pts[first]);
        for (std::size_t i = first; i < first + count; ++i) {
            box.Left = std::min(box.Left, pts[i].X);
            box.Right = std::max(box.Right, pts[i].X);
            box.Top = std::min(box.Top, pts[i].Y);
            box.Bottom = std::max(box.Bottom, pts[i].Y);
        }
        return box.centerPoint();
    };
    const std::size_t perGlyph = pointsOf(text("T")->FData).size();

    auto up = text("TT", start, 10, 0, kSans, 30, 1);
    auto down = text("TT", start, 10, 0, kSans, -30, 1);
    // The first character is centred near the anchor either way; the second
    // runs over the top with a positive radius and under the bottom with a negative one.
    EXPECT_NEAR(centreOf(*up, 0, perGlyph).Y, 0.0f, 0.1f);
    EXPECT_NEAR(centreOf(*down, 0, perGlyph).Y, 0.0f, 0.1f);
    EXPECT_LT(centreOf(*up, perGlyph, perGlyph).Y, -1.0f);
    EXPECT_GT(centreOf(*down, perGlyph, perGlyph).Y, 1.0f);

    // A T's bar is its top: outwards (left of the anchor) with a positive
    // radius, towards the centre (right) with a negative one.
    auto spanOfPointsBeyond = [&](const TKV_Path& s, float x, bool left) {
        float lo = 1e9f, hi = -1e9f;
        for (std::size_t i = 0; i < perGlyph; ++i) {
            const TPointF p = pointsOf(s.FData)[i];
            if (left ? p.X < x : p.X > x) {
                lo = std::min(lo, p.Y);
                hi = std::max(hi, p.Y);
            }
        }
        return hi - lo;
    };
    EXPECT_GT(spanOfPointsBeyond(*up, -2.5f, true), 5.0f);    // the bar
    EXPECT_LT(spanOfPointsBeyond(*up, 2.5f, false), 1.5f);    // the stem's foot
    EXPECT_GT(spanOfPointsBeyond(*down, 2.5f, false), 5.0f);
    EXPECT_LT(spanOfPointsBeyond(*down, -2.5f, true), 1.5f);
}

// ---- Fonts ---------------------------------------------------------------------------------

TEST(TextOutline, MissingFontsKeepTheirNameAndStillDraw) {
    // "Osaka" maps onto Noto Sans CJK JP, whose line is 1.448 em high.
    auto osaka = text("Osaka", {0, 0}, 10, 0, "Osaka");
    EXPECT_EQ(osaka->FFontFamily, "Osaka");
    EXPECT_FALSE(osaka->FData.isEmpty());
    EXPECT_NEAR(osaka->FHeight, 14.48f, 0.03f);

    auto unknown = text("Abc", {0, 0}, 10, 0, "No Such Family 4711");
    EXPECT_EQ(unknown->FFontFamily, "No Such Family 4711");
    EXPECT_FALSE(unknown->FData.isEmpty());

    for (const char* alias : {"Arial", "Helvetica"}) {
        auto s = text("Abc", {0, 0}, 10, 0, alias);
        EXPECT_TRUE(s->FData.identicalTo(text("Abc")->FData)) << alias;
    }
}

TEST(TextOutline, CharacterBeyondTheBasicPlaneStaysWhole) {
    // U+2000B, a full-width CJK character written as a surrogate pair.
    const QString wide = QString::fromUtf8("\xf0\xa0\x80\x8b");
    ASSERT_EQ(wide.size(), 2);
    auto alone = text(wide, {0, 0}, 10, 0, "Osaka");
    EXPECT_NEAR(alone->FWidth, 10.0f, 0.01f);
    EXPECT_FALSE(alone->FData.isEmpty());

    auto a = text("A", {0, 0}, 10, 0, "Osaka");
    auto both = text("A" + wide, {0, 0}, 10, 0, "Osaka");
    EXPECT_NEAR(both->FWidth, a->FWidth + 10.0f, 0.01f);
    EXPECT_EQ(both->FData.count(), a->FData.count() + alone->FData.count());
}

} // namespace
