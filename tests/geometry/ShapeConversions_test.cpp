// Elliptic arcs to Bezier shapes: the number of pieces, their direction, the
// points they pass through, the style and the ids they get.
#include "geometry/uShapeConversions.h"

#include "model/UKorvel_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kTwoPi = 6.2831855f; // 2 pi as a single, as callers pass it

TShapeStyle style() { return {7, 0xFF112233u, 0.5f, TStrokeDash::DashDot}; }

} // namespace

TEST(EllipseArcToBeziers, PiecesPerSweep) {
    struct Case {
        float sweep;
        std::size_t pieces;
    };
    const Case cases[] = {{kTwoPi, 4}, {3.0f, 2}, {1.5f, 1}, {-1.0f, 1}, {0.0f, 0}, {100.0f, 4},
                          {std::nanf(""), 0}, {kTwoPi - 0.0005f, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(ellipseArcToBeziers({0, 0}, {10, 0}, {0, 5}, 0.0f, c.sweep, style(), nullptr).size(), c.pieces)
            << c.sweep;
}

TEST(EllipseArcToBeziers, AFullEllipseIsTracedWithinTheCubicsError) {
    // Half-axes 10 and 5 about (50, 50), given as the program gives an oval:
    // first axis end below the centre, second to its right.
    auto pieces = ellipseArcToBeziers({50, 50}, {50, 55}, {60, 50}, 0.0f, kTwoPi, style(), nullptr);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0]->FStartPt, TPointF(50, 55));
    EXPECT_EQ(pieces[0]->FEndPt, TPointF(60, 50));
    EXPECT_EQ(pieces[1]->FEndPt, TPointF(50, 45));
    EXPECT_EQ(pieces[3]->FEndPt, pieces[0]->FStartPt);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const TKV_Path& b = *pieces[i];
        EXPECT_EQ(b.FShapeType, ShapeTypes::Bezier);
        if (i > 0) {
            EXPECT_EQ(b.FStartPt, pieces[i - 1]->FEndPt);
        }
        // The quarter cubic with handles 4/3 tan(pi/8) = 0.5523 of the half-axes
        // strays at most 0.027 % from the ellipse (a circle's known bound, kept by the affine map).
        for (int k = 0; k <= 32; ++k) {
            const TPointF p = b.calcShapeBezierPoint(k / 32.0f);
            EXPECT_NEAR(std::hypot((p.X - 50.0) / 10.0, (p.Y - 50.0) / 5.0), 1.0, 2.8e-4) << i << " " << k;
        }
    }
    const double k = 4.0 / 3.0 * std::tan(std::numbers::pi / 8.0);
    EXPECT_NEAR(pieces[0]->FBezierCp1.X, 50 + k * 10, 1e-4);
    EXPECT_NEAR(pieces[0]->FBezierCp1.Y, 55, 1e-4);
}

TEST(EllipseArcToBeziers, ANegativeSweepRunsTheOtherWay) {
    auto forward = ellipseArcToBeziers({0, 0}, {10, 0}, {0, 10}, 0.0f, 1.0f, style(), nullptr);
    auto backward = ellipseArcToBeziers({0, 0}, {10, 0}, {0, 10}, 0.0f, -1.0f, style(), nullptr);
    ASSERT_EQ(forward.size(), 1u);
    ASSERT_EQ(backward.size(), 1u);
    EXPECT_EQ(forward[0]->FStartPt, backward[0]->FStartPt);
    EXPECT_NEAR(forward[0]->FEndPt.X, 10 * std::cos(1.0), 1e-5);
    EXPECT_NEAR(forward[0]->FEndPt.Y, 10 * std::sin(1.0), 1e-5);
    EXPECT_NEAR(backward[0]->FEndPt.Y, -10 * std::sin(1.0), 1e-5);
}

TEST(EllipseArcToBeziers, TheStartParameterAdvancesTheFrame) {
    auto pieces = ellipseArcToBeziers({0, 0}, {10, 0}, {0, 4}, float(std::numbers::pi / 2), 1.0f, style(), nullptr);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(pieces[0]->FStartPt.X, 0.0, 1e-5);
    EXPECT_NEAR(pieces[0]->FStartPt.Y, 4.0, 1e-5);
}

TEST(EllipseArcToBeziers, ShapesTakeTheStyleAndTheNextIds) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    doc.FLastID = 40;
    auto pieces = ellipseArcToBeziers({0, 0}, {10, 0}, {0, 5}, 0.0f, kTwoPi, style(), &doc);
    ASSERT_EQ(pieces.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pieces[i]->FID, 41 + int(i));
        EXPECT_EQ(pieces[i]->FPalletIndex, 7);
        EXPECT_EQ(pieces[i]->FColor, 0xFF112233u);
        EXPECT_EQ(pieces[i]->FThickness, 0.5f);
        EXPECT_EQ(pieces[i]->FDash, TStrokeDash::DashDot);
    }
    EXPECT_EQ(doc.count(), 0); // not added
    EXPECT_EQ(ellipseArcToBeziers({0, 0}, {10, 0}, {0, 5}, 0.0f, 1.0f, style(), nullptr)[0]->FID, -1);
}
