#include "mainwindow/fFormParts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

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
