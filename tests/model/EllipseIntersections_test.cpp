// The crossing finder on true ellipses and elliptic arcs: named cases with
// hand-worked answers, and a property test over generated pairs that checks
// every record against the true curves and every crossing that a dense
// sampling of the true curves finds against the records. The check never
// calls the finder's own geometry: the curves come from the shapes' defining
// fields and are sampled and solved here.
#include "model/uKVIntersections.h"

#include "common/ShapeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace shape_test;
constexpr double kPi = std::numbers::pi;

ShapePtr ellipse(TPointF c, float w, float h, int id = 2) {
    auto s = newShape(id);
    s->drawEllipsePath(c, w, h);
    return s;
}

// The arc of the ellipse c + (rx cos a, ry sin a) from parameter a0 through
// sweep (degrees, signed), its ends on the curve.
ShapePtr ellipticArc(TPointF c, float rx, float ry, double a0Deg, double sweepDeg, int id = 3) {
    auto s = newShape(id);
    const double a0 = a0Deg * kPi / 180.0, a1 = (a0Deg + sweepDeg) * kPi / 180.0;
    const TPointF st{static_cast<float>(c.X + rx * std::cos(a0)), static_cast<float>(c.Y + ry * std::sin(a0))};
    const TPointF ep{static_cast<float>(c.X + rx * std::cos(a1)), static_cast<float>(c.Y + ry * std::sin(a1))};
    s->drawArcPath(c, {rx, ry}, st, ep, static_cast<float>(sweepDeg));
    return s;
}

// ---- The test's own model of the true curves ------------------------------------------------

struct P2 {
    double x = 0.0, y = 0.0;
};
P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
double len(P2 v) { return std::hypot(v.x, v.y); }
P2 of(TPointF p) { return {p.X, p.Y}; }

// One shape as its defining fields give it: a parametric curve over
// [from, to] (ellipse parameter, or t of a segment or cubic), and for round
// shapes the implicit function of their whole ellipse.
struct TrueCurve {
    enum Kind { Segment, Conic, Cubic } kind = Segment;
    P2 a, b, c, d;              // segment a-b; cubic a b c d
    P2 centre;                  // conic
    double rx = 0.0, ry = 0.0;  // conic radii as stored
    bool isArc = false;
    double from = 0.0, to = 1.0;
    std::string text;

    P2 at(double u) const {
        switch (kind) {
        case Segment: return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
        case Conic: return {centre.x + rx * std::cos(u), centre.y + ry * std::sin(u)};
        case Cubic: {
            const double v = 1.0 - u;
            const double k0 = v * v * v, k1 = 3 * v * v * u, k2 = 3 * v * u * u, k3 = u * u * u;
            return {k0 * a.x + k1 * b.x + k2 * c.x + k3 * d.x, k0 * a.y + k1 * b.y + k2 * c.y + k3 * d.y};
        }
        }
        return {};
    }
    P2 tangent(double u, double h) const {
        const P2 p = at(u + h), q = at(u - h);
        return {p.x - q.x, p.y - q.y};
    }
    // (dx/rx)^2 + (dy/ry)^2 - 1 of the whole ellipse.
    double implicit(P2 p) const {
        const double u = (p.x - centre.x) / rx, v = (p.y - centre.y) / ry;
        return u * u + v * v - 1.0;
    }
    // First-order distance of p from the whole ellipse: |f| / |grad f|.
    double ellipseDistance(P2 p) const {
        const double u = (p.x - centre.x) / rx, v = (p.y - centre.y) / ry;
        const double g = 2.0 * std::hypot(u / rx, v / ry);
        return std::fabs(u * u + v * v - 1.0) / std::max(g, 1e-300);
    }
    double param(P2 p) const { return std::atan2((p.y - centre.y) / ry, (p.x - centre.x) / rx); }
    // The conic's parameter of p lies in [from, to] (modulo a turn).
    bool inSweep(P2 p) const {
        if (!isArc) return true;
        double u = param(p);
        while (u < from) u += 2.0 * kPi;
        while (u > from + 2.0 * kPi) u -= 2.0 * kPi;
        return u <= to + 1e-9;
    }
    double dense(double u0, double u1, int n, std::function<double(P2)> f) const;
};

