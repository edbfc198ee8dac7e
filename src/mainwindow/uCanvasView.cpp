/*
 * Converts between canvas pixels and drawing units, and works out the scales, grid steps, tick
 * styles and scale bar that follow from a view. A pixel is a drawing coordinate times FScale plus
 * FOffset. zoomViewAbout and fitViewToDrawing set both scales to the same value, and some of the
 * conversions here read FScale.X alone and depend on that. The grid and ruler helpers keep no
 * state: they choose from fixed tables and from the counter they are given.
 */
#include "mainwindow/uCanvasView.h"

#include "model/UKorvel.h"
#include "platform/NumberText.h"

#include <cmath>
#include <cstdio>

namespace {

float roundToThousandth(float v) {
    return static_cast<float>(static_cast<double>(rounding::roundTiesToEven(static_cast<double>(v) * 1000.0)) /
                              1000.0);
}

} // namespace

// Results are rounded to a thousandth, so a round trip is not exact: at scale 3 and offset 0,
// pixel 100 gives 33.333, which is pixel 99.999.
TPointF TCanvasView::screenToReal(TPointF s) const {
    return {roundToThousandth((s.X - FOffset.X) / FScale.X), roundToThousandth((s.Y - FOffset.Y) / FScale.Y)};
}

// Both axes are divided by FScale.X, so the scales must be equal. Unlike screenToReal it does not
// round. A canvas 800 wide at scale 10 and offset -200 shows 20 to 100.
TRectF TCanvasView::getVisibleRealRect(float canvasWidth, float canvasHeight) const {
    const TPointF topLeft = TPointF(-FOffset.X, -FOffset.Y) / FScale.X;
    const TPointF bottomRight = TPointF(canvasWidth - FOffset.X, canvasHeight - FOffset.Y) / FScale.X;
    return {topLeft, bottomRight};
}

// Changes the path in place and moves it by the offset passed in, not by FOffset. Scaling comes
// first, so the offset is in pixels.
void TCanvasView::pathDataToScreen(TPathData& path, TPointF offset) const {
    if (FScale.X != 1.0f) path.scale(FScale.X, FScale.Y);
    path.translate(offset.X, offset.Y);
}

void TCanvasView::pathDataToScreen(TKV_Path& shape, TPointF offset) const {
    pathDataToScreen(shape.FData, offset);
    shape.resetBoundary();
}

float clampViewScale(float scale) {
    float s = scale;
    // The negated test also catches a scale that is not a number and turns it into the minimum.
    if (!(s >= kMinViewScale)) s = kMinViewScale;
    if (s > kMaxViewScale) s = kMaxViewScale;
    return s;
}

// Equal steps forward and back cancel out, as the factors multiply to 1: a delta of 500 doubles
// the scale, -500 halves it.
double wheelZoomFactor(double delta) { return std::pow(2.0, delta / 500.0); }

void zoomViewAbout(TCanvasView& view, float newScale, TPointF cursor) {
    // The drawing point under the cursor must be taken before the scale changes; the offset then
    // moves so that it stays there. At scale 10, offset 0 and cursor 100 the point is 10; at scale
    // 20 it would land on 200, so the offset becomes -100.
    const TPointF d = view.screenToReal(cursor);
    const float s = clampViewScale(newScale);
    view.FScale = {s, s};
    view.FOffset += cursor - view.realToScreen(d);
}

TCanvasView fitViewToDrawing(const std::optional<TRectF>& drawingBox, float canvasWidth, float canvasHeight) {
    TCanvasView view;
    if (!drawingBox) return view;
    TRectF b = *drawingBox;
    b.inflate(5.0f, 5.0f);
    // The floor of 10 keeps the divisions below away from zero.
    const float w = std::max(b.width(), 10.0f);
    const float h = std::max(b.height(), 10.0f);
    float s = std::min(canvasWidth / w, canvasHeight / h);
    // Adding 0.05 before rounding to tenths pushes the scale upwards: 3.72 becomes 37.7, then 38,
    // then 3.8.
    s = static_cast<float>(static_cast<double>(rounding::roundTiesToEven((double(s) + 0.05) * 10.0)) / 10.0);
    view.FScale = {s, s};
    view.FOffset = {static_cast<float>(rounding::roundTiesToEven(-double(b.Left) * s) - 5),
                    static_cast<float>(rounding::roundTiesToEven(-double(b.Top) * s) - 5)};
    return view;
}

