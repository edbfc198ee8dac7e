#include "generators/uDiceCup.h"

#include "generators/uFrustumPattern.h"
#include "model/uBezier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Between the bottom disc and the closing edge's end, and at most between the disc and the panel (mm).
constexpr double kDiscClearance = 4.0;

double within(double value, double lo, double hi, double fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, lo, hi);
}

// The cubic of a "BEZIER", or a "LINE" as a straight cubic.
TBezier curveOf(const TKV_Path& shape) {
    if (shape.FShapeType == ShapeTypes::Bezier) return {shape.FStartPt, shape.FBezierCp1, shape.FBezierCp2, shape.FEndPt};
    const TPointF a = shape.FStartPt, d = shape.FEndPt;
    return {a, a + (d - a) / 3.0f, a + (d - a) * (2.0f / 3.0f), d};
}

struct TDPoint {
    double X, Y;
};

TDPoint evalCubic(const TBezier& c, double t) {
    const double u = 1.0 - t;
    const double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
    return {b0 * c.a.X + b1 * c.b.X + b2 * c.c.X + b3 * c.d.X, b0 * c.a.Y + b1 * c.b.Y + b2 * c.c.Y + b3 * c.d.Y};
}

// Even-odd containment in a closed polygon.
bool insidePolygon(const std::vector<TPointF>& polygon, double x, double y) {
    bool inside = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = polygon[i].X, yi = polygon[i].Y, xj = polygon[j].X, yj = polygon[j].Y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// Distance from p to the closed polygon's edges.
double distanceToPolygon(const std::vector<TPointF>& polygon, TPointF p) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const double ax = polygon[j].X, ay = polygon[j].Y, dx = polygon[i].X - ax, dy = polygon[i].Y - ay;
        const double l2 = dx * dx + dy * dy;
        const double t = l2 > 0.0 ? std::clamp(((p.X - ax) * dx + (p.Y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(p.X - (ax + t * dx), p.Y - (ay + t * dy)));
    }
    return best;
}

// A point just off the curve's middle on the side where the panel is, so
// that the offset goes into the panel wherever the panel lies.
TPointF pointInsidePanel(const TKV_Path& piece, const std::vector<TPointF>& panel) {
    const TBezier c = curveOf(piece);
    const TPointF mid = BezierPointAt(c, 0.5f);
    const TPointF d = BezierDerivativeAt(c, 0.5f);
    const TPointF n = calcUnitVector({0.0f, 0.0f}, {d.Y, -d.X});
    const float step = 0.5f;
    const TPointF plus = mid + n * step;
    return insidePolygon(panel, plus.X, plus.Y) ? plus : mid - n * step;
}

TPointF midpoint(TPointF a, TPointF b) {
    return {static_cast<float>((double(a.X) + b.X) / 2.0), static_cast<float>((double(a.Y) + b.Y) / 2.0)};
}

} // namespace

TDiceCupSettings TDiceCupSettings::validated() const {
    const TDiceCupSettings d = Default();
    TDiceCupSettings s = *this;
    s.TopD = within(TopD, 0.01, 10000.0, d.TopD);
    s.BottomD = within(BottomD, 0.01, 10000.0, d.BottomD);
    s.CupHeight = within(CupHeight, 0.01, 100000.0, d.CupHeight);
    s.LeatherThickness = within(LeatherThickness, 0.01, 10000.0, d.LeatherThickness);
    s.OffsetSb = within(OffsetSb, 0.01, 10000.0, d.OffsetSb);
    // The factor's box has no bounds of its own.
    s.CompensationFactor = std::isfinite(CompensationFactor) ? CompensationFactor : d.CompensationFactor;
    s.OffsetSd = within(OffsetSd, 0.01, 10000.0, d.OffsetSd);
    s.OffsetSs = within(OffsetSs, 0.01, 10000.0, d.OffsetSs);
    s.OffsetSt = within(OffsetSt, 0.01, 10000.0, d.OffsetSt);
    return s;
}

bool isDiceCupCylinder(double topD, double bottomD) {
    const double tolerance = std::max(1e-4, 1e-4 * std::min(std::fabs(topD), std::fabs(bottomD)));
    return std::fabs(topD - bottomD) <= tolerance;
}

