// The grid layer of the canvas with its settle timer, and the two background
// actions (dark or light canvas), which restyle the palette panels as well.
#include "mainwindow/fKV_CAD_Main.h"

#include "widgets/fPaintBox.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QTimer>

// Draws the grid and repaints it once more after the view has come to rest. The painting uses a
// cached grid plus a tick and scale that paintCache keeps between paints; when it reports
// movement, a one-shot timer starts, and its timeout empties the cache key and asks for a new
// paint. The two background commands set the canvas flag that the next grid paint reads, then
// carry the choice over to theme, panels, palette entries and ruler corner before repainting.
void TfrmKorv::drawGridLayer(QPainter& aCanvas, float w, float h, float deviceScale) {
    if (!interfaceSettings.FOptions) return;
    TGridSettings settings;
    settings.UnitMode = interfaceSettings.FOptions->FUnitMode;
    settings.LengthFormat = interfaceSettings.FOptions->FLengthFormatSettings;
    settings.BlackBackground = canvas.FIsBlackBackgroundMode;
    // The tick values change in this local copy, so both go back to paintCache before the early
    // return; otherwise a paint without movement would lose them.
    TGridTickState tick{paintCache.FGridTick, paintCache.FPrevScale};
    const bool moved = ::drawGridLayer(aCanvas, paintCache.FGrid, canvas.view(), w, h, deviceScale, settings, tick);
    paintCache.FGridTick = tick.FGridTick;
    paintCache.FPrevScale = tick.FPrevScale;
    if (!moved) return;
    // Made at the first movement and owned by the window. Starting it while it runs begins the
    // countdown anew, so a steady movement keeps putting the timeout off.
    if (!ui.FGridSettleTimer) {
        ui.FGridSettleTimer = new QTimer(this);
        ui.FGridSettleTimer->setObjectName(QStringLiteral("FGridSettleTimer"));
        ui.FGridSettleTimer->setSingleShot(true);
        ui.FGridSettleTimer->setInterval(kGridSettleMs);
        connect(ui.FGridSettleTimer, &QTimer::timeout, this, [this] { onGridSettleTimer(); });
    }
    // Fires 140 ms after the last paint of a moving view.
    ui.FGridSettleTimer->start();
}

void TfrmKorv::onGridSettleTimer() {
    // Matters for a call made while a countdown still runs, which would otherwise end in a second
    // repaint.
    if (ui.FGridSettleTimer) ui.FGridSettleTimer->stop();
    paintCache.FGrid.FGridCacheKey.clear();
    repaintCanvas();
}

namespace {

// The look of the palette panels and the labels beside its boxes: the
// program's own on the dark background, light panels with dark captions on
// the light one.
void stylePalettePanels(const std::initializer_list<QFrame*>& panels, bool black) {
    for (QFrame* panel : panels) {
        if (!panel) continue;
        panel->setProperty("styleLookup", black ? QString() : QStringLiteral("pushpanel"));
        // The selector names the panel because a bare QFrame rule would also reach its labels:
        // QLabel derives from QFrame.
        panel->setStyleSheet(black ? QString() : QStringLiteral("QFrame#%1 { background: #E6E6E6; }").arg(panel->objectName()));
        panel->setAutoFillBackground(!black);
        for (QLabel* label : panel->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            label->setProperty("styleLookup", black ? QString() : QStringLiteral("toollabel"));
            label->setStyleSheet(black ? QString() : QStringLiteral("color: #202020;"));
        }
    }
}

} // namespace

void TfrmKorv::actSetGridBackgroundBlackExecute() {
    canvas.FIsBlackBackgroundMode = true;
    applyThemeColors(true);
    stylePalettePanels({ui.pnlPalletLeft, ui.pnlPalletRight, ui.pnlPallet}, true);
    action(QStringLiteral("actSetGridBackgroundBlack"))->setChecked(true);
    for (auto& entry : newShapeStyle.FPalletList) entry->FIsBlackBackgroundMode = true;
    if (QWidget* corner = findChild<QWidget*>(QStringLiteral("pnlRulerCorner"))) {
        QPalette p = corner->palette();
        p.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        corner->setPalette(p);
    }
    repaintPalettePanels();
    repaintCanvas();
}

void TfrmKorv::actSetGridBackgroundWhiteExecute() {
    canvas.FIsBlackBackgroundMode = false;
    applyThemeColors(false);
    stylePalettePanels({ui.pnlPalletLeft, ui.pnlPalletRight, ui.pnlPallet}, false);
    action(QStringLiteral("actSetGridBackgroundWhite"))->setChecked(true);
    for (auto& entry : newShapeStyle.FPalletList) entry->FIsBlackBackgroundMode = false;
    if (QWidget* corner = findChild<QWidget*>(QStringLiteral("pnlRulerCorner"))) {
        QPalette p = corner->palette();
        // The colour is 0xAARRGGBB and fromRgba keeps its alpha; without options an opaque F8F8F8
        // is used.
        p.setColor(
            QPalette::Window,
            QColor::fromRgba(interfaceSettings.FOptions ? interfaceSettings.FOptions->FWhiteBGColor : 0xFFF8F8F8u));
        corner->setPalette(p);
    }
    repaintPalettePanels();
    repaintCanvas();
}
