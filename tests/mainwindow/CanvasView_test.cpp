// The view transform, zoom steps and fitting, the grid and ruler step tables,
// the grid line styles and cache key, the ruler labels and the scale bar.
#include "canvas/uCanvasRulers.h"
#include "geometry/UPathConnection.h"
#include "canvas/uCanvasView.h"
#include "model/UKorvel.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {

std::unique_ptr<TKV_Path> shape() { return std::make_unique<TKV_Path>(0, 0xFF00FFFFu, 1.5f, TStrokeDash::Solid, 1); }

// ---- Transform -----------------------------------------------------------------------

TEST(CanvasView, VisibleRectangleOfAKnownView) {
    // Scale 10, offset (100, 50), canvas 800 × 600: (-10, -5) to (70, 55).
    TCanvasView v;
    v.FScale = {10, 10};
    v.FOffset = {100, 50};
    const TRectF r = v.getVisibleRealRect(800, 600);
    EXPECT_FLOAT_EQ(r.Left, -10.0f);
    EXPECT_FLOAT_EQ(r.Top, -5.0f);
    EXPECT_FLOAT_EQ(r.Right, 70.0f);
    EXPECT_FLOAT_EQ(r.Bottom, 55.0f);
}

TEST(CanvasView, VisibleRectangleUsesTheHorizontalScaleForBothAxes) {
    TCanvasView v;
    v.FScale = {4, 8};
    const TRectF r = v.getVisibleRealRect(400, 200);
    EXPECT_FLOAT_EQ(r.Right, 100.0f);
    EXPECT_FLOAT_EQ(r.Bottom, 50.0f);
}

TEST(CanvasView, RealToScreenAndRectanglesKeepTheirCornerOrder) {
    TCanvasView v;
    v.FScale = {2, 2};
    v.FOffset = {10, 20};
    const TPointF p = v.realToScreen({3, -4});
    EXPECT_FLOAT_EQ(p.X, 16.0f);
    EXPECT_FLOAT_EQ(p.Y, 12.0f);
    const TRectF r = v.realRectToScreen({5, 5, 1, 1});  // not normalised
    EXPECT_FLOAT_EQ(r.Left, 20.0f);
    EXPECT_FLOAT_EQ(r.Right, 12.0f);
}

TEST(CanvasView, ScreenToRealRoundsToThousandths) {
    TCanvasView v;
    v.FScale = {3, 3};
    const TPointF p = v.screenToReal({1, 2});  // 0.3333…, 0.6666…
    EXPECT_FLOAT_EQ(p.X, 0.333f);
    EXPECT_FLOAT_EQ(p.Y, 0.667f);
}

TEST(CanvasView, PathToScreenAtScaleOneOnlyTranslates) {
    auto s = shape();
    s->drawLinePath({1.25f, 2.5f}, {3, 4});
    s->getBoundary(false);
    ASSERT_TRUE(s->isBoundaryCalculated());
    TCanvasView v;
    v.FScale = {1, 1};
    v.pathDataToScreen(*s, {10, 20});
    EXPECT_TRUE(s->FData.point(0).identicalTo({11.25f, 22.5f}));
    EXPECT_TRUE(s->FData.point(1).identicalTo({13, 24}));
    EXPECT_FALSE(s->isBoundaryCalculated());
}

TEST(CanvasView, PathToScreenScalesThenTranslates) {
    TPathData path;
    path.moveTo({1, 2});
    path.lineTo({3, 4});
    TCanvasView v;
    v.FScale = {10, 10};
    v.pathDataToScreen(path, {5, 6});
    EXPECT_TRUE(path.point(0).identicalTo({15, 26}));
    EXPECT_TRUE(path.point(1).identicalTo({35, 46}));
}

// ---- Zoom ---------------------------------------------------------------------------------

