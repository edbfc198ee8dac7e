#include "MeshCheck.h"
#include "STLTestShapes.h"

#include "model/UKorvel.h"
#include "platform/TPathData.h"
#include "stl/uSTLPathPrep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <regex>

namespace {

constexpr TAlphaColor kBlack = 0xFF000000u;
constexpr TAlphaColor kRed = 0xFFFF0000u;

using stltest::Drawing;

struct Prepared {
    TSTLPreparedPaths Paths;
    std::vector<TKV_Path*> Selection;  // the list as the preparation leaves it
};

Prepared prepare(std::vector<TKV_Path*> selection, const TSTLPathPrepOptions& options = TSTLPathPrepOptions::Default(),
                 const std::vector<int>& groups = {}, const TShiftShapePositionProc& shift = {}) {
    Prepared p;
    p.Paths = PrepareShapesForSTL(selection, groups, options, TSTLTempShapeStyle{}, shift);
    p.Selection = std::move(selection);
    return p;
}

// The commands of a path, one letter each: M, L, C (one per cubic), Z.
std::string commands(const TPathData* path) {
    if (!path) return "(none)";
    std::string out;
    const auto& pts = path->points();
    for (size_t i = 0; i < pts.size(); ++i) {
        switch (pts[i].Kind) {
        case TPathPointKind::MoveTo: out += 'M'; break;
        case TPathPointKind::LineTo: out += 'L'; break;
        case TPathPointKind::CurveTo: out += 'C'; i += 2; break;
        case TPathPointKind::Close: out += 'Z'; break;
        }
    }
    return out;
}

std::unique_ptr<TPathData> parse(const std::string& text) {
    auto path = std::make_unique<TPathData>();
    EXPECT_TRUE(path->fromSvgText(text)) << text;
    return path;
}

double distance(TPointF a, TPointF b) { return std::hypot(double(a.X) - b.X, double(a.Y) - b.Y); }

// ------------------------------------------------------------ chains of lines

// Every order of the four sides and every direction of each: one closed
// outline of a move, four lines and a close, each side written from its start
// to its end once reversed into the chain's direction.
TEST(STLPathPrep, RectangleInAnyOrderAndDirectionIsOneClosedOutline) {
    std::vector<int> order{0, 1, 2, 3};
    int cases = 0;
    do {
        for (int flips = 0; flips < 16; ++flips) {
            SCOPED_TRACE(testing::Message() << "order " << order[0] << order[1] << order[2] << order[3]
                                            << " flips " << flips);
            Drawing d;
            const std::vector<TKV_Path*> sides = d.rectangle(10, 5, 50, 25);
            std::vector<TKV_Path*> selection;
            for (int i : order) {
                if (flips & (1 << i)) sides[i]->reversePath();
                selection.push_back(sides[i]);
            }
            const Prepared p = prepare(selection);
            ++cases;
            ASSERT_EQ(commands(p.Paths.BasePath.get()), "MLLLLZ");
            EXPECT_EQ(p.Paths.IgnoredOpenCount, 0);
            EXPECT_EQ(p.Paths.TextCutPath, nullptr);
            ASSERT_EQ(p.Selection.size(), 4u);
            const TPathData& base = *p.Paths.BasePath;
            EXPECT_TRUE(base.point(0).identicalTo(p.Selection[0]->FStartPt));
            for (size_t i = 0; i < 4; ++i) {
                const TKV_Path* s = p.Selection[i];
                EXPECT_TRUE(s->FEndPt.identicalTo(p.Selection[(i + 1) % 4]->FStartPt)) << "side " << i;
                EXPECT_TRUE(base.point(int(i) + 1).identicalTo(s->FEndPt)) << "side " << i;
                // The outline turned with the ends.
                EXPECT_TRUE(s->FData.point(0).identicalTo(s->FStartPt)) << "side " << i;
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(cases, 24 * 16);
}

// How touching lines join: by the tolerance (strictly below), and by line
// style only when walking back to a chain's start.
TEST(STLPathPrep, JoiningByDistanceAndStyle) {
    struct Case {
        const char* Name;
        float Gap;             // between the first line's end and the second's start
        TAlphaColor Second;    // colour of the second line
        bool SecondFirst;      // the second line comes first in the selection
        const char* Commands;  // of the base path
        int Ignored;
    };
    const Case cases[] = {
        // 0.2f - 0 is exactly the float tolerance: not below it.
        {"gap of exactly the tolerance", 0.2f, kBlack, false, "(none)", 2},
        {"gap just below the tolerance", 0.19f, kBlack, false, "MLL", 0},
        {"touching, same style, either order", 0.0f, kBlack, true, "MLL", 0},
        {"other colour, first line first: forward search joins", 0.0f, kRed, false, "MLL", 0},
        {"other colour, second line first: backward search does not", 0.0f, kRed, true, "(none)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing d;
        TKV_Path* first = d.line({0, 10}, {0, 0});
        TKV_Path* second = d.line({c.Gap, 0}, {10, 0}, c.Second);
        const Prepared p = prepare(c.SecondFirst ? std::vector{second, first} : std::vector{first, second});
        EXPECT_EQ(commands(p.Paths.BasePath.get()), c.Commands);
        EXPECT_EQ(p.Paths.IgnoredOpenCount, c.Ignored);
        EXPECT_EQ(p.Selection.size(), 2u);
    }
}

TEST(STLPathPrep, OpenChainOfThreeLinesIsAcceptedWithoutClose) {
    Drawing d;
    // An open U of four distinct points, the middle side drawn backwards.
    TKV_Path* left = d.line({0, 10}, {0, 0});
    TKV_Path* bottom = d.line({10, 0}, {0, 0});
    TKV_Path* right = d.line({10, 0}, {10, 10});
    const Prepared p = prepare({bottom, right, left});
    EXPECT_EQ(commands(p.Paths.BasePath.get()), "MLLL");
    EXPECT_EQ(p.Paths.IgnoredOpenCount, 0);
    // The walk back from the bottom's start turns the right side round and
    // begins the chain there.
    const TPathData& base = *p.Paths.BasePath;
    EXPECT_TRUE(base.point(0).identicalTo({10, 10}));
    EXPECT_TRUE(base.point(3).identicalTo({0, 10}));
}

TEST(STLPathPrep, SingleLineEnclosesNothing) {
    Drawing d;
    const Prepared p = prepare({d.line({0, 0}, {10, 0})});
    EXPECT_EQ(p.Paths.BasePath, nullptr);
    EXPECT_EQ(p.Paths.TextCutPath, nullptr);
    EXPECT_EQ(p.Paths.IgnoredOpenCount, 1);
    EXPECT_EQ(p.Selection.size(), 1u);
}

// A stadium of two lines and two half circles, in mixed directions: each arc
// becomes two quarter cubics whose ends and middles lie on its circle.
TEST(STLPathPrep, ArcsInAChainBecomeQuarterCubics) {
    Drawing d;
    TKV_Path* top = d.line({10, 0}, {30, 0});
    TKV_Path* right = d.arc({30, 10}, 10, {30, 0}, {30, 20}, 180);
    TKV_Path* bottom = d.line({10, 20}, {30, 20});  // against the chain
    TKV_Path* left = d.arc({10, 10}, 10, {10, 20}, {10, 0}, 180);
    left->reversePath();  // now from (10, 0) to (10, 20), against the chain
    const Prepared p = prepare({top, left, right, bottom});
    // The walk back from the top side ends at the right arc, which starts the chain.
    ASSERT_EQ(commands(p.Paths.BasePath.get()), "MCCLCCLZ");
    EXPECT_EQ(p.Paths.IgnoredOpenCount, 0);

    const TPathData& base = *p.Paths.BasePath;
    TPointF from = base.point(0);
    for (int i = 1; i < base.count(); ++i) {
        if (base.kind(i) != TPathPointKind::CurveTo) {
            from = base.point(i);
            continue;
        }
        const TPointF cp1 = base.point(i), cp2 = base.point(i + 1), to = base.point(i + 2);
        const TPointF centre = to.X > 20 || from.X > 20 ? TPointF{30, 10} : TPointF{10, 10};
        const TPointF mid{(from.X + 3 * cp1.X + 3 * cp2.X + to.X) / 8, (from.Y + 3 * cp1.Y + 3 * cp2.Y + to.Y) / 8};
        // The ends are written with four decimals; a quarter cubic's middle
        // lies 2.7e-4 r outside the circle.
        EXPECT_NEAR(distance(to, centre), 10.0, 1e-4) << "cubic ending at entry " << i + 2;
        EXPECT_NEAR(distance(mid, centre), 10.0, 4e-3) << "cubic ending at entry " << i + 2;
        from = to;
        i += 2;
    }
    // The arcs of the document were turned into the chain's direction, not converted.
    EXPECT_EQ(left->FShapeType, ShapeTypes::Arc);
    EXPECT_TRUE(left->FStartPt.identicalTo({10, 20}));
}

TEST(STLPathPrep, BezierReversedIntoTheChainKeepsItsHandlesInOrder) {
    Drawing d;
    TKV_Path* spine = d.line({0, 0}, {0, 20});
    // Bulges to the right, drawn from the spine's start to its end: against the chain.
    TKV_Path* belly = d.bezier({0, 0}, {15, 0}, {15, 20}, {0, 20});
    const Prepared p = prepare({spine, belly});
    // Walking back from the spine's start reverses the curve, which then starts the chain.
    ASSERT_EQ(commands(p.Paths.BasePath.get()), "MCLZ");
    const TPathData& base = *p.Paths.BasePath;
    EXPECT_TRUE(base.point(0).identicalTo({0, 20}));
    EXPECT_TRUE(base.point(1).identicalTo({15, 20}));  // first handle: beside the cubic's start
    EXPECT_TRUE(base.point(2).identicalTo({15, 0}));
    EXPECT_TRUE(base.point(3).identicalTo({0, 0}));
    EXPECT_EQ(ShapePathText(*belly, false), "M0.0000,20.0000 C15.0000,20.0000 15.0000,0.0000 0.0000,0.0000 ");
    EXPECT_EQ(ShapePathText(*belly, true), "C15.0000,20.0000 15.0000,0.0000 0.0000,0.0000 ");
}

// ------------------------------------------------------------ single shapes

TEST(STLPathPrep, CircleIsFourCubicsFromItsLeftmostPoint) {
    Drawing d;
    TKV_Path* circle = d.circle({30, 20}, 10);
    const std::string text = ShapePathText(*circle, false);
    EXPECT_EQ(text.rfind("M25.0000,20.0000 C", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), 'C'), 4) << text;
    EXPECT_EQ(text.find_first_of("zZL"), std::string::npos) << text;

    // The quarters end at the top, right, bottom and left (y down), with the
    // handles of a quarter circle: r * 4/3 * tan(22.5 degrees) along the tangents.
    const auto path = parse(text);
    const double k = 5.0 * 4.0 / 3.0 * std::tan(std::numbers::pi / 8);
    const TPointF ends[4] = {{30, 15}, {35, 20}, {30, 25}, {25, 20}};
    for (int q = 0; q < 4; ++q) EXPECT_NEAR(distance(path->point(3 + 3 * q), ends[q]), 0, 1e-4) << "quarter " << q;
    EXPECT_NEAR(path->point(1).X, 25, 1e-4);
    EXPECT_NEAR(path->point(1).Y, 20 - k, 1e-4);
    EXPECT_NEAR(path->point(2).X, 30 - k, 1e-4);
    EXPECT_NEAR(path->point(2).Y, 15, 1e-4);

    EXPECT_EQ(ShapePathText(*circle, true), text.substr(text.find('C')));
    const Prepared p = prepare({circle});
    EXPECT_EQ(commands(p.Paths.BasePath.get()), "MCCCC");
    EXPECT_EQ(p.Paths.IgnoredOpenCount, 0);
}

TEST(STLPathPrep, EllipseAndFreePathKeepTheirOwnOutlines) {
    Drawing d;
    TKV_Path* ellipse = d.add();
    ellipse->drawEllipsePath({0, 0}, 10, 6);
    EXPECT_EQ(ShapePathText(*ellipse, false), ellipse->FData.toSvgText());
    EXPECT_EQ(ShapePathText(*ellipse, true), ellipse->FData.toSvgText());

    TKV_Path* triangle = d.freePath("M0,0 L10,0 L10,10 Z");
    TKV_Path* stroke = d.freePath("M20,0 L30,0");
    const Prepared p = prepare({triangle, stroke, ellipse});
    EXPECT_EQ(p.Paths.IgnoredOpenCount, 1);  // the two-point stroke
    ASSERT_NE(p.Paths.BasePath, nullptr);
    EXPECT_EQ(commands(p.Paths.BasePath.get()).substr(0, 5), "MLLZM");
    EXPECT_EQ(p.Selection, (std::vector{triangle, stroke, ellipse}));
}

TEST(STLPathPrep, StitchHoleBecomesACircleOfTheStitchDiameter) {
    Drawing d;
    TKV_Path* hole = d.hole({10, 5}, "D", 30);
    TSTLPathPrepOptions o = TSTLPathPrepOptions::Default();
    const std::string text = ShapeToSTLPathText(*hole, false, o);
    EXPECT_EQ(text, CirclePathText({10, 5}, 1.6f));
    EXPECT_EQ(text.rfind("M9.2000,5.0000 C", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), 'C'), 4);
    EXPECT_EQ(text.substr(text.size() - 2), "z ");
    o.StitchDiameter = 3;
    EXPECT_EQ(ShapeToSTLPathText(*hole, false, o).rfind("M8.5000,5.0000 C", 0), 0u);
    // The hole's position is not disturbed by asking for its box.
    EXPECT_TRUE(hole->FStartPt.identicalTo({10, 5}));
}

// Known answer, by hand: a French hole (2 x 0.25) at (10, 5), rotation 0,
// turned by -45 degrees: (0, -1) goes to (-0.7071, -0.7071), (0.125, 0) to
// (0.0884, -0.0884), and by +45 degrees when inverted.
TEST(STLPathPrep, FrenchHoleIsARhombusTurnedByFortyFiveDegrees) {
    Drawing d;
    TSTLPathPrepOptions o = TSTLPathPrepOptions::Default();
    o.ReplaceStitchHoleWithCircle = false;
    EXPECT_EQ(ShapeToSTLPathText(*d.hole({10, 5}, "F", 0, false), false, o),
              "M9.2929,4.2929 L10.0884,4.9116 L10.7071,5.7071 L9.9116,5.0884 Z ");
    EXPECT_EQ(ShapeToSTLPathText(*d.hole({10, 5}, "F", 0, true), false, o),
              "M10.7071,4.2929 L10.0884,5.0884 L9.2929,5.7071 L9.9116,4.9116 Z ");
}

// Every blade kind with a rhombus: the long diagonal runs along the hole's
// rotation minus (plus, inverted) the blade's slant, turned a quarter, with
// the option's length and width, centred on the hole.
TEST(STLPathPrep, RhombusPerBladeKind) {
    struct Case {
        const char* Kind;
        double Slant;
        double Length, Width;
    };
    const TSTLPathPrepOptions defaults = TSTLPathPrepOptions::Default();
    const Case cases[] = {{"D", 32, defaults.DiamondLength, defaults.DiamondWidth},
                          {"F", 45, defaults.EuropeanLength, defaults.EuropeanWidth},
                          {"L", 0, defaults.FlatLength, defaults.FlatWidth}};
    TSTLPathPrepOptions o = defaults;
    o.ReplaceStitchHoleWithCircle = false;
    for (const Case& c : cases)
        for (bool inverted : {false, true})
            for (float rotation : {0.0f, 20.0f, -135.0f}) {
                SCOPED_TRACE(testing::Message() << c.Kind << " inverted " << inverted << " rotation " << rotation);
                Drawing d;
                TKV_Path* hole = d.hole({-3, 7}, c.Kind, rotation, inverted);
                const std::string text = ShapeToSTLPathText(*hole, false, o);
                ASSERT_EQ(text.substr(text.size() - 2), "Z ");
                const auto path = parse(text);
                ASSERT_EQ(commands(path.get()), "MLLLZ");
                const TPointF p0 = path->point(0), p1 = path->point(1), p2 = path->point(2), p3 = path->point(3);
                // Four decimals: 5e-5 per coordinate.
                EXPECT_NEAR(distance(p0, p2), c.Length, 2e-4);
                EXPECT_NEAR(distance(p1, p3), c.Width, 2e-4);
                EXPECT_NEAR((p0.X + p2.X) / 2, -3, 1e-4);
                EXPECT_NEAR((p0.Y + p2.Y) / 2, 7, 1e-4);
                const double turn = rotation + (inverted ? c.Slant : -c.Slant);
                const double along = std::atan2(p2.Y - p0.Y, p2.X - p0.X) * 180 / std::numbers::pi;
                EXPECT_NEAR(std::remainder(along - (turn + 90), 360.0), 0, 0.02);
            }
}

TEST(STLPathPrep, HoleWithoutRhombusKeepsItsOwnOutline) {
    Drawing d;
    TSTLPathPrepOptions o = TSTLPathPrepOptions::Default();
    o.ReplaceStitchHoleWithCircle = false;
    TKV_Path* round = d.hole({4, 4}, "R");
    EXPECT_EQ(ShapeToSTLPathText(*round, false, o), round->FData.toSvgText());
    TKV_Path* diamond = d.hole({4, 4}, "D", 10);
    o.DiamondWidth = 0.01f;  // not above 0.01
    EXPECT_EQ(ShapeToSTLPathText(*diamond, false, o), diamond->FData.toSvgText());
    EXPECT_EQ(SlotPathText(*round, 2, 1), "");
}

TEST(STLPathPrep, HolesAsCirclesOrRhombiInThePreparedPath) {
    for (bool circles : {true, false}) {
        SCOPED_TRACE(circles ? "circles" : "rhombi");
        Drawing d;
        std::vector<TKV_Path*> selection = d.rectangle(0, 0, 40, 10);
        for (int i = 0; i < 5; ++i) selection.push_back(d.hole({5.0f + 7.5f * i, 5}, "D", 0));
        TSTLPathPrepOptions o = TSTLPathPrepOptions::Default();
        o.ReplaceStitchHoleWithCircle = circles;
        const Prepared p = prepare(selection, o);
        const std::string hole = circles ? "MCCCCZ" : "MLLLZ";
        std::string expected = "MLLLLZ";
        for (int i = 0; i < 5; ++i) expected += hole;
        EXPECT_EQ(commands(p.Paths.BasePath.get()), expected);
        EXPECT_EQ(p.Paths.IgnoredOpenCount, 0);
    }
}

// ------------------------------------------------------------ texts, dimensions, groups, shift

TEST(STLPathPrep, TextsInsideTheOutlinesFormTheCutPath) {
    struct Case {
        const char* Name;
        float TextDepth;
        float TextX;  // the text square's left edge; the outline spans x 0..40
        bool Cut;
    };
    const Case cases[] = {
        {"inside", 0.5f, 10, true},
        {"inside, no engraving depth", 0.0f, 10, false},
        {"outside", 0.5f, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing d;
        std::vector<TKV_Path*> selection = d.rectangle(0, 0, 40, 20);
        TKV_Path* text = d.text({1, 2}, c.TextX, 5, 4);
        selection.insert(selection.begin() + 1, text);
        TSTLPathPrepOptions o = TSTLPathPrepOptions::Default();
        o.TextDepth = c.TextDepth;
        const Prepared p = prepare(selection, o);
        EXPECT_EQ(commands(p.Paths.BasePath.get()), "MLLLLZ");
        EXPECT_EQ(p.Paths.TextCutPath != nullptr, c.Cut);
        if (c.Cut) {
            EXPECT_TRUE(p.Paths.TextCutPath->identicalTo(text->FData));
        }
        EXPECT_NE(std::find(p.Selection.begin(), p.Selection.end(), text), p.Selection.end());
        EXPECT_TRUE(text->FStartPt.identicalTo({1, 2})) << "the text's anchor stays";
    }
}

TEST(STLPathPrep, TextInsideTheOutlinesWithRealGlyphs) {
    Drawing d;
    std::vector<TKV_Path*> selection = d.rectangle(0, 0, 60, 30);
    TKV_Path* text = d.add();
    text->FStartPt = {10, 20};
    text->drawTextPath("Kv", text->FStartPt, 10, 0, QStringLiteral("Liberation Sans"), 0, 1);
    ASSERT_FALSE(text->FData.isEmpty());
    selection.push_back(text);
    const Prepared p = prepare(selection);
    ASSERT_NE(p.Paths.TextCutPath, nullptr);
    EXPECT_EQ(p.Paths.TextCutPath->toSvgText(), text->FData.toSvgText());
    EXPECT_TRUE(TextInsideClosedPaths(*text, p.Paths.BasePath->toSvgText()));
    EXPECT_FALSE(TextInsideClosedPaths(*text, "M100,100 L110,100 L110,110 Z"));
}

// Dimension shapes contribute nothing, even when a dimension line's ends sit
// on the pattern's corners, and leave the selection list.
TEST(STLPathPrep, DimensionShapesContributeNothing) {
    Drawing d;
    const std::vector<TKV_Path*> sides = d.rectangle(0, 0, 40, 20);
    TKV_Path* dimension = d.line({0, 0}, {40, 0});
    dimension->FIsDimensionLine = true;
    TKV_Path* label = d.text({15, 5}, 15, 5, 4);
    label->FIsDimensionLine = true;
    for (const std::vector<TKV_Path*>& selection :
         {std::vector{dimension, sides[0], sides[1], label, sides[2], sides[3]},
          std::vector{sides[2], sides[0], dimension, sides[3], sides[1], label}}) {
        const Prepared p = prepare(selection);
        EXPECT_EQ(commands(p.Paths.BasePath.get()), "MLLLLZ");
        EXPECT_EQ(p.Paths.IgnoredOpenCount, 0);
        EXPECT_EQ(p.Paths.TextCutPath, nullptr);
        EXPECT_EQ(p.Selection.size(), 4u);
        EXPECT_EQ(std::count(p.Selection.begin(), p.Selection.end(), dimension), 0);
        EXPECT_EQ(std::count(p.Selection.begin(), p.Selection.end(), label), 0);
    }
}

// Groups are chained apart, in the order of the ids given; the selection comes
// back in processing order. A line touching a grouped rectangle stays apart.
TEST(STLPathPrep, GroupsAreChainedApartInTheOrderGiven) {
    Drawing d;
    TKV_Path* stray = d.line({40, 20}, {60, 40});
    const std::vector<TKV_Path*> a = d.rectangle(0, 0, 40, 20);
    const std::vector<TKV_Path*> b = d.rectangle(100, 0, 120, 20);
    for (TKV_Path* s : a) s->FGroupID = 7;
    for (TKV_Path* s : b) s->FGroupID = 3;
    const std::vector<TKV_Path*> selection{stray, a[2], b[1], a[0], b[3], a[1], b[0], a[3], b[2]};
    const Prepared p = prepare(selection, TSTLPathPrepOptions::Default(), {3, 9, 7});
    EXPECT_EQ(commands(p.Paths.BasePath.get()), "MLLLLZMLLLLZ");
    EXPECT_EQ(p.Paths.IgnoredOpenCount, 1);  // the stray line, alone
    ASSERT_EQ(p.Selection.size(), 9u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.Selection[i]->FGroupID, 3) << i;
    for (int i = 4; i < 8; ++i) EXPECT_EQ(p.Selection[i]->FGroupID, 7) << i;
    EXPECT_EQ(p.Selection[8], stray);
    EXPECT_GE(p.Paths.BasePath->point(0).X, 100);  // group 3 first
}

TEST(STLPathPrep, ShiftToOriginOnlyWithACallback) {
    struct Case {
        const char* Name;
        bool Shift;
        bool Callback;
        TPointF TopLeft;
    };
    const Case cases[] = {
        {"shift with callback", true, true, {0, 0}},
        {"shift without callback", true, false, {10, 5}},
        {"callback without shift", false, true, {10, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing d;
        std::vector<TKV_Path*> selection = d.rectangle(10, 5, 50, 25);
        selection.push_back(d.text({0, 0}, 20, 10, 4));
        TSTLPathPrepOptions o = TSTLPathPrepOptions::Default();
        o.ShiftToOrigin = c.Shift;
        int calls = 0;
        TShiftShapePositionProc proc;
        if (c.Callback) proc = [&calls](TKV_Path*, const TPointF&, bool) { ++calls; };
        const Prepared p = prepare(selection, o, {}, proc);
        ASSERT_NE(p.Paths.BasePath, nullptr);
        ASSERT_NE(p.Paths.TextCutPath, nullptr);
        const TRectF box = p.Paths.BasePath->pointBounds();
        EXPECT_EQ(box.Left, c.TopLeft.X);
        EXPECT_EQ(box.Top, c.TopLeft.Y);
        EXPECT_EQ(p.Paths.TextCutPath->pointBounds().Left, 20 - (10 - c.TopLeft.X));
        EXPECT_EQ(calls, 0);
        // The shapes themselves never move.
        EXPECT_TRUE(selection[0]->FStartPt.identicalTo({10, 5}));
        EXPECT_TRUE(selection[0]->FEndPt.identicalTo({50, 5}));
    }
}

TEST(STLPathPrep, EmptyOrUnusableSelections) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {10, 0});
    // Empty entries and a shape listed twice count once.
    std::vector<TKV_Path*> selection{nullptr, line, line};
    const TSTLPreparedPaths paths = PrepareShapesForSTL(selection, {}, TSTLPathPrepOptions::Default(), {}, {});
    EXPECT_EQ(paths.BasePath, nullptr);
    EXPECT_EQ(paths.IgnoredOpenCount, 1);
    EXPECT_EQ(selection, std::vector<TKV_Path*>{line});

    std::vector<TKV_Path*> none;
    const TSTLPreparedPaths empty = PrepareShapesForSTL(none, {1, 2}, TSTLPathPrepOptions::Default(), {}, {});
    EXPECT_EQ(empty.BasePath, nullptr);
    EXPECT_EQ(empty.TextCutPath, nullptr);
    EXPECT_EQ(empty.IgnoredOpenCount, 0);
}

TEST(STLPathPrep, TextHelpers) {
    EXPECT_FALSE(HasClosedPolygons(""));
    EXPECT_FALSE(HasClosedPolygons("   "));
    EXPECT_FALSE(HasClosedPolygons("not a path"));
    EXPECT_FALSE(HasClosedPolygons("M0,0 L10,0"));
    EXPECT_FALSE(HasClosedPolygons("M0,0 L10,0 L10.00001,0"));  // third point within 0.0001
    EXPECT_TRUE(HasClosedPolygons("M0,0 L10,0 L10,10"));
    EXPECT_TRUE(HasClosedPolygons(" M0.0000,0.0000 L10.0000,0.0000 L10.0000,10.0000 z "));
    EXPECT_EQ(PathDataFromText(" \t"), nullptr);
    EXPECT_EQ(PathDataFromText("M0,0 L"), nullptr);
    ASSERT_NE(PathDataFromText("M1,2 L3,4"), nullptr);
    EXPECT_EQ(PathDataFromText("M1,2 L3,4")->count(), 2);
    EXPECT_EQ(JoinLines({"M0,0 L1,1 z", "M5,5 L6,6 ", ""}), "M0,0 L1,1 z M5,5 L6,6  ");
    EXPECT_EQ(JoinLines({}), "");
    // Numbers have four decimals and never a minus zero.
    Drawing d;
    EXPECT_EQ(ShapePathText(*d.line({-0.00001f, 1.23456f}, {2.5f, -3}), false), "M0.0000,1.2346 L2.5000,-3.0000 ");
}

// ------------------------------------------------------------ end to end

struct Pattern {
    Drawing Shapes;
    std::vector<TKV_Path*> Selection;
    double Area = 0;        // exact area of the pattern
    double CurvedArea = 0;  // the part of it bounded by curves
};

// A 60 x 40 card with corners of radius 5, drawn as lines and quarter arcs in
// a scrambled order with some pieces backwards, a round window of diameter 10
// and 18 stitching holes of a diamond iron along the long edges.
void buildCard(Pattern& p, const TSTLPathPrepOptions& options) {
    Drawing& d = p.Shapes;
    std::vector<TKV_Path*> outline{
        d.line({5, 0}, {55, 0}),
        d.arc({55, 5}, 5, {55, 0}, {60, 5}, 90),
        d.line({60, 5}, {60, 35}),
        d.arc({55, 35}, 5, {60, 35}, {55, 40}, 90),
        d.line({55, 40}, {5, 40}),
        d.arc({5, 35}, 5, {5, 40}, {0, 35}, 90),
        d.line({0, 35}, {0, 5}),
        d.arc({5, 5}, 5, {0, 5}, {5, 0}, 90),
    };
    outline[2]->reversePath();
    outline[5]->reversePath();
    outline[7]->reversePath();
    for (int i : {5, 0, 3, 6, 1, 7, 2, 4}) p.Selection.push_back(outline[i]);
    p.Selection.push_back(d.circle({30, 20}, 10));
    for (int i = 0; i < 9; ++i) {
        p.Selection.push_back(d.hole({10.0f + 5 * i, 4}, "D", 0));
        p.Selection.push_back(d.hole({10.0f + 5 * i, 36}, "D", 180));
    }
    const double pi = std::numbers::pi;
    const double holeArea = options.ReplaceStitchHoleWithCircle
                                ? pi * options.StitchDiameter * options.StitchDiameter / 4
                                : options.DiamondLength * options.DiamondWidth / 2.0;
    p.Area = 60 * 40 - (4 - pi) * 25 - pi * 25 - 18 * holeArea;
    p.CurvedArea = pi * 25 + pi * 25 + (options.ReplaceStitchHoleWithCircle ? 18 * holeArea : 0);
}

// Regions as the pattern rebuild makes them: flattened at 32 steps, sorted
// by nesting, each contour cleaned and turned counter-clockwise.
std::vector<TPolyRegion> regionsOf(const TPathData& base) {
    std::vector<TPolyRegion> regions = BuildPolyRegions(FlattenPathData(base, 32, 1e-5));
    for (TPolyRegion& r : regions) {
        r.Outer = OrientPositive(CleanPolygon(r.Outer, kSTLCleanTolerance));
        for (TPolygon& h : r.Holes) h = OrientPositive(CleanPolygon(h, kSTLCleanTolerance));
    }
    return regions;
}

TEST(STLPathPrep, ShapesToWatertightSolid) {
    for (bool circles : {true, false}) {
        SCOPED_TRACE(circles ? "round holes" : "rhombus holes");
        TSTLPathPrepOptions options = TSTLPathPrepOptions::Default();
        options.ReplaceStitchHoleWithCircle = circles;
        Pattern card;
        buildCard(card, options);
        const Prepared p = prepare(card.Selection, options);
        ASSERT_NE(p.Paths.BasePath, nullptr);
        EXPECT_EQ(p.Paths.IgnoredOpenCount, 0);

        const std::vector<TPolyRegion> regions = regionsOf(*p.Paths.BasePath);
        ASSERT_EQ(regions.size(), 1u);
        EXPECT_EQ(regions[0].Holes.size(), 19u);

        TExtrudeSettings settings = TExtrudeSettings::Default();
        settings.Height = 3;
        TTriangleList mesh;
        ExtrudeRegionFlat(regions[0], settings, mesh);
        // Curves are four-cubic circles (2.7e-4 r outside) sampled at 32
        // chords per quarter (4e-4 of the area inside): 1e-3 of the curved
        // area covers both.
        meshcheck::expectSolid(mesh, card.Area * settings.Height, 1e-3 * card.CurvedArea * settings.Height,
                               "flat card");

        // With a chamfer the outer edge loses P b^2 / 2 - pi b^3 / 3 (a convex
        // outline of perimeter P inset linearly by up to b). The inset lies on
        // a 0.01 mm grid, and the loft zips rings of unequal vertex counts by
        // fraction of their perimeters, cutting slightly inside the ideal
        // surface (about 1% of the removed volume here): 3% of it is allowed.
        settings.TopChamfer = 0.5;
        TTriangleList bevelled;
        ExtrudeRegionWithBevel(regions[0], settings, bevelled);
        const double perimeter = 2 * (50 + 30) + 2 * std::numbers::pi * 5, b = 0.5;
        const double removed = perimeter * b * b / 2 - std::numbers::pi * b * b * b / 3;
        meshcheck::expectSolid(bevelled, card.Area * settings.Height - removed,
                               1e-3 * card.CurvedArea * settings.Height + 0.03 * removed,
                               "chamfered card");
    }
}

class OpenShapeWarningCounter {
public:
    OpenShapeWarningCounter() {
        ResetOpenShapeWarning();
        SetOpenShapeWarningPresenter([this](const QString&) { ++FShown; });
    }
    ~OpenShapeWarningCounter() {
        SetOpenShapeWarningPresenter({});
        ResetOpenShapeWarning();
    }
    int shown() const { return FShown; }

private:
    int FShown = 0;
};

// Outlines that cross themselves pass the preparation (they enclose area) but
// cannot be triangulated: the export warns once per showing, however many
// regions fail, and again after the warning is re-armed.
TEST(STLPathPrep, SelfCrossingOutlinesWarnOnceUntilReset) {
    OpenShapeWarningCounter counter;
    Drawing d;
    const std::vector<TKV_Path*> selection{d.freePath("M0,0 L10,10 L10,0 L0,10 Z"),
                                           d.freePath("M20,0 L30,10 L30,0 L20,10 Z")};
    auto rebuild = [&] {
        const Prepared p = prepare(selection);
        EXPECT_EQ(p.Paths.IgnoredOpenCount, 0);
        EXPECT_NE(p.Paths.BasePath, nullptr);
        TTriangleList mesh;
        const std::vector<TPolyRegion> regions = regionsOf(*p.Paths.BasePath);
        EXPECT_EQ(regions.size(), 2u);
        for (const TPolyRegion& r : regions) ExtrudeRegionFlat(r, TExtrudeSettings::Default(), mesh);
        EXPECT_TRUE(mesh.empty());
    };
    rebuild();
    EXPECT_EQ(counter.shown(), 1);
    rebuild();
    EXPECT_EQ(counter.shown(), 1);
    ResetOpenShapeWarning();
    rebuild();
    EXPECT_EQ(counter.shown(), 2);
}

} // namespace
