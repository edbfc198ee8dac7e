// The route finder along existing outlines (see UPathConnection_route.h).
#include "geometry/UPathConnection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// Two points are the same shape end (or a joint point) closer than this.
constexpr float kEndTolerance = 0.05f;
// A point inside a shape's outline is found by the shape's own on-outline test at this distance.
constexpr float kOnOutline = 0.06f;
// Box margin for skipping a shape before that test: wider than kOnOutline,
// since the flattened outline stays inside the box of its points.
constexpr float kOnOutlineBoxMargin = 0.1f;
// Cell size of the grid of shape ends; a query looks at the cells that the
// square of half side kEndReach around the point touches (at most 2 x 2),
// which hold every end closer than kEndTolerance.
constexpr double kEndCell = 0.1;
constexpr float kEndReach = 0.06f;
// Coordinates beyond this are not put in grid cells (kept in a list checked every time).
constexpr double kGridLimit = 1e12;

// Hash of two coordinates by their bits (keys are normalised so that equal
// values have equal bits).
std::size_t hashPair(std::uint64_t a, std::uint64_t b) {
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C159E3779B9ull + (a << 6) + (a >> 2));
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

std::size_t hashFloats(float x, float y) { return hashPair(std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y)); }

bool isExcludedFromEnds(const TKV_Path& s) {
    return s.FShapeType == ShapeTypes::StitchHole || s.FShapeType == ShapeTypes::Text ||
           s.FShapeType == ShapeTypes::Dot;
}

std::optional<std::int64_t> cellOf(double v) {
    const double c = std::floor(v / kEndCell);
    if (!(std::fabs(c) < kGridLimit)) return std::nullopt; // huge or not a number
    return static_cast<std::int64_t>(c);
}

// ---- Walking an outline ----------------------------------------------------------------
//
// Positions along a shape are measured over the outline's stored points: a
// line-to at a positive distance from the current point is a segment; moves,
// curve points and closes only move the current point.

template <typename F>
void forEachWalkSegment(const TPathData& data, F&& f) {
    const std::vector<TPathPoint>& pts = data.points();
    if (pts.empty()) return;
    TPointF current = pts.front().Point;
    float walked = 0.0f;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const TPathPoint& p = pts[i];
        if (p.Kind == TPathPointKind::LineTo) {
            const float length = calcDistance(current, p.Point);
            if (length > 0.0f) {
                f(current, p.Point, length, walked);
                walked += length;
            }
        }
        current = p.Point;
    }
}

// The point belongs to the segment a-b in the loose sense of the walk: both
// ends lie within the segment's length (plus a little) of it.
bool isNearSegment(TPointF a, TPointF b, float length, TPointF p) {
    const float tol = std::max(length * 0.005f, 0.0001f);
    return calcDistance(a, p) <= length + tol && calcDistance(b, p) <= length + tol;
}

float positionOnSegment(TPointF a, float length, float walked, TPointF p) {
    return walked + std::min(calcDistance(a, p), length);
}

