/*
 * Builds the STL export dialog, turns its controls into build requests, shows the resulting
 * triangles and writes them to a file. Call SetupForExport before showing it, since the rebuilds
 * return without a selection. Showing it runs FormShow, which loads the settings, prepares the
 * preview and ends in ApplyExportMode, the place where the first mesh is built. Later edits reach
 * RebuildPatternMesh or RebuildJigMesh; both fill FCurrentTris and FTextTris, and saving writes
 * those triangles without building them again. FFillingControls silences the change handlers while
 * controls are being filled, and FInUpdate keeps a rebuild from starting inside another.
 */
#include "stl/fSTLExportOptions.h"

#include "widgets/fColorQuad.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "settings/uUserFileProblems.h"
#include "model/UKorvel.h"
#include "platform/NumberText.h"
#include "stl/fSTLPreviewView.h"
#include "texts/uMultiLang.h"
#include "texts/uPluralForms.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace {

// The table a dialog made without the window's counts in: the built-in one, in English.
const TMultiLang& builtinTexts() {
    // Constructed on the first call and kept until the program ends, so the returned reference
    // stays valid for the caller.
    static const TMultiLang texts;
    return texts;
}

constexpr int kFormWidth = 1180;
constexpr int kFormHeight = 720;
// The left column has a fixed width: at the opening width of 1180 it takes 545 pixels and leaves
// 635 to the preview panel, which also takes up later widening of the dialog.
constexpr int kLeftColumnWidth = 545;
constexpr int kNumberBoxWidth = 80;

// Millimetre ranges of the pattern-mode boxes; the inch boxes get them divided.
const char* kMinMmProperty = "stlMinMm";
const char* kMaxMmProperty = "stlMaxMm";
// The decimals a box shows in millimetres. setPatternLength adds three to this number in inch
// mode, and SetupNumberBox goes back to it.
const char* kMmDecimalsProperty = "stlMmDecimals";

// Sets a flag for a scope and clears it however the scope is left.
class TFlagGuard {
public:
    // Remembers the earlier value instead of assuming false, so guards on the same flag can nest.
    // FormShow raises FFillingControls and then calls LoadSTLExportSettings and ApplyTranslations,
    // which raise it again; their guards put back true, and the handlers stay silent until
    // FormShow's own block ends.
    explicit TFlagGuard(bool& flag) : FFlag(flag), FOld(flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = FOld; }
    // A copy would put the old value back a second time, at the end of its own scope, so copying
    // is ruled out.
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    // A reference, so the flag has to outlive the guard.
    bool& FFlag;
    bool FOld;
};

// Decimals come first because a spin box rounds its range and value to them, and the range comes
// before the value because a value is clamped to the range in force at that moment.
TNumberBox* makeBox(QWidget* parent, const char* name, double min, double max, double value, int decimals = 1) {
    auto* box = new TNumberBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(decimals);
    box->setRange(min, max);
    box->setValue(value);
    // The range and decimals are also kept as properties in millimetres, because setPatternLength
    // overwrites the box's real range in inch mode and needs the original numbers to convert from
    // on the next load.
    box->setProperty(kMinMmProperty, min);
    box->setProperty(kMaxMmProperty, max);
    box->setProperty(kMmDecimalsProperty, decimals);
    box->setFixedWidth(kNumberBoxWidth);
    return box;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The unit word after a length box; the window's localisation turns "mm"
// into "in" in inch mode.
QLabel* unitLabel(QWidget* parent, const char* name) {
    auto* l = makeLabel(parent, name, QStringLiteral("mm"));
    l->setMinimumWidth(24);
    return l;
}

QRadioButton* makeRadio(QWidget* parent, const char* name, const QString& text) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& title) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

} // namespace

// ============================================================ construction

TfrmSTLExportOptions::TfrmSTLExportOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSTLExportOptions"));
    setWindowTitle(QStringLiteral("STL Export Options"));
    resize(kFormWidth, kFormHeight);
    setModal(true);
    buildForm();

    // Modal runs, messages and the question for a file name go through these three functions. The
    // callers test them for being set before use: without ShowMessage the messages are dropped,
    // without AskSaveFileName a save counts as cancelled, and without Exec the dialog runs its own
    // exec().
    FDialogs.Exec = [](QDialog& d) { return d.exec(); };
    FDialogs.ShowMessage = [this](const QString& text) {
        QMessageBox::information(this, windowTitle(), text, QMessageBox::Ok);
    };
    // Returns an empty string when the user cancels, which saveModel takes as the sign to write
    // nothing and leave the export dialog open.
    FDialogs.AskSaveFileName = [this](const QString& proposedName) -> QString {
        if (!FSaveDialog) {
            // One dialog for both modes; the first save to create it sets its filter.
            FSaveDialog = new QFileDialog(this);
            FSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
            FSaveDialog->setDefaultSuffix(QStringLiteral("stl"));
            FSaveDialog->setNameFilter(isJigMode() ? QStringLiteral("STL (*.stl)")
                                                   : QStringLiteral("STL files (*.stl)"));
        }
        FSaveDialog->setDirectory(fileDialogPath());
        // Pattern mode proposes no name, so the file dialog is then left with whatever name it
        // already has; jig mode passes one.
        if (!proposedName.isEmpty()) FSaveDialog->selectFile(fileDialogPath(proposedName));
        if (FSaveDialog->exec() != QDialog::Accepted || FSaveDialog->selectedFiles().isEmpty()) return QString();
        return rememberFileDialogChoice(FSaveDialog->selectedFiles().first());
    };
    // QDialog emits finished for accept and reject alike, so the options are stored when the
    // dialog is cancelled as well as after a save.
    connect(this, &QDialog::finished, this, [this] { FormClose(); });
}

TfrmSTLExportOptions::~TfrmSTLExportOptions() {
    // The extrusion's warning must not call into a dialog that is gone.
    SetOpenShapeWarningPresenter({});
}

