// Undo and redo by whole-document snapshots (see the header).
#include "editing/uUndoSnapshots.h"

#include "editing/uSelection.h"
#include "model/UKorvel_geometry.h"
#include "platform/ParallelRanges.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

TDateTime dateTimeNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    return static_cast<double>(days) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

namespace {

// The restored shapes by id, the first shape with an id winning (as
// TShapeList::findShapeByID). Ids are handed out densely from one counter, so
// a table indexed by id serves; sparse or negative ids fall back to a hash.
class TShapesByID {
public:
    // Sized for the ids of the shapes to come (anything with an ID member).
    template <class Facts>
    explicit TShapesByID(const std::vector<Facts>& ids) {
        int maxID = -1;
        bool negative = false;
        for (const Facts& f : ids) {
            maxID = std::max(maxID, f.ID);
            negative = negative || f.ID < 0;
        }
        FDense = !negative && maxID <= 4 * int(ids.size()) + 1024;
        if (FDense)
            FTable.assign(static_cast<std::size_t>(maxID + 1), nullptr);
        else
            FHash.reserve(ids.size());
    }
    void insert(int id, TKV_Path* s) {
        if (!FDense) {
            FHash.emplace(id, s);
            return;
        }
        TKV_Path*& slot = FTable[static_cast<std::size_t>(id)];
        if (!slot) slot = s;
    }
    TKV_Path* find(int id) const {
        if (!FDense) {
            const auto it = FHash.find(id);
            return it == FHash.end() ? nullptr : it->second;
        }
        return id >= 0 && static_cast<std::size_t>(id) < FTable.size() ? FTable[static_cast<std::size_t>(id)] : nullptr;
    }

private:
    bool FDense = false;
    std::vector<TKV_Path*> FTable;
    std::unordered_map<int, TKV_Path*> FHash;
};

// The fields createCopy leaves at their defaults, reset on a live shape that
// takes the place of a copy.
void resetAsCopied(TKV_Path& s) {
    s.FArrowLen = 1.0f;
    s.FExportStrokeDashToSVG = false;
    s.FClickedPathIndex = 0;
    s.FIsManuallyClicked = false;
    s.clearTempParams();
}

// The same point, bit for bit (a copied record keeps every bit).
bool sameBits(TPointF a, TPointF b) {
    return std::bit_cast<std::uint32_t>(a.X) == std::bit_cast<std::uint32_t>(b.X) &&
           std::bit_cast<std::uint32_t>(a.Y) == std::bit_cast<std::uint32_t>(b.Y);
}

// Shapes by id, the first with an id winning; sparse or negative ids too.
template <class Ptr>
class TFirstByID {
public:
    void insert(int id, Ptr p) { FMap.emplace(id, p); }
    Ptr find(int id) const {
        const auto it = FMap.find(id);
        return it == FMap.end() ? Ptr() : it->second;
    }
    bool empty() const { return FMap.empty(); }

private:
    std::unordered_map<int, Ptr> FMap;
};

} // namespace

namespace {
std::mutex gUnraisedMutex;
std::vector<int> gUnraisedIds;

// A shape that changed without raising its count: noted for the check, and
// given a count of its own so that no stored shape is taken for it.
void noteUnraisedChange(TKV_Path& aShape) {
    aShape.raiseChangeCount();
    const std::lock_guard<std::mutex> lock(gUnraisedMutex);
    gUnraisedIds.push_back(aShape.FID);
}
} // namespace

std::vector<int> takeUnraisedShapeChanges() {
    const std::lock_guard<std::mutex> lock(gUnraisedMutex);
    return std::exchange(gUnraisedIds, {});
}

bool isSameAsStoredShape(const TKV_Path& aLive, const TKV_Path& aStored, bool aIgnoreSelection) {
    return aLive.sameAs(aStored, aIgnoreSelection ? TShapeFields::CopyButSelection : TShapeFields::Copy);
}

std::int64_t estimateSnapshotBytes(const TSnapshotShapes* aShapes, const TStoredIntersections* aIntersections) {
    std::int64_t bytes = 0;
    if (aShapes) {
        for (const auto& s : aShapes->FItems)
            bytes += static_cast<std::int64_t>(sizeof(TKV_Path)) + 112 + 16 * static_cast<std::int64_t>(s->FData.count());
    }
    if (aIntersections)
        bytes += static_cast<std::int64_t>(aIntersections->size()) * (static_cast<std::int64_t>(sizeof(TIntersection)) + 16);
    return bytes;
}

// ---- TStoredIntersections --------------------------------------------------------

std::size_t TStoredIntersections::runAt(std::size_t index) const {
    if (index >= FCount) throw std::out_of_range("TStoredIntersections: index out of range");
    return std::size_t(std::upper_bound(FEnds.begin(), FEnds.end(), index) - FEnds.begin());
}

