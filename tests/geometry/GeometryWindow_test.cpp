// The main window's drawing checks and geometry tools, offscreen with HOME in
// a temporary folder, driven with mouse events on the canvas where the user
// would click: the warning list with its switch, blink and hover, the fixes
// from the shape menu, trim-to-close, the offset, trimming, notch, split,
// bevel and symmetry tools, the stitch tool in the click dispatch, and the
// pointer routes of the HTTP interface on the window itself. The view is
// 10 px per mm from the canvas's top-left, so canvas (x, y) is drawing (x/10, y/10).
#include "mainwindow/fKV_CAD_Main.h"

#include "common/ShapeFixtures.h"
#include "common/TestSupport.h"
#include "editing/uCanvasToolState.h"
#include "io/uProjectFile.h"
#include "widgets/fNumberBox.h"
#include "platform/JsonIO.h"
#include "stitching/uStitchToolState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Fixes the view so that 1 mm is 10 px from the top-left corner. The click positions in the tests
// are worked out from this, so it has to run before the first mouse event. With the grid off,
// painted images hold no grid lines to disturb the pixel checks.
void prepare(TfrmKorv& w) {
    w.resize(1000, 700);
    w.canvas.FScale = {10.0f, 10.0f};
    w.canvas.FOffset = {0.0f, 0.0f};
    w.canvas.FShowGrid = false;
}

// sendEvent delivers straight to the canvas and returns once the handlers have run, so a test can
// check the result on its next line without an event loop. The event lives on the stack because
// sendEvent does not take ownership.
void mouse(TfrmKorv& w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, at, w.ui.pbox->mapToGlobal(at), button, buttons, mods);
    QCoreApplication::sendEvent(w.ui.pbox, &e);
}

void moveTo(TfrmKorv& w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    mouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, mods);
}

// The move comes first so that the canvas has seen the position before the press, as with a real
// pointer. As Qt does, the press lists the left button among those held and the release does not.
void click(TfrmKorv& w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    moveTo(w, at, mods);
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
}

// The shape arrives with a placeholder id and gets the document's next one here. The document then
// owns it, and the returned pointer lasts as long as the shape stays there. Intersections are
// computed at once because tools such as trimming and splitting work from crossings.
TKV_Path* addShape(TfrmKorv& w, std::unique_ptr<TKV_Path> s) {
    s->updateId(w.project.PathList->getNextID());
    TKV_Path* p = w.project.PathList->items(w.project.PathList->add(std::move(s), 0));
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, p);
    return p;
}

TKV_Path* addLine(TfrmKorv& w, TPointF a, TPointF b) {
    auto s = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0);
    s->drawLinePath(a, b);
    return addShape(w, std::move(s));
}

// ASSERT in a helper returns from the helper alone, so the calling test goes on after a failure. A
// check of the mode after the call is therefore still worth having.
void pressTool(TfrmKorv& w, TToolKind tool) {
    QToolButton* b = w.toolButton(tool);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled());
    b->click();
}

std::vector<TKV_Path*> ofType(const TfrmKorv& w, const QString& type) {
    std::vector<TKV_Path*> r;
    for (TKV_Path* s : *w.project.PathList)
        if (s->FShapeType == type) r.push_back(s);
    return r;
}

// Calls the paint routine directly instead of waiting for a paint event. At 10 px per mm the image
// shows the drawing from (0, 0) to (40, 30), on a black ground that the colour counts rely on.
QImage paintCanvas(TfrmKorv& w) {
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    w.pboxPaint(p);
    return image;
}

// Pixels in the row band [y0, y1] of a magenta hue (antialiased edges included).
int countMagenta(const QImage& image, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // White lines fail on green and the black ground on red and blue, so neither adds to
            // the count.
            n += c.red() > 100 && c.blue() > 100 && c.green() < 40 ? 1 : 0;
        }
    return n;
}

// An off-axis line: 0.3 degrees above the horizontal over 20 mm.
TKV_Path* addOffAxisLine(TfrmKorv& w) {
    // Over 20 mm, 0.3 degrees comes to a rise of about 0.105 mm: off the axis, yet little enough
    // for the drawing check to report it as a near miss.
    const float rise = 20.0f * std::tan(0.3f * float(M_PI) / 180.0f);
    return addLine(w, {5, 5}, {25, 5 + rise});
}

} // namespace

// ---- Drawing checks ------------------------------------------------------------------------------

TEST(GeometryWindow, AChangeRefreshesTheWarningsWhichBlinkAndEnableTheWholeDrawingFix) {
    // The home folder is made before the window and so destroyed after it, which keeps HOME
    // temporary for the window's whole life. The tests below need the same order.
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    QAction* all = w.action(QStringLiteral("actResolveAll"));
    ASSERT_TRUE(w.interfaceSettings.FOptions->FShowLintWarnings);
    // Taking an undo step is what refreshes the warnings, so the tests call this after building a
    // drawing. An empty drawing gives no warnings, a disabled fix and a stopped timer.
    w.saveUndoSnapshot(QStringLiteral("test"));
    EXPECT_TRUE(w.paintCache.FLintWarnings.empty());
    EXPECT_FALSE(all->isEnabled());
    EXPECT_FALSE(w.ui.FLintAnimTimer->isActive());

    w.canvas.FShow_intersections = false;
    addOffAxisLine(w);
    w.saveUndoSnapshot(QStringLiteral("test"));
    ASSERT_EQ(w.paintCache.FLintWarnings.size(), 1u);
    EXPECT_EQ(w.paintCache.FLintWarnings[0].Kind, lkAxis);
    EXPECT_TRUE(w.canvas.FShow_intersections) << "warnings switch the intersection display on";
    EXPECT_TRUE(all->isEnabled());
    EXPECT_TRUE(w.ui.FLintAnimTimer->isActive());
    EXPECT_EQ(w.ui.FLintAnimTimer->interval(), 450);

    // The blink counts up and wraps after 100000.
    w.paintCache.FLintAnimPhase = 100000.0f;
    // Called by hand rather than waiting 450 ms for the timer. From 100000 the next value is 0,
    // not 100001.
    w.onLintAnimTimer();
    EXPECT_EQ(w.paintCache.FLintAnimPhase, 0.0f);
    w.onLintAnimTimer();
    EXPECT_EQ(w.paintCache.FLintAnimPhase, 1.0f);

    // The hover: within 14 px on both axes of the marker.
    const TPointF at = w.canvas.view().realToScreen(w.paintCache.FLintWarnings[0].Point);
    // 13 px on both axes is about 18 px along the diagonal, so the hover area is a square and not
    // a circle of radius 14. The second move, 16 px along one axis, is outside.
    moveTo(w, {at.X + 13, at.Y - 13});
    EXPECT_EQ(w.paintCache.FLintHoveredIndex, 0);
    moveTo(w, {at.X + 16, at.Y});
    EXPECT_EQ(w.paintCache.FLintHoveredIndex, -1);

    // The View-menu switch: off empties the list and leaves the fix at hand.
    w.ui.FMiShowLintWarnings->trigger();
    EXPECT_FALSE(w.interfaceSettings.FOptions->FShowLintWarnings);
    EXPECT_FALSE(w.ui.FMiShowLintWarnings->isChecked());
    EXPECT_TRUE(w.paintCache.FLintWarnings.empty());
    EXPECT_TRUE(all->isEnabled());
    EXPECT_FALSE(w.ui.FLintAnimTimer->isActive());
    w.ui.FMiShowLintWarnings->trigger();
    EXPECT_EQ(w.paintCache.FLintWarnings.size(), 1u);
    EXPECT_TRUE(w.ui.FMiShowLintWarnings->isChecked());
}

