// The drawing check and its shared queries (see the header).
#include "geometry/uDrawingChecks.h"

#include "geometry/uNearbySearch.h"
#include "model/UKorvel_geometry.h"
#include "model/uEllipseGeometry.h"
#include "model/uKVIntersections.h"
#include "platform/ParallelRanges.h"
#include "texts/uMultiLang.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace {

// Limits of the check, exact decimals compared in double with distances of
// single points, a distance within the rounding of the singles counting as
// the limit (as the tolerance routines of the shape model do).
constexpr double kJoin = 0.05;        // ends this close are joined
constexpr double kGapLimit = 0.2;     // a gap is above kJoin and at most this
constexpr double kBridgeEnd = 0.008;  // a bridging shape's ends lie this close
constexpr double kTInside = 0.001;    // a T-junction foot keeps this far inside (as a parameter)
constexpr double kNotFound = 1e30;
// Buckets are a little wider than the limits they stand in for, so that no
// candidate the exact test would accept is left out by rounding.
constexpr double kBucketSlack = 1e-3;
// Coordinates (and arc radii) up to this size keep the single-precision
// slack of the distance tests below kBucketSlack.
constexpr float kPlainSlackExtent = 4096.0f;

// The bucket slack for a drawing whose coordinates reach `extent`: above the
// rounding slack of the exact tests at that size.
double bucketSlackFor(float extent) {
    if (extent <= kPlainSlackExtent) return kBucketSlack;
    return std::max(kBucketSlack, 2.0 * coordinateSlack({extent}));
}

// The largest magnitude among the values the check reads of a shape (ends;
// centre and radii of an arc); not finite when one is not.
float checkedExtentOf(const TKV_Path& s) {
    float e = std::max({std::fabs(s.FStartPt.X), std::fabs(s.FStartPt.Y), std::fabs(s.FEndPt.X), std::fabs(s.FEndPt.Y)});
    if (s.FShapeType == ShapeTypes::Arc)
        e = std::max({e, std::fabs(s.FCenter.X), std::fabs(s.FCenter.Y), std::fabs(s.FWidth), std::fabs(s.FHeight)});
    for (float v : {s.FStartPt.X, s.FStartPt.Y, s.FEndPt.X, s.FEndPt.Y})
        if (!std::isfinite(v)) return std::numeric_limits<float>::infinity();
    return std::isfinite(e) ? e : std::numeric_limits<float>::infinity();
}

bool isLAB(const TKV_Path* s) {
    return s && (s->FShapeType == ShapeTypes::Line || s->FShapeType == ShapeTypes::Arc ||
                 s->FShapeType == ShapeTypes::Bezier);
}

TPointF midpoint(TPointF a, TPointF b) {
    return {static_cast<float>((double(a.X) + b.X) / 2.0), static_cast<float>((double(a.Y) + b.Y) / 2.0)};
}

bool within(TPointF a, TPointF b, double limit) { return isDistanceAtMost(a, b, limit); }

bool nearEitherEnd(TPointF p, const TKV_Path& s) { return isWithinJoinDistance(p, s.FStartPt) || isWithinJoinDistance(p, s.FEndPt); }

// The point of segment a-b nearest to e (parameter clamped to 0 ... 1); a
// segment of no length gives a.
TPointF closestPointOnSegment(TPointF e, TPointF a, TPointF b) {
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    const double l2 = dx * dx + dy * dy;
    if (l2 <= 0.0) return a;
    const double t = std::clamp(((double(e.X) - a.X) * dx + (double(e.Y) - a.Y) * dy) / l2, 0.0, 1.0);
    return {static_cast<float>(a.X + t * dx), static_cast<float>(a.Y + t * dy)};
}

// H ("LINE") as a T-junction host of p: the foot inside the line, away from
// its ends, a small gap from p.
bool lineTGapFoot(TPointF p, const TKV_Path& h, TPointF& foot, double& gap) {
    const double dx = double(h.FEndPt.X) - h.FStartPt.X, dy = double(h.FEndPt.Y) - h.FStartPt.Y;
    const double l2 = dx * dx + dy * dy;
    if (l2 <= 0.0) return false;
    const double t = ((double(p.X) - h.FStartPt.X) * dx + (double(p.Y) - h.FStartPt.Y) * dy) / l2;
    if (t <= kTInside || t >= 1.0 - kTInside) return false;
    const TPointF f{static_cast<float>(h.FStartPt.X + t * dx), static_cast<float>(h.FStartPt.Y + t * dy)};
    if (!isSmallGap(p, f) || nearEitherEnd(f, h)) return false;
    foot = f;
    gap = calcDistance(p, f);
    return true;
}

// The distances from an arc's centre between which its curve lies: both its
// radius for a circular arc ((w + h) / 2, as it has always been read); the
// smaller and the larger radius for an elliptic one.
struct TArcReach {
    double Inner = 0.0;
    double Outer = 0.0;
    bool host() const { return Outer > 0.0; }
};
bool isEllipticHost(double w, double h) { return hasEllipseRadii(w, h) && w > 0.0 && h > 0.0; }
TArcReach arcReachOf(double w, double h) {
    if (isEllipticHost(w, h)) return {std::min(w, h), std::max(w, h)};
    const double r = (w + h) / 2.0;
    return {r, r};
}

// H ("ARC") as a T-junction host of p: the foot on the arc itself (radial on
// a circular arc, the nearest point of its own curve on an elliptic one),
// away from its ends, a small gap from the curve.
bool arcTGapFoot(TPointF p, TKV_Path& h, TPointF& foot, double& gap) {
    const TPointF c = h.FCenter; // an arc's stored centre is its centre
    // The gap from the curve, of singles (point, centre, radii) typed as decimals.
    const double slack = coordinateSlack({p.X, p.Y, c.X, c.Y, h.FWidth, h.FHeight});
    TPointF f;
    double g = 0.0;
    if (isEllipticHost(h.FWidth, h.FHeight)) {
        const TVec2D n = ellipseCurveOf(h, true).nearestPoint(toVec2D(p));
        g = std::hypot(double(p.X) - n.x, double(p.Y) - n.y);
        f = toPointF(n);
    } else {
        const double r = (double(h.FWidth) + h.FHeight) / 2.0;
        if (!(r > 0.0)) return false;
        const double vx = double(p.X) - c.X, vy = double(p.Y) - c.Y;
        const double d = std::sqrt(vx * vx + vy * vy);
        if (!(d > 0.0)) return false;
        g = std::fabs(d - r);
        f = {static_cast<float>(c.X + vx * r / d), static_cast<float>(c.Y + vy * r / d)};
    }
    if (!(g > kJoin + slack && g <= kGapLimit + slack)) return false;
    if (!IsPointOnCircularShape(f, h) || nearEitherEnd(f, h)) return false;
    foot = f;
    gap = g;
    return true;
}

// Cheap first tests for the scans over the whole document, made before the
// type and layer tests (string and map lookups) they save: a host's foot lies
// on its segment, and a gap end or a foot lies within kGapLimit of the point.
bool outsideGrownBox(TPointF p, TPointF a, TPointF b, double grow) {
    return p.X < std::min<double>(a.X, b.X) - grow || p.X > std::max<double>(a.X, b.X) + grow ||
           p.Y < std::min<double>(a.Y, b.Y) - grow || p.Y > std::max<double>(a.Y, b.Y) + grow;
}
bool farFromCircle(TPointF p, const TKV_Path& h) {
    const TArcReach a = arcReachOf(h.FWidth, h.FHeight);
    const double dx = double(p.X) - h.FCenter.X, dy = double(p.Y) - h.FCenter.Y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (a.Inner == a.Outer) return std::fabs(d - a.Outer) > kGapLimit + kBucketSlack;
    return d - a.Outer > kGapLimit + kBucketSlack || a.Inner - d > kGapLimit + kBucketSlack;
}

