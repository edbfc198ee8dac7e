// The main window's geometry tools and commands: the offset tool's preview
// and commit, the trimming tool with its notch mode, the Alt-click split, the
// bevel tool and the mirroring of the symmetry mode's targets. The work is
// korvel_core's (uOffsetTool, uTrimTool, uNotchMirror, uSplitShapes,
// uCornerRounding); these methods read the window's boxes and state into the
// tools' context, apply the outcome and take one undo snapshot.
#include "editing/uCanvasToolState.h"
#include "mainwindow/uToolTable.h"
#include "geometry/uGeometryToolState.h"
#include "widgets/fFormParts.h"
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uSelection.h"
#include "geometry/uCornerRounding.h"
#include "geometry/uIntersectionUpkeep.h"
#include "geometry/uNotchMirror.h"
#include "geometry/uOffsetTool.h"
#include "geometry/uSplitShapes.h"
#include "geometry/uTrimTool.h"
#include "widgets/fNumberBox.h"
#include "canvas/uCanvasOverlays.h"
#include "texts/uMultiLang.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// Undo tags of the tools whose commands name none of their own.
const QString kTagOffset = QStringLiteral("L52060");
const QString kTagTrim = QStringLiteral("L52080");
const QString kTagSplit = QStringLiteral("L52090");
const QString kTagBevel = QStringLiteral("L52100");
const QString kTagNotch = QStringLiteral("L52110");
const QString kTagMirror = QStringLiteral("L52111");

} // namespace

// ---- Shared -------------------------------------------------------------------------------------

TGeometryToolContext TfrmKorv::geometryToolContext() {
    TGeometryToolContext ctx(*project.PathList, *project.FIntersections);
    ctx.Upkeep.IsShapeDragging = dragging.FIsShapeDragging;
    ctx.Upkeep.Deferred = &dragging.FDeferredUpkeep;
    ctx.ActiveLayer = editing.FActiveLayer;
    ctx.View = canvas.view();
    ctx.IsStyleVisible = [this](const TKV_Path& s) {
        const TDrawPallet* style = newShapeStyle.paletteOf(s);
        return !style || style->FIsVisible;
    };
    ctx.SnapScreenPoint = [this](TPointF pt) { return screenToReal(pt, true); };
    ctx.Mandala = mandalaRoutines();
    return ctx;
}

void TfrmKorv::showGeometryMessage(const QString& aKey) {
    if (FGeometryDialogs.ShowMessage && interfaceSettings.FMultiLang)
        FGeometryDialogs.ShowMessage(interfaceSettings.text(aKey));
}

// Shows the outcome's messages, repaints and takes its undo step.
void TfrmKorv::applyToolOutcome(const TToolOutcome& aOutcome, const QString& aTag) {
    forgetRemovedShapes();
    repaintCanvas();
    if (aOutcome.TakeSnapshot) saveUndoSnapshot(aTag);
    for (const QString& key : aOutcome.MessageKeys) showGeometryMessage(key);
}

// After a command that may free shapes: what the window keeps of a shape
// that is gone is dropped.
void TfrmKorv::forgetRemovedShapes() {
    if (!project.PathList) return;
    const auto gone = [this](const TKV_Path* s) { return s && project.PathList->indexOf(s) < 0; };
    if (gone(editing.FFirstSelection)) editing.FFirstSelection = nullptr;
    if (gone(editing.FEditingText)) endTextEditOfRemovedShape();
    if (gone(dragging.FLastRightClickMousePosItem)) dragging.FLastRightClickMousePosItem = nullptr;
    if (gone(bezierHandles.FBezierEditInfo.p)) bezierHandles.FBezierEditInfo = {};
    std::erase_if(dragging.FDraggingEdges, [&gone](const TEdgeDraggingInfo& e) { return gone(e.FKVPath); });
    invalidateGroupBoundsOf(project.PathList->shapes());
}

// ---- Offset tool ---------------------------------------------------------------------------------