TEST(GeometryWindow, TheShapeMenuOffersTheFixOnlyForAShapeWithIssuesAndTheFixIsOneStep) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* tilted = addOffAxisLine(w);
    TKV_Path* clean = addLine(w, {5, 30}, {25, 30});
    w.saveUndoSnapshot(QStringLiteral("test"));
    w.prepareShapeMenu(clean);
    EXPECT_FALSE(w.ui.FMiResolveIssues->isVisible());
    EXPECT_TRUE(w.ui.FMiTrimToClose->isVisible());
    w.prepareShapeMenu(tilted);
    EXPECT_TRUE(w.ui.FMiResolveIssues->isVisible());
    w.prepareShapeMenu(nullptr);
    EXPECT_FALSE(w.ui.FMiTrimToClose->isVisible());

    // Right-clicked near the end: the end takes the start's y.
    w.dragging.FLastRightClickMousePosItem = tilted;
    // (24, 5) is about 1 mm from the end and 19 mm from the start, so the end moves, from about
    // 5.105 to 5.
    w.FLastRightClickRealPos = {24, 5};
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.action(QStringLiteral("actResolveIssues"))->trigger();
    EXPECT_FLOAT_EQ(tilted->FEndPt.Y, 5.0f);
    EXPECT_FLOAT_EQ(tilted->FStartPt.Y, 5.0f);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_TRUE(w.paintCache.FLintWarnings.empty());
    // Nothing left to fix: no step.
    w.action(QStringLiteral("actResolveIssues"))->trigger();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(GeometryWindow, TheWholeDrawingFixReportsOnTheStatusLine) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.saveUndoSnapshot(QStringLiteral("test"));
    const int depth = w.editing.FUndoHistory.undoDepth();
    // With no warnings the action is disabled, and Qt ignores a trigger on a disabled action, so
    // it is enabled by hand to reach the case with nothing to fix.
    w.action(QStringLiteral("actResolveAll"))->setEnabled(true);
    w.action(QStringLiteral("actResolveAll"))->trigger();
    EXPECT_EQ(w.ui.lblStatus->text(), QStringLiteral("No fixes were needed."));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth);

    TKV_Path* a = addLine(w, {0, 0}, {10, 0});
    // The ends are 0.1 mm apart, which the check reports as a gap, so the action becomes enabled
    // without help.
    TKV_Path* b = addLine(w, {10.1f, 0}, {10.1f, 10});
    w.saveUndoSnapshot(QStringLiteral("test"));
    ASSERT_TRUE(w.action(QStringLiteral("actResolveAll"))->isEnabled());
    w.action(QStringLiteral("actResolveAll"))->trigger();
    EXPECT_EQ(a->FEndPt, b->FStartPt);
    // One step is the snapshot taken after adding the lines, the other the fix.
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 2);
    EXPECT_NE(w.ui.lblStatus->text(), QStringLiteral("No fixes were needed."));
    EXPECT_FALSE(w.ui.lblStatus->text().isEmpty());
}

TEST(GeometryWindow, TrimToCloseCutsTheOverhangsOfARectangleAndTakesOneStep) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    // A 20 x 10 rectangle whose sides run 2 mm past every corner.
    addLine(w, {-2, 0}, {22, 0});
    addLine(w, {20, -2}, {20, 12});
    addLine(w, {22, 10}, {-2, 10});
    // Drawn from y = 12 to y = -2. Trimming keeps this direction, so the start is expected at (0,
    // 10) and the end at (0, 0).
    TKV_Path* left = addLine(w, {0, 12}, {0, -2});
    w.saveUndoSnapshot(QStringLiteral("test"));
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.dragging.FLastRightClickMousePosItem = left;
    // prepareShapeMenu does not run here, so the test sets the clicked shape and shows the entry
    // itself.
    w.ui.FMiTrimToClose->setVisible(true);
    w.ui.FMiTrimToClose->trigger();
    EXPECT_EQ(w.ui.lblStatus->text(), QStringLiteral("Tidied up the lines into a closed shape."));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_EQ(left->FStartPt, TPointF(0, 10));
    EXPECT_EQ(left->FEndPt, TPointF(0, 0));
    for (const TKV_Path* s : *w.project.PathList) {
        // The horizontal sides reached from x = -2 to 22; after the trim nothing may lie outside 0
        // to 20.
        EXPECT_GE(std::min(s->FStartPt.X, s->FEndPt.X), -0.001f);
        EXPECT_LE(std::max(s->FStartPt.X, s->FEndPt.X), 20.001f);
    }
}

TEST(GeometryWindow, TrimToCloseOnAnOutlineClosedAlreadyTakesNoStep) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    // A closed flap outline: two sides and a rounded edge.
    TKV_Path* side = addLine(w, {0, 0}, {20, 0});
    addLine(w, {20, 0}, {20, 10});
    auto edge = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0);
    // Runs from the end of the second side back to (0, 0), so the three shapes meet exactly and
    // leave no overhang to cut.
    edge->drawBezierPath({20, 10}, {12, 16}, {4, 8}, {0, 0});
    addShape(w, std::move(edge));
    w.saveUndoSnapshot(QStringLiteral("test"));
    // Cleared after building the drawing, so that a flag set further down could only come from the
    // trim.
    w.project.PathList->FIsChanged = false;
    // Comparing the whole project text catches changes that a look at a few end points would miss.
    const std::string before = projectFileText(*w.project.PathList, w.project.FBackdrops);
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.dragging.FLastRightClickMousePosItem = side;
    w.ui.FMiTrimToClose->setVisible(true);
    w.ui.FMiTrimToClose->trigger();
    // The message is the same as after a real trim; the history, the changed flag and the project
    // text are what tell the two apart.
    EXPECT_EQ(w.ui.lblStatus->text(), QStringLiteral("Tidied up the lines into a closed shape."));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth);
    EXPECT_FALSE(w.project.PathList->FIsChanged);
    EXPECT_EQ(projectFileText(*w.project.PathList, w.project.FBackdrops), before);
}

// ---- Offset, trimming, notch, split, bevel and symmetry on the canvas ------------------------------

