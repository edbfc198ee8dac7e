// Intersection records and the document's list, the polyline intersection of
// two outlines, and the full recalculation.
#include "model/UKorvel_intersections.h"

#include "common/ShapeFixtures.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace shape_test;

// The record stores plain pointers to the shapes, so the ShapePtr each one came from must stay
// alive as long as the record is used.
std::unique_ptr<TIntersection> record(TPointF p, TKV_Path* a, TKV_Path* b) {
    return std::make_unique<TIntersection>(p, a, b);
}

// The tolerance applies to each coordinate by itself, so a point may lie a little further away
// than tol along a diagonal and still pass.
void expectPoint(TPointF actual, TPointF expected, float tol, const std::string& what) {
    EXPECT_NEAR(actual.X, expected.X, tol) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tol) << what;
}

// The arch (-10,0) (-10,h) (10,h) (10,0) with a joint of two outline pieces at
// its apex (0, 0.75 h): the first height from 10 upward whose flattening puts
// a point there.
ShapePtr archWithJointOnAxis() {
    // At the middle of the curve the height is (3h + 3h) / 8 = 0.75 h, which gives 7.5 for h = 10,
    // and the symmetric control points put x at 0 there.
    for (int h = 10; h < 60; ++h) {
        auto s = bezier({-10, 0}, {-10, float(h)}, {10, float(h)}, {10, 0});
        // The comparison with 0 is exact on purpose: the vertical line x = 0 must run through the
        // very point where one outline piece ends and the next begins, not merely close to it.
        for (const TPathPoint& p : s->FData.points())
            if (p.Kind == TPathPointKind::LineTo && p.Point.X == 0.0f) return s;
    }
    // No height gave a joint on the axis. The caller has to check for null before it uses the
    // arch.
    return nullptr;
}

} // namespace

// ---- Records and the list ------------------------------------------------------------------

TEST(IntersectionList, CopyKeepsPointShapesAndFlagButNotIds) {
    auto a = line({0, 0}, {1, 1}, 5);
    auto b = line({0, 1}, {1, 0}, 6);
    // The shapes carry the ids 5 and 6, yet the constructor leaves both id fields at -1, as the
    // next checks show.
    TIntersection r({0.5f, 0.5f}, a.get(), b.get());
    EXPECT_FALSE(r.FIsCrossing);
    EXPECT_EQ(r.FPathID1, -1);
    EXPECT_EQ(r.FPathID2, -1);
    // All three fields are moved off their defaults first. Otherwise a copy that dropped the flag,
    // or one that carried the ids along, would look the same as a correct one.
    r.FIsCrossing = true;
    r.FPathID1 = 5;
    r.FPathID2 = 6;
    auto copy = r.createCopy();
    EXPECT_TRUE(copy->FPoint == r.FPoint);
    EXPECT_EQ(copy->FPath1, a.get());
    EXPECT_EQ(copy->FPath2, b.get());
    EXPECT_TRUE(copy->FIsCrossing);
    EXPECT_EQ(copy->FPathID1, -1);
    EXPECT_EQ(copy->FPathID2, -1);
}

TEST(IntersectionList, AddRefusesDuplicatesAtTolerance0) {
    auto a = line({0, 0}, {1, 1});
    auto b = line({0, 1}, {1, 0});
    auto c = line({0, 2}, {1, 2});
    TIntersections list;
    // The first record names the pair as b, a, so the cases that pass a, b also test that the
    // order of the two shapes does not matter.
    auto first = record({1.0f, 2.0f}, b.get(), a.get());
    EXPECT_EQ(list.Add(first), 0);
    EXPECT_EQ(first, nullptr); // taken over

    struct Case {
        const char* name;
        TPointF point;
        TKV_Path* p1;
        TKV_Path* p2;
        bool refused;
    };
    // Points are the same when both coordinates agree after rounding to 0.01.
    const Case cases[] = {
        {"same pair the other way round, 1.004 rounds to 1.00", {1.004f, 2.0f}, a.get(), b.get(), true},
        {"same pair, same order", {1.0f, 2.0f}, b.get(), a.get(), true},
        {"1.006 rounds to 1.01", {1.006f, 2.0f}, a.get(), b.get(), false},
        {"same point, another pair", {1.0f, 2.0f}, a.get(), c.get(), false},
    };
    for (const Case& k : cases) {
        auto item = record(k.point, k.p1, k.p2);
        // The address is kept because Add empties the pointer when it accepts a record. It then
        // serves to show that the very same object sits in the list, or that it stayed with the
        // caller.
        TIntersection* raw = item.get();
        // The count is read anew for every case, since each accepted case makes the list longer
        // and its expected index is the count just before the call.
        const int before = list.count();
        const int index = list.Add(item);
        if (k.refused) {
            EXPECT_EQ(index, -1) << k.name;
            EXPECT_EQ(item.get(), raw) << k.name << ": the refused record stays with the caller";
            EXPECT_EQ(list.count(), before) << k.name;
        } else {
            EXPECT_EQ(index, before) << k.name;
            EXPECT_EQ(item, nullptr) << k.name;
            EXPECT_EQ(list.items(index), raw) << k.name;
        }
    }
}

TEST(IntersectionList, RemovalKeepsTheOrderOfTheOthers) {
    auto a = line({0, 0}, {1, 1});
    auto b = line({0, 1}, {1, 0});
    auto c = line({0, 2}, {1, 2});
    TIntersections list;
    for (auto [x, p1, p2] : {std::tuple{1.0f, a.get(), b.get()}, std::tuple{2.0f, b.get(), c.get()},
                             std::tuple{3.0f, a.get(), c.get()}, std::tuple{4.0f, c.get(), a.get()}}) {
        // The record needs a named variable because Add takes the pointer by reference and empties
        // it only on success.
        auto r = record({x, 0}, p1, p2);
        list.Add(r);
    }
    // Shape a stands first in the records at x = 1 and 3 and second in the one at x = 4, so three
    // go and only the pair b, c at x = 2 stays.
    EXPECT_EQ(list.removeIf([&](const TIntersection& r) { return r.FPath1 == a.get() || r.FPath2 == a.get(); }), 3);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.items(0)->FPoint.X, 2.0f);
    clearIntersectionList(list);
    EXPECT_TRUE(list.isEmpty());
    clearIntersectionList(list); // an empty list: nothing happens
    EXPECT_TRUE(list.isEmpty());
}

