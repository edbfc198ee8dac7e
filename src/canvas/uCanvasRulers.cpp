/*
 * Draws the horizontal and vertical rulers of a canvas and its scale bar with QPainter. A ruler
 * pass picks a tick spacing from the zoom, publishes it through the caller's tick state, then
 * walks the ticks from a full-height one before the visible edge, drawing each line and writing a
 * label where one fits. Text on the vertical ruler goes through a cache of bitmaps already turned
 * upright, keyed by text, size, colour and device scale. The scale bar takes its spacing as an
 * argument and draws its text directly, without that cache.
 */
#include "canvas/uCanvasRulers.h"

#include "canvas/uCanvasPainter.h"
#include "platform/NumberText.h"
#include "platform/TAlphaColorText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRulerFontSize = 15;
// Bounds the tick loop, so a tiny step over a long visible range cannot stall painting.
constexpr int kMaxRulerTicks = 20000;

// Qt accepts only pixel sizes above zero, hence the floor of 1.
QFont sizedFont(const QFont& base, int fontSize) {
    QFont f = base;
    f.setPixelSize(std::max(1, fontSize));
    return f;
}

} // namespace

// ---- Labels ----------------------------------------------------------------------

QString TRulerLabelCache::key(const QString& text, int fontSize, TAlphaColor color, double deviceScale) {
    // The scale enters the key in whole hundredths, so 1.5 becomes 150 and scales that round to
    // the same hundredth share one bitmap.
    return text + QLatin1Char('|') + QString::number(fontSize) + QLatin1Char('|') +
           QString::fromStdString(alphaColorToHex(color)) + QLatin1Char('|') +
           QString::number(rounding::roundTiesToEven(deviceScale * 100.0));
}

