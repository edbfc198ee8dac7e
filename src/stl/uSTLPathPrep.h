// Path preparation for the 3-D template export: the selected shapes, drawn as
// separate lines, arcs and Bezier curves that merely touch, are joined into
// closed outlines; stitching holes become simple substitute outlines; texts
// inside the outlines are collected for engraving. The result is path text
// parsed into two paths, which the export flattens into polygons and regions.
// The routines work on a plain list of shapes (the selection), not on the
// document, and keep nothing between calls.
#pragma once

#include "platform/TAlphaColor.h"
#include "platform/TPointF.h"
#include "platform/TStrokeDash.h"
#include "stl/uPathToSTL.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TPathData;
class TKV_Path;

struct TSTLPathPrepOptions {
    bool ShiftToOrigin = false;               // move the prepared paths so their bounds start at (0, 0)
    bool ReplaceStitchHoleWithCircle = true;  // else four-point outlines by blade kind
    float StitchDiameter = 1.6f;              // circle that replaces a stitching hole (mm)
    float DiamondLength = 2.2f;               // blade kind "D"
    float DiamondWidth = 0.6f;
    float EuropeanLength = 2.0f;              // blade kind "F"
    float EuropeanWidth = 0.25f;
    float FlatLength = 2.0f;                  // blade kind "L"
    float FlatWidth = 0.3f;
    float TextDepth = 0.5f;                   // engraving depth; 0 collects no text (mm)
    float CloseTolerance = 0.2f;              // end points closer than this join into one outline (mm)

    static TSTLPathPrepOptions Default() { return {}; }
};

// The prepared outlines, owned by the receiver; a path is null when nothing
// qualified. Users of this record include the path type's header.
// One outline of the base path as the selection gave it: its path text,
// whether it stands for a stitching hole, and whether every figure of it
// returns to its start (an open chain of three or more points encloses an
// area only once flattening closes it).
struct TSTLPreparedOutline {
    std::string Text;
    bool StitchHole = false;
    bool Closed = true;
};

struct TSTLPreparedPaths {
    std::unique_ptr<TPathData> BasePath;     // every closed outline of the selection
    std::unique_ptr<TPathData> TextCutPath;  // text outlines lying inside the base outlines
    int32_t IgnoredOpenCount = 0;            // outlines left out because they enclose no area
    std::vector<TPointF> IgnoredOpenAt;      // where each of them starts, in the drawing
    std::vector<TSTLPreparedOutline> Outlines;  // the outlines of BasePath, one by one, in its order
};

// The main window's shape-moving routine, handed through the export dialog to
// the path preparation.
using TShiftShapePositionProc = std::function<void(TKV_Path* p, const TPointF& dp, bool processMandala)>;

// Line style and id of the temporary shapes the conversion draws (the quarter
// arcs of circles). They are discarded before the routines return, so the
// style never shows in the result; the export passes the window's current one.
struct TSTLTempShapeStyle {
    int PalletIndex = -1;
    TAlphaColor Color = 0xFF000000u;
    float Thickness = 1.0f;
    TStrokeDash Dash = TStrokeDash::Solid;
    int ID = -1;
};

// Cubics are sampled at this many steps and points nearer than this (mm) to
// the previous one dropped whenever the preparation asks whether a path text
// encloses an area.
inline constexpr int kSTLPrepFlattenSegments = 32;
inline constexpr double kSTLPrepFlattenMinDistance = 0.0001;

// Joins the selection into closed outlines, per group: the shapes of each id
// in `groupIds` (in that order, selection order within), then the rest.
// Touching "LINE", "ARC" and "BEZIER" shapes (ends closer than
// CloseTolerance) form chains, closed with "z" when the last end returns to
// the first start; every other shape stands alone. Outlines that enclose no
// area are left out and counted in IgnoredOpenCount. `selection` is the list
// of selected shapes (the document stays untouched otherwise); it comes back
// refilled in processing order, without dimension shapes and duplicate or
// empty entries, and shapes running against their chain are reversed in
// place. With ShiftToOrigin and a shift callback (which is never called) both
// paths are moved so the base path's box starts at (0, 0). The chain searches
// are linear per link, so quadratic in the length of a chain.
TSTLPreparedPaths PrepareShapesForSTL(std::vector<TKV_Path*>& selection, const std::vector<int>& groupIds,
                                      const TSTLPathPrepOptions& options, const TSTLTempShapeStyle& tempStyle,
                                      const TShiftShapePositionProc& shiftProc);

// Walks back from `shape` through not yet visited chain shapes of the same
// line style whose start or end lies closer than `closeTolerance` to the
// current start, reversing those that meet it with their start; the last one
// found begins the chain. Any shape but a "LINE", "ARC" or "BEZIER" (and any
// dimension shape) is its own start.
TKV_Path* FindChainStart(TKV_Path* shape, const std::vector<TKV_Path*>& group, float closeTolerance);
// The first other chain shape of `group` with an end closer than
// `closeTolerance` to the shape's end, reversed when its end is the nearer
// one; styles are not compared. None for shapes that do not chain.
TKV_Path* FindNextInChain(TKV_Path* shape, const std::vector<TKV_Path*>& group, float closeTolerance);

// Path text of one shape with stitching holes replaced: a circle of
// StitchDiameter, or a rhombus by blade kind, or the hole's own outline when
// its kind or sizes give none. With `continuation` the leading move is left
// out, so the text continues a chain.
std::string ShapeToSTLPathText(TKV_Path& shape, bool continuation, const TSTLPathPrepOptions& options,
                               const TSTLTempShapeStyle& tempStyle = {});
// Path text of a line, Bezier, arc (cubics of at most 90 degrees), circle
// (four cubic quarters from its leftmost point, no close) or, for any other
// shape, of its own outline (then `continuation` has no effect).
std::string ShapePathText(TKV_Path& shape, bool continuation, const TSTLTempShapeStyle& tempStyle = {});
// A closed circle of four cubic quarters from its leftmost point, ending "z ".
std::string CirclePathText(TPointF centre, float diameter, const TSTLTempShapeStyle& tempStyle = {});
// A four-point rhombus `length` along and `width` across, at the centre of the
// hole's box, turned by FRotation -+ the blade's slant (32 degrees "D", 45 "F",
// 0 "L"; + when FStitchInversed). Empty for any other blade kind.
std::string SlotPathText(TKV_Path& hole, float length, float width);
// The text is not blank and flattens into at least one closed polygon.
bool HasClosedPolygons(std::string_view pathText);
// The centre of the shape's box lies inside a polygon of the text.
bool TextInsideClosedPaths(TKV_Path& shape, std::string_view pathText);
// The closed polygons of a path text, each cleaned: what the two tests above
// look at, for callers that test many points against one text.
std::vector<TPolygon> ClosedPolygonsOfText(std::string_view pathText);
// A new path parsed from the text; none when the text is blank or not path text.
std::unique_ptr<TPathData> PathDataFromText(std::string_view text);
// The texts with one blank between neighbours.
std::string JoinLines(const std::vector<std::string>& texts);
