// The options dialog: filled from the options, translated, and applied in the
// program's order by the main window.
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fNumberBox.h"
#include "mainwindow/fOptions.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

namespace {

// Each option set here differs from its built-in default (80 steps against 50, 33 undo steps
// against 20, a box distance of 50 against 100), so a control that kept its initial state instead
// of being filled would fail.
TEST(OptionsDialog, FilledFromTheOptions) {
    TemporaryHome home;
    TfrmKorv w;
    w.interfaceSettings.FOptions->FIsFixedPitchDefault = true;
    w.interfaceSettings.FOptions->FAutoPitchPrecision = 0.005f;
    w.interfaceSettings.FOptions->FAutoPitchSteps = 80;
    w.interfaceSettings.FOptions->FTrimUndoHistory = false;
    w.interfaceSettings.FOptions->FGuaranteedUndoSteps = 33;
    w.interfaceSettings.FOptions->FPrintCalibration = TPointF(99.5f, 100.5f);
    w.interfaceSettings.FOptions->FBoxStitchDistance = 50;
    w.interfaceSettings.FOptions->FNotifyNewOrUpdatedSimImages = true;
    TfrmOptions* dlg = w.prepareOptionsDialog();
    EXPECT_EQ(dlg->size(), QSize(616, 748));
    EXPECT_TRUE(dlg->rbAutoPitchFixed->isChecked());
    EXPECT_FALSE(dlg->rbAutoPitchAuto->isChecked());
    // The option is a float: 0.005f is about 0.00499999989 as a double, some 1.1e-10 below 0.005,
    // so the comparison needs a small tolerance.
    EXPECT_NEAR(dlg->nbOP_AutoPitchPrecision->value(), 0.005, 1e-9);
    EXPECT_EQ(dlg->nbOP_AutoPitchPrecision->decimals(), 3);
    EXPECT_DOUBLE_EQ(dlg->nbOP_AutoPitchSteps->value(), 80);
    EXPECT_FALSE(dlg->chkOP_TrimUndoHistory->isChecked());
    // With trimming off the count means nothing, so the box and its label are disabled. The box is
    // filled all the same: 33 is still there when trimming is turned on.
    EXPECT_FALSE(dlg->nbOP_GuaranteedUndoSteps->isEnabled());
    EXPECT_FALSE(dlg->lblOP_GuaranteedUndoSteps->isEnabled());
    EXPECT_DOUBLE_EQ(dlg->nbOP_GuaranteedUndoSteps->value(), 33);
    EXPECT_DOUBLE_EQ(dlg->nbPrintCalibrationX->value(), 99.5);
    EXPECT_DOUBLE_EQ(dlg->nbBoxStitchDistance->value(), 50);
    EXPECT_TRUE(dlg->rbUnitModeMetrics->isChecked());
    EXPECT_TRUE(dlg->chkNotifyNewImages->isChecked());
    EXPECT_FALSE(dlg->chkAutoDownload->isChecked());
    // Captions from the text table; number boxes right-aligned.
    EXPECT_EQ(dlg->gbOP_DefaultPitchMode->title(), "Default Auto Stitching Mode");
    // The mask drops the vertical bits, which share the same flag value and would make a plain
    // comparison fail.
    EXPECT_EQ(dlg->nbOP_AutoPitchSteps->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Checking the trim box enables the guaranteed steps.
    dlg->chkOP_TrimUndoHistory->setChecked(true);
    EXPECT_TRUE(dlg->nbOP_GuaranteedUndoSteps->isEnabled());
    EXPECT_TRUE(dlg->lblOP_GuaranteedUndoSteps->isEnabled());
    // The dialog is made once and kept.
    EXPECT_EQ(w.prepareOptionsDialog(), dlg);
}

// Calls applyOptionsDialog directly, without opening the dialog or clicking OK, so a failure here
// lies in the copying from controls to options and not in the handling of the dialog.
TEST(OptionsDialog, OkAppliesTheValues) {
    TemporaryHome home;
    TfrmKorv w;
    w.onFirstIdle();
    TfrmOptions* dlg = w.prepareOptionsDialog();
    dlg->rbAutoPitchFixed->setChecked(true);
    dlg->chkForceFitLastPrick->setChecked(false);
    dlg->nbOP_AutoPitchPrecision->setValue(0.01);
    dlg->nbOP_AutoPitchSteps->setValue(12);
    dlg->nbOP_AutoPitchGapAllowance->setValue(0.5);
    dlg->chkUseAutoSave->setChecked(true);
    dlg->chkIncrementalSelection->setChecked(true);
    dlg->nbOP_GuaranteedUndoSteps->setValue(7);
    dlg->nbPrintCalibrationX->setValue(98.45);
    dlg->nbPrintCalibrationY->setValue(101);
    dlg->nbBoxStitchDistance->setValue(25);
    dlg->chkOP_ReverseZoomDirection->setChecked(true);
    dlg->chkOP_ReverseKeyboardPanDirection->setChecked(false);
    dlg->chkAutoDownload->setChecked(true);
    dlg->chkMentoriWithoutCtrl->setChecked(false);
    w.applyOptionsDialog(*dlg);

    const TKV_Options& o = *w.interfaceSettings.FOptions;
    EXPECT_TRUE(o.FIsFixedPitchDefault);
    // The pitch mode lives in two places: the stored option and the pair of radio buttons in the
    // main window. Applying the dialog has to bring both to the same choice.
    EXPECT_TRUE(w.ui.rbFixedPitch->isChecked());
    EXPECT_FALSE(w.ui.rbAutoPitchAdjust->isChecked());
    EXPECT_FALSE(o.FForceFitLastPrick);
    // The box holds a double and the option a float, so the stored value is compared with 0.01f,
    // the nearest float, and not with 0.01.
    EXPECT_FLOAT_EQ(o.FAutoPitchPrecision, 0.01f);
    EXPECT_EQ(o.FAutoPitchSteps, 12);
    EXPECT_FLOAT_EQ(o.FAutoPitchStopGap, 0.5f);
    EXPECT_TRUE(o.FUseAutoSave);
    EXPECT_TRUE(o.FIncrementalSelectionMode);
    EXPECT_EQ(o.FGuaranteedUndoSteps, 7);
    EXPECT_FLOAT_EQ(o.FPrintCalibration.X, 98.45f);
    EXPECT_FLOAT_EQ(o.FPrintCalibration.Y, 101.0f);
    EXPECT_FLOAT_EQ(o.FBoxStitchDistance, 25.0f);
    EXPECT_TRUE(o.FReverseMouseWheelZoomDirection);
    EXPECT_FALSE(o.FReverseCursorKeyGridAreaMove);
    EXPECT_TRUE(o.FAutomaticallyDownloadLeatherSimImages);
    EXPECT_FALSE(o.FMentoriWithoutCtrl);
    // No control set above stands for this flag. It is false in a default record and must be true
    // once the dialog with the two leather-picture boxes has been applied.
    EXPECT_TRUE(o.FLeatherSimImageChoiseMade);
    // One of the two leather-picture options is enough to keep the check running: automatic
    // download is on here, while the notification is still at its default, off.
    EXPECT_TRUE(w.ui.timerCheckUpdate->isActive());
    // The unit did not change: nothing converted.
    EXPECT_EQ(o.FUnitMode, umMM);
    EXPECT_EQ(w.ui.nbLineLength1->decimals(), 2);

    // Unchecking both leather-picture options stops the update check.
    w.prepareOptionsDialog();
    // The dialog is filled again by the call above, and dlg still points to it because the same
    // object is returned each time.
    dlg->chkAutoDownload->setChecked(false);
    dlg->chkNotifyNewImages->setChecked(false);
    w.applyOptionsDialog(*dlg);
    EXPECT_FALSE(w.ui.timerCheckUpdate->isActive());
}

// The lower limit is enforced when the dialog is applied, not just by the range of the box: -3 in
// the box is stored as 1.
TEST(OptionsDialog, GuaranteedStepsBelowOneBecomeOne) {
    TemporaryHome home;
    TfrmKorv w;
    TfrmOptions* dlg = w.prepareOptionsDialog();
    dlg->nbOP_GuaranteedUndoSteps->setRange(-10, 10000);  // wider than designed, to reach the rule
    dlg->nbOP_GuaranteedUndoSteps->setValue(-3);
    w.applyOptionsDialog(*dlg);
    EXPECT_EQ(w.interfaceSettings.FOptions->FGuaranteedUndoSteps, 1);
}

TEST(OptionsDialog, ChangingTheUnitComesLastAndConvertsTheWindow) {
    TemporaryHome home;
    TfrmKorv w;
    w.onFirstIdle();
    // 12.7 mm is exactly 0.5 in (12.7 / 25.4), so the switch to inches and back brings no rounding
    // of its own into the checks below.
    w.ui.nbLineLength1->setValue(12.7);
    TfrmOptions* dlg = w.prepareOptionsDialog();
    dlg->nbBoxStitchDistance->setValue(50);
    dlg->rbUnitModeImperial->setChecked(true);
    w.applyOptionsDialog(*dlg);
    // The distance was read in the unit the box showed, before the switch.
    EXPECT_FLOAT_EQ(w.interfaceSettings.FOptions->FBoxStitchDistance, 50.0f);
    EXPECT_EQ(w.interfaceSettings.FOptions->FUnitMode, umIN);
    // 8 is the tick interval of the inch settings, where millimetres use 10. The whole length
    // format has to follow the unit, not just FUnitMode.
    EXPECT_EQ(w.interfaceSettings.FOptions->FLengthFormatSettings.LargeTickInterval, 8);
    EXPECT_DOUBLE_EQ(w.ui.nbLineLength1->value(), 0.5);
    // The precision box follows the unit as well: 4 in inches, and 2 again after the return to
    // millimetres.
    EXPECT_DOUBLE_EQ(w.ui.nbDMS_Precision->value(), 4);
    EXPECT_EQ(w.findChild<QLabel*>("lblLineLengthUnit")->text(), "in");

    // Opened again in inches: the length box shows inches and its unit word follows.
    dlg = w.prepareOptionsDialog();
    EXPECT_TRUE(dlg->rbUnitModeImperial->isChecked());
    // The option stays 50 mm; just the display is converted, to about 1.968504 in. The tolerance
    // leaves room for the rounding of the box.
    EXPECT_NEAR(dlg->nbBoxStitchDistance->value(), 50 / 25.4, 1e-6);
    EXPECT_EQ(dlg->lblBoxStitchDistanceUnit->text(), "in");
    EXPECT_EQ(dlg->rbUnitModeMetrics->text(), "Metrics (mm)");
    // The box still shows inches when the metric choice is checked, so 2 means 2 in and must be
    // stored as 2 * 25.4 = 50.8 mm. Switching the unit before reading the box would store 2 mm.
    dlg->nbBoxStitchDistance->setValue(2);
    dlg->rbUnitModeMetrics->setChecked(true);
    w.applyOptionsDialog(*dlg);
    EXPECT_FLOAT_EQ(w.interfaceSettings.FOptions->FBoxStitchDistance, 50.8f);
    EXPECT_EQ(w.interfaceSettings.FOptions->FUnitMode, umMM);
    EXPECT_DOUBLE_EQ(w.ui.nbLineLength1->value(), 12.7) << "a unit changes no length";
    EXPECT_DOUBLE_EQ(w.ui.nbDMS_Precision->value(), 2);
    EXPECT_EQ(w.findChild<QLabel*>("lblLineLengthUnit")->text(), "mm");
    dlg = w.prepareOptionsDialog();
    EXPECT_EQ(dlg->lblBoxStitchDistanceUnit->text(), "mm");
    // 50.8f is about 50.7999992 as a double, so the box has to round to its decimals to show 50.8.
    EXPECT_DOUBLE_EQ(dlg->nbBoxStitchDistance->value(), 50.8);
}

TEST(OptionsDialog, InInchesALengthNobodyEditedKeepsItsMillimetres) {
    // The box shows a rounding in inches; OK without touching it keeps the
    // stored length, as often as the dialog is opened.
    for (float mm : {2.5f, 3.2f, 50.0f}) {
        TemporaryHome home;
        TfrmKorv w;
        // The unit and its format are set by hand here and must agree, as they do after
        // applyUnitMode. The distance stays in millimetres whatever the unit is.
        w.interfaceSettings.FOptions->FUnitMode = umIN;
        w.interfaceSettings.FOptions->FLengthFormatSettings = TLengthFormatSettings::Default(umIN);
        w.interfaceSettings.FOptions->FBoxStitchDistance = mm;
        for (int run = 0; run < 2; ++run) {
            TfrmOptions* dlg = w.prepareOptionsDialog();
            EXPECT_EQ(dlg->lblBoxStitchDistanceUnit->text(), "in") << mm;
            // Checks that the case is worth testing: if the shown inches times 25.4 gave back the
            // exact length, reading the box would do no harm and the check below would prove
            // nothing.
            EXPECT_NE(dlg->nbBoxStitchDistance->value() * 25.4, double(mm)) << mm << ": the box shows a rounding";
            w.applyOptionsDialog(*dlg);
            // Compared exactly, without a tolerance. The second run starts from the result of the
            // first, so a small loss per opening would show up too.
            EXPECT_EQ(w.interfaceSettings.FOptions->FBoxStitchDistance, mm) << mm << ", run " << run;
        }
    }
}

TEST(OptionsDialog, ReturnInAnyNumberBoxEvaluatesArithmetic) {
    TemporaryHome home;
    TfrmKorv w;
    TfrmOptions* dlg = w.prepareOptionsDialog();
    // The text goes straight into the inner editor, so nothing is evaluated until Return arrives:
    // 10*4+2 then becomes 42.
    dlg->nbOP_AutoPitchSteps->textEdit()->setText("10*4+2");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers at once and leaves the event with the caller, so its accepted state can
    // be read afterwards. A Return the box did not accept would travel on to its parent widgets,
    // up to the dialog.
    QApplication::sendEvent(dlg->nbOP_AutoPitchSteps, &enter);
    EXPECT_DOUBLE_EQ(dlg->nbOP_AutoPitchSteps->value(), 42);
    // Return finishes the number; the dialog stays open.
    EXPECT_TRUE(enter.isAccepted());
    // Accepting the dialog would have set the result to 1.
    EXPECT_EQ(dlg->result(), 0);
}

// The label starts at 10 and is 150 wide, so it ends at 160, while the box starts at 50 and lies
// under it. The box moves to 168, which leaves a gap of 8. Without a label the box stays where it
// is.
TEST(OptionsDialog, LabelAndBoxNeverOverlap) {
    // The host owns the label and the box as their parent and deletes them when it goes out of
    // scope.
    QWidget host;
    auto* label = new QLabel("A long translated label", &host);
    auto* box = new QWidget(&host);
    label->setGeometry(10, 10, 150, 20);
    box->setGeometry(50, 10, 60, 20);
    alignControlToLabel(label, box);
    EXPECT_EQ(box->x(), 168);
    alignControlToLabel(nullptr, box);
    EXPECT_EQ(box->x(), 168);
}

} // namespace
