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
#include "platform/JsonIO.h"
#include "platform/TAlphaColor.h"
#include "platform/TAlphaColorText.h"
#include "platform/TGUID.h"
#include "platform/TPathData.h"
#include "platform/TPointF.h"
#include "platform/TStrokeDash.h"

#include <QString>

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// One straight segment of an outline, from St to Ed.
struct TPathInterval {
    TPointF St;
    TPointF Ed;
};

// What a comparison of two shapes (TKV_Path::sameAs) looks at.
enum class TShapeFields {
    // What the saved record writes: a key the record leaves out (the links of
    // a hole on a line, the mandala of a shape outside one, ...) is not
    // compared, an iron counts by its written fields.
    Record,
    // Every field createCopy keeps, whether the record writes it or not; the
    // iron is the same object.
    Copy,
    // The same without the selection flag.
    CopyButSelection,
};

// Ids a file may hold beyond the integer range (another program's numbering,
// of any size) are folded into the range from kFoldedReadIdBase up, which a
// load renumbers (it lies above the largest id a read keeps). Folding can make
// two ids one, so the project reader renumbers from the ids' texts
// (readIdKey) instead, one new id for each id read. Ids below the range
// become -1 (none).
inline constexpr int kFoldedReadIdBase = 1500000000;
int foldReadId(std::int64_t id);
// An id read from a record as decimal text of any length, canonical (no plus
// sign, no leading zeros, "0" for minus zero), so that equal ids give equal
// texts whether written as text or as a JSON number. Raises EJsonReadError
// for a value that is no whole number.
std::string readIdKey(const TJson& value, std::string_view what);
// The id a shape keeps of a value: as read within the integer range, folded beyond it.
int readIdValue(const TJson& value, std::string_view what);

// Raised whenever a shape's selected flag changes and whenever a shape list
// gains, loses or reorders shapes (any list, any thread): the selected shapes
// of a list worked out at one value of it are still those while it stays.
inline std::atomic<std::uint64_t> gSelectionSerial{1};
inline std::uint64_t selectionSerial() { return gSelectionSerial.load(std::memory_order_acquire); }
inline void raiseSelectionSerial() { gSelectionSerial.fetch_add(1, std::memory_order_acq_rel); }

// A shape's selected flag: reads as a bool; every change of it raises the
// selection serial, however it is written.
class TSelectedFlag {
public:
    TSelectedFlag() = default;
    TSelectedFlag(bool value) : FValue(value) {  // NOLINT: reads and writes as the bool it stands for
        if (value) raiseSelectionSerial();
    }
    TSelectedFlag(const TSelectedFlag& other) : TSelectedFlag(other.FValue) {}
    TSelectedFlag& operator=(bool value) {
        if (value != FValue) {
            FValue = value;
            raiseSelectionSerial();
        }
        return *this;
    }
    TSelectedFlag& operator=(const TSelectedFlag& other) { return *this = other.FValue; }
    operator bool() const { return FValue; }

private:
    bool FValue = false;
};

// The clock every shape's change count is drawn from (any list, any thread):
// a count is never handed out twice, so two shapes share one only when one
// was copied from the other and neither changed since.
inline std::atomic<std::uint64_t> gShapeChangeClock{0};
inline std::uint64_t nextShapeChangeCount() { return gShapeChangeClock.fetch_add(1, std::memory_order_relaxed) + 1; }

