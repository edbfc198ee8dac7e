// The dye simulator: on the simulation page a recipe of two to four dyes of
// one dye line, in percent or millilitres, with a dilution factor, shown as
// the predicted colour (swatch, hexadecimal and RGB text) and on a picture
// of natural vegetable-tanned leather tinted to it; on the inverse page a
// target colour and the best recipes of two, three and four dyes, each of
// which can be copied into the simulation. Its texts are its own (it is not
// translated through the text table). The recipe rules are TDyeRecipeEditor's.
#pragma once

#include "generators/uDyeRecipeEditor.h"

#include <QDialog>
#include <QImage>
#include <QList>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class TColorBox;
class TColorPickerStrip;
class TColorQuad;
class TNumberBox;

class TfrmDyeSimulator : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDyeSimulator(QWidget* parent = nullptr);
    ~TfrmDyeSimulator() override;

    // The recipe, its unit, dilution and dye line (FSystem, FRecipe,
    // FDilution, FUnitIsML, FLastMLByPigment).
    TDyeRecipeEditor FEditor;
    std::vector<TDyeSystemInfo> FDyeSystems;
    bool FSuppressWeightEvent = false;
    QList<QWidget*> FRowControls;
    QList<TNumberBox*> FRowNumberBoxes;
    QImage FTextureOriginal;
    QImage FTextureScaled;
    std::array<double, 3> FNaturalAvg{187.0, 142.0, 123.0};
    QTimer* FPreviewTimer = nullptr;
    TInverseResults FInvResults;
    QList<QWidget*> FInvCardControls;
    QTimer* FInvTimer = nullptr;
    bool FSuppressInvColorSync = false;
    // The colour the preview shows now.
    TDyeRGB FPredicted;

    // Handlers.
    void cmbDyeNameChange();
    void DoUnitToggle(int tag);
    void DoAddDye();
    void DoResetRecipe();
    void DoDilutionChange();
    void DoPigmentChange(int row, int index);
    void DoWeightChange(int row);
    void DoDeleteRow(int row);
    void DoPreviewTimer();
    void DoInvTimer();
    void DoInvColorChange();
    void DoInvHexChange();
    void DoInvAllowDilutionChange();
    void DoApplyInverseResult(int K);
    // Entering the dilution or an amount box selects its whole text.
    void DoNumberBoxEnter(TNumberBox* box);

    void RefreshAll();
    void RebuildRecipeRows();
    void UpdateDiluentInfo();
    void UpdatePreview();
    void RestartPreviewTimer();
    void RestartInvTimer();
    void SetupInverseTab();
    void RunInverseSearch();
    // The inverse page's target: the colour panel's colour without alpha.
    TDyeRGB targetColor() const;

    QLabel* lblDye;
    QComboBox* cmbDyeName;
    QTabWidget* tabDye;
    QWidget* tabSimulation;
    QWidget* tabInverse;
    QWidget* tabLibrary;

    QLabel* lblRecipeHeader;
    QPushButton* btnUnitPct;
    QPushButton* btnUnitML;
    QWidget* layRows;
    QPushButton* btnAddDye;
    QPushButton* btnResetRecipe;
    QLabel* lblDilutionHeader;
    QLabel* lblDilLabel;
    TNumberBox* numDilution;
    QLabel* lblDilUnit;
    QLabel* lblDiluentInfo;
    QLabel* lblNote;
    QLabel* imgPreview;
    QLabel* lblPredicted;
    QFrame* shpSwatch;
    QLabel* lblHex;
    QLabel* lblRGB;

    QLabel* lblInvTarget;
    TColorQuad* ColorPanelInv;
    TColorPickerStrip* ColorStripInv;
    TColorBox* cbColorInv;
    QLabel* lblInvHex;
    QLineEdit* edtInvHex;
    QLabel* lblInvRGB;
    QCheckBox* chkInvAllowDilution;
    std::array<QFrame*, 3> panInvCard{};  // panInvCard2 .. panInvCard4

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnsureScaledTexture(int w, int h);
    void fillCard(int K, int bestK);
    QButtonGroup* FUnitGroup = nullptr;
};
