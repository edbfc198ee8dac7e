// The main window's keyboard: the Escape cases and ladder, the digits of the
// line styles, and the key table of uCanvasTools run as commands; nudging
// the selection and the template opacity steps.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uSelection.h"
#include "model/UKorvel_geometry.h"
#include "stitching/uStitchToolState.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Two different lines that share an end (to 0.01) and turn there. A private
// copy of the geometry check, until the drawing-check commands bring theirs.
bool linesJoinedAtAngle(const TKV_Path* a, const TKV_Path* b) {
    if (!a || !b || a == b) return false;
    bool joined = false;
    for (TPointF p : {a->FStartPt, a->FEndPt})
        for (TPointF q : {b->FStartPt, b->FEndPt})
            if (isSamePoint(p, q, 0.0f)) joined = true;
    if (!joined) return false;
    // Rounding the directions to hundredths keeps tiny float differences between two nearly
    // parallel lines from counting as a turn.
    auto rounded = [](TPointF v) { return TPointF(roundToHundredth(v.X), roundToHundredth(v.Y)); };
    const TPointF u = rounded(calcUnitVector(a->FStartPt, a->FEndPt));
    const TPointF w = rounded(calcUnitVector(b->FStartPt, b->FEndPt));
    // Equal and opposite directions both mean a straight run, since the lines may be drawn either
    // way. (0,0)-(10,0) with (20,0)-(10,0) gives (1,0) and (-1,0), so false; with (10,0)-(10,5) it
    // gives (1,0) and (0,1), so true.
    return !(u.identicalTo(w) || (u.X == -w.X && u.Y == -w.Y));
}

// Runs an action's command when its owner has enabled it.
void triggerIfEnabled(QAction* a) {
    if (a && a->isEnabled()) a->trigger();
}

} // namespace

void TfrmKorv::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    // Keys without text, such as the arrows, give a null character, which matches no digit further
    // on.
    QChar ch = event->text().isEmpty() ? QChar() : event->text().front();
    FormKeyDown(key, ch, event->modifiers());
    showToolHint();
    event->accept();
}

void TfrmKorv::keyReleaseEvent(QKeyEvent* event) {
    int key = event->key();
    QChar ch = event->text().isEmpty() ? QChar() : event->text().front();
    FormKeyUp(key, ch, event->modifiers());
    event->accept();
}

