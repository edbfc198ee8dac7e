// Offsetting a chain as one outline: the side, the pieces, the joins, the trim.
#include "geometry/uOffsetChain.h"

#include "model/UKorvel_document.h"
#include "model/UKorvel_geometry.h"
#include "model/uBezier.h"
#include "platform/Tolerances.h"
#include "platform/TVec2D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
// Lines of the result shorter than this (the resolution line ends are kept to) are left out.
constexpr double kShortestResultLine = 1e-4;
// Offset ends this close meet: nothing joins them. Two pieces that run on
// from one another along one tangent leave their offsets about this far
// apart, from the rounding of the shared point, of an arc's centre and radius
// and of the directions there (a join computed across such a gap would meet
// the pieces at a point the rounding decides); the rounding grows with the
// coordinates, by about 2e-7 of them.
constexpr double kEndsMeetMm = 1e-5;
constexpr double kEndsMeetPerCoordinate = 2e-7;
// A gap this short between shapes that follow each other in the result is
// bridged by a line, which keeps the margin to half the tolerance.
constexpr double kBridgeGapMm = kCurveOffsetToleranceMm / 2.0;
// Piece ends this near each other (as a share of the coordinates) are one corner.
constexpr double kCornerRoundingPerCoordinate = 1e-6;
// Consecutive result shapes whose ends lie this close are made to meet exactly
// (a join line too short to keep leaves such a gap).
constexpr double kSnapResultEndsMm = 2.5e-4;
// The reach of a corner: 10 x the distance.
constexpr double kReachPerDistance = 10.0;
// A corner turning by less than 30 degrees is gentle: its offsets cross within
// a quarter of the distance of it.
const double kGentleCornerCos = std::cos(std::numbers::pi / 6.0);

// Points worked in double precision and stored in single, as the shapes keep them.
using Vec = TVec2D;
double norm(Vec v) { return std::hypot(v.x, v.y); }
double dist(TPointF a, TPointF b) { return norm(toVec2D(a) - toVec2D(b)); }
double endsMeetWithin(Vec p) { return kEndsMeetMm + kEndsMeetPerCoordinate * std::max(std::fabs(p.x), std::fabs(p.y)); }
Vec unitOf(Vec v) {
    const double L = norm(v);
    return L > 0.0 ? v * (1.0 / L) : Vec{};
}

bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

TBezier curveOf(const TKV_Path& s) { return {s.FStartPt, s.FBezierCp1, s.FBezierCp2, s.FEndPt}; }

// Angle of p about c in degrees, as atan2 of the offsets.
double angleAbout(TPointF c, TPointF p) { return std::atan2(double(p.Y) - c.Y, double(p.X) - c.X) * kRadToDeg; }

double wrapToHalfTurn(double w) {
    if (w > 180.0) w -= 360.0;
    else if (w < -180.0) w += 360.0;
    return w;
}

// The signed distance a piece is offset by for side s in the concentric rule
// of arcs: an arc running toward decreasing angles grows on the other side of
// its travel, so it takes the negated value.
float pieceDistance(const TKV_Path& piece, int side, float D) {
    float d = static_cast<float>(side) * D;
    if (isType(piece, ShapeTypes::Arc) && piece.FSweepAngle < 0.0f) d = -d;
    return d;
}

// The first piece moved to the +1 side, only to see on which side of the loop
// it lands: a line moved sideways, an arc grown about its centre, a curve as
// one fitted cubic.
std::unique_ptr<TKV_Path> sideProbePiece(const TKV_Path& S, float D, const TOffsetShapeMaker& maker) {
    const float d = pieceDistance(S, 1, D);
    auto shape = maker.temporary().newShape();
    if (isType(S, ShapeTypes::Line)) {
        const Vec v = toVec2D(S.FEndPt) - toVec2D(S.FStartPt);
        const double L = norm(v);
        if (L < kZeroLengthMm) return nullptr;
        const Vec o = Vec{v.y, -v.x} * (double(d) / L);
        shape->drawLinePath(toPointF(toVec2D(S.FStartPt) + o), toPointF(toVec2D(S.FEndPt) + o));
        return shape;
    }
    if (isType(S, ShapeTypes::Bezier)) {
        const TBezier o = OffsetCubicBezier(curveOf(S), d);
        shape->drawBezierPath(o.a, o.b, o.c, o.d);
        return shape;
    }
    if (isType(S, ShapeTypes::Arc)) {
        const TPointF c = S.FCenter;
        const TPointF newStart = toPointF(toVec2D(S.FStartPt) + toVec2D(calcUnitVector(c, S.FStartPt)) * d);
        const TPointF newEnd = toPointF(toVec2D(S.FEndPt) + toVec2D(calcUnitVector(c, S.FEndPt)) * d);
        const TPointF radii(S.FWidth + d, S.FHeight + d);
        if (radii.X <= 0.0f || radii.Y <= 0.0f) return nullptr;
        shape->drawArcPath(c, radii, newStart, newEnd, S.FSweepAngle);
        return shape;
    }
    return nullptr;
}

} // namespace

// ---- Shape maker ---------------------------------------------------------------------

std::unique_ptr<TKV_Path> TOffsetShapeMaker::newShape() const {
    const int id = (!Preview && Ids) ? Ids->getNextID() : -1;
    return std::make_unique<TKV_Path>(Style.PalletIndex, Style.Color, Style.Thickness, Style.Dash, id);
}

TOffsetShapeMaker TOffsetShapeMaker::temporary() const {
    TOffsetShapeMaker t = *this;
    t.Preview = true;
    t.Ids = nullptr;
    return t;
}

