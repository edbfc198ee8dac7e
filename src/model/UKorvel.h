// The shape object behind every element of a drawing (lines, arcs, Bezier
// curves, ellipses, dots, stitching holes, texts, free paths): its type word
// and parameters, the outline rebuilt from them, display, stitching, text,
// mandala and leather-fill attributes, and its identity. Editing and snapping
// work on the parameters; painting, hit tests, lengths, intersections and
// export work on the outline.
//
// Fields are public and keep their F names, because nearly every subsystem
// reads and writes them directly. A few are meant to be read only outside the
// class (FData, FPrickingIron, FID, the line parameters FLine_param_a,
// FLine_param_b, FIsHorizontalLine, FIsVerticalLine): the builders set them,
// and FID changes only through updateId. The caches of the bounding box and the
// control points are private; only resetBoundary, getBoundary and
// getControlPoints touch them.
//
// Strings are QString (UTF-16, as the rest of the program holds its texts);
// lengths are millimetres, stored angles degrees.
#pragma once

#include "model/UKorvel_geometry.h"
#include "model/UPrickingIrons.h"
#include "platform/TAlphaColor.h"
#include "platform/TGUID.h"
#include "platform/TPathData.h"
#include "platform/TPointF.h"
#include "platform/TStrokeDash.h"

#include <QString>

#include <memory>
#include <vector>

// The eight type words of FShapeType, compared as exact strings.
namespace ShapeTypes {
inline const QString Line = QStringLiteral("LINE");
inline const QString Arc = QStringLiteral("ARC");
inline const QString Bezier = QStringLiteral("BEZIER");
inline const QString Ellipse = QStringLiteral("ELLIPSE");
inline const QString Dot = QStringLiteral("DOT");
inline const QString StitchHole = QStringLiteral("S_HOLE");
inline const QString Text = QStringLiteral("TEXT");
inline const QString Other = QStringLiteral("OTHER");
} // namespace ShapeTypes

using TPointFArray = std::vector<TPointF>;

class TKV_Path {
public:
    // A shape of type "OTHER" with an empty outline, the given style and id, a
    // new GUID and every other field at its default. Readers of shape records
    // pass -1 for the palette index and the id and fill both in afterwards.
    TKV_Path(int APalletIdx, TAlphaColor AColor, float AThickness, TStrokeDash ADash, int ID);
    // Shapes are duplicated only through createCopy, which decides what a copy
    // keeps; plain copies would silently share the identity and the caches.
    TKV_Path(const TKV_Path&) = delete;
    TKV_Path& operator=(const TKV_Path&) = delete;
    ~TKV_Path() = default;

    // ---- Fields ---------------------------------------------------------------
    TAlphaColor FColor;
    bool FSelected = false;
    TStrokeDash FDash;
    QString FShapeType = ShapeTypes::Other;
    // Centre; for "LINE", "BEZIER" and "OTHER" GetCenter derives it afresh.
    TPointF FCenter;
    // The outline; builders replace its contents.
    TPathData FData;
    float FRotation = 0.0f;
    float FWidth = 0.0f;
    float FHeight = 0.0f;
    QString FStitchType;
    bool FStitchInversed = false;
    TPointF FStartPt;
    TPointF FEndPt;
    TPointF FBezierCp2;
    TPointF FBezierCp1;
    float FThickness;
    // The iron a stitching hole was punched with; shared with the toolbox.
    std::shared_ptr<TPrickingIron> FPrickingIron;
    int FID;
    float FLine_param_a = 0.0f;
    float FLine_param_b = 0.0f;
    bool FIsVerticalLine = false;
    bool FIsHorizontalLine = false;
    TPointF FClickedPoint;                  // transient
    float FSweepAngle = 0.0f;               // degrees, sign = direction
    float FStartAngle = 0.0f;               // degrees
    bool FTemp_HasStichingHole = false;     // transient scratch of the box stitch
    TPointF FTemp_vector;                   // transient scratch of the box stitch
    // Transient scratch of the box stitch: the shape a hole lies on. Not
    // owned; whoever sets it clears it (clearTempParams) before that shape
    // can go away.
    TKV_Path* FTemp_OnPath = nullptr;
    QString FText;
    float FFontSize = 10.0f;
    QString FFontFamily = QStringLiteral("Osaka");
    QString FName;
    TGUID FGUID;
    int FGroupID = 0;
    bool FIsSymmetryTarget = false;         // transient
    int FClickedPathIndex = 0;              // transient
    bool FIsDimensionLine = false;
    bool FIsFreeAngle = false;
    bool FShowArrowSt = false;
    bool FShowArrowEd = false;
    float FArrowLen = 1.0f;
    TPointF FStitchIn;
    TPointF FStitchOut;
    int FPrevStitchID = -1;
    int FNextStitchID = -1;
    int FMandalaID = 0;
    int FMandalaSectionID = 0;
    TPointF FMandalaCenter;
    int FNumMandalaSections = 0;
    float FMandalaRotation = 0.0f;
    int FLayerID = 0;
    bool FShowBezierOffsetSupport = false;
    int FPalletIndex;
    bool FExportStrokeDashToSVG = false;    // transient
    float FOpacity = 0.5f;
    float FTextStretch = 1.0f;
    float FTextRadius = 0.0f;
    TGUID FCatalogGUID;
    TAlphaColor FThreadColor = 0xFFFFFFFFu;
    QString FThreadCode;
    float FThreadDiameter = 0.0f;
    bool FIsManuallyClicked = false;        // transient
    float FCatalogRotation = 0.0f;
    bool FAlwaysShowStitchSimulator = false;
    TPointF FCatalogScale{1.0f, 1.0f};
    bool FTextFill = true;

