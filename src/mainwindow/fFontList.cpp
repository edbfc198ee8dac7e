// The font list dialog.
#include "mainwindow/fFontList.h"
#include "widgets/fFormParts.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

// Connects the controls only after they are built, so setting them up runs no handler. Afterwards
// a change in memoFontList brings the combo into step, and the combo's index drives the preview.
// The closing updateFontPreview call sets the sample's colours for the list that is still empty.
TfrmFontList::TfrmFontList(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFontList"));
    setWindowTitle(QStringLiteral("Font List"));
    resize(720, 480);

    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);

    auto* left = new QVBoxLayout;
    lblFontList = new QLabel(QStringLiteral("Font List:"), this);
    lblFontList->setObjectName(QStringLiteral("lblFontList"));
    left->addWidget(lblFontList);
    memoFontList = new QPlainTextEdit(this);
    memoFontList->setObjectName(QStringLiteral("memoFontList"));
    memoFontList->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoFontList->setMinimumWidth(240);
    left->addWidget(memoFontList, 1);
    columns->addLayout(left, 2);

    auto* right = new QVBoxLayout;
    Label1 = new QLabel(QStringLiteral("Preview:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The caption's text key, given here because it differs from the object name.
    Label1->setProperty(kTextKeyProperty, QStringLiteral("lblFontPreview"));
    right->addWidget(Label1);
    cmbFontList = new QComboBox(this);
    cmbFontList->setObjectName(QStringLiteral("cmbFontList"));
    cmbFontList->setMaxVisibleItems(20);
    right->addWidget(cmbFontList);
    memoPreviewText = new QPlainTextEdit(this);
    memoPreviewText->setObjectName(QStringLiteral("memoPreviewText"));
    QFont preview(QStringLiteral("Arial"));
    preview.setPixelSize(16);
    memoPreviewText->setFont(preview);
    right->addWidget(memoPreviewText, 1);
    columns->addLayout(right, 3);
    outer->addLayout(columns, 1);

    auto* bar = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Reset"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setProperty(kTextKeyProperty, QStringLiteral("btnCatalogItemReset"));
    bar->addWidget(Button1);
    bar->addStretch(1);
    btnBJ_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnBJ_Cancel->setObjectName(QStringLiteral("btnBJ_Cancel"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // "btnOK" is also the STL dialog's save button; this one confirms.
    btnOK->setProperty(kTextKeyProperty, QStringLiteral("commonOK"));
    for (QPushButton* b : {Button1, btnBJ_Cancel, btnOK}) {
        b->setMinimumSize(96, 28);
        b->setAutoDefault(false);
    }
    // With autoDefault off, moving the focus to another button does not make that one the default,
    // so Cancel stays the default throughout.
    btnBJ_Cancel->setDefault(true);
    bar->addWidget(btnBJ_Cancel);
    bar->addWidget(btnOK);
    outer->addLayout(bar);

    connect(memoFontList, &QPlainTextEdit::textChanged, this, &TfrmFontList::memoFontListChangeTracking);
    connect(cmbFontList, &QComboBox::currentIndexChanged, this, &TfrmFontList::cmbFontListChange);
    connect(Button1, &QPushButton::clicked, this, &TfrmFontList::Button1Click);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnBJ_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateFontPreview();
}

void TfrmFontList::GetSystemFonts(QStringList& aList) {
    // Qt picks fonts by family (the text shapes store a family name), so the
    // list holds the installed families; the faces of a family come with it.
    QStringList names;
    for (const QString& family : QFontDatabase::families()) {
        // Names with "@" are the Windows variants for vertical writing; private families belong to
        // the system's own interface and are not meant to be offered.
        if (family.startsWith(QLatin1Char('@')) || QFontDatabase::isPrivateFamily(family)) continue;
        // The first spelling met is kept: "Arial" followed by "ARIAL" gives the one entry "Arial".
        if (!names.contains(family, Qt::CaseInsensitive)) names.append(family);
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    aList = names;
}

// Repeated names are kept and blank lines close up: " Arial ", an empty line and "Osaka" give
// "Arial" and "Osaka", so an index into the result is not a line number.
QStringList TfrmFontList::fontNames() const {
    QStringList names;
    for (const QString& line : memoFontList->toPlainText().split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty()) names.append(name);
    }
    return names;
}

// Runs when the memo's text changes, typed or set by code. The combo's signals are blocked so that
// the preview is refreshed once, at the end. Items are matched by position, not by name: deleting
// the middle line of A, B, C while B is chosen turns item 1 into C, which is then the chosen font.
void TfrmFontList::memoFontListChangeTracking() {
    const QStringList names = fontNames();
    // The combo follows the list item by item, so the chosen entry stays
    // where it was while the user types.
    const QSignalBlocker quiet(cmbFontList);
    for (int i = 0; i < names.size(); ++i) {
        if (i < cmbFontList->count())
            cmbFontList->setItemText(i, names[i]);
        else
            cmbFontList->addItem(names[i]);
    }
    while (cmbFontList->count() > names.size()) cmbFontList->removeItem(cmbFontList->count() - 1);
    // With no names the index stays at -1, the state updateFontPreview shows in grey.
    if (cmbFontList->count() > 0 && cmbFontList->currentIndex() < 0) cmbFontList->setCurrentIndex(0);
    updateFontPreview();
}

void TfrmFontList::cmbFontListChange() { updateFontPreview(); }

void TfrmFontList::Button1Click() {
    // Clearing first empties the combo through memoFontListChangeTracking, so the refill begins
    // with the first name chosen instead of the former position.
    memoFontList->clear();
    QStringList names;
    GetSystemFonts(names);
    memoFontList->setPlainText(names.join(QLatin1Char('\n')));
}

void TfrmFontList::updateFontPreview() {
    // The sample reads as print on paper, whatever the program's colours.
    QPalette pal = memoPreviewText->palette();
    pal.setColor(QPalette::Base, Qt::white);
    if (cmbFontList->currentIndex() < 0) {
        // Grey marks that no font is chosen; the sample keeps the family it had last.
        pal.setColor(QPalette::Text, QColor(0xFF808080u));
    } else {
        pal.setColor(QPalette::Text, QColor(0xFF000000u));
        QFont f = memoPreviewText->font();
        // Only the family is replaced, so the 16 pixel size set in the constructor stays. For a
        // typed name that is not installed, Qt draws the sample in a substitute.
        f.setFamilies({cmbFontList->currentText()});
        memoPreviewText->setFont(f);
    }
    memoPreviewText->setPalette(pal);
    memoPreviewText->viewport()->update();
}