// ---- Pieces --------------------------------------------------------------------------

bool outlineCurveOfShape(const TKV_Path& S, TOutlineCurve& aCurve) {
    if (isType(S, ShapeTypes::Line)) {
        aCurve = TOutlineCurve::line(toVec2D(S.FStartPt), toVec2D(S.FEndPt));
    } else if (isType(S, ShapeTypes::Bezier)) {
        aCurve = TOutlineCurve::cubic(curveOf(S));
    } else if (isType(S, ShapeTypes::Arc)) {
        const double rx = S.FWidth, ry = S.FHeight;
        if (!(rx > 0.0) || !(ry > 0.0)) return false;
        // The parameter of the stored start point on the ellipse of the radii.
        const double a0 = std::atan2((double(S.FStartPt.Y) - S.FCenter.Y) / ry, (double(S.FStartPt.X) - S.FCenter.X) / rx);
        aCurve = TOutlineCurve::arc(toVec2D(S.FCenter), rx, ry, a0, double(S.FSweepAngle) / kRadToDeg);
    } else {
        return false;
    }
    return !aCurve.isDegenerate();
}

// ---- Side ----------------------------------------------------------------------------

// The ends alone cannot tell the sides of a curve whose end tangents stand
// across its chord (an arch or a U): both offsets' ends then lie on the chord's
// line, the inward ones nearer together, and the inward offset would win for
// every point. The side is therefore read where the curve passes nearest to P.
int bezierOffsetSide(const TKV_Path& aCurve, TPointF P, float D) {
    const TBezier c = curveOf(aCurve);
    TPointF nearest;
    const float t = aCurve.findNearestBezierT(P, nearest);
    const TPointF T = BezierDerivativeAt(c, t);
    const double across = (double(P.X) - nearest.X) * T.Y - (double(P.Y) - nearest.Y) * T.X;
    if (across > 0.0) return 1;
    if (across < 0.0) return -1;
    const TBezier plus = OffsetCubicBezier(c, D);
    const TBezier minus = OffsetCubicBezier(c, -D);
    return dist(minus.a, P) + dist(minus.d, P) > dist(plus.a, P) + dist(plus.d, P) ? 1 : -1;
}

int chooseChainOffsetSide(const std::vector<TKV_Path*>& aChain, TPointF P, bool aClosed, float D,
                          const TOffsetShapeMaker& maker) {
    if (aChain.empty()) return 1;
    const TKV_Path& first = *aChain.front();
    if (aClosed && aChain.size() >= 2) {
        const std::vector<TPointF> Q = chainOutlinePolygon(aChain);
        if (Q.size() < 3) return 1;
        const bool inside0 = isPointInPolygon(P, Q);
        // The loop's turn (the sign of its area) says which side of the travel
        // is inside: on a loop that turns to the left the inside lies to the
        // left, away from the side +1. Exact for every kind of piece, where a
        // probe moved off one piece could land beyond a thin part of the loop
        // or, for an arc of an ellipse grown about its centre, on its far side.
        double twiceArea = 0.0;
        double extent = 0.0;
        for (std::size_t i = 0, j = Q.size() - 1; i < Q.size(); j = i++) {
            twiceArea += double(Q[j].X) * Q[i].Y - double(Q[i].X) * Q[j].Y;
            extent = std::max({extent, std::fabs(double(Q[i].X) - Q[0].X), std::fabs(double(Q[i].Y) - Q[0].Y)});
        }
        if (std::fabs(twiceArea) > 1e-9 * extent * extent) return (inside0 == (twiceArea > 0.0)) ? -1 : 1;
        // The probe piece is only measured, never shown or kept; a single
        // cubic tells the side as well as the offset to a tolerance would.
        const std::unique_ptr<TKV_Path> O = sideProbePiece(first, D, maker);
        if (!O) return 1;
        const Vec m1 = toVec2D(pointAtHalfLength(first));
        const Vec m2 = toVec2D(pointAtHalfLength(*O));
        const TPointF probe = toPointF(m1 + (m2 - m1) * 0.25);
        return isPointInPolygon(probe, Q) == inside0 ? 1 : -1;
    }

    if (isType(first, ShapeTypes::Bezier)) return bezierOffsetSide(first, P, D);
    Vec c1, c2;
    if (isType(first, ShapeTypes::Line)) {
        const Vec v = toVec2D(first.FEndPt) - toVec2D(first.FStartPt);
        const double L = norm(v);
        if (L <= kZeroLengthMm) return 1;
        const Vec n = Vec{v.y, -v.x} * (1.0 / L);
        c1 = toVec2D(first.FStartPt) + n * D;
        c2 = toVec2D(first.FStartPt) - n * D;
    } else {
        const Vec u = toVec2D(calcUnitVector(first.FCenter, first.FStartPt));
        const double g = first.FSweepAngle >= 0.0f ? 1.0 : -1.0;
        c1 = toVec2D(first.FStartPt) + u * (D * g);
        c2 = toVec2D(first.FStartPt) - u * (D * g);
    }
    return norm(c1 - toVec2D(P)) < norm(c2 - toVec2D(P)) ? 1 : -1;
}

// ---- Arcs and circles ------------------------------------------------------------------

TPointF projectOntoCircle(TPointF J, TPointF centre, float r) {
    const Vec v = toVec2D(J) - toVec2D(centre);
    const double L = norm(v);
    if (L > kZeroLengthMm) return toPointF(toVec2D(centre) + v * (double(r) / L));
    return {centre.X + r, centre.Y};
}