TPathData buildDiceCupSideOutline(const TDiceCupSettings& input) {
    const TDiceCupSettings s = input.validated();
    const double Dt = s.neutralTopD(), Db = s.neutralBottomD(), h = s.CupHeight;
    TPathData path;
    if (isDiceCupCylinder(s.TopD, s.BottomD)) {
        // A correction factor can make the neutral diameter vanish; that is no cup.
        if (!(Db > 0)) throw EFrustumPatternError(FrustumMessages::kNotPositive);
        const float c = static_cast<float>(std::numbers::pi * Db);
        const float H = static_cast<float>(h);
        path.moveTo({H, 0.0f});
        path.curveTo({H, c / 4.0f}, {H, 3.0f * c / 4.0f}, {H, c});
        path.lineTo({0.0f, c});
        path.curveTo({0.0f, 3.0f * c / 4.0f}, {0.0f, c / 4.0f}, {0.0f, 0.0f});
        return path;
    }
    const TFrustumPattern p = ComputeFrustumPattern(Dt, Db, h);
    const std::string text = BuildFrustumSectorPath(p.OuterRadius, p.InnerRadius, p.SectorAngleDeg, 0.0);
    path.fromSvgText(text);
    return path;
}

TPointF diceCupPlacement(const TRectF& outlineBounds, const TRectF& drawingBounds, double bottomD) {
    return {static_cast<float>(drawingBounds.Right + 1.5 * bottomD - outlineBounds.Left), -outlineBounds.Top};
}

TGeneratedShapes offsetBezierToward(const TKV_Path& curve, TPointF directionPoint, float distance,
                                    const TGeneratorStyle& style, const TShapeIdSource& ids) {
    const TBezier c = curveOf(curve);
    const TPointF mid = BezierPointAt(c, 0.5f);
    const TPointF d = BezierDerivativeAt(c, 0.5f);
    // A positive offset goes to (d.y, -d.x); take the sign that faces the point.
    const double side = double(d.Y) * (double(directionPoint.X) - mid.X) - double(d.X) * (double(directionPoint.Y) - mid.Y);
    TGeneratedShapes pieces;
    for (const TBezier& o : OffsetCubicBezierWithin(c, side >= 0 ? distance : -distance)) {
        auto shape = newStyledShape(style, ids());
        shape->drawBezierPath(o.a, o.b, o.c, o.d);
        pieces.push_back(std::move(shape));
    }
    return pieces;
}

bool findDistanceMarkPoint(const std::vector<const TKV_Path*>& curves, TPointF centre, double distance, TPointF toward,
                           TPointF& point) {
    constexpr int kSteps = 256;
    bool found = false;
    double best = 0.0;
    auto gap = [&](const TBezier& c, double t) {
        const TDPoint p = evalCubic(c, t);
        return std::hypot(p.X - centre.X, p.Y - centre.Y) - distance;
    };
    auto consider = [&](const TBezier& c, double t) {
        const TDPoint p = evalCubic(c, t);
        const double d = std::hypot(p.X - toward.X, p.Y - toward.Y);
        if (!found || d < best) {
            found = true;
            best = d;
            point = TPointF(static_cast<float>(p.X), static_cast<float>(p.Y));
        }
    };
    for (const TKV_Path* shape : curves) {
        const TBezier c = curveOf(*shape);
        double t0 = 0.0, g0 = gap(c, 0.0);
        if (g0 == 0.0) consider(c, 0.0);
        for (int i = 1; i <= kSteps; ++i) {
            const double t1 = static_cast<double>(i) / kSteps;
            const double g1 = gap(c, t1);
            if (g1 == 0.0) {
                consider(c, t1);
            } else if ((g0 < 0.0) != (g1 < 0.0) && g0 != 0.0) {
                double lo = t0, hi = t1, glo = g0;
                for (int k = 0; k < 60; ++k) {
                    const double m = (lo + hi) / 2.0, gm = gap(c, m);
                    if ((gm < 0.0) == (glo < 0.0)) {
                        lo = m;
                        glo = gm;
                    } else {
                        hi = m;
                    }
                }
                consider(c, (lo + hi) / 2.0);
            }
            t0 = t1;
            g0 = g1;
        }
    }
    return found;
}

