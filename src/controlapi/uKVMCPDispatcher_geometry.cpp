// The routes of the drawing checks and the geometry operations: the warning
// list, the fix of one shape, regularising, splitting at a crossing, rounding
// a corner, offsets one by one and as a chain, trimming and mirroring. They
// find the shapes by id, check the request before anything changes, call the
// window's operation and report what it created.
#include "controlapi/uKVMCPDispatcher.h"

#include "controlapi/uKVMCPRequest.h"
#include "editing/uSelection.h"
#include "geometry/UPathConnection.h"
#include "geometry/uCornerRounding.h"
#include "geometry/uIntersectionUpkeep.h"
#include "geometry/uNotchMirror.h"
#include "geometry/uOffsetChain.h"
#include "geometry/uOffsetTool.h"
#include "geometry/uRegularize.h"
#include "geometry/uShapeFixes.h"
#include "geometry/uSplitShapes.h"
#include "geometry/uTrimTool.h"
#include "model/UKorvel_geometry.h"
#include "texts/uMultiLang.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace {

constexpr const char* kInvalidBody = "invalid JSON body";
// How far apart a chain's first start and last end may lie and still close it,
// on each axis (the offset tool's rule).
constexpr float kClosedChainReach = 0.5f;

// Replies built here are returned, not thrown, so the statuses 400, 409 and 500 of a raising route
// do not apply to them. The text is escaped by mcpJsonString; the id is a plain integer and can be
// appended as it is.
std::string errorWithId(const char* aText, int aId) {
    return "{\"error\":" + mcpJsonString(aText) + ",\"id\":" + std::to_string(aId) + "}";
}

// Second error form, with an "ok" member, used beside mcpErrorReply in these routes. Some routes
// mix the two, so changing which helper a check uses changes the reply a client has to read.
std::string okFalse(const char* aText) { return "{\"ok\":false,\"error\":" + mcpJsonString(aText) + "}"; }

TJson idArray(const std::vector<int>& aIds) {
    // Starting from an explicit array makes an empty id list come out as [] instead of null.
    TJson a = TJson::array();
    for (int id : aIds) a.push_back(id);
    return a;
}

// The ids of the document's shapes from position aFrom on: what an operation appended.
std::vector<int> idsFrom(const TShapeList& aDocument, int aFrom) {
    // Works by position, so the caller must take count() before the operation, and the operation
    // must append its new shapes at the end. With 7 shapes before and 9 after, positions 7 and 8
    // are reported; an unchanged count gives an empty list.
    std::vector<int> ids;
    for (int i = std::max(aFrom, 0); i < aDocument.count(); ++i) ids.push_back(aDocument.items(i)->FID);
    return ids;
}

bool isLine(const TKV_Path& s) { return s.FShapeType == ShapeTypes::Line; }

// "shapeIds" as integers (an array is required when present).
std::vector<int> readIdArray(const TJson& aArray, std::string_view aWhat) {
    // Raises instead of returning an error reply, so the request ends with status 400. aWhat goes
    // into the message to name the member. The ids keep the request's order and repeats are kept;
    // a caller that cannot take duplicates has to check for them itself.
    if (!aArray.is_array()) throw EMCPRequestError(std::string(aWhat) + " must be an array");
    std::vector<int> ids;
    for (const TJson& v : aArray) ids.push_back(mcpreq::numberAsInt(v, "an element of " + std::string(aWhat)));
    return ids;
}

} // namespace

// ---- The window's operations without a window ---------------------------------------------------

TGeometryToolContext TKVMCPWindow::geometryToolContext() {
    // Built anew on each call, so the tools work with the active layer and view of this moment. A
    // context kept across a change of layer or view would hold the old values.
    TGeometryToolContext ctx(document(), intersections());
    ctx.ActiveLayer = activeLayer();
    ctx.View = view();
    return ctx;
}

std::vector<TLintWarning> TKVMCPWindow::calcLintWarnings() {
    // Made once, on the first call, and reused by later ones.
    static const TMultiLang texts;
    // The leading :: is needed here and in the defaults below: inside the class the bare name
    // finds the member function, which hides the free function of the same name.
    return ::calcLintWarnings(document(), intersections(), texts, QStringLiteral("en"));
}

