// Painting the canvas into offscreen images: the background of both schemes,
// the paint order of holes, the paint-error log, culling and visibility, the
// hole batch, stroke styles, the kept pictures of small shapes, the kept and
// mended picture of all shapes against frames painted plainly (also on a
// window whose device reaches past the canvas), and the grid.
#include "CanvasFixture.h"

#include "editing/uCanvasToolState.h"
#include "editing/uDimensionLines.h"
#include "editing/uSelection.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "canvas/uCanvasGrid.h"
#include "canvas/uCanvasPainter.h"
#include "mainwindow/uPaintErrorLog.h"
#include "platform/ParallelRanges.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kW = 400;
constexpr int kH = 300;

QImage paintWindow(TfrmKorv& w, int width = kW, int height = kH, double pixelRatio = 1.0) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::magenta);  // anything the paint leaves would show
    QPainter p(&image);
    w.pboxPaint(p);
    return image;
}

// Largest difference of any channel between two images of one size.
int maxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

TKV_Path* addLine(TfrmKorv& w, int palette, TPointF a, TPointF b) {
    canvasfixture::addLine(*w.project.PathList, w.newShapeStyle.FPalletList, palette, a, b);
    return w.project.PathList->items(w.project.PathList->count() - 1);
}

TKV_Path* addHole(TfrmKorv& w, TPointF at, const char* blade = "D") {
    canvasfixture::addHoleRow(*w.project.PathList, w.newShapeStyle.FPalletList, blade, at, 1);
    return w.project.PathList->items(w.project.PathList->count() - 1);
}

QColor at(const QImage& image, TfrmKorv& w, TPointF mm) {
    const TPointF s = w.canvas.view().realToScreen(mm);
    return image.pixelColor(int(std::floor(s.X)), int(std::floor(s.Y)));
}

// ---- Background -----------------------------------------------------------------------

TEST(CanvasPaint, EmptyDocumentPaintsTheBackgroundOfEachScheme) {
    TemporaryHome home;
    TfrmKorv w;
    w.canvas.FShowGrid = false;
    const auto background = [&](const QImage& image, QRgb expected) {
        // Everything but the scale bar in the top-right corner.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (y < 30 && x > kW / 2) continue;
                if (image.pixel(x, y) != expected) return false;
            }
        return true;
    };
    EXPECT_TRUE(background(paintWindow(w), 0xFF000000u));
    w.action(QStringLiteral("actSetGridBackgroundWhite"))->trigger();
    EXPECT_TRUE(background(paintWindow(w), w.interfaceSettings.FOptions->FWhiteBGColor));
    EXPECT_EQ(w.interfaceSettings.FOptions->FWhiteBGColor, 0xFFF8F8F8u);
    // While printing the paper is white.
    EXPECT_EQ(canvasBackgroundColor(true, true, 0xFFF8F8F8u), 0xFFFFFFFFu);
}

TEST(CanvasPaint, ColourSchemesOfBothBackgrounds) {
    TemporaryHome home;
    TfrmKorv w;
    EXPECT_EQ(w.canvas.FHandleColor, 0xFFFFFFFFu);
    EXPECT_EQ(w.canvas.FColor_Drawing, 0xFF00FFFFu);
    EXPECT_EQ(w.canvas.FColor_Centerline, 0xFFFFC0CBu);
    EXPECT_EQ(w.canvas.FColor_StitchingHole, 0xFFFFFFFFu);
    EXPECT_EQ(w.canvas.FStrokeDefs.RulerColor, 0xFFFFA500u);
    EXPECT_EQ(w.canvas.FStrokeDefs.RulerTextColor, 0xFFFFFFFFu);
    EXPECT_EQ(w.canvas.FStrokeDefs.OffsetTempColor, 0xFFFF00FFu);
    w.action(QStringLiteral("actSetGridBackgroundWhite"))->trigger();
    EXPECT_FALSE(w.canvas.FIsBlackBackgroundMode);
    EXPECT_EQ(w.canvas.FHandleColor, 0xFF666666u);
    EXPECT_EQ(w.canvas.FColor_Drawing, 0xFF00BBBBu);
    EXPECT_EQ(w.canvas.FColor_Centerline, 0xFFFF4500u);
    EXPECT_EQ(w.mandala.FMandalaSectionColor, 0xFFA9A9A9u);
    EXPECT_EQ(w.canvas.FColor_StitchingHole, 0xFFD2691Eu);
    EXPECT_EQ(w.canvas.FStrokeDefs.RulerColor, 0xFFFF8C00u);
    EXPECT_EQ(w.canvas.FStrokeDefs.RulerTextColor, 0xFF333333u);
    EXPECT_EQ(w.canvas.FStrokeDefs.SelectionColor, 0xFFFF5500u);
    EXPECT_EQ(w.canvas.FStrokeDefs.OffsetTempColor, 0xFFBB00BBu);
    EXPECT_FLOAT_EQ(w.canvas.FStrokeDefs.DotRadius, 0.45f);
}

// ---- Paint order ----------------------------------------------------------------------------

TEST(CanvasPaint, HolesListedBeforeALineArePaintedAfterIt) {
    TemporaryHome home;
    TfrmKorv a;
    a.canvas.FShowGrid = false;
    addHole(a, {10, 10});
    addLine(a, 10, {0, 10}, {30, 10});  // red, straight through the hole
    TfrmKorv b;
    b.canvas.FShowGrid = false;
    addLine(b, 10, {0, 10}, {30, 10});
    addHole(b, {10, 10});
    const QImage first = paintWindow(a);
    EXPECT_EQ(maxDifference(first, paintWindow(b)), 0);
    // The hole's white dot lies on top of the red line.
    const QColor centre = at(first, a, {10, 10});
    EXPECT_GT(centre.green(), 100);
    EXPECT_GT(centre.blue(), 100);
}

TEST(CanvasPaint, AShapeWithANegativeIdGetsOne) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* line = addLine(w, 0, {1, 1}, {5, 5});
    line->updateId(-1);
    paintWindow(w);
    EXPECT_GT(line->FID, 0);
    EXPECT_EQ(line->FID, w.project.PathList->FLastID);
}

// ---- Failures ----------------------------------------------------------------------------------

TEST(CanvasPaint, APainterThatThrowsWritesOneLogLineAndPaintingGoesOn) {
    TemporaryHome home;
    TfrmKorv w;
    w.canvas.FShowGrid = false;
    w.paintCache.FPaintErrorLogPath = home.path() + "/Documents/Korvel_paint_errors.log";
    canvasfixture::addLine(*w.project.PathList, w.newShapeStyle.FPalletList, 10, {2, 2}, {30, 2});
    auto bezier = canvasfixture::styled(*w.project.PathList, w.newShapeStyle.FPalletList, 0);
    bezier->drawBezierPath({2, 10}, {10, 5}, {20, 15}, {30, 10});
    const int bezierId = bezier->FID;
    w.project.PathList->add(std::move(bezier), 0);
    canvasfixture::addLine(*w.project.PathList, w.newShapeStyle.FPalletList, 10, {2, 20}, {30, 20});
    w.paintCache.FCanvasPainter.Hooks.drawBezierShape = [](TCanvasPainter&, QPainter&, TKV_Path&) {
        throw std::runtime_error("broken curve");
    };

    const QImage image = paintWindow(w);
    // Both lines, before and after the broken curve, are painted.
    EXPECT_GT(at(image, w, {15, 2}).red(), 150);
    EXPECT_GT(at(image, w, {15, 20}).red(), 150);

    QFile log(w.paintCache.FPaintErrorLogPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    log.close();
    ASSERT_EQ(lines.size(), 2);  // one line and the final line feed
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("std::runtime_error: broken curve [shape ID=%1 type=BEZIER]")
                                      .arg(bezierId)
                                      .toUtf8()))
        << lines[0].toStdString();
    // Painting again within the same second writes nothing more.
    const QString first = w.paintCache.FLastPaintError;
    paintWindow(w);
    if (w.paintCache.FLastPaintError == first) {
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll().count('\n'), 1);
    }
}

