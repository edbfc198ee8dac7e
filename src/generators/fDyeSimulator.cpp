/*
 * Builds the dye dialog's pages in code and keeps them in step with FEditor, which holds the
 * recipe. A control's signal reaches a handler, the handler changes FEditor, and the page is
 * redrawn from it, at once through RefreshAll or after a 120 ms timer for values that change while
 * typing. The inverse page sends its target colour and the dye line to a search, shows the results
 * on three cards, and can write one back to FEditor. Two flags keep values set by code from being
 * taken for user input. Recipe rows are deleted and rebuilt, so a row's own signal must not
 * rebuild them directly.
 */
#include "generators/fDyeSimulator.h"

#include "widgets/fColorQuad.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Drops the alpha byte, as HexRgb writes only red, green and blue: 0xFF808080 becomes "#808080".
QString css(TAlphaColor c) { return QColor::fromRgba(c).name(QColor::HexRgb); }

// A colour of 0 means "leave the palette's colour", so no style sheet is set. Opaque black still
// works, because its alpha byte makes it 0xFF000000 and not 0.
QLabel* textLabel(QWidget* parent, const QString& text, int pixelSize, bool bold = false, TAlphaColor colour = 0) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    if (colour) l->setStyleSheet(QStringLiteral("color: %1;").arg(css(colour)));
    return l;
}

// A filled rounded rectangle with an outline.
QFrame* swatch(QWidget* parent, TAlphaColor fill, TAlphaColor outline, int radius) {
    auto* f = new QFrame(parent);
    f->setStyleSheet(QStringLiteral("QFrame { background: %1; border: 1px solid %2; border-radius: %3px; }")
                         .arg(css(fill), css(outline))
                         .arg(radius));
    return f;
}

// Replaces the whole style sheet, so the outline and radius have to be passed again even when only
// the fill changes. It also records the fill, alpha included, in the "fillColor" property, which a
// frame fresh from swatch() does not have yet.
void setSwatchColour(QFrame* f, TAlphaColor fill, TAlphaColor outline, int radius) {
    f->setStyleSheet(QStringLiteral("QFrame { background: %1; border: 1px solid %2; border-radius: %3px; }")
                         .arg(css(fill), css(outline))
                         .arg(radius));
    f->setProperty("fillColor", QVariant::fromValue(static_cast<uint>(fill)));
}

constexpr TAlphaColor kGrey = 0xFF808080u;
constexpr TAlphaColor kDarkGrey = 0xFFA9A9A9u;
constexpr TAlphaColor kWhite = 0xFFFFFFFFu;
// fillCard places its controls by hand within this size, so a change here has to be checked
// against the offsets there.
constexpr int kCardWidth = 180;
constexpr int kCardHeight = 260;

} // namespace

