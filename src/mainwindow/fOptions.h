// The options dialog: the user's settings in groups, filled from TKV_Options
// when it opens and taken back by the main window when it closes with OK.
// Its number boxes take arithmetic on Return; the box-stitch distance is a
// length and follows the unit.
#pragma once

#include "settings/uUnitLengthFormat.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class TKV_Options;
class TNumberBox;

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);

    // The controls as the options stand.
    void fillFromOptions(const TKV_Options& options);
    // Registers the length boxes with the expression editor and converts them
    // when the unit differs from the one they are in.
    void setUnitMode(const TKV_Options& options);

    void nbPrintCalibrationXClick();
    void nbPrintCalibrationYClick();
    // Return in any number box of the dialog: its text as arithmetic.
    bool nbOP_AutoPitchPrecisionKeyDown(TNumberBox* box, QKeyEvent* event);
    void chkOP_TrimUndoHistoryChange();
    void fitControlsToTranslatedLabels();
    void alignNumberBoxes();

    QGroupBox* gbOP_DefaultPitchMode;
    QLabel* lblOP_DefaultPitchMode;
    QRadioButton* rbAutoPitchAuto;
    QRadioButton* rbAutoPitchFixed;
    QCheckBox* chkForceFitLastPrick;

    QGroupBox* gbOP_AutoPitchParameters;
    QLabel* lblOP_AutoPitchPrecision;
    TNumberBox* nbOP_AutoPitchPrecision;
    QLabel* lblOP_AutoPitchSteps;
    TNumberBox* nbOP_AutoPitchSteps;
    QLabel* lblOP_AutoPitchGapAllowance;
    TNumberBox* nbOP_AutoPitchGapAllowance;

    QGroupBox* gbOP_AutoSave;
    QCheckBox* chkUseAutoSave;

    QGroupBox* gbOP_EditOptions;
    QCheckBox* chkIncrementalSelection;
    QCheckBox* chkMentoriWithoutCtrl;
    QCheckBox* chkOP_TrimUndoHistory;
    QLabel* lblOP_GuaranteedUndoSteps;
    TNumberBox* nbOP_GuaranteedUndoSteps;

    QGroupBox* gbOP_PrintCalibration;
    QLabel* lblOP_ActualScaleLengthX;
    TNumberBox* nbPrintCalibrationX;
    QLabel* lblOP_ActualScaleLengthY;
    TNumberBox* nbPrintCalibrationY;
    QLabel* lblOP_PrintCalibrationNote;

    QGroupBox* gbOP_BoxStitchHelper;
    QLabel* lblBoxStitchSearchDistance;
    TNumberBox* nbBoxStitchDistance;
    QLabel* lblBoxStitchDistanceUnit;

    QGroupBox* gbOP_ZoomAndScroll;
    QCheckBox* chkOP_ReverseZoomDirection;
    QCheckBox* chkOP_ReverseKeyboardPanDirection;

    QGroupBox* gbOP_Unit;
    QRadioButton* rbUnitModeMetrics;
    QRadioButton* rbUnitModeImperial;

    QGroupBox* groupLeatherSim;
    QCheckBox* chkAutoDownload;
    QCheckBox* chkNotifyNewImages;

    QPushButton* Button1;  // OK
    QPushButton* Button2;  // Cancel

private:
    TUnitMode FBoxUnitMode = umMM;  // the unit the length boxes are in
};

// Places the control 8 units right of the label, so a translated label of any
// length never overlaps its box. Inside a layout the layout's spacing keeps
// that distance and nothing is moved.
void alignControlToLabel(QWidget* aLabel, QWidget* aControl);
