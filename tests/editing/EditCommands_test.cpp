// Drawing order, template conversions, arcs to Bezier curves, extending or
// trimming two lines, and the boundary rectangle.
#include "editing/uEditCommands.h"

#include "EditCommandsFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace editing_test;

namespace {

// Raw pointers in document order, so comparing two such vectors checks identity and position, not
// geometry.
std::vector<TKV_Path*> shapesOf(const Drawing& d) { return d.doc.shapes(); }

TShapeStyle boundaryStyle() {
    TShapeStyle s;
    s.PalletIndex = 37;
    s.Color = 0xFF123456u;
    s.Thickness = 0.5f;
    s.Dash = TStrokeDash::Dash;
    return s;
}

} // namespace

// ---- Drawing order ------------------------------------------------------------------------

TEST(DrawingOrder, SendingTwoShapesToTheBackPutsTheLaterOneFirst) {
    Drawing d;
    TKV_Path* x = d.addLine({0, 0}, {1, 0});
    TKV_Path* a = d.addLine({0, 1}, {1, 1});
    TKV_Path* y = d.addLine({0, 2}, {1, 2});
    TKV_Path* b = d.addLine({0, 3}, {1, 3});
    // The result is as if each shape moved to the first place in turn: a goes first, then b goes
    // in front of it. The shapes left out, x and y, keep their own order.
    EXPECT_TRUE(sendShapesToBack(d.doc, {a, b}));
    EXPECT_EQ(shapesOf(d), (std::vector<TKV_Path*>{b, a, x, y}));
    // The return value tells whether the order changed, so an empty selection gives false.
    EXPECT_FALSE(sendShapesToBack(d.doc, {}));
    EXPECT_FALSE(sendShapesToBack(d.doc, {b})) << "already first: the order stays";
}

TEST(DrawingOrder, BringingToFrontKeepsTheRelativeOrderAndTakesWholeMandalaGroups) {
    Drawing d;
    TKV_Path* a = d.addLine({0, 0}, {1, 0});
    TKV_Path* m1 = d.addLine({0, 1}, {1, 1});
    TKV_Path* x = d.addLine({0, 2}, {1, 2});
    TKV_Path* m2 = d.addLine({0, 3}, {1, 3});
    TKV_Path* y = d.addLine({0, 4}, {1, 4});
    // The shared id makes m1 and m2 one group although x lies between them. The call below names
    // only m2, and m1 has to come along.
    m1->FMandalaID = m2->FMandalaID = 8;
    EXPECT_TRUE(bringShapesToFront(d.doc, {a, m2}));
    EXPECT_EQ(shapesOf(d), (std::vector<TKV_Path*>{x, y, a, m1, m2}));
    EXPECT_FALSE(bringShapesToFront(d.doc, {m2})) << "its group is last already";
    EXPECT_EQ(shapesOf(d), (std::vector<TKV_Path*>{x, y, a, m1, m2}));
}

// ---- Arcs ---------------------------------------------------------------------------------