bool TKVMCPWindow::resolveShapeIssues(TKV_Path& aShape) {
    // An empty result is taken as nothing fixed. Returning before the snapshot keeps a step
    // without changes out of the undo history, and false lets mcpResolveShape tell the client so.
    if (::resolveShapeIssues(document(), intersections(), &aShape, aShape.FStartPt).empty()) return false;
    saveUndoSnapshot(QStringLiteral("L52020"));
    repaintCanvas();
    return true;
}

int TKVMCPWindow::regularizeAllShapes() {
    const TRegularizeResult r = ::regularizeAllShapes(document(), intersections());
    // Zero edits leave the undo history and the canvas untouched.
    if (r.Total != 0) {
        saveUndoSnapshot(QStringLiteral("L52030"));
        repaintCanvas();
    }
    return r.Total;
}

bool TKVMCPWindow::trimAtPoint(TPointF aPoint) {
    // The outcome carries two separate answers: TakeSnapshot decides about the undo step, Result
    // is what the caller sees. There is no repaint here; mcpTrim does that after a success.
    const TToolOutcome outcome = ::trimAtPoint(geometryToolContext(), aPoint);
    if (outcome.TakeSnapshot) saveUndoSnapshot(QStringLiteral("L52080"));
    return outcome.Result;
}

bool TKVMCPWindow::splitShapeAtPoint(TKV_Path& aShape, TPointF aPoint) {
    return ::splitShapeAtPoint(geometryToolContext(), aShape, aPoint);
}

bool TKVMCPWindow::mirrorShapes(const std::vector<TKV_Path*>& aShapes, TKV_Path& aAxis) {
    return ::mirrorShapes(geometryToolContext(), aShapes, aAxis);
}

TKV_Path* TKVMCPWindow::roundCorner(TKV_Path& aLine1, TKV_Path& aLine2, TPointF aCorner, float aRadius) {
    // The undo step is recorded whatever comes back as the arc, so a caller has to settle
    // beforehand that the corner can be rounded. mcpChamfer does this on copies of the lines.
    TKV_Path* arc = ::roundCorner(geometryToolContext(), &aLine1, &aLine2, aCorner, aRadius);
    saveUndoSnapshot(QStringLiteral("L52100"));
    repaintCanvas();
    return arc;
}

int TKVMCPWindow::snapArcAndBezierEndsToLines() {
    return ::snapArcAndBezierEndsToLines(document(), intersections());
}

// ---- Drawing checks --------------------------------------------------------------------------------

std::string TKVMCPDispatcher::mcpGetLint(std::string_view, const std::string&) {
    // Computed afresh for each request; a drawing without warnings still answers ok with count 0
    // and an empty list.
    const std::vector<TLintWarning> warnings = FWindow.calcLintWarnings();
    TJson list = TJson::array();
    for (const TLintWarning& w : warnings) {
        TJson e = TJson::object();
        e["kind"] = lintKindName(w.Kind).toStdString();
        e["x"] = jsonio::floatNumber(w.Point.X);
        e["y"] = jsonio::floatNumber(w.Point.Y);
        e["info"] = w.Info.toStdString();
        list.push_back(std::move(e));
    }
    TJson reply = TJson::object();
    reply["ok"] = true;
    reply["count"] = static_cast<int>(warnings.size());
    reply["warnings"] = std::move(list);
    return jsonio::write(reply);
}

std::string TKVMCPDispatcher::mcpResolveShape(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    const TJson* idMember = mcpreq::member(*body, "shapeId");
    if (!idMember) return mcpErrorReply("shapeId is required");
    const int id = mcpreq::numberAsInt(*idMember, "member \"shapeId\"");
    TKV_Path* shape = FWindow.document().findShapeByID(id);
    if (!shape) return errorWithId("shape not found", id);
    // The window's operation records the undo step and repaints by itself, so the route adds
    // neither. A second snapshot here would make the user undo twice for one fix.
    if (!FWindow.resolveShapeIssues(*shape))
        return "{\"ok\":false,\"error\":\"the shape has no issues to fix\",\"id\":" + std::to_string(id) + "}";
    // The id is the one from the request; the shape pointer is not used again once the fix has
    // run.
    return "{\"ok\":true,\"id\":" + std::to_string(id) + "}";
}

std::string TKVMCPDispatcher::mcpRegularize(std::string_view, const std::string&) {
    // Having nothing to adjust is a success here, with "adjusted" 0, whereas mcpResolveShape
    // answers ok false when its shape needs no fix.
    const int adjusted = FWindow.regularizeAllShapes();
    return "{\"ok\":true,\"adjusted\":" + std::to_string(adjusted) + "}";
}

