// The text tool, the dimension tool, the centre-line and distance-marking
// tools and the ruler in the main window, offscreen with HOME in a temporary folder.
#include "mainwindow/fKV_CAD_Main.h"

#include "WindowFixtures.h"
#include "common/TestSupport.h"
#include "editing/uCanvasToolState.h"
#include "editing/uMarkingToolState.h"
#include "editing/uRulerToolState.h"
#include "widgets/fNumberBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace editing_test;

namespace {

// Counts by adding the comparison result, 0 or 1, for each shape in the document.
int countOfType(TfrmKorv& w, const QString& type) {
    int n = 0;
    for (TKV_Path* s : *w.project.PathList) n += s->FShapeType == type;
    return n;
}

} // namespace

TEST(TextToolWindow, AnUntypedNewTextLeavesNothingBehind) {
    TemporaryHome home;
    TfrmKorv w;
    w.chooseTool(TToolKind::Text, nullptr);
    ASSERT_EQ(w.currentTool(), TToolKind::Text);
    clickAt(w, {20, 20});
    ASSERT_NE(w.editing.FEditingText, nullptr);
    // Until its first commit the new text has the type Other and is held only by the editing
    // state. That is why the document count below stays 0 although a text is being edited.
    EXPECT_EQ(w.editing.FEditingText->FShapeType, ShapeTypes::Other);
    EXPECT_TRUE(w.ui.edText->isEnabled());
    EXPECT_EQ(w.project.PathList->count(), 0) << "not in the document before its first text";
    // Leaving the tool before anything was committed has to drop the pending text and lock the
    // edit field again, without adding a shape.
    w.chooseTool(TToolKind::Line, nullptr);
    EXPECT_EQ(w.editing.FEditingText, nullptr);
    EXPECT_EQ(w.project.PathList->count(), 0);
    EXPECT_FALSE(w.ui.edText->isEnabled());
}

TEST(TextToolWindow, CommitTrimsBlanksAndAnEmptyCommitDeletesWithUndo) {
    TemporaryHome home;
    TfrmKorv w;
    w.chooseTool(TToolKind::Text, nullptr);
    clickAt(w, {20, 20});
    // Taken after the click, so the depths compared below measure the commits alone.
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.ui.edText->setText(QStringLiteral("  Leather  "));
    // QLineEdit::setText emits neither returnPressed nor editingFinished, so the test calls the
    // commit handler itself.
    w.edTextChange();
    ASSERT_EQ(w.project.PathList->count(), 1);
    TKV_Path* t = w.project.PathList->items(0);
    EXPECT_EQ(t->FShapeType, ShapeTypes::Text);
    EXPECT_EQ(t->FText, QStringLiteral("Leather"));
    EXPECT_GT(t->FData.count(), 0);
    EXPECT_TRUE(t->FSelected);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // The committed text stays the edited one, so later commits change this same object instead of
    // adding another shape. The pointer t relies on that up to the change to Belt.
    EXPECT_EQ(w.editing.FEditingText, t);
    // The same text again records nothing.
    w.edTextChange();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // Changed text: one more step.
    w.ui.edText->setText(QStringLiteral("Belt"));
    w.edTextChange();
    EXPECT_EQ(t->FText, QStringLiteral("Belt"));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 2);
    // Blanks only: the text goes, and undo brings it back.
    w.ui.edText->setText(QStringLiteral("   "));
    w.edTextChange();
    // An all-blank commit trims to nothing and removes the shape. From here t must not be used any
    // more; the text is looked up in the document again after the undo.
    EXPECT_EQ(w.project.PathList->count(), 0);
    EXPECT_EQ(w.editing.FEditingText, nullptr);
    w.action("actUndo")->trigger();
    ASSERT_EQ(w.project.PathList->count(), 1);
    EXPECT_EQ(w.project.PathList->items(0)->FText, QStringLiteral("Belt"));
}

