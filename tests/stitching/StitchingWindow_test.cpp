// The main window's stitching, offscreen with HOME in a temporary folder: the
// stitch tool's clicks (route, iron steps, loop) with one undo step each, the
// change-thread command with its picker kept and cancelled, the toolbox and
// the irons file written at close, the simulator and the thread list painted
// on the canvas, and the simulator's switches.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/TestSupport.h"
#include "widgets/fNumberBox.h"
#include "stitching/fChangePrickingIron.h"
#include "stitching/fThreadPicker.h"
#include "stitching/uStitchSimulator.h"
#include "stitching/uStitchToolState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace {

// The id is set first because the shape is moved into the list on the next line and s is empty
// afterwards. The returned pointer does not own the shape; the list does. Crossings are computed
// here one path at a time, so lines that meet must both go through this helper for their common
// point to be found.
TKV_Path* addShape(TfrmKorv& w, std::unique_ptr<TKV_Path> s) {
    s->updateId(w.project.PathList->getNextID());
    TKV_Path* p = w.project.PathList->items(w.project.PathList->add(std::move(s), 0));
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, p);
    return p;
}

// The shape has no geometry yet: the caller gives it a line or an ellipse before handing it to
// addShape, which computes crossings from that geometry.
std::unique_ptr<TKV_Path> newShape() {
    return std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0);
}

TKV_Path* addLine(TfrmKorv& w, TPointF a, TPointF b) {
    auto s = newShape();
    s->drawLinePath(a, b);
    return addShape(w, std::move(s));
}

// A click of the stitch tool exactly on a drawing point (as a snapped click gives it).
void click(TfrmKorv& w, TPointF p, bool shift = false) {
    // The drawing point travels beside the screen point, with the flag saying that it counts, so a
    // click lands exactly on the coordinate and not on what the conversion to pixels and back
    // would give. Tests that click on a shape's body call stitchToolMouseUp themselves with false
    // and an empty point.
    w.stitchToolMouseUp(w.canvas.view().realToScreen(p), true, p, shift);
}

// The holes come in the order of the path list, which the tests read as the order of laying. The
// pointers are good only while the list keeps those shapes, so after an undo or a command that
// re-creates holes the tests call this again instead of using an older result.
std::vector<TKV_Path*> holes(const TfrmKorv& w) {
    std::vector<TKV_Path*> h;
    for (TKV_Path* s : *w.project.PathList)
        if (s->FShapeType == ShapeTypes::StitchHole) h.push_back(s);
    return h;
}

// Both directions of each neighbouring pair are checked, but not what the first hole has before it
// or the last one after it. With no hole or a single one the loop does not run and nothing is
// checked, so callers make sure of the count separately.
void expectLinkedInOrder(const std::vector<TKV_Path*>& h) {
    for (std::size_t i = 1; i < h.size(); ++i) {
        EXPECT_EQ(h[i]->FPrevStitchID, h[i - 1]->FID) << i;
        EXPECT_EQ(h[i - 1]->FNextStitchID, h[i]->FID) << i;
    }
}

// Makes the tree's blade-count item of a group the current iron.
void chooseIron(TfrmKorv& w, const QString& name, int blades) {
    // The match is on the shown text, for example "Diamond 4mm" and below it "Diamond 4mm(4)", so
    // the name has to be in the window's current language. The click handler is called directly
    // with the item, without a mouse event.
    for (int i = 0; i < w.ui.tvPrickingIrons->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = w.ui.tvPrickingIrons->topLevelItem(i);
        if (top->text(0) != name) continue;
        for (int k = 0; k < top->childCount(); ++k)
            if (top->child(k)->text(0) == name + QStringLiteral("(%1)").arg(blades)) {
                w.ClickedPrickingIron(top->child(k));
                return;
            }
    }
    // Reached when the group is missing and also when the group exists without that blade count.
    // The failure does not stop the test, which goes on with the iron chosen before.
    ADD_FAILURE() << "no iron " << name.toStdString() << " with " << blades;
}

// Round holes in a row with their entry points on y = 4.1 mm.
std::vector<TKV_Path*> addRoundHoleRow(TfrmKorv& w, int n, const QString& code) {
    // One iron object is shared by the whole row. Its type "R" and equal width and height make the
    // holes round, and the angle of 0 leaves nothing to turn.
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = QStringLiteral("R");
    iron->FWidth = 1.2f;
    iron->FHeight = 1.2f;
    iron->FAngle = 0.0f;
    std::vector<TKV_Path*> h;
    for (int i = 0; i < n; ++i) {
        // The holes stand 4 mm apart from x = 4: three of them lie at 4, 8 and 12 mm. They are
        // built directly and not through the stitch tool, so the tool's count and its last stitch
        // know nothing of them.
        auto s = std::make_unique<TKV_Path>(kPalletStitchingHole, 0xFFFFFFFFu, 1.0f, TStrokeDash::Dot, 0);
        s->createStichPath({4.0f + 4.0f * float(i), 4.55f}, false, iron, 0.0f, 0.0f);
        s->FThreadCode = code;
        h.push_back(addShape(w, std::move(s)));
    }
    // Linking takes a second pass because links are ids, and a hole gets its id only in addShape.
    // The first hole's previous link and the last hole's next link are left as they were created.
    for (std::size_t i = 1; i < h.size(); ++i) {
        h[i - 1]->FNextStitchID = h[i]->FID;
        h[i]->FPrevStitchID = h[i - 1]->FID;
    }
    return h;
}

// Calls the canvas's paint routine on an image, so the window need not be shown. Painting also
// refills w.paintCache, which is why some tests call this and ignore the image: the thread list's
// rows and hover are brought up to date here.
QImage paintCanvas(TfrmKorv& w, int width = 400, int height = 300) {
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Filling it makes whatever the canvas leaves unpainted a
    // known black, on which the colour checks rely.
    image.fill(Qt::black);
    QPainter p(&image);
    w.pboxPaint(p);
    return image;
}

// Looked up by object name, so the result is null if the button is renamed, and callers use it
// without a check.
QToolButton* leatherButton(TfrmKorv& w) { return w.findChild<QToolButton*>(QStringLiteral("sbLeatherSimulator")); }

// Does nothing unless the environment variable names a folder, so an ordinary run writes no
// pictures. When it is set, the folder is created if needed and a failed save counts as a test
// failure.
void saveIfAsked(const QImage& image, const char* name) {
    const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name))));
}

} // namespace

// ---- The stitch tool ------------------------------------------------------------------------------------

