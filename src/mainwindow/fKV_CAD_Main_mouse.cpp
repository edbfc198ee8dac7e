// The canvas's mouse: which tool or drag receives each press, move, release
// and double-click, and the input state they share (first and last mouse
// position, modifiers, the kind of drag in progress, the sticky snap point).
// The work is done by the tools, drags and selection routines the handlers call.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uSelection.h"
#include "mainwindow/uToolTable.h"
#include "geometry/uGeometryToolState.h"
#include "geometry/uIntersectionGrowth.h"
#include "model/UKorvel_geometry.h"
#include "platform/NumberText.h"
#include "stitching/uStitchToolState.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>

namespace {

bool isLeft(Qt::MouseButton b) { return b == Qt::LeftButton; }

} // namespace

bool TfrmKorv::isClickNotDrag(float X, float Y) const { return calcDistance(dragging.FFirstMousePos, {X, Y}) < 1.0f; }

// The point a tool takes at a release: the sticky point, else the plain point.
TPointF TfrmKorv::toolPoint(float X, float Y) const {
    if (dragging.FStickyExists) return dragging.FStickyPoint;
    return screenXYToReal(false, X, Y);
}

void TfrmKorv::resetFocusIfFocused(QWidget* aControl) {
    if (aControl && aControl->hasFocus()) aControl->clearFocus();
}

// Drops drags and references into shapes that a replaced document no longer holds.
void TfrmKorv::forgetCanvasShapeReferences() {
    dragging.transient() = {};
    dragging.FDragPrintValid = false;
    dragging.FDragSnapValid = false;
    bezierHandles.FBezierEditInfo = {};
    dragging.FLastRightClickMousePosItem = nullptr;
}

// ---- Press -------------------------------------------------------------------------------------

void TfrmKorv::pboxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, float X, float Y) {
    if (!project.PathList) return;
    flushPendingSnapshots();
    // Keys typed next go to the canvas, not on into the guide template.
    if (ui.edMandala_circle_template && ui.edMandala_circle_template->hasFocus())
        ui.edMandala_circle_template->clearFocus();
    // A row of the thread list opens its shops and takes the press.
    if (QString key; isLeft(Button) && getThreadListKeyAt(key, X, Y)) {
        showThreadSiteMenu(key);
        return;
    }
    if (isLeft(Button)) tangentSceneMouseDown(X, Y);
    if (isLeft(Button)) dragging.FIsMouseDown = true;
    paintCache.FLastMousePos = {X, Y};
    dragging.FFirstMousePos = {X, Y};
    dragging.FCummulativeShiftDistance = {0.0f, 0.0f};
    dragging.FDragSnapValid = false;
    dragging.FShapeCreated = false;
    bezierHandles.FBezierEditInfo = findBezierHandleAt(X, Y);
    dragging.FLastShiftState = Shift;
    if (Button == Qt::RightButton || Button == Qt::MiddleButton || (isLeft(Button) && dragging.FSpacePanHeld)) {
        // A left press with the space bar held pans and does nothing else.
        if (isLeft(Button)) dragging.FIsMouseDown = false;
        dragging.FIsScreenDragging = true;
        dragging.FOriginalOffset = canvas.FOffset;
        return;
    }
    if (bezierHandles.FBezierEditInfo.IsBezierEditing) return;
    // With the backdrop tool a press picks up a backdrop or its pivot.
    if (isLeft(Button) && toolIsDown(TToolKind::Backdrop)) return backdropMouseDown(X, Y);
    if (isLeft(Button) && (Shift.testFlag(Qt::ControlModifier) || Shift.testFlag(Qt::AltModifier)))
        dragging.FIsRangeSelecting = true;
}

// ---- Move ----------------------------------------------------------------------------------------

