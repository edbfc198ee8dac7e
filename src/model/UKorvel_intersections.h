// Intersections of the drawing: the record of a point where two shapes meet
// (crossing or only touching), the document's duplicate-free list of them, the
// polyline intersection of two outlines that the full recalculation and
// several geometry operations use, and the full recalculation itself.
//
// Ownership: a record refers to its two shapes without owning them; the list
// owns its records. A record must leave every list before either of its
// shapes is freed (removeIntersectionsOfPath does that for one shape), and
// anything that outlives the document's current shapes (undo snapshots) keeps
// the shapes' ids, not the pointers.
//
// Part of the unit UKorvel (shape, document, intersections).
#pragma once

#include "model/UKorvel.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <memory>
#include <unordered_set>
#include <vector>

class TShapeList;

class TIntersection {
public:
    // FPoint = pt, the two shapes, not a crossing, both ids -1.
    TIntersection(TPointF pt, TKV_Path* APath1, TKV_Path* APath2)
        : FPoint(pt), FPath1(APath1), FPath2(APath2) {}

    // Same point, shapes and crossing flag; both ids -1.
    std::unique_ptr<TIntersection> createCopy() const;

    TPointF FPoint;
    TKV_Path* FPath1;   // not owned; may be none
    TKV_Path* FPath2;   // not owned; may be none
    // The outlines cross here; false where they only touch (end to end, or tangentially).
    bool FIsCrossing = false;
    // FID of the two shapes, set by whoever puts the record into a result list
    // or an undo snapshot; they carry the pair across deep copies.
    int FPathID2 = -1;
    int FPathID1 = -1;
};

// A result list of records handed to the caller, who owns the records.
using TIntersectionList = std::vector<std::unique_ptr<TIntersection>>;

// The document's intersection list: owns its records and never holds two
// for the same two shapes (either order) at the same point, where points are
// the same when both coordinates agree after rounding to 0.01. The duplicate
// test is a hash lookup on the shapes and point a record had when it was
// added, so a listed record's shapes, point and crossing flag are not to be
// changed.
//
// So that those who keep something made from the list (the undo history, the
// drawing check, the canvas's markers) can bring it up to date from what
// changed rather than from every record, each record gets a serial number
// when it is added, higher than any before in this list (so the list is in
// serial order), every change moves the list's revision on, and the serials
// of removed records are journalled with the revision they went at.
class TIntersections {
    // Shapes (lower address first) and point rounded to 0.01 of a listed record.
    struct Key {
        const TKV_Path* a;
        const TKV_Path* b;
        float x;
        float y;
        bool operator==(const Key& o) const { return a == o.a && b == o.b && x == o.x && y == o.y; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    // The keys in one flat table (open addressing, linear probing): a
    // project's hundred thousand records are indexed without a node each.
    class KeyIndex {
    public:
        // False when the key is there already.
        bool insert(const Key& key);
        bool erase(const Key& key);
        bool contains(const Key& key) const;
        // Room for this many keys without growing.
        void reserve(std::size_t keys);
        void clear();
        std::size_t size() const { return FSize; }

    private:
        struct Slot {
            Key key;
            bool used;
        };
        std::vector<Slot> FSlots;  // a power of two long, at most three quarters used
        std::size_t FSize = 0;
        std::size_t find(const Key& key) const;  // the key's slot, or the empty one that ends its run
        void grow(std::size_t slots);
    };
    struct Entry {
        std::unique_ptr<TIntersection> item;
        Key key;
        std::uint64_t serial;
    };
    using Storage = std::vector<Entry>;

public:
    // Iteration yields the records as plain pointers, in list order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TIntersection*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TIntersection*;

        const_iterator() = default;
        explicit const_iterator(Storage::const_iterator it) : FIt(it) {}
        TIntersection* operator*() const { return FIt->item.get(); }
        const_iterator& operator++() { ++FIt; return *this; }
        const_iterator operator++(int) { auto t = *this; ++FIt; return t; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.FIt == b.FIt; }

    private:
        Storage::const_iterator FIt;
    };

