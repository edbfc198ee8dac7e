// A small drawing for the tests of the drawing check, its fixes, the
// regulariser and trim-to-close: a document with its intersection list and
// builders that add lines, arcs, elliptic arcs, curves and circles to it.
#pragma once

#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "texts/uMultiLang.h"

#include <cmath>
#include <memory>

class CheckDrawing {
public:
    TShapeList Doc{nullptr, QStringLiteral("en")};
    TIntersections Intersections;

    ~CheckDrawing() { Intersections.clear(); }

    TKV_Path* line(TPointF a, TPointF b, int palette = 0) {
        auto s = newShape(palette);
        s->drawLinePath(a, b);
        return add(std::move(s));
    }
    // An arc about c of radius r from startDeg over sweepDeg (positive toward +y).
    TKV_Path* arc(TPointF c, float r, double startDeg, double sweepDeg, int palette = 0) {
        auto s = newShape(palette);
        s->drawArcPath(c, {r, r}, onCircle(c, r, startDeg), onCircle(c, r, startDeg + sweepDeg),
                       static_cast<float>(sweepDeg));
        return add(std::move(s));
    }
    // An elliptic arc about c with radii (rx, ry) from the ellipse parameter
    // startDeg over sweepDeg.
    TKV_Path* ellipticArc(TPointF c, float rx, float ry, double startDeg, double sweepDeg, int palette = 0) {
        auto s = newShape(palette);
        s->drawArcPath(c, {rx, ry}, onEllipse(c, rx, ry, startDeg), onEllipse(c, rx, ry, startDeg + sweepDeg),
                       static_cast<float>(sweepDeg));
        return add(std::move(s));
    }
    TKV_Path* bezier(TPointF a, TPointF b, TPointF c, TPointF d, int palette = 0) {
        auto s = newShape(palette);
        s->drawBezierPath(a, b, c, d);
        return add(std::move(s));
    }
    TKV_Path* circle(TPointF c, float diameter) {
        auto s = newShape(0);
        s->drawEllipsePath(c, diameter, diameter);
        return add(std::move(s));
    }

    // Every record computed afresh, shape by shape, as the edits that drew
    // the shapes leave them.
    void recalc() {
        Intersections.clear();
        for (TKV_Path* s : Doc) calcIntersectionsOfPath(Doc, Intersections, *s);
    }

    static TPointF onEllipse(TPointF c, double rx, double ry, double deg) {
        const double a = deg * M_PI / 180.0;
        return {static_cast<float>(c.X + rx * std::cos(a)), static_cast<float>(c.Y + ry * std::sin(a))};
    }
    static TPointF onCircle(TPointF c, double r, double deg) {
        const double a = deg * M_PI / 180.0;
        return {static_cast<float>(c.X + r * std::cos(a)), static_cast<float>(c.Y + r * std::sin(a))};
    }

    // The built-in text table, made once for all tests.
    static const TMultiLang& texts() {
        static const TMultiLang table;
        return table;
    }

private:
    std::unique_ptr<TKV_Path> newShape(int palette) {
        return std::make_unique<TKV_Path>(palette, 0xFF000000u, 1.0f, TStrokeDash::Solid, Doc.getNextID());
    }
    TKV_Path* add(std::unique_ptr<TKV_Path> s) {
        TKV_Path* raw = s.get();
        Doc.add(std::move(s), 0);
        return raw;
    }
};

inline bool near(TPointF a, TPointF b, float tol) { return std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol; }
