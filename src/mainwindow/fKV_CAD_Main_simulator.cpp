// The main window's side of the stitch simulator and the stitch order: the
// thread drawn on the canvas, the switches that show it, the floating
// "Change Thread" button, and the commands that reorder, link and end
// stitches. The runs and their painting are korvel_core's (uStitchSimulator,
// uStitchOrder).
#include "mainwindow/fKV_CAD_Main.h"

#include "geometry/uGeometryToolContext.h"
#include "stitching/uStitchOrder.h"
#include "stitching/uStitchSimulator.h"
#include "stitching/uStitchToolState.h"

#include <QCheckBox>
#include <QFrame>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// The simulator's visibility lives in FShowStitchPattern and is mirrored by a check box, whose
// toggled signal runs chkShowStitchPatternChange. The switches set the option first and then bring
// the box into line, so the handler copies back the same value. Turning the pattern on also
// repairs the stitch order, and the thread button is placed again with each switch. The order
// commands change holes in the document, then record an undo step and repaint only when something
// was affected.
const QString kTagFixOrder = QStringLiteral("L61040");
const QString kTagLinkByClick = QStringLiteral("L61041");
const QString kTagEndsStitchHere = QStringLiteral("L61042");
const QString kTagAlwaysShow = QStringLiteral("L61050");

bool isLeatherSimulatorDown(const QWidget* window) {
    // Looked up by object name at each call; a window without such a button counts as the
    // simulator being off.
    const auto* b = window->findChild<QToolButton*>(QStringLiteral("sbLeatherSimulator"));
    return b && b->isChecked();
}

} // namespace

// ---- Drawing ------------------------------------------------------------------------------------------

void TfrmKorv::drawStitchSimulation(QPainter& aCanvas) {
    if (!project.PathList || !interfaceSettings.FOptions) return;
    TStitchSimulationState s = stitchSimulationStateFromOptions(*interfaceSettings.FOptions, canvas.view());
    // A filter whose check box does not exist counts as on, so its stitches stay visible.
    s.ShowOdd = !ui.chkShowOddStitches || ui.chkShowOddStitches->isChecked();
    s.ShowEven = !ui.chkShowEvenStitches || ui.chkShowEvenStitches->isChecked();
    s.SelectNextStitchingHoleMode = stitchTool.FSelectNextStitchingHoleMode;
    s.ThreadDialogOpen = FThreadDialogOpen;
    s.HandleColor = canvas.FHandleColor;
    ::drawStitchSimulation(aCanvas, *project.PathList, s);
}

// ---- Switches -----------------------------------------------------------------------------------------

void TfrmKorv::setStitchPatternVisible(bool aVisible) {
    if (!interfaceSettings.FOptions) return;
    // The stroke check box follows aVisible even when the option already has that value, so this
    // stands before the early return on no change.
    if (ui.FChkHideStrokes) {
        ui.FChkHideStrokes->setEnabled(aVisible);
        updateHideStrokeLines();
    }
    bool changed = false;
    if (aVisible && !interfaceSettings.FOptions->FShowStitchPattern) {
        interfaceSettings.FOptions->FShowStitchPattern = true;
        changed = true;
    } else if (!aVisible && interfaceSettings.FOptions->FShowStitchPattern) {
        interfaceSettings.FOptions->FShowStitchPattern = false;
        changed = true;
    }
    if (!changed) return;
    // Setting a check box emits toggled only when its state really changes. When the box already
    // agrees, the handler is therefore called directly, and either way it runs once.
    if (ui.chkShowStitchPattern && ui.chkShowStitchPattern->isChecked() != aVisible)
        ui.chkShowStitchPattern->setChecked(aVisible);  // its handler runs
    else
        chkShowStitchPatternChange();
    repaintCanvas();
}

void TfrmKorv::chkShowStitchPatternChange() {
    if (!interfaceSettings.FOptions) return;
    interfaceSettings.FOptions->FShowStitchPattern = ui.chkShowStitchPattern && ui.chkShowStitchPattern->isChecked();
    // The order is repaired before the repaint, so the simulation is drawn from the repaired
    // links.
    if (interfaceSettings.FOptions->FShowStitchPattern) repairStitchOrderIfNeeded();
    placeChangeThreadButton();
    repaintCanvas();
}

void TfrmKorv::actShowHideStitchingSimulatorExecute() {
    if (!interfaceSettings.FOptions) return;
    // One key press may reach both the action and the canvas's key handler.
    if (debounceByKey(QStringLiteral("F6"), 400)) return;
    // This flips the option instead of setting it, so a second run for the same key press would
    // cancel the first: off to on, then on to off.
    interfaceSettings.FOptions->FShowStitchPattern = !interfaceSettings.FOptions->FShowStitchPattern;
    if (ui.chkShowStitchPattern &&
        ui.chkShowStitchPattern->isChecked() != interfaceSettings.FOptions->FShowStitchPattern)
        ui.chkShowStitchPattern->setChecked(interfaceSettings.FOptions->FShowStitchPattern);
    // These steps repeat what the check box handler does, because that handler does not run when
    // the box already shows the new state.
    if (interfaceSettings.FOptions->FShowStitchPattern) repairStitchOrderIfNeeded();
    placeChangeThreadButton();
    repaintCanvas();
}

