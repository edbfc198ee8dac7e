// The drawing check kept up to date between edits (TLintUpkeep): after every
// edit of a random sequence (add, move, delete, change of type or layer,
// layer shown or hidden, reordering, undo, redo) on a crafter's drawing, it
// gives exactly the warnings of a full calcLintWarnings, and most runs
// re-check only a few shapes.
#include "geometry/uDrawingChecks.h"

#include "editing/uSelection.h"
#include "editing/uUndoSnapshots.h"
#include "geometry/CheckDrawing.h"
#include "platform/ParallelRanges.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

const QString kEn = QStringLiteral("en");

// Both lists, field by field: kind, point bit for bit, text as it stands.
void expectSameWarnings(const std::vector<TLintWarning>& kept, const std::vector<TLintWarning>& full,
                        const std::string& when) {
    ASSERT_EQ(kept.size(), full.size()) << when;
    for (std::size_t i = 0; i < full.size(); ++i) {
        ASSERT_EQ(kept[i].Kind, full[i].Kind) << when << ", warning " << i;
        ASSERT_TRUE(kept[i].Point.identicalTo(full[i].Point)) << when << ", warning " << i;
        ASSERT_EQ(kept[i].Info, full[i].Info) << when << ", warning " << i;
    }
}

// A crafter's drawing kept by a test: pattern pieces whose outlines are
// chains of lines, arcs and curves drawn by hand (corners opened or
// overshooting by a few tenths, sides a hair off the axis), stitching holes
// along the outlines, a label text, a dimension line, on three layers.
class CrafterDrawing : public CheckDrawing {
public:
    std::mt19937 Rng{2025};
    int LayerB = 0, LayerC = 0;

    // Twelve pieces four to a row, or as many as asked, thirty to a row.
    explicit CrafterDrawing(int pieces = 12) {
        LayerB = Doc.addLayer(-1, QStringLiteral("details"), true);
        LayerC = Doc.addLayer(-1, QStringLiteral("holes"), true);
        const int row = pieces <= 12 ? 4 : 30;
        for (int piece = 0; piece < pieces; ++piece)
            addPiece({40.0f * float(piece % row), 40.0f * float(piece / row)});
        recalc();
    }

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(Rng); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Rng); }
    TPointF jitter(TPointF p, float by) { return {p.X + uniform(-by, by), p.Y + uniform(-by, by)}; }

    // One piece about the corner o: a rounded rectangle of 30 x 24 mm.
    void addPiece(TPointF o) {
        const TPointF a{o.X + 4, o.Y}, b{o.X + 26, o.Y}, c{o.X + 30, o.Y + 4}, d{o.X + 30, o.Y + 20},
            e{o.X + 26, o.Y + 24}, f{o.X + 4, o.Y + 24}, g{o.X, o.Y + 20}, h{o.X, o.Y + 4};
        TKV_Path* top = line(jitter(a, 0.15f), {b.X, b.Y + uniform(-0.1f, 0.1f)});
        arc({o.X + 26, o.Y + 4}, 4, -90, 90);
        line(jitter(c, 0.15f), jitter(d, 0.05f));
        bezier(d, {d.X, d.Y + 2}, {e.X + 2, e.Y}, jitter(e, 0.2f));
        line(e, jitter(f, 0.1f));
        arc({o.X + 4, o.Y + 20}, 4, 90, 90);
        line(jitter(g, 0.15f), h);
        bezier(h, {h.X, h.Y - 2}, {a.X - 2, a.Y}, a);
        // A T-junction inside, ending a little short of the top.
        line({o.X + 15, o.Y + 12}, {o.X + 15, o.Y + uniform(0.06f, 0.18f)})->FLayerID = LayerB;
        // Holes along the top, a label, a dimension line.
        for (int k = 0; k < 5; ++k) hole({top->FStartPt.X + 3.0f * float(k + 1), o.Y + 2});
        TKV_Path* label = line({o.X + 8, o.Y + 16}, {o.X + 20, o.Y + 16.1f});
        label->FShapeType = ShapeTypes::Text;
        TKV_Path* dim = line({o.X, o.Y - 3}, {o.X + 30, o.Y - 3.1f});
        dim->FIsDimensionLine = true;
        circle({o.X + 8, o.Y + 8}, 3)->FLayerID = LayerB;
    }

    TKV_Path* hole(TPointF c) {
        TKV_Path* s = circle(c, 0.8f);
        s->FShapeType = ShapeTypes::StitchHole;
        s->FLayerID = LayerC;
        return s;
    }

    TKV_Path* any() { return Doc.items(pick(Doc.count())); }

    // The intersection upkeep of an edit of one shape, as the program does it.
    template <class Edit>
    void change(TKV_Path* s, Edit edit) {
        removeIntersectionsOfPath(Intersections, s);
        edit(*s);
        calcIntersectionsOfPath(Doc, Intersections, *s);
    }
    void remove(TKV_Path* s) {
        removeIntersectionsOfPath(Intersections, s);
        Doc.deleteAt(Doc.indexOf(s));
    }
    // A shape near an end of a random shape, as drawing on a pattern does
    // (elliptic arcs among them).
    void addNear() {
        const TKV_Path* to = any();
        const TPointF p = jitter(pick(2) ? to->FStartPt : to->FEndPt, 0.3f);
        const TPointF q = jitter(p, 12.0f);
        TKV_Path* s = nullptr;
        switch (pick(6)) {
        case 0: s = line(p, q); break;
        case 1: s = line(p, {q.X, p.Y + uniform(-0.1f, 0.1f)}); break;
        case 2: s = arc(jitter(p, 5.0f), uniform(2, 6), uniform(0, 360), uniform(-200, 200)); break;
        case 5: s = ellipticArc(jitter(p, 5.0f), uniform(1, 8), uniform(1, 8), uniform(0, 360), uniform(-200, 200)); break;
        case 3: s = bezier(p, jitter(p, 3), jitter(q, 3), q); break;
        default: s = hole(p); break;
        }
        if (s->FShapeType != ShapeTypes::StitchHole && pick(4) == 0) s->FLayerID = LayerB;
        calcIntersectionsOfPath(Doc, Intersections, *s);
    }
};

