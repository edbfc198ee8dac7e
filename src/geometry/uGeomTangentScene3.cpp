#include "geometry/uGeomTangentScene3.h"

#include "platform/StrokePen.h"
#include "platform/Tolerances.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace uGeomTangentScene3 {

using namespace uGeomTangentTools3;

namespace {

constexpr TAlphaColor kTangentDot1 = 0xFF1565C0u;
constexpr TAlphaColor kTangentDot2 = 0xFFC62828u;
constexpr TAlphaColor kTangentDot3 = 0xFF2E8B57u;

// The smaller of 0.03 d + |d - r| over the candidates is the pick: near the
// outline, with a slight preference for circles centred near the mouse.
double mouseScore(const TGeomCircle& C, const TPointF& M) {
    const double d = PointDistance(M, C.Center);
    return 0.03 * d + std::fabs(d - C.Radius);
}

} // namespace

TGeomTangentScene3::TGeomTangentScene3() { Clear(); }

void TGeomTangentScene3::Clear() {
    FHasMouse = false;
    FHasPrimitives = false;
    FHasThreePrimitives = false;
    FCandidateCount = 0;
    FLineCandidateCount = 0;
    FThreePrimCandidateCount = 0;
    FSelectedIndex = -1;
    FSelectedLineIndex = -1;
    FSelectedThreePrimIndex = -1;
    FCircleSol.Valid = false;
    FCircleSol3.Valid = false;
    FLineSol.Valid = false;
    FOnResolved = nullptr;
}

void TGeomTangentScene3::ResetTracking() {
    FHasMouse = false;
    FCandidateCount = 0;
    FLineCandidateCount = 0;
    FThreePrimCandidateCount = 0;
    FSelectedIndex = -1;
    FSelectedLineIndex = -1;
    FSelectedThreePrimIndex = -1;
    FCircleSol.Valid = false;
    FCircleSol3.Valid = false;
    FLineSol.Valid = false;
}

// ---- conversions ---------------------------------------------------------------------------------

TPointF TGeomTangentScene3::GetRealPos3(const TPointF& VirtualPos, bool AUseSticky) const {
    return FOnGetRealPos ? FOnGetRealPos(VirtualPos, AUseSticky, true) : VirtualPos;
}

TPointF TGeomTangentScene3::GetVirtualPos3(const TPointF& RealPos) const {
    return FOnGetVirtualPos ? FOnGetVirtualPos(RealPos) : RealPos;
}

float TGeomTangentScene3::GetVirtualLength3(const TPointF& RealPos, double Length) const {
    const TPointF a = GetVirtualPos3(RealPos);
    const TPointF b = GetVirtualPos3({float(RealPos.X + Length), RealPos.Y});
    return float(PointDistance(a, b));
}

// ---- configuration -------------------------------------------------------------------------------

void TGeomTangentScene3::SetPrimitives(const TGeomPrimitive& APrim1, const TGeomPrimitive& APrim2) {
    FPrim1 = APrim1;
    FPrim2 = APrim2;
    FHasPrimitives = true;
    FHasThreePrimitives = false;
    FThreePrimCandidateCount = 0;
    FSelectedThreePrimIndex = -1;
    FCircleSol3.Valid = false;
    BuildCandidates2();
    SelectCandidate2();
}

void TGeomTangentScene3::SetCircles(const TGeomCircle& C1, const TGeomCircle& C2) {
    SetPrimitives(TGeomPrimitive::FromCircle(C1), TGeomPrimitive::FromCircle(C2));
}

void TGeomTangentScene3::SetThreePrimitives(const TGeomPrimitive& APrim1, const TGeomPrimitive& APrim2,
                                            const TGeomPrimitive& APrim3) {
    FPrim1 = APrim1;
    FPrim2 = APrim2;
    FPrim3 = APrim3;
    FHasPrimitives = false;
    FHasThreePrimitives = true;
    if (FMode == gmTangentCircle) {
        BuildCandidates3();
        SelectCandidate3();
    }
}

void TGeomTangentScene3::SetThreeLines(const TGeomLine& L1, const TGeomLine& L2, const TGeomLine& L3) {
    SetThreePrimitives(TGeomPrimitive::FromLine(L1), TGeomPrimitive::FromLine(L2), TGeomPrimitive::FromLine(L3));
}

