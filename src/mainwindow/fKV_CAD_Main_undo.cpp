// The main window's undo and redo: gathers the window's flags and options,
// lets TUndoHistory take and restore the snapshots, and puts the window back
// in step afterwards (references into the old shapes, group boxes, command
// states, canvas).
#include "editing/uCanvasToolState.h"
#include "editing/uMarkingToolState.h"
#include "geometry/uGeometryToolState.h"
#include "widgets/fFormParts.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "stitching/uStitchToolState.h"

#include "editing/uSelection.h"
#include "platform/StateVersion.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <algorithm>

void TfrmKorv::applyUndoOptions() {
    if (!interfaceSettings.FOptions) return;
    editing.FUndoHistory.FTrimUndoHistory = interfaceSettings.FOptions->FTrimUndoHistory;
    editing.FUndoHistory.FGuaranteedUndoSteps = interfaceSettings.FOptions->FGuaranteedUndoSteps;
}

// The tool buttons form one exclusive group: its checked button answers
// without searching the window's widgets, which every step asks.
bool TfrmKorv::isBackdropToolActive() const { return currentTool() == TToolKind::Backdrop; }

void TfrmKorv::saveUndoSnapshot(const QString& aTag) { saveUndoSnapshot(aTag, true); }

void TfrmKorv::saveUndoSnapshot(const QString& aTag, bool aRepairStitchOrder) {
    debugLog(QStringLiteral("snap:") + aTag);
    if (!project.PathList || !project.FIntersections) return;
    // The stitch order is repaired while the simulation shows it.
    if (aRepairStitchOrder &&
        ((interfaceSettings.FOptions && interfaceSettings.FOptions->FShowStitchPattern) ||
         currentTool() == TToolKind::LeatherSimulator || project.PathList->FNumAlwaysShowStitchSimulator > 0))
        repairStitchOrderIfNeeded();
    applyUndoOptions();
    noteStateChange();
    if (!editing.FUndoHistory.saveSnapshot(*project.PathList, *project.FIntersections, currentTime())) return;
    updateSelectionInfo();
    refreshLintWarnings(true);
}

// The same for a command that may have changed nothing: no step, and the document not marked changed, while the
// drawing still is the current undo state. True when a step was recorded (or asked for in a group).
bool TfrmKorv::saveUndoSnapshotIfChanged(const QString& aTag) {
    if (!project.PathList || editing.FUndoHistory.matchesCurrentState(*project.PathList)) return false;
    saveUndoSnapshot(aTag);
    return true;
}

void TfrmKorv::beginUndoGroup() { editing.FUndoHistory.beginGroup(); }

void TfrmKorv::endUndoGroup() {
    if (editing.FUndoHistory.endGroup()) saveUndoSnapshot(QStringLiteral("group"));
}

void TfrmKorv::flushPendingSnapshots() {
    flushPendingBackdropSnapshot();
    if (!editing.FUndoHistory.isSnapshotPending()) return;
    // Steps that turned or scaled nothing (nothing selected, or back where
    // they started) leave the history, and so the redo list, as it is.
    if (!saveUndoSnapshotIfChanged(QStringLiteral("flush")) && editing.FUndoHistory.FUndoGroupDepth == 0)
        editing.FUndoHistory.clearPending();
}

bool TfrmKorv::isSnapshotPending() const { return editing.FUndoHistory.isSnapshotPending(); }

QString TfrmKorv::pendingSnapshotText() const {
    return editing.FUndoHistory.pendingSnapshotText(backdropTool.FRequireSnapshotBackdrop != nullptr,
                                                    *interfaceSettings.FMultiLang, interfaceSettings.FLangID);
}

void TfrmKorv::endTextEditOfRemovedShape() {
    if (!editing.FEditingText) return;
    // The box shows nothing of a shape that is going, and nothing refers to it any more.
    finishTextEditing();
    cancelTextEditing(false);
}

void TfrmKorv::letGoOfShapes(const std::vector<TKV_Path*>& aShapes) {
    if (aShapes.empty()) return;
    for (const TKV_Path* s : aShapes) {
        if (s == editing.FEditingText) endTextEditOfRemovedShape();
        if (s == editing.FFirstSelection) editing.FFirstSelection = nullptr;
        if (s == markingTool.FTempDistMarkLine) markingTool.FTempDistMarkLine = nullptr;
        if (s == markingTool.FDimensionShape) markingTool.FDimensionShape = nullptr;
        if (s == dragging.FLastRightClickMousePosItem) dragging.FLastRightClickMousePosItem = nullptr;
        if (s == bezierHandles.FBezierEditInfo.p) bezierHandles.FBezierEditInfo = {};
    }
    // A drag holds the shapes it moves (the selection, or the edges and their
    // crossings); it ends when one of them goes.
    const auto going = [&aShapes](const TKV_Path* p) {
        return std::find(aShapes.begin(), aShapes.end(), p) != aShapes.end();
    };
    bool dragLosesShape = false;
    for (const TEdgeDraggingInfo& e : dragging.FDraggingEdges)
        if (going(e.FKVPath)) dragLosesShape = true;
    if (dragging.FIsShapeDragging)
        for (const TKV_Path* s : aShapes)
            if (s->FSelected) dragLosesShape = true;
    if (dragLosesShape) dragging.transient() = {};
    // Tools at work rebuild once the shapes are out of the document.
    if (stitchTool.FStitchingCount > 0 || stitchTool.FVertexNetwork || isTangentCircleMode())
        QTimer::singleShot(0, this, [this] {
            if (!FDestroyed && project.PathList) refitToolsToDocument();
        });
}