const TStoredIntersection& TStoredIntersections::operator[](std::size_t index) const {
    const std::size_t run = runAt(index);
    const std::size_t start = run == 0 ? 0 : FEnds[run - 1];
    return (*FRuns[run].Records)[index - start];
}

void TStoredIntersections::replace(std::size_t index, const TStoredIntersection& record) {
    const std::size_t run = runAt(index);
    const std::size_t start = run == 0 ? 0 : FEnds[run - 1];
    auto copy = std::make_shared<TRecords>(*FRuns[run].Records);
    (*copy)[index - start] = record;
    FRuns[run].Records = std::move(copy);
    ListIdentity = 0;  // the list no longer holds what the runs say
}

void TStoredIntersections::append(TRun run) {
    if (!run.Records || run.Records->empty()) return;
    FCount += run.Records->size();
    FEnds.push_back(FCount);
    FRuns.push_back(std::move(run));
}

void TStoredIntersections::mapOnto(const TIntersections& list) const {
    if (std::size_t(list.count()) != FCount) {
        ListIdentity = 0;
        return;
    }
    std::size_t start = 0;
    for (TRun& run : FRuns) {
        run.FirstSerial = list.serialAt(int(start));
        start += run.Records->size();
        run.LastSerial = list.serialAt(int(start - 1));
    }
    ListIdentity = list.identity();
    ListRevision = list.revision();
}

namespace {

// A stored record of a live one: its shapes by their ids now.
TStoredIntersection storedRecordOf(const TIntersection& r) {
    return {r.FPoint, r.FPath1 ? r.FPath1->FID : -1, r.FPath2 ? r.FPath2->FID : -1, r.FIsCrossing};
}

// Runs of the live records [from, to), kRunRecords at most each.
void appendLiveRuns(const TIntersections& list, int from, int to, TStoredIntersections& out) {
    while (from < to) {
        const int end = std::min(to, from + int(TStoredIntersections::kRunRecords));
        auto records = std::make_shared<TStoredIntersections::TRecords>();
        records->reserve(std::size_t(end - from));
        for (int i = from; i < end; ++i) records->push_back(storedRecordOf(*list.items(i)));
        out.append({std::move(records), list.serialAt(from), list.serialAt(end - 1)});
        from = end;
    }
}

// The step's records: the runs of `previous` that the list still holds as
// they were shared, the others and the records added since made anew.
// Runs too small to be worth their own entry (an edit adds a few records)
// are merged with their neighbour.
TStoredIntersections storedRecordsOf(const TIntersections& list, const TStoredIntersections* previous) {
    TStoredIntersections out;
    std::vector<std::uint64_t> removed;
    const bool share = previous && previous->ListIdentity == list.identity() &&
                       list.removedSince(previous->ListRevision, removed);
    int next = 0;  // the first live record not stored yet
    if (share) {
        std::sort(removed.begin(), removed.end());
        std::vector<TStoredIntersections::TRun> runs;
        std::vector<char> fresh;  // per run: made in this step, not shared
        auto takeFresh = [&](int from, int to) {
            TStoredIntersections made;
            appendLiveRuns(list, from, to, made);
            for (const auto& r : made.runs()) {
                runs.push_back(r);
                fresh.push_back(1);
            }
        };
        for (const TStoredIntersections::TRun& run : previous->runs()) {
            const auto hit = std::lower_bound(removed.begin(), removed.end(), run.FirstSerial);
            const bool untouched = hit == removed.end() || *hit > run.LastSerial;
            // An untouched run stands where the one before ended: two looks
            // confirm it, no search.
            const int size = int(run.Records->size());
            int from = next, to = next + size;
            if (!untouched || to > list.count() || list.serialAt(from) != run.FirstSerial ||
                list.serialAt(to - 1) != run.LastSerial) {
                from = list.lowerBoundSerial(run.FirstSerial);
                to = list.lowerBoundSerial(run.LastSerial + 1);
            }
            const bool intact = untouched && from == next && to - from == size;
            if (intact) {
                runs.push_back(run);
                fresh.push_back(0);
            } else if (from >= next) {
                takeFresh(from, to);
            }
            next = std::max(next, to);
        }
        takeFresh(next, list.count());
        // Small neighbours made in this step are merged, so that runs stay
        // few over many steps; shared runs stay as they are (an undo keeps
        // the live records of the runs it shares), unless runs have grown
        // far more than the records need.
        const std::size_t small = TStoredIntersections::kRunRecords / 4;
        const bool compact = runs.size() > 2 * (std::size_t(list.count()) / TStoredIntersections::kRunRecords) + 256;
        for (std::size_t i = 0; i < runs.size();) {
            std::size_t j = i + 1;
            std::size_t total = runs[i].Records->size();
            while (j < runs.size() && total < small && runs[j].Records->size() < small &&
                   (compact || (fresh[i] && fresh[j])))
                total += runs[j++].Records->size();
            if (j == i + 1) {
                out.append(runs[i]);
            } else {
                auto merged = std::make_shared<TStoredIntersections::TRecords>();
                merged->reserve(total);
                for (std::size_t k = i; k < j; ++k)
                    merged->insert(merged->end(), runs[k].Records->begin(), runs[k].Records->end());
                out.append({std::move(merged), runs[i].FirstSerial, runs[j - 1].LastSerial});
            }
            i = j;
        }
        // Whatever the runs say must be the list's records, in order.
        if (out.size() != std::size_t(list.count())) {
            out = TStoredIntersections();
            appendLiveRuns(list, 0, list.count(), out);
        }
    } else {
        appendLiveRuns(list, 0, list.count(), out);
    }
    out.ListIdentity = list.identity();
    out.ListRevision = list.revision();
    return out;
}

// Of a shape's estimate, what every step that holds it pays for its own
// place in the step's list, shared or not.
constexpr std::int64_t kStepSlotBytes = static_cast<std::int64_t>(sizeof(std::shared_ptr<const TKV_Path>));

// How many records of `step` lie in runs it shares with `previous`.
std::size_t sharedRecordCount(const TStoredIntersections& step, const TStoredIntersections& previous) {
    std::vector<const TStoredIntersections::TRecords*> before;
    before.reserve(previous.runs().size());
    for (const auto& run : previous.runs()) before.push_back(run.Records.get());
    std::sort(before.begin(), before.end());
    std::size_t shared = 0;
    for (const auto& run : step.runs())
        if (std::binary_search(before.begin(), before.end(), run.Records.get())) shared += run.Records->size();
    return shared;
}

} // namespace

