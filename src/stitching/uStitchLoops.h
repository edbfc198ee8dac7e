// Stitching holes all the way round a closed loop: a circle or ellipse, or the
// shapes of a closed outline. In auto pitch with a corner mode the loop goes
// to the corner placements as one chain; otherwise the loop is walked with
// circles whose radius is the pitch, first counting only to choose a pitch
// that closes the loop evenly (circles choose their hole count directly), then
// once more laying the holes. The stitch tool's loop click and the HTTP
// interface's loop route call it.
#pragma once

#include "stitching/uStitchHoles.h"
#include "stitching/uStitchPaths.h"

#include <limits>
#include <vector>

// The loop a first click of the stitch tool on a shape's body stitches: an
// "ELLIPSE" alone, starting at the first point of its outline; a "LINE",
// "BEZIER" or "ARC" with the rest of its closed loop, starting at its start
// point. Empty Shapes when the shape is of another type or in no closed loop.
struct TLoopStitchRequest {
    std::vector<TKV_Path*> Shapes;
    TPointF StartPoint;
};
TLoopStitchRequest loopStitchRequestForShape(const TShapeList& aDocument, TKV_Path& aShape);

// Walks one loop; the shapes are not owned. The loop is one closed path
// (TWalkPath over the walk outlines of its shapes, within kHoleWalkDeviationMm
// of the true paths), started at the walk's start point and run the way the
// first step chooses; each step goes to the first point ahead along the loop
// that lies one pitch away in a straight line, so the walk follows the line
// however near other stretches of the loop pass.
class TLoopWalker {
public:
    TLoopWalker(const TShapeList& aDocument, const std::vector<TKV_Path*>& aLoop);

    // One walk round the loop with pitch aPitch from aStart. aCount gets the
    // number of steps (positions, reused holes included, and the closing step
    // that lands within half a pitch of the start). The first step goes the
    // way whose point turns furthest from the direction of the drawing's
    // origin. With a placer the walk lays a hole in tool style at every
    // position where none lies within half a pitch, links them and closes the
    // stitch back to its first hole; without one it only counts. Returns the
    // closing interval (the distance from the start to the last step), or
    // infinity for a pitch that is not a positive number or a walk that passed
    // kMaxStitchPositions steps (tooManySteps then tells).
    float walkLoopPlacingHoles(float aPitch, int& aCount, TPointF aStart, THolePlacer* aPlacer);
    // The pitch at which aIntervals steps go exactly once round the loop from
    // aStart, the last one landing on the start (TPitchFit); aFirstPitch
    // chooses the way round when this start is new. Cost: about 50 walks of
    // aIntervals steps.
    TPitchFit fitIntervals(int aIntervals, TPointF aStart, double aFirstPitch);
    bool tooManySteps() const { return FTooMany; }
    // The centres of the holes that stand at the last walk's steps (laid or
    // reused, the closing step's first hole again), in walk order; empty after
    // a walk that only counted.
    const std::vector<TPointF>& holeCentres() const { return FHoleCentres; }
    // Distinct holes of the last walk: its steps less a closing step.
    int lastWalkHoles() const { return FLastHoles; }

private:
    // The loop from aStart, run the way the first step at aPitch chooses.
    const TWalkPath& pathFrom(TPointF aStart, double aPitch);
    // Positions of steps of chord aPitch from the start, at most aMaxSteps,
    // not past the loop's end (the start again).
    int countSteps(const TWalkPath& path, double aPitch, int aMaxSteps, TVec2D* aLast) const;

    TWalkPath FLoop;
    TWalkPath FPath;
    TPointF FPathStart{std::numeric_limits<float>::quiet_NaN(), 0.0f};
    std::vector<TPointF> FHoleCentres;
    int FLastHoles = 0;
    bool FTooMany = false;
};

// The loop placement (placeHolesAlongChain): the placement's Count is the
// number of positions of the final walk (or of the corner placement) and
// Pitch the spacing to report: the mean distance between the holes round the
// loop, as laid. Undo and labels belong to the caller.
THolePlacement computeHolesAlongChain(const TShapeList& aDocument, const std::vector<TKV_Path*>& aLoop,
                                      TPointF aStart, const TStitchSettings& aSettings,
                                      const TStitchContext& aContext, const TStitchLinks& aLinks);
