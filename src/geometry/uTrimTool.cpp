// The trim tool (see the header).
#include "geometry/uTrimTool.h"

#include "geometry/uSplitShapes.h"
#include "model/UKorvel_measure.h"
#include "model/uEllipseGeometry.h"
#include "model/uKVIntersections.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double kPi = 3.14159265358979323846;
// A candidate lies on the outline when isOnPath finds it this near.
constexpr float kOnOutline = 0.06f;
// A hole marks a cut when it lies this near the shape...
constexpr double kHoleReach = 0.5;
// ...and its point is farther than this from both ends.
// Room for rounding around the box the nearest points lie in.
constexpr double kHoleBoxSlack = 0.01;
constexpr double kHoleEndClearance = 0.05;
// Shorter remains of a line (rounded) are not kept.
constexpr float kShortestLinePiece = 0.1f;
// Shorter remains of an arc along the arc (rounded) are not kept.
constexpr float kShortestArcPiece = 0.4f;
// A Bezier cut this near an end counts as the end.
constexpr double kBezierEndReach = 0.1;

bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

// Foot of p on the segment a-b, the parameter clamped to the segment; a
// segment of no length gives false.
bool footOnSegment(TPointF p, TPointF a, TPointF b, TPointF& foot, double& distance) {
    const double dx = double(b.X) - a.X;
    const double dy = double(b.Y) - a.Y;
    const double len2 = dx * dx + dy * dy;
    if (len2 <= 0.0) return false;
    double t = ((double(p.X) - a.X) * dx + (double(p.Y) - a.Y) * dy) / len2;
    if (t < 0.0) t = 0.0;
    if (t > 1.0) t = 1.0;
    const double fx = a.X + t * dx;
    const double fy = a.Y + t * dy;
    foot = TPointF(static_cast<float>(fx), static_cast<float>(fy));
    distance = std::hypot(fx - p.X, fy - p.Y);
    return true;
}

// The nearest candidate of one side of a line: its own end first, then the
// points in order, the earlier on equal distances. (A point equal to one
// already seen has its distance too, so it never displaces it.)
struct NearestOnSide {
    TPointF Point;
    float Distance;
    void offer(TPointF p, TPointF clicked) {
        const float d = calcDistance(p, clicked);
        if (d < Distance) {
            Point = p;
            Distance = d;
        }
    }
};

// The cut candidates of a shape: its record points, then its hole points.
std::vector<TPointF> cutCandidates(const TShapeList& doc, const TIntersections& list, TKV_Path& shape) {
    std::vector<TPointF> points;
    for (const TIntersection* r : getIntersectionsOfShape(list, &shape)) points.push_back(r->FPoint);
    collectHolePointsOnShape(doc, shape, points);
    return points;
}

// The piece objects leave through the mandala routine of their type.
void handPieceToMandala(const TGeometryToolContext& ctx, const TKV_Path& piece) {
    const std::function<void(const TKV_Path&)>* route = nullptr;
    if (isType(piece, ShapeTypes::Line))
        route = &ctx.Mandala.addMandalaLine;
    else if (isType(piece, ShapeTypes::Arc))
        route = &ctx.Mandala.addMandalaArc;
    else if (isType(piece, ShapeTypes::Bezier))
        route = &ctx.Mandala.addMandalaBezier;
    if (route != nullptr && *route) (*route)(piece);
}

void appendPiece(const TGeometryToolContext& ctx, std::unique_ptr<TKV_Path> piece) {
    if (!piece) return;
    TKV_Path* added = piece.get();
    ctx.Document.add(std::move(piece), ctx.ActiveLayer);
    calcIntersectionsOfPath(ctx.Document, ctx.Intersections, *added, ctx.Upkeep);
}

} // namespace

