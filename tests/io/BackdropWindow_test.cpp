// The main window's backdrops, offscreen with HOME in a temporary folder and
// the dialogs replaced: adding pictures, saving and loading them with the
// project, moving a picture and its pivot with the tool by mouse events and
// undoing that while the tool is down, the typed boxes, opacity and hiding,
// deleting, the double click, and the paint order (pictures under shapes).
//
// With KORVEL_SCREENSHOT_DIR set, the tool's look is written there as
// backdrop_tool.png.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/TestSupport.h"
#include "io/uBackdropTool.h"
#include "mainwindow/CanvasFixture.h"
#include "widgets/fNumberBox.h"
#include "mainwindow/fOptions.h"
#include "widgets/fPaintBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A window at 10 px per mm from the canvas's top-left, grid off, with the
// backdrop dialogs answering from the test.
struct BackdropWindow {
    // Members are built in this order and torn down in reverse, so the temporary HOME stands
    // before the window is made and lasts until after it is gone.
    TemporaryHome home;
    QTemporaryDir files;
    TfrmKorv w;
    QStringList errors;
    // The path the next open-file question is answered with; add() sets it just before it triggers
    // the command.
    QString nextFile;

    // With this scale and offset a drawing point in mm times 10 is its canvas pixel, which the
    // numbers in most tests rely on: (25.4, 12.7) mm is (254, 127) px.
    BackdropWindow() {
        w.canvas.FScale = {10.0f, 10.0f};
        w.canvas.FOffset = {0.0f, 0.0f};
        w.canvas.FShowGrid = false;
        // A path is handed out once and cleared, so a second question cannot silently add the same
        // picture again.
        w.FBackdropDialogs.AskOpenFileName = [this] { return std::exchange(nextFile, QString()); };
        w.FBackdropDialogs.ShowError = [this](const QString& text) { errors << text; };
        w.FProjectDialogs.ShowError = [this](const QString& text) { errors << text; };
        // Answering No lets a test replace a changed project without a dialog stopping it.
        w.FProjectDialogs.AskSaveChanges = [](const QString&) { return TSaveAnswer::No; };
    }
    // Expected messages are looked up by key, so the tests do not depend on their wording.
    QString text(const char* key) const { return w.interfaceSettings.text(QString::fromLatin1(key)); }

    // A PNG of w × h pixels, left half red, right half blue.
    QString picture(const QString& name, int width, int height) {
        // The format has no alpha of its own, so what shows through a painted picture comes from
        // the opacity setting alone.
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(Qt::red);
        // The temporary painter ends with this statement, so the image is complete before it is
        // saved. For an odd width the blue part takes the extra pixel column.
        QPainter(&img).fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
        const QString path = files.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }
    // Runs the real command with the given path and tells success by the growth of the list. The
    // pointer is still owned by the project; it survives further additions but not the deletion of
    // that picture. A refused file gives nullptr.
    TBackdrop* add(const QString& path) {
        const size_t before = w.project.FBackdrops.size();
        nextFile = path;
        w.action("actAddBackdrop")->trigger();
        return w.project.FBackdrops.size() > before ? w.project.FBackdrops.back().get() : nullptr;
    }
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with the tool
    // that was chosen before.
    void pressTool(TToolKind tool) {
        QToolButton* b = w.toolButton(tool);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled());
        b->click();
    }
    // The event is delivered synchronously, so its effects can be checked right after the call. As
    // Qt has it, button is the one that caused the event and buttons are those held after it: a
    // press is Left/Left, a move with the button down NoButton/Left, a release Left/NoButton.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, at, w.ui.pbox->mapToGlobal(at), button, buttons, mods);
        QCoreApplication::sendEvent(w.ui.pbox, &e);
    }
    // Moves to the start without a button first, so the tool sees the hover before the press. The
    // way is then covered in four equal moves, the last exactly on the target: (40, 30) to (140,
    // 80) goes through (65, 42.5), (90, 55) and (115, 67.5).
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, mods);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
        for (int i = 1; i <= 4; ++i)
            mouse(QEvent::MouseMove, from + (to - from) * (i / 4.0), Qt::NoButton, Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
    }
    // The whole canvas painted into an image of its size.
    QImage paint(int width = 400, int height = 300) {
        QImage img(width, height, QImage::Format_RGB32);
        // Magenta stands out wherever the paint code leaves a pixel untouched.
        img.fill(Qt::magenta);
        QPainter p(&img);
        w.pboxPaint(p);
        return img;
    }
};

// Compares channel by channel; the small default tolerance absorbs the rounding of blended
// colours.
bool nearColour(QColor a, QColor b, int tol = 3) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

} // namespace

