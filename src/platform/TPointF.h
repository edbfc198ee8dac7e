// Single-precision millimetre points and rectangles: the value types every
// shape, outline and geometry routine is written in. Equality is relative, as
// the drawing has always compared points without a tolerance of its own.
#pragma once

#include <algorithm>
#include <cmath>

struct TPointF {
    float X = 0.0f;
    float Y = 0.0f;

    constexpr TPointF() = default;
    constexpr TPointF(float x, float y) : X(x), Y(y) {}

    constexpr TPointF operator+(TPointF o) const { return {X + o.X, Y + o.Y}; }
    constexpr TPointF operator-(TPointF o) const { return {X - o.X, Y - o.Y}; }
    constexpr TPointF operator-() const { return {-X, -Y}; }
    constexpr TPointF operator*(float k) const { return {X * k, Y * k}; }
    constexpr TPointF operator/(float k) const { return {X / k, Y / k}; }
    TPointF& operator+=(TPointF o) { X += o.X; Y += o.Y; return *this; }
    TPointF& operator-=(TPointF o) { X -= o.X; Y -= o.Y; return *this; }

    // Relative equality: |a - b| <= max(|a|, |b|) * 1.25e-6 on each axis
    // (6.25e-37 when both are zero), so 0 == -0 and tiny rounding is equal.
    static bool sameValue(float a, float b) {
        const float m = std::max(std::fabs(a), std::fabs(b));
        const float eps = (m == 0.0f) ? 6.25e-37f : m * 1.25e-6f;
        return std::fabs(a - b) <= eps;
    }
    bool operator==(TPointF o) const { return sameValue(X, o.X) && sameValue(Y, o.Y); }
    bool operator!=(TPointF o) const { return !(*this == o); }

    // Exact comparison, for callers that need bitwise-equal coordinates.
    bool identicalTo(TPointF o) const { return X == o.X && Y == o.Y; }

    float length() const { return static_cast<float>(std::sqrt(double(X) * X + double(Y) * Y)); }
    bool isZero() const { return X == 0.0f && Y == 0.0f; }
};

inline constexpr TPointF operator*(float k, TPointF p) { return {p.X * k, p.Y * k}; }

struct TRectF {
    float Left = 0.0f;
    float Top = 0.0f;
    float Right = 0.0f;
    float Bottom = 0.0f;

    constexpr TRectF() = default;
    constexpr TRectF(float l, float t, float r, float b) : Left(l), Top(t), Right(r), Bottom(b) {}
    constexpr TRectF(TPointF topLeft, TPointF bottomRight)
        : Left(topLeft.X), Top(topLeft.Y), Right(bottomRight.X), Bottom(bottomRight.Y) {}

    constexpr float width() const { return Right - Left; }
    constexpr float height() const { return Bottom - Top; }
    constexpr TPointF topLeft() const { return {Left, Top}; }
    constexpr TPointF bottomRight() const { return {Right, Bottom}; }
    TPointF centerPoint() const {
        return {static_cast<float>((double(Left) + Right) / 2.0), static_cast<float>((double(Top) + Bottom) / 2.0)};
    }
    // A rectangle with no area (right <= left or bottom <= top) is empty.
    constexpr bool isEmpty() const { return Right <= Left || Bottom <= Top; }

    // Left/Top become the smaller coordinates.
    TRectF normalized() const {
        return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
    }
    // Closed on all sides: a point on an edge is inside.
    constexpr bool containsClosed(TPointF p) const {
        return p.X >= Left && p.X <= Right && p.Y >= Top && p.Y <= Bottom;
    }
    // The rectangles share area (touching edges do not count).
    constexpr bool intersectsWith(const TRectF& r) const {
        return Left < r.Right && Right > r.Left && Top < r.Bottom && Bottom > r.Top;
    }
    // Smallest rectangle holding both; an empty operand is ignored.
    TRectF united(const TRectF& r) const {
        if (r.isEmpty()) return *this;
        if (isEmpty()) return r;
        return {std::min(Left, r.Left), std::min(Top, r.Top), std::max(Right, r.Right), std::max(Bottom, r.Bottom)};
    }
    void offset(float dx, float dy) { Left += dx; Right += dx; Top += dy; Bottom += dy; }
    void inflate(float dx, float dy) { Left -= dx; Right += dx; Top -= dy; Bottom += dy; }

    bool operator==(const TRectF& r) const {
        return TPointF(Left, Top) == TPointF(r.Left, r.Top) && TPointF(Right, Bottom) == TPointF(r.Right, r.Bottom);
    }
};