// The distance of p from the segment a-b (its foot kept on the segment).
double distanceToSegment(TPointF a, TPointF b, TPointF p) {
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0.0 ? std::clamp(((double(p.X) - a.X) * dx + (double(p.Y) - a.Y) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(double(p.X) - (a.X + t * dx), double(p.Y) - (a.Y + t * dy));
}

// Total, closedness and the positions of up to two points, in one walk.
struct OutlineMeasure {
    float total = 0.0f;
    bool closed = false;
    std::optional<float> pos[2];
};

// A point takes its position from the segment nearest to it among those it
// belongs to in the loose sense (the first of equally near ones): where an
// outline turns sharply, as at the tip of a narrow ellipse, segments of both
// sides hold a point loosely, and the first of them may lie across the tip.
OutlineMeasure measureOutline(const TPathData& data, TPointF p1, TPointF p2) {
    OutlineMeasure m;
    bool any = false;
    TPointF firstStart, lastEnd;
    const TPointF pts[2] = {p1, p2};
    double nearest[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    forEachWalkSegment(data, [&](TPointF a, TPointF b, float length, float walked) {
        if (!any) firstStart = a;
        any = true;
        lastEnd = b;
        m.total += length;
        for (int k = 0; k < 2; ++k) {
            if (!isNearSegment(a, b, length, pts[k])) continue;
            const double d = distanceToSegment(a, b, pts[k]);
            if (m.pos[k] && !(d < nearest[k])) continue;
            nearest[k] = d;
            m.pos[k] = positionOnSegment(a, length, walked, pts[k]);
        }
    });
    m.closed = any && isSamePoint(firstStart, lastEnd, kEndTolerance);
    return m;
}

TPointF lerp(TPointF a, TPointF b, double t) {
    return {static_cast<float>(double(a.X) + (double(b.X) - a.X) * t),
            static_cast<float>(double(a.Y) + (double(b.Y) - a.Y) * t)};
}

// Appends the stretch [from, to] of the outline to result's outline: the
// first piece of the figure starts with a move and sets the start point,
// every piece ends with a line to its clipped end, which becomes the end point.
void copyPathSection(const TPathData& source, float from, float to, TKV_Path& result, bool& started) {
    forEachWalkSegment(source, [&](TPointF a, TPointF b, float length, float walked) {
        if (walked + length < from || walked > to) return;
        const double s = (std::max(from, walked) - double(walked)) / length;
        const double e = (std::min(to, walked + length) - double(walked)) / length;
        if (!started) {
            const TPointF pa = lerp(a, b, s);
            result.FData.moveTo(pa);
            result.raiseChangeCount();
            result.setField(result.FStartPt, pa);
            started = true;
        }
        const TPointF pb = lerp(a, b, e);
        result.FData.lineTo(pb);
        result.raiseChangeCount();
        result.setField(result.FEndPt, pb);
    });
}

void setStraight(TKV_Path& result, TPointF p0, TPointF p1) {
    result.FData.clear();
    result.FData.moveTo(p0);
    result.FData.lineTo(p1);
    result.raiseChangeCount();
    result.setField(result.FStartPt, p0);
    result.setField(result.FEndPt, p1);
}

} // namespace

// ---- What one build looks up -------------------------------------------------------------

// Built afresh by every dpConnect, since the shapes and crossings may have
// changed since the last one. Each lookup returns exactly what the plain
// scan over the lists would, in the same order.
struct TRouteBuildIndex {
    struct CellKey {
        std::int64_t x;
        std::int64_t y;
        bool operator==(const CellKey& o) const { return x == o.x && y == o.y; }
    };
    struct CellKeyHash {
        std::size_t operator()(const CellKey& k) const {
            return hashPair(static_cast<std::uint64_t>(k.x), static_cast<std::uint64_t>(k.y));
        }
    };
    struct RoundKey {
        float x;
        float y;
        bool operator==(const RoundKey& o) const { return x == o.x && y == o.y; }
    };
    struct RoundKeyHash {
        std::size_t operator()(const RoundKey& k) const { return hashFloats(k.x, k.y); }
    };

    TPointF goal;
    std::vector<TKV_Path*> shapes;                        // searched, in list order
    // Shapes that take part in end matching, by the cells of their two ends
    // (positions in `shapes`); ends too far out for the grid go to farEnds.
    std::unordered_map<CellKey, std::vector<int>, CellKeyHash> endCells;
    std::vector<int> farEnds;
    // Crossings by their point rounded to 0.01, in list order.
    std::unordered_map<RoundKey, std::vector<TIntersection*>, RoundKeyHash> crossingsAt;
    // Crossings within kEndTolerance of the goal, in list order.
    std::vector<TIntersection*> goalCrossings;

    static std::optional<RoundKey> roundKey(TPointF p) {
        // + 0.0f makes -0 and 0 one key; a coordinate that is not a number equals nothing.
        const RoundKey k{roundToHundredth(p.X) + 0.0f, roundToHundredth(p.Y) + 0.0f};
        if (std::isnan(k.x) || std::isnan(k.y)) return std::nullopt;
        return k;
    }

    void addEnd(int shapeIndex, TPointF p) {
        const auto cx = cellOf(p.X), cy = cellOf(p.Y);
        if (cx && cy)
            endCells[{*cx, *cy}].push_back(shapeIndex);
        else
            farEnds.push_back(shapeIndex);
    }

    TRouteBuildIndex(std::vector<TKV_Path*> aShapes, const TIntersections& crossings, TPointF aGoal)
        : goal(aGoal), shapes(std::move(aShapes)) {
        for (int i = 0; i < static_cast<int>(shapes.size()); ++i) {
            const TKV_Path* s = shapes[static_cast<std::size_t>(i)];
            if (!s || isExcludedFromEnds(*s)) continue;
            addEnd(i, s->FStartPt);
            addEnd(i, s->FEndPt);
        }
        for (TIntersection* c : crossings) {
            if (const auto k = roundKey(c->FPoint)) crossingsAt[*k].push_back(c);
            if (isSamePoint(c->FPoint, goal, kEndTolerance)) goalCrossings.push_back(c);
        }
    }

    // Positions of the shapes that may have an end within kEndTolerance of p,
    // ascending, each once.
    std::vector<int> endCandidates(TPointF p) const {
        std::vector<int> result = farEnds;
        const auto x0 = cellOf(double(p.X) - kEndReach), x1 = cellOf(double(p.X) + kEndReach);
        const auto y0 = cellOf(double(p.Y) - kEndReach), y1 = cellOf(double(p.Y) + kEndReach);
        if (x0 && x1 && y0 && y1) {
            for (std::int64_t cx = *x0; cx <= *x1; ++cx)
                for (std::int64_t cy = *y0; cy <= *y1; ++cy) {
                    const auto it = endCells.find({cx, cy});
                    if (it != endCells.end()) result.insert(result.end(), it->second.begin(), it->second.end());
                }
        } else {
            // A point beyond the grid (or not a number): every end is a candidate.
            for (const auto& cell : endCells) result.insert(result.end(), cell.second.begin(), cell.second.end());
        }
        std::sort(result.begin(), result.end());
        result.erase(std::unique(result.begin(), result.end()), result.end());
        return result;
    }
};

// ---- TConnectionPointInfo and TJointInfo -----------------------------------------------------

bool TConnectionPointInfo::SetPoint(TKV_Path* aPath, TPointF aPoint) {
    FPath = aPath;
    FPoint = aPoint;
    FIsStartPt = false;
    FIsEndPt = false;
    if (!aPath) return false;
    FIsStartPt = isSamePoint(aPoint, aPath->FStartPt, kEndTolerance);
    if (!FIsStartPt) FIsEndPt = isSamePoint(aPoint, aPath->FEndPt, kEndTolerance);
    return FIsStartPt || FIsEndPt;
}

void TConnectionPointInfo::SetPoint(TKV_Path* aPath, TIntersection* aIntersection, TPointF aPoint) {
    FPath = aPath;
    FIntersection = aIntersection;
    FPoint = aPoint;
}

void TJointInfo::SetJoint(const TConnectionPointInfo& aFrom, const TConnectionPointInfo& aTo) {
    FPoints[0] = aFrom;
    FPoints[1] = aTo;
    FPath = aTo.FPath;
}

bool TJointInfo::hasPoint(const TKV_Path* aPath, TPointF aPoint) const {
    return FPath == aPath && (isSamePoint(aPoint, FPoints[0].FPoint, kEndTolerance) ||
                              isSamePoint(aPoint, FPoints[1].FPoint, kEndTolerance));
}

TPointF TJointInfo::getOpponent(TPointF aPoint) const {
    return isSamePoint(aPoint, FPoints[0].FPoint, 0.0f) ? FPoints[1].FPoint : FPoints[0].FPoint;
}

std::unique_ptr<TKV_Path> TJointInfo::getActualPath() const {
    if (!FPath) return nullptr;
    const TKV_Path& S = *FPath;
    std::unique_ptr<TKV_Path> result = S.createCopy();
    result->FData.clear();
    result->raiseChangeCount();
    const TConnectionPointInfo& c0 = FPoints[0];
    const TConnectionPointInfo& c1 = FPoints[1];
    const TPointF P0 = c0.FPoint, P1 = c1.FPoint;

    if ((c0.FIsStartPt && c1.FIsEndPt) || (c0.FIsEndPt && c1.FIsStartPt)) {
        result->setField(result->FData, S.FData); // start and end points stay those of S
        return result;
    }
    if (S.FShapeType == ShapeTypes::Line) {
        setStraight(*result, P0, P1);
        result->calcLineParam();
        return result;
    }

    const OutlineMeasure m = measureOutline(S.FData, P0, P1);
    auto fallback = [&S, &m](const TConnectionPointInfo& cp) {
        if (cp.FIsStartPt) return 0.0f;
        if (calcDistance(cp.FPoint, S.FStartPt) < calcDistance(cp.FPoint, S.FEndPt)) return 0.0f;
        return m.total;
    };
    const float c = m.pos[0] ? *m.pos[0] : fallback(c0);
    const float d = m.pos[1] ? *m.pos[1] : fallback(c1);
    const float lo = std::min(c, d), hi = std::max(c, d);
    const float inner = hi - lo;
    const float outer = m.total - inner;
    const bool outerWay = m.closed && m.total > 0.0f && FLength > 0.0f &&
                          std::fabs(outer - FLength) < std::fabs(inner - FLength);
    bool started = false;
    if (outerWay) {
        // Over the outline's start: from hi to the end, then on from 0 to lo, one figure.
        copyPathSection(S.FData, hi, m.total, *result, started);
        copyPathSection(S.FData, 0.0f, lo, *result, started);
    } else {
        copyPathSection(S.FData, lo, hi, *result, started);
    }
    if (!started) setStraight(*result, P0, P1);
    return result;
}

TRouteVertex::TRouteVertex(TPointF aPoint) : FPoint(roundToHundredth(aPoint.X), roundToHundredth(aPoint.Y)) {}

// ---- TVertexNetwork --------------------------------------------------------------------------

std::size_t TVertexNetwork::PointKeyHash::operator()(const PointKey& k) const { return hashFloats(k.x, k.y); }

std::size_t TVertexNetwork::PairHash::operator()(const std::pair<const TRouteVertex*, const TJointInfo*>& p) const {
    return hashPair(reinterpret_cast<std::uintptr_t>(p.first), reinterpret_cast<std::uintptr_t>(p.second));
}

TVertexNetwork::TVertexNetwork(const TShapeList& APathList, const TIntersections& AIntersections)
    : FDocument(&APathList), FIntersections(&AIntersections) {}

TVertexNetwork::TVertexNetwork(const std::vector<TKV_Path*>& APathList, const TIntersections& AIntersections)
    : FShapeVector(&APathList), FIntersections(&AIntersections) {}

TVertexNetwork::~TVertexNetwork() { clearAll(); }

std::vector<TKV_Path*> TVertexNetwork::shapesToSearch() const {
    if (FDocument) return FDocument->shapes();
    return *FShapeVector;
}

void TVertexNetwork::clearAll() {
    FVertexQueue.clear();
    FQueued.clear();
    FJointsOfShape.clear();
    FVertexIndex.clear();
    FJoints.clear();
    FItems.clear();
    FStartVertex = nullptr;
    FEndVertex = nullptr;
}

TRouteVertex* TVertexNetwork::GetVertex(TPointF aPoint) const {
    const auto key = TRouteBuildIndex::roundKey(aPoint);
    if (!key) return nullptr;
    const auto it = FVertexIndex.find({key->x, key->y});
    return it == FVertexIndex.end() ? nullptr : it->second;
}

TRouteVertex* TVertexNetwork::addVertex(TPointF aPoint) {
    FItems.push_back(std::make_unique<TRouteVertex>(aPoint));
    TRouteVertex* v = FItems.back().get();
    // The first vertex of a point stays the one found.
    if (const auto key = TRouteBuildIndex::roundKey(v->FPoint)) FVertexIndex.try_emplace({key->x, key->y}, v);
    return v;
}

int TVertexNetwork::indexOf(const TRouteVertex* aVertex) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == aVertex) return static_cast<int>(i);
    return -1;
}

