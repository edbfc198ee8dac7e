/*
 * Checks the jigsaw generator from its random numbers up to the finished puzzle. A seed feeds a
 * linear congruential generator, whose draws shape the knob of each edge; edges are joined into
 * rows and columns, and these become either grouped lines, curves and arcs or one free path each.
 * Ids for shapes and groups come from one counter passed in by the caller. Because the same seed
 * must always give the same puzzle, the random sequence is pinned to exact values, while the
 * geometry is compared within a small tolerance.
 */
#include "generators/uKV_Jigsaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

// Knob geometry is built from single-precision points of 30 mm pieces; 2e-3 mm
// covers the rounding of the turned and mirrored points.
constexpr float kTol = 2e-3f;

// Holds a reference to the caller's integer, which must outlive the source. Started at 0, the
// integer also tells how many ids have been drawn.
TShapeIdSource counter(int& next) {
    return [&next] { return ++next; };
}

// Compares each axis on its own, so the points may lie slightly further apart than tol on a
// diagonal.
bool near(TPointF a, TPointF b, float tol = kTol) { return std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol; }

} // namespace

// ------------------------------------------------------------------- random numbers

TEST(JigsawRandom, TheLinearCongruentialSequence) {
    // s := s * 134775813 + 1 mod 2^32, by hand from 0 and from 65535.
    TJigsawRandom r(0);
    // A draw advances the state first and then divides it by 2^32: from 0 the state becomes 1.
    // Dividing by a power of two is exact in a double, so plain equality holds.
    EXPECT_EQ(r.nextFraction(), 1.0 / 4294967296.0);
    EXPECT_EQ(r.state(), 1u);
    r.nextFraction();
    EXPECT_EQ(r.state(), 134775814u);
    r.nextFraction();
    EXPECT_EQ(r.state(), 3698175007u);
    TJigsawRandom s(65535);
    // A bounded draw is the high 32 bits of state times bound, not a remainder. Here 2080144380 *
    // 2 = 4160288760 is still below 2^32, which gives 0.
    EXPECT_EQ(s.nextBelow(2), static_cast<std::int32_t>((2080144380ull * 2) >> 32));  // 0
    EXPECT_EQ(s.state(), 2080144380u);
    EXPECT_DOUBLE_EQ(s.nextFraction(), 1539070957.0 / 4294967296.0);
    // A negative seed is the same 32 bits.
    TJigsawRandom t(-1);
    // Read before any draw: the constructor stores the seed and does not advance it.
    EXPECT_EQ(t.state(), 0xFFFFFFFFu);
}

TEST(JigsawRandom, WholeNumbersStayBelowTheirBound) {
    TJigsawRandom r(123);
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t v = r.nextBelow(7);
        EXPECT_GE(v, 0);
        // The largest state, 2^32 - 1, times 7 and shifted down by 32 bits gives 6, so the bound
        // itself cannot be reached.
        EXPECT_LT(v, 7);
        const double f = r.nextFraction();
        EXPECT_GE(f, 0.0);
        EXPECT_LT(f, 1.0);
    }
}

// The first draw gives the size of the seed and a second one, 0 or 1, its sign. Here the second is
// 0 and the result is negative.
TEST(JigsawRandom, RandomizeSeedTakesTheSignFromASecondDraw) {
    // From 12345: a = (1655067934 * 2147483647) >> 32 = 827533966, b = (1242767767 * 2) >> 32 = 0.
    EXPECT_EQ(randomizeJigsawSeed(12345), -827533966);
    // Repeating the call must give the same seed, so nothing may be remembered between calls.
    EXPECT_EQ(randomizeJigsawSeed(12345), randomizeJigsawSeed(12345));
}

