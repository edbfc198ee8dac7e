/*
 * Asks for the measurements of a leather dice cup and shows beside them a fixed drawing that
 * explains the symbols. The constructor builds one row per value and connects the buttons; no box
 * triggers a calculation while it is edited. A caller sets the unit through setUnitMode, runs the
 * dialog and then calls settings, which reads the boxes afresh and returns validated millimetres.
 * FCurrentUnitMode links the two: it records the unit the boxes show, and settings converts by it.
 * The correction factor is a percentage and is kept out of every unit conversion.
 */
#include "generators/fDiceCup.h"

#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"
#include "settings/uOptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

// Decimals come before the range because a QDoubleSpinBox rounds its bounds to them: at one
// decimal a minimum of 0.01 would become 0. The range comes before the value, which would
// otherwise be clamped to the old limits.
TNumberBox* numberBox(const char* name, double value, double min, double max) {
    auto* b = named(new TNumberBox, name);
    b->setDecimals(2);
    b->setRange(min, max);
    b->setValue(value);
    b->setFixedWidth(90);
    return b;
}

// A dimension arrow from a to b with its name beside the middle.
void dimension(QPainter& p, QPointF a, QPointF b, const QString& name, QPointF textOffset) {
    p.drawLine(a, b);
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    // Equal end points have no direction, and dividing by their zero length would spoil the arrow
    // heads. The name is still drawn.
    if (len > 0) {
        // u points from a to b and n stands at right angles to it. Each head runs 7 pixels inwards
        // from its tip and is 6 wide. From (0, 0) to (100, 0), u is (1, 0) and n is (0, 1), so the
        // head at a has its corners at (0, 0), (7, 3) and (7, -3), and the one at b uses -u to
        // point the other way.
        const QPointF u = d / len, n(-u.y(), u.x());
        for (const auto& [tip, dir] : {std::pair{a, u}, std::pair{b, -u}}) {
            QPainterPath head;
            head.moveTo(tip);
            head.lineTo(tip + dir * 7 + n * 3);
            head.lineTo(tip + dir * 7 - n * 3);
            head.closeSubpath();
            p.fillPath(head, p.pen().color());
        }
    }
    // The text is centred in a 60 by 20 rectangle around the shifted midpoint, so textOffset moves
    // the middle of the name, not its corner.
    const QPointF m = (a + b) / 2 + textOffset;
    p.drawText(QRectF(m.x() - 30, m.y() - 10, 60, 20), Qt::AlignCenter, name);
}

} // namespace

