// The options between the window, its options file and the options dialog.
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fFormParts.h"

#include "widgets/fNumberBox.h"
#include "mainwindow/fOptions.h"
#include "platform/NumberText.h"
#include "platform/SafeFileWrite.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

TOptionsWindowValues TfrmKorv::gatherOptionsWindowValues() const {
    TOptionsWindowValues v;
    v.DimLineType = ui.cmbDim_Pallet->currentIndex();
    v.DimGapMm = static_cast<float>(readLengthMm(ui.nbDim_Gap1, interfaceSettings.FOptions->FUnitMode == umIN));
    v.DimFontSize = static_cast<float>(ui.nbDMS_FontSize->value());
    v.DimPrecision = static_cast<int>(rounding::roundTiesToEven(ui.nbDMS_Precision->value()));
    v.TextFontSize = static_cast<float>(ui.nbFontSize->value());
    if (ui.cmbFontNames->currentIndex() >= 0) v.SelectedFontName = ui.cmbFontNames->currentText();
    v.PinSideBarChecked = ui.chkPinSideBar->isChecked();
    v.DemoAtStartupChecked = ui.chkOpenDemoAtStartup->isChecked();
    v.LangID = interfaceSettings.FLangID;
    for (int i = 0; i < ui.cmbFontNames->count(); ++i) v.FontNames.push_back(ui.cmbFontNames->itemText(i));
    return v;
}

namespace {

// The corner controls show the option: the combo the mode clamped (the option
// keeps what was read until the next save), the angle only for smart corners.
void showCornerModeOption(const TKV_Options& aOptions, QComboBox* aMode, TNumberBox* aAngle, QLabel* aAngleLabel) {
    const int corner = std::clamp(aOptions.FAutoPrickMode, 0, 2);
    aMode->setCurrentIndex(corner);
    aAngle->setValue(aOptions.FCornerAngleThreshold);
    aAngle->setEnabled(corner == 0);
    aAngleLabel->setEnabled(corner == 0);
}

} // namespace

void TfrmKorv::applyOptionsWindowValues(const TOptionsWindowValues& v, const TLengthFormatSettings& settingsBefore) {
    ui.rbFixedPitch->setChecked(interfaceSettings.FOptions->FIsFixedPitchDefault);
    ui.rbAutoPitchAdjust->setChecked(!interfaceSettings.FOptions->FIsFixedPitchDefault);
    showCornerModeOption(*interfaceSettings.FOptions, ui.cmbCornerMode, ui.nbCornerAngle, ui.lblCornerAngle);
    if (v.DimLineType >= 0 && v.DimLineType < ui.cmbDim_Pallet->count())
        ui.cmbDim_Pallet->setCurrentIndex(v.DimLineType);
    // Read while the boxes are still in the unit they were designed in.
    setLengthValue(ui.nbDim_Gap1, settingsBefore, v.DimGapMm);
    ui.nbDMS_FontSize->setValue(v.DimFontSize);
    ui.nbDMS_Precision->setValue(v.DimPrecision);
    ui.nbFontSize->setValue(v.TextFontSize);
    ui.chkShowStitchPattern->setChecked(interfaceSettings.FOptions->FShowStitchPattern);
    if (v.FontListFromSystem) {
        fillFontList(ui.cmbFontNames);
    } else {
        for (const QString& name : v.FontNames) ui.cmbFontNames->addItem(name);
    }
    applyPinSideBar(interfaceSettings.FOptions->FPinSideBar);
    ui.chkOpenDemoAtStartup->setChecked(interfaceSettings.FOptions->FLoadDemoProjectAtStartup);
}