// Creates the controls for pattern mode, the preview panel and the buttons. The mode switch and
// the jig groups are added later by BuildJigModeControls, on the first showing. Start values are
// set before the signals are connected at the end, so building the form triggers no rebuild.
void TfrmSTLExportOptions::buildForm() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 6);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    root->addLayout(body, 1);

    // Left: the option groups in a scrolling stack (the mode group joins above it).
    FLeftColumn = new QWidget(this);
    FLeftColumn->setObjectName(QStringLiteral("FTplLeftLayout"));
    FLeftColumn->setFixedWidth(kLeftColumnWidth);
    auto* left = new QVBoxLayout(FLeftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    FOptionScroll = new QScrollArea(FLeftColumn);
    FOptionScroll->setObjectName(QStringLiteral("FTplScrollBox"));
    // Lets the stack follow the width of the scroll area; without it the stack would keep its own
    // size, and with the horizontal bar switched off anything wider would be out of reach.
    FOptionScroll->setWidgetResizable(true);
    FOptionScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FOptionScroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent, since setWidget below hands it to the scroll area, which then owns
    // it.
    auto* stackHost = new QWidget;
    FOptionStack = new QVBoxLayout(stackHost);
    FOptionStack->setContentsMargins(10, 0, 10, 6);
    FOptionStack->setSpacing(6);
    // The stretch keeps the groups packed at the top. It has to remain the last item, because
    // AddToOptionStack inserts at count() - 1 on that assumption.
    FOptionStack->addStretch(1);
    FOptionScroll->setWidget(stackHost);
    left->addWidget(FOptionScroll, 1);
    body->addWidget(FLeftColumn);

    // Thickness.
    gbThickness = makeGroup(stackHost, "gbThickness", QStringLiteral("Thickness"));
    {
        auto* row = new QHBoxLayout(gbThickness);
        lblThickness = makeLabel(gbThickness, "lblThickness", QStringLiteral("Thickness"));
        nbThickness = makeBox(gbThickness, "nbThickness", 0.1, 50, 2.5);
        row->addWidget(lblThickness);
        row->addWidget(nbThickness);
        row->addWidget(unitLabel(gbThickness, "lblThicknessUnit"));
        row->addStretch(1);
    }

    // Edges.
    gbEdge = makeGroup(stackHost, "gbEdge", QStringLiteral("Edge processing (beta)"));
    {
        auto* grid = new QGridLayout(gbEdge);
        auto edgeCombo = [this](const char* name) {
            auto* c = new QComboBox(gbEdge);
            c->setObjectName(QString::fromLatin1(name));
            // The position in this list is the stored value: GetTopEdgeMode and GetBottomEdgeMode
            // read index 1 as chamfer and 2 as fillet, and the settings hold the same index. A
            // changed order must be repeated there and in the key lists of ApplyTranslations.
            c->addItems({QStringLiteral("None"), QStringLiteral("Chamfer (45°)"), QStringLiteral("Fillet (R)")});
            c->setMinimumWidth(150);
            return c;
        };
        lblEdgeTop = makeLabel(gbEdge, "lblEdgeTop", QStringLiteral("Top"));
        cmbEdgeTopMode = edgeCombo("cmbEdgeTopMode");
        lblEdgeTopSize = makeLabel(gbEdge, "lblEdgeTopSize", QStringLiteral("Size"));
        nbEdgeTopSize = makeBox(gbEdge, "nbEdgeTopSize", 0, 10, 0.5);
        lblEdgeBottom = makeLabel(gbEdge, "lblEdgeBottom", QStringLiteral("Bottom"));
        cmbEdgeBottomMode = edgeCombo("cmbEdgeBottomMode");
        lblEdgeBottomSize = makeLabel(gbEdge, "lblEdgeBottomSize", QStringLiteral("Size"));
        nbEdgeBottomSize = makeBox(gbEdge, "nbEdgeBottomSize", 0, 10, 0.5);
        lblFilletSteps = makeLabel(gbEdge, "lblFilletSteps", QStringLiteral("Fillet steps"));
        nbFilletSteps = makeBox(gbEdge, "nbFilletSteps", 2, 16, 6, 0);
        grid->addWidget(lblEdgeTop, 0, 0);
        grid->addWidget(cmbEdgeTopMode, 0, 1);
        grid->addWidget(lblEdgeTopSize, 0, 2);
        grid->addWidget(nbEdgeTopSize, 0, 3);
        grid->addWidget(unitLabel(gbEdge, "lblEdgeTopUnit"), 0, 4);
        grid->addWidget(lblEdgeBottom, 1, 0);
        grid->addWidget(cmbEdgeBottomMode, 1, 1);
        grid->addWidget(lblEdgeBottomSize, 1, 2);
        grid->addWidget(nbEdgeBottomSize, 1, 3);
        grid->addWidget(unitLabel(gbEdge, "lblEdgeBottomUnit"), 1, 4);
        grid->addWidget(lblFilletSteps, 2, 0);
        grid->addWidget(nbFilletSteps, 2, 1, Qt::AlignLeft);
        grid->setColumnStretch(5, 1);
    }

    // Stitching holes.
    gbStitch = makeGroup(stackHost, "gbStitch", QStringLiteral("Stitch holes"));
    {
        auto* grid = new QGridLayout(gbStitch);
        rbStitchRound = makeRadio(gbStitch, "rbStitchRound", QStringLiteral("Convert to round"));
        rbStitchOriginal = makeRadio(gbStitch, "rbStitchOriginal", QStringLiteral("Keep original shape"));
        // Radio buttons under one parent exclude each other, so checking one of the two is enough.
        // No signal is connected yet, so this starts no rebuild.
        rbStitchRound->setChecked(true);
        lblStitchDiameter = makeLabel(gbStitch, "lblStitchDiameter", QStringLiteral("Diameter"));
        nbStitchDiameter = makeBox(gbStitch, "nbStitchDiameter", 0.5, 5, 1.6);
        grid->addWidget(rbStitchRound, 0, 0);
        grid->addWidget(lblStitchDiameter, 0, 1);
        grid->addWidget(nbStitchDiameter, 0, 2);
        grid->addWidget(unitLabel(gbStitch, "lblStitchDiameterUnit"), 0, 3);
        grid->addWidget(rbStitchOriginal, 1, 0);
        grid->setColumnStretch(4, 1);
    }

    // Sizes of the original hole shapes: length x width by blade kind. The
    // widths go down to 0.05 mm and default to 0.25 mm, so these boxes show
    // two decimals.
    gbStitchSizes = makeGroup(stackHost, "gbStitchSizes", QStringLiteral("Original-shape sizes"));
    {
        auto* grid = new QGridLayout(gbStitchSizes);
        // The label and the two boxes come in as references to the pointers, so one call creates a
        // whole line and fills the three members that the rest of the dialog uses.
        auto row = [&](int r, QLabel*& label, const char* labelName, const QString& caption, TNumberBox*& l,
                       const char* lName, double lValue, TNumberBox*& w, const char* wName, double wValue,
                       const char* unitName) {
            label = makeLabel(gbStitchSizes, labelName, caption);
            l = makeBox(gbStitchSizes, lName, 0.1, 10, lValue, 2);
            w = makeBox(gbStitchSizes, wName, 0.05, 5, wValue, 2);
            grid->addWidget(label, r, 0);
            grid->addWidget(l, r, 1);
            grid->addWidget(new QLabel(QStringLiteral("\u00D7"), gbStitchSizes), r, 2);
            grid->addWidget(w, r, 3);
            grid->addWidget(unitLabel(gbStitchSizes, unitName), r, 4);
        };
        row(0, lblDiamond, "lblDiamond", QStringLiteral("Diamond"), nbDiamondL, "nbDiamondL", 2.2, nbDiamondW,
            "nbDiamondW", 0.6, "lblDiamondUnit");
        row(1, lblEuropean, "lblEuropean", QStringLiteral("European"), nbEuropeanL, "nbEuropeanL", 2.0, nbEuropeanW,
            "nbEuropeanW", 0.25, "lblEuropeanUnit");
        row(2, lblFlat, "lblFlat", QStringLiteral("Flat"), nbFlatL, "nbFlatL", 2.0, nbFlatW, "nbFlatW", 0.3,
            "lblFlatUnit");
        grid->setColumnStretch(5, 1);
    }

    // Text engraving.
    gbTextEngrave = makeGroup(stackHost, "gbTextEngrave", QStringLiteral("Text engrave"));
    {
        auto* v = new QVBoxLayout(gbTextEngrave);
        auto* sides = new QHBoxLayout;
        rbEngraveNone = makeRadio(gbTextEngrave, "rbEngraveNone", QStringLiteral("No engrave"));
        rbEngraveTop = makeRadio(gbTextEngrave, "rbEngraveTop", QStringLiteral("On top face"));
        rbEngraveBottom = makeRadio(gbTextEngrave, "rbEngraveBottom", QStringLiteral("On bottom face"));
        // No side is chosen until the settings file (or its default) chooses one.
        auto* group = new QButtonGroup(gbTextEngrave);
        // An exclusive group may start with nothing checked. engraveSide and gatherSettings read
        // that state as no engraving; once a side has been picked, the user can change it but not
        // clear it.
        group->setExclusive(true);
        for (QRadioButton* r : {rbEngraveNone, rbEngraveTop, rbEngraveBottom}) {
            group->addButton(r);
            sides->addWidget(r);
        }
        sides->addStretch(1);
        v->addLayout(sides);
        chkMultiColor =
            makeCheck(gbTextEngrave, "chkMultiColor", QStringLiteral("Multi-color print (instead of engrave)"));
        v->addWidget(chkMultiColor);
        auto* depth = new QHBoxLayout;
        lblEngraveDepth = makeLabel(gbTextEngrave, "lblEngraveDepth", QStringLiteral("Depth"));
        nbEngraveDepth = makeBox(gbTextEngrave, "nbEngraveDepth", 0.1, 5, 0.5);
        depth->addWidget(lblEngraveDepth);
        depth->addWidget(nbEngraveDepth);
        depth->addWidget(unitLabel(gbTextEngrave, "lblEngraveDepthUnit"));
        depth->addStretch(1);
        v->addLayout(depth);
    }

    // Material and colour.
    gbMaterialColor = makeGroup(stackHost, "gbMaterialColor", QStringLiteral("Material / Color"));
    {
        auto* grid = new QGridLayout(gbMaterialColor);
        lblColor = makeLabel(gbMaterialColor, "lblColor", QStringLiteral("Color"));
        ColorPanel1 = new QWidget(gbMaterialColor);
        ColorPanel1->setObjectName(QStringLiteral("ColorPanel1"));
        auto* panel = new QHBoxLayout(ColorPanel1);
        panel->setContentsMargins(0, 0, 0, 0);
        ColorQuad1 = new TColorQuad(ColorPanel1);
        ColorQuad1->setObjectName(QStringLiteral("ColorQuad1"));
        ColorQuad1->setFixedSize(150, 90);
        ColorStrip1 = new TColorPickerStrip(ColorPanel1);
        ColorStrip1->setObjectName(QStringLiteral("ColorStrip1"));
        ColorStrip1->setFixedSize(18, 90);
        cbColor = new TColorBox(ColorPanel1);
        cbColor->setObjectName(QStringLiteral("cbColor"));
        cbColor->setFixedSize(40, 40);
        // The strip is tied to the quad and the quad to the colour box. cbColor is the control
        // whose colour gatherSettings and ApplyMaterial read, so code that sets a colour has to
        // set it there and bring the strip along.
        ColorQuad1->ColorBox = cbColor;
        ColorStrip1->ColorQuad = ColorQuad1;
        panel->addWidget(ColorQuad1);
        panel->addWidget(ColorStrip1);
        panel->addWidget(cbColor, 0, Qt::AlignTop);
        panel->addStretch(1);
        lblMaterial = makeLabel(gbMaterialColor, "lblMaterial", QStringLiteral("Material"));
        cmbMaterial = new QComboBox(gbMaterialColor);
        cmbMaterial->setObjectName(QStringLiteral("cmbMaterial"));
        // The index in this list is what goes into the settings and into MaterialPresetColor and
        // PreviewLookFor, so the order here and in the key list of ApplyTranslations must stay the
        // same.
        cmbMaterial->addItems({QStringLiteral("Leather (brown)"), QStringLiteral("Leather (black)"),
                               QStringLiteral("Acrylic (glossy)"), QStringLiteral("Acrylic (clear)"),
                               QStringLiteral("Metallic"), QStringLiteral("Matte")});
        cmbMaterial->setMinimumWidth(180);
        grid->addWidget(lblColor, 0, 0, Qt::AlignTop);
        grid->addWidget(ColorPanel1, 0, 1);
        grid->addWidget(lblMaterial, 1, 0);
        grid->addWidget(cmbMaterial, 1, 1, Qt::AlignLeft);
        grid->setColumnStretch(1, 1);
    }

    for (QGroupBox* g : {gbThickness, gbEdge, gbStitch, gbStitchSizes, gbTextEngrave, gbMaterialColor})
        AddToOptionStack(g);

    // Right: the preview.
    pnlPreview = new QWidget(this);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    auto* preview = new QVBoxLayout(pnlPreview);
    preview->setContentsMargins(6, 6, 6, 0);
    lblViewHint = makeLabel(pnlPreview, "lblViewHint", QStringLiteral("Drag=rotate / R-drag=pan / Wheel=zoom"));
    pnlPreviewHost = new QWidget(pnlPreview);
    pnlPreviewHost->setObjectName(QStringLiteral("pnlPreviewHost"));
    // A plain child widget does not paint its own background, so without this the window colour
    // set below would not show.
    pnlPreviewHost->setAutoFillBackground(true);
    QPalette hostPalette = pnlPreviewHost->palette();
    hostPalette.setColor(QPalette::Window, QColor::fromRgba(kPreviewBackground));
    // The light text colour is for the label that takes the place of the 3-D view when OpenGL is
    // missing; it inherits this palette and would be hard to read on the preview background with
    // the usual dark text.
    hostPalette.setColor(QPalette::WindowText, QColor(0xC8, 0xC8, 0xD0));
    pnlPreviewHost->setPalette(hostPalette);
    auto* hostLayout = new QVBoxLayout(pnlPreviewHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    preview->addWidget(lblViewHint);
    preview->addWidget(pnlPreviewHost, 1);
    body->addWidget(pnlPreview, 1);

    // Bottom: status and buttons.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 0, 10, 0);
    lblStatus = makeLabel(this, "lblStatus", QString());
    lblStatus->setMinimumWidth(200);
    // With the Ignored policy a long status message does not push the dialog wider. The label
    // takes the space left beside the buttons, down to its minimum of 200 pixels.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btnOK = new QPushButton(QStringLiteral("Save STL..."), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    root->addLayout(bottom);

    // Events that do not depend on the show-time set-up.
    for (QComboBox* c : {cmbEdgeTopMode, cmbEdgeBottomMode})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { OptionChange(); });
    for (QRadioButton* r : {rbEngraveNone, rbEngraveTop, rbEngraveBottom})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // Switching from one radio button to another makes both emit toggled. Acting on the
            // one that was switched on gives one rebuild per choice instead of two.
            if (on) OptionChange();
        });
    connect(chkMultiColor, &QCheckBox::toggled, this, [this] { OptionChange(); });
    for (QRadioButton* r : {rbStitchRound, rbStitchOriginal})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) rbStitchRoundChange();
        });
    // A new colour changes the look of the meshes and not their shape, so it leads to
    // ApplyMaterial without a rebuild.
    ColorQuad1->OnChange = [this] { ColorPanel1Click(); };
    connect(cmbMaterial, &QComboBox::currentIndexChanged, this, [this] { MaterialPresetChange(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Puts a group at the end of the stack, or moves it there when it is already in it. Calling this
// for several groups in a row therefore leaves them in the order of the calls.
void TfrmSTLExportOptions::AddToOptionStack(QGroupBox* group) {
    // Before the closing stretch; the margins come from the stack.
    if (group->parentWidget() != FOptionStack->parentWidget()) group->setParent(FOptionStack->parentWidget());
    FOptionStack->removeWidget(group);
    // The count is taken after the removal. With three other groups and the stretch it is 4, so
    // the group goes in at index 3 and the stretch moves on to index 4.
    FOptionStack->insertWidget(FOptionStack->count() - 1, group);
}

// ============================================================ launch

void TfrmSTLExportOptions::setMultiLang(TMultiLang* AMultiLang, const QString& ALangID) {
    // Keeps the pointer and not a copy, so the table must live as long as the dialog uses it. A
    // null pointer is allowed: TranslateKey then returns an empty string, and the English captions
    // from buildForm stay.
    FMultiLang = AMultiLang;
    FLangID = ALangID;
    const QString warning = TranslateKey(QStringLiteral("stl_msg_open_shape_warning"));
    // A missing translation comes back empty and leaves the warning text that is already set.
    if (!warning.isEmpty()) SetOpenShapeWarningText(warning);
    // The function holds this dialog, which is why the destructor takes it back. It looks up
    // ShowMessage when the warning comes, so a function put there later is the one that gets
    // called.
    SetOpenShapeWarningPresenter([this](const QString& text) {
        if (FDialogs.ShowMessage) FDialogs.ShowMessage(text);
    });
}

// Stores what the model is to be built from and builds nothing itself; the first mesh comes with
// the showing. The list is copied but the paths behind its pointers are not, so they must stay
// alive until releaseExport or the next call.
void TfrmSTLExportOptions::SetupForExport(const std::vector<TKV_Path*>& ASelList, const std::vector<int>& AGroups,
                                          int APaletteIndex, TAlphaColor AColor, float AThickness, TStrokeDash ADash,
                                          int ANewID, TShiftShapePositionProc AShiftProc, TUnitMode AUnitMode) {
    FSelList = ASelList;
    FGroups = AGroups;
    // Kept apart from the list, so that an empty selection still goes through the build instead of
    // being taken for a dialog that was not set up.
    FHasSelection = true;
    FPaletteIndex = APaletteIndex;
    FColor = AColor;
    FThickness = AThickness;
    FDash = ADash;
    FNewID = ANewID;
    FShiftProc = std::move(AShiftProc);
    FUnitMode = AUnitMode;
}

// Lets go of the path pointers after the export. With FHasSelection false a later rebuild returns
// at once, so the cleared list and the empty shift function are not used.
void TfrmSTLExportOptions::releaseExport() {
    FSelList.clear();
    FGroups.clear();
    FHasSelection = false;
    FShiftProc = nullptr;
}

int TfrmSTLExportOptions::showModalExport() { return FDialogs.Exec ? FDialogs.Exec(*this) : exec(); }

void TfrmSTLExportOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Running FormShow then would load the settings file over the user's unsaved
    // choices. FShowHandled stops a second run within one showing, and hideEvent clears it for the
    // next.
    if (event->spontaneous() || FShowHandled) return;
    FShowHandled = true;
    // Places the dialog's middle on the middle of the owner's window. For an owner centred at
    // (960, 540) and a dialog of 1180 x 720, rect().center() is (589, 359), so the corner goes to
    // (371, 181).
    if (QWidget* owner = parentWidget()) move(owner->window()->geometry().center() - rect().center());
    FormShow();
}

void TfrmSTLExportOptions::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // The next showing starts afresh (framing, settings, warning).
    if (!event->spontaneous()) FShowHandled = false;
}

// An empty result stands for "no text": callers with an English caption or sentence of their own
// keep it when they see one.
QString TfrmSTLExportOptions::TranslateKey(const QString& key) const {
    return FMultiLang ? FMultiLang->getTranslation(FLangID, key) : QString();
}

// Index -1, which setComboIndex sets for a stored value outside the list, ends in the default
// branch and counts as no edge processing.
TSTLEdgeMode TfrmSTLExportOptions::GetTopEdgeMode() const {
    switch (cmbEdgeTopMode->currentIndex()) {
    case 1: return TSTLEdgeMode::semChamfer;
    case 2: return TSTLEdgeMode::semFillet;
    default: return TSTLEdgeMode::semNone;
    }
}

TSTLEdgeMode TfrmSTLExportOptions::GetBottomEdgeMode() const {
    switch (cmbEdgeBottomMode->currentIndex()) {
    case 1: return TSTLEdgeMode::semChamfer;
    case 2: return TSTLEdgeMode::semFillet;
    default: return TSTLEdgeMode::semNone;
    }
}

// Until the first showing has built the mode switch there is no radio button to ask, and the
// dialog counts as being in pattern mode.
bool TfrmSTLExportOptions::isJigMode() const { return rbModeJig && rbModeJig->isChecked(); }

// ============================================================ show and close

void TfrmSTLExportOptions::FormShow() {
    // 1.
    FInitialFrameDone = false;
    FNoClosedShapes = false;
    FRefusalShown = false;
    FOpenLeftOutShown = false;
    ResetOpenShapeWarning();
    {
        // Everything in this block changes controls. With the flag raised their handlers do not
        // rebuild, so the showing costs one model build, made by ApplyExportMode below, instead of
        // one for each loaded value.
        TFlagGuard filling(FFillingControls);
        // 2., 3.
        BuildJigModeControls();
        // The boxes are connected at each showing and get their millimetre decimals back. This has
        // to come before the settings are loaded, because setPatternLength then chooses the
        // decimals and range for the current unit.
        for (TNumberBox* box : {nbThickness, nbEdgeTopSize, nbEdgeBottomSize, nbFilletSteps, nbStitchDiameter,
                                nbDiamondL, nbDiamondW, nbEuropeanL, nbEuropeanW, nbFlatL, nbFlatW, nbEngraveDepth})
            SetupNumberBox(box, [this] { OptionChange(); });
        nbFilletSteps->setDecimals(0);
        // 4.
        LoadSTLExportSettings();
        ApplyTranslations();
        // Needed as a call of its own: a radio button emits toggled when its state changes, so a
        // file that says "round", which is already checked, would leave the sizes group enabled.
        UpdateStitchSizesEnabled();
        // 5.
        SetupPreview3D();
        ColorStrip1->setColor(cbColor->color());
    }
    // Has to follow SetupPreview3D, since ApplyMaterial does nothing before the preview exists.
    ApplyMaterial();
    // Sizes first, so the readout names the view's real size.
    if (layout()) layout()->activate();
    // 6.
    ApplyExportMode();
    // 7. Nothing to show: say so once the dialog is on screen, then close it.
    if (FNoClosedShapes) {
        // This code runs inside the show event, before the dialog is painted. The zero timer puts
        // the message off until the event loop runs again, and is dropped if the dialog is
        // destroyed first. The test for visibility covers a dialog closed in the meantime. Later
        // rebuilds that find no closed shape just set the status text, because FNoClosedShapes is
        // looked at here alone.
        QTimer::singleShot(0, this, [this] {
            if (!isVisible()) return;
            if (FDialogs.ShowMessage) FDialogs.ShowMessage(TranslateKey(QStringLiteral("stl_msg_no_closed_shapes")));
            reject();
        });
    }
}

void TfrmSTLExportOptions::FormClose() { SaveSTLExportSettings(); }

// Gives a box its format and at most one change handler. An empty handler is allowed and leaves
// the box unconnected, as jigBox wants it.
void TfrmSTLExportOptions::SetupNumberBox(TNumberBox* box, std::function<void()> handler) {
    box->setDecimals(box->property(kMmDecimalsProperty).toInt());
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setHorzIncrement(0.0f);
    // The preview follows every keystroke.
    box->setKeyboardTracking(true);
    // FormShow calls this again at each showing. Without dropping the earlier connection, one edit
    // would rebuild the model twice from the second showing on, three times from the third, and so
    // on.
    if (FBoxConnections.contains(box)) disconnect(FBoxConnections.take(box));
    if (handler)
        FBoxConnections.insert(box, connect(box, &QDoubleSpinBox::valueChanged, this, [handler] { handler(); }));
}

void TfrmSTLExportOptions::BuildJigModeControls() {
    // The dialog can be shown several times, but these controls are built and connected once.
    // FTplUIBuilt also tells gatherSettings, applySettings and BuildTemplateSettings whether the
    // jig controls may be read.
    if (FTplUIBuilt) return;
    FTplUIBuilt = true;

    // 1., 2. The mode group above the stack.
    FTplToggleGroup = makeGroup(FLeftColumn, "FTplToggleGroup", QStringLiteral("Mode"));
    FTplToggleGroup->setFixedHeight(50);
    rbModePattern = makeRadio(FTplToggleGroup, "rbModePattern", QStringLiteral("3D Pattern"));
    // This group has no layout: its height is fixed at 50 and the two buttons are placed by hand,
    // so a longer caption has to fit the widths given here.
    rbModePattern->setGeometry(10, 20, 200, 22);
    rbModeJig = makeRadio(FTplToggleGroup, "rbModeJig", QStringLiteral("Positioning Jig"));
    rbModeJig->setGeometry(220, 20, 240, 22);
    FModeGroup = new QButtonGroup(FTplToggleGroup);
    FModeGroup->setObjectName(QStringLiteral("STLExportMode"));
    FModeGroup->addButton(rbModePattern);
    FModeGroup->addButton(rbModeJig);
    rbModePattern->setChecked(true);
    // The cast holds because buildForm gave the left column a QVBoxLayout; replacing that layout
    // type means changing this line too.
    auto* left = static_cast<QVBoxLayout*>(FLeftColumn->layout());
    auto* toggleRow = new QHBoxLayout;
    toggleRow->setContentsMargins(10, 6, 10, 6);
    toggleRow->addWidget(FTplToggleGroup);
    left->insertLayout(0, toggleRow);
    FTplToggleGroup->setVisible(true);  // the dialog may be on screen already

    // 3., 4. The jig groups. Grids rather than fixed places, so that longer
    // translations push the columns apart instead of being cut off.
    QWidget* stackHost = FOptionStack->parentWidget();
    // Jig boxes hold millimetres whatever the unit mode is, so they skip setPatternLength and are
    // read with value(). They connect their own handler because JigOptionChange wants to know the
    // sender, and they do so after the start value is set, so that value sends no signal to it.
    auto jigBox = [this](QWidget* parent, const char* name, double min, double max, double value) {
        TNumberBox* box = makeBox(parent, name, min, max, value);
        SetupNumberBox(box, nullptr);
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box] { JigOptionChange(box); });
        return box;
    };
    auto jigRadio = [this](QWidget* parent, const char* name, const QString& text) {
        QRadioButton* r = makeRadio(parent, name, text);
        connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
            if (on) JigOptionChange(r);
        });
        return r;
    };
    auto jigCheck = [this](QWidget* parent, const char* name, const QString& text) {
        QCheckBox* c = makeCheck(parent, name, text);
        connect(c, &QCheckBox::toggled, this, [this, c] { JigOptionChange(c); });
        return c;
    };

    gbTplOuter = makeGroup(stackHost, "gbTplOuter", QStringLiteral("Outer Shape"));
    {
        auto* grid = new QGridLayout(gbTplOuter);
        rbTplOuterRectMargin = jigRadio(gbTplOuter, "rbTplOuterRectMargin", QStringLiteral("Rectangle (BBox + margin)"));
        rbTplOuterRectExplicit =
            jigRadio(gbTplOuter, "rbTplOuterRectExplicit", QStringLiteral("Rectangle (W \u00D7 H specified)"));
        rbTplOuterPattern = jigRadio(gbTplOuter, "rbTplOuterPattern", QStringLiteral("Pattern offset"));
        auto* outerGroup = new QButtonGroup(gbTplOuter);
        for (QRadioButton* r : {rbTplOuterRectMargin, rbTplOuterRectExplicit, rbTplOuterPattern})
            outerGroup->addButton(r);
        // The button is already connected, so this does call JigOptionChange; it returns at once
        // because FormShow holds FFillingControls while the controls are built.
        rbTplOuterRectMargin->setChecked(true);
        lblTplOuterMargin = makeLabel(gbTplOuter, "lblTplOuterMargin", QStringLiteral("Margin/Offset (mm):"));
        nbTplOuterMargin = jigBox(gbTplOuter, "nbTplOuterMargin", 0.1, 100, 5);
        lblTplOuterW = makeLabel(gbTplOuter, "lblTplOuterW", QStringLiteral("Width (mm):"));
        nbTplOuterW = jigBox(gbTplOuter, "nbTplOuterW", 1, 1000, 100);
        lblTplOuterH = makeLabel(gbTplOuter, "lblTplOuterH", QStringLiteral("Height (mm):"));
        nbTplOuterH = jigBox(gbTplOuter, "nbTplOuterH", 1, 1000, 100);
        lblTplOuterR = makeLabel(gbTplOuter, "lblTplOuterR", QStringLiteral("Corner R (mm):"));
        nbTplOuterR = jigBox(gbTplOuter, "nbTplOuterR", 0, 500, 0);
        lblTplOuterWarn = makeLabel(gbTplOuter, "lblTplOuterWarn",
                                    QStringLiteral("Note: With Pattern offset mode, choose a margin that does not "
                                                   "match a concave depth in the pattern, otherwise thin burrs may "
                                                   "appear."));
        lblTplOuterWarn->setWordWrap(true);
        lblTplOuterWarn->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lblTplOuterWarn->setMinimumHeight(56);
        lblTplOuterWarn->setStyleSheet(QStringLiteral("color: #FF8C00;"));  // dark orange
        grid->addWidget(rbTplOuterRectMargin, 0, 0);
        grid->addWidget(rbTplOuterRectExplicit, 1, 0);
        grid->addWidget(rbTplOuterPattern, 2, 0);
        const std::pair<QLabel*, TNumberBox*> rows[] = {{lblTplOuterMargin, nbTplOuterMargin},
                                                        {lblTplOuterW, nbTplOuterW},
                                                        {lblTplOuterH, nbTplOuterH},
                                                        {lblTplOuterR, nbTplOuterR}};
        // The first three lines share their rows with the outer-shape buttons in column 0; the
        // corner radius has row 3 to itself, and the warning spans all three columns below.
        for (int i = 0; i < 4; ++i) {
            grid->addWidget(rows[i].first, i, 1);
            grid->addWidget(rows[i].second, i, 2);
        }
        grid->addWidget(lblTplOuterWarn, 4, 0, 1, 3);
        grid->setColumnStretch(0, 1);
    }

    gbTplPocket = makeGroup(stackHost, "gbTplPocket", QStringLiteral("Pocket"));
    {
        auto* grid = new QGridLayout(gbTplPocket);
        lblTplTotalHeight = makeLabel(gbTplPocket, "lblTplTotalHeight", QStringLiteral("Total height (mm):"));
        nbTplTotalHeight = jigBox(gbTplPocket, "nbTplTotalHeight", 0.5, 100, 5);
        lblTplPocketGap = makeLabel(gbTplPocket, "lblTplPocketGap", QStringLiteral("Gap (clearance, mm):"));
        nbTplPocketGap = jigBox(gbTplPocket, "nbTplPocketGap", 0, 5, 0.2);
        lblTplPocketDepth =
            makeLabel(gbTplPocket, "lblTplPocketDepth", QStringLiteral("Pocket depth (mm, =height for through):"));
        nbTplPocketDepth = jigBox(gbTplPocket, "nbTplPocketDepth", 0.1, 100, 5);
        chkTplKeepNested = jigCheck(gbTplPocket, "chkTplKeepNested",
                                    QStringLiteral("Keep nested contours as holes (5-yen / donut style)"));
        grid->addWidget(lblTplTotalHeight, 0, 0);
        grid->addWidget(nbTplTotalHeight, 0, 1);
        grid->addWidget(lblTplPocketGap, 1, 0);
        grid->addWidget(nbTplPocketGap, 1, 1);
        grid->addWidget(lblTplPocketDepth, 2, 0);
        grid->addWidget(nbTplPocketDepth, 2, 1);
        grid->addWidget(chkTplKeepNested, 3, 0, 1, 3);
        grid->setColumnStretch(2, 1);
    }

    gbTplFinger = makeGroup(stackHost, "gbTplFinger", QStringLiteral("Finger hole (through bottom slab in blind mode)"));
    {
        auto* grid = new QGridLayout(gbTplFinger);
        chkTplFingerCentroid = jigCheck(gbTplFinger, "chkTplFingerCentroid", QStringLiteral("Place at pocket centroid"));
        chkTplFingerCentroid->setChecked(true);
        lblTplFingerDiameter = makeLabel(gbTplFinger, "lblTplFingerDiameter", QStringLiteral("Diameter (mm):"));
        nbTplFingerDiameter = jigBox(gbTplFinger, "nbTplFingerDiameter", 0, 50, 8);
        grid->addWidget(chkTplFingerCentroid, 0, 0, 1, 3);
        grid->addWidget(lblTplFingerDiameter, 1, 0);
        grid->addWidget(nbTplFingerDiameter, 1, 1);
        grid->setColumnStretch(2, 1);
    }

    // Connected after rbModePattern was checked above, so setting the start mode does not call
    // ApplyExportMode.
    for (QRadioButton* r : {rbModePattern, rbModeJig})
        connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
            if (on) JigOptionChange(r);
        });

    // 3. The stack's order; the jig groups start hidden.
    gbStitch->setFixedHeight(100);
    // Adds all nine groups again, which puts the three jig groups between the stitch sizes and the
    // text engraving. The six that buildForm had already stacked are moved, not duplicated.
    for (QGroupBox* g : {gbThickness, gbEdge, gbStitch, gbStitchSizes, gbTplOuter, gbTplPocket, gbTplFinger,
                         gbTextEngrave, gbMaterialColor})
        AddToOptionStack(g);
    for (QGroupBox* g : {gbTplOuter, gbTplPocket, gbTplFinger}) g->setVisible(false);
}

