// Editing commands on a crafter's drawing in the main window, offscreen with
// HOME in a temporary folder: each command that changes the drawing takes
// exactly one undo step, marks the document changed and is undone byte for
// byte; each that changes nothing or refuses takes none. Drags whose
// coordinates sum to nothing, reversing, moving and copying by a distance,
// a cut whose clipboard file cannot be written, dots keeping their size,
// the symmetric handle of a curve whose handle lies on its anchor, an end
// point dragged back where it was, and the layer commands.
#include "CrafterDrawing.h"
#include "WindowFixtures.h"
#include "common/TestSupport.h"
#include "editing/fMoveOrCopy.h"
#include "editing/uCanvasToolState.h"
#include "geometry/uGeometryToolState.h"
#include "widgets/fNumberBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>

#include <map>
#include <set>

using namespace editing_test;

namespace {

// The window with its questions answered and its messages kept.
struct TEditWindow {
    // Declared before the window on purpose: members are built in this order and destroyed in
    // reverse, so HOME already points to the temporary folder when W starts and still does while W
    // is torn down.
    TemporaryHome Home;
    TfrmKorv W;
    TCrafterDrawing D;
    QStringList Errors;
    int SaveQuestions = 0;
    TEditWindow() {
        // Errors and notices go into the same list, so a test that counts Errors counts both kinds
        // of message.
        W.FEditDialogs.ShowError = [this](const QString& t) { Errors << t; };
        W.FEditDialogs.ShowNotice = [this](const QString& t) { Errors << t; };
        W.FEditDialogs.Confirm = [](const QString&) { return true; };
        // The question is counted and answered with No, so a test can tell how often closing asked
        // without a dialog ever blocking the run.
        W.FProjectDialogs.AskSaveChanges = [this](const QString&) {
            ++SaveQuestions;
            return TSaveAnswer::No;
        };
        // Built last, when the dialog hooks are already in place, so a question asked while the
        // drawing is made would be answered here too.
        D = buildCrafterDrawing(W);
    }
    TKV_Path* shape(int id) const { return shapeOf(W, id); }
    // Replaces the selection rather than adding to it. SetSelected only marks the shapes;
    // updateSelectionInfo must follow so that what depends on the selection, such as which actions
    // are enabled, matches the marks before a command is triggered.
    void select(std::initializer_list<int> ids) {
        W.deselectAllShapes();
        for (int id : ids) shape(id)->SetSelected(true);
        W.updateSelectionInfo();
    }
    // Ctrl + an arrow key on the canvas.
    void nudge(int key) {
        // sendEvent delivers straight to the canvas and returns when the event is handled. The
        // canvas therefore needs no keyboard focus, which an offscreen platform may not give, and
        // the result can be checked right after the call.
        QKeyEvent down(QEvent::KeyPress, key, Qt::ControlModifier);
        QCoreApplication::sendEvent(W.ui.pbox, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::ControlModifier);
        QCoreApplication::sendEvent(W.ui.pbox, &up);
    }
};

// Compares within 1e-3 instead of exactly, because a moved coordinate has been through
// floating-point arithmetic and may differ in its last digits. A zero d checks that a shape stayed
// where it was.
void expectMovedBy(TPointF after, TPointF before, TPointF d, const std::string& what) {
    EXPECT_NEAR(after.X, before.X + d.X, 1e-3) << what;
    EXPECT_NEAR(after.Y, before.Y + d.Y, 1e-3) << what;
}

} // namespace

// ---- Drags --------------------------------------------------------------------------------------

