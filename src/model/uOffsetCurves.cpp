// Offsets held to a tolerance (see the header).
#include "model/uOffsetCurves.h"

#include "platform/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace {

using Vec = TVec2D;
constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = std::numbers::pi / 2.0;

double norm(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }
// (T.y, -T.x): the side a positive offset goes to.
Vec rightNormal(Vec t) { return {t.y, -t.x}; }
Vec unitOf(Vec v) {
    const double L = norm(v);
    return L > 0.0 ? v * (1.0 / L) : Vec{};
}
bool isFinite(Vec v) { return std::isfinite(v.x) && std::isfinite(v.y); }
TPointF toSingle(Vec v) { return toPointF(v); }
Vec fromSingle(TPointF p) { return toVec2D(p); }

double distanceToSegment(Vec p, Vec a, Vec b, double* along = nullptr) {
    const Vec ab = b - a;
    const double l2 = dot(ab, ab);
    double t = l2 > 0.0 ? dot(p - a, ab) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    if (along) *along = t;
    return norm(p - (a + ab * t));
}

// ---- Flattening -----------------------------------------------------------------------------

// A polyline through a curve with the parameter of each point.
struct Polyline {
    std::vector<double> u;
    std::vector<Vec> p;
};

// Halving stops at this depth or this many points, whatever the curve.
constexpr int kMaxFlattenDepth = 40;
constexpr std::size_t kMaxFlattenPoints = 400000;

// How far the direction of travel may turn along one chord: a chord of an
// offset by d sweeps that turn on the circle of radius |d| round the source
// point, however small the source's own move (past a near cusp the offset
// swings half round in a sliver of the parameter, which samples at the
// chord's quarters may all miss).
struct TurnLimit {
    const TOutlineCurve* curve = nullptr;
    double maxTurn = 0.0;
    // The cosine of maxTurn, which the test compares.
    double minCos = 1.0;

    static TurnLimit of(const TOutlineCurve& c, double d, double tol) {
        // Half a radian at most, so that the pieces between turn breaks are sampled.
        const double turn = d == 0.0 ? 0.5 : std::min(0.5, std::sqrt(8.0 * tol / std::fabs(d)));
        return {&c, turn, std::cos(turn)};
    }
    bool exceeded(double ua, double ub) const {
        if (!curve) return false;
        return dot(curve->direction(ua, true), curve->direction(ub, false)) < minCos;
    }
};

// From ua (pa, already in out) to ub (pb), with pm the point halfway.
template <class F>
void flattenStep(const F& f, double ua, Vec pa, double ub, Vec pb, Vec pm, double tol, const TurnLimit& turn, int depth,
                 Polyline& out) {
    const double h = ub - ua;
    const double um = ua + 0.5 * h;
    if (depth < kMaxFlattenDepth && out.p.size() < kMaxFlattenPoints && h > 1e-15 * (1.0 + std::fabs(ua))) {
        const Vec q1 = f(ua + 0.25 * h);
        const Vec q3 = f(ua + 0.75 * h);
        const double dev = std::max({distanceToSegment(pm, pa, pb), distanceToSegment(q1, pa, pb),
                                     distanceToSegment(q3, pa, pb)});
        if ((dev > tol && std::isfinite(dev)) || turn.exceeded(ua, ub)) {
            flattenStep(f, ua, pa, um, pm, q1, tol, turn, depth + 1, out);
            flattenStep(f, um, pm, ub, pb, q3, tol, turn, depth + 1, out);
            return;
        }
    }
    out.u.push_back(ub);
    out.p.push_back(pb);
}

// The curve f from breaks.front() to breaks.back() (breaks sorted), each chord
// within about tol of it and turning by at most the limit; fFirst and fLast
// evaluate the two ends (where the direction just after the start and just
// before the end count).
template <class F, class G, class H>
Polyline flattenCurve(const F& f, const G& fFirst, const H& fLast, const std::vector<double>& breaks, double tol,
                      const TurnLimit& turn = {}) {
    Polyline out;
    out.u.reserve(breaks.size() * 4);
    out.p.reserve(breaks.size() * 4);
    out.u.push_back(breaks.front());
    out.p.push_back(fFirst(breaks.front()));
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        const double ub = breaks[i + 1];
        const Vec pb = i + 2 == breaks.size() ? fLast(ub) : f(ub);
        flattenStep(f, breaks[i], out.p.back(), ub, pb, f(0.5 * (breaks[i] + ub)), tol, turn, 0, out);
    }
    return out;
}

// Parameters of a cubic's speed minima (zeros of B'.B'' where it turns from
// negative to positive) inside (lo, hi).
std::vector<double> cubicSpeedMinima(const TOutlineCurve& c, double lo, double hi) {
    std::vector<double> roots;
    if (c.kind != TOutlineCurve::Kind::Cubic) return roots;
    const Vec A = c.p[1] - c.p[0], B = c.p[2] - c.p[1], C = c.p[3] - c.p[2];
    const Vec qa = A - B * 2.0 + C, qb = (B - A) * 2.0, qc = A;
    // f(t) = (qa t^2 + qb t + qc) . (2 qa t + qb)
    const double k3 = 2.0 * dot(qa, qa), k2 = 3.0 * dot(qa, qb), k1 = dot(qb, qb) + 2.0 * dot(qa, qc),
                 k0 = dot(qb, qc);
    const auto f = [&](double t) { return ((k3 * t + k2) * t + k1) * t + k0; };
    // Monotone stretches between the zeros of f' = 3 k3 t^2 + 2 k2 t + k1.
    std::vector<double> cuts{lo};
    const double a = 3.0 * k3, b = 2.0 * k2, cc = k1;
    if (std::fabs(a) > 1e-300) {
        const double disc = b * b - 4.0 * a * cc;
        if (disc >= 0.0) {
            const double s = std::sqrt(disc);
            for (double r : {(-b - s) / (2.0 * a), (-b + s) / (2.0 * a)})
                if (r > lo && r < hi) cuts.push_back(r);
        }
    } else if (std::fabs(b) > 1e-300) {
        const double r = -cc / b;
        if (r > lo && r < hi) cuts.push_back(r);
    }
    cuts.push_back(hi);
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        double l = cuts[i], r = cuts[i + 1];
        const double fl = f(l), fr = f(r);
        if (!(fl < 0.0 && fr > 0.0)) continue;
        for (int it = 0; it < 200 && r - l > 1e-16; ++it) {
            const double m = 0.5 * (l + r);
            if (f(m) < 0.0) l = m;
            else r = m;
        }
        const double t = 0.5 * (l + r);
        if (t > lo && t < hi) roots.push_back(t);
    }
    return roots;
}

// Polynomials here are of degree 5 at most (kept on the stack: the distance
// to the source finds the zeros of one per query).
constexpr int kMaxPolyCoefficients = 9;

// A polynomial's value; its n coefficients from the constant term up.
double polyAt(const double* p, int n, double u) {
    double v = 0.0;
    for (int i = n; i-- > 0;) v = v * u + p[i];
    return v;
}

// The zeros of the polynomial (n coefficients) inside (lo, hi) where it
// changes sign, in order, into out (room for n - 1); their count. Each is
// found within a stretch where the polynomial is monotone (between the zeros
// of its derivative, found the same way): none is missed, however close together.
int polyRootsInto(const double* p, int n, double lo, double hi, double* out) {
    while (n > 0 && p[n - 1] == 0.0) --n;
    if (n < 2 || n > kMaxPolyCoefficients) return 0;
    double derivative[kMaxPolyCoefficients];
    for (int i = 1; i < n; ++i) derivative[i - 1] = p[i] * double(i);
    double cuts[kMaxPolyCoefficients + 1];
    int nc = 0;
    cuts[nc++] = lo;
    nc += polyRootsInto(derivative, n - 1, lo, hi, cuts + nc);
    cuts[nc++] = hi;
    int count = 0;
    for (int i = 0; i + 1 < nc; ++i) {
        double l = cuts[i], r = cuts[i + 1];
        const double fl = polyAt(p, n, l), fr = polyAt(p, n, r);
        if (!((fl < 0.0 && fr > 0.0) || (fl > 0.0 && fr < 0.0))) continue;
        // Newton steps kept inside the bracket, halving where one would leave
        // it or gains too little, until the bracket holds no double between.
        double t = 0.5 * (l + r), width = r - l;
        for (int it = 0; it < 200; ++it) {
            const double v = polyAt(p, n, t);
            if (v == 0.0) break;
            if ((v < 0.0) == (fl < 0.0)) l = t;
            else r = t;
            const double m = 0.5 * (l + r);
            if (!(m > l && m < r)) break;
            const double slope = polyAt(derivative, n - 1, t);
            double next = slope != 0.0 ? t - v / slope : m;
            if (!(next > l && next < r) || r - l > 0.5 * width) next = m;
            width = r - l;
            t = next;
        }
        if (t > lo && t < hi) out[count++] = t;
    }
    return count;
}

std::vector<double> polyRoots(const std::vector<double>& p, double lo, double hi) {
    double roots[kMaxPolyCoefficients];
    const int n = polyRootsInto(p.data(), static_cast<int>(p.size()), lo, hi, roots);
    return std::vector<double>(roots, roots + n);
}

