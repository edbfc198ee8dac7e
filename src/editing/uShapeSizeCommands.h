// Typed sizes and angles: the length of selected lines, the diameter of
// selected circles, the radius and sweep of selected arcs, and the angle
// between two lines joined at an end. The size dialog supplies the numbers;
// these routines choose what changes (a line keeps its better connected
// end, the less connected of two lines turns) and keep the intersection
// records up to date. The main window's size and angle commands fill the
// dialog from them and apply its values through them.
#pragma once

#include "editing/uTransformCommands.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <QString>

#include <optional>
#include <vector>

// The first selected shape (dots and holes not counted) when it is a "LINE",
// "ELLIPSE" or "ARC"; none otherwise.
TKV_Path* getResizableShape(const TShapeList& aDocument);

// The records whose point equals aPoint, both rounded to 0.01.
std::vector<TIntersection*> collectIntersectionsAt(const TIntersections& aList, TPointF aPoint);

// The values the size dialog gives, in millimetres and degrees.
struct TShapeSizeValues {
    // The new line length, or none when the user left the length as shown.
    std::optional<float> LineLength;
    float Diameter = 10.0f;
    float ArcAngle = 45.0f;
    float ArcRadius = 10.0f;
};

// Applies the values to every shape of aShapes (the selection without dots
// and holes) of aResizable's type; shapes of other types are deselected.
// Lines take the new length keeping the end with more records (the start
// when equal); circles the diameter around their centre; arcs the radius
// along their start direction and the sweep. Changed shapes have their
// records removed, then computed again or, for mandala members, their
// copies rebuilt. Returns the changed shapes.
std::vector<TKV_Path*> applyShapeSize(const TEditContext& aContext, const std::vector<TKV_Path*>& aShapes,
                                      const TKV_Path& aResizable, const TShapeSizeValues& aValues);

// ---- The angle between two joined lines ----------------------------------------------

// The unit direction of the line pointing away from the joint P.
TPointF directionFromJoint(const TKV_Path& aLine, TPointF aJoint);
// The records at the line's end away from the joint P.
int countIntersectionsAtFarEnd(const TIntersections& aList, const TKV_Path& aLine, TPointF aJoint);

struct TLineAngleSetup {
    TKV_Path* A = nullptr;   // first of the selection
    TKV_Path* B = nullptr;
    TPointF Joint;           // crossing of the two infinite lines
    float Angle = 0.0f;      // between them as seen from the joint, 0 ... 180
};

// Exactly two selected shapes (dots and holes not counted), both lines,
// joined at an angle (areLinesJoinedAtAngle): their joint and angle. None otherwise, and for lines
// without a crossing. aJoined tells the caller which of the two failed.
std::optional<TLineAngleSetup> prepareLineAngle(const TShapeList& aDocument, bool* aJoined = nullptr);

// Turns the less connected line (the one with fewer records at its far end;
// on a tie the one with the larger id) about the joint so that the angle
// becomes aNewAngle, on the side it lies on; it keeps its length and starts
// at the joint afterwards. Records as applyShapeSize keeps them. Returns the
// turned line; none when aNewAngle equals the angle.
TKV_Path* applyLineAngle(const TEditContext& aContext, const TLineAngleSetup& aSetup, float aNewAngle);

// With exactly two lines selected: "Angle=%.2f degree, " for every record
// joining two selected shapes, the angle between the lines seen from its
// point; empty otherwise.
QString selectionAngleStatus(const TShapeList& aDocument, const TIntersections& aList);