TEST(CanvasZoom, WheelFactors) {
    EXPECT_NEAR(wheelZoomFactor(120), std::pow(2.0, 0.24), 1e-12);  // about 1.181
    EXPECT_NEAR(wheelZoomFactor(120), 1.181, 0.001);
    EXPECT_DOUBLE_EQ(wheelZoomFactor(500), 2.0);
    EXPECT_DOUBLE_EQ(wheelZoomFactor(-500), 0.5);
}

TEST(CanvasZoom, ScaleIsClampedBetweenATenthAndTwoHundred) {
    struct Case {
        float in, out;
    };
    for (const Case& c : {Case{190.0f * 2.0f, 200.0f}, Case{0.05f, 0.1f}, Case{0.1f, 0.1f}, Case{200.0f, 200.0f},
                          Case{12.5f, 12.5f}, Case{NAN, 0.1f}})
        EXPECT_FLOAT_EQ(clampViewScale(c.in), c.out) << c.in;
}

TEST(CanvasZoom, ZoomKeepsTheDrawingPointUnderTheCursor) {
    TCanvasView v;
    v.FScale = {10, 10};
    v.FOffset = {37, -12};
    const TPointF cursor(413, 287);
    const TPointF before = v.screenToReal(cursor);
    zoomViewAbout(v, 10.0f * float(wheelZoomFactor(120)), cursor);
    EXPECT_FLOAT_EQ(v.FScale.X, v.FScale.Y);
    EXPECT_NEAR(v.FScale.X, 11.81f, 0.01f);
    const TPointF after = v.realToScreen(before);
    // The point was rounded to 0.001 mm: at most half of that times the scale.
    EXPECT_NEAR(after.X, cursor.X, 0.0005 * v.FScale.X + 1e-3);
    EXPECT_NEAR(after.Y, cursor.Y, 0.0005 * v.FScale.X + 1e-3);
}

TEST(CanvasZoom, ZoomStopsAtTheLimits) {
    TCanvasView v;
    v.FScale = {190, 190};
    zoomViewAbout(v, 190.0f * float(wheelZoomFactor(2000)), {100, 100});
    EXPECT_FLOAT_EQ(v.FScale.X, 200.0f);
    v.FScale = {0.12f, 0.12f};
    zoomViewAbout(v, 0.12f * float(wheelZoomFactor(-2000)), {100, 100});
    EXPECT_FLOAT_EQ(v.FScale.X, 0.1f);
}

// ---- Fit to drawing -------------------------------------------------------------------------

TEST(CanvasFit, EmptyDrawingGivesTheStartView) {
    const TCanvasView v = fitViewToDrawing(std::nullopt, 800, 600);
    EXPECT_FLOAT_EQ(v.FScale.X, 10.0f);
    EXPECT_FLOAT_EQ(v.FOffset.X, 0.0f);
    EXPECT_FLOAT_EQ(v.FOffset.Y, 0.0f);
}

TEST(CanvasFit, KnownBoxByHand) {
    // (1, 1)-(101, 51) grows to (-4, -4)-(106, 56): 110 × 60 mm in 800 × 600 px.
    // s = min(7.2727, 10) = 7.2727, down to the tenth: 7.2 (792 × 432 px).
    // The box's centre (51, 26) goes to the canvas's (400, 300):
    // 400 - 51 × 7.2 = 32.8 rounds to 33; 300 - 26 × 7.2 = 112.8 rounds to 113.
    const TCanvasView v = fitViewToDrawing(TRectF(1, 1, 101, 51), 800, 600);
    EXPECT_FLOAT_EQ(v.FScale.X, 7.2f);
    EXPECT_FLOAT_EQ(v.FScale.Y, 7.2f);
    EXPECT_FLOAT_EQ(v.FOffset.X, 33.0f);
    EXPECT_FLOAT_EQ(v.FOffset.Y, 113.0f);
}

