// Painting the drawing's shapes onto a QPainter: the colour scheme of the dark
// and the light canvas, the stroke each shape is drawn with, the decision
// whether a shape shows at all, the painters of every shape type with their
// editing handles, the batch that draws runs of stitching holes as three
// paths, print-page frames and the rings of unlinked holes. The main window's
// paint handler fills a TCanvasPaintState from its fields and controls and
// calls this; tests and the benchmark paint into a QImage the same way.
//
// Work of other subsystems that the painting calls (end-point drags, the
// Bezier handle editor, leather fills, print pages, shape info) comes in
// through TCanvasPaintHooks; each hook has a plain default here.
#pragma once

#include "settings/UKV_Pallet.h"
#include "canvas/uCanvasView.h"
#include "platform/TAlphaColor.h"
#include "platform/TPointF.h"
#include "platform/TStrokeDash.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

class QPainter;
class QRegion;
class QPen;
class TKV_Path;
class TShapeList;

// ---- Colour scheme ------------------------------------------------------------

struct TStrokeDefs {
    TAlphaColor RulerColor = 0xFFFFA500u;
    TAlphaColor RulerTextColor = 0xFFFFFFFFu;   // every measurement label
    TAlphaColor SelectionColor = 0xFFFF5500u;
    float SelectionThickness = 2.0f;
    float DotRadius = 0.45f;                    // mm, radius of new dots
    float RulerThickness = 1.0f;
    TAlphaColor RulerPathColor = 0xFF0000FFu;
    TAlphaColor OffsetTempColor = 0xFFFF00FFu;
};
TStrokeDefs strokeDefsFor(bool blackBackground);

struct TCanvasColors {
    TAlphaColor FHandleColor = 0xFFFFFFFFu;          // handles, sticky point, hole rings
    TAlphaColor FColor_Drawing = 0xFF00FFFFu;        // tool previews, rubber band
    TAlphaColor FColor_Centerline = 0xFFFFC0CBu;     // centre lines, mandala replicas
    TAlphaColor FMandalaSectionColor = 0xFFFFFFFFu;
    TAlphaColor FMandalaSectionColor2 = 0xFFFF0000u;
    TAlphaColor FColor_StitchingHole = 0xFFFFFFFFu;  // the hole style's colour for the background
};
// The scheme of a background; the hole colour is entry 36's (white or the
// light default when the palette is shorter).
TCanvasColors canvasColorsFor(bool blackBackground, const TPalletList& palette);

// The canvas background: white while printing, black on the dark background,
// else the options' light colour.
TAlphaColor canvasBackgroundColor(bool printing, bool blackBackground, TAlphaColor whiteBGColor);

// Radius in canvas pixels of the centre dot of a dot or hole: log10(scale) + 2,
// or (log10(scale) - 1) / 10 + 2 for a hole drawn as stitch pattern.
double dotRadiusPx(float scaleX, bool patternSized);
// Outline width of a hole drawn as stitch pattern: 0.15 × its width in
// pixels, kept within 0.3 … 1.
float patternOutlineWidth(float holeWidth, float scaleX);

// ---- What the painting reads ------------------------------------------------------

struct TCanvasPaintState {
    TCanvasView View;
    float CanvasWidth = 0.0f;
    float CanvasHeight = 0.0f;
    bool BlackBackground = true;
    TAlphaColor WhiteBGColor = 0xFFF8F8F8u;
    TCanvasColors Colors;
    TStrokeDefs StrokeDefs;

    bool ShowDimensionShapes = true;
    bool ShowPathDirec = false;
    bool HideStrokeLines = false;
    bool ShowPrintAreas = true;
    bool IsPrintAreaAvailable = false;
    bool IsPrinting = false;
    bool IsPrintPreviewing = false;
    float PrintLineFactor = 1.0f;
    // Check boxes of the print preview.
    bool PrintSelectedShapesOnly = false;
    bool PrintStitchingHoleAsDot = false;
    bool PrintInColor = false;
    bool ShowShapesIgnoredInPrinting = false;
    bool TilePrint = false;

    bool ShowStitchPattern = false;      // the option: holes drawn as a stitch pattern
    bool LeatherFillShown = false;       // both leather check boxes checked
    bool NoLayerHighlight = false;       // "No layer highlight" checked
    bool IgnoreLayer = false;            // layer-ignore mode
    int ActiveLayer = 0;
    bool SelectNextStitchingHoleMode = false;
    TPointF LastMousePos;                // canvas pixels; where a changing arc shows its angle
    // A drag, a handle edit or a pressed button may draw shapes where the
    // mouse is rather than where they are: their picture is not kept.
    bool ShapesFollowMouse = false;
};

