// The paths the hole placements walk (see the header).
#include "stitching/uStitchPaths.h"

#include "model/uBezier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

namespace {

// Ends this close are the same point of an outline.
constexpr double kSameEnd = 1e-3;
// An arc's stretch found from its outline's ends that overshoots the sweep by
// less than this (degrees) is the whole sweep; by more, the ends wrapped round.
constexpr double kSweepWrap = 0.5;

double dist(TPointF a, TPointF b) { return std::hypot(double(a.X) - b.X, double(a.Y) - b.Y); }

// The outline's straight points in order: moves and lines, curves taken as
// their end points, closes back to the figure's start. A move with nothing
// drawn from it (an ellipse's outline starts with one to its centre) gives way
// to the next.
std::vector<TPointF> outlinePoints(const TPathData& path) {
    std::vector<TPointF> pts;
    TPointF start;
    for (const TPathPoint& p : path.points()) {
        if (p.Kind == TPathPointKind::MoveTo) {
            start = p.Point;
            if (pts.size() <= 1) pts.assign(1, p.Point);
        } else if (p.Kind == TPathPointKind::Close) {
            pts.push_back(start);
        } else {
            pts.push_back(p.Point);
        }
    }
    return pts;
}

void setPolyline(TKV_Path& s, const std::vector<TPointF>& pts) {
    TPathData path;
    path.moveTo(pts.front());
    for (std::size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
    s.setField(s.FData, std::move(path));
    s.resetBoundary();
}

// Angle of p on the ellipse about c with radii (rx, ry), as the parameter of
// c + (rx cos a, ry sin a), in degrees.
double ellipseAngle(TPointF c, double rx, double ry, TPointF p) {
    return std::atan2((double(p.Y) - c.Y) / ry, (double(p.X) - c.X) / rx) * 180.0 / std::numbers::pi;
}

// Points on the ellipse from angle a0 through sweep (degrees), chords within
// the walk's deviation.
std::vector<TPointF> ellipseStretch(TPointF c, double rx, double ry, double a0, double sweep) {
    const double r = std::max(rx, ry);
    const double maxStep =
        r > kHoleWalkDeviationMm ? 2.0 * std::acos(1.0 - kHoleWalkDeviationMm / r) * 180.0 / std::numbers::pi : 90.0;
    const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / maxStep)), 1, 100000);
    std::vector<TPointF> pts;
    pts.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double a = (a0 + sweep * i / n) * std::numbers::pi / 180.0;
        pts.push_back({static_cast<float>(c.X + rx * std::cos(a)), static_cast<float>(c.Y + ry * std::sin(a))});
    }
    return pts;
}

// The turn from angle a0 to a1 in the direction of sign (degrees, 0 ... 360).
double turnFrom(double a0, double a1, double sign) {
    double t = sign >= 0.0 ? a1 - a0 : a0 - a1;
    t = std::fmod(t, 360.0);
    if (t < 0.0) t += 360.0;
    return t;
}

void refineArc(TKV_Path& s, const std::vector<TPointF>& coarse) {
    const double rx = s.FWidth, ry = s.FHeight;
    if (!(rx > 0.0) || !(ry > 0.0) || coarse.size() < 2) return;
    const TPointF p0 = coarse.front(), p1 = coarse.back();
    const double sign = s.FSweepAngle >= 0.0f ? 1.0 : -1.0;
    const double whole = std::fabs(double(s.FSweepAngle));
    double a0, turn;
    if (dist(p0, s.FStartPt) <= kSameEnd && dist(p1, s.FEndPt) <= kSameEnd) {
        a0 = ellipseAngle(s.FCenter, rx, ry, s.FStartPt);
        turn = whole;
    } else {
        a0 = ellipseAngle(s.FCenter, rx, ry, p0);
        turn = turnFrom(a0, ellipseAngle(s.FCenter, rx, ry, p1), sign);
        if (turn > whole + kSweepWrap) turn = turn > 180.0 + whole / 2.0 ? 0.0 : whole;
        turn = std::min(turn, whole);
    }
    if (!(turn > 0.0)) return;
    setPolyline(s, ellipseStretch(s.FCenter, rx, ry, a0, sign * turn));
}

