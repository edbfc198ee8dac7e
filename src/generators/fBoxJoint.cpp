/*
 * Lets the user size a finger-jointed box and redraws its unfolded panels as the controls change.
 * The constructor builds the widgets, gives them start values and wires them last. From then on a
 * changed control leads through a handler to readBoxJointInputs, which fills FSettings in
 * millimetres, and then to generateBoxJoint, which rebuilds FOutlines and asks for a repaint.
 * pbBoxJointPaint draws from both fields, so they must be kept in step. FUpdating and the enabled
 * state of a box hold back handlers while the dialog writes values itself. Language, options and
 * units belong before showing, because showEvent refreshes everything.
 */
#include "generators/fBoxJoint.h"

#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"
#include "settings/uOptions.h"
#include "texts/uMultiLang.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Created without a parent; the layout it is added to hands it to the group box or dialog, which
// then deletes it.
QLabel* label(const char* name, const char* text) {
    return named(new QLabel(QString::fromUtf8(text)), QString::fromLatin1(name));
}

// The order of the setters matters. A QDoubleSpinBox rounds its bounds and value to the decimals
// in force, so the decimals come first, and it clamps a value to the current range, so the range
// precedes the value.
TNumberBox* lengthBox(const char* name, double value, double min, double max, int decimals = 2) {
    auto* b = named(new TNumberBox, QString::fromLatin1(name));
    b->setDecimals(decimals);
    b->setRange(min, max);
    b->setValue(value);
    b->setHorzIncrement(1.0f);
    b->setVertIncrement(1.0f);
    b->setFixedWidth(90);
    // The preview follows the typing.
    b->setKeyboardTracking(true);
    return b;
}

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
QColor qcolor(TAlphaColor c) { return QColor::fromRgba(c); }

} // namespace