// The stroke and fill the painters draw with, as the canvas keeps them
// between calls: applyShapeStrokeStyle sets them for a shape, the painters
// change them only where a handle or a marker needs another look.
struct TCanvasStroke {
    TAlphaColor Color = 0xFF000000u;
    float Thickness = 1.0f;
    TStrokeDash Dash = TStrokeDash::Solid;
    TAlphaColor FillColor = 0xFFFFFFFFu;
};

// A pen with the stroke's colour, width and dash: flat caps, mitred joins,
// Qt's dash patterns. None for a width of 0 or less (nothing is drawn).
QPen strokePen(const TCanvasStroke& stroke);
QPen strokePen(TAlphaColor color, float thickness, TStrokeDash dash);

// A shape's ends in millimetres and on the canvas with an end drag applied,
// and an arc's sweep: what the painters draw a shape at.
struct TEdgeDragPoints {
    TPointF St;
    TPointF Ed;
    TPointF StScreen;
    TPointF EdScreen;
    float Sweep = 0.0f;
};

class TCanvasPainter;

struct TCanvasPaintHooks {
    // End drags in progress (default: the shape's own ends and sweep).
    std::function<TEdgeDragPoints(const TKV_Path&)> getEdgeDragPoints;
    // The shift that makes a dragged circle tangent to a nearby line (default none).
    std::function<std::optional<TPointF>(const TKV_Path&)> snapCircleTangentToLine;
    // The selection info of a selected ellipse (default nothing).
    std::function<void(const TKV_Path&)> showShapeInfo;
    // The Bezier painter with its live handle edit (default: the outline at
    // the layer opacity and, when selected, its handle lines and markers).
    std::function<void(TCanvasPainter&, QPainter&, TKV_Path&)> drawBezierShape;
    // The painter of free paths, given the shape and its outline on the
    // canvas (default: the outline at the layer opacity).
    std::function<void(TCanvasPainter&, QPainter&, TKV_Path&, const QPainterPath&)> fillShapeWithLeather;
    // The print pages in millimetres (default none) and their tile marks.
    std::function<std::vector<TRectF>()> printPageRects;
    std::function<void(QPainter&, int pageIndex)> drawPageOverlapMarks;
    // A painter that raised for a shape, or painting that raised elsewhere
    // (shape null). Without it the error is dropped.
    std::function<void(const std::exception&, const TKV_Path*)> logPaintError;
};

// ---- Shape painting ---------------------------------------------------------------------

// A filled dot of `radius` device pixels whose centre lies quarterX / 4,
// quarterY / 4 pixels right of and below a pixel corner: thousands of holes or
// markers of a large pattern are drawn as copies of a few such pictures.
QImage makeDotSprite(TAlphaColor color, double radius, int quarterX, int quarterY, double deviceScale);

class TCanvasPainter {
public:
    TCanvasPaintHooks Hooks;

    // What the painters read until the next call; all three are referred to,
    // not copied, and must outlive the painting. The document may be null.
    void setContext(const TCanvasPaintState& state, const TPalletList& palette, TShapeList* document);
    const TCanvasPaintState& state() const { return *FState; }

