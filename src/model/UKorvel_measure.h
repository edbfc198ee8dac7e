// Many questions along one outline at once: the segment under each of many
// points, and the length walked from one segment to every other. The answers
// are those of TKV_Path::isOnPath and TKV_Path::calcLengthBetween, asked
// once per point; tools that test many points on one shape (the trim tool's
// cut candidates) use these so their work grows with the points, not with
// points times segments.
#pragma once

#include "model/UKorvel.h"

#include <vector>

// The segments near a point, for many points: a tree of the segments' boxes,
// each grown by a reach (and by the rounding margin isOnPath allows), so a
// point is told every segment within that reach of it, and a few more.
// Segments of no length are never told.
// Cost: O(p log p) to build for p segments, O(log p) plus the answer per point.
class TSegmentBoxIndex {
public:
    TSegmentBoxIndex(const std::vector<TRectF>& aSegments, float aReach);
    // The indices of the segments whose grown box holds aPoint, ascending.
    void near(TPointF aPoint, std::vector<int>& aOut) const;

private:
    struct Box {
        double MinX, MinY, MaxX, MaxY;
        int Index;
    };
    struct Node {
        Box Bounds;
        std::size_t First = 0, Last = 0;  // a leaf's boxes
        std::size_t Left = 0, Right = 0;  // children; 0 for a leaf (the root is no one's child)
    };
    static constexpr std::size_t kLeafBoxes = 8;
    std::size_t build(std::size_t first, std::size_t last);

    std::vector<Box> FBoxes;
    std::vector<int> FAlways;
    std::vector<Node> FNodes;
    mutable std::vector<std::size_t> FStack;
};

// isOnPath(points[i], ..., threshold) for every point: the segment index, or
// -1 where no segment matches.
// Cost: O((p + m) log p) for p segments and m points, plus the segments near each point.
std::vector<int> segmentsUnderPoints(const TKV_Path& aShape, const std::vector<TPointF>& aPoints, float aThreshold);

// calcLengthBetween(fromIndex, i, direction) for every segment index i of the
// shape's outline, by one walk that adds the same lengths in the same order.
// Cost: O(p), one segment list.
std::vector<float> lengthsBetweenFrom(const TKV_Path& aShape, int aFromIndex, int aDirection);
