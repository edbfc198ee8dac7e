// Chains and loops of connected shapes (see the header).
#include "geometry/UPathConnection.h"

#include "model/uEllipseGeometry.h"
#include "model/uKVIntersections.h"
#include "platform/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace {

// A chain joint holds when both coordinate differences are at most this (a square, not a circle).
constexpr double kChainJoint = 0.5;
// A loop joint holds when the distance is at most this.
constexpr double kLoopJoint = 0.1;

// The points (0, 0) and (0.5, 0.5) meet, although they lie about 0.71 apart. A NaN coordinate
// meets nothing.
bool meets(TPointF a, TPointF b) {
    return std::fabs(double(a.X) - double(b.X)) <= kChainJoint && std::fabs(double(a.Y) - double(b.Y)) <= kChainJoint;
}

bool isLineBezierOrArc(const TKV_Path& s) {
    return s.FShapeType == ShapeTypes::Line || s.FShapeType == ShapeTypes::Bezier || s.FShapeType == ShapeTypes::Arc;
}

// One attempt of sortIntoChain: its chain and the reversed copies it made.
struct ChainAttempt {
    // Points into the caller's shapes and into copies, so it is valid only while both live.
    std::vector<TKV_Path*> chain;
    std::vector<std::unique_ptr<TKV_Path>> copies;
};

// Grows greedily from shapes[start], at the tail only, taking the first remaining shape that fits
// and never going back on a choice. The result may be shorter than the input, and is empty when
// the starting shape cannot be reversed; sortIntoChain compares the lengths to judge it.
ChainAttempt growChain(const std::vector<TKV_Path*>& shapes, std::size_t start, bool reversed) {
    ChainAttempt attempt;
    TKV_Path* first = shapes[start];
    if (reversed) {
        std::unique_ptr<TKV_Path> copy = createReversedCopy(*first);
        if (!copy) return attempt;
        // The raw pointer is taken before the move; moving the unique_ptr leaves the shape itself
        // where it is, so the pointer stays good.
        first = copy.get();
        attempt.copies.push_back(std::move(copy));
    }
    std::vector<TKV_Path*> remaining = shapes;
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(start));
    attempt.chain.push_back(first);

    while (!remaining.empty()) {
        const TPointF end = attempt.chain.back()->FEndPt;
        bool grown = false;
        for (std::size_t k = 0; k < remaining.size(); ++k) {
            TKV_Path* s = remaining[k];
            TKV_Path* piece = nullptr;
            // The start is tested first, so a shape that fits either way round is used as it is
            // and needs no copy.
            if (meets(s->FStartPt, end)) {
                piece = s;
            } else if (meets(s->FEndPt, end)) {
                std::unique_ptr<TKV_Path> copy = createReversedCopy(*s);
                if (!copy) continue; // cannot run the other way: passed over
                piece = copy.get();
                attempt.copies.push_back(std::move(copy));
            } else {
                continue;
            }
            attempt.chain.push_back(piece);
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(k));
            grown = true;
            // The tail has moved, so the search starts again from the first remaining shape; one
            // passed over earlier may fit now.
            break;
        }
        if (!grown) break;
    }
    return attempt;
}

// A true ellipse's direction at a point of its curve (within kOnLineMmF of
// it, inside an arc's sweep), for a point the segment test cannot place: the
// drawn outline strays from the curve by up to 2.7e-4 of the radius, so the
// exact points the crossing finder gives on a large ellipse lie farther from
// it than that test reaches. The curve's tangent there, turned the way the
// outline runs (as its nearest segment does).
bool ellipseDirectionAt(TKV_Path& s, TPointF p, TPointF& direction) {
    if (!isTrueEllipseShape(s)) return false;
    const TEllipseCurve e = ellipseCurveOf(s, s.FShapeType == ShapeTypes::Arc);
    const TVec2D q = e.nearestPoint(toVec2D(p));
    // Written as a negated comparison so that a NaN distance is refused too.
    if (!(std::hypot(q.x - p.X, q.y - p.Y) <= double(kOnLineMmF))) return false;
    if (!IsPointOnCircularShape(toPointF(q), s)) return false;
    TVec2D t = e.derivativeAt(e.paramOf(q));
    const double tl = std::hypot(t.x, t.y);
    if (!(tl > 0.0)) return false;
    double nearest = std::numeric_limits<double>::infinity();
    TVec2D along;
    TPointF a;
    for (const TPathPoint& pt : s.FData.points()) {
        // Zero-length segments are left out because they have no direction and l2 would be a zero
        // divisor below.
        if (pt.Kind == TPathPointKind::LineTo && !isSamePoint(a, pt.Point, 0.0f)) {
            const TVec2D d = toVec2D(pt.Point) - toVec2D(a);
            const double l2 = dot(d, d);
            // Clamping keeps the foot of the perpendicular on the segment: for (0, 0) to (10, 0)
            // and p at (12, 1), u is 1.2, cut to 1, and the offset is (2, 1).
            const double u = std::clamp(dot(toVec2D(p) - toVec2D(a), d) / l2, 0.0, 1.0);
            const TVec2D off = toVec2D(p) - (toVec2D(a) + d * u);
            if (dot(off, off) < nearest) {
                nearest = dot(off, off);
                along = d;
            }
        }
        a = pt.Point;
    }
    // Still infinite when the outline has no usable segment; then nothing tells which way the
    // tangent should point.
    if (!std::isfinite(nearest)) return false;
    // The tangent follows the curve's parameter, which may run against the outline; a negative dot
    // product with the nearest segment shows that, and the tangent is turned round.
    if (dot(t, along) < 0.0) t = t * -1.0;
    direction = toPointF(t * (1.0 / tl));
    return true;
}

} // namespace

