// The main window's wiring of undo and redo, selection and groups, offscreen
// with HOME in a temporary folder: the baseline step at start, the actions
// and their states, pending edits, deleting, duplicates with their message,
// Clear All, and the intersection upkeep wrappers.
#include "mainwindow/fKV_CAD_Main.h"

#include "WindowFixtures.h"
#include "common/TestSupport.h"
#include "editing/uCanvasToolState.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

using namespace editing_test;

namespace {

// Answers the next modal message box with the given button; its text lands in *text.
void answerNextMessageBox(QMessageBox::StandardButton button, QString* text) {
    // The timer fires only when an event loop runs, here the one the message box starts for
    // itself. So this must be called before the command that opens the box, and the string behind
    // text must live until then. If no message box is active at that moment, nothing is answered
    // and the string stays as it was.
    QTimer::singleShot(0, [text, button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            // button() gives null when the box has no such button, so a wrong choice clicks
            // nothing instead of crashing.
            if (QAbstractButton* b = box->button(button)) b->click();
        }
    });
}

} // namespace

TEST(EditingWindow, ANewDocumentHasOneUndoEntryAndUndoDoesNothing) {
    TemporaryHome home;
    TfrmKorv w;
    // Fatal checks, as the pointers are used in the lines that follow.
    ASSERT_TRUE(w.project.PathList);
    ASSERT_TRUE(w.project.FIntersections);
    // The one entry is the baseline, the state of the empty document. Undo needs an earlier entry
    // to go back to, so it becomes available only from a depth of 2.
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), 1);
    EXPECT_EQ(w.editing.FUndoHistory.redoDepth(), 0);
    EXPECT_FALSE(w.project.PathList->FIsChanged) << "the baseline leaves the document unchanged";
    EXPECT_FALSE(w.action("actUndo")->isEnabled());
    EXPECT_FALSE(w.action("actRedo")->isEnabled());
    // Triggered although there is nothing to undo: the baseline must never be taken off the
    // history, or later steps would have no state to return to.
    w.action("actUndo")->trigger();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), 1);
    EXPECT_EQ(w.project.PathList->FPrintOffset.size(), 1u) << "the document starts with one print page";
}

TEST(EditingWindow, UndoAndRedoActionsStepThroughTheHistory) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 10}, 0));
    // Only the id is kept for the checks after the undo, where the shape is looked up in the list
    // again instead of through the old pointer.
    const int idA = a->FID;
    w.saveUndoSnapshot(QStringLiteral("test"));
    TKV_Path* b = addToWindow(w, line({0, 10}, {10, 0}, 0));
    // Selected before the snapshot, so the selection is stored with this step and the redo below
    // has to bring it back.
    b->SetSelected(true);
    w.editing.FFirstSelection = b;
    w.saveUndoSnapshot(QStringLiteral("test"));
    // The two diagonals of the square cross once, at (5, 5). This count has to follow each undo
    // and redo.
    ASSERT_EQ(w.project.FIntersections->count(), 1);
    EXPECT_TRUE(w.action("actUndo")->isEnabled());
    EXPECT_TRUE(w.project.PathList->FIsChanged);

    w.action("actUndo")->trigger();
    EXPECT_EQ(w.project.PathList->count(), 1);
    EXPECT_EQ(w.project.PathList->items(0)->FID, idA);
    EXPECT_EQ(w.project.FIntersections->count(), 0);
    // It pointed to the second line, which the undo has taken away; kept, it would refer to a
    // shape that is no longer in the drawing.
    EXPECT_EQ(w.editing.FFirstSelection, nullptr);
    EXPECT_TRUE(w.action("actRedo")->isEnabled());
    // One more undo is possible, since the baseline still lies below the step with the first line.
    EXPECT_TRUE(w.action("actUndo")->isEnabled());

    w.action("actRedo")->trigger();
    ASSERT_EQ(w.project.PathList->count(), 2);
    EXPECT_TRUE(w.project.PathList->items(1)->FSelected);
    ASSERT_EQ(w.project.FIntersections->count(), 1);
    const TIntersection* r = w.project.FIntersections->items(0);
    // The intersection must name the shapes that are in the list now, not ones from before the
    // undo. Which of the two comes first does not matter.
    EXPECT_TRUE((r->FPath1 == w.project.PathList->items(1) && r->FPath2 == w.project.PathList->items(0)) ||
                (r->FPath1 == w.project.PathList->items(0) && r->FPath2 == w.project.PathList->items(1)));
    EXPECT_FALSE(w.action("actRedo")->isEnabled());
    EXPECT_GT(w.project.PathList->FLastOperatedTime, 0.0);

    // Back to the empty start: undo is then unavailable.
    w.action("actUndo")->trigger();
    // The history goes from a depth of 3 to 2 and then to 1, the baseline, and both undone steps
    // wait for a redo.
    w.action("actUndo")->trigger();
    EXPECT_EQ(w.project.PathList->count(), 0);
    EXPECT_FALSE(w.action("actUndo")->isEnabled());
    EXPECT_EQ(w.editing.FUndoHistory.redoDepth(), 2);
}