TEST(TextToolWindow, ArchedCounterClockwiseTextRoundTripsThroughTheTab) {
    TemporaryHome home;
    TfrmKorv w;
    w.chooseTool(TToolKind::Text, nullptr);
    clickAt(w, {20, 20});
    w.ui.nbTextRadius1->setValue(30);
    w.ui.chkTextCCW->setChecked(true);
    // The sign of the radius carries the direction: 30 in the box with the counter-clockwise
    // option checked becomes -30.
    EXPECT_FLOAT_EQ(w.getSignedTextRadius(), -30.0f);
    w.ui.edText->setText(QStringLiteral("Badge"));
    w.edTextChange();
    ASSERT_EQ(w.project.PathList->count(), 1);
    TKV_Path* t = w.project.PathList->items(0);
    EXPECT_FLOAT_EQ(t->FTextRadius, -30.0f);
    // Another tool keeps the committed text as the edited one; deselecting ends it.
    w.chooseTool(TToolKind::Select, nullptr);
    EXPECT_EQ(w.editing.FEditingText, t);
    // Editing has to end before the tab is reset below. With the text still being edited, the
    // changed radius controls would be applied to it.
    w.deselectAllShapes();
    EXPECT_EQ(w.editing.FEditingText, nullptr) << "the deselection ended the editing";
    EXPECT_FALSE(w.ui.edText->isEnabled());
    // Reset the tab, then open the text again.
    w.ui.chkTextCCW->setChecked(false);
    w.ui.nbTextRadius1->setValue(0);
    EXPECT_FLOAT_EQ(t->FTextRadius, -30.0f) << "nothing is edited while the tab is reset";
    t->SetSelected(true);
    // Opening splits the stored -30 back into a checked option and a positive 30 in the box.
    // Filling the controls must not count as user input, or a half-loaded tab would overwrite the
    // shape; the last check guards against that.
    w.openTextForEditing(t);
    EXPECT_EQ(w.editing.FEditingText, t);
    EXPECT_TRUE(w.ui.chkTextCCW->isChecked());
    EXPECT_DOUBLE_EQ(w.ui.nbTextRadius1->value(), 30.0);
    EXPECT_EQ(w.ui.edText->text(), QStringLiteral("Badge"));
    EXPECT_EQ(w.ui.tabConTop->currentWidget()->objectName(), QStringLiteral("tabTop_Text"));
    EXPECT_FLOAT_EQ(t->FTextRadius, -30.0f) << "loading the tab did not redraw the text";
}

TEST(TextToolWindow, ThreeFontSizeChangesAreOneUndoStep) {
    TemporaryHome home;
    TfrmKorv w;
    w.chooseTool(TToolKind::Text, nullptr);
    clickAt(w, {20, 20});
    w.ui.edText->setText(QStringLiteral("Wallet"));
    w.edTextChange();
    TKV_Path* t = w.project.PathList->items(0);
    // Depth and width are read after the commit, so the checks below see only the effect of the
    // font size changes.
    const int depth = w.editing.FUndoHistory.undoDepth();
    const float width = t->FWidth;
    for (double size : {12.0, 14.0, 16.0}) w.ui.nbFontSize->setValue(size);
    EXPECT_FLOAT_EQ(t->FFontSize, 16.0f);
    EXPECT_GT(t->FWidth, width);
    // Each change reaches the shape at once but only raises a counter of pending snapshots. The
    // undo depth stays put until the flush, which turns all three into a single step.
    EXPECT_EQ(w.editing.FUndoHistory.FRequireSnapshotText, 3);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth);
    w.flushPendingSnapshots();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(TextToolWindow, CancelButtonAndDocumentReplacementEndEditing) {
    TemporaryHome home;
    TfrmKorv w;
    w.chooseTool(TToolKind::Text, nullptr);
    clickAt(w, {20, 20});
    w.ui.btnCancelTextEditing->click();
    EXPECT_EQ(w.editing.FEditingText, nullptr);
    // The Text tool is still active after the cancel, so another click starts a new text without
    // choosing the tool again.
    clickAt(w, {30, 30});
    w.ui.edText->setText(QStringLiteral("Tag"));
    w.edTextChange();
    ASSERT_NE(w.editing.FEditingText, nullptr);
    w.finishTextEditing();
    // The text is in the document by now, so ending or cancelling its editing may only let go of
    // the reference. Freeing it would leave the shape list with a dangling pointer.
    w.cancelTextEditing(false);
    EXPECT_EQ(w.editing.FEditingText, nullptr);
    EXPECT_EQ(w.project.PathList->count(), 1) << "a document text is never freed by the cancel";
    EXPECT_FALSE(w.ui.edText->isEnabled());
    EXPECT_FALSE(w.ui.btnCancelTextEditing->isEnabled());
}

