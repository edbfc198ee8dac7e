// Holes at corners and junctions: an ordered chain of lines, arcs and Bezier
// curves is stitched either run by run between its corners (junctions sharper
// than a threshold), with arcs that take exactly two holes acting as pivots
// between runs (smart-corner mode), or shape by shape so that a hole falls on
// every junction (all-junctions mode). The route and loop placements and the
// HTTP interface's along-path route hand their chains here in auto-pitch mode.
// Shapes are measured and walked along outlines within kHoleWalkDeviationMm
// of their true paths (walkPathCopy), so the holes lie on them.
#pragma once

#include "stitching/uStitchHoles.h"

#include <optional>
#include <vector>

// What one corner placement did.
struct TCornerPlacementResult {
    // Positions placed: new holes, reused holes and counted-only positions alike.
    int Count = 0;
    // Where they lie, in order: a new hole's centre, a reused hole's centre,
    // the point of a counted-only position.
    std::vector<TPointF> Positions;
    TStitchError Error = TStitchError::None;
};

// Smart-corner mode: runs between the junctions whose angle is below
// aThreshold degrees, each spaced evenly; holes in tool style through aPlacer.
TCornerPlacementResult placeHolesBetweenCorners(THolePlacer& aPlacer, float aPitch, float aThreshold,
                                                const std::vector<TKV_Path*>& aChain, bool aClosed,
                                                bool aCountingOnly);

// All-junctions mode: every shape spaced evenly on its own.
TCornerPlacementResult placeHolesPerShape(THolePlacer& aPlacer, float aPitch, const std::vector<TKV_Path*>& aChain,
                                          bool aClosed, bool aCountingOnly);

// The pitch at which a corner placement (smart corners when aSmartCorner, else
// all junctions) makes exactly aWanted positions along the chain, searched from
// aStartPitch: the count falls run by run as the pitch grows, so the pitches
// that give one count form an interval, found by bisection; every pitch of it
// places the same positions. None when the count jumps over aWanted (two runs
// change at one pitch) or cannot reach it (fewer than one position per run).
// Cost: about 100 counting placements.
std::optional<float> cornerPitchForCount(THolePlacer& aPlacer, bool aSmartCorner, float aThreshold,
                                         const std::vector<TKV_Path*>& aChain, bool aClosed, int aWanted,
                                         float aStartPitch);

// ---- Pieces of the two modes, for their callers and tests ---------------------------

// Hole count of an arc: aLength / aPitch rounded (halves to even), at least 1;
// an odd count becomes the even neighbour whose spacing lies nearer the pitch
// (the larger on a tie), and never less than 2.
int evenArcHoleCount(float aLength, float aPitch);

// Unit direction at a shape's start or end from its parameters: a LINE's
// start-to-end, a BEZIER's handle lines (falling back along the control
// points), an ARC's tangent in its sweep direction; (0, 0) for other types or
// a direction of 1e-9 or less.
TPointF chainEndDirection(const TKV_Path& aShape, bool aAtEnd);

// Angle at the junction of a and b in degrees: 180 straight on, 90 a right
// angle; 180 when either direction is (0, 0).
float junctionAngle(const TKV_Path& a, const TKV_Path& b);
