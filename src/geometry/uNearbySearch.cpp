// Point and box buckets (see the header).
#include "geometry/uNearbySearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Cells per axis are capped so that a wild coordinate cannot ask for a huge grid.
constexpr int kMaxCellsPerAxis = 2048;

// One NaN or infinite side rules out the whole box; otherwise it would spoil the common extent and
// the cell size worked out from it.
bool isFiniteBox(const TBoxBuckets::Box& b) {
    return std::isfinite(b.Left) && std::isfinite(b.Top) && std::isfinite(b.Right) && std::isfinite(b.Bottom);
}

// A static list, so that at() can hand out a reference that stays valid after the call.
const std::vector<int>& emptyIds() {
    static const std::vector<int> none;
    return none;
}

} // namespace

// ---- TPointBuckets ----------------------------------------------------------------

std::int64_t TPointBuckets::cellOf(double v) const {
    // floor, not truncation: with cells of 0.5, -0.2 falls in cell -1 and 0.2 in cell 0, so the
    // cells around zero are no wider than the rest. The clamp also keeps cell numbers within 32
    // bits, which lets keyOf pack two of them without clashes.
    const double c = std::floor(v / FCellSize);
    // Far-away or broken coordinates share the outermost cells; callers test exactly anyway.
    return static_cast<std::int64_t>(std::clamp(c, -1.0e9, 1.0e9));
}

// A point with a NaN or infinite coordinate is dropped silently: its id never turns up in
// candidates.
void TPointBuckets::insert(int id, TPointF p) {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;
    FEntries.push_back({keyOf(cellOf(p.X), cellOf(p.Y)), id});
    FIndexed = false;
}

namespace {

// The mask stands in for a modulo only because the table size is a power of two.
std::size_t slotOf(std::int64_t key, std::size_t mask) {
    auto h = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 17) & mask;
}

} // namespace

// Const, yet it reorders the mutable entries: positions in FEntries hold only until the next
// insert.
void TPointBuckets::index() const {
    if (FIndexed) return;
    FIndexed = true;
    // Stable: within a cell the ids keep the order they were inserted in.
    std::stable_sort(FEntries.begin(), FEntries.end(), [](const Entry& a, const Entry& b) { return a.Key < b.Key; });
    // At least twice as many slots as entries, so free slots always remain and the probing loops
    // end. 20 entries give 64 slots.
    std::size_t size = 16;
    while (size < 2 * FEntries.size()) size *= 2;
    FSlotKeys.assign(size, 0);
    FSlotRuns.assign(size, {0, 0});
    const std::size_t mask = size - 1;
    // One pass per run of equal keys: keys 5, 5, 9 give the runs [0, 2) and [2, 3). A run's end is
    // therefore at least 1, which leaves 0 to mark a free slot.
    for (std::size_t i = 0; i < FEntries.size();) {
        std::size_t j = i + 1;
        while (j < FEntries.size() && FEntries[j].Key == FEntries[i].Key) ++j;
        std::size_t slot = slotOf(FEntries[i].Key, mask);
        while (FSlotRuns[slot].second != 0) slot = (slot + 1) & mask;
        FSlotKeys[slot] = FEntries[i].Key;
        FSlotRuns[slot] = {static_cast<int>(i), static_cast<int>(j)};
        i = j;
    }
}

// Needs a table built by index(): with no slots the mask would wrap around. candidates ensures
// this by returning early when there are no entries.
std::pair<int, int> TPointBuckets::run(std::int64_t key) const {
    const std::size_t mask = FSlotKeys.size() - 1;
    for (std::size_t slot = slotOf(key, mask);; slot = (slot + 1) & mask) {
        // Probing follows the same steps as in index(), so a free slot proves that the key was not
        // stored.
        if (FSlotRuns[slot].second == 0) return {0, 0};
        if (FSlotKeys[slot] == key) return FSlotRuns[slot];
    }
}