// Runs after undo and redo and, queued, after any command that removed shapes.
// Tools in the middle of something (tangent scenes, a started stitch, a drag, a Bezier handle) let go of shapes
// that are gone and rebuild from the document as it is now.
void TfrmKorv::refitToolsToDocument() {
    // A started stitch walks a network of the document's outlines.
    if (stitchTool.FStitchingCount > 0 || stitchTool.FVertexNetwork) resetStitchTool();
    // The tangent scenes hold copies of the circles and lines chosen; they are
    // chosen again from what is selected in the document now.
    if (isTangentCircleMode()) setupTangentScene();
    repaintCanvas();
}

void TfrmKorv::afterDocumentRestored() {
    noteStateChange();
    // Drags and picks of the canvas referred to shapes that are gone now.
    forgetCanvasShapeReferences();
    markingTool.transient() = {};
    refitToolsToDocument();
    invalidateGroupBoundsOf(project.PathList->shapes());
    // The active layer stays when the restored document still has it.
    refreshLayerList();
    repaintCanvas();
    updateSelectionInfo();
    refreshLintWarnings(true);
    editing.FFirstSelection = nullptr;
}

void TfrmKorv::undoLastChange() {
    flushPendingSnapshots();
    if (!editing.FUndoHistory.canUndo()) return;
    // Every shape is about to be replaced: nothing may keep referring to one.
    endTextEditOfRemovedShape();
    editing.FFirstSelection = nullptr;
    // A stitch in progress ends: its last hole may be going.
    resetStitchTool();
    drawingClicks.Clicked_Points.clear();
    TBusyCursor busy;
    editing.FUndoHistory.undo(*project.PathList, *project.FIntersections);
    afterDocumentRestored();
}

void TfrmKorv::redoLastChange() {
    if (!editing.FUndoHistory.canRedo()) return;
    endTextEditOfRemovedShape();
    editing.FFirstSelection = nullptr;
    resetStitchTool();
    TBusyCursor busy;
    editing.FUndoHistory.redo(*project.PathList, *project.FIntersections);
    afterDocumentRestored();
}

void TfrmKorv::actUndoExecute() {
    flushPendingSnapshots();
    // With the backdrop tool down, Undo steps through the chosen backdrop's
    // own placement history.
    if (backdropUndoRedo(false)) return;
    undoLastChange();
    project.PathList->FLastOperatedTime = currentTime();
}

void TfrmKorv::actRedoExecute() {
    flushPendingSnapshots();
    if (backdropUndoRedo(true)) return;
    redoLastChange();
    project.PathList->FLastOperatedTime = currentTime();
}

void TfrmKorv::clearUndoList() { editing.FUndoHistory.clearUndoList(); }

void TfrmKorv::clearRedoList() { editing.FUndoHistory.clearRedoList(); }

void TfrmKorv::trimUndoHistory() {
    applyUndoOptions();
    editing.FUndoHistory.trim();
}

void TfrmKorv::dropOldestUndoSnapshot() { editing.FUndoHistory.dropOldest(); }

// Connects the commands of this block to their actions.
void TfrmKorv::connectEditingCommands() {
    auto bind = [this](const char* name, auto slot) {
        QAction* a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    bind("actUndo", [this] { actUndoExecute(); });
    bind("actRedo", [this] { actRedoExecute(); });
    bind("actDeleteSelectedShapes", [this] { actDeleteSelectedShapesExecute(); });
    bind("actCreateGroup", [this] { actCreateGroupExecute(); });
    bind("actUngroup", [this] { actUngroupExecute(); });
    // Always available.
    for (QAction* a : {bind("actSelectAll", [this] { actSelectAllExecute(); }),
                       bind("actDeselectAll", [this] { actDeselectAllExecute(); }),
                       bind("actDeleteDuplicates", [this] { actDeleteDuplicatesExecute(); }),
                       bind("actClearAll", [this] { btnClearAllClick(); })})
        a->setEnabled(true);
    // The shape context menu shows the states of the moment.
    connect(ui.pmForSelectedItems, &QMenu::aboutToShow, this, [this] { updateSelectionInfo(); });
    updateSelectionInfo();
}