// Where the curvature of the curve has its peaks and troughs inside (lo, hi):
// between two of them it is monotone. A cubic's curvature k = C / S^(3/2), C
// = B' x B'' (of degree 2), S = |B'|^2 (of degree 4), turns where C' S - 3/2
// C S' vanishes, a polynomial of degree 5; an ellipse's at the ends of its axes.
std::vector<double> curvatureTurns(const TOutlineCurve& c, double lo, double hi) {
    std::vector<double> turns;
    if (c.kind == TOutlineCurve::Kind::Cubic) {
        const Vec A = c.p[1] - c.p[0], B = c.p[2] - c.p[1], Cv = c.p[3] - c.p[2];
        // B' / 3 = qa u^2 + qb u + qc.
        const Vec qa = A - B * 2.0 + Cv, qb = (B - A) * 2.0, qc = A;
        // C / 9 and S / 9, coefficients from the constant term up.
        const std::vector<double> C{cross(qc, qb), 2.0 * cross(qc, qa), -cross(qa, qb)};
        const std::vector<double> S{dot(qc, qc), 2.0 * dot(qb, qc), dot(qb, qb) + 2.0 * dot(qa, qc), 2.0 * dot(qa, qb),
                                    dot(qa, qa)};
        const auto derivative = [](const std::vector<double>& p) {
            std::vector<double> d;
            for (std::size_t i = 1; i < p.size(); ++i) d.push_back(p[i] * double(i));
            return d;
        };
        const auto times = [](const std::vector<double>& p, const std::vector<double>& q) {
            std::vector<double> r(p.size() + q.size() - 1, 0.0);
            for (std::size_t i = 0; i < p.size(); ++i)
                for (std::size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
            return r;
        };
        const std::vector<double> a = times(derivative(C), S), b = times(C, derivative(S));
        std::vector<double> q(std::max(a.size(), b.size()), 0.0);
        for (std::size_t i = 0; i < a.size(); ++i) q[i] += a[i];
        for (std::size_t i = 0; i < b.size(); ++i) q[i] -= 1.5 * b[i];
        turns = polyRoots(q, lo, hi);
        // Where the speed vanishes the curvature runs off to infinity.
        for (double t : cubicSpeedMinima(c, lo, hi)) turns.push_back(t);
    } else if (c.kind == TOutlineCurve::Kind::Arc && c.sweep != 0.0) {
        const double aLo = c.a0 + lo * c.sweep, aHi = c.a0 + hi * c.sweep;
        for (double k = std::ceil(std::min(aLo, aHi) / kHalfPi); k * kHalfPi < std::max(aLo, aHi) && turns.size() < 4096;
             k += 1.0)
            turns.push_back((k * kHalfPi - c.a0) / c.sweep);
    }
    std::sort(turns.begin(), turns.end());
    std::erase_if(turns, [&](double t) { return !(t > lo && t < hi); });
    return turns;
}

// The zeros of a u^2 + b u + c inside (lo, hi).
void quadraticRoots(double a, double b, double c, double lo, double hi, std::vector<double>& out) {
    const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
    if (!(scale > 0.0)) return;
    const auto keep = [&](double r) {
        if (r > lo && r < hi) out.push_back(r);
    };
    if (std::fabs(a) <= 1e-14 * scale) {
        if (std::fabs(b) > 1e-14 * scale) keep(-c / b);
        return;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return;
    // The root of larger size first, the other from the product (no cancellation).
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    keep(q / a);
    if (q != 0.0) keep(c / q);
}

// Where a cubic's turning changes sense (its inflections) and where its
// direction of travel crosses a multiple of 45 degrees: between two of them
// it turns one way, by less than 45 degrees, so the turn between a chord's
// ends is all the turn along it.
std::vector<double> cubicTurnBreaks(const TOutlineCurve& c, double lo, double hi) {
    std::vector<double> out;
    if (c.kind != TOutlineCurve::Kind::Cubic) return out;
    const Vec A = c.p[1] - c.p[0], B = c.p[2] - c.p[1], Cv = c.p[3] - c.p[2];
    // B' / 3 = qa u^2 + qb u + qc; B' x B'' vanishes with the quadratic below.
    const Vec qa = A - B * 2.0 + Cv, qb = (B - A) * 2.0, qc = A;
    quadraticRoots(-cross(qa, qb), 2.0 * cross(qc, qa), cross(qc, qb), lo, hi, out);
    for (int k = 0; k < 4; ++k) {
        const double phi = k * kPi / 4.0;
        const Vec v{std::cos(phi), std::sin(phi)};
        quadraticRoots(cross(qa, v), cross(qb, v), cross(qc, v), lo, hi, out);
    }
    return out;
}

// Where a flattening starts its halving: even steps of at most an eighth of a
// turn on an arc, eight steps and the speed minima on a cubic.
std::vector<double> initialBreaks(const TOutlineCurve& c, double u0, double u1) {
    std::vector<double> b{u0};
    int n = 1;
    if (c.kind == TOutlineCurve::Kind::Arc) {
        const double turn = std::fabs(c.sweep * (u1 - u0));
        n = std::clamp(static_cast<int>(std::ceil(turn / (kPi / 8.0))), 1, 64);
    } else if (c.kind == TOutlineCurve::Kind::Cubic) {
        n = 8;
    }
    for (int i = 1; i < n; ++i) b.push_back(u0 + (u1 - u0) * i / n);
    // A minimum at an end (the stretch was cut there) adds nothing.
    const double margin = 1e-9 * (u1 - u0);
    for (double t : cubicSpeedMinima(c, u0, u1))
        if (t - u0 > margin && u1 - t > margin) b.push_back(t);
    for (double t : cubicTurnBreaks(c, u0, u1))
        if (t - u0 > margin && u1 - t > margin) b.push_back(t);
    b.push_back(u1);
    std::sort(b.begin(), b.end());
    b.erase(std::unique(b.begin(), b.end()), b.end());
    return b;
}

} // namespace

// B' grown by d times the turn of the normal.
TVec2D offsetDerivativeAt(const TOutlineCurve& c, double d, double u) {
    const Vec D1 = c.d1(u);
    if (d == 0.0) return D1;
    const double s = norm(D1);
    if (!(s > 0.0)) return D1;
    const Vec tau = D1 * (1.0 / s);
    const Vec D2 = c.d2(u);
    const Vec tauTurn = (D2 - tau * dot(tau, D2)) * (1.0 / s);
    return D1 + rightNormal(tauTurn) * d;
}

namespace {

// 1 + d k: the offset runs forward where it is positive and back where negative.
double offsetSpeedFactor(const TOutlineCurve& c, double d, double u, bool after = true) {
    return 1.0 + d * c.curvature(u, after);
}

// Where the offset by d turns back (1 + d k changes sign) inside (u0, u1):
// one at most in each stretch where the curvature is monotone.
std::vector<double> offsetCusps(const TOutlineCurve& c, double d, double u0, double u1) {
    std::vector<double> out;
    if (c.kind == TOutlineCurve::Kind::Line || d == 0.0) return out;
    std::vector<double> marks{u0};
    for (double t : curvatureTurns(c, u0, u1)) marks.push_back(t);
    marks.push_back(u1);
    for (std::size_t k = 0; k + 1 < marks.size(); ++k) {
        double l = marks[k], r = marks[k + 1];
        // At a speed zero the side the stretch lies on counts.
        const double gl = offsetSpeedFactor(c, d, l, true);
        const double gr = offsetSpeedFactor(c, d, r, false);
        if (!((gl < 0.0) != (gr < 0.0))) continue;
        for (int it = 0; it < 200; ++it) {
            const double m = 0.5 * (l + r);
            if (!(m > l && m < r)) break;
            if ((offsetSpeedFactor(c, d, m) < 0.0) == (gl < 0.0)) l = m;
            else r = m;
        }
        out.push_back(0.5 * (l + r));
    }
    return out;
}

Polyline flattenOffset(const TOutlineCurve& c, double d, double u0, double u1, double tol) {
    const auto f = [&](double u) { return offsetPointAt(c, d, u, true); };
    const auto last = [&](double u) { return offsetPointAt(c, d, u, false); };
    return flattenCurve(f, f, last, initialBreaks(c, u0, u1), tol, TurnLimit::of(c, d, tol));
}

// ---- Box tree over segments -------------------------------------------------------------------

struct Box {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
    void add(Vec p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    void add(const Box& b) {
        x0 = std::min(x0, b.x0);
        y0 = std::min(y0, b.y0);
        x1 = std::max(x1, b.x1);
        y1 = std::max(y1, b.y1);
    }
    bool overlaps(const Box& b, double slack) const {
        return x0 <= b.x1 + slack && b.x0 <= x1 + slack && y0 <= b.y1 + slack && b.y0 <= y1 + slack;
    }
    double distance2To(Vec p) const {
        const double dx = std::max({x0 - p.x, 0.0, p.x - x1});
        const double dy = std::max({y0 - p.y, 0.0, p.y - y1});
        return dx * dx + dy * dy;
    }
};

struct Segment {
    Vec a, b;
    int curve = 0;
    int index = 0; // position along its curve's polyline
    double ua = 0.0, ub = 0.0;
    // The parameters the chords before and after it start and end at (its
    // own ends at the curve's ends).
    double uBefore = 0.0, uAfter = 0.0;
    Box box() const {
        Box r;
        r.add(a);
        r.add(b);
        return r;
    }
};

class SegmentTree {
public:
    SegmentTree(std::vector<Segment> segments, double slack) : FSegs(std::move(segments)), FSlack(slack) {
        FBoxes.reserve(FSegs.size());
        for (const Segment& s : FSegs) FBoxes.push_back(s.box());
        FNodes.reserve(FSegs.size() / 3 + 8);
        if (!FSegs.empty()) build(0, static_cast<int>(FSegs.size()));
    }

    const Segment& segment(int i) const { return FSegs[std::size_t(i)]; }

    // Every pair of segments whose boxes meet (each pair once).
    template <class Fn>
    void forEachPair(Fn&& fn) const {
        if (!FNodes.empty()) visitPair(0, 0, fn);
    }
    // Every segment whose box lies within r of p.
    template <class Fn>
    void forEachNear(Vec p, double r, Fn&& fn) const {
        if (FNodes.empty()) return;
        const double r2 = r * r;
        int stack[128];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& n = FNodes[std::size_t(stack[--top])];
            if (n.box.distance2To(p) > r2) continue;
            if (n.left < 0) {
                for (int i = n.begin; i < n.end; ++i)
                    if (FBoxes[std::size_t(i)].distance2To(p) <= r2) fn(FSegs[std::size_t(i)]);
            } else if (top + 2 <= 128) {
                stack[top++] = n.left;
                stack[top++] = n.right;
            }
        }
    }

private:
    struct Node {
        Box box;
        int left = -1, right = -1;
        int begin = 0, end = 0;
    };

    // Segments come in the order of their polylines, so runs of consecutive
    // ones already lie close together: halving the run in place gives tight
    // boxes without sorting, and each box is the union of its children's.
    int build(int begin, int end) {
        const int id = static_cast<int>(FNodes.size());
        FNodes.push_back({});
        FNodes[std::size_t(id)].begin = begin;
        FNodes[std::size_t(id)].end = end;
        if (end - begin <= 6) {
            Box box;
            for (int k = begin; k < end; ++k) box.add(FBoxes[std::size_t(k)]);
            FNodes[std::size_t(id)].box = box;
            return id;
        }
        const int mid = (begin + end) / 2;
        const int l = build(begin, mid);
        const int r = build(mid, end);
        Box box = FNodes[std::size_t(l)].box;
        box.add(FNodes[std::size_t(r)].box);
        FNodes[std::size_t(id)].box = box;
        FNodes[std::size_t(id)].left = l;
        FNodes[std::size_t(id)].right = r;
        return id;
    }

    template <class Fn>
    void visitPair(int a, int b, Fn& fn) const {
        const Node& A = FNodes[std::size_t(a)];
        const Node& B = FNodes[std::size_t(b)];
        if (!A.box.overlaps(B.box, FSlack)) return;
        if (A.left < 0 && B.left < 0) {
            for (int i = A.begin; i < A.end; ++i)
                for (int j = (a == b ? i + 1 : B.begin); j < B.end; ++j)
                    if (FBoxes[std::size_t(i)].overlaps(FBoxes[std::size_t(j)], FSlack))
                        fn(FSegs[std::size_t(i)], FSegs[std::size_t(j)]);
            return;
        }
        if (a == b) {
            visitPair(A.left, A.left, fn);
            visitPair(A.right, A.right, fn);
            visitPair(A.left, A.right, fn);
            return;
        }
        const auto area = [](const Box& x) { return (x.x1 - x.x0) + (x.y1 - x.y0); };
        if (B.left < 0 || (A.left >= 0 && area(A.box) >= area(B.box))) {
            visitPair(A.left, b, fn);
            visitPair(A.right, b, fn);
        } else {
            visitPair(a, B.left, fn);
            visitPair(a, B.right, fn);
        }
    }

    std::vector<Segment> FSegs;
    std::vector<Box> FBoxes;
    std::vector<Node> FNodes;
    double FSlack = 0.0;
};

// Where a-b crosses c-d: the fractions along each (ends included); false for parallel ones.
bool crossSegments(Vec a, Vec b, Vec c, Vec d, double& s, double& t) {
    const Vec r = b - a, q = d - c;
    const double den = cross(r, q);
    if (!(std::fabs(den) > 1e-14 * norm(r) * norm(q))) return false;
    const Vec w = c - a;
    s = cross(w, q) / den;
    t = cross(w, r) / den;
    constexpr double e = 1e-9;
    return s >= -e && s <= 1.0 + e && t >= -e && t <= 1.0 + e;
}

// ---- Distance to the source -------------------------------------------------------------------

// The source's curves in a box tree of their flattened outlines; the distance
// of a point to the nearest of them, exact where the curve allows (lines,
// circles) and polished by Newton steps from the nearest chord elsewhere.
class SourceDistance {
public:
    SourceDistance(const std::vector<TOutlineCurve>& source, double flat) : FSource(source), FFlat(flat), FTree(segments(source, flat), 0.0) {}

    // The distance from q to the source, or +infinity when nothing lies within reach.
    double distance(Vec q, double reach) const {
        // Every chord that may hold the nearest point lies within twice the
        // flattening of the nearest chord (a chord strays from its curve by
        // the flattening at most); the runs of such chords along a curve are
        // searched on the curve itself for every foot of a normal from q.
        std::vector<Seed>& seeds = FSeeds;
        seeds.clear();
        double nearestChord = std::numeric_limits<double>::infinity();
        FTree.forEachNear(q, reach + FFlat, [&](const Segment& s) {
            const double dist = distanceToSegment(q, s.a, s.b);
            if (dist > nearestChord + 2.0 * FFlat) return;
            nearestChord = std::min(nearestChord, dist);
            seeds.push_back({s.curve, s.index, dist, s.ua, s.ub});
        });
        std::erase_if(seeds, [&](const Seed& s) { return s.dist > nearestChord + 2.0 * FFlat; });
        std::sort(seeds.begin(), seeds.end(),
                  [](const Seed& a, const Seed& b) { return a.curve != b.curve ? a.curve < b.curve : a.index < b.index; });
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < seeds.size();) {
            std::size_t last = k;
            while (last + 1 < seeds.size() && seeds[last + 1].curve == seeds[k].curve &&
                   seeds[last + 1].index == seeds[last].index + 1)
                ++last;
            best = std::min(best, exactDistance(FSource[std::size_t(seeds[k].curve)], q, seeds[k].lo, seeds[last].hi,
                                                static_cast<int>(last - k + 1)));
            k = last + 1;
        }
        return best;
    }

private:
    struct Seed {
        int curve;
        int index;
        double dist;
        // The stretch of the curve the chord spans.
        double lo, hi;
    };

    static std::vector<Segment> segments(const std::vector<TOutlineCurve>& source, double flat) {
        std::vector<Segment> segs;
        for (std::size_t i = 0; i < source.size(); ++i) {
            const TOutlineCurve& c = source[i];
            if (c.isDegenerate()) continue;
            const auto f = [&](double u) { return c.at(u); };
            const Polyline pl = flattenCurve(f, f, f, initialBreaks(c, 0.0, 1.0), flat, TurnLimit::of(c, 0.0, flat));
            for (std::size_t k = 0; k + 1 < pl.p.size(); ++k)
                segs.push_back({pl.p[k], pl.p[k + 1], static_cast<int>(i), static_cast<int>(k), pl.u[k], pl.u[k + 1],
                                pl.u[k > 0 ? k - 1 : k], pl.u[std::min(k + 2, pl.p.size() - 1)]});
        }
        return segs;
    }

    // The distance from q to the nearest point of the curve's stretch lo ...
    // hi: exact for lines and circles; on a cubic every zero of the quintic
    // (B - q) . B' in the stretch (each foot of a normal from q, however close
    // together past a tight turn), on an ellipse's arc those its samples bracket.
    static double exactDistance(const TOutlineCurve& c, Vec q, double lo, double hi, int chords) {
        if (c.kind == TOutlineCurve::Kind::Line) return distanceToSegment(q, c.p[0], c.p[1]);
        if (c.kind == TOutlineCurve::Kind::Arc && c.rx == c.ry) {
            // Within the sweep: off the circle; else the nearer end.
            const Vec v = q - c.centre;
            const double turn = std::atan2(v.y, v.x) - c.a0;
            double along = c.sweep >= 0.0 ? turn : -turn;
            along = std::fmod(along, 2.0 * kPi);
            if (along < 0.0) along += 2.0 * kPi;
            if (along <= std::fabs(c.sweep) && norm(v) > 0.0) return std::fabs(norm(v) - c.rx);
            return std::min(norm(q - c.at(0.0)), norm(q - c.at(1.0)));
        }
        double best = std::min(norm(q - c.at(lo)), norm(q - c.at(hi)));
        if (c.kind == TOutlineCurve::Kind::Cubic) {
            // B - q = e0 + e1 u + e2 u^2 + e3 u^3, worked from q (no cancellation far out).
            const Vec e0 = c.p[0] - q, e1 = (c.p[1] - c.p[0]) * 3.0, e2 = (c.p[2] - c.p[1] * 2.0 + c.p[0]) * 3.0,
                      e3 = c.p[3] - c.p[2] * 3.0 + c.p[1] * 3.0 - c.p[0];
            const double f[6] = {dot(e0, e1),
                                 2.0 * dot(e0, e2) + dot(e1, e1),
                                 3.0 * dot(e0, e3) + 3.0 * dot(e1, e2),
                                 4.0 * dot(e1, e3) + 2.0 * dot(e2, e2),
                                 5.0 * dot(e2, e3),
                                 3.0 * dot(e3, e3)};
            double roots[6];
            const int count = polyRootsInto(f, 6, lo, hi, roots);
            for (int i = 0; i < count; ++i) best = std::min(best, norm(c.at(roots[i]) - q));
            return best;
        }
        // An ellipse's arc: the slope of the squared distance sampled at
        // quarters of each chord, each change of sign polished.
        const auto slope = [&](double u) { return dot(c.at(u) - q, c.d1(u)); };
        const int kSamples = 4 * std::max(chords, 4);
        double ua = lo, fa = slope(lo);
        for (int i = 1; i <= kSamples; ++i) {
            const double ub = lo + (hi - lo) * i / kSamples, fb = slope(ub);
            best = std::min(best, norm(c.at(ub) - q));
            if (fa < 0.0 && fb > 0.0) {
                double a = ua, b = ub, u = 0.5 * (ua + ub);
                for (int it = 0; it < 100 && b - a > 1e-16; ++it) {
                    const Vec r = c.at(u) - q, v = c.d1(u);
                    const double fu = dot(r, v);
                    best = std::min(best, norm(r));
                    if (fu < 0.0) a = u;
                    else b = u;
                    const double df = dot(v, v) + dot(r, c.d2(u));
                    double next = df > 0.0 ? u - fu / df : 0.5 * (a + b);
                    if (!(next > a && next < b)) next = 0.5 * (a + b);
                    if (std::fabs(next - u) <= 1e-16) break;
                    u = next;
                }
                best = std::min(best, norm(c.at(u) - q));
            }
            ua = ub;
            fa = fb;
        }
        return best;
    }

    const std::vector<TOutlineCurve>& FSource;
    double FFlat;
    SegmentTree FTree;
    // The chords a query looks at, kept between queries (one query at a time).
    mutable std::vector<Seed> FSeeds;
};

// ---- Trimming ---------------------------------------------------------------------------------

// A curve the trim looks at: an outline element, or a part of the band's
// boundary that is not in the outline (the source's offsets, circles round
// its ends).
struct TrimCurve {
    TOutlineCurve curve;
    double d = 0.0;
    double u0 = 0.0, u1 = 1.0;
    int element = -1; // index in the outline, or -1
    int piece = -1;   // the source curve it is the offset of, or -1
    bool loop = false; // closed on itself: its first and last chords meet
    Polyline poly;

    Vec point(double u) const { return offsetPointAt(curve, d, u, u < u1); }
    Vec derivative(double u) const { return offsetDerivativeAt(curve, d, u); }
};

// Nearer than the distance by less than this (per mm of distance, and at
// least this) is not nearer: a loop of the offset any deeper is cut away.
constexpr double kNotNearerMm = 1e-9;
// Next to an arc round a point of the source (a cusp's tip, a corner),
// nearer than the distance by less than this (per mm of distance) is the cap
// round that point.
constexpr double kCuspCapMm = 1e-6;
// Consecutive elements crossing at an angle whose sine is below this meet
// smoothly and only look crossed through rounding.
constexpr double kSmoothJointSine = 1e-3;
// Free ends of the trimmed outline this near each other (as a share of the
// distance) are one joint that the cut missed.
constexpr double kFreeEndsMeetShare = 0.05;
// Source pieces whose ends lie within this share of the coordinates of each
// other meet: the gap is rounding (single precision keeps about 1e-7).
constexpr double kJointRoundingPerCoordinate = 1e-6;

// How a stretch of the outline ends.
enum class Cut { Joint, Cusp, Crossing, Open };

int cutRank(Cut c) {
    switch (c) {
    case Cut::Crossing: return 3;
    case Cut::Cusp: return 2;
    case Cut::Joint: return 1;
    case Cut::Open: return 0;
    }
    return 0;
}

// Newton steps on A(ua) = B(ub) from the crossing of the chords.
bool polishCrossing(const TrimCurve& A, double& ua, const TrimCurve& B, double& ub, double scale) {
    double a = ua, b = ub;
    for (int it = 0; it < 40; ++it) {
        const Vec F = A.point(a) - B.point(b);
        if (norm(F) <= 1e-13 * scale) {
            ua = a;
            ub = b;
            return true;
        }
        const Vec Ja = A.derivative(a), Jb = B.derivative(b);
        const double det = cross(Ja, Jb);
        if (!(std::fabs(det) > 1e-300)) return false;
        a += -cross(F, Jb) / det;
        b += cross(Ja, F) / det;
        if (!std::isfinite(a) || !std::isfinite(b)) return false;
    }
    const Vec F = A.point(a) - B.point(b);
    if (norm(F) <= 1e-9 * scale) {
        ua = a;
        ub = b;
        return true;
    }
    return false;
}

struct Stretch {
    std::size_t element = 0;
    double u0 = 0.0, u1 = 0.0;
    Cut before = Cut::Joint, after = Cut::Joint;
    bool keep = true;
    // Where it was judged.
    double mid = 0.0;
    // A stretch next to an arc round a point of the source (a cusp, a
    // corner): the offset there may be the rest of the cap round that point.
    bool cap = false;
};

} // namespace

