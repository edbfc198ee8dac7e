// Moving things with the left mouse button: grabbing end points of selected
// lines, arcs and Bezier curves (and a lone dot or hole), where a grabbed end
// is while the drag runs and the shape it gives at the release, the point of
// a dragged selection that snaps and one step of a selection drag with its
// magnetic snap. Pure: the main window keeps the drag state in its fields,
// hands it in and applies the moves.
#pragma once

#include "editing/uShapePicking.h"
#include "editing/uSnapping.h"
#include "canvas/uCanvasPainter.h"
#include "canvas/uCanvasView.h"
#include "model/UKorvel_document.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the press found to grab: end points of selected shapes, and whether
// an ellipse was grabbed (which moves the whole selection) by its centre,
// which then becomes the drag's snap origin.
struct TEdgeGrab {
    std::vector<TEdgeDraggingInfo> Infos;
    bool StartsShapeDrag = false;
    bool CentreGrabbed = false;
    TPointF Centre;
};

// The grabbable points of selected shapes under the canvas point (x, y):
// ends of lines, arcs and Bezier curves within 10 px (the nearer end when
// both of one shape are in reach), with aWithEllipses an ellipse's centre or
// box corner within 7 px, and the centre of a dot or hole that is the only
// selected shape within 7 px.
TEdgeGrab collectEdgeDragTargets(const TShapeList& aDocument, const TCanvasView& aView, bool aWithEllipses, float x,
                                 float y);

// The mouse as an end drag reads it.
struct TEdgeDragInput {
    bool EdgeDragging = false;
    TPointF Mouse;          // drawing point: the sticky point unless Ctrl, else the plain point
    bool Shift = false;     // a line keeps its direction
    bool Ctrl = false;      // an arc's sweep does not snap to whole degrees
};

// The shape's ends in millimetres and on the canvas, and an arc's sweep, with
// the end drag in progress applied (grouped shapes are never end-dragged).
TEdgeDragPoints getEdgeDragPoints(const TKV_Path& aShape, const std::vector<TEdgeDraggingInfo>& aInfos,
                                  const TEdgeDragInput& aInput, const TCanvasView& aView);

// Moves a dragged arc end onto the arc's circle: the turn about the centre
// from aFixed towards aMoving (snapped to multiples of 5 degrees within 1
// degree, else to whole degrees within 0.1, unless aCtrl), on the side of the
// mouse; aSweep receives the new sweep with the arc's sense.
void arcEndDragPoint(const TKV_Path& aArc, TPointF aFixed, TPointF& aMoving, bool aIsStart, bool aCtrl,
                     float& aSweep);

// Rebuilds a shape at the dragged points: a Bezier's handles follow their
// anchors unless aShift; holes keep iron, inversion and rotation; dots keep
// their radius. The caller keeps the intersections.
void applyEdgeDragToShape(TKV_Path& aShape, const TEdgeDragPoints& aPoints, bool aShift);

// The grabbed point of a selection drag: of the selected hits' characteristic
// points, the one nearest aPoint; none when no hit is selected.
std::optional<TPointF> chooseDragSnapOrigin(const std::vector<TKV_Path*>& aHits, TPointF aPoint);

// What a selection drag compares before and after: the start, end and centre
// coordinates of every selected shape, in document order. Two fingerprints
// are equal exactly when no selected shape moved (a move by (d, -d) included).
using TSelectionFingerprint = std::vector<float>;
TSelectionFingerprint calcSelectionFingerprint(const TShapeList& aDocument);
// What an end-point drag compares: the defining points, sizes and angles of
// the shapes and every point of their outlines. Equal before and after
// exactly when the drag changed none of them (it snapped back where it began).
TSelectionFingerprint calcOutlineFingerprint(const std::vector<TKV_Path*>& aShapes);

// The drag state the window keeps between mouse moves.
struct TShapeDragState {
    TPointF FirstMousePos;                // canvas pixels of the press
    TPointF LastMousePos;                 // canvas pixels of the last move
    TPointF CummulativeShiftDistance;     // raw travel so far, mm
    bool DragSnapValid = false;
    TPointF DragSnapRawOrigin;            // the grabbed point without snapping, mm
    bool RotationCenterSpecified = false;
    TPointF RotationCenter;               // the grabbed point as snapped, mm
};

struct TShapeDragMove {
    TPointF Delta;          // what every selected shape moves by
    bool Snapped = false;
};

// One mouse move of a selection drag to the canvas point (x, y): the raw
// step, Shift's axis lock, and the snap of the grabbed point (origin mode) or
// of the shapes' ends and centres (magnetic mode) to unselected targets
// within 3 px. A single circle that snapped to nothing takes the shift that
// aCircleTangentShift gives (tangent to a nearby line). Updates aState.
TShapeDragMove dragSelectedShapesStep(const TSnapContext& ctx, TShapeDragState& aState, bool aShift, float x,
                                      float y,
                                      const std::function<std::optional<TPointF>(TKV_Path&)>& aCircleTangentShift);
