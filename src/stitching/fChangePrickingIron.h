// The pricking-iron toolbox ("Change Stitching Hole Type"): the user's irons
// as a list of groups; picking one shows its iron (blade kind, hole width and
// height, blade angle, pitch, name) and blade counts for editing, drawn large
// and as rows of holes. Groups are added, deleted and moved here, directly in
// the main window's list; an edit reaches the group only when it is applied.
// The window opens it with "Open Pricking Iron Toolbox..." and afterwards
// reads the selected group, the reverse setting and whether anything changed.
#pragma once

#include "settings/uUnitLengthFormat.h"
#include "stitching/uPrickingIronGroups.h"

#include <QDialog>
#include <QMessageBox>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;
class QTimer;
class TKV_Options;
class TMultiLang;
class TNumberBox;
class TPaintBox;

class TfrmChangeStitchingHoleType : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChangeStitchingHoleType(QWidget* aParent = nullptr);
    ~TfrmChangeStitchingHoleType() override;

    void setMultiLang(const TMultiLang* aMultiLang, const QString& aLangID);
    // The length unit of the options: the width, height and pitch boxes get
    // the expression editor and switch to that unit when it differs.
    void setUnitMode(const TKV_Options& aOptions);
    // One item per group of FPrickingIronGroups, in list order.
    void fillList();
    // The group of the selected item; none when nothing is selected.
    TPrickingIronGroup* getSelectedGroup() const;
    // Copies the fields into an iron: name, the letter of the kind, width,
    // height and pitch in millimetres, angle.
    void readPrickingIronFields(TPrickingIron& aIron) const;

    // The handlers (public so that tests drive the dialog as a user would).
    void lbPrickingIronGroupsChange();
    void nbWidth1Change(QObject* aSender);
    // False when the blade counts were refused (their message was shown).
    bool btnPTB_ApplyChangeClick();
    void btnCreateNewGroupClick();
    void btnDeletePrickingIronGroupClick();
    void btnUpClick(int aDirection);
    void Button1Click();
    void pbMagPaint(QPainter& aCanvas);
    void pbHorizontalPaint(QPainter& aCanvas);
    void pbVerticalPaint(QPainter& aCanvas);

    // The main window's list, handed over by the caller; neither copied nor owned.
    TPrickingIronGroupList* FPrickingIronGroups = nullptr;
    TPrickingIronGroup* FSelectedPrickingIronGroup = nullptr;
    std::shared_ptr<TPrickingIron> FSelectedPrickingIron;
    QString FNumBladesString;
    bool FIsUpdated = false;
    const TMultiLang* FMultiLang = nullptr;
    QString FLangID;
    TLengthFormatSettings FLengthFormat;
    TUnitMode FCurrentUnitMode = umMM;

    // Messages: a plain message, an error, and a question whose answer is
    // one of the given buttons. The real message boxes unless a test replaces them.
    std::function<void(const QString&)> ShowMessage;
    std::function<void(const QString&)> ShowError;
    std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)> AskQuestion;

    QLabel* lblPTB_Title = nullptr;
    QListWidget* lbPrickingIronGroups = nullptr;
    QPushButton* btnCreateNewGroup = nullptr;
    QPushButton* btnDeletePrickingIronGroup = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QWidget* pnlProperties = nullptr;
    QComboBox* cmbStitchingHoleType = nullptr;
    TNumberBox* nbWidth1 = nullptr;
    TNumberBox* nbHeight1 = nullptr;
    TNumberBox* nbAngle = nullptr;
    TNumberBox* nbPitch1 = nullptr;
    QLineEdit* edPrickingIronName = nullptr;
    QLineEdit* edNumOfBlades = nullptr;
    TPaintBox* pbMag = nullptr;
    TPaintBox* pbHorizontal = nullptr;
    TPaintBox* pbVertical = nullptr;
    QCheckBox* chkShow5mm = nullptr;
    QCheckBox* chkPTB_Invert = nullptr;
    QPushButton* btnPTB_ApplyChange = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QTimer* Timer1 = nullptr;

private:
    QString text(const char* aKey, const char* aEnglish) const;
    void repaintPreviews();
    void setLengthField(TNumberBox* aBox, float aMm);
    float lengthFieldMm(const TNumberBox* aBox, float aIronValue) const;
    // The iron as the fields show it, or none before a group is chosen.
    std::unique_ptr<TPrickingIron> previewIron() const;

    bool FFilling = false;
    // What the length boxes were filled with: a box the user has not changed
    // gives the iron's own value back, so applying never rounds a pitch.
    struct TFilled {
        double Width = 0.0, Height = 0.0, Pitch = 0.0;
    } FFilled;
    // Groups taken out of the list: the holes and the window keep their
    // irons (shared), the groups themselves go with the dialog.
    std::vector<std::unique_ptr<TPrickingIronGroup>> FDeletedGroups;
};

// The blade counts of the text: split at every blank and comma (two in a row
// leave an empty piece); a piece that is no whole number gives the key
// "bladeformaterror", a count of 0 or less "bladeformaterror2". On success the
// list is 1 followed by the counts in order, each once.
struct TBladeCountsParse {
    std::vector<int> Counts;
    QString ErrorKey;
};
TBladeCountsParse parseBladeCounts(const QString& aText);
