// Conversions between shapes and paths: elliptic arcs to Bezier shapes (the
// number of pieces, their direction, the points they pass through, the style
// and the ids they get); path text of shapes chained and combined; path data
// back to lines and curves; mandala copies of free paths; centres.
#include "geometry/uShapeConversions.h"

#include "model/UKorvel_document.h"
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// One full turn in radians. Callers hand over the rounded single, so a sweep of exactly this value
// has to count as a whole ellipse of four pieces and not spill into a fifth.
constexpr float kTwoPi = 6.2831855f; // 2 pi as a single, as callers pass it

// Four values that differ from the ones the drawing helpers below use, so a test can tell that a
// piece took the style passed in.
TShapeStyle style() { return {7, 0xFF112233u, 0.5f, TStrokeDash::DashDot}; }

} // namespace

// The expected counts are those of a sweep cut into parts of at most a quarter turn, with its sign
// ignored. 3.0 / 1.5708 is 1.91 and gives 2 pieces, and 1.5 stays below one quarter and gives 1.
TEST(EllipseArcToBeziers, PiecesPerSweep) {
    struct Case {
        float sweep;
        std::size_t pieces;
    };
    // The edge cases: a zero or NaN sweep yields an empty list, 100 radians is held to one full
    // turn, and a sweep 0.0005 short of the turn still needs the fourth piece.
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
    // Parameter 0 lies at the end of the first axis and a positive sweep heads for the end of the
    // second, so the first piece runs from (50, 55) to (60, 50).
    EXPECT_EQ(pieces[0]->FStartPt, TPointF(50, 55));
    EXPECT_EQ(pieces[0]->FEndPt, TPointF(60, 50));
    // Half a turn on, the point is the centre minus the first half-axis: (50, 50 - 5) = (50, 45).
    EXPECT_EQ(pieces[1]->FEndPt, TPointF(50, 45));
    // The last piece must come back to the very start, or the outline of a whole ellipse would
    // show a gap.
    EXPECT_EQ(pieces[3]->FEndPt, pieces[0]->FStartPt);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const TKV_Path& b = *pieces[i];
        EXPECT_EQ(b.FShapeType, ShapeTypes::Bezier);
        // Each piece begins where the one before it ended, which keeps the four separate shapes
        // connected.
        if (i > 0) {
            EXPECT_EQ(b.FStartPt, pieces[i - 1]->FEndPt);
        }
        // The quarter cubic with handles 4/3 tan(pi/8) = 0.5523 of the half-axes
        // strays at most 0.027 % from the ellipse (a circle's known bound, kept by the affine map).
        for (int k = 0; k <= 32; ++k) {
            const TPointF p = b.calcShapeBezierPoint(k / 32.0f);
            // Dividing the offsets by the half-axes turns the ellipse into the unit circle, so the
            // distance should be 1. The tolerance of 0.00028 sits just above the 0.00027 the cubic
            // may stray.
            EXPECT_NEAR(std::hypot((p.X - 50.0) / 10.0, (p.Y - 50.0) / 5.0), 1.0, 2.8e-4) << i << " " << k;
        }
    }
    // The handle length as a share of the half-axis, about 0.5523. The first handle leaves (50,
    // 55) along the second axis, so it lies at (50 + 5.523, 55).
    const double k = 4.0 / 3.0 * std::tan(std::numbers::pi / 8.0);
    EXPECT_NEAR(pieces[0]->FBezierCp1.X, 50 + k * 10, 1e-4);
    EXPECT_NEAR(pieces[0]->FBezierCp1.Y, 55, 1e-4);
}

