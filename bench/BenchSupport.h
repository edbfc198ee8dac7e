// Pieces of the generated drawings several benchmarks measure on: a plain
// shape, and the line, arc and Bezier pieces their pattern-like drawings are
// made of. The drawings themselves stay with each benchmark (their mix, seed
// and sheet are what it measures).
#pragma once

#include "model/UKorvel.h"
#include "model/UKorvel_geometry.h"

#include <cmath>
#include <memory>
#include <random>

namespace bench_support {

// A shape with no outline yet: palette entry 0, black, 1 wide, solid.
inline std::unique_ptr<TKV_Path> newShape(int id) {
    return std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id);
}

// An arc of radius len / 2 that starts at start, its centre behind start
// along dir, sweeping sweepDeg degrees.
inline void drawArcFromStart(TKV_Path& s, TPointF start, TPointF dir, float len, float sweepDeg) {
    const float r = len / 2.0f;
    const TPointF centre = start - dir * r;
    const double a1 = std::atan2(double(start.Y - centre.Y), double(start.X - centre.X)) + sweepDeg * M_PI / 180.0;
    const TPointF end{static_cast<float>(centre.X + r * std::cos(a1)), static_cast<float>(centre.Y + r * std::sin(a1))};
    s.drawArcPath(centre, {r, r}, start, end, sweepDeg);
}

// A Bezier from start len along dir, its handles half len off to either side.
inline void drawWavyBezier(TKV_Path& s, TPointF start, TPointF dir, float len) {
    const TPointF normal{-dir.Y, dir.X};
    s.drawBezierPath(start, start + dir * (len / 3) + normal * (len / 2), start + dir * (2 * len / 3) - normal * (len / 2),
                     start + dir * len);
}

// One piece from a to b by kind % 3: a line, a 60-degree arc (radius = chord)
// bulging to side (+1 or -1), or a Bezier with handles off the chord by up to
// maxBend chords (drawn from rng).
inline void drawChordPiece(TKV_Path& s, int kind, float side, TPointF a, TPointF b, float maxBend, std::mt19937& rng) {
    const float chord = calcDistance(a, b);
    const TPointF dir = (b - a) / chord, normal{-dir.Y, dir.X};
    std::uniform_real_distribution<float> bend(-maxBend, maxBend);
    switch (kind % 3) {
    case 0:
        s.drawLinePath(a, b);
        break;
    case 1: {
        // The centre lies off the chord's middle.
        const TPointF centre = (a + b) / 2.0f + normal * (side * chord * std::sqrt(3.0f) / 2.0f);
        const TPointF u = a - centre, v = b - centre;
        const double sweep = std::atan2(double(u.X) * v.Y - double(u.Y) * v.X, double(u.X) * v.X + double(u.Y) * v.Y);
        s.drawArcPath(centre, {chord, chord}, a, b, static_cast<float>(sweep * 180.0 / M_PI));
        break;
    }
    default:
        s.drawBezierPath(a, a + (b - a) / 3.0f + normal * (chord * bend(rng)),
                         a + (b - a) * (2.0f / 3.0f) + normal * (chord * bend(rng)), b);
        break;
    }
}

} // namespace bench_support
