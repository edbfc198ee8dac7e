/*
 * Turns left-button movement into geometry along two separate paths. An end drag starts with the
 * grabs from collectEdgeDragTargets, derives the current ends from the untouched shape and the
 * mouse in getEdgeDragPoints, and writes them into the shape only through applyEdgeDragToShape. A
 * selection drag picks a grabbed point with chooseDragSnapOrigin, then calls
 * dragSelectedShapesStep for each mouse move, which returns a displacement and advances the
 * caller's drag state without moving a shape itself. The fingerprints are flat lists of floats, to
 * be taken before and after a drag and compared.
 */
#include "editing/uShapeDragging.h"

#include "model/UKorvel_geometry.h"
#include "platform/NumberText.h"

#include <cmath>

namespace {

bool isEndDraggable(const TKV_Path& s) {
    return s.FShapeType == ShapeTypes::Line || s.FShapeType == ShapeTypes::Bezier ||
           s.FShapeType == ShapeTypes::Arc;
}

float screenDistance(const TCanvasView& view, TPointF p, float x, float y) {
    return calcDistance(view.realToScreen(p), {x, y});
}

// Exactly one of the two flags is set, so passing false for start means the end. Ellipses, dots
// and holes reuse the flags: centre grabs count as start, an ellipse corner as end.
TEdgeDraggingInfo grabInfo(TKV_Path* s, bool start) {
    TEdgeDraggingInfo e;
    e.FKVPath = s;
    e.FDraggingStartPt = start;
    e.FDraggingEndPt = !start;
    return e;
}

// The out pointer receives the last selected shape and stays untouched when there is none, so it
// identifies a lone selection only if the result is 1.
int countSelected(const TShapeList& doc, TKV_Path** only) {
    int n = 0;
    for (TKV_Path* s : doc)
        if (s->FSelected) {
            ++n;
            if (only) *only = s;
        }
    return n;
}

bool differs(TPointF a, TPointF b) { return !isSamePoint(a, b, 0.0f); }

// Rounds to hundredths of a millimetre in double precision before narrowing: 1.237 becomes 123.7,
// then 124, then 1.24.
float roundToCentimm(float v) { return float(double(rounding::roundTiesToEven(100.0 * v)) / 100.0); }

} // namespace

TEdgeGrab collectEdgeDragTargets(const TShapeList& aDocument, const TCanvasView& aView, bool aWithEllipses, float x,
                                 float y) {
    TEdgeGrab grab;
    TKV_Path* only = nullptr;
    // Dots and holes can be grabbed only as the sole selected shape, so the count has to be known
    // before the loop starts.
    const bool single = countSelected(aDocument, &only) == 1;
    for (TKV_Path* s : aDocument) {
        if (!s->FSelected) continue;
        const QString& type = s->FShapeType;
        if (isEndDraggable(*s)) {
            const bool start = isWithinScreenRadius(aView, s->FStartPt, x, y, 10.0f);
            const bool end = isWithinScreenRadius(aView, s->FEndPt, x, y, 10.0f);
            // Both ends of a short line in reach: only the nearer moves, so the
            // drag can never fold the shape onto one point.
            if (start && end)
                grab.Infos.push_back(grabInfo(s, screenDistance(aView, s->FStartPt, x, y) <=
                                                     screenDistance(aView, s->FEndPt, x, y)));
            else if (start || end)
                grab.Infos.push_back(grabInfo(s, start));
        } else if (type == ShapeTypes::Ellipse) {
            if (!aWithEllipses) continue;
            const TPointF c = s->GetCenter();
            // The centre is tested before the corners and ends the work on this ellipse. On a tiny
            // ellipse, where both are in reach, the centre wins and only one entry is added.
            if (isWithinScreenRadius(aView, c, x, y, 7.0f)) {
                grab.Infos.push_back(grabInfo(s, true));
                grab.StartsShapeDrag = true;
                grab.CentreGrabbed = true;
                grab.Centre = c;
                continue;
            }
            const float hw = s->FWidth / 2.0f, hh = s->FHeight / 2.0f;
            // These are the corners of the box spanned by width and height around the centre, with
            // no rotation applied. The first one in reach ends the search, so an ellipse never
            // yields two entries.
            for (TPointF corner : {c + TPointF(hw, hh), c + TPointF(-hw, -hh), c + TPointF(hw, -hh),
                                   c + TPointF(-hw, hh)}) {
                if (!isWithinScreenRadius(aView, corner, x, y, 7.0f)) continue;
                grab.Infos.push_back(grabInfo(s, false));
                grab.StartsShapeDrag = true;
                break;
            }
        } else if ((type == ShapeTypes::Dot || type == ShapeTypes::StitchHole) && single && s == only) {
            // Recorded as a start grab because applyEdgeDragToShape places dots and holes at the
            // St point.
            if (isWithinScreenRadius(aView, s->FCenter, x, y, 7.0f)) grab.Infos.push_back(grabInfo(s, true));
        }
    }
    return grab;
}

