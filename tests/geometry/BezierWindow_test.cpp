// The Bezier handle tools and chain smoothing in the main window, offscreen
// with HOME in a temporary folder: the handle menu on a right click, the
// double click, the Shift+Ctrl handle drag, the offset-support toggle and its
// ticks on the canvas, and the smoothing commands. The view is 10 px per mm
// from the canvas's top-left, so drawing point (x, y) is canvas (10x, 10y).
#include "mainwindow/fKV_CAD_Main.h"

#include "common/TestSupport.h"
#include "editing/uCanvasToolState.h"
#include "geometry/uGeometryToolState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr float kTol = 1e-3f;

// Sets the view by hand so that the pixel positions in the tests follow from drawing points. The
// grid is off to keep its lines out of the pixel counts.
void prepare(TfrmKorv& w) {
    w.canvas.FScale = {10.0f, 10.0f};
    w.canvas.FOffset = {0.0f, 0.0f};
    w.canvas.FShowGrid = false;
}

// The button argument is the one that changed, and buttons is what is still held after the event,
// so a release passes NoButton there. sendEvent delivers at once, so the window has handled the
// event on return and the event can live on the stack.
void mouse(TfrmKorv& w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, at, w.ui.pbox->mapToGlobal(at), button, buttons, mods);
    QCoreApplication::sendEvent(w.ui.pbox, &e);
}

void drag(TfrmKorv& w, QPointF from, QPointF to, Qt::KeyboardModifiers mods) {
    mouse(w, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, mods);
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    // Five equal steps, the last exactly on the target. From (270, 240) to (250, 250) each step is
    // (-4, 2). Dividing by 5.0 matters: an integer division would leave the mouse at the start
    // until the last step.
    for (int i = 1; i <= 5; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * (i / 5.0), Qt::NoButton, Qt::LeftButton, mods);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
}

TKV_Path* addBezier(TfrmKorv& w, TPointF a, TPointF b, TPointF c, TPointF d) {
    auto s = std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, w.project.PathList->getNextID());
    s->drawBezierPath(a, b, c, d);
    // The list takes ownership and add returns an index, so the pointer is fetched back through
    // items. It stays valid only while the list keeps the shape.
    TKV_Path* p = w.project.PathList->items(w.project.PathList->add(std::move(s), 0));
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, p);
    return p;
}

// Two curves meeting at (30, 20): the first's handle 2 at (27, 24), 5 mm from the joint.
struct Joint {
    TKV_Path* a;
    TKV_Path* b;
    explicit Joint(TfrmKorv& w)
        : a(addBezier(w, {20, 20}, {23, 23}, {27, 24}, {30, 20})),
          b(addBezier(w, {30, 20}, {32, 15}, {38, 22}, {40, 20})) {
        // Only the first curve is selected, so the tests can tell what acts on the selection from
        // what reaches the neighbour.
        a->SetSelected(true);
    }
};

void expectPoint(TPointF actual, TPointF expected, const char* what = "") {
    EXPECT_NEAR(actual.X, expected.X, kTol) << what;
    EXPECT_NEAR(actual.Y, expected.Y, kTol) << what;
}

// Pixels of the canvas near a colour; with KORVEL_SCREENSHOT_DIR set the
// canvas is also written there under aName.
int pixelsNear(TfrmKorv& w, QColor aColor, const char* aName = nullptr) {
    // Repaints first, so tests can change fields directly and still count what the new state
    // draws.
    w.repaintCanvas();
    const QImage img = w.ui.pbox->grab().toImage();
    if (const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR"); aName && !dir.isEmpty())
        img.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(aName));
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The margin of 60 per channel accepts slightly blended pixels but still keeps white
            // out: against orange, white differs by 90 in green and 255 in blue.
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - aColor.red()) < 60 && std::abs(c.green() - aColor.green()) < 60 &&
                std::abs(c.blue() - aColor.blue()) < 60)
                ++n;
        }
    return n;
}
int orangePixels(TfrmKorv& w, const char* aName = nullptr) { return pixelsNear(w, QColor(255, 165, 0), aName); }

} // namespace

