// The main window's Bezier handle tools and chain smoothing: the handle menu,
// the three opponent-handle commands, the handle drag's constraints, the
// offset-support toggle and its ticks, the Bezier painter with its live edit,
// and the G1/G2 smoothing commands. Each gathers the window's state and calls
// uBezierHandles / uBezierSmoothing.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uShapeDragging.h"
#include "geometry/uBezierHandles.h"
#include "geometry/uBezierSmoothing.h"
#include "geometry/uGeometryToolState.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {


// The edit only counts while its shape is still in the document.
bool editIsLive(const TProjectState& aProject, const TBezierEditingInfo& aInfo) {
    return aInfo.IsBezierEditing && aInfo.p && aProject.PathList && aProject.PathList->indexOf(aInfo.p) >= 0;
}

} // namespace

// The edit of the handle ends before the records are computed, so only a
// shape drag suspends them.
void TfrmKorv::connectBezierCommands() {
    auto bind = [this](const char* name, void (TfrmKorv::*slot)()) {
        QAction* a = action(QString::fromLatin1(name));
        if (!a) return;
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    bind("actBezierCp_makeOpponentFlat", &TfrmKorv::actBezierCp_makeOpponentFlatExecute);
    bind("actBezierCp_makeOpponentSameLength", &TfrmKorv::actBezierCp_makeOpponentSameLengthExecute);
    bind("actBezierCp_makeOpponentSymmetric", &TfrmKorv::actBezierCp_makeOpponentSymmetricExecute);
    bind("actBezier_G1Smoothing", &TfrmKorv::actBezier_G1SmoothingExecute);
    bind("actBezier_G2Smoothing", &TfrmKorv::actBezier_G2SmoothingExecute);
    // Offered with the selection (updateSelectionInfo decides whether it is enabled).
    if (QAction* a = action(QStringLiteral("actShowHideBeizerOffsetSupportLInes")))
        connect(a, &QAction::triggered, this, &TfrmKorv::actShowHideBeizerOffsetSupportLInesExecute);

    ui.pmForBezierControlPoints = new QMenu(this);
    ui.pmForBezierControlPoints->setObjectName(QStringLiteral("pmForBezierControlPoints"));
    // A menu closed without a command leaves no handle edit behind: the edit
    // suspends the intersection upkeep. A chosen command runs right after the
    // menu hides, before this deferred clear.
    connect(ui.pmForBezierControlPoints, &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (!dragging.FIsMouseDown) bezierHandles.FBezierEditInfo.IsBezierEditing = false;
        });
    });
    for (const char* name : {"actBezierCp_makeOpponentFlat", "actBezierCp_makeOpponentSameLength",
                             "actBezierCp_makeOpponentSymmetric", "-", "actBezier_G1Smoothing",
                             "actBezier_G2Smoothing"}) {
        if (QString::fromLatin1(name) == QLatin1String("-"))
            ui.pmForBezierControlPoints->addSeparator();
        else if (QAction* a = action(QString::fromLatin1(name)))
            ui.pmForBezierControlPoints->addAction(a);
    }
}

// ---- Handles -----------------------------------------------------------------------------------

// The neighbour whose handle faces the edited one at its anchor.
TBezierEditingInfo TfrmKorv::setOpponentControlPoint(const TBezierEditingInfo& aInfo, bool aAllowLine) const {
    return ::setOpponentControlPoint(*project.PathList, aInfo, aAllowLine);
}

// Moves one handle; outside a mandala the handle edit ends. No snapshot.
void TfrmKorv::setBezierControlPoint(const TBezierEditingInfo& aInfo, TPointF aPoint) {
    if (!aInfo.p) return;
    TGeometryToolContext c = geometryToolContext();
    // Outside a mandala the edit is over before the records are computed.
    if (aInfo.p->FMandalaID <= 0) bezierHandles.FBezierEditInfo.IsBezierEditing = false;
    ::setBezierControlPoint(c, aInfo, aPoint);
}

