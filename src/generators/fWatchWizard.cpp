/*
 * Takes five watch, buckle and wrist sizes, works out the strap lengths and lets the user accept
 * them. setUnitMode links the dialog to the options and switches the boxes between millimetres and
 * inches. Calculate reads the boxes through settings(), which returns millimetres, stores the
 * result in FLengths, adds a line to the memo and enables Create. Create and Close only end the
 * dialog as accepted or rejected.
 */
#include "generators/fWatchWizard.h"

#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "settings/uOptions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Value and limits are in millimetres, as the dialog starts in umMM.
TNumberBox* lengthBox(const char* name, double value, double min, double max) {
    auto* b = named(new TNumberBox, name);
    b->setDecimals(2);
    b->setRange(min, max);
    b->setValue(value);
    b->setFixedWidth(90);
    return b;
}

} // namespace

TfrmWatchWizard::TfrmWatchWizard(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmWatchWizard"));
    setWindowTitle(QStringLiteral("Watch Band Wizard"));
    resize(320, 388);

    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    int row = 0;
    // Captures row by reference, so each call fills the next grid line.
    auto add = [&](QLabel* l, TNumberBox* b) {
        l->setWordWrap(true);
        grid->addWidget(l, row, 0);
        grid->addWidget(b, row, 1);
        ++row;
    };
    // The assignments inside the calls set the member pointers, which lengthBoxes() and settings()
    // rely on later.
    add(lblWB_WatchLen = named(new QLabel(QStringLiteral("Watch Body Length:")), "lblWB_WatchLen"),
        nbWatchLength1 = lengthBox("nbWatchLength1", 44, 10, 10000));
    add(lblWB_LugInnerWidth = named(new QLabel(QStringLiteral("Watch lug inner width:")), "lblWB_LugInnerWidth"),
        nbBandWidthWatch1 = lengthBox("nbBandWidthWatch1", 24, 5, 40));
    add(lblWB_BuckleInnerWidth = named(new QLabel(QStringLiteral("Buckle inner width:")), "lblWB_BuckleInnerWidth"),
        nbBandWidthBucke1 = lengthBox("nbBandWidthBucke1", 18, 5, 40));
    add(lblWB_BuckleInnerLen = named(new QLabel(QStringLiteral("Buckle inner length:")), "lblWB_BuckleInnerLen"),
        nbBackleLen1 = lengthBox("nbBackleLen1", 10, 1, 40));
    add(lblWB_WristCircumference =
            named(new QLabel(QStringLiteral("Wrist Circumference:")), "lblWB_WristCircumference"),
        nbWristLength1 = lengthBox("nbWristLength1", 185, 50, 300));
    grid->setColumnStretch(0, 1);
    root->addLayout(grid);

    Memo1 = named(new QPlainTextEdit, "Memo1");
    Memo1->setReadOnly(true);
    root->addWidget(Memo1, 1);

    btnWB_Calc = named(new QPushButton(QStringLiteral("Calculate")), "btnWB_Calc");
    btnWB_Close = named(new QPushButton(QStringLiteral("Close")), "btnWB_Close");
    btnWB_Create = named(new QPushButton(QStringLiteral("Create")), "btnWB_Create");
    btnWB_Create->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnWB_Calc);
    buttons->addStretch(1);
    buttons->addWidget(btnWB_Close);
    buttons->addWidget(btnWB_Create);
    root->addLayout(buttons);

    connect(btnWB_Calc, &QPushButton::clicked, this, [this] { btnWB_CalcClick(); });
    connect(btnWB_Close, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnWB_Create, &QPushButton::clicked, this, &QDialog::accept);
}

QList<TNumberBox*> TfrmWatchWizard::lengthBoxes() const {
    return {nbWatchLength1, nbBandWidthWatch1, nbBandWidthBucke1, nbBackleLen1, nbWristLength1};
}

// Keeps the address of the options, which therefore have to outlive their use by the dialog.
void TfrmWatchWizard::setUnitMode(const TKV_Options& options) {
    FOptions = &options;
    installExpressionEdit(lengthBoxes());
    // The boxes are switched only when the mode really changes. FCurrentUnitMode has to change
    // along with them: if it became umIN while a box still showed 44 mm, settings() would take
    // that as 44 inches, 1117.6 mm.
    if (options.FUnitMode != FCurrentUnitMode) {
        FCurrentUnitMode = options.FUnitMode;
        switchNumberBoxUnits(lengthBoxes(), options.FLengthFormatSettings);
    }
}

TWatchBandWizardSettings TfrmWatchWizard::settings() const {
    const bool inch = FCurrentUnitMode == umIN;
    auto mm = [inch](const TNumberBox* box) { return static_cast<float>(readLengthMm(box, inch)); };
    TWatchBandWizardSettings s;
    s.WatchLength = mm(nbWatchLength1);
    s.BandWidthWatch = mm(nbBandWidthWatch1);
    s.BandWidthBuckle = mm(nbBandWidthBucke1);
    s.BuckleLength = mm(nbBackleLen1);
    s.WristLength = mm(nbWristLength1);
    // Validation comes last, on the millimetre values, so it works the same in either unit.
    return s.validated();
}

// FLengths holds the sizes of the last click; boxes changed afterwards don't affect it until
// Calculate runs again. Lines are appended, so earlier totals stay visible for comparison.
void TfrmWatchWizard::btnWB_CalcClick() {
    FLengths = calcWatchBandLengths(settings());
    // Before setUnitMode has run there are no options, and the default format is used.
    const TLengthFormatSettings format = FOptions ? FOptions->FLengthFormatSettings : TLengthFormatSettings::Default();
    Memo1->appendPlainText(QString::fromStdString(watchBandTotalLine(FLengths, format)));
    btnWB_Create->setEnabled(true);
}