// Tries the cases in a fixed order, and the first that applies uses up the key: Escape, Space, the
// digits, and last the key table. The table gets a snapshot of modifiers, tool and selection, and
// answers with a command that runKeyCommand carries out.
void TfrmKorv::FormKeyDown(int& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift) {
    if (!project.PathList) return;
    if (Key == Qt::Key_Escape) {
        if (closeTangentSceneByEscape()) return;
        // The click-linking mode and a started stitch end first.
        if (stitchTool.FSelectNextStitchingHoleMode || stitchTool.FStitchingCount > 0) {
            stitchToolEscape();
            return;
        }
        if (dragging.FIsEdgeDragging) {
            // A shape drag the grab started goes on; the clicks and snap points go.
            dragging.FIsEdgeDragging = false;
            dragging.FDraggingEdges.clear();
            drawingClicks.transient() = {};
            deselectAllShapes();
            repaintCanvas();
            return;
        }
        // Escape in the text field puts back the stored text of the shape being edited, if there
        // is one, and gives up the focus; the selection and tool stay as they are.
        if (ui.edText && ui.edText->hasFocus()) {
            if (editing.FEditingText) ui.edText->setText(editing.FEditingText->FText);
            ui.edText->clearFocus();
            return;
        }
        if (!dragging.FIsShapeDragging) applyEscapeLadder();
        return;
    }
    // Only marks the key as held; FormKeyUp takes the mark away again.
    if (Key == Qt::Key_Space) {
        dragging.FSpacePanHeld = true;
        return;
    }
    // Goes by the typed character, not the key code: where Shift turns a digit key into another
    // sign, the press passes on to the key table instead.
    if (KeyChar >= u'0' && KeyChar <= u'9') {
        selectPaletteByDigitKey(KeyChar, Shift);
        return;
    }
    TKeyInput in;
    in.Key = Key;
    in.Char = KeyChar;
    in.Shift = Shift.testFlag(Qt::ShiftModifier);
    in.Ctrl = Shift.testFlag(Qt::ControlModifier);
    in.Alt = Shift.testFlag(Qt::AltModifier);
    TKeyState st;
    st.Tool = currentTool();
    st.ShowStitchPattern = interfaceSettings.FOptions && interfaceSettings.FOptions->FShowStitchPattern;
    st.LeatherSimulatorOn = toolIsDown(TToolKind::LeatherSimulator);
    // This list serves only the FirstSelectedIsSizeable test below. NothingSelected counts with
    // both flags false, the same values the scale, rotate and nudge commands pass when they fetch
    // their shapes.
    const std::vector<TKV_Path*> selected = getSelectedShapes(true, true);
    st.NothingSelected = countSelectedShapes(false, false) == 0;
    st.MandalaMode = mandala.FIsMandalaMode;
    st.ReverseCursorKeyMove = interfaceSettings.FOptions && interfaceSettings.FOptions->FReverseCursorKeyGridAreaMove;
    st.RulerShown = canvas.FShowRuler;
    int lines = 0;
    for (const TKV_Path* s : getAllSelectedShapes(*project.PathList)) lines += s->FShapeType == ShapeTypes::Line;
    const std::vector<TKV_Path*> all = getAllSelectedShapes(*project.PathList);
    // Both counts are needed: two lines and a circle give lines == 2 but three shapes. The size
    // test also comes first so that all[0] and all[1] exist when they are read.
    st.TwoLinesJoinedAtAngle = all.size() == 2 && lines == 2 && linesJoinedAtAngle(all[0], all[1]);
    // Only the first shape decides, whatever else is selected; the empty test must come before
    // front().
    st.FirstSelectedIsSizeable =
        !selected.empty() && (selected.front()->FShapeType == ShapeTypes::Line ||
                              selected.front()->FShapeType == ShapeTypes::Ellipse ||
                              selected.front()->FShapeType == ShapeTypes::Arc);
    runKeyCommand(resolveKeyCommand(in, st), Shift);
}

