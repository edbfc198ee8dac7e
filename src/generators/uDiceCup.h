// The dice-cup generator: a leather cup whose side panel rolls into a frustum
// (or a cylinder) sewn along one seam, with a circular bottom sewn in. The
// dialog's settings and the pure part of the "Dice Cup Designer" command:
// the side panel placed right of the drawing and split into line and curve
// shapes, its closing edge, the stitch guide lines inside both rims (the lower
// one on the rim sewn to the bottom, whichever end is wider), the four corners
// of the stitch outline, the seam-side guide lines, the bottom disc with its
// stitching circle beside the panel, and the runs along which the window's
// stitch tool lays the holes; or why the settings make no cup.
#pragma once

#include "generators/uGeneratorShapes.h"

#include <QString>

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

// Why the settings make no cup; each has its text in the text table (diceCupProblemKey).
enum class TDiceCupProblem {
    None,
    NeutralDiameter,   // Dt + 2 f t or Db + 2 f t not above 0 (a negative correction factor)
    BottomStitchLine,  // Db - 2 sb not above 0
    SideStitchLines,   // sd + st not below the side's length along its seam
    SeamMarks,         // ss from the ends does not fit on a stitching line of the rims
};
QString diceCupProblemKey(TDiceCupProblem problem);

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
// With a Problem nothing is made.
struct TDiceCupLayout {
    TDiceCupProblem Problem = TDiceCupProblem::None;
    // The side's length along its seam (the slant height; h for a cylinder),
    // mm: what sd + st must stay below.
    double SeamLength = 0.0;
    // The side panel's cut lines: the outer (wider) rim's pieces, the seam
    // edge, the inner (narrower) rim's pieces.
    TGeneratedShapes SidePanel;
    int OuterRimCount = 0;
    int InnerRimCount = 0;
    // The bottom rim (of diameter Db) is the outer arc: a cup wider at the bottom.
    bool BottomRimIsOuter = false;
    // From the outer rim's start to the inner rim's end, in the current style.
    std::unique_ptr<TKV_Path> ClosingEdge;
    // Guide style, into the panel: the lower line sd from the bottom rim (the
    // seam sewn to the bottom disc) and the upper line st from the top rim,
    // each in the direction of its rim and split as it is: the arcs about
    // the apex at those distances, the rims' exact offsets (for a cylinder
    // the straight sides moved inward).
    TGeneratedShapes LowerLine;
    TGeneratedShapes UpperLine;
    // The distance markings: marks 1 and 2 ss from the lower line's start and
    // end, marks 3 and 4 ss from the upper line's start and end, each the
    // first point of its line that far from the end, going along the line.
    // Marks holds their midpoints M1..M4, the corners of the stitch outline,
    // MarkPiece the index of the piece of its line each lies on.
    std::array<TPointF, 4> Marks{};
    std::array<int, 4> MarkPiece{};
    // M2-M3 and M1-M4 in the guide style.
    TGeneratedShapes SeamGuides;
    // The bottom: the cut circle of diameter Db (current style) and the
    // stitching circle of Db - 2 sb (guide style), left of and below the
    // closing edge's end; below the side panel instead when there it would
    // come nearer the panel than the holes allow, or into the drawing.
    std::unique_ptr<TKV_Path> BottomCut;
    std::unique_ptr<TKV_Path> BottomStitch;
    // M1-M2 with the bottom's count, M3-M4 when the top rim is stitched, then M2-M3 and M1-M4.
    std::vector<TDiceCupStitchRun> StitchRuns;
};

// The command's pure part for the settings (as validated() makes them), next
// to a drawing whose shapes span drawingBounds ((0, 0, 0, 0) when empty).
// current is the window's line style, guide that of palette entry 3; ids is
// asked for the shapes' ids only when the cup is made.
// holePitch is the stitching pitch (mm): the bottom keeps far enough from the
// side panel that its holes never come within a pitch of the panel's
// stitching lines, where the stitch tool would take them for holes of its own.
// The panel is computed in double precision about its apex and only then
// placed and stored, so that sectors of huge radius (nearly straight sides)
// and of nearly a full turn keep their shape.
TDiceCupLayout makeDiceCupLayout(const TDiceCupSettings& settings, const TRectF& drawingBounds,
                                 const TGeneratorStyle& current, const TGeneratorStyle& guide,
                                 const TShapeIdSource& ids, double holePitch = 0.0);

// The least distance between the two seam-side guides M2-M3 and M1-M4 (mm).
// On a side of nearly a full turn the two sides of the seam lie close
// together in the flat pattern; holes nearer than half a pitch there are
// taken by the stitch tool for one.
double diceCupSeamSidesGap(const std::array<TPointF, 4>& marks);

// The first point of a run of curves (the "BEZIER" and "LINE" shapes, each
// ending where the next starts) at straight distance `distance` from the
// run's start (fromStart) or end, going along the run from that end: where a
// distance marking from the end crosses the line first. piece is the index of
// the shape it lies on, t its parameter there. False when the run never gets
// that far from the end.
bool findMarkAlongRun(const std::vector<const TKV_Path*>& run, bool fromStart, double distance, TPointF& point,
                      int& piece, double& t);
