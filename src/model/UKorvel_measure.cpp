// TKV_Path measurement along the outline: segments, lengths, the segment
// under a point, the direction at the start and the nearest point of a Bezier
// curve; and the perpendicular foot of a point on a line shape.
#include "model/UKorvel_measure.h"
#include "model/UPathSegments.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Every length and hit test along an outline is measured at this flatness.
constexpr float kMeasureTolerance = 0.25f;
// "Nothing found yet" of the searches below, as the program has always used it.
constexpr float kNoneYet = 2147483648.0f;
// Tolerance of the point-on-outline test inside the length routines.
constexpr float kOnPathTolerance = 0.1f;

bool hasCurve(const TPathData& path) {
    for (const TPathPoint& p : path.points())
        if (p.Kind == TPathPointKind::CurveTo) return true;
    return false;
}

// The segments of the outline flattened at the measuring tolerance. An
// outline without curves is the same flattened, so it is read in place and
// only outlines with curves pay for a flattened copy.
template <class Visit>
void forEachMeasuredSegment(const TPathData& path, Visit&& visit) {
    if (!hasCurve(path)) {
        forEachLineSegment(path.points(), visit);
        return;
    }
    const TPathData flat = path.flattened(kMeasureTolerance);
    forEachLineSegment(flat.points(), visit);
}

TPointF startOf(const TRectF& segment) { return {segment.Left, segment.Top}; }
TPointF endOf(const TRectF& segment) { return {segment.Right, segment.Bottom}; }
float lengthOf(const TRectF& segment) { return calcDistance(startOf(segment), endOf(segment)); }

// The segment-under-a-point rule of isOnPath, fed one segment at a time.
class SegmentUnderPoint {
public:
    SegmentUnderPoint(TPointF point, float threshold) : FPoint(point), FThreshold(threshold) {}

    void offer(int index, TPointF st, TPointF ed) {
        // Length exactly 0 (the distance of two different singles never rounds to 0).
        if (st.X == ed.X && st.Y == ed.Y) return;
        if (beyondBox(st, ed)) return;
        float cross = 0.0f;
        // The smallest signed cross product wins, not the smallest distance;
        // on a tie the earlier segment stays.
        if (isPointOnSegment(st, ed, FPoint, cross, FThreshold) && cross < FBest) {
            FBest = cross;
            FIndex = index;
        }
    }
    // -1 when no segment matched.
    int index() const { return FIndex; }

private:
    // Cheap rejection before the exact test, which costs two square roots: a
    // point the test accepts lies within the threshold of the segment, so
    // within its box grown by the threshold. The margin is a little wider
    // than that to cover the test's own rounding; a NaN threshold rejects
    // nothing here.
    bool beyondBox(TPointF st, TPointF ed) const {
        const double dx = std::fabs(double(ed.X) - st.X);
        const double dy = std::fabs(double(ed.Y) - st.Y);
        const double margin = double(FThreshold) * 1.001 + (dx + dy) * 1e-5 + 1e-6;
        const double x = FPoint.X;
        const double y = FPoint.Y;
        return x < std::min(st.X, ed.X) - margin || x > std::max(st.X, ed.X) + margin ||
               y < std::min(st.Y, ed.Y) - margin || y > std::max(st.Y, ed.Y) + margin;
    }

    TPointF FPoint;
    float FThreshold;
    float FBest = kNoneYet;
    int FIndex = -1;
};

int segmentUnderPoint(const std::vector<TRectF>& segments, TPointF point, float threshold) {
    SegmentUnderPoint pick(point, threshold);
    for (std::size_t i = 0; i < segments.size(); ++i)
        pick.offer(static_cast<int>(i), startOf(segments[i]), endOf(segments[i]));
    return pick.index();
}

TPointF toPoint(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

} // namespace

// ---- Segments and lengths -----------------------------------------------------------

std::vector<TRectF> TKV_Path::getIntervals(bool DoReverse) const {
    std::vector<TRectF> segments;
    segments.reserve(static_cast<std::size_t>(FData.count()));
    forEachMeasuredSegment(FData, [&segments](TPointF st, TPointF ed) { segments.emplace_back(st, ed); });
    if (DoReverse) {
        std::reverse(segments.begin(), segments.end());
        for (TRectF& s : segments) s = TRectF(endOf(s), startOf(s));
    }
    return segments;
}