TEST(CanvasFit, TheDrawingLiesWhollyOnTheCanvasWithEvenMargins) {
    // Boxes whose ratio rounded up would not fit: the far side stays on the canvas,
    // and the margins either side of the drawing differ by at most a pixel.
    const struct {
        TRectF box;
        float width, height;
    } cases[] = {{TRectF(16, 11, 56, 41), 985, 588},  // a rectangle at 1280 × 720, pinned side bar
                 {TRectF(0, 0, 100, 50), 1303, 700},
                 {TRectF(-30, 5, 10, 200), 640, 480},
                 {TRectF(3, 3, 4, 4), 333, 777}};
    for (const auto& c : cases) {
        const TCanvasView v = fitViewToDrawing(c.box, c.width, c.height);
        const TPointF tl = v.realToScreen({c.box.Left, c.box.Top});
        const TPointF br = v.realToScreen({c.box.Right, c.box.Bottom});
        EXPECT_GE(tl.X, 0.0f);
        EXPECT_GE(tl.Y, 0.0f);
        EXPECT_LE(br.X, c.width);
        EXPECT_LE(br.Y, c.height);
        EXPECT_NEAR(tl.X, c.width - br.X, 1.0f) << "left and right margins";
        EXPECT_NEAR(tl.Y, c.height - br.Y, 1.0f) << "top and bottom margins";
    }
}

TEST(CanvasFit, SmallDrawingsGetAtLeastATenMillimetreBox) {
    // A point: 10 mm in 500 × 400 px gives 40 px/mm.
    EXPECT_FLOAT_EQ(fitViewToDrawing(TRectF(50, 50, 50, 50), 500, 400).FScale.X, 40.0f);
    // A line 2 mm long, any direction: the box grows to 12 × 10 mm.
    EXPECT_FLOAT_EQ(fitViewToDrawing(TRectF(0, 0, 2, 0), 600, 600).FScale.X, 50.0f);
}

TEST(CanvasFit, ASingleDotFitsItsOwnBoxGrownByFiveMillimetres) {
    auto dot = shape();
    dot->drawDotPath({50, 50}, 0.45f);
    const std::optional<TRectF> box = calcBoundaryOfShapes({dot.get()});
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->width(), 0.9f, 1e-5f);
    // 0.9 + 10 = 10.9 mm in 400 px: 36.697, down to the tenth.
    const TCanvasView v = fitViewToDrawing(box, 500, 400);
    EXPECT_FLOAT_EQ(v.FScale.X, 36.6f);
}

TEST(CanvasFit, AHugeDrawingNeverGetsScaleZero) {
    // 100 m wide: the rounded scale would be 0, which would break every division by it.
    const TCanvasView v = fitViewToDrawing(TRectF(0, 0, 100000, 100), 1000, 600);
    EXPECT_GT(v.FScale.X, 0.0f);
    EXPECT_FLOAT_EQ(v.FScale.X, 0.1f);
}

TEST(CanvasFit, DrawingsAtTheEdgeOfTheCoordinatesGetAFiniteViewWithAUsableScale) {
    constexpr float kBig = 3e38f;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        TRectF box;
        float width, height;
        float scale;   // expected scale; 0 means "at least the smallest zoom step"
    } cases[] = {
        {"spanning the whole range", TRectF(-kBig, -kBig, kBig, kBig), 1000, 600, 0},
        {"far out but small", TRectF(kBig, kBig, kBig, kBig), 1000, 600, 0},
        {"a corner at infinity", TRectF(0, 0, kInf, 10), 1000, 600, 10},
        {"a corner that is no number", TRectF(nan, 0, 10, 10), 1000, 600, 10},
        {"a canvas without a size", TRectF(0, 0, 100, 100), 0, 0, 10},
    };
    for (const Case& c : cases) {
        const TCanvasView v = fitViewToDrawing(c.box, c.width, c.height);
        EXPECT_TRUE(std::isfinite(v.FScale.X) && std::isfinite(v.FOffset.X) && std::isfinite(v.FOffset.Y)) << c.name;
        if (c.scale > 0)
            EXPECT_FLOAT_EQ(v.FScale.X, c.scale) << c.name << ": the start view";
        else
            EXPECT_GE(v.FScale.X, kMinViewScale) << c.name;
        EXPECT_EQ(v.FScale.X, v.FScale.Y) << c.name;
        // Every canvas point maps to a drawing point and nothing divides by 0.
        const TPointF p = v.screenToReal({10, 10});
        EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y)) << c.name;
    }
    // The whole range: the drawing's top-left corner is at the canvas's.
    const TCanvasView whole = fitViewToDrawing(TRectF(-kBig, -kBig, kBig, kBig), 1000, 600);
    EXPECT_LT(whole.screenToReal({0, 0}).X, -2.9e38f);
}

