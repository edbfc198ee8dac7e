// TKV_Path control points, the cached bounding box and the centre getter.
#include "model/UKorvel.h"

#include "model/uBezierArcLength.h"

#include <cmath>

namespace {

// Every outline point in path order: a move only when a line or curve follows
// it before the next move; each line's end; each curve's handles and end.
void appendEachPathPoint(const TPathData& path, TPointFArray& out) {
    const auto& pts = path.points();
    out.reserve(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        switch (pts[i].Kind) {
        case TPathPointKind::MoveTo: {
            // The search runs to the next move: in move, move, line the first move is dropped and
            // the second kept, so a stray pen position cannot stretch the bounding box. A Close
            // does not end the search.
            bool followed = false;
            for (std::size_t j = i + 1; j < pts.size() && pts[j].Kind != TPathPointKind::MoveTo; ++j)
                if (pts[j].Kind == TPathPointKind::LineTo || pts[j].Kind == TPathPointKind::CurveTo) {
                    followed = true;
                    break;
                }
            if (followed) out.push_back(pts[i].Point);
            break;
        }
        case TPathPointKind::LineTo:
        case TPathPointKind::CurveTo:
            out.push_back(pts[i].Point);
            break;
        case TPathPointKind::Close:
            break;
        }
    }
}

// Weighted mean of two points, computed in double; the divisor must equal ka + kb. Weights 3 and 1
// over 4 land a quarter of the way from a to b: X values 0 and 8 give (0 * 3 + 8 * 1) / 4 = 2.
TPointF mix(TPointF a, float ka, TPointF b, float kb, float divisor) {
    return {static_cast<float>((double(a.X) * ka + double(b.X) * kb) / divisor),
            static_cast<float>((double(a.Y) * ka + double(b.Y) * kb) / divisor)};
}

} // namespace

TPointFArray TKV_Path::getControlPoints(bool IncludeCenterForArc, bool forceEachPathPoints, bool DoBezierQuaters) {
    TPointFArray result;
    auto appendPoint = [&result](TPointF p) { result.push_back(p); };

    // Must come before the shape types: getBoundary calls with this flag set and the last branch
    // below calls getBoundary, so this early return is what ends the recursion.
    if (forceEachPathPoints) {
        appendEachPathPoint(FData, result);
        return result;
    }

    const TPointF c = FCenter;
    const float w = FWidth;
    const float h = FHeight;

    if (FShapeType == ShapeTypes::Ellipse) {
        if (std::fabs(double(w) - double(h)) <= 0.001) {
            // A circle: the top point, then clockwise every 45 degrees, then the centre.
            const float q = static_cast<float>((double(w) / 2.0) / std::sqrt(2.0));
            // Width is the diameter here, and the diagonal points lie radius / sqrt(2) off in X
            // and Y: a width of 10 gives q of about 3.54.
            appendPoint({c.X, c.Y - h / 2.0f});
            appendPoint(c + TPointF(q, -q));
            appendPoint({c.X + w / 2.0f, c.Y});
            appendPoint(c + TPointF(q, q));
            appendPoint({c.X, c.Y + h / 2.0f});
            appendPoint(c + TPointF(-q, q));
            appendPoint({c.X - w / 2.0f, c.Y});
            appendPoint(c + TPointF(-q, -q));
            appendPoint(c);
        } else {
            appendPoint(c);
            appendPoint({c.X, c.Y + h / 2.0f});
            appendPoint({c.X, c.Y - h / 2.0f});
            appendPoint({c.X + w / 2.0f, c.Y});
            appendPoint({c.X - w / 2.0f, c.Y});
        }
    } else if (FShapeType == ShapeTypes::Dot || FShapeType == ShapeTypes::StitchHole) {
        appendPoint(c);
    } else if (FShapeType == ShapeTypes::Arc) {
        const TPointF toStart = calcUnitVector(c, FStartPt);
        const float sigma = FSweepAngle;
        appendPoint(FStartPt);
        // For an arc FWidth serves as the radius, not the diameter: the unit vector from centre to
        // start is turned by part of the sweep and scaled by w.
        appendPoint(c + rotateVector(toStart, sigma / 4.0f) * w);
        appendPoint(c + rotateVector(toStart, sigma / 2.0f) * w);
        appendPoint(c + rotateVector(toStart, 3.0f * sigma / 4.0f) * w);
        appendPoint(FEndPt);
        if (IncludeCenterForArc) appendPoint(c);
    } else if (FShapeType == ShapeTypes::Line) {
        appendPoint(FStartPt);
        appendPoint(mix(FStartPt, 3.0f, FEndPt, 1.0f, 4.0f));
        appendPoint(mix(FStartPt, 1.0f, FEndPt, 1.0f, 2.0f));
        appendPoint(mix(FStartPt, 1.0f, FEndPt, 3.0f, 4.0f));
        appendPoint(FEndPt);
    } else if (FShapeType == ShapeTypes::Bezier) {
        // Only the variant with quarter points is cached, until resetBoundary clears it; a call
        // without them still gets just the two ends.
        if (DoBezierQuaters && !FControlPointsCache.empty()) return FControlPointsCache;
        appendPoint(FStartPt);
        appendPoint(FEndPt);
        if (DoBezierQuaters) {
            const TBezier curve{FStartPt, FBezierCp1, FBezierCp2, FEndPt};
            const double length = BezierLength(curve);
            double total = 0.0;
            // The quarters are measured along the curve's length, not by its parameter, and follow
            // both ends in the result instead of lying in path order.
            for (double part : {0.25, 0.5, 0.75}) appendPoint(BezierPointAtLength(curve, total, length * part));
            FControlPointsCache = result;
        }
    } else {
        // "TEXT", "OTHER" and anything else: the corners of the outline's box,
        // clockwise from the top left, without moving the shape's points.
        const TRectF r = getBoundary(false);
        appendPoint({r.Left, r.Top});
        appendPoint({r.Right, r.Top});
        appendPoint({r.Right, r.Bottom});
        appendPoint({r.Left, r.Bottom});
    }
    return result;
}

