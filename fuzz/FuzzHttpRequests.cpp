// Requests of the local HTTP interface as the dispatcher receives them from
// the server (in process, no socket): the bytes are a series of requests,
// each a line "METHOD /path" followed by its body, separated by lines
// "---". They run against a crafter's drawing (outlines of lines, an arc, a
// curve and a circle, a row of stitching holes) through a stand-in for the
// window that keeps a real undo history.
#include "FuzzReaders.h"

#include "controlapi/uKVMCPDispatcher.h"
#include "editing/uUndoSnapshots.h"
#include "geometry/UPathConnection.h"
#include "geometry/uIntersectionUpkeep.h"

#include <string_view>

namespace {

class TFuzzWindow : public TKVMCPWindow {
public:
    TShapeList Doc{nullptr, QStringLiteral("en")};
    TIntersections List;
    TPalletList Palette;
    std::shared_ptr<TPrickingIron> Iron = std::make_shared<TPrickingIron>();
    TUndoHistory History;
    TCanvasView View;

    TFuzzWindow() {
        buildDefaultPalette(Palette, true);
        History.saveSnapshot(Doc, List, 0.0);
        Doc.FIsChanged = false;
        Iron->FBladeType = QStringLiteral("D");
        Iron->FPitch = 3.85f;
        getDefaultBladeSize(Iron->FBladeType, Iron->FWidth, Iron->FHeight, Iron->FAngle);
    }

    TShapeList& document() override { return Doc; }
    TIntersections& intersections() override { return List; }
    const TPalletList& palette() const override { return Palette; }
    int currentPaletteIndex() const override { return 0; }
    int activeLayer() const override { return 0; }
    TKVMCPHoleStyle holeStyle() const override {
        TKVMCPHoleStyle s;
        s.Color = 0xFFFF8800u;
        s.Thickness = 1.0f;
        s.Iron = Iron;
        return s;
    }
    void calcIntersectionsOfPath(TKV_Path& aShape) override { ::calcIntersectionsOfPath(Doc, List, aShape); }
    void letGoOfShapes(const std::vector<TKV_Path*>&) override {}
    void saveUndoSnapshot(const QString&) override { History.saveSnapshot(Doc, List, 0.0); }
    void repaintCanvas() override {}
    int undoDepth() const override { return History.undoDepth(); }
    int redoDepth() const override { return History.redoDepth(); }
    void actUndoExecute() override { History.undo(Doc, List); }
    void actRedoExecute() override { History.redo(Doc, List); }
    void newDocument() override {
        History.clearUndoList();
        clearIntersectionList(List);
        Doc.clearAll();
        saveUndoSnapshot(QString());
        Doc.FIsChanged = false;
    }
    void actResetViewExecute() override {
        std::optional<TRectF> box;
        if (!Doc.isEmpty()) box = calcBoundaryOfShapes(Doc.shapes());
        View = fitViewToDrawing(box, 800.0f, 600.0f);
    }
    TCanvasView view() const override { return View; }
    void setView(const TCanvasView& aView) override { View = aView; }
    TPointF canvasSize() const override { return {800.0f, 600.0f}; }
};

// The drawing every series starts from.
const char* const kPrelude[][3] = {
    {"POST", "/shapes/line", R"({"x1":0,"y1":0,"x2":80,"y2":0})"},
    {"POST", "/shapes/line", R"({"x1":80,"y1":0,"x2":80,"y2":50})"},
    {"POST", "/shapes/arc", R"({"cx":70,"cy":50,"r":10,"startAngle":0,"endAngle":1.5707963})"},
    {"POST", "/shapes/bezier", R"({"points":[{"x":70,"y":60},{"x":40,"y":75},{"x":20,"y":45},{"x":0,"y":60}]})"},
    {"POST", "/shapes/line", R"({"x1":0,"y1":60,"x2":0,"y2":0})"},
    {"POST", "/shapes/circle", R"({"cx":40,"cy":30,"r":6})"},
    {"POST", "/stitch/along_path", R"({"startPoint":{"x":0,"y":0},"endPoint":{"x":80,"y":50},"pitchMm":4})"},
};

constexpr int kMaxRequests = 8;

// The drawing after the prelude, made once: laying the holes is the slowest
// request by far, and running it before every input would leave the fuzzer a
// few hundred inputs in ten minutes under the sanitizers.
struct TPreludeState {
    TUndoSnapshot Snapshot;
    int LastID = 0;
};

const TPreludeState& preludeState() {
    static const TPreludeState state = [] {
        TFuzzWindow window;
        TKVMCPDispatcher dispatcher(window);
        for (const auto& r : kPrelude) dispatcher.routeMcpRequest(r[0], r[1], r[2]);
        TPreludeState s;
        s.Snapshot = takeSnapshot(window.Doc, window.List);
        s.LastID = window.Doc.FLastID;
        window.History.clearUndoList();
        clearIntersectionList(window.List);
        return s;
    }();
    return state;
}

} // namespace

void fuzzHttpRequests(const std::uint8_t* data, std::size_t size) {
    const TPreludeState& prelude = preludeState();
    TFuzzWindow window;
    restoreSnapshot(prelude.Snapshot, window.Doc, window.List, false);
    window.Doc.FLastID = prelude.LastID;
    window.History.clearUndoList();
    window.History.saveSnapshot(window.Doc, window.List, 0.0);
    window.Doc.FIsChanged = false;
    TKVMCPDispatcher dispatcher(window);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kSeparator = "\n---\n";
    std::size_t at = 0;
    for (int n = 0; n < kMaxRequests && at <= input.size(); ++n) {
        std::size_t end = input.find(kSeparator, at);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view request = input.substr(at, end - at);
        at = end + kSeparator.size();

        const std::size_t lineEnd = std::min(request.find('\n'), request.size());
        const std::string_view line = request.substr(0, lineEnd);
        const std::size_t blank = std::min(line.find(' '), line.size());
        const std::string_view method = line.substr(0, blank);
        const std::string_view path = blank < line.size() ? line.substr(blank + 1) : std::string_view();
        const std::string body(lineEnd < request.size() ? request.substr(lineEnd + 1) : std::string_view());
        const TKVMCPReply reply = dispatcher.routeMcpRequest(method, path, body);
        if (!jsonio::parse(reply.Body))
            fuzzFault("http", "the reply is no JSON: " + reply.Body.substr(0, 200));
    }
    window.History.clearUndoList();
    clearIntersectionList(window.List);
}
