// The Bezier handle tools: the opponent lookup, the three opponent commands,
// the Shift projection and the Shift+Ctrl mirror of a handle drag, the
// offset-support toggle and its tick marks.
#include "geometry/uBezierHandles.h"

#include "GeometryToolFixtures.h"

#include <array>
#include <cmath>

using namespace geomtool;

namespace {

constexpr float kTol = 1e-3f;
const TPointF kJoint{10.0f, 0.0f};

// A first curve whose handle 2 (7, 4) lies 5 from the joint (10, 0) along (0.6, -0.8) behind it.
struct TwoCurves : ToolDrawing {
    // The first curve ends at the joint and the second starts there, so the handle opposite to
    // handle 2 of the first is handle 1 of the second.
    TKV_Path* a = bezier({0, 0}, {3, 3}, {7, 4}, kJoint);
    TKV_Path* b = bezier(kJoint, {12, -5}, {18, 2}, {20, 0});
    // The last value picks the handle: true for handle 1 at the start point, false for handle 2 at
    // the end point.
    TBezierEditingInfo edit() const { return {true, a, false}; }
};

} // namespace

// All three commands work from the joint (10, 0). Flat takes the direction (0.6, -0.8) and keeps
// the neighbour's length of about 5.385, giving (13.23, -4.31). Same length keeps the neighbour's
// direction and takes the length 5, giving (11.86, -4.64). Symmetric takes both from the edited
// handle: 2 * (10, 0) - (7, 4) = (13, -4).
TEST(BezierHandles, OpponentCommandsAtTwoCurves) {
    const float opp = std::sqrt(29.0f);   // |(12,-5) - (10,0)|
    struct Case {
        const char* name;
        TOpponentHandleResult (*command)(TGeometryToolContext&, const TBezierEditingInfo&);
        TPointF expected;
        const char* tag;
    } cases[] = {
        {"flat keeps its length on the continuation", makeOpponentFlat, {10 + 0.6f * opp, -0.8f * opp}, "L2580"},
        {"same length keeps its direction", makeOpponentSameLength, {10 + 2 * 5 / opp, -5 * 5 / opp}, "L2616"},
        {"symmetric mirrors the handle", makeOpponentSymmetric, {13, -4}, "L2652"},
    };
    for (const Case& c : cases) {
        // Each command moves the neighbour's handle, so every case needs a fresh drawing.
        TwoCurves d;
        d.calcAll();
        const TOpponentHandleResult r = c.command(d.ctx, d.edit());
        EXPECT_TRUE(r.Changed) << c.name;
        EXPECT_EQ(r.UndoTag, QString::fromLatin1(c.tag)) << c.name;
        EXPECT_TRUE(r.EndEditing) << c.name;
        expectPoint(d.b->FBezierCp1, c.expected, kTol, c.name);
        // Only the handle at the joint may move; the neighbour's other points and the edited curve
        // stay as they are.
        expectPoint(d.b->FBezierCp2, {18, 2}, kTol, c.name);
        expectPoint(d.b->FEndPt, {20, 0}, kTol, c.name);
        expectPoint(d.a->FBezierCp2, {7, 4}, kTol, c.name);
        // The outline follows the new handle.
        expectPoint(cubicPoint(*d.b, 0.0), kJoint, kTol, c.name);
    }
}

TEST(BezierHandles, OpponentThatEndsAtTheAnchorUsesItsSecondHandle) {
    ToolDrawing d;
    TKV_Path* a = d.bezier({0, 0}, {3, 3}, {7, 4}, kJoint);
    // The neighbour runs the other way and its end misses the joint by a few thousandths. Both
    // points round to (10.00, 0.00), so they count as joined, and the handle to change is handle
    // 2.
    TKV_Path* b = d.bezier({20, 0}, {18, 2}, {12, -5}, {10.004f, 0.003f});   // equal after rounding to 0.01
    const TBezierEditingInfo n = setOpponentControlPoint(d.doc, {true, a, false}, false);
    EXPECT_EQ(n.p, b);
    EXPECT_FALSE(n.IsCP1);
    EXPECT_FALSE(n.IsBezierEditing);
    ASSERT_TRUE(makeOpponentSymmetric(d.ctx, {true, a, false}).Changed);
    // Laid out from the neighbour's own end point.
    expectPoint(b->FBezierCp2, {13.004f, -3.997f}, kTol);
    expectPoint(b->FBezierCp1, {18, 2}, kTol);
}

