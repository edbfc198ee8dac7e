// What the pattern generators share: the line style and the id source their
// new shapes are made with, and the few shape operations every generator
// needs before the main window adds the shapes to the document (a line in a
// style, moving, turning, and splitting an outline into line and curve shapes).
// The generators return the shapes; the window adds them and takes the undo
// snapshot.
#pragma once

#include "model/UKorvel.h"

#include <functional>
#include <memory>
#include <vector>

class TDrawPallet;
class TShapeList;

// Hands out ids for new shapes and groups, one per call; the window passes the
// document's getNextID.
using TShapeIdSource = std::function<int()>;

// The id source of a document: its getNextID. The document must outlive it.
TShapeIdSource documentIdSource(TShapeList& document);

// New shapes of a generator, in the order the window adds them.
using TGeneratedShapes = std::vector<std::unique_ptr<TKV_Path>>;

// The line style of new shapes: palette index, colour, thickness and dash.
struct TGeneratorStyle {
    int PalletIndex = -1;
    TAlphaColor Color = TAlphaColors::Black;
    float Thickness = 1.0f;
    TStrokeDash Dash = TStrokeDash::Solid;

    // A palette entry's style: its index, its colour for the current
    // background, its thickness and dash.
    static TGeneratorStyle fromPallet(const TDrawPallet& entry, int index);
};

// A new shape of type "OTHER" with the style and id and no outline.
std::unique_ptr<TKV_Path> newStyledShape(const TGeneratorStyle& style, int id);
// A new "LINE" from a to b.
std::unique_ptr<TKV_Path> newLineShape(const TGeneratorStyle& style, int id, TPointF a, TPointF b);

// Moves a shape by v: its outline and every stored point (start, end, centre,
// handles); angles, radii and sizes stay. Exact for every type, so the outline
// need not be rebuilt.
void moveGeneratedShape(TKV_Path& shape, TPointF v);

// Turns a "LINE", "BEZIER" or "ARC" about centre by degrees (positive turns
// from +x toward +y) and rebuilds its outline from the turned points; the
// points are turned in double precision. Other types stay as they are.
void rotateShapeAbout(TKV_Path& shape, TPointF centre, float degrees);

// One "LINE" per line segment and one "BEZIER" per cubic of the path, in path
// order, every point multiplied by factor, each with a new id from ids and
// FGroupID = groupId. A move sets the current point; a close adds no shape.
TGeneratedShapes outlineToShapes(const TPathData& path, const TGeneratorStyle& style, const TShapeIdSource& ids,
                                 int groupId, float factor = 1.0f);

// Appends cubic pieces of at most 90 degrees of the circular arc about centre
// with the radius, from startDeg sweeping sweepDeg (degrees from +x toward
// +y), beginning with a move to the arc's start. Handles at
// r * 4/3 * tan(piece / 4) along the tangents. Nothing for a zero sweep.
void appendArcAsCubics(TPathData& path, TPointF centre, double radius, double startDeg, double sweepDeg);
