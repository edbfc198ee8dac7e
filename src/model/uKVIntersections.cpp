// The shape-pair intersection finder (see the header). Every difference,
// product, root and tolerance test is formed in double precision; found
// points are stored in single precision. Circles and circular arcs are met in
// closed form; a true ellipse (an "ELLIPSE" or "ARC" whose radii differ) by a
// segment in closed form and by any other curve through a root search on the
// exact curves.
#include "model/uKVIntersections.h"
#include "model/UPathSegments.h"
#include "model/uEllipseGeometry.h"
#include "platform/TVec2D.h"

#include <algorithm>
#include <utility>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kCoincide = 0.008;        // two points are one
constexpr double kSnapToEnds = 0.05;       // a find this near two touching ends moves to them
constexpr float kBoxMargin = 0.1f;         // every box overlap test
constexpr double kOnCircle = 0.0005;       // |d^2 - r^2| relative to max(r^2, 1)
constexpr double kCircleSlack = 0.005;     // circle-circle distance tests and h^2
constexpr double kTiny = 1e-12;            // zero length, zero radius, parallel, concentric
constexpr double kCrossingSine = 0.001;    // tangents cross above this |sin|
constexpr double kZeroSweep = 1e-6;        // degrees
constexpr double kFullSweep = 359.999999;  // degrees
constexpr double kSweepSlack = 1e-6;       // degrees
constexpr int kBezierTangentSamples = 250; // t = i / 250

// True ellipses.
constexpr double kTouchGap = 0.005;     // mm: curves this close that do not cross touch (the slack of two circles)
constexpr double kLeafLength = 1e-3;    // mm of curve: the search for closest approaches refines no finer
constexpr int kSearchBudget = 50000;    // curve evaluations of one pair before the search stops refining
constexpr int kBisectionSteps = 200;    // a bisection ends sooner, when the midpoint meets an end

enum class Kind { Line, Ellipse, Arc, Bezier, Other };

// The type word ignoring ASCII letter case (and nothing else).
Kind kindOf(const TKV_Path& s) {
    auto is = [&s](const char* word) {
        const QString& t = s.FShapeType;
        const qsizetype n = static_cast<qsizetype>(std::char_traits<char>::length(word));
        if (t.size() != n) return false;
        for (qsizetype i = 0; i < n; ++i) {
            char16_t c = t[i].unicode();
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
            if (c != static_cast<char16_t>(word[i])) return false;
        }
        return true;
    };
    if (is("LINE")) return Kind::Line;
    if (is("ELLIPSE")) return Kind::Ellipse;
    if (is("ARC")) return Kind::Arc;
    if (is("BEZIER")) return Kind::Bezier;
    return Kind::Other;
}

using Vec = TVec2D;
double length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Vec NormalizeVector(Vec v) {
    const double len = length(v);
    if (len <= kTiny) return {};
    return {v.x / len, v.y / len};
}

bool PointsCoincide(TPointF a, TPointF b, double tolerance) {
    return std::fabs(double(a.X) - double(b.X)) <= tolerance && std::fabs(double(a.Y) - double(b.Y)) <= tolerance;
}

double NormalizeAngle360(double angle) {
    while (angle < 0.0) angle += 360.0;
    while (angle >= 360.0) angle -= 360.0;
    return angle;
}

double PointAngleDeg(TPointF centre, TPointF point) {
    const double a = std::atan2(double(point.Y) - double(centre.Y), double(point.X) - double(centre.X));
    return NormalizeAngle360(a * 180.0 / std::numbers::pi);
}

double AngleDifferenceDeg(double from, double to) { return NormalizeAngle360(to - from); }

bool RectsOverlapWithMargin(const TRectF& a, const TRectF& b, float margin) {
    const double m = margin;
    return double(b.Right) + m >= double(a.Left) && double(a.Right) >= double(b.Left) - m &&
           double(b.Bottom) + m >= double(a.Top) && double(a.Bottom) >= double(b.Top) - m;
}

TRectF SegmentBounds(TPointF p, TPointF q) {
    return {std::min(p.X, q.X), std::min(p.Y, q.Y), std::max(p.X, q.X), std::max(p.Y, q.Y)};
}

using Candidates = std::vector<TPointF>; // at most two points

void AddUniquePoint(Candidates& list, TPointF point, double tolerance) {
    for (TPointF p : list)
        if (PointsCoincide(p, point, tolerance)) return;
    list.push_back(point);
}

bool IsShapeEndPoint(const TKV_Path& shape, TPointF point, double tolerance) {
    return PointsCoincide(point, shape.FStartPt, tolerance) || PointsCoincide(point, shape.FEndPt, tolerance);
}

bool IsCommonEndPoint(const TKV_Path& a, const TKV_Path& b, TPointF point, double tolerance) {
    return IsShapeEndPoint(a, point, tolerance) && IsShapeEndPoint(b, point, tolerance);
}

bool FindTouchingEnds(const TKV_Path& a, const TKV_Path& b, TPointF& midpoint) {
    const TPointF pairs[4][2] = {
        {a.FStartPt, b.FStartPt}, {a.FStartPt, b.FEndPt}, {a.FEndPt, b.FStartPt}, {a.FEndPt, b.FEndPt}};
    for (const auto& pair : pairs) {
        if (PointsCoincide(pair[0], pair[1], kCoincide)) {
            midpoint = toPointF((toVec2D(pair[0]) + toVec2D(pair[1])) * 0.5);
            return true;
        }
    }
    return false;
}

struct TShapeCircle {
    TPointF Center;
    double Radius = 0.0;
};

TShapeCircle GetShapeCircle(TKV_Path& shape) {
    switch (kindOf(shape)) {
    case Kind::Ellipse: return {shape.GetCenter(), double(shape.FWidth) * 0.5};
    case Kind::Arc: return {shape.GetCenter(), double(shape.FWidth)};
    default: break;
    }
    // No circle: the centre is never read, so it is not recomputed either
    // (GetCenter would write to lines and free paths).
    return {shape.FCenter, 0.0};
}

bool IsOnCircleRadius(TPointF point, TPointF centre, double radius, double tolerance) {
    const Vec d = toVec2D(point) - toVec2D(centre);
    const double r2 = radius * radius;
    return std::fabs(dot(d, d) - r2) <= tolerance * std::max(r2, 1.0);
}

Vec LineDirection(TPointF from, TPointF to) { return NormalizeVector(toVec2D(to) - toVec2D(from)); }

Vec CircleTangentAt(TPointF centre, TPointF point) {
    return NormalizeVector({-(double(point.Y) - double(centre.Y)), double(point.X) - double(centre.X)});
}