// Both arcs start at (10, 0). One radian forward ends at about (5.403, 8.415), and one radian
// backward is its mirror image at Y = -8.415.
TEST(EllipseArcToBeziers, ANegativeSweepRunsTheOtherWay) {
    auto forward = ellipseArcToBeziers({0, 0}, {10, 0}, {0, 10}, 0.0f, 1.0f, style(), nullptr);
    auto backward = ellipseArcToBeziers({0, 0}, {10, 0}, {0, 10}, 0.0f, -1.0f, style(), nullptr);
    // One radian is less than a quarter turn, so a single piece carries the whole arc and its end
    // is the end of the sweep.
    ASSERT_EQ(forward.size(), 1u);
    ASSERT_EQ(backward.size(), 1u);
    EXPECT_EQ(forward[0]->FStartPt, backward[0]->FStartPt);
    EXPECT_NEAR(forward[0]->FEndPt.X, 10 * std::cos(1.0), 1e-5);
    EXPECT_NEAR(forward[0]->FEndPt.Y, 10 * std::sin(1.0), 1e-5);
    EXPECT_NEAR(backward[0]->FEndPt.Y, -10 * std::sin(1.0), 1e-5);
}

// A point of the arc is centre + cos(t) * first axis + sin(t) * second axis. With t starting at pi
// / 2 the first axis drops out, and the arc begins at the end of the second axis, (0, 4).
TEST(EllipseArcToBeziers, TheStartParameterAdvancesTheFrame) {
    auto pieces = ellipseArcToBeziers({0, 0}, {10, 0}, {0, 4}, float(std::numbers::pi / 2), 1.0f, style(), nullptr);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(pieces[0]->FStartPt.X, 0.0, 1e-5);
    EXPECT_NEAR(pieces[0]->FStartPt.Y, 4.0, 1e-5);
}

TEST(EllipseArcToBeziers, ShapesTakeTheStyleAndTheNextIds) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    // The next id is one above FLastID, so the four pieces get 41 to 44 in the order in which they
    // follow each other along the arc.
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
    // With no document to draw an id from, the piece keeps -1.
    EXPECT_EQ(ellipseArcToBeziers({0, 0}, {10, 0}, {0, 5}, 0.0f, 1.0f, style(), nullptr)[0]->FID, -1);
}

// ---- Shapes to path text and back ------------------------------------------------------

namespace {

using ShapePtr = std::unique_ptr<TKV_Path>;

// A line with id -1 that belongs to no document; the unique_ptr in the test owns it. The colour
// can be chosen because chaining depends on the style.
ShapePtr convLine(TPointF a, TPointF b, TAlphaColor colour = 0xFFFF0000u) {
    auto s = std::make_unique<TKV_Path>(1, colour, 1.0f, TStrokeDash::Solid, -1);
    s->drawLinePath(a, b);
    return s;
}

// w and h are the full width and height, not half-axes: 20 by 20 about (50, 50) gives a radius of
// 10 and a leftmost point at (40, 50).
ShapePtr convCircle(TPointF c, float w, float h) {
    auto s = std::make_unique<TKV_Path>(1, 0xFFFF0000u, 1.0f, TStrokeDash::Solid, -1);
    s->drawEllipsePath(c, w, h);
    return s;
}

// Borrowed pointers in the order of the owning vector, which has to outlive them. Each call builds
// a new list, so it also serves as the original order to compare with after a conversion has
// rearranged its own list.
std::vector<TKV_Path*> rawOf(const std::vector<ShapePtr>& shapes) {
    std::vector<TKV_Path*> r;
    for (const auto& s : shapes) r.push_back(s.get());
    return r;
}

// The quarters of a circle of radius 10 about (50, 50) from its leftmost
// point: handles 10 x 4/3 tan(22.5 deg) = 5.5228 along the tangents.
const char* const kCircleQuarters[] = {
    "C40.0000,44.4772 44.4772,40.0000 50.0000,40.0000 ",
    "C55.5228,40.0000 60.0000,44.4772 60.0000,50.0000 ",
    "C60.0000,55.5228 55.5228,60.0000 50.0000,60.0000 ",
    "C44.4772,60.0000 40.0000,55.5228 40.0000,50.0000 ",
};

} // namespace

