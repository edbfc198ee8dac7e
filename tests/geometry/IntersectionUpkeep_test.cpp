// Keeping the document's intersection list current shape by shape, the
// contact pass, the shapes that meet a shape, direction and angle, and the
// mandala shapes' records.
#include "geometry/uIntersectionGrowth.h"
#include "geometry/uIntersectionUpkeep.h"

#include "common/ShapeFixtures.h"
#include "editing/uSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace shape_test;

// A document with layer 0 and the shapes added to it.
struct Drawing {
    // The shapes belong to this document; the intersection list names them by plain pointer, which
    // is why the tests can tell a record's partners apart by comparing addresses.
    TShapeList doc{nullptr, QStringLiteral("en")};
    TIntersections list;

    // Moves the shape into the document and looks it up again by the value that add returns. The
    // pointer handed back stays the test's handle on the shape after its ShapePtr has been given
    // away.
    TKV_Path* add(ShapePtr s, int layer = 0) { return doc.items(doc.add(std::move(s), layer)); }
    // Calculates for each shape in document order, so a pair is met twice, once from either side.
    // The exact counts the tests expect afterwards, such as three for three lines crossing each
    // other, hold because the second meeting adds no record.
    void calcAll() {
        for (TKV_Path* s : doc) calcIntersectionsOfPath(doc, list, *s);
    }
};

// The tolerance applies to X and Y separately, so a point may be off by tol in both at once. A
// tolerance of 0 asks for equal coordinates.
void expectPoint(TPointF actual, TPointF expected, float tol, const std::string& what) {
    EXPECT_NEAR(actual.X, expected.X, tol) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tol) << what;
}

} // namespace

// ---- Upkeep -------------------------------------------------------------------------------------

TEST(IntersectionUpkeep, RecordsOfTwoLinesByLayout) {
    struct Expected {
        TPointF point;
        bool crossing;
    };
    // Line a is the partner already in the document, line b the shape that is calculated. An empty
    // expected list means that the pair must leave no record.
    struct Case {
        const char* name;
        TPointF a1, a2, b1, b2;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"X crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, {{{5, 5}, true}}},
        // Ends 0.03 apart: the contact pass's record at their midpoint.
        {"ends within 0.05", {0, 0}, {10, 0}, {10.03f, 0}, {20, 5}, {{{10.015f, 0}, false}}},
        {"ends 0.06 apart", {0, 0}, {10, 0}, {10.06f, 0}, {20, 5}, {}},
        // Touching exactly: the finder's crossing; 0.02 short: the contact pass's foot.
        {"end touching the middle of a line", {0, 0}, {10, 0}, {5, 0}, {5, 10}, {{{5, 0}, true}}},
        {"end 0.02 beside the middle of a line", {0, 0}, {10, 0}, {5, 0.02f}, {5, 10}, {{{5, 0}, true}}},
        // The end lies 0.0499 beside the line, its foot 0.007 from the line's
        // end, and 0.0504 from that end: neither a T contact nor end to end.
        {"end beside a line, foot within 0.008 of its end", {0, 0}, {10, 0}, {9.993f, 0.0499f}, {9.993f, 10}, {}},
    };
    for (const Case& c : cases) {
        Drawing d;
        TKV_Path* a = d.add(line(c.a1, c.a2, 1));
        TKV_Path* b = d.add(line(c.b1, c.b2, 2));
        // Calculating for b alone fixes the roles in the record: b is named first with ID 2, and
        // a, the partner it was held against, second with ID 1.
        calcIntersectionsOfPath(d.doc, d.list, *b);
        // This has to stop the test on a mismatch, because the loop below uses the list's index to
        // read the expected records.
        ASSERT_EQ(d.list.count(), static_cast<int>(c.expected.size())) << c.name;
        for (int k = 0; k < d.list.count(); ++k) {
            const TIntersection* r = d.list.items(k);
            expectPoint(r->FPoint, c.expected[k].point, 1e-5f, c.name);
            EXPECT_EQ(r->FIsCrossing, c.expected[k].crossing) << c.name;
            EXPECT_EQ(r->FPath1, b) << c.name;
            EXPECT_EQ(r->FPath2, a) << c.name;
            EXPECT_EQ(r->FPathID1, 2) << c.name;
            EXPECT_EQ(r->FPathID2, 1) << c.name;
        }
    }
}

