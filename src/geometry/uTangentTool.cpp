/*
 * Turns selected circles and LINEs into primitives for the tangent calculation, and resolved
 * results back into shapes. collectTangentPrimitives walks the document, drops unsuitable shapes
 * from the selection and returns the primitives with their counts; tangentHintKey picks a hint
 * from such a count. tangentResultShapes and tangentCircle3Shape build circles, arcs or lines in
 * the given style through shared local helpers. The document is touched for its selection and its
 * ids, while the new shapes belong to the caller.
 */
#include "geometry/uTangentTool.h"

#include "model/UKorvel.h"
#include "model/UKorvel_document.h"

#include <cmath>
#include <numbers>

namespace uTangentTool {

namespace {

std::unique_ptr<TKV_Path> styledShape(const TShapeStyle& aStyle, TShapeList* aIdSource) {
    // Without an id source the shape gets -1 and uses up no document id. With one, an id is
    // requested for every shape built, whether or not the caller keeps it.
    const int id = aIdSource ? aIdSource->getNextID() : -1;
    return std::make_unique<TKV_Path>(aStyle.PalletIndex, aStyle.Color, aStyle.Thickness, aStyle.Dash, id);
}

std::unique_ptr<TKV_Path> circleShape(const TGeomCircle& aCircle, const TShapeStyle& aStyle, TShapeList* aIdSource) {
    auto s = styledShape(aStyle, aIdSource);
    // drawEllipsePath takes the full width and height, so a radius of 5 is passed as 10;
    // primitiveOfShape halves the width to get back.
    const float d = float(2.0 * aCircle.Radius);
    s->drawEllipsePath(aCircle.Center, d, d);
    return s;
}

std::unique_ptr<TKV_Path> arcShape(const TGeomResolvedArc& aArc, const TShapeStyle& aStyle, TShapeList* aIdSource) {
    auto s = styledShape(aStyle, aIdSource);
    // An arc takes its radii where the ellipse takes diameters, and its sweep in degrees: pi/2
    // becomes 90.
    s->drawArcPath(aArc.Center, {aArc.Radius, aArc.Radius}, aArc.StartPos, aArc.EndPos,
                   float(aArc.SweepAngle * 180.0 / std::numbers::pi));
    return s;
}

std::unique_ptr<TKV_Path> lineShape(const TPointF& a, const TPointF& b, const TShapeStyle& aStyle,
                                    TShapeList* aIdSource) {
    auto s = styledShape(aStyle, aIdSource);
    s->drawLinePath(a, b);
    return s;
}

} // namespace

bool isTangentCircleShape(const TKV_Path& aShape) {
    return aShape.FShapeType == ShapeTypes::Ellipse && std::fabs(aShape.FWidth - aShape.FHeight) <= 0.001f;
}

TGeomPrimitive primitiveOfShape(TKV_Path& aShape) {
    if (aShape.FShapeType == ShapeTypes::Line)
        return TGeomPrimitive::FromLine(TGeomLine::Create(aShape.FStartPt, aShape.FEndPt));
    // Whatever is not a LINE is read as a circle by its width alone, so the type must be tested
    // beforehand, as collectTangentPrimitives does.
    return TGeomPrimitive::FromCircle(TGeomCircle::Create(aShape.GetCenter(), aShape.FWidth / 2.0));
}

TTangentSelection collectTangentPrimitives(TShapeList& aDocument) {
    TTangentSelection sel;
    for (int i = 0; i < aDocument.count(); ++i) {
        TKV_Path* s = aDocument.items(i);
        if (!s->FSelected) continue;
        const bool circle = isTangentCircleShape(*s);
        const bool line = s->FShapeType == ShapeTypes::Line;
        if (!circle && !line) {
            s->SetSelected(false);
            continue;
        }
        // A fourth primitive still raises Count, so the hint can report too many, but is not
        // stored: four selected circles give Count 4, Circles 3 and three primitives.
        if (sel.Count < 3) {
            sel.Primitives.push_back(primitiveOfShape(*s));
            if (circle) ++sel.Circles;
            else ++sel.Lines;
        }
        ++sel.Count;
    }
    return sel;
}

QString tangentHintKey(int aCount) {
    if (aCount == 1) return QStringLiteral("chkTG_OneMore");
    if (aCount >= 4) return QStringLiteral("chkTG_TooMany");
    return {};
}

std::vector<std::unique_ptr<TKV_Path>> tangentResultShapes(const TGeomResolvedResult& aResult,
                                                           const uGeomTangentScene::TGeomTangentScene& aScene,
                                                           const TTangentShapeOptions& aOptions,
                                                           const TShapeStyle& aStyle, TShapeList* aIdSource) {
    std::vector<std::unique_ptr<TKV_Path>> shapes;
    if (aResult.Kind == grkTangentCircle) {
        const TGeomResolvedCircle& c = aResult.TangentCircle;
        if (aOptions.ArcMode) {
            // The arc and its mirror image are tested separately, so arc mode can return none, one
            // or two shapes.
            if (c.PreferredArc.Valid) shapes.push_back(arcShape(c.PreferredArc, aStyle, aIdSource));
            if (aOptions.Symmetry) {
                const TGeomResolvedCircle m = aScene.getSymmetricalTangentCircle(c);
                if (m.PreferredArc.Valid) shapes.push_back(arcShape(m.PreferredArc, aStyle, aIdSource));
            }
        } else {
            shapes.push_back(circleShape(c.Circle, aStyle, aIdSource));
            if (aOptions.Symmetry) shapes.push_back(circleShape(aScene.getSymmetricalCircle(c.Circle), aStyle, aIdSource));
        }
    } else if (aResult.Kind == grkCommonTangent) {
        const TGeomResolvedLine& l = aResult.CommonTangent;
        shapes.push_back(lineShape(l.TangentPoint1, l.TangentPoint2, aStyle, aIdSource));
        if (aOptions.Symmetry) {
            const TGeomResolvedLine m = aScene.getSymmetricalCommonTangent(l);
            shapes.push_back(lineShape(m.TangentPoint1, m.TangentPoint2, aStyle, aIdSource));
        }
    }
    return shapes;
}

std::unique_ptr<TKV_Path> tangentCircle3Shape(const uGeomTangentTools3::TGeomResolvedTangentCircle& aCircle,
                                              const TShapeStyle& aStyle, TShapeList* aIdSource) {
    if (!aCircle.Valid) return nullptr;
    return circleShape(aCircle.Circle, aStyle, aIdSource);
}

} // namespace uTangentTool