TEST(GeometryWindow, TheOffsetToolPreviewsBesideTheSelectionAndAClickOnEmptyCanvasCommits) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* l = addLine(w, {0, 10}, {10, 10});
    w.saveUndoSnapshot(QStringLiteral("test"));
    pressTool(w, TToolKind::Offset);
    ASSERT_TRUE(w.toolModes.FIsOffsetMode);
    w.ui.nbOffsetDist1->setValue(3);
    l->SetSelected(true);
    // Drawing point (5, 14) is on the larger-y side of the line at y = 10, so an offset of 3 goes
    // to y = 13.
    moveTo(w, {50, 140});
    // The preview in the temporary colour (magenta on the dark background).
    const QImage preview = paintCanvas(w);
    // Row 130 is y = 13, with 3 px to spare on both sides. The next check covers y = 7, where an
    // offset to the other side would be, and the source line itself, which must not turn magenta.
    EXPECT_GT(countMagenta(preview, 127, 133), 50);
    EXPECT_EQ(countMagenta(preview, 60, 120), 0);
    const int depth = w.editing.FUndoHistory.undoDepth();
    click(w, {50, 140});
    ASSERT_EQ(ofType(w, ShapeTypes::Line).size(), 2u);
    const TKV_Path* made = w.project.PathList->items(1);
    EXPECT_NEAR(made->FStartPt.Y, 13.0f, 1e-4);
    EXPECT_NEAR(made->FEndPt.Y, 13.0f, 1e-4);
    EXPECT_NEAR(made->FStartPt.X, 0.0f, 1e-4);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_EQ(w.countSelectedShapes(false, false), 0) << "the next click offsets a new selection";
    // With nothing selected a click adds nothing and takes no step.
    click(w, {50, 180});
    EXPECT_EQ(w.project.PathList->count(), 2);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(GeometryWindow, TheTrimmingToolCutsTheClickedPiecePastACrossing) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    addLine(w, {0, 10}, {20, 10});
    addLine(w, {10, 5}, {10, 15});
    w.saveUndoSnapshot(QStringLiteral("test"));
    pressTool(w, TToolKind::Trimming);
    const int depth = w.editing.FUndoHistory.undoDepth();
    // Drawing point (16, 10) is right of the crossing at x = 10, so the piece from 10 to 20 goes.
    click(w, {160, 100});
    float right = 0;
    // Testing both ends for y = 10 leaves out the vertical line; taking the larger x works
    // whichever way the kept piece runs.
    for (const TKV_Path* s : ofType(w, ShapeTypes::Line))
        if (s->FStartPt.Y == 10 && s->FEndPt.Y == 10) right = std::max({right, s->FStartPt.X, s->FEndPt.X});
    EXPECT_NEAR(right, 10.0f, 1e-3);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(GeometryWindow, TheNotchModeMakesTwoLinesFromABasePointAndASide) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    addLine(w, {0, 20}, {40, 20});
    w.saveUndoSnapshot(QStringLiteral("test"));
    pressTool(w, TToolKind::Trimming);
    auto* notch = w.findChild<QCheckBox*>(QStringLiteral("chkTrim_NotchMode"));
    ASSERT_NE(notch, nullptr);
    notch->setChecked(true);
    EXPECT_TRUE(w.toolModes.FIsNotchMode);
    ASSERT_NE(w.ui.nbNotchAngle, nullptr);
    EXPECT_DOUBLE_EQ(w.ui.nbNotchAngle->value(), 45.0);
    w.ui.nbNotchDepth1->setValue(5);
    const int depth = w.editing.FUndoHistory.undoDepth();
    // The first click stores a base point and takes no step; the second gives the side and
    // commits. Since the depth was read before both, depth + 1 covers the pair.
    click(w, {200, 200});
    ASSERT_EQ(w.drawingClicks.Clicked_Points.size(), 1u) << "the base point waits";
    // The preview while it waits.
    moveTo(w, {200, 260});
    paintCanvas(w);
    click(w, {200, 260});
    EXPECT_EQ(ofType(w, ShapeTypes::Line).size(), 3u);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // The tip lies 5 mm deep on the clicked side.
    bool tip = false;
    // Base at y = 20 plus depth 5 gives 25. Either end may be the tip, as the direction of the new
    // lines is left open.
    for (const TKV_Path* s : ofType(w, ShapeTypes::Line))
        tip |= std::fabs(s->FStartPt.Y - 25.0f) < 1e-3 || std::fabs(s->FEndPt.Y - 25.0f) < 1e-3;
    EXPECT_TRUE(tip);
    // Switching the mode back drops a pending base point.
    click(w, {100, 200});
    notch->setChecked(false);
    EXPECT_TRUE(w.drawingClicks.Clicked_Points.empty());
    EXPECT_FALSE(w.toolModes.FIsNotchMode);
}

TEST(GeometryWindow, AnAltClickSplitsASelectedLineAtTheNearestCrossingAndWarnsForAnUnselectedOne) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* h = addLine(w, {0, 10}, {20, 10});
    addLine(w, {10, 5}, {10, 15});
    w.saveUndoSnapshot(QStringLiteral("test"));
    const int depth = w.editing.FUndoHistory.undoDepth();
    // 0.5 mm (5 px) beside the crossing.
    click(w, {95, 100}, Qt::AltModifier);
    EXPECT_TRUE(w.paintCache.FSplitNotSelectedWarning);
    EXPECT_EQ(w.project.PathList->count(), 2);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth);

    w.deselectAllShapes();
    h->SetSelected(true);
    // The same click, now with the line selected. The cut falls at the crossing (10, 10) and not
    // at the clicked (9.5, 10).
    click(w, {95, 100}, Qt::AltModifier);
    EXPECT_FALSE(w.paintCache.FSplitNotSelectedWarning);
    ASSERT_EQ(w.project.PathList->count(), 3);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    int ending = 0;
    // Both halves must have an end exactly at the crossing. The vertical line passes through it
    // but ends at y = 5 and 15, so it does not count.
    for (const TKV_Path* s : ofType(w, ShapeTypes::Line))
        ending += (s->FStartPt == TPointF(10, 10) || s->FEndPt == TPointF(10, 10)) ? 1 : 0;
    EXPECT_EQ(ending, 2);
}