// The second argument tells whether the text continues a subpath. If true, the leading move is
// left out, because the pen already stands at the shape's start.
TEST(ShapeToPathText, EachTypeWritesItsElements) {
    auto l = convLine({0, 0}, {10, -2.5f});
    EXPECT_EQ(shapeToPathText(*l, false), "M0.0000,0.0000 L10.0000,-2.5000 ");
    EXPECT_EQ(shapeToPathText(*l, true), "L10.0000,-2.5000 ");

    auto b = std::make_unique<TKV_Path>(1, 0u, 1.0f, TStrokeDash::Solid, -1);
    b->drawBezierPath({0, 0}, {1, 2}, {3, 4}, {5, 6});
    EXPECT_EQ(shapeToPathText(*b, false), "M0.0000,0.0000 C1.0000,2.0000 3.0000,4.0000 5.0000,6.0000 ");
    EXPECT_EQ(shapeToPathText(*b, true), "C1.0000,2.0000 3.0000,4.0000 5.0000,6.0000 ");

    auto c = convCircle({50, 50}, 20, 20);
    // A circle is written as a move to its leftmost point, the four quarters and a close.
    std::string want = "M40.0000,50.0000 ";
    for (const char* q : kCircleQuarters) want += q;
    EXPECT_EQ(shapeToPathText(*c, false), want + "z ");
    // The move "M40.0000,50.0000 " is 17 characters long with its trailing space, so substr(17)
    // leaves just the quarters and the close.
    EXPECT_EQ(shapeToPathText(*c, true), want.substr(17) + "z ");

    // A half circle: two quarter cubics; the arc itself is untouched.
    auto a = std::make_unique<TKV_Path>(1, 0u, 1.0f, TStrokeDash::Solid, -1);
    // The sweep is in degrees here, while ellipseArcToBeziers takes radians. From (40, 50), 180
    // degrees lead over (50, 40) to (60, 50), which are the first two quarters of the circle
    // above.
    a->drawArcPath({50, 50}, {10, 10}, {40, 50}, {60, 50}, 180);
    const std::string arcText = shapeToPathText(*a, false);
    EXPECT_EQ(arcText, std::string("M40.0000,50.0000 ") + kCircleQuarters[0] + kCircleQuarters[1]);
    // Writing the arc as cubics must work on copies; the shape itself stays an arc with its sweep.
    EXPECT_EQ(a->FShapeType, ShapeTypes::Arc);
    EXPECT_FLOAT_EQ(a->FSweepAngle, 180.0f);

    // An ellipse that is no circle writes its own outline, continuing or not.
    auto e = convCircle({0, 0}, 20, 10);
    EXPECT_EQ(shapeToPathText(*e, false), e->FData.toSvgText());
    EXPECT_EQ(shapeToPathText(*e, true), e->FData.toSvgText());
}

TEST(ConvertShapesToPath, ALoneLineIsAMoveAndALineWithoutClose) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    std::vector<ShapePtr> shapes;
    shapes.push_back(convLine({0, 0}, {10, 0}));
    std::vector<TKV_Path*> list = rawOf(shapes);
    EXPECT_EQ(convertShapesToPathText(list, doc), "M0.0000,0.0000 L10.0000,0.0000 ");
    // The list is passed by reference and comes back holding the written shapes in writing order;
    // for a single line nothing changes.
    EXPECT_EQ(list, rawOf(shapes));
}

