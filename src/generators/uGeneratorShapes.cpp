/*
 * Makes, moves and turns the shapes that pattern generators hand back, and converts between arcs,
 * outlines and single shapes. A style and an id source go into each new shape, and the caller owns
 * the result through a unique pointer. Outlines are walked with a running current point, so each
 * segment starts where the one before it ended. Moving shifts the stored outline in place, while
 * turning draws it again from the turned points.
 */
#include "generators/uGeneratorShapes.h"

#include "settings/UKV_Pallet.h"
#include "model/UKorvel_document.h"
#include "platform/Tolerances.h"

#include <cmath>
#include <numbers>

TShapeIdSource documentIdSource(TShapeList& document) {
    return [&document] { return document.getNextID(); };
}

TGeneratorStyle TGeneratorStyle::fromPallet(const TDrawPallet& entry, int index) {
    return {index, entry.getColor(), entry.FThickness, entry.FDash};
}

std::unique_ptr<TKV_Path> newStyledShape(const TGeneratorStyle& style, int id) {
    return std::make_unique<TKV_Path>(style.PalletIndex, style.Color, style.Thickness, style.Dash, id);
}

std::unique_ptr<TKV_Path> newLineShape(const TGeneratorStyle& style, int id, TPointF a, TPointF b) {
    auto shape = newStyledShape(style, id);
    shape->drawLinePath(a, b);
    return shape;
}

void moveGeneratedShape(TKV_Path& shape, TPointF v) {
    shape.FData.translate(v.X, v.Y);
    shape.setField(shape.FStartPt, shape.FStartPt + v);
    shape.setField(shape.FEndPt, shape.FEndPt + v);
    shape.setField(shape.FCenter, shape.FCenter + v);
    shape.setField(shape.FBezierCp1, shape.FBezierCp1 + v);
    shape.setField(shape.FBezierCp2, shape.FBezierCp2 + v);
    // Runs after both end points have been shifted, so the line's parameters belong to the new
    // position.
    if (shape.FShapeType == ShapeTypes::Line) shape.calcLineParam();
    shape.resetBoundary();
}

void rotateShapeAbout(TKV_Path& shape, TPointF centre, float degrees) {
    // Returns a new point, so all the turned points exist before a draw call below can overwrite
    // the fields they were read from.
    auto turn = [&](TPointF p) { return calcRotatedPoint(p, centre, degrees); };
    if (shape.FShapeType == ShapeTypes::Line) {
        shape.drawLinePath(turn(shape.FStartPt), turn(shape.FEndPt));
    } else if (shape.FShapeType == ShapeTypes::Bezier) {
        shape.drawBezierPath(turn(shape.FStartPt), turn(shape.FBezierCp1), turn(shape.FBezierCp2), turn(shape.FEndPt));
    } else if (shape.FShapeType == ShapeTypes::Arc) {
        shape.drawArcPath(turn(shape.FCenter), {shape.FWidth, shape.FHeight}, turn(shape.FStartPt), turn(shape.FEndPt),
                          shape.FSweepAngle);
    }
}

TGeneratedShapes outlineToShapes(const TPathData& path, const TGeneratorStyle& style, const TShapeIdSource& ids,
                                 int groupId, float factor) {
    TGeneratedShapes out;
    const auto& pts = path.points();
    TPointF current;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const TPointF p = pts[i].Point * factor;
        switch (pts[i].Kind) {
        // Starts a new figure without a shape; the next segment begins here.
        case TPathPointKind::MoveTo: current = p; break;
        case TPathPointKind::Close: current = p; break;  // a close's point is its figure's start
        case TPathPointKind::LineTo: {
            auto line = newLineShape(style, ids(), current, p);
            line->setField(line->FGroupID, groupId);
            out.push_back(std::move(line));
            current = p;
            break;
        }
        case TPathPointKind::CurveTo: {
            // A cubic is three CurveTo entries; a stray one is read as a line.
            if (i + 2 < pts.size() && pts[i + 1].Kind == TPathPointKind::CurveTo &&
                pts[i + 2].Kind == TPathPointKind::CurveTo) {
                const TPointF c2 = pts[i + 1].Point * factor;
                const TPointF end = pts[i + 2].Point * factor;
                auto curve = newStyledShape(style, ids());
                // Here p is the first handle, not an end point; the curve ends at the third entry.
                curve->drawBezierPath(current, p, c2, end);
                curve->setField(curve->FGroupID, groupId);
                out.push_back(std::move(curve));
                current = end;
                // Skips the second and third entries of this cubic; the loop's own step passes the
                // first.
                i += 2;
            } else {
                auto line = newLineShape(style, ids(), current, p);
                line->setField(line->FGroupID, groupId);
                out.push_back(std::move(line));
                current = p;
            }
            break;
        }
        }
    }
    return out;
}

void appendArcAsCubics(TPathData& path, TPointF centre, double radius, double startDeg, double sweepDeg) {
    // Written as "not above 0" so that a sweep that is not a number is refused too; the path then
    // gets not even a move.
    if (!(std::fabs(sweepDeg) > 0.0) || !std::isfinite(sweepDeg)) return;
    // A sweep of 100 degrees gives 2 pieces of 50. The slack keeps rounding just above a multiple
    // of 90 from adding a piece, and the lower bound of 1 keeps a tiny sweep from dividing by zero
    // below.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweepDeg) / 90.0 - kWholeCountSlack)));
    const double step = sweepDeg / pieces * std::numbers::pi / 180.0;
    // For radius 10 and a piece of 90 degrees this is 13.333 * tan(22.5 degrees), about 5.523.
    const double handle = radius * 4.0 / 3.0 * std::tan(step / 4.0);
    const double cx = centre.X, cy = centre.Y;
    double a = startDeg * std::numbers::pi / 180.0;
    auto at = [&](double angle) {
        return TPointF(static_cast<float>(cx + radius * std::cos(angle)), static_cast<float>(cy + radius * std::sin(angle)));
    };
    path.moveTo(at(a));
    for (int k = 0; k < pieces; ++k) {
        const double b = a + step;
        // Tangent directions (-sin, cos) at both ends; handle carries the sign of the sweep.
        const TPointF c1(static_cast<float>(cx + radius * std::cos(a) - handle * std::sin(a)),
                         static_cast<float>(cy + radius * std::sin(a) + handle * std::cos(a)));
        const TPointF c2(static_cast<float>(cx + radius * std::cos(b) + handle * std::sin(b)),
                         static_cast<float>(cy + radius * std::sin(b) - handle * std::cos(b)));
        path.curveTo(c1, c2, at(b));
        // The next piece starts from the very angle this one ended at, so its handle is computed
        // for the point where the two meet.
        a = b;
    }
}
