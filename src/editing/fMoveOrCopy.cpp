// The move-or-copy dialog (see the header).
#include "editing/fMoveOrCopy.h"

#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "settings/uOptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both distance boxes come from here, so they share two decimals, a range of -1000 to 1000 and a
// step of 10. A value set beyond the range is clamped, so 1500 becomes 1000.
TNumberBox* distanceBox(const char* name) {
    auto* b = named(new TNumberBox, name);
    b->setDecimals(2);
    b->setRange(-1000, 1000);
    b->setValue(0);
    b->setHorzIncrement(10);
    b->setVertIncrement(10);
    b->setMinimumWidth(110);
    return b;
}

} // namespace

// Starts in millimetres: both unit labels read "mm", which matches the initial FCurrentUnitMode.
// FOptions is still null, so no hint can be made before setUnitMode has run.
TfrmMoveOrCopy::TfrmMoveOrCopy(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMoveOrCopy"));
    setWindowTitle(QStringLiteral("Move or copy to a set distance"));
    setModal(true);

    lblMC_moveto_x = named(new QLabel(QStringLiteral("Move to (X direction): ")), "lblMC_moveto_x");
    nbDistanceX = distanceBox("nbDistanceX");
    lblDistanceXUnit = named(new QLabel(QStringLiteral("mm")), "lblDistanceXUnit");
    lblMC_moveto_y = named(new QLabel(QStringLiteral("Move to (Y direction): ")), "lblMC_moveto_y");
    nbDistanceY = distanceBox("nbDistanceY");
    lblDistanceYUnit = named(new QLabel(QStringLiteral("mm")), "lblDistanceYUnit");
    chkCopyInsteadOfMove = named(new QCheckBox(QStringLiteral("Keep the original shapes and create a copy.")),
                                 "chkCopyInsteadOfMove");
    btnMOC_reset_values = named(new QPushButton(QStringLiteral("Reset values")), "btnMOC_reset_values");
    // "commonOK" and "btnCancel" are the text table's keys of the two captions.
    btnOK = named(new QPushButton(QStringLiteral("OK")), "commonOK");
    btnCancel = named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    btnOK->setDefault(true);
    // Push buttons in a dialog become the default when focused. Without this, Return on the
    // focused reset button would clear the distances instead of pressing OK.
    btnMOC_reset_values->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(lblMC_moveto_x, 0, 0);
    grid->addWidget(nbDistanceX, 0, 1);
    grid->addWidget(lblDistanceXUnit, 0, 2);
    grid->addWidget(lblMC_moveto_y, 1, 0);
    grid->addWidget(nbDistanceY, 1, 1);
    grid->addWidget(lblDistanceYUnit, 1, 2);
    // The empty fourth column takes the spare width, which keeps label, box and unit together at
    // the left.
    grid->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnMOC_reset_values);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    // Installing this layout on the dialog makes it the parent of the widgets created above
    // without one, so they are deleted with it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(12);
    outer->addLayout(grid);
    outer->addWidget(chkCopyInsteadOfMove);
    outer->addLayout(buttons);

    connect(btnMOC_reset_values, &QPushButton::clicked, this, &TfrmMoveOrCopy::btnMOC_reset_valuesClick);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // An expression still being typed over a box counts.
        if (QLineEdit* overlay = TGlobalEdit::instance().edit(); overlay && isAncestorOf(overlay))
            TGlobalEdit::instance().OnExit(overlay);
        // Runs after the overlay's exit handler, because whoever opened the dialog may read the
        // boxes once it closes.
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (TNumberBox* box : {nbDistanceX, nbDistanceY}) {
        box->OnMouseEnter = [this](TNumberBox* b) { nbDistanceXMouseEnter(b); };
        // textChanged also fires when code changes the number, so a reset refreshes the hints too.
        connect(box, &QDoubleSpinBox::textChanged, this, [this, box] { nbDistanceXChangeTracking(box); });
    }
}

// Only the address of the options is kept, so they must outlive the dialog's use of them.
void TfrmMoveOrCopy::setUnitMode(const TKV_Options& aOptions) {
    FOptions = &aOptions;
    installExpressionEdit({nbDistanceX, nbDistanceY});
    // Converting only on a change keeps the remembered distances from being converted again at
    // each opening.
    if (FCurrentUnitMode != aOptions.FUnitMode) {
        FCurrentUnitMode = aOptions.FUnitMode;
        switchNumberBoxUnits({nbDistanceX, nbDistanceY}, aOptions.FLengthFormatSettings);
    }
}

// Leaves the copy check box as it is.
void TfrmMoveOrCopy::btnMOC_reset_valuesClick() {
    nbDistanceX->setValue(0);
    nbDistanceY->setValue(0);
}

// Spaces alone count as empty. The "0" put in is not empty, so a nested call caused by setting it
// does not set it again.
void TfrmMoveOrCopy::nbDistanceXChangeTracking(TNumberBox* aBox) {
    if (aBox->numberText().trimmed().isEmpty()) aBox->textEdit()->setText(QStringLiteral("0"));
    nbDistanceXMouseEnter(aBox);
}

void TfrmMoveOrCopy::nbDistanceXMouseEnter(TNumberBox* aBox) {
    if (FOptions) setDualUnitText(aBox, FOptions->FLengthFormatSettings);
}