// With two curves at the joint the choice is ambiguous, so nothing is found and nothing changes.
// Selecting one of them settles it, and the other stays untouched.
TEST(BezierHandles, SeveralNeighboursNeedASelectedOne) {
    TwoCurves d;
    TKV_Path* c = d.bezier(kJoint, {10, 5}, {15, 8}, {20, 10});
    EXPECT_EQ(setOpponentControlPoint(d.doc, d.edit(), true).p, nullptr);
    EXPECT_FALSE(makeOpponentSymmetric(d.ctx, d.edit()).Changed);
    expectPoint(d.b->FBezierCp1, {12, -5}, kTol);
    expectPoint(c->FBezierCp1, {10, 5}, kTol);

    c->FSelected = true;
    EXPECT_EQ(setOpponentControlPoint(d.doc, d.edit(), true).p, c);
    ASSERT_TRUE(makeOpponentSymmetric(d.ctx, d.edit()).Changed);
    expectPoint(c->FBezierCp1, {13, -4}, kTol);
    expectPoint(d.b->FBezierCp1, {12, -5}, kTol);
}

// A line has no handle to turn or to scale, so flat and same length leave it alone, while
// symmetric moves the line itself. Both directions of the line are tried, because either of its
// ends may lie on the joint.
TEST(BezierHandles, LineNeighbourOnlyForTheSymmetricCommand) {
    for (bool lineEndsAtJoint : {false, true}) {
        ToolDrawing d;
        TKV_Path* a = d.bezier({0, 0}, {3, 3}, {7, 4}, kJoint);
        TKV_Path* l = lineEndsAtJoint ? d.line({20, 0}, kJoint) : d.line(kJoint, {20, 0});
        const TBezierEditingInfo e{true, a, false};
        EXPECT_FALSE(makeOpponentFlat(d.ctx, e).Changed);
        EXPECT_FALSE(makeOpponentSameLength(d.ctx, e).Changed);
        expectPoint(l->FEndPt, lineEndsAtJoint ? kJoint : TPointF(20, 0), kTol);
        const TOpponentHandleResult r = makeOpponentSymmetric(d.ctx, e);
        EXPECT_TRUE(r.Changed);
        EXPECT_EQ(r.UndoTag, QStringLiteral("L2677"));
        // Re-laid from the shared point along the mirrored handle, with its length.
        expectPoint(l->FStartPt, kJoint, kTol);
        expectPoint(l->FEndPt, {13, -4}, kTol);
        EXPECT_EQ(l->FShapeType, ShapeTypes::Line);
    }
}

// A handle of length zero has no direction, and dividing by that length would give invalid
// coordinates. Flat and symmetric need the direction of the edited handle, same length that of the
// neighbour's, so each case puts the handle its command depends on onto the joint.
TEST(BezierHandles, AHandleOnItsAnchorGivesNoDirectionAndChangesNothing) {
    using Command = TOpponentHandleResult (*)(TGeometryToolContext&, const TBezierEditingInfo&);
    struct Case {
        const char* name;
        Command command;
        bool lineNeighbour;
        bool editedOnAnchor;   // else the neighbour's handle lies on the joint
    } cases[] = {
        {"flat, edited handle on the joint", makeOpponentFlat, false, true},
        {"symmetric, edited handle on the joint", makeOpponentSymmetric, false, true},
        {"symmetric with a line, edited handle on the joint", makeOpponentSymmetric, true, true},
        {"same length, neighbour's handle on the joint", makeOpponentSameLength, false, false},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        TKV_Path* a = d.bezier({0, 0}, {3, 3}, c.editedOnAnchor ? kJoint : TPointF(7, 4), kJoint);
        TKV_Path* n = c.lineNeighbour ? d.line(kJoint, {20, 0})
                                      : d.bezier(kJoint, c.editedOnAnchor ? TPointF(12, -5) : kJoint, {18, 2}, {20, 0});
        const std::array<TPointF, 4> before{n->FStartPt, n->FBezierCp1, n->FBezierCp2, n->FEndPt};
        EXPECT_FALSE(c.command(d.ctx, {true, a, false}).Changed) << c.name;
        const std::array<TPointF, 4> after{n->FStartPt, n->FBezierCp1, n->FBezierCp2, n->FEndPt};
        // The tolerance is zero because a refused command must not write to the neighbour at all.
        for (std::size_t i = 0; i < before.size(); ++i) expectPoint(after[i], before[i], 0.0f, c.name);
    }
}