TEST(IntersectionUpkeep, MovingALineLeavesExactlyTheNewCrossing) {
    Drawing d;
    TKV_Path* a = d.add(line({0, 0}, {10, 10}, 1));
    TKV_Path* b = d.add(line({0, 10}, {10, 0}, 2));
    calcIntersectionsOfPath(d.doc, d.list, *b);
    ASSERT_EQ(d.list.count(), 1);

    // The record at (5, 5) goes before the line is redrawn. The single record counted afterwards
    // can then be nothing but the crossing at the new place.
    removeIntersectionsOfPath(d.list, b);
    // The redrawn line runs along x + y = 4 and meets the diagonal y = x at (2, 2).
    b->drawLinePath({0, 4}, {4, 0});
    calcIntersectionsOfPath(d.doc, d.list, *b);
    ASSERT_EQ(d.list.count(), 1);
    expectPoint(d.list.items(0)->FPoint, {2, 2}, 1e-5f, "new crossing");
    EXPECT_TRUE(d.list.items(0)->FIsCrossing);
    EXPECT_EQ(d.list.items(0)->FPath2, a);
}

// Line b has two kinds of record here: the crossing with the first line at (5, 5) and the end
// shared with the third line at (10, 0). Repeating the calculation must recognise both, without a
// removal in between.
TEST(IntersectionUpkeep, CalculatingTwiceAddsNothing) {
    Drawing d;
    d.add(line({0, 0}, {10, 10}, 1));
    TKV_Path* b = d.add(line({0, 10}, {10, 0}, 2));
    d.add(line({10, 0}, {20, 0}, 3)); // end to end with b
    calcIntersectionsOfPath(d.doc, d.list, *b);
    const int first = d.list.count();
    EXPECT_EQ(first, 2);
    calcIntersectionsOfPath(d.doc, d.list, *b);
    EXPECT_EQ(d.list.count(), first);
}

TEST(IntersectionUpkeep, NothingDuringADragOrAHandleEdit) {
    // Each state sets one of the two flags, the drag first and the handle edit second, so either
    // flag alone has to be enough to hold the calculation back.
    const TIntersectionUpkeepState dragging{true, false}, editingHandle{false, true};
    for (TIntersectionUpkeepState state : {dragging, editingHandle}) {
        Drawing d;
        d.add(line({0, 0}, {10, 10}, 1));
        TKV_Path* b = d.add(line({0, 10}, {10, 0}, 2));
        // Without the state argument these same two lines give a record at (5, 5), as the layout
        // test shows, so the empty list is the state's doing.
        calcIntersectionsOfPath(d.doc, d.list, *b, state);
        EXPECT_TRUE(d.list.isEmpty());
    }
}

// The rule is not symmetric for hidden layers: the partner's layer must be visible, while the
// shape being calculated may itself lie on a hidden one. An independent layer on either side
// limits the pair to shapes of that same layer.
TEST(IntersectionUpkeep, LayersDecideThePartners) {
    struct Case {
        const char* name;
        int layerOfShape;
        int layerOfPartner;
        int expected;
    };
    // Layer 1 hidden, layer 2 independent, layer 3 plain.
    const Case cases[] = {
        {"partner on a hidden layer", 0, 1, 0},
        {"shape on a hidden layer, partner visible", 1, 0, 1},
        {"shape on an independent layer, partner elsewhere", 2, 0, 0},
        {"partner on an independent layer", 0, 2, 0},
        {"both on the same independent layer", 2, 2, 1},
        {"two plain layers", 0, 3, 1},
        {"partner on a layer the document lacks (hidden)", 0, 9, 0},
    };
    for (const Case& c : cases) {
        Drawing d;
        d.doc.addLayer(1, QStringLiteral("Hidden"), false);
        d.doc.addLayer(2, QStringLiteral("Independent"), true);
        // Independence is set apart from visibility. Layer 2 stays visible, so where a pair with
        // it gives nothing, the independence is the cause and not hiding.
        d.doc.SetIsIndependentLayer(2, true);
        d.doc.addLayer(3, QStringLiteral("Plain"), true);
        d.add(line({0, 0}, {10, 10}, 1), c.layerOfPartner);
        TKV_Path* shape = d.add(line({0, 10}, {10, 0}, 2), c.layerOfShape);
        // Calculating for the shape alone keeps the two roles apart. Running the partner as well
        // would blur the hidden cases, since a hidden shape finds a visible partner but not the
        // other way round.
        calcIntersectionsOfPath(d.doc, d.list, *shape);
        EXPECT_EQ(d.list.count(), c.expected) << c.name;
    }
}