void TGeomTangentScene3::SetThreePrimCandidates(const TGeomTangentCircleSolution3Array& ACandidates, int32_t ACount) {
    FThreePrimCandidates = ACandidates;
    FThreePrimCandidateCount = std::clamp<int32_t>(ACount, 0, int32_t(ACandidates.size()));
    FSelectedThreePrimIndex = -1;
    FCircleSol3.Valid = false;
}

// ---- mouse ---------------------------------------------------------------------------------------

void TGeomTangentScene3::TakeMouse(const TPointF& VirtualMousePos) {
    FMouseVirtual = VirtualMousePos;
    FMouseReal = GetRealPos3(VirtualMousePos, FUseSticky);
    FSmoothedMouseReal = FMouseReal;
    FHasMouse = true;
}

void TGeomTangentScene3::MouseMove(const TPointF& VirtualMousePos) {
    TakeMouse(VirtualMousePos);
    if (FMode == gmTangentCircle && FHasThreePrimitives) {
        BuildCandidates3();
        SelectCandidate3();
    } else if (FMode == gmTangentCircle || FMode == gmCommonTangent) {
        BuildCandidates2();
        SelectCandidate2();
    }
}

void TGeomTangentScene3::MouseDown(const TPointF& VirtualMousePos) { MouseMove(VirtualMousePos); }

void TGeomTangentScene3::MouseUp(const TPointF& VirtualMousePos) {
    TakeMouse(VirtualMousePos);
    if (!FOnResolved || !FCircleSol3.Valid) return;
    const TGeomResolvedTangentCircle res = ResolveTangentCircle3(FCircleSol3, FPrim1, FPrim2, FPrim3);
    // The owner may free this scene from its handler: nothing is touched after the call.
    const TGeomResolvedEvent3 handler = FOnResolved;
    handler(this, res);
}

// ---- searches ------------------------------------------------------------------------------------

void TGeomTangentScene3::BuildCandidates2() {
    FCandidateCount = 0;
    FLineCandidateCount = 0;
    FSelectedIndex = -1;
    FSelectedLineIndex = -1;
    FCircleSol.Valid = false;
    FLineSol.Valid = false;
    if (!FHasPrimitives || !FHasMouse) return;
    if (FMode == gmTangentCircle) {
        FindTangentCirclesThroughPoint2(FPrim1, FPrim2, FSmoothedMouseReal, FCandidates, FCandidateCount);
        ApplyCircleFilter();
    } else {
        FindCommonTangentSegments(FPrim1, FPrim2, FLineCandidates, FLineCandidateCount);
    }
}

void TGeomTangentScene3::ApplyCircleFilter() {
    if (FPrim1.Kind != gpkCircle || FPrim2.Kind != gpkCircle) return;
    int32_t kept = 0;
    for (int32_t i = 0; i < FCandidateCount && kept < int32_t(FCandidates.size()); ++i) {
        const TGeomTangentCircleSolution c = FCandidates[size_t(i)];
        bool pass = true;
        if (FCircleFilter == tcfExternalOnly) pass = c.Sign1 == 1 && c.Sign2 == 1;
        else if (FCircleFilter == tcfInternalOnly) pass = c.Sign1 == -1 || c.Sign2 == -1;
        if (pass) FCandidates[size_t(kept++)] = c;
    }
    FCandidateCount = kept;
}