class TKV_Path {
    // First in the object: the passes over a whole drawing that ask only
    // whether a shape changed read this one cache line of it.
    std::uint64_t FChangeCount = nextShapeChangeCount();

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
    // (These first four lie beside the change count: the passes over a whole
    // drawing read them with it.)
    int FID;
    float FArrowLen = 1.0f;
    // Transient scratch of the box stitch: the shape a hole lies on. Not
    // owned; whoever sets it clears it (clearTempParams) before that shape
    // can go away.
    TKV_Path* FTemp_OnPath = nullptr;
    TPointF FTemp_vector;                   // transient scratch of the box stitch
    TAlphaColor FColor;
    TSelectedFlag FSelected;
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
    float FLine_param_a = 0.0f;
    float FLine_param_b = 0.0f;
    bool FIsVerticalLine = false;
    bool FIsHorizontalLine = false;
    TPointF FClickedPoint;                  // transient
    float FSweepAngle = 0.0f;               // degrees, sign = direction
    float FStartAngle = 0.0f;               // degrees
    bool FTemp_HasStichingHole = false;     // transient scratch of the box stitch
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

    // ---- Change count -------------------------------------------------------------
    //
    // Raised by every change of a field a copy keeps (everything sameAs over
    // TShapeFields::Copy compares; not the arrow length, the export flag, the
    // clicked segment index, the box-stitch scratch or the caches). A copy
    // keeps its source's count, so equal counts mean equal shapes: the undo
    // step, the picture and the drawing check pass over what kept its count.
    // The members below raise it themselves; code that writes a field
    // directly uses setField, or calls raiseChangeCount after writing (a
    // raise too many costs only time, one too few loses an undo step).
    std::uint64_t changeCount() const { return FChangeCount; }
    void raiseChangeCount() { FChangeCount = nextShapeChangeCount(); }
    // Takes the count of a shape found equal to this one in every field the
    // count stands for (sameAs over TShapeFields::Copy), so that the next
    // comparison of the two is one of counts.
    void shareChangeCountWith(const TKV_Path& equal) { FChangeCount = equal.FChangeCount; }
    // field := value, raising the count only when the value differs (numbers
    // bit for bit, as sameAs tells them). Returns whether it changed.
    template <class T, class U>
    bool setField(T& field, U&& value) {
        T next(std::forward<U>(value));
        if (sameFieldValue(field, next)) return false;
        field = std::move(next);
        raiseChangeCount();
        return true;
    }
    bool setField(TSelectedFlag& field, bool value) {
        if (bool(field) == value) return false;
        field = value;
        raiseChangeCount();
        return true;
    }

    // ---- Identity, copy and small operations ----------------------------------

    // A new shape equal to this one, with its own outline, the same id and GUID
    // and the same (shared) pricking iron. Arrow length, export flag, click
    // fields, box-stitch scratch and caches start at their defaults.
    std::unique_ptr<TKV_Path> createCopy() const;
    // Palette index, colour, thickness and dash of src; nothing else.
    void copyPalletValuesFrom(const TKV_Path& src);
    void updateId(int newId) { setField(FID, newId); }
    void clearTempParams();
    void SetSelected(bool value) { setField(FSelected, value); }
    // Stores the rotation only: the outline and the caches stay until a builder runs.
    void SetRotation(float value) { setField(FRotation, value); }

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
    // Cost: O(1) once cached; otherwise O(p) in the control points.
    TRectF getBoundary(bool SetStartEndCenter);
    // Drops the cached box and control points; call after changing the outline.
    // Raises the change count too.
    void resetBoundary();
    // Box of every outline point, handles included, neither cached nor read
    // from the cache; (0, 0, 0, 0) for an empty outline.
    TRectF getMinMaxRect() const;
    // "LINE": the midpoint; "BEZIER": the centre of getBoundary(false);
    // "OTHER": getBoundary(true)'s mean point (which also moves FStartPt and
    // FEndPt unless the box is cached); other types: FCenter as stored. The
    // result is left in FCenter.
    TPointF GetCenter();
    // What GetCenter gives, for "LINE" and "BEZIER" without leaving it in
    // FCenter (a reader, such as a reply listing the shapes, changes nothing
    // the undo history or a saved file would see); other types as GetCenter.
    TPointF derivedCenter();