void refineEllipse(TKV_Path& s, const std::vector<TPointF>& coarse) {
    const double rx = s.FWidth / 2.0, ry = s.FHeight / 2.0;
    if (!(rx > 0.0) || !(ry > 0.0) || coarse.size() < 3) return;
    const TPointF p0 = coarse.front(), p1 = coarse.back();
    // The way round the outline runs, from its first chord.
    const double cross = (double(p0.X) - s.FCenter.X) * (double(coarse[1].Y) - p0.Y) -
                         (double(p0.Y) - s.FCenter.Y) * (double(coarse[1].X) - p0.X);
    const double sign = cross >= 0.0 ? 1.0 : -1.0;
    const double a0 = ellipseAngle(s.FCenter, rx, ry, p0);
    double turn = dist(p0, p1) <= kSameEnd ? 360.0 : turnFrom(a0, ellipseAngle(s.FCenter, rx, ry, p1), sign);
    if (!(turn > 0.0)) return;
    setPolyline(s, ellipseStretch(s.FCenter, rx, ry, a0, sign * turn));
}

void refineBezier(TKV_Path& s, const std::vector<TPointF>& coarse) {
    if (coarse.size() < 2) return;
    const TBezier c{s.FStartPt, s.FBezierCp1, s.FBezierCp2, s.FEndPt};
    const TPointF p0 = coarse.front(), p1 = coarse.back();
    const double t0 = p0.identicalTo(s.FStartPt) ? 0.0 : p0.identicalTo(s.FEndPt) ? 1.0 : NearestBezierParameter(c, p0);
    const double t1 = p1.identicalTo(s.FEndPt) ? 1.0 : p1.identicalTo(s.FStartPt) ? 0.0 : NearestBezierParameter(c, p1);
    if (t0 == t1) return;
    std::vector<TPointF> pts;
    FlattenBezierWithin(c, t0, t1, kHoleWalkDeviationMm, pts);
    setPolyline(s, pts);
}

} // namespace

std::unique_ptr<TKV_Path> walkPathCopy(const TKV_Path& aShape) {
    std::unique_ptr<TKV_Path> copy = aShape.createCopy();
    const std::vector<TPointF> coarse = outlinePoints(aShape.FData);
    if (aShape.FShapeType == ShapeTypes::Bezier) refineBezier(*copy, coarse);
    else if (aShape.FShapeType == ShapeTypes::Arc) refineArc(*copy, coarse);
    else if (aShape.FShapeType == ShapeTypes::Ellipse) refineEllipse(*copy, coarse);
    return copy;
}

float meanSpacing(const std::vector<TPointF>& aPoints, bool aClosed) {
    std::vector<TPointF> pts;
    for (TPointF p : aPoints)
        if (pts.empty() || !p.identicalTo(pts.back())) pts.push_back(p);
    if (aClosed && pts.size() > 1 && pts.back().identicalTo(pts.front())) pts.pop_back();
    if (pts.size() < 2) return 0.0f;
    double sum = 0.0;
    for (std::size_t i = 1; i < pts.size(); ++i) sum += dist(pts[i - 1], pts[i]);
    std::size_t gaps = pts.size() - 1;
    if (aClosed) {
        sum += dist(pts.back(), pts.front());
        ++gaps;
    }
    return static_cast<float>(sum / double(gaps));
}

float singlePitch(double aPitch, bool aUp) {
    float f = static_cast<float>(aPitch);
    if (aUp && double(f) < aPitch) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    if (!aUp && double(f) > aPitch) f = std::nextafter(f, 0.0f);
    return f;
}