TRectF TKV_Path::getBoundary(bool SetStartEndCenter) {
    // With a valid cache SetStartEndCenter has no effect; the stored points are refreshed only
    // after resetBoundary.
    if (FIsBoundaryCalculated) return FBoundaryCache;

    const TPointFArray pts = getControlPoints(false, true, false);
    // Without outline points the box spans the stored ends and is not cached, so the next call
    // looks at the outline again.
    if (pts.empty()) return TRectF(FStartPt, FEndPt);

    // Both corners start at the first point, so a value below the minimum cannot also exceed the
    // maximum and the else-if tests miss nothing.
    TPointF lo = pts.front();
    TPointF hi = pts.front();
    double sumX = 0.0, sumY = 0.0;
    for (const TPointF& p : pts) {
        sumX += p.X;
        sumY += p.Y;
        if (p.X < lo.X) lo.X = p.X;
        else if (p.X > hi.X) hi.X = p.X;
        if (p.Y < lo.Y) lo.Y = p.Y;
        else if (p.Y > hi.Y) hi.Y = p.Y;
    }
    if (SetStartEndCenter) {
        const double n = static_cast<double>(pts.size());
        setField(FStartPt, lo);
        setField(FEndPt, hi);
        // The centre becomes the mean of the points, not the middle of the box: X values 0, 0, 0
        // and 8 give 2, where the box's middle is 4.
        setField(FCenter, TPointF{static_cast<float>(sumX / n), static_cast<float>(sumY / n)});
    }
    FBoundaryCache = TRectF(lo, hi);
    FIsBoundaryCalculated = true;
    return FBoundaryCache;
}

void TKV_Path::resetBoundary() {
    // Called after the outline changed: the one call every such change makes.
    raiseChangeCount();
    FIsBoundaryCalculated = false;
    FControlPointsCache.clear();
}

// Asks the path directly and neither reads nor fills the cached box.
TRectF TKV_Path::getMinMaxRect() const { return FData.pointBounds(); }

// Works out the centre of a line or Bezier without storing it. Other types go to GetCenter, which
// calls back here only for those two, so the calls cannot loop.
TPointF TKV_Path::derivedCenter() {
    if (FShapeType == ShapeTypes::Line) return mix(FStartPt, 1.0f, FEndPt, 1.0f, 2.0f);
    if (FShapeType == ShapeTypes::Bezier) return getBoundary(false).centerPoint();
    return GetCenter();
}

TPointF TKV_Path::GetCenter() {
    if (FShapeType == ShapeTypes::Line || FShapeType == ShapeTypes::Bezier) {
        setField(FCenter, derivedCenter());
    } else if (FShapeType == ShapeTypes::Other) {
        // Without a reset first: a cached box leaves the stored points as they are.
        getBoundary(true);
    }
    return FCenter;
}
