// The tests' own check of an offset, independent of the program's offset code:
// the shapes an offset made are sampled from their own defining fields
// (ExactOutline) and measured against the exact outline of their source, and
// the true offset (the source's points moved by the distance along their
// normal, kept where nothing of the source lies nearer) is measured against
// the shapes. Also the generators of the shapes and curves the offset tests
// run over: every kind the offset takes, from half a millimetre to metres.
#pragma once

#include "common/ExactOutline.h"
#include "model/UKorvel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace offset_margins {

using exact_outline::Outline;
using exact_outline::Pt;

// How far an offset may stray from the distance (mm): what the stitch
// margins are held to.
inline constexpr double kMarginToleranceMm = 0.01;
// The reach of an extended corner: 10 x the distance beyond the offset's end.
inline constexpr double kCornerReach = 10.0;

inline double len(Pt a) { return std::hypot(a.x, a.y); }
inline Pt sub(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }

// The distance to an outline's polyline, through two levels of boxes round
// runs of its segments.
class NearestOnOutline {
public:
    explicit NearestOnOutline(const Outline& o) {
        const auto& pts = o.points();
        const auto& starts = o.pieceStarts();
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            if (starts[i + 1]) continue;
            FA.push_back(pts[i]);
            FB.push_back(pts[i + 1]);
        }
        // A lone point (a piece of no length) still counts.
        for (std::size_t i = 0; i < pts.size(); ++i)
            if (starts[i] && (i + 1 == pts.size() || starts[i + 1])) {
                FA.push_back(pts[i]);
                FB.push_back(pts[i]);
            }
        for (std::size_t s = 0; s < FA.size(); s += kLeaf) {
            Box b;
            for (std::size_t k = s; k < std::min(FA.size(), s + kLeaf); ++k) {
                b.add(FA[k]);
                b.add(FB[k]);
            }
            FLeaves.push_back(b);
        }
        for (std::size_t s = 0; s < FLeaves.size(); s += kGroup) {
            Box b;
            for (std::size_t k = s; k < std::min(FLeaves.size(), s + kGroup); ++k) b.add(FLeaves[k]);
            FGroups.push_back(b);
        }
    }

    bool empty() const { return FA.empty(); }

    double distance(Pt p) const {
        // The group whose box lies nearest first, for a bound that passes over
        // most other groups by their box alone.
        double best2 = std::numeric_limits<double>::infinity();
        std::size_t nearest = 0;
        double nearestBox = std::numeric_limits<double>::infinity();
        for (std::size_t g = 0; g < FGroups.size(); ++g) {
            const double d2 = FGroups[g].distance2(p);
            if (d2 < nearestBox) {
                nearestBox = d2;
                nearest = g;
            }
        }
        const auto scanGroup = [&](std::size_t g) {
            for (std::size_t l = g * kGroup; l < std::min(FLeaves.size(), (g + 1) * kGroup); ++l) {
                if (FLeaves[l].distance2(p) >= best2) continue;
                for (std::size_t k = l * kLeaf; k < std::min(FA.size(), (l + 1) * kLeaf); ++k)
                    best2 = std::min(best2, segmentDistance2(p, FA[k], FB[k]));
            }
        };
        if (!FGroups.empty()) scanGroup(nearest);
        for (std::size_t g = 0; g < FGroups.size(); ++g)
            if (g != nearest && FGroups[g].distance2(p) < best2) scanGroup(g);
        return std::sqrt(best2);
    }

    static double segmentDistance2(Pt p, Pt a, Pt b) {
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
        const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
        return ex * ex + ey * ey;
    }

private:
    static constexpr std::size_t kLeaf = 16;
    static constexpr std::size_t kGroup = 32;
    struct Box {
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
        void add(Pt p) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        void add(const Box& b) {
            add(Pt{b.x0, b.y0});
            add(Pt{b.x1, b.y1});
        }
        double distance2(Pt p) const {
            const double dx = std::max({x0 - p.x, 0.0, p.x - x1});
            const double dy = std::max({y0 - p.y, 0.0, p.y - y1});
            return dx * dx + dy * dy;
        }
    };
    std::vector<Pt> FA, FB;
    std::vector<Box> FLeaves, FGroups;
};

// A source piece from its defining fields, with its derivative: a line, an
// arc of an ellipse (a whole "ELLIPSE" from angle 0 round), a cubic. u runs
// 0 ... 1 along its travel.
struct SourcePiece {
    enum class Kind { Line, Ellipse, Cubic } kind = Kind::Line;
    Pt p[4];
    Pt c;
    double rx = 0, ry = 0, a0 = 0, sweep = 0;