TEST(EditingUndoSteps, DragsWhoseCoordinatesSumToNothingAreRecorded) {
    // The whole flap is dragged, grabbed at one of its pieces: nothing lies
    // near enough for the magnetic snap, so it moves by the mouse's travel.
    struct Case {
        const char* name;
        TPointF grab;   // a point of a piece's outline
        // Both coordinates change but cancel out: 5 + (-5) = 0. A check for movement that merely
        // added them up would take such a drag for none at all.
        TPointF move;
    } cases[] = {
        {"by the side line, (5, -5)", {60, 20}, {5, -5}},
        {"by the arc, (-4, 4)", {30, 70}, {-4, 4}},
        {"by the curve, (3, -3)", {-7.5f, 20}, {3, -3}},
    };
    // A new window for each case, so undo depth, the changed mark and the count of save questions
    // all start afresh.
    for (const Case& c : cases) {
        TEditWindow e;
        const std::vector<int> flap{e.D.Top, e.D.Side, e.D.Arc, e.D.Curve, e.D.Text,
                                    e.D.Holes[0], e.D.Holes[1], e.D.Holes[2]};
        e.W.deselectAllShapes();
        std::map<int, TPointF> starts;
        for (int id : flap) {
            e.shape(id)->SetSelected(true);
            // The start points are noted by shape id before the drag; they are the only record of
            // where each piece was once the drag has moved it.
            starts[id] = e.shape(id)->FStartPt;
        }
        e.W.updateSelectionInfo();
        // Taken after selecting and right before the drag. Its Depth is the reference for the one
        // added step and its Text for the byte comparison after the undo.
        const TBefore before(e.W);
        canvasDrag(e.W, c.grab, c.grab + c.move);
        for (int id : flap) expectMovedBy(e.shape(id)->FStartPt, starts[id], c.move, c.name);
        EXPECT_EQ(e.W.editing.FUndoHistory.undoDepth(), before.Depth + 1) << c.name;
        EXPECT_TRUE(e.W.project.PathList->FIsChanged) << c.name;
        // Closing is tried before the undo, while the document still counts as changed.
        // SaveQuestions began at 0 with this window, so exactly 1 means that the drag alone
        // brought up the question.
        bool canClose = false;
        e.W.FormCloseQuery(canClose);
        EXPECT_EQ(e.SaveQuestions, 1) << c.name << ": closing asks to save";
        e.W.undoLastChange();
        EXPECT_EQ(projectText(e.W), before.Text) << c.name;
    }
}

