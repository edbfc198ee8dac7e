// The canvas of the main window: its view transform, the colour scheme of the
// background, the paint handler with its fixed order of steps, the paint-error
// log and the display switches. The painting itself is TCanvasPainter's
// (uCanvasPainter); these methods gather the window's state for it.
#include "mainwindow/fKV_CAD_Main.h"
#include "geometry/UPathConnection.h"

#include "mainwindow/fPaintBox.h"
#include "mainwindow/uCanvasOverlays.h"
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
    return canvasView().getVisibleRealRect(pbox ? float(pbox->width()) : 0.0f, pbox ? float(pbox->height()) : 0.0f);
}

void TfrmKorv::repaintCanvas(bool aRulersOnly) {
    if (!aRulersOnly) {
        placeChangeThreadButton();
        if (pbox) pbox->update();
    }
    if (pbRulerY) pbRulerY->update();
    if (pbRulerX) pbRulerX->update();
}

// ---- Colour scheme ---------------------------------------------------------------------

void TfrmKorv::applyThemeColors(bool aBlack) {
    const TCanvasColors c = canvasColorsFor(aBlack, FPalletList);
    FMandalaSectionColor = c.FMandalaSectionColor;
    FMandalaSectionColor2 = c.FMandalaSectionColor2;
    FHandleColor = c.FHandleColor;
    FColor_Drawing = c.FColor_Drawing;
    FColor_Centerline = c.FColor_Centerline;
    FColor_StitchingHole = c.FColor_StitchingHole;
    applyStrokeDefs();
}

void TfrmKorv::applyStrokeDefs() { FStrokeDefs = strokeDefsFor(FIsBlackBackgroundMode); }

float TfrmKorv::getLayerOpacity(const TKV_Path& aShape) const {
    TCanvasPainter painter;
    const TCanvasPaintState state = canvasPaintState(0.0f, 0.0f);
    painter.setContext(state, FPalletList, PathList.get());
    return painter.getLayerOpacity(aShape);
}

// ---- Paint handler --------------------------------------------------------------------------

TCanvasPaintState TfrmKorv::canvasPaintState(float w, float h) const {
    TCanvasPaintState s;
    s.View = canvasView();
    s.CanvasWidth = w;
    s.CanvasHeight = h;
    s.BlackBackground = FIsBlackBackgroundMode;
    if (FOptions) {
        s.WhiteBGColor = FOptions->FWhiteBGColor;
        s.ShowStitchPattern = FOptions->FShowStitchPattern;
    }
    s.Colors.FHandleColor = FHandleColor;
    s.Colors.FColor_Drawing = FColor_Drawing;
    s.Colors.FColor_Centerline = FColor_Centerline;
    s.Colors.FMandalaSectionColor = FMandalaSectionColor;
    s.Colors.FMandalaSectionColor2 = FMandalaSectionColor2;
    s.Colors.FColor_StitchingHole = FColor_StitchingHole;
    s.StrokeDefs = FStrokeDefs;
    s.ShowDimensionShapes = FShowDimensionShapes;
    s.ShowPathDirec = FShowPathDirec;
    s.HideStrokeLines = FHideStrokeLines;
    s.ShowPrintAreas = FShowPrintAreas;
    s.IsPrintAreaAvailable = FIsPrintAreaAvailable;
    s.IsPrinting = FIsPrinting;
    s.IsPrintPreviewing = FIsPrintPreviewing;
    s.PrintLineFactor = FPrintLineFactor;
    gatherPrintPreviewState(s);
    s.LeatherFillShown = chkSimulatorOn && chkFillOn && chkSimulatorOn->isChecked() && chkFillOn->isChecked();
    s.NoLayerHighlight = chkHighlightActiveLayer && chkHighlightActiveLayer->isChecked();
    s.IgnoreLayer = FIgnoreLayer;
    s.ActiveLayer = FActiveLayer;
    s.SelectNextStitchingHoleMode = FSelectNextStitchingHoleMode;
    s.LastMousePos = FLastMousePos;
    s.ShapesFollowMouse = FIsMouseDown || FIsShapeDragging || FIsEdgeDragging || !FDraggingEdges.empty() ||
                          FBezierEditInfo.IsBezierEditing;
    return s;
}

