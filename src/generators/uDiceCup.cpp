#include "generators/uDiceCup.h"

#include "generators/uFrustumPattern.h"
#include "platform/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Between the bottom disc and the closing edge's end (mm), and between the
// disc and the side panel when the disc goes below the panel.
constexpr double kDiscClearance = 4.0;
// The least room between the disc and the panel at the closing edge's end (mm).
constexpr double kMinDiscGap = 0.5;
// Flattening tolerance of the panel's outline when the disc is tried beside it (mm).
constexpr float kPanelFlatteningMm = 0.05f;

double within(double value, double lo, double hi, double fallback) {
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, lo, hi);
}

// ---- The panel in double precision --------------------------------------------------------

struct TDPoint {
    double X = 0.0, Y = 0.0;
};

// A piece of the outline about the apex: a cubic, or a line from A to D.
struct TDPiece {
    bool Line = false;
    TDPoint A, B, C, D;
};

using TDPieces = std::vector<TDPiece>;

TDPoint onCircle(double radius, double angle) { return {radius * std::cos(angle), radius * std::sin(angle)}; }

// The arc about the origin of the radius from angle a0 through sweep
// (radians, signed) as cubics of at most 90 degrees, split as the path
// reader splits an arc; handles at r * 4/3 * tan(piece / 4) along the tangents.
TDPieces arcPieces(double radius, double a0, double sweep) {
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2.0) - kWholeCountSlack)));
    const double step = sweep / n;
    const double k = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
    TDPieces pieces;
    for (int i = 0; i < n; ++i) {
        const double t0 = a0 + step * i, t1 = i + 1 == n ? a0 + sweep : a0 + step * (i + 1);
        const TDPoint p0 = onCircle(radius, t0), p1 = onCircle(radius, t1);
        pieces.push_back({false,
                          p0,
                          {p0.X - k * std::sin(t0), p0.Y + k * std::cos(t0)},
                          {p1.X + k * std::sin(t1), p1.Y - k * std::cos(t1)},
                          p1});
    }
    return pieces;
}

// A straight side as a cubic with its handles at a quarter and three quarters.
TDPiece straightCubic(TDPoint a, TDPoint d) {
    return {false, a, {a.X + (d.X - a.X) / 4.0, a.Y + (d.Y - a.Y) / 4.0},
            {a.X + 3.0 * (d.X - a.X) / 4.0, a.Y + 3.0 * (d.Y - a.Y) / 4.0}, d};
}

// The side panel about its apex (the cylinder about its corner), with the
// stitching lines, before placement.
struct TDPanel {
    TDPieces Outer, Inner;  // the rims: outer from the closing edge to the seam edge, inner back
    TDPiece SeamEdge;       // from the outer rim's end to the inner rim's start
    TDPieces Lower, Upper;  // the stitching lines, each in the direction of its rim
    bool BottomIsOuter = false;
    double SeamLength = 0.0;
};

TDPanel buildPanel(const TDiceCupSettings& s) {
    TDPanel panel;
    const double Dt = s.neutralTopD(), Db = s.neutralBottomD(), h = s.CupHeight;
    if (isDiceCupCylinder(s.TopD, s.BottomD)) {
        // The rectangle h by pi Db': the top at x = h drawn first, the bottom at x = 0.
        const double c = std::numbers::pi * Db;
        panel.Outer = {straightCubic({h, 0.0}, {h, c})};
        panel.SeamEdge = {true, {h, c}, {}, {}, {0.0, c}};
        panel.Inner = {straightCubic({0.0, c}, {0.0, 0.0})};
        panel.Lower = {straightCubic({s.OffsetSd, c}, {s.OffsetSd, 0.0})};
        panel.Upper = {straightCubic({h - s.OffsetSt, 0.0}, {h - s.OffsetSt, c})};
        panel.SeamLength = h;
        return panel;
    }
    const TFrustumPattern p = ComputeFrustumPattern(Dt, Db, h);
    // The angle checks of the sector path, which the pieces below stand for.
    if (!(p.SectorAngleDeg > 0.0) || !(p.SectorAngleDeg < 360.0)) throw EFrustumPatternError(FrustumMessages::kBadAngle);
    const double a = p.SectorAngleRad, ro = p.OuterRadius, ri = p.InnerRadius;
    panel.Outer = arcPieces(ro, 0.0, a);
    panel.SeamEdge = {true, onCircle(ro, a), {}, {}, onCircle(ri, a)};
    panel.Inner = arcPieces(ri, a, -a);
    // The bottom rim is the rim of diameter Db, whichever end is wider.
    panel.BottomIsOuter = Db > Dt;
    if (panel.BottomIsOuter) {
        panel.Lower = arcPieces(ro - s.OffsetSd, 0.0, a);
        panel.Upper = arcPieces(ri + s.OffsetSt, a, -a);
    } else {
        panel.Lower = arcPieces(ri + s.OffsetSd, a, -a);
        panel.Upper = arcPieces(ro - s.OffsetSt, 0.0, a);
    }
    panel.SeamLength = ro - ri;
    return panel;
}