TPointF nearestPointOnShape(const TKV_Path* aShape, TPointF aPoint) {
    if (aShape == nullptr) return aPoint;
    const TKV_Path& s = *aShape;
    if (isType(s, ShapeTypes::Line)) {
        TPointF foot;
        double distance = 0.0;
        return footOnSegment(aPoint, s.FStartPt, s.FEndPt, foot, distance) ? foot : aPoint;
    }
    if (isTrueEllipseShape(s)) {
        // The foot on the ellipse's own curve (a radial projection would land
        // off it wherever the radii differ).
        return toPointF(ellipseCurveOf(s, isType(s, ShapeTypes::Arc)).nearestPoint(toVec2D(aPoint)));
    }
    if (isType(s, ShapeTypes::Arc) || isType(s, ShapeTypes::Ellipse)) {
        const double r = isType(s, ShapeTypes::Arc) ? (double(s.FWidth) + s.FHeight) / 2.0
                                                    : (double(s.FWidth) + s.FHeight) / 4.0;
        // Arcs and ellipses keep their centre; GetCenter would only return it.
        const TPointF c = s.FCenter;
        const double vx = double(aPoint.X) - c.X;
        const double vy = double(aPoint.Y) - c.Y;
        const double len = std::hypot(vx, vy);
        if (r <= 0.0 || len <= 0.0) return aPoint;
        return {static_cast<float>(c.X + vx * r / len), static_cast<float>(c.Y + vy * r / len)};
    }
    if (isType(s, ShapeTypes::Bezier)) {
        const auto& pts = s.FData.points();
        if (pts.size() < 2) return aPoint;
        bool found = false;
        double best = 0.0;
        TPointF result = aPoint;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            TPointF foot;
            double distance = 0.0;
            if (!footOnSegment(aPoint, pts[i].Point, pts[i + 1].Point, foot, distance)) continue;
            if (!found || distance < best) {
                found = true;
                best = distance;
                result = foot;
            }
        }
        return result;
    }
    return aPoint;
}

void collectHolePointsOnShape(const TShapeList& aDocument, TKV_Path& aShape, std::vector<TPointF>& aList) {
    const bool arc = isType(aShape, ShapeTypes::Arc);
    if (!isType(aShape, ShapeTypes::Line) && !arc && !isType(aShape, ShapeTypes::Bezier) &&
        !isType(aShape, ShapeTypes::Ellipse))
        return;
    // A hole counts only within kHoleReach of its nearest point on the shape,
    // so only holes within that reach of the box those points lie in are
    // looked at: the line's ends, the curve's outline points, the disc of an
    // arc's or ellipse's largest measure about its centre. A shape whose
    // nearest point is the hole itself (no length, no radius) has no box.
    bool boxed = true;
    double left = 0, top = 0, right = 0, bottom = 0;
    if (arc || isType(aShape, ShapeTypes::Ellipse)) {
        const double r = std::max(std::fabs(double(aShape.FWidth)), std::fabs(double(aShape.FHeight)));
        boxed = r > 0.0;
        left = aShape.FCenter.X - r;
        right = aShape.FCenter.X + r;
        top = aShape.FCenter.Y - r;
        bottom = aShape.FCenter.Y + r;
    } else {
        const auto& pts = aShape.FData.points();
        boxed = false;
        if (isType(aShape, ShapeTypes::Line)) {
            boxed = !(aShape.FStartPt.X == aShape.FEndPt.X && aShape.FStartPt.Y == aShape.FEndPt.Y);
        } else {
            for (std::size_t i = 0; i + 1 < pts.size() && !boxed; ++i)
                boxed = !(pts[i].Point.X == pts[i + 1].Point.X && pts[i].Point.Y == pts[i + 1].Point.Y);
        }
        const TRectF box = isType(aShape, ShapeTypes::Line) ? TRectF(aShape.FStartPt, aShape.FEndPt)
                                                            : aShape.getMinMaxRect();
        left = std::min(box.Left, box.Right);
        right = std::max(box.Left, box.Right);
        top = std::min(box.Top, box.Bottom);
        bottom = std::max(box.Top, box.Bottom);
    }
    const double reach = kHoleReach + kHoleBoxSlack;
    // A curve's nearest point lies on its outline polyline: only the segments
    // within reach of a hole can hold it (of equal distances the first still wins).
    const bool curve = boxed && isType(aShape, ShapeTypes::Bezier);
    std::vector<TRectF> polyline;
    if (curve) {
        const auto& pts = aShape.FData.points();
        polyline.reserve(pts.size());
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) polyline.emplace_back(pts[i].Point, pts[i + 1].Point);
    }
    const std::optional<TSegmentBoxIndex> near =
        curve ? std::optional<TSegmentBoxIndex>(std::in_place, polyline, float(reach)) : std::nullopt;
    std::vector<int> nearSegments;
    for (TKV_Path* hole : aDocument) {
        if (!isType(*hole, ShapeTypes::StitchHole) || !aDocument.GetlayerVisible(hole->FLayerID)) continue;
        const TPointF centre = hole->GetCenter();
        if (boxed && (double(centre.X) < left - reach || double(centre.X) > right + reach ||
                      double(centre.Y) < top - reach || double(centre.Y) > bottom + reach))
            continue;
        TPointF q;
        if (near) {
            near->near(centre, nearSegments);
            bool found = false;
            double best = 0.0;
            for (int k : nearSegments) {
                const TRectF& g = polyline[std::size_t(k)];
                TPointF foot;
                double distance = 0.0;
                if (!footOnSegment(centre, {g.Left, g.Top}, {g.Right, g.Bottom}, foot, distance)) continue;
                if (!found || distance < best) {
                    found = true;
                    best = distance;
                    q = foot;
                }
            }
            // Nothing within reach: the hole is too far from the curve.
            if (!found) continue;
        } else {
            q = nearestPointOnShape(&aShape, centre);
        }
        if (arc && !IsPointOnCircularShape(q, aShape)) continue;
        if (double(calcDistance(q, centre)) > kHoleReach) continue;
        if (double(calcDistance(q, aShape.FStartPt)) <= kHoleEndClearance ||
            double(calcDistance(q, aShape.FEndPt)) <= kHoleEndClearance)
            continue;
        aList.push_back(q);
    }
}

