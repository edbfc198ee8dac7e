// The tangent tool in the main window, offscreen with HOME in a temporary
// folder: the panel and its switch, the scene for two or three selected
// circles or LINEs, Ctrl-clicks, the options each scene receives, the shapes
// and the undo step of a release, and the ways the tool is switched off.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/TestSupport.h"
#include "geometry/uGeometryToolState.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

#include <cmath>
#include <numbers>

namespace {

// Takes the shape by unique_ptr and hands it to the list, so s is empty after add and the pointer
// to return has to be fetched again through the index that add gives back. The ID and the
// selection flag are set while the shape is still outside the list. No undo snapshot is saved
// here, so a test that needs one calls saveUndoSnapshot itself.
TKV_Path* addShape(TfrmKorv& w, std::unique_ptr<TKV_Path> s, bool selected) {
    s->updateId(w.project.PathList->getNextID());
    s->SetSelected(selected);
    TKV_Path* p = w.project.PathList->items(w.project.PathList->add(std::move(s), 0));
    // Runs after the add because the crossings are computed against the shapes in the list. Tests
    // that compare the count of intersection records rely on the start shapes being entered
    // already.
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, p);
    return p;
}

// d is the full width, not the radius: a circle at (40, 0) with d = 20 meets the x axis at 30 and
// 50. A negative h, the default, means the height equals d; passing h gives an ellipse that may be
// slightly out of round.
TKV_Path* addCircle(TfrmKorv& w, TPointF c, float d, bool selected, float h = -1.0f) {
    auto s = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0);
    s->drawEllipsePath(c, d, h < 0.0f ? d : h);
    return addShape(w, std::move(s), selected);
}

TKV_Path* addLine(TfrmKorv& w, TPointF a, TPointF b, bool selected) {
    auto s = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0);
    s->drawLinePath(a, b);
    return addShape(w, std::move(s), selected);
}

// A window with a fixed view: 4 px per mm, origin at (20, 200).
void fixView(TfrmKorv& w) {
    // With this scale and offset, real x = 20 lands on pixel 20 + 20 * 4 = 100. The tests give
    // their mouse points in mm and convert them through the same view, so the picks do not depend
    // on the view a new window starts with.
    w.canvas.FScale = {4.0f, 4.0f};
    w.canvas.FOffset = {20.0f, 200.0f};
}

// Goes straight to the tool's release handler, without the press and release of the paint box. The
// point is in mm and should lie on an outline to hit a shape.
void ctrlClickAt(TfrmKorv& w, TPointF real) {
    const TPointF s = w.canvas.view().realToScreen(real);
    w.tangentToolMouseUp(Qt::ControlModifier, s.X, s.Y);
}

// Off means four things at once: the switch is unchecked, the panel is hidden and neither scene
// exists. isVisibleTo asks whether the panel would show if the window did, so the answer holds for
// a window that is not on screen, where isVisible would be false in both states.
bool toolIsOff(TfrmKorv& w) {
    return !w.ui.chkTangentCircleMode->isChecked() && !w.ui.LayoutTangent->isVisibleTo(&w) &&
           !w.tangentTool.FGeomTangentScene2 && !w.tangentTool.FGeomTangentScene3;
}

} // namespace

TEST(TangentToolWindow, SwitchingOnWithNothingSelectedShowsThePanelOnly) {
    TemporaryHome home;
    TfrmKorv w;
    fixView(w);
    EXPECT_TRUE(w.ui.chkTangentCircleMode->isEnabled());
    w.ui.chkTangentCircleMode->setChecked(true);
    EXPECT_TRUE(w.isTangentCircleMode());
    EXPECT_TRUE(w.ui.LayoutTangent->isVisibleTo(&w));
    EXPECT_FALSE(w.tangentTool.FGeomTangentScene2);
    EXPECT_FALSE(w.tangentTool.FGeomTangentScene3);
    // With nothing selected the hint stays empty; "Select one more" belongs to exactly one usable
    // shape.
    EXPECT_TRUE(w.tangentTool.FGeomMessage.isEmpty());
    EXPECT_EQ(w.ui.lblTG_Caption->text(), QStringLiteral("Common Tangent circle/line mode"));
}

