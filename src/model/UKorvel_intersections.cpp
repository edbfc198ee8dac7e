// Intersection records, the document's list, the polyline intersection of two
// outlines and the full recalculation (see the header).
#include "model/UKorvel_intersections.h"

#include "model/UKorvel_document.h"
#include "platform/Tolerances.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>
#include <utility>
#include <utility>

namespace {

// End points closer than this touch; records closer than this are one.
constexpr double kEndContactDistance = 0.1;
// Allowance of a found crossing beyond the ends of its two segments.
constexpr double kSegmentAllowance = 0.05;
// Lines are vertical or horizontal, and slopes equal, within this much.
constexpr double kAxisTolerance = 0.001;
// The full recalculation skips two circles whose centres lie farther apart
// than this many times either diameter.
constexpr double kCircleSkipFactor = 1.1;

bool typeIs(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

bool isExcludedType(const TKV_Path& s) {
    return typeIs(s, ShapeTypes::Other) || typeIs(s, ShapeTypes::Text) || typeIs(s, ShapeTypes::StitchHole);
}

// To the nearest multiple of 0.0001, ties to even (the platform's rounding
// mode), in double so huge coordinates cannot overflow an integer.
double roundTenThousandthEven(float value) { return std::nearbyint(double(value) * 10000.0) / 10000.0; }

TPointF roundPointTenThousandthEven(TPointF p) {
    return {static_cast<float>(roundTenThousandthEven(p.X)), static_cast<float>(roundTenThousandthEven(p.Y))};
}

// Both points lie beyond the same side of the box widened by kBoxContactMm.
bool bothOutsideSameSide(TPointF a, TPointF b, const TRectF& box, double allowance = kBoxContactMm) {
    const double left = double(box.Left) - allowance;
    const double right = double(box.Right) + allowance;
    const double top = double(box.Top) - allowance;
    const double bottom = double(box.Bottom) + allowance;
    return (a.X < left && b.X < left) || (a.X > right && b.X > right) || (a.Y < top && b.Y < top) ||
           (a.Y > bottom && b.Y > bottom);
}

bool outsideSpan(float v, float a, float b) {
    return double(v) < double(std::min(a, b)) - kSegmentAllowance ||
           double(v) > double(std::max(a, b)) + kSegmentAllowance;
}

bool isFarFrom(TPointF p, TPointF centre, double limit) { return double(calcDistance(p, centre)) > limit; }

// Two segments whose boxes lie farther apart than this cannot meet in the
// segment test (twice the allowance, with room for rounding).
constexpr double kSegmentBoxGap = 2.0 * kSegmentAllowance + 0.01;

// A point as the segment test compares it: its coordinates rounded to 0.01
// (isSamePoint with tolerance 0) and to 0.0001 (calcLineIntersection).
struct PreparedPoint {
    float hx, hy;
    double rx, ry;
    bool sameAs(const PreparedPoint& o) const { return hx == o.hx && hy == o.hy; }
};

// The box of a segment, or of several, in double.
struct SegmentBox {
    double left, top, right, bottom;
    static SegmentBox of(TPointF p, TPointF q) {
        return {std::min(double(p.X), double(q.X)), std::min(double(p.Y), double(q.Y)),
                std::max(double(p.X), double(q.X)), std::max(double(p.Y), double(q.Y))};
    }
    void unite(const SegmentBox& o) {
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
    }
    // Farther apart than gap on either axis.
    bool apartFrom(const SegmentBox& o, double gap) const {
        return o.left - right > gap || left - o.right > gap || o.top - bottom > gap || top - o.bottom > gap;
    }
};

PreparedPoint prepare(TPointF p) {
    return {roundToHundredth(p.X), roundToHundredth(p.Y), roundTenThousandthEven(p.X), roundTenThousandthEven(p.Y)};
}

} // namespace

// ---- Records and the list -----------------------------------------------------------------

std::unique_ptr<TIntersection> TIntersection::createCopy() const {
    auto copy = std::make_unique<TIntersection>(FPoint, FPath1, FPath2);
    copy->FIsCrossing = FIsCrossing;
    return copy;
}

std::size_t TIntersections::KeyHash::operator()(const Key& k) const {
    // The table takes the low bits: every input bit is spread over them.
    auto mix = [](std::uint64_t h) {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return h;
    };
    // -0 equals 0: both hash alike.
    const float x = k.x + 0.0f, y = k.y + 0.0f;
    std::uint32_t xb, yb;
    std::memcpy(&xb, &x, sizeof xb);
    std::memcpy(&yb, &y, sizeof yb);
    std::uint64_t h = mix(reinterpret_cast<std::uintptr_t>(k.a) ^ 0x9e3779b97f4a7c15ULL);
    h = mix(h ^ reinterpret_cast<std::uintptr_t>(k.b));
    h = mix(h ^ (std::uint64_t(xb) << 32 | yb));
    return std::size_t(h);
}

std::size_t TIntersections::KeyIndex::find(const Key& key) const {
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = KeyHash()(key) & mask;; i = (i + 1) & mask) {
        const Slot& slot = FSlots[i];
        if (!slot.used || slot.key == key) return i;
    }
}

