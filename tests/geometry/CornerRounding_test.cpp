// Corner rounding with the bevel tool and making two lines meet: fillets of a
// given radius with exact touching points (hand-computed), the angle the user
// picked, extension, joining collinear pieces, chains, and refusals.
#include "geometry/uCornerRounding.h"

#include "GeometryToolFixtures.h"

using namespace geomtool;

namespace {

// Touching points come from line parameters and a square root in double,
// then single-precision end points.
constexpr float kTouch = 1e-4f;

// The count is an EXPECT because the ASSERT macros only work in functions returning void. A wrong
// count therefore doesn't stop the test here: with no arc the caller gets null and has to check it
// before reading the arc, and with several it gets the first.
TKV_Path* onlyArc(const ToolDrawing& d) {
    const std::vector<TKV_Path*> arcs = d.ofType(ShapeTypes::Arc);
    EXPECT_EQ(arcs.size(), 1u);
    return arcs.empty() ? nullptr : arcs.front();
}

// Selects a line together with the point it was picked at. Plain SetSelected is enough where two
// lines meet in one corner, but crossing lines form four angles and the clicked points decide
// which of them is rounded.
void selectAsClicked(TKV_Path* line, TPointF clicked) {
    line->SetSelected(true);
    line->FIsManuallyClicked = true;
    line->FClickedPoint = clicked;
}

// At a right angle the tangent length equals the radius, so radius 5 on the corner (0, 0) puts the
// centre at (5, 5) and the touching points at (0, 5) and (5, 0), halfway along each 10 mm line.
TEST(RoundCorner, AnLAtASharedEndGetsAnArcOfTheRadius) {
    // The vertical line given first or second: the arc takes the vertical line's style.
    for (bool verticalFirst : {true, false}) {
        // A new drawing for each order, so the arc and the intersections of the first pass can't
        // be counted in the second.
        ToolDrawing d;
        TKV_Path* vertical = nullptr;
        TKV_Path* horizontal = nullptr;
        if (verticalFirst) {
            vertical = d.line({0, 10}, {0, 0}, 0xFF0000FFu);
            horizontal = d.line({0, 0}, {10, 0}, 0xFFFF0000u);
        } else {
            horizontal = d.line({0, 0}, {10, 0}, 0xFFFF0000u);
            vertical = d.line({0, 10}, {0, 0}, 0xFF0000FFu);
        }
        // Set on the vertical line alone, and with a colour of its own as well, so the style
        // checks further down can tell which of the two lines the arc was styled from.
        vertical->FPalletIndex = 11;
        vertical->SetSelected(true);
        horizontal->SetSelected(true);
        d.calcAll();

        const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 5.0f);
        EXPECT_TRUE(out.Result);
        EXPECT_TRUE(out.TakeSnapshot);
        EXPECT_TRUE(out.MessageKeys.empty());
        TKV_Path* arc = onlyArc(d);
        ASSERT_NE(arc, nullptr);
        expectPoint(arc->FCenter, {5, 5}, kTouch, "centre");
        EXPECT_FLOAT_EQ(arc->FWidth, 5.0f);
        // The sign of the sweep depends on which end the arc starts from, so only its size is
        // checked.
        EXPECT_NEAR(std::fabs(arc->FSweepAngle), 90.0f, 0.01f);
        expectLineBetween(*arc, {0, 5}, {5, 0}, kTouch, "arc ends");
        // The arc bulges toward the corner.
        EXPECT_TRUE(IsPointOnCircularShape(TPointF(5 - 5 / std::sqrt(2.0f), 5 - 5 / std::sqrt(2.0f)), *arc));
        EXPECT_EQ(arc->FColor, 0xFF0000FFu) << "style of the vertical line";
        EXPECT_EQ(arc->FPalletIndex, 11);
        // The lines keep their far ends; their corner ends moved to the touching points.
        expectPoint(vertical->FStartPt, {0, 10}, kTouch);
        expectPoint(vertical->FEndPt, {0, 5}, kTouch);
        expectPoint(horizontal->FStartPt, {5, 0}, kTouch);
        expectPoint(horizontal->FEndPt, {10, 0}, kTouch);
        // The selection is cleared on every shape left, the new arc included. Running the command
        // again straight away would find fewer than two selected lines and do nothing.
        for (TKV_Path* s : d.doc) EXPECT_FALSE(s->FSelected);
        // The arc meets both lines end to end.
        EXPECT_EQ(getIntersectionsOfShape(d.list, arc).size(), 2u);
    }
}