TEST(StitchingWindow, TwoClicksAlongALineLayTheRouteAsOneUndoStep) {
    // The temporary home is declared before the window in every test. It is therefore in place
    // when the window starts, and since locals are destroyed in reverse order it outlives the
    // window as well.
    TemporaryHome home;
    TfrmKorv w;
    addLine(w, {10, 10}, {90, 10});
    // addLine asks for no undo step itself. The snapshot puts the drawing with its line into the
    // history, and the depth read after it is the base for counting the steps of the stitch.
    w.saveUndoSnapshot(QStringLiteral("test"));
    const int depth = w.editing.FUndoHistory.undoDepth();
    // Everything counted below rests on this start-up choice: an iron of type "D" with a pitch of
    // 4 mm. The assertion stops the test here because the next lines dereference the pointer.
    ASSERT_TRUE(w.session.FSelectedPrickingIron);
    EXPECT_EQ(w.session.FSelectedPrickingIron->FBladeType, QStringLiteral("D"));
    EXPECT_FLOAT_EQ(w.session.FSelectedPrickingIron->FPitch, 4.0f);

    // Setting the flag turns the tool on without going through chooseTool and its buttons; the
    // reset then makes the next click the first of a stitch.
    w.stitchTool.FIsStitchTool = true;
    w.resetStitchTool();
    click(w, {10, 10});
    EXPECT_EQ(w.stitchTool.FStitchingCount, 1);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth) << "the first click lays nothing";
    click(w, {90, 10});

    const std::vector<TKV_Path*> h = holes(w);
    // 80 mm hold 20 gaps of 4 mm, and an open line has a hole at both ends, hence 21. The
    // assertion also protects h.back() below from an empty vector.
    ASSERT_EQ(h.size(), 21u) << "80 mm at a pitch of 4 mm";
    for (std::size_t i = 0; i < h.size(); ++i) {
        EXPECT_NEAR(h[i]->FCenter.X, 10.0f + 4.0f * float(i), 0.01f) << i;
        EXPECT_NEAR(h[i]->FCenter.Y, 10.0f, 0.01f) << i;
    }
    expectLinkedInOrder(h);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_EQ(w.stitchTool.FStitchingCount, 0) << "the tool starts over";
    // The count goes back to zero but the link to the last hole stays, because it belongs to what
    // the tool carries from one stitch to the next.
    EXPECT_EQ(w.stitchTool.FStitchLinks.LastStitchID, h.back()->FID);
    // Only the end of the label is compared, including its two trailing blanks, so the wording in
    // front of the number can change without breaking the test.
    EXPECT_TRUE(w.ui.lblNumOfStitches->text().endsWith(QStringLiteral("21  ")));
    // One undo must remove all 21 holes together. The list is read again afterwards because the
    // pointers in h are no longer to be used after an undo.
    w.undoLastChange();
    EXPECT_TRUE(holes(w).empty());
}

