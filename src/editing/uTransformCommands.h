// Turning, scaling, flipping and aligning the selected shapes as a whole, the
// straightening of nearly axis-parallel lines, and the small readings of typed
// angles and ratios these commands take. Pure geometry on the shapes plus the
// intersection upkeep around each change; the main window's rotate, scale,
// flip and align commands (and the wheel and keys, which rotate and scale in
// steps) gather the selection and the pivot, call these, repaint and record
// the undo step.
#pragma once

#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What a command that reshapes shapes of the document needs besides the shapes.
struct TEditContext {
    const TShapeList* Document = nullptr;
    TIntersections* Intersections = nullptr;
    TIntersectionUpkeepState UpkeepState;
    // Mandala mode is on: moved members keep their mandala centre.
    bool MandalaMode = false;
    // Rebuilds the other members of a changed mandala member (with their
    // intersections when asked). None: the copies are left as they are.
    std::function<void(TKV_Path&, bool)> UpdateMandalaReplicas;
    // Moves one shape as the window does (its mandala rules), with the
    // mandala copies following when asked. None: moveShapeBy (outside
    // mandala mode a member's centre moves along), then the copies through
    // UpdateMandalaReplicas.
    std::function<void(TKV_Path&, TPointF, bool)> MoveShape;

    void updateMandala(TKV_Path& aShape, bool aCalcIntersections) const;
    void moveShape(TKV_Path& aShape, TPointF aDelta, bool aUpdateMandala) const;
    // The shape's records out of the list / computed again against the document.
    void removeRecords(const TKV_Path& aShape) const;
    void calcRecords(TKV_Path& aShape) const;
    // The records of several changed shapes made anew at once (the same as
    // removeRecords and calcRecords for each, in one pass over the list).
    void recalcRecords(const std::vector<TKV_Path*>& aShapes) const;
};

// ---- Pivot --------------------------------------------------------------------------

// The pivot of a rotation or scaling when the user has not picked one: the
// centre of a lone free path ("OTHER"), else the centre of the shapes' box.
TPointF findRotationPivot(const std::vector<TKV_Path*>& aShapes);

// ---- Rotation -------------------------------------------------------------------------

// Turns one shape about aPivot by aAngle degrees (clockwise on screen) and
// rebuilds it: lines, Beziers, arcs by their points; ellipses and dots by
// their centre only (they keep their own orientation and size); free paths
// and texts by their outline (rotateTextPath), adding aAngle to FRotation; a stitching hole
// turns in place when aAllHoles (the list held holes only), else its centre
// goes round the pivot and it turns as well. True when the type is one of
// the eight the command knows.
bool rotateShape(TKV_Path& aShape, TPointF aPivot, float aAngle, bool aAllHoles);

// Every shape of the list turned about aPivot: records removed first, the
// changed mandala members' copies rebuilt, records computed again. True when
// a shape changed.
bool rotateShapes(const TEditContext& aContext, const std::vector<TKV_Path*>& aShapes, TPointF aPivot, float aAngle);

// ---- Scaling ----------------------------------------------------------------------------

TPointF scalePointAbout(TPointF aPoint, TPointF aPivot, float aSx, float aSy);
// A free path or text scaled about aPivot: outline moved by -aPivot, scaled,
// moved back, cached box dropped, start and end point the new box's corners
// and centre their middle. Other types stay as they are (false).
bool scalePathDataAbout(TKV_Path& aShape, TPointF aPivot, float aSx, float aSy);

// Scales one shape about aPivot: points of lines, Beziers and arcs (an arc's
// radii times aSx and aSy), ellipse centre and size, a dot's centre (its size
// stays), free paths and texts by their outline (a text's font size times the
// mean factor; a mandala's free path about its own centre); a stitching hole
// moves without resizing, and only when aAllHoles is false. True when changed.
bool scaleShape(TKV_Path& aShape, TPointF aPivot, float aSx, float aSy, bool aAllHoles);

// Every shape of the list scaled about aPivot, with the intersection upkeep;
// after a changed mandala member the group's other free paths and texts are
// scaled about their own centres. True when a shape changed (a list of
// stitching holes alone never changes).
bool scaleShapes(const TEditContext& aContext, const std::vector<TKV_Path*>& aShapes, TPointF aPivot, float aSx,
                 float aSy);

// ---- Flipping ---------------------------------------------------------------------------

// The mirror image across the vertical (aHorizontal) or horizontal line through aCentre.
TPointF mirrorPointForFlip(TPointF aPoint, TPointF aCentre, bool aHorizontal);

// Mirrors one shape across the line through aCentre: points of lines,
// Beziers and arcs (an arc's sweep negated), ellipse centres; a dot is
// redrawn at its mirrored centre with its own radius; a free path's outline is
// mirrored; a stitching hole moves and its rotation becomes 180 - r
// (horizontal) or 360 - r (vertical), in 0 ... 360. Texts and other types
// stay (false).
bool flipShape(TKV_Path& aShape, TPointF aCentre, bool aHorizontal);

// Mirrors every shape of the list across the middle of their box, each with
// its records removed and computed again and its mandala copies rebuilt.
// Returns how many shapes were mirrored (texts and unknown types are not).
int flipShapes(const TEditContext& aContext, const std::vector<TKV_Path*>& aShapes, bool aHorizontal);

// ---- Straightening and aligning ---------------------------------------------------------

enum class TAxisMode { Automatic = 0, Horizontal = 1, Vertical = 2 };

// A "LINE" made exactly horizontal or vertical by moving one end (the end
// when aKeepStart, else the start) onto the other's y (horizontal) or x
// (vertical). Automatic mode straightens only a line within aTolerance
// degrees of an axis (0.5 when aTolerance is negative), towards the nearer
// axis. False when nothing changed or the shape is no line. Intersections and
// undo are the caller's.
bool alignLineToAxis(TKV_Path& aLine, TAxisMode aMode, bool aKeepStart, float aTolerance);

// The rotation that turns the line exactly horizontal (or vertical): the
// smaller turn of the two candidates +s and -s, s being the angle between the
// line and the axis folded into -90 ... 90.
float lineAxisRotationAngle(const TKV_Path& aLine, bool aHorizontal);

enum class TAlignKind { Left, Right, Top, Bottom, MiddleH, MiddleV };

// The move that aligns aBox within aBounds.
TPointF alignmentDelta(const TRectF& aBounds, const TRectF& aBox, TAlignKind aKind);

// Aligns the shapes (at least two) to the common edge or middle of their
// box: each group moves as a block by the box of all its members in the
// document, looked up before anything moves, every other shape by its own
// box. Records removed and computed again per shape. False (nothing moved)
// for fewer than two shapes.
bool alignShapes(const TEditContext& aContext, const std::vector<TKV_Path*>& aShapes, TAlignKind aKind);

// ---- Typed values -----------------------------------------------------------------------

// A typed number with "." as separator, 0 when the text is no number.
double parseTypedNumber(const QString& aText);
// A rotation angle that is not 0 and lies strictly between -360 and 360.
std::optional<float> parseRotationAngle(const QString& aText);
// A scaling ratio from 0.1 to 10.
std::optional<float> parseScaleRatio(const QString& aText);
