// The intersection list grown as shapes are added (see the header).
#include "geometry/uIntersectionGrowth.h"

#include "model/UKorvel_geometry.h"
#include "model/uEllipseGeometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <unordered_set>

namespace {

// Pairs whose boxes, grown by this much, do not overlap are skipped (as calcIntersectionsOfPath does).
constexpr double kPartnerBoxMargin = 0.2;
// Grid cells of this size (mm) hold the boxes; a box is looked for with this
// margin, wider than the pairing's own, so the grid never misses a partner.
constexpr double kGridCell = 25.0;
constexpr double kGridMargin = kPartnerBoxMargin + 0.3;
// A box over more cells than this (or not finite) is kept apart and tried
// with every shape; a search over more cells walks every indexed shape.
constexpr double kMaxCellsPerBox = 256.0;
// Fewer added shapes than this are taken one by one.
constexpr std::size_t kFewShapes = 48;
// More threads than this gain nothing.
constexpr unsigned kMaxGrowthThreads = 16;
// A true ellipse is met by a root search of a few hundred curve evaluations.
constexpr double kTrueEllipseWeight = 200.0;
// Outlines farther apart than this give no record: the finder's touch gap,
// the contact pass's 0.05 and the box margin, with room for rounding.
constexpr double kCannotMeetGap = 0.3;

bool boxesApart(const TRectF& b1, const TRectF& b2) {
    return double(b1.Left) - kPartnerBoxMargin > double(b2.Right) ||
           double(b2.Left) - kPartnerBoxMargin > double(b1.Right) ||
           double(b1.Top) - kPartnerBoxMargin > double(b2.Bottom) ||
           double(b2.Top) - kPartnerBoxMargin > double(b1.Bottom);
}

// A circle or circular arc as centre and radius; false for every other shape.
bool circleOf(const TKV_Path& s, double& x, double& y, double& r) {
    double k;
    if (s.FShapeType == ShapeTypes::Ellipse) k = 0.5;
    else if (s.FShapeType == ShapeTypes::Arc) k = 1.0;
    else return false;
    if (hasEllipseRadii(s.FWidth, s.FHeight)) return false;
    x = s.FCenter.X;
    y = s.FCenter.Y;
    r = std::fabs(double(s.FWidth) * k);
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(r);
}

} // namespace

double intersectionPairWeight(const TKV_Path& shape) {
    if (shape.FShapeType == ShapeTypes::Bezier) return std::max(1.0, double(shape.FData.count()));
    if ((shape.FShapeType == ShapeTypes::Ellipse || shape.FShapeType == ShapeTypes::Arc) &&
        hasEllipseRadii(shape.FWidth, shape.FHeight))
        return kTrueEllipseWeight;
    return 1.0;
}

bool circlesCannotMeet(const TKV_Path& a, const TKV_Path& b) {
    double ax = 0, ay = 0, ar = 0;
    const bool aCircle = circleOf(a, ax, ay, ar);
    double bx = 0, by = 0, br = 0;
    const bool bCircle = circleOf(b, bx, by, br);
    if (!aCircle && !bCircle) return false;
    if (aCircle && bCircle) {
        const double d = std::hypot(ax - bx, ay - by);
        // Float coordinates carry about 1e-7 of their size.
        const double gap = kCannotMeetGap + 1e-3 * (ar + br) +
                           1e-5 * (std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by) + ar + br);
        return d > ar + br + gap || d < std::fabs(ar - br) - gap;
    }
    const TKV_Path& line = aCircle ? b : a;
    if (line.FShapeType != ShapeTypes::Line) return false;
    const double cx = aCircle ? ax : bx, cy = aCircle ? ay : by, r = aCircle ? ar : br;
    const double px = double(line.FStartPt.X) - cx, py = double(line.FStartPt.Y) - cy;
    const double qx = double(line.FEndPt.X) - cx, qy = double(line.FEndPt.Y) - cy;
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(qx) || !std::isfinite(qy)) return false;
    // The finder takes a segment's points up to 0.8 % of its length beyond
    // its ends, and a touch within 0.05 % of r^2: more than room enough here.
    const double length = std::hypot(qx - px, qy - py);
    const double gap = kCannotMeetGap + 0.01 * length + 1e-3 * r +
                       1e-5 * (std::fabs(cx) + std::fabs(cy) + r + std::fabs(px) + std::fabs(py) + std::fabs(qx) +
                               std::fabs(qy));
    // Wholly inside the circle, away from it.
    if (std::hypot(px, py) < r - gap && std::hypot(qx, qy) < r - gap) return true;
    // The segment's nearest point to the centre lies outside, away from it.
    const double dx = qx - px, dy = qy - py;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? -(px * dx + py * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px + t * dx, py + t * dy) > r + gap;
}

