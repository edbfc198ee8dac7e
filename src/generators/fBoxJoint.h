// The box-joint dialog: the outer size, panel thicknesses, pins, kerf, raised
// bottom and lid style of a six-panel finger-jointed box, with a live preview
// of the unfolded cut, score and engrave lines. The outlines come from
// uBoxJoint; "Make Pattern" closes with OK and the main window adds them.
#pragma once

#include "generators/uBoxJoint.h"
#include "settings/uUnitLengthFormat.h"

#include <QDialog>
#include <QList>

#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPainter;
class QPushButton;
class QRadioButton;
class TKV_Options;
class TMultiLang;
class TNumberBox;
class TPaintBox;

class TfrmBoxJoint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBoxJoint(QWidget* parent = nullptr);

    // Handed over by the main window before showing; the preview paints
    // nothing while FLangID is empty.
    const TMultiLang* FMultilang = nullptr;
    QString FLangID;
    const TKV_Options* FOptions = nullptr;

    // The box's edge model, built at creation; it never changes.
    std::array<TBJ_EdgeInfo, 12> FEdges;
    // What the boxes hold (in mm) and the outlines drawn from it.
    TBoxJointSettings FSettings;
    TBoxJointOutlines FOutlines;
    // True while the dialog changes its own boxes; no regeneration then.
    bool FUpdating = false;
    TUnitMode FCurrentUnitMode = umMM;

    // Stores the options, registers the length boxes with the expression
    // editor and converts them when the unit changed.
    void setUnitMode(const TKV_Options& options);
    // All boxes into FSettings, in millimetres whatever the unit shown.
    void readBoxJointInputs();
    // The three outlines anew, then the preview.
    void generateBoxJoint();
    // The settings as the boxes hold them now.
    TBoxJointSettings settings() { readBoxJointInputs(); return FSettings; }

    // Handlers.
    void btnBJ_MakeBoxJointClick();
    void rbBJ_OpenBoxChange();
    void nbBJ_Thickness_1ChangeTracking();
    void nbBJ_Thickness_2Change(TNumberBox* box);
    void chkBJ_IsSameThicknessChange();
    void nbBJ_BoxWidthMouseEnter(TNumberBox* box);
    void pbBoxJointPaint(QPainter& canvas);

    // The fifteen length boxes in the order setUnitMode lists them.
    QList<TNumberBox*> lengthBoxes() const;

    QGroupBox* gbBJ_Dimensions;
    QLabel* lblBJ_BoxWidth;
    TNumberBox* nbBJ_BoxWidth;
    QLabel* lblBJ_BoxHeight;
    TNumberBox* nbBJ_BoxHeight;
    QLabel* lblBJ_BoxDepth;
    TNumberBox* nbBJ_BoxDepth;
    QLabel* lblBJ_PinWidth;
    TNumberBox* nbBJ_PinWidth;
    QLabel* lblBJ_PinOverhang;
    TNumberBox* nbBJ_PinOverhang;
    QLabel* lblBJ_BottomOffset;
    TNumberBox* nbBJ_BottomOffset;

    QGroupBox* gbBJ_BoardThickness;
    std::array<QLabel*, 6> lblBJ_Thickness{};     // lblBJ_Bottom .. lblBJ_Top
    std::array<TNumberBox*, 6> nbBJ_Thickness{};  // nbBJ_Thickness_1 .. _6
    QCheckBox* chkBJ_IsSameThickness;
    QLabel* lblBJ_KerfCompensation;
    TNumberBox* nbBJ_Kerf;

    QGroupBox* gbBJ_LidOptions;
    QRadioButton* rbBJ_ClosedBox;
    QRadioButton* rbBJ_OpenBox;
    QRadioButton* rbBJ_NoLid;
    QRadioButton* rbBJ_WithLid;
    QRadioButton* rbBJ_WithSlidingLid;
    QLabel* lblBJ_LidTopOffset;
    TNumberBox* nbBJ_GrooveOffset;
    QLabel* lblBJ_GrooveDepth;
    TNumberBox* nbBJ_GrooveDepth;

    QPushButton* btnBJ_MakePattern;
    QPushButton* btnBJ_Cancel;
    // Shown only while a pin is wider than an inner edge of the box.
    QLabel* lblBJ_PinWarning;
    TPaintBox* pbBoxJoint;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QButtonGroup* FBoxKind = nullptr;
    QButtonGroup* FLidKind = nullptr;
};