TEST(EditingUndoSteps, AnEndDraggedBackWhereItWasTakesNoStep) {
    // A selected piece's end point dragged out and brought back near where it
    // was: it snaps onto the point it left (the arc's end lies there), so
    // nothing changed and nothing is recorded. Dragged elsewhere, it takes
    // its one step. Either end of the side.
    struct Case {
        const char* name;
        // Pointers to members, because the ids themselves exist only once the loop has built a
        // window and its drawing. They are turned into ids below with e.D.*piece.
        std::vector<int TCrafterDrawing::*> pieces;
        TPointF grab;
        TPointF away;
    } cases[] = {
        {"the side's free end", {&TCrafterDrawing::Side}, {60, 40}, {75, 55}},
        {"the side's end at the top line", {&TCrafterDrawing::Side}, {60, 0}, {70, -12}},
    };
    for (const Case& c : cases)
        for (bool back : {true, false}) {
            TEditWindow e;
            e.W.deselectAllShapes();
            for (int TCrafterDrawing::*piece : c.pieces) e.shape(e.D.*piece)->SetSelected(true);
            e.W.updateSelectionInfo();
            const TBefore before(e.W);
            // The full way out, for the free end (75, 55) - (60, 40) = (15, 15). Brought back, the
            // mouse ends at (61, 40.6), not at (60, 40), so only snapping can put the end exactly
            // where it was.
            const TPointF out = c.away - c.grab;
            // Brought back a little off the grabbed point, as a hand does.
            const TPointF end = back ? c.grab + TPointF(1.0f, 0.6f) : c.away;
            // The two button arguments follow Qt's mouse events: first the button that changed,
            // then those held down. A move changes none, the press has the left button in both
            // places, and the release names it as changed but no longer held.
            canvasMouse(e.W, QEvent::MouseMove, c.grab, Qt::NoButton, Qt::NoButton);
            canvasMouse(e.W, QEvent::MouseButtonPress, c.grab, Qt::LeftButton, Qt::LeftButton);
            // A hand's first move is short: the drag takes what lies under it.
            canvasMouse(e.W, QEvent::MouseMove, c.grab + out * 0.02f, Qt::NoButton, Qt::LeftButton);
            // Five equal parts of the way, the last landing on the away point itself. For the free
            // end the mouse passes (63, 43), (66, 46) and so on up to (75, 55).
            for (int i = 1; i <= 5; ++i)
                canvasMouse(e.W, QEvent::MouseMove, c.grab + out * (float(i) / 5.0f), Qt::NoButton, Qt::LeftButton);
            // Checked in the middle of the drag, since it must be the end point that is held and
            // not the whole piece. Without this, a drag that never took hold of anything would
            // also leave no step and the case brought back would pass for the wrong reason.
            ASSERT_TRUE(e.W.dragging.FIsEdgeDragging) << c.name;
            if (back)
                for (int i = 4; i >= 1; --i)
                    canvasMouse(e.W, QEvent::MouseMove, c.grab + out * (float(i) / 5.0f), Qt::NoButton,
                                Qt::LeftButton);
            // A last move to the very point of the release, so that the drag has already followed
            // the mouse there when the button goes up.
            canvasMouse(e.W, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
            canvasMouse(e.W, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
            const std::string what = std::string(c.name) + (back ? ", brought back" : ", moved");
            if (back)
                expectNoStep(e.W, before, what);
            else
                expectOneStep(e.W, before, what);
        }
}

// ---- Reverse path -------------------------------------------------------------------------------

TEST(EditingUndoSteps, ReversingIsOneStepAndOnlyWhatHasADirectionCounts) {
    TEditWindow e;
    e.select({e.D.Top, e.D.Arc, e.D.Curve, e.D.Holes[0]});
    TBefore before(e.W);
    e.W.action("actReversePath")->trigger();
    // Reversing swaps the ends and leaves the geometry in place: the top line now starts at (60,
    // 0), the corner it shares with the side, and the curve now ends at (0, 40).
    EXPECT_EQ(e.shape(e.D.Top)->FStartPt, TPointF(60, 0));
    EXPECT_EQ(e.shape(e.D.Curve)->FEndPt, TPointF(0, 40));
    expectOneStep(e.W, before, "lines, arcs and curves reversed");

    e.select({e.D.Text, e.D.Holes[1], e.D.Circle});
    // A new reference, as the first reversal has already gone through the undo history. The
    // selection now holds only shapes without a direction, whereas the hole above was mixed with
    // shapes that have one.
    const TBefore nothing(e.W);
    e.W.action("actReversePath")->trigger();
    expectNoStep(e.W, nothing, "a text, a hole and a circle have no direction");
}

// ---- Move or copy by a distance -----------------------------------------------------------------

namespace {

// Runs the command with the dialog answered: distances, copy box, OK or Cancel.
void moveOrCopy(TEditWindow& e, TPointF aDistance, bool aCopy, bool aOk = true) {
    // The values are captured by copy because the hook stays installed after this function has
    // returned; references to its parameters would dangle if a later command opened a dialog.
    e.W.FEditDialogs.Exec = [=](QDialog& d) {
        auto* dialog = qobject_cast<TfrmMoveOrCopy*>(&d);
        EXPECT_NE(dialog, nullptr);
        // EXPECT_NE only notes the failure and goes on, so this return keeps a null pointer from
        // being used. The fatal ASSERT forms are no choice here, since they need a function that
        // returns void.
        if (!dialog) return int(QDialog::Rejected);
        dialog->nbDistanceX->setValue(aDistance.X);
        dialog->nbDistanceY->setValue(aDistance.Y);
        dialog->chkCopyInsteadOfMove->setChecked(aCopy);
        // The fields are filled in for Cancel as well, so a cancelled run also shows that the
        // typed values are ignored.
        return int(aOk ? QDialog::Accepted : QDialog::Rejected);
    };
    e.W.action("actMoveOrCopyWithSetDistance")->trigger();
}

} // namespace

TEST(EditingUndoSteps, NothingSelectedMovesOrPastesNothing) {
    TEditWindow e;
    // The clipboard holds a copy from earlier.
    e.select({e.D.Side});
    // Puts the side line on the clipboard. If the command went on to paste with nothing selected,
    // this old copy would turn up in the drawing and the check for no step would catch it.
    e.W.action("actCopyToClipboard")->trigger();
    e.W.deselectAllShapes();
    for (bool copy : {false, true}) {
        const TBefore before(e.W);
        bool asked = false;
        // The hook would accept the dialog, so nothing but the command's own check for an empty
        // selection can stop it. The flag tells whether the dialog was opened at all.
        e.W.FEditDialogs.Exec = [&](QDialog&) {
            asked = true;
            return int(QDialog::Accepted);
        };
        e.W.action("actMoveOrCopyWithSetDistance")->trigger();
        EXPECT_FALSE(asked) << copy;
        expectNoStep(e.W, before, copy ? "copy" : "move");
    }
}

TEST(EditingUndoSteps, AMoveByADistanceMovesTheSelectionInPlace) {
    struct Case {
        const char* name;
        // Functions instead of ids, because each case gets its own window and its ids are known
        // only when the drawing has been built. Lambdas without captures convert to such plain
        // pointers.
        std::vector<int> (*selection)(const TCrafterDrawing&);
        // May differ from the selection: one selected mandala member takes its whole group along,
        // while a selected hole leaves the holes it is linked with where they are.
        std::vector<int> (*moved)(const TCrafterDrawing&);
    } cases[] = {
        {"one mandala member outside mandala mode moves its whole group",
         [](const TCrafterDrawing& d) { return std::vector<int>{d.Mandala[2]}; },
         [](const TCrafterDrawing& d) { return d.Mandala; }},
        {"the middle one of three linked holes",
         [](const TCrafterDrawing& d) { return std::vector<int>{d.Holes[1]}; },
         [](const TCrafterDrawing& d) { return std::vector<int>{d.Holes[1]}; }},
        {"the flap with its text",
         [](const TCrafterDrawing& d) { return std::vector<int>{d.Top, d.Side, d.Arc, d.Curve, d.Text}; },
         [](const TCrafterDrawing& d) { return std::vector<int>{d.Top, d.Side, d.Arc, d.Curve, d.Text}; }},
    };
    const TPointF distance{10, -5};
    for (const Case& c : cases) {
        TEditWindow e;
        e.W.deselectAllShapes();
        for (int id : c.selection(e.D)) e.shape(id)->SetSelected(true);
        e.W.updateSelectionInfo();
        std::map<int, TPointF> starts;
        std::map<int, std::pair<int, int>> links;
        // Every shape in the drawing is recorded, not just the selected ones, so that one moved by
        // mistake or a broken link between holes shows up as well.
        for (TKV_Path* s : *e.W.project.PathList) {
            starts[s->FID] = s->FStartPt;
            links[s->FID] = {s->FPrevStitchID, s->FNextStitchID};
        }
        const int count = e.W.project.PathList->count();
        const TBefore before(e.W);
        moveOrCopy(e, distance, false);
        // The same count rules out that the command pasted copies. Together with the id check
        // below it means that the old shapes themselves were moved.
        ASSERT_EQ(e.W.project.PathList->count(), count) << c.name;
        const std::vector<int> moved = c.moved(e.D);
        for (TKV_Path* s : *e.W.project.PathList) {
            // Looked up with count first, since operator[] would quietly add a start of its own
            // for an unknown id and the new shape would be compared with that.
            ASSERT_TRUE(starts.count(s->FID)) << c.name << ": shape " << s->FID << " is new";
            const bool shouldMove = std::find(moved.begin(), moved.end(), s->FID) != moved.end();
            // Shapes outside the moved set are checked too, against a distance of nothing.
            expectMovedBy(s->FStartPt, starts[s->FID], shouldMove ? distance : TPointF(), c.name);
            EXPECT_EQ(links[s->FID], std::make_pair(s->FPrevStitchID, s->FNextStitchID)) << c.name;
        }
        expectOneStep(e.W, before, c.name);
    }
}

TEST(EditingUndoSteps, ACopyByADistanceAddsCopiesAndKeepsTheOriginals) {
    TEditWindow e;
    e.select({e.D.Side, e.D.Holes[0], e.D.Holes[1]});
    const int count = e.W.project.PathList->count();
    const TBefore before(e.W);
    moveOrCopy(e, {0, 50}, true);
    // Fatal on a mismatch, because the lines below read the list at count, count + 1 and count +
    // 2, which would lie past its end if copies were missing.
    ASSERT_EQ(e.W.project.PathList->count(), count + 3);
    EXPECT_EQ(e.shape(e.D.Side)->FStartPt, TPointF(60, 0)) << "the original stays";
    // The copies are appended behind the old shapes, so the old count is the index of the first
    // one. They come in the order side line, first hole, second hole; the side's start goes from
    // (60, 0) to (60, 0 + 50).
    const TKV_Path* copiedSide = e.W.project.PathList->items(count);
    EXPECT_EQ(copiedSide->FStartPt, TPointF(60, 50));
    // The copied holes link to each other, not to the hole that stayed behind.
    const TKV_Path* h0 = e.W.project.PathList->items(count + 1);
    // The second copied hole ends the chain with -1, meaning no next hole, since the third hole
    // was not among the copied shapes.
    const TKV_Path* h1 = e.W.project.PathList->items(count + 2);
    EXPECT_EQ(h0->FNextStitchID, h1->FID);
    EXPECT_EQ(h1->FNextStitchID, -1);
    expectOneStep(e.W, before, "copy");

    // Cancelled, or a move by nothing: no step.
    e.select({e.D.Side});
    // One reference serves both checks below, as neither command may take a step or change the
    // drawing.
    const TBefore cancelled(e.W);
    // The distance is not zero, so it can only be the Cancel that keeps the shape in place; the
    // next call does the reverse, with OK and no distance.
    moveOrCopy(e, {5, 5}, false, false);
    expectNoStep(e.W, cancelled, "cancelled");
    moveOrCopy(e, {0, 0}, false);
    expectNoStep(e.W, cancelled, "moved by nothing");
}

// ---- Cut --------------------------------------------------------------------------------------

TEST(EditingUndoSteps, ACutWhoseClipboardCannotBeWrittenLeavesTheShapes) {
    TEditWindow e;
    // A folder where the clipboard file belongs: it cannot be written.
    const QString file = e.W.getClipboardFileName();
    // A file of that name has to go first, since no folder can be made in its place. The result is
    // not checked because there may be no such file yet.
    QFile::remove(file);
    // Making the subfolder also creates a folder under the clipboard file's own name. Opening that
    // name for writing then fails, and as the folder is not empty it cannot simply be replaced by
    // a file either.
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/blocked")));
    e.select({e.D.Side, e.D.Holes[1]});
    const int count = e.W.project.PathList->count();
    const TBefore before(e.W);
    e.W.action("actCutToClipboard")->trigger();
    // Cutting has to write the clipboard before it deletes anything. If it deleted first, a failed
    // write would lose the shapes from both places.
    EXPECT_EQ(e.Errors.size(), 1);
    EXPECT_EQ(e.W.project.PathList->count(), count);
    expectNoStep(e.W, before, "the write failed");

    // Written: the shapes go in one step and no hole names the one that went.
    ASSERT_TRUE(QDir(file).removeRecursively());
    // Nothing is selected again here, so this also shows that the failed cut kept the selection.
    // The reference taken before it still holds, because it recorded no step.
    e.W.action("actCutToClipboard")->trigger();
    EXPECT_EQ(e.W.project.PathList->count(), count - 2);
    // The removed hole was part of a chain, so its neighbours had its id as previous or next. An
    // id left behind would point to a shape that no longer exists.
    for (const TKV_Path* s : *e.W.project.PathList) {
        EXPECT_NE(s->FPrevStitchID, e.D.Holes[1]);
        EXPECT_NE(s->FNextStitchID, e.D.Holes[1]);
    }
    EXPECT_TRUE(QFile::exists(file));
    expectOneStep(e.W, before, "cut");
}

// ---- Dots keep their size ---------------------------------------------------------------------

TEST(EditingUndoSteps, ADotKeepsItsSizeWhenMovedOrMirrored) {
    struct Case {
        const char* name;
        void (*act)(TEditWindow&);
        // The dot starts with its centre at (100, 20). This is where the centre must be after the
        // act, for example (100 - 2, 20 + 3) = (98, 23) for the move by a distance.
        TPointF centre;
    } cases[] = {
        {"nudged", [](TEditWindow& e) { e.nudge(Qt::Key_Right); }, {101, 20}},
        {"dragged with a line", [](TEditWindow& e) {
             // The mouse grabs the side line at (60, 20) and not the dot, which follows only
             // because it is selected too: a travel of (4, -3) takes its centre to (104, 17).
             e.shape(e.D.Side)->SetSelected(true);
             canvasDrag(e.W, {60, 20}, {64, 17});
         }, {104, 17}},
        {"dragged alone by its centre", [](TEditWindow& e) { canvasDrag(e.W, {100, 20}, {104, 17}); }, {104, 17}},
        {"moved by a distance", [](TEditWindow& e) { moveOrCopy(e, {-2, 3}, false); }, {98, 23}},
        // Mirrored with the side line across the middle of their box, x = 80.75.
        {"flipped", [](TEditWindow& e) {
             // The box reaches from the side line at x = 60 to the dot's right edge at 100 + 1.5 =
             // 101.5, so its middle is 80.75. Mirrored there, the centre goes to 2 * 80.75 - 100 =
             // 61.5 and keeps its height.
             e.shape(e.D.Side)->SetSelected(true);
             e.W.updateSelectionInfo();
             e.W.action("actFlipHorizontally")->trigger();
         }, {61.5f, 20}},
    };
    for (const Case& c : cases) {
        TEditWindow e;
        auto dot = newShape(0);
        // A radius of 1.5 gives the width and height of 3 that are expected below after each act.
        dot->drawDotPath({100, 20}, 1.5f);
        const int id = addToWindow(e.W, std::move(dot))->FID;
        e.select({id});
        const TBefore before(e.W);
        c.act(e);
        const TKV_Path* d = e.shape(id);
        // The size is compared far more strictly than the centre, to within a few units in the
        // last place of a float: moving may round the position but must not let the size drift.
        EXPECT_FLOAT_EQ(d->FWidth, 3.0f) << c.name;
        EXPECT_FLOAT_EQ(d->FHeight, 3.0f) << c.name;
        EXPECT_NEAR(d->FCenter.X, c.centre.X, 1e-3) << c.name;
        EXPECT_NEAR(d->FCenter.Y, c.centre.Y, 1e-3) << c.name;
        EXPECT_EQ(e.W.editing.FUndoHistory.undoDepth(), before.Depth + 1) << c.name;
    }
}

// ---- The symmetric handle ---------------------------------------------------------------------

TEST(EditingUndoSteps, ASymmetricHandleNeedsAHandleOffItsAnchor) {
    TEditWindow e;
    // A curve whose end handle lies on its end, meeting a line there.
    auto curve = newShape(0);
    // The last two points coincide at (40, -30), so this handle has no length and no direction.
    // Laying the line along its mirror image would shrink the line to a point.
    curve->drawBezierPath({0, -30}, {10, -40}, {40, -30}, {40, -30});
    TKV_Path* c = addToWindow(e.W, std::move(curve));
    const int lineId = addToWindow(e.W, line({40, -30}, {60, -30}, 0))->FID;
    // Records the added shapes first, so that a step found later can only come from the command.
    // Saving marks the document changed, hence the reset of the mark on the next line.
    e.W.saveUndoSnapshot(QStringLiteral("test"));
    e.W.project.PathList->FIsChanged = false;
    const TBefore before(e.W);
    // Filled in by hand in place of a mouse click on the handle; it tells the command which curve
    // it is to work on.
    e.W.bezierHandles.FBezierEditInfo = {true, c, false};
    e.W.action("actBezierCp_makeOpponentSymmetric")->trigger();
    EXPECT_EQ(e.shape(lineId)->FEndPt, TPointF(60, -30)) << "the line keeps its length";
    expectNoStep(e.W, before, "handle on its anchor");

    // A handle off its anchor re-lays the line along its mirror image: one step.
    c = e.shape(c->FID);
    // The handle now lies 5 to the left of the anchor at x = 40, so its mirror image is at 40 +
    // (40 - 35) = 45. The line's far end moves there from 60.
    c->drawBezierPath({0, -30}, {10, -40}, {35, -30}, {40, -30});
    e.W.saveUndoSnapshot(QStringLiteral("test"));
    e.W.project.PathList->FIsChanged = false;
    const TBefore handled(e.W);
    e.W.bezierHandles.FBezierEditInfo = {true, c, false};
    e.W.action("actBezierCp_makeOpponentSymmetric")->trigger();
    EXPECT_NEAR(e.shape(lineId)->FEndPt.X, 45.0f, 1e-3);
    expectOneStep(e.W, handled, "handle 5 mm off its anchor");
}

// ---- Layers -----------------------------------------------------------------------------------

TEST(EditingUndoSteps, RenamingALayerRecordsOnlyANewName) {
    struct Case {
        const char* name;
        // Two different answers that both must leave the name alone: no value is a cancelled
        // dialog, while an empty string is one confirmed with an empty field.
        std::optional<QString> answer;
        bool step;
    } cases[] = {
        {"cancelled", std::nullopt, false},
        {"emptied", QString(), false},
        {"the same name", QStringLiteral("Layer 1"), false},
        {"a new name", QStringLiteral("Stitch lines"), true},
    };
    for (const Case& c : cases) {
        TEditWindow e;
        e.W.project.PathList->SetLayerName(0, QStringLiteral("Layer 1"));
        // The name given above is part of the setup. It is recorded and the changed mark cleared,
        // so that only the rename that follows can count.
        e.W.saveUndoSnapshot(QStringLiteral("test"));
        e.W.project.PathList->FIsChanged = false;
        // Also checks that the dialog is offered the layer's current name, which is what the user
        // sees and edits.
        e.W.FEditDialogs.AskText = [&](const QString&, const QString&, const QString& preset) {
            EXPECT_EQ(preset, QStringLiteral("Layer 1"));
            return c.answer;
        };
        const TBefore before(e.W);
        e.W.action("actLayer_ChangeName")->trigger();
        if (c.step)
            expectOneStep(e.W, before, c.name);
        else
            expectNoStep(e.W, before, c.name);
    }
}

TEST(EditingUndoSteps, LayerCommandsThatChangeNothingTakeNoStep) {
    struct Case {
        const char* name;
        void (*act)(TEditWindow&);
        // The cases with true show that these commands do record when they have something to
        // change, so the ones with false are not met by a command that never records.
        bool step;
    } cases[] = {
        {"show all while all are shown", [](TEditWindow& e) { e.W.action("actLayer_ShowAllLayers")->trigger(); }, false},
        {"hide the others", [](TEditWindow& e) { e.W.action("actLayer_HideOtherLayers")->trigger(); }, true},
        {"move nothing to the layer below",
         [](TEditWindow& e) { e.W.actLayer_MoveSelectedShapesToTheLayerBelowExecute(); }, false},
        {"duplicate nothing on the layer below",
         [](TEditWindow& e) { e.W.actLayer_DuplicateSelectedShapesOnBelowLayerExecute(); }, false},
        {"move the side line to the layer below", [](TEditWindow& e) {
             // Selects within the act, after the reference was taken, so the selecting and the
             // move together must come to exactly one step.
             e.select({e.D.Side});
             e.W.actLayer_MoveSelectedShapesToTheLayerBelowExecute();
         }, true},
        {"toggle independence", [](TEditWindow& e) { e.W.actLayer_ToggleIndependentLayerExecute(); }, true},
    };
    for (const Case& c : cases) {
        TEditWindow e;
        // The actions follow the list; the first layer is active.
        e.W.refreshLayerList();
        e.W.updateSelectionInfo();
        const TBefore before(e.W);
        c.act(e);
        if (c.step)
            expectOneStep(e.W, before, c.name);
        else
            expectNoStep(e.W, before, c.name);
    }
}

// ---- Other commands on a selection that changes nothing ----------------------------------------

TEST(EditingUndoSteps, CommandsThatFindNothingToChangeTakeNoStep) {
    struct Case {
        const char* name;
        void (*act)(TEditWindow&);
    } cases[] = {
        {"nudge with nothing selected", [](TEditWindow& e) {
             e.W.deselectAllShapes();
             e.nudge(Qt::Key_Left);
         }},
        {"align shapes already in line", [](TEditWindow& e) {
             // Both pieces have their highest point at y = 0, the side line through its end at the
             // top line, so aligning their tops moves neither of them.
             e.select({e.D.Top, e.D.Side});
             e.W.action("actAlignTop")->trigger();
         }},
        {"bring to front what is in front", [](TEditWindow& e) {
             e.select({e.D.Circle});
             e.W.action("actOrder_BringToFront")->trigger();
         }},
        {"send to back what is at the back", [](TEditWindow& e) {
             e.select({e.D.Top});
             e.W.action("actOrder_SendToBack")->trigger();
         }},
        {"flip a text alone", [](TEditWindow& e) {
             e.select({e.D.Text});
             e.W.action("actFlipVertically")->trigger();
         }},
        {"make a horizontal line horizontal", [](TEditWindow& e) {
             e.select({e.D.Top, e.D.Side});
             // The command works on the shape last right-clicked. That is set by hand here, since
             // no mouse event has been sent to the canvas.
             e.W.dragging.FLastRightClickMousePosItem = e.shape(e.D.Top);
             e.W.action("actMakeSelectedLineHorizontal")->trigger();
         }},
        {"scale by a typed 1", [](TEditWindow& e) {
             e.select({e.D.Arc});
             // The ratio comes back as text, as the user would type it. The command has to see
             // that scaling by 1 leaves the arc as it is and record nothing.
             e.W.FEditDialogs.AskText = [](const QString&, const QString&, const QString&) {
                 return std::optional<QString>(QStringLiteral("1"));
             };
             e.W.action("actSpecifyScaleRatio")->trigger();
         }},
    };
    for (const Case& c : cases) {
        TEditWindow e;
        // Taken before the act, which does its own selecting, so a change of selection must not
        // count as a step either.
        const TBefore before(e.W);
        c.act(e);
        expectNoStep(e.W, before, c.name);
    }
}