// Steps of random edits (add, move, delete, change of type or layer, layer
// shown or hidden, reordering, undo, redo), the upkeep's warnings after each
// compared with a full check; the number of runs that were not full.
int editAtRandomAgainstFullChecks(CrafterDrawing& d, TUndoHistory& history, TLintUpkeep& upkeep, int steps) {
    int incremental = 0;
    std::string what;
    for (int step = 0; step < steps; ++step) {
        bool recorded = true;
        switch (d.pick(12)) {
        case 0:
        case 1:
            what = "add";
            d.addNear();
            break;
        case 2:
        case 3:
            what = "move a little";
            d.change(d.any(), [&](TKV_Path& s) {
                moveShapeBy(s, {d.uniform(-0.25f, 0.25f), d.uniform(-0.25f, 0.25f)}, false);
            });
            break;
        case 4:
            what = "move far";
            d.change(d.any(), [&](TKV_Path& s) { moveShapeBy(s, {d.uniform(-50, 50), d.uniform(-50, 50)}, false); });
            break;
        case 5:
            what = "delete";
            if (d.Doc.count() > 10) d.remove(d.any());
            break;
        case 6: {
            what = "change type";
            d.change(d.any(), [&](TKV_Path& s) {
                if (s.FShapeType == ShapeTypes::Line && d.pick(2)) {
                    s.drawBezierPath(s.FStartPt, s.FStartPt + (s.FEndPt - s.FStartPt) * 0.3f,
                                     s.FStartPt + (s.FEndPt - s.FStartPt) * 0.7f, s.FEndPt);
                } else if (s.FShapeType == ShapeTypes::Bezier) {
                    s.drawLinePath(s.FStartPt, s.FEndPt);
                } else if (s.FShapeType == ShapeTypes::Line) {
                    s.setField(s.FIsFreeAngle, !s.FIsFreeAngle);
                } else {
                    s.setField(s.FIsDimensionLine, !s.FIsDimensionLine);
                }
            });
            break;
        }
        case 7:
            what = "change layer";
            d.change(d.any(), [&](TKV_Path& s) {
                s.setField(s.FLayerID, d.pick(3) == 0 ? 0 : (d.pick(2) ? d.LayerB : d.LayerC));
            });
            break;
        case 8:
            what = "show or hide a layer";
            d.Doc.SetlayerVisible(d.LayerB, !d.Doc.GetlayerVisible(d.LayerB));
            break;
        case 9: {
            what = "bring to front";
            const int from = d.pick(d.Doc.count());
            auto s = d.Doc.extract(from);
            d.Doc.insert(d.Doc.count(), std::move(s));
            break;
        }
        case 10:
            what = "undo";
            recorded = false;
            history.undo(d.Doc, d.Intersections);
            break;
        default:
            what = "redo";
            recorded = false;
            history.redo(d.Doc, d.Intersections);
            break;
        }
        if (recorded) history.saveSnapshot(d.Doc, d.Intersections, 45000.0);
        const auto kept = upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
        const auto full = calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
        expectSameWarnings(kept, full, "step " + std::to_string(step) + " (" + what + ")");
        if (::testing::Test::HasFatalFailure()) return incremental;
        if (!upkeep.lastRun().Full) ++incremental;
    }
    return incremental;
}

} // namespace