TEST(EditingWindow, PendingRotationStepsBecomeOneStepOrNone) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 0}, 0));
    w.saveUndoSnapshot(QStringLiteral("test"));
    const int depth = w.editing.FUndoHistory.undoDepth();
    // Does both halves of a wheel step: turning the shape and counting the turn. The turn itself
    // records nothing; the count is what makes a snapshot pending.
    const auto turn = [&](int step) {
        w.rotateShapes({a}, false, float(step));
        w.editing.FUndoHistory.noteRotation(step);
    };

    // Three wheel steps one way and one back.
    for (int step : {+1, +1, +1, -1}) turn(step);
    // The steps add up to 1 + 1 + 1 - 1 = 2, which is the number in the text. However many there
    // were, flushing makes a single step of them.
    EXPECT_TRUE(w.isSnapshotPending());
    EXPECT_EQ(w.pendingSnapshotText(), QStringLiteral("Rotate: 2"));
    w.flushPendingSnapshots();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_FALSE(w.isSnapshotPending());

    // Steps that changed nothing (the counters alone) take no step.
    for (int step : {+1, +1, +1, -1, -1, -1}) w.editing.FUndoHistory.noteRotation(step);
    // The count is back at 0 and yet a snapshot is pending, so a net count of nothing does not
    // cancel it. It is the flush that finds the document unchanged and adds no step.
    EXPECT_TRUE(w.isSnapshotPending());
    w.flushPendingSnapshots();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_FALSE(w.isSnapshotPending());

    // Three one way and three back leave the line turned by rounding: still one step.
    for (int step : {+1, +1, +1, -1, -1, -1}) turn(step);
    // An upper bound, because turning back and forth may or may not give the very same
    // coordinates: the flush may add one step to the depth + 1 reached above, never more.
    w.flushPendingSnapshots();
    EXPECT_LE(w.editing.FUndoHistory.undoDepth(), depth + 2);
    EXPECT_FALSE(w.isSnapshotPending());
}

TEST(EditingWindow, UndoRecordsAPendingEditFirstAndThenUndoesIt) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 0}, 0));
    w.saveUndoSnapshot(QStringLiteral("test"));
    const int depth = w.editing.FUndoHistory.undoDepth();
    // A scaling step changed the line without a snapshot yet.
    a->drawLinePath({0, 0}, {20, 0});
    // Counted by hand in place of a wheel step. This alone tells the window that an edit is
    // waiting to be recorded.
    w.editing.FUndoHistory.FRequireSnapshotScale += 1;
    EXPECT_TRUE(w.action("actUndo")->isEnabled() || w.isSnapshotPending());
    // The depth goes up by one when the pending edit is recorded and down again when it is undone.
    // Without the recording, undo would go back past the line's own snapshot and the scaling could
    // not be redone.
    w.action("actUndo")->trigger();
    ASSERT_EQ(w.project.PathList->count(), 1);
    // An exact comparison, since undo restores a stored state and does not compute the old length
    // back from the new one.
    EXPECT_TRUE(w.project.PathList->items(0)->FEndPt.identicalTo(TPointF(10, 0))) << "the state before the scaling";
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth);
    EXPECT_EQ(w.editing.FUndoHistory.redoDepth(), 1);
}

