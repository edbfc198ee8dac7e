// The export options dialog (see the header).
#include "io/fSVGExportOptions.h"
#include "widgets/fFormParts.h"

#include "settings/MathExpParser.h"
#include "widgets/fNumberBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

// Creates the controls, arranges them, connects the signals and loads the default settings, in
// that order.
TfrmSVGExportOptions::TfrmSVGExportOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSVGExportOptions"));
    setWindowTitle(QStringLiteral("SVG Export Options"));
    setModal(true);

    gbSVG_StitchingHole = named(new QGroupBox(QStringLiteral("Stitching Holes Shape")), "gbSVG_StitchingHole");
    lblSVG_HoleShape = named(new QLabel(QStringLiteral("Stitching hole shape:")), "lblSVG_HoleShape");
    rbHole_AsIs = named(new QRadioButton(QStringLiteral("Export as is")), "rbHole_AsIs");
    rbHole_AsDot = named(new QRadioButton(QStringLiteral("Export as dots")), "rbHole_AsDot");
    lblSVG_Diameter = named(new QLabel(QStringLiteral("Diameter:")), "lblSVG_Diameter");
    // Despite the name the box holds a diameter: loadSettings fills it from dotDiameter and
    // settings hands it to setDotDiameter.
    nbSVGDotRadius = named(new TNumberBox, "nbSVGDotRadius");
    nbSVGDotRadius->setDecimals(2);
    nbSVGDotRadius->setRange(TShapeExportSettings::kMinDotDiameter, TShapeExportSettings::kMaxDotDiameter);
    nbSVGDotRadius->setSingleStep(TShapeExportSettings::kDotDiameterStep);
    nbSVGDotRadius->setVertIncrement(TShapeExportSettings::kDotDiameterStep);
    nbSVGDotRadius->setHorzIncrement(TShapeExportSettings::kDotDiameterStep);
    nbSVGDotRadius->setMinimumWidth(100);
    lblSVG_BladeAsLine = named(new QLabel(QStringLiteral(
                                   "To export a stitching hole as a single line, set the blade width of the "
                                   "pricking iron to 0.")),
                               "lblSVG_BladeAsLine");
    lblSVG_BladeAsLine->setWordWrap(true);

    auto* holeGrid = new QGridLayout(gbSVG_StitchingHole);
    holeGrid->addWidget(lblSVG_HoleShape, 0, 0);
    holeGrid->addWidget(rbHole_AsIs, 0, 1);
    holeGrid->addWidget(rbHole_AsDot, 0, 2);
    holeGrid->addWidget(lblSVG_Diameter, 1, 0);
    holeGrid->addWidget(nbSVGDotRadius, 1, 1);
    holeGrid->addWidget(lblSVG_BladeAsLine, 2, 0, 1, 4);
    // Column 3 holds no control of its own and takes the spare width, which keeps the radio
    // buttons and the number box together at the left.
    holeGrid->setColumnStretch(3, 1);

    gbSVG_Options = named(new QGroupBox(QStringLiteral("Export Options")), "gbSVG_Options");
    chkSVG_Out_Text = named(new QCheckBox(QStringLiteral("Include text shapes to SVG/DXF")), "chkSVG_Out_Text");
    chkSVG_Out_Template =
        named(new QCheckBox(QStringLiteral("Include repository templates to SVG/DXF")), "chkSVG_Out_Template");
    chkSVGOPT_ExportOnlySelected = named(new QCheckBox(QStringLiteral("Export only the selected shapes to SVG/DXF.")),
                                         "chkSVGOPT_ExportOnlySelected");
    chkSVGOPT_DoNotExportHiddenLineType =
        named(new QCheckBox(QStringLiteral("Do not export the shapes with hidden line type(s).")),
              "chkSVGOPT_DoNotExportHiddenLineType");
    chkSVGOPT_DoNotOutputStrokeDash =
        named(new QCheckBox(QStringLiteral("Do not include stroke dash information in SVG export")),
              "chkSVGOPT_DoNotOutputStrokeDash");
    chkDXFExportFlipY =
        named(new QCheckBox(QStringLiteral("Invert Y-Axis when exporting as DXF")), "chkDXFExportFlipY");
    rbDxfR12 = named(new QRadioButton(QStringLiteral("DXF R12")), "rbDxfR12");
    rbDxfR14 = named(new QRadioButton(QStringLiteral("DXF R14")), "rbDxfR14");
    // The dialog state: clear, ticked, ticked at the first use.
    chkSVGOPT_ExportOnlySelected->setChecked(false);
    chkSVGOPT_DoNotExportHiddenLineType->setChecked(true);
    chkSVGOPT_DoNotOutputStrokeDash->setChecked(true);

    auto* releases = new QHBoxLayout;
    releases->addWidget(rbDxfR12);
    releases->addWidget(rbDxfR14);
    releases->addStretch(1);
    auto* options = new QVBoxLayout(gbSVG_Options);
    options->addWidget(chkSVG_Out_Text);
    options->addWidget(chkSVG_Out_Template);
    options->addWidget(chkSVGOPT_ExportOnlySelected);
    options->addWidget(chkSVGOPT_DoNotExportHiddenLineType);
    options->addWidget(chkSVGOPT_DoNotOutputStrokeDash);
    // Placing the row in this layout makes both release buttons children of gbSVG_Options. Qt
    // makes radio buttons with the same parent exclude each other, so this pair stays independent
    // of the hole shape pair in the other group box.
    options->addLayout(releases);
    options->addWidget(chkDXFExportFlipY);

    // "btnCancel" is the text table's key of the Cancel caption.
    btnSVG_Export = named(new QPushButton(QStringLiteral("Export")), "btnSVG_Export");
    btnCancel = named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    btnSVG_Export->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSVG_Export);
    buttons->addWidget(btnCancel);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(12);
    outer->addWidget(gbSVG_StitchingHole);
    outer->addWidget(gbSVG_Options);
    outer->addLayout(buttons);
    setMinimumWidth(440);

    connect(btnSVG_Export, &QPushButton::clicked, this, [this] {
        // An expression still being typed over the box counts.
        if (QLineEdit* overlay = TGlobalEdit::instance().edit(); overlay && isAncestorOf(overlay))
            TGlobalEdit::instance().OnExit(overlay);
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Watching one button is enough: choosing R12 unticks R14, which fires toggled here too.
    connect(rbDxfR14, &QRadioButton::toggled, this, [this] { rbDxfR14Change(); });
    // A click selects the whole number, so that typing replaces it; Return
    // evaluates arithmetic.
    nbSVGDotRadius->OnClick = [this](TNumberBox*) { nbSVGDotRadiusClick(); };
    nbSVGDotRadius->OnKeyDown = [this](TNumberBox*, QKeyEvent* event) {
        // Returning false leaves every other key to the box.
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
        // The result is not used: the key is consumed after a failed expression too, so the dialog
        // stays open and the input can be corrected.
        nbSVGDotRadiusKeyDown();
        // Return finishes the number; it does not also press Export.
        event->accept();
        return true;
    };
    OnExpressionError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };

    // Comes last because it writes to nearly all controls; until then neither radio pair has a
    // button chosen.
    loadSettings(TShapeExportSettings::Default());
}