namespace {

// No shape of `before` has another id in `now` (shapes added since have
// none to keep). Mostly in step index by index; a shape met elsewhere is
// looked up.
bool idsKept(const TLiveIds& before, const TLiveIds& now) {
    const std::size_t inPlace = std::min(before.size(), now.size());
    bool moved = false;
    for (std::size_t i = 0; i < inPlace; ++i) {
        if (before[i].first != now[i].first)
            moved = true;
        else if (before[i].second != now[i].second)
            return false;
    }
    if (!moved) return true;
    std::unordered_map<const TKV_Path*, int> byShape;
    for (const auto& [shape, id] : before) byShape.emplace(shape, id);
    for (const auto& [shape, id] : now) {
        const auto it = byShape.find(shape);
        if (it != byShape.end() && it->second != id) return false;
    }
    return true;
}

} // namespace

TUndoSnapshot takeSnapshot(TShapeList& aDocument, const TIntersections& aIntersections, const TUndoSnapshot* aPrevious,
                           const TLiveIds* aLiveIdsOfPrevious, TLiveIds* aLiveIds) {
    TUndoSnapshot snap;
    snap.Shapes = std::make_unique<TSnapshotShapes>(aDocument.multiLang(), aDocument.FLangID);
    TSnapshotShapes& copy = *snap.Shapes;
    copy.FLayers.copyLayersFrom(aDocument);

    const TSnapshotShapes* before = aPrevious ? aPrevious->Shapes.get() : nullptr;
    // Most shapes keep their place from step to step; the others are found by
    // id. A shape added at the end, with an id above every stored one seen in
    // place, has none (the usual new shape), without indexing the step.
    TFirstByID<const std::shared_ptr<const TKV_Path>*> beforeByID;
    int highestInPlace = std::numeric_limits<int>::min();
    auto storedFor = [&](int index, const TKV_Path& s) -> const std::shared_ptr<const TKV_Path>* {
        if (!before) return nullptr;
        if (index < before->count()) {
            const int id = before->FItems[std::size_t(index)]->FID;
            highestInPlace = std::max(highestInPlace, id);
            if (id == s.FID) return &before->FItems[std::size_t(index)];
        } else if (beforeByID.empty() && s.FID > highestInPlace) {
            return nullptr;  // every stored id was seen in place, all below this one
        }
        if (beforeByID.empty())
            for (const auto& stored : before->FItems) beforeByID.insert(stored->FID, &stored);
        return beforeByID.find(s.FID);
    };
    // The pass over every shape (rounding it and comparing it with its stored
    // copy in the same place) waits on memory, each shape and its copy being
    // objects of their own: it runs in ranges at once. A shape in the same
    // place as a stored one with its id is settled there, its stored copy
    // taken into the step; the others wait for the ordered pass below.
    const int count = aDocument.count();
    const int beforeCount = before ? before->count() : 0;
    copy.FItems.resize(static_cast<std::size_t>(count));
    enum : char { kCopy, kShared, kLookUp };
    std::vector<char> settled(static_cast<std::size_t>(count), kLookUp);
    std::vector<int> storedIds(static_cast<std::size_t>(std::min(count, beforeCount)));
    std::atomic<std::int64_t> shapeBytes{0}, sharedShapeBytes{0};
    if (aLiveIds) aLiveIds->resize(std::size_t(count));
    constexpr std::size_t kFetchAhead = 6;
    forEachRangeInParallel(std::size_t(count), kMinItemsPerRange, [&](std::size_t from, std::size_t to) {
        std::int64_t bytes = 0, sharedBytes = 0;
        for (std::size_t i = from; i < to; ++i) {
            // A shape and its stored copy a few places ahead are fetched meanwhile.
            if (i + kFetchAhead < to) {
                const char* ahead = reinterpret_cast<const char*>(aDocument.items(int(i + kFetchAhead)));
                for (std::size_t line = 0; line < sizeof(TKV_Path); line += 64) __builtin_prefetch(ahead + line);
                if (i + kFetchAhead < std::size_t(beforeCount)) {
                    const char* stored = reinterpret_cast<const char*>(before->FItems[i + kFetchAhead].get());
                    for (std::size_t line = 0; line < sizeof(TKV_Path); line += 64) __builtin_prefetch(stored + line);
                }
            }
            TKV_Path& s = *aDocument.items(int(i));
            if (aLiveIds) (*aLiveIds)[i] = {&s, s.FID};
            // A shape that kept the count of the stored one in its place is
            // that shape (rounded when it was stored): nothing more is read.
            const std::shared_ptr<const TKV_Path>* stored = int(i) < beforeCount ? &before->FItems[i] : nullptr;
            const bool sameCount = stored && (*stored)->changeCount() == s.changeCount() && (*stored)->FID == s.FID;
            if (!sameCount) roundLineEndpoints(s);
            // estimateSnapshotBytes (a stored shape has the outline of the
            // live one it equals or copies).
            const std::int64_t shapeSize =
                static_cast<std::int64_t>(sizeof(TKV_Path)) + 112 + 16 * static_cast<std::int64_t>(s.FData.count());
            bytes += shapeSize;
            if (!stored) continue;
            storedIds[i] = (*stored)->FID;
            if ((*stored)->FID != s.FID) continue;
            bool same = sameCount;
            if (sameCount && gCheckShapeChangeCounts.load(std::memory_order_relaxed) &&
                !isSameAsStoredShape(s, **stored, false)) {
                noteUnraisedChange(s);
                same = false;
            } else if (!sameCount && isSameAsStoredShape(s, **stored, false)) {
                // Equal after all (a raise without a change): the next step
                // compares counts.
                s.shareChangeCountWith(**stored);
                same = true;
            }
            if (same) {
                copy.FItems[i] = *stored;
                settled[i] = kShared;
                sharedBytes += shapeSize - kStepSlotBytes;
            } else {
                settled[i] = kCopy;
            }
        }
        shapeBytes += bytes;
        sharedShapeBytes += sharedBytes;
    });
    const std::int64_t bytes = shapeBytes;
    std::int64_t sharedBytes = sharedShapeBytes;
    for (int index = 0; index < count; ++index) {
        const std::size_t i = std::size_t(index);
        if (index < beforeCount) highestInPlace = std::max(highestInPlace, storedIds[i]);
        if (settled[i] == kShared) continue;
        TKV_Path* s = aDocument.items(index);
        if (settled[i] == kLookUp) {
            const std::shared_ptr<const TKV_Path>* stored = storedFor(index, *s);
            if (stored && isSameAsStoredShape(*s, **stored, false)) {
                s->shareChangeCountWith(**stored);
                copy.FItems[i] = *stored;
                sharedBytes += static_cast<std::int64_t>(sizeof(TKV_Path)) + 112 - kStepSlotBytes +
                               16 * static_cast<std::int64_t>(s->FData.count());
                continue;
            }
        }
        copy.FItems[i] = std::shared_ptr<const TKV_Path>(s->createCopy());
    }
    copy.FIsChanged = true;

    // The history outlives the live shapes: the records name them by id only.
    const bool shareRecords = aPrevious && aLiveIdsOfPrevious && aLiveIds && idsKept(*aLiveIdsOfPrevious, *aLiveIds);
    snap.Intersections = storedRecordsOf(aIntersections, shareRecords ? &aPrevious->Intersections : nullptr);
    // A shared shape or run costs the history nothing more; counted once, in
    // the oldest step that holds it.
    const std::int64_t recordSize = static_cast<std::int64_t>(sizeof(TIntersection)) + 16;
    if (aPrevious) sharedBytes += recordSize * std::int64_t(sharedRecordCount(snap.Intersections, aPrevious->Intersections));
    const std::int64_t whole = bytes + estimateSnapshotBytes(nullptr, &snap.Intersections);
    snap.SharedBytes = sharedBytes;
    snap.Bytes = whole - sharedBytes;
    return snap;
}

