// The marking tools of the canvas: centre lines across the connection of two
// points, short marks across an outline at a set straight distance from a
// start point, and the measuring ruler's geometry (its end point, angle,
// drawn length and tick marks, and tick marks along a shape). Pure: the
// window gathers its boxes into the arguments and applies the results; the
// local HTTP interface calls the same routines.
#pragma once

#include "model/UKorvel.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "platform/TPathData.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The style of the shapes a tool makes.
struct TMarkingStyle {
    int PalletIndex = 0;
    TAlphaColor Color = 0xFFFFFFFFu;
    float Thickness = 1.0f;
    TStrokeDash Dash = TStrokeDash::Solid;
};

// Where new marking lines go: the document, the active layer, the window's
// intersection upkeep for one shape and its undo snapshot.
struct TMarkingTarget {
    TShapeList* Document = nullptr;
    TMarkingStyle Style;
    int Layer = 0;
    std::function<void(TKV_Path&)> CalcIntersections;
    std::function<void(const QString&)> SaveSnapshot;
};

// ---- Centre lines --------------------------------------------------------------------------

// The midpoints of the centre lines from aP1 to aP2 in aDivisions (at least 1)
// equal parts: the inner division points, and both ends with aWithEnds.
std::vector<TPointF> centerLinePoints(TPointF aP1, TPointF aP2, int aDivisions, bool aWithEnds);

// Adds one "LINE" of length aLength across the connection at every division
// point, each made exactly horizontal or vertical within 0.1 degree of an
// axis, selected per aSelect, with its intersections; then one snapshot
// "L7699" for all of them (none when no line was added). Returns the new
// lines in order.
std::vector<TKV_Path*> addCenterLines(const TMarkingTarget& aTarget, TPointF aP1, TPointF aP2, int aDivisions,
                                      bool aWithEnds, bool aSelect, float aLength);

// ---- Distance marking ----------------------------------------------------------------------

// The ends of the mark across aRefShape at aPoint: its straight segment
// nearest the point turned by 90 degrees, aLength long and centred on the
// point. False when the shape has no straight segment there.
bool distanceMarkEnds(TKV_Path& aRefShape, TPointF aPoint, float aLength, TPointF& aFrom, TPointF& aTo,
                      TPointF& aDirection);

// Makes the mark as a free-angle "LINE" (aligned to an axis within 0.1
// degree), adds it on the target's layer with its intersections; no snapshot,
// no selection. None when the shape has no straight segment at the point.
TKV_Path* createDistanceMark(const TMarkingTarget& aTarget, TKV_Path& aRefShape, TPointF aPoint, float aLength);

// The crossing where the next mark goes: a circle of radius aDistance around
// aStart is intersected with the shapes at the start (aStartShapes) and every
// shape that shares a record with them; of the crossings, the one nearest
// aToward (the first on a tie). False when the circle meets none of them.
// aSkip (the temporary start mark) is never a candidate.
bool findDistanceMarkPoint(const TIntersections& aIntersections, const std::vector<TKV_Path*>& aStartShapes,
                           TPointF aStart, float aDistance, TPointF aToward, TPointF& aPoint, TKV_Path*& aShape,
                           const TKV_Path* aSkip = nullptr);

// ---- Ruler ----------------------------------------------------------------------------------

// The ruler's end: with Shift the snapped point constrained to the dominant
// axis from the start; otherwise the sticky point when there is one, else the
// snapped point.
TPointF rulerEndPoint(TPointF aStart, TPointF aSnapped, bool aShift, bool aStickyExists, TPointF aSticky);
// Direction in degrees: atan2 when d.x is not 0, else 90 downwards and 270 upwards.
float rulerAngle(TPointF aDelta);
// 150 below 150 mm, else the next multiple of 10 above the length.
float rulerDrawnLength(float aLength);
// The tick strokes in millimetres along +x from the origin, upwards (negative
// y): a tick every aGridTick up to aDrawnLength, long (36 px) at multiples of
// aLarge, medium (18 px) at multiples of aSmall, short (9 px) otherwise; the
// pixel lengths are divided by aScaleY (1 below 0.001). An interval of 0 or
// less never matches.
TPathData rulerTickOutline(float aDrawnLength, float aGridTick, int aLarge, int aSmall, float aScaleY);

// Where drawTicksAlongShape puts its ticks: the shape's start, every end of
// its flattened segments at least aSpacing from the last ticked point, and
// its end.
std::vector<TPointF> ticksAlongShapePoints(const TKV_Path& aShape, float aSpacing);
