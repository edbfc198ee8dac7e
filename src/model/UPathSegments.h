// The straight pieces of an outline as its points stand: what the measuring
// and the crossing code walk without making a list of them first.
#pragma once

#include "platform/TPathData.h"

#include <vector>

// The segments of a list of path points: a move makes its point current, a
// line adds the segment from the current point and makes its point current;
// curve and close entries add nothing (so the edge a close implies is never a
// segment). visit(start, end) for each, in order.
template <class Visit>
void forEachLineSegment(const std::vector<TPathPoint>& points, Visit&& visit) {
    TPointF current;
    for (const TPathPoint& p : points) {
        if (p.Kind == TPathPointKind::MoveTo) {
            current = p.Point;
        } else if (p.Kind == TPathPointKind::LineTo) {
            visit(current, p.Point);
            current = p.Point;
        }
    }
}
