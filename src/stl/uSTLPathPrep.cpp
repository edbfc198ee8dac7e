// Path text of single shapes for the 3-D export: lines, Bezier curves, arcs
// and circles written as moves, lines and cubics with four decimals,
// stitching holes replaced by circles or rhombi, and the small tests on path
// text (does it enclose an area, does a point lie inside it).
#include "stl/uSTLPathPrep.h"

#include "geometry/uExportChecks.h"
#include "model/UKorvel.h"
#include "platform/NumberText.h"
#include "platform/TPathData.h"
#include "platform/Tolerances.h"
#include "stl/uPathToSTL.h"

#include <cmath>

namespace {

constexpr double kDegToRad = 0.017453292519943295;
// A hole is cut as a blade slot only when both sides of the slot exceed this;
// otherwise its own outline is used.
constexpr float kSmallestSlotMm = 0.01f;

// Blade kinds whose holes the export can replace by a rhombus, with the slant
// of the rhombus against the hole's rotation (degrees).
struct TBladeSlot {
    const char* Letter;
    double Slant;
};
constexpr TBladeSlot kBladeSlots[] = {{"D", 32.0}, {"F", 45.0}, {"L", 0.0}};

// "x,y" with four decimals. Text is built by appending throughout.
void appendCoord(std::string& out, double x, double y) {
    out += numtext::formatFixed(x, 4);
    out += ',';
    out += numtext::formatFixed(y, 4);
}

// A command letter with one point and its trailing blank: "M1.0000,2.0000 ".
void appendCommand(std::string& out, char command, TPointF p) {
    out += command;
    appendCoord(out, p.X, p.Y);
    out += ' ';
}

void appendCurve(std::string& out, TPointF cp1, TPointF cp2, TPointF end) {
    out += 'C';
    appendCoord(out, cp1.X, cp1.Y);
    out += ' ';
    appendCoord(out, cp2.X, cp2.Y);
    out += ' ';
    appendCoord(out, end.X, end.Y);
    out += ' ';
}

// A circle as the shape model draws it: four 90 degree arcs from the leftmost
// point, each ending where its start lands when turned by +90 degrees about
// the centre, each converted into one cubic. The offset is turned exactly
// ((dx, dy) becomes (-dy, dx)), so the fourth quarter ends where the first began.
std::string circleQuarters(TPointF centre, float radius, bool continuation, const TSTLTempShapeStyle& style) {
    TKV_Path arc(style.PalletIndex, style.Color, style.Thickness, style.Dash, style.ID);
    TPointF offset{-radius, 0.0f};
    std::string out;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const TPointF next{-offset.Y, offset.X};
        arc.drawArcPath(centre, {radius, radius}, centre + offset, centre + next, 90.0f);
        arc.convertArcToBezier();
        if (quarter == 0 && !continuation) appendCommand(out, 'M', arc.FStartPt);
        appendCurve(out, arc.FBezierCp1, arc.FBezierCp2, arc.FEndPt);
        offset = next;
    }
    return out;
}

// An arc as cubics of at most 90 degrees that run along its drawn outline
// (arcCubicPath), made on copies so the shape itself stays as drawn. An arc
// that cannot be written so keeps its own outline, continuing the chain.
std::string arcCubics(const TKV_Path& shape, bool continuation) {
    const std::optional<TPathData> path = arcCubicPath(shape);
    const TPathData& points = path ? *path : shape.FData;
    std::string out;
    const auto& pts = points.points();
    bool first = true;
    for (size_t i = 0; i < pts.size(); ++i) {
        const TPathPoint& p = pts[i];
        if (p.Kind == TPathPointKind::Close) continue;
        if (first) {
            if (!continuation) appendCommand(out, 'M', p.Point);
            first = false;
        } else if (p.Kind == TPathPointKind::CurveTo && i + 2 < pts.size()) {
            appendCurve(out, p.Point, pts[i + 1].Point, pts[i + 2].Point);
            i += 2;
        } else {
            appendCommand(out, 'L', p.Point);
        }
    }
    return out;
}

// The box centre without moving the shape's points: a hole's start point is
// its position and a text's start point its anchor, and asking for the box
// with point update would replace them by the box's corner.
TPointF boxCentre(TKV_Path& shape) { return shape.getBoundary(false).centerPoint(); }

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

std::string CirclePathText(TPointF centre, float diameter, const TSTLTempShapeStyle& tempStyle) {
    std::string out = circleQuarters(centre, diameter / 2.0f, false, tempStyle);
    out += "z ";
    return out;
}

