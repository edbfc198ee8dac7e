// The view transform: drawing millimetres to canvas pixels and back by one
// scale and one offset. The canvas builds its zoom, fitting, grid and rulers
// on it; the geometry tools measure their pick radii in its pixels.
#pragma once

#include "platform/TPathData.h"
#include "platform/TPointF.h"

class TKV_Path;

// Scale and offset a new window and an empty drawing start with.
inline constexpr float kDefaultViewScale = 10.0f;

struct TCanvasView {
    // Canvas pixels per millimetre; both components always hold the same value.
    TPointF FScale{kDefaultViewScale, kDefaultViewScale};
    // Canvas position of the drawing origin, in pixels.
    TPointF FOffset{0.0f, 0.0f};

    // p × FScale + FOffset, component by component, in single precision.
    TPointF realToScreen(TPointF p) const {
        return {p.X * FScale.X + FOffset.X, p.Y * FScale.Y + FOffset.Y};
    }
    TPointF realXYToScreen(float x, float y) const { return realToScreen({x, y}); }
    // Both corners through realToScreen, in their order (not normalised).
    TRectF realRectToScreen(const TRectF& r) const {
        return {realToScreen(r.topLeft()), realToScreen(r.bottomRight())};
    }
    // The drawing point under a canvas point, without snapping: each
    // coordinate rounded to 0.001 mm, halves to even.
    TPointF screenToReal(TPointF s) const;
    // The part of the drawing a canvas of w × h pixels shows, in millimetres;
    // both corners are divided by the x scale.
    TRectF getVisibleRealRect(float canvasWidth, float canvasHeight) const;
    // Turns a path in millimetres into canvas pixels in place: scaled by
    // FScale unless FScale.X is exactly 1, then shifted by offset (FOffset, or
    // FOffset plus a drag displacement in pixels).
    void pathDataToScreen(TPathData& path, TPointF offset) const;
    // The same on a shape's own outline; its cached box is dropped. Painters
    // apply it to a copy, since the outline is overwritten.
    void pathDataToScreen(TKV_Path& shape, TPointF offset) const;
};
