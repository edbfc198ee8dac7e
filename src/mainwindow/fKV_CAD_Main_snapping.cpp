// The main window's snapping and hit tests: gathers the view, the document
// and the tool and drag state into the contexts of uSnapping and
// uShapePicking and calls them.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uShapePicking.h"
#include "editing/uSnapping.h"
#include "geometry/uGeometryToolState.h"
#include "stitching/uStitchToolState.h"

#include <stdexcept>

// Each query builds a new context from the window's present state and passes it to a free function
// of the same or a similar name, so nothing has to be kept in step between calls. Points travel
// from screen to drawing through screenToReal, which snaps on request and gives way to Ctrl.
// Picking reuses that path through a callback in its own context. The contexts borrow pointers to
// the window's data and are meant for immediate use, not for storing.
TSnapContext TfrmKorv::snapContext() const {
    TSnapContext ctx;
    // These are plain pointers taken from the owning ones; the context owns nothing and must not
    // outlive the document or the lists.
    ctx.Document = project.PathList.get();
    ctx.Intersections = project.FIntersections.get();
    ctx.StitchIntersections = &stitchTool.FStitchIntersections;
    ctx.ExtraPoints = &drawingClicks.FSnapPoints;
    ctx.View = canvas.view();
    ctx.ShapeDragging = dragging.FIsShapeDragging;
    // A missing select button counts as not pressed.
    ctx.SelectToolDown = ui.sbSelect && ui.sbSelect->isChecked();
    ctx.BezierHandleEditing = bezierHandles.FBezierEditInfo.IsBezierEditing;
    ctx.EdgesDragging = !dragging.FDraggingEdges.empty();
    ctx.GridShown = canvas.FShowGrid;
    ctx.GridTick = paintCache.FGridTick;
    ctx.MandalaMode = mandala.FIsMandalaMode;
    ctx.MandalaCenterChangeMode = mandala.FIsMandalaCenterChangeMode;
    ctx.MandalaCenter = mandala.FLastMandalaCenter;
    ctx.MandalaCircleGuides = mandala.FMandala_Circle_Guides;
    ctx.MandalaCircleFactor = mandala.FMandala_Circle_Factor;
    ctx.MandalaSections = mandalaNumSections();
    ctx.MandalaRotation = mandalaRotation();
    ctx.OnStitchListTooLarge = [this](int count) {
        // This method is const, but the report has to set a flag, hence the cast. The callback
        // holds the window's address, so it must not be called after the window is gone.
        auto* self = const_cast<TfrmKorv*>(this);
        // One report is enough: snapping runs again and again as the mouse moves, and each call
        // could log the same overgrown list while the flag is unset.
        if (self->stitchTool.FStitchListReported) return;
        self->stitchTool.FStitchListReported = true;
        self->logPaintError(
            std::runtime_error("FStitchIntersections grew to " + std::to_string(count) + " entries"), nullptr);
    };
    return ctx;
}

// The drawing point of a screen point (canvas.view()'s inverse), snapped on request.
TPointF TfrmKorv::screenToReal(TPointF aScreenPt, bool aSnap) const {
    // Ctrl wins over a request to snap, so callers asking for a snapped point still get the plain
    // one while it is held.
    if (!aSnap || isCtrlHeld()) return canvas.view().screenToReal(aScreenPt);
    return screenToRealSnapped(snapContext(), aScreenPt, aSnap, false);
}

bool TfrmKorv::findSnapPoint(bool aSkipSelected, TPointF& aPoint, bool aSkipHoles, float x, float y,
                             float aRadiusPx) const {
    // Ctrl is not consulted here, unlike in screenToReal; a caller that wants it to suppress
    // snapping must test it first.
    return ::findSnapPoint(snapContext(), aSkipSelected, aPoint, aSkipHoles, x, y, aRadiusPx);
}

TPickContext TfrmKorv::pickContext() const {
    TPickContext ctx;
    ctx.View = canvas.view();
    ctx.ActiveLayer = editing.FActiveLayer;
    ctx.Palette = &newShapeStyle.FPalletList;
    // Snapping starts from a screen point, so the drawing point is first taken to the screen and
    // then back with snapping on. With Ctrl held the round trip returns the same point, apart from
    // float rounding.
    ctx.SnapPoint = [this](TPointF p) { return screenToReal(canvas.view().realToScreen(p), true); };
    return ctx;
}

std::vector<TKV_Path*> TfrmKorv::getShapesAtPoint(bool aWide, TPointF aPoint, bool aNearestWithJoints,
                                                  bool aInsideFreePaths, bool aAllLayers) const {
    return ::getShapesAtPoint(*project.PathList, pickContext(), aWide, aPoint, aNearestWithJoints, aInsideFreePaths,
                              aAllLayers);
}

std::vector<TKV_Path*> TfrmKorv::getShapesAtScreenPoint(bool aWide, bool aNearestWithJoints, bool aInsideFreePaths,
                                                        bool aAllLayers, float x, float y) const {
    // Hit tests use the unsnapped point; a snapped one could lie on a neighbouring shape instead
    // of the one under the mouse.
    return getShapesAtPoint(aWide, screenXYToReal(false, x, y), aNearestWithJoints, aInsideFreePaths, aAllLayers);
}

bool TfrmKorv::getSelectedShapeAt(TKV_Path*& aShape, float x, float y) const {
    // Cleared first, so aShape is null whenever the result is false, whatever the caller passed
    // in.
    aShape = nullptr;
    const std::vector<TKV_Path*> hits = getShapesAtPointOrInsideFreePaths(*project.PathList, pickContext(), true,
                                                                          screenXYToReal(false, x, y), false, true);
    // The hits are taken in the order the pick returned them: with hits A, B and C of which B and
    // C are selected, B is the answer.
    for (TKV_Path* s : hits)
        if (s->FSelected) {
            aShape = s;
            return true;
        }
    return false;
}

std::vector<TEdgeDraggingInfo> TfrmKorv::getEdgesAtPoint(TPointF aPoint) const {
    return ::getEdgesAtPoint(*project.PathList, *project.FIntersections, aPoint);
}

std::vector<TPointF> TfrmKorv::getHoverControlPoints(TPointF aPoint, bool& aIsTemplate) const {
    // The free function is told whether an edge or a shape is being dragged, as one flag for both.
    return ::getHoverControlPoints(*project.PathList, newShapeStyle.FPalletList, canvas.view(), aPoint,
                                   dragging.FIsEdgeDragging || dragging.FIsShapeDragging, aIsTemplate);
}

bool TfrmKorv::hitShapeEndpoint(const TKV_Path* aShape, float x, float y, TPointF& aPoint) const {
    return ::hitShapeEndpoint(aShape, canvas.view(), x, y, aPoint);
}

TBezierEditingInfo TfrmKorv::findBezierHandleAt(float x, float y) const {
    return ::findBezierHandleAt(*project.PathList, canvas.view(), x, y);
}

TPointF TfrmKorv::constrainDragPoint(TPointF aFirst, TPointF aCurrent) const {
    // The line tool's state is passed along, so the same two points may be constrained differently
    // while that tool is down.
    return ::constrainDragPoint(aFirst, aCurrent, toolIsDown(TToolKind::Line));
}

// This reads the modifiers last stored in FLastShiftState, not the keyboard, so code that handles
// input must update that field before it asks for a snapped point.
bool TfrmKorv::isCtrlHeld() const { return dragging.FLastShiftState.testFlag(Qt::ControlModifier); }
