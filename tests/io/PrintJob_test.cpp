// Printing at true scale without a window: calibration factors, the page
// transform, margins, the calibration scale and tile marks, sheets painted
// into images of a known resolution and measured in pixels, and a document
// printed through QPrinter to PDF and read back with poppler-utils.
#include "io/uPrintJob.h"
#include "PrintTestSupport.h"

#include "settings/UKV_Pallet.h"

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace printtest;

namespace {

// The resolution the sheets painted into images share. One mm is 300 / 25.4 = 11.81 pixels, so the
// tolerance of one pixel used in the measurements is less than 0.1 mm. The same number goes to the
// image, to the page painter and to the expected values; they must agree, or lengths are compared
// at different scales.
constexpr double kDpi = 300.0;

// A4 portrait at 300 dpi: 2480 x 3508 pixels.
QImage a4Image() {
    // 210 / 25.4 * 300 is 2480.3 and 297 / 25.4 * 300 is 3507.9, so both have to be rounded and
    // not cut off.
    QImage img(qRound(210.0 / 25.4 * kDpi), qRound(297.0 / 25.4 * kDpi), QImage::Format_RGB32);
    // QImage takes its resolution in dots per metre: 300 / 0.0254 rounds to 11811. Without it a
    // painter on the image would report the screen's resolution and not 300 dpi.
    img.setDotsPerMeterX(qRound(kDpi / 0.0254));
    img.setDotsPerMeterY(qRound(kDpi / 0.0254));
    // A new QImage holds undefined pixels, and ink is looked for against white.
    img.fill(Qt::white);
    return img;
}

// A document, its palette and its layout, painted without a window. The constructor leaves the
// layout unset: a test adds its shapes first, then lays out the page, often from the boundary of
// those shapes, and then calls paint().
struct Sheet {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TPalletList palette;
    TPrintLayout layout;
    TCanvasPaintState base;

    Sheet() {
        buildDefaultPalette(palette, true);
        // The choices made for single pages, such as the scale's corner and whether a page prints,
        // are kept in the document and not in the layout, so they are cleared there.
        doc.clearPrintPagesInfo();
    }
    QImage paint(const TPrintSettings& settings, int page = 0) {
        QImage img = a4Image();
        QPainter p(&img);
        // Goes through the same document painter that the PDF tests below use, so what is measured
        // in the image is the painting that reaches paper.
        paintPrintPage(p, layout, page, settings, kDpi, kDpi, paperDocumentPainter(doc, palette, base));
        return img;
    }
};

// Takes the correction factor and not the measured length: {1, 1} means no correction, and a
// printer that gives 98 mm for 100 needs 100 / 98.
TPrintSettings settingsWith(TPointF calibration = {1, 1}) {
    TPrintSettings s;
    s.Calibration = calibration;
    return s;
}

} // namespace

// ---- Arithmetic -----------------------------------------------------------------------------

TEST(PrintScaleFactor, PortraitTakesXYLandscapeSwaps) {
    struct Case {
        const char* name;
        TPointF calibration;
        int w, h;
        TPointF expected;
    };
    // The factor is 100 over the measured length. Width and height in pixels just decide which way
    // the sheet lies: a height greater than the width keeps X and Y, anything else swaps them. An
    // unset length of 0 has to be caught before the division.
    const Case cases[] = {
        {"nominal", {100, 100}, 2480, 3508, {1, 1}},
        {"printer 2 % short across, portrait", {98, 100}, 2480, 3508, {100.0f / 98.0f, 1}},
        {"the same printer, landscape", {98, 100}, 3508, 2480, {1, 100.0f / 98.0f}},
        {"square counts as landscape", {98, 102}, 3000, 3000, {100.0f / 102.0f, 100.0f / 98.0f}},
        {"an unset length counts as 100", {0, 100}, 2480, 3508, {1, 1}},
    };
    for (const Case& c : cases) {
        const TPointF f = getPrintScaleFactor(c.calibration, c.w, c.h);
        EXPECT_FLOAT_EQ(f.X, c.expected.X) << c.name;
        EXPECT_FLOAT_EQ(f.Y, c.expected.Y) << c.name;
    }
}