TEST(EditingWindow, NestedUndoGroupsGiveOneStep) {
    TemporaryHome home;
    TfrmKorv w;
    const int depth = w.editing.FUndoHistory.undoDepth();
    // Groups are counted: each begin needs its own end, and only the end that closes the outermost
    // group records a step.
    w.beginUndoGroup();
    w.beginUndoGroup();
    addToWindow(w, line({0, 0}, {10, 0}, 0));
    w.saveUndoSnapshot(QStringLiteral("inner"));
    w.endUndoGroup();
    addToWindow(w, line({0, 5}, {10, 5}, 0));
    w.saveUndoSnapshot(QStringLiteral("outer"));
    // Two snapshots were asked for and one group has ended, but the outer one is still open, so
    // nothing may have been recorded yet.
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth);
    w.endUndoGroup();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // A single undo takes away both lines, the one from the inner group and the one from the
    // outer.
    w.undoLastChange();
    EXPECT_EQ(w.project.PathList->count(), 0);
}

TEST(EditingWindow, SelectAllDeselectAllAndTheSelectionTexts) {
    TemporaryHome home;
    TfrmKorv w;
    w.project.PathList->addLayer(-1, QString(), true);
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 0}, 0));
    TKV_Path* b = addToWindow(w, line({0, 5}, {20, 5}, 0));
    // Goes to the second layer while the first stays active, so selecting all must leave it out.
    TKV_Path* other = addToWindow(w, line({0, 9}, {20, 9}, 0), 1);
    w.action("actSelectAll")->trigger();
    EXPECT_TRUE(a->FSelected);
    EXPECT_TRUE(b->FSelected);
    EXPECT_FALSE(other->FSelected) << "only the active layer";
    EXPECT_EQ(w.editing.FSelectionCount, 2);
    // The sum of the two selected lines, 10 + 20 = 30; the line on the other layer does not count.
    // The two spaces at the end belong to the text.
    EXPECT_EQ(w.ui.lblTotalLength->text(), QStringLiteral("Total Length=30.00 mm  "));
    EXPECT_TRUE(w.action("actDeleteSelectedShapes")->isEnabled());
    EXPECT_TRUE(w.action("actCreateGroup")->isEnabled());
    EXPECT_FALSE(w.action("actUngroup")->isEnabled());
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), 1) << "selecting takes no snapshot";

    // A rotation centre and a clicked point left from an unfinished operation. Deselecting all has
    // to drop them too, or the next operation would start with old points.
    w.drawingClicks.FIsRotationCenterSpecified = true;
    w.drawingClicks.Clicked_Points.push_back({1, 1});
    w.action("actDeselectAll")->trigger();
    EXPECT_FALSE(a->FSelected);
    EXPECT_FALSE(b->FSelected);
    EXPECT_EQ(w.editing.FSelectionCount, 0);
    EXPECT_FALSE(w.drawingClicks.FIsRotationCenterSpecified);
    EXPECT_TRUE(w.drawingClicks.Clicked_Points.empty());
    EXPECT_EQ(w.ui.lblTotalLength->text(), QString());
    EXPECT_FALSE(w.action("actDeleteSelectedShapes")->isEnabled());

    // Shows a shape that is not selected, so this text does not depend on the selection.
    w.showShapeInfo(b);
    EXPECT_EQ(w.ui.lblID->text(), QStringLiteral("ID=%1; ").arg(b->FID));
    EXPECT_EQ(w.ui.lblLength->text(), QStringLiteral("Length=20.00 mm; "));
}

TEST(EditingWindow, SelectAllInATextFieldSelectsItsText) {
    TemporaryHome home;
    TfrmKorv w;
    w.show();
    // A field can hold the focus only in an active window, so the window is shown and activated
    // before the field is given the focus.
    QApplication::setActiveWindow(&w);
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 0}, 0));
    // A disabled field would not accept the focus.
    w.ui.edText->setEnabled(true);
    w.ui.edText->setText(QStringLiteral("Leather"));
    w.ui.edText->setFocus();
    QApplication::processEvents();
    if (QApplication::focusWidget() != w.ui.edText) GTEST_SKIP() << "the platform gives no focus offscreen";
    // Called directly; the choice between the text and the shapes depends on which widget has the
    // focus.
    w.actSelectAllExecute();
    EXPECT_EQ(w.ui.edText->selectedText(), QStringLiteral("Leather"));
    EXPECT_FALSE(a->FSelected);
}

