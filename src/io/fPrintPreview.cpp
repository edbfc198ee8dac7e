/*
 * Builds the print preview dialog and keeps its controls, the page layout in FLayout and the
 * cached picture FCache in step. Control values are copied into FLayout by syncLayoutControls;
 * pbPreviewResize then lays the pages out and renders the document into FCache. Adding or removing
 * pages, changing tile numbers and moving the mouse only change FLayout and repaint, so the
 * document is not rendered again for them. Painting puts the page frames over the cached picture.
 * The page setup does nothing until setPageSetupDialog has supplied a printer and a routine, and
 * printing takes its choices from printSettings.
 */
#include "io/fPrintPreview.h"

#include "settings/MathExpParser.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

TNumberBox* numberBox(const char* name, double min, double max, int decimals, double step, double value) {
    auto* b = named(new TNumberBox, name);
    // Decimals and range come before the value, because a QDoubleSpinBox rounds and clamps a value
    // to whatever is in force when it is set.
    b->setDecimals(decimals);
    b->setRange(min, max);
    b->setHorzIncrement(float(step));
    b->setVertIncrement(float(step));
    b->setValue(value);
    b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    b->setMinimumWidth(70);
    return b;
}

// Keeps Qt's button type out of the layout class. Middle and side buttons are still passed on, as
// Other, so FLayout decides what to do with them.
TPrintLayout::TMouseButton layoutButton(Qt::MouseButton b) {
    if (b == Qt::LeftButton) return TPrintLayout::TMouseButton::Left;
    if (b == Qt::RightButton) return TPrintLayout::TMouseButton::Right;
    return TPrintLayout::TMouseButton::Other;
}

// Positions are relative to the paint box and in the same logical units as the width and height
// given to FLayout, so no scaling is needed on high-density screens.
TPointF pointOf(const QMouseEvent* e) { return {float(e->position().x()), float(e->position().y())}; }

} // namespace

std::vector<TPointF> printerResolutions(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) return {TPointF(300.0f, 300.0f)};
    std::vector<TPointF> list;
    // Qt reports one number per resolution, so it serves both axes. The order is kept:
    // applyPageSetup uses the chosen index on this same list.
    for (int r : printer.supportedResolutions()) list.emplace_back(float(r), float(r));
    return list;
}

