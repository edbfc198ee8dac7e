// Every offset keeps its margin: generated shapes of every kind offset as the
// window's click does (offsetTool), generated chains of lines, arcs of
// circles and ellipses and Bezier curves (open and closed, with straight,
// tangent and angled joins) offset as one outline, and the cases the review
// named, each measured by the tests' own sampling of the exact source
// (OffsetMargins): every point made within 0.01 mm of the distance and never
// nearer (an extended corner may lie farther), every point of the true offset
// within 0.01 mm of what was made, closed in and closed out, nothing crossing
// itself. Sizes run from half a millimetre to 5 m, distances from 0.1 to 20 mm.
#include "geometry/uOffsetTool.h"

#include "common/OffsetMargins.h"
#include "model/UKorvel_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <random>
#include <sstream>

namespace {

using namespace offset_margins;
using Shapes = std::vector<std::unique_ptr<TKV_Path>>;

constexpr double kPi = std::numbers::pi;

std::vector<TKV_Path*> raw(const Shapes& shapes) {
    std::vector<TKV_Path*> r;
    for (const auto& s : shapes) r.push_back(s.get());
    return r;
}
std::vector<const TKV_Path*> constRaw(const Shapes& shapes) {
    std::vector<const TKV_Path*> r;
    for (const auto& s : shapes) r.push_back(s.get());
    return r;
}
std::vector<const TKV_Path*> shapesOf(const TOffsetToolResult& r) {
    std::vector<const TKV_Path*> v;
    for (const auto& item : r.Items) v.push_back(item.Shape.get());
    return v;
}

// The mouse as the window hands it to the tool: canvas pixels at one pixel per mm.
TOffsetToolInput toolInput(Pt mouseMm, double distance) {
    TOffsetToolInput in;
    in.Distance = static_cast<float>(distance);
    in.Scale = 1.0f;
    in.MouseScreen = toF(mouseMm);
    return in;
}

Pt unit(Pt v) {
    const double l = len(v);
    return {v.x / l, v.y / l};
}
// The right-hand normal (T.y, -T.x) of a direction of travel: the side +1.
Pt rightOf(Pt t) { return {t.y, -t.x}; }
Pt plus(Pt a, Pt b, double k = 1.0) { return {a.x + k * b.x, a.y + k * b.y}; }

// ---- Single shapes --------------------------------------------------------------------------------

struct SingleCase {
    std::unique_ptr<TKV_Path> shape;
    Pt mouse;
    double side = 1.0;
    bool closed = false;
    bool refused = false; // nothing may be made
    std::string what;
};

SingleCase randomSingle(std::uint32_t seed, double D) {
    std::mt19937 rng(seed);
    SingleCase c;
    const double size = logUniform(rng, 0.5, 5000.0);
    const Pt at{uniform(rng, -size, size), uniform(rng, -size, size)};
    const bool outward = uniform(rng, 0, 1) < 0.5;
    std::ostringstream what;
    what << "seed " << seed << " size " << size << " ";
    switch (seed % 6) {
    case 0: { // a line, the mouse off its middle
        const double turn = uniform(rng, 0, 2 * kPi);
        c.shape = newShape();
        c.shape->drawLinePath(toF(at), toF(plus(at, {std::cos(turn), std::sin(turn)}, size)));
        const Pt a{c.shape->FStartPt.X, c.shape->FStartPt.Y}, b{c.shape->FEndPt.X, c.shape->FEndPt.Y};
        c.side = outward ? 1.0 : -1.0;
        c.mouse = plus(plus(a, sub(b, a), 0.5), rightOf(unit(sub(b, a))), c.side * std::max(1.0, D));
        what << "line";
        break;
    }
    case 1:
    case 2: { // a circle or an ellipse, the mouse outside or at the centre
        const double a = size / 2.0;
        const double b = seed % 6 == 1 ? a : a / logUniform(rng, 1.05, 20.0);
        c.shape = newShape();
        c.shape->drawEllipsePath(toF(at), float(2 * a), float(2 * b));
        c.mouse = outward ? plus(at, {3 * a + D, 0}) : at;
        c.side = outward ? 1.0 : -1.0;
        c.closed = true;
        c.refused = !outward && D >= std::min(c.shape->FWidth, c.shape->FHeight) / 2.0;
        what << (seed % 6 == 1 ? "circle " : "ellipse ") << 2 * a << " x " << 2 * b;
        break;
    }
    case 3:
    case 4: { // an arc of a circle or an ellipse, the mouse beyond its middle or near its centre
        const double rx = size / 2.0;
        const double ry = seed % 6 == 3 ? rx : rx / logUniform(rng, 1.05, 20.0);
        const bool tall = uniform(rng, 0, 1) < 0.5;
        const double a0 = uniform(rng, -kPi, kPi);
        const double sweep = (uniform(rng, 0, 1) < 0.5 ? -1 : 1) * uniform(rng, 0.2, 1.9 * kPi);
        c.shape = ellipseArc(at, tall ? ry : rx, tall ? rx : ry, a0, sweep);
        const SourcePiece p = SourcePiece::of(*c.shape);
        const Pt mid = p.at(0.5);
        c.mouse = outward ? plus(p.c, sub(mid, p.c), 1.5 + D / std::min(p.rx, p.ry)) : plus(p.c, sub(mid, p.c), 0.01);
        // Outward is the right-hand side of an arc of growing angle.
        c.side = (outward ? 1.0 : -1.0) * (p.sweep > 0 ? 1.0 : -1.0);
        c.refused = seed % 6 == 3 && !outward && D >= c.shape->FWidth;
        what << (seed % 6 == 3 ? "circular arc" : "elliptic arc");
        break;
    }
    default: { // a Bezier curve of every class, the mouse just beside it
        const auto kind = static_cast<CurveClass>((seed / 6) % 5);
        const double turn = uniform(rng, 0, 2 * kPi);
        c.shape = bezierOf(randomCubic(rng, kind, size, at, {std::cos(turn), std::sin(turn)}));
        const SourcePiece p = SourcePiece::of(*c.shape);
        double t = uniform(rng, 0.2, 0.8);
        for (int k = 0; k < 20 && len(p.d1(t)) < 1e-3 * size; ++k) t = uniform(rng, 0.05, 0.95);
        c.side = outward ? 1.0 : -1.0;
        c.mouse = plus(p.at(t), rightOf(unit(p.d1(t))), c.side * 0.01);
        // Past a near cusp a point just beside one arm may lie nearer the
        // other arm, on its other side: the mouse is put where the curve
        // beside it is the nearest part.
        const auto nearestElsewhere = [&] {
            constexpr int kSamples = 20000;
            for (int k = 0; k <= kSamples; ++k)
                if (len(sub(p.at(double(k) / kSamples), c.mouse)) < 0.0099) return true;
            return false;
        };
        for (int k = 0; k < 20 && nearestElsewhere(); ++k) {
            t = uniform(rng, 0.05, 0.95);
            c.mouse = plus(p.at(t), rightOf(unit(p.d1(t))), c.side * 0.01);
        }
        what << "bezier " << className(kind);
        break;
    }
    }
    c.what = what.str();
    return c;
}

} // namespace