void arcEndDragPoint(const TKV_Path& aArc, TPointF aFixed, TPointF& aMoving, bool aIsStart, bool aCtrl,
                     float& aSweep) {
    const TPointF c = aArc.FCenter;
    const TPointF mouse = aMoving;
    // The side of the turn is not taken from this angle; both directions are tried further down
    // and the mouse decides.
    float s = calcAngleBetweenVectors(aFixed - c, mouse - c);
    if (!aCtrl) {
        // Multiples of 5 are tried first because their catch range is wider. An angle of 44.2 is
        // 0.8 from 45 and becomes 45; 43.8 is 1.2 from 45 and 0.2 from 44, so it stays as it is.
        const float five = float(5.0 * rounding::roundTiesToEven(s / 5.0));
        const float whole = float(rounding::roundTiesToEven(s));
        if (std::fabs(s - five) <= 1.0f)
            s = five;
        else if (std::fabs(s - whole) <= 0.1f)
            s = whole;
    }
    const TPointF plus = rotatePointAroundCenter(aFixed, c, s);
    const TPointF minus = rotatePointAroundCenter(aFixed, c, -s);
    float sweep = s;
    aMoving = plus;
    // Both candidates lie on the circle through the fixed end; the one nearer the mouse is taken,
    // and a tie keeps the positive turn.
    if (calcDistance(mouse, minus) < calcDistance(mouse, plus)) {
        sweep = -s;
        aMoving = minus;
    }
    // The turn was measured from the fixed end to the moving one. When the start moves, the fixed
    // end is the arc's end, so the sign flips to give a sweep from start to end.
    if (aIsStart) sweep = -sweep;
    // Keeps the arc running the way it did before the drag: with a positive original sweep, a turn
    // of -30 becomes 330. An original sweep of 0 counts as positive.
    if (aArc.FSweepAngle >= 0.0f && sweep < 0.0f) sweep += 360.0f;
    if (aArc.FSweepAngle < 0.0f && sweep > 0.0f) sweep -= 360.0f;
    aSweep = sweep;
}

TEdgeDragPoints getEdgeDragPoints(const TKV_Path& aShape, const std::vector<TEdgeDraggingInfo>& aInfos,
                                  const TEdgeDragInput& aInput, const TCanvasView& aView) {
    TEdgeDragPoints e;
    // Without a matching grab these values pass through unchanged, so the result can be used for
    // any shape, dragged or not.
    e.St = aShape.FStartPt;
    e.Ed = aShape.FEndPt;
    e.Sweep = aShape.FSweepAngle;
    if (aInput.EdgeDragging && aShape.FGroupID == 0) {
        const TPointF M = aInput.Mouse;
        const bool line = aShape.FShapeType == ShapeTypes::Line;
        const bool arc = aShape.FShapeType == ShapeTypes::Arc;
        for (const TEdgeDraggingInfo& info : aInfos) {
            if (info.FKVPath != &aShape) continue;
            if (info.FDraggingStartPt) {
                e.St = M;
                // The direction comes from the undragged line and the mouse supplies only the
                // length. With the end at (0, 0), the start at (10, 0) and the mouse at (3, 4),
                // the distance is 5 and the start lands on (5, 0). A distance is never negative,
                // so the line cannot flip over its fixed end.
                if (line && aInput.Shift)
                    e.St = aShape.FEndPt + calcUnitVector(aShape.FEndPt, aShape.FStartPt) * calcDistance(M, aShape.FEndPt);
                else if (arc)
                    arcEndDragPoint(aShape, aShape.FEndPt, e.St, true, aInput.Ctrl, e.Sweep);
            }
            if (info.FDraggingEndPt) {
                e.Ed = M;
                if (line && aInput.Shift)
                    e.Ed = aShape.FStartPt +
                           calcUnitVector(aShape.FStartPt, aShape.FEndPt) * calcDistance(M, aShape.FStartPt);
                else if (arc)
                    arcEndDragPoint(aShape, aShape.FStartPt, e.Ed, false, aInput.Ctrl, e.Sweep);
            }
        }
    }
    // Converted last, so the canvas positions include the Shift and arc corrections.
    e.StScreen = aView.realToScreen(e.St);
    e.EdScreen = aView.realToScreen(e.Ed);
    return e;
}

