// Snapping: the drawing point the cursor is drawn to (control points of the
// shapes, crossings, the tools' extra targets, the grid and the mandala
// guides), the snapped conversion of a canvas point, and the small
// constraints and distance tests the tools share. Pure: the main window fills
// a TSnapContext from its fields and calls these on every mouse move.
#pragma once

#include "canvas/uCanvasView.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "platform/TPointF.h"

#include <functional>
#include <vector>

// What the snap search reads besides the point: the document and its lists,
// the view, and the window's drag, tool, grid and mandala state.
struct TSnapContext {
    TShapeList* Document = nullptr;
    const TIntersections* Intersections = nullptr;
    // Temporary crossings of a stitching run (may be absent).
    const TIntersections* StitchIntersections = nullptr;
    // The tools' extra targets (FSnapPoints; may be absent).
    const std::vector<TPointF>* ExtraPoints = nullptr;
    TCanvasView View;

    bool ShapeDragging = false;           // FIsShapeDragging
    bool SelectToolDown = false;          // sbSelect pressed
    bool BezierHandleEditing = false;     // FBezierEditInfo.IsBezierEditing
    bool EdgesDragging = false;           // FDraggingEdges not empty
    bool GridShown = false;
    float GridTick = 1.0f;

    bool MandalaMode = false;             // FIsMandalaMode
    bool MandalaCenterChangeMode = false; // FIsMandalaCenterChangeMode
    TPointF MandalaCenter;                // FLastMandalaCenter
    std::vector<float> MandalaCircleGuides;   // FMandala_Circle_Guides
    float MandalaCircleFactor = 1.0f;
    int MandalaSections = 0;              // nbMandala_NumSections rounded
    float MandalaRotation = 0.0f;         // nbMandala_Rotation, degrees

    // Called whenever the stitching run's crossing list exceeds 20000
    // entries, with the count; the window reports it once per run of the program.
    std::function<void(int)> OnStitchListTooLarge;
};

inline constexpr int kStitchIntersectionReportLimit = 20000;

// The snap search around the canvas point (x, y) with a radius in canvas
// pixels. Candidates: the control points of aDocument's shapes (selected ones
// skipped with aSkipSelected, holes with aSkipHoles, free paths always), the
// extra targets, the crossings (with a doubled radius; one within the plain
// radius wins over any nearer control point), then, when nothing was found,
// the mandala centre or the grid point, and last the mandala guide points.
// aPoint is written only when a point is found.
// Cost: O(n + r) in the shapes (one cached box test each) and the crossings, plus
// the control points of the shapes within reach; runs on every mouse move.
bool findSnapPoint(const TSnapContext& ctx, bool aSkipSelected, TPointF& aPoint, bool aSkipHoles, float x, float y,
                   float aRadiusPx);

// The canvas point in millimetres: with aSnap and without Ctrl
// (aCtrlHeld), the point the 5 px search finds; otherwise the plain point
// rounded to 0.001 mm.
TPointF screenToRealSnapped(const TSnapContext& ctx, TPointF aScreenPt, bool aSnap, bool aCtrlHeld);

// The grid point nearest p: each coordinate rounded to a whole number of
// ticks (halves to even).
TPointF nearestGridPoint(TPointF p, float gridTick);

// Shift's constraint from aFirst: with the line tool the point on the
// dominant axis through aFirst (equal deltas give a horizontal line); with
// any other tool the corner of a square of the larger delta.
TPointF constrainDragPoint(TPointF aFirst, TPointF aCurrent, bool aLineTool);

// The distance, or -1 when it is greater than aMax.
float distanceWithin(TPointF aP1, TPointF aP2, float aMax);

// The drawing point's canvas position lies within r pixels of (x, y)
// (squared distance at most r²).
bool isWithinScreenRadius(const TCanvasView& view, TPointF aPoint, float x, float y, float r);
