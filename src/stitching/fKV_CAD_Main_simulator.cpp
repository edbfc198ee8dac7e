// The main window's side of the stitch simulator and the stitch order: the
// thread drawn on the canvas, the switches that show it, the floating
// "Change Thread" button, and the commands that reorder, link and end
// stitches. The runs and their painting are korvel_core's (uStitchSimulator,
// uStitchOrder).
#include "mainwindow/fKV_CAD_Main.h"

#include "geometry/uGeometryToolContext.h"
#include "stitching/uStitchOrder.h"
#include "stitching/uStitchSimulator.h"

#include <QCheckBox>
#include <QFrame>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// Tags stored with the undo snapshots, one for each command below that changes holes.
const QString kTagFixOrder = QStringLiteral("L61040");
const QString kTagLinkByClick = QStringLiteral("L61041");
const QString kTagEndsStitchHere = QStringLiteral("L61042");
const QString kTagAlwaysShow = QStringLiteral("L61050");

// Looks the button up by object name among all descendants on each call. A window without such a
// button reads as one whose simulator is off.
bool isLeatherSimulatorDown(const QWidget* window) {
    const auto* b = window->findChild<QToolButton*>(QStringLiteral("sbLeatherSimulator"));
    return b && b->isChecked();
}

} // namespace

// ---- Drawing ------------------------------------------------------------------------------------------

void TfrmKorv::drawStitchSimulation(QPainter& aCanvas) {
    if (!PathList || !FOptions) return;
    // The options and the view fill the state first. The lines below then overwrite what only the
    // window knows, so they must stay after this call. A missing odd or even checkbox counts as
    // checked, so both halves of the stitches are drawn.
    TStitchSimulationState s = stitchSimulationStateFromOptions(*FOptions, canvasView());
    s.ShowOdd = !chkShowOddStitches || chkShowOddStitches->isChecked();
    s.ShowEven = !chkShowEvenStitches || chkShowEvenStitches->isChecked();
    s.SelectNextStitchingHoleMode = FSelectNextStitchingHoleMode;
    s.ThreadDialogOpen = FThreadDialogOpen;
    s.HandleColor = FHandleColor;
    ::drawStitchSimulation(aCanvas, *PathList, s);
}

// ---- Switches -----------------------------------------------------------------------------------------

void TfrmKorv::setStitchPatternVisible(bool aVisible) {
    if (!FOptions) return;
    // The hide-strokes box follows aVisible even when the option already has that value, which is
    // why this stands before the early return on changed.
    if (FChkHideStrokes) {
        FChkHideStrokes->setEnabled(aVisible);
        updateHideStrokeLines();
    }
    bool changed = false;
    if (aVisible && !FOptions->FShowStitchPattern) {
        FOptions->FShowStitchPattern = true;
        changed = true;
    } else if (!aVisible && FOptions->FShowStitchPattern) {
        FOptions->FShowStitchPattern = false;
        changed = true;
    }
    if (!changed) return;
    // setChecked emits only on a real change. When the box already agrees, the handler is called
    // directly, so the stitch-order repair and the button placement run either way.
    if (chkShowStitchPattern && chkShowStitchPattern->isChecked() != aVisible)
        chkShowStitchPattern->setChecked(aVisible);  // its handler runs
    else
        chkShowStitchPatternChange();
    repaintCanvas();
}

void TfrmKorv::chkShowStitchPatternChange() {
    if (!FOptions) return;
    FOptions->FShowStitchPattern = chkShowStitchPattern && chkShowStitchPattern->isChecked();
    // The order is repaired whenever the simulator is switched on, before the repaint draws
    // threads along it.
    if (FOptions->FShowStitchPattern) repairStitchOrderIfNeeded();
    placeChangeThreadButton();
    repaintCanvas();
}

void TfrmKorv::actShowHideStitchingSimulatorExecute() {
    if (!FOptions) return;
    // One key press may reach both the action and the canvas's key handler.
    if (debounceByKey(QStringLiteral("F6"), 400)) return;
    // The option flips before the box is touched, so a handler started by setChecked reads back
    // the same value. The repair and the placement are repeated below because a box that already
    // agrees starts no handler.
    FOptions->FShowStitchPattern = !FOptions->FShowStitchPattern;
    if (chkShowStitchPattern && chkShowStitchPattern->isChecked() != FOptions->FShowStitchPattern)
        chkShowStitchPattern->setChecked(FOptions->FShowStitchPattern);
    if (FOptions->FShowStitchPattern) repairStitchOrderIfNeeded();
    placeChangeThreadButton();
    repaintCanvas();
}

