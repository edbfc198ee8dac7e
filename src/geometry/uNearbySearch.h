// Buckets for finding what lies within a fraction of a millimetre of a point:
// end points near end points, lines and arcs whose box holds a point. The
// drawing check and the regulariser compare every end point with every other
// and with every line; bucketing keeps that close to linear while the callers
// still apply their exact tests to each candidate, so results do not change.
#pragma once

#include "platform/TPointF.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// Points hashed into square cells of a given size: candidates(p) holds every
// inserted point within cellSize of p on both axes (and some farther ones).
// The points live in one flat list sorted by cell when first asked (a list
// per cell would cost an allocation per point, as the drawing check runs
// after every edit).
class TPointBuckets {
public:
    explicit TPointBuckets(double cellSize) : FCellSize(cellSize) {}

    // Cost: O(1) amortised; the next candidates call sorts the list again.
    void insert(int id, TPointF p);
    // The ids of the 3 x 3 cells around p, cell by cell, each cell's in the
    // order they were inserted.
    // Cost: O(k) in the points of the 9 cells, after O(n log n) to index the points
    // on the first call since an insert.
    void candidates(TPointF p, std::vector<int>& out) const;

private:
    struct Entry {
        std::int64_t Key;
        int Id;
    };
    std::int64_t keyOf(std::int64_t cx, std::int64_t cy) const { return (cx << 32) ^ (cy & 0xFFFFFFFF); }
    std::int64_t cellOf(double v) const;
    // Sorts the entries by cell and hashes each cell's run.
    void index() const;
    // The run of a cell, [begin, end) in FEntries; empty when none.
    std::pair<int, int> run(std::int64_t key) const;

    double FCellSize;
    mutable std::vector<Entry> FEntries;
    mutable bool FIndexed = true;
    // Open addressing over the runs: key and run per slot, a run's end 0 when the slot is free.
    mutable std::vector<std::int64_t> FSlotKeys;
    mutable std::vector<std::pair<int, int>> FSlotRuns;
};

// Boxes on a uniform grid laid over the extent of all of them: a box goes
// into every cell it covers, so the cell of a point lists every box that
// contains it (and some that do not). Points and boxes beyond the extent are
// clamped to the border cells. The cell size follows the number and size of
// the boxes, so that the cells stay about as many as the boxes.
class TBoxBuckets {
public:
    struct Box {
        double Left, Top, Right, Bottom;
    };

    // ids are the positions in boxes.
    // Cost: O(n + c) in the boxes and the cells they cover (about one cell per box,
    // at most 2048 a side).
    explicit TBoxBuckets(const std::vector<Box>& boxes);

    // Ids of the boxes in the cell of (x, y), ascending.
    // Cost: O(1): one cell, no copy.
    const std::vector<int>& at(double x, double y) const;

private:
    int column(double x) const;
    int row(double y) const;

    double FLeft = 0, FTop = 0, FCellSize = 1;
    int FColumns = 1, FRows = 1;
    std::vector<std::vector<int>> FCells;
};