TEST(PrintPreviewBoundary, GrowsFiveLeftAndTopTenRightAndBottom) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    addLine(doc, {20, 30}, {30, 40});
    // From the line's box (20, 30) to (30, 40): 20 - 5 = 15, 30 - 5 = 25, 30 + 10 = 40 and 40 + 10
    // = 50.
    const TRectF b = printPreviewBoundary(doc);
    EXPECT_FLOAT_EQ(b.Left, 15.0f);
    EXPECT_FLOAT_EQ(b.Top, 25.0f);
    EXPECT_FLOAT_EQ(b.Right, 40.0f);
    EXPECT_FLOAT_EQ(b.Bottom, 50.0f);
    EXPECT_FLOAT_EQ(b.width(), 25.0f) << "a shape 10 mm wide gives a boundary 25 mm wide";
}

TEST(PrintPageView, PrintableAreaLandsAtTheMarginsAtTheDeviceResolution) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    doc.clearPrintPagesInfo();
    TPrintLayout layout;
    setUpA4Portrait(layout, doc, {15, 25, 130, 150});
    const TCanvasView v = printPageView(layout, 0, {1, 1}, kDpi, kDpi);
    // 300 / 25.4 = 11.811 pixels per mm, the same both ways while nothing is corrected.
    EXPECT_NEAR(v.FScale.X, kDpi / 25.4, 1e-4);
    EXPECT_NEAR(v.FScale.Y, kDpi / 25.4, 1e-4);
    // The point of the drawing that belongs at the top left of page 0's printable area. Both
    // margins are 15 mm, so it must land 15 * 11.811 = 177.2 pixels in from each edge.
    const TPointF P = layout.getOffsetRealPt(0);
    const TPointF at = v.realToScreen(P);
    EXPECT_NEAR(at.X, 15 * kDpi / 25.4, 1e-2);
    EXPECT_NEAR(at.Y, 15 * kDpi / 25.4, 1e-2);

    // Correcting X by 100 / 98 gives 12.052 pixels per mm across. The left margin grows with it,
    // from 177.2 to 180.8 pixels.
    const TCanvasView c = printPageView(layout, 0, {100.0f / 98.0f, 1}, kDpi, kDpi);
    EXPECT_NEAR(c.FScale.X, kDpi / 25.4 * 100 / 98, 1e-4);
    EXPECT_NEAR(c.realToScreen(P).X, 15 * c.FScale.X, 1e-2) << "margins scale with the calibration";
}

TEST(PrintMargins, FourBandsOverTheMargins) {
    // A sheet of 2000 x 3000 pixels at 10 per mm, with margins given as left 15, top 12, right 20
    // and bottom 8.
    const auto r = printMarginRects(2000, 3000, {10, 10}, {15, 12, 20, 8});
    // The bands come as top, bottom, left, right. Each spans the full side, so they overlap in the
    // corners. The bottom one starts at 3000 - 80 = 2920, the right one at 2000 - 200 = 1800.
    EXPECT_EQ(r[0], QRectF(0, 0, 2000, 120));
    EXPECT_EQ(r[1], QRectF(0, 2920, 2000, 80));
    EXPECT_EQ(r[2], QRectF(0, 0, 150, 3000));
    EXPECT_EQ(r[3], QRectF(1800, 0, 200, 3000));
}