Vec CubicBezierPoint(Vec p0, Vec p1, Vec p2, Vec p3, double t) {
    const double s = 1.0 - t;
    return p0 * (s * s * s) + p1 * (3.0 * s * s * t) + p2 * (3.0 * s * t * t) + p3 * (t * t * t);
}

Vec CubicBezierTangent(Vec p0, Vec p1, Vec p2, Vec p3, double t) {
    const double s = 1.0 - t;
    return NormalizeVector((p1 - p0) * (3.0 * s * s) + (p2 - p1) * (6.0 * s * t) + (p3 - p2) * (3.0 * t * t));
}

// Samples are looked at in runs of this many, each with the box of its points.
constexpr int kSampleRun = 16;
constexpr int kSampleRuns = (kBezierTangentSamples + kSampleRun) / kSampleRun;

// The curve's points at t = i / kBezierTangentSamples, exactly as
// CubicBezierPoint gives them, and the box of each run of them, kept for the
// last two curves asked about on this thread: the candidates of a pair lie on
// the same one or two curves, and each asks for the nearest sample.
struct TBezierSamples {
    std::array<Vec, kBezierTangentSamples + 1> Points;
    struct TRunBox {
        double Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
        bool Finite = false;  // every point of the run is a number (else the run is always looked at)
    };
    std::array<TRunBox, kSampleRuns> Runs;
};
const TBezierSamples& bezierSamples(Vec p0, Vec p1, Vec p2, Vec p3) {
    struct TEntry {
        bool Valid = false;
        std::array<Vec, 4> Points;
        TBezierSamples Samples;
    };
    thread_local std::array<TEntry, 2> cache;
    thread_local std::size_t older = 0;
    const std::array<Vec, 4> key{p0, p1, p2, p3};
    auto same = [&key](const TEntry& e) {
        for (std::size_t k = 0; k < 4; ++k)
            if (!(e.Points[k].x == key[k].x && e.Points[k].y == key[k].y)) return false;
        return e.Valid;
    };
    for (std::size_t k = 0; k < 2; ++k)
        if (same(cache[k])) {
            older = 1 - k;
            return cache[k].Samples;
        }
    TEntry& e = cache[older];
    older = 1 - older;
    e.Valid = true;
    e.Points = key;
    for (int i = 0; i <= kBezierTangentSamples; ++i)
        e.Samples.Points[std::size_t(i)] = CubicBezierPoint(p0, p1, p2, p3, double(i) / kBezierTangentSamples);
    for (int run = 0; run < kSampleRuns; ++run) {
        TBezierSamples::TRunBox& box = e.Samples.Runs[std::size_t(run)];
        const int from = run * kSampleRun, to = std::min(from + kSampleRun, kBezierTangentSamples + 1);
        box = {};
        box.Finite = true;
        for (int i = from; i < to; ++i) {
            const Vec p = e.Samples.Points[std::size_t(i)];
            box.Finite = box.Finite && std::isfinite(p.x) && std::isfinite(p.y);
            box.Left = i == from ? p.x : std::min(box.Left, p.x);
            box.Right = i == from ? p.x : std::max(box.Right, p.x);
            box.Top = i == from ? p.y : std::min(box.Top, p.y);
            box.Bottom = i == from ? p.y : std::max(box.Bottom, p.y);
        }
    }
    return e.Samples;
}

// The first of the nearest samples. A run whose box lies farther than the
// nearest sample so far is passed over: each of its samples is farther too
// (the box's distance, formed by the same steps, never exceeds theirs), so
// neither a nearer nor an equally near sample is missed.
double NearestBezierParam(const TKV_Path& shape, TPointF point) {
    const Vec p0 = toVec2D(shape.FStartPt), p1 = toVec2D(shape.FBezierCp1), p2 = toVec2D(shape.FBezierCp2),
              p3 = toVec2D(shape.FEndPt);
    const Vec target = toVec2D(point);
    const TBezierSamples& samples = bezierSamples(p0, p1, p2, p3);
    double best = 1e100;
    int bestI = 0;
    for (int run = 0; run < kSampleRuns; ++run) {
        const TBezierSamples::TRunBox& box = samples.Runs[std::size_t(run)];
        if (box.Finite) {
            const double dx = target.x < box.Left ? box.Left - target.x : target.x > box.Right ? target.x - box.Right : 0.0;
            const double dy = target.y < box.Top ? box.Top - target.y : target.y > box.Bottom ? target.y - box.Bottom : 0.0;
            if (dx * dx + dy * dy > best) continue;
        }
        const int from = run * kSampleRun, to = std::min(from + kSampleRun, kBezierTangentSamples + 1);
        for (int i = from; i < to; ++i) {
            const Vec d = samples.Points[std::size_t(i)] - target;
            const double d2 = dot(d, d);
            if (d2 < best) {
                best = d2;
                bestI = i;
            }
        }
    }
    return double(bestI) / kBezierTangentSamples;
}

// ---- True ellipses: the curve, the on-curve test, the tangent ------------------------------

// An "ELLIPSE" or "ARC" whose radii differ; circles keep the closed forms.
bool isTrueEllipse(const TKV_Path& s) {
    if (!hasEllipseRadii(s.FWidth, s.FHeight)) return false;
    const Kind k = kindOf(s);
    return k == Kind::Ellipse || k == Kind::Arc;
}

TEllipseCurve trueEllipseOf(const TKV_Path& s) { return ellipseCurveOf(s, kindOf(s) == Kind::Arc); }

// The circle's |d^2 - r^2| <= 0.0005 max(r^2, 1) in the normalised form
// |(dx/rx)^2 + (dy/ry)^2 - 1| <= 0.0005 max(1, 1 / (rx ry)): the same test
// for rx = ry, read as a fraction of the radius.
double onEllipseTolerance(const TEllipseCurve& e) { return kOnCircle * std::max(1.0, 1.0 / std::fabs(e.Rx * e.Ry)); }

bool IsOnEllipse(TPointF point, const TEllipseCurve& e) {
    return std::fabs(e.normalisedRadiusSquared(toVec2D(point)) - 1.0) <= onEllipseTolerance(e);
}

Vec EllipseTangentAt(const TEllipseCurve& e, TPointF point) {
    return NormalizeVector(e.derivativeAt(e.paramOf(toVec2D(point))));
}

// The angle ap (degrees, folded) lies in the sweep that starts at a0 (folded)
// and runs through the signed sweep, with the slack at its end.
bool IsWithinSweepDeg(double a0, double ap, double sweep) {
    double delta, span;
    if (sweep > 0.0) {
        delta = AngleDifferenceDeg(a0, ap);
        span = sweep;
    } else {
        delta = AngleDifferenceDeg(ap, a0);
        span = -sweep;
    }
    return delta <= span + kSweepSlack;
}

