/*
 * Builds a settings dialog in code, loads an options object into its controls and adjusts the
 * layout for translated labels. The constructor creates the controls, nests them as group boxes
 * inside a scroll area and wires the handlers, so it has to finish before the other methods use
 * the control pointers. Values flow one way here: the options arrive as const references and are
 * copied into the widgets, and nothing is written back. One remembered unit mode records which
 * unit the length box shows, so a conversion runs when that unit changes and not on each call.
 */
#include "mainwindow/fOptions.h"

#include "settings/MathExpParser.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "settings/uOptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The box is created without a parent; it joins the dialog's widget tree when the layout it is
// added to belongs to a widget. The step serves both the horizontal and the vertical increment. A
// null suffix leaves the box without one, which suits plain counts and the box whose unit stands
// in a separate label.
TNumberBox* numberBox(const char* name, double min, double max, int decimals, double step, const char* suffix) {
    auto* b = named(new TNumberBox, name);
    b->setDecimals(decimals);
    b->setRange(min, max);
    b->setHorzIncrement(static_cast<float>(step));
    b->setVertIncrement(static_cast<float>(step));
    if (suffix) b->setSuffix(QString::fromUtf8(suffix));
    b->setMinimumWidth(110);
    return b;
}

// The width the dialog is designed for; wider translations widen it.
constexpr int kDesignWidth = 616;

// The title is read as UTF-8. Like the number boxes, the group has no parent until a layout places
// it.
QGroupBox* group(const char* name, const char* title) { return named(new QGroupBox(QString::fromUtf8(title)), name); }

} // namespace