TEST(ConvertShapesToPath, ATriangleInAnyOrderBecomesOneClosedSubpath) {
    struct Case {
        const char* name;
        std::vector<std::pair<TPointF, TPointF>> lines;
        std::string want;
        std::vector<int> order; // indices of the given lines in writing order
    };
    // The last two rows bracket the distance at which a chain counts as closed, somewhere between
    // 0.19 and 0.21. Closing adds only the z: the last point stays at 9.81 and is not pulled to
    // 10.
    const Case cases[] = {
        {"in loop order",
         {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 0}}},
         "M10.0000,0.0000 L10.0000,10.0000 L0.0000,0.0000 L10.0000,0.0000 z",
         {1, 2, 0}},
        {"shuffled and turned",
         {{{0, 0}, {10, 10}}, {{10, 0}, {0, 0}}, {{10, 0}, {10, 10}}},
         "M10.0000,10.0000 L10.0000,0.0000 L0.0000,0.0000 L10.0000,10.0000 z",
         {2, 1, 0}},
        {"gap of 0.19 at the closing point",
         {{{0, 0}, {9.81f, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 0}}},
         "M10.0000,0.0000 L10.0000,10.0000 L0.0000,0.0000 L9.8100,0.0000 z",
         {1, 2, 0}},
        {"gap of 0.21 at the closing point stays open",
         {{{0, 0}, {9.79f, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 0}}},
         "M10.0000,0.0000 L10.0000,10.0000 L0.0000,0.0000 L9.7900,0.0000 ",
         {1, 2, 0}},
    };
    for (const Case& c : cases) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        std::vector<ShapePtr> shapes;
        for (const auto& [a, b] : c.lines) shapes.push_back(convLine(a, b));
        std::vector<TKV_Path*> list = rawOf(shapes);
        EXPECT_EQ(convertShapesToPathText(list, doc), c.want) << c.name;
        ASSERT_EQ(list.size(), 3u) << c.name;
        // The list must be rearranged along with the text, so that its entries match the segments
        // one by one.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(list[i], shapes[c.order[i]].get()) << c.name << " " << i;
    }
    // The document's shapes keep the orientation they were written in.
    TShapeList doc(nullptr, QStringLiteral("en"));
    std::vector<ShapePtr> shapes;
    shapes.push_back(convLine({0, 0}, {10, 10}));
    shapes.push_back(convLine({10, 0}, {0, 0}));
    shapes.push_back(convLine({10, 0}, {10, 10}));
    std::vector<TKV_Path*> list = rawOf(shapes);
    convertShapesToPathText(list, doc);
    // This line was given from (10, 0) to (10, 10). Written first, it has to run towards (10, 0),
    // where the next line begins, so the shape itself was turned and now starts at (10, 10).
    EXPECT_EQ(shapes[2]->FStartPt, TPointF(10, 10));
}

TEST(ConvertShapesToPath, TheBackwardWalkStopsAtAStyleChangeTheForwardWalkDoesNot) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    std::vector<ShapePtr> shapes;
    shapes.push_back(convLine({0, 0}, {10, 0}, 0xFFFF0000u));
    shapes.push_back(convLine({10, 0}, {20, 0}, 0xFF0000FFu));
    // Red comes first and blue starts at its end. The walk forward takes blue in despite its
    // colour, and one subpath results.
    std::vector<TKV_Path*> forward = rawOf(shapes);
    EXPECT_EQ(convertShapesToPathText(forward, doc), "M0.0000,0.0000 L10.0000,0.0000 L20.0000,0.0000 ");
    // Blue comes first and red ends at its start. The walk backward refuses the other colour, so
    // red becomes a subpath of its own. The two spaces in the text are the trailing one of the
    // first subpath and the separator.
    std::vector<TKV_Path*> backward{shapes[1].get(), shapes[0].get()};
    EXPECT_EQ(convertShapesToPathText(backward, doc),
              "M10.0000,0.0000 L20.0000,0.0000  M0.0000,0.0000 L10.0000,0.0000 ");
}

TEST(ConvertShapesToPath, FreePathsAndDimensionLinesAreSkipped) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    std::vector<ShapePtr> shapes;
    shapes.push_back(std::make_unique<TKV_Path>(1, 0u, 1.0f, TStrokeDash::Solid, -1)); // "OTHER"
    shapes.back()->FData.fromSvgText("M0,0 L5,5");
    shapes.push_back(convLine({0, 0}, {10, 0}));
    shapes.push_back(convLine({0, 0}, {0, 5})); // a dimension line ending on the line's start
    shapes.back()->FIsDimensionLine = true;
    std::vector<TKV_Path*> list = rawOf(shapes);
    EXPECT_EQ(convertShapesToPathText(list, doc), "M0.0000,0.0000 L10.0000,0.0000 ");
    // Skipped shapes are removed from the list as well, so it names just the shapes the path
    // replaces.
    EXPECT_EQ(list, std::vector<TKV_Path*>{shapes[1].get()});

    std::vector<TKV_Path*> onlyFree{shapes[0].get()};
    // When nothing is left to convert the result is null and the list ends up empty, so a caller
    // must test the pointer before using it.
    EXPECT_EQ(convertShapesToPath(onlyFree, doc, {}), nullptr);
    EXPECT_TRUE(onlyFree.empty());
}