// ---- TOutlineCurve ------------------------------------------------------------------------------

TOutlineCurve TOutlineCurve::line(TVec2D a, TVec2D b) {
    TOutlineCurve c;
    c.kind = Kind::Line;
    c.p[0] = a;
    c.p[1] = b;
    c.p[2] = a;
    c.p[3] = b;
    c.cachedSize = c.measureSize();
    return c;
}

TOutlineCurve TOutlineCurve::arc(TVec2D centre, double rx, double ry, double a0, double sweep) {
    TOutlineCurve c;
    c.kind = Kind::Arc;
    c.centre = centre;
    c.rx = rx;
    c.ry = ry;
    c.a0 = a0;
    c.sweep = sweep;
    c.p[0] = c.at(0.0);
    c.p[3] = c.at(1.0);
    c.cachedSize = c.measureSize();
    return c;
}

TOutlineCurve TOutlineCurve::cubic(TVec2D a, TVec2D b, TVec2D cc, TVec2D d) {
    TOutlineCurve c;
    c.kind = Kind::Cubic;
    c.p[0] = a;
    c.p[1] = b;
    c.p[2] = cc;
    c.p[3] = d;
    c.cachedSize = c.measureSize();
    return c;
}

TOutlineCurve TOutlineCurve::cubic(const TBezier& b) {
    return cubic(fromSingle(b.a), fromSingle(b.b), fromSingle(b.c), fromSingle(b.d));
}

TVec2D TOutlineCurve::at(double u) const {
    switch (kind) {
    case Kind::Line: return p[0] + (p[1] - p[0]) * u;
    case Kind::Arc: {
        const double a = a0 + u * sweep;
        return {centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)};
    }
    case Kind::Cubic: {
        const double v = 1.0 - u;
        return p[0] * (v * v * v) + p[1] * (3.0 * u * v * v) + p[2] * (3.0 * u * u * v) + p[3] * (u * u * u);
    }
    }
    return {};
}

