/*
 * Turns a shape's defining fields into the curve an export can write, and compares arc and ellipse
 * candidates with the outline the shape draws. arcCubicPath and ellipseTurnAsDrawn each form a
 * candidate and pass it to followsDrawnOutline, which samples it and measures the samples against
 * shape.FData cut into straight segments. trueShapeCurve chooses by shape type, takes lines and
 * Bezier curves straight from their fields, and returns shape.FData when a candidate is refused.
 * finelyFlattened works on a path alone, without a shape. No state is kept between calls.
 */
#include "geometry/uExportChecks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace {

struct TSegment {
    TPointF A, B;
};

// The outline as straight segments (it is flattened; a cubic left in it
// counts by its chord, which only makes the check stricter).
std::vector<TSegment> segmentsOf(const TPathData& path) {
    std::vector<TSegment> out;
    const auto& pts = path.points();
    TPointF current, start;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const TPathPoint& p = pts[i];
        switch (p.Kind) {
        case TPathPointKind::MoveTo: current = start = p.Point; break;
        case TPathPointKind::LineTo:
            out.push_back({current, p.Point});
            current = p.Point;
            break;
        case TPathPointKind::CurveTo:
            // A cubic takes three consecutive points, two handles and the end, so a path that
            // stops inside one yields just the segments gathered so far.
            if (i + 2 >= pts.size()) return out;
            out.push_back({current, pts[i + 2].Point});
            current = pts[i + 2].Point;
            i += 2;
            break;
        case TPathPointKind::Close:
            // The closing side returns to the last MoveTo. It may have no length, which
            // distanceToSegment allows for, and it makes a closed figure end where it began, as
            // the closed test in followsDrawnOutline expects.
            out.push_back({current, start});
            current = start;
            break;
        }
    }
    return out;
}

double distanceToSegment(TPointF p, const TSegment& s) {
    const double ax = s.A.X, ay = s.A.Y, dx = double(s.B.X) - ax, dy = double(s.B.Y) - ay;
    const double len2 = dx * dx + dy * dy;
    // t is the projection of p on the segment's line, 0 at A and 1 at B; a segment without length
    // uses A. Clamping makes points beyond an end measure to that end: for (0,0)-(10,0) and p =
    // (13,4), t = 1.3 becomes 1 and the distance is 5.
    double t = len2 > 0.0 ? ((p.X - ax) * dx + (p.Y - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.X - (ax + t * dx), p.Y - (ay + t * dy));
}

double distanceToOutline(TPointF p, const std::vector<TSegment>& outline) {
    double best = std::numeric_limits<double>::infinity();
    // std::min keeps its first argument when the second is NaN, so a point with NaN coordinates
    // leaves best at infinity and fails the tolerance test in followsDrawnOutline.
    for (const TSegment& s : outline) best = std::min(best, distanceToSegment(p, s));
    return best;
}

TPointF cubicAt(TPointF p0, TPointF p1, TPointF p2, TPointF p3, double t) {
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {float(a * p0.X + b * p1.X + c * p2.X + d * p3.X), float(a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y)};
}

double pointDistance(TPointF a, TPointF b) { return std::hypot(double(a.X) - b.X, double(a.Y) - b.Y); }

} // namespace

double exportOutlineTolerance(const TKV_Path& shape) {
    double flatten = TPathData::kMinFlattenTolerance;
    if (shape.FShapeType == ShapeTypes::Arc)
        flatten = std::max(flatten, double(arcFlattenTolerance(std::fabs(shape.FWidth))));
    else
        flatten = std::max(flatten, 0.3);
    // Single-precision points of a drawing up to a few metres across.
    return flatten * 1.5 + 1e-3;
}

bool followsDrawnOutline(const TPathData& written, const TKV_Path& shape) {
    const std::vector<TSegment> outline = segmentsOf(shape.FData);
    if (outline.empty()) return false;
    const double tol = exportOutlineTolerance(shape);
    std::vector<TPointF> samples;
    const auto& pts = written.points();
    TPointF current;
    bool started = false;
    TPointF first, last;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const TPathPoint& p = pts[i];
        if (p.Kind == TPathPointKind::MoveTo) {
            current = p.Point;
            if (!started) first = current;
            started = true;
            samples.push_back(current);
        } else if (p.Kind == TPathPointKind::LineTo) {
            // The middle is sampled too, because a long chord can have both ends on the outline
            // and still cut across a bend.
            samples.push_back({(current.X + p.Point.X) / 2.0f, (current.Y + p.Point.Y) / 2.0f});
            current = p.Point;
            samples.push_back(current);
        } else if (p.Kind == TPathPointKind::CurveTo) {
            if (i + 2 >= pts.size()) return false;
            // The inner samples catch a cubic that bulges to the wrong side although both its ends
            // fit.
            for (double t : {0.25, 0.5, 0.75}) samples.push_back(cubicAt(current, p.Point, pts[i + 1].Point, pts[i + 2].Point, t));
            current = pts[i + 2].Point;
            samples.push_back(current);
            i += 2;
        }
        last = current;
    }
    if (!started) return false;
    for (TPointF s : samples)
        if (!(distanceToOutline(s, outline) <= tol)) return false;
    // The ends: the same two points, in either order (a DXF arc always runs
    // counter-clockwise, whichever way it was drawn).
    const TPointF a = outline.front().A, b = outline.back().B;
    // A closed curve has no ends to compare; closed it must be on both sides.
    const bool drawnClosed = pointDistance(a, b) <= tol, writtenClosed = pointDistance(first, last) <= tol;
    if (drawnClosed || writtenClosed) return drawnClosed && writtenClosed;
    const bool same = pointDistance(first, a) <= tol && pointDistance(last, b) <= tol;
    const bool swapped = pointDistance(first, b) <= tol && pointDistance(last, a) <= tol;
    return same || swapped;
}

