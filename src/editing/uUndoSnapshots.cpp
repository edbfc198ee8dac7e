// Undo and redo by whole-document snapshots (see the header).
#include "editing/uUndoSnapshots.h"

#include "editing/uSelection.h"
#include "model/UKorvel_geometry.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <unordered_map>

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
    explicit TShapesByID(const TShapeList& ids) {
        int maxID = -1;
        bool negative = false;
        for (const TKV_Path* s : ids) {
            maxID = std::max(maxID, s->FID);
            negative = negative || s->FID < 0;
        }
        FDense = !negative && maxID <= 4 * ids.count() + 1024;
        if (FDense)
            FTable.assign(static_cast<std::size_t>(maxID + 1), nullptr);
        else
            FHash.reserve(static_cast<std::size_t>(ids.count()));
    }
    void insert(TKV_Path* s) {
        if (!FDense) {
            FHash.emplace(s->FID, s);
            return;
        }
        TKV_Path*& slot = FTable[static_cast<std::size_t>(s->FID)];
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

bool isSameAsStoredShape(const TKV_Path& aLive, const TKV_Path& aStored, bool aIgnoreSelection) {
    return aLive.sameAs(aStored, aIgnoreSelection ? TShapeFields::CopyButSelection : TShapeFields::Copy);
}

std::int64_t estimateSnapshotBytes(const TSnapshotShapes* aShapes, const TIntersectionList* aIntersections) {
    std::int64_t bytes = 0;
    if (aShapes) {
        for (const auto& s : aShapes->FItems)
            bytes += static_cast<std::int64_t>(sizeof(TKV_Path)) + 112 + 16 * static_cast<std::int64_t>(s->FData.count());
    }
    if (aIntersections)
        bytes += static_cast<std::int64_t>(aIntersections->size()) * (static_cast<std::int64_t>(sizeof(TIntersection)) + 16);
    return bytes;
}

TUndoSnapshot takeSnapshot(TShapeList& aDocument, const TIntersections& aIntersections, const TUndoSnapshot* aPrevious) {
    TUndoSnapshot snap;
    snap.Shapes = std::make_unique<TSnapshotShapes>(aDocument.multiLang(), aDocument.FLangID);
    TSnapshotShapes& copy = *snap.Shapes;
    copy.FLayers.copyLayersFrom(aDocument);
    copy.FItems.reserve(static_cast<std::size_t>(aDocument.count()));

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
    int index = 0;
    // estimateSnapshotBytes, counted on the way while each shape is at hand
    // (a stored shape has the outline of the live one it equals or copies).
    std::int64_t bytes = 0;
    for (TKV_Path* s : aDocument) {
        roundLineEndpoints(*s);
        const std::shared_ptr<const TKV_Path>* stored = storedFor(index++, *s);
        if (stored && isSameAsStoredShape(*s, **stored, false))
            copy.FItems.push_back(*stored);
        else
            copy.FItems.push_back(std::shared_ptr<const TKV_Path>(s->createCopy()));
        bytes += static_cast<std::int64_t>(sizeof(TKV_Path)) + 112 + 16 * static_cast<std::int64_t>(s->FData.count());
    }
    copy.FIsChanged = true;

    snap.Intersections.reserve(static_cast<std::size_t>(aIntersections.count()));
    for (const TIntersection* ict : aIntersections) {
        std::unique_ptr<TIntersection> c = ict->createCopy();
        c->FPathID1 = ict->FPath1 ? ict->FPath1->FID : -1;
        c->FPathID2 = ict->FPath2 ? ict->FPath2->FID : -1;
        // The history outlives the live shapes: only the ids may be used.
        c->FPath1 = nullptr;
        c->FPath2 = nullptr;
        snap.Intersections.push_back(std::move(c));
    }
    snap.Bytes = bytes + estimateSnapshotBytes(nullptr, &snap.Intersections);
    return snap;
}

void restoreSnapshot(const TUndoSnapshot& aSnapshot, TShapeList& aDocument, TIntersections& aIntersections,
                     bool aDeselect) {
    // The live shapes are taken out so that those already in their stored
    // state can stay (no copy, no free); the records stay listed until it is
    // known which of them still hold, and leave before any shape is freed.
    std::vector<std::unique_ptr<TKV_Path>> live(static_cast<std::size_t>(aDocument.count()));
    for (int i = aDocument.count() - 1; i >= 0; --i) live[std::size_t(i)] = aDocument.extract(i);
    // Print pages, memo and times are not in a snapshot and stay the live document's.
    {
        TIntersections none;
        clearAllShapes(aDocument, none);
    }

    const TSnapshotShapes& stored = *aSnapshot.Shapes;
    aDocument.FIsChanged = stored.FIsChanged;
    aDocument.copyLayersFrom(stored.layerList());

    TFirstByID<std::size_t> liveByID;
    // As in takeSnapshot: a stored shape beyond the live ones, with an id above
    // every live one seen in place, has no live shape (a redone new shape).
    int highestInPlace = std::numeric_limits<int>::min();
    auto reusable = [&](int index, const TKV_Path& want) -> std::unique_ptr<TKV_Path>* {
        std::unique_ptr<TKV_Path>* found = nullptr;
        if (std::size_t(index) < live.size() && live[std::size_t(index)])
            highestInPlace = std::max(highestInPlace, live[std::size_t(index)]->FID);
        if (std::size_t(index) < live.size() && live[std::size_t(index)] && live[std::size_t(index)]->FID == want.FID) {
            found = &live[std::size_t(index)];
        } else if (std::size_t(index) >= live.size() && liveByID.empty() && want.FID > highestInPlace) {
            return nullptr;
        } else {
            if (liveByID.empty())
                for (std::size_t k = 0; k < live.size(); ++k)
                    if (live[k]) liveByID.insert(live[k]->FID, k + 1);  // 0 stands for none
            const std::size_t k = liveByID.find(want.FID);
            if (k > 0 && live[k - 1]) found = &live[k - 1];
        }
        return found && isSameAsStoredShape(**found, want, true) ? found : nullptr;
    };

    std::vector<TKV_Path*> restoredShapes;
    restoredShapes.reserve(stored.FItems.size());
    int index = 0;
    for (const auto& s : stored.FItems) {
        std::unique_ptr<TKV_Path> c;
        if (std::unique_ptr<TKV_Path>* kept = reusable(index, *s)) {
            c = std::move(*kept);
            resetAsCopied(*c);
            c->SetSelected(s->FSelected);
        } else {
            c = s->createCopy();
        }
        ++index;
        if (aDeselect) c->SetSelected(false);
        restoredShapes.push_back(c.get());
        aDocument.add(std::move(c), s->FLayerID);
    }

    TShapesByID restoredByID(aDocument);
    for (TKV_Path* r : restoredShapes) restoredByID.insert(r);
    // The live records that are already what re-binding the stored ones
    // would give (the same shapes, kept in place, the same point and kind, in
    // the same places of the list) stay; usually all but the records of the
    // shapes the step changed, which come last. The rest go.
    const auto& storedRecords = aSnapshot.Intersections;
    std::size_t keep = 0;
    while (keep < storedRecords.size() && keep < std::size_t(aIntersections.count())) {
        const TIntersection& l = *aIntersections.items(int(keep));
        const TIntersection& r = *storedRecords[keep];
        if (l.FPath1 != restoredByID.find(r.FPathID1) || l.FPath2 != restoredByID.find(r.FPathID2) || !l.FPath1 ||
            !l.FPath2 || !sameBits(l.FPoint, r.FPoint) || l.FIsCrossing != r.FIsCrossing)
            break;
        ++keep;
    }
    {
        std::size_t position = 0;
        aIntersections.removeIf([&position, keep](const TIntersection&) { return position++ >= keep; });
    }
    for (std::size_t k = 0; k < keep; ++k) {
        TIntersection& l = *aIntersections.items(int(k));
        l.FPathID1 = storedRecords[k]->FPathID1;
        l.FPathID2 = storedRecords[k]->FPathID2;
    }
    live.clear();  // the live shapes not kept

    for (std::size_t k = keep; k < storedRecords.size(); ++k) {
        const auto& storedRecord = storedRecords[k];
        TKV_Path* p1 = restoredByID.find(storedRecord->FPathID1);
        TKV_Path* p2 = restoredByID.find(storedRecord->FPathID2);
        if (!p1 || !p2) continue;
        std::unique_ptr<TIntersection> c = storedRecord->createCopy();
        c->FPath1 = p1;
        c->FPath2 = p2;
        c->FPathID1 = storedRecord->FPathID1;
        c->FPathID2 = storedRecord->FPathID2;
        aIntersections.Add(c);  // a refused duplicate is freed with c
    }
    aDocument.countNumOfAlwaysShowStitchSimulator();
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
    // The step before is the document as it was: unchanged shapes are shared with it.
    TUndoSnapshot snap = takeSnapshot(aDocument, aIntersections, FUndoList.empty() ? nullptr : &FUndoList.back());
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
    QStringList parts;
    if (FRequireSnapshotRotate != 0) parts << QStringLiteral("Rotate: ") + QString::number(FRequireSnapshotRotate);
    if (FRequireSnapshotScale != 0) parts << QStringLiteral("Scale: ") + QString::number(FRequireSnapshotScale);
    if (FRequireSnapshotText != 0) parts << QStringLiteral("Text: ") + QString::number(FRequireSnapshotText);
    if (aBackdropPending) parts << QStringLiteral("Trace");
    return parts.join(QStringLiteral("; "));
}

bool TUndoHistory::undo(TShapeList& aDocument, TIntersections& aIntersections) {
    if (FUndoList.size() < 2) return false;
    FRedoList.push_back(std::move(FUndoList.back()));
    FUndoList.pop_back();
    restoreSnapshot(FUndoList.back(), aDocument, aIntersections, true);
    return true;
}

bool TUndoHistory::redo(TShapeList& aDocument, TIntersections& aIntersections) {
    if (FRedoList.empty()) return false;
    FUndoList.push_back(std::move(FRedoList.back()));
    FRedoList.pop_back();
    restoreSnapshot(FUndoList.back(), aDocument, aIntersections, false);
    return true;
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
        total -= FUndoList.front().Bytes;
        dropOldest();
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

void TUndoHistory::dropOldest() {
    if (!FUndoList.empty()) FUndoList.pop_front();
}