void moveArcStartTo(TKV_Path& S, TPointF J) {
    const double w = wrapToHalfTurn(angleAbout(S.FCenter, J) - angleAbout(S.FCenter, S.FStartPt));
    S.drawArcPath(S.FCenter, TPointF(S.FWidth, S.FHeight), J, S.FEndPt, static_cast<float>(S.FSweepAngle - w));
}

void moveArcEndTo(TKV_Path& S, TPointF J) {
    const double w = wrapToHalfTurn(angleAbout(S.FCenter, J) - angleAbout(S.FCenter, S.FEndPt));
    S.drawArcPath(S.FCenter, TPointF(S.FWidth, S.FHeight), S.FStartPt, J, static_cast<float>(S.FSweepAngle + w));
}


// ---- Joins ---------------------------------------------------------------------------

namespace {

// A line or an arc of a circle: its offset can be carried on past its end.
bool isExtendable(const TOffsetElement& e) {
    return !e.join && (e.curve.kind == TOutlineCurve::Kind::Line || e.curve.isCircular());
}

// The parameter of p's foot on a line element's line.
double lineParameterOf(const TOffsetElement& e, Vec p) {
    const Vec a = e.pointAt(0.0);
    const Vec v = offsetPointAt(e.curve, e.d, 1.0, true) - a;
    const double l2 = dot(v, v);
    return l2 > 0.0 ? dot(p - a, v) / l2 : 0.0;
}

// Joins the offset of one piece (a: its last element) to the offset of the
// next present piece (b: its first element). adjacent: the two pieces meet
// in the chain at V (no piece between them dropped out), so the corner can
// be rounded about V.
class CornerJoin {
public:
    // jointGap: how far apart the two pieces' ends at the corner lie (rounding).
    CornerJoin(double D, int source, const TOffsetSourceDistance& nearest, std::vector<TOffsetElement>& joins,
               double jointGap = 0.0)
        : FD(D), FReach(kReachPerDistance * D), FSource(source), FNearest(nearest), FJoins(joins), FJointGap(jointGap) {}

    void join(TOffsetElement& a, TOffsetElement& b, bool adjacent, Vec V) {
        const Vec e = a.end(), bp = b.start();
        const Vec w = bp - e;
        if (norm(w) <= endsMeetWithin(e)) return;
        // The directions of travel where the two offsets end and start.
        const Vec tA = a.curve.direction(a.u1, false);
        const Vec tB = b.curve.direction(b.u0, true);
        const double turn = cross(tA, tB);
        // At a gentle corner the offsets cross close to it: both are cut there
        // (also pieces meeting along one tangent whose offsets the rounding of
        // the shared point sets across each other). Sharper inner corners are
        // left to the trim, which also sees what lies beyond the crossing.
        if (dot(tA, tB) >= kGentleCornerCos && cutAtCrossing(a, b, e, bp)) return;

        if (std::fabs(turn) <= kNumericZero) {
            if (dot(tA, tB) > 0.0) {
                // Running on past a gap: two lines on one line meet halfway.
                if (dot(w, tA) > 0.0 && a.curve.kind == TOutlineCurve::Kind::Line &&
                    b.curve.kind == TOutlineCurve::Kind::Line && isExtendable(a) && isExtendable(b) &&
                    std::fabs(cross(w, tA)) <= endsMeetWithin(e)) {
                    const Vec m = (e + bp) * 0.5;
                    a.u1 = lineParameterOf(a, m);
                    b.u0 = lineParameterOf(b, m);
                    return;
                }
                line(e, bp);
                return;
            }
            // Turning back on itself.
            aroundCorner(e, bp, adjacent, V, tA);
            return;
        }
        // X = e + c tA = bp + cB tB: the meeting point of the tangents.
        const double c = cross(w, tB) / turn;
        const double cB = -cross(tA, w) / turn;
        const Vec X = e + tA * c;
        if (c < 0.0 || cB > 0.0) {
            // An inner corner: a bridge that the trim takes away together with
            // the ends of both offsets past their crossing. It runs on the
            // circle of the distance about the corner point, so that where
            // the pieces bend away behind the corner the part of that circle
            // which keeps the distance is there to join the outline.
            if (adjacent) round(e, bp, V, tA);
            else line(e, bp);
            return;
        }
        // An outer corner: lines and arcs carried on to where they cross, else
        // join lines through the tangents' meeting point. Where that corner
        // would come nearer to another part of the chain than the distance,
        // it is gone round on the circle of the distance instead, which is
        // what keeps the distance there.
        if (isExtendable(a) && isExtendable(b)) {
            TOffsetElement longerA = a, longerB = b;
            if (extendToCrossing(longerA, longerB, e, bp, c, cB)) {
                if (!adjacent || (stretchKeeps(longerA, a.u1, longerA.u1) && stretchKeeps(longerB, longerB.u0, b.u0))) {
                    a = longerA;
                    b = longerB;
                } else {
                    round(e, bp, V, tA);
                }
                return;
            }
        }
        if (norm(X - e) <= FReach && norm(X - bp) <= FReach) {
            if (adjacent && !pathKeeps({e, X, bp})) {
                round(e, bp, V, tA);
                return;
            }
            line(e, X);
            line(X, bp);
            return;
        }
        aroundCorner(e, bp, adjacent, V, tA);
    }

