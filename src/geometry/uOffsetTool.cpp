// The offset tool's single offsets, the routine shared by preview and commit,
// the adding of committed shapes and the snapping of ends onto lines.
#include "geometry/uOffsetTool.h"

#include "geometry/UPathConnection.h"
#include "model/UKorvel_geometry.h"
#include "model/uBezier.h"
#include "platform/NumberText.h"

#include <cmath>
#include <numbers>

namespace {

bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

double dist(TPointF a, TPointF b) { return std::hypot(double(a.X) - b.X, double(a.Y) - b.Y); }

// Arc and curve ends this near a line end are taken onto it.
constexpr double kSnapEndReach = 0.1;
// A line end this near an arc's circle counts as lying on it: line ends are
// kept to 0.0001, and the arc's outline then meets the end within this.
constexpr double kArcEndOnCircleMm = 0.001;

TPointF shifted(TPointF p, double dx, double dy) {
    return {static_cast<float>(p.X + dx), static_cast<float>(p.Y + dy)};
}

// The run-time library's equality with automatic tolerance, as the straight
// Bezier test has always compared coordinates.
bool sameValueAuto(float a, float b) {
    const double tol = std::max(0.0001, 0.0001 * std::min(std::fabs(double(a)), std::fabs(double(b))));
    return std::fabs(double(a) - b) <= tol;
}

float roundToThousandth(double v) {
    return static_cast<float>(static_cast<double>(rounding::roundHalfAwayFromZero(v * 1000.0)) / 1000.0);
}

bool isChainPieceType(const TKV_Path& s) {
    return isType(s, ShapeTypes::Line) || isType(s, ShapeTypes::Bezier) || isType(s, ShapeTypes::Arc);
}

} // namespace

TPointF TOffsetToolInput::mouseReal() const {
    return {roundToThousandth((double(MouseScreen.X) - ViewOffset.X) / Scale),
            roundToThousandth((double(MouseScreen.Y) - ViewOffset.Y) / Scale)};
}

TOffsetShapes TOffsetToolResult::takeShapes() {
    TOffsetShapes shapes;
    shapes.reserve(Items.size());
    for (TOffsetToolItem& item : Items) shapes.push_back(std::move(item.Shape));
    Items.clear();
    return shapes;
}

std::string offsetRadiusText(float aRadius) { return numtext::formatFloat15(static_cast<double>(aRadius)); }

// ---- Single offsets ----------------------------------------------------------------------

TPointF offsetPointTowardMouse(TPointF P, TPointF A, TPointF B, TPointF M, float d) {
    if (roundToHundredth(A.X) == roundToHundredth(B.X)) return M.X >= A.X ? shifted(P, d, 0) : shifted(P, -d, 0);
    if (roundToHundredth(A.Y) == roundToHundredth(B.Y)) return M.Y >= A.Y ? shifted(P, 0, d) : shifted(P, 0, -d);
    const double m = (double(B.Y) - A.Y) / (double(B.X) - A.X);
    const double k = -1.0 / m;
    const double u = std::sqrt(1.0 / (k * k + 1.0));
    const TPointF c1 = shifted(P, d * u, d * u * k);
    const TPointF c2 = shifted(P, -d * u, -d * u * k);
    return dist(M, c2) > dist(M, c1) ? c1 : c2;
}