int TVertexNetwork::indexOfJoint(const TJointInfo* aJoint) const {
    for (std::size_t i = 0; i < FJoints.size(); ++i)
        if (FJoints[i].get() == aJoint) return static_cast<int>(i);
    return -1;
}

bool TVertexNetwork::dpConnect(TPointF aStart, TPointF aEnd) {
    if (isSamePoint(aStart, aEnd, 0.0f)) return false;
    const TRouteBuildIndex index(shapesToSearch(), *FIntersections, aEnd);
    dpConnectAddJoints(aStart, aEnd, index);
    checkJoints();
    TRouteVertex* end = GetVertex(aEnd);
    if (!end) return false;
    FEndVertex = end;
    FStartVertex = GetVertex(aStart);
    addToQueue(FStartVertex, nullptr, aStart);
    dpProcessQueue(aStart);
    return true;
}

std::vector<TConnectionPointInfo> TVertexNetwork::searchEdgeAndIntersections(TPointF aPoint,
                                                                            const TRouteBuildIndex& index) const {
    std::vector<TConnectionPointInfo> result;
    // Shape ends at the point (the flag tells which end).
    for (int i : index.endCandidates(aPoint)) {
        TKV_Path* s = index.shapes[static_cast<std::size_t>(i)];
        if (isSamePoint(s->FStartPt, aPoint, kEndTolerance) || isSamePoint(s->FEndPt, aPoint, kEndTolerance)) {
            result.emplace_back();
            result.back().SetPoint(s, aPoint);
        }
    }
    // Crossings at the point, except where two shape ends meet (covered above).
    if (const auto key = TRouteBuildIndex::roundKey(aPoint)) {
        const auto it = index.crossingsAt.find(*key);
        if (it != index.crossingsAt.end()) {
            auto isEndOf = [aPoint](const TKV_Path* s) {
                return s && (isSamePoint(aPoint, s->FStartPt, kEndTolerance) ||
                             isSamePoint(aPoint, s->FEndPt, kEndTolerance));
            };
            for (TIntersection* c : it->second) {
                if (isEndOf(c->FPath1) && isEndOf(c->FPath2)) continue;
                result.emplace_back();
                result.back().SetPoint(c->FPath2, c, aPoint);
            }
        }
    }
    if (!result.empty()) return result;
    // Else the shapes whose outline passes through the point (any type).
    for (TKV_Path* s : index.shapes) {
        if (!s) continue;
        TRectF box = s->getMinMaxRect();
        box.inflate(kOnOutlineBoxMargin, kOnOutlineBoxMargin);
        if (!box.containsClosed(aPoint)) continue;
        int segment = 0;
        if (s->isOnPath(aPoint, segment, kOnOutline)) {
            result.emplace_back();
            result.back().SetPoint(s, aPoint);
        }
    }
    return result;
}