void TfrmSVGExportOptions::setFormat(TShapeExportFormat aFormat) {
    // Hidden controls keep their values, so settings still reports the DXF choices while the
    // dialog is shown for SVG.
    const bool dxf = aFormat == TShapeExportFormat::DXF;
    rbDxfR12->setVisible(dxf);
    rbDxfR14->setVisible(dxf);
    chkDXFExportFlipY->setVisible(dxf);
    rbDxfR14Change();
    // Follows the changes of visibility, so that the window is sized for the controls now shown.
    adjustSize();
}

void TfrmSVGExportOptions::loadSettings(const TShapeExportSettings& aSettings) {
    // One call of the pair always passes true, and that one moves the mark. Both are needed
    // because Qt ignores setChecked(false) on the marked button of an exclusive group.
    rbHole_AsDot->setChecked(aSettings.FSVG_as_dots);
    rbHole_AsIs->setChecked(!aSettings.FSVG_as_dots);
    // The box clamps to its range and rounds to two decimals, so settings may return a slightly
    // different diameter than was loaded: within the range, 1.234 becomes 1.23.
    nbSVGDotRadius->setValue(aSettings.dotDiameter());
    chkSVG_Out_Template->setChecked(aSettings.FSVG_with_templates);
    chkSVG_Out_Text->setChecked(aSettings.FSVG_with_text_shapes);
    chkDXFExportFlipY->setChecked(aSettings.FDXFExportInvertY);
    rbDxfR14->setChecked(aSettings.FUseDXFR14);
    rbDxfR12->setChecked(!aSettings.FUseDXFR14);
    chkSVGOPT_ExportOnlySelected->setChecked(aSettings.ExportOnlySelected);
    chkSVGOPT_DoNotExportHiddenLineType->setChecked(aSettings.DoNotExportHiddenLineType);
    chkSVGOPT_DoNotOutputStrokeDash->setChecked(aSettings.DoNotOutputStrokeDash);
    // Called directly because toggled is not sent when R14 already had the loaded state.
    rbDxfR14Change();
}