// The three lines meet end to end from 0 to 30 and would make one chain if groups did not matter.
// Subpaths follow the order in which the groups appear in the document: c with group 7 precedes a
// with group 5, although a leads the list and has the lower number. The ungrouped b closes the
// text.
TEST(ConvertShapesToPath, GroupsNeverShareAChainAndUngroupedShapesComeLast) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    TKV_Path* b = doc.items(doc.add(convLine({10, 0}, {20, 0}), 0)); // no group
    TKV_Path* c = doc.items(doc.add(convLine({20, 0}, {30, 0}), 0));
    TKV_Path* a = doc.items(doc.add(convLine({0, 0}, {10, 0}), 0));
    c->FGroupID = 7; // first group of the document
    a->FGroupID = 5;
    std::vector<TKV_Path*> list{a, b, c};
    EXPECT_EQ(convertShapesToPathText(list, doc),
              "M20.0000,0.0000 L30.0000,0.0000  M0.0000,0.0000 L10.0000,0.0000  M10.0000,0.0000 L20.0000,0.0000 ");
    EXPECT_EQ(list, (std::vector<TKV_Path*>{c, a, b}));
}

TEST(ConvertShapesToPath, TheResultIsAFreePathInTheStyleWithANewId) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    doc.FLastID = 20;
    std::vector<ShapePtr> shapes;
    shapes.push_back(convLine({0, 0}, {10, 0}));
    shapes.push_back(convLine({10, 0}, {10, 10}));
    shapes.push_back(convLine({10, 10}, {0, 0}));
    std::vector<TKV_Path*> list = rawOf(shapes);
    const TShapeStyle style{4, 0xFF00FF00u, 0.8f, TStrokeDash::Dash};
    auto path = convertShapesToPath(list, doc, style);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->FShapeType, ShapeTypes::Other);
    EXPECT_EQ(path->FID, 21);
    EXPECT_EQ(path->FPalletIndex, 4);
    EXPECT_EQ(path->FColor, 0xFF00FF00u);
    EXPECT_EQ(path->FDash, TStrokeDash::Dash);
    EXPECT_TRUE(path->fillPath()); // closed
    // The chain begins at (10, 0), as in the loop-order triangle, so these two points are not its
    // ends. They are the corners of the box around the free path, (0, 0) and (10, 10).
    EXPECT_EQ(path->FStartPt, TPointF(0, 0));
    EXPECT_EQ(path->FEndPt, TPointF(10, 10));
    // Only the id is taken from the document; the new path belongs to the caller, who has to add
    // it.
    EXPECT_EQ(doc.count(), 0);
}