void TfrmKorv::pboxMouseMove(Qt::KeyboardModifiers Shift, float X, float Y) {
    if (!project.PathList) return;
    // 1. Keys reach the canvas: the number boxes and other controls give up
    //    the focus, the memo hands its text to the document; only the text
    //    tool's box keeps it.
    if (ui.memoProject && ui.memoProject->hasFocus()) {
        ui.memoProject->clearFocus();
        if (ui.memoProject->toPlainText() != project.PathList->FMemo) {
            project.PathList->FMemo = ui.memoProject->toPlainText();
            project.PathList->FIsChanged = true;
            project.PathList->FLastChangeTime = dateTimeNow();
        }
    }
    if (QWidget* focus = QApplication::focusWidget(); focus != ui.edText && focus != ui.pbox && isActiveWindow())
        ui.pbox->setFocus(Qt::MouseFocusReason);
    // 2. The input source stays ASCII on the canvas: input methods are off on it.
    // 3. The thread-list and drawing-warning hovers.
    updateThreadListHover(X, Y);
    updateLintHover(X, Y);
    // The tangent scene follows the mouse; its candidates change with every move.
    const bool tangentSceneMoved = tangentSceneMouseMove(X, Y);
    // 4. The side bar follows its pin.
    if (ui.chkPinSideBar && ui.pnlRight && ui.CalloutPanel1) {
        if (ui.chkPinSideBar->isChecked()) {
            if (!ui.pnlRight->isVisibleTo(this)) applyPinSideBar(true);
        } else if (!ui.CalloutPanel1->isVisibleTo(this) || ui.pnlRight->isVisibleTo(this)) {
            applyPinSideBar(false);
        }
    }

    // 5.
    bool repaint = tangentSceneMoved;
    if (toolIsDown(TToolKind::DimensionLine) && !drawingClicks.Clicked_Points.empty()) repaint = true;
    if (mandala.FIsMandalaCenterChangeMode) {
        mandala.FLastMandalaCenter = screenXYToReal(true, X, Y);
        repaint = true;
    }

    // 5.-6. The pivot hover, backdrop and pivot drags.
    const bool backdropDrag = backdropMouseMove(X, Y, repaint);

    // 7. Which drag the first moves start. The backdrop tool moves trace
    //    pictures only: its Undo steps through their placement, so it must
    //    not move shapes it could not take back.
    if (dragging.FIsMouseDown && !dragging.FIsShapeDragging && !backdropDrag && !toolIsDown(TToolKind::Backdrop)) {
        std::vector<TKV_Path*> hits = getShapesAtScreenPoint(true, false, false, false, X, Y);
        if (hits.empty()) hits = getShapesAtScreenPoint(true, false, true, false, X, Y);
        bool edgeDragStarted = false;
        if (!dragging.FIsEdgeDragging && !dragging.FIsRangeSelecting &&
            !bezierHandles.FBezierEditInfo.IsBezierEditing &&
            collectEdgeDragTargets(dragging.FDraggingEdges, false, X, Y)) {
            TPointF at;
            if (dragging.FStickyExists || hitShapeEndpoint(dragging.FDraggingEdges.front().FKVPath, X, Y, at)) {
                dragging.FIsEdgeDragging = true;
                edgeDragStarted = true;
                const TEdgeDraggingInfo& first = dragging.FDraggingEdges.front();
                if (first.FKVPath->FShapeType == ShapeTypes::Line)
                    // Lines from the fixed end touch the circles at these points.
                    addTangentSnapPoints(first.FDraggingStartPt ? first.FKVPath->FEndPt : first.FKVPath->FStartPt);
                canvas.FShow_intersections = true;
                setMentoriMode(false);
            }
        }
        if (!edgeDragStarted && !dragging.FIsEdgeDragging && !dragging.FIsRangeSelecting &&
            !bezierHandles.FBezierEditInfo.IsBezierEditing && !dragging.FIsScreenDragging &&
            (!hits.empty() || collectEdgeDragTargets(dragging.FDraggingEdges, true, X, Y))) {
            const bool selectedHit =
                std::any_of(hits.begin(), hits.end(), [](const TKV_Path* s) { return s->FSelected; });
            if (selectedHit || dragging.FIsShapeDragging) {
                dragging.FIsShapeDragging = true;
                dragging.FDragStartPrint = calcSelectionFingerprint();
                dragging.FDragPrintValid = true;
                canvas.FShow_intersections = true;
                setMentoriMode(false);
                for (TKV_Path* s : getAllSelectedShapes(*project.PathList))
                    removeIntersectionsOfPath(*project.FIntersections, s);
            }
            if (!drawingClicks.FIsRotationCenterSpecified) chooseDragSnapOrigin(hits);
            if (drawingClicks.FIsRotationCenterSpecified && dragging.FIsShapeDragging) {
                dragging.FDragSnapValid = true;
                dragging.FDragSnapRawOrigin = drawingClicks.FRotationCenter;
            }
        }
    }

    // 8. Progress of the drag.
    const bool leftDown = dragging.FIsMouseDown;
    if (dragging.FIsScreenDragging) {
        canvas.FOffset = dragging.FOriginalOffset + TPointF(X, Y) - dragging.FFirstMousePos;
        repaint = true;
    } else if (dragging.FIsShapeDragging) {
        dragSelectedShapes(Shift, X, Y);
        repaint = true;
    } else if (leftDown &&
               (toolIsDown(TToolKind::Select) || toolIsDown(TToolKind::Mentori) ||
                toolIsDown(TToolKind::LeatherSimulator) || Shift.testFlag(Qt::AltModifier)) &&
               !bezierHandles.FBezierEditInfo.IsBezierEditing && !dragging.FIsEdgeDragging) {
        dragging.FIsRangeSelecting = true;
        repaint = true;
    }

    // 9.
    paintCache.FLastMousePos = {X, Y};
    dragging.FLastShiftState = Shift;

    // 10. The sticky point.
    TPointF snap;
    if (findSnapPoint(false, snap, false, X, Y, 5.0f)) {
        if (!dragging.FStickyExists || !dragging.FStickyPoint.identicalTo(snap)) {
            dragging.FStickyExists = true;
            dragging.FStickyPoint = snap;
            repaint = true;
        }
    } else if (dragging.FStickyExists) {
        dragging.FStickyExists = false;
        repaint = true;
    }

    // The stitch tool's preview follows the mouse and the sticky point.
    if (stitchTool.FIsStitchTool)
        stitchToolMouseMove({X, Y}, dragging.FStickyExists, dragging.FStickyPoint, Shift.testFlag(Qt::ShiftModifier));

    // 11.
    const TToolEntry& entry = toolTable().entry(currentTool());
    const bool clickedTool = !drawingClicks.Clicked_Points.empty() && entry.CollectsPoints;
    const bool activeTool = entry.CursorRing;
    if (repaint || canvas.FShowRuler || (toolModes.FIsNotchMode && !drawingClicks.Clicked_Points.empty()) ||
        dragging.FIsRangeSelecting || dragging.FIsEdgeDragging || bezierHandles.FBezierEditInfo.IsBezierEditing ||
        clickedTool || activeTool || toolModes.FIsOffsetMode)
        repaintCanvas(false);
    else
        repaintCanvas(true);

    // 12.
    updateStatusPosition(X, Y);
}

