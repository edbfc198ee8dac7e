// The main window's side of the intersection upkeep: its drag state decides
// whether the records of a shape are computed now or when the drag ends.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "geometry/uGeometryToolState.h"
#include "geometry/uIntersectionUpkeep.h"

#include <algorithm>

// Keeps intersection records in step with the shapes by passing the drag and Bezier edit state to
// the computation, along with the list that collects the ids put off. finishDeferredUpkeep works
// that list off once neither is running, and a new calculation first tries to do so.
void TfrmKorv::calcIntersectionsOfPath(const TShapeList& aList, TIntersections& aTarget, TKV_Path* aShape) {
    if (!aShape) return;
    if (!dragging.FDeferredUpkeep.empty()) finishDeferredUpkeep();
    TIntersectionUpkeepState state;
    state.IsShapeDragging = dragging.FIsShapeDragging;
    state.Deferred = &dragging.FDeferredUpkeep;
    state.IsBezierEditing = bezierHandles.FBezierEditInfo.IsBezierEditing;
    ::calcIntersectionsOfPath(aList, aTarget, *aShape, state);
}

void TfrmKorv::finishDeferredUpkeep() {
    if (dragging.FIsShapeDragging || bezierHandles.FBezierEditInfo.IsBezierEditing) return;
    std::vector<int> ids;
    ids.swap(dragging.FDeferredUpkeep);
    // Sorting puts equal ids side by side, as std::unique needs: 7, 3, 7 becomes 3, 7, and each
    // shape is recomputed once.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // An id whose shape has since gone is skipped. Old records go first so that none stands twice.
    for (int id : ids)
        if (TKV_Path* s = project.PathList->findShapeByID(id)) {
            ::removeIntersectionsOfPath(*project.FIntersections, s);
            ::calcIntersectionsOfPath(*project.PathList, *project.FIntersections, *s);
        }
}

void TfrmKorv::removeIntersectionsOfPath(TIntersections& aList, TKV_Path* aShape) {
    ::removeIntersectionsOfPath(aList, aShape);
}