// Two layouts carry the dialog: the outer one holds the scroll area and the closing row, the inner
// one holds the groups inside the scrolled content. Handlers are attached at the very end, because
// they need the finished controls and the finished parent chain.
TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Settings"));
    resize(kDesignWidth, 748);
    // The groups scroll above the closing row on a screen too short for them
    // all, and sideways on one too narrow for the widest translation.
    auto* outer = new QVBoxLayout(this);
    // The object name is also a lookup key: fitControlsToTranslatedLabels finds this scroll area
    // by it, so renaming it here alone would stop the dialog from widening.
    auto* scroll = named(new QScrollArea, "sbxOptions");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = named(new QWidget, "pnlOptionsContent");
    scroll->setWidget(content);
    // The stretch factor gives spare height to the scroll area, and the closing row keeps its own
    // height.
    outer->addWidget(scroll, 1);
    auto* root = new QVBoxLayout(content);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(8);

    // Top row: pitch mode (left) and search parameters (right).
    gbOP_DefaultPitchMode = group("gbOP_DefaultPitchMode", "Default Auto Stitching Mode");
    {
        auto* l = new QVBoxLayout(gbOP_DefaultPitchMode);
        l->addWidget(lblOP_DefaultPitchMode = named(new QLabel(QStringLiteral("Default Pitch Mode:")), "lblOP_DefaultPitchMode"));
        l->addWidget(rbAutoPitchAuto = named(new QRadioButton(QStringLiteral("Auto Pitch")), "rbAutoPitchAuto"));
        l->addWidget(rbAutoPitchFixed = named(new QRadioButton(QStringLiteral("Fixed Pitch")), "rbAutoPitchFixed"));
        chkForceFitLastPrick = named(new QCheckBox(QStringLiteral("Force fit the last stitching hole to the end")),
                                     "chkForceFitLastPrick");
        l->addWidget(chkForceFitLastPrick);
        // Takes up the extra height when the neighbouring group is taller, so the controls stay
        // together at the top.
        l->addStretch(1);
    }
    gbOP_AutoPitchParameters = group("gbOP_AutoPitchParameters", "Auto Pitch Related Parameters");
    {
        auto* l = new QGridLayout(gbOP_AutoPitchParameters);
        l->setHorizontalSpacing(8);
        lblOP_AutoPitchPrecision = named(new QLabel(QStringLiteral("Precision:")), "lblOP_AutoPitchPrecision");
        // Three decimals match the step of 0.001; with fewer, a single step could not be shown.
        nbOP_AutoPitchPrecision = numberBox("nbOP_AutoPitchPrecision", 0.001, 0.1, 3, 0.001, " mm");
        lblOP_AutoPitchSteps = named(new QLabel(QStringLiteral("Trial Count:")), "lblOP_AutoPitchSteps");
        nbOP_AutoPitchSteps = numberBox("nbOP_AutoPitchSteps", 1, 1000000, 0, 1, nullptr);
        lblOP_AutoPitchGapAllowance = named(new QLabel(QStringLiteral("Gap Allowance")), "lblOP_AutoPitchGapAllowance");
        nbOP_AutoPitchGapAllowance = numberBox("nbOP_AutoPitchGapAllowance", 0.01, 1, 2, 0.01, " mm");
        l->addWidget(lblOP_AutoPitchPrecision, 0, 0);
        l->addWidget(nbOP_AutoPitchPrecision, 0, 1);
        l->addWidget(lblOP_AutoPitchSteps, 1, 0);
        l->addWidget(nbOP_AutoPitchSteps, 1, 1);
        l->addWidget(lblOP_AutoPitchGapAllowance, 2, 0);
        l->addWidget(nbOP_AutoPitchGapAllowance, 2, 1);
        // Row 3 is empty and absorbs spare height, which keeps the three filled rows packed at the
        // top.
        l->setRowStretch(3, 1);
    }
    auto* top = new QHBoxLayout;
    // Equal stretch factors share the spare width evenly between the two groups.
    top->addWidget(gbOP_DefaultPitchMode, 1);
    top->addWidget(gbOP_AutoPitchParameters, 1);
    root->addLayout(top);

    gbOP_AutoSave = group("gbOP_AutoSave", "Auto Save");
    {
        auto* l = new QVBoxLayout(gbOP_AutoSave);
        chkUseAutoSave = named(new QCheckBox(QStringLiteral("Save automatically when 5 seconds passed after the last edit.")),
                               "chkUseAutoSave");
        l->addWidget(chkUseAutoSave);
    }
    root->addWidget(gbOP_AutoSave);

    gbOP_EditOptions = group("gbOP_EditOptions", "Editing Related Options");
    {
        auto* l = new QVBoxLayout(gbOP_EditOptions);
        chkIncrementalSelection = named(
            new QCheckBox(QStringLiteral("Do not require holding CTRL key for multiple shape selection")),
            "chkIncrementalSelection");
        chkMentoriWithoutCtrl = named(
            new QCheckBox(QStringLiteral("Allow multiple line selection without CTRL key for Beveling feature")),
            "chkMentoriWithoutCtrl");
        chkOP_TrimUndoHistory = named(new QCheckBox(QStringLiteral("Trim undo history to fit memory")),
                                      "chkOP_TrimUndoHistory");
        l->addWidget(chkIncrementalSelection);
        l->addWidget(chkMentoriWithoutCtrl);
        l->addWidget(chkOP_TrimUndoHistory);
        // This row is a layout nested in the group's own layout. Its widgets become children of
        // the group box once the row is added to that layout, which matters for the parent checks
        // in alignControlToLabel.
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        lblOP_GuaranteedUndoSteps = named(new QLabel(QStringLiteral("Guaranteed undo steps:")), "lblOP_GuaranteedUndoSteps");
        nbOP_GuaranteedUndoSteps = numberBox("nbOP_GuaranteedUndoSteps", 1, 10000, 0, 1, nullptr);
        // Indents the step count by 24 pixels under the check box that enables it.
        row->addSpacing(24);
        row->addWidget(lblOP_GuaranteedUndoSteps);
        row->addWidget(nbOP_GuaranteedUndoSteps);
        row->addStretch(1);
        l->addLayout(row);
    }
    root->addWidget(gbOP_EditOptions);

    gbOP_PrintCalibration = group("gbOP_PrintCalibration", "Print Scale Calibration");
    {
        auto* l = new QGridLayout(gbOP_PrintCalibration);
        l->setHorizontalSpacing(8);
        lblOP_ActualScaleLengthX = named(new QLabel(QStringLiteral("Printed horizontal scale actual length:")),
                                         "lblOP_ActualScaleLengthX");
        // The range lies evenly around the nominal 100 mm. A scale that measures 98.55 mm on paper
        // is entered as 98.55, which needs both decimals.
        nbPrintCalibrationX = numberBox("nbPrintCalibrationX", 50, 150, 2, 0.05, " mm");
        lblOP_ActualScaleLengthY = named(new QLabel(QStringLiteral("Printed vertical scale actual length:")),
                                         "lblOP_ActualScaleLengthY");
        nbPrintCalibrationY = numberBox("nbPrintCalibrationY", 50, 150, 2, 0.05, " mm");
        lblOP_PrintCalibrationNote = named(
            new QLabel(QStringLiteral("NOTE: Before calibration, please set both values to 100mm. Then print a page "
                                      "with \"Portrait Orientation\" and type in the actual printed lengths.")),
            "lblOP_PrintCalibrationNote");
        lblOP_PrintCalibrationNote->setWordWrap(true);
        l->addWidget(lblOP_ActualScaleLengthX, 0, 0);
        l->addWidget(nbPrintCalibrationX, 0, 1);
        l->addWidget(lblOP_ActualScaleLengthY, 1, 0);
        l->addWidget(nbPrintCalibrationY, 1, 1);
        // The note spans columns 0 to 2, so it can wrap over the full width of the group and not
        // just under the labels.
        l->addWidget(lblOP_PrintCalibrationNote, 2, 0, 1, 3);
        // The otherwise empty third column takes the spare width and keeps the boxes next to their
        // labels.
        l->setColumnStretch(2, 1);
    }
    root->addWidget(gbOP_PrintCalibration);

    gbOP_BoxStitchHelper = group("gbOP_BoxStitchHelper", "Box Stitch Helper");
    {
        auto* l = new QHBoxLayout(gbOP_BoxStitchHelper);
        l->setSpacing(8);
        lblBoxStitchSearchDistance = named(
            new QLabel(QStringLiteral("Distance to look for the box stitch pairing line candidates:")),
            "lblBoxStitchSearchDistance");
        lblBoxStitchSearchDistance->setWordWrap(true);
        nbBoxStitchDistance = numberBox("nbBoxStitchDistance", 0.1, 1000, 1, 1, nullptr);
        // The unit word: the box follows the length unit, and inch mode turns this into "in".
        lblBoxStitchDistanceUnit = named(new QLabel(QStringLiteral("mm")), "lblBoxStitchDistanceUnit");
        // The label takes the spare width and can wrap, so a long translation grows downwards
        // before it pushes the box aside.
        l->addWidget(lblBoxStitchSearchDistance, 1);
        l->addWidget(nbBoxStitchDistance);
        l->addWidget(lblBoxStitchDistanceUnit);
    }
    root->addWidget(gbOP_BoxStitchHelper);

    gbOP_ZoomAndScroll = group("gbOP_ZoomAndScroll", "Zoom and Scroll");
    {
        auto* l = new QVBoxLayout(gbOP_ZoomAndScroll);
        chkOP_ReverseZoomDirection = named(new QCheckBox(QStringLiteral("Reverse mouse wheel zoom direction")),
                                           "chkOP_ReverseZoomDirection");
        chkOP_ReverseKeyboardPanDirection = named(
            new QCheckBox(QStringLiteral("Reverse grid area moving direction by cursor keys")),
            "chkOP_ReverseKeyboardPanDirection");
        l->addWidget(chkOP_ReverseZoomDirection);
        l->addWidget(chkOP_ReverseKeyboardPanDirection);
    }
    gbOP_Unit = group("gbOP_Unit", "Length Unit");
    {
        auto* l = new QVBoxLayout(gbOP_Unit);
        l->addWidget(rbUnitModeMetrics = named(new QRadioButton(QStringLiteral("Metrics (mm)")), "rbUnitModeMetrics"));
        l->addWidget(rbUnitModeImperial = named(new QRadioButton(QStringLiteral("Imperial (Inch)")), "rbUnitModeImperial"));
    }
    auto* row = new QHBoxLayout;
    // Spare width is shared 3 to 2: of 500 pixels, about 300 go to this group and 200 to the unit
    // group, as far as their minimum widths allow.
    row->addWidget(gbOP_ZoomAndScroll, 3);
    row->addWidget(gbOP_Unit, 2);
    root->addLayout(row);

    groupLeatherSim = group("groupLeatherSim", "Leather Simulator");
    {
        auto* l = new QVBoxLayout(groupLeatherSim);
        chkAutoDownload = named(new QCheckBox(QStringLiteral("Automatically download leather simulator images")),
                                "chkAutoDownload");
        chkNotifyNewImages = named(
            new QCheckBox(QStringLiteral("Notify when new or updated leather simulator images are available")),
            "chkNotifyNewImages");
        l->addWidget(chkAutoDownload);
        l->addWidget(chkNotifyNewImages);
    }
    root->addWidget(groupLeatherSim);
    root->addStretch(1);

    // The row goes into the outer layout, not the scrolled content, so it stays in view while the
    // groups scroll.
    addOkCancelRow(this, outer, Button1, Button2);

    // The signal fires on a user's click as well as on setChecked, but only when the state really
    // changes.
    connect(chkOP_TrimUndoHistory, &QCheckBox::toggled, this, [this] { chkOP_TrimUndoHistoryChange(); });
    nbPrintCalibrationX->OnClick = [this](TNumberBox*) { nbPrintCalibrationXClick(); };
    nbPrintCalibrationY->OnClick = [this](TNumberBox*) { nbPrintCalibrationYClick(); };
    // The search is recursive and sees just those boxes that already have a parent below this
    // dialog, so it has to run after the groups are laid out. A number box added later would miss
    // the Return handling.
    for (TNumberBox* box : findChildren<TNumberBox*>())
        box->OnKeyDown = [this](TNumberBox* b, QKeyEvent* e) { return nbOP_AutoPitchPrecisionKeyDown(b, e); };
}