std::vector<TPathInterval> TKV_Path::getIntervalsFast(bool DoReverse) const {
    std::vector<TPathInterval> segments;
    segments.reserve(static_cast<std::size_t>(FData.count()));
    forEachLineSegment(FData.points(), [&segments](TPointF st, TPointF ed) { segments.push_back({st, ed}); });
    if (DoReverse) {
        std::reverse(segments.begin(), segments.end());
        for (TPathInterval& s : segments) std::swap(s.St, s.Ed);
    }
    return segments;
}

float TKV_Path::calcTotalLength() const {
    float total = 0.0f;
    forEachMeasuredSegment(FData, [&total](TPointF st, TPointF ed) { total += calcDistance(st, ed); });
    return total;
}

bool TKV_Path::isOnPath(TPointF rp, int& intervalIdx, float Threshold) const {
    SegmentUnderPoint pick(rp, Threshold);
    int index = 0;
    forEachMeasuredSegment(FData, [&](TPointF st, TPointF ed) { pick.offer(index++, st, ed); });
    if (pick.index() < 0) return false;
    intervalIdx = pick.index();
    return true;
}

float TKV_Path::calcLengthFromAPoint(TPointF fromPt, int direction) const {
    // One list serves both the search for the point's segment and the sum.
    const std::vector<TRectF> segments = getIntervals(false);
    const int idx = segmentUnderPoint(segments, fromPt, kOnPathTolerance);
    if (idx < 0) return 0.0f;
    // Any direction other than forward counts as backward, so the walk always
    // moves and ends.
    const int step = direction > 0 ? 1 : -1;
    const TRectF& under = segments[static_cast<std::size_t>(idx)];
    float result = calcDistance(fromPt, step > 0 ? endOf(under) : startOf(under));
    const int count = static_cast<int>(segments.size());
    for (int i = idx + step; i >= 0 && i < count; i += step) result += lengthOf(segments[static_cast<std::size_t>(i)]);
    return result;
}

float TKV_Path::calcLengthBetween(int fromIndex, int toIndex, int direction) const {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // A walk that does not move reaches only its own segment.
    if (direction == 0 && fromIndex != toIndex) return kNaN;
    const int step = direction >= 0 ? 1 : -1;
    const bool passesEnd = (fromIndex < toIndex && step < 0) || (fromIndex > toIndex && step > 0);
    // Only an ellipse is closed, so only its walk may wrap round.
    if (passesEnd && FShapeType != ShapeTypes::Ellipse) return kNaN;

    const std::vector<TRectF> segments = getIntervals(false);
    const int count = static_cast<int>(segments.size());
    float result = 0.0f;
    int i = fromIndex;
    auto walk = [&]() {
        for (; i >= 0 && i < count; i += step) {
            result += lengthOf(segments[static_cast<std::size_t>(i)]);
            if (i == toIndex) return true;
        }
        return false;
    };
    if (!walk()) {
        i = step > 0 ? 0 : count - 1;
        walk();
    }
    return result;
}

// ---- Segments near points ---------------------------------------------------------

TSegmentBoxIndex::TSegmentBoxIndex(const std::vector<TRectF>& aSegments, float aReach) {
    FBoxes.reserve(aSegments.size());
    for (std::size_t i = 0; i < aSegments.size(); ++i) {
        const TPointF st = startOf(aSegments[i]);
        const TPointF ed = endOf(aSegments[i]);
        if (st.X == ed.X && st.Y == ed.Y) continue;  // never matches
        // The margin of beyondBox in the isOnPath rule.
        const double dx = std::fabs(double(ed.X) - st.X);
        const double dy = std::fabs(double(ed.Y) - st.Y);
        const double margin = double(aReach) * 1.001 + (dx + dy) * 1e-5 + 1e-6;
        Box b{std::min(st.X, ed.X) - margin, std::min(st.Y, ed.Y) - margin, std::max(st.X, ed.X) + margin,
              std::max(st.Y, ed.Y) + margin, static_cast<int>(i)};
        // A box that is no number everywhere lets every point through, as beyondBox does.
        if (!(std::isfinite(b.MinX) && std::isfinite(b.MinY) && std::isfinite(b.MaxX) && std::isfinite(b.MaxY)))
            FAlways.push_back(b.Index);
        else
            FBoxes.push_back(b);
    }
    if (!FBoxes.empty()) build(0, FBoxes.size());
}