    // ---- Measurement along the outline ------------------------------------------
    //
    // Every length is that of the outline flattened with 0.25 (the closing edge
    // of a figure counts only where the outline draws it as a line). Segment
    // indices are those of getIntervals(false) throughout: isOnPath reports
    // them and calcLengthBetween takes them. Costs: getIntervals,
    // calcTotalLength and isOnPath flatten a copy of the outline when it still
    // holds curves ("DOT", "TEXT", free paths) and read it in place otherwise;
    // callers that need the segments again keep the list.

    // Segments of the flattened outline as TRectF (Left, Top) -> (Right,
    // Bottom), never normalised. A move starts a run, a close adds no segment,
    // a curve flattened into three or more lines begins with a zero-length
    // segment. DoReverse: last segment first, each with its ends exchanged.
    // Cost: O(p) in the flattened points, plus a flattened copy when curves remain; allocates the list.
    std::vector<TRectF> getIntervals(bool DoReverse) const;
    // The line segments of the stored outline as it stands (no copy, no
    // flattening; curve pieces give nothing): for the outlines the builders
    // flatten ("LINE", "ARC", "ELLIPSE", "BEZIER") the same as getIntervals.
    // Cost: O(p) in the stored points, no copy: the cheap choice for outlines already flat.
    std::vector<TPathInterval> getIntervalsFast(bool DoReverse) const;
    // Sum of the segment lengths, accumulated in single precision.
    // Cost: O(p) like getIntervals, without building the list.
    float calcTotalLength() const;
    // rp lies within Threshold of a segment of non-zero length (its foot inside
    // the segment, ends included). Of several such segments the one with the
    // smallest signed cross product wins, the earlier on a tie. intervalIdx
    // receives its index, and is left as the caller set it when none matches.
    // Cost: O(p) in the segments, a box test each before the exact one; no list is built.
    bool isOnPath(TPointF rp, int& intervalIdx, float Threshold) const;
    // Length along the outline from fromPt (found by isOnPath with 0.1) to the
    // outline's end (direction > 0) or start (direction <= 0); 0 when fromPt
    // is not on the outline.
    // Cost: O(p): one getIntervals list serves the search and the sum.
    float calcLengthFromAPoint(TPointF fromPt, int direction) const;
    // Summed length of segments fromIndex ... toIndex, both whole, walking by
    // +1 (direction > 0) or -1 (direction < 0). Only an "ELLIPSE" may wrap past
    // the end of the list; for any other type a walk that would have to gives
    // NaN, as does direction 0 between two different indices.
    float calcLengthBetween(int fromIndex, int toIndex, int direction) const;
    // pt1: the outline's first move point; pt2: the next point that differs
    // from it (closes are passed over). Both (0, 0) when absent; pt2 stays
    // (0, 0) without a second point.
    void getFirstTwoPoints(TPointF& pt1, TPointF& pt2) const;
    // Parameter t of the point of the cubic FStartPt, FBezierCp1, FBezierCp2,
    // FEndPt nearest to pt, by sampling t = 0, 0.0001, ... 1 (10,001
    // evaluations, no refinement; ties keep the smaller t). ActualPt gets that
    // point. The type is not looked at.
    // Cost: a fixed 10,001 evaluations per call; keep it out of loops over many shapes.
    float findNearestBezierT(TPointF pt, TPointF& ActualPt) const;
    // The point at t of that cubic, formed in extended precision.
    TPointF calcShapeBezierPoint(float t) const;

    // ---- Hit tests, boxes, direction and identity -----------------------------------
    //
    // The box tests read getBoundary(false), so they may compute and cache it.