TrueCurve trueCurveOf(const TKV_Path& s) {
    TrueCurve t;
    std::ostringstream o;
    o.precision(9);
    if (s.FShapeType == ShapeTypes::Line) {
        t.kind = TrueCurve::Segment;
        t.a = of(s.FStartPt);
        t.b = of(s.FEndPt);
        o << "line " << t.a.x << "," << t.a.y << " " << t.b.x << "," << t.b.y;
    } else if (s.FShapeType == ShapeTypes::Bezier) {
        t.kind = TrueCurve::Cubic;
        t.a = of(s.FStartPt);
        t.b = of(s.FBezierCp1);
        t.c = of(s.FBezierCp2);
        t.d = of(s.FEndPt);
        o << "bezier " << t.a.x << "," << t.a.y << " " << t.b.x << "," << t.b.y << " " << t.c.x << "," << t.c.y << " "
          << t.d.x << "," << t.d.y;
    } else {
        t.kind = TrueCurve::Conic;
        t.centre = of(s.FCenter);
        t.isArc = s.FShapeType == ShapeTypes::Arc;
        t.rx = t.isArc ? s.FWidth : s.FWidth / 2.0;
        t.ry = t.isArc ? s.FHeight : s.FHeight / 2.0;
        if (t.isArc) {
            const double a0 = t.param(of(s.FStartPt));
            const double sweep = double(s.FSweepAngle) * kPi / 180.0;
            t.from = std::min(a0, a0 + sweep);
            t.to = std::max(a0, a0 + sweep);
        } else {
            t.from = 0.0;
            t.to = 2.0 * kPi;
        }
        o << (t.isArc ? "arc " : "ellipse ") << t.centre.x << "," << t.centre.y << " r " << t.rx << "," << t.ry;
        if (t.isArc) o << " sweep " << s.FSweepAngle << " from " << s.FStartPt.X << "," << s.FStartPt.Y;
    }
    t.text = o.str();
    return t;
}

// Distance of p from the true piece (sampled densely for a cubic).
double distanceTo(const TrueCurve& t, P2 p, double segmentReach) {
    switch (t.kind) {
    case TrueCurve::Segment: {
        const P2 d = t.b - t.a;
        const double l2 = d.x * d.x + d.y * d.y;
        const double l = std::sqrt(l2);
        const double reach = l > 0 ? segmentReach / l : 0.0;
        const double u = l2 > 0 ? std::clamp(((p.x - t.a.x) * d.x + (p.y - t.a.y) * d.y) / l2, -reach, 1.0 + reach)
                                : 0.0;
        return len(p - t.at(u));
    }
    case TrueCurve::Conic: return t.ellipseDistance(p);
    case TrueCurve::Cubic: {
        // A curve, like a segment, still meets within 0.008 beyond its ends.
        if (len(p - t.a) <= 0.008 || len(p - t.d) <= 0.008) return 0.0;
        constexpr int kSteps = 20000;
        double best = std::numeric_limits<double>::infinity();
        int bestI = 0;
        for (int i = 0; i <= kSteps; ++i) {
            const double d = len(p - t.at(double(i) / kSteps));
            if (d < best) best = d, bestI = i;
        }
        // Refine the nearest sample's neighbourhood by ternary search.
        double lo = std::max(0.0, (bestI - 1.0) / kSteps), hi = std::min(1.0, (bestI + 1.0) / kSteps);
        for (int k = 0; k < 100; ++k) {
            const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
            if (len(p - t.at(m1)) < len(p - t.at(m2))) hi = m2;
            else lo = m1;
        }
        return std::min(best, len(p - t.at((lo + hi) / 2)));
    }
    }
    return 0.0;
}