TEST(IntersectionUpkeep, HolesTextsFreePathsAndDimensionLinesTakeNoPart) {
    struct Case {
        const char* name;
        std::function<void(TKV_Path&)> change;
    };
    const std::vector<Case> cases = {
        {"stitching hole", [](TKV_Path& s) { s.FShapeType = ShapeTypes::StitchHole; }},
        {"text", [](TKV_Path& s) { s.FShapeType = ShapeTypes::Text; }},
        {"free path", [](TKV_Path& s) { s.FShapeType = ShapeTypes::Other; }},
        {"dimension line", [](TKV_Path& s) { s.FIsDimensionLine = true; }},
    };
    for (const Case& c : cases) {
        // Each exclusion is tried on both sides of the pair, because the calculated shape and its
        // partner could be filtered at different places.
        for (bool asShape : {true, false}) {
            Drawing d;
            TKV_Path* a = d.add(line({0, 0}, {10, 10}, 1));
            TKV_Path* b = d.add(line({0, 10}, {10, 0}, 2));
            // The change is made after the lines are drawn, so their geometry still crosses at (5,
            // 5). An empty list can therefore come from the changed type or flag alone.
            c.change(asShape ? *b : *a);
            calcIntersectionsOfPath(d.doc, d.list, *b);
            EXPECT_TRUE(d.list.isEmpty()) << c.name << (asShape ? " as the shape" : " as the partner");
        }
    }
}

TEST(IntersectionUpkeep, PartnersInDocumentOrderFinderRecordsBeforeContacts) {
    Drawing d;
    // The partner that is crossed stands before the touching one in the document, and its record
    // must come first. The shape runs along x + y = 20 and so meets y = 5 at x = 15.
    TKV_Path* crossed = d.add(line({0, 5}, {20, 5}, 1));
    TKV_Path* touching = d.add(line({20.02f, 0}, {30, 0}, 2)); // end to end with the shape's start
    TKV_Path* shape = d.add(line({20, 0}, {10, 10}, 3));
    calcIntersectionsOfPath(d.doc, d.list, *shape);
    ASSERT_EQ(d.list.count(), 2);
    EXPECT_EQ(d.list.items(0)->FPath2, crossed);
    expectPoint(d.list.items(0)->FPoint, {15, 5}, 1e-5f, "crossing");
    EXPECT_TRUE(d.list.items(0)->FIsCrossing);
    EXPECT_EQ(d.list.items(1)->FPath2, touching);
    expectPoint(d.list.items(1)->FPoint, {20.01f, 0}, 1e-5f, "midpoint of the ends");
    EXPECT_FALSE(d.list.items(1)->FIsCrossing);

    // One partner with both: a Bezier that starts 0.03 from the line's end and
    // then crosses the line. The finder's crossing comes before the contact.
    Drawing e;
    TKV_Path* base = e.add(line({0, 0}, {10, 0}, 1));
    // Between its ends the curve has Y = 0 where 7t² - 12t + 4 = 0, at t of about 0.453, which
    // puts the crossing near X = 7. That is far enough from the ends at 10 and 10.03 for the
    // contact there to be recorded as well.
    TKV_Path* curve = e.add(bezier({10.03f, 0}, {10, -8}, {3, 8}, {3, 6}, 2));
    calcIntersectionsOfPath(e.doc, e.list, *curve);
    ASSERT_EQ(e.list.count(), 2);
    EXPECT_TRUE(e.list.items(0)->FIsCrossing);
    EXPECT_NEAR(e.list.items(0)->FPoint.Y, 0.0f, 1e-4f);
    EXPECT_GT(e.list.items(0)->FPoint.X, 3.0f);
    EXPECT_LT(e.list.items(0)->FPoint.X, 10.0f);
    EXPECT_FALSE(e.list.items(1)->FIsCrossing);
    expectPoint(e.list.items(1)->FPoint, {10.015f, 0}, 1e-5f, "contact of the ends");
    EXPECT_EQ(e.list.items(1)->FPath2, base);
}