// ---- Split, trim, mirror ------------------------------------------------------------------------------

std::string TKVMCPDispatcher::mcpSplitAtIntersection(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    const TJson* idMember = mcpreq::member(*body, "shapeId");
    const TJson* xMember = mcpreq::member(*body, "x");
    const TJson* yMember = mcpreq::member(*body, "y");
    if (!idMember || !xMember || !yMember) return mcpErrorReply("shapeId,x,y are required");
    const int id = mcpreq::numberAsInt(*idMember, "member \"shapeId\"");
    const TPointF near{mcpreq::numberAsFloat(*xMember, "member \"x\""), mcpreq::numberAsFloat(*yMember, "member \"y\"")};
    TShapeList& doc = FWindow.document();
    TKV_Path* shape = doc.findShapeByID(id);
    if (!shape) return errorWithId("shape not found", id);
    if (!isLine(*shape) && shape->FShapeType != ShapeTypes::Arc && !isCircleShape(*shape))
        return mcpErrorReply("only LINE/ARC/CIRCLE can be split at an intersection");

    // The shape's crossing nearest to the point, closer than 5 mm.
    const TIntersection* best = nullptr;
    // The limit doubles as the first best distance, and the comparison is strict: a crossing
    // exactly 5 mm away is not taken, and of two equally near ones the first in the list stays.
    // With distances 3.2, 1.4 and 1.4 the second crossing wins.
    float bestDistance = 5.0f;
    for (const TIntersection* r : FWindow.intersections()) {
        if (r->FPath1 != shape && r->FPath2 != shape) continue;
        const float d = calcDistance(r->FPoint, near);
        if (d < bestDistance) {
            bestDistance = d;
            best = r;
        }
    }
    if (!best) return okFalse("no intersection on this shape near the point");
    // Copied by value because best points into the intersection list, which the split may alter,
    // while the reply still needs the point afterwards.
    const TPointF at = best->FPoint;
    const int before = doc.count();
    if (!FWindow.splitShapeAtPoint(*shape, at)) return okFalse("split failed (point at an endpoint?)");
    // splitShapeAtPoint takes no snapshot, so the route records the step, and only after a split
    // that succeeded. The same division of work holds for mirrorShapes in mcpMirror.
    FWindow.saveUndoSnapshot(QStringLiteral("L41671"));
    FWindow.repaintCanvas();
    TJson reply = TJson::object();
    reply["ok"] = true;
    reply["id"] = id;
    reply["createdIds"] = idArray(idsFrom(doc, before));
    reply["splitPoint"] = mcpPointToJson(at);
    return jsonio::write(reply);
}

std::string TKVMCPDispatcher::mcpTrim(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    // This route answers its own refusals in the ok-false form throughout, even for a body that
    // does not parse.
    if (!body) return okFalse(kInvalidBody);
    const TJson* point = mcpreq::member(*body, "point");
    if (!point || !point->is_object()) return okFalse("point is required");
    const TJson* x = mcpreq::member(*point, "x");
    const TJson* y = mcpreq::member(*point, "y");
    if (!x || !y) return okFalse("point.x and point.y are required");
    const TPointF at{mcpreq::numberAsFloat(*x, "point.x"), mcpreq::numberAsFloat(*y, "point.y")};
    if (!FWindow.trimAtPoint(at)) return okFalse("no trimmable shape found at this point");
    // Only the repaint is left to do: trimAtPoint has already recorded the undo step.
    FWindow.repaintCanvas();
    return "{\"ok\":true}";
}