// The order matters: controls first, then the dye lines and the default recipe, then the signal
// connections, then the first refresh and search. Values set before the connections reach no
// handler, so filling the controls cannot change the recipe halfway through.
TfrmDyeSimulator::TfrmDyeSimulator(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDyeSimulator"));
    setWindowTitle(QStringLiteral("革染料カラーシミュレータ"));
    resize(880, 560);

    auto* root = new QVBoxLayout(this);
    auto* topBar = new QHBoxLayout;
    lblDye = named(new QLabel(QStringLiteral("染料：")), "lblDye");
    cmbDyeName = named(new QComboBox, "cmbDyeName");
    cmbDyeName->setMinimumWidth(200);
    topBar->addWidget(lblDye);
    topBar->addWidget(cmbDyeName);
    topBar->addStretch(1);
    root->addLayout(topBar);

    tabDye = named(new QTabWidget, "tabDye");
    root->addWidget(tabDye, 1);

    // ---- Simulation page ----
    tabSimulation = named(new QWidget, "tabSimulation");
    auto* sim = new QHBoxLayout(tabSimulation);
    auto* leftHolder = new QWidget;
    leftHolder->setFixedWidth(424);
    auto* left = new QVBoxLayout(leftHolder);
    left->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    lblRecipeHeader = textLabel(nullptr, QStringLiteral("染料配合モード："), 14, false, kWhite);
    lblRecipeHeader->setObjectName(QStringLiteral("lblRecipeHeader"));
    btnUnitPct = named(new QPushButton(QStringLiteral("%")), "btnUnitPct");
    btnUnitML = named(new QPushButton(QStringLiteral("mL")), "btnUnitML");
    for (QPushButton* b : {btnUnitPct, btnUnitML}) {
        b->setCheckable(true);
        b->setFixedWidth(48);
    }
    btnUnitML->setProperty("Tag", 1);
    // The ids given below, 0 for percent and 1 for millilitres, are what DoUnitToggle receives as
    // its tag.
    FUnitGroup = new QButtonGroup(this);
    FUnitGroup->setObjectName(QStringLiteral("dye_unit"));
    FUnitGroup->setExclusive(true);
    FUnitGroup->addButton(btnUnitPct, 0);
    FUnitGroup->addButton(btnUnitML, 1);
    btnUnitPct->setChecked(true);
    header->addWidget(lblRecipeHeader);
    header->addWidget(btnUnitPct);
    header->addWidget(btnUnitML);
    header->addStretch(1);
    left->addLayout(header);
    layRows = named(new QWidget, "layRows");
    // Rows are placed here without a layout, 36 pixels apart and 32 high. Four rows end at 36 * 3
    // + 32 = 140; a fifth would end at 176, past the 174 available.
    layRows->setFixedSize(420, 174);
    left->addWidget(layRows);
    auto* rowButtons = new QHBoxLayout;
    btnAddDye = named(new QPushButton(QStringLiteral("＋ 染料を追加")), "btnAddDye");
    btnAddDye->setFixedSize(140, 28);
    btnResetRecipe = named(new QPushButton(QStringLiteral("リセット")), "btnResetRecipe");
    btnResetRecipe->setFixedSize(100, 28);
    rowButtons->addWidget(btnAddDye);
    rowButtons->addWidget(btnResetRecipe);
    rowButtons->addStretch(1);
    left->addLayout(rowButtons);
    lblDilutionHeader = textLabel(nullptr, QStringLiteral("希釈:"), 15, false, kWhite);
    lblDilutionHeader->setObjectName(QStringLiteral("lblDilutionHeader"));
    left->addWidget(lblDilutionHeader);
    auto* dil = new QHBoxLayout;
    lblDilLabel = named(new QLabel(QStringLiteral("希釈倍率:")), "lblDilLabel");
    numDilution = named(new TNumberBox, "numDilution");
    numDilution->setDecimals(1);
    numDilution->setRange(1.0, 1000.0);
    numDilution->setVertIncrement(1.0f);
    numDilution->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With keyboard tracking on, valueChanged comes with each keystroke and not just at the end of
    // the edit; the preview timer gathers these into one redraw.
    numDilution->setKeyboardTracking(true);
    numDilution->setFixedWidth(80);
    // Focus goes to the inner line edit and not to the box, so the filter has to sit on the line
    // edit for eventFilter to see FocusIn.
    numDilution->textEdit()->installEventFilter(this);
    lblDilUnit = named(new QLabel(QStringLiteral("倍")), "lblDilUnit");
    dil->addWidget(lblDilLabel);
    dil->addWidget(numDilution);
    dil->addWidget(lblDilUnit);
    dil->addStretch(1);
    left->addLayout(dil);
    lblDiluentInfo = textLabel(nullptr, QString(), 11);
    lblDiluentInfo->setObjectName(QStringLiteral("lblDiluentInfo"));
    left->addWidget(lblDiluentInfo);
    lblNote = textLabel(nullptr, QString(), 11);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    left->addWidget(lblNote);
    left->addStretch(1);
    sim->addWidget(leftHolder);

    auto* right = new QVBoxLayout;
    auto* frame = named(new QFrame, "frmPreview");
    frame->setStyleSheet(QStringLiteral("#frmPreview { border: 1px solid #404040; border-radius: 4px; }"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    imgPreview = named(new QLabel, "imgPreview");
    imgPreview->setFixedSize(360, 240);
    imgPreview->setScaledContents(true);
    frameLayout->addWidget(imgPreview);
    right->addWidget(frame, 0, Qt::AlignLeft);
    auto* predicted = new QHBoxLayout;
    lblPredicted = named(new QLabel(QStringLiteral("予測色:")), "lblPredicted");
    shpSwatch = swatch(nullptr, 0xFF000000u, 0xFF404040u, 3);
    shpSwatch->setObjectName(QStringLiteral("shpSwatch"));
    shpSwatch->setFixedSize(96, 93);
    auto* texts = new QVBoxLayout;
    lblHex = named(new QLabel(QStringLiteral("#000000")), "lblHex");
    lblRGB = named(new QLabel(QStringLiteral("rgb(0, 0, 0)")), "lblRGB");
    QFont big = lblHex->font();
    big.setPixelSize(16);
    big.setBold(true);
    lblHex->setFont(big);
    lblHex->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblRGB->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addStretch(1);
    texts->addWidget(lblHex);
    texts->addWidget(lblRGB);
    texts->addStretch(1);
    predicted->addWidget(lblPredicted, 0, Qt::AlignTop);
    predicted->addWidget(shpSwatch);
    predicted->addLayout(texts);
    predicted->addStretch(1);
    right->addLayout(predicted);
    right->addStretch(1);
    sim->addLayout(right, 1);
    tabDye->addTab(tabSimulation, QStringLiteral("シミュレーション"));

    // ---- Inverse page ----
    tabInverse = named(new QWidget, "tabInverse");
    auto* inv = new QHBoxLayout(tabInverse);
    auto* invLeftHolder = new QWidget;
    invLeftHolder->setFixedWidth(280);
    auto* invLeft = new QVBoxLayout(invLeftHolder);
    invLeft->setContentsMargins(0, 0, 0, 0);
    lblInvTarget = textLabel(nullptr, QStringLiteral("目標色"), 13, true);
    lblInvTarget->setObjectName(QStringLiteral("lblInvTarget"));
    invLeft->addWidget(lblInvTarget);
    auto* panel = new QHBoxLayout;
    ColorPanelInv = named(new TColorQuad, "ColorPanelInv");
    ColorPanelInv->setFixedSize(230, 150);
    ColorStripInv = named(new TColorPickerStrip, "ColorStripInv");
    ColorStripInv->setFixedSize(24, 150);
    // Setting a colour on the strip is expected to reach the panel through this link:
    // SetupInverseTab and DoInvHexChange set the strip, while targetColor reads the panel.
    ColorStripInv->ColorQuad = ColorPanelInv;
    panel->addWidget(ColorPanelInv);
    panel->addWidget(ColorStripInv);
    panel->addStretch(1);
    invLeft->addLayout(panel);
    cbColorInv = named(new TColorBox, "cbColorInv");
    cbColorInv->setFixedSize(260, 24);
    ColorPanelInv->ColorBox = cbColorInv;
    invLeft->addWidget(cbColorInv);
    auto* hexRow = new QHBoxLayout;
    lblInvHex = named(new QLabel(QStringLiteral("HEX")), "lblInvHex");
    edtInvHex = named(new QLineEdit, "edtInvHex");
    edtInvHex->setFixedWidth(110);
    hexRow->addWidget(lblInvHex);
    hexRow->addWidget(edtInvHex);
    hexRow->addStretch(1);
    invLeft->addLayout(hexRow);
    lblInvRGB = textLabel(nullptr, QString(), 11);
    lblInvRGB->setObjectName(QStringLiteral("lblInvRGB"));
    invLeft->addWidget(lblInvRGB);
    chkInvAllowDilution = named(new QCheckBox(QStringLiteral("希釈を許可")), "chkInvAllowDilution");
    chkInvAllowDilution->setChecked(true);
    invLeft->addWidget(chkInvAllowDilution);
    invLeft->addStretch(1);
    inv->addWidget(invLeftHolder);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    // K is the number of dyes on the card, and the array index is K - 2: K = 2 is stored at 0 and
    // K = 4 at 2.
    for (int K = 2; K <= 4; ++K) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("panInvCard%1").arg(K));
        card->setFixedSize(kCardWidth, kCardHeight);
        // The selector names this one card, so the border is not passed on to the labels and
        // swatches inside it, which are QFrames too.
        card->setStyleSheet(QStringLiteral("#panInvCard%1 { border: 1px solid #505050; border-radius: 4px; }").arg(K));
        panInvCard[std::size_t(K - 2)] = card;
        cards->addWidget(card, 0, Qt::AlignTop);
    }
    cards->addStretch(1);
    inv->addLayout(cards, 1);
    tabDye->addTab(tabInverse, QStringLiteral("色から逆算"));

    tabLibrary = named(new QWidget, "tabLibrary");
    tabDye->addTab(tabLibrary, QStringLiteral("観測ライブラリ"));
    tabDye->setTabEnabled(2, false);

    // ---- Opening ----
    FTextureOriginal = loadLeatherTexture();
    // Taken once from the full-size texture and handed to each tint in UpdatePreview, so it must
    // be set before the first RefreshAll.
    FNaturalAvg = averageTextureColor(FTextureOriginal);
    FPreviewTimer = new QTimer(this);
    FPreviewTimer->setSingleShot(true);
    FPreviewTimer->setInterval(120);
    connect(FPreviewTimer, &QTimer::timeout, this, [this] { DoPreviewTimer(); });
    lblNote->setText(QStringLiteral("ヌメ革ナチュラル（タンロー）に塗ったときの予測色です。\n"
                                    "希釈倍率：1倍＝純染料、2倍＝染料1：希釈液1（カラーチャート標準）\n"
                                    "※実色は革ロット・塗布回数で変動します。"));
    FDyeSystems = GetDyeSystems();
    // Items are added in the order of FDyeSystems, because cmbDyeNameChange uses the list index
    // directly as an index into that vector.
    for (const TDyeSystemInfo& info : FDyeSystems) cmbDyeName->addItem(info.LabelJa);
    // With no dye lines at all the editor keeps its own initial system and dilution.
    if (!FDyeSystems.empty()) {
        cmbDyeName->setCurrentIndex(0);
        FEditor.FSystem = FDyeSystems.front().System;
        FEditor.FDilution = FDyeSystems.front().ChartDilution;
    }
    // Not connected yet, so this does not call DoDilutionChange.
    numDilution->setValue(FEditor.FDilution);
    FEditor.buildDefaultRecipe();

    connect(cmbDyeName, &QComboBox::currentIndexChanged, this, [this] { cmbDyeNameChange(); });
    connect(FUnitGroup, &QButtonGroup::idClicked, this, [this](int id) { DoUnitToggle(id); });
    connect(btnAddDye, &QPushButton::clicked, this, [this] { DoAddDye(); });
    connect(btnResetRecipe, &QPushButton::clicked, this, [this] { DoResetRecipe(); });
    connect(numDilution, &QDoubleSpinBox::valueChanged, this, [this] { DoDilutionChange(); });
    RefreshAll();

    // Has to exist before SetupInverseTab, which connects handlers that restart it.
    FInvTimer = new QTimer(this);
    FInvTimer->setSingleShot(true);
    FInvTimer->setInterval(120);
    connect(FInvTimer, &QTimer::timeout, this, [this] { DoInvTimer(); });
    SetupInverseTab();
    RunInverseSearch();
}

