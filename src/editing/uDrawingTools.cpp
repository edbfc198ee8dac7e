/*
 * Turns the points clicked so far and the point under the pointer into one step of a drawing tool:
 * temporary shapes and outlines for a preview, or finished shapes for a click. drawingToolStep
 * picks the tool's own step function, which fills the one TToolStep that goes back to the caller.
 * Nothing is remembered here between calls: the ClickedPoints of a committed step carry the
 * progress, grown by the new point, shortened again when the point gives no arc, and empty once
 * the shape is complete. The geometry functions further down supply the constraints, circle
 * centres and tangent points these steps rely on. The last functions work on shapes that exist
 * already, snapping a circle to lines and resizing the selection.
 */
#include "editing/uDrawingTools.h"

#include "editing/uSelection.h"
#include "editing/uShapePicking.h"
#include "editing/uSnapping.h"
#include "model/UKorvel_geometry.h"
#include "platform/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A shape of the tool: numbered and in the current style when committed; a
// dotted temporary one (palette index and id -1) for a preview.
std::unique_ptr<TKV_Path> toolShape(const TDrawingToolEnv& env, TToolPass pass) {
    // A preview returns before the id source is touched, so following the pointer uses up no ids.
    if (pass == TToolPass::Preview)
        return std::make_unique<TKV_Path>(-1, env.Style.Color, env.Style.Thickness, TStrokeDash::Dot, -1);
    // Each committed shape draws its own id here, so the four sides of a rectangle are numbered in
    // the order they are made. Without an id source the shape gets -1, like a preview.
    const int id = env.IdSource ? env.IdSource->getNextID() : -1;
    return std::make_unique<TKV_Path>(env.Style.PalletIndex, env.Style.Color, env.Style.Thickness, env.Style.Dash,
                                      id);
}

std::unique_ptr<TKV_Path> lineShape(const TDrawingToolEnv& env, TToolPass pass, TPointF a, TPointF b) {
    auto s = toolShape(env, pass);
    s->drawLinePath(a, b);
    return s;
}

// The one radius serves both axes, so the arc belongs to a circle. The sweep is in degrees and its
// sign gives the sense of the turn from `from` to `to`.
std::unique_ptr<TKV_Path> arcShape(const TDrawingToolEnv& env, TToolPass pass, TPointF centre, float r, TPointF from,
                                   TPointF to, float sweep) {
    auto s = toolShape(env, pass);
    s->drawArcPath(centre, {r, r}, from, to, sweep);
    return s;
}

