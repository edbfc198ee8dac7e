// The canvas's view transform and the numbers that follow from it: drawing
// millimetres to canvas pixels and back, the part of the drawing the canvas
// shows, zoom steps with their limits, fitting the view to a drawing, and the
// step tables the grid, the rulers and the scale bar share. Pure arithmetic:
// the main window keeps FScale and FOffset and hands them in.
#pragma once

#include "geometry/uViewTransform.h"
#include "settings/uUnitLengthFormat.h"
#include "platform/TPathData.h"
#include "platform/TPointF.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TKV_Path;

// Zoom steps (wheel, pinch, gestures) keep the scale within these limits;
// fitting the view to the drawing does not.
inline constexpr float kMinViewScale = 0.1f;
inline constexpr float kMaxViewScale = 200.0f;

// The scale limited to kMinViewScale … kMaxViewScale (at least the minimum
// first, then at most the maximum, so NaN becomes the minimum).
float clampViewScale(float scale);
// The factor one wheel step of the given delta zooms by: 2^(delta / 500).
double wheelZoomFactor(double delta);
// Sets both scale components to newScale clamped, keeping the drawing point
// under `cursor` (canvas pixels) where it was.
void zoomViewAbout(TCanvasView& view, float newScale, TPointF cursor);

// How far to pan (canvas pixels) when the canvas changes from aOldSize to
// aNewSize (a side panel comes or goes, the window is resized) so that a
// drawing that lay wholly on the canvas (aDrawing, canvas pixels) stays
// there: the least move that keeps its far side on the smaller canvas without
// pushing its near side off. (0, 0) when the drawing was not wholly visible
// before, or still is.
TPointF panToKeepDrawingInView(const TRectF& aDrawing, TPointF aOldSize, TPointF aNewSize);

// The view that fits the drawing box into a canvas of w × h pixels: the box
// grown by 5 mm on every side, each side at least 10 mm; the scale the smaller
// of the two ratios, lowered to a tenth so that the grown box lies wholly on
// the canvas; the box centred on the canvas (even margins left and right, top
// and bottom), the offset rounded to whole pixels. A box that does not fit
// even so (at the smallest scale) has its top-left at the canvas's. Without a box (an empty drawing), with a box whose corners are
// not finite numbers, or with a canvas without a size: scale 10 and offset
// (0, 0). The scale is not clamped to the zoom limits, but never falls below
// kMinViewScale (a drawing too large to fit at any scale) nor rises so far
// that the offset leaves the single's range (a drawing far out); the
// arithmetic is done in double, so a drawing spanning the single's range
// still fits.
TCanvasView fitViewToDrawing(const std::optional<TRectF>& drawingBox, float canvasWidth, float canvasHeight);


// ---- Grid and ruler steps ---------------------------------------------------------

inline constexpr int kGridStepCount = 12;
// The grid and ruler steps in millimetres, finest first: 0.1 … 500 mm, or in
// inches 1/128 … 24 in (times 25.4).
const std::array<float, kGridStepCount>& gridSteps(TUnitMode unitMode);
// The first step that is at least 10 px on screen at this scale; the last
// (500 mm, or 24 in) when none is.
float chooseGridTick(TUnitMode unitMode, float scaleX);

// The key of the settings a cached grid was drawn with: canvas width and
// height (one decimal), device scale (three decimals), unit mode, the small
// and the large tick interval, and 1 on the dark background, 0 on the light.
std::string gridCacheKey(float width, float height, float deviceScale, TUnitMode unitMode,
                         const TLengthFormatSettings& settings, bool blackBackground);

// Line style of the c-th grid line of a major period: c = SmallTickInterval
// gives a medium solid line of 0.75, c = 0 a major solid line of 1.0 (tested
// in that order), any other a dashed minor line of 0.5.
struct TGridLineStyle {
    bool Dashed = false;
    float Width = 1.0f;
};
TGridLineStyle gridLineStyle(int counter, const TLengthFormatSettings& settings);
// Ruler tick length: base for counter 0, base / 3 for SmallTickInterval,
// base / 5 for any other (SmallTickInterval tested first).
float rulerTickLength(int counter, float base, const TLengthFormatSettings& settings);

// The scale bar in the canvas's top-right corner: the number of grid steps it
// spans, its length in pixels and where it starts.
struct TScaleBarLayout {
    double Steps = 10.0;   // grid steps the bar spans (halved from 20 until it fits)
    float Length = 0.0f;   // pixels
    float X0 = 0.0f;       // left end on the canvas; the bar runs at y = 10
    double LengthMm = 0.0; // gridTick × Steps
};
// Starts at 10 steps (8 in inches), doubles once, then halves while the bar
// is longer than a quarter of the canvas width.
TScaleBarLayout layoutScaleBar(const TCanvasView& view, float canvasWidth, float gridTick, TUnitMode unitMode);

// One step of a zoom or pan gesture as the canvas receives it: the distance
// between the fingers of a zoom (any unit: only ratios count) and the
// gesture's location on the canvas.
struct TCanvasGesture {
    enum Kind { Zoom, Pan, Other };
    Kind GestureKind = Other;
    bool Begin = false;
    bool End = false;
    float Distance = 0.0f;
    TPointF Location;
};
