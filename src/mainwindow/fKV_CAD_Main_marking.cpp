// The centre-line and distance-marking tools: their clicks, the marking
// lines they add, their canvas previews, the temporary start mark, and the
// centre-line command.
#include "editing/uCanvasToolState.h"
#include "editing/uMarkingToolState.h"
#include "mainwindow/uToolTable.h"
#include "mainwindow/fKV_CAD_Main.h"

#include "catalog/fPartsRepository.h"
#include "editing/uDimensionLines.h"
#include "editing/uMarkingTools.h"
#include "geometry/uIntersectionUpkeep.h"
#include "widgets/fNumberBox.h"
#include "canvas/uCanvasOverlays.h"
#include "model/UKorvel_geometry.h"
#include "platform/NumberText.h"

#include <QAction>
#include <QCheckBox>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace {

// Colours are 0xAARRGGBB, the layout QColor::fromRgba reads in overlayPen, so the leading FF makes
// them opaque.
constexpr TAlphaColor kRed = 0xFFFF0000u;
constexpr TAlphaColor kYellow = 0xFFFFFF00u;

// A null shape gives false, so callers can pass an edge's FKVPath or a listed shape without
// testing it first.
bool isMarkableType(const TKV_Path* s) {
    return s && (s->FShapeType == ShapeTypes::Line || s->FShapeType == ShapeTypes::Bezier ||
                 s->FShapeType == ShapeTypes::Ellipse || s->FShapeType == ShapeTypes::Arc);
}

// The shapes of the ends and crossings at a point (both shapes of a crossing).
std::vector<TKV_Path*> shapesOfEdges(const std::vector<TEdgeDraggingInfo>& aEdges) {
    std::vector<TKV_Path*> shapes;
    auto add = [&shapes](TKV_Path* s) {
        // A shape can own several of the edges at one point, for example both ends of a closed
        // outline. It is entered once, in the order found, and null pointers are left out.
        if (s && std::find(shapes.begin(), shapes.end(), s) == shapes.end()) shapes.push_back(s);
    };
    for (const TEdgeDraggingInfo& e : aEdges) {
        if (e.FIntersection) {
            add(e.FIntersection->FPath1);
            add(e.FIntersection->FPath2);
        } else {
            add(e.FKVPath);
        }
    }
    return shapes;
}

// A dash value other than the three tested keeps QPen's default solid line, which is how
// TStrokeDash::Solid is handled.
QPen overlayPen(TAlphaColor aColor, float aWidth, TStrokeDash aDash) {
    QPen pen(QColor::fromRgba(aColor), aWidth);
    if (aDash == TStrokeDash::Dot) pen.setStyle(Qt::DotLine);
    else if (aDash == TStrokeDash::Dash) pen.setStyle(Qt::DashLine);
    else if (aDash == TStrokeDash::DashDot) pen.setStyle(Qt::DashDotLine);
    return pen;
}

} // namespace

// Style and layer are copied at the time of the call, so each operation asks for a new target
// instead of keeping one. The callbacks capture this window and must not outlive it.
TMarkingTarget TfrmKorv::markingTarget() {
    TMarkingTarget t;
    t.Document = project.PathList.get();
    t.Style = {newShapeStyle.currentPaletteIndex(), newShapeStyle.FCurrentColor, newShapeStyle.FCurrentThickness,
               newShapeStyle.FCurrentDash};
    t.Layer = editing.FActiveLayer;
    // Both project lists are dereferenced when the callback runs, not when it is made, so they
    // must exist at that moment.
    t.CalcIntersections = [this](TKV_Path& s) {
        calcIntersectionsOfPath(*project.PathList, *project.FIntersections, &s);
    };
    t.SaveSnapshot = [this](const QString& aTag) { saveUndoSnapshot(aTag); };
    return t;
}

// ---- Centre lines --------------------------------------------------------------------------