TEST(PrintScale, TwoBarsOf100MmWithElevenTicksEachFromThePagesCorner) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    doc.clearPrintPagesInfo();
    TPrintLayout layout;
    setUpA4Portrait(layout, doc, {0, 0, 100, 100});
    // Printable 180 x 267 mm from (0, 0); the frame 5 mm outside: (-5, -5) to (185, 272).
    struct Case {
        int pos;
        bool inside;
        TPointF corner;
        float u, v;
    };
    // Positions go round from the bottom right: 0 bottom right, 1 bottom left, 2 top left, 3 top
    // right. Inside, the corner is that of the printable area itself; otherwise it lies 5 mm
    // further out.
    const Case cases[] = {
        {0, false, {185, 272}, -1, -1}, {1, false, {-5, 272}, 1, -1}, {2, false, {-5, -5}, 1, 1},
        {3, false, {185, -5}, -1, 1},   {0, true, {180, 267}, -1, -1}, {2, true, {0, 0}, 1, 1},
    };
    for (const Case& c : cases) {
        doc.FPrintScalePos[0] = c.pos;
        const std::vector<TMmLine> lines = printScaleLines(layout, 0, {1, 1}, c.inside);
        ASSERT_EQ(lines.size(), 24u) << c.pos;
        const TMmLine& hbar = lines[0];
        EXPECT_NEAR(hbar.A.X, c.corner.X, 1e-3) << c.pos;
        EXPECT_NEAR(hbar.A.Y, c.corner.Y, 1e-3) << c.pos;
        EXPECT_NEAR(hbar.B.X - hbar.A.X, 100 * c.u, 1e-3) << c.pos;
        const TMmLine& vbar = lines[12];
        EXPECT_NEAR(vbar.B.Y - vbar.A.Y, 100 * c.v, 1e-3) << c.pos;
        // Ticks on the horizontal bar: 4 mm at 0, 50 and 100 mm, else 2 mm, into the page.
        for (int k = 0; k <= 10; ++k) {
            // Tick k sits 10 * k mm along the bar. k % 5 == 0 picks 0, 5 and 10, the longer ticks
            // at both ends and in the middle.
            const TMmLine& t = lines[size_t(1 + k)];
            EXPECT_NEAR(t.A.X, c.corner.X + 10 * c.u * k, 1e-3);
            EXPECT_NEAR(t.B.Y - t.A.Y, c.v * ((k % 5 == 0) ? 4.0f : 2.0f), 1e-4) << c.pos << " tick " << k;
        }
        for (int k = 0; k <= 10; ++k) {
            // The second group's ticks start at 13, one after the vertical bar, and point across
            // the page.
            const TMmLine& t = lines[size_t(13 + k)];
            EXPECT_NEAR(t.B.X - t.A.X, c.u * ((k % 5 == 0) ? 4.0f : 2.0f), 1e-4);
        }
    }
    doc.FPrintScalePos[0] = 4;
    EXPECT_TRUE(printScaleLines(layout, 0, {1, 1}, false).empty()) << "position 4 prints no scale";
}

TEST(PrintScale, CalibrationMovesTheFrameWithTheMargins) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    doc.clearPrintPagesInfo();
    TPrintLayout layout;
    setUpA4Portrait(layout, doc, {0, 0, 100, 100});
    // w = 210 / cx - 30: the frame's right edge meets the white right margin on the sheet.
    const TPointF cal{100.0f / 98.0f, 1};
    const std::vector<TMmLine> lines = printScaleLines(layout, 0, cal, true);
    // 210 / 1.0204 is 205.8, less the two margins 175.8 mm. Enlarged by the correction, less of
    // the drawing fits on the same sheet.
    EXPECT_NEAR(lines[0].A.X, 210.0f / cal.X - 30.0f, 1e-3);
    const TCanvasView v = printPageView(layout, 0, cal, kDpi, kDpi);
    const double sheetWidthPx = 210.0 / 25.4 * kDpi;
    // The margin is measured in corrected pixels, 15 * 12.052 = 180.8, from the sheet's right edge
    // at 2480.3. The frame's edge has to meet it at about 2299.5.
    EXPECT_NEAR(v.realToScreen(lines[0].A).X, sheetWidthPx - 15 * v.FScale.X, 0.05);
}