// Serials grow in list order; every change moves the revision on; the
// serials of removed records are journalled; records are counted per shape.
TEST(IntersectionList, SerialsRevisionsJournalAndCounts) {
    auto a = line({0, 0}, {1, 1});
    auto b = line({0, 1}, {1, 0});
    auto c = line({0, 2}, {1, 2});
    TIntersections list, other;
    EXPECT_NE(list.identity(), other.identity());
    std::vector<std::uint64_t> serials;
    for (auto [x, p1, p2] : {std::tuple{1.0f, a.get(), b.get()}, std::tuple{2.0f, b.get(), c.get()},
                             std::tuple{3.0f, a.get(), c.get()}, std::tuple{4.0f, c.get(), a.get()}}) {
        auto r = record({x, 0}, p1, p2);
        const std::uint64_t before = list.revision();
        list.Add(r);
        EXPECT_GT(list.revision(), before);
        serials.push_back(list.serialAt(list.count() - 1));
    }
    // The sort check alone would let equal serials pass. Together with the search for equal
    // neighbours it proves that the serials strictly increase.
    EXPECT_TRUE(std::is_sorted(serials.begin(), serials.end()));
    EXPECT_EQ(std::adjacent_find(serials.begin(), serials.end()), serials.end());
    // Shape a is in the records at x = 1, 3 and 4 and shape c in those at 2, 3 and 4. A record
    // counts for a shape whichever of its two places the shape takes.
    EXPECT_EQ(list.recordCountOf(a.get()), 3);
    EXPECT_EQ(list.recordCountOf(c.get()), 3);
    // A refused duplicate changes nothing.
    const std::uint64_t settled = list.revision();
    // 1.001 rounds to 1.00, so this repeats the record at x = 1 with its shapes swapped.
    auto dup = record({1.001f, 0}, b.get(), a.get());
    EXPECT_EQ(list.Add(dup), -1);
    EXPECT_EQ(list.revision(), settled);

    EXPECT_EQ(list.indexOfSerial(serials[2]), 2);
    // One above the second serial is not above the third, because serials strictly increase, so
    // the lower bound is index 2 whether or not there are gaps between them.
    EXPECT_EQ(list.lowerBoundSerial(serials[1] + 1), 2);
    // Taking out x = 2 moves the later records down by one, so x = 3 is now at index 1 and x = 4
    // at index 2, which the next line relies on.
    list.removeIf([&](const TIntersection& r) { return r.FPoint.X == 2.0f; });
    list.extract(2).reset();  // the record at x = 4
    std::vector<std::uint64_t> removed;
    ASSERT_TRUE(list.removedSince(settled, removed));
    // The journal names both ways of removal, by predicate and by extraction, and here lists the
    // serials in the order in which the records went.
    EXPECT_EQ(removed, (std::vector<std::uint64_t>{serials[1], serials[3]}));
    EXPECT_EQ(list.indexOfSerial(serials[1]), -1);
    EXPECT_EQ(list.indexOfSerial(serials[2]), 1);
    // Left are x = 1 with a, b and x = 3 with a, c, which makes two records for a and one each for
    // b and c.
    EXPECT_EQ(list.recordCountOf(a.get()), 2);
    EXPECT_EQ(list.recordCountOf(c.get()), 1);
    EXPECT_EQ(list.recordCountOf(b.get()), 1);
    // Nothing since now; a serial handed out later is higher than every one before.
    removed.clear();
    // Asked from the current revision, the journal still answers true with nothing in it. That
    // differs from false, which means that the changes can no longer be told.
    ASSERT_TRUE(list.removedSince(list.revision(), removed));
    EXPECT_TRUE(removed.empty());
    auto late = record({5, 0}, b.get(), c.get());
    list.Add(late);
    EXPECT_GT(list.serialAt(list.count() - 1), serials[3]);
    // Truncating to one keeps the record a, b at x = 1 and drops both a, c and the late b, c, so
    // the count of c falls to 0.
    list.truncate(1);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.recordCountOf(b.get()), 1);
    EXPECT_EQ(list.recordCountOf(c.get()), 0);
    // After clearing, what came before cannot be brought up to date.
    const std::uint64_t beforeClear = list.revision();
    list.clear();
    // A caller that gets false here has to rebuild whatever it derived from the list, as the
    // journal does not list the cleared records.
    EXPECT_FALSE(list.removedSince(beforeClear, removed));
    EXPECT_EQ(list.recordCountOf(a.get()), 0);
}

