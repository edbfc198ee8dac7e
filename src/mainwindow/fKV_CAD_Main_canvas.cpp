// The canvas of the main window: its view transform, the colour scheme of the
// background, the paint handler with its fixed order of steps, the paint-error
// log and the display switches. The painting itself is TCanvasPainter's
// (uCanvasPainter); these methods gather the window's state for it.
#include "editing/uCanvasToolState.h"
#include "geometry/UPathConnection.h"
#include "geometry/uGeometryToolState.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "stitching/uStitchToolState.h"

#include "widgets/fPaintBox.h"
#include "canvas/uCanvasOverlays.h"
#include "mainwindow/uPaintErrorLog.h"
#include "platform/NumberText.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QGestureEvent>
#include <QHashFunctions>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPanGesture>
#include <QPinchGesture>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <optional>
#include <stdexcept>

TRectF TfrmKorv::getVisibleRealRect() const {
    return canvas.view().getVisibleRealRect(ui.pbox ? float(ui.pbox->width()) : 0.0f,
                                            ui.pbox ? float(ui.pbox->height()) : 0.0f);
}

// Asks the canvas (unless aRulersOnly) and both rulers to repaint.
void TfrmKorv::repaintCanvas(bool aRulersOnly) {
    if (!aRulersOnly) {
        placeChangeThreadButton();
        if (ui.pbox) ui.pbox->update();
    }
    if (ui.pbRulerY) ui.pbRulerY->update();
    if (ui.pbRulerX) ui.pbRulerX->update();
}

// ---- Colour scheme ---------------------------------------------------------------------

void TfrmKorv::applyThemeColors(bool aBlack) {
    const TCanvasColors c = canvasColorsFor(aBlack, newShapeStyle.FPalletList);
    mandala.FMandalaSectionColor = c.FMandalaSectionColor;
    mandala.FMandalaSectionColor2 = c.FMandalaSectionColor2;
    canvas.FHandleColor = c.FHandleColor;
    canvas.FColor_Drawing = c.FColor_Drawing;
    canvas.FColor_Centerline = c.FColor_Centerline;
    canvas.FColor_StitchingHole = c.FColor_StitchingHole;
    applyStrokeDefs();
}

void TfrmKorv::applyStrokeDefs() { canvas.FStrokeDefs = strokeDefsFor(canvas.FIsBlackBackgroundMode); }

float TfrmKorv::getLayerOpacity(const TKV_Path& aShape) const {
    TCanvasPainter painter;
    const TCanvasPaintState state = canvasPaintState(0.0f, 0.0f);
    painter.setContext(state, newShapeStyle.FPalletList, project.PathList.get());
    return painter.getLayerOpacity(aShape);
}

// ---- Paint handler --------------------------------------------------------------------------

