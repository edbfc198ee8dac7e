// The interactive side of the tangent tool for three selected primitives: on
// every mouse move it keeps the circles touching all three and highlights the
// one nearest the mouse; on mouse-up it hands that circle with its tangent
// points to its owner. A two-primitive mode (circles through the mouse, or the
// common tangent segments of two circles) rides along for completeness; its
// results are painted but never reported.
#pragma once

#include "geometry/uGeomTangentCommon.h"
#include "geometry/uGeomTangentTools3.h"
#include "platform/TAlphaColor.h"
#include "platform/TPointF.h"
#include "platform/TStrokeDash.h"

#include <functional>

class QPainter;

namespace uGeomTangentScene3 {

using namespace uGeomTangentCommon;
using uGeomTangentTools3::TGeomCommonTangentSolution;
using uGeomTangentTools3::TGeomCommonTangentSolutionArray;
using uGeomTangentTools3::TGeomResolvedCommonTangent;
using uGeomTangentTools3::TGeomResolvedResult3;
using uGeomTangentTools3::TGeomResolvedTangentCircle;
using uGeomTangentTools3::TGeomTangentCircleSolution3;
using uGeomTangentTools3::TGeomTangentCircleSolution3Array;

class TGeomTangentScene3;
using TGeomResolvedEvent3 =
    std::function<void(TGeomTangentScene3* Sender, const TGeomResolvedTangentCircle& TangentCircle)>;

class TGeomTangentScene3 {
public:
    TGeomTangentScene3();
    TGeomTangentScene3(const TGeomTangentScene3&) = delete;
    TGeomTangentScene3& operator=(const TGeomTangentScene3&) = delete;

    void Clear();
    void ResetTracking();
    void SetPrimitives(const TGeomPrimitive& APrim1, const TGeomPrimitive& APrim2);
    void SetCircles(const TGeomCircle& C1, const TGeomCircle& C2);
    void SetThreePrimitives(const TGeomPrimitive& APrim1, const TGeomPrimitive& APrim2, const TGeomPrimitive& APrim3);
    void SetThreeLines(const TGeomLine& L1, const TGeomLine& L2, const TGeomLine& L3);

    void MouseMove(const TPointF& VirtualMousePos);
    void MouseDown(const TPointF& VirtualMousePos);
    void MouseUp(const TPointF& VirtualMousePos);
    // Draws onto the caller's painter as it stands (the caller owns its state).
    void Paint(QPainter& Canvas, bool DoClear = false, TAlphaColor ClearColor = 0);
    TGeomResolvedResult3 BuildResolvedResult() const;

    // Mirror images across the line through the anchors of the first two primitives.
    TPointF MirrorPoint3(const TPointF& P) const;
    TGeomCircle MirrorCircle3(const TGeomCircle& C) const;
    TGeomLine MirrorLine3(const TGeomLine& L) const;
    TGeomResolvedTangentCircle MirrorResolvedCircle3(const TGeomResolvedTangentCircle& R) const;
    TGeomResolvedCommonTangent MirrorResolvedCommonTangent3(const TGeomResolvedCommonTangent& R) const;

    // Read-only state, for the owner and for tests.
    bool HasMouse() const { return FHasMouse; }
    bool HasPrimitives() const { return FHasPrimitives; }
    bool HasThreePrimitives() const { return FHasThreePrimitives; }
    TPointF MouseReal() const { return FMouseReal; }
    TPointF MouseVirtual() const { return FMouseVirtual; }
    int32_t CandidateCount() const { return FCandidateCount; }
    int32_t SelectedIndex() const { return FSelectedIndex; }
    int32_t LineCandidateCount() const { return FLineCandidateCount; }
    int32_t SelectedLineIndex() const { return FSelectedLineIndex; }
    int32_t ThreePrimCandidateCount() const { return FThreePrimCandidateCount; }
    int32_t SelectedThreePrimIndex() const { return FSelectedThreePrimIndex; }
    const TGeomTangentCircleSolution& CircleSol() const { return FCircleSol; }
    const TGeomTangentCircleSolution3& CircleSol3() const { return FCircleSol3; }
    const TGeomCommonTangentSolution& LineSol() const { return FLineSol; }
    const TGeomTangentCircleSolution& Candidate(int32_t i) const { return FCandidates.at(size_t(i)); }
    const TGeomTangentCircleSolution3& ThreePrimCandidate(int32_t i) const {
        return FThreePrimCandidates.at(size_t(i));
    }