std::vector<TKV_Path*> TfrmKorv::addCenterLines(TPointF aP1, TPointF aP2, int aDivisions, bool aWithEnds,
                                                bool aSelect, float aLength) {
    // Each line records a step as it is added; the lines of one click (or
    // one request) are one step for the user.
    beginUndoGroup();
    // The leading :: selects the free function. Without it the name would be looked up in the
    // class first and find this method.
    std::vector<TKV_Path*> lines = ::addCenterLines(markingTarget(), aP1, aP2, aDivisions, aWithEnds, aSelect, aLength);
    endUndoGroup();
    return lines;
}

// Collects two clicks and draws the centre lines on the second. The result says whether the click
// belonged to the tool, so the first click also returns true although it adds no line. A click
// counts only on an end, a crossing or a control point.
bool TfrmKorv::centerLineToolClick(TPointF aPoint) {
    bool onControlPoint = false;
    if (getEdgesAtPoint(aPoint).empty()) {
        bool isTemplate = false;
        // The hover lookup can return points that are merely near, so each is compared with the
        // click at tolerance 0. The isTemplate output is required by the call but not used here.
        for (TPointF q : getHoverControlPoints(aPoint, isTemplate))
            if (isSamePoint(q, aPoint, 0.0f)) onControlPoint = true;
        // Leaving here keeps the points collected so far: a stray second click does not lose the
        // first one.
        if (!onControlPoint) return false;
    }
    drawingClicks.Clicked_Points.push_back(aPoint);
    if (drawingClicks.Clicked_Points.size() >= 2) {
        const bool inch = interfaceSettings.FOptions && interfaceSettings.FOptions->FUnitMode == umIN;
        // The number box holds a double. Halves round to the even neighbour, so 2.5 gives 2 and
        // 3.5 gives 4; drawMarkingPreviews rounds the same way, which keeps the previewed count
        // equal to the drawn one.
        addCenterLines(drawingClicks.Clicked_Points[0], drawingClicks.Clicked_Points[1],
                       static_cast<int>(rounding::roundTiesToEven(ui.nbNumDividingCenter->value())),
                       ui.chkDrawEdges->isChecked(), false,
                       static_cast<float>(readLengthMm(ui.nbCenterLineLength1, inch)));
        // The pair is used up, so the next click starts a new one.
        drawingClicks.Clicked_Points.clear();
    }
    // Needed after the first click too, because the ring and the preview lines appear once one
    // point is stored.
    repaintCanvas();
    return true;
}

void TfrmKorv::actCenterLineExecute() { chooseTool(TToolKind::CenterLine, nullptr); }

// ---- Distance marking ----------------------------------------------------------------------

TKV_Path* TfrmKorv::createDistanceMark(TKV_Path* aRefShape, TPointF aPoint, bool aPreview, QPainter* aCanvas) {
    if (!aRefShape || !project.PathList) return nullptr;
    // 1.
    const bool inch = interfaceSettings.FOptions && interfaceSettings.FOptions->FUnitMode == umIN;
    float length = static_cast<float>(readLengthMm(ui.nbMarkLen1, inch));
    // A part selected in the repository replaces the plain mark, but only while the repository is
    // visible; a selection in a hidden one has no effect.
    TKV_Path* part =
        ui.frmRepository && ui.frmRepository->isVisible() ? ui.frmRepository->getSelectedTemplate() : nullptr;
    // With a part the line shrinks to a 0.1 stub. It is still computed because its direction d
    // orients the part.
    if (part) length = 0.1f;
    // 2.
    TPointF from, to, d;
    if (!distanceMarkEnds(*aRefShape, aPoint, length, from, to, d)) return nullptr;
    // 3.
    if (aPreview) {
        if (!aCanvas) return nullptr;
        if (part) {
            // Works on a copy, since flattening and moving would otherwise alter the repository's
            // template. The copy is freed when the preview returns.
            std::unique_ptr<TKV_Path> copy = part->createCopy();
            copy->flattenAndClean(0.3f);
            float angle = 0.0f;
            calcDirectionAndAngle({0.0f, 0.0f}, d, angle);
            const TPointF c = copy->getMinMaxRect().centerPoint();
            // The order matters: the centre goes to the origin first, so the rotation turns the
            // part about its own middle, and only then is it moved to the mark's point. The angle
            // is in degrees and gets a quarter turn added: 0 becomes 90 degrees, or pi/2.
            copy->FData.applyMatrix(TPathMatrix::translation(-c.X, -c.Y)
                                        .then(TPathMatrix::rotation((angle + 90.0) * 3.14159265358979323846 / 180.0))
                                        .then(TPathMatrix::translation(aPoint.X, aPoint.Y)));
            // The path data was changed directly, so the boundary is reset before the copy is
            // drawn.
            copy->resetBoundary();
            drawShape(*aCanvas, *copy);
        } else {
            const TPointF a = canvas.view().realToScreen(from), b = canvas.view().realToScreen(to);
            aCanvas->setPen(
                overlayPen(newShapeStyle.FCurrentColor, newShapeStyle.FCurrentThickness, TStrokeDash::Solid));
            aCanvas->drawLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y));
        }
        // A preview returns null even when it drew something, so null means failure only outside
        // preview mode.
        return nullptr;
    }
    // 4.
    TKV_Path* mark = ::createDistanceMark(markingTarget(), *aRefShape, aPoint, length);
    // The part is added only if the line was made. The caller gets the line, not the part.
    if (mark && part) addPartToCanvas(part, aPoint, d);
    return mark;
}

