// Outlines of shapes: a list of points tagged move, line, cubic curve or close,
// with the builders the shapes use (ellipse, arc), the transforms, the flattening
// rule every length and hit test of the program is measured with, and the SVG
// path text the project file stores. QPainterPath appears only for painting; its
// own flattening differs from ours and is never used for geometry.
#pragma once

#include "platform/TPointF.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QPainterPath;

enum class TPathPointKind : std::uint8_t { MoveTo, LineTo, CurveTo, Close };

struct TPathPoint {
    TPathPointKind Kind = TPathPointKind::MoveTo;
    TPointF Point;
};

// A 2-D affine matrix in the row-vector convention:
// (x, y) -> (x·M11 + y·M21 + DX, x·M12 + y·M22 + DY), formed in double precision.
struct TPathMatrix {
    double M11 = 1.0, M12 = 0.0;
    double M21 = 0.0, M22 = 1.0;
    double DX = 0.0, DY = 0.0;

    static TPathMatrix identity() { return {}; }
    // (x, y) -> (x·cos a − y·sin a, x·sin a + y·cos a): positive angles turn
    // clockwise on the screen, y growing downwards.
    static TPathMatrix rotation(double angleRadians);
    static TPathMatrix scaling(double sx, double sy);
    static TPathMatrix translation(double dx, double dy);

    // This matrix first, then `next`.
    TPathMatrix then(const TPathMatrix& next) const;
    // The mapped point, rounded to single precision.
    TPointF map(TPointF p) const;
};

class TPathData {
public:
    // Handle factor of a quarter ellipse made of one cubic.
    static constexpr double kEllipseHandleFactor = 0.5522847498;
    // Flattening never works finer than this.
    static constexpr double kMinFlattenTolerance = 0.05;
    // Guard against absurd coordinates: no cubic flattens into more lines than this.
    static constexpr int kMaxLinesPerCurve = 65536;

    TPathData() = default;
    // A copy takes the content stamp of its original.
    TPathData(const TPathData& other);
    TPathData& operator=(const TPathData& other);
    // A moved-from path is empty and usable.
    TPathData(TPathData&& other) noexcept;
    TPathData& operator=(TPathData&& other) noexcept;
    // A path holding exactly these tagged points, as a reader of stored paths
    // or a test needs them; nothing is checked or completed.
    explicit TPathData(std::vector<TPathPoint> points) : FPoints(std::move(points)) {}

    // --- building -------------------------------------------------------------
    void clear();
    void moveTo(TPointF p);
    void lineTo(TPointF p);
    // One cubic from the current point: three CurveTo points (cp1, cp2, end).
    void curveTo(TPointF cp1, TPointF cp2, TPointF end);
    // Appends a Close whose point records the figure's start (the last move;
    // (0, 0) when there is none). The next line or curve starts at that point.
    void closePath();
    // A move to (Left, cy), then four cubics through (cx, Top), (Right, cy),
    // (cx, Bottom) back to (Left, cy); handles on the box edges at
    // kEllipseHandleFactor times the half axes. No close.
    void addEllipse(const TRectF& box);
    // Elliptic arc about `center` with radii (radius.X, radius.Y), angles in
    // degrees from +x towards +y. The start is reduced by whole turns, the sweep
    // limited to ±360, and nothing is added for a sweep below 1e-10 radians (or a
    // non-finite angle). Cubics of 90 degrees; the last piece takes the rest once
    // that is at most 90 degrees plus 0.01 radian. The first point is a move when
    // the path is empty, otherwise a line.
    void addArc(TPointF center, TPointF radius, double startAngleDeg, double sweepAngleDeg);
    // Appends every point of `other` as it stands.
    void addPath(const TPathData& other);

