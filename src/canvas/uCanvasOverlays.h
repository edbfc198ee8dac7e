// What the canvas paints over the drawing that is not part of it: markers of
// crossings, drawing warnings and snap targets, the sticky point, the points
// a tool has collected, the drawing tools' live previews with their
// measurement labels, the rubber band, the insertion cross of a text being
// placed, the symmetry hint, the column of message banners, the cursor ring
// and the highlight of control points. The main window's paint handler
// gathers its state and calls these in its order; sizes are canvas pixels.
#pragma once

#include "canvas/uToolPreview.h"
#include "geometry/uDrawingChecks.h"
#include "geometry/uNotchMirror.h"
#include "geometry/uOffsetTool.h"
#include "settings/UKV_Pallet.h"
#include "canvas/uCanvasPainter.h"
#include "canvas/uCanvasRulers.h"
#include "canvas/uCanvasView.h"
#include "settings/uUnitLengthFormat.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "platform/TAlphaColor.h"

#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

class QPainter;
class TMultiLang;

// A circle of radius px about a drawing point, in canvas pixels.
QRectF overlayCircleRect(const TCanvasView& view, TPointF p, float px);

class TMarkerItems;

// Red discs at crossings, blue at touchings, skipping records of a shape on
// a hidden layer or in an invisible line style.
// Cost: O(r) cheap position tests; only markers inside the canvas (and the
// clip) are looked at further and drawn. With markers (a TMarkerItems brought
// up to date for the same list and view) the positions are read from it, and
// on a clipped painter (a mended part of a kept picture) only the markers
// near the clip's rectangles are looked at: O(m log r) for the m found.
void drawIntersectionMarkers(QPainter& painter, const TCanvasView& view, const TIntersections& intersections,
                             const TShapeList& document, const TPalletList& palette,
                             const TMarkerItems* markers = nullptr);
// A fingerprint of the records drawIntersectionMarkers reads (their points,
// kinds and shapes): the list and its revision, as a listed record never
// changes. What it reads of the shapes, the view and the painter is the
// caller's to add. Cost: O(1).
quint64 intersectionMarkersKey(const TIntersections& intersections);
// The markers of a list on the canvas of one view: per record, in list
// order, its serial and the canvas point of its disc's centre, and an index
// of them by square cells of the canvas. Kept from call to call and brought
// up to date from the list's journal, so that after an edit only the records
// it added or removed are looked at; the view (scale and offset) is part of
// what is kept, a new one makes them all anew.
class TMarkerItems {
public:
    struct TMarker {
        std::uint64_t Serial;
        float X, Y;
    };
    // The pixels a marker's disc may cover (3 px, with a pixel of its edge to
    // spare and one more).
    static constexpr float kReachPx = 5.0f;
    static QRectF extentOf(const TMarker& m) {
        return {double(m.X) - kReachPx, double(m.Y) - kReachPx, 2.0 * kReachPx, 2.0 * kReachPx};
    }

    // Brings the markers up to the list under the view.
    // Cost: O(k log r + r - i) memory moves for k records added or removed
    // since the last call, the first of them at index i; O(r) after a change
    // of list or view.
    void update(const TCanvasView& view, const TIntersections& intersections);
    // As the list stood at the last update, in list order.
    const std::vector<TMarker>& markers() const { return FItems; }
    // The indexes (into markers(), ascending, each once) of the markers whose
    // centre lies in one of the rectangles widened by `margin` on each side;
    // false (out unchanged) when the rectangles cover so many cells that a
    // pass over all markers costs less. Cost: O(c + m log r) for the c cells
    // the rectangles cover and the m markers in them.
    bool markersNear(const std::vector<QRectF>& rects, double margin, std::vector<int>& out) const;
    // Where markers came or went between the list as it stood under
    // intersectionMarkersKey `kept` and as update() last saw it (the canvas
    // rectangles of their discs, added to `extents`); false when that is not
    // known (not the call before, or a new list or view). Cost: O(k).
    bool changesSince(quint64 kept, std::vector<QRectF>& extents) const;

private:
    static constexpr double kCellPx = 16.0;
    static std::uint64_t cellOf(double x, double y);
    void index(const TMarker& m);
    void unindex(const TMarker& m);

    // The list's key at the last call that found it changed, and at the one
    // before; the discs of that change, where it was followed from the journal.
    quint64 FKeyNow = 0;
    quint64 FKeyBefore = 0;
    bool FChangeKnown = false;
    std::vector<QRectF> FChanged;
    std::vector<TMarker> FItems;
    // The markers by the cell of their centre.
    std::unordered_map<std::uint64_t, std::vector<TMarker>> FCells;
    std::uint64_t FListIdentity = 0;
    std::uint64_t FListRevision = 0;
    std::uint64_t FLastSerial = 0;
    bool FValid = false;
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

// "Number of deleted duplicates: n" in the language of the text table.
QString duplicatesDeletedMessage(int aCount, const TMultiLang* aMultiLang, const QString& aLangID);
