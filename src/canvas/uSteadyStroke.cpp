#include "canvas/uSteadyStroke.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

double deviceScaleOf(const QPainter& painter) { return std::sqrt(std::fabs(painter.deviceTransform().determinant())); }

// Whether `box` lies within `zone`, edges included (a level or plumb line's
// box has no area, which QRectF::contains refuses).
bool within(const QRectF& zone, const QRectF& box) {
    const QRectF b = box.normalized();
    return b.left() >= zone.left() && b.right() <= zone.right() && b.top() >= zone.top() && b.bottom() <= zone.bottom();
}

// Within a pixel of the canvas no device that covers it cuts a hairline:
// Qt cuts hairlines a pixel beyond the device's edge and steps on from the cut.
QRectF hairlineZone(const QRectF& canvas, double z) {
    const double pixel = 0.99 / z;
    return canvas.adjusted(-pixel, -pixel, pixel, pixel);
}

// A single wide straight line goes to Qt's line cutter, which cuts it to the
// bounds of the clip (the canvas, on the window) and rounds from the cut:
// within this, nothing is cut.
QRectF wideLineZone(const QPen& pen, const QRectF& canvas, double z) {
    const double reach = strokeReach(pen, z);
    return canvas.adjusted(reach, reach, -reach, -reach);
}

// Wide dashes are always laid out here: Qt's dasher for wide pens steps over
// pieces wholly off the device and loses its phase there, and the dashes it
// makes of a figure are not always the same from one paint to the next.
bool dashedHere(const QPen& pen) { return !pen.isCosmetic() && pen.style() != Qt::SolidLine; }

// A path of single straight segments only, which Qt draws as lines.
bool isLines(const QPainterPath& path) {
    const int n = path.elementCount();
    if (n == 0 || n % 2 != 0) return false;
    for (int i = 0; i < n; i += 2)
        if (path.elementAt(i).type != QPainterPath::MoveToElement || path.elementAt(i + 1).type != QPainterPath::LineToElement)
            return false;
    return true;
}

// The same path with its first segment split in two, which Qt outlines and
// fills as it does any path.
QPainterPath withoutLineHint(const QPainterPath& path) {
    if (!isLines(path)) return path;
    const QPointF a(path.elementAt(0).x, path.elementAt(0).y), b(path.elementAt(1).x, path.elementAt(1).y);
    QPainterPath split(a);
    split.lineTo((a + b) / 2.0);
    split.lineTo(b);
    for (int i = 2; i < path.elementCount(); i += 2) {
        split.moveTo(path.elementAt(i).x, path.elementAt(i).y);
        split.lineTo(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
    }
    return split;
}

// The part [t0, t1] of the segment a-b within the rectangle (Liang and
// Barsky); false when none of it is.
bool clipSegment(QPointF a, QPointF b, const QRectF& rect, double& t0, double& t1) {
    t0 = 0.0;
    t1 = 1.0;
    const double d[2] = {b.x() - a.x(), b.y() - a.y()};
    const double lo[2] = {rect.left() - a.x(), rect.top() - a.y()};
    const double hi[2] = {rect.right() - a.x(), rect.bottom() - a.y()};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0.0) {
            if (lo[axis] > 0.0 || hi[axis] < 0.0) return false;
            continue;
        }
        double enter = lo[axis] / d[axis], leave = hi[axis] / d[axis];
        if (enter > leave) std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
        if (t0 > t1) return false;
    }
    return true;
}

// Where a walk along a figure stands in a dash pattern (on, off, on, …): the
// element and what is left of it. A solid pen is one endless dash.
struct TDashWalk {
    const std::vector<double>& Pattern;
    double Period = 0.0;
    size_t Element = 0;
    double Left = 0.0;

    TDashWalk(const std::vector<double>& pattern, double period, double offset) : Pattern(pattern), Period(period) {
        Left = Pattern[0];
        advance(offset);
    }
    bool on() const { return Element % 2 == 0; }
    void next() {
        Element = (Element + 1) % Pattern.size();
        Left = Pattern[Element];
    }
    void advance(double length) {
        if (length < Left) {
            Left -= length;
            return;
        }
        length -= Left;
        next();
        // Whole periods change nothing: a long stretch out of sight is one step.
        length = std::fmod(length, Period);
        while (length >= Left) {
            length -= Left;
            next();
        }
        Left -= length;
    }
};

} // namespace

double strokeReach(const QPen& pen, double deviceScale) {
    const double z = deviceScale > 0.0 ? deviceScale : 1.0;
    const double width = pen.isCosmetic() ? std::max(pen.widthF(), 1.0) / z : pen.widthF();
    // A mitred corner reaches out to the miter limit; a square cap half the width.
    return width / 2.0 * std::max(pen.miterLimit(), 1.5) + 2.0 / z;
}

bool strokeMeetsCanvasEdge(const QPainter& painter, const QPen& pen, const QRectF& box, const QRectF& canvas,
                           bool line) {
    const double z = deviceScaleOf(painter);
    if (pen.style() == Qt::NoPen || !canvas.isValid() || !(z > 0.0)) return false;
    if (pen.isCosmetic()) return !within(hairlineZone(canvas, z), box);
    return dashedHere(pen) || (line && !within(wideLineZone(pen, canvas, z), box));
}

