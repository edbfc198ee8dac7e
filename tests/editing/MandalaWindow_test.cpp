// Mandala mode in the main window, offscreen with HOME in a temporary folder:
// the tab's defaults and guide circles, the switch and the tool buttons it
// turns off, lines and circles drawn with the mouse in mandala mode, a
// dragged member taking its group along, mirroring, the intersection
// buttons, the picked member's mandala and Q.
#include "mainwindow/fKV_CAD_Main.h"

#include "EditingFixtures.h"
#include "common/TestSupport.h"
#include "editing/uCanvasToolState.h"
#include "widgets/fNumberBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <set>

using namespace editing_test;

namespace {

// Fixes the view so that test coordinates turn into pixels by simple arithmetic: 10 pixels per
// unit and no offset put (40, 40) at pixel (400, 400). The tests below pick their points for this
// mapping, so a change of scale here moves every click and also the pixels read in
// GuidesArePainted.
void prepare(TfrmKorv& w) {
    w.canvas.FScale = {10.0f, 10.0f};
    w.canvas.FOffset = {0.0f, 0.0f};
    w.canvas.FShowGrid = false;
    w.resize(1400, 900);
}

// Sends one mouse event straight to the drawing area. sendEvent is synchronous, so the handlers
// have run when this returns and a test can check state at once. Qt wants the button that changed
// in button and those held after the event in buttons: a left press has the left button in both, a
// release has it only in button, and a move has none in button.
void mouse(TfrmKorv& w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, at, w.ui.pbox->mapToGlobal(at), button, buttons, mods);
    QCoreApplication::sendEvent(w.ui.pbox, &e);
}