TEST(JigsawSettings, DefaultsBoundsAndSeedRounding) {
    const TJigsawSettings d;
    EXPECT_EQ(d.NumPiecesX, 2);
    EXPECT_EQ(d.NumPiecesY, 2);
    EXPECT_EQ(d.PieceLen, 30.0f);
    EXPECT_EQ(d.RandomSeed, 65535);
    EXPECT_TRUE(d.FlatEdge);
    EXPECT_FALSE(d.FlattenPath);
    // Values out of range are pulled to the nearest bound and not refused: 0 pieces become 1, 80
    // become 50, and a length of 2 becomes 5.
    const TJigsawSettings v = TJigsawSettings{0, 80, 2.0f, 1, true, false}.validated();
    EXPECT_EQ(v.NumPiecesX, 1);
    EXPECT_EQ(v.NumPiecesY, 50);
    EXPECT_EQ(v.PieceLen, 5.0f);
    const TJigsawSettings longPieces{2, 2, 5000.0f, 1, true, false};
    EXPECT_EQ(longPieces.validated().PieceLen, 1000.0f);
    struct TCase {
        double box;
        std::int32_t seed;
    } cases[] = {{65535.0, 65535}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {1e12, std::numeric_limits<std::int32_t>::max()},
                 {-1e12, std::numeric_limits<std::int32_t>::min()}, {std::nan(""), 0}};
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values beyond 32 bits stop
    // at the ends of the range, and a NaN gives 0.
    for (const TCase& c : cases) EXPECT_EQ(jigsawSeedFromBox(c.box), c.seed) << c.box;
}

TEST(JigsawSettings, EdgeKeys) {
    EXPECT_EQ(jigsawEdgeKey(0, 0, false), "x0y0_h");
    EXPECT_EQ(jigsawEdgeKey(3, 12, true), "x3y12_v");
}

// ------------------------------------------------------------------- one edge

TEST(JigsawEdge, CreateGivesThreeShapesInTheStyleWithConsecutiveIds) {
    // The edge takes the given id and the two after it. The loop gets the last one although it
    // lies between the two curves along the edge, so id order is not path order.
    const TKV_JigsawEdge edge(5, 0xFF112233u, TStrokeDash::Dash, 40, 0.7f);
    for (const TKV_Path* p : {edge.FBezier1.get(), edge.FBezier2.get(), edge.FLoop.get()}) {
        EXPECT_EQ(p->FPalletIndex, 5);
        EXPECT_EQ(p->FColor, 0xFF112233u);
        EXPECT_EQ(p->FDash, TStrokeDash::Dash);
        EXPECT_EQ(p->FThickness, 0.7f);
    }
    EXPECT_EQ(edge.FBezier1->FID, 40);
    EXPECT_EQ(edge.FBezier2->FID, 41);
    EXPECT_EQ(edge.FLoop->FID, 42);
}

