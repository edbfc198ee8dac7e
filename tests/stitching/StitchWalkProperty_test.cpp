// Every way of laying a row of holes, for every kind of line the program
// draws, measured against the test's own exact model of that line (lines,
// circular and elliptic arcs, ellipses and cubics sampled densely from their
// defining fields, exact_outline), never against the program's outlines:
// holes within 0.01 mm of the line; in the walk modes consecutive holes one
// pitch apart in a straight line (the last step to the end, or the closing one
// round a loop, between half a pitch and the rule of its mode); no two holes
// nearer than half the pitch; the count asked for, or a refusal that names the
// counts either side, which are then laid exactly; the count and pitch the
// placement reports equal to what it laid; in the corner modes a hole on every
// corner. The lines are generated (seeds printed): circles, ellipses, rounded
// rectangles, polygons, Bezier-cornered rectangles, stadiums with elliptic
// ends, Bezier blobs, notched pieces; open lines, arcs, elliptic arcs, curves
// with long and tiny handles, polylines and mixed chains; from 5 mm to 3 m.
#include "stitching/uStitchCorners.h"
#include "stitching/uStitchLoops.h"
#include "stitching/uStitchRoute.h"

#include "StitchTestSupport.h"
#include "common/ExactOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>

using stitchtest::Drawing;

namespace {

constexpr double kPi = std::numbers::pi;
// Bezier handle length of a quarter circle, as a fraction of the radius.
constexpr float kQuarterHandle = 0.5522847f;
// The largest pitch tried: a line that turns right round within about a
// pitch (a hairpin, the tip of a flat ellipse) is as sharp as a point.
constexpr double kMaxPitch = 6.0;

struct Line {
    std::string Describe;
    std::vector<TKV_Path*> Shapes;  // in order, each ending where the next starts
    bool Closed = false;
    // A corner sharper than a right angle: the walk may leap round it, and
    // holes on its two sides may lie nearer than half a pitch.
    bool Sharp = false;
    // The corners (junctions that turn), for the corner modes.
    std::vector<TPointF> Corners;
};

class Gen {
public:
    explicit Gen(std::uint32_t seed) : FRng(seed) {}
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(FRng); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRng); }
    // Sizes from 5 mm to 3 m, spread evenly on a log scale.
    double size() { return std::pow(10.0, uniform(0.7, 3.48)); }
    TPointF at(double x, double y) const { return {static_cast<float>(x), static_cast<float>(y)}; }

private:
    std::mt19937 FRng;
};

double dist(TPointF a, TPointF b) { return std::hypot(double(a.X) - b.X, double(a.Y) - b.Y); }

std::string fmt(double v) {
    std::ostringstream s;
    s.precision(6);
    s << v;
    return s.str();
}

// ---- Closed lines ----------------------------------------------------------------------