void TGeomTangentScene3::SelectCandidate2() {
    const TPointF m = FSmoothedMouseReal;
    if (FMode == gmCommonTangent) {
        if (FLineCandidateCount <= 0) return;
        int32_t best = 0;
        double bestD = std::fabs(LineEqOf(FLineCandidates[0].Line).SignedDistance(m));
        for (int32_t i = 1; i < FLineCandidateCount; ++i) {
            const double d = std::fabs(LineEqOf(FLineCandidates[size_t(i)].Line).SignedDistance(m));
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        FSelectedLineIndex = best;
        FLineSol = FLineCandidates[size_t(best)];
        return;
    }
    if (FMode != gmTangentCircle || FCandidateCount <= 0) return;
    int32_t best = 0;
    double bestS = mouseScore(FCandidates[0].Circle, m);
    for (int32_t i = 1; i < FCandidateCount; ++i) {
        const double s = mouseScore(FCandidates[size_t(i)].Circle, m);
        if (s < bestS) {
            bestS = s;
            best = i;
        }
    }
    FSelectedIndex = best;
    FCircleSol = FCandidates[size_t(best)];
}

void TGeomTangentScene3::BuildCandidates3() {
    FThreePrimCandidateCount = 0;
    FSelectedThreePrimIndex = -1;
    FCircleSol3.Valid = false;
    if (!FHasThreePrimitives || !FHasMouse || FMode != gmTangentCircle) return;
    FindTangentCircles3(FPrim1, FPrim2, FPrim3, FThreePrimCandidates, FThreePrimCandidateCount);
}

void TGeomTangentScene3::SelectCandidate3() {
    if (FThreePrimCandidateCount <= 0) {
        FCircleSol3.Valid = false;
        FSelectedThreePrimIndex = -1;
        return;
    }
    const TPointF m = FSmoothedMouseReal;
    int32_t best = 0;
    double bestS = mouseScore(FThreePrimCandidates[0].Circle, m);
    for (int32_t i = 1; i < FThreePrimCandidateCount; ++i) {
        const double s = mouseScore(FThreePrimCandidates[size_t(i)].Circle, m);
        // Only a clearly better circle takes over, so the pick does not flicker.
        if (bestS - 0.75 > s) {
            bestS = s;
            best = i;
        }
    }
    FSelectedThreePrimIndex = best;
    FCircleSol3 = FThreePrimCandidates[size_t(best)];
    FCircleSol3.Valid = true;
}

TGeomResolvedResult3 TGeomTangentScene3::BuildResolvedResult() const {
    TGeomResolvedResult3 res;
    if (FHasThreePrimitives && FCircleSol3.Valid) {
        res.Kind = grkTangentCircle3;
        res.CircleRes3 = ResolveTangentCircle3(FCircleSol3, FPrim1, FPrim2, FPrim3);
    } else if (FCircleSol.Valid) {
        res.Kind = grkTangentCircle;
        res.CircleRes = ResolveTangentCircle2(FCircleSol, FPrim1, FPrim2, FSmoothedMouseReal);
    } else if (FLineSol.Valid) {
        res.Kind = grkCommonTangent;
        res.LineRes = ResolveCommonTangentSegment(FLineSol);
    }
    return res;
}

// ---- symmetry ------------------------------------------------------------------------------------

TPointF TGeomTangentScene3::MirrorPoint3(const TPointF& P) const {
    const TPointF a1 = PrimitiveAnchor3(FPrim1);
    const TPointF a2 = PrimitiveAnchor3(FPrim2);
    const double vx = double(a2.X) - a1.X;
    const double vy = double(a2.Y) - a1.Y;
    const double q = vx * vx + vy * vy;
    if (std::sqrt(q) < kZeroLengthMm) return P;
    const double t = (vx * (double(P.X) - a1.X) + vy * (double(P.Y) - a1.Y)) / q;
    const double fx = a1.X + t * vx;
    const double fy = a1.Y + t * vy;
    return {float(2.0 * fx - P.X), float(2.0 * fy - P.Y)};
}

TGeomCircle TGeomTangentScene3::MirrorCircle3(const TGeomCircle& C) const {
    return TGeomCircle::Create(MirrorPoint3(C.Center), C.Radius);
}

TGeomLine TGeomTangentScene3::MirrorLine3(const TGeomLine& L) const {
    return TGeomLine::Create(MirrorPoint3(L.StartPoint), MirrorPoint3(L.EndPoint));
}

TGeomResolvedTangentCircle TGeomTangentScene3::MirrorResolvedCircle3(const TGeomResolvedTangentCircle& R) const {
    TGeomResolvedTangentCircle res = R;
    res.Circle = MirrorCircle3(R.Circle);
    res.TangentPoint1 = MirrorPoint3(R.TangentPoint1);
    res.TangentPoint2 = MirrorPoint3(R.TangentPoint2);
    if (R.HasThirdTangent) res.TangentPoint3 = MirrorPoint3(R.TangentPoint3);
    if (R.HasArc12) {
        res.Arc12.Center = MirrorPoint3(R.Arc12.Center);
        res.Arc12.StartPos = MirrorPoint3(R.Arc12.StartPos);
        res.Arc12.EndPos = MirrorPoint3(R.Arc12.EndPos);
        res.Arc12.StartAngle = NormalizeDeg360(VecAngleDeg(res.Arc12.StartPos - res.Arc12.Center));
        // A reflection turns the arc the other way round.
        res.Arc12.SweepAngle = -R.Arc12.SweepAngle;
    }
    return res;
}

TGeomResolvedCommonTangent TGeomTangentScene3::MirrorResolvedCommonTangent3(const TGeomResolvedCommonTangent& R) const {
    TGeomResolvedCommonTangent res = R;
    res.Line = MirrorLine3(R.Line);
    res.TouchPoint1 = MirrorPoint3(R.TouchPoint1);
    res.TouchPoint2 = MirrorPoint3(R.TouchPoint2);
    return res;
}

// ---- painting ------------------------------------------------------------------------------------

void TGeomTangentScene3::DrawCircleOutline3(QPainter& Canvas, const TGeomCircle& C, TAlphaColor Color,
                                            float Thickness, TStrokeDash Dash) const {
    const TPointF c = GetVirtualPos3(C.Center);
    const double r = GetVirtualLength3(C.Center, C.Radius);
    Canvas.setPen(dashedPen(Color, Thickness, Dash));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawEllipse(QRectF(c.X - r, c.Y - r, 2.0 * r, 2.0 * r));
}

void TGeomTangentScene3::DrawSegment3(QPainter& Canvas, const TPointF& A, const TPointF& B, TAlphaColor Color,
                                      float Thickness, TStrokeDash Dash) const {
    const TPointF a = GetVirtualPos3(A);
    const TPointF b = GetVirtualPos3(B);
    Canvas.setPen(dashedPen(Color, Thickness, Dash));
    Canvas.drawLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y));
}