// Steps are in millimetres for both units and must stay in ascending order, since chooseGridTick
// takes the first that fits.
const std::array<float, kGridStepCount>& gridSteps(TUnitMode unitMode) {
    static const std::array<float, kGridStepCount> mm = {0.1f, 0.2f, 0.5f, 1.0f,  2.0f,   5.0f,
                                                         10.0f, 20.0f, 50.0f, 100.0f, 200.0f, 500.0f};
    static const std::array<float, kGridStepCount> inch = [] {
        const double fractions[kGridStepCount] = {1.0 / 128, 1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4,
                                                  1.0 / 2,   1.0,      2.0,      4.0,      8.0,     24.0};
        std::array<float, kGridStepCount> steps{};
        for (int i = 0; i < kGridStepCount; ++i) steps[size_t(i)] = static_cast<float>(fractions[i] * kMmPerInch);
        return steps;
    }();
    return unitMode == umIN ? inch : mm;
}

// Picks the smallest step at least 10 pixels wide. At scale 10 in millimetres, 0.5 gives 5 pixels
// and 1.0 gives 10, so 1.0 is chosen. When even the largest step is too narrow, that one is used.
float chooseGridTick(TUnitMode unitMode, float scaleX) {
    const auto& steps = gridSteps(unitMode);
    for (float step : steps)
        if (step * scaleX >= 10.0f) return step;
    return steps.back();
}

// Scale and offset are left out, as drawGridLayer compares them itself. Any new setting that
// alters the grid's look must be added here, or the old image stays in use.
std::string gridCacheKey(float width, float height, float deviceScale, TUnitMode unitMode,
                         const TLengthFormatSettings& settings, bool blackBackground) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.1f;%.1f;%.3f;%d;%d;%d;%d", double(width), double(height), double(deviceScale),
                  unitMode == umIN ? 1 : 0, int(settings.SmallTickInterval), int(settings.LargeTickInterval),
                  blackBackground ? 1 : 0);
    return buf;
}

TGridLineStyle gridLineStyle(int counter, const TLengthFormatSettings& settings) {
    if (counter == settings.SmallTickInterval) return {false, 0.75f};
    if (counter == 0) return {false, 1.0f};
    return {true, 0.5f};
}

float rulerTickLength(int counter, float base, const TLengthFormatSettings& settings) {
    if (counter == settings.SmallTickInterval) return base / 3.0f;
    if (counter == 0) return base;
    return base / 5.0f;
}

TScaleBarLayout layoutScaleBar(const TCanvasView& view, float canvasWidth, float gridTick, TUnitMode unitMode) {
    TScaleBarLayout bar;
    double n = unitMode == umIN ? 8.0 : 10.0;
    const TPointF a = view.screenToReal({10.0f, 10.0f});
    float length = canvasWidth;
    // Doubled because the loop halves before it measures, so the first length tried is the full 8
    // or 10 steps. At scale 10, tick 1 and width 300 the limit is 75: 10 steps give 100 pixels, 5
    // give 50, and the bar starts at 240.
    n *= 2.0;
    // A length that is not a number ends the halving at once.
    while (length > canvasWidth / 4.0f && n > 1e-30) {
        n /= 2.0;
        length = view.realToScreen({a.X + static_cast<float>(gridTick * n), a.Y}).X - 10.0f;
    }
    bar.Steps = n;
    bar.Length = length;
    bar.X0 = canvasWidth - length - 10.0f;
    bar.LengthMm = gridTick * n;
    return bar;
}