Line closedLine(Drawing& d, Gen& g) {
    Line l;
    l.Closed = true;
    const double s = g.size();
    const double x0 = g.uniform(-100, 100), y0 = g.uniform(-100, 100);
    switch (g.pick(8)) {
    case 0: {
        l.Describe = "circle D" + fmt(s);
        l.Shapes = {d.circle(g.at(x0, y0), static_cast<float>(s))};
        break;
    }
    case 1: {
        const double h = s / g.uniform(1.2, 8.0);
        l.Describe = "ellipse " + fmt(s) + " x " + fmt(h);
        l.Shapes = {d.ellipse(g.at(x0, y0), static_cast<float>(s), static_cast<float>(h))};
        // Its tips turn on a radius of b^2 / a.
        l.Sharp = (h / 2) * (h / 2) / (s / 2) < kMaxPitch;
        break;
    }
    case 2: {
        const double W = s, H = s * g.uniform(0.3, 1.0), r = std::min(W, H) * g.uniform(0.05, 0.45);
        l.Describe = "rounded rectangle " + fmt(W) + " x " + fmt(H) + " R" + fmt(r);
        const float x = float(x0), y = float(y0), w = float(W), h = float(H), R = float(r);
        l.Shapes = {d.line({x + R, y}, {x + w - R, y}),         d.arc({x + w - R, y + R}, R, -90, 90),
                    d.line({x + w, y + R}, {x + w, y + h - R}), d.arc({x + w - R, y + h - R}, R, 0, 90),
                    d.line({x + w - R, y + h}, {x + R, y + h}), d.arc({x + R, y + h - R}, R, 90, 90),
                    d.line({x, y + h - R}, {x, y + R}),         d.arc({x + R, y + R}, R, 180, 90)};
        break;
    }
    case 3: {
        const int n = 3 + g.pick(6);
        const double turn = g.uniform(0, 360);
        l.Describe = std::to_string(n) + "-gon R" + fmt(s / 2);
        std::vector<TPointF> p;
        for (int k = 0; k < n; ++k) {
            const double a = (turn + 360.0 * k / n) * kPi / 180.0;
            p.push_back(g.at(x0 + s / 2 * std::cos(a), y0 + s / 2 * std::sin(a)));
        }
        for (int k = 0; k < n; ++k) l.Shapes.push_back(d.line(p[k], p[(k + 1) % n]));
        l.Corners = p;
        l.Sharp = n == 3;
        break;
    }
    case 4: {
        const double W = s, H = s * g.uniform(0.3, 1.0), r = std::max(0.2, std::min(W, H) * g.uniform(0.02, 0.45));
        l.Describe = "rectangle with curved corners " + fmt(W) + " x " + fmt(H) + " R" + fmt(r);
        const float x = float(x0), y = float(y0), w = float(W), h = float(H), R = float(r), k = kQuarterHandle * R;
        l.Shapes = {d.line({x + R, y}, {x + w - R, y}),
                    d.curve({x + w - R, y}, {x + w - R + k, y}, {x + w, y + R - k}, {x + w, y + R}),
                    d.line({x + w, y + R}, {x + w, y + h - R}),
                    d.curve({x + w, y + h - R}, {x + w, y + h - R + k}, {x + w - R + k, y + h}, {x + w - R, y + h}),
                    d.line({x + w - R, y + h}, {x + R, y + h}),
                    d.curve({x + R, y + h}, {x + R - k, y + h}, {x, y + h - R + k}, {x, y + h - R}),
                    d.line({x, y + h - R}, {x, y + R}),
                    d.curve({x, y + R}, {x, y + R - k}, {x + R - k, y}, {x + R, y})};
        break;
    }
    case 5: {
        const double W = s, H = s * g.uniform(0.1, 0.6), e = H * g.uniform(0.2, 2.0);
        l.Describe = "stadium " + fmt(W) + " x " + fmt(H) + " with elliptic ends of " + fmt(e);
        const float x = float(x0), y = float(y0), w = float(W), h = float(H), E = float(e);
        l.Shapes = {d.line({x, y}, {x + w, y}), d.ellipticArc({x + w, y + h / 2}, E, h / 2, -90, 180),
                    d.line({x + w, y + h}, {x, y + h}), d.ellipticArc({x, y + h / 2}, E, h / 2, 90, 180)};
        // Ends that turn right round within two pitches, or on a tight radius at the lines.
        l.Sharp = H < 2 * kMaxPitch || e * e / (H / 2) < kMaxPitch;
        break;
    }
    case 6: {
        const double rx = s / 2, ry = s / 2 * g.uniform(0.3, 1.0);
        l.Describe = "curve blob " + fmt(2 * rx) + " x " + fmt(2 * ry);
        l.Sharp = 2 * ry < 3 * kMaxPitch;
        std::vector<TPointF> p, t;
        for (int k = 0; k < 4; ++k) {
            const double a = k * kPi / 2, f = g.uniform(0.7, 1.3);
            p.push_back(g.at(x0 + rx * f * std::cos(a), y0 + ry * f * std::sin(a)));
            t.push_back(g.at(-rx * std::sin(a), ry * std::cos(a)));
        }
        for (int k = 0; k < 4; ++k) {
            const TPointF a = p[k], e = p[(k + 1) % 4];
            const float h1 = float(g.uniform(0.3, 0.7)), h2 = float(g.uniform(0.3, 0.7));
            l.Shapes.push_back(d.curve(a, a + t[k] * h1, e - t[(k + 1) % 4] * h2, e));
        }
        break;
    }
    default: {
        // A notch at least three pitches wide at its mouth.
        const double mouth = std::max(3 * kMaxPitch, s * g.uniform(0.05, 0.2)), W = std::max(s, 3 * mouth);
        const double H = W * g.uniform(0.4, 1.0), depth = H * g.uniform(0.2, 0.6);
        l.Describe = "notched rectangle " + fmt(W) + " x " + fmt(H) + " notch " + fmt(mouth) + " deep " + fmt(depth);
        const float x = float(x0), y = float(y0), w = float(W), h = float(H), m = float(mouth), dp = float(depth);
        const TPointF a{x + w / 2 - m / 2, y}, tip{x + w / 2, y + dp}, b{x + w / 2 + m / 2, y};
        l.Shapes = {d.line({x, y}, a),  d.line(a, tip), d.line(tip, b), d.line(b, {x + w, y}),
                    d.line({x + w, y}, {x + w, y + h}), d.line({x + w, y + h}, {x, y + h}), d.line({x, y + h}, {x, y})};
        l.Corners = {{x, y}, a, tip, b, {x + w, y}, {x + w, y + h}, {x, y + h}};
        l.Sharp = true;
        break;
    }
    }
    // A loop narrower than three pitches turns right round within a pitch or two.
    float lo = 1e30f, hi = -1e30f, top = 1e30f, bottom = -1e30f;
    for (TKV_Path* shape : l.Shapes) {
        const TRectF b = shape->getBoundary(false).normalized();
        lo = std::min(lo, b.Left), hi = std::max(hi, b.Right), top = std::min(top, b.Top), bottom = std::max(bottom, b.Bottom);
    }
    if (std::min(hi - lo, bottom - top) < 3 * kMaxPitch) l.Sharp = true;
    return l;
}

