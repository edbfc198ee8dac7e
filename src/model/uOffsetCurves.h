// Offsets (parallel curves) held to a tolerance: lines, arcs of axis-aligned
// ellipses (circles among them) and cubic Beziers moved sideways, worked in
// double precision. An offset outline is trimmed to the points that lie
// exactly the distance from its source: where the offset folds over itself
// (a swallowtail past a tight bend, an inner corner, a piece that passes
// nearer to another part of the source) the nearer parts go. A curved offset
// is then fitted with cubics, each compared with the true offset curve both
// ways. The offset tool, the chain offset and the curve offsets of the
// generators build on it. Pure and stateless.
#pragma once

#include "model/uBezierArcLength.h"
#include "platform/TVec2D.h"

#include <cstddef>
#include <memory>
#include <vector>

// One piece of an outline, parameterised over u = 0 ... 1 (lines and arcs also
// beyond, where an offset is extended to meet a neighbour). Made by its
// factories, which also measure its size.
struct TOutlineCurve {
    enum class Kind { Line, Arc, Cubic };
    Kind kind = Kind::Line;
    // Line: p[0] to p[1]. Cubic: its four control points.
    TVec2D p[4];
    // Arc: centre + (rx cos a, ry sin a) for a = a0 + u sweep (radians, signed).
    TVec2D centre;
    double rx = 0.0, ry = 0.0, a0 = 0.0, sweep = 0.0;
    // size(), measured once by the factories (the direction at every point asks for it).
    double cachedSize = 0.0;

    static TOutlineCurve line(TVec2D a, TVec2D b);
    static TOutlineCurve arc(TVec2D centre, double rx, double ry, double a0, double sweep);
    static TOutlineCurve cubic(TVec2D a, TVec2D b, TVec2D c, TVec2D d);
    static TOutlineCurve cubic(const TBezier& c);

    TVec2D at(double u) const;
    TVec2D d1(double u) const;
    TVec2D d2(double u) const;
    // The unit direction of travel at u; where the derivative vanishes (a
    // handle lying on its end point, a cusp) the direction just after u
    // (after) or just before it.
    TVec2D direction(double u, bool after = true) const;
    // Signed curvature, positive where the curve turns to the left of its
    // travel (toward (-T.y, T.x)); huge where the derivative vanishes, with
    // its sign just after u (after) or just before it.
    double curvature(double u, bool after = true) const;
    // An arc whose radii agree so closely that a concentric arc is its offset
    // to far below any tolerance.
    bool isCircular() const;
    // The largest distance between its defining points (a length scale):
    // cached, and measured afresh.
    double size() const;
    double measureSize() const;
    // No length and no direction: nothing to offset.
    bool isDegenerate() const;
};

// The point at u moved by d along the right-hand normal (T.y, -T.x) / |T| of
// the direction of travel T (on a curve running toward +x, d > 0 moves
// toward -y; on an arc of growing angle, outward).
TVec2D offsetPointAt(const TOutlineCurve& c, double d, double u, bool after = true);

// The derivative of that offset curve at u.
TVec2D offsetDerivativeAt(const TOutlineCurve& c, double d, double u);

// One element of an offset outline: a source curve moved by d (an extended
// line or arc may run beyond 0 ... 1), or a piece the outline is joined with
// (join: d is 0 and the curve is the join itself, a straight line or an arc
// round a cusp or a corner).
struct TOffsetElement {
    TOutlineCurve curve;
    double d = 0.0;
    double u0 = 0.0, u1 = 1.0;
    // The source piece it comes from (a join: the piece it follows).
    int source = -1;
    bool join = false;

    // The point at u; at u1 the direction just before it counts.
    TVec2D pointAt(double u) const;
    TVec2D start() const { return pointAt(u0); }
    TVec2D end() const { return pointAt(u1); }
};

// The offset of one source curve by d as outline elements: the curve moved by
// d, cut where its direction reverses (a cusp: the derivative vanishes inside
// a cubic) and joined there by the arc of radius |d| round the cusp point,
// which is what lies d from it. Empty for a degenerate curve.
std::vector<TOffsetElement> offsetElementsOf(const TOutlineCurve& c, double d, int source);