void restoreSnapshot(const TUndoSnapshot& aSnapshot, TShapeList& aDocument, TIntersections& aIntersections,
                     bool aDeselect, const TUndoSnapshot* aCurrent, TLiveIds* aLiveIds) {
    // The live shapes are taken out so that those already in their stored
    // state can stay (no copy, no free); the records stay listed until it is
    // known which of them still hold, and leave before any shape is freed.
    std::vector<std::unique_ptr<TKV_Path>> live = aDocument.extractAll();
    // Print pages, memo and times are not in a snapshot and stay the live document's.
    {
        TIntersections none;
        clearAllShapes(aDocument, none);
    }

    const TSnapshotShapes& stored = *aSnapshot.Shapes;
    aDocument.FIsChanged = stored.FIsChanged;
    aDocument.copyLayersFrom(stored.layerList());

    // The pass over every stored shape and the live one in its place waits on
    // memory: it runs in ranges at once, reading what the ordered pass below
    // needs of each stored shape and settling each live shape that has its
    // place and id and equals it (it stays, reset as a copy is made).
    const std::size_t storedCount = stored.FItems.size();
    struct TStoredFacts {
        int ID = 0;
        int LayerID = 0;
        bool AlwaysShowsStitches = false;
        bool InPlaceSame = false;  // live[i] has its id and equals it
    };
    std::vector<TStoredFacts> facts(storedCount);
    std::vector<int> liveIds(live.size());
    forEachRangeInParallel(std::max(storedCount, live.size()), kMinItemsPerRange, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (i < live.size()) liveIds[i] = live[i]->FID;
            if (i >= storedCount) continue;
            const TKV_Path& want = *stored.FItems[i];
            TStoredFacts& f = facts[i];
            f.ID = want.FID;
            f.LayerID = want.FLayerID;
            f.AlwaysShowsStitches = want.FAlwaysShowStitchSimulator;
            if (i < live.size() && live[i]->FID == want.FID && isSameAsStoredShape(*live[i], want, true)) {
                f.InPlaceSame = true;
                resetAsCopied(*live[i]);
                live[i]->SetSelected(!aDeselect && want.FSelected);
                if (bool(live[i]->FSelected) == bool(want.FSelected)) live[i]->shareChangeCountWith(want);
            }
        }
    });

    TFirstByID<std::size_t> liveByID;
    // As in takeSnapshot: a stored shape beyond the live ones, with an id above
    // every live one seen in place, has no live shape (a redone new shape).
    int highestInPlace = std::numeric_limits<int>::min();
    // The live shape that takes the place of the copy of stored shape index
    // (settled already when it stood in that place), or none.
    auto reusable = [&](int index, const TKV_Path& want, bool& settled) -> std::unique_ptr<TKV_Path>* {
        std::unique_ptr<TKV_Path>* found = nullptr;
        const std::size_t i = std::size_t(index);
        settled = false;
        if (i < live.size() && live[i]) highestInPlace = std::max(highestInPlace, liveIds[i]);
        if (i < live.size() && live[i] && liveIds[i] == facts[i].ID) {
            settled = facts[i].InPlaceSame;
            return settled ? &live[i] : nullptr;
        } else if (i >= live.size() && liveByID.empty() && facts[i].ID > highestInPlace) {
            return nullptr;
        } else {
            if (liveByID.empty())
                for (std::size_t k = 0; k < live.size(); ++k)
                    if (live[k]) liveByID.insert(liveIds[k], k + 1);  // 0 stands for none
            const std::size_t k = liveByID.find(want.FID);
            if (k > 0 && live[k - 1]) found = &live[k - 1];
        }
        return found && isSameAsStoredShape(**found, want, true) ? found : nullptr;
    };

    std::vector<std::unique_ptr<TKV_Path>> restored;
    restored.reserve(storedCount);
    int numAlwaysShowStitchSimulator = 0;
    for (std::size_t i = 0; i < storedCount; ++i) {
        const TKV_Path& s = *stored.FItems[i];
        std::unique_ptr<TKV_Path> c;
        bool settled = false;
        if (std::unique_ptr<TKV_Path>* kept = reusable(int(i), s, settled)) {
            c = std::move(*kept);
            if (!settled) {
                resetAsCopied(*c);
                c->SetSelected(!aDeselect && s.FSelected);
                if (bool(c->FSelected) == bool(s.FSelected)) c->shareChangeCountWith(s);
            }
        } else {
            c = s.createCopy();
            if (aDeselect) c->SetSelected(false);
        }
        numAlwaysShowStitchSimulator += facts[i].AlwaysShowsStitches ? 1 : 0;
        // (A settled shape is on its stored layer: the comparison saw to it.)
        if (!settled) c->setField(c->FLayerID, facts[i].LayerID);
        restored.push_back(std::move(c));
    }
    TShapesByID restoredByID(facts);
    for (std::size_t i = 0; i < storedCount; ++i) restoredByID.insert(facts[i].ID, restored[i].get());
    if (aLiveIds) {
        aLiveIds->resize(storedCount);
        for (std::size_t i = 0; i < storedCount; ++i) (*aLiveIds)[i] = {restored[i].get(), facts[i].ID};
    }
    aDocument.addAll(std::move(restored));
    const TStoredIntersections& records = aSnapshot.Intersections;

    // The runs this step shares with the current one, from the front, stand
    // for live records that stay as they are (the list is still what the
    // current step says, and their shapes all stay).
    std::size_t keep = 0;
    std::size_t keptRuns = 0;
    if (aCurrent && aCurrent->Intersections.ListIdentity == aIntersections.identity() &&
        aCurrent->Intersections.ListRevision == aIntersections.revision() &&
        aCurrent->Intersections.size() == std::size_t(aIntersections.count())) {
        const auto& mine = records.runs();
        const auto& theirs = aCurrent->Intersections.runs();
        while (keptRuns < mine.size() && keptRuns < theirs.size() &&
               mine[keptRuns].Records == theirs[keptRuns].Records) {
            keep += mine[keptRuns].Records->size();
            ++keptRuns;
        }
        aIntersections.truncate(int(keep));
        for (const auto& l : live)
            if (l && aIntersections.recordCountOf(l.get()) != 0) {
                // A kept record names a shape that goes: record by record below.
                keep = 0;
                break;
            }
    }
    if (keep == 0) {
        // The live records that are already what re-binding the stored ones
        // would give (the same shapes, kept in place, the same point and
        // kind, in the same places of the list) stay; the rest go.
        while (keep < records.size() && keep < std::size_t(aIntersections.count())) {
            const TIntersection& l = *aIntersections.items(int(keep));
            const TStoredIntersection& r = records[keep];
            if (l.FPath1 != restoredByID.find(r.FPathID1) || l.FPath2 != restoredByID.find(r.FPathID2) || !l.FPath1 ||
                !l.FPath2 || !sameBits(l.FPoint, r.FPoint) || l.FIsCrossing != r.FIsCrossing)
                break;
            ++keep;
        }
        aIntersections.truncate(int(keep));
        for (std::size_t k = 0; k < keep; ++k) {
            TIntersection& l = *aIntersections.items(int(k));
            l.FPathID1 = records[k].FPathID1;
            l.FPathID2 = records[k].FPathID2;
        }
    }
    live.clear();  // the live shapes not kept

    // The rest, run by run from the first record not kept.
    std::size_t at = 0;
    for (const auto& run : records.runs()) {
        const std::size_t size = run.Records->size();
        if (at + size <= keep) {
            at += size;
            continue;
        }
        for (std::size_t k = keep > at ? keep - at : 0; k < size; ++k) {
            const TStoredIntersection& r = (*run.Records)[k];
            TKV_Path* p1 = restoredByID.find(r.FPathID1);
            TKV_Path* p2 = restoredByID.find(r.FPathID2);
            if (!p1 || !p2) continue;
            auto c = std::make_unique<TIntersection>(r.FPoint, p1, p2);
            c->FIsCrossing = r.FIsCrossing;
            c->FPathID1 = r.FPathID1;
            c->FPathID2 = r.FPathID2;
            aIntersections.Add(c);  // a refused duplicate is freed with c
        }
        at += size;
    }
    // The step now says where its runs sit in the live list (nowhere when a
    // record could not be re-bound).
    records.mapOnto(aIntersections);
    aDocument.FNumAlwaysShowStitchSimulator = numAlwaysShowStitchSimulator;
}