TEST(DrawingCheckUpkeep, RandomEditsGiveExactlyTheWarningsOfAFullCheck) {
    CrafterDrawing d;
    TUndoHistory history;
    TLintUpkeep upkeep;
    history.saveSnapshot(d.Doc, d.Intersections, 45000.0);
    const auto first = upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    expectSameWarnings(first, calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn), "at the start");
    ASSERT_GT(first.size(), 20u) << "the drawing should have flaws of every kind";
    for (TLintKind k : {lkGap, lkAxis, lkOverlap, lkTGap})
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [k](const TLintWarning& w) { return w.Kind == k; }))
            << lintKindName(k).toStdString();

    const int steps = 600;
    const int incremental = editAtRandomAgainstFullChecks(d, history, upkeep, steps);
    if (HasFatalFailure()) return;
    // Reordering and some layer switches check in full; most edits do not.
    EXPECT_GT(incremental, steps * 2 / 3);
}

// A drawing large enough that the upkeep reads its shapes in ranges at once.
TEST(DrawingCheckUpkeep, RandomEditsOnALargeDrawingGiveExactlyTheWarningsOfAFullCheck) {
    CrafterDrawing d(560);
    ASSERT_GE(d.Doc.count(), int(2 * kMinItemsPerRange));
    TUndoHistory history;
    TLintUpkeep upkeep;
    history.saveSnapshot(d.Doc, d.Intersections, 45000.0);
    expectSameWarnings(upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn),
                       calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn), "at the start");
    const int steps = 40;
    const int incremental = editAtRandomAgainstFullChecks(d, history, upkeep, steps);
    if (HasFatalFailure()) return;
    EXPECT_GT(incremental, steps / 2);
}

TEST(DrawingCheckUpkeep, ReChecksOnlyTheShapesNearAnEdit) {
    CrafterDrawing d;
    TLintUpkeep upkeep;
    upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    EXPECT_TRUE(upkeep.lastRun().Full);

    // Nothing changed: nothing is checked again.
    upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    EXPECT_FALSE(upkeep.lastRun().Full);
    EXPECT_EQ(upkeep.lastRun().Changed, 0);
    EXPECT_EQ(upkeep.lastRun().Rechecked, 0);

    // A line 0.1 mm from the end of the first piece's top: it and the shapes
    // meeting at that corner are checked again, not the other pieces.
    TKV_Path* top = d.Doc.items(0);
    const TPointF at = top->FEndPt + TPointF(0.1f, 0.0f);
    d.line(at, at + TPointF(0.0f, -10.0f));
    d.recalc();
    const auto kept = upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    EXPECT_FALSE(upkeep.lastRun().Full);
    EXPECT_EQ(upkeep.lastRun().Changed, 1);
    EXPECT_GE(upkeep.lastRun().Rechecked, 2);
    EXPECT_LE(upkeep.lastRun().Rechecked, 6);
    expectSameWarnings(kept, calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn), "after the line");

    // A stitching hole is not checked: adding one changes nothing.
    d.hole({5, 5});
    upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    EXPECT_EQ(upkeep.lastRun().Changed, 0);
}

TEST(DrawingCheckUpkeep, ChecksInFullWhenTheLanguageOrTheTableChanges) {
    CrafterDrawing d;
    TLintUpkeep upkeep;
    upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    const QString ja = QStringLiteral("ja");
    const auto inJapanese = upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), ja);
    EXPECT_TRUE(upkeep.lastRun().Full);
    expectSameWarnings(inJapanese, calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), ja), "in Japanese");

    upkeep.forget();
    upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), ja);
    EXPECT_TRUE(upkeep.lastRun().Full);
}