TIntersectionGrowth::TIntersectionGrowth(const TShapeList& document, TIntersections& target,
                                         const TIntersectionUpkeepState& state)
    : FDocument(document), FTarget(target), FState(state) {
    for (TKV_Path* s : document) index(*s);
}

TIntersectionGrowth::TIntersectionGrowth(const TShapeList& document, TIntersections& target,
                                         const TIntersectionUpkeepState& state, TFromEmpty)
    : FDocument(document), FTarget(target), FState(state) {}

TIntersectionGrowth::TIntersectionGrowth(const TShapeList& document, TIntersections& target,
                                         const TIntersectionUpkeepState& state, const std::vector<TKV_Path*>& partners)
    : FDocument(document), FTarget(target), FState(state) {
    for (TKV_Path* s : partners) index(*s);
}

bool TIntersectionGrowth::cellRange(const TRectF& box, double margin, CellRange& range) {
    const double l = std::floor((double(box.Left) - margin) / kGridCell);
    const double r = std::floor((double(box.Right) + margin) / kGridCell);
    const double t = std::floor((double(box.Top) - margin) / kGridCell);
    const double b = std::floor((double(box.Bottom) + margin) / kGridCell);
    if (!std::isfinite(l) || !std::isfinite(r) || !std::isfinite(t) || !std::isfinite(b)) return false;
    if ((r - l + 1.0) * (b - t + 1.0) > kMaxCellsPerBox) return false;
    range = {static_cast<std::int64_t>(l), static_cast<std::int64_t>(r), static_cast<std::int64_t>(t),
             static_cast<std::int64_t>(b)};
    return true;
}

std::uint64_t TIntersectionGrowth::cellKey(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(x) << 32) ^ (static_cast<std::uint64_t>(y) & 0xFFFFFFFFu);
}

void TIntersectionGrowth::index(TKV_Path& shape) {
    // Shapes that take no part are never anyone's partner.
    if (takesNoIntersections(shape)) return;
    const int seq = static_cast<int>(FShapes.size());
    FShapes.push_back(&shape);
    FSeen.push_back(0);
    CellRange range;
    if (!cellRange(shape.getBoundary(false).normalized(), 0.0, range)) {
        FLarge.push_back(seq);
        return;
    }
    for (std::int64_t x = range.Left; x <= range.Right; ++x)
        for (std::int64_t y = range.Top; y <= range.Bottom; ++y) FCells[cellKey(x, y)].push_back(seq);
}

void TIntersectionGrowth::candidatesOf(int seq, const TRectF& box, std::vector<int>& out) {
    // The partners in document order, as the plain scan meets them.
    ++FQuery;
    out.clear();
    auto take = [&](int s) {
        if (s >= seq || FSeen[std::size_t(s)] == FQuery) return;
        FSeen[std::size_t(s)] = FQuery;
        out.push_back(s);
    };
    CellRange range;
    if (cellRange(box, kGridMargin, range)) {
        for (std::int64_t x = range.Left; x <= range.Right; ++x)
            for (std::int64_t y = range.Top; y <= range.Bottom; ++y) {
                const auto it = FCells.find(cellKey(x, y));
                if (it != FCells.end())
                    for (int s : it->second) take(s);
            }
        for (int s : FLarge) take(s);
        std::sort(out.begin(), out.end());
    } else {
        for (int s = 0; s < seq; ++s) out.push_back(s);
    }
}