TfrmBoxJoint::TfrmBoxJoint(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBoxJoint"));
    setWindowTitle(QStringLiteral("Box Joint Maker"));
    resize(1028, 660);
    FEdges = setupBoxEdges();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    root->addLayout(top);

    // Outer size and pins.
    gbBJ_Dimensions = named(new QGroupBox(QStringLiteral("Box Dimensions (Outer)")), QStringLiteral("gbBJ_Dimensions"));
    {
        auto* g = new QGridLayout(gbBJ_Dimensions);
        g->setHorizontalSpacing(8);
        int row = 0;
        // Adds one label and box pair per call and moves on a row through the captured counter.
        // The calls below assign the members inside the argument list, so a pair is created,
        // stored and placed in one step. After six pairs row is 6, and that empty row takes the
        // spare height.
        auto add = [&](QLabel* l, TNumberBox* b) {
            g->addWidget(l, row, 0);
            g->addWidget(b, row, 1);
            ++row;
        };
        using namespace BoxJointBounds;
        add(lblBJ_BoxWidth = label("lblBJ_BoxWidth", "Box Width:"),
            nbBJ_BoxWidth = lengthBox("nbBJ_BoxWidth", 45, kSizeMin, kSizeMax));
        add(lblBJ_BoxHeight = label("lblBJ_BoxHeight", "Box Height:"),
            nbBJ_BoxHeight = lengthBox("nbBJ_BoxHeight", 50, kSizeMin, kSizeMax));
        add(lblBJ_BoxDepth = label("lblBJ_BoxDepth", "Box Depth:"),
            nbBJ_BoxDepth = lengthBox("nbBJ_BoxDepth", 60, kSizeMin, kSizeMax));
        add(lblBJ_PinWidth = label("lblBJ_PinWidth", "Pin Width:"),
            nbBJ_PinWidth = lengthBox("nbBJ_PinWidth", 5, kSizeMin, kSizeMax));
        // The overhang box has no bounds of its own.
        add(lblBJ_PinOverhang = label("lblBJ_PinOverhang", "Pin Overhanging:"),
            nbBJ_PinOverhang = lengthBox("nbBJ_PinOverhang", 0, -10000, 10000));
        add(lblBJ_BottomOffset = label("lblBJ_BottomOffset", "Bottom Offset:"),
            nbBJ_BottomOffset = lengthBox("nbBJ_BottomOffset", 0, kBottomOffsetMin, kBottomOffsetMax));
        g->setRowStretch(row, 1);
    }
    top->addWidget(gbBJ_Dimensions);

    // Thicknesses and kerf.
    gbBJ_BoardThickness =
        named(new QGroupBox(QStringLiteral("Board Thickness and Kerf")), QStringLiteral("gbBJ_BoardThickness"));
    {
        auto* g = new QGridLayout(gbBJ_BoardThickness);
        g->setHorizontalSpacing(8);
        static const char* kLabelNames[6] = {"lblBJ_Bottom", "lblBJ_Right", "lblBJ_Front",
                                             "lblBJ_Back",   "lblBJ_Left",  "lblBJ_Top"};
        static const char* kLabelTexts[6] = {"Bottom:", "Right:", "Front:", "Back:", "Left:", "Top:"};
        for (int i = 0; i < 6; ++i) {
            lblBJ_Thickness[std::size_t(i)] = label(kLabelNames[i], kLabelTexts[i]);
            // Object names count from 1 while the array counts from 0, so index 0, the bottom
            // panel, is nbBJ_Thickness_1. The handlers named _1 and _2 follow the same numbering.
            const QByteArray name = "nbBJ_Thickness_" + QByteArray::number(i + 1);
            nbBJ_Thickness[std::size_t(i)] = lengthBox(name.constData(), 3, BoxJointBounds::kThicknessMin,
                                                       BoxJointBounds::kThicknessMax);
            // Two columns of three: Bottom, Right, Front left; Back, Left, Top right.
            const int col = (i / 3) * 2, row = i % 3;
            // A label takes an even column and its box the next one. For Left, i = 4 gives column
            // 4 / 3 * 2 = 2 and row 4 % 3 = 1, so its box sits in column 3.
            g->addWidget(lblBJ_Thickness[std::size_t(i)], row, col);
            g->addWidget(nbBJ_Thickness[std::size_t(i)], row, col + 1);
        }
        chkBJ_IsSameThickness =
            named(new QCheckBox(QStringLiteral("Same thickness")), QStringLiteral("chkBJ_IsSameThickness"));
        chkBJ_IsSameThickness->setChecked(true);
        g->addWidget(chkBJ_IsSameThickness, 3, 0, 1, 4);
        lblBJ_KerfCompensation = label("lblBJ_KerfCompensation", "Laser Kerf Loss:");
        // Three decimals instead of the usual two, and below a step of 0.01 in place of the 1.0
        // that lengthBox sets, because a kerf is a fraction of a millimetre.
        nbBJ_Kerf = lengthBox("nbBJ_Kerf", 0, BoxJointBounds::kKerfMin, BoxJointBounds::kKerfMax, 3);
        nbBJ_Kerf->setHorzIncrement(0.01f);
        nbBJ_Kerf->setVertIncrement(0.01f);
        g->addWidget(lblBJ_KerfCompensation, 4, 0, 1, 2);
        g->addWidget(nbBJ_Kerf, 4, 2, 1, 2, Qt::AlignLeft);
        g->setRowStretch(5, 1);
    }
    top->addWidget(gbBJ_BoardThickness);

    // Lid.
    gbBJ_LidOptions = named(new QGroupBox(QStringLiteral("Lid Options")), QStringLiteral("gbBJ_LidOptions"));
    {
        auto* g = new QGridLayout(gbBJ_LidOptions);
        g->setHorizontalSpacing(8);
        rbBJ_ClosedBox = named(new QRadioButton(QStringLiteral("Closed Box")), QStringLiteral("rbBJ_ClosedBox"));
        rbBJ_OpenBox = named(new QRadioButton(QStringLiteral("Open Top Box")), QStringLiteral("rbBJ_OpenBox"));
        rbBJ_NoLid = named(new QRadioButton(QStringLiteral("No Lid")), QStringLiteral("rbBJ_NoLid"));
        rbBJ_WithLid = named(new QRadioButton(QStringLiteral("With Lid")), QStringLiteral("rbBJ_WithLid"));
        rbBJ_WithSlidingLid =
            named(new QRadioButton(QStringLiteral("With Sliding Lid")), QStringLiteral("rbBJ_WithSlidingLid"));
        // Two separate groups are needed because all five radio buttons share one parent. Without
        // them Qt would treat the five as a single exclusive set, and choosing a lid would clear
        // "Open Top Box".
        FBoxKind = new QButtonGroup(this);
        FBoxKind->addButton(rbBJ_ClosedBox);
        FBoxKind->addButton(rbBJ_OpenBox);
        FLidKind = new QButtonGroup(this);
        FLidKind->addButton(rbBJ_NoLid);
        FLidKind->addButton(rbBJ_WithLid);
        FLidKind->addButton(rbBJ_WithSlidingLid);
        // Checked before any signal is connected. The handlers touch the groove boxes and the
        // preview, whose pointers are not yet set at this point.
        rbBJ_ClosedBox->setChecked(true);
        rbBJ_NoLid->setChecked(true);
        g->addWidget(rbBJ_ClosedBox, 0, 0, 1, 2);
        g->addWidget(rbBJ_OpenBox, 1, 0, 1, 2);
        auto* lids = new QVBoxLayout;
        lids->setContentsMargins(20, 0, 0, 0);
        lids->addWidget(rbBJ_NoLid);
        lids->addWidget(rbBJ_WithLid);
        lids->addWidget(rbBJ_WithSlidingLid);
        g->addLayout(lids, 2, 0, 1, 2);
        lblBJ_LidTopOffset = label("lblBJ_LidTopOffset", "Slide Groove Offset from Top:");
        nbBJ_GrooveOffset =
            lengthBox("nbBJ_GrooveOffset", 2, BoxJointBounds::kGrooveMin, BoxJointBounds::kGrooveMax);
        lblBJ_GrooveDepth = label("lblBJ_GrooveDepth", "Slide Lid Groove Depth:");
        nbBJ_GrooveDepth = lengthBox("nbBJ_GrooveDepth", 1.4, BoxJointBounds::kGrooveMin, BoxJointBounds::kGrooveMax);
        g->addWidget(lblBJ_LidTopOffset, 3, 0);
        g->addWidget(nbBJ_GrooveOffset, 3, 1);
        g->addWidget(lblBJ_GrooveDepth, 4, 0);
        g->addWidget(nbBJ_GrooveDepth, 4, 1);
        g->setRowStretch(5, 1);
    }
    top->addWidget(gbBJ_LidOptions);

    top->addStretch(1);

    lblBJ_PinWarning = label("lblBJ_PinWarning", "");
    lblBJ_PinWarning->setWordWrap(true);
    lblBJ_PinWarning->setStyleSheet(QStringLiteral("color: #E65100; font-weight: bold;"));
    lblBJ_PinWarning->setVisible(false);
    root->addWidget(lblBJ_PinWarning);

    pbBoxJoint = named(new TPaintBox, QStringLiteral("pbBoxJoint"));
    pbBoxJoint->setMinimumHeight(200);
    pbBoxJoint->OnPaint = [this](TPaintBox*, QPainter& p) { pbBoxJointPaint(p); };
    root->addWidget(pbBoxJoint, 1);

    // The closing buttons under the preview, as in the other dialogs: beside
    // the three groups they made the dialog wider than a small screen.
    auto* buttons = new QHBoxLayout;
    btnBJ_MakePattern = named(new QPushButton(QStringLiteral("Make Pattern")), QStringLiteral("btnBJ_MakePattern"));
    btnBJ_Cancel = named(new QPushButton(QStringLiteral("Cancel")), QStringLiteral("btnBJ_Cancel"));
    btnBJ_MakePattern->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btnBJ_Cancel);
    buttons->addWidget(btnBJ_MakePattern);
    root->addLayout(buttons);

    // Wiring.
    connect(btnBJ_MakePattern, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnBJ_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // rbBJ_OpenBox is left out because it always toggles together with rbBJ_ClosedBox, which
    // already brings the refresh. Its own connection below only switches the lid buttons. A change
    // of lid toggles two buttons, so the handler can run twice, with the same result.
    for (QRadioButton* rb : {rbBJ_ClosedBox, rbBJ_NoLid, rbBJ_WithLid, rbBJ_WithSlidingLid})
        connect(rb, &QRadioButton::toggled, this, [this] { btnBJ_MakeBoxJointClick(); });
    connect(rbBJ_OpenBox, &QRadioButton::toggled, this, [this] { rbBJ_OpenBoxChange(); });
    connect(nbBJ_Thickness[0], &QDoubleSpinBox::valueChanged, this, [this] { nbBJ_Thickness_1ChangeTracking(); });
    // Runs after every box exists, since lengthBoxes collects the member pointers. The first
    // thickness box gets the hover handler but not the general change handler: it has its own, and
    // both together would generate the outlines twice for each change.
    for (TNumberBox* box : lengthBoxes()) {
        box->OnMouseEnter = [this](TNumberBox* b) { nbBJ_BoxWidthMouseEnter(b); };
        if (box == nbBJ_Thickness[0]) continue;
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box] { nbBJ_Thickness_2Change(box); });
    }
    connect(chkBJ_IsSameThickness, &QCheckBox::toggled, this, [this] { chkBJ_IsSameThicknessChange(); });
    // Return in a number box takes the typed value and then presses the
    // default button, "Make Pattern", as Return does elsewhere in a dialog.
    for (TNumberBox* box : findChildren<TNumberBox*>())
        box->OnReturn = [this](TNumberBox*) {
            // findChildren sees only boxes that a layout has already given a parent, so this loop
            // has to stay below the layout code.
            if (btnBJ_MakePattern->isEnabled()) btnBJ_MakePattern->click();
        };

    // Start states: a closed box, so no lid choice; one thickness for all.
    rbBJ_OpenBoxChange();
    // Also disables the five other thickness boxes, as the check box starts ticked.
    chkBJ_IsSameThicknessChange();
    nbBJ_GrooveOffset->setEnabled(false);
    nbBJ_GrooveDepth->setEnabled(false);
    readBoxJointInputs();
    // The leading :: is required: inside the class the plain name finds the member function, which
    // takes no arguments and hides the free one.
    FOutlines = ::generateBoxJoint(FSettings);
}