TEST(GeometryWindow, TheBevelToolRoundsTheCornerOfTwoSelectedLines) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* a = addLine(w, {0, 0}, {20, 0});
    TKV_Path* b = addLine(w, {0, 0}, {0, 20});
    w.saveUndoSnapshot(QStringLiteral("test"));
    pressTool(w, TToolKind::Mentori);
    ASSERT_TRUE(w.toolModes.FIsMentoriMode);
    w.ui.nbR->setValue(4);
    const int depth = w.editing.FUndoHistory.undoDepth();
    // The first click selects the line along x, the second adds the line along y with Ctrl held;
    // with two lines chosen the corner is rounded. The pair makes one undo step.
    click(w, {100, 0});
    click(w, {0, 100}, Qt::ControlModifier);
    const std::vector<TKV_Path*> arcs = ofType(w, ShapeTypes::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    // For an arc FWidth holds the radius, unlike a full ellipse, where the tests below read it as
    // the diameter.
    EXPECT_NEAR(arcs[0]->FWidth, 4.0f, 1e-3);
    // At a right angle the arc touches each side as far from the corner as its radius, so both
    // lines now begin at 4.
    EXPECT_NEAR(std::min(a->FStartPt.X, a->FEndPt.X), 4.0f, 1e-3);
    EXPECT_NEAR(std::min(b->FStartPt.Y, b->FEndPt.Y), 4.0f, 1e-3);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(GeometryWindow, SymmetryModeMirrorsTheTargetsAcrossTheClickedLine) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    addLine(w, {20, 0}, {20, 30});
    TKV_Path* target = addLine(w, {22, 5}, {30, 10});
    w.saveUndoSnapshot(QStringLiteral("test"));
    target->SetSelected(true);
    // Setting the selection on the shape goes around the window, so the window's selection state
    // is brought up to date before the action is checked.
    w.updateSelectionInfo();
    ASSERT_TRUE(w.action(QStringLiteral("actLineSymmetry"))->isEnabled());
    w.action(QStringLiteral("actLineSymmetry"))->trigger();
    EXPECT_TRUE(w.toolModes.FInLineSymmetryMode);
    EXPECT_TRUE(target->FIsSymmetryTarget);
    const int depth = w.editing.FUndoHistory.undoDepth();
    // Drawing point (20, 15) is on the axis. Mirroring across x = 20 maps x to 40 - x: 22 becomes
    // 18 and 30 becomes 10, while y stays.
    click(w, {200, 150});
    EXPECT_FALSE(w.toolModes.FInLineSymmetryMode);
    ASSERT_EQ(w.project.PathList->count(), 3);
    const TKV_Path* copy = w.project.PathList->items(2);
    EXPECT_NEAR(copy->FStartPt.X, 18.0f, 1e-4);
    EXPECT_NEAR(copy->FEndPt.X, 10.0f, 1e-4);
    EXPECT_NEAR(copy->FEndPt.Y, 10.0f, 1e-4);
    EXPECT_FALSE(target->FIsSymmetryTarget);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(GeometryWindow, TheStitchToolTakesCanvasClicksAndEscapeEndsARun) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    addLine(w, {10, 10}, {50, 10});
    w.saveUndoSnapshot(QStringLiteral("test"));
    pressTool(w, TToolKind::Stitch);
    ASSERT_TRUE(w.stitchTool.FIsStitchTool);
    const int depth = w.editing.FUndoHistory.undoDepth();
    // The first click starts the run at (10, 10), the second ends it at (50, 10).
    click(w, {100, 100});
    EXPECT_EQ(w.stitchTool.FStitchingCount, 1);
    click(w, {500, 100});
    // Ten intervals need eleven holes, counting the one at either end; the whole row is a single
    // undo step.
    EXPECT_EQ(ofType(w, ShapeTypes::StitchHole).size(), 11u) << "40 mm at a pitch of 4 mm";
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    click(w, {100, 100});
    EXPECT_EQ(w.stitchTool.FStitchingCount, 1);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w.ui.pbox, &esc);
    EXPECT_EQ(w.stitchTool.FStitchingCount, 0);
}

// ---- The pointer routes on the window --------------------------------------------------------------

TEST(GeometryWindow, TwoClicksOverHttpWithTheLineToolMakeOneLine) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    pressTool(w, TToolKind::Line);
    int status = 0;
    // The request gives drawing millimetres; the reply's screen position is 10 times that because
    // of the view set in prepare.
    const std::string first = w.routeMcpRequest("POST", "/click", "{\"x\":10,\"y\":10}", status);
    EXPECT_EQ(status, 200);
    // rfind with position 0 can match at the very start alone, so this is a prefix test and the
    // rest of the reply is left open.
    EXPECT_EQ(first.rfind("{\"ok\":true,\"screenX\":100.00,\"screenY\":100.00,\"scale\":10.0000", 0), 0u) << first;
    EXPECT_EQ(w.project.PathList->count(), 0);
    const std::string second = w.routeMcpRequest("POST", "/click", "{\"x\":30,\"y\":10}", status);
    ASSERT_EQ(w.project.PathList->count(), 1);
    const TKV_Path* l = w.project.PathList->items(0);
    EXPECT_EQ(l->FShapeType, ShapeTypes::Line);
    EXPECT_EQ(l->FEndPt, TPointF(30, 10));
    const TJson reply = jsonio::parse(second).value_or(TJson());
    // The fallback of -1 is no possible count, so a missing member fails the comparison.
    EXPECT_EQ(reply.value("selectedCount", -1), w.editing.FSelectionCount);
    ASSERT_EQ(reply["selected"].size(), 1u);
    EXPECT_EQ(reply["selected"][0].value("id", -1), l->FID);
}

TEST(GeometryWindow, TheHitTestSeesTheWindowsSelectionAndStickyPoint) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* l = addLine(w, {10, 10}, {30, 10});
    l->SetSelected(true);
    int status = 0;
    // (10, 10.5) is 0.5 mm, or 5 px, from the line's first end. That makes it near the selected
    // line and on an end point at once, and gives the distance of 5 checked last.
    const TJson r =
        jsonio::parse(w.routeMcpRequest("POST", "/hit_test", "{\"x\":10,\"y\":10.5,\"mode\":\"drag\"}", status))
            .value_or(TJson());
    EXPECT_EQ(r.value("mode", ""), "drag");
    EXPECT_TRUE(r["dragDecision"].value("selectedNear", false));
    EXPECT_EQ(r["dragDecision"].value("selectedNearId", -1), l->FID);
    EXPECT_TRUE(r["dragDecision"].value("onEndPoint", false));
    EXPECT_EQ(r["dragDecision"].value("stickyExists", true), w.dragging.FStickyExists);
    ASSERT_EQ(r["picked"].size(), 1u);
    EXPECT_DOUBLE_EQ(r["picked"][0].value("distPx", 0.0), 5.0);
}

