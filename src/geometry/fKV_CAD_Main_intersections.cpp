// The main window's side of the intersection upkeep: its drag state decides
// whether the records of a shape are computed now or when the drag ends.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "geometry/uGeometryToolState.h"
#include "geometry/uIntersectionUpkeep.h"

void TfrmKorv::calcIntersectionsOfPath(const TShapeList& aList, TIntersections& aTarget, TKV_Path* aShape) {
    if (!aShape) return;
    TIntersectionUpkeepState state;
    state.IsShapeDragging = dragging.FIsShapeDragging;
    state.IsBezierEditing = bezierHandles.FBezierEditInfo.IsBezierEditing;
    ::calcIntersectionsOfPath(aList, aTarget, *aShape, state);
}

void TfrmKorv::removeIntersectionsOfPath(TIntersections& aList, TKV_Path* aShape) {
    ::removeIntersectionsOfPath(aList, aShape);
}