TVec2D TOutlineCurve::d1(double u) const {
    switch (kind) {
    case Kind::Line: return p[1] - p[0];
    case Kind::Arc: {
        const double a = a0 + u * sweep;
        return Vec{-rx * std::sin(a), ry * std::cos(a)} * sweep;
    }
    case Kind::Cubic: {
        const double v = 1.0 - u;
        return ((p[1] - p[0]) * (v * v) + (p[2] - p[1]) * (2.0 * u * v) + (p[3] - p[2]) * (u * u)) * 3.0;
    }
    }
    return {};
}

TVec2D TOutlineCurve::d2(double u) const {
    switch (kind) {
    case Kind::Line: return {};
    case Kind::Arc: {
        const double a = a0 + u * sweep;
        return Vec{-rx * std::cos(a), -ry * std::sin(a)} * (sweep * sweep);
    }
    case Kind::Cubic:
        return ((p[2] - p[1] * 2.0 + p[0]) * (1.0 - u) + (p[3] - p[2] * 2.0 + p[1]) * u) * 6.0;
    }
    return {};
}

TVec2D TOutlineCurve::direction(double u, bool after) const {
    const Vec D = d1(u);
    const double scale = std::max(size(), 1e-300);
    const double L = norm(D);
    if (L > 1e-12 * scale) return D * (1.0 / L);
    if (kind != Kind::Cubic) return norm(D) > 0.0 ? unitOf(D) : Vec{1.0, 0.0};
    // The derivative vanishes: just after u the curve runs along B'', just before against it.
    const Vec D2 = d2(u);
    if (norm(D2) > 1e-12 * scale) return unitOf(after ? D2 : D2 * -1.0);
    const Vec D3 = (p[3] - p[2] * 3.0 + p[1] * 3.0 - p[0]) * 6.0;
    if (norm(D3) > 1e-12 * scale) return unitOf(D3);
    const Vec chord = p[3] - p[0];
    return norm(chord) > 0.0 ? unitOf(chord) : Vec{1.0, 0.0};
}

double TOutlineCurve::curvature(double u, bool after) const {
    const Vec D = d1(u), D2 = d2(u);
    const double s = norm(D);
    if (s > 1e-100) return cross(D, D2) / (s * s * s);
    // Where the derivative vanishes the curvature grows without bound, with
    // the sign of the second derivative crossed with the third just after the
    // point and the other sign just before.
    const Vec D3 = kind == Kind::Cubic ? (p[3] - p[2] * 3.0 + p[1] * 3.0 - p[0]) * 6.0 : Vec{};
    const double turn = cross(D2, D3) * (after ? 1.0 : -1.0);
    return turn >= 0.0 ? 1e300 : -1e300;
}

bool TOutlineCurve::isCircular() const {
    if (kind != Kind::Arc) return false;
    return std::fabs(rx - ry) <= std::min(kCircleAxesMm, 1e-4 * std::max(std::fabs(rx), std::fabs(ry)));
}

double TOutlineCurve::size() const { return cachedSize; }

double TOutlineCurve::measureSize() const {
    switch (kind) {
    case Kind::Line: return norm(p[1] - p[0]);
    case Kind::Arc: return 2.0 * std::max(std::fabs(rx), std::fabs(ry));
    case Kind::Cubic:
        return std::max({norm(p[1] - p[0]), norm(p[2] - p[1]), norm(p[3] - p[2]), norm(p[3] - p[0]),
                         norm(p[2] - p[0]), norm(p[3] - p[1])});
    }
    return 0.0;
}

bool TOutlineCurve::isDegenerate() const {
    if (kind == Kind::Arc) {
        if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(a0) || !std::isfinite(sweep)) return true;
        if (!isFinite(centre)) return true;
        return !(rx > kZeroLengthMm) || !(ry > kZeroLengthMm) || !(std::fabs(sweep) > kOnSweepRad);
    }
    for (int i = 0; i < (kind == Kind::Line ? 2 : 4); ++i)
        if (!isFinite(p[i])) return true;
    return !(size() > kZeroLengthMm);
}

TVec2D offsetPointAt(const TOutlineCurve& c, double d, double u, bool after) {
    // The point and the derivative worked together (an arc's sine and cosine
    // once): the offsets and their checks ask for millions of these.
    Vec p, D;
    switch (c.kind) {
    case TOutlineCurve::Kind::Line:
        p = c.p[0] + (c.p[1] - c.p[0]) * u;
        D = c.p[1] - c.p[0];
        break;
    case TOutlineCurve::Kind::Arc: {
        const double a = c.a0 + u * c.sweep;
        const double ca = std::cos(a), sa = std::sin(a);
        p = {c.centre.x + c.rx * ca, c.centre.y + c.ry * sa};
        D = Vec{-c.rx * sa, c.ry * ca} * c.sweep;
        break;
    }
    case TOutlineCurve::Kind::Cubic: {
        const double v = 1.0 - u;
        p = c.p[0] * (v * v * v) + c.p[1] * (3.0 * u * v * v) + c.p[2] * (3.0 * u * u * v) + c.p[3] * (u * u * u);
        D = ((c.p[1] - c.p[0]) * (v * v) + (c.p[2] - c.p[1]) * (2.0 * u * v) + (c.p[3] - c.p[2]) * (u * u)) * 3.0;
        break;
    }
    }
    if (d == 0.0) return p;
    const double L = norm(D);
    if (L > 1e-12 * std::max(c.size(), 1e-300)) return p + rightNormal(D * (1.0 / L)) * d;
    return p + rightNormal(c.direction(u, after)) * d;
}

TVec2D TOffsetElement::pointAt(double u) const { return offsetPointAt(curve, d, u, u < u1); }

// ---- Elements of one curve ----------------------------------------------------------------------

std::vector<TOffsetElement> offsetElementsOf(const TOutlineCurve& c, double d, int source) {
    std::vector<TOffsetElement> out;
    if (c.isDegenerate()) return out;
    // A cusp: a speed minimum where the direction reverses within a span of
    // the parameter too short for any point between to be told from the cusp
    // point (the curve there lies within about 1e-14 of its size from it).
    constexpr double kCuspSpan = 1e-7;
    double from = 0.0;
    if (c.kind == TOutlineCurve::Kind::Cubic && d != 0.0) {
        for (double t : cubicSpeedMinima(c, 0.0, 1.0)) {
            if (!(t - kCuspSpan > from && t + kCuspSpan < 1.0)) continue;
            const double before = t - kCuspSpan, after = t + kCuspSpan;
            if (!(dot(c.direction(before), c.direction(after)) < 0.0)) continue;
            out.push_back({c, d, from, before, source, false});
            // Round the cusp: from the offset just before it to that just
            // after, by the half turn that passes beyond the cusp point.
            const Vec V = c.at(t);
            const Vec v0 = offsetPointAt(c, d, before, false) - V;
            const Vec v1 = offsetPointAt(c, d, after, true) - V;
            const double a0 = std::atan2(v0.y, v0.x);
            double sweep = std::atan2(v1.y, v1.x) - a0;
            if (d > 0.0) {
                while (sweep <= 0.0) sweep += 2.0 * kPi;
            } else {
                while (sweep >= 0.0) sweep -= 2.0 * kPi;
            }
            out.push_back({TOutlineCurve::arc(V, std::fabs(d), std::fabs(d), a0, sweep), 0.0, 0.0, 1.0, source, true});
            from = after;
        }
    }
    out.push_back({c, d, from, 1.0, source, false});
    return out;
}

// ---- Trimming ----------------------------------------------------------------------------------

