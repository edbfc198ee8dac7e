// The state the canvas's tools keep between mouse events, as the main window
// owns it: the clicks of the drawing tools, the drags of the mouse and the
// modes the tool buttons switch (the text, marking and ruler tools have a
// header each: uTextToolState.h, uMarkingToolState.h, uRulerToolState.h). Each part
// is split into what stays (settings and points the user chose) and what a
// reset drops (the click or drag in progress), so choosing a tool, Escape and
// undo drop the latter by assigning it afresh.
#pragma once

#include "editing/uShapePicking.h"
#include "platform/TPointF.h"

#include <Qt>

#include <limits>
#include <vector>

class TKV_Path;

// ---- Drawing tools' clicks ----------------------------------------------------------

struct TDrawingClicksPersistent {
    // The rotation centre and the point the drags snap from.
    TPointF FRotationCenter{0.0f, 0.0f};
    bool FIsRotationCenterSpecified = false;
    bool FIsSnapPointManuallySet = false;
    TPointF FSortChainPreferStart{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
};

// The points of the shape being drawn and the extra snap points it offers.
struct TDrawingClicksTransient {
    std::vector<TPointF> FSnapPoints;
    std::vector<TPointF> Clicked_Points;
};

struct TDrawingClicksState : TDrawingClicksPersistent, TDrawingClicksTransient {
    TDrawingClicksTransient& transient() { return *this; }
};

// ---- Mouse drags --------------------------------------------------------------------

// The press, the drag kinds and the sticky snap point, kept from event to event.
struct TCanvasDragPersistent {
    TPointF FFirstMousePos{0.0f, 0.0f};
    Qt::KeyboardModifiers FLastShiftState;
    TPointF FOriginalOffset{0.0f, 0.0f};
    bool FIsScreenDragging = false;
    // The space bar is held on the canvas: a left drag pans, as a middle drag does.
    bool FSpacePanHeld = false;
    bool FIsMouseDown = false;
    bool FIsRangeSelecting = false;
    bool FIsPasted = false;
    bool FDoubleClicked = false;
    // The selection before a drag (calcSelectionFingerprint).
    std::vector<float> FDragStartPrint;
    bool FDragPrintValid = false;
    bool FDragSnapValid = false;
    TPointF FDragSnapRawOrigin{0.0f, 0.0f};
    TPointF FCummulativeShiftDistance{0.0f, 0.0f};
    bool FStickyExists = false;
    TPointF FStickyPoint{0.0f, 0.0f};
    // The release made a shape (the click then picks nothing).
    bool FShapeCreated = false;
    // The selected shape under the last right click (not owned).
    TKV_Path* FLastRightClickMousePosItem = nullptr;
    // Ids of the shapes whose records the upkeep passed over during a drag
    // (changed by a command meanwhile): computed when the drag ends.
    std::vector<int> FDeferredUpkeep;
};

// A drag of end points or of the selection: what it holds of the document.
struct TCanvasDragTransient {
    std::vector<TEdgeDraggingInfo> FDraggingEdges;
    bool FIsEdgeDragging = false;
    bool FIsShapeDragging = false;
};

struct TCanvasDragState : TCanvasDragPersistent, TCanvasDragTransient {
    TCanvasDragTransient& transient() { return *this; }
};

// ---- Modes the tool buttons and commands switch ---------------------------------------

struct TToolModes {
    bool FIsMentoriMode = false;
    bool FIsOffsetMode = false;
    bool FIsNotchMode = false;
    bool FIsCenterLineMode = false;
    bool FInLineSymmetryMode = false;
    bool FIsLayerMoveMode = false;
};