    // Chooses the highlighted three-primitive circle among the stored candidates
    // (public so the choice can be tested on hand-made candidates).
    void SelectCandidate3();
    // Replaces the three-primitive candidates (for tests of the choice).
    void SetThreePrimCandidates(const TGeomTangentCircleSolution3Array& ACandidates, int32_t ACount);

    // Settings, read and written directly.
    TGetRealPosEvent FOnGetRealPos;
    TGetVirtualPosEvent FOnGetVirtualPos;
    TGeomResolvedEvent3 FOnResolved;
    TTangentMode FMode = gmTangentCircle;
    bool FUseSticky = true;
    bool FIsSymmetryMode = false;
    bool FDrawEnabled = true;
    bool FDrawBaseCircles = false;
    bool FHighlightArc = true;
    TGeomTangentCircleFilter FCircleFilter = tcfAll;
    float FHighlightThicknessScale = 1.0f;
    float FArcThicknessScale = 1.0f;
    TAlphaColor FCircleCandidateColor = 0x66FFFFFFu;
    float FCircleCandidateThickness = 1.0f;
    TAlphaColor FCircleSelectedColor = 0xFFFFD54Fu;
    float FCircleSelectedThickness = 2.5f;
    TStrokeDash FCircleSelectedDash = TStrokeDash::Solid;
    TAlphaColor FBasePrimitiveColor = 0xAA90CAF9u;
    float FBasePrimitiveThickness = 1.2f;
    TStrokeDash FBasePrimitiveDash = TStrokeDash::Dash;

private:
    TPointF GetRealPos3(const TPointF& VirtualPos, bool AUseSticky) const;
    TPointF GetVirtualPos3(const TPointF& RealPos) const;
    float GetVirtualLength3(const TPointF& RealPos, double Length) const;
    void TakeMouse(const TPointF& VirtualMousePos);
    void BuildCandidates2();
    void SelectCandidate2();
    void BuildCandidates3();
    void ApplyCircleFilter();

    void DrawCircleOutline3(QPainter& Canvas, const TGeomCircle& C, TAlphaColor Color, float Thickness,
                            TStrokeDash Dash) const;
    void DrawSegment3(QPainter& Canvas, const TPointF& A, const TPointF& B, TAlphaColor Color, float Thickness,
                      TStrokeDash Dash) const;
    void FillDot3(QPainter& Canvas, const TPointF& RealPos, float RadiusPx, TAlphaColor Color) const;
    void DrawArcDeg3(QPainter& Canvas, const TGeomResolvedArc& Arc, TAlphaColor Color, float Thickness,
                     TStrokeDash Dash) const;
    void DrawBase3(QPainter& Canvas, const TGeomPrimitive& Prim) const;
    void DrawCircleResult2(QPainter& Canvas, const TGeomResolvedTangentCircle& R, float Selected, float Arc) const;

    TPointF FMouseVirtual;
    TPointF FMouseReal;
    TPointF FSmoothedMouseReal;
    bool FHasMouse = false;
    bool FHasPrimitives = false;
    TGeomPrimitive FPrim1;
    TGeomPrimitive FPrim2;
    bool FHasThreePrimitives = false;
    TGeomPrimitive FPrim3;
    TGeomTangentCircleSolutionArray FCandidates{};
    int32_t FCandidateCount = 0;
    int32_t FSelectedIndex = -1;
    TGeomCommonTangentSolutionArray FLineCandidates{};
    int32_t FLineCandidateCount = 0;
    int32_t FSelectedLineIndex = -1;
    TGeomTangentCircleSolution3Array FThreePrimCandidates{};
    int32_t FThreePrimCandidateCount = 0;
    int32_t FSelectedThreePrimIndex = -1;
    TGeomTangentCircleSolution FCircleSol;
    TGeomTangentCircleSolution3 FCircleSol3;
    TGeomCommonTangentSolution FLineSol;
};

} // namespace uGeomTangentScene3
