// The shape-making tools of the canvas: line, rectangle, Bezier curve,
// circle and ellipse, arc and dot. One routine per click sequence,
// drawingToolStep, both previews (the mouse as the tentative next point) and
// commits (a click), so the preview always shows what the click will make.
// Also the tools' geometry: the line tab's angle and length options, fixed
// sizes, circles through points, tangent points to circles (extra snap
// targets of the line tool) and the snap of a dragged circle to a line, and
// the Enter commands of the size boxes. Pure: the main window reads its tab
// controls into TDrawingToolSettings and adds the shapes it gets back.
#pragma once

#include "canvas/uToolPreview.h"
#include "geometry/uShapeConversions.h"
#include "canvas/uCanvasView.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

enum class TToolPass { Preview, Commit };
enum class TLineAngleMode { None, Relative, HorizontalVertical };
enum class TArcMode { ThreePoints, Radius, HalfMoon };

// The option boxes of the tools' tabs, lengths in millimetres.
struct TDrawingToolSettings {
    TLineAngleMode LineAngleMode = TLineAngleMode::None;
    float LineAngle = 45.0f;              // degrees, relative mode
    bool FixedLineLength = false;
    float LineLength = 10.0f;
    // Mandala copies take the clicked points as they are.
    bool NoConstraints = false;

    bool FixedRectWidth = false;
    float RectWidth = 30.0f;
    bool FixedRectHeight = false;
    float RectHeight = 30.0f;

    bool FixedEllipseX = false;           // diameter
    float EllipseX = 10.0f;
    bool FixedEllipseY = false;           // height of an ellipse, only with the diameter
    float EllipseY = 10.0f;

    TArcMode ArcMode = TArcMode::ThreePoints;
    float ArcRadius = 20.0f;
    float HalfMoonRatio = 100.0f;         // percent

    float DotRadius = 0.45f;
};

// What the tools read of the drawing, and the style and ids of new shapes.
struct TDrawingToolEnv {
    const TShapeList* Document = nullptr;
    const TIntersections* Intersections = nullptr;
    TShapeStyle Style;
    // Ids of committed shapes come from here; previews and a missing source give -1.
    TShapeList* IdSource = nullptr;
};

struct TToolStep {
    // Commit: the tool's clicked points afterwards (empty once a shape is made).
    std::vector<TPointF> ClickedPoints;
    // Commit: the new shapes, not in any document yet.
    std::vector<std::unique_ptr<TKV_Path>> Shapes;
    // The line tool's first point offers the tangent points to circles as snap targets.
    std::vector<TPointF> NewSnapPoints;
    bool ClearSnapPoints = false;
    // The status line after the step ("Angle=1" of a three-point arc): the text
    // of StatusKey followed by StatusValue; no key for none.
    QString StatusKey;
    QString StatusValue;
    TToolPreview Preview;
};

// One click (Commit) or the preview for the mouse point (Preview) of a tool
// that has the points `clicked`. With aShift the point is constrained from
// the first clicked point (the line's dominant axis, else a square) in both
// passes, so that what the preview shows is what the click makes.
TToolStep drawingToolStep(TDrawingTool aTool, const std::vector<TPointF>& clicked, TPointF aPoint, bool aShift,
                          const TDrawingToolSettings& aSettings, const TDrawingToolEnv& aEnv, TToolPass aPass);

// ---- The tools' geometry ----------------------------------------------------------

// The rectangle's second corner with the fixed width and height.
TPointF applyFixedRectSize(TPointF aFirst, TPointF aPoint, const TDrawingToolSettings& aSettings);
// The ellipse's corner: from the fixed sizes (the mouse then ignored), else the point.
TPointF applyFixedEllipseSize(TPointF aCentre, TPointF aPoint, const TDrawingToolSettings& aSettings);

// The line's end under the angle and length options; aRefDir, aDir, aAngle
// and aRelative describe a relative angle for the preview.
TPointF applyLineToolConstraints(TPointF aFirst, TPointF aPoint, const TDrawingToolSettings& aSettings,
                                 const TDrawingToolEnv& aEnv, TPointF& aRefDir, TPointF& aDir, float& aAngle,
                                 bool& aRelative);
// The direction of the relative-angle mode: the direction of a line that
// ends (or crosses) at aFirst turned by ±aAngle, the candidate nearest the
// mouse over all such lines; else the direction to the mouse (aRelative and
// aAngle cleared).
TPointF calcRelativeLineDirection(TPointF aFirst, TPointF aMouse, const TDrawingToolEnv& aEnv, float& aAngle,
                                  bool& aRelative, TPointF& aRefDir);

// The two circle centres of radius aRadius through aP1 and aP2 (a chord of
// exactly the diameter gives centres 0.0009 apart); false when the chord is longer.
bool calcCircleCentersFromChord(TPointF aP1, TPointF aP2, float aRadius, TPointF& aC1, TPointF& aC2);
// The centre of the circle through three points; aP2 and aP3 swap when aP3
// lies farther from aP1 than aP2 or aP2 nearer to aP1 than to aP3. False for
// collinear points. aDirection receives the turn from aP1 to aP3 about it.
bool calcCircleCenterFrom3Points(TPointF& aP1, TPointF& aP2, TPointF& aP3, TPointF& aCentre, int* aDirection = nullptr);

// The points where lines from aPoint touch the circle; false for a point
// inside it. A point on the circle gives the same point twice.
bool calcTangentPointsToCircle(const TKV_Path& aCircle, TPointF aPoint, TPointF& aT1, TPointF& aT2);
// The tangent points from aPoint to every circle on a visible layer (each
// point once per circle).
std::vector<TPointF> tangentSnapPoints(const TShapeList& aDocument, TPointF aPoint);

// The shift that lets a dragged circle touch the unselected lines within
// 8 px of its rim, and the hint of the two nearest lines.
struct TCircleTangentSnap {
    bool Found = false;
    TPointF ScreenShift;
    TPointF RealShift;
    struct THint {
        TPointF Foot;
        bool Touching = false;    // the radius equals the distance (within 0.01)
    };
    std::vector<THint> Hints;     // at most two, nearest line first
    TPointF ShiftedCentre;
};
TCircleTangentSnap snapCircleTangentToLine(const TKV_Path& aCircle, const TShapeList& aDocument,
                                           const TCanvasView& aView);

// Enter in the length box: every selected "LINE" keeps start and direction
// and gets the length. True when any changed.
bool setSelectedLinesLength(const TShapeList& aDocument, float aLength);
// Enter in the ellipse boxes: every selected "ELLIPSE" is redrawn about its
// centre with the size. True when any changed.
bool setSelectedEllipsesSize(const TShapeList& aDocument, float aWidth, float aHeight);
