// The route finder: the shortest way from one point to another along the
// outlines already drawn. A route changes from one shape to another only at
// a vertex: where shapes end, at a recorded crossing that lies at a shape's
// end, and at the start and the goal. The ruler, the stitch tool, the
// dice-cup generator and the HTTP interface all use it the same way: build a
// TVertexNetwork over the document, dpConnect the two points, read the route
// back from the end vertex and take cut copies of its stretches.
//
// Part of the unit UPathConnection; UPathConnection.h includes it.
#pragma once

#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One place where a shape can be entered: a shape end, a crossing, or a
// point inside a shape's outline. A plain value; copies are independent.
class TConnectionPointInfo {
public:
    TKV_Path* FPath = nullptr;                 // not owned
    // The point is the shape's FStartPt (within 0.05). Tested first, so on a
    // closed shape whose ends coincide only this flag is set.
    bool FIsStartPt = false;
    // The point is the shape's FEndPt (within 0.05); never set with FIsStartPt.
    bool FIsEndPt = false;
    TIntersection* FIntersection = nullptr;    // the crossing here, if any; not owned
    TPointF FPoint{-10000.0f, -10000.0f};     // unset

    // Stores shape and point and sets the end flags from the shape's ends;
    // true when one of them is set. No shape: nothing flagged, false.
    bool SetPoint(TKV_Path* aPath, TPointF aPoint);
    // Stores the three; the flags stay as they are.
    void SetPoint(TKV_Path* aPath, TIntersection* aIntersection, TPointF aPoint);
    TConnectionPointInfo Clone() const { return *this; }
};

// One edge of the graph: the stretch of one shape between two connection
// points. FPoints[0] is where the stretch was entered, FPoints[1] where it leads.
class TJointInfo {
public:
    TKV_Path* FPath = nullptr;                 // not owned
    float FLength = 0.0f;                      // TVertexNetwork::calcPathLen of the two points
    std::array<TConnectionPointInfo, 2> FPoints;

    // Stores both connection points; the shape is aTo's.
    void SetJoint(const TConnectionPointInfo& aFrom, const TConnectionPointInfo& aTo);
    // The joint runs along aPath and aPoint is one of its two points (within 0.05).
    bool hasPoint(const TKV_Path* aPath, TPointF aPoint) const;
    // The other end: FPoints[1]'s point when aPoint is FPoints[0]'s (both
    // rounded to 0.01), else FPoints[0]'s.
    TPointF getOpponent(TPointF aPoint) const;
    // A new shape the caller owns: a copy of FPath (same type, style and
    // parameters) whose outline is only the stretch between the two points,
    // running in the shape's own direction (so not necessarily from
    // FPoints[0] to FPoints[1]). From the shape's start to its end: the whole
    // outline. On a closed outline the way round that matches FLength is
    // taken, across the outline's start when that is the shorter one, as one
    // figure. None for a joint without a shape.
    std::unique_ptr<TKV_Path> getActualPath() const;
};

// One vertex of the graph, at a point rounded to 0.01.
class TRouteVertex {
public:
    explicit TRouteVertex(TPointF aPoint);
    TRouteVertex(const TRouteVertex&) = delete;
    TRouteVertex& operator=(const TRouteVertex&) = delete;

    TPointF FPoint;
    // The joints that touch the vertex; the network owns them.
    std::vector<TJointInfo*> FJoints;
    // Best known route length from the start; 0 for the start vertex and for
    // vertices not reached (a route of length 0 through degenerate shapes
    // also gives 0: FMinDistJoint tells reached vertices apart).
    float FMinDist = 0.0f;
    // The joint the best route arrives by, and the vertex at its other end;
    // none for the start vertex and for vertices not reached.
    TJointInfo* FMinDistJoint = nullptr;
    TRouteVertex* FMinDistFromVertex = nullptr;
};

// One entry of the relaxation queue: the vertex to relax, and the joint to relax it over.
struct TRouteQueuePair {
    TRouteVertex* Vertex = nullptr;
    TJointInfo* Joint = nullptr;
};

struct TRouteBuildIndex;

// The route graph over a list of shapes and the document's crossings. Build
// with dpConnect; then the end vertex's FMinDist is the route length, and
// FMinDistJoint / FMinDistFromVertex lead from it back to the start. The graph
// owns its vertices and joints, refers to the shapes and crossings without
// owning them, and must not outlive them; clearAll (or a new graph) before
// another route, since dpConnect adds to what is there.
//
// Cost: one dpConnect visits the whole connected part of the drawing around
// the start, with hashed lookups of vertices, shape ends, crossings, joints
// and queued pairs; the work grows about linearly with that part (see
// bench/RouteFinder_bench.cpp). The order of vertices, joints and ties is that
// of the plain depth-first walk and first-in-first-out relaxation.
class TVertexNetwork {
public:
    // Over the document's shapes, read afresh at every dpConnect.
    TVertexNetwork(const TShapeList& APathList, const TIntersections& AIntersections);
    // Over a caller's list of shapes (not copied: it must outlive the graph).
    TVertexNetwork(const std::vector<TKV_Path*>& APathList, const TIntersections& AIntersections);
    ~TVertexNetwork();
    TVertexNetwork(const TVertexNetwork&) = delete;
    TVertexNetwork& operator=(const TVertexNetwork&) = delete;