    // --- reading --------------------------------------------------------------
    bool isEmpty() const { return FPoints.empty(); }
    int count() const { return static_cast<int>(FPoints.size()); }
    // Bounds-checked (std::out_of_range).
    TPathPointKind kind(int i) const { return FPoints.at(static_cast<std::size_t>(i)).Kind; }
    TPointF point(int i) const { return FPoints.at(static_cast<std::size_t>(i)).Point; }
    // Replaces a point's coordinates; its kind stays.
    void setPoint(int i, TPointF p) {
        FPoints.at(static_cast<std::size_t>(i)).Point = p;
        changed();
    }
    const std::vector<TPathPoint>& points() const { return FPoints; }
    // The last entry's point, whatever its kind; (0, 0) for an empty path.
    TPointF lastPoint() const;
    // Where the next line or curve starts: the last point, or after a close the
    // figure's start (its move); (0, 0) for an empty path.
    TPointF currentPoint() const;
    // Box of every move, line and curve point, handles included, closes skipped:
    // cheap, may be larger than the curves. (0, 0, 0, 0) for an empty path.
    TRectF pointBounds() const;
    // Same kinds and bitwise-equal coordinates.
    bool identicalTo(const TPathData& other) const;
    // A number that stands for the points as they are now: two paths with
    // the same stamp hold the same points (a copy takes its original's stamp;
    // any change makes the next call hand out a new one), so comparing
    // stamps settles most comparisons of stored copies without reading points.
    // Paths with different stamps may still be the same.
    // Cost: O(1); safe to call from several threads.
    std::uint64_t contentStamp() const;
    // Gives other this path's stamp; only for paths found identical.
    void shareStampWith(const TPathData& other) const { other.FStamp.store(contentStamp(), std::memory_order_relaxed); }

    // --- transforms -----------------------------------------------------------
    // Shifts every point, closes included (their recorded figure start stays right).
    void translate(float dx, float dy);
    // Maps every move, line and curve point; close points keep their coordinates.
    void applyMatrix(const TPathMatrix& m);
    void rotate(double angleRadians) { applyMatrix(TPathMatrix::rotation(angleRadians)); }
    void scale(double sx, double sy) { applyMatrix(TPathMatrix::scaling(sx, sy)); }

    // --- flattening -----------------------------------------------------------
    // In place: moves, lines and closes stay; a cubic P0..P3 is measured by the
    // polyline through its points at t = 0, 1/6, 2/6, 3/6, 4/6 and 1 (length L),
    // n = L / f rounded half to even (f = tolerance, at least 0.05). n >= 3: a
    // line to P0 itself, lines to the points at t = k/(n−1), k = 1 … n−2, a line
    // to P3; otherwise one line to P3.
    // Cost: O(p + L/f): one pass over the points and one line per f of each curve's
    // measured length L (at most kMaxLinesPerCurve a curve); at once when no curve is left.
    void flatten(float tolerance);
    // The same on a copy; this path stays as it is.
    // Cost: a copy of the path, then as flatten.
    TPathData flattened(float tolerance) const;

    // --- SVG path text ----------------------------------------------------------
    // "M x,y ", "L x,y ", "C x1,y1 x2,y2 x3,y3 ", "Z ", coordinates in the 15-digit
    // form: a closed triangle gives "M0,0 L10,0 L10,10 Z ".
    std::string toSvgText() const;
    // Reads the full SVG path syntax (M L H V C S Q T A Z, absolute and relative,
    // implicit repeats); quadratic curves and elliptic arcs become cubics. Text
    // that is malformed or truncated, does not start with a move, or holds a
    // non-finite coordinate is refused: the result is false, `error` (when given)
    // says why, and this path is left unchanged. Empty text gives an empty path.
    bool fromSvgText(std::string_view text, std::string* error = nullptr);

    // --- painting boundary ------------------------------------------------------
    QPainterPath toQPainterPath() const;
    // Qt keeps no close element; with `closeReturningFigures` a figure whose last
    // point equals its move point gets a Close after it (glyph outlines).
    static TPathData fromQPainterPath(const QPainterPath& path, bool closeReturningFigures);

private:
    TPointF figureStart() const;
    // Every change of the points forgets the stamp.
    void changed() { FStamp.store(0, std::memory_order_relaxed); }

    std::vector<TPathPoint> FPoints;
    // Index of the last MoveTo, −1 when there is none: indices survive transforms.
    int FFigureStartIndex = -1;
    // 0 until asked for after the last change.
    mutable std::atomic<std::uint64_t> FStamp{0};
};