TEST(CombineShapesToPath, EachShapeKeepsItsOwnSubpathsAndTheBoxStartsAtTheOrigin) {
    std::vector<ShapePtr> shapes;
    shapes.push_back(convCircle({50, 50}, 20, 20));
    shapes.push_back(convLine({70, 50}, {80, 55}));
    std::string want;
    TPointF start(40, 50);
    // The ends of the four quarters. In the combined text each quarter opens with its own move,
    // unlike the single run that shapeToPathText writes, so each end serves as the next quarter's
    // start.
    const TPointF ends[] = {{50, 40}, {60, 50}, {50, 60}, {40, 50}};
    for (int i = 0; i < 4; ++i) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "M" + std::string.
        want.append("M").append(numtext::formatFixed(start.X, 4)).append(",");
        want.append(numtext::formatFixed(start.Y, 4)).append(" ").append(kCircleQuarters[i]).append(" ");
        start = ends[i];
    }
    want += shapes[1]->FData.toSvgText();
    EXPECT_EQ(combineShapesToPathText(rawOf(shapes)), want);

    TShapeList doc(nullptr, QStringLiteral("en"));
    // The last argument moves the result to the origin. The circle covers (40, 40) to (60, 60) and
    // the line reaches (80, 55), so the joint box (40, 40) to (80, 60) becomes (0, 0) to (40, 20).
    auto path = combineShapesToPath(rawOf(shapes), {}, &doc, true);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->FID, 1);
    const TRectF box = path->getBoundary(false);
    EXPECT_FLOAT_EQ(box.Left, 0.0f);
    EXPECT_FLOAT_EQ(box.Top, 0.0f);
    EXPECT_FLOAT_EQ(box.Right, 40.0f);
    EXPECT_FLOAT_EQ(box.Bottom, 20.0f);
    EXPECT_FALSE(path->fillPath()); // no close element
    // The given shapes stay as they were.
    EXPECT_EQ(shapes[0]->FShapeType, ShapeTypes::Ellipse);
    // Kept in place when asked.
    auto inPlace = combineShapesToPath(rawOf(shapes), {}, nullptr, false);
    EXPECT_FLOAT_EQ(inPlace->getBoundary(false).Left, 40.0f);
    EXPECT_EQ(inPlace->FID, -1);
    // An empty list gives null, not an empty path.
    EXPECT_EQ(combineShapesToPath({}, {}, nullptr), nullptr);
}

TEST(PathDataToShapes, LinesAndCurvesScaledACloseAddsNothing) {
    TPathData path;
    path.moveTo({0, 0});
    path.lineTo({5, 0});
    path.curveTo({5, 5}, {0, 5}, {0, 0});
    path.closePath();
    TShapeList doc(nullptr, QStringLiteral("en"));
    std::vector<std::unique_ptr<TKV_Path>> list;
    list.push_back(convLine({9, 9}, {9, 8})); // appended to, not replaced
    // Every coordinate is multiplied by 2, handles included: the line's end (5, 0) becomes (10,
    // 0), and the first handle (5, 5) becomes (10, 10).
    pathDataToShapes(path, list, 12, 2.0f, style(), &doc);
    ASSERT_EQ(list.size(), 3u);
    const TKV_Path& l = *list[1];
    EXPECT_EQ(l.FShapeType, ShapeTypes::Line);
    EXPECT_EQ(l.FStartPt, TPointF(0, 0));
    EXPECT_EQ(l.FEndPt, TPointF(10, 0));
    const TKV_Path& b = *list[2];
    EXPECT_EQ(b.FShapeType, ShapeTypes::Bezier);
    EXPECT_EQ(b.FStartPt, TPointF(10, 0));
    EXPECT_EQ(b.FBezierCp1, TPointF(10, 10));
    EXPECT_EQ(b.FBezierCp2, TPointF(0, 10));
    EXPECT_EQ(b.FEndPt, TPointF(0, 0));
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(list[i]->FGroupID, 12);
        // The index equals the id only because the new document counts from 1 and the entry at
        // index 0 was there before and took no id from it.
        EXPECT_EQ(list[i]->FID, int(i));
        EXPECT_EQ(list[i]->FColor, 0xFF112233u);
    }
    // After a close the current point stays where the figure ended.
    TPathData open;
    open.moveTo({0, 0});
    open.lineTo({5, 0});
    open.closePath();
    open.lineTo({5, 5});
    std::vector<std::unique_ptr<TKV_Path>> two;
    pathDataToShapes(open, two, 0, 1.0f, style(), nullptr);
    ASSERT_EQ(two.size(), 2u);
    // In SVG a close would return the pen to (0, 0). Here the line after the close starts at (5,
    // 0), the last point that was drawn.
    EXPECT_EQ(two[1]->FStartPt, TPointF(5, 0));
    EXPECT_EQ(two[1]->FID, -1);
    // A curve cut short ends the walk.
    const TPathData cut(std::vector<TPathPoint>{{TPathPointKind::MoveTo, {0, 0}}, {TPathPointKind::CurveTo, {1, 1}}});
    std::vector<std::unique_ptr<TKV_Path>> none;
    // A cubic needs two handles and an end, but only one point follows the move, so no shape is
    // made from it.
    pathDataToShapes(cut, none, 0, 1.0f, style(), nullptr);
    EXPECT_TRUE(none.empty());
}

