// The line-style editor ("Edit Line Settings"): all 40 styles edited on
// copies, one at a time (colour for the current background, thickness, dash,
// not-for-print), with an example drawn in the style. OK writes the copies
// back, Cancel drops them, Default asks the window for the built-in palette.
#pragma once

#include "settings/UKV_Pallet.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRadioButton;
class TColorBox;
class TColorPickerStrip;
class TColorQuad;
class TNumberBox;
class TPaintBox;

class TfrmEditPallet : public QDialog {
    Q_OBJECT
public:
    // exec() results: OK, Cancel, and the Default button's third result.
    static constexpr int ResultOK = QDialog::Accepted;
    static constexpr int ResultCancel = QDialog::Rejected;
    static constexpr int ResultDefault = 2;

    explicit TfrmEditPallet(QWidget* parent = nullptr);
    ~TfrmEditPallet() override;

    // Copies of the given entries replace the dialog's own; item 0 is chosen.
    void setPalletList(const TPalletList& list);
    // Each copy into the entry of the same index.
    void copyTo(TPalletList& list) const;
    // Chooses the entry (an index outside the list chooses nothing).
    void selectEntry(int index);
    void initPallet();
    void clearPalletList();
    // Takes the controls' values into the chosen copy (not while filling the
    // controls); with updateValues also rewrites the colour texts.
    void updatePallet(bool updateValues);
    void updateColorValues();
    void cmbLineTypeNumChange();
    void edColorChange();
    void pbExamplePaint(QPainter& canvas);
    // The chosen copy, or none.
    TDrawPallet* currentEntry() const;

    TPalletList FPalletList;
    bool FUpdating = false;

    QComboBox* cmbLineTypeNum = nullptr;
    QLabel* lblEP_LineType = nullptr;
    TColorQuad* ColorQuad1 = nullptr;
    TColorPickerStrip* ColorPicker1 = nullptr;
    TColorBox* ColorBox1 = nullptr;
    QLabel* lblEP_Color = nullptr;
    TNumberBox* nbPaletteR = nullptr;
    TNumberBox* nbPaletteG = nullptr;
    TNumberBox* nbPaletteB = nullptr;
    QLineEdit* edColor = nullptr;
    TNumberBox* nbThickness = nullptr;
    QLabel* lblEP_Thickness = nullptr;
    QRadioButton* rbSolid = nullptr;
    QRadioButton* rbDash = nullptr;
    QRadioButton* rbDot = nullptr;
    QRadioButton* rbDashDot = nullptr;
    QRadioButton* rbDashDotDot = nullptr;
    QLabel* lblEP_Pattern = nullptr;
    QCheckBox* chkIgnoreInPrinting = nullptr;
    TPaintBox* pbExample = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDefault = nullptr;
};