TEST(CanvasFit, BoundaryCountsLinesWithoutArea) {
    auto a = shape();
    a->drawLinePath({0, 10}, {40, 10});
    auto b = shape();
    b->drawLinePath({5, -3}, {5, 2});
    const std::optional<TRectF> box = calcBoundaryOfShapes({a.get(), b.get()});
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->Left, 0.0f);
    EXPECT_FLOAT_EQ(box->Top, -3.0f);
    EXPECT_FLOAT_EQ(box->Right, 40.0f);
    EXPECT_FLOAT_EQ(box->Bottom, 10.0f);
    EXPECT_TRUE(calcBoundaryOfShapes({}).isEmpty());
}

// ---- Grid and ruler steps --------------------------------------------------------------------------

TEST(GridSteps, TablesInMillimetres) {
    const auto& mm = gridSteps(umMM);
    const float expected[] = {0.1f, 0.2f, 0.5f, 1, 2, 5, 10, 20, 50, 100, 200, 500};
    for (int i = 0; i < kGridStepCount; ++i) EXPECT_FLOAT_EQ(mm[size_t(i)], expected[i]);
    const auto& in = gridSteps(umIN);
    EXPECT_FLOAT_EQ(in.front(), 25.4f / 128.0f);
    EXPECT_FLOAT_EQ(in[3], 1.5875f);
    EXPECT_FLOAT_EQ(in.back(), 24.0f * 25.4f);
}