TEST(EditingWindow, DeleteTakesTheActiveLayerOnlyAndEndsTheEditOfADeletedText) {
    TemporaryHome home;
    TfrmKorv w;
    w.project.PathList->addLayer(-1, QString(), true);
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 10}, 0));
    TKV_Path* b = addToWindow(w, line({0, 10}, {10, 0}, 0));
    TKV_Path* other = addToWindow(w, line({0, 5}, {10, 5}, 0), 1);
    // Three lines through one point give three pairs, and each pair is an intersection of its own.
    ASSERT_EQ(w.project.FIntersections->count(), 3) << "the three lines cross at (5, 5), also across the layers";
    a->SetSelected(true);
    other->SetSelected(true);
    // A bare pointer to a shape that is about to be deleted. Deleting must clear it and end the
    // edit, or the next change of the field would write to freed memory.
    w.editing.FEditingText = a;  // the shape whose text is being edited
    w.ui.edText->setEnabled(true);
    w.ui.edText->setText(QStringLiteral("edited"));
    w.updateSelectionInfo();
    const int depth = w.editing.FUndoHistory.undoDepth();

    w.action("actDeleteSelectedShapes")->trigger();
    // The line on the other layer was selected as well and still survives, because only the active
    // layer is deleted from.
    EXPECT_EQ(w.project.PathList->shapes(), (std::vector<TKV_Path*>{b, other}));
    EXPECT_EQ(w.editing.FEditingText, nullptr) << "nothing refers to the freed shape";
    EXPECT_TRUE(w.ui.edText->text().isEmpty());
    // Of the three pairs, the two with the deleted line are gone; the one between the remaining
    // lines stays.
    EXPECT_EQ(w.project.FIntersections->count(), 1);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);

    // Nothing selected on the active layer: nothing goes, no step.
    w.action("actDeleteSelectedShapes")->trigger();
    // The line on the other layer is still selected, so this also shows that a selection elsewhere
    // does not count.
    EXPECT_EQ(w.project.PathList->count(), 2);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(EditingWindow, DeleteDuplicatesReportsTheCount) {
    TemporaryHome home;
    TfrmKorv w;
    for (int i = 0; i < 3; ++i) addToWindow(w, line({0, 0}, {10, 0}, 0));
    const int depth = w.editing.FUndoHistory.undoDepth();
    // With true the call only counts: two of the three equal lines are surplus, but no step is
    // taken and the command below still finds both.
    EXPECT_EQ(w.deleteDuplicateShapes(true), 2);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth);
    QString message;
    // Set up before the trigger, which does not return until the message box has been closed.
    answerNextMessageBox(QMessageBox::Ok, &message);
    w.action("actDeleteDuplicates")->trigger();
    EXPECT_EQ(message, QStringLiteral("Number of deleted duplicates: 2"));
    EXPECT_EQ(w.project.PathList->count(), 1);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(EditingWindow, ClearAllAsksAndCanBeUndone) {
    TemporaryHome home;
    TfrmKorv w;
    addToWindow(w, line({0, 0}, {10, 10}, 0));
    addToWindow(w, line({0, 10}, {10, 0}, 0));
    w.saveUndoSnapshot(QStringLiteral("test"));
    // Set after the snapshot, so the history has not seen the second page. Undo brings back the
    // shapes but must not bring back the older print setup with them.
    w.project.PathList->FPrintOffset = {{0, 0}, {200, 0}};
    w.project.PathList->FPrintTarget = {true, true};
    w.project.PathList->FPrintScalePos = {0, 0};

    QString question;
    answerNextMessageBox(QMessageBox::No, &question);
    w.action("actClearAll")->trigger();
    EXPECT_EQ(question, QStringLiteral("Is it okay to delete all the shapes?"));
    EXPECT_EQ(w.project.PathList->count(), 2) << "No keeps the drawing";

    answerNextMessageBox(QMessageBox::Yes, &question);
    w.action("actClearAll")->trigger();
    EXPECT_EQ(w.project.PathList->count(), 0);
    EXPECT_EQ(w.project.FIntersections->count(), 0);
    w.action("actUndo")->trigger();
    EXPECT_EQ(w.project.PathList->count(), 2);
    // The crossing is there again after the undo, although clearing had emptied the list of
    // intersections.
    EXPECT_EQ(w.project.FIntersections->count(), 1);
    EXPECT_EQ(w.project.PathList->FPrintOffset.size(), 2u) << "the print pages stay through Clear All and Undo";
}