std::vector<TOffsetRange> trimOffsetOutline(const std::vector<TOutlineCurve>& source,
                                            const std::vector<TOffsetElement>& outline, bool closed, double distance) {
    std::vector<TOffsetRange> kept;
    const double D = std::fabs(distance);
    if (outline.empty()) return kept;
    if (!(D > kZeroLengthMm) || !std::isfinite(D)) {
        for (std::size_t i = 0; i < outline.size(); ++i) kept.push_back({i, outline[i].u0, outline[i].u1});
        return kept;
    }

    // The scale of the coordinates, for the rounding every comparison allows.
    double coords = D;
    for (const TOutlineCurve& c : source) {
        if (c.isDegenerate()) continue;
        coords = std::max({coords, std::fabs(c.at(0.0).x), std::fabs(c.at(0.0).y), c.size()});
    }
    // Chords this close to the curves find their crossings; the crossings are
    // then polished on the curves themselves. The outline's own crossings are
    // looked for more closely than those with the rest of the band's boundary,
    // which only move the margin (and a crossing missed there by less than
    // this keeps the margin within it).
    const double flat = std::max(2e-3, 1e-7 * coords);
    const double flatBoundary = std::max(4e-3, 2e-7 * coords);

    // How far apart consecutive source pieces that meet end to end lie, at
    // most, from rounding alone.
    double jointRounding = 0.0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const std::size_t j = i + 1 < source.size() ? i + 1 : 0;
        if (j == 0 && (!closed || source.size() < 2)) break;
        if (source[i].isDegenerate() || source[j].isDegenerate()) continue;
        const double gap = norm(source[i].at(1.0) - source[j].at(0.0));
        if (gap <= kJointRoundingPerCoordinate * coords) jointRounding = std::max(jointRounding, gap);
    }

    std::vector<TrimCurve> curves;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const TOffsetElement& e = outline[i];
        TrimCurve t;
        t.curve = e.curve;
        t.d = e.d;
        t.u0 = e.u0;
        t.u1 = e.u1;
        t.element = static_cast<int>(i);
        t.piece = e.join ? -1 : e.source;
        t.loop = outline.size() == 1 && closed;
        curves.push_back(std::move(t));
    }
    // The elements that offset each source piece, for the coverage below.
    std::vector<std::vector<std::size_t>> elementsOf(source.size());
    for (std::size_t k = 0; k < outline.size(); ++k)
        if (!outline[k].join && outline[k].source >= 0 && std::size_t(outline[k].source) < source.size())
            elementsOf[std::size_t(outline[k].source)].push_back(k);
    // The source's end points, each with the directions in which the pieces
    // that end or start there leave it.
    struct End {
        Vec p;
        std::vector<Vec> away;
    };
    std::vector<End> ends;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const TOutlineCurve& c = source[i];
        if (c.isDegenerate()) continue;
        for (double side : {1.0, -1.0}) {
            // The offset to the outline's own side is in the outline already
            // where the outline's elements cover all of it.
            std::vector<std::pair<double, double>> covered;
            for (std::size_t k : elementsOf[i]) {
                const TOffsetElement& e = outline[k];
                if (std::fabs(e.d - side * D) <= 1e-12 * (1.0 + D)) covered.push_back({e.u0, e.u1});
            }
            std::sort(covered.begin(), covered.end());
            double reached = 0.0;
            for (const auto& [from, to] : covered)
                if (from <= reached + 1e-9) reached = std::max(reached, to);
            if (reached >= 1.0 - 1e-9) continue;
            TrimCurve t;
            t.curve = c;
            t.d = side * D;
            t.piece = static_cast<int>(i);
            curves.push_back(std::move(t));
        }
        const std::pair<Vec, Vec> pieceEnds[] = {{c.at(0.0), c.direction(0.0, true)},
                                                 {c.at(1.0), c.direction(1.0, false) * -1.0}};
        for (const auto& [p, away] : pieceEnds) {
            bool known = false;
            for (End& q : ends) {
                if (norm(p - q.p) > 1e-12 * coords + jointRounding) continue;
                q.away.push_back(away);
                known = true;
                break;
            }
            if (!known) ends.push_back({p, {away}});
        }
    }
    // Round each end the circle of the distance, where it can bound the band:
    // a point of it on the side of a piece leaving the end (ahead of its
    // direction away from the end) lies nearer to that piece than the
    // distance, so only the turns that look back from every such piece are
    // kept (at a smooth joint none; at a corner a wedge to either side).
    for (const End& end : ends) {
        // Angle intervals within 0 ... 2 pi, narrowed by each piece.
        std::vector<std::pair<double, double>> arcs{{0.0, 2.0 * kPi}};
        for (Vec away : end.away) {
            // Kept: the half turn centred on the direction opposite to away.
            const double centre = std::atan2(-away.y, -away.x);
            double lo = centre - kHalfPi, hi = centre + kHalfPi;
            if (lo < 0.0) {
                lo += 2.0 * kPi;
                hi += 2.0 * kPi;
            }
            std::vector<std::pair<double, double>> half{{lo, std::min(hi, 2.0 * kPi)}};
            if (hi > 2.0 * kPi) half.push_back({0.0, hi - 2.0 * kPi});
            std::vector<std::pair<double, double>> narrowed;
            for (const auto& a : arcs)
                for (const auto& h : half) {
                    const double from = std::max(a.first, h.first), to = std::min(a.second, h.second);
                    if (to > from) narrowed.push_back({from, to});
                }
            arcs = std::move(narrowed);
        }
        // Arcs that meet across the angle 0 are one.
        std::sort(arcs.begin(), arcs.end());
        if (arcs.size() > 1 && arcs.front().first == 0.0 && arcs.back().second == 2.0 * kPi) {
            arcs.front().first = arcs.back().first - 2.0 * kPi;
            arcs.pop_back();
        }
        for (const auto& [from, to] : arcs) {
            // A little wider than the wedge, so that a crossing on its edge is seen.
            constexpr double kWedgeSlackRad = 1e-6;
            const bool whole = to - from >= 2.0 * kPi;
            const double a0 = whole ? 0.0 : from - kWedgeSlackRad;
            const double sweep = whole ? 2.0 * kPi : to - from + 2.0 * kWedgeSlackRad;
            TrimCurve t;
            t.curve = TOutlineCurve::arc(end.p, D, D, a0, sweep);
            t.loop = whole;
            curves.push_back(std::move(t));
        }
    }

    std::vector<Segment> segs;
    for (std::size_t ci = 0; ci < curves.size(); ++ci) {
        TrimCurve& t = curves[ci];
        t.poly = flattenOffset(t.curve, t.d, t.u0, t.u1, t.element >= 0 ? flat : flatBoundary);
        for (std::size_t k = 0; k + 1 < t.poly.p.size(); ++k)
            segs.push_back({t.poly.p[k], t.poly.p[k + 1], static_cast<int>(ci), static_cast<int>(k), t.poly.u[k],
                            t.poly.u[k + 1]});
    }
    const SegmentTree tree(std::move(segs), 1e-12 * coords);

    // Cuts on each element: crossings, then cusps.
    std::vector<std::vector<std::pair<double, Cut>>> cuts(outline.size());
    const auto addCut = [&](int element, double u, Cut kind) {
        const TOffsetElement& e = outline[std::size_t(element)];
        const double span = e.u1 - e.u0;
        if (!(u > e.u0 + 1e-10 * span && u < e.u1 - 1e-10 * span)) return;
        cuts[std::size_t(element)].push_back({u, kind});
    };
    const double sameD = 1e-12 * (1.0 + D);
    tree.forEachPair([&](const Segment& s1, const Segment& s2) {
        const TrimCurve& A = curves[std::size_t(s1.curve)];
        const TrimCurve& B = curves[std::size_t(s2.curve)];
        if (A.element < 0 && B.element < 0) return;
        if (s1.curve == s2.curve) {
            const int gap = std::abs(s1.index - s2.index);
            if (gap <= 1) return;
            if (A.loop && gap == static_cast<int>(A.poly.p.size()) - 2) return;
        } else {
            // An element against its own source's offset to the same side: the same curve.
            const TrimCurve& E = A.element >= 0 ? A : B;
            const TrimCurve& X = A.element >= 0 ? B : A;
            if (X.element < 0 && E.piece >= 0 && X.piece == E.piece && std::fabs(X.d - E.d) <= sameD) return;
        }
        double fa = 0.0, fb = 0.0;
        if (!crossSegments(s1.a, s1.b, s2.a, s2.b, fa, fb)) return;
        double ua = s1.ua + (s1.ub - s1.ua) * fa;
        double ub = s2.ua + (s2.ub - s2.ua) * fb;
        double pa = ua, pb = ub;
        if (polishCrossing(A, pa, B, pb, coords)) {
            const double wa = std::fabs(s1.ub - s1.ua), wb = std::fabs(s2.ub - s2.ua);
            if (std::fabs(pa - ua) <= 2.0 * wa && std::fabs(pb - ub) <= 2.0 * wb) {
                ua = pa;
                ub = pb;
            }
        }
        // Two elements that run on from one another along one tangent (pieces
        // of the source meeting smoothly) lie across each other near their
        // joint by no more than the rounding of its point: no crossing.
        if (A.element >= 0 && B.element >= 0 && A.element != B.element) {
            const std::size_t n = outline.size();
            const std::size_t i = std::size_t(std::min(A.element, B.element)), j = std::size_t(std::max(A.element, B.element));
            const bool consecutive = j == i + 1 || (closed && i == 0 && j + 1 == n);
            const Vec Ta = A.derivative(ua), Tb = B.derivative(ub);
            const double across = std::fabs(cross(Ta, Tb)), lengths = norm(Ta) * norm(Tb);
            if (consecutive && across <= kSmoothJointSine * lengths) return;
        }
        if (A.element >= 0) addCut(A.element, ua, Cut::Crossing);
        if (B.element >= 0) addCut(B.element, ub, Cut::Crossing);
    });
    // Cusps: where 1 + d k changes sign, one at most in each stretch where the
    // curvature is monotone.
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const TOffsetElement& e = outline[i];
        if (e.join || e.curve.kind == TOutlineCurve::Kind::Line) continue;
        for (double t : offsetCusps(e.curve, e.d, e.u0, e.u1)) addCut(static_cast<int>(i), t, Cut::Cusp);
        // A swallowtail: where the offset runs back between two cusps, the
        // stretches on either side cross each other close to the cusps, often
        // too close or too flat for the chords to show. Both walked away
        // from their cusp in steps that halve toward it; their first crossing.
        std::vector<double> cusps;
        for (const auto& cut : cuts[i])
            if (cut.second == Cut::Cusp) cusps.push_back(cut.first);
        std::sort(cusps.begin(), cusps.end());
        for (std::size_t k = 0; k + 1 < cusps.size(); ++k) {
            const double c1 = cusps[k], c2 = cusps[k + 1];
            if (!(offsetSpeedFactor(e.curve, e.d, 0.5 * (c1 + c2)) < 0.0)) continue;
            const double lo = k > 0 ? cusps[k - 1] : e.u0, hi = k + 2 < cusps.size() ? cusps[k + 2] : e.u1;
            constexpr int kSteps = 48;
            std::vector<double> us, vs;
            for (int j = kSteps; j >= 0; --j) {
                us.push_back(c1 - (c1 - lo) * std::ldexp(1.0, -j));
                vs.push_back(c2 + (hi - c2) * std::ldexp(1.0, -j));
            }
            bool found = false;
            for (std::size_t p = 0; p + 1 < us.size() && !found; ++p) {
                const Vec a0 = e.pointAt(us[p]), a1 = e.pointAt(us[p + 1]);
                for (std::size_t q = 0; q + 1 < vs.size() && !found; ++q) {
                    double fa = 0.0, fb = 0.0;
                    if (!crossSegments(a0, a1, e.pointAt(vs[q]), e.pointAt(vs[q + 1]), fa, fb)) continue;
                    double ua = us[p] + (us[p + 1] - us[p]) * fa, ub = vs[q] + (vs[q + 1] - vs[q]) * fb;
                    double pa = ua, pb = ub;
                    if (polishCrossing(curves[i], pa, curves[i], pb, coords) && pa > lo && pa < c1 && pb > c2 && pb < hi) {
                        ua = pa;
                        ub = pb;
                    } else {
                        // Flat crossings defeat Newton steps: halve both chords
                        // while a pair of the halves still crosses.
                        double s0 = us[p], s1 = us[p + 1], t0 = vs[q], t1 = vs[q + 1];
                        for (int it = 0; it < 60; ++it) {
                            const double sm = 0.5 * (s0 + s1), tm = 0.5 * (t0 + t1);
                            bool narrowed = false;
                            for (const auto& [a, b] : {std::pair{s0, sm}, std::pair{sm, s1}}) {
                                for (const auto& [c, d] : {std::pair{t0, tm}, std::pair{tm, t1}}) {
                                    double ga = 0.0, gb = 0.0;
                                    if (narrowed ||
                                        !crossSegments(e.pointAt(a), e.pointAt(b), e.pointAt(c), e.pointAt(d), ga, gb))
                                        continue;
                                    s0 = a;
                                    s1 = b;
                                    t0 = c;
                                    t1 = d;
                                    ua = a + (b - a) * ga;
                                    ub = c + (d - c) * gb;
                                    narrowed = true;
                                }
                            }
                            if (!narrowed) break;
                        }
                    }
                    addCut(static_cast<int>(i), ua, Cut::Crossing);
                    addCut(static_cast<int>(i), ub, Cut::Crossing);
                    found = true;
                }
            }
        }
    }

    // The stretches between cuts, in outline order.
    std::vector<Stretch> stretches;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const TOffsetElement& e = outline[i];
        auto& c = cuts[i];
        std::sort(c.begin(), c.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<std::pair<double, Cut>> merged;
        const double close = 1e-10 * (e.u1 - e.u0);
        for (const auto& cut : c) {
            if (!merged.empty() && cut.first - merged.back().first <= close) {
                if (cutRank(cut.second) > cutRank(merged.back().second)) merged.back().second = cut.second;
                continue;
            }
            merged.push_back(cut);
        }
        double from = e.u0;
        Cut before = (i == 0 && !closed) ? Cut::Open : Cut::Joint;
        for (const auto& cut : merged) {
            stretches.push_back({i, from, cut.first, before, cut.second, true});
            from = cut.first;
            before = cut.second;
        }
        stretches.push_back({i, from, e.u1, before, (i + 1 == outline.size() && !closed) ? Cut::Open : Cut::Joint, true});
    }

    // Which stretches keep the distance.
    const SourceDistance nearest(source, flat);
    // Nearer than the distance by what double precision leaves of a point is
    // not nearer. Consecutive source pieces
    // whose joint the rounding leaves a little open (an arc's start found
    // from its rounded centre and radius) overlap each other's band by as much.
    const double strictEps = kNotNearerMm * (1.0 + D) + 1e-12 * coords;
    const double eps = strictEps + jointRounding;
    const double capEps = kCuspCapMm * (1.0 + D) + eps;
    // A point keeps the distance: the offset runs forward there (not back
    // past a bend tighter than the distance) and nothing of the source is
    // nearer. Next to a cusp of the source, where the source hardly moves
    // while its normal turns on, the offset sweeps on round the cusp's tip
    // nearer than the distance by no more than the source moves there (and
    // likewise next to a corner gone round on the circle of the distance):
    // that cap keeps the distance to within it.
    const auto runsBack = [&](const TOffsetElement& e, double u) {
        return !e.join && e.curve.kind != TOutlineCurve::Kind::Line && offsetSpeedFactor(e.curve, e.d, u) < 0.0;
    };
    const auto keepsDistance = [&](const TOffsetElement& e, double u, bool cap) {
        return !runsBack(e, u) && nearest.distance(e.pointAt(u), D) >= D - (cap ? capEps : eps);
    };
    // An arc round a point of the source: a cusp, or a corner gone round.
    const auto isRoundArc = [&](std::size_t k) {
        const TOffsetElement& e = outline[k];
        return e.join && e.curve.kind == TOutlineCurve::Kind::Arc;
    };
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        Stretch& s = stretches[k];
        s.mid = 0.5 * (s.u0 + s.u1);
        const TOffsetElement& e = outline[s.element];
        if (!e.join && e.curve.kind != TOutlineCurve::Kind::Line) {
            const std::size_t prev = k > 0 ? k - 1 : stretches.size() - 1;
            const std::size_t next = k + 1 < stretches.size() ? k + 1 : 0;
            s.cap = (s.before == Cut::Joint && isRoundArc(stretches[prev].element)) ||
                    (s.after == Cut::Joint && isRoundArc(stretches[next].element));
        }
        s.keep = keepsDistance(e, s.mid, s.cap);
    }
    // A stretch nearer than the distance where it was judged may keep it
    // elsewhere: where the offset meets the band's boundary without crossing
    // it (round a near cusp's tip the offset of the tip's turn sweeps the
    // circle round it, which the offsets to the other side touch). Walked
    // along its chords, each point looked at only past the shortfall of the
    // last (the distance to the source changes no faster than the point
    // moves); each run of points that keep the distance is kept, its ends
    // found by halving toward the points short of it beside (or at the
    // stretch's end, where that keeps the distance).
    {
        std::vector<Stretch> split;
        split.reserve(stretches.size());
        for (const Stretch& s : stretches) {
            const TOffsetElement& e = outline[s.element];
            if (s.keep || runsBack(e, s.mid)) {
                split.push_back(s);
                continue;
            }
            const Polyline& poly = curves[s.element].poly;
            // Where it was judged it falls short.
            std::vector<std::pair<double, bool>> looked{{s.mid, false}};
            // Its chords' ends, and sixteenths of it (a stretch may lie within one chord).
            std::vector<double> at;
            for (double u : poly.u)
                if (u > s.u0 && u < s.u1) at.push_back(u);
            constexpr int kParts = 16;
            for (int k = 1; k < kParts; ++k) at.push_back(s.u0 + (s.u1 - s.u0) * k / kParts);
            std::sort(at.begin(), at.end());
            // Without the allowance for joints left open by rounding, which
            // lets the offsets beside a joint keep their ends but would here
            // keep stretches that run along another kept part within it.
            const double least = D - (s.cap ? kCuspCapMm * (1.0 + D) : 0.0) - strictEps;
            const auto keepsStrictly = [&](double u) {
                return !runsBack(e, u) && nearest.distance(e.pointAt(u), D) >= least;
            };
            Vec last = e.pointAt(s.u0);
            double shortfall = 0.0;
            for (const double u : at) {
                if (!(u > s.u0 && u < s.u1)) continue;
                const Vec p = e.pointAt(u);
                if (norm(p - last) < shortfall) continue;
                const double dist = nearest.distance(p, D);
                const bool good = dist >= least && !runsBack(e, u);
                looked.push_back({u, good});
                last = p;
                shortfall = dist >= least ? 0.0 : least - dist;
            }
            std::sort(looked.begin(), looked.end());
            Stretch rest = s;
            // From a point short of the distance to one that keeps it.
            const auto boundary = [&](double bad, double good) {
                for (int it = 0; it < 60; ++it) {
                    const double m = 0.5 * (good + bad);
                    if (keepsStrictly(m)) good = m;
                    else bad = m;
                }
                return good;
            };
            for (std::size_t k = 0; k < looked.size(); ++k) {
                if (!looked[k].second) continue;
                std::size_t j = k;
                while (j + 1 < looked.size() && looked[j + 1].second) ++j;
                // A run from the stretch's start or to its end reaches it
                // where the end keeps the distance (a crossing of the band's
                // boundary); otherwise it ends where it falls short.
                const bool fromStart = k == 0, toEnd = j + 1 == looked.size();
                const double ua = !fromStart ? boundary(looked[k - 1].first, looked[k].first)
                                  : keepsStrictly(s.u0) ? s.u0
                                                                   : boundary(s.u0, looked[k].first);
                const double ub = !toEnd ? boundary(looked[j + 1].first, looked[j].first)
                                  : keepsStrictly(s.u1) ? s.u1
                                                                   : boundary(s.u1, looked[j].first);
                if (ua > rest.u0) {
                    Stretch head = rest;
                    head.u1 = ua;
                    head.after = Cut::Crossing;
                    head.mid = 0.5 * (head.u0 + head.u1);
                    split.push_back(head);
                    rest.before = Cut::Crossing;
                }
                Stretch kept = rest;
                kept.u0 = ua;
                kept.u1 = ub;
                if (ub < s.u1) kept.after = Cut::Crossing;
                kept.keep = true;
                kept.mid = 0.5 * (ua + ub);
                if (!keepsDistance(e, kept.mid, s.cap)) kept.mid = looked[k].first;
                split.push_back(kept);
                rest.u0 = ub;
                rest.before = Cut::Crossing;
                rest.mid = 0.5 * (rest.u0 + rest.u1);
                k = j;
            }
            if (rest.u1 > rest.u0)             split.push_back(rest);
        }
        stretches = std::move(split);
    }
    // The outline leaves the band only where it crosses the band's boundary,
    // never at a cusp or a join: a kept stretch whose neighbour there went is
    // cut back to where it keeps the distance (a crossing too shallow for the
    // chords to show).
    const std::size_t n = stretches.size();
    const auto retreat = [&](Stretch& s, bool atEnd) {
        const TOffsetElement& e = outline[s.element];
        double good = s.mid;
        double bad = atEnd ? s.u1 : s.u0;
        if (keepsDistance(e, bad, s.cap)) return;
        for (int it = 0; it < 60; ++it) {
            const double m = 0.5 * (good + bad);
            if (keepsDistance(e, m, s.cap)) good = m;
            else bad = m;
        }
        (atEnd ? s.u1 : s.u0) = good;
        (atEnd ? s.after : s.before) = Cut::Crossing;
    };
    // A straight join line stands for the corner between the offsets it joins:
    // where one of them is gone at the joint, the corner is, and the line with it.
    const auto isJoinLine = [&](const Stretch& s) {
        const TOffsetElement& e = outline[s.element];
        return e.join && e.curve.kind == TOutlineCurve::Kind::Line;
    };
    // A kept stretch may pass into the band short of its cut: where it meets
    // a part of the band's boundary that lies inside the band (a swallowtail
    // of the offset to the other side), or where the cap round a cusp's tip
    // fades into the band. It is kept only as far as it keeps the distance.
    for (Stretch& s : stretches) {
        if (!s.keep) continue;
        for (const bool atEnd : {false, true}) {
            const Cut was = atEnd ? s.after : s.before;
            retreat(s, atEnd);
            if (was == Cut::Open) (atEnd ? s.after : s.before) = Cut::Open;
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t next = k + 1 < n ? k + 1 : 0;
            if (next == 0 && !closed) break;
            if (stretches[k].after != Cut::Joint || stretches[k].keep == stretches[next].keep) continue;
            Stretch& kept = stretches[k].keep ? stretches[k] : stretches[next];
            if (!isJoinLine(kept)) continue;
            kept.keep = false;
            changed = true;
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t next = k + 1 < n ? k + 1 : 0;
        if (next == 0 && !closed) break;
        const Cut c = stretches[k].after;
        if (c != Cut::Joint && c != Cut::Cusp) continue;
        if (stretches[k].keep && !stretches[next].keep) retreat(stretches[k], true);
        else if (!stretches[k].keep && stretches[next].keep) retreat(stretches[next], false);
    }
    // Ends left free by the cut (a crossing too shallow or too small for the
    // chords to show) meet their partner: where a free end and a free start
    // lie close together, both are carried to the crossing of their curves
    // found from there, so the outline neither overlaps itself nor leaves a gap.
    std::vector<std::size_t> freeEnds, freeStarts;
    for (std::size_t k = 0; k < n; ++k) {
        const Stretch& s = stretches[k];
        if (!s.keep) continue;
        const std::size_t next = k + 1 < n ? k + 1 : 0, prev = k > 0 ? k - 1 : n - 1;
        if (s.after != Cut::Open && !(next == 0 && !closed) && !stretches[next].keep) freeEnds.push_back(k);
        if (s.before != Cut::Open && !(k == 0 && !closed) && !stretches[prev].keep) freeStarts.push_back(k);
    }
    // Pairs by nearness, each end and start in one pair at most.
    struct Pair {
        double gap;
        std::size_t end, start;
    };
    std::vector<Pair> pairs;
    for (std::size_t i : freeEnds) {
        const Vec pa = outline[stretches[i].element].pointAt(stretches[i].u1);
        for (std::size_t j : freeStarts) {
            if (j == i) continue;
            const double gap = norm(outline[stretches[j].element].pointAt(stretches[j].u0) - pa);
            if (gap > 0.0 && gap <= kFreeEndsMeetShare * D) pairs.push_back({gap, i, j});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.gap < y.gap; });
    std::vector<bool> endUsed(n, false), startUsed(n, false);
    for (const Pair& pr : pairs) {
        if (endUsed[pr.end] || startUsed[pr.start]) continue;
        endUsed[pr.end] = startUsed[pr.start] = true;
        Stretch& a = stretches[pr.end];
        const Vec pa = outline[a.element].pointAt(a.u1);
        const double nearest = pr.gap;
        Stretch& b = stretches[pr.start];
        const TOffsetElement& ea = outline[a.element];
        const TOffsetElement& eb = outline[b.element];
        // Both ends walked back toward where they were judged in steps that
        // halve toward the end (a cusp there has no speed for Newton steps to
        // start from), and a little past the end (the partner may cross just
        // there); their first crossing, polished.
        constexpr int kSteps = 48;
        std::vector<double> us{std::min(ea.u1, a.u1 + 0.05 * (a.u1 - a.mid)), a.u1};
        std::vector<double> vs{std::max(eb.u0, b.u0 - 0.05 * (b.mid - b.u0)), b.u0};
        for (int k = kSteps; k >= 0; --k) {
            us.push_back(a.u1 - (a.u1 - a.mid) * std::ldexp(1.0, -k));
            vs.push_back(b.u0 + (b.mid - b.u0) * std::ldexp(1.0, -k));
        }
        double ua = 0.0, ub = 0.0;
        bool found = false;
        for (std::size_t p = 0; p + 1 < us.size() && !found; ++p) {
            const Vec a0 = ea.pointAt(us[p]), a1 = ea.pointAt(us[p + 1]);
            for (std::size_t q = 0; q + 1 < vs.size() && !found; ++q) {
                double fa = 0.0, fb = 0.0;
                if (!crossSegments(a0, a1, eb.pointAt(vs[q]), eb.pointAt(vs[q + 1]), fa, fb)) continue;
                ua = us[p] + (us[p + 1] - us[p]) * fa;
                ub = vs[q] + (vs[q + 1] - vs[q]) * fb;
                found = true;
            }
        }
        if (!found) continue;
        double pa2 = ua, pb2 = ub;
        if (polishCrossing(curves[a.element], pa2, curves[b.element], pb2, coords)) {
            ua = pa2;
            ub = pb2;
        }
        if (!(ua > a.mid && ua <= ea.u1 && ub < b.mid && ub >= eb.u0)) continue;
        if (norm(ea.pointAt(ua) - pa) > 2.0 * nearest + eps) continue;
        a.u1 = ua;
        b.u0 = ub;
    }

    // A run of kept join lines that reaches no kept offset at one of its ends
    // is what is left of a corner whose offsets are gone: it goes too.
    {
        struct Run {
            std::size_t first, last;
        };
        std::vector<Run> runs;
        for (std::size_t k = 0; k < n; ++k) {
            if (!stretches[k].keep) continue;
            const std::size_t prev = k > 0 ? k - 1 : n - 1;
            const bool continues = (k > 0 || closed) && stretches[prev].keep && !runs.empty() && runs.back().last == prev;
            if (continues) runs.back().last = k;
            else runs.push_back({k, k});
        }
        if (closed && runs.size() > 1 && runs.front().first == 0 && runs.back().last == n - 1 && stretches[0].keep &&
            stretches[n - 1].keep) {
            runs.front().first = runs.back().first;
            runs.pop_back();
        }
        const auto startOf = [&](const Run& r) { return outline[stretches[r.first].element].pointAt(stretches[r.first].u0); };
        const auto endOf = [&](const Run& r) { return outline[stretches[r.last].element].pointAt(stretches[r.last].u1); };
        const double touch = 1e-6 * (1.0 + coords);
        for (const Run& r : runs) {
            bool onlyJoinLines = true;
            for (std::size_t k = r.first;; k = k + 1 < n ? k + 1 : 0) {
                onlyJoinLines = onlyJoinLines && isJoinLine(stretches[k]);
                if (k == r.last) break;
            }
            if (!onlyJoinLines) continue;
            bool startMeets = false, endMeets = false;
            for (const Run& o : runs) {
                if (&o == &r) continue;
                startMeets = startMeets || norm(endOf(o) - startOf(r)) <= touch;
                endMeets = endMeets || norm(startOf(o) - endOf(r)) <= touch;
            }
            if (startMeets && endMeets) continue;
            for (std::size_t k = r.first;; k = k + 1 < n ? k + 1 : 0) {
                stretches[k].keep = false;
                if (k == r.last) break;
            }
        }
    }

    for (const Stretch& s : stretches) {
        if (!s.keep || !(s.u1 > s.u0)) continue;
        if (!kept.empty() && kept.back().element == s.element && kept.back().u1 == s.u0) {
            kept.back().u1 = s.u1;
            continue;
        }
        kept.push_back({s.element, s.u0, s.u1});
    }
    return kept;
}

