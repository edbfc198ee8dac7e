// The routes that act like the user at the window: undo and redo, a new empty
// document, fitting the view to the drawing and setting scale and centre.
#include "controlapi/uKVMCPDispatcher.h"

#include "controlapi/uKVMCPRequest.h"

#include <cmath>
#include <optional>

std::string TKVMCPDispatcher::undoRedoReply(const char* aFlag, bool aDone) const {
    return std::string("{\"ok\":true,\"") + aFlag + "\":" + (aDone ? "true" : "false") +
           ",\"undoDepth\":" + std::to_string(FWindow.undoDepth()) +
           ",\"redoDepth\":" + std::to_string(FWindow.redoDepth()) +
           ",\"shapeCount\":" + std::to_string(FWindow.document().count()) + "}";
}

std::string TKVMCPDispatcher::mcpUndo(std::string_view, const std::string&) {
    // The last undo entry is the current state: undo needs one before it.
    const bool undone = FWindow.undoDepth() > 1;
    if (undone) FWindow.actUndoExecute();
    return undoRedoReply("undone", undone);
}

std::string TKVMCPDispatcher::mcpRedo(std::string_view, const std::string&) {
    const bool redone = FWindow.redoDepth() > 0;
    if (redone) FWindow.actRedoExecute();
    return undoRedoReply("redone", redone);
}

std::string TKVMCPDispatcher::mcpNewDoc(std::string_view, const std::string&) {
    FWindow.newDocument();
    return "{\"ok\":true}";
}

std::string TKVMCPDispatcher::mcpFitViewport(std::string_view, const std::string&) {
    FWindow.actResetViewExecute();
    const TCanvasView v = FWindow.view();
    return "{\"ok\":true,\"scale\":" + mcpUpTo3(v.FScale.X) + ",\"offsetX\":" + mcpUpTo3(v.FOffset.X) +
           ",\"offsetY\":" + mcpUpTo3(v.FOffset.Y) + "}";
}

std::string TKVMCPDispatcher::mcpSetViewport(std::string_view, const std::string& aBody) {
    // This route never fails on its input: a bad body or member counts as absent.
    const TJson body = mcpreq::parseObject(aBody).value_or(TJson::object());
    TCanvasView view = FWindow.view();
    const TPointF canvas = FWindow.canvasSize();
    auto finiteNumber = [&](const char* key) -> std::optional<float> {
        const TJson* m = mcpreq::member(body, key);
        if (!m || !m->is_number()) return std::nullopt;
        const auto f = static_cast<float>(m->get<double>());
        return std::isfinite(f) ? std::optional<float>(f) : std::nullopt;
    };
    float scale = view.FScale.X;
    const TJson* scaleMember = mcpreq::member(body, "scale");
    if (scaleMember && scaleMember->is_number()) scale = static_cast<float>(scaleMember->get<double>());
    scale = clampViewScale(scale);

    const TPointF canvasCentre{canvas.X / 2.0f, canvas.Y / 2.0f};
    TPointF centre = view.screenToReal(canvasCentre);
    const auto cx = finiteNumber("centerX");
    const auto cy = finiteNumber("centerY");
    if (cx && cy) centre = {*cx, *cy};

    auto offsetFor = [&](TPointF c) {
        return TPointF{canvasCentre.X - c.X * scale, canvasCentre.Y - c.Y * scale};
    };
    TPointF offset = offsetFor(centre);
    // A centre too far out for the scale would leave no usable view.
    if (!std::isfinite(offset.X) || !std::isfinite(offset.Y)) {
        centre = view.screenToReal(canvasCentre);
        offset = offsetFor(centre);
    }
    view.FScale = {scale, scale};
    view.FOffset = offset;
    FWindow.setView(view);
    FWindow.repaintCanvas();
    return "{\"ok\":true,\"scale\":" + mcpFixed(scale, 4) + ",\"offsetX\":" + mcpFixed(view.FOffset.X, 2) +
           ",\"offsetY\":" + mcpFixed(view.FOffset.Y, 2) + ",\"canvasW\":" + mcpFixed(canvas.X, 0) +
           ",\"canvasH\":" + mcpFixed(canvas.Y, 0) + ",\"centerX\":" + mcpFixed(centre.X, 3) +
           ",\"centerY\":" + mcpFixed(centre.Y, 3) + "}";
}