// Swaps the two ends and leaves the source untouched. Gives null for a shape type other than line,
// Bezier or arc, so callers have to test the result.
std::unique_ptr<TKV_Path> createReversedCopy(const TKV_Path& s) {
    if (!isLineBezierOrArc(s)) return nullptr;
    auto copy = std::make_unique<TKV_Path>(s.FPalletIndex, s.FColor, s.FThickness, s.FDash, -1);
    if (s.FShapeType == ShapeTypes::Line) {
        copy->drawLinePath(s.FEndPt, s.FStartPt);
    } else if (s.FShapeType == ShapeTypes::Bezier) {
        // Each handle stays with its end point.
        copy->drawBezierPath(s.FEndPt, s.FBezierCp2, s.FBezierCp1, s.FStartPt);
    } else {
        // An arc's centre is its stored one.
        copy->drawArcPath(s.FCenter, {s.FWidth, s.FHeight}, s.FEndPt, s.FStartPt, -s.FSweepAngle);
    }
    return copy;
}

// Tries each shape as the start, in both directions, and succeeds only when one chain takes in
// every shape. On failure aChain is empty and aCopies is unchanged. On success copies are appended
// to aCopies, which must outlive the pointers in aChain. An empty input succeeds with an empty
// chain.
bool sortIntoChain(const std::vector<TKV_Path*>& aShapes, std::vector<TKV_Path*>& aChain,
                   std::vector<std::unique_ptr<TKV_Path>>& aCopies, TPointF preferStart) {
    aChain.clear();
    const std::size_t n = aShapes.size();
    ChainAttempt best;
    for (std::size_t i = 0; i < n && best.chain.size() < n; ++i) {
        for (bool reversed : {false, true}) {
            ChainAttempt attempt = growChain(aShapes, i, reversed);
            // An equally long chain never replaces the best: earlier attempts win ties.
            if (attempt.chain.size() > best.chain.size()) best = std::move(attempt);
            if (best.chain.size() == n) break;
        }
    }
    if (best.chain.size() < n) return false;

    aChain = best.chain;
    for (auto& c : best.copies) aCopies.push_back(std::move(c));

    // A NaN X in preferStart means that the caller has no preferred start.
    if (!aChain.empty() && !std::isnan(preferStart.X)) {
        const float d0 = calcDistance(aChain.front()->FStartPt, preferStart);
        const float d1 = calcDistance(aChain.back()->FEndPt, preferStart);
        // On a tie the chain keeps its direction, which saves making copies.
        if (d1 < d0) {
            std::vector<std::unique_ptr<TKV_Path>> turned;
            // Reversing the chain means walking it from the back and reversing each piece. The
            // pieces are gathered in turned first, so aChain changes only once all of them have
            // been made.
            for (auto it = aChain.rbegin(); it != aChain.rend(); ++it) {
                std::unique_ptr<TKV_Path> copy = createReversedCopy(**it);
                if (!copy) {
                    turned.clear(); // the chain stays as it was
                    break;
                }
                turned.push_back(std::move(copy));
            }
            if (turned.size() == aChain.size()) {
                // The pointers are read out before the next line moves the copies away and leaves
                // turned holding nulls.
                for (std::size_t k = 0; k < turned.size(); ++k) aChain[k] = turned[k].get();
                for (auto& c : turned) aCopies.push_back(std::move(c));
            }
        }
    }
    return true;
}

// Works per end, not per shape: a shape whose two ends both lie at the point is listed twice.
// getClosedLoopOfShape relies on this when it counts ends.
std::vector<TKV_Path*> getShapesWithEndpointAt(const TShapeList& document, TPointF aPoint) {
    std::vector<TKV_Path*> result;
    for (TKV_Path* s : document) {
        if (!isLineBezierOrArc(*s)) continue;
        for (TPointF end : {s->FStartPt, s->FEndPt})
            if (double(calcDistance(end, aPoint)) <= kLoopJoint) result.push_back(s);
    }
    return result;
}

