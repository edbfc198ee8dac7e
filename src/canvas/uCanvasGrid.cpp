#include "canvas/uCanvasGrid.h"

#include "canvas/uCanvasPainter.h"
#include "platform/NumberText.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

// No more lines than this in either direction, whatever the numbers say.
constexpr int kMaxGridLines = 20000;
// Length of the pieces vertical grid lines are drawn in: five periods of the
// hairline dash (4 px on, 2 px off).
constexpr double kVerticalPiece = 30.0;
constexpr double kGridOpacity = 0.4;

// The canvas's pens: the grid's thin lines are hairlines, drawn fast.
QPen gridPen(bool black, const TGridLineStyle& style) {
    return strokePen(black ? 0xFFFFFFFFu : 0xFF000000u, style.Width,
                     style.Dashed ? TStrokeDash::Dash : TStrokeDash::Solid);
}

} // namespace

std::vector<TGridLine> gridLines(const TCanvasView& view, float x0, float y0, float w, float h,
                                 const TGridSettings& settings, TGridTickState& tick) {
    const TPointF TL = view.screenToReal({x0, y0});
    const TPointF BR = view.screenToReal({x0 + w - 1.0f, y0 + h - 1.0f});

    // The step follows the scale; it is chosen on every rebuild, so a change
    // of unit takes effect even when the zoom stayed the same.
    tick.FGridTick = chooseGridTick(settings.UnitMode, view.FScale.X);
    tick.FPrevScale = view.FScale;
    const double step = tick.FGridTick;
    const int large = std::max(1, int(settings.LengthFormat.LargeTickInterval));
    const double period = large * step;

    std::vector<TGridLine> result;
    const auto lines = [&](bool vertical, double from, double to, double scale, double offset, double origin) {
        const double first = double(rounding::roundTiesToEven(from / period)) * period - period;
        int c = 0;
        for (int i = 0; i < kMaxGridLines; ++i) {
            const double v = first + i * step;
            if (v > to) break;
            result.push_back({vertical, v * scale + offset - origin, gridLineStyle(c, settings.LengthFormat)});
            if (++c >= large) c = 0;
        }
    };
    lines(true, TL.X, BR.X, view.FScale.X, view.FOffset.X, x0);
    lines(false, TL.Y, BR.Y, view.FScale.Y, view.FOffset.Y, y0);
    return result;
}

void drawGrid(QPainter& painter, const TCanvasView& view, float x0, float y0, float w, float h,
              const TGridSettings& settings, TGridTickState& tick) {
    painter.save();
    painter.setOpacity(kGridOpacity);
    for (const TGridLine& line : gridLines(view, x0, y0, w, h, settings, tick)) {
        painter.setPen(gridPen(settings.BlackBackground, line.Style));
        if (line.Vertical) {
            // In pieces: Qt hands a long vertical line's spans to its thread
            // pool a few at a time, which costs far more than the drawing
            // itself. Whole dash periods long, so the dashes run on unbroken.
            for (double y = 0.0; y < h - 1.0; y += kVerticalPiece)
                painter.drawLine(QPointF(line.Position, y), QPointF(line.Position, std::min(y + kVerticalPiece, h - 1.0)));
        } else {
            painter.drawLine(QPointF(0.0, line.Position), QPointF(w - 1.0, line.Position));
        }
    }
    painter.restore();
}

void rasterGridLines(QImage& image, const std::vector<TGridLine>& lines, bool blackBackground) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied || image.isNull()) return;
    const double z = image.devicePixelRatio() > 0.0 ? image.devicePixelRatio() : 1.0;
    const int W = image.width();
    const int H = image.height();
    uchar* bits = image.bits();  // detaches once, not per pixel
    const qsizetype stride = image.bytesPerLine();
    const quint32 ink = blackBackground ? 255u : 0u;
    // x / 255 rounded, for x up to 255 × 255.
    auto div255 = [](quint32 x) { return (x + 128u + ((x + 128u) >> 8)) >> 8; };
    // Source-over of the ink at alpha sa (0 … 255) onto one premultiplied pixel.
    auto blend = [&](QRgb* px, quint32 sa) {
        const quint32 sc = div255(ink * sa);
        const quint32 inv = 255u - sa;
        const QRgb d = *px;
        *px = qRgba(int(sc + div255(quint32(qRed(d)) * inv)), int(sc + div255(quint32(qGreen(d)) * inv)),
                    int(sc + div255(quint32(qBlue(d)) * inv)), int(sa + div255(quint32(qAlpha(d)) * inv)));
    };
    for (const TGridLine& line : lines) {
        // A hairline one device pixel wide at the strength of its width, as
        // the canvas's pens draw thin lines; spread over the two pixels it covers.
        const double strength = kGridOpacity * std::min(1.0, double(line.Style.Width));
        const double left = line.Position * z - 0.5;
        const int i0 = int(std::floor(left));
        const double f = left - i0;
        const quint32 alpha[2] = {quint32((1.0 - f) * strength * 255.0 + 0.5), quint32(f * strength * 255.0 + 0.5)};
        const int acrossLimit = line.Vertical ? W : H;
        const int length = line.Vertical ? std::min(H, int(std::ceil(H - z))) : std::min(W, int(std::ceil(W - z)));
        for (int k = 0; k < 2; ++k) {
            const int across = i0 + k;
            if (across < 0 || across >= acrossLimit || alpha[k] == 0) continue;
            uchar* p = line.Vertical ? bits + across * 4 : bits + across * stride;
            const qsizetype step = line.Vertical ? stride : 4;
            for (int t = 0; t < length; ++t, p += step) {
                // Dashes of 4 on and 2 off from the line's start.
                if (line.Style.Dashed && t % 6 >= 4) continue;
                blend(reinterpret_cast<QRgb*>(p), alpha[k]);
            }
        }
    }
}