    static SourcePiece of(const TKV_Path& s) {
        SourcePiece r;
        const auto P = [](TPointF q) { return Pt{q.X, q.Y}; };
        if (s.FShapeType == ShapeTypes::Line) {
            r.kind = Kind::Line;
            r.p[0] = P(s.FStartPt);
            r.p[1] = P(s.FEndPt);
        } else if (s.FShapeType == ShapeTypes::Bezier) {
            r.kind = Kind::Cubic;
            r.p[0] = P(s.FStartPt);
            r.p[1] = P(s.FBezierCp1);
            r.p[2] = P(s.FBezierCp2);
            r.p[3] = P(s.FEndPt);
        } else if (s.FShapeType == ShapeTypes::Arc) {
            r.kind = Kind::Ellipse;
            r.c = P(s.FCenter);
            r.rx = s.FWidth;
            r.ry = s.FHeight;
            r.a0 = std::atan2((double(s.FStartPt.Y) - s.FCenter.Y) / s.FHeight, (double(s.FStartPt.X) - s.FCenter.X) / s.FWidth);
            r.sweep = s.FSweepAngle * std::numbers::pi / 180.0;
        } else {
            r.kind = Kind::Ellipse;
            r.c = P(s.FCenter);
            r.rx = s.FWidth / 2.0;
            r.ry = s.FHeight / 2.0;
            r.a0 = 0.0;
            r.sweep = 2.0 * std::numbers::pi;
        }
        return r;
    }
    Pt at(double u) const {
        switch (kind) {
        case Kind::Line: return {p[0].x + (p[1].x - p[0].x) * u, p[0].y + (p[1].y - p[0].y) * u};
        case Kind::Ellipse: {
            const double a = a0 + sweep * u;
            return {c.x + rx * std::cos(a), c.y + ry * std::sin(a)};
        }
        case Kind::Cubic: {
            const double v = 1 - u, k0 = v * v * v, k1 = 3 * u * v * v, k2 = 3 * u * u * v, k3 = u * u * u;
            return {k0 * p[0].x + k1 * p[1].x + k2 * p[2].x + k3 * p[3].x, k0 * p[0].y + k1 * p[1].y + k2 * p[2].y + k3 * p[3].y};
        }
        }
        return {};
    }
    Pt d1(double u) const {
        switch (kind) {
        case Kind::Line: return sub(p[1], p[0]);
        case Kind::Ellipse: {
            const double a = a0 + sweep * u;
            return {-rx * std::sin(a) * sweep, ry * std::cos(a) * sweep};
        }
        case Kind::Cubic: {
            const double v = 1 - u;
            const auto comp = [&](double a, double b, double cc, double d) {
                return 3 * (v * v * (b - a) + 2 * u * v * (cc - b) + u * u * (d - cc));
            };
            return {comp(p[0].x, p[1].x, p[2].x, p[3].x), comp(p[0].y, p[1].y, p[2].y, p[3].y)};
        }
        }
        return {};
    }
};

// What an offset was asked to do.
struct OffsetCase {
    std::vector<const TKV_Path*> source;
    // The side: +1 along the right-hand normal (T.y, -T.x) of each piece's
    // travel T, -1 along the other.
    double side = 1.0;
    double distance = 1.0;
    // The source is a closed loop: so must the offset be.
    bool closed = false;
    // A chain with corners: points whose nearest source point is a corner, and
    // points of straight join lines, may lie farther (an extended corner),
    // within the reach.
    bool corners = false;
    // The input, for the failure message.
    std::string what;
};

inline std::string describe(const TKV_Path& s) {
    std::ostringstream o;
    o.precision(9);
    o << s.FShapeType.toStdString();
    if (s.FShapeType == ShapeTypes::Line) o << " (" << s.FStartPt.X << "," << s.FStartPt.Y << ")-(" << s.FEndPt.X << "," << s.FEndPt.Y << ")";
    else if (s.FShapeType == ShapeTypes::Bezier)
        o << " (" << s.FStartPt.X << "," << s.FStartPt.Y << ")(" << s.FBezierCp1.X << "," << s.FBezierCp1.Y << ")(" << s.FBezierCp2.X
          << "," << s.FBezierCp2.Y << ")(" << s.FEndPt.X << "," << s.FEndPt.Y << ")";
    else
        o << " c(" << s.FCenter.X << "," << s.FCenter.Y << ") " << s.FWidth << "x" << s.FHeight << " start(" << s.FStartPt.X << ","
          << s.FStartPt.Y << ") sweep " << s.FSweepAngle;
    return o.str();
}

