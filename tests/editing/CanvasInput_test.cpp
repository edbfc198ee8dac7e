// The canvas driven like a user would, offscreen with HOME in a temporary
// folder: mouse and key events sent to the canvas. Drawing a line, dragging
// the selection and an end point, the rubber band, picking, the double-click
// chain, the Escape ladder, Delete, nudging and tool letters. The view is set
// to 10 px per mm from the canvas's top-left, the grid off, so a canvas point
// (x, y) is the drawing point (x / 10, y / 10).
//
// With KORVEL_SCREENSHOT_DIR set, the preview test writes the window it drew
// as tool_preview_line.png, tool_preview_arc.png and tool_preview_rect.png.
#include "mainwindow/fKV_CAD_Main.h"

#include "WindowFixtures.h"
#include "common/TestSupport.h"
#include "editing/uCanvasToolState.h"
#include "widgets/fNumberBox.h"
#include "stitching/uStitchToolState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>

using namespace editing_test;

namespace {

// With this scale and offset, canvas pixel (300, 100) is drawing point (30, 10), and the
// coordinates in the tests below are worked out on that basis. The tests that show the window call
// it after show() and processEvents(), so these values are the last ones set before the first
// mouse event.
void prepare(TfrmKorv& w) {
    w.canvas.FScale = {10.0f, 10.0f};
    w.canvas.FOffset = {0.0f, 0.0f};
    w.canvas.FShowGrid = false;
}

// button is the one that changed with this event, and buttons is the set held afterwards: a left
// press passes Left and Left, a move during a drag NoButton and Left, a release Left and NoButton.
// sendEvent runs the handlers before it returns and does not take the event over, so the event can
// live on the stack and the caller can check the window's state on the next line.
void mouse(TfrmKorv& w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, at, w.ui.pbox->mapToGlobal(at), button, buttons, mods);
    QCoreApplication::sendEvent(w.ui.pbox, &e);
}

// Hovers with no button held, which is what a tool sees between clicks.
void moveTo(TfrmKorv& w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    mouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, mods);
}

// A move to the point (as a hand would make first), a press and a release there.
void click(TfrmKorv& w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The move has to come first: a click takes the sticky point found by the last move, as
    // AReplayedClickTakesTheStickyPointOfTheLastMove shows, so without it a click could land on a
    // stale point.
    moveTo(w, at, mods);
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
}

// Sends the press, a first step of 2 px, five equal moves and the release. From (100, 100) to
// (150, 100) the moves arrive at x = 102, 110, 120, 130, 140 and 150, and the release is at 150.
void drag(TfrmKorv& w, QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    moveTo(w, from, mods);
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    // A hand's first move is small: the drag is decided where it starts.
    const QPointF dir = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
    // dir has length 1 once the two points are at least 1 px apart. The lower bound of 1.0 in its
    // divisor keeps equal points from dividing zero by zero; the step is then zero and the move
    // repeats the press point.
    mouse(w, QEvent::MouseMove, from + dir * 2.0, Qt::NoButton, Qt::LeftButton, mods);
    // The last pass, i = 5, lands on the target itself, so the release adds no further movement.
    for (int i = 1; i <= 5; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * (i / 5.0), Qt::NoButton, Qt::LeftButton, mods);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
}

// The events go straight to the canvas, so the keyboard focus plays no part. A letter needs its
// text as well as its key code; Escape, Delete and the arrows are sent with the text left empty.
void key(TfrmKorv& w, int k, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, k, mods, text);
    QCoreApplication::sendEvent(w.ui.pbox, &down);
    QKeyEvent up(QEvent::KeyRelease, k, mods, text);
    QCoreApplication::sendEvent(w.ui.pbox, &up);
}

// A click on a disabled button does nothing, so the check for an enabled button tells a wrong
// set-up apart from a tool that fails. A failed ASSERT here leaves just this helper and the
// calling test runs on, which is why tests that depend on the tool may check currentTool()
// themselves.
void pressTool(TfrmKorv& w, TToolKind tool) {
    QToolButton* b = w.toolButton(tool);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled());
    b->click();
}

} // namespace

