// A leather crafter's drawing made in the main window with the window's own
// tools, the way a user draws it: a card-holder outline of lines with three
// corners rounded and the fourth square, a stitch line with a row of linked stitching holes, a text, a flap
// of two chained Bezier curves meeting at a corner, a stamp outline (a free
// path), a mandala group of six lines, and a second layer "Lining" with a
// circle and a line across it, grouped, the line a little off the horizontal
// (a flaw the drawing check finds); a memo and two print pages. Window
// tests that need a realistic document start from it and find its shapes by
// role. The view is 6 px per mm from the canvas's top-left, grid off.
#pragma once

#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasTools.h"
#include "widgets/fNumberBox.h"
#include "platform/JsonIO.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>
#include <map>
#include <string>
#include <vector>

namespace crafter {

// Mouse and keys on the canvas, as events, at drawing points in mm.
struct TCanvasUser {
    TfrmKorv& w;

    QPointF screen(TPointF real) const {
        const TPointF s = w.canvas.view().realToScreen(real);
        return {s.X, s.Y};
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) const {
        QMouseEvent e(type, at, w.ui.pbox->mapToGlobal(at), button, buttons, mods);
        QCoreApplication::sendEvent(w.ui.pbox, &e);
    }
    void moveTo(TPointF real) const { mouse(QEvent::MouseMove, screen(real), Qt::NoButton, Qt::NoButton); }
    void click(TPointF real, Qt::KeyboardModifiers mods = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) const {
        const QPointF at = screen(real);
        mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, mods);
        mouse(QEvent::MouseButtonPress, at, button, button, mods);
        mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton, mods);
    }
    void key(int k, const QString& text = {}) const {
        QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w.ui.pbox, &down);
        QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w.ui.pbox, &up);
    }
    void pressTool(TToolKind tool) const {
        QToolButton* b = w.toolButton(tool);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled());
        b->click();
    }
};

// The drawing's shapes by role ("top", "cornerTR", "bezier1", "text",
// "holeMid", "liningCircle", ...), its row of holes and its mandala group.
struct TCrafterDrawing {
    std::map<std::string, int> Ids;
    std::vector<int> Holes;    // along the stitch line, in stitch order
    std::vector<int> Mandala;  // the six lines of the mandala group
    int OutlineLayer = 0;
    int LiningLayer = -1;

    int id(const std::string& role) const {
        const auto it = Ids.find(role);
        return it == Ids.end() ? -1 : it->second;
    }
};

// Where the outline's sides are pointed at (mm); other shapes are pointed at
// on their outline (pointOn).
inline const std::map<std::string, TPointF>& crafterPoints() {
    static const std::map<std::string, TPointF> points = {
        {"top", {40, 10}}, {"right", {70, 30}}, {"bottom", {40, 50}}, {"left", {10, 30}}, {"stitchLine", {24, 15}}};
    return points;
}

namespace detail {

inline std::vector<TKV_Path*> ofType(const TfrmKorv& w, const QString& type) {
    std::vector<TKV_Path*> r;
    for (TKV_Path* s : *w.project.PathList)
        if (s->FShapeType == type) r.push_back(s);
    return r;
}

inline bool near(float a, float b) { return std::abs(a - b) < 1e-2f; }

inline std::string routeBody(std::initializer_list<TPointF> points) {
    std::string s = "{\"points\":[";
    bool first = true;
    for (TPointF p : points) {
        if (!first) s += ',';
        first = false;
        s += "{\"x\":" + std::to_string(p.X) + ",\"y\":" + std::to_string(p.Y) + "}";
    }
    return s + "]}";
}

} // namespace detail

