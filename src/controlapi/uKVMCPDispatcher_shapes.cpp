// The routes that create lines, circles, arcs, Bezier curves and single
// stitching holes, change a shape's geometry or style, and delete shapes. They
// build the same shapes the drawing tools build, keep the intersection list
// current, and end with one undo snapshot and a repaint.
#include "controlapi/uKVMCPDispatcher.h"

#include "controlapi/uKVMCPRequest.h"
#include "editing/uSelection.h"
#include "geometry/uIntersectionUpkeep.h"

#include <QString>

#include <array>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr const char* kInvalidBody = "invalid JSON body";

// aMember goes into the reply unescaped, so it must be a plain literal such as "id" or "deletedId"
// that needs no JSON quoting.
std::string okWithId(const char* aMember, int aId) {
    return std::string("{\"ok\":true,\"") + aMember + "\":" + std::to_string(aId) + "}";
}

std::string notFound(int aId) { return "{\"ok\":false,\"error\":\"shape not found\",\"id\":" + std::to_string(aId) + "}"; }

// The geometry of an arc from its centre, radius and angles in radians.
struct TArcGeometry {
    TPointF Centre, Start, End;
    float Radius = 0.0f;
    // Signed, end angle minus start angle, and not reduced to one turn: the sign carries the
    // drawing direction, which Start and End alone can't tell.
    float Sweep = 0.0f;  // degrees
};

TArcGeometry readArc(const TJson& aBody) {
    TArcGeometry a;
    // Everything is read and computed in double and narrowed to float as the last step, so
    // rounding does not build up between the centre and the two end points.
    const double cx = mcpreq::withinDrawing(mcpreq::requireDouble(aBody, "cx"), "member \"cx\"");
    const double cy = mcpreq::withinDrawing(mcpreq::requireDouble(aBody, "cy"), "member \"cy\"");
    const double r = mcpreq::withinDrawing(mcpreq::requireDouble(aBody, "r"), "member \"r\"");
    const double a0 = mcpreq::requireDouble(aBody, "startAngle");
    const double a1 = mcpreq::requireDouble(aBody, "endAngle");
    a.Centre = {static_cast<float>(cx), static_cast<float>(cy)};
    a.Radius = static_cast<float>(r);
    // The end points follow from centre, radius and angle: with cx 10, cy 0, r 5 and startAngle 0
    // the arc starts at (15, 0).
    a.Start = {static_cast<float>(cx + r * std::cos(a0)), static_cast<float>(cy + r * std::sin(a0))};
    a.End = {static_cast<float>(cx + r * std::cos(a1)), static_cast<float>(cy + r * std::sin(a1))};
    // From 0 to pi/2 this gives 90, from pi/2 to 0 it gives -90.
    a.Sweep = static_cast<float>((a1 - a0) * 180.0 / std::numbers::pi);
    // The test comes after the conversion to float because angles that are finite as double can
    // still give a sweep too large for one. Throwing here means that neither the add nor the
    // update route has touched a shape yet.
    if (!std::isfinite(a.Sweep) || !std::isfinite(a.Start.X) || !std::isfinite(a.Start.Y) ||
        !std::isfinite(a.End.X) || !std::isfinite(a.End.Y))
        throw EMCPRequestError("the arc's angles or radius are out of range");
    return a;
}

void drawArc(TKV_Path& aShape, const TArcGeometry& a) {
    // An arc is drawn as part of an ellipse with two equal radii. Creating and updating both come
    // through here, so the same numbers give the same outline either way.
    aShape.drawArcPath(a.Centre, {a.Radius, a.Radius}, a.Start, a.End, a.Sweep);
}

// The four points of a Bezier curve; aPoints must be an array of four.
std::array<TPointF, 4> readBezierPoints(const TJson& aPoints) {
    // The order is start point, first control point, second control point, end point. The size is
    // not checked here: both callers refuse an array that does not hold exactly four elements
    // before they call.
    std::array<TPointF, 4> p;
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = mcpreq::requirePoint(aPoints[i], "element " + std::to_string(i) + " of \"points\"");
    return p;
}