// Both lines run through (0, 0), so each has two arms. The arm holding the clicked point stays
// from its touching point outwards, and the other arm goes, together with the stretch between
// corner and touching point.
TEST(RoundCorner, CrossingLinesAreRoundedInTheClickedAngle) {
    struct Case {
        const char* what;
        TPointF click1;  // on the horizontal line
        TPointF click2;  // on the vertical line
        TPointF centre;
        TPointF horizontalKept1, horizontalKept2;
        TPointF verticalKept1, verticalKept2;
    };
    // The centre takes its signs from the clicks: (-6, 0) and (0, 6) with radius 2 give (-2, 2).
    // The kept ends are listed in the direction the lines are drawn, from low to high coordinate,
    // so on the negative side the far end comes first and the touching point second.
    const Case cases[] = {
        {"+x +y", {6, 0}, {0, 6}, {2, 2}, {2, 0}, {10, 0}, {0, 2}, {0, 10}},
        {"-x +y", {-6, 0}, {0, 6}, {-2, 2}, {-10, 0}, {-2, 0}, {0, 2}, {0, 10}},
        {"-x -y", {-6, 0}, {0, -6}, {-2, -2}, {-10, 0}, {-2, 0}, {0, -10}, {0, -2}},
        {"+x -y", {6, 0}, {0, -6}, {2, -2}, {2, 0}, {10, 0}, {0, -10}, {0, -2}},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        TKV_Path* h = d.line({-10, 0}, {10, 0});
        TKV_Path* v = d.line({0, -10}, {0, 10});
        selectAsClicked(h, c.click1);
        selectAsClicked(v, c.click2);
        d.calcAll();
        // The case name goes into each message, since an ASSERT that fails here ends the test and
        // the later cases don't run.
        ASSERT_TRUE(roundCornersOfSelectedLines(d.ctx, 2.0f).Result) << c.what;
        TKV_Path* arc = onlyArc(d);
        ASSERT_NE(arc, nullptr) << c.what;
        expectPoint(arc->FCenter, c.centre, kTouch, c.what);
        EXPECT_NEAR(std::fabs(arc->FSweepAngle), 90.0f, 0.01f) << c.what;
        expectLineBetween(*h, c.horizontalKept1, c.horizontalKept2, kTouch, c.what);
        expectLineBetween(*v, c.verticalKept1, c.verticalKept2, kTouch, c.what);
    }
}

TEST(RoundCorner, SlantedLinesThatStopShortMeetAtTheCrossingOfTheirExtensions) {
    ToolDrawing d;
    // Perpendicular diagonals; the first stops 1.41 short of their crossing
    // at (5, 5), their boxes overlap, so no extension comes first.
    TKV_Path* l1 = d.line({8, 2}, {6, 4});
    TKV_Path* l2 = d.line({0, 0}, {10, 10});
    // The clicks give the directions of the two arms. (7, 3) lies from the crossing toward +x -y
    // and (8, 8) toward +x +y, so the arc belongs in the angle between them. A click on l2 below
    // (5, 5) would pick its other arm.
    selectAsClicked(l1, {7, 3});
    selectAsClicked(l2, {8, 8});
    d.calcAll();
    ASSERT_TRUE(roundCornersOfSelectedLines(d.ctx, 1.0f).Result);
    // The picked angle opens toward +x: centre (5 + sqrt 2, 5); the touching
    // points lie 1 from the corner along each line (tangent length R / tan 45).
    const float h = std::sqrt(0.5f);
    TKV_Path* arc = onlyArc(d);
    ASSERT_NE(arc, nullptr);
    // The centre lies R / sin 45 = 1.414 from the corner on the bisector, which here runs along
    // +x.
    expectPoint(arc->FCenter, {5 + std::sqrt(2.0f), 5}, kTouch, "centre");
    expectPoint(l1->FStartPt, {8, 2}, kTouch, "l1 keeps its far end");
    // The touching point is (5.707, 4.293). The drawn end (6, 4) is 1.414 from the crossing, so
    // the line grows by 0.414 to stop 1 short of it.
    expectPoint(l1->FEndPt, {5 + h, 5 - h}, kTouch, "l1 corner end reaches its touching point");
    expectPoint(l2->FStartPt, {5 + h, 5 + h}, kTouch, "l2 loses the part beyond the corner");
    expectPoint(l2->FEndPt, {10, 10}, kTouch);
    // Compared with the ends the lines now have, not with computed points, so a gap between arc
    // and line would show even if each were near its expected place.
    expectLineBetween(*arc, l1->FEndPt, l2->FStartPt, kTouch, "arc ends");
}

