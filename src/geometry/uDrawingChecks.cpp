// The drawing check and its shared queries (see the header).
#include "geometry/uDrawingChecks.h"

#include "geometry/uNearbySearch.h"
#include "model/UKorvel_geometry.h"
#include "model/uKVIntersections.h"
#include "texts/uMultiLang.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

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

// H ("ARC") as a T-junction host of p: the radial foot on the arc itself,
// away from its ends, a small gap from the circle.
bool arcTGapFoot(TPointF p, TKV_Path& h, TPointF& foot, double& gap) {
    const double r = (double(h.FWidth) + h.FHeight) / 2.0;
    if (!(r > 0.0)) return false;
    const TPointF c = h.FCenter; // an arc's stored centre is its centre
    const double vx = double(p.X) - c.X, vy = double(p.Y) - c.Y;
    const double d = std::sqrt(vx * vx + vy * vy);
    if (!(d > 0.0)) return false;
    const double g = std::fabs(d - r);
    // The gap from the circle, of singles (point, centre, radii) typed as decimals.
    const double slack = coordinateSlack({p.X, p.Y, c.X, c.Y, h.FWidth, h.FHeight});
    if (!(g > kJoin + slack && g <= kGapLimit + slack)) return false;
    const TPointF f{static_cast<float>(c.X + vx * r / d), static_cast<float>(c.Y + vy * r / d)};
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
    const double r = (double(h.FWidth) + h.FHeight) / 2.0;
    const double dx = double(p.X) - h.FCenter.X, dy = double(p.Y) - h.FCenter.Y;
    return std::fabs(std::sqrt(dx * dx + dy * dy) - r) > kGapLimit + kBucketSlack;
}

double deg(double radians) { return radians * 180.0 / std::numbers::pi; }

QString infoText(const TMultiLang& texts, const QString& langID, const char* key, std::vector<TTextArg> args) {
    return texts.formatTranslation(langID, QString::fromLatin1(key), args);
}

// The warning list with its "same kind within 0.05" filter, bucketed so that
// a drawing with many warnings does not compare each with all before it.
class TWarningCollector {
public:
    TWarningCollector(const TMultiLang& texts, const QString& langID)
        : FTexts(texts), FLangID(langID),
          FBuckets{TPointBuckets(0.1), TPointBuckets(0.1), TPointBuckets(0.1), TPointBuckets(0.1)} {}

    // Info is only formatted for a warning that is kept.
    template <typename MakeInfo>
    void add(TLintKind kind, TPointF point, MakeInfo makeInfo) {
        TPointBuckets& buckets = FBuckets[static_cast<std::size_t>(kind)];
        buckets.candidates(point, FScratch);
        for (int index : FScratch)
            if (isWithinJoinDistance(FWarnings[static_cast<std::size_t>(index)].Point, point)) return;
        buckets.insert(static_cast<int>(FWarnings.size()), point);
        FWarnings.push_back({point, kind, makeInfo(FTexts, FLangID)});
    }

    std::vector<TLintWarning> take() { return std::move(FWarnings); }

private:
    const TMultiLang& FTexts;
    const QString& FLangID;
    std::array<TPointBuckets, 4> FBuckets;
    std::vector<TLintWarning> FWarnings;
    std::vector<int> FScratch;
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
    for (TKV_Path* s : document)
        if (isVisibleOutlineShape(document, s)) shapes.push_back(s);
    const int n = static_cast<int>(shapes.size());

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
        TPointBuckets ends(kGapLimit + kBucketSlack);
        TPointBuckets starts(kGapLimit + kBucketSlack); // of every checked shape: the bridges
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
        if (!isVisibleOutlineShape(document, r->FPath1) || !isVisibleOutlineShape(document, r->FPath2)) continue;
        if (!nearEitherEnd(r->FPoint, *r->FPath1) || !nearEitherEnd(r->FPoint, *r->FPath2)) continue;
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
        const double grow = kGapLimit + kBucketSlack;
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
                const double r = (double(s->FWidth) + s->FHeight) / 2.0;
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
            for (TPointF e : endPoints) {
                const std::vector<int>& cell = lineBuckets.at(e.X, e.Y);
                candidates.insert(candidates.end(), cell.begin(), cell.end());
            }
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            for (int c : candidates) {
                const TKV_Path* l = shapes[lineOf[c]];
                if (l == s) continue;
                // Only a first test: an end within the gap limit of the line
                // lies in this box, which is grown a little more so that an
                // end typed exactly the limit away is not lost to rounding.
                const double reach = kGapLimit + kBucketSlack;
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