namespace {

// The generated shape of the seed offset by the tool as the window's click
// calls it: what failed, or empty.
std::string checkToolOffset(std::uint32_t seed) {
    std::mt19937 rng(seed * 7919u);
    const double D = logUniform(rng, 0.1, 20.0);
    SingleCase c = randomSingle(seed, D);
    const TOffsetToolResult r = offsetTool({c.shape.get()}, toolInput(c.mouse, D), false, nullptr);
    if (r.ChainMode) return c.what + ": taken for a chain";
    if (c.refused) return r.Items.empty() ? std::string() : c.what + ": an inward offset past the centre makes nothing";
    return checkOffset({{c.shape.get()}, c.side, double(float(D)), c.closed, false, c.what}, shapesOf(r));
}

} // namespace

TEST(OffsetMargins, EveryKindOfShapeOffsetByTheToolKeepsItsMargin) {
    const SeedRange seeds = seedRange(120);
    for (std::uint32_t seed = seeds.first; seed <= seeds.last; ++seed) {
        const std::string failure = checkToolOffset(seed);
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

// Shapes a sweep over 1,200 seeds found failing, each kept as a row.
TEST(OffsetMargins, TheShapesAWideSweepFoundKeepTheirMargin) {
    const struct {
        const char* name;
        std::uint32_t seed;
    } rows[] = {
        // The offset round a near cusp's tip crossed itself.
        {"near cusp 53 mm offset by 1.26 mm", 137},
        // A thin elliptic arc far offset: the result came out empty.
        {"elliptic arc 0.04 x 0.63 mm offset by 9.85 mm", 832},
        // The mouse 0.01 mm beside one arm of a near cusp lay nearer the
        // other arm: it is now put where the arm beside it is the nearest.
        {"near cusp 655 mm offset by 0.2 mm", 707},
        {"near cusp 8 mm offset by 0.33 mm", 767},
    };
    for (const auto& row : rows) {
        const std::string failure = checkToolOffset(row.seed);
        EXPECT_TRUE(failure.empty()) << row.name << "\n" << failure;
    }
}

// ---- Chains ----------------------------------------------------------------------------------------

namespace {

struct ChainCase {
    Shapes pieces;
    Pt direction;
    double side = 1.0;
    bool closed = false;
    std::string what;
};

// The arc of the circle from `from` leaving along dir, of radius r, turning by sweep (radians).
std::unique_ptr<TKV_Path> arcFrom(TPointF from, Pt dir, double r, double sweep) {
    const Pt p{from.X, from.Y};
    const Pt centre = plus(p, sweep > 0 ? Pt{-dir.y, dir.x} : rightOf(dir), r);
    const double a0 = std::atan2(p.y - centre.y, p.x - centre.x);
    auto s = newShape();
    const Pt end{centre.x + r * std::cos(a0 + sweep), centre.y + r * std::sin(a0 + sweep)};
    s->drawArcPath(toF(centre), TPointF(float(r), float(r)), from, toF(end), float(sweep * 180.0 / kPi));
    return s;
}

// The arc of the ellipse of radii (rx, ry) from `from` leaving along dir, turning by sweep.
std::unique_ptr<TKV_Path> ellipticArcFrom(TPointF from, Pt dir, double rx, double ry, double sweep) {
    // The parameter whose tangent (-rx sin a, ry cos a), signed by the sweep, runs along dir.
    const double g = sweep > 0 ? 1.0 : -1.0;
    const double a = std::atan2(-g * dir.x / rx, g * dir.y / ry);
    const Pt p{from.X, from.Y};
    const Pt centre{p.x - rx * std::cos(a), p.y - ry * std::sin(a)};
    auto s = newShape();
    const Pt end{centre.x + rx * std::cos(a + sweep), centre.y + ry * std::sin(a + sweep)};
    s->drawArcPath(toF(centre), TPointF(float(rx), float(ry)), from, toF(end), float(sweep * 180.0 / kPi));
    return s;
}

// The direction of travel at a piece's end, from its defining fields.
Pt endDirection(const TKV_Path& s) { return unit(SourcePiece::of(s).d1(1.0 - 1e-9)); }

// A random walk of 2 to 6 pieces of every kind, each joined to the last in a
// straight line, along its tangent or at an angle; the direction point just
// beside the first piece's start on the chosen side.
ChainCase randomOpenChain(std::mt19937& rng, double scale, double D) {
    ChainCase c;
    const int n = 2 + static_cast<int>(rng() % 5);
    TPointF at = toF({uniform(rng, -scale, scale), uniform(rng, -scale, scale)});
    const double turn0 = uniform(rng, 0, 2 * kPi);
    Pt dir{std::cos(turn0), std::sin(turn0)};
    std::ostringstream what;
    what << "open chain of " << n << ", scale " << scale << ":";
    for (int i = 0; i < n; ++i) {
        const int join = i == 0 ? 0 : static_cast<int>(rng() % 3); // straight, tangent, angled
        if (join == 2) {
            const double a = (uniform(rng, 0, 1) < 0.5 ? -1 : 1) * uniform(rng, 20.0, 160.0) * kPi / 180.0;
            dir = {std::cos(a) * dir.x - std::sin(a) * dir.y, std::sin(a) * dir.x + std::cos(a) * dir.y};
        }
        const double size = scale * uniform(rng, 0.3, 1.0);
        const int kind = join == 0 && i > 0 ? 0 : static_cast<int>(rng() % 4);
        std::unique_ptr<TKV_Path> s;
        const double sweep = (uniform(rng, 0, 1) < 0.5 ? -1 : 1) * uniform(rng, 0.3, 1.5 * kPi);
        switch (kind) {
        case 0:
            s = newShape();
            s->drawLinePath(at, toF(plus({at.X, at.Y}, dir, size)));
            what << " line";
            break;
        case 1:
            s = arcFrom(at, dir, size / 2.0, sweep);
            what << " arc";
            break;
        case 2: {
            const double rx = size / 2.0, ry = rx / logUniform(rng, 1.05, 20.0);
            s = uniform(rng, 0, 1) < 0.5 ? ellipticArcFrom(at, dir, rx, ry, sweep) : ellipticArcFrom(at, dir, ry, rx, sweep);
            what << " elliptic arc";
            break;
        }
        default: {
            const auto cls = static_cast<CurveClass>(rng() % 5);
            std::vector<Pt> p = randomCubic(rng, cls, size, {at.X, at.Y}, dir);
            s = bezierOf(p);
            s->drawBezierPath(at, s->FBezierCp1, s->FBezierCp2, s->FEndPt);
            what << " bezier(" << className(cls) << ")";
            break;
        }
        }
        at = s->FEndPt;
        dir = endDirection(*s);
        c.pieces.push_back(std::move(s));
    }
    c.side = uniform(rng, 0, 1) < 0.5 ? -1.0 : 1.0;
    const SourcePiece first = SourcePiece::of(*c.pieces.front());
    const Pt t0 = unit(first.d1(1e-6));
    const double off = std::min(0.25 * D, 0.01 * scale);
    c.direction = plus(plus(first.at(0), rightOf(t0), c.side * off), t0, 0.001 * off);
    c.what = what.str();
    return c;
}

// A closed loop round a centre: three to seven corners on a star, joined by
// lines, arcs of circles and of ellipses and Bezier curves bulging a little;
// or a convex polygon whose corners are rounded by arcs or Bezier quarter
// turns (tangent joins), as a pen roll is. The direction point is the centre
// (inward) or far away (outward).
ChainCase randomClosedChain(std::mt19937& rng, double scale, double D) {
    ChainCase c;
    c.closed = true;
    std::ostringstream what;
    const Pt O{uniform(rng, -scale, scale), uniform(rng, -scale, scale)};
    const int k = 3 + static_cast<int>(rng() % 5);
    std::vector<Pt> corners;
    const double start = uniform(rng, 0, 2 * kPi);
    for (int i = 0; i < k; ++i) {
        const double a = start + 2 * kPi * (i + uniform(rng, -0.15, 0.15)) / k;
        const double r = scale * uniform(rng, 0.6, 1.0);
        corners.push_back({O.x + r * std::cos(a), O.y + r * std::sin(a)});
    }
    const bool rounded = uniform(rng, 0, 1) < 0.4;
    if (rounded) {
        // Fillets of one radius at every corner of the (convex) star polygon.
        double shortest = 1e300;
        for (int i = 0; i < k; ++i) shortest = std::min(shortest, len(sub(corners[(i + 1) % k], corners[i])));
        const double fillet = shortest * uniform(rng, 0.02, 0.3);
        const bool cubicCorners = uniform(rng, 0, 1) < 0.5;
        what << "rounded " << k << "-gon, fillet " << fillet << (cubicCorners ? " (bezier)" : " (arc)") << ", scale " << scale;
        std::vector<TPointF> in(k), out(k);
        std::vector<Pt> dirIn(k), dirOut(k);
        for (int i = 0; i < k; ++i) {
            const Pt P = corners[i], A = corners[(i + k - 1) % k], B = corners[(i + 1) % k];
            const Pt u1 = unit(sub(P, A)), u2 = unit(sub(B, P));
            const double turn = std::acos(std::clamp(u1.x * u2.x + u1.y * u2.y, -1.0, 1.0));
            const double back = fillet * std::tan(turn / 2.0);
            in[i] = toF(plus(P, u1, -back));
            out[i] = toF(plus(P, u2, back));
            dirIn[i] = u1;
            dirOut[i] = u2;
        }
        for (int i = 0; i < k; ++i) {
            const int j = (i + 1) % k;
            auto line = newShape();
            line->drawLinePath(out[i], in[j]);
            c.pieces.push_back(std::move(line));
            const Pt u1 = dirIn[j], u2 = dirOut[j];
            const double turn = std::atan2(u1.x * u2.y - u1.y * u2.x, u1.x * u2.x + u1.y * u2.y);
            if (cubicCorners) {
                const double h = 4.0 / 3.0 * std::tan(std::fabs(turn) / 4.0) * fillet;
                auto b = newShape();
                b->drawBezierPath(in[j], toF(plus({in[j].X, in[j].Y}, u1, h)), toF(plus({out[j].X, out[j].Y}, u2, -h)), out[j]);
                c.pieces.push_back(std::move(b));
            } else {
                auto a = arcFrom(in[j], u1, fillet, turn);
                a->drawArcPath(a->FCenter, TPointF(a->FWidth, a->FHeight), in[j], out[j], a->FSweepAngle);
                c.pieces.push_back(std::move(a));
            }
        }
    } else {
        what << "star of " << k << ", scale " << scale << ":";
        std::vector<TPointF> P;
        for (const Pt& q : corners) P.push_back(toF(q));
        for (int i = 0; i < k; ++i) {
            const TPointF a = P[i], b = P[(i + 1) % k];
            const Pt A{a.X, a.Y}, B{b.X, b.Y};
            const Pt chord = sub(B, A);
            const double L = len(chord);
            const Pt n = unit({-chord.y, chord.x});
            const int kind = static_cast<int>(rng() % 4);
            auto s = newShape();
            if (kind == 1) {
                // The arc through both corners turning by sweep.
                const double sweep = (uniform(rng, 0, 1) < 0.5 ? -1 : 1) * uniform(rng, 0.2, 1.0);
                const double r = L / (2.0 * std::sin(std::fabs(sweep) / 2.0));
                const Pt mid = plus(A, chord, 0.5);
                const double h = r * std::cos(sweep / 2.0);
                const Pt centre = plus(mid, n, sweep > 0 ? h : -h);
                s->drawArcPath(toF(centre), TPointF(float(r), float(r)), a, b, float(sweep * 180.0 / kPi));
                what << " arc";
            } else if (kind == 2) {
                // An arc of an ellipse through both corners: parameters and
                // radii tried until they fit.
                bool made = false;
                for (int tries = 0; tries < 60 && !made; ++tries) {
                    const double a0 = uniform(rng, -kPi, kPi);
                    const double sweep = (uniform(rng, 0, 1) < 0.5 ? -1 : 1) * uniform(rng, 0.3, 1.2);
                    const double rx = chord.x / (std::cos(a0 + sweep) - std::cos(a0));
                    const double ry = chord.y / (std::sin(a0 + sweep) - std::sin(a0));
                    if (!(rx > 0 && ry > 0) || std::max(rx, ry) > 20.0 * std::min(rx, ry) || std::max(rx, ry) > 2.0 * L) continue;
                    const Pt centre{A.x - rx * std::cos(a0), A.y - ry * std::sin(a0)};
                    s->drawArcPath(toF(centre), TPointF(float(rx), float(ry)), a, b, float(sweep * 180.0 / kPi));
                    made = true;
                }
                if (!made) s->drawLinePath(a, b);
                what << (made ? " elliptic arc" : " line");
            } else if (kind == 3) {
                const double b1 = uniform(rng, -0.2, 0.2) * L, b2 = uniform(rng, -0.2, 0.2) * L;
                s->drawBezierPath(a, toF(plus(plus(A, chord, 1.0 / 3.0), n, b1)), toF(plus(plus(A, chord, 2.0 / 3.0), n, b2)), b);
                what << " bezier";
            } else {
                s->drawLinePath(a, b);
                what << " line";
            }
            c.pieces.push_back(std::move(s));
        }
    }
    // The loop's turn (its area's sign) says which side is outside.
    double area = 0.0;
    for (const auto& s : c.pieces) {
        const SourcePiece p = SourcePiece::of(*s);
        for (int i = 0; i < 64; ++i) {
            const Pt a = p.at(i / 64.0), b = p.at((i + 1) / 64.0);
            area += a.x * b.y - b.x * a.y;
        }
    }
    const bool inward = uniform(rng, 0, 1) < 0.5;
    c.direction = inward ? O : plus(O, {1.0, 0.3}, 10.0 * scale + 10.0 * D);
    const double outside = area > 0 ? 1.0 : -1.0;
    c.side = inward ? -outside : outside;
    what << (inward ? ", inward" : ", outward");
    c.what = what.str();
    return c;
}

} // namespace

namespace {

// The generated chain of the seed offset as one outline: what failed, or empty.
std::string checkGeneratedChain(std::uint32_t seed) {
    std::mt19937 rng(seed);
    const double scale = logUniform(rng, 0.5, 5000.0);
    const double D = logUniform(rng, 0.1, 20.0);
    // Chains as outlines are drawn: not crossing themselves (the side of
    // a chain that crosses itself changes from inside to outside).
    ChainCase c;
    for (int tries = 0; tries < 50; ++tries) {
        c = seed % 2 ? randomOpenChain(rng, scale, D) : randomClosedChain(rng, scale, D);
        if (!crossesItself(constRaw(c.pieces), 400, scale)) break;
    }
    const TOffsetShapes made = smartOffsetChain(raw(c.pieces), toF(c.direction), c.closed, float(D), TOffsetShapeMaker{});
    std::vector<const TKV_Path*> result;
    for (const auto& s : made) result.push_back(s.get());
    std::ostringstream what;
    what << "seed " << seed << " " << c.what;
    return checkOffset({constRaw(c.pieces), c.side, double(float(D)), c.closed, true, what.str()}, result);
}

} // namespace

TEST(OffsetMargins, EveryGeneratedChainKeepsItsMarginAsOneOutline) {
    const SeedRange seeds = seedRange(80);
    for (std::uint32_t seed = seeds.first; seed <= seeds.last; ++seed) {
        const std::string failure = checkGeneratedChain(seed);
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

// Chains a sweep over 1,200 seeds found failing, each kept as a row.
TEST(OffsetMargins, TheChainsAWideSweepFoundKeepTheirMargin) {
    const struct {
        const char* name;
        std::uint32_t seed;
    } rows[] = {
        // Closed loops whose first piece is a long thin arc of an ellipse: its
        // concentric probe landed on the far side and the inward offset came out outward.
        {"star with a thin elliptic arc first, inward", 196},
        {"star of seven elliptic and circular arcs, inward", 346},
        {"star of three 1 mm across, 13 mm inward", 648},
        // A short handle turns the curve right round at its end: the distance
        // to it, polished from a chord alone, ran off past the turn, and a
        // stretch up to 0.3 mm inside the margin was kept.
        {"short handles then a line", 209},
        {"arc then short handles", 153},
        {"plain then short handles", 541},
        {"arc, short handles, lines, plain", 589},
        {"open chain with short handles and an elliptic arc", 357},
        {"plain, short handles, line", 995},
        // A shallow crossing of two offsets far out on a 4 m chain.
        {"six pieces on a 4 m chain", 125},
        // Outward from a small star a concave arc tighter than the distance
        // drops out: its neighbours are joined round the circles of the
        // distance about its ends (the outline was left open).
        {"star of 6 pieces 6 mm across, 19 mm outward", 298},
        {"star of 6 pieces 0.5 mm across, 13 mm outward", 466},
        {"star of 3 pieces 0.5 mm across, 1.2 mm outward", 798},
        // Near cusps and short handles on a chain: a stretch kept 0.04 mm
        // inside the margin, and crossings of the outline with itself.
        {"open chain with a near cusp and short handles", 191},
        {"star of 7 with arcs, outward", 244},
        {"open chain with an elliptic arc, short handles and a near cusp", 615},
        // A 2.8 m chain ending in a near cusp: a walk along the arc round the
        // tip, allowing for the rounding of the joints, kept a stretch along
        // the offset beside it, and the two crossed.
        {"open chain 2.8 m across ending in a near cusp", 845},
        // Small stars far out, where several pieces drop out in a row or a
        // joint is gone round most of the way.
        {"star of 7 pieces 2 mm across, 6.6 mm outward", 396},
        {"star of 3 pieces 1 mm across, 7.8 mm inward", 1058},
        // Two pieces meeting almost along one line, 0.147 mm outward: the
        // chords missed the flat crossing of their offsets, which ran on
        // 0.001 mm past it in a loop.
        {"star of 7, an elliptic arc into a curve almost along one line", 1090},
    };
    for (const auto& row : rows) {
        const std::string failure = checkGeneratedChain(row.seed);
        EXPECT_TRUE(failure.empty()) << row.name << "\n" << failure;
    }
}

// ---- Pieces meeting almost along one line ---------------------------------------------------------

namespace {

Pt turned(Pt v, double a) { return {std::cos(a) * v.x - std::sin(a) * v.y, std::sin(a) * v.x + std::cos(a) * v.y}; }

// A turn of a millionth of a radian to three degrees, either way: where two
// pieces meet almost along one line their offsets cross (or part) so flatly
// that a small error along the one is a large one across the other.
double nearlyStraightKink(std::mt19937& rng) {
    return (uniform(rng, 0, 1) < 0.5 ? -1.0 : 1.0) * logUniform(rng, 1e-6, 0.05);
}

// An open walk of 2 to 6 pieces of every kind, each leaving where the last
// ends along its end direction turned by a kink.
ChainCase nearlyStraightOpenChain(std::mt19937& rng, double scale, double D) {
    ChainCase c;
    const int n = 2 + static_cast<int>(rng() % 5);
    TPointF at = toF({uniform(rng, -scale, scale), uniform(rng, -scale, scale)});
    const double turn0 = uniform(rng, 0, 2 * kPi);
    Pt dir{std::cos(turn0), std::sin(turn0)};
    std::ostringstream what;
    what << "open chain of " << n << " with nearly straight joins, scale " << scale << ":";
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            const double kink = nearlyStraightKink(rng);
            dir = turned(dir, kink);
            what << " [" << kink << "]";
        }
        const double size = scale * uniform(rng, 0.3, 1.0);
        const double sweep = (uniform(rng, 0, 1) < 0.5 ? -1 : 1) * logUniform(rng, 0.02, 1.5 * kPi);
        std::unique_ptr<TKV_Path> s;
        switch (rng() % 4) {
        case 0:
            s = newShape();
            s->drawLinePath(at, toF(plus({at.X, at.Y}, dir, size)));
            what << " line";
            break;
        case 1:
            s = arcFrom(at, dir, size / 2.0 / std::min(1.0, std::fabs(sweep)), sweep);
            what << " arc";
            break;
        case 2: {
            const double rx = size / 2.0, ry = rx / logUniform(rng, 1.05, 20.0);
            s = uniform(rng, 0, 1) < 0.5 ? ellipticArcFrom(at, dir, rx, ry, sweep) : ellipticArcFrom(at, dir, ry, rx, sweep);
            what << " elliptic arc";
            break;
        }
        default: {
            const auto cls = static_cast<CurveClass>(rng() % 5);
            s = bezierOf(randomCubic(rng, cls, size, {at.X, at.Y}, dir));
            s->drawBezierPath(at, s->FBezierCp1, s->FBezierCp2, s->FEndPt);
            what << " bezier(" << className(cls) << ")";
            break;
        }
        }
        at = s->FEndPt;
        dir = endDirection(*s);
        c.pieces.push_back(std::move(s));
    }
    c.side = uniform(rng, 0, 1) < 0.5 ? -1.0 : 1.0;
    const SourcePiece first = SourcePiece::of(*c.pieces.front());
    const Pt t0 = unit(first.d1(1e-6));
    const double off = std::min(0.25 * D, 0.01 * scale);
    c.direction = plus(plus(first.at(0), rightOf(t0), c.side * off), t0, 0.001 * off);
    what << (c.side > 0 ? ", right" : ", left");
    c.what = what.str();
    return c;
}

// A closed loop: a circle cut into 3 to 12 pieces (arcs of circles, Bezier
// curves, and lines where the cut points lie close), each leaving its start
// and reaching its end along the circle's tangent turned by a kink of its own,
// so that every joint is a corner of a hair either way.
ChainCase nearlyStraightClosedChain(std::mt19937& rng, double scale, double D) {
    ChainCase c;
    c.closed = true;
    const int k = 3 + static_cast<int>(rng() % 10);
    const Pt O{uniform(rng, -scale, scale), uniform(rng, -scale, scale)};
    const double R = scale;
    std::vector<double> angles;
    const double start = uniform(rng, 0, 2 * kPi);
    for (int i = 0; i < k; ++i) angles.push_back(start + 2 * kPi * (i + uniform(rng, -0.2, 0.2)) / k);
    std::vector<TPointF> P;
    for (double a : angles) P.push_back(toF({O.x + R * std::cos(a), O.y + R * std::sin(a)}));
    std::ostringstream what;
    what << "circle cut into " << k << " with nearly straight joints, scale " << scale << ":";
    for (int i = 0; i < k; ++i) {
        const TPointF a = P[i], b = P[(i + 1) % k];
        const Pt A{a.X, a.Y}, B{b.X, b.Y};
        const Pt chord = sub(B, A);
        const double L = len(chord);
        // The circle's own turn over the piece, and a kink of its own.
        const double theta = std::fmod(angles[(i + 1) % k] - angles[i] + 4 * kPi, 2 * kPi);
        const double sweep = theta + 2.0 * nearlyStraightKink(rng);
        auto s = newShape();
        const int kind = static_cast<int>(rng() % 3);
        if (kind == 0 && std::fabs(sweep) > 1e-9) {
            // The arc through both points turning by sweep (counterclockwise).
            const double r = L / (2.0 * std::sin(sweep / 2.0));
            const Pt n = unit({-chord.y, chord.x});
            const Pt centre = plus(plus(A, chord, 0.5), n, r * std::cos(sweep / 2.0));
            s->drawArcPath(toF(centre), TPointF(float(r), float(r)), a, b, float(sweep * 180.0 / kPi));
            what << " arc";
        } else if (kind == 1) {
            // Handles along the turned tangents, of the length that follows a circle.
            const double h = 4.0 / 3.0 * std::tan(sweep / 4.0) * L / (2.0 * std::sin(std::max(1e-9, sweep) / 2.0));
            const Pt ta = turned(unit(chord), -sweep / 2.0), tb = turned(unit(chord), sweep / 2.0);
            s->drawBezierPath(a, toF(plus(A, ta, h)), toF(plus(B, tb, -h)), b);
            what << " bezier";
        } else {
            s->drawLinePath(a, b);
            what << " line";
        }
        c.pieces.push_back(std::move(s));
    }
    const bool inward = uniform(rng, 0, 1) < 0.5;
    c.direction = inward ? O : plus(O, {1.0, 0.3}, 10.0 * scale + 10.0 * D);
    // Counterclockwise round O: the outside lies to the right of the travel.
    c.side = inward ? -1.0 : 1.0;
    what << (inward ? ", inward" : ", outward");
    c.what = what.str();
    return c;
}

std::string checkNearlyStraightChain(std::uint32_t seed) {
    std::mt19937 rng(seed * 2654435761u);
    const double scale = logUniform(rng, 0.5, 5000.0);
    const double D = logUniform(rng, 0.1, 20.0);
    ChainCase c;
    for (int tries = 0; tries < 50; ++tries) {
        c = seed % 2 ? nearlyStraightOpenChain(rng, scale, D) : nearlyStraightClosedChain(rng, scale, D);
        if (!crossesItself(constRaw(c.pieces), 400, scale)) break;
    }
    const TOffsetShapes made = smartOffsetChain(raw(c.pieces), toF(c.direction), c.closed, float(D), TOffsetShapeMaker{});
    std::vector<const TKV_Path*> result;
    for (const auto& s : made) result.push_back(s.get());
    std::ostringstream what;
    what << "seed " << seed << " " << c.what;
    return checkOffset({constRaw(c.pieces), c.side, double(float(D)), c.closed, true, what.str()}, result);
}

} // namespace

// Every kind of piece meeting the next almost along one line, open and
// closed, inward and outward, at every distance: one outline that never
// crosses itself and keeps its margin.
TEST(OffsetMargins, NearlyStraightJoinsKeepTheirMarginAndNeverCrossThemselves) {
    const SeedRange seeds = seedRange(60);
    for (std::uint32_t seed = seeds.first; seed <= seeds.last; ++seed) {
        const std::string failure = checkNearlyStraightChain(seed);
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

// ---- A piece too small to offset between two lines on one line ---------------------------------------

// Two lines on one line with a notch between them: an arc of a circle of
// radius r below the distance, dipping away from the side offset to, so that
// its own offset runs wholly back and it drops out. Over the gap the offset
// follows the circles of the distance about the notch's ends, which meet
// sqrt(d^2 - (gap/2)^2) above the line, not a straight bridge at d (up to
// d - sqrt(d^2 - (gap/2)^2) beyond the margin). Every point made is held to
// the distance within the tolerance, with no excuse for straight pieces.
TEST(OffsetMargins, APieceThatDropsOutBetweenTwoLinesOnOneLineKeepsTheMarginOverItsGap) {
    const SeedRange seeds = seedRange(120);
    for (std::uint32_t seed = seeds.first; seed <= seeds.last; ++seed) {
        std::mt19937 rng(seed * 40503u + 7u);
        const double D = logUniform(rng, 0.1, 20.0);
        const double h = D * uniform(rng, 0.05, 0.95);
        const double r = h + (D - h) * uniform(rng, 0.0, 0.98);
        const bool minor = uniform(rng, 0, 1) < 0.5;
        const double L = logUniform(rng, 0.5, 2000.0);
        const double turn = uniform(rng, 0, 2 * kPi);
        const Pt origin{uniform(rng, -1000, 1000), uniform(rng, -1000, 1000)};
        // Worked along the x axis, the offset side above (left of the travel), then turned and moved.
        const auto place = [&](Pt p) { return plus(origin, turned(p, turn)); };
        const double cy = (minor ? 1.0 : -1.0) * std::sqrt(std::max(0.0, r * r - h * h));
        const double a0 = std::atan2(-cy, -h), a1 = std::atan2(-cy, h);
        double sweep = a1 - a0;
        while (sweep <= 0) sweep += 2 * kPi; // counterclockwise, through the bottom
        Shapes pieces;
        pieces.push_back(newShape());
        pieces.back()->drawLinePath(toF(place({-h - L, 0})), toF(place({-h, 0})));
        pieces.push_back(ellipseArc(place({0, cy}), r, r, a0 + turn, sweep));
        pieces.push_back(newShape());
        pieces.back()->drawLinePath(pieces[1]->FEndPt, toF(place({h + L, 0})));
        pieces[1]->drawArcPath(pieces[1]->FCenter, TPointF(pieces[1]->FWidth, pieces[1]->FHeight), pieces[0]->FEndPt,
                               pieces[2]->FStartPt, pieces[1]->FSweepAngle);
        const Pt above = place({-h - 0.5 * L, 0.5 * D});
        const TOffsetShapes made = smartOffsetChain(raw(pieces), toF(above), false, float(D), TOffsetShapeMaker{});
        std::vector<const TKV_Path*> result;
        for (const auto& m : made) result.push_back(m.get());
        std::ostringstream what;
        what << "seed " << seed << " gap " << 2 * h << " notch radius " << r << (minor ? " (minor arc)" : " (major arc)");
        const std::string failure = checkOffset({constRaw(pieces), -1.0, double(float(D)), false, false, what.str()}, result);
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

// ---- The cases the review named ---------------------------------------------------------------------

namespace {

std::unique_ptr<TKV_Path> lineOf(Pt a, Pt b) {
    auto s = newShape();
    s->drawLinePath(toF(a), toF(b));
    return s;
}
std::unique_ptr<TKV_Path> ellipseOf(Pt c, double w, double h) {
    auto s = newShape();
    s->drawEllipsePath(toF(c), float(w), float(h));
    return s;
}
// The arc about c of radius r from angle a0 (degrees) through sweep.
std::unique_ptr<TKV_Path> circleArc(Pt c, double r, double a0Deg, double sweepDeg) {
    return ellipseArc(c, r, r, a0Deg * kPi / 180.0, sweepDeg * kPi / 180.0);
}

// A rectangle 200 x 120 whose corners are quarter circles of radius 3 drawn as
// Bezier curves, in loop order (a pen roll).
Shapes penRoll() {
    constexpr double W = 200, H = 120, R = 3, k = 0.5522847498 * R;
    Shapes s;
    s.push_back(lineOf({R, 0}, {W - R, 0}));
    s.push_back(bezierOf({{W - R, 0}, {W - R + k, 0}, {W, R - k}, {W, R}}));
    s.push_back(lineOf({W, R}, {W, H - R}));
    s.push_back(bezierOf({{W, H - R}, {W, H - R + k}, {W - R + k, H}, {W - R, H}}));
    s.push_back(lineOf({W - R, H}, {R, H}));
    s.push_back(bezierOf({{R, H}, {R - k, H}, {0, H - R + k}, {0, H - R}}));
    s.push_back(lineOf({0, H - R}, {0, R}));
    s.push_back(bezierOf({{0, R}, {0, R - k}, {R - k, 0}, {R, 0}}));
    return s;
}

// The pouch: its flap (120,30)(110,75)(10,75)(0,30) and three straight sides.
Shapes pouch() {
    Shapes s;
    s.push_back(bezierOf({{120, 30}, {110, 75}, {10, 75}, {0, 30}}));
    s.push_back(lineOf({0, 30}, {0, -40}));
    s.push_back(lineOf({0, -40}, {120, -40}));
    s.push_back(lineOf({120, -40}, {120, 30}));
    return s;
}

// A phone sleeve's top edge with a U notch: the edge, two sides down into a
// half circle of radius 10 at the bottom, and the edge again.
Shapes uNotch() {
    Shapes s;
    s.push_back(lineOf({-40, 0}, {-10, 0}));
    s.push_back(lineOf({-10, 0}, {-10, -20}));
    s.push_back(circleArc({0, -20}, 10, 180, 180));
    s.push_back(lineOf({10, -20}, {10, 0}));
    s.push_back(lineOf({10, 0}, {40, 0}));
    return s;
}

// A straight edge with a half-circle notch: the edge meets the arc at right angles.
Shapes semicircleNotch() {
    Shapes s;
    s.push_back(lineOf({-40, 0}, {-10, 0}));
    s.push_back(circleArc({0, 0}, 10, 180, 180));
    s.push_back(lineOf({10, 0}, {40, 0}));
    return s;
}

// A point just beside the piece at u on the side (+1: its right-hand normal).
Pt beside(const TKV_Path& s, double u, double side) {
    const SourcePiece p = SourcePiece::of(s);
    return plus(p.at(u), rightOf(unit(p.d1(u))), side * 0.05);
}

struct NamedCase {
    const char* name;
    std::function<Shapes()> shapes;
    // The mouse: a point, or (u >= 0) just beside the first piece at u.
    Pt mouse;
    double u;
    double distance;
    double side; // along the right-hand normal of the pieces' travel
    bool closed;
};

} // namespace

TEST(OffsetMargins, TheNamedCasesKeepTheirMarginThroughTheTool) {
    const auto one = [](std::unique_ptr<TKV_Path> s) {
        return [p = std::shared_ptr<TKV_Path>(std::move(s))] {
            Shapes v;
            v.push_back(p->createCopy());
            return v;
        };
    };
    const auto glassesCase = one(ellipseOf({0, 0}, 160, 60));
    const auto shortHandles = one(bezierOf({{0, 0}, {0, 0.27}, {60.12, 30}, {60, 30}}));
    const auto nearCusp = one(bezierOf({{0, 0}, {50, 50}, {0, 50}, {50, 1}}));
    const NamedCase cases[] = {
        // A glasses case 160 x 60: the concentric ellipse missed the margin by up to 0.47 mm.
        {"glasses-case ellipse, 4 mm inside", glassesCase, {0, 0}, -1, 4, -1, true},
        {"glasses-case ellipse, 4 mm outside", glassesCase, {200, 0}, -1, 4, 1, true},
        // Inward deeper than its tightest bend (b^2/a = 11.25): trimmed at the ends of the long axis.
        {"glasses-case ellipse, 20 mm inside", glassesCase, {0, 0}, -1, 20, -1, true},
        {"elliptic arc, 4 mm outside", one(ellipseArc({0, 0}, 80, 30, 0.2, 2.5)), {0, 60}, -1, 4, 1, false},
        {"elliptic arc, 4 mm inside", one(ellipseArc({0, 0}, 80, 30, 0.2, 2.5)), {0, 1}, -1, 4, -1, false},
        // Handles of 0.27 and 0.12 mm across the chord: the curve turns right round at both ends.
        {"short handles, one side", shortHandles, {}, 0.5, 3, 1, false},
        {"short handles, other side", shortHandles, {}, 0.5, 3, -1, false},
        // Nearly a cusp at the middle, regular on the side the offset goes round it.
        {"near cusp, round the tip", nearCusp, {}, 0.3, 3, 1, false},
        // Five metres across.
        {"very large curve", one(bezierOf({{0, 0}, {1500, 2500}, {3500, -2500}, {5000, 0}})), {}, 0.5, 4, 1, false},
        {"pen roll, 4 mm inside", penRoll, {100, 60}, -1, 4, -1, true},
        {"pen roll, 4 mm outside", penRoll, {100, 300}, -1, 4, 1, true},
        {"pouch flap, 4 mm outside", pouch, {60, 200}, -1, 4, 1, true},
        {"pouch flap, 1 mm outside", pouch, {60, 200}, -1, 1, 1, true},
        {"pouch, 4 mm inside", pouch, {60, 0}, -1, 4, -1, true},
        {"U notch, 2 mm below the edge", uNotch, {}, 0.1, 2, 1, false},
        {"U notch, 2 mm above the edge", uNotch, {}, 0.1, 2, -1, false},
        {"semicircle notch, 2 mm below", semicircleNotch, {}, 0.1, 2, 1, false},
        {"semicircle notch, 2 mm above", semicircleNotch, {}, 0.1, 2, -1, false},
        {"semicircle notch, 6 mm above", semicircleNotch, {}, 0.1, 6, -1, false},
    };
    for (const NamedCase& c : cases) {
        const Shapes shapes = c.shapes();
        const Pt mouse = c.u >= 0 ? beside(*shapes.front(), c.u, c.side) : c.mouse;
        TShapeList doc(nullptr, QStringLiteral("en"));
        const TOffsetToolResult preview = offsetTool(raw(shapes), toolInput(mouse, c.distance), true, nullptr);
        const TOffsetToolResult commit = offsetTool(raw(shapes), toolInput(mouse, c.distance), false, &doc);
        EXPECT_EQ(commit.ChainMode, shapes.size() > 1) << c.name;
        // Preview and commit are one routine: the same shapes.
        ASSERT_EQ(preview.Items.size(), commit.Items.size()) << c.name;
        for (std::size_t i = 0; i < commit.Items.size(); ++i)
            EXPECT_TRUE(preview.Items[i].Shape->FData.identicalTo(commit.Items[i].Shape->FData)) << c.name << " " << i;
        ASSERT_FALSE(commit.Items.empty()) << c.name;
        const std::string failure =
            checkOffset({constRaw(shapes), c.side, c.distance, c.closed, shapes.size() > 1, c.name}, shapesOf(commit));
        EXPECT_TRUE(failure.empty()) << failure;
    }
}