TEST(GeometryWindow, LintOverHttpFillsTheWindowsListAndTheFixUsesTheLastRightClick) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    // Switched off before the line is added, so that the list can be filled by the request alone.
    w.interfaceSettings.FOptions->FShowLintWarnings = false;
    TKV_Path* tilted = addOffAxisLine(w);
    w.saveUndoSnapshot(QStringLiteral("test"));
    EXPECT_TRUE(w.paintCache.FLintWarnings.empty()) << "the check is off";
    int status = 0;
    const TJson lint = jsonio::parse(w.routeMcpRequest("GET", "/lint", "", status)).value_or(TJson());
    EXPECT_EQ(lint.value("count", -1), 1);
    EXPECT_EQ(w.paintCache.FLintWarnings.size(), 1u) << "the request computes the window's list all the same";

    // No new right click: the last one, near the start, decides which end moves.
    w.FLastRightClickRealPos = {5, 5};
    // The end's height, about 5.105, is noted first because the start, being near the click, is
    // what moves: it rises from 5 to this value.
    const float endY = tilted->FEndPt.Y;
    const int depth = w.editing.FUndoHistory.undoDepth();
    const std::string reply =
        w.routeMcpRequest("POST", "/resolve_shape", "{\"shapeId\":" + std::to_string(tilted->FID) + "}", status);
    EXPECT_EQ(reply, "{\"ok\":true,\"id\":" + std::to_string(tilted->FID) + "}");
    EXPECT_FLOAT_EQ(tilted->FStartPt.Y, endY);
    EXPECT_FLOAT_EQ(tilted->FEndPt.Y, endY);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(GeometryWindow, TheOffsetOfACircleFollowsTheMousesSideAndShowsItsRadius) {
    // Twelve mm from the centre is outside the radius of 10, so the offset grows the circle: 20 +
    // 2 x 3 = 26. Eight is inside and shrinks it: 20 - 2 x 3 = 14.
    const struct {
        float mouseFromCentre;
        float width;
    } cases[] = {{12, 26}, {8, 14}};
    for (const auto& c : cases) {
        TemporaryHome home;
        TfrmKorv w;
        prepare(w);
        auto s = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0);
        s->drawEllipsePath({30, 30}, 20, 20);
        TKV_Path* circle = addShape(w, std::move(s));
        w.saveUndoSnapshot(QStringLiteral("test"));
        pressTool(w, TToolKind::Offset);
        w.ui.nbOffsetDist1->setValue(3);
        circle->SetSelected(true);
        const QPointF at(300 + c.mouseFromCentre * 10, 300);
        moveTo(w, at);
        paintCanvas(w);
        // The label gives the cursor's distance from the centre, 12 or 8, and not the radius of
        // the offset circle, 13 or 7.
        EXPECT_EQ(w.ui.lblLength->text(), QStringLiteral("Radius: ") + QString::number(int(c.mouseFromCentre)));
        // The click lands on no shape: 2 mm or more from both circles.
        click(w, at);
        ASSERT_EQ(w.project.PathList->count(), 2);
        EXPECT_NEAR(w.project.PathList->items(1)->FWidth, c.width, 1e-3);
        EXPECT_EQ(w.project.PathList->items(1)->GetCenter(), TPointF(30, 30));
    }
}

TEST(GeometryWindow, TrimmingAnEllipseShowsTheNotSupportedMessageAndKeepsTheShape) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    std::vector<QString> shown;
    // Collects the texts in place of a message box, which would wait for a user and hold up the
    // test.
    w.FGeometryDialogs.ShowMessage = [&shown](const QString& t) { shown.push_back(t); };
    auto s = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0);
    s->drawEllipsePath({30, 30}, 20, 10);
    TKV_Path* oval = addShape(w, std::move(s));
    // Crosses the oval, so the refusal is due to the shape and not to a lack of crossings.
    addLine(w, {30, 20}, {30, 40});
    w.saveUndoSnapshot(QStringLiteral("test"));
    pressTool(w, TToolKind::Trimming);
    const int depth = w.editing.FUndoHistory.undoDepth();
    // (40, 30) is the right-hand tip of the 20 x 10 oval centred at (30, 30).
    click(w, {400, 300});
    ASSERT_EQ(shown.size(), 1u);
    // Looked up in the window's own texts, so the check does not depend on the interface language.
    EXPECT_EQ(shown[0], w.interfaceSettings.text(QStringLiteral("TrimmingNotSupported")));
    EXPECT_EQ(w.project.PathList->indexOf(oval), 0);
    EXPECT_FLOAT_EQ(oval->FWidth, 20.0f);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth);
}

namespace {

// A card-holder front as a crafter draws it: a 40 x 25 outline of lines with
// rounded lower corners, a curved flap edge that stops 0.05 short of the
// outline's corner, a row of holes along the top, a text on a second layer,
// and loose pieces the refusals below aim at.
struct CardHolderDrawing {
    TKV_Path* LeftSide = nullptr;   // (5, 25) - (5, 5)
    TKV_Path* TopSide = nullptr;    // (5, 5) - (45, 5)
    TKV_Path* PointAxis = nullptr;  // a line of no length at (55, 30)
    TKV_Path* Spare = nullptr;      // a line the mirror would copy

    // The shapes go into the window's document, which owns them; the members above are borrowed
    // pointers, valid while the window lives and the shape is not deleted.
    explicit CardHolderDrawing(TfrmKorv& w) {
        const auto styled = [] { return std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0); };
        LeftSide = addLine(w, {5, 25}, {5, 5});
        TopSide = addLine(w, {5, 5}, {45, 5});
        addLine(w, {45, 5}, {45, 27});
        addLine(w, {8, 30}, {42, 30});
        addLine(w, {5, 25}, {5, 27});
        auto corner = styled();
        // (5, 27) is at 180 degrees about the centre, and a sweep of -90 leads to 90 degrees,
        // which is (8, 30). Start, end and sweep have to agree in this way.
        corner->drawArcPath({8, 27}, {3, 3}, {5, 27}, {8, 30}, -90);
        addShape(w, std::move(corner));
        corner = styled();
        corner->drawArcPath({42, 27}, {3, 3}, {42, 30}, {45, 27}, -90);
        addShape(w, std::move(corner));
        auto flap = styled();
        flap->drawBezierPath({45.05f, 5}, {48, 1}, {52, 1}, {56, 5});
        addShape(w, std::move(flap));
        auto iron = std::make_shared<TPrickingIron>();
        for (int i = 0; i < 5; ++i) {
            // The centres run from x = 10 to 34 in steps of 6, 3 mm from the top side. The holes
            // share one iron.
            auto hole = styled();
            hole->createStichPath({10.0f + 6.0f * i, 8}, false, iron, 0, 0);
            addShape(w, std::move(hole));
        }
        // Diameters 10.004 and 10.006: a circle to the hit test, not once rounded.
        auto oval = styled();
        // Rounded to hundredths, the diameters are 10.00 and 10.01 and so no longer equal, though
        // they are just 0.002 apart.
        oval->drawEllipsePath({55, 15}, 10.004f, 10.006f);
        addShape(w, std::move(oval));
        addLine(w, {47, 15}, {63, 15});
        PointAxis = addLine(w, {55, 30}, {55, 30});
        Spare = addLine(w, {50, 35}, {58, 38});
        w.project.PathList->addLayer(1, QStringLiteral("Lettering"), true);
        auto text = styled();
        text->FStartPt = {20, 20};
        text->drawTextPath(QStringLiteral("CARD"), {20, 20}, 6, 0, QStringLiteral("Liberation Sans"), 0, 1);
        // addShape puts shapes on layer 0, so the text, meant for layer 1, gets its id and is
        // added by hand.
        text->updateId(w.project.PathList->getNextID());
        w.project.PathList->add(std::move(text), 1);
        w.saveUndoSnapshot(QStringLiteral("test"));
        // Comes last, after the steps that change the document, so that the refusals can be
        // checked against a cleared flag.
        w.project.PathList->FIsChanged = false;
    }
};

