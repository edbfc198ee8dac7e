/*
 * Turns a page layout into painted sheets. The print loop walks the marked pages and, for each,
 * builds a view from drawing millimetres to device pixels, lets the supplied document painter draw
 * through it, then covers the margins and adds tile marks and the calibration scale on top. Marks
 * and scale are first computed as plain lines in drawing millimetres and mapped through that same
 * view, so they stay in register with the shapes. The preview overlay is a separate path that
 * works in preview pixels and reads the same per-page print flags and scale positions from the
 * layout's project.
 */
#include "io/uPrintJob.h"

#include "geometry/UPathConnection.h"
#include "model/UKorvel_document.h"

#include <QColor>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Packed as alpha, red, green, blue, the order QColor::fromRgba reads in the preview: 0xFF0000FF
// is opaque blue. The alpha stays full because the preview sets its translucency with the
// painter's opacity.
constexpr TAlphaColor kPrintedPageColor = 0xFF0000FFu;
constexpr TAlphaColor kSkippedPageColor = 0xFFFF0000u;
constexpr TAlphaColor kScaleSignColor = 0xFFFF0000u;
constexpr TAlphaColor kOverlapMarkColor = 0xFFFF0000u;

// Zero, negative and NaN lengths all fail the comparison and become 100, so the caller's 100 /
// length gives a neutral factor of 1.
float usableCalibration(float lengthMm) { return lengthMm > 0.0f ? lengthMm : 100.0f; }

// Drawing mm to device pixels in double precision, as the shapes are mapped.
QPointF toDevice(const TCanvasView& view, TPointF p) {
    return {double(p.X) * view.FScale.X + view.FOffset.X, double(p.Y) * view.FScale.Y + view.FOffset.Y};
}

} // namespace

TPointF getPrintScaleFactor(TPointF calibrationMm, int pageWidthPx, int pageHeightPx) {
    // A scale that measured short needs enlarging: 98 mm gives 100 / 98 = 1.0204, while 102 mm
    // gives 0.9804.
    const float x = 100.0f / usableCalibration(calibrationMm.X);
    const float y = 100.0f / usableCalibration(calibrationMm.Y);
    // The options are measured on a portrait print; a landscape sheet turns
    // the printer's horizontal error into the drawing's vertical one.
    if (pageWidthPx < pageHeightPx) return {x, y};
    // A square page also lands here and gets the swapped factors.
    return {y, x};
}

TRectF printPreviewBoundary(const TShapeList& document) {
    const TRectF box = calcBoundaryOfShapes(document.shapes());
    return {box.Left - 5.0f, box.Top - 5.0f, box.Right + 10.0f, box.Bottom + 10.0f};
}

TCanvasView printPageView(const TPrintLayout& layout, int page, TPointF calibration, double dpiX, double dpiY) {
    TCanvasView view;
    view.FScale = {float(dpiX / 25.4 * calibration.X), float(dpiY / 25.4 * calibration.Y)};
    const TPointF P = layout.getOffsetRealPt(page);
    const TPointF margin{float(layout.FMargin.Left), float(layout.FMargin.Top)};
    // The drawing point that falls on the paper's corner. Negating it in the offset puts P at the
    // margin: with P.X = 200, a 10 mm margin and 20 px per mm, the offset is -3800 and P maps to
    // 4000 - 3800 = 200 px, which is 10 mm.
    const TPointF d = P - margin;
    view.FOffset = {-d.X * view.FScale.X, -d.Y * view.FScale.Y};
    return view;
}

// The margins are scaled with the view's calibrated scale, so the inner edges of the top and left
// bands meet the printable area's corner as printPageView places it. The bands overlap in the
// sheet's corners, which does not show because they are filled with one opaque colour.
std::array<QRectF, 4> printMarginRects(float w, float h, TPointF scale, const TPrintMargins& m) {
    const double W = w;
    const double H = h;
    const double top = m.Top * double(scale.Y);
    const double bottom = m.Bottom * double(scale.Y);
    const double left = m.Left * double(scale.X);
    const double right = m.Right * double(scale.X);
    return {QRectF(QPointF(0, 0), QPointF(W, top)), QRectF(QPointF(0, H - bottom), QPointF(W, H)),
            QRectF(QPointF(0, 0), QPointF(left, H)), QRectF(QPointF(W - right, 0), QPointF(W, H))};
}