TEST(JigsawEdge, KnobsOfManySeedsAreWellFormed) {
    // For any seed: the edge runs from (0, 0) to (L, 0) in three joined parts;
    // the knob is a circle of 0.15 L centred L / 6 off the edge line, its
    // sweep 270 .. 290 degrees, on the -y side or mirrored to +y.
    const float L = 30.0f;
    for (std::int32_t seed : {0, 1, 7, 65535, -1, 123456789, -98765}) {
        // One generator serves all eight edges of a seed, so each edge starts from where the
        // previous one left the sequence.
        TJigsawRandom random(seed);
        int next = 0;
        for (int k = 0; k < 8; ++k) {
            // The two factors are fractions of the length: 0.15 * 30 gives the knob's radius of
            // 4.5, and 30 / 6 its distance of 5 from the edge line.
            auto edge = makeJigsawEdge(false, L, 0.15f, 1.0f / 6.0f, {}, counter(next), random);
            EXPECT_TRUE(near(edge->startPoint(), {0, 0})) << seed;
            EXPECT_TRUE(near(edge->endPoint(), {L, 0})) << seed;
            // The parts must meet in the order first curve, loop, second curve; a gap here would
            // leave the outline open at the neck.
            EXPECT_TRUE(near(edge->FBezier1->FEndPt, edge->FLoop->FStartPt)) << seed;
            EXPECT_TRUE(near(edge->FLoop->FEndPt, edge->FBezier2->FStartPt)) << seed;
            const TKV_Path& loop = *edge->FLoop;
            EXPECT_EQ(loop.FShapeType, ShapeTypes::Arc);
            EXPECT_NEAR(loop.FWidth, 4.5f, 1e-5f);
            EXPECT_NEAR(loop.FCenter.X, 15.0f, kTol);
            EXPECT_NEAR(std::fabs(loop.FCenter.Y), 5.0f, kTol);
            const float sweep = std::fabs(loop.FSweepAngle);
            EXPECT_GE(sweep, 270.0f);
            EXPECT_LE(sweep, 290.0f);
            // Mirrored knobs turn the other way.
            EXPECT_EQ(loop.FCenter.Y < 0, loop.FSweepAngle > 0) << seed;
            // The neck points lie on the knob circle, nearer the edge line than the centre.
            for (TPointF neck : {loop.FStartPt, loop.FEndPt}) {
                EXPECT_NEAR(calcDistance(neck, loop.FCenter), 4.5f, kTol);
                EXPECT_LT(std::fabs(neck.Y), 5.0f);
            }
            // The knob's far side reaches 9.5 off the edge line.
            const TRectF box = loop.getMinMaxRect();
            // Centre distance plus radius, 5 + 4.5. The knob may lie on either side, so the larger
            // of the two extents is taken.
            EXPECT_NEAR(std::max(std::fabs(box.Top), std::fabs(box.Bottom)), 9.5f, 0.05f);
            EXPECT_EQ(edge->FBezier1->FShapeType, ShapeTypes::Bezier);
            EXPECT_EQ(edge->FBezier2->FShapeType, ShapeTypes::Bezier);
        }
        EXPECT_EQ(next, 24);  // three ids per edge
    }
}

TEST(JigsawEdge, AVerticalEdgeRunsDownFromTheOrigin) {
    TJigsawRandom random(42);
    int next = 0;
    auto edge = makeJigsawEdge(true, 30.0f, 0.15f, 1.0f / 6.0f, {}, counter(next), random);
    EXPECT_TRUE(near(edge->startPoint(), {0, 0}));
    EXPECT_TRUE(near(edge->endPoint(), {0, 30}));
    // This is the horizontal edge turned by a quarter: the knob's centre lies 15 along Y, and its
    // offset of 5 is now in X.
    EXPECT_NEAR(edge->FLoop->FCenter.Y, 15.0f, kTol);
    EXPECT_NEAR(std::fabs(edge->FLoop->FCenter.X), 5.0f, kTol);
    EXPECT_TRUE(near(edge->FBezier1->FEndPt, edge->FLoop->FStartPt));
}

TEST(JigsawEdge, FlipsMirrorPointsAndKeepOrTurnTheDirection) {
    TKV_Path b(0, 0, 1, TStrokeDash::Solid, 1);
    b.drawBezierPath({0, 0}, {1, 2}, {3, 4}, {5, 6});
    // Each X becomes 10 - X. With true the points are also reversed, so (0, 0) turns into the end
    // (10, 0) and the old end (5, 6) into the start; the mirrored curve still runs towards larger
    // X.
    flipBezierInX(b, true, 10);
    EXPECT_EQ(b.FStartPt, TPointF(5, 6));
    EXPECT_EQ(b.FBezierCp1, TPointF(7, 4));
    EXPECT_EQ(b.FBezierCp2, TPointF(9, 2));
    EXPECT_EQ(b.FEndPt, TPointF(10, 0));
    // With false only X is mirrored and the order stays, so the curve now runs the other way, from
    // (5, 6) to (0, 0).
    flipBezierInX(b, false, 10);
    EXPECT_EQ(b.FStartPt, TPointF(5, 6));
    EXPECT_EQ(b.FEndPt, TPointF(0, 0));
    flipBezierInY(b);
    EXPECT_EQ(b.FStartPt, TPointF(5, -6));
    EXPECT_EQ(b.FBezierCp1, TPointF(3, -4));
    EXPECT_EQ(b.FEndPt, TPointF(0, 0));

    TKV_Path a(0, 0, 1, TStrokeDash::Solid, 2);
    a.drawArcPath({0, -5}, {4, 4}, {-4, -5}, {4, -5}, 180);
    // Mirroring also reverses the sense of turning, so the sweep must change its sign. With +180
    // kept, the arc would take the other half of the circle, through (0, 1).
    flipArcInY(a);
    EXPECT_EQ(a.FCenter, TPointF(0, 5));
    EXPECT_EQ(a.FStartPt, TPointF(-4, 5));
    EXPECT_EQ(a.FSweepAngle, -180.0f);
    // The arc went through (0, -9); mirrored it goes through (0, 9).
    EXPECT_NEAR(a.getMinMaxRect().Bottom, 9.0f, 0.05f);
}

