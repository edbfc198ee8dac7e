// The stretch-compensation dialog of the box-stitch strip: leather wrapped
// round a form stretches, so the straight strip laid from a curve's holes may
// be corrected to a measured target length or by a stretch ratio. The dialog
// only collects the choice; the factor is the box-stitch core's
// (boxStitchStripFactor).
#pragma once

#include "settings/uUnitLengthFormat.h"
#include "stitching/uBoxStitch.h"

#include <QDialog>

class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class TKV_Options;
class TNumberBox;

class TfrmLengthAdjustDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLengthAdjustDialog(QWidget* parent = nullptr);

    void FormCreate();
    // Keeps the options, gives the length box the expression editor and
    // converts it when the options' unit differs from the one it shows.
    void setUnitMode(TKV_Options& options);
    // Enables each number box exactly while its choice is selected.
    void rbNoAdjustmentChange();
    // Return in either box: its text as arithmetic.
    bool nbLengthKeyDown(TNumberBox* box, QKeyEvent* event);
    void nbLengthClick(TNumberBox* box);
    // The hint of the length box: its length in both units.
    void nbLengthMouseEnter(TNumberBox* box);

    // The developed length (mm) shown in the length box in the current unit.
    void setDevelopedLength(double mm);
    // The chosen compensation, the target length in mm and the factor for a
    // strip of the given developed length.
    TStripCompensation compensation() const;
    double targetLengthMm() const;
    float factorFor(float developedLengthMm) const;

    TKV_Options* FOptions = nullptr;
    TUnitMode FCurrentUnitMode = umMM;

    QLabel* lblLA_Title = nullptr;
    QLabel* lblLA_Description = nullptr;
    QRadioButton* rbNoAdjustment = nullptr;
    QRadioButton* rbUseLength = nullptr;
    QRadioButton* rbUseRatio = nullptr;
    TNumberBox* nbLength = nullptr;
    TNumberBox* nbAdjustRate = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

private:
    bool isInch() const;
};
