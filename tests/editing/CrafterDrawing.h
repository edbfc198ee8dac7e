// A crafter's drawing in the main window for the editing tests, with the
// means to check what a command did to it: a flap outlined by two lines, an
// arc and a Bezier curve, three stitching holes linked along its top edge, a
// text, a mandala group of six lines, and a circle on a second layer. After
// building it the history holds it as one step, nothing is selected and the
// document counts as saved. The view is 5 px per mm, the drawing's origin
// 100 px from the canvas's top-left corner.
#pragma once

#include "mainwindow/fKV_CAD_Main.h"

#include "WindowFixtures.h"
#include "io/uProjectFile.h"
#include "widgets/fNumberBox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace editing_test {

// Ids of the drawing's shapes: an undo replaces the shape objects, the ids stay.
struct TCrafterDrawing {
    int Top = 0;     // line (0, 0) - (60, 0), carries the holes
    int Side = 0;    // line (60, 0) - (60, 40)
    int Arc = 0;     // (60, 40) round (30, 70) to (0, 40)
    int Curve = 0;   // Bezier (0, 40) - (0, 0) bulging to x = -7.5
    int Text = 0;
    std::array<int, 3> Holes{};  // at x = 15, 30, 45 on the top edge, linked in order
    std::vector<int> Mandala;    // six lines about (150, 50)
    int Circle = 0;              // diameter 20 about (30, 110), on the second layer
    int SecondLayer = 0;
};

inline TKV_Path* shapeOf(const TfrmKorv& w, int aID) { return w.project.PathList->findShapeByID(aID); }

inline TCrafterDrawing buildCrafterDrawing(TfrmKorv& w) {
    w.resize(1400, 900);
    w.canvas.FScale = {5.0f, 5.0f};
    w.canvas.FOffset = {100.0f, 100.0f};
    w.canvas.FShowGrid = false;
    TCrafterDrawing d;
    d.Top = addToWindow(w, line({0, 0}, {60, 0}, 0))->FID;
    d.Side = addToWindow(w, line({60, 0}, {60, 40}, 0))->FID;
    auto arc = newShape(0);
    arc->drawArcPath({30, 40}, {30, 30}, {60, 40}, {0, 40}, 180.0f);
    d.Arc = addToWindow(w, std::move(arc))->FID;
    auto curve = newShape(0);
    curve->drawBezierPath({0, 40}, {-10, 30}, {-10, 10}, {0, 0});
    d.Curve = addToWindow(w, std::move(curve))->FID;
    for (std::size_t i = 0; i < d.Holes.size(); ++i) {
        auto hole = std::make_unique<TKV_Path>(kPalletStitchingHole, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, 0);
        hole->createStichPath({15.0f * float(i + 1), 0.0f}, false, w.session.FSelectedPrickingIron, 0.0f, 0.0f);
        d.Holes[i] = addToWindow(w, std::move(hole))->FID;
    }
    for (std::size_t i = 1; i < d.Holes.size(); ++i) {
        shapeOf(w, d.Holes[i - 1])->FNextStitchID = d.Holes[i];
        shapeOf(w, d.Holes[i])->FPrevStitchID = d.Holes[i - 1];
    }
    // The text tool writes a word inside the flap.
    w.chooseTool(TToolKind::Text, nullptr);
    clickAt(w, {20, 20});
    w.ui.edText->setText(QStringLiteral("Belt"));
    w.edTextChange();
    if (w.editing.FEditingText) d.Text = w.editing.FEditingText->FID;
    w.chooseTool(TToolKind::Select, nullptr);
    // Six lines about a centre right of the flap.
    w.mandala.FLastMandalaCenter = {150, 50};
    w.ui.swMandalaMode->setChecked(true);
    w.ui.nbMandala_NumSections->setValue(6);
    for (TKV_Path* m : w.addMandalaLine({160, 50}, {170, 50}, false, 0, TAlphaColors::Black, 1.0f,
                                        TStrokeDash::Solid, true))
        d.Mandala.push_back(m->FID);
    w.ui.swMandalaMode->setChecked(false);
    d.SecondLayer = w.project.PathList->addLayer(-1, QString(), true);
    d.Circle = addToWindow(w, circle({30, 110}, 20, 0), d.SecondLayer)->FID;
    w.refreshLayerList();
    w.deselectAllShapes();
    w.saveUndoSnapshot(QStringLiteral("fixture"));
    w.project.PathList->FIsChanged = false;
    return d;
}

