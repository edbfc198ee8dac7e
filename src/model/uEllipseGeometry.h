// The exact curve of an "ELLIPSE" or "ARC" shape whose two radii differ: the
// axis-aligned ellipse centre + (rx cos a, ry sin a) and, for an arc, the
// stretch of the parameter a that it sweeps from its start point. The
// crossing finder, the trim and split tools and the drawing check measure
// true ellipses with it; circles keep their own closed forms there.
// Everything in double precision; no state.
#pragma once

#include "model/UKorvel.h"
#include "platform/TVec2D.h"

struct TEllipseCurve {
    TVec2D Centre;
    // As the shape stores them: an arc's FWidth and FHeight, half an
    // ellipse's. A negative radius mirrors the parametrisation, not the curve.
    double Rx = 0.0;
    double Ry = 0.0;
    // An arc runs from StartParam (the parameter of its FStartPt) through the
    // signed Sweep, both radians; a whole ellipse has Sweep 2 pi.
    bool IsArc = false;
    double StartParam = 0.0;
    double Sweep = 0.0;

    TVec2D pointAt(double a) const;
    // d/da of pointAt: (-rx sin a, ry cos a); the tangent direction at a.
    TVec2D derivativeAt(double a) const;
    // The parameter of the point of the ellipse on the ray from the centre
    // through p (in the ellipse's own scaling): atan2(dy / ry, dx / rx), -pi .. pi.
    double paramOf(TVec2D p) const;
    // (dx / rx)^2 + (dy / ry)^2 for the offsets from the centre: 1 on the curve.
    double normalisedRadiusSquared(TVec2D p) const;
    double minRadius() const;
    double maxRadius() const;
    // The point of the whole ellipse nearest to p, exact to rounding.
    // Cost: a bisection of about 100 steps at most.
    TVec2D nearestPoint(TVec2D p) const;
};

// The radii (rx, ry) describe a true ellipse: both finite, nonzero and
// unequal. Equal radii are a circle; a zero or non-finite one leaves the
// shape to the circle formulas as before.
bool hasEllipseRadii(double rx, double ry);

// The curve of an "ARC" (isArc) or "ELLIPSE" shape from its fields: centre
// FCenter, radii (FWidth, FHeight) for an arc and half of them for an
// ellipse, an arc's start parameter from FStartPt and its sweep FSweepAngle.
TEllipseCurve ellipseCurveOf(const TKV_Path& shape, bool isArc);

// "ARC" or "ELLIPSE" (exact type names) whose radii make a true ellipse.
bool isTrueEllipseShape(const TKV_Path& shape);