// Newton steps from (ua, ub) toward a(ua) = b(ub), the two elements' curves
// taken beyond their ranges where they go on (lines, arcs); true when they
// meet, with the parameters found.
bool polishOffsetCrossing(const TOffsetElement& a, double& ua, const TOffsetElement& b, double& ub);
// Where the two elements cross within their ranges: of their crossings the
// one nearest to nearA plus nearB, polished on the curves; false when they do
// not cross. Cost: both flattened, their chords paired through a box tree.
bool findOffsetCrossing(const TOffsetElement& a, const TOffsetElement& b, TVec2D nearA, TVec2D nearB, double& ua,
                        double& ub);

// Distances from points to a set of source curves: exact for lines and arcs
// of circles; on a cubic every foot of a normal (the zeros of a quintic) in
// each stretch of the curve that comes near, on an ellipse's arc those its
// samples bracket. Cost: the curves flattened to within flat into a box tree
// once; a query visits the chords within its reach.
class TOffsetSourceDistance {
public:
    TOffsetSourceDistance(std::vector<TOutlineCurve> source, double flat);
    ~TOffsetSourceDistance();
    TOffsetSourceDistance(const TOffsetSourceDistance&) = delete;
    TOffsetSourceDistance& operator=(const TOffsetSourceDistance&) = delete;
    // The distance from p to the nearest curve, or +infinity when none lies within reach.
    double distance(TVec2D p, double reach) const;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// A kept stretch of an outline element.
struct TOffsetRange {
    std::size_t element = 0;
    double u0 = 0.0, u1 = 0.0;
};

// Trims an offset outline (elements in order, each starting where the one
// before ends; closed: the last runs into the first) to the points that lie
// at least |distance| from every source curve, so that the outline keeps its
// margin and no longer crosses itself. The outline is cut where it crosses
// the boundary of the source's band (the offsets of every source curve to
// both sides and the circles of radius |distance| round their ends) and where
// an offset turns back on itself (a cusp past a bend tighter than the
// distance); of the stretches between cuts those nearer than the distance go,
// but where one touches the band's boundary without crossing it (round a near
// cusp's tip) the part that keeps the distance is found by walking it.
// The outline leaves the band only where it crosses its boundary: a kept
// stretch is cut back at either end to where it keeps the distance (a
// neighbour at a cusp or a join went, or the crossing that ends it lies on a
// part of the boundary inside the band), two free ends close together are carried to their
// crossing, and join lines whose corner is gone go too. The source's pieces
// are taken in chain order (consecutive ones meet, also the last and the
// first when closed). The kept stretches, in outline order. Cost: the outline
// and the band's boundary flattened and their crossings searched through a
// box tree, then one point-to-source distance per stretch.
std::vector<TOffsetRange> trimOffsetOutline(const std::vector<TOutlineCurve>& source,
                                            const std::vector<TOffsetElement>& outline, bool closed, double distance);

// Cubics within tolerance of the curve moved by d from u0 to u1 (a stretch
// on which the offset runs forward): each cubic starts where the one before
// ends, the first at the offset point of u0, the last at that of u1, and
// each is compared with the true offset curve both ways (every point of
// either near the other, the same way along) before it is kept; otherwise it
// is halved. The stretch is cut first where the curve's speed has a minimum
// or its curvature a peak. Appended to out. Cost: a few dozen point-to-
// polyline distances per cubic; one to eight cubics for a curve of moderate
// bend, more round a tight turn.
void fitOffsetCurve(const TOutlineCurve& c, double d, double u0, double u1, double tolerance,
                    std::vector<TBezier>& out);

// The offset of one curve by d to the tolerance: its elements (offsetElementsOf),
// trimmed against the curve itself (trimOffsetOutline; closed for a whole
// ellipse), fitted with cubics (fitOffsetCurve). Where nothing is trimmed the
// cubics run on from one another; a trimmed loop leaves its neighbours meeting
// at the crossing. Empty when no point of the offset keeps the distance.
std::vector<TBezier> offsetCurveWithin(const TOutlineCurve& c, double d, bool closed, double tolerance);