// Escape, undo and the choice of another tool each drop a started stitch
// whole (its count, the iron's reach crossings, the route network) and keep
// what the tool carries from one stitch to the next.
TEST(StitchingWindow, AStartedStitchIsDroppedWholeByEscapeUndoAndAnotherTool) {
    // Drop is a plain function pointer, so the lambdas in the table cannot capture anything and
    // get the window as their argument.
    struct Case {
        const char* Name;
        void (*Drop)(TfrmKorv&);
        bool KeepsLinks;   // undo replaces the holes the links name
    };
    const Case cases[] = {
        {"Escape",
         [](TfrmKorv& w) {
             int key = Qt::Key_Escape;
             QChar ch;
             w.FormKeyDown(key, ch, Qt::NoModifier);
         },
         true},
        {"undo", [](TfrmKorv& w) { w.undoLastChange(); }, false},
        {"another tool", [](TfrmKorv& w) { w.chooseTool(TToolKind::Line, nullptr); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each way of dropping gets its own home and window, so nothing left by one case can
        // influence the next.
        TemporaryHome home;
        TfrmKorv w;
        // A strap's edge with a snap ring beside it, stitched with a one-blade iron.
        addLine(w, {10, 10}, {90, 10});
        // The ring has its centre at (50, 30) and a diameter of 12 mm, so it reaches from y = 24
        // to 36 and does not touch the line at y = 10.
        auto ring = newShape();
        ring->drawEllipsePath({50, 30}, 12, 12);
        addShape(w, std::move(ring));
        w.saveUndoSnapshot(QStringLiteral("test"));
        // Here the tool is chosen the way the window does it, so that the third case can change to
        // another tool through the same function.
        w.chooseTool(TToolKind::Stitch, nullptr);
        ASSERT_TRUE(w.stitchTool.FIsStitchTool);
        click(w, {10, 10});
        // The point is one pitch from the start, so this click is an iron step and lays two holes.
        // Unlike a click at the far end of the route, it leaves the stitch running, which is the
        // state the three cases have to drop.
        click(w, {14, 10});
        ASSERT_EQ(holes(w).size(), 2u);
        ASSERT_GT(w.stitchTool.FStitchingCount, 0);
        ASSERT_FALSE(w.stitchTool.FStitchIntersections.isEmpty()) << "the reach of the next step";
        // Both are copies taken before the drop, so they can be compared with what the tool holds
        // afterwards.
        const TStitchLinks links = w.stitchTool.FStitchLinks;
        const TPointF lastPos = w.stitchTool.FStitchRealLastPos;

        c.Drop(w);

        EXPECT_EQ(w.stitchTool.FStitchingCount, 0);
        EXPECT_TRUE(w.stitchTool.FStitchIntersections.isEmpty());
        EXPECT_TRUE(w.stitchTool.FVertexNetwork == nullptr);
        EXPECT_TRUE(w.stitchTool.FStitchRealLastPos.identicalTo(lastPos)) << "no reset touches the last position";
        if (c.KeepsLinks) {
            EXPECT_EQ(w.stitchTool.FStitchLinks.LastStitchID, links.LastStitchID);
        }
    }
}

TEST(StitchingWindow, IronStepsOfOneAndFourBlades) {
    TemporaryHome home;
    TfrmKorv w;
    addLine(w, {10, 10}, {90, 10});
    w.saveUndoSnapshot(QStringLiteral("test"));
    // Each iron step is to be an undo step of its own, so the depth is compared with this base
    // after each of the first clicks: one more after the click at 14, two more after the one at
    // 18.
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.stitchTool.FIsStitchTool = true;
    w.resetStitchTool();
    // One blade: the second click lays the start and one pitch on; then one per click.
    click(w, {10, 10});
    // With one blade the step stays at one hole although "Reduce 1 Blade" is on, as the check
    // further down shows; taking one away would leave a step of nothing. The next reach is 1 x 4
    // mm, from x = 10 to x = 14.
    EXPECT_EQ(w.stitchTool.FNextHoleCnt, 1);
    EXPECT_TRUE(w.isReachCrossingPoint({14, 10}));
    click(w, {14, 10});
    EXPECT_EQ(holes(w).size(), 2u);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    click(w, {18, 10});
    EXPECT_EQ(holes(w).size(), 3u);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 2);
    // A click that is neither a reach crossing nor on the route does nothing.
    click(w, {40, 30});
    // The stray click neither lays a hole nor drops the stitch: the count stays at 3, so the next
    // click could still go on from x = 18.
    EXPECT_EQ(holes(w).size(), 3u);
    EXPECT_EQ(w.stitchTool.FStitchingCount, 3);
    expectLinkedInOrder(holes(w));

    // Four blades with "Reduce 1 Blade", from the line's other end: four,
    // then three new ones (the first blade goes into the last hole).
    w.resetStitchTool();
    // The reset comes first, so the new iron begins a stitch of its own at the next click and does
    // not go on from the hole at x = 18.
    chooseIron(w, QStringLiteral("Diamond 4mm"), 4);
    EXPECT_EQ(w.FSelectedNumOfBlades, 4);
    ASSERT_TRUE(w.ui.chkReduceOneBlade->isChecked());
    click(w, {90, 10});
    // Four blades less the one that goes into the last hole make three new holes a step, a reach
    // of 3 x 4 = 12 mm. From x = 90 the crossing is therefore at 78.
    EXPECT_EQ(w.stitchTool.FNextHoleCnt, 3);
    ASSERT_TRUE(w.isReachCrossingPoint({78, 10}));
    click(w, {78, 10});
    // The first step has no earlier hole to put a blade into, so all four are new, at 90, 86, 82
    // and 78: three from before plus four make seven.
    EXPECT_EQ(holes(w).size(), 7u);
    ASSERT_TRUE(w.isReachCrossingPoint({66, 10}));
    click(w, {66, 10});
    // The second step adds 74, 70 and 66, which makes ten. Index 3 is the first hole of this
    // stitch, so index 9 is expected at 90 - 4 x 6 = 66.
    const std::vector<TKV_Path*> h = holes(w);
    ASSERT_EQ(h.size(), 10u);
    for (std::size_t i = 3; i < h.size(); ++i) EXPECT_NEAR(h[i]->FCenter.X, 90.0f - 4.0f * float(i - 3), 0.01f);
    // Only the seven holes of the second stitch are passed, since the first three form a chain of
    // their own. Whether anything joins the two chains is not checked here.
    expectLinkedInOrder({h.begin() + 3, h.end()});
    // Shift leaves the first position of a step out.
    ASSERT_TRUE(w.isReachCrossingPoint({54, 10}));
    // From 66 the full step would be 62, 58 and 54. With Shift the one at 62 is left out, so two
    // holes are added to the ten.
    click(w, {54, 10}, true);
    EXPECT_EQ(holes(w).size(), 12u);
}

TEST(StitchingWindow, TheStepPreviewDrawsTheReachCircleAndTheNextHoles) {
    TemporaryHome home;
    TfrmKorv w;
    addLine(w, {10, 10}, {30, 10});
    w.stitchTool.FIsStitchTool = true;
    w.resetStitchTool();
    click(w, {10, 10});
    // The preview follows the mouse, so a move is sent before painting. It is unsnapped and lies
    // on the line beyond the reach of one pitch.
    w.stitchToolMouseMove(w.canvas.view().realToScreen({20, 10}), false, {}, false);
    const QImage image = paintCanvas(w);
    saveIfAsked(image, "stitch_tool_preview.png");
    // The reach circle (green-yellow) crosses the line 4 mm on, 40 px right of the start.
    int circle = 0;
    // At 10 px per mm the start is at pixel (100, 100) and the circle has a radius of 40 px, so it
    // lies between 60 and 140 both ways. The searched square holds it whole with 10 px to spare.
    for (int y = 50; y < 150; ++y)
        for (int x = 50; x < 150; ++x) {
            // Green-yellow, however much the thin line is blended into the black.
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            // Black fails the first condition, grey and white fail the second because their green
            // does not exceed their red, and a pure green without red fails the third.
            if (c.green() > 60 && c.green() > c.red() + 15 && c.red() > 2 * c.blue()) ++circle;
        }
    // A circle of 40 px radius is about 250 px round. The low limit allows for pixels too faint to
    // pass the colour test or covered by the previewed holes.
    EXPECT_GT(circle, 30);
}

TEST(StitchingWindow, AClickOnACircleStitchesItRoundAndEndsTheTool) {
    TemporaryHome home;
    TfrmKorv w;
    auto c = newShape();
    c->drawEllipsePath({50, 50}, 40, 40);
    addShape(w, std::move(c));
    w.saveUndoSnapshot(QStringLiteral("test"));
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.stitchTool.FIsStitchTool = true;
    w.resetStitchTool();
    // On the body, away from the outline's start (its leftmost point).
    const TPointF body{70, 50};
    // The click is passed as unsnapped, with only the screen point to go by. That is what makes it
    // a click on the shape's body, which stitches the whole outline at once, where a snapped click
    // would have started a route.
    w.stitchToolMouseUp(w.canvas.view().realToScreen(body), false, {}, false);
    // Auto pitch on a circle of 40 mm at 4 mm: the hole count whose chord is nearest 4.
    EXPECT_EQ(holes(w).size(), 31u);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // The loop is complete with one click, so the tool switches itself off and the selection
    // button takes over. A route of two clicks leaves the tool on, as other tests use it for
    // several routes in a row.
    EXPECT_FALSE(w.stitchTool.FIsStitchTool);
    EXPECT_TRUE(w.ui.sbSelect->isChecked());
    EXPECT_EQ(w.stitchTool.FStitchingCount, 0);
}

TEST(StitchingWindow, StitchBetweenPointsLaysTheRouteOfTwoClicks) {
    TemporaryHome home;
    TfrmKorv w;
    addLine(w, {0, 0}, {40, 0});
    addLine(w, {40, 0}, {40, 40});
    w.stitchTool.FIsStitchTool = true;
    w.resetStitchTool();
    // The route has to turn the corner at (40, 0), where the two lines share an end point. Its
    // length is 40 + 40 = 80 mm, so 20 gaps and 21 holes, with the corner itself falling on the
    // tenth gap's end.
    w.stitchBetweenPoints({0, 0}, {40, 40});
    EXPECT_EQ(holes(w).size(), 21u);
    EXPECT_EQ(w.stitchTool.FStitchingCount, 0);
}

TEST(StitchingWindow, HolesOnSelectedLinesAreCountedAndDeleted) {
    TemporaryHome home;
    TfrmKorv w;
    QString shown;
    // The hook takes the place of the message box, which would wait for a user, and keeps the text
    // for the comparison.
    w.FStitchingDialogs.ShowMessage = [&shown](const QString& t) { shown = t; };
    TKV_Path* line = addLine(w, {10, 10}, {90, 10});
    w.stitchTool.FIsStitchTool = true;
    click(w, {10, 10});
    click(w, {90, 10});
    ASSERT_EQ(holes(w).size(), 21u);
    // Only the line is selected, not the holes. The commands have to find the holes by their lying
    // on it.
    line->SetSelected(true);
    w.actCountNumOfStitchingHolesOnSelectedPathsExecute();
    EXPECT_EQ(shown, QStringLiteral("Number of stitching holes: 21"));
    const int depth = w.editing.FUndoHistory.undoDepth();
    // Triggering the action also checks that it is connected to its command. The second time the
    // command is called directly, with the line still selected but its holes gone.
    w.action(QStringLiteral("actDeleteStitchingHolesOnSelectedPaths"))->trigger();
    EXPECT_TRUE(holes(w).empty());
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    w.actDeleteStitchingHolesOnSelectedPathsExecute();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1) << "nothing to delete, no step";
}

// ---- Changing the thread ----------------------------------------------------------------------------------

