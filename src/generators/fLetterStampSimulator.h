// The letter-stamp simulator: font sets of letter stamps (width and how many
// are owned per character) kept in the data folder, a text of one or more
// lines, and the report of what stamping it takes: each line's width, the
// block size, the stamps used and the shortfall. "Create Frame" closes the
// dialog and lets the main window add a rectangle of the block's size. The
// counting is uLetterStampCalc's, the file uLetterStampSets'.
#pragma once

#include "generators/uLetterStampCalc.h"
#include "generators/uLetterStampSets.h"
#include "platform/TPointF.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TMultiLang;
class TNumberBox;

class TfrmLetterStampSimulator : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLetterStampSimulator(QWidget* parent = nullptr);

    // The questions the dialog asks; each defaults to the real dialog, tests replace them.
    struct TPrompts {
        // A text prompt with a caption and a question, prefilled; none when cancelled.
        std::function<std::optional<QString>(const QString& aCaption, const QString& aQuestion,
                                             const QString& aInitial)>
            AskText;
        // A Yes/No question; true for Yes.
        std::function<bool(const QString& aQuestion)> Confirm;
        // The open and save dialogs for "*.kvls"; empty when cancelled.
        std::function<QString()> AskOpenFileName;
        std::function<QString()> AskSaveFileName;
        std::function<void(const QString& aText)> ShowError;
        // A notice with an OK button.
        std::function<void(const QString& aText)> ShowNotice;
    };
    TPrompts FPrompts;

    TLS_FontSet* FEditingFontSet = nullptr;  // none while a new set is being made
    bool FIsModified = false;
    TLS_FontSets FFontSets;
    QString FAppDataPath;
    const TMultiLang* FMultiLang = nullptr;
    QString FLangID;
    // The letter-stamp files' filter of the file dialogs, in the interface language.
    QString fileFilter() const;
    TPointF FFrameSize;
    bool FFrameCreate = false;
    // A frame needs a block of some width and height: a text without a
    // registered letter, or a stamp height of 0, gives none.
    bool hasFrameSize() const { return FFrameSize.X > 0.0f && FFrameSize.Y > 0.0f; }

    // What this copy read of the data file, for merging at each save.
    TLetterStampSetsState FFileState;

    QString getFilename() const { return letterStampSetsFilePath(FAppDataPath); }
    // Appends the sets of the file; false (after one message naming the file)
    // when it could not be read or some sets were skipped. The data file is
    // moved aside when it cannot be read at all, so no save writes over it.
    bool loadAllFontSets(const QString& aFileName);
    // False (after the message) when the file could not be written. The data
    // file gets this copy's changes merged into what it holds now.
    bool saveAllFontSets(const QString& aFileName);
    void clearFontSets();
    TLS_FontSet* getSelectedFontSet() const;
    std::optional<QString> promptFontSetName(const QString& aInitial);
    void clearGrid();
    void fillGirdWithDefaultLetters();
    void fillGridFromFontSet(const TLS_FontSet& aSet);
    void calcLetterStamps();
    void showMainPage();
    void showEditorPage();
    // Enables Edit, Delete, Rename and Calculate exactly when a set exists.
    void enableSetButtons(bool aEnabled);

    void cmbLS_FontSetChange();
    void btnLS_AddFontClick();
    void btnLS_EditFontClick();
    void btnLS_RenameClick();
    void btnLS_DeleteFontClick();
    void btnLS_CalcClick() { calcLetterStamps(); }
    void btnLS_MakePlaceholderClick();
    void btnLS_ExportClick();
    void btnLS_ImportClick();
    void edFontNameTyping();
    void sgridEditingDone();
    void btnLS_SaveClick(bool aSaveAs);
    void btnLS_CloseClick();

    QStackedWidget* tabLS;
    QWidget* tabLS_Main;
    QWidget* tabLS_EditFont;
    QLabel* lblLS_FontSet;
    QComboBox* cmbLS_FontSet;
    QPushButton* btnLS_AddFont;
    QPushButton* btnLS_EditFont;
    QPushButton* btnLS_Rename;
    QPushButton* btnLS_DeleteFont;
    QPushButton* btnLS_Export;
    QPushButton* btnLS_Import;
    QLabel* lblLS_StampText;
    QPlainTextEdit* memoText;
    QLabel* lblLS_StampHeight;
    TNumberBox* nbLS_LetterHeight;
    QLabel* lblLS_GapBetweenLines;
    TNumberBox* nbLS_LineGap;
    QPushButton* btnLS_Calc;
    QPushButton* btnLS_MakePlaceholder;
    QPlainTextEdit* memoUsage;
    QLabel* lblLS_FontFace;
    QLineEdit* edFontName;
    QTableWidget* sgrid;
    QPushButton* btnLS_Save;
    QPushButton* btnLS_SaveAs;
    QPushButton* btnLS_Close;

private:
    QString textOf(const char* aKey) const;
    const TMultiLang& texts() const;
    bool isDataFile(const QString& aFileName) const;
    // Refuses (with the message) a name another set has.
    bool nameIsFree(const QString& aName) const;
    void setGridFontFamily(const QString& aFamily);
    bool FFillingGrid = false;
};