// Clicks at a point given in drawing coordinates. The point is converted with the view of this
// moment, so a click still lands correctly after a tool has moved or zoomed the view. The move
// without a button comes first, as a real pointer arrives before it presses.
void click(TfrmKorv& w, TPointF real) {
    const TPointF s = w.canvas.view().realToScreen(real);
    const QPointF at(s.X, s.Y);
    mouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Drags with the left button between two points in drawing coordinates. Both ends are converted
// before the first event, so nothing the drag does to the view can shift its target.
void drag(TfrmKorv& w, TPointF fromReal, TPointF toReal) {
    const TPointF a = w.canvas.view().realToScreen(fromReal), b = w.canvas.view().realToScreen(toReal);
    const QPointF from(a.X, a.Y), to(b.X, b.Y);
    mouse(w, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A hand's first move is small: the drag is decided where it starts.
    const QPointF dir = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
    // Two pixels along the drag's direction. The divisor used for the direction is at least 1, so
    // a drag of no length gives a zero step instead of a division by zero.
    mouse(w, QEvent::MouseMove, from + dir * 2.0, Qt::NoButton, Qt::LeftButton);
    // Five equal steps. At i = 5 the factor is 1, so the last move lies exactly on the target and
    // the release adds no further movement.
    for (int i = 1; i <= 5; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * (i / 5.0), Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Types one key into the drawing area as a press and a release. The events go directly to the
// widget, so the window needs neither focus nor to be shown.
void key(TfrmKorv& w, int k, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w.ui.pbox, &down);
    QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w.ui.pbox, &up);
}

// Presses a tool button found by its object name. The enabled check matters because click() on a
// disabled button does nothing, and the test would then fail later for a less obvious reason. A
// failed ASSERT leaves only this helper; the calling test goes on.
void pressTool(TfrmKorv& w, const char* name) {
    auto* b = w.findChild<QToolButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name;
    b->click();
}

// Collects the distinct group ids in the document, so the size of the set is the number of mandala
// groups. Shapes outside a group have no positive id and are passed over.
std::set<int> mandalaIds(const TfrmKorv& w) {
    std::set<int> ids;
    for (const TKV_Path* s : *w.project.PathList)
        if (s->FMandalaID > 0) ids.insert(s->FMandalaID);
    return ids;
}

} // namespace

TEST(MandalaWindow, TabDefaultsAndGuideCircles) {
    TemporaryHome home;
    TfrmKorv w;
    ASSERT_NE(w.ui.swMandalaMode, nullptr);
    EXPECT_FALSE(w.mandala.FIsMandalaMode);
    EXPECT_FALSE(w.mandala.FSkipMandalaIntersections);
    EXPECT_EQ(w.mandalaNumSections(), 6);
    EXPECT_EQ(w.mandalaRotation(), 0.0f);
    // With relative diameters each number of the template is added to the sum so far: 5, 5+10=15,
    // 15+10=25, 25+15=40, 40+20=60, 60+30=90.
    EXPECT_EQ(w.mandala.FMandala_Circle_Guides, (std::vector<float>{5, 15, 25, 40, 60, 90}));
    // Unchecking has to evaluate the template again at once; the same numbers then stand as they
    // are, without the running sum.
    w.ui.chkMandala_RelativeDiameter->setChecked(false);
    EXPECT_EQ(w.mandala.FMandala_Circle_Guides, (std::vector<float>{5, 10, 10, 15, 20, 30}));
    w.ui.nbMandala_circle_factor->setValue(2.0);
    EXPECT_EQ(w.mandala.FMandala_Circle_Factor, 2.0f);
    // Relative diameters are still off here, so 4 and 8 stay; summed they would be 4 and 12.
    w.ui.edMandala_circle_template->setText(QStringLiteral("4,8"));
    EXPECT_EQ(w.mandala.FMandala_Circle_Guides, (std::vector<float>{4, 8}));
    w.ui.chkMandala_NoIntersectionCalc->setChecked(true);
    EXPECT_TRUE(w.mandala.FSkipMandalaIntersections);
}

TEST(MandalaWindow, ToolSwitchesTheModeOnAndTurnsToolsOff) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.mandala.FLastMandalaCenter = {5000, 5000};  // out of sight: the first use centres the view on it
    pressTool(w, "sbMandala");
    EXPECT_TRUE(w.mandala.FIsMandalaMode);
    EXPECT_TRUE(w.ui.swMandalaMode->isChecked());
    // prepare() had set 10, so the 3 proves that the view was changed by switching the mode on.
    EXPECT_EQ(w.canvas.FScale.X, 3.0f);
    const TPointF c = w.canvas.view().realToScreen({5000, 5000});
    EXPECT_NEAR(c.X, w.ui.pbox->width() / 2.0, 0.5);
    // The window is never shown in this test, so isVisible() would be false; isVisibleTo() asks
    // whether the tab would show if the window did.
    EXPECT_TRUE(w.ui.tabRight->isVisibleTo(&w));
    EXPECT_EQ(w.ui.tabRight->currentWidget()->objectName(), QStringLiteral("tabTop_Mandara"));
    for (const TToolKind t : w.mandala.FToolsOffInMandala) EXPECT_FALSE(w.toolButton(t)->isEnabled());
    // A copy taken while the mode is on, so that the check after Q covers the same tools whatever
    // happens to the member list.
    const std::vector<TToolKind> off = w.mandala.FToolsOffInMandala;
    // Q switches it off again; the buttons come back, the select tool is down.
    key(w, Qt::Key_Q, QStringLiteral("q"));
    EXPECT_FALSE(w.mandala.FIsMandalaMode);
    EXPECT_FALSE(w.ui.swMandalaMode->isChecked());
    for (const TToolKind t : off) EXPECT_TRUE(w.toolButton(t)->isEnabled());
    EXPECT_TRUE(w.ui.sbSelect->isChecked());
    // A second Q has to switch the mode on again: the key toggles in both directions.
    key(w, Qt::Key_Q, QStringLiteral("q"));
    EXPECT_TRUE(w.mandala.FIsMandalaMode);
}

TEST(MandalaWindow, LineToolDrawsAGroupWithOneUndoStep) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.mandala.FLastMandalaCenter = {40, 40};
    w.ui.swMandalaMode->setChecked(true);
    pressTool(w, "sbLine");
    // Read after the mode and the tool are set, so that the difference counts only what the two
    // clicks record.
    const int undo = w.editing.FUndoHistory.undoDepth();
    click(w, {50, 45});
    click(w, {60, 45});
    // The number of sections is left at its default of 6, so one drawn line becomes six.
    ASSERT_EQ(w.project.PathList->count(), 6);
    EXPECT_EQ(mandalaIds(w).size(), 1u);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), undo + 1);
    // Only the line the user drew may be selected, not its five copies.
    int selected = 0;
    for (const TKV_Path* s : *w.project.PathList) selected += s->FSelected ? 1 : 0;
    EXPECT_EQ(selected, 1);
    // Undo takes the whole group away.
    w.action("actUndo")->trigger();
    EXPECT_EQ(w.project.PathList->count(), 0);
}

