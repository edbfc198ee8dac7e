/*
 * Builds a modal dialog for choosing a colour and wires its parts into one chain. A colour given
 * to the dialog enters at the strip, passes through the quad and ends in the box, from which the
 * result is read back. The hexadecimal text is refreshed at the end of that chain.
 */
#include "widgets/fColorPicker.h"

#include "settings/UKV_Pallet.h"
#include "widgets/fColorQuad.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmColorPicker::TfrmColorPicker(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmColorPicker"));
    setWindowTitle(QStringLiteral("Color Picker"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    ColorQuad1 = new TColorQuad;
    ColorQuad1->setObjectName(QStringLiteral("ColorQuad1"));
    ColorQuad1->setFixedSize(150, 150);
    ColorPicker1 = new TColorPickerStrip;
    ColorPicker1->setObjectName(QStringLiteral("ColorPicker1"));
    ColorPicker1->setFixedHeight(150);
    ColorBox1 = new TColorBox;
    ColorBox1->setObjectName(QStringLiteral("ColorBox1"));
    ColorBox1->setFixedSize(40, 40);
    // These two links carry a change onward; without them the strip and the quad would only
    // repaint themselves.
    ColorQuad1->ColorBox = ColorBox1;
    ColorPicker1->ColorQuad = ColorQuad1;
    row->addWidget(ColorQuad1);
    row->addWidget(ColorPicker1);
    auto* side = new QVBoxLayout;
    side->addWidget(ColorBox1);
    edColor = new QLineEdit;
    edColor->setObjectName(QStringLiteral("edColor"));
    edColor->setFixedWidth(80);
    side->addWidget(edColor);
    side->addStretch(1);
    row->addLayout(side);
    // Joining the outer layout makes the widgets created without a parent children of the dialog,
    // which then deletes them.
    outer->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The quad updates the box before it calls OnChange, so the text shows the new colour.
    ColorQuad1->OnChange = [this] { edColor->setText(QString::fromStdString(colorToHexText(ColorBox1->color()))); };
}

TAlphaColor TfrmColorPicker::color() const { return ColorBox1->color(); }

// Alpha is not kept: after 0x80112233, color() returns 0xFF112233.
void TfrmColorPicker::setColor(TAlphaColor color) { ColorPicker1->setColor(color); }
