// Moving and scaling the view of the canvas: the mouse wheel with its
// modifiers, pinch and pan gestures, trackpad scrolling and magnification,
// and fitting the view to the drawing. The arithmetic is uCanvasView's.
#include "mainwindow/fKV_CAD_Main.h"
#include "geometry/UPathConnection.h"

#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"

#include <QApplication>
#include <QCursor>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QRadioButton>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace {

// Shapes whose line thickness the wheel changes: all but dots and holes.
bool hasStrokeWidth(const TKV_Path& shape) {
    return shape.FShapeType != ShapeTypes::Dot && shape.FShapeType != ShapeTypes::StitchHole;
}

} // namespace

// The branches run from the most particular case to the plainest, and the first match wins: a lone
// leather-filled shape, then Ctrl, Shift with Alt, Shift, Alt, and at last the plain zoom. The
// wheel is marked as handled even when there is no drawing to act on.
void TfrmKorv::pboxMouseWheel(Qt::KeyboardModifiers aShift, int aWheelDelta, bool& aHandled) {
    aHandled = true;
    if (!project.PathList || !ui.pbox) return;
    // The option turns the sign for everything below, so panning, scaling, rotating and line width
    // reverse along with the zoom.
    const int delta = (interfaceSettings.FOptions && interfaceSettings.FOptions->FReverseMouseWheelZoomDirection)
                          ? -aWheelDelta
                          : aWheelDelta;
    const bool shift = aShift & Qt::ShiftModifier;
    const bool ctrl = aShift & Qt::ControlModifier;
    const bool alt = aShift & Qt::AltModifier;

    // Shift or Ctrl over a single leather-filled shape scales its leather picture.
    {
        // This ends up as the last matching shape, so it means something only when the count is
        // exactly 1.
        TKV_Path* only = nullptr;
        int count = 0;
        for (TKV_Path* shape : *project.PathList)
            if (shape->FSelected && hasStrokeWidth(*shape)) {
                only = shape;
                ++count;
            }
        // Shift drives X, Ctrl drives Y, and both together change the two axes alike. Shift with a
        // delta of 120 adds 0.01 * 120 / 200 = 0.006 to the X scale. Without either key the vector
        // is zero and the wheel goes on to the branches below.
        const TPointF v(shift ? 0.01f : 0.0f, ctrl ? 0.01f : 0.0f);
        if (count == 1 && !only->FCatalogGUID.isEmpty() && !v.isZero()) {
            editing.FUndoHistory.noteScaling(1);
            only->setField(only->FCatalogScale, only->FCatalogScale + (v * (float(delta) / 200.0f)));
            repaintCanvas();
            return;
        }
    }

    // The cursor on the canvas; a wheel that reaches the canvas from outside
    // zooms about the last mouse position on it.
    const QPoint local = ui.pbox->mapFromGlobal(QCursor::pos());
    TPointF cursor(float(local.x()), float(local.y()));
    if (local.x() < 0 || local.y() < 0 || local.x() > ui.pbox->width() || local.y() > ui.pbox->height())
        cursor = paintCache.FLastMousePos;

    if (ctrl) {
        // Counted, not recorded: the steps become one undo step later. With
        // nothing selected there is nothing to turn or scale, and nothing to record.
        const std::vector<TKV_Path*> selection = getSelectedShapes(false, false);
        // The empty branch keeps Ctrl from falling through to a pan or a zoom when nothing is
        // selected.
        if (selection.empty()) {
        } else if (shift) {
            // Each event is one step of 1 %, however large the delta, and a delta of 0 counts as
            // down. One step up and one down give 1.01 * 0.99 = 0.9999, so the pair does not
            // restore the exact size.
            const float factor = delta < 1 ? 0.99f : 1.01f;
            scaleSelection(selection, false, factor, factor);
            editing.FUndoHistory.noteScaling(delta < 1 ? -1 : 1);
        } else {
            // The angle and the counted step carry the same sign, so the count matches the turn
            // that was made.
            rotateShapes(selection, false, delta < 1 ? 1.0f : -1.0f);
            editing.FUndoHistory.noteRotation(delta < 1 ? 1 : -1);
        }
        showTransformedSelectionInfo(selection);
    } else if (shift && alt) {
        // The halving is an integer division: 120 moves the view by 60, 15 by 7, and 1 not at all.
        canvas.FOffset.Y -= float(delta / 2);
    } else if (shift) {
        canvas.FOffset.X += float(delta / 2);
    } else if (alt && findChild<QToolButton*>(QStringLiteral("sbArc")) &&
               findChild<QToolButton*>(QStringLiteral("sbArc"))->isChecked()) {
        // With the arc tool down, Alt belongs to its number boxes. If neither radio button is
        // checked the box stays null and the wheel changes nothing, not even the line width.
        const auto* radius = findChild<QRadioButton*>(QStringLiteral("rbArc_R"));
        const auto* halfMoon = findChild<QRadioButton*>(QStringLiteral("rbArc_HalfMoonRatio"));
        TNumberBox* box = nullptr;
        if (radius && radius->isChecked()) box = ui.nbRforArc1;
        else if (halfMoon && halfMoon->isChecked()) box = findChild<TNumberBox*>(QStringLiteral("nbArc_HalfMoonRatio"));
        if (box) box->setValue(box->value() + (delta < 1 ? -box->horzIncrement() : box->horzIncrement()));
    } else if (alt) {
        changeStrokeWidthByWheel(float(delta));
    } else {
        // The zoom works on a copy and changes scale and offset together. Both must be written
        // back, or the point under the cursor would drift away from it.
        TCanvasView view = canvas.view();
        zoomViewAbout(view, static_cast<float>(view.FScale.X * wheelZoomFactor(delta)), cursor);
        canvas.FScale = view.FScale;
        canvas.FOffset = view.FOffset;
    }
    // This comes after the view has changed, because the same pixel may now lie over another point
    // of the drawing.
    updateStatusPosition(cursor.X, cursor.Y);
    repaintCanvas();
}