TEST(DimensionToolWindow, ThreeClicksMakeOneLinearDimensionAndF5HidesIt) {
    TemporaryHome home;
    TfrmKorv w;
    w.chooseTool(TToolKind::DimensionLine, nullptr);
    ASSERT_EQ(w.currentTool(), TToolKind::DimensionLine);
    // Read before the first click, so that the step count covers the whole three-click sequence.
    const int depth = w.editing.FUndoHistory.undoDepth();
    clickAt(w, {0, 0});
    clickAt(w, {50, 0});
    EXPECT_EQ(w.drawingClicks.Clicked_Points.size(), 2u);
    EXPECT_EQ(w.project.PathList->count(), 0);
    // The third click gives the offset of the dimension and completes it. The collected points are
    // cleared, and one text and four lines enter the document as a single undo step.
    clickAt(w, {25, 10});
    EXPECT_TRUE(w.drawingClicks.Clicked_Points.empty());
    EXPECT_EQ(countOfType(w, ShapeTypes::Text), 1);
    EXPECT_EQ(countOfType(w, ShapeTypes::Line), 4);
    // Every piece carries the flag, since hiding and the intersection search treat dimension
    // pieces differently from drawn shapes.
    for (TKV_Path* s : *w.project.PathList) EXPECT_TRUE(s->FIsDimensionLine);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_EQ(w.project.FIntersections->count(), 0) << "dimension pieces take no part in the intersections";
    w.action("actShowHideDimensionLines")->trigger();
    EXPECT_FALSE(w.canvas.FShowDimensionShapes);
    // The dimension tool is already current, so the test leaves it and comes back. Only then is
    // choosing it a real tool change that can show the hidden pieces again.
    w.chooseTool(TToolKind::Select, nullptr);
    w.chooseTool(TToolKind::DimensionLine, nullptr);
    EXPECT_TRUE(w.canvas.FShowDimensionShapes) << "choosing the tool shows them again";
    // The keys toggle the options.
    int key = 0;
    QChar ch = QLatin1Char('r');
    // The letter is passed in ch while key stays 0, so the options react to the character and not
    // to a key code.
    w.FormKeyDown(key, ch, {});
    EXPECT_TRUE(w.ui.chkDms_TextReverse->isChecked());
    ch = QLatin1Char('s');
    w.FormKeyDown(key, ch, {});
    EXPECT_TRUE(w.ui.chkDms_SingleLine->isChecked());
    // This option starts out disabled and becomes available only with the single-line option,
    // which the key has just checked.
    EXPECT_TRUE(w.ui.chkDms_TextInside->isEnabled());
}

TEST(MarkingToolsWindow, CentreLineToolAtLineEnds) {
    TemporaryHome home;
    TfrmKorv w;
    addToWindow(w, line({0, 0}, {100, 0}, 0));
    w.chooseTool(TToolKind::CenterLine, nullptr);
    EXPECT_TRUE(w.toolModes.FIsCenterLineMode);
    // The refused click below must leave no trace, so the depth is read before it.
    const int depth = w.editing.FUndoHistory.undoDepth();
    EXPECT_FALSE(w.centerLineToolClick({50, 30})) << "a click away from ends and crossings does not count";
    EXPECT_TRUE(w.centerLineToolClick({0, 0}));
    // The second accepted click places the line. The line drawn lies midway between the two
    // points, at x = (0 + 100) / 2 = 50, perpendicular to their connection and 40 mm long by
    // default.
    EXPECT_TRUE(w.centerLineToolClick({100, 0}));
    EXPECT_EQ(w.project.PathList->count(), 2);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    TKV_Path* c = w.project.PathList->items(1);
    EXPECT_FLOAT_EQ(c->FStartPt.X, 50.0f);
    EXPECT_NEAR(std::fabs(c->FStartPt.Y - c->FEndPt.Y), 40.0f, 1e-3f);
    w.ui.chkDrawEdges->setChecked(true);
    w.centerLineToolClick({0, 0});
    w.centerLineToolClick({100, 0});
    // With the edges option one pair of clicks adds the centre line and two edge lines: 2 + 3 = 5
    // shapes.
    EXPECT_EQ(w.project.PathList->count(), 5);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 2) << "the three lines of one click are one step";
    w.actUndoExecute();
    EXPECT_EQ(w.project.PathList->count(), 2) << "one undo takes all three away";
    // After undo and redo have replaced the document's state, the command must still be available.
    w.actRedoExecute();
    EXPECT_TRUE(w.action("actCenterLine")->isEnabled());
}

