// Where one part of the main window hands over to another: keys that open
// windows, commands that end text editing, the rotation box following a
// rotated text, snapshots of the palette and the wheel, the double-click
// that activates a layer. Offscreen, with HOME in a temporary folder.
#include "mainwindow/fKV_CAD_Main.h"

#include "WindowFixtures.h"
#include "catalog/fPartsRepository.h"
#include "common/TestSupport.h"
#include "widgets/fNumberBox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <utility>

using namespace editing_test;

namespace {

// A text committed into the document through the text tool, no longer edited.
TKV_Path* typedText(TfrmKorv& w, TPointF at, const QString& text) {
    // The click opens the text edit, so the text tool must be chosen first; at the end the window
    // is back on the select tool for the test that follows.
    w.chooseTool(TToolKind::Text, nullptr);
    clickAt(w, at);
    w.ui.edText->setText(text);
    w.edTextChange();
    // The pointer is taken while the edit is still open, because FEditingText is this helper's
    // only way to reach the new text; the caller goes on using it after the edit has ended.
    TKV_Path* t = w.editing.FEditingText;
    w.finishTextEditing();
    w.cancelTextEditing(false);
    w.chooseTool(TToolKind::Select, nullptr);
    return t;
}

} // namespace

TEST(WindowJoins, KeyYOpensThePartsRepositoryAndPrintingHidesIt) {
    TemporaryHome home;
    TfrmKorv w;
    // An empty handler stands in for the message dialog, so a message raised while printing cannot
    // wait for an answer offscreen.
    w.FPrintDialogs.ShowMessage = [](TPrintMessageKind, const QString&) {};
    ASSERT_NE(w.ui.frmRepository, nullptr);
    EXPECT_FALSE(w.ui.frmRepository->isVisible());
    // The letter travels in ch while key stays 0, so the handler has to recognise it by its
    // character.
    int key = 0;
    QChar ch = QLatin1Char('y');
    w.FormKeyDown(key, ch, {});
    EXPECT_TRUE(w.ui.frmRepository->isVisible());
    w.actPrintExecute();
    EXPECT_FALSE(w.ui.frmRepository->isVisible());
}

TEST(WindowJoins, RotatingALoneTextShowsItsRotationInTheTextTab) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* text = typedText(w, {20, 20}, QStringLiteral("Tag"));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->FShapeType, ShapeTypes::Text);
    ASSERT_DOUBLE_EQ(w.ui.nbTextRotation->value(), 0.0);
    w.rotateShapes({text}, true, 30.0f);
    EXPECT_FLOAT_EQ(text->FRotation, 30.0f);
    EXPECT_DOUBLE_EQ(w.ui.nbTextRotation->value(), 30.0);
    // With another shape in the list the box keeps its value.
    TKV_Path* other = addToWindow(w, line({0, 50}, {10, 50}, 0));
    // The angle is added to the present one: 30 + 15 = 45 on the text, while the box still shows
    // the 30 of the first call.
    w.rotateShapes({text, other}, true, 15.0f);
    EXPECT_FLOAT_EQ(text->FRotation, 45.0f);
    EXPECT_DOUBLE_EQ(w.ui.nbTextRotation->value(), 30.0);
}

TEST(WindowJoins, NewProjectEndsTheEditOfATextNotYetInTheDocument) {
    TemporaryHome home;
    TfrmKorv w;
    w.FProjectDialogs.AskSaveChanges = [](const QString&) { return TSaveAnswer::No; };
    w.chooseTool(TToolKind::Text, nullptr);
    clickAt(w, {20, 20});
    ASSERT_NE(w.editing.FEditingText, nullptr);
    // The edited text is not in the list yet, so emptying the document alone would not end this
    // edit.
    ASSERT_EQ(w.project.PathList->count(), 0);
    w.actNewProjectExecute();
    EXPECT_EQ(w.editing.FEditingText, nullptr);
    EXPECT_FALSE(w.ui.edText->isEnabled());
    EXPECT_FALSE(w.ui.btnCancelTextEditing->isEnabled());
}

