// The watch-band wizard: watch and wrist sizes in, the strap lengths out
// ("Calculate"), and "Create" for the main window's command to draw the hole
// strap. "Create" stays disabled until "Calculate" has run in that showing.
#pragma once

#include "generators/UWatchBand.h"
#include "settings/uUnitLengthFormat.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TKV_Options;
class TNumberBox;

class TfrmWatchWizard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWatchWizard(QWidget* parent = nullptr);

    // The last calculation (FTotalLen, FA_plus_B, FB_Len_center, FA_Len,
    // FB_Len_end, FY_Center, FEndTaperLen, FCenterToEndLen).
    TWatchBandLengths FLengths;
    const TKV_Options* FOptions = nullptr;
    TUnitMode FCurrentUnitMode = umMM;

    void setUnitMode(const TKV_Options& options);
    // The five boxes in millimetres.
    TWatchBandWizardSettings settings() const;
    void btnWB_CalcClick();
    QList<TNumberBox*> lengthBoxes() const;

    QLabel* lblWB_WatchLen;
    TNumberBox* nbWatchLength1;
    QLabel* lblWB_LugInnerWidth;
    TNumberBox* nbBandWidthWatch1;
    QLabel* lblWB_BuckleInnerWidth;
    TNumberBox* nbBandWidthBucke1;
    QLabel* lblWB_BuckleInnerLen;
    TNumberBox* nbBackleLen1;
    QLabel* lblWB_WristCircumference;
    TNumberBox* nbWristLength1;
    QPlainTextEdit* Memo1;
    QPushButton* btnWB_Calc;
    QPushButton* btnWB_Close;
    QPushButton* btnWB_Create;
};
