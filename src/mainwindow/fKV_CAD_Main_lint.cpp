// The main window's drawing checks: the warning list rebuilt after every
// change, the blinking markers and the hover over them, the View-menu switch,
// the shape menu's fix items, the fix of one shape, the regularising of the
// whole drawing and trim-to-close. The checks and fixes are korvel_core's
// (uDrawingChecks, uShapeFixes, uRegularize, uTrimToClose); these methods
// gather the window's state and apply the result with one undo snapshot.
#include "editing/uCanvasToolState.h"
#include "widgets/fFormParts.h"
#include "mainwindow/fKV_CAD_Main.h"

#include "geometry/uRegularize.h"
#include "geometry/uShapeFixes.h"
#include "geometry/uTrimToClose.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {

// Undo tags of the fixes.
const QString kTagResolveShape = QStringLiteral("L52020");
const QString kTagRegularize = QStringLiteral("L52030");
const QString kTagTrimToClose = QStringLiteral("L52040");

} // namespace

// ---- The warning list ---------------------------------------------------------------------------

void TfrmKorv::calcLintWarnings() {
    if (!project.PathList || !project.FIntersections || !interfaceSettings.FMultiLang) return;
    // The upkeep re-checks only what changed since its last run.
    paintCache.FLintWarnings = paintCache.FLintUpkeep.update(*project.PathList, *project.FIntersections,
                                                             *interfaceSettings.FMultiLang, interfaceSettings.FLangID);
}

// aDocumentIsCurrentState: the document is exactly the last undo entry
// (right after a snapshot, undo or redo), whose warnings the history keeps.
void TfrmKorv::refreshLintWarnings(bool aDocumentIsCurrentState) {
    if (!project.PathList || !interfaceSettings.FOptions) return;
    QAction* all = action(QStringLiteral("actResolveAll"));
    if (interfaceSettings.FOptions->FShowLintWarnings) {
        const std::vector<TLintWarning>* kept =
            aDocumentIsCurrentState ? editing.FUndoHistory.currentLintWarnings(interfaceSettings.FLangID) : nullptr;
        if (kept) {
            paintCache.FLintWarnings = *kept;
        } else {
            calcLintWarnings();
            if (aDocumentIsCurrentState)
                editing.FUndoHistory.keepLintWarnings(paintCache.FLintWarnings, interfaceSettings.FLangID);
        }
        const bool any = !paintCache.FLintWarnings.empty();
        if (all) all->setEnabled(any);
        if (any) canvas.FShow_intersections = true;
    } else {
        paintCache.FLintWarnings.clear();
        // With the check off the whole-drawing fix stays at hand.
        if (all) all->setEnabled(true);
    }
    updateLintAnimTimer();
    repaintCanvas();
}

void TfrmKorv::updateLintAnimTimer() {
    if (!ui.FLintAnimTimer) return;
    paintCache.FLintAnimPhase = 0.0f;
    const bool blink = canvas.FShow_intersections && !paintCache.FLintWarnings.empty();
    if (blink && !ui.FLintAnimTimer->isActive())
        ui.FLintAnimTimer->start();
    else if (!blink)
        ui.FLintAnimTimer->stop();
}

void TfrmKorv::onLintAnimTimer() {
    paintCache.FLintAnimPhase = nextLintAnimPhase(paintCache.FLintAnimPhase);
    repaintCanvas();
}

QString TfrmKorv::lintHintText(TLintKind aKind) const {
    return interfaceSettings.FMultiLang
               ? ::lintHintText(aKind, *interfaceSettings.FMultiLang, interfaceSettings.FLangID)
               : QString();
}

void TfrmKorv::updateLintHover(float aX, float aY) {
    const int index = canvas.FShow_intersections
                          ? findLintWarningAt(paintCache.FLintWarnings, canvas.FScale.X, canvas.FOffset, aX, aY)
                          : -1;
    if (index == paintCache.FLintHoveredIndex) return;
    paintCache.FLintHoveredIndex = index;
    repaintCanvas();
}

void TfrmKorv::onShowLintWarningsClick() {
    if (!interfaceSettings.FOptions) return;
    interfaceSettings.FOptions->FShowLintWarnings = !interfaceSettings.FOptions->FShowLintWarnings;
    if (ui.FMiShowLintWarnings) ui.FMiShowLintWarnings->setChecked(interfaceSettings.FOptions->FShowLintWarnings);
    refreshLintWarnings();
}

