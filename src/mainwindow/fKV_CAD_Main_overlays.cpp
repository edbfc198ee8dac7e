// The canvas overlays in the paint handler's order: markers, the sticky
// point, the tools' collected points and previews, the rubber band, the text
// cross and symmetry hint, the banners, the cursor ring and the highlight of
// control points. Gathers the window's state for uCanvasOverlays.
#include "mainwindow/fKV_CAD_Main.h"

#include "editing/uCanvasToolState.h"
#include "editing/uDrawingTools.h"
#include "mainwindow/uToolTable.h"
#include "geometry/uGeometryToolState.h"
#include "canvas/uCanvasOverlays.h"
#include "model/UKorvel_geometry.h"
#include "stitching/uStitchToolState.h"

#include <QCheckBox>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <optional>

// Later calls paint over earlier ones, so the snap targets lie on top. Like the other overlay
// methods, this one draws nothing while printing, which keeps screen aids off the paper.
void TfrmKorv::drawOverlayMarkers(QPainter& aCanvas, bool aWithIntersections) {
    if (!project.PathList || printing.FIsPrinting) return;
    if (aWithIntersections && canvas.FShow_intersections && project.FIntersections)
        drawIntersectionMarkers(aCanvas, canvas.view(), *project.FIntersections, *project.PathList,
                                newShapeStyle.FPalletList);
    // The lint markers share the intersections' switch but ignore aWithIntersections, so a caller
    // that leaves out the intersections still gets them.
    if (canvas.FShow_intersections)
        drawLintMarkers(aCanvas, canvas.view(), paintCache.FLintWarnings, paintCache.FLintAnimPhase);
    drawSnapTargets(aCanvas, canvas.view(), drawingClicks.FSnapPoints);
}

// Draws what the current tool and drag have gathered so far, from the sticky marker up to the
// rubber band, which comes last and so lies above the rest.
void TfrmKorv::drawOverlayToolState(QPainter& aCanvas) {
    if (!project.PathList || printing.FIsPrinting) return;
    const TCanvasView view = canvas.view();
    // The mouse point and the sticky marker, in mandala mode in every section.
    if (dragging.FStickyExists && !isCtrlHeld()) {
        drawStickyMarker(aCanvas, view, dragging.FStickyPoint, canvas.FHandleColor);
        if (mandala.FIsMandalaMode) drawMandalaStickyMarkers(aCanvas, dragging.FStickyPoint);
    }
    drawClickedPoints(aCanvas, view, drawingClicks.Clicked_Points);
    drawMarkingPreviews(aCanvas);
    const TToolKind tool = currentTool();
    // A tool whose table entry has no preview draws none, and one that has waits for the first
    // clicked point.
    if (const std::optional<TDrawingTool> drawing = toolTable().entry(tool).Preview;
        drawing && !drawingClicks.Clicked_Points.empty()) {
        const TToolStep step = drawingToolPreview(*drawing);
        // Without options or language texts the matching fields keep their defaults, and the
        // preview is still drawn.
        TToolPreviewLook look;
        look.DrawingColor = canvas.FColor_Drawing;
        look.CenterlineColor = canvas.FColor_Centerline;
        look.LabelColor = canvas.FStrokeDefs.RulerTextColor;
        look.Thickness = newShapeStyle.FCurrentThickness;
        if (interfaceSettings.FOptions) look.LengthFormat = interfaceSettings.FOptions->FLengthFormatSettings;
        if (interfaceSettings.FMultiLang) {
            look.DistanceText = interfaceSettings.text(QStringLiteral("directdist"));
            look.WidthText = interfaceSettings.text(QStringLiteral("Width="));
            look.HeightText = interfaceSettings.text(QStringLiteral("Height="));
        }
        drawToolPreview(aCanvas, paintCache.FRulerLabelCache, view, *drawing, step.Preview, look);
    }
    // A lone circle dragged near lines shows where it will touch them.
    if (dragging.FIsShapeDragging && !isCtrlHeld() && countSelectedShapes(false, false) == 1) {
        // Exactly one shape is selected here, so the loop merely finds it. If it is not an
        // ellipse, nothing is drawn.
        for (TKV_Path* s : *project.PathList) {
            if (!s->FSelected || s->FShapeType != ShapeTypes::Ellipse) continue;
            const TCircleTangentSnap snap = ::snapCircleTangentToLine(*s, *project.PathList, view);
            // The lines start at the centre the circle would have after snapping, not at the one
            // it has now.
            const TPointF c = canvas.view().realToScreen(snap.ShiftedCentre);
            for (const TCircleTangentSnap::THint& h : snap.Hints) {
                const TPointF f = canvas.view().realToScreen(h.Foot);
                // The pen is set anew for each hint, because a touching hint before it leaves the
                // painter without one.
                aCanvas.setPen(strokePen(0xFFFF0000u, 1.5f, TStrokeDash::Dot));
                aCanvas.drawLine(QPointF(c.X, c.Y), QPointF(f.X, f.Y));
                if (h.Touching) {
                    aCanvas.setPen(Qt::NoPen);
                    aCanvas.setBrush(QColor::fromRgba(0xFFEE82EEu));
                    aCanvas.drawEllipse(QPointF(f.X, f.Y), 8.0, 8.0);
                    // The brush is cleared again so that shapes drawn later with this painter are
                    // not filled.
                    aCanvas.setBrush(Qt::NoBrush);
                }
            }
        }
    }
    if (dragging.FIsRangeSelecting)
        drawRubberBand(aCanvas, dragging.FFirstMousePos, paintCache.FLastMousePos, canvas.FColor_Drawing);
}