// The state the painting reads, gathered from the window for a canvas of w × h.
TCanvasPaintState TfrmKorv::canvasPaintState(float w, float h) const {
    TCanvasPaintState s;
    s.View = canvas.view();
    s.CanvasWidth = w;
    s.CanvasHeight = h;
    s.BlackBackground = canvas.FIsBlackBackgroundMode;
    if (interfaceSettings.FOptions) {
        s.WhiteBGColor = interfaceSettings.FOptions->FWhiteBGColor;
        s.ShowStitchPattern = interfaceSettings.FOptions->FShowStitchPattern;
    }
    s.Colors.FHandleColor = canvas.FHandleColor;
    s.Colors.FColor_Drawing = canvas.FColor_Drawing;
    s.Colors.FColor_Centerline = canvas.FColor_Centerline;
    s.Colors.FMandalaSectionColor = mandala.FMandalaSectionColor;
    s.Colors.FMandalaSectionColor2 = mandala.FMandalaSectionColor2;
    s.Colors.FColor_StitchingHole = canvas.FColor_StitchingHole;
    s.StrokeDefs = canvas.FStrokeDefs;
    s.ShowDimensionShapes = canvas.FShowDimensionShapes;
    s.ShowPathDirec = canvas.FShowPathDirec;
    s.HideStrokeLines = canvas.FHideStrokeLines;
    s.ShowPrintAreas = canvas.FShowPrintAreas;
    s.IsPrintAreaAvailable = canvas.FIsPrintAreaAvailable;
    s.IsPrinting = printing.FIsPrinting;
    s.IsPrintPreviewing = printing.FIsPrintPreviewing;
    s.PrintLineFactor = canvas.FPrintLineFactor;
    gatherPrintPreviewState(s);
    s.LeatherFillShown =
        ui.chkSimulatorOn && ui.chkFillOn && ui.chkSimulatorOn->isChecked() && ui.chkFillOn->isChecked();
    s.NoLayerHighlight = ui.chkHighlightActiveLayer && ui.chkHighlightActiveLayer->isChecked();
    s.IgnoreLayer = editing.FIgnoreLayer;
    s.ActiveLayer = editing.FActiveLayer;
    s.SelectNextStitchingHoleMode = stitchTool.FSelectNextStitchingHoleMode;
    s.LastMousePos = paintCache.FLastMousePos;
    s.ShapesFollowMouse = dragging.FIsMouseDown || dragging.FIsShapeDragging || dragging.FIsEdgeDragging ||
                          !dragging.FDraggingEdges.empty() || bezierHandles.FBezierEditInfo.IsBezierEditing;
    return s;
}

void TfrmKorv::drawShape(QPainter& aCanvas, TKV_Path& aShape) {
    // With the state of the last paint: tool previews draw within a paint.
    paintCache.FCanvasPainter.setContext(paintCache.FPaintState, newShapeStyle.FPalletList, project.PathList.get());
    paintCache.FCanvasPainter.drawShape(aCanvas, aShape);
}

