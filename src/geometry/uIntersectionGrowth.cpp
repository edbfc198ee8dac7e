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

// Shapes taken together for their pairs to be worked out on several threads.
constexpr std::size_t kRunShapes = 256;
// Fewer shapes than this are taken one by one.
constexpr std::size_t kMinShapesForThreads = 128;
// More threads than this gain nothing on the pairs of one run.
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
};

// A run of shapes (document positions From to To) filed in the grid, its
// pairs worked out ahead on several threads up to what the budget then had
// left (WorkLeft, RecordsLeft), waiting to be offered to the list in order.
struct TIntersectionGrowth::TRun {
    std::size_t From = 0, To = 0;
    std::vector<TWorkedShape> Worked;
    double WorkLeft = 0.0;
    std::size_t RecordsLeft = 0;
    std::atomic<std::size_t> NextShape{0};
    std::atomic<std::size_t> Records{0};
};

unsigned TIntersectionGrowth::threadCount() {
    return std::min(kMaxGrowthThreads, std::max(1u, std::thread::hardware_concurrency()));
}

std::unique_ptr<TIntersectionGrowth::TRun> TIntersectionGrowth::fileRun(const std::vector<TKV_Path*>& shapes,
                                                                        std::size_t from, const TRun* pending) {
    auto run = std::make_unique<TRun>();
    run->From = from;
    run->To = std::min(shapes.size(), from + kRunShapes);
    run->Worked.resize(run->To - from);
    // The run's shapes are filed first (each pairs only with those before
    // it), so that the grid and every box are made before threads read them.
    for (std::size_t k = from; k < run->To; ++k) {
        TKV_Path& s = *shapes[k];
        if (takesNoIntersections(s)) continue;
        TWorkedShape& w = run->Worked[k - from];
        w.Seq = int(FShapes.size());
        w.Box = s.getBoundary(false).normalized();
        w.Independent = FDocument.GetIsIndependentLayer(s.FLayerID);
        index(s);
    }
    if (FBudget) {
        // What the budget will have left once the pending run's records are
        // offered: those worked out ahead count now; what it still has to work
        // out in order only makes this run's pairs ahead fewer than they could
        // be, never other records (the ordered pass finishes every shape).
        double work = FPairWork;
        std::size_t records = std::size_t(FTarget.count() - FRecordsAtStart);
        if (pending)
            for (const TWorkedShape& w : pending->Worked) {
                work += w.Work;
                records += w.Records.size();
            }
        run->WorkLeft = FBudget->MaxPairWork - work;
        run->RecordsLeft = FBudget->MaxRecords - std::min(FBudget->MaxRecords, records);
    }
    return run;
}

// Works out w's pairs from w.Next on; capped, it stops once the shape alone
// has made more than the run's budget left.
void TIntersectionGrowth::workPairs(TRun& run, TWorkedShape& w, TKV_Path& shape, std::vector<TPointF>& found,
                                    bool capped) const {
    const double weight = intersectionPairWeight(shape);
    for (; w.Next < w.Candidates.size(); ++w.Next) {
        if (capped && FBudget && (w.Work > run.WorkLeft || w.Records.size() > run.RecordsLeft)) return;
        TKV_Path* partner = FShapes[std::size_t(w.Candidates[w.Next])];
        const std::size_t before = w.Records.size();
        if (!intersectionsWithPartner(FDocument, shape, w.Box, w.Independent, partner, found, w.Records)) continue;
        const double pair = weight * intersectionPairWeight(*partner);
        w.Work += pair;
        w.Pairs.emplace_back(pair, w.Records.size() - before);
        if (capped && FBudget) run.Records += w.Records.size() - before;
    }
}

// One thread's share of a run's pairs: shapes taken one at a time until the
// run is done, or has made more records than the budget had left (the rest
// waits for the ordered pass). Reads the grid and the shapes only.
void TIntersectionGrowth::workRun(TRun& run, const std::vector<TKV_Path*>& shapes) const {
    std::vector<unsigned> seen;
    unsigned query = 0;
    std::vector<TPointF> found;
    for (std::size_t k; (k = run.NextShape++) < run.Worked.size();) {
        TWorkedShape& w = run.Worked[k];
        if (w.Seq < 0) continue;
        if (FBudget && run.Records > run.RecordsLeft) return;
        candidatesOf(w.Seq, w.Box, w.Candidates, seen, query);
        workPairs(run, w, *shapes[run.From + k], found, true);
    }
}

// In document order: the run's records offered to the list, the budget
// spent pair by pair as shapeAdded spends it, and the pairs not worked out
// ahead worked out now.
void TIntersectionGrowth::offerRun(TRun& run, const std::vector<TKV_Path*>& shapes) {
    std::vector<TPointF> found;
    std::size_t ahead = 0;
    for (const TWorkedShape& w : run.Worked) ahead += w.Records.size();
    FTarget.reserve(std::size_t(FTarget.count()) + ahead);
    for (std::size_t k = run.From; k < run.To; ++k) {
        TKV_Path& shape = *shapes[k];
        TWorkedShape& w = run.Worked[k - run.From];
        if (FSpent) {
            if (!takesNoIntersections(shape)) FLeftOut.push_back(&shape);
            continue;
        }
        if (w.Seq < 0) continue;
        if (w.Candidates.empty() && w.Next == 0) candidatesOf(w.Seq, w.Box, w.Candidates, FSeen, FQuery);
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
                removeIntersectionsOfPath(FTarget, &shape);
                FSpent = true;
                FLeftOut.push_back(&shape);
                break;
            }
            if (w.Next >= w.Candidates.size()) break;
            // Stopped ahead of the budget: the rest of its pairs, now.
            workPairs(run, w, shape, found, false);
        }
        w.Records.clear();
    }
}

void TIntersectionGrowth::shapesAdded(const std::vector<TKV_Path*>& shapes, unsigned threads) {
    const bool suspended = FState.IsShapeDragging || FState.IsBezierEditing;
    if (threads == 0) threads = threadCount();
    if (shapes.size() < kMinShapesForThreads || threads < 2 || suspended) {
        for (TKV_Path* s : shapes) shapeAdded(*s);
        return;
    }
    // A pipeline of runs: while this thread offers one run's records to the
    // list in order, the other threads work out the next run's pairs; then
    // this thread joins them. Filing a run changes the grid, so it happens
    // while no thread reads it.
    std::unique_ptr<TRun> pending;
    std::size_t from = 0;
    while (from < shapes.size() || pending) {
        if (FSpent && !pending) {
            // The budget is spent: the shapes left get no records.
            for (; from < shapes.size(); ++from) shapeAdded(*shapes[from]);
            break;
        }
        std::unique_ptr<TRun> next;
        if (from < shapes.size() && !FSpent) {
            next = fileRun(shapes, from, pending.get());
            from = next->To;
        }
        std::vector<std::thread> helpers;
        if (next)
            for (unsigned t = 1; t < threads; ++t) helpers.emplace_back([&] { workRun(*next, shapes); });
        if (pending) offerRun(*pending, shapes);
        if (next) workRun(*next, shapes);
        for (std::thread& t : helpers) t.join();
        pending = std::move(next);
    }
}