std::string TKVMCPDispatcher::mcpMirror(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    const TJson* axisMember = mcpreq::member(*body, "axisId");
    if (!axisMember) return mcpErrorReply("axisId is required");
    const int axisId = mcpreq::numberAsInt(*axisMember, "member \"axisId\"");
    TShapeList& doc = FWindow.document();
    TKV_Path* axis = doc.findShapeByID(axisId);
    if (!axis) return errorWithId("axis shape not found", axisId);
    if (!isLine(*axis)) return mcpErrorReply("axis must be a LINE");
    // A line whose ends coincide has no direction, so there is nothing to mirror across.
    if (!isUsableMirrorAxis(*axis)) return okFalse("axis line has no length");
    const TJson* idsMember = mcpreq::member(*body, "shapeIds");
    // The array test comes first so that empty() is asked of an array only. It also means that a
    // wrong type gets this reply and does not reach the exception in readIdArray.
    if (!idsMember || !idsMember->is_array() || idsMember->empty())
        return mcpErrorReply("shapeIds is required and must be non-empty");
    std::vector<TKV_Path*> shapes;
    // The whole list is resolved before anything is mirrored, so one unknown id ends the request
    // with the drawing unchanged.
    for (int id : readIdArray(*idsMember, "member \"shapeIds\"")) {
        TKV_Path* s = doc.findShapeByID(id);
        if (!s) return errorWithId("shape not found", id);
        shapes.push_back(s);
    }
    const int before = doc.count();
    if (!FWindow.mirrorShapes(shapes, *axis)) return okFalse("nothing to mirror besides the axis");
    FWindow.saveUndoSnapshot(QStringLiteral("L41784"));
    FWindow.repaintCanvas();
    TJson reply = TJson::object();
    reply["ok"] = true;
    reply["createdIds"] = idArray(idsFrom(doc, before));
    return jsonio::write(reply);
}

// ---- Corner rounding ----------------------------------------------------------------------------------

std::string TKVMCPDispatcher::mcpChamfer(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    const TJson* m1 = mcpreq::member(*body, "lineId1");
    const TJson* m2 = mcpreq::member(*body, "lineId2");
    if (!m1 || !m2) return mcpErrorReply("lineId1 and lineId2 are required");
    const int id1 = mcpreq::numberAsInt(*m1, "member \"lineId1\"");
    const int id2 = mcpreq::numberAsInt(*m2, "member \"lineId2\"");
    // Without "radiusMm" the corner gets a radius of 5 mm.
    const float radius = mcpreq::optionalMm(*body, "radiusMm", 5.0f);
    TShapeList& doc = FWindow.document();
    // The last shape with each id.
    TKV_Path* l1 = nullptr;
    TKV_Path* l2 = nullptr;
    // The loop runs to the end without a break, which is what makes the last match win.
    for (TKV_Path* s : doc) {
        if (s->FID == id1) l1 = s;
        if (s->FID == id2) l2 = s;
    }
    if (!l1) return okFalse("lineId1 not found");
    if (!l2) return okFalse("lineId2 not found");
    if (!isLine(*l1)) return okFalse("lineId1 is not a line");
    if (!isLine(*l2)) return okFalse("lineId2 is not a line");
    // A corner of no radius has no arc to make; the lines would be cut for nothing.
    if (!(radius > 0.0f)) return okFalse("radiusMm must be greater than 0");

    // Everything is tried on copies first: a refused corner leaves the lines
    // as they were, an extension included.
    const TGeometryToolContext ctx = FWindow.geometryToolContext();
    // Returns null when the corner is ready, else the text of the refusal. It changes the lines it
    // is given (line parameters, clicked point and, if they do not cross yet, their ends), which
    // is why it runs on copies before it runs on the document's lines.
    const auto prepare = [&ctx](TKV_Path& a, TKV_Path& b, TPointF& aCorner) -> const char* {
        a.calcLineParam();
        b.calcLineParam();
        // The corner keeps the parts of the lines on the side of their middles.
        a.setField(a.FClickedPoint, (a.FStartPt + a.FEndPt) * 0.5f);
        // For a line from (0,0) to (10,0) the clicked point becomes (5,0).
        b.setField(b.FClickedPoint, (b.FStartPt + b.FEndPt) * 0.5f);
        if (!a.doesItIntersectWith(b)) {
            TPointF meeting;
            extendOrTrimLines(ctx, a, b, meeting, false);
        }
        // Tested again because the extension above may not have brought the lines together, for
        // instance when they are parallel.
        if (calcPathIntersections(a, b, nullptr, true).empty()) return "lines do not intersect \u2014 cannot chamfer";
        if (!a.calcCrossPointWith(b, aCorner)) return "could not compute intersection point";
        return nullptr;
    };
    TPointF corner;
    {
        // The copies live only in this block. They are prepared in the same way as the real lines
        // will be, so the radius is measured against lines that are already extended, not against
        // their original lengths.
        const std::unique_ptr<TKV_Path> c1 = l1->createCopy();
        const std::unique_ptr<TKV_Path> c2 = l2->createCopy();
        if (const char* refused = prepare(*c1, *c2, corner)) return okFalse(refused);
        if (!cornerRadiusFits(*c1, *c2, corner, radius)) return okFalse("radiusMm is too large for these lines");
    }
    // The result can be ignored: the same steps have just succeeded on copies. The call is still
    // needed, since it puts the extension and the clicked points on the real lines and fills the
    // corner from them.
    prepare(*l1, *l2, corner);

    // The arc is recognised by its id, not by its position or the returned pointer: the first
    // shape whose id was absent before is reported. With ids 1 and 2 before and 1, 2 and 7 after,
    // arcId is 7.
    std::unordered_set<int> existing;
    for (const TKV_Path* s : doc) existing.insert(s->FID);
    FWindow.roundCorner(*l1, *l2, corner, radius);
    for (const TKV_Path* s : doc)
        if (!existing.contains(s->FID))
            return "{\"ok\":true,\"arcId\":" + std::to_string(s->FID) + ",\"lineId1\":" + std::to_string(id1) +
                   ",\"lineId2\":" + std::to_string(id2) + "}";
    return okFalse("chamfer produced no arc");
}

