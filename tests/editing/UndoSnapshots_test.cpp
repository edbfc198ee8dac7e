// Undo and redo by whole-document snapshots, without a window: what a
// snapshot holds, restoring shapes, layers and intersections by id, undo
// groups, pending continuous edits, trimming to the budget and the rounding of
// line ends.
#include "editing/uSelection.h"
#include "editing/uUndoSnapshots.h"
#include "platform/ParallelRanges.h"

#include "EditingFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace editing_test;

template <class T>
concept HoldsShapePointers = requires(const T& r) { r.FPath1; } || requires(const T& r) { r.FPath2; };

namespace {

constexpr TDateTime kNow = 45000.5;  // any fixed time

// An X of two lines with one crossing record, on a document with a second layer.
struct Crossing : Drawing {
    TKV_Path* a;
    TKV_Path* b;
    Crossing() {
        doc.addLayer(-1, QString(), true);  // layer 1
        a = addWithRecords(line({0, 0}, {10, 10}, 0));
        b = addWithRecords(line({0, 10}, {10, 0}, 0), 1);
    }
};

// Both coordinates are whole multiples of 1/10000 (to the float's own precision).
bool onTenThousandthGrid(TPointF p) {
    for (double v : {double(p.X), double(p.Y)}) {
        const double scaled = v * 10000.0;
        if (std::fabs(scaled - std::round(scaled)) > 1e-3 * std::max(1.0, std::fabs(scaled) * 1e-4)) return false;
    }
    return true;
}

std::vector<int> idsOf(const TShapeList& doc) {
    std::vector<int> ids;
    for (const TKV_Path* s : doc) ids.push_back(s->FID);
    return ids;
}

} // namespace

TEST(UndoSnapshot, HoldsDeepCopiesOfLayersAndShapesAndRecordsById) {
    Crossing d;
    d.a->SetSelected(true);
    d.a->FGroupID = 7;
    ASSERT_EQ(d.list.count(), 1);
    const TUndoSnapshot snap = takeSnapshot(d.doc, d.list);

    ASSERT_EQ(snap.Shapes->count(), 2);
    EXPECT_EQ(snap.Shapes->Layers(), d.doc.Layers());
    EXPECT_TRUE(snap.Shapes->FIsChanged);
    for (int i = 0; i < 2; ++i) {
        const TKV_Path* copy = snap.Shapes->items(i);
        const TKV_Path* live = d.doc.items(i);
        EXPECT_NE(copy, live);
        EXPECT_EQ(copy->FID, live->FID);
        EXPECT_EQ(copy->FGUID, live->FGUID);
        EXPECT_EQ(copy->FLayerID, live->FLayerID);
        EXPECT_EQ(copy->FSelected, live->FSelected);
        EXPECT_EQ(copy->FGroupID, live->FGroupID);
        EXPECT_TRUE(copy->FData.identicalTo(live->FData));
    }
    ASSERT_EQ(snap.Intersections.size(), 1u);
    const TStoredIntersection& r = snap.Intersections[0];
    EXPECT_EQ(std::set<int>({r.FPathID1, r.FPathID2}), std::set<int>({d.a->FID, d.b->FID}));
    // A stored record names its shapes by id only: it has no shape pointers.
    static_assert(!HoldsShapePointers<TStoredIntersection>);
    EXPECT_TRUE(r.FIsCrossing);
}

TEST(UndoSnapshot, ByteEstimateCountsShapesPointsAndRecords) {
    Crossing d;
    const TUndoSnapshot snap = takeSnapshot(d.doc, d.list);
    // Two lines of two outline points each, one record.
    const std::int64_t expected = 2 * (static_cast<std::int64_t>(sizeof(TKV_Path)) + 112 + 2 * 16) +
                                  (static_cast<std::int64_t>(sizeof(TIntersection)) + 16);
    EXPECT_EQ(snap.Bytes, expected);
    EXPECT_EQ(estimateSnapshotBytes(nullptr, nullptr), 0);
    EXPECT_EQ(estimateSnapshotBytes(snap.Shapes.get(), nullptr),
              expected - static_cast<std::int64_t>(sizeof(TIntersection)) - 16);
}

TEST(UndoHistory, UndoRestoresShapesLayersAndIntersectionsById) {
    Crossing d;
    TUndoHistory h;
    ASSERT_TRUE(h.saveSnapshot(d.doc, d.list, kNow));  // baseline: the X on two layers
    const std::vector<int> idsBefore = idsOf(d.doc);
    const int idA = d.a->FID, idB = d.b->FID;

    // A change: a third layer, a third line crossing both, its records.
    d.doc.addLayer(-1, QString(), false);
    d.a->SetSelected(true);
    d.addWithRecords(line({5, -1}, {5, 11}, 0));
    ASSERT_EQ(d.list.count(), 3);  // the vertical line crosses each line of the X once
    ASSERT_TRUE(h.saveSnapshot(d.doc, d.list, kNow));
    ASSERT_EQ(h.undoDepth(), 2);

    ASSERT_TRUE(h.undo(d.doc, d.list));
    EXPECT_EQ(idsOf(d.doc), idsBefore);
    EXPECT_EQ(d.doc.Layers(), (std::vector<int>{0, 1}));
    EXPECT_EQ(d.doc.items(1)->FLayerID, 1);
    ASSERT_EQ(d.list.count(), 1);
    const TIntersection* r = d.list.items(0);
    TKV_Path* restoredA = d.doc.findShapeByID(idA);
    TKV_Path* restoredB = d.doc.findShapeByID(idB);
    // The record names the restored objects, not the freed ones.
    EXPECT_EQ(std::set<const TKV_Path*>({r->FPath1, r->FPath2}), std::set<const TKV_Path*>({restoredA, restoredB}));
    EXPECT_TRUE(r->FPoint.identicalTo(TPointF(5, 5)));
    for (const TKV_Path* s : d.doc) EXPECT_FALSE(s->FSelected) << "undo restores shapes deselected";
    EXPECT_EQ(h.undoDepth(), 1);
    EXPECT_EQ(h.redoDepth(), 1);
    EXPECT_TRUE(d.doc.FIsChanged);
}

TEST(UndoHistory, RedoReappliesWithTheRecordedSelection) {
    Crossing d;
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    d.b->SetSelected(true);
    TKV_Path* c = d.addWithRecords(line({5, -1}, {5, 11}, 0));
    const int idC = c->FID;
    h.saveSnapshot(d.doc, d.list, kNow);

    h.undo(d.doc, d.list);
    ASSERT_EQ(d.doc.count(), 2);
    ASSERT_TRUE(h.redo(d.doc, d.list));
    ASSERT_EQ(d.doc.count(), 3);
    EXPECT_NE(d.doc.findShapeByID(idC), nullptr);
    EXPECT_TRUE(d.doc.items(1)->FSelected) << "redo keeps the flags of the recorded state";
    EXPECT_FALSE(d.doc.items(0)->FSelected);
    EXPECT_EQ(d.list.count(), 3);
    for (const TIntersection* r : d.list) {
        EXPECT_GE(d.doc.indexOf(r->FPath1), 0);
        EXPECT_GE(d.doc.indexOf(r->FPath2), 0);
    }
    EXPECT_EQ(h.undoDepth(), 2);
    EXPECT_EQ(h.redoDepth(), 0);
    EXPECT_FALSE(h.redo(d.doc, d.list)) << "nothing more to redo";
}