TfrmDyeSimulator::~TfrmDyeSimulator() {
    // No timer may reach half-freed controls.
    FPreviewTimer->stop();
    FInvTimer->stop();
    // The child controls are deleted by the base class destructor, after this class's members are
    // gone. A change reported by the panel at that point would otherwise call into a dialog that
    // is no longer whole.
    ColorPanelInv->OnChange = nullptr;
}

// ---- Simulation page ------------------------------------------------------------------------

void TfrmDyeSimulator::cmbDyeNameChange() {
    // The index is -1 when the list has no selection, hence the lower bound. If setSystem returns
    // false, neither page is touched.
    const int i = cmbDyeName->currentIndex();
    if (i < 0 || i >= static_cast<int>(FDyeSystems.size())) return;
    if (!FEditor.setSystem(FDyeSystems[std::size_t(i)].System)) return;
    // Without the flag, setValue would call DoDilutionChange, which writes the box's value,
    // rounded to one decimal, back over the editor's own.
    FSuppressWeightEvent = true;
    numDilution->setValue(FEditor.FDilution);
    FSuppressWeightEvent = false;
    RefreshAll();
    // The search depends on the dye line as well as on the target, so the cards are out of date
    // after a change of line.
    RestartInvTimer();
}

// Reached through idClicked, which comes from clicks only, so the setChecked calls in
// RebuildRecipeRows do not lead back here. The rows may be rebuilt at once, because the unit
// buttons are not part of them.
void TfrmDyeSimulator::DoUnitToggle(int tag) {
    if (!FEditor.setUnitIsML(tag == 1)) return;
    RefreshAll();
}