// What an update may change of a shape (style, geometry, outline), exactly,
// to tell a change from a request that repeats what the shape already is.
std::string updatableState(const TKV_Path& aShape) {
    std::string bytes;
    // Copies the raw bytes of a value, so it suits plain numbers and the like, not types that hold
    // pointers. Points are put coordinate by coordinate. The comparison is bitwise, which makes
    // even 0.0 and -0.0 count as different.
    const auto put = [&bytes](const auto& v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(aShape.FPalletIndex);
    put(aShape.FColor);
    put(aShape.FThickness);
    put(aShape.FDash);
    for (const TPointF p : {aShape.FStartPt, aShape.FEndPt, aShape.FBezierCp1, aShape.FBezierCp2, aShape.FCenter}) {
        put(p.X);
        put(p.Y);
    }
    put(aShape.FWidth);
    put(aShape.FHeight);
    put(aShape.FStartAngle);
    put(aShape.FSweepAngle);
    // The outline text has no fixed length, so it goes last, after the fixed-size fields; that way
    // two different states can't run together into the same bytes. A field that an update learns
    // to change must be added to this function, or the change would be reported as nothing to
    // change.
    bytes += aShape.FData.toSvgText();
    return bytes;
}

} // namespace

// ---- Creating ------------------------------------------------------------------------------

std::unique_ptr<TKV_Path> TKVMCPDispatcher::newStyledShape(const TDrawPallet& aEntry, int aIndex) {
    // The shape belongs to the caller and is not in the document yet. The add routes call this
    // after reading the whole request, so a refused request never gets as far as asking for an id.
    return std::make_unique<TKV_Path>(aIndex, aEntry.getColor(), aEntry.FThickness, aEntry.FDash,
                                      FWindow.document().getNextID());
}

std::string TKVMCPDispatcher::addNewShape(std::unique_ptr<TKV_Path> aShape, int aLayer, const char* aTag) {
    TShapeList& doc = FWindow.document();
    // The layer first: the intersection upkeep looks at it.
    aShape->setField(aShape->FLayerID, aLayer);
    // Runs while the shape is still outside the document and still owned here, with its geometry
    // already drawn by the calling route.
    FWindow.calcIntersectionsOfPath(*aShape);
    // Read before the move below, which leaves aShape empty.
    const int id = aShape->FID;
    doc.add(std::move(aShape), aLayer);
    // The snapshot follows the add so that it records the drawing with the new shape in it.
    FWindow.saveUndoSnapshot(QString::fromLatin1(aTag));
    FWindow.repaintCanvas();
    return okWithId("id", id);
}

std::string TKVMCPDispatcher::mcpAddLine(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    const float x1 = mcpreq::requireMm(*body, "x1");
    const float y1 = mcpreq::requireMm(*body, "y1");
    const float x2 = mcpreq::requireMm(*body, "x2");
    const float y2 = mcpreq::requireMm(*body, "y2");
    int index = 0;
    // The call returns the palette entry and sets index to its number; the shape needs both, the
    // number and the colour, thickness and dash copied from the entry.
    const TDrawPallet& entry = mcpReadPalette(*body, index);
    const int layer = mcpReadLayerId(*body, FWindow.activeLayer());
    auto s = newStyledShape(entry, index);
    s->drawLinePath({x1, y1}, {x2, y2});
    return addNewShape(std::move(s), layer, "L40858");
}

std::string TKVMCPDispatcher::mcpAddCircle(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    const float cx = mcpreq::requireMm(*body, "cx");
    const float cy = mcpreq::requireMm(*body, "cy");
    const float r = mcpreq::requireMm(*body, "r");
    int index = 0;
    const TDrawPallet& entry = mcpReadPalette(*body, index);
    const int layer = mcpReadLayerId(*body, FWindow.activeLayer());
    auto s = newStyledShape(entry, index);
    // The path takes full width and height, not radii: r 5 becomes 10 by 10. A circle is thus an
    // ellipse with equal sides, and mcpUpdateShape later handles it in its ellipse branch.
    s->drawEllipsePath({cx, cy}, 2.0f * r, 2.0f * r);
    return addNewShape(std::move(s), layer, "L40896");
}

std::string TKVMCPDispatcher::mcpAddArc(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    // May throw for unusable angles or radius, which is why it runs before a shape is made.
    const TArcGeometry arc = readArc(*body);
    int index = 0;
    const TDrawPallet& entry = mcpReadPalette(*body, index);
    const int layer = mcpReadLayerId(*body, FWindow.activeLayer());
    auto s = newStyledShape(entry, index);
    drawArc(*s, arc);
    return addNewShape(std::move(s), layer, "L40948");
}