// Everything listed here is a length and is converted on a unit change, so a future box for a
// count or an angle must stay out of it.
QList<TNumberBox*> TfrmBoxJoint::lengthBoxes() const {
    QList<TNumberBox*> boxes = {nbBJ_BoxWidth, nbBJ_BoxHeight, nbBJ_BoxDepth,
                                nbBJ_PinWidth, nbBJ_PinOverhang, nbBJ_BottomOffset};
    for (TNumberBox* b : nbBJ_Thickness) boxes << b;
    boxes << nbBJ_Kerf << nbBJ_GrooveOffset << nbBJ_GrooveDepth;
    return boxes;
}

// Keeps a pointer to the options, not a copy, so they must outlive the dialog. The boxes start in
// millimetres, matching the initial FCurrentUnitMode, and are converted only when the mode
// differs, so repeated calls do not convert twice. Nothing is regenerated here; showEvent does
// that.
void TfrmBoxJoint::setUnitMode(const TKV_Options& options) {
    FOptions = &options;
    const QList<TNumberBox*> boxes = lengthBoxes();
    // Conversion changes the boxes one after another while FCurrentUnitMode already names the new
    // unit. A handler running in between would read a mix: a width still holding 45 would count as
    // 45 inches, or 1143 mm.
    FUpdating = true;
    installExpressionEdit(boxes);
    if (options.FUnitMode != FCurrentUnitMode) {
        FCurrentUnitMode = options.FUnitMode;
        switchNumberBoxUnits(boxes, options.FLengthFormatSettings);
    }
    FUpdating = false;
}

