// The backdrop tool's geometry and painting: which backdrop lies under a
// point, where a rotated picture's corner and pivot are, the moves of a
// picture and of its pivot by mouse, the typed placement of the tool's
// number boxes, and the drawing of a picture with its frame and pivot handle.
// Pure: the main window's backdrop methods gather the view, the list and the
// boxes, call these and repaint.
#pragma once

#include "io/UKV_Backdrop.h"
#include "canvas/uCanvasView.h"
#include "platform/TAlphaColor.h"
#include "platform/TPointF.h"

#include <QString>

#include <functional>
#include <optional>

class QPainter;

// ---- Hit tests and geometry (drawing millimetres) ------------------------------------

// The first backdrop, in list order, whose unrotated rectangle holds the
// point, edges included; none otherwise. The rotation is not looked at.
TBackdrop* findBackdropAt(const TBackdropList& backdrops, TPointF point);
// FLeftTop + FRotationCenter.
TPointF getBackdropPivot(const TBackdrop& backdrop);
// Where the picture's top-left corner lies after the rotation about the pivot.
TPointF getRotatedBackdropOrigin(const TBackdrop& backdrop);
// The picture point (mm from its unrotated top-left) on the drawing, rotation applied.
TPointF backdropPointOnDrawing(const TBackdrop& backdrop, TPointF local);
// How close (screen pixels) a point must come to the pivot to grab it.
inline constexpr float kBackdropPivotGrabPx = 12.0f;
bool isNearBackdropPivot(const TBackdrop& backdrop, const TCanvasView& view, TPointF screenPoint);

// ---- Mouse moves ---------------------------------------------------------------------------

// One step of a pivot drag: the pivot goes to `pivot` (drawing point) while
// the picture stays where it is on the drawing.
void moveBackdropPivotTo(TBackdrop& backdrop, TPointF pivot);

// Where a dragged backdrop's pivot snaps to, given the pivot after the plain
// move (drawing point); none leaves it there.
using TBackdropPivotSnap = std::function<std::optional<TPointF>(TPointF pivot)>;
// One step of a backdrop drag: FLeftTop := orgTopLeft + delta, then the pivot
// snapped (when snap is given and finds a point) with FLeftTop moved along.
void moveBackdropBy(TBackdrop& backdrop, TPointF orgTopLeft, TPointF delta, const TBackdropPivotSnap& snap);

// ---- Typed placement -----------------------------------------------------------------------

// The four boxes of the tool in drawing units: top-left (mm), angle (degrees), dpi.
struct TBackdropBoxValues {
    TPointF LeftTop;
    float Angle = 0.0f;
    float Dpi = 300.0f;
};

// What a typed change is: 3 resolution, 2 angle, 1 position, 0 nothing.
enum TBackdropChangeKind { bckNone = 0, bckPosition = 1, bckAngle = 2, bckResolution = 3 };
TBackdropChangeKind backdropChangeKind(const TBackdropBoxValues& previous, const TBackdropBoxValues& typed);

// A box's text as a plain number (no arithmetic); none when it is not one.
std::optional<float> parseBackdropBoxText(const QString& text);

// Applies typed values to the backdrop. Each value is taken only when it
// differs from `previous` (what the boxes showed), so a value the box shows
// rounded never creeps into the placement. A new resolution scales the
// picture about its pivot: the pivot keeps its drawing point and its place
// in the picture. Returns the kind of the change.
TBackdropChangeKind applyBackdropBoxValues(TBackdrop& backdrop, const TBackdropBoxValues& previous,
                                           const TBackdropBoxValues& typed);

// ---- Painting ------------------------------------------------------------------------------

struct TBackdropFrameStyle {
    bool Show = false;                    // the selected backdrop while the tool is down
    TAlphaColor Color = 0xFFFF5500u;      // the selection colour of the stroke definitions
    float Thickness = 2.0f;
};

// Draws the picture rotated about its pivot, at its size on the drawing, with
// the opacity and smooth scaling; the frame (dashed, opaque) when asked. The
// painter's own transform is kept underneath and restored afterwards.
void drawBackdropImage(QPainter& canvas, const TBackdrop& backdrop, const TCanvasView& view, float opacity,
                       const TBackdropFrameStyle& frame);

// The pivot handle at a screen point: a white cross and ring under a thin
// black (or, when highlighted, selection-coloured) one.
inline constexpr float kBackdropPivotArmPx = 16.0f;
inline constexpr float kBackdropPivotRadiusPx = 5.0f;
void drawBackdropPivot(QPainter& canvas, TPointF screenPivot, bool highlighted, TAlphaColor selectionColor);

// ---- The backdrop tool as the main window keeps it ------------------------------------------

// The boxes of the tool's tab and a typed placement not yet in its backdrop's undo list.
struct TBackdropToolPersistent {
    // The boxes' change handlers do nothing while code writes them.
    bool FBackdropSelectionChanging = false;
    // Where the dragged picture's top-left was at the press.
    TPointF FBackDropOrgTopLeft{0.0f, 0.0f};
    // A typed placement change not yet in its backdrop's own undo list (not
    // owned; FRequireSnapshotBackdropKind tells which box).
    TBackdrop* FRequireSnapshotBackdrop = nullptr;
    int FRequireSnapshotBackdropKind = 0;
    // The four boxes as last read (mm, degrees, dpi) and whether all were numbers.
    TPointF FBackdropBoxLeftTop{0.0f, 0.0f};
    float FBackdropBoxAngle = 0.0f;
    float FBackdropBoxDpi = 300.0f;
    bool FBackdropBoxValid = false;
    // The mouse is over the chosen picture's pivot (the cursor shows it).
    bool FPivotHover = false;
};

// Mouse drags of a picture and of its pivot (not owned).
struct TBackdropToolTransient {
    TBackdrop* FDraggingBackdrop = nullptr;
    TBackdrop* FDraggingPivot = nullptr;
};

struct TBackdropToolState : TBackdropToolPersistent, TBackdropToolTransient {
    TBackdropToolTransient& transient() { return *this; }
};