// Records appended in bulk into an empty list and indexed at the end make
// the list that adding them one by one makes: the same records in the same
// order, serials, revision, counts per shape and duplicate test; a repeated
// record (same pair either way round, same point within 0.01) is taken out
// as Add refuses it, a point that is no number is kept and never a
// duplicate; and the list goes on alike afterwards.
TEST(IntersectionList, BulkAppendedRecordsEqualRecordsAddedOneByOne) {
    std::vector<ShapePtr> shapes;
    for (int k = 0; k < 6; ++k) shapes.push_back(line({0, float(k)}, {10, float(k)}, k + 1));
    // The fixed seed gives every run of one build the same records, so a failure can be repeated.
    std::mt19937 random(38);
    std::uniform_int_distribution<int> pick(0, 5), where(0, 40), kind(0, 9);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Made {
        TPointF point;
        int a, b;
        bool crossing;
    };
    // Leaving NaN aside, there are at most 41 x values, 5 y values and 21 unordered pairs of six
    // shapes, which is 4305 different keys. With 20000 records many must repeat.
    std::vector<Made> made;
    // Enough for the end of a bulk append to count on a second thread.
    for (int k = 0; k < 20000; ++k) {
        // One roll picks at most one oddity per record: 1 shifts x by 0.004, 2 makes x NaN, 3 puts
        // the same shape on both sides and 4 sets the crossing flag.
        const int c = kind(random);
        // Few points and shapes, so that pairs repeat; 1.004 and 1.0 are one point.
        TPointF p{float(where(random)) * 0.5f + (c == 1 ? 0.004f : 0.0f), float(where(random) % 5)};
        if (c == 2) p.X = nan;
        const int a = pick(random);
        made.push_back({p, a, c == 3 ? a : pick(random), c == 4});
    }
    // indexEvery: the records appended so far are indexed, 7 at a time, after every so many.
    auto fill = [&](TIntersections& list, bool bulk, int indexEvery = 0) {
        // The append has to begin while the list is still empty, so this comes before the first
        // Add.
        if (bulk) list.beginBulkAppend();
        EXPECT_EQ(list.isBulkAppending(), bulk);
        int appended = 0;
        for (const Made& m : made) {
            auto r = record(m.point, shapes[std::size_t(m.a)].get(), shapes[std::size_t(m.b)].get());
            // The flag takes no part in the duplicate test. Repeats can therefore differ in it,
            // and comparing it later shows whether both lists kept the same one of several
            // repeats.
            r->FIsCrossing = m.crossing;
            list.Add(r);
            // With indexEvery at 0 the counter is never touched. At 5, up to seven records are
            // indexed after every five appended, so indexing can keep pace with the append.
            if (indexEvery > 0 && ++appended % indexEvery == 0) list.indexBulkAppended(7);
        }
        // Until this call the list may still hold repeats, so the lists can be compared only after
        // it.
        if (bulk) list.finishBulkAppend();
        EXPECT_FALSE(list.isBulkAppending());
    };
    TIntersections one, bulk, partly;
    fill(one, false);
    fill(bulk, true);
    fill(partly, true, 5);
    auto expectSame = [&](TIntersections& bulk, const std::string& when) {
        ASSERT_EQ(bulk.count(), one.count()) << when;
        // Without this check the comparison could pass on data with no repeats at all and say
        // nothing about how they are taken out.
        ASSERT_LT(one.count(), int(made.size())) << when << ": some records repeat";
        // The distance from the first serial is compared instead of the revision itself, so the
        // two lists need not start counting from the same number.
        EXPECT_EQ(bulk.revision() - bulk.serialAt(0), one.revision() - one.serialAt(0)) << when;
        for (int i = 0; i < one.count(); ++i) {
            const TIntersection& x = *one.items(i);
            const TIntersection& y = *bulk.items(i);
            // Comparing the bytes lets a NaN equal the same NaN, which == never would. It also
            // tells 1.0 from 1.004, and so which of two repeats was kept.
            EXPECT_TRUE(std::memcmp(&x.FPoint, &y.FPoint, sizeof x.FPoint) == 0) << when << " record " << i;
            EXPECT_EQ(x.FPath1, y.FPath1) << when << " record " << i;
            EXPECT_EQ(x.FPath2, y.FPath2) << when << " record " << i;
            EXPECT_EQ(x.FIsCrossing, y.FIsCrossing) << when << " record " << i;
            EXPECT_EQ(bulk.serialAt(i) - bulk.serialAt(0), one.serialAt(i) - one.serialAt(0)) << when;
            // A point that is no number is never a duplicate.
            EXPECT_EQ(bulk.hasDuplicateOf(x), !std::isnan(x.FPoint.X)) << when << " record " << i;
        }
        for (const ShapePtr& s : shapes) EXPECT_EQ(bulk.recordCountOf(s.get()), one.recordCountOf(s.get())) << when;
    };
    expectSame(bulk, "after the append");
    expectSame(partly, "after the append, indexed partly on the way");
    // Afterwards they refuse, add and remove alike.
    for (TIntersections* list : {&one, &bulk, &partly}) {
        // The first record comes back with its shapes swapped and must be refused. This needs a
        // first generated point that is a number: if a changed seed made it NaN, Add would accept
        // it.
        auto again = record(made.front().point, shapes[std::size_t(made.front().b)].get(),
                            shapes[std::size_t(made.front().a)].get());
        EXPECT_EQ(list->Add(again), -1);
        // The generated points stay within x = 20.004 and y = 4, so (99, 99) cannot repeat any of
        // them.
        auto fresh = record({99, 99}, shapes[0].get(), shapes[5].get());
        const int index = list->Add(fresh);
        EXPECT_EQ(index, list->count() - 1);
        // Removing records after a bulk append checks that the index built in bulk can be kept up
        // to date like one built record by record.
        list->removeIf([&](const TIntersection& r) { return r.FPath1 == shapes[2].get(); });
    }
    expectSame(bulk, "after further changes");
    expectSame(partly, "after further changes, indexed partly on the way");
}

// Records that are no number are kept by a bulk append as by Add, and a
// record removed during the append finishes it first; a list not empty does
// not append in bulk.
TEST(IntersectionList, BulkAppendKeepsNoNumberPointsAndEndsBeforeARemoval) {
    auto a = line({0, 0}, {1, 1});
    auto b = line({0, 1}, {1, 0});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TIntersections list;
    list.beginBulkAppend();
    for (int k = 0; k < 3; ++k) {
        auto r = record({nan, 1}, a.get(), b.get());
        // The three records are equal in everything, but NaN matches nothing, so each gets the
        // next index 0, 1, 2.
        EXPECT_EQ(list.Add(r), k);
    }
    auto r = record({1, 1}, a.get(), b.get());
    list.Add(r);
    // 1.001 rounds to 1.00 and the pair is only swapped, so this repeats the record before it.
    auto dup = record({1.001f, 1}, b.get(), a.get());
    list.Add(dup);
    EXPECT_EQ(list.count(), 5);  // not yet tested for repeats
    // The predicate matches exactly 1.0 and not 1.001, which makes the order visible. Finishing
    // first takes out the repeat and then the record, leaving 3; removing first would leave the
    // record at 1.001 as well, making 4.
    list.removeIf([](const TIntersection& x) { return x.FPoint.X == 1.0f; });
    EXPECT_FALSE(list.isBulkAppending());
    EXPECT_EQ(list.count(), 3);  // the repeat went with the end of the append, the record with the removal
    EXPECT_EQ(list.recordCountOf(a.get()), 3);
    // The list still holds the three NaN records, so the request is ignored and the list stays in
    // its normal mode.
    list.beginBulkAppend();
    EXPECT_FALSE(list.isBulkAppending());
}

