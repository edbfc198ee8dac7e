// The tolerances of the pure core, each named once by what it decides. A site
// that compares in single precision uses the ...F form, which is the same
// decimal rounded to float, so a comparison keeps the type it always had.
// Lengths are millimetres, the drawing's unit.
#pragma once

// Zero length (mm; mm^2 where a squared length or an area is compared): a
// length, distance, radius, vector or area at or below this is nothing. Such a
// segment has no direction, such a circle no centre to aim at.
inline constexpr double kZeroLengthMm = 1e-9;
inline constexpr float kZeroLengthMmF = 1e-9f;

// Numeric zero (unitless): a pivot, a determinant or sine of unit vectors, a
// component of a unit vector, a relative size or a sum of weights within this
// of zero counts as zero.
inline constexpr double kNumericZero = 1e-9;
// The same, tighter: the pivots and discriminants of the tangent search
// through three primitives.
inline constexpr double kTightNumericZero = 1e-12;

// Touching (mm, or mm^2 where a squared length is compared): how far a circle
// or line may miss another and still touch it. A discriminant this far below
// zero is zero, and one this small gives a single point where two would be.
inline constexpr double kTouchSlackMm = 1e-9;

// On the sweep (radians): an angle this far outside an arc's sweep still lies
// on the arc.
inline constexpr double kOnSweepRad = 1e-9;

// Whole count (unitless): a quotient that passes a whole number by no more than
// this is that number, so rounding does not add a sliver piece.
inline constexpr double kWholeCountSlack = 1e-9;

// Tangent circle found (mm^2): a solved circle is kept when the sum of its
// squared equation residuals is at most this.
inline constexpr double kTangentResidualMm2 = 1e-8;

// Same point (mm): two points, or the ends of two outlines, this close are one.
inline constexpr double kSamePointMm = 0.01;
inline constexpr float kSamePointMmF = 0.01f;

// On the line (mm): a point this close to a segment or circle lies on it.
inline constexpr float kOnLineMmF = 0.01f;

// Circle (mm): an "ELLIPSE" (or an arc) whose two axes differ by at most this
// is a circle.
inline constexpr double kCircleAxesMm = 0.01;
inline constexpr float kCircleAxesMmF = 0.01f;

// Same circle (mm): two solved circles whose centres and radii each agree to
// this are one solution.
inline constexpr double kSameCircleMm = 0.01;

// Box contact (mm): two boxes this far apart still touch, so a test that
// prunes by boxes never misses shapes meeting at a rounded end point.
inline constexpr double kBoxContactMm = 0.01;