TEST(UndoHistory, RecordsSurviveUndoAndRedoRoundTrips) {
    Crossing d;
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    d.addLine({20, 20}, {30, 30});
    h.saveSnapshot(d.doc, d.list, kNow);
    for (int round = 0; round < 3; ++round) {
        h.undo(d.doc, d.list);
        h.redo(d.doc, d.list);
    }
    ASSERT_EQ(d.list.count(), 1);
    EXPECT_EQ(d.list.items(0)->FPath1, d.doc.findShapeByID(d.list.items(0)->FPathID1));
    EXPECT_EQ(d.list.items(0)->FPath2, d.doc.findShapeByID(d.list.items(0)->FPathID2));
}

TEST(UndoHistory, OneEntryCannotBeUndoneAndANewChangeEmptiesRedo) {
    Drawing d;
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    EXPECT_FALSE(h.canUndo());
    EXPECT_FALSE(h.undo(d.doc, d.list));
    EXPECT_EQ(h.undoDepth(), 1);

    d.addLine({0, 0}, {1, 0});
    h.saveSnapshot(d.doc, d.list, kNow);
    EXPECT_TRUE(h.canUndo());
    h.undo(d.doc, d.list);
    EXPECT_EQ(d.doc.count(), 0);
    EXPECT_TRUE(h.canRedo());

    d.addLine({0, 0}, {0, 1});
    h.saveSnapshot(d.doc, d.list, kNow);
    EXPECT_FALSE(h.canRedo()) << "any new change empties the redo list";
}

TEST(UndoHistory, IdsGoOnFromTheHighestEverHandedOut) {
    Drawing d;
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    const int id = d.addLine({0, 0}, {1, 0})->FID;
    h.saveSnapshot(d.doc, d.list, kNow);
    h.undo(d.doc, d.list);
    EXPECT_GT(d.doc.getNextID(), id);
}

TEST(UndoHistory, PrintPagesMemoAndTimesStayAcrossUndoAndRedo) {
    Drawing d;
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    d.addLine({0, 0}, {1, 0});
    h.saveSnapshot(d.doc, d.list, kNow);
    d.doc.FPrintOffset = {{0, 0}, {200, 0}, {0, 280}};
    d.doc.FPrintTarget = {true, false, true};
    d.doc.FPrintScalePos = {0, 4, 2};
    d.doc.FMemo = QStringLiteral("wallet, 1.2 mm leather");
    d.doc.FLastSavedTime = 44999.0;

    h.undo(d.doc, d.list);
    h.redo(d.doc, d.list);
    h.undo(d.doc, d.list);
    EXPECT_EQ(d.doc.FPrintOffset.size(), 3u);
    EXPECT_TRUE(d.doc.FPrintOffset[1].identicalTo(TPointF(200, 0)));
    EXPECT_EQ(d.doc.FPrintTarget, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(d.doc.FPrintScalePos, (std::vector<int>{0, 4, 2}));
    EXPECT_EQ(d.doc.FMemo, QStringLiteral("wallet, 1.2 mm leather"));
    EXPECT_DOUBLE_EQ(d.doc.FLastSavedTime, 44999.0);
}

TEST(UndoHistory, ARecordNamingAMissingShapeIsDropped) {
    Crossing d;
    TUndoSnapshot snap = takeSnapshot(d.doc, d.list);
    TStoredIntersection damaged = snap.Intersections[0];
    damaged.FPathID2 = 999;
    snap.Intersections.replace(0, damaged);
    restoreSnapshot(snap, d.doc, d.list, true);
    EXPECT_EQ(d.doc.count(), 2);
    EXPECT_EQ(d.list.count(), 0);
}

TEST(UndoHistory, RestoreRecountsShapesThatAlwaysShowTheStitchSimulator) {
    Drawing d;
    d.addLine({0, 0}, {1, 0})->FAlwaysShowStitchSimulator = true;
    const TUndoSnapshot snap = takeSnapshot(d.doc, d.list);
    d.doc.FNumAlwaysShowStitchSimulator = 0;
    restoreSnapshot(snap, d.doc, d.list, false);
    EXPECT_EQ(d.doc.FNumAlwaysShowStitchSimulator, 1);
}

// ---- Undo groups -------------------------------------------------------------------

TEST(UndoGroups, NestedGroupsGiveOneStep) {
    Drawing d;
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    h.beginGroup();
    h.beginGroup();
    d.addLine({0, 0}, {1, 0});
    EXPECT_FALSE(h.saveSnapshot(d.doc, d.list, kNow)) << "inside a group only noted";
    d.addLine({0, 0}, {0, 1});
    EXPECT_FALSE(h.saveSnapshot(d.doc, d.list, kNow));
    EXPECT_FALSE(h.endGroup()) << "the inner group closes without a step";
    EXPECT_EQ(h.undoDepth(), 1);
    ASSERT_TRUE(h.endGroup()) << "the outermost group asks for the one step";
    EXPECT_FALSE(h.FUndoGroupPending);
    h.saveSnapshot(d.doc, d.list, kNow);
    EXPECT_EQ(h.undoDepth(), 2);
    EXPECT_EQ(h.FUndoGroupDepth, 0);
}

TEST(UndoGroups, AGroupWithoutRequestLeavesNoStepAndAnExtraEndStaysAtZero) {
    Drawing d;
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    h.beginGroup();
    EXPECT_FALSE(h.endGroup());
    EXPECT_FALSE(h.endGroup());
    EXPECT_EQ(h.FUndoGroupDepth, 0);
    EXPECT_EQ(h.undoDepth(), 1);
}

// ---- Pending continuous edits ---------------------------------------------------------

TEST(UndoPending, CountersDecideWhetherAStepWaits) {
    struct Case {
        const char* name;
        int rotate, scale, text;
        bool backdrop;
        bool pending;
        const char* text_;
    };
    const Case cases[] = {
        {"nothing", 0, 0, 0, false, false, ""},
        {"three forward, one back", 2, 0, 0, false, true, "Rotate: 2"},
        {"back to where it was", 0, 0, 0, false, false, ""},
        {"scaled down", 0, -3, 0, false, true, "Scale: -3"},
        {"all three and a backdrop", 1, -1, 4, true, true, "Rotate: 1; Scale: -1; Text: 4; Trace"},
        {"a backdrop alone is no pending snapshot", 0, 0, 0, true, false, "Trace"},
    };
    for (const Case& c : cases) {
        TUndoHistory h;
        h.FRequireSnapshotRotate = c.rotate;
        h.FRequireSnapshotScale = c.scale;
        h.FRequireSnapshotText = c.text;
        EXPECT_EQ(h.isSnapshotPending(), c.pending) << c.name;
        EXPECT_EQ(h.pendingSnapshotText(c.backdrop), QString::fromLatin1(c.text_)) << c.name;
    }
}

TEST(UndoPending, ASnapshotResetsTheCounters) {
    Drawing d;
    TUndoHistory h;
    h.FRequireSnapshotRotate = 3;
    h.FRequireSnapshotScale = -1;
    h.FRequireSnapshotText = 2;
    h.saveSnapshot(d.doc, d.list, kNow);
    EXPECT_FALSE(h.isSnapshotPending());
    EXPECT_DOUBLE_EQ(d.doc.FLastOperatedTime, kNow);
    EXPECT_DOUBLE_EQ(d.doc.FLastChangeTime, kNow);
    EXPECT_TRUE(d.doc.FIsChanged);
}

// ---- Trimming to the budget -------------------------------------------------------------

namespace {

// A history of n steps over a drawing of one line that every step moves, so
// that every step adds the same size (one shape).
struct History {
    Drawing d;
    TUndoHistory h;
    std::int64_t stepBytes = 0;
    explicit History(bool trim, int guaranteed) {
        h.FTrimUndoHistory = trim;
        h.FGuaranteedUndoSteps = guaranteed;
        d.addLine({0, 0}, {1, 0});
        stepBytes = takeSnapshot(d.doc, d.list).Bytes;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            ++moves;
            d.doc.items(0)->drawLinePath({0, float(moves)}, {1, float(moves)});
            h.saveSnapshot(d.doc, d.list, kNow);
        }
    }
    int moves = 0;
};

} // namespace

