// Silhouettes of outlines denser than the screen (see the header).
#include "canvas/uScreenSilhouette.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The part of the box that is painted: on the canvas, or the whole box.
QRectF paintedPart(const QRectF& box, const QRectF& visible) {
    if (visible.isEmpty()) return box;
    return box.intersected(visible.adjusted(-2.0, -2.0, 2.0, 2.0));
}

// Columns never exceed this many, whatever the canvas.
constexpr double kMostColumns = 65536.0;

} // namespace

bool isDenserThanScreen(const QPainterPath& aPath, const QRectF& aVisible) {
    const int elements = aPath.elementCount();
    // A row crosses each segment once at most.
    if (elements <= int(kMostCrossingsPerRow)) return false;
    const QRectF part = paintedPart(aPath.controlPointRect(), aVisible);
    const double top = part.top(), bottom = part.bottom(), left = part.left(), right = part.right();
    const double rows = std::max(bottom - top, 1.0);
    // The pixels each segment passes, within the painted part (a segment
    // wholly beside it costs the painter little): the cells the rasterizer
    // keeps for the rows it crosses.
    double crossings = 0.0;
    auto add = [&](QPointF p0, QPointF p1) {
        const double x0 = std::max(std::min(p0.x(), p1.x()), left), x1 = std::min(std::max(p0.x(), p1.x()), right);
        const double y0 = std::max(std::min(p0.y(), p1.y()), top), y1 = std::min(std::max(p0.y(), p1.y()), bottom);
        if (x1 < x0 || y1 < y0) return;
        crossings += std::max(x1 - x0, y1 - y0) + 1.0;
    };
    QPointF at, start;
    for (int i = 0; i < elements; ++i) {
        const QPainterPath::Element e = aPath.elementAt(i);
        if (e.isMoveTo()) {
            if (i > 0) add(at, start);
            start = e;
        } else {
            add(at, e);
        }
        at = e;
    }
    add(at, start);
    // The painter's work grows with the rows times the square of the crossings on each.
    const double perRow = crossings / rows;
    return perRow > kMostCrossingsPerRow && rows * perRow * perRow > kMostRasterWork;
}

QPainterPath screenSilhouette(const QPainterPath& aPath, const QRectF& aVisible) {
    const QRectF box = aPath.controlPointRect();
    const QRectF part = paintedPart(box, aVisible);
    QPainterPath result;
    if (part.isEmpty() && !(part.width() > 0.0 || part.height() > 0.0)) return result;
    // Columns run along the longer side: u along them, v across.
    const bool alongX = box.width() >= box.height();
    const double lo = std::floor(alongX ? part.left() : part.top());
    const double hi = std::ceil(alongX ? part.right() : part.bottom());
    const int columns = int(std::clamp(hi - lo, 1.0, kMostColumns));
    const double step = (hi - lo) / columns > 1.0 ? (hi - lo) / columns : 1.0;
    std::vector<double> least(std::size_t(columns), std::numeric_limits<double>::infinity());
    std::vector<double> most(std::size_t(columns), -std::numeric_limits<double>::infinity());
    auto columnOf = [&](double u) { return (u - lo) / step; };
    auto mark = [&](int c, double v) {
        least[std::size_t(c)] = std::min(least[std::size_t(c)], v);
        most[std::size_t(c)] = std::max(most[std::size_t(c)], v);
    };
    // Each segment marks the columns it passes, with where it is at their edges.
    auto segment = [&](double u0, double v0, double u1, double v1) {
        if (!(std::isfinite(u0) && std::isfinite(v0) && std::isfinite(u1) && std::isfinite(v1))) return;
        if (u1 < u0) {
            std::swap(u0, u1);
            std::swap(v0, v1);
        }
        const double c0 = columnOf(u0), c1 = columnOf(u1);
        if (c1 < 0.0 || c0 >= columns) return;
        const int first = int(std::max(0.0, std::floor(c0)));
        const int last = int(std::min(double(columns - 1), std::floor(c1)));
        const double du = u1 - u0;
        auto at = [&](double u) { return du > 0.0 ? v0 + (v1 - v0) * (u - u0) / du : v0; };
        for (int c = first; c <= last; ++c) {
            const double from = std::max(u0, lo + c * step);
            const double to = std::min(u1, lo + (c + 1) * step);
            mark(c, at(from));
            mark(c, at(to));
        }
    };
    double u = 0.0, v = 0.0, startU = 0.0, startV = 0.0;
    for (int i = 0; i < aPath.elementCount(); ++i) {
        const QPainterPath::Element e = aPath.elementAt(i);
        const double eu = alongX ? e.x : e.y;
        const double ev = alongX ? e.y : e.x;
        if (e.isMoveTo()) {
            // The subpath before closes back to its start.
            if (i > 0) segment(u, v, startU, startV);
            startU = eu;
            startV = ev;
        } else {
            segment(u, v, eu, ev);
        }
        u = eu;
        v = ev;
    }
    segment(u, v, startU, startV);

    // One polygon per run of reached columns: along the least side, back
    // along the greatest.
    auto point = [&](double pu, double pv) { return alongX ? QPointF(pu, pv) : QPointF(pv, pu); };
    for (int c = 0; c < columns;) {
        if (!(least[std::size_t(c)] <= most[std::size_t(c)])) {
            ++c;
            continue;
        }
        int end = c;
        while (end + 1 < columns && least[std::size_t(end + 1)] <= most[std::size_t(end + 1)]) ++end;
        result.moveTo(point(lo + c * step, least[std::size_t(c)]));
        for (int k = c; k <= end; ++k) {
            result.lineTo(point(lo + k * step, least[std::size_t(k)]));
            result.lineTo(point(lo + (k + 1) * step, least[std::size_t(k)]));
        }
        for (int k = end; k >= c; --k) {
            result.lineTo(point(lo + (k + 1) * step, most[std::size_t(k)]));
            result.lineTo(point(lo + k * step, most[std::size_t(k)]));
        }
        result.closeSubpath();
        c = end + 1;
    }
    return result;
}
