// The drawing's reads answered from a committed step (see the header).
#include "controlapi/uKVMCPSnapshotReads.h"

#include "controlapi/uKVMCPHttp.h"
#include "platform/JsonTextWriter.h"
#include "platform/ParallelRanges.h"

#include <algorithm>
#include <limits>

namespace {

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

enum class TRead { None, Paths, Doc, Intersections };

// Which read the path is, by the rule the route table matches it with.
TRead readAt(std::string_view aMethod, std::string_view aPath) {
    if (!sameIgnoringAsciiCase(aMethod, "GET")) return TRead::None;
    // The table's first route that matches must be the one answered here.
    const TKVMCPRoute* route = TKVMCPDispatcher::findRoute("GET", aPath);
    if (!route) return TRead::None;
    if (route->Handler == &TKVMCPDispatcher::mcpGetPaths) return TRead::Paths;
    if (route->Handler == &TKVMCPDispatcher::mcpGetDoc) return TRead::Doc;
    if (route->Handler == &TKVMCPDispatcher::mcpGetIntersections) return TRead::Intersections;
    return TRead::None;
}

// The points getControlPoints(…, forceEachPathPoints) gives: a move only
// when a segment follows it before the next move, every line end and curve point.
template <class Visit>
void forEachPathPoint(const TPathData& aPath, const Visit& aVisit) {
    const auto& pts = aPath.points();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        switch (pts[i].Kind) {
            case TPathPointKind::MoveTo:
                for (std::size_t j = i + 1; j < pts.size() && pts[j].Kind != TPathPointKind::MoveTo; ++j)
                    if (pts[j].Kind == TPathPointKind::LineTo || pts[j].Kind == TPathPointKind::CurveTo) {
                        aVisit(pts[i].Point);
                        break;
                    }
                break;
            case TPathPointKind::LineTo:
            case TPathPointKind::CurveTo: aVisit(pts[i].Point); break;
            case TPathPointKind::Close: break;
        }
    }
}

// Box and mean of the path's points, as getBoundary computes them; false
// for a path without any.
bool pointBoxAndMean(const TPathData& aPath, TRectF& aBox, TPointF& aMean) {
    bool any = false;
    TPointF lo, hi;
    double sumX = 0.0, sumY = 0.0;
    std::size_t n = 0;
    forEachPathPoint(aPath, [&](TPointF p) {
        if (!any) {
            lo = hi = p;
            any = true;
        }
        sumX += p.X;
        sumY += p.Y;
        ++n;
        if (p.X < lo.X) lo.X = p.X;
        else if (p.X > hi.X) hi.X = p.X;
        if (p.Y < lo.Y) lo.Y = p.Y;
        else if (p.Y > hi.Y) hi.Y = p.Y;
    });
    if (!any) return false;
    aBox = TRectF(lo, hi);
    aMean = {static_cast<float>(sumX / double(n)), static_cast<float>(sumY / double(n))};
    return true;
}

// Below this many shapes for each range the entries are written on one thread.
constexpr std::size_t kEntriesPerRange = 256;

} // namespace

TRectF freshShapeBoundary(const TKV_Path& aShape) {
    TRectF box;
    TPointF mean;
    if (!pointBoxAndMean(aShape.FData, box, mean)) return TRectF(aShape.FStartPt, aShape.FEndPt);
    return box;
}

TPointF freshShapeCenter(const TKV_Path& aShape) {
    if (aShape.FShapeType == ShapeTypes::Line)
        return {static_cast<float>((double(aShape.FStartPt.X) + double(aShape.FEndPt.X)) / 2.0),
                static_cast<float>((double(aShape.FStartPt.Y) + double(aShape.FEndPt.Y)) / 2.0)};
    if (aShape.FShapeType == ShapeTypes::Bezier) return freshShapeBoundary(aShape).centerPoint();
    if (aShape.FShapeType == ShapeTypes::Other) {
        // getBoundary(true) leaves the mean of the points in FCenter (an
        // outline without points leaves FCenter as it stands).
        TRectF box;
        TPointF mean;
        return pointBoxAndMean(aShape.FData, box, mean) ? mean : aShape.FCenter;
    }
    return aShape.FCenter;
}

bool TKVMCPSnapshotReads::answersFromStep(std::string_view aMethod, std::string_view aPath) {
    return readAt(aMethod, aPath) != TRead::None;
}

std::shared_ptr<const TKVMCPReadState> TKVMCPSnapshotReads::stateOf(const TUndoSnapshot& aStep,
                                                                    std::uint64_t aVersion, int aPaletteCount,
                                                                    int aCurrentPaletteIndex, int aActiveLayer) {
    auto state = std::make_shared<TKVMCPReadState>();
    state->Version = aVersion;
    if (aStep.Shapes) {
        state->Shapes = aStep.Shapes->FItems;
        state->LayerCount = static_cast<int>(aStep.Shapes->Layers().size());
    }
    state->Intersections = aStep.Intersections;
    state->PaletteCount = aPaletteCount;
    state->CurrentPaletteIndex = aCurrentPaletteIndex;
    state->ActiveLayer = aActiveLayer;
    return state;
}

void TKVMCPSnapshotReads::publish(std::shared_ptr<const TKVMCPReadState> aState) {
    std::shared_ptr<const TKVMCPReadState> old;
    {
        std::lock_guard lock(FStateLock);
        old = std::exchange(FState, std::move(aState));
    }
    // The old state's shapes may be its last holders: let go outside the lock.
}