TEST(DrawingCheckUpkeep, ManyChangedShapesAndFarCoordinatesAreCheckedInFull) {
    CrafterDrawing d;
    TLintUpkeep upkeep;
    upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    for (TKV_Path* s : d.Doc) moveShapeBy(*s, {0.5f, 0.0f}, false);
    d.recalc();
    auto kept = upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    EXPECT_TRUE(upkeep.lastRun().Full);
    expectSameWarnings(kept, calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn), "all moved");

    // Ten metres out the single-precision slack outgrows the cheap tests.
    d.line({10000.0f, 0.0f}, {10000.1f, 20.0f});
    d.line({10000.15f, 20.0f}, {10030.0f, 20.0f});
    d.recalc();
    kept = upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    EXPECT_TRUE(upkeep.lastRun().Full);
    expectSameWarnings(kept, calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn), "far out");
}

// A large sheet (a pattern of many pieces reaching several metres): the
// buckets take the slack of its coordinates, and edits far out are checked
// where they are, with the warnings of a full check, gaps at the limit included.
TEST(DrawingCheckUpkeep, FarOutEditsStayIncrementalAndExact) {
    CrafterDrawing d;
    for (int piece = 0; piece < 4; ++piece) d.addPiece({6000.0f + 40.0f * float(piece), 7000.0f});
    d.recalc();
    TLintUpkeep upkeep;
    upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    struct Case {
        const char* what;
        TPointF from, to;
    };
    // Gaps from the end of the last piece's top of 0.2 (a warning) and 0.21 (none), and a T-junction gap.
    const TKV_Path* top = nullptr;
    for (TKV_Path* s : d.Doc)
        if (s->FShapeType == ShapeTypes::Line && s->FStartPt.Y > 6999.0f && s->FStartPt.X > 6100.0f) top = s;
    ASSERT_NE(top, nullptr);
    const TPointF end = top->FEndPt;
    for (const Case& c : {Case{"gap 0.2", end + TPointF(0.2f, 0.0f), end + TPointF(0.2f, -9.0f)},
                          Case{"gap 0.21", end + TPointF(0.0f, -0.21f), end + TPointF(-5.0f, -9.0f)},
                          Case{"T gap", {end.X - 9.0f, end.Y - 8.0f}, {end.X - 9.0f, end.Y - 0.12f}}}) {
        d.line(c.from, c.to);
        d.recalc();
        const auto kept = upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
        EXPECT_FALSE(upkeep.lastRun().Full) << c.what;
        EXPECT_LE(upkeep.lastRun().Rechecked, 8) << c.what;
        expectSameWarnings(kept, calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn), c.what);
    }
}

// Shapes heaped on one another (the same line posted again and again): a
// copy of a shape before it re-checks only itself and that shape, and the
// warnings stay those of a full check while copies and originals are added,
// moved, deleted, undone and redone. Short lines, whose own ends lie a gap
// apart, are copied too.
TEST(DrawingCheckUpkeep, CopiesOfShapesStayExactAndReCheckTwoShapes) {
    CrafterDrawing d;
    d.line({20.0f, 30.0f}, {20.12f, 30.0f});
    d.line({60.0f, 30.0f}, {60.1f, 30.05f});
    d.recalc();
    TUndoHistory history;
    TLintUpkeep upkeep;
    history.saveSnapshot(d.Doc, d.Intersections, 45000.0);
    upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    std::vector<TKV_Path*> heaped;  // shapes copied, and their copies
    for (TKV_Path* s : d.Doc)
        if (s->FShapeType != ShapeTypes::StitchHole && d.pick(6) == 0) heaped.push_back(s);
    heaped.push_back(d.Doc.items(d.Doc.count() - 1));
    heaped.push_back(d.Doc.items(d.Doc.count() - 2));
    int copies = 0;
    std::string what;
    for (int step = 0; step < 400; ++step) {
        bool recorded = true, copied = false;
        const int choice = d.pick(10);
        if (choice < 6) {
            what = "copy";
            TKV_Path* from = heaped[std::size_t(d.pick(int(heaped.size())))];
            auto copy = from->createCopy();
            copy->updateId(d.Doc.getNextID());
            TKV_Path* raw = copy.get();
            d.Doc.add(std::move(copy), 0);
            calcIntersectionsOfPath(d.Doc, d.Intersections, *raw);
            heaped.push_back(raw);
            copied = true;
        } else if (choice == 6) {
            what = "move a little";
            d.change(heaped[std::size_t(d.pick(int(heaped.size())))], [&](TKV_Path& s) {
                moveShapeBy(s, {d.uniform(-0.15f, 0.15f), d.uniform(-0.15f, 0.15f)}, false);
            });
        } else if (choice == 7) {
            what = "delete";
            const std::size_t k = std::size_t(d.pick(int(heaped.size())));
            if (heaped.size() > 4) {
                d.remove(heaped[k]);
                heaped.erase(heaped.begin() + std::ptrdiff_t(k));
            }
        } else {
            what = choice == 8 ? "undo" : "redo";
            recorded = false;
            if (choice == 8)
                history.undo(d.Doc, d.Intersections);
            else
                history.redo(d.Doc, d.Intersections);
            // The shapes are others now: copy from what the document holds.
            heaped.clear();
            for (TKV_Path* s : d.Doc)
                if (s->FShapeType != ShapeTypes::StitchHole && (d.pick(6) == 0 || s->FID > 150)) heaped.push_back(s);
        }
        if (recorded) history.saveSnapshot(d.Doc, d.Intersections, 45000.0);
        const auto kept = upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
        const auto full = calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
        expectSameWarnings(kept, full, "step " + std::to_string(step) + " (" + what + ")");
        if (HasFatalFailure()) return;
        if (copied && !upkeep.lastRun().Full) {
            EXPECT_LE(upkeep.lastRun().Rechecked, 2) << "step " << step;
            ++copies;
        }
    }
    EXPECT_GT(copies, 100);
}