std::string projectTextOf(TfrmKorv& w) { return projectFileText(*w.project.PathList, w.project.FBackdrops); }

} // namespace

TEST(GeometryWindow, RefusedGeometryCommandsSayWhyAndLeaveTheDrawingAndHistoryAsTheyWere) {
    struct Case {
        const char* what;
        std::function<void(TfrmKorv&, CardHolderDrawing&)> run;
        const char* messageKey;  // nullptr: nothing to say
    };
    const Case cases[] = {
        {"a bevel radius of 50 on the 20 x 40 corner",
         [](TfrmKorv& w, CardHolderDrawing& d) {
             // At a right angle the arc takes as much of each side as its radius, and 50 is more
             // than either the 20 or the 40 available.
             pressTool(w, TToolKind::Mentori);
             w.ui.nbR->setValue(50);
             d.LeftSide->SetSelected(true);
             d.TopSide->SetSelected(true);
             w.roundCornersOfSelectedLines();
         },
         "BevelRadiusTooLarge"},
        {"trimming a near-circle",
         [](TfrmKorv& w, CardHolderDrawing&) {
             pressTool(w, TToolKind::Trimming);
             // Drawing point (55, 9.997): half the height of 10.006 is 5.003, and 15 - 5.003 =
             // 9.997, the oval's topmost point.
             click(w, {550, 99.97});
         },
         "OvalTrimmingNotSupported"},
        {"mirroring across a line of no length",
         [](TfrmKorv& w, CardHolderDrawing& d) {
             d.Spare->SetSelected(true);
             w.updateSelectionInfo();
             w.action(QStringLiteral("actLineSymmetry"))->trigger();
             w.mirrorSymmetryTargets(d.PointAxis);
             EXPECT_TRUE(w.toolModes.FInLineSymmetryMode) << "the targets wait for another line";
             EXPECT_TRUE(d.Spare->FIsSymmetryTarget);
         },
         "MirrorAxisTooShort"},
        {"an offset of nothing but holes",
         [](TfrmKorv& w, CardHolderDrawing&) {
             // Holes alone give the offset nothing to work on; the command ends without a message,
             // hence no key below.
             for (TKV_Path* s : *w.project.PathList)
                 if (s->FShapeType == ShapeTypes::StitchHole) s->SetSelected(true);
             w.offsetTool(nullptr, false);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        TemporaryHome home;
        TfrmKorv w;
        prepare(w);
        std::vector<QString> shown;
        w.FGeometryDialogs.ShowMessage = [&shown](const QString& t) { shown.push_back(t); };
        CardHolderDrawing d(w);
        const std::string before = projectTextOf(w);
        const int depth = w.editing.FUndoHistory.undoDepth();
        c.run(w, d);
        EXPECT_EQ(projectTextOf(w), before) << c.what;
        EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth) << c.what;
        EXPECT_FALSE(w.project.PathList->FIsChanged) << c.what;
        if (c.messageKey) {
            ASSERT_EQ(shown.size(), 1u) << c.what;
            EXPECT_EQ(shown[0], w.interfaceSettings.text(QString::fromLatin1(c.messageKey))) << c.what;
        } else {
            EXPECT_TRUE(shown.empty()) << c.what;
        }
    }
}

TEST(GeometryWindow, RefusedRequestsOverHttpLeaveTheDrawingAndHistoryAsTheyWere) {
    struct Case {
        const char* what;
        const char* method;
        const char* path;
        // Built per window, since the requests name shapes by ids that exist once the drawing has
        // been made.
        std::function<std::string(const CardHolderDrawing&)> body;
        const char* reply;
    };
    const auto id = [](const TKV_Path* s) { return std::to_string(s->FID); };
    const Case cases[] = {
        {"a corner radius of 50", "POST", "/shapes/chamfer",
         [&](const CardHolderDrawing& d) {
             return "{\"lineId1\":" + id(d.LeftSide) + ",\"lineId2\":" + id(d.TopSide) + ",\"radiusMm\":50}";
         },
         "{\"ok\":false,\"error\":\"radiusMm is too large for these lines\"}"},
        {"trimming a near-circle", "POST", "/shapes/trim",
         [](const CardHolderDrawing&) { return std::string("{\"point\":{\"x\":55,\"y\":9.997}}"); },
         "{\"ok\":false,\"error\":\"no trimmable shape found at this point\"}"},
        {"a mirror axis of no length", "POST", "/mirror",
         [&](const CardHolderDrawing& d) {
             return "{\"axisId\":" + id(d.PointAxis) + ",\"shapeIds\":[" + id(d.Spare) + "]}";
         },
         "{\"ok\":false,\"error\":\"axis line has no length\"}"},
        {"a loop offset of an open chain", "POST", "/shapes/offset/smart",
         [&](const CardHolderDrawing& d) {
             // The two sides meet at (5, 5), but their other ends, (5, 25) and (45, 5), are apart,
             // so the chain is open and cannot be treated as a loop.
             return "{\"shapeIds\":[" + id(d.LeftSide) + "," + id(d.TopSide) +
                    "],\"directionPoint\":{\"x\":20,\"y\":15},\"distanceMm\":2,\"closed\":true}";
         },
         "{\"ok\":false,\"error\":\"closed is true but the chain's ends do not meet\"}"},
        {"one hole along a 20 mm side", "POST", "/stitch/along_path",
         [](const CardHolderDrawing&) {
             // One hole leaves no interval to compute a pitch from.
             return std::string(
                 R"({"startPoint":{"x":5,"y":25},"endPoint":{"x":5,"y":5},"mode":"count","holeCount":1})");
         },
         "{\"ok\":false,\"error\":\"cannot compute pitch: no route or holeCount <= 1\"}"},
        {"a route from a point to itself", "POST", "/stitch/along_path",
         [](const CardHolderDrawing&) {
             return std::string(R"({"startPoint":{"x":5,"y":25},"endPoint":{"x":5,"y":25},"mode":"fixed","pitchMm":4})");
         },
         "{\"ok\":false,\"error\":\"no route found between startPoint and endPoint\"}"},
    };
    for (const Case& c : cases) {
        TemporaryHome home;
        TfrmKorv w;
        prepare(w);
        w.interfaceSettings.FOptions->FShowStitchPattern = false;
        CardHolderDrawing d(w);
        // The reply says why: no message box holds it back.
        std::vector<QString> shown;
        w.FGeometryDialogs.ShowMessage = [&shown](const QString& t) { shown.push_back(t); };
        const std::string before = projectTextOf(w);
        const int depth = w.editing.FUndoHistory.undoDepth();
        int status = 0;
        // The reply is compared in full, so a change in the wording of an error fails here.
        EXPECT_EQ(w.routeMcpRequest(c.method, c.path, c.body(d), status), c.reply) << c.what;
        EXPECT_EQ(projectTextOf(w), before) << c.what;
        EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth) << c.what;
        EXPECT_FALSE(w.project.PathList->FIsChanged) << c.what;
        EXPECT_TRUE(shown.empty()) << c.what;
    }
    // The trim's own message goes to the status line, and the window's box is back afterwards.
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    CardHolderDrawing d(w);
    std::vector<QString> shown;
    w.FGeometryDialogs.ShowMessage = [&shown](const QString& t) { shown.push_back(t); };
    int status = 0;
    w.routeMcpRequest("POST", "/shapes/trim", "{\"point\":{\"x\":55,\"y\":9.997}}", status);
    EXPECT_EQ(w.ui.lblStatus->text(), w.interfaceSettings.text(QStringLiteral("OvalTrimmingNotSupported")));
    EXPECT_TRUE(shown.empty());
    pressTool(w, TToolKind::Trimming);
    // The same spot trimmed with the mouse: one message now shows that the request diverted the
    // box just for its own duration.
    click(w, {550, 99.97});
    EXPECT_EQ(shown.size(), 1u) << "the tool itself still shows its message";
}

