/*
 * Offers three exclusive choices for correcting a strip's length and turns the picked one into a
 * factor. The constructor builds and wires the widgets, then FormCreate sets the starting state. A
 * caller passes the options with setUnitMode and can preset the length with setDevelopedLength;
 * factorFor then reads the choice and both boxes. The number in the length box has no unit of its
 * own: FCurrentUnitMode says how to read it, so the two must change together.
 */
#include "io/fLengthAdjustDialog.h"

#include "settings/MathExpParser.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "settings/uOptions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

TfrmLengthAdjustDialog::TfrmLengthAdjustDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLengthAdjustDialog"));
    setWindowTitle(QStringLiteral("Stretch Compensation"));
    resize(520, 290);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 12);
    root->setSpacing(10);

    lblLA_Title = named(new QLabel(QStringLiteral("Leather Length Compensation")), "lblLA_Title");
    QFont titleFont = lblLA_Title->font();
    titleFont.setBold(true);
    // The program's font is set in pixels (its point size reads -1): scale what is set.
    if (titleFont.pointSizeF() > 0.0)
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    else
        titleFont.setPixelSize(int(std::lround(QFontInfo(titleFont).pixelSize() * 1.2)));
    lblLA_Title->setFont(titleFont);
    root->addWidget(lblLA_Title);
    lblLA_Description = named(
        new QLabel(QStringLiteral(
            "A leather sheet tends to stretch (expand) a few percent from the original length when making round "
            "form. So when you convert the curved part with this Box Stitch Helper feature, you may need to apply a "
            "stretch factor (for example, if you know your 1.8mm leather sheet will expand 1.5% when you wrap it "
            "around a 90mm cylinder, specify -1.5% below.)")),
        "lblLA_Description");
    lblLA_Description->setWordWrap(true);
    root->addWidget(lblLA_Description);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    rbNoAdjustment = named(new QRadioButton(QStringLiteral("No compensation necessary")), "rbNoAdjustment");
    rbUseLength = named(new QRadioButton(QStringLiteral("Specify the actual length:")), "rbUseLength");
    rbUseRatio = named(new QRadioButton(QStringLiteral("Specify the stretch ratio:")), "rbUseRatio");
    nbLength = named(new TNumberBox, "nbLength");
    nbLength->setDecimals(2);
    // Limits, value and suffix are in millimetres here, matching the umMM that FormCreate sets.
    nbLength->setRange(1.0, 10000.0);
    nbLength->setValue(100.0);
    nbLength->setSuffix(QStringLiteral(" mm"));
    nbAdjustRate = named(new TNumberBox, "nbAdjustRate");
    nbAdjustRate->setDecimals(1);
    nbAdjustRate->setRange(-10.0, 10.0);
    nbAdjustRate->setHorzIncrement(0.1f);
    nbAdjustRate->setVertIncrement(0.1f);
    // The preset matches the example in the description: leather that grows by 1.5 % is entered as
    // -1.5.
    nbAdjustRate->setValue(-1.5);
    nbAdjustRate->setSuffix(QStringLiteral(" %"));
    for (TNumberBox* b : {nbLength, nbAdjustRate}) {
        b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        b->setMinimumWidth(130);
    }
    grid->addWidget(rbNoAdjustment, 0, 0, 1, 2);
    grid->addWidget(rbUseLength, 1, 0);
    grid->addWidget(nbLength, 1, 1);
    grid->addWidget(rbUseRatio, 2, 0);
    grid->addWidget(nbAdjustRate, 2, 1);
    // Column 2 holds nothing and takes the spare width, which keeps the boxes beside their labels.
    grid->setColumnStretch(2, 1);
    root->addLayout(grid);
    root->addStretch(1);

    addOkCancelRow(this, root, Button1, Button2);

    // A change of choice toggles two buttons, so the handler runs twice. That does no harm,
    // because it reads the buttons' state afresh each time.
    for (QRadioButton* rb : {rbNoAdjustment, rbUseLength, rbUseRatio})
        connect(rb, &QRadioButton::toggled, this, [this] { rbNoAdjustmentChange(); });
    for (TNumberBox* b : {nbLength, nbAdjustRate}) {
        b->OnKeyDown = [this](TNumberBox* box, QKeyEvent* e) { return nbLengthKeyDown(box, e); };
        b->OnClick = [this](TNumberBox* box) { nbLengthClick(box); };
    }
    nbLength->OnMouseEnter = [this](TNumberBox* box) { nbLengthMouseEnter(box); };

    // Must come last: it uses the radio buttons and number boxes created above.
    FormCreate();
}