    // Empties the hole batch, paints every shape that shows (all others in
    // document order, then every stitching hole in document order, culled by
    // the visible rectangle unless printing), flushes the hole batch. A shape
    // whose painter raises is logged and skipped. Shapes with a negative id
    // get the document's next id first.
    // The shapes' picture is kept while nothing that decides it changes (the
    // shapes, their styles and layers, the view, the switches of the state):
    // a frame that only repaints the overlays (mouse moves, blinking markers,
    // hovers) copies it in one go. Each frame fingerprints the shapes
    // (one pass over their points); the picture is kept from the second
    // frame with the same view, styles and switches on, so a frame of a pan
    // or zoom costs no more than before, and mended where only a few shapes
    // or markers changed. Never while printing, with a closed free path on
    // show, while shapes follow the mouse, or on a rotated or uneven device.
    // A mended or copied picture shows what the frame drawn whole shows:
    // every shape reaching into the mended place is drawn again in order,
    // hole batches end where they would on the whole frame, and strokes are
    // the same on the window, in the picture and under the mend's clip
    // (uSteadyStroke).
    void paintShapes(QPainter& painter);
    // Drawing of the caller's under the shapes (background, grid, pages) or
    // over them (markers). With a key (a fingerprint of all that decides its
    // pixels) it goes into the shapes' kept picture; without, it is drawn
    // anew every frame. A kept underlay must be opaque: the picture is then
    // copied without blending, and a still frame is one plain copy.
    // One thing of a part, for mending the picture where only some changed:
    // who it is, its fingerprint, and the canvas pixels it may cover.
    struct TKeptItem {
        quintptr Id = 0;
        quint64 Hash = 0;
        QRectF Extent;
    };
    struct TLayerPart {
        std::function<void(QPainter&)> Draw;
        std::optional<quint64> Key;
        // Where the part's pixels may differ from those of the picture kept
        // under key `kept`: the canvas rectangles of what came, went or
        // changed since are added to `extents`. False when the part cannot
        // tell (and without it): a change of the part then redraws the whole
        // picture. Called only when the key changed.
        std::function<bool(quint64 kept, std::vector<QRectF>& extents)> Changes;
    };
    // The underlay, paintShapes, the overlay.
    void paintShapes(QPainter& painter, const TLayerPart& under, const TLayerPart& over);
    // Whether the last paintShapes copied the kept picture unchanged.
    bool shapeLayerReused() const { return FLayer.Reused; }
    // Whether the last paintShapes mended the kept picture where shapes or
    // markers changed (redrawing only there) before copying it.
    bool shapeLayerMended() const { return FLayer.Mended; }
    // Forgets the kept picture (for comparisons with the drawing painted anew).
    void dropShapeLayer() { FLayer = {}; }

    // The line style a shape is painted with: its palette entry when the
    // index lies within the palette, else the entry with its colour (and
    // dash); none when no entry matches.
    const TDrawPallet* lineStyleOf(const TKV_Path& shape) const;
    // Whether a shape with this line style shows (hidden lines, invisible
    // styles, stitch-pattern holes, leather fills, hidden layers).
    bool isShapeShown(const TKV_Path& shape, const TDrawPallet* style) const;

    // The dispatcher and the painters of the types.
    void drawShape(QPainter& painter, TKV_Path& shape);
    void drawDotShape(QPainter& painter, TKV_Path& shape);
    void drawLineShape(QPainter& painter, TKV_Path& shape);
    void drawEllipseShape(QPainter& painter, TKV_Path& shape);
    void drawArcShape(QPainter& painter, TKV_Path& shape);
    void drawBezierShape(QPainter& painter, TKV_Path& shape);
    void drawTextShape(QPainter& painter, TKV_Path& shape);
    // Two 10 px strokes at the end of the outline, pointing back along its last segment.
    void drawDirectionArrow(QPainter& painter, const TKV_Path& shape);
    // The two strokes of an arrow head or tick at a drawing point: the
    // direction turned by +angle and by -angle degrees, length millimetres.
    void drawTickMark(QPainter& painter, TPointF point, TPointF direction, float angle, float length);
    void drawPrintAreas(QPainter& painter);
    void drawUnlinkedHoleRings(QPainter& painter);

    // Stitching holes of one look collected (outlines, centre dots and, for
    // the stitch pattern, shadows, in canvas pixels) and drawn together.
    void addHoleToBatch(QPainter& painter, const QPainterPath& outline, const QRectF& dotRect, float strokeOpacity,
                        float dotOpacity, bool withShadow);
    void flushHoleBatch(QPainter& painter);
    void clearHoleBatch();
    bool holeBatchValid() const { return FHoleBatchValid; }
    // Batches drawn since the last clearHoleBatch (for tests and profiling).
    int holeBatchFlushCount() const { return FHoleBatchFlushes; }

    // Small markers in canvas pixels (P) or drawing millimetres (Q).
    void drawControlPointMarker(QPainter& painter, TPointF P);
    void drawPointCircle(QPainter& painter, TPointF P);
    void drawHandleSquare(QPainter& painter, TPointF P, float opacity);
    void drawHandleCircle(QPainter& painter, TPointF Q);
    void drawRadiusLine(QPainter& painter, TPointF Q, TPointF centre);