void applyEdgeDragToShape(TKV_Path& aShape, const TEdgeDragPoints& aPoints, bool aShift) {
    const QString& type = aShape.FShapeType;
    if (type == ShapeTypes::Bezier) {
        // The handle offsets are measured against the shape's old ends, so they must be worked out
        // before the path is redrawn. A start moved from (0, 0) to (2, 1) takes a handle at (5, 0)
        // to (7, 1).
        TPointF cp1 = aShape.FBezierCp1, cp2 = aShape.FBezierCp2;
        if (!aShift) {
            cp1 += aPoints.St - aShape.FStartPt;
            cp2 += aPoints.Ed - aShape.FEndPt;
        }
        aShape.drawBezierPath(aPoints.St, cp1, cp2, aPoints.Ed);
    } else if (type == ShapeTypes::Line) {
        aShape.drawLinePath(aPoints.St, aPoints.Ed);
    } else if (type == ShapeTypes::StitchHole) {
        aShape.createStichPath(aPoints.St, aShape.FStitchInversed, aShape.FPrickingIron, aShape.FRotation, 0.0f);
    } else if (type == ShapeTypes::Arc) {
        aShape.drawArcPath(aShape.FCenter, {aShape.FWidth, aShape.FHeight}, aPoints.St, aPoints.Ed, aPoints.Sweep);
    } else if (type == ShapeTypes::Dot) {
        // A dot's width is its diameter, while the path is drawn from a radius.
        aShape.drawDotPath(aPoints.St, aShape.FWidth / 2.0f);
    }
    aShape.resetBoundary();
}