    // Joins a to b round the circles of the distance about the joints of the
    // pieces that dropped out between them (from where the first starts to
    // where the last ends), from a's end round each to where its circle meets
    // the next one's on the offset's side, and round the last to b's start.
    // False where two of them do not meet, or where a and b cross near the
    // corner (then that crossing joins them), or where they run on along one
    // line past an overlap.
    bool roundDropped(TOffsetElement& a, TOffsetElement& b, const std::vector<Vec>& joints) {
        const Vec e = a.end(), bp = b.start();
        if (norm(bp - e) <= endsMeetWithin(e) || !(FD > 0.0) || a.d == 0.0) return false;
        const Vec tA = a.curve.direction(a.u1, false);
        const Vec tB = b.curve.direction(b.u0, true);
        if (dot(tA, tB) >= kGentleCornerCos && cutAtCrossing(a, b, e, bp)) return true;
        const Vec VA = joints.front(), VB = joints.back();
        // Offsets running on along one line round what dropped out between
        // them too (a straight bridge would lie beyond the margin over the
        // gap), where the gap runs on ahead; else they are bridged straight (join).
        if (std::fabs(cross(tA, tB)) <= kNumericZero && dot(tA, tB) > 0.0 && !(dot(VB - VA, tA) > 0.0)) return false;
        if (!(std::fabs(norm(e - VA) - FD) <= 1e-6 * (1.0 + FD)) || !(std::fabs(norm(bp - VB) - FD) <= 1e-6 * (1.0 + FD)))
            return false;
        std::vector<Vec> meets;
        for (std::size_t i = 0; i + 1 < joints.size(); ++i) {
            const Vec chord = joints[i + 1] - joints[i];
            const double half = 0.5 * norm(chord);
            if (!(half > 0.0) || !(half < FD)) return false;
            // The side a positive distance goes to: right of the travel.
            const Vec across = unitOf(Vec{chord.y, -chord.x}) * (a.d > 0.0 ? 1.0 : -1.0);
            meets.push_back((joints[i] + joints[i + 1]) * 0.5 + across * std::sqrt(FD * FD - half * half));
        }
        // Round each joint the way the side goes (on the right of the travel
        // the outline goes round them to the left), by less than half a turn:
        // more (a far offset of a small loop) is left to the joins as before.
        const double way = a.d > 0.0 ? 1.0 : -1.0;
        std::vector<Vec> path{e};
        path.insert(path.end(), meets.begin(), meets.end());
        path.push_back(bp);
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const Vec uA = path[i] - joints[i], uB = path[i + 1] - joints[i];
            const double sweep = std::atan2(cross(uA, uB), dot(uA, uB));
            if (sweep * way < 0.0) return false;
        }
        for (std::size_t i = 0; i + 1 < path.size(); ++i) roundTurning(path[i], path[i + 1], joints[i], way);
        return true;
    }

private:
    void line(Vec from, Vec to) {
        if (norm(to - from) <= endsMeetWithin(from)) return;
        FJoins.push_back({TOutlineCurve::line(from, to), 0.0, 0.0, 1.0, FSource, true});
    }

    // Cuts both where they cross within the reach of the corner.
    bool cutAtCrossing(TOffsetElement& a, TOffsetElement& b, Vec e, Vec bp) {
        double ua = 0.0, ub = 0.0;
        bool found = findOffsetCrossing(a, b, e, bp, ua, ub);
        // Where the pieces meet almost along one line their offsets cross
        // so flatly, and so close to their ends, that chords miss it: the
        // crossing of the tangents at the ends, polished on the curves, finds
        // it. Of the two, the crossing nearer to the corner.
        double la = 0.0, lb = 0.0;
        if (crossingFromEnds(a, b, e, bp, la, lb)) {
            const auto score = [&](double u) { return norm(a.pointAt(u) - e) + norm(a.pointAt(u) - bp); };
            if (!found || score(la) < score(ua)) {
                ua = la;
                ub = lb;
                found = true;
            }
        }
        if (!found) return cutBesideEnd(a, b, e, bp);
        if (!(ua > a.u0) || !(ub < b.u1)) return false;
        const Vec X = a.pointAt(ua);
        if (norm(X - e) > FReach || norm(X - bp) > FReach) return false;
        a.u1 = ua;
        b.u0 = ub;
        return true;
    }

    // Offsets that overlap almost along one line without crossing (the
    // rounding of the corner's point sets them side by side, a hair apart,
    // each end lying on the other offset within that rounding): b starts
    // where it passes a's end, and the two meet.
    bool cutBesideEnd(TOffsetElement& a, TOffsetElement& b, Vec e, Vec bp) const {
        const Vec tA = a.curve.direction(a.u1, false);
        if (!(dot(bp - e, tA) < 0.0)) return false;
        double onA = a.u1, onB = b.u0;
        // Side by side within the rounding of the ends and of the corner's point.
        const double within = endsMeetWithin(e) + 2.0 * FJointGap;
        if (!footOn(a, bp, onA, within) || !footOn(b, e, onB, within)) return false;
        if (!(onA > a.u0 && onA < a.u1) || !(onB > b.u0 && onB < b.u1)) return false;
        b.u0 = onB;
        return true;
    }
    // The foot of p on the element's offset curve, from u: Gauss-Newton steps
    // on (c(u) - p) . c'(u) = 0; true when it lies within `within` of p.
    static bool footOn(const TOffsetElement& el, Vec p, double& u, double within) {
        for (int it = 0; it < 40; ++it) {
            const Vec P = offsetPointAt(el.curve, el.d, u, true), T = offsetDerivativeAt(el.curve, el.d, u);
            const double t2 = dot(T, T);
            if (!(t2 > 0.0)) return false;
            const double step = dot(p - P, T) / t2;
            u += step;
            if (!std::isfinite(u)) return false;
            if (std::fabs(step) <= 1e-15 * (1.0 + std::fabs(u))) break;
        }
        return norm(offsetPointAt(el.curve, el.d, u, true) - p) <= within;
    }