TPitchFit fitPitchForSteps(double aLimit, const std::function<TStepsToEnd(double)>& aWalk) {
    TPitchFit fit;
    if (!(aLimit > 0.0) || !std::isfinite(aLimit)) return fit;
    // The boundary between lo (fits) and hi (does not), narrowed to the resolution of doubles.
    const auto narrow = [&](double lo, double hi) {
        for (int i = 0; i < 80 && hi - lo > 1e-12 * hi; ++i) {
            const double mid = (lo + hi) / 2.0;
            if (aWalk(mid).Fit) lo = mid;
            else hi = mid;
        }
        return std::pair(lo, hi);
    };
    const auto lands = [&](double w) {
        const TStepsToEnd e = aWalk(w);
        return e.Fit && e.Miss <= kHoleOnPathMm;
    };
    double hi = aLimit * (1.0 + 1e-12);
    double lo = hi / 2.0;
    while (!aWalk(lo).Fit) {
        lo /= 2.0;
        if (lo < hi * 1e-6) return fit;
    }
    std::tie(lo, hi) = narrow(lo, hi);
    fit.Above = singlePitch(hi, true);
    fit.Below = singlePitch(lo, false);
    if (lands(lo)) {
        fit.Exact = lo;
        return fit;
    }
    // A jump: the walk leaps round a sharp point at that pitch. Where the
    // steps' count rises and falls again with the pitch, another boundary may
    // land smoothly on the end; the larger pitches first.
    constexpr int kSamples = 48;
    bool nextFits = false;
    for (int i = kSamples; i >= 0; --i) {
        const double w = aLimit * (0.7 + 0.3 * double(i) / kSamples);
        const bool fits = aWalk(w).Fit;
        if (fits && i < kSamples && !nextFits) {
            const auto [a, b] = narrow(w, aLimit * (0.7 + 0.3 * double(i + 1) / kSamples));
            if (lands(a)) {
                fit.Exact = a;
                return fit;
            }
        }
        nextFits = fits;
    }
    return fit;
}

TKeptPositions::TKeptPositions(double aPitch) : FHalf(std::max(aPitch / 2.0, 1e-9)) {}

std::int64_t TKeptPositions::key(TVec2D p) const {
    const auto cell = [this](double v) {
        return static_cast<std::int64_t>(std::clamp(std::floor(v / FHalf), -1.0e9, 1.0e9));
    };
    return (cell(p.x) << 32) ^ static_cast<std::uint32_t>(cell(p.y));
}

bool TKeptPositions::keep(TVec2D p) {
    const auto cell = [this](double v) {
        return static_cast<std::int64_t>(std::clamp(std::floor(v / FHalf), -1.0e9, 1.0e9));
    };
    const std::int64_t cx = cell(p.x), cy = cell(p.y);
    for (std::int64_t ix = cx - 1; ix <= cx + 1; ++ix)
        for (std::int64_t iy = cy - 1; iy <= cy + 1; ++iy) {
            const auto it = FCells.find((ix << 32) ^ static_cast<std::uint32_t>(iy));
            if (it == FCells.end()) continue;
            for (TVec2D q : it->second)
                if (std::hypot(p.x - q.x, p.y - q.y) < FHalf) return false;
        }
    FCells[key(p)].push_back(p);
    ++FCount;
    return true;
}