// Both buttons of a radio pair are set because Qt refuses to uncheck the checked button of an
// exclusive group. If Fixed is checked and the option is now false, unchecking Fixed does nothing;
// checking Auto is what clears it.
void TfrmOptions::fillFromOptions(const TKV_Options& o) {
    rbAutoPitchFixed->setChecked(o.FIsFixedPitchDefault);
    rbAutoPitchAuto->setChecked(!o.FIsFixedPitchDefault);
    chkForceFitLastPrick->setChecked(o.FForceFitLastPrick);
    nbOP_AutoPitchPrecision->setValue(o.FAutoPitchPrecision);
    nbOP_AutoPitchSteps->setValue(o.FAutoPitchSteps);
    nbOP_AutoPitchGapAllowance->setValue(o.FAutoPitchStopGap);
    chkUseAutoSave->setChecked(o.FUseAutoSave);
    chkIncrementalSelection->setChecked(o.FIncrementalSelectionMode);
    chkMentoriWithoutCtrl->setChecked(o.FMentoriWithoutCtrl);
    chkOP_TrimUndoHistory->setChecked(o.FTrimUndoHistory);
    nbOP_GuaranteedUndoSteps->setValue(o.FGuaranteedUndoSteps);
    // Called directly because setChecked emits no signal when the state stays the same. With a new
    // dialog and the option off, the check box is already unchecked, and the step count would
    // otherwise stay enabled.
    chkOP_TrimUndoHistoryChange();
    nbPrintCalibrationX->setValue(o.FPrintCalibration.X);
    nbPrintCalibrationY->setValue(o.FPrintCalibration.Y);
    // This length goes through the length format settings, while the calibration lengths above are
    // set as stored, matching their fixed mm suffix.
    setLengthValue(nbBoxStitchDistance, o.FLengthFormatSettings, o.FBoxStitchDistance);
    chkOP_ReverseZoomDirection->setChecked(o.FReverseMouseWheelZoomDirection);
    chkOP_ReverseKeyboardPanDirection->setChecked(o.FReverseCursorKeyGridAreaMove);
    rbUnitModeMetrics->setChecked(o.FUnitMode == umMM);
    rbUnitModeImperial->setChecked(o.FUnitMode == umIN);
    chkAutoDownload->setChecked(o.FAutomaticallyDownloadLeatherSimImages);
    chkNotifyNewImages->setChecked(o.FNotifyNewOrUpdatedSimImages);
}