TEST(UndoTrim, OldestStepsGoUntilWithinTheBudgetOrTheGuaranteedStepsRemain) {
    struct Case {
        const char* name;
        bool trim;
        int guaranteed;
        int budgetSteps;  // the budget in steps' worth of bytes
        int taken;
        int kept;
    };
    const Case cases[] = {
        {"within the budget: nothing goes", true, 20, 100, 50, 50},
        {"over the budget: down to the budget", true, 20, 30, 50, 30},
        {"guaranteed steps stay above the budget", true, 20, 10, 50, 21},
        {"guaranteed 0 keeps two", true, 0, 0, 10, 2},
        {"trimming off keeps everything", false, 20, 10, 50, 50},
    };
    for (const Case& c : cases) {
        History hist(c.trim, c.guaranteed);
        hist.h.FBudgetBytes = hist.stepBytes * c.budgetSteps;
        hist.steps(c.taken);
        EXPECT_EQ(hist.h.undoDepth(), c.kept) << c.name;
        if (c.trim && c.kept > std::max(c.guaranteed + 1, 2)) {
            EXPECT_LE(hist.h.totalBytes(), hist.h.FBudgetBytes) << c.name;
        }
    }
}

TEST(UndoTrim, RedoEntriesCountButAreNeverDropped) {
    History hist(true, 2);
    hist.h.FBudgetBytes = hist.stepBytes * 100;
    hist.steps(10);
    for (int i = 0; i < 6; ++i) hist.h.undo(hist.d.doc, hist.d.list);
    ASSERT_EQ(hist.h.undoDepth(), 4);
    ASSERT_EQ(hist.h.redoDepth(), 6);
    hist.h.FBudgetBytes = hist.stepBytes * 7;
    const std::optional<TUndoTrimReport> report = hist.h.trim();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->Dropped, 1);
    EXPECT_EQ(report->Kept, 3);
    EXPECT_EQ(report->MinKeep, 3);
    EXPECT_EQ(report->TotalBytes, hist.stepBytes * 9);
    EXPECT_EQ(hist.h.redoDepth(), 6);
    EXPECT_FALSE(hist.h.trim().has_value()) << "nothing more may go";
}

// ---- Rounding of line ends ---------------------------------------------------------------

TEST(UndoLineEnds, EveryLineLiesOnTheTenThousandthGridAfterASnapshot) {
    Drawing d;
    TKV_Path* a = d.addLine({1.23456789f, -7.654321f}, {100.00004f, 0.33333334f});
    a->FIsFreeAngle = true;
    d.addLine({-12345.67891f, 3.14159265f}, {2.71828182f, 0.00005f});
    TKV_Path* c = d.add(circle({0.123456f, 0.654321f}, 3.3333333f, 0));
    const TPointF circleStart = c->FStartPt;
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    for (const TKV_Path* s : d.doc) {
        if (s->FShapeType != ShapeTypes::Line) continue;
        EXPECT_TRUE(onTenThousandthGrid(s->FStartPt)) << s->FStartPt.X << " " << s->FStartPt.Y;
        EXPECT_TRUE(onTenThousandthGrid(s->FEndPt)) << s->FEndPt.X << " " << s->FEndPt.Y;
        EXPECT_TRUE(onTenThousandthGrid(s->FCenter));
        // The outline follows the rounded ends.
        EXPECT_TRUE(s->FData.point(0).identicalTo(s->FStartPt));
        EXPECT_TRUE(s->FData.point(1).identicalTo(s->FEndPt));
    }
    EXPECT_NEAR(a->FStartPt.X, 1.2346f, 1e-6f);
    EXPECT_NEAR(a->FEndPt.Y, 0.3333f, 1e-6f);
    EXPECT_TRUE(a->FIsFreeAngle) << "the free-angle mark stays";
    EXPECT_TRUE(c->FStartPt.identicalTo(circleStart)) << "other types are left as they are";
    // The copies in the snapshot are the rounded shapes.
    EXPECT_TRUE(h.FUndoList.back().Shapes->items(0)->FStartPt.identicalTo(a->FStartPt));
}

TEST(UndoLineEnds, ALineOnTheGridKeepsItsOutlineAndCachedBox) {
    Drawing d;
    TKV_Path* a = d.addLine({1.5f, 2.25f}, {3.0f, 4.0f});
    a->getBoundary(false);
    ASSERT_TRUE(a->isBoundaryCalculated());
    EXPECT_FALSE(roundLineEndpoints(*a));
    EXPECT_TRUE(a->isBoundaryCalculated());
    TKV_Path* b = d.addLine({1.55555f, 2.25f}, {3.0f, 4.0f});
    b->getBoundary(false);
    EXPECT_TRUE(roundLineEndpoints(*b));
    EXPECT_FALSE(b->isBoundaryCalculated()) << "a moved end rebuilds the outline";
    EXPECT_FALSE(roundLineEndpoints(*b)) << "rounding twice changes nothing";
}

TEST(UndoHistory, RecordsFindTheirShapesWhateverTheIds) {
    // Dense ids, ids far apart, a negative id, and an id two shapes share
    // (the first of them is the one a record names).
    struct Case {
        const char* name;
        int idA, idB, idTwin;
    };
    const Case cases[] = {
        {"dense", 1, 2, 3},
        {"far apart", 5, 1000000, 7},
        {"negative", -4, 2, 3},
        {"shared", 1, 2, 1},
    };
    for (const Case& c : cases) {
        Drawing d;
        d.add(line({0, 0}, {10, 10}, c.idA));
        TKV_Path* b = d.add(line({0, 10}, {10, 0}, c.idB));
        d.add(line({20, 0}, {30, 0}, c.idTwin));
        calcIntersectionsOfPath(d.doc, d.list, *b);
        ASSERT_EQ(d.list.count(), 1) << c.name;
        const TUndoSnapshot snap = takeSnapshot(d.doc, d.list);
        restoreSnapshot(snap, d.doc, d.list, false);
        ASSERT_EQ(d.list.count(), 1) << c.name;
        const TIntersection* r = d.list.items(0);
        EXPECT_EQ(std::set<const TKV_Path*>({r->FPath1, r->FPath2}),
                  std::set<const TKV_Path*>({d.doc.items(0), d.doc.items(1)}))
            << c.name;
        EXPECT_EQ(d.doc.items(0)->FID, c.idA) << c.name;
    }
}

