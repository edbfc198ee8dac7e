// The intersection list grown shape by shape (see the header).
#include "geometry/uIntersectionGrowth.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>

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

} // namespace

double intersectionPairWeight(const TKV_Path& shape) {
    return shape.FShapeType == ShapeTypes::Bezier ? std::max(1.0, double(shape.FData.count())) : 1.0;
}

TIntersectionGrowth::TIntersectionGrowth(const TShapeList& document, TIntersections& target,
                                         const TIntersectionUpkeepState& state, std::optional<TIntersectionBudget> budget)
    : FDocument(document), FTarget(target), FState(state), FBudget(budget), FRecordsAtStart(target.count()) {
    for (TKV_Path* s : document) index(*s);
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

void TIntersectionGrowth::candidatesOf(int seq, const TRectF& box, std::vector<int>& out, std::vector<unsigned>& seen,
                                       unsigned& query) const {
    // The partners in document order, as the plain scan meets them.
    ++query;
    out.clear();
    if (seen.size() < FShapes.size()) seen.resize(FShapes.size(), 0);
    auto take = [&](int s) {
        if (s >= seq || seen[std::size_t(s)] == query) return;
        seen[std::size_t(s)] = query;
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

bool TIntersectionGrowth::overBudget() const {
    return FBudget && (FPairWork > FBudget->MaxPairWork ||
                       std::size_t(FTarget.count() - FRecordsAtStart) > FBudget->MaxRecords);
}

bool TIntersectionGrowth::shapeAdded(TKV_Path& shape) {
    if (FSpent) {
        if (!takesNoIntersections(shape)) FLeftOut.push_back(&shape);
        return false;
    }
    if (!FState.IsShapeDragging && !FState.IsBezierEditing && !takesNoIntersections(shape)) {
        const TRectF box1 = shape.getBoundary(false).normalized();
        const bool shapeIndependent = FDocument.GetIsIndependentLayer(shape.FLayerID);
        candidatesOf(int(FShapes.size()), box1, FCandidates, FSeen, FQuery);
        std::vector<TPointF> foundPoints;
        const double weight = intersectionPairWeight(shape);
        for (int seq : FCandidates) {
            TKV_Path* partner = FShapes[std::size_t(seq)];
            if (!calcIntersectionsWithPartner(FDocument, FTarget, shape, box1, shapeIndependent, partner, foundPoints))
                continue;
            if (!FBudget) continue;
            FPairWork += weight * intersectionPairWeight(*partner);
            if (overBudget()) {
                // This shape gets none of its records rather than some.
                removeIntersectionsOfPath(FTarget, &shape);
                FSpent = true;
                FLeftOut.push_back(&shape);
                return false;
            }
        }
    }
    index(shape);
    return true;
}

namespace {

// Fewer shapes than this are taken one by one.
constexpr std::size_t kMinShapesForThreads = 128;
// More threads than this gain nothing.
constexpr unsigned kMaxGrowthThreads = 16;

} // namespace

// The records of one shape's pairs, as worked out ahead: per pair worked out,
// its work and how many of the records are its.
struct TIntersectionGrowth::TWorkedShape {
    int Seq = -1;                 // -1: no records are made for it
    TRectF Box;
    bool Independent = false;
    std::vector<int> Candidates;  // its partners' seqs, ascending
    std::size_t Next = 0;         // the first candidate not worked out yet
    TIntersectionList Records;
    std::vector<std::pair<double, std::size_t>> Pairs;  // per pair worked out: its work, its records
    double Work = 0.0;
    // Set once the thread that took the shape is done with it (worked out,
    // in part or not at all); the ordered pass waits for it.
    std::atomic<bool> Taken{false};
};

// Shapes whose pairs are worked out ahead, each by the first thread free,
// while the calling thread offers their records in document order; no
// thread waits for another but the ordered pass for the shape it is at.
struct TIntersectionGrowth::TWorkAhead {
    const std::vector<TKV_Path*>& Shapes;
    std::vector<TWorkedShape> Worked;
    std::atomic<std::size_t> NextShape{0};
    // What the budget had left when the shapes were filed: a shape alone,
    // or all together, that made more stop working ahead (the ordered pass
    // finishes them).
    double WorkLeft = 0.0;
    std::size_t RecordsLeft = 0;
    std::atomic<std::size_t> Records{0};
    std::atomic<double> Work{0.0};
    std::atomic<bool> Stop{false};  // the budget is spent: nothing more is worth working out
    explicit TWorkAhead(const std::vector<TKV_Path*>& shapes) : Shapes(shapes), Worked(shapes.size()) {}
};

unsigned TIntersectionGrowth::threadCount() {
    return std::min(kMaxGrowthThreads, std::max(1u, std::thread::hardware_concurrency()));
}

// Works out w's pairs from w.Next on; capped, it stops once the shape alone
// has made more than the budget had left.
void TIntersectionGrowth::workPairs(TWorkAhead& ahead, TWorkedShape& w, TKV_Path& shape,
                                    std::vector<TPointF>& found, bool capped) const {
    const double weight = intersectionPairWeight(shape);
    for (; w.Next < w.Candidates.size(); ++w.Next) {
        if (capped && FBudget && (w.Work > ahead.WorkLeft || w.Records.size() > ahead.RecordsLeft)) return;
        TKV_Path* partner = FShapes[std::size_t(w.Candidates[w.Next])];
        const std::size_t before = w.Records.size();
        if (!intersectionsWithPartner(FDocument, shape, w.Box, w.Independent, partner, found, w.Records)) continue;
        const double pair = weight * intersectionPairWeight(*partner);
        w.Work += pair;
        w.Pairs.emplace_back(pair, w.Records.size() - before);
        if (capped && FBudget) {
            ahead.Records += w.Records.size() - before;
            ahead.Work += pair;
        }
    }
}

// Takes the next shape nobody took and works out its pairs ahead (unless
// the budget can no longer take them); false when every shape was taken.
// Reads the grid and the shapes only.
bool TIntersectionGrowth::workNextShape(TWorkAhead& ahead, std::vector<unsigned>& seen, unsigned& query,
                                        std::vector<TPointF>& found) const {
    const std::size_t k = ahead.NextShape++;
    if (k >= ahead.Worked.size()) return false;
    TWorkedShape& w = ahead.Worked[k];
    const bool worth = !ahead.Stop && !(FBudget && (ahead.Records > ahead.RecordsLeft || ahead.Work > ahead.WorkLeft));
    if (w.Seq >= 0 && worth) {
        candidatesOf(w.Seq, w.Box, w.Candidates, seen, query);
        workPairs(ahead, w, *ahead.Shapes[k], found, true);
    }
    w.Taken.store(true, std::memory_order_release);
    w.Taken.notify_all();
    return true;
}

// In document order: the shape's records offered to the list, the budget
// spent pair by pair as shapeAdded spends it, and the pairs not worked out
// ahead worked out now.
void TIntersectionGrowth::offerShape(TWorkAhead& ahead, std::size_t k, std::vector<TPointF>& found) {
    TKV_Path& shape = *ahead.Shapes[k];
    TWorkedShape& w = ahead.Worked[k];
    if (FSpent) {
        if (!takesNoIntersections(shape)) FLeftOut.push_back(&shape);
        return;
    }
    if (w.Seq < 0) return;
    if (w.Candidates.empty() && w.Next == 0) candidatesOf(w.Seq, w.Box, w.Candidates, FSeen, FQuery);
    FTarget.reserve(std::size_t(FTarget.count()) + w.Records.size());
    std::size_t offered = 0;
    std::size_t pair = 0;
    for (;;) {
        for (; pair < w.Pairs.size(); ++pair) {
            for (std::size_t r = 0; r < w.Pairs[pair].second; ++r) FTarget.Add(w.Records[offered + r]);
            offered += w.Pairs[pair].second;
            if (!FBudget) continue;
            FPairWork += w.Pairs[pair].first;
            if (overBudget()) break;
        }
        if (FBudget && overBudget()) {
            FTarget.finishBulkAppend();
            removeIntersectionsOfPath(FTarget, &shape);
            FSpent = true;
            ahead.Stop = true;
            FLeftOut.push_back(&shape);
            break;
        }
        if (w.Next >= w.Candidates.size()) break;
        // Stopped ahead of the budget: the rest of its pairs, now.
        workPairs(ahead, w, shape, found, false);
    }
    TIntersectionList().swap(w.Records);
}

namespace {
// What the offering thread indexes between two looks at the shape it waits for.
constexpr std::size_t kRecordsIndexedAtOnce = 256;
} // namespace

void TIntersectionGrowth::shapesAdded(const std::vector<TKV_Path*>& shapes, unsigned threads) {
    const bool suspended = FState.IsShapeDragging || FState.IsBezierEditing;
    if (threads == 0) threads = threadCount();
    if (shapes.size() < kMinShapesForThreads || threads < 2 || suspended || FSpent) {
        for (TKV_Path* s : shapes) shapeAdded(*s);
        return;
    }
    TWorkAhead ahead(shapes);
    // Every box is made first (on all threads: each shape's own), then every
    // shape is filed, so that no thread changes what the others read. Each
    // shape still pairs only with those before it.
    {
        std::atomic<std::size_t> nextBox{0};
        auto makeBoxes = [&] {
            for (std::size_t k; (k = nextBox++) < shapes.size();)
                if (!takesNoIntersections(*shapes[k])) shapes[k]->getBoundary(false);
        };
        std::vector<std::thread> helpers;
        for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(makeBoxes);
        makeBoxes();
        for (std::thread& t : helpers) t.join();
    }
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        TKV_Path& s = *shapes[k];
        if (takesNoIntersections(s)) continue;
        TWorkedShape& w = ahead.Worked[k];
        w.Seq = int(FShapes.size());
        w.Box = s.getBoundary(false).normalized();
        w.Independent = FDocument.GetIsIndependentLayer(s.FLayerID);
        index(s);
    }
    if (FBudget) {
        ahead.WorkLeft = FBudget->MaxPairWork - FPairWork;
        ahead.RecordsLeft = FBudget->MaxRecords - std::min(FBudget->MaxRecords, std::size_t(FTarget.count() - FRecordsAtStart));
    }
    auto helper = [&] {
        std::vector<unsigned> seen;
        unsigned query = 0;
        std::vector<TPointF> found;
        while (workNextShape(ahead, seen, query, found)) {
        }
    };
    // Into an empty list (a project read), the records go in as they come
    // and are indexed and counted once at the end: the thread offering them
    // in order is what the other threads would otherwise wait for.
    FTarget.beginBulkAppend();
    struct TBulkEnd {
        TIntersections& list;
        ~TBulkEnd() { list.finishBulkAppend(); }
    } bulkEnd{FTarget};
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(helper);
    // This thread offers the records in order; while the shape it is at is
    // still being worked out, it works out shapes nobody took yet.
    {
        std::vector<unsigned> seen;
        unsigned query = 0;
        std::vector<TPointF> found;
        for (std::size_t k = 0; k < shapes.size(); ++k) {
            TWorkedShape& w = ahead.Worked[k];
            // Waiting for the shape, this thread indexes the records it offered
            // (a few hundred at a time), else works out shapes nobody took yet.
            while (!w.Taken.load(std::memory_order_acquire))
                if (!FTarget.indexBulkAppended(kRecordsIndexedAtOnce) && !workNextShape(ahead, seen, query, found))
                    w.Taken.wait(false, std::memory_order_acquire);
            offerShape(ahead, k, found);
        }
    }
    for (std::thread& t : helpers) t.join();
}