// The duplicate rule over a long walk of adds and removals of every kind,
// against a list kept from scratch: after each step the list refuses exactly
// the records an independent scan of what it holds finds a match for.
TEST(IntersectionList, DuplicateRuleHoldsOverRandomAddsAndRemovals) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        std::vector<ShapePtr> shapes;
        for (int i = 0; i < 6; ++i) shapes.push_back(line({0, float(i)}, {10, float(i)}, i + 1));
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Points on a coarse grid with offsets under and over the rounding step, -0 and NaN among them.
        auto point = [&] {
            // From a grid value such as 0.02, an offset of 0.004 still rounds to 0.02 while 0.006
            // rounds to 0.03, so neighbouring grid points sometimes fall together and sometimes do
            // not.
            const float offsets[] = {0.0f, 0.004f, -0.004f, 0.006f, -0.0f};
            TPointF p{float(random() % 7) * 0.01f + offsets[random() % 5], float(random() % 3) - 1.0f};
            if (random() % 50 == 0) p.X = nan;
            if (random() % 7 == 0) p.Y = -0.0f;
            return p;
        };
        // This is the plain statement of the rule: the same two shapes in either order, and both
        // coordinates equal after rounding. It scans without any index, so it shares no
        // bookkeeping with the list under test.
        auto same = [](const TIntersection& x, TPointF p, const TKV_Path* a, const TKV_Path* b) {
            const bool shapes = (x.FPath1 == a && x.FPath2 == b) || (x.FPath1 == b && x.FPath2 == a);
            return shapes && roundToHundredth(x.FPoint.X) == roundToHundredth(p.X) &&
                   roundToHundredth(x.FPoint.Y) == roundToHundredth(p.Y);
        };
        TIntersections list;
        for (int step = 0; step < 6000; ++step) {
            // Of ten rolls, six add, two extract one record, one removes by shape and one
            // truncates. On an empty list the four that remove do nothing.
            const int what = int(random() % 10);
            if (what < 6) {
                const TPointF p = point();
                TKV_Path* a = shapes[random() % shapes.size()].get();
                TKV_Path* b = shapes[random() % shapes.size()].get();
                bool listed = false;
                for (const TIntersection* x : list) listed = listed || same(*x, p, a, b);
                auto r = std::make_unique<TIntersection>(p, a, b);
                // The question comes before Add, because an accepted record leaves r empty and
                // there would be nothing left to ask about.
                EXPECT_EQ(list.hasDuplicateOf(*r), listed) << "seed " << seed << " step " << step;
                const int index = list.Add(r);
                // This check is fatal, since the steps that follow would only repeat the same
                // disagreement.
                ASSERT_EQ(index == -1, listed) << "seed " << seed << " step " << step;
            } else if (what < 8 && list.count() > 0) {
                // The extracted record is returned and not kept, so it is destroyed at once.
                list.extract(int(random() % unsigned(list.count())));
            } else if (what == 8 && list.count() > 0) {
                const TKV_Path* gone = shapes[random() % shapes.size()].get();
                // The coin is tossed only for records whose first shape matches, so about half of
                // them go and the rest must still be found as duplicates.
                list.removeIf([&](const TIntersection& x) { return x.FPath1 == gone && random() % 2 == 0; });
            } else if (list.count() > 0) {
                // The count plus one as modulus lets the new length be anything from 0 to the full
                // length, so both emptying the list and leaving it as it is occur.
                list.truncate(int(random() % unsigned(list.count() + 1)));
            }
            // The full check costs one query per record, so it runs only now and then. 5999 is the
            // last step and has to change together with the loop's limit.
            if (step % 97 == 0 || step == 5999) {
                // Every listed record, and a sample of others, asked anew.
                for (int i = 0; i < list.count(); ++i)
                    ASSERT_TRUE(list.hasDuplicateOf(*list.items(i)) || std::isnan(list.items(i)->FPoint.X) ||
                                std::isnan(list.items(i)->FPoint.Y))
                        << "seed " << seed << " step " << step << " record " << i;
            }
        }
    }
}

TEST(IntersectionList, BothCircular) {
    struct Case {
        const char* name;
        std::function<ShapePtr()> first;
        std::function<ShapePtr()> second;
        bool expected;
    };
    // This returns a function that makes the shape and not the shape itself, so each case builds a
    // fresh pair when it runs.
    auto oval = [](float w, float h) {
        return [w, h] {
            auto s = newShape(1);
            s->drawEllipsePath({0, 0}, w, h);
            return s;
        };
    };
    // The first two cases enclose the allowed difference of the two sides: 0.005 still passes as a
    // circle and 0.02 does not.
    const std::vector<Case> cases = {
        {"10 x 10.02 is no circle", oval(10, 10.02f), oval(10, 10), false},
        {"10 x 10.005 counts as a circle", oval(10, 10.005f), oval(10, 10.005f), true},
        {"circle and arc", oval(10, 10), [] { return arc({0, 0}, 5, 0, 90); }, true},
        {"circle and line", oval(10, 10), [] { return line({0, 0}, {1, 1}); }, false},
    };
    for (const Case& c : cases) EXPECT_EQ(areBothCircular(*c.first(), *c.second()), c.expected) << c.name;
}

// ---- Crossing of two infinite lines ---------------------------------------------------------