TfrmPreview::TfrmPreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    resize(1100, 800);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Upper panel: page setup, what is printed and how, and the two closing buttons.
    pnlTools = named(new QFrame, "pnlTools");
    pnlTools->setFrameShape(QFrame::StyledPanel);
    {
        auto* l = addControlRows(pnlTools, QMargins(8, 6, 8, 6), 6);
        l->addWidget(btnPageSetup = named(new QPushButton(QStringLiteral("Page Settings")), "btnPageSetup"));
        l->addSpacing(12);
        l->addWidget(lblPPV_LineThickness = named(new QLabel(QStringLiteral("Thickness: x")), "lblPPV_LineThickness"));
        l->addWidget(nbPrintLineThickFactor = numberBox("nbPrintLineThickFactor", 0.1, 10.0, 1, 0.1, 1.0));
        l->addSpacing(12);
        l->addWidget(chkPrintStitchingHoleAsDot = named(new QCheckBox(QStringLiteral("Print stitching holes as dots")),
                                                        "chkPrintStitchingHoleAsDot"));
        l->addWidget(chkShowNotForPrintLines = named(
                         new QCheckBox(QStringLiteral("Show shapes to be ignored at printing")), "chkShowNotForPrintLines"));
        l->addWidget(chkPrintSelectedShapesOnly = named(new QCheckBox(QStringLiteral("Print selected shapes only")),
                                                        "chkPrintSelectedShapesOnly"));
        l->addWidget(chkPrintIntoMergin =
                         named(new QCheckBox(QStringLiteral("Print shapes outside the print area")), "chkPrintIntoMergin"));
        l->addStretch(1);
        l->addWidget(btnClosePrintPreview = named(new QPushButton(QStringLiteral("Cancel")), "btnClosePrintPreview"));
        l->addWidget(btnExecutePrint = named(new QPushButton(QStringLiteral("Print")), "btnExecutePrint"));
    }
    root->addWidget(pnlTools);

    // Lower panel: pages and tiles, colour and the ruler.
    pnlTools2 = named(new QFrame, "pnlTools2");
    pnlTools2->setFrameShape(QFrame::StyledPanel);
    {
        auto* l = addControlRows(pnlTools2, QMargins(8, 6, 8, 6), 6);
        l->addWidget(btnAddPage = named(new QPushButton(QStringLiteral("Page +")), "btnAddPage"));
        l->addWidget(btnRemovePage = named(new QPushButton(QStringLiteral("Page -")), "btnRemovePage"));
        l->addSpacing(12);
        l->addWidget(chkTilePrint = named(new QCheckBox(QStringLiteral("Tile Print")), "chkTilePrint"));
        l->addWidget(lblNumTilesX = named(new QLabel(QStringLiteral("# of horizontal tiles:")), "lblNumTilesX"));
        l->addWidget(nbPreview_TileX = numberBox("nbPreview_TileX", 1, 20, 0, 1, 2));
        // The overlap, unlike the tile count, may go down to 0, so that tiles meet edge to edge.
        l->addWidget(lblTilesOverlap = named(new QLabel(QStringLiteral("Overlap length (mm):")), "lblTilesOverlap"));
        l->addWidget(nbTileOverlapLen = numberBox("nbTileOverlapLen", 0, 20, 1, 1, 10));
        l->addSpacing(12);
        l->addWidget(chkPrintInColor = named(new QCheckBox(QStringLiteral("Color Print")), "chkPrintInColor"));
        l->addWidget(chkPreview_RulerInside = named(new QCheckBox(QStringLiteral("Print ruler inside")),
                                                    "chkPreview_RulerInside"));
        l->addStretch(1);
    }
    root->addWidget(pnlTools2);
    // The tool panels take the window's width and more rows where it is
    // narrow (fitToolRows); their one-row width must not be the window's least.
    for (QFrame* panel : {pnlTools, pnlTools2}) panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    pbPreview = named(new TPaintBox, "pbPreview");
    pbPreview->setMinimumSize(200, 150);
    // With the attribute off Qt clears the background before each paint, so pbPreviewPaint may
    // return without drawing and leave no old pixels behind.
    pbPreview->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The only stretch in the column: the preview takes all height the panels and the status row
    // leave over.
    root->addWidget(pbPreview, 1);

    auto* status = named(new QFrame, "StatusBar1");
    status->setFrameShape(QFrame::StyledPanel);
    {
        auto* l = new QHBoxLayout(status);
        l->setContentsMargins(8, 2, 8, 2);
        l->addWidget(lblDPI = named(new QLabel, "lblDPI"));
        l->addSpacing(16);
        l->addWidget(lblActiveDPI = named(new QLabel, "lblActiveDPI"));
        l->addSpacing(16);
        // What the calibration scales on each sheet are for, where the print is set up.
        lblPrintCalibration = named(new QLabel(QStringLiteral(
                                        "Please check the 100mm scales printed at the right bottom corner of the paper "
                                        "after print. If they are not 100mm, please set the Print Scale Calibration "
                                        "parameter in the option settings from [Edit]->[Settings...]")),
                                    "lblPrintCalibration");
        lblPrintCalibration->setProperty(kTextKeyProperty, QStringLiteral("PrintCalibrationMac"));
        lblPrintCalibration->setWordWrap(true);
        // The hint wraps into whatever width is left; ignoring its preferred width keeps the long
        // text from widening the window.
        lblPrintCalibration->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->addWidget(lblPrintCalibration, 1);
    }
    root->addWidget(status);

    btnExecutePrint->setDefault(true);
    // The dialog prints nothing itself. Print and Cancel only end it with an accepted or rejected
    // result for the caller to act on.
    connect(btnExecutePrint, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClosePrintPreview, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPageSetup, &QPushButton::clicked, this, [this] { btnPageSetupClick(); });
    connect(btnAddPage, &QPushButton::clicked, this, [this] { btnAddPageClick(); });
    connect(btnRemovePage, &QPushButton::clicked, this, [this] { btnRemovePageClick(); });
    connect(chkPrintStitchingHoleAsDot, &QCheckBox::toggled, this, [this] { pbPreviewResize(); });
    connect(nbPrintLineThickFactor, &QDoubleSpinBox::valueChanged, this, [this] { pbPreviewResize(); });
    // All five choices need a new picture, so they share one handler; only chkTilePrint also
    // changes another control. The ruler box is not among them: it is read by printSettings and
    // toggling it redraws nothing.
    for (QCheckBox* box : {chkShowNotForPrintLines, chkPrintIntoMergin, chkPrintSelectedShapesOnly, chkTilePrint,
                           chkPrintInColor})
        connect(box, &QCheckBox::toggled, this, [this] { chkShowNotForPrintLinesChange(); });
    for (TNumberBox* box : {nbPreview_TileX, nbTileOverlapLen})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { nbPreview_TileXChange(); });
    for (TNumberBox* box : {nbPrintLineThickFactor, nbPreview_TileX, nbTileOverlapLen})
        box->OnKeyDown = [this](TNumberBox* b, QKeyEvent* e) { return nbPrintLineThickFactorKeyDown(b, e); };

    pbPreview->OnPaint = [this](TPaintBox*, QPainter& canvas) { pbPreviewPaint(canvas); };
    pbPreview->OnResize = [this](TPaintBox*) { pbPreviewResize(); };
    // Without tracking Qt sends move events only while a button is held; FLayout.mouseMove is to
    // see plain hovering too.
    pbPreview->setMouseTracking(true);
    pbPreview->OnMouseDown = [this](TPaintBox*, QMouseEvent* e) {
        // FLayout reports whether the event changed something to show. Only then is the box
        // repainted, from the existing FCache.
        if (FLayout.mouseDown(layoutButton(e->button()), pointOf(e))) pbPreview->update();
    };
    pbPreview->OnMouseMove = [this](TPaintBox*, QMouseEvent* e) {
        if (FLayout.mouseMove(pointOf(e))) pbPreview->update();
    };
    pbPreview->OnMouseUp = [this](TPaintBox*, QMouseEvent* e) {
        if (FLayout.mouseUp(layoutButton(e->button()), pointOf(e))) pbPreview->update();
    };

    // Must stay last: ticking boxes in FormCreate fires the handlers connected above, and these
    // use the controls and the paint box.
    FormCreate();
}