TJointInfo* TVertexNetwork::findJoint(const TKV_Path* aPath, TPointF p1, TPointF p2) const {
    const auto it = FJointsOfShape.find(aPath);
    if (it == FJointsOfShape.end()) return nullptr;
    for (TJointInfo* j : it->second)
        if (j->hasPoint(aPath, p1) && j->hasPoint(aPath, p2)) return j;
    return nullptr;
}

bool TVertexNetwork::hasIntersectionGoal(const TKV_Path* aPath, TPointF aFrom, const TRouteBuildIndex& index) const {
    for (const TIntersection* c : index.goalCrossings)
        if ((c->FPath1 == aPath || c->FPath2 == aPath) && !isSamePoint(c->FPoint, aFrom, kEndTolerance)) return true;
    return false;
}

void TVertexNetwork::dpConnectAddJoints(TPointF aPoint, TPointF aGoal, const TRouteBuildIndex& index) {
    // Depth first, without recursion: a frame per vertex being expanded. A
    // new joint's target is expanded completely before the next way out of
    // the current vertex is looked at, as a recursive walk would do it, so
    // vertices and joints come out in the same order.
    struct Move {
        std::size_t cp;      // connection point of the frame
        TKV_Path* shape;     // the shape the joint runs along
        TPointF target;
    };
    struct Frame {
        TRouteVertex* vertex;
        std::vector<TConnectionPointInfo> cps;
        std::vector<Move> moves;
        std::size_t next = 0;
    };
    auto enter = [this, &index](TPointF p) {
        Frame f;
        f.vertex = GetVertex(p);
        if (!f.vertex) f.vertex = addVertex(p);
        f.cps = searchEdgeAndIntersections(p, index);
        for (std::size_t i = 0; i < f.cps.size(); ++i) {
            const TConnectionPointInfo& cp = f.cps[i];
            if (cp.FIsStartPt) {
                f.moves.push_back({i, cp.FPath, cp.FPath->FEndPt});
            } else if (cp.FIsEndPt) {
                f.moves.push_back({i, cp.FPath, cp.FPath->FStartPt});
            } else if (cp.FIntersection) {
                // Either shape of a record may be missing; only present ones lead anywhere.
                for (TKV_Path* s : {cp.FIntersection->FPath1, cp.FIntersection->FPath2}) {
                    if (!s) continue;
                    f.moves.push_back({i, s, s->FStartPt});
                    f.moves.push_back({i, s, s->FEndPt});
                }
            } else if (cp.FPath) {
                // Inside an outline: only towards the farther end.
                const TKV_Path* s = cp.FPath;
                const bool toEnd = calcDistance(cp.FPoint, s->FEndPt) > calcDistance(cp.FPoint, s->FStartPt);
                f.moves.push_back({i, cp.FPath, toEnd ? s->FEndPt : s->FStartPt});
            }
        }
        return f;
    };

    std::vector<Frame> stack;
    stack.push_back(enter(aPoint));
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.moves.size()) {
            stack.pop_back();
            continue;
        }
        const Move m = f.moves[f.next++];
        const TConnectionPointInfo& cp = f.cps[m.cp];
        TPointF target = m.target;
        if (hasIntersectionGoal(m.shape, cp.FPoint, index)) target = aGoal;
        TConnectionPointInfo to;
        to.SetPoint(m.shape, target);
        if (findJoint(m.shape, cp.FPoint, target)) continue;

        FJoints.push_back(std::make_unique<TJointInfo>());
        TJointInfo* joint = FJoints.back().get();
        joint->SetJoint(cp.Clone(), to);
        joint->FLength = calcPathLen(*m.shape, cp.FPoint, target);
        f.vertex->FJoints.push_back(joint);
        FJointsOfShape[m.shape].push_back(joint);
        stack.push_back(enter(target)); // f is not used after this
    }
}