void TfrmOptions::setUnitMode(const TKV_Options& options) {
    // Boxes with a fixed mm suffix are left out on purpose of the unit switch: a box listed here
    // is converted whenever the unit changes.
    const QList<TNumberBox*> lengthBoxes{nbBoxStitchDistance};
    installExpressionEdit(lengthBoxes);
    if (FBoxUnitMode != options.FUnitMode) {
        switchNumberBoxUnits(lengthBoxes, options.FLengthFormatSettings);
        // Recorded right after the conversion, so a second call with the same unit leaves the
        // number alone. Starting from umMM, a first call with umMM converts nothing and one with
        // umIN converts once.
        FBoxUnitMode = options.FUnitMode;
    }
}

// Selects the whole number on a click, so that typing replaces it.
void TfrmOptions::nbPrintCalibrationXClick() { nbPrintCalibrationX->selectAll(); }
void TfrmOptions::nbPrintCalibrationYClick() { nbPrintCalibrationY->selectAll(); }

// Despite its name this serves every number box found by the constructor. Return and the keypad's
// Enter are separate key codes in Qt, so both are tested. Text that does not parse leaves the
// value as it was.
bool TfrmOptions::nbOP_AutoPitchPrecisionKeyDown(TNumberBox* box, QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (const auto v = tryParseExpression(box->numberText().toStdString())) box->setValue(*v);
    }
    return false;  // the box finishes the key itself
}

