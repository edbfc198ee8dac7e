// The main window's printing: the print and PDF commands with their dialogs,
// the print job run by the print timer, the print areas on the canvas (F7) and
// the stretch-compensation dialog the box-stitch strip asks. The page
// arithmetic and the painting of sheets are uPrintLayout's and uPrintJob's.
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fFormParts.h"
#include "catalog/fPartsRepository.h"

#include "io/fLengthAdjustDialog.h"
#include "io/fPrintPreview.h"
#include "io/uPrintJob.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

void TPrinterDeleter::operator()(QPrinter* aPrinter) const { delete aPrinter; }

// FormCreate's step: printer, preview, timer, canvas hooks and commands.
void TfrmKorv::setupPrinting() {
    ui.frmPreview = new TfrmPreview(this);
    ui.frmPreview->FLayout.FProject = project.PathList.get();
    ui.frmPreview->FLayout.OnChanged = [this] { setModified(true); };

    ui.timerPrint = new QTimer(this);
    ui.timerPrint->setObjectName(QStringLiteral("timerPrint"));
    ui.timerPrint->setSingleShot(true);
    ui.timerPrint->setInterval(100);
    connect(ui.timerPrint, &QTimer::timeout, this, [this] { timerPrintTimer(); });

    FPrintDialogs.ExecPrintDialog = [this](QPrinter& printer) {
        QPrintDialog dlg(&printer, this);
        return dlg.exec() == QDialog::Accepted;
    };
    FPrintDialogs.ExecPageSetup = [this](QPrinter& printer) {
        QPageSetupDialog dlg(&printer, this);
        return dlg.exec() == QDialog::Accepted;
    };
    FPrintDialogs.ExecPreview = [](TfrmPreview& preview) { return preview.exec(); };
    FPrintDialogs.AskPdfFileName = [this](const QString& suggested) {
        QFileDialog dlg(this, action(QStringLiteral("actExportAsPDF"))->text().remove(QLatin1Char('&')),
                        fileDialogPath(suggested), QStringLiteral("PDF (*.pdf)"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setDefaultSuffix(QStringLiteral("pdf"));
        // Exporting again over the PDF of an earlier export is what the user
        // came for: Qt's own question, in Qt's words, but with Yes as its
        // default; No goes back to the file dialog.
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        for (;;) {
            if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
            const QString file = dlg.selectedFiles().constFirst();
            if (!QFileInfo::exists(file) ||
                QMessageBox::warning(this, dlg.windowTitle(),
                                     QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                         .arg(QFileInfo(file).fileName()),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
                return rememberFileDialogChoice(file);
        }
    };
    FPrintDialogs.ExecLengthAdjust = [](TfrmLengthAdjustDialog& dialog) { return dialog.exec(); };
    FPrintDialogs.ShowMessage = [this](TPrintMessageKind kind, const QString& text) {
        if (kind == TPrintMessageKind::Error)
            QMessageBox::critical(this, productCaption(), text);
        else
            QMessageBox::information(this, productCaption(), text);
    };

    // The page frames on the canvas.
    paintCache.FCanvasPainter.Hooks.printPageRects = [this] {
        std::vector<TRectF> rects;
        if (!ui.frmPreview || !project.PathList) return rects;
        ui.frmPreview->FLayout.FProject = project.PathList.get();
        for (int i = 0; i < ui.frmPreview->FLayout.pageCount(); ++i) rects.push_back(getPrintPageRect(i));
        return rects;
    };
    paintCache.FCanvasPainter.Hooks.drawPageOverlapMarks = [this](QPainter& canvas, int page) {
        drawPageOverlapMarks(canvas, page);
    };

    auto enable = [this](const char* name, auto slot) {
        QAction* a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    enable("actPrint", [this] { actPrintExecute(); });
    enable("actExportAsPDF", [this] { actExportAsPDFExecute(); });
    enable("actShowHidePrintAreas", [this] { actShowHidePrintAreasExecute(); });
}

// The printer, made on first use.
QPrinter& TfrmKorv::activePrinter() {
    // Made at the first print: asking the system for its printers can take a
    // while, which a start-up need not wait for.
    if (!printing.FPrinter) {
        printing.FPrinter.reset(new QPrinter(QPrinter::HighResolution));
        // The sheet's corner is the painting's origin; the margins are ours.
        printing.FPrinter->setFullPage(true);
    }
    return *printing.FPrinter;
}

void TfrmKorv::showPrintMessage(TPrintMessageKind aKind, const QString& aKey) {
    if (FPrintDialogs.ShowMessage) FPrintDialogs.ShowMessage(aKind, interfaceSettings.text(aKey));
}

QString TfrmKorv::suggestedPdfFileName() const {
    if (!project.FFilename.isEmpty()) {
        const QFileInfo file(project.FFilename);
        return file.dir().filePath(file.completeBaseName() + QStringLiteral(".pdf"));
    }
    // In the folder last used, else the home folder.
    return fileDialogPath(QStringLiteral("korvel.pdf"));
}

// ---- Commands ------------------------------------------------------------------------------

bool TfrmKorv::ensurePrinterAvailable() {
    QPrinter& printer = activePrinter();
    // A printer that has gone from the system gives way to the first one there is.
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    if (printer.outputFormat() == QPrinter::NativeFormat && !printers.isEmpty() &&
        !printers.contains(printer.printerName()))
        printer.setPrinterName(printers.first());
    // Qt's PDF output stands in for a printer, so a system without printers
    // can still print to a file; only a printer that is neither fails.
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        printer.setOutputFileName(suggestedPdfFileName());
    if (printer.isValid()) return true;
    showPrintMessage(TPrintMessageKind::Error, QStringLiteral("NoPrintersFound"));
    showPrintMessage(TPrintMessageKind::Error, QStringLiteral("NoPrinter"));
    return false;
}

void TfrmKorv::actPrintExecute() {
    // One step to the preview: it shows the pages on the printer's paper at
    // once and holds the page settings; the printer is chosen after it, when
    // the pages are set, and the note on checking the 100 mm scales stands
    // in its status line instead of a message of its own.
    if (ui.frmRepository) ui.frmRepository->hide();
    if (!project.PathList || project.PathList->isEmpty()) {
        showPrintMessage(TPrintMessageKind::Error, QStringLiteral("Nothing2Print"));
        return;
    }
    ui.sbSelect->setChecked(true);
    ui.tabConTop->setCurrentWidget(ui.tabTop_Home);
    if (!ensurePrinterAvailable()) return;
    QPageLayout pl = printing.FPrinter->pageLayout();
    pl.setUnits(QPageLayout::Millimeter);
    printing.FPrinter->setPageLayout(pl);
    ui.frmPreview->applyPageSetup(*printing.FPrinter);
    ui.timerPrint->start();
}

void TfrmKorv::actExportAsPDFExecute() {
    // Here Qt writes PDF itself: one save dialog, then the pages as printing
    // to a file would write them (the layout, paper and options of the last
    // print), at true scale, without the print dialog and the preview.
    if (ui.frmRepository) ui.frmRepository->hide();
    if (!project.PathList || project.PathList->isEmpty()) {
        showPrintMessage(TPrintMessageKind::Error, QStringLiteral("Nothing2Print"));
        return;
    }
    const QString file = FPrintDialogs.AskPdfFileName ? FPrintDialogs.AskPdfFileName(suggestedPdfFileName()) : QString();
    if (file.isEmpty()) return;
    ui.sbSelect->setChecked(true);
    ui.tabConTop->setCurrentWidget(ui.tabTop_Home);
    QPrinter& printer = activePrinter();
    // The next Print still goes where the last one went.
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString printerName = printer.printerName();
    const QString outputFile = printer.outputFileName();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // Before any print, the pages take the printer's paper as the preview would.
    if (!(ui.frmPreview->FLayout.FDPI > 0.0f)) ui.frmPreview->applyPageSetup(printer);
    printPages(false);
    printer.setOutputFileName(outputFile);
    if (format == QPrinter::NativeFormat) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        if (!printerName.isEmpty()) printer.setPrinterName(printerName);
    }
}

void TfrmKorv::timerPrintTimer() {
    ui.timerPrint->stop();
    printPages(true);
}

void TfrmKorv::actShowHidePrintAreasExecute() {
    // F7 held down repeats: a repetition within 400 ms is ignored.
    const qint64 now = servicesRun.FStopwatch.isValid() ? servicesRun.FStopwatch.elapsed() : 0;
    const auto last = servicesRun.FStopwatchDict.constFind(QStringLiteral("F7"));
    const bool repeated = last != servicesRun.FStopwatchDict.constEnd() && now - *last < 400;
    servicesRun.FStopwatchDict.insert(QStringLiteral("F7"), now);
    if (repeated) return;
    canvas.FShowPrintAreas = !canvas.FShowPrintAreas;
    repaintCanvas();
}

// ---- The print job ---------------------------------------------------------------------------

TPointF TfrmKorv::getPrintScaleFactor() {
    QPrinter& printer = activePrinter();
    return ::getPrintScaleFactor(interfaceSettings.FOptions->FPrintCalibration, printer.width(), printer.height());
}

TRectF TfrmKorv::getPrintPageRect(int aPageIndex) const { return ui.frmPreview->FLayout.getPrintPageRect(aPageIndex); }

void TfrmKorv::drawPageOverlapMarks(QPainter& aCanvas, int aPageIndex) {
    ::drawPageOverlapMarks(aCanvas, canvas.view(), getPrintPageRect(aPageIndex),
                           ui.frmPreview->nbTileOverlapLen->value(), 1.0f);
}

// The preview's check boxes as the canvas painter reads them.
void TfrmKorv::gatherPrintPreviewState(TCanvasPaintState& aState) const {
    if (!ui.frmPreview) return;
    aState.PrintSelectedShapesOnly = ui.frmPreview->chkPrintSelectedShapesOnly->isChecked();
    aState.PrintStitchingHoleAsDot = ui.frmPreview->chkPrintStitchingHoleAsDot->isChecked();
    aState.PrintInColor = ui.frmPreview->chkPrintInColor->isChecked();
    aState.ShowShapesIgnoredInPrinting = ui.frmPreview->chkShowNotForPrintLines->isChecked();
    aState.TilePrint = ui.frmPreview->chkTilePrint->isChecked();
}

// Paints the whole document at a view for paper or the preview's picture.
void TfrmKorv::paintDocumentForPrint(QPainter& aCanvas, const TCanvasView& aView, float aLineFactor) {
    // The canvas painter draws at the window's view with its line factor;
    // both are the page's for this one paint.
    const TPointF scale = canvas.FScale;
    const TPointF offset = canvas.FOffset;
    canvas.FScale = aView.FScale;
    canvas.FOffset = aView.FOffset;
    canvas.FPrintLineFactor = aLineFactor;
    pboxPaint(aCanvas);
    canvas.FScale = scale;
    canvas.FOffset = offset;
    canvas.FPrintLineFactor = 1.0f;
}

// The preview (unless aShowPreview is false: the PDF export) and the page loop.
void TfrmKorv::printPages(bool aShowPreview) {
    activePrinter();
    TfrmPreview& preview = *ui.frmPreview;
    TPrintLayout& layout = preview.FLayout;
    layout.FProject = project.PathList.get();
    const TPointF savedScale = canvas.FScale;
    const TPointF savedOffset = canvas.FOffset;
    bool busyCursor = false;
    // Whatever happens, the window draws for the screen again afterwards.
    struct Restore {
        TfrmKorv* w;
        TPointF scale, offset;
        bool& busy;
        ~Restore() {
            w->canvas.FScale = scale;
            w->canvas.FOffset = offset;
            w->printing.FIsPrinting = false;
            w->printing.FIsPrintPreviewing = false;
            w->canvas.FPrintLineFactor = 1.0f;
            w->repaintCanvas();
            if (busy) QApplication::restoreOverrideCursor();
        }
    } restore{this, savedScale, savedOffset, busyCursor};

    // 2. The resolution nearest to 300 x 300 dpi (again for a printer chosen after the preview).
    auto chooseResolution = [this, &layout] {
        const std::vector<TPointF> resolutions = printerResolutions(*printing.FPrinter);
        const int chosen = choosePrintResolution(resolutions);
        if (chosen >= 0) {
            printing.FPrinter->setResolution(int(resolutions[size_t(chosen)].X));
            layout.FDPIxy = resolutions[size_t(chosen)];
        }
    };
    chooseResolution();
    // 3.-5.
    localizeForm(&preview);
    keepDialogOnScreen(&preview);
    // Both tool panels in the preview's width, in the new language's captions.
    preview.fitToolRows();
    // The page settings are the preview's: a sheet turned there turns the calibration with it.
    preview.setPageSetupDialog(printing.FPrinter.get(), [this](QPrinter& printer) {
        if (!FPrintDialogs.ExecPageSetup || !FPrintDialogs.ExecPageSetup(printer)) return false;
        ui.frmPreview->FLayout.FCalibrationRatio = getPrintScaleFactor();
        return true;
    });
    canvas.FIsPrintAreaAvailable = true;
    layout.FCalibrationRatio = getPrintScaleFactor();
    // Pages keep their place in the drawing: the preview shows them all,
    // also one the drawing has shrunk away from.
    layout.FBoundary = printPreviewBoundary(*project.PathList);
    layout.includePagesInBoundary();
    preview.chkPrintInColor->setChecked(interfaceSettings.FOptions->FPrintInColor);
    preview.chkPreview_RulerInside->setChecked(interfaceSettings.FOptions->FPrintRulerInside);
    // 6.-7.
    printing.FIsPrinting = true;
    preview.setPaintEvent([this](QPainter& canvas, const TCanvasView& view, float lineFactor) {
        paintDocumentForPrint(canvas, view, lineFactor);
    });
    preview.pnlTools2->setEnabled(true);
    for (;;) {
        printing.FIsPrintPreviewing = aShowPreview;
        preview.pbPreviewResize();
        // Without the preview the pages go out as it last left them.
        const int result = !aShowPreview             ? int(QDialog::Accepted)
                           : FPrintDialogs.ExecPreview ? FPrintDialogs.ExecPreview(preview)
                                                       : int(QDialog::Rejected);
        // 8.
        interfaceSettings.FOptions->FPrintInColor = preview.chkPrintInColor->isChecked();
        interfaceSettings.FOptions->FPrintRulerInside = preview.chkPreview_RulerInside->isChecked();
        printing.FIsPrintPreviewing = false;
        if (result != QDialog::Accepted) return;

        // 9. Nothing marked for printing wastes no sheet, and the user learns why nothing came out.
        if (!hasPrintedPage(layout)) {
            showPrintMessage(TPrintMessageKind::Information, QStringLiteral("PrintNoPageMarked"));
            return;
        }
        if (!aShowPreview) break;
        // The printer (and copies) for the pages as they are set.
        const TPageSetupValues shown = pageSetupValuesOf(printing.FPrinter->pageLayout());
        if (!FPrintDialogs.ExecPrintDialog || !FPrintDialogs.ExecPrintDialog(*printing.FPrinter)) return;
        if (!printing.FPrinter->isValid()) {
            showPrintMessage(TPrintMessageKind::Error, QStringLiteral("NoPrinter"));
            return;
        }
        // Another paper from the print dialog would print other pages than
        // the preview showed: they are shown again on it first.
        QPageLayout pl = printing.FPrinter->pageLayout();
        pl.setUnits(QPageLayout::Millimeter);
        printing.FPrinter->setPageLayout(pl);
        if (pageSetupValuesOf(pl) == shown) {
            chooseResolution();
            break;
        }
        preview.applyPageSetup(*printing.FPrinter);
        chooseResolution();
        layout.FCalibrationRatio = getPrintScaleFactor();
    }
    // The dialogs may have set a page layout of another mode: the sheet's
    // corner must be the origin the pages are placed from.
    printing.FPrinter->setFullPage(true);
    QPainter painter;
    if (!painter.begin(printing.FPrinter.get())) {
        showPrintMessage(TPrintMessageKind::Error, QStringLiteral("NoPrinter"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busyCursor = true;
    const TDocumentPainter paintDocument = [this](QPainter& canvas, const TCanvasView& view, float lineFactor) {
        paintDocumentForPrint(canvas, view, lineFactor);
    };
    try {
        ::printPages(painter, *printing.FPrinter, layout, preview.printSettings(), paintDocument);
        painter.end();
    } catch (const std::exception& e) {
        // The half-printed document is thrown away, not sent.
        printing.FPrinter->abort();
        painter.end();
        if (FPrintDialogs.ShowMessage) FPrintDialogs.ShowMessage(TPrintMessageKind::Error, QString::fromUtf8(e.what()));
    }
}

// ---- Stretch compensation ----------------------------------------------------------------------

// The stretch-compensation dialog for a strip of the developed length
// (mm): the factor chosen, or none when cancelled.
std::optional<float> TfrmKorv::askStretchCompensation(float aDevelopedLength) {
    if (!ui.frmLengthAdjustDialog) ui.frmLengthAdjustDialog = new TfrmLengthAdjustDialog(this);
    TfrmLengthAdjustDialog& dlg = *ui.frmLengthAdjustDialog;
    localizeForm(&dlg);
    dlg.setUnitMode(*interfaceSettings.FOptions);
    dlg.setDevelopedLength(aDevelopedLength);
    const int result = FPrintDialogs.ExecLengthAdjust ? FPrintDialogs.ExecLengthAdjust(dlg) : int(QDialog::Rejected);
    if (result != QDialog::Accepted) return std::nullopt;
    return dlg.factorFor(aDevelopedLength);
}