void TGeomTangentScene3::FillDot3(QPainter& Canvas, const TPointF& RealPos, float RadiusPx, TAlphaColor Color) const {
    const TPointF c = GetVirtualPos3(RealPos);
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(QColor::fromRgba(Color));
    Canvas.drawEllipse(QRectF(c.X - RadiusPx, c.Y - RadiusPx, 2.0 * RadiusPx, 2.0 * RadiusPx));
    Canvas.setBrush(Qt::NoBrush);
}

void TGeomTangentScene3::DrawArcDeg3(QPainter& Canvas, const TGeomResolvedArc& Arc, TAlphaColor Color,
                                     float Thickness, TStrokeDash Dash) const {
    const TPointF c = GetVirtualPos3(Arc.Center);
    const double r = GetVirtualLength3(Arc.Center, Arc.Radius);
    const QRectF box(c.X - r, c.Y - r, 2.0 * r, 2.0 * r);
    // Drawing angles turn with y downwards; the painter's turn the other way.
    QPainterPath path;
    path.arcMoveTo(box, -Arc.StartAngle);
    path.arcTo(box, -Arc.StartAngle, -Arc.SweepAngle);
    Canvas.setPen(dashedPen(Color, Thickness, Dash));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawPath(path);
}

void TGeomTangentScene3::DrawBase3(QPainter& Canvas, const TGeomPrimitive& Prim) const {
    if (Prim.Kind == gpkCircle)
        DrawCircleOutline3(Canvas, Prim.Circle, FBasePrimitiveColor, FBasePrimitiveThickness, FBasePrimitiveDash);
    else
        DrawSegment3(Canvas, Prim.Line.StartPoint, Prim.Line.EndPoint, FBasePrimitiveColor, FBasePrimitiveThickness,
                     FBasePrimitiveDash);
}

void TGeomTangentScene3::DrawCircleResult2(QPainter& Canvas, const TGeomResolvedTangentCircle& R, float Selected,
                                           float Arc) const {
    if (FHighlightArc && R.HasArc12 && R.Arc12.Valid) {
        DrawCircleOutline3(Canvas, R.Circle, FCircleCandidateColor, FCircleCandidateThickness, TStrokeDash::Solid);
        DrawArcDeg3(Canvas, R.Arc12, FCircleSelectedColor, Arc, FCircleSelectedDash);
    } else {
        DrawCircleOutline3(Canvas, R.Circle, FCircleSelectedColor, Selected, FCircleSelectedDash);
    }
}

