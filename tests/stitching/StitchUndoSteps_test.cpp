// Stitching in the main window records what it changes and nothing else,
// offscreen with HOME in a temporary folder: a route or loop click over holes
// that are there already, the thread picker closed on a series without a
// colour, and irons whose blade counts lie outside what an iron can have.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/TestSupport.h"
#include "io/uProjectFile.h"
#include "stitching/fThreadPicker.h"
#include "stitching/uPrickingIronGroups.h"
#include "stitching/uStitchTool.h"
#include "stitching/uStitchToolState.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTreeWidget>

namespace {

// Takes ownership into the list and returns a bare pointer that stays the list's. The shapes built
// here start with ID 0, so a fresh ID must be set before the shape goes in; stitch holes refer to
// their neighbours by ID. add() gives back the index that items() needs.
TKV_Path* addShape(TfrmKorv& w, std::unique_ptr<TKV_Path> s) {
    s->updateId(w.project.PathList->getNextID());
    TKV_Path* p = w.project.PathList->items(w.project.PathList->add(std::move(s), 0));
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, p);
    return p;
}

// The last argument is a placeholder ID of 0, which addShape replaces.
std::unique_ptr<TKV_Path> newShape() { return std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0); }

// Adds the comparison's bool to the count, so each stitch hole contributes 1 and other shapes 0.
int holeCount(const TfrmKorv& w) {
    int n = 0;
    for (const TKV_Path* s : *w.project.PathList) n += s->FShapeType == ShapeTypes::StitchHole;
    return n;
}

// A click of the stitch tool exactly on a drawing point (as a snapped click gives it).
void click(TfrmKorv& w, TPointF p) { w.stitchToolMouseUp(w.canvas.view().realToScreen(p), true, p, false); }

// Renders the shapes and backdrops as the project file's text. Comparing two such texts shows a
// change in whatever the file stores, not just in the number of holes.
std::string projectText(TfrmKorv& w) { return projectFileText(*w.project.PathList, w.project.FBackdrops); }

// A strap's edge and a rivet circle, each stitched once.
struct TStitchedStrap {
    // Must stay declared before W: members are built in this order and destroyed in reverse, so
    // the temporary home is there before the window and outlasts it.
    TemporaryHome Home;
    TfrmKorv W;
    TStitchedStrap() {
        auto edge = newShape();
        edge->drawLinePath({10, 10}, {90, 10});
        addShape(W, std::move(edge));
        auto rivet = newShape();
        rivet->drawEllipsePath({50, 60}, 40, 40);
        addShape(W, std::move(rivet));
        // Each stitching run begins with the tool switched on and reset, so that the next click
        // counts as a first one. The two clicks then stitch the edge from end to end.
        W.stitchTool.FIsStitchTool = true;
        W.resetStitchTool();
        click(W, {10, 10});
        click(W, {90, 10});
        W.stitchTool.FIsStitchTool = true;
        W.resetStitchTool();
        // The loop click gives no snapped point (false and an empty point), only the screen
        // position. (70, 60) lies on the circle: centre x 50 plus radius 20.
        W.stitchToolMouseUp(W.canvas.view().realToScreen({70, 60}), false, {}, false);
        // Sets the baseline once the stitching is done: the snapshot takes in the holes, and
        // clearing the flag afterwards means a later true value can only come from the test's own
        // clicks.
        W.saveUndoSnapshot(QStringLiteral("test"));
        W.project.PathList->FIsChanged = false;
    }
};

} // namespace

TEST(StitchUndoSteps, AStitchClickThatLaysNoHoleTakesNoStep) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so a plain function pointer holds them; the window is
        // passed in because each case gets a new one.
        void (*stitch)(TfrmKorv&);
    } cases[] = {
        {"the route along the stitched edge", [](TfrmKorv& w) {
             click(w, {10, 10});
             click(w, {90, 10});
         }},
        {"the loop round the stitched circle",
         [](TfrmKorv& w) { w.stitchToolMouseUp(w.canvas.view().realToScreen({50, 80}), false, {}, false); }},
    };
    for (const Case& c : cases) {
        // A fresh strap per case, so that the loop case doesn't inherit undo steps or flags from
        // the route case.
        TStitchedStrap s;
        const int holes = holeCount(s.W);
        // The open edge has 80 / 4 = 20 gaps and one hole more than gaps, so 21. The circle is
        // 40π, about 125.7 mm, or 31.4 pitches; a closed ring has as many holes as gaps, hence 31.
        // Without these holes in place, the repeated clicks would test nothing.
        ASSERT_EQ(holes, 21 + 31) << "80 mm at 4 mm, and the circle's 31";
        const std::string before = projectText(s.W);
        const int depth = s.W.editing.FUndoHistory.undoDepth();
        s.W.stitchTool.FIsStitchTool = true;
        s.W.resetStitchTool();
        c.stitch(s.W);
        EXPECT_EQ(holeCount(s.W), holes) << c.name;
        // Laying nothing must still end the run, or the next click would continue from this one.
        EXPECT_EQ(s.W.stitchTool.FStitchingCount, 0) << c.name << ": the tool starts over all the same";
        EXPECT_EQ(s.W.editing.FUndoHistory.undoDepth(), depth) << c.name;
        EXPECT_FALSE(s.W.project.PathList->FIsChanged) << c.name;
        EXPECT_EQ(projectText(s.W), before) << c.name;
    }
}