std::string TKVMCPDispatcher::mcpAddBezier(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    const TJson* points = mcpreq::member(*body, "points");
    // The null test must stay first, since the other two follow the pointer. The count matters
    // because readBezierPoints indexes elements 0 to 3 without looking.
    if (!points || !points->is_array() || points->size() != 4)
        return mcpErrorReply("points must have exactly 4 elements [P0,C1,C2,P1]");
    const auto p = readBezierPoints(*points);
    int index = 0;
    const TDrawPallet& entry = mcpReadPalette(*body, index);
    const int layer = mcpReadLayerId(*body, FWindow.activeLayer());
    auto s = newStyledShape(entry, index);
    s->drawBezierPath(p[0], p[1], p[2], p[3]);
    return addNewShape(std::move(s), layer, "L41000");
}

std::string TKVMCPDispatcher::mcpAddStitchHole(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    // Braces evaluate from left to right, so cx is read, and complained about, before cy.
    const TPointF centre{mcpreq::requireMm(*body, "cx"), mcpreq::requireMm(*body, "cy")};
    const float angle = mcpreq::optionalFloat(*body, "angle", 0.0f);
    // Case does not matter, and a word other than french, flat or round falls through to the
    // diamond shape below.
    const QString kind = QString::fromStdString(mcpreq::optionalString(*body, "stitchType", "diamond")).toLower();
    const int layer = mcpReadLayerId(*body, FWindow.activeLayer());

    // Unlike the other add routes, colour, thickness and dash come from the window's hole style,
    // not from a palette member of the request. That is also why this route does not end in
    // addNewShape, which would calculate intersections for the hole as well.
    const TKVMCPHoleStyle style = FWindow.holeStyle();
    if (!style.Iron) throw EMCPStateError("no pricking iron is selected");
    auto s = std::make_unique<TKV_Path>(kPalletStitchingHole, style.Color, style.Thickness, style.Dash,
                                        FWindow.document().getNextID());
    // The thread points take the iron's slant from the shape: the iron goes first.
    s->setField(s->FPrickingIron, style.Iron);
    // The reference stays good to the end of the method because the local style keeps hold of the
    // iron. The inverted flag reaches the french and diamond shapes; flat and round take none.
    const TPrickingIron& iron = *style.Iron;
    if (kind == QLatin1String("french"))
        s->setAsFrenchHole(centre, iron, style.Inverted, angle, 0.0f);
    else if (kind == QLatin1String("flat"))
        s->setAsFlatHole(centre, iron, angle, 0.0f);
    else if (kind == QLatin1String("round"))
        s->setAsRoundHole(centre, iron, angle, 0.0f);
    else
        s->setAsDiamondHole(centre, iron, style.Inverted, angle, 0.0f);
    // A hole's position is its start point (records, duplicate search), as
    // for the holes the stitching tool punches.
    s->setField(s->FStartPt, centre);
    const int id = s->FID;
    FWindow.document().add(std::move(s), layer);
    FWindow.saveUndoSnapshot(QStringLiteral("L41195"));
    FWindow.repaintCanvas();
    return okWithId("id", id);
}

// ---- Changing ------------------------------------------------------------------------------