// IsPointOnCircularShape for a true ellipse: on the curve (normalised test),
// then for an arc its parameter within the sweep that starts at the
// parameter of FStartPt, or within 0.008 of an end.
bool IsPointOnEllipticShape(TPointF point, const TKV_Path& shape) {
    const TEllipseCurve e = trueEllipseOf(shape);
    if (!IsOnEllipse(point, e)) return false;
    if (IsShapeEndPoint(shape, point, kCoincide)) return true;
    if (!e.IsArc) return true;
    const double sweep = shape.FSweepAngle;
    if (std::fabs(sweep) <= kZeroSweep) return false;
    if (std::fabs(sweep) >= kFullSweep) return true;
    constexpr double kDeg = 180.0 / std::numbers::pi;
    return IsWithinSweepDeg(NormalizeAngle360(e.StartParam * kDeg),
                            NormalizeAngle360(e.paramOf(toVec2D(point)) * kDeg), sweep);
}

Vec ShapeTangentAt(TKV_Path& shape, TPointF point) {
    switch (kindOf(shape)) {
    case Kind::Line: return LineDirection(shape.FStartPt, shape.FEndPt);
    case Kind::Ellipse:
    case Kind::Arc:
        if (hasEllipseRadii(shape.FWidth, shape.FHeight))
            return EllipseTangentAt(ellipseCurveOf(shape, kindOf(shape) == Kind::Arc), point);
        return CircleTangentAt(shape.GetCenter(), point);
    case Kind::Bezier:
        return CubicBezierTangent(toVec2D(shape.FStartPt), toVec2D(shape.FBezierCp1), toVec2D(shape.FBezierCp2),
                                  toVec2D(shape.FEndPt), NearestBezierParam(shape, point));
    case Kind::Other: break;
    }
    return {};
}

bool IsCrossingAngle(Vec u, Vec v) {
    const double lu = length(u), lv = length(v);
    if (lu <= kTiny || lv <= kTiny) return true;
    return std::fabs(cross(u, v)) / (lu * lv) > kCrossingSine;
}

Vec LerpSegment(Vec a, Vec b, double t) { return a + (b - a) * t; }

// ---- Primitives -------------------------------------------------------------------------

Candidates IntersectSegments(TPointF A1, TPointF A2, TPointF B1, TPointF B2) {
    Candidates out;
    const Vec r = toVec2D(A2) - toVec2D(A1);
    const Vec s = toVec2D(B2) - toVec2D(B1);
    const Vec q = toVec2D(B1) - toVec2D(A1);
    const double den = cross(r, s);
    if (std::fabs(den) <= kTiny) {
        // Parallel, collinear or degenerate: only a shared end point counts.
        if (PointsCoincide(A1, B1, kCoincide) || PointsCoincide(A1, B2, kCoincide)) out.push_back(A1);
        else if (PointsCoincide(A2, B1, kCoincide) || PointsCoincide(A2, B2, kCoincide)) out.push_back(A2);
        return out;
    }
    const double t = cross(q, s) / den;
    const double u = cross(q, r) / den;
    const double lr = length(r), ls = length(s);
    const double et = lr <= kTiny ? 0.0 : kCoincide / lr;
    const double eu = ls <= kTiny ? 0.0 : kCoincide / ls;
    if (t >= -et && t <= 1.0 + et && u >= -eu && u <= 1.0 + eu) out.push_back(toPointF(toVec2D(A1) + r * t));
    return out;
}

Candidates IntersectSegmentCircle(TPointF A, TPointF B, const TShapeCircle& circle) {
    Candidates out;
    const double R = circle.Radius;
    if (R <= kTiny) return out;
    const Vec a = toVec2D(A), c = toVec2D(circle.Center);
    const Vec d = toVec2D(B) - a;
    const double L2 = dot(d, d);
    const double R2 = R * R;
    const double tol = kOnCircle * std::max(R2, 1.0);
    if (L2 <= kTiny) {
        const Vec ac = a - c;
        if (std::fabs(dot(ac, ac) - R2) <= tol) out.push_back(A);
        return out;
    }
    const double t0 = dot(c - a, d) / L2;
    const Vec F = a + d * t0;
    const Vec cf = c - F;
    const double m = dot(cf, cf);
    if (m > R2 + tol) return out;
    constexpr double lo = -kCoincide, hi = 1.0 + kCoincide;
    if (std::fabs(m - R2) <= tol) {
        // The line touches the circle at the foot of the perpendicular.
        if (t0 >= lo && t0 <= hi) AddUniquePoint(out, toPointF(F), kCoincide);
        return out;
    }
    const double h = std::sqrt(std::max(R2 - m, 0.0)) / std::sqrt(L2);
    for (double t : {t0 - h, t0 + h})
        if (t >= lo && t <= hi) AddUniquePoint(out, toPointF(LerpSegment(a, toVec2D(B), t)), kCoincide);
    return out;
}

Candidates IntersectCircles(const TShapeCircle& c1, const TShapeCircle& c2) {
    Candidates out;
    const double R1 = c1.Radius, R2 = c2.Radius;
    if (R1 <= kTiny || R2 <= kTiny) return out;
    const Vec C1 = toVec2D(c1.Center);
    const Vec dd = toVec2D(c2.Center) - C1;
    const double D2 = dot(dd, dd);
    if (D2 <= kTiny) return out; // concentric, also identical
    const double D = std::sqrt(D2);
    if (D > R1 + R2 + kCircleSlack || D < std::fabs(R1 - R2) - kCircleSlack) return out;
    const double a = (R1 * R1 - R2 * R2 + D2) / (2.0 * D);
    double h2 = R1 * R1 - a * a;
    if (h2 < 0.0) {
        if (h2 > -kCircleSlack) h2 = 0.0;
        else return out;
    }
    const double h = std::sqrt(h2);
    const Vec M = C1 + dd * (a / D);
    const Vec o{-dd.y * h / D, dd.x * h / D};
    AddUniquePoint(out, toPointF(M + o), kCoincide);
    AddUniquePoint(out, toPointF(M - o), kCoincide);
    return out;
}

// ---- Primitives of true ellipses ------------------------------------------------------------
//
// They hand back their finds with the crossing already decided from the
// exact curves (a root's tangents where it lies, a touch never crossing), not
// from the single-precision point.

struct TEllipseFind {
    TPointF Point;
    bool Crossing = false;
};
using EllipseFinds = std::vector<TEllipseFind>; // a handful at most

void AddUniqueFind(EllipseFinds& list, Vec point, bool crossing) {
    const TPointF p = toPointF(point);
    for (const TEllipseFind& f : list)
        if (PointsCoincide(f.Point, p, kCoincide)) return;
    list.push_back({p, crossing});
}