TEST(CanvasPaint, PaintErrorLineFormat) {
    TKV_Path shape(0, 0xFF000000u, 1, TStrokeDash::Solid, 42);
    shape.drawLinePath({0, 0}, {1, 1});
    const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 3));
    EXPECT_EQ(paintErrorLine(when, "EAccess", "bad", &shape), "2024-03-09 07:05:03  EAccess: bad [shape ID=42 type=LINE]");
    EXPECT_EQ(paintErrorLine(when, "E", "m", nullptr), "2024-03-09 07:05:03  E: m");
    EXPECT_EQ(exceptionClassName(std::runtime_error("x")), "std::runtime_error");
    EXPECT_TRUE(paintErrorLogPath().endsWith("/Korvel_paint_errors.log"));
}

// ---- Visibility ------------------------------------------------------------------------------------

TEST(CanvasPaint, HiddenStrokeLinesLeaveHolesAndLeatherShapes) {
    TemporaryHome home;
    TfrmKorv w;
    w.canvas.FShowGrid = false;
    TKV_Path* line = addLine(w, 10, {2, 2}, {30, 2});
    TKV_Path* leather = addLine(w, 10, {2, 12}, {30, 12});
    leather->setField(leather->FCatalogGUID, newGUID());
    addHole(w, {15, 20});
    w.canvas.FHideStrokeLines = true;
    // Below the banner that says the lines are hidden.
    w.canvas.FOffset = {0.0f, 50.0f};
    const QImage image = paintWindow(w);
    (void)line;
    EXPECT_LT(at(image, w, {15, 2}).red(), 50);
    EXPECT_GT(at(image, w, {15, 12}).red(), 150);
    EXPECT_GT(at(image, w, {15, 20}).lightness(), 100);
}

TEST(CanvasPaint, InvisibleStyleHidesItsShapesButPatternHolesAndFilledLeather) {
    TemporaryHome home;
    TfrmKorv w;
    w.canvas.FShowGrid = false;
    addLine(w, 10, {2, 2}, {30, 2});
    TKV_Path* leather = addLine(w, 10, {2, 12}, {30, 12});
    leather->setField(leather->FCatalogGUID, newGUID());
    TKV_Path* hole = addHole(w, {15, 20});
    w.newShapeStyle.FPalletList[10]->FIsVisible = false;
    w.newShapeStyle.FPalletList[kPalletStitchingHole]->FIsVisible = false;
    TCanvasPainter painter;
    // The leather switches start checked; with either off a leather shows no more than its style.
    w.ui.chkSimulatorOn->setChecked(false);
    TCanvasPaintState state = w.canvasPaintState(kW, kH);
    painter.setContext(state, w.newShapeStyle.FPalletList, w.project.PathList.get());
    EXPECT_FALSE(
        painter.isShapeShown(*w.project.PathList->items(0), painter.lineStyleOf(*w.project.PathList->items(0))));
    EXPECT_FALSE(painter.isShapeShown(*leather, painter.lineStyleOf(*leather)));
    EXPECT_FALSE(painter.isShapeShown(*hole, painter.lineStyleOf(*hole)));
    state.LeatherFillShown = true;
    EXPECT_TRUE(painter.isShapeShown(*leather, painter.lineStyleOf(*leather)));
    state.ShowStitchPattern = true;
    EXPECT_TRUE(painter.isShapeShown(*hole, painter.lineStyleOf(*hole)));
    // A hidden layer hides everything on it.
    const int layer = w.project.PathList->addLayer(-1, QString(), true);
    hole->setField(hole->FLayerID, layer);
    w.project.PathList->SetlayerVisible(layer, false);
    EXPECT_FALSE(painter.isShapeShown(*hole, painter.lineStyleOf(*hole)));
}

TEST(CanvasPaint, ShapesOutsideTheViewAreNotPainted) {
    TemporaryHome home;
    TfrmKorv w;
    w.canvas.FShowGrid = false;
    addLine(w, 10, {2, 2}, {30, 2});
    TKV_Path* far = addLine(w, 10, {500, 500}, {600, 500});
    int painted = 0;
    w.paintCache.FCanvasPainter.Hooks.getEdgeDragPoints = [&](const TKV_Path& s) {
        ++painted;
        TEdgeDragPoints e;
        e.St = s.FStartPt;
        e.Ed = s.FEndPt;
        e.StScreen = w.canvas.view().realToScreen(e.St);
        e.EdScreen = w.canvas.view().realToScreen(e.Ed);
        return e;
    };
    paintWindow(w);
    EXPECT_EQ(painted, 1);
    (void)far;
}

TEST(CanvasPaint, DimensionShapesFollowTheirSwitch) {
    TemporaryHome home;
    TfrmKorv w;
    w.canvas.FShowGrid = false;
    TKV_Path* dim = addLine(w, 10, {5, 10}, {35, 10});
    dim->setField(dim->FIsDimensionLine, true);
    dim->setField(dim->FShowArrowSt, true);
    dim->setField(dim->FShowArrowEd, true);
    dim->FArrowLen = 2.0f;
    EXPECT_GT(at(paintWindow(w), w, {20, 10}).red(), 150);
    w.action(QStringLiteral("actShowHideDimensionLines"))->trigger();
    EXPECT_FALSE(w.canvas.FShowDimensionShapes);
    const QImage hidden = paintWindow(w);
    EXPECT_LT(at(hidden, w, {20, 10}).red(), 50);
    // The arrowheads go with it: nothing red anywhere near the ends.
    EXPECT_LT(at(hidden, w, {6.5f, 10.5f}).red(), 50);
}

// ---- Styles ----------------------------------------------------------------------------------------

TEST(CanvasStyle, StrokeOfAShapeOnScreenAndOnPaper) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* line = addLine(w, 0, {0, 0}, {10, 0});
    line->setField(line->FColor, 0xFF123456u);  // entry 0 wins over the stored colour
    line->setField(line->FThickness, 1.5f);
    TCanvasPainter painter;
    TCanvasPaintState state = w.canvasPaintState(kW, kH);
    painter.setContext(state, w.newShapeStyle.FPalletList, w.project.PathList.get());
    painter.applyShapeStrokeStyle(*line);
    EXPECT_EQ(painter.FStroke.Color, 0xFF00FFFFu);
    EXPECT_FLOAT_EQ(painter.FStroke.Thickness, 1.5f);  // at 10 px/mm a shape has its own thickness
    state.View.FScale = {100, 100};
    painter.applyShapeStrokeStyle(*line);
    EXPECT_FLOAT_EQ(painter.FStroke.Thickness, 2.0f);  // 1.5 - 0.5 + 2 / 2
    line->SetSelected(true);
    painter.applyShapeStrokeStyle(*line);
    EXPECT_EQ(painter.FStroke.Color, 0xFFFF5500u);
    EXPECT_EQ(painter.FStroke.FillColor, 0xFF00FFFFu);
    // An index beyond the palette: the shape's own colour.
    line->SetSelected(false);
    line->setField(line->FPalletIndex, 99);
    painter.applyShapeStrokeStyle(*line);
    EXPECT_EQ(painter.FStroke.Color, 0xFF123456u);
    // On paper: black unless in colour, thickness times the line factor,
    // nothing at all for a not-for-print style.
    line->setField(line->FPalletIndex, 0);
    state.IsPrinting = true;
    state.PrintLineFactor = 2.0f;
    painter.applyShapeStrokeStyle(*line);
    EXPECT_EQ(painter.FStroke.Color, 0xFF000000u);
    EXPECT_FLOAT_EQ(painter.FStroke.Thickness, 3.0f);
    state.PrintInColor = true;
    painter.applyShapeStrokeStyle(*line);
    EXPECT_EQ(painter.FStroke.Color, 0xFF00FFFFu);
    line->setField(line->FColor, 0xFF00FFFFu);
    w.newShapeStyle.FPalletList[0]->FIgnoreInPrinting = true;
    painter.applyShapeStrokeStyle(*line);
    EXPECT_FLOAT_EQ(painter.FStroke.Thickness, 0.0f);
    state.IsPrintPreviewing = true;
    state.ShowShapesIgnoredInPrinting = true;
    painter.applyShapeStrokeStyle(*line);
    EXPECT_FLOAT_EQ(painter.FStroke.Thickness, 3.0f);
}