TCutPoints findCutPointsOnLine(const TShapeList& aDocument, const TIntersections& aIntersections, TKV_Path& aLine,
                               TPointF aClicked) {
    const float dc = calcDistance(aLine.FStartPt, aClicked);
    NearestOnSide before{aLine.FStartPt, calcDistance(aLine.FStartPt, aClicked)};
    NearestOnSide after{aLine.FEndPt, calcDistance(aLine.FEndPt, aClicked)};
    for (TPointF p : cutCandidates(aDocument, aIntersections, aLine)) {
        if (calcDistance(aLine.FStartPt, p) < dc)
            before.offer(p, aClicked);
        else
            after.offer(p, aClicked);
    }
    return {before.Point, after.Point};
}

int clickedPathIndexOf(const TKV_Path& aShape, TPointF aPoint) {
    const auto& pts = aShape.FData.points();
    int index = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t k = 1; k < pts.size(); ++k) {
        if (pts[k].Kind != TPathPointKind::LineTo) continue;
        TPointF foot;
        double distance = 0.0;
        if (!footOnSegment(aPoint, pts[k - 1].Point, pts[k].Point, foot, distance)) continue;
        if (distance < best) {
            best = distance;
            index = static_cast<int>(k);
        }
    }
    return index;
}

namespace {

// The cut point one way along the outline among the candidates, whose
// segments (-1: not on the outline) were found once for both directions.
TPointF cutPointAlongOutline(const TKV_Path& aShape, const std::vector<TPointF>& aCandidates,
                             const std::vector<int>& aSegments, int aClickedSegment, int aDirection) {
    const TPointF fallback = aDirection < 0 ? aShape.FStartPt : aShape.FEndPt;
    const std::vector<float> lengths = lengthsBetweenFrom(aShape, aClickedSegment, aDirection);
    bool found = false;
    float best = 0.0f;
    TPointF result = fallback;
    for (std::size_t i = 0; i < aCandidates.size(); ++i) {
        const int x = aSegments[i];
        if (x < 0 || std::size_t(x) >= lengths.size()) continue;
        const float length = lengths[std::size_t(x)];
        if (std::isnan(length)) continue;
        if (!found || length < best) {
            found = true;
            best = length;
            result = aCandidates[i];
        }
    }
    return result;
}

// The segment of the clicked outline point (0 when it is not on the outline).
int clickedSegmentOf(const TKV_Path& aShape, int aClickedIndex) {
    int k = 0;
    aShape.isOnPath(aShape.FData.point(aClickedIndex), k, kOnOutline);
    return k;
}

} // namespace

TPointF findCutPointAlongOutline(const TShapeList& aDocument, const TIntersections& aIntersections, TKV_Path& aShape,
                                 int aClickedIndex, int aDirection) {
    const TPointF fallback = aDirection < 0 ? aShape.FStartPt : aShape.FEndPt;
    if (aClickedIndex < 0 || aClickedIndex >= aShape.FData.count()) return fallback;
    const std::vector<TPointF> candidates = cutCandidates(aDocument, aIntersections, aShape);
    return cutPointAlongOutline(aShape, candidates, segmentsUnderPoints(aShape, candidates, kOnOutline),
                                clickedSegmentOf(aShape, aClickedIndex), aDirection);
}