// ---- Offsets --------------------------------------------------------------------------------------------

std::optional<int> TKVMCPDispatcher::readOffsetPaletteIndex(const TJson& aBody) const {
    const TJson* m = mcpreq::member(aBody, "paletteIdx");
    if (!m) return std::nullopt;
    // The request counts entries from 1, the palette from 0: 3 becomes index 2. Zero means the
    // same as a missing member, so the source shape's own entry is used. There is no range check
    // here; a negative or too large number is refused later by paletteShapeStyle.
    const int p = mcpreq::numberAsInt(*m, "member \"paletteIdx\"");
    if (p == 0) return std::nullopt;
    return p - 1;
}

namespace {

// An offset far beyond the single's range leaves infinite coordinates, which
// would spoil every later computation on the drawing.
bool hasFiniteGeometry(const TKV_Path& aShape) {
    // One infinite or NaN coordinate in the end points or the outline points is enough to reject
    // the shape.
    const auto finite = [](TPointF p) { return std::isfinite(p.X) && std::isfinite(p.Y); };
    if (!finite(aShape.FStartPt) || !finite(aShape.FEndPt)) return false;
    for (const TPathPoint& p : aShape.FData.points())
        if (!finite(p.Point)) return false;
    return true;
}

} // namespace

// Serves the request's entry as well as a shape's own FPalletIndex, so a shape with an index
// outside the palette, or one whose entry is null, also fails the request with status 400. The
// message adds 1 to give the number as a client counts it.
TShapeStyle TKVMCPDispatcher::paletteShapeStyle(int aIndex) const {
    const TPalletList& palette = FWindow.palette();
    if (aIndex < 0 || aIndex >= static_cast<int>(palette.size()) || !palette[std::size_t(aIndex)])
        throw EMCPRequestError("palette entry " + std::to_string(aIndex + 1) + " does not exist");
    const TDrawPallet& entry = *palette[std::size_t(aIndex)];
    return {aIndex, entry.getColor(), entry.FThickness, entry.FDash};
}