// Runs from the check box signal and from fillFromOptions. It reads the current state instead of
// taking an argument, so calling it again is harmless.
void TfrmOptions::chkOP_TrimUndoHistoryChange() {
    const bool on = chkOP_TrimUndoHistory->isChecked();
    nbOP_GuaranteedUndoSteps->setEnabled(on);
    lblOP_GuaranteedUndoSteps->setEnabled(on);
}

// Call it after the label texts are final, since the width is measured from them.
void TfrmOptions::fitControlsToTranslatedLabels() {
    alignControlToLabel(lblOP_GuaranteedUndoSteps, nbOP_GuaranteedUndoSteps);
    // The dialog as wide as its widest translated row needs, so that nothing
    // is cut on the right; a screen too narrow for it scrolls sideways.
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("sbxOptions"));
    QWidget* content = scroll ? scroll->widget() : nullptr;
    if (!content || !layout()) return;
    // Brings the layout up to date first, so the minimum width reflects the current label texts.
    content->layout()->activate();
    const int contentWidth = content->minimumSizeHint().width();
    const QMargins outer = layout()->contentsMargins();
    // The vertical scroll bar's width is reserved even while the bar is hidden, so its appearance
    // does not cut into the content.
    const int scrollBar = scroll->verticalScrollBar()->sizeHint().width();
    const int needed = contentWidth + scrollBar + 2 * scroll->frameWidth() + outer.left() + outer.right();
    // The height is kept. Content of 700, a bar of 15, no frame and margins of 9 on each side need
    // 733, so the dialog becomes 733 wide; content of 500 needs 533 and gets the design width of
    // 616.
    resize(std::max(kDesignWidth, needed), height());
}

void TfrmOptions::alignNumberBoxes() {
    for (TNumberBox* box : findChildren<TNumberBox*>()) box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void alignControlToLabel(QWidget* aLabel, QWidget* aControl) {
    if (!aLabel || !aControl) return;
    QWidget* parent = aControl->parentWidget();
    // indexOf looks at a layout's direct items only, so this catches a control placed straight
    // into the parent's layout.
    if (parent && parent->layout() && parent->layout()->indexOf(aControl) >= 0) return;
    // Nested layouts: the control is managed when any layout of its parent holds it.
    if (parent) {
        // The undo step box is such a case: its group's layout holds the row, and the row holds
        // the box. Moving a managed control would last only until the next layout pass.
        for (QLayout* l : parent->findChildren<QLayout*>())
            if (l->indexOf(aControl) >= 0) return;
    }
    // A label at x 10 with width 120 puts the control at x 138; its vertical position is
    // untouched. Both need the same parent, as x is relative to it.
    aControl->move(aLabel->x() + aLabel->width() + 8, aControl->y());
}