void TfrmPreview::FormCreate() {
    FLayout = TPrintLayout();
    FPaintEvent = nullptr;
    FPrinter = nullptr;
    // On a new dialog each of these two ticks fires toggled and so runs pbPreviewResize.
    // FPaintEvent is already null here, so no document is painted yet.
    chkShowNotForPrintLines->setChecked(true);
    chkPrintIntoMergin->setChecked(true);
    btnRemovePage->setEnabled(false);
    // FLayout was replaced above and setChecked sends no signal when a box is already ticked, so
    // the control values are copied in explicitly.
    syncLayoutControls();
}

// The printer is borrowed, not owned: it must stay alive as long as the page setup can be opened,
// and pageSetup writes into it.
void TfrmPreview::setPageSetupDialog(QPrinter* printer, std::function<bool(QPrinter&)> execPageSetup) {
    FPrinter = printer;
    FExecPageSetup = std::move(execPageSetup);
}

void TfrmPreview::fitToolRows() {
    for (QFrame* panel : {pnlTools, pnlTools2}) fitControlRows(panel, width());
}

void TfrmPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Only the width decides how many controls fit in a row, so a change of height alone needs no
    // new arrangement.
    if (event->size().width() != event->oldSize().width()) fitToolRows();
}

// ---- Page setup -------------------------------------------------------------------------