TEST(StitchingWindow, ChangingTheThreadOfSelectedHolesIsKeptOnOk) {
    TemporaryHome home;
    TfrmKorv w;
    const std::vector<TKV_Path*> h = addRoundHoleRow(w, 5, QString());
    h[1]->SetSelected(true);
    h[3]->SetSelected(true);
    w.saveUndoSnapshot(QStringLiteral("test"));
    const int depth = w.editing.FUndoHistory.undoDepth();
    bool openDuringExec = false;
    // The hook runs in place of the picker's modal loop. It plays the user on the live dialog and
    // returns the dialog's result, which tells the command whether to keep or put back.
    w.FStitchingDialogs.ExecThreadPicker = [&](TThreadPickerForm& picker) {
        openDuringExec = w.FThreadDialogOpen;
        // Opened on the last thread: Natural, M40.
        EXPECT_EQ(picker.SelectedCode(), QStringLiteral("MEISI_SF:MS101"));
        EXPECT_FLOAT_EQ(picker.SelectedDiameter(), 0.45f);
        // Rows count from zero, so row 8 is the ninth thread, MS009.
        picker.FColorList->setCurrentRow(8);   // MS009 Red
        EXPECT_EQ(h[1]->FThreadCode, QStringLiteral("MEISI_SF:MS009")) << "the preview writes at once";
        EXPECT_TRUE(w.interfaceSettings.FOptions->FShowStitchPattern);
        picker.FSizeCmb->setCurrentIndex(3);   // M60, 0.65
        picker.OkClick();
        return int(picker.result());
    };
    w.actChangeThreadColorExecute();
    // Without this check the test could pass over the expectations inside the hook if the picker
    // were never opened.
    EXPECT_TRUE(openDuringExec);
    EXPECT_FALSE(w.FThreadDialogOpen);
    for (int i : {1, 3}) {
        EXPECT_EQ(h[std::size_t(i)]->FThreadCode, QStringLiteral("MEISI_SF:MS009"));
        EXPECT_EQ(h[std::size_t(i)]->FThreadColor, 0xFFC42630u);
        EXPECT_FLOAT_EQ(h[std::size_t(i)]->FThreadDiameter, 0.65f);
    }
    // With holes selected, only those are targets; the three others must not have been touched by
    // the preview or by OK.
    for (int i : {0, 2, 4}) EXPECT_TRUE(h[std::size_t(i)]->FThreadCode.isEmpty()) << i;
    EXPECT_EQ(w.interfaceSettings.FOptions->FLastThreadCode, QStringLiteral("MEISI_SF:MS009"));
    EXPECT_FLOAT_EQ(w.interfaceSettings.FOptions->FThreadDiameterMm, 0.65f);
    // The preview wrote into the holes more than once while the picker was open, yet the whole
    // change is a single undo step.
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_TRUE(leatherButton(w)->isChecked()) << "the leather simulator shows the threads";
    // The window is never shown in this test, so isVisible would be false for each of its widgets.
    // isVisibleTo asks whether the button would appear together with its parent.
    EXPECT_TRUE(w.ui.FBtnChangeThread->isVisibleTo(w.ui.FBtnChangeThread->parentWidget()));
}

TEST(StitchingWindow, CancelPutsEveryHoleAndSimulatorSettingBack) {
    TemporaryHome home;
    TfrmKorv w;
    const std::vector<TKV_Path*> h = addRoundHoleRow(w, 3, QStringLiteral("MEISI_SF:MS001"));
    // The first hole has a colour and a diameter of its own and the last a code of another series.
    // Putting one common thread back into all holes would therefore fail the checks below.
    h[0]->FThreadColor = 0xFF010203u;
    h[0]->FThreadDiameter = 0.35f;
    h[2]->FThreadCode = QStringLiteral("VINIMO:1");
    w.saveUndoSnapshot(QStringLiteral("test"));
    const int depth = w.editing.FUndoHistory.undoDepth();
    // Step 1 (the leather simulator) runs before the backup.
    leatherButton(w)->setChecked(true);
    // The simulation is already on before the picker opens, so putting the settings back must
    // leave it on; cancelling is not the same as switching it off.
    w.setStitchPatternVisible(true);
    const float cycle = w.interfaceSettings.FOptions->FThreadCycleMm,
                leather = w.interfaceSettings.FOptions->FLeatherThicknessMm;
    w.FStitchingDialogs.ExecThreadPicker = [&](TThreadPickerForm& picker) {
        // Nothing is selected: every hole is a target; the first with a thread opens.
        EXPECT_EQ(picker.SelectedCode(), QStringLiteral("MEISI_SF:MS001"));
        picker.FColorList->setCurrentRow(36);   // MS037, a multicolour thread
        picker.FLeatherEd->setText(QStringLiteral("3.5"));
        // QLineEdit sends textEdited only for typing, not for setText, so the signal is sent by
        // hand to make the picker take the new thickness.
        Q_EMIT picker.FLeatherEd->textEdited(picker.FLeatherEd->text());
        EXPECT_EQ(h[2]->FThreadCode, QStringLiteral("MEISI_SF:MS037"));
        EXPECT_FLOAT_EQ(w.interfaceSettings.FOptions->FLeatherThicknessMm, 3.5f);
        picker.CancelClick();
        return int(picker.result());
    };
    w.actChangeThreadColorExecute();
    EXPECT_EQ(h[0]->FThreadCode, QStringLiteral("MEISI_SF:MS001"));
    EXPECT_EQ(h[0]->FThreadColor, 0xFF010203u);
    EXPECT_FLOAT_EQ(h[0]->FThreadDiameter, 0.35f);
    EXPECT_EQ(h[2]->FThreadCode, QStringLiteral("VINIMO:1"));
    EXPECT_FLOAT_EQ(w.interfaceSettings.FOptions->FLeatherThicknessMm, leather);
    EXPECT_FLOAT_EQ(w.interfaceSettings.FOptions->FThreadCycleMm, cycle);
    EXPECT_TRUE(w.interfaceSettings.FOptions->FShowStitchPattern);
    // Cancelling leaves no undo step, and the thread remembered for the next time is still the one
    // a new window starts with, not the one tried in the preview.
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth);
    EXPECT_EQ(w.interfaceSettings.FOptions->FLastThreadCode, QStringLiteral("MEISI_SF:MS101"));
}

TEST(StitchingWindow, OkWithoutChangesWritesTheInitialThreadIntoEveryHole) {
    TemporaryHome home;
    TfrmKorv w;
    const std::vector<TKV_Path*> h = addRoundHoleRow(w, 2, QString());
    // Only this hole has a thread, so the picker opens on it although it is the second in the row.
    // Its colour is not set here: the colour expected below has to come from the thread code when
    // OK writes it.
    h[1]->FThreadCode = QStringLiteral("MEISI_SF:MS009");
    h[1]->FThreadDiameter = 0.55f;
    w.FStitchingDialogs.ExecThreadPicker = [](TThreadPickerForm& picker) {
        picker.OkClick();
        return int(picker.result());
    };
    w.actChangeThreadColorExecute();
    for (TKV_Path* hole : h) {
        EXPECT_EQ(hole->FThreadCode, QStringLiteral("MEISI_SF:MS009"));
        EXPECT_FLOAT_EQ(hole->FThreadDiameter, 0.55f);
        EXPECT_EQ(hole->FThreadColor, 0xFFC42630u);
    }
}

TEST(StitchingWindow, NoHoleNoPicker) {
    TemporaryHome home;
    TfrmKorv w;
    bool opened = false;
    w.FStitchingDialogs.ExecThreadPicker = [&](TThreadPickerForm&) {
        opened = true;
        return int(QDialog::Rejected);
    };
    w.actChangeThreadColorExecute();
    EXPECT_FALSE(opened);
    // The leather simulator is switched on before the command looks for holes, so it is on even
    // though no picker was opened.
    EXPECT_TRUE(leatherButton(w)->isChecked());
}

