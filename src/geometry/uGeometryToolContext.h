// What the interactive geometry tools (trim, split, corner rounding, notch,
// mirror) need of the main window, gathered in one value so that their cores
// run without a window: the document and its intersection list, the active
// layer, the view transform (pick radii are screen pixels), the snap of a
// screen point, the visibility of line styles and the mandala routines. Also
// the shape hit test those tools pick with, and what a tool hands back to the
// window (its result, whether to take an undo snapshot, messages to show).
#pragma once

#include "geometry/uIntersectionUpkeep.h"
#include "geometry/uViewTransform.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <QString>

#include <functional>
#include <vector>

// The window's mandala routines the tools call for members of a mandala group
// (FMandalaID above 0). The window binds its own methods; the tools pass the
// piece or shape, never keep it.
struct TMandalaRoutines {
    // Removes every shape of the group with its records. Empty: the editing
    // core's deleteMandalaGroup does.
    std::function<void(int aMandalaID)> deleteMandalaGroup;
    // Rebuilds the other members of aShape's group from aShape.
    std::function<void(TKV_Path& aShape, bool aCalcIntersections)> updateMandalaReplicas;
    // Create the piece (which stays the caller's) once per section as a new
    // group, with the piece's style, without their own undo snapshot and
    // without selecting the copies. Empty: the piece is dropped.
    std::function<void(const TKV_Path& aPiece)> addMandalaLine;
    std::function<void(const TKV_Path& aPiece)> addMandalaArc;
    std::function<void(const TKV_Path& aPiece)> addMandalaBezier;
};

struct TGeometryToolContext {
    TGeometryToolContext(TShapeList& aDocument, TIntersections& aIntersections)
        : Document(aDocument), Intersections(aIntersections) {}

    TShapeList& Document;
    TIntersections& Intersections;
    TIntersectionUpkeepState Upkeep{};
    // The layer new shapes go on and the only layer the tools pick on.
    int ActiveLayer = 0;
    // The window's view transform (FScale, FOffset); pick radii use FScale.X.
    TCanvasView View;
    // The visibility of a shape's line style (its palette entry). Empty: all visible.
    std::function<bool(const TKV_Path&)> IsStyleVisible;
    // The snapped drawing point of a screen point (the window's snap search,
    // Ctrl honoured). Empty: the unsnapped point.
    std::function<TPointF(TPointF aScreenPoint)> SnapScreenPoint;
    TMandalaRoutines Mandala;

    // The snapped drawing point of a screen point, or the view's unsnapped one.
    TPointF screenToRealSnapped(TPointF aScreenPoint) const;
    // Deletes a mandala group through the window's routine or, without one, the editing core's.
    void deleteMandalaGroup(int aMandalaID) const;
};

// What a tool hands back: the Boolean result its window method returns,
// whether the window takes one undo snapshot, and text-table keys of modal
// messages to show in order.
struct TToolOutcome {
    bool Result = false;
    bool TakeSnapshot = false;
    std::vector<QString> MessageKeys;
};

// The pick radii of the hit test, in screen pixels.
inline constexpr float kPickRadiusSmallPx = 7.52f;
inline constexpr float kPickRadiusWidePx = 9.95f;
inline constexpr float kPickRadiusMediumPx = 11.89f;

// The shapes under a drawing point, top-most (last drawn) first: shapes whose
// line style is visible (or that carry a leather fill), on visible layers, on
// the active layer unless aAllLayers. Radius 9.95 px with aWide, else 11.89
// with aNearestWithJoints, else 7.52. A shape counts when a line segment of
// its outline lies nearer than the radius; the nearest shape so far takes
// the index of its nearest segment's end in FClickedPathIndex. Dots and holes
// count by their centre, an ellipse also when its centre is the point (to
// 0.01), texts (and with aInsideFreePaths free paths) anywhere in their box.
// With aNearestWithJoints and two or more hits, only the nearest shape stays,
// with the shapes that have an end at the snapped click point.
// (Stands in for the window's hit test until the editing core has one.)
std::vector<TKV_Path*> pickShapesAtPoint(const TGeometryToolContext& aContext, TPointF aPoint, bool aWide,
                                         bool aNearestWithJoints, bool aInsideFreePaths, bool aAllLayers);

// The records of the list that name the shape (either side), in list order,
// crossings and contacts alike. The list keeps the records.
std::vector<TIntersection*> getIntersectionsOfShape(const TIntersections& aList, const TKV_Path* aShape);

// A "LINE" within 0.5 degrees of an axis (and not on it) becomes exactly
// horizontal (|angle| <= 45) or vertical: the moving end (the start with
// aMoveStart) takes the other end's y or x, and the line is redrawn. True when
// it moved. Intersections are left to the caller.
// (Stands in for the window's alignLineToAxis in its automatic mode.)
bool straightenNearAxisLine(TKV_Path& aLine, bool aMoveStart);

// A circle: an "ELLIPSE" whose width and height differ by 0.01 or less.
bool isCircleShape(const TKV_Path& aShape);