void TfrmDyeSimulator::DoAddDye() {
    if (!FEditor.addDye()) return;
    RefreshAll();
}

// The editor decides what a reset recipe looks like; the dilution box is set by hand because
// RefreshAll rebuilds the rows and texts but leaves that box alone.
void TfrmDyeSimulator::DoResetRecipe() {
    FEditor.reset();
    FSuppressWeightEvent = true;
    numDilution->setValue(FEditor.FDilution);
    FSuppressWeightEvent = false;
    RefreshAll();
}

// Leaves the rows as they are, since no row shows the dilution. The text follows at once and the
// costlier picture waits for the timer.
void TfrmDyeSimulator::DoDilutionChange() {
    if (FSuppressWeightEvent) return;
    FEditor.setDilution(numDilution->value());
    UpdateDiluentInfo();
    RestartPreviewTimer();
}

// The index counts in selectablePigments, the same list that filled the row's combo box, so both
// must be in the same order. An index of -1 from an empty list is ignored.
void TfrmDyeSimulator::DoPigmentChange(int row, int index) {
    const std::vector<TDyePigment> pigments = FEditor.selectablePigments();
    if (index < 0 || index >= static_cast<int>(pigments.size())) return;
    FEditor.setPigment(row, pigments[std::size_t(index)].Id);
    // The list that sent this is freed by the rebuild: after its event.
    QTimer::singleShot(0, this, [this] { RefreshAll(); });
}