void TIntersections::KeyIndex::grow(std::size_t slots) {
    std::vector<Slot> old = std::exchange(FSlots, std::vector<Slot>(slots, Slot{Key{nullptr, nullptr, 0.0f, 0.0f}, false}));
    for (const Slot& slot : old)
        if (slot.used) FSlots[find(slot.key)] = slot;
}

void TIntersections::KeyIndex::reserve(std::size_t keys) {
    std::size_t slots = 16;
    while (3 * slots < 4 * keys) slots *= 2;
    if (slots > FSlots.size()) grow(slots);
}

bool TIntersections::KeyIndex::insert(const Key& key) {
    if (4 * (FSize + 1) > 3 * FSlots.size()) grow(std::max<std::size_t>(16, 2 * FSlots.size()));
    Slot& slot = FSlots[find(key)];
    if (slot.used) return false;
    slot = {key, true};
    ++FSize;
    return true;
}

bool TIntersections::KeyIndex::contains(const Key& key) const {
    return !FSlots.empty() && FSlots[find(key)].used;
}

bool TIntersections::KeyIndex::erase(const Key& key) {
    if (FSlots.empty()) return false;
    const std::size_t mask = FSlots.size() - 1;
    std::size_t hole = find(key);
    if (!FSlots[hole].used) return false;
    // The keys after it in its run move up where their probe allows, so
    // that no run is broken by the emptied slot.
    for (std::size_t i = (hole + 1) & mask; FSlots[i].used; i = (i + 1) & mask) {
        const std::size_t home = KeyHash()(FSlots[i].key) & mask;
        // Movable when its home does not lie in the circular range (hole, i].
        const bool homeAfterHole = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (homeAfterHole) continue;
        FSlots[hole] = FSlots[i];
        hole = i;
    }
    FSlots[hole].used = false;
    --FSize;
    return true;
}

void TIntersections::KeyIndex::clear() {
    std::vector<Slot>().swap(FSlots);
    FSize = 0;
}

TIntersections::Key TIntersections::keyOf(const TIntersection& ict) {
    const TKV_Path* a = ict.FPath1;
    const TKV_Path* b = ict.FPath2;
    if (std::less<const TKV_Path*>()(b, a)) std::swap(a, b);
    // The same-point rule (isSamePoint with tolerance 0) compares the rounded
    // values with ==, under which -0 equals 0; adding 0 makes -0 into 0 so
    // that both hash alike.
    return {a, b, roundToHundredth(ict.FPoint.X) + 0.0f, roundToHundredth(ict.FPoint.Y) + 0.0f};
}

namespace {

// Every list gets an identity of its own; 0 is never one.
std::atomic<std::uint64_t> gNextListIdentity{1};
// The journal of removed serials keeps at most this many; the older half
// goes when it is full (those who kept something older start afresh).
constexpr std::size_t kMaxJournal = std::size_t(1) << 20;

} // namespace

TIntersections::TIntersections() : FIdentity(gNextListIdentity.fetch_add(1, std::memory_order_relaxed)) {}