bool findCutPointsAlongOutline(const TShapeList& aDocument, const TIntersections& aIntersections, TKV_Path& aShape,
                               int aClickedIndex, TCutPoints& aCuts) {
    if (!isType(aShape, ShapeTypes::Arc) && !isType(aShape, ShapeTypes::Ellipse) &&
        !isType(aShape, ShapeTypes::Bezier))
        return false;
    if (aClickedIndex < 0 || aClickedIndex >= aShape.FData.count()) {
        aCuts.Before = aShape.FStartPt;
        aCuts.After = aShape.FEndPt;
        return true;
    }
    // The candidates and their segments serve both directions.
    const std::vector<TPointF> candidates = cutCandidates(aDocument, aIntersections, aShape);
    const std::vector<int> segments = segmentsUnderPoints(aShape, candidates, kOnOutline);
    const int clicked = clickedSegmentOf(aShape, aClickedIndex);
    aCuts.Before = cutPointAlongOutline(aShape, candidates, segments, clicked, -1);
    aCuts.After = cutPointAlongOutline(aShape, candidates, segments, clicked, +1);
    return true;
}

std::unique_ptr<TKV_Path> newPieceOf(const TKV_Path& aShape, TShapeList& aIdSource) {
    return std::make_unique<TKV_Path>(aShape.FPalletIndex, aShape.FColor, aShape.FThickness, aShape.FDash,
                                      aIdSource.getNextID());
}

TTrimPieces makeLineTrimPieces(TShapeList& aIdSource, const TKV_Path& aLine, TPointF aBefore, TPointF aAfter) {
    const TPointF start = aLine.FStartPt;
    const TPointF end = aLine.FEndPt;
    const float d1 = calcDistance(start, aBefore);
    const float d2 = calcDistance(end, aAfter);
    const float d3 = calcDistance(start, aAfter);
    const float d4 = calcDistance(end, aBefore);

    TTrimPieces pieces;
    auto make = [&](TPointF from, TPointF to, float length) -> std::unique_ptr<TKV_Path> {
        if (!(roundToHundredth(length) > kShortestLinePiece)) return nullptr;
        auto piece = newPieceOf(aLine, aIdSource);
        piece->drawLinePath(from, to);
        return piece;
    };
    if (double(d3) + d4 > double(d1) + d2) {
        pieces.Piece1 = make(start, aBefore, d1);
        pieces.Piece2 = make(end, aAfter, d2);
    } else {
        pieces.Piece1 = make(start, aAfter, d3);
        pieces.Piece2 = make(end, aBefore, d4);
    }
    return pieces;
}

namespace {

// How far an elliptic arc runs from its start to p (a point of it), as the
// ellipse parameter turned the arc's way, signed as its sweep (degrees). A
// point a hair before the start counts as the start, not as a full turn.
float ellipticSweepTo(const TKV_Path& aArc, TPointF p) {
    const TEllipseCurve e = ellipseCurveOf(aArc, true);
    const double sweep = aArc.FSweepAngle;
    double d = (e.paramOf(toVec2D(p)) - e.StartParam) * 180.0 / kPi;
    if (sweep < 0.0) d = -d;
    d = std::fmod(d, 360.0);
    if (d < 0.0) d += 360.0;
    if (d > std::fabs(sweep)) d = d > (std::fabs(sweep) + 360.0) / 2.0 ? 0.0 : std::fabs(sweep);
    return static_cast<float>(sweep < 0.0 ? -d : d);
}

} // namespace