    // pt lies in the box, edges included.
    bool isAPointInsideShape(TPointF pt);
    // rsp, rep: opposite corners in any order. AllowPartial false: the box lies
    // inside the rectangle, edges included. AllowPartial true: the box meets
    // the rectangle, edges included; for an "S_HOLE" at least one corner of
    // its box must lie inside.
    bool inRange(TPointF rsp, TPointF rep, bool AllowPartial);
    // The two boxes overlap or lie at most 0.01 apart on both axes.
    bool doesItIntersectWith(TKV_Path& tp);
    // Moves the outline (only the outline: parameters and the cached box stay)
    // so that its box is centred on the origin; returns (0, 0).
    TPointF calcCenter();
    // Crossing of the infinite lines of this shape and line2, from the line
    // parameters calcLineParam keeps. False, leaving x and y alone, when both
    // are horizontal, both vertical, or the slopes differ by less than 0.005.
    bool calcCrossPointWith(const TKV_Path& line2, float& x, float& y) const;
    bool calcCrossPointWith(const TKV_Path& line2, TPointF& pt) const;
    // A "LINE", "ARC" or "BEZIER" runs the other way afterwards: outline
    // backwards (repeated points dropped), ends and handles exchanged, sweep
    // negated, an arc's start angle recomputed. Other types stay as they are.
    void reversePath();
    // The outline's last entry is a close: the shape can be filled.
    bool fillPath() const;
    // Same type (exact) and same geometry. Lines: ends either way round (to
    // 0.01). Arcs: ends either way round, centre to 0.01, equal radii, and the
    // same sweep (negated when the ends pair crosswise), so the two halves of a
    // circle, or an arc and its complement, are different shapes. Beziers:
    // ends either way round and both handles in their own pairing. Dots: same
    // centre and size. Ellipses: same centre, width, height and rotation.
    // Holes: same start point. Texts: the same characters, font family, font
    // size, anchor, rotation, circle radius and stretch, and the same path
    // text. Free paths: the same path text, which must not be empty.
    bool isIdentical(const TKV_Path& p) const;
    // The ends match to 0.01, start with start and end with end, or crosswise.
    bool hasSameEndPoints(const TKV_Path& other) const;
    // The outlines write the same SVG path text.
    bool hasSameOutline(const TKV_Path& other) const;

    // ---- Stitching holes --------------------------------------------------------------
    //
    // A hole ("S_HOLE") is the print of one blade of a pricking iron at a point,
    // with the points where the thread enters and leaves it. rotation is in
    // degrees; rulerLen > 0 adds a measuring cross of that half length (the
    // toolbox preview); every other caller passes 0.

    // Turns the shape into a hole of the iron's blade kind at center and keeps
    // the (shared) iron. An iron with an unknown letter, or none, leaves type,
    // outline, size and thread points as they were; start point, centre,
    // thickness 1, rotation, iron and cleared line parameters are set anyway.
    void createStichPath(TPointF center, bool IsInverted, const std::shared_ptr<TPrickingIron>& APrickingIron,
                         float rotation, float rulerLen);
    // The blade builders read the iron only through their argument; the thread
    // points take the slant from FPrickingIron, so set that first.
    // Diamond and French: the outline is turned by rotation -+ the iron's angle
    // (+ when inverted).
    void setAsDiamondHole(TPointF pt, const TPrickingIron& PrickingIron, bool IsInverted, float rotation,
                          float rulerLen);
    void setAsFrenchHole(TPointF pt, const TPrickingIron& PrickingIron, bool IsInverted, float rotation,
                         float rulerLen);
    // Flat: turned by rotation alone; FStitchInversed keeps its value.
    void setAsFlatHole(TPointF pt, const TPrickingIron& PrickingIron, float rotation, float rulerLen);
    // Round: a circle of the iron's width as diameter, never turned.
    void setAsRoundHole(TPointF pt, const TPrickingIron& PrickingIron, float rotation, float rulerLen);
    // FStitchIn and FStitchOut from the blade letter, size, rotation, centre,
    // inversion and the iron's slant (none without an iron).
    void calcStitchInOutPos();

    // ---- Shape record ------------------------------------------------------------------