void TIntersections::countShapes(const TIntersection& ict, int delta) {
    for (const TKV_Path* s : {ict.FPath1, ict.FPath2}) {
        if (!s) continue;
        // Records come shape by shape: the last count looked up mostly serves again.
        if (s != FLastCounted) {
            FLastCounted = s;
            FLastCount = &FRecordsOf[s];
        }
        *FLastCount += delta;
        if (*FLastCount == 0) {
            FRecordsOf.erase(s);
            FLastCounted = nullptr;
        }
        if (ict.FPath1 == ict.FPath2) break;
    }
}

void TIntersections::forget(const Entry& e) {
    FIndex.erase(e.key);
    countShapes(*e.item, -1);
    ++FRevision;
    if (FJournal.size() >= kMaxJournal) {
        const std::size_t drop = FJournal.size() / 2;
        FJournalFrom = FJournal[drop - 1].revision;
        FJournal.erase(FJournal.begin(), FJournal.begin() + std::ptrdiff_t(drop));
    }
    FJournal.push_back({FRevision, e.serial});
}

bool TIntersections::hasDuplicateOf(const TIntersection& ict) const { return FIndex.contains(keyOf(ict)); }

void TIntersections::reserve(std::size_t records) {
    if (records <= FItems.capacity()) return;
    records = std::max(records, 2 * FItems.capacity());
    FItems.reserve(records);
    FIndex.reserve(records);
}

int TIntersections::Add(std::unique_ptr<TIntersection>& ict) {
    if (!ict) return -1;
    const Key key = keyOf(*ict);
    if (FBulkAppending) {
        // Indexed and counted at finishBulkAppend.
        ++FRevision;
        FItems.push_back({std::move(ict), key, FNextSerial++});
        return count() - 1;
    }
    // One look-up: a key that is no number equals nothing and is not kept.
    if (!std::isnan(key.x) && !std::isnan(key.y)) {
        if (!FIndex.insert(key)) return -1;
    }
    countShapes(*ict, +1);
    ++FRevision;
    FItems.push_back({std::move(ict), key, FNextSerial++});
    return count() - 1;
}

std::unique_ptr<TIntersection> TIntersections::extract(int index) {
    finishBulkAppend();
    if (index < 0 || index >= count()) throw std::out_of_range("TIntersections::extract: index out of range");
    Entry& e = FItems[static_cast<std::size_t>(index)];
    forget(e);
    std::unique_ptr<TIntersection> result = std::move(e.item);
    FItems.erase(FItems.begin() + index);
    return result;
}

void TIntersections::truncate(int index) {
    finishBulkAppend();
    if (index < 0) index = 0;
    if (index >= count()) return;
    for (std::size_t k = std::size_t(index); k < FItems.size(); ++k) forget(FItems[k]);
    FItems.erase(FItems.begin() + index, FItems.end());
}

void TIntersections::beginBulkAppend() {
    if (!FItems.empty() || FBulkAppending) return;
    FBulkAppending = true;
    FBulkIndexed = 0;
    FBulkRepeats.clear();
}

void TIntersections::indexBulkRecord(std::size_t k) {
    const Entry& e = FItems[k];
    if (!std::isnan(e.key.x) && !std::isnan(e.key.y) && !FIndex.insert(e.key)) {
        FBulkRepeats.push_back(k);
        return;
    }
    countShapes(*e.item, +1);
}

bool TIntersections::indexBulkAppended(std::size_t records) {
    if (!FBulkAppending || FBulkIndexed == FItems.size()) return false;
    const std::size_t end = std::min(FItems.size(), FBulkIndexed + records);
    for (; FBulkIndexed < end; ++FBulkIndexed) indexBulkRecord(FBulkIndexed);
    return true;
}