    // Where a's offset crosses b's near a's end e and b's start bp, from the
    // crossing of their tangents there, polished on the curves: both
    // parameters within the elements' ranges. (Where the tangents are almost
    // one line, the rounding of the corner may set their crossing on either
    // side of the ends: only the polished one tells.)
    static bool crossingFromEnds(const TOffsetElement& a, const TOffsetElement& b, Vec e, Vec bp, double& ua, double& ub) {
        const Vec tA = a.curve.direction(a.u1, false);
        const Vec tB = b.curve.direction(b.u0, true);
        const double turn = cross(tA, tB);
        if (!(std::fabs(turn) > 0.0)) return false;
        const Vec w = bp - e;
        const double c = cross(w, tB) / turn;
        const double cB = -cross(tA, w) / turn;
        const double speedA = norm(offsetDerivativeAt(a.curve, a.d, a.u1));
        const double speedB = norm(offsetDerivativeAt(b.curve, b.d, b.u0));
        if (!(speedA > 0.0) || !(speedB > 0.0)) return false;
        double pa = a.u1 + c / speedA, pb = b.u0 + cB / speedB;
        if (!polishOffsetCrossing(a, pa, b, pb)) return false;
        if (!(pa >= a.u0 && pa <= a.u1 && pb >= b.u0 && pb <= b.u1)) return false;
        ua = pa;
        ub = pb;
        return true;
    }

    // The offsets of two lines or circular arcs carried on, a forward past its
    // end and b back before its start, to where they cross within the reach
    // (an arc by less than half a turn).
    bool extendToCrossing(TOffsetElement& a, TOffsetElement& b, Vec e, Vec bp, double c, double cB) {
        const double speedA = norm(offsetDerivativeAt(a.curve, a.d, a.u1));
        const double speedB = norm(offsetDerivativeAt(b.curve, b.d, b.u0));
        if (!(speedA > 0.0) || !(speedB > 0.0)) return false;
        double ua = a.u1 + c / speedA;
        double ub = b.u0 + cB / speedB;
        if (!polishOffsetCrossing(a, ua, b, ub)) return false;
        const double slack = 1e-12;
        if (ua < a.u1 - slack || ub > b.u0 + slack) return false;
        const Vec X = offsetPointAt(a.curve, a.d, ua, true);
        if (norm(X - e) > FReach || norm(X - bp) > FReach) return false;
        const auto turnOf = [](const TOffsetElement& el, double du) {
            return el.curve.kind == TOutlineCurve::Kind::Arc ? std::fabs(du * el.curve.sweep) : 0.0;
        };
        if (turnOf(a, ua - a.u1) >= std::numbers::pi || turnOf(b, b.u0 - ub) >= std::numbers::pi) return false;
        a.u1 = std::max(ua, a.u1);
        b.u0 = std::min(ub, b.u0);
        return true;
    }

    // Round a corner whose tangents meet beyond the reach (or turn right back):
    // lines touching the circle of the distance about the corner at both
    // offsets' ends and halfway between, so that no point of them comes
    // nearer than the distance (the circle itself where they would come
    // nearer to another part of the chain). Without a shared corner point,
    // one line.
    void aroundCorner(Vec e, Vec bp, bool adjacent, Vec V, Vec tA) {
        if (!adjacent || !(FD > 0.0)) {
            line(e, bp);
            return;
        }
        const Vec uA = unitOf(e - V), uB = unitOf(bp - V);
        Vec m = uA + uB;
        m = norm(m) > 1e-9 ? unitOf(m) : tA;
        const double kA = 1.0 + dot(uA, m), kB = 1.0 + dot(m, uB);
        if (!(kA > 1e-9) || !(kB > 1e-9)) {
            round(e, bp, V, tA);
            return;
        }
        const Vec X1 = V + (uA + m) * (FD / kA);
        const Vec X2 = V + (m + uB) * (FD / kB);
        if (!pathKeeps({e, X1, X2, bp})) {
            round(e, bp, V, tA);
            return;
        }
        line(e, X1);
        line(X1, X2);
        line(X2, bp);
    }

    // The arc of the circle of the distance about the corner point V from e to
    // bp, the short way (at a half turn, the way ahead of A's travel tA).
    void round(Vec e, Vec bp, Vec V, Vec tA) {
        const Vec uA = e - V, uB = bp - V;
        double sweep = std::atan2(cross(uA, uB), dot(uA, uB));
        if (std::fabs(std::fabs(sweep) - std::numbers::pi) < 1e-9) sweep = cross(uA, tA) >= 0.0 ? std::numbers::pi : -std::numbers::pi;
        const double r = norm(uA);
        if (!(r > 0.0)) return;
        FJoins.push_back({TOutlineCurve::arc(V, r, r, std::atan2(uA.y, uA.x), sweep), 0.0, 0.0, 1.0, FSource, true});
    }

    // The arc of the circle about V from `from` to `to`, turning the way given
    // (+1: counterclockwise).
    void roundTurning(Vec from, Vec to, Vec V, double way) {
        const Vec uA = from - V, uB = to - V;
        const double r = norm(uA);
        if (!(r > 0.0)) return;
        double sweep = std::atan2(cross(uA, uB), dot(uA, uB));
        if (way > 0.0 && sweep < 0.0) sweep += 2.0 * std::numbers::pi;
        if (way < 0.0 && sweep > 0.0) sweep -= 2.0 * std::numbers::pi;
        if (sweep == 0.0) return;
        FJoins.push_back({TOutlineCurve::arc(V, r, r, std::atan2(uA.y, uA.x), sweep), 0.0, 0.0, 1.0, FSource, true});
    }