// Whether the shapes (sampled at `steps` chords each) cross themselves or
// each other anywhere but where one's end meets another's start (at the
// rounding of the coordinates of that size).
inline bool crossesItself(const std::vector<const TKV_Path*>& shapes, int steps, double scale, Pt* at = nullptr,
                          std::size_t* first = nullptr, std::size_t* second = nullptr) {
    struct Chord {
        Pt a, b;
        std::size_t shape, index;
    };
    std::vector<Chord> chords;
    std::vector<Pt> ends;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        Outline own(steps);
        own.shape(*shapes[i]);
        const auto& pts = own.points();
        for (std::size_t k = 0; k + 1 < pts.size(); ++k) chords.push_back({pts[k], pts[k + 1], i, k});
        // A whole ellipse's chords close on themselves: its last chord runs into its first.
        if (shapes[i]->FShapeType == ShapeTypes::Ellipse && pts.size() > 2) ends.push_back(pts.front());
        ends.push_back({shapes[i]->FStartPt.X, shapes[i]->FStartPt.Y});
        ends.push_back({shapes[i]->FEndPt.X, shapes[i]->FEndPt.Y});
    }
    std::sort(chords.begin(), chords.end(), [](const Chord& x, const Chord& y) { return std::min(x.a.x, x.b.x) < std::min(y.a.x, y.b.x); });
    const double atJoint = 1e-5 + 4e-7 * scale;
    std::vector<std::size_t> active;
    for (std::size_t n = 0; n < chords.size(); ++n) {
        const Chord& q = chords[n];
        const double qx0 = std::min(q.a.x, q.b.x);
        std::erase_if(active, [&](std::size_t k) { return std::max(chords[k].a.x, chords[k].b.x) < qx0; });
        for (std::size_t k : active) {
            const Chord& r = chords[k];
            if (r.shape == q.shape && (r.index + 1 == q.index || q.index + 1 == r.index || r.index == q.index)) continue;
            const double rx = r.b.x - r.a.x, ry = r.b.y - r.a.y, sx = q.b.x - q.a.x, sy = q.b.y - q.a.y;
            const double den = rx * sy - ry * sx;
            if (!(std::fabs(den) > 0.0)) continue;
            const double wx = q.a.x - r.a.x, wy = q.a.y - r.a.y;
            const double t = (wx * sy - wy * sx) / den, u = (wx * ry - wy * rx) / den;
            if (t < 0 || t > 1 || u < 0 || u > 1) continue;
            const Pt X{r.a.x + t * rx, r.a.y + t * ry};
            bool joint = false;
            for (const Pt& e : ends) joint = joint || len(sub(X, e)) <= atJoint;
            if (joint) continue;
            if (at) *at = X;
            if (first) *first = r.shape;
            if (second) *second = q.shape;
            return true;
        }
        active.push_back(n);
    }
    return false;
}

