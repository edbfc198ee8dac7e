// A stand-in for the main window as the HTTP routes see it: a document with
// its intersection list, the default palette, a real undo history, a view and
// a canvas size, and a record of the snapshots, repaints and released shapes.
// The dispatcher tests drive the routes through it without a window or socket.
#pragma once

#include "controlapi/uKVMCPDispatcher.h"
#include "editing/uUndoSnapshots.h"
#include "geometry/UPathConnection.h"
#include "geometry/uIntersectionUpkeep.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mcptest {

class FakeWindow : public TKVMCPWindow {
public:
    TShapeList Doc{nullptr, QStringLiteral("en")};
    TIntersections List;
    TPalletList Palette;
    int Current = 0;
    int Active = 0;
    std::shared_ptr<TPrickingIron> Iron = std::make_shared<TPrickingIron>();
    bool Inverted = false;
    TUndoHistory History;
    TCanvasView View;
    TPointF Canvas{800.0f, 600.0f};

    std::vector<QString> Tags;
    int Repaints = 0;
    std::vector<TKV_Path*> LetGo;
    int NewDocuments = 0;

    FakeWindow() {
        buildDefaultPalette(Palette, true);
        // The empty document as the history's first step, as the window starts.
        History.saveSnapshot(Doc, List, 0.0);
        Doc.FIsChanged = false;
        Iron->FBladeType = QStringLiteral("D");
        getDefaultBladeSize(Iron->FBladeType, Iron->FWidth, Iron->FHeight, Iron->FAngle);
    }

    TShapeList& document() override { return Doc; }
    TIntersections& intersections() override { return List; }
    const TPalletList& palette() const override { return Palette; }
    int currentPaletteIndex() const override { return Current; }
    int activeLayer() const override { return Active; }
    TKVMCPHoleStyle holeStyle() const override {
        TKVMCPHoleStyle s;
        s.Color = 0xFFFF8800u;
        s.Dash = TStrokeDash::Solid;
        s.Thickness = 1.5f;
        s.Iron = Iron;
        s.Inverted = Inverted;
        return s;
    }
    void calcIntersectionsOfPath(TKV_Path& aShape) override { ::calcIntersectionsOfPath(Doc, List, aShape); }
    void letGoOfShapes(const std::vector<TKV_Path*>& aShapes) override {
        LetGo.insert(LetGo.end(), aShapes.begin(), aShapes.end());
    }
    void saveUndoSnapshot(const QString& aTag) override {
        Tags.push_back(aTag);
        History.saveSnapshot(Doc, List, 0.0);
    }
    void repaintCanvas() override { ++Repaints; }
    int undoDepth() const override { return History.undoDepth(); }
    int redoDepth() const override { return History.redoDepth(); }
    void actUndoExecute() override { History.undo(Doc, List); }
    void actRedoExecute() override { History.redo(Doc, List); }
    void newDocument() override {
        ++NewDocuments;
        History.clearUndoList();
        clearIntersectionList(List);
        Doc.clearAll();
        saveUndoSnapshot(QStringLiteral("L41370"));
        Doc.FIsChanged = false;
    }
    void actResetViewExecute() override {
        std::optional<TRectF> box;
        if (!Doc.isEmpty()) box = calcBoundaryOfShapes(Doc.shapes());
        View = fitViewToDrawing(box, Canvas.X, Canvas.Y);
    }
    TCanvasView view() const override { return View; }
    void setView(const TCanvasView& aView) override { View = aView; }
    TPointF canvasSize() const override { return Canvas; }
};

// A dispatcher over a fake window, with a short way to send requests.
struct Api {
    FakeWindow W;
    TKVMCPDispatcher D{W};

    TKVMCPReply send(const std::string& method, const std::string& path, const std::string& body = {}) {
        return D.routeMcpRequest(method, path, body);
    }
    // The reply parsed; fails the test when it is not JSON.
    static TJson json(const TKVMCPReply& r) {
        auto v = jsonio::parse(r.Body);
        EXPECT_TRUE(v.has_value()) << "not JSON: " << r.Body;
        return v.value_or(TJson());
    }
    // Creates a line and returns its id.
    int addLine(float x1, float y1, float x2, float y2) {
        const TKVMCPReply r = send("POST", "/shapes/line",
                                   "{\"x1\":" + std::to_string(x1) + ",\"y1\":" + std::to_string(y1) +
                                       ",\"x2\":" + std::to_string(x2) + ",\"y2\":" + std::to_string(y2) + "}");
        EXPECT_EQ(r.Status, 200) << r.Body;
        return json(r).value("id", -1);
    }
    TKV_Path* shape(int id) { return W.Doc.findShapeByID(id); }
};

} // namespace mcptest