TEST(GeometryWindow, TheBevelToolJoinsASideDrawnInTwoPiecesWithoutLosingAnyOfIt) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    // A wallet end: the left side drawn in two pieces that meet within 0.02,
    // a base, a rounded end and a row of holes above the base.
    TKV_Path* upper = addLine(w, {10, 30}, {10, 20.02f});
    // Begins 0.02 from the upper piece's end at y = 20.02, close enough to be treated as one side.
    TKV_Path* lower = addLine(w, {10, 20}, {10, 10});
    TKV_Path* base = addLine(w, {10, 10}, {40, 10});
    auto end = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0);
    // The arc runs from (40, 10), the base's end, round to (40, 30).
    shape_test::drawArcAt(*end, {40, 20}, 10, -90, 180);
    addShape(w, std::move(end));
    auto iron = std::make_shared<TPrickingIron>();
    for (int i = 0; i < 4; ++i) {
        auto hole = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0);
        hole->createStichPath({16.0f + 6.0f * i, 14}, false, iron, 0, 0);
        addShape(w, std::move(hole));
    }
    w.saveUndoSnapshot(QStringLiteral("test"));
    w.project.PathList->FIsChanged = false;
    // Noted now because the tool deletes the upper piece, after which the pointer must not be
    // used; the id can still be looked up.
    const int upperId = upper->FID;
    pressTool(w, TToolKind::Mentori);
    w.ui.nbR->setValue(2);
    const int depth = w.editing.FUndoHistory.undoDepth();
    click(w, {100, 150});
    click(w, {250, 100}, Qt::ControlModifier);
    // The upper piece is joined into the lower one, which still reaches y = 30.
    EXPECT_EQ(w.project.PathList->findShapeByID(upperId), nullptr);
    EXPECT_NEAR(std::max(lower->FStartPt.Y, lower->FEndPt.Y), 30.0f, 1e-3);
    // The corner is at (10, 10) and the radius 2, so the side now starts at y = 12 and the base at
    // x = 12. The far ends, 30 and 40, show that neither lost length elsewhere.
    EXPECT_NEAR(std::min(lower->FStartPt.Y, lower->FEndPt.Y), 12.0f, 1e-3);
    EXPECT_NEAR(std::min(base->FStartPt.X, base->FEndPt.X), 12.0f, 1e-3);
    EXPECT_NEAR(std::max(base->FStartPt.X, base->FEndPt.X), 40.0f, 1e-3);
    EXPECT_EQ(ofType(w, ShapeTypes::Arc).size(), 2u);
    EXPECT_EQ(ofType(w, ShapeTypes::StitchHole).size(), 4u);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_TRUE(w.project.PathList->FIsChanged);
}

TEST(GeometryWindow, AnOffsetLeavesEveryArcOnItsCircleWhenItsEndTakesANearbyLineEnd) {
    // The offset tool and POST /shapes/offset both take arc ends onto nearby line ends afterwards.
    const struct {
        const char* what;
        std::function<void(TfrmKorv&, TKV_Path*)> offset;
    } cases[] = {
        {"the offset tool",
         [](TfrmKorv& w, TKV_Path* strap) {
             pressTool(w, TToolKind::Offset);
             w.ui.nbOffsetDist1->setValue(3);
             strap->SetSelected(true);
             // Drawing point (30, 9) is 4 mm from the strap at y = 5, on empty canvas, so the
             // click commits the offset rather than picking a shape.
             click(w, {300, 90});
         }},
        {"POST /shapes/offset",
         [](TfrmKorv& w, TKV_Path* strap) {
             int status = 0;
             const std::string reply = w.routeMcpRequest(
                 "POST", "/shapes/offset",
                 "{\"shapeIds\":[" + std::to_string(strap->FID) + "],\"distanceMm\":3,\"directionPoint\":{\"x\":30,\"y\":9}}",
                 status);
             EXPECT_NE(reply.find("\"ok\":true"), std::string::npos) << reply;
         }},
    };
    const auto onCircle = [](float r, double deg, TPointF c) {
        return TPointF{float(c.X + r * std::cos(deg * M_PI / 180)), float(c.Y + r * std::sin(deg * M_PI / 180))};
    };
    for (const auto& c : cases) {
        TemporaryHome home;
        TfrmKorv w;
        prepare(w);
        // A flap of two rounded lobes: the first lobe's start has a line end
        // 0.05 mm back along its circle, the second's a line end 0.05 mm out
        // from its circle. A strap line above is what gets offset.
        auto lobe = [&w](TPointF centre) {
            auto a = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0);
            shape_test::drawArcAt(*a, centre, 20, 30, 90);
            return addShape(w, std::move(a));
        };
        TKV_Path* onIt = lobe({40, 40});
        TKV_Path* offIt = lobe({100, 40});
        // Stepping back 0.1432 degrees on a radius of 20 is 20 x 0.1432 x pi / 180, or about 0.05
        // mm.
        const TPointF along = onCircle(20, 30 - 0.1432, {40, 40});
        const TPointF out = onCircle(20.05f, 30, {100, 40});
        addLine(w, along, along + TPointF(10, 25));
        addLine(w, out, out + TPointF(10, 25));
        TKV_Path* strap = addLine(w, {10, 5}, {60, 5});
        w.saveUndoSnapshot(QStringLiteral("test"));
        const TPointF offStart = offIt->FStartPt, offEnd = offIt->FEndPt;
        const float offSweep = offIt->FSweepAngle;
        const int depth = w.editing.FUndoHistory.undoDepth();

        c.offset(w, strap);
        // The two short lines, the strap and its offset copy.
        ASSERT_EQ(ofType(w, ShapeTypes::Line).size(), 4u) << c.what;
        EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1) << c.what;
        // The first lobe turned its start onto the line end; its outline follows.
        EXPECT_EQ(onIt->FStartPt, along) << c.what;
        // Moving the start back along the circle lengthens the sweep by the same 0.1432 degrees.
        EXPECT_NEAR(onIt->FSweepAngle, 90.1432f, 0.01f) << c.what;
        for (const TKV_Path* a : {onIt, offIt}) {
            // Both ends stay at the radius of 20. Simply putting an end onto the line would leave
            // the second lobe's start at 20.05.
            EXPECT_NEAR(calcDistance(a->FCenter, a->FStartPt), 20.0f, 1e-3) << c.what;
            EXPECT_NEAR(calcDistance(a->FCenter, a->FEndPt), 20.0f, 1e-3) << c.what;
            // The outline must be redrawn along with the fields, or the drawn arc would still
            // start at the old point.
            EXPECT_LT(calcDistance(a->FData.point(0), a->FStartPt), 1e-3) << c.what;
            EXPECT_LT(calcDistance(a->FData.point(a->FData.count() - 1), a->FEndPt), 1e-3) << c.what;
        }
        // The second lobe cannot reach its line end along its circle and stays.
        EXPECT_EQ(offIt->FStartPt, offStart) << c.what;
        EXPECT_EQ(offIt->FEndPt, offEnd) << c.what;
        EXPECT_EQ(offIt->FSweepAngle, offSweep) << c.what;
    }
}

