// The print preview's page arithmetic without a window: page setup, the
// preview scale, page places in millimetres of the drawing and where they
// show in preview pixels, tiles, adding, removing, dragging and switching
// pages and the scale-corner cycle.
#include "io/uPrintLayout.h"
#include "model/UKorvel_document.h"

#include <QPageLayout>
#include <QPageSize>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A4 landscape with 15 mm margins: 267 x 180 mm printable.
TPageSetupValues a4Landscape() { return {}; }

// A layout on a fresh document, set up for A4 landscape and laid out so that
// one preview pixel is exactly 1/4 mm (1188 x 840 px holds 297 x 210 mm):
// FDPI = 101.6, the printable area 1068 x 720 px.
struct Fixture {
    // The document is declared before the layout that points at it, so it is built first and
    // destroyed last.
    TShapeList doc{nullptr, QStringLiteral("en")};
    TPrintLayout layout;
    int changes = 0;

    // The order matters: layout() returns false without a document or a page setup, so both are in
    // place before it runs. The default boundary of 100 x 50 mm is smaller than the paper, so the
    // paper sets the scale: 1188 / 297 = 840 / 210 = 4 px/mm.
    explicit Fixture(TRectF boundary = {0, 0, 100, 50}, float surfaceW = 1188.0f, float surfaceH = 840.0f) {
        doc.clearPrintPagesInfo();
        layout.FProject = &doc;
        // The handler captures this fixture's address, so the fixture has to stay where it was
        // built while its layout can still report changes.
        layout.OnChanged = [this] { ++changes; };
        layout.FBoundary = boundary;
        layout.applyPageSetup(a4Landscape(), surfaceW, surfaceH);
        EXPECT_TRUE(layout.layout(surfaceW, surfaceH));
    }
    TPointF mm(int page) const { return layout.getOffsetRealPt(page); }
};

// Both axes are checked separately, so a failure shows which one is off. A tolerance of 0 demands
// the exact value, which the tests use for places that must not be recalculated.
void expectNear(TPointF actual, TPointF expected, float tol, const char* what) {
    EXPECT_NEAR(actual.X, expected.X, tol) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tol) << what;
}

} // namespace

// ---- Page setup ----------------------------------------------------------------------------

TEST(PrintPageSetup, MarginsAreCutToWholeMillimetresAndPaperToMillimetres) {
    // The inputs give paper in 1/1000 mm and margins in 1/100 mm, each in the order left, top,
    // right, bottom. Margins lose their fraction, 1099 becoming 10, while the paper keeps its own.
    // The printable width is rounded after that: 215.9 - 6 - 25 = 184.9 gives 185.
    struct Case {
        const char* name;
        TPageSetupValues in;
        TPrintMargins margins;
        float w, h;
        int printableWidth;
        bool landscape;
    };
    const Case cases[] = {
        {"defaults", {}, {15, 15, 15, 15}, 297.0f, 210.0f, 267, true},
        {"10.99 mm becomes 10 mm", {210000, 297000, 1099, 1099, 1099, 1099}, {10, 10, 10, 10}, 210.0f, 297.0f, 190,
         false},
        {"uneven margins", {215900, 279400, 635, 1270, 2540, 0}, {6, 12, 25, 0}, 215.9f, 279.4f, 185, false},
        {"square paper is not landscape", {200000, 200000, 0, 0, 0, 0}, {0, 0, 0, 0}, 200.0f, 200.0f, 200, false},
    };
    for (const Case& c : cases) {
        TPrintLayout l;
        // The setup needs no document. Its result tells whether the paper is wider than high, and
        // equal sides count as not landscape.
        const bool landscape = l.applyPageSetup(c.in, 800, 600);
        EXPECT_EQ(l.FMargin.Left, c.margins.Left) << c.name;
        EXPECT_EQ(l.FMargin.Top, c.margins.Top) << c.name;
        EXPECT_EQ(l.FMargin.Right, c.margins.Right) << c.name;
        EXPECT_EQ(l.FMargin.Bottom, c.margins.Bottom) << c.name;
        EXPECT_FLOAT_EQ(l.FPageWidth, c.w) << c.name;
        EXPECT_FLOAT_EQ(l.FPageHeight, c.h) << c.name;
        EXPECT_EQ(l.FPrintAreaWidth, c.printableWidth) << c.name;
        EXPECT_EQ(landscape, c.landscape) << c.name;
    }
}

