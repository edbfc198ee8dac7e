/*
 * Turns page-setup values into page sizes, fits them into the preview surface and edits the
 * document's print pages by mouse or command. applyPageSetup has to run first, because layout
 * refuses to work until it has set FDPI; layout then derives the preview scale that pixel
 * rectangles, hit tests and drags share. Page places are stored in drawing millimetres and
 * converted relative to FBoundary, so a changed boundary or surface needs a new layout but no
 * rewritten offsets. While tiling, the first page is the anchor and resetTile recomputes the
 * others from it after a layout, a drag or an added page.
 */
#include "io/uPrintLayout.h"

#include "model/UKorvel_document.h"
#include "platform/NumberText.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A factor of 0 (not yet set by the print job) or less counts as none.
float usableFactor(float f) { return f > 0.0f ? f : 1.0f; }

int roundToInt(double v) { return static_cast<int>(rounding::roundTiesToEven(v)); }

} // namespace

TPageSetupValues pageSetupValuesOf(const QPageLayout& layout) {
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    TPageSetupValues v;
    // Paper is scaled by 1000 and margins by 100, so 297 mm becomes 297000 but a 15 mm margin
    // becomes 1500. Rounding keeps a width of 209.9999 mm from ending up as 209999.
    v.PaperWidth = int(std::lround(paper.width() * 1000.0));
    v.PaperHeight = int(std::lround(paper.height() * 1000.0));
    v.MarginLeft = int(std::lround(m.left() * 100.0));
    v.MarginTop = int(std::lround(m.top() * 100.0));
    v.MarginRight = int(std::lround(m.right() * 100.0));
    v.MarginBottom = int(std::lround(m.bottom() * 100.0));
    return v;
}

TPageSetupResolution choosePageSetupResolution(const std::vector<TPointF>& resolutions) {
    TPageSetupResolution r;
    const int n = int(resolutions.size());
    if (n == 0) return r;
    for (int i = 0; i < n; ++i) {
        // List order decides, not closeness to 300: {1200, 300} gives index 0.
        if (resolutions[size_t(i)].X >= 300.0f) {
            r.Index = i;
            r.ShownIndex = i;
            return r;
        }
    }
    r.Index = n - 1;
    // One past the end, so this value is for display and must not index the list. Two entries of
    // 150 and 203 dpi give Index 1 and ShownIndex 2.
    r.ShownIndex = n;
    return r;
}

int choosePrintResolution(const std::vector<TPointF>& resolutions) {
    int best = -1;
    double bestCost = 0.0;
    for (size_t i = 0; i < resolutions.size(); ++i) {
        const double cost =
            std::fabs(300.0 - resolutions[i].X) * std::fabs(300.0 - resolutions[i].Y);
        // The first entry is taken whatever its cost, so the initial bestCost is never compared.
        // 600 x 600 costs 90000 and 200 x 200 costs 10000, so the latter wins.
        if (best < 0 || cost < bestCost) {
            best = int(i);
            bestCost = cost;
        }
    }
    return best;
}

QString activeDpiText(int shownIndex, int count, TPointF dpi, int pageWidthPx, int pageHeightPx) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "Active DPI[%d of %d]=%.2f, %.2f; Printer=[%d, %d]", shownIndex, count - 1,
                  double(dpi.X), double(dpi.Y), pageWidthPx, pageHeightPx);
    return QString::fromLatin1(buf);
}

// ---- Page setup and layout ------------------------------------------------------------------

bool TPrintLayout::applyPageSetup(const TPageSetupValues& v, float surfaceWidth, float surfaceHeight) {
    // Integer division: 10.99 mm of margin is 10 mm.
    FMargin = {v.MarginLeft / 100, v.MarginTop / 100, v.MarginRight / 100, v.MarginBottom / 100};
    FPageWidth = float(v.PaperWidth) / 1000.0f;
    FPageHeight = float(v.PaperHeight) / 1000.0f;
    // With the default paper and margins this is 297 - 15 - 15 = 267 mm, and the height below is
    // 210 - 15 - 15 = 180 mm.
    FPrintAreaWidth = roundToInt(double(FPageWidth) - FMargin.Left - FMargin.Right);
    const int printAreaHeight = roundToInt(double(FPageHeight) - FMargin.Top - FMargin.Bottom);
    // Margins wider than the paper leave no area; a millimetre keeps the division sound.
    const double w = std::max(1, FPrintAreaWidth);
    const double h = std::max(1, printAreaHeight);
    // The larger ratio is kept: an 800 x 600 surface over 267 x 180 mm gives about 76.1 and 84.7,
    // so 84.7. A nonzero result is what lets layout run, and layout then replaces it.
    FDPI = float(std::max(double(surfaceWidth) / (w / 25.4), double(surfaceHeight) / (h / 25.4)));
    return FPageWidth > FPageHeight;
}