// ---- Comparing the document with the current state -------------------------------------

// What a command may have done after the last step, and whether the document
// still counts as that step's state.
TEST(UndoCurrentState, OnlyWhatASaveWritesCounts) {
    struct Case {
        const char* name;
        void (*change)(Crossing&);
        bool same;
    };
    const Case cases[] = {
        {"nothing", [](Crossing&) {}, true},
        {"the selection", [](Crossing& d) { d.a->SetSelected(true); }, true},
        {"a line end moved below the 1/10000 mm grid",
         [](Crossing& d) { d.a->drawLinePath({0.00001f, 0}, {10, 10}); }, true},
        {"a line moved", [](Crossing& d) { d.a->drawLinePath({0, 0}, {10, 11}); }, false},
        {"a line turned round", [](Crossing& d) { d.a->reversePath(); }, false},
        {"a shape's colour", [](Crossing& d) { d.b->FColor = 0xFFFF0000u; }, false},
        {"a shape added", [](Crossing& d) { d.addLine({20, 0}, {30, 0}); }, false},
        {"the order of the shapes", [](Crossing& d) { d.doc.insert(0, d.doc.extract(d.b)); }, false},
        {"a shape on another layer", [](Crossing& d) { d.a->FLayerID = 1; }, false},
        {"a layer hidden", [](Crossing& d) { d.doc.SetlayerVisible(1, false); }, false},
        {"a layer renamed", [](Crossing& d) { d.doc.SetLayerName(1, QStringLiteral("Lining")); }, false},
        {"a layer made independent", [](Crossing& d) { d.doc.SetIsIndependentLayer(0, true); }, false},
        {"a layer added", [](Crossing& d) { d.doc.addLayer(-1, QString(), true); }, false},
    };
    for (const Case& c : cases) {
        Crossing d;
        TUndoHistory h;
        EXPECT_FALSE(h.matchesCurrentState(d.doc)) << "an empty history has no current state";
        h.saveSnapshot(d.doc, d.list, kNow);
        c.change(d);
        EXPECT_EQ(h.matchesCurrentState(d.doc), c.same) << c.name;
    }
}

// ---- Shared stored shapes (copy on write) --------------------------------------------------

namespace {

// A small pattern: an outline of a line, an arc and a Bezier meeting end to
// end, a circle, a label-like free path, linked holes, on two layers.
struct Pattern : Drawing {
    Pattern() {
        doc.addLayer(-1, QString(), true);  // layer 1
        addWithRecords(line({0, 0}, {40, 0}, 0));
        auto arc = newShape(0);
        arc->drawArcPath({40, 10}, {10, 10}, {40, 0}, {50, 10}, 90.0f);
        addWithRecords(std::move(arc));
        auto bez = newShape(0);
        bez->drawBezierPath({50, 10}, {50, 30}, {10, 40}, {0, 0});
        addWithRecords(std::move(bez));
        addWithRecords(circle({20, 15}, 8, 0));
        for (int i = 0; i < 5; ++i) {
            auto h = dot({5.0f + 4.0f * float(i), 3.0f}, 0);
            h->FShapeType = ShapeTypes::StitchHole;
            h->FPrevStitchID = i == 0 ? -1 : doc.items(doc.count() - 1)->FID;
            add(std::move(h), 1);
        }
    }
    // The project text of the shapes, as the file would hold them.
    std::string text() const {
        std::string t;
        for (const TKV_Path* s : doc) t += jsonio::write(s->toJson()) + "\n";
        return t;
    }
};

// Every field a copy keeps, changed one at a time.
struct FieldChange {
    const char* field;
    std::function<void(TKV_Path&)> change;
};
const FieldChange kFieldChanges[] = {
    {"FColor", [](TKV_Path& s) { s.FColor = 0xFF123456u; }},
    {"FSelected", [](TKV_Path& s) { s.FSelected = !s.FSelected; }},
    {"FDash", [](TKV_Path& s) { s.FDash = TStrokeDash::Dot; }},
    {"FShapeType", [](TKV_Path& s) { s.FShapeType = ShapeTypes::Other; }},
    {"FCenter", [](TKV_Path& s) { s.FCenter.X += 1.0f; }},
    {"FData", [](TKV_Path& s) { s.FData.lineTo({99, 99}); }},
    {"FRotation", [](TKV_Path& s) { s.FRotation = 12.0f; }},
    {"FWidth", [](TKV_Path& s) { s.FWidth += 1.0f; }},
    {"FHeight", [](TKV_Path& s) { s.FHeight += 1.0f; }},
    {"FStitchType", [](TKV_Path& s) { s.FStitchType = QStringLiteral("x"); }},
    {"FStitchInversed", [](TKV_Path& s) { s.FStitchInversed = !s.FStitchInversed; }},
    {"FStartPt", [](TKV_Path& s) { s.FStartPt.Y += 0.5f; }},
    {"FEndPt", [](TKV_Path& s) { s.FEndPt.Y += 0.5f; }},
    {"FBezierCp1", [](TKV_Path& s) { s.FBezierCp1.X += 1.0f; }},
    {"FBezierCp2", [](TKV_Path& s) { s.FBezierCp2.X += 1.0f; }},
    {"FThickness", [](TKV_Path& s) { s.FThickness += 1.0f; }},
    {"FLine_param_a", [](TKV_Path& s) { s.FLine_param_a += 1.0f; }},
    {"FLine_param_b", [](TKV_Path& s) { s.FLine_param_b += 1.0f; }},
    {"FIsHorizontalLine", [](TKV_Path& s) { s.FIsHorizontalLine = !s.FIsHorizontalLine; }},
    {"FIsVerticalLine", [](TKV_Path& s) { s.FIsVerticalLine = !s.FIsVerticalLine; }},
    {"FClickedPoint", [](TKV_Path& s) { s.FClickedPoint.X += 1.0f; }},
    {"FStartAngle", [](TKV_Path& s) { s.FStartAngle += 1.0f; }},
    {"FSweepAngle", [](TKV_Path& s) { s.FSweepAngle += 1.0f; }},
    {"FPrickingIron", [](TKV_Path& s) { s.FPrickingIron = std::make_shared<TPrickingIron>(); }},
    {"FText", [](TKV_Path& s) { s.FText = QStringLiteral("Flap"); }},
    {"FFontSize", [](TKV_Path& s) { s.FFontSize += 1.0f; }},
    {"FFontFamily", [](TKV_Path& s) { s.FFontFamily = QStringLiteral("Serif"); }},
    {"FTextStretch", [](TKV_Path& s) { s.FTextStretch += 1.0f; }},
    {"FTextRadius", [](TKV_Path& s) { s.FTextRadius += 1.0f; }},
    {"FName", [](TKV_Path& s) { s.FName = QStringLiteral("strap"); }},
    {"FGUID", [](TKV_Path& s) { s.FGUID = newGUID(); }},
    {"FGroupID", [](TKV_Path& s) { s.FGroupID += 3; }},
    {"FIsSymmetryTarget", [](TKV_Path& s) { s.FIsSymmetryTarget = !s.FIsSymmetryTarget; }},
    {"FIsDimensionLine", [](TKV_Path& s) { s.FIsDimensionLine = !s.FIsDimensionLine; }},
    {"FIsFreeAngle", [](TKV_Path& s) { s.FIsFreeAngle = !s.FIsFreeAngle; }},
    {"FShowArrowSt", [](TKV_Path& s) { s.FShowArrowSt = !s.FShowArrowSt; }},
    {"FShowArrowEd", [](TKV_Path& s) { s.FShowArrowEd = !s.FShowArrowEd; }},
    {"FStitchIn", [](TKV_Path& s) { s.FStitchIn.X += 1.0f; }},
    {"FStitchOut", [](TKV_Path& s) { s.FStitchOut.X += 1.0f; }},
    {"FPrevStitchID", [](TKV_Path& s) { s.FPrevStitchID += 7; }},
    {"FNextStitchID", [](TKV_Path& s) { s.FNextStitchID += 7; }},
    {"FMandalaID", [](TKV_Path& s) { s.FMandalaID += 2; }},
    {"FMandalaSectionID", [](TKV_Path& s) { s.FMandalaSectionID += 2; }},
    {"FMandalaCenter", [](TKV_Path& s) { s.FMandalaCenter.X += 1.0f; }},
    {"FNumMandalaSections", [](TKV_Path& s) { s.FNumMandalaSections += 2; }},
    {"FMandalaRotation", [](TKV_Path& s) { s.FMandalaRotation += 1.0f; }},
    {"FLayerID", [](TKV_Path& s) { s.FLayerID = 1 - s.FLayerID; }},
    {"FShowBezierOffsetSupport", [](TKV_Path& s) { s.FShowBezierOffsetSupport = !s.FShowBezierOffsetSupport; }},
    {"FPalletIndex", [](TKV_Path& s) { s.FPalletIndex += 1; }},
    {"FOpacity", [](TKV_Path& s) { s.FOpacity += 0.25f; }},
    {"FCatalogGUID", [](TKV_Path& s) { s.FCatalogGUID = newGUID(); }},
    {"FCatalogRotation", [](TKV_Path& s) { s.FCatalogRotation += 1.0f; }},
    {"FThreadColor", [](TKV_Path& s) { s.FThreadColor = 0xFF00FF00u; }},
    {"FThreadCode", [](TKV_Path& s) { s.FThreadCode = QStringLiteral("T12"); }},
    {"FThreadDiameter", [](TKV_Path& s) { s.FThreadDiameter += 0.5f; }},
    {"FAlwaysShowStitchSimulator", [](TKV_Path& s) { s.FAlwaysShowStitchSimulator = !s.FAlwaysShowStitchSimulator; }},
    {"FCatalogScale", [](TKV_Path& s) { s.FCatalogScale.X += 1.0f; }},
    {"FTextFill", [](TKV_Path& s) { s.FTextFill = !s.FTextFill; }},
};

} // namespace

