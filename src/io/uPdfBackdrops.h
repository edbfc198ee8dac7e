// PDF pages as backdrops, the part that needs no PDF library: the pixel size
// a page is rendered at (300 dpi, held below a size cap), the names the pages
// are listed under, which pages the picker ticks in advance, the fit of the
// page view in its scroll box, and the backdrop made from a rendered page.
// The page picker (fPDFViewer) opens the document and renders the pages.
#pragma once

#include "io/UKV_Backdrop.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>

// The resolution pages are rendered at.
inline constexpr float kPdfPageDpi = 300.0f;
// A rendered page holds at most this many pixels (256 MiB at 4 bytes each)
// and at most this many on a side (what a painter can draw into); a larger
// page is rendered at a lower resolution and keeps its paper size.
inline constexpr std::int64_t kMaxPdfPagePixels = 64LL * 1024 * 1024;
inline constexpr int kMaxPdfPageSide = 32000;

// The resolution a page of that size in points is rendered at: kPdfPageDpi,
// or less when the page would break the caps. 0 for a page without area.
float pdfPageRenderDpi(QSizeF pointSize);
// The page's pixels at that resolution: round(points × dpi / 72), each side at least 1.
QSize pdfPagePixelSize(QSizeF pointSize, float dpi);

// The base name of the file's pages: the file-name part with the text of its
// extension removed and the dot kept ("plan.pdf" gives "plan.").
QString pdfBackdropBaseName(const QString& fileName);
// A page's name: the base name, followed by the 1-based page number when the
// document has more than one page.
QString pdfPageBackdropName(const QString& baseName, int pageIndex, int pageCount);
// The picker ticks every page in advance only for documents of fewer than 3 pages.
inline bool pdfPagesCheckedInAdvance(int pageCount) { return pageCount < 3; }

// The page view's size that shows the whole page (points; rotated by a
// quarter or three-quarter turn when quarterTurns is odd) inside a box of
// boxSize pixels, at pixelsPerInch.
QSizeF fitPdfPageView(QSizeF pagePoints, int quarterTurns, QSizeF boxSize, double pixelsPerInch);

// A backdrop of a rendered page, not yet in any list: its picture, the
// resolution it was rendered at (so it measures the page's paper size),
// angle 0, pivot at its centre, placed 10 mm right of the rightmost edge of
// the backdrops already there (at x = 0 when that edge is 0; see
// getRightmostBackdropEdge), y = 0, its first placement recorded.
std::unique_ptr<TBackdrop> makePdfPageBackdrop(QImage page, float dpi, const QString& name, float rightmostEdge);