TEST(TangentToolWindow, CtrlClicksGrowTheSelectionFromTwoToTooMany) {
    TemporaryHome home;
    TfrmKorv w;
    fixView(w);
    // All four start unselected, so the selection is built by the clicks alone. Their radius is
    // 10, and the clicks below go to the rightmost point of the outline, for example 40 + 10 = 50
    // for the second circle.
    addCircle(w, {0, 0}, 20, false);
    addCircle(w, {40, 0}, 20, false);
    addCircle(w, {20, 40}, 20, false);
    addCircle(w, {80, 40}, 20, false);
    w.ui.chkTangentCircleMode->setChecked(true);
    ctrlClickAt(w, {10, 0});
    EXPECT_EQ(w.tangentTool.FGeomMessage, QStringLiteral("Select one more"));
    ctrlClickAt(w, {50, 0});
    EXPECT_TRUE(w.tangentTool.FGeomTangentScene2);
    EXPECT_FALSE(w.tangentTool.FGeomTangentScene3);
    EXPECT_TRUE(w.tangentTool.FGeomMessage.isEmpty());
    // The third shape swaps the scenes: the one for two shapes must be gone when the one for three
    // exists, since the two are never expected together.
    ctrlClickAt(w, {30, 40});
    EXPECT_FALSE(w.tangentTool.FGeomTangentScene2);
    EXPECT_TRUE(w.tangentTool.FGeomTangentScene3);
    ctrlClickAt(w, {90, 40});
    EXPECT_FALSE(w.tangentTool.FGeomTangentScene2);
    EXPECT_FALSE(w.tangentTool.FGeomTangentScene3);
    EXPECT_EQ(w.tangentTool.FGeomMessage, QStringLiteral("That''t too many!"));
    // Ctrl-click on an empty place changes nothing and rebuilds nothing.
    const int generation = w.tangentTool.FTangentToolGeneration;
    // The nearest outline is over 100 mm away from (200, 200), so the click hits no shape.
    ctrlClickAt(w, {200, 200});
    EXPECT_EQ(w.tangentTool.FTangentToolGeneration, generation);
    EXPECT_EQ(w.tangentTool.FGeomMessage, QStringLiteral("That''t too many!"));
}

TEST(TangentToolWindow, AnAlmostRoundEllipseIsNoCircle) {
    TemporaryHome home;
    TfrmKorv w;
    fixView(w);
    // Height and width differ by 0.01 here and by 0.0005 in the next shape. The first is refused
    // and the second accepted, so the limit for roundness lies somewhere between these two values.
    TKV_Path* oval = addCircle(w, {0, 0}, 20.0f, true, 20.01f);
    TKV_Path* round = addCircle(w, {40, 0}, 20.0f, true, 20.0005f);
    addCircle(w, {80, 0}, 20.0f, true);
    w.ui.chkTangentCircleMode->setChecked(true);
    // Switching on drops the unsuitable shape from the selection instead of refusing to start.
    // That leaves two of the three selected shapes, which is why the scene for two is expected.
    EXPECT_FALSE(oval->FSelected);
    EXPECT_TRUE(round->FSelected);
    EXPECT_TRUE(w.tangentTool.FGeomTangentScene2);
}

TEST(TangentToolWindow, ArcAndSymmetryNeedTwoCircles) {
    TemporaryHome home;
    TfrmKorv w;
    fixView(w);
    addCircle(w, {0, 0}, 20, true);
    TKV_Path* l = addLine(w, {-30, 30}, {60, 30}, true);
    // Both options are checked before any scene exists, so the test shows that they are read when
    // the scene is built and held back there because one of the shapes is a line.
    w.ui.chkTG_ArcMode->setChecked(true);
    w.ui.chkTG_SymmetryMode->setChecked(true);
    w.ui.chkTangentCircleMode->setChecked(true);
    ASSERT_TRUE(w.tangentTool.FGeomTangentScene2);
    EXPECT_FALSE(w.ui.chkTG_ArcMode->isEnabled());
    EXPECT_FALSE(w.ui.chkTG_SymmetryMode->isEnabled());
    EXPECT_FALSE(w.tangentTool.FGeomTangentScene2->FHighlightArc);
    EXPECT_FALSE(w.tangentTool.FGeomTangentScene2->FIsSymmetryMode);
    // With two circles both options reach the scene.
    l->SetSelected(false);
    addCircle(w, {40, 0}, 20, true);
    // The selection was changed directly on the shapes, not by a click, so the rebuild is asked
    // for by hand. The line is now unselected and the two circles are what counts.
    w.setupTangentScene();
    EXPECT_TRUE(w.ui.chkTG_ArcMode->isEnabled());
    // Nobody checked the boxes again: their state survived while they were disabled, and it takes
    // effect as soon as two circles are selected.
    EXPECT_TRUE(w.tangentTool.FGeomTangentScene2->FHighlightArc);
    EXPECT_TRUE(w.tangentTool.FGeomTangentScene2->FIsSymmetryMode);
}

