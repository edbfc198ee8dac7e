// The printer pages laid over the drawing, as the print preview edits them:
// paper and margins from the page setup, the preview's scale and resolution,
// each page's place in preview pixels and in drawing millimetres, tiles,
// adding, removing, dragging and switching pages, and the corner of each
// page's calibration scale. The pages themselves are the document's three
// print lists (FPrintOffset, FPrintTarget, FPrintScalePos); the preview dialog
// keeps one TPrintLayout, hands it the values of its controls and only paints.
//
// A page's offset is its top-left corner in millimetres of the drawing, so a
// page stays over the part of the pattern it was laid on whatever the size
// of the preview or the drawing. A document whose only page lies at (0, 0)
// (what a new document and a file without pages have) has not had its pages
// laid: that page lies at the top-left of the region shown, until a drag, a
// new page or tiling writes its place.
#pragma once

#include "canvas/uCanvasView.h"
#include "platform/TPointF.h"

#include <QString>

#include <functional>
#include <vector>

class QPageLayout;
class TShapeList;

// Margins in whole millimetres.
struct TPrintMargins {
    int Left = 15;
    int Top = 15;
    int Right = 15;
    int Bottom = 15;
};

// What a page-setup dialog reports, in the units such dialogs use: the paper
// in thousandths and the margins in hundredths of a millimetre.
struct TPageSetupValues {
    int PaperWidth = 297000;
    int PaperHeight = 210000;
    int MarginLeft = 1500;
    int MarginTop = 1500;
    int MarginRight = 1500;
    int MarginBottom = 1500;
    bool operator==(const TPageSetupValues&) const = default;
};
// The paper (as oriented) and margins of a Qt page layout in those units,
// each rounded to the nearest unit.
TPageSetupValues pageSetupValuesOf(const QPageLayout& layout);

// The page setup's search for the resolution the preview reports: the first
// one whose x resolution is at least 300 dpi; when none is, the last one
// listed, while the index shown is the count. Index -1 for an empty list.
struct TPageSetupResolution {
    int Index = -1;       // the resolution made active
    int ShownIndex = -1;  // the index the status line names
};
TPageSetupResolution choosePageSetupResolution(const std::vector<TPointF>& resolutions);
// The print job's choice: the resolution with the smallest |300 - x| x |300 - y|,
// the first on a tie; -1 for an empty list.
int choosePrintResolution(const std::vector<TPointF>& resolutions);
// "Active DPI[index of last]=x, y; Printer=[width, height]" for the status line.
QString activeDpiText(int shownIndex, int count, TPointF dpi, int pageWidthPx, int pageHeightPx);

class TPrintLayout {
public:
    enum class TMouseButton { Left, Right, Other };

    // The document whose pages are edited; pages are not touched without one.
    TShapeList* FProject = nullptr;

    // Values of the preview's controls that the layout reads.
    bool FTilePrint = false;
    double FTileX = 2.0;            // "# of horizontal tiles" (1 ... 20)
    double FTileOverlapLen = 10.0;  // "Overlap length (mm)" (0 ... 20)

    // Runs whenever the pages change (the window marks the document changed);
    // without it the document's changed flag is set.
    std::function<void()> OnChanged;

    float FDPI = 0.0f;             // preview pixels per inch of paper; 0 until a page setup
    int FPrintAreaWidth = 0;       // printable width, whole mm
    TRectF FBoundary;              // the drawing region shown, mm
    TPointF FDPIxy;                // printer resolution in use
    TRectF FPrintAreaRect;         // one page's printable area in preview pixels, at (0, 0)
    TPrintMargins FMargin;
    float FPageWidth = 297.0f;     // paper, mm
    float FPageHeight = 210.0f;
    TPointF FCalibrationRatio;     // calibration factors (x, y) of the print job

    // A page drag.
    TPointF FOrgOffset;     // the moved page's offset (mm) at the press
    TPointF FMouseDownPos;  // preview pixels
    bool FIsMouseDown = false;
    int FDraggingPageIdx = -1;

    // ---- Page setup and layout ------------------------------------------------------

    // Takes paper and margins (whole mm, hundredths cut off), the printable
    // width and a provisional resolution that fits the printable area into a
    // surface of the given pixels. Returns whether the paper is landscape
    // (wider than high), which the printer's orientation follows.
    bool applyPageSetup(const TPageSetupValues& values, float surfaceWidth, float surfaceHeight);
    // Fits the boundary (at least the paper) into the surface above two tool
    // panels of the given heights: the preview scale, FDPI and the printable
    // area in preview pixels, then the tiles. False (nothing done) before a
    // page setup or without a document.
    bool layout(float surfaceWidth, float surfaceHeight, float panelHeight1 = 0.0f, float panelHeight2 = 0.0f);
    // The view that draws the boundary's top-left at the surface's origin at
    // the preview scale.
    TCanvasView previewView() const;
    float previewScale() const { return FPreviewScale; }

    // ---- Pages ----------------------------------------------------------------------------

    // The number of pages (the shortest of the three lists; 0 without a document).
    int pageCount() const;
    // A page's top-left in drawing mm: its offset, or the boundary's top-left
    // while the pages have not been laid.
    TPointF getOffsetRealPt(int page) const;
    // Whether the pages are still the unlaid page of a new document.
    bool pagesUnlaid() const;
    // One page's printable area in drawing mm (the paper less the margins,
    // smaller when the calibration enlarges the print).
    TPointF pageSizeMm() const;
    // The region shown grown to every laid page, so that no page lies out of reach.
    void includePagesInBoundary();
    // A page's printable area in drawing mm (the calibration makes it smaller
    // when it enlarges the print). Empty before the first layout.
    TRectF getPrintPageRect(int page) const;
    // A page's printable area in preview pixels.
    TRectF pageRectPx(int page) const;
    // The page under a point in preview pixels, the last page first; -1 for none.
    int findTileAt(float x, float y) const;

    // Tiles: pages after the first in rows of getNumTileX, each step the
    // printable size less the overlap. Only while tiling.
    void resetTile();
    int getNumTileX() const;
    void getTileColRow(int page, int& col, int& row) const;
    bool isEdgeTop(int page) const;
    bool isEdgeLeft(int page) const;
    bool isEdgeBottom(int page) const;
    bool isEdgeRight(int page) const;

    // A new printed page right of the last one, wrapping below the first page
    // when it would start right of the boundary.
    void addPage();
    // Removes the last page; false (nothing done) when only one is left.
    // When no page keeps a scale, the last one gets the bottom-right scale.
    bool removePage();
    bool canRemovePage() const { return pageCount() >= 2; }
    // Next scale corner: 0 -> 1 -> 2 -> 3 -> 4 (none) -> 0, skipping "none"
    // when no other page has a scale.
    void cyclePageState(int page);
    void togglePageTarget(int page);

    // The mouse on the preview (preview pixels). Each returns whether the
    // preview must repaint.
    bool mouseDown(TMouseButton button, TPointF point);
    bool mouseMove(TPointF point);
    bool mouseUp(TMouseButton button, TPointF point);

private:
    void markChanged();
    // Writes the unlaid page's place before a page moves or is added.
    void layPages();
    // Drawing mm to preview pixels and back (lengths).
    float toPx(float mm) const { return mm * FPreviewScale; }
    float toMm(float px) const { return FPreviewScale > 0.0f ? px / FPreviewScale : 0.0f; }
    bool anyOtherPageWithScale(int page) const;
    float FPreviewScale = 0.0f;
};
