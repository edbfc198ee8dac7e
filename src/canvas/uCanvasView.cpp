#include "canvas/uCanvasView.h"

#include "model/UKorvel.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Beyond 2^52 a double holds whole numbers only: rounding has nothing left
// to do there, and the value must not pass through an integer it does not fit.
constexpr double kWholeNumbersOnly = 4503599627370496.0;  // 2^52

} // namespace

float clampViewScale(float scale) {
    float s = scale;
    if (!(s >= kMinViewScale)) s = kMinViewScale;
    if (s > kMaxViewScale) s = kMaxViewScale;
    return s;
}

double wheelZoomFactor(double delta) { return std::pow(2.0, delta / 500.0); }

void zoomViewAbout(TCanvasView& view, float newScale, TPointF cursor) {
    const TPointF d = view.screenToReal(cursor);
    const float s = clampViewScale(newScale);
    view.FScale = {s, s};
    view.FOffset += cursor - view.realToScreen(d);
}

namespace {

// Whole pixels, halves to even; an offset beyond 2^52 (a drawing near the
// single's range) is whole already.
double wholePixels(double value) {
    if (!(std::fabs(value) < kWholeNumbersOnly)) return value;
    return static_cast<double>(rounding::roundTiesToEven(value));
}

} // namespace

TCanvasView fitViewToDrawing(const std::optional<TRectF>& drawingBox, float canvasWidth, float canvasHeight) {
    TCanvasView view;
    if (!drawingBox) return view;
    // In double: a drawing spanning most of the single's range has a width
    // the single cannot hold.
    const double left = double(drawingBox->Left) - 5.0;
    const double top = double(drawingBox->Top) - 5.0;
    const double w = std::max(double(drawingBox->Right) + 5.0 - left, 10.0);
    const double h = std::max(double(drawingBox->Bottom) + 5.0 - top, 10.0);
    // A box without finite corners (or a canvas without a size) fits nothing:
    // the start view stays.
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(left) || !std::isfinite(top) ||
        !(canvasWidth > 0.0f) || !(canvasHeight > 0.0f))
        return view;
    double s = std::min(double(canvasWidth) / w, double(canvasHeight) / h);
    // Down to a tenth: a scale rounded up would push the far side of the
    // drawing off the canvas, under whatever stands beside it.
    s = std::floor(s * 10.0 + 1e-9) / 10.0;
    // Only a drawing of some 10^17 mm rounds to 0, which every division by
    // the scale would turn into infinities: the smallest zoom step instead.
    s = std::max(s, double(kMinViewScale));
    // A drawing far out at a large scale puts the origin beyond the single's
    // range in pixels: the scale goes down (in tenths) until the offset fits.
    // Some 10^38 pixels leave room for the canvas, and a box within the
    // single's range still gets at least 0.2.
    constexpr double kLargestOffset = 1e38;
    const double farthest = std::max(std::fabs(left), std::fabs(top));
    if (farthest * s > kLargestOffset) s = std::max(std::floor(kLargestOffset / farthest * 10.0) / 10.0, 0.1);
    const float scale = static_cast<float>(s);
    view.FScale = {scale, scale};
    const double fs = double(scale);
    if (w * fs <= double(canvasWidth) + 0.5 && h * fs <= double(canvasHeight) + 0.5) {
        // Centred: the margins left and right are equal, and so are those above and below.
        view.FOffset = {static_cast<float>(wholePixels(double(canvasWidth) / 2.0 - (left + w / 2.0) * fs)),
                        static_cast<float>(wholePixels(double(canvasHeight) / 2.0 - (top + h / 2.0) * fs))};
    } else {
        view.FOffset = {static_cast<float>(wholePixels(-left * fs)), static_cast<float>(wholePixels(-top * fs))};
    }
    return view;
}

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

float chooseGridTick(TUnitMode unitMode, float scaleX) {
    const auto& steps = gridSteps(unitMode);
    for (float step : steps)
        if (step * scaleX >= 10.0f) return step;
    return steps.back();
}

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

TPointF panToKeepDrawingInView(const TRectF& aDrawing, TPointF aOldSize, TPointF aNewSize) {
    const auto along = [](float nearSide, float farSide, float oldSize, float newSize) {
        if (!(nearSide >= 0.0f && farSide <= oldSize) || farSide <= newSize) return 0.0f;
        // Back by what sticks out, but not so far that the near side leaves the canvas.
        return -std::min(farSide - newSize, nearSide);
    };
    return {along(aDrawing.Left, aDrawing.Right, aOldSize.X, aNewSize.X),
            along(aDrawing.Top, aDrawing.Bottom, aOldSize.Y, aNewSize.Y)};
}
