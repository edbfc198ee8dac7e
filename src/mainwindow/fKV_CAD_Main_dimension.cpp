// The dimension tool: clicks collect the points of a linear or a radius
// dimension, the canvas previews the construction for the mouse point, and
// the last click adds the pieces to the document.
#include "editing/uCanvasToolState.h"
#include "editing/uMarkingToolState.h"
#include "mainwindow/uToolTable.h"
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uDimensionLines.h"
#include "widgets/fNumberBox.h"
#include "canvas/uCanvasOverlays.h"
#include "platform/NumberText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QStackedWidget>

// Read anew for each preview and each commit, so a changed option box acts on the very next one.
// Both make functions go through here, which keeps the drawn construction and the added pieces on
// the same settings.
TDimensionSettings TfrmKorv::dimensionSettings() const {
    TDimensionSettings s;
    s.SingleLine = ui.chkDms_SingleLine->isChecked();
    s.TextInside = ui.chkDms_TextInside->isChecked();
    s.ArrowOnly = ui.chkDms_ArrowOnly->isChecked();
    s.TextReverse = ui.chkDms_TextReverse->isChecked();
    const int index = ui.cmbDim_Pallet->currentIndex();
    // The index is -1 when the combo box has no current entry. That case, and an index past the
    // palette list, falls back to the style new shapes currently get.
    if (index >= 0 && index < static_cast<int>(newShapeStyle.FPalletList.size())) {
        const TDrawPallet& entry = *newShapeStyle.FPalletList[static_cast<std::size_t>(index)];
        s.PalletIndex = index;
        s.Color = entry.getColor();
        s.Thickness = entry.FThickness;
        s.Dash = entry.FDash;
    } else {
        s.PalletIndex = newShapeStyle.currentPaletteIndex();
        s.Color = newShapeStyle.FCurrentColor;
        s.Thickness = newShapeStyle.FCurrentThickness;
        s.Dash = newShapeStyle.FCurrentDash;
    }
    // The options may be null: lengths are then read as millimetres and Format keeps its default.
    const bool inch = interfaceSettings.FOptions && interfaceSettings.FOptions->FUnitMode == umIN;
    s.GapMm = static_cast<float>(readLengthMm(ui.nbDim_Gap1, inch));
    s.FontSize = static_cast<float>(ui.nbDMS_FontSize->value());
    // The box holds a floating point value. Ties go to the even digit: 2.5 gives 2, 3.5 gives 4.
    s.Precision = static_cast<int>(rounding::roundTiesToEven(ui.nbDMS_Precision->value()));
    if (interfaceSettings.FOptions) s.Format = interfaceSettings.FOptions->FLengthFormatSettings;
    return s;
}

// The number of collected points is the whole state of the tool. A radius dimension ends at the
// second click, a linear one at the third; a second click without a dimension shape only stores
// its point. Both endings empty the list, so the next click counts as the first again.
bool TfrmKorv::dimensionToolClick(TPointF aPoint) {
    // 1.
    drawingClicks.Clicked_Points.push_back(aPoint);
    if (QWidget* page = ui.tabConTop->findChild<QWidget*>(QStringLiteral("tabTop_Dimension"));
        page && ui.tabConTop->currentWidget() != page)
        ui.tabConTop->setCurrentWidget(page);
    const std::size_t n = drawingClicks.Clicked_Points.size();
    if (n == 1) {
        // 2.
        const std::vector<TKV_Path*> hits = getShapesAtPoint(false, aPoint, true, false, false);
        TKV_Path* first = hits.empty() ? nullptr : hits.front();
        // Assigned on each first click, also to null, so a shape left from an unfinished dimension
        // cannot turn the next one into a radius dimension. The second click only tests the
        // pointer against null and works with the stored radius.
        markingTool.FDimensionShape = startsRadiusDimension(first, aPoint) ? first : nullptr;
        // The radius is read now: the arc may go before the second click.
        markingTool.FDimensionRadius = markingTool.FDimensionShape ? markingTool.FDimensionShape->FWidth : 0.0f;
    } else if (n == 2 && markingTool.FDimensionShape) {
        // 3.
        makeRadiusDimension(nullptr, aPoint);
        // Taken after the pieces are in the document, so a single undo step covers the whole
        // dimension.
        saveUndoSnapshot(QStringLiteral("L8014"));
        drawingClicks.Clicked_Points.clear();
        markingTool.FDimensionShape = nullptr;
    } else if (n >= 3) {
        // 4.
        makeLinearDimension(nullptr, aPoint);
        saveUndoSnapshot(QStringLiteral("L8021"));
        drawingClicks.Clicked_Points.clear();
    }
    // True for the first clicks too, when no piece has been added yet; the tool table stores it in
    // FShapeCreated.
    return true;
}

namespace {

// Sets pen and brush itself, so it does not depend on what drawing the pieces left in the painter.
void drawPickedPointMarker(QPainter& aCanvas, const TCanvasView& aView, TPointF aPoint, TAlphaColor aColor) {
    aCanvas.setPen(QPen(QColor::fromRgba(aColor), 1.0));
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.drawEllipse(overlayCircleRect(aView, aPoint, 3.0f));
}

} // namespace

