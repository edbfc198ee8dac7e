// The marking routes (centre lines, a distance mark) and the route finder's
// diagnostic run between two points.
#include "controlapi/uKVMCPDispatcher.h"

#include "controlapi/uKVMCPRequest.h"
#include "editing/uMarkingTools.h"
#include "geometry/UPathConnection.h"

namespace {

// Serves three JSON routes: two draw marking lines into the window's document, the third reports
// what a route search between two points found. The drawing routes go through the TKVMCPWindow
// methods, which hand free functions of the same name a TMarkingTarget built from the window's
// palette, layer and callbacks. The ruler route fills a local TVertexNetwork, copies its vertices,
// joints and chain into the reply and then clears it. A body that does not parse gets an error
// reply, while a bad divisions or drawEdges value throws EMCPRequestError.
constexpr const char* kInvalidBody = "invalid JSON body";

// The current palette entry's style, entry 0 when none is current.
TMarkingTarget defaultTarget(TKVMCPWindow& aWindow) {
    TMarkingTarget t;
    t.Document = &aWindow.document();
    const TPalletList& palette = aWindow.palette();
    int index = aWindow.currentPaletteIndex();
    // With 3 entries, -1 and 3 both become 0. An empty palette also gives 0, and the check below
    // then leaves t.Style as constructed.
    if (index < 0 || index >= static_cast<int>(palette.size())) index = 0;
    if (!palette.empty()) {
        const TDrawPallet& e = *palette[static_cast<std::size_t>(index)];
        t.Style = {index, e.getColor(), e.FThickness, e.FDash};
    }
    t.Layer = aWindow.activeLayer();
    // Both callbacks hold the window by reference, so the target must not outlive it; the callers
    // here build one for a single call.
    t.CalcIntersections = [&aWindow](TKV_Path& s) { aWindow.calcIntersectionsOfPath(s); };
    t.SaveSnapshot = [&aWindow](const QString& aTag) { aWindow.saveUndoSnapshot(aTag); };
    return t;
}

// Lists the ids from index aFirst to the end, which are the new shapes as long as shapes are
// appended. With 12 shapes before and 15 after, items 12, 13 and 14 are listed; an unchanged count
// gives an empty array.
TJson createdIdsFrom(TShapeList& aDocument, int aFirst) {
    TJson ids = TJson::array();
    for (int i = aFirst; i < aDocument.count(); ++i) ids.push_back(aDocument.items(i)->FID);
    return ids;
}

} // namespace

std::vector<TKV_Path*> TKVMCPWindow::addCenterLines(TPointF aP1, TPointF aP2, int aDivisions, bool aWithEnds,
                                                    float aLength) {
    return ::addCenterLines(defaultTarget(*this), aP1, aP2, aDivisions, aWithEnds, false, aLength);
}

TKV_Path* TKVMCPWindow::createDistanceMark(TKV_Path& aRefShape, TPointF aPoint) {
    return ::createDistanceMark(defaultTarget(*this), aRefShape, aPoint, 3.0f);
}

namespace {
constexpr int kMaxCenterLineDivisions = 1000;
} // namespace

std::string TKVMCPDispatcher::mcpCenterLine(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    for (const char* key : {"x1", "y1", "x2", "y2", "lengthMm"})
        if (!mcpreq::member(*body, key)) return mcpErrorReply("x1,y1,x2,y2,lengthMm are required");
    const TPointF p1{mcpreq::requireMm(*body, "x1"), mcpreq::requireMm(*body, "y1")};
    const TPointF p2{mcpreq::requireMm(*body, "x2"), mcpreq::requireMm(*body, "y2")};
    const float length = mcpreq::requireMm(*body, "lengthMm");
    int divisions = 1;
    if (const TJson* d = mcpreq::member(*body, "divisions")) divisions = mcpreq::numberAsInt(*d, "divisions");
    // The tool's own box stops at 1000; a count near the integer range would
    // keep the program busy for hours.
    if (divisions > kMaxCenterLineDivisions)
        throw EMCPRequestError("member \"divisions\" must not exceed " + std::to_string(kMaxCenterLineDivisions));
    bool drawEdges = true;
    if (const TJson* e = mcpreq::member(*body, "drawEdges")) {
        if (!e->is_boolean()) throw EMCPRequestError("member \"drawEdges\" must be a boolean");
        drawEdges = e->get<bool>();
    }
    TShapeList& doc = FWindow.document();
    // Must be taken before the lines are added, because createdIdsFrom treats everything from this
    // index on as new.
    const int before = doc.count();
    if (FWindow.addCenterLines(p1, p2, divisions, drawEdges, length).empty())
        return "{\"ok\":false,\"error\":\"no centre line to add (one division without its edges)\"}";
    FWindow.repaintCanvas();
    TJson reply = TJson::object();
    reply["ok"] = true;
    reply["createdIds"] = createdIdsFrom(doc, before);
    return jsonio::write(reply);
}

