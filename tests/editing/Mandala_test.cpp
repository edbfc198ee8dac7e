// Mandala groups without a window: the sections of points, the groups the add
// routines make (one copy per section, the drawn one selected), circles about
// the centre split into arcs, groups kept in step, missing sections
// completed, mirroring within a section and the guide circle template.
#include "editing/uMandala.h"

#include "EditingFixtures.h"
#include "model/UKorvel_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

using namespace editing_test;

namespace {

// The point at radius r and deg degrees about c, with angles growing from the X axis towards the Y
// axis, the same sense in which sections are numbered. Expected positions can so be written as
// angles.
TPointF polar(TPointF c, float r, float deg) {
    const double a = double(deg) * std::numbers::pi / 180.0;
    return {float(c.X + r * std::cos(a)), float(c.Y + r * std::sin(a))};
}

void expectNear(TPointF a, TPointF b, float tol = 1e-3f) {
    EXPECT_NEAR(a.X, b.X, tol);
    EXPECT_NEAR(a.Y, b.Y, tol);
}

// Settings for the tests on one Drawing. The context works on that Drawing's document and records,
// so the Drawing has to outlive it.
TMandalaContext context(Drawing& d, TPointF centre = {0, 0}, int N = 6, float rotation = 0.0f) {
    TMandalaContext c(d.doc, d.list);
    c.Mandala.Center = centre;
    c.Mandala.NumSections = N;
    c.Mandala.Rotation = rotation;
    return c;
}

// A style with easily recognised values, so that tests can tell whether members really received
// it.
TShapeStyle style() {
    TShapeStyle s;
    s.PalletIndex = 2;
    s.Color = 0xFF00FF00u;
    s.Thickness = 1.5f;
    return s;
}

} // namespace

TEST(Mandala, SectionOfAPoint) {
    struct Case {
        int N;
        float rotation;
        float deg;
        int section;
    };
    // The section is the angle less the rotation, divided by the section's width: 90 / 60 gives
    // section 1. With a rotation of 15, a point at 10 degrees lies at -5, which wraps round to 355
    // and so to section 5. Two sections are a special case: both 45 and 250 degrees count as
    // section 0.
    const Case cases[] = {{6, 0, 30, 0},   {6, 0, 90, 1},  {6, 0, 150, 2}, {6, 0, 210, 3},
                          {6, 0, 270, 4},  {6, 0, 330, 5}, {6, 15, 20, 0}, {6, 15, 10, 5},
                          {4, 0, 135, 1},  {2, 0, 45, 0},  {2, 0, 250, 0}, {36, 0, 15, 1}};
    // A centre off the origin, so that a calculation that forgets to subtract it gives wrong
    // sections.
    const TPointF c{10, -5};
    for (const Case& t : cases)
        EXPECT_EQ(getMandalaSection(t.N, c, polar(c, 20, t.deg), t.rotation), t.section)
            << t.N << " sections, rotation " << t.rotation << ", point at " << t.deg;
    // Section 2 starts at 2 * 60 + 10 = 130 degrees.
    EXPECT_FLOAT_EQ(mandalaSectionAngle(6, 2, 10), 130.0f);
    TPointF d0, d1;
    // The bounds are directions of length 1. Section 5 runs from 300 to 360 degrees, and its end
    // comes round to (1, 0).
    getMandalaSectionBounds(6, 5, 0, d0, d1);
    expectNear(d0, polar({0, 0}, 1, 300));
    expectNear(d1, {1, 0}) ;
}

TEST(Mandala, MapToFirstSectionTurnsBack) {
    TMandalaSettings m;
    m.Center = {5, 5};
    m.NumSections = 6;
    // No valid section, so the check below fails if the call leaves k alone.
    int k = -1;
    // 100 degrees lies in section 1, from 60 to 120, and one section back is 40 degrees.
    const TPointF p0 = mapToFirstMandalaSection(m, polar(m.Center, 10, 100), k);
    EXPECT_EQ(k, 1);
    expectNear(p0, polar(m.Center, 10, 40));
    const TPointF q = polar(m.Center, 10, 20);
    // For section 0 the result is compared exactly: even a turn by zero about the centre could
    // bring in rounding.
    const TPointF q0 = mapToFirstMandalaSection(m, q, k);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(q0, q) << "a point of section 0 stays itself";
}

