// The interactive side of the tangent tool for two selected primitives: it
// follows the mouse, keeps the candidate circles touching both primitives and
// passing through the smoothed mouse (or of a fixed radius), or the common
// tangent lines of two circles, highlights one pick, paints them as an overlay
// and hands the pick, resolved into tangent points and arcs, to its owner on
// mouse-up. It knows nothing of the document; the owner converts positions.
#pragma once

#include "geometry/uGeomTangentCommon.h"
#include "geometry/uGeomTangentTools.h"
#include "platform/TAlphaColor.h"
#include "platform/TPointF.h"
#include "platform/TStrokeDash.h"

#include <functional>
#include <memory>

class QPainter;

namespace uGeomTangentScene {

using namespace uGeomTangentCommon;
using uGeomTangentTools::TGeomCommonTangentSolution;
using uGeomTangentTools::TGeomCommonTangentSolutionArray;
using uGeomTangentTools::TGeomTangentTracker;

class TGeomTangentScene;
using TGeomResolvedEvent = std::function<void(TGeomTangentScene* Sender, const TGeomResolvedResult& Res)>;

class TGeomTangentScene {
public:
    TGeomTangentScene();
    virtual ~TGeomTangentScene();
    TGeomTangentScene(const TGeomTangentScene&) = delete;
    TGeomTangentScene& operator=(const TGeomTangentScene&) = delete;

    // Drawing point to screen point (FOnGetVirtualPos when assigned).
    virtual TPointF GetVirtualPos(const TPointF& RealPos) const;
    // A drawing length at RealPos measured on screen, along x.
    virtual float GetVirtualLength(const TPointF& RealPos, float Length) const;
    // Screen point to drawing point (FOnGetRealPos when assigned).
    virtual TPointF GetRealPos(const TPointF& VirtualPos, bool AUseSticky, bool IgnoreStitchingHoles) const;

    void Clear();
    void SetPrimitives(const TGeomPrimitive& APrim1, const TGeomPrimitive& APrim2);
    void SetCircles(const TGeomCircle& AC1, const TGeomCircle& AC2);
    void SetMode(TTangentMode AMode);
    void SetCircleFilter(TGeomTangentCircleFilter AFilter);

    void MouseDown(const TPointF& VirtualPos);
    void MouseMove(const TPointF& VirtualPos);
    void MouseUp(const TPointF& VirtualPos);
    void Paint(QPainter& Canvas, bool DoClear = false, TAlphaColor ClearColor = 0);

    bool TryGetHighlightedResult(TGeomResolvedResult& Res) const;
    bool TrySolveTangentCircle(const TGeomCircle& AC1, const TGeomCircle& AC2, const TPointF& P,
                               TGeomResolvedCircle& Res) const;
    bool TrySolveTangentCircle_PrimPrim(const TGeomPrimitive& APrim1, const TGeomPrimitive& APrim2, const TPointF& P,
                                        TGeomResolvedCircle& Res) const;
    bool TrySolveNearestCommonTangent(const TGeomCircle& AC1, const TGeomCircle& AC2, const TPointF& P,
                                      TGeomResolvedLine& Res) const;

    // Mirror images across the line through the two primitives' anchors.
    TPointF getSymmetricalPoint(const TPointF& P) const;
    TGeomCircle getSymmetricalCircle(const TGeomCircle& C) const;
    TGeomLine getSymmetricalLine(const TGeomLine& L) const;
    TGeomLineEq getSymmetricalCommonLineEq(const TGeomLineEq& L) const;
    TGeomResolvedCircle getSymmetricalTangentCircle(const TGeomResolvedCircle& R) const;
    TGeomResolvedLine getSymmetricalCommonTangent(const TGeomResolvedLine& R) const;

    // Read-only state.
    const TGeomPrimitive& Primitive1() const { return FPrim1; }
    const TGeomPrimitive& Primitive2() const { return FPrim2; }
    bool HasPrimitives() const { return FHasPrimitives; }
    TTangentMode Mode() const { return FMode; }
    TGeomTangentCircleFilter CircleFilter() const { return FCircleFilter; }
    bool HasMouse() const { return FHasMouse; }
    TPointF MouseReal() const { return FMouseReal; }
    TPointF SmoothedMouseReal() const { return FSmoothedMouseReal; }
    // The candidates and picks, for the owner's inspection and for tests.
    int32_t CandidateCount() const { return FCandidateCount; }
    const TGeomTangentCircleSolution& Candidate(int32_t i) const { return FCandidates.at(size_t(i)); }
    int32_t SelectedCandidateIndex() const { return FSelectedCandidateIndex; }
    int32_t LineCandidateCount() const { return FLineCandidateCount; }
    const TGeomTangentCircleSolution& CircleSol() const { return FCircleSol; }
    const TGeomCommonTangentSolution& LineSol() const { return FLineSol; }