// The ids of the boxes filed in the cells of a and of b, ascending, each
// once. A cell's ids are ascending already: the two are merged, not sorted
// (lines heaped on one another fill one cell with thousands).
void linesNear(const TBoxBuckets& buckets, TPointF a, TPointF b, std::vector<int>& out) {
    const std::vector<int>& first = buckets.at(a.X, a.Y);
    const std::vector<int>& second = buckets.at(b.X, b.Y);
    if (&first == &second) {
        out.assign(first.begin(), first.end());
        return;
    }
    out.resize(first.size() + second.size());
    out.erase(std::set_union(first.begin(), first.end(), second.begin(), second.end(), out.begin()), out.end());
}

double deg(double radians) { return radians * 180.0 / std::numbers::pi; }

QString infoText(const TMultiLang& texts, const QString& langID, const char* key, std::vector<TTextArg> args) {
    return texts.formatTranslation(langID, QString::fromLatin1(key), args);
}

// The points of the warnings kept so far, of one kind, in square cells of
// 0.1: a new warning is dropped when a kept one lies within 0.05 of it (in
// the cells around, as TPointBuckets finds them). Unlike TPointBuckets it
// answers between inserts without sorting again, as the filter asks and
// inserts by turns.
class TKeptPoints {
public:
    bool hasNear(TPointF p) const {
        if (!std::isfinite(p.X) || !std::isfinite(p.Y) || FPoints.empty()) return false;
        const std::int64_t cx = cellOf(p.X), cy = cellOf(p.Y);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (int k = FSlots[slotOf(keyOf(cx + dx, cy + dy))].Head; k >= 0; k = FPoints[std::size_t(k)].Next)
                    if (isWithinJoinDistance(FPoints[std::size_t(k)].P, p)) return true;
        return false;
    }
    void insert(TPointF p) {
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;
        if (2 * (FUsed + 1) > FSlots.size()) grow();
        const std::int64_t key = keyOf(cellOf(p.X), cellOf(p.Y));
        TSlot& slot = FSlots[slotOf(key)];
        if (slot.Head < 0) {
            slot.Key = key;
            ++FUsed;
        }
        FPoints.push_back({p, slot.Head});
        slot.Head = int(FPoints.size() - 1);
    }

private:
    static constexpr double kCellSize = 0.1;
    static std::int64_t cellOf(double v) {
        return static_cast<std::int64_t>(std::clamp(std::floor(v / kCellSize), -1.0e9, 1.0e9));
    }
    static std::int64_t keyOf(std::int64_t cx, std::int64_t cy) { return (cx << 32) ^ (cy & 0xFFFFFFFF); }
    // The points of a cell in a chain (newest first); the cells in an open
    // table of linear probing, half empty at least: a few thousand warnings
    // cost no allocation each.
    struct TPoint {
        TPointF P;
        int Next;
    };
    struct TSlot {
        std::int64_t Key = 0;
        int Head = -1;
    };
    // The slot of the cell, or the empty one where it would go.
    std::size_t slotOf(std::int64_t key) const {
        std::uint64_t h = std::uint64_t(key) * 0x9E3779B97F4A7C15ull;
        const std::size_t mask = FSlots.size() - 1;
        for (std::size_t i = std::size_t(h >> 20) & mask;; i = (i + 1) & mask)
            if (FSlots[i].Head < 0 || FSlots[i].Key == key) return i;
    }
    void grow() {
        std::vector<TSlot> old(std::max<std::size_t>(64, FSlots.size() * 2));
        old.swap(FSlots);
        for (const TSlot& s : old)
            if (s.Head >= 0) FSlots[slotOf(s.Key)] = s;
    }
    std::vector<TSlot> FSlots;
    std::vector<TPoint> FPoints;
    std::size_t FUsed = 0;
};

// The warning list with its "same kind within 0.05" filter.
class TWarningCollector {
public:
    TWarningCollector(const TMultiLang& texts, const QString& langID) : FTexts(texts), FLangID(langID) {}

    // Info is only formatted for a warning that is kept.
    template <typename MakeInfo>
    void add(TLintKind kind, TPointF point, MakeInfo makeInfo) {
        TKeptPoints& kept = FKept[static_cast<std::size_t>(kind)];
        if (kept.hasNear(point)) return;
        kept.insert(point);
        FWarnings.push_back({point, kind, makeInfo(FTexts, FLangID)});
    }

    std::vector<TLintWarning> take() { return std::move(FWarnings); }

private:
    const TMultiLang& FTexts;
    const QString& FLangID;
    std::array<TKeptPoints, 4> FKept;
    std::vector<TLintWarning> FWarnings;
};

// The visible shape of the type, other than aShape, whose foot lies nearest
// (footOf: its foot and gap from the point, or false); a shape is passed over
// cheaply before the type and visibility are asked (skip).
template <class Skip, class FootOf>
TKV_Path* nearestTGapHost(const TShapeList& document, const TKV_Path* aShape, const QString& type, TPointF& aFoot,
                          Skip skip, FootOf footOf) {
    double best = kNotFound;
    TKV_Path* host = nullptr;
    for (TKV_Path* h : document) {
        if (h == aShape || skip(*h)) continue;
        if (h->FShapeType != type || !isVisibleOutlineShape(document, h)) continue;
        TPointF foot;
        double gap;
        if (footOf(*h, foot, gap) && gap < best) {
            best = gap;
            host = h;
            aFoot = foot;
        }
    }
    return host;
}

} // namespace

// ---- Predicates and queries -----------------------------------------------------------

bool isVisibleOutlineShape(const TShapeList& document, const TKV_Path* aShape) {
    if (!aShape) return false;
    const QString& type = aShape->FShapeType;
    if (type == ShapeTypes::StitchHole || type == ShapeTypes::Other || type == ShapeTypes::Text) return false;
    if (aShape->FIsDimensionLine) return false;
    return document.GetlayerVisible(aShape->FLayerID);
}

bool isLineArcOrBezier(const TKV_Path* aShape) { return isLAB(aShape); }

float calcLineAngleDeg(const TKV_Path& aLine) {
    return static_cast<float>(deg(std::atan2(double(aLine.FEndPt.Y) - aLine.FStartPt.Y,
                                             double(aLine.FEndPt.X) - aLine.FStartPt.X)));
}

bool findNearestGapEnd(const TShapeList& document, const TKV_Path* aShape, TPointF aPoint, TKV_Path*& aOther,
                       TPointF& aEnd) {
    double best = kNotFound;
    bool found = false;
    for (TKV_Path* o : document) {
        if (o == aShape) continue;
        if (!isSmallGap(aPoint, o->FStartPt) && !isSmallGap(aPoint, o->FEndPt)) continue;
        if (!isVisibleOutlineShape(document, o)) continue;
        for (TPointF e : {o->FStartPt, o->FEndPt}) {
            if (!isSmallGap(aPoint, e)) continue;
            const double d = calcDistance(aPoint, e);
            if (d < best) {
                best = d;
                aOther = o;
                aEnd = e;
                found = true;
            }
        }
    }
    return found;
}

TKV_Path* findLineTGapHost(const TShapeList& document, TPointF aPoint, const TKV_Path* aShape, TPointF& aFoot) {
    return nearestTGapHost(
        document, aShape, ShapeTypes::Line, aFoot,
        [&](const TKV_Path& h) { return outsideGrownBox(aPoint, h.FStartPt, h.FEndPt, kGapLimit + kBucketSlack); },
        [&](TKV_Path& h, TPointF& foot, double& gap) { return lineTGapFoot(aPoint, h, foot, gap); });
}

TKV_Path* findArcTGapHost(const TShapeList& document, TPointF aPoint, const TKV_Path* aShape, TPointF& aFoot) {
    return nearestTGapHost(
        document, aShape, ShapeTypes::Arc, aFoot, [&](const TKV_Path& h) { return farFromCircle(aPoint, h); },
        [&](TKV_Path& h, TPointF& foot, double& gap) { return arcTGapFoot(aPoint, h, foot, gap); });
}