    // A shape's own outline with the current stroke (or filled with the
    // current fill, non-zero rule) at an opacity. Within paintShapes, at a
    // scale that has not changed since the last paint, small outlines are
    // drawn from pictures kept from paint to paint: the same pixels, made
    // once; any change of outline, stroke or scale makes a new picture.
    enum class TOutlineMode { Stroke, Fill };
    void drawOutline(QPainter& painter, TKV_Path& shape, TOutlineMode mode, float opacity);
    // Forgets the pictures of shapes.
    void clearSprites();
    int spriteCount() const { return int(FSprites.size()); }

    // Opacity of a shape's layer: 0.5 for shapes off the active layer unless
    // printing, previewing, "No layer highlight" or the layer-ignore mode.
    float getLayerOpacity(const TKV_Path& shape) const;
    // Sets FStroke for drawing the shape (on screen or on paper).
    void applyShapeStrokeStyle(const TKV_Path& shape);
    // The stroke applyShapeStrokeStyle sets.
    TCanvasStroke shapeStroke(const TKV_Path& shape) const;
    // Some not-for-print style has the shape's colour, thickness and dash.
    bool matchesNotForPrintPalette(const TKV_Path& shape) const;

    // The shape's outline on the canvas: its millimetre path scaled by the
    // view and shifted by offset (FOffset plus any drag), in double precision.
    QPainterPath screenPath(const TPathData& outline, TPointF offset) const;
    QPointF toScreen(TPointF mm) const;

    // Drawing with the current stroke or fill at an opacity.
    void strokeLine(QPainter& painter, QPointF a, QPointF b, float opacity);
    void strokePath(QPainter& painter, const QPainterPath& path, float opacity);
    void strokeOutline(QPainter& painter, const TPathData& outline, TPointF offset, float opacity);
    void strokeEllipse(QPainter& painter, const QRectF& rect, float opacity);
    void strokeRect(QPainter& painter, const QRectF& rect, float opacity);
    void fillPath(QPainter& painter, const QPainterPath& path, float opacity);
    void fillEllipse(QPainter& painter, const QRectF& rect, float opacity);

