// The routes that probe or replay a click on the canvas: what a press at a
// drawing point would pick (with the select tool's drag decision and the
// nearest shapes), and a left click replayed into the active tool.
#include "controlapi/uKVMCPDispatcher.h"

#include "controlapi/uKVMCPRequest.h"
#include "geometry/uGeometryToolContext.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

namespace {

// Answers two requests about a point on the canvas: one reports what a press there would hit, the
// other replays a click there and reports the resulting selection. Both turn the body into a
// screen point through readScreenPoint. The hit test converts that point back to drawing units,
// asks the window whether a selected shape is near, picks with the mode's settings and ranks the
// document's shapes by mcpHitDistance. The click route passes the screen point and modifier keys
// to replayClick, then reads the selection flags from the document.
constexpr const char* kInvalidBody = "invalid JSON body";
constexpr const char* kNeedXY = "x and y are required";

std::string lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

float distance(TPointF a, TPointF b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// The request's screen point: the drawing point on screen, moved by the pixel offsets.
std::optional<std::string> readScreenPoint(const std::string& aBody, const TCanvasView& aView, TJson& aJson,
                                           TPointF& aScreen) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    // Filled before the checks so that the caller can read its own members, such as mode or ctrl,
    // from the same parsed body.
    aJson = *body;
    if (!mcpreq::member(aJson, "x") || !mcpreq::member(aJson, "y")) return mcpErrorReply(kNeedXY);
    const TPointF real(mcpreq::requireFloat(aJson, "x"), mcpreq::requireFloat(aJson, "y"));
    const float dx = mcpreq::optionalFloat(aJson, "dxPx", 0.0f);
    const float dy = mcpreq::optionalFloat(aJson, "dyPx", 0.0f);
    // The offsets are added after the conversion and so stay pixels at any zoom: at a scale of 4,
    // a dxPx of 8 moves the point by 2 mm.
    const TPointF screen = aView.realToScreen(real);
    aScreen = {screen.X + dx, screen.Y + dy};
    return std::nullopt;
}

// Gives the distance in both units: 1.25 mm at a scale of 4 is 5 px. The product is taken in
// double because aDistMm can be FLT_MAX, which would overflow a float at a scale above 1.
std::string hitEntry(const TKV_Path& aShape, float aDistMm, float aScale) {
    return "{\"id\":" + std::to_string(aShape.FID) + ",\"type\":" + mcpJsonString(aShape.FShapeType.toStdString()) +
           ",\"distMm\":" + mcpFixed(aDistMm, 4) + ",\"distPx\":" + mcpFixed(double(aDistMm) * aScale, 2) + "}";
}

} // namespace

// Returns the smallest distance from the probe to the shape's straight segments; dots and stitch
// holes are measured from their centre instead. Points of another kind than LineTo add no segment
// and only move the start of the next one. FLT_MAX means there was nothing to measure, and such a
// shape sorts last among the nearest.
float mcpHitDistance(TKV_Path& aShape, TPointF aProbe) {
    const auto& points = aShape.FData.points();
    if (points.size() < 2) return FLT_MAX;
    if (aShape.FShapeType == ShapeTypes::Dot || aShape.FShapeType == ShapeTypes::StitchHole)
        return distance(aProbe, aShape.GetCenter());
    float best = FLT_MAX;
    TPointF prev = points.front().Point;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const TPathPoint& p = points[i];
        if (p.Kind == TPathPointKind::LineTo) {
            const TPointF a = prev;
            const TPointF b = p.Point;
            const float ex = b.X - a.X;
            const float ey = b.Y - a.Y;
            const float len2 = ex * ex + ey * ey;
            float d;
            // A segment of no length is measured as a point, which keeps the division by len2
            // below from dividing by zero.
            if (len2 <= 0.0f) {
                d = distance(aProbe, a);
            } else {
                // t is where the probe projects onto the segment, 0 at a and 1 at b. From (0,0) to
                // (10,0), probe (4,3) gives t = 0.4 and the perpendicular distance 30 / 10 = 3;
                // probe (12,0) gives t = 1.2, so the distance to b, 2, is used.
                const float t = ((aProbe.X - a.X) * ex + (aProbe.Y - a.Y) * ey) / len2;
                if (t < 0.0f)
                    d = distance(aProbe, a);
                else if (t > 1.0f)
                    d = distance(aProbe, b);
                else
                    d = std::fabs((aProbe.X - a.X) * ey - (aProbe.Y - a.Y) * ex) / std::sqrt(len2);
            }
            best = std::min(best, d);
        }
        prev = p.Point;
    }
    return best;
}

// ---- The window's pointer without a window ------------------------------------------------

TPickContext TKVMCPWindow::pickContext() {
    TPickContext c;
    c.View = view();
    c.ActiveLayer = activeLayer();
    // Held by address, so the context must not outlive the window's palette.
    c.Palette = &palette();
    return c;
}

bool TKVMCPWindow::getSelectedShapeAt(TKV_Path*& aShape, TPointF aScreenPoint) {
    aShape = nullptr;
    const TPickContext ctx = pickContext();
    const TPointF real = ctx.View.screenToReal(aScreenPoint);
    std::vector<TKV_Path*> hits = ::getShapesAtPoint(document(), ctx, true, real, false, false, true);
    // The second pass runs only when the first finds no shape at all. Hits that are all unselected
    // therefore end in false without another try.
    if (hits.empty()) hits = ::getShapesAtPoint(document(), ctx, true, real, false, true, true);
    for (TKV_Path* s : hits)
        if (s->FSelected) {
            aShape = s;
            return true;
        }
    return false;
}

