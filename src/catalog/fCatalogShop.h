// The shop dialog ("New Catalog") of the leather panel: a name, an address
// and a memo, OK and Cancel. The brand dialog has the same layout
// (fCatalogGroup); both are made once and reused, and the panel reads their
// fields after OK. They have no logic of their own.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The layout both dialogs share.
class TCatalogNameDialog : public QDialog {
    Q_OBJECT
public:
    // `aNameLabelKey` is the text-table key of the name's label.
    TCatalogNameDialog(const QString& aObjectName, const QString& aCaption, const QString& aNameLabel,
                       const QString& aNameLabelKey, QWidget* parent);

    // Fills the three fields.
    void setFields(const QString& aName, const QString& aURL, const QString& aMemo);

    QLabel* Label1 = nullptr;  // the name's label
    QLineEdit* edName = nullptr;
    QLabel* Label2 = nullptr;  // "URL:"
    QLineEdit* edURL = nullptr;
    QLabel* Label3 = nullptr;  // "Memo:"
    QPlainTextEdit* memoMemo = nullptr;
    QPushButton* Button1 = nullptr;  // OK
    QPushButton* Button2 = nullptr;  // Cancel
};

class TfrmCatalogShop : public TCatalogNameDialog {
    Q_OBJECT
public:
    explicit TfrmCatalogShop(QWidget* parent = nullptr);
};