// ---- The toolbox ------------------------------------------------------------------------------------------

TEST(StitchingWindow, TheToolboxEditsAGroupAndTheIronsFileIsWrittenAtClose) {
    TemporaryHome home;
    TfrmKorv w;
    // Closing a changed project asks whether to save it. The answer is given here because the test
    // closes the window at its end and has no user.
    w.FProjectDialogs.AskSaveChanges = [](const QString&) { return TSaveAnswer::No; };
    // A hole punched with Diamond 4mm, selected: OK re-creates it with the chosen group.
    w.stitchTool.FIsStitchTool = true;
    addLine(w, {10, 10}, {50, 10});
    click(w, {10, 10});
    click(w, {14, 10});
    ASSERT_EQ(holes(w).size(), 2u);
    holes(w)[0]->SetSelected(true);
    const int depth = w.editing.FUndoHistory.undoDepth();
    const std::size_t groups = w.project.FPrickingIronGroups.size();
    w.FStitchingDialogs.ExecPrickingToolbox = [&](TfrmChangeStitchingHoleType& d) {
        EXPECT_EQ(d.lbPrickingIronGroups->count(), int(groups));
        // A new group is called "Unknown", becomes the current row at once and can be deleted. The
        // edits that follow therefore go to it and not to the group shown before.
        d.btnCreateNewGroupClick();
        EXPECT_EQ(d.lbPrickingIronGroups->currentItem()->text(), QStringLiteral("Unknown"));
        EXPECT_TRUE(d.btnDeletePrickingIronGroup->isEnabled());
        d.edPrickingIronName->setText(QStringLiteral("My Round"));
        d.cmbStitchingHoleType->setCurrentIndex(3);
        d.nbPitch1->setValue(3.5);
        d.edNumOfBlades->setText(QStringLiteral("2 5"));
        EXPECT_TRUE(d.btnPTB_ApplyChange->isEnabled());
        // Apply writes the edited fields into the group, after which the list shows the new name.
        // The button below then closes the dialog with the result that makes the command change
        // the selected hole.
        EXPECT_TRUE(d.btnPTB_ApplyChangeClick());
        EXPECT_EQ(d.lbPrickingIronGroups->currentItem()->text(), QStringLiteral("My Round"));
        d.Button1Click();
        return int(d.result());
    };
    w.actChangeStitchingHoleShapeExecute();
    ASSERT_EQ(w.project.FPrickingIronGroups.size(), groups + 1);
    const TPrickingIronGroup& mine = *w.project.FPrickingIronGroups.back();
    EXPECT_EQ(mine.FPrickingIron->FName, QStringLiteral("My Round"));
    EXPECT_EQ(mine.FPrickingIron->FBladeType, QStringLiteral("R"));
    EXPECT_FLOAT_EQ(mine.FPrickingIron->FPitch, 3.5f);
    // Only 2 and 5 were typed; the count of one blade is always part of the result here, and it
    // comes first.
    EXPECT_EQ(mine.FAvailableBlades, (std::vector<int>{1, 2, 5}));
    // The selected hole takes the new iron, the other keeps its own.
    EXPECT_EQ(holes(w)[0]->FPrickingIron, mine.FPrickingIron);
    EXPECT_EQ(holes(w)[1]->FPrickingIron->FBladeType, QStringLiteral("D"));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // The tree shows the new group with its counts.
    QTreeWidgetItem* last = w.ui.tvPrickingIrons->topLevelItem(w.ui.tvPrickingIrons->topLevelItemCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(0), QStringLiteral("My Round"));
    ASSERT_EQ(last->childCount(), 3);
    EXPECT_EQ(last->child(2)->text(0), QStringLiteral("My Round(5)"));

    bool canClose = false;
    // The close question is called directly, and it is this call that writes the irons file, so
    // the file can be read while the window still exists.
    w.FormCloseQuery(canClose);
    ASSERT_TRUE(canClose);
    QFile file(QDir(home.path()).filePath(QStringLiteral("korvel/prickingirons.kvcp")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Numbers and blade counts are written as strings, the sizes with one decimal. Width, height
    // and angle were never edited, so they appear with the values the new group started with.
    EXPECT_TRUE(text.contains(R"({"iron":{"nm":"My Round","bt":"R","p":"3.5","w":"1.0","h":"2.0","a":"45.0"},"blades":["1","2","5"],"system_iron":false})"))
        << text.right(300).toStdString();
}

TEST(StitchingWindow, CancellingTheToolboxKeepsADeletedGroupDeleted) {
    TemporaryHome home;
    TfrmKorv w;
    auto extra = std::make_unique<TPrickingIronGroup>(false);
    extra->FPrickingIron->FName = QStringLiteral("Spare");
    // This second owner keeps the iron alive when its group is deleted, in the way a punched hole
    // does through its own shared pointer. Without it the check at the end would have nothing to
    // look at.
    const std::shared_ptr<TPrickingIron> spare = extra->FPrickingIron;
    w.project.FPrickingIronGroups.push_back(std::move(extra));
    // The group was pushed into the project directly, so the tree is filled again by hand;
    // otherwise its item count would not match the groups from the start.
    w.fillPrickingIronTree(w.ui.tvPrickingIrons);
    const std::size_t groups = w.project.FPrickingIronGroups.size();
    w.FStitchingDialogs.ExecPrickingToolbox = [&](TfrmChangeStitchingHoleType& d) {
        d.AskQuestion = [](const QString& question, QMessageBox::StandardButtons) {
            EXPECT_EQ(question, QStringLiteral("Are you sure you want to delete \"Spare\"?"));
            return QMessageBox::Yes;
        };
        d.lbPrickingIronGroups->setCurrentRow(int(groups) - 1);
        d.btnDeletePrickingIronGroupClick();
        // The dialog ends as cancelled, but the deletion was carried out on the project's list
        // when the question was answered, and cancelling does not bring the group back. The tree
        // must show one item less too.
        return int(QDialog::Rejected);
    };
    w.actChangeStitchingHoleShapeExecute();
    EXPECT_EQ(w.project.FPrickingIronGroups.size(), groups - 1);
    EXPECT_EQ(w.ui.tvPrickingIrons->topLevelItemCount(), int(groups) - 1);
    EXPECT_EQ(spare->FName, QStringLiteral("Spare")) << "the iron lives on for its holes";
}

// The question names the iron where each language's word order puts it.
TEST(StitchingWindow, TheDeleteQuestionPutsTheIronsNameWhereTheLanguageWantsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"en", "Are you sure you want to delete \"Spare\"?"},
        {"ja", "「Spare」を削除してもよろしいですか？"},
        {"de", "Möchten Sie „Spare“ wirklich löschen?"},
    };
    for (const auto& [lang, expected] : cases) {
        TemporaryHome home;
        TfrmKorv w;
        w.applyLanguage(QString::fromLatin1(lang));
        auto extra = std::make_unique<TPrickingIronGroup>(false);
        extra->FPrickingIron->FName = QStringLiteral("Spare");
        w.project.FPrickingIronGroups.push_back(std::move(extra));
        // The list has one row for each group in the same order, so the index of the group just
        // added is also its row.
        const int last = int(w.project.FPrickingIronGroups.size()) - 1;
        QString asked;
        w.FStitchingDialogs.ExecPrickingToolbox = [&](TfrmChangeStitchingHoleType& d) {
            d.AskQuestion = [&](const QString& question, QMessageBox::StandardButtons) {
                asked = question;
                // Only the wording matters here, so the answer is to cancel.
                return QMessageBox::Cancel;
            };
            d.lbPrickingIronGroups->setCurrentRow(last);
            d.btnDeletePrickingIronGroupClick();
            return int(QDialog::Rejected);
        };
        w.actChangeStitchingHoleShapeExecute();
        EXPECT_EQ(asked, QString::fromUtf8(expected)) << lang;
    }
}