bool shapeHasIssues(const TShapeList& document, const TIntersections& intersections, const TKV_Path* aShape) {
    if (!isVisibleOutlineShape(document, aShape)) return false;
    const TKV_Path& s = *aShape;
    const bool isLine = s.FShapeType == ShapeTypes::Line;
    // Free-angle lines count here: the fix straightens them too.
    if (isLine && isLineNearlyAxisAligned(s.FStartPt, s.FEndPt)) return true;

    for (TPointF p : {s.FStartPt, s.FEndPt}) {
        TKV_Path* other = nullptr;
        TPointF end;
        if (findNearestGapEnd(document, aShape, p, other, end) &&
            (isLAB(aShape) || other->FShapeType == ShapeTypes::Line))
            return true;
    }

    if (isLine) {
        for (const TIntersection* r : intersections) {
            if (!r->FIsCrossing || !r->FPath1 || !r->FPath2) continue;
            const TKV_Path* o = nullptr;
            if (r->FPath1 == aShape) o = r->FPath2;
            else if (r->FPath2 == aShape) o = r->FPath1;
            else continue;
            if (!isVisibleOutlineShape(document, o) || o->FShapeType != ShapeTypes::Line) continue;
            if (nearEitherEnd(r->FPoint, s) && nearEitherEnd(r->FPoint, *o)) return true;
        }
    }

    if (isLAB(aShape)) {
        TPointF foot;
        for (TPointF p : {s.FStartPt, s.FEndPt})
            if (findLineTGapHost(document, p, aShape, foot)) return true;
        for (TPointF p : {s.FStartPt, s.FEndPt})
            if (findArcTGapHost(document, p, aShape, foot)) return true;
    }
    return false;
}

// ---- The check ------------------------------------------------------------------------

std::vector<TLintWarning> calcLintWarnings(const TShapeList& document, const TIntersections& intersections,
                                           const TMultiLang& texts, const QString& langID) {
    TWarningCollector out(texts, langID);

    std::vector<TKV_Path*> shapes; // the checked shapes, in document order
    float extent = 0.0f;
    for (TKV_Path* s : document)
        if (isVisibleOutlineShape(document, s)) {
            shapes.push_back(s);
            extent = std::max(extent, checkedExtentOf(*s));
        }
    const int n = static_cast<int>(shapes.size());
    // Far out, single-precision rounding reaches beyond the plain slack.
    const double slack = std::isfinite(extent) ? bucketSlackFor(extent) : kBucketSlack;

    // Off-axis lines (distance-marking lines are drawn at any angle on purpose).
    for (TKV_Path* s : shapes) {
        if (s->FShapeType != ShapeTypes::Line || s->FIsFreeAngle) continue;
        if (!isLineNearlyAxisAligned(s->FStartPt, s->FEndPt)) continue;
        const float angle = calcLineAngleDeg(*s);
        out.add(lkAxis, midpoint(s->FStartPt, s->FEndPt), [&](const TMultiLang& t, const QString& lang) {
            return infoText(t, lang, "lintInfoAxis",
                            {double(calcAxisDeviation(angle)), double(s->FStartPt.X), double(s->FStartPt.Y),
                             double(s->FEndPt.X), double(s->FEndPt.Y)});
        });
    }

    // Gaps between end points. Every pair of ends within the gap limit is
    // found through the buckets, then handled in the order of a scan over
    // pairs of shapes (earlier shape, later shape, start before end), which
    // decides which of several nearby warnings stays.
    {
        auto endOf = [&](int id) { return (id & 1) ? shapes[id >> 1]->FEndPt : shapes[id >> 1]->FStartPt; };
        TPointBuckets ends(kGapLimit + slack);
        TPointBuckets starts(kGapLimit + slack); // of every checked shape: the bridges
        for (int i = 0; i < n; ++i) {
            starts.insert(i, shapes[i]->FStartPt);
            if (!isLAB(shapes[i])) continue;
            ends.insert(2 * i, shapes[i]->FStartPt);
            ends.insert(2 * i + 1, shapes[i]->FEndPt);
        }
        struct Pair {
            int a, b; // end ids; a's shape comes first
            bool operator<(const Pair& o) const {
                const int sa = a >> 1, sb = b >> 1, osa = o.a >> 1, osb = o.b >> 1;
                if (sa != osa) return sa < osa;
                if (sb != osb) return sb < osb;
                if ((a & 1) != (o.a & 1)) return (a & 1) < (o.a & 1);
                return (b & 1) < (o.b & 1);
            }
        };
        std::vector<Pair> pairs;
        std::vector<int> near;
        for (int i = 0; i < n; ++i) {
            if (!isLAB(shapes[i])) continue;
            for (int k = 0; k < 2; ++k) {
                const int a = 2 * i + k;
                const TPointF pa = endOf(a);
                ends.candidates(pa, near);
                for (int b : near)
                    if ((b >> 1) > i && isSmallGap(pa, endOf(b))) pairs.push_back({a, b});
            }
        }
        std::sort(pairs.begin(), pairs.end());

        // A short shape whose ends lie on both ends already joins them.
        std::vector<int> bridges;
        auto joins = [&](TPointF from, TPointF to) {
            starts.candidates(from, bridges);
            for (int i : bridges)
                if (within(shapes[i]->FStartPt, from, kBridgeEnd) && within(shapes[i]->FEndPt, to, kBridgeEnd))
                    return true;
            return false;
        };
        auto isGapBridged = [&](TPointF a, TPointF b) { return joins(a, b) || joins(b, a); };
        for (const Pair& p : pairs) {
            const TPointF a = endOf(p.a), b = endOf(p.b);
            if (isGapBridged(a, b)) continue;
            out.add(lkGap, midpoint(a, b), [&](const TMultiLang& t, const QString& lang) {
                return infoText(t, lang, "lintInfoGap",
                                {double(calcDistance(a, b)), double(a.X), double(a.Y), double(b.X), double(b.Y)});
            });
        }
    }

    // Ends that should meet but are recorded as a crossing.
    for (const TIntersection* r : intersections) {
        if (!r->FIsCrossing || !r->FPath1 || !r->FPath2) continue;
        // The geometric tests first: they are cheap and rarely pass.
        if (!nearEitherEnd(r->FPoint, *r->FPath1) || !nearEitherEnd(r->FPoint, *r->FPath2)) continue;
        if (!isVisibleOutlineShape(document, r->FPath1) || !isVisibleOutlineShape(document, r->FPath2)) continue;
        const TPointF q = r->FPoint;
        out.add(lkOverlap, q, [&](const TMultiLang& t, const QString& lang) {
            return infoText(t, lang, "lintInfoOverlap", {double(q.X), double(q.Y)});
        });
    }

    // T-junction gaps: ends near the middle of a line, then of an arc.
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::vector<int> lineOf, arcOf;              // bucket id -> index in shapes
        std::vector<TBoxBuckets::Box> lineBoxes, arcBoxes;
        const double grow = kGapLimit + slack;
        for (int i = 0; i < n; ++i) {
            const TKV_Path* s = shapes[i];
            if (s->FShapeType == ShapeTypes::Line) {
                lineOf.push_back(i);
                lineBoxes.push_back({std::min<double>(s->FStartPt.X, s->FEndPt.X) - grow,
                                     std::min<double>(s->FStartPt.Y, s->FEndPt.Y) - grow,
                                     std::max<double>(s->FStartPt.X, s->FEndPt.X) + grow,
                                     std::max<double>(s->FStartPt.Y, s->FEndPt.Y) + grow});
            } else if (s->FShapeType == ShapeTypes::Arc) {
                arcOf.push_back(i);
                const double r = arcReachOf(s->FWidth, s->FHeight).Outer;
                if (r > 0.0)
                    arcBoxes.push_back({s->FCenter.X - r - grow, s->FCenter.Y - r - grow, s->FCenter.X + r + grow,
                                        s->FCenter.Y + r + grow});
                else
                    arcBoxes.push_back({nan, nan, nan, nan}); // never a host
            }
        }
        const TBoxBuckets lineBuckets(lineBoxes);
        const TBoxBuckets arcBuckets(arcBoxes);

        std::vector<int> candidates;
        for (int i = 0; i < n; ++i) {
            TKV_Path* s = shapes[i];
            if (!isLAB(s)) continue;
            const std::array<TPointF, 2> endPoints{s->FStartPt, s->FEndPt};

            candidates.clear();
            linesNear(lineBuckets, endPoints[0], endPoints[1], candidates);
            for (int c : candidates) {
                const TKV_Path* l = shapes[lineOf[c]];
                if (l == s) continue;
                // Only a first test: an end within the gap limit of the line
                // lies in this box, which is grown a little more so that an
                // end typed exactly the limit away is not lost to rounding.
                const double reach = kGapLimit + slack;
                const double left = std::min<double>(l->FStartPt.X, l->FEndPt.X) - reach;
                const double right = std::max<double>(l->FStartPt.X, l->FEndPt.X) + reach;
                const double top = std::min<double>(l->FStartPt.Y, l->FEndPt.Y) - reach;
                const double bottom = std::max<double>(l->FStartPt.Y, l->FEndPt.Y) + reach;
                for (TPointF e : endPoints) {
                    if (e.X < left || e.X > right || e.Y < top || e.Y > bottom) continue;
                    const TPointF f = closestPointOnSegment(e, l->FStartPt, l->FEndPt);
                    if (!isSmallGap(e, f) || nearEitherEnd(f, *l)) continue;
                    out.add(lkTGap, f, [&](const TMultiLang& t, const QString& lang) {
                        return infoText(t, lang, "lintInfoTGap", {double(calcDistance(e, f)), double(e.X), double(e.Y)});
                    });
                }
            }

            for (TPointF e : endPoints) {
                // findArcTGapHost over the arcs whose grown box holds e, in document order.
                double best = kNotFound;
                TPointF bestFoot;
                for (int c : arcBuckets.at(e.X, e.Y)) {
                    TKV_Path* h = shapes[arcOf[c]];
                    if (h == s) continue;
                    TPointF foot;
                    double gap;
                    if (arcTGapFoot(e, *h, foot, gap) && gap < best) {
                        best = gap;
                        bestFoot = foot;
                    }
                }
                if (best == kNotFound) continue;
                out.add(lkTGap, bestFoot, [&](const TMultiLang& t, const QString& lang) {
                    return infoText(t, lang, "lintInfoTGap",
                                    {double(calcDistance(e, bestFoot)), double(e.X), double(e.Y)});
                });
            }
        }
    }

    return out.take();
}