// A root of the ellipse e's implicit function along the piece w: the
// parameter on w and the point.
struct Root {
    double u;
    P2 p;
};

// The crossings of piece w with the whole ellipse e: sign changes of e's
// implicit function along dense samples of w (finer where w passes near e),
// refined by bisection on w's own parametrisation.
std::vector<Root> crossingsBySampling(const TrueCurve& w, const TrueCurve& e) {
    std::vector<Root> roots;
    const double rmin = std::min(std::fabs(e.rx), std::fabs(e.ry));
    const double rmax = std::max(std::fabs(e.rx), std::fabs(e.ry));
    constexpr int kCoarse = 4000;
    auto f = [&](double u) { return e.implicit(w.at(u)); };
    const double du = (w.to - w.from) / kCoarse;
    for (int i = 0; i < kCoarse; ++i) {
        const double u0 = w.from + du * i, u1 = i + 1 == kCoarse ? w.to : u0 + du;
        const P2 p0 = w.at(u0), p1 = w.at(u1), mid = w.at((u0 + u1) / 2);
        const double step = len(p1 - mid) + len(mid - p0);
        // Both ends farther from the ellipse's box than twice the piece's
        // length: the piece cannot reach it.
        const double reach = 2.0 * step + 1e-6;
        auto outside = [&](P2 p) {
            return p.x < e.centre.x - rmax - reach || p.x > e.centre.x + rmax + reach || p.y < e.centre.y - rmax - reach ||
                   p.y > e.centre.y + rmax + reach;
        };
        if (outside(p0) && outside(p1)) continue;
        // Fine steps of at most a 200th of the ellipse's smaller radius.
        const int n = int(std::clamp(std::ceil(step / (rmin / 200.0)), 1.0, 20000.0));
        double ua = u0, fa = f(u0);
        for (int k = 1; k <= n; ++k) {
            const double ub = k == n ? u1 : u0 + (u1 - u0) * k / n;
            const double fb = f(ub);
            if ((fa < 0) != (fb < 0)) {
                double lo = ua, hi = ub;
                const bool rising = fa < 0;
                for (int it = 0; it < 200; ++it) {
                    const double m = lo + (hi - lo) / 2;
                    if (m <= lo || m >= hi) break;
                    if ((f(m) < 0) == rising) lo = m;
                    else hi = m;
                }
                roots.push_back({lo, w.at(lo)});
            }
            ua = ub;
            fa = fb;
        }
    }
    return roots;
}

// Unit tangent of a piece at parameter u (central difference of its own parametrisation).
P2 unitTangent(const TrueCurve& t, double u) {
    const P2 v = t.tangent(u, 1e-7 * std::max(1.0, t.to - t.from));
    const double l = len(v);
    return l > 0 ? P2{v.x / l, v.y / l} : P2{};
}

// ---- Generators ---------------------------------------------------------------------------------

enum GenKind { GEllipse, GEllipticArc, GCircle, GCircularArc, GLine, GBezier, GKindCount };

// A shape of the kind about `centre` with the given size (its larger
// diameter, or the span of a line or curve).
ShapePtr makeShape(int kind, TPointF centre, double size, std::mt19937& rng, int id) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto logUniform = [&](double lo, double hi) { return lo * std::pow(hi / lo, unit(rng)); };
    const double ratio = logUniform(1.001, 20.0);
    const bool tall = unit(rng) < 0.5;
    const float big = static_cast<float>(size), small = static_cast<float>(size / ratio);
    auto around = [&](double spread) {
        return TPointF{static_cast<float>(centre.X + (unit(rng) - 0.5) * spread),
                       static_cast<float>(centre.Y + (unit(rng) - 0.5) * spread)};
    };
    const double a0 = unit(rng) * 360.0;
    double sweep = 5.0 + unit(rng) * 350.0;
    if (unit(rng) < 0.1) sweep = 360.0;
    if (unit(rng) < 0.5) sweep = -sweep;
    switch (kind) {
    case GEllipse: return tall ? ellipse(centre, small, big, id) : ellipse(centre, big, small, id);
    case GEllipticArc:
        return tall ? ellipticArc(centre, small / 2, big / 2, a0, sweep, id)
                    : ellipticArc(centre, big / 2, small / 2, a0, sweep, id);
    case GCircle: return ellipse(centre, big, big, id);
    case GCircularArc: return ellipticArc(centre, big / 2, big / 2, a0, sweep, id);
    case GLine: return line(around(2.0 * size), around(2.0 * size), id);
    default: return bezier(around(2.0 * size), around(2.0 * size), around(2.0 * size), around(2.0 * size), id);
    }
}