// The start comes from FStartAngle here, while arcCubicPath derives it from FStartPt; the result
// is not compared with the outline.
TPathData exactArcPath(const TKV_Path& arc) {
    TPathData path;
    path.addArc(arc.FCenter, TPointF(arc.FWidth, arc.FHeight), arc.FStartAngle, arc.FSweepAngle);
    return path;
}

namespace {

// The parameter (degrees) of a point on c + (rx cos t, ry sin t).
double parameterOf(TPointF p, TPointF c, double rx, double ry) {
    // Dividing by the radii maps the ellipse to the unit circle, so atan2 gives the parameter and
    // not the visible angle: with rx = 2, ry = 1 the point (1.414, 0.707) from the centre has
    // parameter 45, though it is seen at about 26.6 degrees. Both radii must be non-zero, which
    // arcCubicPath ensures.
    const double x = (double(p.X) - c.X) / rx, y = (double(p.Y) - c.Y) / ry;
    return std::atan2(y, x) * 180.0 / std::numbers::pi;
}

// Largest distance of one cubic of a circle's arc of angle phi (radians) from
// the circle of radius 1, the handles 4/3 tan(phi/4) long.
double cubicArcError(double phi) {
    const double s = std::sin(phi / 4.0), c = std::cos(phi / 4.0);
    return 2.0 / 27.0 * std::pow(s, 6) / (c * c);
}

} // namespace

void appendTrueArc(TPathData& path, double cx, double cy, double rx, double ry, double t0Deg, double sweepDeg,
                   double turnDeg) {
    // One NaN or infinite argument makes the whole sum non-finite. The path then stays untouched,
    // as it does for a sweep near zero, and arcCubicPath reads an empty path as no arc.
    if (!std::isfinite(cx + cy + rx + ry + t0Deg + sweepDeg + turnDeg)) return;
    sweepDeg = std::clamp(sweepDeg, -360.0, 360.0);
    const double k = std::numbers::pi / 180.0;
    const double sweep = sweepDeg * k;
    if (std::fabs(sweep) < 1e-10) return;
    // An ellipse is an affine image of a circle: its cubics stray by at most
    // the larger radius times the circle's error.
    const double rmax = std::max(std::fabs(rx), std::fabs(ry));
    // Starts with one piece per quarter turn begun; the 1e-9 keeps rounding from adding a piece.
    // The loop then adds pieces until the error fits: a quarter turn of radius 100 strays by about
    // 0.027 mm in one piece, over 0.004, and by about 0.0004 mm in two, so n becomes 2.
    int n = std::max(1, int(std::ceil(std::fabs(sweepDeg) / 90.0 - 1e-9)));
    while (n < 4096 && rmax * cubicArcError(std::fabs(sweep) / n) > kExportCurveMm) ++n;
    const double ct = std::cos(turnDeg * k), st = std::sin(turnDeg * k);
    auto place = [&](double x, double y) {
        return TPointF(float(cx + x * ct - y * st), float(cy + x * st + y * ct));
    };
    // h carries the sign of the sweep, so a clockwise and a counter-clockwise arc need no separate
    // cases below. For a quarter turn it is about 0.5523.
    const double step = sweep / n, h = 4.0 / 3.0 * std::tan(step / 4.0);
    double t = t0Deg * k;
    const TPointF first = place(rx * std::cos(t), ry * std::sin(t));
    if (path.isEmpty()) path.moveTo(first);
    else path.lineTo(first);
    for (int i = 0; i < n; ++i) {
        // Computed from the start angle each time, so rounding does not add up over many pieces.
        const double t1 = t0Deg * k + step * (i + 1);
        const double c0 = std::cos(t), s0 = std::sin(t), c1 = std::cos(t1), s1 = std::sin(t1);
        // The tangent at t: (-rx sin t, ry cos t).
        path.curveTo(place(rx * c0 - h * rx * s0, ry * s0 + h * ry * c0),
                     place(rx * c1 + h * rx * s1, ry * s1 - h * ry * c1), place(rx * c1, ry * s1));
        t = t1;
    }
}