std::string TKVMCPDispatcher::mcpDistanceMarking(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    for (const char* key : {"refShapeId", "x", "y"})
        if (!mcpreq::member(*body, key)) return mcpErrorReply("refShapeId,x,y are required");
    const int id = mcpreq::numberAsInt(*mcpreq::member(*body, "refShapeId"), "refShapeId");
    const TPointF point{mcpreq::requireMm(*body, "x"), mcpreq::requireMm(*body, "y")};
    TKV_Path* ref = FWindow.document().findShapeByID(id);
    if (!ref) return "{\"error\":\"reference shape not found\",\"id\":" + std::to_string(id) + "}";
    TKV_Path* mark = FWindow.createDistanceMark(*ref, point);
    if (!mark) return "{\"ok\":false,\"error\":\"could not create marking line (point not on reference?)\"}";
    // The id and the flag are copied out before the snapshot; after it the mark is looked up by
    // id, so the reply does not depend on the old pointer still being valid.
    const int markId = mark->FID;
    const bool atCreate = mark->FIsFreeAngle;
    FWindow.saveUndoSnapshot(QStringLiteral("L41888"));
    FWindow.repaintCanvas();
    // Read again from the document: the snapshot must not have changed the flag.
    TKV_Path* again = FWindow.document().findShapeByID(markId);
    const bool afterSnapshot = again ? again->FIsFreeAngle : atCreate;
    TJson reply = TJson::object();
    reply["ok"] = true;
    reply["id"] = markId;
    reply["atCreate"] = atCreate;
    reply["afterSnapshot"] = afterSnapshot;
    return jsonio::write(reply);
}

std::string TKVMCPDispatcher::mcpRuler(std::string_view, const std::string& aBody) {
    const auto body = mcpreq::parseObject(aBody);
    if (!body) return mcpErrorReply(kInvalidBody);
    const TPointF rp1{mcpreq::requireFloat(*body, "x1"), mcpreq::requireFloat(*body, "y1")};
    const TPointF rp2{mcpreq::requireFloat(*body, "x2"), mcpreq::requireFloat(*body, "y2")};
    TVertexNetwork net(FWindow.document(), FWindow.intersections());
    // A false result does not end the route: the vertices and joints are still listed, so a failed
    // search can be examined.
    const bool connected = net.dpConnect(rp1, rp2);

    TJson reply = TJson::object();
    reply["rp1"] = mcpPointToJson(rp1);
    reply["rp2"] = mcpPointToJson(rp2);
    reply["connected"] = connected;
    reply["totalDistance"] = net.FEndVertex ? jsonio::floatNumber(net.FEndVertex->FMinDist) : TJson(nullptr);
    auto indexOrNull = [](int i) { return i >= 0 ? TJson(i) : TJson(nullptr); };

    TJson vertices = TJson::array();
    for (int i = 0; i < net.count(); ++i) {
        const TRouteVertex* v = net.items(i);
        TJson e = TJson::object();
        e["idx"] = i;
        e["point"] = mcpPointToJson(v->FPoint);
        e["minDist"] = jsonio::floatNumber(v->FMinDist);
        e["minDistJointIdx"] = v->FMinDistJoint ? indexOrNull(net.indexOfJoint(v->FMinDistJoint)) : TJson(nullptr);
        e["minDistFromVertexIdx"] =
            v->FMinDistFromVertex ? indexOrNull(net.indexOf(v->FMinDistFromVertex)) : TJson(nullptr);
        e["isStart"] = v == net.FStartVertex;
        e["isEnd"] = v == net.FEndVertex;
        vertices.push_back(std::move(e));
    }
    reply["vertices"] = std::move(vertices);

    TJson joints = TJson::array();
    const auto& list = net.joints();
    for (std::size_t j = 0; j < list.size(); ++j) {
        const TJointInfo& joint = *list[j];
        TJson e = TJson::object();
        e["idx"] = static_cast<int>(j);
        e["pathId"] = joint.FPath ? TJson(joint.FPath->FID) : TJson(nullptr);
        e["fLength"] = jsonio::floatNumber(joint.FLength);
        // The ends are found by testing the network's vertices against the joint: pt0 is the first
        // vertex on it in network order, pt1 the next one with different coordinates. Matching
        // vertices (0,0), (0,0), (10,0) give (0,0) and (10,0), since the duplicate is passed over.
        // An end that is not found stays null.
        TJson pt0 = nullptr, pt1 = nullptr;
        bool havePt0 = false;
        TPointF first;
        for (int i = 0; i < net.count(); ++i) {
            const TPointF p = net.items(i)->FPoint;
            if (!joint.hasPoint(joint.FPath, p)) continue;
            if (!havePt0) {
                havePt0 = true;
                first = p;
                pt0 = mcpPointToJson(p);
            } else if (p.X != first.X || p.Y != first.Y) {
                pt1 = mcpPointToJson(p);
                break;
            }
        }
        e["pt0"] = std::move(pt0);
        e["pt1"] = std::move(pt1);
        joints.push_back(std::move(e));
    }
    reply["joints"] = std::move(joints);

    TJson chain = TJson::array();
    // Walks backwards from the end vertex, so a route from 0 over 3 to 5 is written as [5,3,0].
    // The start is pushed before the break and so is included. The cap of 1000 entries ends the
    // walk should the links form a loop; without an end vertex the array is empty.
    for (const TRouteVertex* v = net.FEndVertex; v && chain.size() < 1000; v = v->FMinDistFromVertex) {
        chain.push_back(indexOrNull(net.indexOf(v)));
        if (v == net.FStartVertex) break;
    }
    reply["routeChain"] = std::move(chain);
    // Has to stay after the last use of a vertex or joint pointer; the reply holds only values and
    // indices.
    net.clearAll();
    return jsonio::write(reply);
}