// The extensions meet at (0, 0), 3 from each near end. The lines are then cut back by the radius
// 2, so in the end each is 1 longer than drawn. No clicked point is given here, as each line has
// only one arm at the corner.
TEST(RoundCorner, LinesWhoseBoxesLieApartAreExtendedFirst) {
    ToolDrawing d;
    TKV_Path* v = d.line({0, 10}, {0, 3});
    TKV_Path* h = d.line({3, 0}, {10, 0});
    v->SetSelected(true);
    h->SetSelected(true);
    d.calcAll();
    ASSERT_TRUE(roundCornersOfSelectedLines(d.ctx, 2.0f).Result);
    TKV_Path* arc = onlyArc(d);
    ASSERT_NE(arc, nullptr);
    expectPoint(arc->FCenter, {2, 2}, kTouch);
    expectPoint(v->FEndPt, {0, 2}, kTouch);
    expectPoint(h->FStartPt, {2, 0}, kTouch);
}

// The touching point on the 5 mm line is (0, 5), its own far end, so nothing of it would stay. The
// 10 mm line keeps its outer half.
TEST(RoundCorner, ARadiusReachingTheFarEndRemovesThatLine) {
    ToolDrawing d;
    TKV_Path* v = d.line({0, 5}, {0, 0});
    TKV_Path* h = d.line({0, 0}, {10, 0});
    v->SetSelected(true);
    h->SetSelected(true);
    d.calcAll();
    // The id is read before the command because the line is deleted by it; afterwards v must not
    // be dereferenced, only looked up by this number.
    const int vId = v->FID;
    ASSERT_TRUE(roundCornersOfSelectedLines(d.ctx, 5.0f).Result);
    EXPECT_EQ(d.doc.findShapeByID(vId), nullptr);
    EXPECT_EQ(d.ofType(ShapeTypes::Line).size(), 1u);
    expectPoint(h->FStartPt, {5, 0}, kTouch);
    ASSERT_NE(onlyArc(d), nullptr);
}

// Only the lower piece is selected. The tool finds the upper one by itself, joins it into the
// selected piece, and that piece survives as the same object, so lower can still be read
// afterwards while upper can't.
TEST(RoundCorner, ALineInTwoCollinearPiecesIsJoinedFirst) {
    ToolDrawing d;
    TKV_Path* upper = d.line({0, 10}, {0, 5});
    TKV_Path* lower = d.line({0, 5}, {0, 0});
    TKV_Path* h = d.line({0, 0}, {10, 0});
    lower->SetSelected(true);
    h->SetSelected(true);
    d.calcAll();
    const int upperId = upper->FID;
    const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 2.0f);
    ASSERT_TRUE(out.Result);
    EXPECT_TRUE(out.TakeSnapshot);
    EXPECT_EQ(d.doc.findShapeByID(upperId), nullptr);
    expectLineBetween(*lower, {0, 10}, {0, 2}, kTouch, "joined and cut back");
    expectLineBetween(*h, {2, 0}, {10, 0}, kTouch, "cut back");
    // What remains is the joined line, the base and the arc.
    EXPECT_EQ(d.doc.count(), 3);
}