void TfrmLengthAdjustDialog::FormCreate() {
    FOptions = nullptr;
    FCurrentUnitMode = umMM;
    rbNoAdjustment->setChecked(true);
    // setChecked emits toggled only when the state changes, so this call disables both boxes even
    // if the button was already checked.
    rbNoAdjustmentChange();
}

bool TfrmLengthAdjustDialog::isInch() const { return FCurrentUnitMode == umIN; }

// Only the pointer is kept, so the options must live as long as the dialog uses them. The box is
// converted only when the unit differs, since converting a number already in that unit would spoil
// it. The ratio box is a percentage and needs no conversion.
void TfrmLengthAdjustDialog::setUnitMode(TKV_Options& options) {
    FOptions = &options;
    installExpressionEdit({nbLength});
    if (options.FUnitMode != FCurrentUnitMode) {
        // Set before the suffix is chosen, because isInch reads this field.
        FCurrentUnitMode = options.FUnitMode;
        switchNumberBoxUnits({nbLength}, options.FLengthFormatSettings);
        nbLength->setSuffix(isInch() ? QStringLiteral(" in") : QStringLiteral(" mm"));
    }
}

void TfrmLengthAdjustDialog::rbNoAdjustmentChange() {
    nbAdjustRate->setEnabled(rbUseRatio->isChecked());
    nbLength->setEnabled(rbUseLength->isChecked());
}

// Typed arithmetic is replaced by its result before the box handles the key, so 50+25.5 becomes
// 75.5. Text that does not parse is left for the box to deal with.
bool TfrmLengthAdjustDialog::nbLengthKeyDown(TNumberBox* box, QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (const auto v = tryParseExpression(box->numberText().toStdString())) box->setValue(*v);
    }
    return false;  // the box finishes the key itself
}

void TfrmLengthAdjustDialog::nbLengthClick(TNumberBox* box) { box->selectAll(); }

void TfrmLengthAdjustDialog::nbLengthMouseEnter(TNumberBox* box) {
    // FOptions is null until setUnitMode has run; the default format of the current unit serves
    // until then.
    const TLengthFormatSettings settings =
        FOptions ? FOptions->FLengthFormatSettings : TLengthFormatSettings::Default(FCurrentUnitMode);
    setDualUnitText(box, settings);
}

void TfrmLengthAdjustDialog::setDevelopedLength(double mm) {
    TLengthFormatSettings settings =
        FOptions ? FOptions->FLengthFormatSettings : TLengthFormatSettings::Default(FCurrentUnitMode);
    // The box's own unit wins over the one in the options, which may have changed since
    // setUnitMode last ran. Otherwise the number could be written in one unit and read back by
    // targetLengthMm in the other: in inch mode 254 mm is shown as 10 and must be read as inches.
    settings.UnitMode = FCurrentUnitMode;
    setLengthValue(nbLength, settings, mm);
}

// None is also the answer when no button is checked.
TStripCompensation TfrmLengthAdjustDialog::compensation() const {
    if (rbUseLength->isChecked()) return TStripCompensation::TargetLength;
    if (rbUseRatio->isChecked()) return TStripCompensation::Ratio;
    return TStripCompensation::None;
}

double TfrmLengthAdjustDialog::targetLengthMm() const { return readLengthMm(nbLength, isInch()); }

// Both box values are passed whatever the choice, and the first argument tells which one counts.
// The ratio goes in as a percentage, -1.5 and not -0.015.
float TfrmLengthAdjustDialog::factorFor(float developedLengthMm) const {
    return boxStitchStripFactor(compensation(), float(targetLengthMm()), float(nbAdjustRate->value()),
                                developedLengthMm);
}