    // ---- Identity, copy and small operations ----------------------------------

    // A new shape equal to this one, with its own outline, the same id and GUID
    // and the same (shared) pricking iron. Arrow length, export flag, click
    // fields, box-stitch scratch and caches start at their defaults.
    std::unique_ptr<TKV_Path> createCopy() const;
    // Palette index, colour, thickness and dash of src; nothing else.
    void copyPalletValuesFrom(const TKV_Path& src);
    void updateId(int newId) { FID = newId; }
    void clearTempParams();
    void SetSelected(bool value) { FSelected = value; }
    // Stores the rotation only: the outline and the caches stay until a builder runs.
    void SetRotation(float value) { FRotation = value; }

    // ---- Outline builders (each call replaces the whole outline) ----------------

    // "LINE": move to st, line to ep; clears FIsFreeAngle; refreshes the line parameters.
    void drawLinePath(TPointF st, TPointF ep);
    // "BEZIER": one cubic, flattened with 0.3.
    void drawBezierPath(TPointF st, TPointF cp1, TPointF cp2, TPointF ep);
    // "ELLIPSE" with full axis lengths; start and end point are both the left
    // end of the horizontal axis. The outline keeps a lone first move to the
    // centre (removed only when the centre is the origin); flattened with 0.3.
    void drawEllipsePath(TPointF center, float width, float height);
    // "ARC" about center with radii radius.X, radius.Y, starting at the angle
    // of startPt (x radius only), sweeping SweepAngle degrees; endPt is only
    // stored. Sweeps beyond +-360 are folded by whole turns (+-360 itself is a
    // full circle); a sweep below 1e-10 radians gives an empty outline.
    // Flattened with arcFlattenTolerance(radius.X).
    void drawArcPath(TPointF center, TPointF radius, TPointF startPt, TPointF endPt, float SweepAngle);
    // "DOT": move to the centre, then a circle of four cubics (not flattened).
    void drawDotPath(TPointF center, float radius);
    // "TEXT": the glyph outlines of tx laid on a line from startPt (radius 0)
    // or along a circle through startPt whose centre lies |radius| to its
    // right (negative radius: the other way round). stretch spaces the
    // characters without widening the glyphs. Font sizes are laid out within
    // 1 ... 512 while FFontSize keeps the value given; a rotation or stretch
    // that is not a finite number is laid out as 0 or 1. startPt is not stored:
    // callers keep the anchor in FStartPt and pass it again on every rebuild.
    void drawTextPath(const QString& tx, TPointF startPt, float AFontSize, float ARotation,
                      const QString& FontFamily, float radius, float stretch);