TEST(GridSteps, FinestStepAtLeastTenPixels) {
    struct Case {
        TUnitMode unit;
        float scale;
        float step;
    };
    const Case cases[] = {
        {umMM, 10.0f, 1.0f},     // 0.5 mm would be 5 px
        {umMM, 0.1f, 100.0f},    // 10 px
        {umMM, 0.001f, 500.0f},  // even 500 mm is under 10 px: the last step stays
        {umMM, 100.0f, 0.1f},
        {umMM, 200.0f, 0.1f},
        {umIN, 10.0f, 1.5875f},  // 1/16 inch, 15.875 px
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(chooseGridTick(c.unit, c.scale), c.step) << c.scale;
}

TEST(GridSteps, InchMajorLinesFallOnHalfInches) {
    const TLengthFormatSettings inch = TLengthFormatSettings::Default(umIN);
    EXPECT_EQ(inch.LargeTickInterval, 8);
    EXPECT_FLOAT_EQ(float(inch.LargeTickInterval) * chooseGridTick(umIN, 10.0f), 12.7f);
}

TEST(GridStyle, LineStylesByCounter) {
    TLengthFormatSettings s;  // intervals 10 and 5
    EXPECT_FALSE(gridLineStyle(0, s).Dashed);
    EXPECT_FLOAT_EQ(gridLineStyle(0, s).Width, 1.0f);
    EXPECT_FALSE(gridLineStyle(5, s).Dashed);
    EXPECT_FLOAT_EQ(gridLineStyle(5, s).Width, 0.75f);
    EXPECT_TRUE(gridLineStyle(3, s).Dashed);
    EXPECT_FLOAT_EQ(gridLineStyle(3, s).Width, 0.5f);
    // With SmallTickInterval 0 the line at counter 0 is a medium line: that test comes first.
    s.SmallTickInterval = 0;
    EXPECT_FLOAT_EQ(gridLineStyle(0, s).Width, 0.75f);
}

TEST(GridStyle, RulerTickLengths) {
    TLengthFormatSettings s;
    EXPECT_FLOAT_EQ(rulerTickLength(0, 25, s), 25.0f);
    EXPECT_FLOAT_EQ(rulerTickLength(5, 24, s), 8.0f);
    EXPECT_FLOAT_EQ(rulerTickLength(2, 25, s), 5.0f);
}

TEST(GridStyle, CacheKeyOfSettings) {
    const TLengthFormatSettings mm = TLengthFormatSettings::Default(umMM);
    EXPECT_EQ(gridCacheKey(800, 600, 1.0f, umMM, mm, true), "800.0;600.0;1.000;0;5;10;1");
    const TLengthFormatSettings in = TLengthFormatSettings::Default(umIN);
    EXPECT_EQ(gridCacheKey(1024.5f, 700, 2.0f, umIN, in, false), "1024.5;700.0;2.000;1;4;8;0");
}

// ---- Ruler labels and scale bar ------------------------------------------------------------------------

TEST(RulerLabels, MillimetreLabelsOnWholeValuesOnly) {
    const TLengthFormatSettings s = TLengthFormatSettings::Default(umMM);
    EXPECT_EQ(rulerTickLabel(10.0, 0, umMM, s), "10");
    EXPECT_EQ(rulerTickLabel(-25.0, 3, umMM, s), "-25");
    EXPECT_EQ(rulerTickLabel(0.5, 5, umMM, s), "");
    EXPECT_EQ(rulerTickLabel(1.2, 2, umMM, s), "");
    // A hair below zero is still the origin.
    EXPECT_EQ(rulerTickLabel(-0.00001, 0, umMM, s), "0");
}

TEST(RulerLabels, InchLabelsAreFractionsOnMediumTicks) {
    const TLengthFormatSettings s = TLengthFormatSettings::Default(umIN);
    EXPECT_EQ(rulerTickLabel(12.7, 0, umIN, s), "1/2");
    EXPECT_EQ(rulerTickLabel(25.4 * 1.25, 4, umIN, s), "1 1/4");
    EXPECT_EQ(rulerTickLabel(25.4 / 16.0, 1, umIN, s), "");
}

TEST(ScaleBar, TenStepsOrHalvedUntilAQuarterOfTheCanvas) {
    TCanvasView v;  // 10 px/mm
    // 1 mm steps: 20 steps are 200 px, more than 800 / 4; 10 steps are 100 px.
    TScaleBarLayout bar = layoutScaleBar(v, 800, 1.0f, umMM);
    EXPECT_DOUBLE_EQ(bar.Steps, 10.0);
    EXPECT_NEAR(bar.Length, 100.0f, 0.05f);
    EXPECT_NEAR(bar.X0, 800.0f - 100.0f - 10.0f, 0.05f);
    EXPECT_NEAR(bar.LengthMm, 10.0, 1e-9);
    // A narrow canvas shows 5 steps, then 2.5.
    EXPECT_DOUBLE_EQ(layoutScaleBar(v, 300, 1.0f, umMM).Steps, 5.0);
    EXPECT_DOUBLE_EQ(layoutScaleBar(v, 150, 1.0f, umMM).Steps, 2.5);
    // Inches start from 8 steps (16 halved once, as 20 for millimetres).
    EXPECT_DOUBLE_EQ(layoutScaleBar(v, 2000, 1.5875f, umIN).Steps, 8.0);
    EXPECT_DOUBLE_EQ(layoutScaleBar(v, 2000, 1.0f, umMM).Steps, 10.0);
}

TEST(RulerLabels, ALabelAtAnEndOfTheRulerIsMovedInwardsWhole) {
    // A 14 px label on a 500 px ruler.
    EXPECT_DOUBLE_EQ(rulerLabelCentre(250.0, 14.0, 500.0), 250.0) << "in the middle: on its tick";
    EXPECT_DOUBLE_EQ(rulerLabelCentre(3.0, 14.0, 500.0), 7.0) << "at the left end: from x = 0";
    EXPECT_DOUBLE_EQ(rulerLabelCentre(-2.0, 14.0, 500.0), 7.0);
    EXPECT_DOUBLE_EQ(rulerLabelCentre(497.0, 14.0, 500.0), 493.0) << "at the right end: up to its end";
    EXPECT_DOUBLE_EQ(rulerLabelCentre(10.0, 600.0, 500.0), 10.0) << "longer than the ruler: on its tick";
}

TEST(RulerLabelCache, OneEntryPerTextSizeColourAndDisplayScale) {
    TRulerLabelCache cache;
    // The program's font, named: the machine's default font must not decide.
    const QFont font(QStringLiteral("Liberation Sans"));
    ASSERT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans")) << "scripts/setup installs it";
    const QSize a = cache.rulerLabelBitmap(font, "12", 15, 0xFFFFFFFFu, 1.0).size();
    // Turned by -90°: as wide as the text is high, as high as it is wide.
    QFont sized = font;
    sized.setPixelSize(15);
    const QFontMetricsF fm(sized);
    EXPECT_EQ(a.width(), int(std::ceil(fm.height())));
    EXPECT_EQ(a.height(), int(std::ceil(fm.horizontalAdvance("12"))));
    EXPECT_GT(cache.rulerLabelBitmap(font, "-120", 15, 0xFFFFFFFFu, 1.0).height(), a.width());
    cache.rulerLabelBitmap(font, "12", 15, 0xFFFFFFFFu, 1.0);
    EXPECT_EQ(cache.count(), 2);
    const QImage& b = cache.rulerLabelBitmap(font, "12", 15, 0xFFFFFFFFu, 2.0);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_DOUBLE_EQ(b.devicePixelRatio(), 2.0);
    EXPECT_EQ(TRulerLabelCache::key("12", 15, 0xFF000000u, 1.0), "12|15|FF000000|100");
    // Beyond 256 bitmaps the cache starts afresh.
    for (int i = 0; i < 300; ++i) cache.rulerLabelBitmap(font, QString::number(i), 15, 0xFFFFFFFFu, 1.0);
    EXPECT_LE(cache.count(), TRulerLabelCache::kMaxEntries + 1);
}

} // namespace