void TfrmKorv::drawOverlayHints(QPainter& aCanvas, float w) {
    if (!project.PathList || printing.FIsPrinting) return;
    // The cross marks the start point only until the edited shape has become a text; a shape that
    // already is one gets no cross.
    if (editing.FEditingText && editing.FEditingText->FShapeType != ShapeTypes::Text)
        drawTextInsertionCross(aCanvas, canvas.view(), editing.FEditingText->FStartPt, newShapeStyle.FCurrentColor,
                               newShapeStyle.FCurrentThickness);
    if (toolModes.FInLineSymmetryMode && interfaceSettings.FMultiLang)
        drawSymmetryHint(aCanvas, interfaceSettings.text(QStringLiteral("symmetryMode")),
                         canvas.FColor_Centerline, w);
}

// This only collects the state. Which banners appear, and with what words, is decided by
// collectBanners from the filled structure.
void TfrmKorv::drawOverlayBanners(QPainter& aCanvas) {
    if (!project.PathList || printing.FIsPrinting) return;
    TBannerState st;
    st.SelectNextStitchingHoleMode = stitchTool.FSelectNextStitchingHoleMode;
    const TDrawPallet* style = newShapeStyle.selectedPalette();
    // A missing style counts as visible. With the select tool down the warning stays away even for
    // an invisible style.
    st.SelectedPaletteInvisible = style && !style->FIsVisible && !toolIsDown(TToolKind::Select);
    st.HideStrokeLines = canvas.FHideStrokeLines;
    st.DblClickLineTypeChangeWarning = paintCache.FShowDblClickLilneTypeChangeWarning;
    st.SplitNotSelectedWarning = paintCache.FSplitNotSelectedWarning;
    st.BusyMessage = servicesRun.FBusyMessage;
    st.LintShown =
        canvas.FShow_intersections && interfaceSettings.FOptions && interfaceSettings.FOptions->FShowLintWarnings;
    st.LintCount = int(paintCache.FLintWarnings.size());
    // The hovered index is kept apart from the list and may no longer fit it, so both ends are
    // checked before it is used. Outside the range, the hover fields keep their defaults.
    if (paintCache.FLintHoveredIndex >= 0 && paintCache.FLintHoveredIndex < int(paintCache.FLintWarnings.size())) {
        st.LintHovered = true;
        st.HoveredKind = paintCache.FLintWarnings[std::size_t(paintCache.FLintHoveredIndex)].Kind;
        st.HoveredInfo = paintCache.FLintWarnings[std::size_t(paintCache.FLintHoveredIndex)].Info;
    }
    st.DuplicatesRemovedOnLoad = session.FDuplicatesRemovedOnLoad;
    st.IgnoreLayer = editing.FIgnoreLayer;
    st.ActiveLayerHidden = !project.PathList->GetlayerVisible(editing.FActiveLayer);
    st.TangentMode = isTangentCircleMode();
    // Reads the field set just above, so the two lines must keep this order.
    st.TangentGuide = st.TangentMode && toolIsDown(TToolKind::Circle);
    st.GeomMessage = tangentTool.FGeomMessage;
    st.LayerMoveMode = toolModes.FIsLayerMoveMode;
    st.IndependentLayer = project.PathList->GetIsIndependentLayer(editing.FActiveLayer);
    drawBanners(aCanvas, collectBanners(st, interfaceSettings.FMultiLang.get(), interfaceSettings.FLangID));
}