// Takes one amount into the editor and then copies the editor's weights into the other boxes, as
// setting one weight may have shifted them. The rows are kept, so the box being typed in stays
// alive and keeps its focus.
void TfrmDyeSimulator::DoWeightChange(int row) {
    if (FSuppressWeightEvent || row < 0 || row >= FRowNumberBoxes.size()) return;
    FEditor.setWeight(row, FRowNumberBoxes[row]->value());
    // Raised only after this row's value has been stored. Each setValue below would otherwise call
    // this method again for its own row and set off a further round of changes.
    FSuppressWeightEvent = true;
    // The row being edited is left out, so its text and cursor are not disturbed while typing. The
    // loop stops at the shorter of the two lists.
    for (int j = 0; j < FRowNumberBoxes.size() && j < FEditor.count(); ++j)
        if (j != row) FRowNumberBoxes[j]->setValue(FEditor.FRecipe[std::size_t(j)].Weight);
    FSuppressWeightEvent = false;
    UpdateDiluentInfo();
    RestartPreviewTimer();
}

// Deferred for the same reason as in DoPigmentChange: the remove button that sent the click
// belongs to a row that the rebuild deletes.
void TfrmDyeSimulator::DoDeleteRow(int row) {
    if (!FEditor.deleteRow(row)) return;
    QTimer::singleShot(0, this, [this] { RefreshAll(); });
}

// Stopping first means that a direct call also cancels a run still waiting.
void TfrmDyeSimulator::DoPreviewTimer() {
    FPreviewTimer->stop();
    UpdatePreview();
}

// Starts the 120 ms wait afresh, so a burst of edits gives one redraw: changes at 0, 50 and 100 ms
// lead to a single update at about 220 ms.
void TfrmDyeSimulator::RestartPreviewTimer() {
    FPreviewTimer->stop();
    FPreviewTimer->start();
}

// Redraws the simulation page from the editor without waiting. Since it deletes the rows, a
// handler called by a control inside a row must put it off with a zero timer.
void TfrmDyeSimulator::RefreshAll() {
    RebuildRecipeRows();
    UpdateDiluentInfo();
    UpdatePreview();
}