TEST(PrintTileMarks, CrossesInTheMiddleOfTheOverlapClampedTo8To16) {
    const TRectF r{0, 0, 100, 200};
    struct Case {
        double overlap;
        float len;
    };
    // Each Case is an overlap with the arm length expected for it. 10 lies in the range and is
    // used as it is, 4 and 0 are raised to 8, and 20 is cut to 16.
    for (const Case& c : {Case{10, 10}, Case{4, 8}, Case{20, 16}, Case{0, 8}}) {
        const std::vector<TMmLine> lines = pageOverlapMarkLines(r, c.overlap);
        ASSERT_EQ(lines.size(), 8u);
        // The crosses sit half the overlap inside the page. Neighbouring sheets share that strip,
        // so the marks of both fall on its middle. An overlap of 10 puts the first at 5 mm.
        const float half = float(c.overlap / 2);
        EXPECT_FLOAT_EQ(lines[0].A.Y, half);
        // The arm reaches equally far to both sides of the page's edge, hence from -len to len.
        EXPECT_FLOAT_EQ(lines[0].A.X, -c.len);
        EXPECT_FLOAT_EQ(lines[0].B.X, c.len);
        EXPECT_FLOAT_EQ(lines[3].A.Y, 200 - half);
        EXPECT_FLOAT_EQ(lines[3].B.X, 100 + c.len);
        EXPECT_FLOAT_EQ(lines[4].A.X, half);
        EXPECT_FLOAT_EQ(lines[6].A.X, 100 - half);
        EXPECT_FLOAT_EQ(lines[7].B.Y, 200 + c.len);
    }
}

TEST(PrintPreviewSign, ArmsOfAThirdOfTheSmallerSideWithTenTicks) {
    // The smaller side is 300 pixels, so the arms are 100 long. The rectangle starts away from
    // zero so that a forgotten offset shows up.
    const QRectF r(10, 20, 300, 450);
    struct Case {
        int pos;
        QPointF corner;
        double u, v;
    };
    for (const Case& c : {Case{0, r.bottomRight(), -1, -1}, Case{1, r.bottomLeft(), 1, -1},
                          Case{2, r.topLeft(), 1, 1}, Case{3, r.topRight(), -1, 1}}) {
        const std::vector<QLineF> lines = previewScaleSignLines(c.pos, r);
        // Two arms first, then ten ticks for each. The order differs from the printed scale, where
        // a bar is followed by its own ticks.
        ASSERT_EQ(lines.size(), 22u);
        // The corners can be compared exactly because QRectF's right and bottom are left plus
        // width and top plus height, without the one-pixel difference QRect has.
        EXPECT_EQ(lines[0].p1(), c.corner);
        EXPECT_NEAR(lines[0].dx(), 100.0 * c.u, 1e-9);
        EXPECT_NEAR(lines[1].dy(), 100.0 * c.v, 1e-9);
        // The first tick at the arm's far end, pointing into the page.
        EXPECT_NEAR(lines[2].p1().x(), c.corner.x() + 100.0 * c.u, 1e-9);
        EXPECT_NEAR(lines[2].dy(), 8.0 * c.v, 1e-9);
    }
    EXPECT_TRUE(previewScaleSignLines(4, r).empty());
}

// ---- Sheets painted into images --------------------------------------------------------------