std::optional<TPathData> arcCubicPath(const TKV_Path& arc) {
    if (arc.FShapeType != ShapeTypes::Arc) return std::nullopt;
    const double rx = arc.FWidth, ry = arc.FHeight;
    // A NaN radius passes this test, but appendTrueArc then appends nothing and the result is none
    // all the same.
    if (!(rx != 0.0) || !(ry != 0.0)) return std::nullopt;
    TPathData path;
    appendTrueArc(path, arc.FCenter.X, arc.FCenter.Y, rx, ry, parameterOf(arc.FStartPt, arc.FCenter, rx, ry),
                  arc.FSweepAngle);
    if (!path.isEmpty() && followsDrawnOutline(path, arc)) return path;
    return std::nullopt;
}

TPathData trueShapeCurve(const TKV_Path& shape) {
    TPathData path;
    if (shape.FShapeType == ShapeTypes::Line) {
        path.moveTo(shape.FStartPt);
        path.lineTo(shape.FEndPt);
        return path;
    }
    if (shape.FShapeType == ShapeTypes::Bezier) {
        path.moveTo(shape.FStartPt);
        path.curveTo(shape.FBezierCp1, shape.FBezierCp2, shape.FEndPt);
        return path;
    }
    if (shape.FShapeType == ShapeTypes::Arc) {
        if (std::optional<TPathData> arc = arcCubicPath(shape)) return *arc;
    } else if (shape.FShapeType == ShapeTypes::Ellipse) {
        if (const std::optional<double> turn = ellipseTurnAsDrawn(shape)) {
            // An ellipse keeps full axes in FWidth and FHeight, hence the halves; arcCubicPath
            // uses the same fields of an arc as radii.
            appendTrueArc(path, shape.FCenter.X, shape.FCenter.Y, shape.FWidth / 2.0, shape.FHeight / 2.0, 180.0,
                          360.0, *turn);
            path.closePath();
            return path;
        }
    }
    return shape.FData;
}

TPathData finelyFlattened(const TPathData& path, double tolerance) {
    TPathData out;
    const auto& pts = path.points();
    TPointF current;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const TPathPoint& p = pts[i];
        switch (p.Kind) {
        case TPathPointKind::MoveTo: out.moveTo(p.Point); break;
        case TPathPointKind::LineTo: out.lineTo(p.Point); break;
        case TPathPointKind::Close: out.closePath(); break;
        case TPathPointKind::CurveTo: {
            if (i + 2 >= pts.size()) return out;
            const TPointF a = current, b = p.Point, c = pts[i + 1].Point, d = pts[i + 2].Point;
            // |B''| <= 6 max(|a - 2b + c|, |b - 2c + d|); a chord over dt
            // strays by at most |B''| dt^2 / 8.
            const double m = 6.0 * std::max(std::hypot(double(a.X) - 2.0 * b.X + c.X, double(a.Y) - 2.0 * b.Y + c.Y),
                                            std::hypot(double(b.X) - 2.0 * c.X + d.X, double(b.Y) - 2.0 * c.Y + d.Y));
            // Solves m * dt^2 / 8 <= tolerance for dt = 1/n: m = 8 and a tolerance of 0.01 give 10
            // lines. The floor of 1e-6 prevents a division by zero, and a non-finite count falls
            // back to one line, which must happen before the conversion to int.
            const double want = std::ceil(std::sqrt(m / (8.0 * std::max(tolerance, 1e-6))));
            const int n = int(std::clamp(std::isfinite(want) ? want : 1.0, 1.0, double(TPathData::kMaxLinesPerCurve)));
            for (int j = 1; j < n; ++j) out.lineTo(cubicAt(a, b, c, d, double(j) / n));
            // The end is added as stored instead of being evaluated at t = 1, so neighbouring
            // pieces still meet exactly.
            out.lineTo(d);
            i += 2;
            current = d;
            continue;
        }
        }
        current = out.currentPoint();
    }
    return out;
}

std::optional<double> ellipseTurnAsDrawn(const TKV_Path& ellipse) {
    if (ellipse.FShapeType != ShapeTypes::Ellipse) return std::nullopt;
    const TPointF c = ellipse.FCenter;
    const float rx = ellipse.FWidth / 2.0f, ry = ellipse.FHeight / 2.0f;
    // Whole turns are dropped, so 450 becomes 90; a non-finite rotation counts as 0.
    const double stored = std::isfinite(ellipse.FRotation) ? std::fmod(double(ellipse.FRotation), 360.0) : 0.0;
    // The stored turn is tried first and wins when both fit, as for a circle, whose outline looks
    // alike at any turn.
    for (double turn : {stored, 0.0}) {
        TPathData path;
        path.addEllipse(TRectF(c.X - rx, c.Y - ry, c.X + rx, c.Y + ry));
        // The centre is moved to the origin before turning and back afterwards; otherwise the
        // ellipse would swing around the drawing's origin.
        path.applyMatrix(TPathMatrix::translation(-c.X, -c.Y)
                             .then(TPathMatrix::rotation(turn * 3.14159265358979323846 / 180.0))
                             .then(TPathMatrix::translation(c.X, c.Y)));
        if (followsDrawnOutline(path, ellipse)) return turn;
    }
    return std::nullopt;
}
