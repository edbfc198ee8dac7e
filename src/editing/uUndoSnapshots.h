// Undo and redo by whole-document snapshots. A snapshot is a copy of the
// document's shapes and layers plus its intersection records, which name their
// shapes by id only, so that nothing in the history points into the live
// document. Stored shapes never change, so a shape that is the same in two
// steps is one stored object shared by both (copy on write); the records are
// kept in runs shared the same way: a step costs the shapes and records that
// changed, not the whole drawing, and the byte estimate counts what each
// step adds beside the step before it. The history keeps within a memory budget while a guaranteed number
// of steps stays, merges the requests of nested undo groups into one step and
// counts continuous edits (wheel rotation, scaling, text attributes) until
// they are flushed. The main window gathers its flags, calls this and repaints.
#pragma once

#include "geometry/uDrawingChecks.h"
#include "geometry/uDrawingRepairs.h"

#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include "texts/uMultiLang.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The memory the history may hold before old steps are dropped: 256 MiB.
inline constexpr std::int64_t kUndoBudgetBytes = 268435456;

// The current local time as days since 1899-12-30 (the document's time stamps).
TDateTime dateTimeNow();

// The shapes and layers of one step: copies of the shapes (id, GUID, groups,
// mandala, stitch links and selection flags included) in document order,
// frozen once stored and shared with the neighbouring steps that hold the
// same shape, and the layers (order, names, visibility, independence).
class TSnapshotShapes {
public:
    TSnapshotShapes(const TMultiLang* multiLang, const QString& langID) : FLayers(multiLang, langID) {}

    int count() const { return static_cast<int>(FItems.size()); }
    // Bounds-checked (std::out_of_range).
    const TKV_Path* items(int index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }
    const std::vector<int>& Layers() const { return FLayers.Layers(); }
    // The layers as a shape list without shapes, for copyLayersFrom.
    const TShapeList& layerList() const { return FLayers; }

    std::vector<std::shared_ptr<const TKV_Path>> FItems;
    TShapeList FLayers;
    bool FIsChanged = true;
};

// One intersection record of a step: the point, the kind, the two shapes by id.
struct TStoredIntersection {
    TPointF FPoint;
    int FPathID1 = -1;
    int FPathID2 = -1;
    bool FIsCrossing = false;
};

// The intersection records of one step, in list order, in runs of up to
// kRunRecords. A run never changes once stored and is shared by the steps
// that hold the same records. Each run also remembers the serials of the
// live records it stands for (in the list named by ListIdentity, as it was
// at ListRevision), so that the next step, or an undo or redo to this one,
// can tell from the list's journal which runs still hold and copy only the
// records that changed. That memory is bookkeeping, not content: a restore
// brings it up to date even on a stored step.
class TStoredIntersections {
public:
    static constexpr std::size_t kRunRecords = 512;
    using TRecords = std::vector<TStoredIntersection>;
    struct TRun {
        std::shared_ptr<const TRecords> Records;
        std::uint64_t FirstSerial = 0;
        std::uint64_t LastSerial = 0;
    };

    std::size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    // Bounds-checked (std::out_of_range). Cost: O(log runs).
    const TStoredIntersection& operator[](std::size_t index) const;
    // Replaces one record (its run is copied first).
    void replace(std::size_t index, const TStoredIntersection& record);
    const std::vector<TRun>& runs() const { return FRuns; }
    void append(TRun run);

    // Which live list the runs' serials name, and its revision then; no list
    // (0) when they name none.
    mutable std::uint64_t ListIdentity = 0;
    mutable std::uint64_t ListRevision = 0;
    // The runs' serials made those of the list's records in order (the list
    // holds exactly this step's records), or forgotten when it does not.
    void mapOnto(const TIntersections& list) const;

private:
    std::size_t runAt(std::size_t index) const;
    mutable std::vector<TRun> FRuns;
    std::vector<std::size_t> FEnds;  // records up to and including each run
    std::size_t FCount = 0;
};

// One step of the history.
struct TUndoSnapshot {
    // The shapes on a copy of the layers; changed flag set.
    std::unique_ptr<TSnapshotShapes> Shapes;
    // The intersection records, their shapes named by FPathID1 and FPathID2.
    TStoredIntersections Intersections;
    // What the step adds to the history: estimateSnapshotBytes of the shapes
    // and record runs it does not share with the step before it, and the
    // step's own place for each shared shape (the whole step when it is the
    // oldest). SharedBytes is the rest, which becomes
    // the step's own when the step before it is dropped; the two together are
    // estimateSnapshotBytes of the whole step.
    std::int64_t Bytes = 0;
    std::int64_t SharedBytes = 0;
    // The drawing check's warnings of this state in the language LintLangID,
    // once the window has checked it (see TUndoHistory::keepLintWarnings).
    std::optional<std::vector<TLintWarning>> LintWarnings;
    QString LintLangID;
};