// Once joined there is only one line and no corner, so no arc is made. It still counts as a change
// worth a snapshot, without a message.
TEST(RoundCorner, TwoSelectedCollinearPiecesAreJoinedAndNothingElseHappens) {
    ToolDrawing d;
    TKV_Path* upper = d.line({0, 10}, {0, 5});
    TKV_Path* lower = d.line({0, 5}, {0, 0});
    upper->SetSelected(true);
    lower->SetSelected(true);
    d.calcAll();
    const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 2.0f);
    EXPECT_TRUE(out.Result);
    EXPECT_TRUE(out.TakeSnapshot);
    EXPECT_TRUE(out.MessageKeys.empty());
    // An ASSERT, since the next line reads item 0. The survivor is taken from the document because
    // this test leaves open which of the two pieces is kept.
    ASSERT_EQ(d.doc.count(), 1);
    expectLineBetween(*d.doc.items(0), {0, 10}, {0, 0}, kTouch, "one line");
}

TEST(RoundCorner, AClosedChainOfFourLinesIsRoundedAtEveryCornerInOneStep) {
    ToolDrawing d;
    const TPointF corners[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The modulo makes the last line end where the first begins, which closes the chain and gives
    // a fourth corner.
    for (int i = 0; i < 4; ++i) d.line(corners[i], corners[(i + 1) % 4])->SetSelected(true);
    d.calcAll();
    const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 2.0f);
    EXPECT_TRUE(out.Result);
    EXPECT_TRUE(out.TakeSnapshot);
    EXPECT_TRUE(out.MessageKeys.empty());
    const std::vector<TKV_Path*> arcs = d.ofType(ShapeTypes::Arc);
    ASSERT_EQ(arcs.size(), 4u);
    std::vector<TPointF> centres;
    for (TKV_Path* a : arcs) centres.push_back(a->FCenter);
    // The order in which the arcs are added is left open, so each expected centre is searched for.
    // With four arcs and four different centres, finding them all means one arc per corner.
    for (TPointF expected : {TPointF{2, 2}, TPointF{8, 2}, TPointF{8, 8}, TPointF{2, 8}}) {
        bool found = false;
        for (TPointF c : centres) found |= calcDistance(c, expected) < kTouch;
        EXPECT_TRUE(found) << expected.X << ", " << expected.Y;
    }
    // Each 10 mm side loses 2 at both ends, which leaves 6.
    for (TKV_Path* l : d.ofType(ShapeTypes::Line)) EXPECT_NEAR(calcDistance(l->FStartPt, l->FEndPt), 6.0f, kTouch);
}

// What a refused command must leave as it was: every shape's type, ends,
// outline and id, in document order.
std::string drawingState(const ToolDrawing& d) {
    std::string text;
    // std::to_string writes six decimals, so two states compare equal only if their coordinates
    // agree that far. Selection and style aren't in the text, so a refusal is not held to keeping
    // those.
    for (const TKV_Path* s : d.doc)
        text += s->FShapeType.toStdString() + " " + std::to_string(s->FID) + " " + std::to_string(s->FStartPt.X) + "," +
                std::to_string(s->FStartPt.Y) + " " + std::to_string(s->FEndPt.X) + "," + std::to_string(s->FEndPt.Y) +
                " " + s->FData.toSvgText() + "\n";
    return text;
}