// Preview (with a canvas) or commit of the offset tool.
void TfrmKorv::offsetTool(QPainter* aCanvas, bool aPreview) {
    if (!project.PathList || !project.FIntersections || !interfaceSettings.FOptions) return;
    const std::vector<TKV_Path*> selection = getSelectedShapes(true, true);
    TOffsetToolInput input;
    input.Distance = float(readLengthMm(ui.nbOffsetDist1, interfaceSettings.FOptions->FUnitMode == umIN));
    input.MouseScreen = paintCache.FLastMousePos;
    input.Scale = canvas.FScale.X;
    input.ViewOffset = canvas.FOffset;
    input.PreviewColor = canvas.FStrokeDefs.OffsetTempColor;
    input.Style = newShapeStyle.currentStyle();
    TOffsetToolResult result = ::offsetTool(selection, input, aPreview, aPreview ? nullptr : project.PathList.get());
    if (result.HasRadius && ui.lblLength && interfaceSettings.FMultiLang)
        ui.lblLength->setText(interfaceSettings.text(QStringLiteral("radius")) +
                           QString::fromStdString(offsetRadiusText(result.Radius)));
    if (aPreview) {
        if (aCanvas)
            drawOffsetPreview(*aCanvas, canvas.view(), result.Items,
                              std::max(paintCache.FCanvasPainter.FStroke.Thickness, 1.0f));
        return;
    }
    TOffsetShapes shapes = result.takeShapes();
    TIntersectionUpkeepState upkeep;
    upkeep.IsShapeDragging = dragging.FIsShapeDragging;
    upkeep.Deferred = &dragging.FDeferredUpkeep;
    // In mandala mode each result becomes one copy per section instead.
    TMandalaOffsetAdder mandalaAdder;
    if (mandala.FIsMandalaMode) {
        const TMandalaRoutines routines = mandalaRoutines();
        mandalaAdder = [this, routines](const TKV_Path& s) {
            if (s.FShapeType == ShapeTypes::Line) routines.addMandalaLine(s);
            else if (s.FShapeType == ShapeTypes::Bezier) routines.addMandalaBezier(s);
            else if (s.FShapeType == ShapeTypes::Arc) routines.addMandalaArc(s);
            else if (s.FShapeType == ShapeTypes::Ellipse) addMandalaEllipse(s, false, true);
        };
    }
    const int added = addOffsetResults(*project.PathList, *project.FIntersections, shapes, editing.FActiveLayer,
                                       mandalaAdder, upkeep);
    // The snap moves ends of the whole drawing: only with a step to record it.
    if (added > 0) {
        snapArcAndBezierEndsToLines();
        saveUndoSnapshot(kTagOffset);
    }
    // Whether or not anything was made: the next click offsets a new selection.
    deselectAllShapes();
    repaintCanvas();
}

int TfrmKorv::snapArcAndBezierEndsToLines() {
    if (!project.PathList || !project.FIntersections) return 0;
    TIntersectionUpkeepState upkeep;
    upkeep.IsShapeDragging = dragging.FIsShapeDragging;
    upkeep.Deferred = &dragging.FDeferredUpkeep;
    return ::snapArcAndBezierEndsToLines(*project.PathList, *project.FIntersections, upkeep);
}

// ---- Trimming tool and notch --------------------------------------------------------------------

bool TfrmKorv::trimAtPoint(TPointF aPoint) {
    if (!project.PathList || !project.FIntersections) return false;
    const TToolOutcome outcome = ::trimAtPoint(geometryToolContext(), aPoint);
    applyToolOutcome(outcome, kTagTrim);
    return outcome.Result;
}

// Preview (with a canvas), base point or commit of the notch.
bool TfrmKorv::makeNotch(QPainter* aCanvas, TPointF aPoint) {
    if (!project.PathList || !project.FIntersections || !interfaceSettings.FOptions) return false;
    TNotchSettings settings;
    settings.Depth = float(readLengthMm(ui.nbNotchDepth1, interfaceSettings.FOptions->FUnitMode == umIN));
    settings.AngleDeg = ui.nbNotchAngle ? float(ui.nbNotchAngle->value()) : interfaceSettings.FOptions->FNotchAngle;
    settings.Style = newShapeStyle.currentStyle();
    if (aCanvas) {
        TNotchPreview preview;
        ::makeNotch(geometryToolContext(), drawingClicks.Clicked_Points, aPoint, settings, &preview);
        drawNotchPreview(*aCanvas, canvas.view(), preview);
        return false;
    }
    const TToolOutcome outcome = ::makeNotch(geometryToolContext(), drawingClicks.Clicked_Points, aPoint, settings);
    applyToolOutcome(outcome, kTagNotch);
    return outcome.Result;
}

// The canvas's release with the trimming tool: notch or trim at the point.
bool TfrmKorv::trimmingToolClick(TPointF aPoint) {
    bool made = false;
    {
        TBusyCursor busy;
        const auto* notch =
            ui.tabConTop ? ui.tabConTop->findChild<QCheckBox*>(QStringLiteral("chkTrim_NotchMode")) : nullptr;
        made = notch && notch->isChecked() ? makeNotch(nullptr, aPoint) : trimAtPoint(aPoint);
    }
    repaintCanvas();
    return made;
}