    TIntersections();
    TIntersections(const TIntersections&) = delete;
    TIntersections& operator=(const TIntersections&) = delete;

    // Appends the record and takes it over (ict is left empty); returns its
    // index. A duplicate of a listed record is refused with -1 and stays with
    // the caller in ict, who lets it go or uses it otherwise.
    // Cost: O(1) expected (hashed duplicate test).
    int Add(std::unique_ptr<TIntersection>& ict);
    // Room for at least this many records in all (at least doubling, as
    // adding one by one would), so that adding a known number of records
    // moves the list and its index once rather than at every doubling.
    void reserve(std::size_t records);
    // A listed record has the same two shapes (either order) at the same point.
    bool hasDuplicateOf(const TIntersection& ict) const;

    // ---- Many records at once, into an empty list (reading a project) ----
    // Between these two, Add appends each record as it comes, without its
    // duplicate test and its per-shape count; finishBulkAppend then makes the
    // index and the counts of all of them at once (on two threads) and takes
    // out any record that repeats an earlier one, as Add would have refused
    // it. The list is then what adding them one by one would have made: the
    // same records in the same order, serials and revision. In between, the
    // list is only added to and read in order (count, items, iteration);
    // removing records finishes the bulk append first. Does nothing unless
    // the list is empty.
    // Cost: O(1) per record while appending, O(r) in those not indexed yet at the end.
    void beginBulkAppend();
    // Indexes and counts up to this many of the records appended and not yet
    // indexed (a thread that would otherwise wait does it while appending);
    // false when there were none.
    bool indexBulkAppended(std::size_t records);
    void finishBulkAppend();
    bool isBulkAppending() const { return FBulkAppending; }

    int count() const { return static_cast<int>(FItems.size()); }
    bool isEmpty() const { return FItems.empty(); }
    // Bounds-checked (std::out_of_range).
    TIntersection* items(int index) const { return FItems.at(static_cast<std::size_t>(index)).item.get(); }
    TIntersection* operator[](int index) const { return items(index); }
    const_iterator begin() const { return const_iterator(FItems.cbegin()); }
    const_iterator end() const { return const_iterator(FItems.cend()); }

    // Frees every record for which pred(const TIntersection&) holds, in one
    // pass, keeping the order of the others; returns how many went.
    // Cost: O(r) in the records.
    template <typename Pred>
    int removeIf(Pred pred) {
        finishBulkAppend();
        const std::size_t before = FItems.size();
        std::erase_if(FItems, [this, &pred](const Entry& e) {
            if (!pred(static_cast<const TIntersection&>(*e.item))) return false;
            forget(e);
            return true;
        });
        return static_cast<int>(before - FItems.size());
    }
    // Frees the records from index on (the list keeps the first index).
    // Cost: O(r - index).
    void truncate(int index);
    // Hands the record at index back to the caller.
    std::unique_ptr<TIntersection> extract(int index);
    void deleteAt(int index) { extract(index).reset(); }
    // Frees every record.
    void clear();

    // ---- What changed ----
    // Tells this list from every other list (for what was made from it).
    std::uint64_t identity() const { return FIdentity; }
    // Moves on with every record added or removed.
    std::uint64_t revision() const { return FRevision; }
    std::uint64_t serialAt(int index) const { return FItems.at(static_cast<std::size_t>(index)).serial; }
    // Index of the first record whose serial is at least serial (count() when none).
    // Cost: O(log r).
    int lowerBoundSerial(std::uint64_t serial) const;
    // Index of the record with this serial, -1 when it is not (any more) listed.
    int indexOfSerial(std::uint64_t serial) const;
    // The serials of the records removed after revision `since`, in the order
    // they went, appended to out; false (out unchanged) when the journal does
    // not reach back that far or the list was cleared since.
    // Cost: O(log j + k) in the journal and the serials handed out.
    bool removedSince(std::uint64_t since, std::vector<std::uint64_t>& out) const;
    // How many listed records name the shape (either side).
    // Cost: O(1) expected.
    int recordCountOf(const TKV_Path* shape) const;

private:
    static Key keyOf(const TIntersection& ict);
    void forget(const Entry& e);
    void countShapes(const TIntersection& ict, int delta);