// The first click is stored as a pending point and leaves the document alone; the second makes the
// shape, selects it, adds the undo step and empties the pending points.
TEST(CanvasInput, TwoClicksWithTheLineToolMakeOneLineAndOneUndoStep) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    pressTool(w, TToolKind::Line);
    EXPECT_EQ(w.currentTool(), TToolKind::Line);
    // Read after the tool is chosen, so that the difference at the end counts the line alone.
    const int depth = w.editing.FUndoHistory.undoDepth();
    click(w, {100, 100});
    EXPECT_EQ(w.drawingClicks.Clicked_Points.size(), 1u);
    EXPECT_EQ(w.project.PathList->count(), 0);
    click(w, {300, 100});
    ASSERT_EQ(w.project.PathList->count(), 1);
    const TKV_Path* l = w.project.PathList->items(0);
    EXPECT_EQ(l->FShapeType, ShapeTypes::Line);
    EXPECT_EQ(l->FStartPt, TPointF(10, 10));
    EXPECT_EQ(l->FEndPt, TPointF(30, 10));
    EXPECT_TRUE(l->FSelected);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_TRUE(w.drawingClicks.Clicked_Points.empty());
    // The next line starts at the sticky end of this one.
    click(w, {302, 101});
    // Pixel (302, 101) is (30.2, 10.1) mm, about 0.22 mm from the line's end. The stored point
    // must be exactly (30, 10), which shows that it was taken from the end and not from the mouse.
    ASSERT_EQ(w.drawingClicks.Clicked_Points.size(), 1u);
    EXPECT_EQ(w.drawingClicks.Clicked_Points[0], TPointF(30, 10));
}

// Nothing is selected at the press, so there is no shape to drag, and a release away from the
// press point does not count as a click for the tool.
TEST(CanvasInput, ADragWithTheLineToolMakesNothing) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    pressTool(w, TToolKind::Line);
    drag(w, {100, 100}, {150, 100});
    EXPECT_EQ(w.project.PathList->count(), 0);
    EXPECT_TRUE(w.drawingClicks.Clicked_Points.empty());
    // The 50 is the distance in pixels between press (100, 100) and release (150, 100). The rest
    // of the label's text is left unchecked.
    EXPECT_TRUE(w.ui.lblRange->text().startsWith("Mouse up pos is not same as the first pos. 50"));
}

// The press at (20, 10) mm is the middle of the line, 10 mm from either end, so the whole shape
// moves and not one end. The way of (50, 50) px is (5, 5) mm: the start goes from (10, 10) to (15,
// 15) and the end's x from 30 to 35.
TEST(CanvasInput, DraggingASelectedShapeMovesItWithOneUndoStep) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* l = addToWindow(w, line({10, 10}, {30, 10}, 0));
    l->SetSelected(true);
    // Read after the line is added and selected, so that the drag's several moves have to account
    // for exactly one step.
    const int depth = w.editing.FUndoHistory.undoDepth();
    drag(w, {200, 100}, {250, 150});
    EXPECT_FALSE(w.dragging.FIsShapeDragging);
    EXPECT_NEAR(l->FStartPt.X, 15.0f, 1e-4);
    EXPECT_NEAR(l->FStartPt.Y, 15.0f, 1e-4);
    EXPECT_NEAR(l->FEndPt.X, 35.0f, 1e-4);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_TRUE(l->FSelected);
}

// The press at pixel (300, 100) falls on the line's end (30, 10). Moving 100 px down puts that end
// at (30, 20), while the other end must stay exactly where it was.
TEST(CanvasInput, DraggingAnEndOfASelectedLine) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* l = addToWindow(w, line({10, 10}, {30, 10}, 0));
    l->SetSelected(true);
    const int depth = w.editing.FUndoHistory.undoDepth();
    drag(w, {300, 100}, {300, 200});
    EXPECT_FALSE(w.dragging.FIsEdgeDragging);
    EXPECT_EQ(l->FStartPt, TPointF(10, 10));
    EXPECT_EQ(l->FEndPt, TPointF(30, 20));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // The release has to empty the list of dragged ends as well as clear the flag, so that nothing
    // of this drag is left for the next one.
    EXPECT_TRUE(w.dragging.FDraggingEdges.empty());
}