TEST(ArcToBezier, ATwoHundredDegreeArcBecomesThreeCurvesTwoOfThemNew) {
    Drawing d;
    d.doc.addLayer(-1, QString(), true);
    TKV_Path* a = d.add(arc({0, 0}, 10, {10, 0}, 200, 0));
    const int id = a->FID;
    // Read after the arc has taken its id, so the new pieces are expected at last + 1 and last +
    // 2.
    const int last = d.doc.FLastID;
    // The result counts converted arcs, not the curves made from them: one arc gives 1 here
    // although three shapes follow.
    EXPECT_EQ(convertArcsToBezier(d.doc, {a}, 1, contextOf(d)), 1);
    ASSERT_EQ(d.doc.count(), 3);
    std::set<int> ids;
    for (const TKV_Path* s : d.doc) {
        EXPECT_EQ(s->FShapeType, ShapeTypes::Bezier);
        EXPECT_NEAR(calcDistance(s->FStartPt, {0, 0}), 10.0f, 1e-3);
        EXPECT_NEAR(calcDistance(s->FEndPt, {0, 0}), 10.0f, 1e-3);
        // Each piece spans 200 / 3 degrees of the circle.
        const float chord = calcDistance(s->FStartPt, s->FEndPt);
        // Chord = 2 * r * sin(angle / 2): 200 / 3 is 66.67 degrees, half of that 33.33, which
        // gives about 10.99 for radius 10.
        EXPECT_NEAR(chord, 2 * 10 * std::sin(200.0 / 3.0 / 2.0 * M_PI / 180.0), 1e-3);
        ids.insert(s->FID);
    }
    // A set drops duplicates, so this also fails if two pieces share an id.
    EXPECT_EQ(ids, (std::set<int>{id, last + 1, last + 2}));
    EXPECT_EQ(d.doc.items(0)->FID, id) << "the arc itself is the last piece, in its place";
    EXPECT_EQ(d.doc.items(1)->FLayerID, 1) << "the new pieces go onto the active layer";
    EXPECT_TRUE(near(d.doc.items(1)->FStartPt, {10, 0}, 1e-3f)) << "the first piece starts where the arc did";
    EXPECT_TRUE(near(d.doc.items(0)->FEndPt, rotatePointAroundCenter({10, 0}, {0, 0}, 200), 1e-3f));
}

TEST(ArcToBezier, AQuarterArcIsConvertedInPlaceKeepingItsRecords) {
    Drawing d;
    TKV_Path* a = d.addWithRecords(arc({0, 0}, 10, {10, 0}, 90, 0));
    // At y = 5 a circle of radius 10 has x = 8.66, within this line's span. The line is added
    // second, so its records are calculated against the arc already there.
    d.addWithRecords(line({-5, 5}, {15, 5}, 0));
    const int records = d.list.count();
    ASSERT_GT(records, 0);
    EXPECT_EQ(convertArcsToBezier(d.doc, {a}, 0, contextOf(d)), 1);
    EXPECT_EQ(d.doc.count(), 2);
    EXPECT_EQ(a->FShapeType, ShapeTypes::Bezier);
    EXPECT_EQ(d.list.count(), records);
    auto l = line({0, 0}, {1, 1}, 0);
    EXPECT_EQ(convertArcsToBezier(d.doc, {l.get()}, 0, contextOf(d)), 0) << "only arcs count";
}

// ---- Boundary -------------------------------------------------------------------------------

TEST(Boundary, FourLinesAroundTheBoxGrownByTheMargin) {
    Drawing d;
    const int last = d.doc.FLastID;
    // A margin of 5 grows the box on every side: x from 0..10 to -5..15, y from 0..5 to -5..10.
    const std::vector<TKV_Path*> lines = addBoundaryLines(d.doc, {0, 0, 10, 5}, 5, boundaryStyle(), 0);
    ASSERT_EQ(lines.size(), 4u);
    const TPointF corners[] = {{-5, -5}, {15, -5}, {15, 10}, {-5, 10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(lines[i]->FStartPt, corners[i]));
        EXPECT_TRUE(near(lines[i]->FEndPt, corners[(i + 1) % 4]));
        EXPECT_EQ(lines[i]->FID, last + 1 + i);
        EXPECT_EQ(lines[i]->FPalletIndex, 37);
        EXPECT_EQ(lines[i]->FColor, 0xFF123456u);
        EXPECT_FALSE(lines[i]->FSelected);
    }
    EXPECT_EQ(d.list.count(), 0) << "the boundary gets no records";
}

// ---- Templates ------------------------------------------------------------------------------

