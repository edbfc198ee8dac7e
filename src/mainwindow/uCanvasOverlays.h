// What the canvas paints over the drawing that is not part of it: markers of
// crossings, drawing warnings and snap targets, the sticky point, the points
// a tool has collected, the drawing tools' live previews with their
// measurement labels, the rubber band, the insertion cross of a text being
// placed, the symmetry hint, the column of message banners, the cursor ring
// and the highlight of control points. The main window's paint handler
// gathers its state and calls these in its order; sizes are canvas pixels.
#pragma once

#include "editing/uDrawingTools.h"
#include "geometry/uDrawingChecks.h"
#include "geometry/uNotchMirror.h"
#include "geometry/uOffsetTool.h"
#include "mainwindow/UKV_Pallet.h"
#include "mainwindow/uCanvasPainter.h"
#include "mainwindow/uCanvasRulers.h"
#include "mainwindow/uCanvasView.h"
#include "mainwindow/uUnitLengthFormat.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "platform/TAlphaColor.h"

#include <QString>

#include <cstdint>
#include <vector>

class QPainter;
class TMultiLang;

// A circle of radius px about a drawing point, in canvas pixels.
QRectF overlayCircleRect(const TCanvasView& view, TPointF p, float px);

// Red discs at crossings, blue at touchings, skipping records of a shape on
// a hidden layer or in an invisible line style.
// Cost: O(r) cheap position tests; only markers inside the canvas (and the
// clip) are looked at further and drawn.
// With items (TMarkerItems of the same list and view, one per record) the
// positions are read from them rather than from each record.
void drawIntersectionMarkers(QPainter& painter, const TCanvasView& view, const TIntersections& intersections,
                             const TShapeList& document, const TPalletList& palette,
                             const std::vector<TCanvasPainter::TKeptItem>* items = nullptr);
// A fingerprint of the records drawIntersectionMarkers reads (their points,
// kinds and shapes): the list and its revision, as a listed record never
// changes. What it reads of the shapes, the view and the painter is the
// caller's to add. Cost: O(1).
quint64 intersectionMarkersKey(const TIntersections& intersections);
// The markers as things of a kept picture, in list order: each record's
// serial, a fingerprint, and the pixels its disc may cover. Kept from call to
// call and brought up to date from the list's journal, so that after an edit
// only the records it added or removed are looked at; the view (scale and
// offset) is part of what is kept, a new one makes them all anew.
class TMarkerItems {
public:
    // Cost: O(k log k + r) memory moves for k records added or removed since
    // the last call; O(r) after a change of list or view.
    const std::vector<TCanvasPainter::TKeptItem>& items(const TCanvasView& view, const TIntersections& intersections);
    // Where markers came or went between the list as it stood under
    // intersectionMarkersKey `kept` and as items() last saw it (the canvas
    // rectangles of their discs, added to `extents`); false when that is not
    // known (not the call before, or a new list or view). Cost: O(k).
    bool changesSince(quint64 kept, std::vector<QRectF>& extents) const;

private:
    // The list's key at the last call that found it changed, and at the one
    // before; the discs of that change, where it was followed from the journal.
    quint64 FKeyNow = 0;
    quint64 FKeyBefore = 0;
    bool FChangeKnown = false;
    std::vector<QRectF> FChanged;
    std::vector<TCanvasPainter::TKeptItem> FItems;
    std::uint64_t FListIdentity = 0;
    std::uint64_t FListRevision = 0;
    std::uint64_t FLastSerial = 0;
    TPointF FScale, FOffset;
};

void drawLintMarkers(QPainter& painter, const TCanvasView& view, const std::vector<TLintWarning>& warnings,
                     float animPhase);
// Blue discs in red rings at the tools' extra snap targets.
void drawSnapTargets(QPainter& painter, const TCanvasView& view, const std::vector<TPointF>& points);
// A filled disc of 4 px at opacity 0.8.
void drawStickyMarker(QPainter& painter, const TCanvasView& view, TPointF point, TAlphaColor color);
// Yellow rings of 1 px at the points a tool has collected.
void drawClickedPoints(QPainter& painter, const TCanvasView& view, const std::vector<TPointF>& points);