// Works in two stages chosen by Clicked_Points. When it is empty, the click stores a start and the
// result is null, even if marks were drawn there. Otherwise the mark is placed at the set distance
// from that start and returned. In preview mode neither the clicks nor the document change.
TKV_Path* TfrmKorv::placeDistanceMarking(TPointF aPoint, bool aPreview, QPainter* aCanvas) {
    if (!project.PathList) return nullptr;
    // 1.
    const TPointF at = dragging.FStickyExists ? dragging.FStickyPoint : aPoint;
    const std::vector<TEdgeDraggingInfo> edges = getEdgesAtPoint(at);
    // While a start is waiting, a click on another end or crossing does not place a mark: the old
    // start is dropped and stage 2 below takes this point as the new one.
    if (!drawingClicks.Clicked_Points.empty() && !aPreview && !edges.empty()) drawingClicks.Clicked_Points.clear();
    // 2.
    if (drawingClicks.Clicked_Points.empty()) {
        // A start must be a sticky point; a click in empty space stores nothing.
        if (aPreview || !dragging.FStickyExists) return nullptr;
        const TPointF start = dragging.FStickyPoint;
        drawingClicks.Clicked_Points.push_back(start);
        // A crossing counts whatever shapes meet there, while a plain end counts only if its shape
        // is of a markable type.
        const bool atEndOrCrossing = std::any_of(edges.begin(), edges.end(), [](const TEdgeDraggingInfo& e) {
            return e.FIntersection || isMarkableType(e.FKVPath);
        });
        // On the body of an outline there is no end to show where the measuring starts, so a red
        // temporary mark is drawn there, after the one from an earlier start is removed.
        if (!atEndOrCrossing) {
            discardTempDistMarkLine();
            TKV_Path* last = nullptr;
            for (TKV_Path* s : getShapesAtPoint(false, start, false, false, false)) {
                if (!isMarkableType(s)) continue;
                if (TKV_Path* m = createDistanceMark(s, start, false, nullptr)) {
                    m->setField(m->FColor, kRed);
                    last = m;
                }
            }
            markingTool.FTempDistMarkLine = last;
            repaintCanvas();
        }
        // The optional first mark follows a single shape even where several meet: the first
        // edge's, or FPath1 when that edge is a crossing. An undo step is saved only if the mark
        // was made.
        if (ui.chkDrawFirstPos->isChecked() && !edges.empty()) {
            const TEdgeDraggingInfo& e = edges.front();
            TKV_Path* shape = e.FIntersection ? e.FIntersection->FPath1 : e.FKVPath;
            if (shape && createDistanceMark(shape, start, false, nullptr))
                saveUndoSnapshot(QStringLiteral("L8144"));
        }
        return nullptr;
    }
    // 3.-4.
    const TPointF start = drawingClicks.Clicked_Points.front();
    const bool inch = interfaceSettings.FOptions && interfaceSettings.FOptions->FUnitMode == umIN;
    const float distance = static_cast<float>(readLengthMm(ui.nbMarkingDistance1, inch));
    TPointF point;
    TKV_Path* shape = nullptr;
    // The edges are looked up again at the stored start, because this click is somewhere else. If
    // no point is found the start stays, so the user can simply click again.
    if (!findDistanceMarkPoint(*project.FIntersections, shapesOfEdges(getEdgesAtPoint(start)), start, distance, aPoint,
                               point, shape, markingTool.FTempDistMarkLine))
        return nullptr;
    TKV_Path* mark = createDistanceMark(shape, point, aPreview, aCanvas);
    // 5.
    if (mark && !aPreview) {
        drawingClicks.Clicked_Points.clear();
        // The temporary mark goes before the undo step is saved, otherwise the recorded step would
        // contain it.
        discardTempDistMarkLine();
        saveUndoSnapshot(QStringLiteral("L8208"));
        // The new mark becomes the next start. With a distance of 10, each further click measures
        // 10 from the mark before it, without a new start being picked.
        if (ui.chkContinuousDistanceMarking->isChecked()) drawingClicks.Clicked_Points.push_back(point);
    }
    return mark;
}