TEST(MarkingToolsWindow, DistanceMarkingFromALineEndAndContinuous) {
    TemporaryHome home;
    TfrmKorv w;
    addToWindow(w, line({0, 0}, {100, 0}, 0));
    w.chooseTool(TToolKind::DistMarkLine, nullptr);
    w.ui.chkContinuousDistanceMarking->setChecked(true);
    // placeDistanceMarking is called directly, without the mouse handling that would find a snap
    // point, so the test fills in the snap state by hand.
    w.dragging.FStickyExists = true;
    w.dragging.FStickyPoint = {0, 0};
    // The first call only records the start and returns null, because no mark exists yet.
    EXPECT_EQ(w.placeDistanceMarking({0, 0}, false, nullptr), nullptr);
    ASSERT_EQ(w.drawingClicks.Clicked_Points.size(), 1u);
    // With the snap state left on, the next call would still see the snapped point (0, 0) instead
    // of a free click.
    w.dragging.FStickyExists = false;
    for (int i = 1; i <= 3; ++i) {
        // Towards the far end, not on it: a click on an end starts over there.
        TKV_Path* m = w.placeDistanceMarking({90, 0}, false, nullptr);
        ASSERT_NE(m, nullptr) << i;
        // In continuous mode each new mark becomes the start of the next one, which is why one
        // point stays collected. With the default distance of 3 mm the marks land at x = 3, 6 and
        // 9.
        EXPECT_NEAR(m->GetCenter().X, 3.0f * float(i), 1e-2f);
        ASSERT_EQ(w.drawingClicks.Clicked_Points.size(), 1u);
    }
    // The line itself plus three marks. A start on a line end needs no temporary mark, so none is
    // counted.
    EXPECT_EQ(w.project.PathList->count(), 4);
}

TEST(MarkingToolsWindow, StartOnTheBodyMakesATemporaryRedMark) {
    TemporaryHome home;
    TfrmKorv w;
    addToWindow(w, line({0, 0}, {100, 0}, 0));
    w.chooseTool(TToolKind::DistMarkLine, nullptr);
    w.dragging.FStickyExists = true;
    // The start lies on the body of the line and not at an end, so it has to be made visible by a
    // temporary mark. That mark is a real entry in the document, which brings the count to 2.
    w.dragging.FStickyPoint = {40, 0};
    w.placeDistanceMarking({40, 0}, false, nullptr);
    ASSERT_NE(w.markingTool.FTempDistMarkLine, nullptr);
    EXPECT_EQ(w.markingTool.FTempDistMarkLine->FColor, 0xFFFF0000u);
    EXPECT_EQ(w.project.PathList->count(), 2);
    w.dragging.FStickyExists = false;
    TKV_Path* m = w.placeDistanceMarking({90, 0}, false, nullptr);
    ASSERT_NE(m, nullptr);
    // The mark is placed 3 mm from the start towards the click: 40 + 3 = 43. The click at 90 gives
    // only the direction.
    EXPECT_NEAR(m->GetCenter().X, 43.0f, 1e-2f);
    EXPECT_EQ(w.markingTool.FTempDistMarkLine, nullptr);
    EXPECT_EQ(w.project.PathList->count(), 2) << "the temporary mark went, the new mark stays";
    // A tool change drops a temporary mark too.
    w.dragging.FStickyExists = true;
    w.dragging.FStickyPoint = {60, 0};
    w.placeDistanceMarking({60, 0}, false, nullptr);
    ASSERT_NE(w.markingTool.FTempDistMarkLine, nullptr);
    w.chooseTool(TToolKind::Select, nullptr);
    // The pointer has to be cleared together with the shape, since it refers to an entry that has
    // just left the document.
    EXPECT_EQ(w.markingTool.FTempDistMarkLine, nullptr);
    EXPECT_EQ(w.project.PathList->count(), 2);
}