// An empty string when the produced shapes keep the margin both ways (every
// point of them within the tolerance of the distance from the source, never
// nearer; every point of the true offset within the tolerance of them), close
// up where the source is closed, and never cross themselves; else what failed
// and where.
inline std::string checkOffset(const OffsetCase& c, const std::vector<const TKV_Path*>& produced) {
    const double D = c.distance, tol = kMarginToleranceMm;
    std::ostringstream fail;
    fail.precision(9);
    const auto failed = [&](const std::string& what) {
        fail << what << "\n  case: " << c.what << "\n  d " << D << " side " << c.side << (c.closed ? " closed" : " open");
        for (const TKV_Path* s : c.source) fail << "\n  source " << describe(*s);
        fail << "\n  made " << produced.size() << " shapes";
        for (std::size_t i = 0; i < produced.size() && i < 40; ++i) fail << "\n  made " << describe(*produced[i]);
        return fail.str();
    };

    Outline source;
    double scale = 1.0;
    std::vector<Pt> corners;
    for (const TKV_Path* s : c.source) {
        source.shape(*s);
        for (TPointF q : {s->FStartPt, s->FEndPt, s->FCenter}) scale = std::max({scale, std::fabs(double(q.X)), std::fabs(double(q.Y))});
        if (s->FShapeType != ShapeTypes::Ellipse) {
            corners.push_back({s->FStartPt.X, s->FStartPt.Y});
            corners.push_back({s->FEndPt.X, s->FEndPt.Y});
        }
    }
    const NearestOnOutline fromSource(source);

    Outline made(1000);
    for (const TKV_Path* s : produced) {
        if (s->FShapeType != ShapeTypes::Line && s->FShapeType != ShapeTypes::Arc && s->FShapeType != ShapeTypes::Bezier &&
            s->FShapeType != ShapeTypes::Ellipse)
            return failed("made a shape of type " + s->FShapeType.toStdString());
        for (TPointF q : {s->FStartPt, s->FEndPt, s->FBezierCp1, s->FBezierCp2})
            if (!std::isfinite(q.X) || !std::isfinite(q.Y)) return failed("made a point that is not a number");
        made.shape(*s);
    }
    const NearestOnOutline fromMade(made);

    // Every point made keeps the distance.
    for (std::size_t i = 0; i < produced.size(); ++i) {
        Outline own(200);
        own.shape(*produced[i]);
        for (const Pt& p : own.points()) {
            const double d = fromSource.distance(p);
            if (d < D - tol) {
                std::ostringstream w;
                w.precision(9);
                w << "shape " << i << " point (" << p.x << "," << p.y << ") lies " << d << " from the source";
                return failed(w.str());
            }
            if (d <= D + tol) continue;
            bool corner = false;
            if (c.corners && d <= (kCornerReach + 1.0) * D + tol) {
                corner = produced[i]->FShapeType == ShapeTypes::Line;
                for (const Pt& q : corners) corner = corner || len(sub(p, q)) <= d + 1e-4 + 1e-6 * scale;
            }
            if (!corner) {
                std::ostringstream w;
                w.precision(9);
                w << "shape " << i << " point (" << p.x << "," << p.y << ") lies " << d << " from the source";
                return failed(w.str());
            }
        }
    }
    // Every point of the true offset is made.
    for (const TKV_Path* s : c.source) {
        const SourcePiece piece = SourcePiece::of(*s);
        constexpr int kSamples = 500;
        for (int i = 0; i <= kSamples; ++i) {
            const double u = double(i) / kSamples;
            const Pt P = piece.at(u), T = piece.d1(u);
            const double t = len(T);
            if (!(t > 1e-9 * scale)) continue;
            const Pt O{P.x + c.side * D * T.y / t, P.y - c.side * D * T.x / t};
            if (fromSource.distance(O) < D - 1e-6) continue;
            const double miss = fromMade.empty() ? std::numeric_limits<double>::infinity() : fromMade.distance(O);
            if (miss > tol) {
                std::ostringstream w;
                w.precision(9);
                w << "true offset point (" << O.x << "," << O.y << ") of " << describe(*s) << " at u " << u << " lies " << miss
                  << " from what was made";
                return failed(w.str());
            }
        }
    }
    // Closed in, closed out: every end meets a start.
    const double meet = 1e-3 + 1e-7 * scale;
    if (c.closed) {
        std::vector<bool> used(produced.size(), false);
        for (std::size_t i = 0; i < produced.size(); ++i) {
            const Pt e{produced[i]->FEndPt.X, produced[i]->FEndPt.Y};
            bool found = false;
            for (std::size_t j = 0; j < produced.size() && !found; ++j) {
                const std::size_t k = (i + 1 + j) % produced.size();
                if (used[k]) continue;
                if (len(sub(e, Pt{produced[k]->FStartPt.X, produced[k]->FStartPt.Y})) <= meet) {
                    used[k] = true;
                    found = true;
                }
            }
            if (!found && produced[i]->FShapeType != ShapeTypes::Ellipse) {
                std::ostringstream w;
                w.precision(9);
                w << "the end (" << e.x << "," << e.y << ") of shape " << i << " meets no start: the outline is open";
                return failed(w.str());
            }
        }
    }
    // Never crossing itself.
    Pt at;
    std::size_t first = 0, second = 0;
    if (crossesItself(produced, 300, scale, &at, &first, &second)) {
        std::ostringstream w;
        w.precision(9);
        w << "the outline crosses itself at (" << at.x << "," << at.y << ") between shapes " << first << " and " << second;
        return failed(w.str());
    }
    return {};
}

// ---- Generators ---------------------------------------------------------------------------------

// The seeds a property test runs: 1 ... count, or for a wider sweep by hand
// the range the environment names (KORVEL_OFFSET_SEEDS=first:last).
struct SeedRange {
    std::uint32_t first = 1, last = 0;
};
inline SeedRange seedRange(std::uint32_t count) {
    SeedRange r{1, count};
    if (const char* env = std::getenv("KORVEL_OFFSET_SEEDS")) {
        unsigned long a = 0, b = 0;
        char colon = 0;
        std::istringstream in(env);
        if (in >> a >> colon >> b && colon == ':' && a >= 1 && b >= a && b - a < 1000000) {
            r.first = static_cast<std::uint32_t>(a);
            r.last = static_cast<std::uint32_t>(b);
        }
    }
    return r;
}