TEST(MandalaWindow, CircleAtTheCentreBecomesArcs) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.mandala.FLastMandalaCenter = {40, 40};
    w.ui.swMandalaMode->setChecked(true);
    w.ui.nbMandala_NumSections->setValue(8);
    pressTool(w, "sbCircle");
    click(w, {40, 40});
    // The first click lies exactly on the mandala centre, which is what turns the circle into
    // arcs. Eight sections share the full turn, so each arc sweeps 360 / 8 = 45 degrees.
    click(w, {45, 45});
    ASSERT_EQ(w.project.PathList->count(), 8);
    for (const TKV_Path* s : *w.project.PathList) {
        EXPECT_EQ(s->FShapeType, ShapeTypes::Arc);
        EXPECT_NEAR(s->FSweepAngle, 45.0f, 1e-3);
    }
}

TEST(MandalaWindow, DraggedMemberTakesItsGroupAlong) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.mandala.FLastMandalaCenter = {40, 40};
    w.ui.swMandalaMode->setChecked(true);
    w.ui.nbMandala_NumSections->setValue(4);
    const auto lines = w.addMandalaLine({50, 42}, {60, 42}, true, 0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, true);
    ASSERT_EQ(lines.size(), 4u);
    pressTool(w, "sbSelect");
    // The midpoint of the line from (50, 42) to (60, 42), away from both ends, so that the click
    // picks the line itself.
    click(w, {55, 42});
    ASSERT_TRUE(lines[0]->FSelected);
    // Moves the line by 5 in Y, so its start goes from (50, 42) to (50, 47).
    drag(w, {55, 42}, {55, 47});
    EXPECT_NEAR(lines[0]->FStartPt.Y, 47.0f, 1e-3);
    // The member a quarter turn on moved by the movement turned a quarter turn.
    const TPointF turned = rotateByMandalaSections(4, 1, {40, 40}, {50, 47});
    // From the centre (40, 40) the moved start lies at (10, 7); a quarter turn makes that (-7,
    // 10), so the second member has to start at (33, 50).
    EXPECT_NEAR(lines[1]->FStartPt.X, turned.X, 1e-3);
    EXPECT_NEAR(lines[1]->FStartPt.Y, turned.Y, 1e-3);
}

TEST(MandalaWindow, PickingAMemberTakesItsMandala) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.mandala.FLastMandalaCenter = {30, 30};
    w.ui.swMandalaMode->setChecked(true);
    w.ui.nbMandala_NumSections->setValue(5);
    w.ui.nbMandala_Rotation->setValue(12);
    w.addMandalaLine({50, 31}, {60, 33}, false, 0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, true);
    // All three settings are now changed away from the group's own values. Without this the checks
    // at the end would pass even if picking a member took over nothing.
    w.mandala.FLastMandalaCenter = {0, 0};
    w.ui.nbMandala_NumSections->setValue(9);
    w.ui.nbMandala_Rotation->setValue(0);
    pressTool(w, "sbSelect");
    // The midpoint of the member drawn from (50, 31) to (60, 33).
    click(w, {55, 32});
    EXPECT_EQ(w.mandala.FLastMandalaCenter, TPointF(30, 30));
    EXPECT_EQ(w.mandalaNumSections(), 5);
    EXPECT_FLOAT_EQ(w.mandalaRotation(), 12.0f);
}

TEST(MandalaWindow, MirrorActionAddsAGroupWithOneUndoStep) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.ui.swMandalaMode->setChecked(true);
    const auto lines = w.addMandalaLine({10, 1}, {20, 3}, false, 0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, true);
    lines[0]->SetSelected(true);
    // The line was selected in code and not with the mouse, so the selection state is refreshed by
    // hand before the action's enabled state is read.
    w.updateSelectionInfo();
    QAction* mirror = w.action("actMirrorMandalaItem");
    ASSERT_TRUE(mirror->isEnabled());
    const int undo = w.editing.FUndoHistory.undoDepth();
    mirror->trigger();
    // Six members of the first group and six of the mirrored one.
    EXPECT_EQ(w.project.PathList->count(), 12);
    EXPECT_EQ(mandalaIds(w).size(), 2u);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), undo + 1);
}

