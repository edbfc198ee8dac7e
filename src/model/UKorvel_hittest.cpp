// TKV_Path box tests (picking, rectangle selection, visibility, the quick
// rejection before intersections), centring the outline, the crossing of two
// straight lines, reversing a shape's direction, closedness and identity.
#include "model/UKorvel.h"
#include "platform/Tolerances.h"

#include <cmath>
#include <utility>

namespace {

// Sweeps of two arcs with the same ends and centre agree up to whole turns or
// differ in sense; anything below this is rounding.
constexpr double kSweepTolerance = 0.5;

bool sameSweep(float a, float b) { return std::fabs(double(a) - double(b)) < kSweepTolerance; }

} // namespace

// ---- Box tests -----------------------------------------------------------------------

bool TKV_Path::isAPointInsideShape(TPointF pt) {
    const TRectF box = getBoundary(false);
    return box.Left <= pt.X && pt.X <= box.Right && box.Top <= pt.Y && pt.Y <= box.Bottom;
}

bool TKV_Path::inRange(TPointF rsp, TPointF rep, bool AllowPartial) {
    const TPointF a{std::min(rsp.X, rep.X), std::min(rsp.Y, rep.Y)};
    const TPointF b{std::max(rsp.X, rep.X), std::max(rsp.Y, rep.Y)};
    const TRectF box = getBoundary(false);
    auto inside = [&a, &b](float x, float y) { return a.X <= x && x <= b.X && a.Y <= y && y <= b.Y; };

    if (!AllowPartial) return a.X <= box.Left && box.Right <= b.X && a.Y <= box.Top && box.Bottom <= b.Y;
    if (FShapeType == ShapeTypes::StitchHole)
        return inside(box.Left, box.Top) || inside(box.Right, box.Bottom) || inside(box.Left, box.Bottom) ||
               inside(box.Right, box.Top);
    return box.Left <= b.X && a.X <= box.Right && box.Top <= b.Y && a.Y <= box.Bottom;
}

bool TKV_Path::doesItIntersectWith(TKV_Path& tp) {
    const TRectF r1 = getBoundary(false);
    const TRectF r2 = tp.getBoundary(false);
    auto beyond = [](float from, float to) { return double(from) - double(to) > kBoxContactMm; };
    return !(beyond(r2.Left, r1.Right) || beyond(r1.Left, r2.Right) || beyond(r2.Top, r1.Bottom) ||
             beyond(r1.Top, r2.Bottom));
}

TPointF TKV_Path::calcCenter() {
    raiseChangeCount();
    const TRectF box = getBoundary(false);
    const TPointF c = box.centerPoint();
    FData.translate(-c.X, -c.Y);
    return {0.0f, 0.0f};
}

// ---- Crossing of two lines -----------------------------------------------------------

bool TKV_Path::calcCrossPointWith(const TKV_Path& line2, float& x, float& y) const {
    const float a = FLine_param_a;
    const float b = FLine_param_b;
    const float a2 = line2.FLine_param_a;
    const float b2 = line2.FLine_param_b;
    if (FIsHorizontalLine && line2.FIsHorizontalLine) return false;
    if (FIsVerticalLine && line2.FIsVerticalLine) return false;
    if (roundToHundredth(a2 - a) == 0.0f) return false;

    if (line2.FIsHorizontalLine) {
        y = b2;
        x = FIsVerticalLine ? FStartPt.X : (y - b) / a;
    } else if (line2.FIsVerticalLine) {
        x = line2.FStartPt.X;
        y = a * x + b;
    } else if (FIsHorizontalLine) {
        y = b;
        x = (y - b2) / a2;
    } else if (FIsVerticalLine) {
        x = FStartPt.X;
        y = a2 * x + b2;
    } else {
        x = (b2 - b) / (a - a2);
        y = a * x + b;
    }
    return true;
}

bool TKV_Path::calcCrossPointWith(const TKV_Path& line2, TPointF& pt) const {
    return calcCrossPointWith(line2, pt.X, pt.Y);
}

// ---- Direction -------------------------------------------------------------------------

