/*
 * Decides whether a path meant for export runs along the outline a shape holds in FData.
 * followsDrawnOutline is the core: it breaks the outline into segments, samples the written path,
 * and compares distances and ends within exportOutlineTolerance. arcCubicPath and
 * ellipseTurnAsDrawn build candidates from the shape's fields and return the first that passes, or
 * nullopt when none does, so the caller must handle an empty result.
 */
#include "io/uExportChecks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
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
            if (i + 2 >= pts.size()) return out;
            out.push_back({current, pts[i + 2].Point});
            current = pts[i + 2].Point;
            i += 2;
            break;
        case TPathPointKind::Close:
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
    // A segment of no length, such as a Close at the start point, gives t = 0 and so the distance
    // to A, without dividing by zero.
    double t = len2 > 0.0 ? ((p.X - ax) * dx + (p.Y - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.X - (ax + t * dx), p.Y - (ay + t * dy));
}

double distanceToOutline(TPointF p, const std::vector<TSegment>& outline) {
    // With no segments the result stays infinite, which no finite tolerance accepts.
    double best = std::numeric_limits<double>::infinity();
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
            // The midpoint is sampled too, since a chord across a bend can have both ends on the
            // outline and its middle well off it.
            samples.push_back({(current.X + p.Point.X) / 2.0f, (current.Y + p.Point.Y) / 2.0f});
            current = p.Point;
            samples.push_back(current);
        } else if (p.Kind == TPathPointKind::CurveTo) {
            if (i + 2 >= pts.size()) return false;
            for (double t : {0.25, 0.5, 0.75}) samples.push_back(cubicAt(current, p.Point, pts[i + 1].Point, pts[i + 2].Point, t));
            current = pts[i + 2].Point;
            samples.push_back(current);
            i += 2;
        }
        last = current;
    }
    if (!started) return false;
    // A NaN sample fails as well: std::min never takes a NaN distance, so the result stays
    // infinite.
    for (TPointF s : samples)
        if (!(distanceToOutline(s, outline) <= tol)) return false;
    // The ends: the same two points, in either order (a DXF arc always runs
    // counter-clockwise, whichever way it was drawn).
    const TPointF a = outline.front().A, b = outline.back().B;
    // A closed curve has no ends to compare; closed it must be on both sides.
    const bool drawnClosed = pointDistance(a, b) <= tol, writtenClosed = pointDistance(first, last) <= tol;
    // The samples only show that the written path lies on the outline, not that it covers it. Half
    // a circle written for a whole one passes them all, but its ends are a diameter apart, so it
    // is refused here.
    if (drawnClosed || writtenClosed) return drawnClosed && writtenClosed;
    const bool same = pointDistance(first, a) <= tol && pointDistance(last, b) <= tol;
    const bool swapped = pointDistance(first, b) <= tol && pointDistance(last, a) <= tol;
    return same || swapped;
}

TPathData exactArcPath(const TKV_Path& arc) {
    TPathData path;
    path.addArc(arc.FCenter, TPointF(arc.FWidth, arc.FHeight), arc.FStartAngle, arc.FSweepAngle);
    return path;
}

std::optional<TPathData> arcCubicPath(const TKV_Path& arc) {
    if (arc.FShapeType != ShapeTypes::Arc) return std::nullopt;
    // Only circular arcs are tried piece by piece; unequal radii go straight to the exact path.
    if (std::fabs(arc.FWidth) == std::fabs(arc.FHeight)) {
        // splitArc changes the shape it is called on, so it works on a copy. The copy is then the
        // last piece and must go after the split-off ones, because each curveTo continues from the
        // end of the piece before.
        std::unique_ptr<TKV_Path> last = arc.createCopy();
        std::vector<std::unique_ptr<TKV_Path>> cut = last->splitArc();
        cut.push_back(std::move(last));
        TPathData path;
        for (const std::unique_ptr<TKV_Path>& piece : cut) {
            piece->convertArcToBezier();
            // One piece that didn't become a Bezier discards the whole path, so a partial arc is
            // never returned and the exact path is tried instead.
            if (piece->FShapeType != ShapeTypes::Bezier) {
                path.clear();
                break;
            }
            if (path.isEmpty()) path.moveTo(piece->FStartPt);
            path.curveTo(piece->FBezierCp1, piece->FBezierCp2, piece->FEndPt);
        }
        if (!path.isEmpty() && followsDrawnOutline(path, arc)) return path;
    }
    TPathData exact = exactArcPath(arc);
    if (!exact.isEmpty() && followsDrawnOutline(exact, arc)) return exact;
    return std::nullopt;
}

std::optional<double> ellipseTurnAsDrawn(const TKV_Path& ellipse) {
    if (ellipse.FShapeType != ShapeTypes::Ellipse) return std::nullopt;
    const TPointF c = ellipse.FCenter;
    // Width and height are full diameters here, while exactArcPath passes an arc's as radii.
    const float rx = ellipse.FWidth / 2.0f, ry = ellipse.FHeight / 2.0f;
    // fmod keeps the sign, so 450 becomes 90 and -450 becomes -90; an infinite or NaN rotation
    // counts as 0.
    const double stored = std::isfinite(ellipse.FRotation) ? std::fmod(double(ellipse.FRotation), 360.0) : 0.0;
    // The stored rotation goes first; 0 catches an outline that was drawn without it.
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
