// Printing at true scale: the calibration factors, the view transform that
// puts a page's printable area at the paper's margins, the white margins, the
// tile alignment marks, the 100 mm calibration scale, the painting of one
// sheet into any QPainter (a printer, a PDF writer or an image in a test) and
// the loop over the printed pages. Also the print preview's own painting of
// the page frames over its picture of the drawing. The main window's print
// command only runs the dialogs and hands its canvas painter in.
#pragma once

#include "io/uPrintLayout.h"
#include "settings/UKV_Pallet.h"
#include "canvas/uCanvasPainter.h"
#include "canvas/uCanvasView.h"

#include <QLineF>
#include <QRectF>

#include <array>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class TShapeList;

// Calibration factors (x, y) from the printed lengths of the 100 mm scales
// (the options' CalibrationX, CalibrationY): (100 / x, 100 / y) on a portrait
// page (width in device pixels smaller than height), else swapped, as the
// options measure on a portrait print. A length of 0 or less counts as 100.
TPointF getPrintScaleFactor(TPointF calibrationMm, int pageWidthPx, int pageHeightPx);

// The region the preview shows: the box of all shapes grown by 5 mm on the
// left and top and by 10 mm on the right and bottom.
TRectF printPreviewBoundary(const TShapeList& document);

// The preview's choices that printing reads.
struct TPrintSettings {
    TPointF Calibration{1.0f, 1.0f};  // getPrintScaleFactor
    float LineFactor = 1.0f;          // "Thickness: x"
    bool TilePrint = false;
    bool PrintIntoMargin = true;      // shapes may print into the paper margins
    bool RulerInside = false;         // the scale inside the printable area
    double OverlapLen = 10.0;         // tile overlap, mm
};

// The view that paints a page onto a sheet whose top-left corner is the
// device's origin: device pixels per drawing mm are the device's resolution
// (dpi / 25.4, the paper width in device pixels over its width in mm without
// rounding the pixel count) times the calibration; the page's printable
// area's top-left lands at the left and top margins.
TCanvasView printPageView(const TPrintLayout& layout, int page, TPointF calibration, double dpiX, double dpiY);

// The four white bands over the margins of a sheet of w x h device pixels.
std::array<QRectF, 4> printMarginRects(float deviceWidth, float deviceHeight, TPointF scale,
                                       const TPrintMargins& margins);

// A straight stroke in drawing millimetres.
struct TMmLine {
    TPointF A;
    TPointF B;
};

// The 100 mm calibration scale of a page: two bars of 100 mm from the corner
// its scale position names, 11 ticks on each (4 mm at 0, 50 and 100 mm, else
// 2 mm), pointing into the page. The frame starts at the page's top-left and
// is paper / calibration - margins wide and high (its far edges meet the white
// margins on the sheet), grown by 5 mm, or not grown with the ruler inside.
// None for position 4 or more.
std::vector<TMmLine> printScaleLines(const TPrintLayout& layout, int page, TPointF calibration, bool rulerInside);

// Tile alignment marks around a page rectangle (mm): crosses on each corner's
// two edges, in the middle of the overlap band, as long as the overlap
// clamped to 8 ... 16 mm.
std::vector<TMmLine> pageOverlapMarkLines(const TRectF& pageRect, double overlapLen);

// The marks in red through a view, with a stroke of the given device width.
void drawPageOverlapMarks(QPainter& painter, const TCanvasView& view, const TRectF& pageRect, double overlapLen,
                          float thickness);

// The scale sign the preview draws on a page (preview pixels): two arms of a
// third of the smaller side from the corner, each with 10 ticks of 8 px
// pointing into the page. Empty for position 4 or more.
std::vector<QLineF> previewScaleSignLines(int scalePos, const QRectF& pageRect);

// Paints the whole document on a device through a view, with the line-width
// factor of the page (the main window's canvas painter, or paperDocumentPainter).
using TDocumentPainter = std::function<void(QPainter& painter, const TCanvasView& view, float lineFactor)>;

// A document painter for paper that needs no window: white background and
// every shape through TCanvasPainter as the canvas paints while printing.
// `base` carries the preview's choices (colour, holes as dots, selected
// only); the print flags and view are set here. The arguments are referred
// to and must outlive the painter.
TDocumentPainter paperDocumentPainter(TShapeList& document, const TPalletList& palette, TCanvasPaintState base);

// One sheet: the document through the page's view, then, with tiles or
// without printing into the margins, white margins; with tiles the alignment
// marks; last the calibration scale. The painter's device is the whole sheet
// (origin at the paper's corner) at dpiX x dpiY.
void paintPrintPage(QPainter& painter, const TPrintLayout& layout, int page, const TPrintSettings& settings,
                    double dpiX, double dpiY, const TDocumentPainter& paintDocument);

// Every page marked for printing, in page order, one sheet each, on an active
// painter of a paged device (a new sheet before every printed page but the
// first). Returns the number of sheets painted. An error of the device or the
// painting propagates; the caller ends or aborts the document.
int printPages(QPainter& painter, QPagedPaintDevice& device, const TPrintLayout& layout,
               const TPrintSettings& settings, const TDocumentPainter& paintDocument);
// Whether any page is marked for printing.
bool hasPrintedPage(const TPrintLayout& layout);

// The preview's frames over its picture: each page filled and outlined in blue
// (printed) or red (skipped, with a diagonal), its scale sign and "#n".
void drawPreviewPages(QPainter& painter, const TPrintLayout& layout);