bool TPrintLayout::layout(float surfaceWidth, float surfaceHeight, float panelHeight1, float panelHeight2) {
    if (FDPI == 0.0f || !FProject) return false;
    // Written as negated comparisons so that a NaN size is refused too, before the divisions
    // below.
    if (!(surfaceWidth > 0.0f) || !(surfaceHeight > 0.0f)) return false;
    const double W = std::max(double(FBoundary.width()), double(FPageWidth));
    const double H = std::max(double(FBoundary.height()), double(FPageHeight));
    // The tighter axis sets the scale. With no panels, 297 x 210 mm on 594 x 840 pixels gives
    // ratios 0.5 and 0.25, so s is 2 pixels per mm and FDPI becomes 50.8.
    const double s = 1.0 / std::max(W / surfaceWidth, (H + panelHeight1 + panelHeight2) / surfaceHeight);
    FPreviewScale = float(s);
    FDPI = float(25.4 * s);
    const TPointF cal{usableFactor(FCalibrationRatio.X), usableFactor(FCalibrationRatio.Y)};
    FPrintAreaRect = TRectF(0.0f, 0.0f,
                            float((double(FPageWidth) - FMargin.Left - FMargin.Right) / 25.4 * FDPI / cal.X),
                            float((double(FPageHeight) - FMargin.Top - FMargin.Bottom) / 25.4 * FDPI / cal.Y));
    // Needs the current margins and calibration. If they move a tile, a mere layout reports the
    // document as changed.
    resetTile();
    return true;
}

TCanvasView TPrintLayout::previewView() const {
    TCanvasView v;
    v.FScale = {FPreviewScale, FPreviewScale};
    // Cancels the boundary's corner: with Left = -20 and scale 2 the offset is 40, so x = -20
    // lands on pixel 0. pageRectPx uses the same mapping, and the two must stay in step.
    v.FOffset = {-FBoundary.Left * FPreviewScale, -FBoundary.Top * FPreviewScale};
    return v;
}

// ---- Pages --------------------------------------------------------------------------------------

int TPrintLayout::pageCount() const {
    if (!FProject) return 0;
    // Taking the shortest list means that an index below this count is valid in all three, which
    // the page methods rely on.
    return int(std::min({FProject->FPrintOffset.size(), FProject->FPrintTarget.size(),
                         FProject->FPrintScalePos.size()}));
}

bool TPrintLayout::pagesUnlaid() const {
    return pageCount() == 1 && FProject->FPrintOffset[0].identicalTo(TPointF(0.0f, 0.0f));
}

TPointF TPrintLayout::getOffsetRealPt(int page) const {
    // An index out of range is no error here; it yields the same corner as an unlaid page.
    if (!FProject || page < 0 || page >= pageCount() || pagesUnlaid()) return FBoundary.topLeft();
    return FProject->FPrintOffset[size_t(page)];
}

void TPrintLayout::layPages() {
    if (pagesUnlaid()) FProject->FPrintOffset[0] = FBoundary.topLeft();
}

TPointF TPrintLayout::pageSizeMm() const {
    const TPointF cal{usableFactor(FCalibrationRatio.X), usableFactor(FCalibrationRatio.Y)};
    // A calibration factor of 1.02 turns 267 printable mm into about 261.8 mm of drawing.
    return {float((double(FPageWidth) - FMargin.Left - FMargin.Right) / cal.X),
            float((double(FPageHeight) - FMargin.Top - FMargin.Bottom) / cal.Y)};
}