std::unique_ptr<TKV_Path> createOffsetLine(const TKV_Path& S, TPointF aMouse, float aDistance,
                                           const TOffsetShapeMaker& maker) {
    // The side is decided once, where the line passes nearest to the mouse,
    // and both ends move by the same shift: decided at each end apart, the
    // two candidates at an end far from the mouse differ in distance from it
    // by less than the rounding of their points, and a long line's far end
    // could land on the other side.
    const double ax = S.FStartPt.X, ay = S.FStartPt.Y;
    const double vx = double(S.FEndPt.X) - ax, vy = double(S.FEndPt.Y) - ay;
    const double l2 = vx * vx + vy * vy;
    const double t = l2 > 0.0 ? std::clamp(((double(aMouse.X) - ax) * vx + (double(aMouse.Y) - ay) * vy) / l2, 0.0, 1.0) : 0.0;
    const TPointF foot = shifted(S.FStartPt, t * vx, t * vy);
    const TPointF moved = offsetPointTowardMouse(foot, S.FStartPt, S.FEndPt, aMouse, aDistance);
    const double sx = double(moved.X) - foot.X, sy = double(moved.Y) - foot.Y;
    // The shift itself exact, not the difference of two rounded points: along
    // the axis for a line that counts as vertical or horizontal, else along
    // the line's normal to the side decided.
    double nx = 0.0, ny = 0.0;
    if (roundToHundredth(S.FStartPt.X) == roundToHundredth(S.FEndPt.X)) {
        nx = sx >= 0.0 ? aDistance : -aDistance;
    } else if (roundToHundredth(S.FStartPt.Y) == roundToHundredth(S.FEndPt.Y)) {
        ny = sy >= 0.0 ? aDistance : -aDistance;
    } else {
        const double L = std::sqrt(l2);
        const double side = sx * vy - sy * vx >= 0.0 ? 1.0 : -1.0;
        nx = side * aDistance * vy / L;
        ny = -side * aDistance * vx / L;
    }
    auto shape = maker.newShape();
    shape->drawLinePath(shifted(S.FStartPt, nx, ny), shifted(S.FEndPt, nx, ny));
    return shape;
}