bool TfrmPreview::pageSetup() {
    if (!FPrinter || !FExecPageSetup) return false;
    // Millimetres are what the layout reads back.
    QPageLayout pl = FPrinter->pageLayout();
    // Changes the unit, not the page: a margin of 1 inch is converted to 25.4 mm.
    pl.setUnits(QPageLayout::Millimeter);
    FPrinter->setPageLayout(pl);
    // On cancel FLayout stays as it was; the switch to millimetres remains on the printer.
    if (!FExecPageSetup(*FPrinter)) return false;
    applyPageSetup(*FPrinter);
    return true;
}

void TfrmPreview::btnPageSetupClick() {
    // pageSetup updates the layout values but renders no picture, so that follows here, and only
    // after a confirmed setup.
    if (pageSetup()) pbPreviewResize();
}

void TfrmPreview::applyPageSetup(QPrinter& printer) {
    // Qt's page layout already carries the orientation the paper is shown in,
    // so the printer needs no turning here.
    activateLayout();
    // A page setup may bring a page layout of its own mode; the sheet's corner
    // stays the origin.
    printer.setFullPage(true);
    // Needs the real paint box size and the full page mode, hence the two steps before it. It also
    // precedes the choice of resolution, which overwrites FDPIxy below.
    FLayout.applyPageSetup(pageSetupValuesOf(printer.pageLayout()), float(pbPreview->width()),
                           float(pbPreview->height()));
    const std::vector<TPointF> resolutions = printerResolutions(printer);
    const TPageSetupResolution choice = choosePageSetupResolution(resolutions);
    // A negative index means no resolution was chosen; the printer and FDPIxy then keep what they
    // have. ShownIndex is separate and serves only the label.
    if (choice.Index >= 0) {
        printer.setResolution(int(resolutions[size_t(choice.Index)].X));
        FLayout.FDPIxy = resolutions[size_t(choice.Index)];
    }
    lblDPI->setText(QString::number(double(FLayout.FDPI), 'g', 7));
    // Comes after setResolution because the printer's width and height are in device pixels: A4
    // paper, 210 mm wide, is about 2480 pixels at 300 dpi.
    lblActiveDPI->setText(activeDpiText(choice.ShownIndex, int(resolutions.size()), FLayout.FDPIxy, printer.width(),
                                        printer.height()));
}

// ---- Layout and painting ------------------------------------------------------------------

void TfrmPreview::syncLayoutControls() {
    // Only stores the values. Callers follow with the FLayout call that works from them: layout,
    // addPage or resetTile.
    FLayout.FTilePrint = chkTilePrint->isChecked();
    FLayout.FTileX = nbPreview_TileX->value();
    FLayout.FTileOverlapLen = nbTileOverlapLen->value();
}

void TfrmPreview::activateLayout() {
    // Before the first showing the paint box has no size of its own yet; the
    // dialog's layout gives it the one it will show with.
    if (layout() && !isVisible()) layout()->activate();
}

void TfrmPreview::updateRemovePageButton() { btnRemovePage->setEnabled(FLayout.canRemovePage()); }

void TfrmPreview::pbPreviewResize() {
    // The tile values must be in FLayout before layout runs, or the pages would be arranged for
    // the previous settings.
    syncLayoutControls();
    activateLayout();
    // The paint box lies below both tool panels already: no panel height to leave out.
    if (!FLayout.layout(float(pbPreview->width()), float(pbPreview->height()))) return;
    updateRemovePageButton();
    const qreal dpr = pbPreview->devicePixelRatioF() > 0 ? pbPreview->devicePixelRatioF() : 1.0;
    // The picture has one pixel per physical screen pixel: a box of 900 x 600 at ratio 2 gives
    // 1800 x 1200. The ratio set next lets the painter go on working in box units.
    FCache = QImage(QSize(qRound(pbPreview->width() * dpr), qRound(pbPreview->height() * dpr)),
                    QImage::Format_ARGB32_Premultiplied);
    FCache.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels, so it is filled even when there is no painter for the
    // document.
    FCache.fill(Qt::white);
    if (FPaintEvent) {
        // The painter lives only in this block: it must have finished with FCache before the
        // picture is drawn on screen.
        QPainter painter(&FCache);
        FPaintEvent(painter, FLayout.previewView(), getPrintThicknessFactor());
    }
    pbPreview->update();
}

