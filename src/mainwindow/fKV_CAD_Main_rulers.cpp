// The rulers beside the canvas, the label and tick drawing shared with the
// dimension lines, and the scale bar: the window gathers the view, the unit,
// the selection and the tool's first point for the painters of uCanvasRulers.
#include "editing/uCanvasToolState.h"
#include "editing/uSelection.h"
#include "geometry/UPathConnection.h"
#include "mainwindow/fKV_CAD_Main.h"

#include "widgets/fPaintBox.h"

#include <QPainter>

// Gathers window state into plain input structures and passes them to free painter functions. One
// paint handler serves both rulers and tells them apart by comparing the sender with ui.pbRulerX.
// It stores the tick spacing it gets back in paintCache.FGridTick, which the scale bar reads too,
// so both work from the same spacing. Text labels share one cache, paintCache.FRulerLabelCache.
void TfrmKorv::pbRulerXPaint(TPaintBox* aSender, QPainter& aCanvas) {
    if (!project.PathList || !interfaceSettings.FOptions || !aSender || !ui.pbox) return;
    TRulerPaintInput in;
    in.Horizontal = aSender == ui.pbRulerX;
    in.Width = float(aSender->width());
    in.Height = float(aSender->height());
    in.CanvasWidth = float(ui.pbox->width());
    in.CanvasHeight = float(ui.pbox->height());
    in.DeviceScale = float(aSender->devicePixelRatioF());
    in.View = canvas.view();
    in.Grid.UnitMode = interfaceSettings.FOptions->FUnitMode;
    in.Grid.LengthFormat = interfaceSettings.FOptions->FLengthFormatSettings;
    in.Grid.BlackBackground = canvas.FIsBlackBackgroundMode;
    in.WhiteBGColor = interfaceSettings.FOptions->FWhiteBGColor;
    // The marker is in screen pixels either way: the sticky point is kept in drawing units and
    // needs converting, the mouse position does not.
    in.Marker = dragging.FStickyExists ? canvas.view().realToScreen(dragging.FStickyPoint) : paintCache.FLastMousePos;
    if (!drawingClicks.Clicked_Points.empty()) in.FirstClickedPoint = drawingClicks.Clicked_Points.front();
    // The selection's box, until the selection info keeps it.
    const std::vector<TKV_Path*> selected = getAllSelectedShapes(*project.PathList);
    // With nothing selected the field keeps its default, so no box is computed from an empty list.
    if (!selected.empty()) in.Selection = calcBoundaryOfShapes(selected);
    TGridTickState tick{paintCache.FGridTick, paintCache.FPrevScale};
    paintRuler(aCanvas, paintCache.FRulerLabelCache, in, tick);
    // The painter works on a local copy of the tick state, so the spacing has to be copied back
    // for later paints to see it.
    paintCache.FGridTick = tick.FGridTick;
}

void TfrmKorv::drawLabelText(QPainter& aCanvas, TPointF aPosition, const QString& aText, int aFontSize,
                             bool aCentred, float aOpacity, bool aRotated) {
    ::drawLabelText(aCanvas, paintCache.FRulerLabelCache, aPosition, aText, aFontSize, aCentred, aOpacity, aRotated);
}

void TfrmKorv::drawTickMark(QPainter& aCanvas, TPointF aPoint, TPointF aDirection, float aAngle, float aLength) {
    // The painter is shared and keeps its context between calls, so the current state, palette and
    // path list must be set before it draws.
    paintCache.FCanvasPainter.setContext(paintCache.FPaintState, newShapeStyle.FPalletList, project.PathList.get());
    paintCache.FCanvasPainter.drawTickMark(aCanvas, aPoint, aDirection, aAngle, aLength);
}

void TfrmKorv::drawScaleBar(QPainter& aCanvas, float canvasWidth) {
    // The palette must be longer than kPalletScale, because the entry at that index is
    // dereferenced below; a shorter list or absent options means no scale bar.
    if (!interfaceSettings.FOptions || newShapeStyle.FPalletList.size() <= size_t(kPalletScale)) return;
    TGridSettings settings;
    settings.UnitMode = interfaceSettings.FOptions->FUnitMode;
    settings.LengthFormat = interfaceSettings.FOptions->FLengthFormatSettings;
    settings.BlackBackground = canvas.FIsBlackBackgroundMode;
    ::drawScaleBar(aCanvas, canvas.view(), canvasWidth, paintCache.FGridTick, settings,
                   *newShapeStyle.FPalletList[size_t(kPalletScale)]);
}
