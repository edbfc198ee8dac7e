// The main window's drags of end points and of the selection: keeps the drag
// state in its fields, lets uShapeDragging compute the points and moves, and
// applies them with the intersection upkeep and one undo step.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uDrawingTools.h"
#include "editing/uSelection.h"
#include "editing/uShapeDragging.h"
#include "editing/uSnapping.h"
#include "io/uBackdropTool.h"

void TfrmKorv::freeEdgeDragInfos(std::vector<TEdgeDraggingInfo>& aList) {
    aList.clear();
    drawingClicks.FSnapPoints.clear();
}

bool TfrmKorv::collectEdgeDragTargets(std::vector<TEdgeDraggingInfo>& aList, bool aWithEllipses, float x, float y) {
    freeEdgeDragInfos(aList);
    TEdgeGrab grab = ::collectEdgeDragTargets(*project.PathList, canvas.view(), aWithEllipses, x, y);
    aList = std::move(grab.Infos);
    if (grab.StartsShapeDrag) dragging.FIsShapeDragging = true;
    if (grab.CentreGrabbed) {
        drawingClicks.FRotationCenter = grab.Centre;
        drawingClicks.FIsRotationCenterSpecified = true;
    }
    return !aList.empty();
}

TEdgeDragPoints TfrmKorv::getEdgeDragPoints(const TKV_Path& aShape) const {
    TEdgeDragInput in;
    in.EdgeDragging = dragging.FIsEdgeDragging;
    in.Ctrl = isCtrlHeld();
    in.Shift = dragging.FLastShiftState.testFlag(Qt::ShiftModifier);
    in.Mouse =
        (dragging.FStickyExists && !in.Ctrl) ? dragging.FStickyPoint : screenToReal(paintCache.FLastMousePos, false);
    return ::getEdgeDragPoints(aShape, dragging.FDraggingEdges, in, canvas.view());
}

void TfrmKorv::finishEdgeDrag() {
    // Only shapes the document still holds (a replaced document drops the drag).
    std::erase_if(dragging.FDraggingEdges, [this](const TEdgeDraggingInfo& e) {
        return !e.FKVPath || project.PathList->indexOf(e.FKVPath) < 0;
    });
    if (dragging.FDraggingEdges.empty()) return;
    std::vector<TKV_Path*> dragged;
    for (const TEdgeDraggingInfo& e : dragging.FDraggingEdges) dragged.push_back(e.FKVPath);
    const TSelectionFingerprint before = calcOutlineFingerprint(dragged);
    for (const TEdgeDraggingInfo& e : dragging.FDraggingEdges)
        removeIntersectionsOfPath(*project.FIntersections, e.FKVPath);
    // Every point is taken before any shape changes, so that shapes sharing
    // the grabbed joint all land on the same point.
    std::vector<TEdgeDragPoints> points;
    for (const TEdgeDraggingInfo& e : dragging.FDraggingEdges) points.push_back(getEdgeDragPoints(*e.FKVPath));
    const bool shift = dragging.FLastShiftState.testFlag(Qt::ShiftModifier);
    for (size_t i = 0; i < dragging.FDraggingEdges.size(); ++i) {
        TKV_Path* s = dragging.FDraggingEdges[i].FKVPath;
        applyEdgeDragToShape(*s, points[i], shift);
        // Mandala members get their records in the pass that rebuilds their copies.
        if (s->FMandalaID > 0)
            updateMandalaReplicas(s, true);
        else
            calcIntersectionsOfPath(*project.PathList, *project.FIntersections, s);
        showShapeInfo(s);
    }
    invalidateGroupBoundsOf(getAllSelectedShapes(*project.PathList));
    // A drag that brought the ends back where they were changed nothing.
    if (calcOutlineFingerprint(dragged) != before) saveUndoSnapshot(QStringLiteral("L33814"));
}

void TfrmKorv::chooseDragSnapOrigin(const std::vector<TKV_Path*>& aHits) {
    const std::optional<TPointF> origin = ::chooseDragSnapOrigin(aHits, screenToReal(paintCache.FLastMousePos, true));
    if (!origin) return;
    drawingClicks.FRotationCenter = *origin;
    drawingClicks.FIsRotationCenterSpecified = true;
}

std::vector<float> TfrmKorv::calcSelectionFingerprint() const { return ::calcSelectionFingerprint(*project.PathList); }

void TfrmKorv::dragSelectedShapes(Qt::KeyboardModifiers aShift, float x, float y) {
    TShapeDragState state;
    state.FirstMousePos = dragging.FFirstMousePos;
    state.LastMousePos = paintCache.FLastMousePos;
    state.CummulativeShiftDistance = dragging.FCummulativeShiftDistance;
    state.DragSnapValid = dragging.FDragSnapValid;
    state.DragSnapRawOrigin = dragging.FDragSnapRawOrigin;
    state.RotationCenterSpecified = drawingClicks.FIsRotationCenterSpecified;
    state.RotationCenter = drawingClicks.FRotationCenter;
    const TShapeDragMove move = dragSelectedShapesStep(
        snapContext(), state, aShift.testFlag(Qt::ShiftModifier), x, y,
        [this](TKV_Path& circle) { return snapCircleTangentToLine(circle); });
    dragging.FCummulativeShiftDistance = state.CummulativeShiftDistance;
    dragging.FDragSnapRawOrigin = state.DragSnapRawOrigin;
    drawingClicks.FRotationCenter = state.RotationCenter;
    for (TKV_Path* s : getSelectedShapes(false, false)) moveShapeBy(s, move.Delta, false);
    invalidateSelectedGroupBounds();
}

void TfrmKorv::moveDraggedBackdrop(TPointF aDelta) {
    if (!backdropTool.FDraggingBackdrop) return;
    // Unless Ctrl is held the pivot snaps: to a point of the drawing within
    // 5 px, else (with the grid shown) to the nearest grid point.
    TBackdropPivotSnap snap;
    if (!isCtrlHeld())
        snap = [this](TPointF pivot) -> std::optional<TPointF> {
            const TPointF at = canvas.view().realToScreen(pivot);
            TPointF found;
            if (findSnapPoint(false, found, false, at.X, at.Y, 5.0f)) return found;
            if (canvas.FShowGrid && paintCache.FGridTick > 0.0f) return nearestGridPoint(pivot, paintCache.FGridTick);
            return std::nullopt;
        };
    moveBackdropBy(*backdropTool.FDraggingBackdrop, backdropTool.FBackDropOrgTopLeft, aDelta, snap);
    repaintCanvas();
}
