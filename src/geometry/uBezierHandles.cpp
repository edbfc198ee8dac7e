// Bezier handle editing at joints (see the header).
#include "geometry/uBezierHandles.h"

#include "geometry/UPathConnection.h"
#include "model/UKorvel_geometry.h"

#include <cmath>

namespace {

// No tolerance is added on top of isSamePoint, so an end counts as lying on the anchor only at the
// 0.01 the header names.
bool atAnchor(TPointF aPoint, TPointF aAnchor) { return isSamePoint(aPoint, aAnchor, 0.0f); }

// The first qualifying shape of the type with an end at the anchor.
TBezierEditingInfo findOpponentOfType(const TShapeList& aDocument, const TKV_Path* aSelf, TPointF aAnchor,
                                      const QString& aType) {
    // All candidates are gathered before one is chosen, because their number decides whether the
    // selection matters.
    std::vector<TKV_Path*> candidates;
    for (TKV_Path* s : aDocument)
        if (s != aSelf && s->FShapeType == aType && (atAnchor(s->FStartPt, aAnchor) || atAnchor(s->FEndPt, aAnchor)))
            candidates.push_back(s);
    TBezierEditingInfo result;
    // A lone neighbour is taken whether selected or not. With three neighbours of which the second
    // and third are selected, the second wins; with none selected, p stays null and the callers do
    // nothing.
    for (TKV_Path* s : candidates) {
        // With several neighbours only a selected one is meant.
        if (candidates.size() != 1 && !s->FSelected) continue;
        result.p = s;
        // The start is tested first, so a curve with both ends on the anchor gives handle 1. A
        // line gets false even when its start touches the anchor, so bezierHandleAnchor then
        // returns the line's end point, which need not be the joint.
        result.IsCP1 = aType == ShapeTypes::Bezier && atAnchor(s->FStartPt, aAnchor);
        break;
    }
    return result;
}

float distance(TPointF a, TPointF b) { return (b - a).length(); }

// Both end points are passed back unchanged, so moving a handle does not open the joint.
void rebuildBezier(TKV_Path& aShape, TPointF aCp1, TPointF aCp2) {
    aShape.drawBezierPath(aShape.FStartPt, aCp1, aCp2, aShape.FEndPt);
}

// The three commands share the opponent lookup and the edited handle's geometry.
struct TJointGeometry {
    TBezierEditingInfo Opponent;
    TPointF Anchor;            // A, the edited handle's anchor
    TPointF Direction;         // d, unit vector from the edited handle to A ((0,0) when they coincide)
    float Length = 0.0f;       // |H - A|
    TPointF OpponentAnchor;    // A'
    TPointF OpponentHandle;    // H'
};

// Gathers what the three commands need, and returns false without an active handle edit or a
// qualifying opponent; aOut is then not usable. With the edited handle at (7,6) and its anchor at
// (10,10), Direction is (0.6,0.8) and Length is 5, so the direction already points to the
// opponent's side.
bool jointGeometry(const TShapeList& aDocument, const TBezierEditingInfo& aInfo, bool aAllowLine,
                   TJointGeometry& aOut) {
    if (!aInfo.IsBezierEditing || !aInfo.p) return false;
    aOut.Opponent = setOpponentControlPoint(aDocument, aInfo, aAllowLine);
    if (!aOut.Opponent.p) return false;
    const TPointF h = bezierHandlePoint(aInfo);
    aOut.Anchor = bezierHandleAnchor(aInfo);
    aOut.Direction = calcUnitVector(h, aOut.Anchor);
    aOut.Length = distance(h, aOut.Anchor);
    aOut.OpponentAnchor = bezierHandleAnchor(aOut.Opponent);
    aOut.OpponentHandle = bezierHandlePoint(aOut.Opponent);
    return true;
}

// An empty result tells the caller that there is nothing to record for undo. After a move,
// EndEditing takes the answer of setBezierControlPoint: true outside a mandala, false inside one.
TOpponentHandleResult moveOpponentHandle(TGeometryToolContext& aContext, const TBezierEditingInfo& aOpponent,
                                         TPointF aPoint, const char* aTag) {
    // A handle that is already there changes nothing.
    if (bezierHandlePoint(aOpponent).identicalTo(aPoint)) return {};
    TOpponentHandleResult r;
    r.Changed = true;
    r.UndoTag = QString::fromLatin1(aTag);
    r.EndEditing = setBezierControlPoint(aContext, aOpponent, aPoint);
    return r;
}

} // namespace

TPointF bezierHandleAnchor(const TBezierEditingInfo& aInfo) {
    if (!aInfo.p) return {};
    return aInfo.IsCP1 ? aInfo.p->FStartPt : aInfo.p->FEndPt;
}

