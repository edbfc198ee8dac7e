// The main window's rubber band, connected-chain selection and the dotted
// rectangles of selected groups with their cache.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uRangeSelection.h"
#include "geometry/UPathConnection.h"
#include "canvas/uSteadyStroke.h"

#include <QCheckBox>
#include <QPainter>
#include <QPainterPath>

// Turns the rubber band into a selection, finds the chain connected to a clicked shape, and
// outlines the selected groups. Group rectangles are computed on first request and kept in
// editing.FGroupBoundary in drawing units, so a change to a group's members has to drop its entry
// before the next paint. Conversion to screen pixels happens at each paint, which keeps the cache
// valid across zooming and scrolling.
void TfrmKorv::selectInRect(TPointF aFirst, TPointF aSecond, Qt::KeyboardModifiers aShift) {
    if (!aShift.testFlag(Qt::ControlModifier)) deselectAllShapes();
    TRangeSelectOptions options;
    options.Shift = aShift.testFlag(Qt::ShiftModifier);
    options.Alt = aShift.testFlag(Qt::AltModifier);
    options.LeatherSimulatorOn = toolIsDown(TToolKind::LeatherSimulator);
    options.ThreadMode =
        (interfaceSettings.FOptions && interfaceSettings.FOptions->FShowStitchPattern) || options.LeatherSimulatorOn;
    options.ActiveLayer = editing.FActiveLayer;
    options.Palette = &newShapeStyle.FPalletList;
    const TRectF band(screenToReal(aFirst, false), screenToReal(aSecond, false));
    for (TKV_Path* s : ::selectInRect(*project.PathList, band, options)) showShapeInfo(s);
    showSelectionStatus();
    updateSelectionInfo();
    repaintCanvas();
}

bool TfrmKorv::selectConnectedChain(TPointF aScreenPt, bool aAllBranches) {
    const std::vector<TKV_Path*> hits = getShapesAtScreenPoint(false, true, false, false, aScreenPt.X, aScreenPt.Y);
    TKV_Path* seed = nullptr;
    // The first line, Bezier or arc in the order of the hits becomes the seed. With none under the
    // point the method returns false before touching the selection.
    for (TKV_Path* s : hits)
        if (s->FShapeType == ShapeTypes::Line || s->FShapeType == ShapeTypes::Bezier ||
            s->FShapeType == ShapeTypes::Arc) {
            seed = s;
            break;
        }
    if (!seed) return false;
    // Alt is read from the last recorded shift state, not from a parameter, so that state must be
    // current when this is called.
    return ::selectConnectedChain(*project.PathList, *seed, aAllBranches,
                                  dragging.FLastShiftState.testFlag(Qt::AltModifier), newShapeStyle.FPalletList);
}

TRectF TfrmKorv::getGroupBoundary(int aGroupID) {
    if (const auto it = editing.FGroupBoundary.find(aGroupID); it != editing.FGroupBoundary.end()) return it->second;
    const TRectF r = calcBoundaryOfShapes(getShapesOfGroup(aGroupID));
    editing.FGroupBoundary[aGroupID] = r;
    return r;
}

// Erases entries of the currently selected groups only, so call it while the changed group is
// still selected; otherwise its old rectangle stays cached.
void TfrmKorv::invalidateSelectedGroupBounds() {
    if (editing.FGroupBoundary.empty()) return;
    for (int id : getSelectedGroupIDs()) editing.FGroupBoundary.erase(id);
}

void TfrmKorv::drawGroupBoundaries(QPainter& aCanvas) {
    if (!project.PathList) return;
    const QPen pen = strokePen(0xFFFFFFFFu, 1.0f, TStrokeDash::Dot);
    aCanvas.setOpacity(1.0);
    // The dots stay where the rectangle's corner puts them, whatever part the
    // canvas's edge cuts off: the rectangles go into the kept picture.
    const QRectF viewport(0.0, 0.0, paintCache.FPaintState.CanvasWidth, paintCache.FPaintState.CanvasHeight);
    for (int id : getSelectedGroupIDs()) {
        const TRectF r = getGroupBoundary(id);
        // The margin is added after the conversion, so it stays 2 pixels at any zoom: a corner at
        // (100, 50) on screen moves to (98, 48).
        const TPointF a = canvas.view().realToScreen(r.topLeft()) - TPointF(2.0f, 2.0f);
        const TPointF b = canvas.view().realToScreen(r.bottomRight()) + TPointF(2.0f, 2.0f);
        QPainterPath outline;
        outline.addRect(QRectF(QPointF(a.X, a.Y), QPointF(b.X, b.Y)).normalized());
        strokeSteady(aCanvas, outline, pen, printing.FIsPrinting ? QRectF() : viewport);
    }
}