TEST(PrintSheet, A100MmLineMeasures100MmAtTheDeviceResolution) {
    Sheet s;
    addLine(s.doc, {20, 30}, {120, 30});   // 100 mm across
    addLine(s.doc, {20, 40}, {20, 140});   // 100 mm down
    // The boundary is taken from the shapes, so they have to be in the document before this call.
    setUpA4Portrait(s.layout, s.doc, printPreviewBoundary(s.doc));
    const QImage img = s.paint(settingsWith());
    const double px = pxPerMm(kDpi);  // 11.81 px per mm
    // The page's top-left (15, 25) sits at the 15 mm margins: the lines start 20 mm in.
    const int y = int(std::floor(20 * px));
    const int across = longestRowRun(img, y - 6, y + 6);
    // 100 * 11.81 = 1181 pixels.
    EXPECT_NEAR(across, 100 * px, 1.0) << "100 mm across in pixels";
    const int x = int(std::floor(20 * px));
    // The line down begins at 40 - 25 + 15 = 30 mm. Starting there keeps the line across out of
    // the search.
    const int down = longestColRun(img, x - 6, x + 6, int(30 * px), img.height() - 1);
    EXPECT_NEAR(down, 100 * px, 1.0) << "100 mm down in pixels";
    EXPECT_FALSE(anyInk(img, 0, 0, int(19 * px), int(19 * px))) << "nothing in the corner";

    // The calibration scale's bars measure 100 mm too; the row and column just
    // outside the bars' corner hold a bar each and no tick.
    const TCanvasView v = printPageView(s.layout, 0, {1, 1}, kDpi, kDpi);
    const std::vector<TMmLine> scale = printScaleLines(s.layout, 0, {1, 1}, false);
    // Both bars start at this corner, so a single point locates the row and the column to measure.
    const TPointF C = v.realToScreen(scale[0].A);
    EXPECT_NEAR(rowRun(img, int(std::floor(C.Y)) + 1), 100 * px, 1.0) << "horizontal scale bar";
    EXPECT_NEAR(colRun(img, int(std::floor(C.X)) + 1), 100 * px, 1.0) << "vertical scale bar";
}

TEST(PrintSheet, CalibrationEnlargesAcrossForAPrinterThatPrintsShort) {
    Sheet s;
    addLine(s.doc, {20, 30}, {120, 30});
    addLine(s.doc, {20, 40}, {20, 140});
    // CalibrationX 98: the printer prints 2 % short across a portrait page.
    const TPointF cal = getPrintScaleFactor({98, 100}, 2480, 3508);
    // The factor goes into the layout here and into the settings below. Both must get the same
    // one, or the page would be divided at one scale and painted at another.
    setUpA4Portrait(s.layout, s.doc, printPreviewBoundary(s.doc), cal);
    const QImage img = s.paint(settingsWith(cal));
    const double px = pxPerMm(kDpi);
    const int y = int(std::floor(20 * px));
    // 1181 * 100 / 98 is about 1205 pixels: longer in the image by just what the printer loses.
    EXPECT_NEAR(longestRowRun(img, y - 6, y + 6), 100 * px * 100 / 98, 1.0);
    // The margin of 15 mm and the 5 mm of boundary are both stretched across, which puts the line
    // down near column 241 and not 236.
    const int x = int(std::floor(15 * px * cal.X + 5 * px * cal.X));
    // Down the sheet nothing is corrected, so this length must stay at 1181 pixels.
    EXPECT_NEAR(longestColRun(img, x - 6, x + 6, int(30 * px), img.height() - 1), 100 * px, 1.0);
    const TCanvasView v = printPageView(s.layout, 0, cal, kDpi, kDpi);
    const TPointF C = v.realToScreen(printScaleLines(s.layout, 0, cal, false)[0].A);
    EXPECT_NEAR(rowRun(img, int(std::floor(C.Y)) + 1), 100 * px * 100 / 98, 1.0)
        << "a 2 % short printer makes this bar 100 mm";
}

TEST(PrintSheet, TilesAlwaysBlankTheMarginsOtherwiseTheCheckBoxDecides) {
    const double px = pxPerMm(kDpi);
    struct Case {
        const char* name;
        bool tile, intoMargin, inkInRightMargin;
    };
    // TilePrint wins over PrintIntoMargin: sheets that are to be joined need white margins,
    // whatever the check box says.
    const Case cases[] = {
        {"into the margins", false, true, true},
        {"margins kept white", false, false, false},
        {"tiles blank the margins even when allowed", true, true, false},
    };
    for (const Case& c : cases) {
        Sheet s;
        addLine(s.doc, {0, 150}, {300, 150});  // runs off the page on the right
        // A boundary given by hand, larger than one page, so that the line has to cross the right
        // edge of the printable area.
        setUpA4Portrait(s.layout, s.doc, {-5, 95, 310, 400});
        TPrintSettings settings = settingsWith();
        settings.TilePrint = c.tile;
        settings.PrintIntoMargin = c.intoMargin;
        const QImage img = s.paint(settings);
        // The line's row: (150 - 95 + 15) mm from the top; the right margin from 195 mm.
        const int y = int(70 * px);
        // Looks from 196 mm on, 1 mm beyond the margin's edge, so that ink right at the edge does
        // not count.
        EXPECT_EQ(anyInk(img, int(196 * px), y - 6, img.width() - 1, y + 6), c.inkInRightMargin) << c.name;
        // Without this check an entirely blank sheet would pass the two cases that expect a white
        // margin.
        EXPECT_TRUE(anyInk(img, int(100 * px), y - 6, int(190 * px), y + 6)) << c.name << ": printable area";
    }
}