TPointF bezierHandlePoint(const TBezierEditingInfo& aInfo) {
    if (!aInfo.p) return {};
    return aInfo.IsCP1 ? aInfo.p->FBezierCp1 : aInfo.p->FBezierCp2;
}

// Lines are looked at only when no Bezier qualifies, which includes the case of several Beziers at
// the anchor with none selected. IsBezierEditing is not tested here; only the shape is needed.
TBezierEditingInfo setOpponentControlPoint(const TShapeList& aDocument, const TBezierEditingInfo& aInfo,
                                           bool aAllowLine) {
    if (!aInfo.p) return {};
    const TPointF anchor = bezierHandleAnchor(aInfo);
    TBezierEditingInfo result = findOpponentOfType(aDocument, aInfo.p, anchor, ShapeTypes::Bezier);
    if (!result.p && aAllowLine) result = findOpponentOfType(aDocument, aInfo.p, anchor, ShapeTypes::Line);
    return result;
}

// The old records go before the outline changes, and new ones are computed only from the rebuilt
// curve. An FMandalaID above 0 takes the other branch: the replicas are updated through the
// callback, if one is set, and the handle edit goes on.
bool setBezierControlPoint(TGeometryToolContext& aContext, const TBezierEditingInfo& aInfo, TPointF aPoint) {
    if (!aInfo.p) return false;
    TKV_Path& s = *aInfo.p;
    removeIntersectionsOfPath(aContext.Intersections, &s);
    rebuildBezier(s, aInfo.IsCP1 ? aPoint : s.FBezierCp1, aInfo.IsCP1 ? s.FBezierCp2 : aPoint);
    if (s.FMandalaID <= 0) {
        calcIntersectionsOfPath(aContext.Document, aContext.Intersections, s, aContext.Upkeep);
        return true;
    }
    if (aContext.Mandala.updateMandalaReplicas) aContext.Mandala.updateMandalaReplicas(s, true);
    return false;
}

// Takes the direction from the edited handle and the length from the opponent. With direction
// (0.6,0.8), a shared anchor at (10,10) and an opponent handle 10 long, the target is (16,18). An
// opponent handle on its anchor has length 0, so its target is where it already lies and nothing
// changes.
TOpponentHandleResult makeOpponentFlat(TGeometryToolContext& aContext, const TBezierEditingInfo& aInfo) {
    TJointGeometry g;
    if (!jointGeometry(aContext.Document, aInfo, false, g)) return {};
    // A handle on its anchor gives no direction to continue.
    if (g.Direction.isZero()) return {};
    const TPointF target = g.OpponentAnchor + g.Direction * distance(g.OpponentHandle, g.OpponentAnchor);
    return moveOpponentHandle(aContext, g.Opponent, target, "L2580");
}

// The reverse of makeOpponentFlat: the direction comes from the opponent, only the length from the
// edited handle. With an edited length of 5, an opponent handle at (10,20) on anchor (10,10) moves
// to (10,15).
TOpponentHandleResult makeOpponentSameLength(TGeometryToolContext& aContext, const TBezierEditingInfo& aInfo) {
    TJointGeometry g;
    if (!jointGeometry(aContext.Document, aInfo, false, g)) return {};
    const TPointF u = calcUnitVector(g.OpponentAnchor, g.OpponentHandle);
    // An opponent handle on its anchor has no direction to keep.
    if (u.isZero()) return {};
    return moveOpponentHandle(aContext, g.Opponent, g.OpponentAnchor + u * g.Length, "L2616");
}

// The only one of the three commands that accepts a line as the opponent, and then only when no
// Bezier qualifies.
TOpponentHandleResult makeOpponentSymmetric(TGeometryToolContext& aContext, const TBezierEditingInfo& aInfo) {
    TJointGeometry g;
    if (!jointGeometry(aContext.Document, aInfo, true, g)) return {};
    // A handle on its anchor has no mirror image: the neighbour would
    // collapse onto the joint (a line to length 0).
    if (g.Direction.isZero()) return {};
    TKV_Path& n = *g.Opponent.p;
    if (n.FShapeType == ShapeTypes::Bezier)
        return moveOpponentHandle(aContext, g.Opponent, g.OpponentAnchor + g.Direction * g.Length, "L2652");
    // A line: re-laid from the shared point along the mirrored handle, so its
    // start is the joint whichever end touched it before.
    const TPointF end = g.Anchor + g.Direction * g.Length;
    // The line counts as in place only when it also starts at the joint; the same stretch drawn
    // the other way round is laid again. The joint is taken from g.Anchor, since OpponentAnchor is
    // the line's end point whichever end touches.
    if (n.FStartPt.identicalTo(g.Anchor) && n.FEndPt.identicalTo(end)) return {};
    removeIntersectionsOfPath(aContext.Intersections, &n);
    n.drawLinePath(g.Anchor, end);
    calcIntersectionsOfPath(aContext.Document, aContext.Intersections, n, aContext.Upkeep);
    TOpponentHandleResult r;
    r.Changed = true;
    r.UndoTag = QStringLiteral("L2677");
    r.EndEditing = true;
    return r;
}

