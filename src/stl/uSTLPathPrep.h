// Records of the path preparation for the 3-D template export: the options
// that say how stitching holes and text enter the mesh, and the prepared
// outlines handed on to extrusion.
#pragma once

#include "platform/TPointF.h"

#include <cstdint>
#include <functional>
#include <memory>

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
struct TSTLPreparedPaths {
    std::unique_ptr<TPathData> BasePath;     // every closed outline of the selection
    std::unique_ptr<TPathData> TextCutPath;  // text outlines lying inside the base outlines
    int32_t IgnoredOpenCount = 0;            // outlines left out because they enclose no area
};

// The main window's shape-moving routine, handed through the export dialog to
// the path preparation.
using TShiftShapePositionProc = std::function<void(TKV_Path* p, const TPointF& dp, bool processMandala)>;