// ---- Open lines ------------------------------------------------------------------------

Line openLine(Drawing& d, Gen& g) {
    Line l;
    const double s = g.size();
    const double x0 = g.uniform(-100, 100), y0 = g.uniform(-100, 100);
    switch (g.pick(7)) {
    case 0: {
        const double a = g.uniform(0, 2 * kPi);
        l.Describe = "line " + fmt(s);
        l.Shapes = {d.line(g.at(x0, y0), g.at(x0 + s * std::cos(a), y0 + s * std::sin(a)))};
        break;
    }
    case 1: {
        const double sweep = (g.pick(2) ? 1 : -1) * g.uniform(20, 330);
        l.Describe = "arc R" + fmt(s / 2) + " sweep " + fmt(sweep);
        l.Shapes = {d.arc(g.at(x0, y0), float(s / 2), float(g.uniform(-180, 180)), float(sweep))};
        break;
    }
    case 2: {
        const double sweep = (g.pick(2) ? 1 : -1) * g.uniform(20, 330), ry = s / 2 / g.uniform(1.2, 6.0);
        l.Describe = "elliptic arc " + fmt(s / 2) + " x " + fmt(ry) + " sweep " + fmt(sweep);
        l.Shapes = {d.ellipticArc(g.at(x0, y0), float(s / 2), float(ry), float(g.uniform(-180, 180)), float(sweep))};
        l.Sharp = ry * ry / (s / 2) < kMaxPitch;
        break;
    }
    case 3: {
        // A curve that bends by less than a right angle each way from its
        // chord; or a wild one: handles anywhere, long or tiny (the curve
        // then hooks round at its ends), loops and cusps, as sharp as a point.
        const int kind = g.pick(3);
        const TPointF a = g.at(x0, y0), e = g.at(x0 + s, y0 + g.uniform(-s / 2, s / 2));
        const double chord = dist(a, e), along = std::atan2(double(e.Y) - a.Y, double(e.X) - a.X);
        const auto handle = [&](TPointF from, double base) {
            const double len = kind == 0   ? g.uniform(0.2, 0.45) * chord
                               : kind == 1 ? g.uniform(0.01, 0.5)
                                           : g.uniform(0.2, 1.0) * s;
            const double ang = kind == 0 ? base + g.uniform(-0.7, 0.7) : g.uniform(0, 2 * kPi);
            return from + g.at(len * std::cos(ang), len * std::sin(ang));
        };
        l.Describe = std::string(kind == 0 ? "curve " : kind == 1 ? "curve with tiny handles " : "wild curve ") + fmt(s);
        l.Shapes = {d.curve(a, handle(a, along), handle(e, along + kPi), e)};
        l.Sharp = kind != 0;
        break;
    }
    case 4: {
        // A polyline turning by up to 120 degrees: corners down to 60 degrees.
        const int n = 2 + g.pick(5);
        double ang = g.uniform(0, 2 * kPi);
        TPointF p = g.at(x0, y0);
        l.Describe = std::to_string(n) + "-segment polyline " + fmt(s);
        double turn = 0.0;
        for (int k = 0; k < n; ++k) {
            const double len = s * g.uniform(0.3, 1.0);
            const TPointF q = p + g.at(len * std::cos(ang), len * std::sin(ang));
            l.Shapes.push_back(d.line(p, q));
            // A turn of 35 degrees or more is a corner (an angle of 145 or less).
            if (k > 0 && std::fabs(turn) >= 35.0) l.Corners.push_back(p);
            p = q;
            turn = (g.pick(2) ? 1 : -1) * (g.pick(3) ? g.uniform(35, 120) : g.uniform(5, 25));
            ang += turn * kPi / 180.0;
            l.Sharp = l.Sharp || (k + 1 < n && std::fabs(turn) > 90.0);
        }
        break;
    }
    case 5: {
        // Line, tangent arc, line, tangent curve.
        const float L = float(s), r = float(s * g.uniform(0.1, 0.5)), x = float(x0), y = float(y0);
        l.Describe = "line-arc-line-curve chain " + fmt(s) + " R" + fmt(r);
        l.Shapes = {d.line({x, y}, {x + L, y}), d.arc({x + L, y + r}, r, -90, 90), d.line({x + L + r, y + r}, {x + L + r, y + r + L}),
                    d.curve({x + L + r, y + r + L}, {x + L + r, y + r + 1.5f * L}, {x + L / 2, y + r + 1.5f * L},
                            {x, y + r + 1.2f * L})};
        break;
    }
    default: {
        // A belt end: a strap of width W ending in a point of 60 degrees.
        const float W = float(std::max(3 * kMaxPitch, s * g.uniform(0.1, 0.4))), L = float(s), x = float(x0), y = float(y0);
        const float tip = W / 2 * std::sqrt(3.0f);
        l.Describe = "belt end with a 60 degree point, " + fmt(L) + " x " + fmt(W);
        const TPointF a{x + L, y}, t{x + L + tip, y + W / 2}, b{x + L, y + W};
        l.Shapes = {d.line({x, y}, a), d.line(a, t), d.line(t, b), d.line(b, {x, y + W})};
        // The strap's edges meet the point's sides at 150 degrees: only the point is a corner.
        l.Corners = {t};
        l.Sharp = true;
        break;
    }
    }
    return l;
}