// Large dropped steps are let go of on a thread of their own; this returns
// once every step dropped so far is gone (for measuring memory).
void waitForReleasedUndoSteps();

// The cheap size count the budget works with (no measuring of allocations):
// per shape the size of a shape object + 112, + 16 per point of its outline;
// per record the size of a record + 16. A missing argument counts 0.
// This is a whole step's size; the history counts each shared shape and
// record run once (TUndoSnapshot::Bytes).
// Cost: O(n) in the shapes (point counts are read, not points).
std::int64_t estimateSnapshotBytes(const TSnapshotShapes* aShapes, const TStoredIntersections* aIntersections);

// Rounds the live document's lines (roundLineEndpoints) and copies it: layers,
// every shape in document order on its own layer, and the records by id. A
// shape equal in every copied field to the stored shape of aPrevious with its
// id is not copied again: the step shares that stored shape. Given
// aLiveIdsOfPrevious (the live shapes with their ids when aPrevious was taken
// or restored) and aLiveIds, and while no shape's id changed since (told from
// the two lists), the runs of aPrevious's records that the list still holds
// are shared as well.
// A shape with the change count of the stored shape in its place is that
// shape: only its count and id are read. The others are compared field by
// field and take the stored count when they equal it.
// Cost: O(n) count comparisons, field comparisons only for shapes whose count
// changed (outline points only where they may differ), only changed shapes
// copied; records: O(k log r) for the k records added or
// removed since aPrevious, O(r) without sharing.
// aLiveIds, when given, receives every live shape with its id, in document
// order (read on the same pass); it must not be aLiveIdsOfPrevious.
using TLiveIds = std::vector<std::pair<const TKV_Path*, int>>;
TUndoSnapshot takeSnapshot(TShapeList& aDocument, const TIntersections& aIntersections,
                           const TUndoSnapshot* aPrevious = nullptr, const TLiveIds* aLiveIdsOfPrevious = nullptr,
                           TLiveIds* aLiveIds = nullptr);

// With this on (the tests turn it on), a step that finds a live shape with
// the change count of its stored copy compares the two anyway; one that
// differs (a change that did not raise the count, which without the check
// would be lost on undo) is copied as a changed shape and its id noted.
inline std::atomic<bool> gCheckShapeChangeCounts{false};
// The ids the check noted since the last call; empties the list.
std::vector<int> takeUnraisedShapeChanges();

// The live shape equals the stored one in every field a copy keeps
// (TKV_Path::sameAs over TShapeFields::Copy), numbers bit for bit; the
// selection flag is left out when aIgnoreSelection.
// Cost: O(p) in the outline's points; stops at the first difference.
bool isSameAsStoredShape(const TKV_Path& aLive, const TKV_Path& aStored, bool aIgnoreSelection);

// The document becomes the snapshot's state: the intersection records leave
// first, then the shapes; layers and copies of the shapes come back (all
// deselected with aDeselect, else with their stored flags; a live shape that
// already equals its stored state stays in place of the copy, with its
// transient fields reset as a copy has them), and each stored
// record is re-bound to the restored shapes by id (the first shape with the id;
// a record naming a missing id is dropped). The changed flag is the
// snapshot's; the stitch-simulator count is recounted. What a snapshot does not
// hold stays as it is: print pages, memo, time stamps and the id counter.
// With aCurrent (the step the document is now, untouched since) the live
// records of the runs both steps share stay, in place, as long as they lead
// the list.
// Cost: O(n) shape comparisons, only changed shapes copied; records: the
// runs after the first one the steps do not share are made anew (O(r)
// without aCurrent).
// aLiveIds, when given, receives every restored shape with its id, in document order.
void restoreSnapshot(const TUndoSnapshot& aSnapshot, TShapeList& aDocument, TIntersections& aIntersections,
                     bool aDeselect, const TUndoSnapshot* aCurrent = nullptr, TLiveIds* aLiveIds = nullptr);

// What trimming dropped, for the log line of the history.
struct TUndoTrimReport {
    int Dropped = 0;
    int Kept = 0;
    std::int64_t TotalBytes = 0;
    int MinKeep = 0;
};

class TUndoHistory {
public:
    // Oldest first; the last undo entry is the current state, the last redo
    // entry the next to redo.
    std::deque<TUndoSnapshot> FUndoList;
    std::deque<TUndoSnapshot> FRedoList;

    // Nesting depth of open undo groups (never below 0) and whether a snapshot
    // was asked for inside them.
    int FUndoGroupDepth = 0;
    bool FUndoGroupPending = false;
    // Continuous edits not yet recorded: signed step counts of rotation and
    // scaling, count of attribute changes of the edited text.
    int FRequireSnapshotRotate = 0;
    int FRequireSnapshotScale = 0;
    int FRequireSnapshotText = 0;
    // A continuous edit was made since the last snapshot, also when its steps
    // cancel out (one wheel notch each way leaves the shapes turned by
    // rounding), so that the flush still records what changed.
    bool FContinuousEditMade = false;

