// Small pieces the hand-built forms and the window's commands share. Controls
// are found by their object names (translations, tests and the remote control
// look them up), so every form names each control as it makes it.
#pragma once

#include <QLabel>
#include <QObject>
#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

// w with the object name, for building and naming in one expression.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

template <class W>
W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// The wait cursor for the life of the object, also when its scope is left by
// an exception: for commands that block the window for a noticeable moment.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The closing row of a dialog added to root: "OK" (Button1, the default, accepts)
// and "Cancel" (Button2, rejects), right-aligned.
void addOkCancelRow(QDialog* dialog, QBoxLayout* root, QPushButton*& Button1, QPushButton*& Button2);

// Where a file dialog opens: a proposed absolute path as it stands; otherwise
// the folder of the file last chosen in any file dialog of this run (still
// there), else the home folder, never the folder the program was started
// from; a proposed bare file name is put into that folder.
QString fileDialogPath(const QString& aProposed = QString());
// Notes the file (or folder) a file dialog gave, for the next dialog; returns it.
QString rememberFileDialogChoice(const QString& aChosen);

// A one-line label that shows as much of its text as fits, ending in "…" when
// it is cut, with the whole text as its tooltip: for messages in a strip whose
// width the other controls decide (the status line).
class TElidedLabel : public QLabel {
public:
    explicit TElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& aText);
    const QString& fullText() const { return FFullText; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString FFullText;
};