// Carries out one resolved command. Those sent through triggerIfEnabled do nothing while their
// action is disabled; the others run directly, so whatever limits them has to be checked in their
// own case or in the method they call.
void TfrmKorv::runKeyCommand(const TKeyCommand& aCommand, Qt::KeyboardModifiers aShift) {
    switch (aCommand.Action) {
    case TKeyAction::None:
        return;
    case TKeyAction::DeleteSelection:
        deleteSelectedShapes();
        return;
    case TKeyAction::ShiftKey:
        // Shift is added so that the stored state holds it whatever modifiers came with the press;
        // FormKeyUp looks for this bit before it clears the state and repaints.
        dragging.FLastShiftState = aShift | Qt::ShiftModifier;
        repaintCanvas();
        return;
    case TKeyAction::RepaintOnly:
        repaintCanvas();
        return;
    case TKeyAction::ScrollView:
        // The offset and the last mouse position move by the same vector, so the distance between
        // them stays the same after the scroll.
        canvas.FOffset += aCommand.Vector;
        paintCache.FLastMousePos += aCommand.Vector;
        repaintCanvas();
        return;
    case TKeyAction::NudgeSelection:
        nudgeSelection(aCommand.Vector.X, aCommand.Vector.Y);
        return;
    case TKeyAction::ShowHideDimensionLines:
        triggerIfEnabled(action(QStringLiteral("actShowHideDimensionLines")));
        return;
    case TKeyAction::ShowHideStitchSimulator:
        triggerIfEnabled(action(QStringLiteral("actShowHideStitchingSimulator")));
        repaintCanvas();
        return;
    case TKeyAction::ShowHidePrintAreas:
        triggerIfEnabled(action(QStringLiteral("actShowHidePrintAreas")));
        repaintCanvas();
        return;
    case TKeyAction::SeparateTemplate:
        triggerIfEnabled(action(QStringLiteral("actSeparateTemplateIntoShapes")));
        return;
    case TKeyAction::ConvertToPath:
        // Cleared before the action, so that the conversion runs with no stored Shift. The copy
        // command below clears it afterwards, and its action still finds the state as it was.
        dragging.FLastShiftState = {};
        triggerIfEnabled(action(QStringLiteral("actConvertToPath")));
        return;
    case TKeyAction::ConvertACopyToPath:
        triggerIfEnabled(action(QStringLiteral("actConvertACopyToPath")));
        dragging.FLastShiftState = {};
        return;
    case TKeyAction::ChooseTool:
        chooseTool(aCommand.Tool, nullptr);
        return;
    case TKeyAction::ScaleSelection: {
        // Counted, not recorded: the key's release makes the steps one undo step.
        const std::vector<TKV_Path*> selection = getSelectedShapes(false, false);
        if (selection.empty()) return;
        scaleSelection(selection, false, aCommand.Amount, aCommand.Amount);
        editing.FUndoHistory.noteScaling(1);
        showTransformedSelectionInfo(selection);
        repaintCanvas();
        return;
    }
    case TKeyAction::RotateSelection: {
        const std::vector<TKV_Path*> selection = getSelectedShapes(false, false);
        if (selection.empty()) return;
        rotateShapes(selection, false, aCommand.Amount);
        // Each press or key repeat adds one to the count, and the flush in FormKeyUp closes the
        // series.
        editing.FUndoHistory.noteRotation(1);
        showTransformedSelectionInfo(selection);
        repaintCanvas();
        return;
    }
    case TKeyAction::StitchThickness:
        if (interfaceSettings.FOptions) {
            // The limit is tested before the step, so whole values from 1 to 5 stay in that range:
            // 4 becomes 5, and 5 stays.
            if (aCommand.Amount > 0 && interfaceSettings.FOptions->FStitchThickness < 5.0f)
                interfaceSettings.FOptions->FStitchThickness += 1.0f;
            if (aCommand.Amount < 0 && interfaceSettings.FOptions->FStitchThickness > 1.0f)
                interfaceSettings.FOptions->FStitchThickness -= 1.0f;
        }
        repaintCanvas();
        return;
    case TKeyAction::TemplateOpacity:
        changeTemplateOpacity(aCommand.Amount > 0);
        return;
    case TKeyAction::CycleStitchDisplay: {
        // Both -> odd only -> even only -> both; neither -> both.
        if (!ui.chkShowOddStitches || !ui.chkShowEvenStitches) return;
        // Both boxes are read before either is set, because each new value depends on both old
        // ones. From both on, odd becomes !(true && false) = true and even !(true && true) =
        // false; from odd only, the same formulas give false and true.
        const bool odd = ui.chkShowOddStitches->isChecked();
        const bool even = ui.chkShowEvenStitches->isChecked();
        ui.chkShowOddStitches->setChecked(!(odd && !even));
        ui.chkShowEvenStitches->setChecked(!(odd && even));
        repaintCanvas();
        return;
    }
    case TKeyAction::ToggleDirectionArrows:
        canvas.FShowPathDirec = !canvas.FShowPathDirec;
        repaintCanvas();
        return;
    case TKeyAction::DimensionTextReverse:
        toggleDimensionOption(ui.chkDms_TextReverse);
        return;
    case TKeyAction::DimensionArrowOnly:
        toggleDimensionOption(ui.chkDms_ArrowOnly);
        return;
    case TKeyAction::DimensionTextInside:
        toggleDimensionOption(ui.chkDms_TextInside);
        return;
    case TKeyAction::DimensionSingleLine:
        toggleDimensionOption(ui.chkDms_SingleLine);
        return;
    case TKeyAction::MandalaModeOff:
        setMandalaMode(false);
        mandala.transient() = {};
        repaintCanvas();
        return;
    case TKeyAction::MandalaTool:
        chooseTool(TToolKind::Mandala, nullptr);
        // Reset after the tool is chosen, so that anything the choice leaves in the transient part
        // is cleared too.
        mandala.transient() = {};
        return;
    case TKeyAction::OpenRepository:
        btnOpenRepositoryClick();
        return;
    case TKeyAction::ClearAll:
        btnClearAllClick();
        return;
    case TKeyAction::ToggleIntersections:
        canvas.FShow_intersections = !canvas.FShow_intersections;
        refreshLintWarnings();
        return;
    case TKeyAction::ShowHideGrid:
        actShowHideGridExecute();
        return;
    case TKeyAction::ShowHideTracings:
        triggerIfEnabled(action(QStringLiteral("actShowHideTracings")));
        return;
    case TKeyAction::FixRulerStart:
        fixRulerStart();
        repaintCanvas();
        return;
    case TKeyAction::HideBezierSupportLines: {
        // Goes through the whole drawing, not just the selection. The flag keeps a press that
        // finds nothing to hide from adding an undo step.
        bool changed = false;
        for (TKV_Path* s : *project.PathList)
            if (s->FShapeType == ShapeTypes::Bezier && s->FShowBezierOffsetSupport) {
                s->setField(s->FShowBezierOffsetSupport, false);
                changed = true;
            }
        if (changed) {
            saveUndoSnapshot(QStringLiteral("L14975"));
            repaintCanvas();
        }
        return;
    }
    case TKeyAction::ToggleBezierSupportLines:
        triggerIfEnabled(action(QStringLiteral("actShowHideBeizerOffsetSupportLInes")));
        return;
    case TKeyAction::ShowHideScale:
        triggerIfEnabled(action(QStringLiteral("actShowHideScale")));
        return;
    case TKeyAction::ExtendOrTrimLines:
        triggerIfEnabled(action(QStringLiteral("actExtendOrTrimLines")));
        return;
    case TKeyAction::EditLineAngle:
        triggerIfEnabled(action(QStringLiteral("actEditLineAngle")));
        return;
    case TKeyAction::EditShapeSize:
        triggerIfEnabled(action(QStringLiteral("actEditShapeSize")));
        return;
    }
}

