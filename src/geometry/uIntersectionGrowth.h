// The document's intersection list grown shape by shape as a project is
// read: the records calcIntersectionsOfPath gives for each new shape, with
// the partners found through a grid of boxes instead of a scan of the whole
// document, so reading n shapes costs about n box tests, not n squared. A
// budget bounds what shapes heaped on one another may cost: past it, the
// shapes that follow get no records, and the caller says so.
#pragma once

#include "geometry/uIntersectionUpkeep.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// Shapes added one after another at the end of the document: shapeAdded gives the same records in the same order as
// calcIntersectionsOfPath would for each, but finds the partners through a
// grid of the boxes of the shapes added before (and of those the document
// held when this was made), so that n shapes cost about n, not n squared,
// box tests. The shapes it knows must keep their boxes, and stay in the
// document, while it lives.
// What the records of a growth may cost: how many it adds, and the work of
// the pairs it works out (intersectionPairWork each).
struct TIntersectionBudget {
    std::size_t MaxRecords = 0;
    double MaxPairWork = 0.0;
};

// The work of working out one pair's records: a Bezier is met piece by piece
// (its outline points count), the other kinds in closed form (1).
double intersectionPairWeight(const TKV_Path& shape);
inline double intersectionPairWork(const TKV_Path& a, const TKV_Path& b) {
    return intersectionPairWeight(a) * intersectionPairWeight(b);
}

class TIntersectionGrowth {
public:
    // Without a budget every shape gets its records.
    TIntersectionGrowth(const TShapeList& document, TIntersections& target, const TIntersectionUpkeepState& state = {},
                        std::optional<TIntersectionBudget> budget = std::nullopt);
    // shape has just been appended to the document. False when the budget is
    // spent (before or while its pairs were worked out): the shape then has
    // no records, nor has any shape added after it.
    // Cost: O(c log c) in the shapes filed in the cells the box covers (at most 256
    // cells of 25 mm, beyond that every shape is tried) and the oversized ones, plus the
    // pair step for each candidate.
    bool shapeAdded(TKV_Path& shape);
    // shapeAdded for each of these shapes, just appended to the document in
    // this order, with the same records in the same order: their pairs are
    // worked out ahead on several threads, their records added in order.
    // threads: how many may work at once (0: one per core, up to 16; 1:
    // shapeAdded for each, here).
    // Cost: as shapeAdded for each, spread over the threads; the records are
    // offered to the list while the following shapes' pairs are worked out.
    void shapesAdded(const std::vector<TKV_Path*>& shapes, unsigned threads = 0);
    // How many threads shapesAdded uses unless told.
    static unsigned threadCount();
    // The shapes left without records, in the order they were added.
    const std::vector<TKV_Path*>& leftOut() const { return FLeftOut; }
    // The pair work spent so far (with a budget).
    double pairWork() const { return FPairWork; }

private:
    struct TWorkedShape;
    struct TWorkAhead;
    void workPairs(TWorkAhead& ahead, TWorkedShape& w, TKV_Path& shape, std::vector<TPointF>& found,
                   bool capped) const;
    bool workNextShape(TWorkAhead& ahead, std::vector<unsigned>& seen, unsigned& query,
                       std::vector<TPointF>& found) const;
    void offerShape(TWorkAhead& ahead, std::size_t k, std::vector<TPointF>& found);
    struct CellRange {
        std::int64_t Left, Right, Top, Bottom;
    };
    static bool cellRange(const TRectF& box, double margin, CellRange& range);
    static std::uint64_t cellKey(std::int64_t x, std::int64_t y);
    void index(TKV_Path& shape);
    // The candidates of the shape filed as seq: the indexed shapes before it
    // whose cells its box meets (all of them when it spans too many), ascending.
    void candidatesOf(int seq, const TRectF& box, std::vector<int>& out, std::vector<unsigned>& seen,
                      unsigned& query) const;
    // The budget after a pair of this much work and the records now listed.
    bool overBudget() const;

    const TShapeList& FDocument;
    TIntersections& FTarget;
    TIntersectionUpkeepState FState;
    std::vector<TKV_Path*> FShapes;  // in document order
    std::vector<unsigned> FSeen;     // per shape, the last search that listed it
    unsigned FQuery = 0;
    std::unordered_map<std::uint64_t, std::vector<int>> FCells;
    std::vector<int> FLarge;
    std::vector<int> FCandidates;
    std::optional<TIntersectionBudget> FBudget;
    int FRecordsAtStart = 0;
    double FPairWork = 0.0;
    bool FSpent = false;
    std::vector<TKV_Path*> FLeftOut;
};

// The pair step of calcIntersectionsOfPath for one partner (its layer,
// kind and box tests, then the crossings and contacts); box1 is the shape's
// normalised box, foundPoints scratch space. True when the pair was worked
// out (it passed the tests), whether it gave records or not.
bool calcIntersectionsWithPartner(const TShapeList& document, TIntersections& target, TKV_Path& shape,
                                  const TRectF& box1, bool shapeIndependent, TKV_Path* partner,
                                  std::vector<TPointF>& foundPoints);
// The same pair's records appended to out in the order the list is offered
// them, none refused. Reads the two shapes only (their boxes must be made
// already), so pairs may be worked out on several threads at once.
bool intersectionsWithPartner(const TShapeList& document, TKV_Path& shape, const TRectF& box1, bool shapeIndependent,
                              TKV_Path* partner, std::vector<TPointF>& foundPoints, TIntersectionList& out);
// A stitching hole, free path, text or dimension line: no records, neither as shape nor as partner.
bool takesNoIntersections(const TKV_Path& shape);
