// Shapes made with their own builders for the model and geometry tests: no
// document, palette entry 0, black, 1 wide, solid. Each kind has its own
// default id so that a pair of different kinds is told apart in records.
#pragma once

#include "model/UKorvel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace shape_test {

using ShapePtr = std::unique_ptr<TKV_Path>;

inline ShapePtr newShape(int id = 1) {
    return std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id);
}

inline ShapePtr line(TPointF a, TPointF b, int id = 1) {
    auto s = newShape(id);
    s->drawLinePath(a, b);
    return s;
}

inline ShapePtr circle(TPointF c, float diameter, int id = 2) {
    auto s = newShape(id);
    s->drawEllipsePath(c, diameter, diameter);
    return s;
}

// Draws s as the arc about c of radius r from the point at startDeg, sweeping
// sweep degrees (for tests whose shapes carry a style of their own).
inline void drawArcAt(TKV_Path& s, TPointF c, float r, float startDeg, float sweep) {
    const double a0 = startDeg * M_PI / 180.0, a1 = (startDeg + sweep) * M_PI / 180.0;
    const TPointF st{static_cast<float>(c.X + r * std::cos(a0)), static_cast<float>(c.Y + r * std::sin(a0))};
    const TPointF ep{static_cast<float>(c.X + r * std::cos(a1)), static_cast<float>(c.Y + r * std::sin(a1))};
    s.drawArcPath(c, {r, r}, st, ep, sweep);
}

// An arc about c of radius r from the point at startDeg, sweeping sweep degrees.
inline ShapePtr arc(TPointF c, float r, float startDeg, float sweep, int id = 3) {
    auto s = newShape(id);
    drawArcAt(*s, c, r, startDeg, sweep);
    return s;
}

inline ShapePtr bezier(TPointF a, TPointF b, TPointF c, TPointF d, int id = 4) {
    auto s = newShape(id);
    s->drawBezierPath(a, b, c, d);
    return s;
}

// A free path ("OTHER") from SVG path text.
inline ShapePtr freePath(const std::string& svg, int id = 1) {
    auto s = newShape(id);
    EXPECT_TRUE(s->FData.fromSvgText(svg)) << svg;
    return s;
}

} // namespace shape_test