TEST(TangentToolWindow, OptionsReachTheScene) {
    TemporaryHome home;
    TfrmKorv w;
    fixView(w);
    addCircle(w, {0, 0}, 20, true);
    addCircle(w, {40, 0}, 20, true);
    w.ui.chkTangentCircleMode->setChecked(true);
    ASSERT_TRUE(w.tangentTool.FGeomTangentScene2);
    EXPECT_EQ(w.tangentTool.FGeomTangentScene2->Mode(), uGeomTangentCommon::gmTangentCircle);
    EXPECT_EQ(w.tangentTool.FGeomTangentScene2->CircleFilter(), uGeomTangentCommon::tcfAll);
    EXPECT_FLOAT_EQ(w.tangentTool.FGeomTangentScene2->FHighlightThicknessScale, 1.6f);
    w.ui.rbTG_CircumscribedCircles->setChecked(true);
    // The scene is read through w.tangentTool after each change instead of through a saved
    // pointer, because changing an option may replace the object.
    EXPECT_EQ(w.tangentTool.FGeomTangentScene2->CircleFilter(), uGeomTangentCommon::tcfExternalOnly);
    w.ui.rbTG_InscribedCircles->setChecked(true);
    EXPECT_EQ(w.tangentTool.FGeomTangentScene2->CircleFilter(), uGeomTangentCommon::tcfInternalOnly);
    w.ui.rbTG_CommonTangent->setChecked(true);
    EXPECT_EQ(w.tangentTool.FGeomTangentScene2->Mode(), uGeomTangentCommon::gmCommonTangent);
    EXPECT_FALSE(w.ui.LayoutTangentCircle2->isVisibleTo(&w));
    // While the mode buttons are being set by the program nothing is rebuilt.
    auto* before = w.tangentTool.FGeomTangentScene2.get();
    // Stands in for the program setting the buttons itself. The flag must be cleared again
    // afterwards, or the fixed diameter below would not reach the scene either.
    w.tangentTool.FGeomEditing = true;
    w.ui.rbTG_TangentCircle->setChecked(true);
    EXPECT_EQ(w.tangentTool.FGeomTangentScene2.get(), before);
    w.tangentTool.FGeomEditing = false;
    // The fixed diameter box: 30 gives a radius of 15.
    auto* fixed = w.ui.tabConTop->findChild<QAbstractButton*>(QStringLiteral("chkEllipseXlen"));
    ASSERT_TRUE(fixed);
    // The value is entered before the box is checked, so 30 is already there when checking it
    // updates the scene. The box holds a diameter and the scene a radius: 30 / 2 = 15.
    w.ui.nbEllipseXlen1->setValue(30.0);
    fixed->setChecked(true);
    ASSERT_TRUE(w.tangentTool.FGeomTangentScene2);
    EXPECT_TRUE(w.tangentTool.FGeomTangentScene2->FUseFixedRadius);
    EXPECT_DOUBLE_EQ(w.tangentTool.FGeomTangentScene2->FFixedRadius, 15.0);
}