struct TDBox {
    double Left = std::numeric_limits<double>::infinity(), Top = Left;
    double Right = -Left, Bottom = -Left;
    void add(TDPoint p) {
        Left = std::min(Left, p.X);
        Right = std::max(Right, p.X);
        Top = std::min(Top, p.Y);
        Bottom = std::max(Bottom, p.Y);
    }
    void add(const TDPiece& piece) {
        add(piece.A);
        add(piece.D);
        if (!piece.Line) {
            add(piece.B);
            add(piece.C);
        }
    }
};

// Stores the pieces moved by `move` as shapes of the style.
struct TPlacer {
    TDPoint Move;
    TPointF at(TDPoint p) const { return {static_cast<float>(p.X + Move.X), static_cast<float>(p.Y + Move.Y)}; }
    std::unique_ptr<TKV_Path> shape(const TDPiece& piece, const TGeneratorStyle& style, const TShapeIdSource& ids) const {
        if (piece.Line) return newLineShape(style, ids(), at(piece.A), at(piece.D));
        auto curve = newStyledShape(style, ids());
        curve->drawBezierPath(at(piece.A), at(piece.B), at(piece.C), at(piece.D));
        return curve;
    }
    void add(const TDPieces& pieces, TPathData& path) const {
        for (const TDPiece& p : pieces) path.curveTo(at(p.B), at(p.C), at(p.D));
    }
};

// ---- Marks ----------------------------------------------------------------------------------

TDPoint evalShape(const TKV_Path& s, double t) {
    const TPointF a = s.FStartPt, d = s.FEndPt;
    if (s.FShapeType != ShapeTypes::Bezier) return {a.X + t * (double(d.X) - a.X), a.Y + t * (double(d.Y) - a.Y)};
    const TPointF b = s.FBezierCp1, c = s.FBezierCp2;
    const double u = 1.0 - t;
    const double k0 = u * u * u, k1 = 3 * t * u * u, k2 = 3 * t * t * u, k3 = t * t * t;
    return {k0 * a.X + k1 * b.X + k2 * c.X + k3 * d.X, k0 * a.Y + k1 * b.Y + k2 * c.Y + k3 * d.Y};
}

// ---- The disc beside the panel ---------------------------------------------------------------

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
double distanceToPolygon(const std::vector<TPointF>& polygon, TDPoint p) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const double ax = polygon[j].X, ay = polygon[j].Y, dx = polygon[i].X - ax, dy = polygon[i].Y - ay;
        const double l2 = dx * dx + dy * dy;
        const double t = l2 > 0.0 ? std::clamp(((p.X - ax) * dx + (p.Y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(p.X - (ax + t * dx), p.Y - (ay + t * dy)));
    }
    return best;
}

bool isEmptyBox(const TRectF& r) { return r.Left == 0.0f && r.Top == 0.0f && r.Right == 0.0f && r.Bottom == 0.0f; }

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

QString diceCupProblemKey(TDiceCupProblem problem) {
    switch (problem) {
    case TDiceCupProblem::None: return {};
    case TDiceCupProblem::NeutralDiameter: return QStringLiteral("DC_NeutralDiameterNotPositive");
    case TDiceCupProblem::BottomStitchLine: return QStringLiteral("DC_BottomStitchLineNotPositive");
    case TDiceCupProblem::SideStitchLines: return QStringLiteral("DC_SideStitchLinesDoNotFit");
    case TDiceCupProblem::SeamMarks: return QStringLiteral("DC_SeamMarksDoNotFit");
    }
    return {};
}

double diceCupSeamSidesGap(const std::array<TPointF, 4>& marks) {
    const auto toSegment = [](TPointF p, TPointF a, TPointF b) {
        const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y, l2 = dx * dx + dy * dy;
        const double t = l2 > 0.0 ? std::clamp(((double(p.X) - a.X) * dx + (double(p.Y) - a.Y) * dy) / l2, 0.0, 1.0) : 0.0;
        return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
    };
    const TPointF a = marks[1], b = marks[2], c = marks[0], d = marks[3];
    // Two segments that cross are 0 apart; otherwise the nearest pair has an end among them.
    const auto side = [](TPointF p, TPointF q, TPointF r) {
        return (double(q.X) - p.X) * (double(r.Y) - p.Y) - (double(q.Y) - p.Y) * (double(r.X) - p.X);
    };
    if (side(a, b, c) * side(a, b, d) < 0.0 && side(c, d, a) * side(c, d, b) < 0.0) return 0.0;
    return std::min({toSegment(a, c, d), toSegment(b, c, d), toSegment(c, a, b), toSegment(d, a, b)});
}