void TfrmDyeSimulator::RebuildRecipeRows() {
    // Deleting a row widget deletes its children too, the number boxes among them. FRowNumberBoxes
    // then holds dead pointers and must be cleared along with FRowControls.
    for (QWidget* w : FRowControls) delete w;
    FRowControls.clear();
    FRowNumberBoxes.clear();
    btnUnitPct->setChecked(!FEditor.FUnitIsML);
    // Both calls are needed. In an exclusive group the checked button cannot be unchecked
    // directly, so when switching to millilitres the line above has no effect and it is this one
    // that moves the check.
    btnUnitML->setChecked(FEditor.FUnitIsML);
    const std::vector<TDyePigment> pigments = FEditor.selectablePigments();
    FSuppressWeightEvent = true;
    for (int i = 0; i < FEditor.count(); ++i) {
        const TDyeRecipeEntry& entry = FEditor.FRecipe[std::size_t(i)];
        auto* row = new QWidget(layRows);
        row->setGeometry(0, 36 * i, layRows->width(), 32);
        // A pigment missing from the list falls back to index 0, so that the swatch and the combo
        // box show the same entry.
        int index = FEditor.selectableIndexOf(entry.PigmentId);
        if (index < 0) index = 0;
        const TAlphaColor colour =
            pigments.empty() ? 0xFF000000u : dyeRGBToAlphaColor(pigments[std::size_t(index)].RGB);
        QFrame* sw = swatch(row, colour, kGrey, 3);
        sw->setGeometry(0, 4, 24, 24);
        auto* list = new QComboBox(row);
        list->setObjectName(QStringLiteral("cmbPigment%1").arg(i));
        list->setGeometry(32, 4, 220, 24);
        for (const TDyePigment& p : pigments) list->addItem(p.LabelJa);
        list->setCurrentIndex(pigments.empty() ? -1 : index);
        list->setProperty("Tag", i);
        auto* box = new TNumberBox(row);
        box->setObjectName(QStringLiteral("nbAmount%1").arg(i));
        box->setGeometry(260, 4, 80, 24);
        box->setDecimals(1);
        // Decimals and range come before the value, because a spin box rounds and clamps what it
        // is given. The upper limit is read from the editor at each rebuild.
        box->setRange(0.0, FEditor.maxAmount());
        box->setVertIncrement(1.0f);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setKeyboardTracking(true);
        box->setValue(entry.Weight);
        box->setProperty("Tag", i);
        box->textEdit()->installEventFilter(this);
        auto* unit = new QLabel(FEditor.unitText(), row);
        unit->setGeometry(344, 4, 24, 24);
        unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* remove = new QPushButton(QStringLiteral("×"), row);
        remove->setObjectName(QStringLiteral("btnRemove%1").arg(i));
        remove->setGeometry(372, 4, 28, 24);
        remove->setProperty("Tag", i);
        remove->setEnabled(FEditor.canRemove());
        // Connected only after the row's values are set, so filling it calls no handler. The
        // captured i stays right because adding or deleting a dye rebuilds the rows with new
        // numbers.
        connect(list, &QComboBox::currentIndexChanged, this, [this, i](int k) { DoPigmentChange(i, k); });
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, i] { DoWeightChange(i); });
        connect(remove, &QPushButton::clicked, this, [this, i] { DoDeleteRow(i); });
        // A child created under a parent that is already visible stays hidden until it is shown.
        row->show();
        FRowControls.append(row);
        FRowNumberBoxes.append(box);
    }
    FSuppressWeightEvent = false;
    btnAddDye->setEnabled(FEditor.canAdd());
}

void TfrmDyeSimulator::UpdateDiluentInfo() { lblDiluentInfo->setText(FEditor.diluentInfoText()); }

// Keeps the scaled texture between previews, so the smooth scaling is not repeated for each
// colour. Only the size is compared: code that replaces FTextureOriginal must also clear
// FTextureScaled.
void TfrmDyeSimulator::EnsureScaledTexture(int w, int h) {
    if (FTextureScaled.width() == w && FTextureScaled.height() == h) return;
    FTextureScaled = FTextureOriginal.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Asks the editor for one prediction and uses it for the swatch, both texts and the picture, so
// they cannot disagree. Nothing in the recipe is changed here.
void TfrmDyeSimulator::UpdatePreview() {
    FPredicted = FEditor.predict().RGB;
    setSwatchColour(shpSwatch, dyeRGBToAlphaColor(FPredicted), 0xFF404040u, 3);
    lblHex->setText(dyeHexText(FPredicted));
    lblRGB->setText(dyeRGBText(FPredicted));
    const int w = std::max(16, imgPreview->width()), h = std::max(16, imgPreview->height());
    EnsureScaledTexture(w, h);
    imgPreview->setPixmap(QPixmap::fromImage(tintLeatherTexture(FTextureScaled, FPredicted, FNaturalAvg)));
}

// The box is the timer's context object, so the pending call is dropped if a rebuild deletes the
// box first.
void TfrmDyeSimulator::DoNumberBoxEnter(TNumberBox* box) {
    // After the click that focused it has placed the cursor.
    QTimer::singleShot(0, box, [box] { box->selectAll(); });
}

// The watched objects are inner line edits, whose parent is the number box; for another parent the
// cast gives null and nothing is selected. The event itself still goes on to the base class.
bool TfrmDyeSimulator::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<TNumberBox*>(watched->parent())) DoNumberBoxEnter(box);
    return QDialog::eventFilter(watched, event);
}

