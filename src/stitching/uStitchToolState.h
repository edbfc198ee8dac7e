// The stitch tool's state as the main window keeps it, in two parts: what
// stays from one stitch to the next (the last hole, the links, the mode
// flags) and what a started stitch builds up (the count, the iron's reach,
// the network the route walks). Choosing a tool, Escape and undo drop the
// started stitch by assigning its part afresh.
#pragma once

#include "model/UKorvel_intersections.h"
#include "platform/TPointF.h"
#include "stitching/uStitchHoles.h"

#include <memory>

class TVertexNetwork;

// Kept across resets of a started stitch.
struct TStitchToolPersistent {
    // The stitch tool is the chosen tool.
    bool FIsStitchTool = false;
    TPointF FStitchRealOrigin{0.0f, 0.0f};
    TPointF FStitchRealLastPos{0.0f, 0.0f};
    bool FSkipFirstStitch = false;
    int FNextHoleCnt = 0;
    // FLastStitch and FSkippedStartStitch, by id.
    TStitchLinks FStitchLinks;
    // The canvas's snap result and Shift at the last mouse event over the canvas.
    bool FStitchStickyExists = false;
    TPointF FStitchStickyPoint{0.0f, 0.0f};
    bool FStitchShiftHeld = false;
    // A click made by a command at an exact drawing point (stitchBetweenPoints):
    // the point is not drawn to a crossing within 10 pixels, which would make
    // the result depend on the zoom.
    bool FStitchClickExact = false;
    // Clicks link stitching holes in order (the click-linking mode).
    bool FSelectNextStitchingHoleMode = false;
    bool FIsInvertedStitchMode = false;
    // The stitching run's crossing list was reported as too long (once per run).
    bool FStitchListReported = false;
};

// A started stitch; empty when none is under way. Its special members are
// defined where TVertexNetwork is complete, so `= {}` works in any unit.
struct TStitchToolTransient {
    int FStitchingCount = 0;
    // The reach crossings (points only; the records name no shapes).
    TIntersections FStitchIntersections;
    std::unique_ptr<TVertexNetwork> FVertexNetwork;

    TStitchToolTransient();
    ~TStitchToolTransient();
    TStitchToolTransient(const TStitchToolTransient&) = delete;
    // Takes the other's stitch over; the other is left empty.
    TStitchToolTransient& operator=(TStitchToolTransient&& aOther);
};

// The whole tool; `transient() = {}` abandons a started stitch.
struct TStitchToolState : TStitchToolPersistent, TStitchToolTransient {
    TStitchToolTransient& transient() { return *this; }
};