TfrmDiceCup::TfrmDiceCup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDiceCup"));
    setWindowTitle(QStringLiteral("Dice Cup Designer"));
    resize(908, 440);

    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int row = 0;
    // Fills one grid row and advances the shared counter. The unit label takes its object name
    // from the box, as in nbDC_TopDUnit, so the box must already be named when it gets here.
    auto add = [&](QLabel* l, TNumberBox* b, const char* unit) {
        grid->addWidget(l, row, 0);
        grid->addWidget(b, row, 1);
        // The unit word of a length follows the unit setting ("mm" reads
        // "in" in inch mode, as every caption's unit word does).
        if (unit)
            grid->addWidget(named(new QLabel(QString::fromLatin1(unit)), b->objectName() + QStringLiteral("Unit")),
                            row, 2);
        ++row;
    };
    auto label = [](const char* name, const char* text) { return named(new QLabel(QString::fromUtf8(text)), name); };
    add(lblDC_TopD = label("lblDC_TopD", "Inner diameter at the top of the cup (Dt):"),
        nbDC_TopD = numberBox("nbDC_TopD", 60, 0.01, 10000), "mm");
    add(lblDCup_BottomD = label("lblDCup_BottomD", "Inner diameter at the bottom of the cup (Db):"),
        nbDC_BottomD = numberBox("nbDC_BottomD", 50, 0.01, 10000), "mm");
    add(lblDCup_Height = label("lblDCup_Height", "Cup height (h):"),
        nbDC_CupHeight = numberBox("nbDC_CupHeight", 90, 0.01, 100000), "mm");
    add(lblDC_LeatherThickness = label("lblDC_LeatherThickness", "Side leather thickness (t):"),
        nbDC_LeatherThickness = numberBox("nbDC_LeatherThickness", 2, 0.01, 10000), "mm");
    add(lblDC_OffsetToStitchLine_sb =
            label("lblDC_OffsetToStitchLine_sb", "Offset to the stitching line of the bottom (circular) piece (sb):"),
        nbDC_OffsetToStitchLine_sb = numberBox("nbDC_OffsetToStitchLine_sb", 3, 0.01, 10000), "mm");
    // The factor is a percentage, not a length; its box has no bounds of its own.
    add(lblDC_CompensationFactor =
            label("lblDC_CompensationFactor", "Correction factor based on leather thickness (f):"),
        nbDC_CompensationFactor = numberBox("nbDC_CompensationFactor", 58, -1e6, 1e6), "%");
    add(lblDC_OffsetToStitchLine_sd =
            label("lblDC_OffsetToStitchLine_sd", "Offset to the lower stitching line of the side panel (sd):"),
        nbDC_OffsetToStitchLine_sd = numberBox("nbDC_OffsetToStitchLine_sd", 3, 0.01, 10000), "mm");
    add(lblDC_OffsetToStitchLine_ss =
            label("lblDC_OffsetToStitchLine_ss", "Offset to the stitching line for closing the side seam (ss):"),
        nbDC_OffsetToStitchLine_ss = numberBox("nbDC_OffsetToStitchLine_ss", 2.5, 0.01, 10000), "mm");
    chkStitchTopRim = named(new QCheckBox(QStringLiteral("Add stitching at the top of the cup")), "chkStitchTopRim");
    chkStitchTopRim->setChecked(true);
    // Uses the same counter as add and steps it by hand. The check box takes row 8 across all
    // three columns, and the st row follows in row 9.
    grid->addWidget(chkStitchTopRim, row++, 0, 1, 3);
    add(lblDC_OffsetToStitchLine_st =
            label("lblDC_OffsetToStitchLine_st", "Offset to the upper stitching line of the side panel (st):"),
        nbDC_OffsetToStitchLine_st = numberBox("nbDC_OffsetToStitchLine_st", 3, 0.01, 10000), "mm");
    grid->setColumnStretch(0, 1);
    left->addLayout(grid);
    left->addStretch(1);
    auto* buttons = new QHBoxLayout;
    btnDC_OK = named(new QPushButton(QStringLiteral("OK")), "btnDC_OK");
    btnBJ_Cancel = named(new QPushButton(QStringLiteral("Cancel")), "btnBJ_Cancel");
    btnDC_OK->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btnBJ_Cancel);
    buttons->addWidget(btnDC_OK);
    left->addLayout(buttons);
    root->addLayout(left, 3);

    pbDC_Explanation = named(new TPaintBox, "pbDC_Explanation");
    pbDC_Explanation->setMinimumSize(340, 300);
    pbDC_Explanation->OnPaint = [this](TPaintBox*, QPainter& p) { paintExplanation(p); };
    root->addWidget(pbDC_Explanation, 2);

    // The upper stitching line is drawn and ends the seam's stitching whether
    // or not the top rim gets holes, so st stays editable either way.
    connect(btnDC_OK, &QPushButton::clicked, this, &QDialog::accept);
    // Return in a number box takes the typed value and then confirms the
    // dialog, as Return does elsewhere in a dialog.
    for (TNumberBox* box : findChildren<TNumberBox*>())
        box->OnReturn = [this](TNumberBox*) {
            // Set for all nine boxes, the factor included, since findChildren goes by type. It
            // finds them only because the layouts have given them a parent by now.
            if (btnDC_OK->isEnabled()) btnDC_OK->click();
        };
    connect(btnBJ_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only the length boxes get the text in both units; for a percentage it would mean nothing.
    for (TNumberBox* box : lengthBoxes()) box->OnMouseEnter = [this](TNumberBox* b) { nbDC_TopDMouseEnter(b); };
}

// Decides which boxes take part in unit conversion. A new length box must be added here, or it
// would keep its millimetre number while settings reads it as inches.
QList<TNumberBox*> TfrmDiceCup::lengthBoxes() const {
    return {nbDC_TopD,
            nbDC_BottomD,
            nbDC_CupHeight,
            nbDC_LeatherThickness,
            nbDC_OffsetToStitchLine_sb,
            nbDC_OffsetToStitchLine_sd,
            nbDC_OffsetToStitchLine_ss,
            nbDC_OffsetToStitchLine_st};
}