TEST(PrintPageSetup, QtPageLayoutGivesTheDialogUnits) {
    const QPageLayout pl(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10.99, 12.0, 15.5, 20.0),
                         QPageLayout::Millimeter);
    // The conversion keeps hundredths of a millimetre, 10.99 mm becoming 1099. The cut to whole
    // millimetres happens later in applyPageSetup(), which is why 15.5 mm arrives as 1550 and ends
    // as 15.
    const TPageSetupValues v = pageSetupValuesOf(pl);
    EXPECT_EQ(v.PaperWidth, 210000);
    EXPECT_EQ(v.PaperHeight, 297000);
    EXPECT_EQ(v.MarginLeft, 1099);
    EXPECT_EQ(v.MarginTop, 1200);
    EXPECT_EQ(v.MarginRight, 1550);
    EXPECT_EQ(v.MarginBottom, 2000);
    TPrintLayout l;
    l.applyPageSetup(v, 100, 100);
    EXPECT_EQ(l.FMargin.Left, 10);
    EXPECT_EQ(l.FMargin.Right, 15);

    // A QPageSize of A4 stays portrait by itself and the orientation belongs to the QPageLayout.
    // The values must therefore come from the oriented page, or the width here would be 210000.
    const QPageLayout landscape(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(),
                                QPageLayout::Millimeter);
    EXPECT_EQ(pageSetupValuesOf(landscape).PaperWidth, 297000);
    EXPECT_EQ(pageSetupValuesOf(landscape).PaperHeight, 210000);
}

TEST(PrintPageSetup, ProvisionalResolutionFitsThePrintableArea) {
    TPrintLayout l;
    // 267 x 180 mm printable: 800 px / (267 / 25.4 in) = 76.10, 600 / (180 / 25.4) = 84.67.
    l.applyPageSetup({}, 800, 600);
    // The expected value is the quotient of the height, the larger of the two. It holds until
    // layout() replaces it with the resolution of the preview scale.
    EXPECT_NEAR(l.FDPI, 600.0 / (180.0 / 25.4), 1e-3);
    // Margins wider than the paper leave a millimetre, never a division by zero.
    l.applyPageSetup({100000, 100000, 6000, 6000, 6000, 6000}, 800, 600);
    // Margins of 60 mm on both sides of 100 mm paper would leave -20 mm. The finite check catches
    // a division by zero, the check above zero a negative length.
    EXPECT_TRUE(std::isfinite(l.FDPI));
    EXPECT_GT(l.FDPI, 0.0f);
}

// Index is the entry to use and ShownIndex the number to display; they differ when no entry
// reaches 300. Then the last entry is used, but the list's length is shown: index 1 and shown 2
// for two entries. The y resolution has no say, so {200, 600} is passed over and {360, 180} taken.
TEST(PrintResolutions, PageSetupTakesTheFirstOfAtLeast300Dpi) {
    struct Case {
        const char* name;
        std::vector<TPointF> list;
        int index, shown;
    };
    const Case cases[] = {
        {"first reaching 300", {{150, 150}, {300, 300}, {600, 600}}, 1, 1},
        {"x decides", {{200, 600}, {360, 180}}, 1, 1},
        {"none reaches 300: the last, shown as the count", {{72, 72}, {150, 150}}, 1, 2},
        {"empty", {}, -1, -1},
    };
    for (const Case& c : cases) {
        const TPageSetupResolution r = choosePageSetupResolution(c.list);
        EXPECT_EQ(r.Index, c.index) << c.name;
        EXPECT_EQ(r.ShownIndex, c.shown) << c.name;
    }
    // The second argument is the number of resolutions, but the text shows the highest index, so 3
    // appears as "of 2".
    EXPECT_EQ(activeDpiText(1, 3, {300, 300}, 2480, 3508),
              QStringLiteral("Active DPI[1 of 2]=300.00, 300.00; Printer=[2480, 3508]"));
}