void TIntersections::finishBulkAppend() {
    if (!FBulkAppending) return;
    // The records not indexed yet, in list order: the index marks what
    // repeats an earlier record; for many, the counts are made meanwhile on a
    // second thread (reading the list only), the repeats' taken off after.
    const std::size_t from = FBulkIndexed;
    if (FItems.size() - from < 8192) {
        indexBulkAppended(FItems.size() - from);
    } else {
        std::unordered_map<const TKV_Path*, int> counts;
        std::thread counting([this, from, &counts] {
            for (std::size_t k = from; k < FItems.size(); ++k) {
                const TIntersection& ict = *FItems[k].item;
                if (ict.FPath1) ++counts[ict.FPath1];
                if (ict.FPath2 && ict.FPath2 != ict.FPath1) ++counts[ict.FPath2];
            }
        });
        const std::size_t repeatsBefore = FBulkRepeats.size();
        FIndex.reserve(FIndex.size() + (FItems.size() - from));
        for (std::size_t k = from; k < FItems.size(); ++k) {
            const Key& key = FItems[k].key;
            if (std::isnan(key.x) || std::isnan(key.y)) continue;
            if (!FIndex.insert(key)) FBulkRepeats.push_back(k);
        }
        counting.join();
        for (const auto& [shape, n] : counts) FRecordsOf[shape] += n;
        FLastCounted = nullptr;
        FLastCount = nullptr;
        for (std::size_t r = repeatsBefore; r < FBulkRepeats.size(); ++r)
            countShapes(*FItems[FBulkRepeats[r]].item, -1);
    }
    FBulkAppending = false;
    const std::vector<std::size_t> repeated = std::exchange(FBulkRepeats, {});
    if (repeated.empty()) return;
    // Refused records leave no trace: the serials and the revision are those
    // the records kept would have had.
    const std::uint64_t firstSerial = FItems.front().serial;
    std::size_t next = 0;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < FItems.size(); ++k) {
        if (next < repeated.size() && repeated[next] == k) {
            ++next;
            continue;
        }
        if (kept != k) FItems[kept] = std::move(FItems[k]);
        FItems[kept].serial = firstSerial + kept;
        ++kept;
    }
    FItems.resize(kept);
    FNextSerial = firstSerial + kept;
    FRevision -= repeated.size();
}

void TIntersections::clear() {
    FBulkAppending = false;
    FBulkRepeats.clear();
    FItems.clear();
    FIndex.clear();
    FRecordsOf.clear();
    FLastCounted = nullptr;
    // Nothing made before can be brought up to date from the journal.
    ++FRevision;
    FJournal.clear();
    FJournalFrom = FRevision;
}

int TIntersections::lowerBoundSerial(std::uint64_t serial) const {
    const auto it = std::lower_bound(FItems.begin(), FItems.end(), serial,
                                     [](const Entry& e, std::uint64_t s) { return e.serial < s; });
    return static_cast<int>(it - FItems.begin());
}

int TIntersections::indexOfSerial(std::uint64_t serial) const {
    const int i = lowerBoundSerial(serial);
    return i < count() && FItems[std::size_t(i)].serial == serial ? i : -1;
}

bool TIntersections::removedSince(std::uint64_t since, std::vector<std::uint64_t>& out) const {
    if (since < FJournalFrom) return false;
    const auto it = std::upper_bound(FJournal.begin(), FJournal.end(), since,
                                     [](std::uint64_t r, const Removed& e) { return r < e.revision; });
    for (auto k = it; k != FJournal.end(); ++k) out.push_back(k->serial);
    return true;
}

int TIntersections::recordCountOf(const TKV_Path* shape) const {
    const auto it = FRecordsOf.find(shape);
    return it == FRecordsOf.end() ? 0 : it->second;
}

void clearIntersectionList(TIntersections& list) { list.clear(); }

bool areBothCircular(const TKV_Path& first, const TKV_Path& second) {
    auto circular = [](const TKV_Path& s) {
        return (typeIs(s, ShapeTypes::Ellipse) || typeIs(s, ShapeTypes::Arc)) &&
               std::fabs(double(s.FWidth) - double(s.FHeight)) <= kCircleAxesMm;
    };
    return circular(first) && circular(second);
}

// ---- Polyline intersection -------------------------------------------------------------------

