#include "platform/TPathData.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <utility>

// Readable kinds in failure messages.
void PrintTo(TPathPointKind kind, std::ostream* os) {
    static const char* const names[] = {"MoveTo", "LineTo", "CurveTo", "Close"};
    *os << names[static_cast<int>(kind)];
}

namespace {

using K = TPathPointKind;
constexpr double kPi = std::numbers::pi;

TPathData parsed(const std::string& text) {
    TPathData p;
    std::string error;
    EXPECT_TRUE(p.fromSvgText(text, &error)) << text << ": " << error;
    return p;
}

// Independent cubic evaluation, rounded to single like the stored points.
TPointF cubicAt(TPointF p0, TPointF p1, TPointF p2, TPointF p3, double t) {
    const double u = 1 - t;
    auto c = [&](float a, float b, float cc, float d) {
        return static_cast<float>(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * cc + t * t * t * d);
    };
    return {c(p0.X, p1.X, p2.X, p3.X), c(p0.Y, p1.Y, p2.Y, p3.Y)};
}

int countKind(const TPathData& p, K kind) {
    int n = 0;
    for (const auto& pt : p.points()) n += pt.Kind == kind;
    return n;
}

void expectPointNear(TPointF actual, double x, double y, double tol, const std::string& what) {
    EXPECT_NEAR(actual.X, x, tol) << what;
    EXPECT_NEAR(actual.Y, y, tol) << what;
}

// ---------------------------------------------------------------------------
// SVG path text out

struct WriteCase {
    const char* name;
    std::function<void(TPathData&)> build;
    const char* text;
};

TEST(TPathDataSvg, WritesCommandsEachFollowedByOneSpace) {
    const WriteCase cases[] = {
        {"empty", [](TPathData&) {}, ""},
        {"line", [](TPathData& p) { p.moveTo({0, 0}); p.lineTo({10, 0}); }, "M0,0 L10,0 "},
        {"closed triangle",
         [](TPathData& p) { p.moveTo({0, 0}); p.lineTo({10, 0}); p.lineTo({10, 10}); p.closePath(); },
         "M0,0 L10,0 L10,10 Z "},
        {"cubic", [](TPathData& p) { p.moveTo({0, 0}); p.curveTo({1, 2}, {3, 4}, {5, 6}); }, "M0,0 C1,2 3,4 5,6 "},
        {"two figures, negatives and fractions",
         [](TPathData& p) { p.moveTo({-1.5f, 0.25f}); p.lineTo({2, -3}); p.moveTo({7, 8}); p.lineTo({9, 10}); },
         "M-1.5,0.25 L2,-3 M7,8 L9,10 "},
        {"single widened to 15 digits", [](TPathData& p) { p.moveTo({0.6f, 0.1f}); },
         "M0.600000023841858,0.100000001490116 "},
        {"large and tiny values", [](TPathData& p) { p.moveTo({1e20f, 1e-6f}); },
         "M1.00000002004088E20,9.99999997475243E-7 "},
        {"line continuing after a close",
         [](TPathData& p) { p.moveTo({0, 0}); p.lineTo({10, 0}); p.lineTo({10, 10}); p.closePath(); p.lineTo({5, 5}); },
         "M0,0 L10,0 L10,10 Z L5,5 "},
    };
    for (const auto& c : cases) {
        TPathData p;
        c.build(p);
        EXPECT_EQ(p.toSvgText(), c.text) << c.name;
    }
}

TEST(TPathDataSvg, WrittenTextReadsBackToTheSamePoints) {
    // Random paths of every kind: the 15-digit form holds a single exactly.
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> coord(-5000.0f, 5000.0f);
    std::uniform_int_distribution<int> pick(0, 3);
    for (int round = 0; round < 50; ++round) {
        TPathData p;
        p.moveTo({coord(rng), coord(rng)});
        for (int i = 0; i < 40; ++i) {
            switch (pick(rng)) {
            case 0: p.moveTo({coord(rng), coord(rng)}); break;
            case 1: p.lineTo({coord(rng), coord(rng)}); break;
            case 2: p.curveTo({coord(rng), coord(rng)}, {coord(rng) * 1e-4f, coord(rng)}, {coord(rng), coord(rng) * 1e3f}); break;
            default: p.closePath(); break;
            }
        }
        const std::string text = p.toSvgText();
        const TPathData back = parsed(text);
        EXPECT_TRUE(back.identicalTo(p)) << text;
        EXPECT_EQ(back.toSvgText(), text);
    }
}

// ---------------------------------------------------------------------------
// SVG path text in

struct ReadCase {
    const char* name;
    const char* input;
    const char* absoluteText;  // what the parsed path writes back
};

TEST(TPathDataSvg, ReadsTheFullPathSyntax) {
    const ReadCase cases[] = {
        {"blanks as separators", "M10 20 L30 40", "M10,20 L30,40 "},
        {"all kinds of white space", "\tM 0 0\nL 1 1\r\n", "M0,0 L1,1 "},
        {"relative moves, lines and close", "m10,20 l5,5 l-5,0 z", "M10,20 L15,25 L10,25 Z "},
        {"implicit lines after a move", "M0,0 10,0 10,10", "M0,0 L10,0 L10,10 "},
        {"implicit relative lines after m", "m1,1 2,2", "M1,1 L3,3 "},
        {"implicit repeats of a line", "M0,0 L1,1 2,2,3,3", "M0,0 L1,1 L2,2 L3,3 "},
        {"horizontal and vertical", "M1,2 H5 V7 h-1 v-2", "M1,2 L5,2 L5,7 L4,7 L4,5 "},
        {"exponent and leading point", "M1e1,-.5", "M10,-0.5 "},
        {"a second point starts a new number", "M1.5.5", "M1.5,0.5 "},
        {"a sign starts a new number", "M1-2", "M1,-2 "},
        {"explicit plus signs and exponents", "M +1E+1 , 2e-1", "M10,0.200000002980232 "},
        {"numbers below the double range are zero", "M1e-400,-0.001e-330", "M0,0 "},
        {"relative cubic", "M1,1 c1,1 2,2 3,3", "M1,1 C2,2 3,3 4,4 "},
        {"smooth cubic reflects the last handle", "M0,0 C0,10 10,10 10,0 S20,-10 20,0",
         "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0 "},
        {"relative smooth cubic", "M0,0 c0,10 10,10 10,0 s10,-10 10,0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0 "},
        {"smooth cubic without a cubic before", "M0,0 L0,0 S10,10 20,0", "M0,0 L0,0 C0,0 10,10 20,0 "},
        {"quadratic becomes a cubic", "M0,0 Q3,6 6,0", "M0,0 C2,4 4,4 6,0 "},
        {"relative quadratic", "M1,1 q3,6 6,0", "M1,1 C3,5 5,5 7,1 "},
        {"smooth quadratic reflects the control point", "M0,0 Q3,6 6,0 T12,0",
         "M0,0 C2,4 4,4 6,0 C8,-4 10,-4 12,0 "},
        {"smooth quadratic without a quadratic before", "M0,0 T6,0", "M0,0 C0,0 2,0 6,0 "},
        {"relative move after a close starts at the figure's start", "M0,0 L4,0 Z m5,5 l1,0",
         "M0,0 L4,0 Z M5,5 L6,5 "},
        {"relative move continues from the current point", "M1,1 L2,2 m1,1 h1", "M1,1 L2,2 M3,3 L4,3 "},
        {"line after a close", "M1,1 L2,2 Z L3,3", "M1,1 L2,2 Z L3,3 "},
        {"relative line after a close", "M1,1 L2,2 z l3,3", "M1,1 L2,2 Z L4,4 "},
        {"arc with a zero radius is a line", "M0,0 A0,5 0 0 1 10,0", "M0,0 L10,0 "},
        {"arc to its own start is dropped", "M5,5 A5,5 0 0 1 5,5", "M5,5 "},
        {"empty text", "", ""},
        {"blank text", "  \n ", ""},
    };
    for (const auto& c : cases) {
        TPathData p;
        std::string error;
        ASSERT_TRUE(p.fromSvgText(c.input, &error)) << c.name << ": " << error;
        EXPECT_EQ(p.toSvgText(), c.absoluteText) << c.name;
    }
}

TEST(TPathDataSvg, ArcBecomesQuarterCubics) {
    // Half circle of radius 10 about (10, 0) over the top (sweep flag 1 turns
    // towards +angle, clockwise on a y-down screen); handle 0.5522847498 × 10.
    const double h = 10 * 0.5522847498307933;
    const char* spellings[] = {"M0,0 A10,10 0 0 1 20,0", "M0,0 a10,10 0 0120,0", "M0 0A10 10 0 1 1 20 0"};
    for (const char* text : spellings) {
        const TPathData p = parsed(text);
        ASSERT_EQ(p.count(), 7) << text;
        EXPECT_EQ(p.kind(0), K::MoveTo);
        for (int i = 1; i < 7; ++i) EXPECT_EQ(p.kind(i), K::CurveTo);
        const double tol = 1e-5;
        expectPointNear(p.point(1), 0, -h, tol, text);
        expectPointNear(p.point(2), 10 - h, -10, tol, text);
        expectPointNear(p.point(3), 10, -10, tol, text);
        expectPointNear(p.point(4), 10 + h, -10, tol, text);
        expectPointNear(p.point(5), 20, -h, tol, text);
        EXPECT_TRUE(p.point(6).identicalTo({20, 0})) << text;
    }
    // Sweep flag 0 runs under the chord; radii too small to reach are scaled up.
    const TPathData below = parsed("M0,0 A10,10 0 0 0 20,0");
    expectPointNear(below.point(3), 10, 10, 1e-5, "sweep 0");
    const TPathData scaled = parsed("M0,0 A1,1 0 0 1 20,0");
    ASSERT_EQ(scaled.count(), 7);
    expectPointNear(scaled.point(3), 10, -10, 1e-5, "radii scaled up");
}

TEST(TPathDataSvg, RotatedLargeArcStaysOnItsEllipse) {
    // Ellipse rx 10, ry 5 turned by 90 degrees: its long axis is vertical. From
    // (0, 0) to (0, 20) is a half of it about (0, 10): every piece end satisfies
    // (x/5)² + ((y−10)/10)² = 1 and the cubic midpoints stay within the known
    // error of a quarter-ellipse cubic (below 0.03 % of the radius).
    for (const char* text : {"M0,0 A10,5 90 0 1 0,20", "M0,0 A10,5 90 1 0 0,20"}) {
        const TPathData p = parsed(text);
        ASSERT_EQ(p.count(), 7) << text;
        for (int i = 1; i + 2 < p.count(); i += 3) {
            const TPointF e = p.point(i + 2);
            EXPECT_NEAR(std::pow(e.X / 5, 2) + std::pow((e.Y - 10) / 10, 2), 1.0, 1e-5) << text;
            const TPointF mid = cubicAt(p.point(i - 1), p.point(i), p.point(i + 1), e, 0.5);
            EXPECT_NEAR(std::pow(mid.X / 5, 2) + std::pow((mid.Y - 10) / 10, 2), 1.0, 1e-3) << text;
        }
        EXPECT_NEAR(std::fabs(p.point(3).X), 5.0, 1e-5) << text;
    }
    // A large arc of three quarters of a circle takes three pieces.
    const TPathData large = parsed("M10,0 A10,10 0 1 1 0,-10");
    EXPECT_EQ(large.count(), 1 + 9);
}

// Radii far too small to reach the end are scaled up as SVG's arc rules say
// (by the square root of lambda) without their squares overflowing: equal tiny
// radii give the half circle over the chord, centred on its midpoint. Radii of
// sizes no single-precision drawing can hold give the chord. Every point is finite.
TEST(TPathDataSvg, TinyRadiiAreScaledUpWithoutOverflow) {
    const struct {
        const char* name;
        const char* text;
        bool halfCircle;  // else the chord alone
    } cases[] = {
        {"radii 1e-300", "M0 0 A1e-300 1e-300 0 0 1 30 30", true},
        {"radii at the bottom of the double range", "M0 0 A4.9e-324 4.9e-324 0 0 1 30 30", true},
        {"tiny radii, turned", "M0 0 A1e-300 1e-300 33 1 0 30 30", true},
        {"relative", "M0 0 a1e-300,1e-300 0 0,1 30,30", true},
        {"one radius tiny, the other 1: an ellipse beyond the float range", "M0 0 A1e-300 1 0 0 1 30 30", false},
    };
    const double r = std::hypot(15.0, 15.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TPathData p = parsed(c.text);
        for (int i = 0; i < p.count(); ++i)
            ASSERT_TRUE(std::isfinite(p.point(i).X) && std::isfinite(p.point(i).Y)) << i;
        ASSERT_GE(p.count(), 2);
        EXPECT_TRUE(p.point(p.count() - 1).identicalTo({30, 30}));
        if (!c.halfCircle) {
            ASSERT_EQ(p.count(), 2);
            EXPECT_EQ(p.kind(1), K::LineTo);
            continue;
        }
        ASSERT_EQ(p.count(), 7) << "a half circle in two quarter cubics";
        for (int i = 3; i < p.count(); i += 3)
            EXPECT_NEAR(std::hypot(p.point(i).X - 15.0, p.point(i).Y - 15.0), r, 1e-4) << i;
    }
}

TEST(TPathDataSvg, RefusesMalformedOrTruncatedText) {
    const char* bad[] = {
        "M 10",                      // truncated pair
        "L10,0",                     // no leading move
        "10,10",                     // no command at all
        "M10,10 L",                  // command without numbers
        "M10,10 L20",                // half a pair
        "M10,10 C1,2 3,4 5",         // truncated cubic
        "M10,10 A5,5 0 0 0 20",      // truncated arc
        "M10,10,",                   // trailing comma
        "M10,10 L20,20,",            // trailing comma after a set
        "M,10,10",                   // comma before the first number
        "M10,,10",                   // two commas
        "M1e,1",                     // exponent without digits
        "M1e+,1",                    // signed exponent without digits
        "M.,1",                      // point without digits
        "M-,1",                      // sign without digits
        "M10,10 X5,5",               // unknown command
        "M10,10 Z 5,5",              // numbers after a close
        "M10,10 A5,5 0 2 0 20,20",   // arc flag not 0 or 1
        "M1e999,0",                  // beyond double
        "M0.0001e312,0",             // beyond double, small mantissa
        "M4e38,0",                   // beyond single
        "Mnan,0",                    // not a number
        "Minf,0",                    // infinity
        "M10 10 L20 20 #",           // stray character
    };
    for (const char* text : bad) {
        TPathData p;
        p.moveTo({1, 2});
        p.lineTo({3, 4});
        const std::string before = p.toSvgText();
        std::string error;
        EXPECT_FALSE(p.fromSvgText(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(p.toSvgText(), before) << "path changed by refused text " << text;
    }
}

// ---------------------------------------------------------------------------
// Ellipse and arc

TEST(TPathDataShapes, EllipseIsFourCubicsFromTheLeftPoint) {
    // Box (10, 20)–(50, 40): centre (30, 30), half axes 20 and 10;
    // handles 0.5522847498 × 20 = 11.045694996 and × 10 = 5.522847498.
    TPathData p;
    p.addEllipse(TRectF(10, 20, 50, 40));
    const double kx = 11.045694996, ky = 5.522847498;
    const double expected[13][2] = {
        {10, 30},
        {10, 30 - ky}, {30 - kx, 20}, {30, 20},
        {30 + kx, 20}, {50, 30 - ky}, {50, 30},
        {50, 30 + ky}, {30 + kx, 40}, {30, 40},
        {30 - kx, 40}, {10, 30 + ky}, {10, 30},
    };
    ASSERT_EQ(p.count(), 13);
    EXPECT_EQ(p.kind(0), K::MoveTo);
    for (int i = 0; i < 13; ++i) {
        if (i > 0) {
            EXPECT_EQ(p.kind(i), K::CurveTo) << i;
        }
        EXPECT_FLOAT_EQ(p.point(i).X, static_cast<float>(expected[i][0])) << i;
        EXPECT_FLOAT_EQ(p.point(i).Y, static_cast<float>(expected[i][1])) << i;
    }
    // Always a move, even on a path that holds points already.
    TPathData q;
    q.moveTo({30, 30});
    q.addEllipse(TRectF(10, 20, 50, 40));
    EXPECT_EQ(q.kind(1), K::MoveTo);
    EXPECT_EQ(countKind(q, K::Close), 0);
}

struct ArcCase {
    const char* name;
    double start, sweep;
    int pieces;
    double endX, endY;  // last point; centre (100, 50), radii (20, 10)
};

TEST(TPathDataShapes, ArcPiecesAndEnds) {
    const double rest90 = 0.28647889756541;   // 0.005 rad in degrees
    const double rest90b = 1.14591559026165;  // 0.02 rad in degrees
    const ArcCase cases[] = {
        {"quarter", 0, 90, 1, 100, 60},
        {"eighth", 0, 45, 1, 100 + 20 * std::cos(kPi / 4), 50 + 10 * std::sin(kPi / 4)},
        {"three quarters", 0, 270, 3, 100, 40},
        {"full turn", 0, 360, 4, 120, 50},
        {"quarter backwards", 0, -90, 1, 100, 40},
        {"two turns limited to one", 0, 720, 4, 120, 50},
        {"two turns backwards limited to one", 0, -720, 4, 120, 50},
        {"start beyond a turn", 370, 80, 1, 100, 60},
        {"quarter plus 0.005 rad is one piece", 0, 90 + rest90, 1, 100 + 20 * std::cos(kPi / 2 + 0.005),
         50 + 10 * std::sin(kPi / 2 + 0.005)},
        {"quarter plus 0.02 rad is two pieces", 0, 90 + rest90b, 2, 100 + 20 * std::cos(kPi / 2 + 0.02),
         50 + 10 * std::sin(kPi / 2 + 0.02)},
        {"half plus 0.005 rad is two pieces", 0, 180 + rest90, 2, 100 + 20 * std::cos(kPi + 0.005),
         50 + 10 * std::sin(kPi + 0.005)},
    };
    for (const auto& c : cases) {
        TPathData p;
        p.addArc({100, 50}, {20, 10}, c.start, c.sweep);
        ASSERT_EQ(p.count(), 1 + 3 * c.pieces) << c.name;
        EXPECT_EQ(p.kind(0), K::MoveTo) << c.name;
        expectPointNear(p.lastPoint(), c.endX, c.endY, 2e-5, c.name);
        // Every piece ends on the ellipse.
        for (int i = 3; i < p.count(); i += 3) {
            const TPointF e = p.point(i);
            EXPECT_NEAR(std::pow((e.X - 100) / 20, 2) + std::pow((e.Y - 50) / 10, 2), 1.0, 1e-5) << c.name;
        }
    }
}

TEST(TPathDataShapes, ArcHandlesFollowTheTangents) {
    // Quarter from angle 0: handle factor (4/3)·tan(22.5°) = 0.5522847498.
    const double h90 = 0.5522847498307933;
    TPathData q;
    q.addArc({100, 50}, {20, 10}, 0, 90);
    expectPointNear(q.point(0), 120, 50, 0, "start");
    expectPointNear(q.point(1), 120, 50 + h90 * 10, 1e-5, "cp1");
    expectPointNear(q.point(2), 100 + h90 * 20, 60, 1e-5, "cp2");
    EXPECT_TRUE(q.point(3).identicalTo({100, 60}));

    // Eighth: factor (4/3)·tan(11.25°) = 0.265216489839544.
    TPathData e;
    e.addArc({100, 50}, {20, 10}, 0, 45);
    expectPointNear(e.point(1), 120, 50 + 0.265216489839544 * 10, 1e-5, "eighth cp1");
    expectPointNear(e.point(2), 117.892863192692, 55.195704027385, 1e-5, "eighth cp2");

    // Backwards the handles mirror.
    TPathData b;
    b.addArc({100, 50}, {20, 10}, 0, -90);
    expectPointNear(b.point(1), 120, 50 - h90 * 10, 1e-5, "backwards cp1");
    expectPointNear(b.point(2), 100 + h90 * 20, 40, 1e-5, "backwards cp2");
}

TEST(TPathDataShapes, ArcAngleRules) {
    auto arc = [](double start, double sweep) {
        TPathData p;
        p.addArc({100, 50}, {20, 10}, start, sweep);
        return p;
    };
    EXPECT_TRUE(arc(370, 80).identicalTo(arc(10, 80)));
    EXPECT_TRUE(arc(-350, 80).identicalTo(arc(10, 80)));
    EXPECT_TRUE(arc(0, 720).identicalTo(arc(0, 360)));
    EXPECT_TRUE(arc(30, -500).identicalTo(arc(30, -360)));
    // A full turn closes exactly on its start.
    const TPathData full = arc(0, 360);
    EXPECT_TRUE(full.lastPoint().identicalTo(full.point(0)));
    // Sweeps below 1e-10 radians, and non-finite angles, add nothing.
    EXPECT_TRUE(arc(0, 1e-12).isEmpty());
    EXPECT_TRUE(arc(0, -5e-9).isEmpty());
    EXPECT_TRUE(arc(0, std::nan("")).isEmpty());
    EXPECT_TRUE(arc(std::numeric_limits<double>::infinity(), 90).isEmpty());
    EXPECT_EQ(arc(0, 1e-6).count(), 4);  // 1.7e-8 rad is above the limit
}

TEST(TPathDataShapes, ArcStartsWithAMoveOnlyOnAnEmptyPath) {
    TPathData p;
    p.addArc({0, 0}, {10, 10}, 0, 90);
    EXPECT_EQ(p.kind(0), K::MoveTo);
    p.addArc({0, 0}, {10, 10}, 180, 90);
    EXPECT_EQ(p.kind(4), K::LineTo);
    EXPECT_TRUE(p.point(4).identicalTo({-10, 0}));
    // Nothing added leaves the path as it was.
    p.addArc({0, 0}, {10, 10}, 0, 0);
    EXPECT_EQ(p.count(), 8);
}

// ---------------------------------------------------------------------------
// Flattening

TEST(TPathDataFlatten, MovesLinesAndClosesStay) {
    const TPathData p = parsed("M0,0 L10,0 L10,10 Z M20,20 L30,20");
    const TPathData f = p.flattened(0.25);
    EXPECT_TRUE(f.identicalTo(p));
    EXPECT_EQ(countKind(f, K::LineTo), 3);  // the close adds no line
}

TEST(TPathDataFlatten, CurveBetweenLinesKeepsTheLinesInPlace) {
    const TPathData p = parsed("M0,0 L5,0 C5,5 10,5 10,0 Z M20,20 L30,20");
    const TPathData f = p.flattened(0.25);
    EXPECT_TRUE(f.point(0).identicalTo({0, 0}));
    EXPECT_EQ(f.kind(1), K::LineTo);
    EXPECT_TRUE(f.point(1).identicalTo({5, 0}));
    const int n = f.count();
    EXPECT_EQ(f.kind(n - 3), K::Close);
    EXPECT_EQ(f.kind(n - 2), K::MoveTo);
    EXPECT_TRUE(f.point(n - 2).identicalTo({20, 20}));
    EXPECT_EQ(f.kind(n - 1), K::LineTo);
    EXPECT_EQ(countKind(f, K::CurveTo), 0);
}

TEST(TPathDataFlatten, LongCurveStartsWithAZeroLengthLine) {
    // (0,0) (0,20) (40,20) (10,0): the measuring polyline (t = 0, 1/6 … 4/6, 1)
    // is 46.0463 long, so n = 46 at tolerance 1. (With t = 5/6 too it would be
    // 46.8068 and n = 47.)
    TPathData p;
    const TPointF p0{0, 0}, p1{0, 20}, p2{40, 20}, p3{10, 0};
    p.moveTo(p0);
    p.curveTo(p1, p2, p3);
    p.flatten(1.0f);
    ASSERT_EQ(p.count(), 1 + 46);
    EXPECT_EQ(countKind(p, K::LineTo), 46);
    EXPECT_TRUE(p.point(1).identicalTo(p0));  // zero-length first line
    for (int k = 1; k <= 44; ++k)
        EXPECT_TRUE(p.point(1 + k).identicalTo(cubicAt(p0, p1, p2, p3, k / 45.0))) << k;
    EXPECT_TRUE(p.lastPoint().identicalTo(p3));
}

TEST(TPathDataFlatten, QuarterCircleAtTheMeasuringTolerance) {
    // Quarter of radius 10: polyline 15.6188 long, n = round(62.475) = 62.
    TPathData p;
    p.addArc({0, 0}, {10, 10}, 0, 90);
    p.flatten(0.25f);
    EXPECT_EQ(countKind(p, K::LineTo), 62);
}

TEST(TPathDataFlatten, ShortCurveIsOneLine) {
    TPathData p;
    p.moveTo({0, 0});
    p.curveTo({0, 0.1f}, {0.2f, 0.1f}, {0.2f, 0});
    p.flatten(0.25f);
    ASSERT_EQ(p.count(), 2);
    EXPECT_EQ(p.kind(1), K::LineTo);
    EXPECT_TRUE(p.point(1).identicalTo({0.2f, 0}));
}

TEST(TPathDataFlatten, LineCountRoundsHalvesToEven) {
    // Straight cubics with handles on their ends: the measured length is the
    // chord exactly, so L / f lands on the halves.
    struct Case {
        float length, tolerance;
        int lines;
    } cases[] = {
        {6, 4, 1},    // 1.5 -> 2: one line
        {10, 4, 1},   // 2.5 -> 2: one line
        {14, 4, 4},   // 3.5 -> 4
        {18, 4, 4},   // 4.5 -> 4
        {22, 4, 6},   // 5.5 -> 6
        {10, 2, 5},   // 5
    };
    for (const auto& c : cases) {
        TPathData p;
        p.moveTo({0, 0});
        p.curveTo({0, 0}, {c.length, 0}, {c.length, 0});
        p.flatten(c.tolerance);
        EXPECT_EQ(countKind(p, K::LineTo), c.lines) << c.length << " / " << c.tolerance;
    }
}

TEST(TPathDataFlatten, ToleranceHasAFloorOf005) {
    TPathData p;
    p.addEllipse(TRectF(0, 0, 10, 6));
    const TPathData atFloor = p.flattened(0.05f);
    EXPECT_TRUE(p.flattened(0.01f).identicalTo(atFloor));
    EXPECT_TRUE(p.flattened(0.0f).identicalTo(atFloor));
    EXPECT_TRUE(p.flattened(-1.0f).identicalTo(atFloor));
    EXPECT_TRUE(p.flattened(std::nanf("")).identicalTo(atFloor));
    EXPECT_LT(p.flattened(0.25f).count(), atFloor.count());
}

TEST(TPathDataFlatten, CurveAfterACloseStartsAtTheFigureStart) {
    TPathData p;
    p.moveTo({0, 0});
    p.lineTo({10, 0});
    p.closePath();
    p.curveTo({0, 10}, {10, 10}, {10, 20});
    p.flatten(0.25f);
    EXPECT_EQ(p.kind(3), K::LineTo);
    EXPECT_TRUE(p.point(3).identicalTo({0, 0}));
}

TEST(TPathDataFlatten, AbsurdCoordinatesStayBounded) {
    TPathData p;
    p.moveTo({0, 0});
    p.curveTo({1e30f, 0}, {-1e30f, 1e30f}, {1e30f, 1e30f});
    p.flatten(0.05f);
    EXPECT_EQ(countKind(p, K::LineTo), TPathData::kMaxLinesPerCurve);
}

// ---------------------------------------------------------------------------
// Transforms

TEST(TPathDataTransform, RotationLeavesClosePointsUntouched) {
    TPathData p;
    p.moveTo({10, 0});
    p.lineTo({10, 5});
    p.curveTo({1, 2}, {3, 4}, {5, 6});
    p.closePath();
    const TPointF closeBefore = p.point(5);
    EXPECT_TRUE(closeBefore.identicalTo({10, 0}));
    const double a = 30 * kPi / 180;
    p.rotate(a);
    auto rot = [&](double x, double y) {
        return TPointF(static_cast<float>(x * std::cos(a) - y * std::sin(a)),
                       static_cast<float>(x * std::sin(a) + y * std::cos(a)));
    };
    EXPECT_TRUE(p.point(0).identicalTo(rot(10, 0)));
    EXPECT_TRUE(p.point(1).identicalTo(rot(10, 5)));
    EXPECT_TRUE(p.point(2).identicalTo(rot(1, 2)));
    EXPECT_TRUE(p.point(4).identicalTo(rot(5, 6)));
    EXPECT_TRUE(p.point(5).identicalTo(closeBefore));
    // A quarter turn: (10, 0) -> (0, 10) within single rounding.
    TPathData q;
    q.moveTo({10, 0});
    q.rotate(kPi / 2);
    expectPointNear(q.point(0), 0, 10, 1e-6, "quarter turn");
}

TEST(TPathDataTransform, GeneralMatrixAndTranslate) {
    TPathData p;
    p.moveTo({1, 1});
    p.lineTo({2, 3});
    p.closePath();
    p.applyMatrix(TPathMatrix::scaling(2, 3).then(TPathMatrix::translation(1, -1)));
    EXPECT_TRUE(p.point(0).identicalTo({3, 2}));
    EXPECT_TRUE(p.point(1).identicalTo({5, 8}));
    EXPECT_TRUE(p.point(2).identicalTo({1, 1}));  // close untouched by a matrix
    p.translate(10, 20);
    EXPECT_TRUE(p.point(0).identicalTo({13, 22}));
    EXPECT_TRUE(p.point(2).identicalTo({11, 21}));  // translate shifts the close too
    // Mirror about x = 5: translate, scale (−1, 1), translate back.
    TPathData m;
    m.moveTo({2, 7});
    m.translate(-5, 0);
    m.scale(-1, 1);
    m.translate(5, 0);
    EXPECT_TRUE(m.point(0).identicalTo({8, 7}));
}

// ---------------------------------------------------------------------------
// Reading the point list

TEST(TPathDataPoints, CurrentPointLastPointAndBounds) {
    TPathData p;
    EXPECT_TRUE(p.isEmpty());
    EXPECT_TRUE(p.currentPoint().identicalTo({0, 0}));
    EXPECT_TRUE(p.lastPoint().identicalTo({0, 0}));
    EXPECT_TRUE(p.pointBounds().topLeft().identicalTo({0, 0}));
    p.moveTo({5, 5});
    p.lineTo({10, 5});
    p.curveTo({12, -3}, {15, 9}, {10, 10});
    p.closePath();
    EXPECT_EQ(p.count(), 6);
    EXPECT_EQ(p.kind(5), K::Close);
    EXPECT_TRUE(p.point(5).identicalTo({5, 5}));  // the close records the figure start
    EXPECT_TRUE(p.currentPoint().identicalTo({5, 5}));
    EXPECT_TRUE(p.lastPoint().identicalTo({5, 5}));
    const TRectF b = p.pointBounds();  // handles count, the close does not
    EXPECT_EQ(b.Left, 5);
    EXPECT_EQ(b.Top, -3);
    EXPECT_EQ(b.Right, 15);
    EXPECT_EQ(b.Bottom, 10);
    EXPECT_THROW(p.point(6), std::out_of_range);
    p.clear();
    EXPECT_TRUE(p.isEmpty());
    p.closePath();  // a close without any move records the origin
    EXPECT_TRUE(p.point(0).identicalTo({0, 0}));
}

TEST(TPathDataPoints, CopiesAreDeepAndAddPathAppends) {
    TPathData a;
    a.moveTo({1, 1});
    a.lineTo({2, 2});
    TPathData b = a;
    b.setPoint(1, {9, 9});
    EXPECT_TRUE(a.point(1).identicalTo({2, 2}));
    TPathData c;
    c = a;
    EXPECT_TRUE(c.identicalTo(a));
    TPathData d;
    d.moveTo({0, 0});
    d.addPath(b);
    d.closePath();
    EXPECT_EQ(d.toSvgText(), "M0,0 M1,1 L9,9 Z ");
    EXPECT_TRUE(d.point(3).identicalTo({1, 1}));  // figure start came with the appended path

    // A moved-from path is empty and forgets its figure start.
    TPathData e = std::move(d);
    EXPECT_EQ(e.count(), 4);
    EXPECT_TRUE(d.isEmpty());  // NOLINT(bugprone-use-after-move): the state is part of the contract
    d.lineTo({4, 4});
    d.closePath();
    EXPECT_TRUE(d.point(1).identicalTo({0, 0}));
}

// ---------------------------------------------------------------------------
// Painting boundary

TEST(TPathDataQt, PainterPathFollowsThePoints) {
    const TPathData p = parsed("M0,0 L10,0 C10,5 5,10 0,10 Z L5,5");
    const QPainterPath qp = p.toQPainterPath();
    // move, line, curve (3 elements), the closing line, a move back to the
    // figure start, the last line.
    ASSERT_EQ(qp.elementCount(), 8);
    EXPECT_EQ(qp.elementAt(0).type, QPainterPath::MoveToElement);
    EXPECT_EQ(qp.elementAt(2).type, QPainterPath::CurveToElement);
    EXPECT_EQ(qp.elementAt(6).type, QPainterPath::MoveToElement);
    EXPECT_EQ(QPointF(qp.elementAt(6)), QPointF(0, 0));
    EXPECT_EQ(QPointF(qp.elementAt(7)), QPointF(5, 5));

    // Back from Qt: the figure that returns to its start gets a close.
    const TPathData back = TPathData::fromQPainterPath(parsed("M0,0 L10,0 C10,5 5,10 0,10 Z").toQPainterPath(), true);
    EXPECT_EQ(back.toSvgText(), "M0,0 L10,0 C10,5 5,10 0,10 L0,0 Z ");
    const TPathData open = TPathData::fromQPainterPath(parsed("M0,0 L10,0 L0,0").toQPainterPath(), false);
    EXPECT_EQ(open.toSvgText(), "M0,0 L10,0 L0,0 ");
}

} // namespace