std::vector<TMmLine> printScaleLines(const TPrintLayout& layout, int page, TPointF calibration, bool rulerInside) {
    std::vector<TMmLine> lines;
    if (!layout.FProject || page < 0 || page >= layout.pageCount()) return lines;
    const int pos = layout.FProject->FPrintScalePos[size_t(page)];
    if (pos < 0 || pos >= 4) return lines;
    const float cx = calibration.X > 0.0f ? calibration.X : 1.0f;
    const float cy = calibration.Y > 0.0f ? calibration.Y : 1.0f;
    const TPrintMargins& m = layout.FMargin;
    const TPointF P = layout.getOffsetRealPt(page);
    // Calibration stretches the drawing on paper, so fewer drawing millimetres fit. A 210 mm sheet
    // with cx = 1.05 and margins of 10 holds 200 - 20 = 180; printed, 180 and both margins come to
    // 200 x 1.05 = 210 mm again.
    const float w = layout.FPageWidth / cx - float(m.Left) - float(m.Right);
    const float h = layout.FPageHeight / cy - float(m.Top) - float(m.Bottom);
    const float grow = rulerInside ? 0.0f : 5.0f;
    const TPointF TL = P - TPointF(grow, grow);
    const TPointF BR = P + TPointF(w, h) + TPointF(grow, grow);
    TPointF C;
    // Directions from the corner into the page, 1 or -1 on each axis. One pair of loops then
    // serves all four corners: u steers the horizontal bar and the vertical bar's ticks, v the
    // other two.
    float u = 0.0f, v = 0.0f;
    switch (pos) {
    case 0: C = BR; u = -1.0f; v = -1.0f; break;
    case 1: C = {TL.X, BR.Y}; u = 1.0f; v = -1.0f; break;
    case 2: C = TL; u = 1.0f; v = 1.0f; break;
    default: C = {BR.X, TL.Y}; u = -1.0f; v = 1.0f; break;
    }
    lines.push_back({C, C + TPointF(100.0f * u, 0.0f)});
    for (int k = 0; k <= 10; ++k) {
        const float len = (k == 0 || k == 5 || k == 10) ? 4.0f : 2.0f;
        const TPointF at = C + TPointF(10.0f * u * float(k), 0.0f);
        lines.push_back({at, {at.X, C.Y + v * len}});
    }
    lines.push_back({C, C + TPointF(0.0f, 100.0f * v)});
    for (int k = 0; k <= 10; ++k) {
        const float len = (k == 0 || k == 5 || k == 10) ? 4.0f : 2.0f;
        const TPointF at = C + TPointF(0.0f, 10.0f * v * float(k));
        lines.push_back({at, {C.X + u * len, at.Y}});
    }
    return lines;
}

std::vector<TMmLine> pageOverlapMarkLines(const TRectF& r, double overlapLen) {
    const float half = float(overlapLen / 2.0);
    // The reach to each side of the page edge, so a stroke is twice this long. An overlap of 10
    // gives half = 5 and strokes of 20 mm; an overlap of 4 gives half = 2 but still a reach of 8.
    const float len = float(std::clamp(overlapLen, 8.0, 16.0));
    const float L = r.Left, T = r.Top, Rt = r.Right, B = r.Bottom;
    // Horizontal strokes across the left and right edges come first, then vertical ones across the
    // top and bottom; they cross at (L + half, T + half) and its mirror points. When the next page
    // starts overlapLen before this one's right edge, its L + half equals this page's Rt - half,
    // so the marks of both sheets coincide.
    return {
        {{L - len, T + half}, {L + len, T + half}},   {{Rt - len, T + half}, {Rt + len, T + half}},
        {{L - len, B - half}, {L + len, B - half}},   {{Rt - len, B - half}, {Rt + len, B - half}},
        {{L + half, T - len}, {L + half, T + len}},   {{L + half, B - len}, {L + half, B + len}},
        {{Rt - half, T - len}, {Rt - half, T + len}}, {{Rt - half, B - len}, {Rt - half, B + len}},
    };
}

