// The stitch tool's own geometry: one iron step (the holes one press of the
// pricking iron makes toward the clicked point, computed by the same routine
// for the preview and for the click), the reach of the next step (the circle
// of the iron's length around the last hole and where it crosses the
// drawing), the test for a shape end or crossing under the first click, and
// the drawing of the preview. The main window's stitch tool methods gather
// their fields into these and apply the result.
#pragma once

#include "geometry/UPathConnection.h"
#include "canvas/uCanvasView.h"
#include "stitching/uStitchHoles.h"

#include <vector>

class QPainter;

// One iron step as the tool sees it.
struct TIronStepInput {
    TPointF LastPos;          // FStitchRealLastPos: the step starts here
    TPointF Target;           // the clicked (or the mouse's) drawing point: the direction
    int Count = 2;            // FStitchingCount of this step: 2 on the second click, 3, ... later
    int NumOfBlades = 1;      // FSelectedNumOfBlades
    int NextHoleCnt = 0;      // FNextHoleCnt: positions 0 ... this many pitches from LastPos
    float IronPitch = 4.0f;   // the iron's own pitch: the step's spacing
    bool Shift = false;       // Shift at the last mouse event: the first position is left out
    bool SkipFirst = false;   // FSkipFirstStitch after the click cleared it where it must
};

// Where the step's holes go: the direction, the holes' rotation and the
// positions of the index range that lie within the reach.
struct TIronStepPlan {
    TPointF Direction;
    float Angle = 0.0f;
    std::vector<TPointF> Positions;
};
TIronStepPlan planIronStep(const TIronStepInput& aInput);

// FSkipFirstStitch as the step of aCount sees it: it stays only on the second
// click of a one-blade iron.
bool skipFirstForStep(bool aSkipFirst, int aNumOfBlades, int aCount);

// The step laid: holes in tool style at the plan's positions, except where a
// hole of the active layer lies within aPitch / 2 (that position is left
// alone); each kept hole is linked (within 1.8 aPitch) and becomes the last
// stitch. LastPos is the centre of the last hole kept (unchanged when none).
struct TIronStepResult {
    THolePlacement Placement;
    TPointF LastPos;
    bool Laid = false;
};
TIronStepResult computeIronStep(const TShapeList& aDocument, const TIronStepInput& aInput, float aPitch,
                                const TStitchContext& aContext, const TStitchLinks& aLinks);

// FNextHoleCnt: the blade count, one less when it is 2 or more and either the
// stitch has just started (count 1) or "Reduce 1 Blade" is checked.
int nextHoleCount(int aNumOfBlades, int aStitchingCount, bool aReduceOneBlade);

// The reach crossings: where the circle of aRadius around aCentre crosses
// the document's shapes, as the intersection upkeep finds them. The records
// keep only their points (the circle is gone when this returns).
void computeIronReach(const TShapeList& aDocument, TPointF aCentre, float aRadius, TIntersections& aTarget);

// aPoint is one of the reach crossings (both coordinates rounded to 0.01).
bool isReachCrossingPoint(const TIntersections& aReach, TPointF aPoint);

// A shape's start or end point, or a crossing of the list, lies within 0.1 mm
// of aPoint: the first click of a stitch starts there.
bool hasEdgeAtPoint(const TShapeList& aDocument, const TIntersections& aIntersections, TPointF aPoint);

// ---- Preview ------------------------------------------------------------------------------

// The route to aVertex drawn in canvas pixels: each arriving joint's cut
// copy, back to the start, in aColor and aWidth pixels.
void drawRoutePreview(QPainter& aCanvas, const TCanvasView& aView, const TRouteVertex* aVertex, TAlphaColor aColor,
                      float aWidth);

// The reach circle ($FFADFF2F, 0.8 pixels) around aCentre and, at every
// position of the plan, a temporary hole (never added): a dot of 3 pixels'
// radius in aFillColor at opacity 0.6 and its outline in the hole's colour
// and dash, 1.5 pixels wide, at opacity 0.7.
void drawIronStepPreview(QPainter& aCanvas, const TCanvasView& aView, TPointF aCentre, float aReachRadius,
                         const TIronStepPlan& aPlan, const TStitchContext& aContext, TAlphaColor aFillColor);