// ---- Checks ----------------------------------------------------------------------------

exact_outline::Outline exactOf(const std::vector<TKV_Path*>& shapes) {
    exact_outline::Outline o;
    for (const TKV_Path* s : shapes) o.shape(*s);
    return o;
}


// How far the distance between two holes may stray from the pitch: the
// centres are single-precision points.
double spacingTolerance(const Line& l) {
    float m = 0.0f;
    for (TKV_Path* s : l.Shapes) {
        const TRectF b = s->getBoundary(false).normalized();
        m = std::max({m, std::fabs(b.Left), std::fabs(b.Right), std::fabs(b.Top), std::fabs(b.Bottom)});
    }
    return 5e-4 + 6e-7 * m;
}

TRouteStitchRequest requestAlong(const Line& l) {
    TRouteStitchRequest r;
    for (auto it = l.Shapes.rbegin(); it != l.Shapes.rend(); ++it) r.Route.push_back((*it)->createCopy());
    r.StartPoint = l.Shapes.front()->FStartPt;
    r.EndPoint = l.Shapes.back()->FEndPt;
    r.HintPoint = l.Shapes.front()->FEndPt;
    double length = 0.0;
    for (const TKV_Path* s : l.Shapes) length += s->calcTotalLength();
    r.RouteLength = static_cast<float>(length);
    return r;
}

THolePlacement place(Drawing& d, const Line& l, const TStitchSettings& s) {
    if (l.Closed) {
        TLoopStitchRequest loop = loopStitchRequestForShape(d.doc, *l.Shapes.front());
        EXPECT_FALSE(loop.Shapes.empty());
        if (loop.Shapes.empty()) return {};
        return computeHolesAlongChain(d.doc, loop.Shapes, loop.StartPoint, s, d.context(), {});
    }
    return computeHolesAlongRoute(d.doc, requestAlong(l), s, d.context(), {});
}

const char* modeName(TPitchMode m) {
    return m == TPitchMode::FixedPitch ? "fixed" : m == TPitchMode::AutoPitch ? "auto" : "count";
}

