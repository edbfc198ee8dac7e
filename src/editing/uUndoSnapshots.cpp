// Undo and redo by whole-document snapshots (see the header).
#include "editing/uUndoSnapshots.h"

#include "editing/uSelection.h"
#include "model/UKorvel_geometry.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <algorithm>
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


} // namespace

std::int64_t estimateSnapshotBytes(const TShapeList* aShapes, const TIntersectionList* aIntersections) {
    std::int64_t bytes = 0;
    if (aShapes) {
        for (const TKV_Path* s : *aShapes)
            bytes += static_cast<std::int64_t>(sizeof(TKV_Path)) + 112 + 16 * static_cast<std::int64_t>(s->FData.count());
    }
    if (aIntersections)
        bytes += static_cast<std::int64_t>(aIntersections->size()) * (static_cast<std::int64_t>(sizeof(TIntersection)) + 16);
    return bytes;
}

TUndoSnapshot takeSnapshot(TShapeList& aDocument, const TIntersections& aIntersections) {
    TUndoSnapshot snap;
    snap.Shapes = std::make_unique<TShapeList>(aDocument.multiLang(), aDocument.FLangID);
    TShapeList& copy = *snap.Shapes;
    copy.copyLayersFrom(aDocument);
    for (TKV_Path* s : aDocument) {
        roundLineEndpoints(*s);
        copy.add(s->createCopy(), s->FLayerID);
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
    snap.Bytes = estimateSnapshotBytes(snap.Shapes.get(), &snap.Intersections);
    return snap;
}

void restoreSnapshot(const TUndoSnapshot& aSnapshot, TShapeList& aDocument, TIntersections& aIntersections,
                     bool aDeselect) {
    // Records first, then the shapes and layers; print pages, memo and times
    // are not in a snapshot and stay the live document's.
    clearAllShapes(aDocument, aIntersections);

    const TShapeList& stored = *aSnapshot.Shapes;
    aDocument.FIsChanged = stored.FIsChanged;
    aDocument.copyLayersFrom(stored);

    TShapesByID byID(stored);
    for (const TKV_Path* s : stored) {
        std::unique_ptr<TKV_Path> c = s->createCopy();
        if (aDeselect) c->SetSelected(false);
        TKV_Path* restored = c.get();
        aDocument.add(std::move(c), s->FLayerID);
        byID.insert(restored);
    }

    for (const auto& storedRecord : aSnapshot.Intersections) {
        TKV_Path* p1 = byID.find(storedRecord->FPathID1);
        TKV_Path* p2 = byID.find(storedRecord->FPathID2);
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
    FRequireSnapshotRotate = 0;
    FRequireSnapshotScale = 0;
    FRequireSnapshotText = 0;
    aDocument.FLastOperatedTime = aNow;
    aDocument.FIsChanged = true;
    aDocument.FLastChangeTime = aNow;
    FUndoList.push_back(takeSnapshot(aDocument, aIntersections));
    clearRedoList();
    trim();
    return true;
}

bool TUndoHistory::matchesCurrentState(TShapeList& aDocument) const {
    if (FUndoList.empty()) return false;
    const TShapeList& state = *FUndoList.back().Shapes;
    if (aDocument.Layers() != state.Layers() || aDocument.count() != state.count()) return false;
    for (int id : aDocument.Layers())
        if (aDocument.GetLayerName(id) != state.GetLayerName(id) ||
            aDocument.GetlayerVisible(id) != state.GetlayerVisible(id) ||
            aDocument.GetIsIndependentLayer(id) != state.GetIsIndependentLayer(id))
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

bool TUndoHistory::isSnapshotPending() const {
    return FRequireSnapshotRotate != 0 || FRequireSnapshotScale != 0 || FRequireSnapshotText != 0;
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

void TUndoHistory::dropOldest() {
    if (!FUndoList.empty()) FUndoList.pop_front();
}
