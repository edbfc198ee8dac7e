// Smoothing chains of Bezier curves at their joints (see the header).
#include "geometry/uBezierSmoothing.h"

#include "geometry/UPathConnection.h"
#include "platform/JsonIO.h"
#include "platform/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Bounds the growth in collectSmoothingChain. It is tested once per pass, and a pass can add a
// piece at both ends, so a chain of 500 can still reach 502. A list of shapeIds is not measured
// against it.
constexpr std::size_t kMaxChainLength = 500;

bool isChainPiece(const TKV_Path* s) {
    return s->FShapeType == ShapeTypes::Line || s->FShapeType == ShapeTypes::Bezier ||
           s->FShapeType == ShapeTypes::Arc;
}
// These pieces have no handles to turn, so at a joint they dictate the direction and stay as they
// are.
bool isFixedPiece(const TKV_Path* s) { return s->FShapeType == ShapeTypes::Line || s->FShapeType == ShapeTypes::Arc; }
bool isBezier(const TKV_Path* s) { return s->FShapeType == ShapeTypes::Bezier; }

// Ends of pieces given by the caller count as joined within half a millimetre on each axis.
bool boxMatch(TPointF a, TPointF b) { return std::fabs(a.X - b.X) <= 0.5f && std::fabs(a.Y - b.Y) <= 0.5f; }

float distance(TPointF a, TPointF b) { return (b - a).length(); }

// The one candidate at an open end of the chain, or none.
TKV_Path* singleNextPiece(const TShapeList& aDocument, TPointF aPoint, const std::vector<TKV_Path*>& aChain) {
    // Two or more unused pieces at the point form a fork, and the chain ends there instead of
    // picking a branch. Leaving out pieces already in the chain also stops a closed ring from
    // going round again.
    TKV_Path* found = nullptr;
    int count = 0;
    for (TKV_Path* s : getShapesWithEndpointAt(aDocument, aPoint)) {
        if (std::find(aChain.begin(), aChain.end(), s) != aChain.end()) continue;
        found = s;
        ++count;
    }
    return count == 1 ? found : nullptr;
}

// The point returned is p's own end, so q's end may lie up to 0.5 away from it on each axis. p's
// end is tried before its start, which decides the joint when the pieces touch at both ends.
std::optional<TPointF> jointPoint(const TKV_Path* p, const TKV_Path* q) {
    if (boxMatch(p->FEndPt, q->FStartPt) || boxMatch(p->FEndPt, q->FEndPt)) return p->FEndPt;
    if (boxMatch(p->FStartPt, q->FStartPt) || boxMatch(p->FStartPt, q->FEndPt)) return p->FStartPt;
    return std::nullopt;
}

// A handle change as every smoothing step makes it: records out, curve
// rebuilt, records in.
struct THandleWriter {
    TShapeList& Document;
    TIntersections& Intersections;
    const TIntersectionUpkeepState& Upkeep;
    // Counts rebuilds, not curves: a curve adjusted at both of its joints counts twice, and a
    // rebuild that leaves the handle in place counts too.
    int Count = 0;
    bool Moved = false;  // a handle now lies elsewhere than before

    // The handle of s at joint d: handle 1 when d is s's start, else handle 2.
    static TPointF handleAt(const TKV_Path* s, TPointF d) {
        return boxMatch(d, s->FStartPt) ? s->FBezierCp1 : s->FBezierCp2;
    }
    // d only selects the handle; the curve's own end points are passed back, so a joint that
    // matches loosely is not pulled together.
    void setHandleAt(TKV_Path* s, TPointF d, TPointF h) {
        const bool first = boxMatch(d, s->FStartPt);
        // Compared before drawBezierPath replaces the old handle.
        if (h != (first ? s->FBezierCp1 : s->FBezierCp2)) Moved = true;
        removeIntersectionsOfPath(Intersections, s);
        s->drawBezierPath(s->FStartPt, first ? h : s->FBezierCp1, first ? s->FBezierCp2 : h, s->FEndPt);
        calcIntersectionsOfPath(Document, Intersections, *s, Upkeep);
        ++Count;
    }
};

std::string errorReply(const char* aText) { return jsonio::write(TJson{{"error", aText}}); }
std::string notFoundReply(const TJson& aId) { return jsonio::write(TJson{{"error", "shape not found"}, {"id", aId}}); }

// The first shape whose id equals the JSON value; ids of another JSON type
// name no shape.
TKV_Path* findShape(const TShapeList& aDocument, const TJson& aId) {
    // Numbers are compared as double, so 7 and 7.0 both find shape 7, while 7.5 and the string "7"
    // find none.
    if (!aId.is_number()) return nullptr;
    const double wanted = aId.get<double>();
    for (TKV_Path* s : aDocument)
        if (double(s->FID) == wanted) return s;
    return nullptr;
}

} // namespace