void TKV_Path::reversePath() {
    if (FShapeType != ShapeTypes::Bezier && FShapeType != ShapeTypes::Line && FShapeType != ShapeTypes::Arc) return;
    raiseChangeCount();

    // Backwards from the last entry while everything after the entry is a line:
    // for these outlines (a move and lines) that is the whole outline.
    const auto& pts = FData.points();
    TPathData reversed;
    if (!pts.empty()) {
        TPointF last = pts.back().Point;
        reversed.moveTo(last);
        for (std::size_t i = pts.size() - 1; i-- > 0;) {
            if (pts[i + 1].Kind != TPathPointKind::LineTo) break;
            if (pts[i].Point == last) continue;
            last = pts[i].Point;
            reversed.lineTo(last);
        }
    }
    FData = std::move(reversed);

    std::swap(FStartPt, FEndPt);
    std::swap(FBezierCp1, FBezierCp2);
    FSweepAngle = -FSweepAngle;
    if (FShapeType == ShapeTypes::Arc) FStartAngle = calcAngleOnCircle(FCenter, FStartPt, TPointF(FWidth, FHeight));
    // The box is the same, so the cache stays valid.
}

bool TKV_Path::fillPath() const { return !FData.isEmpty() && FData.points().back().Kind == TPathPointKind::Close; }

// ---- Identity --------------------------------------------------------------------------

bool TKV_Path::hasSameEndPoints(const TKV_Path& other) const {
    return (isSamePoint(FStartPt, other.FStartPt, 0.0f) && isSamePoint(FEndPt, other.FEndPt, 0.0f)) ||
           (isSamePoint(FEndPt, other.FStartPt, 0.0f) && isSamePoint(FStartPt, other.FEndPt, 0.0f));
}

bool TKV_Path::isIdentical(const TKV_Path& p) const {
    if (FShapeType != p.FShapeType) return false;
    // The centre getter derives the centre only for lines, Beziers and free
    // paths; for dots, ellipses and arcs it is the stored field, read here directly.
    if (FShapeType == ShapeTypes::Line) return hasSameEndPoints(p);
    if (FShapeType == ShapeTypes::Dot)
        return FCenter == p.FCenter && TPointF(FWidth, FHeight) == TPointF(p.FWidth, p.FHeight);
    if (FShapeType == ShapeTypes::Ellipse)
        return FCenter == p.FCenter && FWidth == p.FWidth && FHeight == p.FHeight && FRotation == p.FRotation;
    if (FShapeType == ShapeTypes::StitchHole) return FStartPt == p.FStartPt;
    if (FShapeType == ShapeTypes::Arc) {
        if (!isSamePoint(FCenter, p.FCenter, 0.0f) || FWidth != p.FWidth || FHeight != p.FHeight) return false;
        // The same ends and centre still leave two arcs each way round (one the
        // other's complement): the sweep tells them apart, negated when the
        // other arc runs the other way.
        const bool straight = isSamePoint(FStartPt, p.FStartPt, 0.0f) && isSamePoint(FEndPt, p.FEndPt, 0.0f);
        const bool crosswise = isSamePoint(FEndPt, p.FStartPt, 0.0f) && isSamePoint(FStartPt, p.FEndPt, 0.0f);
        return (straight && sameSweep(FSweepAngle, p.FSweepAngle)) ||
               (crosswise && sameSweep(FSweepAngle, -p.FSweepAngle));
    }
    if (FShapeType == ShapeTypes::Bezier)
        return hasSameEndPoints(p) && FBezierCp1 == p.FBezierCp1 && FBezierCp2 == p.FBezierCp2;
    if (FShapeType == ShapeTypes::Text) {
        // A text is its characters, font, size and placement; the outline
        // only follows from them, and is empty for blanks or for texts written
        // by other programs, so equal outlines alone prove nothing.
        if (FText != p.FText || FFontFamily != p.FFontFamily || FFontSize != p.FFontSize ||
            !(FStartPt == p.FStartPt) || FRotation != p.FRotation || FTextRadius != p.FTextRadius ||
            FTextStretch != p.FTextStretch)
            return false;
        return hasSameOutline(p);
    }
    if (FShapeType == ShapeTypes::Other) {
        // A free path is nothing but its outline: without one there is nothing
        // to tell two of them apart by, so they never count as the same.
        if (FData.isEmpty() || p.FData.isEmpty()) return false;
        return hasSameOutline(p);
    }
    return false;
}

bool TKV_Path::hasSameOutline(const TKV_Path& other) const {
    // Equal path texts need equal entry counts; bitwise-equal outlines write
    // equal texts. Only the rest pay for writing both texts.
    if (FData.count() != other.FData.count()) return false;
    if (FData.identicalTo(other.FData)) return true;
    return FData.toSvgText() == other.FData.toSvgText();
}