// Collects everything into a local object first and stores only the validated result. The boxes
// are not written back, so FSettings may differ from what they show. FOutlines stays as it was
// until generateBoxJoint runs.
void TfrmBoxJoint::readBoxJointInputs() {
    const bool inch = FCurrentUnitMode == umIN;
    auto mm = [inch](const TNumberBox* box) { return static_cast<float>(readLengthMm(box, inch)); };
    TBoxJointSettings s;
    s.BoxWidth = mm(nbBJ_BoxWidth);
    s.BoxHeight = mm(nbBJ_BoxHeight);
    s.BoxDepth = mm(nbBJ_BoxDepth);
    s.PinWidth = mm(nbBJ_PinWidth);
    s.PinOverhang = mm(nbBJ_PinOverhang);
    s.BottomOffset = mm(nbBJ_BottomOffset);
    for (std::size_t i = 0; i < 6; ++i) s.PanelThickness[i] = mm(nbBJ_Thickness[i]);
    s.SameThickness = chkBJ_IsSameThickness->isChecked();
    s.Kerf = mm(nbBJ_Kerf);
    s.ClosedBox = rbBJ_ClosedBox->isChecked();
    // Disabled lid buttons keep their check mark, so a closed box can still carry a lid choice
    // here. Code that uses Lid has to look at ClosedBox as well.
    s.Lid = rbBJ_WithSlidingLid->isChecked() ? TBoxJointLid::WithSlidingLid
            : rbBJ_WithLid->isChecked()      ? TBoxJointLid::WithLid
                                             : TBoxJointLid::NoLid;
    s.GrooveOffset = mm(nbBJ_GrooveOffset);
    s.GrooveDepth = mm(nbBJ_GrooveDepth);
    FSettings = s.validated();
}