// How a tool preview looks and how its labels are written.
struct TToolPreviewLook {
    TAlphaColor DrawingColor = 0xFF00FFFFu;     // FColor_Drawing
    TAlphaColor CenterlineColor = 0xFFFFC0CBu;  // FColor_Centerline: the arc once its chord is fixed
    TAlphaColor LabelColor = 0xFFFFFFFFu;       // FStrokeDefs.RulerTextColor
    float Thickness = 2.0f;                     // FCurrentThickness
    TLengthFormatSettings LengthFormat;
    QString DistanceText = QStringLiteral("Distance=");   // key "directdist"
    QString WidthText = QStringLiteral("Width=");         // key "Width="
    QString HeightText = QStringLiteral("Height=");       // key "Height="
};

// The preview of drawingToolStep's preview pass: outlines dotted in the
// drawing colour at 1.5 × the thickness, with their length labels.
void drawToolPreview(QPainter& painter, TRulerLabelCache& labels, const TCanvasView& view, TDrawingTool tool,
                     const TToolPreview& preview, const TToolPreviewLook& look);

// The offset tool's preview: each shape in canvas pixels in its item's
// stroke colour at the given width, and for a Bezier offset the lines from
// its ends to its handles with a 4 x 4 px square round each handle, in
// kOffsetHandleColor.
void drawOffsetPreview(QPainter& painter, const TCanvasView& view, const std::vector<TOffsetToolItem>& items,
                       float thickness);
// The notch preview's lines (drawing millimetres), 1 px.
void drawNotchPreview(QPainter& painter, const TCanvasView& view, const TNotchPreview& preview);

// The rubber band between two canvas points, dotted, 1.5 px, opacity 0.9.
void drawRubberBand(QPainter& painter, TPointF first, TPointF last, TAlphaColor color);
// The two diagonals of 20 px through a drawing point, dotted.
void drawTextInsertionCross(QPainter& painter, const TCanvasView& view, TPointF point, TAlphaColor color,
                            float thickness);
// A line of text in the top-left corner in the centre-line colour.
void drawSymmetryHint(QPainter& painter, const QString& text, TAlphaColor color, float canvasWidth);
// A blue ring of 10 px about a drawing point.
void drawCursorRing(QPainter& painter, const TCanvasView& view, TPointF point);
// Rings of 7 px at control points: the one at the cursor point in yellow
// (orange on the light background), the others green.
void drawControlPointHighlights(QPainter& painter, const TCanvasView& view, const std::vector<TPointF>& points,
                                TPointF cursor, bool blackBackground);

// ---- Banners ----------------------------------------------------------------------------

struct TOverlayBanner {
    QString Text;
    TAlphaColor Color = 0xFFFF0000u;
    bool First = false;   // the stitch-order banner sits 2 px lower in its box
};

// The conditions of the banners, in the window's terms.
struct TBannerState {
    bool SelectNextStitchingHoleMode = false;
    bool SelectedPaletteInvisible = false;   // a style is selected, it is hidden, the select tool is not down
    bool HideStrokeLines = false;
    bool DblClickLineTypeChangeWarning = false;
    bool SplitNotSelectedWarning = false;
    QString BusyMessage;
    bool LintShown = false;                  // intersections shown, the warnings option on
    int LintCount = 0;
    int DuplicatesRemovedOnLoad = 0;
    bool LintHovered = false;
    TLintKind HoveredKind = lkGap;
    QString HoveredInfo;
    bool ActiveLayerHidden = false;
    bool IgnoreLayer = false;
    bool TangentGuide = false;               // tangent mode with the circle tool
    bool TangentMode = false;
    QString GeomMessage;
    bool LayerMoveMode = false;
    bool IndependentLayer = false;
};

// The banners that apply, in their fixed order; texts from the table (English without one).
std::vector<TOverlayBanner> collectBanners(const TBannerState& state, const TMultiLang* texts, const QString& langID);
// Stacks the banners from the top-left corner; returns the height they took.
float drawBanners(QPainter& painter, const std::vector<TOverlayBanner>& banners);