    TCanvasStroke FStroke;

private:
    // How a dot or hole is drawn over the stroke its style gives: where, how
    // large its centre dot, in which stroke and opacities, and whether it
    // joins the hole batch.
    struct TDotLook {
        QPointF D;                  // its start on the canvas, any drag applied
        TPointF Offset;             // where its outline is drawn: the view's offset plus the drag
        QRectF DotRect;
        float DotOpacity = 0.6f;
        float OutlineOpacity = 1.0f;
        bool PatternSized = false;
        bool Pattern = false;       // drawn as stitch pattern (shadowed, white outline)
        bool PrintAsDot = false;
        bool Batchable = false;
        TCanvasStroke Stroke;
    };
    TDotLook dotLook(const TKV_Path& shape, const TCanvasStroke& styleStroke) const;
    // The canvas whose pixels the strokes keep the same on every device
    // (see uSteadyStroke); none on paper.
    QRectF steadyCanvas() const;
    // Whether Qt may stroke a figure within `box` differently on devices of
    // other extents (`line`: a single straight segment).
    bool meetsCanvasEdge(const QPainter& painter, const QPen& pen, const QRectF& box, bool line) const;
    // Under a clip: FRuns gets the runs of vertices [from, to] whose
    // segments (boxes from segmentBox(i), segment i from vertex i to i + 1)
    // pass near it, a segment to spare at either end; false without a clip.
    template <class SegmentBox>
    bool findRunsNearClip(const QPainter& painter, const QPen& pen, size_t segments, SegmentBox segmentBox);
    // Strokes only the runs of one open figure with curves near the clip;
    // false where it cannot (the caller strokes the whole).
    bool strokeCurveRunsNearClip(QPainter& painter, const QPainterPath& path, const QPen& pen);
    void strokeWithPen(QPainter& painter, const QPainterPath& path, const QPen& pen);
    TEdgeDragPoints edgeDragPoints(const TKV_Path& shape) const;
    bool handlesShown(const TKV_Path& shape, bool testGroup) const;
    // Opens a batch with the current stroke and fill and these opacities,
    // flushing an open batch of another look first.
    void openHoleBatch(QPainter& painter, float strokeOpacity, float dotOpacity);
    void appendScreenPath(QPainterPath& target, const TPathData& outline, TPointF offset) const;
    void drawOutlineDirect(QPainter& painter, const TPathData& outline, TOutlineMode mode, float opacity);
    void beginSpriteFrame(QPainter& painter);
    void endSpriteFrame();
    // paintShapes without the kept picture: every shape drawn.
    void drawShapesDirect(QPainter& painter);
    // The fingerprint of everything the shapes' picture depends on; none when
    // the picture may not be kept (see paintShapes). Leaves the fingerprint
    // of all but the shapes in FStateKeyNow and each shape's in FKeptNow.
    std::optional<quint64> shapeLayerKey(const QPainter& painter);
    // The device pixels a shape's painter may cover; kEverywhere where that
    // is not known (text, dimension lines, free paths, unknown types).
    QRect shapeExtent(const TKV_Path& shape, const QTransform& device, double* reach = nullptr) const;
    // The device pixels along a line, curve, arc or ellipse that its painter
    // may cover, selected or not, reaching `reach` canvas pixels beyond its
    // outline and handles; false (region untouched) for other shapes, or
    // where a rectangle per piece would not pay.
    bool addShapeTrail(const TKV_Path& shape, const QTransform& device, double reach, QRegion& region) const;
    // The rectangles of that trail, one per piece; false as above.
    bool shapeTrailRects(const TKV_Path& shape, const QTransform& device, double reach, std::vector<QRect>& rects) const;
    // Each of them handed to take, until it returns true; false as above.
    template <class Piece>
    bool forEachTrailPiece(const TKV_Path& shape, const QTransform& device, double reach, Piece&& take) const;
    template <class Piece>
    struct TTrailWalk;
    // The trail of a plain line from st to ed (as addShapeTrail gives it for
    // such a line), for a line no longer at hand; false where not finite.
    bool addLineTrail(TPointF st, TPointF ed, const QTransform& device, double reach, QRegion& region) const;
    // Whether the shape is such a plain line (no arrows, its outline its two
    // ends), and its ends.
    static bool lineTrailOf(const TKV_Path& shape, TPointF& st, TPointF& ed);
    // Whether a piece of the trail meets the region (true where the trail is not known).
    bool shapeTrailMeets(const TKV_Path& shape, const QTransform& device, double reach, const QRegion& region) const;
    // Redraws the kept picture where the shapes or the overlay's items
    // changed since it was drawn, when few did; false (nothing done) otherwise.
    bool mendShapeLayer(QPainter& painter, const TLayerPart& under, const TLayerPart& over);
    // The shapes in paint order, drawing only those for which draw holds.
    // candidates, when given: the only indices (ascending) draw may accept;
    // the shapes between are passed over, save the one that ends an open dot
    // batch (as planned by planHoleBatches on the kept list).
    void drawShapesWhere(QPainter& painter, const std::function<bool(size_t)>& draw,
                         const std::vector<size_t>* candidates = nullptr);
    // The picture of a filled dot of `radius` device pixels whose centre lies
    // quarterX / 4, quarterY / 4 pixels right of and below a pixel corner.
    const QImage& dotSprite(TAlphaColor color, double radius, int quarterX, int quarterY, double deviceScale);

    const TCanvasPaintState* FState = nullptr;
    const TPalletList* FPalette = nullptr;
    TShapeList* FDocument = nullptr;

    // The hole batch: valid only while a batch is open; the key fields tell
    // which holes may join it.
    std::vector<QPainterPath> FHoleOutlines;
    std::vector<QRectF> FHoleDots;
    std::vector<QPainterPath> FHoleShadows;
    // The look that decides which holes share a batch.
    struct THoleLook {
        TAlphaColor Stroke = 0;
        float Thickness = 0.0f;
        TStrokeDash Dash = TStrokeDash::Solid;
        TAlphaColor Fill = 0;
        float StrokeOpacity = 1.0f;
        float DotOpacity = 1.0f;
        bool operator==(const THoleLook&) const = default;
    };
    bool FHoleBatchValid = false;
    THoleLook FHoleBatch;  // the open batch's look
    int FHoleBatchFlushes = 0;