// ---- The simulator and the thread list ------------------------------------------------------------------

TEST(StitchingWindow, TheSimulatorPaintsTheThreadBetweenLinkedHoles) {
    TemporaryHome home;
    TfrmKorv w;
    addRoundHoleRow(w, 2, QStringLiteral("MEISI_SF:MS009"));
    // With this scale and no offset a pixel is the drawing position times 5. The grid is off so
    // that a line of it cannot colour the pixels that are read.
    w.canvas.FScale = {5.0f, 5.0f};
    w.canvas.FOffset = {0.0f, 0.0f};
    w.canvas.FShowGrid = false;
    // 80 x 60 px show 16 x 12 mm, enough for both holes at x = 4 and 8. The pixel read lies at x =
    // 30, which is 6 mm, midway between them.
    QImage image = paintCanvas(w, 80, 60);
    EXPECT_NE(image.pixel(30, 20), 0xFFC42630u) << "off: no thread";
    w.interfaceSettings.FOptions->FShowStitchPattern = true;
    image = paintCanvas(w, 80, 60);
    // 0.45 mm at 5 px/mm: 2.25 px along y = 20.5 px from x = 20 to 40.
    for (int x : {25, 30, 35}) EXPECT_EQ(image.pixel(x, 20), 0xFFC42630u) << x;
    // Unchecking "Odd" hides the only segment.
    w.ui.chkShowOddStitches->setChecked(false);
    image = paintCanvas(w, 80, 60);
    EXPECT_NE(image.pixel(30, 20), 0xFFC42630u);
}

TEST(StitchingWindow, ShowTheSimulationForAShot) {
    // A card holder's seam in a multicolour thread and one in red, on the dark canvas.
    TemporaryHome home;
    TfrmKorv w;
    // Each line of 100 mm takes 25 gaps and so 26 holes, 52 in all, which is above the limit
    // asserted below.
    addLine(w, {10, 10}, {110, 10});
    addLine(w, {10, 30}, {110, 30});
    w.stitchTool.FIsStitchTool = true;
    click(w, {10, 10});
    click(w, {110, 10});
    click(w, {10, 30});
    click(w, {110, 30});
    const std::vector<TKV_Path*> h = holes(w);
    ASSERT_GT(h.size(), 40u);
    for (TKV_Path* hole : h) {
        // The two seams lie at y = 10 and y = 30, so a limit of 20 tells which line a hole belongs
        // to.
        hole->FThreadCode = hole->FCenter.Y < 20.0f ? QStringLiteral("MEISI_SF:MS037") : QStringLiteral("MEISI_SF:MS009");
        hole->FThreadDiameter = 0.65f;
    }
    w.canvas.FScale = {8.0f, 8.0f};
    w.canvas.FOffset = {0.0f, 0.0f};
    leatherButton(w)->setChecked(true);
    w.setStitchPatternVisible(true);
    QImage image = paintCanvas(w, 960, 420);
    saveIfAsked(image, "stitch_simulator.png");
    // The multicolour seam changes colour along its length.
    std::set<QRgb> colours;
    // At 8 px per mm the upper seam runs along y = 80 from x = 80 to 880. The samples are 40 px or
    // 5 mm apart while the holes are 4 mm apart, so they do not fall on the same place of each
    // stitch.
    for (int x = 100; x < 880; x += 40) colours.insert(image.pixel(x, 80));
    EXPECT_GE(colours.size(), 3u);
    // The thread list shows two rows, the red one with its count.
    ASSERT_EQ(w.paintCache.FThreadListRows.size(), 2u);
    QString key;
    const TRectF row = w.paintCache.FThreadListRows[0];
    // The key of a row is the series alone, the part of the thread code in front of the colon.
    EXPECT_TRUE(w.getThreadListKeyAt(key, row.Left + 5.0f, row.Top + 5.0f));
    EXPECT_EQ(key, QStringLiteral("MEISI_SF"));
}