void TIntersectionGrowth::shapeAdded(TKV_Path& shape) {
    if ((FState.IsShapeDragging || FState.IsBezierEditing) && FState.Deferred && !takesNoIntersections(shape))
        FState.Deferred->push_back(shape.FID);
    if (!FState.IsShapeDragging && !FState.IsBezierEditing && !takesNoIntersections(shape)) {
        const TRectF box1 = shape.getBoundary(false).normalized();
        const bool shapeIndependent = FDocument.GetIsIndependentLayer(shape.FLayerID);
        candidatesOf(int(FShapes.size()), box1, FCandidates);
        std::vector<TPointF> foundPoints;
        for (int seq : FCandidates) {
            TKV_Path* partner = FShapes[std::size_t(seq)];
            if (circlesCannotMeet(shape, *partner)) continue;
            calcIntersectionsWithPartner(FDocument, FTarget, shape, box1, shapeIndependent, partner, foundPoints);
        }
    }
    index(shape);
}

unsigned TIntersectionGrowth::threadCount() {
    return std::min(kMaxGrowthThreads, std::max(1u, std::thread::hardware_concurrency()));
}

// ---- Many shapes at once -------------------------------------------------------------------

namespace {

// What decides a shape's records with any partner: its kind, layer, points,
// measures and box, compared bit by bit.
struct TContentWords {
    std::vector<std::uint32_t> Words;
};

void addWord(std::vector<std::uint32_t>& w, float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    w.push_back(u);
}

void addPoint(std::vector<std::uint32_t>& w, TPointF p) {
    addWord(w, p.X);
    addWord(w, p.Y);
}

std::vector<std::uint32_t> contentOf(TKV_Path& s) {
    std::vector<std::uint32_t> w;
    w.reserve(24 + 3 * std::size_t(s.FData.count()));
    for (QChar c : s.FShapeType) w.push_back(c.unicode());
    w.push_back(0xFFFFFFFFu);
    w.push_back(std::uint32_t(s.FLayerID));
    w.push_back((s.FIsDimensionLine ? 1u : 0u) | (s.FIsVerticalLine ? 2u : 0u) | (s.FIsHorizontalLine ? 4u : 0u));
    for (TPointF p : {s.FCenter, s.FStartPt, s.FEndPt, s.FBezierCp1, s.FBezierCp2}) addPoint(w, p);
    for (float v : {s.FRotation, s.FWidth, s.FHeight, s.FSweepAngle, s.FStartAngle, s.FLine_param_a, s.FLine_param_b})
        addWord(w, v);
    const TRectF box = s.getBoundary(false);
    for (float v : {box.Left, box.Top, box.Right, box.Bottom}) addWord(w, v);
    for (const TPathPoint& p : s.FData.points()) {
        w.push_back(std::uint32_t(p.Kind));
        addPoint(w, p.Point);
    }
    return w;
}

std::uint64_t hashWords(const std::vector<std::uint32_t>& w) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t v : w) {
        h ^= v;
        h *= 1099511628211ull;
        h ^= h >> 29;
    }
    return h;
}

// One record of a pair of contents: where, whether a crossing, and which of
// the two is named first.
struct TPairRecord {
    TPointF Point;
    bool Crossing;
    bool LaterFirst;  // FPath1 is the later shape of the pair
};

// The records of the pairs (later of content L, earlier of content E).
struct TPairResult {
    int Later;
    int Earlier;
    std::size_t Offset;  // into the worker's records
    std::size_t Count;
    int Worker;
};

} // namespace

