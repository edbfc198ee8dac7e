// TKV_Path outline builders of the geometric types (line, Bezier, ellipse,
// arc, dot), arc conversion and splitting, line parameters, and the cleaning
// of flattened outlines.
#include "model/UKorvel.h"

#include "platform/NumberText.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr float kVerticalSlope = 2147483648.0f;

// Sweeps beyond a full turn lose whole turns until they lie within -360 ... 360;
// +-360 itself stays a full circle. (A single fold would leave 800 as 440, an
// arc whose stored sweep disagrees with the full circle it draws.)
float foldSweep(float sweep) {
    if (!std::isfinite(sweep) || std::fabs(sweep) <= 360.0f) return sweep;
    double folded = std::fmod(static_cast<double>(sweep), 360.0);
    if (folded == 0.0) folded = sweep > 0 ? 360.0 : -360.0;
    return static_cast<float>(folded);
}

// The path from entry `first` on, rebuilt through the public builders so the
// path keeps its own bookkeeping of figure starts.
TPathData tailOf(const TPathData& path, int first) {
    TPathData out;
    const auto& pts = path.points();
    for (std::size_t i = static_cast<std::size_t>(first); i < pts.size(); ++i) {
        switch (pts[i].Kind) {
        case TPathPointKind::MoveTo: out.moveTo(pts[i].Point); break;
        case TPathPointKind::LineTo: out.lineTo(pts[i].Point); break;
        case TPathPointKind::Close: out.closePath(); break;
        case TPathPointKind::CurveTo:
            if (i + 2 < pts.size() && pts[i + 1].Kind == TPathPointKind::CurveTo &&
                pts[i + 2].Kind == TPathPointKind::CurveTo) {
                out.curveTo(pts[i].Point, pts[i + 1].Point, pts[i + 2].Point);
                i += 2;
            } else {
                out.lineTo(pts[i].Point);
            }
            break;
        }
    }
    return out;
}

} // namespace

// ---- Path cleaning --------------------------------------------------------------

void cleanPathData(TPathData& path) {
    // The outline's text would begin "M0,0 M": a move whose coordinates both
    // write as 0 (either sign of zero), followed by another move.
    int first = 0;
    while (first + 1 < path.count() && path.kind(first) == TPathPointKind::MoveTo &&
           path.kind(first + 1) == TPathPointKind::MoveTo && path.point(first).X == 0.0f &&
           path.point(first).Y == 0.0f)
        ++first;
    if (first > 0) path = tailOf(path, first);
}

void flattenAndClean(TPathData& path, float flatness) {
    path.flatten(flatness);
    cleanPathData(path);
}

void TKV_Path::flattenAndClean(float flatness) {
    ::flattenAndClean(FData, flatness);
    raiseChangeCount();
}

void TKV_Path::cleanPathData() {
    // Cleaning only drops points: the count tells whether it did anything.
    const int before = FData.count();
    ::cleanPathData(FData);
    if (FData.count() != before) raiseChangeCount();
}

// ---- Unit routines ---------------------------------------------------------------

float calcAngleOnCircle(TPointF centre, TPointF point, TPointF radius) {
    // The point's parameter on the ellipse of these radii (on a circle its
    // polar angle), from both offsets: exact all round. The arc cosine of the
    // x offset alone, rounded to five decimals, was off by up to 0.003 radian
    // near 0 and 180 degrees, so a large arc's outline began up to 1.5 mm
    // (radius 500) away from its own start point and its neighbour's end.
    const double dx = static_cast<double>(point.X) - centre.X;
    const double dy = static_cast<double>(point.Y) - centre.Y;
    const double x = radius.X > 0.0f ? dx / radius.X : dx;
    const double y = radius.Y > 0.0f ? dy / radius.Y : dy;
    if (!(std::isfinite(x) && std::isfinite(y)) || (x == 0.0 && y == 0.0)) return 0.0f;
    return static_cast<float>(std::atan2(y, x) * kRadToDeg);
}

float arcFlattenTolerance(float radiusX) {
    const float r = radiusX;
    if (r < 0.5f) return r / 20.0f;
    if (r < 1.0f) return r / 30.0f;
    if (r < 2.0f) return r / 40.0f;
    if (r < 5.0f) return r / 50.0f;
    return 0.3f;
}

// ---- Builders ----------------------------------------------------------------------

void TKV_Path::drawLinePath(TPointF st, TPointF ep) {
    raiseChangeCount();
    resetBoundary();
    FShapeType = ShapeTypes::Line;
    FStartPt = st;
    FEndPt = ep;
    FIsFreeAngle = false;
    FData.clear();
    FData.moveTo(st);
    FData.lineTo(ep);
    calcLineParam();
}

void TKV_Path::drawBezierPath(TPointF st, TPointF cp1, TPointF cp2, TPointF ep) {
    raiseChangeCount();
    resetBoundary();
    FShapeType = ShapeTypes::Bezier;
    FStartPt = st;
    FBezierCp1 = cp1;
    FBezierCp2 = cp2;
    FEndPt = ep;
    FData.clear();
    FData.moveTo(st);
    FData.curveTo(cp1, cp2, ep);
    flattenAndClean(0.3f);
}

void TKV_Path::drawEllipsePath(TPointF center, float width, float height) {
    raiseChangeCount();
    resetBoundary();
    FShapeType = ShapeTypes::Ellipse;
    FCenter = center;
    FWidth = width;
    FHeight = height;
    FStartPt = FEndPt = TPointF(center.X - width / 2.0f, center.Y);
    FData.clear();
    FData.moveTo(center);
    FData.addEllipse(TRectF(center.X - width / 2.0f, center.Y - height / 2.0f, center.X + width / 2.0f,
                            center.Y + height / 2.0f));
    flattenAndClean(0.3f);
}

