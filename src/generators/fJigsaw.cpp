/*
 * Collects the settings for a jigsaw puzzle in a dialog and hands them out as one checked
 * TJigsawSettings. The constructor builds the controls with their defaults, setUnitMode prepares
 * the length box for the user's units, and settings() reads everything back, with the length in
 * millimetres. The OK and Cancel buttons only close the dialog with a result code, so the caller
 * has to fetch the settings itself.
 */
#include "generators/fJigsaw.h"

#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "settings/uOptions.h"
#include "platform/NumberText.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// The range is set before the value because a spin box clamps to its current range: with Qt's
// default upper limit of 99.99, the seed 65535 would be cut down.
TNumberBox* numberBox(const char* name, double value, double min, double max, int decimals) {
    auto* b = named(new TNumberBox, name);
    b->setDecimals(decimals);
    b->setRange(min, max);
    b->setValue(value);
    b->setMinimumWidth(110);
    return b;
}

} // namespace

TfrmJigsaw::TfrmJigsaw(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmJigsaw"));
    setWindowTitle(QStringLiteral("JigSaw Puzzle Piece Settings"));
    resize(420, 240);
    // The cast keeps the low 32 bits of the millisecond clock, so the number wraps about every
    // 49.7 days, which does no harm to a seed. As a stored function it can be replaced by one with
    // a fixed result.
    FClockSeed = [] { return static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch()); };

    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    lblJIGSAW_Num_x = named(new QLabel(QStringLiteral("# of pieces (horizontal):")), "lblJIGSAW_Num_x");
    nbJIGSAW_NumPiecesX = numberBox("nbJIGSAW_NumPiecesX", 2, 1, 50, 0);
    lblJIGSAW_Num_y = named(new QLabel(QStringLiteral("# of pieces (vertical):")), "lblJIGSAW_Num_y");
    nbJIGSAW_NumPiecesY = numberBox("nbJIGSAW_NumPiecesY", 2, 1, 50, 0);
    lblJIGSAW_Piece_Len = named(new QLabel(QStringLiteral("JigSaw Piece Length:")), "lblJIGSAW_Piece_Len");
    nbJIGSAW_PieceLen1 = numberBox("nbJIGSAW_PieceLen1", 30, 5, 1000, 2);
    lblJIGSAW_Seed = named(new QLabel(QStringLiteral("Random Seed Value:")), "lblJIGSAW_Seed");
    // Covers the whole signed 32-bit range; a double holds each of these integers exactly.
    nbJIGSAW_RandomSeed = numberBox("nbJIGSAW_RandomSeed", 65535, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max(), 0);
    btnJIGSAW_Random = named(new QPushButton(QStringLiteral("Randomize Seed")), "btnJIGSAW_Random");
    grid->addWidget(lblJIGSAW_Num_x, 0, 0);
    grid->addWidget(nbJIGSAW_NumPiecesX, 0, 1);
    grid->addWidget(lblJIGSAW_Num_y, 1, 0);
    grid->addWidget(nbJIGSAW_NumPiecesY, 1, 1);
    grid->addWidget(lblJIGSAW_Piece_Len, 2, 0);
    grid->addWidget(nbJIGSAW_PieceLen1, 2, 1);
    grid->addWidget(lblJIGSAW_Seed, 3, 0);
    grid->addWidget(nbJIGSAW_RandomSeed, 3, 1);
    grid->addWidget(btnJIGSAW_Random, 3, 2);
    grid->setColumnStretch(3, 1);
    root->addLayout(grid);

    chkJIGSAW_FlatEdge = named(new QCheckBox(QStringLiteral("Make the edges straight.")), "chkJIGSAW_FlatEdge");
    chkJIGSAW_FlatEdge->setChecked(true);
    chkJIGSAW_FlattenPath = named(new QCheckBox(QStringLiteral("Draw pieces as vector paths instead of Bezier curves.")),
                                  "chkJIGSAW_FlattenPath");
    root->addWidget(chkJIGSAW_FlatEdge);
    root->addWidget(chkJIGSAW_FlattenPath);
    root->addStretch(1);

    btnJIGSAW_OK = named(new QPushButton(QStringLiteral("OK")), "btnJIGSAW_OK");
    // The same cancel button text as the other generator dialogs.
    btnJIGSAW_Cancel = named(new QPushButton(QStringLiteral("Cancel")), "btnBJ_Cancel");
    btnJIGSAW_OK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnJIGSAW_Cancel);
    buttons->addWidget(btnJIGSAW_OK);
    root->addLayout(buttons);

    connect(btnJIGSAW_Random, &QPushButton::clicked, this, [this] { btnJIGSAW_RandomClick(); });
    connect(btnJIGSAW_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnJIGSAW_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Keeps a pointer to the options, which must therefore outlive its use by this dialog. The box is
// switched only when the mode differs from the last one applied, so calling this again with the
// same mode does not convert the length twice.
void TfrmJigsaw::setUnitMode(const TKV_Options& options) {
    FOptions = &options;
    installExpressionEdit({nbJIGSAW_PieceLen1});
    if (options.FUnitMode != FCurrentUnitMode) {
        FCurrentUnitMode = options.FUnitMode;
        switchNumberBoxUnits({nbJIGSAW_PieceLen1}, options.FLengthFormatSettings);
    }
}

// The counts are rounded before the cast, which would otherwise cut off a fraction; ties go to the
// even number, so 2.5 would give 2 and 3.5 would give 4. The length is read according to the unit
// mode last set by setUnitMode. validated() comes last, so it sees the complete set of values.
TJigsawSettings TfrmJigsaw::settings() const {
    TJigsawSettings s;
    s.NumPiecesX = static_cast<int>(rounding::roundTiesToEven(nbJIGSAW_NumPiecesX->value()));
    s.NumPiecesY = static_cast<int>(rounding::roundTiesToEven(nbJIGSAW_NumPiecesY->value()));
    s.PieceLen = static_cast<float>(readLengthMm(nbJIGSAW_PieceLen1, FCurrentUnitMode == umIN));
    s.RandomSeed = jigsawSeedFromBox(nbJIGSAW_RandomSeed->value());
    s.FlatEdge = chkJIGSAW_FlatEdge->isChecked();
    s.FlattenPath = chkJIGSAW_FlattenPath->isChecked();
    return s.validated();
}

// An empty FClockSeed counts as 0 instead of being called, which would throw. Only the box
// changes; the new seed takes effect when settings() is next read.
void TfrmJigsaw::btnJIGSAW_RandomClick() {
    nbJIGSAW_RandomSeed->setValue(randomizeJigsawSeed(FClockSeed ? FClockSeed() : 0u));
}