// A step shares the stored shapes that did not change since the step before
// and copies the others afresh.
TEST(UndoSharing, UnchangedShapesAreSharedWithTheStepBefore) {
    Pattern d;
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    d.doc.items(2)->FBezierCp1.X += 3.0f;  // one changed shape
    h.saveSnapshot(d.doc, d.list, kNow);
    const TSnapshotShapes& before = *h.FUndoList[0].Shapes;
    const TSnapshotShapes& after = *h.FUndoList[1].Shapes;
    ASSERT_EQ(after.count(), d.doc.count());
    for (int i = 0; i < after.count(); ++i) {
        if (i == 2)
            EXPECT_NE(after.items(i), before.items(i));
        else
            EXPECT_EQ(after.items(i), before.items(i)) << "shape " << i;
        EXPECT_NE(after.items(i), d.doc.items(i));
    }
    // The budget counts a shared shape once: the second step adds the one it changed.
    const std::int64_t whole = estimateSnapshotBytes(&before, &h.FUndoList[0].Intersections);
    EXPECT_EQ(h.FUndoList[0].Bytes, whole);
    EXPECT_EQ(h.FUndoList[0].SharedBytes, 0);
    EXPECT_EQ(h.FUndoList[1].Bytes + h.FUndoList[1].SharedBytes,
              estimateSnapshotBytes(&after, &h.FUndoList[1].Intersections));
    // (Each shared shape still takes its place in the step's list.)
    EXPECT_EQ(h.FUndoList[1].Bytes,
              std::int64_t(sizeof(TKV_Path)) + 112 + 16 * std::int64_t(after.items(2)->FData.count()) +
                  std::int64_t(sizeof(std::shared_ptr<const TKV_Path>)) * (after.count() - 1));
    EXPECT_EQ(h.totalBytes(), h.FUndoList[0].Bytes + h.FUndoList[1].Bytes);
    // Dropping the first step makes the second hold all it shared.
    h.dropOldest();
    EXPECT_EQ(h.totalBytes(), estimateSnapshotBytes(&after, &h.FUndoList[0].Intersections));
}

// A shape added at the end is copied when no stored shape has its id, and
// shared with the first stored shape of its id when it equals it (a copy
// keeping the id); redo of the added shape brings a copy back.
TEST(UndoSharing, AShapeAddedAtTheEndIsSharedOnlyWithAStoredShapeOfItsId) {
    Pattern d;
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    const TSnapshotShapes& first = *h.FUndoList[0].Shapes;

    d.add(d.doc.items(1)->createCopy());  // the same id as shape 1
    h.saveSnapshot(d.doc, d.list, kNow);
    const TSnapshotShapes& second = *h.FUndoList[1].Shapes;
    ASSERT_EQ(second.count(), first.count() + 1);
    EXPECT_EQ(second.items(second.count() - 1), first.items(1));

    d.addLine({0, 50}, {30, 50});  // a new id, above every other
    h.saveSnapshot(d.doc, d.list, kNow);
    const TSnapshotShapes& third = *h.FUndoList[2].Shapes;
    for (int i = 0; i < second.count(); ++i) EXPECT_EQ(third.items(i), second.items(i)) << "shape " << i;
    const TKV_Path* added = third.items(third.count() - 1);
    EXPECT_EQ(added->FID, d.doc.items(d.doc.count() - 1)->FID);
    EXPECT_NE(added, d.doc.items(d.doc.count() - 1));

    ASSERT_TRUE(h.undo(d.doc, d.list));
    ASSERT_TRUE(h.redo(d.doc, d.list));
    ASSERT_EQ(d.doc.count(), third.count());
    EXPECT_TRUE(d.doc.items(d.doc.count() - 1)->sameAs(*added, TShapeFields::Copy));
    EXPECT_NE(d.doc.items(d.doc.count() - 1), added) << "a copy, not the stored shape";
}

