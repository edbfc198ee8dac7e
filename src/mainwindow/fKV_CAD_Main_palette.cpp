// The line-style palette beside the canvas: 40 boxes in two columns that
// choose the style of new shapes and restyle the selection, Ctrl+click to hide
// or show a style, the style's context menu, the digit keys and the editor.
#include "mainwindow/fKV_CAD_Main.h"

#include "mainwindow/fEditPallet.h"
#include "widgets/fPaintBox.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The boxes of each column, top to bottom.
constexpr int kLeftColumn[] = {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
// With the left column this covers each index from 0 to 39 once. The index also picks the slot in
// ui.pbPallet, so a duplicate here would overwrite the pointer to an earlier box and a missing one
// would leave its slot unfilled.
constexpr int kRightColumn[] = {5, 6, 7, 8, 9, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};

// The caption beside a box: the digit key that chooses it, "*" for the
// styles with fixed roles.
QString boxCaption(int index) {
    // Indexes count from 0 and keys from 1: index 0 shows "1", index 8 shows "9", and index 9
    // takes the "0" key. Indexes from 10 up to the fixed roles have no key and stay blank.
    if (index < 9) return QString::number(index + 1);
    if (index == 9) return QStringLiteral("0");
    if (index >= kPalletStitchingHole) return QStringLiteral("*");
    return QString();
}

// The key of the hint of a box with a fixed role ("#37 Stitching Hole"); none for the others.
const char* boxHintKey(int index) {
    switch (index) {
    case kPalletStitchingHole:
        return "palletHintStitchingHole";
    case kPalletBoundary:
        return "palletHintBoundary";
    case kPalletScale:
        return "palletHintScale";
    case kPalletOffsetPreview:
        return "palletHintOffsetPreview";
    default:
        return nullptr;
    }
}

} // namespace

// Builds the boxes from the two index tables, ties each to its palette entry, then wires the
// context menu and the edit button. The panels and newShapeStyle.FPalletList must be filled
// beforehand, because the boxes take their entry pointers only once, here.
void TfrmKorv::buildPalettePanel() {
    auto fill = [this](QFrame* panel, const int* indices, int count) {
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(2, 3, 2, 3);
        column->setSpacing(2);
        for (int i = 0; i < count; ++i) {
            const int index = indices[i];
            auto* row = new QHBoxLayout;
            row->setSpacing(2);
            auto* caption = new QLabel(boxCaption(index), panel);
            // Object names use the index from 0 and the tool tips count from 1: index 7 is
            // lblPallet07 and pbPallet07, but its tip reads "#08".
            caption->setObjectName(QStringLiteral("lblPallet%1").arg(index, 2, 10, QLatin1Char('0')));
            caption->setFixedWidth(10);
            caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(caption);
            auto* box = new TPaintBox(panel);
            box->setObjectName(QStringLiteral("pbPallet%1").arg(index, 2, 10, QLatin1Char('0')));
            if (const char* key = boxHintKey(index))
                setToolTipKey(box, key, QString::number(index + 1));
            else
                box->setToolTip(QStringLiteral("#%1").arg(index + 1, 2, 10, QLatin1Char('0')));
            box->setMinimumHeight(12);
            box->setCursor(Qt::PointingHandCursor);
            // All boxes share the same handlers; the sender's TagObject tells them which style is
            // meant.
            box->OnPaint = [this](TPaintBox* sender, QPainter& canvas) { pbPallet00Paint(sender, canvas); };
            box->OnMouseDown = [this](TPaintBox* sender, QMouseEvent* e) {
                pbPallet00MouseDown(sender, e->button(), e->modifiers(), e->globalPosition().toPoint());
            };
            box->OnDblClick = [this](TPaintBox* sender, QMouseEvent*) { pbPallet00DblClick(sender); };
            // Stored by style index, not by place in the column, so that the loop below can pair
            // pbPallet[i] with FPalletList[i].
            ui.pbPallet[size_t(index)] = box;
            row->addWidget(box, 1);
            column->addLayout(row, 1);
        }
    };
    fill(ui.pnlPalletLeft, kLeftColumn, int(std::size(kLeftColumn)));
    fill(ui.pnlPalletRight, kRightColumn, int(std::size(kRightColumn)));
    // Stops at the shorter of the two lists. A box left without an entry paints nothing and
    // ignores clicks, as its handlers return on a null TagObject.
    for (size_t i = 0; i < newShapeStyle.FPalletList.size() && i < ui.pbPallet.size(); ++i)
        ui.pbPallet[i]->TagObject = newShapeStyle.FPalletList[i].get();

    ui.pmLinePalette = new QMenu(this);
    ui.pmLinePalette->setObjectName(QStringLiteral("pmLinePalette"));
    auto command = [this](const char* name, auto handler) {
        QAction* a = action(QString::fromLatin1(name));
        ui.pmLinePalette->addAction(a);
        connect(a, &QAction::triggered, this, handler);
        a->setEnabled(true);
    };
    // These commands get no box passed in: they work on FSelectedPalette, which the right click
    // sets before the menu opens.
    command("actLinePaletteShowHide", [this] { actLinePaletteShowHideExecute(); });
    command("actLinePaletteSelectAll", [this] { actLinePaletteSelectAllExecute(); });
    command("actLinePaletteUnselectLineType", [this] { actLinePaletteUnselectLineTypeExecute(); });
    command("actLinePaletteUnselectOthers", [this] { actLinePaletteUnselectOthersExecute(); });

    connect(ui.btnEditPalette, &QPushButton::clicked, this, [this] { btnEditPaletteClick(); });
    ui.btnEditPalette->setEnabled(true);
    if (ui.FChkHideStrokes)
        connect(ui.FChkHideStrokes, &QCheckBox::toggled, this, [this] { chkHideStrokeLinesChange(); });
}