// The walk's rules for one placement's holes (in the order laid).
void checkWalk(const Line& l, const TStitchSettings& s, const THolePlacement& p, const std::string& what) {
    const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
    ASSERT_GE(c.size(), 2u) << what;
    const exact_outline::Outline exact = exactOf(l.Shapes);
    double worst = 0.0;
    for (TPointF q : c) worst = std::max(worst, exact.distanceWithin(q, 1.0));
    EXPECT_LE(worst, kHoleOnPathMm) << what;

    // Intervals in walk order, the closing one last round a loop.
    std::vector<double> gaps;
    for (std::size_t i = 1; i < c.size(); ++i) gaps.push_back(dist(c[i - 1], c[i]));
    if (l.Closed) gaps.push_back(dist(c.back(), c.front()));
    const double tol = spacingTolerance(l);
    // Every step is one pitch: the fixed one, or the one the walk fitted.
    // (Beside a sharp point a hole that would stand on one of the other side
    // is left out: there the step is two pitches.)
    const double w = s.isFixedPitch() ? double(s.FixedPitch) : gaps.front();
    for (std::size_t i = 0; i + 1 < gaps.size(); ++i) {
        if (l.Sharp) ASSERT_GE(gaps[i], w / 2 - tol) << what << " interval " << i;
        else ASSERT_NEAR(gaps[i], w, tol) << what << " interval " << i;
    }
    // The last: to the end (or round to the first hole) it lies between half a
    // pitch and a pitch; a fixed walk round a loop closes within a pitch and a half.
    const double last = gaps.back();
    // Past a sharp point no pitch may end a counted walk evenly: its last
    // hole then goes onto the end from up to half a pitch away.
    const double most = (l.Closed && s.isFixedPitch()) || (l.Sharp && s.isHoleCount()) ? 1.5 * w : w;
    EXPECT_GE(last, w / 2 - tol) << what;
    if (!l.Sharp) EXPECT_LE(last, most + tol) << what;
    if (!s.isFixedPitch() && !l.Sharp) EXPECT_NEAR(last, w, tol) << what << ": the fitted walk ends evenly";
    // Routes start on their start; auto and count end on the end.
    if (!l.Closed) {
        EXPECT_LE(dist(c.front(), l.Shapes.front()->FStartPt), 1e-3) << what;
        // (Beside a sharp point holes of the way back may stand on those of the
        // way there, the end's among them.)
        if (!s.isFixedPitch() && !l.Sharp) EXPECT_LE(dist(c.back(), l.Shapes.back()->FEndPt), 1e-3) << what;
    }
    // No two holes nearer than half the pitch (the holes filed by cells of
    // half a pitch, each compared with those of its own and the next cells).
    {
        const double cell = w / 2;
        std::unordered_map<long long, std::vector<std::size_t>> cells;
        const auto key = [](long ix, long iy) { return (static_cast<long long>(ix) << 32) ^ static_cast<unsigned>(iy); };
        for (std::size_t i = 0; i < c.size(); ++i)
            cells[key(long(std::floor(c[i].X / cell)), long(std::floor(c[i].Y / cell)))].push_back(i);
        double nearest = 1e300;
        for (std::size_t i = 0; i < c.size(); ++i) {
            const long cx = long(std::floor(c[i].X / cell)), cy = long(std::floor(c[i].Y / cell));
            for (long ix = cx - 1; ix <= cx + 1; ++ix)
                for (long iy = cy - 1; iy <= cy + 1; ++iy) {
                    const auto it = cells.find(key(ix, iy));
                    if (it == cells.end()) continue;
                    for (std::size_t j : it->second)
                        if (j != i) nearest = std::min(nearest, dist(c[i], c[j]));
                }
        }
        EXPECT_GE(nearest, w / 2 - tol) << what;
    }
    // What the placement reports is what it laid.
    EXPECT_EQ(p.Count, static_cast<int>(c.size())) << what;
    if (!s.isFixedPitch() || l.Closed) {
        double sum = 0.0;
        for (double gap : gaps) sum += gap;
        EXPECT_NEAR(p.Pitch, sum / double(gaps.size()), 0.005) << what;
    }
}