    // Builds the graph reachable from aStart (the goal takes part where it
    // is a shape end or a crossing on a reached shape) and, when a vertex lies
    // at aEnd, finds the shortest routes from aStart: true, with FStartVertex,
    // FEndVertex and every reached vertex's route fields set. False at once
    // (nothing built) when the points agree after rounding to 0.01; false
    // after building when no vertex lies at aEnd.
    bool dpConnect(TPointF aStart, TPointF aEnd);
    // The first vertex whose point agrees with aPoint after rounding to 0.01; none otherwise.
    TRouteVertex* GetVertex(TPointF aPoint) const;
    // Appends a vertex at aPoint rounded to 0.01 (even when one is there already).
    TRouteVertex* addVertex(TPointF aPoint);
    // The shapes of the route's joints from aVertex back to the start (the
    // document's shapes, not copies).
    std::vector<TKV_Path*> getActualPathList(const TRouteVertex* aVertex) const;
    // The cut copies (getActualPath) of the route's joints from aVertex back
    // to the start, in that order; the caller owns them.
    std::vector<std::unique_ptr<TKV_Path>> getActualPathCopies(const TRouteVertex* aVertex) const;
    // Frees every vertex, joint and queued pair; start and end vertex none.
    void clearAll();

    // Length of the stretch of aPath from p1 to p2: the straight distance on
    // a "LINE"; the whole length between the shape's two ends; otherwise
    // measured along the outline, the shorter way round on a closed one, and
    // once round when both points lie at one place.
    static float calcPathLen(const TKV_Path& aPath, TPointF p1, TPointF p2);

    // ---- The graph as read by callers ------------------------------------------------
    // Vertices in creation order.
    int count() const { return static_cast<int>(FItems.size()); }
    // Bounds-checked (std::out_of_range).
    TRouteVertex* items(int index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }
    TRouteVertex* operator[](int index) const { return items(index); }
    // Position in the vertex list, -1 when not there.
    int indexOf(const TRouteVertex* aVertex) const;
    // Every joint in creation order.
    const std::vector<std::unique_ptr<TJointInfo>>& joints() const { return FJoints; }
    // Position in the joint list, -1 when not there.
    int indexOfJoint(const TJointInfo* aJoint) const;

    // Vertices at the start and end point of the last successful dpConnect;
    // none before. Set by dpConnect, read by the callers.
    TRouteVertex* FStartVertex = nullptr;
    TRouteVertex* FEndVertex = nullptr;

private:
    struct PointKey {
        float x;
        float y;
        bool operator==(const PointKey& o) const { return x == o.x && y == o.y; }
    };
    struct PointKeyHash {
        std::size_t operator()(const PointKey& k) const;
    };
    struct PairHash {
        std::size_t operator()(const std::pair<const TRouteVertex*, const TJointInfo*>& p) const;
    };

    std::vector<TKV_Path*> shapesToSearch() const;
    void dpConnectAddJoints(TPointF aPoint, TPointF aGoal, const TRouteBuildIndex& index);
    std::vector<TConnectionPointInfo> searchEdgeAndIntersections(TPointF aPoint,
                                                                 const TRouteBuildIndex& index) const;
    TJointInfo* findJoint(const TKV_Path* aPath, TPointF p1, TPointF p2) const;
    bool hasIntersectionGoal(const TKV_Path* aPath, TPointF aFrom, const TRouteBuildIndex& index) const;
    void checkJoints();
    void addToQueue(TRouteVertex* aVertex, const TJointInfo* aFromJoint, TPointF aStart);
    void dpProcessQueue(TPointF aStart);

    const TShapeList* FDocument = nullptr;
    const std::vector<TKV_Path*>* FShapeVector = nullptr;
    const TIntersections* FIntersections;

    std::vector<std::unique_ptr<TRouteVertex>> FItems;
    std::vector<std::unique_ptr<TJointInfo>> FJoints;
    std::deque<TRouteQueuePair> FVertexQueue;

    // Lookups that stand in for linear searches and give the same answers:
    // the first vertex of each rounded point; the joints of each shape in
    // creation order; the pairs now in the queue.
    std::unordered_map<PointKey, TRouteVertex*, PointKeyHash> FVertexIndex;
    std::unordered_map<const TKV_Path*, std::vector<TJointInfo*>> FJointsOfShape;
    std::unordered_set<std::pair<const TRouteVertex*, const TJointInfo*>, PairHash> FQueued;
};
