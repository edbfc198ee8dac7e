// Stitch links after holes went away, and duplicate shapes on one layer.
#include "editing/uDocumentRepairs.h"

#include "geometry/uIntersectionUpkeep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Drawing {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TIntersections intersections;

    TKV_Path* add(std::unique_ptr<TKV_Path> s, int layer = 0) {
        TKV_Path* p = s.get();
        doc.add(std::move(s), layer);
        calcIntersectionsOfPath(doc, intersections, *p);
        return p;
    }
    TKV_Path* line(int id, TPointF a, TPointF b, int layer = 0, int mandala = 0) {
        auto s = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id);
        s->drawLinePath(a, b);
        s->FMandalaID = mandala;
        return add(std::move(s), layer);
    }
    TKV_Path* hole(int id, int prev, int next) {
        auto s = std::make_unique<TKV_Path>(36, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id);
        s->FShapeType = ShapeTypes::StitchHole;
        s->FStartPt = {float(id), 0};
        s->FPrevStitchID = prev;
        s->FNextStitchID = next;
        return add(std::move(s));
    }
    std::vector<int> ids() const {
        std::vector<int> r;
        for (const TKV_Path* s : doc) r.push_back(s->FID);
        return r;
    }
};

} // namespace

TEST(RepairStitchLinks, LinksToMissingHolesAreCutAndPredecessorsRelinked) {
    Drawing d;
    TKV_Path* a = d.hole(1, 50, 2);  // 50 is no hole
    TKV_Path* b = d.hole(2, 1, 3);   // 3 was deleted
    TKV_Path* c = d.hole(4, 2, -1);  // names 2 as predecessor
    TKV_Path* e = d.hole(5, 4, 60);
    d.line(60, {0, 0}, {1, 1});      // a line with the id is not a hole
    repairStitchLinks(d.doc);
    EXPECT_EQ(a->FPrevStitchID, -1);
    EXPECT_EQ(a->FNextStitchID, 2);
    EXPECT_EQ(b->FNextStitchID, 4); // its successor 3 is gone; hole 4 names it as predecessor
    EXPECT_EQ(c->FNextStitchID, 5);
    EXPECT_EQ(e->FNextStitchID, -1);
}

TEST(RepairStitchLinks, TheFirstSuccessorFoundWins) {
    Drawing d;
    TKV_Path* q = d.hole(1, -1, -1);
    d.hole(2, 1, -1);
    d.hole(3, 1, -1);
    repairStitchLinks(d.doc);
    EXPECT_EQ(q->FNextStitchID, 2);
}

TEST(DeleteDuplicateShapes, ThreeIdenticalLinesLeaveOne) {
    Drawing d;
    d.line(1, {0, 0}, {10, 0});
    d.line(2, {0, 0}, {10, 0});
    d.line(3, {10, 0}, {0.004f, 0}); // reversed, within 0.01
    d.line(4, {0, 0}, {10, 0}, 1);   // another layer
    d.line(5, {0, 0}, {10, 5});
    EXPECT_EQ(deleteDuplicateShapes(d.doc, d.intersections, true), 2);
    EXPECT_EQ(d.doc.count(), 5);
    EXPECT_EQ(deleteDuplicateShapes(d.doc, d.intersections, false), 2);
    EXPECT_EQ(d.ids(), (std::vector<int>{1, 4, 5}));
    for (const TIntersection* i : d.intersections) {
        EXPECT_NE(d.doc.indexOf(i->FPath1), -1);
        EXPECT_NE(d.doc.indexOf(i->FPath2), -1);
    }
    EXPECT_EQ(deleteDuplicateShapes(d.doc, d.intersections, false), 0);
}

TEST(DeleteDuplicateShapes, AMandalaCopyTakesItsWholeGroupCountedOnce) {
    Drawing d;
    d.line(1, {0, 0}, {10, 0});
    d.line(2, {0, 0}, {10, 0}, 0, 7);  // repeats line 1: group 7 goes
    d.line(3, {0, 0}, {0, 10}, 0, 7);
    d.line(4, {0, 0}, {0, 10}, 0, 8);  // repeats a member of group 7, which goes anyway
    d.line(5, {0, 0}, {-10, 0}, 0, 8);
    EXPECT_EQ(deleteDuplicateShapes(d.doc, d.intersections, false), 1);
    EXPECT_EQ(d.ids(), (std::vector<int>{1, 4, 5}));
}