TShapeExportSettings TfrmSVGExportOptions::settings() const {
    // Starts from a default object and overwrites the fields this dialog shows.
    TShapeExportSettings s;
    s.FSVG_as_dots = rbHole_AsDot->isChecked();
    // Takes the box's committed value, not text still being typed. A diameter of 1.50 here stands
    // for a radius of 0.75.
    s.setDotDiameter(static_cast<float>(nbSVGDotRadius->value()));
    s.FSVG_with_templates = chkSVG_Out_Template->isChecked();
    s.FSVG_with_text_shapes = chkSVG_Out_Text->isChecked();
    s.FDXFExportInvertY = chkDXFExportFlipY->isChecked();
    s.FUseDXFR14 = rbDxfR14->isChecked();
    s.ExportOnlySelected = chkSVGOPT_ExportOnlySelected->isChecked();
    s.DoNotExportHiddenLineType = chkSVGOPT_DoNotExportHiddenLineType->isChecked();
    s.DoNotOutputStrokeDash = chkSVGOPT_DoNotOutputStrokeDash->isChecked();
    return s;
}

void TfrmSVGExportOptions::rbDxfR14Change() {
    // The release 14 writer always points Y up; the flip is the legacy writer's.
    chkDXFExportFlipY->setEnabled(!rbDxfR14->isChecked());
}

// Selecting all lets the next typed character replace the old number.
void TfrmSVGExportOptions::nbSVGDotRadiusClick() { nbSVGDotRadius->textEdit()->selectAll(); }

bool TfrmSVGExportOptions::nbSVGDotRadiusKeyDown() {
    try {
        // A parse error throws before setValue is reached, which is how the box keeps its value on
        // bad input. Spaces around the expression are removed first.
        const double v = TExpressionParser('.', 2).ParseExpressionToFloat(
            nbSVGDotRadius->numberText().trimmed().toStdString());
        nbSVGDotRadius->setValue(v);
        // Selected again, so that a further number replaces the result instead of being added to
        // its digits.
        nbSVGDotRadius->textEdit()->selectAll();
        return true;
    } catch (const std::exception& e) {
        // Calling an empty std::function would throw from within this handler, so a cleared
        // callback just means that no message is shown.
        if (OnExpressionError) OnExpressionError(QString::fromUtf8(e.what()));
        return false;
    }
}