struct GeneratedPair {
    ShapePtr first, second;
    std::string text;
};

// A true ellipse or elliptic arc (sizes 0.5 mm to 5 m, anywhere within 2 m
// of the origin) and a partner of any kind, from 0.3 to 3 times its size (now
// and then anything from 0.5 mm to 5 m), placed so that its outline passes
// near a point of the first curve and the two mostly meet; the order of the
// pair at random.
GeneratedPair generatePair(std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto logUniform = [&](double lo, double hi) { return lo * std::pow(hi / lo, unit(rng)); };
    const double size1 = logUniform(0.5, 5000.0);
    const TPointF c1{static_cast<float>((unit(rng) - 0.5) * 4000.0), static_cast<float>((unit(rng) - 0.5) * 4000.0)};
    const int kind1 = unit(rng) < 0.5 ? GEllipse : GEllipticArc;
    const int kind2 = std::uniform_int_distribution<int>(0, int(GKindCount) - 1)(rng);
    const double size2 = unit(rng) < 0.15 ? logUniform(0.5, 5000.0) : size1 * logUniform(0.3, 3.0);
    GeneratedPair g;
    g.first = makeShape(kind1, c1, size1, rng, 11);
    const TrueCurve t1 = trueCurveOf(*g.first);
    const P2 q = t1.at(t1.from + (t1.to - t1.from) * unit(rng));
    const double dir = unit(rng) * 2.0 * kPi;
    const bool round = kind2 == GEllipse || kind2 == GEllipticArc || kind2 == GCircle || kind2 == GCircularArc;
    const double off = round ? size2 * (0.2 + 0.3 * unit(rng)) : size2 * 0.2 * unit(rng);
    const TPointF c2{static_cast<float>(q.x + off * std::cos(dir)), static_cast<float>(q.y + off * std::sin(dir))};
    g.second = makeShape(kind2, c2, size2, rng, 12);
    if (unit(rng) < 0.5) std::swap(g.first, g.second);
    g.text = "seed " + std::to_string(seed) + ": " + trueCurveOf(*g.first).text + " | " + trueCurveOf(*g.second).text;
    return g;
}

bool isRound(const TrueCurve& t) { return t.kind == TrueCurve::Conic; }
bool isTrueEllipse(const TrueCurve& t) { return isRound(t) && t.rx != t.ry; }

// How far beyond its ends a segment still meets a round shape (the finder's
// range -0.008 to 1.008 of the segment) or a line (0.008 mm).
double segmentReach(const TrueCurve& seg, const TrueCurve& other) {
    const double l = len(seg.b - seg.a);
    return other.kind == TrueCurve::Conic ? 0.008 * l + 0.008 : 0.008;
}

// Two ends of the pair touch (within 0.008 in both coordinates) and p lies
// near their midpoint: the finder records such a find as the end contact there.
bool nearTouchingEnds(const TKV_Path& a, const TKV_Path& b, P2 p) {
    for (TPointF ea : {a.FStartPt, a.FEndPt})
        for (TPointF eb : {b.FStartPt, b.FEndPt})
            if (std::fabs(double(ea.X) - eb.X) <= 0.008 && std::fabs(double(ea.Y) - eb.Y) <= 0.008 &&
                len(p - P2{(double(ea.X) + eb.X) / 2, (double(ea.Y) + eb.Y) / 2}) <= 0.06)
                return true;
    return false;
}