TEST(CanvasStyle, ShapesOfOtherLayersAtHalfStrength) {
    TemporaryHome home;
    TfrmKorv w;
    TKV_Path* line = addLine(w, 0, {0, 0}, {10, 0});
    EXPECT_FLOAT_EQ(w.getLayerOpacity(*line), 1.0f);
    line->setField(line->FLayerID, 3);
    EXPECT_FLOAT_EQ(w.getLayerOpacity(*line), 0.5f);
    w.ui.chkHighlightActiveLayer->setChecked(true);  // "No layer highlight"
    EXPECT_FLOAT_EQ(w.getLayerOpacity(*line), 1.0f);
    w.ui.chkHighlightActiveLayer->setChecked(false);
    w.printing.FIsPrintPreviewing = true;
    EXPECT_FLOAT_EQ(w.getLayerOpacity(*line), 1.0f);
}

TEST(CanvasStyle, DotRadiusAndPatternOutline) {
    EXPECT_NEAR(dotRadiusPx(10, false), 3.0, 1e-9);
    EXPECT_NEAR(dotRadiusPx(10, true), 2.0, 1e-9);
    EXPECT_NEAR(dotRadiusPx(100, false), 4.0, 1e-9);
    EXPECT_NEAR(dotRadiusPx(100, true), 2.1, 1e-9);
    EXPECT_FLOAT_EQ(patternOutlineWidth(1.0f, 10.0f), 1.0f);
    EXPECT_FLOAT_EQ(patternOutlineWidth(1.0f, 1.0f), 0.3f);
    EXPECT_FLOAT_EQ(patternOutlineWidth(1.0f, 4.0f), 0.6f);
}

// ---- Hole batch ------------------------------------------------------------------------------------

TEST(HoleBatch, ASelectedHoleSplitsTheBatch) {
    TemporaryHome home;
    TfrmKorv w;
    for (int i = 0; i < 6; ++i) addHole(w, {5.0f + 4.0f * float(i), 10});
    TCanvasPainter painter;
    const TCanvasPaintState state = w.canvasPaintState(kW, kH);
    painter.setContext(state, w.newShapeStyle.FPalletList, w.project.PathList.get());
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        painter.paintShapes(p);
    }
    EXPECT_EQ(painter.holeBatchFlushCount(), 1);
    w.project.PathList->items(2)->SetSelected(true);
    {
        QPainter p(&image);
        painter.paintShapes(p);
    }
    // Holes 0-1, then the selected one alone (unbatched), then 3-5.
    EXPECT_EQ(painter.holeBatchFlushCount(), 2);
    EXPECT_FALSE(painter.holeBatchValid());
}

TEST(HoleBatch, AlternatingLooksMakeABatchPerHoleWithTheSamePicture) {
    TemporaryHome home;
    TfrmKorv w;
    w.canvas.FShowGrid = false;
    for (int i = 0; i < 6; ++i) addHole(w, {5.0f + 4.0f * float(i), 10});
    const QImage together = paintWindow(w);
    TCanvasPainter painter;
    TCanvasPaintState state = w.canvasPaintState(kW, kH);
    painter.setContext(state, w.newShapeStyle.FPalletList, w.project.PathList.get());
    // Every other hole drawn at another scale-independent opacity key: its own
    // layer, so each hole is a batch of its own.
    for (int i = 1; i < 6; i += 2) {
        TKV_Path* s = w.project.PathList->items(i);
        s->setField(s->FLayerID, 7);
    }
    w.project.PathList->addLayer(7, QStringLiteral("other"), true);
    w.editing.FActiveLayer = 0;
    w.ui.chkHighlightActiveLayer->setChecked(true);  // same strength on every layer: same picture
    state = w.canvasPaintState(kW, kH);
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        painter.paintShapes(p);
    }
    EXPECT_EQ(painter.holeBatchFlushCount(), 1);  // one look after all
    w.ui.chkHighlightActiveLayer->setChecked(false);  // now half strength off the active layer
    state = w.canvasPaintState(kW, kH);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        painter.paintShapes(p);
    }
    EXPECT_EQ(painter.holeBatchFlushCount(), 6);
    (void)together;
}

TEST(HoleBatch, StitchPatternShowsShadowedHolesAndRingsAroundUnlinkedSelectedOnes) {
    TemporaryHome home;
    TfrmKorv w;
    w.canvas.FShowGrid = false;
    w.canvas.FScale = {20, 20};
    TKV_Path* plain = addHole(w, {5, 5}, "R");
    TKV_Path* ringed = addHole(w, {12, 5}, "R");
    const QImage before = paintWindow(w);
    EXPECT_GT(at(before, w, {5, 5}).lightness(), 100);  // the white dot
    w.interfaceSettings.FOptions->FShowStitchPattern = true;
    ringed->SetSelected(true);
    const QImage pattern = paintWindow(w);
    // A pattern hole's dot is a faint black one over its shadow.
    EXPECT_LT(at(pattern, w, {5, 5}).lightness(), 30);
    // The selected hole without stitch links gets a ring of radius
    // max(5, height / 2 × scale + 3) = 13 px about its centre.
    const TPointF c = w.canvas.view().realToScreen(ringed->FCenter);
    const double R = std::max(5.0, ringed->FHeight * 0.5 * 20.0 + 3.0);
    EXPECT_GT(QColor(pattern.pixel(int(c.X + R), int(c.Y))).lightness(), 100);
    ringed->setField(ringed->FNextStitchID, plain->FID);
    const QImage linked = paintWindow(w);
    EXPECT_LT(QColor(linked.pixel(int(c.X + R), int(c.Y))).lightness(), 30);
}

// ---- Kept pictures of small shapes ---------------------------------------------------------------------

TEST(CanvasPictures, PaintingFromKeptPicturesGivesTheSamePixels) {
    TemporaryHome home;
    TfrmKorv w;
    canvasfixture::fill(*w.project.PathList, w.newShapeStyle.FPalletList);
    w.canvas.FScale = {5.3f, 5.3f};
    w.canvas.FOffset = {12.0f, 17.5f};
    const QImage direct = paintWindow(w, 800, 600);  // a new scale: drawn directly
    const QImage kept = paintWindow(w, 800, 600);    // the same scale: from pictures
    EXPECT_EQ(w.paintCache.FCanvasPainter.spriteCount(), 5);  // two arcs, two curves and the text
    EXPECT_LE(maxDifference(direct, kept), 2);
    // A pan by whole pixels reuses them; the picture moves with the view.
    w.canvas.FOffset += TPointF(7.0f, -3.0f);
    const QImage moved = paintWindow(w, 800, 600);
    w.paintCache.FCanvasPainter.clearSprites();
    w.canvas.FScale = {5.30001f, 5.30001f};
    paintWindow(w, 800, 600);
    w.canvas.FScale = {5.3f, 5.3f};
    const QImage movedDirect = paintWindow(w, 800, 600);
    EXPECT_LE(maxDifference(moved, movedDirect), 2);
}

TEST(CanvasPictures, SamePixelsOnAHighDensityImage) {
    TemporaryHome home;
    TfrmKorv w;
    canvasfixture::fill(*w.project.PathList, w.newShapeStyle.FPalletList);
    w.canvas.FScale = {4.1f, 4.1f};
    auto paint = [&] { return paintWindow(w, 1000, 800, 2.0); };
    const QImage direct = paint();
    const QImage kept = paint();
    EXPECT_EQ(w.paintCache.FCanvasPainter.spriteCount(), 5);
    EXPECT_LE(maxDifference(direct, kept), 2);
    // The canvas is 500 × 400 logical pixels: the scale bar ends 10 px from its
    // right edge, at y = 10 (device 980, 20).
    EXPECT_GT(QColor(kept.pixel(970, 20)).lightness(), 200);
    // A line of the drawing lands where the view puts it, in device pixels.
    const TPointF s = w.canvas.view().realToScreen({60, 80});
    EXPECT_GT(QColor(kept.pixel(int(2 * s.X), int(2 * s.Y))).blue(), 100);
}