// ---- The check kept up to date ---------------------------------------------------------

namespace {

// A drawing reaching farther than this (or not finite) is checked in full
// every time; below, the buckets' slack grows with the coordinates.
constexpr float kUpkeepExtent = 1.0e7f;
// What a shape's end may reach, with room to spare: a gap, a bridge, the
// box of a T-junction host (plus the run's bucket slack).
constexpr double kReach = kGapLimit + 0.05;
// More changed shapes than this are checked in full.
constexpr int kMaxChangedShapes = 64;

enum TCheckedType : std::uint32_t { ctOther, ctLine, ctArc, ctBezier };

// The fields of a checked shape the check reads; compared bit for bit. The
// fields a type does not use stay 0.
struct TCheckedKey {
    std::uint32_t Type = ctOther;
    std::uint32_t FreeAngle = 0;
    float SX = 0, SY = 0, EX = 0, EY = 0;
    float CX = 0, CY = 0, W = 0, H = 0, Sweep = 0;

    bool operator==(const TCheckedKey& o) const { return std::memcmp(this, &o, sizeof(TCheckedKey)) == 0; }
    bool isLAB() const { return Type != ctOther; }
    TPointF start() const { return {SX, SY}; }
    TPointF end() const { return {EX, EY}; }
};
static_assert(sizeof(TCheckedKey) == 11 * 4, "compared with memcmp: no padding");

// The type is t: most shapes share the text of the type's constant, which
// settles it without comparing characters.
bool isType(const QString& t, const QString& type) {
    return t.size() == type.size() && (t.constData() == type.constData() || t == type);
}

// Whether the shape's kind is checked at all (isVisibleOutlineShape without
// the layer).
bool isCheckedKind(const TKV_Path& s) {
    const QString& t = s.FShapeType;
    return !(isType(t, ShapeTypes::StitchHole) || isType(t, ShapeTypes::Other) || isType(t, ShapeTypes::Text) ||
             s.FIsDimensionLine);
}

TCheckedKey checkedKeyOf(const TKV_Path& s) {
    TCheckedKey k;
    if (isType(s.FShapeType, ShapeTypes::Line)) k.Type = ctLine;
    else if (isType(s.FShapeType, ShapeTypes::Arc)) k.Type = ctArc;
    else if (isType(s.FShapeType, ShapeTypes::Bezier)) k.Type = ctBezier;
    k.SX = s.FStartPt.X, k.SY = s.FStartPt.Y, k.EX = s.FEndPt.X, k.EY = s.FEndPt.Y;
    if (k.Type == ctLine) k.FreeAngle = s.FIsFreeAngle ? 1 : 0;
    if (k.Type == ctArc) {
        k.CX = s.FCenter.X, k.CY = s.FCenter.Y, k.W = s.FWidth, k.H = s.FHeight, k.Sweep = s.FSweepAngle;
    }
    return k;
}

// The largest magnitude of the key's values; not finite when one is not.
float extentOf(const TCheckedKey& k) {
    float e = 0.0f;
    for (float v : {k.SX, k.SY, k.EX, k.EY, k.CX, k.CY, k.W, k.H}) {
        if (!std::isfinite(v)) return std::numeric_limits<float>::infinity();
        e = std::max(e, std::fabs(v));
    }
    return e;
}

// A candidate warning and the values of its Info; the text is made once,
// when the filter first keeps it.
struct TLintCandidate {
    TPointF Point;
    std::array<double, 5> Args{};
    int ArgCount = 0;
    QString Info;
    bool HasInfo = false;
};

const char* infoKeyOf(TLintKind kind) {
    switch (kind) {
    case lkGap: return "lintInfoGap";
    case lkAxis: return "lintInfoAxis";
    case lkOverlap: return "lintInfoOverlap";
    case lkTGap: return "lintInfoTGap";
    }
    return "";
}

// What the check found for one shape: its off-axis warning, its gaps to the
// shapes after it, its T-junction gaps, each in the order of calcLintWarnings.
struct TShapeFindings {
    std::vector<TLintCandidate> Axis;
    std::vector<TLintCandidate> Gaps;
    std::vector<TLintCandidate> TGaps;
    bool empty() const { return Axis.empty() && Gaps.empty() && TGaps.empty(); }
};

// The findings of the shapes that have any, in slots that a shape keeps from
// run to run: most shapes have none, and a run walks every shape's entry.
class TFindingsPool {
public:
    int store(TShapeFindings&& f) {
        if (f.empty()) return -1;
        if (FFree.empty()) {
            FSlots.push_back(std::move(f));
            return int(FSlots.size()) - 1;
        }
        const int slot = FFree.back();
        FFree.pop_back();
        FSlots[std::size_t(slot)] = std::move(f);
        return slot;
    }
    void release(int slot) {
        if (slot < 0) return;
        FSlots[std::size_t(slot)] = {};
        FFree.push_back(slot);
    }
    TShapeFindings* at(int slot) { return slot < 0 ? nullptr : &FSlots[std::size_t(slot)]; }
    void clear() {
        FSlots.clear();
        FFree.clear();
    }

private:
    std::vector<TShapeFindings> FSlots;
    std::vector<int> FFree;
};

struct TCheckedShape {
    TKV_Path* Shape = nullptr;  // a key for matching runs; read only during the run that found it
    TCheckedKey Key;
    int Findings = -1;  // its slot in the pool, -1 for none
};

using TCheckedShapes = std::vector<TCheckedShape>;

struct THostBox {
    double Left, Top, Right, Bottom;
    int Index;
};

// Where the candidates of a re-check come from: every end, start, line and
// arc of the checked shapes, walked with a cheap box test first. Used for a
// few shapes; the full check uses TFullSource's buckets instead.
class TScanSource {
public:
    // Only the shapes marked in queried are asked about: what lies beyond
    // the reach of their ends is left out from the start.
    TScanSource(const TCheckedShapes& shapes, double slack, const std::vector<char>& queried)
        : FSlack(slack), FReach(kReach + slack) {
        // The points the queries are about: the ends of the shapes asked about.
        std::vector<TPointF> q;
        double left = std::numeric_limits<double>::infinity(), top = left, right = -left, bottom = -left;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const TCheckedKey& k = shapes[i].Key;
            if (!queried[i] || !k.isLAB()) continue;
            for (TPointF p : {k.start(), k.end()}) {
                q.push_back(p);
                left = std::min(left, double(p.X)), right = std::max(right, double(p.X));
                top = std::min(top, double(p.Y)), bottom = std::max(bottom, double(p.Y));
            }
        }
        // Within `by` of a query point (a start may be asked about at an end a
        // reach away from one).
        auto nearQuery = [&](double x, double y, double by) {
            if (x < left - by || x > right + by || y < top - by || y > bottom + by) return false;
            for (TPointF p : q)
                if (std::fabs(x - p.X) <= by && std::fabs(y - p.Y) <= by) return true;
            return false;
        };
        auto holdsQuery = [&](const THostBox& h) {
            if (h.Right < left || h.Left > right || h.Bottom < top || h.Top > bottom) return false;
            for (TPointF p : q)
                if (holds(h, p)) return true;
            return false;
        };
        const double grow = kGapLimit + slack;
        auto lineBox = [&](const TCheckedKey& k, int i) {
            return THostBox{std::min<double>(k.SX, k.EX) - grow, std::min<double>(k.SY, k.EY) - grow,
                            std::max<double>(k.SX, k.EX) + grow, std::max<double>(k.SY, k.EY) + grow, i};
        };
        auto arcBox = [&](const TCheckedKey& k, int i) {
            const double r = arcReachOf(k.W, k.H).Outer;
            return THostBox{k.CX - r - FReach, k.CY - r - FReach, k.CX + r + FReach, k.CY + r + FReach, i};
        };
        // Which lists each shape joins is told in ranges at once; the lists
        // are filled in shape order after.
        enum : char { kStart = 1, kEndStart = 2, kEndEnd = 4, kHost = 8 };
        const std::vector<char> joins = flagEachInParallel(shapes.size(), kMinItemsPerRange, [&](std::size_t i) {
            const TCheckedKey& k = shapes[i].Key;
            char j = nearQuery(k.SX, k.SY, 2.0 * FReach) ? kStart : 0;
            if (!k.isLAB()) return j;
            if (nearQuery(k.SX, k.SY, FReach)) j |= kEndStart;
            if (nearQuery(k.EX, k.EY, FReach)) j |= kEndEnd;
            if (k.Type == ctLine && holdsQuery(lineBox(k, int(i)))) j |= kHost;
            if (k.Type == ctArc && arcReachOf(k.W, k.H).host() && holdsQuery(arcBox(k, int(i)))) j |= kHost;
            return j;
        });
        for (int i = 0; i < int(shapes.size()); ++i) {
            const char j = joins[std::size_t(i)];
            if (!j) continue;
            const TCheckedKey& k = shapes[std::size_t(i)].Key;
            if (j & kStart) FStarts.push_back({k.SX, k.SY, i});
            if (j & kEndStart) FEnds.push_back({k.SX, k.SY, 2 * i});
            if (j & kEndEnd) FEnds.push_back({k.EX, k.EY, 2 * i + 1});
            if (j & kHost) {
                if (k.Type == ctLine) FLines.push_back(lineBox(k, i));
                else FArcs.push_back(arcBox(k, i));
            }
        }
    }
    double slack() const { return FSlack; }
    // End ids (2 * index + 0 for the start, + 1 for the end) of the lines,
    // arcs and curves whose end may lie a small gap from p.
    void ends(TPointF p, std::vector<int>& out) const { near(FEnds, p, out); }
    // Indices of the shapes whose start may lie near p.
    void starts(TPointF p, std::vector<int>& out) const { near(FStarts, p, out); }
    // Indices of the lines whose grown box may hold a or b, ascending.
    void lines(TPointF a, TPointF b, std::vector<int>& out) const {
        out.clear();
        for (const THostBox& h : FLines)
            if (holds(h, a) || holds(h, b)) out.push_back(h.Index);
    }
    // Indices of the arcs whose circle may lie a small gap from p, ascending.
    void arcs(TPointF p, std::vector<int>& out) const {
        out.clear();
        for (const THostBox& h : FArcs)
            if (holds(h, p)) out.push_back(h.Index);
    }

private:
    struct TEndRef {
        float X, Y;
        int Id;
    };
    void near(const std::vector<TEndRef>& refs, TPointF p, std::vector<int>& out) const {
        out.clear();
        for (const TEndRef& r : refs)
            if (std::fabs(double(r.X) - p.X) <= FReach && std::fabs(double(r.Y) - p.Y) <= FReach) out.push_back(r.Id);
    }
    static bool holds(const THostBox& h, TPointF p) {
        return p.X >= h.Left && p.X <= h.Right && p.Y >= h.Top && p.Y <= h.Bottom;
    }
    double FSlack, FReach;
    std::vector<TEndRef> FEnds, FStarts;
    std::vector<THostBox> FLines, FArcs;
};

