// Plane-geometry routines of the shape model that every part of the program
// calls: distances and the drawing's standard tolerance tests, rounding of
// coordinates, unit vectors, angles between directions and rotation.
// Pure and stateless. Intermediate values are formed in double precision and
// results rounded to single unless a routine says otherwise.
#pragma once

#include "platform/TPointF.h"

#include <initializer_list>

// ---- Distances and tolerance tests ----------------------------------------

// Euclidean distance, formed in double and rounded to single.
float calcDistance(TPointF p1, TPointF p2);

// Same point: distance strictly below a non-zero tolerance; with tolerance
// exactly 0, both coordinates equal after roundToHundredth.
bool isSamePoint(TPointF p1, TPointF p2, float tolerance);

// How far single-precision rounding may have moved values of this size (the
// largest magnitude counts) from the decimals typed for them: 1.5 steps of
// the single at that size (0 for a value that is not finite).
double coordinateSlack(std::initializer_list<float> aValues);
// coordinateSlack of the two points' coordinates: how far their distance may
// lie from the distance of the typed decimals.
double distanceSlack(TPointF p1, TPointF p2);

// The distance (in double) is at most the limit, where a distance within
// distanceSlack above it still counts as the limit: points typed exactly the
// limit apart are that far apart.
bool isDistanceAtMost(TPointF p1, TPointF p2, double limit);

// Distance at most 0.008: too small to matter. The three tests compare as
// isDistanceAtMost does.
bool isNegligibleDistance(TPointF p1, TPointF p2);

// Distance at most 0.05: two end points count as joined.
bool isWithinJoinDistance(TPointF p1, TPointF p2);

// Distance above 0.05 and at most 0.2: a gap the drawing check reports.
bool isSmallGap(TPointF p1, TPointF p2);

// p lies within the tolerance of the segment a-b (both ends included).
// cross always receives (b - a) x (p - a): positive on the side to which a->b
// turns by +90 degrees. A segment of zero length contains no point.
bool isPointOnSegment(TPointF a, TPointF b, TPointF p, float& cross, float tolerance);

// ---- Rounding (halves away from zero) ---------------------------------------

// To steps of 0.01. Note 0.005 is held as 0.0049999999 and rounds to 0.
float roundToHundredth(float value);

// Each coordinate to steps of 0.0001.
TPointF roundPointToTenThousandth(TPointF point);

// ---- Vectors and angles -----------------------------------------------------

// (to - from) / distance; (0, 0) when the points coincide exactly.
TPointF calcUnitVector(TPointF from, TPointF to);

// Direction of v in radians, 0 <= result < 2*pi; 0 for the zero vector.
double calcVectorAngle(TPointF v);

// The unit vector of v's direction turned by angle degrees (v's length is
// dropped; the zero vector counts as direction 0).
TPointF rotateVector(TPointF v, float angle);

// Cosine of the angle between u and w; -1 when either is the zero vector.
float calcCosine(TPointF u, TPointF w);

// Angle between u and w in degrees, 0..180; 180 when either is the zero vector.
float calcAngleBetweenVectors(TPointF u, TPointF w);

// Degrees between a direction given by its angle and the nearest axis, 0..45.
float calcAxisDeviation(float angle);

// Within 0.5 degrees of an axis but not exactly on it.
bool isNearlyAxisAligned(float angle);

// Degrees (0..45, in double) between the line from start to end and the
// nearest axis; 0 for coincident points.
double lineAxisDeviation(TPointF start, TPointF end);
// The line from start to end lies within 0.5 degrees of an axis but not on
// it. The rounding of the ends to singles can turn a line a little: a
// deviation within that of 0 counts as 0, one within that above 0.5 as 0.5.
bool isLineNearlyAxisAligned(TPointF start, TPointF end);

// ---- Rotation ---------------------------------------------------------------

// Rotation of point about centre by angle degrees, in single precision
// throughout (cheap; where exactness matters use calcRotatedPoint).
TPointF rotatePointAroundCenter(TPointF point, TPointF centre, float angle);

// The same rotation formed in double precision, rounded to single at the end.
TPointF calcRotatedPoint(TPointF point, TPointF centre, float angle);

// +1 or -1: the sense in which p1 turns about centre onto the direction of
// p2 (+1 toward +y from +x; ties give +1).
int getRotationDirection(TPointF p1, TPointF p2, TPointF centre);

// Signed turn in degrees from origin->p1 to origin->p2, the short way or, with
// reflex, the long way round. A non-zero sign imposes the sense; with sign 0
// the sense is found from the points.
float calcSignedAngle(TPointF origin, TPointF p1, TPointF p2, bool reflex = false, float sign = 0.0f);

// ---- Small helpers of the perpendicular-foot measurement ----------------------

// v turned by +90 degrees, (-v.y, v.x), or with reverse by -90, (v.y, -v.x);
// the length is kept.
TPointF calcPerpendicularVector(TPointF v, bool reverse);

// Height onto side c of the triangle with sides a, b, c by Heron's formula;
// 0 for sides that form no triangle, and 0 when c is 0.
float calcTriangleHeight(float a, float b, float c);
