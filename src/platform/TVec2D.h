// A point or direction in double precision, for geometry worked out more
// exactly than shapes store their points (TPointF) and narrowed back after.
#pragma once

#include "platform/TPointF.h"

struct TVec2D {
    double x = 0.0;
    double y = 0.0;
};

inline TVec2D operator+(TVec2D a, TVec2D b) { return {a.x + b.x, a.y + b.y}; }
inline TVec2D operator-(TVec2D a, TVec2D b) { return {a.x - b.x, a.y - b.y}; }
inline TVec2D operator*(TVec2D a, double k) { return {a.x * k, a.y * k}; }
inline double dot(TVec2D a, TVec2D b) { return a.x * b.x + a.y * b.y; }
inline double cross(TVec2D a, TVec2D b) { return a.x * b.y - a.y * b.x; }
inline TVec2D toVec2D(TPointF p) { return {p.X, p.Y}; }
inline TPointF toPointF(TVec2D v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }
