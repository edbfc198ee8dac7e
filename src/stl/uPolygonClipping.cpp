// Boolean operations, offsetting and simplification on the integer clipper.
#include "stl/uPolygonClipping.h"

#include <clipper.hpp>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <queue>

namespace clipping {
namespace {

// The integer clipper accepts coordinates up to 2^62 - 1; stay clearly below.
constexpr double kMaxScaledCoordinate = 4.0e18;

// The number of decimal digits becomes the grid factor: precision 2 gives 100, so 1.237 lands on
// 124; a negative precision gives a grid coarser than one unit. Outside -8 to 8 there is no scale,
// and the callers return an empty result.
std::optional<double> scaleOf(int precision) {
    if (precision < -8 || precision > 8) return std::nullopt;
    return std::pow(10.0, precision);
}

// Rounds onto the grid; nullopt when a coordinate is not finite or too large.
std::optional<ClipperLib::Paths> toGrid(const TPathsD& paths, double scale) {
    ClipperLib::Paths out;
    out.reserve(paths.size());
    for (const TPathD& path : paths) {
        ClipperLib::Path p;
        p.reserve(path.size());
        for (const TPointD& pt : path) {
            const double x = std::round(pt.X * scale);
            const double y = std::round(pt.Y * scale);
            // The comparison is negated so that NaN, which fails every <=, is rejected as well.
            // One bad coordinate rejects the whole set, since converting such a value to an
            // integer would be undefined.
            if (!(std::fabs(x) <= kMaxScaledCoordinate) || !(std::fabs(y) <= kMaxScaledCoordinate))
                return std::nullopt;
            p.emplace_back(static_cast<ClipperLib::cInt>(x), static_cast<ClipperLib::cInt>(y));
        }
        out.push_back(std::move(p));
    }
    return out;
}

TPathsD fromGrid(const ClipperLib::Paths& paths, double scale) {
    const double inverse = 1.0 / scale;
    TPathsD out;
    out.reserve(paths.size());
    for (const ClipperLib::Path& path : paths) {
        TPathD p;
        p.reserve(path.size());
        for (const ClipperLib::IntPoint& pt : path)
            p.push_back({static_cast<double>(pt.X) * inverse, static_cast<double>(pt.Y) * inverse});
        out.push_back(std::move(p));
    }
    return out;
}

ClipperLib::PolyFillType fillTypeOf(TFillRule rule) {
    switch (rule) {
    case TFillRule::frEvenOdd: return ClipperLib::pftEvenOdd;
    case TFillRule::frNonZero: return ClipperLib::pftNonZero;
    case TFillRule::frPositive: return ClipperLib::pftPositive;
    case TFillRule::frNegative: return ClipperLib::pftNegative;
    }
    // Reached only by a value outside the enumerators above, such as one cast from an integer.
    return ClipperLib::pftEvenOdd;
}

ClipperLib::JoinType joinTypeOf(TJoinType type) {
    switch (type) {
    case TJoinType::jtSquare: return ClipperLib::jtSquare;
    case TJoinType::jtRound: return ClipperLib::jtRound;
    case TJoinType::jtMiter: return ClipperLib::jtMiter;
    }
    return ClipperLib::jtMiter;
}

ClipperLib::EndType endTypeOf(TEndType type) {
    switch (type) {
    case TEndType::etPolygon: return ClipperLib::etClosedPolygon;
    case TEndType::etJoined: return ClipperLib::etClosedLine;
    case TEndType::etButt: return ClipperLib::etOpenButt;
    case TEndType::etSquare: return ClipperLib::etOpenSquare;
    case TEndType::etRound: return ClipperLib::etOpenRound;
    }
    return ClipperLib::etClosedPolygon;
}

// Runs one operation on closed paths; clips may be null when there is no second operand. A bad
// precision or an unusable coordinate in either operand gives an empty result, which a caller
// cannot tell from an operation that leaves nothing.
TPathsD booleanOp(ClipperLib::ClipType op, const TPathsD& subjects, TFillRule subjectRule, const TPathsD* clips,
                  TFillRule clipRule, int precision) {
    const std::optional<double> scale = scaleOf(precision);
    if (!scale) return {};
    const auto subj = toGrid(subjects, *scale);
    if (!subj) return {};
    ClipperLib::Clipper clipper;
    clipper.AddPaths(*subj, ClipperLib::ptSubject, true);
    if (clips) {
        const auto clip = toGrid(*clips, *scale);
        if (!clip) return {};
        clipper.AddPaths(*clip, ClipperLib::ptClip, true);
    }
    ClipperLib::Paths solution;
    // The subject rule comes before the clip rule; swapping them would go unnoticed wherever both
    // are the same.
    clipper.Execute(op, solution, fillTypeOf(subjectRule), fillTypeOf(clipRule));
    return fromGrid(solution, *scale);
}

// Squared distance of p from the line through a and b; 0 when a and b
// coincide, so a spike that returns to its start point goes.
double perpendicularDistanceSquared(const ClipperLib::IntPoint& p, const ClipperLib::IntPoint& a,
                                    const ClipperLib::IntPoint& b) {
    // Subtracted as integers, before the conversion to double, so that small offsets between large
    // coordinates stay exact.
    const double ax = static_cast<double>(p.X - a.X), ay = static_cast<double>(p.Y - a.Y);
    const double cx = static_cast<double>(b.X - a.X), cy = static_cast<double>(b.Y - a.Y);
    const double len2 = cx * cx + cy * cy;
    if (len2 == 0.0) return 0.0;
    // The cross product is the distance times the length of ab, hence the division by the squared
    // length. For p (5, 2), a (0, 0) and b (10, 0) it is -20, and 400 / 100 gives 4, a distance of
    // 2.
    const double cross = ax * cy - cx * ay;
    return cross * cross / len2;
}

// Removes the nearest-to-collinear vertex first and re-measures its
// neighbours, until every remaining vertex is at least epsilon off its line.
ClipperLib::Path simplifyPath(const ClipperLib::Path& path, double epsilon, bool closed) {
    const size_t n = path.size();
    if (n < 4 && closed) return path;
    if (n < 3) return path;
    // Compared with squared distances, in grid units. The tests against it are strict, so an
    // epsilon of 0 removes nothing, not even exactly collinear vertices.
    const double eps2 = epsilon * epsilon;
    constexpr double kKeep = std::numeric_limits<double>::infinity();
    std::vector<size_t> prev(n), next(n);
    for (size_t i = 0; i < n; ++i) {
        // The vertices form a doubly linked ring, so removal needs no shifting and indices into
        // path stay valid. An open path is linked round too, but its ends are never measured
        // through those links.
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    std::vector<double> dist(n);
    std::vector<bool> removed(n, false);
    auto measure = [&](size_t i) {
        // An infinite distance never passes the test for the queue, so both ends of an open path
        // stay.
        if (!closed && (i == 0 || i == n - 1)) return kKeep;
        return perpendicularDistanceSquared(path[i], path[prev[i]], path[next[i]]);
    };
    using TEntry = std::pair<double, size_t>;
    // Smallest distance on top; equal distances go by lower index, which keeps the result
    // deterministic.
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> queue;
    for (size_t i = 0; i < n; ++i) {
        dist[i] = measure(i);
        if (dist[i] < eps2) queue.push({dist[i], i});
    }
    size_t remaining = n;
    while (!queue.empty() && remaining > 2) {
        const auto [d, i] = queue.top();
        queue.pop();
        // Queue entries cannot be changed in place, so a re-measured vertex is pushed again and
        // its older entry is recognised here by a distance that no longer matches. If the distance
        // came out the same, the first entry removes the vertex and the second is dropped by the
        // removed flag.
        if (removed[i] || d != dist[i]) continue;  // stale entry
        removed[i] = true;
        --remaining;
        const size_t p = prev[i], q = next[i];
        // Relinked before the neighbours are measured, because measure reads prev and next.
        next[p] = q;
        prev[q] = p;
        for (const size_t j : {p, q}) {
            dist[j] = measure(j);
            if (dist[j] < eps2) queue.push({dist[j], j});
        }
    }
    ClipperLib::Path out;
    out.reserve(remaining);
    for (size_t i = 0; i < n; ++i)
        if (!removed[i]) out.push_back(path[i]);
    return out;
}

} // namespace

TPathsD InflatePaths(const TPathsD& paths, double delta, TJoinType joinType, TEndType endType, double miterLimit,
                     int precision, double arcTolerance) {
    // Returns the input as it is, neither rounded to the grid nor merged, and before precision is
    // looked at.
    if (delta == 0.0) return paths;
    const std::optional<double> scale = scaleOf(precision);
    if (!scale || !std::isfinite(delta)) return {};
    const auto grid = toGrid(paths, *scale);
    if (!grid) return {};
    const double scaledDelta = delta * *scale;
    const double absDelta = std::fabs(scaledDelta);
    if (absDelta < 0.5) {
        // Less than half a grid unit moves nothing: only the overlaps are merged.
        ClipperLib::Clipper clipper;
        // With no clip paths added, the union works among the subjects alone.
        clipper.AddPaths(*grid, ClipperLib::ptSubject, true);
        ClipperLib::Paths solution;
        clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        return fromGrid(solution, *scale);
    }

    // Steps per full circle of a round join: with no tolerance given, a
    // deviation of 1/500 of the offset (about 50 steps a circle, whatever the
    // size); never more steps than the offset has grid units times pi.
    double tolerance = arcTolerance > 1e-12 ? std::min(absDelta, arcTolerance * *scale) : absDelta / 500.0;
    // A chord spanning 2 * pi / steps strays from its arc by r * (1 - cos(pi / steps)); this
    // solves that for steps. The default ratio of 1/500 gives about 49.7.
    double steps = std::numbers::pi / std::acos(1.0 - tolerance / absDelta);
    // Also brings back a finite count when the ratio is so small that acos returns 0 and the
    // division gives infinity. An offset of 10 grid units is held to 31.4 steps, which raises the
    // default tolerance from 0.02 to about 0.05 below.
    steps = std::min(steps, absDelta * std::numbers::pi);
    // The integer clipper derives its step count from a tolerance in grid
    // units; hand it the one that yields the steps chosen above.
    if (steps >= 1.0) tolerance = absDelta * (1.0 - std::cos(std::numbers::pi / steps));

    ClipperLib::ClipperOffset offset(miterLimit, tolerance);
    offset.AddPaths(*grid, joinTypeOf(joinType), endTypeOf(endType));
    ClipperLib::Paths solution;
    offset.Execute(solution, scaledDelta);
    return fromGrid(solution, *scale);
}

TPathsD Union(const TPathsD& subjects, TFillRule fillRule, int precision) {
    return booleanOp(ClipperLib::ctUnion, subjects, fillRule, nullptr, fillRule, precision);
}

// One fill rule reads both operands; the overload below takes one for each.
TPathsD Difference(const TPathsD& subjects, const TPathsD& clips, TFillRule fillRule, int precision) {
    return booleanOp(ClipperLib::ctDifference, subjects, fillRule, &clips, fillRule, precision);
}

TPathsD Difference(const TPathsD& subjects, TFillRule subjectRule, const TPathsD& clips, TFillRule clipRule,
                   int precision) {
    return booleanOp(ClipperLib::ctDifference, subjects, subjectRule, &clips, clipRule, precision);
}

// A round trip through the integers: at precision 2, 1.237 comes back as 1.24. Points that fall
// together are all kept.
TPathsD OnGrid(const TPathsD& paths, int precision) {
    const std::optional<double> scale = scaleOf(precision);
    if (!scale) return {};
    const auto grid = toGrid(paths, *scale);
    return grid ? fromGrid(*grid, *scale) : TPathsD{};
}

TPathsD SimplifyPaths(const TPathsD& paths, double epsilon, bool isClosedPath, int precision) {
    const std::optional<double> scale = scaleOf(precision);
    if (!scale) return {};
    const auto grid = toGrid(paths, *scale);
    if (!grid) return {};
    ClipperLib::Paths simplified;
    simplified.reserve(grid->size());
    // Distances are measured in grid units, so epsilon is scaled as well: 0.05 at precision 3
    // becomes 50. Paths are simplified independently, and their number and order stay the same.
    for (const ClipperLib::Path& path : *grid) simplified.push_back(simplifyPath(path, epsilon * *scale, isClosedPath));
    return fromGrid(simplified, *scale);
}

} // namespace clipping