void makeArcPieces(TShapeList& aIdSource, TKV_Path& aArc, std::unique_ptr<TKV_Path>& aPiece1,
                   std::unique_ptr<TKV_Path>& aPiece2, TPointF aFirst, TPointF aSecond) {
    aPiece1.reset();
    aPiece2.reset();
    const float l1 = aArc.calcLengthFromAPoint(aFirst, -1);
    const float l2 = aArc.calcLengthFromAPoint(aSecond, +1);
    const TPointF centre = aArc.GetCenter();
    const TPointF radii{aArc.FWidth, aArc.FHeight};
    if (isTrueEllipseShape(aArc)) {
        // An elliptic arc runs by its ellipse parameter, which angles about
        // the centre do not measure: each piece's sweep is the parameter's.
        if (roundToHundredth(l1) > kShortestArcPiece && !isSamePoint(aFirst, aArc.FStartPt, 0.0f)) {
            aPiece1 = newPieceOf(aArc, aIdSource);
            aPiece1->drawArcPath(centre, radii, aArc.FStartPt, aFirst, ellipticSweepTo(aArc, aFirst));
        }
        if (roundToHundredth(l2) > kShortestArcPiece && !isSamePoint(aSecond, aArc.FEndPt, 0.0f)) {
            aPiece2 = newPieceOf(aArc, aIdSource);
            aPiece2->drawArcPath(centre, radii, aSecond, aArc.FEndPt, aArc.FSweepAngle - ellipticSweepTo(aArc, aSecond));
        }
        return;
    }
    // Beyond half the circumference the piece goes the long way round.
    const double halfCircumference = kPi * double(aArc.FWidth);

    if (roundToHundredth(l1) > kShortestArcPiece && !isSamePoint(aFirst, aArc.FStartPt, 0.0f)) {
        const float sweep = calcSignedAngle(centre, aArc.FStartPt, aFirst, double(l1) > halfCircumference,
                                            aArc.FSweepAngle);
        aPiece1 = newPieceOf(aArc, aIdSource);
        aPiece1->drawArcPath(centre, radii, aArc.FStartPt, aFirst, sweep);
    }
    if (roundToHundredth(l2) > kShortestArcPiece && !isSamePoint(aSecond, aArc.FEndPt, 0.0f)) {
        const float sweep = calcSignedAngle(centre, aSecond, aArc.FEndPt, double(l2) > halfCircumference,
                                            aArc.FSweepAngle);
        aPiece2 = newPieceOf(aArc, aIdSource);
        aPiece2->drawArcPath(centre, radii, aSecond, aArc.FEndPt, sweep);
    }
}

TCircleTrim trimCircleBetween(TShapeList& aIdSource, TKV_Path& aCircle, TPointF aBefore, TPointF aAfter,
                              TPointF aClickedOutlinePoint) {
    TCircleTrim result;
    if (roundToHundredth(aCircle.FWidth) != roundToHundredth(aCircle.FHeight)) {
        result.OvalNotSupported = true;
        return result;
    }
    // With one cut point or none the piece between them is the whole circle.
    if (isSamePoint(aBefore, aAfter, 0.0f)) return result;

    const TPointF centre = aCircle.GetCenter();
    const TPointF radii{aCircle.FWidth / 2.0f, aCircle.FHeight / 2.0f};
    auto arc1 = newPieceOf(aCircle, aIdSource);
    arc1->drawArcPath(centre, radii, aBefore, aAfter, calcSignedAngle(centre, aBefore, aAfter, false, 0.0f));
    auto arc2 = newPieceOf(aCircle, aIdSource);
    arc2->drawArcPath(centre, radii, aBefore, aAfter, calcSignedAngle(centre, aBefore, aAfter, true, 0.0f));

    int segment = 0;
    if (arc1->isOnPath(aClickedOutlinePoint, segment, kOnOutline))
        result.Pieces.Piece1 = std::move(arc2);
    else if (arc2->isOnPath(aClickedOutlinePoint, segment, kOnOutline))
        result.Pieces.Piece1 = std::move(arc1);
    return result;
}

TBezierTrim trimBezierBetween(TShapeList& aDocument, TIntersections& aIntersections, TKV_Path& aBezier,
                              TPointF aBefore, TPointF aAfter) {
    TBezierTrim result;
    bool beforeAtStart = double(calcDistance(aBefore, aBezier.FStartPt)) < kBezierEndReach;
    bool afterAtEnd = double(calcDistance(aAfter, aBezier.FEndPt)) < kBezierEndReach;

    std::unique_ptr<TKV_Path> afterBefore;  // the part after B, while B is inside
    if (!beforeAtStart) {
        afterBefore = splitBezierAtT(aDocument, aIntersections, aBezier, aBefore);
        // A cut the curve refuses (at an end) leaves nothing before B.
        if (!afterBefore) beforeAtStart = true;
    }

    if (beforeAtStart) {
        // Nothing before B remains: the part after A, if any, is the piece.
        if (!afterAtEnd) {
            result.Piece = splitBezierAtT(aDocument, aIntersections, aBezier, aAfter);
        }
        deleteShapeWithIntersections(aDocument, aIntersections, &aBezier);
        result.ShapeRemains = false;
        return result;
    }

    // The shape is now the part before B; afterBefore runs from B to the end.
    if (!afterAtEnd) result.Piece = splitBezierAtT(aDocument, aIntersections, *afterBefore, aAfter);
    return result;
}