// ---- TUndoHistory ----------------------------------------------------------------

bool TUndoHistory::saveSnapshot(TShapeList& aDocument, const TIntersections& aIntersections, TDateTime aNow) {
    if (FUndoGroupDepth > 0) {
        FUndoGroupPending = true;
        return false;
    }
    clearPending();
    aDocument.FLastOperatedTime = aNow;
    aDocument.FIsChanged = true;
    aDocument.FLastChangeTime = aNow;
    // The step before is the document as it was: unchanged shapes are shared
    // with it, and the runs of records the list still holds while no shape's
    // id changed.
    const TUndoSnapshot* before = FUndoList.empty() ? nullptr : &FUndoList.back();
    // The live ids of the step before tell whether its records may be shared.
    TUndoSnapshot snap = takeSnapshot(aDocument, aIntersections, before, &FLiveIds, &FLiveIdsSpare);
    FLiveIds.swap(FLiveIdsSpare);
    FUndoList.push_back(std::move(snap));
    clearRedoList();
    trim();
    return true;
}

bool TUndoHistory::matchesCurrentState(TShapeList& aDocument) const {
    if (FUndoList.empty()) return false;
    const TSnapshotShapes& state = *FUndoList.back().Shapes;
    const TShapeList& layers = state.layerList();
    if (aDocument.Layers() != state.Layers() || aDocument.count() != state.count()) return false;
    for (int id : aDocument.Layers())
        if (aDocument.GetLayerName(id) != layers.GetLayerName(id) ||
            aDocument.GetlayerVisible(id) != layers.GetlayerVisible(id) ||
            aDocument.GetIsIndependentLayer(id) != layers.GetIsIndependentLayer(id))
            return false;
    for (int i = 0; i < aDocument.count(); ++i) {
        TKV_Path& live = *aDocument.items(i);
        const TKV_Path& stored = *state.items(i);
        roundLineEndpoints(live);
        if (!live.sameRecordAs(stored)) return false;
    }
    return true;
}