// Works in three passes: pick the shapes and their styles, build the offsets outside the document,
// then add them. Whatever raises in the first pass therefore leaves the drawing unchanged. The
// shapes are offset independently, so one that gives no result is listed in skippedIds and the
// others go on.
std::string TKVMCPDispatcher::mcpOffset(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    const TJson* distance = mcpreq::member(*body, "distanceMm");
    if (!distance) return mcpErrorReply("distanceMm is required");
    const float d = mcpreq::mmValue(*distance, "member \"distanceMm\"");
    if (!isOffsetDistance(d)) throw EMCPRequestError("member \"distanceMm\" must be at least 0.01 mm");
    const TJson* direction = mcpreq::member(*body, "directionPoint");
    if (!direction) return mcpErrorReply("directionPoint is required");
    const TPointF p = mcpreq::requirePoint(*direction, "member \"directionPoint\"");
    const std::optional<int> requested = readOffsetPaletteIndex(*body);
    const int layer = mcpReadLayerId(*body, FWindow.activeLayer());
    // The optional tells a missing "shapeIds" (the whole drawing) from an empty array (no shape).
    // A listed id that matches no shape shows up in neither createdIds nor skippedIds.
    std::optional<std::unordered_set<int>> listed;
    if (const TJson* ids = mcpreq::member(*body, "shapeIds")) {
        listed.emplace();
        for (int id : readIdArray(*ids, "member \"shapeIds\""))
            if (!listed->insert(id).second) throw EMCPRequestError("member \"shapeIds\" names id " + std::to_string(id) + " twice");
    }

    // Every style is checked before anything is made.
    TShapeList& doc = FWindow.document();
    std::vector<TKV_Path*> targets;
    std::vector<TShapeStyle> styles;
    std::vector<int> skipped;
    for (TKV_Path* s : doc) {
        if (listed && !listed->contains(s->FID)) continue;
        // Stitching holes are set aside before the style lookup, so their palette index cannot
        // fail the request.
        if (s->FShapeType == ShapeTypes::StitchHole) {
            skipped.push_back(s->FID);
            continue;
        }
        // styles and targets grow together: entry i of one belongs to entry i of the other. Push
        // to both or to neither.
        styles.push_back(paletteShapeStyle(requested.value_or(s->FPalletIndex)));
        targets.push_back(s);
    }

    // Kept outside the document until the loop ends, so the targets are read from a drawing that
    // does not grow meanwhile.
    TOffsetShapes made;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        TKV_Path& s = *targets[i];
        const TOffsetShapeMaker maker{false, styles[i], &doc};
        TOffsetShapes shapes;
        if (s.FShapeType == ShapeTypes::Line) {
            shapes.push_back(createOffsetLine(s, p, d, maker));
        } else if (s.FShapeType == ShapeTypes::Arc) {
            // An offset may come in several curves (a Bezier curve, an ellipse
            // or an arc of one); all of them, or none.
            shapes = createOffsetArc(s, p, d, maker);
        } else if (s.FShapeType == ShapeTypes::Bezier) {
            shapes = createOffsetShape(s, p, d, maker);
        } else if (s.FShapeType == ShapeTypes::Ellipse) {
            // Required by the call, which also gives back a radius; the route does not use it.
            float radius = 0.0f;
            shapes = createOffsetCircle(s, p, d, maker, radius);
        }
        // The empty test is needed because all_of is true for an empty range, and shape types
        // without a branch above arrive here empty. A single null or non-finite piece discards the
        // whole offset of its source.
        const bool sound = !shapes.empty() && std::all_of(shapes.begin(), shapes.end(), [](const auto& shape) {
            return shape && hasFiniteGeometry(*shape);
        });
        if (!sound) {
            skipped.push_back(s.FID);
            continue;
        }
        for (auto& shape : shapes) made.push_back(std::move(shape));
    }
    std::vector<int> created;
    for (std::unique_ptr<TKV_Path>& shape : made) {
        shape->setField(shape->FLayerID, layer);
        FWindow.calcIntersectionsOfPath(*shape);
        // Read before the move below, after which the pointer is null.
        created.push_back(shape->FID);
        doc.add(std::move(shape), layer);
    }
    // Ends are snapped before the snapshot so that the undo step holds their final positions. If
    // nothing was created, no step is recorded, yet the reply is still ok with the skipped ids.
    if (!created.empty()) {
        FWindow.snapArcAndBezierEndsToLines();
        FWindow.saveUndoSnapshot(QStringLiteral("L42223"));
        FWindow.repaintCanvas();
    }
    TJson reply = TJson::object();
    reply["ok"] = true;
    reply["createdIds"] = idArray(created);
    reply["skippedIds"] = idArray(skipped);
    return jsonio::write(reply);
}