// ---- Release -------------------------------------------------------------------------------------

void TfrmKorv::pboxMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, float X, float Y) {
    if (!project.PathList) return;
    // 1. The release of a double-click belongs to it.
    if (dragging.FDoubleClicked) {
        dragging.FDoubleClicked = false;
        return;
    }
    // A pan with the space bar held ends here: it selects and draws nothing.
    if (isLeft(Button) && dragging.FIsScreenDragging) {
        dragging.FIsScreenDragging = false;
        dragging.FIsMouseDown = false;
        repaintCanvas();
        return;
    }
    // 2. A drag that ends where it began is a click.
    if (dragging.FIsShapeDragging && X == dragging.FFirstMousePos.X && Y == dragging.FFirstMousePos.Y &&
        !dragging.FIsPasted) {
        dragging.FIsShapeDragging = false;
        // The drag took the selection's records away at its start; they come back.
        for (TKV_Path* s : getAllSelectedShapes(*project.PathList)) {
            removeIntersectionsOfPath(*project.FIntersections, s);
            calcIntersectionsOfPath(*project.PathList, *project.FIntersections, s);
        }
        finishDeferredUpkeep();
        dragging.FDragPrintValid = false;
        dragging.FDragSnapValid = false;
    }
    // 3.
    if (drawingClicks.FIsRotationCenterSpecified && !drawingClicks.FIsSnapPointManuallySet)
        drawingClicks.FIsRotationCenterSpecified = false;
    // 4.
    if (mandala.FIsMandalaCenterChangeMode && isLeft(Button)) {
        mandala.transient() = {};
        dragging.FIsMouseDown = false;
        return;
    }
    // 5. Backdrop and pivot drags end.
    backdropMouseUp(X, Y);

    // 6. End of a selection drag.
    if (dragging.FIsShapeDragging && !dragging.FIsScreenDragging) {
        dragging.FIsShapeDragging = false;
        const std::vector<TKV_Path*> selected = getAllSelectedShapes(*project.PathList);
        for (TKV_Path* s : selected)
            if (selected.size() == 1 && s->FShapeType == ShapeTypes::Ellipse)
                if (const std::optional<TPointF> shift = snapCircleTangentToLine(*s); shift && !shift->isZero()) {
                    s->drawEllipsePath(s->GetCenter() + *shift, s->FWidth, s->FHeight);
                    s->resetBoundary();
                }
        if (mandala.FIsMandalaMode && mandala.FSkipMandalaIntersections) {
            for (TKV_Path* s : selected) removeIntersectionsOfPath(*project.FIntersections, s);
        } else {
            // All the dragged (or pasted) shapes at once: a large paste costs
            // its records, not a pass over the list for each shape.
            TIntersectionUpkeepState upkeep;
            upkeep.IsBezierEditing = bezierHandles.FBezierEditInfo.IsBezierEditing;
            upkeep.Deferred = &dragging.FDeferredUpkeep;
            const TIntersectionRefusal refusal =
                recalcIntersectionsOfShapes(*project.PathList, *project.FIntersections, selected, upkeep);
            if (refusal.Refused) showProjectError(intersectionRefusalText(refusal));
        }
        for (TKV_Path* s : selected) showShapeInfo(s);
        // Each dragged member's group follows it once, however many of its members were dragged.
        if (mandala.FIsMandalaMode) {
            std::vector<int> handled;
            for (TKV_Path* s : selected) {
                if (s->FMandalaID <= 0 || std::find(handled.begin(), handled.end(), s->FMandalaID) != handled.end())
                    continue;
                handled.push_back(s->FMandalaID);
                updateMandalaReplicas(s, true);
            }
        }
        // Shapes a command changed while the drag or paste was under way.
        finishDeferredUpkeep();
        showSelectionStatus();
        freeEdgeDragInfos(dragging.FDraggingEdges);
        invalidateSelectedGroupBounds();
        updateSelectionBoundary();
        repaintCanvas();
        dragging.FIsMouseDown = false;
        if (!(dragging.FDragPrintValid && calcSelectionFingerprint() == dragging.FDragStartPrint))
            saveUndoSnapshot(QStringLiteral("mouseup:shapedrag"));
        dragging.FDragPrintValid = false;
        dragging.FDragSnapValid = false;
        return;
    }
    // 7.
    const bool leftWasDown = dragging.FIsMouseDown;
    dragging.FIsMouseDown = false;
    dragging.FLastShiftState = Shift;
    dragging.FIsScreenDragging = false;
    const bool click = isClickNotDrag(X, Y);
    const bool alt = Shift.testFlag(Qt::AltModifier);
    const bool ctrl = Shift.testFlag(Qt::ControlModifier);

    auto tail = [this] {
        dragging.FIsRangeSelecting = false;
        if (toolModes.FIsMentoriMode) roundCornersOfSelectedLines();
        updateSelectionBoundary();
        repaintCanvas(true);
    };

    // 8. A middle click deletes the selection.
    if (Button == Qt::MiddleButton) {
        if (!click) return tail();
        deleteSelectedShapes();
        repaintCanvas();
        return;
    }
    // 9.
    if (isTangentCircleMode() && isLeft(Button)) {
        dragging.FIsRangeSelecting = false;
        tangentToolMouseUp(Shift, X, Y);
        return;
    }
    // 10. Alt + Ctrl picks the line style of the shape under the point.
    if (alt && ctrl) {
        dragging.FIsRangeSelecting = false;
        const std::vector<TKV_Path*> hits = getShapesAtScreenPoint(false, true, true, true, X, Y);
        if (!hits.empty()) {
            const int index = hits.front()->FPalletIndex;
            if (index >= 0 && index < int(newShapeStyle.FPalletList.size()) && index < kPalletCount)
                selectPalette(newShapeStyle.FPalletList[size_t(index)].get(), true);
        }
        return;
    }
    // 11.
    if (!alt && isLeft(Button))
        if (const TToolEntry& entry = toolTable().entry(currentTool()); entry.Release) {
            TToolContext context(*this);
            entry.Release(context, TToolClick{toolPoint(X, Y), Shift, X, Y});
        }

    // 12. End of an end-point drag.
    if (dragging.FIsEdgeDragging) {
        if (!click) finishEdgeDrag();
        // Released where it began, the drag is dropped: the ends stay.
        dragging.FIsEdgeDragging = false;
        freeEdgeDragInfos(dragging.FDraggingEdges);
        repaintCanvas();
        return tail();
    }
    // 13. A Bezier handle drag.
    if (bezierHandles.FBezierEditInfo.IsBezierEditing && leftWasDown) {
        const TBezierEditingInfo info = bezierHandles.FBezierEditInfo;
        bezierHandles.FBezierEditInfo = {};
        // The handle's move and what the release does after it (the rounding
        // tool rounds the selected lines) are one gesture: one undo step.
        beginUndoGroup();
        if (!click && info.p && project.PathList->indexOf(info.p) >= 0) {
            TPointF target = screenToReal(paintCache.FLastMousePos, true);
            if (Shift.testFlag(Qt::ShiftModifier) && !ctrl) target = projectOntoHandleLine(info, target);
            setBezierControlPoint(info, target);
            if (Shift.testFlag(Qt::ShiftModifier) && ctrl) mirrorHandleToOpponent(info);
            bezierHandles.FBezierEditInfo = {};
            repaintCanvas();
            saveUndoSnapshot(QStringLiteral("mouseup:bezier"));
        }
        tail();
        endUndoGroup();
        return;
    }
    // The click-linking of stitches takes a left click and does nothing else.
    if (isLeft(Button) && stitchTool.FSelectNextStitchingHoleMode && click) {
        linkStitchingHoleAtScreenPoint({X, Y});
        return tail();
    }
    // 14. The stitch tool.
    if (stitchTool.FIsStitchTool && isLeft(Button) && leftWasDown && !dragging.FIsRangeSelecting) {
        stitchToolMouseUp({X, Y}, dragging.FStickyExists, dragging.FStickyPoint, Shift.testFlag(Qt::ShiftModifier));
        return tail();
    }
    // 15. Alt with a release near the press splits a shape.
    if (alt && isLeft(Button) && !dragging.FShapeCreated && calcDistance(dragging.FFirstMousePos, {X, Y}) < 5.0f &&
        splitToolClick(X, Y)) {
        dragging.FIsRangeSelecting = false;
        return;
    }

    // 16. The rubber band.
    if (dragging.FIsRangeSelecting && !click) {
        dragging.FIsRangeSelecting = false;
        selectInRect(dragging.FFirstMousePos, {X, Y}, Shift);
        selectWholeGroups(false);
        updateSelectionInfo();
        return tail();
    }
    // 17. Other releases.
    if (Button == Qt::RightButton && click && !dragging.FShapeCreated && popupBezierHandleMenu(X, Y)) {
        // The handle's own menu.
    } else if (Button == Qt::RightButton && click && !dragging.FShapeCreated) {
        TKV_Path* shape = nullptr;
        FLastRightClickRealPos = screenXYToReal(false, X, Y);
        // A handle's own menu and the shapes of other layers join with the handle and layer commands.
        if (countSelectedShapes(true, false) > 0) {
            getSelectedShapeAt(shape, X, Y);
            dragging.FLastRightClickMousePosItem = shape;
            FLastRightClickMousePosItemID = shape ? shape->FID : -1;
            prepareShapeMenu(shape);
            if (ui.pmForSelectedItems) ui.pmForSelectedItems->popup(ui.pbox->mapToGlobal(QPoint(int(X), int(Y))));
        }
    } else if (isLeft(Button) && !dragging.FShapeCreated) {
        dispatchToolClick(Shift, X, Y);
    }
    tail();
}

