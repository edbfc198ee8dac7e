// The main window's rotate, scale, flip and align commands, the straightening
// of lines, line symmetry and reversing: they gather the selection and the
// pivot, call uTransformCommands, drop the stale group boxes, repaint and
// record one undo step. The wheel and the keys rotate and scale through the
// same routines without a snapshot and count their steps instead.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uSelection.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"

#include <QApplication>
#include <QLabel>
#include <QSignalBlocker>
#include <QStackedWidget>


void TfrmKorv::rotateShapes(const std::vector<TKV_Path*>& aShapes, bool aTakeSnapshot, float aAngle) {
    // One pivot for a series of steps on one selection, until it is deselected.
    if (!drawingClicks.FIsRotationCenterSpecified && !aShapes.empty()) {
        drawingClicks.FRotationCenter = findRotationPivot(aShapes);
        drawingClicks.FIsRotationCenterSpecified = true;
    }
    const bool changed =
        !aShapes.empty() && ::rotateShapes(editContext(), aShapes, drawingClicks.FRotationCenter, aAngle);
    if (changed && aShapes.size() == 1 && aShapes.front()->FShapeType == ShapeTypes::Text) {
        // Shown only: the box's own rounding must not redraw the text.
        const QSignalBlocker quiet(ui.nbTextRotation);
        ui.nbTextRotation->setValue(aShapes.front()->FRotation);
    }
    invalidateGroupBoundsOf(aShapes);
    if (!changed) {
        ui.lblStatus->setText(interfaceSettings.text(QStringLiteral("RotationLimitation")));
        return;
    }
    repaintCanvas();
    // A turn that moves nothing (a line made horizontal that already is) is no step.
    if (aTakeSnapshot) saveUndoSnapshotIfChanged(QStringLiteral("L27508"));
}

void TfrmKorv::rotateSelection(bool aTakeSnapshot, float aAngle) {
    rotateShapes(getSelectedShapes(false, false), aTakeSnapshot, aAngle);
}

void TfrmKorv::scaleSelection(const std::vector<TKV_Path*>& aShapes, bool aTakeSnapshot, float aSx, float aSy) {
    if (!drawingClicks.FIsRotationCenterSpecified && !aShapes.empty()) {
        drawingClicks.FRotationCenter = findRotationPivot(aShapes);
        drawingClicks.FIsRotationCenterSpecified = true;
    }
    const bool changed =
        !aShapes.empty() && ::scaleShapes(editContext(), aShapes, drawingClicks.FRotationCenter, aSx, aSy);
    invalidateGroupBoundsOf(aShapes);
    if (!changed) {
        ui.lblStatus->setText(interfaceSettings.text(QStringLiteral("RotationLimitation")));
        return;
    }
    repaintCanvas();
    // Scaling a horizontal line vertically changes nothing: no step.
    if (aTakeSnapshot) saveUndoSnapshotIfChanged(QStringLiteral("L29394"));
}

void TfrmKorv::scaleSelectedShapes(bool aTakeSnapshot, float aSx, float aSy) {
    scaleSelection(getSelectedShapes(false, false), aTakeSnapshot, aSx, aSy);
}

bool TfrmKorv::alignLineToAxis(TKV_Path* aLine, int aMode, bool aKeepStart, float aTolerance) {
    if (!aLine) return false;
    const TAxisMode mode = aMode == 1 ? TAxisMode::Horizontal : aMode == 2 ? TAxisMode::Vertical : TAxisMode::Automatic;
    return ::alignLineToAxis(*aLine, mode, aKeepStart, aTolerance);
}

// ---- Typed values ----------------------------------------------------------------------------

void TfrmKorv::actSpecifyRotationAngleExecute() {
    const std::optional<QString> text =
        FEditDialogs.AskText(interfaceSettings.text(QStringLiteral("askRotationAngle")),
                             interfaceSettings.text(QStringLiteral("askRotationAngleBody")), QString());
    if (!text) return;
    if (const std::optional<float> angle = parseRotationAngle(*text)) rotateSelection(true, *angle);
}