TEST(StitchingWindow, TheThreadListOpensTheShopsOfASeries) {
    TemporaryHome home;
    TfrmKorv w;
    addRoundHoleRow(w, 3, QStringLiteral("MEISI_SF:MS009"));
    std::vector<QUrl> opened;
    // The hook records the address and reports success, so no browser is started and the test can
    // see exactly what would have been opened.
    w.services.FServiceHooks.OpenUrl = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    QStringList menuItems;
    // The menu is handed over instead of being shown, since a popup would wait for a choice.
    w.FStitchingDialogs.PopupMenu = [&menuItems](QMenu& menu) {
        for (QAction* a : menu.actions()) menuItems << a->text();
    };
    paintCanvas(w);
    EXPECT_FALSE(leatherButton(w)->isChecked());
    EXPECT_TRUE(w.paintCache.FThreadListRows.empty()) << "only while the leather simulator is on";
    leatherButton(w)->setChecked(true);
    // The rows are made while painting, so switching the button is not enough; the canvas has to
    // be painted before the list can be read.
    paintCanvas(w);
    ASSERT_EQ(w.paintCache.FThreadListRows.size(), 1u);
    const TRectF row = w.paintCache.FThreadListRows[0];
    // Two pixels inside the row's corner count as on it and give index 0 and the hand cursor; two
    // pixels right of its edge count as off and give -1.
    w.updateThreadListHover(row.Left + 2.0f, row.Top + 2.0f);
    EXPECT_EQ(w.paintCache.FThreadListHover, 0);
    EXPECT_EQ(w.ui.pbox->cursor().shape(), Qt::PointingHandCursor);
    w.updateThreadListHover(row.Right + 2.0f, row.Top + 2.0f);
    EXPECT_EQ(w.paintCache.FThreadListHover, -1);
    w.showThreadSiteMenu(QStringLiteral("MEISI_SF"));
    EXPECT_EQ(menuItems, (QStringList{QStringLiteral("Japan"), QStringLiteral("Global")}));
    // The shops' addresses are empty by default: nothing opens.
    ASSERT_TRUE(w.ui.FThreadSiteMenu);
    w.threadSiteMenuItemClick(w.ui.FThreadSiteMenu->actions().value(0));
    EXPECT_TRUE(opened.empty());
    // Only web pages are handed to the browser.
    EXPECT_FALSE(w.openThreadSiteUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(w.openThreadSiteUrl(QStringLiteral("javascript:alert(1)")));
    EXPECT_TRUE(w.openThreadSiteUrl(QStringLiteral("https://shop.example/thread?a=1&b=2")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("https://shop.example/thread?a=1&b=2"));
    // Leaving the leather simulator empties the list and the hover.
    w.updateThreadListHover(row.Left + 2.0f, row.Top + 2.0f);
    // Checking another tool's button releases the leather button, so the simulator is left without
    // touching it directly.
    w.ui.sbSelect->setChecked(true);   // another tool
    ASSERT_FALSE(leatherButton(w)->isChecked());
    paintCanvas(w);
    EXPECT_TRUE(w.paintCache.FThreadListRows.empty());
    EXPECT_EQ(w.paintCache.FThreadListHover, -1);
}

TEST(StitchingWindow, F6SwitchesTheSimulationOnceAndTheButtonFollows) {
    TemporaryHome home;
    TfrmKorv w;
    EXPECT_FALSE(w.interfaceSettings.FOptions->FShowStitchPattern);
    w.action(QStringLiteral("actShowHideStitchingSimulator"))->trigger();
    // No events are processed between the two calls, so they count as one key press and the second
    // is ignored. If both took effect, the simulation would be off again.
    w.actShowHideStitchingSimulatorExecute();   // the same key press through the canvas
    EXPECT_TRUE(w.interfaceSettings.FOptions->FShowStitchPattern);
    EXPECT_TRUE(w.ui.chkShowStitchPattern->isChecked());
    EXPECT_TRUE(w.ui.FBtnChangeThread->isVisibleTo(w.ui.FBtnChangeThread->parentWidget()));
    // The checkbox works the other way round as well: unchecking it changes the option and hides
    // the thread button.
    w.ui.chkShowStitchPattern->setChecked(false);
    EXPECT_FALSE(w.interfaceSettings.FOptions->FShowStitchPattern);
    EXPECT_FALSE(w.ui.FBtnChangeThread->isVisibleTo(w.ui.FBtnChangeThread->parentWidget()));
}

TEST(StitchingWindow, ToggleAlwaysShowFlipsEachSelectedHole) {
    TemporaryHome home;
    TfrmKorv w;
    const std::vector<TKV_Path*> h = addRoundHoleRow(w, 2, QString());
    // The holes start out different, so a command that gave both the same state would fail; each
    // has to change to its own opposite.
    h[0]->FAlwaysShowStitchSimulator = true;
    for (TKV_Path* hole : h) hole->SetSelected(true);
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.actToggleAlwaysShowStitchSimulatorExecute();
    EXPECT_FALSE(h[0]->FAlwaysShowStitchSimulator);
    EXPECT_TRUE(h[1]->FAlwaysShowStitchSimulator);
    // The list keeps a count of the holes with the flag on, and it must agree with them after the
    // flip: one went off and one came on.
    EXPECT_EQ(w.project.PathList->FNumAlwaysShowStitchSimulator, 1);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
}

TEST(StitchingWindow, ClickLinkingAppendsTheClickedHole) {
    TemporaryHome home;
    TfrmKorv w;
    const std::vector<TKV_Path*> h = addRoundHoleRow(w, 3, QString());
    // Hole 2 alone; hole 1 ends the run 0 -> 1.
    h[1]->FNextStitchID = -1;
    h[2]->FPrevStitchID = -1;
    h[1]->SetSelected(true);
    // The selected hole becomes the end of the run, the one the next clicked hole is joined to.
    // The click then sets the link on both holes as one undo step.
    w.actSelectNextStitchingHoleExecute();
    EXPECT_TRUE(w.stitchTool.FSelectNextStitchingHoleMode);
    EXPECT_EQ(w.stitchTool.FStitchLinks.LastStitchID, h[1]->FID);
    const int depth = w.editing.FUndoHistory.undoDepth();
    EXPECT_TRUE(w.linkStitchingHoleAtScreenPoint(w.canvas.view().realToScreen(h[2]->FCenter)));
    EXPECT_EQ(h[1]->FNextStitchID, h[2]->FID);
    EXPECT_EQ(h[2]->FPrevStitchID, h[1]->FID);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // Escape leaves the linking mode; the link made before it stays in the drawing.
    w.stitchToolEscape();
    EXPECT_FALSE(w.stitchTool.FSelectNextStitchingHoleMode);
}

// ---- The iron tree and the pricking tab -------------------------------------------------------------------

TEST(StitchingWindow, TheIronTreeChoosesTheIronAndItsBladeCount) {
    TemporaryHome home;
    TfrmKorv w;
    ASSERT_TRUE(w.ui.tvPrickingIrons);
    ASSERT_EQ(w.ui.tvPrickingIrons->topLevelItemCount(), int(w.project.FPrickingIronGroups.size()));
    // Start-up chose Diamond 4mm with one blade and opened its group.
    QTreeWidgetItem* current = w.ui.tvPrickingIrons->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QStringLiteral("Diamond 4mm(1)"));
    EXPECT_TRUE(current->parent()->isExpanded());
    // A collapsed group: the others close, it opens and its first count is chosen.
    QTreeWidgetItem* flat = nullptr;
    for (int i = 0; i < w.ui.tvPrickingIrons->topLevelItemCount(); ++i)
        if (w.ui.tvPrickingIrons->topLevelItem(i)->text(0) == QStringLiteral("Flat 5mm"))
            flat = w.ui.tvPrickingIrons->topLevelItem(i);
    ASSERT_NE(flat, nullptr);
    // A click on a group and not on a blade count stands for choosing its first count, which is
    // one blade.
    w.ClickedPrickingIron(flat);
    EXPECT_TRUE(flat->isExpanded());
    EXPECT_FALSE(current->parent()->isExpanded());
    EXPECT_EQ(w.session.FSelectedPrickingIron->FName, QStringLiteral("Flat 5mm"));
    EXPECT_EQ(w.FSelectedNumOfBlades, 1);
    // The fixed pitch box follows the chosen iron, here the 5 mm one.
    EXPECT_DOUBLE_EQ(w.ui.nbFixedPitchLen1->value(), 5.0);
    w.ClickedPrickingIron(flat->child(3));
    EXPECT_EQ(w.FSelectedNumOfBlades, 9);
    // The fourth count of this group is 9, and with one blade going into the last hole a step adds
    // 8.
    EXPECT_EQ(w.stitchTool.FNextHoleCnt, 8) << "Reduce 1 Blade is checked";
    // The reverse switch.
    w.ui.chkInverted->setChecked(true);
    EXPECT_TRUE(w.stitchTool.FIsInvertedStitchMode);
    // The names follow the language.
    w.applyLanguage(QStringLiteral("ja"));
    // The items are fetched by index again after each change of language instead of keeping
    // pointers to them. The blade count is appended to the translated name, so both levels must
    // change.
    EXPECT_EQ(w.ui.tvPrickingIrons->topLevelItem(0)->text(0), QString::fromUtf8("菱目 3mm"));
    EXPECT_EQ(w.ui.tvPrickingIrons->topLevelItem(0)->child(1)->text(0), QString::fromUtf8("菱目 3mm(2)"));
    w.applyLanguage(QStringLiteral("en"));
    EXPECT_EQ(w.ui.tvPrickingIrons->topLevelItem(0)->text(0), QStringLiteral("Diamond 3mm"));
}

TEST(StitchingWindow, ThePrickingTabEnablesWhatItsChoicesUse) {
    TemporaryHome home;
    TfrmKorv w;
    EXPECT_FALSE(w.ui.nbFixedPitchLen1->isEnabled());
    w.ui.rbFixedPitch->setChecked(true);
    EXPECT_TRUE(w.ui.nbFixedPitchLen1->isEnabled());
    EXPECT_EQ(w.currentStitchSettings().PitchMode, TPitchMode::FixedPitch);
    // Changing the wanted count chooses the count mode.
    w.ui.nbNumOfStitchingHoles->setValue(12);
    EXPECT_TRUE(w.ui.rbSetNumOfHoles->isChecked());
    EXPECT_TRUE(w.ui.nbNumOfStitchingHoles->isEnabled());
    EXPECT_FALSE(w.ui.nbFixedPitchLen1->isEnabled());
    EXPECT_EQ(w.currentStitchSettings().PitchMode, TPitchMode::HoleCount);
    EXPECT_DOUBLE_EQ(w.currentStitchSettings().WantedHoleCount, 12.0);
    // A combo box reports only a real change of index, so the values differ from one to the next.
    // Ending on 0 shows that the angle is enabled again after having been disabled.
    for (int mode : {1, 2, 0}) {
        w.ui.cmbCornerMode->setCurrentIndex(mode);
        EXPECT_EQ(w.ui.nbCornerAngle->isEnabled(), mode == 0) << mode;
        EXPECT_EQ(w.ui.lblCornerAngle->isEnabled(), mode == 0) << mode;
        EXPECT_EQ(w.interfaceSettings.FOptions->FAutoPrickMode, mode);
    }
}

// ---- Box stitch ------------------------------------------------------------------------------------------------

TEST(StitchingWindow, ProjectingHolesOntoTheFacingLine) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* source = addLine(w, {0, 0}, {40, 0});
    TKV_Path* target = addLine(w, {0, 5}, {40, 5});
    w.stitchTool.FIsStitchTool = true;
    w.ui.rbFixedPitch->setChecked(true);
    click(w, {0, 0});
    click(w, {40, 0});
    // 40 mm at the fixed pitch of 4 mm are 10 gaps and so 11 holes; the projected ones start at
    // index 11 below.
    ASSERT_EQ(holes(w).size(), 11u);
    w.stitchTool.FIsStitchTool = false;
    source->SetSelected(true);
    target->SetSelected(true);
    // Kept for the last check: projecting adds holes but must not move the end of the stitch the
    // tool would go on from.
    const int last = w.stitchTool.FStitchLinks.LastStitchID;
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.actBoxStitchExecute();
    const std::vector<TKV_Path*> h = holes(w);
    ASSERT_EQ(h.size(), 22u);
    // Each projected hole is compared with its source 11 places earlier. It has the same x, lies
    // on the target line at y = 5 and has no previous hole, so the links of the source are not
    // copied.
    for (std::size_t i = 11; i < 22; ++i) {
        EXPECT_NEAR(h[i]->FCenter.Y, 5.0f, 0.01f);
        EXPECT_NEAR(h[i]->FCenter.X, h[i - 11]->FCenter.X, 0.01f);
        EXPECT_EQ(h[i]->FPrevStitchID, -1);
    }
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    EXPECT_EQ(w.stitchTool.FStitchLinks.LastStitchID, last) << "the projected holes are no stitch of their own";
}