TEST(ConvertToPath, JoinedLinesBecomeOneClosedTemplateAndFreePathsStay) {
    Drawing d;
    TKV_Path* a = d.addWithRecords(line({0, 0}, {10, 0}, 0));
    TKV_Path* b = d.addWithRecords(line({10, 0}, {10, 10}, 0));
    TKV_Path* c = d.addWithRecords(line({10, 10}, {0, 0}, 0));
    TKV_Path* free = d.add(freePath({20, 20}, {30, 30}, 0));
    // Without records at this point, the final check for an empty list would prove nothing.
    ASSERT_GT(d.list.count(), 0);
    std::vector<const TKV_Path*> handedOver;
    // The callback receives the shapes that are about to go, here the three lines but not the free
    // path. With the first flag false the sources are removed; the next test passes true and keeps
    // them.
    const TConvertToPathResult r = convertSelectionToPath(
        d.doc, d.list, {a, b, c, free}, TShapeStyle{}, false, 0, TMandalaJoin{},
        [&](const std::vector<TKV_Path*>& going) { handedOver.insert(handedOver.end(), going.begin(), going.end()); });
    ASSERT_TRUE(r.Converted);
    ASSERT_TRUE(r.Template);
    EXPECT_EQ(r.Template->FShapeType, ShapeTypes::Other);
    EXPECT_TRUE(r.Template->fillPath()) << "the chain returns to its start: closed";
    EXPECT_TRUE(r.Template->FSelected);
    EXPECT_EQ(handedOver.size(), 3u);
    // Four shapes, less three joined lines, plus one template.
    ASSERT_EQ(d.doc.count(), 2);
    EXPECT_EQ(d.doc.items(0), free) << "a free path, which the template leaves out, stays";
    EXPECT_EQ(d.list.count(), 0);
}

TEST(ConvertToPath, KeepingTheShapesOnlyAddsTheTemplate) {
    Drawing d;
    TKV_Path* a = d.addLine({0, 0}, {10, 0});
    const TConvertToPathResult r = convertSelectionToPath(d.doc, d.list, {a}, TShapeStyle{}, true, 0, TMandalaJoin{});
    ASSERT_TRUE(r.Template);
    EXPECT_EQ(d.doc.count(), 2);
    EXPECT_EQ(d.doc.items(0), a);
}

TEST(ConvertToPath, InMandalaModeTheTemplateIsCopiedIntoEverySection) {
    Drawing d;
    TKV_Path* a = d.addLine({10, 0}, {20, 0});
    TMandalaJoin mandala;
    mandala.MandalaMode = true;
    mandala.NumSections = 4;
    const TConvertToPathResult r = convertSelectionToPath(d.doc, d.list, {a}, TShapeStyle{}, false, 0, mandala);
    EXPECT_TRUE(r.Converted);
    // In mandala mode Converted can be true while Template is null, so a caller has to take the
    // new shapes from MandalaCopies.
    EXPECT_EQ(r.Template, nullptr);
    EXPECT_EQ(r.MandalaCopies.size(), 4u);
    EXPECT_EQ(d.doc.count(), 4) << "the line went, four copies came";
}

TEST(SeparateTemplate, AFreePathSplitsIntoLinesInItsOwnStyle) {
    Drawing d;
    d.doc.addLayer(-1, QString(), true);
    TKV_Path* t = d.add(freePath({0, 0}, {10, 10}, 0));
    // No style is passed to the conversion, so this colour can reach the new lines only through
    // the template.
    t->FColor = 0xFF00FF00u;
    TKV_Path* other = d.addLine({50, 50}, {60, 50});
    // Only the template counts in the result; the plain line is passed along and ignored.
    EXPECT_EQ(separateTemplatesIntoShapes(d.doc, {t, other}, 1, TMandalaJoin{}, contextOf(d)), 1);
    ASSERT_EQ(d.doc.count(), 4) << "three sides drawn as lines, and the untouched line";
    // Starts at 1 because the template has left the list and the untouched line now holds index 0.
    for (int i = 1; i < 4; ++i) {
        const TKV_Path* s = d.doc.items(i);
        EXPECT_EQ(s->FShapeType, ShapeTypes::Line);
        EXPECT_TRUE(s->FSelected);
        EXPECT_EQ(s->FLayerID, 1);
        EXPECT_EQ(s->FColor, 0xFF00FF00u);
    }
    // Both shapes were added without records, so any record found here comes from the conversion
    // itself.
    EXPECT_GT(d.list.count(), 0) << "the new lines meet at their corners";
}