// The buckets of calcLintWarnings over all checked shapes.
class TFullSource {
public:
    TFullSource(const TCheckedShapes& shapes, double slack)
        : FSlack(slack), FEnds(kGapLimit + slack), FStarts(kGapLimit + slack) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double grow = kGapLimit + slack;
        std::vector<TBoxBuckets::Box> lineBoxes, arcBoxes;
        for (int i = 0; i < int(shapes.size()); ++i) {
            const TCheckedKey& k = shapes[std::size_t(i)].Key;
            FStarts.insert(i, k.start());
            if (!k.isLAB()) continue;
            FEnds.insert(2 * i, k.start());
            FEnds.insert(2 * i + 1, k.end());
            if (k.Type == ctLine) {
                FLineOf.push_back(i);
                lineBoxes.push_back({std::min<double>(k.SX, k.EX) - grow, std::min<double>(k.SY, k.EY) - grow,
                                     std::max<double>(k.SX, k.EX) + grow, std::max<double>(k.SY, k.EY) + grow});
            } else if (k.Type == ctArc) {
                FArcOf.push_back(i);
                const double r = arcReachOf(k.W, k.H).Outer;
                if (r > 0.0)
                    arcBoxes.push_back({k.CX - r - grow, k.CY - r - grow, k.CX + r + grow, k.CY + r + grow});
                else
                    arcBoxes.push_back({nan, nan, nan, nan});
            }
        }
        FLineBuckets = std::make_unique<TBoxBuckets>(lineBoxes);
        FArcBuckets = std::make_unique<TBoxBuckets>(arcBoxes);
        // The end buckets sort themselves at their first question: asked now,
        // so that questions from several threads only read them.
        std::vector<int> none;
        FEnds.candidates({0, 0}, none);
        FStarts.candidates({0, 0}, none);
    }
    double slack() const { return FSlack; }
    void ends(TPointF p, std::vector<int>& out) const { FEnds.candidates(p, out); }
    void starts(TPointF p, std::vector<int>& out) const { FStarts.candidates(p, out); }
    void lines(TPointF a, TPointF b, std::vector<int>& out) const {
        out.clear();
        linesNear(*FLineBuckets, a, b, out);
        for (int& c : out) c = FLineOf[std::size_t(c)];
    }
    void arcs(TPointF p, std::vector<int>& out) const {
        const std::vector<int>& cell = FArcBuckets->at(p.X, p.Y);
        out.clear();
        for (int c : cell) out.push_back(FArcOf[std::size_t(c)]);
    }

private:
    double FSlack;
    TPointBuckets FEnds, FStarts;
    std::vector<int> FLineOf, FArcOf;
    std::unique_ptr<TBoxBuckets> FLineBuckets, FArcBuckets;
};