void TPointBuckets::candidates(TPointF p, std::vector<int>& out) const {
    out.clear();
    if (!std::isfinite(p.X) || !std::isfinite(p.Y) || FEntries.empty()) return;
    index();
    const std::int64_t cx = cellOf(p.X), cy = cellOf(p.Y);
    // Points no more than one cell size apart on an axis lie in the same or adjoining cells, so
    // nine cells are enough.
    for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            const auto [begin, end] = run(keyOf(cx + dx, cy + dy));
            for (int i = begin; i < end; ++i) out.push_back(FEntries[std::size_t(i)].Id);
        }
}

// ---- TBoxBuckets ------------------------------------------------------------------

TBoxBuckets::TBoxBuckets(const std::vector<Box>& boxes) {
    double left = 0, top = 0, right = 0, bottom = 0, sizeSum = 0;
    int finite = 0;
    for (const Box& b : boxes) {
        if (!isFiniteBox(b)) continue;
        // The first finite box sets the extent; growing it from zeros would always pull in the
        // origin.
        if (finite == 0) {
            left = b.Left, top = b.Top, right = b.Right, bottom = b.Bottom;
        } else {
            left = std::min(left, b.Left), top = std::min(top, b.Top);
            right = std::max(right, b.Right), bottom = std::max(bottom, b.Bottom);
        }
        sizeSum += (b.Right - b.Left) + (b.Bottom - b.Top);
        ++finite;
    }
    FLeft = left;
    FTop = top;
    // One empty cell matches the default single column and row, so at() still finds a valid index.
    if (finite == 0) {
        FCells.resize(1);
        return;
    }
    const double width = right - left, height = bottom - top;
    // About one cell per box over the extent, but never much finer than the
    // boxes themselves: a box then covers a handful of cells.
    const double bySpread = std::sqrt(std::max(width * height, 1e-6) / finite);
    // The mean side length: boxes of 4 x 2 and 2 x 0 give 8 / 4 = 2.
    const double bySize = sizeSum / (2.0 * finite);
    // The largest bound wins. 100 small boxes over 200 x 50 get cells of 10, hence 21 columns and
    // 6 rows. The last bound keeps the size above zero when all boxes are one point.
    FCellSize = std::max({bySpread, bySize, width / kMaxCellsPerAxis, height / kMaxCellsPerAxis, 1e-3});
    FColumns = std::clamp(static_cast<int>(std::floor(width / FCellSize)) + 1, 1, kMaxCellsPerAxis);
    FRows = std::clamp(static_cast<int>(std::floor(height / FCellSize)) + 1, 1, kMaxCellsPerAxis);
    FCells.resize(static_cast<std::size_t>(FColumns) * FRows);
    // Going through the boxes by id is what leaves each cell's list ascending.
    for (std::size_t id = 0; id < boxes.size(); ++id) {
        const Box& b = boxes[id];
        if (!isFiniteBox(b)) continue;
        // Box sides and query points go through the same column and row, which never decrease as
        // the coordinate grows; so a point inside a box always lands in one of its cells.
        const int c0 = column(b.Left), c1 = column(b.Right), r0 = row(b.Top), r1 = row(b.Bottom);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                FCells[static_cast<std::size_t>(r) * FColumns + c].push_back(static_cast<int>(id));
    }
}

// The inner clamp works on the double, because converting a value beyond the range of int is
// undefined; the outer one then picks a border cell.
int TBoxBuckets::column(double x) const {
    return std::clamp(static_cast<int>(std::clamp(std::floor((x - FLeft) / FCellSize), -1.0, double(FColumns))), 0,
                      FColumns - 1);
}

int TBoxBuckets::row(double y) const {
    return std::clamp(static_cast<int>(std::clamp(std::floor((y - FTop) / FCellSize), -1.0, double(FRows))), 0,
                      FRows - 1);
}

const std::vector<int>& TBoxBuckets::at(double x, double y) const {
    // Must come before row and column: a NaN passes through clamp and has no valid conversion to
    // int.
    if (!std::isfinite(x) || !std::isfinite(y)) return emptyIds();
    return FCells[static_cast<std::size_t>(row(y)) * FColumns + column(x)];
}
