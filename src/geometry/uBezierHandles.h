// Editing the handles of Bezier curves where two pieces meet: finding the
// neighbour whose handle faces the edited one across the shared anchor
// (the opponent), moving one handle, the three one-step commands that lay the
// opponent handle flat, to the same length or symmetric, the Shift constraint
// and the Shift+Ctrl mirror of a handle drag, the toggle of the offset
// support and the tick marks that show it. The main window's methods of the
// same names gather their state and call these.
#pragma once

#include "geometry/uBezierEditingInfo.h"
#include "geometry/uGeometryToolContext.h"

#include <QString>

#include <utility>
#include <vector>

// The anchor of the edited handle: the start point for handle 1, else the end point.
TPointF bezierHandleAnchor(const TBezierEditingInfo& aInfo);
// The edited handle's position (handle 1 or handle 2).
TPointF bezierHandlePoint(const TBezierEditingInfo& aInfo);

// The neighbour at the edited handle's anchor: the other "BEZIER" shapes of
// the document with an end there (to 0.01) are tried in document order; one
// counts when it is the only candidate or is selected. It starts there:
// IsCP1 true; it ends there: IsCP1 false. Without a Bezier and with
// aAllowLine, the same among the "LINE" shapes (IsCP1 always false).
// IsBezierEditing is false in the result; p is null when none qualifies.
TBezierEditingInfo setOpponentControlPoint(const TShapeList& aDocument, const TBezierEditingInfo& aInfo,
                                           bool aAllowLine);

// Moves one handle of aInfo.p to aPoint: its records leave the list, the curve
// is rebuilt, and outside a mandala its records are computed again, inside one
// its replicas follow. True when the shape is outside a mandala (the caller
// then ends the handle edit). No undo snapshot.
bool setBezierControlPoint(TGeometryToolContext& aContext, const TBezierEditingInfo& aInfo, TPointF aPoint);

// What one of the opponent commands did: whether it changed a shape, the undo
// tag to record, and whether the edit of the handle is over.
struct TOpponentHandleResult {
    bool Changed = false;
    QString UndoTag;
    bool EndEditing = false;
};

// Each of the three changes nothing (Changed false) when the result equals
// what is there, or when a handle it takes a direction from lies on its anchor.
// The opponent Bezier's handle at the shared anchor onto the straight
// continuation of the edited handle through the anchor, keeping its length.
TOpponentHandleResult makeOpponentFlat(TGeometryToolContext& aContext, const TBezierEditingInfo& aInfo);
// The opponent Bezier's handle keeps its direction and takes the edited handle's length.
TOpponentHandleResult makeOpponentSameLength(TGeometryToolContext& aContext, const TBezierEditingInfo& aInfo);
// The opponent handle becomes the mirror image of the edited handle through
// the anchor; a "LINE" neighbour is laid from the anchor along that image.
TOpponentHandleResult makeOpponentSymmetric(TGeometryToolContext& aContext, const TBezierEditingInfo& aInfo);

// A dragged handle held on its own line: the foot of aPoint on the line
// through the anchor and the current handle, unclamped. aPoint unchanged
// without a curve or with the handle on its anchor (1e-6).
TPointF projectOntoHandleLine(const TBezierEditingInfo& aInfo, TPointF aPoint);

// The reflection of aPoint through aAnchor (the anchor itself when they coincide).
TPointF mirroredHandlePoint(TPointF aAnchor, TPointF aPoint);

// Shift+Ctrl on a handle drag: the opponent Bezier (lines excluded) takes the
// mirror image of aMousePoint through the anchor as its handle there. Its
// records are renewed, or its mandala replicas follow. False without an opponent.
bool mirrorHandleToOpponent(TGeometryToolContext& aContext, const TBezierEditingInfo& aInfo, TPointF aMousePoint);

// The opponent Bezier as it would look after the mirror, for the live
// preview: a new shape (the caller's) with palette index -1, id -1, dotted,
// in aColor and the opponent's thickness; null without an opponent.
std::unique_ptr<TKV_Path> mirroredOpponentPreview(const TShapeList& aDocument, const TBezierEditingInfo& aInfo,
                                                  TPointF aMousePoint, TAlphaColor aColor);

// Flips FShowBezierOffsetSupport of every "BEZIER" among the shapes; returns how many changed.
int toggleBezierOffsetSupport(const std::vector<TKV_Path*>& aShapes);