void TfrmPreview::chkShowNotForPrintLinesChange() {
    if (chkTilePrint->isChecked()) {
        // Tiles and printing into the margins exclude each other. If the box was ticked, this
        // fires toggled and enters the method once more; the inner call finds it clear, so it ends
        // there. Turning tiles off enables the box again but does not restore the tick.
        chkPrintIntoMergin->setChecked(false);
        chkPrintIntoMergin->setEnabled(false);
    } else {
        chkPrintIntoMergin->setEnabled(true);
    }
    pbPreviewResize();
}

void TfrmPreview::nbPreview_TileXChange() {
    // Tile count and overlap move the page frames only; the picture in FCache stays valid.
    resetTile();
    pbPreview->update();
}

bool TfrmPreview::nbPrintLineThickFactorKeyDown(TNumberBox* box, QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The result is set before the box handles the key. Text that does not parse leaves the
        // value alone, and setValue clamps to the range: 4*3 in the thickness box ends as 10.
        if (const auto v = tryParseExpression(box->numberText().toStdString())) box->setValue(*v);
    }
    return false;  // the box finishes the key itself
}

void TfrmPreview::pbPreviewPaint(QPainter& canvas) {
    if (!FLayout.FProject) return;
    // FCache is null until a layout has succeeded. The frames come after it, since the opaque
    // white picture would cover them.
    if (!FCache.isNull()) canvas.drawImage(QPointF(0, 0), FCache);
    drawPreviewPages(canvas, FLayout);
}

void TfrmPreview::btnAddPageClick() {
    // A new page is to follow the tile settings now shown, so they are copied first.
    syncLayoutControls();
    FLayout.addPage();
    updateRemovePageButton();
    pbPreview->update();
}

void TfrmPreview::btnRemovePageClick() {
    FLayout.removePage();
    updateRemovePageButton();
    pbPreview->update();
}

// Used for the preview picture and for printSettings alike, so both get the same line thickness.
float TfrmPreview::getPrintThicknessFactor() const { return float(nbPrintLineThickFactor->value()); }

void TfrmPreview::resetTile() {
    syncLayoutControls();
    FLayout.resetTile();
}

int TfrmPreview::getNumTileX() const {
    // The box shows whole numbers; its text names the count.
    bool ok = false;
    const int n = nbPreview_TileX->numberText().toInt(&ok);
    // Text "3" gives 3 and "0" is raised to 1. Empty text or an expression such as "2+1" is no
    // integer, so the box's last value is rounded instead, again to at least 1.
    return ok ? std::max(1, n) : std::max(1, int(std::lround(nbPreview_TileX->value())));
}

TPrintSettings TfrmPreview::printSettings() const {
    TPrintSettings s;
    // Each axis is checked by itself: a ratio of 0 or less counts as uncalibrated, so (0, 1.02)
    // becomes (1, 1.02).
    s.Calibration = {FLayout.FCalibrationRatio.X > 0.0f ? FLayout.FCalibrationRatio.X : 1.0f,
                     FLayout.FCalibrationRatio.Y > 0.0f ? FLayout.FCalibrationRatio.Y : 1.0f};
    s.LineFactor = getPrintThicknessFactor();
    s.TilePrint = chkTilePrint->isChecked();
    s.PrintIntoMargin = chkPrintIntoMergin->isChecked();
    s.RulerInside = chkPreview_RulerInside->isChecked();
    s.OverlapLen = nbTileOverlapLen->value();
    // The boxes for hole dots, selected shapes, ignored shapes and colour are not part of this
    // result; they have to be read from the controls.
    return s;
}