// A segment against a true ellipse: in the frame where the ellipse is the
// unit circle the segment keeps its parameter, so the roots come in closed
// form. The parameter range is the circle's (-0.008 to 1.008 of the
// segment). A segment that passes within kTouchGap of the ellipse's point
// whose tangent runs along it, missing it or cutting off a sliver no thicker
// at angles that are no crossing, touches it once, halfway between that
// point and its foot on the segment.
EllipseFinds IntersectSegmentEllipse(TPointF A, TPointF B, const TEllipseCurve& e) {
    EllipseFinds out;
    const Vec a = toVec2D(A), b = toVec2D(B);
    const Vec d = b - a;
    const double L2 = dot(d, d);
    if (L2 <= kTiny) {
        if (IsOnEllipse(A, e)) out.push_back({A, true});
        return out;
    }
    const Vec an{(a.x - e.Centre.x) / e.Rx, (a.y - e.Centre.y) / e.Ry};
    const Vec dn{d.x / e.Rx, d.y / e.Ry};
    const double n2 = dot(dn, dn);
    const double t0 = -dot(an, dn) / n2;
    const Vec f = an + dn * t0; // the foot of the centre, unit-circle frame
    const double m = dot(f, f);
    constexpr double lo = -kCoincide, hi = 1.0 + kCoincide;

    // The ellipse's point whose tangent runs along the segment, on the
    // segment's side (none for a segment through the centre), and its foot.
    bool touches = false;
    Vec touch, foot;
    double s = 0.0;
    const double fl = std::sqrt(m);
    if (fl > kTiny) {
        touch = {e.Centre.x + e.Rx * f.x / fl, e.Centre.y + e.Ry * f.y / fl};
        s = dot(touch - a, d) / L2;
        foot = LerpSegment(a, b, s);
        touches = length(touch - foot) <= kTouchGap;
    }
    auto addTouch = [&] {
        if (s >= lo && s <= hi) out.push_back({toPointF((touch + foot) * 0.5), false});
        return out;
    };
    if (m >= 1.0) return touches ? addTouch() : out;

    const double h = std::sqrt(1.0 - m) / std::sqrt(n2);
    const Vec p1 = LerpSegment(a, b, t0 - h), p2 = LerpSegment(a, b, t0 + h);
    const bool crossing1 = IsCrossingAngle(d, e.derivativeAt(e.paramOf(p1)));
    const bool crossing2 = IsCrossingAngle(d, e.derivativeAt(e.paramOf(p2)));
    if (touches && !crossing1 && !crossing2) return addTouch();
    if (t0 - h >= lo && t0 - h <= hi) AddUniqueFind(out, p1, crossing1);
    if (t0 + h >= lo && t0 + h <= hi) AddUniqueFind(out, p2, crossing2);
    return out;
}

// A curve searched for its meetings with an ellipse: an ellipse by its
// parameter or a Bezier's cubic by t, over [From, To], with bounds of the
// lengths of its first three derivatives there.
struct TSearchCurve {
    bool IsCubic = false;
    TEllipseCurve Ellipse;
    std::array<Vec, 4> P{};
    double From = 0.0, To = 0.0;
    double Speed = 0.0, Accel = 0.0, Jerk = 0.0;

    void eval(double u, Vec& p, Vec& d1, Vec& d2) const {
        if (!IsCubic) {
            const double c = std::cos(u), s = std::sin(u);
            p = {Ellipse.Centre.x + Ellipse.Rx * c, Ellipse.Centre.y + Ellipse.Ry * s};
            d1 = {-Ellipse.Rx * s, Ellipse.Ry * c};
            d2 = {-Ellipse.Rx * c, -Ellipse.Ry * s};
            return;
        }
        const double v = 1.0 - u;
        p = CubicBezierPoint(P[0], P[1], P[2], P[3], u);
        d1 = (P[1] - P[0]) * (3.0 * v * v) + (P[2] - P[1]) * (6.0 * v * u) + (P[3] - P[2]) * (3.0 * u * u);
        d2 = (P[2] - P[1] * 2.0 + P[0]) * (6.0 * v) + (P[3] - P[2] * 2.0 + P[1]) * (6.0 * u);
    }
    Vec pointAt(double u) const {
        Vec p, d1, d2;
        eval(u, p, d1, d2);
        return p;
    }
    Vec derivativeAt(double u) const {
        Vec p, d1, d2;
        eval(u, p, d1, d2);
        return d1;
    }
};

// An ellipse searched over the whole turn, an arc over its sweep and a
// little beyond (its ends take finds within 0.008 of them).
TSearchCurve searchCurveOf(const TEllipseCurve& e, double sweepDeg) {
    TSearchCurve c;
    c.Ellipse = e;
    c.Speed = c.Accel = c.Jerk = e.maxRadius();
    if (e.IsArc && std::fabs(sweepDeg) < kFullSweep) {
        const double beyond = std::min(std::numbers::pi, 4.0 * kCoincide / e.minRadius());
        c.From = std::min(e.StartParam, e.StartParam + e.Sweep) - beyond;
        c.To = std::max(e.StartParam, e.StartParam + e.Sweep) + beyond;
    } else {
        c.From = 0.0;
        c.To = 2.0 * std::numbers::pi;
    }
    return c;
}

// A cubic over t from 0 to 1, reaching about 0.008 beyond each end as a
// segment does; the derivative bounds are those of the control polygon,
// widened for that reach.
TSearchCurve searchCurveOf(Vec p0, Vec p1, Vec p2, Vec p3) {
    TSearchCurve c;
    c.IsCubic = true;
    c.P = {p0, p1, p2, p3};
    c.Speed = 3.0 * std::max({length(p1 - p0), length(p2 - p1), length(p3 - p2)});
    c.Accel = 6.0 * std::max(length(p2 - p1 * 2.0 + p0), length(p3 - p2 * 2.0 + p1));
    c.Jerk = 6.0 * length(p3 - p2 * 3.0 + p1 * 3.0 - p0);
    auto reach = [](double speed) { return speed > kTiny ? std::min(kCoincide / speed, 0.01) : 0.0; };
    c.From = -reach(3.0 * length(p1 - p0));
    c.To = 1.0 + reach(3.0 * length(p3 - p2));
    c.Speed = c.Speed * 1.1 + c.Accel * 0.02;
    c.Accel = c.Accel * 1.1 + c.Jerk * 0.02;
    return c;
}