// Shows the groups of the chosen mode and then builds that mode's model. It is the last step of a
// showing and also what a click on the mode switch leads to.
void TfrmSTLExportOptions::ApplyExportMode() {
    if (!FTplUIBuilt) return;
    // Painting is held back while groups are hidden, moved and shown one after another, so the
    // user sees the finished order and no flicker. It must be switched on again before the
    // rebuild, which updates the status line and the preview.
    setUpdatesEnabled(false);
    const std::vector<QGroupBox*> all = {gbThickness, gbEdge,      gbStitch,      gbStitchSizes,  gbTplOuter,
                                         gbTplPocket, gbTplFinger, gbTextEngrave, gbMaterialColor};
    for (QGroupBox* g : all) g->setVisible(false);
    const std::vector<QGroupBox*> shown =
        isJigMode() ? std::vector<QGroupBox*>{gbTplOuter, gbTplPocket, gbTplFinger, gbTextEngrave, gbMaterialColor}
                    : std::vector<QGroupBox*>{gbThickness, gbEdge, gbStitch, gbStitchSizes, gbTextEngrave,
                                              gbMaterialColor};
    // Takes the visible groups to positions 0, 1, 2 and so on, in the order of the list. The
    // hidden ones end up behind them, where they take no room, and the closing stretch stays last.
    for (size_t i = 0; i < shown.size(); ++i) {
        FOptionStack->removeWidget(shown[i]);
        FOptionStack->insertWidget(int(i), shown[i]);
        shown[i]->setVisible(true);
    }
    setUpdatesEnabled(true);
    // Both modes keep their triangles in the same FCurrentTris, so a switch of mode needs a
    // rebuild; otherwise the save button would write the other mode's model.
    if (isJigMode())
        RebuildJigMesh();
    else
        RebuildPatternMesh();
}