// ------------------------------------------------------------------- the puzzle

TEST(JigsawPuzzle, DefaultsGiveAStraightFrameAndFourKnobbedEdges) {
    int next = 0;
    const TJigsawPuzzle puzzle = buildJigsawPuzzle(TJigsawSettings::Default(), {}, counter(next));
    EXPECT_TRUE(puzzle.RotationCentreSet);
    // Rows: 2 lines, 2 knobbed edges (6 shapes), 2 lines; columns the same.
    ASSERT_EQ(puzzle.Shapes.size(), 20u);
    // The 20 shapes are 8 frame lines and 4 knobbed edges of one arc and two curves each, hence 4
    // arcs and 8 curves.
    int lines = 0, arcs = 0, beziers = 0;
    for (const auto& s : puzzle.Shapes) {
        lines += s->FShapeType == ShapeTypes::Line;
        arcs += s->FShapeType == ShapeTypes::Arc;
        beziers += s->FShapeType == ShapeTypes::Bezier;
    }
    EXPECT_EQ(lines, 8);
    EXPECT_EQ(arcs, 4);
    EXPECT_EQ(beziers, 8);
    // The frame.
    const TPointF frame[8][2] = {{{0, 0}, {30, 0}},  {{30, 0}, {60, 0}},  {{0, 60}, {30, 60}}, {{30, 60}, {60, 60}},
                                 {{0, 0}, {0, 30}},  {{0, 30}, {0, 60}},  {{60, 0}, {60, 30}}, {{60, 30}, {60, 60}}};
    // Rows come first, then columns. Row 0 fills places 0 and 1, row 1 with its knobs 2 to 7, and
    // row 2 places 8 and 9; the columns repeat this from 10 on.
    const std::size_t frameAt[8] = {0, 1, 8, 9, 10, 11, 18, 19};
    for (int i = 0; i < 8; ++i) {
        const TKV_Path& line = *puzzle.Shapes[frameAt[i]];
        EXPECT_EQ(line.FShapeType, ShapeTypes::Line) << i;
        EXPECT_TRUE(near(line.FStartPt, frame[i][0])) << i;
        EXPECT_TRUE(near(line.FEndPt, frame[i][1])) << i;
    }
    // Row 1's knobs: radius 4.5 centred 5 off y = 30; column 1's off x = 30.
    for (std::size_t i : {3u, 6u}) {
        const TKV_Path& knob = *puzzle.Shapes[i];
        ASSERT_EQ(knob.FShapeType, ShapeTypes::Arc);
        EXPECT_NEAR(knob.FWidth, 4.5f, 1e-5f);
        EXPECT_NEAR(std::fabs(knob.FCenter.Y - 30.0f), 5.0f, kTol);
        EXPECT_NEAR(knob.FCenter.X, i == 3 ? 15.0f : 45.0f, kTol);
    }
    // The same places as in the rows, shifted by the 10 shapes of all rows.
    for (std::size_t i : {13u, 16u}) {
        const TKV_Path& knob = *puzzle.Shapes[i];
        ASSERT_EQ(knob.FShapeType, ShapeTypes::Arc);
        EXPECT_NEAR(std::fabs(knob.FCenter.X - 30.0f), 5.0f, kTol);
        EXPECT_NEAR(knob.FCenter.Y, i == 13 ? 15.0f : 45.0f, kTol);
    }
}