void TVertexNetwork::checkJoints() {
    for (const auto& j : FJoints) {
        for (const TConnectionPointInfo& cp : j->FPoints) {
            TRouteVertex* v = GetVertex(cp.FPoint);
            if (!v) continue;
            if (std::find(v->FJoints.begin(), v->FJoints.end(), j.get()) == v->FJoints.end())
                v->FJoints.push_back(j.get());
        }
    }
}

float TVertexNetwork::calcPathLen(const TKV_Path& aPath, TPointF p1, TPointF p2) {
    if (aPath.FShapeType == ShapeTypes::Line) return calcDistance(p1, p2);
    auto same = [](TPointF a, TPointF b) { return isSamePoint(a, b, kEndTolerance); };
    if ((same(p1, aPath.FStartPt) && same(p2, aPath.FEndPt)) || (same(p1, aPath.FEndPt) && same(p2, aPath.FStartPt)))
        return aPath.calcTotalLength();

    const OutlineMeasure m = measureOutline(aPath.FData, p1, p2);
    float pos1 = m.pos[0] ? *m.pos[0] : 0.0f;
    const float pos2 = m.pos[1] ? *m.pos[1] : 0.0f;
    if (!m.pos[0] && !m.pos[1]) pos1 = m.total;
    if (pos1 == pos2) return m.total;
    const float d = std::fabs(pos2 - pos1);
    if (m.closed && m.total > 0.0f && d > m.total / 2.0f) return m.total - d;
    return d;
}