// The ellipse met, as q(p) = (p - C)^T W (p - C) - 1 with W = diag(1/rx^2, 1/ry^2):
// negative inside, 0 on the curve.
struct TImplicitEllipse {
    TEllipseCurve Curve;
    double Wx = 0.0, Wy = 0.0, WMax = 0.0;
    explicit TImplicitEllipse(const TEllipseCurve& e)
        : Curve(e), Wx(1.0 / (e.Rx * e.Rx)), Wy(1.0 / (e.Ry * e.Ry)), WMax(std::max(Wx, Wy)) {}
};

// The meetings of a curve with an ellipse: the roots of q along the curve,
// and touches where the curve comes within kTouchGap of the ellipse at a
// closest approach (q' = 0) without crossing it, or crosses it twice around
// one with the sliver between no thicker than that.
//
// The parameter range is cut into intervals. An interval is passed over when
// q keeps one sign and, by the bound of |q''| over it, stays farther from 0
// than the touch band; q is monotonic on it when q' keeps one sign and, by
// the bound of |q'''|, cannot reach 0, and then it holds a root exactly when
// its ends differ in sign (found by bisection). Others are halved until they
// are kLeafLength long, where a sign change of q' gives the closest approach
// (by bisection) that splits the leaf into two monotonic parts. Every root is
// exact to rounding on both curves; no two roots farther apart than a leaf
// are lost.
// Cost: one evaluation per interval far from the ellipse, a few dozen per
// root or closest approach near it; kSearchBudget at most (then the leaves
// are taken as they stand).
class TMeetingSearch {
public:
    TMeetingSearch(const TSearchCurve& a, const TImplicitEllipse& b) : A(a), B(b) {
        if (A.IsCubic) return;
        // Along an ellipse q is a trigonometric polynomial,
        // q = c0 + a1 cos u + b1 sin u + a2 cos 2u, whose coefficients bound
        // its derivatives over the whole turn far more tightly.
        const Vec o = A.Ellipse.Centre - B.Curve.Centre;
        const double a1 = 2.0 * B.Wx * o.x * A.Ellipse.Rx, b1 = 2.0 * B.Wy * o.y * A.Ellipse.Ry;
        const double a2 = (B.Wx * A.Ellipse.Rx * A.Ellipse.Rx - B.Wy * A.Ellipse.Ry * A.Ellipse.Ry) / 2.0;
        FTrigBound2 = std::hypot(a1, b1) + 4.0 * std::fabs(a2);
        FTrigBound3 = std::hypot(a1, b1) + 8.0 * std::fabs(a2);
    }

    EllipseFinds run() {
        const double range = A.To - A.From;
        if (!(range > 0.0) || !std::isfinite(range) || !std::isfinite(A.Speed) || !std::isfinite(B.WMax)) return {};
        const double step = std::max(0.5 * B.Curve.maxRadius(), kLeafLength);
        const int n = int(std::clamp(std::ceil(A.Speed * range / step), 8.0, 1024.0));
        TSample prev = sample(A.From);
        for (int i = 1; i <= n; ++i) {
            const TSample next = sample(i == n ? A.To : A.From + range * i / n);
            examine(prev, next, 0);
            prev = next;
        }
        return finds();
    }

private:
    struct TSample {
        double U = 0.0;
        Vec P;
        double Q = 0.0, Q1 = 0.0, Q2 = 0.0;
    };
    enum class Found { Root, Touch, Sliver };
    struct TFound {
        Found Kind;
        double U;
        Vec Point;
    };

    TSample sample(double u) {
        ++FEvaluations;
        TSample s;
        s.U = u;
        Vec d1, d2;
        A.eval(u, s.P, d1, d2);
        const Vec r = s.P - B.Curve.Centre;
        s.Q = B.Wx * r.x * r.x + B.Wy * r.y * r.y - 1.0;
        s.Q1 = 2.0 * (B.Wx * r.x * d1.x + B.Wy * r.y * d1.y);
        s.Q2 = 2.0 * (B.Wx * d1.x * d1.x + B.Wy * d1.y * d1.y) + 2.0 * (B.Wx * r.x * d2.x + B.Wy * r.y * d2.y);
        return s;
    }

    static bool sameSign(double x, double y) { return (x > 0.0 && y > 0.0) || (x < 0.0 && y < 0.0); }
    double gradient(Vec p) const {
        const Vec r = p - B.Curve.Centre;
        return 2.0 * std::hypot(B.Wx * r.x, B.Wy * r.y);
    }

    void examine(const TSample& a, const TSample& b, int depth) {
        const double h = b.U - a.U;
        const double arc = A.Speed * h;
        const Vec c = B.Curve.Centre;
        const double dmax = std::max(length(a.P - c), length(b.P - c)) + arc / 2.0;
        const double m2 = std::min(2.0 * B.WMax * (A.Speed * A.Speed + dmax * A.Accel), FTrigBound2);
        const double band = kTouchGap * (std::max(gradient(a.P), gradient(b.P)) + B.WMax * arc) +
                            B.WMax * kTouchGap * kTouchGap;
        if (sameSign(a.Q, b.Q) && std::min(std::fabs(a.Q), std::fabs(b.Q)) - m2 * h * h / 8.0 > band) return;
        const double m3 = std::min(B.WMax * (6.0 * A.Speed * A.Accel + 2.0 * dmax * A.Jerk), FTrigBound3);
        if (sameSign(a.Q1, b.Q1) && std::min(std::fabs(a.Q1), std::fabs(b.Q1)) > m3 * h * h / 8.0) {
            rootBetween(a, b);
            return;
        }
        if (arc <= kLeafLength || FEvaluations >= kSearchBudget || depth >= 64) {
            if (!sameSign(a.Q1, b.Q1) && (a.Q1 != 0.0 || b.Q1 != 0.0)) {
                const TSample e = closestApproach(a, b);
                rootBetween(a, e);
                rootBetween(e, b);
                considerApproach(e);
            } else {
                rootBetween(a, b);
            }
            return;
        }
        const TSample m = sample(a.U + h / 2.0);
        examine(a, m, depth + 1);
        examine(m, b, depth + 1);
    }