TEST(CanvasPictures, AChangedShapeIsDrawnAfresh) {
    TemporaryHome home;
    TfrmKorv w;
    w.canvas.FShowGrid = false;
    auto arc = canvasfixture::styled(*w.project.PathList, w.newShapeStyle.FPalletList, 10);  // red
    // From the left end clockwise on the screen: the upper half, its top at y = 7.
    arc->drawArcPath({20, 12}, {5, 5}, {15, 12}, {25, 12}, 180.0f);
    TKV_Path* a = arc.get();
    w.project.PathList->add(std::move(arc), 0);
    paintWindow(w);
    const QImage kept = paintWindow(w);
    EXPECT_GT(at(kept, w, {20, 7}).red(), 150);
    // Recoloured and rebuilt lower down: the old picture must not show.
    a->setField(a->FPalletIndex, 1);  // green
    a->drawArcPath({20, 22}, {5, 5}, {15, 22}, {25, 22}, 180.0f);
    const QImage image = paintWindow(w);
    EXPECT_LT(at(image, w, {20, 7}).red(), 50);
    EXPECT_LT(at(image, w, {20, 7}).green(), 50);
    EXPECT_GT(at(image, w, {20, 17}).green(), 100);
    EXPECT_LT(at(image, w, {20, 17}).red(), 60);
}

// ---- The kept picture of the shapes -----------------------------------------------------------------

namespace {

// The card holder with a second layer holding a curve and a row of holes, a
// label, and the view of a user at work (grid on, another layer active).
void fillTwoLayers(TfrmKorv& w) {
    canvasfixture::fill(*w.project.PathList, w.newShapeStyle.FPalletList);
    const int lining = w.project.PathList->addLayer(-1, {}, true);
    auto curve = canvasfixture::styled(*w.project.PathList, w.newShapeStyle.FPalletList, 5);
    curve->drawBezierPath({10, 90}, {30, 120}, {70, 60}, {110, 95});
    w.project.PathList->add(std::move(curve), lining);
    canvasfixture::addHoleRow(*w.project.PathList, w.newShapeStyle.FPalletList, "D", {14, 84}, 10);
    w.canvas.FScale = {4.7f, 4.7f};
    w.canvas.FOffset = {21.0f, 13.0f};
    w.canvas.FShowGrid = true;
}

// One edit of a random shape, as a user makes them (edit 0, 1 or 2): moved
// by up to `reach` mm each way, its selection toggled, or deleted while more
// than `keep` shapes remain. Says what it did.
std::string editRandomShape(TfrmKorv& w, std::mt19937& random, int edit, float reach, int keep) {
    auto pick = [&]() -> TKV_Path& {
        return *w.project.PathList->items(int(random() % unsigned(w.project.PathList->count())));
    };
    auto coordinate = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(random); };
    if (edit == 0) {
        TKV_Path& s = pick();
        moveShapeBy(s, {coordinate(-reach, reach), coordinate(-reach, reach)}, false);
        return "moved " + s.FShapeType.toStdString();
    }
    if (edit == 1) {
        TKV_Path& s = pick();
        s.SetSelected(!s.FSelected);
        return "selection of " + s.FShapeType.toStdString() + " toggled";
    }
    if (w.project.PathList->count() > keep)
        w.project.PathList->deleteAt(int(random() % unsigned(w.project.PathList->count())));
    return "a shape deleted";
}

// A frame painted with nothing kept: every shape drawn onto the canvas.
QImage paintAnew(TfrmKorv& w) {
    w.paintCache.FCanvasPainter.dropShapeLayer();
    return paintWindow(w, 800, 600);
}

} // namespace

TEST(CanvasLayer, StillFramesCopyTheKeptPictureWithTheSamePixels) {
    TemporaryHome home;
    TfrmKorv w;
    fillTwoLayers(w);
    const QImage first = paintWindow(w, 800, 600);
    EXPECT_FALSE(w.paintCache.FCanvasPainter.shapeLayerReused());
    const QImage second = paintWindow(w, 800, 600);  // drawn into the kept picture
    EXPECT_FALSE(w.paintCache.FCanvasPainter.shapeLayerReused());
    const QImage third = paintWindow(w, 800, 600);
    EXPECT_TRUE(w.paintCache.FCanvasPainter.shapeLayerReused());
    // Blending the shapes onto a clear picture first rounds a little
    // differently from blending them onto the canvas: one or two levels.
    EXPECT_LE(maxDifference(first, second), 2);
    EXPECT_LE(maxDifference(first, third), 2);
    EXPECT_LE(maxDifference(second, third), 0) << "a copy of the same picture";
}

TEST(CanvasLayer, SamePixelsOnAHighDensityImage) {
    TemporaryHome home;
    TfrmKorv w;
    fillTwoLayers(w);
    auto paint = [&] { return paintWindow(w, 1000, 800, 2.0); };
    const QImage first = paint();
    paint();
    const QImage kept = paint();
    EXPECT_TRUE(w.paintCache.FCanvasPainter.shapeLayerReused());
    EXPECT_LE(maxDifference(first, kept), 2);
}