// ---- Double-click ----------------------------------------------------------------------------------

void TfrmKorv::pboxDblClick() {
    if (!project.PathList) return;
    dragging.FIsMouseDown = false;
    dragging.FDoubleClicked = true;
    if (toolIsDown(TToolKind::Stitch)) return;
    if (const TBezierEditingInfo handle = findBezierHandleAt(paintCache.FLastMousePos.X, paintCache.FLastMousePos.Y);
        handle.IsBezierEditing) {
        bezierHandles.FBezierEditInfo = handle;
        actBezierCp_makeOpponentSymmetricExecute();
        bezierHandles.FBezierEditInfo.IsBezierEditing = false;
        return;
    }
    selectConnectedChain(paintCache.FLastMousePos, false);
    if (countSelectedShapes(false, false) > 0) {
        for (TKV_Path* hole : countHolesOnSelectedPaths(getSelectedShapes(true, true))) hole->SetSelected(true);
        dragging.FIsRangeSelecting = false;
        if (toolModes.FIsMentoriMode) roundCornersOfSelectedLines();
        updateSelectionBoundary();
        updateSelectionInfo();
        repaintCanvas();
    } else if (!backdropDblClick(paintCache.FLastMousePos)) {
        // With nothing selected, a picture under the point is chosen with the
        // backdrop tool; failing that, the layer of the shape there becomes active.
        actLayer_ActivateLayerOfSelectedShapeExecute();
    }
}

// ---- Status line -----------------------------------------------------------------------------------

void TfrmKorv::updateStatusPosition(float X, float Y) {
    if (!ui.lblStatus || !interfaceSettings.FOptions) return;
    TPointF p = dragging.FStickyExists ? dragging.FStickyPoint : screenXYToReal(false, X, Y);
    TLengthFormatSettings settings = interfaceSettings.FOptions->FLengthFormatSettings;
    settings.InchDisplayMode = idmDecimal;
    auto length = [&settings](float v) { return QString::fromStdString(formatLength(v, settings, true, true)); };
    const double scale = std::trunc(double(canvas.FScale.X) * 100.0) / 100.0;
    QString text = interfaceSettings.format(QStringLiteral("statusScalePos"),
        {QString::fromStdString(numtext::formatGeneral(scale, 15)), length(p.X), length(p.Y)});
    if (dragging.FStickyExists) text += interfaceSettings.text(QStringLiteral("statusSticky"));
    if (isSnapshotPending()) text += QStringLiteral(";  ") + pendingSnapshotText();
    ui.lblStatus->setText(text);
}