// Any field a copy keeps, once changed, makes a fresh stored copy, and undo
// brings back the project text of the step before byte for byte.
TEST(UndoSharing, EveryCopiedFieldCountsAsAChange) {
    for (const FieldChange& c : kFieldChanges) {
        Pattern d;
        TUndoHistory h;
        h.saveSnapshot(d.doc, d.list, kNow);
        const std::string before = d.text();
        const TKV_Path* storedBefore = h.FUndoList.back().Shapes->items(1);
        c.change(*d.doc.items(1));
        h.saveSnapshot(d.doc, d.list, kNow);
        EXPECT_NE(h.FUndoList.back().Shapes->items(1), storedBefore) << c.field;
        EXPECT_FALSE(isSameAsStoredShape(*d.doc.items(1), *storedBefore, false)) << c.field;
        const bool selectionOnly = std::string(c.field) == "FSelected";
        EXPECT_EQ(isSameAsStoredShape(*d.doc.items(1), *storedBefore, true), selectionOnly) << c.field;
        ASSERT_TRUE(h.undo(d.doc, d.list)) << c.field;
        EXPECT_EQ(d.text(), before) << c.field;
        ASSERT_TRUE(h.redo(d.doc, d.list)) << c.field;
        EXPECT_TRUE(isSameAsStoredShape(*d.doc.items(1), *h.FUndoList.back().Shapes->items(1), false)) << c.field;
    }
}

// The record comparison that tells whether a command changed anything is the
// copy comparison over the keys a save writes: for an arc and a linked hole
// (some keys are written for holes only), every copied field changed in turn
// tells the copies apart, and the records exactly when their texts differ.
TEST(UndoSharing, TheRecordComparisonIsTheCopyComparisonOverTheWrittenKeys) {
    int recordsDiffer = 0, onlyCopiesDiffer = 0;
    for (int index : {1, 6}) {
        for (const FieldChange& c : kFieldChanges) {
            Pattern d;
            const std::unique_ptr<TKV_Path> before = d.doc.items(index)->createCopy();
            TKV_Path& s = *d.doc.items(index);
            c.change(s);
            const bool sameText = jsonio::write(s.toJson()) == jsonio::write(before->toJson());
            EXPECT_FALSE(s.sameAs(*before, TShapeFields::Copy)) << index << " " << c.field;
            EXPECT_EQ(s.sameRecordAs(*before), sameText) << index << " " << c.field;
            EXPECT_EQ(before->sameRecordAs(s), sameText) << index << " " << c.field;
            ++(sameText ? onlyCopiesDiffer : recordsDiffer);
        }
    }
    EXPECT_GT(recordsDiffer, 80);
    EXPECT_GE(onlyCopiesDiffer, 6) << "the selection, the clicked point and the symmetry mark are never written";
}

// Edits of every kind, undone and redone, give back each step's text byte for
// byte and its records, whether a restored shape is a fresh copy or a live
// shape that already had its stored state.
namespace {

// A history of a drawing's steps, with the text and record count of each.
struct SteppedHistory {
    Pattern& d;
    TUndoHistory h;
    std::vector<std::string> texts;
    std::vector<int> records;
    explicit SteppedHistory(Pattern& drawing) : d(drawing) {}
    void step() {
        h.saveSnapshot(d.doc, d.list, kNow);
        texts.push_back(d.text());
        records.push_back(d.list.count());
    }
    void expectState(std::size_t i, const std::string& when) const {
        ASSERT_EQ(d.text(), texts[i]) << when;
        EXPECT_EQ(d.list.count(), records[i]) << when;
        for (const TIntersection* r : d.list) {
            ASSERT_GE(d.doc.indexOf(r->FPath1), 0) << when;
            ASSERT_GE(d.doc.indexOf(r->FPath2), 0) << when;
        }
    }
    // Every step undone back to the first, then redone to the last: each
    // gives back its text byte for byte and its records, bound to the document.
    void undoAndRedoAll() {
        for (int i = int(texts.size()) - 2; i >= 0; --i) {
            ASSERT_TRUE(h.undo(d.doc, d.list));
            expectState(std::size_t(i), "undo to step " + std::to_string(i));
        }
        for (std::size_t i = 1; i < texts.size(); ++i) {
            ASSERT_TRUE(h.redo(d.doc, d.list));
            expectState(i, "redo to step " + std::to_string(i));
        }
    }
};

} // namespace

namespace {

// The estimate of every distinct stored shape and record run of the
// history, counted from scratch: each shape once (each step still pays its
// own place in its list for every shape it holds).
std::int64_t distinctStoredBytes(const TUndoHistory& h) {
    constexpr std::int64_t slot = sizeof(std::shared_ptr<const TKV_Path>);
    std::set<const TKV_Path*> shapes;
    std::set<const void*> runs;
    std::int64_t bytes = 0;
    for (const auto* list : {&h.FUndoList, &h.FRedoList})
        for (const TUndoSnapshot& step : *list) {
            bytes += slot * std::int64_t(step.Shapes->FItems.size());
            for (const auto& s : step.Shapes->FItems)
                if (shapes.insert(s.get()).second)
                    bytes += std::int64_t(sizeof(TKV_Path)) + 112 - slot + 16 * std::int64_t(s->FData.count());
            for (const auto& run : step.Intersections.runs())
                if (runs.insert(run.Records.get()).second)
                    bytes += std::int64_t(run.Records->size()) * (std::int64_t(sizeof(TIntersection)) + 16);
        }
    return bytes;
}

} // namespace

TEST(UndoSharing, UndoAndRedoRestoreEveryStepExactly) {
    Pattern d;
    SteppedHistory steps(d);
    steps.step();
    d.addWithRecords(line({-5, 20}, {60, 20}, 0));  // a line across the outline
    steps.step();
    removeIntersectionsOfPath(d.list, d.doc.items(3));
    d.doc.items(3)->drawEllipsePath({25, 18}, 10, 10);  // the circle moved
    calcIntersectionsOfPath(d.doc, d.list, *d.doc.items(3));
    steps.step();
    d.doc.exchange(0, 2);  // order changed
    steps.step();
    removeIntersectionsOfPath(d.list, d.doc.items(1));
    d.doc.deleteAt(1);  // a shape deleted
    steps.step();
    // (Undo deselects; the pattern has nothing selected anyway.)
    steps.undoAndRedoAll();
}