namespace {

// calcLineIntersection on coordinates already rounded to 0.0001.
bool lineIntersectionOfRounded(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y, double b2x,
                               double b2y, TPointF& point) {
    const bool aVertical = std::fabs(a1x - a2x) <= kAxisTolerance;
    const bool aHorizontal = std::fabs(a1y - a2y) <= kAxisTolerance;
    const bool bVertical = std::fabs(b1x - b2x) <= kAxisTolerance;
    const bool bHorizontal = std::fabs(b1y - b2y) <= kAxisTolerance;

    const double mA = aVertical ? 0.0 : (a2y - a1y) / (a2x - a1x);
    const double bA = a1y - mA * a1x;
    const double mB = bVertical ? 0.0 : (b2y - b1y) / (b2x - b1x);
    const double bB = b1y - mB * b1x;

    if (std::fabs(mA - mB) <= kAxisTolerance && std::fabs(mA) > kAxisTolerance && std::fabs(mB) > kAxisTolerance)
        return false;

    double x = 0.0, y = 0.0;
    if (aHorizontal) {
        y = (a1y + a2y) / 2.0;
        if (bVertical) x = (b1x + b2x) / 2.0;
        else if (bHorizontal) return false;
        else x = (bA - bB) / mB;
    } else if (bHorizontal) {
        y = (b1y + b2y) / 2.0;
        if (aVertical) x = (a1x + a2x) / 2.0;
        else x = (bB - bA) / mA;
    } else if (aVertical) {
        if (bVertical) return false;
        x = a1x;
        y = mB * x + bB;
    } else if (bVertical) {
        x = b1x;
        y = mA * x + bA;
    } else {
        if (mA == mB) return false;
        x = (bB - bA) / (mA - mB);
        y = mA * x + bA;
    }
    point = TPointF(static_cast<float>(x), static_cast<float>(y));
    return true;
}

} // namespace

bool calcLineIntersection(TPointF A1, TPointF A2, TPointF B1, TPointF B2, TPointF& point) {
    return lineIntersectionOfRounded(roundTenThousandthEven(A1.X), roundTenThousandthEven(A1.Y),
                                     roundTenThousandthEven(A2.X), roundTenThousandthEven(A2.Y),
                                     roundTenThousandthEven(B1.X), roundTenThousandthEven(B1.Y),
                                     roundTenThousandthEven(B2.X), roundTenThousandthEven(B2.Y), point);
}

void addIntersectionIfNew(TIntersectionList& list, std::unique_ptr<TIntersection> item) {
    for (const auto& r : list)
        if (double(calcDistance(r->FPoint, item->FPoint)) < kEndContactDistance) return;
    item->FPathID1 = item->FPath1 ? item->FPath1->FID : -1;
    item->FPathID2 = item->FPath2 ? item->FPath2->FID : -1;
    list.push_back(std::move(item));
}

bool isNearPathPoint(TPointF point, const TPathData& outline) {
    for (const TPathPoint& p : outline.points()) {
        // Twice the distance apart on one axis is certainly too far: no root needed.
        if (std::fabs(double(point.X) - double(p.Point.X)) >= 2.0 * kEndContactDistance ||
            std::fabs(double(point.Y) - double(p.Point.Y)) >= 2.0 * kEndContactDistance)
            continue;
        if (double(calcDistance(point, p.Point)) < kEndContactDistance) return true;
    }
    return false;
}