// The kept line's touching end moves to the far end of the joined line. In "start to start", (10,
// 0) to (0, 0) joined with (10, 0) to (30, 0) becomes (30, 0) to (0, 0): the start moves, the end
// stays, and the line still runs toward -x.
TEST(MergeParallelLine, TheJoinedLineSpansBothPieces) {
    struct Case {
        const char* what;
        TPointF a1, a2, b1, b2;  // the line kept, the line joined into it
        TPointF start, end;     // the kept line afterwards, its direction kept
    };
    const Case cases[] = {
        {"end to start", {0, 0}, {10, 0}, {10, 0}, {30, 0}, {0, 0}, {30, 0}},
        {"end to end", {0, 0}, {10, 0}, {30, 0}, {10, 0}, {0, 0}, {30, 0}},
        {"start to start", {10, 0}, {0, 0}, {10, 0}, {30, 0}, {30, 0}, {0, 0}},
        {"start to end", {10, 0}, {0, 0}, {30, 0}, {10, 0}, {30, 0}, {0, 0}},
        // Ends that meet within the contact reach but not at 0.01.
        {"start near the other's end", {10, 0}, {0, 0}, {20, 0}, {10.02f, 0}, {20, 0}, {0, 0}},
        {"end near the other's start", {0, 5}, {0, 15}, {0, 15.015f}, {0, 35}, {0, 5}, {0, 35}},
        {"slanted, end near end", {0, 0}, {6, 8}, {12.009f, 16.012f}, {6.009f, 8.012f}, {0, 0}, {12.009f, 16.012f}},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        TKV_Path* kept = d.line(c.a1, c.a2);
        TKV_Path* joined = d.line(c.b1, c.b2);
        d.calcAll();
        // The lengths of both pieces leave out the gap between them. For the pieces 10 and 9.98
        // long the total is 19.98 while the joined line spans 20, which is why the length check
        // below allows 0.03.
        const float total = calcDistance(c.a1, c.a2) + calcDistance(c.b1, c.b2);
        // The second line is deleted by this call, so joined is dangling from here on. The first
        // stays in the document as the same object.
        mergeParallelLine(d.ctx, *kept, *joined);
        ASSERT_EQ(d.doc.count(), 1) << c.what;
        EXPECT_TRUE(d.holds(kept)) << c.what;
        expectPoint(kept->FStartPt, c.start, 1e-4f, c.what);
        expectPoint(kept->FEndPt, c.end, 1e-4f, c.what);
        // No outline is lost: the joined line is as long as both pieces (to the gap between them).
        EXPECT_NEAR(calcDistance(kept->FStartPt, kept->FEndPt), total, 0.03f) << c.what;
    }
}

TEST(RoundCorner, AnOutlineInNearlyTouchingCollinearPiecesKeepsItsLengthWhenBevelled) {
    // The vertical side drawn in two pieces whose ends meet within 0.02:
    // joined, it still reaches from y = 20 down to the corner.
    ToolDrawing d;
    // The lower end is 0.02 from the start of the piece below, so the two must be recognised as
    // one line by nearness and not by equal points.
    TKV_Path* upper = d.line({0, 20}, {0, 10.02f});
    TKV_Path* lower = d.line({0, 10}, {0, 0});
    TKV_Path* base = d.line({0, 0}, {30, 0});
    // Starts at (30, 0), the far end of the base, and isn't selected. The base must keep that end
    // so the outline stays connected.
    d.arc({30, 10}, 10, -90, 90);  // the outline goes on round a curve
    lower->SetSelected(true);
    base->SetSelected(true);
    d.calcAll();
    const int upperId = upper->FID;
    const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 2.0f);
    EXPECT_TRUE(out.Result);
    EXPECT_TRUE(out.TakeSnapshot);
    EXPECT_TRUE(out.MessageKeys.empty());
    EXPECT_EQ(d.doc.findShapeByID(upperId), nullptr);
    expectLineBetween(*lower, {0, 20}, {0, 2}, kTouch, "joined, then cut back to the arc");
    expectLineBetween(*base, {2, 0}, {30, 0}, kTouch, "cut back to the arc");
}