TEST(CanvasLayer, EveryChangeOfWhatIsDrawnShowsInTheNextFrame) {
    // Whether only shapes or markers changed: the kept picture is then mended
    // where they are; any other change draws it anew.
    struct Case {
        const char* what;
        std::function<void(TfrmKorv&)> change;
        bool mended = false;
    };
    const auto shape = [](TfrmKorv& w, const QString& type, int nth = 0) -> TKV_Path& {
        for (TKV_Path* s : *w.project.PathList)
            if (s->FShapeType == type && nth-- == 0) return *s;
        throw std::runtime_error("no such shape");
    };
    const std::vector<Case> cases = {
        {"a line selected", [&](TfrmKorv& w) { shape(w, ShapeTypes::Line).SetSelected(true); }, true},
        {"a hole selected", [&](TfrmKorv& w) { shape(w, ShapeTypes::StitchHole, 3).SetSelected(true); }, true},
        {"a curve reshaped",
         [&](TfrmKorv& w) {
             TKV_Path& b = shape(w, ShapeTypes::Bezier);
             b.drawBezierPath(b.FStartPt, {42, 24}, {52, 28}, b.FEndPt);
         },
         true},
        {"a line moved by a hundredth",
         [&](TfrmKorv& w) {
             TKV_Path& l = shape(w, ShapeTypes::Line, 4);
             l.drawLinePath(l.FStartPt + TPointF(0.0f, 0.01f), l.FEndPt + TPointF(0.0f, 0.01f));
         },
         true},
        {"a shape restyled",
         [&](TfrmKorv& w) {
             TKV_Path& arc = shape(w, ShapeTypes::Arc);
             arc.setField(arc.FPalletIndex, 10);
         },
         true},
        {"a palette colour changed",
         [](TfrmKorv& w) {
             w.newShapeStyle.FPalletList[0]->FColor_BlackMode = w.newShapeStyle.FPalletList[0]->FColor_WhiteMode =
                 0xFF2080FFu;
         }},
        {"a style hidden", [](TfrmKorv& w) { w.newShapeStyle.FPalletList[1]->FIsVisible = false; }},
        {"a layer hidden",
         [](TfrmKorv& w) { w.project.PathList->SetlayerVisible(w.project.PathList->Layers().back(), false); }},
        {"another layer active", [](TfrmKorv& w) { w.editing.FActiveLayer = w.project.PathList->Layers().back(); }},
        {"a shape deleted", [](TfrmKorv& w) { w.project.PathList->deleteAt(0); }, true},
        {"a group selected",
         [&](TfrmKorv& w) {
             TKV_Path& line = shape(w, ShapeTypes::Line, 1);
             line.setField(line.FGroupID, 7);
             TKV_Path& arc = shape(w, ShapeTypes::Arc);
             arc.setField(arc.FGroupID, 7);
             shape(w, ShapeTypes::Arc).SetSelected(true);
         },
         true},
        {"the view panned by a pixel", [](TfrmKorv& w) { w.canvas.FOffset += TPointF(1.0f, 0.0f); }},
        {"the view zoomed",
         [](TfrmKorv& w) {
             w.canvas.FScale = {4.8f, 4.8f};
         }},
        {"directions shown", [](TfrmKorv& w) { w.canvas.FShowPathDirec = true; }},
        {"holes as a stitch pattern", [](TfrmKorv& w) { w.interfaceSettings.FOptions->FShowStitchPattern = true; }},
        // What lies under and over the shapes in the same picture.
        {"the grid hidden", [](TfrmKorv& w) { w.canvas.FShowGrid = false; }},
        {"the background lightened", [](TfrmKorv& w) { w.actSetGridBackgroundWhiteExecute(); }},
        {"markers shown, with a crossing",
         [&](TfrmKorv& w) {
             w.canvas.FShow_intersections = true;
             auto record = std::make_unique<TIntersection>(TPointF{40.0f, 50.0f}, &shape(w, ShapeTypes::Line),
                                                           &shape(w, ShapeTypes::Arc));
             record->FIsCrossing = true;
             ASSERT_GE(w.project.FIntersections->Add(record), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        TemporaryHome home;
        TfrmKorv w;
        fillTwoLayers(w);
        paintWindow(w, 800, 600);
        paintWindow(w, 800, 600);
        const QImage before = paintWindow(w, 800, 600);
        ASSERT_TRUE(w.paintCache.FCanvasPainter.shapeLayerReused()) << c.what;
        c.change(w);
        const QImage after = paintWindow(w, 800, 600);
        EXPECT_FALSE(w.paintCache.FCanvasPainter.shapeLayerReused()) << c.what;
        EXPECT_EQ(w.paintCache.FCanvasPainter.shapeLayerMended(), c.mended) << c.what;
        // Beyond the rounding of the kept picture: the change shows.
        EXPECT_GT(maxDifference(before, after), 2) << c.what;
        // And once kept again, the picture is the changed one.
        paintWindow(w, 800, 600);
        const QImage keptAfter = paintWindow(w, 800, 600);
        EXPECT_TRUE(w.paintCache.FCanvasPainter.shapeLayerReused()) << c.what;
        const QImage anew = paintAnew(w);
        EXPECT_LE(maxDifference(after, anew), 2) << c.what;
        EXPECT_LE(maxDifference(keptAfter, anew), 2) << c.what;
    }
}

// Edits of a user at work, one after another, each followed by the frame it
// causes: where the kept picture is mended rather than drawn anew, it must
// show what a frame drawn anew shows.
TEST(CanvasLayer, MendedFramesMatchFramesDrawnAnew) {
    TemporaryHome home;
    TfrmKorv w;
    fillTwoLayers(w);
    w.canvas.FShow_intersections = true;
    canvasfixture::addHoleRow(*w.project.PathList, w.newShapeStyle.FPalletList, "F", {20, 30}, 12);
    std::mt19937 random(20261217);
    auto pick = [&]() -> TKV_Path& {
        return *w.project.PathList->items(int(random() % unsigned(w.project.PathList->count())));
    };
    auto coordinate = [&](float from, float to) {
        return std::uniform_real_distribution<float>(from, to)(random);
    };
    paintWindow(w, 800, 600);
    paintWindow(w, 800, 600);
    int mended = 0;
    for (int step = 0; step < 40; ++step) {
        std::string what;
        switch (const int edit = int(random() % 7)) {
        case 0:
        case 1:
        case 2:
            what = editRandomShape(w, random, edit, 15.0f, 10);
            break;
        case 5:
            what = "a crossing unmarked";
            if (w.project.FIntersections->count() > 0)
                w.project.FIntersections->deleteAt(int(random() % unsigned(w.project.FIntersections->count())));
            break;
        case 3:
            what = "a line added";
            canvasfixture::addLine(*w.project.PathList, w.newShapeStyle.FPalletList, int(random() % 6),
                                   {coordinate(0, 130), coordinate(0, 90)}, {coordinate(0, 130), coordinate(0, 90)});
            break;
        case 4: {
            TKV_Path& s = pick();
            what = "restyled " + s.FShapeType.toStdString();
            s.setField(s.FPalletIndex, int(random() % 8));
            break;
        }
        default: {
            what = "a crossing marked";
            auto record = std::make_unique<TIntersection>(TPointF{coordinate(0, 130), coordinate(0, 90)}, &pick(),
                                                          &pick());
            record->FIsCrossing = (random() % 2) != 0;
            w.project.FIntersections->Add(record);
            break;
        }
        }
        const QImage frame = paintWindow(w, 800, 600);
        mended += w.paintCache.FCanvasPainter.shapeLayerMended() ? 1 : 0;
        EXPECT_LE(maxDifference(frame, paintAnew(w)), 2) << "step " << step << ": " << what;
        // Kept again before the next edit.
        paintWindow(w, 800, 600);
        paintWindow(w, 800, 600);
        ASSERT_TRUE(w.paintCache.FCanvasPainter.shapeLayerReused() || w.project.PathList->count() == 0)
            << "step " << step;
    }
    // Most of these edits mend the picture (text and unknown reaches redraw it all).
    EXPECT_GE(mended, 20);
}

// Thousands of crossing markers, kept by the canvas in an index of where
// they lie: after a pan or zoom, crossings marked or unmarked, markers shown
// again, shapes moved over them mend a frame equal to a plain one (the
// markers near the mended places found in the index of this view and list).
TEST(CanvasLayer, MarkersNearAMendedPlaceComeFromTheIndexOfThisViewAndList) {
    TemporaryHome home;
    TfrmKorv w;
    fillTwoLayers(w);
    w.canvas.FShow_intersections = true;
    std::mt19937 random(20261218);
    auto pick = [&]() -> TKV_Path& {
        return *w.project.PathList->items(int(random() % unsigned(w.project.PathList->count())));
    };
    auto coordinate = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(random); };
    auto mark = [&](int count, TPointF near, float spread) {
        for (int i = 0; i < count; ++i) {
            auto record = std::make_unique<TIntersection>(
                near + TPointF(coordinate(-spread, spread), coordinate(-spread, spread)), &pick(), &pick());
            record->FIsCrossing = (random() % 2) != 0;
            w.project.FIntersections->Add(record);
        }
    };
    mark(2500, {65, 45}, 65);
    paintWindow(w, 800, 600);
    paintWindow(w, 800, 600);
    int mended = 0;
    for (int step = 0; step < 36; ++step) {
        std::string what;
        switch (random() % 5) {
        case 0:
            what = "the view panned";
            w.canvas.FOffset += TPointF(float(int(random() % 61) - 30), float(int(random() % 41) - 20));
            break;
        case 1:
            what = "the view zoomed";
            w.canvas.FScale = TPointF(1.0f, 1.0f) * std::clamp(w.canvas.FScale.X * coordinate(0.8f, 1.25f), 3.5f, 7.0f);
            break;
        case 2:
            what = "crossings marked";
            mark(40, {coordinate(0, 130), coordinate(0, 90)}, 8);
            break;
        case 3:
            what = "crossings unmarked";
            for (int i = 0; i < 40 && w.project.FIntersections->count() > 0; ++i)
                w.project.FIntersections->deleteAt(int(random() % unsigned(w.project.FIntersections->count())));
            break;
        default:
            what = "markers hidden and shown";
            w.canvas.FShow_intersections = false;
            paintWindow(w, 800, 600);
            paintWindow(w, 800, 600);
            w.canvas.FShow_intersections = true;
            break;
        }
        paintWindow(w, 800, 600);
        paintWindow(w, 800, 600);
        // Shapes moved over the markers, one or several (damage here and
        // there, or all over): the picture is mended around them.
        for (int moved = 0; moved <= step % 4; ++moved) editRandomShape(w, random, 0, 20.0f, 0);
        const QImage frame = paintWindow(w, 800, 600);
        mended += w.paintCache.FCanvasPainter.shapeLayerMended() ? 1 : 0;
        ASSERT_LE(maxDifference(frame, paintAnew(w)), 2) << "step " << step << ": " << what;
        paintWindow(w, 800, 600);
    }
    EXPECT_GE(mended, 24);
}

TEST(CanvasLayer, ShapesUnderTheMouseAreDrawnEveryFrame) {
    TemporaryHome home;
    TfrmKorv w;
    fillTwoLayers(w);
    w.dragging.FIsMouseDown = true;
    for (int i = 0; i < 3; ++i) paintWindow(w, 800, 600);
    EXPECT_FALSE(w.paintCache.FCanvasPainter.shapeLayerReused());
    w.dragging.FIsMouseDown = false;
    for (int i = 0; i < 3; ++i) paintWindow(w, 800, 600);
    EXPECT_TRUE(w.paintCache.FCanvasPainter.shapeLayerReused());
    // Paper never gets the kept picture.
    w.printing.FIsPrinting = true;
    for (int i = 0; i < 3; ++i) paintWindow(w, 800, 600);
    EXPECT_FALSE(w.paintCache.FCanvasPainter.shapeLayerReused());
    w.printing.FIsPrinting = false;
}

// ---- Exactness of the kept picture ------------------------------------------------------------------

namespace {

TKV_Path* addDot(TfrmKorv& w, int palette, TPointF at) {
    auto d = canvasfixture::styled(*w.project.PathList, w.newShapeStyle.FPalletList, palette);
    d->drawDotPath(at, 0.45f);
    d->setField(d->FShapeType, ShapeTypes::Dot);
    TKV_Path* dot = d.get();
    w.project.PathList->add(std::move(d), 0);
    return dot;
}

// Pixels of two images of one size that differ by more than `tolerance` in any channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            count += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))}) > tolerance;
        }
    return count;
}

// A white dot under a thick green line, at 10 px/mm without the grid; in the
// document between them a dot of style `farStyle` far away, and after the
// line another white dot. The white dots share a batch unless the far dot
// ends it: then the first goes under the line.
constexpr TPointF kCoveredDot(15.0f, 15.0f);
struct TCoveredDotScene {
    TKV_Path* Far = nullptr;
    TKV_Path* Last = nullptr;
};
TCoveredDotScene coverADot(TfrmKorv& w, int farStyle, TPointF far, TPointF last) {
    w.canvas.FShowGrid = false;
    w.canvas.FScale = {10.0f, 10.0f};
    w.canvas.FOffset = {0.0f, 0.0f};
    TCoveredDotScene scene;
    addDot(w, 2, kCoveredDot);
    scene.Far = addDot(w, farStyle, far);
    {
        TKV_Path* thick = addLine(w, 1, {10.0f, 10.2f}, {20.0f, 19.8f});
        thick->setField(thick->FThickness, 6.0f);
    }
    scene.Last = addDot(w, 2, last);
    return scene;
}

} // namespace