// ---- Inverse page -------------------------------------------------------------------------------

TDyeRGB TfrmDyeSimulator::targetColor() const { return dyeRGBOfAlphaColor(ColorPanelInv->color()); }

// Sets the starting colour and its texts before connecting the handlers, so this starts no search;
// the constructor runs the first one itself. The texts are read back through targetColor and so
// show what the search will use.
void TfrmDyeSimulator::SetupInverseTab() {
    FSuppressInvColorSync = true;
    ColorStripInv->setColor(0xFF000080u);  // navy
    const TDyeRGB target = targetColor();
    edtInvHex->setText(dyeHexText(target));
    lblInvRGB->setText(dyeRGBText(target));
    FSuppressInvColorSync = false;
    ColorPanelInv->OnChange = [this] { DoInvColorChange(); };
    connect(edtInvHex, &QLineEdit::textChanged, this, [this] { DoInvHexChange(); });
    connect(chkInvAllowDilution, &QCheckBox::toggled, this, [this] { DoInvAllowDilutionChange(); });
}

// Panel to text: the flag is up while the hex field is written, or its textChanged would send the
// colour back to the strip through DoInvHexChange.
void TfrmDyeSimulator::DoInvColorChange() {
    if (FSuppressInvColorSync) return;
    const TDyeRGB target = targetColor();
    FSuppressInvColorSync = true;
    edtInvHex->setText(dyeHexText(target));
    FSuppressInvColorSync = false;
    lblInvRGB->setText(dyeRGBText(target));
    RestartInvTimer();
}

// Text to panel, the reverse of DoInvColorChange. Text that does not parse, such as a half-typed
// value, leaves the last target in place. The flag keeps the panel's change report from rewriting
// the field under the user's cursor.
void TfrmDyeSimulator::DoInvHexChange() {
    if (FSuppressInvColorSync) return;
    const std::optional<TDyeRGB> rgb = ParseHexColor(edtInvHex->text());
    if (!rgb) return;
    FSuppressInvColorSync = true;
    ColorStripInv->setColor(dyeRGBToAlphaColor(*rgb));
    FSuppressInvColorSync = false;
    lblInvRGB->setText(dyeRGBText(*rgb));
    RestartInvTimer();
}

// The new state is not passed on, as RunInverseSearch reads the check box when the timer fires.
void TfrmDyeSimulator::DoInvAllowDilutionChange() { RestartInvTimer(); }

void TfrmDyeSimulator::RestartInvTimer() {
    FInvTimer->stop();
    FInvTimer->start();
}

void TfrmDyeSimulator::DoInvTimer() {
    FInvTimer->stop();
    RunInverseSearch();
}

// Replaces results and cards together, so a card's button always refers to the result printed
// above it. It deletes those buttons, so it must not be called directly from one of their clicks.
void TfrmDyeSimulator::RunInverseSearch() {
    for (QWidget* w : FInvCardControls) delete w;
    FInvCardControls.clear();
    FInvResults = InverseSearch(targetColor(), FEditor.FSystem, chkInvAllowDilution->isChecked());
    const int best = bestInverseK(FInvResults);
    for (int K = 2; K <= 4; ++K) fillCard(K, best);
}