// Treats the listed shapes as one connected chain, unlike mcpOffset: an unknown id, an unsupported
// type or a result out of range refuses the whole request instead of skipping one shape. The
// document is touched only after these checks.
std::string TKVMCPDispatcher::mcpSmartOffset(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    const TJson* idsMember = mcpreq::member(*body, "shapeIds");
    if (!idsMember || !idsMember->is_array() || idsMember->empty())
        return mcpErrorReply("shapeIds is required and must be non-empty");
    const TJson* direction = mcpreq::member(*body, "directionPoint");
    if (!direction || !direction->is_object()) return mcpErrorReply("directionPoint is required");
    const TJson* distance = mcpreq::member(*body, "distanceMm");
    if (!distance) return mcpErrorReply("distanceMm is required");
    const std::vector<int> ids = readIdArray(*idsMember, "member \"shapeIds\"");
    const TPointF p = mcpreq::requirePoint(*direction, "member \"directionPoint\"");
    const float d = mcpreq::mmValue(*distance, "member \"distanceMm\"");
    if (!isOffsetDistance(d)) throw EMCPRequestError("member \"distanceMm\" must be at least 0.01 mm");
    bool closed = false;
    if (const TJson* c = mcpreq::member(*body, "closed")) {
        if (!c->is_boolean()) throw EMCPRequestError("member \"closed\" must be a boolean");
        closed = c->get<bool>();
    }
    const std::optional<int> requested = readOffsetPaletteIndex(*body);
    const int layer = mcpReadLayerId(*body, FWindow.activeLayer());

    TShapeList& doc = FWindow.document();
    std::vector<TKV_Path*> shapes;
    for (int id : ids) {
        TKV_Path* s = doc.findShapeByID(id);
        if (!s) return errorWithId("shape not found", id);
        if (s->FShapeType != ShapeTypes::Bezier && !isLine(*s) && s->FShapeType != ShapeTypes::Arc)
            return errorWithId("shape type not supported for smart offset", id);
        shapes.push_back(s);
    }
    std::vector<std::unique_ptr<TKV_Path>> copies;  // reversed pieces, freed on return
    if (shapes.size() > 1) {
        std::vector<TKV_Path*> chain;
        // On success the pieces are in chain order and some may point into copies, which therefore
        // has to outlive the last use of shapes. On failure the request's order stays.
        if (sortIntoChain(shapes, chain, copies)) shapes = chain;
    }
    // A loop's last piece is joined back to its first: pieces whose ends do
    // not meet (as the offset tool sees a loop) would be pulled together.
    if (closed && shapes.size() > 1) {
        // Measured after the sorting, on the chain's real ends, and per axis: a gap of (0.4, 0.4)
        // passes although the distance is about 0.57, while (0.6, 0) is refused.
        const TPointF gap = shapes.back()->FEndPt - shapes.front()->FStartPt;
        if (std::fabs(gap.X) > kClosedChainReach || std::fabs(gap.Y) > kClosedChainReach)
            return okFalse("closed is true but the chain's ends do not meet");
    }
    // Each result in the style of the request's entry, else of the piece it
    // comes from (a join line: of the piece before it).
    std::vector<TShapeStyle> styles;
    for (const TKV_Path* s : shapes) styles.push_back(paletteShapeStyle(requested.value_or(s->FPalletIndex)));
    // front() is valid because an empty "shapeIds" was refused above. The maker takes a single
    // style, so the results are restyled one by one when they are added.
    TOffsetShapeMaker maker{false, styles.front(), &doc};
    std::vector<std::size_t> sourceOf;
    TOffsetShapes made = smartOffsetChain(shapes, p, closed, d, maker, &sourceOf);
    // Checked for the complete chain before the first piece is added, so a refusal cannot leave
    // half an offset in the drawing.
    for (const std::unique_ptr<TKV_Path>& s : made)
        if (!hasFiniteGeometry(*s)) throw EMCPRequestError("the offset lies beyond the coordinate range");

    std::vector<int> created;
    for (std::size_t i = 0; i < made.size(); ++i) {
        TKV_Path& s = *made[i];
        // sourceOf runs parallel to made and holds positions in the chain: a result with sourceOf
        // 1 takes the style of the second piece. This is why styles was filled after the sorting.
        const TShapeStyle& style = styles[sourceOf[i]];
        s.setField(s.FPalletIndex, style.PalletIndex);
        s.setField(s.FColor, style.Color);
        s.setField(s.FThickness, style.Thickness);
        s.setField(s.FDash, style.Dash);
        s.setField(s.FLayerID, layer);
        FWindow.calcIntersectionsOfPath(s);
        created.push_back(s.FID);
        doc.add(std::move(made[i]), layer);
    }
    if (!created.empty()) {
        FWindow.snapArcAndBezierEndsToLines();
        FWindow.saveUndoSnapshot(QStringLiteral("L42388"));
        FWindow.repaintCanvas();
    }
    // No result is an error here, while mcpOffset answers ok with an empty createdIds; no undo
    // step has been recorded at this point.
    if (created.empty()) return okFalse("the chain gives no offset at this distance");
    TJson reply = TJson::object();
    reply["ok"] = true;
    reply["createdIds"] = idArray(created);
    return jsonio::write(reply);
}