TDiceCupLayout makeDiceCupLayout(const TDiceCupSettings& input, const TRectF& drawingBounds,
                                 const TGeneratorStyle& current, const TGeneratorStyle& guide,
                                 const TShapeIdSource& ids) {
    const TDiceCupSettings s = input.validated();
    TDiceCupLayout out;

    TPathData outline = buildDiceCupSideOutline(s);
    const TPointF move = diceCupPlacement(outline.pointBounds(), drawingBounds, s.BottomD);
    outline.translate(move.X, move.Y);
    out.SidePanel = outlineToShapes(outline, current, ids, 0);

    // Outer rim up to the seam edge (the first line), inner rim after it.
    const auto seam = std::find_if(out.SidePanel.begin(), out.SidePanel.end(),
                                   [](const auto& p) { return p->FShapeType == ShapeTypes::Line; });
    if (seam == out.SidePanel.end()) return out;
    out.OuterRimCount = static_cast<int>(seam - out.SidePanel.begin());
    out.InnerRimCount = static_cast<int>(out.SidePanel.end() - seam) - 1;
    if (out.OuterRimCount == 0 || out.InnerRimCount == 0) return out;
    std::vector<const TKV_Path*> outer, inner;
    for (int i = 0; i < out.OuterRimCount; ++i) outer.push_back(out.SidePanel[static_cast<std::size_t>(i)].get());
    for (std::size_t i = static_cast<std::size_t>(out.OuterRimCount) + 1; i < out.SidePanel.size(); ++i)
        inner.push_back(out.SidePanel[i].get());

    out.ClosingEdge = newLineShape(current, ids(), outer.front()->FStartPt, inner.back()->FEndPt);

    // The panel as a polygon, to offset each rim into it.
    TPathData closedOutline = outline;
    closedOutline.lineTo(outer.front()->FStartPt);
    std::vector<TPointF> panel;
    const TPathData flatOutline = closedOutline.flattened(0.1f);
    for (const TPathPoint& p : flatOutline.points())
        if (p.Kind != TPathPointKind::Close) panel.push_back(p.Point);
    const auto offsetRim = [&](const std::vector<const TKV_Path*>& rim, double distance, TGeneratedShapes& line) {
        for (const TKV_Path* piece : rim)
            for (auto& shape : offsetBezierToward(*piece, pointInsidePanel(*piece, panel), static_cast<float>(distance),
                                                  guide, ids))
                line.push_back(std::move(shape));
    };
    offsetRim(inner, s.OffsetSd, out.LowerLine);
    offsetRim(outer, s.OffsetSt, out.UpperLine);

    // The four corners of the stitch outline.
    out.LowerMarkToward = midpoint(inner.front()->FStartPt, inner.back()->FEndPt);
    out.UpperMarkToward = midpoint(outer.front()->FStartPt, outer.back()->FEndPt);
    std::vector<const TKV_Path*> lower, upper;
    for (const auto& p : out.LowerLine) lower.push_back(p.get());
    for (const auto& p : out.UpperLine) upper.push_back(p.get());
    const double ss = s.OffsetSs;
    out.MarksFound =
        findDistanceMarkPoint(lower, lower.front()->FStartPt, ss, out.LowerMarkToward, out.Marks[0]) &&
        findDistanceMarkPoint(lower, lower.back()->FEndPt, ss, out.LowerMarkToward, out.Marks[1]) &&
        findDistanceMarkPoint(upper, upper.front()->FStartPt, ss, out.UpperMarkToward, out.Marks[2]) &&
        findDistanceMarkPoint(upper, upper.back()->FEndPt, ss, out.UpperMarkToward, out.Marks[3]);
    const auto& M = out.Marks;
    if (out.MarksFound) {
        out.SeamGuides.push_back(newLineShape(guide, ids(), M[1], M[2]));
        out.SeamGuides.push_back(newLineShape(guide, ids(), M[0], M[3]));
    }

    // The bottom disc left of and below the closing edge's end; its cut line
    // is the inner diameter itself, not the neutral one.
    // A wider wedge reaches under that place: then the disc moves left until
    // it clears the panel's box (the panel lies 1.5 Db right of the drawing,
    // so it still clears the drawing).
    const double Db = s.BottomD;
    const TPointF end = out.ClosingEdge->FEndPt;
    TPointF C(static_cast<float>(end.X - (Db / 2.0 + kDiscClearance)), static_cast<float>(end.Y + Db / 2.0));
    if (insidePolygon(panel, C.X, C.Y) || distanceToPolygon(panel, C) < Db / 2.0) {
        const double clearance = std::min(kDiscClearance, Db / 4.0);
        C.X = static_cast<float>(double(outline.pointBounds().Left) - Db / 2.0 - clearance);
    }
    out.BottomCut = newStyledShape(current, ids());
    out.BottomCut->drawEllipsePath(C, static_cast<float>(Db), static_cast<float>(Db));
    const double stitchD = Db - 2.0 * s.OffsetSb;
    if (stitchD > 0) {
        out.BottomStitch = newStyledShape(guide, ids());
        out.BottomStitch->drawEllipsePath(C, static_cast<float>(stitchD), static_cast<float>(stitchD));
        out.BottomStitchClickPoint = TPointF(static_cast<float>(C.X + stitchD / 2.0), C.Y);
    }

    if (out.MarksFound && out.BottomStitch) {
        using TAlong = TDiceCupStitchRun::TAlong;
        out.StitchRuns.push_back({M[0], M[1], TAlong::LowerLine, true});
        if (s.StitchTopRim) out.StitchRuns.push_back({M[2], M[3], TAlong::UpperLine, false});
        out.StitchRuns.push_back({M[1], M[2], TAlong::SeamM2M3, false});
        out.StitchRuns.push_back({M[0], M[3], TAlong::SeamM1M4, false});
    }
    return out;
}
