// The options between the window, its options file and the options dialog.
#include "mainwindow/fKV_CAD_Main.h"

#include "mainwindow/fNumberBox.h"
#include "mainwindow/fOptions.h"
#include "platform/NumberText.h"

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
    v.DimLineType = cmbDim_Pallet->currentIndex();
    v.DimGapMm = static_cast<float>(readLengthMm(nbDim_Gap1, FOptions->FUnitMode == umIN));
    v.DimFontSize = static_cast<float>(nbDMS_FontSize->value());
    v.DimPrecision = static_cast<int>(rounding::roundTiesToEven(nbDMS_Precision->value()));
    v.TextFontSize = static_cast<float>(nbFontSize->value());
    if (cmbFontNames->currentIndex() >= 0) v.SelectedFontName = cmbFontNames->currentText();
    v.PinSideBarChecked = chkPinSideBar->isChecked();
    v.DemoAtStartupChecked = chkOpenDemoAtStartup->isChecked();
    v.LangID = FLangID;
    for (int i = 0; i < cmbFontNames->count(); ++i) v.FontNames.push_back(cmbFontNames->itemText(i));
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
    rbFixedPitch->setChecked(FOptions->FIsFixedPitchDefault);
    rbAutoPitchAdjust->setChecked(!FOptions->FIsFixedPitchDefault);
    showCornerModeOption(*FOptions, cmbCornerMode, nbCornerAngle, lblCornerAngle);
    if (v.DimLineType >= 0 && v.DimLineType < cmbDim_Pallet->count()) cmbDim_Pallet->setCurrentIndex(v.DimLineType);
    // Read while the boxes are still in the unit they were designed in.
    setLengthValue(nbDim_Gap1, settingsBefore, v.DimGapMm);
    nbDMS_FontSize->setValue(v.DimFontSize);
    nbDMS_Precision->setValue(v.DimPrecision);
    nbFontSize->setValue(v.TextFontSize);
    chkShowStitchPattern->setChecked(FOptions->FShowStitchPattern);
    if (v.FontListFromSystem) {
        fillFontList(cmbFontNames);
    } else {
        for (const QString& name : v.FontNames) cmbFontNames->addItem(name);
    }
    applyPinSideBar(FOptions->FPinSideBar);
    chkOpenDemoAtStartup->setChecked(FOptions->FLoadDemoProjectAtStartup);
}

void TfrmKorv::loadOptions() {
    // Without a file the controls bound to options still show the built-in
    // defaults, so that the first save writes those and not an empty choice.
    showCornerModeOption(*FOptions, cmbCornerMode, nbCornerAngle, lblCornerAngle);
    const auto text = readOptionsFile(optionsFilePath(FAppDataPath));
    if (!text) return;
    const TLengthFormatSettings settingsBefore = FOptions->FLengthFormatSettings;
    TOptionsWindowValues values = gatherOptionsWindowValues();
    readOptionsText(*text, *FOptions, FPalletList, values);
    applyOptionsWindowValues(values, settingsBefore);
    // New shapes take the style of entry 0 as the file has it, not as built in.
    takeCurrentStyleFromPalette(0);
}

bool TfrmKorv::saveOptions() {
    FOptions->FAutoPrickMode = cmbCornerMode->currentIndex();
    FOptions->FCornerAngleThreshold = static_cast<float>(nbCornerAngle->value());
    const QString path = optionsFilePath(FAppDataPath);
    const std::string existing = readOptionsFile(path).value_or(std::string());
    const std::string text = writeOptionsText(existing, *FOptions, FPalletList, gatherOptionsWindowValues());
    if (writeOptionsFile(path, text)) return true;
    lblStatus->setText(QStringLiteral("The settings could not be saved to ") + path);
    return false;
}

TfrmOptions* TfrmKorv::prepareOptionsDialog() {
    if (!frmOptions) frmOptions = new TfrmOptions(this);
    localizeForm(frmOptions);
    frmOptions->fitControlsToTranslatedLabels();
    frmOptions->alignNumberBoxes();
    frmOptions->setUnitMode(*FOptions);
    frmOptions->fillFromOptions(*FOptions);
    return frmOptions;
}

void TfrmKorv::actOpenOptionsExecute() {
    TfrmOptions* dlg = prepareOptionsDialog();
    if (dlg->exec() == QDialog::Accepted) applyOptionsDialog(*dlg);
}

void TfrmKorv::applyOptionsDialog(const TfrmOptions& dlg) {
    TKV_Options& o = *FOptions;
    o.FIsFixedPitchDefault = !dlg.rbAutoPitchAuto->isChecked();
    o.FForceFitLastPrick = dlg.chkForceFitLastPrick->isChecked();
    o.FAutoPitchPrecision = static_cast<float>(dlg.nbOP_AutoPitchPrecision->value());
    o.FAutoPitchSteps = static_cast<int>(rounding::roundTiesToEven(dlg.nbOP_AutoPitchSteps->value()));
    o.FAutoPitchStopGap = static_cast<float>(dlg.nbOP_AutoPitchGapAllowance->value());
    o.FUseAutoSave = dlg.chkUseAutoSave->isChecked();
    o.FIncrementalSelectionMode = dlg.chkIncrementalSelection->isChecked();
    o.FTrimUndoHistory = dlg.chkOP_TrimUndoHistory->isChecked();
    o.FGuaranteedUndoSteps = static_cast<int>(rounding::roundTiesToEven(dlg.nbOP_GuaranteedUndoSteps->value()));
    if (o.FGuaranteedUndoSteps <= 0) o.FGuaranteedUndoSteps = 1;
    trimUndoHistory();
    o.FPrintCalibration = TPointF(static_cast<float>(dlg.nbPrintCalibrationX->value()),
                                  static_cast<float>(dlg.nbPrintCalibrationY->value()));
    rbFixedPitch->setChecked(o.FIsFixedPitchDefault);
    rbAutoPitchAdjust->setChecked(!o.FIsFixedPitchDefault);
    // Read in the unit the box shows, before any change of unit below.
    o.FBoxStitchDistance = static_cast<float>(readLengthMm(dlg.nbBoxStitchDistance, o.FUnitMode == umIN));
    o.FReverseMouseWheelZoomDirection = dlg.chkOP_ReverseZoomDirection->isChecked();
    o.FReverseCursorKeyGridAreaMove = dlg.chkOP_ReverseKeyboardPanDirection->isChecked();
    o.FAutomaticallyDownloadLeatherSimImages = dlg.chkAutoDownload->isChecked();
    o.FNotifyNewOrUpdatedSimImages = dlg.chkNotifyNewImages->isChecked();
    if (o.FAutomaticallyDownloadLeatherSimImages || o.FNotifyNewOrUpdatedSimImages)
        timerCheckUpdate->start();
    else
        timerCheckUpdate->stop();
    o.FLeatherSimImageChoiseMade = true;

    const TUnitMode unit = dlg.rbUnitModeImperial->isChecked() ? umIN : umMM;
    if (unit != o.FUnitMode) {
        o.applyUnitMode(unit);
        localizeForm(this);
        switchNumberBoxUnits(FNBList, o.FLengthFormatSettings);
        refreshBackdropBoxes();
        nbDMS_Precision->setValue(unit == umIN ? 4 : 2);
        QCoreApplication::processEvents();
        pbox->update();
        pbRulerX->update();
        pbRulerY->update();
    }
    // The options are written when the window closes.
}