// The press at (5, 5) mm is clear of the shapes, so it starts a band, which ends up spanning (5,
// 5) to (30, 30) mm. The third line starts inside but ends at x = 60: a shape that only reaches
// into the band is not selected.
TEST(CanvasInput, RubberBandSelectsWhatLiesInside) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* a = addToWindow(w, line({10, 10}, {20, 10}, 0));
    TKV_Path* b = addToWindow(w, circle({15, 20}, 6, 0));
    TKV_Path* outside = addToWindow(w, line({10, 10}, {60, 10}, 0));
    drag(w, {50, 50}, {300, 300});
    EXPECT_TRUE(a->FSelected);
    EXPECT_TRUE(b->FSelected);
    EXPECT_FALSE(outside->FSelected);
    EXPECT_FALSE(w.dragging.FIsRangeSelecting);
    // A plain click on empty canvas deselects all.
    click(w, {700, 500});
    // Pixel (700, 500) is (70, 50) mm, away from all three shapes.
    EXPECT_FALSE(a->FSelected);
    EXPECT_FALSE(b->FSelected);
}

TEST(CanvasInput, ClickPicksAndCtrlClickToggles) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* a = addToWindow(w, line({10, 10}, {30, 10}, 0));
    TKV_Path* b = addToWindow(w, line({10, 30}, {30, 30}, 0));
    // The click is at (15, 10.1) mm, 1 px beside the line, so picking has to allow a small
    // distance.
    click(w, {150, 101});
    EXPECT_TRUE(a->FSelected);
    click(w, {150, 301}, Qt::ControlModifier);
    EXPECT_TRUE(a->FSelected) << "Ctrl adds to the selection";
    EXPECT_TRUE(b->FSelected);
    click(w, {150, 301}, Qt::ControlModifier);
    EXPECT_FALSE(b->FSelected) << "and takes away again";
    // Before this click only the first line is selected. A plain click on the second one both
    // selects it and drops the first.
    click(w, {150, 301});
    EXPECT_FALSE(a->FSelected) << "a plain click starts afresh";
    EXPECT_TRUE(b->FSelected);
}

TEST(CanvasInput, DoubleClickSelectsTheClosedOutline) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    // Four lines laid head to tail form a closed square with sides of 20 mm. They are separate
    // shapes, so the double-click on one has to find the others through their shared end points.
    std::vector<TKV_Path*> sides{addToWindow(w, line({10, 10}, {30, 10}, 0)),
                                 addToWindow(w, line({30, 10}, {30, 30}, 0)),
                                 addToWindow(w, line({30, 30}, {10, 30}, 0)),
                                 addToWindow(w, line({10, 30}, {10, 10}, 0))};
    click(w, {200, 100});
    // Qt delivers a double-click as press, release, double-click, release: the double-click event
    // takes the place of the second press. The click above supplies the first pair.
    mouse(w, QEvent::MouseButtonDblClick, {200, 100}, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, {200, 100}, Qt::LeftButton, Qt::NoButton);
    for (TKV_Path* s : sides) EXPECT_TRUE(s->FSelected);
    EXPECT_FALSE(w.dragging.FDoubleClicked) << "the release of the double-click cleared it";
}

// Each Escape takes back one layer, so the order of the checks matters. The single pending point
// never became a shape, which leaves nothing selected when the third press comes.
TEST(CanvasInput, EscapeBacksOutOfTheLineTool) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    pressTool(w, TToolKind::Line);
    click(w, {100, 100});
    ASSERT_EQ(w.drawingClicks.Clicked_Points.size(), 1u);
    key(w, Qt::Key_Escape);
    EXPECT_TRUE(w.drawingClicks.Clicked_Points.empty()) << "first the tool's point";
    EXPECT_EQ(w.currentTool(), TToolKind::Line);
    key(w, Qt::Key_Escape);
    EXPECT_EQ(w.currentTool(), TToolKind::Select) << "then back to the select tool";
    key(w, Qt::Key_Escape);
    EXPECT_EQ(w.currentTool(), TToolKind::Line) << "and with nothing selected, back to the last tool";
}