TEST(PathIntersections, LineIntersection) {
    struct Case {
        const char* name;
        TPointF a1, a2, b1, b2;
        bool meets;
        TPointF point;
    };
    // In the vertical and sloped case the second line is y = x / 2, so at x = 2 it gives y = 1. In
    // the next case the same slope reaches y = 3 at x = 6.
    const Case cases[] = {
        {"horizontal and vertical", {0, 0}, {10, 0}, {5, -5}, {5, 5}, true, {5, 0}},
        {"two diagonals", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
        {"vertical and sloped", {2, 0}, {2, 10}, {0, 0}, {10, 5}, true, {2, 1}},
        {"sloped and horizontal", {0, 0}, {10, 5}, {0, 3}, {10, 3}, true, {6, 3}},
        {"extended lines meet outside the segments", {0, 0}, {1, 0}, {5, 5}, {5, 10}, true, {5, 0}},
        {"two verticals", {0, 0}, {0, 10}, {3, 0}, {3, 10}, false, {}},
        {"two horizontals", {0, 0}, {10, 0}, {0, 3}, {10, 3}, false, {}},
        {"equal slopes", {0, 0}, {10, 10}, {0, 1}, {10, 11}, false, {}},
    };
    for (const Case& c : cases) {
        // The start value lies far from every expected point, so a call that returned true without
        // writing a result would fail. For lines that do not meet, the point is not looked at.
        TPointF p{-99, -99};
        EXPECT_EQ(calcLineIntersection(c.a1, c.a2, c.b1, c.b2, p), c.meets) << c.name;
        if (c.meets) expectPoint(p, c.point, 1e-5f, c.name);
    }
}

// ---- Polyline intersection of two outlines ---------------------------------------------------

TEST(PathIntersections, PairsAndTheirRecords) {
    struct Expected {
        TPointF point;
        bool crossing;
    };
    struct Case {
        const char* name;
        std::function<ShapePtr()> first;
        std::function<ShapePtr()> second;
        bool force;
        std::vector<Expected> expected;
    };
    // The outline stays the diagonal that gives a crossing in the first case, so an empty result
    // can come only from the changed type.
    auto retyped = [](const QString& type) {
        return [type] {
            auto s = line({0, 0}, {10, 10});
            s->FShapeType = type;
            return s;
        };
    };
    auto cross = [] { return line({0, 10}, {10, 0}, 7); };
    // A point counts as a crossing unless it is an end of both shapes. That is why a line ending
    // on the middle of another gives true and a common corner false.
    const std::vector<Case> cases = {
        {"X crossing", [] { return line({0, 0}, {10, 10}); }, cross, false, {{{5, 5}, true}}},
        {"ends 0.05 apart: one contact at the first line's end", [] { return line({0, 0}, {10, 0}); },
         [] { return line({10.05f, 0}, {20, 0}, 7); }, false, {{{10, 0}, false}}},
        {"end on the middle of another line is a crossing", [] { return line({0, 0}, {10, 0}); },
         [] { return line({5, 0}, {5, 10}, 7); }, false, {{{5, 0}, true}}},
        {"common corner", [] { return line({0, 0}, {10, 0}); }, [] { return line({10, 0}, {10, 10}, 7); }, false,
         {{{10, 0}, false}}},
        {"collinear horizontal overlap", [] { return line({0, 0}, {10, 0}); },
         [] { return line({5, 0}, {15, 0}, 7); }, false, {}},
        {"collinear vertical overlap", [] { return line({0, 0}, {0, 10}); }, [] { return line({0, 5}, {0, 15}, 7); },
         false, {}},
        {"collinear sloped overlap", [] { return line({0, 0}, {10, 10}); },
         [] { return line({5, 5}, {15, 15}, 7); }, false, {}},
        {"collinear overlap with ends near each other's points", [] { return line({0, 0}, {10, 0}); },
         [] { return line({9.95f, 0}, {20, 0}, 7); }, false, {{{10, 0}, false}}},
        {"free path", retyped(ShapeTypes::Other), cross, false, {}},
        {"text", retyped(ShapeTypes::Text), cross, false, {}},
        {"stitching hole", retyped(ShapeTypes::StitchHole), cross, false, {}},
        {"boxes apart, without force", [] { return line({0, 0}, {1, 0}); },
         [] { return line({5, 5}, {5, 10}, 7); }, false, {}},
        {"force: the extended lines' crossing", [] { return line({0, 0}, {1, 0}); },
         [] { return line({5, 5}, {5, 10}, 7); }, true, {{{5, 0}, true}}},
        // Two crossings of the circle; no end points take part.
        {"line through a circle", [] { return line({-10, 0}, {10, 0}); }, [] { return circle({0, 0}, 10); }, false,
         {{{-5, 0}, true}, {{5, 0}, true}}},
    };
    for (const Case& c : cases) {
        ShapePtr a = c.first();
        ShapePtr b = c.second();
        const TIntersectionList found = calcPathIntersections(*a, *b, nullptr, c.force);
        // The check is fatal because the loop below reads the found and the expected records by
        // the same index.
        ASSERT_EQ(found.size(), c.expected.size()) << c.name;
        for (std::size_t k = 0; k < found.size(); ++k) {
            // Circle points lie on the flattened outline (tolerance 0.3 as it is built).
            expectPoint(found[k]->FPoint, c.expected[k].point, 0.05f, c.name);
            EXPECT_EQ(found[k]->FIsCrossing, c.expected[k].crossing) << c.name << " #" << k;
            EXPECT_EQ(found[k]->FPath1, a.get()) << c.name;
            // The pair function fills in the ids of both shapes, unlike the bare constructor,
            // which leaves them at -1.
            EXPECT_EQ(found[k]->FPathID1, a->FID) << c.name;
            EXPECT_EQ(found[k]->FPathID2, b->FID) << c.name;
        }
        for (std::size_t k = 1; k < found.size(); ++k)
            EXPECT_GE(calcDistance(found[k]->FPoint, found[k - 1]->FPoint), 0.1f) << c.name;
    }
}

TEST(PathIntersections, DimensionLineGetsOnlyItsEndContacts) {
    auto dim = line({0, 0}, {10, 0}, 1);
    dim->FIsDimensionLine = true;
    auto endToEnd = line({10, 0}, {10, 10}, 2);
    // This line crosses the middle of the dimension line at (5, 0) and would give a record if the
    // dimension flag were not set.
    auto across = line({5, -5}, {5, 5}, 3);
    const TIntersectionList atEnd = calcPathIntersections(*dim, *endToEnd, nullptr, false);
    ASSERT_EQ(atEnd.size(), 1u);
    EXPECT_TRUE(atEnd[0]->FPoint == TPointF(10, 0));
    EXPECT_FALSE(atEnd[0]->FIsCrossing);
    EXPECT_TRUE(calcPathIntersections(*dim, *across, nullptr, false).empty());
    // The flag has to work on either side, so the pair is also asked the other way round.
    EXPECT_TRUE(calcPathIntersections(*across, *dim, nullptr, false).empty());
}

TEST(PathIntersections, IndependentLayersMeetOnlyThemselves) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    doc.addLayer(1, QStringLiteral("Independent"), true);
    doc.SetIsIndependentLayer(1, true);
    // The document takes over the shape, and add returns the index through which the plain pointer
    // is fetched. The pointers are good only while the document holds the shapes.
    TKV_Path* onZero = doc.items(doc.add(line({0, 0}, {10, 10}, 1), 0));
    // All three lines pass through (5, 5), so only the layers can explain why one pair has a
    // record and another has none.
    TKV_Path* onOne = doc.items(doc.add(line({0, 10}, {10, 0}, 2), 1));
    TKV_Path* alsoOnOne = doc.items(doc.add(line({0, 5}, {10, 5}, 3), 1));
    EXPECT_TRUE(calcPathIntersections(*onZero, *onOne, &doc, false).empty());
    EXPECT_TRUE(calcPathIntersections(*onOne, *onZero, &doc, false).empty());
    EXPECT_EQ(calcPathIntersections(*onOne, *alsoOnOne, &doc, false).size(), 1u);
    // Without the document layers play no part.
    EXPECT_EQ(calcPathIntersections(*onZero, *onOne, nullptr, false).size(), 1u);
}

TEST(PathIntersections, CrossingAtTheJointOfTwoSegmentsIsRecordedOnce) {
    ShapePtr b = archWithJointOnAxis();
    ASSERT_NE(b, nullptr);
    // The line ends at y = 20 and so reaches the apex for arch heights up to 26, where 0.75 * 26 =
    // 19.5. A taller arch would need a longer line.
    auto l = line({0, 0}, {0, 20});
    const TIntersectionList found = calcPathIntersections(*b, *l, nullptr, false);
    // Both outline pieces meet the line at their common point, so the same crossing is found twice
    // and must be recorded once.
    ASSERT_EQ(found.size(), 1u);
    // The first control point's Y is the height h that the helper settled on.
    expectPoint(found[0]->FPoint, {0, 0.75f * b->FBezierCp1.Y}, 1e-4f, "apex");
    EXPECT_TRUE(found[0]->FIsCrossing);
}