// ============================================================ change dispatch

void TfrmSTLExportOptions::OptionChange() {
    // Handles the controls outside the jig groups. Some of them, such as the engraving side and
    // depth, also feed the jig request, so the mode decides which model is rebuilt.
    if (FFillingControls) return;
    if (isJigMode())
        RebuildJigMesh();
    else
        RebuildPatternMesh();
}

void TfrmSTLExportOptions::JigOptionChange(QObject* Sender) {
    // FInUpdate is tested here too, so that a mode click arriving during a build, for instance
    // while a message box is open, does not rearrange the groups under it.
    if (FInUpdate || FFillingControls) return;
    if (Sender == rbModePattern || Sender == rbModeJig) {
        ApplyExportMode();
        return;
    }
    if (isJigMode()) RebuildJigMesh();
}

// The sizes are greyed out while holes are made round, but their values are still gathered, saved
// and passed to the path preparation.
void TfrmSTLExportOptions::UpdateStitchSizesEnabled() { gbStitchSizes->setEnabled(rbStitchOriginal->isChecked()); }

// The sizes group must follow the radio button even while settings are being loaded, so that call
// stands before the test. The rebuild goes straight to the pattern because these buttons are
// hidden in jig mode.
void TfrmSTLExportOptions::rbStitchRoundChange() {
    UpdateStitchSizesEnabled();
    if (FFillingControls) return;
    RebuildPatternMesh();
}