void drawPageOverlapMarks(QPainter& painter, const TCanvasView& view, const TRectF& pageRect, double overlapLen,
                          float thickness) {
    const QPen pen = strokePen(kOverlapMarkColor, thickness, TStrokeDash::Solid);
    if (pen.style() == Qt::NoPen) return;
    painter.save();
    painter.setOpacity(1.0);
    painter.setPen(pen);
    for (const TMmLine& l : pageOverlapMarkLines(pageRect, overlapLen))
        painter.drawLine(toDevice(view, l.A), toDevice(view, l.B));
    painter.restore();
}

std::vector<QLineF> previewScaleSignLines(int scalePos, const QRectF& r) {
    std::vector<QLineF> lines;
    if (scalePos < 0 || scalePos >= 4) return lines;
    const double L = std::min(r.width(), r.height()) / 3.0;
    QPointF C;
    double u = 0.0, v = 0.0;
    switch (scalePos) {
    case 0: C = r.bottomRight(); u = -1.0; v = -1.0; break;
    case 1: C = r.bottomLeft(); u = 1.0; v = -1.0; break;
    case 2: C = r.topLeft(); u = 1.0; v = 1.0; break;
    default: C = r.topRight(); u = -1.0; v = 1.0; break;
    }
    lines.emplace_back(C, C + QPointF(u * L, 0.0));
    lines.emplace_back(C, C + QPointF(0.0, v * L));
    constexpr double kTick = 8.0;
    // Ten ticks on each arm, from its far end towards the corner.
    for (int k = 0; k < 10; ++k) {
        // Runs from L down to L / 10 and never reaches 0, so the corner itself gets no tick. A 600
        // x 900 page has L = 200 and ticks at 200, 180 and so on to 20.
        const double d = L - L * k / 10.0;
        const QPointF onX = C + QPointF(u * d, 0.0);
        lines.emplace_back(onX, onX + QPointF(0.0, v * kTick));
        const QPointF onY = C + QPointF(0.0, v * d);
        lines.emplace_back(onY, onY + QPointF(u * kTick, 0.0));
    }
    return lines;
}

TDocumentPainter paperDocumentPainter(TShapeList& document, const TPalletList& palette, TCanvasPaintState base) {
    return [&document, &palette, base](QPainter& painter, const TCanvasView& view, float lineFactor) {
        // A fresh copy for each sheet, so the view and line factor set for one page never carry
        // over into `base`.
        TCanvasPaintState state = base;
        state.View = view;
        state.IsPrinting = true;
        state.IsPrintPreviewing = false;
        state.PrintLineFactor = lineFactor;
        const float w = painter.device() ? float(painter.device()->width()) : 0.0f;
        const float h = painter.device() ? float(painter.device()->height()) : 0.0f;
        state.CanvasWidth = w;
        state.CanvasHeight = h;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.fillRect(QRectF(0, 0, w, h), Qt::white);
        TCanvasPainter shapes;
        shapes.setContext(state, palette, &document);
        shapes.paintShapes(painter);
    };
}