void TPrintLayout::includePagesInBoundary() {
    // An unlaid page takes its place from the boundary, so its stored (0, 0) must not stretch the
    // boundary to the origin.
    if (!FProject || pagesUnlaid()) return;
    const TPointF size = pageSizeMm();
    TRectF b = FBoundary;
    for (int i = 0; i < pageCount(); ++i) {
        const TPointF tl = FProject->FPrintOffset[size_t(i)];
        // A page from a damaged file far outside any drawing is not followed there.
        if (!std::isfinite(tl.X) || !std::isfinite(tl.Y)) continue;
        b.Left = std::min(b.Left, tl.X);
        b.Top = std::min(b.Top, tl.Y);
        b.Right = std::max(b.Right, tl.X + size.X);
        b.Bottom = std::max(b.Bottom, tl.Y + size.Y);
    }
    FBoundary = b;
}

TRectF TPrintLayout::getPrintPageRect(int page) const {
    const TPointF tl = getOffsetRealPt(page);
    if (FDPI == 0.0f) return {tl, tl};
    return {tl, tl + pageSizeMm()};
}

TRectF TPrintLayout::pageRectPx(int page) const {
    if (!FProject || page < 0 || page >= pageCount()) return FPrintAreaRect;
    const TPointF mm = getOffsetRealPt(page);
    // All pages share one size, so only this corner differs between them.
    const TPointF o{toPx(mm.X - FBoundary.Left), toPx(mm.Y - FBoundary.Top)};
    return {o, o + FPrintAreaRect.bottomRight()};
}

int TPrintLayout::findTileAt(float x, float y) const {
    for (int i = pageCount() - 1; i >= 0; --i) {
        const TPointF o = pageRectPx(i).topLeft();
        const float dx = x - o.X;
        const float dy = y - o.Y;
        // The right and bottom edges are excluded, so a point on the border between two adjoining
        // pages belongs to just one of them.
        if (dx >= 0.0f && dx < FPrintAreaRect.width() && dy >= 0.0f && dy < FPrintAreaRect.height()) return i;
    }
    return -1;
}

void TPrintLayout::markChanged() {
    if (OnChanged)
        OnChanged();
    else if (FProject)
        FProject->FIsChanged = true;
}

int TPrintLayout::getNumTileX() const {
    // The box allows 1 ... 20; a column count below 1 would divide by zero.
    return std::max(1, roundToInt(FTileX));
}

void TPrintLayout::getTileColRow(int page, int& col, int& row) const {
    const int n = getNumTileX();
    row = page / n;
    // With 3 columns, page 7 is in row 2, column 1.
    col = page - row * n;
}

bool TPrintLayout::isEdgeTop(int page) const {
    int col = 0, row = 0;
    getTileColRow(page, col, row);
    return row == 0;
}

bool TPrintLayout::isEdgeLeft(int page) const {
    int col = 0, row = 0;
    getTileColRow(page, col, row);
    return col == 0;
}

bool TPrintLayout::isEdgeBottom(int page) const {
    int col = 0, row = 0;
    getTileColRow(page, col, row);
    // Compares with the last page's row, even if that row is not full: of 5 pages in 2 columns
    // only page 4 counts as bottom.
    return row == (pageCount() - 1) / getNumTileX();
}

bool TPrintLayout::isEdgeRight(int page) const {
    int col = 0, row = 0;
    getTileColRow(page, col, row);
    return col == getNumTileX() - 1;
}

void TPrintLayout::resetTile() {
    if (!FTilePrint || !FProject || pageCount() == 0) return;
    // A lone unlaid page stays with the region shown.
    if (pageCount() == 1) return;
    const float o = float(FTileOverlapLen);
    const TPointF size = pageSizeMm();
    const TPointF first = FProject->FPrintOffset[0];
    bool moved = false;
    for (int i = 1; i < pageCount(); ++i) {
        int col = 0, row = 0;
        getTileColRow(i, col, row);
        // With a 267 x 180 mm area, 10 mm overlap and 2 columns, page 3 lies at the first page
        // plus (257, 170).
        const TPointF place = first + TPointF((size.X - o) * float(col), (size.Y - o) * float(row));
        TPointF& offset = FProject->FPrintOffset[size_t(i)];
        if (offset.identicalTo(place)) continue;
        offset = place;
        moved = true;
    }
    // Laying the tiles again where they lie is no change.
    if (moved) markChanged();
}