// Nearness is the product |300 - x| * |300 - y|, and the smallest product wins. With {300, 1200}
// it is 0 * 900 = 0, so a single exact axis beats {600, 600} at 90000. This differs from the page
// setup's choice: from {600, 600}, {72, 72} that one would take 600, this one takes 72.
TEST(PrintResolutions, PrintJobTakesTheNearestTo300By300) {
    struct Case {
        const char* name;
        std::vector<TPointF> list;
        int index;
    };
    const Case cases[] = {
        {"exact", {{600, 600}, {300, 300}, {1200, 1200}}, 1},
        // |300-72|^2 = 51984 against |300-600|^2 = 90000.
        {"72 is nearer than 600", {{600, 600}, {72, 72}}, 1},
        {"a tie keeps the first", {{360, 360}, {240, 240}}, 0},
        // One axis at 300 makes the product 0.
        {"one axis exact", {{600, 600}, {300, 1200}}, 1},
        {"empty", {}, -1},
    };
    // Equal products keep the earlier entry: 360 and 240 are both 60 away from 300 and give 3600
    // each, so a later entry must be strictly smaller to win.
    for (const Case& c : cases) EXPECT_EQ(choosePrintResolution(c.list), c.index) << c.name;
}

// ---- Layout ---------------------------------------------------------------------------------

TEST(PrintLayout, NothingIsLaidOutBeforeAPageSetupOrWithoutADocument) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    TPrintLayout l;
    l.FProject = &doc;
    // The document is there but no page setup yet. The second check turns this round, with a setup
    // made and the document taken away, so each condition is tested alone.
    EXPECT_FALSE(l.layout(800, 600));
    l.FProject = nullptr;
    l.applyPageSetup({}, 800, 600);
    EXPECT_FALSE(l.layout(800, 600));
}

TEST(PrintLayout, ScaleFitsBoundaryOrPaperAndGivesPrintableAreaInPixels) {
    Fixture f;
    EXPECT_FLOAT_EQ(f.layout.previewScale(), 4.0f);
    // 4 px/mm * 25.4 = 101.6. The setup alone would have left 840 / (180 / 25.4) = 118.5, so this
    // also shows that layout() sets the resolution anew.
    EXPECT_NEAR(f.layout.FDPI, 101.6f, 1e-4);
    EXPECT_NEAR(f.layout.FPrintAreaRect.width(), 1068.0f, 1e-3);
    EXPECT_NEAR(f.layout.FPrintAreaRect.height(), 720.0f, 1e-3);
    const TCanvasView v = f.layout.previewView();
    EXPECT_FLOAT_EQ(v.FScale.X, 4.0f);
    EXPECT_FLOAT_EQ(v.FOffset.X, 0.0f);

    // A drawing wider than the paper decides the scale; the panels take their height.
    Fixture wide({-5, -5, 595, 95}, 1200, 800);
    // The boundary is 600 mm wide, so the width allows 1200 / 600 = 2 px/mm. The height allows 800
    // / 210 = 3.8, and the smaller scale wins so that both fit.
    EXPECT_NEAR(wide.layout.previewScale(), 2.0f, 1e-6);
    const TCanvasView wv = wide.layout.previewView();
    // The offset moves the boundary's corner to pixel 0: 5 mm left of and above the origin at 2
    // px/mm gives 10 px each way.
    EXPECT_NEAR(wv.FOffset.X, 10.0f, 1e-4);
    EXPECT_NEAR(wv.FOffset.Y, 10.0f, 1e-4);
    TPrintLayout panels = wide.layout;
    panels.layout(1200, 800, 100, 60);
    // The panel heights 100 and 60 are added to the paper's height before dividing by the surface:
    // 370 / 800 = 0.4625. The width's 600 / 1200 = 0.5 is still larger, so the scale remains 2.
    EXPECT_NEAR(panels.previewScale(), 1.0 / std::max(600.0 / 1200.0, (210.0 + 160.0) / 800.0), 1e-6);
}