// Changed tells whether a point really moved, not whether a neighbour was found. After the first
// run the handle already lies at its target, so the second reports false.
TEST(BezierHandles, ASecondRunFindsNothingToChange) {
    for (auto command : {makeOpponentFlat, makeOpponentSameLength, makeOpponentSymmetric}) {
        TwoCurves d;
        d.calcAll();
        ASSERT_TRUE(command(d.ctx, d.edit()).Changed);
        EXPECT_FALSE(command(d.ctx, d.edit()).Changed);
    }
    ToolDrawing e;
    TKV_Path* a = e.bezier({0, 0}, {3, 3}, {7, 4}, kJoint);
    e.line(kJoint, {20, 0});
    ASSERT_TRUE(makeOpponentSymmetric(e.ctx, {true, a, false}).Changed);
    EXPECT_FALSE(makeOpponentSymmetric(e.ctx, {true, a, false}).Changed) << "the line lies there already";
}

// Three ways to have nothing to do: editing is not active, the edited handle 1 belongs to the
// start (0, 0) where no other shape joins, and an empty edit without a curve.
TEST(BezierHandles, NothingWithoutAnEditOrANeighbour) {
    TwoCurves d;
    EXPECT_FALSE(makeOpponentFlat(d.ctx, {false, d.a, false}).Changed);
    EXPECT_FALSE(makeOpponentFlat(d.ctx, {true, d.a, true}).Changed);   // nothing at the start (0, 0)
    EXPECT_FALSE(makeOpponentSymmetric(d.ctx, {}).Changed);
    expectPoint(d.b->FBezierCp1, {12, -5}, kTol);
}

TEST(BezierHandles, MandalaNeighbourUpdatesItsReplicas) {
    TwoCurves d;
    d.calcAll();
    // Only the neighbour belongs to a mandala. The update is therefore due for the shape that was
    // changed, not for the one being edited.
    d.b->FMandalaID = 3;
    std::vector<TKV_Path*> updated;
    d.ctx.Mandala.updateMandalaReplicas = [&](TKV_Path& s, bool) { updated.push_back(&s); };
    const TOpponentHandleResult r = makeOpponentSymmetric(d.ctx, d.edit());
    EXPECT_TRUE(r.Changed);
    EXPECT_FALSE(r.EndEditing) << "the edit stays within a mandala";
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0], d.b);

    updated.clear();
    // Mirroring during a drag has to update the replicas as well, once per call.
    EXPECT_TRUE(mirrorHandleToOpponent(d.ctx, d.edit(), {8, 3}));
    ASSERT_EQ(updated.size(), 1u);
}

TEST(BezierHandles, SetControlPointRenewsRecords) {
    ToolDrawing d;
    TKV_Path* a = d.bezier({0, 0}, {3, 3}, {7, 4}, {10, 0});
    d.line({5, -5}, {5, 10});
    d.calcAll();
    const int before = d.list.count();
    EXPECT_GT(before, 0);
    // The curve crosses the line x = 5 once before and once after the change, at y = 2.625 and
    // then at y = 0.375, so the number of records should stay the same.
    EXPECT_TRUE(setBezierControlPoint(d.ctx, {true, a, true}, {3, -3}));
    expectPoint(a->FBezierCp1, {3, -3}, kTol);
    expectPoint(a->FBezierCp2, {7, 4}, kTol);
    // One record per partner, as the upkeep keeps them: no stale duplicates.
    EXPECT_EQ(d.list.count(), before);
}