void TfrmKorv::discardTempDistMarkLine() {
    TKV_Path* s = markingTool.FTempDistMarkLine;
    if (!s) return;
    // Cleared before the shape is released and deleted, so a nested call ends at the null test
    // above and the field never points to a deleted shape.
    markingTool.FTempDistMarkLine = nullptr;
    // The document owns the shape and may have dropped it already, so it is deleted only while
    // still listed.
    if (project.PathList && project.PathList->indexOf(s) >= 0) {
        letGoOfShapes({s});
        deleteShapeWithIntersections(*project.PathList, *project.FIntersections, s);
    }
    repaintCanvas();
}

// ---- Previews ------------------------------------------------------------------------------

void TfrmKorv::drawMarkingPreviews(QPainter& aCanvas) {
    if (!project.PathList) return;
    const TCanvasView view = canvas.view();
    // Holding Ctrl turns snapping off for the preview: the raw pointer position is used even when
    // a sticky point exists.
    const TPointF m = (!dragging.FStickyExists || isCtrlHeld()) ? screenToReal(paintCache.FLastMousePos, false)
                                                                : dragging.FStickyPoint;
    const bool distMarking = toolIsDown(TToolKind::DistMarkLine);
    if ((toolModes.FIsCenterLineMode || distMarking) && drawingClicks.Clicked_Points.size() == 1) {
        const TPointF c = drawingClicks.Clicked_Points.front();
        aCanvas.setPen(overlayPen(kYellow, 1.0f, TStrokeDash::Solid));
        aCanvas.setBrush(Qt::NoBrush);
        aCanvas.drawEllipse(overlayCircleRect(view, c, 5.0f));
        if (!distMarking) {
            const TPointF ms = canvas.view().realToScreen(m), cs = canvas.view().realToScreen(c);
            aCanvas.setPen(overlayPen(kYellow, 2.0f, TStrokeDash::Dot));
            aCanvas.drawLine(QPointF(ms.X, ms.Y), QPointF(cs.X, cs.Y));
            // A unit vector at right angles to the line between the two points; each centre line
            // reaches half the length to either side along it. With points (0,0) and (10,0) and
            // length 4, the line at (5,0) runs between (5,2) and (5,-2).
            const TPointF u = rotateVector(calcUnitVector(m, c), 90.0f);
            const bool inch = interfaceSettings.FOptions && interfaceSettings.FOptions->FUnitMode == umIN;
            const float length = static_cast<float>(readLengthMm(ui.nbCenterLineLength1, inch));
            aCanvas.setPen(overlayPen(newShapeStyle.FCurrentColor, 2.0f * newShapeStyle.FCurrentThickness,
                                      newShapeStyle.FCurrentDash));
            for (TPointF p : centerLinePoints(m, c, static_cast<int>(rounding::roundTiesToEven(
                                                        ui.nbNumDividingCenter->value())),
                                              ui.chkDrawEdges->isChecked())) {
                const TPointF a = canvas.view().realToScreen(p + u * (length / 2.0f)),
                              b = canvas.view().realToScreen(p - u * (length / 2.0f));
                aCanvas.drawLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y));
            }
        } else {
            // Runs the click's own code in preview mode, so the position comes from the same
            // calculation and nothing is stored.
            placeDistanceMarking(m, true, &aCanvas);
        }
    }
    // The dimension tool's preview is drawn here as well; a stored FDimensionShape selects a
    // radius dimension, no shape a linear one.
    if (toolIsDown(TToolKind::DimensionLine) && !drawingClicks.Clicked_Points.empty()) {
        if (markingTool.FDimensionShape)
            makeRadiusDimension(&aCanvas, m);
        else
            makeLinearDimension(&aCanvas, m);
    }
}