// The document as the project file writes it.
inline std::string projectText(TfrmKorv& w) { return projectFileText(*w.project.PathList, w.project.FBackdrops); }

// What a command is judged against: the project text and the history depth
// before it. The document counts as saved from here on.
struct TBefore {
    std::string Text;
    int Depth = 0;
    explicit TBefore(TfrmKorv& w) : Text(projectText(w)), Depth(w.editing.FUndoHistory.undoDepth()) {
        w.project.PathList->FIsChanged = false;
    }
};

// Nothing changed and nothing was recorded.
inline void expectNoStep(TfrmKorv& w, const TBefore& aBefore, const std::string& aWhat) {
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), aBefore.Depth) << aWhat;
    EXPECT_EQ(projectText(w), aBefore.Text) << aWhat;
    EXPECT_FALSE(w.project.PathList->FIsChanged) << aWhat;
}

// One step, the document marked changed, and one undo brings the text back.
inline void expectOneStep(TfrmKorv& w, const TBefore& aBefore, const std::string& aWhat) {
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), aBefore.Depth + 1) << aWhat;
    EXPECT_NE(projectText(w), aBefore.Text) << aWhat;
    EXPECT_TRUE(w.project.PathList->FIsChanged) << aWhat;
    w.undoLastChange();
    EXPECT_EQ(projectText(w), aBefore.Text) << aWhat << ": undo";
}

// Mouse events on the canvas at drawing points.
inline void canvasMouse(TfrmKorv& w, QEvent::Type aType, TPointF aReal, Qt::MouseButton aButton,
                        Qt::MouseButtons aButtons, Qt::KeyboardModifiers aMods = Qt::NoModifier) {
    const TPointF s = w.canvas.view().realToScreen(aReal);
    const QPointF at(s.X, s.Y);
    QMouseEvent e(aType, at, w.ui.pbox->mapToGlobal(at), aButton, aButtons, aMods);
    QCoreApplication::sendEvent(w.ui.pbox, &e);
}

// A click as a hand makes it: a move there, a press and a release.
inline void canvasClick(TfrmKorv& w, TPointF aReal, Qt::KeyboardModifiers aMods = Qt::NoModifier) {
    canvasMouse(w, QEvent::MouseMove, aReal, Qt::NoButton, Qt::NoButton, aMods);
    canvasMouse(w, QEvent::MouseButtonPress, aReal, Qt::LeftButton, Qt::LeftButton, aMods);
    canvasMouse(w, QEvent::MouseButtonRelease, aReal, Qt::LeftButton, Qt::NoButton, aMods);
}

// A drag from one drawing point to another in small steps; a hand's first move is short.
inline void canvasDrag(TfrmKorv& w, TPointF aFrom, TPointF aTo) {
    canvasMouse(w, QEvent::MouseMove, aFrom, Qt::NoButton, Qt::NoButton);
    canvasMouse(w, QEvent::MouseButtonPress, aFrom, Qt::LeftButton, Qt::LeftButton);
    const TPointF d = aTo - aFrom;
    const float len = std::hypot(d.X, d.Y);
    canvasMouse(w, QEvent::MouseMove, aFrom + d * (0.4f / std::max(len, 1.0f)), Qt::NoButton, Qt::LeftButton);
    for (int i = 1; i <= 5; ++i)
        canvasMouse(w, QEvent::MouseMove, aFrom + d * (float(i) / 5.0f), Qt::NoButton, Qt::LeftButton);
    canvasMouse(w, QEvent::MouseButtonRelease, aTo, Qt::LeftButton, Qt::NoButton);
}

} // namespace editing_test