TToolOutcome trimAtPoint(const TGeometryToolContext& aContext, TPointF aPoint) {
    TToolOutcome outcome;
    const std::vector<TKV_Path*> hits = pickShapesAtPoint(aContext, aPoint, false, true, false, false);
    if (hits.empty()) return outcome;

    TShapeList& doc = aContext.Document;
    TIntersections& list = aContext.Intersections;
    TKV_Path* s = hits.front();
    const int mandalaID = s->FMandalaID;
    if (mandalaID > 0) {
        removeIntersectionsOfPath(list, s);
        calcIntersectionsOfPath(doc, list, *s, aContext.Upkeep);
    }

    const bool line = isType(*s, ShapeTypes::Line);
    const bool arc = isType(*s, ShapeTypes::Arc);
    const bool circle = isCircleShape(*s);
    const bool bezier = isType(*s, ShapeTypes::Bezier);
    if (!line && !arc && !circle && !bezier) {
        outcome.MessageKeys.push_back(QStringLiteral("TrimmingNotSupported"));
        return outcome;
    }
    outcome.Result = true;
    outcome.TakeSnapshot = true;

    // The outline segment under the click, taken afresh from the click.
    const int clickedIndex = clickedPathIndexOf(*s, aPoint);

    if (bezier) {
        TCutPoints cuts;
        findCutPointsAlongOutline(doc, list, *s, clickedIndex, cuts);
        TBezierTrim trim = trimBezierBetween(doc, list, *s, cuts.Before, cuts.After);
        if (mandalaID <= 0) {
            if (trim.ShapeRemains) {
                removeIntersectionsOfPath(list, s);
                calcIntersectionsOfPath(doc, list, *s, aContext.Upkeep);
            }
            appendPiece(aContext, std::move(trim.Piece));
        } else {
            if (trim.ShapeRemains) {
                if (aContext.Mandala.updateMandalaReplicas) aContext.Mandala.updateMandalaReplicas(*s, false);
            } else {
                aContext.deleteMandalaGroup(mandalaID);
            }
            if (trim.Piece) handPieceToMandala(aContext, *trim.Piece);
        }
        return outcome;
    }

    TTrimPieces pieces;
    if (line) {
        const TCutPoints cuts = findCutPointsOnLine(doc, list, *s, aPoint);
        pieces = makeLineTrimPieces(doc, *s, cuts.Before, cuts.After);
    } else {
        TCutPoints cuts;
        findCutPointsAlongOutline(doc, list, *s, clickedIndex, cuts);
        if (arc) {
            makeArcPieces(doc, *s, pieces.Piece1, pieces.Piece2, cuts.Before, cuts.After);
        } else {
            const TPointF clicked = s->FData.isEmpty() ? aPoint : s->FData.point(clickedIndex);
            TCircleTrim trim = trimCircleBetween(doc, *s, cuts.Before, cuts.After, clicked);
            if (trim.OvalNotSupported) {
                // A refusal: the shape stays as it is (also in a mandala
                // group), nothing to record and nothing to report as done.
                outcome.Result = false;
                outcome.TakeSnapshot = false;
                outcome.MessageKeys.push_back(QStringLiteral("OvalTrimmingNotSupported"));
                return outcome;
            }
            pieces = std::move(trim.Pieces);
        }
    }

    if (mandalaID <= 0) {
        deleteShapeWithIntersections(doc, list, s);
        appendPiece(aContext, std::move(pieces.Piece1));
        appendPiece(aContext, std::move(pieces.Piece2));
    } else {
        aContext.deleteMandalaGroup(mandalaID);
        if (pieces.Piece1) handPieceToMandala(aContext, *pieces.Piece1);
        if (pieces.Piece2) handPieceToMandala(aContext, *pieces.Piece2);
    }
    return outcome;
}