TEST(JigsawPuzzle, EachRowAndColumnIsOneGroupAndEveryIdIsNew) {
    int next = 0;
    const TJigsawPuzzle puzzle = buildJigsawPuzzle(TJigsawSettings{3, 2, 25.0f, 99, false, false}, {}, counter(next));
    std::set<int> ids, groups;
    int previousGroup = 0;
    for (const auto& s : puzzle.Shapes) {
        EXPECT_TRUE(ids.insert(s->FID).second) << "id " << s->FID << " twice";
        EXPECT_GT(s->FGroupID, 0);
        // Each group must stand in one unbroken run. A group number that returns after another
        // group is already in the set, and the insert fails.
        if (s->FGroupID != previousGroup) {
            EXPECT_TRUE(groups.insert(s->FGroupID).second) << "a group split";
            previousGroup = s->FGroupID;
        }
    }
    // 3 rows of 3 edges + 4 columns of 2 edges, all knobbed: 17 edges of 3 shapes; 7 groups.
    EXPECT_EQ(puzzle.Shapes.size(), 51u);
    EXPECT_EQ(groups.size(), 7u);
    // Groups and shapes are numbered from the same counter, so a group's number must not also be a
    // shape's id.
    for (int g : groups) EXPECT_EQ(ids.count(g), 0u);
}

TEST(JigsawPuzzle, TheSameSeedGivesTheSamePuzzle) {
    const TJigsawSettings s{3, 3, 30.0f, 4711, true, false};
    // Separate counters give both puzzles the same ids, and only the seed in the settings can
    // steer their outlines.
    int a = 0, b = 0;
    const TJigsawPuzzle first = buildJigsawPuzzle(s, {}, counter(a));
    const TJigsawPuzzle second = buildJigsawPuzzle(s, {}, counter(b));
    ASSERT_EQ(first.Shapes.size(), second.Shapes.size());
    for (std::size_t i = 0; i < first.Shapes.size(); ++i)
        EXPECT_EQ(first.Shapes[i]->FData.toSvgText(), second.Shapes[i]->FData.toSvgText()) << i;
    TJigsawSettings other = s;
    other.RandomSeed = 4712;
    int c = 0;
    const TJigsawPuzzle third = buildJigsawPuzzle(other, {}, counter(c));
    bool differs = false;
    // One differing shape is enough, because the straight frame lines are alike for every seed.
    // Size and flat edges are unchanged, so both puzzles have the same number of shapes and one
    // index serves both.
    for (std::size_t i = 0; i < first.Shapes.size(); ++i)
        differs |= first.Shapes[i]->FData.toSvgText() != third.Shapes[i]->FData.toSvgText();
    EXPECT_TRUE(differs);
}

TEST(JigsawPuzzle, OnePiece) {
    int next = 0;
    const TJigsawPuzzle flat = buildJigsawPuzzle(TJigsawSettings{1, 1, 30.0f, 1, true, false}, {}, counter(next));
    // One piece has two rows and two columns of a single edge each: four lines, or with knobs 4 *
    // 3 = 12 shapes.
    ASSERT_EQ(flat.Shapes.size(), 4u);
    for (const auto& s : flat.Shapes) EXPECT_EQ(s->FShapeType, ShapeTypes::Line);
    const TJigsawPuzzle knobbed = buildJigsawPuzzle(TJigsawSettings{1, 1, 30.0f, 1, false, false}, {}, counter(next));
    EXPECT_EQ(knobbed.Shapes.size(), 12u);
}