// Keeps a pointer to the options, which must therefore outlive the dialog. Values are converted
// only when the mode differs from the one shown, so calling this again with the same unit leaves
// them alone. No guard flag is needed during the conversion, because nothing here listens for
// changed values.
void TfrmDiceCup::setUnitMode(const TKV_Options& options) {
    FOptions = &options;
    installExpressionEdit(lengthBoxes());
    if (options.FUnitMode != FCurrentUnitMode) {
        FCurrentUnitMode = options.FUnitMode;
        switchNumberBoxUnits(lengthBoxes(), options.FLengthFormatSettings);
    }
}

TDiceCupSettings TfrmDiceCup::settings() const {
    const bool inch = FCurrentUnitMode == umIN;
    auto mm = [inch](const TNumberBox* box) { return readLengthMm(box, inch); };
    TDiceCupSettings s;
    s.TopD = mm(nbDC_TopD);
    s.BottomD = mm(nbDC_BottomD);
    s.CupHeight = mm(nbDC_CupHeight);
    s.LeatherThickness = mm(nbDC_LeatherThickness);
    s.OffsetSb = mm(nbDC_OffsetToStitchLine_sb);
    // Passing false makes the reader take the number as it stands in either mode. Treated as
    // inches, 58 percent would come out as 1473.2.
    s.CompensationFactor = readLengthMm(nbDC_CompensationFactor, false);
    s.OffsetSd = mm(nbDC_OffsetToStitchLine_sd);
    s.OffsetSs = mm(nbDC_OffsetToStitchLine_ss);
    s.StitchTopRim = chkStitchTopRim->isChecked();
    s.OffsetSt = mm(nbDC_OffsetToStitchLine_st);
    // Validation works on the returned object only; the boxes keep what was typed. OffsetSt is
    // filled in even when StitchTopRim is false.
    return s.validated();
}

void TfrmDiceCup::nbDC_TopDMouseEnter(TNumberBox* box) {
    if (FOptions) setDualUnitText(box, FOptions->FLengthFormatSettings);
}