// Draws the drawing into the window's (empty) document and names its shapes.
// Each step is one undo step, as for the user; the caller decides whether the
// history and the changed flag matter afterwards.
inline TCrafterDrawing drawCrafterDrawing(TfrmKorv& w) {
    using detail::near;
    TCrafterDrawing d;
    const TCanvasUser u{w};
    w.canvas.FScale = {6.0f, 6.0f};
    w.canvas.FOffset = {0.0f, 0.0f};
    w.canvas.FShowGrid = false;
    d.OutlineLayer = w.project.PathList->Layers().front();
    w.project.PathList->SetLayerName(d.OutlineLayer, QStringLiteral("Outline"));

    // The card holder: a 60 x 40 mm rectangle with three corners rounded (4 mm);
    // the bottom-left one, at the fold, stays square.
    u.pressTool(TToolKind::Rect);
    u.click({10, 10});
    u.click({70, 50});
    u.pressTool(TToolKind::Mentori);
    w.ui.nbR->setValue(4);
    const TPointF sides[] = {{40, 10}, {70, 30}, {40, 50}, {10, 30}};
    for (int i = 0; i < 4; ++i) {
        if (i == 2) continue;
        u.click(sides[i]);
        u.click(sides[(i + 1) % 4], Qt::ControlModifier);
        for (TKV_Path* s : *w.project.PathList) s->SetSelected(false);
    }
    // The stitch line 5 mm inside the top edge and its holes, end to end.
    u.pressTool(TToolKind::Line);
    u.click({14, 15});
    u.click({66, 15});
    u.key(Qt::Key_Escape);
    u.pressTool(TToolKind::Stitch);
    u.click({14, 15});
    u.click({66, 15});
    u.key(Qt::Key_Escape);
    // The maker's mark.
    u.pressTool(TToolKind::Text);
    u.click({24, 36});
    w.ui.edText->setText(QStringLiteral("KORVEL"));
    w.edTextChange();
    w.finishTextEditing();
    u.pressTool(TToolKind::Select);
    // The flap: two Bezier curves chained at (110, 10), with a corner there.
    int status = 0;
    w.routeMcpRequest("POST", "/shapes/bezier", detail::routeBody({{80, 10}, {88, 2}, {102, 2}, {110, 10}}), status);
    EXPECT_EQ(status, 200);
    w.routeMcpRequest("POST", "/shapes/bezier", detail::routeBody({{110, 10}, {120, 12}, {118, 34}, {110, 42}}),
                      status);
    EXPECT_EQ(status, 200);
    // The maker's stamp, an outline as a free path (as an SVG import brings it).
    {
        auto stamp = std::make_unique<TKV_Path>(0, w.newShapeStyle.FCurrentColor, w.newShapeStyle.FCurrentThickness,
                                                w.newShapeStyle.FCurrentDash, w.project.PathList->getNextID());
        EXPECT_TRUE(stamp->FData.fromSvgText("M 80 55 L 92 55 L 86 64 Z"));
        stamp->FShapeType = ShapeTypes::Other;
        w.project.PathList->add(std::move(stamp), d.OutlineLayer);
        w.saveUndoSnapshot(QStringLiteral("stamp"));
    }
    // A rosette in mandala mode: one line drawn, six in its group.
    w.mandala.FLastMandalaCenter = {40, 85};
    w.ui.swMandalaMode->setChecked(true);
    w.ui.nbMandala_NumSections->setValue(6);
    u.pressTool(TToolKind::Line);
    u.click({44, 85});
    u.click({52, 85});
    u.key(Qt::Key_Escape);
    w.ui.swMandalaMode->setChecked(false);
    u.pressTool(TToolKind::Select);
    // The lining on a layer of its own: a snap button and a fold line across
    // it, drawn a little off the horizontal (the drawing check finds that).
    const std::vector<int> layersBefore = w.project.PathList->Layers();
    w.action(QStringLiteral("actLayer_AddNewLayer"))->trigger();
    for (int id : w.project.PathList->Layers())
        if (std::find(layersBefore.begin(), layersBefore.end(), id) == layersBefore.end()) d.LiningLayer = id;
    EXPECT_GE(d.LiningLayer, 0);
    w.project.PathList->SetLayerName(d.LiningLayer, QStringLiteral("Lining"));
    w.editing.FActiveLayer = d.LiningLayer;
    w.refreshLayerList();
    u.pressTool(TToolKind::Circle);
    u.click({95, 70});
    u.click({103, 78});
    u.pressTool(TToolKind::Line);
    u.click({85, 72});
    u.click({105, 72.1f});
    u.key(Qt::Key_Escape);
    u.pressTool(TToolKind::Select);
    // The button and its fold line go together.
    for (TKV_Path* s : *w.project.PathList) s->SetSelected(s->FLayerID == d.LiningLayer);
    w.updateSelectionInfo();
    w.action(QStringLiteral("actCreateGroup"))->trigger();
    w.editing.FActiveLayer = d.OutlineLayer;
    w.refreshLayerList();
    w.ui.memoProject->setPlainText(QStringLiteral("Card holder, 1.4 mm veg-tan\nThread 0.6 mm, iron 3.85 mm"));
    w.project.PathList->FPrintOffset.push_back({150.0f, 0.0f});
    w.project.PathList->FPrintTarget.push_back(true);
    w.project.PathList->FPrintScalePos.push_back(2);
    for (TKV_Path* s : *w.project.PathList) s->SetSelected(false);
    w.updateSelectionInfo();

    // Name the shapes by what they are.
    for (TKV_Path* s : detail::ofType(w, ShapeTypes::Line)) {
        const TPointF a = s->FStartPt, b = s->FEndPt;
        if (s->FMandalaID > 0) {
            d.Mandala.push_back(s->FID);
        } else if (s->FLayerID == d.LiningLayer) {
            d.Ids["liningLine"] = s->FID;
        } else if (near(a.Y, 10) && near(b.Y, 10)) {
            d.Ids["top"] = s->FID;
        } else if (near(a.X, 70) && near(b.X, 70)) {
            d.Ids["right"] = s->FID;
        } else if (near(a.Y, 50) && near(b.Y, 50)) {
            d.Ids["bottom"] = s->FID;
        } else if (near(a.X, 10) && near(b.X, 10)) {
            d.Ids["left"] = s->FID;
        } else if (near(a.Y, 15) && near(b.Y, 15)) {
            d.Ids["stitchLine"] = s->FID;
        }
    }
    for (TKV_Path* s : detail::ofType(w, ShapeTypes::Arc))
        if (s->FCenter.X > 60 && s->FCenter.Y < 20) d.Ids["cornerTR"] = s->FID;
    for (TKV_Path* s : detail::ofType(w, ShapeTypes::Bezier))
        if (s->FLayerID == d.OutlineLayer) d.Ids[near(s->FStartPt.X, 80) ? "bezier1" : "bezier2"] = s->FID;
    for (TKV_Path* s : detail::ofType(w, ShapeTypes::Text)) d.Ids["text"] = s->FID;
    for (TKV_Path* s : detail::ofType(w, ShapeTypes::Ellipse)) d.Ids["liningCircle"] = s->FID;
    for (TKV_Path* s : detail::ofType(w, ShapeTypes::Other)) d.Ids["stamp"] = s->FID;
    if (!d.Mandala.empty()) d.Ids["mandalaLine"] = d.Mandala.front();
    // The holes in stitch order, from the one without a previous hole.
    const std::vector<TKV_Path*> holes = detail::ofType(w, ShapeTypes::StitchHole);
    const TKV_Path* h = nullptr;
    for (const TKV_Path* c : holes)
        if (c->FPrevStitchID < 0) h = c;
    while (h && d.Holes.size() <= holes.size()) {
        d.Holes.push_back(h->FID);
        h = h->FNextStitchID >= 0 ? w.project.PathList->findShapeByID(h->FNextStitchID) : nullptr;
    }
    if (!d.Holes.empty()) d.Ids["holeMid"] = d.Holes[d.Holes.size() / 2];

    EXPECT_EQ(d.Mandala.size(), 6u) << "the mandala group";
    EXPECT_GE(d.Holes.size(), 10u) << "48 mm of linked holes at a pitch of about 4 mm";
    EXPECT_EQ(d.Holes.size(), holes.size()) << "every hole in one chain";
    EXPECT_GT(w.project.PathList->findShapeByID(d.id("liningLine"))->FGroupID, 0) << "the lining's group";
    for (const char* role : {"top", "right", "bottom", "left", "stitchLine", "cornerTR", "bezier1", "bezier2", "text",
                             "liningCircle", "liningLine", "mandalaLine", "holeMid", "stamp"})
        EXPECT_GE(d.id(role), 0) << "no shape for " << role;
    return d;
}

// A point on the shape where a user would click it: on its flattened
// outline (the first stroke of a text's first glyph, the middle of a curve),
// a hole's centre.
inline TPointF pointOn(const TfrmKorv& w, const TCrafterDrawing& d, const std::string& role) {
    const auto known = crafterPoints().find(role);
    if (known != crafterPoints().end()) return known->second;
    TKV_Path* s = w.project.PathList->findShapeByID(d.id(role));
    if (!s) return {0, 0};
    if (s->FShapeType == ShapeTypes::StitchHole) return s->GetCenter();
    const TPathData flat = s->FData.flattened(0.25f);
    const auto& pts = flat.points();
    if (pts.size() < 2) return s->GetCenter();
    if (s->FShapeType == ShapeTypes::Text) return (pts[0].Point + pts[1].Point) * 0.5f;
    return pts[pts.size() / 2].Point;
}

} // namespace crafter