bool polishOffsetCrossing(const TOffsetElement& a, double& ua, const TOffsetElement& b, double& ub) {
    TrimCurve A, B;
    A.curve = a.curve;
    A.d = a.d;
    A.u1 = std::numeric_limits<double>::infinity();
    B.curve = b.curve;
    B.d = b.d;
    B.u1 = std::numeric_limits<double>::infinity();
    const double scale = 1.0 + std::fabs(a.d) + a.curve.size() + b.curve.size() + norm(a.curve.at(0.0));
    return polishCrossing(A, ua, B, ub, scale);
}

bool findOffsetCrossing(const TOffsetElement& a, const TOffsetElement& b, TVec2D nearA, TVec2D nearB, double& ua,
                        double& ub) {
    const double scale = 1.0 + std::fabs(a.d) + a.curve.size() + b.curve.size() + norm(a.curve.at(0.0));
    const double flat = std::max(1e-3, 1e-7 * scale);
    TrimCurve A, B;
    A.curve = a.curve;
    A.d = a.d;
    A.u0 = a.u0;
    A.u1 = a.u1;
    A.poly = flattenOffset(a.curve, a.d, a.u0, a.u1, flat);
    B.curve = b.curve;
    B.d = b.d;
    B.u0 = b.u0;
    B.u1 = b.u1;
    B.poly = flattenOffset(b.curve, b.d, b.u0, b.u1, flat);
    std::vector<Segment> segs;
    for (int which = 0; which < 2; ++which) {
        const Polyline& pl = which == 0 ? A.poly : B.poly;
        for (std::size_t k = 0; k + 1 < pl.p.size(); ++k)
            segs.push_back({pl.p[k], pl.p[k + 1], which, static_cast<int>(k), pl.u[k], pl.u[k + 1]});
    }
    const SegmentTree tree(std::move(segs), 1e-12 * scale);
    double best = std::numeric_limits<double>::infinity();
    tree.forEachPair([&](const Segment& s1, const Segment& s2) {
        if (s1.curve == s2.curve) return;
        const Segment& sa = s1.curve == 0 ? s1 : s2;
        const Segment& sb = s1.curve == 0 ? s2 : s1;
        double fa = 0.0, fb = 0.0;
        if (!crossSegments(sa.a, sa.b, sb.a, sb.b, fa, fb)) return;
        double pa = sa.ua + (sa.ub - sa.ua) * fa;
        double pb = sb.ua + (sb.ub - sb.ua) * fb;
        double qa = pa, qb = pb;
        if (polishCrossing(A, qa, B, qb, scale) && qa >= a.u0 && qa <= a.u1 && qb >= b.u0 && qb <= b.u1) {
            pa = qa;
            pb = qb;
        }
        const Vec X = a.pointAt(pa);
        const double score = norm(X - nearA) + norm(X - nearB);
        if (score < best) {
            best = score;
            ua = pa;
            ub = pb;
        }
    });
    return best < std::numeric_limits<double>::infinity();
}

