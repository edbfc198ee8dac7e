// The drawing's reads of the HTTP control interface (the shape list, the
// document's totals, the crossings) answered on the connection threads from
// one committed step of the undo history, so that reading neither waits for
// nor holds the GUI thread. The window publishes the step, with the few
// values of its own the replies show, after each change an interface request
// makes and whenever a read finds none of the current state version; a
// published state answers only while the version has not moved since (see
// platform/StateVersion.h), so no read shows a state older than a change
// answered before the read arrived.
//
// Stored shapes never change and are shared by the steps that hold them, so
// each shape's entry of the list is written once and taken again by every
// later list that holds the same stored shape: a list after one edit writes
// that shape's entry alone. The crossing records are kept the same way, in
// runs.
#pragma once

#include "controlapi/uKVMCPDispatcher.h"
#include "editing/uUndoSnapshots.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the reads show: the step's shapes in document order, its layer count
// and crossing records, and the window's palette and active layer as they
// were when it was published. Never changed once published.
struct TKVMCPReadState {
    std::uint64_t Version = 0;
    std::vector<std::shared_ptr<const TKV_Path>> Shapes;
    int LayerCount = 0;
    TStoredIntersections Intersections;
    int PaletteCount = 0;
    int CurrentPaletteIndex = -1;  // -1: no line style is current
    int ActiveLayer = 0;
};

// The box getBoundary(false) computes for a shape whose box is not cached
// (every outline point, handles included; FStartPt-FEndPt as they stand for
// an outline without points), without caching it. Any thread.
TRectF freshShapeBoundary(const TKV_Path& aShape);
// What derivedCenter gives for a shape whose box is not cached, changing
// nothing. Any thread.
TPointF freshShapeCenter(const TKV_Path& aShape);

class TKVMCPSnapshotReads {
public:
    // The reads answered from a step: GET /paths, /doc and /intersections in
    // any letter case (their replies show nothing but the drawing, its layers
    // and crossings, and the window's palette and active layer).
    static bool answersFromStep(std::string_view aMethod, std::string_view aPath);

    // The state of the step with the window's values; GUI thread (the step
    // belongs to the history there). Cost: a pointer per shape and per run of records.
    static std::shared_ptr<const TKVMCPReadState> stateOf(const TUndoSnapshot& aStep, std::uint64_t aVersion,
                                                          int aPaletteCount, int aCurrentPaletteIndex,
                                                          int aActiveLayer);

    // The state reads answer from until the version moves; none withdraws it.
    void publish(std::shared_ptr<const TKVMCPReadState> aState);
    // The published state when it was published at aVersion, else none. Any thread.
    std::shared_ptr<const TKVMCPReadState> stateAt(std::uint64_t aVersion) const;

    // The reply of a read answersFromStep names, made from aState. Any
    // thread, several at once.
    TKVMCPReply answer(const TKVMCPReadState& aState, std::string_view aPath);

    // Entries of the shape list kept for the next list, and entries written
    // so far (diagnostics, tests).
    std::size_t keptEntryCount() const;
    std::size_t writtenEntryCount() const { return FWritten.load(); }

private:
    std::string shapeList(const TKVMCPReadState& aState);
    std::string crossingList(const TKVMCPReadState& aState);

    mutable std::mutex FStateLock;
    std::shared_ptr<const TKVMCPReadState> FState;

    // Each stored shape's entry of the last list, by the stored shape (held,
    // so its address names it alone while the entry is kept). One list is
    // made at a time.
    struct TEntry {
        std::shared_ptr<const TKV_Path> Shape;
        std::string Text;
    };
    mutable std::mutex FEntriesLock;
    std::unordered_map<const TKV_Path*, TEntry> FEntries;
    std::atomic<std::size_t> FWritten{0};

    // The same for the crossing list: the text of each stored run of records
    // (runs never change either and are shared by the steps that hold them).
    struct TRunText {
        std::shared_ptr<const TStoredIntersections::TRecords> Records;
        std::string Text;
    };
    std::mutex FRunsLock;
    std::unordered_map<const TStoredIntersections::TRecords*, TRunText> FRunTexts;
};