TEST(TangentToolWindow, ReleaseInSymmetryModeMakesTwoCirclesInOneUndoStep) {
    TemporaryHome home;
    TfrmKorv w;
    fixView(w);
    addCircle(w, {0, 0}, 20, true);
    addCircle(w, {40, 0}, 20, true);
    // A line through the mouse point crosses whatever circle passes there.
    addLine(w, {20, -100}, {20, 100}, false);
    w.ui.chkTG_SymmetryMode->setChecked(true);
    w.ui.chkTangentCircleMode->setChecked(true);
    ASSERT_TRUE(w.tangentTool.FGeomTangentScene2);
    const TPointF at = w.canvas.view().realToScreen({20, 15});
    // The move is what picks a solution; the release then draws the one picked. Asserting that it
    // is valid keeps a missing pick from showing up later as a wrong shape count.
    w.pboxMouseMove(Qt::NoModifier, at.X, at.Y);
    ASSERT_TRUE(w.tangentTool.FGeomTangentScene2->CircleSol().Valid);
    // Both counts are taken after the move and before the press, so the differences checked below
    // come from the click alone.
    const int undo = w.editing.FUndoHistory.undoDepth();
    const int records = w.project.FIntersections->count();
    w.pboxMouseDown(Qt::LeftButton, Qt::NoModifier, at.X, at.Y);
    w.pboxMouseUp(Qt::LeftButton, Qt::NoModifier, at.X, at.Y);
    ASSERT_EQ(w.project.PathList->count(), 5);
    // Three shapes were there before, at indexes 0 to 2, so the new circles are at 3 and 4. They
    // take over the selection from the circles they were built on.
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(w.project.PathList->items(i)->FShapeType, ShapeTypes::Ellipse);
        EXPECT_TRUE(w.project.PathList->items(i)->FSelected);
    }
    EXPECT_FALSE(w.project.PathList->items(0)->FSelected);
    // Both given centres lie on y = 0, so the second circle is the first one mirrored in the x
    // axis: same distance, opposite sign of Y.
    EXPECT_NEAR(w.project.PathList->items(4)->GetCenter().Y, -w.project.PathList->items(3)->GetCenter().Y, 1e-3);
    EXPECT_GE(w.project.FIntersections->count(), records + 2) << "both new circles cross the line";
    // Two shapes are added but the depth grows by one, so a single undo takes back the pair.
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), undo + 1);
    EXPECT_TRUE(toolIsOff(w));
}

TEST(TangentToolWindow, ArcModeMakesAnArc) {
    TemporaryHome home;
    TfrmKorv w;
    fixView(w);
    addCircle(w, {0, 0}, 20, true);
    addCircle(w, {40, 0}, 20, true);
    w.ui.chkTG_ArcMode->setChecked(true);
    w.ui.chkTangentCircleMode->setChecked(true);
    const TPointF at = w.canvas.view().realToScreen({20, 15});
    w.pboxMouseMove(Qt::NoModifier, at.X, at.Y);
    // The result is copied out before the release, because finishing the tool frees the scene it
    // comes from.
    uGeomTangentCommon::TGeomResolvedResult expected;
    ASSERT_TRUE(w.tangentTool.FGeomTangentScene2->TryGetHighlightedResult(expected));
    w.tangentToolMouseUp(Qt::NoModifier, at.X, at.Y);
    ASSERT_EQ(w.project.PathList->count(), 3);
    TKV_Path* arc = w.project.PathList->items(2);
    EXPECT_EQ(arc->FShapeType, ShapeTypes::Arc);
    // The scene gives the sweep in radians and the shape stores degrees, so pi / 2 in the result
    // would be 90 in the shape.
    EXPECT_NEAR(arc->FSweepAngle, expected.TangentCircle.PreferredArc.SweepAngle * 180.0 / std::numbers::pi, 1e-3);
}

