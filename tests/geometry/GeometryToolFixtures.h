// A small drawing for the tests of the interactive geometry tools: a document
// with its intersection list and the tool context over them, shape builders
// that add shapes with ids from the document, and point checks.
#pragma once

#include "geometry/uGeometryToolContext.h"
#include "model/UPrickingIrons.h"
#include "model/uKVIntersections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace geomtool {

inline constexpr double kPi = 3.14159265358979323846;

// The line style the builders give unless told otherwise.
inline constexpr TAlphaColor kDrawColor = 0xFF202020u;

struct ToolDrawing {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TIntersections list;
    TGeometryToolContext ctx{doc, list};

    // 10 pixels per millimetre: the 11.89 px pick radius is 1.189 mm, 7.52 px 0.752 mm.
    ToolDrawing() {
        ctx.View.FScale = {10.0f, 10.0f};
        ctx.View.FOffset = {0.0f, 0.0f};
    }

    std::unique_ptr<TKV_Path> newShape(TAlphaColor color = kDrawColor) {
        return std::make_unique<TKV_Path>(1, color, 1.0f, TStrokeDash::Solid, doc.getNextID());
    }
    TKV_Path* add(std::unique_ptr<TKV_Path> s, int layer = 0) { return doc.items(doc.add(std::move(s), layer)); }

    TKV_Path* line(TPointF a, TPointF b, TAlphaColor color = kDrawColor) {
        auto s = newShape(color);
        s->drawLinePath(a, b);
        return add(std::move(s));
    }
    // An arc about c of radius r from startDeg sweeping sweep degrees.
    TKV_Path* arc(TPointF c, float r, float startDeg, float sweep) {
        auto s = newShape();
        s->drawArcPath(c, {r, r}, pointAt(c, r, startDeg), pointAt(c, r, startDeg + sweep), sweep);
        return add(std::move(s));
    }
    TKV_Path* circle(TPointF c, float diameter) { return ellipse(c, diameter, diameter); }
    TKV_Path* ellipse(TPointF c, float width, float height) {
        auto s = newShape();
        s->drawEllipsePath(c, width, height);
        return add(std::move(s));
    }
    TKV_Path* bezier(TPointF a, TPointF b, TPointF c, TPointF d) {
        auto s = newShape();
        s->drawBezierPath(a, b, c, d);
        return add(std::move(s));
    }
    TKV_Path* hole(TPointF centre, float rotation = 0.0f) {
        auto s = newShape();
        s->createStichPath(centre, false, iron, rotation, 0.0f);
        return add(std::move(s));
    }
    TKV_Path* dot(TPointF centre) {
        auto s = newShape();
        s->drawDotPath(centre, 0.5f);
        return add(std::move(s));
    }

    // Every shape's records, as the document's upkeep keeps them.
    void calcAll() {
        for (TKV_Path* s : doc) calcIntersectionsOfPath(doc, list, *s);
    }
    std::vector<TKV_Path*> ofType(const QString& type) const {
        std::vector<TKV_Path*> result;
        for (TKV_Path* s : doc)
            if (s->FShapeType == type) result.push_back(s);
        return result;
    }
    bool holds(const TKV_Path* shape) const { return doc.indexOf(shape) >= 0; }

    static TPointF pointAt(TPointF c, float r, double deg) {
        const double a = deg * kPi / 180.0;
        return {static_cast<float>(c.X + r * std::cos(a)), static_cast<float>(c.Y + r * std::sin(a))};
    }

    // A French iron with the defaults.
    std::shared_ptr<TPrickingIron> iron = std::make_shared<TPrickingIron>();
};

inline void expectPoint(TPointF actual, TPointF expected, float tol, const std::string& what = {}) {
    EXPECT_NEAR(actual.X, expected.X, tol) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tol) << what;
}

// The line's two ends, either way round.
inline void expectLineBetween(const TKV_Path& line, TPointF a, TPointF b, float tol, const std::string& what = {}) {
    const bool forward = calcDistance(line.FStartPt, a) <= tol && calcDistance(line.FEndPt, b) <= tol;
    const bool backward = calcDistance(line.FStartPt, b) <= tol && calcDistance(line.FEndPt, a) <= tol;
    EXPECT_TRUE(forward || backward) << what << ": line (" << line.FStartPt.X << ", " << line.FStartPt.Y << ") - ("
                                     << line.FEndPt.X << ", " << line.FEndPt.Y << ")";
}

