// Box stitch helpers: a panel's edge and a gusset strip's edge need matching
// holes. Projection lays, for every hole on the selected outlines that carry
// holes, a hole straight across on the selected outlines that carry none.
// Unrolling lays an outline (or its closed loop) with its holes out straight
// as a strip below the drawing, optionally stretched or shrunk for leather
// stretch, so the gusset's straight edge gets holes matching one for one.
#pragma once

#include "stitching/uStitchHoles.h"

#include <vector>

// Colours that mark the two ends of an unrolled strip and their source holes.
inline constexpr TAlphaColor kStripFirstHoleColor = 0xFF90EE90u;  // light green
inline constexpr TAlphaColor kStripLastHoleColor = 0xFFFF0000u;   // red

// Of all start and end points of the shapes, the one nearest to aPoint: per
// shape the end point wins a tie with the start point, across shapes the
// first shape of the smallest distance. aPoint itself for an empty list.
TPointF nearestEndPoint(const std::vector<TKV_Path*>& aShapes, TPointF aPoint);

// Projection ("Project stitching holes on the selected line(s)"). aSelection:
// the selected shapes without dots and holes. Holes lie across from their
// source holes within aSearchDistance to each side, turned along the target;
// they have no stitch links. aHoleStyle: entry 36 with the stitching-hole
// colour and the current dash and thickness. Without an outline free of
// holes nothing is projected. Count holds the number of holes found on the
// selection (for the "SelectedHoles" label). Only scratch fields change in
// the document: FTemp_HasStichingHole of the selection (the outlines that
// carry holes) and, of each source hole, FTemp_vector (its outline's direction).
THolePlacement computeBoxStitchProjection(const TShapeList& aDocument, const std::vector<TKV_Path*>& aSelection,
                                          float aSearchDistance, const TStitchHoleStyle& aHoleStyle,
                                          const TStitchContext& aContext);

// One hole of an unrolled strip: its position along the outline and its source.
struct TBoxStripHole {
    float S = 0.0f;
    TKV_Path* Source = nullptr;   // a hole of the document
    float Rotation = 0.0f;        // of a run toward +x from the origin to (S, 0)
};

// The outline walked for a strip: its length and the holes met on it.
struct TBoxStitchStrip {
    bool HasSelection = false;    // false: the command stops before its dialog
    float Total = 0.0f;           // the outline's length: the dialog's starting target length
    std::vector<TBoxStripHole> Holes;
    std::vector<TKV_Path*> Matched;   // source holes in the order they were met
};

// The first step of "Stretch selected curves to linear shape": the closed loop
// of the first selected shape (else the selection) walked from the shape
// nearest to aMousePoint (a closed loop starting with an ellipse starts
// there), shape after shape by the nearest ends.
TBoxStitchStrip planBoxStitchStrip(const TShapeList& aDocument, const std::vector<TKV_Path*>& aSelection,
                                   TPointF aMousePoint);

// The stretch compensation chosen in its dialog.
enum class TStripCompensation { None, TargetLength, Ratio };
// The factor: the target length over the outline's length, 1 + rate / 100, or
// 1; also 1 for a target length against an outline without length.
float boxStitchStripFactor(TStripCompensation aMode, float aTargetLengthMm, float aRatePercent, float aTotal);

// The second step, after the dialog's OK: the strip line (aLineStyle, from the
// drawing's left edge, 10 mm below its lowest point, aTotal x aFactor long) and
// the strip holes (aHoleStyle, turned as the last strip hole), all selected,
// with the ends coloured and the first and last source holes coloured alike.
// The window deselects every shape first (DeselectAllFirst). Nothing for an
// empty strip.
THolePlacement buildBoxStitchStrip(const TShapeList& aDocument, const TBoxStitchStrip& aStrip, float aFactor,
                                   const TStitchHoleStyle& aHoleStyle, const TStitchHoleStyle& aLineStyle,
                                   const TStitchContext& aContext);
