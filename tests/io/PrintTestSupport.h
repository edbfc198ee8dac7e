// Helpers of the printing tests: a document with lines of known length, the
// layout of an A4 portrait page, runs of dark pixels to measure printed
// lengths, and poppler-utils (pdfinfo, pdftoppm, pdfimages) to read the PDF
// files printed through QPrinter. Tests that need a tool skip when it is absent.
#pragma once

#include "io/uPrintLayout.h"
#include "model/UKorvel_document.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>

namespace printtest {

// Pixels per millimetre of a device of this many dots per inch.
inline double pxPerMm(double dpi) { return dpi / 25.4; }

// A line of palette entry 2 (black on paper), 2 units thick.
inline TKV_Path* addLine(TShapeList& doc, TPointF a, TPointF b, int palette = 2, TAlphaColor colour = 0xFFFFFFFFu,
                         float thickness = 2.0f) {
    auto s = std::make_unique<TKV_Path>(palette, colour, thickness, TStrokeDash::Solid, doc.getNextID());
    s->drawLinePath(a, b);
    TKV_Path* raw = s.get();
    doc.add(std::move(s), 0);
    return raw;
}

// The layout of one A4 portrait page, 15 mm margins, over the boundary, laid
// out at 2 preview px per mm. Calibration factors (1, 1) unless given.
inline void setUpA4Portrait(TPrintLayout& layout, TShapeList& doc, const TRectF& boundary,
                            TPointF calibration = {1.0f, 1.0f}) {
    layout.FProject = &doc;
    layout.FBoundary = boundary;
    layout.FCalibrationRatio = calibration;
    layout.applyPageSetup({210000, 297000, 1500, 1500, 1500, 1500}, 420, 594);
    const float w = std::max(boundary.width(), 210.0f) * 2.0f;
    const float h = std::max(boundary.height(), 297.0f) * 2.0f;
    layout.layout(w, h);
}

inline bool isDark(QRgb p) { return qGray(p) < 128; }

// The longest run of dark pixels in one row (x from, to).
inline int rowRun(const QImage& img, int y, int x0 = 0, int x1 = -1) {
    if (x1 < 0) x1 = img.width() - 1;
    int best = 0, run = 0;
    for (int x = x0; x <= x1; ++x) {
        run = isDark(img.pixel(x, y)) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}
inline int colRun(const QImage& img, int x, int y0 = 0, int y1 = -1) {
    if (y1 < 0) y1 = img.height() - 1;
    int best = 0, run = 0;
    for (int y = y0; y <= y1; ++y) {
        run = isDark(img.pixel(x, y)) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}
// The longest row run among rows y0 ... y1.
inline int longestRowRun(const QImage& img, int y0, int y1) {
    int best = 0;
    for (int y = std::max(0, y0); y <= std::min(img.height() - 1, y1); ++y) best = std::max(best, rowRun(img, y));
    return best;
}
inline int longestColRun(const QImage& img, int x0, int x1, int y0 = 0, int y1 = -1) {
    int best = 0;
    for (int x = std::max(0, x0); x <= std::min(img.width() - 1, x1); ++x) best = std::max(best, colRun(img, x, y0, y1));
    return best;
}
// Whether any pixel of the rectangle is not white.
inline bool anyInk(const QImage& img, int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y <= std::min(img.height() - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(img.width() - 1, x1); ++x)
            if (qGray(img.pixel(x, y)) < 250) return true;
    return false;
}

// With KORVEL_SCREENSHOT_DIR set, writes the picture there for a person to look at.
inline bool saveIfAsked(const QImage& image, const char* name) {
    const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty()) return true;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    return image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}

// ---- poppler-utils ---------------------------------------------------------------------

inline QString tool(const char* name) {
    const QString path = QStringLiteral("/usr/bin/") + QString::fromLatin1(name);
    return QFileInfo::exists(path) ? path : QString();
}

// The tool's standard output; none when it failed.
inline std::optional<QString> runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The value of one "Key: value" line of pdfinfo.
inline QString pdfinfoField(const QString& info, const QString& key) {
    for (const QString& line : info.split('\n'))
        if (line.startsWith(key + QLatin1Char(':'))) return line.mid(key.size() + 1).trimmed();
    return {};
}

// The first page rendered in grey at the resolution; null when it failed.
inline QImage renderPdfPage(const QString& pdf, int dpi, int page = 1) {
    const QString prefix = pdf + QStringLiteral(".render");
    if (!runTool(tool("pdftoppm"), {"-r", QString::number(dpi), "-gray", "-f", QString::number(page), "-l",
                                    QString::number(page), "-singlefile", pdf, prefix}))
        return {};
    return QImage(prefix + QStringLiteral(".pgm"));
}

} // namespace printtest