void TfrmSTLExportOptions::ColorPanel1Click() { ApplyMaterial(); }

void TfrmSTLExportOptions::ApperanceChange() { ApplyMaterial(); }

void TfrmSTLExportOptions::MaterialPresetChange() {
    // Filling the controls from the file must not replace the saved colour by
    // the preset's: the user may have picked another after the preset.
    if (FFillingControls) return;
    // A preset without a colour of its own leaves the user's colour in place; the look is still
    // applied below, because it also depends on the preset's index.
    if (const auto c = MaterialPresetColor(cmbMaterial->currentIndex())) {
        cbColor->setColor(*c);
        ColorStrip1->setColor(*c);
    }
    ApplyMaterial();
}

// ============================================================ translations

void TfrmSTLExportOptions::ApplyTranslations() {
    // Without a table the English captions from the building code stay as they are.
    if (!FMultiLang) return;
    TFlagGuard filling(FFillingControls);
    // Clearing a combo box sets its index to -1 and adding the first item makes it 0, so the index
    // is remembered and put back. The signals are blocked so that these passing values do not
    // reach the handlers; an index of -1 is restored as well.
    auto replaceItems = [this](QComboBox* combo, std::initializer_list<const char*> keys) {
        const int index = combo->currentIndex();
        const QSignalBlocker block(combo);
        combo->clear();
        for (const char* key : keys) combo->addItem(TranslateKey(QString::fromLatin1(key)));
        combo->setCurrentIndex(index);
    };
    replaceItems(cmbEdgeTopMode, {"edge_none", "edge_chamfer", "edge_fillet"});
    replaceItems(cmbEdgeBottomMode, {"edge_none", "edge_chamfer", "edge_fillet"});
    replaceItems(cmbMaterial, {"mat_leather_brown", "mat_leather_black", "mat_acrylic_glossy", "mat_acrylic_clear",
                               "mat_metal", "mat_matte"});
    if (!FTplUIBuilt) return;
    const std::pair<const char*, QWidget*> captions[] = {
        {"jig_mode_group", FTplToggleGroup},
        {"jig_mode_pattern", rbModePattern},
        {"jig_mode_jig", rbModeJig},
        {"jig_outer_group", gbTplOuter},
        {"jig_outer_rectmargin", rbTplOuterRectMargin},
        {"jig_outer_rectexplicit", rbTplOuterRectExplicit},
        {"jig_outer_pattern", rbTplOuterPattern},
        {"jig_outer_warn", lblTplOuterWarn},
        {"jig_outer_margin", lblTplOuterMargin},
        {"jig_outer_w", lblTplOuterW},
        {"jig_outer_h", lblTplOuterH},
        {"jig_outer_r", lblTplOuterR},
        {"jig_pocket_group", gbTplPocket},
        {"jig_total_height", lblTplTotalHeight},
        {"jig_pocket_gap", lblTplPocketGap},
        {"jig_pocket_depth", lblTplPocketDepth},
        {"jig_keep_nested", chkTplKeepNested},
        {"jig_finger_group", gbTplFinger},
        {"jig_finger_centroid", chkTplFingerCentroid},
        {"jig_finger_diameter", lblTplFingerDiameter},
    };
    for (const auto& [key, control] : captions) {
        QString text = TranslateKey(QString::fromLatin1(key));
        // A key without a translation keeps the English caption instead of blanking the control.
        if (text.isEmpty()) continue;
        // The warning wraps to the group's width; breaks meant for one font would cut it up.
        if (control == lblTplOuterWarn) text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        setControlText(control, text);
    }
}

// ============================================================ settings file

QString TfrmSTLExportOptions::GetSTLExportIniPath() const { return ::GetSTLExportIniPath(); }

// The boxes whose values follow the unit mode. nbFilletSteps is missing because it is a count, and
// the jig boxes because they stay in millimetres.
QList<TNumberBox*> TfrmSTLExportOptions::patternLengthBoxes() const {
    return {nbThickness, nbEdgeTopSize, nbEdgeBottomSize, nbStitchDiameter, nbDiamondL, nbDiamondW,
            nbEuropeanL, nbEuropeanW,   nbFlatL,          nbFlatW,          nbEngraveDepth};
}

// In inch mode the box shows inches, with its millimetre range converted and
// more decimals; the file and the model always hold millimetres.
void TfrmSTLExportOptions::setPatternLength(TNumberBox* box, double mm) {
    const bool inch = FUnitMode == umIN;
    const double k = inch ? 1.0 / kMmPerInch : 1.0;
    const int mmDecimals = box->property(kMmDecimalsProperty).toInt();
    // The decimals have to be set before the range and value, which the box rounds to them.
    // Thickness in inches: one decimal becomes four, the range 0.1 to 50 mm becomes 0.0039 to
    // 1.9685 and 2.5 mm shows as 0.0984. With one decimal the lower limit would round to 0.0.
    box->setDecimals(inch ? mmDecimals + 3 : mmDecimals);
    box->setRange(box->property(kMinMmProperty).toDouble() * k, box->property(kMaxMmProperty).toDouble() * k);
    box->setValue(mm * k);
    // Read back unedited, the box gives these millimetres, not its rounding.
    box->rememberLengthMm(mm, inch);
}

// The pattern boxes must be read through this and not with value(), which gives inches in inch
// mode.
double TfrmSTLExportOptions::patternLengthMm(const TNumberBox* box) const { return readLengthMm(box, FUnitMode == umIN); }