// Makes one entry the current style. aEntry must come from FPalletList, or no entry ends up
// flagged. Colour, thickness and dash are copied, so a later edit of the entry has to refresh
// them, as btnEditPaletteClick does.
void TfrmKorv::selectPalette(TDrawPallet* aEntry, bool aRepaintPanels) {
    if (!aEntry) return;
    for (auto& e : newShapeStyle.FPalletList) e->FIsSelected = e.get() == aEntry;
    newShapeStyle.FCurrentColor = aEntry->getColor();
    newShapeStyle.FCurrentThickness = aEntry->FThickness;
    newShapeStyle.FCurrentDash = aEntry->FDash;
    newShapeStyle.FSelectedPalette = aEntry;
    if (aRepaintPanels) repaintPalettePanels();
}

// Sets every entry alike and falls back to the first style as the current one. Only the panels are
// repainted here, not the canvas.
void TfrmKorv::setAllPalettesVisible(bool aVisible) {
    for (auto& e : newShapeStyle.FPalletList) e->FIsVisible = aVisible;
    if (!newShapeStyle.FPalletList.empty()) selectPalette(newShapeStyle.FPalletList.front().get(), true);
}

// Flips one style between shown and hidden. Hiding also drops its shapes from the selection;
// showing it again does not select them back.
void TfrmKorv::togglePaletteVisible(TDrawPallet* aEntry) {
    if (!aEntry) return;
    aEntry->FIsVisible = !aEntry->FIsVisible;
    if (!aEntry->FIsVisible && project.PathList) {
        // Hidden shapes cannot stay selected: nothing could show or pick them.
        const int index = paletteIndexOf(newShapeStyle.FPalletList, aEntry);
        applyPaletteSelection(*project.PathList, index, TPaletteSelectionCommand::UnselectLineType);
    }
    repaintPalettePanels();
    repaintCanvas();
}

void TfrmKorv::repaintPalettePanels() {
    if (ui.pnlPalletRight) ui.pnlPalletRight->update();
    if (ui.pnlPalletLeft) ui.pnlPalletLeft->update();
    for (TPaintBox* box : ui.pbPallet)
        if (box) box->update();
}

// Treats a digit as a left click on its box, modifiers included, so Ctrl+digit hides or shows the
// style just as Ctrl+click does.
void TfrmKorv::selectPaletteByDigitKey(QChar aKey, Qt::KeyboardModifiers aShift) {
    if (aKey < QLatin1Char('0') || aKey > QLatin1Char('9')) return;
    // Mirrors boxCaption: "1" gives index 0, "9" gives 8 and "0" gives 9.
    const int index = aKey == QLatin1Char('0') ? 9 : aKey.digitValue() - 1;
    // The empty point does no harm, since only the right button's menu uses the position.
    if (TPaintBox* box = ui.pbPallet[size_t(index)]) pbPallet00MouseDown(box, Qt::LeftButton, aShift, QPoint());
}

