// The query routes: the shape list, one shape in full, the intersection list
// and the document's totals. None of them changes the document.
#include "controlapi/uKVMCPDispatcher.h"

#include "platform/JsonTextWriter.h"

#include <limits>

std::string TKVMCPDispatcher::mcpGetPaths(std::string_view, const std::string&) {
    TShapeList& doc = FWindow.document();
    // Room for the whole reply at once (an entry's fields, about 40 bytes per
    // outline point): growing a reply of megabytes copies it again each time.
    std::size_t points = 0;
    for (const TKV_Path* s : doc) points += s->FData.points().size();
    std::string text;
    text.reserve(64 + static_cast<std::size_t>(doc.count()) * 360 + points * 40);
    jsonio::TJsonTextWriter out(text);
    out.beginObject().key("paths").beginArray();
    // Outlines unchanged since the last list (the same content stamp) take
    // their text from it; the texts of outlines gone are let go.
    std::unordered_map<std::uint64_t, std::string> texts;
    texts.reserve(static_cast<std::size_t>(doc.count()));
    for (TKV_Path* s : doc) {
        const std::uint64_t stamp = s->FData.contentStamp();
        auto it = texts.find(stamp);
        if (it == texts.end()) {
            const auto kept = FOutlineTexts.find(stamp);
            it = texts.emplace(stamp, kept != FOutlineTexts.end() ? std::move(kept->second)
                                                                  : outlineEntryText(s->FData)).first;
        }
        writeShapeEntry(out, *s, it->second);
    }
    out.endArray().key("count").integer(doc.count()).endObject();
    FOutlineTexts.swap(texts);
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

std::string TKVMCPDispatcher::mcpGetDoc(std::string_view, const std::string&) {
    TShapeList& doc = FWindow.document();
    constexpr float kLargest = std::numeric_limits<float>::max();
    float xMin = kLargest, yMin = kLargest, xMax = -kLargest, yMax = -kLargest;
    bool any = false;
    for (TKV_Path* s : doc) {
        const TRectF box = s->getBoundary(false);
        // Shapes without extent (dots, empty outlines) do not widen the box.
        if (box.width() + box.height() <= 0.0f) continue;
        any = true;
        xMin = std::min(xMin, box.Left);
        yMin = std::min(yMin, box.Top);
        xMax = std::max(xMax, box.Right);
        yMax = std::max(yMax, box.Bottom);
    }
    const int current = FWindow.currentPaletteIndex();
    TJson reply = TJson::object();
    reply["shapeCount"] = doc.count();
    reply["layerCount"] = static_cast<int>(doc.Layers().size());
    reply["paletteCount"] = static_cast<int>(FWindow.palette().size());
    reply["activePaletteIdx"] = current >= 0 ? current + 1 : 0;
    reply["activeLayerId"] = FWindow.activeLayer();
    if (any) {
        TJson box = TJson::object();
        box["xMin"] = jsonio::floatNumber(xMin);
        box["yMin"] = jsonio::floatNumber(yMin);
        box["xMax"] = jsonio::floatNumber(xMax);
        box["yMax"] = jsonio::floatNumber(yMax);
        reply["bbox"] = std::move(box);
    } else {
        reply["bbox"] = nullptr;
    }
    return jsonio::write(reply);
}

std::string TKVMCPDispatcher::mcpGetShape(std::string_view aPath, const std::string&) {
    const int id = idFromPath(aPath);
    if (id < 0) return mcpErrorReply("invalid id");
    TKV_Path* s = FWindow.document().findShapeByID(id);
    if (!s) return "{\"error\":\"shape not found\",\"id\":" + std::to_string(id) + "}";
    return jsonio::write(shapeToJson(*s));
}
