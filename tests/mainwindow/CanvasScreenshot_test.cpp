// The whole window with a small drawing on both backgrounds, grabbed as it
// would be shown. With KORVEL_SCREENSHOT_DIR set the pictures are written
// there as canvas_dark.png and canvas_light.png, for a person to look at
// (run under xvfb with QT_QPA_PLATFORM=xcb to see the real platform).
//   HOME=$(mktemp -d) KORVEL_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 1600x1000x24" build/tests/korvel_mainwindow_tests
//     --gtest_filter='CanvasScreenshot*' 
#include "CanvasFixture.h"

#include "mainwindow/fKV_CAD_Main.h"

#include "common/ProgramLook.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QStyle>
#include <QStyleFactory>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QElapsedTimer>
#include <QWindow>

namespace {

// Shows the window and waits (at most 5 s) until the platform exposes it.
bool showAndWait(QWidget& w) {
    w.show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (w.windowHandle() && w.windowHandle()->isExposed()) return true;
    }
    return false;
}

// Lets the grid's settle timer redraw the grid sharp at the new view.
void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QImage grabWindow(TfrmKorv& w) {
    QApplication::processEvents();
    return w.grab().toImage();
}

void saveIfAsked(const QImage& image, const char* name) {
    const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name))));
}

// With KORVEL_SCREENSHOT_HOLD_MS set the window stays on screen that long, so
// a screen grabber (import -window root) can take the whole screen.
void holdIfAsked() {
    const int ms = qEnvironmentVariableIntValue("KORVEL_SCREENSHOT_HOLD_MS");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The colour at a canvas point of the grabbed window.
QColor canvasPixel(TfrmKorv& w, const QImage& shot, QPoint canvasPoint) {
    const QPoint at = w.ui.pbox->mapTo(&w, canvasPoint) * shot.devicePixelRatio();
    return shot.pixelColor(at);
}

TEST(CanvasScreenshot, SmallDrawingOnBothBackgrounds) {
    TemporaryHome home;
    ProgramLook look;
    TfrmKorv w;
    w.resize(1400, 900);
    ASSERT_TRUE(showAndWait(w));
    canvasfixture::fill(*w.project.PathList, w.newShapeStyle.FPalletList);
    w.actResetViewExecute();
    settle();

    const QImage dark = grabWindow(w);
    saveIfAsked(dark, "canvas_dark.png");
    holdIfAsked();
    // The canvas's corner far from the drawing is background or grid.
    const QColor corner = canvasPixel(w, dark, QPoint(w.ui.pbox->width() - 3, w.ui.pbox->height() - 3));
    EXPECT_LT(corner.lightness(), 120);
    // The first hole of the diamond row shows its dot in the hole colour (white).
    const QPointF hole =
        QPointF(w.canvas.view().realToScreen({6.0f, 68.0f}).X, w.canvas.view().realToScreen({6.0f, 68.0f}).Y);
    EXPECT_GT(canvasPixel(w, dark, hole.toPoint()).lightness(), 100);

    // Close to the holes of the four blade kinds.
    const TPointF savedScale = w.canvas.FScale, savedOffset = w.canvas.FOffset;
    w.canvas.FScale = {40.0f, 40.0f};
    w.canvas.FOffset = {-40.0f * 2.0f, -40.0f * 55.0f};
    w.repaintCanvas();
    settle();
    saveIfAsked(grabWindow(w), "canvas_holes.png");
    w.canvas.FScale = savedScale;
    w.canvas.FOffset = savedOffset;

    w.action(QStringLiteral("actSetGridBackgroundWhite"))->trigger();
    const QImage light = grabWindow(w);
    saveIfAsked(light, "canvas_light.png");
    holdIfAsked();
    EXPECT_GT(canvasPixel(w, light, QPoint(w.ui.pbox->width() - 3, w.ui.pbox->height() - 3)).lightness(), 150);
    w.close();
}

} // namespace