// Equal coordinates for the rectangle's degenerate case.
bool sameCoordinate(float a, float b) {
    // The tolerance grows with the smaller magnitude and has a floor of 0.0001: 500 and 500.04
    // count as equal (tolerance 0.05), 0 and 0.04 do not (tolerance 0.0001).
    const float tolerance = std::max(0.0001f, 0.0001f * std::min(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= tolerance;
}

// The sum is formed in double, so adding two large floats loses nothing before the halving.
TPointF midpoint(TPointF a, TPointF b) {
    return {float((double(a.X) + b.X) / 2.0), float((double(a.Y) + b.Y) / 2.0)};
}

// ---- Line and rectangle ------------------------------------------------------------------

TPointF constrainedLineEnd(TPointF p0, TPointF p, bool shift, const TDrawingToolSettings& s,
                           const TDrawingToolEnv& env, TPointF& refDir, TPointF& dir, float& angle, bool& relative) {
    // Leaves refDir, dir, angle and relative as the caller set them, so a caller that starts with
    // relative false draws no angle arc.
    if (s.NoConstraints) return p;
    // The point is constrained first, because applyLineToolConstraints takes its direction from
    // the point it is given: a fixed length or a relative angle then starts from the constrained
    // direction.
    if (shift || s.LineAngleMode == TLineAngleMode::HorizontalVertical) p = constrainDragPoint(p0, p, true);
    return applyLineToolConstraints(p0, p, s, env, refDir, dir, angle, relative);
}

// Serves both the line and the rectangle, told apart by `rect`. A commit with no earlier click
// only stores the point; the second click makes the shapes. A preview needs at least one clicked
// point, which drawingToolStep checks before it calls.
void lineStep(TToolStep& step, const std::vector<TPointF>& clicked, TPointF point, bool shift, bool rect,
              const TDrawingToolSettings& s, const TDrawingToolEnv& env, TToolPass pass) {
    TPointF refDir, dir;
    float angle = 0.0f;
    bool relative = false;
    if (pass == TToolPass::Preview) {
        const TPointF c0 = clicked.front();
        TPointF m = point;
        if (rect) {
            if (shift) m = constrainDragPoint(c0, m, false);
            m = applyFixedRectSize(c0, m, s);
            step.Preview.HasRect = true;
            step.Preview.RectFrom = c0;
            step.Preview.RectTo = m;
        } else {
            m = constrainedLineEnd(c0, m, shift, s, env, refDir, dir, angle, relative);
            // Still true only when a line with an edge at the first point was found to measure
            // from. The arc then runs from that line's direction to the new line's direction, 3
            // units from the corner.
            if (relative) {
                const TPointF a = c0 + refDir * 3.0f;
                const TPointF b = c0 + dir * 3.0f;
                step.Preview.AngleArc = arcShape(env, pass, c0, 3.0f, a, b, calcSignedAngle(c0, a, b));
            }
            step.Preview.Polyline = {m, c0};
        }
        step.Preview.Mouse = m;
        step.Preview.Shown = true;
        return;
    }
    step.ClickedPoints = clicked;
    step.ClickedPoints.push_back(point);
    // The first click makes no shape, but offers the points where a line from here would touch a
    // visible circle.
    if (step.ClickedPoints.size() == 1) {
        if (env.Document) step.NewSnapPoints = tangentSnapPoints(*env.Document, point);
        return;
    }
    const TPointF p0 = step.ClickedPoints[0];
    TPointF p = step.ClickedPoints[1];
    if (rect) {
        if (shift && !s.NoConstraints) p = constrainDragPoint(p0, p, false);
        // The fixed size comes before the test for flatness, since it can itself make the
        // rectangle flat or give a flat one its height.
        p = applyFixedRectSize(p0, p, s);
        // From (10, 10) to (10, 40) the X values agree, so one line is drawn. Four sides would
        // give two without length and two lying on each other.
        if (sameCoordinate(p.X, p0.X) || sameCoordinate(p.Y, p0.Y)) {
            // A flat rectangle is one line, with the line tab's angle and length.
            if (!s.NoConstraints) p = applyLineToolConstraints(p0, p, s, env, refDir, dir, angle, relative);
            step.Shapes.push_back(lineShape(env, pass, p0, p));
        } else {
            // Neighbouring sides share the very same corner values, so the outline closes without
            // gaps from rounding.
            const TPointF c1{p.X, p0.Y}, c3{p0.X, p.Y};
            step.Shapes.push_back(lineShape(env, pass, p0, c1));
            step.Shapes.push_back(lineShape(env, pass, c1, p));
            step.Shapes.push_back(lineShape(env, pass, p, c3));
            step.Shapes.push_back(lineShape(env, pass, c3, p0));
        }
    } else {
        p = constrainedLineEnd(p0, p, shift, s, env, refDir, dir, angle, relative);
        step.Shapes.push_back(lineShape(env, pass, p0, p));
    }
    // An empty list marks the shape as finished, and the snap points offered after the first click
    // go with it.
    step.ClickedPoints.clear();
    step.ClearSnapPoints = true;
}

// ---- Bezier ---------------------------------------------------------------------------------

void bezierStep(TToolStep& step, const std::vector<TPointF>& clicked, TPointF point, const TDrawingToolEnv& env,
                TToolPass pass) {
    if (pass == TToolPass::Preview) {
        step.Preview.Polyline.push_back(point);
        // The outline runs from the pointer back through the clicks: after A and B with the
        // pointer at P it is P, B, A.
        for (auto it = clicked.rbegin(); it != clicked.rend(); ++it) step.Preview.Polyline.push_back(*it);
        step.Preview.Mouse = point;
        step.Preview.Shown = true;
        return;
    }
    step.ClickedPoints = clicked;
    step.ClickedPoints.push_back(point);
    // Fewer than four points make no shape yet; the list so far goes back in the step.
    if (step.ClickedPoints.size() < 4) return;
    // A reference to the list in the step, not a copy, so the list may be cleared only after the
    // curve is drawn.
    const std::vector<TPointF>& c = step.ClickedPoints;
    auto s = toolShape(env, pass);
    s->drawBezierPath(c[0], c[1], c[2], c[3]);
    step.Shapes.push_back(std::move(s));
    step.ClickedPoints.clear();
}

// ---- Circle and ellipse -------------------------------------------------------------------------

// An ellipse flatter than this (its short half-axis over its long one) is
// no shape anyone draws by clicking a corner: such a second click lies on the
// rim of the circle the user means, level with or straight above the centre.
constexpr float kFlattestClickedEllipse = 0.05f;

// The corner of the ellipse about c that a second click at q means: q itself,
// or, for a click on the rim, the corner of the circle through q.
TPointF ellipseCornerForClick(TPointF c, TPointF q) {
    const float rx = std::fabs(c.X - q.X), ry = std::fabs(c.Y - q.Y);
    const float shortAxis = std::min(rx, ry), longAxis = std::max(rx, ry);
    // A click on the centre itself has no long axis and comes back unchanged. With the centre at
    // (0, 0), a click at (10, 0.2) is flatter than 0.05 (0.2 < 0.5) and gives a circle of radius
    // about 10; a click at (10, 1) stays an ellipse with half-axes 10 and 1.
    if (!(longAxis > 0.0f) || shortAxis >= kFlattestClickedEllipse * longAxis) return q;
    const float r = calcDistance(c, q);
    return c + TPointF(r, r);
}

void ellipseStep(TToolStep& step, const std::vector<TPointF>& clicked, TPointF point, bool shift,
                 const TDrawingToolSettings& s, const TDrawingToolEnv& env, TToolPass pass) {
    if (pass == TToolPass::Preview) {
        const TPointF c0 = clicked.front();
        TPointF m = shift ? constrainDragPoint(c0, point, false) : point;
        // A fixed size overrides the pointer altogether, so the reading of a click on the rim
        // applies only without one. The commit below makes the same choice.
        m = s.FixedEllipseX ? applyFixedEllipseSize(c0, m, s) : ellipseCornerForClick(c0, m);
        step.Preview.HasEllipse = true;
        step.Preview.EllipseCentre = c0;
        step.Preview.EllipseCorner = m;
        step.Preview.Mouse = m;
        step.Preview.Shown = true;
        return;
    }
    step.ClickedPoints = clicked;
    step.ClickedPoints.push_back(point);
    if (step.ClickedPoints.size() < 2) return;
    const TPointF c = step.ClickedPoints[0];
    const TPointF q = s.FixedEllipseX ? applyFixedEllipseSize(c, step.ClickedPoints[1], s)
                                      : ellipseCornerForClick(c, step.ClickedPoints[1]);
    float rx = std::fabs(c.X - q.X);
    float ry = std::fabs(c.Y - q.Y);
    // With shift the larger half-axis wins: 10 and 6 become a circle of radius 10.
    if (shift) rx = ry = std::max(rx, ry);
    // Half-axes that agree within the tolerance give one circle shape, and both its sizes are
    // taken from rx so that they are exactly equal. Anything else becomes Bezier pieces covering
    // the full turn.
    if (std::fabs(rx - ry) <= kCircleAxesMmF) {
        auto circle = toolShape(env, pass);
        // drawEllipsePath takes full width and height, hence the doubled half-axis.
        circle->drawEllipsePath(c, 2.0f * rx, 2.0f * rx);
        step.Shapes.push_back(std::move(circle));
    } else {
        TShapeStyle style = env.Style;
        step.Shapes = ellipseArcToBeziers(c, c + TPointF(0.0f, ry), c + TPointF(rx, 0.0f), 0.0f,
                                          float(2.0 * std::numbers::pi), style, env.IdSource);
    }
    step.ClickedPoints.clear();
}

// ---- Arc ------------------------------------------------------------------------------------------

// The radius of the radius and half-moon modes for a chord; none for a ratio
// that gives no finite radius.
std::optional<float> arcRadiusFor(const TDrawingToolSettings& s, float chord) {
    if (s.ArcMode == TArcMode::Radius) return s.ArcRadius;
    // Written as a negation so that a ratio that is not a number is turned away along with zero
    // and negative ones.
    if (!(s.HalfMoonRatio > 0.0f)) return std::nullopt;
    // The ratio is a percentage of half the chord over the radius: a chord of 10 gives radius 10
    // at 50 and radius 5, a half circle, at 100. Above 100 the radius is too short for the chord,
    // and chordCentres shortens the chord.
    return float(double(chord) / 2.0 / (double(s.HalfMoonRatio) / 100.0));
}

// The chord from p0 to e pulled in to the diameter, and the two centres;
// `replaced` tells that e had to be pulled just inside the diameter.
bool chordCentres(TPointF p0, TPointF& e, float r, TPointF& c1, TPointF& c2, bool& replaced) {
    replaced = false;
    const TPointF u = calcUnitVector(p0, e);
    // With radius 5 an end 12 away is pulled back to 10 along the same direction, as no chord is
    // longer than the diameter.
    if (calcDistance(p0, e) > 2.0f * r) e = p0 + u * (2.0f * r);
    if (calcCircleCentersFromChord(p0, e, r, c1, c2)) return true;
    // Rounding can leave half the chord a hair above the radius, so that no centre exists. The
    // second try uses a chord of 0.9999 times the diameter, 9.999 for radius 5, and reports it
    // through `replaced`.
    e = p0 + u * (2.0f * r * 0.9999f);
    replaced = true;
    return calcCircleCentersFromChord(p0, e, r, c1, c2);
}

// The arc of the radius and half-moon modes from p0 to p1 on the side the
// third point m picks: the centre farther from m; when both centres give
// the same turn, the sense follows m's side.
void radiusModeArc(TPointF p0, TPointF p1, TPointF c1, TPointF c2, TPointF m, TPointF& centre, float& sweep) {
    // At equal distances c1 is taken.
    centre = calcDistance(m, c2) > calcDistance(m, c1) ? c2 : c1;
    sweep = calcSignedAngle(centre, p0, p1, false, 0.0f);
    const float a1 = calcSignedAngle(c1, p0, p1, false, 0.0f);
    const float a2 = calcSignedAngle(c2, p0, p1, false, 0.0f);
    if (a1 == a2) {
        // A and B are p0 turned a quarter circle either way about c1, the middles of the two
        // possible half circles. The one nearer to m decides the sign of the sweep.
        const TPointF A = calcRotatedPoint(p0, c1, -90.0f);
        const TPointF B = calcRotatedPoint(p0, c1, 90.0f);
        sweep = calcDistance(B, m) < calcDistance(A, m) ? a1 : -a1;
    }
}

// The arc of three-point mode through p0, p1 and p2 (p1 and p2 may swap).
bool threePointArc(TPointF& p0, TPointF& p1, TPointF& p2, TPointF& centre, float& r, float& sweep, int* direction) {
    // The call may swap p1 and p2, so after it p1 is the end of the arc and p2 the point passed on
    // the way, whatever order they were clicked in. Callers must draw with the changed values.
    if (!calcCircleCenterFrom3Points(p0, p1, p2, centre, direction)) return false;
    r = calcDistance(p0, centre);
    // The centre lies on the chord here. Moving p2 in to 0.9999 of the radius (4.9995 for radius
    // 5) shifts the centre off the chord, so centre and radius are worked out anew.
    if (isSamePoint(centre, midpoint(p0, p1), 0.0f)) {
        // A half circle: the through point, pulled just inside, decides the side.
        p2 = centre + calcUnitVector(centre, p2) * (r * 0.9999f);
        if (!calcCircleCenterFrom3Points(p0, p1, p2, centre, direction)) return false;
        r = calcDistance(p0, centre);
    }
    // The arc from p0 to p1 that passes p2. (Finding the sense by turning p0
    // both ways and comparing to 0.01 mm cannot tell the two senses apart near
    // a half circle, so the sense comes from the angles themselves.)
    auto angleOf = [&centre](TPointF p) {
        return std::atan2(double(p.Y) - centre.Y, double(p.X) - centre.X) * 180.0 / std::numbers::pi;
    };
    auto positiveTurn = [](double from, double to) {
        // fmod keeps the sign of the difference, so a negative result is lifted by 360: from 350
        // to 10 gives -340 and then 20.
        const double d = std::fmod(to - from, 360.0);
        return d < 0.0 ? d + 360.0 : d;
    };
    const double a0 = angleOf(p0);
    const double toEnd = positiveTurn(a0, angleOf(p1));
    const double toThrough = positiveTurn(a0, angleOf(p2));
    // If p2 comes before p1 in the positive sense, that turn is right, otherwise the arc goes the
    // other way round. For p0 (0, 0), p1 (10, 0) and p2 (5, 2) the centre is (5, -5.25): the end
    // is at 272.8 degrees, p2 at 316.4, so the sweep is -87.2.
    sweep = float(toThrough < toEnd ? toEnd : -(360.0 - toEnd));
    return true;
}

void arcPreview(TToolStep& step, const std::vector<TPointF>& clicked, TPointF m, const TDrawingToolSettings& s,
                const TDrawingToolEnv& env) {
    const TPointF c0 = clicked.front();
    TToolPreview& pv = step.Preview;
    pv.Mouse = m;
    pv.Shown = true;
    if (s.ArcMode == TArcMode::ThreePoints) {
        if (clicked.size() == 1) {
            // One click is not enough for a circle, so a straight line to the pointer stands in
            // for the arc.
            pv.Arcs.push_back(lineShape(env, TToolPass::Preview, c0, m));
            return;
        }
        // Copies, because threePointArc may swap and move its points.
        TPointF p0 = c0, p1 = clicked[1], p2 = m, centre;
        float r = 0.0f, sweep = 0.0f;
        if (!threePointArc(p0, p1, p2, centre, r, sweep, nullptr)) return;
        if (r > 0.0f && !isSamePoint(p0, p1, 0.0f)) pv.Arcs.push_back(arcShape(env, TToolPass::Preview, centre, r, p0, p1, sweep));
        return;
    }
    // After one click the pointer is the end of the chord; after two the chord is set and the
    // pointer only picks the side.
    TPointF e = clicked.size() == 1 ? m : clicked[1];
    const std::optional<float> radius = arcRadiusFor(s, calcDistance(c0, e));
    if (!radius) return;
    const float r = *radius;
    TPointF c1, c2;
    bool replaced = false;
    if (!chordCentres(c0, e, r, c1, c2, replaced)) return;
    pv.ArcChordFixed = clicked.size() >= 2;
    if (r > 0.0f && !isSamePoint(c0, e, 0.0f)) {
        if (clicked.size() == 1) {
            // The side is still open, so both arcs are shown. When both centres give the same
            // turn, the second is negated so that it falls on the other side.
            const float a1 = calcSignedAngle(c1, c0, e, false, 0.0f);
            float a2 = calcSignedAngle(c2, c0, e, false, 0.0f);
            if (a2 == a1) a2 = -a2;
            pv.Arcs.push_back(arcShape(env, TToolPass::Preview, c1, r, c0, e, a1));
            pv.Arcs.push_back(arcShape(env, TToolPass::Preview, c2, r, c0, e, a2));
        } else {
            TPointF centre;
            float sweep = 0.0f;
            radiusModeArc(c0, e, c1, c2, m, centre, sweep);
            pv.Arcs.push_back(arcShape(env, TToolPass::Preview, centre, r, c0, e, sweep));
        }
    }
    // Measured after chordCentres may have shortened the chord, so the label gives the chord that
    // is drawn, not the distance to the pointer.
    const float chord = calcDistance(c0, e);
    if (chord > 0.0f) {
        pv.HasArcLabel = true;
        pv.ArcChordMiddle = midpoint(c0, e);
        pv.ArcChord = chord;
        pv.ArcRadius = r;
    }
}

void arcStep(TToolStep& step, const std::vector<TPointF>& clicked, TPointF point, const TDrawingToolSettings& s,
             const TDrawingToolEnv& env, TToolPass pass) {
    if (pass == TToolPass::Preview) return arcPreview(step, clicked, point, s, env);
    // A reference into the step: each pop_back or clear below changes the list the caller
    // receives.
    std::vector<TPointF>& pts = step.ClickedPoints;
    pts = clicked;
    pts.push_back(point);
    if (pts.size() == 1) return;
    const TPointF p0 = pts[0];
    if (s.ArcMode == TArcMode::ThreePoints) {
        if (pts.size() < 3) return;
        TPointF a = pts[0], b = pts[1], c = pts[2], centre;
        float r = 0.0f, sweep = 0.0f;
        int direction = 0;
        if (!threePointArc(a, b, c, centre, r, sweep, &direction)) {
            // Without a circle through the three points only the last click is dropped; the first
            // two stay and the third can be chosen again.
            pts.pop_back();
            return;
        }
        step.StatusKey = QStringLiteral("Angle=");
        step.StatusValue = QString::number(direction);
        step.Shapes.push_back(arcShape(env, pass, centre, r, a, b, sweep));
        pts.clear();
        return;
    }
    TPointF p1 = pts[1];
    const std::optional<float> radius = arcRadiusFor(s, calcDistance(p0, p1));
    TPointF c1, c2;
    bool replaced = false;
    // Runs for the second click and again for the third, with the chord worked out anew from the
    // stored points. On failure just the newest point is dropped.
    if (!radius || !chordCentres(p0, p1, *radius, c1, c2, replaced)) {
        pts.pop_back();
        return;
    }
    // The shortened end replaces the clicked one, so the third click starts from an end that has
    // centres.
    if (replaced) pts[1] = p1;
    if (pts.size() < 3) return;
    TPointF centre;
    float sweep = 0.0f;
    // The third point only picks the side and the sense; the arc still ends at p1.
    radiusModeArc(p0, p1, c1, c2, pts[2], centre, sweep);
    step.Shapes.push_back(arcShape(env, pass, centre, *radius, p0, p1, sweep));
    pts.clear();
}

} // namespace

TToolStep drawingToolStep(TDrawingTool aTool, const std::vector<TPointF>& clicked, TPointF aPoint, bool aShift,
                          const TDrawingToolSettings& aSettings, const TDrawingToolEnv& aEnv, TToolPass aPass) {
    TToolStep step;
    // A dot needs no earlier point, so one click completes it and its preview is an empty step.
    if (aTool == TDrawingTool::Dot) {
        if (aPass == TToolPass::Commit) {
            auto dot = toolShape(aEnv, aPass);
            dot->drawDotPath(aPoint, aSettings.DotRadius);
            step.Shapes.push_back(std::move(dot));
        }
        return step;
    }
    // The preview branches of the tools read the first clicked point without a check and rely on
    // this return.
    if (aPass == TToolPass::Preview && clicked.empty()) return step;
    // Shift constrains from the first point, in the preview and in the click alike.
    TPointF point = aPoint;
    // Line, rectangle and ellipse handle shift in their own steps, so only the Bezier and the arc
    // are constrained here. The reference is the first click, not the latest one.
    if (aShift && !clicked.empty() && !aSettings.NoConstraints && aTool != TDrawingTool::Line &&
        aTool != TDrawingTool::Rect && aTool != TDrawingTool::Ellipse)
        point = constrainDragPoint(clicked.front(), point, false);
    switch (aTool) {
    case TDrawingTool::Line: lineStep(step, clicked, point, aShift, false, aSettings, aEnv, aPass); break;
    case TDrawingTool::Rect: lineStep(step, clicked, point, aShift, true, aSettings, aEnv, aPass); break;
    case TDrawingTool::Bezier: bezierStep(step, clicked, point, aEnv, aPass); break;
    case TDrawingTool::Ellipse: ellipseStep(step, clicked, point, aShift, aSettings, aEnv, aPass); break;
    case TDrawingTool::Arc: arcStep(step, clicked, point, aSettings, aEnv, aPass); break;
    case TDrawingTool::Dot: break;
    }
    return step;
}

// ---- Geometry of the tools -----------------------------------------------------------------

TPointF applyFixedRectSize(TPointF aFirst, TPointF aPoint, const TDrawingToolSettings& aSettings) {
    TPointF p = aPoint;
    // The size is added to the first corner whichever side the pointer is on: first X 10, width 30
    // and the pointer at X -5 still give 40.
    if (aSettings.FixedRectWidth) p.X = aFirst.X + aSettings.RectWidth;
    if (aSettings.FixedRectHeight) p.Y = aFirst.Y + aSettings.RectHeight;
    return p;
}

TPointF applyFixedEllipseSize(TPointF aCentre, TPointF aPoint, const TDrawingToolSettings& aSettings) {
    // A fixed Y counts only together with a fixed X; on its own it changes nothing.
    if (!aSettings.FixedEllipseX) return aPoint;
    const float x = aSettings.EllipseX;
    // A fixed X alone gives a circle. The sizes are full axes, so 20 by 10 puts the corner at (10,
    // 5) from the centre.
    const float y = aSettings.FixedEllipseY ? aSettings.EllipseY : x;
    return aCentre + TPointF(x / 2.0f, y / 2.0f);
}

TPointF applyLineToolConstraints(TPointF aFirst, TPointF aPoint, const TDrawingToolSettings& aSettings,
                                 const TDrawingToolEnv& aEnv, TPointF& aRefDir, TPointF& aDir, float& aAngle,
                                 bool& aRelative) {
    aAngle = aSettings.LineAngle;
    // An angle of 0 counts as not relative. Both values go into the next call as requests and come
    // back as what was applied.
    aRelative = aSettings.LineAngleMode == TLineAngleMode::Relative && aAngle != 0.0f;
    aDir = calcRelativeLineDirection(aFirst, aPoint, aEnv, aAngle, aRelative, aRefDir);
    // Neither option: the point itself, without the rounding of a unit vector.
    if (!aRelative && !aSettings.FixedLineLength) return aPoint;
    // Without a fixed length the new end keeps the pointer's distance from the first point and
    // only changes direction.
    const float length = aSettings.FixedLineLength ? aSettings.LineLength : calcDistance(aFirst, aPoint);
    return aFirst + aDir * length;
}

// Finds the direction that makes the wanted angle with a line having an edge at aFirst. For each
// such line the angle is tried to both sides, and the candidate closest to the pointer wins.
// aAngle returns signed, and aRefDir is the direction it was measured from.
TPointF calcRelativeLineDirection(TPointF aFirst, TPointF aMouse, const TDrawingToolEnv& aEnv, float& aAngle,
                                  bool& aRelative, TPointF& aRefDir) {
    const TPointF toMouse = calcUnitVector(aFirst, aMouse);
    std::vector<TEdgeDraggingInfo> items;
    if (aRelative && aEnv.Document && aEnv.Intersections) {
        auto isLine = [](const TKV_Path* s) { return s && s->FShapeType == ShapeTypes::Line; };
        for (const TEdgeDraggingInfo& e : getEdgesAtPoint(*aEnv.Document, *aEnv.Intersections, aFirst)) {
            // A crossing counts when at least one of its two paths is a line; any other edge
            // counts when its own shape is one.
            if (e.FIntersection ? (isLine(e.FIntersection->FPath1) || isLine(e.FIntersection->FPath2))
                                : isLine(e.FKVPath))
                items.push_back(e);
        }
    }
    if (!aRelative || items.empty()) {
        // Nothing to measure from: the outputs are reset, so the caller falls back to the plain
        // direction and shows no angle.
        aRelative = false;
        aAngle = 0.0f;
        aRefDir = toMouse;
        return toMouse;
    }
    const float angle = aAngle;
    bool have = false;
    float best = 0.0f;
    TPointF bestDir, bestRef;
    float bestAngle = 0.0f;
    for (const TEdgeDraggingInfo& e : items) {
        TPointF ref;
        if (e.FIntersection) {
            // Lower than any cosine, so the first end tried is accepted. Of the ends of the
            // crossing lines, the one most nearly in the pointer's direction becomes the
            // reference.
            float bestCos = -2.0f;
            for (const TKV_Path* s : {e.FIntersection->FPath1, e.FIntersection->FPath2}) {
                if (!s || s->FShapeType != ShapeTypes::Line) continue;
                for (TPointF end : {s->FStartPt, s->FEndPt}) {
                    const TPointF d = calcUnitVector(aFirst, end);
                    const float c = calcCosine(d, toMouse);
                    if (c > bestCos) {
                        bestCos = c;
                        ref = d;
                    }
                }
            }
        } else if (e.FDraggingStartPt) {
            // The reference points from the edge along the line towards its other end, so the
            // angle is measured from the line itself and not from its extension.
            ref = calcUnitVector(e.FKVPath->FStartPt, e.FKVPath->FEndPt);
        } else {
            ref = calcUnitVector(e.FKVPath->FEndPt, e.FKVPath->FStartPt);
        }
        const TPointF plus = rotateVector(ref, angle);
        const TPointF minus = rotateVector(ref, -angle);
        // Both candidates are unit steps from the same point, so the nearer tip is also the
        // smaller angle to the pointer. With the reference along X, 30 degrees and the pointer at
        // (10, 4), the tips are (0.87, 0.5) and (0.87, -0.5), and the first wins.
        const float dPlus = calcDistance(aFirst + plus, aMouse);
        const float dMinus = calcDistance(aFirst + minus, aMouse);
        // A tie goes to the positive angle; between lines, the strict comparison below keeps the
        // one found first.
        const bool takePlus = !(dMinus < dPlus);
        const float d = takePlus ? dPlus : dMinus;
        if (!have || d < best) {
            have = true;
            best = d;
            bestDir = takePlus ? plus : minus;
            bestAngle = takePlus ? angle : -angle;
            bestRef = ref;
        }
    }
    aAngle = bestAngle;
    aRefDir = bestRef;
    return bestDir;
}

// The centres lie on the chord's perpendicular bisector, at the height given by Pythagoras: radius
// 5 and chord 8 give half 4 and height 3, one centre to each side. A chord longer than the
// diameter returns false and leaves both outputs alone.
bool calcCircleCentersFromChord(TPointF aP1, TPointF aP2, float aRadius, TPointF& aC1, TPointF& aC2) {
    const TPointF m = midpoint(aP1, aP2);
    const double half = calcDistance(aP1, m);
    const double h2 = double(aRadius) * aRadius - half * half;
    if (h2 < 0.0) return false;
    // When the chord is exactly a diameter both centres would fall on its middle; the small height
    // puts them on opposite sides, as far as float coordinates can hold it.
    const double h = h2 > 0.0 ? std::sqrt(h2) : 0.0009;
    const TPointF n = rotateVector(calcUnitVector(aP1, aP2), 90.0f);
    aC1 = {float(m.X + n.X * h), float(m.Y + n.Y * h)};
    aC2 = {float(m.X - n.X * h), float(m.Y - n.Y * h)};
    return true;
}

// The centre is where the perpendicular bisectors of P1-P3 and P2-P3 cross. The second point keeps
// its place only if it is at least as far from the first as the other two distances; otherwise it
// trades places with the third, in the caller's variables too. For (0, 0), (10, 0), (20, 5) the
// third becomes the second. The swap stays even when the call fails, while aCentre is written only
// on success.
bool calcCircleCenterFrom3Points(TPointF& aP1, TPointF& aP2, TPointF& aP3, TPointF& aCentre, int* aDirection) {
    if (calcDistance(aP1, aP3) > calcDistance(aP1, aP2) || calcDistance(aP1, aP2) < calcDistance(aP2, aP3))
        std::swap(aP2, aP3);
    const TPointF m13 = midpoint(aP1, aP3);
    const TPointF m23 = midpoint(aP2, aP3);
    const TPointF n13 = rotateVector(calcUnitVector(aP1, aP3), 90.0f) * 10000.0f;
    const TPointF n23 = rotateVector(calcUnitVector(aP2, aP3), 90.0f) * 10000.0f;
    // Two equal points give no bisector.
    if (n13.isZero() || n23.isZero() || calcUnitVector(aP1, aP3).isZero() || calcUnitVector(aP2, aP3).isZero())
        return false;
    TPointF c;
    // Three points on one line have parallel bisectors, which give no usable crossing.
    if (!calcLineIntersection(m13 - n13, m13 + n13, m23 - n23, m23 + n23, c)) return false;
    if (!std::isfinite(c.X) || !std::isfinite(c.Y)) return false;
    aCentre = c;
    if (aDirection) *aDirection = getRotationDirection(aP1, aP3, c);
    return true;
}

bool calcTangentPointsToCircle(const TKV_Path& aCircle, TPointF aPoint, TPointF& aT1, TPointF& aT2) {
    const TPointF c = aCircle.FCenter;
    const double r = aCircle.FWidth / 2.0;
    const double d = calcDistance(c, aPoint);
    const float q = float(r / d);
    // The ratio is the cosine of the angle at the centre between the point and a tangent point. It
    // exceeds 1 for a point inside the circle, and the negation also catches the undefined ratio
    // of a zero radius at the centre itself.
    if (!(q >= -1.0f && q <= 1.0f)) return false;
    const double base = std::acos((double(aPoint.X) - c.X) / d);
    // For radius 3 and a point 5 to the right of the centre the ratio is 0.6 and alpha 53.13
    // degrees, so the tangent points lie at (1.8, -2.4) and (1.8, 2.4) from the centre.
    const double alpha = std::acos(std::clamp(double(q), -1.0, 1.0));
    const double u = base + alpha;
    const double t = base - alpha;
    if (std::isnan(u) || std::isnan(t)) return false;
    // The arc cosine of the X share cannot tell above from below, so the sign of the Y difference
    // is put back here.
    const double side = aPoint.Y > c.Y ? 1.0 : -1.0;
    aT1 = {float(c.X + r * std::cos(u)), float(c.Y + side * r * std::sin(u))};
    aT2 = {float(c.X + r * std::cos(t)), float(c.Y + side * r * std::sin(t))};
    return true;
}

std::vector<TPointF> tangentSnapPoints(const TShapeList& aDocument, TPointF aPoint) {
    std::vector<TPointF> points;
    for (TKV_Path* s : aDocument) {
        // The test for a negative layer id comes first, so the layer list is asked only about ids
        // from 0 up.
        if (s->FLayerID < 0 || !aDocument.GetlayerVisible(s->FLayerID)) continue;
        if (s->FShapeType != ShapeTypes::Ellipse || std::fabs(s->FWidth - s->FHeight) > kCircleAxesMmF) continue;
        TPointF t1, t2;
        if (!calcTangentPointsToCircle(*s, aPoint, t1, t2)) continue;
        points.push_back(t1);
        // From a point on the rim both tangent points coincide, and one is enough.
        if (!isSamePoint(t1, t2, 0.0f)) points.push_back(t2);
    }
    return points;
}

// Collects a shift over all unselected lines, so that the circle's rim comes to touch lines that
// pass close to it. Lines are taken in document order and each one starts from the shift reached
// so far, so the order matters.
TCircleTangentSnap snapCircleTangentToLine(const TKV_Path& aCircle, const TShapeList& aDocument,
                                           const TCanvasView& aView) {
    TCircleTangentSnap snap;
    if (aCircle.FShapeType != ShapeTypes::Ellipse || std::fabs(aCircle.FWidth - aCircle.FHeight) > 0.001f)
        return snap;
    const float r = aCircle.FWidth / 2.0f;
    const TPointF centre = aCircle.FCenter;
    const float scale = aView.FScale.X;
    struct TPassing {
        float Distance;
        TPointF Foot;
        bool Touching;
    };
    std::vector<TPassing> passing;
    for (TKV_Path* line : aDocument) {
        if (line->FSelected || line->FShapeType != ShapeTypes::Line) continue;
        TPointF n, foot;
        float delta = 0.0f;
        if (!calcPerpendicularFoot(centre + snap.RealShift, *line, n, delta, foot)) continue;
        // Recorded before the distance test, so a line too far away to snap can still give a hint.
        // Distance and touching are those at the moment the line is visited.
        passing.push_back({delta, foot, std::fabs(r - delta) <= kOnLineMmF});
        const TPointF rim = centre + n * r;
        // The limit is 8 on the screen, so the reach in drawing units shrinks as the view is
        // enlarged: 0.8 at scale 10.
        if (!(calcDistance(foot, rim) * scale < 8.0f)) continue;
        const float g = calcDistance(aView.realToScreen(foot), aView.realToScreen(rim) + snap.ScreenShift);
        // A line that cuts the circle pushes the centre away, one outside pulls it closer. Radius
        // 5 and distance 4.8 at scale 10 leave a gap of 2 on the screen, and the shift of 0.2 in
        // the drawing brings the distance to 5.
        snap.ScreenShift += (r > delta ? -n : n) * g;
        snap.RealShift = snap.ScreenShift / scale;
        snap.Found = true;
    }
    // Stable, so lines at equal distance stay in document order when the two nearest are taken for
    // hints.
    std::stable_sort(passing.begin(), passing.end(),
                     [](const TPassing& a, const TPassing& b) { return a.Distance < b.Distance; });
    for (size_t i = 0; i < passing.size() && i < 2; ++i)
        snap.Hints.push_back({passing[i].Foot, passing[i].Touching});
    snap.ShiftedCentre = centre + snap.RealShift;
    return snap;
}

bool setSelectedLinesLength(const TShapeList& aDocument, float aLength) {
    bool changed = false;
    for (TKV_Path* s : getSelectedShapes(aDocument, true, true)) {
        if (s->FShapeType != ShapeTypes::Line) continue;
        // The start stays and the end moves along the line's direction: (0, 0) to (3, 4) with
        // length 10 ends at (6, 8).
        const TPointF end = s->FStartPt + calcUnitVector(s->FStartPt, s->FEndPt) * aLength;
        // Lines that already have this length are left untouched, so the result is true only if
        // some shape was redrawn.
        if (end.identicalTo(s->FEndPt)) continue;
        s->drawLinePath(s->FStartPt, end);
        s->resetBoundary();
        changed = true;
    }
    return changed;
}

bool setSelectedEllipsesSize(const TShapeList& aDocument, float aWidth, float aHeight) {
    bool changed = false;
    for (TKV_Path* s : getSelectedShapes(aDocument, true, true)) {
        if (s->FShapeType != ShapeTypes::Ellipse) continue;
        // Compared exactly, so even a tiny difference in size counts as a change.
        if (s->FWidth == aWidth && s->FHeight == aHeight) continue;
        // The ellipse is redrawn about its present centre, so it grows or shrinks evenly to all
        // sides.
        s->drawEllipsePath(s->GetCenter(), aWidth, aHeight);
        s->resetBoundary();
        changed = true;
    }
    return changed;
}