TEST(PrintLayout, CalibrationShrinksTheDrawingAPageCovers) {
    Fixture f;
    f.layout.FCalibrationRatio = {100.0f / 98.0f, 1.0f};
    // The ratio takes effect in the printable area when the layout is run again. The area is
    // divided by it: 1068 / (100 / 98) = 1046.64 px, or 261.66 mm instead of 267. The y ratio of 1
    // leaves the height alone.
    f.layout.layout(1188, 840);
    EXPECT_NEAR(f.layout.FPrintAreaRect.width(), 1068.0 * 0.98, 1e-2);
    EXPECT_NEAR(f.layout.FPrintAreaRect.height(), 720.0, 1e-3);
    const TRectF mm = f.layout.getPrintPageRect(0);
    EXPECT_NEAR(mm.width(), 267.0 * 0.98, 1e-3);
    EXPECT_NEAR(mm.height(), 180.0, 1e-3);
}

TEST(PrintLayout, NewDocumentHasOnePrintedPageAtTheBoundaryWithScaleBottomRight) {
    Fixture f({-5, -5, 110, 60});
    ASSERT_EQ(f.layout.pageCount(), 1);
    EXPECT_TRUE(f.doc.FPrintTarget[0]);
    // Position 0 is the bottom right corner. A new document starts with its scale shown there, and
    // its single page cannot be removed.
    EXPECT_EQ(f.doc.FPrintScalePos[0], 0);
    expectNear(f.mm(0), {-5, -5}, 1e-5f, "page 0");
    const TRectF r = f.layout.getPrintPageRect(0);
    EXPECT_NEAR(r.Right, -5 + 267.0f, 1e-3);
    EXPECT_NEAR(r.Bottom, -5 + 180.0f, 1e-3);
    EXPECT_FALSE(f.layout.canRemovePage());
}

TEST(PrintLayout, PagesKeepTheirMillimetresWhenThePreviewOrTheDrawingChanges) {
    Fixture f;
    // Offsets are stored in millimetres of the drawing, not in pixels. The preview place is
    // derived from them: 10 * 4 = 40 and 185 * 4 = 740 px.
    f.doc.FPrintOffset[0] = {10.0f, 185.0f};
    expectNear(f.mm(0), {10.0f, 185.0f}, 0.0f, "at 4 px/mm");
    expectNear(f.layout.pageRectPx(0).topLeft(), {40.0f, 740.0f}, 1e-3f, "shown at 4 px/mm");
    f.layout.layout(594, 420);  // 2 px/mm
    // A tolerance of 0 makes sure layout() leaves the stored offset alone. Converting it to pixels
    // and back at every resize could let pages drift.
    expectNear(f.doc.FPrintOffset[0], {10.0f, 185.0f}, 0.0f, "millimetres kept");
    expectNear(f.mm(0), {10.0f, 185.0f}, 0.0f, "at 2 px/mm");
    expectNear(f.layout.pageRectPx(0).topLeft(), {20.0f, 370.0f}, 1e-3f, "shown at 2 px/mm");
    // The drawing grows to the left and upwards: the region shown moves, the page does not.
    f.layout.FBoundary = {-100, -60, 100, 50};
    f.layout.layout(1188, 840);
    expectNear(f.mm(0), {10.0f, 185.0f}, 0.0f, "after the drawing grew");
    const float s = f.layout.previewScale();
    // A place in pixels is measured from the boundary's corner: 10 - (-100) = 110 mm across and
    // 185 - (-60) = 245 mm down, each times the scale.
    expectNear(f.layout.pageRectPx(0).topLeft(), {110.0f * s, 245.0f * s}, 1e-3f, "shown from the new corner");
}

