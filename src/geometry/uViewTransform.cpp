// The view transform (see the header).
#include "geometry/uViewTransform.h"

#include "model/UKorvel.h"
#include "platform/NumberText.h"

#include <cmath>

namespace {

// Beyond 2^52 a double holds whole numbers only: rounding has nothing left
// to do there, and the value must not pass through an integer it does not fit.
constexpr double kWholeNumbersOnly = 4503599627370496.0;  // 2^52

float roundToThousandth(float v) {
    const double scaled = static_cast<double>(v) * 1000.0;
    if (!(std::fabs(scaled) < kWholeNumbersOnly)) return v;
    return static_cast<float>(static_cast<double>(rounding::roundTiesToEven(scaled)) / 1000.0);
}

} // namespace

TPointF TCanvasView::screenToReal(TPointF s) const {
    return {roundToThousandth((s.X - FOffset.X) / FScale.X), roundToThousandth((s.Y - FOffset.Y) / FScale.Y)};
}

TRectF TCanvasView::getVisibleRealRect(float canvasWidth, float canvasHeight) const {
    const TPointF topLeft = TPointF(-FOffset.X, -FOffset.Y) / FScale.X;
    const TPointF bottomRight = TPointF(canvasWidth - FOffset.X, canvasHeight - FOffset.Y) / FScale.X;
    return {topLeft, bottomRight};
}

void TCanvasView::pathDataToScreen(TPathData& path, TPointF offset) const {
    if (FScale.X != 1.0f) path.scale(FScale.X, FScale.Y);
    path.translate(offset.X, offset.Y);
}

void TCanvasView::pathDataToScreen(TKV_Path& shape, TPointF offset) const {
    pathDataToScreen(shape.FData, offset);
    shape.resetBoundary();
}
