// The shop dialog and the layout it shares with the brand dialog (see the header).
#include "catalog/fCatalogShop.h"

#include "widgets/fFormParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a small dialog of three labelled fields over OK and Cancel, which a subclass turns into a
// concrete dialog by handing object name, caption and name label to the constructor. The caller
// fills the fields with setFields, runs the dialog and reads the edits directly afterwards.
// Nothing here checks or trims the input, so OK accepts an empty name too. Texts are set in
// English, and each label and button also carries a text key as a property.
TCatalogNameDialog::TCatalogNameDialog(const QString& aObjectName, const QString& aCaption, const QString& aNameLabel,
                                       const QString& aNameLabelKey, QWidget* parent)
    : QDialog(parent) {
    setObjectName(aObjectName);
    setWindowTitle(aCaption);
    setModal(true);
    resize(460, 300);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    Label1 = new QLabel(aNameLabel);
    Label1->setObjectName(QStringLiteral("Label1"));
    edName = new QLineEdit;
    edName->setObjectName(QStringLiteral("edName"));
    Label2 = new QLabel(QStringLiteral("URL:"));
    Label2->setObjectName(QStringLiteral("Label2"));
    edURL = new QLineEdit;
    edURL->setObjectName(QStringLiteral("edURL"));
    Label3 = new QLabel(QStringLiteral("Memo:"));
    Label3->setObjectName(QStringLiteral("Label3"));
    memoMemo = new QPlainTextEdit;
    memoMemo->setObjectName(QStringLiteral("memoMemo"));
    // Label1 to Label3 are shared names; their texts have keys of their own.
    Label1->setProperty(kTextKeyProperty, aNameLabelKey);
    Label2->setProperty(kTextKeyProperty, QStringLiteral("lblCatalogURL"));
    Label3->setProperty(kTextKeyProperty, QStringLiteral("lblCatalogMemo"));
    for (QLabel* l : {Label1, Label2, Label3}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(nullptr);
    }
    // Must come after the loop, which centres all three labels vertically; the memo row grows, so
    // its label belongs at the top edge.
    Label3->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(edName, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(edURL, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(memoMemo, 2, 1);
    // Extra height goes to the memo row alone, extra width to the column of fields.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    Button1 = new QPushButton(QStringLiteral("OK"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1->setProperty(kTextKeyProperty, QStringLiteral("commonOK"));
    Button2->setProperty(kTextKeyProperty, QStringLiteral("btnCancel"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    // The widgets above were made without a parent; installing this layout on the dialog hands
    // them over to it, and it deletes them with itself.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(14, 14, 14, 12);
    root->addLayout(grid, 1);
    root->addLayout(buttons);
}

// Overwrites all three fields, so no text from an earlier use of the dialog stays behind.
void TCatalogNameDialog::setFields(const QString& aName, const QString& aURL, const QString& aMemo) {
    edName->setText(aName);
    edURL->setText(aURL);
    memoMemo->setPlainText(aMemo);
}

TfrmCatalogShop::TfrmCatalogShop(QWidget* parent)
    : TCatalogNameDialog(QStringLiteral("frmCatalogShop"), QStringLiteral("New Catalog"),
                         QStringLiteral("Catalog Name:"), QStringLiteral("lblCatalogName"), parent) {}