// Without a picture, adding one and taking the tool are possible, while deleting and the position
// box are disabled.
TEST(BackdropWindow, TheCommandsAndTheToolAreThere) {
    BackdropWindow t;
    EXPECT_TRUE(t.w.action("actAddBackdrop")->isEnabled());
    EXPECT_TRUE(t.w.action("actShowHideTracings")->isEnabled());
    EXPECT_TRUE(t.w.toolButton(TToolKind::Backdrop)->isEnabled());
    EXPECT_FALSE(t.w.ui.btnDeleteBackdrop->isEnabled());
    EXPECT_FALSE(t.w.ui.nbBackdropX1->isEnabled());
    EXPECT_EQ(t.w.ui.tbOpacity->value(), 80);
    EXPECT_TRUE(t.w.ui.chkOpacity->isChecked());
    // The slider counts in percent, the alpha is the same value as a fraction.
    EXPECT_FLOAT_EQ(t.w.FBackdropAlpha, 0.8f);
    t.pressTool(TToolKind::Backdrop);
    EXPECT_EQ(t.w.ui.tabConTop->currentWidget()->objectName(), "tabTop_Backdrop");
}

TEST(BackdropWindow, PicturesGoToTheCornerThenRightOfTheRightmostEdge) {
    BackdropWindow t;
    // A screen pixel is the drawing point times the scale plus the offset, so pixel 0 is x * 10 -
    // 200 = 0, giving x = 20, and likewise y = 10.
    t.w.canvas.FOffset = {-200.0f, -100.0f};  // the canvas's top-left shows the drawing point (20, 10)
    const int depth = t.w.editing.FUndoHistory.undoDepth();
    TBackdrop* first = t.add(t.picture("scan.png", 300, 150));  // 25.4 × 12.7 mm at 300 dpi
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->FLeftTop, TPointF(20.0f, 10.0f));
    EXPECT_FLOAT_EQ(first->FWidth, 25.4f);
    EXPECT_EQ(first->FDpi, 300.0f);
    // The rotation centre is measured from the picture's own corner: half of 25.4 × 12.7 mm, not
    // the drawing point (32.7, 16.35).
    EXPECT_EQ(first->FRotationCenter, TPointF(12.7f, 6.35f));
    EXPECT_EQ(t.w.editing.FUndoHistory.undoDepth(), depth + 1) << "one document step";
    EXPECT_TRUE(t.w.project.PathList->FIsChanged);
    EXPECT_EQ(t.w.ui.cmbBackdrop->count(), 1);
    EXPECT_EQ(t.w.ui.cmbBackdrop->currentText(), "scan.png");
    EXPECT_EQ(t.w.ui.cmbBackdrop->toolTip(), first->FFullPath);
    EXPECT_TRUE(t.w.ui.btnDeleteBackdrop->isEnabled());
    EXPECT_TRUE(first->FIsSelected);

    TBackdrop* second = t.add(t.picture("other.png", 100, 100));
    ASSERT_NE(second, nullptr);
    // The second picture starts 10 mm right of the first one's right edge, at 55.4 mm. Its top is
    // at 0, not at the 10 mm of the first.
    EXPECT_FLOAT_EQ(second->FLeftTop.X, 20.0f + 25.4f + 10.0f);
    EXPECT_EQ(second->FLeftTop.Y, 0.0f);
    EXPECT_EQ(t.w.ui.cmbBackdrop->count(), 2);
    EXPECT_EQ(t.w.ui.cmbBackdrop->currentIndex(), 1);
    // Adding a picture also chooses it, and the one chosen before loses its selection.
    EXPECT_FALSE(first->FIsSelected);
    EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join('\n').toStdString();
}

TEST(BackdropWindow, WhatCannotBeAPictureIsRefusedWithAMessage) {
    BackdropWindow t;
    // A folder whose name ends like a picture's: it exists, so the refusal must come from what it
    // is and not from its name.
    const QString folder = t.files.filePath("a folder.png");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString text = t.files.filePath("notes.png");
    {
        // The inner block closes the file, so its text is on disk before the command tries to read
        // it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no picture");
    }
    const QString missing = t.files.filePath("gone.jpg");
    struct Case {
        QString path;
        const char* key;
    } cases[] = {{folder, "NotAPictureFile"}, {text, "NotAPictureFile"}, {missing, "FileNotFound"}};
    const int depth = t.w.editing.FUndoHistory.undoDepth();
    for (const Case& c : cases) {
        // Cleared for each case, so that the size check below means exactly one message for this
        // path.
        t.errors.clear();
        EXPECT_EQ(t.add(c.path), nullptr) << c.path.toStdString();
        ASSERT_EQ(t.errors.size(), 1) << c.path.toStdString();
        // The message is the text for the key with the path put directly after it.
        EXPECT_EQ(t.errors[0], t.text(c.key) + c.path);
    }
    EXPECT_TRUE(t.w.project.FBackdrops.empty());
    // A refused file leaves no step in the document's history, so Undo would not stop at an empty
    // one.
    EXPECT_EQ(t.w.editing.FUndoHistory.undoDepth(), depth);
    EXPECT_FALSE(t.w.ui.btnDeleteBackdrop->isEnabled());
}