// The three lines meet in pairs at (5, 5), (2, 2) and (8, 2). Removal returns the number of
// records it took out: two for a, and zero when nothing of a is left.
TEST(IntersectionUpkeep, RemovalKeepsOtherRecordsInOrder) {
    Drawing d;
    TKV_Path* a = d.add(line({0, 0}, {10, 10}, 1));
    TKV_Path* b = d.add(line({0, 10}, {10, 0}, 2));
    TKV_Path* c = d.add(line({0, 2}, {10, 2}, 3));
    d.calcAll();
    const int all = d.list.count();
    ASSERT_EQ(all, 3); // a-b, a-c, b-c, each once
    EXPECT_EQ(removeIntersectionsOfPath(d.list, a), 2);
    ASSERT_EQ(d.list.count(), 1);
    // Either naming order is accepted, since this test is about which pair survives and not about
    // which of the two was calculated first.
    EXPECT_TRUE((d.list.items(0)->FPath1 == b && d.list.items(0)->FPath2 == c) ||
                (d.list.items(0)->FPath1 == c && d.list.items(0)->FPath2 == b));
    EXPECT_EQ(removeIntersectionsOfPath(d.list, a), 0);
}

// Records point at shapes, so any record still naming a after the deletion would refer to a shape
// the document no longer holds. The survivor must be the record of b and c at (8, 2).
TEST(IntersectionUpkeep, DeletingAShapeTakesItsRecordsFirst) {
    Drawing d;
    TKV_Path* a = d.add(line({0, 0}, {10, 10}, 1));
    TKV_Path* b = d.add(line({0, 10}, {10, 0}, 2));
    TKV_Path* c = d.add(line({0, 2}, {10, 2}, 3));
    d.calcAll();
    ASSERT_EQ(d.list.count(), 3);
    deleteShapeWithIntersections(d.doc, d.list, a);
    EXPECT_EQ(d.doc.count(), 2);
    ASSERT_EQ(d.list.count(), 1);
    for (const TIntersection* r : d.list) {
        EXPECT_TRUE(r->FPath1 == b || r->FPath1 == c);
        EXPECT_TRUE(r->FPath2 == b || r->FPath2 == c);
    }
    // This line is owned by the test and was never added, so neither the shapes nor the records
    // may change when it is passed for deletion.
    auto stranger = line({0, 0}, {1, 1}, 9);
    deleteShapeWithIntersections(d.doc, d.list, stranger.get()); // not in the document: nothing
    EXPECT_EQ(d.doc.count(), 2);
    EXPECT_EQ(d.list.count(), 1);
}

// ---- Contact pass --------------------------------------------------------------------------------