TEST(TangentToolWindow, AResultThatGivesNoShapeTakesNoStep) {
    TemporaryHome home;
    TfrmKorv w;
    fixView(w);
    addCircle(w, {0, 0}, 20, true);
    addCircle(w, {40, 0}, 20, true);
    // Saves the start state and then clears the change flag, so that a step or a flag set by the
    // calls below would be noticed.
    w.saveUndoSnapshot(QStringLiteral("test"));
    w.project.PathList->FIsChanged = false;
    w.ui.chkTG_ArcMode->setChecked(true);
    w.ui.chkTangentCircleMode->setChecked(true);
    const TPointF at = w.canvas.view().realToScreen({20, 15});
    w.pboxMouseMove(Qt::NoModifier, at.X, at.Y);
    uGeomTangentCommon::TGeomResolvedResult result;
    ASSERT_TRUE(w.tangentTool.FGeomTangentScene2->TryGetHighlightedResult(result));
    // The arc mode with no arc to draw.
    result.TangentCircle.PreferredArc.Valid = false;
    const int undo = w.editing.FUndoHistory.undoDepth();
    // Calls the handler directly with the altered copy, since the scene itself offered a valid
    // result a moment ago. A refused result must leave the list, the undo depth and the change
    // flag as they were.
    w.onTangentResolved(w.tangentTool.FGeomTangentScene2.get(), result);
    EXPECT_EQ(w.project.PathList->count(), 2);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), undo);
    EXPECT_FALSE(w.project.PathList->FIsChanged);
    // Three lines whose circle is no circle.
    addLine(w, {0, 30}, {10, 30}, true);
    // A default-constructed result carries no usable circle, and the sender is null. The expected
    // count of 3 is the two circles and the line added just above, and nothing from the handler.
    w.onTangentResolved3(nullptr, uGeomTangentTools3::TGeomResolvedTangentCircle{});
    EXPECT_EQ(w.project.PathList->count(), 3);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), undo);
}

TEST(TangentToolWindow, ThreeLinesGiveTheirIncircle) {
    TemporaryHome home;
    TfrmKorv w;
    fixView(w);
    addLine(w, {0, 0}, {10, 0}, true);
    addLine(w, {0, 0}, {0, 10}, true);
    addLine(w, {10, 0}, {0, 10}, true);
    w.ui.chkTangentCircleMode->setChecked(true);
    ASSERT_TRUE(w.tangentTool.FGeomTangentScene3);
    // A right triangle with legs of 10 has a hypotenuse of sqrt(200) = 14.142, so the inscribed
    // radius is (10 + 10 - 14.142) / 2 = 2.929. Its centre is r away from both axes, at (r, r),
    // where the mouse is placed. The new shape's width is then 5.858.
    const double r = (20.0 - std::sqrt(200.0)) / 2.0;
    const TPointF at = w.canvas.view().realToScreen({float(r), float(r)});
    // Three lines have four circles that touch them all, one inside the triangle and three
    // outside. Hovering over the inner centre picks the inscribed one.
    w.pboxMouseMove(Qt::NoModifier, at.X, at.Y);
    const int undo = w.editing.FUndoHistory.undoDepth();
    w.tangentToolMouseUp(Qt::NoModifier, at.X, at.Y);
    ASSERT_EQ(w.project.PathList->count(), 4);
    EXPECT_NEAR(w.project.PathList->items(3)->FWidth, 2.0 * r, 1e-3);
    EXPECT_TRUE(w.project.PathList->items(3)->FSelected);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), undo + 1);
    EXPECT_TRUE(toolIsOff(w));
}

TEST(TangentToolWindow, EveryWayOfSwitchingOffFreesTheScene) {
    TemporaryHome home;
    TfrmKorv w;
    fixView(w);
    addCircle(w, {0, 0}, 20, true);
    addCircle(w, {40, 0}, 20, true);
    // Works again for each way only if the one before left the switch unchecked: setChecked(true)
    // on a checked box emits no signal and would build nothing. The ASSERT inside returns from the
    // lambda, not from the test.
    auto on = [&] {
        w.ui.chkTangentCircleMode->setChecked(true);
        ASSERT_TRUE(w.tangentTool.FGeomTangentScene2);
    };
    on();
    w.ui.chkTangentCircleMode->setChecked(false);
    EXPECT_TRUE(toolIsOff(w)) << "unchecking";
    on();
    w.ui.spdTG_Close->click();
    EXPECT_TRUE(toolIsOff(w)) << "the close button";
    on();
    w.chooseTool(TToolKind::Line, w.toolButton(TToolKind::Line));
    EXPECT_TRUE(toolIsOff(w)) << "a tool button";
    on();
    int key = Qt::Key_Escape;
    QChar ch;
    w.FormKeyDown(key, ch, Qt::NoModifier);
    EXPECT_FALSE(w.tangentTool.FGeomTangentScene2) << "Escape";
    EXPECT_FALSE(w.ui.chkTangentCircleMode->isChecked());
}

