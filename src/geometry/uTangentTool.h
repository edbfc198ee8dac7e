// The document side of the tangent tool, apart from the window: which selected
// shapes become the tool's primitives (circles and LINEs, the first three kept),
// the hint for a wrong count, and the shapes a resolved result becomes (a
// circle, its preferred arc or a common tangent line, with the mirrored copy in
// symmetry mode).
#pragma once

#include "geometry/uGeomTangentCommon.h"
#include "geometry/uGeomTangentScene.h"
#include "geometry/uGeomTangentTools3.h"
#include "geometry/uShapeConversions.h"

#include <QString>

#include <memory>
#include <vector>

class TKV_Path;
class TShapeList;

namespace uTangentTool {

using namespace uGeomTangentCommon;

// An "ELLIPSE" whose width and height differ by at most 0.001.
bool isTangentCircleShape(const TKV_Path& aShape);
// The primitive of a circle (centre, half the width) or of a LINE (start to end).
TGeomPrimitive primitiveOfShape(TKV_Path& aShape);

struct TTangentSelection {
    // The first three primitives in document order.
    std::vector<TGeomPrimitive> Primitives;
    // All primitives, and the circles and LINEs among the first three.
    int Count = 0;
    int Circles = 0;
    int Lines = 0;
    // Arc mode and symmetry mode need exactly two circles and no LINE.
    bool twoCirclesOnly() const { return Count == 2 && Circles == 2 && Lines == 0; }
};

// Walks the document in list order: selected circles and LINEs are the
// primitives; every other shape is deselected.
TTangentSelection collectTangentPrimitives(TShapeList& aDocument);

// The text-table key of the hint for a primitive count: "chkTG_OneMore" for
// one, "chkTG_TooMany" for four or more, empty otherwise.
QString tangentHintKey(int aCount);

struct TTangentShapeOptions {
    bool ArcMode = false;
    bool Symmetry = false;
};

// The shapes for a two-primitive result, new and not in a document, in the
// given style with ids from aIdSource (or -1): in arc mode the preferred arc
// (and the mirrored one), else the circle (and the mirrored one); for a common
// tangent the line between the tangent points (and the mirrored one). Nothing
// for another kind. The mirror images come from the scene.
std::vector<std::unique_ptr<TKV_Path>> tangentResultShapes(const TGeomResolvedResult& aResult,
                                                           const uGeomTangentScene::TGeomTangentScene& aScene,
                                                           const TTangentShapeOptions& aOptions,
                                                           const TShapeStyle& aStyle, TShapeList* aIdSource);
// The circle for a three-primitive result; none when it is not valid.
std::unique_ptr<TKV_Path> tangentCircle3Shape(const uGeomTangentTools3::TGeomResolvedTangentCircle& aCircle,
                                              const TShapeStyle& aStyle, TShapeList* aIdSource);

} // namespace uTangentTool