// A dragged handle held on its own line (Shift).
TPointF TfrmKorv::projectOntoHandleLine(const TBezierEditingInfo& aInfo, TPointF aPoint) const {
    return ::projectOntoHandleLine(aInfo, aPoint);
}

// Shift+Ctrl: the neighbour's handle mirrors the mouse point through the anchor.
void TfrmKorv::mirrorHandleToOpponent(const TBezierEditingInfo& aInfo) {
    if (!aInfo.p) return;
    TGeometryToolContext c = geometryToolContext();
    ::mirrorHandleToOpponent(c, aInfo, screenToReal(paintCache.FLastMousePos, true));
}

namespace {

template <typename Command>
void runOpponentCommand(TfrmKorv& w, TGeometryToolContext& c, Command command) {
    if (!editIsLive(w.project, w.bezierHandles.FBezierEditInfo)) return;
    const TOpponentHandleResult r = command(c, w.bezierHandles.FBezierEditInfo);
    if (!r.Changed) return;
    if (r.EndEditing) w.bezierHandles.FBezierEditInfo.IsBezierEditing = false;
    w.repaintCanvas();
    w.saveUndoSnapshot(r.UndoTag);
}

} // namespace

void TfrmKorv::actBezierCp_makeOpponentFlatExecute() {
    TGeometryToolContext c = geometryToolContext();
    runOpponentCommand(*this, c, ::makeOpponentFlat);
}
void TfrmKorv::actBezierCp_makeOpponentSameLengthExecute() {
    TGeometryToolContext c = geometryToolContext();
    runOpponentCommand(*this, c, ::makeOpponentSameLength);
}
void TfrmKorv::actBezierCp_makeOpponentSymmetricExecute() {
    TGeometryToolContext c = geometryToolContext();
    runOpponentCommand(*this, c, ::makeOpponentSymmetric);
}

void TfrmKorv::actShowHideBeizerOffsetSupportLInesExecute() {
    if (!project.PathList) return;
    if (toggleBezierOffsetSupport(getSelectedShapes(true, true)) == 0) return;
    saveUndoSnapshot(QStringLiteral("L7009"));
    repaintCanvas();
}

// A right click on a handle: the handle becomes the edit and its menu pops up. False without a handle.
bool TfrmKorv::popupBezierHandleMenu(float X, float Y) {
    const TBezierEditingInfo handle = findBezierHandleAt(X, Y);
    if (!handle.IsBezierEditing || !ui.pmForBezierControlPoints) return false;
    bezierHandles.FBezierEditInfo = handle;
    ui.pmForBezierControlPoints->popup(ui.pbox->mapToGlobal(QPoint(int(X), int(Y))));
    return true;
}

// ---- Smoothing ----------------------------------------------------------------------------------

// The connected pieces around a shape, in path order.
std::vector<TKV_Path*> TfrmKorv::collectSmoothingChain(TKV_Path* aShape) const {
    return ::collectSmoothingChain(*project.PathList, aShape);
}

namespace {

QString runSmoothing(TfrmKorv& w, const QString& aRequest, bool aG2) {
    TIntersectionUpkeepState upkeep;
    upkeep.IsShapeDragging = w.dragging.FIsShapeDragging;
    upkeep.Deferred = &w.dragging.FDeferredUpkeep;
    const TSmoothChainResult r =
        smoothBezierChain(*w.project.PathList, *w.project.FIntersections, upkeep, aRequest.toStdString(), aG2);
    if (r.Ran && r.Moved) {
        w.saveUndoSnapshot(aG2 ? QStringLiteral("L43178") : QStringLiteral("L42828"));
        w.repaintCanvas();
    }
    return QString::fromStdString(r.Reply);
}

void runSmoothingCommand(TfrmKorv& w, bool aG2) {
    if (!w.project.PathList) return;
    const std::string request = smoothingRequestForSelection(w.getSelectedShapes(true, true));
    if (request.empty()) return;
    const QString reply = aG2 ? w.smoothBezierChainG2(QString::fromStdString(request))
                              : w.smoothBezierChainG1(QString::fromStdString(request));
    if (w.ui.lblID) w.ui.lblID->setText(reply);
}

} // namespace