// Choosing a tool sets it up as its entry in the table of tools says: its
// page, the crossings shown or not, the right-hand tab, and its own set-up.
TEST(CanvasInput, ChoosingAToolSetsItUpFromItsEntry) {
    struct Case {
        TToolKind Tool;
        bool ShowsIntersections;
        bool RightPanel;
    };
    // The select, text and backdrop tools are the ones expected to hide the crossings, and the
    // stitch tool alone brings up the right-hand panel.
    const Case cases[] = {
        {TToolKind::Select, false, false},     {TToolKind::Line, true, false},
        {TToolKind::Circle, true, false},      {TToolKind::Arc, true, false},
        {TToolKind::Rect, true, false},        {TToolKind::Bezier, true, false},
        {TToolKind::Text, false, false},       {TToolKind::Stitch, true, true},
        {TToolKind::Offset, true, false},      {TToolKind::CenterLine, true, false},
        {TToolKind::DistMarkLine, true, false}, {TToolKind::Trimming, true, false},
        {TToolKind::DimensionLine, true, false}, {TToolKind::Backdrop, false, false},
    };
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* l = addToWindow(w, line({10, 10}, {30, 10}, 0));
    // The box is looked up by its object name. The ASSERT below ends the test on a renamed box
    // before the loop uses the pointer.
    auto* notch = w.ui.tabConTop->findChild<QAbstractButton*>(QStringLiteral("chkTrim_NotchMode"));
    ASSERT_NE(notch, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(toolButtonName(c.Tool).toStdString());
        // What the set-ups undo: a selection, a point of another tool, hidden dimensions, notch mode.
        if (c.Tool != TToolKind::Select) w.chooseTool(TToolKind::Select, nullptr);
        // The state is spoiled again on each pass, because the tool chosen in the pass before may
        // already have put it right and would hide a set-up that does nothing.
        l->SetSelected(true);
        w.canvas.FShowDimensionShapes = false;
        notch->setChecked(true);
        w.chooseTool(c.Tool, nullptr);
        ASSERT_EQ(w.currentTool(), c.Tool);
        EXPECT_EQ(w.ui.tabConTop->currentWidget()->objectName(), toolPageName(c.Tool));
        EXPECT_EQ(w.canvas.FShow_intersections, c.ShowsIntersections);
        // isHidden() and not isVisible(): the window is never shown in this test, and a child of a
        // window that is not shown is not visible whatever its own setting.
        EXPECT_EQ(!w.ui.tabRight->isHidden(), c.RightPanel);
        EXPECT_TRUE(w.drawingClicks.Clicked_Points.empty());
        if (c.RightPanel) {
            EXPECT_EQ(w.ui.tabRight->currentWidget()->objectName(), QStringLiteral("TabPrickingIrons"));
        }
        // Comparing each mode flag with the tool checks both directions: it is on for its own tool
        // and off for all the others in the table, so a mode cannot outlast a change of tool.
        EXPECT_EQ(w.toolModes.FIsCenterLineMode, c.Tool == TToolKind::CenterLine);
        EXPECT_EQ(w.toolModes.FIsOffsetMode, c.Tool == TToolKind::Offset);
        EXPECT_EQ(w.stitchTool.FIsStitchTool, c.Tool == TToolKind::Stitch);
        // Just the dimension tool has to bring hidden dimensions back; for the other tools the
        // flag is not checked.
        if (c.Tool == TToolKind::DimensionLine) {
            EXPECT_TRUE(w.canvas.FShowDimensionShapes);
        }
        if (c.Tool == TToolKind::Trimming) {
            EXPECT_FALSE(notch->isChecked());
        }
    }
}

// The pointer to the selected line is not used after the key. The line that remains is recognised
// by its start point (10, 30).
TEST(CanvasInput, DeleteRemovesTheSelection) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* a = addToWindow(w, line({10, 10}, {30, 10}, 0));
    addToWindow(w, line({10, 30}, {30, 30}, 0));
    a->SetSelected(true);
    const int depth = w.editing.FUndoHistory.undoDepth();
    key(w, Qt::Key_Delete);
    ASSERT_EQ(w.project.PathList->count(), 1);
    EXPECT_EQ(w.project.PathList->items(0)->FStartPt, TPointF(10, 30));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