bool withinOutlineBox(TKV_Path& s, P2 p) {
    const TRectF b = s.getBoundary(false);
    return p.x >= b.Left - 0.1 && p.x <= b.Right + 0.1 && p.y >= b.Top - 0.1 && p.y <= b.Bottom + 0.1;
}

// Within `by` of an end in both coordinates (the finder's own measure of ends).
bool nearAnEnd(P2 p, const TKV_Path& s, double by) {
    auto near = [&](TPointF e) { return std::fabs(p.x - e.X) <= by && std::fabs(p.y - e.Y) <= by; };
    return near(s.FStartPt) || near(s.FEndPt);
}

} // namespace

// Hand-worked meetings of true ellipses; each record's point within 1e-4
// (single-precision storage), in any order.
TEST(EllipseIntersections, NamedCases) {
    struct Expected {
        double x, y;
        bool crossing;
    };
    struct Case {
        const char* name;
        std::function<ShapePtr()> first, second;
        std::vector<Expected> expected;
    };
    // Ellipse rx 100, ry 50 and circle r 75, both about the origin:
    // x^2 = (1 - 75^2/50^2) / (1/100^2 - 1/50^2) = 4166.67, y^2 = 75^2 - x^2.
    const double cx = std::sqrt(12500.0 / 3.0), cy = std::sqrt(5625.0 - 12500.0 / 3.0);
    // Ellipses 100 x 25 and 25 x 100 (radii) about the origin: x^2 = y^2 = 1 / (1/100^2 + 1/25^2).
    const double px = std::sqrt(1.0 / (1.0 / 10000.0 + 1.0 / 625.0));
    const std::vector<Case> cases = {
        {"line through the ellipse's minor axis", [] { return line({0, -80}, {0, 80}); },
         [] { return ellipse({0, 0}, 200, 100); }, {{0, -50, true}, {0, 50, true}}},
        {"line tangent at the co-vertex touches", [] { return line({-100, 50}, {100, 50}); },
         [] { return ellipse({0, 0}, 200, 100); }, {{0, 50, false}}},
        {"line missing by 0.01 meets nothing", [] { return line({-100, 50.01f}, {100, 50.01f}); },
         [] { return ellipse({0, 0}, 200, 100); }, {}},
        {"concentric circle crosses four times", [] { return circle({0, 0}, 150); },
         [] { return ellipse({0, 0}, 200, 100); },
         {{cx, cy, true}, {-cx, cy, true}, {-cx, -cy, true}, {cx, -cy, true}}},
        {"crossed ellipses", [] { return ellipse({0, 0}, 200, 50); }, [] { return ellipse({0, 0}, 50, 200, 7); },
         {{px, px, true}, {-px, px, true}, {-px, -px, true}, {px, -px, true}}},
        // The ellipse's radius of curvature at (100, 0) is 50^2 / 100 = 25: a
        // circle of radius 20 inside touches it there only.
        {"circle touching inside at the vertex", [] { return circle({80, 0}, 40); },
         [] { return ellipse({0, 0}, 200, 100); }, {{100, 0, false}}},
        {"the same ellipse twice meets nothing", [] { return ellipse({3, 4}, 200, 100); },
         [] { return ellipse({3, 4}, 200, 100, 7); }, {}},
        // The arc runs over the parameter 0 .. 60 degrees of rx 100, ry 25. The
        // line x = 60 meets the ellipse at parameter 53.1 (inside); x = 40 at
        // 66.4 (outside), though its polar angle, 29.8, lies within 60.
        {"elliptic arc keeps a point by its parameter", [] { return line({60, -30}, {60, 30}); },
         [] { return ellipticArc({0, 0}, 100, 25, 0, 60); }, {{60, 20, true}}},
        {"elliptic arc drops a point beyond its parameter", [] { return line({40, -30}, {40, 30}); },
         [] { return ellipticArc({0, 0}, 100, 25, 0, 60); }, {}},
        {"negative sweep runs the other way", [] { return line({60, -30}, {60, 30}); },
         [] { return ellipticArc({0, 0}, 100, 25, 0, -60); }, {{60, -20, true}}},
        // y = 10 meets the cubic (-100,0) (-100,20/1.5) (100,20/1.5) (100,0) (peak 10 at x = 0)
        // only at its top; the ellipse (rx 40, ry 10) touches y = 10 there as well:
        // both meet at (0, 10) tangentially.
        {"Bezier touching an ellipse at a common top",
         [] { return bezier({-100, 0}, {-100, 40.0f / 3.0f}, {100, 40.0f / 3.0f}, {100, 0}); },
         [] { return ellipse({0, 0}, 80, 20); }, {{0, 10, false}}},
        // The cubic x(t) = -100 + 200 t (handles on thirds), y(t) = 0: a straight
        // Bezier through the ellipse along its major axis.
        {"straight Bezier along the major axis", [] { return bezier({-100, 0}, {-100.0f / 3, 0}, {100.0f / 3, 0}, {100, 0}); },
         [] { return ellipse({0, 0}, 80, 20); }, {{-40, 0, true}, {40, 0, true}}},
        {"elliptic arc and circular arc", [] { return ellipticArc({0, 0}, 100, 50, -90, 180); },
         [] { return ellipticArc({0, 0}, 75, 75, -90, 180, 7); }, {{cx, -cy, true}, {cx, cy, true}}},
    };
    for (const Case& c : cases) {
        ShapePtr a = c.first(), b = c.second();
        const TIntersectionList found = FindShapeIntersections(a.get(), b.get());
        ASSERT_EQ(found.size(), c.expected.size()) << c.name;
        for (const Expected& e : c.expected) {
            const auto it = std::find_if(found.begin(), found.end(), [&](const auto& r) {
                return std::hypot(r->FPoint.X - e.x, r->FPoint.Y - e.y) <= 1e-4;
            });
            ASSERT_NE(it, found.end()) << c.name << ": no record at " << e.x << ", " << e.y;
            EXPECT_EQ((*it)->FIsCrossing, e.crossing) << c.name << " at " << e.x << ", " << e.y;
        }
    }
}