    // Where a corner is checked along a stretch of it: even steps, and steps
    // halving toward both ends (where the offsets it joins could already run
    // into another part of the chain).
    static std::vector<double> checkPoints() {
        std::vector<double> t;
        constexpr int kEven = 16, kHalvings = 24;
        for (int k = 1; k < kEven; ++k) t.push_back(double(k) / kEven);
        for (int k = 5; k <= kHalvings; ++k) {
            t.push_back(std::ldexp(1.0, -k));
            t.push_back(1.0 - std::ldexp(1.0, -k));
        }
        return t;
    }
    // No point of the path (its ends aside) comes nearer to the chain than the distance.
    bool pathKeeps(const std::vector<Vec>& path) const {
        static const std::vector<double> ts = checkPoints();
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
            for (double t : ts)
                if (!keeps(path[i] + (path[i + 1] - path[i]) * t)) return false;
        for (std::size_t i = 1; i + 1 < path.size(); ++i)
            if (!keeps(path[i])) return false;
        return true;
    }
    bool stretchKeeps(const TOffsetElement& e, double u0, double u1) const {
        static const std::vector<double> ts = checkPoints();
        for (double t : ts)
            if (!keeps(offsetPointAt(e.curve, e.d, u0 + (u1 - u0) * t, true))) return false;
        return keeps(offsetPointAt(e.curve, e.d, u1, true));
    }
    bool keeps(Vec p) const { return FNearest.distance(p, FD) >= FD - 1e-7 * (1.0 + FD); }

    double FD;
    double FReach;
    int FSource;
    const TOffsetSourceDistance& FNearest;
    std::vector<TOffsetElement>& FJoins;
    double FJointGap;
};

// The offset shapes of a kept stretch of an outline element: a line, the
// concentric arc of a circle, or cubics within the tolerance.
void appendShapes(const TOffsetElement& e, double u0, double u1, const TOffsetShapeMaker& maker, TOffsetShapes& out) {
    const TPointF a = toPointF(e.pointAt(u0));
    const TPointF b = toPointF(e.pointAt(u1));
    if (e.curve.kind == TOutlineCurve::Kind::Line) {
        auto shape = maker.newShape();
        shape->drawLinePath(a, b);
        out.push_back(std::move(shape));
        return;
    }
    if (e.curve.isCircular()) {
        // Growing with d along the right-hand normal: outward on an arc of
        // growing angle, inward on one of falling angle.
        const double grow = e.curve.sweep > 0.0 ? e.d : -e.d;
        const double rx = e.curve.rx + grow, ry = e.curve.ry + grow;
        if (!(rx > 0.0) || !(ry > 0.0)) return;
        auto shape = maker.newShape();
        shape->drawArcPath(toPointF(e.curve.centre), TPointF(float(rx), float(ry)), a, b,
                           static_cast<float>((u1 - u0) * e.curve.sweep * kRadToDeg));
        out.push_back(std::move(shape));
        return;
    }
    std::vector<TBezier> cubics;
    // Half the tolerance for the fit: the rest covers the rounding of its points.
    fitOffsetCurve(e.curve, e.d, u0, u1, kCurveOffsetToleranceMm / 2.0, cubics);
    for (const TBezier& c : cubics) {
        auto shape = maker.newShape();
        shape->drawBezierPath(c.a, c.b, c.c, c.d);
        out.push_back(std::move(shape));
    }
}

TPointF startOf(const TKV_Path& s) { return s.FStartPt; }
TPointF endOf(const TKV_Path& s) { return s.FEndPt; }

// Moves a shape's start onto p (a line redrawn, a curve with its first
// handle, an arc's stored start).
void moveStartTo(TKV_Path& s, TPointF p) {
    if (isType(s, ShapeTypes::Line)) {
        s.drawLinePath(p, s.FEndPt);
    } else if (isType(s, ShapeTypes::Bezier)) {
        const TPointF shift = p - s.FStartPt;
        s.drawBezierPath(p, s.FBezierCp1 + shift, s.FBezierCp2, s.FEndPt);
    } else if (isType(s, ShapeTypes::Arc)) {
        s.drawArcPath(s.FCenter, TPointF(s.FWidth, s.FHeight), p, s.FEndPt, s.FSweepAngle);
    }
}

// The closed chain traced through its pieces so finely that no point of the
// polygon lies farther than `within` from them: lines by their ends, arcs
// and cubics in even steps, as many as their bend asks (a chord of a curve
// whose second derivative stays below m strays from it by at most m / 8n^2).
std::vector<TPointF> finePolygon(const std::vector<TOutlineCurve>& source, double within) {
    std::vector<TPointF> Q;
    for (const TOutlineCurve& c : source) {
        if (c.isDegenerate()) continue;
        double bend = 0.0;
        if (c.kind == TOutlineCurve::Kind::Cubic)
            bend = 6.0 * std::max(norm(c.p[0] - c.p[1] * 2.0 + c.p[2]), norm(c.p[1] - c.p[2] * 2.0 + c.p[3]));
        else if (c.kind == TOutlineCurve::Kind::Arc)
            bend = std::max(c.rx, c.ry) * c.sweep * c.sweep;
        const int n = c.kind == TOutlineCurve::Kind::Line
                          ? 1
                          : static_cast<int>(std::clamp(std::ceil(std::sqrt(bend / (8.0 * within))), 4.0, 100000.0));
        for (int i = 0; i < n; ++i) Q.push_back(toPointF(c.at(double(i) / n)));
    }
    return Q;
}