    // An "ARC" of at most 180 degrees becomes one cubic "BEZIER" in place with
    // handles along the end tangents (r * 4/3 * tan(sweep / 4)); centre, radii
    // and angles keep their values. Larger arcs and other types stay as they are.
    void convertArcToBezier();
    // An "ARC" of more than 90 degrees is cut into n = ceil(|sweep| / 90) equal
    // pieces: the first n - 1 come back as new shapes in order from the start
    // (each a createCopy, so with this shape's id and GUID, which a caller that
    // keeps them replaces); this shape becomes the last piece. Anything else
    // gives an empty list and stays unchanged.
    std::vector<std::unique_ptr<TKV_Path>> splitArc();
    // Slope and intercept of y = a x + b through FStartPt and FEndPt, and the
    // vertical/horizontal flags (extent below 0.005 after rounding to 0.01);
    // a vertical line gets slope 2147483648.0 and intercept 0.
    void calcLineParam();
    // Unit direction from P (this arc's start or end point) along the arc
    // toward its middle; the handle direction convertArcToBezier uses.
    TPointF calcArcHandleDirection(TPointF P) const;

    // Flattens the outline in place (tolerance at least 0.05), then cleanPathData.
    void flattenAndClean(float flatness);
    // Drops leading moves to the origin that another move follows.
    void cleanPathData();

    // ---- Control points, bounding box and centre --------------------------------

    // With forceEachPathPoints: every outline point in path order (a move only
    // when a segment follows it before the next move; line ends; each curve's
    // two handles and end). Otherwise the handle and snap points of the type:
    // a circle's eight points at 45 degrees from the top, clockwise, then the
    // centre; an ellipse's centre and axis ends; a dot's or hole's centre; an
    // arc's start, quarter points and end (and its centre on request); a line's
    // ends and quarter points; a Bezier's ends (and, on request, its points at
    // a quarter, half and three quarters of its length, cached); the corners
    // of the box for any other type. A new array every call.
    TPointFArray getControlPoints(bool IncludeCenterForArc, bool forceEachPathPoints, bool DoBezierQuaters);
    // Box of every outline point (curve handles included), cached until
    // resetBoundary: a cached box is returned as it stands even when the
    // outline changed since. Computed anew with SetStartEndCenter, it also
    // moves FStartPt and FEndPt to its corners and FCenter to the mean of the
    // points. An outline without points gives FStartPt-FEndPt as they stand
    // (not normalised) and caches nothing.
    TRectF getBoundary(bool SetStartEndCenter);
    // Drops the cached box and control points; call after changing the outline.
    void resetBoundary();
    // Box of every outline point, handles included, neither cached nor read
    // from the cache; (0, 0, 0, 0) for an empty outline.
    TRectF getMinMaxRect() const;
    // "LINE": the midpoint; "BEZIER": the centre of getBoundary(false);
    // "OTHER": getBoundary(true)'s mean point (which also moves FStartPt and
    // FEndPt unless the box is cached); other types: FCenter as stored. The
    // result is left in FCenter.
    TPointF GetCenter();

    // Inspection of the caches, for diagnostics and tests.
    bool isBoundaryCalculated() const { return FIsBoundaryCalculated; }
    const TPointFArray& controlPointsCache() const { return FControlPointsCache; }

private:
    bool FIsBoundaryCalculated = false;
    TRectF FBoundaryCache;
    TPointFArray FControlPointsCache;
};

// ---- Routines of the unit ------------------------------------------------------

// Angle of point seen from centre, in degrees from -180 to 180, measured with
// the x radius alone: arccos of the x offset over radius.X (rounded to five
// decimals, halves to even, limited to -1 ... 1), negative when the point
// lies toward -y of the centre. A zero x radius gives 0 or 180 by the side the
// point lies on.
float calcAngleOnCircle(TPointF centre, TPointF point, TPointF radius);

// Flattening tolerance of an arc by its x radius r: r/20 below 0.5, r/30
// below 1, r/40 below 2, r/50 below 5, else 0.3 (flattening itself never
// works finer than 0.05).
float arcFlattenTolerance(float radiusX);

// Drops every leading move to the origin (0, 0) that another move follows;
// any other path stays untouched.
void cleanPathData(TPathData& path);
// Flattens the path in place at the tolerance (below 0.05 acts as 0.05), then cleanPathData.
void flattenAndClean(TPathData& path, float flatness);