// Only the sign of the delta counts, and 0 makes the line thinner.
void TfrmKorv::changeStrokeWidthByWheel(float aDelta) {
    if (!project.PathList) return;
    const float step = aDelta > 0 ? 0.5f : -0.5f;
    for (TKV_Path* shape : *project.PathList) {
        if (!shape->FSelected || !hasStrokeWidth(*shape)) continue;
        // The limit is tested on the width before the step: 19.5 still grows to 20, and 20 stays.
        // Going down, 1.5 becomes 1 and stops there.
        if ((shape->FThickness < 20.0f && step > 0) || (shape->FThickness > 1.0f && step < 0)) {
            shape->setField(shape->FThickness, shape->FThickness + step);
            updateMandalaReplicas(shape, false);
        }
    }
    // At the limits (or with nothing selected) the wheel changes nothing and takes no step.
    saveUndoSnapshotIfChanged(QStringLiteral("L29803"));
    repaintCanvas();
}

// Both gestures work in differences from the previous event, which paintCache keeps between calls.
// Other kinds of gesture are left unhandled for the caller.
void TfrmKorv::pboxGesture(const TCanvasGesture& aEventInfo, bool& aHandled) {
    aHandled = false;
    if (aEventInfo.GestureKind == TCanvasGesture::Zoom) {
        aHandled = true;
        // A stored distance of 0 means that no zoom is running. The first event then only sets the
        // reference, which also keeps the division below away from zero.
        if (aEventInfo.Begin || paintCache.FGestureLastZoomDistance <= 0.0f) {
            paintCache.FGestureLastZoomDistance = aEventInfo.Distance;
        } else if (aEventInfo.Distance > 0.0f) {
            const float factor = aEventInfo.Distance / paintCache.FGestureLastZoomDistance;
            TCanvasView view = canvas.view();
            zoomViewAbout(view, view.FScale.X * factor, aEventInfo.Location);
            canvas.FScale = view.FScale;
            canvas.FOffset = view.FOffset;
            // The reference moves with every step, since the scale already contains the earlier
            // ones. Distances 100, 110 and 121 give 1.1 twice; measured from the start, the last
            // factor would be 1.21 on top of 1.1.
            paintCache.FGestureLastZoomDistance = aEventInfo.Distance;
            repaintCanvas();
        }
        if (aEventInfo.End) paintCache.FGestureLastZoomDistance = 0.0f;
    } else if (aEventInfo.GestureKind == TCanvasGesture::Pan) {
        aHandled = true;
        if (!aEventInfo.Begin) {
            // The first pan event has no earlier location to compare with, so it only stores its
            // own.
            canvas.FOffset += aEventInfo.Location - paintCache.FGesturePrevLocation;
            repaintCanvas();
        }
        paintCache.FGesturePrevLocation = aEventInfo.Location;
    }
}