// The canvas's paint handler: paints the whole view onto the painter,
// whose device gives the canvas size. Never throws.
void TfrmKorv::pboxPaint(QPainter& aCanvas) {
    if (!interfaceSettings.FOptions || !aCanvas.isActive() || !aCanvas.device()) return;
    try {
        const qreal dpr = aCanvas.device()->devicePixelRatioF();
        // Logical pixels: images count device pixels, widgets logical ones.
        const int type = aCanvas.device()->devType();
        const qreal toLogical = (type == QInternal::Image || type == QInternal::Pixmap) && dpr > 0 ? dpr : 1.0;
        const float w = float(aCanvas.device()->width() / toLogical);
        const float h = float(aCanvas.device()->height() / toLogical);
        paintCache.FPaintState = canvasPaintState(w, h);
        paintCache.FCanvasPainter.Hooks.logPaintError = [this](const std::exception& e, const TKV_Path* shape) {
            logPaintError(e, shape);
        };
        paintCache.FCanvasPainter.setContext(paintCache.FPaintState, newShapeStyle.FPalletList, project.PathList.get());
        aCanvas.setRenderHint(QPainter::Antialiasing, true);
        aCanvas.setRenderHint(QPainter::TextAntialiasing, true);

        // 1.-6. are the shapes' underlay: kept in one picture with them while
        // it is opaque and nothing under the shapes is drawn anew each frame.
        const TAlphaColor background = canvasBackgroundColor(printing.FIsPrinting, canvas.FIsBlackBackgroundMode,
                                                             interfaceSettings.FOptions->FWhiteBGColor);
        TCanvasPainter::TLayerPart underlay;
        underlay.Draw = [&](QPainter& painter) {
            // 1. Background.
            painter.fillRect(QRectF(0, 0, w, h), QColor::fromRgba(background));
            // 2. The visible rectangle is taken by the shape painting (step 8).
            // 3. Backdrops, under everything else.
            drawBackdrops(painter);
            // 4. Grid.
            if (canvas.FShowGrid && !printing.FIsPrinting) drawGridLayer(painter, w, h, float(dpr));
            // 5.
            paintCache.FCanvasPainter.FStroke.Color = 0xFF00FF00u;
            paintCache.FCanvasPainter.FStroke.Dash = TStrokeDash::Solid;
            // 6. Print pages.
            if (canvas.FShowPrintAreas && canvas.FIsPrintAreaAvailable)
                paintCache.FCanvasPainter.drawPrintAreas(painter);
        };
        const bool backdropsShown = !project.FBackdrops.empty() && ui.chkOpacity && ui.chkOpacity->isChecked();
        if (qAlpha(background) == 255 && !backdropsShown && !(canvas.FShowPrintAreas && canvas.FIsPrintAreaAvailable)) {
            std::optional<quint64> grid = quint64(0);
            if (canvas.FShowGrid && !printing.FIsPrinting) {
                TGridSettings settings;
                settings.UnitMode = interfaceSettings.FOptions->FUnitMode;
                settings.LengthFormat = interfaceSettings.FOptions->FLengthFormatSettings;
                settings.BlackBackground = canvas.FIsBlackBackgroundMode;
                TGridTickState tick{paintCache.FGridTick, paintCache.FPrevScale};
                grid = refreshGridCache(paintCache.FGrid, canvas.view(), w, h, float(dpr), settings, tick);
                paintCache.FGridTick = tick.FGridTick;
                paintCache.FPrevScale = tick.FPrevScale;
            }
            if (grid)
                underlay.Key =
                    (quint64(background) << 32 | quint64(canvas.FShowGrid)) ^ (*grid * 0x9E3779B97F4A7C15ull);
        }
        // 10.-12. Group outlines and intersection markers join the kept
        // picture outside mandala mode (whose guides come between them).
        TCanvasPainter::TLayerPart over;
        TCanvasPaintCache::TKeptOverlay overNow;
        const bool markersShown =
            project.PathList && !printing.FIsPrinting && canvas.FShow_intersections && project.FIntersections;
        if (project.PathList && !printing.FIsPrinting && !mandala.FIsMandalaMode) {
            // The selected groups' outlines, each side a thing of its own.
            std::vector<TCanvasPainter::TKeptItem> groupSides;
            for (int id : getSelectedGroupIDs()) {
                const TRectF r = getGroupBoundary(id);
                const TPointF a = canvas.view().realToScreen(r.topLeft()) - TPointF(2.0f, 2.0f);
                const TPointF b = canvas.view().realToScreen(r.bottomRight()) + TPointF(2.0f, 2.0f);
                const QRectF outline = QRectF(QPointF(a.X, a.Y), QPointF(b.X, b.Y)).normalized();
                const quint64 hash = qHashMulti(0, outline.left(), outline.top(), outline.right(), outline.bottom());
                const QRectF sides[4] = {{outline.left(), outline.top(), outline.width(), 0.0},
                                         {outline.right(), outline.top(), 0.0, outline.height()},
                                         {outline.left(), outline.bottom(), outline.width(), 0.0},
                                         {outline.left(), outline.top(), 0.0, outline.height()}};
                for (int side = 0; side < 4; ++side)
                    groupSides.push_back({quintptr(id) << 2 | quintptr(side), hash,
                                          sides[side].adjusted(-3.0, -3.0, 3.0, 3.0)});
            }
            quint64 key = quint64(groupSides.size()) << 1 | quint64(markersShown);
            for (const TCanvasPainter::TKeptItem& side : groupSides) key = qHashMulti(key, side.Id, side.Hash);
            if (markersShown) key = qHashMulti(key, intersectionMarkersKey(*project.FIntersections));
            over.Key = key;
            over.Draw = [&, markersShown](QPainter& painter) {
                drawGroupBoundaries(painter);
                if (markersShown) {
                    paintCache.FMarkerItems.update(canvas.view(), *project.FIntersections);
                    drawIntersectionMarkers(painter, canvas.view(), *project.FIntersections, *project.PathList,
                                            newShapeStyle.FPalletList, &paintCache.FMarkerItems);
                }
            };
            over.Changes = [&, markersShown, groupSides](quint64 kept, std::vector<QRectF>& extents) {
                const TCanvasPaintCache::TKeptOverlay& was = paintCache.FKeptOverlay;
                if (was.Key != kept) return false;
                auto same = [](const TCanvasPainter::TKeptItem& a, const TCanvasPainter::TKeptItem& b) {
                    return a.Id == b.Id && a.Hash == b.Hash;
                };
                if (!std::equal(was.Sides.begin(), was.Sides.end(), groupSides.begin(), groupSides.end(), same)) {
                    for (const auto& side : was.Sides) extents.push_back(side.Extent);
                    for (const auto& side : groupSides) extents.push_back(side.Extent);
                }
                if (!markersShown && !was.MarkersShown) return true;
                TMarkerItems& markers = paintCache.FMarkerItems;
                markers.update(canvas.view(), *project.FIntersections);
                // Markers shown or hidden: all of them come or go (those gone
                // since among them).
                if (markersShown != was.MarkersShown)
                    for (const auto& marker : markers.markers()) extents.push_back(TMarkerItems::extentOf(marker));
                return !was.MarkersShown || markers.changesSince(was.MarkersKey, extents);
            };
            overNow = {over.Key, std::move(groupSides), markersShown,
                       markersShown ? intersectionMarkersKey(*project.FIntersections) : 0};
        }
        // 7.-9. Shapes, stitching holes last, through the hole batch.
        paintCache.FCanvasPainter.paintShapes(aCanvas, underlay, over);
        paintCache.FKeptOverlay = std::move(overNow);
        // 10. Group outlines.
        if (!printing.FIsPrinting && !over.Draw) drawGroupBoundaries(aCanvas);
        // 11. Mandala guides.
        if (mandala.FIsMandalaMode) drawMandalaGuides(aCanvas);
        // 12. Intersection, lint and snap-target markers.
        drawOverlayMarkers(aCanvas, !over.Draw);
        // 13. The stitching tool's next-step preview.
        if (stitchTool.FIsStitchTool && stitchTool.FStitchingCount >= 1)
            stitchToolStep(0.0f, &aCanvas, paintCache.FLastMousePos, TPointF{0.0f, 0.0f});
        // 14.-15. The sticky point, clicked points, tool previews and rubber band.
        drawOverlayToolState(aCanvas);
        // 16. The offset preview.
        if (toolModes.FIsOffsetMode) offsetTool(&aCanvas, true);
        // 17. The text insertion cross and the symmetry hint.
        drawOverlayHints(aCanvas, w);
        // 18. Stitch simulation.
        if (interfaceSettings.FOptions->FShowStitchPattern ||
            (project.PathList && project.PathList->FNumAlwaysShowStitchSimulator > 0)) {
            drawStitchSimulation(aCanvas);
            paintCache.FCanvasPainter.drawUnlinkedHoleRings(aCanvas);
        }
        // 19.
        if (canvas.FShowRuler) drawRulerTool(aCanvas);
        // 20. The chosen backdrop's pivot.
        if (!printing.FIsPrinting) drawBackdropPivot(aCanvas);
        // 21.-22. Banners, the cursor marker and control-point highlights.
        drawOverlayBanners(aCanvas);
        drawOverlayCursor(aCanvas);
        // 23.
        paintTangentScenes(aCanvas);
        // 24. The notch preview while a base point waits.
        if (toolModes.FIsNotchMode && !drawingClicks.Clicked_Points.empty())
            makeNotch(&aCanvas, screenToReal(paintCache.FLastMousePos, true));
        // 25. Scale bar; the list of threads in use while the leather simulator is on.
        if (!printing.FIsPrinting) {
            drawScaleBar(aCanvas, w);
            if (ui.sbLeatherSimulator && ui.sbLeatherSimulator->isChecked()) {
                drawThreadListOverlay(aCanvas);
            } else {
                paintCache.FThreadListRows.clear();
                paintCache.FThreadListKeys.clear();
            }
        }
        if (paintCache.FThreadListRows.empty() && paintCache.FThreadListHover >= 0) {
            paintCache.FThreadListHover = -1;
            if (ui.pbox) ui.pbox->unsetCursor();
        }
    } catch (const std::exception& e) {
        logPaintError(e, nullptr);
    } catch (...) {
        logPaintError(std::runtime_error("unknown exception"), nullptr);
    }
}