// Far beyond a loop smaller than the distance, offsets of its pieces can keep
// the distance on the loop's other side (an inward offset deeper than the
// loop is wide runs out past it): what lies on the wrong side of the loop is
// no offset to the side asked for and goes. d: the signed distance (its sign
// the side, +1 the right of the travel).
void keepOnTheLoopsSide(std::vector<TOffsetRange>& kept, const std::vector<TOffsetElement>& outline,
                        const std::vector<TOutlineCurve>& source, double d) {
    if (kept.empty()) return;
    const std::vector<TPointF> Q = finePolygon(source, 0.5 * std::fabs(d));
    if (Q.size() < 3) return;
    double twiceArea = 0.0, extent = 0.0;
    for (std::size_t i = 0, j = Q.size() - 1; i < Q.size(); j = i++) {
        twiceArea += double(Q[j].X) * Q[i].Y - double(Q[i].X) * Q[j].Y;
        extent = std::max({extent, std::fabs(double(Q[i].X) - Q[0].X), std::fabs(double(Q[i].Y) - Q[0].Y)});
    }
    if (!(std::fabs(twiceArea) > 1e-9 * extent * extent)) return;
    // On a loop that turns to the left the inside lies to the left, away from the side +1.
    const bool inside = (d < 0.0) == (twiceArea > 0.0);
    std::erase_if(kept, [&](const TOffsetRange& r) {
        return isPointInPolygon(toPointF(outline[r.element].pointAt(0.5 * (r.u0 + r.u1))), Q) != inside;
    });
}

} // namespace

// ---- The whole chain ---------------------------------------------------------------------

TOffsetShapes smartOffsetChain(const std::vector<TKV_Path*>& aChain, TPointF aDirectionPoint, bool aClosed,
                               float aDistance, const TOffsetShapeMaker& maker, std::vector<std::size_t>* aSourceOf) {
    TOffsetShapes result;
    if (aSourceOf) aSourceOf->clear();
    if (aChain.empty()) return result;

    // A negative distance offsets to the other side by as much.
    const float D = std::fabs(aDistance);
    const int side = chooseChainOffsetSide(aChain, aDirectionPoint, aClosed, D, maker) * (aDistance < 0.0f ? -1 : 1);
    const double d = static_cast<double>(side) * D;

    // The pieces as curves (one that cannot be offset stays without length),
    // and each present piece's offset: one element, or several round a cusp.
    std::vector<TOutlineCurve> source(aChain.size());
    std::vector<std::vector<TOffsetElement>> present;
    std::vector<std::size_t> presentSource;
    for (std::size_t i = 0; i < aChain.size(); ++i) {
        TOutlineCurve c;
        if (!outlineCurveOfShape(*aChain[i], c)) continue;
        source[i] = c;
        // The concentric offset of an arc of a circle runs wholly back (every
        // point nearer than the distance) once its radius would not stay above 0.
        if (c.isCircular()) {
            const double grow = c.sweep > 0.0 ? d : -d;
            if (!(c.rx + grow > 0.0) || !(c.ry + grow > 0.0)) continue;
        }
        std::vector<TOffsetElement> elements = offsetElementsOf(c, d, static_cast<int>(i));
        if (elements.empty()) continue;
        present.push_back(std::move(elements));
        presentSource.push_back(i);
    }
    const std::size_t m = present.size();
    if (m == 0) return result;
    const bool loop = aClosed && m >= 2;

    if (!(D > kZeroLengthMm)) {
        // No distance: every piece as it is, a line across any gap between them.
        std::vector<std::size_t> sourceOf;
        for (std::size_t k = 0; k < m; ++k) {
            const TKV_Path& S = *aChain[presentSource[k]];
            auto shape = maker.newShape();
            if (isType(S, ShapeTypes::Line)) shape->drawLinePath(S.FStartPt, S.FEndPt);
            else if (isType(S, ShapeTypes::Bezier)) shape->drawBezierPath(S.FStartPt, S.FBezierCp1, S.FBezierCp2, S.FEndPt);
            else shape->drawArcPath(S.FCenter, TPointF(S.FWidth, S.FHeight), S.FStartPt, S.FEndPt, S.FSweepAngle);
            result.push_back(std::move(shape));
            sourceOf.push_back(presentSource[k]);
            if (k + 1 == m && !loop) break;
            const TPointF to = aChain[presentSource[(k + 1) % m]]->FStartPt;
            if (dist(S.FEndPt, to) >= kShortestResultLine) {
                auto bridge = maker.newShape();
                bridge->drawLinePath(S.FEndPt, to);
                result.push_back(std::move(bridge));
                sourceOf.push_back(presentSource[k]);
            }
        }
        if (aSourceOf) *aSourceOf = std::move(sourceOf);
        return result;
    }

    // All joins first (the closing one may still change the first piece's
    // start), then the outline in order.
    double coords = D;
    for (const TOutlineCurve& c : source)
        if (!c.isDegenerate()) coords = std::max({coords, std::fabs(c.at(0.0).x), std::fabs(c.at(0.0).y), c.size()});
    const TOffsetSourceDistance nearest(source, std::max(1e-3, 1e-7 * coords));
    std::vector<std::vector<TOffsetElement>> joins(m);
    for (std::size_t k = 0; k < m; ++k) {
        std::size_t next = k + 1;
        if (next == m) {
            if (!loop) break;
            next = 0;
        }
        const std::size_t ia = presentSource[k], ib = presentSource[next];
        const bool neighbours = ib == ia + 1 || (next == 0 && ia + 1 == aChain.size() && ib == 0);
        // The pieces meet at one corner point (up to the rounding of their
        // ends, which for an arc follow from its rounded centre, radii and sweep).
        const Vec VA = source[ia].at(1.0), VB = source[ib].at(0.0);
        const bool adjacent = neighbours && norm(VA - VB) <= kCornerRoundingPerCoordinate * (1.0 + coords);
        CornerJoin join(D, static_cast<int>(ia), nearest, joins[k], adjacent ? norm(VA - VB) : 0.0);
        // Pieces between them dropped out (their offsets run wholly back):
        // round the ends of what dropped out, where the circles of the
        // distance about them meet.
        if (!neighbours) {
            // The joints the run of pieces that dropped out passes through.
            std::vector<Vec> joints{VA};
            for (std::size_t j = (ia + 1) % aChain.size(); j != ib; j = (j + 1) % aChain.size())
                if (!source[j].isDegenerate() && (j + 1) % aChain.size() != ib) joints.push_back(source[j].at(1.0));
            joints.push_back(VB);
            if (join.roundDropped(present[k].back(), present[next].front(), joints)) continue;
        }
        join.join(present[k].back(), present[next].front(), adjacent, (VA + VB) * 0.5);
    }
    std::vector<TOffsetElement> outline;
    for (std::size_t k = 0; k < m; ++k) {
        for (const TOffsetElement& e : present[k]) outline.push_back(e);
        for (const TOffsetElement& e : joins[k]) outline.push_back(e);
    }

    // What keeps the distance, as shapes in outline order.
    std::vector<TOffsetRange> kept = trimOffsetOutline(source, outline, loop, D);
    if (loop) keepOnTheLoopsSide(kept, outline, source, d);
    std::vector<std::size_t> sourceOf;
    for (const TOffsetRange& r : kept) {
        const TOffsetElement& e = outline[r.element];
        const std::size_t before = result.size();
        appendShapes(e, r.u0, r.u1, maker, result);
        sourceOf.resize(result.size(), static_cast<std::size_t>(std::max(e.source, 0)));
        (void)before;
    }

    // A line that the joins left without length is no outline; the shapes
    // on either side of it are made to meet.
    std::size_t keptCount = 0;
    for (std::size_t i = 0; i < result.size(); ++i) {
        const TKV_Path& s = *result[i];
        if (isType(s, ShapeTypes::Line) && dist(s.FStartPt, s.FEndPt) < kShortestResultLine) continue;
        result[keptCount] = std::move(result[i]);
        sourceOf[keptCount] = sourceOf[i];
        ++keptCount;
    }
    result.resize(keptCount);
    sourceOf.resize(keptCount);
    // Where the trim leaves two shapes that follow each other a hair apart
    // (where the outline leaves one part of the band's boundary for another
    // that is no offset, as round a corner whose pieces bend away), a line
    // bridges the gap: so short that it keeps the margin.
    TOffsetShapes joined;
    std::vector<std::size_t> joinedSource;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (i > 0 || (loop && result.size() > 1)) {
            const TKV_Path& prev = i > 0 ? *joined.back() : *result.back();
            TKV_Path& here = *result[i];
            const double gap = dist(endOf(prev), startOf(here));
            if (gap > 0.0 && gap <= kSnapResultEndsMm + endsMeetWithin(toVec2D(endOf(prev)))) {
                moveStartTo(here, endOf(prev));
            } else if (gap > 0.0 && gap <= kBridgeGapMm) {
                auto bridge = maker.newShape();
                bridge->drawLinePath(endOf(prev), startOf(here));
                joined.push_back(std::move(bridge));
                joinedSource.push_back(sourceOf[i]);
            }
        }
        joined.push_back(std::move(result[i]));
        joinedSource.push_back(sourceOf[i]);
    }
    if (aSourceOf) *aSourceOf = std::move(joinedSource);
    return joined;
}
// ---- Outline polygon -------------------------------------------------------------------