// Dots of one look are drawn together once a dot of another look (or the end)
// comes: a dot followed by a dot of another look lies under the lines after
// it. Mending the picture where another dot moved must keep it there, though
// the dot of the other look lies far from the mended place.
TEST(CanvasLayer, AMendedFrameKeepsACoveredDotUnderTheLineAfterIt) {
    TemporaryHome home;
    TfrmKorv w;
    // The red dot far away ends the white dots' batch.
    TKV_Path* moved = coverADot(w, 10, {35.0f, 25.0f}, {30.0f, 5.0f}).Last;
    const TPointF covered = kCoveredDot;
    paintWindow(w, 800, 600);
    paintWindow(w, 800, 600);
    const QImage still = paintWindow(w, 800, 600);
    ASSERT_TRUE(w.paintCache.FCanvasPainter.shapeLayerReused());
    EXPECT_LT(at(still, w, covered).red(), 60) << "the line covers the dot";
    // The white dot moves beside the covered one.
    moveShapeBy(*moved, covered + TPointF(2.0f, -1.0f) - moved->FStartPt, false);
    const QImage mended = paintWindow(w, 800, 600);
    EXPECT_TRUE(w.paintCache.FCanvasPainter.shapeLayerMended());
    const QImage next = paintWindow(w, 800, 600);
    const QImage anew = paintAnew(w);
    EXPECT_EQ(differingPixels(mended, anew, 2), 0);
    EXPECT_EQ(differingPixels(next, anew, 2), 0) << "the still frame after copies the mended picture";
    EXPECT_LT(at(mended, w, covered).red(), 60);
}

// A dot far from the covered one decides, by its look, whether the covered
// one is drawn before the line over it (its batch ends there) or after it
// (its batch runs on past the line): changing that dot changes the covered
// dot's pixels, though nothing near it changed.
TEST(CanvasLayer, ADotFarAwayThatEndsOrJoinsABatchRedrawsTheDotsOfThatBatch) {
    struct Case {
        const char* what;
        bool coveredBefore;  // whether the line covers the dot before the change
        std::function<void(TfrmKorv&, TKV_Path& far)> change;
        bool coveredAfter;
    };
    const std::vector<Case> cases = {
        {"the dot of another look deleted", true,
         [](TfrmKorv& w, TKV_Path& far) { w.project.PathList->deleteAt(w.project.PathList->indexOf(&far)); }, false},
        {"the dot of another look restyled like the others", true,
         [](TfrmKorv& w, TKV_Path& far) {
             far.setField(far.FPalletIndex, 2);
             far.setField(far.FThickness, w.newShapeStyle.FPalletList[2]->FThickness);
         },
         false},
        {"the dot of another look moved out of view", true,
         [](TfrmKorv&, TKV_Path& far) { moveShapeBy(far, {500.0f, 0.0f}, false); }, false},
        {"a dot of the same look selected", false, [](TfrmKorv&, TKV_Path& far) { far.SetSelected(true); }, true},
        {"a dot of the same look restyled", false, [](TfrmKorv&, TKV_Path& far) { far.setField(far.FPalletIndex, 10); }, true},
    };
    for (const Case& c : cases) {
        TemporaryHome home;
        TfrmKorv w;
        TKV_Path* far = coverADot(w, c.coveredBefore ? 10 : 2, {60.0f, 45.0f}, {70.0f, 5.0f}).Far;
        const TPointF covered = kCoveredDot;
        paintWindow(w, 800, 600);
        paintWindow(w, 800, 600);
        const QImage before = paintWindow(w, 800, 600);
        ASSERT_TRUE(w.paintCache.FCanvasPainter.shapeLayerReused()) << c.what;
        // Under the green line the white dot leaves no red.
        EXPECT_EQ(at(before, w, covered).red() < 60, c.coveredBefore) << c.what;
        c.change(w, *far);
        const QImage mended = paintWindow(w, 800, 600);
        EXPECT_TRUE(w.paintCache.FCanvasPainter.shapeLayerMended()) << c.what;
        const QImage anew = paintAnew(w);
        EXPECT_EQ(differingPixels(mended, anew, 2), 0) << c.what;
        EXPECT_EQ(at(mended, w, covered).red() < 60, c.coveredAfter) << c.what;
    }
}

namespace {

// A frame as the window paints it on screen: the canvas is a part of the
// window's larger picture, at an offset, and Qt's device reaches beyond it.
QImage paintOnScreen(TfrmKorv& w) {
    const int width = w.ui.pbox->width(), height = w.ui.pbox->height();
    QImage window(width + 120, height + 90, QImage::Format_RGB32);
    window.fill(Qt::magenta);
    w.ui.pbox->render(&window, QPoint(40, 30));
    return window.copy(40, 30, width, height);
}

// The window laid out as on screen, its canvas of the given size.
void layOutWindow(TfrmKorv& w, int width, int height) {
    w.ui.pbox->setFixedSize(width, height);
    w.resize(900, 640);
    w.show();
    QCoreApplication::processEvents();
}

} // namespace

// A dashed shape that runs out of the canvas shows its dashes where its own
// start puts them, whatever the extent of the device it is drawn on: the first
// frame after a zoom (drawn onto the window) and the frames after it (copies
// of the kept picture) show the same dashes.
TEST(CanvasLayer, DashesKeepTheirPlaceAcrossTheEdgesOfTheCanvas) {
    TemporaryHome home;
    TfrmKorv w;
    w.canvas.FShowGrid = false;
    // Dashed and dotted lines, thin and thick, both ways, an ellipse, a curve
    // and an arc, each crossing the right or the bottom edge.
    const std::vector<std::pair<TPointF, TPointF>> lines = {
        {{5, 5}, {70, 22}}, {{70, 27}, {5, 10}}, {{10, 60}, {30, 5}}, {{40, 5}, {25, 60}}};
    int n = 0;
    for (int style : {3, 4, 5, 6, 8}) {
        for (const auto& [a, b] : lines) {
            TKV_Path* l = addLine(w, style, a + TPointF(0.7f * float(n), 0.3f * float(n)), b);
            if (n % 3 == 1) l->setField(l->FThickness, 3.0f);
            ++n;
        }
    }
    auto ellipse = canvasfixture::styled(*w.project.PathList, w.newShapeStyle.FPalletList, 4);
    ellipse->drawEllipsePath({45, 30}, 30, 16);
    w.project.PathList->add(std::move(ellipse), 0);
    auto curve = canvasfixture::styled(*w.project.PathList, w.newShapeStyle.FPalletList, 3);
    curve->drawBezierPath({10, 40}, {80, 10}, {70, 70}, {15, 45});
    w.project.PathList->add(std::move(curve), 0);
    auto arc = canvasfixture::styled(*w.project.PathList, w.newShapeStyle.FPalletList, 8);
    arc->drawArcPath({30, 35}, {25, 25}, {5, 35}, {55, 35}, 180.0f);
    w.project.PathList->add(std::move(arc), 0);
    layOutWindow(w, 400, 300);
    for (float scale : {7.3f, 8.9f, 11.0f}) {
        w.canvas.FScale = {scale, scale};
        w.canvas.FOffset = {3.5f, 2.0f};
        const QImage first = paintOnScreen(w);  // the view changed: drawn onto the window
        EXPECT_FALSE(w.paintCache.FCanvasPainter.shapeLayerReused());
        paintOnScreen(w);
        const QImage kept = paintOnScreen(w);
        EXPECT_TRUE(w.paintCache.FCanvasPainter.shapeLayerReused());
        ASSERT_EQ(first.size(), kept.size());
        EXPECT_EQ(differingPixels(first, kept, 2), 0) << "scale " << scale;
    }
}