TIntersectionList calcPathIntersections(TKV_Path& P1, TKV_Path& P2, const TShapeList* document, bool force) {
    TIntersectionList result;
    if (isExcludedType(P1) || isExcludedType(P2)) return result;
    if (document && (document->GetIsIndependentLayer(P1.FLayerID) || document->GetIsIndependentLayer(P2.FLayerID)) &&
        P1.FLayerID != P2.FLayerID)
        return result;

    // End contacts: the end points of the two shapes that touch.
    bool touchedStart1 = false, touchedEnd1 = false, touchedStart2 = false, touchedEnd2 = false;
    // A dot has no ends: its end point field is never set, so two dots
    // anywhere would "touch" at (0, 0).
    if (!typeIs(P1, ShapeTypes::Ellipse) && !typeIs(P2, ShapeTypes::Ellipse) && !typeIs(P1, ShapeTypes::Dot) &&
        !typeIs(P2, ShapeTypes::Dot)) {
        struct EndPair {
            TPointF p1;
            bool* touched1;
            TPointF p2;
            bool* touched2;
        };
        const EndPair pairs[] = {
            {P1.FStartPt, &touchedStart1, P2.FStartPt, &touchedStart2},
            {P1.FStartPt, &touchedStart1, P2.FEndPt, &touchedEnd2},
            {P1.FEndPt, &touchedEnd1, P2.FStartPt, &touchedStart2},
            {P1.FEndPt, &touchedEnd1, P2.FEndPt, &touchedEnd2},
        };
        for (const EndPair& e : pairs) {
            if (double(calcDistance(e.p1, e.p2)) < kEndContactDistance) {
                addIntersectionIfNew(result, std::make_unique<TIntersection>(e.p1, &P1, &P2));
                *e.touched1 = true;
                *e.touched2 = true;
            }
        }
    }

    if (P1.FIsDimensionLine || P2.FIsDimensionLine) return result;
    if (!P1.doesItIntersectWith(P2) && !force) return result;

    // Near a circle only the segments close to it can meet it.
    const double limit1 = (typeIs(P1, ShapeTypes::Ellipse) && !typeIs(P2, ShapeTypes::Line))
                              ? double(std::max(P1.FWidth, P1.FHeight)) / 1.5
                              : 0.0;
    const double limit2 = (typeIs(P2, ShapeTypes::Ellipse) && !typeIs(P1, ShapeTypes::Line))
                              ? double(std::max(P2.FWidth, P2.FHeight)) / 1.5
                              : 0.0;
    const TRectF box1 = P1.getBoundary(false);
    const TRectF box2 = P2.getBoundary(false);
    const TPointF centre1 = limit1 > 0.0 ? P1.GetCenter() : TPointF();
    const TPointF centre2 = limit2 > 0.0 ? P2.GetCenter() : TPointF();
    const bool line1 = typeIs(P1, ShapeTypes::Line);
    const bool line2 = typeIs(P2, ShapeTypes::Line);

    const std::vector<TPathPoint>& pts1 = P1.FData.points();
    const std::vector<TPathPoint>& pts2 = P2.FData.points();

    // The segments of P2 that can take part at all, found once: the inner
    // loop's own filters (circle limit, zero length, kind, P1's box) do not
    // depend on the segment of P1. Their points are prepared once, in the
    // forms the loop compares them in: rounded to 0.01 (the same-point test
    // with tolerance 0) and to 0.0001 (the line crossing).
    std::vector<std::size_t> segments2;
    segments2.reserve(pts2.size());
    for (std::size_t j = 1; j < pts2.size(); ++j) {
        const TPointF C = pts2[j - 1].Point;
        const TPointF D = pts2[j].Point;
        if (limit1 > 0.0 && (isFarFrom(C, centre1, limit1) || isFarFrom(D, centre1, limit1))) continue;
        if (C == D || pts2[j].Kind != TPathPointKind::LineTo) continue;
        if (!line2 && bothOutsideSameSide(C, D, box1)) continue;
        segments2.push_back(j);
    }
    std::vector<PreparedPoint> prepared2(pts2.size());
    for (std::size_t j : segments2) {
        prepared2[j - 1] = prepare(pts2[j - 1].Point);
        prepared2[j] = prepare(pts2[j].Point);
    }
    // Runs of consecutive segments with their common box: a segment of P1
    // far from a run's box is far from each of its segments, so the run is
    // passed over whole. Outlines are spatially coherent, so the boxes are tight.
    struct SegmentRun {
        std::size_t first, end; // positions in segments2
        SegmentBox box;
    };
    constexpr std::size_t kRunLength = 16;
    std::vector<SegmentRun> runs;
    for (std::size_t k = 0; k < segments2.size(); k += kRunLength) {
        SegmentRun run{k, std::min(k + kRunLength, segments2.size()), {}};
        run.box = SegmentBox::of(pts2[segments2[k] - 1].Point, pts2[segments2[k]].Point);
        for (std::size_t m = k + 1; m < run.end; ++m)
            run.box.unite(SegmentBox::of(pts2[segments2[m] - 1].Point, pts2[segments2[m]].Point));
        runs.push_back(run);
    }

    TIntersectionList scratch;
    for (std::size_t i = 1; i < pts1.size() && !segments2.empty(); ++i) {
        TPointF A = pts1[i - 1].Point;
        TPointF B = pts1[i].Point;
        if (limit2 > 0.0 && (isFarFrom(A, centre2, limit2) || isFarFrom(B, centre2, limit2))) continue;
        // Far outside P2's box before rounding is outside it after rounding
        // too (rounding moves a point by 0.00005 at most): spare the rounding.
        if (!line1 && bothOutsideSameSide(A, B, box2, kBoxContactMm + 0.001)) continue;
        A = roundPointTenThousandthEven(A);
        B = roundPointTenThousandthEven(B);
        if (isSamePoint(A, B, kSamePointMmF) || pts1[i].Kind != TPathPointKind::LineTo) continue;
        if (!line1 && bothOutsideSameSide(A, B, box2)) continue;
        const PreparedPoint pa = prepare(A);
        const PreparedPoint pb = prepare(B);
        const SegmentBox ab = SegmentBox::of(A, B);

        for (const SegmentRun& run : runs) {
            // Without force a found point must lie within 0.05 of both
            // segments' boxes, and a shared point within 0.01 of both: segments
            // whose boxes lie farther apart give nothing.
            if (!force && ab.apartFrom(run.box, kSegmentBoxGap)) continue;
            for (std::size_t m = run.first; m < run.end; ++m) {
                const std::size_t j = segments2[m];
                const TPointF C = pts2[j - 1].Point;
                const TPointF D = pts2[j].Point;
                if (!force && ab.apartFrom(SegmentBox::of(C, D), kSegmentBoxGap)) continue;
                const PreparedPoint& pc = prepared2[j - 1];
                const PreparedPoint& pd = prepared2[j];
                TPointF X;
                if (pa.sameAs(pc) || pa.sameAs(pd)) X = A;
                else if (pb.sameAs(pc) || pb.sameAs(pd)) X = B;
                else if (!lineIntersectionOfRounded(pa.rx, pa.ry, pb.rx, pb.ry, pc.rx, pc.ry, pd.rx, pd.ry, X))
                    continue;

                if (!force && (outsideSpan(X.X, A.X, B.X) || outsideSpan(X.X, C.X, D.X) || outsideSpan(X.Y, A.Y, B.Y) ||
                               outsideSpan(X.Y, C.Y, D.Y)))
                    continue;
                const bool known = std::any_of(scratch.begin(), scratch.end(),
                                               [&X](const auto& r) { return isSamePoint(r->FPoint, X, 0.0f); });
                if (known) continue;

                auto record = std::make_unique<TIntersection>(X, &P1, &P2);
                const bool endOf1 = isSamePoint(X, P1.FStartPt, 0.0f) || isSamePoint(X, P1.FEndPt, 0.0f);
                const bool endOf2 = isSamePoint(X, P2.FStartPt, 0.0f) || isSamePoint(X, P2.FEndPt, 0.0f);
                // Where only one shape ends (a T-junction) it still counts as a crossing.
                record->FIsCrossing = !(endOf1 && endOf2);
                scratch.push_back(std::move(record));
            }
        }
    }
    for (auto& r : scratch) addIntersectionIfNew(result, std::move(r));

    // End points lying on the other outline, where no end touched before.
    if (!typeIs(P1, ShapeTypes::Ellipse)) {
        if (!touchedStart1 && isNearPathPoint(P1.FStartPt, P2.FData))
            addIntersectionIfNew(result, std::make_unique<TIntersection>(P1.FStartPt, &P1, &P2));
        if (!touchedEnd1 && isNearPathPoint(P1.FEndPt, P2.FData))
            addIntersectionIfNew(result, std::make_unique<TIntersection>(P1.FEndPt, &P1, &P2));
    }
    if (!typeIs(P2, ShapeTypes::Ellipse)) {
        if (!touchedStart2 && isNearPathPoint(P2.FStartPt, P1.FData))
            addIntersectionIfNew(result, std::make_unique<TIntersection>(P2.FStartPt, &P1, &P2));
        if (!touchedEnd2 && isNearPathPoint(P2.FEndPt, P1.FData))
            addIntersectionIfNew(result, std::make_unique<TIntersection>(P2.FEndPt, &P1, &P2));
    }
    return result;
}