TEST(StitchUndoSteps, ASeriesWithoutAChosenColourKeepsTheRememberedThread) {
    TemporaryHome home;
    TfrmKorv w;
    // Two holes that carry the thread the picker opens on.
    std::vector<TKV_Path*> holes;
    for (float x : {10.0f, 14.0f}) {
        auto h = std::make_unique<TKV_Path>(kPalletStitchingHole, 0xFFFFFFFFu, 1.0f, TStrokeDash::Dot, 0);
        h->createStichPath({x, 10}, false, w.session.FSelectedPrickingIron, 0.0f, 0.0f);
        h->FThreadCode = QStringLiteral("MEISI_SF:MS009");
        h->FThreadDiameter = 0.55f;
        h->FThreadColor = 0xFFC42630u;
        holes.push_back(addShape(w, std::move(h)));
    }
    // The remembered code and diameter match those of the holes, so any later difference comes
    // from the picker's result being applied.
    w.interfaceSettings.FOptions->FLastThreadCode = QStringLiteral("MEISI_SF:MS009");
    w.interfaceSettings.FOptions->FThreadDiameterMm = 0.55f;
    w.saveUndoSnapshot(QStringLiteral("test"));
    w.project.PathList->FIsChanged = false;
    const std::string before = projectText(w);
    const int depth = w.editing.FUndoHistory.undoDepth();
    // The hook stands in for running the dialog: it works the form's controls directly and returns
    // the result code that OkClick left.
    w.FStitchingDialogs.ExecThreadPicker = [](TThreadPickerForm& picker) {
        // Another series, then OK before any of its colours is chosen.
        picker.FSeriesCmb->setCurrentIndex(picker.FSeriesCmb->currentIndex() == 1 ? 2 : 1);
        // Checks the premise: if the new series had preselected a colour, OK would be an ordinary
        // choice and the expectations below would miss the case.
        EXPECT_TRUE(picker.SelectedCode().isEmpty());
        picker.OkClick();
        return int(picker.result());
    };
    w.actChangeThreadColorExecute();
    EXPECT_EQ(w.interfaceSettings.FOptions->FLastThreadCode, QStringLiteral("MEISI_SF:MS009"));
    EXPECT_FLOAT_EQ(w.interfaceSettings.FOptions->FThreadDiameterMm, 0.55f);
    for (const TKV_Path* h : holes) EXPECT_EQ(h->FThreadCode, QStringLiteral("MEISI_SF:MS009"));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth) << "the holes kept their thread";
    EXPECT_FALSE(w.project.PathList->FIsChanged);
    EXPECT_EQ(projectText(w), before);
}

TEST(StitchUndoSteps, AnIronWithBladeCountsOutOfRangeIsNotOffered) {
    TemporaryHome home;
    // A hand-edited irons file: 0, a negative and a huge count beside good ones.
    const QString file = prickingIronsFilePath(QDir(home.path()).filePath(QStringLiteral("korvel")));
    // QFile creates the file but not its folders, so the path has to exist before open().
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"pricking_iron_groups": [
        {"iron": {"nm": "Odd", "bt": "F", "p": "4", "w": "1", "h": "2", "a": "45"},
         "blades": ["0", "-2", "100000", "101", "8", "100"]},
        {"iron": {"nm": "Even", "bt": "F", "p": "3", "w": "1", "h": "2", "a": "45"},
         "blades": ["1", "8", "100"]}
    ]})");
    // Closing flushes the text to disk; the window is built only afterwards because its tree is
    // inspected straight after construction.
    f.close();
    TfrmKorv w;
    QTreeWidgetItem* odd = nullptr;
    QTreeWidgetItem* even = nullptr;
    for (int i = 0; i < w.ui.tvPrickingIrons->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = w.ui.tvPrickingIrons->topLevelItem(i);
        if (item->text(0) == QStringLiteral("Odd")) odd = item;
        if (item->text(0) == QStringLiteral("Even")) even = item;
    }
    // Odd also lists 8 and 100, which are accepted under Even, so the expectation is that one bad
    // count drops the whole group rather than just its own entry.
    EXPECT_EQ(odd, nullptr) << "a count of 0, -2 or 100000 is no count of an iron";
    ASSERT_NE(even, nullptr);
    QStringList counts;
    for (int k = 0; k < even->childCount(); ++k) counts << even->child(k)->text(0);
    // Covers both the order of the blade counts and the labels, with 1 and 100 kept as counts an
    // iron can have.
    EXPECT_EQ(counts, (QStringList{"Even(1)", "Even(8)", "Even(100)"}));

    // An iron step of an iron without blades lays nothing.
    TIronStepInput step;
    step.LastPos = {0, 0};
    step.Target = {10, 0};
    // On a second click a one-blade iron yields its start position and one pitch further, so an
    // empty plan here comes from the blade count and not from the click number.
    step.Count = 2;
    step.IronPitch = 4.0f;
    for (int blades : {0, -3}) {
        step.NumOfBlades = blades;
        step.NextHoleCnt = nextHoleCount(blades, 2, true);
        EXPECT_TRUE(planIronStep(step).Positions.empty()) << blades;
    }
}
