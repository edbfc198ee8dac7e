// The two rulers beside the canvas (ticks at the grid step, labels counted
// from an origin in the current unit, the mouse marker and the selection bar),
// the scale bar in the canvas's top-right corner, and the label drawing they
// share with the dimension lines: text at a point, optionally turned by -90°
// through a cache of rendered label bitmaps. Pure painting into a QPainter;
// the window gathers the view, the options and the selection.
#pragma once

#include "settings/UKV_Pallet.h"
#include "canvas/uCanvasGrid.h"
#include "canvas/uCanvasView.h"
#include "platform/TAlphaColor.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

class QPainter;

// Rotated label bitmaps by text, size, colour and display scale. Emptied whole
// when a new label is needed and it holds more than kMaxEntries.
class TRulerLabelCache {
public:
    static constexpr int kMaxEntries = 256;

    // The bitmap of a label turned by -90° (reading upwards), made on first
    // use: ceil(text height × z) × ceil(text width × z) pixels at bitmap scale z.
    const QImage& rulerLabelBitmap(const QFont& font, const QString& text, int fontSize, TAlphaColor color,
                                   double deviceScale);
    int count() const { return int(FBitmaps.size()); }
    void clear() { FBitmaps.clear(); }

    // The key a label is kept under: text|size|AARRGGBB|round(z × 100).
    static QString key(const QString& text, int fontSize, TAlphaColor color, double deviceScale);

private:
    QHash<QString, QImage> FBitmaps;
};

// Text at a canvas point in the painter's pen colour: left-aligned from the
// point or centred on it; rotated labels come from the cache, centred on the
// point along the ruler (or starting at it) and placed right of it.
void drawLabelText(QPainter& painter, TRulerLabelCache& cache, TPointF position, const QString& text,
                   int fontSize, bool centred, float opacity, bool rotated);

struct TRulerPaintInput {
    bool Horizontal = true;          // pbRulerX; otherwise pbRulerY
    float Width = 0.0f;              // the ruler's size
    float Height = 0.0f;
    float CanvasWidth = 0.0f;        // the canvas's size
    float CanvasHeight = 0.0f;
    float DeviceScale = 1.0f;
    TCanvasView View;
    TGridSettings Grid;              // unit, length format, background
    TAlphaColor WhiteBGColor = 0xFFF8F8F8u;
    TPointF Marker;                  // canvas pixels: the sticky point or the mouse
    std::optional<TPointF> FirstClickedPoint;   // mm: the active tool's first point
    std::optional<TRectF> Selection;            // mm: the selection's box
};

// Paints one ruler (and chooses the grid step as the grid does).
void paintRuler(QPainter& painter, TRulerLabelCache& cache, const TRulerPaintInput& input, TGridTickState& tick);

// Where the label of a tick on the ruler is centred along it: on its tick,
// moved inwards so far that the whole label stays on the ruler (a "-4" half
// off the left end would read "4"); a label longer than the ruler stays on its
// tick. Ticks beyond the ruler's ends get no label.
double rulerLabelCentre(double tick, double labelWidth, double rulerLength);

// The label of a ruler tick at distance `value` mm from the origin, or empty
// when that tick gets none: millimetres with one decimal, whole values only;
// inches as fractions, on multiples of SmallTickInterval only.
QString rulerTickLabel(double value, int counter, TUnitMode unitMode, const TLengthFormatSettings& settings);

// The scale bar: grid steps of the current unit in style 38 over a
// half-transparent box, with its length written under it. The box reaches
// down to kScaleBarBottom px; what else sits in the canvas's top-right corner
// stands below it.
inline constexpr int kScaleBarBottom = 27;
void drawScaleBar(QPainter& painter, const TCanvasView& view, float canvasWidth, float gridTick,
                  const TGridSettings& settings, const TDrawPallet& scaleStyle);
