#include "stl/uSTLExportModel.h"

#include "model/UKorvel.h"
#include "platform/TPathData.h"

#include <cmath>
#include <exception>
#include <numbers>

namespace {

constexpr int kFlattenSegments = 32;
constexpr double kFlattenMinDistance = 1e-5;
constexpr int kStitchHoleSides = 16;
constexpr double kSmallestJigStitchDiameter = 0.5;
constexpr double kFallbackJigStitchDiameter = 1.6;

bool engraving(TSTLEngraveSide side) { return side != TSTLEngraveSide::None; }

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Each contour cleaned and turned counter-clockwise, as the solids expect.
std::vector<TPolyRegion> orientedRegions(const TPathData& path) {
    std::vector<TPolyRegion> regions = BuildPolyRegions(FlattenPathData(path, kFlattenSegments, kFlattenMinDistance));
    for (TPolyRegion& r : regions) {
        r.Outer = OrientPositive(CleanPolygon(r.Outer, kSTLCleanTolerance));
        for (TPolygon& h : r.Holes) h = OrientPositive(CleanPolygon(h, kSTLCleanTolerance));
    }
    return regions;
}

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

} // namespace

TSTLModel BuildPatternModel(std::vector<TKV_Path*>& selection, const std::vector<int>& groupIds,
                            const TSTLPatternRequest& request, const TSTLTempShapeStyle& tempStyle,
                            const TShiftShapePositionProc& shiftProc) {
    TSTLModel model;
    try {
        const TSTLPreparedPaths prepared = PrepareShapesForSTL(selection, groupIds, request.Prep, tempStyle, shiftProc);
        model.IgnoredOpenCount = prepared.IgnoredOpenCount;
        if (!prepared.BasePath) {
            model.NoClosedShapes = true;
            return model;
        }
        const std::vector<TPolyRegion> bases = orientedRegions(*prepared.BasePath);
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
    return model;
}

QString textSTLFileName(const QString& chosen) {
    const qsizetype slash = std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash) return chosen + QStringLiteral("_text");
    return chosen.left(dot) + QStringLiteral("_text") + chosen.mid(dot);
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
    auto check = [kind](const TTriangleList& tris) {
        TTriangleList welded = tris;
        if (kind == TSTLWriteKind::Jig) WeldVertices(welded, 0.0001);
        WeldVertices(welded, 0.001);
        const TSTLSolidReport report = CheckClosedSolid(welded);
        if (!report.isSolid()) throw TSTLNotSolidError(report);
    };
    QStringList written;
    if (multiColor && !model.TextTris.empty()) {
        const TTriangleList base = model.baseTris();
        const QString textName = textSTLFileName(fileName);
        if (!base.empty()) check(base);
        check(model.TextTris);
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