// Besides drawing, this can move the sticky point and the stored mouse position, so a repaint is
// not free of effects. Whatever was painted from those values before this call shows the move only
// at the next repaint.
void TfrmKorv::drawOverlayCursor(QPainter& aCanvas) {
    if (!project.PathList || printing.FIsPrinting) return;
    const TToolKind tool = currentTool();
    const bool toolWithRing = toolTable().entry(tool).CursorRing;
    // One reason is enough to go on. A tool with a ring does not count as one while a shape is
    // being dragged.
    if (!(drawingClicks.FIsRotationCenterSpecified || dragging.FIsEdgeDragging ||
          !drawingClicks.Clicked_Points.empty() || canvas.FShowRuler || (toolWithRing && !dragging.FIsShapeDragging)))
        return;
    TPointF P;
    // While an edge is dragged, the sticky point wins over the mouse. The rotation centre is used
    // when there are no clicked points, no ruler and no tool with a ring. In all other cases the
    // point follows the mouse.
    if (dragging.FIsEdgeDragging)
        P = dragging.FStickyExists ? dragging.FStickyPoint : screenToReal(paintCache.FLastMousePos, true);
    else if (drawingClicks.Clicked_Points.empty() && !canvas.FShowRuler && !toolWithRing)
        P = drawingClicks.FRotationCenter;
    else
        P = screenToReal(paintCache.FLastMousePos, true);
    // Without a shape drag no ring is drawn, but P still serves as the reference for the
    // highlights below.
    if (dragging.FIsShapeDragging) drawCursorRing(aCanvas, canvas.view(), P);

    if (!interfaceSettings.FOptions || !interfaceSettings.FOptions->FHighlightSnapTargets || isTangentCircleMode())
        return;
    bool isTemplate = false;
    // The call also sets isTemplate, which decides below whether the points may snap.
    const std::vector<TPointF> points = getHoverControlPoints(P, isTemplate);
    const TPointF ps = canvas.view().realToScreen(P);
    // The distance is measured on the screen, so the reach of 150 pixels is the same at every
    // zoom. One point within reach is enough to show them all; an empty list shows none.
    const bool near = std::any_of(points.begin(), points.end(),
                                  [&](TPointF q) { return calcDistance(canvas.view().realToScreen(q), ps) <= 150.0f; });
    if (!near || isCtrlHeld()) return;
    std::vector<TPointF> shown;
    for (TPointF q : points) {
        TPointF shownPoint = q;
        if (isTemplate) {
            // A point of a free path or text shows where it snaps, and pulls the sticky point there.
            const TPointF snapped = screenToReal(canvas.view().realToScreen(q), true);
            // The tolerance of 0 lets a point pull only when snapping really moves it, and the
            // mouse must be within 2 pixels of it.
            if (dragging.FStickyExists && !isSamePoint(snapped, q, 0.0f) &&
                calcDistance(canvas.view().realToScreen(q), paintCache.FLastMousePos) <= 2.0f) {
                dragging.FStickyPoint = snapped;
                // The stored mouse position moves by the same screen distance as the point, so
                // their gap is kept: a point going from x = 100 to 104 takes a mouse at 101 to
                // 105. The remaining points of the loop are compared with the moved position.
                paintCache.FLastMousePos += canvas.view().realToScreen(snapped) - canvas.view().realToScreen(q);
                shownPoint = snapped;
            }
        }
        shown.push_back(shownPoint);
    }
    // P still holds the value worked out before the loop, even if the sticky point or the mouse
    // position was moved in it.
    drawControlPointHighlights(aCanvas, canvas.view(), shown, P, canvas.FIsBlackBackgroundMode);
}
