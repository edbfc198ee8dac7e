/*
 * Edits line styles on copies held in FPalletList, so the caller's list changes only through
 * copyTo. setPalletList fills the copies and the combo, and cmbLineTypeNumChange loads the chosen
 * copy into the controls. Edits in the controls end in updatePallet, which writes them all into
 * that copy and repaints the example. FUpdating is shared by these paths: while it is set, values
 * put into the controls by code are not taken for the user's edits.
 */
#include "mainwindow/fEditPallet.h"

#include "widgets/fColorQuad.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"
#include "canvas/uCanvasPainter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// Shows one colour channel, 0 to 255. No signal of these boxes is connected here, so code can fill
// them without starting an update.
TNumberBox* byteBox(const char* name) {
    auto* box = named(new TNumberBox, name);
    box->setDecimals(0);
    box->setRange(0, 255);
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setFixedWidth(48);
    return box;
}

} // namespace

TfrmEditPallet::TfrmEditPallet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEditPallet"));
    setWindowTitle(QStringLiteral("Edit Line Settings"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(lblEP_LineType = named(new QLabel(QStringLiteral("Type:")), "lblEP_LineType"));
    top->addWidget(cmbLineTypeNum = named(new QComboBox, "cmbLineTypeNum"), 1);
    outer->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* left = new QGridLayout;
    left->addWidget(lblEP_Color = named(new QLabel(QStringLiteral("Color:")), "lblEP_Color"), 0, 0, 1, 3);
    left->addWidget(ColorQuad1 = named(new TColorQuad, "ColorQuad1"), 1, 0);
    left->addWidget(ColorPicker1 = named(new TColorPickerStrip, "ColorPicker1"), 1, 1);
    ColorQuad1->setFixedSize(150, 150);
    ColorPicker1->setFixedHeight(150);
    ColorBox1 = named(new TColorBox, "ColorBox1");
    ColorBox1->setFixedSize(40, 40);
    // These links carry a colour set on the strip to the quad and on to the box. updatePallet
    // reads only ColorBox1, so without them a picked colour would not reach the style.
    ColorQuad1->ColorBox = ColorBox1;
    ColorPicker1->ColorQuad = ColorQuad1;
    auto* values = new QGridLayout;
    values->addWidget(ColorBox1, 0, 0, 1, 2);
    const char* byteLabels[] = {"R:", "G:", "B:"};
    TNumberBox** boxes[] = {&nbPaletteR, &nbPaletteG, &nbPaletteB};
    const char* boxNames[] = {"nbPaletteR", "nbPaletteG", "nbPaletteB"};
    for (int i = 0; i < 3; ++i) {
        values->addWidget(new QLabel(QString::fromLatin1(byteLabels[i])), i + 1, 0);
        values->addWidget(*boxes[i] = byteBox(boxNames[i]), i + 1, 1);
    }
    values->addWidget(edColor = named(new QLineEdit, "edColor"), 4, 0, 1, 2);
    edColor->setFixedWidth(80);
    values->setRowStretch(5, 1);
    left->addLayout(values, 1, 2);
    body->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* thick = new QHBoxLayout;
    thick->addWidget(lblEP_Thickness = named(new QLabel(QStringLiteral("Thickness:")), "lblEP_Thickness"));
    thick->addWidget(nbThickness = named(new TNumberBox, "nbThickness"));
    nbThickness->setDecimals(1);
    nbThickness->setRange(0.5, 5.0);
    nbThickness->setSingleStep(0.1);
    nbThickness->setVertIncrement(0.1f);
    nbThickness->setHorzIncrement(0.1f);
    thick->addStretch(1);
    right->addLayout(thick);
    right->addWidget(lblEP_Pattern = named(new QLabel(QStringLiteral("Pattern:")), "lblEP_Pattern"));
    auto* dashes = new QButtonGroup(this);
    auto* dashRow = new QHBoxLayout;
    for (auto [field, name, caption] :
         {std::tuple{&rbSolid, "rbSolid", "Solid"}, std::tuple{&rbDash, "rbDash", "Dash"},
          std::tuple{&rbDot, "rbDot", "Dot"}, std::tuple{&rbDashDot, "rbDashDot", "Dash-Dot"},
          std::tuple{&rbDashDotDot, "rbDashDotDot", "Dash-Dot-Dot"}}) {
        *field = named(new QRadioButton(QString::fromLatin1(caption)), name);
        dashes->addButton(*field);
        dashRow->addWidget(*field);
    }
    right->addLayout(dashRow);
    right->addWidget(chkIgnoreInPrinting = named(new QCheckBox(QStringLiteral("Ignore at printing")),
                                                  "chkIgnoreInPrinting"));
    right->addWidget(pbExample = named(new TPaintBox, "pbExample"), 1);
    // The example's bars and curve have fixed coordinates, the curve ending at (220, 200), so a
    // smaller box would cut them off.
    pbExample->setMinimumSize(240, 210);
    pbExample->OnPaint = [this](TPaintBox*, QPainter& canvas) { pbExamplePaint(canvas); };
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault = named(new QPushButton(QStringLiteral("Default")), "btnEP_Default"));
    buttons->addStretch(1);
    buttons->addWidget(btnOK = named(new QPushButton(QStringLiteral("OK")), "btnEP_OK"));
    btnOK->setProperty(kTextKeyProperty, QStringLiteral("commonOK"));
    buttons->addWidget(btnCancel = named(new QPushButton(QStringLiteral("Cancel")), "btnCancel"));
    btnOK->setDefault(true);
    outer->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(ResultOK); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(ResultCancel); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { done(ResultDefault); });

    connect(cmbLineTypeNum, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cmbLineTypeNumChange(); });
    ColorQuad1->OnChange = [this] { updatePallet(true); };
    connect(nbThickness, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] { updatePallet(true); });
    // Switching patterns toggles two buttons, one off and one on; taking only the one turned on
    // writes the copy once per switch.
    for (QRadioButton* rb : {rbSolid, rbDash, rbDot, rbDashDot, rbDashDotDot})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on) updatePallet(true);
        });
    connect(chkIgnoreInPrinting, &QCheckBox::toggled, this, [this] { updatePallet(true); });
    // textEdited comes only from the user's typing, so the setText in updateColorValues does not
    // lead back here.
    connect(edColor, &QLineEdit::textEdited, this, [this] { edColorChange(); });
}