// Returns the text turned to read upwards, rendering it on a cache miss. The reference points into
// the cache, so use it before the next call, which may clear or grow the container.
const QImage& TRulerLabelCache::rulerLabelBitmap(const QFont& font, const QString& text, int fontSize,
                                                 TAlphaColor color, double deviceScale) {
    const double z = deviceScale > 0.0 ? deviceScale : 1.0;
    const QString k = key(text, fontSize, color, z);
    auto found = FBitmaps.constFind(k);
    if (found != FBitmaps.constEnd()) return *found;
    // The whole cache is dropped once it has grown past the limit. This happens before the insert,
    // so the entry being returned survives.
    if (FBitmaps.size() > kMaxEntries) FBitmaps.clear();

    const QFont f = sizedFont(font, fontSize);
    const QFontMetricsF fm(f);
    const double tw = fm.horizontalAdvance(text);
    const double th = fm.height();
    // Width comes from the text's height and height from its length, because the text is turned: a
    // text 30 long and 18 high at scale 1.5 gives 27 by 45 pixels. Rounding up avoids cutting the
    // last pixel, and the minimum of 1 keeps an empty text from giving a null image that cannot be
    // painted on.
    const int pw = std::max(1, int(std::ceil(th * z)));
    const int ph = std::max(1, int(std::ceil(tw * z)));
    QImage bitmap(pw, ph, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so the drawing below works in logical units and the scale is
    // applied once.
    bitmap.setDevicePixelRatio(z);
    bitmap.fill(Qt::transparent);
    {
        // The inner block ends this painter before the bitmap is copied into the cache.
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(f);
        p.setPen(QColor::fromRgba(color));
        // Turned about the text's centre into the upright bitmap.
        p.translate(th / 2.0, tw / 2.0);
        p.rotate(-90.0);
        p.translate(-tw / 2.0, -th / 2.0);
        p.drawText(QRectF(0.0, 0.0, tw, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    }
    return *FBitmaps.insert(k, bitmap);
}

// Centring applies only along the ruler. Upright text has its middle at position.X and its top at
// position.Y; turned text has its left edge at position.X and its middle at position.Y. Font and
// opacity stay changed on the painter, so callers save and restore around it.
void drawLabelText(QPainter& painter, TRulerLabelCache& cache, TPointF position, const QString& text,
                   int fontSize, bool centred, float opacity, bool rotated) {
    const QFont f = sizedFont(painter.font(), fontSize);
    painter.setFont(f);
    painter.setOpacity(opacity);
    if (!rotated) {
        const QFontMetricsF fm(f);
        const double w = fm.horizontalAdvance(text);
        const double h = fm.height();
        double x = position.X;
        if (centred) x -= w / 2.0;
        painter.drawText(QRectF(x, position.Y, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        return;
    }
    const double z = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The colour comes from the painter's current pen, which the caller must set first.
    const QImage& b = cache.rulerLabelBitmap(painter.font(), text, fontSize, painter.pen().color().rgba(), z);
    const double zz = z > 0.0 ? z : 1.0;
    // Back from device pixels to logical units: 27 by 45 pixels at scale 1.5 is 18 across and 30
    // along. Centred at y = 100, that label covers 85 to 115.
    const double a = b.height() / zz;  // along the ruler
    const double h = b.width() / zz;   // across it
    const double cx = position.X + h / 2.0;
    const double cy = centred ? position.Y : position.Y + a / 2.0;
    painter.drawImage(QRectF(cx - h / 2.0, cy - a / 2.0, h, a), b);
}

// ---- Rulers ---------------------------------------------------------------------------

double rulerLabelCentre(double tick, double labelWidth, double rulerLength) {
    // A label as long as the ruler or longer stays on its tick; this also keeps the clamp's lower
    // bound below its upper one. Otherwise, on a ruler of 500, a label 20 wide for a tick at 3 is
    // centred at 10.
    if (!(labelWidth < rulerLength)) return tick;
    return std::clamp(tick, labelWidth / 2.0, rulerLength - labelWidth / 2.0);
}

// An empty result means the tick carries no label. The value is the distance from the label
// origin, and the counter is the tick's place after the last full-height tick, which thins out
// inch labels only.
QString rulerTickLabel(double value, int counter, TUnitMode unitMode, const TLengthFormatSettings& settings) {
    TLengthFormatSettings s = settings;
    if (unitMode == umIN) {
        s.InchDisplayMode = idmFraction;
        // Testing the interval first avoids a modulo by zero; with no interval set, no inch label
        // is skipped here.
        if (s.SmallTickInterval > 0 && counter % s.SmallTickInterval != 0) return {};
    } else {
        // One decimal is kept so that fractional values can be recognised below: "12.0" is
        // shortened to "12", while "12.5" still has its point and gets no label.
        s.MmDecimalDigits = 1;
    }
    s.UnitMode = unitMode;
    QString text = QString::fromStdString(formatLength(value, s, false, true));
    const int dotZero = text.indexOf(QStringLiteral(".0"));
    if (dotZero >= 0) text.remove(dotZero, 2);
    if (unitMode != umIN && text.contains(QLatin1Char('.'))) return {};
    // A value a hair below zero is still the origin.
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

// Besides painting, this stores the chosen step in the tick state.
void paintRuler(QPainter& painter, TRulerLabelCache& cache, const TRulerPaintInput& in, TGridTickState& tick) {
    const bool black = in.Grid.BlackBackground;
    const TCanvasView& view = in.View;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRectF(0.0, 0.0, in.Width, in.Height),
                     QColor::fromRgba(black ? 0xFF303030u : in.WhiteBGColor));

    const TPointF TL = view.screenToReal({0.0f, 0.0f});
    const TPointF BR = view.screenToReal({in.CanvasWidth - 1.0f, in.CanvasHeight - 1.0f});
    const QColor ink = black ? QColor(255, 255, 255) : QColor(0, 0, 0);
    QPen pen(ink);
    pen.setWidthF(0.75);
    pen.setCapStyle(Qt::FlatCap);

    tick.FGridTick = chooseGridTick(in.Grid.UnitMode, view.FScale.X);
    const double step = tick.FGridTick;
    const TLengthFormatSettings& lf = in.Grid.LengthFormat;
    const int large = std::max(1, int(lf.LargeTickInterval));
    const bool horizontal = in.Horizontal;
    const double tl = horizontal ? TL.X : TL.Y;
    const double br = horizontal ? BR.X : BR.Y;
    // Maps a point in real units to its canvas coordinate along this ruler's axis.
    auto along = [&](TPointF mm) {
        const QPointF s(double(mm.X) * view.FScale.X + view.FOffset.X, double(mm.Y) * view.FScale.Y + view.FOffset.Y);
        return horizontal ? s.x() : s.y();
    };

    // Origin of the labels: the tool's first point, else the selection's edge.
    double origin = 0.0;
    if (in.FirstClickedPoint) {
        origin = horizontal ? in.FirstClickedPoint->X : in.FirstClickedPoint->Y;
    } else if (in.Selection) {
        // Normalising puts the edges in order, so the origin is the left or top edge whichever way
        // the rectangle was dragged.
        const TRectF sel = in.Selection->normalized();
        origin = horizontal ? sel.Left : sel.Top;
        const double from = along(sel.topLeft());
        const double to = along(sel.bottomRight());
        painter.setOpacity(0.6);
        if (horizontal)
            painter.fillRect(QRectF(QPointF(from, in.Height - 10.0), QPointF(to, in.Height - 1.0)), QColor(0, 0, 255));
        else
            painter.fillRect(QRectF(QPointF(in.Width - 10.0, from), QPointF(in.Width - 1.0, to)), QColor(0, 0, 255));
    }

    // Counts back to a start that lies before the visible edge and a whole number of large
    // intervals from the origin, so counter 0 falls on full-height ticks and on the origin itself.
    // With origin 0, step 1 and large 10, an edge at 47 gives n = -47, k = -3 and a start at 30;
    // an edge at -23 gives k = 3 and a start at -30.
    const double n = std::trunc((origin - tl) / step);
    const double k = std::trunc(n / large) + 1.0;

    // The marker at the mouse or the sticky point.
    {
        QPen marker(QColor(255, 255, 0));
        marker.setWidthF(2.0);
        painter.setPen(marker);
        painter.setOpacity(1.0);
        if (horizontal)
            painter.drawLine(QPointF(in.Marker.X, 0.0), QPointF(in.Marker.X, in.CanvasHeight - 1.0));
        else
            painter.drawLine(QPointF(0.0, in.Marker.Y), QPointF(in.CanvasWidth - 1.0, in.Marker.Y));
    }

    const float base = std::min(in.Width, in.Height);
    const QFont labelFont = sizedFont(painter.font(), kRulerFontSize);
    const QFontMetricsF fm(labelFont);
    const double first = origin - large * k * step;
    // Centre and width of the last label written, used to measure the gap to the next one.
    double p = 0.0;
    double q = 0.0;
    int c = 0;
    // A zero, negative or non-finite step draws no ticks. Each value is computed from the start,
    // not summed, so rounding errors do not build up.
    for (int i = 0; i < kMaxRulerTicks && std::isfinite(step) && step > 0.0; ++i) {
        const double v = first + i * step;
        if (v > br) break;
        const float L = rulerTickLength(c, base, lf);
        const double pos = horizontal ? along({float(v), TL.Y}) : along({TL.X, float(v)});
        painter.setPen(pen);
        painter.setOpacity(0.4);
        if (horizontal)
            painter.drawLine(QPointF(pos, in.Height - 1.0), QPointF(pos, in.Height - L));
        else
            painter.drawLine(QPointF(in.Width - 1.0, pos), QPointF(in.Width - L, pos));

        const QString label = rulerTickLabel(v - origin, c, in.Grid.UnitMode, lf);
        const double width = label.isEmpty() ? 0.0 : fm.horizontalAdvance(label);
        // Labels are centred on their ticks, but never cut at the ruler's
        // ends: a "-4" half off the edge would read "4".
        const double centre = rulerLabelCentre(pos, width, horizontal ? in.Width : in.Height);
        // Labels of full-height ticks are always written; any other label
        // keeps 5 px clear of the previous label and of the next full-height one.
        // The gaps are measured between the labels' actual ends, so labels of
        // different widths never touch.
        const bool roomBefore = (centre - width / 2.0) - (p + q / 2.0) > 5.0;
        bool roomAfter = true;
        if (c != 0 && roomBefore && !label.isEmpty()) {
            // The next full-height tick: with large 10, counter 7 and v = 7, it is 10. Its label
            // is formatted with counter 0, just as it will be when the loop reaches it, so its
            // space is reserved correctly.
            const double major = v + (large - c) * step;
            const double nextMajor = horizontal ? along({float(major), TL.Y}) : along({TL.X, float(major)});
            const QString majorLabel = rulerTickLabel(major - origin, 0, in.Grid.UnitMode, lf);
            const double majorHalf = majorLabel.isEmpty() ? 0.0 : fm.horizontalAdvance(majorLabel) / 2.0;
            roomAfter = (nextMajor - majorHalf) - (centre + width / 2.0) > 5.0;
        }
        // A tick beyond either end of the ruler writes no label (one moved
        // inwards would cover the first label on the ruler).
        const bool onRuler = pos >= 0.0 && pos <= (horizontal ? in.Width : in.Height);
        if (!label.isEmpty() && onRuler && (c == 0 || (roomBefore && roomAfter))) {
            q = width;
            // The turned label takes its colour from this pen; the next pass sets the tick pen and
            // opacity again.
            painter.setPen(ink);
            // The tick's canvas point: (x, 0) or (0, y) up to the rounding of TL.
            const TPointF at = horizontal ? TPointF(float(centre), TL.Y * view.FScale.Y + view.FOffset.Y)
                                          : TPointF(TL.X * view.FScale.X + view.FOffset.X, float(centre));
            drawLabelText(painter, cache, at, label, kRulerFontSize, true, 1.0f, !horizontal);
            p = centre;
        }
        // Advances on each tick, labelled or not, to stay in step with the values.
        if (++c >= large) c = 0;
    }
    painter.restore();
}

// ---- Scale bar ---------------------------------------------------------------------------

void drawScaleBar(QPainter& painter, const TCanvasView& view, float canvasWidth, float gridTick,
                  const TGridSettings& settings, const TDrawPallet& scaleStyle) {
    TLengthFormatSettings s = settings.LengthFormat;
    s.UnitMode = settings.UnitMode;
    if (settings.UnitMode != umIN) s.MmDecimalDigits = 0;
    const TScaleBarLayout bar = layoutScaleBar(view, canvasWidth, gridTick, settings.UnitMode);
    // Leaves before the save, so the painter is untouched when no finite bar can be laid out.
    if (!std::isfinite(bar.Length) || !std::isfinite(bar.X0)) return;

    // The label without the bracketed decimal of hybrid inches ("1/2 in", not
    // "1/2 in (0.500000)"): it must fit under a bar of a quarter of the canvas.
    const QString label = QString::fromStdString(formatLength(bar.LengthMm, s, true, true));
    const QFont font = sizedFont(painter.font(), kRulerFontSize);
    const double labelWidth = QFontMetricsF(font).horizontalAdvance(label) + 4.0;
    // Centred under the bar, but never past the canvas's right edge, where
    // the side bar begins.
    QRectF labelBox(QPointF(bar.X0, 10.0), QPointF(bar.X0 + bar.Length, 25.0));
    // Widens the box for a label longer than the bar, shifting it left at the canvas edge. On a
    // canvas 200 wide, a bar from 150 to 190 with a label width of 80 would end at 210; the right
    // side is held at 198 and the left becomes 118. The left side never goes below 2.
    if (labelWidth > labelBox.width()) {
        const double right = std::min(double(canvasWidth) - 2.0, labelBox.center().x() + labelWidth / 2.0);
        labelBox = QRectF(QPointF(std::max(2.0, right - labelWidth), 10.0), QPointF(right, 25.0));
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = QColor::fromRgba(scaleStyle.getColor());
    // Half-transparent backing, 3 px wider than the bar at each end, keeps it readable over the
    // drawing.
    painter.setOpacity(0.5);
    painter.fillRect(QRectF(QPointF(bar.X0 - 3.0, 3.0), QPointF(bar.X0 + bar.Length + 3.0, double(kScaleBarBottom))),
                     settings.BlackBackground ? QColor(0, 0, 0) : QColor(255, 255, 255));
    painter.setOpacity(1.0);
    const QPen pen = strokePen(scaleStyle.getColor(), scaleStyle.FThickness, scaleStyle.FDash);
    painter.setPen(pen);
    painter.drawLine(QPointF(bar.X0, 5.0), QPointF(bar.X0, 15.0));
    painter.drawLine(QPointF(bar.X0 + bar.Length, 5.0), QPointF(bar.X0 + bar.Length, 15.0));
    painter.drawLine(QPointF(bar.X0, 10.0), QPointF(bar.X0 + bar.Length, 10.0));

    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(labelBox, Qt::AlignCenter | Qt::TextDontClip, label);
    painter.restore();
}