TEST(ContactPass, ContactsOfAPair) {
    struct Expected {
        TPointF point;
        bool crossing;
    };
    // The shapes are made by functions because a ShapePtr is handed on by moving; each case builds
    // its own pair when it runs. The points in found stand for what the finder has already
    // reported for the pair.
    struct Case {
        const char* name;
        std::function<ShapePtr()> first;
        std::function<ShapePtr()> second;
        std::vector<TPointF> found;
        std::vector<Expected> expected;
    };
    // Two ends close together give a record at their midpoint that is no crossing: (10 + 10.03) /
    // 2 = 10.015. An end beside the middle of a line gives the foot on the line, marked as a
    // crossing. That second rule holds for lines only, so an arc or Bezier as the touched shape
    // gives nothing. A point already found near the ends suppresses the contact, which keeps one
    // meeting from being listed twice.
    const std::vector<Case> cases = {
        {"lines 0.03 apart", [] { return line({0, 0}, {10, 0}); }, [] { return line({10.03f, 0}, {20, 0}, 2); },
         {}, {{{10.015f, 0}, false}}},
        {"lines 0.06 apart", [] { return line({0, 0}, {10, 0}); }, [] { return line({10.06f, 0}, {20, 0}, 2); },
         {}, {}},
        {"a found point near the ends", [] { return line({0, 0}, {10, 0}); },
         [] { return line({10.03f, 0}, {20, 0}, 2); }, {{10.0f, 0.01f}}, {}},
        {"Bezier end 0.02 beside the middle of a line", [] { return line({0, 0}, {10, 0}); },
         [] { return bezier({5, 0.02f}, {5, 5}, {8, 8}, {12, 10}, 2); }, {}, {{{5, 0}, true}}},
        {"the same, the line second", [] { return bezier({5, 0.02f}, {5, 5}, {8, 8}, {12, 10}, 2); },
         [] { return line({0, 0}, {10, 0}); }, {}, {{{5, 0}, true}}},
        // The arc about (0, 0) of radius 5 from (5, 0) to (0, 5) has its middle
        // at (3.5355, 3.5355); the Bezier starts 0.02 outside it.
        {"Bezier end beside the middle of an arc", [] { return arc({0, 0}, 5, 0, 90); },
         [] { return bezier({3.5497f, 3.5497f}, {6, 6}, {8, 8}, {12, 10}, 2); }, {}, {}},
        {"Bezier end beside the middle of another Bezier",
         [] { return bezier({0, 0}, {3, 0}, {7, 0}, {10, 0}); },
         [] { return bezier({5, 0.02f}, {5, 5}, {8, 8}, {12, 10}, 2); }, {}, {}},
        {"foot within 0.008 of the line's own end", [] { return line({0, 0}, {10, 0}); },
         [] { return line({9.993f, 0.0499f}, {9.993f, 10}, 2); }, {}, {}},
        {"ellipse", [] { return circle({0, 0}, 10); }, [] { return line({5.02f, 0}, {20, 0}, 2); }, {}, {}},
    };
    for (const Case& c : cases) {
        ShapePtr a = c.first();
        ShapePtr b = c.second();
        TIntersections target;
        // The pass is called directly, without the finder, so the target holds contacts and
        // nothing else. This is why a Bezier and a line can be tested in both orders here.
        addEndContactIntersections(*a, *b, c.found, target);
        ASSERT_EQ(target.count(), static_cast<int>(c.expected.size())) << c.name;
        for (int k = 0; k < target.count(); ++k) {
            expectPoint(target.items(k)->FPoint, c.expected[k].point, 1e-4f, c.name);
            EXPECT_EQ(target.items(k)->FIsCrossing, c.expected[k].crossing) << c.name;
            EXPECT_EQ(target.items(k)->FPath1, a.get()) << c.name << ": the first shape is always named first";
        }
    }
}

TEST(ContactPass, OnlyLinesArcsAndBeziers) {
    // A dot, text, free path or hole whose end point touches a line's end: no record.
    for (const QString& type : {ShapeTypes::Dot, ShapeTypes::Text, ShapeTypes::Other, ShapeTypes::StitchHole,
                                ShapeTypes::Ellipse}) {
        auto a = line({0, 0}, {10, 0});
        auto b = line({10, 0}, {20, 0}, 2);
        // Only the type is overwritten. The end points still coincide at (10, 0), so the type must
        // be what keeps the pair from a record.
        b->FShapeType = type;
        TIntersections target;
        // The list of found points is empty, so no contact can be dropped on account of one. Both
        // argument orders are run into the same target, and a record from either would show.
        addEndContactIntersections(*a, *b, TIntersectionList{}, target);
        addEndContactIntersections(*b, *a, TIntersectionList{}, target);
        EXPECT_TRUE(target.isEmpty()) << type.toStdString();
    }
}

// ---- Helpers --------------------------------------------------------------------------------------

TEST(IntersectionHelpers, CollectIntersectingShapes) {
    Drawing d;
    TKV_Path* centre = d.add(line({0, 0}, {10, 0}, 1));
    TKV_Path* endToEnd = d.add(line({10, 0}, {10, 10}, 2));
    TKV_Path* tContact = d.add(line({5, 0}, {5, -10}, 3));
    TKV_Path* crossing = d.add(line({2, -3}, {2, 3}, 4));
    // This line meets none of the others and has no record; it would raise the counts below if
    // shapes were gathered from the document instead of the list.
    d.add(line({50, 50}, {60, 60}, 5));
    d.calcAll();

    std::vector<TKV_Path*> connected;
    collectIntersectingShapes(d.list, centre, connected, false);
    EXPECT_EQ(connected, std::vector<TKV_Path*>{endToEnd});

    // The vector starts with a shape that will be found again. Results are appended to what is
    // there, and a shape already present is not added twice, giving 3 entries and not 4.
    std::vector<TKV_Path*> all{endToEnd};
    collectIntersectingShapes(d.list, centre, all, true);
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], endToEnd); // kept, not repeated
    EXPECT_NE(std::find(all.begin(), all.end(), tContact), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), crossing), all.end());

    std::vector<TKV_Path*> withShape;
    // The shape itself goes in first, followed by its three partners, which makes 4. A null shape
    // adds nothing and leaves the vector as it was.
    addWithIntersectingShapes(d.list, withShape, centre);
    EXPECT_EQ(withShape.size(), 4u);
    EXPECT_EQ(withShape[0], centre);
    addWithIntersectingShapes(d.list, withShape, nullptr);
    EXPECT_EQ(withShape.size(), 4u);
}