bool TUndoHistory::endGroup() {
    if (FUndoGroupDepth > 0) --FUndoGroupDepth;
    if (FUndoGroupDepth == 0 && FUndoGroupPending) {
        FUndoGroupPending = false;
        return true;
    }
    return false;
}

void TUndoHistory::noteRotation(int aSteps) {
    FRequireSnapshotRotate += aSteps;
    FContinuousEditMade = true;
}

void TUndoHistory::noteScaling(int aSteps) {
    FRequireSnapshotScale += aSteps;
    FContinuousEditMade = true;
}

void TUndoHistory::noteTextChange() {
    ++FRequireSnapshotText;
    FContinuousEditMade = true;
}

void TUndoHistory::clearPending() {
    FRequireSnapshotRotate = 0;
    FRequireSnapshotScale = 0;
    FRequireSnapshotText = 0;
    FContinuousEditMade = false;
}

bool TUndoHistory::isSnapshotPending() const {
    return FContinuousEditMade || FRequireSnapshotRotate != 0 || FRequireSnapshotScale != 0 ||
           FRequireSnapshotText != 0;
}

QString TUndoHistory::pendingSnapshotText(bool aBackdropPending) const {
    static const TMultiLang english;
    return pendingSnapshotText(aBackdropPending, english, QStringLiteral("en"));
}