// What calcLintWarnings finds for shapes[i]: steps 3 (off-axis), 4 (gaps with
// the shapes after it) and 6 (T-junction gaps), with the same tests in the same order.
template <class Source>
TShapeFindings findingsOf(const TCheckedShapes& shapes, int i, const Source& source, std::vector<int>& scratch,
                          std::vector<int>& scratch2) {
    const TCheckedShape& me = shapes[std::size_t(i)];
    TShapeFindings out;
    const TCheckedKey& k = me.Key;
    TKV_Path* s = me.Shape;

    if (k.Type == ctLine && !k.FreeAngle && isLineNearlyAxisAligned(k.start(), k.end())) {
        const float angle = calcLineAngleDeg(*s);
        TLintCandidate c;
        c.Point = midpoint(k.start(), k.end());
        c.Args = {double(calcAxisDeviation(angle)), double(k.SX), double(k.SY), double(k.EX), double(k.EY)};
        c.ArgCount = 5;
        out.Axis.push_back(std::move(c));
    }
    if (!k.isLAB()) return out;

    auto endOf = [&](int id) {
        const TCheckedKey& o = shapes[std::size_t(id >> 1)].Key;
        return (id & 1) ? o.end() : o.start();
    };
    // Gaps with the later shapes, ordered as calcLintWarnings sorts its pairs.
    struct Pair {
        int a, b;
    };
    std::vector<Pair> pairs;
    for (int e = 0; e < 2; ++e) {
        const int a = 2 * i + e;
        const TPointF pa = endOf(a);
        source.ends(pa, scratch);
        for (int b : scratch)
            if ((b >> 1) > i && isSmallGap(pa, endOf(b))) pairs.push_back({a, b});
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
        if ((x.b >> 1) != (y.b >> 1)) return (x.b >> 1) < (y.b >> 1);
        if ((x.a & 1) != (y.a & 1)) return (x.a & 1) < (y.a & 1);
        return (x.b & 1) < (y.b & 1);
    });
    auto joins = [&](TPointF from, TPointF to) {
        source.starts(from, scratch2);
        for (int j : scratch2) {
            const TCheckedKey& o = shapes[std::size_t(j)].Key;
            if (within(o.start(), from, kBridgeEnd) && within(o.end(), to, kBridgeEnd)) return true;
        }
        return false;
    };
    for (const Pair& p : pairs) {
        const TPointF a = endOf(p.a), b = endOf(p.b);
        if (joins(a, b) || joins(b, a)) continue;
        TLintCandidate c;
        c.Point = midpoint(a, b);
        c.Args = {double(calcDistance(a, b)), double(a.X), double(a.Y), double(b.X), double(b.Y)};
        c.ArgCount = 5;
        out.Gaps.push_back(std::move(c));
    }

    // T-junction gaps: on lines, then on arcs.
    const std::array<TPointF, 2> endPoints{k.start(), k.end()};
    source.lines(endPoints[0], endPoints[1], scratch);
    const double reach = kGapLimit + source.slack();
    for (int j : scratch) {
        if (j == i) continue;
        const TCheckedKey& l = shapes[std::size_t(j)].Key;
        const double left = std::min<double>(l.SX, l.EX) - reach;
        const double right = std::max<double>(l.SX, l.EX) + reach;
        const double top = std::min<double>(l.SY, l.EY) - reach;
        const double bottom = std::max<double>(l.SY, l.EY) + reach;
        for (TPointF e : endPoints) {
            if (e.X < left || e.X > right || e.Y < top || e.Y > bottom) continue;
            const TPointF f = closestPointOnSegment(e, l.start(), l.end());
            if (!isSmallGap(e, f) || isWithinJoinDistance(f, l.start()) || isWithinJoinDistance(f, l.end())) continue;
            TLintCandidate c;
            c.Point = f;
            c.Args = {double(calcDistance(e, f)), double(e.X), double(e.Y)};
            c.ArgCount = 3;
            out.TGaps.push_back(std::move(c));
        }
    }
    for (TPointF e : endPoints) {
        double best = kNotFound;
        TPointF bestFoot;
        source.arcs(e, scratch);
        for (int j : scratch) {
            if (j == i) continue;
            TPointF foot;
            double gap;
            if (arcTGapFoot(e, *shapes[std::size_t(j)].Shape, foot, gap) && gap < best) {
                best = gap;
                bestFoot = foot;
            }
        }
        if (best == kNotFound) continue;
        TLintCandidate c;
        c.Point = bestFoot;
        c.Args = {double(calcDistance(e, bestFoot)), double(e.X), double(e.Y)};
        c.ArgCount = 3;
        out.TGaps.push_back(std::move(c));
    }
    return out;
}

// The shape's findings, checked afresh, in its slot of the pool.
template <class Source>
void findForShape(TCheckedShapes& shapes, int i, const Source& source, TFindingsPool& pool,
                  std::vector<int>& scratch, std::vector<int>& scratch2) {
    TCheckedShape& me = shapes[std::size_t(i)];
    pool.release(me.Findings);
    me.Findings = pool.store(findingsOf(shapes, i, source, scratch, scratch2));
}

// Every shape's findings afresh, stored in document order into the emptied
// pool. A large drawing's are found in ranges at once: findingsOf reads the
// keys, the source and the hosts' fields only, and each range writes its own
// shapes' results.
void findForEveryShape(TCheckedShapes& shapes, const TFullSource& source, TFindingsPool& pool) {
    // A shape's findings cost some searches of the buckets: far more than a
    // pass's first look, so fewer shapes make a range worth handing over.
    constexpr std::size_t kMinShapesPerRange = 512;
    std::vector<TShapeFindings> found(shapes.size());
    forEachRangeInParallel(shapes.size(), kMinShapesPerRange, [&](std::size_t from, std::size_t to) {
        std::vector<int> scratch, scratch2;
        for (std::size_t i = from; i < to; ++i) found[i] = findingsOf(shapes, int(i), source, scratch, scratch2);
    });
    for (std::size_t i = 0; i < shapes.size(); ++i) shapes[i].Findings = pool.store(std::move(found[i]));
}

// The boxes around a changed shape's fields (as it was, or as it is) within
// which another shape's end may have found, or may now find, something with it.
// The reach of a changed shape: a box, and within it, for a line its
// segment and for an arc its circle, so that only ends that truly lie within
// reach of the line or the circle count (a long line's box holds many ends).
struct TReach {
    TBoxBuckets::Box Box;
    enum { Point, Segment, Circle } Kind = Point;
    TPointF A, B;        // the segment, or the circle's centre (A)
    double Radius = 0;   // the circle's; an elliptic arc's curve lies between
    double Inner = 0;    // Inner and Radius from its centre
    double By = 0;       // how far it reaches
};

void addReachOf(const TCheckedKey& k, double slack, std::vector<TReach>& reaches) {
    const double reach = kReach + slack;
    for (TPointF p : {k.start(), k.end()})
        reaches.push_back({{p.X - reach, p.Y - reach, p.X + reach, p.Y + reach}, TReach::Point, p, p, 0.0, 0.0, reach});
    if (k.Type == ctLine)
        reaches.push_back({{std::min<double>(k.SX, k.EX) - reach, std::min<double>(k.SY, k.EY) - reach,
                            std::max<double>(k.SX, k.EX) + reach, std::max<double>(k.SY, k.EY) + reach},
                           TReach::Segment, k.start(), k.end(), 0.0, 0.0, reach});
    if (k.Type == ctArc) {
        const TArcReach a = arcReachOf(k.W, k.H);
        const double r = std::max(0.0, a.Outer), inner = std::max(0.0, a.Inner);
        reaches.push_back({{k.CX - r - reach, k.CY - r - reach, k.CX + r + reach, k.CY + r + reach},
                           TReach::Circle, {k.CX, k.CY}, {k.CX, k.CY}, r, inner, reach});
    }
}

bool boxHolds(const TBoxBuckets::Box& b, TPointF p) {
    return p.X >= b.Left && p.X <= b.Right && p.Y >= b.Top && p.Y <= b.Bottom;
}

// p lies within the reach (its box first; the segment's and circle's
// distances in double, with room for the rounding of singles).
bool reachHolds(const TReach& r, TPointF p) {
    if (!boxHolds(r.Box, p)) return false;
    const double by = r.By + 1e-3;
    if (r.Kind == TReach::Segment) {
        const double dx = double(r.B.X) - r.A.X, dy = double(r.B.Y) - r.A.Y;
        const double l2 = dx * dx + dy * dy;
        double t = l2 > 0.0 ? ((double(p.X) - r.A.X) * dx + (double(p.Y) - r.A.Y) * dy) / l2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double ex = double(p.X) - (r.A.X + t * dx), ey = double(p.Y) - (r.A.Y + t * dy);
        return std::sqrt(ex * ex + ey * ey) <= by;
    }
    if (r.Kind == TReach::Circle) {
        const double d = std::hypot(double(p.X) - r.A.X, double(p.Y) - r.A.Y);
        if (r.Inner == r.Radius) return std::fabs(d - r.Radius) <= by;
        return d - r.Radius <= by && r.Inner - d <= by;
    }
    return true;
}