TEST(RoundCorner, ARadiusThatDoesNotFitIsRefusedAndChangesNothing) {
    struct Case {
        const char* what;
        std::vector<std::pair<TPointF, TPointF>> lines;
        float radius;
    };
    // A corner takes R / tan(half the angle) from each side. The slanted case has a 60 degree
    // corner, so radius 6 needs 6 / tan 30 = 10.39 where the short side has 3. The lines that stop
    // short are measured from the crossing: the second is then 5 long, less than 6. The joined
    // pieces give 4 for a radius of 5, and each side of the square would need 6 + 6 = 12 of its
    // 10.
    const Case cases[] = {
        {"an L of two 10 mm lines, radius 50", {{{0, 10}, {0, 0}}, {{0, 0}, {10, 0}}}, 50.0f},
        {"an L of two 10 mm lines, radius 10.5", {{{0, 10}, {0, 0}}, {{0, 0}, {10, 0}}}, 10.5f},
        {"a slanted corner, the short side 3 mm", {{{0, 0}, {10, 0}}, {{0, 0}, {1.5f, 2.598f}}}, 6.0f},
        {"lines that stop short, the short one too short",
         {{{0, 10}, {0, 3}}, {{3, 0}, {5, 0}}}, 6.0f},
        {"a line in two collinear pieces, too short even joined",
         {{{0, 4}, {0, 2}}, {{0, 2}, {0, 0}}, {{0, 0}, {30, 0}}}, 5.0f},
        // Each corner alone fits; the second on a side needs what the first took.
        {"a closed square of 10 mm sides, radius 6",
         {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}}}, 6.0f},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        std::vector<TKV_Path*> lines;
        for (const auto& [a, b] : c.lines) lines.push_back(d.line(a, b));
        d.circle({50, 50}, 8);  // a crafter's drawing has more on it
        d.hole({52, 40});
        // The collinear case selects the lower piece and the base only.
        for (TKV_Path* l : lines)
            if (!(c.lines.size() == 3 && l == lines[0])) l->SetSelected(true);
        d.calcAll();
        // Taken after calcAll, so that only what the command itself does can make a difference.
        // The ids are part of the text, so in the collinear case both pieces must still be there
        // as themselves, not as one joined line.
        const std::string before = drawingState(d);
        const int records = d.list.count();
        const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, c.radius);
        EXPECT_FALSE(out.Result) << c.what;
        EXPECT_FALSE(out.TakeSnapshot) << c.what;
        // One message for the whole command, also for the square, where four corners are asked for
        // at once.
        ASSERT_EQ(out.MessageKeys.size(), 1u) << c.what;
        EXPECT_EQ(out.MessageKeys.front(), QStringLiteral("BevelRadiusTooLarge")) << c.what;
        EXPECT_EQ(drawingState(d), before) << c.what;
        EXPECT_EQ(d.list.count(), records) << c.what;
        EXPECT_TRUE(d.ofType(ShapeTypes::Arc).empty()) << c.what;
    }
}

TEST(RoundCorner, ARadiusThatJustFitsTakesTheLinesToTheirEnds) {
    // Radius 10 on an L of two 10 mm lines: both touching points are the far
    // ends, both lines go, the arc alone remains.
    ToolDrawing d;
    // No pointers are kept, since both lines are deleted by the command.
    d.line({0, 10}, {0, 0})->SetSelected(true);
    d.line({0, 0}, {10, 0})->SetSelected(true);
    d.calcAll();
    const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 10.0f);
    EXPECT_TRUE(out.Result);
    EXPECT_TRUE(out.MessageKeys.empty());
    EXPECT_TRUE(d.ofType(ShapeTypes::Line).empty());
    TKV_Path* arc = onlyArc(d);
    ASSERT_NE(arc, nullptr);
    expectPoint(arc->FCenter, {10, 10}, kTouch);
}

