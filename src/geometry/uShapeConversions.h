// Conversions between parametric shapes and free paths: shapes chained end
// to end into one free path ("OTHER"), outlines combined side by side into
// one, a path split back into line and Bezier shapes, an elliptic arc
// approximated by cubic Bezier shapes, a free path copied into every mandala
// section, and the centre of a list of shapes. Template objects, the leather
// simulator's fill regions, the parts repository, SVG import, loading and the
// generators use them. New shapes come in the line style the caller gives
// (the window's current style, or the style of the shape they replace) and
// are not added to any document unless a routine says so.
#pragma once

#include "model/UKorvel.h"

#include <memory>
#include <string>
#include <vector>

class TShapeList;

// The style a new shape is made in: palette entry, colour, thickness, dash.
struct TShapeStyle {
    int PalletIndex = 0;
    TAlphaColor Color = 0xFFFFFFFFu;
    float Thickness = 2.0f;
    TStrokeDash Dash = TStrokeDash::Solid;
};

// New "BEZIER" shapes, not in any document, approximating the elliptic arc
// P(t) = C + cos t (axisPoint1 - C) + sin t (axisPoint2 - C) from t =
// startParam over sweep (radians; negative runs the other way, beyond a full
// turn is cut to one). One cubic per quarter turn or less (a sweep within
// 0.001 of a full turn gives four), handles 4/3 tan(s/4) of the frame for a
// piece of s radians. A zero or non-finite sweep gives nothing. Each shape
// gets the style and the next id of idSource, or id -1 without one (for a
// caller that hands out ids later).
std::vector<std::unique_ptr<TKV_Path>> ellipseArcToBeziers(TPointF aCenter, TPointF aAxisPoint1, TPointF aAxisPoint2,
                                                           float aStartParam, float aSweep, const TShapeStyle& style,
                                                           TShapeList* idSource);

// ---- Shapes to path text ------------------------------------------------------------
//
// Path text elements hold numbers with four decimals ("M10.0000,-2.5000 "), a
// blank after every element but the close of a chain ("z"); a full circle
// ends with "z ". Path strings are joined with one blank.

// The path text of one shape. "BEZIER": a move (unless aContinue) and one
// cubic. "ARC": a copy cut into pieces of at most 90 degrees, one cubic each,
// the first after a move (unless aContinue); the arc itself is untouched. A
// circle (an "ELLIPSE" whose width and height differ by 0.01 or less): a move
// to its leftmost point (unless aContinue), four quarter cubics and "z ".
// "LINE": a move (unless aContinue) and a line. Anything else: the text of its
// own outline, whatever aContinue says.
std::string shapeToPathText(const TKV_Path& aShape, bool aContinue);

// Equal colour, thickness and dash.
bool isSameStrokeStyle(const TKV_Path& a, const TKV_Path& b);

// The first piece of the chain aShape belongs to, walking backwards through
// group: a line, arc or Bezier of aShape's stroke style, not yet visited,
// with an end closer than 0.2 to the current start; each one found is turned
// (in place) to end there and joins visited. A shape of another type is its
// own start.
TKV_Path* findChainStart(TKV_Path* aShape, const std::vector<TKV_Path*>& group, std::vector<TKV_Path*>& visited);
// The first line, arc or Bezier of group other than aShape with an end closer
// than 0.2 to aShape's end, turned (in place) to start there; none for a shape
// of another type. No style condition.
TKV_Path* findNextInChain(const TKV_Path* aShape, const std::vector<TKV_Path*>& group);

// The path text that convertShapesToPath gives its shape: the shapes grouped
// by group id (the document's group ids in order of first appearance, the
// ungrouped last), each group written chain by chain; pieces that meet within
// 0.2 are chained into one subpath (turned in place where needed) and a chain
// whose end comes back within 0.2 of its start is closed. Free paths and
// dimension lines are skipped. On return aShapes holds exactly the shapes
// written, in writing order. Empty when nothing was written.
std::string convertShapesToPathText(std::vector<TKV_Path*>& aShapes, const TShapeList& document);
// That text as a new free path ("OTHER") in the style with the document's
// next id, leading moves to the origin dropped, its start, end and centre
// taken from its outline. None when no text arose. Not added to the document.
std::unique_ptr<TKV_Path> convertShapesToPath(std::vector<TKV_Path*>& aShapes, TShapeList& document,
                                              const TShapeStyle& style);

// Each shape's outline as subpaths of its own, without chaining: a Bezier one
// move-and-cubic string, an arc one per piece of at most 90 degrees, a circle
// four quarters without a close, anything else its outline's text.
std::string combineShapesToPathText(const std::vector<TKV_Path*>& aShapes);
// That text as a new free path in the style (id from idSource, or -1),
// leading moves to the origin dropped; with aMoveToOrigin moved so that its
// box starts at (0, 0). The given shapes are untouched. None when the text is
// empty.
std::unique_ptr<TKV_Path> combineShapesToPath(const std::vector<TKV_Path*>& aShapes, const TShapeStyle& style,
                                              TShapeList* idSource, bool aMoveToOrigin = true);

// ---- Path to shapes --------------------------------------------------------------------

// Appends one "LINE" per line and one "BEZIER" per cubic of the path, in
// order, every point multiplied by aScale, each in the style with the next id
// of idSource (or -1) and FGroupID = aGroupID. A move sets the current point
// (and starts a new run). A close adds nothing and leaves the current point
// where it is; with aCloseRuns (SVG import) a close whose run does not already
// end at its start adds the "LINE" back to it and returns there, so closed
// outlines stay closed. A cubic without its two further points ends the walk.
void pathDataToShapes(const TPathData& aPathData, std::vector<std::unique_ptr<TKV_Path>>& aList, int aGroupID,
                      float aScale, const TShapeStyle& style, TShapeList* idSource, bool aCloseRuns = false);

// ---- Mandala copies and centres --------------------------------------------------------

// The mandala as the window holds it when a free path is replicated: the
// section count (the box's value rounded), the section the path's centre lies
// in, the mandala centre and the rotation box's value.
struct TMandalaPlacement {
    int NumSections = 1;
    int Section = 0;
    TPointF Center;
    float Rotation = 0.0f;
};

// One copy of the free path per section, added to the document on
// activeLayer: a new id and GUID each, one new mandala id for all, the section
// data, the outline turned by (i - section) sections about the path's centre
// and moved to the section's place. The copy that lands where the path lies
// is selected unless aNoSelect; the others are not. aShape itself is not
// added. Returns the copies in section order (the window shows each one's
// information, repaints and takes the undo step).
std::vector<TKV_Path*> replicatePathForMandala(TKV_Path& aShape, TShapeList& document,
                                               const TMandalaPlacement& mandala, int activeLayer, bool aNoSelect);

// Centre of calcBoundaryOfShapes.
TPointF calcCenterOfShapes(const std::vector<TKV_Path*>& aShapes);