// Works from FSettings alone, so readBoxJointInputs must come first or the outlines show old
// values. Without a language the warning is empty and its label hidden; otherwise the text depends
// on the fresh outlines, which is why they are computed before it.
void TfrmBoxJoint::generateBoxJoint() {
    FOutlines = ::generateBoxJoint(FSettings);
    // Said in words, not only drawn: a tenon past the face is easy to miss in the preview.
    const QString warning = FMultilang && !FLangID.isEmpty() ? boxJointPinWarningText(*FMultilang, FLangID, FOutlines) : QString();
    lblBJ_PinWarning->setText(warning);
    lblBJ_PinWarning->setVisible(!warning.isEmpty());
    pbBoxJoint->update();
}

// Serves the radio buttons and showEvent. The groove fields are editable only for a sliding lid,
// but their values are read in every case.
void TfrmBoxJoint::btnBJ_MakeBoxJointClick() {
    const bool sliding = rbBJ_WithSlidingLid->isChecked();
    nbBJ_GrooveOffset->setEnabled(sliding);
    nbBJ_GrooveDepth->setEnabled(sliding);
    lblBJ_LidTopOffset->setEnabled(sliding);
    lblBJ_GrooveDepth->setEnabled(sliding);
    readBoxJointInputs();
    generateBoxJoint();
}

void TfrmBoxJoint::rbBJ_OpenBoxChange() {
    const bool open = rbBJ_OpenBox->isChecked();
    for (QRadioButton* rb : {rbBJ_NoLid, rbBJ_WithLid, rbBJ_WithSlidingLid}) rb->setEnabled(open);
}

// With one thickness for all, the value is copied to the other five before reading, so FSettings
// never mixes old and new. Those five are disabled then, so their own handler returns at once and
// one change gives one regeneration, not six.
void TfrmBoxJoint::nbBJ_Thickness_1ChangeTracking() {
    if (FUpdating || !nbBJ_Thickness[0]->isEnabled()) return;
    if (chkBJ_IsSameThickness->isChecked()) {
        const double v = nbBJ_Thickness[0]->value();
        for (std::size_t i = 1; i < 6; ++i) nbBJ_Thickness[i]->setValue(v);
    }
    readBoxJointInputs();
    generateBoxJoint();
}

// A disabled box is being written by the dialog, and whoever wrote it regenerates afterwards.
void TfrmBoxJoint::nbBJ_Thickness_2Change(TNumberBox* box) {
    if (FUpdating || !box->isEnabled()) return;
    readBoxJointInputs();
    generateBoxJoint();
}

void TfrmBoxJoint::chkBJ_IsSameThicknessChange() {
    const bool same = chkBJ_IsSameThickness->isChecked();
    // Disabling comes before copying, so that the copied values do not each set off a
    // regeneration. Unticking leaves the copied values in place as a starting point.
    for (std::size_t i = 1; i < 6; ++i) nbBJ_Thickness[i]->setEnabled(!same);
    if (same && !FUpdating) {
        const double v = nbBJ_Thickness[0]->value();
        for (std::size_t i = 1; i < 6; ++i) nbBJ_Thickness[i]->setValue(v);
    }
    // The copied values reach disabled boxes, which do not regenerate by themselves.
    readBoxJointInputs();
    generateBoxJoint();
}