// ---- Wiring --------------------------------------------------------------------------------

void TfrmKorv::connectMarkingTools() {
    if (QAction* a = action(QStringLiteral("actCenterLine"))) {
        connect(a, &QAction::triggered, this, [this] { actCenterLineExecute(); });
        a->setEnabled(true);
    }
    // Typing in the marking boxes moves the preview at once.
    for (TNumberBox* box : {ui.nbMarkingDistance1, ui.nbMarkLen1})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { repaintCanvas(); });
}

// Wires the four tools' tabs and enables their buttons and commands.
void TfrmKorv::connectTextAndMarkingTools() {
    connectTextTool();
    connectDimensionTool();
    connectMarkingTools();
    if (QAction* a = action(QStringLiteral("actShowHideScale"))) {
        connect(a, &QAction::triggered, this, [this] { actShowHideScaleExecute(); });
        a->setEnabled(true);
    }
    // The buttons are enabled last, after the connections above are in place.
    for (TToolKind t : {TToolKind::Text, TToolKind::DimensionLine, TToolKind::CenterLine, TToolKind::DistMarkLine})
        if (QToolButton* b = toolButton(t)) b->setEnabled(true);
}

// ---- The centre-line and distance-marking tools in the table of tools -------------------------

void registerMarkingTools(TToolTable& aTable) {
    aTable.add(TToolKind::CenterLine,
               {.Chosen =
                    [](TToolContext& w, TToolKind t) {
                        w.deselectAllShapes();
                        w.showToolPage(t);
                        // Points left by another tool would otherwise count as this tool's first
                        // click.
                        w.drawingClicks.Clicked_Points.clear();
                        w.toolModes.FIsCenterLineMode = true;
                    },
                .Click =
                    [](TToolContext& w, const TToolClick& c) {
                        // FShapeCreated here means that the tool took the click; it is set after
                        // the first point too, before any line exists.
                        w.dragging.FShapeCreated = w.centerLineToolClick(c.Point);
                        w.updateSelectionInfo();
                        w.repaintCanvas();
                    },
                .CursorRing = true,
                .CollectsPoints = true});
    aTable.add(TToolKind::DistMarkLine,
               {.Chosen = toolChosenDeselectAndShowPage,
                .Release =
                    [](TToolContext& w, const TToolClick& c) {
                        // Only the start snaps to the sticky point. Once it is stored, the
                        // pointer's own position is passed on.
                        const TPointF at = w.drawingClicks.Clicked_Points.empty() && w.dragging.FStickyExists
                                               ? w.dragging.FStickyPoint
                                               : w.screenXYToReal(false, c.X, c.Y);
                        w.dragging.FShapeCreated = w.placeDistanceMarking(at) != nullptr;
                        // A start on an outline's body keeps its temporary mark: the click is
                        // the tool's, and the picking that would deselect (and drop it) stays out.
                        if (w.markingTool.FTempDistMarkLine) w.dragging.FShapeCreated = true;
                        w.repaintCanvas();
                    },
                .CollectsPoints = true});
}