void TfrmKorv::drawShape(QPainter& aCanvas, TKV_Path& aShape) {
    // With the state of the last paint: tool previews draw within a paint.
    FCanvasPainter.setContext(FPaintState, FPalletList, PathList.get());
    FCanvasPainter.drawShape(aCanvas, aShape);
}

void TfrmKorv::pboxPaint(QPainter& aCanvas) {
    if (!FOptions || !aCanvas.isActive() || !aCanvas.device()) return;
    try {
        const qreal dpr = aCanvas.device()->devicePixelRatioF();
        // Logical pixels: images count device pixels, widgets logical ones.
        const int type = aCanvas.device()->devType();
        const qreal toLogical = (type == QInternal::Image || type == QInternal::Pixmap) && dpr > 0 ? dpr : 1.0;
        const float w = float(aCanvas.device()->width() / toLogical);
        const float h = float(aCanvas.device()->height() / toLogical);
        FPaintState = canvasPaintState(w, h);
        FCanvasPainter.Hooks.logPaintError = [this](const std::exception& e, const TKV_Path* shape) {
            logPaintError(e, shape);
        };
        FCanvasPainter.setContext(FPaintState, FPalletList, PathList.get());
        aCanvas.setRenderHint(QPainter::Antialiasing, true);
        aCanvas.setRenderHint(QPainter::TextAntialiasing, true);

        // 1.-6. are the shapes' underlay: kept in one picture with them while
        // it is opaque and nothing under the shapes is drawn anew each frame.
        const TAlphaColor background =
            canvasBackgroundColor(FIsPrinting, FIsBlackBackgroundMode, FOptions->FWhiteBGColor);
        TCanvasPainter::TLayerPart underlay;
        underlay.Draw = [&](QPainter& canvas) {
            // 1. Background.
            canvas.fillRect(QRectF(0, 0, w, h), QColor::fromRgba(background));
            // 2. The visible rectangle is taken by the shape painting (step 8).
            // 3. Backdrops, under everything else.
            drawBackdrops(canvas);
            // 4. Grid.
            if (FShowGrid && !FIsPrinting) drawGridLayer(canvas, w, h, float(dpr));
            // 5.
            FCanvasPainter.FStroke.Color = 0xFF00FF00u;
            FCanvasPainter.FStroke.Dash = TStrokeDash::Solid;
            // 6. Print pages.
            if (FShowPrintAreas && FIsPrintAreaAvailable) FCanvasPainter.drawPrintAreas(canvas);
        };
        const bool backdropsShown = !FBackdrops.empty() && chkOpacity && chkOpacity->isChecked();
        if (qAlpha(background) == 255 && !backdropsShown && !(FShowPrintAreas && FIsPrintAreaAvailable)) {
            std::optional<quint64> grid = quint64(0);
            if (FShowGrid && !FIsPrinting) {
                TGridSettings settings;
                settings.UnitMode = FOptions->FUnitMode;
                settings.LengthFormat = FOptions->FLengthFormatSettings;
                settings.BlackBackground = FIsBlackBackgroundMode;
                TGridTickState tick{FGridTick, FPrevScale};
                grid = refreshGridCache(FGrid, canvasView(), w, h, float(dpr), settings, tick);
                FGridTick = tick.FGridTick;
                FPrevScale = tick.FPrevScale;
            }
            if (grid) underlay.Key = (quint64(background) << 32 | quint64(FShowGrid)) ^ (*grid * 0x9E3779B97F4A7C15ull);
        }
        // 10.-12. Group outlines and intersection markers join the kept
        // picture outside mandala mode (whose guides come between them).
        TCanvasPainter::TLayerPart over;
        const bool markersShown = PathList && !FIsPrinting && FShow_intersections && FIntersections;
        if (PathList && !FIsPrinting && !FIsMandalaMode) {
            // The selected groups' outlines, each side a thing of its own.
            std::vector<TCanvasPainter::TKeptItem> groupSides;
            for (int id : getSelectedGroupIDs()) {
                const TRectF r = getGroupBoundary(id);
                const TPointF a = realToScreen(r.topLeft()) - TPointF(2.0f, 2.0f);
                const TPointF b = realToScreen(r.bottomRight()) + TPointF(2.0f, 2.0f);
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
            if (markersShown) key = qHashMulti(key, intersectionMarkersKey(*FIntersections));
            over.Key = key;
            over.Draw = [&, markersShown](QPainter& canvas) {
                drawGroupBoundaries(canvas);
                if (markersShown)
                    drawIntersectionMarkers(canvas, canvasView(), *FIntersections, *PathList, FPalletList,
                                            &FMarkerItems.items(canvasView(), *FIntersections));
            };
            over.Items = [&, markersShown, groupSides](std::vector<TCanvasPainter::TKeptItem>& items) {
                items.assign(groupSides.begin(), groupSides.end());
                if (markersShown) {
                    const auto& markers = FMarkerItems.items(canvasView(), *FIntersections);
                    items.insert(items.end(), markers.begin(), markers.end());
                }
            };
        }
        // 7.-9. Shapes, stitching holes last, through the hole batch.
        FCanvasPainter.paintShapes(aCanvas, underlay, over);
        // 10. Group outlines.
        if (!FIsPrinting && !over.Draw) drawGroupBoundaries(aCanvas);
        // 11. Mandala guides.
        if (FIsMandalaMode) drawMandalaGuides(aCanvas);
        // 12. Intersection, lint and snap-target markers.
        drawOverlayMarkers(aCanvas, !over.Draw);
        // 13. The stitching tool's next-step preview.
        if (FIsStitchTool && FStitchingCount >= 1) stitchToolStep(0.0f, &aCanvas, FLastMousePos, TPointF{0.0f, 0.0f});
        // 14.-15. The sticky point, clicked points, tool previews and rubber band.
        drawOverlayToolState(aCanvas);
        // 16. The offset preview.
        if (FIsOffsetMode) offsetTool(&aCanvas, true);
        // 17. The text insertion cross and the symmetry hint.
        drawOverlayHints(aCanvas, w);
        // 18. Stitch simulation.
        if (FOptions->FShowStitchPattern || (PathList && PathList->FNumAlwaysShowStitchSimulator > 0)) {
            drawStitchSimulation(aCanvas);
            FCanvasPainter.drawUnlinkedHoleRings(aCanvas);
        }
        // 19.
        if (FShowRuler) drawRulerTool(aCanvas);
        // 20. The chosen backdrop's pivot.
        if (!FIsPrinting) drawBackdropPivot(aCanvas);
        // 21.-22. Banners, the cursor marker and control-point highlights.
        drawOverlayBanners(aCanvas);
        drawOverlayCursor(aCanvas);
        // 23.
        paintTangentScenes(aCanvas);
        // 24. The notch preview while a base point waits.
        if (FIsNotchMode && !Clicked_Points.empty()) makeNotch(&aCanvas, screenToReal(FLastMousePos, true));
        // 25. Scale bar; the list of threads in use while the leather simulator is on.
        if (!FIsPrinting) {
            drawScaleBar(aCanvas, w);
            if (sbLeatherSimulator && sbLeatherSimulator->isChecked()) {
                drawThreadListOverlay(aCanvas);
            } else {
                FThreadListRows.clear();
                FThreadListKeys.clear();
            }
        }
        if (FThreadListRows.empty() && FThreadListHover >= 0) {
            FThreadListHover = -1;
            if (pbox) pbox->unsetCursor();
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
        if (line == FLastPaintError) return;
        FLastPaintError = line;
        appendPaintErrorLine(FPaintErrorLogPath.isEmpty() ? paintErrorLogPath() : FPaintErrorLogPath, line);
    } catch (...) {
        // The log must never become a failure of its own.
    }
}

// ---- Display switches ---------------------------------------------------------------------------

void TfrmKorv::actShowHideGridExecute() {
    FShowGrid = !FShowGrid;
    repaintCanvas();
}

void TfrmKorv::actShowHideDimensionLinesExecute() {
    // F5 held down repeats: a repetition within 400 ms is ignored.
    if (debounceByKey(QStringLiteral("F5"), 400)) return;
    FShowDimensionShapes = !FShowDimensionShapes;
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

void TfrmKorv::pboxResize() {
    const TPointF size(float(pbox->width()), float(pbox->height()));
    const TPointF before = FCanvasSize;
    FCanvasSize = size;
    if (!PathList || size.identicalTo(before)) return;
    // A view nobody moved since it was fitted (a drawing opened before the
    // window took its size) is fitted to the new size again.
    if (FFittedView && FFittedView->first.identicalTo(FScale) && FFittedView->second.identicalTo(FOffset)) {
        actResetViewExecute();
        return;
    }
    // A panel that opens beside the canvas (the pricking irons, the side bar)
    // narrows it: a drawing that was wholly in view stays in view.
    if (!isVisible() || PathList->isEmpty() || before.X <= 0.0f || before.Y <= 0.0f) return;
    const TRectF box = calcBoundaryOfShapes(PathList->shapes());
    const TPointF a = realToScreen({box.Left, box.Top});
    const TPointF b = realToScreen({box.Right, box.Bottom});
    const bool wasInView = a.X >= 0.0f && a.Y >= 0.0f && b.X <= before.X && b.Y <= before.Y;
    if (wasInView && (b.X - a.X > size.X || b.Y - a.Y > size.Y)) {
        // Too large for the smaller canvas at this zoom: fitted to it.
        actResetViewExecute();
        return;
    }
    const TPointF pan = panToKeepDrawingInView(TRectF(a, b), before, size);
    if (pan.isZero()) return;
    FOffset += TPointF(std::round(pan.X), std::round(pan.Y));
    repaintCanvas();
}

void TfrmKorv::connectCanvasHandlers() {
    pbox->OnPaint = [this](TPaintBox*, QPainter& canvas) { pboxPaint(canvas); };
    pbRulerX->OnPaint = [this](TPaintBox* sender, QPainter& canvas) { pbRulerXPaint(sender, canvas); };
    pbRulerY->OnPaint = [this](TPaintBox* sender, QPainter& canvas) { pbRulerXPaint(sender, canvas); };
    pbRulerX->OnResize = [this](TPaintBox*) { repaintCanvas(); };
    pbox->OnResize = [this](TPaintBox*) { pboxResize(); };

    pbox->setMouseTracking(true);
    pbox->setFocusPolicy(Qt::ClickFocus);
    pbox->OnMouseWheel = [this](TPaintBox*, QWheelEvent* e) {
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
    pbox->grabGesture(Qt::PinchGesture);
    pbox->grabGesture(Qt::PanGesture);
    pbox->OnGesture = [this](TPaintBox* sender, QGestureEvent* e) {
        const std::optional<TCanvasGesture> g = canvasGestureOf(e, sender);
        if (!g) return false;
        bool handled = false;
        pboxGesture(*g, handled);
        return handled;
    };
    pbox->OnNativeGesture = [this](TPaintBox*, QNativeGestureEvent* e) {
        if (e->gestureType() != Qt::ZoomNativeGesture) return false;
        macTrackpadMagnify(float(e->value()));
        return true;
    };
    // The digit keys choose line styles (Ctrl with a digit shows or hides one).
    pbox->OnKeyDown = [this](TPaintBox*, QKeyEvent* e) {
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
    for (QCheckBox* box : {chkFillOn, chkSimulatorOn, chkHighlightActiveLayer})
        if (box) connect(box, &QCheckBox::toggled, this, [this] { repaintCanvas(); });
}
