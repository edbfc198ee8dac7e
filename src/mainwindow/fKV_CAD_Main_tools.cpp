// The tool column beside the canvas and what a left click does with the
// chosen tool: the button handler that sets a tool up, the return to the
// select tool, the dispatch of a click to the tool's routine and, when no
// tool takes it, the picking of the shapes under the click. What each tool
// does is its entry in the table of tools (uToolTable).
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uSelection.h"
#include "editing/uShapeDragging.h"
#include "mainwindow/uToolTable.h"
#include "geometry/uShapeConversions.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"
#include "model/UKorvel_geometry.h"
#include "platform/NumberText.h"
#include "stitching/uStitchToolState.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QMouseEvent>
#include <QKeyEvent>

QToolButton* TfrmKorv::toolButton(TToolKind aTool) const {
    if (!ui.pnlLeft || aTool == TToolKind::None) return nullptr;
    return ui.pnlLeft->findChild<QToolButton*>(toolButtonName(aTool));
}

TToolKind TfrmKorv::currentTool() const {
    if (!ui.FToolGroup) return TToolKind::None;
    const QAbstractButton* b = ui.FToolGroup->checkedButton();
    return b ? toolKindOfButton(b->objectName()) : TToolKind::None;
}

// Presses a tool's button (when it is enabled) and sets the tool up.
void TfrmKorv::chooseTool(TToolKind aTool, QToolButton* aSender) {
    QToolButton* b = toolButton(aTool);
    if (!b || !b->isEnabled()) return;
    b->setChecked(true);
    // The leather simulator's key does what its button does: the Leather panel comes too.
    if (aTool == TToolKind::LeatherSimulator) {
        sbLeatherSimulatorClick();
        return;
    }
    sbToolsClick(aSender);
}

// Shows the tool's page of the top bar, when it has one.
void TfrmKorv::showToolPage(TToolKind aTool) {
    if (QWidget* w = ui.tabConTop->findChild<QWidget*>(toolPageName(aTool))) ui.tabConTop->setCurrentWidget(w);
}

void TfrmKorv::sbToolsClick(QToolButton* Sender) {
    if (!project.PathList) return;
    const TToolKind tool = currentTool();
    const TToolEntry& entry = toolTable().entry(tool);
    // 1.
    flushPendingSnapshots();
    toolModes.FIsNotchMode = false;
    if (ui.chkTangentCircleMode) ui.chkTangentCircleMode->setChecked(false);
    if (QAction* a = action(QStringLiteral("actExportCatalog"))) a->setEnabled(false);
    paintCache.FShowDblClickLilneTypeChangeWarning = false;
    paintCache.FSplitNotSelectedWarning = false;
    setStitchPatternVisible(toolIsDown(TToolKind::LeatherSimulator));
    // 2. A backdrop pivot drag ends with another tool; 5.-6. the backdrops'
    //    selection: only the chosen one, with the backdrop tool.
    backdropToolChosen(tool == TToolKind::Backdrop);
    // 3.
    if (tool != TToolKind::Text) finishTextEditing();
    discardTempDistMarkLine();
    if (tool != TToolKind::Mandala && !mandala.FIsMandalaMode && ui.tabRight && ui.tabRight->isVisible())
        ui.tabRight->setVisible(false);
    toolModes.FIsCenterLineMode = false;
    // 4.
    canvas.FShow_intersections = entry.ShowsIntersections;
    // 5.
    drawingClicks.transient() = {};
    ui.tabConTop->setCurrentWidget(ui.tabTop_Home);
    resetStitchTool();
    // 6. The tool's page and set-up.
    if (entry.Chosen) {
        TToolContext context(*this);
        entry.Chosen(context, tool);
    }
    // 7.
    toolModes.FIsOffsetMode = tool == TToolKind::Offset;
    toolModes.FIsMentoriMode = tool == TToolKind::Mentori;
    stitchTool.FIsStitchTool = tool == TToolKind::Stitch;
    if (ui.tabRight) {
        const bool right = entry.UsesRightPanel || mandala.FIsMandalaMode;
        if (entry.RightPanelPage)
            if (QWidget* page = ui.tabRight->findChild<QWidget*>(QString::fromLatin1(entry.RightPanelPage)))
                ui.tabRight->setCurrentWidget(page);
        ui.tabRight->setVisible(right);
        if (right) updateSelectionInfo();
    }
    // 8.
    repaintCanvas();
    if (Sender && Sender != ui.sbSelect && Sender != FLastUsedTool) FLastUsedTool = Sender;
    refreshLintWarnings();
    showToolHint();
}