bool findMarkAlongRun(const std::vector<const TKV_Path*>& run, bool fromStart, double distance, TPointF& point,
                      int& piece, double& t) {
    if (run.empty() || !(distance > 0.0)) return false;
    constexpr int kSteps = 256;
    const TPointF end = fromStart ? run.front()->FStartPt : run.back()->FEndPt;
    const auto gap = [&](const TKV_Path& s, double u) {
        const TDPoint p = evalShape(s, u);
        return std::hypot(p.X - end.X, p.Y - end.Y) - distance;
    };
    const int n = static_cast<int>(run.size());
    for (int k = 0; k < n; ++k) {
        const int index = fromStart ? k : n - 1 - k;
        const TKV_Path& s = *run[static_cast<std::size_t>(index)];
        // The parameter runs away from the end the mark is measured from.
        const auto param = [fromStart](double u) { return fromStart ? u : 1.0 - u; };
        double u0 = 0.0;
        for (int i = 1; i <= kSteps; ++i) {
            const double u1 = static_cast<double>(i) / kSteps;
            if (gap(s, param(u1)) < 0.0) {
                u0 = u1;
                continue;
            }
            double lo = u0, hi = u1;
            for (int j = 0; j < 60; ++j) {
                const double m = (lo + hi) / 2.0;
                (gap(s, param(m)) < 0.0 ? lo : hi) = m;
            }
            t = param(hi);
            const TDPoint p = evalShape(s, t);
            point = TPointF(static_cast<float>(p.X), static_cast<float>(p.Y));
            piece = index;
            return true;
        }
    }
    return false;
}