TPointF projectOntoHandleLine(const TBezierEditingInfo& aInfo, TPointF aPoint) {
    if (!aInfo.p) return aPoint;
    const TPointF anchor = bezierHandleAnchor(aInfo);
    const TPointF d = bezierHandlePoint(aInfo) - anchor;
    // Squares and products are formed in double so that short handles keep their precision. Below
    // 1e-6 the handle gives no line to project on, and the division would fail at 0.
    const double len = std::sqrt(double(d.X) * d.X + double(d.Y) * d.Y);
    if (len <= 1e-6) return aPoint;
    const double ux = d.X / len;
    const double uy = d.Y / len;
    // The signed distance along the handle line. With the anchor at (0,0), the handle at (3,4) and
    // the point at (5,0), t is 3 and the result (1.8,2.4). A negative t puts the handle on the
    // other side of the anchor.
    const double t = (double(aPoint.X) - anchor.X) * ux + (double(aPoint.Y) - anchor.Y) * uy;
    return {float(anchor.X + ux * t), float(anchor.Y + uy * t)};
}

// Unit vector times distance amounts to twice the anchor minus the point: (7,6) through (10,10)
// gives (13,14).
TPointF mirroredHandlePoint(TPointF aAnchor, TPointF aPoint) {
    return aAnchor + calcUnitVector(aPoint, aAnchor) * distance(aPoint, aAnchor);
}

// Mirrors the mouse position, not the stored handle, through the edited curve's anchor. True means
// that an opponent was found and rebuilt, even if its handle ended up where it was.
bool mirrorHandleToOpponent(TGeometryToolContext& aContext, const TBezierEditingInfo& aInfo, TPointF aMousePoint) {
    if (!aInfo.p) return false;
    const TBezierEditingInfo n = setOpponentControlPoint(aContext.Document, aInfo, false);
    if (!n.p) return false;
    TKV_Path& s = *n.p;
    const TPointF m = mirroredHandlePoint(bezierHandleAnchor(aInfo), aMousePoint);
    if (s.FMandalaID <= 0) removeIntersectionsOfPath(aContext.Intersections, &s);
    rebuildBezier(s, n.IsCP1 ? m : s.FBezierCp1, n.IsCP1 ? s.FBezierCp2 : m);
    if (s.FMandalaID <= 0)
        calcIntersectionsOfPath(aContext.Document, aContext.Intersections, s, aContext.Upkeep);
    else if (aContext.Mandala.updateMandalaReplicas)
        aContext.Mandala.updateMandalaReplicas(s, true);
    return true;
}

// Uses the same opponent lookup and mirror point as mirrorHandleToOpponent, so the preview shows
// what that call would draw. The document's shapes are only read and no intersection records are
// touched.
std::unique_ptr<TKV_Path> mirroredOpponentPreview(const TShapeList& aDocument, const TBezierEditingInfo& aInfo,
                                                  TPointF aMousePoint, TAlphaColor aColor) {
    if (!aInfo.p) return nullptr;
    const TBezierEditingInfo n = setOpponentControlPoint(aDocument, aInfo, false);
    if (!n.p) return nullptr;
    const TKV_Path& s = *n.p;
    const TPointF m = mirroredHandlePoint(bezierHandleAnchor(aInfo), aMousePoint);
    auto preview = std::make_unique<TKV_Path>(-1, aColor, s.FThickness, TStrokeDash::Dot, -1);
    preview->drawBezierPath(s.FStartPt, n.IsCP1 ? m : s.FBezierCp1, n.IsCP1 ? s.FBezierCp2 : m, s.FEndPt);
    return preview;
}

// Each curve flips on its own, so a mixed selection stays mixed: on and off become off and on.
// Null entries and other shape types are skipped and not counted.
int toggleBezierOffsetSupport(const std::vector<TKV_Path*>& aShapes) {
    int changed = 0;
    for (TKV_Path* s : aShapes)
        if (s && s->FShapeType == ShapeTypes::Bezier) {
            s->setField(s->FShowBezierOffsetSupport, !s->FShowBezierOffsetSupport);
            ++changed;
        }
    return changed;
}