bool TfrmKorv::shapeHasIssues(const TKV_Path* aShape) const {
    return project.PathList && project.FIntersections && aShape &&
           ::shapeHasIssues(*project.PathList, *project.FIntersections, aShape);
}

// The shape menu over aShape: the fix and trim-to-close items follow it.
void TfrmKorv::prepareShapeMenu(TKV_Path* aShape) {
    if (ui.FMiResolveIssues) ui.FMiResolveIssues->setVisible(aShape && shapeHasIssues(aShape));
    if (ui.FMiTrimToClose) ui.FMiTrimToClose->setVisible(aShape && isLineArcOrBezier(aShape));
}

// ---- Fixes ---------------------------------------------------------------------------------------

void TfrmKorv::actResolveIssuesExecute() { resolveIssuesOfClickedShape(); }

void TfrmKorv::actResolveAllExecute() { regularizeAllShapes(); }

void TfrmKorv::resolveIssuesOfClickedShape() {
    // The menu pops up without waiting: the shape may have gone since the click.
    TKV_Path* shape = dragging.FLastRightClickMousePosItem;
    if (!shape || !project.PathList || project.PathList->indexOf(shape) < 0) return;
    resolveShapeIssues(shape);
}

// True when anything changed (one undo step then).
bool TfrmKorv::resolveShapeIssues(TKV_Path* aShape) {
    if (!aShape || !project.PathList || !project.FIntersections) return false;
    TIntersectionUpkeepState upkeep;
    upkeep.IsShapeDragging = dragging.FIsShapeDragging;
    upkeep.Deferred = &dragging.FDeferredUpkeep;
    const std::vector<TKV_Path*> touched =
        ::resolveShapeIssues(*project.PathList, *project.FIntersections, aShape, FLastRightClickRealPos, upkeep);
    if (touched.empty()) return false;
    invalidateSelectedGroupBounds();
    repaintCanvas();
    saveUndoSnapshot(kTagResolveShape);
    repaintCanvas();
    return true;
}

int TfrmKorv::regularizeAllShapes() {
    if (!project.PathList || !project.FIntersections || !interfaceSettings.FMultiLang) return 0;
    TRegularizeResult result;
    {
        TBusyCursor busy;
        TIntersectionUpkeepState upkeep;
        upkeep.IsShapeDragging = dragging.FIsShapeDragging;
        upkeep.Deferred = &dragging.FDeferredUpkeep;
        result = ::regularizeAllShapes(*project.PathList, *project.FIntersections, upkeep);
    }
    if (result.Total != 0) {
        invalidateSelectedGroupBounds();
        repaintCanvas();
        saveUndoSnapshot(kTagRegularize);
        repaintCanvas();
    }
    if (ui.lblStatus)
        ui.lblStatus->setText(regularizeStatusText(result, *interfaceSettings.FMultiLang, interfaceSettings.FLangID));
    return result.Total;
}

void TfrmKorv::onTrimToCloseClick() {
    TKV_Path* shape = dragging.FLastRightClickMousePosItem;
    if (!shape || !project.PathList || project.PathList->indexOf(shape) < 0) return;
    trimToClose(shape);
}

bool TfrmKorv::trimToClose(TKV_Path* aShape) {
    if (!aShape || !project.PathList || !project.FIntersections || !interfaceSettings.FMultiLang) return false;
    TIntersectionUpkeepState upkeep;
    upkeep.IsShapeDragging = dragging.FIsShapeDragging;
    upkeep.Deferred = &dragging.FDeferredUpkeep;
    const TTrimToCloseResult result = ::trimToClose(*project.PathList, *project.FIntersections, aShape, upkeep);
    if (!result.Ran) return false;
    invalidateSelectedGroupBounds();
    repaintCanvas();
    // An outline that was closed already is left as it was: nothing to record.
    if (result.Changed) saveUndoSnapshot(kTagTrimToClose);
    repaintCanvas();
    if (ui.lblStatus)
        ui.lblStatus->setText(
            trimToCloseStatusText(result.Closed, *interfaceSettings.FMultiLang, interfaceSettings.FLangID));
    return result.Closed;
}
