// Selecting by area and by connection: the rubber band (what lies wholly
// inside a rectangle, or, for linked stitching holes while the thread is
// shown, whose thread crosses it) and the walk along the outline connected
// to a line. Pure: the main window deselects, converts the band's corners
// and shows the results.
#pragma once

#include "settings/UKV_Pallet.h"
#include "model/UKorvel_document.h"

#include <vector>

// What the band reads besides the rectangle.
struct TRangeSelectOptions {
    bool Shift = false;                // holes only
    bool Alt = false;                  // every visible layer, every style
    bool ThreadMode = false;           // holes count by their thread (stitch pattern or leather simulator shown)
    bool LeatherSimulatorOn = false;   // holes count as visible whatever their style
    int ActiveLayer = 0;
    const TPalletList* Palette = nullptr;
};

// Selects the shapes of the rubber band aRect (drawing millimetres, any
// corner order) and returns every shape that is selected afterwards among
// those inside, in document order. Nothing is deselected here.
std::vector<TKV_Path*> selectInRect(const TShapeList& aDocument, const TRectF& aRect,
                                    const TRangeSelectOptions& aOptions);

// (B - A) × (C - A) turns counter-clockwise on screen axes: strictly positive.
bool isCounterClockwise(TPointF A, TPointF B, TPointF C);
// The segments A-B and C-D cross properly; touching and collinear
// configurations do not count.
bool segmentsCross(TPointF A, TPointF B, TPointF C, TPointF D);
// An end point lies in aRect (left and top closed, right and bottom open), or
// the segment crosses one of its sides (top, right, bottom, left).
bool segmentTouchesRect(const TRectF& aRect, TPointF A, TPointF B);
// The thread from a stitching hole to its next (else previous) hole touches
// aRect; false for other shapes and for unlinked holes.
bool holeThreadInRect(const TShapeList& aDocument, const TKV_Path& aHole, const TRectF& aRect);

// Selects the outline connected to aSeed: from each open end, the lines,
// arcs and Bezier curves with an end within 0.1 mm, on the seed's layer
// (every layer with aAllLayers), in the seed's visible line style, not yet
// visited; without aAllBranches one shape per junction. The seed itself is
// not selected here. True when any shape was selected.
bool selectConnectedChain(const TShapeList& aDocument, TKV_Path& aSeed, bool aAllBranches, bool aAllLayers,
                          const TPalletList& aPalette);