void TfrmKorv::chkTrim_NotchModeChange() {
    const auto* notch =
        ui.tabConTop ? ui.tabConTop->findChild<QCheckBox*>(QStringLiteral("chkTrim_NotchMode")) : nullptr;
    toolModes.FIsNotchMode = notch && notch->isChecked();
    // A base point of the other mode means nothing to this one.
    drawingClicks.Clicked_Points.clear();
    repaintCanvas();
}

// ---- Split ---------------------------------------------------------------------------------------

bool TfrmKorv::splitToolClick(float aX, float aY) {
    if (!project.PathList || !project.FIntersections) return false;
    paintCache.FSplitNotSelectedWarning = false;
    const TSplitClickOutcome outcome = ::splitToolClick(geometryToolContext(), aX, aY);
    paintCache.FSplitNotSelectedWarning = outcome.SplitNotSelectedWarning;
    applyToolOutcome(outcome, kTagSplit);
    if (outcome.TakeSnapshot) updateSelectionInfo();
    return outcome.Result;
}

bool TfrmKorv::splitShapeAtPoint(TKV_Path* aShape, TPointF aPoint) {
    if (!aShape || !project.PathList || !project.FIntersections) return false;
    const bool done = ::splitShapeAtPoint(geometryToolContext(), *aShape, aPoint);
    forgetRemovedShapes();
    return done;
}

// ---- Bevel ---------------------------------------------------------------------

bool TfrmKorv::roundCornersOfSelectedLines() {
    if (!project.PathList || !project.FIntersections || !interfaceSettings.FOptions) return false;
    const float radius = float(readLengthMm(ui.nbR, interfaceSettings.FOptions->FUnitMode == umIN));
    const TToolOutcome outcome = ::roundCornersOfSelectedLines(geometryToolContext(), radius);
    applyToolOutcome(outcome, kTagBevel);
    if (outcome.Result) updateSelectionInfo();
    return outcome.Result;
}

// The corner of two crossing lines rounded (one undo step); the arc.
TKV_Path* TfrmKorv::roundCorner(TKV_Path* aLine1, TKV_Path* aLine2, TPointF aCorner, float aRadius) {
    if (!aLine1 || !aLine2 || !project.PathList || !project.FIntersections) return nullptr;
    TKV_Path* arc = ::roundCorner(geometryToolContext(), aLine1, aLine2, aCorner, aRadius);
    forgetRemovedShapes();
    saveUndoSnapshot(kTagBevel);
    deselectAllShapes();
    repaintCanvas();
    return arc;
}

// ---- Symmetry ------------------------------------------------------------------------------------

void TfrmKorv::mirrorSymmetryTargets(TKV_Path* aAxis) {
    if (!aAxis || !project.PathList || !project.FIntersections) return;
    const TToolOutcome outcome = ::mirrorSymmetryTargets(geometryToolContext(), *aAxis);
    // A refused axis keeps the mode: the targets wait for another line.
    if (outcome.Result || outcome.MessageKeys.empty()) toolModes.FInLineSymmetryMode = false;
    applyToolOutcome(outcome, kTagMirror);
    updateSelectionInfo();
}

bool TfrmKorv::mirrorShapes(const std::vector<TKV_Path*>& aShapes, TKV_Path* aAxis) {
    if (!aAxis || !project.PathList || !project.FIntersections) return false;
    return ::mirrorShapes(geometryToolContext(), aShapes, *aAxis);
}

// ---- Wiring ----------------------------------------------------------------------------------------