TEST(GeometryWindow, TypedCoordinatesAtTheGapLimitsWarnAsTheLimitsSay) {
    // Lines typed over HTTP; the window's list is refreshed by the step each line takes.
    const struct {
        const char* what;
        float gapEnd;  // where the second line starts, the first ending at x = 10
        int gaps;
    } cases[] = {
        {"0.05 apart: joined", 10.05f, 0},
        {"0.06 apart: a gap", 10.06f, 1},
        {"0.2 apart: a gap", 10.2f, 1},
        {"0.21 apart: apart", 10.21f, 0},
    };
    // The table brackets both limits: 0.05 itself still counts as joined and 0.2 itself still as a
    // gap.
    for (const auto& c : cases) {
        TemporaryHome home;
        TfrmKorv w;
        prepare(w);
        ASSERT_TRUE(w.interfaceSettings.FOptions->FShowLintWarnings);
        int status = 0;
        const auto line = [&](const std::string& ends) {
            w.routeMcpRequest("POST", "/shapes/line", ends, status);
        };
        char second[128];
        // Two decimals put the typed number into the request, without the float's trailing digits.
        // The second line stands upright at that x, from y = 20 to 40, so it adds no axis warning.
        std::snprintf(second, sizeof second, "{\"x1\":%.2f,\"y1\":20,\"x2\":%.2f,\"y2\":40}", c.gapEnd, c.gapEnd);
        line("{\"x1\":-20,\"y1\":20,\"x2\":10,\"y2\":20}");
        line(second);
        int gaps = 0;
        for (const TLintWarning& warning : w.paintCache.FLintWarnings) gaps += warning.Kind == lkGap ? 1 : 0;
        EXPECT_EQ(gaps, c.gaps) << c.what;
    }
}

TEST(GeometryWindow, TheMarkersBlinkOnEvenPhasesAndTheHoverAddsItsHint) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    addOffAxisLine(w);
    w.saveUndoSnapshot(QStringLiteral("test"));
    ASSERT_EQ(w.paintCache.FLintWarnings.size(), 1u);
    w.paintCache.FLintHoveredIndex = -1;
    w.paintCache.FLintAnimPhase = 0;
    const QImage shown = paintCanvas(w);
    w.paintCache.FLintAnimPhase = 1;
    const QImage hidden = paintCanvas(w);
    w.paintCache.FLintAnimPhase = 2;
    // Whole images are compared: phase 2 must give phase 0's picture to the pixel, and phase 1
    // must not.
    EXPECT_EQ(paintCanvas(w), shown);
    EXPECT_NE(shown, hidden);
    // Only the marker differs: around its point.
    const TPointF at = w.canvas.view().realToScreen(w.paintCache.FLintWarnings[0].Point);
    int differing = 0, far = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != hidden.pixel(x, y)) {
                ++differing;
                // Differences more than 20 px from the marker's point are counted apart; there
                // must be none.
                far += std::hypot(x - at.X, y - at.Y) > 20 ? 1 : 0;
            }
    EXPECT_GT(differing, 20);
    EXPECT_EQ(far, 0);
    w.paintCache.FLintAnimPhase = 0;
    w.paintCache.FLintHoveredIndex = 0;
    EXPECT_NE(paintCanvas(w), shown) << "the hovered warning's hint and detail are shown";
}

TEST(GeometryWindow, TheLoopRouteLaysTheSameHolesInEitherUnitAndLeavesThePrickingTabAlone) {
    std::vector<std::vector<TPointF>> centres;
    for (TUnitMode unit : {umMM, umIN}) {
        TemporaryHome home;
        TfrmKorv w;
        prepare(w);
        w.interfaceSettings.FOptions->FUnitMode = unit;
        auto s = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0);
        s->drawEllipsePath({30, 30}, 40, 40);
        addShape(w, std::move(s));
        // Read before the request: it names its own mode and pitch, and the settings on the tab
        // must come through unchanged.
        const bool fixedBefore = w.ui.rbFixedPitch->isChecked();
        const double pitchBefore = w.ui.nbFixedPitchLen1->value();
        int status = 0;
        // (50, 30) is on the circle of diameter 40 about (30, 30). The pitch is given in
        // millimetres, whatever unit the window shows.
        const TJson r = jsonio::parse(w.routeMcpRequest("POST", "/stitch/loop",
                                                        "{\"pointOnLoop\":{\"x\":50,\"y\":30},\"mode\":\"fixed\","
                                                        "\"pitchMm\":4}",
                                                        status))
                            .value_or(TJson());
        ASSERT_TRUE(r.value("ok", false)) << r.dump();
        EXPECT_EQ(int(r["createdIds"].size()), r.value("holeCount", -1));
        EXPECT_EQ(w.ui.rbFixedPitch->isChecked(), fixedBefore);
        EXPECT_EQ(w.ui.nbFixedPitchLen1->value(), pitchBefore);
        centres.emplace_back();
        // Points are copied out because the window and its shapes are gone after this pass.
        for (const TKV_Path* h : ofType(w, ShapeTypes::StitchHole)) centres.back().push_back(h->FCenter);
    }
    // The sizes must agree before the loop below walks both lists with one index.
    ASSERT_EQ(centres[0].size(), centres[1].size());
    // The circumference is about 125.7 mm, so a pitch of 4 gives about 31 holes; the bound rules
    // out a row that covers just part of the circle.
    EXPECT_GT(centres[0].size(), 25u);
    for (std::size_t i = 0; i < centres[0].size(); ++i) {
        EXPECT_NEAR(centres[0][i].X, centres[1][i].X, 1e-4);
        EXPECT_NEAR(centres[0][i].Y, centres[1][i].Y, 1e-4);
    }
}