TEST(Mandala, LineInSecondSectionGivesSixLinesTheDrawnOneSelected) {
    Drawing d;
    const TMandalaContext c = context(d);
    const TPointF a = polar({0, 0}, 10, 80), b = polar({0, 0}, 20, 100);
    // The line runs from 80 to 100 degrees, inside section 1, so the copy in section 0 runs from
    // 20 to 40.
    const auto lines = addMandalaLine(c, a, b, style(), false);
    ASSERT_EQ(lines.size(), 6u);
    ASSERT_EQ(d.doc.count(), 6);
    int selected = 0;
    for (int i = 0; i < 6; ++i) {
        const TKV_Path* s = lines[size_t(i)];
        EXPECT_EQ(s->FShapeType, ShapeTypes::Line);
        EXPECT_EQ(s->FMandalaID, lines[0]->FMandalaID);
        EXPECT_GT(s->FMandalaID, 0);
        // The returned list is ordered by section, not by the section the user drew in; other
        // tests rely on this when they index it.
        EXPECT_EQ(s->FMandalaSectionID, i);
        EXPECT_EQ(s->FNumMandalaSections, 6);
        EXPECT_EQ(s->FPalletIndex, 2);
        EXPECT_EQ(s->FColor, 0xFF00FF00u);
        // For i = 0 this is 20 degrees, for i = 1 the drawn 80, for i = 5 it is 320.
        expectNear(s->FStartPt, polar({0, 0}, 10, 80 + 60 * (i - 1)));
        expectNear(s->FEndPt, polar({0, 0}, 20, 100 + 60 * (i - 1)));
        if (s->FSelected) {
            ++selected;
            EXPECT_EQ(i, 1);
        }
    }
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(getMandalaSection(6, {0, 0}, lines[0]->FStartPt, 0), 0) << "the start turned back lies in section 0";
    // Members share the group id, but each keeps an id of its own.
    EXPECT_NE(lines[0]->FID, lines[1]->FID);
}

TEST(Mandala, NoSelectAndSkippedIntersections) {
    Drawing d;
    TMandalaContext c = context(d, {0, 0}, 4);
    // Four spokes through the centre's neighbourhood cross a circle around it.
    d.addWithRecords(circle({0, 0}, 20, 0));
    // The flag belongs to the context, so one context can add a group without records and then,
    // with the flag cleared, one with them.
    c.SkipIntersections = true;
    const auto skipped = addMandalaLine(c, {1, 1}, {30, 1}, style(), true);
    for (const TKV_Path* s : skipped) EXPECT_FALSE(s->FSelected);
    EXPECT_EQ(d.list.count(), 0) << "skipped members get no records";
    c.SkipIntersections = false;
    addMandalaLine(c, {2, 1}, {30, 2}, style(), true);
    // A lower bound, since the new line starts at (2, 1), which lies on a line of the first group,
    // and such contacts may count too.
    EXPECT_GE(d.list.count(), 4) << "each member crosses the circle";
}

TEST(Mandala, RectangleMakesFourGroups) {
    Drawing d;
    const auto edges = addMandalaRectangle(context(d, {0, 0}, 3), {10, 1}, {20, 6}, style(), false);
    // Four edges in three sections.
    ASSERT_EQ(edges.size(), 12u);
    std::set<int> ids;
    int selected = 0;
    for (const TKV_Path* s : edges) {
        ids.insert(s->FMandalaID);
        selected += s->FSelected ? 1 : 0;
    }
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(selected, 4) << "the four edges where the user drew";
    expectNear(edges[0]->FStartPt, {10, 1});
    expectNear(edges[0]->FEndPt, {20, 1});
    // Corner (20, 6) is not turned, so index 2 is another edge of the drawn rectangle and not the
    // first edge's copy in section 2.
    expectNear(edges[2]->FStartPt, {20, 6});
}