TEST(PrintSheet, TileMarksAreRedCrossesOnThePageEdges) {
    Sheet s;
    addLine(s.doc, {0, 150}, {100, 150});
    setUpA4Portrait(s.layout, s.doc, {-5, 95, 310, 400});
    TPrintSettings settings = settingsWith();
    settings.TilePrint = true;
    settings.LineFactor = 3.0f;
    const QImage img = s.paint(settings);
    // The top-left cross: horizontal at 5 mm below the printable top (20 mm on
    // the sheet), vertical at 5 mm right of the printable left.
    const double px = pxPerMm(kDpi);
    const QColor across = img.pixelColor(int(15 * px), int(20 * px));
    // This point is 10 mm from the top, inside the white margin. The crosses must therefore be
    // painted after the margins are blanked, or their outer arms would be lost.
    const QColor down = img.pixelColor(int(20 * px), int(10 * px));
    for (const QColor& c : {across, down}) {
        EXPECT_GT(c.red(), 200);
        EXPECT_LT(c.green(), 80);
    }
}

TEST(PrintSheet, MonochromePrintsBlackColourPrintUsesThePaletteColour) {
    const double px = pxPerMm(kDpi);
    for (bool colour : {false, true}) {
        Sheet s;
        // Has to be set before paint(), which hands base to the document painter.
        s.base.PrintInColor = colour;
        // Palette entry 0: cyan on the dark background.
        addLine(s.doc, {20, 30}, {120, 30}, 0, s.palette[0]->getColor(), 3.0f);
        setUpA4Portrait(s.layout, s.doc, printPreviewBoundary(s.doc));
        const QImage img = s.paint(settingsWith());
        // The line runs from 20 to 120 mm across at 20 mm down, so 60 mm is well inside it.
        const QColor c = img.pixelColor(int(60 * px), int(20 * px));
        if (colour) {
            EXPECT_LT(c.red(), 60);
            EXPECT_GT(c.green(), 200);
            EXPECT_GT(c.blue(), 200);
        } else {
            EXPECT_LT(c.red(), 60);
            EXPECT_LT(c.green(), 60);
            EXPECT_LT(c.blue(), 60);
        }
    }
}

