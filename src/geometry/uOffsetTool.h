// The offset tool: a copy of the selected outlines at a set distance beside
// them, on the side where the mouse is: a parallel line, a concentric circle
// or arc of a circle, Bezier curves fitted to the true offset of a Bezier
// curve, an ellipse or an arc of one, and for a selected chain one joined
// offset outline (uOffsetChain). One routine computes both the preview that every
// repaint shows and the shapes a click commits, told which it is doing; the
// window draws the one and adds the other. Also the snapping of arc and Bezier
// ends onto nearby line ends that follows every committed offset.
#pragma once

#include "geometry/uIntersectionUpkeep.h"
#include "geometry/uOffsetChain.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <cmath>
#include <functional>
#include <string>

// An offset nearer than this lies on its own outline to the drawing's
// precision: it makes a copy, not an offset, and its outline's pieces grow
// without bound as the distance shrinks. Such distances are refused.
inline constexpr float kMinOffsetDistanceMm = 0.01f;
inline bool isOffsetDistance(float d) { return std::isfinite(d) && std::fabs(d) >= kMinOffsetDistanceMm; }

// What the tool reads from the window at a repaint or a click.
struct TOffsetToolInput {
    // The offset distance in mm (the distance box, read as a length).
    float Distance = 3.0f;
    // The last mouse position over the canvas, in canvas pixels.
    TPointF MouseScreen;
    // The view: pixels per mm (its x component) and the pixel offset.
    float Scale = 1.0f;
    TPointF ViewOffset;
    // The preview's stroke colour (it follows the canvas background).
    TAlphaColor PreviewColor = 0xFFFF00FFu;
    // The current line style that committed shapes take.
    TShapeStyle Style;

    // The mouse in drawing mm, unsnapped: (mouse - offset) / scale, each
    // coordinate rounded to 0.001 mm.
    TPointF mouseReal() const;
};

// The stroke of a Bezier offset's handle lines, which the canvas keeps for
// everything the same preview draws after it.
inline constexpr TAlphaColor kOffsetHandleColor = 0xFF0000FFu;

struct TOffsetToolItem {
    // Preview: a temporary shape (id -1) to draw in canvas pixels and free.
    // Commit: a new shape in the current style with a new id.
    std::unique_ptr<TKV_Path> Shape;
    // Preview: the canvas's stroke colour while this shape is drawn.
    TAlphaColor StrokeColor = 0;
    // Preview of a Bezier offset: after the curve, in kOffsetHandleColor, lines
    // from its start to the first handle and from its end to the second, and
    // a 4 x 4 pixel square outline round each handle.
    bool ShowHandles = false;
};

struct TOffsetToolResult {
    // In the order the shapes were made: the chain's result, or the offsets of
    // the selected shapes in selection order.
    std::vector<TOffsetToolItem> Items;
    // The selection was offset as one chain.
    bool ChainMode = false;
    // A circle was offset: the mouse's distance from its centre (of the last
    // circle), which the information panel shows in preview and commit alike.
    bool HasRadius = false;
    float Radius = 0.0f;

    // The shapes alone, handed over; Items is emptied.
    TOffsetShapes takeShapes();
};

// The offset of the selection (the selected shapes without dots and
// stitching holes, each mandala group once). Two or more shapes, all lines,
// arcs and Bezier curves, that sortIntoChain puts into one chain are offset as
// that chain, closed when its last end lies within 0.5 of its first start on
// both axes; otherwise each "LINE", "BEZIER", "ELLIPSE" and "ARC" is offset by
// itself to the mouse's side of it, and other types are left alone. aPreview:
// temporary shapes to draw; otherwise shapes in input.Style with ids from
// document's counter (its shapes are not touched; none gives id -1).
TOffsetToolResult offsetTool(const std::vector<TKV_Path*>& aSelection, const TOffsetToolInput& input, bool aPreview,
                             TShapeList* document);

// aPoint moved by aDistance at right angles to the line aLineStart-aLineEnd,
// to the side of aMouse (mm). A line vertical or horizontal to 0.01 moves the
// point along the axis, a mouse level with the line counting as the positive
// side; for any other line the nearer of the two candidates is taken, a tie
// giving the one on the side of the normal (-1, 1/m) · u (m the slope).
TPointF offsetPointTowardMouse(TPointF aPoint, TPointF aLineStart, TPointF aLineEnd, TPointF aMouse,
                               float aDistance);