    // The root of q on an interval where q is monotonic, when its ends differ
    // in sign: Newton steps kept inside the shrinking bracket, a halving
    // whenever a step would leave it or gain too little, until the step is
    // lost in the parameter's rounding.
    void rootBetween(const TSample& a, const TSample& b) {
        if (a.Q == 0.0) add(Found::Root, a.U, a.P);
        if (b.Q == 0.0) add(Found::Root, b.U, b.P);
        if (!((a.Q < 0.0 && b.Q > 0.0) || (a.Q > 0.0 && b.Q < 0.0))) return;
        double lo = a.U, hi = b.U; // lo < root < hi; q has a's sign at lo
        double u = lo + (hi - lo) / 2.0;
        double lastStep = hi - lo, step = lastStep;
        TSample s = sample(u);
        for (int i = 0; i < kBisectionSteps && s.Q != 0.0; ++i) {
            if (sameSign(s.Q, a.Q)) lo = u;
            else hi = u;
            const double rounding = 4.0 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(u));
            const double newtonStep = s.Q1 != 0.0 ? -s.Q / s.Q1 : std::numeric_limits<double>::infinity();
            if (std::fabs(newtonStep) <= rounding) break;
            const double newton = u + newtonStep;
            const bool halve = !(newton > lo && newton < hi) || std::fabs(2.0 * newtonStep) > std::fabs(lastStep);
            const double next = halve ? lo + (hi - lo) / 2.0 : newton;
            if (next <= lo || next >= hi) break;
            lastStep = step;
            step = next - u;
            u = next;
            s = sample(u);
        }
        add(Found::Root, u, s.P);
    }

    // The zero of q' between a and b (their q' differ in sign), by bisection
    // to a millionth of a leaf: it places a touch and splits a leaf into two
    // monotonic parts, neither of which needs it finer.
    TSample closestApproach(const TSample& a, const TSample& b) {
        if (a.Q1 == 0.0) return a;
        if (b.Q1 == 0.0) return b;
        TSample lo = a, hi = b;
        for (int i = 0; i < kBisectionSteps; ++i) {
            const double mid = lo.U + (hi.U - lo.U) / 2.0;
            if (mid <= lo.U || mid >= hi.U || A.Speed * (hi.U - lo.U) <= kLeafLength * 1e-6) break;
            const TSample m = sample(mid);
            if (m.Q1 == 0.0) return m;
            if (sameSign(m.Q1, lo.Q1)) lo = m;
            else hi = m;
        }
        return std::fabs(lo.Q1) <= std::fabs(hi.Q1) ? lo : hi;
    }

    // A closest approach within kTouchGap of the ellipse: where |q| is least
    // (q and q'' of one sign) a touch; where it is greatest, between two
    // roots, the middle of a sliver (those roots may make one touch).
    void considerApproach(const TSample& e) {
        if (e.Q == 0.0) return;
        const Vec n = B.Curve.nearestPoint(e.P);
        if (length(n - e.P) > kTouchGap) return;
        add(sameSign(e.Q, e.Q2) ? Found::Touch : Found::Sliver, e.U, (e.P + n) * 0.5);
    }

    void add(Found kind, double u, Vec p) { FFound.push_back({kind, u, p}); }

    // In the curve's order: a sliver with a root on either side becomes one
    // touch in place of the three; other slivers go. A find repeated at a
    // sample that two intervals share counts once.
    EllipseFinds finds() {
        std::sort(FFound.begin(), FFound.end(), [](const TFound& x, const TFound& y) { return x.U < y.U; });
        std::vector<TFound> kept;
        for (const TFound& f : FFound) {
            if (!kept.empty() && kept.back().Kind == f.Kind && kept.back().U == f.U) continue;
            kept.push_back(f);
        }
        auto crossing = [this](const TFound& f) {
            return IsCrossingAngle(A.derivativeAt(f.U), B.Curve.derivativeAt(B.Curve.paramOf(f.Point)));
        };
        EllipseFinds out;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const TFound& f = kept[i];
            if (f.Kind == Found::Sliver) continue;
            if (f.Kind == Found::Touch) {
                AddUniqueFind(out, f.Point, false);
                continue;
            }
            // Two roots around a thin sliver whose curves run parallel at both
            // are one touch; crossing at an angle they stay two.
            if (i + 2 < kept.size() && kept[i + 1].Kind == Found::Sliver && kept[i + 2].Kind == Found::Root &&
                !crossing(f) && !crossing(kept[i + 2])) {
                AddUniqueFind(out, kept[i + 1].Point, false);
                i += 2;
                continue;
            }
            AddUniqueFind(out, f.Point, crossing(f));
        }
        return out;
    }

    const TSearchCurve& A;
    const TImplicitEllipse& B;
    // Bounds of |q''| and |q'''| over the whole range; none for a cubic.
    double FTrigBound2 = std::numeric_limits<double>::infinity();
    double FTrigBound3 = std::numeric_limits<double>::infinity();
    int FEvaluations = 0;
    std::vector<TFound> FFound;
};

// Two ellipses with the same centre and radii are one curve: no points, as
// for identical circles.
bool IsSameEllipse(const TEllipseCurve& a, const TEllipseCurve& b) {
    const double scale = std::max({1.0, std::fabs(a.Centre.x), std::fabs(a.Centre.y), a.maxRadius()});
    const double tol = 1e-9 * scale;
    return std::fabs(a.Centre.x - b.Centre.x) <= tol && std::fabs(a.Centre.y - b.Centre.y) <= tol &&
           std::fabs(std::fabs(a.Rx) - std::fabs(b.Rx)) <= tol && std::fabs(std::fabs(a.Ry) - std::fabs(b.Ry)) <= tol;
}

// Two conics, at least one a true ellipse: the curve walked is the one that
// costs less (shorter against the other's smaller radius); the other is met
// in its implicit form. An arc that is met is taken whole here and filtered
// by the caller.
EllipseFinds IntersectEllipses(const TKV_Path& s1, const TKV_Path& s2) {
    const TEllipseCurve e1 = ellipseCurveOf(s1, kindOf(s1) == Kind::Arc);
    const TEllipseCurve e2 = ellipseCurveOf(s2, kindOf(s2) == Kind::Arc);
    if (!(e1.minRadius() > kTiny) || !(e2.minRadius() > kTiny) || IsSameEllipse(e1, e2)) return {};
    const TSearchCurve c1 = searchCurveOf(e1, s1.FSweepAngle);
    const TSearchCurve c2 = searchCurveOf(e2, s2.FSweepAngle);
    const double cost1 = c1.Speed * (c1.To - c1.From) / e2.minRadius();
    const double cost2 = c2.Speed * (c2.To - c2.From) / e1.minRadius();
    const TImplicitEllipse met(cost1 <= cost2 ? e2 : e1);
    return TMeetingSearch(cost1 <= cost2 ? c1 : c2, met).run();
}

// A Bezier's exact cubic against a true ellipse (the whole of an arc).
EllipseFinds IntersectCubicEllipse(const TKV_Path& bezier, const TKV_Path& other) {
    const TEllipseCurve e = ellipseCurveOf(other, kindOf(other) == Kind::Arc);
    if (!(e.minRadius() > kTiny)) return {};
    const TSearchCurve c = searchCurveOf(toVec2D(bezier.FStartPt), toVec2D(bezier.FBezierCp1),
                                         toVec2D(bezier.FBezierCp2), toVec2D(bezier.FEndPt));
    const TImplicitEllipse met(e);
    return TMeetingSearch(c, met).run();
}