    // From the options ("TrimUndoHistory", "GuaranteedUndoSteps").
    bool FTrimUndoHistory = true;
    int FGuaranteedUndoSteps = 20;
    // The budget trimming works to; tests lower it.
    std::int64_t FBudgetBytes = kUndoBudgetBytes;

    TUndoHistory() = default;
    TUndoHistory(const TUndoHistory&) = delete;
    TUndoHistory& operator=(const TUndoHistory&) = delete;

    int undoDepth() const { return static_cast<int>(FUndoList.size()); }
    int redoDepth() const { return static_cast<int>(FRedoList.size()); }
    // Undo needs a state before the current one.
    bool canUndo() const { return FUndoList.size() > 1; }
    bool canRedo() const { return !FRedoList.empty(); }

    // Inside an open group: notes the request and returns false. Otherwise
    // resets the pending counters, stamps the document's operation and change
    // times with aNow and marks it changed, appends its snapshot, empties the
    // redo list, trims, and returns true.
    bool saveSnapshot(TShapeList& aDocument, const TIntersections& aIntersections, TDateTime aNow);

    // Whether the document still is the current state (the last undo entry):
    // the same layers (order, names, visibility, independence) and the same
    // shapes in the same order, each with the record a save writes. Rounds
    // the document's lines first, as a snapshot does. False with an empty
    // history. Walks every shape (TKV_Path::sameRecordAs, nothing is
    // allocated), so it serves the commands that may change nothing, not
    // every snapshot.
    bool matchesCurrentState(TShapeList& aDocument) const;

    void beginGroup() { ++FUndoGroupDepth; }
    // Closes a group (an extra close leaves the depth at 0). True when the
    // outermost group closed with a pending request: the caller then takes
    // one snapshot (tag "group"); the pending flag is cleared already.
    bool endGroup();

    // A continuous edit of aSteps rotation or scaling steps, or one change of
    // the edited text's attributes, made but not yet recorded.
    void noteRotation(int aSteps);
    void noteScaling(int aSteps);
    void noteTextChange();
    // Forgets what waits to be recorded (after a flush that found the
    // document unchanged).
    void clearPending();

    // Rotation, scaling or text edits wait to be recorded.
    bool isSnapshotPending() const;
    // "Rotate: n", "Scale: n", "Text: n" for the non-zero counters and "Trace"
    // for a pending backdrop placement, joined with "; "; empty when nothing waits.
    // The first form in English, the second in the given language.
    QString pendingSnapshotText(bool aBackdropPending) const;
    QString pendingSnapshotText(bool aBackdropPending, const TMultiLang& aTexts, const QString& aLangID) const;

    // Steps back: the current state moves to the redo list and the document
    // becomes the state before it, deselected. False (nothing changed) with
    // fewer than two undo entries.
    bool undo(TShapeList& aDocument, TIntersections& aIntersections);
    // Steps forward: the next redo state moves back to the undo list and the
    // document becomes that state with its recorded selection. False with an
    // empty redo list.
    bool redo(TShapeList& aDocument, TIntersections& aIntersections);

    // With trimming on: drops the oldest undo entries while undo and redo
    // together exceed the budget and more than max(guaranteed steps + 1, 2)
    // undo entries remain. Redo entries count but are never dropped. A report
    // when anything was dropped.
    std::optional<TUndoTrimReport> trim();
    void dropOldest();

    // The drawing check of the whole drawing costs more than undo itself, and
    // a state reached by undo or redo was checked when it was current before.
    // The window keeps the warnings of the current state (the last undo
    // entry) right after saveSnapshot, undo or redo, while the document still
    // is that state; lintWarningsOf returns them for the same language, else
    // nullptr. Only the entries within kLintKeptSteps of either end keep them,
    // so they never add up to much beside the shapes.
    static constexpr int kLintKeptSteps = 16;
    const std::vector<TLintWarning>* currentLintWarnings(const QString& aLangID) const;
    void keepLintWarnings(const std::vector<TLintWarning>& aWarnings, const QString& aLangID);
    // Lets go of every step's warnings (their texts came from a text table
    // that has changed since).
    void forgetLintWarnings();

    void clearUndoList();
    void clearRedoList() { FRedoList.clear(); }
    std::int64_t totalBytes() const;

private:
    // The live shapes and their ids when the document last was the current
    // step (after a snapshot, an undo or a redo): a shape whose id changed
    // since keeps records naming its old id, which no step may share.
    // (Taken on the pass of the snapshot or restore that made the state.)
    TLiveIds FLiveIds;
    TLiveIds FLiveIdsSpare;  // the list before, its room reused by the next step
    bool liveIdsKept(const TShapeList& aDocument) const;
};