double fitPitchForCount(int aWanted, double aStart, const std::function<int(double)>& aHoles) {
    if (aWanted < 1 || !(aStart > 0.0) || !std::isfinite(aStart)) return 0.0;
    // Bracket: lo keeps more than wanted, hi fewer.
    double lo = aStart, hi = aStart;
    int n = aHoles(aStart);
    if (n == aWanted) return aStart;
    int nLo = n, nHi = n;
    for (int i = 0; i < 60 && nLo <= aWanted; ++i) {
        hi = lo, nHi = nLo;
        lo /= 2.0;
        nLo = aHoles(lo);
        if (nLo == aWanted) return lo;
    }
    for (int i = 0; i < 60 && nHi >= aWanted; ++i) {
        lo = hi, nLo = nHi;
        hi *= 2.0;
        nHi = aHoles(hi);
        if (nHi == aWanted) return hi;
    }
    if (!(nLo > aWanted && nHi < aWanted)) return 0.0;
    // Bisection between a pitch that keeps more and one that keeps fewer.
    const auto narrow = [&](double a, double b) {
        for (int i = 0; i < 80 && b - a > 1e-12 * b; ++i) {
            const double mid = (a + b) / 2.0;
            const int m = aHoles(mid);
            if (m == aWanted) return mid;
            if (m > aWanted) a = mid;
            else b = mid;
        }
        return 0.0;
    };
    if (const double w = narrow(lo, hi); w > 0.0) return w;
    // Where a step leaps round a sharp point the count need not fall
    // steadily with the pitch: the pitches about the leap are sampled for
    // another stretch that keeps the count.
    constexpr int kSamples = 64;
    const double from = lo * 0.8, to = hi * 1.25;
    double prevW = from;
    int prevN = aHoles(from);
    for (int i = 1; i <= kSamples; ++i) {
        const double w = from + (to - from) * i / kSamples;
        const int m = aHoles(w);
        if (m == aWanted) return w;
        if (prevN > aWanted && m < aWanted)
            if (const double found = narrow(prevW, w); found > 0.0) return found;
        prevW = w, prevN = m;
    }
    return 0.0;
}

std::vector<int> nearbyCounts(int aWanted, const std::function<bool(int)>& aLays) {
    int fewer = 0, more = 0;
    for (int k = 1; k <= 3 && (fewer == 0 || more == 0); ++k) {
        if (fewer == 0 && aWanted - k >= 2 && aLays(aWanted - k)) fewer = aWanted - k;
        if (more == 0 && aWanted + k <= kMaxStitchPositions && aLays(aWanted + k)) more = aWanted + k;
    }
    if (fewer == 0 || more == 0) return {};
    return {fewer, more};
}

// ---- TWalkPath ------------------------------------------------------------------------------

