// The main window's print and PDF commands with their dialogs replaced: the
// order of the steps, what stops them, the preview's choices kept in the
// options, a small document printed to PDF at true scale through the window's
// own canvas painter, and the print areas on the canvas (F7).
#include "PrintTestSupport.h"

#include "common/TestSupport.h"
#include "mainwindow/CanvasFixture.h"
#include "io/fPrintPreview.h"
#include "mainwindow/fKV_CAD_Main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace printtest;

namespace {

// Runs the main window's print and PDF commands without a dialog on screen. The constructor puts
// lambdas in place of the window's dialogs. They note their names in steps and their texts in
// messages, so a test can compare the whole order of events at once. A test adds shapes, changes
// previewResult or inPreview if it needs to, then calls print() and looks at the file named by
// pdf. The lambdas hold this, so the struct must stay where it was built. home and out come before
// w, so they exist before the window and outlive it.
struct PrintWindow {
    TemporaryHome home;
    QTemporaryDir out;
    TfrmKorv w;
    QString pdf;
    QStringList messages;
    QStringList steps;
    int previewResult = QDialog::Accepted;
    std::function<void(TfrmPreview&)> inPreview;

    PrintWindow() {
        pdf = out.filePath(QStringLiteral("printed.pdf"));
        w.FPrintDialogs.ShowMessage = [this](TPrintMessageKind, const QString& text) { messages << text; };
        // Accepting here is what creates the file: the printer is turned to PDF output at pdf. A
        // test that replaces this dialog and still wants a file must set both format and name
        // itself.
        w.FPrintDialogs.ExecPrintDialog = [this](QPrinter& printer) {
            steps << "print dialog";
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        w.FPrintDialogs.ExecPageSetup = [this](QPrinter& printer) {
            steps << "page setup";
            printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                              QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
            return true;
        };
        // The step is noted before inPreview runs, so whatever a test clicks inside the preview is
        // listed after "preview". An empty inPreview is skipped.
        w.FPrintDialogs.ExecPreview = [this](TfrmPreview& preview) {
            steps << "preview";
            if (inPreview) inPreview(preview);
            return previewResult;
        };
        // The paper the printer is set to: A4 upright, 15 mm margins.
        w.activePrinter().setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                    QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    }
    // Expected messages are looked up in the window's own texts, so the tests do not depend on
    // their wording.
    QString text(const char* key) const { return w.interfaceSettings.text(QString::fromLatin1(key)); }
    // Two 100 mm lines, one across and one down. The preview boundary starts 5 mm left of and
    // above them, at (15, 25). With 15 mm margins the line across therefore lies 20 mm from the
    // top and left edges of the sheet, and the line down begins 30 mm from the top.
    void addPattern() {
        addLine(*w.project.PathList, {20, 30}, {120, 30});
        addLine(*w.project.PathList, {20, 40}, {20, 140});
    }
    // The command, then the timer's run as the event loop would start it.
    void print() {
        // The command itself shows nothing; it starts a timer that opens the preview. When the
        // command stops early, as for an empty drawing, the timer is idle and nothing further
        // runs.
        w.actPrintExecute();
        if (w.ui.timerPrint->isActive()) w.timerPrintTimer();
    }
};

} // namespace

TEST(PrintCommand, ActionsAreWired) {
    TemporaryHome home;
    TfrmKorv w;
    // The name is streamed into the failure text because a loop gives the same line number for all
    // three actions.
    for (const char* name : {"actPrint", "actExportAsPDF", "actShowHidePrintAreas"})
        EXPECT_TRUE(w.action(name)->isEnabled()) << name;
    ASSERT_NE(w.ui.frmPreview, nullptr) << "the preview is made at start";
    // The interval is in milliseconds. Being single shot, one command leads to one run of the
    // preview and not to a repeating one.
    EXPECT_EQ(w.ui.timerPrint->interval(), 100);
    EXPECT_TRUE(w.ui.timerPrint->isSingleShot());
    EXPECT_FALSE(w.ui.timerPrint->isActive());
}

TEST(PrintCommand, AnEmptyDrawingHasNothingToPrint) {
    PrintWindow p;
    // Triggered through the action and not by calling the method, so the connection between them
    // is tested too.
    p.w.action("actPrint")->trigger();
    // Comparing the whole list also proves that the message is given once and that no second one
    // follows.
    EXPECT_EQ(p.messages, QStringList{p.text("Nothing2Print")});
    EXPECT_TRUE(p.steps.isEmpty());
    EXPECT_FALSE(p.w.ui.timerPrint->isActive());
}

// One step to the preview: no dialog and no message before it; the
// printer is chosen after it, and cancelling that prints nothing.
TEST(PrintCommand, TheCommandGoesStraightToThePreviewAndAskForThePrinterAfterIt) {
    PrintWindow p;
    p.addPattern();
    // Returning false is the user's cancel. The printer is left alone, so no file name is set by
    // this dialog.
    p.w.FPrintDialogs.ExecPrintDialog = [&](QPrinter&) {
        p.steps << "print dialog";
        return false;
    };
    // Called directly and not through print(), because the state between the command and the
    // timer's run is what is checked next.
    p.w.actPrintExecute();
    EXPECT_TRUE(p.steps.isEmpty()) << p.steps.join(", ").toStdString();
    EXPECT_TRUE(p.messages.isEmpty()) << p.messages.join(" | ").toStdString();
    ASSERT_TRUE(p.w.ui.timerPrint->isActive()) << "the preview waits for the timer";
    p.w.timerPrintTimer();
    // The preview was accepted, since that is the default result, and only then is the printer
    // asked for.
    EXPECT_EQ(p.steps, (QStringList{"preview", "print dialog"}));
    EXPECT_TRUE(p.messages.isEmpty()) << p.messages.join(" | ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(p.pdf));
    EXPECT_FALSE(p.w.printing.FIsPrinting);
    // Cancelled in the preview: no print dialog either.
    p.steps.clear();
    p.previewResult = QDialog::Rejected;
    p.print();
    EXPECT_EQ(p.steps, QStringList{"preview"});
}

// The page settings are reached from the preview; a sheet turned there is
// shown at once and printed as shown, its calibration turned with it.
TEST(PrintCommand, PageSettingsFromThePreviewAreWhatIsPrinted) {
    PrintWindow p;
    p.addPattern();
    // These are the measured lengths of nominal 100 mm bars: across the upright sheet the printer
    // gives 98 mm, down it gives 100 mm.
    p.w.interfaceSettings.FOptions->FPrintCalibration = {98.0f, 100.0f};
    // Turns the sheet to landscape with narrower margins, so both the page width and the
    // calibration have to be worked out anew.
    p.w.FPrintDialogs.ExecPageSetup = [&](QPrinter& printer) {
        p.steps << "page setup";
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                          QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        return true;
    };
    float pageWidth = 0.0f;
    TPointF calibration;
    p.inPreview = [&](TfrmPreview& preview) {
        // The click runs the replaced page setup before it returns, so the layout read in the next
        // lines must already be that of the turned sheet.
        preview.btnPageSetup->click();
        pageWidth = preview.FLayout.FPageWidth;
        calibration = preview.FLayout.FCalibrationRatio;
    };
    p.print();
    EXPECT_EQ(p.steps, (QStringList{"preview", "page setup", "print dialog"}));
    // The long side of A4 is now across: 297 mm where the upright sheet had 210 mm.
    EXPECT_FLOAT_EQ(pageWidth, 297.0f);
    EXPECT_FLOAT_EQ(calibration.X, 1.0f) << "landscape: the printer's across is the drawing's down";
    // The correction is nominal over measured, 100 / 98 or about 1.0204. It belonged to X on the
    // upright sheet and moves to Y when the sheet is turned.
    EXPECT_FLOAT_EQ(calibration.Y, 100.0f / 98.0f);
    ASSERT_TRUE(QFileInfo::exists(p.pdf));
    // GTEST_SKIP leaves the test at once, so the checks that need no outside tool have to stand
    // above it.
    if (tool("pdfinfo").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    const auto info = runTool(tool("pdfinfo"), {p.pdf});
    ASSERT_TRUE(info.has_value());
    // PDF sizes are in points of 1/72 inch: 297 / 25.4 * 72 is about 842 and 210 / 25.4 * 72 about
    // 595, width first.
    EXPECT_TRUE(pdfinfoField(*info, "Page size").startsWith("842 x 595 pts")) << info->toStdString();
}

// Another paper chosen in the print dialog would print other pages than the
// preview showed: the preview comes back on it before anything is printed.
TEST(PrintCommand, AnotherPaperFromThePrintDialogIsPreviewedBeforePrinting) {
    PrintWindow p;
    p.addPattern();
    int dialogs = 0;
    // The paper changes in the first call alone. The second call finds A5 already set and leaves
    // it, so the preview and the dialog agree and printing goes ahead.
    p.w.FPrintDialogs.ExecPrintDialog = [&](QPrinter& printer) {
        p.steps << "print dialog";
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(p.pdf);
        if (++dialogs == 1)
            printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait,
                                              QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        return true;
    };
    QList<float> widths;
    // Notes one width for each time the preview is shown, which tells whether the second one was
    // laid out on the new paper.
    p.inPreview = [&](TfrmPreview& preview) { widths << preview.FLayout.FPageWidth; };
    p.print();
    EXPECT_EQ(p.steps, (QStringList{"preview", "print dialog", "preview", "print dialog"}));
    // 210 mm is the width of A4 upright, 148 mm that of A5.
    EXPECT_EQ(widths, (QList<float>{210.0f, 148.0f}));
    ASSERT_TRUE(QFileInfo::exists(p.pdf));
    if (tool("pdfinfo").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    const auto info = runTool(tool("pdfinfo"), {p.pdf});
    ASSERT_TRUE(info.has_value());
    // A5 is 148 x 210 mm, which gives 420 x 595 points.
    EXPECT_TRUE(pdfinfoField(*info, "Page size").startsWith("420 x 595 pts")) << info->toStdString();
}

TEST(PrintCommand, PrintsTheDrawingToPdfAtTrueScale) {
    PrintWindow p;
    p.addPattern();
    // The window's view before printing. Printing uses the same canvas at another scale, so the
    // view has to be put back exactly; identicalTo below allows no tolerance.
    const TPointF scale = p.w.canvas.FScale;
    const TPointF offset = p.w.canvas.FOffset;
    // Both flags are reset by the time printing returns, so they are copied while the preview is
    // open and checked afterwards.
    bool previewing = false, printing = false;
    TRectF boundary;
    QString calibrationNote;
    p.inPreview = [&](TfrmPreview& preview) {
        previewing = p.w.printing.FIsPrintPreviewing;
        printing = p.w.printing.FIsPrinting;
        boundary = preview.FLayout.FBoundary;
        calibrationNote = preview.lblPrintCalibration->text();
        EXPECT_TRUE(preview.pnlTools2->isEnabled());
        EXPECT_FALSE(preview.FCache.isNull()) << "the drawing was rendered for the preview";
    };
    p.w.actPrintExecute();
    EXPECT_TRUE(p.steps.isEmpty());
    ASSERT_TRUE(p.w.ui.timerPrint->isActive()) << "the preview waits for the timer";
    p.w.timerPrintTimer();
    EXPECT_EQ(p.steps, (QStringList{"preview", "print dialog"}));
    // How to check the sheet's 100 mm scales is said in the preview, not by a message before it.
    EXPECT_TRUE(p.messages.isEmpty()) << p.messages.join(" | ").toStdString();
    EXPECT_EQ(calibrationNote, p.text("PrintCalibrationMac"));
    EXPECT_TRUE(previewing);
    EXPECT_TRUE(printing);
    // The pattern reaches from 20 to 120 mm across. The boundary adds 5 mm on the left and 10 mm
    // on the right, giving 15 and 130.
    EXPECT_FLOAT_EQ(boundary.Left, 15.0f);
    EXPECT_FLOAT_EQ(boundary.Right, 130.0f);
    // Afterwards the window draws for the screen again, at its own view.
    EXPECT_FALSE(p.w.printing.FIsPrinting);
    EXPECT_FALSE(p.w.printing.FIsPrintPreviewing);
    EXPECT_TRUE(p.w.canvas.FIsPrintAreaAvailable);
    // A factor left over from printing would change the line widths on screen, so it must be back
    // at 1.
    EXPECT_FLOAT_EQ(p.w.canvas.FPrintLineFactor, 1.0f);
    EXPECT_TRUE(p.w.canvas.FScale.identicalTo(scale));
    EXPECT_TRUE(p.w.canvas.FOffset.identicalTo(offset));

    ASSERT_TRUE(QFileInfo::exists(p.pdf));
    if (tool("pdfinfo").isEmpty() || tool("pdftoppm").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    const auto info = runTool(tool("pdfinfo"), {p.pdf});
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(pdfinfoField(*info, "Pages"), "1");
    EXPECT_TRUE(pdfinfoField(*info, "Page size").startsWith("595 x 842 pts")) << info->toStdString();
    const QImage img = renderPdfPage(p.pdf, 254);  // 10 px per mm
    ASSERT_FALSE(img.isNull());
    // The line across lies 20 mm from the top, at row 200, so rows 195 to 205 are searched. 100 mm
    // is 1000 pixels, and the tolerance of 2 pixels is 0.2 mm.
    EXPECT_NEAR(longestRowRun(img, 195, 205), 1000, 2) << "100 mm across";
    // The line down starts at 40 - 25 + 15 = 30 mm, which is row 300. Starting the search there
    // leaves out the line across, whose left end is in the same columns.
    EXPECT_NEAR(longestColRun(img, 195, 205, 300, img.height() - 1), 1000, 2) << "100 mm down";
    // The calibration scale's corner, 5 mm outside the printable area's bottom right.
    EXPECT_TRUE(anyInk(img, 1000, 2850, 2000, 2880));
    EXPECT_TRUE(saveIfAsked(img.scaledToWidth(800, Qt::SmoothTransformation), "printed_page.png"));
}

TEST(PrintCommand, SeveralSheetsStayVectorAndSkippedPagesArePassedOver) {
    PrintWindow p;
    // At 400 mm the line is longer than one A4 page is wide, so the drawing needs more than one
    // sheet.
    addLine(*p.w.project.PathList, {0, 10}, {400, 10});
    // Small circles: on screen the painter keeps pictures of such shapes.
    for (int i = 0; i < 40; ++i) {
        auto c =
            std::make_unique<TKV_Path>(2, 0xFFFFFFFFu, 2.0f, TStrokeDash::Solid, p.w.project.PathList->getNextID());
        c->drawEllipsePath({float(5 + 9 * i), 22}, 4, 4);
        p.w.project.PathList->add(std::move(c), 0);
    }
    // Two pages are added to the first, making three. Page 1 in the middle is then switched off,
    // so the print has to go from page 0 straight to page 2.
    p.inPreview = [](TfrmPreview& preview) {
        preview.btnAddPageClick();
        preview.btnAddPageClick();
        preview.FLayout.togglePageTarget(1);
    };
    p.print();
    ASSERT_TRUE(QFileInfo::exists(p.pdf));
    if (tool("pdfinfo").isEmpty() || tool("pdfimages").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    const auto info = runTool(tool("pdfinfo"), {p.pdf});
    ASSERT_TRUE(info.has_value());
    // Three pages less the skipped one. A blank sheet left for the skipped page would make this 3.
    EXPECT_EQ(pdfinfoField(*info, "Pages"), "2");
    // Pages painted at one scale draw every shape as lines, never as pictures.
    const auto images = runTool(tool("pdfimages"), {"-list", p.pdf});
    ASSERT_TRUE(images.has_value());
    // pdfimages -list begins with two heading lines, so more than two lines would mean that at
    // least one picture is in the file.
    EXPECT_LE(images->trimmed().split('\n').size(), 2) << images->toStdString();
}

// Stitching holes printed to PDF are paths: no picture in the file (the
// canvas keeps a small picture of a hole's dot for the screen), and every
// hole is on the page where it is drawn.
TEST(PrintCommand, HolesPrintAsPathsNotPictures) {
    // A new window is made for each pass, so the check box set in the first does not carry over
    // into the second.
    for (const bool asDots : {false, true}) {
        PrintWindow p;
        // This line fixes the top left of the drawing at (10, 10) while the holes lie below it.
        // The pixel positions worked out further down depend on that.
        addLine(*p.w.project.PathList, {10, 10}, {110, 10});
        std::vector<TPointF> centres;
        // The holes are 2.5 mm apart, from 12 mm to 12 + 2.5 * 39 = 109.5 mm, so they stay within
        // the length of the line above them.
        for (int i = 0; i < 40; ++i) {
            auto h = std::make_unique<TKV_Path>(kPalletStitchingHole, 0xFF000000u, 1.0f, TStrokeDash::Solid,
                                                p.w.project.PathList->getNextID());
            const TPointF c(float(12 + 2.5 * i), 20.0f);
            h->createStichPath(c, false, p.w.session.FSelectedPrickingIron, 0, 0);
            p.w.project.PathList->add(std::move(h), 0);
            centres.push_back(c);
        }
        // The choice is made in the preview, as a user would make it, and must be carried from
        // there to the painting of the paper.
        p.inPreview = [asDots](TfrmPreview& preview) { preview.chkPrintStitchingHoleAsDot->setChecked(asDots); };
        p.print();
        ASSERT_TRUE(QFileInfo::exists(p.pdf));
        if (tool("pdfimages").isEmpty() || tool("pdftoppm").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
        const auto images = runTool(tool("pdfimages"), {"-list", p.pdf});
        ASSERT_TRUE(images.has_value());
        // The two lines are the headings pdfimages prints even when it finds no picture.
        EXPECT_EQ(images->trimmed().split('\n').size(), 2) << "no image objects:\n" << images->toStdString();
        // At 10 px per mm the page's printable area starts 15 mm in; the
        // boundary starts 5 mm left of and above the drawing.
        const QImage img = renderPdfPage(p.pdf, 254);
        ASSERT_FALSE(img.isNull());
        for (TPointF c : centres) {
            // Takes off the drawing's corner at 10, adds 5 mm of boundary and 15 mm of margin,
            // then goes to pixels. The hole at (12, 20) gives x = (12 - 10 + 5 + 15) * 10 = 220
            // and y = (20 - 10 + 5 + 15) * 10 = 300.
            const int x = int(std::lround((c.X - 10 + 5 + 15) * 10)), y = int(std::lround((c.Y - 10 + 5 + 15) * 10));
            // Searches 0.6 mm to each side of the centre. That is less than half the 2.5 mm
            // between holes, so a neighbour's centre cannot stand in for a hole that is absent.
            EXPECT_TRUE(anyInk(img, x - 6, y - 6, x + 6, y + 6)) << "hole at " << c.X << (asDots ? " (dots)" : "");
        }
        EXPECT_TRUE(saveIfAsked(img.copy(150, 150, 1300, 300), asDots ? "printed_holes_dots.png" : "printed_holes.png"));
    }
}

TEST(PrintCommand, OkWithNoPageMarkedSaysWhyNothingIsPrinted) {
    PrintWindow p;
    p.addPattern();
    auto ring = std::make_unique<TKV_Path>(2, 0xFFFFFFFFu, 2.0f, TStrokeDash::Solid, p.w.project.PathList->getNextID());
    // The ring lies inside the space the two lines already span, so it does not change the
    // boundary.
    ring->drawEllipsePath({70, 90}, 25, 18);
    p.w.project.PathList->add(std::move(ring), 0);
    p.inPreview = [](TfrmPreview& preview) {
        // Every page of the preview is switched to "skip".
        preview.btnAddPageClick();
        // The call flips a page's mark, so this works because both pages start out marked for
        // printing.
        preview.FLayout.togglePageTarget(0);
        preview.FLayout.togglePageTarget(1);
    };
    p.print();
    ASSERT_FALSE(p.messages.isEmpty());
    // Checks the last message alone, so other messages may come before it.
    EXPECT_EQ(p.messages.last(), p.text("PrintNoPageMarked"));
    // The preview was accepted, yet no file may appear: an empty PDF would look like a finished
    // print.
    EXPECT_FALSE(QFileInfo::exists(p.pdf));
    EXPECT_FALSE(p.w.printing.FIsPrinting);
}

TEST(PrintCommand, PreviewChoicesPersistInTheOptionsAndCancelPrintsNothing) {
    PrintWindow p;
    p.addPattern();
    // Both options start as the opposite of what the preview sets below, so a value that was not
    // stored cannot pass unnoticed.
    p.w.interfaceSettings.FOptions->FPrintInColor = false;
    p.w.interfaceSettings.FOptions->FPrintRulerInside = true;
    bool rulerShown = false;
    // Cancelling stops the printing but does not undo the choices made in the preview; those are
    // kept either way.
    p.previewResult = QDialog::Rejected;
    p.inPreview = [&](TfrmPreview& preview) {
        // Read before the box is changed, to see what the preview was opened with.
        rulerShown = preview.chkPreview_RulerInside->isChecked();
        preview.chkPrintInColor->setChecked(true);
        preview.chkPreview_RulerInside->setChecked(false);
    };
    p.print();
    EXPECT_TRUE(rulerShown) << "the option comes into the preview";
    EXPECT_TRUE(p.w.interfaceSettings.FOptions->FPrintInColor);
    EXPECT_FALSE(p.w.interfaceSettings.FOptions->FPrintRulerInside);
    EXPECT_FALSE(QFileInfo::exists(p.pdf));
    EXPECT_FALSE(p.w.printing.FIsPrinting);
}

TEST(PrintCommand, CalibrationFromTheOptionsReachesThePreview) {
    PrintWindow p;
    p.addPattern();
    p.w.interfaceSettings.FOptions->FPrintCalibration = {98.0f, 100.0f};
    TPointF seen;
    // Cancelled, because the layout has all that is checked here and no file is needed.
    p.previewResult = QDialog::Rejected;
    p.inPreview = [&](TfrmPreview& preview) { seen = preview.FLayout.FCalibrationRatio; };
    p.print();
    // 98 mm measured across gives a factor of 100 / 98 for X. Down the sheet 100 measured is
    // exact, so Y stays 1.
    EXPECT_FLOAT_EQ(seen.X, 100.0f / 98.0f) << "portrait A4";
    EXPECT_FLOAT_EQ(seen.Y, 1.0f);
}

TEST(PrintCommand, PdfCommandWritesWhatPrintingToAFileWritesThroughOneFileDialog) {
    PrintWindow p;
    p.addPattern();
    // First a print to a file, through its dialogs and the preview.
    p.print();
    ASSERT_TRUE(QFileInfo::exists(p.pdf));
    // Then Export As PDF: one save dialog, nothing else.
    const QString exported = p.out.filePath(QStringLiteral("exported.pdf"));
    QString suggested;
    // Clears what the first print noted, so the lists below hold the steps and messages of the
    // export alone.
    p.steps.clear();
    p.messages.clear();
    // Keeps the name offered to the user and answers with another, so the test can tell the
    // suggestion from the file written.
    p.w.FPrintDialogs.AskPdfFileName = [&](const QString& aSuggested) {
        p.steps << "save dialog";
        suggested = aSuggested;
        return exported;
    };
    p.w.action("actExportAsPDF")->trigger();
    EXPECT_EQ(p.steps, QStringList({"save dialog"}));
    EXPECT_TRUE(p.messages.isEmpty()) << p.messages.join(" | ").toStdString();
    EXPECT_TRUE(suggested.endsWith(".pdf")) << suggested.toStdString();
    EXPECT_TRUE(QFileInfo(suggested).isAbsolute()) << "the dialog opens in a folder of the user's, not the program's";
    ASSERT_TRUE(QFileInfo::exists(exported));
    // The next print still goes where the last went.
    EXPECT_EQ(p.w.activePrinter().outputFileName(), p.pdf);

    if (tool("pdfinfo").isEmpty() || tool("pdftoppm").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    const auto printed = runTool(tool("pdfinfo"), {p.pdf});
    const auto written = runTool(tool("pdfinfo"), {exported});
    ASSERT_TRUE(printed && written);
    EXPECT_EQ(pdfinfoField(*written, "Pages"), pdfinfoField(*printed, "Pages"));
    EXPECT_EQ(pdfinfoField(*written, "Page size"), pdfinfoField(*printed, "Page size"));
    // The same sheet, pixel for pixel, with its lines at true scale.
    const QImage a = renderPdfPage(p.pdf, 254);
    const QImage b = renderPdfPage(exported, 254);
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    // QImage compares size and pixels, so a shift or a change in line width anywhere on the sheet
    // fails here.
    EXPECT_EQ(a, b);
    EXPECT_NEAR(longestRowRun(b, 195, 205), 1000, 2) << "100 mm across";
    EXPECT_NEAR(longestColRun(b, 195, 205, 300, b.height() - 1), 1000, 2) << "100 mm down";
}

TEST(PrintCommand, PdfCommandBeforeAnyPrintWritesTheTrueScaleSheetOfThePrintersPaper) {
    PrintWindow p;
    p.addPattern();
    p.w.activePrinter().setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                  QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    const QString exported = p.out.filePath(QStringLiteral("first.pdf"));
    int asked = 0;
    // Counts the calls, since a second question for the same export would be wrong even if the
    // file came out right.
    p.w.FPrintDialogs.AskPdfFileName = [&](const QString&) {
        ++asked;
        return exported;
    };
    p.w.action("actExportAsPDF")->trigger();
    EXPECT_EQ(asked, 1);
    // Neither the preview nor the print dialog may appear: the sheet is laid out from the
    // printer's paper without asking.
    EXPECT_TRUE(p.steps.isEmpty()) << p.steps.join(", ").toStdString();
    ASSERT_TRUE(QFileInfo::exists(exported));
    // Cancelled: nothing written, nothing asked further.
    p.w.FPrintDialogs.AskPdfFileName = [&](const QString&) { return QString(); };
    const QString other = p.out.filePath(QStringLiteral("korvel.pdf"));
    p.w.action("actExportAsPDF")->trigger();
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_TRUE(p.messages.isEmpty()) << p.messages.join(" | ").toStdString();

    if (tool("pdfinfo").isEmpty() || tool("pdftoppm").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    const auto info = runTool(tool("pdfinfo"), {exported});
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(pdfinfoField(*info, "Pages"), "1");
    EXPECT_TRUE(pdfinfoField(*info, "Page size").startsWith("595 x 842 pts")) << info->toStdString();
    const QImage img = renderPdfPage(exported, 254);
    ASSERT_FALSE(img.isNull());
    EXPECT_NEAR(longestRowRun(img, 195, 205), 1000, 2) << "100 mm across";
}

TEST(PrintCommand, PrintAreasShowOnTheCanvasAfterAPreviewAndF7TogglesOnce) {
    PrintWindow p;
    p.addPattern();
    // A cancelled preview is enough: the pages are laid out when it opens, and the canvas shows
    // them afterwards.
    p.previewResult = QDialog::Rejected;
    p.print();
    ASSERT_TRUE(p.w.canvas.FIsPrintAreaAvailable);
    ASSERT_TRUE(p.w.canvas.FShowPrintAreas);
    // A fixed view of 2 pixels per mm makes the pixel counts below independent of how the window
    // was zoomed.
    p.w.canvas.FScale = {2, 2};
    p.w.canvas.FOffset = {50, 50};
    const TRectF page = p.w.getPrintPageRect(0);
    EXPECT_NEAR(page.Left, 15.0f, 1e-3);
    // The printable width: 210 mm less two margins of 15 mm. The frame on the canvas is this area
    // and not the whole sheet.
    EXPECT_NEAR(page.width(), 180.0f, 0.05);

    // Paints the canvas into an image and counts the columns along the page's top edge that show
    // blue. The 298 columns looked at stay on the edge, which is 180 mm or 360 pixels long. Black
    // behind it keeps the colour test simple.
    auto blueOnTopEdge = [&] {
        QImage img(800, 800, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter painter(&img);
        p.w.pboxPaint(painter);
        // The painter must be finished before the image's pixels are read.
        painter.end();
        const TPointF a = p.w.canvas.view().realToScreen(page.topLeft());
        int blue = 0;
        for (int x = int(a.X) + 2; x < int(a.X) + 300; ++x) {
            bool found = false;
            // Three rows are tried, because the edge can fall on either side of a whole pixel.
            for (int y = int(a.Y) - 1; y <= int(a.Y) + 1; ++y) {
                const QColor c = img.pixelColor(x, y);
                found = found || (c.blue() > 80 && c.red() < 60 && c.green() < 60);
            }
            if (found) ++blue;
        }
        return blue;
    };
    EXPECT_GT(blueOnTopEdge(), 50);
    // F7 twice in quick succession: the repetition is ignored.
    p.w.action("actShowHidePrintAreas")->trigger();
    p.w.action("actShowHidePrintAreas")->trigger();
    EXPECT_FALSE(p.w.canvas.FShowPrintAreas);
    EXPECT_EQ(blueOnTopEdge(), 0);
}

TEST(PrintCommand, PreviewShowsTheDrawingThroughTheWindowsPainter) {
    PrintWindow p;
    canvasfixture::fill(*p.w.project.PathList, p.w.newShapeStyle.FPalletList);
    p.previewResult = QDialog::Rejected;
    QImage shot;
    int inkInsidePage = 0;
    p.inPreview = [&](TfrmPreview& preview) {
        // The order matters: the window gets its size and is shown, the events bring it on screen,
        // the preview is laid out anew for that size, and the second round of events lets it
        // repaint before the picture is taken.
        preview.resize(1100, 760);
        preview.show();
        QApplication::processEvents();
        preview.pbPreviewResize();
        QApplication::processEvents();
        shot = preview.grab().toImage();
        // The pattern's outline, drawn black for paper, within page 0.
        const TRectF r = preview.FLayout.pageRectPx(0);
        for (int y = int(r.Top); y < int(r.Bottom); y += 2)
            for (int x = int(r.Left); x < int(r.Right); x += 2)
                if (qGray(preview.FCache.pixel(x, y)) < 100) ++inkInsidePage;
        preview.hide();
    };
    p.print();
    // A blank page would give a count near zero, so this shows that shapes were painted and not
    // just the frame.
    EXPECT_GT(inkInsidePage, 100);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(saveIfAsked(shot, "print_preview.png"));
}

TEST(PrintCommand, WithoutSystemPrintersThePdfOutputStandsIn) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system has printers";
    PrintWindow p;
    p.addPattern();
    QString suggested;
    // The name is read in the dialog because it must be set before the user sees it. Returning
    // false then ends the run without printing.
    p.w.FPrintDialogs.ExecPrintDialog = [&](QPrinter& printer) {
        suggested = printer.outputFileName();
        return false;
    };
    p.print();
    EXPECT_TRUE(p.messages.isEmpty());
    // Still true after the cancel: the printer itself was switched to PDF, not just the one print.
    EXPECT_EQ(p.w.activePrinter().outputFormat(), QPrinter::PdfFormat);
    EXPECT_TRUE(suggested.endsWith("korvel.pdf")) << suggested.toStdString();
}
