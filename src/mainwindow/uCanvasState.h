// The main window's canvas state: what the view shows and how (the view
// transform, the display switches, the theme's colours), and what painting
// and navigation keep between events (caches, the paint in progress, gesture
// and warning bookkeeping). The window holds both (canvas, paintCache).
#pragma once

#include <optional>
#include <utility>

#include "geometry/uDrawingChecks.h"
#include "canvas/uCanvasGrid.h"
#include "canvas/uCanvasOverlays.h"
#include "canvas/uCanvasPainter.h"
#include "canvas/uCanvasRulers.h"
#include "canvas/uCanvasView.h"
#include "platform/TAlphaColor.h"
#include "platform/TPointF.h"

#include <QString>

#include <vector>

// The view and its switches, as the user and the options set them.
struct TCanvasViewState {
    // The view transform (see TCanvasView).
    TPointF FScale{10.0f, 10.0f};
    TPointF FOffset{0.0f, 0.0f};
    bool FShowGrid = true;
    bool FShowRuler = false;
    bool FIsBlackBackgroundMode = true;
    bool FShowPrintAreas = true;
    bool FIsPrintAreaAvailable = false;
    bool FShowDimensionShapes = true;
    bool FShowPathDirec = false;
    bool FShow_intersections = false;
    bool FHideStrokeLines = false;
    float FPrintLineFactor = 1.0f;
    // The theme's strokes and colours (applyThemeColors, applyStrokeDefs).
    TStrokeDefs FStrokeDefs;
    TAlphaColor FHandleColor = 0xFFFFFFFFu;
    TAlphaColor FColor_Drawing = 0xFF00FFFFu;
    TAlphaColor FColor_Centerline = 0xFFFFC0CBu;
    TAlphaColor FColor_StitchingHole = 0xFFFFFFFFu;

    // Drawing to screen with this scale and offset.
    TCanvasView view() const { return {FScale, FOffset}; }
};

// What painting and view navigation keep from one event to the next.
struct TCanvasPaintCache {
    float FGestureLastZoomDistance = 0.0f;
    TPointF FGesturePrevLocation{0.0f, 0.0f};
    // The canvas's size before its last resize (0 × 0 before the first).
    TPointF FCanvasSize{0.0f, 0.0f};
    // The view the last fit to the drawing made; while the view is still
    // that one, a new canvas size fits the drawing again.
    std::optional<std::pair<TPointF, TPointF>> FFittedView;
    TPointF FPrevScale{0.0f, 0.0f};
    float FGridTick = 1.0f;
    // The drawing-check markers' pulse and the warning under the mouse.
    float FLintAnimPhase = 0.0f;
    int FLintHoveredIndex = -1;
    // The current drawing-check warnings (FLintAnimTimer is a control).
    std::vector<TLintWarning> FLintWarnings;
    // What the check keeps between runs, so that an edit re-checks only the shapes it touched.
    TLintUpkeep FLintUpkeep;
    // The canvas position of the mouse (kept by the canvas's mouse handlers).
    TPointF FLastMousePos{0.0f, 0.0f};
    // The thread list overlay: its rows, their keys and shop addresses, the row under the mouse.
    std::vector<TRectF> FThreadListRows;
    std::vector<QString> FThreadListKeys;
    std::vector<QString> FThreadSiteURLs;
    int FThreadListHover = -1;
    QString FLastPaintError;
    // Where the paint-error log goes (the documents folder; tests may point it elsewhere).
    QString FPaintErrorLogPath;
    TGridCache FGrid;
    TRulerLabelCache FRulerLabelCache;
    // The shape painters with the hole batch and the state of the paint in progress.
    TCanvasPainter FCanvasPainter;
    TCanvasPaintState FPaintState;
    // The intersection markers as things of the kept picture.
    TMarkerItems FMarkerItems;
    // The overlay of the kept picture as the last frame had it (its key, the
    // selected groups' sides, the markers' list), so that the next frame can
    // say where it changed.
    struct TKeptOverlay {
        std::optional<quint64> Key;
        std::vector<TCanvasPainter::TKeptItem> Sides;
        bool MarkersShown = false;
        quint64 MarkersKey = 0;
    };
    TKeptOverlay FKeptOverlay;
    // The canvas's warning banners: a line's type changed by a double click,
    // the split tool used with nothing selected.
    bool FShowDblClickLilneTypeChangeWarning = false;
    bool FSplitNotSelectedWarning = false;
};