// The point is projected at a right angle onto the endless line through anchor and handle, so it
// may also land behind the anchor. For handle 2 the anchor is (30, 0) and the direction (-1, 1);
// the offset (0, 10) projects to (-5, 5), which gives (25, 5). Without a direction or a curve the
// point comes back unchanged.
TEST(BezierHandles, ProjectOntoHandleLine) {
    ToolDrawing d;
    TKV_Path* a = d.bezier({0, 0}, {10, 0}, {20, 10}, {30, 0});
    TKV_Path* flat = d.bezier({0, 0}, {0, 0}, {20, 10}, {30, 0});
    struct Case {
        TBezierEditingInfo info;
        TPointF in, out;
        const char* name;
    } cases[] = {
        {{true, a, true}, {5, 3}, {5, 0}, "beside the line: its foot"},
        {{true, a, true}, {-4, 2}, {-4, 0}, "behind the anchor: the far side"},
        {{true, a, false}, {30, 10}, {25, 5}, "handle 2 about the end point"},
        {{true, flat, true}, {5, 3}, {5, 3}, "handle on its anchor: unchanged"},
        {{}, {5, 3}, {5, 3}, "no curve: unchanged"},
    };
    for (const Case& c : cases) expectPoint(projectOntoHandleLine(c.info, c.in), c.out, kTol, c.name);
}

TEST(BezierHandles, MirrorOntoOpponent) {
    TwoCurves d;
    EXPECT_TRUE(mirrorHandleToOpponent(d.ctx, d.edit(), {8, 3}));
    expectPoint(d.b->FBezierCp1, {12, -3}, kTol);   // 2 x anchor - m
    // A point on the anchor is its own mirror image.
    expectPoint(mirroredHandlePoint(kJoint, kJoint), kJoint, kTol);

    // The preview is a separate shape owned by the caller, with its own colour, a dotted stroke
    // and the ID -1. Its handle is 2 * (10, 0) - (7, 1) = (13, -1).
    const std::unique_ptr<TKV_Path> preview = mirroredOpponentPreview(d.doc, d.edit(), {7, 1}, 0xFFFFC0CBu);
    ASSERT_TRUE(preview);
    expectPoint(preview->FBezierCp1, {13, -1}, kTol);
    EXPECT_EQ(preview->FID, -1);
    EXPECT_EQ(preview->FColor, 0xFFFFC0CBu);
    EXPECT_EQ(preview->FDash, TStrokeDash::Dot);
    expectPoint(d.b->FBezierCp1, {12, -3}, kTol, "the preview leaves the neighbour alone");

    // Two unselected neighbours: nothing; a line is never changed.
    TKV_Path* c = d.bezier(kJoint, {10, 5}, {15, 8}, {20, 10});
    EXPECT_FALSE(mirrorHandleToOpponent(d.ctx, d.edit(), {8, 3}));
    expectPoint(c->FBezierCp1, {10, 5}, kTol);
    ToolDrawing e;
    TKV_Path* a = e.bezier({0, 0}, {3, 3}, {7, 4}, kJoint);
    TKV_Path* l = e.line(kJoint, {20, 0});
    // Unlike the symmetric command, the mirror during a drag leaves a line neighbour alone.
    EXPECT_FALSE(mirrorHandleToOpponent(e.ctx, {true, a, false}, {8, 3}));
    expectPoint(l->FEndPt, {20, 0}, kTol);
}

TEST(BezierHandles, ToggleOffsetSupport) {
    ToolDrawing d;
    TKV_Path* a = d.bezier({0, 0}, {3, 3}, {7, 4}, {10, 0});
    TKV_Path* b = d.bezier({0, 5}, {3, 8}, {7, 9}, {10, 5});
    TKV_Path* l = d.line({0, 0}, {5, 5});
    b->FShowBezierOffsetSupport = true;
    // Each curve flips its own flag instead of all taking one common value, so a mixed selection
    // stays mixed. The result counts the curves that were changed; the line is ignored.
    EXPECT_EQ(toggleBezierOffsetSupport({a, b, l}), 2);
    EXPECT_TRUE(a->FShowBezierOffsetSupport);
    EXPECT_FALSE(b->FShowBezierOffsetSupport);
    EXPECT_FALSE(l->FShowBezierOffsetSupport);
    EXPECT_EQ(toggleBezierOffsetSupport({l}), 0);
}
