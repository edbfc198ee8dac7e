// The font list dialog: the text tool's list of fonts as plain text, one
// name per line, a preview of any entry and a reset to the installed fonts.
// The text tool's font-list command fills the list from its font combo and
// takes the lines back on OK; GetSystemFonts also fills that combo at start.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
#include <QStringList>

class TfrmFontList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFontList(QWidget* parent = nullptr);

    // Replaces aList's contents with the installed font families, sorted
    // without regard to letter case, each once (ignoring case), without names
    // that begin with "@".
    static void GetSystemFonts(QStringList& aList);

    void memoFontListChangeTracking();
    void cmbFontListChange();
    void Button1Click();
    void updateFontPreview();

    // The list's non-empty lines, trimmed, in order.
    QStringList fontNames() const;

    QLabel* lblFontList;
    QPlainTextEdit* memoFontList;
    QLabel* Label1;
    QComboBox* cmbFontList;
    QPlainTextEdit* memoPreviewText;
    QPushButton* btnOK;
    QPushButton* btnBJ_Cancel;
    QPushButton* Button1;
};