// Ctrl+Right moves by 1 mm and Ctrl+Shift+Down by 0.1 mm, so the start goes from (10, 10) to (11,
// 10.1). Nudges that follow each other directly are not merged: two keys make two undo steps.
TEST(CanvasInput, CtrlArrowsNudgeOneUndoStepEach) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* a = addToWindow(w, line({10, 10}, {30, 10}, 0));
    a->SetSelected(true);
    const int depth = w.editing.FUndoHistory.undoDepth();
    key(w, Qt::Key_Right, QString(), Qt::ControlModifier);
    key(w, Qt::Key_Down, QString(), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NEAR(a->FStartPt.X, 11.0f, 1e-5);
    EXPECT_NEAR(a->FStartPt.Y, 10.1f, 1e-5);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 2);
    // Without Ctrl the view scrolls (the option turns the direction round).
    const TPointF before = w.canvas.FOffset;
    // fabs accepts either direction, since the option decides the sign; the distance is 50 px.
    key(w, Qt::Key_Right);
    EXPECT_FLOAT_EQ(std::fabs(w.canvas.FOffset.X - before.X), 50.0f);
}

TEST(CanvasInput, ToolLettersPressEnabledToolsOnly) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    // The key goes to the canvas and not to the tool's button, so this covers the way from a
    // letter to the button.
    key(w, Qt::Key_E, QStringLiteral("e"));
    EXPECT_EQ(w.currentTool(), TToolKind::Circle);
    // A disabled tool's letter does nothing.
    w.toolButton(TToolKind::Text)->setEnabled(false);
    // The tool must stay Circle while the button is disabled. The same key works once the button
    // is enabled again, which shows that the disabled button was what stopped it.
    key(w, Qt::Key_T, QStringLiteral("t"));
    EXPECT_EQ(w.currentTool(), TToolKind::Circle);
    w.toolButton(TToolKind::Text)->setEnabled(true);
    key(w, Qt::Key_T, QStringLiteral("t"));
    EXPECT_EQ(w.currentTool(), TToolKind::Text);
    key(w, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(w.currentTool(), TToolKind::Select);
}

// The first click sets the centre and the second a point on the edge: 50 px are 5 mm from the
// centre, hence a width of 10. A circle is stored with the shape type Ellipse.
TEST(CanvasInput, CircleToolAndItsUndoStep) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    pressTool(w, TToolKind::Circle);
    const int depth = w.editing.FUndoHistory.undoDepth();
    click(w, {200, 200});
    click(w, {250, 200}, Qt::ShiftModifier);
    ASSERT_EQ(w.project.PathList->count(), 1);
    EXPECT_EQ(w.project.PathList->items(0)->FShapeType, ShapeTypes::Ellipse);
    EXPECT_FLOAT_EQ(w.project.PathList->items(0)->FWidth, 10.0f);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(CanvasInput, AReplayedClickTakesTheStickyPointOfTheLastMove) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    addToWindow(w, line({10, 10}, {30, 10}, 0));
    pressTool(w, TToolKind::Dot);
    // The hover at (30.2, 10.2) mm lies close to the line's end and leaves (30, 10) as the sticky
    // point.
    moveTo(w, {302, 102});
    // As the HTTP click route does: down and up at one point, no move.
    w.pboxMouseDown(Qt::LeftButton, Qt::NoModifier, 400, 400);
    // The dot must land on (30, 10), although down and up are both at (40, 40) mm.
    w.pboxMouseUp(Qt::LeftButton, Qt::NoModifier, 400, 400);
    ASSERT_EQ(w.project.PathList->count(), 2);
    EXPECT_EQ(w.project.PathList->items(1)->FShapeType, ShapeTypes::Dot);
    EXPECT_EQ(w.project.PathList->items(1)->FCenter, TPointF(30, 10));
}