// A record of the intersection list that may give an overlap warning: a
// crossing near an end of each of its two shapes (whether both shapes are
// checked is asked at every run).
struct TOverlapRecord {
    std::uint64_t Serial;
    const TIntersection* Record;
};

// Whether a record passes the overlap warning's geometric tests.
bool isOverlapRecord(const TIntersection& r) {
    return r.FIsCrossing && r.FPath1 && r.FPath2 && nearEitherEnd(r.FPoint, *r.FPath1) &&
           nearEitherEnd(r.FPoint, *r.FPath2);
}

// The records that passed the overlap tests at the last run, in list order,
// and which list at which revision that was: its records up to LastSerial
// were looked at.
class TOverlapRecords {
public:
    const std::vector<TOverlapRecord>& records() const { return FRecords; }

    // Brings the records up to date with the list: drops those removed since
    // the last run and looks at those added since, unless `full` or changed
    // (shapes whose ends changed while they kept records, or that came into
    // the check) asks for every record to be looked at again.
    // Cost: O(k log k) in the records added and removed since, plus O(r)
    // when every record is looked at.
    void update(const TIntersections& list, const std::vector<const TKV_Path*>& changed, bool full) {
        std::vector<std::uint64_t> removed;
        if (!full) full = FListIdentity != list.identity() || !list.removedSince(FListRevision, removed);
        const int tail = full ? 0 : list.lowerBoundSerial(FLastSerial + 1);
        if (!full && !changed.empty()) {
            // A changed shape's records must all be new, or looked at again.
            std::unordered_map<const TKV_Path*, int> fresh;
            for (int i = tail; i < list.count(); ++i) {
                const TIntersection& r = *list.items(i);
                if (r.FPath1) ++fresh[r.FPath1];
                if (r.FPath2 && r.FPath2 != r.FPath1) ++fresh[r.FPath2];
            }
            for (const TKV_Path* s : changed) {
                const auto it = fresh.find(s);
                if (list.recordCountOf(s) > (it == fresh.end() ? 0 : it->second)) {
                    full = true;
                    break;
                }
            }
        }
        if (full) {
            FRecords.clear();
        } else if (!removed.empty() && !FRecords.empty()) {
            std::sort(removed.begin(), removed.end());
            std::erase_if(FRecords, [&](const TOverlapRecord& o) {
                return std::binary_search(removed.begin(), removed.end(), o.Serial);
            });
        }
        for (int i = full ? 0 : tail; i < list.count(); ++i)
            if (isOverlapRecord(*list.items(i))) FRecords.push_back({list.serialAt(i), list.items(i)});
        FListIdentity = list.identity();
        FListRevision = list.revision();
        if (!list.isEmpty()) FLastSerial = std::max(FLastSerial, list.serialAt(list.count() - 1));
    }

private:
    std::vector<TOverlapRecord> FRecords;
    std::uint64_t FListIdentity = 0;
    std::uint64_t FListRevision = 0;
    std::uint64_t FLastSerial = 0;
};

// The last shape before shapes[i] with the same checked fields, -1 when none.
// Cost: O(i) comparisons of keys.
int twinBefore(const TCheckedShapes& shapes, int i) {
    const TCheckedKey& key = shapes[std::size_t(i)].Key;
    for (int t = i - 1; t >= 0; --t)
        if (shapes[std::size_t(t)].Key == key) return t;
    return -1;
}

} // namespace

struct TLintUpkeep::TState {
    TCheckedShapes Shapes;  // the checked shapes of the last run, in document order
    TCheckedShapes Spare;   // the list before, emptied: its room serves the next run
    TFindingsPool Pool;
    const TMultiLang* Texts = nullptr;
    QString LangID;
    double Slack = kBucketSlack;  // the buckets' slack of the last run
    TOverlapRecords Overlaps;
};

struct TLintUpkeep::TScratch {
    std::vector<TCheckedKey> Keys;
    std::vector<char> Checked;
    // What the last run read of the shape in each place: the shape, its
    // change count, whether its type is checked at all, and its layer. A
    // shape in the same place with the same count has the same key.
    std::vector<const TKV_Path*> Shapes;
    std::vector<std::uint64_t> Counts;
    std::vector<char> Eligible;
    std::vector<int> Layers;
};

TLintUpkeep::TLintUpkeep() = default;
TLintUpkeep::~TLintUpkeep() = default;

void TLintUpkeep::forget() { FState.reset(); }