TEST(StitchingWindow, UnrollingALoopIntoAStrip) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* first = addLine(w, {0, 0}, {40, 0});
    addLine(w, {40, 0}, {40, 20});
    addLine(w, {40, 20}, {0, 20});
    addLine(w, {0, 20}, {0, 0});
    w.ui.rbFixedPitch->setChecked(true);
    w.stitchTool.FIsStitchTool = true;
    w.stitchToolMouseUp(w.canvas.view().realToScreen({20, 0}), false, {}, false);   // the loop
    const std::size_t loopHoles = holes(w).size();
    // The loop is 2 x (40 + 20) = 120 mm long, and at 4 mm that makes 30 gaps. A closed loop has
    // one hole for each gap, so 30 and not 31.
    ASSERT_EQ(loopHoles, 30u);
    first->SetSelected(true);
    float offered = 0.0f;
    // The hook answers the question for the length correction through its reference arguments: by
    // ratio, 1.5 percent shorter. It also notes the length offered, which has to be the whole 120
    // mm.
    w.FStitchingDialogs.AskStripCompensation = [&offered](float total, TStripCompensation& mode, float&, float& rate) {
        offered = total;
        mode = TStripCompensation::Ratio;
        rate = -1.5f;
        return true;
    };
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.actExtractAsBoxStitchLineExecute();
    EXPECT_NEAR(offered, 120.0f, 0.01f);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    const std::vector<TKV_Path*> h = holes(w);
    // The loop keeps its holes and the strip gets as many again.
    ASSERT_EQ(h.size(), 2 * loopHoles);
    // The strip line: 120 mm less 1.5 %, 10 mm below the drawing.
    TKV_Path* strip = nullptr;
    // The loop ends at y = 20, so a line that starts below 25 can only be the strip.
    for (TKV_Path* s : *w.project.PathList)
        if (s->FShapeType == ShapeTypes::Line && s->FStartPt.Y > 25.0f) strip = s;
    ASSERT_NE(strip, nullptr);
    // Below the holes, which reach a little below the loop's bottom line.
    EXPECT_GT(strip->FStartPt.Y, 30.0f);
    EXPECT_LT(strip->FStartPt.Y, 31.5f);
    // 120 x (1 - 0.015) = 118.2 mm.
    EXPECT_NEAR(strip->FEndPt.X - strip->FStartPt.X, 118.2f, 0.01f);
    // Cancelled: nothing changes.
    w.FStitchingDialogs.AskStripCompensation = [](float, TStripCompensation&, float&, float&) { return false; };
    w.actExtractAsBoxStitchLineExecute();
    EXPECT_EQ(holes(w).size(), 2 * loopHoles);
}

TEST(StitchingWindow, LookOfTheIronTreeAndTheToolboxInGerman) {
    TemporaryHome home;
    TfrmKorv w;
    w.applyLanguage(QStringLiteral("de"));
    w.ui.tabRight->setVisible(true);
    w.ui.tabRight->setCurrentIndex(0);
    w.show();
    // The events of showing have to be processed before the grab, so that the widgets have their
    // size and layout in the picture.
    QApplication::processEvents();
    saveIfAsked(w.ui.tabRight->grab().toImage(), "iron_tree.png");
    EXPECT_TRUE(w.ui.btnOpenPrickingToolbox->isEnabled()) << "the toolbox opens from the iron page";
    w.FStitchingDialogs.ExecPrickingToolbox = [](TfrmChangeStitchingHoleType& d) {
        d.lbPrickingIronGroups->setCurrentRow(10);
        d.show();
        QApplication::processEvents();
        saveIfAsked(d.grab().toImage(), "pricking_toolbox_de.png");
        return int(QDialog::Rejected);
    };
    // A click on a disabled button does nothing, so the check above is what tells a toolbox that
    // cannot be opened from one that opened; the hook itself expects nothing.
    w.ui.btnOpenPrickingToolbox->click();
}