namespace {

// Where the cache lands on the canvas now, and whether drawGridLayer draws
// the lines anew first: when the key changed or, while the view rests, when
// the stretched bitmap would no longer do.
struct TGridPlacement {
    bool Rebuild = true;
    QRectF Destination;
};

TGridPlacement placeGridCache(const TGridCache& cache, const TCanvasView& view, float w, float h,
                              const std::string& key) {
    const float m = kGridCacheMargin;
    const bool usable = !cache.FGridCache.isNull() && cache.FGridCacheScale.X != 0.0f &&
                        cache.FGridCacheScale.Y != 0.0f;
    TGridPlacement place;
    double ratio = 1.0;
    if (usable) {
        auto carry = [&](float cx, float cy) {
            const double mmX = (double(cx) - cache.FGridCacheOffset.X) / cache.FGridCacheScale.X;
            const double mmY = (double(cy) - cache.FGridCacheOffset.Y) / cache.FGridCacheScale.Y;
            return QPointF(mmX * view.FScale.X + view.FOffset.X, mmY * view.FScale.Y + view.FOffset.Y);
        };
        place.Destination = QRectF(carry(-m, -m), carry(w + m, h + m));
        ratio = double(view.FScale.X) / cache.FGridCacheScale.X;
    }
    const bool viewMoved = usable && (!cache.FGridCacheScale.identicalTo(view.FScale) ||
                                      !cache.FGridCacheOffset.identicalTo(view.FOffset));
    const bool keyChanged = !usable || key != cache.FGridCacheKey;
    const QRectF& d = place.Destination;
    const bool stale = ratio < 0.5 || ratio > 2.0 || d.left() > 0.0 || d.top() > 0.0 || d.right() < w ||
                       d.bottom() < h;
    place.Rebuild = keyChanged || (stale && !viewMoved);
    return place;
}

void rebuildGridCache(TGridCache& cache, const TCanvasView& view, float w, float h, float S,
                      const TGridSettings& settings, TGridTickState& tick, const std::string& key) {
    const float m = kGridCacheMargin;
    const int pw = int(rounding::roundTiesToEven((double(w) + 2 * m) * S));
    const int ph = int(rounding::roundTiesToEven((double(h) + 2 * m) * S));
    if (cache.FGridCache.width() != pw || cache.FGridCache.height() != ph)
        cache.FGridCache = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
    cache.FGridCache.setDevicePixelRatio(S);
    cache.FGridCacheScale = view.FScale;
    cache.FGridCacheOffset = view.FOffset;
    cache.FGridCache.fill(Qt::transparent);
    // The lines are written straight into the bitmap: all axis-parallel
    // hairlines, many times faster so than through a painter.
    rasterGridLines(cache.FGridCache, gridLines(view, -m, -m, w + 2 * m, h + 2 * m, settings, tick),
                    settings.BlackBackground);
    cache.FGridCacheKey = key;
    ++cache.FRebuilds;
}

} // namespace

std::optional<quint64> refreshGridCache(TGridCache& cache, const TCanvasView& view, float w, float h,
                                        float deviceScale, const TGridSettings& settings, TGridTickState& tick) {
    if (!(w > 0.0f) || !(h > 0.0f)) return std::nullopt;
    const float S = deviceScale > 0.0f ? deviceScale : 1.0f;
    const std::string key =
        gridCacheKey(w, h, S, settings.UnitMode, settings.LengthFormat, settings.BlackBackground);
    if (placeGridCache(cache, view, w, h, key).Rebuild) rebuildGridCache(cache, view, w, h, S, settings, tick, key);
    if (!cache.FGridCacheScale.identicalTo(view.FScale) || !cache.FGridCacheOffset.identicalTo(view.FOffset))
        return std::nullopt;
    return quint64(cache.FGridCache.cacheKey()) ^ (quint64(std::uint32_t(cache.FRebuilds)) << 40);
}

bool drawGridLayer(QPainter& painter, TGridCache& cache, const TCanvasView& view, float w, float h,
                   float deviceScale, const TGridSettings& settings, TGridTickState& tick) {
    if (!(w > 0.0f) || !(h > 0.0f)) return false;
    const float S = deviceScale > 0.0f ? deviceScale : 1.0f;
    const std::string key =
        gridCacheKey(w, h, S, settings.UnitMode, settings.LengthFormat, settings.BlackBackground);
    TGridPlacement place = placeGridCache(cache, view, w, h, key);
    if (place.Rebuild) {
        rebuildGridCache(cache, view, w, h, S, settings, tick, key);
        const float m = kGridCacheMargin;
        place.Destination = QRectF(QPointF(-m, -m), QPointF(w + m, h + m));
    }
    const QRectF destination = place.Destination;

    painter.save();
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(destination, cache.FGridCache);
    painter.restore();

    return !cache.FGridCacheScale.identicalTo(view.FScale) || !cache.FGridCacheOffset.identicalTo(view.FOffset);
}