// The overlap warnings come from the intersection records: after an edit
// only the records added and removed since are looked at, and the warnings
// stay those of a full check, also when a shape's ends change while its
// records stay listed (then every record is looked at again).
TEST(DrawingCheckUpkeep, OverlapRecordsFollowTheList) {
    CrafterDrawing d;
    TLintUpkeep upkeep;
    auto check = [&](const std::string& when) {
        const auto kept = upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
        expectSameWarnings(kept, calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn), when);
        return std::count_if(kept.begin(), kept.end(), [](const TLintWarning& w) { return w.Kind == lkOverlap; });
    };
    const auto before = check("at the start");
    // Two lines whose ends overlap by 0.03: a crossing where they should meet.
    TKV_Path* a = d.line({300, 300}, {310, 300});
    calcIntersectionsOfPath(d.Doc, d.Intersections, *a);
    TKV_Path* b = d.line({309.97f, 300.0f}, {309.97f, 290.0f});
    calcIntersectionsOfPath(d.Doc, d.Intersections, *b);
    EXPECT_EQ(check("overlap added"), before + 1);
    // b's ends move away while its records stay listed.
    moveShapeBy(*b, {0.0f, -5.0f}, false);
    EXPECT_EQ(check("ends moved, records kept"), before);
    // Records removed and made again.
    removeIntersectionsOfPath(d.Intersections, b);
    moveShapeBy(*b, {0.0f, 5.0f}, false);
    calcIntersectionsOfPath(d.Doc, d.Intersections, *b);
    EXPECT_EQ(check("moved back"), before + 1);
    removeIntersectionsOfPath(d.Intersections, a);
    d.Doc.deleteAt(d.Doc.indexOf(a));
    EXPECT_EQ(check("a deleted"), before);
    // A cleared and rebuilt list is looked at whole.
    d.recalc();
    EXPECT_EQ(check("recalculated"), before);
}

// A drawing large enough for the full check to find every shape's warnings
// on several threads gives them exactly as the plain full check does, and
// the runs after it stay exact.
TEST(DrawingCheckUpkeep, ALargeDrawingCheckedOnSeveralThreadsGivesTheWarningsOfAFullCheck) {
    CrafterDrawing d;
    // 12 pieces are there; 200 more make about 3,000 checked shapes.
    for (int piece = 12; piece < 212; ++piece)
        d.addPiece({40.0f * float(piece % 20), 40.0f * float(piece / 20)});
    d.recalc();
    int checked = 0;
    for (const TKV_Path* s : d.Doc) checked += isVisibleOutlineShape(d.Doc, s) ? 1 : 0;
    ASSERT_GT(checked, 2000) << "enough shapes for four ranges of 512";
    TLintUpkeep upkeep;
    const auto first = upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
    EXPECT_TRUE(upkeep.lastRun().Full);
    ASSERT_GT(first.size(), 1000u);
    expectSameWarnings(first, calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn), "checked in full");
    for (int step = 0; step < 20; ++step) {
        d.addNear();
        const auto kept = upkeep.update(d.Doc, d.Intersections, CheckDrawing::texts(), kEn);
        EXPECT_FALSE(upkeep.lastRun().Full);
        expectSameWarnings(kept, calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), kEn),
                           "after adding shape " + std::to_string(step));
    }
}