void TfrmBoxJoint::nbBJ_BoxWidthMouseEnter(TNumberBox* box) {
    if (FOptions) setDualUnitText(box, FOptions->FLengthFormatSettings);
}

// The background is filled before the early return, so the area is painted even without a
// language. Past that check FMultilang can be dereferenced freely.
void TfrmBoxJoint::pbBoxJointPaint(QPainter& canvas) {
    const QRectF area = pbBoxJoint->rect();
    canvas.fillRect(area, QColor(0x2B, 0x2B, 0x2B));
    if (FLangID.isEmpty() || !FMultilang) return;
    canvas.setRenderHint(QPainter::Antialiasing, true);

    // One matrix, fitted to the cut outline and the current widget size, serves all three outlines
    // and the panel names, which keeps them aligned.
    const TPathMatrix m = boxJointPreviewMatrix(FOutlines.FEdgePath.pointBounds(), float(area.width()),
                                                float(area.height()));
    auto stroke = [&](const TPathData& outline, TAlphaColor colour) {
        if (outline.isEmpty()) return;
        // Transforms a copy, so FOutlines keeps its own coordinates for later repaints. Because
        // the matrix goes to the path and not to the painter, the pen width does not scale with
        // the box.
        TPathData copy = outline;
        copy.applyMatrix(m);
        QPen pen(qcolor(colour), BoxJointPreview::kStrokeThickness);
        pen.setCapStyle(Qt::FlatCap);
        canvas.setPen(pen);
        canvas.setBrush(Qt::NoBrush);
        canvas.drawPath(copy.toQPainterPath());
    };
    stroke(FOutlines.FEdgePath, BoxJointPreview::kCutColor);
    stroke(FOutlines.FScorePath, BoxJointPreview::kScoreColor);
    stroke(FOutlines.FEngravePath, BoxJointPreview::kEngraveColor);

    QFont font = canvas.font();
    font.setPixelSize(int(BoxJointPreview::kFontSize));
    canvas.setFont(font);
    const TLengthFormatSettings format = FOptions ? FOptions->FLengthFormatSettings : TLengthFormatSettings::Default();
    canvas.setPen(qcolor(BoxJointPreview::kTextColor));
    const QString line = boxJointInnerDimensionText(*FMultilang, FLangID, FOutlines, format);
    canvas.drawText(QRectF(BoxJointPreview::kTextPosition.X, BoxJointPreview::kTextPosition.Y, area.width() - 20, 24),
                    Qt::AlignLeft | Qt::AlignTop, line);

    canvas.setPen(qcolor(BoxJointPreview::kPanelNameColor));
    // The names are placed from FSettings but the lines come from FOutlines, so they match only if
    // generateBoxJoint ran after the last readBoxJointInputs.
    for (const TBoxJointPanelLabel& label : boxJointPanelLabels(FSettings)) {
        const TPointF a = m.map({label.Rect.Left, label.Rect.Top});
        const TPointF b = m.map({label.Rect.Right, label.Rect.Bottom});
        // Sorting the mapped corners keeps the width and height from going negative should the
        // matrix mirror an axis.
        const QRectF r(QPointF(std::min(a.X, b.X), std::min(a.Y, b.Y)), QPointF(std::max(a.X, b.X), std::max(a.Y, b.Y)));
        canvas.drawText(r, Qt::AlignCenter, boxJointPanelName(FMultilang->getTranslation(FLangID, label.Key)));
    }
}

// The constructor ran before a language and options were set, so the warning and the
// unit-dependent state are brought up to date here, on each showing.
void TfrmBoxJoint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    btnBJ_MakeBoxJointClick();
}

// Only a repaint is needed, because the fitting matrix is worked out anew in each paint and the
// outlines do not depend on the window size.
void TfrmBoxJoint::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    pbBoxJoint->update();
}
