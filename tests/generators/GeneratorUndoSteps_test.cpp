// Generators in the main window give the same result at every zoom and add
// nothing when there is nothing to add, offscreen with HOME in a temporary
// folder and their dialogs answered through the window's exec hook: the dice
// cup at zooms from 0.2 to 40 px per mm, and the letter-stamp frame of a
// block without size.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/TestSupport.h"
#include "editing/uCanvasToolState.h"
#include "generators/fDiceCup.h"
#include "generators/fLetterStampSimulator.h"
#include "widgets/fNumberBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// A main window in its own temporary home, with the generators' messages collected in a list in
// place of message boxes. Home stands before W, so it is set up first and removed last. The
// message hook captures this, so an instance must stay where it was built.
struct TGeneratorWindow {
    TemporaryHome Home;
    TfrmKorv W;
    QStringList Messages;
    TGeneratorWindow() { W.FGeneratorDialogs.ShowMessage = [this](const QString& text) { Messages << text; }; }
    int holes() const {
        int n = 0;
        for (const TKV_Path* s : *W.project.PathList) n += s->FShapeType == ShapeTypes::StitchHole;
        return n;
    }
};

} // namespace

TEST(GeneratorUndoSteps, TheDiceCupIsTheSameAtEveryZoom) {
    struct Result {
        int shapes = 0;
        int holes = 0;
        int bottomHoles = 0;
    };
    // Builds a fresh window for each zoom, so no drawing or undo history carries over between
    // runs. The scale must be set before the command is triggered.
    const auto makeCup = [](float pxPerMm) {
        TGeneratorWindow g;
        g.W.canvas.FScale = {pxPerMm, pxPerMm};
        g.W.canvas.FOffset = {10.0f, 10.0f};
        // Accepts the dialog without touching it, so the cup is built from the dialog's initial
        // values.
        g.W.FGeneratorDialogs.Exec = [](QDialog&) { return int(QDialog::Accepted); };
        // Compared with the depth after the command: a rise of exactly one means outlines and
        // holes were recorded together, and one undo must remove them all.
        const int depth = g.W.editing.FUndoHistory.undoDepth();
        g.W.action("actMakeDiceCup")->trigger();
        EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), depth + 1) << pxPerMm << " px/mm: the cup is one step";
        EXPECT_TRUE(g.W.project.PathList->FIsChanged);
        Result r;
        r.shapes = g.W.project.PathList->count();
        r.holes = g.holes();
        // The bottom's stitching circle is the last circle of the outlines.
        TKV_Path* bottomStitch = nullptr;
        // There is no break: each ellipse replaces the one found before it, which leaves the last.
        for (TKV_Path* s : *g.W.project.PathList)
            if (s->FShapeType == ShapeTypes::Ellipse) bottomStitch = s;
        // Without any ellipse the count stays 0, and the check for 35 fails without a null pointer
        // being used.
        if (bottomStitch) r.bottomHoles = int(g.W.countHolesOnSelectedPaths({bottomStitch}).size());
        // Undone, the drawing is empty again.
        g.W.undoLastChange();
        EXPECT_EQ(g.W.project.PathList->count(), 0) << pxPerMm;
        return r;
    };
    const Result reference = makeCup(5.0f);
    // Checked against a fixed number as well, since a wrong count that was equal at every zoom
    // would pass the comparisons below.
    EXPECT_EQ(reference.bottomHoles, 35) << "the default bottom at auto pitch";
    for (float zoom : {0.2f, 0.5f, 40.0f}) {
        const Result r = makeCup(zoom);
        EXPECT_EQ(r.shapes, reference.shapes) << zoom << " px/mm";
        EXPECT_EQ(r.holes, reference.holes) << zoom << " px/mm";
        EXPECT_EQ(r.bottomHoles, reference.bottomHoles) << zoom << " px/mm";
    }
}

TEST(GeneratorUndoSteps, ABlockWithoutSizeGetsANoticeAndNoFrame) {
    struct Case {
        const char* name;
        const char* text;
        double stampHeight;
    } cases[] = {
        {"no registered letter", "xyz", 7.0},
        {"a stamp height of 0", "AB", 0.0},
    };
    // Only A and B are registered below. "xyz" therefore finds no stamp at all, while "AB" finds
    // both but has no height; either way there is no block to frame.
    for (const Case& c : cases) {
        TGeneratorWindow g;
        TLS_FontSets sets;
        auto set = std::make_unique<TLS_FontSet>();
        set->FName = "Capitals";
        for (auto [letter, width] : {std::pair{"A", 3.0f}, std::pair{"B", 4.0f}}) {
            auto stamp = std::make_unique<TLetterStamp>();
            stamp->FLetter = letter;
            stamp->FWidth = width;
            stamp->FQuantity = 2;
            set->FLetterStamps.push_back(std::move(stamp));
        }
        sets.push_back(std::move(set));
        // The sets must be on disk before the command opens the dialog.
        ASSERT_TRUE(saveAllFontSets(letterStampSetsFilePath(g.W.dataFolders.FAppDataPath), sets, c.stampHeight, 2.0));
        g.W.paintCache.FLastMousePos = g.W.canvas.view().realToScreen({10, 20});
        const int depth = g.W.editing.FUndoHistory.undoDepth();
        QStringList notices;
        bool stayedOpen = false;
        // Plays the user inside the dialog: enters text and height, calculates, then asks for the
        // frame. The cast to a reference throws if a different dialog is opened, which fails the
        // test.
        g.W.FGeneratorDialogs.Exec = [&](QDialog& d) {
            auto& dialog = dynamic_cast<TfrmLetterStampSimulator&>(d);
            dialog.FPrompts.ShowNotice = [&](const QString& t) { notices << t; };
            dialog.memoText->setPlainText(QString::fromLatin1(c.text));
            dialog.nbLS_LetterHeight->setValue(c.stampHeight);
            dialog.btnLS_Calc->click();
            dialog.btnLS_MakePlaceholder->click();
            // Read here, while the dialog is certain to exist.
            stayedOpen = !dialog.FFrameCreate;
            // Accepted is returned although no frame was requested, so the window must not place
            // one on acceptance alone.
            return int(QDialog::Accepted);
        };
        g.W.action("actLetterStampSimulator")->trigger();
        EXPECT_TRUE(stayedOpen) << c.name;
        // Comparing whole lists also demands that the notice came exactly once.
        EXPECT_EQ(notices, QStringList{g.W.interfaceSettings.text("LS_NothingToFrame")}) << c.name;
        EXPECT_EQ(g.W.project.PathList->count(), 0) << c.name;
        EXPECT_EQ(g.W.editing.FUndoHistory.undoDepth(), depth) << c.name;
        EXPECT_FALSE(g.W.dragging.FIsShapeDragging) << c.name;
    }
}
