/*
 * Paints the grid into an image with a margin round the canvas, and keeps that image between
 * calls. drawGridLayer stores with it the scale, offset and key it was made for, and has drawGrid
 * paint it anew when the key differs or no usable image exists. An image made for another view is
 * stretched and shifted to where its drawing coordinates now fall. drawGrid also leaves the chosen
 * step and scale in the TGridTickState, so within drawGridLayer these change only when the image
 * is remade.
 */
#include "mainwindow/uCanvasGrid.h"

#include "mainwindow/uCanvasPainter.h"
#include "platform/NumberText.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

// No more lines than this in either direction, whatever the numbers say.
constexpr int kMaxGridLines = 20000;

QPen gridPen(bool black, const TGridLineStyle& style) {
    QPen pen(black ? QColor(255, 255, 255) : QColor(0, 0, 0));
    pen.setWidthF(style.Width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setStyle(style.Dashed ? Qt::DashLine : Qt::SolidLine);
    return pen;
}

} // namespace

void drawGrid(QPainter& painter, const TCanvasView& view, float x0, float y0, float w, float h,
              const TGridSettings& settings, TGridTickState& tick) {
    const TPointF TL = view.screenToReal({x0, y0});
    const TPointF BR = view.screenToReal({x0 + w - 1.0f, y0 + h - 1.0f});

    // The step follows the scale; it is chosen on every rebuild, so a change
    // of unit takes effect even when the zoom stayed the same.
    tick.FGridTick = chooseGridTick(settings.UnitMode, view.FScale.X);
    tick.FPrevScale = view.FScale;
    const double step = tick.FGridTick;
    // An interval below 1 is raised to 1, because period is a divisor below and must not become
    // zero.
    const int large = std::max(1, int(settings.LengthFormat.LargeTickInterval));
    const double period = large * step;

    painter.save();
    painter.setOpacity(0.4);
    const auto lines = [&](double from, double to, auto&& drawAt) {
        // Starts on a multiple of period at or before from, so that counter 0 falls on the same
        // drawing coordinates however the view is panned. Rounding may go up by half a period,
        // which the subtracted period makes good: with period 10, from 27 rounds to 30 and starts
        // at 20, from 23 starts at 10.
        const double first = double(rounding::roundTiesToEven(from / period)) * period - period;
        int c = 0;
        for (int i = 0; i < kMaxGridLines; ++i) {
            // Multiplying by i rather than adding step each time keeps rounding errors from
            // building up along the grid.
            const double v = first + i * step;
            if (v > to) break;
            painter.setPen(gridPen(settings.BlackBackground, gridLineStyle(c, settings.LengthFormat)));
            drawAt(v);
            if (++c >= large) c = 0;
        }
    };
    lines(TL.X, BR.X, [&](double x) {
        // Subtracting x0 moves the line into the target's own coordinates, where the left edge is
        // 0 even when x0 is a negative margin.
        const double X = x * view.FScale.X + view.FOffset.X - x0;
        painter.drawLine(QPointF(X, 0.0), QPointF(X, h - 1.0));
    });
    lines(TL.Y, BR.Y, [&](double y) {
        const double Y = y * view.FScale.Y + view.FOffset.Y - y0;
        painter.drawLine(QPointF(0.0, Y), QPointF(w - 1.0, Y));
    });
    painter.restore();
}

bool drawGridLayer(QPainter& painter, TGridCache& cache, const TCanvasView& view, float w, float h,
                   float deviceScale, const TGridSettings& settings, TGridTickState& tick) {
    // Written as negated comparisons so that a size that is not a number is refused too.
    if (!(w > 0.0f) || !(h > 0.0f)) return false;
    const float S = deviceScale > 0.0f ? deviceScale : 1.0f;
    const std::string key =
        gridCacheKey(w, h, S, settings.UnitMode, settings.LengthFormat, settings.BlackBackground);
    const float m = kGridCacheMargin;

    const bool usable = !cache.FGridCache.isNull() && cache.FGridCacheScale.X != 0.0f &&
                        cache.FGridCacheScale.Y != 0.0f;
    // Stays empty without a usable image; keyChanged is then true and the rebuild sets it.
    QRectF destination;
    double ratio = 1.0;
    if (usable) {
        // Takes a canvas pixel of the kept image back to drawing units with the old view, then
        // forward with the present one. From scale 10 to 20 with both offsets 0, pixel 100 is 10
        // units and lands on 200.
        auto carry = [&](float cx, float cy) {
            const double mmX = (double(cx) - cache.FGridCacheOffset.X) / cache.FGridCacheScale.X;
            const double mmY = (double(cy) - cache.FGridCacheOffset.Y) / cache.FGridCacheScale.Y;
            return QPointF(mmX * view.FScale.X + view.FOffset.X, mmY * view.FScale.Y + view.FOffset.Y);
        };
        destination = QRectF(carry(-m, -m), carry(w + m, h + m));
        ratio = double(view.FScale.X) / cache.FGridCacheScale.X;
    }
    const bool viewMoved = usable && (!cache.FGridCacheScale.identicalTo(view.FScale) ||
                                      !cache.FGridCacheOffset.identicalTo(view.FOffset));
    const bool keyChanged = !usable || key != cache.FGridCacheKey;
    const bool stale = ratio < 0.5 || ratio > 2.0 || destination.left() > 0.0 || destination.top() > 0.0 ||
                       destination.right() < w || destination.bottom() < h;

    if (keyChanged || (stale && !viewMoved)) {
        const int pw = int(rounding::roundTiesToEven((double(w) + 2 * m) * S));
        const int ph = int(rounding::roundTiesToEven((double(h) + 2 * m) * S));
        if (cache.FGridCache.width() != pw || cache.FGridCache.height() != ph)
            cache.FGridCache = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, painting into the image is measured in canvas pixels, so drawGrid
        // needs no knowledge of the device scale. It must be set before the painter below is
        // opened.
        cache.FGridCache.setDevicePixelRatio(S);
        cache.FGridCacheScale = view.FScale;
        cache.FGridCacheOffset = view.FOffset;
        // A new QImage has undefined pixels and a reused one still holds the old grid.
        cache.FGridCache.fill(Qt::transparent);
        {
            // The block ends this painter before the image is drawn from. On a null image it never
            // becomes active, and the next call finds the cache unusable and tries again.
            QPainter p(&cache.FGridCache);
            if (p.isActive()) {
                p.setRenderHint(QPainter::Antialiasing, true);
                drawGrid(p, view, -m, -m, w + 2 * m, h + 2 * m, settings, tick);
            }
        }
        cache.FGridCacheKey = key;
        ++cache.FRebuilds;
        destination = QRectF(QPointF(-m, -m), QPointF(w + m, h + m));
    }

    painter.save();
    // The lines already carry drawGrid's opacity of 0.4 in the image, so the caller's opacity must
    // not fade them again.
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(destination, cache.FGridCache);
    painter.restore();

    // True when the image just drawn was made for another view, so the grid on the canvas is a
    // stretched or shifted one; false after a rebuild.
    return !cache.FGridCacheScale.identicalTo(view.FScale) || !cache.FGridCacheOffset.identicalTo(view.FOffset);
}