std::vector<TPointF> chainOutlinePolygon(const std::vector<TKV_Path*>& aChain) {
    std::vector<TPointF> Q;
    for (const TKV_Path* piece : aChain) {
        for (const TRectF& seg : piece->getIntervals(false)) {
            const TPointF St = seg.topLeft();
            const TPointF Ed = seg.bottomRight();
            if (Q.empty() || !(dist(Q.back(), St) <= 1e-6)) Q.push_back(St);
            Q.push_back(Ed);
        }
    }
    return Q;
}

bool isPointInPolygon(TPointF P, const std::vector<TPointF>& Q) {
    if (Q.size() < 3) return false;
    bool inside = false;
    for (std::size_t i = 0, j = Q.size() - 1; i < Q.size(); j = i++) {
        const double xi = Q[i].X, yi = Q[i].Y, xj = Q[j].X, yj = Q[j].Y;
        if ((yi > P.Y) != (yj > P.Y) && xi + (double(P.Y) - yi) * (xj - xi) / (yj - yi + 1e-30) > P.X)
            inside = !inside;
    }
    return inside;
}

TPointF pointAtHalfLength(const TKV_Path& S) {
    const std::vector<TRectF> segs = S.getIntervals(false);
    double total = 0.0;
    for (const TRectF& s : segs) total += dist(s.topLeft(), s.bottomRight());
    if (total < kZeroLengthMm) return S.FStartPt;
    const double half = total / 2.0;
    double before = 0.0;
    for (const TRectF& s : segs) {
        const double len = dist(s.topLeft(), s.bottomRight());
        if (before + len >= half) {
            const double f = len > kZeroLengthMm ? (half - before) / len : 0.0;
            return toPointF(toVec2D(s.topLeft()) + (toVec2D(s.bottomRight()) - toVec2D(s.topLeft())) * f);
        }
        before += len;
    }
    return segs.back().bottomRight();
}