TEST(CornerRadiusFits, TheArcMustTouchEachLineWithinWhatStays) {
    struct Case {
        const char* what;
        TPointF a1, a2, b1, b2;
        TPointF click1, click2;
        float radius;
        bool fits;
    };
    // Only the clicked arm counts. In the case with the 3 mm arm the click at (-2, 0) picks the
    // part from the corner to (-3, 0), too short for radius 4, although the arm on the other side
    // is 10 long. A radius of 0 never fits, whatever the lines.
    const Case cases[] = {
        {"L, radius 5 of 10", {0, 10}, {0, 0}, {0, 0}, {10, 0}, {0, 5}, {5, 0}, 5.0f, true},
        {"L, radius 10 of 10 (to the ends)", {0, 10}, {0, 0}, {0, 0}, {10, 0}, {0, 5}, {5, 0}, 10.0f, true},
        {"L, radius 50 of 10", {0, 10}, {0, 0}, {0, 0}, {10, 0}, {0, 5}, {5, 0}, 50.0f, false},
        {"X clicked in the long angle", {-10, 0}, {10, 0}, {0, -10}, {0, 10}, {6, 0}, {0, 6}, 8.0f, true},
        {"X clicked where one arm is 3 long", {-3, 0}, {10, 0}, {0, -10}, {0, 10}, {-2, 0}, {0, 6}, 4.0f, false},
        {"no radius", {0, 10}, {0, 0}, {0, 0}, {10, 0}, {0, 5}, {5, 0}, 0.0f, false},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        TKV_Path* a = d.line(c.a1, c.a2);
        TKV_Path* b = d.line(c.b1, c.b2);
        a->FClickedPoint = c.click1;
        b->FClickedPoint = c.click2;
        // calcAll isn't called in this test, so the line parameters are worked out here, before
        // the crossing point is asked for.
        a->calcLineParam();
        b->calcLineParam();
        TPointF corner;
        ASSERT_TRUE(a->calcCrossPointWith(*b, corner)) << c.what;
        const std::string before = drawingState(d);
        EXPECT_EQ(cornerRadiusFits(*a, *b, corner, c.radius), c.fits) << c.what;
        EXPECT_EQ(drawingState(d), before) << c.what << ": the lines stay as they are";
    }
}

// These lines lie 5 apart, so they neither meet in a corner nor can be joined as collinear pieces.
// Unlike a radius that is too large, this gives a message while Result stays true, so callers
// can't take a true Result to mean that something was rounded.
TEST(RoundCorner, ParallelLinesCannotBeRounded) {
    ToolDrawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    TKV_Path* b = d.line({0, 5}, {10, 5});
    a->SetSelected(true);
    b->SetSelected(true);
    d.calcAll();
    const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 2.0f);
    EXPECT_TRUE(out.Result);
    ASSERT_EQ(out.MessageKeys.size(), 1u);
    EXPECT_EQ(out.MessageKeys.front(), QStringLiteral("CantMentori"));
    EXPECT_EQ(d.doc.count(), 2);
}

// The arc is selected too but isn't a line, so only one line counts. Nothing is reported: no
// message and no snapshot.
TEST(RoundCorner, FewerThanTwoLinesDoNothing) {
    ToolDrawing d;
    d.line({0, 0}, {10, 0})->SetSelected(true);
    d.arc({0, 0}, 5, 0, 90)->SetSelected(true);
    const TToolOutcome out = roundCornersOfSelectedLines(d.ctx, 2.0f);
    EXPECT_FALSE(out.Result);
    EXPECT_FALSE(out.TakeSnapshot);
    EXPECT_TRUE(out.MessageKeys.empty());
    EXPECT_EQ(d.doc.count(), 2);
}

TEST(RoundCorner, NearlyAxisParallelLinesAreStraightenedFirst) {
    ToolDrawing d;
    // 0.3 degrees off the vertical; its end away from the corner moves.
    const float dx = 10 * std::tan(0.3f * float(kPi) / 180);
    // dx is about 0.052. Straightening sets the far end to x = 0 and leaves the corner end at (0,
    // 0), so the corner becomes an exact right angle and the centre comes out at (2, 2).
    TKV_Path* v = d.line({dx, 10}, {0, 0});
    TKV_Path* h = d.line({0, 0}, {10, 0});
    v->SetSelected(true);
    h->SetSelected(true);
    d.calcAll();
    ASSERT_TRUE(roundCornersOfSelectedLines(d.ctx, 2.0f).Result);
    expectPoint(v->FStartPt, {0, 10}, kTouch);
    expectPoint(onlyArc(d)->FCenter, {2, 2}, kTouch);
}