// A schematic that reads none of the boxes, so it does not change with the values. Sideways it
// follows the widget width, while heights and radii are fixed in pixels. Later parts rely on the
// pen and brush left by earlier ones, so moving a block means checking both.
void TfrmDiceCup::paintExplanation(QPainter& p) {
    const QRectF area = pbDC_Explanation->rect();
    p.fillRect(area, palette().color(QPalette::Base));
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = palette().color(QPalette::Text);
    const QColor leather(0xC8, 0x9A, 0x6A);
    const QColor stitch(0xD0, 0x40, 0x40);
    QFont f = p.font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);

    // The cup in section (top left): two tapering walls of thickness t and the bottom.
    const double w = area.width();
    // t is added outwards from halfTop and halfBottom, which makes those two the inner half
    // widths. The Dt and Db arrows below therefore span the inside of the cup, without the walls.
    const double cx = w * 0.25, top = 40, bottom = 170, halfTop = w * 0.13, halfBottom = w * 0.10, t = 7;
    QPainterPath wallL, wallR;
    wallL.moveTo(cx - halfTop - t, top);
    wallL.lineTo(cx - halfTop, top);
    wallL.lineTo(cx - halfBottom, bottom);
    wallL.lineTo(cx - halfBottom - t, bottom);
    wallL.closeSubpath();
    wallR.moveTo(cx + halfTop, top);
    wallR.lineTo(cx + halfTop + t, top);
    wallR.lineTo(cx + halfBottom + t, bottom);
    wallR.lineTo(cx + halfBottom, bottom);
    wallR.closeSubpath();
    p.fillPath(wallL, leather);
    p.fillPath(wallR, leather);
    // Lies under the walls and spans their outer faces. The h arrow stops at its upper side, so
    // the height excludes the bottom.
    p.fillRect(QRectF(cx - halfBottom - t, bottom, 2 * (halfBottom + t), t), leather.darker(115));
    p.setPen(QPen(ink, 1));
    dimension(p, {cx - halfTop, top - 14}, {cx + halfTop, top - 14}, QStringLiteral("Dt"), {0, -10});
    dimension(p, {cx - halfBottom, bottom - 14}, {cx + halfBottom, bottom - 14}, QStringLiteral("Db"), {0, -10});
    dimension(p, {cx + halfTop + t + 14, top}, {cx + halfTop + t + 14, bottom}, QStringLiteral("h"), {14, 0});
    p.drawText(QRectF(cx - halfTop - t - 36, top + 20, 30, 20), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("t"));
    p.drawLine(QPointF(cx - halfTop - t - 4, top + 30), QPointF(cx - halfTop - t / 2, top + 30));

    // The bottom disc with its stitching circle (top right).
    const QPointF disc(w * 0.76, 105);
    const double rd = 42;
    QPen dashed(stitch, 1.5, Qt::DashLine);
    p.setBrush(leather);
    p.drawEllipse(disc, rd, rd);
    // Cleared so that the stitching circle and the two drawPath calls further down draw lines
    // only.
    p.setBrush(Qt::NoBrush);
    p.setPen(dashed);
    p.drawEllipse(disc, rd - 10, rd - 10);
    p.setPen(QPen(ink, 1));
    p.drawText(QRectF(disc.x() + rd + 6, disc.y() - 10, 30, 20), Qt::AlignVCenter, QStringLiteral("sb"));
    // Runs from the stitching circle, 10 pixels inside the rim, to 4 pixels beyond it, where the
    // sb label begins 2 pixels further on.
    p.drawLine(disc + QPointF(rd - 10, 0), disc + QPointF(rd + 4, 0));

    // The side panel unrolled (below): the wide top rim is the outer arc, the
    // bottom rim the inner one; the stitching lines run inside both and the seam.
    const QPointF apex(w * 0.5, 530);
    const double r1 = 300, r2 = 200, a0 = -110, a1 = -70;  // degrees, -90 points up
    // Polar coordinates around apex. As y grows downwards, a negative sine goes up: at -90
    // degrees, radius 300 lands at y = 530 - 300 = 230 and radius 200 at y = 330.
    auto at = [&](double r, double deg) {
        const double a = deg * std::numbers::pi / 180.0;
        return apex + QPointF(r * std::cos(a), r * std::sin(a));
    };
    QPainterPath band;
    band.moveTo(at(r1, a0));
    // Straight pieces of one degree stand in for the arc; at radius 300 they stray from it by
    // about 0.01 pixel. Whole-degree steps are exact in a double, so the loop does reach a1.
    for (double d = a0; d <= a1; d += 1) band.lineTo(at(r1, d));
    band.lineTo(at(r2, a1));
    // Walks back from a1 to a0, so that the outline goes around the band; in the same direction as
    // before its sides would cross.
    for (double d = a1; d >= a0; d -= 1) band.lineTo(at(r2, d));
    band.closeSubpath();
    p.fillPath(band, leather);
    p.drawPath(band);
    p.setPen(dashed);
    // The lines keep 12 pixels from each rim, at radii 212 and 288. The seam margin is an angle
    // instead: 3 degrees is about 15 pixels at the outer line and 11 at the inner one, so it
    // narrows towards the bottom rim.
    const double sdR = r2 + 12, stR = r1 - 12, ssA = 3.0;
    QPainterPath lines;
    lines.moveTo(at(stR, a0 + ssA));
    for (double d = a0 + ssA; d <= a1 - ssA; d += 1) lines.lineTo(at(stR, d));
    lines.lineTo(at(sdR, a1 - ssA));
    for (double d = a1 - ssA; d >= a0 + ssA; d -= 1) lines.lineTo(at(sdR, d));
    lines.closeSubpath();
    p.drawPath(lines);
    p.setPen(QPen(ink, 1));
    const QPointF outerMid = at(r1, -90), innerMid = at(r2, -90);
    // Both names fit into the 12 pixel strip between rim and stitching line: st lies below the
    // outer arc, from y = 232 to 244, and sd above the inner one, from 316 to 328.
    p.drawText(QRectF(outerMid.x() - 15, outerMid.y() + 2, 30, 12), Qt::AlignCenter, QStringLiteral("st"));
    p.drawText(QRectF(innerMid.x() - 15, innerMid.y() - 14, 30, 12), Qt::AlignCenter, QStringLiteral("sd"));
    // Halfway between the radii, at 250, on the right-hand edge; the label starts 6 pixels outside
    // it.
    const QPointF seam = at((r1 + r2) / 2, a1);
    p.drawText(QRectF(seam.x() + 6, seam.y() - 10, 30, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ss"));
}