std::shared_ptr<const TKVMCPReadState> TKVMCPSnapshotReads::stateAt(std::uint64_t aVersion) const {
    std::lock_guard lock(FStateLock);
    if (!FState || FState->Version != aVersion) return nullptr;
    return FState;
}

std::size_t TKVMCPSnapshotReads::keptEntryCount() const {
    std::lock_guard lock(FEntriesLock);
    return FEntries.size();
}

TKVMCPReply TKVMCPSnapshotReads::answer(const TKVMCPReadState& aState, std::string_view aPath) {
    TKVMCPReply reply;
    switch (readAt("GET", aPath)) {
        case TRead::Paths: reply.Body = shapeList(aState); break;
        case TRead::Doc: {
            TDocSummary summary;
            for (const auto& s : aState.Shapes) summary.widen(freshShapeBoundary(*s));
            summary.ShapeCount = static_cast<int>(aState.Shapes.size());
            summary.LayerCount = aState.LayerCount;
            summary.PaletteCount = aState.PaletteCount;
            summary.CurrentPaletteIndex = aState.CurrentPaletteIndex;
            summary.ActiveLayer = aState.ActiveLayer;
            reply.Body = summary.text();
            break;
        }
        case TRead::Intersections: reply.Body = crossingList(aState); break;
        case TRead::None:
            reply.Status = 404;
            reply.Body = mcpErrorReply("unknown endpoint");
            break;
    }
    return reply;
}

std::string TKVMCPSnapshotReads::shapeList(const TKVMCPReadState& aState) {
    std::lock_guard lock(FEntriesLock);
    const std::size_t count = aState.Shapes.size();
    // The entries of shapes the last list held are taken from it; the others
    // are written, in ranges at once.
    std::unordered_map<const TKV_Path*, TEntry> entries;
    entries.reserve(count);
    std::vector<TEntry*> byIndex(count, nullptr);
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < count; ++i) {
        const TKV_Path* s = aState.Shapes[i].get();
        auto [it, added] = entries.try_emplace(s);
        if (added) {
            const auto kept = FEntries.find(s);
            if (kept != FEntries.end()) it->second = std::move(kept->second);
            else {
                it->second.Shape = aState.Shapes[i];
                missing.push_back(i);
            }
        }
        byIndex[i] = &it->second;
    }
    forEachRangeInParallel(missing.size(), kEntriesPerRange, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            const TKV_Path& s = *aState.Shapes[missing[k]];
            TEntry& e = *byIndex[missing[k]];
            jsonio::TJsonTextWriter out(e.Text);
            writeShapeEntry(out, s, s.FStartPt, s.FEndPt, freshShapeCenter(s), outlineEntryText(s.FData));
        }
    });
    FWritten += missing.size();
    // The entries of shapes no longer in the drawing go with the old map.
    FEntries.swap(entries);

    std::size_t size = 32;
    for (const TEntry* e : byIndex) size += e->Text.size() + 1;
    // The room of a large reply sent before, when one is free; a new room has
    // some to spare, so that the list of a drawing grown a little fits it next time.
    std::string text = takeSpareReplyRoom(size);
    if (text.capacity() < size) text.reserve(size + size / 16);
    text += "{\"paths\":[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += byIndex[i]->Text;
    }
    text += "],\"count\":";
    text += std::to_string(count);
    text += '}';
    return text;
}

std::string TKVMCPSnapshotReads::crossingList(const TKVMCPReadState& aState) {
    std::lock_guard lock(FRunsLock);
    const auto& runs = aState.Intersections.runs();
    std::unordered_map<const TStoredIntersections::TRecords*, TRunText> texts;
    texts.reserve(runs.size());
    std::vector<const std::string*> byRun(runs.size(), nullptr);
    std::vector<std::size_t> missing;
    std::vector<TRunText*> missingText;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TStoredIntersections::TRecords* records = runs[i].Records.get();
        auto [it, added] = texts.try_emplace(records);
        if (added) {
            const auto kept = FRunTexts.find(records);
            if (kept != FRunTexts.end()) it->second = std::move(kept->second);
            else {
                it->second.Records = runs[i].Records;
                missing.push_back(i);
                missingText.push_back(&it->second);
            }
        }
        byRun[i] = &it->second.Text;
    }
    // A run's text: its records, comma-separated, as the list writes them.
    forEachRangeInParallel(missing.size(), 4, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            std::string& t = missingText[k]->Text;
            const auto& records = *runs[missing[k]].Records;
            t.reserve(records.size() * 72);
            jsonio::TJsonTextWriter out(t);
            bool first = true;
            for (const TStoredIntersection& r : records) {
                if (!first) t += ',';
                first = false;
                out.beginObject().key("point").beginObject();
                out.key("x").single(r.FPoint.X).key("y").single(r.FPoint.Y).endObject();
                // A record whose shape is gone names none.
                out.key("path1Id");
                if (r.FPathID1 < 0) out.null();
                else out.integer(r.FPathID1);
                out.key("path2Id");
                if (r.FPathID2 < 0) out.null();
                else out.integer(r.FPathID2);
                out.endObject();
            }
        }
    });
    FRunTexts.swap(texts);

    std::size_t size = 48;
    for (const std::string* t : byRun) size += t->size() + 1;
    std::string text = takeSpareReplyRoom(size);
    if (text.capacity() < size) text.reserve(size + size / 16);
    text += "{\"intersections\":[";
    bool first = true;
    for (const std::string* t : byRun) {
        if (t->empty()) continue;
        if (!first) text += ',';
        first = false;
        text += *t;
    }
    text += "],\"count\":";
    text += std::to_string(aState.Intersections.size());
    text += '}';
    return text;
}