// Distance from p to the cubic a..d, by dense sampling and local refinement.
inline double distanceToCubic(TPointF p, TPointF a, TPointF b, TPointF c, TPointF d) {
    auto at = [&](double t) {
        const double u = 1.0 - t;
        const double x = u * u * u * a.X + 3 * u * u * t * b.X + 3 * u * t * t * c.X + t * t * t * d.X;
        const double y = u * u * u * a.Y + 3 * u * u * t * b.Y + 3 * u * t * t * c.Y + t * t * t * d.Y;
        return std::hypot(x - p.X, y - p.Y);
    };
    double bestT = 0.0, best = at(0.0);
    for (int i = 1; i <= 2000; ++i) {
        const double t = i / 2000.0;
        const double v = at(t);
        if (v < best) {
            best = v;
            bestT = t;
        }
    }
    double lo = std::max(0.0, bestT - 0.0005), hi = std::min(1.0, bestT + 0.0005);
    for (int k = 0; k < 60; ++k) {
        const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
        if (at(m1) < at(m2)) hi = m2; else lo = m1;
    }
    return std::min(best, at((lo + hi) / 2.0));
}

// A point of the shape's cubic at t.
inline TPointF cubicPoint(const TKV_Path& s, double t) {
    const double u = 1.0 - t;
    const TPointF a = s.FStartPt, b = s.FBezierCp1, c = s.FBezierCp2, d = s.FEndPt;
    return {static_cast<float>(u * u * u * a.X + 3 * u * u * t * b.X + 3 * u * t * t * c.X + t * t * t * d.X),
            static_cast<float>(u * u * u * a.Y + 3 * u * u * t * b.Y + 3 * u * t * t * c.Y + t * t * t * d.Y)};
}

// The test's own axis-aligned ellipse c + (rx cos a, ry sin a), read from a
// shape's defining fields, and what a piece of it should satisfy.
struct TrueEllipse {
    double cx = 0, cy = 0, rx = 0, ry = 0;
    static TrueEllipse ofArc(const TKV_Path& s) { return {s.FCenter.X, s.FCenter.Y, s.FWidth, s.FHeight}; }
    TPointF at(double a) const {
        return {static_cast<float>(cx + rx * std::cos(a)), static_cast<float>(cy + ry * std::sin(a))};
    }
    double param(TPointF p) const { return std::atan2((p.Y - cy) / ry, (p.X - cx) / rx); }
    // First-order distance of p from the curve: |f| / |grad f| of (dx/rx)^2 + (dy/ry)^2 - 1.
    double distance(TPointF p) const {
        const double u = (p.X - cx) / rx, v = (p.Y - cy) / ry;
        return std::fabs(u * u + v * v - 1.0) / (2.0 * std::hypot(u / rx, v / ry));
    }
    // How far the drawn outline (four cubics a turn, 0.3 mm pieces) may stray
    // from the curve: 2.7e-4 of the larger radius, and the pieces' sag where
    // the curve is tightest.
    double drawnDeviation() const {
        const double rmin = std::min(std::fabs(rx), std::fabs(ry)), rmax = std::max(std::fabs(rx), std::fabs(ry));
        return 2.8e-4 * rmax + std::min(0.45 * 0.45 / (8.0 * rmin * rmin / rmax), rmin) + 1e-3;
    }
};

// An arc shape's fields agree with its curve: it lies on the ellipse of its
// centre and radii, its start and end points on the curve, and its end where
// its sweep, taken from its start's parameter, says (within tol).
inline void expectArcOfItsEllipse(const TKV_Path& arc, double tol, const std::string& what) {
    const TrueEllipse e = TrueEllipse::ofArc(arc);
    EXPECT_LE(e.distance(arc.FStartPt), tol) << what << ": start off the curve";
    EXPECT_LE(e.distance(arc.FEndPt), tol) << what << ": end off the curve";
    const TPointF swept = e.at(e.param(arc.FStartPt) + double(arc.FSweepAngle) * kPi / 180.0);
    EXPECT_LE(calcDistance(swept, arc.FEndPt), tol)
        << what << ": the sweep " << arc.FSweepAngle << " ends at " << swept.X << ", " << swept.Y << ", not at "
        << arc.FEndPt.X << ", " << arc.FEndPt.Y;
    for (const TPathPoint& p : arc.FData.points())
        EXPECT_LE(e.distance(p.Point), e.drawnDeviation()) << what << ": outline point off the curve";
}

} // namespace geomtool