TEST(EllipseIntersections, PointOnAnEllipticArcByItsParameter) {
    auto quarter = ellipticArc({0, 0}, 100, 25, 0, 60);   // parameter 0 .. 60 degrees
    auto backwards = ellipticArc({0, 0}, 100, 25, 0, -60);
    auto oval = ellipse({0, 0}, 200, 50);
    const double y40 = 25.0 * std::sqrt(1.0 - 0.16);
    struct Case {
        const char* name;
        TKV_Path* shape;
        TPointF point;
        bool expected;
    };
    const Case cases[] = {
        {"inside the sweep", quarter.get(), {60, 20}, true},
        {"beyond the sweep by parameter, inside it by polar angle", quarter.get(), {40, float(y40)}, false},
        {"at the start", quarter.get(), {100, 0}, true},
        {"on the ellipse's circle of the x radius, off the ellipse", quarter.get(), {60, 80}, false},
        {"negative sweep, inside", backwards.get(), {60, -20}, true},
        {"negative sweep, mirrored point outside", backwards.get(), {60, 20}, false},
        {"ellipse, anywhere on it", oval.get(), {0, -25}, true},
        {"ellipse, on its width's circle only", oval.get(), {0, -100}, false},
        {"ellipse, 0.1 off its curve", oval.get(), {0, -25.1f}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPointOnCircularShape(c.point, *c.shape), c.expected) << c.name;
}

// Every record lies on both true curves; every crossing a dense sampling of
// the true curves finds is recorded. Tolerances: 1e-3 mm for a crossing (the
// point is stored in single precision, coordinates up to about 4.5 m), the
// touch slack 0.005 mm for a contact that is no crossing; a segment reaches
// beyond its ends as the finder's range allows. A sampled crossing counts
// unless it is a near-tangent one (the curves within 1 degree there, or
// another crossing within 0.05 mm), lies within 0.02 mm of an end or near
// two touching ends (recorded as their contact), or outside the outline boxes.
TEST(EllipseIntersections, GeneratedPairsMeetOnTheTrueCurves) {
    constexpr std::uint32_t kPairs = 1200;
    int checkedRecords = 0, checkedCrossings = 0, pairsMeeting = 0;
    for (std::uint32_t seed = 1; seed <= kPairs; ++seed) {
        const GeneratedPair g = generatePair(seed);
        const TrueCurve t1 = trueCurveOf(*g.first), t2 = trueCurveOf(*g.second);
        const TIntersectionList found = FindShapeIntersections(g.first.get(), g.second.get());
        pairsMeeting += found.empty() ? 0 : 1;

        for (const auto& r : found) {
            const P2 p = of(r->FPoint);
            const double tol = r->FIsCrossing ? 1e-3 : 0.005 + 1e-3;
            for (const TrueCurve* t : {&t1, &t2}) {
                const TrueCurve& other = t == &t1 ? t2 : t1;
                const double d = distanceTo(*t, p, t->kind == TrueCurve::Segment ? segmentReach(*t, other) : 0.0);
                ASSERT_LE(d, tol) << g.text << "\n  record " << p.x << ", " << p.y << " off " << t->text;
                if (t->isArc) {
                    const TKV_Path& s = t == &t1 ? *g.first : *g.second;
                    ASSERT_TRUE(t->inSweep(p) || nearAnEnd(p, s, 0.0081))
                        << g.text << "\n  record " << p.x << ", " << p.y << " outside the sweep of " << t->text;
                }
            }
            ++checkedRecords;
        }

        // The sampled piece walks, the true ellipse is solved for.
        const bool firstIsEllipse = isTrueEllipse(t1);
        const TrueCurve& e = firstIsEllipse ? t1 : t2;
        const TrueCurve& w = firstIsEllipse ? t2 : t1;
        std::vector<Root> roots = crossingsBySampling(w, e);
        for (std::size_t k = 0; k < roots.size(); ++k) {
            const Root& root = roots[k];
            if (!e.inSweep(root.p)) continue;
            if (nearAnEnd(root.p, *g.first, 0.02) || nearAnEnd(root.p, *g.second, 0.02)) continue;
            if (nearTouchingEnds(*g.first, *g.second, root.p)) continue;
            if (isRound(w) && !w.inSweep(root.p)) continue;
            // The finder looks only where both outlines' boxes (grown by 0.1)
            // reach; a tiny curve's outline may be a single chord that leaves
            // the cubic's swing outside its box.
            if (!withinOutlineBox(*g.first, root.p) || !withinOutlineBox(*g.second, root.p)) continue;
            bool crowded = false;
            for (std::size_t j = 0; j < roots.size(); ++j)
                if (j != k && len(roots[j].p - root.p) < 0.05) crowded = true;
            if (crowded) continue;
            // The ellipse's tangent at the point, from its own parametrisation.
            const double a = e.param(root.p);
            const P2 te = unitTangent(e, a), tw = unitTangent(w, root.u);
            if (std::fabs(te.x * tw.y - te.y * tw.x) < std::sin(kPi / 180.0)) continue;
            const bool reported = std::any_of(found.begin(), found.end(), [&](const auto& r) {
                return len(of(r->FPoint) - root.p) <= 0.01;
            });
            ASSERT_TRUE(reported) << g.text << "\n  sampled crossing " << root.p.x << ", " << root.p.y
                                  << " not recorded (" << found.size() << " records)";
            ++checkedCrossings;
        }
    }
    // The generator must produce meetings, not only misses.
    EXPECT_GT(pairsMeeting, int(kPairs) / 3);
    EXPECT_GT(checkedCrossings, int(kPairs) / 2);
}
