// The thread picker ("Thread Catalog"): a series, a size and a colour from the
// built-in thread catalog, with the stitch simulator's cycle length, leather
// thickness and starting position, and the switch that hides the drawing
// lines under the leather simulator. Every change the user makes is reported
// at once through FOnPreview, so the change-thread command shows it on the
// canvas while the dialog is open; afterwards it reads the Selected* values.
// The controls are built in code at fixed positions.
#pragma once

#include "stitching/UKorvel_threads.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TMultiLang;

class TThreadPickerForm : public QDialog {
    Q_OBJECT
public:
    // Texts from the table in aLangID; the check box starts as the window's
    // FHideStrokeLines.
    TThreadPickerForm(QWidget* aOwner, const TMultiLang* aTexts, const QString& aLangID, bool aHideStrokeLines);

    // Run after every change the user makes (not while the dialog fills itself).
    std::function<void()> FOnPreview;
    // The hide-drawing-lines switch acts on the window at once (not undone by Cancel).
    std::function<void(bool)> FOnHideStrokeLines;
    // Opens a shop page (the window checks the address and opens it in the browser).
    std::function<void(const QString&)> FOnOpenUrl;

    // Shows a thread and the simulator settings and reports them once.
    void SetInitial(const QString& aCode, float aDiameter, float aCycleMm, float aLeatherMm, float aStartPhase);

    // "KEY:CODE" of the selected colour of the selected series; empty when none.
    QString SelectedCode() const;
    // The selected size's diameter; 0 without a series or a size.
    float SelectedDiameter() const;
    // The cycle box while it is enabled (1260 when it holds no number), else the initial cycle.
    float SelectedCycleMm() const;
    // The leather box (2 when it holds no number).
    float SelectedLeatherMm() const;
    // 0.5, 0.4, ... 0 for "5 : 5" ... "0 : 10".
    float SelectedStartPhase() const;

    // The handlers (public so that tests drive the dialog as a user would).
    void SeriesCmbChange();
    void SizeCmbChange();
    void ColorListChange();
    void ValueChanged();
    void OpenSiteClick();
    void HideChkChange();
    void OkClick();
    void CancelClick();

    // A 72 x 20 swatch: equal stripes of the cycle colours of a multi-colour thread, else its colour.
    static QImage makeColorSwatch(const TThreadColorInfo& aColor);
    // The text of colour row i ("code   name"); empty outside the list.
    QString colorRowText(int aRow) const;

    QComboBox* FSeriesCmb = nullptr;
    QComboBox* FSiteCmb = nullptr;
    QComboBox* FSizeCmb = nullptr;
    QListWidget* FColorList = nullptr;
    QLineEdit* FCycleEd = nullptr;
    float FInitialCycleMm = 1260.0f;
    QLineEdit* FLeatherEd = nullptr;
    QComboBox* FStartCmb = nullptr;
    QCheckBox* FHideChk = nullptr;
    bool FUpdating = false;
    QLabel* FInfoLbl = nullptr;
    int FResult = QDialog::Rejected;
    QPushButton* FSiteBtn = nullptr;
    QPushButton* FOkBtn = nullptr;
    QPushButton* FCancelBtn = nullptr;

private:
    void buildThreadPickerUI(bool aHideStrokeLines);
    QLabel* addPickerLabel(const QString& aKey, int aX, int aY);
    QString text(const QString& aKey) const;
    void fillSiteList();
    void updateSiteButton();
    void fitInfoLabel();
    void fillSizeList();
    void fillColorList();
    // The selected series, or none.
    const TThreadSeriesInfo* selectedSeries() const;
    // The selected colour of the selected series, or none.
    const TThreadColorInfo* selectedColor() const;

    const TMultiLang* FTexts;
    QString FLangID;
    // The catalog's series, copied once (the combo boxes hold only texts).
    std::vector<TThreadSeriesInfo> FSeries;
};
