/*
 * Implements the helpers for file dialogs, busy cursors, button rows and cut labels. The two file
 * dialog functions work as a pair over one folder kept for the run: rememberFileDialogChoice
 * writes it and fileDialogPath reads it, so a dialog's result has to pass through the first to
 * count for the next.
 */
#include "mainwindow/fFormParts.h"

#include <algorithm>

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QPushButton>

namespace {

// The folder of the last file a dialog gave in this run; empty before the first.
QString& lastFileDialogFolder() {
    static QString folder;
    return folder;
}

} // namespace

QString fileDialogPath(const QString& aProposed) {
    if (!aProposed.isEmpty() && QFileInfo(aProposed).isAbsolute()) return aProposed;
    QString folder = lastFileDialogFolder();
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    // After a choice in /home/u/work, "a.txt" becomes /home/u/work/a.txt.
    return aProposed.isEmpty() ? folder : QDir(folder).filePath(aProposed);
}

QString rememberFileDialogChoice(const QString& aChosen) {
    if (!aChosen.isEmpty()) {
        const QFileInfo chosen(aChosen);
        // A chosen folder is kept itself, a file gives its parent; an empty choice leaves the
        // former folder.
        lastFileDialogFolder() = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
    }
    return aChosen;
}

// Qt stacks override cursors, so nested objects each undo just their own.
TBusyCursor::TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }

void addOkCancelRow(QDialog* dialog, QBoxLayout* root, QPushButton*& Button1, QPushButton*& Button2) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1 = named(new QPushButton(QStringLiteral("OK")), "Button1"));
    buttons->addWidget(Button2 = named(new QPushButton(QStringLiteral("Cancel")), "Button2"));
    Button1->setDefault(true);
    root->addLayout(buttons);
    QObject::connect(Button1, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(Button2, &QPushButton::clicked, dialog, &QDialog::reject);
}

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // The strip decides the width; the text never widens the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
}

void TElidedLabel::setFullText(const QString& aText) {
    if (aText == FFullText) return;
    FFullText = aText;
    elide();
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

// Cuts from FFullText each time, so widening the label brings text back; text() holds only the cut
// form.
void TElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(FFullText, Qt::ElideRight, std::max(contentsRect().width(), 0));
    setText(shown);
    setToolTip(shown == FFullText ? QString() : FFullText);
}