QString TUndoHistory::pendingSnapshotText(bool aBackdropPending, const TMultiLang& aTexts,
                                          const QString& aLangID) const {
    QStringList parts;
    auto count = [&](const char* key, int n) {
        parts << aTexts.formatTranslation(aLangID, QString::fromLatin1(key), {n});
    };
    if (FRequireSnapshotRotate != 0) count("statusPendingRotate", FRequireSnapshotRotate);
    if (FRequireSnapshotScale != 0) count("statusPendingScale", FRequireSnapshotScale);
    if (FRequireSnapshotText != 0) count("statusPendingText", FRequireSnapshotText);
    if (aBackdropPending) parts << aTexts.getTranslation(aLangID, QStringLiteral("statusPendingTrace"));
    return parts.join(QStringLiteral("; "));
}

bool TUndoHistory::undo(TShapeList& aDocument, TIntersections& aIntersections) {
    if (FUndoList.size() < 2) return false;
    FRedoList.push_back(std::move(FUndoList.back()));
    FUndoList.pop_back();
    // The step left is what the document is while no shape's id changed since.
    const bool current = liveIdsKept(aDocument);
    restoreSnapshot(FUndoList.back(), aDocument, aIntersections, true, current ? &FRedoList.back() : nullptr,
                    &FLiveIds);
    return true;
}

bool TUndoHistory::redo(TShapeList& aDocument, TIntersections& aIntersections) {
    if (FRedoList.empty()) return false;
    FUndoList.push_back(std::move(FRedoList.back()));
    FRedoList.pop_back();
    const bool current = FUndoList.size() >= 2 && liveIdsKept(aDocument);
    restoreSnapshot(FUndoList.back(), aDocument, aIntersections, false,
                    current ? &FUndoList[FUndoList.size() - 2] : nullptr, &FLiveIds);
    return true;
}

bool TUndoHistory::liveIdsKept(const TShapeList& aDocument) const {
    // The live shapes with their ids, read in ranges at once (the walk waits
    // on memory), against those of the step.
    TLiveIds now(std::size_t(aDocument.count()));
    forEachRangeInParallel(now.size(), kMinItemsPerRange, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const TKV_Path* s = aDocument.items(int(i));
            now[i] = {s, s->FID};
        }
    });
    return idsKept(FLiveIds, now);
}

void TUndoHistory::clearUndoList() {
    FUndoList.clear();
    // The next step to redo is the oldest now: it holds what it shared.
    if (!FRedoList.empty()) {
        FRedoList.back().Bytes += FRedoList.back().SharedBytes;
        FRedoList.back().SharedBytes = 0;
    }
}