void TfrmKorv::actToggleAlwaysShowStitchSimulatorExecute() {
    int toggled = 0;
    for (TKV_Path* s : getSelectedShapes(false, false))
        if (s->FShapeType == ShapeTypes::StitchHole) {
            // Each hole flips on its own, so a mixed selection swaps instead of becoming uniform:
            // two holes on and one off become one on and two off.
            s->setField(s->FAlwaysShowStitchSimulator, !s->FAlwaysShowStitchSimulator);
            ++toggled;
        }
    // Without a selected hole there is nothing to switch.
    if (toggled == 0) return;
    // The flags were changed hole by hole, so the document's total is counted again before
    // anything is drawn or recorded.
    project.PathList->countNumOfAlwaysShowStitchSimulator();
    repaintCanvas();
    // Without a selected hole nothing turned.
    saveUndoSnapshotIfChanged(kTagAlwaysShow);
}

void TfrmKorv::placeChangeThreadButton() {
    if (!ui.FBtnChangeThread || !ui.pbox || !interfaceSettings.FOptions) return;
    const bool visible = interfaceSettings.FOptions->FShowStitchPattern || isLeatherSimulatorDown(this);
    // isHidden tells whether the button itself was hidden, whereas isVisible would also be false
    // while the window is not yet shown. Equality here means that the button's state is the
    // opposite of the wanted one.
    if (ui.FBtnChangeThread->isHidden() == visible) ui.FBtnChangeThread->setVisible(visible);
    if (!visible) return;
    QWidget* parent = ui.FBtnChangeThread->parentWidget();
    // The position must be in the coordinates of the button's parent, and mapTo requires that
    // parent to be an ancestor of the canvas box.
    const QPoint origin = parent ? ui.pbox->mapTo(parent, QPoint(0, 0)) : ui.pbox->pos();
    // The button sits 12 pixels inside the lower right corner. With the canvas at (200, 40), 1000
    // by 700 in size, and a button of 120 by 30, it lands at (1068, 698).
    const QPoint at(origin.x() + ui.pbox->width() - ui.FBtnChangeThread->width() - 12,
                    origin.y() + ui.pbox->height() - ui.FBtnChangeThread->height() - 12);
    if (ui.FBtnChangeThread->pos() != at) {
        ui.FBtnChangeThread->move(at);
        ui.FBtnChangeThread->raise();
    }
}

// ---- Stitch order -------------------------------------------------------------------------------------

bool TfrmKorv::repairStitchOrderIfNeeded() {
    // The leading :: reaches the free function; the bare name would find this method. Without a
    // document the answer is false.
    return project.PathList && ::repairStitchOrderIfNeeded(*project.PathList);
}

void TfrmKorv::actFixStitchingOrderExecute() {
    // A count of zero or less means there was nothing to order, so neither a snapshot nor a
    // repaint follows.
    if (fixStitchingOrder(*project.PathList, getSelectedShapes(true, false)) <= 0) return;
    // Holes already in order are no step.
    saveUndoSnapshotIfChanged(kTagFixOrder);
    repaintCanvas();
}

void TfrmKorv::actSelectNextStitchingHoleExecute() {
    // The mode stays on from click to click until something clears it, as stitchToolEscape does.
    stitchTool.FSelectNextStitchingHoleMode = true;
    if (interfaceSettings.FOptions) interfaceSettings.FOptions->FShowStitchPattern = true;
    if (ui.chkShowStitchPattern && !ui.chkShowStitchPattern->isChecked())
        ui.chkShowStitchPattern->setChecked(true);
    else
        chkShowStitchPatternChange();
    if (TKV_Path* hole = firstSelectedStitchingHole(*project.PathList)) {
        // The selected hole becomes the last stitch, the state that linkStitchingHoleAtScreenPoint
        // passes on with the next click. With no hole selected, the previous last stitch stays in
        // force.
        stitchTool.FStitchLinks.LastStitchID = hole->FID;
        hole->calcStitchInOutPos();
    }
    repaintCanvas();
}

void TfrmKorv::actEndsStitchHereExecute() {
    // A hole that ends its stitch already changes nothing.
    if (endsStitchHere(*project.PathList) == 0) return;
    saveUndoSnapshot(kTagEndsStitchHere);
    repaintCanvas();
}

// A mouse-up while the click-linking mode is on; true when it linked a hole.
bool TfrmKorv::linkStitchingHoleAtScreenPoint(TPointF aScreenPt) {
    if (!stitchTool.FSelectNextStitchingHoleMode || !project.PathList || !project.FIntersections) return false;
    // The click is converted without snapping, so the holes are looked up where the mouse really
    // is and not at a nearby snap point.
    const std::vector<TKV_Path*> hits =
        pickShapesAtPoint(geometryToolContext(), screenToReal(aScreenPt, false), false, false, false, false);
    TKV_Path* linked = linkNextStitchingHole(*project.PathList, hits, stitchTool.FStitchLinks);
    if (!linked) return false;
    // The linked hole is selected and its stitch positions are recalculated before the snapshot,
    // so the undo step includes both.
    linked->SetSelected(true);
    linked->calcStitchInOutPos();
    saveUndoSnapshot(kTagLinkByClick);
    repaintCanvas();
    return true;
}
