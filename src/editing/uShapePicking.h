// Which shapes, end points, crossings and Bezier handles lie under a point of
// the canvas: the pick of shapes (top-most first, with the joint filter that
// keeps every shape meeting at a clicked joint), the nearest end points and
// crossings, the control points the canvas highlights near the cursor, the
// end-point grab and the handle grab. Pure: the main window passes its
// document, palette, view and active layer.
#pragma once

#include "geometry/uBezierEditingInfo.h"
#include "settings/UKV_Pallet.h"
#include "canvas/uCanvasView.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <functional>
#include <vector>

// One grabbed point: a shape's start or end point, or a crossing. Plain data;
// the shape and the crossing are referred to, not owned.
struct TEdgeDraggingInfo {
    bool FDraggingStartPt = false;
    bool FDraggingEndPt = false;
    TIntersection* FIntersection = nullptr;
    TKV_Path* FKVPath = nullptr;
    float FDistance = 0.0f;
};

// Pick radii in canvas pixels.
inline constexpr float kPickRadiusWide = 9.95f;
inline constexpr float kPickRadiusJoints = 11.89f;
inline constexpr float kPickRadiusNarrow = 7.52f;

// What the pick reads besides the document and the point.
struct TPickContext {
    TCanvasView View;
    int ActiveLayer = 0;
    // The palette whose entries' visibility decides whether a shape takes
    // part; absent: every shape counts as visible.
    const TPalletList* Palette = nullptr;
    // The snapped drawing point of a drawing point (the joint filter asks
    // where the click snaps); absent: the point itself.
    std::function<TPointF(TPointF)> SnapPoint;
};

// A shape's line style is shown: its palette entry is visible, or it has
// none, or it carries a leather fill.
bool isShapeStyleVisible(const TPalletList* palette, const TKV_Path& shape);

// The shapes under a drawing point, the top-most (last in the document)
// first. Radius: 9.95 px with aWide, else 11.89 px with aNearestWithJoints,
// else 7.52 px. A shape counts when a line segment of its outline lies within
// the radius; dots and holes by their centre; an ellipse when the point is
// its centre (to 0.01); texts, and free paths with aInsideFreePaths, inside
// their box. Only visible styles on visible layers, the active layer unless
// aAllLayers. With aNearestWithJoints and several hits, only the nearest shape
// stays unless others end at the snapped point. Sets FClickedPathIndex of the
// nearest shape to the outline point that ends its nearest segment.
// Cost: O(n) in the shapes (one cached box test each), plus the outline segments
// of the shapes whose box is within reach.
std::vector<TKV_Path*> getShapesAtPoint(const TShapeList& aDocument, const TPickContext& ctx, bool aWide,
                                        TPointF aPoint, bool aNearestWithJoints, bool aInsideFreePaths,
                                        bool aAllLayers);

// getShapesAtPoint without aInsideFreePaths, or, when that finds nothing,
// with it: the pick of a click that falls back to the inside of free paths.
// Cost: one walk over the shapes, as one getShapesAtPoint.
std::vector<TKV_Path*> getShapesAtPointOrInsideFreePaths(const TShapeList& aDocument, const TPickContext& ctx,
                                                         bool aWide, TPointF aPoint, bool aNearestWithJoints,
                                                         bool aAllLayers);

// The nearest shape ends and crossings within 0.1 mm of the point (ties all
// kept): start and end entries of every shape, crossings with FIntersection.
std::vector<TEdgeDraggingInfo> getEdgesAtPoint(const TShapeList& aDocument, const TIntersections& aIntersections,
                                               TPointF aPoint);

// The control points to highlight near aPoint: of the shape (visible layer,
// visible entry of its own palette index; selected ones left out with
// aSkipSelected) whose control point lies nearest. For a free path or a text
// (aIsTemplate) only that nearest point; otherwise the shape's control
// points thinned out on screen (every even one, the first and the last, and
// any more than 13 px from its predecessor). Empty when no shape qualifies.
std::vector<TPointF> getHoverControlPoints(const TShapeList& aDocument, const TPalletList& aPalette,
                                           const TCanvasView& aView, TPointF aPoint, bool aSkipSelected,
                                           bool& aIsTemplate);

// For a "LINE", "BEZIER" or "ARC": its start point, else its end point,
// within 9.95 px (inclusive) of the canvas point; aPoint receives it.
bool hitShapeEndpoint(const TKV_Path* aShape, const TCanvasView& aView, float x, float y, TPointF& aPoint);

// The first selected, ungrouped "BEZIER" of the document whose handle 1, or
// else handle 2, lies within 7 px of the canvas point.
TBezierEditingInfo findBezierHandleAt(const TShapeList& aDocument, const TCanvasView& aView, float x, float y);