// ---- Full recalculation ------------------------------------------------------------------------

namespace {

// The region outside which a shape can meet nothing in calcPathIntersections:
// its box (which the box test reads) with its two end points (which the end
// contacts read). Non-finite coordinates make it unusable for rejection.
struct ReachBox {
    double left, top, right, bottom;
    bool finite;
};

ReachBox reachOf(TKV_Path& s) {
    const TRectF b = s.getBoundary(false);
    ReachBox r{std::min(b.Left, b.Right), std::min(b.Top, b.Bottom), std::max(b.Left, b.Right),
               std::max(b.Top, b.Bottom), true};
    for (TPointF p : {s.FStartPt, s.FEndPt}) {
        r.left = std::min(r.left, double(p.X));
        r.right = std::max(r.right, double(p.X));
        r.top = std::min(r.top, double(p.Y));
        r.bottom = std::max(r.bottom, double(p.Y));
    }
    r.finite = std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.top) && std::isfinite(r.bottom) &&
               std::isfinite(double(b.Left)) && std::isfinite(double(b.Right)) && std::isfinite(double(b.Top)) &&
               std::isfinite(double(b.Bottom));
    return r;
}

// The circle test of the full recalculation: two circular shapes too far
// apart to meet (diameter of an "ELLIPSE" its width, of an "ARC" twice its radius).
bool circlesTooFarApart(TKV_Path& a, TKV_Path& b) {
    if (!areBothCircular(a, b)) return false;
    auto diameter = [](const TKV_Path& s) {
        return typeIs(s, ShapeTypes::Arc) ? 2.0 * double(s.FWidth) : double(s.FWidth);
    };
    const double d = calcDistance(a.GetCenter(), b.GetCenter());
    return d > kCircleSkipFactor * diameter(a) && d > kCircleSkipFactor * diameter(b);
}

} // namespace