QString TfrmKorv::smoothBezierChainG1(const QString& aRequest) { return runSmoothing(*this, aRequest, false); }
QString TfrmKorv::smoothBezierChainG2(const QString& aRequest) { return runSmoothing(*this, aRequest, true); }
void TfrmKorv::actBezier_G1SmoothingExecute() { runSmoothingCommand(*this, false); }
void TfrmKorv::actBezier_G2SmoothingExecute() { runSmoothingCommand(*this, true); }

// ---- Painting ------------------------------------------------------------------------------------

// Paints a "BEZIER" with its live handle or end drag, its handles when
// selected or forced, the mirrored neighbour's preview and its offset support.
void TfrmKorv::drawBezierShape(TCanvasPainter& aPainter, QPainter& aCanvas, TKV_Path& aShape, bool aForceHandles) {
    const bool endDragged =
        dragging.FIsEdgeDragging && std::any_of(dragging.FDraggingEdges.begin(), dragging.FDraggingEdges.end(),
                                       [&aShape](const TEdgeDraggingInfo& e) { return e.FKVPath == &aShape; });
    const bool handleDragged = bezierHandles.FBezierEditInfo.IsBezierEditing &&
                               bezierHandles.FBezierEditInfo.p == &aShape && dragging.FIsMouseDown &&
                               !isClickNotDrag(paintCache.FLastMousePos.X, paintCache.FLastMousePos.Y);
    const bool shift = dragging.FLastShiftState.testFlag(Qt::ShiftModifier);
    const bool ctrl = dragging.FLastShiftState.testFlag(Qt::ControlModifier);

    std::unique_ptr<TKV_Path> copy;
    if (endDragged) {
        copy = aShape.createCopy();
        applyEdgeDragToShape(*copy, getEdgeDragPoints(aShape), shift);
    } else if (handleDragged) {
        // The preview follows the raw mouse; the release takes the snapped point.
        const TPointF live = shift && !ctrl ? projectOntoHandleLine(bezierHandles.FBezierEditInfo,
                                                                    screenToReal(paintCache.FLastMousePos, true))
                                            : screenToReal(paintCache.FLastMousePos, false);
        copy = aShape.createCopy();
        copy->drawBezierPath(aShape.FStartPt, bezierHandles.FBezierEditInfo.IsCP1 ? live : aShape.FBezierCp1,
                             bezierHandles.FBezierEditInfo.IsCP1 ? aShape.FBezierCp2 : live, aShape.FEndPt);
    } else if (aForceHandles && !aShape.FSelected) {
        copy = aShape.createCopy();
    }
    TKV_Path& shown = copy ? *copy : aShape;
    // A forced painting shows the handles as a selected shape does.
    if (aForceHandles) shown.setField(shown.FSelected, true);
    aPainter.drawBezierShape(aCanvas, shown);

    if (handleDragged && shift && ctrl) {
        const std::unique_ptr<TKV_Path> mirrored =
            mirroredOpponentPreview(*project.PathList, bezierHandles.FBezierEditInfo,
                                    screenToReal(paintCache.FLastMousePos, true), canvas.FColor_Centerline);
        if (mirrored) {
            const TCanvasStroke saved = aPainter.FStroke;
            aPainter.FStroke.Color = mirrored->FColor;
            aPainter.FStroke.Thickness = mirrored->FThickness;
            aPainter.FStroke.Dash = TStrokeDash::Dot;
            drawBezierShape(aPainter, aCanvas, *mirrored, true);
            aPainter.FStroke = saved;
        }
    }

    if (aShape.FShowBezierOffsetSupport && ui.nbOffsetDist1) {
        const bool inch = interfaceSettings.FOptions && interfaceSettings.FOptions->FUnitMode == umIN;
        drawTicksAlongShape(aCanvas, shown, float(readLengthMm(ui.nbOffsetDist1, inch)), 0.5f);
    }
}