// Steps back by one level per press. The ruler, snap points, range selection and layer move are
// ended on the way without stopping; after that, symmetry mode, the Select tool or one of the last
// three branches takes the press.
void TfrmKorv::applyEscapeLadder() {
    canvas.FShowRuler = false;
    drawingClicks.FSnapPoints.clear();
    if (dragging.FIsRangeSelecting) {
        dragging.FIsRangeSelecting = false;
        dragging.FDraggingEdges.clear();
    }
    if (toolModes.FIsLayerMoveMode) {
        toolModes.FIsLayerMoveMode = false;
        repaintCanvas();
    }
    if (toolModes.FInLineSymmetryMode) {
        toolModes.FInLineSymmetryMode = false;
        for (TKV_Path* s : *project.PathList) {
            // The targets take over the selection: with A selected and B marked as target, B ends
            // up selected and A not. The target test comes first, so a shape that is both stays
            // selected.
            if (s->FIsSymmetryTarget) {
                s->setField(s->FIsSymmetryTarget, false);
                s->SetSelected(true);
            } else if (s->FSelected) {
                s->SetSelected(false);
            }
        }
        repaintCanvas();
        updateSelectionInfo();
        return;
    }
    const bool selected = countSelectedShapes(false, false) > 0;
    if (toolIsDown(TToolKind::Select)) {
        // With the Select tool down, a press first clears clicks and selection. Only when there is
        // nothing to clear, and the last used tool exists and is enabled, does it go back to that
        // tool; a first press may thus deselect and a second one switch.
        if (!drawingClicks.Clicked_Points.empty() || selected || !FLastUsedTool || !FLastUsedTool->isEnabled()) {
            // No shape drag runs here (Escape waits for its end).
            dragging.transient() = {};
            drawingClicks.transient() = {};
            deselectAllShapes();
            resetStitchTool();
        } else {
            FLastUsedTool->setChecked(true);
            sbToolsClick(ui.sbSelect);
        }
        repaintCanvas();
        return;
    }
    // Under other tools each press undoes one thing: with points clicked and shapes selected, the
    // first drops the points, the second the selection, and the third returns to select mode.
    if (!drawingClicks.Clicked_Points.empty()) {
        drawingClicks.Clicked_Points.clear();
    } else if (selected) {
        deselectAllShapes();
    } else {
        backToSelectMode();
        return;
    }
    repaintCanvas();
}