std::vector<TLintWarning> TLintUpkeep::update(const TShapeList& document, const TIntersections& intersections,
                                              const TMultiLang& texts, const QString& langID) {
    FLastRun = {};
    // The checked shapes now, with their keys.
    TCheckedShapes now;
    if (FState) now.swap(FState->Spare);
    now.clear();
    now.reserve(std::size_t(document.count()));
    float extent = 0.0f;
    {
        // Every shape is read in ranges at once (the pass waits on memory),
        // and the checked ones taken in document order.
        // (A key is read only where its shape is checked.)
        if (!FScratch) FScratch = std::make_unique<TScratch>();
        TScratch& scratch = *FScratch;
        std::vector<TCheckedKey>& keys = scratch.Keys;
        std::vector<char>& checked = scratch.Checked;
        const std::size_t n = std::size_t(document.count());
        keys.resize(n);
        checked.assign(n, 0);
        scratch.Shapes.resize(n, nullptr);
        scratch.Counts.resize(n, 0);
        scratch.Eligible.resize(n, 0);
        scratch.Layers.resize(n, 0);
        forEachRangeInParallel(n, kMinItemsPerRange, [&](std::size_t from, std::size_t to) {
            int lastLayer = 0;
            bool lastVisible = false, known = false;
            for (std::size_t i = from; i < to; ++i) {
                const TKV_Path& s = *document.items(int(i));
                if (scratch.Shapes[i] != &s || scratch.Counts[i] != s.changeCount()) {
                    scratch.Shapes[i] = &s;
                    scratch.Counts[i] = s.changeCount();
                    const bool eligible = isCheckedKind(s);
                    scratch.Eligible[i] = eligible;
                    scratch.Layers[i] = s.FLayerID;
                    if (eligible) keys[i] = checkedKeyOf(s);
                }
                if (!scratch.Eligible[i]) continue;
                // The layer's visibility, asked once per run of shapes on one layer.
                if (scratch.Layers[i] != lastLayer || !known) {
                    lastLayer = scratch.Layers[i];
                    lastVisible = document.GetlayerVisible(lastLayer);
                    known = true;
                }
                checked[i] = lastVisible;
            }
        });
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!checked[i]) continue;
            TCheckedShape& c = now.emplace_back();
            c.Shape = document.items(int(i));
            c.Key = keys[i];
            extent = std::max(extent, extentOf(c.Key));
        }
    }
    if (!(extent <= kUpkeepExtent)) {
        FState.reset();
        FLastRun.Rechecked = int(now.size());
        return calcLintWarnings(document, intersections, texts, langID);
    }
    const double slack = bucketSlackFor(extent);

    // Which of them changed since the last run, matched by shape: the kept
    // ones must keep their order, as the findings depend on it. Buckets of
    // another slack find other candidates: then everything is checked again.
    bool full = !FState || FState->Texts != &texts || FState->LangID != langID || FState->Slack != slack;
    if (!FState) FState = std::make_unique<TState>();
    TFindingsPool& pool = FState->Pool;
    std::vector<char> recheck(now.size(), 0);
    std::vector<TReach> reach;
    // The shapes that came into the check or whose checked fields changed.
    std::vector<const TKV_Path*> changedShapes;
    bool compared = false;  // every shape was matched with the last run's
    if (!full) {
        TCheckedShapes& before = FState->Shapes;
        std::vector<char> matched(before.size(), 0);
        std::unordered_map<const TKV_Path*, std::size_t> beforeIndex;
        std::size_t next = 0;  // the first earlier shape not passed yet
        int changed = 0;
        int came = -1;  // the shape that came, while it is the only change
        bool skipped = false;  // an earlier shape was passed over (went, or moved)
        for (std::size_t j = 0; j < now.size() && !full; ++j) {
            std::size_t q = before.size();
            // In step, or a few shapes on (the ones between went).
            const std::size_t ahead = std::min(before.size(), next + 4);
            for (std::size_t b = next; b < ahead && q == before.size(); ++b)
                if (before[b].Shape == now[j].Shape) q = b;
            if (q != before.size()) {
                skipped = skipped || q != next;
            } else if (next == before.size() && !skipped) {
                // Every earlier shape is matched: this one came.
            } else {
                skipped = true;
                if (beforeIndex.empty())
                    for (std::size_t b = 0; b < before.size(); ++b) beforeIndex.emplace(before[b].Shape, b);
                const auto it = beforeIndex.find(now[j].Shape);
                if (it != beforeIndex.end()) {
                    if (it->second < next) full = true;  // moved before a shape it followed
                    else q = it->second;
                }
            }
            if (full) break;
            if (q == before.size()) {  // came
                came = changed == 0 ? int(j) : -1;
                recheck[j] = 1;
                addReachOf(now[j].Key, slack, reach);
                changedShapes.push_back(now[j].Shape);
                ++changed;
                continue;
            }
            matched[q] = 1;
            next = q + 1;
            if (before[q].Key == now[j].Key) {
                now[j].Findings = before[q].Findings;
            } else {
                pool.release(before[q].Findings);
                recheck[j] = 1;
                addReachOf(before[q].Key, slack, reach);
                addReachOf(now[j].Key, slack, reach);
                changedShapes.push_back(now[j].Shape);
                ++changed;
            }
        }
        for (std::size_t b = 0; b < before.size() && !full; ++b)
            if (!matched[b]) {  // went
                pool.release(before[b].Findings);
                addReachOf(before[b].Key, slack, reach);
                ++changed;
            }
        compared = !full;
        FLastRun.Changed = changed;
        // A copy of a shape before it: what it would add to the other shapes'
        // findings, its twin gave already, earlier in their order, so that
        // the warnings' filter drops it. They keep their findings; only the
        // twin, whose own ends meet the copy's, is checked again.
        if (!full && changed == 1 && came >= 0) {
            const int twin = twinBefore(now, came);
            if (twin >= 0) {
                reach.clear();
                recheck[std::size_t(twin)] = 1;
            }
        }
        if (changed > kMaxChangedShapes) full = true;
    }
    // The overlap records: up to date from what the list journalled, unless
    // it is not known which shapes changed.
    FState->Overlaps.update(intersections, changedShapes, !compared);

    std::vector<int> scratch, scratch2;
    if (full) {
        pool.clear();
        for (TCheckedShape& c : now) c.Findings = -1;
        findForEveryShape(now, TFullSource(now, slack), pool);
        FLastRun.Rechecked = int(now.size());
    } else {
        // The shapes with an end within reach of a change are checked again too.
        if (!reach.empty()) {
            TBoxBuckets::Box all = reach.front().Box;
            for (const TReach& r : reach) {
                const TBoxBuckets::Box& b = r.Box;
                all.Left = std::min(all.Left, b.Left), all.Top = std::min(all.Top, b.Top);
                all.Right = std::max(all.Right, b.Right), all.Bottom = std::max(all.Bottom, b.Bottom);
            }
            // (Each shape's ends are looked at in ranges at once.)
            forEachRangeInParallel(now.size(), kMinItemsPerRange, [&](std::size_t from, std::size_t to) {
                for (std::size_t j = from; j < to; ++j) {
                    if (recheck[j] || !now[j].Key.isLAB()) continue;
                    for (TPointF e : {now[j].Key.start(), now[j].Key.end()}) {
                        if (!boxHolds(all, e)) continue;
                        for (const TReach& b : reach)
                            if (reachHolds(b, e)) {
                                recheck[j] = 1;
                                break;
                            }
                        if (recheck[j]) break;
                    }
                }
            });
        }
        int count = 0;
        for (char r : recheck) count += r;
        if (count > 0) {
            const TScanSource source(now, slack, recheck);
            for (int i = 0; i < int(now.size()); ++i)
                if (recheck[std::size_t(i)]) findForShape(now, i, source, pool, scratch, scratch2);
        }
        FLastRun.Rechecked = count;
    }
    FLastRun.Full = full;

    // The warnings, kind by kind in the order of calcLintWarnings, through its filter.
    std::array<TKeptPoints, 4> kept;
    std::vector<TLintWarning> warnings;
    auto offer = [&](TLintKind kind, TLintCandidate& c) {
        TKeptPoints& k = kept[std::size_t(kind)];
        if (k.hasNear(c.Point)) return;
        k.insert(c.Point);
        if (!c.HasInfo) {
            c.Info = infoText(texts, langID, infoKeyOf(kind),
                              std::vector<TTextArg>(c.Args.begin(), c.Args.begin() + c.ArgCount));
            c.HasInfo = true;
        }
        warnings.push_back({c.Point, kind, c.Info});
    };
    std::vector<TShapeFindings*> found;  // the shapes' findings in document order
    for (const TCheckedShape& c : now)
        if (TShapeFindings* f = pool.at(c.Findings)) found.push_back(f);
    for (TShapeFindings* f : found)
        for (TLintCandidate& w : f->Axis) offer(lkAxis, w);
    for (TShapeFindings* f : found)
        for (TLintCandidate& w : f->Gaps) offer(lkGap, w);
    for (const TOverlapRecord& o : FState->Overlaps.records()) {
        const TIntersection* r = o.Record;
        if (!isVisibleOutlineShape(document, r->FPath1) || !isVisibleOutlineShape(document, r->FPath2)) continue;
        TLintCandidate c;
        c.Point = r->FPoint;
        c.Args = {double(c.Point.X), double(c.Point.Y)};
        c.ArgCount = 2;
        offer(lkOverlap, c);
    }
    for (TShapeFindings* f : found)
        for (TLintCandidate& w : f->TGaps) offer(lkTGap, w);

    FState->Spare = std::move(FState->Shapes);
    FState->Shapes = std::move(now);
    FState->Texts = &texts;
    FState->LangID = langID;
    FState->Slack = slack;
    return warnings;
}

// ---- What the window shows ------------------------------------------------------------

QString lintHintText(TLintKind aKind, const TMultiLang& texts, const QString& langID) {
    switch (aKind) {
    case lkGap: return texts.getTranslation(langID, QStringLiteral("lintHintGap"));
    case lkAxis: return texts.getTranslation(langID, QStringLiteral("lintHintAxis"));
    case lkOverlap: return texts.getTranslation(langID, QStringLiteral("lintHintOverlap"));
    case lkTGap: return texts.getTranslation(langID, QStringLiteral("lintHintTGap"));
    }
    return {};
}

QString lintKindName(TLintKind aKind) {
    switch (aKind) {
    case lkGap: return QStringLiteral("gap");
    case lkAxis: return QStringLiteral("axis");
    case lkOverlap: return QStringLiteral("overlap");
    case lkTGap: return QStringLiteral("tgap");
    }
    return QStringLiteral("unknown");
}

float nextLintAnimPhase(float aPhase) {
    const float next = aPhase + 1.0f;
    return next > 100000.0f ? 0.0f : next;
}

bool areLintMarkersShown(float aPhase) {
    const double whole = std::trunc(double(aPhase));
    return std::fmod(whole, 2.0) == 0.0;
}

int findLintWarningAt(const std::vector<TLintWarning>& warnings, float scale, TPointF offset, float aX, float aY) {
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        const TPointF p = warnings[i].Point;
        const double sx = double(p.X) * scale + offset.X, sy = double(p.Y) * scale + offset.Y;
        if (std::fabs(sx - aX) <= 14.0 && std::fabs(sy - aY) <= 14.0) return static_cast<int>(i);
    }
    return -1;
}