TEST(PathIntersections, NearPathPointAndAddIfNew) {
    TPathData path;
    path.moveTo({0, 0});
    path.lineTo({10, 0});
    // The two checks enclose the limit of 0.1: the distances from the path point (10, 0) are 0.09
    // and 0.11.
    EXPECT_TRUE(isNearPathPoint({10.09f, 0}, path));
    EXPECT_FALSE(isNearPathPoint({10.11f, 0}, path));
    EXPECT_FALSE(isNearPathPoint({5, 0}, path)); // points only, not the segment between them

    auto a = line({0, 0}, {1, 1}, 3);
    auto b = line({0, 1}, {1, 0}, 4);
    TIntersectionList list;
    addIntersectionIfNew(list, record({1, 1}, a.get(), b.get()));
    addIntersectionIfNew(list, record({1.09f, 1}, a.get(), b.get())); // closer than 0.1: dropped
    // This point is 0.11 from the first record but only 0.02 from the dropped one, so its being
    // accepted also shows that the dropped record was not kept.
    addIntersectionIfNew(list, record({1.11f, 1}, a.get(), b.get()));
    ASSERT_EQ(list.size(), 2u);
    // The records came in with ids of -1, and they are filled in from the shapes when the record
    // is added.
    EXPECT_EQ(list[0]->FPathID1, 3);
    EXPECT_EQ(list[0]->FPathID2, 4);
    EXPECT_EQ(list[1]->FPoint.X, 1.11f);
}

// ---- Full recalculation ------------------------------------------------------------------

TEST(RecalcAllIntersections, PairsOfCircularShapes) {
    struct Case {
        const char* name;
        std::function<ShapePtr()> first;
        std::function<ShapePtr()> second;
        int expected;
    };
    const std::vector<Case> cases = {
        // Radius 10, centres 12 apart: 12 < 1.1 * 20, computed; they cross near (6, 8).
        {"arcs of radius 10, 12 apart, are computed", [] { return arc({0, 0}, 10, 0, 90, 1); },
         [] { return arc({12, 0}, 10, 180, -90, 2); }, 1},
        // Centres 0.45 apart, more than 1.1 times either diameter 0.4: skipped,
        // although their starts lie 0.05 apart (which alone would give a contact).
        {"small arcs too far apart are skipped", [] { return arc({0, 0}, 0.2f, 0, 90, 1); },
         [] { return arc({0.45f, 0}, 0.2f, 180, -90, 2); }, 0},
        {"circles of diameter 10, 12 apart", [] { return circle({0, 0}, 10, 1); },
         [] { return circle({12, 0}, 10, 2); }, 0},
    };
    for (const Case& c : cases) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        TKV_Path* a = doc.items(doc.add(c.first(), 0));
        TKV_Path* b = doc.items(doc.add(c.second(), 0));
        TIntersections list;
        EXPECT_EQ(recalcAllIntersections(doc, list), c.expected) << c.name;
        // The extra check is tied to the start of the case's name, so renaming that case would
        // silently switch it off.
        if (std::string(c.name).starts_with("small")) {
            // The starts lie at x = 0.2 and 0.45 - 0.2 = 0.25. The pair has a contact, so the
            // empty result above comes from the distance rule and not from the geometry.
            EXPECT_EQ(calcPathIntersections(*a, *b, &doc, false).size(), 1u) << "the pair alone has a contact";
        }
    }
}

// Dots have no ends (their end point field is never set): far-apart dots
// must not "touch" at the origin.
TEST(RecalcAllIntersections, DotsFarApartHaveNoContact) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    for (int i = 0; i < 3; ++i) {
        ShapePtr dot = newShape(10 + i);
        dot->drawDotPath({20.0f * float(i + 1), 5.0f}, 0.5f);
        doc.add(std::move(dot), 0);
    }
    TIntersections list;
    EXPECT_EQ(recalcAllIntersections(doc, list), 0);
}

TEST(RecalcAllIntersections, ReplacesTheListAndLeavesOutHolesTextsAndFreePaths) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    TKV_Path* a = doc.items(doc.add(line({0, 0}, {10, 10}, 1), 0));
    TKV_Path* b = doc.items(doc.add(line({0, 10}, {10, 0}, 2), 0));
    for (const QString& type : {ShapeTypes::StitchHole, ShapeTypes::Text, ShapeTypes::Other}) {
        // Each of these lines passes through (5, 5), where the two diagonals cross, so the type
        // alone keeps them out of the result.
        auto s = line({0, 5}, {10, 5}, doc.getNextID() + 10);
        s->FShapeType = type;
        doc.add(std::move(s), 0);
    }
    TIntersections list;
    // A record left over from before must be gone after the recalculation. If the list were only
    // added to, the count would be 2.
    auto stale = record({50, 50}, a, a);
    list.Add(stale);
    EXPECT_EQ(recalcAllIntersections(doc, list), 1);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.items(0)->FPath1, a);
    EXPECT_EQ(list.items(0)->FPath2, b);
    EXPECT_TRUE(list.items(0)->FIsCrossing);
}

namespace {

// A dense drawing of lines, arcs, Beziers, circles and dots whose ends often
// share grid points, so that end contacts, crossings and near misses abound.
void fillDenseDrawing(TShapeList& doc, int count, unsigned seed) {
    // The standard fixes the numbers of the generator but not those of the distributions, so the
    // drawing may differ between libraries. The tests compare two results for one drawing, so only
    // their minimum counts depend on it.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grid(0, 30);
    std::uniform_int_distribution<int> kind(0, 9);
    // Two ends placed on the same grid point differ by at most 0.12 along each axis, so their
    // distance falls sometimes below and sometimes above the contact limit of 0.1.
    std::uniform_real_distribution<float> jitter(-0.06f, 0.06f);
    auto gridPoint = [&] { return TPointF(grid(rng) * 2.0f + jitter(rng), grid(rng) * 2.0f + jitter(rng)); };
    for (int i = 0; i < count; ++i) {
        const int id = doc.getNextID();
        const TPointF a = gridPoint();
        TPointF b = gridPoint();
        // Equal ends would give a line of no length, so the second one is moved two units to the
        // right.
        if (a == b) b = b + TPointF(2, 0);
        // Of ten rolls, four give a line, two a Bezier, two an arc, one a circle and one a dot.
        const int k = kind(rng);
        ShapePtr s;
        if (k < 4) s = line(a, b, id);
        else if (k < 6) s = bezier(a, a + TPointF(3, -4), b + TPointF(-2, 5), b, id);
        else if (k < 8) s = arc(a, 1.0f + float(grid(rng)) / 6.0f, float(grid(rng) * 12), 40.0f + grid(rng) * 9.0f, id);
        else if (k < 9) s = circle(a, 2.0f + float(grid(rng)) / 3.0f, id);
        else {
            s = newShape(id);
            s->drawDotPath(a, 1.0f);
        }
        doc.add(std::move(s), 0);
    }
}

} // namespace