TEST(DeleteDuplicateShapes, CopiesWithinOneMandalaGroupAreNoDuplicates) {
    Drawing d;
    // A diameter through the mandala's centre: its copy half a turn on is the same line.
    d.line(1, {-10, 0}, {10, 0}, 0, 3);
    d.line(2, {10, 0}, {-10, 0}, 0, 3);
    EXPECT_EQ(deleteDuplicateShapes(d.doc, d.intersections, false), 0);
    EXPECT_EQ(d.doc.count(), 2);
}

TEST(DeleteDuplicateShapes, TwoGroupsThatRepeatEachOtherKeepTheFirst) {
    Drawing d;
    d.line(1, {0, 0}, {10, 0}, 0, 1);
    d.line(2, {0, 0}, {0, 10}, 0, 2); // group 2 met first for this pair
    d.line(3, {0, 0}, {10, 0}, 0, 2);
    d.line(4, {0, 0}, {0, 10}, 0, 1);
    EXPECT_EQ(deleteDuplicateShapes(d.doc, d.intersections, false), 1);
    EXPECT_EQ(d.ids(), (std::vector<int>{1, 4}));
}

// Near shapes are found through a grid of cells: copies that straddle a
// cell border, lie at negative or far-off coordinates, or carry no number,
// are found (or not) exactly as shape-by-shape comparison finds them.
TEST(DeleteDuplicateShapes, CopiesAreFoundWhereverTheyLie) {
    struct Case {
        const char* name;
        std::function<void(Drawing&)> draw;
        int duplicates;
    };
    auto holeAt = [](Drawing& d, int id, TPointF p) {
        auto s = std::make_unique<TKV_Path>(36, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id);
        s->FShapeType = ShapeTypes::StitchHole;
        s->FStartPt = p;
        d.add(std::move(s));
    };
    auto arcAt = [](Drawing& d, int id, TPointF c, float sweep) {
        auto s = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id);
        s->drawArcPath(c, {5, 5}, c + TPointF(5, 0), c + TPointF(0, 5), sweep);
        d.add(std::move(s));
    };
    auto circleAt = [](Drawing& d, int id, TPointF c) {
        auto s = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id);
        s->drawEllipsePath(c, 6, 6);
        d.add(std::move(s));
    };
    const Case cases[] = {
        {"line ends across a cell border", [](Drawing& d) {
             d.line(1, {0.996f, 3}, {10.996f, 3});
             d.line(2, {1.004f, 3}, {11.004f, 3});  // both ends round to the same hundredths
         }, 1},
        {"reversed line at negative coordinates", [](Drawing& d) {
             d.line(1, {-20, -30.001f}, {-5, -1});
             d.line(2, {-5, -1}, {-20, -30.004f});
         }, 1},
        {"holes a hair apart across a border", [&](Drawing& d) {
             holeAt(d, 1, {2.9999999f, 7});
             holeAt(d, 2, {3.0000001f, 7});
             holeAt(d, 3, {3.1f, 7});  // another hole
         }, 1},
        {"holes far off the sheet", [&](Drawing& d) {
             holeAt(d, 1, {2000000, 5});
             holeAt(d, 2, {2000001, 5});  // within the relative tolerance there
             holeAt(d, 3, {99999.97f, 5});
             holeAt(d, 4, {100000.03f, 5});  // across the edge of the grid's range
         }, 2},
        {"holes without a number", [&](Drawing& d) {
             holeAt(d, 1, {std::nanf(""), 0});
             holeAt(d, 2, {std::nanf(""), 0});  // NaN equals nothing
         }, 0},
        {"arcs and circles", [&](Drawing& d) {
             arcAt(d, 1, {-0.002f, 4}, 90);
             arcAt(d, 2, {0.002f, 4}, 90);
             arcAt(d, 3, {0, 4}, -270);  // the same ends, the other way round the circle
             circleAt(d, 4, {50, 50});
             circleAt(d, 5, {50, 50});
         }, 2},
    };
    for (const Case& c : cases) {
        Drawing d;
        c.draw(d);
        int expected = 0;
        std::vector<const TKV_Path*> kept;
        for (const TKV_Path* b : d.doc) {
            bool repeats = false;
            for (const TKV_Path* a : kept) repeats = repeats || (a->FLayerID == b->FLayerID && a->isIdentical(*b));
            if (repeats) ++expected;
            else kept.push_back(b);
        }
        EXPECT_EQ(expected, c.duplicates) << c.name << ": the case itself";
        EXPECT_EQ(deleteDuplicateShapes(d.doc, d.intersections, true), c.duplicates) << c.name;
    }
}