// Y grows down the screen and angle 0 points down. The angles equal atan2(dy, dx) in degrees less
// 90: (2, 2) gives 45 - 90 = -45 and (-2, -2) gives -135 - 90 = -225, which is not brought back
// into one turn. Straight up is the exception, with 180 where that sum gives -180.
TEST(IntersectionHelpers, DirectionAndAngle) {
    struct Case {
        const char* name;
        TPointF from, to;
        TPointF direction;
        float angle;
    };
    const Case cases[] = {
        {"straight up the screen", {0, 0}, {0, -5}, {0, -1}, 180.0f},
        {"down the screen", {1, 1}, {1, 4}, {0, 1}, 0.0f},
        {"to the right", {0, 0}, {3, 0}, {1, 0}, -90.0f},
        {"to the left", {0, 0}, {-3, 0}, {-1, 0}, 90.0f},
        {"diagonal", {0, 0}, {2, 2}, {float(M_SQRT1_2), float(M_SQRT1_2)}, -45.0f},
        {"up and left", {0, 0}, {-2, -2}, {-float(M_SQRT1_2), -float(M_SQRT1_2)}, -225.0f},
        {"the same point", {4, 4}, {4, 4}, {0, 1}, 0.0f},
    };
    for (const Case& c : cases) {
        // The starting value matches no expected angle, so the function must write the angle even
        // when both points are the same, where it falls back to direction (0, 1) and angle 0.
        float angle = 999.0f;
        const TPointF dir = calcDirectionAndAngle(c.from, c.to, angle);
        expectPoint(dir, c.direction, 1e-6f, c.name);
        EXPECT_NEAR(angle, c.angle, 1e-4f) << c.name;
    }
}

TEST(IntersectionHelpers, MandalaShapesRecords) {
    Drawing d;
    TKV_Path* plain = d.add(line({0, 5}, {20, 5}, 1));
    TKV_Path* m1 = d.add(line({5, 0}, {5, 10}, 2));
    TKV_Path* m2 = d.add(line({15, 0}, {15, 10}, 3));
    TKV_Path* other = d.add(line({0, 8}, {20, 8}, 4));
    // Both verticals join one group before anything is calculated. They cross the two horizontals
    // at (5, 5), (15, 5), (5, 8) and (15, 8), so each record involves a member and clearing the
    // group empties the list.
    m1->FMandalaID = 7;
    m2->FMandalaID = 7;
    d.calcAll();
    ASSERT_EQ(d.list.count(), 4); // plain and other each cross m1 and m2
    clearMandalaIntersections(d.doc, d.list);
    EXPECT_TRUE(d.list.isEmpty());

    // The recalculation runs from the members' side, so a member is named first in each record,
    // whichever order the shapes have in the document.
    recalcMandalaIntersections(d.doc, d.list);
    EXPECT_EQ(d.list.count(), 4);
    for (const TIntersection* r : d.list) {
        EXPECT_TRUE(r->FPath1 == m1 || r->FPath1 == m2);
        EXPECT_TRUE(r->FPath2 == plain || r->FPath2 == other);
    }
    // Skipped while suspended: the records are only removed.
    recalcMandalaIntersections(d.doc, d.list, {true, false});
    EXPECT_TRUE(d.list.isEmpty());
}

// ---- Growth of the list as a project is read ------------------------------------------------