TEST(BackdropWindow, BackdropsAreSavedAndLoadedWithTheProject) {
    BackdropWindow t;
    TBackdrop* b = t.add(t.picture("scan.png", 300, 150));
    ASSERT_NE(b, nullptr);
    t.add(t.picture("second.png", 60, 30));
    b->FAngle = 30.0f;
    b->FLeftTop = {5.5f, -7.25f};
    // The fields were set directly, so the placement has to be recorded by hand. The picture now
    // has two recorded placements, which makes the count of one after loading meaningful.
    b->addCurrentStateToUndo();
    const QString project = t.files.filePath("bag.kvc");
    t.w.project.FFilename = project;
    ASSERT_TRUE(t.w.saveProjectToFile());

    // Both controls are moved off their defaults, so that the new project has something to reset.
    t.w.ui.tbOpacity->setValue(30);
    t.w.ui.chkOpacity->setChecked(false);
    t.w.actNewProjectExecute();
    EXPECT_TRUE(t.w.project.FBackdrops.empty());
    EXPECT_EQ(t.w.ui.cmbBackdrop->count(), 0);
    EXPECT_EQ(t.w.ui.tbOpacity->value(), 80);
    EXPECT_TRUE(t.w.ui.chkOpacity->isChecked());

    // Changed once more, so the 80 found after loading comes from the load and not from the new
    // project before it.
    t.w.ui.tbOpacity->setValue(30);
    ASSERT_TRUE(t.w.loadProject(project));
    ASSERT_EQ(t.w.project.FBackdrops.size(), 2u);
    const TBackdrop& r = *t.w.project.FBackdrops[0];
    EXPECT_EQ(r.FLeftTop, TPointF(5.5f, -7.25f));
    EXPECT_EQ(r.FAngle, 30.0f);
    EXPECT_EQ(r.FBitmap.size(), QSize(300, 150));
    // Pixel 10 lies in the left half of 150 px, so red shows that the picture itself came back and
    // not only its size.
    EXPECT_EQ(r.FBitmap.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(r.getUndoBufferCount(), 1) << "a loaded placement is the first one";
    EXPECT_EQ(t.w.ui.cmbBackdrop->count(), 2);
    EXPECT_EQ(t.w.ui.cmbBackdrop->itemText(0), "scan.png");
    EXPECT_EQ(t.w.ui.cmbBackdrop->itemText(1), "second.png");
    EXPECT_TRUE(t.w.ui.btnDeleteBackdrop->isEnabled());
    EXPECT_EQ(t.w.ui.tbOpacity->value(), 80);
    EXPECT_FLOAT_EQ(t.w.FBackdropAlpha, 0.8f);
    // Loading fills the controls and the list, yet the project must not count as changed by that.
    EXPECT_FALSE(t.w.project.PathList->FIsChanged);
    EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join('\n').toStdString();
}

TEST(BackdropWindow, ThePictureIsMovedByMouseAndTheMoveUndoneWhileTheToolIsDown) {
    BackdropWindow t;
    TBackdrop* b = t.add(t.picture("scan.png", 300, 150));  // (0, 0)-(25.4, 12.7) mm
    ASSERT_NE(b, nullptr);
    t.pressTool(TToolKind::Backdrop);
    // Adding the picture marked the project as changed; the flag is cleared so that the check
    // after the drag proves the drag sets it.
    t.w.setModified(false);
    const int depth = t.w.editing.FUndoHistory.undoDepth();
    // Grabbed away from its pivot (127, 63.5 px) and moved 10 mm right, 5 mm down.
    t.drag({40, 30}, {140, 80});
    // 100 px and 50 px at 10 px per mm are 10 and 5 mm.
    EXPECT_EQ(b->FLeftTop, TPointF(10.0f, 5.0f));
    // The placement from adding plus one for the whole drag; the moves in between are not recorded
    // one by one.
    EXPECT_EQ(b->getUndoBufferCount(), 2);
    EXPECT_TRUE(t.w.project.PathList->FIsChanged);
    EXPECT_EQ(t.w.ui.nbBackdropX1->value(), 10.0);
    EXPECT_EQ(t.w.ui.nbBackdropY1->value(), 5.0);
    EXPECT_EQ(t.w.backdropTool.FDraggingBackdrop, nullptr);
    EXPECT_EQ(t.w.editing.FUndoHistory.undoDepth(), depth) << "the document's history is not touched";

    // A second move, with Ctrl so that nothing snaps.
    t.drag({150, 60}, {153, 62}, Qt::ControlModifier);
    // 3 px and 2 px more are 0.3 and 0.2 mm on top of (10, 5).
    EXPECT_EQ(b->FLeftTop, TPointF(10.3f, 5.2f));

    t.w.action("actUndo")->trigger();
    EXPECT_EQ(b->FLeftTop, TPointF(10.0f, 5.0f));
    t.w.action("actUndo")->trigger();
    EXPECT_EQ(b->FLeftTop, TPointF(0.0f, 0.0f));
    EXPECT_EQ(t.w.ui.nbBackdropX1->value(), 0.0);
    t.w.action("actUndo")->trigger();
    EXPECT_EQ(b->FLeftTop, TPointF(0.0f, 0.0f)) << "the first placement stays";
    // Redo takes a single step, to the end of the first drag and not on to (10.3, 5.2).
    t.w.action("actRedo")->trigger();
    EXPECT_EQ(b->FLeftTop, TPointF(10.0f, 5.0f));
    EXPECT_EQ(t.w.editing.FUndoHistory.undoDepth(), depth);

    // With another tool, Undo is the document's again: the picture stays.
    t.pressTool(TToolKind::Select);
    t.w.action("actUndo")->trigger();
    EXPECT_EQ(b->FLeftTop, TPointF(10.0f, 5.0f));
    // This time the document's history gives up a step, while the picture's own placements are
    // left alone.
    EXPECT_EQ(t.w.editing.FUndoHistory.undoDepth(), depth - 1);
}

TEST(BackdropWindow, ADraggedPictureSnapsItsPivotToTheGrid) {
    BackdropWindow t;
    TBackdrop* b = t.add(t.picture("scan.png", 300, 150));  // pivot (12.7, 6.35)
    ASSERT_NE(b, nullptr);
    // Switched on only now; the fixture starts with the grid off, where pictures land exactly
    // where the mouse puts them.
    t.w.canvas.FShowGrid = true;
    t.pressTool(TToolKind::Backdrop);
    t.drag({40, 30}, {73, 44});
    // Checked first, because the remainder by a tick of zero is not a number and would say nothing
    // about the snap.
    EXPECT_GT(t.w.paintCache.FGridTick, 0.0f);
    const TPointF pivot = getBackdropPivot(*b);
    // The remainder is the signed distance to the nearest multiple, so a value a hair below a grid
    // line is near zero too, where fmod would give almost a whole tick. Without the snap the pivot
    // would be at (16.0, 7.75), from moves of 3.3 and 1.4 mm.
    for (float v : {pivot.X, pivot.Y})
        EXPECT_NEAR(std::remainder(v, t.w.paintCache.FGridTick), 0.0f, 1e-4f)
            << v << " on a grid of " << t.w.paintCache.FGridTick;
}

TEST(BackdropWindow, ADraggedPictureSnapsItsPivotToAPointOfTheDrawingWithin5Pixels) {
    BackdropWindow t;
    TBackdrop* b = t.add(t.picture("scan.png", 300, 150));  // pivot (12.7, 6.35)
    ASSERT_NE(b, nullptr);
    // A line from (30, 20) to (60, 20) mm; its start is the point the pivot is to catch.
    canvasfixture::addLine(*t.w.project.PathList, t.w.newShapeStyle.FPalletList, 0, {30, 20}, {60, 20});
    t.pressTool(TToolKind::Backdrop);
    // Moved by (17.5, 13.85) mm the pivot comes to (30.2, 20.2): 2.8 px from the line's start.
    t.drag({40, 30}, {215, 168.5});
    // The pivot is pulled the last 0.2 mm on both axes onto the line's start.
    EXPECT_NEAR(getBackdropPivot(*b).X, 30.0f, 1e-4f);
    EXPECT_NEAR(getBackdropPivot(*b).Y, 20.0f, 1e-4f);
    // With Ctrl nothing snaps.
    t.drag({215, 168.5}, {217, 170.5}, Qt::ControlModifier);
    // From (30, 20) the 2 px move gives 30.2. That is again within 2.8 px of the line's start, so
    // only Ctrl keeps the pivot from going back.
    EXPECT_NEAR(getBackdropPivot(*b).X, 30.2f, 1e-4f);
    EXPECT_NEAR(getBackdropPivot(*b).Y, 20.2f, 1e-4f);
    // Farther than 5 px (grid off) it stays where the mouse put it.
    t.drag({217, 170.5}, {227, 180.5});
    // 10 px more bring the pivot to (31.2, 21.2), 12 px off the line's start on each axis and
    // about 17 px away from it.
    EXPECT_NEAR(getBackdropPivot(*b).X, 31.2f, 1e-4f);
    EXPECT_NEAR(getBackdropPivot(*b).Y, 21.2f, 1e-4f);
}

TEST(BackdropWindow, ThePivotIsDraggedByMouseAndThePictureStays) {
    BackdropWindow t;
    TBackdrop* b = t.add(t.picture("scan.png", 300, 150));
    ASSERT_NE(b, nullptr);
    // On a picture that is not turned, the pivot's place has no effect on where the pixels fall.
    // The angle makes the test notice a pivot move that does not correct the corner.
    b->FAngle = 30.0f;
    t.pressTool(TToolKind::Backdrop);
    // The top right corner of the picture, as it lies on the drawing before the pivot moves; the
    // same point is worked out again afterwards.
    const TPointF corner = backdropPointOnDrawing(*b, {25.4f, 0.0f});
    const TPointF pivotPx = t.w.canvas.view().realToScreen(getBackdropPivot(*b));
    // Hovering over the pivot shows the move cursor.
    t.mouse(QEvent::MouseMove, {pivotPx.X + 3, pivotPx.Y}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(t.w.backdropTool.FPivotHover);
    EXPECT_EQ(t.w.ui.pbox->cursor().shape(), Qt::SizeAllCursor);
    t.w.setModified(false);
    t.drag({pivotPx.X + 3, pivotPx.Y}, {50, 20});
    // The pivot goes to the mouse itself: it was grabbed 3 px beside its centre, and keeping that
    // distance would have given 4.7 instead of 5.
    EXPECT_NEAR(getBackdropPivot(*b).X, 5.0f, 1e-4f);
    EXPECT_NEAR(getBackdropPivot(*b).Y, 2.0f, 1e-4f);
    const TPointF after = backdropPointOnDrawing(*b, {25.4f, 0.0f});
    EXPECT_NEAR(after.X, corner.X, 1e-4f);
    EXPECT_NEAR(after.Y, corner.Y, 1e-4f);
    EXPECT_EQ(b->getUndoBufferCount(), 2);
    EXPECT_TRUE(t.w.project.PathList->FIsChanged);
    EXPECT_EQ(t.w.backdropTool.FDraggingPivot, nullptr);
    // Another tool ends the hover.
    t.mouse(QEvent::MouseMove, {50, 20}, Qt::NoButton, Qt::NoButton);
    // (50, 20) px is the pivot's new place, so the hover has to follow the pivot there.
    EXPECT_TRUE(t.w.backdropTool.FPivotHover);
    t.pressTool(TToolKind::Select);
    EXPECT_FALSE(t.w.backdropTool.FPivotHover);
    EXPECT_NE(t.w.ui.pbox->cursor().shape(), Qt::SizeAllCursor);
}

TEST(BackdropWindow, TypedValuesAndTheirUndoSteps) {
    BackdropWindow t;
    TBackdrop* b = t.add(t.picture("scan.png", 3000, 1500));  // 254 × 127 mm
    ASSERT_NE(b, nullptr);
    t.pressTool(TToolKind::Backdrop);
    t.w.setModified(false);
    // Two angle edits and a position edit: two steps of the picture (angle, position).
    t.w.ui.nbBackdropAngle->setValue(10);
    t.w.ui.nbBackdropAngle->setValue(20);
    EXPECT_EQ(b->FAngle, 20.0f);
    EXPECT_TRUE(t.w.project.PathList->FIsChanged);
    // The angle run is still pending: the tool remembers whose placement has to be recorded, and
    // both edits fall into that one step.
    EXPECT_EQ(t.w.backdropTool.FRequireSnapshotBackdrop, b);
    // Editing another value closes the angle run as a step of its own and starts a new pending
    // one.
    t.w.ui.nbBackdropX1->setValue(15);
    EXPECT_EQ(b->FLeftTop.X, 15.0f);
    t.w.action("actUndo")->trigger();  // records the pending position first, then undoes it
    EXPECT_EQ(b->FLeftTop.X, 0.0f);
    EXPECT_EQ(b->FAngle, 20.0f);
    t.w.action("actUndo")->trigger();
    EXPECT_EQ(b->FAngle, 0.0f);
    EXPECT_EQ(t.w.ui.nbBackdropAngle->value(), 0.0);
    // Both steps are undone, and only the placement from adding the picture is left.
    EXPECT_EQ(b->getUndoBufferCount(), 1);

    // 300 to 600 dpi halves the picture about its pivot.
    const TPointF pivot = getBackdropPivot(*b);
    // 3000 px at 600 dpi are 127 mm instead of 254. The pivot at (127, 63.5) stays, so the left
    // edge moves from 0 to 127 - 63.5 = 63.5 mm.
    t.w.ui.nbBackdropDpi->setValue(600);
    EXPECT_FLOAT_EQ(b->FWidth, 127.0f);
    EXPECT_EQ(getBackdropPivot(*b), pivot);
    EXPECT_NEAR(t.w.ui.nbBackdropX1->value(), b->FLeftTop.X, 0.005);

    // The picture follows the typing before Return; the run is one step.
    t.w.ui.nbBackdropAngle->textEdit()->setText(QStringLiteral("1"));
    EXPECT_EQ(b->FAngle, 1.0f);
    t.w.ui.nbBackdropAngle->textEdit()->setText(QStringLiteral("12"));
    EXPECT_EQ(b->FAngle, 12.0f);
    EXPECT_EQ(b->getUndoBufferCount(), 2) << "the resolution step went in, the angle run is pending";
    t.w.ui.nbBackdropAngle->textEdit()->setText(QStringLiteral("0"));
    EXPECT_EQ(b->FAngle, 0.0f);

    // A text that is no number is ignored.
    t.w.ui.nbBackdropX1->textEdit()->setText(QStringLiteral("abc"));
    t.w.applyBackdropBoxes();
    // Still the left edge that the change of resolution gave; the unreadable text has not replaced
    // it.
    EXPECT_NEAR(b->FLeftTop.X, 63.5f, 1e-4f);

    // Choosing another picture records the pending change.
    t.add(t.picture("other.png", 10, 10));
    // Two recorded placements and the pending angle run make three, although the run ended at 0
    // degrees again.
    EXPECT_EQ(b->getUndoBufferCount(), 3);
    EXPECT_EQ(t.w.backdropTool.FRequireSnapshotBackdrop, nullptr);
}

TEST(BackdropWindow, InInchModeTheBoxesAreInches) {
    BackdropWindow t;
    TBackdrop* b = t.add(t.picture("scan.png", 300, 150));
    ASSERT_NE(b, nullptr);
    t.w.interfaceSettings.FOptions->applyUnitMode(umIN);
    // Refills the boxes after the unit changed, so the next typed value is taken in inches.
    t.w.cmbBackdropChange();
    t.pressTool(TToolKind::Backdrop);
    t.w.ui.nbBackdropX1->setValue(2.0);
    // 2 in × 25.4 = 50.8 mm; the picture itself is always placed in mm.
    EXPECT_NEAR(b->FLeftTop.X, 50.8f, 1e-4f);
    EXPECT_EQ(b->FLeftTop.Y, 0.0f);
}

TEST(BackdropWindow, SwitchingTheUnitLeavesThePictureWhereItIs) {
    BackdropWindow t;
    t.w.onFirstIdle();
    TBackdrop* b = t.add(t.picture("scan.png", 300, 150));
    ASSERT_NE(b, nullptr);
    t.pressTool(TToolKind::Backdrop);
    t.w.ui.nbBackdropX1->setValue(10.0);  // 0.3937 in, shown rounded
    t.w.ui.nbBackdropY1->setValue(5.0);
    TfrmOptions* dlg = t.w.prepareOptionsDialog();
    dlg->rbUnitModeImperial->setChecked(true);
    t.w.applyOptionsDialog(*dlg);
    // The box now holds inches, so it is turned back into mm. The wide tolerance leaves room for
    // the rounding: 0.39 in would be 9.906 mm.
    EXPECT_NEAR(t.w.ui.nbBackdropX1->value() * 25.4, 10.0, 0.5);
    // An angle typed afterwards turns the picture and nothing else.
    t.w.ui.nbBackdropAngle->setValue(5.0);
    EXPECT_EQ(b->FAngle, 5.0f);
    // Compared exactly on purpose: taking the position back from the rounded inch boxes while the
    // angle is applied would shift the picture slightly.
    EXPECT_EQ(b->FLeftTop, TPointF(10.0f, 5.0f));
}

TEST(BackdropWindow, OpacityAndHidingAsPainted) {
    BackdropWindow t;
    t.w.canvas.FIsBlackBackgroundMode = false;
    t.w.applyThemeColors(false);
    TBackdrop* b = t.add(t.picture("scan.png", 300, 150));  // red half 0..127 px, blue half 127..254 px
    ASSERT_NE(b, nullptr);
    // The picture ends at (254, 127) px, so this pixel shows the plain background that the
    // expected colours are mixed from.
    const QColor bg = t.paint().pixelColor(390, 290);
    struct Case {
        int percent;
        bool shown;
    } cases[] = {{100, true}, {80, true}, {30, true}, {0, true}, {80, false}};
    for (const Case& c : cases) {
        t.w.ui.tbOpacity->setValue(c.percent);
        t.w.ui.chkOpacity->setChecked(c.shown);
        // The alpha follows the slider even while the pictures are hidden: the last case is 0.8
        // with nothing shown.
        EXPECT_FLOAT_EQ(t.w.FBackdropAlpha, c.percent / 100.0f);
        const QColor px = t.paint().pixelColor(60, 60);
        const double a = c.shown ? c.percent / 100.0 : 0.0;
        // Red laid over the background with weight a. Over white at 80 % the green and blue would
        // be 255 * 0.2 = 51, while red stays 255.
        const QColor expected(int(std::lround(255 * a + bg.red() * (1 - a))), int(std::lround(bg.green() * (1 - a))),
                              int(std::lround(bg.blue() * (1 - a))));
        EXPECT_TRUE(nearColour(px, expected)) << c.percent << "% shown " << c.shown << ": " << px.name().toStdString()
                                              << " for " << expected.name().toStdString();
    }
    // H on the canvas toggles the pictures, W presses the backdrop tool.
    t.w.ui.chkOpacity->setChecked(true);
    // Sends press and release straight to the canvas, so the shortcuts are tested as canvas keys
    // and need no window focus.
    auto key = [&t](int k, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(t.w.ui.pbox, &down);
        QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(t.w.ui.pbox, &up);
    };
    key(Qt::Key_H, QStringLiteral("h"));
    EXPECT_FALSE(t.w.ui.chkOpacity->isChecked());
    key(Qt::Key_H, QStringLiteral("h"));
    EXPECT_TRUE(t.w.ui.chkOpacity->isChecked());
    t.w.action("actShowHideTracings")->trigger();
    EXPECT_FALSE(t.w.ui.chkOpacity->isChecked());
    key(Qt::Key_W, QStringLiteral("w"));
    EXPECT_EQ(t.w.currentTool(), TToolKind::Backdrop);
}

TEST(BackdropWindow, PrintedPagesCarryTheShownPicturesWithoutTheFrame) {
    BackdropWindow t;
    TBackdrop* b = t.add(t.picture("scan.png", 300, 150));  // red half 0..127 px, blue half 127..254 px
    ASSERT_NE(b, nullptr);
    // Leaves a 20 px margin, so that pixel (10, 10) is bare paper and (60, 60) still lies in the
    // red half.
    b->FLeftTop = {2.0f, 2.0f};
    t.pressTool(TToolKind::Backdrop);
    TCanvasView page;
    page.FScale = {10.0f, 10.0f};
    page.FOffset = {0.0f, 0.0f};
    // Paints a page into an image with the printing flag set just for that time, so that later
    // screen work does not run as printing.
    auto print = [&t, &page] {
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::magenta);
        QPainter p(&img);
        t.w.printing.FIsPrinting = true;
        t.w.paintDocumentForPrint(p, page, 1.0f);
        t.w.printing.FIsPrinting = false;
        return img;
    };
    const QImage shown = print();
    // Red at 80 % over the white paper.
    EXPECT_TRUE(nearColour(shown.pixelColor(60, 60), QColor(255, 51, 51))) << shown.pixelColor(60, 60).name().toStdString();
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::white));
    // The tool's dashed frame and pivot belong to the screen: the page is the same with the tool up.
    t.pressTool(TToolKind::Select);
    // The first page was made with the backdrop tool down; comparing whole images catches a frame
    // or pivot anywhere on it.
    EXPECT_EQ(print(), shown);
    // Hidden pictures are not printed either.
    t.w.ui.chkOpacity->setChecked(false);
    EXPECT_EQ(print().pixelColor(60, 60), QColor(Qt::white));
}

