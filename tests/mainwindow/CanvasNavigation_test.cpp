// Moving and scaling the view on the window: the wheel with its modifiers,
// gestures, trackpad scrolling and fitting the view to the drawing.
#include "CanvasFixture.h"
#include "geometry/UPathConnection.h"

#include "mainwindow/fKV_CAD_Main.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include <cmath>

namespace {

// The window with its canvas laid out, the mouse last seen at (200, 100) on
// the canvas (the wheel zooms about it when the pointer is elsewhere).
struct Window {
    // Members are constructed in order and destroyed in reverse, so the window is created and torn
    // down while the temporary home still exists.
    TemporaryHome home;
    TfrmKorv w;
    Window() {
        w.resize(1200, 800);
        w.ui.pbox->resize(800, 600);
        w.paintCache.FLastMousePos = {200, 100};
    }
};

// The expected numbers rest on the starting view of 10 px/mm with no offset, where the mouse
// position (200, 100) is the point (20, 10) mm.
TEST(CanvasWheel, ZoomsAboutTheLastMousePositionWhenThePointerIsElsewhere) {
    Window win;
    TfrmKorv& w = win.w;
    const TPointF cursor = w.paintCache.FLastMousePos;
    const TPointF before = w.screenToReal(cursor, false);
    bool handled = false;
    w.pboxMouseWheel(Qt::NoModifier, 120, handled);
    EXPECT_TRUE(handled);
    // A turn of 500 doubles the scale, so 120 multiplies it by 2^(120/500) = 2^0.24, from 10 to
    // about 11.81.
    EXPECT_NEAR(w.canvas.FScale.X, 10.0 * std::pow(2.0, 0.24), 1e-4);
    EXPECT_FLOAT_EQ(w.canvas.FScale.X, w.canvas.FScale.Y);
    // The same drawing point, taken before the zoom, is mapped through the new view. Had the
    // offset stayed at zero, it would have moved to about (236, 118).
    const TPointF after = w.canvas.view().realToScreen(before);
    EXPECT_NEAR(after.X, cursor.X, 0.01);
    EXPECT_NEAR(after.Y, cursor.Y, 0.01);
    // The exponents +0.24 and -0.24 cancel, so an equal turn back restores 10 instead of drifting.
    w.pboxMouseWheel(Qt::NoModifier, -120, handled);
    EXPECT_NEAR(w.canvas.FScale.X, 10.0f, 1e-4);
}

TEST(CanvasWheel, ReversedDirectionOption) {
    Window win;
    win.w.interfaceSettings.FOptions->FReverseMouseWheelZoomDirection = true;
    bool handled = false;
    // A full doubling step with the direction reversed halves the scale: 10 × 2^-1 = 5.
    win.w.pboxMouseWheel(Qt::NoModifier, 500, handled);
    EXPECT_NEAR(win.w.canvas.FScale.X, 5.0f, 1e-4);
}

TEST(CanvasWheel, ZoomStopsAtTheLimits) {
    Window win;
    TfrmKorv& w = win.w;
    w.canvas.FScale = {190, 190};
    bool handled = false;
    // Unlimited, the turn of 1000 would give 190 × 4 = 760, and the one back 0.15 / 4 = 0.0375;
    // the scale is held at 200 and 0.1 instead.
    w.pboxMouseWheel(Qt::NoModifier, 1000, handled);
    EXPECT_FLOAT_EQ(w.canvas.FScale.X, 200.0f);
    w.canvas.FScale = {0.15f, 0.15f};
    w.pboxMouseWheel(Qt::NoModifier, -1000, handled);
    EXPECT_FLOAT_EQ(w.canvas.FScale.X, 0.1f);
}

TEST(CanvasWheel, ShiftScrollsAcrossAndShiftAltScrollsDown) {
    Window win;
    TfrmKorv& w = win.w;
    bool handled = false;
    // The offset moves by half the turn in whole pixels: -3 / 2 is cut to -1, and the 120 after it
    // adds 60, giving 59.
    w.pboxMouseWheel(Qt::ShiftModifier, -3, handled);  // truncating: -1 px
    EXPECT_FLOAT_EQ(w.canvas.FOffset.X, -1.0f);
    w.pboxMouseWheel(Qt::ShiftModifier, 120, handled);
    EXPECT_FLOAT_EQ(w.canvas.FOffset.X, 59.0f);
    // Downwards the sign is opposite: the same turn of 120 takes the vertical offset from 0 to
    // -60.
    w.pboxMouseWheel(Qt::ShiftModifier | Qt::AltModifier, 120, handled);
    EXPECT_FLOAT_EQ(w.canvas.FOffset.Y, -60.0f);
    EXPECT_FLOAT_EQ(w.canvas.FScale.X, 10.0f);
}

TEST(CanvasWheel, AltChangesTheThicknessOfTheSelectionWithinLimits) {
    Window win;
    TfrmKorv& w = win.w;
    canvasfixture::addLine(*w.project.PathList, w.newShapeStyle.FPalletList, 0, {0, 0}, {10, 0});
    canvasfixture::addLine(*w.project.PathList, w.newShapeStyle.FPalletList, 0, {0, 5}, {10, 5});
    canvasfixture::addHoleRow(*w.project.PathList, w.newShapeStyle.FPalletList, "R", {5, 10}, 1);
    TKV_Path* thick = w.project.PathList->items(0);
    TKV_Path* thin = w.project.PathList->items(1);
    TKV_Path* hole = w.project.PathList->items(2);
    // One line starts at the upper limit and the other at the lower, so a single series of turns
    // meets both ends of the range.
    thick->FThickness = 20.0f;
    thin->FThickness = 1.0f;
    for (TKV_Path* s : {thick, thin, hole}) s->SetSelected(true);
    // The hole is selected with the lines, yet its thickness must survive the wheel, so the value
    // it was created with is kept for comparison.
    const float holeThickness = hole->FThickness;
    bool handled = false;
    w.pboxMouseWheel(Qt::AltModifier, 120, handled);
    EXPECT_FLOAT_EQ(thick->FThickness, 20.0f);  // no thicker than 20
    EXPECT_FLOAT_EQ(thin->FThickness, 1.5f);
    EXPECT_FLOAT_EQ(hole->FThickness, holeThickness);
    // Each turn of 120 is worth 0.5. The first one back takes the thin line from 1.5 to 1 and the
    // second leaves it there, while the thick one goes from 20 through 19.5 to 19.
    w.pboxMouseWheel(Qt::AltModifier, -120, handled);
    w.pboxMouseWheel(Qt::AltModifier, -120, handled);
    EXPECT_FLOAT_EQ(thin->FThickness, 1.0f);  // no thinner than 1
    EXPECT_FLOAT_EQ(thick->FThickness, 19.0f);
}

TEST(CanvasWheel, ShiftOverOneLeatherFilledShapeScalesItsLeather) {
    Window win;
    TfrmKorv& w = win.w;
    canvasfixture::addLine(*w.project.PathList, w.newShapeStyle.FPalletList, 0, {0, 0}, {10, 0});
    TKV_Path* s = w.project.PathList->items(0);
    // The catalogue id, on the only selected shape, is what turns Shift and the wheel from
    // scrolling into scaling the leather.
    s->FCatalogGUID = newGUID();
    s->SetSelected(true);
    bool handled = false;
    w.pboxMouseWheel(Qt::ShiftModifier, 200, handled);
    // A turn of 200 adds a hundredth to the horizontal scale and leaves the vertical one alone.
    EXPECT_FLOAT_EQ(s->FCatalogScale.X, 1.01f);
    EXPECT_FLOAT_EQ(s->FCatalogScale.Y, 1.0f);
    EXPECT_EQ(w.editing.FUndoHistory.FRequireSnapshotScale, 1);
    EXPECT_FLOAT_EQ(w.canvas.FOffset.X, 0.0f);  // not scrolled
}

TEST(CanvasGestures, PinchZoomsAboutItsLocationAndPanMovesTheView) {
    Window win;
    TfrmKorv& w = win.w;
    bool handled = false;
    TCanvasGesture g;
    g.GestureKind = TCanvasGesture::Zoom;
    // The beginning of a pinch only records the finger distance to compare with, so the scale is
    // still 10 after it.
    g.Begin = true;
    g.Distance = 100;
    g.Location = {300, 200};
    w.pboxGesture(g, handled);
    EXPECT_TRUE(handled);
    EXPECT_FLOAT_EQ(w.canvas.FScale.X, 10.0f);
    // Taken while the scale is still 10, this is the point (30, 20) mm that has to stay under the
    // fingers.
    const TPointF under = w.screenToReal(g.Location, false);
    g.Begin = false;
    // The scale follows the ratio of the distances: 200 / 100 doubles 10 to 20. Without a matching
    // offset the point at 30 mm would land at 600 px instead of 300.
    g.Distance = 200;
    w.pboxGesture(g, handled);
    EXPECT_FLOAT_EQ(w.canvas.FScale.X, 20.0f);
    EXPECT_NEAR(w.canvas.view().realToScreen(under).X, 300.0f, 0.02f);
    // The end sets the remembered distance back to zero, so a later pinch is not measured against
    // this one.
    g.End = true;
    g.Distance = 200;
    w.pboxGesture(g, handled);
    EXPECT_FLOAT_EQ(w.paintCache.FGestureLastZoomDistance, 0.0f);

    TCanvasGesture pan;
    pan.GestureKind = TCanvasGesture::Pan;
    pan.Begin = true;
    pan.Location = {10, 10};
    // The pinch has left the view shifted, so the pan is checked relative to this offset: from
    // (10, 10) to (25, 4) is +15 across and -6 down.
    const TPointF offset = w.canvas.FOffset;
    w.pboxGesture(pan, handled);
    pan.Begin = false;
    pan.Location = {25, 4};
    w.pboxGesture(pan, handled);
    EXPECT_FLOAT_EQ(w.canvas.FOffset.X, offset.X + 15.0f);
    EXPECT_FLOAT_EQ(w.canvas.FOffset.Y, offset.Y - 6.0f);

    // A gesture whose kind was left at its default must come back as not handled.
    TCanvasGesture other;
    w.pboxGesture(other, handled);
    EXPECT_FALSE(handled);
}

TEST(CanvasTrackpad, NothingHappensAwayFromTheCanvas) {
    Window win;
    TfrmKorv& w = win.w;  // not shown: the pointer is over no widget of it
    EXPECT_FALSE(w.macTrackpadScroll(5, 5));
    EXPECT_FLOAT_EQ(w.canvas.FOffset.X, 0.0f);
    w.macTrackpadMagnify(0.5f);
    EXPECT_FLOAT_EQ(w.canvas.FScale.X, 10.0f);
}

TEST(CanvasFitCommand, EmptyDocumentAndADrawing) {
    Window win;
    TfrmKorv& w = win.w;
    // A scale and offset far from the defaults, so that the reset of the empty document has
    // something to change.
    w.canvas.FScale = {33, 33};
    w.canvas.FOffset = {5, 5};
    w.action(QStringLiteral("actResetView"))->trigger();
    EXPECT_FLOAT_EQ(w.canvas.FScale.X, 10.0f);
    EXPECT_FLOAT_EQ(w.canvas.FOffset.X, 0.0f);
    canvasfixture::fill(*w.project.PathList, w.newShapeStyle.FPalletList);
    // With shapes in the list the same command fits them instead of going back to 10 px/mm.
    w.actResetViewExecute();
    // The whole drawing lies on the canvas, at most a little beyond (the
    // scale is raised to the next tenth).
    const std::optional<TRectF> box = calcBoundaryOfShapes(w.project.PathList->shapes());
    // The corners below are read through the optional, which must not be dereferenced when it is
    // empty.
    ASSERT_TRUE(box);
    const TPointF tl = w.canvas.view().realToScreen(box->topLeft());
    const TPointF br = w.canvas.view().realToScreen(box->bottomRight());
    EXPECT_GE(tl.X, 0.0f);
    EXPECT_GE(tl.Y, 0.0f);
    // The drawing is about 130 mm wide: 800 / 130 = 6.15, raised to 6.2, makes it 806 px, a little
    // over the canvas. The 5% allowance covers such rounding.
    EXPECT_LE(br.X, float(w.ui.pbox->width()) * 1.05f);
    EXPECT_LE(br.Y, float(w.ui.pbox->height()) * 1.05f);
    EXPECT_FLOAT_EQ(w.canvas.FScale.X, w.canvas.FScale.Y);
}

} // namespace