// The status line's hint of what to click next with the chosen tool.
void TfrmKorv::showToolHint() {
    if (!ui.lblToolHint || !interfaceSettings.FMultiLang || !project.PathList) return;
    TToolHintState st;
    st.ClickedPoints = int(drawingClicks.Clicked_Points.size());
    for (const TKV_Path* s : getSelectedShapes(true, true)) {
        ++st.SelectedShapes;
        st.SelectedLines += s->FShapeType == ShapeTypes::Line;
    }
    st.StitchStarted = stitchTool.FStitchingCount > 0;
    const QString key = toolHintKey(currentTool(), st);
    ui.lblToolHint->setFullText(key.isEmpty() ? QString() : interfaceSettings.text(key));
}

void TfrmKorv::backToSelectMode() {
    ui.sbSelect->setChecked(true);
    ui.tabConTop->setCurrentWidget(ui.tabTop_Home);
    sbToolsClick(ui.sbSelect);
}

void TfrmKorv::actBackToSelectModeExecute() { backToSelectMode(); }

void TfrmKorv::resetToSelectTool() {
    if (ui.FChkHideStrokes) ui.FChkHideStrokes->setChecked(false);
    if (ui.sbSelect->isChecked()) {
        if (ui.FChkHideStrokes) ui.FChkHideStrokes->setVisible(toolIsDown(TToolKind::LeatherSimulator));
        return;
    }
    ui.sbSelect->setChecked(true);
    sbToolsClick(ui.sbSelect);
}

void TfrmKorv::setMentoriMode(bool aOn) {
    if (aOn) {
        toolModes.FIsMentoriMode = true;
        deselectAllShapes();
        if (QWidget* w = ui.tabConTop->findChild<QWidget*>(QStringLiteral("tabTop_Mentori")))
            ui.tabConTop->setCurrentWidget(w);
        return;
    }
    if (!toolModes.FIsMentoriMode) return;
    ui.sbSelect->setChecked(true);
    sbToolsClick(ui.sbSelect);
    toolModes.FIsMentoriMode = false;
}

// ---- The click of a tool ------------------------------------------------------------------------

void TfrmKorv::dispatchToolClick(Qt::KeyboardModifiers Shift, float X, float Y) {
    const bool shift = Shift.testFlag(Qt::ShiftModifier);
    const bool ctrl = Shift.testFlag(Qt::ControlModifier);
    const bool alt = Shift.testFlag(Qt::AltModifier);
    const TToolKind tool = currentTool();
    // 1. An Alt-click that split a shape ended at the release already.
    paintCache.FSplitNotSelectedWarning = false;
    // A text being typed is committed before the click can end its editing.
    if (editing.FEditingText && ui.edText && ui.edText->hasFocus()) edTextChange();
    // 2.
    if (!shift && !ctrl && !toolModes.FIsOffsetMode &&
        !(interfaceSettings.FOptions && interfaceSettings.FOptions->FIncrementalSelectionMode) &&
        !(tool == TToolKind::Mentori && interfaceSettings.FOptions && interfaceSettings.FOptions->FMentoriWithoutCtrl))
        deselectAllShapes();
    // 3.
    if (!isClickNotDrag(X, Y)) {
        if (ui.lblRange)
            ui.lblRange->setText(interfaceSettings.format(QStringLiteral("statusMouseUpElsewhere"),
                {QString::fromStdString(numtext::formatGeneral(calcDistance(dragging.FFirstMousePos, {X, Y}), 15))}));
        return;
    }
    const TPointF point = toolPoint(X, Y);
    const bool repeat = !drawingClicks.Clicked_Points.empty() && drawingClicks.Clicked_Points.back() == point;
    const TToolEntry& entry = toolTable().entry(tool);
    const TToolClick click{point, Shift, X, Y};
    TToolContext context(*this);
    // A tool that takes repeated clicks too (trimming) sees every click first.
    if (!alt && entry.EveryClick) entry.EveryClick(context, click);
    // 4. In mandala mode the drawing tools' last click makes a mandala group.
    if (!alt && !repeat && mandalaToolClick(tool, point, Shift)) {
        dragging.FShapeCreated = true;
    } else if (!alt && !repeat && entry.Click) {
        entry.Click(context, click);
    }
    // 5.
    if (!dragging.FShapeCreated) pickShapesAt(Shift, X, Y);
}