// For each line the end closer to the crossing moves, whether that shortens or lengthens it. With
// the crossing at (10, 0), the end (12, 0) is 2 away and the start 10 away, so the end moves back;
// from (8, 0) it moves forward instead.
TEST(ExtendOrTrimLines, NearerEndsMoveOntoTheCrossing) {
    struct Case {
        const char* what;
        TPointF a1, a2, b1, b2;
        bool changed;
        TPointF crossing;
        TPointF a1After, a2After, b1After, b2After;
    };
    const Case cases[] = {
        {"crossing lines lose their overhangs", {0, 0}, {12, 0}, {10, -2}, {10, 8}, true, {10, 0},
         {0, 0}, {10, 0}, {10, 0}, {10, 8}},
        {"short lines are extended", {0, 0}, {8, 0}, {10, 2}, {10, 8}, true, {10, 0},
         {0, 0}, {10, 0}, {10, 0}, {10, 8}},
        {"lines ending at the crossing already", {0, 0}, {10, 0}, {10, 0}, {10, 8}, false, {10, 0},
         {0, 0}, {10, 0}, {10, 0}, {10, 8}},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        TKV_Path* a = d.line(c.a1, c.a2);
        TKV_Path* b = d.line(c.b1, c.b2);
        d.calcAll();
        TPointF p;
        // False means that no end had to move, not that there is no crossing: the crossing point
        // is filled in for the third case as well.
        EXPECT_EQ(extendOrTrimLines(d.ctx, *a, *b, p, true), c.changed) << c.what;
        expectPoint(p, c.crossing, kTouch, c.what);
        expectPoint(a->FStartPt, c.a1After, kTouch, c.what);
        expectPoint(a->FEndPt, c.a2After, kTouch, c.what);
        expectPoint(b->FStartPt, c.b1After, kTouch, c.what);
        expectPoint(b->FEndPt, c.b2After, kTouch, c.what);
        if (c.changed) {
            // After a change the new contact must already be in the intersection list, without
            // another calcAll.
            EXPECT_FALSE(getIntersectionsOfShape(d.list, a).empty()) << c.what;
        }
    }
    ToolDrawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    TKV_Path* b = d.line({0, 3}, {10, 3});
    // A start value that differs from every point of the two lines. Parallel lines have no
    // crossing, so the call must leave it exactly as it was, hence the tolerance of 0 below.
    TPointF p{-1, -1};
    EXPECT_FALSE(extendOrTrimLines(d.ctx, *a, *b, p, true)) << "parallel";
    expectPoint(p, {-1, -1}, 0);
}

TEST(LinePredicates, ParallelAndJoinedAtAngle) {
    ToolDrawing d;
    TKV_Path* base = d.line({0, 0}, {10, 0});
    // Runs against base and shares its end (10, 0). Direction doesn't matter for being parallel,
    // and a shared end alone doesn't make an angle.
    TKV_Path* reversed = d.line({20, 0}, {10, 0});
    // Rises 0.04 over a length of 10, a slope of 0.004, which is within the 0.01 allowed.
    TKV_Path* nearly = d.line({0, 1}, {10, 1.04f});
    TKV_Path* corner = d.line({10, 0}, {10, 10});
    // At a right angle to base like corner, but its nearest end is 20 away, so only the missing
    // shared end can make the test fail.
    TKV_Path* apart = d.line({30, 0}, {30, 10});
    TKV_Path* same = d.line({10, 0}, {0, 0});
    // An arc is refused for its type, whatever its position or direction.
    TKV_Path* arc = d.arc({0, 0}, 10, 0, 90);
    EXPECT_TRUE(areLinesParallel(*base, *reversed));
    EXPECT_TRUE(areLinesParallel(*base, *nearly));  // directions equal to 0.01
    EXPECT_FALSE(areLinesParallel(*base, *corner));
    EXPECT_FALSE(areLinesParallel(*base, *arc));
    EXPECT_TRUE(areLinesJoinedAtAngle(*base, *corner));
    EXPECT_FALSE(areLinesJoinedAtAngle(*base, *reversed)) << "collinear";
    EXPECT_FALSE(areLinesJoinedAtAngle(*base, *apart)) << "no shared end";
    EXPECT_FALSE(areLinesJoinedAtAngle(*base, *same)) << "the same line";
}

} // namespace