std::optional<TPointF> chooseDragSnapOrigin(const std::vector<TKV_Path*>& aHits, TPointF aPoint) {
    std::optional<TPointF> best;
    float bestDistance = 0.0f;
    // The strict comparison keeps the first of equally near points, so the order of the hits
    // settles ties.
    auto offer = [&](TPointF c) {
        const float d = calcDistance(aPoint, c);
        if (!best || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    };
    for (TKV_Path* s : aHits) {
        if (!s->FSelected) continue;
        const QString& type = s->FShapeType;
        if (type == ShapeTypes::Ellipse) {
            for (TPointF c : s->getControlPoints(true, false, false)) offer(c);
            offer(s->GetCenter());
        } else if (type == ShapeTypes::Bezier) {
            for (TPointF c : s->getControlPoints(true, false, false)) offer(c);
        } else if (type == ShapeTypes::Arc) {
            offer(s->FStartPt);
            offer(s->FEndPt);
            offer(s->FCenter);
        } else if (type == ShapeTypes::Text) {
            // Text offers the four corners and four edge midpoints of its boundary box, but not
            // the middle of the box.
            const TRectF b = s->getBoundary(false);
            const TPointF m = b.centerPoint();
            for (TPointF c : {TPointF(b.Left, b.Top), TPointF(b.Right, b.Bottom), TPointF(b.Right, b.Top),
                              TPointF(b.Left, b.Bottom), TPointF(m.X, b.Top), TPointF(b.Left, m.Y),
                              TPointF(m.X, b.Bottom), TPointF(b.Right, m.Y)})
                offer(c);
        } else {
            for (TPointF c : s->getControlPoints(true, true, false)) offer(c);
        }
    }
    return best;
}

TSelectionFingerprint calcSelectionFingerprint(const TShapeList& aDocument) {
    TSelectionFingerprint print;
    for (TKV_Path* s : aDocument) {
        if (!s->FSelected) continue;
        const TPointF c = s->GetCenter();
        // Coordinates are stored one by one instead of being summed, so opposite changes in X and
        // Y cannot cancel out. With nothing selected the list is empty.
        print.insert(print.end(), {s->FStartPt.X, s->FStartPt.Y, s->FEndPt.X, s->FEndPt.Y, c.X, c.Y});
    }
    return print;
}

TSelectionFingerprint calcOutlineFingerprint(const std::vector<TKV_Path*>& aShapes) {
    TSelectionFingerprint print;
    for (const TKV_Path* s : aShapes) {
        if (!s) continue;
        print.insert(print.end(), {s->FStartPt.X, s->FStartPt.Y, s->FEndPt.X, s->FEndPt.Y, s->FBezierCp1.X,
                                   s->FBezierCp1.Y, s->FBezierCp2.X, s->FBezierCp2.Y, s->FCenter.X, s->FCenter.Y,
                                   s->FWidth, s->FHeight, s->FRotation, s->FStartAngle, s->FSweepAngle});
        // The point kind is stored along with the position, so an outline whose points change only
        // in kind still compares as different.
        for (const TPathPoint& p : s->FData.points())
            print.insert(print.end(), {float(p.Kind), p.Point.X, p.Point.Y});
        // Shapes of different point counts never compare equal by accident.
        print.push_back(float(s->FData.points().size()));
    }
    return print;
}

TShapeDragMove dragSelectedShapesStep(const TSnapContext& ctx, TShapeDragState& aState, bool aShift, float x,
                                      float y,
                                      const std::function<std::optional<TPointF>(TKV_Path&)>& aCircleTangentShift) {
    const TCanvasView& view = ctx.View;
    const TPointF cursor = view.screenToReal({x, y});
    // The step is measured from LastMousePos, which is read here but not written. The caller has
    // to advance it after each call, or the same travel is counted again.
    TPointF m = cursor - view.screenToReal(aState.LastMousePos);
    TPointF o;
    bool snapped = false;

    TKV_Path* only = nullptr;
    // Without a document the count is 0 and the pointer stays null, so every use of it below is
    // guarded by a count of 1.
    const int selectedCount = ctx.Document ? countSelected(*ctx.Document, &only) : 0;
    const bool singleEllipseOrArc = selectedCount == 1 && (only->FShapeType == ShapeTypes::Ellipse ||
                                                           only->FShapeType == ShapeTypes::Arc);
    // A lone ellipse or arc is left to the magnetic branch, where its own ends and centre are the
    // points that snap.
    const bool originMode = aState.DragSnapValid && aState.RotationCenterSpecified && !singleEllipseOrArc;
    // The 3 pixel catch range in drawing units: at 6 pixels per millimetre it is 0.5 mm.
    const float reach = 3.0f / view.FScale.X;

    auto snapAt = [&](TPointF candidate, float radiusPx, TPointF& found) {
        const TPointF s = view.realToScreen(candidate);
        return findSnapPoint(ctx, true, found, false, s.X, s.Y, radiusPx);
    };

    if (aShift) {
        // Axis lock: the minor axis's travel so far is taken back.
        const TPointF v = TPointF(x, y) - aState.FirstMousePos;
        // The dominant axis is judged from the whole travel since the press, not from this step,
        // so it can change during the drag. Equal travel counts as horizontal.
        if (std::fabs(v.Y) > std::fabs(v.X)) {
            m.Y = roundToCentimm(m.Y);
            // Cancels the sideways travel made so far. With (0.4, 3) accumulated and a step of
            // (0.1, 1), the move is (-0.4, 1) and the accumulated X returns to 0.
            m.X = -aState.CummulativeShiftDistance.X;
        } else {
            m.X = roundToCentimm(m.X);
            m.Y = -aState.CummulativeShiftDistance.Y;
        }
    } else if (originMode) {
        const TPointF B = aState.DragSnapRawOrigin + m;
        TPointF target = B;
        TPointF A;
        // Snap points found by the search take precedence; the grid is consulted only when they
        // give nothing new.
        if (snapAt(B, 3.0f, A) && differs(A, B)) {
            target = A;
        } else if (ctx.GridShown && ctx.GridTick > 0.0f) {
            const TPointF G = nearestGridPoint(B, ctx.GridTick);
            if (calcDistance(G, B) < reach) target = G;
        }
        snapped = differs(target, B);
        // The raw point is stored without the snap. If the snapped position were kept, small mouse
        // steps would each stay within the catch range and the selection could never leave the
        // target.
        aState.DragSnapRawOrigin = B;
        // Chosen so that m + o carries the grabbed point from where it is now to the target. If it
        // was held at 10.0 while its raw position was 10.2, an unsnapped step of 0.3 moves it by
        // 0.5 to 10.5.
        o = (target - aState.RotationCenter) - m;
    } else if (ctx.Document) {
        bool found = false;
        float best = 0.0f;
        for (TKV_Path* s : *ctx.Document) {
            if (!s->FSelected || s->FShapeType == ShapeTypes::StitchHole) continue;
            std::vector<TPointF> candidates{s->FStartPt + m, s->FEndPt + m};
            if (s->FShapeType == ShapeTypes::Ellipse || s->FShapeType == ShapeTypes::Arc)
                candidates.push_back(s->GetCenter() + m);
            for (TPointF c : candidates) {
                TPointF A;
                // A candidate already lying on its target needs no correction and does not count
                // as a snap.
                if (!snapAt(c, 3.0f, A) || !differs(A, c)) continue;
                const float d = calcDistance(A, c);
                // The smallest correction among all selected shapes wins, and the first one is
                // kept on a tie. Only one offset is used, so the selection moves as a rigid whole.
                if (found && !(d < best)) continue;
                found = true;
                best = d;
                o = A - c;
            }
        }
        if (selectedCount == 1 && only->FShapeType == ShapeTypes::Ellipse) {
            // The cursor itself pulls a lone ellipse's centre.
            const TPointF moved = only->GetCenter() + m;
            TPointF A;
            if (findSnapPoint(ctx, true, A, false, x, y, 5.0f) && differs(A, moved)) {
                // Compared by the distance from the cursor to the target, whereas the offset still
                // runs from the moved centre to it.
                const float d = calcDistance(A, cursor);
                if (!found || d < best) {
                    found = true;
                    best = d;
                    o = A - moved;
                }
            }
        }
        if (aState.RotationCenterSpecified) {
            const TPointF R = aState.RotationCenter + m;
            TPointF A;
            if (snapAt(R, 3.0f, A) && differs(A, R) && (!found || calcDistance(A, R) < best)) {
                found = true;
                o = A - R;
            }
            // In this mode the grid is a last resort, used only when no end, centre or grabbed
            // point has snapped.
            if (!found && ctx.GridShown && ctx.GridTick > 0.0f) {
                const TPointF G = nearestGridPoint(R, ctx.GridTick);
                if (calcDistance(G, R) < reach) {
                    found = true;
                    o = G - R;
                }
            }
        }
        snapped = found;
    }

    // Only the raw step is added, because the axis lock takes this sum back and must not include
    // snap corrections.
    aState.CummulativeShiftDistance += m;
    // The origin branch, which otherwise advances the raw point, is skipped under Shift. Advancing
    // it here lets the drag continue from the right place once Shift is released.
    if (aShift && aState.DragSnapValid) aState.DragSnapRawOrigin += m;
    if (aState.RotationCenterSpecified) aState.RotationCenter += m + o;

    TShapeDragMove move;
    move.Delta = m + o;
    move.Snapped = snapped;
    // Requires exactly equal width and height and a callback that is set. The shift it returns is
    // added to the raw step; when it returns none, the move stays as computed.
    if (selectedCount == 1 && !snapped && only->FShapeType == ShapeTypes::Ellipse &&
        only->FWidth == only->FHeight && aCircleTangentShift)
        if (const std::optional<TPointF> shift = aCircleTangentShift(*only)) move.Delta = m + *shift;
    return move;
}