namespace {

// The Bezier shapes of an offset fitted to a tolerance.
TOffsetShapes bezierShapes(const std::vector<TBezier>& pieces, const TOffsetShapeMaker& maker) {
    TOffsetShapes shapes;
    for (const TBezier& o : pieces) {
        auto shape = maker.newShape();
        shape->drawBezierPath(o.a, o.b, o.c, o.d);
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

} // namespace

TOffsetShapes createOffsetCircle(const TKV_Path& S, TPointF aMouse, float aDistance, const TOffsetShapeMaker& maker,
                                 float& aRadius) {
    TOffsetShapes shapes;
    const TPointF c = S.FCenter;
    aRadius = static_cast<float>(dist(aMouse, c));
    const double a = S.FWidth / 2.0, b = S.FHeight / 2.0;
    // The whole ellipse from its stored start (the left end of the long
    // axis) round, growing in angle: the offset d moves outward.
    const TOutlineCurve ellipse = TOutlineCurve::arc(toVec2D(c), a, b, std::numbers::pi, 2.0 * std::numbers::pi);
    if (ellipse.isCircular() || !(a > 0.0) || !(b > 0.0)) {
        const float d = aRadius > S.FWidth / 2.0f ? aDistance : -aDistance;
        const float width = S.FWidth + 2.0f * d;
        const float height = S.FHeight + 2.0f * d;
        // An inward offset as large as the radius leaves no circle: refused, as
        // for arcs, rather than drawn with a size of zero or less.
        if (!(width > 0.0f) || !(height > 0.0f)) return shapes;
        auto shape = maker.newShape();
        shape->drawEllipsePath(c, width, height);
        shapes.push_back(std::move(shape));
        return shapes;
    }
    const double mx = (double(aMouse.X) - c.X) / a, my = (double(aMouse.Y) - c.Y) / b;
    const bool outside = mx * mx + my * my > 1.0;
    // Inward as deep as the smaller semi-axis the offset closes up at the centre.
    if (!outside && !(aDistance < std::min(a, b))) return shapes;
    const double d = outside ? aDistance : -aDistance;
    return bezierShapes(offsetCurveWithin(ellipse, d, true, kCurveOffsetToleranceMm / 2.0), maker);
}

TOffsetShapes createOffsetArc(TKV_Path& S, TPointF aMouse, float aDistance, const TOffsetShapeMaker& maker) {
    TOffsetShapes shapes;
    const TPointF c = S.FCenter;
    TOutlineCurve arc;
    if (outlineCurveOfShape(S, arc) && !arc.isCircular()) {
        // Beyond an arc of an ellipse: outside the ellipse, within the sweep
        // (the parameter of the mouse's direction from the centre lies in it).
        const double mx = (double(aMouse.X) - c.X) / arc.rx, my = (double(aMouse.Y) - c.Y) / arc.ry;
        double along = (std::atan2(my, mx) - arc.a0) * (arc.sweep >= 0.0 ? 1.0 : -1.0);
        along = std::fmod(along, 2.0 * std::numbers::pi);
        if (along < 0.0) along += 2.0 * std::numbers::pi;
        const bool beyond = mx * mx + my * my >= 1.0 && along <= std::fabs(arc.sweep);
        // Outward is the right-hand side of an arc of growing angle.
        const double outward = beyond ? aDistance : -aDistance;
        const double toRight = arc.sweep > 0.0 ? outward : -outward;
        return bezierShapes(offsetCurveWithin(arc, toRight, false, kCurveOffsetToleranceMm / 2.0), maker);
    }
    // The ray from the centre to the mouse meets the arc only when the mouse
    // lies beyond it within its sweep. No document: the probe is on no layer.
    TKV_Path ray(0, 0, 1.0f, TStrokeDash::Solid, -1);
    ray.drawLinePath(c, aMouse);
    const bool beyond = !calcPathIntersections(S, ray, nullptr, false).empty();
    const float d = beyond ? aDistance : -aDistance;
    const TPointF newStart = S.FStartPt + calcUnitVector(c, S.FStartPt) * d;
    const TPointF newEnd = S.FEndPt + calcUnitVector(c, S.FEndPt) * d;
    const TPointF radii(S.FWidth + d, S.FHeight + d);
    if (!(radii.X > 0.0f) || !(radii.Y > 0.0f)) return shapes;
    auto shape = maker.newShape();
    shape->drawArcPath(c, radii, newStart, newEnd, S.FSweepAngle);
    shapes.push_back(std::move(shape));
    return shapes;
}

TOffsetShapes createOffsetShape(const TKV_Path& S, TPointF P, float aDistance, const TOffsetShapeMaker& maker) {
    const TPointF pts[] = {S.FStartPt, S.FBezierCp1, S.FBezierCp2, S.FEndPt};
    auto allSame = [&](auto coord) {
        for (const TPointF& p : pts)
            if (!sameValueAuto(coord(p), coord(S.FStartPt))) return false;
        return true;
    };
    double sx = 0.0, sy = 0.0;
    if (allSame([](TPointF p) { return p.X; })) sx = P.X > S.FStartPt.X ? aDistance : -aDistance;
    else if (allSame([](TPointF p) { return p.Y; })) sy = P.Y > S.FStartPt.Y ? aDistance : -aDistance;

    std::vector<TBezier> pieces;
    if (sx != 0.0 || sy != 0.0) {
        pieces.push_back({shifted(pts[0], sx, sy), shifted(pts[1], sx, sy), shifted(pts[2], sx, sy),
                          shifted(pts[3], sx, sy)});
    } else {
        const TBezier curve{S.FStartPt, S.FBezierCp1, S.FBezierCp2, S.FEndPt};
        pieces = OffsetCubicBezierWithin(curve, static_cast<float>(bezierOffsetSide(S, P, aDistance)) * aDistance);
    }
    return bezierShapes(pieces, maker);
}

// ---- The tool ----------------------------------------------------------------------------

TOffsetToolResult offsetTool(const std::vector<TKV_Path*>& aSelection, const TOffsetToolInput& input, bool aPreview,
                             TShapeList* document) {
    TOffsetToolResult result;
    const TOffsetShapeMaker maker{aPreview, input.Style, document};
    const TPointF M = input.mouseReal();
    const float d = input.Distance;
    if (!isOffsetDistance(d)) return result;
    TAlphaColor stroke = input.PreviewColor;

    bool chainable = aSelection.size() > 1;
    for (const TKV_Path* s : aSelection) chainable = chainable && isChainPieceType(*s);
    if (chainable) {
        std::vector<TKV_Path*> chain;
        std::vector<std::unique_ptr<TKV_Path>> copies; // reversed pieces, freed on return
        if (sortIntoChain(aSelection, chain, copies)) {
            result.ChainMode = true;
            const TPointF first = chain.front()->FStartPt;
            const TPointF last = chain.back()->FEndPt;
            const bool closed = std::fabs(last.X - first.X) <= 0.5f && std::fabs(last.Y - first.Y) <= 0.5f;
            for (auto& shape : smartOffsetChain(chain, M, closed, d, maker))
                result.Items.push_back({std::move(shape), stroke, false});
            return result;
        }
    }

    for (TKV_Path* S : aSelection) {
        TOffsetShapes shapes;
        bool handles = false;
        if (isType(*S, ShapeTypes::Line)) {
            shapes.push_back(createOffsetLine(*S, M, d, maker));
        } else if (isType(*S, ShapeTypes::Bezier)) {
            shapes = createOffsetShape(*S, M, d, maker);
            handles = true;
        } else if (isType(*S, ShapeTypes::Ellipse)) {
            shapes = createOffsetCircle(*S, M, d, maker, result.Radius);
            result.HasRadius = true;
        } else if (isType(*S, ShapeTypes::Arc)) {
            shapes = createOffsetArc(*S, M, d, maker);
        }
        // The pieces of one shape's offset are drawn in one stroke.
        for (auto& shape : shapes)
            if (shape) result.Items.push_back({std::move(shape), stroke, handles});
        // The handles are drawn in blue, and the canvas keeps that stroke.
        if (handles && !shapes.empty()) stroke = kOffsetHandleColor;
    }
    return result;
}

// ---- Commit ------------------------------------------------------------------------------

int addOffsetResults(TShapeList& document, TIntersections& intersections, TOffsetShapes& results, int activeLayer,
                     const TMandalaOffsetAdder& mandalaAdder, const TIntersectionUpkeepState& state) {
    const int n = static_cast<int>(results.size());
    for (std::unique_ptr<TKV_Path>& shape : results) {
        if (mandalaAdder) {
            mandalaAdder(*shape);
            shape.reset();
            continue;
        }
        TKV_Path* added = shape.get();
        document.add(std::move(shape), activeLayer);
        calcIntersectionsOfPath(document, intersections, *added, state);
    }
    results.clear();
    return n;
}

int snapArcAndBezierEndsToLines(TShapeList& document, TIntersections& intersections,
                                const TIntersectionUpkeepState& state) {
    std::vector<TKV_Path*> lines;
    for (TKV_Path* s : document)
        if (isType(*s, ShapeTypes::Line)) lines.push_back(s);

    int redrawn = 0;
    for (TKV_Path* A : document) {
        const bool arc = isType(*A, ShapeTypes::Arc);
        if (!arc && !isType(*A, ShapeTypes::Bezier)) continue;
        bool moved = false;
        for (const TKV_Path* L : lines) {
            if (L == A) continue;
            auto snap = [&](bool atStart, TPointF first, TPointF second) {
                const TPointF end = atStart ? A->FStartPt : A->FEndPt;
                TPointF target;
                if (end != first && dist(end, first) < kSnapEndReach)
                    target = first;
                else if (end != second && dist(end, second) < kSnapEndReach)
                    target = second;
                else
                    return;
                if (!arc) {
                    // A curve's end is its own: the handles stay and the curve still runs through it.
                    A->setField(atStart ? A->FStartPt : A->FEndPt, target);
                    moved = true;
                    return;
                }
                // An arc's ends lie on its circle: it takes a line end only
                // where that end lies on the circle too, turning its end along
                // the circle (the sweep follows); any other arc stays as it is.
                const TPointF onCircle = projectOntoCircle(target, A->FCenter, A->FWidth);
                if (dist(onCircle, target) > kArcEndOnCircleMm) return;
                if (atStart)
                    moveArcStartTo(*A, target);
                else
                    moveArcEndTo(*A, target);
                moved = true;
            };
            snap(true, L->FStartPt, L->FEndPt);
            snap(false, L->FEndPt, L->FStartPt);
        }
        if (!moved) continue;
        removeIntersectionsOfPath(intersections, A);
        if (!arc) A->drawBezierPath(A->FStartPt, A->FBezierCp1, A->FBezierCp2, A->FEndPt);
        calcIntersectionsOfPath(document, intersections, *A, state);
        ++redrawn;
    }
    return redrawn;
}