TEST(Mandala, CircleAtTheCentreBecomesArcs) {
    // Exactly at the centre and 0.05 mm off it: arcs about the mandala centre.
    for (const TPointF at : {TPointF{3, 4}, TPointF{3.05f, 4}}) {
        Drawing d;
        // Only a template: it is not in the document, and its diameter of 20 gives radius 10.
        auto tmpl = circle(at, 20, 99);
        const auto arcs = addMandalaEllipse(context(d, {3, 4}, 6, 10), *tmpl, false);
        ASSERT_EQ(arcs.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            const TKV_Path* s = arcs[size_t(i)];
            EXPECT_EQ(s->FShapeType, ShapeTypes::Arc);
            // Holds for the second centre too: a circle 0.05 off is moved onto the mandala centre,
            // as the tolerance of 0.001 would not let the offset through.
            expectNear(s->FCenter, {3, 4});
            EXPECT_NEAR(s->FWidth, 10.0f, 1e-4);
            EXPECT_NEAR(s->FSweepAngle, 60.0f, 1e-3);
            // Each arc fills exactly its own section. With rotation 10 they start at 10, 70, 130
            // and so on up to 310 degrees.
            expectNear(s->FStartPt, polar({3, 4}, 10, 10 + 60 * i));
            EXPECT_EQ(s->FMandalaSectionID, i);
        }
        EXPECT_TRUE(arcs[0]->FSelected);
    }
}

TEST(Mandala, CircleAwayFromTheCentreIsCopied) {
    Drawing d;
    // A centre at 200 degrees lies in section 3, from 180 to 240, so member 3 is the drawn circle
    // and member 0 sits at 20 degrees.
    auto tmpl = circle(polar({0, 0}, 30, 200), 8, 99);
    const auto circles = addMandalaEllipse(context(d), *tmpl, false);
    ASSERT_EQ(circles.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(circles[size_t(i)]->FShapeType, ShapeTypes::Ellipse);
        expectNear(circles[size_t(i)]->FCenter, polar({0, 0}, 30, 200 + 60 * (i - 3)));
        EXPECT_EQ(circles[size_t(i)]->FSelected, i == 3);
        // Even the member in the drawn place is a new shape with its own identity, not the
        // template itself.
        EXPECT_NE(circles[size_t(i)]->FGUID, tmpl->FGUID);
    }
}

TEST(Mandala, MovingOneMemberMovesAll) {
    Drawing d;
    const TMandalaContext c = context(d);
    const auto lines = addMandalaLine(c, polar({0, 0}, 10, 70), polar({0, 0}, 15, 80), style(), false);
    // The line was drawn in section 1, so this edits a copy: any member can lead the others, not
    // only the drawn one.
    TKV_Path* m = lines[2];
    const TPointF delta{1, 2};
    m->drawLinePath(m->FStartPt + delta, m->FEndPt + delta);
    // The returned list holds the members that had to be made; with all six present there are
    // none.
    EXPECT_TRUE(updateMandalaReplicas(c, *m, true).empty());
    for (int i = 0; i < 6; ++i) {
        // Each member moved by the movement turned by its section offset.
        const TPointF turned = rotateByMandalaSections(6, i - 2, {0, 0}, delta);
        // For i = 5 the turn is three sections, or 180 degrees, so the movement (1, 2) becomes
        // (-1, -2).
        expectNear(lines[size_t(i)]->FStartPt, polar({0, 0}, 10, 70 + 60 * (i - 1)) + turned);
    }
}

TEST(Mandala, EditingAHandleReshapesAll) {
    Drawing d;
    const TMandalaContext c = context(d, {1, 1}, 4);
    const auto curves = addMandalaBezier(c, {11, 2}, {12, 5}, {14, 6}, {16, 3}, style(), false);
    ASSERT_EQ(curves.size(), 4u);
    TKV_Path* m = curves[0];
    // Only the first control point changes; the other three points are passed back as they were.
    m->drawBezierPath(m->FStartPt, {13, 9}, m->FBezierCp2, m->FEndPt);
    updateMandalaReplicas(c, *m, false);
    // From the centre (1, 1) the new control point lies at (12, 8). For i = 1 a quarter turn gives
    // (-8, 12), so (-7, 13) is expected.
    for (int i = 1; i < 4; ++i)
        expectNear(curves[size_t(i)]->FBezierCp1, rotateByMandalaSections(4, i, {1, 1}, {13, 9}));
}