TEST(PrintLayout, TheUnlaidPageOfANewDocumentFollowsTheRegionUntilItIsLaid) {
    Fixture f({-5, -5, 110, 60});
    EXPECT_TRUE(f.layout.pagesUnlaid());
    expectNear(f.mm(0), {-5, -5}, 0.0f, "at the region's corner");
    // No layout() follows here: the place of an unlaid page is worked out from the boundary when
    // it is asked for.
    f.layout.FBoundary = {-50, -20, 110, 60};
    expectNear(f.mm(0), {-50, -20}, 0.0f, "the corner moved, the page with it");
    // A drag lays it: from then on it keeps its millimetres.
    f.layout.mouseDown(TPrintLayout::TMouseButton::Left, {100, 100});
    f.layout.mouseMove({140, 100});
    f.layout.mouseUp(TPrintLayout::TMouseButton::Left, {140, 100});
    EXPECT_FALSE(f.layout.pagesUnlaid());
    expectNear(f.mm(0), {-40, -20}, 1e-4f, "10 mm right at 4 px/mm");
    f.layout.FBoundary = {-80, -20, 110, 60};
    expectNear(f.mm(0), {-40, -20}, 1e-4f, "laid pages stay");
    // The region shown grows to a laid page that lies outside the drawing.
    f.doc.FPrintOffset[0] = {500, 400};
    // The region becomes the union with the page: 500 + 267 = 767 and 400 + 180 = 580. It grows
    // but does not shrink, so the left edge stays at -80.
    f.layout.includePagesInBoundary();
    EXPECT_FLOAT_EQ(f.layout.FBoundary.Right, 767.0f);
    EXPECT_FLOAT_EQ(f.layout.FBoundary.Bottom, 580.0f);
    EXPECT_FLOAT_EQ(f.layout.FBoundary.Left, -80.0f);
}

// ---- Tiles -----------------------------------------------------------------------------------

TEST(PrintLayout, TwoColumnTilesWithTenMillimetreOverlap) {
    Fixture f;
    // Tiling is switched on before the pages are added, so that they are placed by column, row and
    // overlap and not by the wrapping used for free pages.
    f.layout.FTilePrint = true;
    f.layout.FTileX = 2;
    f.layout.FTileOverlapLen = 10;
    for (int i = 0; i < 3; ++i) f.layout.addPage();
    ASSERT_EQ(f.layout.pageCount(), 4);
    // Each step is the printable size less 10 mm: 257 mm across, 170 mm down.
    expectNear(f.mm(0), {0, 0}, 1e-4f, "page 0");
    expectNear(f.mm(1), {257, 0}, 1e-3f, "page 1 right of page 0");
    expectNear(f.mm(2), {0, 170}, 1e-3f, "page 2 below page 0");
    expectNear(f.mm(3), {257, 170}, 1e-3f, "page 3 below page 1");
    // Dragging page 0 takes every tile along.
    f.layout.mouseDown(TPrintLayout::TMouseButton::Left, {1500, 800});  // inside page 3
    f.layout.mouseMove({1540, 820});                                    // 10 mm, 5 mm
    f.layout.mouseUp(TPrintLayout::TMouseButton::Left, {1540, 820});
    expectNear(f.mm(0), {10, 5}, 1e-3f, "page 0 dragged");
    expectNear(f.mm(3), {267, 175}, 1e-3f, "page 3 followed");
}

TEST(PrintLayout, TileColumnsRowsAndEdges) {
    Fixture f;
    f.layout.FTileX = 2;
    for (int i = 0; i < 4; ++i) f.layout.addPage();  // five pages: rows 0, 0, 1, 1, 2
    struct Case {
        int page, col, row;
        // The edges follow the grid, not the neighbours. Page 3 has nothing below it but is no
        // bottom edge, as row 2 exists, and page 4 is no right edge, as it stands in the first of
        // two columns.
        bool top, left, bottom, right;
    };
    const Case cases[] = {
        {0, 0, 0, true, true, false, false},  {1, 1, 0, true, false, false, true},
        {2, 0, 1, false, true, false, false}, {3, 1, 1, false, false, false, true},
        {4, 0, 2, false, true, true, false},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows up a result that was never written, since 0 is a valid column and
        // row.
        int col = -1, row = -1;
        f.layout.getTileColRow(c.page, col, row);
        EXPECT_EQ(col, c.col) << c.page;
        EXPECT_EQ(row, c.row) << c.page;
        EXPECT_EQ(f.layout.isEdgeTop(c.page), c.top) << c.page;
        EXPECT_EQ(f.layout.isEdgeLeft(c.page), c.left) << c.page;
        EXPECT_EQ(f.layout.isEdgeBottom(c.page), c.bottom) << c.page;
        EXPECT_EQ(f.layout.isEdgeRight(c.page), c.right) << c.page;
    }
    // A column count below one never divides by zero.
    f.layout.FTileX = 0;
    EXPECT_EQ(f.layout.getNumTileX(), 1);
}

