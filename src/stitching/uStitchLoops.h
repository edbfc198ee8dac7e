// Stitching holes all the way round a closed loop: a circle or ellipse, or the
// shapes of a closed outline. In auto pitch with a corner mode the loop goes
// to the corner placements as one chain; otherwise the loop is walked with
// circles whose radius is the pitch, first counting only to choose a pitch
// that closes the loop evenly (circles choose their hole count directly), then
// once more laying the holes. The stitch tool's loop click and the HTTP
// interface's loop route call it.
#pragma once

#include "stitching/uStitchHoles.h"
#include "stitching/uStitchLookups.h"
#include "stitching/uStitchPaths.h"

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

// Walks one loop; the shapes are not owned. It walks copies of them whose
// outlines lie within kHoleWalkDeviationMm of the true paths (walkPathCopy).
class TLoopWalker {
public:
    TLoopWalker(const TShapeList& aDocument, const std::vector<TKV_Path*>& aLoop);

    // One walk round the loop with pitch aPitch from aStart. aCount gets the
    // number of steps (positions, reused holes included). With a placer the
    // walk lays a hole in tool style at every position where none lies within
    // half a pitch, links them and closes the stitch back to its first hole;
    // without one it only counts. Returns the closing interval (the distance
    // from the start to the last step), or infinity for a pitch that is not a
    // positive number or a walk that passed kMaxStitchPositions steps
    // (tooManySteps then tells).
    float walkLoopPlacingHoles(float aPitch, int& aCount, TPointF aStart, THolePlacer* aPlacer);
    bool tooManySteps() const { return FTooMany; }
    // The centres of the holes that stand at the last walk's steps (laid or
    // reused), in walk order; empty after a walk that only counted.
    const std::vector<TPointF>& holeCentres() const { return FHoleCentres; }

private:
    // aC lies between two consecutive walked points (all three distances
    // rounded to 0.01), not counting the last pair once there are three
    // points; or aC is the last walked point (the walk did not move).
    bool isBetweenWalkedSteps(TPointF aC) const;
    void addWalkedStep(TPointF p);

    std::vector<std::unique_ptr<TKV_Path>> FPaths;
    TShapeLookup FLookup;
    TCircleProbe FCircle;
    std::vector<TPointF> FWalked;
    std::vector<TPointF> FHoleCentres;
    // Consecutive pairs of walked points: the short ones filed by the cell of
    // their first point, the long ones apart.
    struct Pair {
        TPointF A, B;
        float Len;
    };
    float FPairCell = 1.0f;
    float FShortPair = 1.0f;
    std::unordered_map<std::int64_t, std::vector<Pair>> FShortPairs;
    std::vector<Pair> FLongPairs;
    bool FTooMany = false;
};

// The loop placement (placeHolesAlongChain): the placement's Count is the
// number of positions of the final walk (or of the corner placement) and
// Pitch the spacing to report: the mean distance between the holes round the
// loop, as laid. Undo and labels belong to the caller.
THolePlacement computeHolesAlongChain(const TShapeList& aDocument, const std::vector<TKV_Path*>& aLoop,
                                      TPointF aStart, const TStitchSettings& aSettings,
                                      const TStitchContext& aContext, const TStitchLinks& aLinks);
