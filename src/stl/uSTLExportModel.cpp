#include "stl/uSTLExportModel.h"

#include "model/UKorvel.h"
#include "platform/TPathData.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <vector>

namespace {

constexpr int kFlattenSegments = 32;
constexpr double kFlattenMinDistance = 1e-5;
constexpr int kStitchHoleSides = 16;
constexpr double kSmallestJigStitchDiameter = 0.5;
constexpr double kFallbackJigStitchDiameter = 1.6;

bool engraving(TSTLEngraveSide side) { return side != TSTLEngraveSide::None; }

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The text regions whose vertex centroid lies inside the base region's outer
// contour, mirrored about the region's middle for the bottom face so the
// text reads right from below.
std::vector<TPolyRegion> textOfRegion(const TPolyRegion& base, const std::vector<TPolyRegion>& texts,
                                      TSTLEngraveSide side) {
    const TPolygon outer = CleanPolygon(base.Outer, kSTLCleanTolerance);
    std::vector<TPolyRegion> inside;
    for (const TPolyRegion& t : texts)
        if (PointInPolygon(VertexCentroid(t.Outer), outer)) inside.push_back(t);
    if (side == TSTLEngraveSide::Bottom) {
        const TRectF b = PolygonBounds(base.Outer);
        const double c = (double(b.Left) + double(b.Right)) / 2.0;
        for (TPolyRegion& t : inside) t = MirrorRegionX(t, c);
    }
    return inside;
}

// ---- crossings

struct TSegment {
    TPointF A, B;
    int Owner;  // which polygon
    int Index;  // which of its edges
    int Count;  // how many edges it has
    float MinX, MaxX, MinY, MaxY;
};

void addEdges(std::vector<TSegment>& out, const TPolygon& poly, int owner) {
    const int n = int(poly.size());
    for (int i = 0; i < n; ++i) {
        const TPointF a = poly[size_t(i)], b = poly[size_t((i + 1) % n)];
        out.push_back({a, b, owner, i, n, std::min(a.X, b.X), std::max(a.X, b.X), std::min(a.Y, b.Y),
                       std::max(a.Y, b.Y)});
    }
}

double cross(TPointF o, TPointF a, TPointF b) {
    return (double(a.X) - o.X) * (double(b.Y) - o.Y) - (double(a.Y) - o.Y) * (double(b.X) - o.X);
}

// Proper crossings only: edges that merely touch or run along each other
// are not outlines crossing.
bool edgesCross(const TSegment& s, const TSegment& t, TPointF& at) {
    const double d1 = cross(s.A, s.B, t.A), d2 = cross(s.A, s.B, t.B);
    const double d3 = cross(t.A, t.B, s.A), d4 = cross(t.A, t.B, s.B);
    if (!((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) || !((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return false;
    const double k = d1 / (d1 - d2);
    at = {float(t.A.X + k * (double(t.B.X) - t.A.X)), float(t.A.Y + k * (double(t.B.Y) - t.A.Y))};
    return true;
}

bool neighbours(const TSegment& s, const TSegment& t) {
    if (s.Owner != t.Owner) return false;
    const int d = std::abs(s.Index - t.Index);
    return d <= 1 || d == s.Count - 1;
}

// The first crossing of two edges, found by sweeping along x: edges of
// different polygons, and of one polygon unless they are neighbours there.
std::optional<TPointF> firstCrossing(std::vector<TSegment> segments) {
    std::sort(segments.begin(), segments.end(), [](const TSegment& a, const TSegment& b) { return a.MinX < b.MinX; });
    std::vector<const TSegment*> active;
    for (const TSegment& s : segments) {
        std::erase_if(active, [&s](const TSegment* t) { return t->MaxX < s.MinX; });
        for (const TSegment* t : active) {
            if (t->MaxY < s.MinY || s.MaxY < t->MinY || neighbours(s, *t)) continue;
            TPointF at;
            if (edgesCross(s, *t, at)) return at;
        }
        active.push_back(&s);
    }
    return std::nullopt;
}

bool boxesMeet(const TRectF& a, const TRectF& b) {
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

// Whether any of the holes crosses the polygon's edge: some of its corners
// lie inside the polygon and some outside (a hole centred on a line has
// corners on it too, where edges only touch).
bool crossedByHoles(const TPolygon& poly, const std::vector<TPolygon>& holes) {
    const TRectF box = PolygonBounds(poly);
    for (const TPolygon& hole : holes) {
        if (!boxesMeet(box, PolygonBounds(hole))) continue;
        bool in = false, out = false;
        for (TPointF p : hole) (PointInPolygon(p, poly) ? in : out) = true;
        if (in && out) return true;
    }
    return false;
}

// Outlines are read on a grid of a ten-thousandth of a millimetre.
constexpr int kBodyPrecision = 4;
// A hole whose box keeps this far from every other hole's box and from the
// box of every outline edge cannot meet them, even on that grid.
constexpr float kHoleClearance = 1e-3f;

} // namespace

TSTLPatternBody BuildPatternBody(const std::vector<TSTLPreparedOutline>& outlines) {
    TSTLPatternBody body;
    std::vector<TPolygon> shapes, holes;
    for (const TSTLPreparedOutline& outline : outlines) {
        const std::unique_ptr<TPathData> path = PathDataFromText(outline.Text);
        if (!path) continue;
        if (!outline.StitchHole && !outline.Closed) {
            ++body.OpenLeftOut;
            if (!path->isEmpty()) body.OpenLeftOutAt.push_back(path->points().front().Point);
            continue;
        }
        for (const TPolygon& poly : FlattenPathData(*path, kFlattenSegments, kFlattenMinDistance)) {
            TPolygon clean = CleanPolygon(poly, kSTLCleanTolerance);
            if (clean.size() < 3) continue;
            (outline.StitchHole ? holes : shapes).push_back(std::move(clean));
        }
    }
    // A closed line inside another outline that holes cross is where they
    // were punched along: a stitch line, not a cut.
    std::vector<const TPolygon*> kept;
    for (size_t i = 0; i < shapes.size(); ++i) {
        bool inside = false;
        for (size_t j = 0; j < shapes.size() && !inside; ++j)
            inside = j != i && PointInPolygon(shapes[i].front(), shapes[j]);
        if (inside && crossedByHoles(shapes[i], holes))
            ++body.StitchLinesLeftOut;
        else
            kept.push_back(&shapes[i]);
    }
    std::vector<TSegment> segments;
    for (size_t i = 0; i < kept.size(); ++i) addEdges(segments, *kept[i], int(i));
    if (const std::optional<TPointF> at = firstCrossing(std::move(segments))) {
        body.Crossing = true;
        body.CrossingPoint = *at;
        return body;
    }
    TPathsD outlinePaths, holePaths;
    for (const TPolygon* poly : kept) outlinePaths.push_back(PolygonToPathD(*poly));
    // A hole clear of everything is cut as it stands (a hole of the region it
    // lies in, or nothing outside the body): punched holes mostly are, and
    // they are most of the clipping's points.
    std::vector<TPolygon> keptOutlines, holesInside;
    for (const TPolygon* poly : kept) keptOutlines.push_back(*poly);
    const std::vector<bool> clear = HolesClearOfOutlines(holes, keptOutlines, kHoleClearance);
    for (size_t i = 0; i < holes.size(); ++i) {
        if (!clear[i])
            holePaths.push_back(PolygonToPathD(holes[i]));
        else if (PointInPolygons(holes[i].front(), keptOutlines))
            holesInside.push_back(holes[i]);
    }
    // Outlines by the even-odd rule less every other hole (overlapping holes
    // one), in one pass.
    const TPathsD area =
        holePaths.empty()
            ? clipping::Union(outlinePaths, TFillRule::frEvenOdd, kBodyPrecision)
            : clipping::Difference(outlinePaths, TFillRule::frEvenOdd, holePaths, TFillRule::frNonZero, kBodyPrecision);
    std::vector<TPolygon> contours = PathsToPolygons(area);
    if (!contours.empty()) contours.insert(contours.end(), holesInside.begin(), holesInside.end());
    for (TPolyRegion& r : BuildPolyRegions(contours)) {
        r.Outer = OrientPositive(CleanPolygon(r.Outer, kSTLCleanTolerance));
        for (TPolygon& h : r.Holes) h = OrientPositive(CleanPolygon(h, kSTLCleanTolerance));
        body.Regions.push_back(std::move(r));
    }
    return body;
}

TSTLModel BuildPatternModel(std::vector<TKV_Path*>& selection, const std::vector<int>& groupIds,
                            const TSTLPatternRequest& request, const TSTLTempShapeStyle& tempStyle,
                            const TShiftShapePositionProc& shiftProc) {
    TSTLModel model;
    try {
        const TSTLPreparedPaths prepared = PrepareShapesForSTL(selection, groupIds, request.Prep, tempStyle, shiftProc);
        model.IgnoredOpenCount = prepared.IgnoredOpenCount;
        model.IgnoredOpenAt = prepared.IgnoredOpenAt;
        if (!prepared.BasePath) {
            model.NoClosedShapes = true;
            return model;
        }
        const TSTLPatternBody body = BuildPatternBody(prepared.Outlines);
        model.IgnoredOpenCount += body.OpenLeftOut;
        model.IgnoredOpenAt.insert(model.IgnoredOpenAt.end(), body.OpenLeftOutAt.begin(), body.OpenLeftOutAt.end());
        model.StitchLinesLeftOut = body.StitchLinesLeftOut;
        if (body.Crossing) {
            model.OutlinesCross = true;
            model.CrossingPoint = body.CrossingPoint;
            return model;
        }
        if (body.Regions.empty()) {
            model.NoClosedShapes = true;
            return model;
        }
        const std::vector<TPolyRegion>& bases = body.Regions;
        const TExtrudeSettings& settings = request.Extrude;
        const bool engrave = prepared.TextCutPath && engraving(request.Engrave);

        if (engrave) {
            const std::vector<TPolyRegion> texts = BuildPolyRegions(
                FlattenPathData(*prepared.TextCutPath, kFlattenSegments, kFlattenMinDistance));
            const double depth = request.EngraveDepth;
            TExtrudeSettings textSettings = settings;
            textSettings.Height = depth;
            textSettings.TopChamfer = textSettings.BottomChamfer = 0.0;
            textSettings.TopFillet = textSettings.BottomFillet = 0.0;
            const bool onUpperFace = request.Engrave == TSTLEngraveSide::Bottom;

            for (const TPolyRegion& region : bases) {
                const std::vector<TPolyRegion> inside = textOfRegion(region, texts, request.Engrave);
                const size_t k = model.Tris.size();
                try {
                    ExtrudeWithEngraving(region, inside, onUpperFace, settings, model.Tris, depth);
                } catch (const std::exception&) {
                    model.Tris.resize(k);
                    ++model.SkippedRegions;
                }
                if (!request.MultiColor) continue;
                // The text solids of this region, also when its base failed.
                const size_t t0 = model.TextTris.size();
                for (const TPolyRegion& t : inside) {
                    const size_t before = model.TextTris.size();
                    try {
                        ExtrudeRegionWithBevel(t, textSettings, model.TextTris);
                    } catch (const std::exception&) {
                        model.TextTris.resize(before);
                    }
                }
                // On the bottom face (z = Height) the solids fill the recess from above.
                if (onUpperFace) ShiftTrianglesZ(model.TextTris, t0, settings.Height - depth);
            }
            model.Tris.insert(model.Tris.end(), model.TextTris.begin(), model.TextTris.end());
        } else {
            for (const TPolyRegion& region : bases) {
                const size_t k = model.Tris.size();
                try {
                    ExtrudeRegionWithBevel(region, settings, model.Tris);
                } catch (const std::exception&) {
                    model.Tris.resize(k);
                    ++model.SkippedRegions;
                }
            }
        }
    } catch (const std::exception& e) {
        model.Error = errorText(e);
    }
    model.Solid = CheckModelSolid(model, request.MultiColor, TSTLWriteKind::Pattern);
    return model;
}

TSTLModel BuildJigModel(const std::vector<TKV_Path*>& selection, const std::vector<int>& groupIds,
                        const TSTLJigRequest& request, const TSTLTempShapeStyle& tempStyle,
                        const TShiftShapePositionProc& shiftProc) {
    TSTLModel model;
    try {
        // Stitching holes are cut as circles below, not as outlines of the pocket.
        std::vector<TKV_Path*> outlines;
        for (TKV_Path* s : selection)
            if (s && s->FShapeType != ShapeTypes::StitchHole) outlines.push_back(s);
        std::vector<TPolygon> basePolys, textPolys;
        {
            const TSTLPreparedPaths prepared =
                PrepareShapesForSTL(outlines, groupIds, request.Prep, tempStyle, shiftProc);
            model.IgnoredOpenCount = prepared.IgnoredOpenCount;
            model.IgnoredOpenAt = prepared.IgnoredOpenAt;
            if (!prepared.BasePath) {
                model.NoClosedShapes = true;
                return model;
            }
            basePolys = FlattenPathData(*prepared.BasePath, kFlattenSegments, kFlattenMinDistance);
            if (prepared.TextCutPath && engraving(request.Engrave))
                textPolys = FlattenPathData(*prepared.TextCutPath, kFlattenSegments, kFlattenMinDistance);
        }

        double d = request.StitchDiameter;
        if (d < kSmallestJigStitchDiameter) d = kFallbackJigStitchDiameter;
        const double r = d / 2.0;
        TSTLTemplateSettings settings = request.Template;
        for (TKV_Path* s : selection) {
            if (!s || s->FShapeType != ShapeTypes::StitchHole) continue;
            const TPointF c = s->GetCenter();
            TPolygon circle;
            circle.reserve(kStitchHoleSides);
            for (int i = 0; i < kStitchHoleSides; ++i) {
                const double a = 2.0 * std::numbers::pi * i / kStitchHoleSides;
                circle.push_back({float(c.X + r * std::cos(a)), float(c.Y + r * std::sin(a))});
            }
            settings.StitchHoles.push_back(std::move(circle));
        }
        if (!textPolys.empty()) {
            settings.EngraveContours = textPolys;
            settings.EngraveDepth = request.EngraveDepth;
            settings.EngraveOnBottom = request.Engrave == TSTLEngraveSide::Bottom;
        }
        const bool withText = request.MultiColor && !textPolys.empty();
        model.Tris = BuildJigTemplateMesh(basePolys, settings, withText ? &model.TextTris : nullptr);
        model.Tris.insert(model.Tris.end(), model.TextTris.begin(), model.TextTris.end());
    } catch (const std::exception& e) {
        model.Error = errorText(e);
    }
    model.Solid = CheckModelSolid(model, request.MultiColor, TSTLWriteKind::Jig);
    return model;
}

QString textSTLFileName(const QString& chosen) {
    const qsizetype slash = std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash) return chosen + QStringLiteral("_text");
    return chosen.left(dot) + QStringLiteral("_text") + chosen.mid(dot);
}

namespace {
// The mesh as the writer checks it. The builders share their vertices
// exactly, so a mesh that is a closed solid as it stands is checked without
// welding first (welding costs more than the rest of a rebuild); any other is
// welded as the writer welds it, which may close it.
TSTLSolidReport weldedReport(const TTriangleList& tris, TSTLWriteKind kind) {
    const TSTLSolidReport asBuilt = CheckClosedSolid(tris);
    if (asBuilt.isSolid()) return asBuilt;
    TTriangleList welded = tris;
    if (kind == TSTLWriteKind::Jig) WeldVertices(welded, 0.0001);
    WeldVertices(welded, 0.001);
    return CheckClosedSolid(welded);
}
} // namespace

TSTLSolidReport CheckModelSolid(const TSTLModel& model, bool multiColor, TSTLWriteKind kind) {
    if (multiColor && !model.TextTris.empty()) {
        const TTriangleList base = model.baseTris();
        if (!base.empty()) {
            const TSTLSolidReport report = weldedReport(base, kind);
            if (!report.isSolid()) return report;
        }
        // The text solids are welded twice, as their file is written.
        return weldedReport(model.TextTris, TSTLWriteKind::Jig);
    }
    return weldedReport(model.Tris, kind);
}

QStringList SaveSTLModel(const QString& fileName, const TSTLModel& model, bool multiColor, TSTLWriteKind kind) {
    auto write = [kind](const QString& name, const TTriangleList& tris) {
        if (kind == TSTLWriteKind::Jig)
            SaveTrianglesAsSTL(name, tris);
        else
            WriteBinarySTL(name, tris);
    };
    // Every file is checked before the first is written, so a refused model
    // leaves no half of a pair behind. An empty base part is no solid and no
    // file.
    const TSTLSolidReport report = CheckModelSolid(model, multiColor, kind);
    if (!report.isSolid()) throw TSTLNotSolidError(report);
    QStringList written;
    if (multiColor && !model.TextTris.empty()) {
        const TTriangleList base = model.baseTris();
        const QString textName = textSTLFileName(fileName);
        if (!base.empty()) {
            write(fileName, base);
            written << fileName;
        }
        // The text solids are printed apart; both kinds weld them twice, as the jig does.
        SaveTrianglesAsSTL(textName, model.TextTris);
        written << textName;
        return written;
    }
    write(fileName, model.Tris);
    written << fileName;
    return written;
}
