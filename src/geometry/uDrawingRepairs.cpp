// Rounding of line ends and redrawing of stale Bezier outlines.
#include "geometry/uDrawingRepairs.h"

#include "model/UKorvel_geometry.h"
#include "platform/Tolerances.h"

bool roundLineEndpoints(TKV_Path& shape) {
    if (shape.FShapeType != ShapeTypes::Line) return false;
    const bool freeAngle = shape.FIsFreeAngle;
    const TPointF start = roundPointToTenThousandth(shape.FStartPt);
    const TPointF end = roundPointToTenThousandth(shape.FEndPt);
    const TPointF middle{static_cast<float>((double(start.X) + end.X) / 2.0),
                         static_cast<float>((double(start.Y) + end.Y) / 2.0)};
    shape.setField(shape.FCenter, roundPointToTenThousandth(middle));
    // Every undo step runs this over the whole drawing: a line already on the
    // grid whose outline is exactly its two ends keeps outline and cached box.
    const TPathData& d = shape.FData;
    if (start.identicalTo(shape.FStartPt) && end.identicalTo(shape.FEndPt) && d.count() == 2 &&
        d.kind(0) == TPathPointKind::MoveTo && d.kind(1) == TPathPointKind::LineTo && d.point(0).identicalTo(start) &&
        d.point(1).identicalTo(end))
        return false;
    shape.drawLinePath(start, end);
    shape.setField(shape.FIsFreeAngle, freeAngle);
    return true;
}

int rebuildStaleBezierPaths(const TShapeList& document, TIntersections& intersections,
                            const TIntersectionUpkeepState& state) {
    int count = 0;
    for (TKV_Path* shape : document) {
        if (shape->FShapeType != ShapeTypes::Bezier || shape->FData.isEmpty()) continue;
        const TPointF first = shape->FData.point(0);
        const TPointF last = shape->FData.lastPoint();
        // The tolerance is the exact decimal, compared in double.
        if (double(calcDistance(shape->FStartPt, first)) <= kSamePointMm &&
            double(calcDistance(shape->FEndPt, last)) <= kSamePointMm)
            continue;
        removeIntersectionsOfPath(intersections, shape);
        shape->drawBezierPath(shape->FStartPt, shape->FBezierCp1, shape->FBezierCp2, shape->FEndPt);
        calcIntersectionsOfPath(document, intersections, *shape, state);
        ++count;
    }
    return count;
}