// ---- Recording ----------------------------------------------------------------------------

void AddShapeIntersection(TIntersectionList& result, TPointF point, TKV_Path& first, TKV_Path& second,
                          bool crossing) {
    bool endContact = IsCommonEndPoint(first, second, point, kCoincide);
    if (!endContact) {
        TPointF mid;
        if (FindTouchingEnds(first, second, mid) && double(calcDistance(point, mid)) <= kSnapToEnds) {
            endContact = true;
            point = mid;
        }
    }
    const bool isCrossing = crossing && !endContact;
    for (const auto& r : result) {
        if (PointsCoincide(r->FPoint, point, kCoincide)) {
            // A second find of a known point (the joint of two Bezier pieces)
            // only settles its flag.
            if (endContact) r->FIsCrossing = false;
            else if (isCrossing) r->FIsCrossing = true;
            return;
        }
    }
    auto record = std::make_unique<TIntersection>(point, &first, &second);
    record->FIsCrossing = isCrossing;
    record->FPathID1 = first.FID;
    record->FPathID2 = second.FID;
    result.push_back(std::move(record));
}

void recordCandidates(TIntersectionList& result, const Candidates& candidates, TKV_Path& first, TKV_Path& second,
                      TKV_Path* arcFilter1 = nullptr, TKV_Path* arcFilter2 = nullptr) {
    for (TPointF c : candidates) {
        if (arcFilter1 && !IsPointOnCircularShape(c, *arcFilter1)) continue;
        if (arcFilter2 && !IsPointOnCircularShape(c, *arcFilter2)) continue;
        const bool crossing = IsCrossingAngle(ShapeTangentAt(first, c), ShapeTangentAt(second, c));
        AddShapeIntersection(result, c, first, second, crossing);
    }
}

// The finds of a true ellipse's primitive, in order, through the arcs'
// filters; their crossing flags come with them.
void recordFinds(TIntersectionList& result, const EllipseFinds& finds, TKV_Path& first, TKV_Path& second,
                 TKV_Path* arcFilter1 = nullptr, TKV_Path* arcFilter2 = nullptr) {
    for (const TEllipseFind& f : finds) {
        if (arcFilter1 && !IsPointOnCircularShape(f.Point, *arcFilter1)) continue;
        if (arcFilter2 && !IsPointOnCircularShape(f.Point, *arcFilter2)) continue;
        AddShapeIntersection(result, f.Point, first, second, f.Crossing);
    }
}

// ---- Pair routines --------------------------------------------------------------------------

void IntersectLineLine(TIntersectionList& r, TKV_Path& l1, TKV_Path& l2) {
    recordCandidates(r, IntersectSegments(l1.FStartPt, l1.FEndPt, l2.FStartPt, l2.FEndPt), l1, l2);
}

void IntersectLineCircle(TIntersectionList& r, TKV_Path& line, TKV_Path& ellipse) {
    if (isTrueEllipse(ellipse)) {
        recordFinds(r, IntersectSegmentEllipse(line.FStartPt, line.FEndPt, trueEllipseOf(ellipse)), line, ellipse);
        return;
    }
    recordCandidates(r, IntersectSegmentCircle(line.FStartPt, line.FEndPt, GetShapeCircle(ellipse)), line, ellipse);
}

void IntersectLineArc(TIntersectionList& r, TKV_Path& line, TKV_Path& arc) {
    if (isTrueEllipse(arc)) {
        recordFinds(r, IntersectSegmentEllipse(line.FStartPt, line.FEndPt, trueEllipseOf(arc)), line, arc, &arc);
        return;
    }
    recordCandidates(r, IntersectSegmentCircle(line.FStartPt, line.FEndPt, GetShapeCircle(arc)), line, arc, &arc);
}

void IntersectCircleCircle(TIntersectionList& r, TKV_Path& e1, TKV_Path& e2) {
    if (isTrueEllipse(e1) || isTrueEllipse(e2)) {
        recordFinds(r, IntersectEllipses(e1, e2), e1, e2);
        return;
    }
    recordCandidates(r, IntersectCircles(GetShapeCircle(e1), GetShapeCircle(e2)), e1, e2);
}

void IntersectArcCircle(TIntersectionList& r, TKV_Path& arc, TKV_Path& ellipse) {
    if (isTrueEllipse(arc) || isTrueEllipse(ellipse)) {
        recordFinds(r, IntersectEllipses(arc, ellipse), arc, ellipse, &arc);
        return;
    }
    recordCandidates(r, IntersectCircles(GetShapeCircle(arc), GetShapeCircle(ellipse)), arc, ellipse, &arc);
}

void IntersectArcArc(TIntersectionList& r, TKV_Path& a1, TKV_Path& a2) {
    if (isTrueEllipse(a1) || isTrueEllipse(a2)) {
        recordFinds(r, IntersectEllipses(a1, a2), a1, a2, &a1, &a2);
        return;
    }
    recordCandidates(r, IntersectCircles(GetShapeCircle(a1), GetShapeCircle(a2)), a1, a2, &a1, &a2);
}

// The curve's pieces are walked where its outline stands (a pair is met far
// more often than a curve changes, so no list of them is made per pair).
void IntersectBezierShape(TIntersectionList& r, TKV_Path& bezier, TKV_Path& other) {
    const Kind otherKind = kindOf(other);
    if (isTrueEllipse(other)) {
        // The exact cubic against the exact ellipse (the straight pieces would
        // leave the finds off the curve by their sag).
        recordFinds(r, IntersectCubicEllipse(bezier, other), bezier, other, nullptr,
                         otherKind == Kind::Arc ? &other : nullptr);
        return;
    }
    const TRectF otherBox = other.getBoundary(false);
    forEachLineSegment(bezier.FData.points(), [&](TPointF st, TPointF ed) {
        if (PointsCoincide(st, ed, kCoincide)) return;
        if (!RectsOverlapWithMargin(SegmentBounds(st, ed), otherBox, kBoxMargin)) return;
        switch (otherKind) {
        case Kind::Line:
            recordCandidates(r, IntersectSegments(st, ed, other.FStartPt, other.FEndPt), bezier, other);
            break;
        case Kind::Ellipse:
            recordCandidates(r, IntersectSegmentCircle(st, ed, GetShapeCircle(other)), bezier, other);
            break;
        case Kind::Arc:
            recordCandidates(r, IntersectSegmentCircle(st, ed, GetShapeCircle(other)), bezier, other, nullptr, &other);
            break;
        default:
            break;
        }
    });
}