void TKV_Path::drawArcPath(TPointF center, TPointF radius, TPointF startPt, TPointF endPt, float SweepAngle) {
    raiseChangeCount();
    resetBoundary();
    FShapeType = ShapeTypes::Arc;
    FCenter = center;
    FStartPt = startPt;
    FEndPt = endPt;
    FWidth = radius.X;
    FHeight = radius.Y;
    FStartAngle = calcAngleOnCircle(center, startPt, radius);
    FSweepAngle = foldSweep(SweepAngle);
    FData.clear();
    FData.addArc(center, radius, FStartAngle, FSweepAngle);
    flattenAndClean(arcFlattenTolerance(radius.X));
}

void TKV_Path::drawDotPath(TPointF center, float radius) {
    raiseChangeCount();
    resetBoundary();
    FShapeType = ShapeTypes::Dot;
    FCenter = center;
    FStartPt = center;
    FWidth = FHeight = 2.0f * radius;
    FData.clear();
    FData.moveTo(center);
    FData.addEllipse(TRectF(center.X - radius, center.Y - radius, center.X + radius, center.Y + radius));
}

// ---- Arc conversion and splitting -------------------------------------------------------

TPointF TKV_Path::calcArcHandleDirection(TPointF P) const {
    const TPointF t = rotateVector(calcUnitVector(FCenter, P), 90.0f);
    if (std::fabs(FSweepAngle) == 180.0f)
        return rotateVector(calcUnitVector(FCenter, FStartPt), FSweepAngle > 0 ? 90.0f : -90.0f);
    // A point on the bisector of the start and end directions.
    const TPointF m = FCenter + calcUnitVector(FCenter, FStartPt) + calcUnitVector(FCenter, FEndPt);
    const float dPlus = calcDistance(m, P + t);
    const float dMinus = calcDistance(m, P - t);
    if (std::fabs(FSweepAngle) < 180.0f) return dMinus <= dPlus ? -t : t;
    // Beyond a half turn the bisector lies opposite the arc's middle.
    return dMinus <= dPlus ? t : -t;
}

void TKV_Path::convertArcToBezier() {
    if (FShapeType != ShapeTypes::Arc) return;
    if (!(std::fabs(FSweepAngle) <= 180.0f)) return;
    const double phi = std::fabs(static_cast<double>(FSweepAngle)) * kDegToRad;
    const float k = static_cast<float>(4.0 / 3.0 * std::tan(phi / 4.0));
    const float r = FWidth;
    const TPointF cp1 = FStartPt + calcArcHandleDirection(FStartPt) * (r * k);
    const TPointF cp2 = FEndPt + calcArcHandleDirection(FEndPt) * (r * k);
    drawBezierPath(FStartPt, cp1, cp2, FEndPt);
}

std::vector<std::unique_ptr<TKV_Path>> TKV_Path::splitArc() {
    std::vector<std::unique_ptr<TKV_Path>> pieces;
    if (FShapeType != ShapeTypes::Arc) return pieces;
    // The sweep as drawArcPath would store it, so a sweep written straight into
    // the field can neither overlap itself nor ask for millions of pieces.
    const float sweep = foldSweep(FSweepAngle);
    if (!(std::fabs(sweep) > 90.0f)) return pieces;

    const int n = static_cast<int>(std::ceil(std::fabs(static_cast<double>(sweep)) / 90.0));
    const float step = sweep / static_cast<float>(n);
    FSweepAngle = sweep;
    // Exactly n - 1 pieces are cut off: counting them, rather than comparing the
    // shrinking sweep with 90, keeps rounding from adding or losing one.
    for (int i = 0; i < n - 1; ++i) {
        std::unique_ptr<TKV_Path> piece = createCopy();
        const TPointF centre = piece->GetCenter();
        piece->FEndPt = rotatePointAroundCenter(piece->FStartPt, centre, step);
        piece->FSweepAngle = step;
        FStartPt = piece->FEndPt;
        FSweepAngle = FSweepAngle - step;
        piece->drawArcPath(centre, TPointF(piece->FWidth, piece->FHeight), piece->FStartPt, piece->FEndPt, step);
        pieces.push_back(std::move(piece));
    }
    drawArcPath(FCenter, TPointF(FWidth, FHeight), FStartPt, FEndPt, FSweepAngle);
    return pieces;
}

// ---- Line parameters ---------------------------------------------------------------------

void TKV_Path::calcLineParam() {
    const TPointF d = FStartPt - FEndPt;
    if (roundToHundredth(d.X) == 0.0f) {
        setField(FLine_param_a, kVerticalSlope);
        setField(FLine_param_b, 0.0f);
        setField(FIsVerticalLine, true);
        setField(FIsHorizontalLine, false);
    } else if (roundToHundredth(d.Y) == 0.0f) {
        setField(FLine_param_a, 0.0f);
        setField(FLine_param_b, FStartPt.Y);
        setField(FIsVerticalLine, false);
        setField(FIsHorizontalLine, true);
    } else {
        setField(FLine_param_a, d.Y / d.X);
        setField(FLine_param_b, FStartPt.Y - FLine_param_a * FStartPt.X);
        setField(FIsVerticalLine, false);
        setField(FIsHorizontalLine, false);
    }
}