TEST(BackdropWindow, ThePictureLiesUnderTheShapes) {
    BackdropWindow t;
    TBackdrop* b = t.add(t.picture("scan.png", 300, 150));
    ASSERT_NE(b, nullptr);
    // Fully opaque, so the picture's pixels can be compared exactly below.
    t.w.ui.tbOpacity->setValue(100);
    // Across the red half, through the middle of pixel row 30.
    canvasfixture::addLine(*t.w.project.PathList, t.w.newShapeStyle.FPalletList, 0, {2, 3.05f}, {20, 3.05f});
    const QImage img = t.paint();
    const QColor line = QColor::fromRgba(t.w.newShapeStyle.FPalletList[0]->getColor());
    // The line runs from 20 to 200 px, so (60, 30) is on it. The wide tolerance allows for
    // smoothed edges mixing in some of the red.
    EXPECT_TRUE(nearColour(img.pixelColor(60, 30), line, 40)) << img.pixelColor(60, 30).name().toStdString();
    EXPECT_EQ(img.pixelColor(60, 80), QColor(Qt::red)) << "beside the line the picture shows";
    EXPECT_EQ(img.pixelColor(200, 80), QColor(Qt::blue));
    EXPECT_NE(img.pixelColor(300, 80), QColor(Qt::blue)) << "right of the picture the canvas shows";
}