void TfrmKorv::applyScaleRatioFromDialog(bool aHorizontal, bool aVertical) {
    const std::optional<QString> text =
        FEditDialogs.AskText(interfaceSettings.text(QStringLiteral("askScalingRatio")),
                             interfaceSettings.text(QStringLiteral("askScalingRatioBody")), QString());
    if (!text) return;
    // A ratio of 1 leaves every shape as it is.
    if (const std::optional<float> r = parseScaleRatio(*text); r && *r != 1.0f)
        scaleSelectedShapes(true, aHorizontal ? *r : 1.0f, aVertical ? *r : 1.0f);
}

void TfrmKorv::actSpecifyScaleRatioExecute() { applyScaleRatioFromDialog(true, true); }
void TfrmKorv::actSpecifyScaleRatioHorizontallyExecute() { applyScaleRatioFromDialog(true, false); }
void TfrmKorv::actSpecifyScaleRatioVerticallyExecute() { applyScaleRatioFromDialog(false, true); }

void TfrmKorv::makeSelectedLineAxisParallel(bool aHorizontal) {
    const TKV_Path* line = dragging.FLastRightClickMousePosItem;
    // A shape that went since the right click is not looked at.
    if (!line || project.PathList->indexOf(line) < 0 || line->FShapeType != ShapeTypes::Line) return;
    // A line along the axis already needs no turn.
    const float angle = lineAxisRotationAngle(*line, aHorizontal);
    if (angle == 0.0f) return;
    rotateSelection(true, angle);
}

void TfrmKorv::actMakeSelectedLineHorizontalExecute() { makeSelectedLineAxisParallel(true); }
void TfrmKorv::actMakeSelectedLineVerticalExecute() { makeSelectedLineAxisParallel(false); }

// ---- Flip, align, symmetry, reverse ----------------------------------------------------------

void TfrmKorv::actFlipSelectedPathsExecute(bool aHorizontal) {
    const std::vector<TKV_Path*> shapes = getSelectedShapes(false, false);
    const int processed = flipShapes(editContext(), shapes, aHorizontal);
    invalidateGroupBoundsOf(shapes);
    repaintCanvas();
    // A text keeps its reading direction, a shape symmetric about its own axis
    // flips onto itself: no step for those.
    if (processed > 0) saveUndoSnapshotIfChanged(QStringLiteral("L4830"));
}

void TfrmKorv::alignSelectedShapes(TAlignKind aKind) {
    const std::vector<TKV_Path*> shapes = getSelectedShapes(false, false);
    if (shapes.size() < 2) return;
    {
        TBusyCursor busy;
        invalidateGroupBoundsOf(shapes);
        alignShapes(editContext(), shapes, aKind);
        invalidateGroupBoundsOf(shapes);
    }
    editing.FFirstSelection = nullptr;
    repaintCanvas();
    // Shapes already in line moved nowhere; any change at all (a group member
    // or mandala copy that followed, a move below the selection's fingerprint)
    // is one step.
    saveUndoSnapshotIfChanged(QStringLiteral("L26123"));
}

void TfrmKorv::actLineSymmetryExecute() {
    ui.tabConTop->setCurrentWidget(ui.tabTop_Home);
    for (TKV_Path* s : getAllSelectedShapes(*project.PathList)) {
        s->setField(s->FIsSymmetryTarget, true);
        s->SetSelected(false);
    }
    toolModes.FInLineSymmetryMode = true;
    updateSelectionInfo();
    repaintCanvas();
}

void TfrmKorv::actReversePathExecute() {
    // Only lines, arcs and Bezier curves have a drawing direction to turn.
    int reversed = 0;
    for (TKV_Path* s : *project.PathList) {
        if (!s->FSelected || (s->FShapeType != ShapeTypes::Line && s->FShapeType != ShapeTypes::Arc &&
                              s->FShapeType != ShapeTypes::Bezier))
            continue;
        s->reversePath();
        ++reversed;
    }
    if (reversed == 0) return;
    repaintCanvas();
    saveUndoSnapshot(QStringLiteral("reverse"));
}