TEST(CanvasInput, UndoDuringADragDropsTheDrag) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* l = addToWindow(w, line({10, 10}, {30, 10}, 0));
    l->SetSelected(true);
    // This puts the line into the history, so that one undo has an earlier state to return to, the
    // empty document.
    w.saveUndoSnapshot(QStringLiteral("test"));
    moveTo(w, {300, 100});
    // The press falls on the line's end, the 2 px step starts the end drag and the third event
    // carries it 5 mm down.
    mouse(w, QEvent::MouseButtonPress, {300, 100}, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, {300, 102}, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, {300, 150}, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(w.dragging.FIsEdgeDragging);
    // Undo replaces the shapes while the button is still held. From here on the test must not use
    // l.
    w.action("actUndo")->trigger();
    EXPECT_FALSE(w.dragging.FIsEdgeDragging);
    // The button still comes up after the undo. This late release must neither finish the dropped
    // drag nor reach the line it was about.
    mouse(w, QEvent::MouseButtonRelease, {300, 200}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.project.PathList->count(), 0) << "the document before the line; nothing refers to the freed line";
}

TEST(CanvasInput, PreviewsAreDrawnWhileAToolCollectsPoints) {
    TemporaryHome home;
    TfrmKorv w;
    w.resize(1100, 700);
    w.show();
    // Lets the pending show and resize events run, so that the canvas has its final size before
    // the clicks and the picture.
    QApplication::processEvents();
    prepare(w);
    addToWindow(w, circle({60, 45}, 20, 0));
    struct Case {
        TToolKind tool;
        std::vector<QPointF> clicks;
        QPointF mouse;
        const char* file;
    };
    // Each tool gets one click fewer than it needs to finish its shape, so the last point follows
    // the mouse and what is drawn is still a preview.
    const Case cases[] = {{TToolKind::Line, {{100, 100}}, {350, 200}, "tool_preview_line.png"},
                          {TToolKind::Arc, {{100, 350}, {350, 350}}, {220, 250}, "tool_preview_arc.png"},
                          {TToolKind::Rect, {{500, 100}}, {650, 250}, "tool_preview_rect.png"}};
    for (const Case& c : cases) {
        pressTool(w, c.tool);
        for (QPointF p : c.clicks) click(w, p);
        moveTo(w, c.mouse);
        const QImage shot = w.ui.pbox->grab().toImage();
        // The preview lies between the first point and the mouse: pixels in
        // that box differ from the dark background.
        QRectF box(c.clicks.front(), c.mouse);
        // The mouse may lie above the first click, as in the arc's case: (100, 350) to (220, 250)
        // has a negative height until it is normalized. The margin of 10 px then makes it 90 to
        // 230 by 240 to 360.
        box = box.normalized().adjusted(-10, -10, 10, 10);
        int lit = 0;
        // The picture is in device pixels, so each canvas point is multiplied by the pixel ratio.
        // A pixel counts as lit when its lightness, from 0 to 255, is above 60.
        for (int y = int(box.top()); y <= int(box.bottom()); ++y)
            for (int x = int(box.left()); x <= int(box.right()); ++x)
                if (shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio()).lightness() > 60) ++lit;
        EXPECT_GT(lit, 40) << c.file;
        // With the variable unset or empty no file is written, and the checks above do not depend
        // on it.
        if (const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(c.file)));
        }
        // Drops the pending points, so that the next tool starts without them.
        key(w, Qt::Key_Escape);
    }
}