TfrmEditPallet::~TfrmEditPallet() = default;

void TfrmEditPallet::clearPalletList() { FPalletList.clear(); }

// The flag mutes the combo while it is refilled; one explicit cmbLineTypeNumChange then loads item
// 0. list must not be FPalletList itself, which is cleared before list is read. An empty list
// leaves nothing chosen and the style controls as they were.
void TfrmEditPallet::setPalletList(const TPalletList& list) {
    FUpdating = true;
    clearPalletList();
    for (const auto& entry : list) {
        auto copy = std::make_unique<TDrawPallet>();
        copy->copyFrom(*entry);
        FPalletList.push_back(std::move(copy));
    }
    initPallet();
    FUpdating = false;
    cmbLineTypeNumChange();
}

// Puts back the flag's former value rather than false, so it stays set when setPalletList is the
// caller. The combo's change is muted here, so after a call on its own cmbLineTypeNumChange has to
// be run to load the controls.
void TfrmEditPallet::initPallet() {
    const bool updating = FUpdating;
    FUpdating = true;
    cmbLineTypeNum->clear();
    for (size_t i = 0; i < FPalletList.size(); ++i)
        cmbLineTypeNum->addItem(QStringLiteral("Line Type #%1").arg(i + 1));
    cmbLineTypeNum->setCurrentIndex(FPalletList.empty() ? -1 : 0);
    FUpdating = updating;
}

void TfrmEditPallet::copyTo(TPalletList& list) const {
    // Stops at the shorter list: 40 copies into a list of 38 write the first 38 and add none.
    for (size_t i = 0; i < FPalletList.size() && i < list.size(); ++i) list[i]->copyFrom(*FPalletList[i]);
}

void TfrmEditPallet::selectEntry(int index) {
    if (index >= 0 && index < cmbLineTypeNum->count()) cmbLineTypeNum->setCurrentIndex(index);
}

TDrawPallet* TfrmEditPallet::currentEntry() const {
    const int i = cmbLineTypeNum->currentIndex();
    // The index is -1 for an empty combo, and clearPalletList alone leaves the combo's items
    // standing, so both bounds are tested.
    return (i >= 0 && size_t(i) < FPalletList.size()) ? FPalletList[size_t(i)].get() : nullptr;
}