void TfrmKorv::pickShapesAt(Qt::KeyboardModifiers Shift, float X, float Y) {
    const bool shift = Shift.testFlag(Qt::ShiftModifier);
    const bool ctrl = Shift.testFlag(Qt::ControlModifier);
    const bool alt = Shift.testFlag(Qt::AltModifier);
    const TToolKind tool = currentTool();
    const bool plain = !shift && !ctrl;
    const bool allLayers = alt || toolModes.FIsOffsetMode;
    std::vector<TKV_Path*> hits = getShapesAtScreenPoint(false, plain, false, allLayers, X, Y);
    if (hits.empty())
        hits = getShapesAtScreenPoint(false, plain, true, allLayers || toolModes.FInLineSymmetryMode, X, Y);
    if (tool == TToolKind::LeatherSimulator) {
        std::vector<TKV_Path*> filled;
        for (TKV_Path* s : hits)
            if (s->FShapeType == ShapeTypes::Other && s->fillPath()) filled.push_back(s);
        if (!filled.empty()) hits = filled;
    }
    const TPointF point = toolPoint(X, Y);
    int taken = 0;
    for (TKV_Path* s : hits) {
        // The symmetry mode takes the first line hit as its axis. (Stitch-order
        // mode took the click at the release already.)
        if (toolModes.FInLineSymmetryMode) {
            if (s->FShapeType != ShapeTypes::Line) continue;
            mirrorSymmetryTargets(s);
            return;
        }
        if (toolModes.FIsOffsetMode && (s->FShapeType == ShapeTypes::Other || s->FShapeType == ShapeTypes::Text))
            continue;
        if (ctrl) {
            const TDrawPallet* style = newShapeStyle.paletteOf(*s);
            if ((!style || style->FIsVisible) && (s->FLayerID == editing.FActiveLayer || alt || editing.FIgnoreLayer))
                s->SetSelected(!s->FSelected);
        } else {
            s->SetSelected(true);
        }
        if (s->FSelected && s->FMandalaID > 0) takeMandalaOfShape(*s);
        s->setField(s->FClickedPoint, point);
        s->FIsManuallyClicked = true;
        showShapeInfo(s);
        ++taken;
        if (s->FShapeType == ShapeTypes::Text) openTextForEditing(s);
    }
    showSelectionStatus();
    if (taken == 0) {
        if (const TToolEntry& entry = toolTable().entry(tool); entry.EmptyClick) {
            TToolContext context(*this);
            entry.EmptyClick(context, TToolClick{point, Shift, X, Y});
        }
        if (toolModes.FIsOffsetMode) {
            offsetTool(nullptr, false);
            updateSelectionInfo();
        }
        return;
    }
    selectWholeGroups(false);
    updateSelectionInfo();
    repaintCanvas();
}

// ---- Wiring ----------------------------------------------------------------------------------------