// Undo and redo keep the live records that already are what re-binding the
// stored ones gives: after every step of a random walk through the history
// (edits that add, move and delete shapes with records in between), the list
// is record for record the one a restore into an empty document builds.
TEST(UndoSharing, RecordsAfterUndoAndRedoAreThoseARebuildGives) {
    Pattern d;
    for (int i = 0; i < 6; ++i)
        d.addWithRecords(line({-5.0f + 2.0f * float(i), -5.0f}, {55.0f - 3.0f * float(i), 45.0f}, 0));
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    std::mt19937 rng(31);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto outline = [&]() {
        for (;;) {
            TKV_Path* s = d.doc.items(pick(d.doc.count()));
            if (s->FShapeType != ShapeTypes::StitchHole) return s;
        }
    };
    for (int step = 0; step < 200; ++step) {
        const int what = pick(6);
        const bool undo = what == 4, redo = what == 5;
        if (what == 0) {
            d.addWithRecords(line({float(pick(50)), float(pick(40))}, {float(pick(50)), float(pick(40))}, 0));
        } else if (what == 1 || what == 2) {
            TKV_Path* s = outline();
            removeIntersectionsOfPath(d.list, s);
            moveShapeBy(*s, {float(pick(5)) - 2.0f, float(pick(5)) - 2.0f}, false);
            calcIntersectionsOfPath(d.doc, d.list, *s);
        } else if (what == 3 && d.doc.count() > 8) {
            TKV_Path* s = outline();
            removeIntersectionsOfPath(d.list, s);
            d.doc.deleteAt(d.doc.indexOf(s));
        }
        if (undo) h.undo(d.doc, d.list);
        else if (redo) h.redo(d.doc, d.list);
        else h.saveSnapshot(d.doc, d.list, kNow);
        EXPECT_EQ(h.FUndoList.back().Bytes + h.FUndoList.back().SharedBytes,
                  estimateSnapshotBytes(h.FUndoList.back().Shapes.get(), &h.FUndoList.back().Intersections));
        // The history's size is that of the distinct stored shapes and runs,
        // each counted once however many steps hold it.
        if (pick(4) == 0 && h.undoDepth() > 2) h.dropOldest();
        EXPECT_EQ(h.totalBytes(), distinctStoredBytes(h)) << "step " << step;

        Drawing fresh;
        restoreSnapshot(h.FUndoList.back(), fresh.doc, fresh.list, undo);
        const std::string when = "step " + std::to_string(step);
        ASSERT_EQ(d.list.count(), fresh.list.count()) << when;
        for (int k = 0; k < d.list.count(); ++k) {
            const TIntersection& live = *d.list.items(k);
            const TIntersection& rebuilt = *fresh.list.items(k);
            ASSERT_GE(d.doc.indexOf(live.FPath1), 0) << when << ", record " << k;
            ASSERT_GE(d.doc.indexOf(live.FPath2), 0) << when << ", record " << k;
            EXPECT_EQ(live.FPath1->FID, rebuilt.FPath1->FID) << when << ", record " << k;
            EXPECT_EQ(live.FPath2->FID, rebuilt.FPath2->FID) << when << ", record " << k;
            EXPECT_EQ(live.FPathID1, rebuilt.FPathID1) << when << ", record " << k;
            EXPECT_EQ(live.FPathID2, rebuilt.FPathID2) << when << ", record " << k;
            EXPECT_TRUE(live.FPoint.identicalTo(rebuilt.FPoint)) << when << ", record " << k;
            EXPECT_EQ(live.FIsCrossing, rebuilt.FIsCrossing) << when << ", record " << k;
        }
        if (HasFailure()) return;
    }
}

// A step shares the records of the step before only while every shape keeps
// its id: a record names its shapes by id, so one whose shape took another id
// is stored afresh, whether the shape kept its place in the list or not.
TEST(UndoSharing, RecordsOfAShapeThatTookAnotherIdAreStoredAfresh) {
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved in the list" : "in place");
        Pattern d;
        for (int i = 0; i < 4; ++i)
            d.addWithRecords(line({-5.0f + 2.0f * float(i), -5.0f}, {55.0f - 3.0f * float(i), 45.0f}, 0));
        TUndoHistory h;
        h.saveSnapshot(d.doc, d.list, kNow);
        TKV_Path* renamed = d.doc.items(d.doc.count() - 1);
        ASSERT_GT(d.list.recordCountOf(renamed), 0);
        if (moved) d.doc.exchange(0, d.doc.count() - 1);
        renamed->updateId(d.doc.getNextID());
        for (int k = 0; k < d.list.count(); ++k) {
            TIntersection& r = *d.list.items(k);
            r.FPathID1 = r.FPath1->FID;
            r.FPathID2 = r.FPath2->FID;
        }
        h.saveSnapshot(d.doc, d.list, kNow);

        Drawing fresh;
        restoreSnapshot(h.FUndoList.back(), fresh.doc, fresh.list, false);
        ASSERT_EQ(fresh.list.count(), d.list.count());
        for (int k = 0; k < d.list.count(); ++k) {
            const TIntersection& live = *d.list.items(k);
            const TIntersection& restored = *fresh.list.items(k);
            ASSERT_TRUE(restored.FPath1 && restored.FPath2) << "record " << k;
            EXPECT_EQ(restored.FPath1->FID, live.FPath1->FID) << "record " << k;
            EXPECT_EQ(restored.FPath2->FID, live.FPath2->FID) << "record " << k;
        }
    }
}

// A live shape that stays in place of a copy is reset as a copy would be:
// deselected by undo, its transient fields at their defaults.
TEST(UndoSharing, AKeptLiveShapeLooksLikeAFreshCopy) {
    Pattern d;
    TUndoHistory h;
    d.doc.items(0)->SetSelected(true);
    h.saveSnapshot(d.doc, d.list, kNow);
    d.addLine({0, 50}, {10, 50});
    h.saveSnapshot(d.doc, d.list, kNow);
    TKV_Path* live = d.doc.items(0);
    live->FIsManuallyClicked = true;
    live->FArrowLen = 4.0f;
    live->FExportStrokeDashToSVG = true;
    live->FClickedPathIndex = 3;
    ASSERT_TRUE(h.undo(d.doc, d.list));
    const TKV_Path* restored = d.doc.items(0);
    EXPECT_FALSE(restored->FSelected);
    EXPECT_FALSE(restored->FIsManuallyClicked);
    EXPECT_EQ(restored->FArrowLen, 1.0f);
    EXPECT_FALSE(restored->FExportStrokeDashToSVG);
    EXPECT_EQ(restored->FClickedPathIndex, 0);
    ASSERT_TRUE(h.redo(d.doc, d.list));
    EXPECT_TRUE(d.doc.items(0)->FSelected);  // redo: the selection as recorded
}

// Numbers are compared bit for bit: a zero that changed its sign is a change,
// since the file writes the two differently.
TEST(UndoSharing, ASignedZeroIsAChange) {
    Pattern d;
    TKV_Path* s = d.doc.items(0);
    s->FData.setPoint(0, {0.0f, 0.0f});
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    s->FData.setPoint(0, {-0.0f, 0.0f});
    EXPECT_FALSE(isSameAsStoredShape(*s, *h.FUndoList.back().Shapes->items(0), false));
    s->FData.setPoint(0, {0.0f, 0.0f});
    EXPECT_TRUE(isSameAsStoredShape(*s, *h.FUndoList.back().Shapes->items(0), false));
}

