// Print pages keep their place in the drawing, in the main window's print
// command with its dialogs replaced (HOME in a temporary folder): a page
// dragged in the preview stays over the same millimetres of the pattern when
// the preview is resized, when the drawing grows on any side, after saving
// and loading the project, and a page the drawing shrank away from is still
// shown in the preview.
#include "PrintTestSupport.h"

#include "common/TestSupport.h"
#include "io/fPrintPreview.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fPaintBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace printtest;

namespace {

struct PrintWindow {
    TemporaryHome home;
    TfrmKorv w;
    std::function<void(TfrmPreview&)> inPreview;

    PrintWindow() {
        w.FPrintDialogs.ShowMessage = [](TPrintMessageKind, const QString&) {};
        w.FPrintDialogs.ExecPrintDialog = [](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            return true;
        };
        w.FPrintDialogs.ExecPageSetup = [](QPrinter& printer) {
            printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                              QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
            return true;
        };
        w.FPrintDialogs.ExecPreview = [this](TfrmPreview& preview) {
            // Shown, so that its paint box has a size and lays the pages out.
            preview.resize(1000, 700);
            preview.show();
            QApplication::processEvents();
            if (inPreview) inPreview(preview);
            preview.hide();
            return int(QDialog::Rejected);
        };
        // The paper the printer is set to.
        w.activePrinter().setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                                    QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        // A bag's front and its strap.
        addLine(*w.project.PathList, {0, 0}, {300, 0});
        addLine(*w.project.PathList, {300, 0}, {300, 400});
        addLine(*w.project.PathList, {0, 400}, {300, 400});
    }
    void print() {
        w.actPrintExecute();
        if (w.ui.timerPrint->isActive()) w.timerPrintTimer();
    }
};

void mouse(QWidget* box, QEvent::Type type, TPointF at, Qt::MouseButtons buttons) {
    const QPointF p(at.X, at.Y);
    QMouseEvent e(type, p, box->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(box, &e);
}

void expectAt(TPointF actual, TPointF expected, const char* what) {
    EXPECT_NEAR(actual.X, expected.X, 1e-3) << what;
    EXPECT_NEAR(actual.Y, expected.Y, 1e-3) << what;
}

} // namespace

TEST(PrintPagePlaces, APageStaysOverTheSameMillimetresOfTheDrawing) {
    PrintWindow p;
    TPointF laid;
    // First preview: a second page, dragged down with the mouse; then a smaller preview.
    p.inPreview = [&](TfrmPreview& preview) {
        preview.btnAddPage->click();
        ASSERT_EQ(preview.FLayout.pageCount(), 2);
        const TRectF r = preview.FLayout.pageRectPx(1);
        const TPointF grab{r.Left + 10, r.Top + 10};
        mouse(preview.pbPreview, QEvent::MouseButtonPress, grab, Qt::LeftButton);
        mouse(preview.pbPreview, QEvent::MouseMove, grab + TPointF(0, 40), Qt::LeftButton);
        mouse(preview.pbPreview, QEvent::MouseMove, grab + TPointF(0, 80), Qt::LeftButton);
        mouse(preview.pbPreview, QEvent::MouseButtonRelease, grab + TPointF(0, 80), Qt::NoButton);
        laid = preview.getOffsetRealPt(1);
        EXPECT_GT(laid.Y, 20.0f) << "dragged down by 80 px";
        const float scaleBefore = preview.FLayout.previewScale();
        preview.resize(700, 520);
        QApplication::processEvents();
        EXPECT_NE(preview.FLayout.previewScale(), scaleBefore) << "the preview was laid out anew";
        expectAt(preview.getOffsetRealPt(1), laid, "after resizing the preview");
        expectAt(preview.getOffsetRealPt(0), {-5, -5}, "page 0 at the region's corner");
    };
    p.print();
    expectAt(p.w.getPrintPageRect(1).topLeft(), laid, "the canvas shows it there");

    // The drawing grows to the left, upwards and to the right.
    addLine(*p.w.project.PathList, {-200, -150}, {500, -150});
    TPointF seen, page0;
    p.inPreview = [&](TfrmPreview& preview) {
        seen = preview.getOffsetRealPt(1);
        page0 = preview.getOffsetRealPt(0);
    };
    p.print();
    expectAt(seen, laid, "after the drawing grew");
    expectAt(page0, {-5, -5}, "page 0 where it was laid");

    // Saved and read back.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bag.kvc"));
    p.w.project.FFilename = file;
    ASSERT_TRUE(p.w.saveProjectToFile());
    ASSERT_TRUE(p.w.loadProject(file));
    p.print();
    expectAt(seen, laid, "after saving and loading");
}

TEST(PrintPagePlaces, APageTheDrawingShrankAwayFromIsStillShown) {
    PrintWindow p;
    p.inPreview = [](TfrmPreview& preview) { preview.btnAddPage->click(); };
    p.print();
    const TRectF page1 = p.w.getPrintPageRect(1);
    // Only a small piece is left at the origin.
    addLine(*p.w.project.PathList, {0, 0}, {20, 0});
    for (int i = 0; i < 3; ++i) p.w.project.PathList->items(i)->SetSelected(true);
    p.w.deleteSelectedShapes();
    ASSERT_EQ(p.w.project.PathList->count(), 1);
    TRectF shown;
    QSize box;
    p.inPreview = [&](TfrmPreview& preview) {
        shown = preview.FLayout.pageRectPx(1);
        box = preview.pbPreview->size();
        expectAt(preview.getOffsetRealPt(1), page1.topLeft(), "the page stays");
    };
    p.print();
    EXPECT_GE(shown.Left, -0.5f);
    EXPECT_GE(shown.Top, -0.5f);
    EXPECT_LE(shown.Right, float(box.width()) + 0.5f);
    EXPECT_LE(shown.Bottom, float(box.height()) + 0.5f);
}