TEST(Mandala, UpdateCompletesMissingSections) {
    Drawing d;
    const TMandalaContext c = context(d);
    const auto lines = addMandalaLine(c, {10, 1}, {20, 2}, style(), false);
    const int group = lines[0]->FMandalaID;
    // Leaves a gap in the middle of the group, so that the update has to see which section is
    // missing and cannot just append at the end.
    deleteShapeWithIntersections(d.doc, d.list, lines[4]);
    ASSERT_EQ(getMandalaShapes(d.doc, group).size(), 5u);
    const auto made = updateMandalaReplicas(c, *lines[0], true);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->FMandalaSectionID, 4);
    // The replacement must not change what the user has selected.
    EXPECT_FALSE(made[0]->FSelected);
    // Made from member 0, turned by 4 * 60 = 240 degrees.
    expectNear(made[0]->FStartPt, rotateByMandalaSections(6, 4, {0, 0}, {10, 1}));
    EXPECT_EQ(findMandalaMember(getMandalaShapes(d.doc, group), 4), made[0]);
    EXPECT_EQ(getMandalaShapes(d.doc, group).size(), 6u);
}

TEST(Mandala, UpdateCarriesStyleAndIgnoresNonMembers) {
    Drawing d;
    const TMandalaContext c = context(d);
    const auto lines = addMandalaLine(c, {10, 1}, {20, 2}, style(), false);
    lines[1]->FColor = 0xFF123456u;
    lines[1]->FThickness = 3.0f;
    // The member passed in is the source of the style, so its new colour and thickness also
    // replace those of member 0.
    updateMandalaReplicas(c, *lines[1], false);
    for (const TKV_Path* s : lines) {
        EXPECT_EQ(s->FColor, 0xFF123456u);
        EXPECT_EQ(s->FThickness, 3.0f);
    }
    // A shape without a group id: the update has to return at once and add nothing, which leaves
    // six members and this line.
    TKV_Path* plain = d.addLine({0, 0}, {1, 1});
    EXPECT_TRUE(updateMandalaReplicas(c, *plain, true).empty());
    EXPECT_EQ(d.doc.count(), 7);
}

TEST(Mandala, MirrorMakesASecondGroupAboutTheMiddleLine) {
    // Two sections are tested too, because a section then spans half a turn and its middle line
    // stands at 90 degrees.
    for (const int N : {6, 2}) {
        Drawing d;
        const TMandalaContext c = context(d, {2, 3}, N);
        const TPointF a = polar({2, 3}, 10, 5), b = polar({2, 3}, 18, 12);
        const auto lines = addMandalaLine(c, a, b, style(), true);
        const int first = lines[0]->FMandalaID;
        const auto mirrored = mirrorMandalaItem(c, *lines[0]);
        ASSERT_EQ(mirrored.size(), size_t(N)) << N;
        EXPECT_NE(mirrored[0]->FMandalaID, first);
        // The middle line of section 0 lies at 180 / N degrees.
        const float middle = 180.0f / float(N);
        TKV_Path* image = nullptr;
        // The original group was added without selecting anything, so the one selected shape is
        // the mirror image of the member passed in.
        for (TKV_Path* s : mirrored)
            if (s->FSelected) image = s;
        ASSERT_NE(image, nullptr) << N;
        // Mirroring turns angle w into 2 * middle - w. For six sections 5 becomes 55 and 12
        // becomes 48; for two they become 175 and 168.
        expectNear(image->FStartPt, polar({2, 3}, 10, 2 * middle - 5));
        expectNear(image->FEndPt, polar({2, 3}, 18, 2 * middle - 12));
        EXPECT_EQ(image->FColor, 0xFF00FF00u);
    }
}

