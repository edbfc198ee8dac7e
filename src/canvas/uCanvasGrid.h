// The millimetre or inch grid under the drawing. Its step follows the zoom so
// that the finest lines stay at least 10 px apart; every few lines are drawn
// heavier. The lines are drawn once into a bitmap 300 px larger than the
// canvas on every side and that bitmap is reused, stretched and shifted with
// the view, until the canvas size, device scale, units or background change,
// or until the view has rested (the window's 140 ms settle timer empties the
// key). Pure painting into a QPainter: the window owns the cache and the timer.
#pragma once

#include "canvas/uCanvasView.h"

#include <QImage>

#include <optional>
#include <string>
#include <vector>

class QPainter;

// Margin of the cached grid around the canvas, in canvas pixels.
inline constexpr float kGridCacheMargin = 300.0f;
// The grid is redrawn sharp this long after the view last moved.
inline constexpr int kGridSettleMs = 140;

struct TGridSettings {
    TUnitMode UnitMode = umMM;
    TLengthFormatSettings LengthFormat;
    bool BlackBackground = true;
};

// The grid step and the scale it was chosen at; the grid chooses the step,
// the rulers and the scale bar read it.
struct TGridTickState {
    float FGridTick = 1.0f;
    TPointF FPrevScale{0.0f, 0.0f};
};

struct TGridCache {
    QImage FGridCache;
    std::string FGridCacheKey;       // empty forces a rebuild
    TPointF FGridCacheScale{0.0f, 0.0f};
    TPointF FGridCacheOffset{0.0f, 0.0f};
    int FRebuilds = 0;               // how often the lines were drawn (for tests and profiling)
};

// One grid line of a region: vertical or horizontal, its position across in
// the region's pixels, and its style.
struct TGridLine {
    bool Vertical = true;
    double Position = 0.0;
    TGridLineStyle Style;
};
// The grid lines of the canvas region whose top-left canvas position is
// (x0, y0) and whose size is w × h pixels, in the region's own coordinates;
// chooses the grid step.
std::vector<TGridLine> gridLines(const TCanvasView& view, float x0, float y0, float w, float h,
                                 const TGridSettings& settings, TGridTickState& tick);
// Writes the lines straight into a transparent ARGB32 premultiplied bitmap
// (its device pixel ratio scales the positions), each a hairline at 0.4
// opacity times its width, dashed 4 on and 2 off: what drawGrid draws.
void rasterGridLines(QImage& image, const std::vector<TGridLine>& lines, bool blackBackground);

// Draws the grid lines of the canvas region whose top-left canvas position
// is (x0, y0) and whose size is w × h pixels, with (x0, y0) at the painter's
// origin, and chooses the grid step.
void drawGrid(QPainter& painter, const TCanvasView& view, float x0, float y0, float w, float h,
              const TGridSettings& settings, TGridTickState& tick);

// Draws the lines into the cache where drawGridLayer would (see there); then
// a fingerprint of the grid's pixels when the cache was made at the current
// view, so drawGridLayer copies it as it stands; none while it is stretched.
std::optional<quint64> refreshGridCache(TGridCache& cache, const TCanvasView& view, float w, float h,
                                        float deviceScale, const TGridSettings& settings, TGridTickState& tick);

// Paints the grid onto a canvas of w × h pixels at device scale s from the
// cache, rebuilding the cache when its key changed or, while the view rests,
// when the stretched bitmap would no longer do. Returns true when the cache
// was drawn at another view than the current one, so the caller (re)starts
// the settle timer.
bool drawGridLayer(QPainter& painter, TGridCache& cache, const TCanvasView& view, float w, float h,
                   float deviceScale, const TGridSettings& settings, TGridTickState& tick);