TEST(PrintLayout, TilesAreOnlyLaidOutWhileTiling) {
    Fixture f;
    f.layout.addPage();
    // This place fits no tile position, so any tiling done by the next call would show.
    f.doc.FPrintOffset[1] = {5.0f, 600.0f};
    f.layout.resetTile();
    expectNear(f.doc.FPrintOffset[1], {5.0f, 600.0f}, 0.0f, "untouched");
}

// ---- Adding and removing --------------------------------------------------------------------

TEST(PrintLayout, PagesOfAWideDrawingWrapBelowTheFirst) {
    // A drawing 500 mm wide: boundary 515 mm (5 mm left, 10 mm right).
    Fixture f({-5, -5, 510, 95}, 1030, 840);
    f.layout.addPage();
    f.layout.addPage();
    ASSERT_EQ(f.layout.pageCount(), 3);
    expectNear(f.mm(0), {-5, -5}, 1e-3f, "page 0");
    // Page 1 starts where page 0 ends, at -5 + 267 = 262 mm, which is still inside the boundary's
    // right edge of 510.
    expectNear(f.mm(1), {262, -5}, 1e-3f, "page 1 right of page 0");
    // Its candidate at 529 mm lies right of the boundary (510): below page 0.
    expectNear(f.mm(2), {-5, 175}, 1e-3f, "page 2 wraps");
    EXPECT_TRUE(f.doc.FPrintTarget[2]);
    EXPECT_EQ(f.doc.FPrintScalePos[2], 0);
    EXPECT_GE(f.changes, 2);
    EXPECT_TRUE(f.layout.canRemovePage());
}

TEST(PrintLayout, RemovingToOnePageGivesTheLastTheScaleWhenNoneHasOne) {
    Fixture f;
    f.layout.addPage();
    f.layout.addPage();
    // The value 4 stands for no scale. Removal takes the last page and with it the one scale left,
    // so the new last page gets corner 0.
    f.doc.FPrintScalePos = {4, 4, 0};
    EXPECT_TRUE(f.layout.removePage());
    EXPECT_EQ(f.layout.pageCount(), 2);
    EXPECT_EQ(f.doc.FPrintScalePos[1], 0) << "no page kept a scale";
    f.doc.FPrintScalePos = {2, 4};
    EXPECT_TRUE(f.layout.removePage());
    EXPECT_EQ(f.doc.FPrintScalePos[0], 2) << "a page with a scale keeps its corner";
    EXPECT_FALSE(f.layout.canRemovePage());
    // Removing the last remaining page is refused with false and leaves the count at 1.
    EXPECT_FALSE(f.layout.removePage());
    EXPECT_EQ(f.layout.pageCount(), 1);
}

// ---- Mouse -----------------------------------------------------------------------------------

TEST(PrintLayout, RightClickTogglesAPageWithoutMovingIt) {
    Fixture f;
    const TPointF before = f.doc.FPrintOffset[0];
    // The toggle happens on the press, not on the release, and the result tells whether a page was
    // hit. The right button starts no drag, so the move that follows must leave the offset alone.
    EXPECT_TRUE(f.layout.mouseDown(TPrintLayout::TMouseButton::Right, {100, 100}));
    EXPECT_FALSE(f.doc.FPrintTarget[0]);
    f.layout.mouseMove({200, 200});
    f.layout.mouseUp(TPrintLayout::TMouseButton::Right, {200, 200});
    expectNear(f.doc.FPrintOffset[0], before, 0.0f, "not moved");
    f.layout.mouseDown(TPrintLayout::TMouseButton::Right, {100, 100});
    EXPECT_TRUE(f.doc.FPrintTarget[0]);
    // Outside every page nothing happens.
    EXPECT_FALSE(f.layout.mouseDown(TPrintLayout::TMouseButton::Right, {1100, 10}));
    EXPECT_TRUE(f.doc.FPrintTarget[0]);
}