void TfrmKorv::loadOptions() {
    // Without a file the controls bound to options still show the built-in
    // defaults, so that the first save writes those and not an empty choice.
    showCornerModeOption(*interfaceSettings.FOptions, ui.cmbCornerMode, ui.nbCornerAngle, ui.lblCornerAngle);
    const QString path = optionsFilePath(dataFolders.FAppDataPath);
    QString error;
    const std::optional<std::string> text = readOptionsFile(path, &error);
    if (!text && !error.isEmpty()) {
        const TUserFileReport report = reportUnreadableFile(path, error);
        interfaceSettings.FOptionsFile.Writable = !report.LeftInPlace;
        reportUserFileProblem(report);
    }
    TOptionsWindowValues values = gatherOptionsWindowValues();
    std::vector<TIniProblem> unreadable;
    if (text) {
        const TLengthFormatSettings settingsBefore = interfaceSettings.FOptions->FLengthFormatSettings;
        readOptionsText(*text, *interfaceSettings.FOptions, newShapeStyle.FPalletList, values, &unreadable);
        applyOptionsWindowValues(values, settingsBefore);
        // New shapes take the style of entry 0 as the file has it, not as built in.
        takeCurrentStyleFromPalette(0);
    }
    interfaceSettings.FOptionsFile.ReadText = text.value_or(std::string());

    std::vector<TIniProblem> keepAsInFile;
    if (!unreadable.empty()) {
        QStringList parts;
        for (const TIniProblem& p : unreadable) parts << QString::fromStdString(p.text());
        const TUserFileReport report = reportPartlyReadFile(path, parts, true);
        // Without a copy of the originals the values that could not be read stay in the file.
        if (report.KeptAs.isEmpty()) keepAsInFile = unreadable;
        reportUserFileProblem(report);
    }
    // What this copy would write right now: a later save writes the keys that
    // differ from it, and leaves the others as the file has them then.
    TOptionsWindowValues own = gatherOptionsWindowValues();
    own.LangID = interfaceSettings.FOptions->FLangID;
    // The boxes switch to inches only later; the gap is what was read.
    own.DimGapMm = values.DimGapMm;
    interfaceSettings.FOptionsFile.Merge.setBaseline(interfaceSettings.FOptionsFile.ReadText,
                                                     writeOptionsText(interfaceSettings.FOptionsFile.ReadText,
                                                                      *interfaceSettings.FOptions,
                                                                      newShapeStyle.FPalletList, own),
                                                     keepAsInFile);
}

// The changes go into the options file as it is now (another running copy may have written it).
// Writes what this copy changed in the options into the options file; false (and a message in the status line)
// when it could not be written, the old file then stays as it was.
bool TfrmKorv::saveOptions() {
    interfaceSettings.FOptions->FAutoPrickMode = ui.cmbCornerMode->currentIndex();
    interfaceSettings.FOptions->FCornerAngleThreshold = static_cast<float>(ui.nbCornerAngle->value());
    // A file that could not be read, nor moved aside, is never written over.
    if (!interfaceSettings.FOptionsFile.Writable) return false;
    const QString path = optionsFilePath(dataFolders.FAppDataPath);
    const std::string mine = optionsTextNow();
    QString error;
    const bool saved = updateSharedFile(
        path,
        [&](const std::optional<QByteArray>& onDisk) -> std::optional<QByteArray> {
            std::optional<std::string> disk;
            if (onDisk) disk = onDisk->toStdString();
            return QByteArray::fromStdString(interfaceSettings.FOptionsFile.Merge.merge(disk, mine));
        },
        &error);
    if (saved) {
        interfaceSettings.FOptionsFile.Merge.commit();
        return true;
    }
    ui.lblStatus->setText(interfaceSettings.format(QStringLiteral("statusOptionsNotSaved"), {path}));
    reportUserFileProblem(userFileNotSavedText(path, error, *interfaceSettings.FMultiLang, interfaceSettings.FLangID));
    return false;
}

void TfrmKorv::reportUserFileProblem(const TUserFileReport& aReport) {
    if (aReport.ok()) return;
    // During start-up the language is not chosen yet: the message waits for it.
    if (!FCreated) {
        interfaceRun.FPendingUserFileProblems.push_back(aReport);
        return;
    }
    reportUserFileProblem(userFileProblemText(aReport, *interfaceSettings.FMultiLang, interfaceSettings.FLangID));
}

// A message about a per-user file is shown once per run: true the first
// time this text comes (a save that fails again, at the next change or at
// close, says nothing new).
bool TfrmKorv::firstTimeSaid(const QString& aText) {
    if (FSaidFileProblems.contains(aText)) return false;
    FSaidFileProblems.insert(aText);
    return true;
}

std::string TfrmKorv::optionsTextNow() const {
    return writeOptionsText(interfaceSettings.FOptionsFile.ReadText, *interfaceSettings.FOptions,
                            newShapeStyle.FPalletList, gatherOptionsWindowValues());
}

// Where a message about a per-user file goes instead of a dialog: stderr
// and the note during an end on a signal, the status line during a save
// made when a change was made; and a text shown before is not shown again.
// True when it was taken care of here (no dialog).
bool TfrmKorv::fileProblemTakenCareOf(const QString& aText) {
    if (noteIfEndingOnSignal(aText)) return true;
    if (FSavingWhenChanged) {
        // A save nobody asked for opens no dialog; the close says it, once.
        if (ui.lblStatus) ui.lblStatus->setText(aText);
        return true;
    }
    return !firstTimeSaid(aText);
}

void TfrmKorv::reportUserFileProblem(const QString& aText) {
    if (aText.isEmpty() || fileProblemTakenCareOf(aText)) return;
    if (services.FServiceHooks.ShowWarning) services.FServiceHooks.ShowWarning(aText);
}