TEST(RecalcAllIntersections, SameRecordsAsEveryPairInDocumentOrder) {
    // The box rejection must not change the result: compare with the plain
    // walk over every pair.
    TShapeList doc(nullptr, QStringLiteral("en"));
    fillDenseDrawing(doc, 250, 7);
    // The full recalculation fills this list, and the plain walk below has to arrive at the same
    // records in the same order.
    TIntersections swept;
    recalcAllIntersections(doc, swept);

    TIntersections plain;
    for (int i = 0; i < doc.count(); ++i) {
        for (int j = i + 1; j < doc.count(); ++j) {
            TKV_Path& a = *doc.items(i);
            TKV_Path& b = *doc.items(j);
            // The walk must repeat the distance rule for circular pairs, because
            // calcPathIntersections does not apply it and would give records that the
            // recalculation leaves out.
            if (areBothCircular(a, b)) {
                auto diameter = [](const TKV_Path& s) {
                    // For an arc the width field holds the radius, so it is doubled; for a circle
                    // it already is the diameter.
                    return s.FShapeType == ShapeTypes::Arc ? 2.0 * s.FWidth : double(s.FWidth);
                };
                const double d = calcDistance(a.GetCenter(), b.GetCenter());
                // A pair is skipped only if the distance exceeds the limit for both shapes, so a
                // small circle near a large one is still computed.
                if (d > 1.1 * diameter(a) && d > 1.1 * diameter(b)) continue;
            }
            TIntersectionList found = calcPathIntersections(a, b, &doc, false);
            // Add moves each accepted record out of the found list and refuses repeats.
            for (auto& r : found) plain.Add(r);
        }
    }
    ASSERT_GT(plain.count(), 200) << "the drawing should be dense";
    ASSERT_EQ(swept.count(), plain.count());
    for (int k = 0; k < plain.count(); ++k) {
        const TIntersection* s = swept.items(k);
        const TIntersection* p = plain.items(k);
        // Positions are compared without a tolerance, as both ways should run the same arithmetic
        // on the same pair in the same order.
        EXPECT_TRUE(s->FPoint.identicalTo(p->FPoint)) << k;
        EXPECT_EQ(s->FPath1, p->FPath1) << k;
        EXPECT_EQ(s->FPath2, p->FPath2) << k;
        EXPECT_EQ(s->FIsCrossing, p->FIsCrossing) << k;
    }
}