TEST(PrintSheet, NotForPrintStyleShowsInThePreviewOnlyWhenAsked) {
    Sheet s;
    TDrawPallet& ignored = *s.palette[5];
    // The mark belongs to the palette entry and not to the shape; it takes effect for the shapes
    // drawn with entry 5.
    ignored.FIgnoreInPrinting = true;
    {
        auto hidden = std::make_unique<TKV_Path>(5, ignored.getColor(), ignored.FThickness, ignored.FDash,
                                                 s.doc.getNextID());
        hidden->drawLinePath({20, 30}, {120, 30});
        s.doc.add(std::move(hidden), 0);
    }
    addLine(s.doc, {20, 60}, {120, 60});
    // The line that will not print still counts for the boundary: its Y of 30 puts the top at 25.
    setUpA4Portrait(s.layout, s.doc, printPreviewBoundary(s.doc));
    const double px = pxPerMm(kDpi);
    const QImage paper = s.paint(settingsWith());
    EXPECT_FALSE(anyInk(paper, int(40 * px), int(17 * px), int(100 * px), int(23 * px))) << "absent on paper";
    // 60 - 25 + 15 = 50 mm from the top, searched 3 mm up and down. The hidden line would be at 20
    // mm.
    EXPECT_TRUE(anyInk(paper, int(40 * px), int(47 * px), int(100 * px), int(53 * px))) << "the other line prints";

    // The preview draws with both flags set.
    for (bool show : {true, false}) {
        // Built by hand and not through paintPrintPage, because the choice to show such shapes
        // applies to the preview; on paper they are left out.
        TCanvasPaintState st;
        st.IsPrinting = true;
        st.IsPrintPreviewing = true;
        st.ShowShapesIgnoredInPrinting = show;
        st.View = s.layout.previewView();
        st.CanvasWidth = 600;
        st.CanvasHeight = 800;
        QImage preview(600, 800, QImage::Format_RGB32);
        preview.fill(Qt::white);
        QPainter p(&preview);
        TCanvasPainter painter;
        painter.setContext(st, s.palette, &s.doc);
        painter.paintShapes(p);
        p.end();
        // The same stretch of the hidden line, now found through the preview's own view and not
        // from the paper's margins.
        const TPointF a = st.View.realToScreen({40, 30});
        const TPointF b = st.View.realToScreen({100, 30});
        EXPECT_EQ(anyInk(preview, int(a.X), int(a.Y) - 3, int(b.X), int(b.Y) + 3), show) << show;
    }
}

TEST(PrintSheet, ScalePositionFourPrintsNoScale) {
    const double px = pxPerMm(kDpi);
    for (int pos : {0, 4}) {
        Sheet s;
        addLine(s.doc, {20, 30}, {40, 30});
        setUpA4Portrait(s.layout, s.doc, printPreviewBoundary(s.doc));
        // Set after the layout is made; the position is read from the document when the page is
        // painted.
        s.doc.FPrintScalePos[0] = pos;
        const QImage img = s.paint(settingsWith());
        // The bottom-right scale lies around (200, 287) mm on the sheet.
        EXPECT_EQ(anyInk(img, int(150 * px), int(250 * px), int(205 * px), int(292 * px)), pos == 0) << pos;
    }
}

TEST(PrintPreviewPainting, PrintedPagesBlueSkippedPagesRed) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    doc.clearPrintPagesInfo();
    TPrintLayout layout;
    layout.FProject = &doc;
    layout.FBoundary = {0, 0, 400, 100};
    layout.applyPageSetup({}, 800, 420);
    layout.layout(800, 420);  // 2 px per mm
    // The second page starts at 534 pixels, which is 267 mm at 2 pixels per mm. Its mark is then
    // flipped to skipped.
    layout.addPage();
    layout.togglePageTarget(1);
    QImage img(800, 420, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    drawPreviewPages(p, layout);
    p.end();
    const QColor printed = img.pixelColor(40, 40);
    const QColor skipped = img.pixelColor(534 + 40, 330);
    // Compares the channels with each other and not with fixed values, so the test holds for
    // lighter or darker tints.
    EXPECT_GT(printed.blue(), printed.red() + 20);
    EXPECT_GT(skipped.red(), skipped.blue() + 20);
    // The skipped page's diagonal runs from (534, 0) through (634, 67.4).
    int darkest = 255;
    // The diagonal passes column 634 between two rows, so the darkest of rows 60 to 75 is taken
    // and compared with the plain tint of the same page.
    for (int y = 60; y <= 75; ++y) darkest = std::min(darkest, img.pixelColor(634, y).green());
    EXPECT_LT(darkest, skipped.green() - 30);
}

// ---- Through QPrinter to PDF ------------------------------------------------------------------

namespace {

// Prints a Sheet through a real QPrinter into a temporary PDF. The printer runs in full page mode,
// which puts the origin at the paper's corner. The page view adds the margins itself, so they
// would otherwise be counted twice.
struct PdfPrint {
    QTemporaryDir dir;
    QString file;
    QPrinter printer{QPrinter::HighResolution};