TEST(BezierWindow, RightClickOnAHandleOpensItsMenuAndTheCommandsUseIt) {
    // Declared before the window so that it is destroyed after it, and the temporary HOME lasts as
    // long as the window does.
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    Joint j(w);
    ASSERT_NE(w.ui.pmForBezierControlPoints, nullptr);
    const QList<QAction*> items = w.ui.pmForBezierControlPoints->actions();
    for (const char* name : {"actBezierCp_makeOpponentFlat", "actBezierCp_makeOpponentSameLength",
                             "actBezierCp_makeOpponentSymmetric", "actBezier_G1Smoothing", "actBezier_G2Smoothing"})
        EXPECT_TRUE(items.contains(w.action(QString::fromLatin1(name)))) << name;

    // Canvas (270, 240) is drawing point (27, 24), the first curve's handle 2, hence IsCP1 false
    // below.
    mouse(w, QEvent::MouseMove, {270, 240}, Qt::NoButton, Qt::NoButton);
    mouse(w, QEvent::MouseButtonPress, {270, 240}, Qt::RightButton, Qt::RightButton);
    mouse(w, QEvent::MouseButtonRelease, {270, 240}, Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(w.bezierHandles.FBezierEditInfo.IsBezierEditing);
    EXPECT_EQ(w.bezierHandles.FBezierEditInfo.p, j.a);
    EXPECT_FALSE(w.bezierHandles.FBezierEditInfo.IsCP1);
    w.ui.pmForBezierControlPoints->close();

    const int depth = w.editing.FUndoHistory.undoDepth();
    // Triggered before events are processed. Closing the menu ends the edit only once the event
    // loop runs, as the last part of this test shows, so a processEvents before this line would
    // leave the command without a handle.
    w.action(QStringLiteral("actBezierCp_makeOpponentSymmetric"))->trigger();
    // The handle mirrored through the joint: 2 * (30, 20) - (27, 24) = (33, 16).
    expectPoint(j.b->FBezierCp1, {33, 16});
    EXPECT_FALSE(w.bezierHandles.FBezierEditInfo.IsBezierEditing);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // Without an edited handle the commands do nothing.
    w.action(QStringLiteral("actBezierCp_makeOpponentFlat"))->trigger();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);

    // The menu dismissed without a command: the edit ends, so the records are kept again.
    mouse(w, QEvent::MouseButtonPress, {270, 240}, Qt::RightButton, Qt::RightButton);
    mouse(w, QEvent::MouseButtonRelease, {270, 240}, Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(w.bezierHandles.FBezierEditInfo.IsBezierEditing);
    w.ui.pmForBezierControlPoints->close();
    // Lets the delayed end of the edit run. Without it the flag would still be set.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.bezierHandles.FBezierEditInfo.IsBezierEditing);
}

TEST(BezierWindow, DoubleClickOnAHandleMakesTheNeighbourSymmetric) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    Joint j(w);
    const int depth = w.editing.FUndoHistory.undoDepth();
    // The double-click handler takes no position but works from the last mouse position, so that
    // is set by hand.
    w.paintCache.FLastMousePos = {270, 240};
    w.pboxDblClick();
    expectPoint(j.b->FBezierCp1, {33, 16});
    EXPECT_FALSE(w.bezierHandles.FBezierEditInfo.IsBezierEditing);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(BezierWindow, ShiftCtrlHandleDragMirrorsTheNeighbour) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    Joint j(w);
    const int depth = w.editing.FUndoHistory.undoDepth();
    drag(w, {270, 240}, {250, 250}, Qt::ShiftModifier | Qt::ControlModifier);
    expectPoint(j.a->FBezierCp2, {25, 25}, "the handle goes to the mouse");
    // 2 * (30, 20) - (25, 25) = (35, 15).
    expectPoint(j.b->FBezierCp1, {35, 15}, "the neighbour mirrors it through the joint");
    EXPECT_FALSE(w.bezierHandles.FBezierEditInfo.IsBezierEditing);
    // Five moves and two changed curves still make a single undo step.
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(BezierWindow, OffsetSupportToggleDrawsTicks) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.resize(900, 700);
    Joint j(w);
    // Joint selects the curve directly on the shape, so the window has to be told before the state
    // of its commands fits the selection.
    w.updateSelectionInfo();
    QAction* toggle = w.action(QStringLiteral("actShowHideBeizerOffsetSupportLInes"));
    // Triggering a disabled action does nothing in Qt, so the test stops here rather than fail
    // later for an unclear reason.
    ASSERT_TRUE(toggle->isEnabled());
    // No orange before the toggle, so whatever is counted afterwards comes from the ticks.
    EXPECT_EQ(orangePixels(w), 0);
    const int depth = w.editing.FUndoHistory.undoDepth();
    toggle->trigger();
    EXPECT_TRUE(j.a->FShowBezierOffsetSupport);
    EXPECT_FALSE(j.b->FShowBezierOffsetSupport) << "only the selected curve";
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_GT(orangePixels(w, "bezier_offset_support.png"), 100);
    toggle->trigger();
    EXPECT_FALSE(j.a->FShowBezierOffsetSupport);
    EXPECT_EQ(orangePixels(w), 0);
}

