// PDF page sizes, names and the backdrop of a rendered page.
#include "io/uPdfBackdrops.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

float pdfPageRenderDpi(QSizeF pointSize) {
    const double w = pointSize.width();
    const double h = pointSize.height();
    if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h)) return 0.0f;
    double dpi = kPdfPageDpi;
    // Rounding may add half a pixel on each side; a margin keeps the result under the caps.
    const double byArea = 72.0 * std::sqrt(double(kMaxPdfPagePixels) / (w * h)) * 0.999;
    const double bySide = 72.0 * double(kMaxPdfPageSide) / std::max(w, h) * 0.999;
    dpi = std::min({dpi, byArea, bySide});
    return static_cast<float>(dpi);
}

QSize pdfPagePixelSize(QSizeF pointSize, float dpi) {
    auto side = [dpi](double points) {
        return std::max(1, static_cast<int>(std::lround(points * double(dpi) / 72.0)));
    };
    return {side(pointSize.width()), side(pointSize.height())};
}

QString pdfBackdropBaseName(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the extension's text goes; a name without a dot stays whole.
    return dot < 0 ? name : name.left(dot + 1);
}

QString pdfPageBackdropName(const QString& baseName, int pageIndex, int pageCount) {
    return pageCount > 1 ? baseName + QString::number(pageIndex + 1) : baseName;
}

QSizeF fitPdfPageView(QSizeF pagePoints, int quarterTurns, QSizeF boxSize, double pixelsPerInch) {
    QSizeF page = (quarterTurns % 2 != 0) ? pagePoints.transposed() : pagePoints;
    page *= pixelsPerInch / 72.0;
    if (!(page.width() > 0.0) || !(page.height() > 0.0) || !(boxSize.width() > 0.0) || !(boxSize.height() > 0.0))
        return {0.0, 0.0};
    // A box relatively wider than the page is filled by height, else by width.
    const bool boxWider = boxSize.width() / page.width() > boxSize.height() / page.height();
    const double f = boxWider ? boxSize.height() / page.height() : boxSize.width() / page.width();
    return page * f;
}

std::unique_ptr<TBackdrop> makePdfPageBackdrop(QImage page, float dpi, const QString& name, float rightmostEdge) {
    auto backdrop = std::make_unique<TBackdrop>();
    backdrop->FBitmap = std::move(page);
    backdrop->FFullPath = name;
    backdrop->FLeftTop = TPointF(rightmostEdge > 0.0f ? rightmostEdge + 10.0f : rightmostEdge, 0.0f);
    backdrop->setDPI(dpi);
    backdrop->FAngle = 0.0f;
    backdrop->FRotationCenter = TPointF(backdrop->FWidth / 2.0f, backdrop->FHeight / 2.0f);
    backdrop->addCurrentStateToUndo();
    return backdrop;
}