TEST(Mandala, MirrorOfAnArcAndOfADot) {
    Drawing d;
    const TMandalaContext c = context(d);
    auto tmpl = newShape(50);
    // A quarter of a small circle of radius 3 whose centre lies 20 out at 10 degrees, so it is
    // away from the mandala centre.
    tmpl->drawArcPath(polar({0, 0}, 20, 10), {3, 3}, polar({0, 0}, 20, 10) + TPointF{3, 0},
                      polar({0, 0}, 20, 10) + TPointF{0, 3}, 90);
    const auto arcs = addMandalaArc(c, *tmpl, true);
    ASSERT_EQ(arcs.size(), 6u);
    const auto mirrored = mirrorMandalaItem(c, *arcs[0]);
    ASSERT_EQ(mirrored.size(), 6u);
    // A mirror image runs the other way round, so the sweep changes its sign. The arc's centre
    // goes from 10 to 2 * 30 - 10 = 50 degrees.
    EXPECT_NEAR(mirrored[0]->FSweepAngle, -90.0f, 1e-3);
    expectNear(mirrored[0]->FCenter, polar({0, 0}, 20, 50));
    TKV_Path* dotShape = d.add(dot({5, 1}, 0));
    // The group data are set by hand so that the dot counts as a member and the empty result comes
    // from its shape type.
    dotShape->FMandalaID = 99;
    dotShape->FNumMandalaSections = 6;
    EXPECT_TRUE(mirrorMandalaItem(c, *dotShape).empty()) << "no rule for dots";
}

TEST(Mandala, FreePathMembersFollowRotation) {
    Drawing d;
    auto path = newShape(0);
    path->FData.moveTo({20, -1});
    path->FData.lineTo({24, -1});
    path->FData.lineTo({24, 1});
    path->FData.closePath();
    TKV_Path* m = d.add(std::move(path));
    // Taken after the shape is in the document, so the group id differs from the shape's own.
    m->FMandalaID = d.doc.getNextID();
    m->FNumMandalaSections = 4;
    m->FMandalaSectionID = 0;
    // Three members made anew from the first, each turned by its sections.
    const TMandalaContext c = context(d, {0, 0}, 4);
    const auto made = updateMandalaReplicas(c, *m, false);
    // Only section 0 exists, so sections 1, 2 and 3 are made.
    ASSERT_EQ(made.size(), 3u);
    const TPointF centre = m->GetCenter();
    for (TKV_Path* s : made) {
        // The expected turn is taken from the member's own section, so the test does not depend on
        // the order of the list.
        const int i = s->FMandalaSectionID;
        expectNear(s->GetCenter(), rotateByMandalaSections(4, i, {0, 0}, centre));
        const TRectF box = s->getBoundary(false);
        // Turned by 90 degrees the 4 x 2 box stands upright.
        if (i % 2 == 1) {
            // Only the quarter turns, sections 1 and 3, swap width and height; after the half turn
            // of section 2 the box is again 4 wide and 2 high.
            EXPECT_NEAR(box.Bottom - box.Top, 4.0f, 1e-3) << i;
        }
    }
}

TEST(Mandala, CircleTemplate) {
    const std::vector<float> relative = parseMandalaCircleTemplate(QStringLiteral("5 10 10 15 20 30"), true);
    EXPECT_EQ(relative, (std::vector<float>{5, 15, 25, 40, 60, 90}));
    const std::vector<float> plain = parseMandalaCircleTemplate(QStringLiteral("5 10 10 15 20 30"), false);
    EXPECT_EQ(plain, (std::vector<float>{5, 10, 10, 15, 20, 30}));
    // Commas and blanks both separate numbers. The x and the -3 are dropped and do not enter the
    // sum, so 2.5 is added to 5 and gives 7.5.
    EXPECT_EQ(parseMandalaCircleTemplate(QStringLiteral("5,x, -3  2.5,"), true), (std::vector<float>{5, 7.5f}));
    EXPECT_TRUE(parseMandalaCircleTemplate(QString(), true).empty());
}
