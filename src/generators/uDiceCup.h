// The dice-cup generator: a leather cup whose side panel rolls into a frustum
// (or a cylinder) sewn along one seam, with a circular bottom sewn in. The
// dialog's settings and the pure part of the "Dice Cup Designer" command:
// the side panel placed right of the drawing and split into line and curve
// shapes, its closing edge, the stitch guide lines offset inside both rims,
// the four corners of the stitch outline, the seam-side guide lines, the
// bottom disc with its stitching circle, and the runs along which the window's
// stitch tool lays the holes.
#pragma once

#include "generators/uGeneratorShapes.h"

#include <array>
#include <memory>
#include <vector>

// The dialog's boxes: lengths in mm, the correction factor in percent.
struct TDiceCupSettings {
    double TopD = 60.0;               // Dt: inner diameter at the top
    double BottomD = 50.0;            // Db: inner diameter at the bottom
    double CupHeight = 90.0;          // h
    double LeatherThickness = 2.0;    // t, of the side
    double OffsetSb = 3.0;            // sb: to the bottom piece's stitching line
    double CompensationFactor = 58.0; // f in percent: where the neutral layer lies in the leather
    double OffsetSd = 3.0;            // sd: to the side panel's lower stitching line
    double OffsetSs = 2.5;            // ss: to the stitching line closing the side seam
    bool StitchTopRim = true;         // "Add stitching at the top of the cup"
    double OffsetSt = 3.0;            // st: to the side panel's upper stitching line

    static TDiceCupSettings Default() { return {}; }
    // Each length within its box's bounds (0.01 .. 10000, the height
    // 0.01 .. 100000); a value that is not a number takes the default.
    TDiceCupSettings validated() const;
    // The neutral diameters Dt + 2 f t and Db + 2 f t (f as a fraction).
    double neutralTopD() const { return TopD + 2.0 * CompensationFactor / 100.0 * LeatherThickness; }
    double neutralBottomD() const { return BottomD + 2.0 * CompensationFactor / 100.0 * LeatherThickness; }
};

// Equal diameters, within max(1e-4, 1e-4 x the smaller magnitude): the side
// panel is a rectangle.
bool isDiceCupCylinder(double topD, double bottomD);

// The side panel's outline before placement: for a cylinder the rectangle h
// by pi Db' whose long sides are straight cubics (x = h first, then x = 0;
// the last short side is left to the closing edge); otherwise the frustum
// sector with the apex at the origin. Raises EFrustumPatternError with the
// frustum's messages for sizes that give no panel.
TPathData buildDiceCupSideOutline(const TDiceCupSettings& settings);

// The move that puts the outline 1.5 Db right of the drawing with its top at y = 0.
TPointF diceCupPlacement(const TRectF& outlineBounds, const TRectF& drawingBounds, double bottomD);

// One run of stitching holes the window lays with its stitch tool's route
// placement, between two corners of the stitch outline and along the line it
// names (never the network's shortest way, which for a wedge wider than about
// 115 degrees runs round by the seam and the other rim).
struct TDiceCupStitchRun {
    enum class TAlong {
        LowerLine,  // the lower stitch line, M1 to M2
        UpperLine,  // the upper stitch line, M3 to M4
        SeamM2M3,   // the seam guide from M2 to M3 (SeamGuides[0])
        SeamM1M4,   // the seam guide from M1 to M4 (SeamGuides[1])
    };
    TPointF From;
    TPointF To;
    TAlong Along = TAlong::LowerLine;
    // Exactly as many holes as the bottom's stitching circle got; otherwise
    // the pitch is adjusted automatically.
    bool MatchBottomCount = false;
};

// Everything the command adds, in the order it adds it; every shape has its id.
struct TDiceCupLayout {
    // The side panel's cut lines: the outer (wider) rim's pieces, the seam
    // edge, the inner (narrower) rim's pieces.
    TGeneratedShapes SidePanel;
    int OuterRimCount = 0;
    int InnerRimCount = 0;
    // From the outer rim's start to the inner rim's end, in the current style.
    std::unique_ptr<TKV_Path> ClosingEdge;
    // Guide style: the inner rim offset by sd and the outer rim by st, into the panel.
    TGeneratedShapes LowerLine;
    TGeneratedShapes UpperLine;
    // The distance markings: marks 1 and 2 at the lower line's start and end
    // measure toward LowerMarkToward, marks 3 and 4 at the upper line's start
    // and end toward UpperMarkToward, each ss from its end. Marks holds their
    // midpoints M1..M4, the corners of the stitch outline; MarksFound is false
    // when a line is too short to carry its mark (then nothing below but the
    // bottom disc is made).
    TPointF LowerMarkToward;
    TPointF UpperMarkToward;
    bool MarksFound = false;
    std::array<TPointF, 4> Marks{};
    // M2-M3 and M1-M4 in the guide style.
    TGeneratedShapes SeamGuides;
    // The bottom: the cut circle of diameter Db (current style) and the
    // stitching circle of Db - 2 sb (guide style; none when that is not above 0),
    // left of and below the closing edge's end, and wholly left of the side
    // panel, so that the pieces can be cut as drawn.
    std::unique_ptr<TKV_Path> BottomCut;
    std::unique_ptr<TKV_Path> BottomStitch;
    // Where the stitch tool is clicked to lay the bottom's holes: the
    // stitching circle's rightmost point.
    TPointF BottomStitchClickPoint;
    // M1-M2 with the bottom's count, M3-M4 when the top rim is stitched, then M2-M3 and M1-M4.
    std::vector<TDiceCupStitchRun> StitchRuns;
};

// The command's pure part for the settings (as validated() makes them), next
// to a drawing whose shapes span drawingBounds ((0, 0, 0, 0) when empty).
// current is the window's line style, guide that of palette entry 3. Raises
// EFrustumPatternError as buildDiceCupSideOutline does.
TDiceCupLayout makeDiceCupLayout(const TDiceCupSettings& settings, const TRectF& drawingBounds,
                                 const TGeneratorStyle& current, const TGeneratorStyle& guide,
                                 const TShapeIdSource& ids);

// The point of the curves (the "BEZIER" shapes, in order) at distance
// `distance` from centre that lies nearest toward; none when the curves do
// not reach that distance. How a distance marking finds its crossing.
bool findDistanceMarkPoint(const std::vector<const TKV_Path*>& curves, TPointF centre, double distance, TPointF toward,
                           TPointF& point);

// The "BEZIER" offset by distance to the side of the direction point, within
// kCurveOffsetToleranceMm of the true offset (the Bezier offset tool's rule):
// one or more new shapes in the style, each with the next id, running on from
// one another.
TGeneratedShapes offsetBezierToward(const TKV_Path& curve, TPointF directionPoint, float distance,
                                    const TGeneratorStyle& style, const TShapeIdSource& ids);