TEST(RulerWindow, TheCommandAnchorsAndPaintsTheRuler) {
    TemporaryHome home;
    TfrmKorv w;
    w.resize(1000, 700);
    // The window is shown and the events are processed so that the canvas has its final size
    // before it is grabbed.
    w.show();
    QApplication::processEvents();
    addToWindow(w, line({0, 0}, {30, 0}, 0));
    addToWindow(w, line({30, 0}, {30, 40}, 0));
    // The ruler takes its anchor from the snapped point at the moment the command is triggered, so
    // the snap state must be set first.
    w.dragging.FStickyExists = true;
    w.dragging.FStickyPoint = {0, 0};
    QAction* ruler = w.action("actShowHideScale");
    ASSERT_TRUE(ruler->isEnabled());
    ruler->trigger();
    EXPECT_TRUE(w.canvas.FShowRuler);
    EXPECT_TRUE(w.rulerTool.FRulerFixed);
    EXPECT_EQ(w.rulerTool.FRulerRealSt, TPointF(0, 0));
    // Snap point and mouse move to the far end of the second line, so the ruler has a span from
    // (0, 0) to (30, 40) to paint. QWidget::grab renders through the widget's paint code.
    w.dragging.FStickyPoint = {30, 40};
    w.paintCache.FLastMousePos = w.canvas.view().realToScreen({30, 40});
    const QImage img = w.ui.pbox->grab().toImage();
    EXPECT_FALSE(img.isNull());
    ruler->trigger();
    EXPECT_FALSE(w.canvas.FShowRuler);
}

TEST(TextAndMarkingTabs, LookAsDesigned) {
    TemporaryHome home;
    TfrmKorv w;
    w.resize(1400, 800);
    w.show();
    QApplication::processEvents();
    for (const char* page : {"tabTop_Text", "tabTop_Dimension", "tabTop_CenterLine", "tabTop_DistMarking"}) {
        QWidget* p = w.ui.tabConTop->findChild<QWidget*>(QString::fromLatin1(page));
        ASSERT_NE(p, nullptr);
        w.ui.tabConTop->setCurrentWidget(p);
        // Lets the newly chosen page finish its layout before the picture is taken.
        QApplication::processEvents();
        const QImage img = w.ui.pnlTopBar->grab().toImage();
        EXPECT_FALSE(img.isNull());
        // The pictures are written only if the variable names a folder, so a normal run leaves no
        // files.
        if (qEnvironmentVariableIsSet("KORVEL_GRAB_DIR"))
            img.save(qEnvironmentVariable("KORVEL_GRAB_DIR") + QLatin1Char('/') + QString::fromLatin1(page) +
                     QStringLiteral(".png"));
    }
    // The controls were not touched above, so these are the start values of the tabs.
    EXPECT_EQ(w.ui.cmbDim_Pallet->currentIndex(), 7);
    EXPECT_EQ(w.ui.cmbDim_Pallet->itemText(0), QStringLiteral("Line Type #1"));
    EXPECT_FALSE(w.ui.chkDms_TextInside->isEnabled());
    EXPECT_TRUE(w.ui.chkTextFill->isChecked());
}

TEST(TextAndMarkingCanvas, PiecesPreviewsAndRulerPaint) {
    TemporaryHome home;
    TfrmKorv w;
    w.resize(1200, 800);
    w.show();
    QApplication::processEvents();
    addToWindow(w, line({0, 0}, {60, 0}, 0));
    addToWindow(w, line({60, 0}, {60, 40}, 0));
    // A committed text and a committed dimension.
    w.chooseTool(TToolKind::Text, nullptr);
    clickAt(w, {5, 30});
    w.ui.edText->setText(QStringLiteral("Korvel 123"));
    w.edTextChange();
    w.chooseTool(TToolKind::DimensionLine, nullptr);
    clickAt(w, {0, 0});
    clickAt(w, {60, 0});
    // This third click completes the first dimension. The two clicks that follow belong to a
    // second one and leave it open.
    clickAt(w, {30, -10});
    // A dimension in progress, previewed at the mouse.
    clickAt(w, {60, 0});
    clickAt(w, {60, 40});
    const TPointF mouse = w.canvas.view().realToScreen({75, 20});
    // The handler expects pixels, so the drawing point goes through the view first. The move
    // supplies the place at which the open dimension is previewed.
    w.pboxMouseMove({}, mouse.X, mouse.Y);
    // The ruler from the origin.
    w.rulerTool.FRulerRealSt = {0, 0};
    w.canvas.FShowRuler = true;
    const QImage img = w.ui.pbox->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (qEnvironmentVariableIsSet("KORVEL_GRAB_DIR"))
        img.save(qEnvironmentVariable("KORVEL_GRAB_DIR") + QStringLiteral("/canvas.png"));
    // Painting the preview must not commit or drop anything: the two points still wait for their
    // third click.
    EXPECT_EQ(w.drawingClicks.Clicked_Points.size(), 2u);
}