namespace {

// A frame painted with nothing kept from earlier frames (no kept picture, no
// pictures of small shapes), onto the window; the painter's memory is then
// given back, so the frames after it go on as if it had not been painted.
QImage paintPlainOnScreen(TfrmKorv& w) {
    TCanvasPainter kept = std::move(w.paintCache.FCanvasPainter);
    w.paintCache.FCanvasPainter = TCanvasPainter();
    w.paintCache.FCanvasPainter.Hooks = kept.Hooks;
    const QImage plain = paintOnScreen(w);
    w.paintCache.FCanvasPainter = std::move(kept);
    return plain;
}

// One shape of a dense drawing, of any kind, many of them thick or dashed and
// running out of the canvas (about 80 × 60 mm from the origin).
void addRandomShape(TfrmKorv& w, std::mt19937& random, int layer) {
    auto coordinate = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(random); };
    auto point = [&] { return TPointF(coordinate(-15, 95), coordinate(-15, 75)); };
    const int styles[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 7};
    const int style = styles[random() % std::size(styles)];
    auto shape = canvasfixture::styled(*w.project.PathList, w.newShapeStyle.FPalletList, style);
    const float thicknesses[] = {0.0f, 0.0f, 0.3f, 3.0f, 6.0f};
    if (const float t = thicknesses[random() % std::size(thicknesses)]; t > 0.0f) shape->setField(shape->FThickness, t);
    switch (random() % 9) {
    case 0:
    case 1:
        shape->drawLinePath(point(), point());
        break;
    case 2: {
        shape->drawDotPath(point(), 0.45f);
        break;
    }
    case 3:
        shape->drawEllipsePath(point(), coordinate(2, 50), coordinate(2, 40));
        break;
    case 4: {
        const TPointF c = point();
        const float r = coordinate(2, 30), a = coordinate(0, 6.28f), b = a + coordinate(0.3f, 5.0f);
        shape->drawArcPath(c, {r, r}, c + TPointF(r * std::cos(a), r * std::sin(a)),
                           c + TPointF(r * std::cos(b), r * std::sin(b)), (b - a) * 57.29578f);
        break;
    }
    case 5:
        shape->drawBezierPath(point(), point(), point(), point());
        break;
    case 6: {
        shape->setField(shape->FStartPt, point());
        shape->drawTextPath(QStringLiteral("Korvel %1").arg(random() % 100), shape->FStartPt, coordinate(3, 9),
                            coordinate(-40, 40), QStringLiteral("Liberation Sans"), 0.0f, 1.0f);
        shape->setField(shape->FTextFill, random() % 2 == 0);
        break;
    }
    case 7: {
        TDimensionSettings settings;
        settings.FontSize = 3.0f;
        const TPointF a = point(), b = point();
        for (auto& piece : buildLinearDimension(settings, a, b, (a + b) / 2.0f + TPointF(0.0f, coordinate(-8, 8)), true,
                                                [&] { return w.project.PathList->getNextID(); }))
            w.project.PathList->add(std::move(piece), layer);
        return;
    }
    default:
        canvasfixture::addHoleRow(*w.project.PathList, w.newShapeStyle.FPalletList, random() % 2 ? "D" : "R", point(),
                                  3);
        return;
    }
    w.project.PathList->add(std::move(shape), layer);
}

// Edits one after another on a drawing of at least `shapes` random shapes
// (thick and dashed shapes across the canvas's edges, dots, holes, texts,
// dimension lines on two layers), now and then a pan or zoom, each followed by
// the frames it causes on the window: the mended or first frame, the one that
// keeps the picture, and a copy of it. Each equals a frame painted plainly,
// with nothing kept, within rounding.
void editAtRandomAgainstPlainFrames(int shapes, int steps) {
    TemporaryHome home;
    TfrmKorv w;
    layOutWindow(w, 480, 360);
    std::mt19937 random(20261217);
    const int lining = w.project.PathList->addLayer(-1, {}, true);
    for (int i = 0; w.project.PathList->count() < shapes; ++i) addRandomShape(w, random, i % 4 == 0 ? lining : 0);
    w.canvas.FScale = {6.0f, 6.0f};
    w.canvas.FOffset = {0.0f, 0.0f};
    auto pick = [&]() -> TKV_Path& {
        return *w.project.PathList->items(int(random() % unsigned(w.project.PathList->count())));
    };
    auto coordinate = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(random); };
    paintOnScreen(w);
    paintOnScreen(w);
    int mended = 0, reused = 0;
    for (int step = 0; step < steps; ++step) {
        std::string what;
        bool viewMoved = false;
        switch (const int edit = int(random() % 10)) {
        case 0:
        case 1:
            what = editRandomShape(w, random, 0, 12.0f, 0);
            break;
        case 2:
        case 3:
            what = editRandomShape(w, random, edit - 1, 12.0f, 0);
            break;
        case 4:
            what = "a shape added";
            addRandomShape(w, random, random() % 4 == 0 ? lining : 0);
            break;
        case 5: {
            TKV_Path& s = pick();
            what = "restyled " + s.FShapeType.toStdString();
            const int styles[] = {0, 2, 3, 4, 6, 8, 10};
            s.setField(s.FPalletIndex, styles[random() % std::size(styles)]);
            break;
        }
        case 6: {
            TKV_Path& s = pick();
            what = "thickness of " + s.FShapeType.toStdString() + " changed";
            s.setField(s.FThickness, coordinate(0.2f, 7.0f));
            break;
        }
        case 7:
            what = "the view panned";
            viewMoved = true;
            w.canvas.FOffset += TPointF(float(int(random() % 41) - 20), float(int(random() % 31) - 15));
            break;
        case 8:
            what = "the view zoomed";
            viewMoved = true;
            w.canvas.FScale = TPointF(1.0f, 1.0f) * std::clamp(w.canvas.FScale.X * coordinate(0.8f, 1.25f), 4.0f, 9.0f);
            break;
        default:
            what = "the other layer shown or hidden";
            w.project.PathList->SetlayerVisible(lining, !w.project.PathList->GetlayerVisible(lining));
            break;
        }
        QImage first = paintOnScreen(w);
        if (viewMoved) {
            ASSERT_EQ(differingPixels(first, paintPlainOnScreen(w), 2), 0) << "step " << step << ": " << what;
            // The view rests: the settle timer has the grid drawn sharp again.
            w.paintCache.FGrid.FGridCacheKey.clear();
            first = paintOnScreen(w);
        }
        mended += w.paintCache.FCanvasPainter.shapeLayerMended() ? 1 : 0;
        const QImage second = paintOnScreen(w);
        const QImage third = paintOnScreen(w);
        reused += w.paintCache.FCanvasPainter.shapeLayerReused() ? 1 : 0;
        const QImage plain = paintPlainOnScreen(w);
        ASSERT_EQ(differingPixels(first, plain, 2), 0) << "step " << step << ": " << what;
        ASSERT_EQ(differingPixels(second, plain, 2), 0) << "step " << step << ": " << what;
        ASSERT_EQ(differingPixels(third, plain, 2), 0) << "step " << step << ": " << what;
    }
    // Most edits mend the picture; every still frame copies it.
    EXPECT_GE(mended, steps / 3);
    EXPECT_EQ(reused, steps);
}

} // namespace