void TfrmKorv::actToggleAlwaysShowStitchSimulatorExecute() {
    int toggled = 0;
    for (TKV_Path* s : getSelectedShapes(false, false))
        if (s->FShapeType == ShapeTypes::StitchHole) {
            // Each hole flips its own flag, so a mixed selection stays mixed: on, off becomes off,
            // on. The path list's count is refreshed only after the loop, when all flags are
            // final.
            s->FAlwaysShowStitchSimulator = !s->FAlwaysShowStitchSimulator;
            ++toggled;
        }
    // Without a selected hole there is nothing to switch.
    if (toggled == 0) return;
    PathList->countNumOfAlwaysShowStitchSimulator();
    repaintCanvas();
    // Without a selected hole nothing turned.
    saveUndoSnapshotIfChanged(kTagAlwaysShow);
}

void TfrmKorv::placeChangeThreadButton() {
    if (!FBtnChangeThread || !pbox || !FOptions) return;
    const bool visible = FOptions->FShowStitchPattern || isLeatherSimulatorDown(this);
    // isHidden tells whether the button itself was hidden, whatever its window does; isVisible
    // would also be false while the window is not shown yet. The equality is true exactly when the
    // state has to change.
    if (FBtnChangeThread->isHidden() == visible) FBtnChangeThread->setVisible(visible);
    if (!visible) return;
    QWidget* parent = FBtnChangeThread->parentWidget();
    // The button may have another parent than the canvas, so the canvas origin is mapped into the
    // parent's coordinates. The button then sits 12 pixels from the lower right corner: on a
    // canvas 800 wide, a button 120 wide starts at origin + 668.
    const QPoint origin = parent ? pbox->mapTo(parent, QPoint(0, 0)) : pbox->pos();
    const QPoint at(origin.x() + pbox->width() - FBtnChangeThread->width() - 12,
                    origin.y() + pbox->height() - FBtnChangeThread->height() - 12);
    if (FBtnChangeThread->pos() != at) {
        FBtnChangeThread->move(at);
        FBtnChangeThread->raise();
    }
}

// ---- Stitch order -------------------------------------------------------------------------------------

bool TfrmKorv::repairStitchOrderIfNeeded() { return PathList && ::repairStitchOrderIfNeeded(*PathList); }

// A result of 0 or less from fixStitchingOrder ends the command with neither undo step nor
// repaint.
void TfrmKorv::actFixStitchingOrderExecute() {
    if (fixStitchingOrder(*PathList, getSelectedShapes(true, false)) <= 0) return;
    // Holes already in order are no step.
    saveUndoSnapshotIfChanged(kTagFixOrder);
    repaintCanvas();
}

// Starts linking by click: the simulator is forced on, and the first selected hole becomes the
// start of the chain that linkStitchingHoleAtScreenPoint continues through FStitchLinks.
void TfrmKorv::actSelectNextStitchingHoleExecute() {
    FSelectNextStitchingHoleMode = true;
    if (FOptions) FOptions->FShowStitchPattern = true;
    if (chkShowStitchPattern && !chkShowStitchPattern->isChecked())
        chkShowStitchPattern->setChecked(true);
    else
        chkShowStitchPatternChange();
    if (TKV_Path* hole = firstSelectedStitchingHole(*PathList)) {
        FStitchLinks.LastStitchID = hole->FID;
        hole->calcStitchInOutPos();
    }
    repaintCanvas();
}

void TfrmKorv::actEndsStitchHereExecute() {
    // A hole that ends its stitch already changes nothing.
    if (endsStitchHere(*PathList) == 0) return;
    saveUndoSnapshot(kTagEndsStitchHere);
    repaintCanvas();
}

// Returns true only when the click linked a hole. Outside the linking mode, or when the hits give
// no hole to link, it returns false and leaves selection, undo and canvas alone.
bool TfrmKorv::linkStitchingHoleAtScreenPoint(TPointF aScreenPt) {
    if (!FSelectNextStitchingHoleMode || !PathList || !FIntersections) return false;
    // Picking works in drawing coordinates, so the screen point is converted first.
    // linkNextStitchingHole chooses among the hits and shares FStitchLinks with the command that
    // started the mode.
    const std::vector<TKV_Path*> hits =
        pickShapesAtPoint(geometryToolContext(), screenToReal(aScreenPt, false), false, false, false, false);
    TKV_Path* linked = linkNextStitchingHole(*PathList, hits, FStitchLinks);
    if (!linked) return false;
    linked->SetSelected(true);
    linked->calcStitchInOutPos();
    saveUndoSnapshot(kTagLinkByClick);
    repaintCanvas();
    return true;
}
