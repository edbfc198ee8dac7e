// The tests' own model of an outline, independent of the program's outlines
// and flattening: lines, circular and elliptic arcs, ellipses and cubic curves
// kept as their exact definitions, sampled densely in double precision, and
// the distance of a point to them. The stitching and offset tests measure the program's results
// against it (hole centres on their path, an offset's margin).
#pragma once

#include "model/UKorvel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace exact_outline {

struct Pt {
    double x = 0.0;
    double y = 0.0;
};

// A polyline through the piece within about 1e-6 mm of it: lines exactly, an
// arc at steps of 1/20000 of its sweep, a cubic at t steps of 1/20000 (or as
// many steps as the outline is made with).
class Outline {
public:
    explicit Outline(int steps = 20000) : FSteps(steps) {}

    void line(Pt a, Pt b) {
        beginAt(a);
        add(b);
    }
    // About c with radius r from angle a0 through sweep (degrees, signed).
    void arc(Pt c, double r, double a0Deg, double sweepDeg) { ellipseArc(c, r, r, a0Deg, sweepDeg); }
    // The axis-aligned ellipse c + (rx cos a, ry sin a) from the parameter a0
    // through sweep (degrees, signed).
    void ellipseArc(Pt c, double rx, double ry, double a0Deg, double sweepDeg) {
        const int kSteps = FSteps;
        for (int i = 0; i <= kSteps; ++i) {
            const double a = (a0Deg + sweepDeg * i / kSteps) * std::numbers::pi / 180.0;
            const Pt p{c.x + rx * std::cos(a), c.y + ry * std::sin(a)};
            if (i == 0) beginAt(p);
            else add(p);
        }
    }
    void cubic(Pt a, Pt b, Pt c, Pt d) {
        const int kSteps = FSteps;
        for (int i = 0; i <= kSteps; ++i) {
            const double t = double(i) / kSteps, u = 1.0 - t;
            const double k0 = u * u * u, k1 = 3 * t * u * u, k2 = 3 * t * t * u, k3 = t * t * t;
            const Pt p{k0 * a.x + k1 * b.x + k2 * c.x + k3 * d.x, k0 * a.y + k1 * b.y + k2 * c.y + k3 * d.y};
            if (i == 0) beginAt(p);
            else add(p);
        }
    }
    // The piece a shape of the program stands for, from its defining fields
    // (start, end, handles, centre, radius, sweep), not its outline.
    void shape(const TKV_Path& s) {
        const auto P = [](TPointF p) { return Pt{p.X, p.Y}; };
        if (s.FShapeType == ShapeTypes::Line) line(P(s.FStartPt), P(s.FEndPt));
        else if (s.FShapeType == ShapeTypes::Bezier) cubic(P(s.FStartPt), P(s.FBezierCp1), P(s.FBezierCp2), P(s.FEndPt));
        else if (s.FShapeType == ShapeTypes::Arc) {
            // The parameter of the stored start point on the ellipse of radii (width, height).
            const double a0 = std::atan2((double(s.FStartPt.Y) - s.FCenter.Y) / s.FHeight,
                                         (double(s.FStartPt.X) - s.FCenter.X) / s.FWidth);
            ellipseArc(P(s.FCenter), s.FWidth, s.FHeight, a0 * 180.0 / std::numbers::pi, s.FSweepAngle);
        } else if (s.FShapeType == ShapeTypes::Ellipse)
            ellipseArc(P(s.FCenter), s.FWidth / 2.0, s.FHeight / 2.0, 0.0, 360.0);
    }

    // The distance from p to the nearest piece when it is below aReach (else
    // aReach or more): through a grid of the segments, for many points.
    double distanceWithin(Pt p, double aReach) const {
        if (FCells.empty()) index();
        double best = std::numeric_limits<double>::infinity();
        const long cx = cellOf(p.x - FOrigin.x), cy = cellOf(p.y - FOrigin.y);
        const long span = static_cast<long>(std::ceil(aReach / FCell));
        for (long ix = cx - span; ix <= cx + span; ++ix)
            for (long iy = cy - span; iy <= cy + span; ++iy) {
                const auto it = FCells.find(key(ix, iy));
                if (it == FCells.end()) continue;
                for (std::size_t i : it->second) best = std::min(best, segmentDistance(p, i));
            }
        return std::isfinite(best) ? best : aReach;
    }
    double distanceWithin(TPointF p, double aReach) const { return distanceWithin(Pt{p.X, p.Y}, aReach); }

    // The distance from p to the nearest piece.
    double distance(Pt p) const {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i + 1 < FPts.size(); ++i) {
            if (FBreak[i + 1]) continue;
            const Pt a = FPts[i], b = FPts[i + 1];
            const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
            const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
        }
        return best;
    }
    double distance(TPointF p) const { return distance(Pt{p.X, p.Y}); }

    // Every n-th sample point, for measuring in the other direction.
    std::vector<Pt> samples(std::size_t every) const {
        std::vector<Pt> r;
        for (std::size_t i = 0; i < FPts.size(); i += every) r.push_back(FPts[i]);
        return r;
    }

    // The polyline's points, and for each whether it starts a piece of its own
    // (no segment joins it to the point before).
    const std::vector<Pt>& points() const { return FPts; }
    const std::vector<bool>& pieceStarts() const { return FBreak; }

private:
    double segmentDistance(Pt p, std::size_t i) const {
        const Pt a = FPts[i], b = FPts[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
        return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    }
    long cellOf(double v) const { return static_cast<long>(std::floor(v / FCell)); }
    static long long key(long ix, long iy) { return (static_cast<long long>(ix) << 32) ^ static_cast<unsigned>(iy); }
    // Files every segment under each cell its box touches; cells of about a
    // thousandth of the outline's extent.
    void index() const {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const Pt& p : FPts) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        FOrigin = {x0, y0};
        FCell = std::max({(x1 - x0) / 1000.0, (y1 - y0) / 1000.0, 0.05});
        for (std::size_t i = 0; i + 1 < FPts.size(); ++i) {
            if (FBreak[i + 1]) continue;
            const Pt a = FPts[i], b = FPts[i + 1];
            for (long ix = cellOf(std::min(a.x, b.x) - x0); ix <= cellOf(std::max(a.x, b.x) - x0); ++ix)
                for (long iy = cellOf(std::min(a.y, b.y) - y0); iy <= cellOf(std::max(a.y, b.y) - y0); ++iy)
                    FCells[key(ix, iy)].push_back(i);
        }
    }
    mutable std::unordered_map<long long, std::vector<std::size_t>> FCells;
    mutable Pt FOrigin;
    mutable double FCell = 1.0;

    void beginAt(Pt p) {
        FPts.push_back(p);
        FBreak.push_back(true);
    }
    void add(Pt p) {
        FPts.push_back(p);
        FBreak.push_back(false);
    }
    int FSteps = 20000;
    std::vector<Pt> FPts;
    // A point that starts a new piece (no segment joins it to the one before).
    std::vector<bool> FBreak;
};

} // namespace exact_outline