void TSegmentBoxIndex::near(TPointF aPoint, std::vector<int>& aOut) const {
    aOut.assign(FAlways.begin(), FAlways.end());
    if (!FNodes.empty()) {
        const double x = aPoint.X;
        const double y = aPoint.Y;
        FStack.assign(1, 0);
        while (!FStack.empty()) {
            const Node& n = FNodes[FStack.back()];
            FStack.pop_back();
            if (x < n.Bounds.MinX || x > n.Bounds.MaxX || y < n.Bounds.MinY || y > n.Bounds.MaxY) continue;
            if (n.Left == 0) {
                for (std::size_t k = n.First; k < n.Last; ++k) {
                    const Box& b = FBoxes[k];
                    if (!(x < b.MinX || x > b.MaxX || y < b.MinY || y > b.MaxY)) aOut.push_back(b.Index);
                }
            } else {
                FStack.push_back(n.Left);
                FStack.push_back(n.Right);
            }
        }
    }
    std::sort(aOut.begin(), aOut.end());
}

std::size_t TSegmentBoxIndex::build(std::size_t first, std::size_t last) {
    const std::size_t at = FNodes.size();
    FNodes.push_back({});
    Box all{FBoxes[first].MinX, FBoxes[first].MinY, FBoxes[first].MaxX, FBoxes[first].MaxY, 0};
    for (std::size_t k = first + 1; k < last; ++k) {
        all.MinX = std::min(all.MinX, FBoxes[k].MinX);
        all.MinY = std::min(all.MinY, FBoxes[k].MinY);
        all.MaxX = std::max(all.MaxX, FBoxes[k].MaxX);
        all.MaxY = std::max(all.MaxY, FBoxes[k].MaxY);
    }
    FNodes[at].Bounds = all;
    if (last - first <= kLeafBoxes) {
        FNodes[at].First = first;
        FNodes[at].Last = last;
        return at;
    }
    // Split at the median of the box centres along the longer side.
    const bool alongX = all.MaxX - all.MinX >= all.MaxY - all.MinY;
    const std::size_t middle = first + (last - first) / 2;
    std::nth_element(FBoxes.begin() + std::ptrdiff_t(first), FBoxes.begin() + std::ptrdiff_t(middle),
                     FBoxes.begin() + std::ptrdiff_t(last), [alongX](const Box& a, const Box& b) {
                         return alongX ? a.MinX + a.MaxX < b.MinX + b.MaxX : a.MinY + a.MaxY < b.MinY + b.MaxY;
                     });
    const std::size_t left = build(first, middle);
    const std::size_t right = build(middle, last);
    FNodes[at].Left = left;
    FNodes[at].Right = right;
    return at;
}

std::vector<int> segmentsUnderPoints(const TKV_Path& aShape, const std::vector<TPointF>& aPoints, float aThreshold) {
    const std::vector<TRectF> segments = aShape.getIntervals(false);
    std::vector<int> result(aPoints.size(), -1);
    if (!std::isfinite(aThreshold)) {
        // A threshold that is no number lets beyondBox pass every segment.
        for (std::size_t i = 0; i < aPoints.size(); ++i) result[i] = segmentUnderPoint(segments, aPoints[i], aThreshold);
        return result;
    }
    const TSegmentBoxIndex tree(segments, aThreshold);
    std::vector<int> near;
    for (std::size_t i = 0; i < aPoints.size(); ++i) {
        tree.near(aPoints[i], near);
        // Offered in index order, as isOnPath offers them.
        SegmentUnderPoint pick(aPoints[i], aThreshold);
        for (int k : near) pick.offer(k, startOf(segments[std::size_t(k)]), endOf(segments[std::size_t(k)]));
        result[i] = pick.index();
    }
    return result;
}