namespace {

// A crafter's drawing: chained outlines of lines, arcs and Beziers meeting
// end to end, circles over them, holes along the seam, a label, a huge frame
// over everything, a shape far off and one with no usable box, spread over
// a plain, a hidden and an independent layer.
std::vector<ShapePtr> patternShapes() {
    // Nothing here is random: two calls build equal shapes with equal IDs in the same order. The
    // comparisons below need this, as they fill two documents and match them by position and ID.
    // One call gives 6 x (12 + 2 + 8) + 3 = 135 shapes.
    std::vector<ShapePtr> out;
    int id = 1;
    for (int piece = 0; piece < 6; ++piece) {
        // The pieces stand in three columns, at X -40, 30 and 100, and two rows, at Y -30 and 30.
        // Negative coordinates are thus covered as well as positive ones.
        const float ox = 70.0f * float(piece % 3) - 40.0f, oy = 60.0f * float(piece / 3) - 30.0f;
        TPointF at{ox, oy};
        for (int i = 0; i < 12; ++i) {
            // Six steps lead right, three with Y rising by 6 and three with it falling, to 48
            // beyond the start. The other six lead back through the same corners, so the outline
            // closes on its first point and its two halves share their ends.
            const TPointF next = at + TPointF(i < 6 ? 8.0f : -8.0f, i % 6 < 3 ? 6.0f : -6.0f);
            switch (i % 3) {
            case 0: out.push_back(line(at, next, id++)); break;
            case 1: out.push_back(bezier(at, at + TPointF(2, 9), next + TPointF(-2, -9), next, id++)); break;
            default: {
                auto s = newShape(id++);
                const TPointF c = (at + next) / 2.0f;
                // A step of (8, 6) is 10 long, so the radius is 5 about the middle of the step.
                // Half a turn from the angle of the start point then ends at the next corner.
                const float r = calcDistance(at, next) / 2.0f;
                drawArcAt(*s, c, r, calcAngleOnCircle(c, at, {r, r}), 180.0f);
                out.push_back(std::move(s));
            }
            }
            at = next;
        }
        out.push_back(circle({ox + 20.0f, oy + 4.0f}, 14.0f, id++));
        out.push_back(circle({ox + 20.0f, oy + 4.0f}, 14.0f, id++));  // one lying on another
        for (int h = 0; h < 8; ++h) {
            auto hole = newShape(id++);
            hole->drawDotPath({ox + 3.0f * float(h), oy + 2.0f}, 0.5f);
            // The hole is drawn as a dot and then given the hole type. It takes part in no record,
            // but still occupies an index and an ID between the shapes that do.
            hole->FShapeType = ShapeTypes::StitchHole;
            out.push_back(std::move(hole));
        }
    }
    out.push_back(line({-100, -100}, {400, 300}, id++));    // across every cell
    out.push_back(line({5e6f, 5e6f}, {5e6f + 10, 5e6f}, id++));  // far off
    out.push_back(line({0, 0}, {std::nanf(""), 5}, id++));  // a box that is no number
    return out;
}

// One case is applied to two documents, so both functions must give the same result on every call;
// otherwise the documents would differ before any record is compared.
struct GrowthCase {
    const char* name;
    std::function<void(TShapeList&)> layers;
    std::function<int(int)> layerOf;  // by index in patternShapes()
};

} // namespace

// Read shape by shape, the grid gives exactly the records (points, shapes,
// kinds, order) that computing each shape against the whole document gives.
TEST(IntersectionGrowth, SameRecordsInTheSameOrderAsThePlainScan) {
    // In the second case multiples of 7 go to the hidden layer and the remaining multiples of 5 to
    // the independent one. Index 35 is both and ends up hidden, because 7 is tested first.
    const GrowthCase cases[] = {
        {"one layer", [](TShapeList&) {}, [](int) { return 0; }},
        {"hidden and independent layers",
         [](TShapeList& doc) {
             doc.addLayer(1, QStringLiteral("Hidden"), false);
             doc.addLayer(2, QStringLiteral("Independent"), true);
             doc.SetIsIndependentLayer(2, true);
         },
         [](int i) { return i % 7 == 0 ? 1 : i % 5 == 0 ? 2 : 0; }},
    };
    for (const GrowthCase& c : cases) {
        Drawing plain, grown;
        c.layers(plain.doc);
        c.layers(grown.doc);
        // The growth is set up while the document has its layers but no shapes, so every partner
        // it uses here has reached it through shapeAdded.
        TIntersectionGrowth growth(grown.doc, grown.list);
        std::vector<ShapePtr> a = patternShapes(), b = patternShapes();
        for (std::size_t i = 0; i < a.size(); ++i) {
            TKV_Path* p = plain.add(std::move(a[i]), c.layerOf(int(i)));
            // Each shape is calculated right after it is added, when the document holds just the
            // shapes before it. The growth on the other side sees the same sequence, which makes
            // the order of records comparable.
            calcIntersectionsOfPath(plain.doc, plain.list, *p);
            growth.shapeAdded(*grown.add(std::move(b[i]), c.layerOf(int(i))));
        }
        // Two empty lists would compare as equal, so the plain scan must first have produced a
        // fair number of records.
        ASSERT_GT(plain.list.count(), 20) << c.name;
        ASSERT_EQ(grown.list.count(), plain.list.count()) << c.name;
        for (int i = 0; i < plain.list.count(); ++i) {
            const TIntersection& p = *plain.list[i];
            const TIntersection& g = *grown.list[i];
            // Points are compared without a tolerance, since the grid may only narrow the choice
            // of partners and not alter how a pair is worked out. Shapes are compared by ID
            // because the two documents hold separate objects.
            EXPECT_TRUE(g.FPoint.identicalTo(p.FPoint)) << c.name << " record " << i;
            EXPECT_EQ(g.FPath1->FID, p.FPath1->FID) << c.name << " record " << i;
            EXPECT_EQ(g.FPath2->FID, p.FPath2->FID) << c.name << " record " << i;
            EXPECT_EQ(g.FIsCrossing, p.FIsCrossing) << c.name << " record " << i;
        }
    }
}

