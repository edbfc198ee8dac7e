// Offsetting a chain as one outline: the side, the pieces and the joins.
#include "geometry/uOffsetChain.h"

#include "model/UKorvel_document.h"
#include "model/UKorvel_geometry.h"
#include "model/uBezier.h"
#include "platform/Tolerances.h"
#include "platform/TVec2D.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kDegToRad = std::numbers::pi / 180.0;
// Lines of the result shorter than this (the resolution line ends are kept to) are left out.
constexpr double kShortestResultLine = 1e-4;

// Points worked in double precision and stored in single, as the shapes keep them.
using Vec = TVec2D;
double norm(Vec v) { return std::hypot(v.x, v.y); }
double dist(TPointF a, TPointF b) { return norm(toVec2D(a) - toVec2D(b)); }

bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

TBezier curveOf(const TKV_Path& s) { return {s.FStartPt, s.FBezierCp1, s.FBezierCp2, s.FEndPt}; }

// Angle of p about c in degrees, as atan2 of the offsets.
double angleAbout(TPointF c, TPointF p) { return std::atan2(double(p.Y) - c.Y, double(p.X) - c.X) * kRadToDeg; }

double wrapToHalfTurn(double w) {
    if (w > 180.0) w -= 360.0;
    else if (w < -180.0) w += 360.0;
    return w;
}

// The signed distance a piece is offset by for side s: an arc running toward
// decreasing angles grows on the other side of its travel, so it takes the
// negated value.
float pieceDistance(const TKV_Path& piece, int side, float D) {
    float d = static_cast<float>(side) * D;
    if (isType(piece, ShapeTypes::Arc) && piece.FSweepAngle < 0.0f) d = -d;
    return d;
}

std::unique_ptr<TKV_Path> makeJoinLine(TPointF from, TPointF to, const TOffsetShapeMaker& maker) {
    auto line = maker.newShape();
    line->drawLinePath(from, to);
    return line;
}