std::vector<float> lengthsBetweenFrom(const TKV_Path& aShape, int aFromIndex, int aDirection) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const std::vector<TRectF> segments = aShape.getIntervals(false);
    const int count = static_cast<int>(segments.size());
    std::vector<float> result(segments.size(), kNaN);
    const int step = aDirection >= 0 ? 1 : -1;
    const bool wraps = aShape.FShapeType == ShapeTypes::Ellipse;
    // calcLengthBetween walks from the start segment on, and from the other
    // end when the target was not on the way; each target's sum is the walk's
    // sum when it first reaches it.
    float sum = 0.0f;
    std::vector<char> seen(segments.size(), 0);
    auto visit = [&](int i) {
        sum += lengthOf(segments[std::size_t(i)]);
        if (!seen[std::size_t(i)]) {
            seen[std::size_t(i)] = 1;
            result[std::size_t(i)] = sum;
        }
    };
    int i = aFromIndex;
    for (; i >= 0 && i < count; i += step) visit(i);
    for (i = step > 0 ? 0 : count - 1; i >= 0 && i < count && !seen[std::size_t(i)]; i += step) visit(i);
    // The targets it never walks to: a walk that does not move, and (except
    // round an ellipse) a target the other way.
    for (int to = 0; to < count; ++to) {
        const bool passesEnd = (aFromIndex < to && step < 0) || (aFromIndex > to && step > 0);
        if ((aDirection == 0 && aFromIndex != to) || (passesEnd && !wraps)) result[std::size_t(to)] = kNaN;
    }
    return result;
}

void TKV_Path::getFirstTwoPoints(TPointF& pt1, TPointF& pt2) const {
    pt1 = {};
    pt2 = {};
    bool startSeen = false;
    for (const TPathPoint& p : FData.points()) {
        if (p.Kind == TPathPointKind::MoveTo) {
            pt1 = p.Point;
            startSeen = true;
        } else if (startSeen && p.Kind != TPathPointKind::Close && p.Point != pt1) {
            // A close carries no new point (only a record of the figure's
            // start, which transforms leave as it was).
            pt2 = p.Point;
            return;
        }
    }
}

// ---- Nearest point of a Bezier shape -------------------------------------------------------

TPointF TKV_Path::calcShapeBezierPoint(float t) const {
    const long double u = t;
    const long double v = 1.0L - u;
    const long double k0 = v * v * v;
    const long double k1 = 3.0L * u * v * v;
    const long double k2 = 3.0L * u * u * v;
    const long double k3 = u * u * u;
    const long double x = k0 * FStartPt.X + k1 * FBezierCp1.X + k2 * FBezierCp2.X + k3 * FEndPt.X;
    const long double y = k0 * FStartPt.Y + k1 * FBezierCp1.Y + k2 * FBezierCp2.Y + k3 * FEndPt.Y;
    return {static_cast<float>(x), static_cast<float>(y)};
}

float TKV_Path::findNearestBezierT(TPointF pt, TPointF& ActualPt) const {
    constexpr int kSteps = 10000;
    float best = kNoneYet;
    float bestT = 0.0f;
    // t is summed step by step in extended precision; the count, not a
    // comparison with 1, fixes the 10,001 samples so the last one is t = 1.
    long double t = 0.0L;
    for (int k = 0; k <= kSteps; ++k, t += 0.0001L) {
        const float ts = static_cast<float>(t);
        const TPointF p = calcShapeBezierPoint(ts);
        const float d = calcDistance(pt, p);
        if (k == 0 || d < best) {
            best = d;
            bestT = ts;
            ActualPt = p;
        }
    }
    return bestT;
}

// ---- Perpendicular foot --------------------------------------------------------------------

bool calcPerpendicularFoot(TPointF point, const TKV_Path& line, TPointF& normal, float& distance, TPointF& foot) {
    const TPointF st = line.FStartPt;
    const TPointF ep = line.FEndPt;
    const float length = calcDistance(st, ep);
    if (length == 0.0f) {
        // The "line" is a single point: it is its own foot, and no segment of
        // the outline can hold it.
        foot = st;
        distance = calcDistance(point, st);
        normal = calcUnitVector(point, st);
        return false;
    }
    const TPointF n = calcPerpendicularVector(calcUnitVector(st, ep), false);
    distance = calcTriangleHeight(calcDistance(point, st), calcDistance(point, ep), length);
    const double d = distance;
    const TPointF plus = toPoint(point.X + n.X * d, point.Y + n.Y * d);
    const TPointF minus = toPoint(point.X - n.X * d, point.Y - n.Y * d);
    // The candidate off the line lies farther from every point of the line,
    // the start point included.
    if (calcDistance(st, minus) > calcDistance(st, plus)) {
        foot = plus;
        normal = n;
    } else {
        foot = minus;
        normal = -n;
    }
    int segment = 0;
    return line.isOnPath(foot, segment, kOnPathTolerance);
}