// False tells the caller that the cursor is not over the canvas and the scroll was not used.
bool TfrmKorv::macTrackpadScroll(float aDeltaX, float aDeltaY) {
    if (!isCursorOverPBox()) return false;
    canvas.FOffset += TPointF(aDeltaX, aDeltaY);
    invalidateWorkspaceForGesture();
    return true;
}

void TfrmKorv::macTrackpadMagnify(float aMagnification) {
    if (!isCursorOverPBox() || !ui.pbox) return;
    // A magnification of 0.1 gives a factor of 1.15. One of -0.7 gives -0.05, which is dropped
    // because a scale must stay positive; changes too small to see are dropped as well.
    const float factor = 1.0f + 1.5f * aMagnification;
    if (factor <= 0.0f || std::fabs(factor - 1.0f) <= 0.0001f) return;
    const QPoint local = ui.pbox->mapFromGlobal(QCursor::pos());
    TCanvasView view = canvas.view();
    zoomViewAbout(view, view.FScale.X * factor, TPointF(float(local.x()), float(local.y())));
    canvas.FScale = view.FScale;
    canvas.FOffset = view.FOffset;
    repaintCanvas();
}

// The test asks for the widget actually under the cursor, so a window or popup covering the canvas
// makes it false, while child widgets lying on the canvas count as part of it.
bool TfrmKorv::isCursorOverPBox() const {
    if (!ui.pbox) return false;
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    return under && (under == ui.pbox || ui.pbox->isAncestorOf(under));
}

// The update calls only queue a repaint, so a quick run of scroll events can share one. The rulers
// are included because they must follow the offset.
void TfrmKorv::invalidateWorkspaceForGesture() {
    if (ui.pbox) ui.pbox->update();
    if (ui.pbRulerY) ui.pbRulerY->update();
    if (ui.pbRulerX) ui.pbRulerX->update();
}

// With no shapes the box stays empty, and the fit has to manage without a drawing.
void TfrmKorv::actResetViewExecute() {
    std::optional<TRectF> box;
    if (project.PathList && !project.PathList->isEmpty()) box = calcBoundaryOfShapes(project.PathList->shapes());
    const TCanvasView view =
        fitViewToDrawing(box, ui.pbox ? float(ui.pbox->width()) : 0.0f, ui.pbox ? float(ui.pbox->height()) : 0.0f);
    canvas.FScale = view.FScale;
    canvas.FOffset = view.FOffset;
    // Taken from the canvas after both fields are set, so the stored pair is exactly the view now
    // in use.
    paintCache.FFittedView = std::make_pair(canvas.FScale, canvas.FOffset);
    repaintCanvas();
    updateStatusPosition(paintCache.FLastMousePos.X, paintCache.FLastMousePos.Y);
    updateSelectionInfo();
}