TEST(TextAndMarkingCanvas, CentreLineAndMarkingPreviewsPaint) {
    TemporaryHome home;
    TfrmKorv w;
    w.resize(1200, 800);
    w.show();
    QApplication::processEvents();
    addToWindow(w, line({5, 5}, {65, 5}, 0));
    addToWindow(w, line({65, 5}, {65, 45}, 0));
    w.chooseTool(TToolKind::CenterLine, nullptr);
    w.ui.chkDrawEdges->setChecked(true);
    w.ui.nbNumDividingCenter->setValue(4);
    // Only one of the two clicks is made, so the tool stays in its preview state with edges and
    // four divisions switched on.
    ASSERT_TRUE(w.centerLineToolClick({5, 5}));
    TPointF mouse = w.canvas.view().realToScreen({40, 30});
    w.pboxMouseMove({}, mouse.X, mouse.Y);
    QImage img = w.ui.pbox->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (qEnvironmentVariableIsSet("KORVEL_GRAB_DIR"))
        img.save(qEnvironmentVariable("KORVEL_GRAB_DIR") + QStringLiteral("/centreline.png"));

    w.chooseTool(TToolKind::DistMarkLine, nullptr);
    w.ui.nbMarkingDistance1->setValue(20);
    w.dragging.FStickyExists = true;
    // The start is the corner shared by both lines. The mouse is later placed at (60, 30), 5 mm
    // beside the vertical line, so the preview has a line to follow.
    w.dragging.FStickyPoint = {65, 5};
    w.placeDistanceMarking({65, 5}, false, nullptr);
    ASSERT_EQ(w.drawingClicks.Clicked_Points.size(), 1u);
    w.dragging.FStickyExists = false;
    mouse = w.canvas.view().realToScreen({60, 30});
    w.paintCache.FLastMousePos = mouse;
    img = w.ui.pbox->grab().toImage();
    if (qEnvironmentVariableIsSet("KORVEL_GRAB_DIR"))
        img.save(qEnvironmentVariable("KORVEL_GRAB_DIR") + QStringLiteral("/marking.png"));
    EXPECT_FALSE(img.isNull());
}

TEST(TextToolWindow, ACanvasClickCommitsWhatIsBeingTyped) {
    TemporaryHome home;
    TfrmKorv w;
    w.show();
    QApplication::processEvents();
    w.chooseTool(TToolKind::Text, nullptr);
    clickAt(w, {20, 20});
    w.ui.edText->setFocus();
    w.ui.edText->setText(QStringLiteral("Typed"));
    // No Return, no focus change: the next click elsewhere on the canvas.
    clickAt(w, {80, 80});
    // The count is 1 and not 2: the click first commits the typed text, and the new text it then
    // starts is not in the document before it has content.
    ASSERT_EQ(countOfType(w, ShapeTypes::Text), 1);
    EXPECT_EQ(w.project.PathList->items(0)->FText, QStringLiteral("Typed"));
    ASSERT_NE(w.editing.FEditingText, nullptr) << "the second click starts the next text";
    EXPECT_EQ(w.editing.FEditingText->FShapeType, ShapeTypes::Other);
}

TEST(MarkingToolsWindow, ClicksOnALineBodyMarkAtTheDistance) {
    TemporaryHome home;
    TfrmKorv w;
    addToWindow(w, line({0, 0}, {100, 0}, 0));
    w.chooseTool(TToolKind::DistMarkLine, nullptr);
    w.ui.nbMarkingDistance1->setValue(10);
    // Unlike the tests that fill in the snap state themselves, this one goes through the whole
    // click path, so the snap onto the line body has to come from the click.
    clickAt(w, {40, 0});
    ASSERT_TRUE(w.dragging.FStickyExists) << "the click snaps onto the line";
    ASSERT_NE(w.markingTool.FTempDistMarkLine, nullptr) << "the start on the body keeps its temporary mark";
    ASSERT_EQ(w.drawingClicks.Clicked_Points.size(), 1u);
    // The click is 2 mm off the line and only chooses the direction. The mark lands at 40 + 10 =
    // 50, and the temporary mark at the start is removed, leaving the line and one mark.
    clickAt(w, {73, 2});
    EXPECT_EQ(w.markingTool.FTempDistMarkLine, nullptr);
    ASSERT_EQ(w.project.PathList->count(), 2);
    EXPECT_NEAR(w.project.PathList->items(1)->GetCenter().X, 50.0f, 1e-2f);
}