void TPrintLayout::addPage() {
    if (!FProject || pageCount() == 0) return;
    const int n = pageCount();
    // Parallel lists of another length than the pages would misalign the new entries.
    FProject->FPrintOffset.resize(size_t(n));
    FProject->FPrintTarget.resize(size_t(n));
    FProject->FPrintScalePos.resize(size_t(n));
    // Must precede reading the last offset, or the new page would be placed from (0, 0) instead of
    // from where the lone page is shown.
    layPages();
    const TPointF size = pageSizeMm();
    TPointF candidate = FProject->FPrintOffset.back() + TPointF(size.X, 0.0f);
    // With pages 267 x 180 mm, the first at (0, 0) and the boundary's right at 500, the second
    // page starts at 267; the third would start at 534 and goes to (0, 180) instead.
    if (candidate.X > FBoundary.Right) candidate = {FProject->FPrintOffset[0].X, candidate.Y + size.Y};
    FProject->FPrintOffset.push_back(candidate);
    FProject->FPrintTarget.push_back(true);
    FProject->FPrintScalePos.push_back(0);
    markChanged();
    // While tiling, this overrides the place chosen above with the tile's own.
    resetTile();
}

bool TPrintLayout::removePage() {
    if (!canRemovePage()) return false;
    const size_t n = size_t(pageCount());
    FProject->FPrintOffset.resize(n - 1);
    FProject->FPrintTarget.resize(n - 1);
    FProject->FPrintScalePos.resize(n - 1);
    markChanged();
    const auto& pos = FProject->FPrintScalePos;
    // Values below 4 are scale corners. If the removed page held the only one, the new last page
    // takes corner 0 so that a scale is still printed.
    if (std::none_of(pos.begin(), pos.end(), [](int p) { return p < 4; })) FProject->FPrintScalePos.back() = 0;
    return true;
}

bool TPrintLayout::anyOtherPageWithScale(int page) const {
    for (int i = 0; i < pageCount(); ++i)
        if (i != page && FProject->FPrintScalePos[size_t(i)] < 4) return true;
    return false;
}

void TPrintLayout::cyclePageState(int page) {
    // Also absorbs the -1 that findTileAt returns when a click hits no page.
    if (page < 0 || page >= pageCount()) return;
    int& pos = FProject->FPrintScalePos[size_t(page)];
    ++pos;
    if (pos == 4 && !anyOtherPageWithScale(page)) pos = 0;
    // Closes the cycle after 4, and also brings a larger value read from a file back to 0.
    if (pos >= 5) pos = 0;
    markChanged();
}

void TPrintLayout::togglePageTarget(int page) {
    if (page < 0 || page >= pageCount()) return;
    FProject->FPrintTarget[size_t(page)] = !FProject->FPrintTarget[size_t(page)];
    markChanged();
}

bool TPrintLayout::mouseDown(TMouseButton button, TPointF point) {
    FDraggingPageIdx = findTileAt(point.X, point.Y);
    if (FDraggingPageIdx < 0) return false;
    if (button == TMouseButton::Right) {
        togglePageTarget(FDraggingPageIdx);
        return true;
    }
    layPages();
    // While tiling, dragging any tile moves page 0, since resetTile would overwrite the offset of
    // any other.
    FOrgOffset = FProject->FPrintOffset[size_t(FTilePrint ? 0 : FDraggingPageIdx)];
    FMouseDownPos = point;
    FIsMouseDown = true;
    return false;
}

bool TPrintLayout::mouseMove(TPointF point) {
    // The index is checked again because pages may have been removed since the press.
    if (!FIsMouseDown || FDraggingPageIdx < 0 || FDraggingPageIdx >= pageCount()) return false;
    const int moved = FTilePrint ? 0 : FDraggingPageIdx;
    const TPointF travel = point - FMouseDownPos;
    // Computed from the press each time rather than added step by step, so rounding does not build
    // up. At scale 2, 30 pixels of travel are 15 mm.
    FProject->FPrintOffset[size_t(moved)] = FOrgOffset + TPointF(toMm(travel.X), toMm(travel.Y));
    markChanged();
    resetTile();
    return true;
}

bool TPrintLayout::mouseUp(TMouseButton button, TPointF point) {
    const bool wasDown = FIsMouseDown;
    // Any button's release ends a drag, so the page never follows a mouse with no button held.
    FIsMouseDown = false;
    if (button != TMouseButton::Left || !wasDown) return wasDown;
    // Only press and release points are compared: within one pixel on both axes it counts as a
    // click and switches the page's scale corner.
    if (std::fabs(point.X - FMouseDownPos.X) <= 1.0f && std::fabs(point.Y - FMouseDownPos.Y) <= 1.0f)
        cyclePageState(findTileAt(point.X, point.Y));
    return true;
}
