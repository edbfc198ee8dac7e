// The move-or-copy dialog: the distances in x and y (arithmetic accepted, in
// the current length unit) by which the move-or-copy command moves the
// selection, and whether it keeps the originals and moves a copy instead.
// Created on first use and kept, so the boxes remember their last values.
#pragma once

#include "settings/uUnitLengthFormat.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TKV_Options;
class TNumberBox;

class TfrmMoveOrCopy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMoveOrCopy(QWidget* parent = nullptr);

    // Keeps the options, gives both boxes the expression editor and converts
    // them when the unit changed since the last use.
    void setUnitMode(const TKV_Options& aOptions);

    void btnMOC_reset_valuesClick();
    // An emptied box reads "0"; the hint shows the length in both units.
    void nbDistanceXChangeTracking(TNumberBox* aBox);
    void nbDistanceXMouseEnter(TNumberBox* aBox);

    const TKV_Options* FOptions = nullptr;
    TUnitMode FCurrentUnitMode = umMM;

    QLabel* lblMC_moveto_x = nullptr;
    TNumberBox* nbDistanceX = nullptr;
    QLabel* lblDistanceXUnit = nullptr;
    QLabel* lblMC_moveto_y = nullptr;
    TNumberBox* nbDistanceY = nullptr;
    QLabel* lblDistanceYUnit = nullptr;
    QCheckBox* chkCopyInsteadOfMove = nullptr;
    QPushButton* btnMOC_reset_values = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
