// The PDF page picker on its own: the page list and its ticks, the page
// shown, the Import button, the fit of the page view and the rendering of a
// page, on small files written in the test.
#include "io/fPDFViewer.h"

#include "io/PdfTestFiles.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PDFViewer, ThePageListTheShownPageAndTheImportButton) {
    QTemporaryDir dir;
    const QString two = dir.filePath("two.pdf");
    const QString four = dir.filePath("four.pdf");
    ASSERT_TRUE(pdftest::writePdf(two, {{595, 842}, {842, 595}}));
    ASSERT_TRUE(pdftest::writePdf(four, {{100, 100}, {100, 100}, {100, 100}, {100, 100}}));
    TfrmPDFViewer v;
    EXPECT_EQ(v.PixelsPerInch, 96.0);
    EXPECT_EQ(v.windowTitle(), "PDF");

    ASSERT_EQ(v.setPDF(two), TPdfOpenStatus::Opened);
    ASSERT_EQ(v.pageCount(), 2);
    EXPECT_EQ(v.ListBox1->item(0)->text(), "Page 1");
    EXPECT_EQ(v.ListBox1->item(1)->text(), "Page 2");
    EXPECT_TRUE(v.isPageChecked(0));
    EXPECT_TRUE(v.isPageChecked(1));
    EXPECT_TRUE(v.btnLS_Import->isEnabled());
    EXPECT_TRUE(v.FPdfView->isActive());
    EXPECT_EQ(v.FPdfView->page(), 1);
    v.ListBox1->setCurrentRow(1);
    EXPECT_EQ(v.FPdfView->page(), 2);

    // Import is on exactly while a page is ticked.
    v.setPageChecked(0, false);
    EXPECT_TRUE(v.btnLS_Import->isEnabled());
    v.setPageChecked(1, false);
    EXPECT_FALSE(v.btnLS_Import->isEnabled());
    v.setPageChecked(1, true);
    EXPECT_TRUE(v.btnLS_Import->isEnabled());

    // Another file replaces the list; with 3 pages or more nothing is ticked.
    ASSERT_EQ(v.setPDF(four), TPdfOpenStatus::Opened);
    ASSERT_EQ(v.pageCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(v.isPageChecked(i));
    EXPECT_FALSE(v.btnLS_Import->isEnabled());
    EXPECT_EQ(v.FPdfView->page(), 1);

    // Neither a folder nor a missing file reaches the library.
    EXPECT_EQ(v.setPDF(dir.path()), TPdfOpenStatus::NotAFile);
    EXPECT_EQ(v.setPDF(dir.filePath("none.pdf")), TPdfOpenStatus::NotAFile);
    EXPECT_EQ(v.pageCount(), 0);
    EXPECT_FALSE(v.FPdfView->isActive());
}

TEST(PDFViewer, ThePageViewShowsTheWholePage) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a4.pdf");
    ASSERT_TRUE(pdftest::writePdf(file, {{595, 842}, {842, 595}}));
    TfrmPDFViewer v;
    v.resize(760, 560);
    v.show();
    ASSERT_EQ(v.setPDF(file), TPdfOpenStatus::Opened);
    for (int page : {0, 1}) {
        v.ListBox1->setCurrentRow(page);
        const QSize box = v.ScrollBox->viewport()->size();
        const QSize view = v.FPdfView->size();
        EXPECT_LE(view.width(), box.width()) << page;
        EXPECT_LE(view.height(), box.height()) << page;
        EXPECT_TRUE(view.width() >= box.width() - 1 || view.height() >= box.height() - 1) << page;
        // The page's own proportions.
        const double aspect = page == 0 ? 595.0 / 842.0 : 842.0 / 595.0;
        EXPECT_NEAR(double(view.width()) / view.height(), aspect, 0.01) << page;
    }
}

TEST(PDFViewer, PagesAreRenderedOnWhiteAt300Dpi) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a4.pdf");
    ASSERT_TRUE(pdftest::writePdf(file, {{595, 842}, {144, 72}}));
    TfrmPDFViewer v;
    ASSERT_EQ(v.setPDF(file), TPdfOpenStatus::Opened);
    float dpi = 0.0f;
    const QImage a4 = v.renderPage(0, dpi);
    EXPECT_EQ(dpi, 300.0f);
    EXPECT_EQ(a4.size(), QSize(2479, 3508));
    EXPECT_FALSE(a4.hasAlphaChannel());
    EXPECT_EQ(a4.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(a4.pixelColor(2400, 3400), QColor(Qt::white));
    const QImage small = v.renderPage(1, dpi);
    EXPECT_EQ(small.size(), QSize(600, 300));
    EXPECT_TRUE(v.renderPage(2, dpi).isNull());
    EXPECT_TRUE(v.renderPage(-1, dpi).isNull());
}
