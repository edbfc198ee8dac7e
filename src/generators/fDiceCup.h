// The dice-cup dialog: the cup's inner diameters and height, the side
// leather's thickness with the correction factor that finds its neutral
// layer, and the offsets of the stitching lines, beside a picture that
// explains the dimensions. The main window's command builds the cup.
#pragma once

#include "generators/uDiceCup.h"
#include "settings/uUnitLengthFormat.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QPainter;
class QPushButton;
class TKV_Options;
class TNumberBox;
class TPaintBox;

class TfrmDiceCup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDiceCup(QWidget* parent = nullptr);

    const TKV_Options* FOptions = nullptr;
    TUnitMode FCurrentUnitMode = umMM;

    void setUnitMode(const TKV_Options& options);
    // The boxes in millimetres (the factor in percent).
    TDiceCupSettings settings() const;
    void nbDC_TopDMouseEnter(TNumberBox* box);
    // The eight length boxes (all but the correction factor).
    QList<TNumberBox*> lengthBoxes() const;
    void paintExplanation(QPainter& canvas);

    QLabel* lblDC_TopD;
    TNumberBox* nbDC_TopD;
    QLabel* lblDCup_BottomD;
    TNumberBox* nbDC_BottomD;
    QLabel* lblDCup_Height;
    TNumberBox* nbDC_CupHeight;
    QLabel* lblDC_LeatherThickness;
    TNumberBox* nbDC_LeatherThickness;
    QLabel* lblDC_OffsetToStitchLine_sb;
    TNumberBox* nbDC_OffsetToStitchLine_sb;
    QLabel* lblDC_CompensationFactor;
    TNumberBox* nbDC_CompensationFactor;
    QLabel* lblDC_OffsetToStitchLine_sd;
    TNumberBox* nbDC_OffsetToStitchLine_sd;
    QLabel* lblDC_OffsetToStitchLine_ss;
    TNumberBox* nbDC_OffsetToStitchLine_ss;
    QCheckBox* chkStitchTopRim;
    QLabel* lblDC_OffsetToStitchLine_st;
    TNumberBox* nbDC_OffsetToStitchLine_st;
    TPaintBox* pbDC_Explanation;
    QPushButton* btnDC_OK;
    QPushButton* btnBJ_Cancel;
};