TEST(PrintLayout, ClickingTheOnlyPageCyclesItsScaleCornerSkippingNone) {
    Fixture f;
    std::vector<int> seen;
    // Four clicks go once round the corners 0, 1, 2, 3. The state without a scale, 4, is skipped
    // because no other page would show one.
    for (int i = 0; i < 4; ++i) {
        f.layout.mouseDown(TPrintLayout::TMouseButton::Left, {300, 300});
        f.layout.mouseUp(TPrintLayout::TMouseButton::Left, {300.5f, 299.5f});  // within a pixel: a click
        seen.push_back(f.doc.FPrintScalePos[0]);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0}));
    // Four clicks of half a pixel add up to 2 px or 0.5 mm at most, so the tolerance holds even if
    // every click shifted the page.
    expectNear(f.doc.FPrintOffset[0], {0, 0}, 0.6f, "a click hardly moves the page");
}

TEST(PrintLayout, ScaleCycleReachesNoneWhileAnotherPageHasAScale) {
    struct Case {
        std::vector<int> before;
        int page;
        int after;
    };
    // From 3 the cycle goes to 4 when the other page has a scale, and back to 0 when that page is
    // at 4 itself, so at least one scale is left. A value outside the range, such as 7, starts
    // again at 0.
    const Case cases[] = {
        {{3, 0}, 0, 4}, {{4, 0}, 0, 0}, {{3, 4}, 0, 0}, {{7, 0}, 0, 0}, {{0, 2}, 1, 3},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.layout.addPage();
        f.doc.FPrintScalePos = c.before;
        f.layout.cyclePageState(c.page);
        EXPECT_EQ(f.doc.FPrintScalePos[size_t(c.page)], c.after) << c.before[0] << "," << c.before[1];
    }
}

TEST(PrintLayout, DraggingMovesTheHitPageAndAReleaseOfAnyButtonEndsIt) {
    Fixture f({0, 0, 600, 100}, 2400, 840);  // wide enough for a second page beside the first
    f.layout.addPage();  // page 1 at x 1068 px
    EXPECT_EQ(f.layout.findTileAt(1100, 100), 1);
    // Page 0 ends at 1068 px across and 720 px down. A point just inside still belongs to it, and
    // one below its bottom edge hits no page and gives -1.
    EXPECT_EQ(f.layout.findTileAt(1067.9f, 100), 0);
    EXPECT_EQ(f.layout.findTileAt(10, 721), -1);
    f.layout.mouseDown(TPrintLayout::TMouseButton::Left, {1100, 100});
    EXPECT_TRUE(f.layout.mouseMove({1140, 60}));
    // The move of 40 px right and 40 px up is 10 mm each way: 267 + 10 = 277 and 0 - 10 = -10.
    // Without tiling the other page does not follow.
    expectNear(f.doc.FPrintOffset[1], {277, -10}, 1e-3f, "page 1 dragged 10 mm right and up");
    expectNear(f.doc.FPrintOffset[0], {0, 0}, 0.0f, "page 0 stays");
    f.layout.mouseUp(TPrintLayout::TMouseButton::Left, {1140, 60});
    // A click would have advanced this corner from 0 to 1. The release 40 px away from the press
    // counts as the end of a drag.
    EXPECT_EQ(f.doc.FPrintScalePos[1], 0) << "a drag is no click";
    EXPECT_FALSE(f.layout.mouseMove({1300, 300}));

    // A button that is neither left nor right must not leave the layout in its pressed state, or
    // later moves would drag a page with no button held.
    f.layout.mouseDown(TPrintLayout::TMouseButton::Other, {1140, 60});
    f.layout.mouseUp(TPrintLayout::TMouseButton::Other, {1140, 60});
    EXPECT_FALSE(f.layout.FIsMouseDown);
    EXPECT_FALSE(f.layout.mouseMove({1300, 300}));
}

TEST(PrintLayout, ChangesMarkTheDocumentWithoutAHandler) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    doc.clearPrintPagesInfo();
    TPrintLayout l;
    l.FProject = &doc;
    l.applyPageSetup({}, 1188, 840);
    l.layout(1188, 840);
    // Page setup and layout alone do not count as changes to the document. The toggle marks it
    // directly, without relying on a change handler being set.
    EXPECT_FALSE(doc.FIsChanged);
    l.togglePageTarget(0);
    EXPECT_TRUE(doc.FIsChanged);
}