void TfrmEditPallet::cmbLineTypeNumChange() {
    if (FUpdating) return;
    TDrawPallet* e = currentEntry();
    if (!e) return;
    // Without the flag the first setter could run updatePallet while the other controls still show
    // the former style: going from a thickness of 1.0 to an entry of 2.0, setting the colour would
    // store 1.0 in the new entry.
    FUpdating = true;
    ColorPicker1->setColor(e->getColor());
    // The box holds 0.5 to 5.0 with one decimal. An entry of 0.2 shows as 0.5 and takes that value
    // at the next edit, as updatePallet writes every field.
    nbThickness->setValue(e->FThickness);
    switch (e->FDash) {
    case TStrokeDash::Solid:
        rbSolid->setChecked(true);
        break;
    case TStrokeDash::Dash:
        rbDash->setChecked(true);
        break;
    case TStrokeDash::Dot:
        rbDot->setChecked(true);
        break;
    case TStrokeDash::DashDot:
        rbDashDot->setChecked(true);
        break;
    // Dash-Dot-Dot, and any other value the entry may hold.
    default:
        rbDashDotDot->setChecked(true);
        break;
    }
    chkIgnoreInPrinting->setChecked(e->FIgnoreInPrinting);
    updateColorValues();
    FUpdating = false;
    pbExample->update();
}

// Stores every control, not just the changed one, so they must all show the same entry by then;
// cmbLineTypeNumChange sees to that before it lowers the flag.
void TfrmEditPallet::updatePallet(bool updateValues) {
    if (FUpdating) return;
    TDrawPallet* e = currentEntry();
    if (!e) return;
    e->setColor(ColorBox1->color());
    e->FThickness = static_cast<float>(nbThickness->value());
    if (rbSolid->isChecked()) e->FDash = TStrokeDash::Solid;
    else if (rbDash->isChecked()) e->FDash = TStrokeDash::Dash;
    else if (rbDot->isChecked()) e->FDash = TStrokeDash::Dot;
    else if (rbDashDot->isChecked()) e->FDash = TStrokeDash::DashDot;
    else if (rbDashDotDot->isChecked()) e->FDash = TStrokeDash::DashDotDot;
    e->FIgnoreInPrinting = chkIgnoreInPrinting->isChecked();
    // Left out for edColorChange, where rewriting the text would disturb what is being typed.
    if (updateValues) updateColorValues();
    pbExample->update();
}

void TfrmEditPallet::updateColorValues() {
    const TAlphaColor c = ColorBox1->color();
    nbPaletteR->setValue(redOf(c));
    nbPaletteG->setValue(greenOf(c));
    nbPaletteB->setValue(blueOf(c));
    edColor->setText(QString::fromStdString(colorToHexText(c)));
}

void TfrmEditPallet::edColorChange() {
    if (FUpdating) return;
    const std::optional<TAlphaColor> c = parseHexColor(edColor->text().toStdString());
    // Text that cannot be read as a colour, or that gives the present one, changes nothing, so the
    // last valid colour stays while the user types.
    if (!c || *c == ColorBox1->color()) return;
    // The strip and quad follow the text; the text itself is left as typed.
    FUpdating = true;
    ColorPicker1->setColor(*c);
    FUpdating = false;
    // The flag has to be down by now, as updatePallet does nothing while it is set.
    updatePallet(false);
    const TAlphaColor shown = ColorBox1->color();
    nbPaletteR->setValue(redOf(shown));
    nbPaletteG->setValue(greenOf(shown));
    nbPaletteB->setValue(blueOf(shown));
}

void TfrmEditPallet::pbExamplePaint(QPainter& canvas) {
    const TDrawPallet* e = currentEntry();
    if (!e) return;
    const double W = pbExample->width();
    const double H = pbExample->height();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.fillRect(pbExample->rect(), Qt::black);
    const QPen pen = strokePen(e->getColor(), e->FThickness, e->FDash);
    // The black ground is already filled, so a style without a visible pen shows as an empty black
    // box.
    if (pen.style() == Qt::NoPen) return;
    canvas.setPen(pen);
    canvas.setBrush(Qt::NoBrush);
    canvas.drawLine(QPointF(5, 5), QPointF(W - 5, 5));
    canvas.drawLine(QPointF(W / 2, 10), QPointF(W - 5, H - 5));
    canvas.drawLine(QPointF(W - 5, H - 5), QPointF(5, H - 5));
    canvas.drawLine(QPointF(5, H - 5), QPointF(W / 2, 10));
    canvas.drawEllipse(QPointF(W / 2, H / 2 + 30), 25.0, 25.0);
    // Fifteen bars, 10 apart, each 6 shorter than the last: from 90 long (x 5 to 95) at y 15 down
    // to 6 long (x 5 to 11) at y 155, so the pattern is seen on long and short strokes.
    for (int i = 0; i <= 14; ++i) canvas.drawLine(QPointF(5, 15 + 10 * i), QPointF(95 - 6 * i, 15 + 10 * i));
    QPainterPath curve(QPointF(130, 20));
    curve.cubicTo(QPointF(280, 80), QPointF(160, 180), QPointF(220, 200));
    canvas.drawPath(curve);
}