void TfrmKorv::logPaintError(const std::exception& aError, const TKV_Path* aShape) {
    try {
        const QString line =
            paintErrorLine(QDateTime::currentDateTime(), QString::fromStdString(exceptionClassName(aError)),
                           QString::fromUtf8(aError.what()), aShape);
        if (line == paintCache.FLastPaintError) return;
        paintCache.FLastPaintError = line;
        appendPaintErrorLine(
            paintCache.FPaintErrorLogPath.isEmpty() ? paintErrorLogPath() : paintCache.FPaintErrorLogPath, line);
    } catch (...) {
        // The log must never become a failure of its own.
    }
}

// ---- Display switches ---------------------------------------------------------------------------

void TfrmKorv::actShowHideGridExecute() {
    canvas.FShowGrid = !canvas.FShowGrid;
    repaintCanvas();
}

void TfrmKorv::actShowHideDimensionLinesExecute() {
    // F5 held down repeats: a repetition within 400 ms is ignored.
    if (debounceByKey(QStringLiteral("F5"), 400)) return;
    canvas.FShowDimensionShapes = !canvas.FShowDimensionShapes;
    repaintCanvas();
}

// ---- Wiring ---------------------------------------------------------------------------------------

namespace {

// A pinch or pan of Qt's gesture framework as the navigation reads it.
std::optional<TCanvasGesture> canvasGestureOf(QGestureEvent* event, QWidget* canvas) {
    if (auto* pinch = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture))) {
        TCanvasGesture g;
        g.GestureKind = TCanvasGesture::Zoom;
        g.Begin = pinch->state() == Qt::GestureStarted;
        g.End = pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled;
        // Only ratios of the distance count: the total scale stands in for it.
        g.Distance = float(pinch->totalScaleFactor() * 100.0);
        const QPointF at = canvas->mapFromGlobal(pinch->centerPoint());
        g.Location = {float(at.x()), float(at.y())};
        return g;
    }
    if (auto* pan = static_cast<QPanGesture*>(event->gesture(Qt::PanGesture))) {
        TCanvasGesture g;
        g.GestureKind = TCanvasGesture::Pan;
        g.Begin = pan->state() == Qt::GestureStarted;
        g.End = pan->state() == Qt::GestureFinished || pan->state() == Qt::GestureCanceled;
        const QPointF at = canvas->mapFromGlobal(pan->hotSpot()) + pan->offset();
        g.Location = {float(at.x()), float(at.y())};
        return g;
    }
    return std::nullopt;
}

} // namespace