void IntersectBezierBezier(TIntersectionList& r, TKV_Path& b1, TKV_Path& b2) {
    // The working lists live on with their thread: a drawing's crossing pass
    // meets hundreds of thousands of curve pairs, each would allocate them anew.
    thread_local std::vector<TPathInterval> pieces2;
    thread_local std::vector<TRectF> bounds2;
    thread_local std::vector<std::size_t> byLow;
    thread_local std::vector<double> lows;
    thread_local std::vector<std::size_t> near;
    pieces2.clear();
    bounds2.clear();
    byLow.clear();
    lows.clear();
    forEachLineSegment(b2.FData.points(), [](TPointF st, TPointF ed) {
        if (!PointsCoincide(st, ed, kCoincide)) pieces2.push_back({st, ed});
    });
    if (pieces2.empty()) return;
    TRectF all2 = SegmentBounds(pieces2.front().St, pieces2.front().Ed);
    for (const TPathInterval& p : pieces2) {
        bounds2.push_back(SegmentBounds(p.St, p.Ed));
        const TRectF& b = bounds2.back();
        all2 = {std::min(all2.Left, b.Left), std::min(all2.Top, b.Top), std::max(all2.Right, b.Right),
                std::max(all2.Bottom, b.Bottom)};
    }
    // The other curve's pieces by their low edges along the axis it spans
    // most, so each piece looks only at those that can reach it instead of at
    // all of them (long curves lying over each other cost the product of their
    // piece counts otherwise; sorted across a nearly straight curve, every
    // piece would share one edge). A box with a coordinate that is not a
    // number overlaps nothing and stays out.
    const bool alongY = double(all2.Bottom) - all2.Top > double(all2.Right) - all2.Left;
    const auto low = [alongY](const TRectF& b) { return double(alongY ? b.Top : b.Left); };
    const auto high = [alongY](const TRectF& b) { return double(alongY ? b.Bottom : b.Right); };
    double widest = 0.0;
    thread_local std::vector<std::pair<double, std::size_t>> order;
    order.clear();
    for (std::size_t k = 0; k < pieces2.size(); ++k) {
        const TRectF& b = bounds2[k];
        if (std::isnan(b.Left) || std::isnan(b.Right) || std::isnan(b.Top) || std::isnan(b.Bottom)) continue;
        order.emplace_back(low(b), k);
        const double width = high(b) - low(b);
        if (width > widest) widest = width;
    }
    // Ties in the pieces' own order, as a stable sort by low edge gives them;
    // a curve's pieces mostly come in order already.
    if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
    for (const auto& [edge, k] : order) {
        byLow.push_back(k);
        lows.push_back(edge);
    }
    forEachLineSegment(b1.FData.points(), [&](TPointF st1, TPointF ed1) {
        const TPathInterval p1{st1, ed1};
        if (PointsCoincide(p1.St, p1.Ed, kCoincide)) return;
        const TRectF bounds1 = SegmentBounds(p1.St, p1.Ed);
        // A piece that misses the box of all the other curve's pieces misses
        // each of them: the same pairs survive as with the piece-by-piece test.
        if (!RectsOverlapWithMargin(bounds1, all2, kBoxMargin)) return;
        // Every piece that overlaps starts within this window (with slack for
        // rounding); the exact test below decides, in the pieces' own order.
        const double from = low(bounds1) - double(kBoxMargin) - widest - 1e-3;
        const double to = high(bounds1) + double(kBoxMargin) + 1e-3;
        const auto first = std::lower_bound(lows.begin(), lows.end(), from);
        const auto last = std::upper_bound(first, lows.end(), to);
        near.clear();
        for (auto it = first; it != last; ++it) {
            const std::size_t k = byLow[std::size_t(it - lows.begin())];
            if (RectsOverlapWithMargin(bounds1, bounds2[k], kBoxMargin)) near.push_back(k);
        }
        std::sort(near.begin(), near.end());
        for (std::size_t k : near)
            recordCandidates(r, IntersectSegments(p1.St, p1.Ed, pieces2[k].St, pieces2[k].Ed), b1, b2);
    });
}

} // namespace

bool IsPointOnCircularShape(TPointF point, TKV_Path& shape) {
    if (hasEllipseRadii(shape.FWidth, shape.FHeight) && isTrueEllipse(shape)) return IsPointOnEllipticShape(point, shape);
    const TShapeCircle circle = GetShapeCircle(shape);
    if (circle.Radius <= kTiny) return false;
    if (!IsOnCircleRadius(point, circle.Center, circle.Radius, kOnCircle)) return false;
    if (IsShapeEndPoint(shape, point, kCoincide)) return true;
    // A circle has no sweep (its FSweepAngle is 0): every point of it counts.
    if (kindOf(shape) == Kind::Ellipse) return true;
    const double sweep = shape.FSweepAngle;
    if (std::fabs(sweep) <= kZeroSweep) return false;
    if (std::fabs(sweep) >= kFullSweep) return true;
    return IsWithinSweepDeg(PointAngleDeg(circle.Center, shape.FStartPt), PointAngleDeg(circle.Center, point), sweep);
}

TIntersectionList FindShapeIntersections(TKV_Path* first, TKV_Path* second) {
    TIntersectionList result;
    if (!first || !second) return result;
    if (!RectsOverlapWithMargin(first->getBoundary(false), second->getBoundary(false), kBoxMargin)) return result;

    const Kind k1 = kindOf(*first);
    const Kind k2 = kindOf(*second);
    using K = Kind;
    if (k1 == K::Line && k2 == K::Line) IntersectLineLine(result, *first, *second);
    else if (k1 == K::Line && k2 == K::Ellipse) IntersectLineCircle(result, *first, *second);
    else if (k1 == K::Ellipse && k2 == K::Line) IntersectLineCircle(result, *second, *first);
    else if (k1 == K::Line && k2 == K::Arc) IntersectLineArc(result, *first, *second);
    else if (k1 == K::Arc && k2 == K::Line) IntersectLineArc(result, *second, *first);
    else if (k1 == K::Ellipse && k2 == K::Ellipse) IntersectCircleCircle(result, *first, *second);
    else if (k1 == K::Arc && k2 == K::Ellipse) IntersectArcCircle(result, *first, *second);
    else if (k1 == K::Ellipse && k2 == K::Arc) IntersectArcCircle(result, *second, *first);
    else if (k1 == K::Arc && k2 == K::Arc) IntersectArcArc(result, *first, *second);
    else if (k1 == K::Bezier && k2 == K::Bezier) IntersectBezierBezier(result, *first, *second);
    else if (k1 == K::Bezier) IntersectBezierShape(result, *first, *second);
    else if (k2 == K::Bezier) IntersectBezierShape(result, *second, *first);
    return result;
}