struct TOffsetSourceDistance::Impl {
    std::vector<TOutlineCurve> source;
    SourceDistance nearest;
    Impl(std::vector<TOutlineCurve> s, double flat) : source(std::move(s)), nearest(source, flat) {}
};

TOffsetSourceDistance::TOffsetSourceDistance(std::vector<TOutlineCurve> source, double flat)
    : FImpl(std::make_unique<Impl>(std::move(source), flat)) {}

TOffsetSourceDistance::~TOffsetSourceDistance() = default;

double TOffsetSourceDistance::distance(TVec2D p, double reach) const { return FImpl->nearest.distance(p, reach); }

// ---- Fitting -----------------------------------------------------------------------------------

namespace {

// Halving stops at this depth, or at this many cubics in one call; real curves
// never come near either.
constexpr int kMaxFitDepth = 48;
// A curvature peak this many times the curvature on either side of it, and a
// speed minimum below this share of the speed at the ends, cut a curve before
// it is fitted.
constexpr double kCurvaturePeakRatio = 1.5;
constexpr double kSlowShare = 0.25;
constexpr std::size_t kMaxFitPieces = 200000;

// Where a fit starts its halving: the speed minima and curvature peaks of a
// cubic, the ends of the axes and quarter turns of an arc.
std::vector<double> fitBreaks(const TOutlineCurve& c, double u0, double u1) {
    std::vector<double> b{u0, u1};
    const double minGap = 1e-9 * (u1 - u0);
    if (c.kind == TOutlineCurve::Kind::Cubic) {
        // Where the speed has a deep minimum (a tight turn, a near cusp), and
        // where the curvature has a true peak (half as large again as on
        // either side): the gentle ripples of speed and curvature of a curve
        // drawn as an arc cut nothing.
        const double typicalSpeed = std::max({norm(c.d1(u0)), norm(c.d1(u1)), norm(c.at(u1) - c.at(u0)) / (u1 - u0)});
        for (double t : cubicSpeedMinima(c, u0, u1))
            if (norm(c.d1(t)) < kSlowShare * typicalSpeed) b.push_back(t);
        std::vector<double> marks{u0};
        for (double t : curvatureTurns(c, u0, u1)) marks.push_back(t);
        marks.push_back(u1);
        const auto bend = [&](double u) { return std::fabs(c.curvature(u)); };
        for (std::size_t i = 1; i + 1 < marks.size(); ++i) {
            const double k = bend(marks[i]);
            if (k >= kCurvaturePeakRatio * bend(marks[i - 1]) && k >= kCurvaturePeakRatio * bend(marks[i + 1]))
                b.push_back(marks[i]);
        }
    } else if (c.kind == TOutlineCurve::Kind::Arc) {
        // Curvature peaks at the ends of the axes; no piece over a quarter turn.
        const double aStart = c.a0 + u0 * c.sweep, aEnd = c.a0 + u1 * c.sweep;
        const double lo = std::min(aStart, aEnd), hi = std::max(aStart, aEnd);
        for (double k = std::ceil(lo / kHalfPi); k * kHalfPi < hi && b.size() < 4096; k += 1.0) {
            const double u = (k * kHalfPi - c.a0) / c.sweep;
            b.push_back(u);
        }
    }
    std::sort(b.begin(), b.end());
    std::vector<double> out;
    for (double u : b) {
        if (!(u >= u0 && u <= u1)) continue;
        if (!out.empty() && u - out.back() <= minGap) continue;
        out.push_back(u);
    }
    if (out.back() != u1) {
        if (out.size() > 1 && u1 - out.back() <= minGap) out.back() = u1;
        else out.push_back(u1);
    }
    return out;
}

struct Cubic {
    Vec p0, p1, p2, p3;
    Vec at(double s) const {
        const double v = 1.0 - s;
        return p0 * (v * v * v) + p1 * (3.0 * s * v * v) + p2 * (3.0 * s * s * v) + p3 * (s * s * s);
    }
    Vec d1(double s) const {
        const double v = 1.0 - s;
        return ((p1 - p0) * (v * v) + (p2 - p1) * (2.0 * s * v) + (p3 - p2) * (s * s)) * 3.0;
    }
    Vec d2(double s) const { return ((p2 - p1 * 2.0 + p0) * (1.0 - s) + (p3 - p2 * 2.0 + p1) * s) * 6.0; }
};

std::vector<double> cumulativeLengths(const std::vector<Vec>& p) {
    std::vector<double> L(p.size(), 0.0);
    for (std::size_t i = 1; i < p.size(); ++i) L[i] = L[i - 1] + norm(p[i] - p[i - 1]);
    return L;
}

// Every point of `from` lies within tol of `to`, searched near the same share
// of the length; with tangents given, `from` also never runs against `to`.
bool liesAlong(const std::vector<Vec>& from, const std::vector<double>& fromLen, const std::vector<Vec>& to,
               const std::vector<double>& toLen, double tol, const std::vector<Vec>* fromTangents) {
    if (to.size() < 2) return false;
    const double total = std::max(fromLen.back(), 1e-300);
    const double toTotal = toLen.back();
    const double window = 0.15 * std::max(toTotal, fromLen.back()) + 10.0 * tol;
    const auto pointLiesAlong = [&](std::size_t i) {
        const double target = fromLen[i] / total * toTotal;
        auto lo = std::lower_bound(toLen.begin(), toLen.end(), target - window);
        auto hi = std::upper_bound(toLen.begin(), toLen.end(), target + window);
        std::size_t jLo = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (lo - toLen.begin()) - 1));
        std::size_t jHi = std::min(static_cast<std::size_t>(hi - toLen.begin()), to.size() - 1);
        if (jHi <= jLo) jHi = std::min(jLo + 1, to.size() - 1);
        double best = std::numeric_limits<double>::infinity();
        std::size_t bestJ = jLo;
        for (std::size_t j = jLo; j < jHi; ++j) {
            const double dist = distanceToSegment(from[i], to[j], to[j + 1]);
            if (dist < best) {
                best = dist;
                bestJ = j;
            }
        }
        if (!(best <= tol)) return false;
        if (fromTangents) {
            const Vec t = (*fromTangents)[i];
            const Vec s = to[bestJ + 1] - to[bestJ];
            const double nt = norm(t), ns = norm(s);
            // A chord shorter than the rounding of its ends has no direction to compare.
            if (nt > 0.0 && ns > 1e-3 * tol && dot(t, s) < -0.25 * nt * ns) return false;
        }
        return true;
    };
    // Every eighth point first: a fit that fails mostly fails there already.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < from.size(); ++i) {
            if ((pass == 0) != (i % 8 == 0)) continue;
            if (!pointLiesAlong(i)) return false;
        }
    }
    return true;
}