// Many shapes at once: their pairs worked out on several threads (as many as
// the machine has, or one, two, three or eight) give the records of one shape at a time.
TEST(IntersectionGrowth, ShapesTakenTogetherGiveTheRecordsOfOneByOne) {
    for (const unsigned threads : {0u, 1u, 2u, 3u, 8u}) {
        const std::string what = "threads " + std::to_string(threads);
        Drawing one, all;
        TIntersectionGrowth oneByOne(one.doc, one.list);
        TIntersectionGrowth together(all.doc, all.list);
        std::vector<ShapePtr> a = patternShapes(), b = patternShapes();
        // Twice the pattern, shifted, for a run of shapes beyond the threads' minimum.
        std::vector<ShapePtr> a2 = patternShapes(), b2 = patternShapes();
        for (auto* list : {&a2, &b2})
            for (auto& s : *list) moveShapeBy(*s, {7.0f, 3.0f}, false);
        for (auto& s : a2) a.push_back(std::move(s));
        for (auto& s : b2) b.push_back(std::move(s));
        // Two patterns of 135 shapes make 270, enough to pass this bound. Shortening the pattern
        // could bring the run below it, and the check would then fail instead of silently testing
        // less.
        ASSERT_GE(a.size(), 256u);
        std::vector<TKV_Path*> added;
        for (std::size_t i = 0; i < a.size(); ++i) {
            oneByOne.shapeAdded(*one.add(std::move(a[i])));
            // The second document receives all its shapes before any pair is worked out. Taken
            // together, a shape must still be paired as if the later ones were not yet there, or
            // the order and the naming of the records would differ from the first list.
            added.push_back(all.add(std::move(b[i])));
        }
        ASSERT_TRUE(together.shapesAdded(added, threads)) << what;
        ASSERT_GT(one.list.count(), 100) << what;
        ASSERT_EQ(all.list.count(), one.list.count()) << what;
        for (int i = 0; i < one.list.count(); ++i) {
            const TIntersection& p = *one.list[i];
            const TIntersection& g = *all.list[i];
            // The checks inside this loop stop at the first difference, as one misplaced record
            // would shift all those after it.
            ASSERT_TRUE(g.FPoint.identicalTo(p.FPoint)) << what << " record " << i;
            ASSERT_EQ(g.FPath1->FID, p.FPath1->FID) << what << " record " << i;
            ASSERT_EQ(g.FPath2->FID, p.FPath2->FID) << what << " record " << i;
            ASSERT_EQ(g.FIsCrossing, p.FIsCrossing) << what << " record " << i;
        }
        EXPECT_TRUE(together.leftOut().empty()) << what;
    }
}

// Shapes the document held before the growth began are partners too.
TEST(IntersectionGrowth, ShapesAlreadyThereArePartners) {
    Drawing d;
    // This line is in the document before the growth exists and is never passed to shapeAdded, so
    // it can be found as a partner only if the growth takes in the shapes it starts with.
    d.add(line({0, 0}, {10, 10}, 1));
    TIntersectionGrowth growth(d.doc, d.list);
    growth.shapeAdded(*d.add(line({0, 10}, {10, 0}, 2)));
    ASSERT_EQ(d.list.count(), 1);
    expectPoint(d.list[0]->FPoint, {5, 5}, 1e-4f, "crossing");
}