TEST(WindowJoins, PaletteRestyleAndWheelThicknessTakeOneSnapshotWhenTheyChangeSomething) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* l = addToWindow(w, line({0, 0}, {10, 0}, 0));
    l->SetSelected(true);
    // Read after the line is added and selected, so that only steps taken by the click are
    // counted.
    int depth = w.editing.FUndoHistory.undoDepth();
    w.pbPallet00MouseDown(w.ui.pbPallet[7], Qt::LeftButton, Qt::NoModifier, QPoint());
    ASSERT_EQ(l->FPalletIndex, 7);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // A click that restyles nothing records nothing.
    depth = w.editing.FUndoHistory.undoDepth();
    w.pbPallet00MouseDown(w.ui.pbPallet[3], Qt::LeftButton, Qt::NoModifier, QPoint());
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth);

    // Selected again for the wheel part, since the click before it restyled nothing and the line
    // cannot be assumed to be still selected.
    l->SetSelected(true);
    const float thickness = l->FThickness;
    depth = w.editing.FUndoHistory.undoDepth();
    // 120 is one wheel notch in Qt's units, and it widens the line by 0.5.
    w.changeStrokeWidthByWheel(120.0f);
    EXPECT_FLOAT_EQ(l->FThickness, thickness + 0.5f);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // A notch that changes nothing (nothing selected) takes no step.
    l->SetSelected(false);
    w.changeStrokeWidthByWheel(120.0f);
    // depth was not read again, so depth + 1 means that the step of the first notch is still the
    // only one.
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // Nor one at the thickest line.
    l->SetSelected(true);
    l->FThickness = 20.0f;
    // The thickness was written straight into the field; this snapshot records it before depth is
    // read, so a further step could only come from the wheel.
    w.saveUndoSnapshot(QStringLiteral("test"));
    depth = w.editing.FUndoHistory.undoDepth();
    w.changeStrokeWidthByWheel(120.0f);
    EXPECT_FLOAT_EQ(l->FThickness, 20.0f);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth);
}

TEST(WindowJoins, DoubleClickOnAShapeOfAnotherLayerMakesThatLayerActive) {
    TemporaryHome home;
    TfrmKorv w;
    w.actLayer_AddNewLayerExecute();
    // Adding a layer leaves layer 0 active, so the later change to 1 must come from the
    // double-click.
    ASSERT_EQ(w.editing.FActiveLayer, 0);
    addToWindow(w, line({0, 0}, {10, 0}, 0), 1);
    // Far from everything nothing changes.
    w.paintCache.FLastMousePos = w.canvas.view().realToScreen({5, 20});
    // The double-click takes no position of its own: it uses FLastMousePos, which has to be set
    // beforehand in screen coordinates.
    w.pboxDblClick();
    EXPECT_EQ(w.editing.FActiveLayer, 0);
    // The point lies 0.2 beside the middle of the line, against 20 in the first try, so a hit need
    // not be exactly on its axis.
    w.paintCache.FLastMousePos = w.canvas.view().realToScreen({5, 0.2f});
    w.pboxDblClick();
    EXPECT_EQ(w.editing.FActiveLayer, 1);
    EXPECT_EQ(w.ui.lbLayers->currentRow(), 1);
}

TEST(WindowJoins, EqualsKeyCyclesTheOddAndEvenStitchSwitches) {
    TemporaryHome home;
    TfrmKorv w;
    ASSERT_NE(w.ui.chkShowOddStitches, nullptr);
    ASSERT_NE(w.ui.chkShowEvenStitches, nullptr);
    w.ui.chkShowOddStitches->setChecked(true);
    w.ui.chkShowEvenStitches->setChecked(true);
    // Presses the key once and returns the state after it as (odd, even).
    const auto press = [&w] {
        int key = 0;
        QChar ch = QLatin1Char('=');
        w.FormKeyDown(key, ch, {});
        return std::make_pair(w.ui.chkShowOddStitches->isChecked(), w.ui.chkShowEvenStitches->isChecked());
    };
    // Each press starts from the state the last one left, so the order of these three lines
    // matters: both, odd, even, both.
    EXPECT_EQ(press(), std::make_pair(true, false)) << "odd only";
    EXPECT_EQ(press(), std::make_pair(false, true)) << "even only";
    EXPECT_EQ(press(), std::make_pair(true, true)) << "both again";
    // The cycle never passes through both switches off, so that state is set by hand.
    w.ui.chkShowOddStitches->setChecked(false);
    w.ui.chkShowEvenStitches->setChecked(false);
    EXPECT_EQ(press(), std::make_pair(true, true)) << "neither gives both";
}