TEST(TangentToolWindow, TheActionOpensAFreshTool) {
    TemporaryHome home;
    TfrmKorv w;
    fixView(w);
    addCircle(w, {0, 0}, 20, true);
    addCircle(w, {40, 0}, 20, true);
    QAction* a = w.action("actDrawCommonTangent");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
    EXPECT_TRUE(w.toolIsDown(TToolKind::Circle));
    EXPECT_TRUE(w.ui.chkTangentCircleMode->isChecked());
    EXPECT_TRUE(w.ui.LayoutTangent->isVisibleTo(&w));
    ASSERT_TRUE(w.tangentTool.FGeomTangentScene2);
    const int generation = w.tangentTool.FTangentToolGeneration;
    a->trigger();
    // Closing and building each raise the counter, so a fresh start adds at least 2. If it was 5,
    // it must now be 7 or more; 6 would mean that one of the two did not happen.
    EXPECT_GT(w.tangentTool.FTangentToolGeneration, generation + 1) << "closed, then built again";
    EXPECT_TRUE(w.tangentTool.FGeomTangentScene2);
}

TEST(TangentToolWindow, ThePanelIsDraggedWithTheLeftButtonOnly) {
    TemporaryHome home;
    TfrmKorv w;
    w.resize(1200, 800);
    w.ui.chkTangentCircleMode->setChecked(true);
    QWidget* panel = w.ui.LayoutTangent;
    // A known start makes the drag easy to follow: grabbed at (20, 10) inside the panel and moved
    // to (50, 30), the pointer travels by (30, 20), so the panel goes from (100, 100) to (130,
    // 120).
    panel->move(100, 100);
    // p is in the panel's own coordinates, and the global position is worked out from where the
    // panel is at that moment. sendEvent delivers at once, so the state can be checked on the next
    // line. For a move, b is ignored.
    auto send = [&](QEvent::Type type, Qt::MouseButton b, QPointF p) {
        // Moves while dragging carry the held button (moves without one are not delivered).
        QMouseEvent e(type, p, panel->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : b,
                      type == QEvent::MouseMove ? Qt::LeftButton : b, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &e);
    };
    send(QEvent::MouseButtonPress, Qt::RightButton, {20, 10});
    EXPECT_FALSE(w.tangentTool.FLayoutTG_Dragging);
    send(QEvent::MouseButtonPress, Qt::LeftButton, {20, 10});
    EXPECT_TRUE(w.tangentTool.FLayoutTG_Dragging);
    send(QEvent::MouseMove, Qt::NoButton, {50, 30});
    EXPECT_EQ(panel->pos(), QPoint(130, 120)) << "the grab point stays under the cursor";
    // The drag ends here without a button release, so that a panel the pointer has left does not
    // follow it when it comes back.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel, &leave);
    EXPECT_FALSE(w.tangentTool.FLayoutTG_Dragging);
    send(QEvent::MouseMove, Qt::NoButton, {80, 80});
    EXPECT_EQ(panel->pos(), QPoint(130, 120)) << "the panel stays where it was last moved";
}

TEST(TangentToolWindow, TheCanvasPaintsTheScene) {
    TemporaryHome home;
    TfrmKorv w;
    fixView(w);
    addCircle(w, {0, 0}, 20, true);
    addCircle(w, {40, 0}, 20, true);
    w.ui.chkTangentCircleMode->setChecked(true);
    const TPointF at = w.canvas.view().realToScreen({20, 15});
    w.pboxMouseMove(Qt::NoModifier, at.X, at.Y);
    QImage img(400, 400, QImage::Format_ARGB32);
    // Filled with opaque black, so another colour at the tested pixel can come only from the
    // painting.
    img.fill(0xFF000000u);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&img);
        w.paintTangentScenes(p);
    }
    // The centre comes from the scene's own pick, so the test follows whatever circle the mouse
    // point selects. The comparison is exact, including full opacity.
    const TPointF dot = w.canvas.view().realToScreen(w.tangentTool.FGeomTangentScene2->CircleSol().Circle.Center);
    EXPECT_EQ(img.pixel(int(dot.X), int(dot.Y)), 0xFF2E7D32u) << "the pick's centre dot";
}