// The boxes and FSelectedPalette hold plain pointers into the list, so they are nulled before the
// list lets go of its entries. A paint or click arriving later then finds null and returns.
void TfrmKorv::freePalette() {
    for (TPaintBox* box : ui.pbPallet)
        if (box) box->TagObject = nullptr;
    newShapeStyle.FSelectedPalette = nullptr;
    newShapeStyle.FPalletList.clear();
}

// Paints in layers: background, sample line, red frame for the current style, and a cross for a
// hidden one. The later marks must stay on top of the sample.
void TfrmKorv::pbPallet00Paint(TPaintBox* aSender, QPainter& aCanvas) {
    auto* entry = static_cast<TDrawPallet*>(aSender ? aSender->TagObject : nullptr);
    if (!entry) return;
    // All boxes share the size of the first one.
    const TPaintBox* first = ui.pbPallet[0] ? ui.pbPallet[0] : aSender;
    const double W = first->width();
    const double H = first->height();
    aCanvas.setRenderHint(QPainter::Antialiasing, true);
    aCanvas.fillRect(aSender->rect(), canvas.FIsBlackBackgroundMode ? Qt::black : Qt::white);
    const QPen line = strokePen(entry->getColor(), entry->FThickness * canvas.FPrintLineFactor, entry->FDash);
    if (line.style() != Qt::NoPen) {
        aCanvas.setPen(line);
        // Drawn far beyond the right edge and clipped by the widget, so the sample shows no line
        // end in a box narrower than 999.
        aCanvas.drawLine(QPointF(0.0, H / 2.0), QPointF(999.0, H / 2.0));
    }
    if (entry->FIsSelected) {
        aCanvas.setPen(strokePen(0xFFFF0000u, 2.0f, TStrokeDash::Solid));
        aCanvas.setBrush(Qt::NoBrush);
        aCanvas.drawRect(QRectF(0.0, 0.0, W, H));
    }
    if (!entry->FIsVisible) {
        // The cross takes the opposite of the background colour, so it shows in both modes.
        aCanvas.setPen(strokePen(canvas.FIsBlackBackgroundMode ? 0xFFFFFFFFu : 0xFF000000u, 2.0f, TStrokeDash::Solid));
        aCanvas.drawLine(QPointF(0.0, 0.0), QPointF(W, H));
        aCanvas.drawLine(QPointF(0.0, H), QPointF(W, 0.0));
    }
}

void TfrmKorv::pbPallet00MouseDown(TPaintBox* aSender, Qt::MouseButton aButton, Qt::KeyboardModifiers aShift,
                                   QPoint aGlobalPos) {
    auto* entry = static_cast<TDrawPallet*>(aSender ? aSender->TagObject : nullptr);
    if (!entry) return;
    if (aButton == Qt::RightButton) {
        // Only the menu's target changes. The red frame and the current colour, thickness and dash
        // stay with the style chosen by left click.
        newShapeStyle.FSelectedPalette = entry;
        ui.pmLinePalette->popup(aGlobalPos);
        return;
    }
    if (aButton != Qt::LeftButton) return;
    if (aShift & Qt::ControlModifier) {
        paintCache.FShowDblClickLilneTypeChangeWarning = false;
        paintCache.FSplitNotSelectedWarning = false;
        togglePaletteVisible(entry);
        return;
    }
    // Comes before the tool check: with one of those tools down, a click still sets the current
    // style but leaves the selected shapes as they are.
    selectPalette(entry, true);
    auto toolDown = [this](const char* name) {
        const auto* b = findChild<QToolButton*>(QString::fromLatin1(name));
        return b && b->isChecked();
    };
    if (toolDown("sbStitch") || toolDown("sbOffset") || toolDown("sbBackdrop")) return;
    if (project.PathList) {
        std::vector<TKV_Path*> mandalaShapes;
        const bool changed = restyleSelectedShapes(*project.PathList, paletteIndexOf(newShapeStyle.FPalletList, entry),
                                                   *entry, &mandalaShapes);
        // Replicas follow their restyled shapes before the snapshot below, so that one undo step
        // holds both.
        for (TKV_Path* shape : mandalaShapes) updateMandalaReplicas(shape, false);
        if (changed) {
            // Deselects only after a real change; clicking a style the shapes already have keeps
            // them selected.
            for (TKV_Path* shape : *project.PathList) shape->SetSelected(false);
            // Shapes that had the style already change nothing: no step.
            saveUndoSnapshotIfChanged(QStringLiteral("L25664"));
        }
    }
    repaintCanvas();
}

