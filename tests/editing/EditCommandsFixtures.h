// Shapes of every type for the editing command tests, made with their
// builders, and point comparisons with a stated tolerance.
#pragma once

#include "EditingFixtures.h"

#include "editing/uTransformCommands.h"
#include "model/UKorvel_geometry.h"

#include <gtest/gtest.h>

#include <memory>

namespace editing_test {

// Single-precision rotation and scaling of coordinates below 100 keep about
// six significant digits: 1e-4 mm is well inside what the program shows.
inline constexpr float kTol = 1e-4f;

inline ::testing::AssertionResult near(TPointF actual, TPointF expected, float tol = kTol) {
    if (std::fabs(actual.X - expected.X) <= tol && std::fabs(actual.Y - expected.Y) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.X << ", " << actual.Y << ") is not (" << expected.X << ", "
                                         << expected.Y << ") within " << tol;
}

inline std::shared_ptr<TPrickingIron> diamondIron(float pitch = 4.0f) {
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = QStringLiteral("D");
    iron->FPitch = pitch;
    return iron;
}

inline ShapePtr hole(TPointF c, float rotation, int id, std::shared_ptr<TPrickingIron> iron = diamondIron()) {
    auto s = newShape(id);
    s->createStichPath(c, false, iron, rotation, 0.0f);
    return s;
}

inline ShapePtr bezier(TPointF a, TPointF c1, TPointF c2, TPointF b, int id) {
    auto s = newShape(id);
    s->drawBezierPath(a, c1, c2, b);
    return s;
}

// An arc about c of radius r from the angle of start, sweeping `sweep` degrees.
inline ShapePtr arc(TPointF c, float r, TPointF start, float sweep, int id) {
    auto s = newShape(id);
    const TPointF end = rotatePointAroundCenter(start, c, sweep);
    s->drawArcPath(c, {r, r}, start, end, sweep);
    return s;
}

// A free path: a closed square with corners a and b.
inline ShapePtr freePath(TPointF a, TPointF b, int id) {
    auto s = newShape(id);
    s->FData.moveTo(a);
    s->FData.lineTo({b.X, a.Y});
    s->FData.lineTo(b);
    s->FData.lineTo({a.X, b.Y});
    s->FData.closePath();
    s->getBoundary(true);
    return s;
}

inline TEditContext contextOf(Drawing& d) {
    TEditContext c;
    c.Document = &d.doc;
    c.Intersections = &d.list;
    return c;
}

} // namespace editing_test