    // Settings, read and written directly (setting one recomputes nothing).
    bool FUseSticky = true;
    bool FIsSymmetryMode = false;
    bool FHighlightArc = false;
    float FHighlightThicknessScale = 1.6f;
    float FArcThicknessScale = 1.25f;
    bool FDrawEnabled = true;
    bool FDrawBaseCircles = false;
    TAlphaColor FBaseCircleColor1 = 0xFF1565C0u;
    TAlphaColor FBaseCircleColor2 = 0xFFC62828u;
    float FBaseCircleThickness = 2.2f;
    TStrokeDash FBaseCircleDash = TStrokeDash::Solid;
    TAlphaColor FCircleCandidateColor = 0x552E7D32u;
    float FCircleCandidateThickness = 1.2f;
    TAlphaColor FCircleSelectedColor = 0xFF2E7D32u;
    float FCircleSelectedThickness = 2.5f;
    TAlphaColor FLineCandidateColor = 0x556A1B9Au;
    float FLineCandidateThickness = 1.2f;
    TStrokeDash FLineCandidateDash = TStrokeDash::Dash;
    TAlphaColor FLineSelectedColor = 0xFF6A1B9Au;
    float FLineSelectedThickness = 2.5f;
    TStrokeDash FLineSelectedDash = TStrokeDash::Solid;
    TGetVirtualPosEvent FOnGetVirtualPos;
    TGetRealPosEvent FOnGetRealPos;
    TGeomResolvedEvent FOnResolved;
    bool FUseFixedRadius = false;
    double FFixedRadius = 10.0;
    double FFixedRadiusTolerance = 0.5;

    // Building blocks, public for the owner and for tests.
    static TGeomResolvedArc BuildResolvedArc(const TGeomCircle& Circle, const TPointF& T1, const TPointF& T2,
                                             bool Minor);
    static double ArcDistanceScore(const TGeomResolvedArc& Arc, const TPointF& P);
    // Whether a later candidate with scores (A, B, C) replaces the best so far:
    // A the distance to its preferred arc, B to that arc's middle, C from that
    // middle to the previous pick's.
    static bool IsBetterCandidate(double ABest, double BBest, double CBest, double A, double B, double C);
    TGeomResolvedCircle ResolveTangentCircle(const TGeomTangentCircleSolution& Sol, const TGeomPrimitive& APrim1,
                                             const TGeomPrimitive& APrim2) const;
    static TGeomResolvedLine ResolveCommonTangent(const TGeomCommonTangentSolution& Sol);
    TGeomLineEq SymmetryAxis() const;
    // Fills the record from the solution and its two tangent points.
    static TGeomResolvedCircle resolveCircle(const TGeomTangentCircleSolution& Sol, const TGeomPrimitive& APrim1,
                                             const TGeomPrimitive& APrim2, const TPointF& T1, const TPointF& T2);

private:
    void ResetSolutions();
    void Recompute();
    void BuildCircleCandidates();
    void SelectCircleCandidate();
    void BuildLineCandidates();
    void SortFixedRadiusCandidates();
    TPointF TangentPointOnPrimitive(const TGeomPrimitive& Prim, const TPointF& Center, int32_t s) const;

    void DrawCircleOutline(QPainter& Canvas, const TGeomCircle& C, TAlphaColor Color, float Thickness,
                           TStrokeDash Dash) const;
    void FillDot(QPainter& Canvas, const TPointF& RealPos, float RadiusPx, TAlphaColor Color) const;
    void DrawCross(QPainter& Canvas, const TPointF& RealPos, float ArmPx, TAlphaColor Color, float Thickness) const;
    void DrawExtendedLine(QPainter& Canvas, const TPointF& P1, const TPointF& P2, double Extend, TAlphaColor Color,
                          float Thickness, TStrokeDash Dash) const;
    void DrawResolvedArc(QPainter& Canvas, const TGeomResolvedArc& Arc, TAlphaColor Color, float Thickness) const;
    void DrawBasePrimitive(QPainter& Canvas, const TGeomPrimitive& Prim, TAlphaColor Color) const;
    void DrawResolvedCircle(QPainter& Canvas, const TGeomResolvedCircle& R, float SelectedThickness,
                            float ArcThickness) const;
    void DrawResolvedLine(QPainter& Canvas, const TGeomResolvedLine& R, float Thickness) const;

    TGeomPrimitive FPrim1;
    TGeomPrimitive FPrim2;
    bool FHasPrimitives = false;
    TTangentMode FMode = gmTangentCircle;
    std::unique_ptr<TGeomTangentTracker> FTracker;
    TPointF FMouseReal;
    TPointF FSmoothedMouseReal;
    bool FHasMouse = false;
    TGeomTangentCircleSolution FCircleSol;
    TGeomCommonTangentSolution FLineSol;
    TGeomTangentCircleFilter FCircleFilter = tcfAll;
    TGeomTangentCircleSolutionArray FCandidates{};
    int32_t FCandidateCount = 0;
    int32_t FSelectedCandidateIndex = -1;
    TGeomCommonTangentSolutionArray FLineCandidates{};
    int32_t FLineCandidateCount = 0;
    // Scratch of the searches, kept here so a mouse move allocates nothing.
    TGeomTangentCircleSolutionArray FScratch{};
};

} // namespace uGeomTangentScene