// The tool works on two circles when one of them leaves the drawing by undo,
// redo or the HTTP interface: the scene is rebuilt from what is left, so the
// next click draws nothing to the circle that is gone.
TEST(TangentToolWindow, ACircleThatLeavesTheDrawingLeavesTheSceneToo) {
    enum class Removal { Undo, Redo, HttpDelete };
    const struct {
        const char* name;
        Removal how;
    } cases[] = {{"undo", Removal::Undo}, {"redo", Removal::Redo}, {"HTTP delete", Removal::HttpDelete}};
    // Each case gets its own window and home folder, so the undo history of one cannot affect the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        TfrmKorv w;
        fixView(w);
        // A strap end: two rounded ends to join with a tangent arc, a stitch line beside them.
        addLine(w, {-20, 30}, {60, 30}, false);
        addCircle(w, {0, 0}, 20, true);
        // The snapshot between the two circles is the state that undo returns to: the line and the
        // first circle, without the second.
        w.saveUndoSnapshot(QStringLiteral("test"));
        TKV_Path* second = addCircle(w, {40, 0}, 20, true);
        // Keeps the number, not the pointer: the shape is destroyed when it leaves the list, and
        // undo may bring it back as another object with the same ID.
        const int secondId = second->FID;
        w.saveUndoSnapshot(QStringLiteral("test"));
        if (c.how == Removal::Redo) {
            // Removed and brought back, so that redo removes it again.
            int status = 0;
            w.routeMcpRequest("DELETE", "/shapes/" + std::to_string(secondId), "", status);
            ASSERT_EQ(status, 200);
            w.actUndoExecute();
            ASSERT_EQ(w.project.PathList->count(), 3);
            // Both circles are selected again before the tool is switched on, as the scene for two
            // needs them and the restored shapes need not carry the selection. The line is left
            // out by its shape type.
            for (TKV_Path* s : *w.project.PathList)
                if (s->FShapeType == ShapeTypes::Ellipse) s->SetSelected(true);
        }
        w.ui.chkTangentCircleMode->setChecked(true);
        ASSERT_TRUE(w.tangentTool.FGeomTangentScene2);

        switch (c.how) {
        case Removal::Undo: w.actUndoExecute(); break;
        case Removal::Redo: w.actRedoExecute(); break;
        case Removal::HttpDelete: {
            int status = 0;
            w.routeMcpRequest("DELETE", "/shapes/" + std::to_string(secondId), "", status);
            ASSERT_EQ(status, 200);
            break;
        }
        }
        // Lets queued events run first, so a rebuild that is put off to the event loop is finished
        // before the scene is checked.
        QCoreApplication::processEvents();
        ASSERT_EQ(w.project.PathList->findShapeByID(secondId), nullptr);
        EXPECT_TRUE(w.isTangentCircleMode()) << "the tool stays on";
        EXPECT_FALSE(w.tangentTool.FGeomTangentScene2);
        // The hint counts what is left: the remaining circle when it is still selected.
        int selectedCircles = 0;
        for (TKV_Path* s : *w.project.PathList)
            if (s->FShapeType == ShapeTypes::Ellipse && s->FSelected) ++selectedCircles;
        ASSERT_LE(selectedCircles, 1);
        // One circle still selected gives the hint, none gives an empty text. Both are accepted,
        // because whether the selection survives depends on how the shape was removed.
        EXPECT_EQ(w.tangentTool.FGeomMessage, selectedCircles == 1 ? QStringLiteral("Select one more") : QString());

        const int shapes = w.project.PathList->count();
        // The same point gives a valid pick between these two circles in the tests above, so a
        // scene still holding the removed circle would draw a shape here and raise the count.
        const TPointF at = w.canvas.view().realToScreen({20, 15});
        w.pboxMouseMove(Qt::NoModifier, at.X, at.Y);
        w.pboxMouseDown(Qt::LeftButton, Qt::NoModifier, at.X, at.Y);
        w.pboxMouseUp(Qt::LeftButton, Qt::NoModifier, at.X, at.Y);
        EXPECT_EQ(w.project.PathList->count(), shapes) << "no tangent to a circle that is gone";
    }
}