    // Dot pictures by colour, radius, device scale and quarter-pixel position.
    using TDotSpriteKey = std::tuple<TAlphaColor, quint64, quint64, int, int>;
    std::map<TDotSpriteKey, QImage> FDotSprites;
    // Pictures of small shapes, by shape (see drawOutline).
    struct TShapeSprite {
        quint64 Fingerprint = 0;
        TPointF Offset;        // the view offset it was drawn at
        QPointF Origin;        // its top-left on the device then
        QImage Image;
        int LastFrame = 0;
    };
    std::unordered_map<const TKV_Path*, TShapeSprite> FSprites;
    qsizetype FSpriteBytes = 0;
    int FFrame = 0;
    bool FSpritesEnabled = false;
    TPointF FSpriteScale{0.0f, 0.0f};
    double FSpriteDeviceScale = 0.0;
    THoleLook openBatchLook() const;
    // How a shape takes part in the hole batch: not at all, drawn at once
    // (ending the batch before it), or batched with the dots of its look.
    enum class TBatchRole : std::uint8_t { None, Alone, Batched };
    // The kept picture of the shapes: transparent, in device pixels from the
    // device's origin, with the stroke the painters left behind.
    // A shape of the kept picture: its fingerprint and, once drawn into the
    // picture, the device pixels it may cover and whether it showed.
    struct TKeptShape {
        const TKV_Path* Shape = nullptr;
        quint64 Hash = 0;
        quint64 Geometry = 0;     // of the parameters and outline alone
        QRect Extent;
        double Reach = 0.0;       // canvas pixels its painter reaches beyond its points
        // A plain line's ends (lineTrailOf), so that its trail is known when
        // the line has gone.
        bool LineTrail = false;
        TPointF LineSt, LineEd;
        bool Drawn = false;
        std::uint64_t OutlineStamp = 0;  // the outline's content stamp, and the hash of its points
        quint64 OutlineHash = 0;
        // The shape's change count and the fields its look reads that the
        // count does not stand for, when Hash was made: while they stay,
        // so does Hash.
        std::uint64_t ChangeCount = 0;
        const TKV_Path* TempOnPath = nullptr;
        TPointF TempVector;
        float ArrowLen = 0.0f;
        bool FillableFreePath = false;  // a closed free path (leather fill)
        bool OffsetSupport = false;     // offset ticks wanted
        // A batched dot is drawn when its batch ends, above the shapes drawn
        // since: the look of its batch, the device pixels it covers, and
        // the index of the shape that ends its batch (the list's size: the end).
        TBatchRole Batch = TBatchRole::None;
        THoleLook Look;
        QRect Ink;
        size_t BatchEnd = 0;
    };
    // The role of a shape that showed (or not) in the hole batch.
    void recordBatchRole(TKeptShape& kept, const TKV_Path& shape, const QTransform& device) const;
    // Where each batched dot's batch ends, as the painting of the whole list ends it.
    static void planHoleBatches(std::vector<TKeptShape>& list);
    // Damages the batched dots whose batch ends elsewhere than when the
    // picture was drawn, where that brings them above or below a shape that
    // was not redrawn for its own change; false when there are too many.
    bool damageMovedBatches(const std::vector<TKeptShape>& before, const std::vector<TKeptShape>& now,
                            const std::vector<size_t>& beforeOf, size_t head, size_t tail,
                            const std::function<bool(const QRect&)>& damaged) const;
    struct TShapeLayer {
        QImage Image;             // transparent, or opaque with an underlay in it
        quint64 Key = 0;          // of the picture in Image
        bool Valid = false;
        quint64 LastKey = 0;      // the state key of the frame before
        bool LastKeyValid = false;
        TCanvasStroke StrokeAfter;
        bool Reused = false;
        bool Mended = false;
        // What the picture was drawn from, for mending it: the fingerprint of
        // all but the shapes and the overlay (the underlay's included), the
        // shapes, and the overlay's key and items (when it has them).
        quint64 StateKey = 0;
        std::vector<TKeptShape> Shapes;
        bool HasOver = false;
        quint64 OverKey = 0;
    };
    TShapeLayer FLayer;
    // While a picture is mended: the damage it is drawn in, and the same with
    // the picture's corners for the wide straight lines (see mendShapeLayer).
    struct TMendClip {
        QRegion Damage;
        QRegion ForLines;
        // The damage's rectangles on the canvas (logical pixels), for a
        // painter with this world transform.
        std::vector<QRectF> Canvas;
        QTransform World;
    };
    const TMendClip* FMendClip = nullptr;
    quint64 FStateKeyNow = 0;
    std::vector<TKeptShape> FKeptNow;
    // Reused between shapes so the per-frame work allocates little.
    std::vector<TKV_Path*> FPaintOrder;
    std::vector<QPointF> FPolyline;
    std::vector<std::pair<size_t, size_t>> FRuns;
    std::vector<int> FVertexElements;
    std::vector<QRectF> FOverChanges;
    std::vector<size_t> FBeforeOf;
};