// Qt delivers a press before the double click, so the style is already chosen by now. This only
// raises the warning flag, which a Ctrl+click clears again.
void TfrmKorv::pbPallet00DblClick(TPaintBox*) {
    paintCache.FShowDblClickLilneTypeChangeWarning = true;
    repaintCanvas();
}

void TfrmKorv::btnEditPaletteClick() {
    // Made on first use and kept, with the window as its parent. The texts and the list are set
    // again at each opening, since language and palette may have changed in between.
    if (!ui.frmEditPallet) ui.frmEditPallet = new TfrmEditPallet(this);
    localizeForm(ui.frmEditPallet);
    ui.frmEditPallet->setPalletList(newShapeStyle.FPalletList);
    for (int i = 0; i < ui.frmEditPallet->cmbLineTypeNum->count(); ++i)
        ui.frmEditPallet->cmbLineTypeNum->setItemText(
            i, interfaceSettings.format(QStringLiteral("LineTypeNumber"), {i + 1}));
    ui.frmEditPallet->selectEntry(newShapeStyle.currentPaletteIndex());
    const int result = ui.frmEditPallet->exec();
    if (result == TfrmEditPallet::ResultOK) {
        ui.frmEditPallet->copyTo(newShapeStyle.FPalletList);
    } else if (result == TfrmEditPallet::ResultDefault) {
        buildDefaultPalette(newShapeStyle.FPalletList, false);
    } else {
        // Any other result leaves the palette untouched, so there is nothing to refresh.
        return;
    }
    // The current values are copies made by selectPalette; without this they would keep the look
    // from before the edit.
    if (TDrawPallet* selected = newShapeStyle.selectedPalette()) {
        newShapeStyle.FCurrentColor = selected->getColor();
        newShapeStyle.FCurrentThickness = selected->FThickness;
        newShapeStyle.FCurrentDash = selected->FDash;
    }
    applyThemeColors(canvas.FIsBlackBackgroundMode);
    repaintPalettePanels();
    repaintCanvas();
}

// Needs no check of its own: togglePaletteVisible returns on null.
void TfrmKorv::actLinePaletteShowHideExecute() { togglePaletteVisible(newShapeStyle.FSelectedPalette); }

void TfrmKorv::actLinePaletteSelectAllExecute() {
    if (!project.PathList || !newShapeStyle.FSelectedPalette) return;
    // Shapes are matched by the style's position in the list, hence the step from pointer to
    // index. Only the selection changes, so the canvas alone is repainted and no undo step is
    // saved.
    applyPaletteSelection(*project.PathList, paletteIndexOf(newShapeStyle.FPalletList, newShapeStyle.FSelectedPalette),
                          TPaletteSelectionCommand::SelectAll);
    repaintCanvas();
}

void TfrmKorv::actLinePaletteUnselectLineTypeExecute() {
    if (!project.PathList || !newShapeStyle.FSelectedPalette) return;
    applyPaletteSelection(*project.PathList, paletteIndexOf(newShapeStyle.FPalletList, newShapeStyle.FSelectedPalette),
                          TPaletteSelectionCommand::UnselectLineType);
    repaintCanvas();
}

void TfrmKorv::actLinePaletteUnselectOthersExecute() {
    if (!project.PathList || !newShapeStyle.FSelectedPalette) return;
    applyPaletteSelection(*project.PathList, paletteIndexOf(newShapeStyle.FPalletList, newShapeStyle.FSelectedPalette),
                          TPaletteSelectionCommand::UnselectOthers);
    repaintCanvas();
}

void TfrmKorv::chkHideStrokeLinesChange() { updateHideStrokeLines(); }

// Strokes are hidden only while the box is checked and the sbLeatherSimulator button is down, so a
// change of either has to come through here.
void TfrmKorv::updateHideStrokeLines() {
    if (!ui.FChkHideStrokes) return;
    const auto* leather = findChild<QToolButton*>(QStringLiteral("sbLeatherSimulator"));
    const bool hide = ui.FChkHideStrokes->isChecked() && leather && leather->isChecked();
    // Checking the box while that button is up leaves the result false, so nothing is repainted.
    if (hide == canvas.FHideStrokeLines) return;
    canvas.FHideStrokeLines = hide;
    repaintCanvas();
}