// With a canvas: the preview for the mouse point aPoint; without: the
// pieces from Clicked_Points are added to the document.
void TfrmKorv::makeRadiusDimension(QPainter* aCanvas, TPointF aPoint) {
    // The points are read with front(), which needs a non-empty list; before the first click there
    // is nothing to build.
    if (drawingClicks.Clicked_Points.empty()) return;
    const TPointF p0 = drawingClicks.Clicked_Points.front();
    // The condition groups as (aCanvas or fewer than two points). At the commit the click has
    // already been pushed, so the second list entry is the clicked point itself.
    const TPointF p1 = aCanvas || drawingClicks.Clicked_Points.size() < 2 ? aPoint : drawingClicks.Clicked_Points[1];
    const TDimensionSettings settings = dimensionSettings();
    // Preview pieces get the ID -1. Only a commit draws numbers from the document, so moving the
    // mouse uses none up.
    auto pieces = buildRadiusDimension(settings, p0, p1, markingTool.FDimensionRadius,
                                       [this, aCanvas] { return aCanvas ? -1 : project.PathList->getNextID(); });
    if (aCanvas) {
        for (auto& p : pieces) drawShape(*aCanvas, *p);
        drawPickedPointMarker(*aCanvas, canvas.view(), p0, settings.Color);
        drawPickedPointMarker(*aCanvas, canvas.view(), aPoint, settings.Color);
        return;
    }
    for (auto& p : pieces) {
        // The layer has to be set before the add: the move hands the piece to the document and
        // leaves p empty.
        p->setField(p->FLayerID, editing.FActiveLayer);
        project.PathList->add(std::move(p), editing.FActiveLayer);
    }
}

// Serves both stages of the preview and the commit. With one point the second end follows aPoint;
// with two the ends are fixed and q places the dimension. p1Known tells the builder which stage it
// is.
void TfrmKorv::makeLinearDimension(QPainter* aCanvas, TPointF aPoint) {
    if (drawingClicks.Clicked_Points.empty()) return;
    const TPointF p0 = drawingClicks.Clicked_Points.front();
    const bool p1Known = drawingClicks.Clicked_Points.size() >= 2;
    // After clicks A, B and C the ends are A and B. C only brings the count to three, since the
    // position comes from the last mouse position below.
    const TPointF p1 = p1Known ? drawingClicks.Clicked_Points[1] : aPoint;
    // The position point is the plain mouse point, at the commit too.
    const TPointF q = screenToReal(paintCache.FLastMousePos, false);
    const TDimensionSettings settings = dimensionSettings();
    auto pieces = buildLinearDimension(settings, p0, p1, q, p1Known,
                                       [this, aCanvas] { return aCanvas ? -1 : project.PathList->getNextID(); });
    if (aCanvas) {
        for (auto& p : pieces) drawShape(*aCanvas, *p);
        drawPickedPointMarker(*aCanvas, canvas.view(), p0, settings.Color);
        drawPickedPointMarker(*aCanvas, canvas.view(), p1, settings.Color);
        return;
    }
    for (auto& p : pieces) {
        p->setField(p->FLayerID, editing.FActiveLayer);
        project.PathList->add(std::move(p), editing.FActiveLayer);
    }
}

// Disabling the box keeps its check mark, so the choice is still there when single line is checked
// again.
void TfrmKorv::chkDms_SingleLineChange() {
    ui.chkDms_TextInside->setEnabled(ui.chkDms_SingleLine->isChecked());
    repaintCanvas();
}

// setChecked emits toggled but not clicked. The boxes connected through clicked would therefore
// not repaint on this path, which is why the repaint is done here.
void TfrmKorv::toggleDimensionOption(QCheckBox* aBox) {
    if (!aBox) return;
    aBox->setChecked(!aBox->isChecked());
    repaintCanvas();
}

void TfrmKorv::connectDimensionTool() {
    // Connected to toggled, so the enabled state of the text box also follows a change made by
    // code, as in toggleDimensionOption.
    connect(ui.chkDms_SingleLine, &QCheckBox::toggled, this, [this] { chkDms_SingleLineChange(); });
    for (QCheckBox* box : {ui.chkDms_TextReverse, ui.chkDms_ArrowOnly, ui.chkDms_TextInside})
        connect(box, &QCheckBox::clicked, this, [this] { repaintCanvas(); });
}

// ---- The dimension tool in the table of tools -------------------------------------------------

void registerDimensionTool(TToolTable& aTable) {
    aTable.add(TToolKind::DimensionLine,
               {.Chosen =
                    [](TToolContext& w, TToolKind t) {
                        // Switched on with the tool, so the dimension shapes are shown while new
                        // ones are being made.
                        w.canvas.FShowDimensionShapes = true;
                        w.deselectAllShapes();
                        w.showToolPage(t);
                    },
                .Click =
                    [](TToolContext& w, const TToolClick& c) {
                        // Shift and Ctrl clicks pick shapes instead.
                        if (c.Shift.testFlag(Qt::ShiftModifier) || c.Shift.testFlag(Qt::ControlModifier)) return;
                        w.dragging.FShapeCreated = w.dimensionToolClick(c.Point);
                        w.updateSelectionInfo();
                        w.repaintCanvas();
                    },
                .CursorRing = true});
}
