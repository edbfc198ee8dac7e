// The measuring ruler on the canvas: its command and anchor, the tick row
// from the anchored start towards the mouse with the straight distance, the
// shortest route along the outlines with its length, and tick marks across a
// shape (the Bezier painter's offset support).
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uMarkingTools.h"
#include "editing/uRulerToolState.h"
#include "geometry/UPathConnection.h"
#include "model/UKorvel_geometry.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Each paint works out the ruler afresh from a kept anchor and the last mouse position. The anchor
// is held in drawing units, so it stays on the same spot of the drawing when the view scrolls or
// zooms, and it has to be set before the ruler's first repaint. Outlines are built in drawing
// units, brought to canvas pixels by a matrix and then stroked, which keeps line widths
// independent of the zoom. The tick marks across a shape use none of the anchor's state.
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// A zero-based index: the palette needs at least 39 entries, otherwise the label colour comes from
// the stroke defaults.
constexpr int kRulerPaletteEntry = 38;

// Draws an outline already in canvas pixels.
void strokeScreenOutline(QPainter& aCanvas, const TPathData& aOutline, TAlphaColor aColor, float aWidth) {
    QPainterPath path;
    for (int i = 0; i < aOutline.count(); ++i) {
        const TPointF p = aOutline.point(i);
        switch (aOutline.kind(i)) {
        case TPathPointKind::MoveTo: path.moveTo(p.X, p.Y); break;
        case TPathPointKind::LineTo: path.lineTo(p.X, p.Y); break;
        case TPathPointKind::CurveTo:
            // A curve takes three consecutive points, two controls and the end. Starting at i = 4
            // it uses points 4, 5 and 6, and the loop then goes on at 7. A curve cut short at the
            // end of the data adds nothing.
            if (i + 2 < aOutline.count()) {
                const TPointF c2 = aOutline.point(i + 1), end = aOutline.point(i + 2);
                path.cubicTo(p.X, p.Y, c2.X, c2.Y, end.X, end.Y);
                i += 2;
            }
            break;
        case TPathPointKind::Close: path.closeSubpath(); break;
        }
    }
    aCanvas.setOpacity(1.0);
    // drawRulerTool sets a label-coloured brush before it gets here, and drawPath would fill the
    // outline with it.
    aCanvas.setBrush(Qt::NoBrush);
    aCanvas.setPen(QPen(QColor::fromRgba(aColor), aWidth));
    aCanvas.drawPath(path);
}

} // namespace

void TfrmKorv::actShowHideScaleExecute() {
    canvas.FShowRuler = !canvas.FShowRuler;
    // Only switching on sets a new anchor; switching off leaves the old one in place. The anchor
    // must be set before the repaint, which draws from it.
    if (canvas.FShowRuler) fixRulerStart();
    repaintCanvas();
}

void TfrmKorv::fixRulerStart() {
    rulerTool.FRulerFixed = true;
    // A sticky point wins over the mouse, so the ruler starts exactly on the snapped position.
    rulerTool.FRulerRealSt =
        dragging.FStickyExists ? dragging.FStickyPoint : screenToReal(paintCache.FLastMousePos, true);
}