TEST(MandalaWindow, IntersectionButtons) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.ui.swMandalaMode->setChecked(true);
    w.ui.nbMandala_NumSections->setValue(4);
    // The size given is the diameter, so the ring has radius 10. The line added below runs from
    // about 2.2 to about 30 units from the ring's centre and so crosses it once.
    auto ring = circle({0, 0}, 20, w.project.PathList->getNextID());
    TKV_Path* c = w.project.PathList->items(w.project.PathList->add(std::move(ring), 0));
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, c);
    // Set before the line is added: the new members then get no records, and the button alone has
    // to find the crossings.
    w.ui.chkMandala_NoIntersectionCalc->setChecked(true);
    w.addMandalaLine({2, 1}, {30, 2}, false, 0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, true);
    EXPECT_EQ(w.project.FIntersections->count(), 0);
    w.ui.btnMandala_CalcIntersections->click();
    const int records = w.project.FIntersections->count();
    // One crossing of the ring for each of the four members is the least there can be.
    EXPECT_GE(records, 4);
    w.ui.btnMandala_ClearIntersections->click();
    EXPECT_EQ(w.project.FIntersections->count(), 0);
}

TEST(MandalaWindow, CentreFollowsTheMouseUntilTheNextClick) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.ui.swMandalaMode->setChecked(true);
    w.ui.btnSetNewMandalaCenter->click();
    // The button only arms the mode; the centre is settled by the next click, which also ends the
    // mode.
    EXPECT_TRUE(w.mandala.FIsMandalaCenterChangeMode);
    click(w, {12, 7});
    EXPECT_FALSE(w.mandala.FIsMandalaCenterChangeMode);
    EXPECT_EQ(w.mandala.FLastMandalaCenter, TPointF(12, 7));
    // The click that places the centre must not reach a drawing tool as well.
    EXPECT_EQ(w.project.PathList->count(), 0);
}

TEST(MandalaWindow, GuidesArePainted) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.mandala.FLastMandalaCenter = {20, 20};
    w.ui.swMandalaMode->setChecked(true);
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter p(&image);
        w.drawMandalaGuides(p);
    }
    // A section line runs right from the centre (200, 200); the first guide circle has radius 50 px.
    EXPECT_NE(image.pixel(300, 200), qRgb(0, 0, 0));
    EXPECT_NE(image.pixel(250, 200), qRgb(0, 0, 0));
    // This point is (60, 30) pixels from the centre: about 67 away, between the circles of 50 and
    // 150 pixels, and at about 27 degrees, between the section lines at 0 and 60.
    EXPECT_EQ(image.pixel(260, 230), qRgb(0, 0, 0));
}

TEST(MandalaWindow, RotatingAMemberKeepsOneSetOfRecords) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.ui.swMandalaMode->setChecked(true);
    w.ui.nbMandala_NumSections->setValue(4);
    auto ring = circle({0, 0}, 20, w.project.PathList->getNextID());
    TKV_Path* c = w.project.PathList->items(w.project.PathList->add(std::move(ring), 0));
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, c);
    const auto lines = w.addMandalaLine({2, 1}, {30, 2}, false, 0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, true);
    lines[0]->SetSelected(true);
    w.updateSelectionInfo();
    QAction* rotate = w.action("actRotateCW5Deg");
    ASSERT_TRUE(rotate && rotate->isEnabled());
    rotate->trigger();
    // Taken before the button calculates everything anew. If the rotation left old records behind
    // or added some twice, this count would differ from the fresh one.
    const int afterRotation = w.project.FIntersections->count();
    w.ui.btnMandala_CalcIntersections->click();
    EXPECT_EQ(afterRotation, w.project.FIntersections->count()) << "no record twice";
    // Keeps the comparison above from passing with no records on both sides.
    EXPECT_GE(afterRotation, 4);
}