TEST(BackdropWindow, TheChosenPictureHasAFrameAndAPivotOnlyWithTheTool) {
    BackdropWindow t;
    t.w.canvas.FIsBlackBackgroundMode = false;
    t.w.applyThemeColors(false);
    TBackdrop* b = t.add(t.picture("scan.png", 300, 150));
    ASSERT_NE(b, nullptr);
    // Puts the left edge on pixel column 50 and the rows from 50 to 177, which is where the frame
    // is counted.
    b->FLeftTop = {5, 5};
    // The picture itself becomes invisible, so any frame colour in that column can only come from
    // the tool.
    t.w.ui.tbOpacity->setValue(0);
    auto framePixels = [&t](const QImage& img) {
        int n = 0;
        const QColor frame = QColor::fromRgba(t.w.canvas.FStrokeDefs.SelectionColor);
        for (int y = 50; y <= 177; ++y)
            if (nearColour(img.pixelColor(50, y), frame, 60)) ++n;
        return n;
    };
    const QImage without = t.paint();
    EXPECT_EQ(framePixels(without), 0);
    // The pivot handle at (177, 113.5) px: its arm's dark middle line.
    EXPECT_GT(without.pixelColor(190, 113).red(), 200);
    t.pressTool(TToolKind::Backdrop);
    const QImage with = t.paint();
    // The frame is dashed, so only part of the 128 rows carries its colour; a handful is enough to
    // prove it is there.
    EXPECT_GT(framePixels(with), 10);
    EXPECT_LT(with.pixelColor(190, 113).red(), 90);
}