TEST(JigsawPuzzle, VectorPathsMakeOneFreePathPerRowAndColumn) {
    int next = 0;
    const TGeneratorStyle style{3, 0xFFABCDEFu, 0.6f, TStrokeDash::Dot};
    const TJigsawPuzzle puzzle = buildJigsawPuzzle(TJigsawSettings{2, 2, 30.0f, 65535, true, true}, style, counter(next));
    ASSERT_EQ(puzzle.Shapes.size(), 6u);
    std::set<int> ids;
    for (const auto& s : puzzle.Shapes) {
        EXPECT_EQ(s->FShapeType, ShapeTypes::Other);
        // Colour and dash follow the style, but the palette index does not: the style asks for 3
        // and the free paths carry 36.
        EXPECT_EQ(s->FPalletIndex, 36);
        EXPECT_EQ(s->FColor, 0xFFABCDEFu);
        EXPECT_EQ(s->FDash, TStrokeDash::Dot);
        EXPECT_FALSE(s->FData.isEmpty());
        const TRectF box = s->getMinMaxRect();
        // For a free path these two fields hold the corners of its bounding box, not the first and
        // last points of the outline.
        EXPECT_EQ(s->FStartPt, box.topLeft());
        EXPECT_EQ(s->FEndPt, box.bottomRight());
        EXPECT_TRUE(ids.insert(s->FID).second);
    }
    // The middle row spans the puzzle's width and carries its knobs.
    const TRectF row = puzzle.Shapes[1]->getMinMaxRect();
    EXPECT_NEAR(row.Left, 0.0f, kTol);
    EXPECT_NEAR(row.Right, 60.0f, kTol);
    // The seed decides the side of each knob, so the reach is measured above and below y = 30 and
    // the larger one is compared.
    EXPECT_NEAR(std::max(30.0f - row.Top, row.Bottom - 30.0f), 9.5f, 0.05f);
    // The outer rows are straight.
    EXPECT_NEAR(puzzle.Shapes[0]->getMinMaxRect().height(), 0.0f, kTol);
}

TEST(JigsawPuzzle, AFreePathHoldsExactlyWhatTheOutlinesTextsReadBackAs) {
    // Each row's free path against the path texts of the same row's shapes, joined and read.
    int a = 0, b = 0;
    // Both settings share size and seed and differ only in FlattenPath, so the two puzzles have
    // the same knobs and can be compared row by row.
    const TJigsawSettings grouped{3, 2, 30.0f, 808, false, false};
    TJigsawSettings asPaths = grouped;
    asPaths.FlattenPath = true;
    const TJigsawPuzzle shapes = buildJigsawPuzzle(grouped, {}, counter(a));
    const TJigsawPuzzle paths = buildJigsawPuzzle(asPaths, {}, counter(b));
    ASSERT_EQ(paths.Shapes.size(), 7u);
    std::size_t next = 0;
    for (const auto& path : paths.Shapes) {
        // Rows hold 3 edges, columns 2, of three shapes each.
        const std::size_t count = (&path - &paths.Shapes[0]) < 3 ? 9 : 6;
        std::string text;
        // Starts at the first shape not yet used by an earlier row or column, so the order of the
        // free paths is checked along with their content.
        for (std::size_t i = 0; i < count; ++i) text += shapes.Shapes[next + i]->FData.toSvgText();
        next += count;
        TPathData read;
        // The outlines go through their text form before the comparison, so the free path must
        // hold the numbers as that text gives them; identicalTo is called without a tolerance.
        ASSERT_TRUE(read.fromSvgText(text));
        EXPECT_TRUE(path->FData.identicalTo(read));
    }
    // Every grouped shape must have been used up: 3 * 9 + 4 * 6 = 51.
    EXPECT_EQ(next, shapes.Shapes.size());
}