// A size between lo and hi, evenly on a log scale.
inline double logUniform(std::mt19937& rng, double lo, double hi) {
    std::uniform_real_distribution<double> u(std::log(lo), std::log(hi));
    return std::exp(u(rng));
}
inline double uniform(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

inline std::unique_ptr<TKV_Path> newShape() {
    return std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, -1);
}

inline TPointF toF(Pt p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

// An arc of the ellipse about c with radii (rx, ry) from parameter a0 through
// sweep (radians), its ends on the ellipse.
inline std::unique_ptr<TKV_Path> ellipseArc(Pt c, double rx, double ry, double a0, double sweep) {
    auto s = newShape();
    const Pt st{c.x + rx * std::cos(a0), c.y + ry * std::sin(a0)};
    const Pt en{c.x + rx * std::cos(a0 + sweep), c.y + ry * std::sin(a0 + sweep)};
    s->drawArcPath(toF(c), TPointF(float(rx), float(ry)), toF(st), toF(en), float(sweep * 180.0 / std::numbers::pi));
    return s;
}

// The kinds of cubic the offsets must follow: an even bend, handles of a few
// hundredths to half a millimetre (the turn at the ends is very tight),
// nearly a cusp, a loop, an inflection.
enum class CurveClass { Plain, ShortHandles, NearCusp, Loop, Inflection };

inline const char* className(CurveClass k) {
    switch (k) {
    case CurveClass::Plain: return "plain";
    case CurveClass::ShortHandles: return "short handles";
    case CurveClass::NearCusp: return "near cusp";
    case CurveClass::Loop: return "loop";
    case CurveClass::Inflection: return "inflection";
    }
    return "";
}

// A cubic of the class, about size across, from `from` leaving along dir
// (unit): its four points.
inline std::vector<Pt> randomCubic(std::mt19937& rng, CurveClass k, double size, Pt from, Pt dir) {
    const Pt n{-dir.y, dir.x};
    const auto at = [&](double along, double across) {
        return Pt{from.x + size * (along * dir.x + across * n.x), from.y + size * (along * dir.y + across * n.y)};
    };
    const double side = uniform(rng, 0, 1) < 0.5 ? -1.0 : 1.0;
    switch (k) {
    case CurveClass::Plain:
        return {at(0, 0), at(uniform(rng, 0.15, 0.5), 0), at(uniform(rng, 0.5, 0.9), side * uniform(rng, 0.1, 0.6)),
                at(1, side * uniform(rng, -0.2, 0.4))};
    case CurveClass::ShortHandles: {
        // Handles of 0.01 to 0.5 mm standing across the chord.
        const Pt end = at(1, side * uniform(rng, -0.3, 0.3));
        const double h1 = logUniform(rng, 0.01, 0.5), h2 = logUniform(rng, 0.01, 0.5);
        const double turn = uniform(rng, -2.5, 2.5);
        const Pt d2{std::cos(turn) * dir.x - std::sin(turn) * dir.y, std::sin(turn) * dir.x + std::cos(turn) * dir.y};
        return {from, {from.x + h1 * dir.x, from.y + h1 * dir.y}, {end.x + h2 * d2.x, end.y + h2 * d2.y}, end};
    }
    case CurveClass::NearCusp: {
        // (0,0) (1,1) (0,1) (1,0) has a cusp at its middle; a little off it the
        // curve turns right round in a tiny bend.
        const double e = side * logUniform(rng, 1e-4, 0.05);
        return {at(0, 0), at(1, 1), at(0, 1), at(1, e)};
    }
    case CurveClass::Loop:
        return {at(0, 0), at(uniform(rng, 1.0, 1.6), side * uniform(rng, 0.6, 1.2)), at(uniform(rng, -0.6, 0.0), side * uniform(rng, 0.6, 1.2)),
                at(1, side * uniform(rng, -0.2, 0.2))};
    case CurveClass::Inflection:
        return {at(0, 0), at(uniform(rng, 0.2, 0.5), side * uniform(rng, 0.3, 0.8)), at(uniform(rng, 0.5, 0.8), -side * uniform(rng, 0.3, 0.8)),
                at(1, side * uniform(rng, -0.2, 0.2))};
    }
    return {};
}

inline std::unique_ptr<TKV_Path> bezierOf(const std::vector<Pt>& p) {
    auto s = newShape();
    s->drawBezierPath(toF(p[0]), toF(p[1]), toF(p[2]), toF(p[3]));
    return s;
}

} // namespace offset_margins