bool TIntersectionGrowth::shapesAdded(const std::vector<TKV_Path*>& shapes, unsigned threads) {
    FRefusal = {};
    FLeftOut.clear();
    if (FState.IsShapeDragging || FState.IsBezierEditing) {
        for (TKV_Path* s : shapes) shapeAdded(*s);
        return true;
    }
    if (threads == 0) threads = threadCount();
    // A few shapes (a drag's end, a small paste) are cheaper one by one
    // against the grid of all the others than grouped with all of them.
    if (shapes.size() < kFewShapes) {
        for (TKV_Path* s : shapes) shapeAdded(*s);
        return true;
    }

    // Every box first (each shape's own, on all threads), then the contents.
    const std::size_t oldCount = FShapes.size();
    std::vector<TKV_Path*> added;
    added.reserve(shapes.size());
    for (TKV_Path* s : shapes)
        if (!takesNoIntersections(*s)) added.push_back(s);
    std::vector<TKV_Path*> all(FShapes);
    all.insert(all.end(), added.begin(), added.end());
    const std::size_t n = all.size();
    std::vector<std::vector<std::uint32_t>> words(n);
    std::vector<std::uint64_t> hashes(n);
    auto runOnThreads = [threads](const std::function<void()>& work) {
        std::vector<std::thread> helpers;
        for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
        work();
        for (std::thread& t : helpers) t.join();
    };
    {
        std::atomic<std::size_t> next{oldCount};
        // The shapes there before keep the boxes they have; only the new ones are made.
        runOnThreads([&] {
            for (std::size_t k; (k = next++) < n;) all[k]->getBoundary(false);
        });
        std::atomic<std::size_t> nextWords{0};
        runOnThreads([&] {
            for (std::size_t k; (k = nextWords++) < n;) {
                words[k] = contentOf(*all[k]);
                hashes[k] = hashWords(words[k]);
            }
        });
    }

    // Shapes of one content form a group, its members in document order.
    struct TGroup {
        std::vector<int> Members;  // positions in `all`, ascending
        TRectF Box;
        bool Independent = false;
    };
    std::vector<TGroup> groups;
    std::vector<int> groupOf(n);
    {
        std::unordered_map<std::uint64_t, std::vector<int>> byHash;
        byHash.reserve(n);
        for (std::size_t k = 0; k < n; ++k) {
            std::vector<int>& sameHash = byHash[hashes[k]];
            int g = -1;
            for (int candidate : sameHash)
                if (words[std::size_t(groups[std::size_t(candidate)].Members.front())] == words[k]) {
                    g = candidate;
                    break;
                }
            if (g < 0) {
                g = int(groups.size());
                sameHash.push_back(g);
                TGroup group;
                group.Box = all[k]->getBoundary(false).normalized();
                group.Independent = FDocument.GetIsIndependentLayer(all[k]->FLayerID);
                groups.push_back(std::move(group));
            }
            groups[std::size_t(g)].Members.push_back(int(k));
            groupOf[k] = g;
        }
    }
    std::vector<std::vector<std::uint32_t>>().swap(words);
    for (const TGroup& g : groups) FRefusal.LargestHeap = std::max(FRefusal.LargestHeap, g.Members.size());

    // The groups filed in a grid of their boxes.
    std::unordered_map<std::uint64_t, std::vector<int>> cells;
    std::vector<int> large;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        CellRange range;
        if (!cellRange(groups[g].Box, 0.0, range)) {
            large.push_back(int(g));
            continue;
        }
        for (std::int64_t x = range.Left; x <= range.Right; ++x)
            for (std::int64_t y = range.Top; y <= range.Bottom; ++y) cells[cellKey(x, y)].push_back(int(g));
    }

    const int firstNew = int(oldCount);
    // How many pairs (x of later, y of earlier) there are with y before x and x new.
    auto pairsOf = [&](const TGroup& later, const TGroup& earlier) -> std::size_t {
        std::size_t count = 0;
        for (auto it = std::lower_bound(later.Members.begin(), later.Members.end(), firstNew);
             it != later.Members.end(); ++it)
            count += std::size_t(std::lower_bound(earlier.Members.begin(), earlier.Members.end(), *it) -
                                 earlier.Members.begin());
        return count;
    };

    std::vector<int> active;
    std::vector<char> isActive(groups.size(), 0);
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (groups[g].Members.back() >= int(oldCount)) {
            active.push_back(int(g));
            isActive[g] = 1;
        }
    // Each group against the groups filed before it (and against itself),
    // both ways round where both have members after the other's first: the
    // records of one pair of each, counted for every pair of members.
    struct TWorker {
        std::vector<TPairRecord> Records;
        std::vector<TPairResult> Results;
    };
    std::vector<TWorker> workers(threads);
    std::atomic<std::size_t> nextGroup{0};
    std::atomic<unsigned> nextWorker{0};
    std::atomic<std::size_t> recordsCounted{0};
    std::atomic<double> workCounted{0.0};
    std::atomic<bool> stop{false};
    runOnThreads([&] {
        const int me = int(nextWorker++);
        TWorker& worker = workers[std::size_t(me)];
        std::vector<unsigned> seen(groups.size(), 0);
        unsigned query = 0;
        std::vector<int> candidates;
        std::vector<TPointF> found;
        TIntersectionList made;
        // Works out (later, earlier) and counts it; false once a bound is passed.
        auto work = [&](int later, int earlier) {
            const TGroup& L = groups[std::size_t(later)];
            const TGroup& E = groups[std::size_t(earlier)];
            if (L.Members.back() < firstNew) return true;
            const std::size_t pairs = pairsOf(L, E);
            if (pairs == 0) return true;
            // One member of each (two of the same group for a heap of copies).
            TKV_Path* shape = all[std::size_t(later == earlier ? L.Members[1] : L.Members.front())];
            TKV_Path* partner = all[std::size_t(E.Members.front())];
            if (circlesCannotMeet(*shape, *partner)) return true;
            const double pairWork = intersectionPairWeight(*shape) + intersectionPairWeight(*partner);
            if (workCounted.fetch_add(pairWork) + pairWork > kMaxIntersectionPairWork) return false;
            made.clear();
            if (!intersectionsWithPartner(FDocument, *shape, L.Box, L.Independent, partner, found, made)) return true;
            if (made.empty()) return true;
            const std::size_t offset = worker.Records.size();
            for (const auto& r : made) {
                // As the list would refuse it: the same point (to 0.01) of this pair again.
                const float x = roundToHundredth(r->FPoint.X) + 0.0f, y = roundToHundredth(r->FPoint.Y) + 0.0f;
                bool repeat = false;
                if (!std::isnan(x) && !std::isnan(y))
                    for (std::size_t k = offset; k < worker.Records.size() && !repeat; ++k) {
                        const TPointF q = worker.Records[k].Point;
                        repeat = roundToHundredth(q.X) + 0.0f == x && roundToHundredth(q.Y) + 0.0f == y;
                    }
                if (!repeat) worker.Records.push_back({r->FPoint, r->FIsCrossing, r->FPath1 == shape});
            }
            const std::size_t count = worker.Records.size() - offset;
            worker.Results.push_back({later, earlier, offset, count, me});
            const std::size_t records = count * pairs;
            return recordsCounted.fetch_add(records) + records <= kMaxIntersectionRecords;
        };
        // Only groups with a new member make records; a pair of two such
        // groups is worked out from the one filed later.
        for (std::size_t k; !stop && (k = nextGroup++) < active.size();) {
            const std::size_t g = std::size_t(active[k]);
            const TGroup& G = groups[g];
            if (G.Members.size() > 1 && !work(int(g), int(g))) {
                stop = true;
                break;
            }
            ++query;
            candidates.clear();
            auto take = [&](int other) {
                if (std::size_t(other) == g || seen[std::size_t(other)] == query) return;
                seen[std::size_t(other)] = query;
                if (isActive[std::size_t(other)] && std::size_t(other) > g) return;
                candidates.push_back(other);
            };
            CellRange range;
            if (cellRange(G.Box, kGridMargin, range)) {
                for (std::int64_t x = range.Left; x <= range.Right; ++x)
                    for (std::int64_t y = range.Top; y <= range.Bottom; ++y) {
                        const auto it = cells.find(cellKey(x, y));
                        if (it != cells.end())
                            for (int other : it->second) take(other);
                    }
                for (int other : large) take(other);
            } else {
                for (int other = 0; other < int(groups.size()); ++other) take(other);
            }
            // Walking the candidates is work too (a heap of distinct shapes meets every other).
            if (workCounted.fetch_add(0.05 * double(candidates.size())) > kMaxIntersectionPairWork) {
                stop = true;
                break;
            }
            for (int other : candidates) {
                if (stop) break;
                const TGroup& O = groups[std::size_t(other)];
                if (boxesApart(G.Box, O.Box)) continue;
                // Each way round that has a pair (work counts none for the other).
                if (!work(int(g), other) || !work(other, int(g))) {
                    stop = true;
                    break;
                }
            }
        }
    });
    if (stop) {
        FRefusal.Refused = true;
        FRefusal.RecordsCounted = recordsCounted;
        FRefusal.PairWork = workCounted;
        FRefusal.TooManyRecords = recordsCounted > kMaxIntersectionRecords;
        for (TKV_Path* s : added) FLeftOut.push_back(s);
        for (TKV_Path* s : shapes) index(*s);
        return false;
    }

    // The records, shape by shape in document order, its partners in document order.
    std::vector<std::vector<const TPairResult*>> byLater(groups.size());
    for (const TWorker& w : workers)
        for (const TPairResult& r : w.Results) byLater[std::size_t(r.Later)].push_back(&r);
    const bool bulk = FTarget.isEmpty();
    if (bulk) FTarget.beginBulkAppend();
    FTarget.reserve(std::size_t(FTarget.count()) + recordsCounted.load());
    std::vector<std::pair<int, const TPairResult*>> partners;
    for (std::size_t x = oldCount; x < n; ++x) {
        TKV_Path* shape = all[x];
        partners.clear();
        for (const TPairResult* r : byLater[std::size_t(groupOf[x])]) {
            const std::vector<int>& members = groups[std::size_t(r->Earlier)].Members;
            for (auto it = members.begin(); it != members.end() && std::size_t(*it) < x; ++it)
                partners.emplace_back(*it, r);
        }
        std::sort(partners.begin(), partners.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [y, r] : partners) {
            TKV_Path* partner = all[std::size_t(y)];
            const TPairRecord* records = workers[std::size_t(r->Worker)].Records.data() + r->Offset;
            for (std::size_t k = 0; k < r->Count; ++k) {
                TKV_Path* first = records[k].LaterFirst ? shape : partner;
                TKV_Path* second = records[k].LaterFirst ? partner : shape;
                auto record = std::make_unique<TIntersection>(records[k].Point, first, second);
                record->FIsCrossing = records[k].Crossing;
                record->FPathID1 = first->FID;
                record->FPathID2 = second->FID;
                FTarget.Add(record);
            }
        }
    }
    if (bulk) FTarget.finishBulkAppend();
    for (TKV_Path* s : shapes) index(*s);
    return true;
}