std::string SlotPathText(TKV_Path& hole, float length, float width) {
    const TBladeSlot* blade = nullptr;
    for (const TBladeSlot& b : kBladeSlots)
        if (hole.FStitchType == QLatin1String(b.Letter)) blade = &b;
    if (!blade) return {};

    const double angle =
        (static_cast<double>(hole.FRotation) + (hole.FStitchInversed ? blade->Slant : -blade->Slant)) * kDegToRad;
    const double c = std::cos(angle), s = std::sin(angle);
    const TPointF centre = boxCentre(hole);
    const double l = length / 2.0, w = width / 2.0;
    const double corners[4][2] = {{0.0, -l}, {w, 0.0}, {0.0, l}, {-w, 0.0}};
    std::string out;
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i][0], y = corners[i][1];
        out += i == 0 ? 'M' : 'L';
        appendCoord(out, centre.X + x * c - y * s, centre.Y + x * s + y * c);
        out += ' ';
    }
    out += "Z ";
    return out;
}

std::string ShapePathText(TKV_Path& shape, bool continuation, const TSTLTempShapeStyle& tempStyle) {
    const QString& type = shape.FShapeType;
    if (type == ShapeTypes::Bezier || type == ShapeTypes::Line) {
        std::string out;
        if (!continuation) appendCommand(out, 'M', shape.FStartPt);
        if (type == ShapeTypes::Bezier)
            appendCurve(out, shape.FBezierCp1, shape.FBezierCp2, shape.FEndPt);
        else
            appendCommand(out, 'L', shape.FEndPt);
        return out;
    }
    if (type == ShapeTypes::Arc) return arcCubics(shape, continuation);
    if (type == ShapeTypes::Ellipse && std::fabs(static_cast<double>(shape.FWidth) - shape.FHeight) <= kCircleAxesMm)
        return circleQuarters(shape.GetCenter(), shape.FWidth / 2.0f, continuation, tempStyle);
    return shape.FData.toSvgText();
}

std::string ShapeToSTLPathText(TKV_Path& shape, bool continuation, const TSTLPathPrepOptions& options,
                               const TSTLTempShapeStyle& tempStyle) {
    if (shape.FShapeType != ShapeTypes::StitchHole) return ShapePathText(shape, continuation, tempStyle);
    if (options.ReplaceStitchHoleWithCircle) return CirclePathText(boxCentre(shape), options.StitchDiameter, tempStyle);

    float length = 0.0f, width = 0.0f;
    if (shape.FStitchType == QLatin1String("D")) {
        length = options.DiamondLength;
        width = options.DiamondWidth;
    } else if (shape.FStitchType == QLatin1String("F")) {
        length = options.EuropeanLength;
        width = options.EuropeanWidth;
    } else if (shape.FStitchType == QLatin1String("L")) {
        length = options.FlatLength;
        width = options.FlatWidth;
    }
    if (length > kSmallestSlotMm && width > kSmallestSlotMm) {
        std::string slot = SlotPathText(shape, length, width);
        if (!slot.empty()) return slot;
    }
    return shape.FData.toSvgText();
}

std::unique_ptr<TPathData> PathDataFromText(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return nullptr;
    auto path = std::make_unique<TPathData>();
    if (!path->fromSvgText(text)) return nullptr;
    return path;
}

bool HasClosedPolygons(std::string_view pathText) {
    const std::unique_ptr<TPathData> path = PathDataFromText(pathText);
    return path && !FlattenPathData(*path, kSTLPrepFlattenSegments, kSTLPrepFlattenMinDistance).empty();
}

std::vector<TPolygon> ClosedPolygonsOfText(std::string_view pathText) {
    std::vector<TPolygon> polygons;
    const std::unique_ptr<TPathData> path = PathDataFromText(pathText);
    if (!path) return polygons;
    for (const TPolygon& poly : FlattenPathData(*path, kSTLPrepFlattenSegments, kSTLPrepFlattenMinDistance))
        polygons.push_back(CleanPolygon(poly, kSTLCleanTolerance));
    return polygons;
}

bool TextInsideClosedPaths(TKV_Path& shape, std::string_view pathText) {
    const TPointF centre = boxCentre(shape);
    for (const TPolygon& poly : ClosedPolygonsOfText(pathText))
        if (PointInPolygon(centre, poly)) return true;
    return false;
}

std::string JoinLines(const std::vector<std::string>& texts) {
    std::string out;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ' ';
        out += texts[i];
    }
    return out;
}
