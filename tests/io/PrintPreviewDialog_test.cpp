// The print preview dialog: its controls as created, the tile check box's
// hold on printing into the margins, page buttons and mouse on the preview,
// the page setup taken from a printer, and a picture of it for the eye.
#include "io/fPrintPreview.h"
#include "PrintTestSupport.h"

#include "settings/UKV_Pallet.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace printtest;

namespace {

// Delivers the press and then the release with sendEvent, so the widget's handlers have run by the
// time this returns and the caller can check their effect at once. The release carries NoButton as
// its held buttons, as Qt reports a button that has just gone up.
void click(QWidget* w, Qt::MouseButton button, QPoint at) {
    const QPointF global = w->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// A dialog over a small pattern, laid out for A4 landscape.
struct Preview {
    // The dialog works on this document and printer by address: the layout points at the document,
    // the page setup at the printer, and the paint handler captures this. A Preview must therefore
    // stay where it was built and not be copied or moved.
    TShapeList doc{nullptr, QStringLiteral("en")};
    TPalletList palette;
    TfrmPreview dlg;
    QPrinter printer{QPrinter::HighResolution};

    Preview() {
        buildDefaultPalette(palette, true);
        doc.clearPrintPagesInfo();
        // A card holder: a 120 x 80 mm outline with a fold line and holes' row.
        addLine(doc, {0, 0}, {120, 0});
        addLine(doc, {120, 0}, {120, 80});
        addLine(doc, {120, 80}, {0, 80});
        addLine(doc, {0, 80}, {0, 0});
        // The fold line takes the colour and thickness of entry 3 itself, since addLine's defaults
        // are meant for entry 2.
        addLine(doc, {0, 40}, {120, 40}, 3, palette[3]->getColor(), palette[3]->FThickness);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setFullPage(true);
        // The left margin of 10.99 mm tells cutting off from rounding: PageSetupFromThePrinter
        // expects 10, where rounding would give 11.
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                          QMarginsF(10.99, 15, 15, 15), QPageLayout::Millimeter));
        dlg.FLayout.FProject = &doc;
        // Worked out after the five lines are in, because the result is stored and does not follow
        // later additions to the document.
        dlg.FLayout.FBoundary = printPreviewBoundary(doc);
        dlg.FLayout.FCalibrationRatio = {1, 1};
        // The handler builds a fresh paint state on each call from the view and line factor it is
        // handed, takes the canvas size from the device being painted on, and clears to white
        // before the shapes go on top.
        dlg.setPaintEvent([this](QPainter& p, const TCanvasView& view, float factor) {
            TCanvasPaintState st;
            st.View = view;
            st.IsPrinting = true;
            st.IsPrintPreviewing = true;
            st.PrintLineFactor = factor;
            st.CanvasWidth = float(p.device()->width());
            st.CanvasHeight = float(p.device()->height());
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillRect(QRectF(0, 0, st.CanvasWidth, st.CanvasHeight), Qt::white);
            TCanvasPainter painter;
            painter.setContext(st, palette, &doc);
            painter.paintShapes(p);
        });
        dlg.setPageSetupDialog(&printer, [](QPrinter&) { return true; });
    }
};

} // namespace

TEST(PrintPreviewDialog, ControlsAsCreated) {
    TfrmPreview dlg;
    EXPECT_EQ(dlg.objectName(), "frmPreview");
    EXPECT_TRUE(dlg.chkShowNotForPrintLines->isChecked());
    EXPECT_TRUE(dlg.chkPrintIntoMergin->isChecked());
    EXPECT_FALSE(dlg.chkTilePrint->isChecked());
    EXPECT_FALSE(dlg.chkPrintInColor->isChecked());
    EXPECT_FALSE(dlg.btnRemovePage->isEnabled());
    EXPECT_DOUBLE_EQ(dlg.nbPrintLineThickFactor->value(), 1.0);
    EXPECT_DOUBLE_EQ(dlg.nbPrintLineThickFactor->minimum(), 0.1);
    EXPECT_DOUBLE_EQ(dlg.nbPrintLineThickFactor->maximum(), 10.0);
    EXPECT_EQ(dlg.nbPrintLineThickFactor->decimals(), 1);
    EXPECT_DOUBLE_EQ(dlg.nbPreview_TileX->value(), 2.0);
    EXPECT_DOUBLE_EQ(dlg.nbPreview_TileX->maximum(), 20.0);
    EXPECT_DOUBLE_EQ(dlg.nbTileOverlapLen->value(), 10.0);
    EXPECT_DOUBLE_EQ(dlg.nbTileOverlapLen->maximum(), 20.0);
    EXPECT_EQ(dlg.getNumTileX(), 2);
    EXPECT_FLOAT_EQ(dlg.FLayout.FDPI, 0.0f);
    EXPECT_EQ(dlg.FLayout.FMargin.Left, 15);
    EXPECT_FLOAT_EQ(dlg.FLayout.FPageWidth, 297.0f);
    EXPECT_FLOAT_EQ(dlg.FLayout.FPageHeight, 210.0f);
    // Without a page setup nothing is laid out or painted.
    dlg.pbPreviewResize();
    EXPECT_TRUE(dlg.FCache.isNull());
}

TEST(PrintPreviewDialog, TilePrintHoldsPrintingIntoTheMarginsOff) {
    TfrmPreview dlg;
    dlg.chkTilePrint->setChecked(true);
    EXPECT_FALSE(dlg.chkPrintIntoMergin->isChecked());
    EXPECT_FALSE(dlg.chkPrintIntoMergin->isEnabled());
    EXPECT_TRUE(dlg.printSettings().TilePrint);
    EXPECT_FALSE(dlg.printSettings().PrintIntoMargin);
    dlg.chkTilePrint->setChecked(false);
    EXPECT_TRUE(dlg.chkPrintIntoMergin->isEnabled());
    EXPECT_FALSE(dlg.chkPrintIntoMergin->isChecked()) << "enabled again, not checked again";
}