// Every mode of the walk on one line; a count the walk cannot lay is refused
// with the counts either side, and those are laid exactly.
void checkEveryWalk(Drawing& d, const Line& l, Gen& g, const std::string& name) {
    const double length = [&] {
        double sum = 0.0;
        for (const TKV_Path* s : l.Shapes) sum += s->calcTotalLength();
        return sum;
    }();
    for (TPitchMode mode : {TPitchMode::FixedPitch, TPitchMode::AutoPitch, TPitchMode::HoleCount}) {
        TStitchSettings s;
        s.PitchMode = mode;
        s.CornerMode = kCornerModeUniform;
        s.FixedPitch = static_cast<float>(g.uniform(2.5, 6.0));
        if (length / s.FixedPitch < 3.0) s.FixedPitch = static_cast<float>(length / 4.0);
        s.WantedHoleCount = std::max(3, static_cast<int>(length / s.FixedPitch * g.uniform(0.7, 1.3)));
        const std::string what = name + " " + modeName(mode) + " pitch " + fmt(s.FixedPitch) +
                                 (mode == TPitchMode::HoleCount ? " count " + fmt(s.WantedHoleCount) : "");
        THolePlacement p = place(d, l, s);
        if (mode == TPitchMode::HoleCount && p.Error == TStitchError::CountNotLaid) {
            // Beside a sharp point the walk's count may rise and fall with
            // the pitch: it cannot always tell the counts either side.
            if (l.Sharp && p.NearbyCounts.empty()) continue;
            ASSERT_EQ(p.NearbyCounts.size(), 2u) << what << ": a refused count names the counts either side";
            EXPECT_LT(p.NearbyCounts[0], s.WantedHoleCount) << what;
            EXPECT_GT(p.NearbyCounts[1], s.WantedHoleCount) << what;
            for (int nearby : p.NearbyCounts) {
                TStitchSettings t = s;
                t.WantedHoleCount = nearby;
                const THolePlacement q = place(d, l, t);
                ASSERT_EQ(q.Error, TStitchError::None) << what << " nearby " << nearby;
                EXPECT_EQ(static_cast<int>(stitchtest::newHoleCentres(q).size()), nearby) << what;
                checkWalk(l, t, q, what + " nearby " + std::to_string(nearby));
            }
            continue;
        }
        ASSERT_EQ(p.Error, TStitchError::None) << what;
        if (mode == TPitchMode::HoleCount)
            EXPECT_EQ(static_cast<int>(stitchtest::newHoleCentres(p).size()), int(s.WantedHoleCount)) << what;
        checkWalk(l, s, p, what);
    }
}

} // namespace

// Round every kind of closed line, in every pitch mode.
TEST(HoleWalkProperty, RoundEveryKindOfLoop) {
    for (std::uint32_t seed = 1; seed <= 90; ++seed) {
        Drawing d;
        Gen g(seed);
        const Line l = closedLine(d, g);
        checkEveryWalk(d, l, g, "seed " + std::to_string(seed) + " " + l.Describe);
        if (HasFatalFailure()) return;
    }
}

// Along every kind of open line, in every pitch mode.
TEST(HoleWalkProperty, AlongEveryKindOfRoute) {
    for (std::uint32_t seed = 1; seed <= 90; ++seed) {
        Drawing d;
        Gen g(1000 + seed);
        const Line l = openLine(d, g);
        checkEveryWalk(d, l, g, "seed " + std::to_string(1000 + seed) + " " + l.Describe);
        if (HasFatalFailure()) return;
    }
}

// The corner modes: every hole on the line, a hole on every corner (smart
// corners: those sharper than the threshold; all junctions: every joint).
TEST(HoleWalkProperty, CornerModesHoldACornerHoleOnEveryKindOfLine) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        Drawing d;
        Gen g(2000 + seed);
        const Line l = g.pick(2) ? closedLine(d, g) : openLine(d, g);
        for (int corner : {kCornerModeSmartCorner, kCornerModeAllJunctions}) {
            TStitchSettings s;
            s.PitchMode = TPitchMode::AutoPitch;
            s.CornerMode = corner;
            s.CornerAngleThreshold = 150.0f;
            s.FixedPitch = static_cast<float>(g.uniform(2.5, 6.0));
            const std::string what = "seed " + std::to_string(2000 + seed) + " " + l.Describe + " corner mode " +
                                     std::to_string(corner) + " pitch " + fmt(s.FixedPitch);
            const THolePlacement p = place(d, l, s);
            ASSERT_EQ(p.Error, TStitchError::None) << what;
            const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
            if (l.Shapes.size() < 2) continue;  // a lone shape is walked
            ASSERT_FALSE(c.empty()) << what;
            const exact_outline::Outline exact = exactOf(l.Shapes);
            for (TPointF q : c) ASSERT_LE(exact.distanceWithin(q, 1.0), kHoleOnPathMm) << what;
            for (TPointF corner : l.Corners) {
                double nearest = 1e300;
                for (TPointF q : c) nearest = std::min(nearest, dist(q, corner));
                EXPECT_LE(nearest, 1e-3) << what << " corner (" << corner.X << ", " << corner.Y << ")";
            }
            EXPECT_EQ(p.Count, static_cast<int>(c.size())) << what;
        }
    }
}