void TfrmKorv::FormKeyUp(int& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift) {
    // The flush that follows runs on the release of any key, not only of one that turned or scaled
    // the selection.
    Q_UNUSED(KeyChar)
    Q_UNUSED(Shift)
    flushPendingSnapshots();
    if (Key == Qt::Key_Space) dragging.FSpacePanHeld = false;
    // Acts only if the press was stored; after a convert command has cleared the state, releasing
    // Shift changes nothing here.
    if (Key == Qt::Key_Shift && dragging.FLastShiftState.testFlag(Qt::ShiftModifier)) {
        dragging.FLastShiftState = {};
        repaintCanvas();
    }
}

// The status line shows the selection after a key or the wheel turned or scaled it.
void TfrmKorv::showTransformedSelectionInfo(const std::vector<TKV_Path*>& aShapes) {
    // The status line's range follows the turned or scaled shapes, as after a pick.
    if (!aShapes.empty()) showShapeInfo(aShapes.back());
    updateSelectionInfo();
}

// Moves the selection in place (same shapes, ids and links; mandala copies follow) with its records; false when
// nothing is selected or the distance is zero. No undo snapshot: the callers take theirs.
bool TfrmKorv::moveSelectionBy(TPointF aDelta) {
    const std::vector<TKV_Path*> selected = getSelectedShapes(false, false);
    if (selected.empty() || (aDelta.X == 0.0f && aDelta.Y == 0.0f)) return false;
    // Three separate passes: records are removed for all shapes, then all are moved, and only then
    // are they recomputed. In a single loop, the crossings of two selected shapes would be worked
    // out with one already moved and the other still in its old place.
    for (TKV_Path* s : selected) removeIntersectionsOfPath(*project.FIntersections, s);
    for (TKV_Path* s : selected) moveShapeBy(s, aDelta, true);
    for (TKV_Path* s : selected) calcIntersectionsOfPath(*project.PathList, *project.FIntersections, s);
    // The cached rectangles of the groups these shapes belong to no longer fit after the move.
    invalidateGroupBoundsOf(selected);
    return true;
}

void TfrmKorv::nudgeSelection(float aDx, float aDy) {
    // An empty selection or a zero distance ends here, without an undo step or repaint.
    if (!moveSelectionBy({aDx, aDy})) return;
    saveUndoSnapshot(QStringLiteral("L38332"));
    repaintCanvas();
}

void TfrmKorv::changeTemplateOpacity(bool aIncrease) {
    bool changed = false;
    for (TKV_Path* s : getSelectedShapes(true, true)) {
        // Other selected shapes keep their opacity and do not count as a change.
        if (s->FShapeType != ShapeTypes::Other) continue;
        if (aIncrease && s->FOpacity < 1.0f) {
            // Steps of 0.1 end exactly on the limits: 0.95 goes to 1.0 rather than 1.05, and
            // downwards 0.25 goes to 0.2 rather than 0.15.
            s->setField(s->FOpacity, std::min(1.0f, s->FOpacity + 0.1f));
            changed = true;
        } else if (!aIncrease && s->FOpacity > 0.2f) {
            s->setField(s->FOpacity, std::max(0.2f, s->FOpacity - 0.1f));
            changed = true;
        }
        // Also runs for a shape already at its limit, whose own opacity did not change.
        updateMandalaReplicas(s, false);
    }
    // One undo step covers all the shapes; if each was at its limit, none is taken.
    if (!changed) return;
    saveUndoSnapshot(QStringLiteral("L29772"));
    repaintCanvas();
}