// Where the line through e along tA meets the line through b along tB, as the
// multiple c of tA from e (cross = tA.y tB.x - tA.x tB.y, not near 0); tA
// enters only through cross.
double tangentMeetingParameter(TPointF e, TPointF b, TPointF tB, double cross) {
    return ((double(b.Y) - e.Y) * tB.X - (double(b.X) - e.X) * tB.Y) / cross;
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

TOffsetShapes offsetChainPiece(const TKV_Path& S, float d, const TOffsetShapeMaker& maker) {
    TOffsetShapes one;
    if (isType(S, ShapeTypes::Line)) {
        const Vec v = toVec2D(S.FEndPt) - toVec2D(S.FStartPt);
        const double L = norm(v);
        auto shape = maker.newShape();
        if (L < kZeroLengthMm) return one;
        const Vec o = Vec{v.y, -v.x} * (double(d) / L);
        shape->drawLinePath(toPointF(toVec2D(S.FStartPt) + o), toPointF(toVec2D(S.FEndPt) + o));
        one.push_back(std::move(shape));
        return one;
    }
    if (isType(S, ShapeTypes::Bezier)) {
        TOffsetShapes pieces;
        for (const TBezier& o : OffsetCubicBezierWithin(curveOf(S), d)) {
            auto shape = maker.newShape();
            shape->drawBezierPath(o.a, o.b, o.c, o.d);
            pieces.push_back(std::move(shape));
        }
        return pieces;
    }
    if (isType(S, ShapeTypes::Arc)) {
        auto shape = maker.newShape();
        const TPointF c = S.FCenter;
        const TPointF newStart = toPointF(toVec2D(S.FStartPt) + toVec2D(calcUnitVector(c, S.FStartPt)) * d);
        const TPointF newEnd = toPointF(toVec2D(S.FEndPt) + toVec2D(calcUnitVector(c, S.FEndPt)) * d);
        const TPointF radii(S.FWidth + d, S.FHeight + d);
        if (radii.X <= 0.0f || radii.Y <= 0.0f) return one;
        shape->drawArcPath(c, radii, newStart, newEnd, S.FSweepAngle);
        one.push_back(std::move(shape));
    }
    return one;
}

// The arc's tangent is taken along its travel, as for lines and curves: the
// sign decides on which side of A's end the tangents meet, and a reversed
// arc tangent would bridge an inner corner with join lines running back over
// the pieces instead of cutting them at their crossing.
static TPointF arcTravelDirection(const TKV_Path& S, TPointF p) {
    const double dx = double(p.X) - S.FCenter.X;
    const double dy = double(p.Y) - S.FCenter.Y;
    const double r = std::hypot(dx, dy);
    if (r < kZeroLengthMm) return {1.0f, 0.0f};
    if (S.FSweepAngle >= 0.0f) return toPointF({-dy / r, dx / r});
    return toPointF({dy / r, -dx / r});
}

static TPointF unitOrX(Vec v) {
    const double L = norm(v);
    if (!(L > kZeroLengthMm)) return {1.0f, 0.0f};
    return toPointF(v * (1.0 / L));
}

TPointF pieceEndDirection(const TKV_Path& S) {
    if (isType(S, ShapeTypes::Bezier)) return unitOrX(toVec2D(S.FEndPt) - toVec2D(S.FBezierCp2));
    if (isType(S, ShapeTypes::Line)) return unitOrX(toVec2D(S.FEndPt) - toVec2D(S.FStartPt));
    return arcTravelDirection(S, S.FEndPt);
}

TPointF pieceStartDirection(const TKV_Path& S) {
    if (isType(S, ShapeTypes::Bezier)) return unitOrX(toVec2D(S.FBezierCp1) - toVec2D(S.FStartPt));
    if (isType(S, ShapeTypes::Line)) return unitOrX(toVec2D(S.FEndPt) - toVec2D(S.FStartPt));
    return arcTravelDirection(S, S.FStartPt);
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
        // The probe piece is only measured, never shown or kept; a single
        // cubic tells the side as well as the offset to a tolerance would.
        std::unique_ptr<TKV_Path> O;
        if (isType(first, ShapeTypes::Bezier)) {
            const TBezier o = OffsetCubicBezier(curveOf(first), pieceDistance(first, 1, D));
            O = maker.temporary().newShape();
            O->drawBezierPath(o.a, o.b, o.c, o.d);
        } else {
            TOffsetShapes probe = offsetChainPiece(first, pieceDistance(first, 1, D), maker.temporary());
            if (!probe.empty()) O = std::move(probe.front());
        }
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

// ---- Joins ---------------------------------------------------------------------------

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

void joinByMovingEnds(TKV_Path& A, TKV_Path& B, float reach) {
    const TPointF e = A.FEndPt;
    const TPointF b = B.FStartPt;
    const TPointF tA = pieceEndDirection(A);
    const TPointF tB = pieceStartDirection(B);
    const double cross = double(tA.Y) * tB.X - double(tA.X) * tB.Y;

    TPointF J = toPointF((toVec2D(e) + toVec2D(b)) * 0.5);
    if (std::fabs(cross) > 0.001) {
        const double k = tangentMeetingParameter(e, b, tB, cross);
        const TPointF X = toPointF(toVec2D(e) + toVec2D(tA) * k);
        if (dist(X, e) <= reach) J = X;
    }
    if (isType(B, ShapeTypes::Arc)) J = projectOntoCircle(J, B.FCenter, B.FWidth);
    else if (isType(A, ShapeTypes::Arc)) J = projectOntoCircle(J, A.FCenter, A.FWidth);

    if (isType(A, ShapeTypes::Arc)) {
        moveArcEndTo(A, J);
    } else if (isType(A, ShapeTypes::Bezier)) {
        const TPointF cp2 = toPointF(toVec2D(A.FBezierCp2) + (toVec2D(J) - toVec2D(A.FEndPt)));
        A.drawBezierPath(A.FStartPt, A.FBezierCp1, cp2, J);
    } else if (isType(A, ShapeTypes::Line)) {
        A.drawLinePath(A.FStartPt, J);
    }

    if (isType(B, ShapeTypes::Arc)) {
        moveArcStartTo(B, J);
    } else if (isType(B, ShapeTypes::Bezier)) {
        const TPointF cp1 = toPointF(toVec2D(B.FBezierCp1) + (toVec2D(J) - toVec2D(B.FStartPt)));
        B.drawBezierPath(J, cp1, B.FBezierCp2, B.FEndPt);
    } else if (isType(B, ShapeTypes::Line)) {
        B.drawLinePath(J, B.FEndPt);
    }
}

std::vector<TPointF> samplePiece(const TKV_Path& S, int n) {
    std::vector<TPointF> pts;
    pts.reserve(static_cast<std::size_t>(n) + 1);
    if (isType(S, ShapeTypes::Bezier)) {
        const TBezier c = curveOf(S);
        for (int i = 0; i <= n; ++i) pts.push_back(EvalBezierPoint(c, double(i) / n));
    } else if (isType(S, ShapeTypes::Arc)) {
        const double theta0 = angleAbout(S.FCenter, S.FStartPt) * kDegToRad;
        const double sweep = double(S.FSweepAngle) * kDegToRad;
        for (int i = 0; i <= n; ++i) {
            const double a = theta0 + sweep * i / n;
            pts.push_back(toPointF({S.FCenter.X + S.FWidth * std::cos(a), S.FCenter.Y + S.FWidth * std::sin(a)}));
        }
    } else {
        const Vec s = toVec2D(S.FStartPt), v = toVec2D(S.FEndPt) - toVec2D(S.FStartPt);
        for (int i = 0; i <= n; ++i) pts.push_back(toPointF(s + v * (double(i) / n)));
    }
    return pts;
}

bool intersectSegments(TPointF a1, TPointF a2, TPointF b1, TPointF b2, TPointF& X) {
    const Vec r = toVec2D(a2) - toVec2D(a1);
    const Vec q = toVec2D(b2) - toVec2D(b1);
    const double den = r.x * q.y - r.y * q.x;
    if (std::fabs(den) < 1e-12) return false;
    const Vec w = toVec2D(b1) - toVec2D(a1);
    const double t = (w.x * q.y - w.y * q.x) / den;
    const double u = (w.x * r.y - w.y * r.x) / den;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return false;
    X = toPointF(toVec2D(a1) + r * t);
    return true;
}

bool findPieceCrossing(const TKV_Path& A, const TKV_Path& B, TPointF& X) {
    constexpr int kSamples = 40;
    const std::vector<TPointF> a = samplePiece(A, kSamples);
    const std::vector<TPointF> b = samplePiece(B, kSamples);
    double best = 1e30;
    bool found = false;
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
        for (std::size_t j = 0; j + 1 < b.size(); ++j) {
            TPointF P;
            if (!intersectSegments(a[i], a[i + 1], b[j], b[j + 1], P)) continue;
            const double score = dist(P, A.FEndPt) + dist(P, B.FStartPt);
            if (score < best) {
                best = score;
                X = P;
                found = true;
            }
        }
    }
    return found;
}

void cutPieceAt(TKV_Path& S, TPointF X, bool keepStart) {
    if (isType(S, ShapeTypes::Bezier)) {
        TPointF nearest;
        const double t = S.findNearestBezierT(X, nearest);
        auto lerp = [t](Vec a, Vec b) { return a + (b - a) * t; };
        const Vec p0 = toVec2D(S.FStartPt), p1 = toVec2D(S.FBezierCp1), p2 = toVec2D(S.FBezierCp2), p3 = toVec2D(S.FEndPt);
        const Vec p01 = lerp(p0, p1), p12 = lerp(p1, p2), p23 = lerp(p2, p3);
        const Vec p012 = lerp(p01, p12), p123 = lerp(p12, p23);
        const Vec Q = lerp(p012, p123);
        if (keepStart) S.drawBezierPath(S.FStartPt, toPointF(p01), toPointF(p012), toPointF(Q));
        else S.drawBezierPath(toPointF(Q), toPointF(p123), toPointF(p23), S.FEndPt);
    } else if (isType(S, ShapeTypes::Arc)) {
        if (keepStart) moveArcEndTo(S, X);
        else moveArcStartTo(S, X);
    } else {
        if (keepStart) S.drawLinePath(S.FStartPt, X);
        else S.drawLinePath(X, S.FEndPt);
    }
}

void joinOffsetPieces(TKV_Path& A, TKV_Path& B, float aDistance, const TOffsetShapeMaker& maker,
                      TOffsetShapes& joins) {
    const TPointF e = A.FEndPt;
    const TPointF b = B.FStartPt;
    const TPointF tA = pieceEndDirection(A);
    const TPointF tB = pieceStartDirection(B);
    const double cross = double(tA.Y) * tB.X - double(tA.X) * tB.Y;
    const double gap = dist(e, b);
    const float reach = 10.0f * aDistance;

    const bool withBezier = isType(A, ShapeTypes::Bezier) || isType(B, ShapeTypes::Bezier);
    if (withBezier && std::fabs(cross) > 0.05 && gap >= 0.05) {
        const double c = tangentMeetingParameter(e, b, tB, cross);
        const TPointF X = toPointF(toVec2D(e) + toVec2D(tA) * c);
        if (c >= 0.0) {
            if (dist(X, e) <= reach && dist(X, b) <= reach) {
                if (dist(e, X) > 0.0001) joins.push_back(makeJoinLine(e, X, maker));
                if (dist(X, b) > 0.0001) joins.push_back(makeJoinLine(X, b, maker));
            } else {
                joins.push_back(makeJoinLine(e, b, maker));
            }
            return;
        }
        TPointF crossing;
        if (findPieceCrossing(A, B, crossing)) {
            cutPieceAt(A, crossing, true);
            cutPieceAt(B, crossing, false);
            return;
        }
    }
    joinByMovingEnds(A, B, reach);
}

void joinOffsetGroups(TOffsetShapes& A, TOffsetShapes& B, float aDistance, const TOffsetShapeMaker& maker,
                      TOffsetShapes& joins) {
    if (A.empty() || B.empty()) return;
    if (A.size() == 1 && B.size() == 1) {
        joinOffsetPieces(*A.front(), *B.front(), aDistance, maker, joins);
        return;
    }
    TKV_Path& a = *A.back();
    TKV_Path& b = *B.front();
    const TPointF tA = pieceEndDirection(a);
    const TPointF tB = pieceStartDirection(b);
    const double cross = double(tA.Y) * tB.X - double(tA.X) * tB.Y;
    const bool withBezier = isType(a, ShapeTypes::Bezier) || isType(b, ShapeTypes::Bezier);
    // An inner corner (the tangents meet behind A's end): the crossing may lie
    // beyond the last shape of A or the first of B when a curve's offset came
    // in several pieces, so every pair whose boxes meet is searched.
    if (withBezier && std::fabs(cross) > 0.05 && dist(a.FEndPt, b.FStartPt) >= 0.05 &&
        tangentMeetingParameter(a.FEndPt, b.FStartPt, tB, cross) < 0.0) {
        double best = 1e30;
        std::size_t bestI = 0, bestJ = 0;
        TPointF bestX;
        for (std::size_t i = A.size(); i-- > 0;) {
            const TRectF boxA = A[i]->getBoundary(false).normalized();
            for (std::size_t j = 0; j < B.size(); ++j) {
                const TRectF boxB = B[j]->getBoundary(false).normalized();
                if (boxA.Left > boxB.Right + 0.1f || boxB.Left > boxA.Right + 0.1f || boxA.Top > boxB.Bottom + 0.1f ||
                    boxB.Top > boxA.Bottom + 0.1f)
                    continue;
                TPointF X;
                if (!findPieceCrossing(*A[i], *B[j], X)) continue;
                const double score = dist(X, a.FEndPt) + dist(X, b.FStartPt);
                if (score < best) {
                    best = score;
                    bestI = i;
                    bestJ = j;
                    bestX = X;
                }
            }
        }
        if (best < 1e30) {
            A.resize(bestI + 1);
            B.erase(B.begin(), B.begin() + static_cast<std::ptrdiff_t>(bestJ));
            cutPieceAt(*A.back(), bestX, true);
            cutPieceAt(*B.front(), bestX, false);
            return;
        }
    }
    joinOffsetPieces(a, b, aDistance, maker, joins);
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

// ---- The whole chain ---------------------------------------------------------------------

TOffsetShapes smartOffsetChain(const std::vector<TKV_Path*>& aChain, TPointF aDirectionPoint, bool aClosed,
                               float aDistance, const TOffsetShapeMaker& maker, std::vector<std::size_t>* aSourceOf) {
    TOffsetShapes result;
    if (aSourceOf) aSourceOf->clear();
    if (aChain.empty()) return result;

    const int side = chooseChainOffsetSide(aChain, aDirectionPoint, aClosed, aDistance, maker);

    // Each present piece's offset: one shape, or several for a curve.
    std::vector<TOffsetShapes> present;
    std::vector<std::size_t> presentSource;
    present.reserve(aChain.size());
    for (std::size_t i = 0; i < aChain.size(); ++i) {
        const TKV_Path* piece = aChain[i];
        TOffsetShapes O = offsetChainPiece(*piece, pieceDistance(*piece, side, aDistance), maker);
        if (O.empty()) continue;
        present.push_back(std::move(O));
        presentSource.push_back(i);
    }
    const std::size_t m = present.size();
    if (m == 0) return result;

    // All joins first (the closing one may still cut or move the first
    // piece's start), then the outline in order.
    std::vector<TOffsetShapes> joins(m);
    for (std::size_t k = 0; k < m; ++k) {
        std::size_t next = k + 1;
        if (next == m) {
            if (!(aClosed && m >= 2)) break;
            next = 0;
        }
        joinOffsetGroups(present[k], present[next], aDistance, maker, joins[k]);
    }
    result.reserve(m * 2);
    std::vector<std::size_t> sourceOf;
    sourceOf.reserve(m * 2);
    for (std::size_t k = 0; k < m; ++k) {
        for (auto& shape : present[k]) result.push_back(std::move(shape));
        for (auto& join : joins[k]) result.push_back(std::move(join));
        // The piece and the join lines after it come from the same source piece.
        sourceOf.resize(result.size(), presentSource[k]);
    }

    // A line that the joins pulled together to no length is no outline.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < result.size(); ++i) {
        const TKV_Path& s = *result[i];
        if (isType(s, ShapeTypes::Line) && dist(s.FStartPt, s.FEndPt) < kShortestResultLine) continue;
        result[kept] = std::move(result[i]);
        sourceOf[kept] = sourceOf[i];
        ++kept;
    }
    result.resize(kept);
    sourceOf.resize(kept);
    if (aSourceOf) *aSourceOf = std::move(sourceOf);
    return result;
}