TEST(PrintPreviewDialog, PageSetupFromThePrinter) {
    Preview p;
    ASSERT_TRUE(p.dlg.pageSetup());
    EXPECT_EQ(p.dlg.FLayout.FMargin.Left, 10) << "10.99 mm of margin is 10 mm";
    EXPECT_EQ(p.dlg.FLayout.FMargin.Top, 15);
    EXPECT_FLOAT_EQ(p.dlg.FLayout.FPageWidth, 297.0f);
    EXPECT_FLOAT_EQ(p.dlg.FLayout.FPageHeight, 210.0f);
    // 297 mm of paper less 10 mm on the left and 15 mm on the right leaves 272 mm.
    EXPECT_EQ(p.dlg.FLayout.FPrintAreaWidth, 272);
    EXPECT_GT(p.dlg.FLayout.FDPI, 0.0f);
    // The PDF output is offered 300 dpi.
    EXPECT_EQ(p.printer.resolution(), 300);
    EXPECT_TRUE(p.dlg.lblActiveDPI->text().startsWith("Active DPI[0 of 0]=300.00, 300.00; Printer=["))
        << p.dlg.lblActiveDPI->text().toStdString();
    // A cancelled page setup changes nothing.
    p.dlg.setPageSetupDialog(&p.printer, [](QPrinter& pr) {
        // The margins are changed before the callback refuses, so the check below shows that the
        // layout keeps its 10 mm even though the printer itself now says 30.
        pr.setPageMargins(QMarginsF(30, 30, 30, 30), QPageLayout::Millimeter);
        return false;
    });
    EXPECT_FALSE(p.dlg.pageSetup());
    EXPECT_EQ(p.dlg.FLayout.FMargin.Left, 10);
}

TEST(PrintPreviewDialog, PageButtonsAndMouse) {
    Preview p;
    p.dlg.resize(1000, 700);
    p.dlg.show();
    QApplication::processEvents();
    ASSERT_TRUE(p.dlg.pageSetup());
    p.dlg.pbPreviewResize();
    ASSERT_FALSE(p.dlg.FCache.isNull());
    // The cache is held in device pixels, so on a screen with a pixel ratio of 2 it is twice the
    // box's size each way.
    EXPECT_EQ(p.dlg.FCache.size(), p.dlg.pbPreview->size() * p.dlg.pbPreview->devicePixelRatioF());

    p.dlg.btnAddPage->click();
    EXPECT_EQ(p.dlg.FLayout.pageCount(), 2);
    EXPECT_TRUE(p.dlg.btnRemovePage->isEnabled());

    // Right button on page 1 skips it; a left click on page 0 moves its scale corner.
    const TRectF r1 = p.dlg.FLayout.pageRectPx(1);
    // The rectangle is read only after the page was added, since adding a page changes the layout.
    // The point lies 20 px inside the corner, clear of the page's edge.
    const QPoint in1(int(r1.Left + 20), int(r1.Top + 20));
    click(p.dlg.pbPreview, Qt::RightButton, in1);
    EXPECT_FALSE(p.doc.FPrintTarget[1]);
    click(p.dlg.pbPreview, Qt::LeftButton, QPoint(20, 20));
    // A fresh document has its scale mark at 0, so a single click brings it to 1.
    EXPECT_EQ(p.doc.FPrintScalePos[0], 1);

    p.dlg.btnRemovePage->click();
    EXPECT_EQ(p.dlg.FLayout.pageCount(), 1);
    EXPECT_FALSE(p.dlg.btnRemovePage->isEnabled());

    // Return in the thickness box takes arithmetic.
    p.dlg.nbPrintLineThickFactor->textEdit()->setText("1+0.5");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to the number box itself and not to its text edit; the typed sum must come out
    // as 1.5.
    QApplication::sendEvent(p.dlg.nbPrintLineThickFactor, &enter);
    EXPECT_FLOAT_EQ(p.dlg.getPrintThicknessFactor(), 1.5f);
}

TEST(PrintPreviewDialog, Screenshot) {
    Preview p;
    p.dlg.resize(1100, 760);
    p.dlg.show();
    QApplication::processEvents();
    ASSERT_TRUE(p.dlg.pageSetup());
    p.dlg.pbPreviewResize();
    p.dlg.btnAddPageClick();
    p.dlg.FLayout.togglePageTarget(1);
    p.dlg.FLayout.cyclePageState(0);
    p.dlg.pbPreview->update();
    QApplication::processEvents();
    const QImage shot = p.dlg.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(saveIfAsked(shot, "print_preview_dialog.png"));
    // The drawing shows in the picture: the outline's dark pixels inside page 0.
    const TCanvasView v = p.dlg.FLayout.previewView();
    const TPointF onOutline = v.realToScreen({60, 0});
    // The picture covers the whole dialog, so a point in paint box coordinates has to be shifted
    // by the box's place in it. The point (60, 0) is the middle of the outline's 120 mm edge.
    const QPoint at = p.dlg.pbPreview->mapTo(&p.dlg, QPoint(int(onOutline.X), int(onOutline.Y)));
    int darkest = 255;
    // Looks two rows up and down as well, because cutting the coordinates to whole pixels and
    // antialiasing can put the darkest row beside the computed one.
    for (int dy = -2; dy <= 2; ++dy) darkest = std::min(darkest, qGray(shot.pixel(at.x(), at.y() + dy)));
    EXPECT_LT(darkest, 120);
}