void TVertexNetwork::addToQueue(TRouteVertex* aVertex, const TJointInfo* aFromJoint, TPointF aStart) {
    if (!aVertex) return;
    for (TJointInfo* j : aVertex->FJoints) {
        if (j == aFromJoint) continue;
        const TPointF other = j->getOpponent(aVertex->FPoint);
        // Never back into the start.
        if (isSamePoint(other, aStart, 0.0f)) continue;
        // A parallel way back to where the vertex was reached from.
        if (aFromJoint && j->hasPoint(j->FPath, aFromJoint->FPoints[0].FPoint) &&
            j->hasPoint(j->FPath, aFromJoint->FPoints[1].FPoint))
            continue;
        TRouteVertex* target = GetVertex(other);
        if (!target) continue;
        if (!FQueued.insert({target, j}).second) continue;
        FVertexQueue.push_back({target, j});
    }
}

void TVertexNetwork::dpProcessQueue(TPointF aStart) {
    while (!FVertexQueue.empty()) {
        const TRouteQueuePair pair = FVertexQueue.front();
        FVertexQueue.pop_front();
        FQueued.erase({pair.Vertex, pair.Joint});
        TRouteVertex* T = pair.Vertex;
        TJointInfo* J = pair.Joint;
        TRouteVertex* F = GetVertex(J->getOpponent(T->FPoint));
        // A joint that ends where it starts (once round a closed outline) improves nothing.
        if (!F || F == T) continue;
        const float viaF = roundToHundredth(F->FMinDist + J->FLength);
        const float viaT = roundToHundredth(T->FMinDist + J->FLength);
        // Reached is told by the arriving joint, not by FMinDist = 0: a route of
        // length 0 over degenerate shapes would otherwise count as unreached
        // again and again and the queue could cycle without end.
        const bool reached = T->FMinDistJoint != nullptr || T == FStartVertex;
        if (!reached) {
            T->FMinDist = F->FMinDist + J->FLength;
            T->FMinDistJoint = J;
            T->FMinDistFromVertex = F;
            addToQueue(T, J, aStart);
        } else if (viaF < roundToHundredth(T->FMinDist)) {
            T->FMinDist = viaF;
            T->FMinDistJoint = J;
            T->FMinDistFromVertex = F;
            addToQueue(T, J, aStart);
        } else if (viaT < roundToHundredth(F->FMinDist)) {
            F->FMinDist = viaT;
            F->FMinDistJoint = J;
            F->FMinDistFromVertex = T;
            addToQueue(F, J, aStart);
        }
    }
}

std::vector<TKV_Path*> TVertexNetwork::getActualPathList(const TRouteVertex* aVertex) const {
    std::vector<TKV_Path*> result;
    // At most one step per vertex: a route never visits a vertex twice.
    for (std::size_t steps = 0; aVertex && aVertex->FMinDistJoint && steps < FItems.size(); ++steps) {
        result.push_back(aVertex->FMinDistJoint->FPath);
        aVertex = aVertex->FMinDistFromVertex;
    }
    return result;
}

std::vector<std::unique_ptr<TKV_Path>> TVertexNetwork::getActualPathCopies(const TRouteVertex* aVertex) const {
    std::vector<std::unique_ptr<TKV_Path>> result;
    for (std::size_t steps = 0; aVertex && aVertex->FMinDistJoint && steps < FItems.size(); ++steps) {
        if (auto piece = aVertex->FMinDistJoint->getActualPath()) result.push_back(std::move(piece));
        aVertex = aVertex->FMinDistFromVertex;
    }
    return result;
}