TEST(EditingWindow, GroupAndUngroupCommands) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 0}, 0));
    TKV_Path* b = addToWindow(w, line({0, 5}, {10, 5}, 0));
    a->SetSelected(true);
    w.updateSelectionInfo();
    EXPECT_FALSE(w.action("actCreateGroup")->isEnabled()) << "one shape makes no group";
    b->SetSelected(true);
    w.updateSelectionInfo();
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.action("actCreateGroup")->trigger();
    // A group number of 0 means that a shape is in no group, so a new group needs a number above
    // it.
    EXPECT_GT(a->FGroupID, 0);
    EXPECT_EQ(a->FGroupID, b->FGroupID);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_TRUE(w.action("actUngroup")->isEnabled());
    // An entry put in by hand, to show that ungrouping also removes what is kept under the group's
    // number.
    w.editing.FGroupBoundary[a->FGroupID] = TRectF(0, 0, 10, 5);

    w.action("actDeselectAll")->trigger();
    b->SetSelected(true);
    // Only one member was selected; the other is added through the group number they share.
    w.selectWholeGroups(false);
    EXPECT_TRUE(a->FSelected) << "one member selects the group";
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1) << "selecting whole groups takes no step";

    w.action("actDeselectAll")->trigger();
    a->SetSelected(true);
    w.updateSelectionInfo();
    // Again only one member was selected by hand, but the whole group is dissolved and its other
    // member ends up selected too.
    w.action("actUngroup")->trigger();
    EXPECT_EQ(a->FGroupID, 0);
    EXPECT_EQ(b->FGroupID, 0);
    EXPECT_TRUE(b->FSelected);
    EXPECT_TRUE(w.editing.FGroupBoundary.empty());
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 2);
}

TEST(EditingWindow, IntersectionUpkeepWaitsForTheEndOfADrag) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* a = addToWindow(w, line({0, 0}, {10, 10}, 0));
    auto s = line({0, 10}, {10, 0}, 0);
    s->updateId(w.project.PathList->getNextID());
    // Added straight to the list and not through addToWindow, so no intersection has been computed
    // for it yet. The list takes over the shape and returns its index, from which the pointer is
    // fetched.
    TKV_Path* b = w.project.PathList->items(w.project.PathList->add(std::move(s), 0));
    // While a shape is being dragged the wrapper returns without computing anything. The same call
    // with the flag cleared finds the crossing at (5, 5).
    w.dragging.FIsShapeDragging = true;
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, b);
    EXPECT_EQ(w.project.FIntersections->count(), 0);
    w.dragging.FIsShapeDragging = false;
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, b);
    EXPECT_EQ(w.project.FIntersections->count(), 1);
    // The crossing was computed for the other line, but removing works from either side of the
    // pair.
    w.removeIntersectionsOfPath(*w.project.FIntersections, a);
    EXPECT_EQ(w.project.FIntersections->count(), 0);
}

TEST(EditingWindow, TrimmingFollowsTheOptions) {
    TemporaryHome home;
    TfrmKorv w;
    addToWindow(w, line({0, 0}, {10, 0}, 0));
    // Each call adds an entry although the drawing has not changed in between, which makes 6 with
    // the baseline.
    for (int i = 0; i < 5; ++i) w.saveUndoSnapshot(QStringLiteral("test"));
    ASSERT_EQ(w.editing.FUndoHistory.undoDepth(), 6);
    // A budget of one byte is exceeded by any history, so once trimming is switched on only the
    // guaranteed number of steps holds it back.
    w.editing.FUndoHistory.FBudgetBytes = 1;
    w.interfaceSettings.FOptions->FGuaranteedUndoSteps = 2;
    w.interfaceSettings.FOptions->FTrimUndoHistory = false;
    w.trimUndoHistory();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), 6);
    w.interfaceSettings.FOptions->FTrimUndoHistory = true;
    w.trimUndoHistory();
    // Two guaranteed steps need three entries: the current state and the two before it that undo
    // can go back to.
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), 3);
}