TEST(BezierWindow, SmoothingCommandsShowTheReply) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    Joint j(w);
    // With both curves selected the request names the chain itself, and the label shows the
    // routine's reply unchanged.
    j.b->SetSelected(true);
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.action(QStringLiteral("actBezier_G1Smoothing"))->trigger();
    EXPECT_EQ(w.ui.lblID->text(),
              QStringLiteral("{\"ok\":true,\"updatedCount\":2,\"closedLoop\":false,\"chainLength\":2}"));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    const TPointF in = j.a->FEndPt - j.a->FBezierCp2;
    const TPointF out = j.b->FBezierCp1 - j.b->FStartPt;
    EXPECT_NEAR(in.X * out.Y - in.Y * out.X, 0.0f, 1e-3f);
    // Smooth already: the command runs, moves no handle and records no step.
    w.project.PathList->FIsChanged = false;
    w.action(QStringLiteral("actBezier_G1Smoothing"))->trigger();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_FALSE(w.project.PathList->FIsChanged);

    // Called directly, because the command builds its own request from the selection and could not
    // send this one. A refused request must not leave an undo step either.
    EXPECT_EQ(w.smoothBezierChainG2(QStringLiteral("{}")), QStringLiteral("{\"error\":\"shapeId or shapeIds is required\"}"));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // Nothing selected: nothing happens.
    j.a->SetSelected(false);
    j.b->SetSelected(false);
    w.action(QStringLiteral("actBezier_G2Smoothing"))->trigger();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(BezierWindow, ShiftCtrlDragPreviewsTheMirroredNeighbour) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.resize(900, 700);
    Joint j(w);
    const QColor mirrorColour(0x00, 0xFF, 0x00);   // a centre-line colour nothing else on the canvas has
    // The same green as mirrorColour, written with alpha first.
    w.canvas.FColor_Centerline = 0xFF00FF00u;
    EXPECT_EQ(pixelsNear(w, mirrorColour), 0);
    // A drag of the first curve's handle 2 in progress, mouse at (25, 25) mm.
    w.bezierHandles.FBezierEditInfo = {true, j.a, false};
    w.dragging.FIsMouseDown = true;
    w.dragging.FFirstMousePos = {270, 240};
    w.paintCache.FLastMousePos = {250, 250};
    w.dragging.FLastShiftState = Qt::ShiftModifier | Qt::ControlModifier;
    EXPECT_GT(pixelsNear(w, mirrorColour, "bezier_mirror_preview.png"), 5) << "the dotted preview";
    expectPoint(j.b->FBezierCp1, {32, 15}, "the preview changes nothing");
    // Without Ctrl there is no mirrored preview.
    w.dragging.FLastShiftState = Qt::ShiftModifier;
    EXPECT_EQ(pixelsNear(w, mirrorColour), 0);
    // Ends the made-up drag, so that the window is not closed with one still in progress.
    w.dragging.FIsMouseDown = false;
    w.bezierHandles.FBezierEditInfo = {};
}

TEST(BezierWindow, ShiftHandleDragKeepsTheHandlesDirection) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    Joint j(w);
    // Handle 2 of the first curve lies on the line through (30, 20) along (-0.6, 0.8).
    drag(w, {270, 240}, {280, 250}, Qt::ShiftModifier);
    // From the joint the mouse is at (-2, 5). Its projection on (-0.6, 0.8) is 1.2 + 4 = 5.2,
    // which gives (30 - 3.12, 20 + 4.16). The handle grows from 5 to 5.2 without turning.
    expectPoint(j.a->FBezierCp2, {26.88f, 24.16f}, "the foot of (28, 25) on the handle's line");
    // Shift alone moves just the dragged handle; mirroring needs Ctrl as well.
    expectPoint(j.b->FBezierCp1, {32, 15}, "the neighbour stays");
}