// The result always has a direction: a vector too short to normalize gives (1,0) instead of a
// division by nearly zero.
TPointF normalizeDirection(TPointF aVector) {
    const float len = std::sqrt(aVector.X * aVector.X + aVector.Y * aVector.Y);
    if (len > kZeroLengthMmF) return {aVector.X / len, aVector.Y / len};
    return {1.0f, 0.0f};
}

// The direction is that of travel from the shape's start to its end, at both ends. For an arc the
// radius is turned by a quarter and the sign of the sweep picks the side: with the radius (10,0),
// a positive sweep gives (0,1) and a negative one (0,-1).
TPointF shapeEndTangent(TKV_Path& aShape, bool aAtStart) {
    if (aShape.FShapeType == ShapeTypes::Bezier)
        return aAtStart ? normalizeDirection(aShape.FBezierCp1 - aShape.FStartPt)
                        : normalizeDirection(aShape.FEndPt - aShape.FBezierCp2);
    if (aShape.FShapeType == ShapeTypes::Line) return normalizeDirection(aShape.FEndPt - aShape.FStartPt);
    if (aShape.FShapeType == ShapeTypes::Arc) {
        const TPointF r = (aAtStart ? aShape.FStartPt : aShape.FEndPt) - aShape.GetCenter();
        const float sign = aShape.FSweepAngle >= 0.0f ? 1.0f : -1.0f;
        return normalizeDirection(TPointF(-r.Y, r.X)) * sign;
    }
    return {1.0f, 0.0f};
}

// Turns the piece's own direction into the direction of travel through the joint. For a line from
// (0,0) to (10,0) with the joint at (10,0), leaving gives (1,0) and entering gives (-1,0). A joint
// that does not match the start is taken as the end.
TPointF tangentAtJoint(TKV_Path& aShape, TPointF aJoint, bool aLeaving) {
    const bool atStart = boxMatch(aJoint, aShape.FStartPt);
    const TPointF t = shapeEndTangent(aShape, atStart);
    // Leaving across the start runs against the piece; entering across its end too.
    return atStart == aLeaving ? -t : t;
}

// Grows the chain from aShape at both open ends and keeps it in order from head to tail. A missing
// shape or an unsuitable type gives an empty chain, which smoothBezierChain answers with an error.
std::vector<TKV_Path*> collectSmoothingChain(const TShapeList& aDocument, TKV_Path* aShape) {
    std::vector<TKV_Path*> chain;
    if (!aShape || !isChainPiece(aShape)) return chain;
    chain.push_back(aShape);
    TPointF head = aShape->FStartPt;
    TPointF tail = aShape->FEndPt;
    bool grew = true;
    while (grew && chain.size() <= kMaxChainLength) {
        grew = false;
        if (TKV_Path* next = singleNextPiece(aDocument, tail, chain)) {
            chain.push_back(next);
            // Pieces may be drawn in either direction, so the new open end is the one away from
            // the joint: with the tail at (10,0), a piece from (20,0) to (10,0) moves the tail to
            // (20,0).
            tail = boxMatch(tail, next->FStartPt) ? next->FEndPt : next->FStartPt;
            grew = true;
        }
        // The head is searched after the tail's piece has joined the chain, so in a ring the last
        // missing piece is not added at both ends.
        if (TKV_Path* prev = singleNextPiece(aDocument, head, chain)) {
            chain.insert(chain.begin(), prev);
            head = boxMatch(head, prev->FEndPt) ? prev->FStartPt : prev->FEndPt;
            grew = true;
        }
    }
    return chain;
}