    Storage FItems;
    std::uint64_t FIdentity;
    std::uint64_t FRevision = 0;
    std::uint64_t FNextSerial = 1;
    // The serials removed, with the revision each went at, oldest first; it
    // reaches back to FJournalFrom (nothing before that can be told).
    struct Removed {
        std::uint64_t revision;
        std::uint64_t serial;
    };
    std::vector<Removed> FJournal;
    std::uint64_t FJournalFrom = 0;
    // Records per shape, as either side, and the count last looked up
    // (entries stay where they are until erased).
    std::unordered_map<const TKV_Path*, int> FRecordsOf;
    const TKV_Path* FLastCounted = nullptr;
    int* FLastCount = nullptr;
    // The keys of the listed records (each once, as duplicates are refused).
    // A key with a coordinate that is not a number equals nothing and is not kept.
    KeyIndex FIndex;
    // A bulk append is under way (beginBulkAppend): the index and counts of
    // the records from FBulkIndexed on lag behind; FBulkRepeats lists the
    // records found to repeat an earlier one, in list order.
    bool FBulkAppending = false;
    std::size_t FBulkIndexed = 0;
    std::vector<std::size_t> FBulkRepeats;
    void indexBulkRecord(std::size_t k);
};

// Frees every record of the list; the shapes they name are untouched.
void clearIntersectionList(TIntersections& list);

// Both shapes are "ELLIPSE" or "ARC" whose width and height differ by at most 0.01.
bool areBothCircular(const TKV_Path& first, const TKV_Path& second);

// ---- Polyline intersection of two outlines ------------------------------------------

// Crossing of the infinite lines A1A2 and B1B2, with the coordinates first
// rounded to 0.0001 (ties to even) and vertical or horizontal lines detected
// within 0.001. False for parallel lines (point then untouched).
bool calcLineIntersection(TPointF A1, TPointF A2, TPointF B1, TPointF B2, TPointF& point);

// Appends item to list with its ids set from its shapes, unless a listed
// record lies closer than 0.1; then item is dropped.
void addIntersectionIfNew(TIntersectionList& list, std::unique_ptr<TIntersection> item);

// The point lies closer than 0.1 to some point of the outline (any kind).
bool isNearPathPoint(TPointF point, const TPathData& outline);

// Where the flattened outlines of two shapes meet, segment by segment: end
// contacts of the two shapes' end points within 0.1, crossings of their line
// segments, and end points lying near the other outline. No two points of the
// result lie closer than 0.1; every record names P1 first. Nothing for "OTHER",
// "TEXT" and "S_HOLE"; with a document, nothing across layers when either
// layer is independent. force: skip the box test and accept crossings of the
// segments' extended lines. The shapes' cached boxes may be computed.
// Cost: O(a + b) to prepare, then each of P1's a segments meets P2's b segments
// in runs of 16 by box: O(a*b/16) box tests, O(a*b) segment tests at worst when
// the outlines lie over each other.
TIntersectionList calcPathIntersections(TKV_Path& P1, TKV_Path& P2, const TShapeList* document, bool force);

// ---- The full recalculation -----------------------------------------------------------

// Empties list and fills it anew from every pair of the document's shapes
// (document order, earlier shape first) with calcPathIntersections, leaving
// out stitching holes, texts and free paths and pairs of circular shapes too
// far apart to meet. Pairs whose boxes lie apart are rejected up front without
// changing the result. Returns the number of records in the list.
// Cost: can be slow: O(n log n) to sort the reach boxes, a sweep over the pairs whose
// boxes overlap in x (up to n^2 when shapes stack in a column), then
// calcPathIntersections for every candidate pair.
int recalcAllIntersections(const TShapeList& document, TIntersections& list);