TEST(ReplicatePathForMandala, OneCopyPerSectionTurnedAboutTheMandalaCentre) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    doc.FLastID = 50;
    // A small square path centred at (10, 0), in section 1 of six about the origin
    // once its centre is turned there: place it at 60 degrees.
    auto path = std::make_unique<TKV_Path>(1, 0u, 1.0f, TStrokeDash::Solid, 9);
    path->FData.fromSvgText("M9,-1 L11,-1 L11,1 L9,1");
    // Turning by 60 degrees about the origin takes the centre from (10, 0) to about (5, 8.66), the
    // middle of section 1.
    path->FData.applyMatrix(TPathMatrix::rotation(M_PI / 3.0));
    // The outline was changed directly through FData, so the boundary is reset before the centre
    // is read from it.
    path->resetBoundary();
    const TPointF centre = path->GetCenter();
    const TMandalaPlacement m{6, 1, {0, 0}, 15.0f};
    // The mandala's own id is drawn first and the copies' ids after it: 51, then 52 to 57 in
    // section order.
    const std::vector<TKV_Path*> copies = replicatePathForMandala(*path, doc, m, 0, false);
    ASSERT_EQ(copies.size(), 6u);
    ASSERT_EQ(doc.count(), 6);
    for (int i = 0; i < 6; ++i) {
        TKV_Path& c = *copies[i];
        EXPECT_EQ(c.FMandalaID, 51);
        EXPECT_EQ(c.FID, 52 + i);
        EXPECT_EQ(c.FMandalaSectionID, i);
        EXPECT_EQ(c.FNumMandalaSections, 6);
        // The rotation is only recorded on the copies. The centres checked below lie at exact
        // multiples of 60 degrees, without the 15 added.
        EXPECT_EQ(c.FMandalaRotation, 15.0f);
        EXPECT_NE(c.FGUID, path->FGUID);
        const double a = i * M_PI / 3.0;
        // Copy i is the path turned by (i - 1) * 60 degrees, since the path lies in section 1.
        // Copy 1 falls on the path itself, and copy 2 is centred at about (-5, 8.66).
        const TPointF at = c.GetCenter();
        EXPECT_NEAR(at.X, 10 * std::cos(a), 1e-4) << i;
        EXPECT_NEAR(at.Y, 10 * std::sin(a), 1e-4) << i;
        EXPECT_EQ(c.FSelected, i == 1) << i; // where the path itself lies
    }
    EXPECT_EQ(centre, path->GetCenter()); // the given path stays as it was
    EXPECT_EQ(doc.indexOf(path.get()), -1);
    // Turned with their section: section 0's first point lies at (9, -1).
    EXPECT_NEAR(copies[0]->FData.point(0).X, 9.0, 1e-4);
    EXPECT_NEAR(copies[0]->FData.point(0).Y, -1.0, 1e-4);
    // Without selection.
    for (TKV_Path* c : replicatePathForMandala(*path, doc, m, 0, true)) EXPECT_FALSE(c->FSelected);
}

TEST(CalcCenterOfShapes, CentreOfTheBoxOfAllShapes) {
    std::vector<ShapePtr> shapes;
    shapes.push_back(convLine({0, 0}, {10, 2}));
    shapes.push_back(convCircle({20, 10}, 4, 4));
    // The line's box is (0, 0) to (10, 2) and the circle's (18, 8) to (22, 12). Together they span
    // (0, 0) to (22, 12) with the centre (11, 6); averaging the two centres would give (12.5,
    // 5.5).
    EXPECT_EQ(calcCenterOfShapes(rawOf(shapes)), TPointF(11, 6));
    EXPECT_EQ(calcCenterOfShapes({}), TPointF(0, 0));
}
