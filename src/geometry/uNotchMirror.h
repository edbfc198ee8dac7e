// Two construction tools. The notch tool cuts a V-shaped notch into an
// outline: a first click on the outline sets the base point, a second click
// on the side where the notch goes adds two straight lines from a tip at the
// chosen depth back to the outline, opening at the chosen angle. The mirror
// tool adds mirrored copies of shapes across a straight line (the axis). Also
// the small routines they use that other commands call: the crossing of two
// lines given by point and direction, the reflection of a point through a
// centre, and the rotation of a text's or free path's outline.
//
// The window passes its clicked points, the notch depth and angle boxes and
// the current line style; it paints the preview, repaints and takes the undo
// snapshot.
#pragma once

#include "geometry/uGeometryToolContext.h"
#include "geometry/uShapeConversions.h"

#include <vector>

// The notch's points for base B and the second click M: the tip W lies the
// depth from B toward M (direction -U, U the unit vector from M to B, or
// (-1, 0) when M is B to 0.01); the ends lie 1.5 x depth from W along Dir1 and
// Dir2, U turned by +half and -half the angle.
struct TNotchGeometry {
    TPointF Base;
    TPointF Tip;
    TPointF End1;
    TPointF End2;
    TPointF Dir1;
    TPointF Dir2;
};
TNotchGeometry computeNotchGeometry(TPointF aBase, TPointF aPoint, float aDepth, float aAngleDeg);

// What the notch reads from the window: the depth in millimetres (the depth
// box through readLengthMm), the angle in degrees, and the current line style
// new notch lines start in.
struct TNotchSettings {
    float Depth = 5.0f;
    float AngleDeg = 45.0f;
    TShapeStyle Style;
};

// The preview the painter draws, in drawing millimetres: base to tip in opaque
// blue, each end to the tip in opaque yellow.
struct TNotchPreviewLine {
    TPointF From;
    TPointF To;
    TAlphaColor Color;
};
struct TNotchPreview {
    std::vector<TNotchPreviewLine> Lines;
};

// Adds the two notch lines W-E1 and W-E2 (current style, next ids, active
// layer) when a shape lies under the base point (smallest pick radius). Each
// line that crosses a shape ahead of the tip is cut at the crossing chosen
// (the one crossed shape, or the one of the colour of a shape under the base,
// or else the crossing lying most behind the base as seen toward the tip) and
// takes that shape's style. The outline itself is not cut.
bool createNotchLines(const TGeometryToolContext& aContext, const TNotchGeometry& aNotch, const TShapeStyle& aStyle);

// One routine for preview and commit. aPreview given: with a base point
// pending, fills it for the point under the mouse; nothing else changes.
// Otherwise: without a base point, a click on the outline of the shape under
// it (11.89 px, active layer) becomes the base point (Result true); with one,
// the notch is committed and the base point dropped whatever the outcome
// (Result and one undo snapshot when lines were made).
TToolOutcome makeNotch(const TGeometryToolContext& aContext, std::vector<TPointF>& aClickedPoints, TPointF aPoint,
                       const TNotchSettings& aSettings, TNotchPreview* aPreview = nullptr);

// 2 x aCentre - aPoint.
TPointF reflectPointThrough(TPointF aPoint, TPointF aCentre);

// The crossing of the line through aPoint1 along aDir1 with the line through
// aPoint2 along aDir2, found from segments 1000 long each way, then 10000,
// then 100000. False when all three fail (aResult then untouched).
bool intersectInfiniteLines(TPointF aPoint1, TPointF aDir1, TPointF aDir2, TPointF aPoint2, TPointF& aResult);

// "OTHER" and "TEXT" only: the outline turned by aAngle degrees about aCentre;
// FStartPt and FEndPt become the corners of the new box and FCenter its middle.
void rotateTextPath(TKV_Path& aShape, TPointF aCentre, float aAngle);

// The shortest line that serves as a mirror axis: below it the line has no
// direction worth the name.
inline constexpr double kShortestMirrorAxisMm = 0.01;

// A "LINE" at least kShortestMirrorAxisMm long.
bool isUsableMirrorAxis(const TKV_Path& aAxis);

// Mirrored copies of aShapes across the line aAxis (straightened first when it
// lies within 0.5 degrees of an axis): each copy has a new id and GUID, is
// selected, goes on the active layer with its intersections; mandala members
// become a new group; links between mirrored stitching holes follow the
// copies. The shapes stay, unselected and no longer symmetry targets; the
// axis itself is never copied. True when any copy was made. An axis that
// isUsableMirrorAxis refuses, or a list with nothing but the axis, changes
// nothing in the drawing (the axis is not straightened) and gives false.
bool mirrorShapes(const TGeometryToolContext& aContext, const std::vector<TKV_Path*>& aShapes, TKV_Path& aAxis);

// The symmetry mode's click on the axis: every shape flagged FIsSymmetryTarget
// loses the flag and is mirrored across aAxis; one undo snapshot when copies
// were made. An axis that isUsableMirrorAxis refuses leaves the targets
// flagged and gives false with the message "MirrorAxisTooShort".
TToolOutcome mirrorSymmetryTargets(const TGeometryToolContext& aContext, TKV_Path& aAxis);