namespace {

// Consecutive path points nearer than this are one point (mm).
constexpr double kSameWalkPoint = 1e-9;

double vdist(TVec2D a, TVec2D b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

void TWalkPath::add(TVec2D p, int piece) {
    if (!FPts.empty() && vdist(FPts.back(), p) <= kSameWalkPoint) return;
    FCum.push_back(FPts.empty() ? 0.0 : FCum.back() + vdist(FPts.back(), p));
    FPts.push_back(p);
    FPiece.push_back(piece);
}

TWalkPath TWalkPath::fromPieces(const std::vector<TKV_Path*>& aPieces, TPointF aFrom) {
    TWalkPath path;
    bool haveEnd = std::isfinite(aFrom.X) && std::isfinite(aFrom.Y);
    TVec2D end = toVec2D(aFrom);
    for (std::size_t i = 0; i < aPieces.size(); ++i) {
        const std::unique_ptr<TKV_Path> copy = walkPathCopy(*aPieces[i]);
        std::vector<TPointF> pts = outlinePoints(copy->FData);
        if (pts.empty()) continue;
        if (haveEnd && vdist(toVec2D(pts.back()), end) < vdist(toVec2D(pts.front()), end))
            std::reverse(pts.begin(), pts.end());
        for (TPointF p : pts) path.add(toVec2D(p), static_cast<int>(i));
        end = toVec2D(pts.back());
        haveEnd = true;
    }
    return path;
}

std::size_t TWalkPath::segmentAt(double s) const {
    // The segment i (from point i to i + 1) with FCum[i] <= s < FCum[i + 1].
    if (FPts.size() < 2) return 0;
    const auto it = std::upper_bound(FCum.begin(), FCum.end(), s);
    std::size_t i = it == FCum.begin() ? 0 : static_cast<std::size_t>(it - FCum.begin()) - 1;
    return std::min(i, FPts.size() - 2);
}

TVec2D TWalkPath::pointAt(double s) const {
    if (FPts.empty()) return {};
    if (FPts.size() == 1) return FPts.front();
    const std::size_t i = segmentAt(s);
    const double len = FCum[i + 1] - FCum[i];
    const double f = len > 0.0 ? std::clamp((s - FCum[i]) / len, 0.0, 1.0) : 0.0;
    return FPts[i] + (FPts[i + 1] - FPts[i]) * f;
}

TPointF TWalkPath::directionAt(double s) const {
    if (FPts.size() < 2) return {1.0f, 0.0f};
    const std::size_t i = segmentAt(s);
    const TVec2D d = FPts[i + 1] - FPts[i];
    const double len = std::hypot(d.x, d.y);
    if (!(len > 0.0)) return {1.0f, 0.0f};
    return toPointF(d * (1.0 / len));
}

int TWalkPath::pieceAt(double s) const {
    if (FPts.size() < 2) return 0;
    return FPiece[segmentAt(s) + 1];
}

double TWalkPath::nearest(TPointF p, bool aLast) const {
    if (FPts.size() < 2) return 0.0;
    const TVec2D q = toVec2D(p);
    double best = std::numeric_limits<double>::infinity(), bestAt = 0.0;
    for (std::size_t i = 0; i + 1 < FPts.size(); ++i) {
        const TVec2D a = FPts[i], d = FPts[i + 1] - FPts[i];
        const double l2 = dot(d, d);
        const double t = l2 > 0.0 ? std::clamp(dot(q - a, d) / l2, 0.0, 1.0) : 0.0;
        const double dd = vdist(a + d * t, q);
        if (dd < best || (aLast && dd <= best)) {
            best = dd;
            bestAt = FCum[i] + t * (FCum[i + 1] - FCum[i]);
        }
    }
    return bestAt;
}

bool TWalkPath::nextCrossing(double aFrom, TVec2D c, double r, double aLimit, double& aAt, TVec2D& aPoint) const {
    if (FPts.size() < 2 || !(r > 0.0)) return false;
    const double r2 = r * r;
    for (std::size_t i = segmentAt(aFrom); i + 1 < FPts.size() && FCum[i] <= aLimit; ++i) {
        const TVec2D a = FPts[i], d = FPts[i + 1] - FPts[i];
        const double len = FCum[i + 1] - FCum[i];
        const double A = dot(d, d);
        if (!(A > 0.0)) continue;
        // |a + t d - c|^2 = r^2, the smaller root first.
        const TVec2D e = a - c;
        const double B = 2.0 * dot(e, d), C = dot(e, e) - r2;
        const double disc = B * B - 4.0 * A * C;
        if (disc < 0.0) continue;
        const double root = std::sqrt(disc);
        const double q = B < 0.0 ? -0.5 * (B - root) : -0.5 * (B + root);
        double t1 = q != 0.0 ? C / q : 0.0, t2 = q / A;
        if (t1 > t2) std::swap(t1, t2);
        for (const double t : {t1, t2}) {
            if (t < 0.0 || t > 1.0) continue;
            const double at = FCum[i] + t * len;
            // Strictly ahead of the centre's own position, and within the limit.
            if (at <= aFrom + kSameWalkPoint || at > aLimit) continue;
            aAt = at;
            aPoint = a + d * t;
            return true;
        }
    }
    return false;
}

TWalkPath TWalkPath::reversed() const {
    TWalkPath r;
    for (std::size_t k = FPts.size(); k-- > 0;) r.add(FPts[k], k + 1 < FPts.size() ? FPiece[k + 1] : FPiece.back());
    return r;
}

TWalkPath TWalkPath::rotatedTo(double s) const {
    if (FPts.size() < 2) return *this;
    const std::size_t i = segmentAt(s);
    const TVec2D p = pointAt(s);
    TWalkPath r;
    r.add(p, FPiece[i + 1]);
    for (std::size_t k = i + 1; k < FPts.size(); ++k) r.add(FPts[k], FPiece[k]);
    // Round past the closing point (the first point again; add() drops it
    // when the last point is the same) back to s.
    for (std::size_t k = 0; k <= i; ++k) r.add(FPts[k], FPiece[k == 0 ? 1 : k]);
    r.add(p, FPiece[i + 1]);
    return r;
}