int recalcAllIntersections(const TShapeList& document, TIntersections& list) {
    clearIntersectionList(list);

    std::vector<TKV_Path*> shapes;
    for (TKV_Path* s : document)
        if (!isExcludedType(*s)) shapes.push_back(s);
    const std::size_t n = shapes.size();

    // Candidate pairs by a sweep along x over the reach boxes. Two shapes whose
    // reach boxes lie more than the end-contact distance apart give no record:
    // their ends are too far apart to touch and their boxes too far apart for
    // the box test (which allows only 0.01). The margin is generous so that
    // float rounding of the boxes can never reject a pair that would meet.
    constexpr double kReachMargin = kEndContactDistance + kBoxContactMm;
    std::vector<ReachBox> reach(n);
    std::vector<std::size_t> order;
    std::vector<std::size_t> unbounded;
    for (std::size_t k = 0; k < n; ++k) {
        reach[k] = reachOf(*shapes[k]);
        (reach[k].finite ? order : unbounded).push_back(k);
    }
    std::sort(order.begin(), order.end(), [&reach](std::size_t a, std::size_t b) {
        return reach[a].left < reach[b].left || (reach[a].left == reach[b].left && a < b);
    });

    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t oi = 0; oi < order.size(); ++oi) {
        const ReachBox& a = reach[order[oi]];
        for (std::size_t oj = oi + 1; oj < order.size(); ++oj) {
            const ReachBox& b = reach[order[oj]];
            if (b.left - a.right > kReachMargin) break;
            if (b.top - a.bottom > kReachMargin || a.top - b.bottom > kReachMargin) continue;
            pairs.emplace_back(std::min(order[oi], order[oj]), std::max(order[oi], order[oj]));
        }
    }
    // A shape with non-finite coordinates cannot be placed; pair it with all.
    for (std::size_t u : unbounded)
        for (std::size_t k = 0; k < n; ++k)
            if (k != u) pairs.emplace_back(std::min(u, k), std::max(u, k));
    // The records and their duplicate refusals follow document order.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

    for (const auto& [i, j] : pairs) {
        TKV_Path& a = *shapes[i];
        TKV_Path& b = *shapes[j];
        if (circlesTooFarApart(a, b)) continue;
        TIntersectionList found = calcPathIntersections(a, b, &document, false);
        for (auto& r : found) list.Add(r);
    }
    return list.count();
}