// The oldest step of a large drawing is let go of on a thread of its own:
// the shapes only it held are freed, those the next step shares stay.
TEST(UndoSharing, TheOldestStepOfALargeDrawingIsLetGoOfElsewhere) {
    Pattern d;
    while (d.doc.count() < 9000) {
        const float y = float(d.doc.count());
        d.addLine({0, y}, {5, y});
    }
    TUndoHistory h;
    h.saveSnapshot(d.doc, d.list, kNow);
    d.doc.items(7)->FEndPt.X += 1.0f;
    h.saveSnapshot(d.doc, d.list, kNow);
    const std::weak_ptr<const TKV_Path> onlyInOldest = h.FUndoList.front().Shapes->FItems[7];
    const std::weak_ptr<const TKV_Path> shared = h.FUndoList.front().Shapes->FItems[8];
    ASSERT_EQ(shared.lock(), h.FUndoList.back().Shapes->FItems[8]);
    h.dropOldest();
    ASSERT_EQ(h.undoDepth(), 1);
    waitForReleasedUndoSteps();
    EXPECT_TRUE(onlyInOldest.expired());
    EXPECT_EQ(shared.use_count(), 1);
    // The step left is the drawing as it is.
    EXPECT_TRUE(h.matchesCurrentState(d.doc));
}

// A drawing large enough that a step compares, and a restore settles, its
// shapes in ranges at once: random edits of every copied field, deletions,
// shapes exchanged, copies keeping an id, ids changed and records dropped,
// each step holding exactly the live shapes; undone and redone, every step's
// text comes back byte for byte with its records bound to the document.
TEST(UndoSharing, ALargeDrawingIsSteppedAndRestoredExactlyInRanges) {
    Pattern d;
    for (int i = 0; d.doc.count() < int(3 * kMinItemsPerRange); ++i) {
        const TPointF at{3.0f * float(i % 200), 3.0f * float(i / 200) + 50.0f};
        if (i % 4 == 3)
            d.add(dot(at, 0), 1);
        else
            d.add(line(at, at + TPointF(2.0f, float(i % 3)), 0));
    }
    std::mt19937 random(3801);
    auto any = [&] { return int(random() % unsigned(d.doc.count())); };
    SteppedHistory steps(d);
    auto step = [&] {
        steps.step();
        const TSnapshotShapes& stored = *steps.h.FUndoList.back().Shapes;
        ASSERT_EQ(stored.count(), d.doc.count());
        for (int i = 0; i < stored.count(); ++i)
            ASSERT_TRUE(isSameAsStoredShape(*d.doc.items(i), *stored.items(i), false)) << "shape " << i;
    };
    step();
    for (int s = 0; s < 10; ++s) {
        for (int e = 0; e < 8; ++e) {
            const int i = any();
            switch (random() % 6) {
            case 0:
            case 1:
                kFieldChanges[random() % std::size(kFieldChanges)].change(*d.doc.items(i));
                break;
            case 2:
                removeIntersectionsOfPath(d.list, d.doc.items(i));
                d.doc.deleteAt(i);
                break;
            case 3:
                d.doc.exchange(i, any());
                break;
            case 4:
                d.add(d.doc.items(i)->createCopy());  // the same id, at the end
                break;
            default:
                d.doc.items(i)->updateId(d.doc.getNextID());
                break;
            }
        }
        step();
        if (HasFatalFailure()) return;
    }
    steps.undoAndRedoAll();
}

namespace {
// The records a save would write of every shape, in order (selection aside).
std::string recordsOf(const TShapeList& doc) {
    std::string text;
    for (const TKV_Path* s : doc) text += jsonio::write(s->toJson()) + "\n";
    return text;
}
} // namespace

// The undo step trusts a shape that kept the change count of its stored copy.
// With the check on (as in every test), a change that did not raise the count
// is still found: noted, and copied into the step, so undo loses nothing.
TEST(UndoSnapshot, AChangeWithoutARaisedCountIsFoundByTheCheckAndKept) {
    Drawing d;
    TKV_Path* a = d.addLine({0, 0}, {10, 0});
    TKV_Path* b = d.addLine({0, 5}, {10, 5});
    TUndoHistory history;
    history.saveSnapshot(d.doc, d.list, kNow);
    takeUnraisedShapeChanges();
    // A write past setField and the builders: the count stays.
    const std::uint64_t count = b->changeCount();
    b->FName = QStringLiteral("written directly");
    ASSERT_EQ(b->changeCount(), count);
    a->setField(a->FName, QStringLiteral("through setField"));
    history.saveSnapshot(d.doc, d.list, kNow);
    EXPECT_EQ(takeUnraisedShapeChanges(), std::vector<int>{b->FID});
    const TSnapshotShapes& step = *history.FUndoList.back().Shapes;
    EXPECT_EQ(step.items(0)->FName, QStringLiteral("through setField"));
    EXPECT_EQ(step.items(1)->FName, QStringLiteral("written directly"));
    // Both steps hold what they saw: undo gives back the names before.
    ASSERT_TRUE(history.undo(d.doc, d.list));
    EXPECT_TRUE(d.doc.items(0)->FName.isEmpty());
    EXPECT_TRUE(d.doc.items(1)->FName.isEmpty());
    // The next step trusts the counts again: nothing more is found.
    ASSERT_TRUE(history.redo(d.doc, d.list));
    history.saveSnapshot(d.doc, d.list, kNow);
    EXPECT_TRUE(takeUnraisedShapeChanges().empty());
}

// Over a random session of edits through the shape's own members and
// setField, every step taken by counts equals a step taken by comparing every
// shape (the check finds nothing), and undo walks back through each state.
TEST(UndoSnapshot, StepsTakenByCountsEqualStepsTakenByComparingEveryShape) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        Drawing d;
        for (int i = 0; i < 30; ++i) d.addLine({float(i), 0}, {float(i), 10});
        TUndoHistory history;
        history.saveSnapshot(d.doc, d.list, kNow);
        takeUnraisedShapeChanges();
        std::vector<std::string> states{recordsOf(d.doc)};
        for (int step = 0; step < 40; ++step) {
            TKV_Path* s = d.doc.items(pick(d.doc.count()));
            switch (pick(6)) {
            case 0: s->drawLinePath(s->FStartPt, s->FEndPt + TPointF(0.5f, 0.0f)); break;
            case 1: s->setField(s->FLayerID, pick(2)); break;
            case 2: s->SetSelected(pick(2) == 0); break;
            case 3: s->setField(s->FColor, TAlphaColor(0xFF000000u | std::uint32_t(pick(3)))); break;
            case 4: s->reversePath(); break;
            default: s->setField(s->FGroupID, pick(3)); break;
            }
            history.saveSnapshot(d.doc, d.list, kNow);
            ASSERT_TRUE(takeUnraisedShapeChanges().empty()) << "seed " << seed << ", step " << step;
            states.push_back(recordsOf(d.doc));
        }
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            ASSERT_EQ(recordsOf(d.doc), states[i]) << "seed " << seed << ", state " << i;
            if (!history.canUndo()) break;
            history.undo(d.doc, d.list);
        }
    }
}