TEST(BackdropWindow, DeletingAndDoubleClicking) {
    BackdropWindow t;
    TBackdrop* first = t.add(t.picture("a.png", 300, 150));
    // Goes right of the first picture, starting at 35.4 mm or 354 px, so a click at (60, 60) hits
    // the first one only.
    t.add(t.picture("b.png", 300, 150));
    ASSERT_NE(first, nullptr);
    // A double click over the first picture with nothing selected chooses the tool and the picture.
    t.mouse(QEvent::MouseMove, {60, 60}, Qt::NoButton, Qt::NoButton);
    // Qt delivers a double click as press, release, double click, release, so the first press has
    // already reached the tool chosen before.
    t.mouse(QEvent::MouseButtonPress, {60, 60}, Qt::LeftButton, Qt::LeftButton);
    t.mouse(QEvent::MouseButtonRelease, {60, 60}, Qt::LeftButton, Qt::NoButton);
    t.mouse(QEvent::MouseButtonDblClick, {60, 60}, Qt::LeftButton, Qt::LeftButton);
    t.mouse(QEvent::MouseButtonRelease, {60, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(t.w.currentTool(), TToolKind::Backdrop);
    // The second picture was the chosen one since it was added, so index 0 shows that the double
    // click changed the choice.
    EXPECT_EQ(t.w.ui.cmbBackdrop->currentIndex(), 0);
    EXPECT_EQ(t.w.getSelectedBackdrop(), first);
    // The press of the double click picked nothing up for good.
    t.mouse(QEvent::MouseMove, {90, 90}, Qt::NoButton, Qt::NoButton);
    // A move without a button after the last release must not drag the picture along.
    EXPECT_EQ(first->FLeftTop, TPointF(0.0f, 0.0f));

    t.w.ui.nbBackdropAngle->setValue(15);  // pending on the first
    t.w.setModified(false);
    t.w.ui.btnDeleteBackdrop->click();
    // The tool keeps a plain pointer to the picture with the pending change; it has to be cleared
    // with the deletion or it would point at a destroyed object.
    EXPECT_EQ(t.w.backdropTool.FRequireSnapshotBackdrop, nullptr);
    // From here on the pointer named first is no longer valid, so the checks go through the
    // project and the boxes.
    ASSERT_EQ(t.w.project.FBackdrops.size(), 1u);
    EXPECT_EQ(t.w.ui.cmbBackdrop->count(), 1);
    EXPECT_EQ(t.w.ui.cmbBackdrop->currentText(), "b.png");
    // The remaining picture becomes the chosen one, so a second click can delete it at once.
    EXPECT_TRUE(t.w.ui.btnDeleteBackdrop->isEnabled());
    EXPECT_TRUE(t.w.project.PathList->FIsChanged);
    t.w.ui.btnDeleteBackdrop->click();
    EXPECT_TRUE(t.w.project.FBackdrops.empty());
    EXPECT_FALSE(t.w.ui.btnDeleteBackdrop->isEnabled());
    EXPECT_FALSE(t.w.ui.nbBackdropX1->isEnabled());
    // Undo with nothing chosen does nothing and raises nothing.
    t.w.action("actUndo")->trigger();
}

TEST(BackdropWindow, TheToolAsTheUserSeesIt) {
    BackdropWindow t;
    t.w.resize(1280, 720);
    t.w.show();
    // Lets the pending show and layout events run, so the widgets have their real sizes.
    QApplication::processEvents();
    t.w.canvas.FScale = {4.0f, 4.0f};
    t.w.canvas.FOffset = {40.0f, 30.0f};
    TBackdrop* b = t.add(t.picture("leather sketch.png", 1200, 900));  // 101.6 × 76.2 mm
    ASSERT_NE(b, nullptr);
    b->FLeftTop = {0, 0};
    b->FAngle = 8.0f;
    canvasfixture::fill(*t.w.project.PathList, t.w.newShapeStyle.FPalletList);
    t.pressTool(TToolKind::Backdrop);
    // Angle and corner were set directly on the picture; this brings the boxes of the tab in line
    // with them before the window is grabbed.
    t.w.cmbBackdropChange();
    // Turning the picture does not move its pivot, the centre at (50.8, 38.1) mm, so on screen it
    // is at 50.8 * 4 + 40 = 243.2 and 38.1 * 4 + 30 = 182.4 px.
    const TPointF pivot = t.w.canvas.view().realToScreen(getBackdropPivot(*b));
    t.mouse(QEvent::MouseMove, {pivot.X + 2, pivot.Y + 1}, Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();
    const QImage shot = t.w.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // Without the variable nothing is written, and the test only checks that the window could be
    // grabbed.
    if (const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR"); !dir.isEmpty())
        shot.save(QDir(QString::fromLocal8Bit(dir)).filePath("backdrop_tool.png"));
    // In the longest languages too, the tab's controls fit into the top bar side by side.
    for (const char* lang : {"en", "de", "ru", "ja"}) {
        t.w.applyLanguage(QString::fromLatin1(lang));
        // The new captions change the size hints, and the layout has to react to them before
        // positions are measured.
        QApplication::processEvents();
        // The right edge of the control before; the list below must therefore name the controls
        // from left to right.
        int right = 0;
        for (QWidget* c :
             std::initializer_list<QWidget*>{t.w.ui.btnAddBackdrop, t.w.ui.cmbBackdrop, t.w.ui.nbBackdropX1,
                                             t.w.ui.nbBackdropY1, t.w.ui.nbBackdropAngle, t.w.ui.nbBackdropDpi,
                                             t.w.ui.chkOpacity, t.w.ui.tbOpacity, t.w.ui.btnDeleteBackdrop}) {
            // The controls may sit in different parents, so each is mapped into the top bar's
            // coordinates to make them comparable.
            const QRect r(c->mapTo(t.w.ui.tabConTop, QPoint(0, 0)), c->size());
            EXPECT_TRUE(t.w.ui.tabConTop->rect().contains(r)) << lang << " " << c->objectName().toStdString();
            EXPECT_GE(r.left(), right) << lang << " " << c->objectName().toStdString();
            // Captions are not cut.
            if (qobject_cast<QAbstractButton*>(c)) {
                EXPECT_GE(r.width(), c->sizeHint().width()) << lang << " " << c->objectName().toStdString();
            }
            right = r.right();
        }
        if (const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR"); !dir.isEmpty())
            t.w.grab(QRect(0, 0, 1280, 60))
                .save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("backdrop_tab_%1.png").arg(QString::fromLatin1(lang))));
    }
}
