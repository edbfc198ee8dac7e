/*
 * Collects drawing entities as DXF group pairs, a code line followed by a value line, and
 * assembles them into a Release 14 file. The Add calls take drawing coordinates with Y down, turn
 * them Y up, settle the line type and append to FEntities. On the way they gather the layer and
 * line type names in use, because the tables stand before the entities in the file and can only be
 * written once every entity is known. fileText joins header, tables and entities. Elliptical arcs
 * take two steps: arcGeometry reduces them to DXF terms, and that result is either written or
 * turned back into a path.
 */
#include "io/uDXFR14Writer.h"
#include "platform/SafeFileWrite.h"

#include "platform/NumberText.h"


#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

// Stands both for a solid stroke and for the line type of every layer in the layer table.
constexpr const char* kContinuous = "CONTINUOUS";
// Two arc angles this close (degrees) are one even when the caller allows no tolerance.
constexpr double kSameAngleDeg = 1e-9;

// Must be applied exactly once to each point. Most entity writers below expect flipped points,
// while writePathEntities flips its own.
TPointF flipY(TPointF p) { return {p.X, -p.Y}; }

} // namespace

// In DXF, $INSUNITS 4 declares millimetres and $MEASUREMENT 1 the metric system. Each variable is
// a group 9 name followed by its group 70 value.
QStringList dxfUnitsHeaderLines() {
    return {"9", "$INSUNITS", "70", "4", "9", "$MEASUREMENT", "70", "1"};
}

TDXFR14Writer::TDXFR14Writer() { Clear(); }

// Layer 0 and CONTINUOUS go back in at once, so even a file without entities lists them. Empty
// layer names fall back to the first, and the layer table refers to the second.
void TDXFR14Writer::Clear() {
    FEntities.clear();
    FLayers.clear();
    FLinetypes.clear();
    FLTypeDef.clear();
    registerLayer(QStringLiteral("0"));
    registerLinetype(QString::fromLatin1(kContinuous), {});
}

// ---------------------------------------------------------------- numbers

std::string TDXFR14Writer::formatNumber(double value) {
    // Zero (negative zero too) and the non-finite values read the same in the
    // general form; so does the exponent form, which starts lower here only.
    if (value == 0.0 || !std::isfinite(value)) return numtext::formatGeneral(value, 15);
    char buf[64];
    // Fourteen decimals after the leading digit make 15 significant digits. Taking the exponent
    // from this rounded text gets values right that round up to the next power of ten.
    auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string_view text(buf, sci.ptr - buf);
    const int exponent = std::stoi(std::string(text.substr(text.find('e') + 1)));
    if (exponent < -5 || exponent >= 15) return numtext::formatGeneral(value, 15);

    // Fixed notation with exactly 15 significant digits, then trimmed.
    char fixed[64];
    // The exponent is between -5 and 14 here, so the decimal count lies between 19 and 0. For 12.5
    // the exponent is 1, which gives 13 decimals and, once trimmed, "12.5".
    auto res = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed, 14 - exponent);
    std::string out(fixed, res.ptr);
    // Only zeros behind a decimal point may go. A value such as 1e14 is printed without a point,
    // and trimming it would change the number.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return out;
}

// ---------------------------------------------------------------- line types and layers

QString TDXFR14Writer::linetypeNameForDash(TStrokeDash Dash) {
    // The grouping of cases must match linetypePatternForDash, since name and pattern are
    // registered as a pair. A custom dash shares the plain dash's type, so its own lengths do not
    // reach the file.
    switch (Dash) {
    case TStrokeDash::Dash:
    case TStrokeDash::Custom: return QStringLiteral("FMX_DASH");
    case TStrokeDash::Dot: return QStringLiteral("FMX_DOT");
    case TStrokeDash::DashDot: return QStringLiteral("FMX_DASHDOT");
    case TStrokeDash::DashDotDot: return QStringLiteral("FMX_DASHDOTDOT");
    case TStrokeDash::Solid: break;
    }
    return QString::fromLatin1(kContinuous);
}

// In a DXF pattern a positive length is drawn and a negative one is a gap. Dots are written as
// short strokes of 0.05. An empty pattern means an unbroken line.
std::vector<double> TDXFR14Writer::linetypePatternForDash(TStrokeDash Dash) {
    switch (Dash) {
    case TStrokeDash::Dash:
    case TStrokeDash::Custom: return {0.5, -0.25};
    case TStrokeDash::Dot: return {0.05, -0.25};
    case TStrokeDash::DashDot: return {0.5, -0.2, 0.05, -0.2};
    case TStrokeDash::DashDotDot: return {0.5, -0.2, 0.05, -0.2, 0.05, -0.2};
    case TStrokeDash::Solid: break;
    }
    return {};
}

