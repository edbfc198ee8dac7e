// The document's intersection list grown as shapes are added at its end (a
// project read, the full recalculation): the records calcIntersectionsOfPath
// gives for each new shape, every one of them, with the partners found through
// a grid of boxes instead of a scan of the whole document. Shapes of the same
// content (copies heaped on one another) are worked out once per pair of
// contents, and circles that cannot meet are told apart in closed form, so
// heaps of copies or rings cost about their records, not the square of their
// count. What a drawing asks beyond memory (more records than
// kMaxIntersectionRecords) or beyond reason (pair work past
// kMaxIntersectionPairWork) is refused as a whole, with its cause, before the
// records are made.
#pragma once

#include "geometry/uIntersectionUpkeep.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// No list holds more records than this: some 170 bytes each, so about 340 MB.
inline constexpr std::size_t kMaxIntersectionRecords = 2000000;
// The pair work (intersectionPairWork each) one growth may spend before it
// gives up: about two seconds on one core, less on several.
inline constexpr double kMaxIntersectionPairWork = 4.0e7;

// The work of working out one pair's records, in units of a pair of lines: a
// Bezier is met piece by piece (its outline points count), a true ellipse by
// a root search (a few hundred curve evaluations), the others in closed form.
double intersectionPairWeight(const TKV_Path& shape);
inline double intersectionPairWork(const TKV_Path& a, const TKV_Path& b) {
    return intersectionPairWeight(a) * intersectionPairWeight(b);
}

// Why a growth made no records: what it had counted when it stopped.
struct TIntersectionRefusal {
    bool Refused = false;
    bool TooManyRecords = false;      // else the pair work ran past its bound
    std::size_t RecordsCounted = 0;   // records counted when it stopped (at least this many)
    double PairWork = 0.0;            // pair work counted when it stopped
    std::size_t LargestHeap = 0;      // the most shapes of one content (copies lying on one another)
};

class TIntersectionGrowth {
public:
    // The shapes the document holds are partners of those added.
    TIntersectionGrowth(const TShapeList& document, TIntersections& target, const TIntersectionUpkeepState& state = {});
    // None of the document's shapes is a partner until added (they are all added).
    struct TFromEmpty {};
    TIntersectionGrowth(const TShapeList& document, TIntersections& target, const TIntersectionUpkeepState& state,
                        TFromEmpty);
    // Only the given shapes of the document are partners (the others are about to be added).
    TIntersectionGrowth(const TShapeList& document, TIntersections& target, const TIntersectionUpkeepState& state,
                        const std::vector<TKV_Path*>& partners);
    // shape has just been appended to the document: its records with every
    // shape before it, unbounded (a shape meets at most every other).
    // Cost: O(c log c) in the shapes filed in the cells the box covers (at most 256
    // cells of 25 mm, beyond that every shape is tried) and the oversized ones, plus the
    // pair step for each candidate.
    void shapeAdded(TKV_Path& shape);
    // These shapes, just appended to the document in this order, get the
    // records shapeAdded would give each, in the same order; true when they
    // did. False when their records would pass kMaxIntersectionRecords or their
    // pair work kMaxIntersectionPairWork: then none of them gets records
    // (leftOut names them, refusal says why).
    // threads: how many may work at once (0: one per core, up to 16).
    // Cost: O(n) to group the shapes by content and file them, the pair work
    // of each pair of contents whose boxes meet (spread over the threads),
    // then O(r log r) in the records made.
    bool shapesAdded(const std::vector<TKV_Path*>& shapes, unsigned threads = 0);
    // How many threads shapesAdded uses unless told.
    static unsigned threadCount();
    // The shapes left without records (a refused shapesAdded), in the order they were added.
    const std::vector<TKV_Path*>& leftOut() const { return FLeftOut; }
    const TIntersectionRefusal& refusal() const { return FRefusal; }

private:
    struct CellRange {
        std::int64_t Left, Right, Top, Bottom;
    };
    static bool cellRange(const TRectF& box, double margin, CellRange& range);
    static std::uint64_t cellKey(std::int64_t x, std::int64_t y);
    void index(TKV_Path& shape);
    // The candidates of the shape filed as seq: the indexed shapes before it
    // whose cells its box meets (all of them when it spans too many), ascending.
    void candidatesOf(int seq, const TRectF& box, std::vector<int>& out);

    const TShapeList& FDocument;
    TIntersections& FTarget;
    TIntersectionUpkeepState FState;
    std::vector<TKV_Path*> FShapes;  // in document order
    std::vector<unsigned> FSeen;     // per shape, the last search that listed it
    unsigned FQuery = 0;
    std::unordered_map<std::uint64_t, std::vector<int>> FCells;
    std::vector<int> FLarge;
    std::vector<int> FCandidates;
    std::vector<TKV_Path*> FLeftOut;
    TIntersectionRefusal FRefusal;
};

// Empties list and fills it anew by the upkeep's rule: each shape of the
// document, in document order, against every shape before it, as
// calcIntersectionsOfPath gives them. The records a drawing has are all
// kept; past the bounds of TIntersectionGrowth the list is left empty and
// the refusal says why.
// Cost: that of TIntersectionGrowth::shapesAdded for the whole document.
TIntersectionRefusal recalcDocumentIntersections(const TShapeList& document, TIntersections& list,
                                                 const TIntersectionUpkeepState& state = {}, unsigned threads = 0);

// The records of these shapes (changed, moved or pasted together) made
// anew: theirs are removed in one pass, then each gets its records with
// every shape outside the list and with those of the list before it in
// document order, as removing and computing each in turn would give (the
// same pairs and points, in another order). Past the bounds of
// TIntersectionGrowth the shapes are left without records and the refusal
// says why.
// Cost: O(r) for the removal, O(n) to file the other shapes, then as
// TIntersectionGrowth::shapesAdded for the list.
TIntersectionRefusal recalcIntersectionsOfShapes(const TShapeList& document, TIntersections& list,
                                                 const std::vector<TKV_Path*>& shapes,
                                                 const TIntersectionUpkeepState& state = {}, unsigned threads = 0);

// The message for a refusal: how many points the shapes meet at, or that
// they lie on one another too densely, with the largest heap of copies.
QString intersectionRefusalText(const TIntersectionRefusal& refusal);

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
// Two circles (or circular arcs), or a circle and a line, whose outlines stay
// farther apart than any record reaches: their pair gives nothing. O(1).
bool circlesCannotMeet(const TKV_Path& a, const TKV_Path& b);