// Lays the controls out from top to bottom, with y as the next free line. A full card with the
// gamut note and four recipe lines goes 6, 30, 64, 84, 164, 186, so the button ends at 214 of 260.
void TfrmDyeSimulator::fillCard(int K, int bestK) {
    QFrame* card = panInvCard[std::size_t(K - 2)];
    const int w = kCardWidth - 16;
    int y = 6;
    // Registers each control for deletion at the next search; one that skipped this would stay on
    // the card under the new contents.
    auto keep = [this](QWidget* control) {
        control->show();
        FInvCardControls.append(control);
        return control;
    };
    QLabel* title = textLabel(card, inverseCardTitle(K), 13, true);
    title->setGeometry(8, y, w, 22);
    keep(title);
    y += 24;
    // The results are indexed by K itself, unlike panInvCard, which uses K - 2.
    const TInverseResult& r = FInvResults[K];
    if (!r.HasResult) {
        QLabel* none = textLabel(card, QStringLiteral("候補なし"), 12, false, kDarkGrey);
        none->setGeometry(8, y, w, 22);
        keep(none);
        return;
    }
    if (K == bestK) {
        QLabel* badge = textLabel(card, QStringLiteral("★ 最適"), 11, false, 0xFFDAA520u);
        // Runs from x = 110 to 172, over the right end of the title label. It is created later and
        // so lies on top.
        badge->setGeometry(kCardWidth - 70, 8, 62, 18);
        badge->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        keep(badge);
    }
    // Swatches a little narrower than 48, so that a two-digit distance fits the card.
    QFrame* target = swatch(card, dyeRGBToAlphaColor(targetColor()), kDarkGrey, 3);
    target->setGeometry(8, y, 44, 28);
    keep(target);
    QLabel* arrow = textLabel(card, QStringLiteral("→"), 12);
    arrow->setGeometry(53, y, 14, 28);
    arrow->setAlignment(Qt::AlignCenter);
    keep(arrow);
    QFrame* predicted = swatch(card, dyeRGBToAlphaColor(r.PredictedRGB), kDarkGrey, 3);
    predicted->setGeometry(68, y, 44, 28);
    keep(predicted);
    QLabel* dE = textLabel(card, inverseDeltaEText(r.DeltaE), 12, true, inverseDeltaEColor(r.DeltaE));
    // The row is filled as 8 to 52, 53 to 67, 68 to 112 and 116 to 178, which leaves 2 pixels at
    // the card's right edge.
    dE->setGeometry(116, y, kCardWidth - 118, 28);
    dE->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    keep(dE);
    y += 34;
    if (r.OutOfGamut) {
        QLabel* gamut = textLabel(card, QStringLiteral("届かない（最も近い色）"), 10, false, 0xFFDC143Cu);
        gamut->setGeometry(8, y, w, 18);
        keep(gamut);
        y += 20;
    }
    for (const TInverseRecipeEntry& e : r.Recipe) {
        QLabel* line = textLabel(card, inverseRecipeLine(e), 11);
        line->setGeometry(8, y, w, 18);
        keep(line);
        y += 20;
    }
    // Dim grey, lightened enough to read on the dark look.
    QLabel* dilution = textLabel(card, inverseDilutionText(r.Dilution), 10, false, 0xFF8C8C8Cu);
    dilution->setGeometry(8, y, w, 18);
    keep(dilution);
    y += 22;
    auto* apply = new QPushButton(QStringLiteral("シミュレーションに適用"), card);
    apply->setObjectName(QStringLiteral("btnApply%1").arg(K));
    apply->setGeometry(8, y, w, 28);
    apply->setProperty("Tag", K);
    // Captures K and not the result r, which refers into FInvResults and is replaced by the next
    // search.
    connect(apply, &QPushButton::clicked, this, [this, K] { DoApplyInverseResult(K); });
    keep(apply);
}

// Copies a card's result into the editor and shows the simulation page. Refreshing at once is
// allowed here, because the button that was clicked sits on a card and not in a recipe row.
void TfrmDyeSimulator::DoApplyInverseResult(int K) {
    if (K < 2 || K > 4 || !FInvResults[K].HasResult) return;
    FEditor.applyInverseResult(FInvResults[K]);
    btnUnitPct->setChecked(true);
    FSuppressWeightEvent = true;
    numDilution->setValue(FEditor.FDilution);
    FSuppressWeightEvent = false;
    tabDye->setCurrentWidget(tabSimulation);
    RefreshAll();
}