// The canvas changed its size: a drawing wholly in view stays in view.
void TfrmKorv::pboxResize() {
    const TPointF size(float(ui.pbox->width()), float(ui.pbox->height()));
    const TPointF before = paintCache.FCanvasSize;
    paintCache.FCanvasSize = size;
    if (!project.PathList || size.identicalTo(before)) return;
    // A view nobody moved since it was fitted (a drawing opened before the
    // window took its size) is fitted to the new size again.
    if (paintCache.FFittedView && paintCache.FFittedView->first.identicalTo(canvas.FScale) &&
        paintCache.FFittedView->second.identicalTo(canvas.FOffset)) {
        actResetViewExecute();
        return;
    }
    // A panel that opens beside the canvas (the pricking irons, the side bar)
    // narrows it: a drawing that was wholly in view stays in view.
    if (!isVisible() || project.PathList->isEmpty() || before.X <= 0.0f || before.Y <= 0.0f) return;
    const TRectF box = calcBoundaryOfShapes(project.PathList->shapes());
    const TPointF a = canvas.view().realToScreen({box.Left, box.Top});
    const TPointF b = canvas.view().realToScreen({box.Right, box.Bottom});
    const bool wasInView = a.X >= 0.0f && a.Y >= 0.0f && b.X <= before.X && b.Y <= before.Y;
    if (wasInView && (b.X - a.X > size.X || b.Y - a.Y > size.Y)) {
        // Too large for the smaller canvas at this zoom: fitted to it.
        actResetViewExecute();
        return;
    }
    const TPointF pan = panToKeepDrawingInView(TRectF(a, b), before, size);
    if (pan.isZero()) return;
    canvas.FOffset += TPointF(std::round(pan.X), std::round(pan.Y));
    repaintCanvas();
}