std::int64_t TUndoHistory::totalBytes() const {
    std::int64_t total = 0;
    for (const TUndoSnapshot& s : FUndoList) total += s.Bytes;
    for (const TUndoSnapshot& s : FRedoList) total += s.Bytes;
    return total;
}

std::optional<TUndoTrimReport> TUndoHistory::trim() {
    if (!FTrimUndoHistory) return std::nullopt;
    const int minKeep = std::max(FGuaranteedUndoSteps + 1, 2);
    std::int64_t total = totalBytes();
    int dropped = 0;
    while (total > FBudgetBytes && undoDepth() > minKeep) {
        dropOldest();
        total = totalBytes();
        ++dropped;
    }
    if (dropped == 0) return std::nullopt;
    return TUndoTrimReport{dropped, undoDepth(), total, minKeep};
}

const std::vector<TLintWarning>* TUndoHistory::currentLintWarnings(const QString& aLangID) const {
    if (FUndoList.empty()) return nullptr;
    const TUndoSnapshot& current = FUndoList.back();
    return current.LintWarnings && current.LintLangID == aLangID ? &*current.LintWarnings : nullptr;
}

void TUndoHistory::forgetLintWarnings() {
    for (std::deque<TUndoSnapshot>* list : {&FUndoList, &FRedoList})
        for (TUndoSnapshot& step : *list) step.LintWarnings.reset();
}

void TUndoHistory::keepLintWarnings(const std::vector<TLintWarning>& aWarnings, const QString& aLangID) {
    if (FUndoList.empty()) return;
    TUndoSnapshot& current = FUndoList.back();
    current.LintWarnings = aWarnings;
    current.LintLangID = aLangID;
    // Undo and redo walk one step at a time from the ends: far entries let go.
    auto forgetFar = [](std::deque<TUndoSnapshot>& list) {
        const std::size_t keep = static_cast<std::size_t>(kLintKeptSteps);
        for (std::size_t i = 0; i + keep < list.size(); ++i) list[i].LintWarnings.reset();
    };
    forgetFar(FUndoList);
    forgetFar(FRedoList);
}

namespace {

// Lets go of the steps a large drawing's history drops, on a thread of its
// own: such a step holds a share in every shape, and giving up each share
// waits on memory. The shares are counted atomically and a dropped step is
// nobody else's, so nothing else waits for it; steps still queued at exit
// are let go before the thread ends.
class TStepReleaser {
public:
    TStepReleaser() : FWorker([this] { run(); }) {}
    ~TStepReleaser() {
        {
            std::lock_guard lock(FMutex);
            FStop = true;
        }
        FWake.notify_all();
        FWorker.join();
    }
    void release(TUndoSnapshot&& step) {
        {
            std::lock_guard lock(FMutex);
            FQueue.push_back(std::move(step));
        }
        FWake.notify_all();
    }
    void waitUntilIdle() {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [this] { return FQueue.empty() && !FBusy; });
    }

private:
    void run() {
        std::unique_lock lock(FMutex);
        for (;;) {
            FWake.wait(lock, [this] { return FStop || !FQueue.empty(); });
            if (FQueue.empty()) return;  // (stopping, nothing left)
            TUndoSnapshot step = std::move(FQueue.front());
            FQueue.pop_front();
            FBusy = true;
            lock.unlock();
            step = TUndoSnapshot{};
            lock.lock();
            FBusy = false;
            FWake.notify_all();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<TUndoSnapshot> FQueue;
    bool FBusy = false;
    bool FStop = false;
    std::thread FWorker;  // last: starts once the rest is set up
};

TStepReleaser& stepReleaser() {
    static TStepReleaser releaser;
    return releaser;
}

// Below this many shapes a step is let go of where it is dropped.
constexpr int kReleaseElsewhereShapes = 8192;

} // namespace

void waitForReleasedUndoSteps() { stepReleaser().waitUntilIdle(); }

void TUndoHistory::dropOldest() {
    if (FUndoList.empty()) return;
    // What the next step shared with the dropped one is its own now.
    if (FUndoList.size() >= 2) {
        TUndoSnapshot& next = FUndoList[1];
        next.Bytes += next.SharedBytes;
        next.SharedBytes = 0;
    } else if (!FRedoList.empty()) {
        TUndoSnapshot& next = FRedoList.back();
        next.Bytes += next.SharedBytes;
        next.SharedBytes = 0;
    }
    const TSnapshotShapes* shapes = FUndoList.front().Shapes.get();
    if (shapes && shapes->count() >= kReleaseElsewhereShapes) {
        stepReleaser().release(std::move(FUndoList.front()));
    }
    FUndoList.pop_front();
}