    // The shape's JSON record: every scalar a JSON string, points two-number
    // arrays, keys in the fixed order with the conditional ones left out. The
    // centre is the stored field, not a fresh computation.
    TJson toJson() const;
    // Whether both shapes are equal in the fields aFields names, told from the
    // values themselves (numbers bit for bit: -0 and 0 differ) without making
    // any text: cheap enough to walk a whole document after a command. The one
    // comparison of shapes, kept in step with toJson key by key and with
    // createCopy field by field.
    bool sameAs(const TKV_Path& other, TShapeFields aFields) const;
    // Whether toJson would write the same record for both shapes.
    bool sameRecordAs(const TKV_Path& other) const { return sameAs(other, TShapeFields::Record); }
    // Fills this shape (fresh from the constructor with palette index and id
    // -1) from a record; pr is the iron the caller found for the record's "pr",
    // which is not read here. Raises EJsonReadError, naming the key, at the
    // first required key that is missing or any value that cannot be
    // converted; what was read before stays. The outline is taken from the
    // path text as it stands, not rebuilt from the parameters.
    void loadJson(const TJson& jo, std::shared_ptr<TPrickingIron> pr);

    // Inspection of the caches, for diagnostics and tests.
    bool isBoundaryCalculated() const { return FIsBoundaryCalculated; }
    const TPointFArray& controlPointsCache() const { return FControlPointsCache; }

private:
    static bool sameFieldValue(float a, float b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    }
    static bool sameFieldValue(TPointF a, TPointF b) { return sameFieldValue(a.X, b.X) && sameFieldValue(a.Y, b.Y); }
    static bool sameFieldValue(const QString& a, const QString& b) { return a.size() == b.size() && a == b; }
    static bool sameFieldValue(const TPathData& a, const TPathData& b);
    template <class T>
    static bool sameFieldValue(const T& a, const T& b) { return a == b; }

    // createCopy's constructor: the copy keeps the source's GUID, so generating
    // a fresh one first would be wasted work on every copy.
    TKV_Path(int APalletIdx, TAlphaColor AColor, float AThickness, TStrokeDash ADash, int ID, const TGUID& AGUID);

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

// Foot of the perpendicular from point on the infinite line through line's
// FStartPt and FEndPt: distance from the line, the foot, and the unit normal
// from point toward the foot. True when the foot lies on line's outline
// (isOnPath with 0.1). A line whose ends coincide is a point: foot = that
// point, distance and normal toward it, result false.
bool calcPerpendicularFoot(TPointF point, const TKV_Path& line, TPointF& normal, float& distance, TPointF& foot);

// ---- JSON forms of points, colours and dash styles -------------------------------
//
// alphaColorToHex (eight upper-case hexadecimal digits AARRGGBB, no "#") comes
// with platform/TAlphaColorText.h.

// [x, y], each the single widened to double (written with 17 digits).
TJson pointFToJson(TPointF p);
// Elements 0 and 1 as x and y (JSON numbers or numeric text); further
// elements are ignored. Anything but an array of at least two convertible
// elements raises EJsonReadError; what names the value in the message.
TPointF jsonToPointF(const TJson& value, std::string_view what = "point");
// The value's text read as colour text (names with or without "cla", any
// case; "#", "$", "x" hexadecimal; decimal); anything else raises.
TAlphaColor jsonToAlphaColor(const TJson& value, std::string_view what = "colour");
// "Solid", "Dash", "Dot", "DashDot", "DashDotDot", "Custom".
std::string strokeDashToStr(TStrokeDash dash);
// The style whose name matches the text in any letter case; none for any other text.
std::optional<TStrokeDash> strToStrokeDash(std::string_view text);

// Drops every leading move to the origin (0, 0) that another move follows;
// any other path stays untouched.
void cleanPathData(TPathData& path);
// Flattens the path in place at the tolerance (below 0.05 acts as 0.05), then cleanPathData.
void flattenAndClean(TPathData& path, float flatness);