// Wires the canvas, the rulers and the view commands to their handlers.
void TfrmKorv::connectCanvasHandlers() {
    ui.pbox->OnPaint = [this](TPaintBox*, QPainter& canvas) { pboxPaint(canvas); };
    ui.pbRulerX->OnPaint = [this](TPaintBox* sender, QPainter& canvas) { pbRulerXPaint(sender, canvas); };
    ui.pbRulerY->OnPaint = [this](TPaintBox* sender, QPainter& canvas) { pbRulerXPaint(sender, canvas); };
    ui.pbRulerX->OnResize = [this](TPaintBox*) { repaintCanvas(); };
    ui.pbox->OnResize = [this](TPaintBox*) { pboxResize(); };

    ui.pbox->setMouseTracking(true);
    ui.pbox->setFocusPolicy(Qt::ClickFocus);
    ui.pbox->OnMouseWheel = [this](TPaintBox*, QWheelEvent* e) {
        if (e->phase() != Qt::NoScrollPhase) {
            // Two-finger scrolling on a trackpad pans.
            if (!e->pixelDelta().isNull())
                return macTrackpadScroll(float(e->pixelDelta().x()), float(e->pixelDelta().y()));
            if (e->angleDelta().isNull()) return true;
        }
        // Some platforms turn the wheel sideways while Shift or Alt is held.
        const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
        bool handled = false;
        pboxMouseWheel(e->modifiers(), delta, handled);
        return handled;
    };
    ui.pbox->grabGesture(Qt::PinchGesture);
    ui.pbox->grabGesture(Qt::PanGesture);
    ui.pbox->OnGesture = [this](TPaintBox* sender, QGestureEvent* e) {
        const std::optional<TCanvasGesture> g = canvasGestureOf(e, sender);
        if (!g) return false;
        bool handled = false;
        pboxGesture(*g, handled);
        return handled;
    };
    ui.pbox->OnNativeGesture = [this](TPaintBox*, QNativeGestureEvent* e) {
        if (e->gestureType() != Qt::ZoomNativeGesture) return false;
        macTrackpadMagnify(float(e->value()));
        return true;
    };
    // The digit keys choose line styles (Ctrl with a digit shows or hides one).
    ui.pbox->OnKeyDown = [this](TPaintBox*, QKeyEvent* e) {
        if (e->key() < Qt::Key_0 || e->key() > Qt::Key_9) return false;
        selectPaletteByDigitKey(QChar(char16_t(u'0' + (e->key() - Qt::Key_0))), e->modifiers());
        return true;
    };

    auto enable = [this](const char* name, auto slot) {
        QAction* a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    enable("actResetView", [this] { actResetViewExecute(); });
    enable("actShowHideGrid", [this] { actShowHideGridExecute(); });
    enable("actShowHideDimensionLines", [this] { actShowHideDimensionLinesExecute(); });
    enable("actSetGridBackgroundBlack", [this] { actSetGridBackgroundBlackExecute(); });
    enable("actSetGridBackgroundWhite", [this] { actSetGridBackgroundWhiteExecute(); });
    for (QCheckBox* box : {ui.chkFillOn, ui.chkSimulatorOn, ui.chkHighlightActiveLayer})
        if (box) connect(box, &QCheckBox::toggled, this, [this] { repaintCanvas(); });
}