TSmoothChainResult smoothBezierChain(TShapeList& aDocument, TIntersections& aIntersections,
                                     const TIntersectionUpkeepState& aUpkeep, std::string_view aRequest, bool aG2) {
    TSmoothChainResult result;
    const std::optional<TJson> body = jsonio::parse(aRequest);
    if (!body || !body->is_object()) {
        result.Reply = errorReply("invalid JSON body");
        return result;
    }
    std::vector<TKV_Path*> chain;
    const auto ids = body->find("shapeIds");
    const auto id = body->find("shapeId");
    // An array of shapeIds takes precedence over shapeId and is used in the order given, without a
    // test that the pieces touch. Every id is looked up before any curve is written, so an unknown
    // one ends the request with the drawing unchanged.
    if (ids != body->end() && ids->is_array()) {
        for (const TJson& v : *ids) {
            TKV_Path* s = findShape(aDocument, v);
            if (!s) {
                result.Reply = notFoundReply(v);
                return result;
            }
            chain.push_back(s);
        }
    } else if (id != body->end()) {
        TKV_Path* s = findShape(aDocument, *id);
        if (!s) {
            result.Reply = notFoundReply(*id);
            return result;
        }
        chain = collectSmoothingChain(aDocument, s);
    } else {
        result.Reply = errorReply("shapeId or shapeIds is required");
        return result;
    }
    if (chain.empty()) {
        result.Reply = jsonio::write(TJson{{"ok", false}, {"error", "no shapes in chain"}});
        return result;
    }

    const std::size_t m = chain.size();
    const TKV_Path* first = chain.front();
    const TKV_Path* last = chain.back();
    // Two pieces always share the joint between them; they close a loop only
    // when their other ends meet as well.
    const bool closed =
        m == 2 ? (boxMatch(first->FStartPt, last->FStartPt) && boxMatch(first->FEndPt, last->FEndPt)) ||
                     (boxMatch(first->FStartPt, last->FEndPt) && boxMatch(first->FEndPt, last->FStartPt))
        : m > 2 && (boxMatch(last->FEndPt, first->FStartPt) || boxMatch(last->FEndPt, first->FEndPt) ||
                    boxMatch(last->FStartPt, first->FStartPt) || boxMatch(last->FStartPt, first->FEndPt));
    // Four pieces have three joints when open and four when closed; the modulo below then pairs
    // the last piece with the first. A single piece has none, and the request still succeeds with
    // a count of 0.
    const std::size_t joints = m < 2 ? 0 : (closed ? m : m - 1);

    THandleWriter writer{aDocument, aIntersections, aUpkeep};
    for (std::size_t k = 0; k < joints; ++k) {
        TKV_Path* p = chain[k];
        TKV_Path* q = chain[(k + 1) % m];
        const std::optional<TPointF> joint = jointPoint(p, q);
        if (!joint) continue;
        const TPointF d = *joint;
        const TPointF tP = chainTangentAt(*p, d, true);
        const TPointF tQ = chainTangentAt(*q, d, false);
        const bool fixedP = isFixedPiece(p);
        const bool fixedQ = isFixedPiece(q);
        if (fixedP && fixedQ) continue;
        // A fixed piece imposes its direction on the curve beside it, while two curves meet
        // halfway: (1,0) and (0,1) give about (0.71,0.71).
        const TPointF t = fixedP ? tP : fixedQ ? tQ : normalizeDirection(tP + tQ);
        if (std::fabs(t.X) + std::fabs(t.Y) < 1e-6f) continue;
        if (isBezier(p)) {
            const float len = distance(THandleWriter::handleAt(p, d), d);
            // The handle of p lies behind the joint and that of q ahead of it, each keeping its
            // length. With the joint at (10,10), t at (1,0) and lengths 4 and 6, they go to (6,10)
            // and (16,10). A handle lying on the joint stays there.
            if (len > 1e-6f) writer.setHandleAt(p, d, d - t * len);
        }
        if (isBezier(q)) {
            const float len = distance(THandleWriter::handleAt(q, d), d);
            if (len > 1e-6f) writer.setHandleAt(q, d, d + t * len);
        }
    }
    // Runs after the first pass because it takes its direction from p's handle, which must already
    // be aligned. Only joints between two curves are evened out: lengths 4 and 6 both become 5.
    if (aG2) {
        for (std::size_t k = 0; k < joints; ++k) {
            TKV_Path* p = chain[k];
            TKV_Path* q = chain[(k + 1) % m];
            if (!isBezier(p) || !isBezier(q)) continue;
            const std::optional<TPointF> joint = jointPoint(p, q);
            if (!joint) continue;
            const TPointF d = *joint;
            const TPointF hP = THandleWriter::handleAt(p, d);
            const TPointF hQ = THandleWriter::handleAt(q, d);
            const float lP = distance(hP, d);
            const float lQ = distance(hQ, d);
            if (lP < 1e-6f && lQ < 1e-6f) continue;
            const float a = (lP + lQ) / 2.0f;
            const TPointF dir = normalizeDirection(d - hP);
            // Lengths already within 1e-4 of the mean are left alone, so an even joint causes no
            // rebuild and adds nothing to the count.
            if (std::fabs(lP - a) > 1e-4f) writer.setHandleAt(p, d, d - dir * a);
            if (std::fabs(lQ - a) > 1e-4f) writer.setHandleAt(q, d, d + dir * a);
        }
    }
    // Ran means that the request was valid and carried out, even with no handle changed; Moved
    // tells whether the drawing differs.
    result.Ran = true;
    result.Moved = writer.Moved;
    result.UpdatedCount = writer.Count;
    result.Reply = jsonio::write(TJson{{"ok", true},
                                       {"updatedCount", writer.Count},
                                       {"closedLoop", closed},
                                       {"chainLength", int(m)}});
    return result;
}

// One selected curve is sent as shapeId, so smoothBezierChain collects its neighbours too; several
// are sent as shapeIds, and only those are smoothed, in the order of the selection. Without a
// Bezier the text is empty and there is nothing to send.
std::string smoothingRequestForSelection(const std::vector<TKV_Path*>& aSelected) {
    std::vector<int> ids;
    for (const TKV_Path* s : aSelected)
        if (s && isBezier(s)) ids.push_back(s->FID);
    if (ids.empty()) return {};
    if (ids.size() == 1) return jsonio::write(TJson{{"shapeId", ids.front()}});
    TJson list = TJson::array();
    for (int i : ids) list.push_back(i);
    return jsonio::write(TJson{{"shapeIds", list}});
}