namespace {

// The rightmost column of the image with a pixel that is not the background,
// within the scale bar's rows; -1 when there is none.
int rightmostInk(const QImage& image, QRgb background) {
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < kScaleBarBottom + 4; ++y)
            if (image.pixel(x, y) != background) return x;
    return -1;
}

} // namespace

// The scale bar's label stays on the canvas in both units, at every zoom step
// and canvas width: the side bar begins at the canvas's right edge. The image
// is wider than the canvas, so that anything drawn past its edge is seen.
TEST(ScaleBar, TheLabelStaysOnTheCanvasInBothUnits) {
    TDrawPallet style;
    style.FIsBlackBackgroundMode = true;
    for (const TUnitMode unit : {umMM, umIN}) {
        TGridSettings settings;
        settings.UnitMode = unit;
        settings.LengthFormat = TLengthFormatSettings::Default(unit);
        for (const float width : {120.0f, 300.0f, 640.0f, 1200.0f}) {
            for (const float scale : {0.05f, 0.3f, 1.0f, 3.0f, 10.0f, 47.0f, 200.0f}) {
                TCanvasView v;
                v.FScale = {scale, scale};
                QImage image(int(width) + 200, 40, QImage::Format_RGB32);
                image.fill(Qt::black);
                {
                    QPainter p(&image);
                    drawScaleBar(p, v, width, chooseGridTick(unit, scale), settings, style);
                }
                EXPECT_LE(rightmostInk(image, qRgb(0, 0, 0)), int(width))
                    << (unit == umIN ? "inches" : "millimetres") << ", canvas " << width << " px, scale " << scale;
            }
        }
    }
}