// The single offsets. Each returns the new shape (a temporary one when the
// maker previews) or none. aMouse and aPoint are drawing mm.
// A parallel "LINE" on the mouse's side: the side as offsetPointTowardMouse
// finds it for the line's point nearest to the mouse, both ends moved by the
// same shift (along the axis for a line vertical or horizontal to 0.01, else
// along its normal).
std::unique_ptr<TKV_Path> createOffsetLine(const TKV_Path& aLine, TPointF aMouse, float aDistance,
                                           const TOffsetShapeMaker& maker);
// The offset of an "ELLIPSE". A circle: the concentric "ELLIPSE", width and
// height grown by 2 d, outward when the mouse lies farther from the centre
// than half the width. An ellipse, whose offset is no ellipse: outward when
// the mouse lies outside it, a closed run of "BEZIER" shapes within
// kCurveOffsetToleranceMm of the true offset, the last ending where the first
// starts (an inward offset deeper than the tightest bend, b^2 / a, is cut
// where it folds over itself near the ends of the long axis). aRadius
// receives the mouse's distance from the centre. Nothing when an inward offset
// reaches the centre (the new width or height would not stay above 0, or the
// distance is at least the smaller semi-axis of an ellipse).
TOffsetShapes createOffsetCircle(const TKV_Path& aCircle, TPointF aMouse, float aDistance,
                                 const TOffsetShapeMaker& maker, float& aRadius);
// The offset of an "ARC": outward when the ray from the centre to the mouse
// meets the arc (the mouse lies beyond it, within its sweep), else inward. An
// arc of a circle gives the concentric "ARC" with the same sweep (nothing when
// its radius would not stay above 0); an arc of an ellipse "BEZIER" shapes
// within kCurveOffsetToleranceMm of its true offset, cut where an inward
// offset folds over itself (nothing when no point of it keeps the distance).
// The arc is only read (its box may be cached).
TOffsetShapes createOffsetArc(TKV_Path& aArc, TPointF aMouse, float aDistance, const TOffsetShapeMaker& maker);
// The "BEZIER" offset toward the side point: a curve whose four points share
// one x (or else one y) moves along the axis, to the point's side; any other
// is offset toward the side bezierOffsetSide finds, within
// kCurveOffsetToleranceMm of the true offset curve: one or more "BEZIER"
// shapes that run on from one another, start to end.
TOffsetShapes createOffsetShape(const TKV_Path& aBezier, TPointF aPoint, float aDistance,
                                const TOffsetShapeMaker& maker);

// The number the information panel shows after the text of key "radius": the
// general form with up to 15 significant digits, "." as separator.
std::string offsetRadiusText(float aRadius);

// In mandala mode the window's mandala routine of the shape's type adds one
// copy per section (without an undo step of its own).
using TMandalaOffsetAdder = std::function<void(const TKV_Path& shape)>;

// Adds the committed shapes in order: to the document on activeLayer, each
// with its intersections, or, given a mandala adder, handed to it and freed.
// results is emptied. Returns how many there were (the window takes one undo
// step when any).
int addOffsetResults(TShapeList& document, TIntersections& intersections, TOffsetShapes& results, int activeLayer,
                     const TMandalaOffsetAdder& mandalaAdder = {}, const TIntersectionUpkeepState& state = {});

// Every "ARC" and "BEZIER" end of the document that differs from the end of a
// "LINE" and lies less than 0.1 from it is moved onto it (a start to the
// line's start first, else its end; an end to the line's end first, else its
// start), lines taken in document order. A Bezier curve is redrawn with its
// handles unchanged. An arc keeps its centre and radii, so it takes a line end
// only when that end lies on its circle (within 0.001): the end turns along
// the circle and the sweep changes with it, so that the stored ends and the
// outline stay one; an arc whose nearby line end lies off its circle stays as
// it is. Moved shapes get their intersections computed again. Returns how
// many shapes were redrawn.
int snapArcAndBezierEndsToLines(TShapeList& document, TIntersections& intersections,
                                const TIntersectionUpkeepState& state = {});