std::string TKVMCPDispatcher::mcpUpdateShape(std::string_view aPath, const std::string& aBody) {
    const int id = idFromPath(aPath);
    if (id < 0) return mcpErrorReply("invalid id in path");
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    TKV_Path* s = FWindow.document().findShapeByID(id);
    if (!s) return notFound(id);

    // Every member is read and checked before anything changes, so a refused
    // request leaves the shape as it was.
    const TDrawPallet* entry = nullptr;
    // Without a numeric paletteIdx, entry stays null and the shape keeps its style, where the add
    // routes would go on to read a palette entry regardless.
    int index = 0;
    if (mcpreq::hasNumber(*body, "paletteIdx")) entry = &mcpReadPalette(*body, index);

    // The shape's own type picks the one geometry that may change, and members meant for another
    // type are ignored. A line sent "cx" stays at None, though a paletteIdx in the same request
    // still applies.
    enum class TChange { None, Bezier, Line, Ellipse, Arc } change = TChange::None;
    std::array<TPointF, 4> bezier{};
    TPointF lineStart, lineEnd, centre;
    float width = 0.0f, height = 0.0f;
    TArcGeometry arc;
    const QString& type = s->FShapeType;
    if (type == ShapeTypes::Bezier && mcpreq::member(*body, "points")) {
        const TJson& points = *mcpreq::member(*body, "points");
        if (!points.is_array()) throw EMCPRequestError("member \"points\" must be an array");
        if (points.size() != 4) return mcpErrorReply("bezier requires points:[P0,C1,C2,P1]");
        bezier = readBezierPoints(points);
        change = TChange::Bezier;
    } else if (type == ShapeTypes::Line && mcpreq::member(*body, "x1")) {
        // The presence of x1 selects this branch, and from then on all four coordinates are
        // required; a line can't be moved by one end alone.
        lineStart = {mcpreq::requireMm(*body, "x1"), mcpreq::requireMm(*body, "y1")};
        lineEnd = {mcpreq::requireMm(*body, "x2"), mcpreq::requireMm(*body, "y2")};
        change = TChange::Line;
    } else if (type == ShapeTypes::Ellipse && mcpreq::member(*body, "cx")) {
        centre = {mcpreq::requireMm(*body, "cx"), mcpreq::requireMm(*body, "cy")};
        // Both radii are needed for this form: rx 3 and ry 2 give 6 by 4. With one of them
        // missing, r is required instead and gives a circle.
        if (mcpreq::member(*body, "rx") && mcpreq::member(*body, "ry")) {
            width = 2.0f * mcpreq::requireMm(*body, "rx");
            height = 2.0f * mcpreq::requireMm(*body, "ry");
        } else {
            width = height = 2.0f * mcpreq::requireMm(*body, "r");
        }
        // Doubling can push a large but finite float to infinity, so the result is tested, not
        // just the input.
        if (!std::isfinite(width) || !std::isfinite(height)) throw EMCPRequestError("the radii are out of range");
        change = TChange::Ellipse;
    } else if (type == ShapeTypes::Arc && mcpreq::member(*body, "cx")) {
        arc = readArc(*body);
        change = TChange::Arc;
    }

    // Must be taken after the last check and before the first setField, as it is what the outcome
    // is compared with at the end.
    const std::string before = updatableState(*s);
    if (entry) {
        s->setField(s->FPalletIndex, index);
        s->setField(s->FColor, entry->getColor());
        s->setField(s->FThickness, entry->FThickness);
        s->setField(s->FDash, entry->FDash);
    }
    TIntersections& list = FWindow.intersections();
    // The entries for the old outline must go before it is redrawn. This also happens when just
    // the style changes; the recalculation below then puts the entries back.
    removeIntersectionsOfPath(list, s);
    switch (change) {
        case TChange::Bezier: s->drawBezierPath(bezier[0], bezier[1], bezier[2], bezier[3]); break;
        case TChange::Line: s->drawLinePath(lineStart, lineEnd); break;
        case TChange::Ellipse: s->drawEllipsePath(centre, width, height); break;
        case TChange::Arc: drawArc(*s, arc); break;
        case TChange::None: break;
    }
    // The boundary belongs to the old outline, so it is reset after the redraw and before the
    // intersections are calculated again.
    s->resetBoundary();
    FWindow.calcIntersectionsOfPath(*s);
    // Nothing to apply, or only what the shape already was: no step.
    if (updatableState(*s) == before) return "{\"ok\":false,\"error\":\"nothing to change\",\"id\":" + std::to_string(id) + "}";
    FWindow.saveUndoSnapshot(QStringLiteral("L41143"));
    FWindow.repaintCanvas();
    return okWithId("id", id);
}

// ---- Deleting ------------------------------------------------------------------------------

int TKVMCPDispatcher::deleteShapes(const std::vector<TKV_Path*>& aShapes) {
    // Relinks, releases and removes, and returns the number removed. The undo snapshot and the
    // repaint are left to the caller, so that a bulk delete makes a single step.
    TShapeList& doc = FWindow.document();
    // A stitch row stays one row: the neighbours of a deleted hole are linked
    // to each other (the first hole with an id is the one links name).
    std::unordered_map<int, TKV_Path*> holes;
    for (TKV_Path* s : doc)
        if (s->FShapeType == ShapeTypes::StitchHole) holes.emplace(s->FID, s);
    auto holeWithId = [&](int aId) -> TKV_Path* {
        // A negative id means that there is no neighbour on that side.
        if (aId < 0) return nullptr;
        const auto it = holes.find(aId);
        return it == holes.end() ? nullptr : it->second;
    };
    // Each turn reads the links as earlier turns left them, so neighbouring deleted holes close up
    // too. In a row 1-2-3-4 losing 2 and 3, the first turn links 1 with 3 and the second links 1
    // with 4.
    for (TKV_Path* h : aShapes) {
        if (h->FShapeType != ShapeTypes::StitchHole) continue;
        TKV_Path* prev = holeWithId(h->FPrevStitchID);
        TKV_Path* next = holeWithId(h->FNextStitchID);
        // A neighbour is changed only if its link really points back at this hole. When two holes
        // link to each other in a ring, the survivor would end up linked to itself, so it gets -1
        // instead.
        if (prev && prev != h && prev->FNextStitchID == h->FID)
            prev->setField(prev->FNextStitchID, h->FNextStitchID == prev->FID ? -1 : h->FNextStitchID);
        if (next && next != h && next->FPrevStitchID == h->FID)
            next->setField(next->FPrevStitchID, h->FPrevStitchID == next->FID ? -1 : h->FPrevStitchID);
    }
    // The window drops its hold on the shapes while the pointers are still valid; after the
    // removal below they must not be used again.
    FWindow.letGoOfShapes(aShapes);
    return removeShapes(doc, FWindow.intersections(), aShapes);
}