void TfrmKorv::drawRulerTool(QPainter& aCanvas) {
    if (!project.PathList || !project.FIntersections) return;
    aCanvas.save();
    // 1.
    const TDrawPallet* entry = newShapeStyle.FPalletList.size() > std::size_t(kRulerPaletteEntry)
                                   ? newShapeStyle.FPalletList[std::size_t(kRulerPaletteEntry)].get()
                                   : nullptr;
    const TAlphaColor labelColor = entry ? entry->getColor() : canvas.FStrokeDefs.RulerTextColor;
    // 2.-3.
    const TPointF s = rulerTool.FRulerRealSt;
    const TPointF e = rulerEndPoint(s, screenToReal(paintCache.FLastMousePos, true),
                                    dragging.FLastShiftState.testFlag(Qt::ShiftModifier), dragging.FStickyExists,
                                    dragging.FStickyPoint);
    // Start and end are both in drawing units, so the length does not depend on the zoom: from
    // (10, 10) to (40, 50) gives d = (30, 40) and a length of 50.
    const TPointF d = e - s;
    const float angle = rulerAngle(d);
    const float length = std::sqrt(d.X * d.X + d.Y * d.Y);
    // 4.
    TVertexNetwork graph(*project.PathList, *project.FIntersections);
    // The network is built anew at each paint, so it follows edits to the drawing. The connection
    // must be made before the route label and drawJointPath read the end vertex and its distances.
    graph.dpConnect(s, e);
    // 5. The labels: the straight distance, and the route's length when there is a route.
    aCanvas.setPen(QColor::fromRgba(labelColor));
    aCanvas.setBrush(QColor::fromRgba(labelColor));
    const TLengthFormatSettings format =
        interfaceSettings.FOptions ? interfaceSettings.FOptions->FLengthFormatSettings : TLengthFormatSettings{};
    drawLabelText(aCanvas, paintCache.FLastMousePos + TPointF(20.0f, 0.0f),
                  QString::fromStdString(formatLength(length, format, true, false)), 30, false, 1.0f, false);
    if (graph.FEndVertex && interfaceSettings.FMultiLang) {
        const QString text = QStringLiteral("(") + interfaceSettings.text(QStringLiteral("TotalLen")) +
                             QString::fromStdString(formatLength(graph.FEndVertex->FMinDist, format, true, false)) +
                             QStringLiteral(")");
        drawLabelText(aCanvas, paintCache.FLastMousePos + TPointF(20.0f, 40.0f), text, 25, false, 1.0f, false);
    }
    // 6.
    if (const TRouteVertex* v = graph.GetVertex(e)) drawJointPath(aCanvas, graph, v);
    // Clearing has to wait until the route is drawn, because drawJointPath walks the graph's
    // vertices through plain pointers.
    graph.clearAll();
    // 7.-9.
    TPathData ticks = rulerTickOutline(rulerDrawnLength(length), paintCache.FGridTick, format.LargeTickInterval,
                                       format.SmallTickInterval, canvas.FScale.Y);
    // 10.
    if (angle != 0.0f) ticks.applyMatrix(TPathMatrix::rotation(double(angle) * kDegToRad));
    const TPointF origin = canvas.view().realToScreen(s);
    // Scaling comes before the move, so the anchor's pixel position is not scaled again: at scale
    // 2 with the anchor at (100, 50), a tick point (10, 0) lands on (120, 50).
    ticks.applyMatrix(
        TPathMatrix::scaling(canvas.FScale.X, canvas.FScale.Y).then(TPathMatrix::translation(origin.X, origin.Y)));
    // 11.
    strokeScreenOutline(aCanvas, ticks, canvas.FStrokeDefs.RulerColor, canvas.FStrokeDefs.RulerThickness);
    aCanvas.restore();
}

void TfrmKorv::drawJointPath(QPainter& aCanvas, const TVertexNetwork& aGraph, const TRouteVertex* aVertex) {
    (void)aGraph;
    // The walk ends at the start vertex, which has no arriving joint; a
    // bound keeps a broken chain from looping.
    int guard = 0;
    // Walks backwards from the given vertex, drawing the joint by which each vertex was reached
    // and then stepping to the vertex it came from.
    for (const TRouteVertex* v = aVertex; v && v->FMinDistJoint && guard < 100000; v = v->FMinDistFromVertex, ++guard) {
        std::unique_ptr<TKV_Path> cut = v->FMinDistJoint->getActualPath();
        // A joint without a path is skipped, and the walk still moves on because the step is in
        // the loop header.
        if (!cut) continue;
        TPathData outline = cut->FData;
        const TPointF o = canvas.FOffset;
        // The piece is already in drawing coordinates, so the view's offset places it, not the
        // anchor: at scale 2 and offset (5, 5), point (10, 20) becomes (25, 45).
        outline.applyMatrix(
            TPathMatrix::scaling(canvas.FScale.X, canvas.FScale.Y).then(TPathMatrix::translation(o.X, o.Y)));
        strokeScreenOutline(aCanvas, outline, canvas.FStrokeDefs.RulerPathColor, canvas.FStrokeDefs.SelectionThickness);
    }
}

void TfrmKorv::drawTicksAlongShape(QPainter& aCanvas, const TKV_Path& aShape, float aHalfLength, float aSpacing) {
    for (TPointF p : ticksAlongShapePoints(aShape, aSpacing)) drawTickAt(aCanvas, aShape, p, aHalfLength);
}

void TfrmKorv::drawTickAt(QPainter& aCanvas, const TKV_Path& aShape, TPointF aPoint, float aHalfLength) {
    TPointF from, to, d;
    // The shape is only read: the segment search takes a mutable list.
    if (!distanceMarkEnds(const_cast<TKV_Path&>(aShape), aPoint, 2.0f * aHalfLength, from, to, d)) return;
    // The ends are converted from drawing units, so a tick grows with the zoom while its pen keeps
    // its width.
    const TPointF a = canvas.view().realToScreen(from), b = canvas.view().realToScreen(to);
    aCanvas.setOpacity(1.0);
    aCanvas.setPen(strokePen(0xFFFFA500u, 1.0f, TStrokeDash::Solid));
    aCanvas.drawLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y));
}