// The cubic from p0 to p3 leaving along t0 and arriving along t3 that fits the
// points q (chord-length parameters refined by two Newton passes), by least
// squares on its two handle lengths; a third of the chord where that fails.
Cubic fitCubic(Vec p0, Vec t0, Vec p3, Vec t3, const std::vector<Vec>& q) {
    const double chord = norm(p3 - p0);
    Cubic c{p0, p0 + t0 * (chord / 3.0), p3 - t3 * (chord / 3.0), p3};
    if (q.size() < 3) return c;
    std::vector<double> s(q.size(), 0.0);
    const std::vector<double> L = cumulativeLengths(q);
    if (!(L.back() > 0.0)) return c;
    for (std::size_t i = 0; i < q.size(); ++i) s[i] = L[i] / L.back();
    const double span = std::max(chord, L.back());
    for (int pass = 0; pass < 3; ++pass) {
        double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
        for (std::size_t i = 0; i < q.size(); ++i) {
            const double u = s[i], v = 1.0 - u;
            const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
            const Vec A1 = t0 * b1, A2 = t3 * -b2;
            const Vec R = q[i] - p0 * (b0 + b1) - p3 * (b2 + b3);
            c11 += dot(A1, A1);
            c12 += dot(A1, A2);
            c22 += dot(A2, A2);
            x1 += dot(A1, R);
            x2 += dot(A2, R);
        }
        const double det = c11 * c22 - c12 * c12;
        double alpha = chord / 3.0, beta = chord / 3.0;
        if (std::fabs(det) > 1e-12 * c11 * c22 && std::isfinite(det)) {
            const double a = (x1 * c22 - x2 * c12) / det;
            const double b = (c11 * x2 - c12 * x1) / det;
            if (a > 1e-9 * span && b > 1e-9 * span && a < 4.0 * span && b < 4.0 * span) {
                alpha = a;
                beta = b;
            }
        }
        c = {p0, p0 + t0 * alpha, p3 - t3 * beta, p3};
        if (pass == 2) break;
        // Newton steps on each parameter toward the nearest point of the cubic.
        for (std::size_t i = 1; i + 1 < q.size(); ++i) {
            const Vec r = c.at(s[i]) - q[i];
            const Vec v1 = c.d1(s[i]);
            const double den = dot(v1, v1) + dot(r, c.d2(s[i]));
            if (std::fabs(den) > 1e-300) s[i] = std::clamp(s[i] - dot(r, v1) / den, 0.0, 1.0);
        }
    }
    return c;
}

struct FitJob {
    const TOutlineCurve& c;
    double d;
    double tol;
    // How near its chords the polyline of the true offset keeps.
    double check;
    std::vector<TBezier>& out;
};

// Fits the stretch whose true offset is the polyline truth (its first and
// last points are where the cubic must start and end, already in single
// precision), halving it at a point of the polyline until each cubic holds.
void fitStretch(FitJob& job, Polyline truth, bool atEnd, int depth) {
    const double tol = job.tol;
    const double check = job.check;
    const TOutlineCurve& c = job.c;
    const double ua = truth.u.front(), ub = truth.u.back();
    const Vec pa = truth.p.front(), pb = truth.p.back();

    // A stretch a few roundings of its points long is its chord (its ends may
    // even round to one point, and a direction along it means nothing): the
    // straight cubic, nothing to check.
    const double truthLength = cumulativeLengths(truth.p).back();
    const double rounding = 1e-6 + 1e-6 * std::max({std::fabs(pa.x), std::fabs(pa.y), std::fabs(pb.x), std::fabs(pb.y)});
    if (truthLength <= rounding) {
        job.out.push_back({toSingle(pa), toSingle(pa + (pb - pa) * (1.0 / 3.0)), toSingle(pa + (pb - pa) * (2.0 / 3.0)),
                           toSingle(pb)});
        return;
    }

    const Vec t0 = c.direction(ua, true);
    const Vec t3 = c.direction(ub, !atEnd);
    // Two candidates: the cubic through the offset points at a third and two
    // thirds of the stretch (its handles turned onto the tangents), which
    // follows an even bend closely, and the least-squares fit to the
    // polyline, which follows an uneven one.
    std::vector<Cubic> candidates;
    {
        const double h = ub - ua;
        const Vec o1 = offsetPointAt(c, job.d, ua + h / 3.0, true), o2 = offsetPointAt(c, job.d, ua + 2.0 * h / 3.0, true);
        const Vec bFit = (pa * -5.0 + o1 * 18.0 - o2 * 9.0 + pb * 2.0) * (1.0 / 6.0);
        const Vec cFit = (pa * 2.0 - o1 * 9.0 + o2 * 18.0 - pb * 5.0) * (1.0 / 6.0);
        candidates.push_back({pa, pa + t0 * norm(bFit - pa), pb - t3 * norm(pb - cFit), pb});
    }
    {
        std::vector<Vec> sample;
        const std::size_t stride = std::max<std::size_t>(1, truth.p.size() / 48);
        for (std::size_t i = 0; i < truth.p.size(); i += stride) sample.push_back(truth.p[i]);
        if (sample.back().x != pb.x || sample.back().y != pb.y) sample.push_back(pb);
        candidates.push_back(fitCubic(pa, t0, pb, t3, sample));
    }

    bool holds = false;
    TBezier single{};
    const std::vector<double> Lt = cumulativeLengths(truth.p);
    for (const Cubic& fitted : candidates) {
        // Checked as the shape will keep it: its points in single precision.
        single = {toSingle(fitted.p0), toSingle(fitted.p1), toSingle(fitted.p2), toSingle(fitted.p3)};
        if (depth >= kMaxFitDepth || job.out.size() >= kMaxFitPieces) {
            holds = true;
            break;
        }
        if (!(norm(pb - pa) > 0.0)) continue;
        const Cubic kept{fromSingle(single.a), fromSingle(single.b), fromSingle(single.c), fromSingle(single.d)};
        const double second =
            std::max(norm(kept.p0 - kept.p1 * 2.0 + kept.p2), norm(kept.p1 - kept.p2 * 2.0 + kept.p3));
        const double want = std::ceil(std::sqrt(0.75 * second / check));
        const int n = std::isfinite(want) ? static_cast<int>(std::clamp(want, 16.0, 4096.0)) : 16;
        std::vector<Vec> pts, tangents;
        pts.reserve(std::size_t(n) + 1);
        tangents.reserve(std::size_t(n) + 1);
        for (int i = 0; i <= n; ++i) {
            pts.push_back(kept.at(double(i) / n));
            tangents.push_back(kept.d1(double(i) / n));
        }
        const std::vector<double> Lc = cumulativeLengths(pts);
        const double within = tol - check;
        holds = liesAlong(truth.p, Lt, pts, Lc, within, nullptr) && liesAlong(pts, Lc, truth.p, Lt, within, &tangents);
        if (holds) break;
    }
    if (holds) {
        job.out.push_back(single);
        return;
    }
    // Halve at the point of the polyline where half the offset's length lies
    // (a straight stretch, one chord, at its middle).
    if (truth.p.size() < 3) {
        const double um = 0.5 * (ua + ub);
        truth.u.insert(truth.u.begin() + 1, um);
        truth.p.insert(truth.p.begin() + 1, offsetPointAt(c, job.d, um, true));
    }
    const std::vector<double> L = cumulativeLengths(truth.p);
    std::size_t k = truth.p.size() / 2;
    if (L.back() > 0.0) {
        k = static_cast<std::size_t>(std::lower_bound(L.begin(), L.end(), 0.5 * L.back()) - L.begin());
        k = std::clamp<std::size_t>(k, 1, truth.p.size() - 2);
    }
    Polyline head, tail;
    head.u.assign(truth.u.begin(), truth.u.begin() + std::ptrdiff_t(k) + 1);
    head.p.assign(truth.p.begin(), truth.p.begin() + std::ptrdiff_t(k) + 1);
    head.p.back() = fromSingle(toSingle(head.p.back()));
    tail.u.assign(truth.u.begin() + std::ptrdiff_t(k), truth.u.end());
    tail.p.assign(truth.p.begin() + std::ptrdiff_t(k), truth.p.end());
    tail.p.front() = head.p.back();
    truth = {};
    fitStretch(job, std::move(head), false, depth + 1);
    fitStretch(job, std::move(tail), atEnd, depth + 1);
}

} // namespace

void fitOffsetCurve(const TOutlineCurve& c, double d, double u0, double u1, double tolerance,
                    std::vector<TBezier>& out) {
    if (!(u1 > u0) || c.isDegenerate()) return;
    const Vec a = offsetPointAt(c, d, u0, true);
    const Vec b = offsetPointAt(c, d, u1, false);
    if (c.kind == TOutlineCurve::Kind::Line) {
        out.push_back({toSingle(a), toSingle(a + (b - a) * (1.0 / 3.0)), toSingle(a + (b - a) * (2.0 / 3.0)), toSingle(b)});
        return;
    }
    const double tol = std::max(tolerance, 1e-9);
    const std::vector<double> breaks = fitBreaks(c, u0, u1);
    FitJob job{c, d, tol, tol / 16.0, out};
    const auto f = [&](double u) { return offsetPointAt(c, d, u, true); };
    Vec from = fromSingle(toSingle(a));
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        const bool atEnd = i + 2 == breaks.size();
        const Vec to = atEnd ? fromSingle(toSingle(b)) : fromSingle(toSingle(f(breaks[i + 1])));
        const auto first = [&](double) { return from; };
        const auto last = [&](double) { return to; };
        fitStretch(job,
                   flattenCurve(f, first, last, initialBreaks(c, breaks[i], breaks[i + 1]), job.check,
                                TurnLimit::of(c, d, job.check)),
                   atEnd, 0);
        from = fromSingle(out.back().d);
    }
}

std::vector<TBezier> offsetCurveWithin(const TOutlineCurve& c, double d, bool closed, double tolerance) {
    std::vector<TBezier> out;
    if (c.isDegenerate() || !std::isfinite(d)) return out;
    const std::vector<TOffsetElement> elements = offsetElementsOf(c, d, 0);
    const std::vector<TOffsetRange> kept = trimOffsetOutline({c}, elements, closed, d);
    for (const TOffsetRange& r : kept) {
        const TOffsetElement& e = elements[r.element];
        const std::size_t first = out.size();
        fitOffsetCurve(e.curve, e.d, r.u0, r.u1, tolerance, out);
        // Pieces that meet where the offset runs on share their end point exactly.
        if (first > 0 && first < out.size()) {
            const TPointF prev = out[first - 1].d;
            const TPointF here = out[first].a;
            if (norm(fromSingle(prev) - fromSingle(here)) <= 1e-6 * (1.0 + std::fabs(d) + c.size())) {
                out[first].b = out[first].b + (prev - here);
                out[first].a = prev;
            }
        }
    }
    if (closed && out.size() > 1) {
        const TPointF last = out.back().d;
        if (norm(fromSingle(last) - fromSingle(out.front().a)) <= 1e-6 * (1.0 + std::fabs(d) + c.size())) {
            out.back().c = out.back().c + (out.front().a - last);
            out.back().d = out.front().a;
        }
    }
    return out;
}
