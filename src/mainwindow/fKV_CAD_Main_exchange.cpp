// The main window's side of the exchange with other programs: the SVG and DXF
// export command with its options dialog and save dialog, and the SVG import
// command with its open dialog and questions. The work itself is done by
// uShapeExport and uSVGImport; here the window's state is gathered, the
// dialogs are asked and the results are shown.
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fFormParts.h"

#include "io/fSVGExportOptions.h"
#include "io/uSVGImport.h"
#include "texts/uPluralForms.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLayout>
#include <QMessageBox>

#include <algorithm>
#include <exception>

// The options dialog (frmSVGExportOptions), made on first use and kept.
TfrmSVGExportOptions& TfrmKorv::svgExportOptionsDialog() {
    // The window is the Qt parent and owns the dialog. Later calls return the same object, so
    // boxes ticked in one export are still ticked in the next, and exportShapes reads the very
    // settings the user has just confirmed.
    if (!ui.frmSVGExportOptions) ui.frmSVGExportOptions = new TfrmSVGExportOptions(this);
    return *ui.frmSVGExportOptions;
}

// FormCreate's step: the dialogs' defaults and the four commands.
void TfrmKorv::connectExchangeCommands() {
    // The commands below go through these function objects instead of calling Qt dialogs directly,
    // so each can be replaced. They test the members before use, and an unset one is treated much
    // like a cancelled dialog.
    FExchangeDialogs.Exec = [](QDialog& d) { return d.exec(); };
    FExchangeDialogs.AskSaveFileName = [this](const TExportFileDialogSpec& request) {
        QFileDialog dlg(this, request.Title, fileDialogPath(request.ProposedPath), request.Filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // Qt appends this suffix when the typed name has none, so with a suffix of svg the name
        // part becomes part.svg.
        dlg.setDefaultSuffix(request.DefaultSuffix);
        // A dialog closed without a choice gives an empty string, which the export command takes
        // as cancelled.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
        return rememberFileDialogChoice(dlg.selectedFiles().constFirst());
    };
    FExchangeDialogs.AskOpenFileName = [this](const QString& title, const QString& filter) {
        // On cancel getOpenFileName returns an empty string; it passes through
        // rememberFileDialogChoice untested here, and the import command checks for emptiness
        // afterwards.
        return rememberFileDialogChoice(QFileDialog::getOpenFileName(this, title, fileDialogPath(), filter));
    };
    FExchangeDialogs.Confirm = [this](const QString& q) {
        // Any outcome but the Yes button counts as no, closing the box included.
        return QMessageBox::question(this, productCaption(), q, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    FExchangeDialogs.AskText = [this](const QString& title, const QString& prompt,
                                      const QString& preset) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, preset, &ok);
        // Cancelling yields nullopt, so a caller can tell it from a prompt confirmed with empty
        // text.
        if (!ok) return std::nullopt;
        return text;
    };
    FExchangeDialogs.ShowMessage = [this](TExchangeMessageKind kind, const QString& text) {
        switch (kind) {
        case TExchangeMessageKind::Error:
            QMessageBox::critical(this, productCaption(), text, QMessageBox::Yes);
            break;
        case TExchangeMessageKind::Warning:
            QMessageBox::warning(this, productCaption(), text, QMessageBox::Ok);
            break;
        case TExchangeMessageKind::Information:
            QMessageBox::information(this, productCaption(), text, QMessageBox::Yes);
            break;
        }
    };

    // Skips a name without an action, so a missing one leaves the other commands connected. What
    // it binds is enabled for good here and does not follow the selection.
    auto bind = [this](const char* name, auto slot) {
        QAction* a = action(QString::fromLatin1(name));
        if (!a) return;
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    // Both export actions run one method and pass themselves as sender; the method picks the
    // format from the sender's object name. Renaming the SVG action without changing the
    // comparison there would make it export DXF.
    bind("actExportAsSVG", [this] { actExportAsSVGExecute(action(QStringLiteral("actExportAsSVG"))); });
    bind("actExportAsDXF", [this] { actExportAsSVGExecute(action(QStringLiteral("actExportAsDXF"))); });
    bind("actImportSVG", [this] { actImportSVGExecute(); });
    bind("actSetAsSnapPoint", [this] { actSetAsSnapPointExecute(); });
}

// ---- Export ---------------------------------------------------------------------------------

// SVG for actExportAsSVG, DXF for any other sender.
void TfrmKorv::actExportAsSVGExecute(QAction* aSender) {
    // The pointer is tested before its name is read, so a null sender is allowed and gives DXF.
    const TShapeExportFormat fmt =
        aSender && aSender->objectName() == QLatin1String("actExportAsSVG") ? TShapeExportFormat::SVG
                                                                            : TShapeExportFormat::DXF;
    // Does nothing when no ShowMessage is set, so the method can run without any message box.
    auto show = [this](TExchangeMessageKind kind, const QString& text) {
        if (FExchangeDialogs.ShowMessage) FExchangeDialogs.ShowMessage(kind, text);
    };
    // Fetched once for two cases: an empty drawing, and an export that ran but wrote no shapes
    // because the options left them all out.
    const QString nothing = interfaceSettings.text(QStringLiteral("NothingToExport"));
    if (!project.PathList || project.PathList->isEmpty()) {
        show(TExchangeMessageKind::Error, nothing);
        return;
    }

    TfrmSVGExportOptions& dlg = svgExportOptionsDialog();
    // The format is set before the texts are localized and measured. The window title follows
    // localizeForm, so the version with the format's name is the one that stays.
    dlg.setFormat(fmt);
    localizeForm(&dlg);
    dlg.setWindowTitle(
        interfaceSettings.format(QStringLiteral("ExportOptionsTitle"), {exportFormatText(fmt)}));
    // Sized for the translated captions; the wrapped note must not squeeze them.
    dlg.setMinimumWidth(std::max(440, dlg.layout()->totalMinimumSize().width()));
    // Applied after the minimum width is known. A layout that needs 510 pixels raises the minimum
    // to 510, while one that needs 380 still gets 440.
    dlg.adjustSize();
    // The options from the options file; the dialog's own boxes keep their state.
    TShapeExportSettings settings = dlg.settings();
    settings.loadFromOptions(*interfaceSettings.FOptions);
    dlg.loadSettings(settings);
    // Leaving here changes no stored options, since storing happens on the next line only after
    // the dialog was accepted.
    if (!FExchangeDialogs.Exec || FExchangeDialogs.Exec(dlg) != QDialog::Accepted) return;
    // Stored before the file name is asked for, so the chosen options survive a cancelled save
    // dialog. exportShapes also loads from these options again and therefore has to find the new
    // values there.
    dlg.settings().storeToOptions(*interfaceSettings.FOptions);

    TExportFileDialogSpec request = exportFileDialogSpec(fmt, project.FFilename);
    // The dialog's words in the interface language, the file pattern as it stands.
    request.Title = interfaceSettings.format(QStringLiteral("ExportDialogTitle"), {exportFormatText(fmt)});
    // The translated description replaces the part of the filter before " (*.", and the rest is
    // kept. A filter such as "Drawing (*.dxf)" contributes " (*.dxf)". Were the marker missing,
    // indexOf would give -1 and mid would return the whole filter.
    request.Filter = interfaceSettings.format(QStringLiteral("ExportFileFilter"), {exportFormatText(fmt)}) +
                     request.Filter.mid(request.Filter.indexOf(QStringLiteral(" (*.")));
    const QString fileName = FExchangeDialogs.AskSaveFileName ? FExchangeDialogs.AskSaveFileName(request) : QString();
    if (fileName.isEmpty()) return;

    // Declared outside the try block because the message after it depends on the number.
    int count = 0;
    try {
        // The three boxes are read from the dialog and passed explicitly; the false is aNoSave, so
        // the file is really written.
        count = exportShapes(fileName, dlg.rbHole_AsDot->isChecked(), dlg.chkSVG_Out_Template->isChecked(),
                             dlg.chkSVG_Out_Text->isChecked(), false, fmt);
    } catch (const std::exception& e) {
        // A file that cannot be written: the system's reason; the options stay stored.
        repaintCanvas();
        show(TExchangeMessageKind::Error, QString::fromUtf8(e.what()));
        return;
    }
    // The number decides the message: with 1 or more the file name is shown under the success
    // text, with 0 the same error as for an empty drawing.
    if (count > 0)
        show(TExchangeMessageKind::Information,
             interfaceSettings.text(exportDoneMessageKey(fmt)) + QLatin1Char('\n') + fileName);
    else
        show(TExchangeMessageKind::Error, nothing);
}

// Exports with the dialog's other choices; the number of shapes written.
// File errors propagate as std::runtime_error.
int TfrmKorv::exportShapes(const QString& aFileName, bool aAsDots, bool aWithTemplates, bool aWithTextShapes,
                           bool aNoSave, TShapeExportFormat aFmt) {
    // Settings are layered, and the later layer wins: first the dialog's values, then the options,
    // then the three arguments. A caller can thus override the dots, template and text choices
    // without changing the dialog or the stored options.
    TShapeExportSettings settings = svgExportOptionsDialog().settings();
    settings.loadFromOptions(*interfaceSettings.FOptions);
    settings.FSVG_as_dots = aAsDots;
    settings.FSVG_with_templates = aWithTemplates;
    settings.FSVG_with_text_shapes = aWithTextShapes;
    TShapeExportContext context;
    // A pointer to the window's own palette, not a copy; it need only last for the call below.
    context.Palette = &newShapeStyle.FPalletList;
    context.ShowDimensionShapes = canvas.FShowDimensionShapes;
    context.StitchingHoleColor = canvas.FColor_StitchingHole;
    // The :: is required, because inside the class the plain name finds this member and not the
    // free function that writes the file. Its exceptions are left to the caller.
    return ::exportShapes(*project.PathList, aFileName, settings, context, aNoSave, aFmt);
}

// ---- Import ---------------------------------------------------------------------------------

void TfrmKorv::actImportSVGExecute() {
    // Without a way to ask for a file there is nothing to import, so the command ends before the
    // selection is touched.
    if (!FExchangeDialogs.AskOpenFileName) return;
    const QString fileName = FExchangeDialogs.AskOpenFileName(
        interfaceSettings.text(QStringLiteral("actImportSVG")),
        interfaceSettings.text(QStringLiteral("svgFileFilter")) + QStringLiteral(" (*.svg *.SVG)"));
    if (fileName.isEmpty()) return;
    // Done only once a file has been chosen, so cancelling the open dialog keeps the selection.
    deselectAllShapes();
    // Answering no does not cancel the import, it passes false for explode; the same happens when
    // no Confirm is set.
    const bool explode = FExchangeDialogs.Confirm &&
                         FExchangeDialogs.Confirm(interfaceSettings.text(QStringLiteral("ImportSVGAsIs")));
    importSVG(fileName, explode);
}

void TfrmKorv::importSVG(const QString& aFileName, bool aExplode) {
    auto show = [this](TExchangeMessageKind kind, const QString& text) {
        if (FExchangeDialogs.ShowMessage) FExchangeDialogs.ShowMessage(kind, text);
    };
    // Imported shapes are offered the current drawing style. The font comes from the font box, and
    // if that does not exist the style keeps its default family.
    TSVGImportStyle style;
    style.PalletIndex = newShapeStyle.currentPaletteIndex();
    style.Color = newShapeStyle.FCurrentColor;
    style.Thickness = newShapeStyle.FCurrentThickness;
    style.Dash = newShapeStyle.FCurrentDash;
    if (ui.cmbFontNames) style.FontFamily = ui.cmbFontNames->currentText();

    TSVGImportCallbacks callbacks;
    callbacks.Warn = [show](const QString& text) { show(TExchangeMessageKind::Warning, text); };
    // What value means depends on the refusal: a size for SizeTooLarge, a count for FarOffElements
    // and ClipPathsIgnored. The two cases about too many shapes or crossings ignore it and name
    // the fixed limit instead.
    callbacks.Refused = [this, show](TSVGImportRefusal what, double value) {
        QString text;
        switch (what) {
        case TSVGImportRefusal::SizeTooLarge:
            text = interfaceSettings.format(QStringLiteral("svgImportSizeRefused"),
                                                 {proposedImportSizeText(value), int(kMaxSvgImportSizeMm)});
            break;
        case TSVGImportRefusal::FarOffElements:
            // The count is passed twice: as a 64-bit number to choose the plural form, and again
            // in the list that fills the text, here together with the coordinate limit.
            text = formatPlural(*interfaceSettings.FMultiLang, interfaceSettings.FLangID,
                                QStringLiteral("svgImportFarOffLeftOut"), std::int64_t(value),
                                {int(value), int(kMaxSvgImportCoordinate)});
            break;
        case TSVGImportRefusal::TooManyShapes:
            text = formatPlural(*interfaceSettings.FMultiLang, interfaceSettings.FLangID,
                                QStringLiteral("svgImportTooManyShapes"), std::int64_t(kMaxSvgImportShapes),
                                {int(kMaxSvgImportShapes)});
            break;
        case TSVGImportRefusal::TooManyCrossings:
            text = interfaceSettings.format(QStringLiteral("svgImportTooManyCrossings"),
                                                 {kMaxSvgImportCrossings});
            break;
        case TSVGImportRefusal::ClipPathsIgnored:
            text = formatPlural(*interfaceSettings.FMultiLang, interfaceSettings.FLangID,
                                QStringLiteral("svgImportClipPathsIgnored"), std::int64_t(value), {int(value)});
            break;
        }
        show(TExchangeMessageKind::Warning, text);
    };
    const QString title = interfaceSettings.text(QStringLiteral("asksize"));
    const QString prompt = interfaceSettings.text(QStringLiteral("asksizebody"));
    // Title and prompt are captured by value, so the texts are looked up once. If no AskText is
    // set the answer is nullopt, the same as a cancelled prompt.
    callbacks.AskSize = [this, title, prompt](const QString& proposal) -> std::optional<QString> {
        if (!FExchangeDialogs.AskText) return std::nullopt;
        return FExchangeDialogs.AskText(title, prompt, proposal);
    };

    TSVGImportOutcome outcome;
    {
        // Covers the import, the view reset and the repaint, and ends with the block so that the
        // closing messages below appear with the normal cursor.
        TBusyCursor busy;
        outcome = ::importSVG(aFileName, aExplode, style, *project.PathList, *project.FIntersections,
                              editing.FActiveLayer, callbacks);
        // The window is refreshed only for a successful import; resetting the view before the
        // repaint lets the new shapes be drawn in the final view.
        if (outcome.Status == TSVGImportStatus::Imported) {
            updateSelectionInfo();
            actResetViewExecute();
            repaintCanvas();
        }
    }
    // Only Imported adds an undo step. Failed and NothingToImport tell the user why nothing came
    // in, while Cancelled ends silently because the user already knows.
    switch (outcome.Status) {
    case TSVGImportStatus::Imported:
        saveUndoSnapshot(QStringLiteral("L34973"));
        break;
    case TSVGImportStatus::Failed:
        show(TExchangeMessageKind::Error,
             interfaceSettings.format(QStringLiteral("SVGNotRead"),
                                           {QDir::toNativeSeparators(aFileName), outcome.Error}));
        break;
    case TSVGImportStatus::NothingToImport:
        show(TExchangeMessageKind::Information, interfaceSettings.text(QStringLiteral("Nothing2Import")));
        break;
    case TSVGImportStatus::Cancelled:
    case TSVGImportStatus::Refused:  // the refusal has been shown
        break;
    }
}

// ---- Snap point -----------------------------------------------------------------------------

// Runs the rotation-centre command: the point also serves as the snap point.
void TfrmKorv::actSetAsSnapPointExecute() { actSetAsRotationCenterExecute(); }