void paintPrintPage(QPainter& painter, const TPrintLayout& layout, int page, const TPrintSettings& settings,
                    double dpiX, double dpiY, const TDocumentPainter& paintDocument) {
    const TCanvasView view = printPageView(layout, page, settings.Calibration, dpiX, dpiY);
    // The document painter may change hints, pens or transforms; saving around it keeps the
    // margins, marks and scale below independent of what it leaves behind.
    painter.save();
    if (paintDocument) paintDocument(painter, view, settings.LineFactor);
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(1.0);
    // Tiling whitens the margins even when printing into them is allowed. This must follow the
    // document, whose shapes may reach into the margins, and precede the marks and scale, which
    // may lie there too.
    if (settings.TilePrint || !settings.PrintIntoMargin) {
        const float W = painter.device() ? float(painter.device()->width()) : 0.0f;
        const float H = painter.device() ? float(painter.device()->height()) : 0.0f;
        for (const QRectF& band : printMarginRects(W, H, view.FScale, layout.FMargin))
            painter.fillRect(band, Qt::white);
    }
    if (settings.TilePrint)
        drawPageOverlapMarks(painter, view, layout.getPrintPageRect(page), settings.OverlapLen, settings.LineFactor);

    QPen pen(Qt::black);
    // Three times the thickness handed to the tile marks.
    pen.setWidthF(double(settings.LineFactor) * 3.0);
    // Flat caps end each stroke exactly at its end points. Qt's default square cap would lengthen
    // the bars by half the pen width at each end and spoil the length to be measured.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (const TMmLine& l : printScaleLines(layout, page, settings.Calibration, settings.RulerInside))
        painter.drawLine(toDevice(view, l.A), toDevice(view, l.B));
    painter.restore();
}

bool hasPrintedPage(const TPrintLayout& layout) {
    for (int i = 0; i < layout.pageCount(); ++i)
        if (layout.FProject->FPrintTarget[size_t(i)]) return true;
    return false;
}

int printPages(QPainter& painter, QPagedPaintDevice& device, const TPrintLayout& layout,
               const TPrintSettings& settings, const TDocumentPainter& paintDocument) {
    // Both the result and the sign that a sheet is already in use. With only pages 2 and 3 marked,
    // page 2 goes onto the sheet the device opened with, page 3 asks for a new one, and 2 is
    // returned.
    int printed = 0;
    for (int i = 0; i < layout.pageCount(); ++i) {
        if (!layout.FProject->FPrintTarget[size_t(i)]) continue;
        // A skipped first page leaves no blank sheet behind.
        if (printed > 0 && !device.newPage()) throw std::runtime_error("The printer could not start a new page.");
        paintPrintPage(painter, layout, i, settings, device.logicalDpiX(), device.logicalDpiY(), paintDocument);
        ++printed;
    }
    return printed;
}

void drawPreviewPages(QPainter& painter, const TPrintLayout& layout) {
    if (!layout.FProject) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = painter.font();
    font.setPointSizeF(40.0);
    for (int i = 0; i < layout.pageCount(); ++i) {
        const bool printed = layout.FProject->FPrintTarget[size_t(i)];
        const QColor colour = QColor::fromRgba(printed ? kPrintedPageColor : kSkippedPageColor);
        const TRectF r = layout.pageRectPx(i);
        const QRectF rect(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom));
        // Without a positive resolution the pixel rectangle is not used and the page is left
        // undrawn.
        if (!(layout.FDPI > 0.0f)) continue;
        QPen pen(colour);
        pen.setWidthF(1.0);
        // Opacity is set anew before each layer, since the previous page leaves it at 0.8 or 0.5.
        // The faint fill keeps the drawing underneath visible.
        painter.setOpacity(0.2);
        painter.fillRect(rect, colour);
        painter.setOpacity(0.5);
        painter.setPen(pen);
        // Without this, drawRect would also fill the page with whatever brush the caller left set.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);

        QPen sign(QColor::fromRgba(kScaleSignColor));
        sign.setWidthF(2.0);
        painter.setOpacity(1.0);
        painter.setPen(sign);
        for (const QLineF& l : previewScaleSignLines(layout.FProject->FPrintScalePos[size_t(i)], rect))
            painter.drawLine(l);

        painter.setOpacity(0.8);
        painter.setPen(colour);
        painter.setFont(font);
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("#%1").arg(i + 1));
        if (!printed) {
            painter.setOpacity(0.5);
            painter.setPen(pen);
            painter.drawLine(rect.topLeft(), rect.bottomRight());
        }
    }
    painter.restore();
}