// The dialog filled from the options, translated and ready to show.
TfrmOptions* TfrmKorv::prepareOptionsDialog() {
    if (!ui.frmOptions) ui.frmOptions = new TfrmOptions(this);
    localizeForm(ui.frmOptions);
    ui.frmOptions->fitControlsToTranslatedLabels();
    ui.frmOptions->alignNumberBoxes();
    ui.frmOptions->setUnitMode(*interfaceSettings.FOptions);
    ui.frmOptions->fillFromOptions(*interfaceSettings.FOptions);
    keepDialogOnScreen(ui.frmOptions);
    return ui.frmOptions;
}

void TfrmKorv::actOpenOptionsExecute() {
    TfrmOptions* dlg = prepareOptionsDialog();
    if (dlg->exec() == QDialog::Accepted) applyOptionsDialog(*dlg);
}

// Takes the dialog's values, in the program's order (its OK button).
void TfrmKorv::applyOptionsDialog(const TfrmOptions& dlg) {
    TKV_Options& o = *interfaceSettings.FOptions;
    o.FIsFixedPitchDefault = !dlg.rbAutoPitchAuto->isChecked();
    o.FForceFitLastPrick = dlg.chkForceFitLastPrick->isChecked();
    o.FAutoPitchPrecision = static_cast<float>(dlg.nbOP_AutoPitchPrecision->value());
    o.FAutoPitchSteps = static_cast<int>(rounding::roundTiesToEven(dlg.nbOP_AutoPitchSteps->value()));
    o.FAutoPitchStopGap = static_cast<float>(dlg.nbOP_AutoPitchGapAllowance->value());
    o.FUseAutoSave = dlg.chkUseAutoSave->isChecked();
    o.FIncrementalSelectionMode = dlg.chkIncrementalSelection->isChecked();
    o.FMentoriWithoutCtrl = dlg.chkMentoriWithoutCtrl->isChecked();
    o.FTrimUndoHistory = dlg.chkOP_TrimUndoHistory->isChecked();
    o.FGuaranteedUndoSteps = static_cast<int>(rounding::roundTiesToEven(dlg.nbOP_GuaranteedUndoSteps->value()));
    if (o.FGuaranteedUndoSteps <= 0) o.FGuaranteedUndoSteps = 1;
    trimUndoHistory();
    o.FPrintCalibration = TPointF(static_cast<float>(dlg.nbPrintCalibrationX->value()),
                                  static_cast<float>(dlg.nbPrintCalibrationY->value()));
    ui.rbFixedPitch->setChecked(o.FIsFixedPitchDefault);
    ui.rbAutoPitchAdjust->setChecked(!o.FIsFixedPitchDefault);
    // Read in the unit the box shows, before any change of unit below.
    o.FBoxStitchDistance = static_cast<float>(readLengthMm(dlg.nbBoxStitchDistance, o.FUnitMode == umIN));
    o.FReverseMouseWheelZoomDirection = dlg.chkOP_ReverseZoomDirection->isChecked();
    o.FReverseCursorKeyGridAreaMove = dlg.chkOP_ReverseKeyboardPanDirection->isChecked();
    o.FAutomaticallyDownloadLeatherSimImages = dlg.chkAutoDownload->isChecked();
    o.FNotifyNewOrUpdatedSimImages = dlg.chkNotifyNewImages->isChecked();
    if (o.FAutomaticallyDownloadLeatherSimImages || o.FNotifyNewOrUpdatedSimImages)
        ui.timerCheckUpdate->start();
    else
        ui.timerCheckUpdate->stop();
    o.FLeatherSimImageChoiseMade = true;

    const TUnitMode unit = dlg.rbUnitModeImperial->isChecked() ? umIN : umMM;
    if (unit != o.FUnitMode) {
        // The dimensions' decimals are kept per unit: back in a unit, the
        // user's own choice for it returns (4 for inches, 2 for mm at first).
        const auto precisionKey = [](TUnitMode u) { return u == umIN ? "precisionInches" : "precisionMillimetres"; };
        ui.nbDMS_Precision->setProperty(precisionKey(o.FUnitMode), ui.nbDMS_Precision->value());
        o.applyUnitMode(unit);
        localizeForm(this);
        switchNumberBoxUnits(interfaceRun.FNBList, o.FLengthFormatSettings);
        refreshBackdropBoxes();
        const QVariant kept = ui.nbDMS_Precision->property(precisionKey(unit));
        ui.nbDMS_Precision->setValue(kept.isValid() ? kept.toDouble() : unit == umIN ? 4 : 2);
        // The status line's lengths in the new unit.
        updateSelectionInfo();
        QCoreApplication::processEvents();
        ui.pbox->update();
        ui.pbRulerX->update();
        ui.pbRulerY->update();
    }
    // The options are written when the window closes.
}