void strokeSteady(QPainter& painter, const QPainterPath& path, const QPen& pen, const QRectF& canvas) {
    const double z = deviceScaleOf(painter);
    if (pen.style() == Qt::NoPen || path.isEmpty()) return;
    if (!canvas.isValid() || !(z > 0.0)) {
        painter.strokePath(path, pen);
        return;
    }
    if (!pen.isCosmetic() && pen.style() == Qt::SolidLine) {
        // A wide solid stroke is the same on every device once Qt outlines it.
        const bool cut = isLines(path) && !within(wideLineZone(pen, canvas, z), path.controlPointRect());
        painter.strokePath(cut ? withoutLineHint(path) : path, pen);
        return;
    }
    QPainterPath outside;
    if (dashedHere(pen)) {
        outside = path;
    } else {
        // Hairline figures within reach of the canvas go to Qt as they are.
        const QRectF zone = hairlineZone(canvas, z);
        if (within(zone, path.controlPointRect())) {
            painter.strokePath(path, pen);
            return;
        }
        QPainterPath inside;
        for (int i = 0; i < path.elementCount();) {
            int end = i + 1;
            while (end < path.elementCount() && path.elementAt(end).type != QPainterPath::MoveToElement) ++end;
            double x0 = path.elementAt(i).x, x1 = x0, y0 = path.elementAt(i).y, y1 = y0;
            for (int k = i + 1; k < end; ++k) {
                const QPainterPath::Element e = path.elementAt(k);
                x0 = std::min(x0, e.x);
                x1 = std::max(x1, e.x);
                y0 = std::min(y0, e.y);
                y1 = std::max(y1, e.y);
            }
            QPainterPath& target = within(zone, QRectF(QPointF(x0, y0), QPointF(x1, y1))) ? inside : outside;
            for (int k = i; k < end; ++k) {
                const QPainterPath::Element e = path.elementAt(k);
                if (e.type == QPainterPath::MoveToElement) {
                    target.moveTo(e.x, e.y);
                } else if (e.type == QPainterPath::CurveToElement && k + 2 < end) {
                    const QPainterPath::Element c = path.elementAt(k + 1), d = path.elementAt(k + 2);
                    target.cubicTo(QPointF(e.x, e.y), QPointF(c.x, c.y), QPointF(d.x, d.y));
                    k += 2;
                } else {
                    target.lineTo(e.x, e.y);
                }
            }
            i = end;
        }
        if (!inside.isEmpty()) painter.strokePath(inside, pen);
        if (outside.isEmpty()) return;
    }

    // The others are flattened and walked here in device pixels (less the
    // device's shift), each figure from its start, the dash pattern carried
    // across what lies out of sight; only what reaches into the canvas (a
    // hairline: no further than Qt leaves it uncut) is drawn, solid.
    const bool cosmetic = pen.isCosmetic();
    const QTransform device = painter.deviceTransform();
    const QTransform linear(device.m11(), device.m12(), device.m21(), device.m22(), 0.0, 0.0);
    // Dash lengths are in pen widths: device pixels for a hairline.
    const double unit = cosmetic ? std::max(pen.widthF(), 1.0) : pen.widthF() * z;
    std::vector<double> pattern;
    double period = 0.0;
    double offset = 0.0;
    if (pen.style() == Qt::SolidLine) {
        pattern = {std::numeric_limits<double>::infinity(), 0.0};
        period = pattern[0];
    } else {
        for (qreal length : pen.dashPattern()) {
            pattern.push_back(std::max(0.0, double(length)) * unit);
            period += pattern.back();
        }
        if (pattern.size() % 2 != 0) pattern.push_back(0.0);
        if (pattern.empty() || !(period > 0.0) || !std::isfinite(period)) return;
        offset = std::max(0.0, double(pen.dashOffset())) * unit;
    }
    const double reach = strokeReach(pen, z);
    const QRectF seen = linear.mapRect(cosmetic ? hairlineZone(canvas, z) : canvas.adjusted(-reach, -reach, reach, reach));
    QPainterPath pieces;
    for (const QPolygonF& figure : outside.toSubpathPolygons(linear)) {
        TDashWalk walk(pattern, period, offset);
        bool open = false;  // a piece runs on from the last point drawn
        for (qsizetype i = 1; i < figure.size(); ++i) {
            const QPointF a = figure[i - 1], b = figure[i];
            const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
            if (!(length > 0.0)) continue;
            double t0 = 0.0, t1 = 0.0;
            if (!clipSegment(a, b, seen, t0, t1)) {
                walk.advance(length);
                open = false;
                continue;
            }
            double at = t0 * length;
            if (at > 0.0) {
                walk.advance(at);
                open = false;
            }
            const double stop = t1 * length;
            const QPointF along = (b - a) / length;
            while (at < stop) {
                const double step = std::min(walk.Left, stop - at);
                if (walk.on() && step > 0.0) {
                    if (!open) pieces.moveTo(a + along * at);
                    pieces.lineTo(a + along * (at + step));
                    open = true;
                } else {
                    open = false;
                }
                at += step;
                walk.Left -= step;
                if (walk.Left <= 0.0) {
                    walk.next();
                    open = open && walk.on();
                }
            }
            if (stop < length) {
                walk.advance(length - stop);
                open = false;
            }
        }
    }
    if (pieces.isEmpty()) return;
    QPen solid = pen;
    solid.setStyle(Qt::SolidLine);
    const QPainterPath drawn = linear.inverted().map(pieces);
    painter.strokePath(cosmetic ? drawn : withoutLineHint(drawn), solid);
}