void TfrmSTLExportOptions::setComboIndex(QComboBox* combo, int index) {
    // A stored index the list does not have selects nothing: with three edge modes, 3 becomes -1
    // and is then read as no edge processing.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// The counterpart of applySettings: the number codes for the engraving side and outer shape must
// match on both sides, or a stored choice comes back as another one. Lengths leave here in
// millimetres.
TSTLExportSettings TfrmSTLExportOptions::gatherSettings() const {
    TSTLExportSettings s;
    s.Thickness = patternLengthMm(nbThickness);
    s.EdgeTopMode = cmbEdgeTopMode->currentIndex();
    s.EdgeTopSize = patternLengthMm(nbEdgeTopSize);
    s.EdgeBottomMode = cmbEdgeBottomMode->currentIndex();
    s.EdgeBottomSize = patternLengthMm(nbEdgeBottomSize);
    s.FilletSteps = int(rounding::roundTiesToEven(nbFilletSteps->value()));
    s.StitchAsRound = rbStitchRound->isChecked();
    s.StitchDiameter = patternLengthMm(nbStitchDiameter);
    s.DiamondL = patternLengthMm(nbDiamondL);
    s.DiamondW = patternLengthMm(nbDiamondW);
    s.EuropeanL = patternLengthMm(nbEuropeanL);
    s.EuropeanW = patternLengthMm(nbEuropeanW);
    s.FlatL = patternLengthMm(nbFlatL);
    s.FlatW = patternLengthMm(nbFlatW);
    s.Color = cbColor->color();
    s.MaterialPreset = cmbMaterial->currentIndex();
    // 1 is the top face, 2 the bottom face and 0 both for "no engrave" and for no button checked.
    s.EngraveSide = rbEngraveTop->isChecked() ? 1 : rbEngraveBottom->isChecked() ? 2 : 0;
    s.MultiColorPrint = chkMultiColor->isChecked();
    s.EngraveDepth = patternLengthMm(nbEngraveDepth);
    // If the dialog was never shown there are no jig controls to read, and the jig fields keep the
    // defaults of the record.
    if (FTplUIBuilt) {
        s.TemplateMode = rbModeJig->isChecked();
        s.OuterMode = rbTplOuterRectMargin->isChecked() ? 0 : rbTplOuterRectExplicit->isChecked() ? 1 : 2;
        s.OuterMargin = nbTplOuterMargin->value();
        s.OuterWidth = nbTplOuterW->value();
        s.OuterHeight = nbTplOuterH->value();
        s.OuterCornerR = nbTplOuterR->value();
        s.TotalHeight = nbTplTotalHeight->value();
        s.PocketGap = nbTplPocketGap->value();
        s.PocketDepth = nbTplPocketDepth->value();
        s.FingerAtCentroid = chkTplFingerCentroid->isChecked();
        s.FingerDiameter = nbTplFingerDiameter->value();
        s.KeepNestedContours = chkTplKeepNested->isChecked();
    }
    return s;
}

// Fills the controls from a record. The caller has to hold FFillingControls, as
// LoadSTLExportSettings does; otherwise each value that changes would rebuild the model from a
// half-filled form.
void TfrmSTLExportOptions::applySettings(const TSTLExportSettings& s) {
    setPatternLength(nbThickness, s.Thickness);
    setComboIndex(cmbEdgeTopMode, s.EdgeTopMode);
    setPatternLength(nbEdgeTopSize, s.EdgeTopSize);
    setComboIndex(cmbEdgeBottomMode, s.EdgeBottomMode);
    setPatternLength(nbEdgeBottomSize, s.EdgeBottomSize);
    nbFilletSteps->setValue(s.FilletSteps);
    // Both buttons are set because the checked button of an exclusive pair cannot be switched off
    // with setChecked(false). When the original shape is wanted, this line therefore changes
    // nothing, and the next one checks the other button and releases this one.
    rbStitchRound->setChecked(s.StitchAsRound);
    rbStitchOriginal->setChecked(!s.StitchAsRound);
    setPatternLength(nbStitchDiameter, s.StitchDiameter);
    setPatternLength(nbDiamondL, s.DiamondL);
    setPatternLength(nbDiamondW, s.DiamondW);
    setPatternLength(nbEuropeanL, s.EuropeanL);
    setPatternLength(nbEuropeanW, s.EuropeanW);
    setPatternLength(nbFlatL, s.FlatL);
    setPatternLength(nbFlatW, s.FlatW);
    cbColor->setColor(s.Color);
    setComboIndex(cmbMaterial, s.MaterialPreset);
    (s.EngraveSide == 1 ? rbEngraveTop : s.EngraveSide == 2 ? rbEngraveBottom : rbEngraveNone)->setChecked(true);
    chkMultiColor->setChecked(s.MultiColorPrint);
    setPatternLength(nbEngraveDepth, s.EngraveDepth);
    if (FTplUIBuilt) {
        (s.TemplateMode ? rbModeJig : rbModePattern)->setChecked(true);
        (s.OuterMode == 1 ? rbTplOuterRectExplicit : s.OuterMode == 2 ? rbTplOuterPattern : rbTplOuterRectMargin)
            ->setChecked(true);
        nbTplOuterMargin->setValue(s.OuterMargin);
        nbTplOuterW->setValue(s.OuterWidth);
        nbTplOuterH->setValue(s.OuterHeight);
        nbTplOuterR->setValue(s.OuterCornerR);
        nbTplTotalHeight->setValue(s.TotalHeight);
        nbTplPocketGap->setValue(s.PocketGap);
        nbTplPocketDepth->setValue(s.PocketDepth);
        chkTplFingerCentroid->setChecked(s.FingerAtCentroid);
        nbTplFingerDiameter->setValue(s.FingerDiameter);
        chkTplKeepNested->setChecked(s.KeepNestedContours);
    }
}

void TfrmSTLExportOptions::LoadSTLExportSettings() {
    TFlagGuard filling(FFillingControls);
    TUserFileReport report;
    // The settings are applied even when the report names a problem; the message below tells the
    // user, and the dialog goes on with what was loaded.
    applySettings(loadSharedSTLExportSettings(GetSTLExportIniPath(), FTplUIBuilt, FSettingsFile, &report));
    if (!report.ok() && FDialogs.ShowMessage) {
        static const TMultiLang builtIn;
        FDialogs.ShowMessage(userFileProblemText(report, FMultiLang ? *FMultiLang : builtIn, FLangID));
    }
}

void TfrmSTLExportOptions::SaveSTLExportSettings() {
    QString error;
    // A failed write is reported but stops nothing: when it happens while the dialog is closing,
    // the dialog still closes.
    if (!saveSharedSTLExportSettings(GetSTLExportIniPath(), gatherSettings(), FTplUIBuilt, FSettingsFile, &error) &&
        FDialogs.ShowMessage) {
        static const TMultiLang builtIn;
        FDialogs.ShowMessage(
            userFileNotSavedText(GetSTLExportIniPath(), error, FMultiLang ? *FMultiLang : builtIn, FLangID));
    }
}

// ============================================================ records from the controls

TSTLPathPrepOptions TfrmSTLExportOptions::BuildPathPrepOptions() const {
    // Starting from the defaults gives a value to the fields that this dialog has no control for.
    TSTLPathPrepOptions o = TSTLPathPrepOptions::Default();
    o.ReplaceStitchHoleWithCircle = rbStitchRound->isChecked();
    o.StitchDiameter = float(patternLengthMm(nbStitchDiameter));
    o.DiamondLength = float(patternLengthMm(nbDiamondL));
    o.DiamondWidth = float(patternLengthMm(nbDiamondW));
    o.EuropeanLength = float(patternLengthMm(nbEuropeanL));
    o.EuropeanWidth = float(patternLengthMm(nbEuropeanW));
    o.FlatLength = float(patternLengthMm(nbFlatL));
    o.FlatWidth = float(patternLengthMm(nbFlatW));
    // With no side chosen the depth is passed as 0, whatever number the greyless depth box still
    // shows.
    o.TextDepth = engraveSide() != TSTLEngraveSide::None ? float(patternLengthMm(nbEngraveDepth)) : 0.0f;
    return o;
}

TExtrudeSettings TfrmSTLExportOptions::BuildExtrudeSettings() const {
    TExtrudeSettings s = TExtrudeSettings::Default();
    s.Height = patternLengthMm(nbThickness);
    s.RemoveTinyTriangles = false;
    s.MinTriangleArea = 1e-8;
    s.FilletSteps = int32_t(rounding::roundTiesToEven(nbFilletSteps->value()));
    // All four sizes start at zero, so a face gets a chamfer or a fillet but not both, and a face
    // set to "None" gets neither.
    s.TopChamfer = s.BottomChamfer = s.TopFillet = s.BottomFillet = 0.0;
    // The dialog's top face is the solid's face at z = 0, the one the preview looks at.
    const double top = patternLengthMm(nbEdgeTopSize);
    switch (GetTopEdgeMode()) {
    case TSTLEdgeMode::semChamfer: s.BottomChamfer = top; break;
    case TSTLEdgeMode::semFillet: s.BottomFillet = top; break;
    case TSTLEdgeMode::semNone: break;
    }
    const double bottom = patternLengthMm(nbEdgeBottomSize);
    switch (GetBottomEdgeMode()) {
    case TSTLEdgeMode::semChamfer: s.TopChamfer = bottom; break;
    case TSTLEdgeMode::semFillet: s.TopFillet = bottom; break;
    case TSTLEdgeMode::semNone: break;
    }
    return s;
}

TSTLTemplateSettings TfrmSTLExportOptions::BuildTemplateSettings() const {
    TSTLTemplateSettings t = TSTLTemplateSettings::Default();
    if (!FTplUIBuilt) {
        t.FlipZForPreview = true;
        return t;
    }
    // If neither rectangle button is checked the pattern offset is taken, the same order of tests
    // as in gatherSettings.
    t.OuterMode = rbTplOuterRectMargin->isChecked()     ? TSTLTemplateOuterMode::omRectMargin
                  : rbTplOuterRectExplicit->isChecked() ? TSTLTemplateOuterMode::omRectExplicit
                                                        : TSTLTemplateOuterMode::omPatternOffset;
    // Read with value() and not patternLengthMm, since the jig boxes hold millimetres in inch mode
    // too.
    t.OuterMargin = nbTplOuterMargin->value();
    t.OuterWidth = nbTplOuterW->value();
    t.OuterHeight = nbTplOuterH->value();
    t.OuterCornerRadius = nbTplOuterR->value();
    t.PocketGap = nbTplPocketGap->value();
    t.TotalHeight = nbTplTotalHeight->value();
    t.PocketDepth = nbTplPocketDepth->value();
    t.FingerHoleAtCentroid = chkTplFingerCentroid->isChecked();
    t.CentroidFingerDiameter = nbTplFingerDiameter->value();
    t.KeepNestedContours = chkTplKeepNested->isChecked();
    t.FlipZForPreview = true;
    return t;
}

TSTLEngraveSide TfrmSTLExportOptions::engraveSide() const {
    if (rbEngraveTop->isChecked()) return TSTLEngraveSide::Top;
    if (rbEngraveBottom->isChecked()) return TSTLEngraveSide::Bottom;
    return TSTLEngraveSide::None;
}

TSTLTempShapeStyle TfrmSTLExportOptions::tempShapeStyle() const {
    return {FPaletteIndex, FColor, FThickness, FDash, FNewID};
}

// ============================================================ rebuilds

void TfrmSTLExportOptions::showStatus(const QString& text) { lblStatus->setText(text); }

// Builds the 3-D pattern from the selection and the current options and shows it. takeModel
// decides whether there is something to go on with; after that one message at most stays in the
// status line, or the usual readout if there is none.
void TfrmSTLExportOptions::RebuildPatternMesh() {
    // A message box shown from inside a rebuild runs its own event loop, through which another
    // change could arrive; FInUpdate turns that second rebuild away.
    if (FInUpdate || !FHasSelection) return;
    SetupPreview3D();
    TFlagGuard inUpdate(FInUpdate);
    TBusyCursor busy;
    // Cleared before the build, so that a refused model leaves no triangles of the previous one to
    // be saved: both save methods stop when FCurrentTris is empty.
    FCurrentTris.clear();
    FTextTris.clear();

    TSTLPatternRequest request;
    request.Prep = BuildPathPrepOptions();
    request.Extrude = BuildExtrudeSettings();
    request.Engrave = engraveSide();
    request.MultiColor = chkMultiColor->isChecked();
    request.EngraveDepth = patternLengthMm(nbEngraveDepth);
    TSTLModel model = BuildPatternModel(FSelList, FGroups, request, tempShapeStyle(), FShiftProc);

    if (!takeModel(model)) return;
    const bool skipped = model.SkippedRegions > 0;
    if (skipped)
        showStatus(FMultiLang ? formatPlural(*FMultiLang, FLangID, QStringLiteral("stl_msg_skipped_regions"),
                                             model.SkippedRegions, {model.SkippedRegions})
                              : QString());
    // Skipped regions come first: when there are some, the open shapes are not reported, so the
    // second message does not replace the first in the status line.
    const bool leftOut = !skipped && reportOpenLeftOut(model);
    showModelOrStatus(skipped || leftOut);
}

// Takes the same steps as RebuildPatternMesh with the jig's settings. The stitch diameter and
// engraving options come from the controls outside the jig groups, even where their group is
// hidden in this mode.
void TfrmSTLExportOptions::RebuildJigMesh() {
    if (FInUpdate || !FHasSelection) return;
    SetupPreview3D();
    TFlagGuard inUpdate(FInUpdate);
    TBusyCursor busy;
    FCurrentTris.clear();
    FTextTris.clear();

    TSTLJigRequest request;
    request.Prep = BuildPathPrepOptions();
    request.Template = BuildTemplateSettings();
    request.StitchDiameter = patternLengthMm(nbStitchDiameter);
    request.Engrave = engraveSide();
    request.MultiColor = chkMultiColor->isChecked();
    request.EngraveDepth = patternLengthMm(nbEngraveDepth);
    TSTLModel model = BuildJigModel(FSelList, FGroups, request, tempShapeStyle(), FShiftProc);

    if (!takeModel(model)) return;
    // No crossing, no error and still no triangles: this gets its own message, since takeModel
    // lets an empty result pass.
    if (FCurrentTris.empty()) {
        showStatus(TranslateKey(QStringLiteral("stl_msg_template_failed")));
        return;
    }
    showModelOrStatus(reportOpenLeftOut(model));
}

// Reports open shapes that did not go into the model and returns true when it has set the status
// line, so the caller can keep the readout from overwriting it. The text names the count and the
// place of the first shape: three shapes, the first at (12.5, 40), give the values 3, 12.5 and 40.
bool TfrmSTLExportOptions::reportOpenLeftOut(const TSTLModel& model) {
    FOpenLeftOutText.clear();
    if (model.IgnoredOpenCount <= 0) return false;
    // Without a recorded place the coordinates come out as 0, 0.
    const TPointF at = model.IgnoredOpenAt.empty() ? TPointF() : model.IgnoredOpenAt.front();
    FOpenLeftOutText = formatPlural(FMultiLang ? *FMultiLang : builtinTexts(),
                                    FMultiLang ? FLangID : QStringLiteral("en"),
                                    QStringLiteral("stl_msg_open_left_out"), model.IgnoredOpenCount,
                                    {model.IgnoredOpenCount, double(at.X), double(at.Y)});
    showStatus(FOpenLeftOutText);
    if (!FOpenLeftOutShown && FDialogs.ShowMessage) {
        // Raised before the message is shown, so the box comes up once per showing while the
        // status line repeats the text after each rebuild.
        FOpenLeftOutShown = true;
        FDialogs.ShowMessage(FOpenLeftOutText);
    }
    return true;
}

// Moves the triangles out of the model and sorts out the cases that end a rebuild. A false result
// means the status line already says why and the caller has nothing more to show. Crossing
// outlines and missing closed shapes return before the move, so FCurrentTris stays empty as the
// caller left it. The model's counts are not moved and can still be read afterwards.
bool TfrmSTLExportOptions::takeModel(TSTLModel& model) {
    // An old refusal must not outlive its model, since SavePatternSTL shows this text when there
    // is nothing to save.
    FRefusalText.clear();
    if (model.OutlinesCross) {
        FRefusalText = formatKey(QStringLiteral("stl_msg_outlines_cross"),
                                 QStringLiteral("No 3D pattern: outlines cross each other near x %.1f, y %.1f mm. "
                                                "Select outlines that do not cross; holes on a stitch line are cut "
                                                "out of the body."),
                                 {double(model.CrossingPoint.X), double(model.CrossingPoint.Y)});
        showStatus(FRefusalText);
        if (!FRefusalShown && FDialogs.ShowMessage) {
            FRefusalShown = true;
            FDialogs.ShowMessage(FRefusalText);
        }
        return false;
    }
    if (model.NoClosedShapes) {
        showStatus(TranslateKey(QStringLiteral("stl_msg_no_closed_shapes")));
        // FormShow reads this after the first rebuild to close a dialog that has nothing to
        // export.
        FNoClosedShapes = true;
        return false;
    }
    FCurrentTris = std::move(model.Tris);
    FTextTris = std::move(model.TextTris);
    if (!model.Error.isEmpty()) {
        showStatus(TranslateKey(QStringLiteral("stl_msg_preview_failed_prefix")) + model.Error);
        return false;
    }
    if (!FCurrentTris.empty() && !model.Solid.isSolid()) {
        // Shown, so the user sees what is wrong; saving refuses it.
        FRefusalText = notSolidText(model.Solid);
        showModelOrStatus(true);
        // Comes after the drawing because a failure there writes its own message, which the
        // refusal should replace.
        showStatus(FRefusalText);
        return false;
    }
    return true;
}

// The same text serves the preview and a refused save, so the user reads the same three counts in
// both places.
QString TfrmSTLExportOptions::notSolidText(const TSTLSolidReport& report) const {
    return formatCounts(FMultiLang ? *FMultiLang : builtinTexts(), FMultiLang ? FLangID : QStringLiteral("en"),
                        QStringLiteral("stl_msg_not_solid"),
                        {{QStringLiteral("stl_msg_not_solid_open_edges"), std::int64_t(report.OpenEdges)},
                         {QStringLiteral("stl_msg_not_solid_shared_edges"), std::int64_t(report.OverusedEdges)},
                         {QStringLiteral("stl_msg_not_solid_inward_parts"), std::int64_t(report.InvertedShells)}});
}

QString TfrmSTLExportOptions::formatKey(const QString& key, const QString& english,
                                        const std::vector<TTextArg>& args) const {
    if (FMultiLang) {
        const QString text = FMultiLang->formatTranslation(FLangID, key, args);
        // An empty text or the key itself counts as "not translated", and the English sentence is
        // used. Both get the same arguments, so a translation has to keep their order and kind.
        if (!text.isEmpty() && text != key) return text;
    }
    return formatText(english, args);
}

void TfrmSTLExportOptions::showModelOrStatus(bool keepStatus) {
    // Turns a failure while meshes are prepared into a status message. Rebuilds are started from
    // Qt signal handlers, and an exception must not travel through Qt's event loop.
    try {
        showModel(keepStatus);
    } catch (const std::exception& e) {
        showStatus(TranslateKey(QStringLiteral("stl_msg_preview_failed_prefix")) + QString::fromUtf8(e.what()));
    }
}

void TfrmSTLExportOptions::showModel(bool keepStatus) {
    // The first mesh of a showing is built once just to get its bounding box, and the camera is
    // fitted to that box before the meshes below use the camera's scene scale. Later rebuilds skip
    // this, so the user's rotation and zoom survive a change of options.
    if (!FInitialFrameDone) {
        TPreviewMeshData unscaled;
        BuildPreviewMeshWithBBox(&FCurrentTris, unscaled, FBBox, 0.0f, 1.0f);
        FitCameraToModel();
        FInitialFrameDone = true;
    }
    if (!FTextTris.empty()) {
        // The text triangles are taken to be the last ones in FCurrentTris: with 1200 in all and
        // 200 of text, the first 1000 are drawn as the body and the text gets its own mesh. The
        // min() keeps the unsigned subtraction from wrapping round if there were more text than
        // total triangles; the body is then empty.
        const size_t baseCount = FCurrentTris.size() - std::min(FCurrentTris.size(), FTextTris.size());
        ShowMeshTriangles(TTriangleList(FCurrentTris.begin(), FCurrentTris.begin() + long(baseCount)));
        BuildPreviewMesh(&FTextTris, FTextMesh, FBBox, FCamera.FSceneScale, 1.0f);
        FTextMeshVisible = true;
    } else {
        ShowMeshTriangles(FCurrentTris);
        FTextMesh.clear();
        FTextMeshVisible = false;
    }
    // ShowMeshTriangles has already handed over the meshes, but before the text mesh and its
    // visibility were settled, so they are handed over again.
    pushMeshesToView();
    ApplyMaterial();
    if (!keepStatus) UpdateStatusReadout();
}

// ============================================================ saving

bool TfrmSTLExportOptions::saveModel(TSTLWriteKind kind, const QString& proposedName) {
    const QString fileName = FDialogs.AskSaveFileName ? FDialogs.AskSaveFileName(proposedName) : QString();
    if (fileName.isEmpty()) return false;
    TSTLModel model;
    model.Tris = FCurrentTris;
    model.TextTris = FTextTris;
    // A separate text file is announced when the option is on and there is text; without text
    // triangles the message below would name a second file for nothing.
    const bool multiColor = chkMultiColor->isChecked() && !FTextTris.empty();
    try {
        SaveSTLModel(fileName, model, chkMultiColor->isChecked(), kind);
    } catch (const TSTLNotSolidError& e) {
        // Nothing was written: the writer checks every file first.
        if (FDialogs.ShowMessage) FDialogs.ShowMessage(notSolidText(e.report()));
        return false;
    } catch (const std::exception& e) {
        // The old file stays as it was; the dialog stays open for another try.
        if (FDialogs.ShowMessage) FDialogs.ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    // A saved pattern stores the options at once. Jig options are stored by FormClose, when the
    // dialog closes after the save.
    if (kind == TSTLWriteKind::Pattern) SaveSTLExportSettings();
    if (multiColor && FDialogs.ShowMessage)
        FDialogs.ShowMessage(TranslateKey(QStringLiteral("stl_msg_multicolor_saved")) + QLatin1Char('\n') +
                             QFileInfo(fileName).fileName() + QLatin1Char('\n') +
                             QFileInfo(textSTLFileName(fileName)).fileName());
    return true;
}

// An empty FCurrentTris can mean that the build was refused, so the reason is shown if there is
// one. A model that is not solid does have triangles; it passes this test and is turned down in
// saveModel.
bool TfrmSTLExportOptions::SavePatternSTL() {
    if (FCurrentTris.empty()) {
        if (FDialogs.ShowMessage)
            FDialogs.ShowMessage(!FRefusalText.isEmpty() ? FRefusalText
                                                         : TranslateKey(QStringLiteral("stl_msg_no_mesh_to_save")));
        return false;
    }
    if (!saveModel(TSTLWriteKind::Pattern, QString())) return false;
    // Closes the dialog after a successful save, which through finished also runs FormClose.
    accept();
    return true;
}

bool TfrmSTLExportOptions::SaveJigSTL() {
    if (FCurrentTris.empty()) {
        if (FDialogs.ShowMessage) FDialogs.ShowMessage(TranslateKey(QStringLiteral("stl_msg_no_triangles_to_save")));
        return false;
    }
    if (!saveModel(TSTLWriteKind::Jig, QStringLiteral("template"))) return false;
    accept();
    return true;
}

void TfrmSTLExportOptions::btnOKClick() {
    if (isJigMode())
        SaveJigSTL();
    else
        SavePatternSTL();
}

// ============================================================ 3-D preview

void TfrmSTLExportOptions::SetupPreview3D() {
    // The view and its label are made once. On later showings the camera is not reset here;
    // showModel fits it again, because FormShow has cleared FInitialFrameDone.
    if (FPreviewBuilt) return;
    FPreviewBuilt = true;
    auto* host = static_cast<QVBoxLayout*>(pnlPreviewHost->layout());
    if (TSTLPreviewView::openGLAvailable()) {
        FViewport = new TSTLPreviewView(pnlPreviewHost);
        FViewport->setObjectName(QStringLiteral("FViewport"));
        FViewport->OnMouseDown = [this](TPointF p, bool right) { ViewportMouseDown(p, right); };
        FViewport->OnMouseMove = [this](TPointF p) { ViewportMouseMove(p); };
        FViewport->OnMouseUp = [this] { ViewportMouseUp(); };
        FViewport->OnMouseWheel = [this](double delta) {
            // The view's callback has no way to return this value, so it ends here.
            bool handled = false;
            ViewportMouseWheel(delta, handled);
        };
        host->addWidget(FViewport);
        FViewport->setVisible(true);  // the dialog may be on screen already
    } else {
        // Without OpenGL a label fills the place of the view. FViewport then stays null, which the
        // methods that push meshes, camera and look test for, so the model can still be built and
        // saved.
        FNoViewLabel = new QLabel(pnlPreviewHost);
        FNoViewLabel->setObjectName(QStringLiteral("lblNoPreview"));
        FNoViewLabel->setAlignment(Qt::AlignCenter);
        FNoViewLabel->setWordWrap(true);
        host->addWidget(FNoViewLabel);
        FNoViewLabel->setVisible(true);
    }
    if (FNoViewLabel) {
        const QString text = TranslateKey(QStringLiteral("stl_msg_no_3d_view"));
        FNoViewLabel->setText(text.isEmpty() ? QStringLiteral("The 3-D preview needs OpenGL, which is not available "
                                                              "here. The model is still built and can be saved.")
                                             : text);
    }
    // Start values until showModel fits the camera to the first model.
    FCamera = TPreviewCamera{};
    FCamera.FCameraDistance = 100.0f;
    FCamera.FYaw = 180.0f;
    FCamera.FPitch = -15.0f;
    FCamera.FPanX = FCamera.FPanY = 0.0f;
    FCamera.FFieldOfView = 30.0f;
    FRecessMeshVisible = false;
    FTextMeshVisible = false;
    UpdateCamera();
}

void TfrmSTLExportOptions::UpdateCamera() {
    if (FViewport) FViewport->setCamera(FCamera);
}

void TfrmSTLExportOptions::FitCameraToModel() {
    // Without a valid box there is nothing to aim at, and the camera stays where it is.
    if (!FBBox.Valid) return;
    FCamera.fitToModel(FBBox);
    UpdateCamera();
}

void TfrmSTLExportOptions::ShowMeshTriangles(const TTriangleList& Tris) {
    if (!FPreviewBuilt) return;
    TTriangleList mainTris, recessTris;
    // Recesses are split off into a mesh of their own, so the view can treat them apart from the
    // body. Both meshes are built with the same box and scene scale, which keeps them in place
    // relative to each other.
    SplitRecessTriangles(Tris, mainTris, recessTris);
    BuildPreviewMesh(&mainTris, FMesh, FBBox, FCamera.FSceneScale, 1.0f);
    if (recessTris.empty()) {
        // The old recess mesh is left in memory and just hidden; FRecessMeshVisible decides
        // whether it is drawn.
        FRecessMeshVisible = false;
    } else {
        BuildPreviewMesh(&recessTris, FRecessMesh, FBBox, FCamera.FSceneScale, 1.0f);
        FRecessMeshVisible = true;
    }
    pushMeshesToView();
}

void TfrmSTLExportOptions::pushMeshesToView() {
    // Without a view the meshes are still kept, and the status readout takes its height range from
    // FMesh.
    if (!FViewport) return;
    FViewport->setMesh(TSTLPreviewView::msModel, FMesh);
    FViewport->setMesh(TSTLPreviewView::msRecess, FRecessMesh);
    FViewport->setMesh(TSTLPreviewView::msText, FTextMesh);
    FViewport->setMeshVisible(TSTLPreviewView::msModel, true);
    FViewport->setMeshVisible(TSTLPreviewView::msRecess, FRecessMeshVisible);
    FViewport->setMeshVisible(TSTLPreviewView::msText, FTextMeshVisible);
}

void TfrmSTLExportOptions::ApplyMaterial() {
    // A colour change can arrive before the preview is built; FormShow applies the material once
    // it is there.
    if (!FPreviewBuilt) return;
    FLook = PreviewLookFor(cbColor->color(), cmbMaterial->currentIndex());
    if (FViewport) FViewport->setLook(FLook);
}

void TfrmSTLExportOptions::UpdateStatusReadout() {
    if (!lblStatus || !FPreviewBuilt) return;
    TPreviewReadout r;
    r.Box = FBBox;
    r.SceneScale = FCamera.FSceneScale;
    MeshZRange(FMesh, r.MeshMinZ, r.MeshMaxZ);
    // Without a view the size of the host panel stands in. FormShow activates the layout before
    // the first rebuild so that this size is already the real one.
    const QWidget* view = FViewport ? static_cast<QWidget*>(FViewport) : pnlPreviewHost;
    r.ViewportWidth = float(view->width());
    r.ViewportHeight = float(view->height());
    r.CameraDistance = FCamera.FCameraDistance;
    r.FieldOfView = FCamera.FFieldOfView;
    r.Yaw = FCamera.FYaw;
    r.UsesDesignCamera = false;
    r.CameraIsOwn = true;
    showStatus(FormatPreviewReadout(r));
}

void TfrmSTLExportOptions::ViewportMouseDown(TPointF Position, bool RightButton) {
    FCamera.mouseDown(Position, RightButton);
}

void TfrmSTLExportOptions::ViewportMouseMove(TPointF Position) {
    // A move that does not change the camera, which the camera tells by returning false, costs
    // neither a redraw nor a new readout.
    if (!FCamera.mouseMove(Position)) return;
    UpdateCamera();
    // This replaces whatever message the status line held. A refusal is not lost by it, because
    // FRefusalText keeps the text for a later save.
    UpdateStatusReadout();
}

void TfrmSTLExportOptions::ViewportMouseUp() { FCamera.mouseUp(); }

void TfrmSTLExportOptions::ViewportMouseWheel(double WheelDelta, bool& Handled) {
    FCamera.wheel(WheelDelta);
    UpdateCamera();
    UpdateStatusReadout();
    Handled = true;
}