TEST(CanvasLayer, LongRandomEditsOnADenseDrawingMatchPlainFrames) { editAtRandomAgainstPlainFrames(260, 240); }

// The same on a drawing large enough that the fingerprints of its shapes are
// made, and the unchanged ones taken over, in ranges at once.
TEST(CanvasLayer, RandomEditsOnALargeDrawingMatchPlainFrames) {
    editAtRandomAgainstPlainFrames(int(2 * kMinItemsPerRange) + 100, 12);
}

// A long sloped line over a dense drawing, taken away and put back: each
// mended frame (redrawn along the line, not over its whole box, arcs around
// it crossing it twice) equals a frame painted plainly.
TEST(CanvasLayer, ASlopedLineTakenAwayOrAddedMendsAlongItsLength) {
    TemporaryHome home;
    TfrmKorv w;
    layOutWindow(w, 480, 360);
    std::mt19937 random(38);
    for (int i = 0; i < 200; ++i) addRandomShape(w, random, 0);
    for (int i = 0; i < 6; ++i) {
        // Thick arcs about points of the line, crossing it twice.
        auto arc = canvasfixture::styled(*w.project.PathList, w.newShapeStyle.FPalletList, i % 3);
        arc->setField(arc->FThickness, 6.0f);
        const TPointF c(10.0f + 10.0f * float(i), 7.5f + 7.5f * float(i));
        const float r = 6.0f;
        arc->drawArcPath(c, {r, r}, c + TPointF(r, 0.0f), c + TPointF(0.0f, -r), 270.0f);
        w.project.PathList->add(std::move(arc), 0);
    }
    w.canvas.FScale = {6.0f, 6.0f};
    w.canvas.FOffset = {0.0f, 0.0f};
    auto sloped = [&](TPointF a, TPointF b) {
        auto line = canvasfixture::styled(*w.project.PathList, w.newShapeStyle.FPalletList, 0);
        line->setField(line->FThickness, 8.0f);
        line->drawLinePath(a, b);
        w.project.PathList->add(std::move(line), 0);
    };
    sloped({2.0f, 1.0f}, {78.0f, 58.0f});
    paintOnScreen(w);
    paintOnScreen(w);
    const struct {
        const char* What;
        std::function<void()> Edit;
    } steps[] = {
        {"the line taken away", [&] { w.project.PathList->extract(w.project.PathList->count() - 1); }},
        {"another line added", [&] { sloped({75.0f, 3.0f}, {4.0f, 55.0f}); }},
        {"a short steep line added", [&] { sloped({40.0f, 10.0f}, {42.0f, 50.0f}); }},
        {"the steep line taken away", [&] { w.project.PathList->extract(w.project.PathList->count() - 1); }},
    };
    for (const auto& step : steps) {
        step.Edit();
        const QImage mended = paintOnScreen(w);
        EXPECT_TRUE(w.paintCache.FCanvasPainter.shapeLayerMended()) << step.What;
        const QImage still = paintOnScreen(w);
        const QImage plain = paintPlainOnScreen(w);
        EXPECT_EQ(differingPixels(mended, plain, 2), 0) << step.What;
        EXPECT_EQ(differingPixels(still, plain, 2), 0) << step.What;
    }
}

// ---- Grid ----------------------------------------------------------------------------------------------

TEST(CanvasGrid, BitmapLinesMatchThePainterLines) {
    TCanvasView view;
    view.FOffset = {13.3f, 7.6f};
    TGridSettings settings;
    TGridTickState tick;
    QImage painted(300, 200, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    {
        QPainter p(&painted);
        p.setRenderHint(QPainter::Antialiasing, true);
        drawGrid(p, view, 0, 0, 300, 200, settings, tick);
    }
    QImage written(300, 200, QImage::Format_ARGB32_Premultiplied);
    written.fill(Qt::transparent);
    rasterGridLines(written, gridLines(view, 0, 0, 300, 200, settings, tick), true);
    EXPECT_FLOAT_EQ(tick.FGridTick, 1.0f);
    // Same lines, same strength; dashes and anti-aliasing may differ by a little.
    long long sumPainted = 0, sumWritten = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            sumPainted += qAlpha(painted.pixel(x, y));
            sumWritten += qAlpha(written.pixel(x, y));
        }
    EXPECT_NEAR(double(sumWritten) / double(sumPainted), 1.0, 0.1);
    // A major line at x = 0 mm (canvas 13.3) is there in both.
    EXPECT_GT(qAlpha(written.pixel(13, 100)), 40);
    EXPECT_GT(qAlpha(painted.pixel(13, 100)), 40);
}

TEST(CanvasGrid, CacheIsRebuiltOnKeyChangesAndStretchedWhileTheViewMoves) {
    TGridCache cache;
    TCanvasView view;
    TGridSettings settings;
    TGridTickState tick;
    QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&canvas);
    EXPECT_FALSE(drawGridLayer(p, cache, view, 400, 300, 1.0f, settings, tick));
    EXPECT_EQ(cache.FRebuilds, 1);
    EXPECT_EQ(cache.FGridCache.size(), QSize(1000, 900));
    EXPECT_EQ(cache.FGridCacheKey, "400.0;300.0;1.000;0;5;10;1");
    // A small pan: the old bitmap is shifted and the settle timer asked for.
    view.FOffset = {40, 0};
    EXPECT_TRUE(drawGridLayer(p, cache, view, 400, 300, 1.0f, settings, tick));
    EXPECT_EQ(cache.FRebuilds, 1);
    // Zooming far while moving still only stretches.
    view.FScale = {35, 35};
    EXPECT_TRUE(drawGridLayer(p, cache, view, 400, 300, 1.0f, settings, tick));
    EXPECT_EQ(cache.FRebuilds, 1);
    // The settle timer empties the key: redrawn sharp at the current view.
    cache.FGridCacheKey.clear();
    EXPECT_FALSE(drawGridLayer(p, cache, view, 400, 300, 1.0f, settings, tick));
    EXPECT_EQ(cache.FRebuilds, 2);
    EXPECT_FLOAT_EQ(tick.FGridTick, 0.5f);
    // Another background changes the key.
    settings.BlackBackground = false;
    drawGridLayer(p, cache, view, 400, 300, 1.0f, settings, tick);
    EXPECT_EQ(cache.FRebuilds, 3);
    // No size, no grid.
    EXPECT_FALSE(drawGridLayer(p, cache, view, 0, 300, 1.0f, settings, tick));
    EXPECT_EQ(cache.FRebuilds, 3);
}

TEST(CanvasGrid, AChangeOfUnitChoosesTheStepAgainAtTheSameZoom) {
    TGridCache cache;
    TCanvasView view;
    TGridSettings settings;
    TGridTickState tick;
    QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&canvas);
    drawGridLayer(p, cache, view, 400, 300, 1.0f, settings, tick);
    EXPECT_FLOAT_EQ(tick.FGridTick, 1.0f);
    settings.UnitMode = umIN;
    settings.LengthFormat = TLengthFormatSettings::Default(umIN);
    drawGridLayer(p, cache, view, 400, 300, 1.0f, settings, tick);
    EXPECT_FLOAT_EQ(tick.FGridTick, 1.5875f);
}

TEST(CanvasGrid, SettleTimerRedrawsTheGrid) {
    TemporaryHome home;
    TfrmKorv w;
    paintWindow(w);
    ASSERT_EQ(w.paintCache.FGrid.FRebuilds, 1);
    w.canvas.FOffset = {25, 0};
    paintWindow(w);
    ASSERT_NE(w.ui.FGridSettleTimer, nullptr);
    EXPECT_TRUE(w.ui.FGridSettleTimer->isActive());
    EXPECT_EQ(w.ui.FGridSettleTimer->interval(), 140);
    w.onGridSettleTimer();
    EXPECT_FALSE(w.ui.FGridSettleTimer->isActive());
    EXPECT_TRUE(w.paintCache.FGrid.FGridCacheKey.empty());
    paintWindow(w);
    EXPECT_EQ(w.paintCache.FGrid.FRebuilds, 2);
}

} // namespace