// FormCreate, at the end: the notch angle box, the tool buttons and
// commands of this block, on FGeometryEvents (freed first at FormDestroy).
void TfrmKorv::connectGeometryCommands() {
    // Every handler hangs on this object, which FormDestroy frees first.
    ui.FGeometryEvents = new QObject(this);
    QObject* const ctx = ui.FGeometryEvents;
    FGeometryDialogs.ShowMessage = [this](const QString& t) { QMessageBox::information(this, productCaption(), t); };

    // The tools of this block take their buttons.
    for (TToolKind t : {TToolKind::Stitch, TToolKind::Offset, TToolKind::Trimming, TToolKind::Mentori})
        if (QToolButton* b = toolButton(t)) b->setEnabled(true);

    // The notch angle beside its depth on the trimming tool's bar.
    if (QWidget* page = ui.tabConTop ? ui.tabConTop->findChild<QWidget*>(QStringLiteral("tabTop_Trimming")) : nullptr)
        if (QBoxLayout* row = boxHolding(page, ui.nbNotchDepth1)) {
            auto* label = new QLabel(interfaceSettings.text(QStringLiteral("lblNotchAngle")));
            label->setObjectName(QStringLiteral("lblNotchAngle"));
            ui.nbNotchAngle = new TNumberBox;
            ui.nbNotchAngle->setObjectName(QStringLiteral("nbNotchAngle"));
            ui.nbNotchAngle->setDecimals(1);
            ui.nbNotchAngle->setRange(5.0, 120.0);
            ui.nbNotchAngle->setValue(std::clamp(double(interfaceSettings.FOptions->FNotchAngle), 5.0, 120.0));
            auto* unit = new QLabel(QStringLiteral("°"));
            unit->setObjectName(QStringLiteral("lblNotchAngleUnit"));
            const int at = std::max(0, row->count() - 1);  // before the closing stretch
            row->insertWidget(at, label);
            row->insertWidget(at + 1, ui.nbNotchAngle);
            row->insertWidget(at + 2, unit);
            connect(ui.nbNotchAngle, &QDoubleSpinBox::valueChanged, ctx,
                    [this](double v) { interfaceSettings.FOptions->FNotchAngle = float(v); });
        }
    if (ui.nbNotchDepth1)
        connect(ui.nbNotchDepth1, &QDoubleSpinBox::valueChanged, ctx, [this] {
            interfaceSettings.FOptions->FNotchDepth =
                float(readLengthMm(ui.nbNotchDepth1, interfaceSettings.FOptions->FUnitMode == umIN));
        });
    if (auto* notch = ui.tabConTop ? ui.tabConTop->findChild<QCheckBox*>(QStringLiteral("chkTrim_NotchMode")) : nullptr)
        connect(notch, &QCheckBox::toggled, ctx, [this] { chkTrim_NotchModeChange(); });

    // The drawing checks: the blink, the View-menu switch, the fix items.
    if (ui.FLintAnimTimer) connect(ui.FLintAnimTimer, &QTimer::timeout, ctx, [this] { onLintAnimTimer(); });
    if (ui.FMiShowLintWarnings) {
        ui.FMiShowLintWarnings->setChecked(interfaceSettings.FOptions->FShowLintWarnings);
        ui.FMiShowLintWarnings->setEnabled(true);
        connect(ui.FMiShowLintWarnings, &QAction::triggered, ctx, [this] { onShowLintWarningsClick(); });
    }
    if (ui.FMiTrimToClose) {
        ui.FMiTrimToClose->setEnabled(true);
        connect(ui.FMiTrimToClose, &QAction::triggered, ctx, [this] { onTrimToCloseClick(); });
    }
    const auto command = [this, ctx](const char* name, auto slot, bool enabled) {
        QAction* a = action(QString::fromLatin1(name));
        if (!a) return;
        connect(a, &QAction::triggered, ctx, slot);
        if (enabled) a->setEnabled(true);
    };
    command("actResolveIssues", [this] { actResolveIssuesExecute(); }, true);
    // The warnings decide this one (refreshLintWarnings).
    command("actResolveAll", [this] { actResolveAllExecute(); }, false);
    updateSelectionInfo();
    refreshLintWarnings();
}

// ---- The offset, trimming and corner-rounding tools in the table of tools ----------------------

void registerGeometryTools(TToolTable& aTable) {
    // The offset is made at a click on no shape (pickShapesAt, in offset mode).
    // It offsets the shapes selected before it was chosen, too.
    aTable.add(TToolKind::Offset, {.Chosen = toolChosenShowPage});
    // The trimming tool takes repeated clicks too, at the point without snapping.
    aTable.add(TToolKind::Trimming,
               {.Chosen =
                    [](TToolContext& w, TToolKind t) {
                        toolChosenDeselectAndShowPage(w, t);
                        if (auto* notch = w.ui.tabConTop->findChild<QCheckBox*>(QStringLiteral("chkTrim_NotchMode")))
                            notch->setChecked(false);
                    },
                .EveryClick =
                    [](TToolContext& w, const TToolClick& c) {
                        w.dragging.FShapeCreated = w.trimmingToolClick(w.screenXYToReal(false, c.X, c.Y));
                    }});
    // The corner-rounding tool rounds the selected lines at the release (pboxMouseUp).
    aTable.add(TToolKind::Mentori,
               {.Chosen = [](TToolContext& w, TToolKind) { w.setMentoriMode(true); },
                .EmptyClick =
                    [](TToolContext& w, const TToolClick&) {
                        w.deselectAllShapes();
                        w.repaintCanvas();
                    }});
}