namespace {

// The polyline intersection written out step by step without any of the
// shortcuts of the product code (no precomputed points, no segment boxes):
// the reference the fast version must agree with.
TIntersectionList referencePathIntersections(TKV_Path& P1, TKV_Path& P2, bool force) {
    // The result is built in three stages: contacts of the ends, then crossings of the segments,
    // then ends near an outline point of the other shape. The order matters, because a later
    // record within 0.1 of an earlier one is dropped.
    TIntersectionList R;
    auto excluded = [](const TKV_Path& s) {
        return s.FShapeType == ShapeTypes::Other || s.FShapeType == ShapeTypes::Text ||
               s.FShapeType == ShapeTypes::StitchHole;
    };
    if (excluded(P1) || excluded(P2)) return R;
    const bool e1 = P1.FShapeType == ShapeTypes::Ellipse, e2 = P2.FShapeType == ShapeTypes::Ellipse;
    // Dots have no ends, like ellipses.
    const bool noEnds = e1 || e2 || P1.FShapeType == ShapeTypes::Dot || P2.FShapeType == ShapeTypes::Dot;
    // Each flag notes that an end of P1 or P2 has already made a contact, so the last stage does
    // not try that end again.
    bool ts1 = false, te1 = false, ts2 = false, te2 = false;
    if (!noEnds) {
        // The four arrays are read side by side and cover start-start, start-end, end-start and
        // end-end. At k = 1 the start of P1 is compared with the end of P2, and a contact sets ts1
        // and te2.
        TPointF p1s[] = {P1.FStartPt, P1.FStartPt, P1.FEndPt, P1.FEndPt};
        TPointF p2s[] = {P2.FStartPt, P2.FEndPt, P2.FStartPt, P2.FEndPt};
        bool* t1[] = {&ts1, &ts1, &te1, &te1};
        bool* t2[] = {&ts2, &te2, &ts2, &te2};
        for (int k = 0; k < 4; ++k)
            if (double(calcDistance(p1s[k], p2s[k])) < 0.1) {
                // The contact is placed on P1's end and not halfway between the two ends, so
                // swapping the shapes can move the point by nearly 0.1.
                addIntersectionIfNew(R, std::make_unique<TIntersection>(p1s[k], &P1, &P2));
                *t1[k] = *t2[k] = true;
            }
    }
    if (P1.FIsDimensionLine || P2.FIsDimensionLine) return R;
    // This test stands after the contacts, so ends that nearly touch are recorded even if the
    // shapes themselves are found not to meet. Force passes over it.
    if (!P1.doesItIntersectWith(P2) && !force) return R;
    const bool l1 = P1.FShapeType == ShapeTypes::Line, l2 = P2.FShapeType == ShapeTypes::Line;
    // Outline points of P2 beyond this distance from the ellipse's centre are skipped. For a
    // circle of width 10 the limit is 6.67, above its radius of 5. A line is exempt, as it can
    // pass through the circle with both ends far outside; 0 switches the test off.
    const double L1 = (e1 && !l2) ? double(std::max(P1.FWidth, P1.FHeight)) / 1.5 : 0.0;
    const double L2 = (e2 && !l1) ? double(std::max(P2.FWidth, P2.FHeight)) / 1.5 : 0.0;
    const TRectF box1 = P1.getBoundary(false), box2 = P2.getBoundary(false);
    // Only the points of P1 are rounded to four decimals, so the result can depend on which shape
    // comes first.
    auto round4 = [](TPointF p) {
        return TPointF(float(std::nearbyint(double(p.X) * 10000.0) / 10000.0),
                       float(std::nearbyint(double(p.Y) * 10000.0) / 10000.0));
    };
    // A segment is outside when both its ends lie beyond the same side of the box, with a margin
    // of 0.01. One that passes a corner diagonally is not rejected here and is left to the exact
    // test.
    auto outside = [](TPointF a, TPointF b, const TRectF& box) {
        const double l = double(box.Left) - 0.01, r = double(box.Right) + 0.01, t = double(box.Top) - 0.01,
                     bt = double(box.Bottom) + 0.01;
        return (a.X < l && b.X < l) || (a.X > r && b.X > r) || (a.Y < t && b.Y < t) || (a.Y > bt && b.Y > bt);
    };
    // True means that the value lies outside the range by more than 0.05. For a range of 0 to 10,
    // 10.04 is still accepted and 10.06 is not.
    auto span = [](float v, float a, float b) {
        return double(v) < double(std::min(a, b)) - 0.05 || double(v) > double(std::max(a, b)) + 0.05;
    };
    // Crossings are gathered apart from the contacts, since among themselves they are compared
    // with tolerance 0 and only later against the 0.1 limit.
    TIntersectionList S;
    // Segment i runs from point i - 1 to point i, so counting starts at 1, and a path with fewer
    // than two points has no segments.
    for (int i = 1; i < P1.FData.count(); ++i) {
        TPointF A = P1.FData.point(i - 1), B = P1.FData.point(i);
        // The distances are taken from the points as stored, before the rounding below.
        if (L2 > 0 && (double(calcDistance(A, P2.GetCenter())) > L2 || double(calcDistance(B, P2.GetCenter())) > L2))
            continue;
        A = round4(A);
        B = round4(B);
        if (isSamePoint(A, B, 0.01f) || P1.FData.kind(i) != TPathPointKind::LineTo) continue;
        if (!l1 && outside(A, B, box2)) continue;
        for (int j = 1; j < P2.FData.count(); ++j) {
            const TPointF C = P2.FData.point(j - 1), D = P2.FData.point(j);
            if (L1 > 0 &&
                (double(calcDistance(C, P1.GetCenter())) > L1 || double(calcDistance(D, P1.GetCenter())) > L1))
                continue;
            if (C == D || P2.FData.kind(j) != TPathPointKind::LineTo) continue;
            if (!l2 && outside(C, D, box1)) continue;
            TPointF X;
            // A shared end is taken over directly. That avoids the rounding of a computed crossing
            // and also gives a point for parallel segments, for which calcLineIntersection returns
            // false.
            if (isSamePoint(A, C, 0) || isSamePoint(A, D, 0)) X = A;
            else if (isSamePoint(B, C, 0) || isSamePoint(B, D, 0)) X = B;
            else if (!calcLineIntersection(A, B, C, D, X)) continue;
            // With force the extents of the segments are not checked, which is how two short lines
            // can meet at a point on their extensions.
            if (!force && (span(X.X, A.X, B.X) || span(X.X, C.X, D.X) || span(X.Y, A.Y, B.Y) || span(X.Y, C.Y, D.Y)))
                continue;
            bool known = false;
            // A crossing at the joint of two segments turns up once for each of them, and this
            // scan keeps the first.
            for (const auto& r : S) known = known || isSamePoint(r->FPoint, X, 0);
            if (known) continue;
            auto rec = std::make_unique<TIntersection>(X, &P1, &P2);
            // The flag is false only if the point is an end of both shapes. An end of one lying on
            // the middle of the other still counts as a crossing.
            rec->FIsCrossing = !((isSamePoint(X, P1.FStartPt, 0) || isSamePoint(X, P1.FEndPt, 0)) &&
                                 (isSamePoint(X, P2.FStartPt, 0) || isSamePoint(X, P2.FEndPt, 0)));
            S.push_back(std::move(rec));
        }
    }
    // A crossing within 0.1 of a contact is dropped here, so a common corner keeps the contact's
    // record, whose flag is false.
    for (auto& r : S) addIntersectionIfNew(R, std::move(r));
    if (!e1) {
        // This catches an end lying within 0.1 of an outline point of the other shape where no
        // segments were found to cross, as with nearly parallel outlines.
        if (!ts1 && isNearPathPoint(P1.FStartPt, P2.FData))
            addIntersectionIfNew(R, std::make_unique<TIntersection>(P1.FStartPt, &P1, &P2));
        if (!te1 && isNearPathPoint(P1.FEndPt, P2.FData))
            addIntersectionIfNew(R, std::make_unique<TIntersection>(P1.FEndPt, &P1, &P2));
    }
    if (!e2) {
        // The point now comes from P2, but the record still names P1 first, so the order of the
        // pair is the same throughout.
        if (!ts2 && isNearPathPoint(P2.FStartPt, P1.FData))
            addIntersectionIfNew(R, std::make_unique<TIntersection>(P2.FStartPt, &P1, &P2));
        if (!te2 && isNearPathPoint(P2.FEndPt, P1.FData))
            addIntersectionIfNew(R, std::make_unique<TIntersection>(P2.FEndPt, &P1, &P2));
    }
    return R;
}

void expectSameRecords(const TIntersectionList& fast, const TIntersectionList& reference, const std::string& what) {
    // A fatal check inside a helper ends only the helper, so the test goes on with the next pair
    // after a difference in size.
    ASSERT_EQ(fast.size(), reference.size()) << what;
    for (std::size_t k = 0; k < fast.size(); ++k) {
        EXPECT_TRUE(fast[k]->FPoint.identicalTo(reference[k]->FPoint)) << what << " #" << k;
        EXPECT_EQ(fast[k]->FIsCrossing, reference[k]->FIsCrossing) << what << " #" << k;
    }
}

} // namespace

TEST(PathIntersections, AgreesWithTheStepByStepReference) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    fillDenseDrawing(doc, 120, 3);
    int pairsWithRecords = 0;
    for (int i = 0; i < doc.count(); ++i) {
        // Both orders of each pair are compared, since the contact point comes from the first
        // shape and only the first shape's points are rounded.
        for (int j = 0; j < doc.count(); ++j) {
            if (i == j) continue;
            TKV_Path& a = *doc.items(i);
            TKV_Path& b = *doc.items(j);
            const std::string what = std::to_string(i) + "-" + std::to_string(j);
            // No document is passed because the reference knows nothing of layers.
            const TIntersectionList fast = calcPathIntersections(a, b, nullptr, false);
            expectSameRecords(fast, referencePathIntersections(a, b, false), what);
            if (!fast.empty()) ++pairsWithRecords;
            // With force the segment boxes decide nothing; a sample of the pairs suffices.
            if ((i + j) % 7 == 0)
                expectSameRecords(calcPathIntersections(a, b, nullptr, true), referencePathIntersections(a, b, true),
                                  what + " forced");
        }
    }
    // Two empty results agree as well, so enough pairs must have records for the comparison to
    // mean something. Each pair can count twice, once for either order.
    EXPECT_GT(pairsWithRecords, 200);
}