// Checks nothing: it saves pictures of the window and the tab for a person to look at, and is
// skipped unless the variable names a folder.
TEST(MandalaWindow, GrabTheTabForViewing) {
    const QByteArray target = qgetenv("KORVEL_GRAB_DIR");
    if (target.isEmpty()) GTEST_SKIP() << "set KORVEL_GRAB_DIR to look at the tab";
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.show();
    w.ui.swMandalaMode->setChecked(true);
    pressTool(w, "sbMandala");
    // Lets pending layout and paint events run, so that the pictures show the finished state.
    QCoreApplication::processEvents();
    w.grab().save(QString::fromLocal8Bit(target) + QStringLiteral("/mandala_window.png"));
    w.ui.tabRight->grab().save(QString::fromLocal8Bit(target) + QStringLiteral("/mandala_tab.png"));
}

// Draws with each tool by its own number of clicks and expects one undo step, whatever number of
// groups results. A rectangle has 4 edges, each a group of 6 copies, which makes 24 shapes in 4
// groups. The second circle case spans 3 by 3 and stays one whole shape per section, while 4 by 2
// is a true ellipse and is split.
TEST(MandalaWindow, RectangleBezierArcAndEllipseToolsMakeGroups) {
    struct Case {
        const char* tool;
        std::vector<TPointF> clicks;
        int shapes;
        size_t groups;
        QString type;
    };
    const Case cases[] = {
        {"sbRect", {{50, 42}, {60, 48}}, 24, 4, ShapeTypes::Line},
        {"sbBezier", {{50, 42}, {52, 48}, {56, 48}, {60, 42}}, 6, 1, ShapeTypes::Bezier},
        {"sbArc", {{50, 42}, {60, 42}, {55, 46}}, 6, 1, ShapeTypes::Arc},
        {"sbCircle", {{60, 45}, {64, 47}}, 24, 4, ShapeTypes::Bezier},  // an ellipse: four quarters
        {"sbCircle", {{60, 45}, {63, 48}}, 6, 1, ShapeTypes::Ellipse},
    };
    for (const Case& t : cases) {
        // Each case gets a new home folder and window, so settings, shapes and undo steps of one
        // tool cannot reach the next.
        TemporaryHome home;
        TfrmKorv w;
        prepare(w);
        w.mandala.FLastMandalaCenter = {40, 40};
        w.ui.swMandalaMode->setChecked(true);
        pressTool(w, t.tool);
        const int undo = w.editing.FUndoHistory.undoDepth();
        for (TPointF p : t.clicks) click(w, p);
        EXPECT_EQ(w.project.PathList->count(), t.shapes) << t.tool;
        EXPECT_EQ(mandalaIds(w).size(), t.groups) << t.tool;
        for (const TKV_Path* s : *w.project.PathList) EXPECT_EQ(s->FShapeType, t.type) << t.tool;
        EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), undo + 1) << t.tool << ": one undo step";
        // A finished shape has to empty the collected clicks, or the next click would continue it
        // instead of starting a new one.
        EXPECT_TRUE(w.drawingClicks.Clicked_Points.empty()) << t.tool;
    }
}

TEST(MandalaWindow, OffsettingAMemberAddsOneLinePerSection) {
    TemporaryHome home;
    TfrmKorv w;
    prepare(w);
    w.mandala.FLastMandalaCenter = {40, 40};
    w.ui.swMandalaMode->setChecked(true);
    pressTool(w, "sbLine");
    click(w, {50, 45});
    click(w, {60, 45});
    ASSERT_EQ(w.project.PathList->count(), 6);
    pressTool(w, "sbOffset");
    ASSERT_TRUE(w.toolModes.FIsOffsetMode);
    // The distance is set before the click, since the click already commits the offset.
    w.ui.nbOffsetDist1->setValue(2);
    w.project.PathList->items(0)->SetSelected(true);
    const int undo = w.editing.FUndoHistory.undoDepth();
    // A click on empty canvas commits the offset on the mouse's side.
    click(w, {55, 70});
    // The six drawn lines stay and one offset line per section joins them, as a group of its own.
    EXPECT_EQ(w.project.PathList->count(), 12);
    EXPECT_EQ(mandalaIds(w).size(), 2u);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), undo + 1);
}