TDiceCupLayout makeDiceCupLayout(const TDiceCupSettings& input, const TRectF& drawingBounds,
                                 const TGeneratorStyle& current, const TGeneratorStyle& guide,
                                 const TShapeIdSource& documentIds, double holePitch) {
    const TDiceCupSettings s = input.validated();
    // The shapes take their ids once the cup is known to be made, so that a
    // refusal uses none of the document's.
    const TShapeIdSource ids = [] { return 0; };
    TDiceCupLayout out;
    // A correction factor can make a neutral diameter vanish; that is no cup.
    if (!(s.neutralTopD() > 0.0) || !(s.neutralBottomD() > 0.0)) {
        out.Problem = TDiceCupProblem::NeutralDiameter;
        return out;
    }
    const double Db = s.BottomD;
    const double stitchD = Db - 2.0 * s.OffsetSb;
    if (!(stitchD > 0.0)) {
        out.Problem = TDiceCupProblem::BottomStitchLine;
        return out;
    }
    const TDPanel panel = buildPanel(s);
    out.SeamLength = panel.SeamLength;
    if (!(s.OffsetSd + s.OffsetSt < panel.SeamLength)) {
        out.Problem = TDiceCupProblem::SideStitchLines;
        return out;
    }
    out.BottomRimIsOuter = panel.BottomIsOuter;

    // Placed 1.5 Db right of the drawing with its top at y = 0, by the box of
    // every point of the outline, handles included; the move is made in
    // double precision before the points become single precision.
    TDBox box;
    for (const TDPiece& p : panel.Outer) box.add(p);
    box.add(panel.SeamEdge);
    for (const TDPiece& p : panel.Inner) box.add(p);
    const TPlacer placer{{drawingBounds.Right + 1.5 * Db - box.Left, -box.Top}};

    TPathData outline;
    outline.moveTo(placer.at(panel.Outer.front().A));
    placer.add(panel.Outer, outline);
    outline.lineTo(placer.at(panel.SeamEdge.D));
    placer.add(panel.Inner, outline);
    out.SidePanel = outlineToShapes(outline, current, ids, 0);
    out.OuterRimCount = static_cast<int>(panel.Outer.size());
    out.InnerRimCount = static_cast<int>(panel.Inner.size());
    const TKV_Path& outerStart = *out.SidePanel.front();
    const TKV_Path& innerEnd = *out.SidePanel.back();
    out.ClosingEdge = newLineShape(current, ids(), outerStart.FStartPt, innerEnd.FEndPt);

    for (const TDPiece& p : panel.Lower) out.LowerLine.push_back(placer.shape(p, guide, ids));
    for (const TDPiece& p : panel.Upper) out.UpperLine.push_back(placer.shape(p, guide, ids));

    // The four corners of the stitch outline: each mark ss from its line's
    // end, the start's before the end's along the line.
    std::vector<const TKV_Path*> lower, upper;
    for (const auto& p : out.LowerLine) lower.push_back(p.get());
    for (const auto& p : out.UpperLine) upper.push_back(p.get());
    const double ss = s.OffsetSs;
    std::array<double, 4> t{};
    bool found = true;
    for (std::size_t k = 0; k < 4; ++k)
        found = found && findMarkAlongRun(k < 2 ? lower : upper, k % 2 == 0, ss, out.Marks[k], out.MarkPiece[k], t[k]);
    const auto before = [&](std::size_t a, std::size_t b) {
        return out.MarkPiece[a] < out.MarkPiece[b] || (out.MarkPiece[a] == out.MarkPiece[b] && t[a] < t[b]);
    };
    if (!found || !before(0, 1) || !before(2, 3) || out.Marks[0] == out.Marks[1] || out.Marks[2] == out.Marks[3]) {
        TDiceCupLayout refused;
        refused.Problem = TDiceCupProblem::SeamMarks;
        refused.SeamLength = panel.SeamLength;
        return refused;
    }
    const auto& M = out.Marks;
    out.SeamGuides.push_back(newLineShape(guide, ids(), M[1], M[2]));
    out.SeamGuides.push_back(newLineShape(guide, ids(), M[0], M[3]));

    // The bottom disc left of and below the closing edge's end; its cut line
    // is the inner diameter itself, not the neutral one. Its holes must stay
    // more than a pitch from the panel's stitching lines, so that the stitch
    // tool does not take them for holes of its own there; where the panel or
    // the drawing comes nearer, the disc goes below the panel instead.
    const double sideLines = std::min({s.OffsetSd, s.OffsetSt, s.OffsetSs});
    const double gap = std::max(kMinDiscGap, holePitch - s.OffsetSb - sideLines);
    TPathData closed = outline;
    closed.lineTo(outerStart.FStartPt);
    std::vector<TPointF> polygon;
    const TPathData flat = closed.flattened(kPanelFlatteningMm);
    for (const TPathPoint& p : flat.points())
        if (p.Kind != TPathPointKind::Close) polygon.push_back(p.Point);
    const TPointF end = out.ClosingEdge->FEndPt;
    TDPoint C{end.X - (Db / 2.0 + kDiscClearance), end.Y + Db / 2.0};
    const double reach = Db / 2.0 + gap + kPanelFlatteningMm;
    bool clear = !insidePolygon(polygon, C.X, C.Y) && distanceToPolygon(polygon, C) >= reach;
    if (clear && !isEmptyBox(drawingBounds))
        clear = C.X + reach < drawingBounds.Left || C.X - reach > drawingBounds.Right ||
                C.Y + reach < drawingBounds.Top || C.Y - reach > drawingBounds.Bottom;
    if (!clear) {
        // Below the panel's box, which lies right of the drawing.
        const double below = std::max(kDiscClearance, gap);
        C = {box.Left + placer.Move.X + Db / 2.0, box.Bottom + placer.Move.Y + below + Db / 2.0};
    }
    const TPointF centre(static_cast<float>(C.X), static_cast<float>(C.Y));
    out.BottomCut = newStyledShape(current, ids());
    out.BottomCut->drawEllipsePath(centre, static_cast<float>(Db), static_cast<float>(Db));
    out.BottomStitch = newStyledShape(guide, ids());
    out.BottomStitch->drawEllipsePath(centre, static_cast<float>(stitchD), static_cast<float>(stitchD));

    for (TGeneratedShapes* group : {&out.SidePanel, &out.LowerLine, &out.UpperLine, &out.SeamGuides}) {
        for (auto& shape : *group) shape->setField(shape->FID, documentIds());
        if (group == &out.SidePanel) out.ClosingEdge->setField(out.ClosingEdge->FID, documentIds());
    }
    out.BottomCut->setField(out.BottomCut->FID, documentIds());
    out.BottomStitch->setField(out.BottomStitch->FID, documentIds());

    using TAlong = TDiceCupStitchRun::TAlong;
    out.StitchRuns.push_back({M[0], M[1], TAlong::LowerLine, true});
    if (s.StitchTopRim) out.StitchRuns.push_back({M[2], M[3], TAlong::UpperLine, false});
    out.StitchRuns.push_back({M[1], M[2], TAlong::SeamM2M3, false});
    out.StitchRuns.push_back({M[0], M[3], TAlong::SeamM1M4, false});
    return out;
}