void TDXFR14Writer::addSorted(QStringList& list, const QString& text) {
    // Ascending, letter case ignored; a name already present (in any case) is kept once.
    auto pos = std::lower_bound(list.begin(), list.end(), text, [](const QString& a, const QString& b) {
        // The search must order names exactly as the equality test below compares them, or a name
        // differing only in case could be inserted twice.
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    // lower_bound stops at the first name that is not smaller, so a duplicate can only be there.
    // After "Walls", a later "WALLS" adds nothing and the first spelling stays in the table.
    if (pos != list.end() && QString::compare(*pos, text, Qt::CaseInsensitive) == 0) return;
    list.insert(pos, text);
}

// Used both for the layer table and for the entities' group 8, so an entity given no layer refers
// to a name that is listed.
QString TDXFR14Writer::layerText(const QString& Layer) const {
    return Layer.isEmpty() ? QStringLiteral("0") : Layer;
}

void TDXFR14Writer::registerLayer(const QString& Layer) { addSorted(FLayers, layerText(Layer)); }

// Upper case makes the list entry and the map key the same text, which writeLtypeTable relies on
// when it looks up the pattern by name.
void TDXFR14Writer::registerLinetype(const QString& Name, const std::vector<double>& Pattern) {
    const QString upper = Name.toUpper();
    addSorted(FLinetypes, upper);
    // The first pattern registered for a name stays. That lets writeColorAndLinetype register a
    // name again with an empty pattern without wiping the dash pattern.
    FLTypeDef.try_emplace(upper, Pattern);
}

void TDXFR14Writer::registerLinetypeName(const QString& Name) { registerLinetype(Name, {}); }

// Registers the type together with its pattern, so it has to run before the entity is written: the
// writing step knows only the name.
QString TDXFR14Writer::linetypeForDash(TStrokeDash Dash) {
    const QString name = linetypeNameForDash(Dash);
    registerLinetype(name, linetypePatternForDash(Dash));
    return name;
}

TDXFR14Writer::TLineStyle TDXFR14Writer::styleForDash(TStrokeDash Dash) { return {true, linetypeForDash(Dash)}; }

// Registers nothing itself; the name enters the table when an entity using it is written.
TDXFR14Writer::TLineStyle TDXFR14Writer::styleForName(const QString& LineTypeName) const {
    return {true, LineTypeName.toUpper()};
}

// ---------------------------------------------------------------- groups

void TDXFR14Writer::writeGroup(int code, const QString& text) {
    // Readers take the lines strictly in pairs, so a value must never contain a line break.
    FEntities.append(QString::number(code));
    FEntities.append(text);
}

void TDXFR14Writer::writeGroupFloat(int code, double value) {
    writeGroup(code, QString::fromStdString(formatNumber(value)));
}

void TDXFR14Writer::writeColorAndLinetype(int ColorACI, const TLineStyle& Style) {
    // Colour 256 means "by layer" in DXF, which is also what a missing group 62 means, so it is
    // left out.
    if (ColorACI != 256) writeGroup(62, QString::number(ColorACI));
    // Without a name group 6 is omitted, and the entity takes its layer's line type.
    if (Style.HasName && !Style.Name.isEmpty()) {
        writeGroup(6, Style.Name);
        // Every type an entity names must appear in the LTYPE table.
        registerLinetypeName(Style.Name);
    }
}

// Expects the caller to have written group 0 with the entity type. The entity's own groups follow
// the subclass marker that ends this head.
void TDXFR14Writer::writeEntityHead(const QString& Layer, int ColorACI, const TLineStyle& Style,
                                    const char* subclass) {
    // Release 14 readers parse the entity data by subclass; without the
    // markers the ellipse and spline groups cannot be told apart.
    writeGroup(100, QStringLiteral("AcDbEntity"));
    writeGroup(8, layerText(Layer));
    writeColorAndLinetype(ColorACI, Style);
    writeGroup(100, QString::fromLatin1(subclass));
}

// The normal (0, 0, 1) places the entity in the ordinary XY plane.
void TDXFR14Writer::writeExtrusion() {
    writeGroupFloat(210, 0);
    writeGroupFloat(220, 0);
    writeGroupFloat(230, 1);
}

// ---------------------------------------------------------------- angles

double TDXFR14Writer::normalizeAngle(double a) {
    // Brings any finite angle into 0 to below 360: -90 becomes 270 and 725 becomes 5.
    double r = a - std::floor(a / 360.0) * 360.0;
    if (r < 0) r += 360.0;
    // Rounding can land exactly on 360 for tiny negative inputs.
    if (r >= 360.0) r -= 360.0;
    return r;
}

// The shorter way round between two angles already normalised to 0 to below 360. For 350 and 10
// the plain difference 340 becomes 20.
double TDXFR14Writer::angleDistance(double p, double q) {
    double d = std::fabs(p - q);
    if (d > 180.0) d = 360.0 - d;
    return d;
}

// With flipped points the result runs counter-clockwise from the X axis, as DXF angles do. A point
// lying on the centre gives 0.
double TDXFR14Writer::angleOfPoint(TPointF Center, TPointF P) {
    const double rad = std::atan2(double(P.Y) - Center.Y, double(P.X) - Center.X);
    return normalizeAngle(rad * 180.0 / std::numbers::pi);
}

// The counter-clockwise run from a1 to a2, so 350 to 10 gives 20 and equal angles give 0.
double TDXFR14Writer::sweepBetween(double a1, double a2) { return normalizeAngle(a2 - a1); }

// ---------------------------------------------------------------- entities (points already flipped)

void TDXFR14Writer::writeLineEntity(TPointF P1, TPointF P2, const QString& Layer, int ColorACI,
                                    const TLineStyle& Style) {
    writeGroup(0, QStringLiteral("LINE"));
    writeEntityHead(Layer, ColorACI, Style, "AcDbLine");
    writeGroupFloat(10, P1.X);
    writeGroupFloat(20, P1.Y);
    writeGroupFloat(30, 0);
    writeGroupFloat(11, P2.X);
    writeGroupFloat(21, P2.Y);
    writeGroupFloat(31, 0);
    writeExtrusion();
}

void TDXFR14Writer::writeCircleEntity(TPointF Center, double Radius, const QString& Layer, int ColorACI,
                                      const TLineStyle& Style) {
    writeGroup(0, QStringLiteral("CIRCLE"));
    writeEntityHead(Layer, ColorACI, Style, "AcDbCircle");
    writeGroupFloat(10, Center.X);
    writeGroupFloat(20, Center.Y);
    writeGroupFloat(30, 0);
    writeGroupFloat(40, Radius);
    writeExtrusion();
}

void TDXFR14Writer::writeEllipseEntity(TPointF Center, double Rx, double Ry, double RotationDeg,
                                       const QString& Layer, int ColorACI, const TLineStyle& Style) {
    // Returning before registerLayer keeps a dropped ellipse from adding its layer to the table.
    if (Rx == 0.0) return;
    registerLayer(Layer);
    // The rotation turns the other way once Y points up.
    const double a = RotationDeg * (-std::numbers::pi / 180.0);
    // DXF wants the major axis in groups 11/21 and a ratio of at most 1; when
    // the vertical radius is the larger one, its axis (a quarter turn on from
    // the horizontal one) becomes the major axis. Negative radii describe the
    // same ellipse as their absolute values.
    double major = std::fabs(Rx);
    double minor = std::fabs(Ry);
    double axisAngle = a;
    // With radii 10 and 20 and no rotation, the major radius becomes 20 and its axis points along
    // (0, 20), with a ratio of 0.5.
    if (minor > major) {
        std::swap(major, minor);
        axisAngle = a + std::numbers::pi / 2.0;
    }
    // The major axis is passed as a vector from the centre, not as a point on the drawing. The
    // parameter range from 0 to two pi closes the curve.
    writeEllipseGroups(Center.X, Center.Y, major * std::cos(axisAngle), major * std::sin(axisAngle), minor / major, 0,
                       2.0 * std::numbers::pi, Layer, ColorACI, Style);
}

void TDXFR14Writer::writeSplineEntity(TPointF P0, TPointF P1, TPointF P2, TPointF P3, const QString& Layer,
                                      int ColorACI, const TLineStyle& Style) {
    writeGroup(0, QStringLiteral("SPLINE"));
    writeEntityHead(Layer, ColorACI, Style, "AcDbSpline");
    writeGroup(70, QStringLiteral("8"));  // planar
    writeGroup(71, QStringLiteral("3"));  // cubic
    // The counts announced here must match the groups written below. A cubic with four control
    // points needs 4 + 3 + 1 = 8 knots.
    writeGroup(72, QStringLiteral("8"));  // knots
    writeGroup(73, QStringLiteral("4"));  // control points
    writeGroup(74, QStringLiteral("0"));  // fit points
    // Clamped knots over four control points: exactly the Bezier curve.
    for (double knot : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}) writeGroupFloat(40, knot);
    for (TPointF p : {P0, P1, P2, P3}) {
        writeGroupFloat(10, p.X);
        writeGroupFloat(20, p.Y);
        writeGroupFloat(30, 0);
    }
    writeExtrusion();
}

void TDXFR14Writer::writeArcEntity(TPointF Center, TPointF PtA, TPointF PtB, double AbsSweepDeg,
                                   const QString& Layer, int ColorACI, const TLineStyle& Style, double AngleTolDeg) {
    // A and B may lie at slightly different distances from the centre, and their mean is used: 10
    // and 10.02 give 10.01. If one of them sits on the centre it takes over the other's distance,
    // and if both do there is no arc to write.
    float r1 = (PtA - Center).length();
    float r2 = (PtB - Center).length();
    if (r1 <= 0.0f && r2 <= 0.0f) return;
    if (r1 <= 0.0f) r1 = r2;
    if (r2 <= 0.0f) r2 = r1;
    const double radius = (double(r1) + double(r2)) / 2.0;

    const double a1 = angleOfPoint(Center, PtA);
    const double a2 = angleOfPoint(Center, PtB);
    const double wanted = std::fabs(AbsSweepDeg);
    if (!std::isfinite(wanted) || wanted == 0.0) return;
    // Whole turns drop out, so 450 becomes 90 and 360 becomes 0. With a tolerance of 0.5, ends at
    // 10 and 10.2 degrees and a sweep of 359.8 also count as a full circle, while a sweep of 0.2
    // between the same ends stays a short arc.
    const double sweep = normalizeAngle(wanted);
    // A whole turn normalises to 0, and an ARC whose two angles agree says
    // nothing about how far it runs: both are written as the full circle, so
    // a closed arc is never lost from the file.
    if (sweep == 0.0 || (sweep > 180.0 && angleDistance(a1, a2) <= std::max(AngleTolDeg, kSameAngleDeg))) {
        registerLayer(Layer);
        writeCircleEntity(Center, radius, Layer, ColorACI, Style);
        return;
    }

    // DXF arcs run counter-clockwise from group 50 to group 51: take the run
    // (A to B, or B to A) whose length matches the wanted sweep better.
    const double u = sweepBetween(a1, a2);
    // Unless the two angles agree, u and v add up to 360. For A at 0, B at 90 and a wanted sweep
    // of 270, u is 90 and v is 270.
    const double v = normalizeAngle(a1 - a2);
    const double w = angleDistance(u, sweep);
    const double t = angleDistance(v, sweep);
    double start = a1, end = a2;
    // In that example w is 180 and t is 0, so the ends are swapped and the arc runs from 90 to 0
    // through 270 degrees. When both runs fit equally well, as with a half circle, A to B is kept.
    if (!(t > w || std::fabs(w - t) <= AngleTolDeg)) std::swap(start, end);

    registerLayer(Layer);
    writeArcGroups(Center.X, Center.Y, radius, start, end, Layer, ColorACI, Style);
}

// Centre and radius belong to the AcDbCircle part of an ARC, the angles to its AcDbArc part. The
// angles are in degrees, unlike the radians that writeEllipseGroups takes.
void TDXFR14Writer::writeArcGroups(double cx, double cy, double radius, double startDeg, double endDeg,
                                   const QString& Layer, int ColorACI, const TLineStyle& Style) {
    writeGroup(0, QStringLiteral("ARC"));
    writeEntityHead(Layer, ColorACI, Style, "AcDbCircle");
    writeGroupFloat(10, cx);
    writeGroupFloat(20, cy);
    writeGroupFloat(30, 0);
    writeGroupFloat(40, radius);
    writeGroup(100, QStringLiteral("AcDbArc"));
    writeGroupFloat(50, startDeg);
    writeGroupFloat(51, endDeg);
    writeExtrusion();
}

// The major axis is relative to the centre, the ratio of minor to major may be at most 1, and
// start and end are parameters in radians. Callers have to meet all three.
void TDXFR14Writer::writeEllipseGroups(double cx, double cy, double majorX, double majorY, double ratio,
                                       double start, double end, const QString& Layer, int ColorACI,
                                       const TLineStyle& Style) {
    writeGroup(0, QStringLiteral("ELLIPSE"));
    writeEntityHead(Layer, ColorACI, Style, "AcDbEllipse");
    writeGroupFloat(10, cx);
    writeGroupFloat(20, cy);
    writeGroupFloat(30, 0);
    writeGroupFloat(11, majorX);
    writeGroupFloat(21, majorY);
    writeGroupFloat(31, 0);
    writeGroupFloat(40, ratio);
    writeGroupFloat(41, start);
    writeGroupFloat(42, end);
    writeExtrusion();
}

// Takes the centre and angles as the drawing has them, with Y down, and returns the same arc in
// DXF terms: Y up, counter-clockwise, measured from the major axis. Callers must not flip the
// centre first.
TDXFR14Writer::TArcGeometry TDXFR14Writer::arcGeometry(TPointF Center, double Rx, double Ry, double StartDeg,
                                                     double SweepDeg) {
    TArcGeometry g;
    g.CX = Center.X;
    g.CY = -double(Center.Y);
    double t0 = StartDeg, sweep = SweepDeg;
    // A NaN or infinite input marks the result Empty, which both users of the geometry treat as
    // nothing to draw.
    if (!std::isfinite(Rx) || !std::isfinite(Ry) || !std::isfinite(t0) || !std::isfinite(sweep)) {
        g.Empty = true;
        return g;
    }
    // A negative radius mirrors the parameter: the same points, run the other way.
    if (Rx < 0.0) {
        // cos(180 - t) is -cos t while the sine stays the same. A start of 30 with a sweep of 60
        // becomes 150 with a sweep of -60 and a positive radius.
        Rx = -Rx;
        t0 = 180.0 - t0;
        sweep = -sweep;
    }
    if (Ry < 0.0) {
        // Here only the sine has to change sign, which negating the parameter does.
        Ry = -Ry;
        t0 = -t0;
        sweep = -sweep;
    }
    // Ruling out zero radii here also keeps the ratio below from dividing by zero.
    if (Rx == 0.0 || Ry == 0.0 || sweep == 0.0) {
        g.Empty = true;
        return g;
    }
    // A sweep beyond one turn would only retrace the curve, so it is cut to 360.
    const double run = std::min(std::fabs(sweep), 360.0);
    g.Whole = run >= 360.0;
    // With Y up the drawing's angle t is -t: a run that grows t shrinks the
    // DXF angle, so the counter-clockwise run starts at its far end.
    double theta0 = sweep > 0.0 ? -t0 - run : -t0;
    // DXF measures an ellipse's parameter from its major axis; with the
    // vertical radius the larger one that axis lies a quarter turn on.
    const bool upright = Ry > Rx;
    const double major = upright ? Ry : Rx;
    const double minor = upright ? Rx : Ry;
    // The axis lies along x or y only, since this form has no rotation of its own.
    g.MajorX = upright ? 0.0 : major;
    g.MajorY = upright ? major : 0.0;
    g.Ratio = minor / major;
    // With radii 5 and 10, start 0 and sweep 90, theta0 goes from -90 to -180. The run then starts
    // at 180 degrees, the bottom of the ellipse, and ends at 270, its right side.
    if (upright) theta0 -= 90.0;
    const double k = std::numbers::pi / 180.0;
    // A whole turn keeps its start too: the same closed curve, drawn from where the shape's starts.
    g.Start = normalizeAngle(theta0) * k;
    // End is deliberately not normalised: it may pass two pi, but it stays above Start, and the
    // difference is the length of the run.
    g.End = g.Start + run * k;
    return g;
}

// Rebuilds the curve that writeArcGeometry would write, back in drawing coordinates with Y down.
// An empty geometry gives an empty path.
TPathData TDXFR14Writer::arcGeometryPath(const TArcGeometry& g) {
    TPathData path;
    if (g.Empty) return path;
    const double k = 180.0 / std::numbers::pi;
    // The arc is first built on a unit circle in parameter space, because an ellipse parameter is
    // an angle only there. addArc is given a start and a sweep in degrees.
    path.addArc(TPointF(0.0f, 0.0f), TPointF(1.0f, 1.0f), g.Start * k, (g.End - g.Start) * k);
    // The unit circle onto the ellipse: cos u along the major axis, sin u
    // along the minor one (a quarter turn counter-clockwise), then Y down again.
    TPathMatrix m;
    m.M11 = g.MajorX;
    m.M12 = g.MajorY;
    // The minor axis is the major one turned by 90 degrees and shortened by the ratio: (0, 10)
    // with ratio 0.5 gives (-5, 0).
    m.M21 = -g.MajorY * g.Ratio;
    m.M22 = g.MajorX * g.Ratio;
    m.DX = g.CX;
    m.DY = g.CY;
    // The flip has to come after the ellipse matrix, because CX, CY and the axes are in Y-up
    // coordinates.
    path.applyMatrix(m.then(TPathMatrix::scaling(1.0, -1.0)));
    return path;
}

void TDXFR14Writer::writeArcGeometry(const TArcGeometry& g, const QString& Layer, int ColorACI,
                                     const TLineStyle& Style) {
    if (g.Empty) return;
    registerLayer(Layer);
    const TPointF centre(float(g.CX), float(g.CY));
    const double major = std::hypot(g.MajorX, g.MajorY);
    // Equal radii divide to exactly 1, so the exact comparison finds circles, which are written as
    // the simpler CIRCLE or ARC.
    if (g.Ratio == 1.0) {
        if (g.Whole) {
            writeCircleEntity(centre, major, Layer, ColorACI, Style);
            return;
        }
        // The geometry holds radians, but an ARC wants degrees. An End past a full turn is brought
        // back, so 450 is written as 90.
        const double k = 180.0 / std::numbers::pi;
        // The major axis of a circle lies along x, so parameter and angle agree.
        writeArcGroups(g.CX, g.CY, major, normalizeAngle(g.Start * k), normalizeAngle(g.End * k), Layer, ColorACI,
                       Style);
        return;
    }
    writeEllipseGroups(g.CX, g.CY, g.MajorX, g.MajorY, g.Ratio, g.Start, g.End, Layer, ColorACI, Style);
}

// The geometry is already Y up, so nothing is flipped here.
void TDXFR14Writer::AddArcGeometry(const TArcGeometry& g, const QString& Layer, int ColorACI, TStrokeDash Dash) {
    const TLineStyle style = styleForDash(Dash);
    writeArcGeometry(g, Layer, ColorACI, style);
}

// Takes the path's points as drawn and flips each one itself, so callers pass them unflipped. Each
// segment becomes an entity of its own.
void TDXFR14Writer::writePathEntities(const TPathData* Path, const QString& Layer, int ColorACI,
                                      const TLineStyle& Style) {
    if (!Path) return;
    registerLayer(Layer);
    const std::vector<TPathPoint>& points = Path->points();
    // The running pen position and the start of the current subpath, which Close returns to.
    TPointF current, start;
    for (size_t i = 0; i < points.size(); ++i) {
        const TPointF p = flipY(points[i].Point);
        switch (points[i].Kind) {
        case TPathPointKind::MoveTo:
            current = start = p;
            break;
        case TPathPointKind::LineTo:
            writeLineEntity(current, p, Layer, ColorACI, Style);
            current = p;
            break;
        case TPathPointKind::CurveTo: {
            // A cubic needs both handles and its end; a truncated one ends the walk.
            if (i + 2 >= points.size()) return;
            // A curve takes three successive points: this one and the next are its handles, the
            // third is its end.
            const TPointF end = flipY(points[i + 2].Point);
            writeSplineEntity(current, p, flipY(points[i + 1].Point), end, Layer, ColorACI, Style);
            current = end;
            // Steps over the second handle and the end; the loop's own increment steps over the
            // first handle.
            i += 2;
            break;
        }
        case TPathPointKind::Close:
            // The closing line is written only when there is a gap, so a path that already ends at
            // its start gets no zero-length line.
            if (std::fabs(double(current.X) - start.X) > 1e-6 || std::fabs(double(current.Y) - start.Y) > 1e-6)
                writeLineEntity(current, start, Layer, ColorACI, Style);
            // A segment that follows Close without a MoveTo starts from here.
            current = start;
            break;
        }
    }
}

// ---------------------------------------------------------------- public add operations

void TDXFR14Writer::AddLine(TPointF P1, TPointF P2, const QString& Layer, int ColorACI) {
    // Of the three overloads this one names no line type, so the line follows its layer.
    P1 = flipY(P1);
    P2 = flipY(P2);
    registerLayer(Layer);
    writeLineEntity(P1, P2, Layer, ColorACI, styleNone());
}

void TDXFR14Writer::AddLine(TPointF P1, TPointF P2, const QString& Layer, int ColorACI, TStrokeDash Dash) {
    P1 = flipY(P1);
    P2 = flipY(P2);
    // Resolved first, so that the dash pattern is on record before the entity registers the bare
    // name.
    const TLineStyle style = styleForDash(Dash);
    registerLayer(Layer);
    writeLineEntity(P1, P2, Layer, ColorACI, style);
}

void TDXFR14Writer::AddLine(TPointF P1, TPointF P2, const QString& Layer, int ColorACI,
                            const QString& LineTypeName) {
    P1 = flipY(P1);
    P2 = flipY(P2);
    registerLayer(Layer);
    writeLineEntity(P1, P2, Layer, ColorACI, styleForName(LineTypeName));
}

void TDXFR14Writer::AddCircle(TPointF Center, double Radius, const QString& Layer, int ColorACI) {
    Center = flipY(Center);
    registerLayer(Layer);
    writeCircleEntity(Center, Radius, Layer, ColorACI, styleNone());
}

void TDXFR14Writer::AddCircle(TPointF Center, double Radius, const QString& Layer, int ColorACI, TStrokeDash Dash) {
    Center = flipY(Center);
    const TLineStyle style = styleForDash(Dash);
    registerLayer(Layer);
    writeCircleEntity(Center, Radius, Layer, ColorACI, style);
}

void TDXFR14Writer::AddCircle(TPointF Center, double Radius, const QString& Layer, int ColorACI,
                              const QString& LineTypeName) {
    Center = flipY(Center);
    registerLayer(Layer);
    writeCircleEntity(Center, Radius, Layer, ColorACI, styleForName(LineTypeName));
}

void TDXFR14Writer::AddEllipse(TPointF Center, double Rx, double Ry, double RotationDeg, const QString& Layer,
                               int ColorACI) {
    // Neither the layer nor the rotation is handled here: writeEllipseEntity registers the layer
    // after its zero check and reverses the rotation itself.
    writeEllipseEntity(flipY(Center), Rx, Ry, RotationDeg, Layer, ColorACI, styleNone());
}

void TDXFR14Writer::AddEllipse(TPointF Center, double Rx, double Ry, double RotationDeg, const QString& Layer,
                               int ColorACI, TStrokeDash Dash) {
    Center = flipY(Center);
    // The dash's line type is listed even when the ellipse itself is dropped.
    const TLineStyle style = styleForDash(Dash);
    writeEllipseEntity(Center, Rx, Ry, RotationDeg, Layer, ColorACI, style);
}

void TDXFR14Writer::AddEllipse(TPointF Center, double Rx, double Ry, double RotationDeg, const QString& Layer,
                               int ColorACI, const QString& LineTypeName) {
    writeEllipseEntity(flipY(Center), Rx, Ry, RotationDeg, Layer, ColorACI, styleForName(LineTypeName));
}

void TDXFR14Writer::AddBezierSpline(TPointF P0, TPointF P1, TPointF P2, TPointF P3, const QString& Layer,
                                    int ColorACI) {
    registerLayer(Layer);
    writeSplineEntity(flipY(P0), flipY(P1), flipY(P2), flipY(P3), Layer, ColorACI, styleNone());
}

void TDXFR14Writer::AddBezierSpline(TPointF P0, TPointF P1, TPointF P2, TPointF P3, const QString& Layer,
                                    int ColorACI, TStrokeDash Dash) {
    const TLineStyle style = styleForDash(Dash);
    registerLayer(Layer);
    writeSplineEntity(flipY(P0), flipY(P1), flipY(P2), flipY(P3), Layer, ColorACI, style);
}

void TDXFR14Writer::AddBezierSpline(TPointF P0, TPointF P1, TPointF P2, TPointF P3, const QString& Layer,
                                    int ColorACI, const QString& LineTypeName) {
    registerLayer(Layer);
    writeSplineEntity(flipY(P0), flipY(P1), flipY(P2), flipY(P3), Layer, ColorACI, styleForName(LineTypeName));
}

void TDXFR14Writer::AddArcCenterTwoPointsAbsSweep(TPointF Center, TPointF PtA, TPointF PtB, double AbsSweepDeg,
                                                  const QString& Layer, int ColorACI, const QString& LineTypeName,
                                                  double AngleTolDeg, double /*RadiusTol*/) {
    // The layer is registered inside writeArcEntity, once it is certain that an entity will be
    // written.
    writeArcEntity(flipY(Center), flipY(PtA), flipY(PtB), AbsSweepDeg, Layer, ColorACI, styleForName(LineTypeName),
                   AngleTolDeg);
}

void TDXFR14Writer::AddArcCenterTwoPointsAbsSweep(TPointF Center, TPointF PtA, TPointF PtB, double AbsSweepDeg,
                                                  const QString& Layer, int ColorACI, TStrokeDash Dash,
                                                  double AngleTolDeg, double /*RadiusTol*/) {
    Center = flipY(Center);
    PtA = flipY(PtA);
    PtB = flipY(PtB);
    const TLineStyle style = styleForDash(Dash);
    writeArcEntity(Center, PtA, PtB, AbsSweepDeg, Layer, ColorACI, style, AngleTolDeg);
}

void TDXFR14Writer::AddPathData(const TPathData* Path, const QString& Layer, int ColorACI) {
    writePathEntities(Path, Layer, ColorACI, styleNone());
}

void TDXFR14Writer::AddPathData(const TPathData* Path, const QString& Layer, int ColorACI, TStrokeDash Dash) {
    const TLineStyle style = styleForDash(Dash);
    writePathEntities(Path, Layer, ColorACI, style);
}

void TDXFR14Writer::AddPathData(const TPathData* Path, const QString& Layer, int ColorACI,
                                const QString& LineTypeName) {
    writePathEntities(Path, Layer, ColorACI, styleForName(LineTypeName));
}

// ---------------------------------------------------------------- file

void TDXFR14Writer::writeLtypeTable(QStringList& out, const QStringList& linetypes,
                                    const std::map<QString, std::vector<double>>& patterns) {
    auto group = [&out](int code, const QString& value) { out << QString::number(code) << value; };
    auto number = [](double v) { return QString::fromStdString(formatNumber(v)); };
    group(0, QStringLiteral("TABLE"));
    group(2, QStringLiteral("LTYPE"));
    group(70, QString::number(linetypes.size()));
    for (const QString& name : linetypes) {
        // A name registered without a pattern gets no dash elements and a total length of 0.
        const auto it = patterns.find(name);
        const std::vector<double> pattern = it != patterns.end() ? it->second : std::vector<double>{};
        double total = 0;
        // The total counts gaps as well as strokes, hence the absolute values: 0.5 and -0.25 make
        // 0.75.
        for (double v : pattern) total += std::fabs(v);
        group(0, QStringLiteral("LTYPE"));
        group(2, name);
        group(70, QStringLiteral("0"));
        group(3, QStringLiteral("FMX dash"));
        // 65 is the character code of A, the one alignment DXF defines for line types.
        group(72, QStringLiteral("65"));
        group(73, QString::number(pattern.size()));
        group(40, number(total));
        for (double v : pattern) group(49, number(v));
    }
    group(0, QStringLiteral("ENDTAB"));
}

void TDXFR14Writer::writeLayerTable(QStringList& out, const QStringList& layers) {
    auto group = [&out](int code, const QString& value) { out << QString::number(code) << value; };
    group(0, QStringLiteral("TABLE"));
    group(2, QStringLiteral("LAYER"));
    group(70, QString::number(layers.size()));
    for (const QString& name : layers) {
        group(0, QStringLiteral("LAYER"));
        group(2, name);
        group(70, QStringLiteral("0"));
        // Colour 7 and CONTINUOUS are what entities without their own group 62 or group 6 take on.
        group(62, QStringLiteral("7"));
        group(6, QString::fromLatin1(kContinuous));
    }
    group(0, QStringLiteral("ENDTAB"));
}

void TDXFR14Writer::writeTablesSection(QStringList& out, const QStringList& linetypes, const QStringList& layers,
                                       const std::map<QString, std::vector<double>>& patterns) {
    out << "0" << "SECTION" << "2" << "TABLES";
    // Line types come before layers because each layer record refers to one by name.
    writeLtypeTable(out, linetypes, patterns);
    writeLayerTable(out, layers);
    out << "0" << "ENDSEC";
}

// Changes nothing in the writer, so more entities can be added afterwards and the text built
// again.
QByteArray TDXFR14Writer::fileText() const {
    QStringList lines;
    // AC1014 is the version mark of Release 14, and the subclass markers in the entities go with
    // it.
    lines << "0" << "SECTION" << "2" << "HEADER" << "9" << "$ACADVER" << "1" << "AC1014";
    lines << dxfUnitsHeaderLines();
    lines << "0" << "ENDSEC";
    writeTablesSection(lines, FLinetypes, FLayers, FLTypeDef);
    lines << "0" << "SECTION" << "2" << "ENTITIES";
    lines << FEntities;
    lines << "0" << "ENDSEC" << "0" << "EOF";
    QByteArray text;
    for (const QString& line : lines) {
        text += line.toUtf8();
        text += '\n';
    }
    return text;
}

void TDXFR14Writer::SaveToFile(const QString& FileName) const {
    // The whole text is built in memory before the write begins.
    writeFileReplacingOrThrow(FileName, fileText());
}
