// The query routes: the shape list, one shape in full, the intersection list
// and the document's totals. None of them changes the document.
#include "controlapi/uKVMCPDispatcher.h"
#include "controlapi/uKVMCPHttp.h"

#include "platform/JsonTextWriter.h"
#include "platform/ParallelRanges.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

// Below this many shapes per part the list is written in one go.
constexpr std::size_t kPathEntriesPerPart = 512;

} // namespace

std::string TKVMCPDispatcher::mcpGetPaths(std::string_view, const std::string&) {
    TShapeList& doc = FWindow.document();
    // Outlines unchanged since the last list (the same content stamp) take
    // their text from it; the texts of outlines gone are let go. The texts
    // come first, so the reply's room is known before it is written.
    std::unordered_map<std::uint64_t, std::string> texts;
    texts.reserve(static_cast<std::size_t>(doc.count()));
    std::vector<const std::string*> entryTexts;
    entryTexts.reserve(static_cast<std::size_t>(doc.count()));
    std::size_t dataSize = 0;
    for (const TKV_Path* s : doc) {
        const std::uint64_t stamp = s->FData.contentStamp();
        auto [it, added] = texts.try_emplace(stamp);
        if (added) {
            const auto kept = FListTexts.ByStamp.find(stamp);
            it->second = kept != FListTexts.ByStamp.end() ? std::move(kept->second) : outlineEntryText(s->FData);
        }
        entryTexts.push_back(&it->second);
        dataSize += it->second.size();
    }
    FListTexts.ByStamp.swap(texts);
    // The rest of an entry (ids, kinds, three points and sizes) stays well
    // under this; a reply of megabytes that outgrows its room is copied again.
    constexpr std::size_t kEntryFieldsRoom = 480;
    const std::size_t room = 64 + static_cast<std::size_t>(doc.count()) * kEntryFieldsRoom + dataSize;
    // Written into the room of a list sent before where it is large enough;
    // a new room has some to spare, so that the next list, of a drawing grown
    // a little, still fits it.
    std::string text = takeSpareReplyRoom(room);
    if (text.capacity() < room) text.reserve(room + room / 16);
    jsonio::TJsonTextWriter out(text);
    out.beginObject().key("paths").beginArray();
    // The entries are written in parts at once, each part's entries into a
    // text of its own (comma-separated), and the parts joined in order.
    const std::size_t count = static_cast<std::size_t>(doc.count());
    const std::size_t parts = std::clamp<std::size_t>(count / kPathEntriesPerPart, 1, kParallelRanges);
    if (parts == 1) {
        std::size_t i = 0;
        for (TKV_Path* s : doc) writeShapeEntry(out, *s, *entryTexts[i++]);
    } else {
        std::vector<std::string> partTexts(parts);
        forEachRangeInParallel(parts, 1, [&](std::size_t from, std::size_t to) {
            for (std::size_t part = from; part < to; ++part) {
                const std::size_t first = part * count / parts, last = (part + 1) * count / parts;
                std::string& t = partTexts[part];
                t.reserve((last - first) * kEntryFieldsRoom + dataSize / parts);
                jsonio::TJsonTextWriter entries(t);
                for (std::size_t i = first; i < last; ++i) {
                    if (i > first) t += ',';
                    writeShapeEntry(entries, *doc.items(int(i)), *entryTexts[i]);
                }
            }
        });
        for (const std::string& t : partTexts)
            if (!t.empty()) out.rawValue(t);
    }
    out.endArray().key("count").integer(doc.count()).endObject();
    return text;
}

std::string TKVMCPDispatcher::mcpGetIntersections(std::string_view, const std::string&) {
    const TIntersections& list = FWindow.intersections();
    TJson items = TJson::array();
    for (const TIntersection* ict : list) {
        TJson e = TJson::object();
        e["point"] = mcpPointToJson(ict->FPoint);
        e["path1Id"] = ict->FPath1 ? TJson(ict->FPath1->FID) : TJson(nullptr);
        e["path2Id"] = ict->FPath2 ? TJson(ict->FPath2->FID) : TJson(nullptr);
        items.push_back(std::move(e));
    }
    TJson reply = TJson::object();
    reply["intersections"] = std::move(items);
    reply["count"] = list.count();
    return jsonio::write(reply);
}

void TDocSummary::widen(const TRectF& aBox) {
    if (aBox.width() + aBox.height() <= 0.0f) return;
    FAny = true;
    FXMin = std::min(FXMin, aBox.Left);
    FYMin = std::min(FYMin, aBox.Top);
    FXMax = std::max(FXMax, aBox.Right);
    FYMax = std::max(FYMax, aBox.Bottom);
}

std::string TDocSummary::text() const {
    TJson reply = TJson::object();
    reply["shapeCount"] = ShapeCount;
    reply["layerCount"] = LayerCount;
    reply["paletteCount"] = PaletteCount;
    reply["activePaletteIdx"] = CurrentPaletteIndex >= 0 ? CurrentPaletteIndex + 1 : 0;
    reply["activeLayerId"] = ActiveLayer;
    if (FAny) {
        TJson box = TJson::object();
        box["xMin"] = jsonio::floatNumber(FXMin);
        box["yMin"] = jsonio::floatNumber(FYMin);
        box["xMax"] = jsonio::floatNumber(FXMax);
        box["yMax"] = jsonio::floatNumber(FYMax);
        reply["bbox"] = std::move(box);
    } else {
        reply["bbox"] = nullptr;
    }
    return jsonio::write(reply);
}

std::string TKVMCPDispatcher::mcpGetDoc(std::string_view, const std::string&) {
    TShapeList& doc = FWindow.document();
    TDocSummary summary;
    for (TKV_Path* s : doc) summary.widen(s->getBoundary(false));
    summary.ShapeCount = doc.count();
    summary.LayerCount = static_cast<int>(doc.Layers().size());
    summary.PaletteCount = static_cast<int>(FWindow.palette().size());
    summary.CurrentPaletteIndex = FWindow.currentPaletteIndex();
    summary.ActiveLayer = FWindow.activeLayer();
    return summary.text();
}

std::string TKVMCPDispatcher::mcpGetShape(std::string_view aPath, const std::string&) {
    const int id = idFromPath(aPath);
    if (id < 0) return mcpErrorReply("invalid id");
    TKV_Path* s = FWindow.document().findShapeByID(id);
    if (!s) return "{\"error\":\"shape not found\",\"id\":" + std::to_string(id) + "}";
    return jsonio::write(shapeToJson(*s));
}