void TGeomTangentScene3::Paint(QPainter& Canvas, bool DoClear, TAlphaColor ClearColor) {
    if (!FDrawEnabled) return;
    if (DoClear && Canvas.device())
        Canvas.fillRect(QRectF(0, 0, Canvas.device()->width(), Canvas.device()->height()), QColor::fromRgba(ClearColor));
    const float selected = FCircleSelectedThickness * FHighlightThicknessScale;
    if (FDrawBaseCircles) {
        if (FHasThreePrimitives) {
            DrawBase3(Canvas, FPrim1);
            DrawBase3(Canvas, FPrim2);
            DrawBase3(Canvas, FPrim3);
        } else if (FHasPrimitives) {
            DrawBase3(Canvas, FPrim1);
            DrawBase3(Canvas, FPrim2);
        }
    }
    if (FMode == gmTangentCircle && FHasThreePrimitives) {
        for (int32_t i = 0; i < FThreePrimCandidateCount; ++i)
            if (i != FSelectedThreePrimIndex)
                DrawCircleOutline3(Canvas, FThreePrimCandidates[size_t(i)].Circle, FCircleCandidateColor,
                                   FCircleCandidateThickness, TStrokeDash::Solid);
        if (!FCircleSol3.Valid) return;
        const TGeomResolvedTangentCircle r = ResolveTangentCircle3(FCircleSol3, FPrim1, FPrim2, FPrim3);
        DrawCircleOutline3(Canvas, r.Circle, FCircleSelectedColor, selected, FCircleSelectedDash);
        FillDot3(Canvas, r.Circle.Center, 3.5f, FCircleSelectedColor);
        FillDot3(Canvas, r.TangentPoint1, 4.0f, kTangentDot1);
        FillDot3(Canvas, r.TangentPoint2, 4.0f, kTangentDot2);
        if (r.HasThirdTangent) FillDot3(Canvas, r.TangentPoint3, 4.0f, kTangentDot3);
        if (FIsSymmetryMode)
            DrawCircleOutline3(Canvas, MirrorCircle3(r.Circle), FCircleSelectedColor, selected, FCircleSelectedDash);
        return;
    }
    if (FMode == gmTangentCircle) {
        for (int32_t i = 0; i < FCandidateCount; ++i)
            if (i != FSelectedIndex)
                DrawCircleOutline3(Canvas, FCandidates[size_t(i)].Circle, FCircleCandidateColor,
                                   FCircleCandidateThickness, TStrokeDash::Solid);
        if (!FCircleSol.Valid) return;
        const TGeomResolvedTangentCircle r = ResolveTangentCircle2(FCircleSol, FPrim1, FPrim2, FSmoothedMouseReal);
        const float arc = selected * FArcThicknessScale;
        DrawCircleResult2(Canvas, r, selected, arc);
        FillDot3(Canvas, r.TangentPoint1, 4.0f, kTangentDot1);
        FillDot3(Canvas, r.TangentPoint2, 4.0f, kTangentDot2);
        if (FIsSymmetryMode) {
            const TGeomResolvedTangentCircle m = MirrorResolvedCircle3(r);
            if (FHighlightArc && m.HasArc12 && m.Arc12.Valid)
                DrawArcDeg3(Canvas, m.Arc12, FCircleSelectedColor, arc, FCircleSelectedDash);
            else
                DrawCircleOutline3(Canvas, m.Circle, FCircleSelectedColor, selected, FCircleSelectedDash);
        }
        return;
    }
    for (int32_t i = 0; i < FLineCandidateCount; ++i)
        if (i != FSelectedLineIndex)
            DrawSegment3(Canvas, FLineCandidates[size_t(i)].Line.StartPoint, FLineCandidates[size_t(i)].Line.EndPoint,
                         FCircleCandidateColor, FCircleCandidateThickness, TStrokeDash::Solid);
    if (!FLineSol.Valid) return;
    const TGeomResolvedCommonTangent r = ResolveCommonTangentSegment(FLineSol);
    DrawSegment3(Canvas, r.Line.StartPoint, r.Line.EndPoint, FCircleSelectedColor, selected, FCircleSelectedDash);
    FillDot3(Canvas, r.TouchPoint1, 4.0f, kTangentDot1);
    FillDot3(Canvas, r.TouchPoint2, 4.0f, kTangentDot2);
    if (FIsSymmetryMode) {
        const TGeomResolvedCommonTangent m = MirrorResolvedCommonTangent3(r);
        DrawSegment3(Canvas, m.Line.StartPoint, m.Line.EndPoint, FCircleSelectedColor, selected, FCircleSelectedDash);
    }
}

} // namespace uGeomTangentScene3