// Stops in the middle of each gesture, with the button still held, checks the drag flags and the
// drawn pixels there, and saves pictures if a folder is set. The steps share one window, so each
// starts from the selection and positions the one before left.
TEST(CanvasInput, BandsDragsAndPreviewsOnScreen) {
    TemporaryHome home;
    TfrmKorv w;
    w.resize(1100, 700);
    w.show();
    QApplication::processEvents();
    prepare(w);
    w.canvas.FShowGrid = true;
    TKV_Path* a = addToWindow(w, line({10, 10}, {30, 10}, 0));
    addToWindow(w, line({30, 10}, {30, 30}, 0));
    addToWindow(w, circle({50, 25}, 16, 0));
    auto save = [&w](const char* file) {
        if (const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(file)));
        }
    };
    // QRect's bottom() and right() are the last row and column inside it, so the inclusive loops
    // cover the rectangle exactly.
    auto litIn = [&w](QRect r) {
        const QImage shot = w.ui.pbox->grab().toImage();
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio()).lightness() > 60) ++n;
        return n;
    };
    // A rubber band on its way.
    moveTo(w, {50, 50});
    mouse(w, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, {52, 52}, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, {350, 330}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(w.dragging.FIsRangeSelecting);
    // The strip runs from x = 45 to 54 and y = 150 to 249, across the band's left side at x = 50.
    // The shapes start at x = 100, so they add nothing to the count.
    EXPECT_GT(litIn(QRect(45, 150, 10, 100)), 20) << "the band's left side";
    save("canvas_rubber_band.png");
    mouse(w, QEvent::MouseButtonRelease, {350, 330}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(a->FSelected);
    // An end dragged towards the circle.
    moveTo(w, {100, 100});
    // Pixel (100, 100) is the start of the line the band has just selected, so this drag takes
    // hold of an end.
    mouse(w, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, {101, 102}, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, {140, 220}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(w.dragging.FIsEdgeDragging);
    save("canvas_end_drag.png");
    // Escape comes before the release, so the release that follows must not set the end down at
    // (14, 22).
    key(w, Qt::Key_Escape);
    mouse(w, QEvent::MouseButtonRelease, {140, 220}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(a->FStartPt, TPointF(10, 10)) << "Escape dropped the drag";
    // The selection dragged by its middle.
    a->SetSelected(true);
    moveTo(w, {200, 100});
    // The middle of the line at (20, 10) mm is away from both ends, so the same kind of press now
    // takes the whole shape.
    mouse(w, QEvent::MouseButtonPress, {200, 100}, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, {201, 101}, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, {230, 160}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(w.dragging.FIsShapeDragging);
    save("canvas_shape_drag.png");
    mouse(w, QEvent::MouseButtonRelease, {230, 160}, Qt::LeftButton, Qt::NoButton);
    // The ellipse and the arc's two candidates.
    pressTool(w, TToolKind::Circle);
    click(w, {150, 400});
    moveTo(w, {250, 450});
    save("canvas_ellipse_preview.png");
    key(w, Qt::Key_Escape);
    pressTool(w, TToolKind::Arc);
    // In this mode one click and the mouse are enough for a preview to appear.
    w.ui.tabConTop->findChild<QAbstractButton*>(QStringLiteral("rbArc_R"))->setChecked(true);
    click(w, {400, 450});
    moveTo(w, {600, 430});
    EXPECT_GT(litIn(QRect(380, 250, 240, 180)), 50);
    save("canvas_arc_radius_preview.png");
}

// The line from (0, 0) to (3, 4) has length 5. Setting 10 doubles it along its own direction,
// which moves the end to (6, 8).
TEST(CanvasInput, ReturnInTheLengthBoxSetsTheSelectedLinesLength) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    auto* check = w.ui.tabConTop->findChild<QAbstractButton*>(QStringLiteral("chkLineLength"));
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isChecked()) << "start-up does not count as typing";
    TKV_Path* l = addToWindow(w, line({0, 0}, {3, 4}, 0));
    l->SetSelected(true);
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.ui.nbLineLength1->setValue(10.0);
    EXPECT_TRUE(check->isChecked()) << "a new length checks its box";
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // The key goes to the number box itself and not to the canvas. The new value alone only checks
    // the box; Return is what applies it to the line.
    QCoreApplication::sendEvent(w.ui.nbLineLength1, &ret);
    EXPECT_NEAR(l->FEndPt.X, 6.0f, 1e-4);
    EXPECT_NEAR(l->FEndPt.Y, 8.0f, 1e-4);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(CanvasInput, RightDragPansAndAMiddleClickDeletes) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* l = addToWindow(w, line({10, 10}, {30, 10}, 0));
    moveTo(w, {100, 100});
    mouse(w, QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
    mouse(w, QEvent::MouseMove, {130, 140}, Qt::NoButton, Qt::RightButton);
    // The offset is in canvas pixels and started at zero, so it equals the way of the mouse, (130
    // - 100, 140 - 100).
    EXPECT_EQ(w.canvas.FOffset, TPointF(30, 40));
    mouse(w, QEvent::MouseButtonRelease, {130, 140}, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(w.dragging.FIsScreenDragging);
    l->SetSelected(true);
    // The click is at a spot far from the line: a middle click deletes the selection, not the
    // shape under the mouse.
    mouse(w, QEvent::MouseButtonPress, {500, 500}, Qt::MiddleButton, Qt::MiddleButton);
    mouse(w, QEvent::MouseButtonRelease, {500, 500}, Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(w.project.PathList->count(), 0);
}

// The two lines cross at (20, 10). The press at (15, 10) is 5 mm from both that crossing and the
// nearer end, so it takes the whole line.
TEST(CanvasInput, ADragBackToItsPressPointIsAClick) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    TKV_Path* l = addToWindow(w, line({10, 10}, {30, 10}, 0));
    addToWindow(w, line({20, 0}, {20, 20}, 0));
    ASSERT_EQ(w.project.FIntersections->count(), 1);
    l->SetSelected(true);
    const int depth = w.editing.FUndoHistory.undoDepth();
    moveTo(w, {150, 100});
    mouse(w, QEvent::MouseButtonPress, {150, 100}, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, {151, 100}, Qt::NoButton, Qt::LeftButton);
    // The mouse returns to the press point while the button is held. The drag is still under way,
    // and only the release decides that it was a click.
    mouse(w, QEvent::MouseMove, {150, 100}, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(w.dragging.FIsShapeDragging);
    EXPECT_EQ(w.project.FIntersections->count(), 0) << "a dragged shape leaves its crossings until the drop";
    mouse(w, QEvent::MouseButtonRelease, {150, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(w.dragging.FIsShapeDragging);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth) << "no undo step";
    EXPECT_EQ(w.project.FIntersections->count(), 1) << "and its crossing is back";
    EXPECT_TRUE(l->FSelected) << "the click picked it again";
}

TEST(CanvasInput, DragsDoNotDependOnTheTool) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    pressTool(w, TToolKind::Line);
    // Two clicks make the line and leave it selected, which is what allows the line tool to drag
    // it next.
    click(w, {100, 100});
    click(w, {300, 100});
    ASSERT_EQ(w.project.PathList->count(), 1);
    TKV_Path* l = w.project.PathList->items(0);
    ASSERT_TRUE(l->FSelected);
    drag(w, {200, 100}, {200, 150});
    EXPECT_NEAR(l->FStartPt.Y, 15.0f, 1e-4) << "the line tool drags the selected line";
    EXPECT_EQ(w.project.PathList->count(), 1);
    // The first drag moved the line down by 5 mm, so its end is now at pixel (300, 150). This
    // press takes that end and moves it from x = 30 to 35, while the start stays at x = 10.
    drag(w, {300, 150}, {350, 150});
    EXPECT_NEAR(l->FEndPt.X, 35.0f, 1e-4) << "and its end";
    EXPECT_NEAR(l->FStartPt.X, 10.0f, 1e-4);
}

TEST(CanvasInput, AltCtrlClickPicksALineStyle) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    auto s = line({10, 10}, {30, 10}, 0);
    // The index has to be set before the shape is moved into the window, since s no longer holds
    // it afterwards.
    s->FPalletIndex = 5;
    addToWindow(w, std::move(s));
    auto far = line({10, 30}, {30, 30}, 0);
    far->FPalletIndex = 45;
    addToWindow(w, std::move(far));
    const Qt::KeyboardModifiers altCtrl = Qt::AltModifier | Qt::ControlModifier;
    click(w, {200, 100}, altCtrl);
    EXPECT_EQ(w.newShapeStyle.currentPaletteIndex(), 5);
    // The index 5 from the first pick has to survive: 45 is neither taken over nor does it reset
    // the style.
    click(w, {200, 300}, altCtrl);
    EXPECT_EQ(w.newShapeStyle.currentPaletteIndex(), 5) << "an index outside the palette changes nothing";
}