// Wires the canvas's mouse and keys, the tool buttons and the tools' boxes.
void TfrmKorv::connectToolHandlers() {
    auto pos = [](QMouseEvent* e) { return TPointF(float(e->position().x()), float(e->position().y())); };
    ui.pbox->OnMouseDown = [this, pos](TPaintBox*, QMouseEvent* e) {
        const TPointF p = pos(e);
        pboxMouseDown(e->button(), e->modifiers(), p.X, p.Y);
    };
    ui.pbox->OnMouseMove = [this, pos](TPaintBox*, QMouseEvent* e) {
        const TPointF p = pos(e);
        pboxMouseMove(e->modifiers(), p.X, p.Y);
    };
    ui.pbox->OnMouseUp = [this, pos](TPaintBox*, QMouseEvent* e) {
        const TPointF p = pos(e);
        pboxMouseUp(e->button(), e->modifiers(), p.X, p.Y);
        // A click may have taken a point or changed the selection.
        showToolHint();
    };
    // The second press of a double-click arrives as the double-click itself.
    ui.pbox->OnDblClick = [this, pos](TPaintBox*, QMouseEvent* e) {
        const TPointF p = pos(e);
        pboxMouseDown(e->button(), e->modifiers(), p.X, p.Y);
        if (e->button() == Qt::LeftButton) pboxDblClick();
    };
    ui.pbox->OnKeyDown = [this](TPaintBox*, QKeyEvent* e) {
        int key = e->key();
        QChar ch = e->text().isEmpty() ? QChar() : e->text().front();
        FormKeyDown(key, ch, e->modifiers());
        showToolHint();
        return true;
    };
    ui.pbox->setAttribute(Qt::WA_InputMethodEnabled, false);

    // The tool column: the tools that exist take their buttons; the others
    // stay disabled until their own Parts bring them.
    for (TToolKind t : {TToolKind::Select, TToolKind::Dot, TToolKind::Line, TToolKind::Bezier, TToolKind::Circle,
                        TToolKind::Arc, TToolKind::Rect})
        if (QToolButton* b = toolButton(t)) b->setEnabled(true);
    static const std::pair<TToolKind, const char*> hotkeys[] = {
        {TToolKind::Select, "A"}, {TToolKind::Dot, "D"}, {TToolKind::Line, "L"}, {TToolKind::Bezier, "B"},
        {TToolKind::Circle, "E"}, {TToolKind::Rect, "R"}, {TToolKind::Stitch, "P"}, {TToolKind::Mentori, "X"},
        {TToolKind::Offset, "O"}, {TToolKind::Backdrop, "W"}, {TToolKind::CenterLine, "C"},
        {TToolKind::DistMarkLine, "M"}, {TToolKind::Text, "T"}, {TToolKind::Arc, "V"}, {TToolKind::Trimming, "!"},
        {TToolKind::DimensionLine, "#"}, {TToolKind::Mandala, "Q"}, {TToolKind::LeatherSimulator, "U"}};
    for (const auto& [t, key] : hotkeys)
        if (QToolButton* b = toolButton(t)) setToolTipKey(b, "hintHotkey", QString::fromLatin1(key));
    connect(ui.FToolGroup, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        // The leather simulator's button runs its own handler, sbLeatherSimulatorClick.
        if (toolKindOfButton(b->objectName()) == TToolKind::LeatherSimulator) return;
        sbToolsClick(qobject_cast<QToolButton*>(b));
    });
    if (QAction* a = action(QStringLiteral("actBackToSelectMode"))) {
        connect(a, &QAction::triggered, this, [this] { actBackToSelectModeExecute(); });
        a->setEnabled(true);
    }

    // The tools' tabs.
    auto control = [this](const char* name) {
        return ui.tabConTop->findChild<QAbstractButton*>(QString::fromLatin1(name));
    };
    if (QAbstractButton* none = control("rbLineAngleNone")) none->setChecked(true);
    auto tracking = [this](TNumberBox* box, QAbstractButton* check) {
        if (!box || !check) return;
        // Switching units sets the value with updates off: that is no typing.
        connect(box, &QDoubleSpinBox::valueChanged, this, [box, check] {
            if (box->updatesEnabled()) check->setChecked(true);
        });
    };
    tracking(ui.nbLineLength1, control("chkLineLength"));
    tracking(ui.nbRectWidth1, control("chkRectWidth"));
    tracking(ui.nbRectHeight1, control("chkRectHeight"));
    tracking(ui.nbEllipseXlen1, control("chkEllipseXlen"));
    tracking(ui.nbEllipseYlen1, control("chkEllipseYlen"));
    tracking(ui.tabConTop->findChild<TNumberBox*>(QStringLiteral("nbLineAngle")), control("rbLineRelativeAngle"));
    if (auto* x = qobject_cast<QCheckBox*>(control("chkEllipseXlen"))) {
        auto follow = [this, x] {
            if (QAbstractButton* y = ui.tabConTop->findChild<QAbstractButton*>(QStringLiteral("chkEllipseYlen")))
                y->setEnabled(x->isChecked());
            ui.nbEllipseYlen1->setEnabled(x->isChecked());
        };
        connect(x, &QCheckBox::toggled, this, follow);
        follow();
    }
    for (TNumberBox* box : {ui.nbLineLength1, ui.nbEllipseXlen1, ui.nbEllipseYlen1})
        box->OnReturn = [this](TNumberBox* b) { nbLineLength1KeyDown(b); };

    // The painters draw end drags, the lone dragged circle and live Bezier edits.
    paintCache.FCanvasPainter.Hooks.getEdgeDragPoints = [this](const TKV_Path& s) { return getEdgeDragPoints(s); };
    paintCache.FCanvasPainter.Hooks.snapCircleTangentToLine = [this](const TKV_Path& s) -> std::optional<TPointF> {
        if (!dragging.FIsShapeDragging || isCtrlHeld() || !s.FSelected || countSelectedShapes(false, false) != 1)
            return std::nullopt;
        return snapCircleTangentToLine(s);
    };
    paintCache.FCanvasPainter.Hooks.drawBezierShape = [this](TCanvasPainter& painter, QPainter& canvas, TKV_Path& s) {
        drawBezierShape(painter, canvas, s, false);
    };
}