int TKVMCPWindow::selectionCount() {
    int n = 0;
    for (const TKV_Path* s : document().shapes()) n += s->FSelected ? 1 : 0;
    return n;
}

// ---- Routes -------------------------------------------------------------------------------

std::string TKVMCPDispatcher::mcpHitTest(std::string_view, const std::string& aBody) {
    const TCanvasView view = FWindow.view();
    TJson body;
    TPointF screen;
    if (auto error = readScreenPoint(aBody, view, body, screen)) return *error;
    const std::string mode = mcpreq::optionalString(body, "mode", "click");
    const std::string kind = lower(mode);
    const TPointF probe = view.screenToReal(screen);
    const float scale = view.FScale.X;

    // The select tool's decision on a press there.
    TKV_Path* near = nullptr;
    const bool selectedNear = FWindow.getSelectedShapeAt(near, screen);
    TPointF endPoint;
    // near is null when no selected shape was found; the test on it comes first so that the
    // endpoint check is not called without a shape.
    const bool onEndPoint = near && hitShapeEndpoint(near, view, screen.X, screen.Y, endPoint);

    // Picked with the mode's radius: drag 9.95 px, multi 7.52 px, a click 11.89 px.
    const bool wide = kind == "drag";
    // A mode other than drag or multi, including an unknown one, is treated as a click.
    const bool nearestWithJoints = kind != "drag" && kind != "multi";
    const std::vector<TKV_Path*> picked =
        ::getShapesAtPoint(FWindow.document(), FWindow.pickContext(), wide, probe, nearestWithJoints, false, false);

    // The five nearest shapes of the document; equal distances keep the document order.
    std::vector<std::pair<float, TKV_Path*>> all;
    for (TKV_Path* s : FWindow.document().shapes()) all.emplace_back(mcpHitDistance(*s, probe), s);
    // Compares the distances alone; the pairs' own ordering would settle ties by pointer value.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (all.size() > 5) all.resize(5);

    std::string out = "{\"ok\":true,\"mode\":" + mcpJsonString(mode) + ",\"scale\":" + mcpFixed(scale, 4) +
                      ",\"probe\":{\"x\":" + mcpFixed(probe.X, 4) + ",\"y\":" + mcpFixed(probe.Y, 4) +
                      ",\"screenX\":" + mcpFixed(screen.X, 2) + ",\"screenY\":" + mcpFixed(screen.Y, 2) +
                      "},\"dragDecision\":{\"selectedNear\":" + (selectedNear ? "true" : "false") +
                      ",\"selectedNearId\":" + std::to_string(near ? near->FID : -1) +
                      ",\"onEndPoint\":" + (onEndPoint ? "true" : "false") +
                      ",\"stickyExists\":" + (FWindow.stickyExists() ? "true" : "false") + "},\"picked\":[";
    for (std::size_t i = 0; i < picked.size(); ++i) {
        if (i > 0) out += ',';
        // Picked shapes keep the order of the pick and are not sorted by the distance shown.
        out += hitEntry(*picked[i], mcpHitDistance(*picked[i], probe), scale);
    }
    out += "],\"nearest\":[";
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) out += ',';
        out += hitEntry(*all[i].second, all[i].first, scale);
    }
    return out + "]}";
}

std::string TKVMCPDispatcher::mcpClick(std::string_view, const std::string& aBody) {
    TJson body;
    TPointF screen;
    if (auto error = readScreenPoint(aBody, FWindow.view(), body, screen)) return *error;
    // Only JSON true holds a key down.
    const auto held = [&body](const char* key) {
        const TJson* m = mcpreq::member(body, key);
        return m && m->is_boolean() && m->get<bool>();
    };
    Qt::KeyboardModifiers modifiers;
    if (held("ctrl")) modifiers |= Qt::ControlModifier;
    if (held("shift")) modifiers |= Qt::ShiftModifier;
    if (held("alt")) modifiers |= Qt::AltModifier;
    FWindow.replayClick(screen, modifiers);
    FWindow.repaintCanvas();

    // The screen point is the one computed before the click, while scale and selection are read
    // after it and show its effect.
    std::string out = "{\"ok\":true,\"screenX\":" + mcpFixed(screen.X, 2) + ",\"screenY\":" + mcpFixed(screen.Y, 2) +
                      ",\"scale\":" + mcpFixed(FWindow.view().FScale.X, 4) +
                      ",\"selectedCount\":" + std::to_string(FWindow.selectionCount()) + ",\"selected\":[";
    bool first = true;
    for (const TKV_Path* s : FWindow.document().shapes()) {
        if (!s->FSelected) continue;
        if (!first) out += ',';
        first = false;
        out += "{\"id\":" + std::to_string(s->FID) + ",\"type\":" + mcpJsonString(s->FShapeType.toStdString()) +
               ",\"groupId\":" + std::to_string(s->FGroupID) + "}";
    }
    return out + "]}";
}