// Spreads out from both ends of aShape, joint by joint, and gives an empty list as soon as one
// joint fails. The shapes come in the order they are found, which is not the order of a walk round
// the loop.
std::vector<TKV_Path*> getClosedLoopOfShape(const TShapeList& document, TKV_Path* aShape) {
    std::vector<TKV_Path*> result;
    if (!aShape) return result;
    const QString& type = aShape->FShapeType;
    if (type != ShapeTypes::Bezier && type != ShapeTypes::Line && type != ShapeTypes::Ellipse &&
        type != ShapeTypes::Arc)
        return result;

    std::deque<TPointF> queue{aShape->FStartPt, aShape->FEndPt};
    result.push_back(aShape);
    while (!queue.empty()) {
        const TPointF p = queue.front();
        queue.pop_front();
        const std::vector<TKV_Path*> atPoint = getShapesWithEndpointAt(document, p);
        // A joint of a loop has exactly two ends: one is an open end, three a branch. A single
        // curve closed on itself supplies both ends and passes alone.
        if (atPoint.size() != 2) {
            result.clear(); // an open end or a branch
            return result;
        }
        for (TKV_Path* s : atPoint) {
            // Skipping shapes already taken is what ends the search, as each shape queues its ends
            // just once.
            if (std::find(result.begin(), result.end(), s) != result.end()) continue;
            // The comparison is exact, so an end lying slightly off p is queued as well and its
            // joint is checked from that position too.
            if (!isSamePoint(s->FStartPt, p, 0.0f)) queue.push_back(s->FStartPt);
            if (!isSamePoint(s->FEndPt, p, 0.0f)) queue.push_back(s->FEndPt);
            result.push_back(s);
        }
    }
    return result;
}

// Gives a rectangle of zeros when no shape has control points; a shape without them is passed
// over, outline included.
TRectF calcBoundaryOfShapes(const std::vector<TKV_Path*>& aShapes) {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool first = true;
    for (TKV_Path* s : aShapes) {
        TPointFArray pts = s->getControlPoints(false, false, false);
        if (pts.empty()) continue;
        // The box starts at a real point; starting from zero would stretch it to the origin.
        if (first) {
            left = right = pts.front().X;
            top = bottom = pts.front().Y;
            first = false;
        }
        if (s->FShapeType != ShapeTypes::Line) {
            for (const TPathPoint& p : s->FData.points())
                if (p.Kind == TPathPointKind::LineTo || p.Kind == TPathPointKind::CurveTo) pts.push_back(p.Point);
        }
        for (TPointF p : pts) {
            // left never exceeds right, so a point that lowers left cannot also raise right, and
            // else is enough. The same holds for top and bottom.
            if (p.X < left) left = p.X;
            else if (p.X > right) right = p.X;
            if (p.Y < top) top = p.Y;
            else if (p.Y > bottom) bottom = p.Y;
        }
    }
    return {left, top, right, bottom};
}

// Looks through the drawn segments first and turns to the exact ellipses only when none holds the
// point. The direction has unit length and runs the way the shape is drawn. When nothing is found,
// aDirection and aShape keep their old values.
bool findSegmentDirectionAtPoint(const std::vector<TKV_Path*>& aShapes, TPointF aPoint, TPointF& aDirection,
                                 TKV_Path*& aShape) {
    double best = 2147483648.0;
    TKV_Path* bestShape = nullptr;
    TPointF bestA, bestB;
    for (TKV_Path* s : aShapes) {
        TPointF a;
        for (const TPathPoint& p : s->FData.points()) {
            if (p.Kind == TPathPointKind::MoveTo) {
                a = p.Point;
            } else if (p.Kind == TPathPointKind::LineTo) {
                const TPointF b = p.Point;
                if (isSamePoint(a, b, 0.0f)) continue;
                float cross = 0.0f;
                // The smallest cross value wins among the segments that hold the point; on a tie
                // the earlier one stays.
                if (isPointOnSegment(a, b, aPoint, cross, kOnLineMmF) && double(cross) < best) {
                    best = cross;
                    bestShape = s;
                    bestA = a;
                    bestB = b;
                }
                a = b;
            }
        }
    }
    if (!bestShape) {
        for (TKV_Path* s : aShapes) {
            TPointF direction;
            // The first ellipse that accepts the point is taken, so the order of aShapes decides
            // between several.
            if (s && ellipseDirectionAt(*s, aPoint, direction)) {
                aDirection = direction;
                aShape = s;
                return true;
            }
        }
        return false;
    }
    aDirection = calcUnitVector(bestA, bestB);
    aShape = bestShape;
    return true;
}