std::string TKVMCPDispatcher::mcpDeleteShape(std::string_view aPath, const std::string&) {
    const int id = idFromPath(aPath);
    if (id < 0) return mcpErrorReply("invalid id");
    TKV_Path* s = FWindow.document().findShapeByID(id);
    if (!s) return notFound(id);
    // From here on the reply works with id, not with s.
    deleteShapes({s});
    FWindow.saveUndoSnapshot(QStringLiteral("L41225"));
    FWindow.repaintCanvas();
    return okWithId("deletedId", id);
}

std::string TKVMCPDispatcher::mcpDeleteShapes(std::string_view, const std::string& aBody) {
    TShapeList& doc = FWindow.document();
    // Only an absent or empty body clears the drawing; anything else must be
    // the bulk form, so a mistyped request never wipes the drawing.
    if (aBody.find_first_not_of(" \t\r\n") == std::string::npos) {
        // Counted up front for the reply, since the document is empty afterwards. An already empty
        // drawing reports 0 and makes no undo step.
        const int before = doc.count();
        if (before > 0) {
            // A copy of the list, because removeShapes changes the document's own while working
            // through it. No hole survives, so the relinking in deleteShapes is not needed here.
            const std::vector<TKV_Path*> all = doc.shapes();
            FWindow.letGoOfShapes(all);
            clearIntersectionList(FWindow.intersections());
            removeShapes(doc, FWindow.intersections(), all);
            FWindow.saveUndoSnapshot(QStringLiteral("L41323"));
            FWindow.repaintCanvas();
        }
        return "{\"ok\":true,\"deletedCount\":" + std::to_string(before) + ",\"notFoundIds\":[]}";
    }
    const auto body = mcpreq::parseObject(aBody);
    // A body that does not parse and a body without an "ids" array both end in the same refusal.
    const TJson* ids = body ? mcpreq::member(*body, "ids") : nullptr;
    if (!ids || !ids->is_array()) return mcpErrorReply(kInvalidBody);

    // Every id is read before anything goes.
    std::vector<int> requested;
    requested.reserve(ids->size());
    for (std::size_t i = 0; i < ids->size(); ++i)
        requested.push_back(mcpreq::numberAsInt((*ids)[i], "element " + std::to_string(i) + " of \"ids\""));
    // The set serves the lookup; the vector keeps the order and the repeats of the request for the
    // report of missing ids.
    const std::unordered_set<int> wanted(requested.begin(), requested.end());

    std::vector<TKV_Path*> going;
    std::unordered_set<int> found;
    for (TKV_Path* s : doc)
        if (wanted.count(s->FID)) {
            // Shapes that share an id all go, and each one counts towards deletedCount, which can
            // therefore exceed the number of ids sent.
            going.push_back(s);
            found.insert(s->FID);
        }
    std::string notFoundIds;
    // Keeps a repeated id from being reported twice: for ids 7, 9, 7 with only 9 in the drawing,
    // the list reads 7 once.
    std::unordered_set<int> listed;
    for (int id : requested)
        if (!found.count(id) && listed.insert(id).second) {
            if (!notFoundIds.empty()) notFoundIds += ',';
            notFoundIds += std::to_string(id);
        }
    const int deleted = going.empty() ? 0 : deleteShapes(going);
    // A request whose ids match nothing still answers ok, with count 0, but leaves no undo step.
    if (deleted > 0) {
        FWindow.saveUndoSnapshot(QStringLiteral("L41301"));
        FWindow.repaintCanvas();
    }
    return "{\"ok\":true,\"deletedCount\":" + std::to_string(deleted) + ",\"notFoundIds\":[" + notFoundIds + "]}";
}