    PdfPrint() {
        file = dir.filePath(QStringLiteral("print.pdf"));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                          QPageLayout::Millimeter));
        // A new page layout brings its own mode: full page again.
        printer.setFullPage(true);
        printer.setResolution(300);
    }
    // Returns the number of sheets printed, or -1 when the printer could not be started. The
    // layout must be set up first. The painter is ended before returning, because the file is
    // complete only then and the tests read it straight away.
    int print(Sheet& s, const TPrintSettings& settings) {
        QPainter painter;
        if (!painter.begin(&printer)) return -1;
        const int sheets = printPages(painter, printer, s.layout, settings, paperDocumentPainter(s.doc, s.palette, s.base));
        painter.end();
        return sheets;
    }
};

} // namespace

TEST(PrintToPdf, OnlyPrintedPagesBecomeSheets) {
    Sheet s;
    addLine(s.doc, {0, 0}, {400, 0});
    setUpA4Portrait(s.layout, s.doc, printPreviewBoundary(s.doc));
    s.layout.addPage();
    s.layout.addPage();
    ASSERT_EQ(s.layout.pageCount(), 3);
    // Pages 0 and 2 are switched off, leaving the middle one. That tests a skipped first page and
    // a skipped last page together.
    s.doc.FPrintTarget[0] = false;
    s.doc.FPrintTarget[2] = false;
    PdfPrint pdf;
    // Checked before the skip below, so the count is tested even where poppler-utils is absent.
    EXPECT_EQ(pdf.print(s, settingsWith()), 1);
    if (printtest::tool("pdfinfo").isEmpty()) GTEST_SKIP() << "pdfinfo not installed";
    const auto info = runTool(tool("pdfinfo"), {pdf.file});
    ASSERT_TRUE(info.has_value());
    // A new page begun for the skipped page 0 would show here as a second sheet, although the
    // count above would still be 1.
    EXPECT_EQ(pdfinfoField(*info, "Pages"), "1") << "no blank first sheet";
}

TEST(PrintToPdf, A4PageWithTrueScaleLines) {
    // Skipped at the start because nearly all that follows reads the finished file with these
    // tools.
    if (tool("pdfinfo").isEmpty() || tool("pdftoppm").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    Sheet s;
    addLine(s.doc, {20, 30}, {120, 30});
    addLine(s.doc, {20, 40}, {20, 140});
    setUpA4Portrait(s.layout, s.doc, printPreviewBoundary(s.doc));
    PdfPrint pdf;
    ASSERT_EQ(pdf.print(s, settingsWith()), 1);

    const auto info = runTool(tool("pdfinfo"), {pdf.file});
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(pdfinfoField(*info, "Page size").startsWith("595 x 842 pts")) << info->toStdString();

    // At 254 dpi one pixel is 0.1 mm.
    const QImage img = renderPdfPage(pdf.file, 254);
    ASSERT_FALSE(img.isNull());
    // 210 mm at 10 pixels per mm. This confirms the scale of the picture before lengths are
    // measured in it.
    EXPECT_NEAR(img.width(), 2100, 2);
    // The line lies 20 mm from the top, row 200. The tolerance is 2 pixels, or 0.2 mm on the
    // sheet.
    EXPECT_NEAR(longestRowRun(img, 195, 205), 1000, 2) << "100 mm across on the PDF page";
    EXPECT_NEAR(longestColRun(img, 195, 205, 300, img.height() - 1), 1000, 2) << "100 mm down on the PDF page";

    // Lines stay lines: no picture of any shape in the file.
    if (!tool("pdfimages").isEmpty()) {
        const auto images = runTool(tool("pdfimages"), {"-list", pdf.file});
        ASSERT_TRUE(images.has_value());
        // Two lines are the headings of pdfimages -list; a third would be a picture.
        EXPECT_LE(images->trimmed().split('\n').size(), 2) << images->toStdString();
    }
}
