// The interactive tools' parts of the main window. The window's header names
// them only by declaration and holds them here, so that a change to one
// tool's state rebuilds the code that includes that tool's header, not every
// unit that includes the window.
#pragma once

#include "editing/uCanvasToolState.h"
#include "editing/uMarkingToolState.h"
#include "editing/uRulerToolState.h"
#include "editing/uTextToolState.h"
#include "geometry/uGeometryToolState.h"
#include "stitching/uStitchToolState.h"

struct TToolParts {
    TStitchToolState StitchTool;
    TTangentToolState TangentTool;
    TBezierHandleEditState BezierHandles;
    TDrawingClicksState DrawingClicks;
    TCanvasDragState Dragging;
    TToolModes ToolModes;
    TTextToolState TextTool;
    TMarkingToolState MarkingTool;
    TRulerToolState RulerTool;
};