TIntersectionRefusal recalcDocumentIntersections(const TShapeList& document, TIntersections& list,
                                                 const TIntersectionUpkeepState& state, unsigned threads) {
    clearIntersectionList(list);
    // Every shape is new here: grown from an empty index.
    TIntersectionGrowth growth(document, list, state, TIntersectionGrowth::TFromEmpty{});
    growth.shapesAdded(std::vector<TKV_Path*>(document.begin(), document.end()), threads);
    return growth.refusal();
}

TIntersectionRefusal recalcIntersectionsOfShapes(const TShapeList& document, TIntersections& list,
                                                 const std::vector<TKV_Path*>& shapes,
                                                 const TIntersectionUpkeepState& state, unsigned threads) {
    const std::unordered_set<const TKV_Path*> wanted(shapes.begin(), shapes.end());
    std::unordered_set<const TKV_Path*> changing;
    std::vector<TKV_Path*> others;
    std::vector<TKV_Path*> inOrder;
    others.reserve(std::size_t(document.count()));
    for (TKV_Path* s : document) {
        if (wanted.count(s)) {
            inOrder.push_back(s);
            changing.insert(s);
        } else {
            others.push_back(s);
        }
    }
    if (inOrder.empty()) return {};
    if (std::any_of(inOrder.begin(), inOrder.end(), [&list](const TKV_Path* s) { return list.recordCountOf(s) > 0; }))
        list.removeIf([&changing](const TIntersection& r) {
            return changing.count(r.FPath1) != 0 || changing.count(r.FPath2) != 0;
        });
    TIntersectionGrowth growth(document, list, state, others);
    growth.shapesAdded(inOrder, threads);
    return growth.refusal();
}

QString intersectionRefusalText(const TIntersectionRefusal& refusal) {
    const QString heap =
        refusal.LargestHeap > 1
            ? QStringLiteral(" Up to %1 copies of one shape lie on one another; Delete Duplicates removes them.")
                  .arg(refusal.LargestHeap)
            : QString();
    if (refusal.TooManyRecords)
        return QStringLiteral("The intersections were not worked out: the shapes meet at more than %1 points, more "
                              "than can be marked, so the drawing has no intersection markers.%2")
            .arg(kMaxIntersectionRecords)
            .arg(heap);
    return QStringLiteral("The intersections were not worked out: the shapes lie on one another too densely to be "
                          "checked in reasonable time, so the drawing has no intersection markers.%1")
        .arg(heap);
}
