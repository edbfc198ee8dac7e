// Closing an outline by trimming (see the header).
#include "geometry/uTrimToClose.h"

#include "geometry/uSplitShapes.h"
#include "geometry/uTrimTool.h"

#include "geometry/uDrawingChecks.h"
#include "geometry/uShapeFixes.h"
#include "model/UKorvel_geometry.h"
#include "model/uKVIntersections.h"
#include "texts/uMultiLang.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace {

// Each end is cut at most once per call, so the passes run out by themselves; the cap only bounds
// the work on large sets.
constexpr int kMaxCutPasses = 20;
constexpr double kJoined = 0.1;        // ends this close count as joined
constexpr double kMinKeep = 0.2;       // a cut must leave at least this to the other end
constexpr double kBridgeGap = 0.3;     // free ends this close meet halfway

bool within(TPointF a, TPointF b, double limit) { return double(calcDistance(a, b)) <= limit; }

TPointF endOf(const TKV_Path& s, bool atStart) { return atStart ? s.FStartPt : s.FEndPt; }

// ---- The list routines ----------------------------------------------------------------

// No other line, arc or curve of the list has an end within 0.1 of p.
bool isFreeEnd(const std::vector<TKV_Path*>& list, const TKV_Path* shape, TPointF p) {
    // Only ends are compared. An end that touches the middle of another shape is still free, and
    // so are both ends of a shape that meets nothing but itself.
    for (const TKV_Path* o : list) {
        if (o == shape || !isLineArcOrBezier(o)) continue;
        if (within(o->FStartPt, p, kJoined) || within(o->FEndPt, p, kJoined)) return false;
    }
    return true;
}

// Names an end instead of storing its position, so endOf gives the current place after a shape has
// been moved.
struct TFreeEnd {
    TKV_Path* Shape;
    bool AtStart;
};

std::vector<TFreeEnd> collectFreeEnds(const std::vector<TKV_Path*>& list) {
    std::vector<TFreeEnd> ends;
    for (TKV_Path* s : list) {
        if (!isLineArcOrBezier(s)) continue;
        for (bool atStart : {true, false})
            if (isFreeEnd(list, s, endOf(*s, atStart))) ends.push_back({s, atStart});
    }
    return ends;
}

// Where the other lines, arcs and curves of the list cross s, away from its ends.
std::vector<TPointF> collectInnerCrossings(const std::vector<TKV_Path*>& list, TKV_Path* s) {
    // Computed from the shapes as they are now, because trimToClose has removed the records by
    // then. A crossing within 0.1 of an end is left out: cutting there would gain nothing.
    std::vector<TPointF> points;
    for (TKV_Path* o : list) {
        if (o == s || !isLineArcOrBezier(o)) continue;
        for (const auto& r : FindShapeIntersections(s, o))
            if (!within(r->FPoint, s->FStartPt, kJoined) && !within(r->FPoint, s->FEndPt, kJoined))
                points.push_back(r->FPoint);
    }
    return points;
}

// Keeps the part of s between q and the end that is not cut back.
bool cutBackToPoint(TShapeList& ids, TKV_Path& s, bool atStart, TPointF q) {
    if (s.FShapeType == ShapeTypes::Line) {
        // atStart names the end that gives way: the start moves to q and the old end stays, or the
        // other way round.
        if (atStart) s.drawLinePath(q, s.FEndPt);
        else s.drawLinePath(s.FStartPt, q);
        return true;
    }
    if (s.FShapeType == ShapeTypes::Bezier) {
        // The shape's records are gone already (or it is a copy that has none).
        TIntersections noRecords;
        // The split leaves s as the part up to q and returns the rest. Cutting the end therefore
        // needs no more work, while cutting the start redraws s from the returned part. When the
        // split is refused, s is untouched.
        std::unique_ptr<TKV_Path> after = splitBezierAtT(ids, noRecords, s, q);
        if (!after) return false;
        if (atStart) s.drawBezierPath(after->FStartPt, after->FBezierCp1, after->FBezierCp2, after->FEndPt);
        return true;
    }
    if (s.FShapeType == ShapeTypes::Arc) {
        std::unique_ptr<TKV_Path> before, after;
        // With q given for both cuts, the two pieces meet there and nothing is lost between them.
        // They serve as patterns only: s is redrawn from the kept one and so stays the same object
        // with its own id. A piece of 0.4 or less along the arc is not made, and s then stays as
        // it was.
        makeArcPieces(ids, s, before, after, q, q);
        const TKV_Path* kept = atStart ? after.get() : before.get();
        if (!kept) return false;
        s.drawArcPath(kept->FCenter, {kept->FWidth, kept->FHeight}, kept->FStartPt, kept->FEndPt, kept->FSweepAngle);
        return true;
    }
    return false;
}

// A straight closing line from p1 to p2 would cross a shape of the list
// somewhere away from its own two ends.
bool bridgeCrossesShapes(const std::vector<TKV_Path*>& list, TPointF p1, TPointF p2) {
    TKV_Path bridge(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, -1);
    bridge.drawLinePath(p1, p2);
    for (TKV_Path* o : list) {
        if (!isLineArcOrBezier(o)) continue;
        for (const auto& r : FindShapeIntersections(&bridge, o))
            if (!within(r->FPoint, p1, kJoined) && !within(r->FPoint, p2, kJoined)) return true;
    }
    return false;
}

} // namespace

std::vector<TKV_Path*> collectConnectedSameStyleShapes(const TShapeList& document, const TIntersections& intersections,
                                                       TKV_Path* aShape) {
    if (!isLineArcOrBezier(aShape)) return {};
    // The records of each shape in list order, gathered once.
    std::unordered_map<const TKV_Path*, std::vector<const TIntersection*>> recordsOf;
    for (const TIntersection* r : intersections) {
        if (!r->FPath1 || !r->FPath2) continue;
        recordsOf[r->FPath1].push_back(r);
        if (r->FPath2 != r->FPath1) recordsOf[r->FPath2].push_back(r);
    }
    // Breadth-first walk in which inResult keeps a shape from being queued twice. A shape of
    // another palette index or on a hidden layer is not walked through either, so what is
    // reachable only by way of it stays out.
    std::vector<TKV_Path*> result{aShape};
    std::unordered_set<const TKV_Path*> inResult{aShape};
    std::deque<TKV_Path*> queue{aShape};
    while (!queue.empty()) {
        TKV_Path* t = queue.front();
        queue.pop_front();
        const auto it = recordsOf.find(t);
        if (it == recordsOf.end()) continue;
        for (const TIntersection* r : it->second) {
            TKV_Path* u = r->FPath1 == t ? r->FPath2 : r->FPath1;
            if (u == t || !isLineArcOrBezier(u) || u->FPalletIndex != aShape->FPalletIndex) continue;
            if (!document.GetlayerVisible(u->FLayerID) || inResult.count(u)) continue;
            result.push_back(u);
            inResult.insert(u);
            queue.push_back(u);
        }
    }
    return result;
}

bool closeOutlineByTrimming(std::vector<TKV_Path*>& aList, TShapeList& aIdSource,
                            std::vector<std::unique_ptr<TKV_Path>>& aNewShapes) {
    // Cut back overhangs, in passes, until a pass cuts nothing.
    std::unordered_set<const TKV_Path*> cutStart, cutEnd;
    // Shapes are changed in place, so later ends in the same pass already see the earlier cuts.
    // Another pass follows because a cut can change which ends are free and which crossings
    // remain.
    for (int pass = 0; pass < kMaxCutPasses; ++pass) {
        bool cut = false;
        for (TKV_Path* s : aList) {
            if (!isLineArcOrBezier(s)) continue;
            for (bool atStart : {true, false}) {
                auto& done = atStart ? cutStart : cutEnd;
                if (done.count(s)) continue;
                const TPointF p = endOf(*s, atStart);
                if (!isFreeEnd(aList, s, p)) continue;
                const std::vector<TPointF> inner = collectInnerCrossings(aList, s);
                if (inner.empty()) continue;
                // The nearest crossing removes the least. A line from x = 0 to 10 crossed at 2 and
                // 9 is first cut to start at 2; the crossing at 2 then counts as an end, so the
                // other end is cut to 9.
                TPointF q = inner.front();
                for (TPointF c : inner)
                    if (calcDistance(c, p) < calcDistance(q, p)) q = c;
                // Inner crossings may lie as little as 0.1 from the far end, so one at 0.15 gets
                // this far and is refused here, before the shape shrinks to almost nothing. A
                // refused end is not marked and may be tried again in the next pass.
                if (double(calcDistance(q, endOf(*s, !atStart))) < kMinKeep) continue;
                if (!cutBackToPoint(aIdSource, *s, atStart, q)) continue;
                done.insert(s);
                cut = true;
            }
        }
        if (!cut) break;
    }

    // Bridge small gaps; each pair reads the ends as earlier moves left them.
    {
        const std::vector<TFreeEnd> ends = collectFreeEnds(aList);
        for (std::size_t i = 0; i < ends.size(); ++i)
            for (std::size_t j = i + 1; j < ends.size(); ++j) {
                if (ends[i].Shape == ends[j].Shape) continue;
                const TPointF pi = endOf(*ends[i].Shape, ends[i].AtStart);
                const TPointF pj = endOf(*ends[j].Shape, ends[j].AtStart);
                const double d = calcDistance(pi, pj);
                // Free ends of different shapes start more than 0.1 apart, so the lower bound
                // matters for ends that an earlier pair has already brought together. Ends at x =
                // 0 and 0.2 both move to 0.1.
                if (!(d > kJoined && d <= kBridgeGap)) continue;
                const TPointF m{static_cast<float>((double(pi.X) + pj.X) / 2.0),
                                static_cast<float>((double(pi.Y) + pj.Y) / 2.0)};
                moveShapeEnd(*ends[i].Shape, ends[i].AtStart, m);
                moveShapeEnd(*ends[j].Shape, ends[j].AtStart, m);
            }
    }

    // Close the last opening with a straight line.
    {
        // Gathered again because the moves above may have joined some ends. Any number other than
        // two leaves it open which ends belong together, and a single open shape is not closed
        // with a line of its own.
        const std::vector<TFreeEnd> ends = collectFreeEnds(aList);
        if (ends.size() == 2 && ends[0].Shape != ends[1].Shape) {
            const TKV_Path& first = *ends[0].Shape;
            const TPointF p1 = endOf(first, ends[0].AtStart);
            const TPointF p2 = endOf(*ends[1].Shape, ends[1].AtStart);
            if (!within(p1, p2, kJoined) && !bridgeCrossesShapes(aList, p1, p2)) {
                auto line = std::make_unique<TKV_Path>(first.FPalletIndex, first.FColor, first.FThickness, first.FDash,
                                                       aIdSource.getNextID());
                line->drawLinePath(p1, p2);
                // trimToClose reads the layer back from the line when it adds it to the document,
                // so it must be set here.
                line->setField(line->FLayerID, first.FLayerID);
                line->setField(line->FGroupID, first.FGroupID);
                aList.push_back(line.get());
                aNewShapes.push_back(std::move(line));
            }
        }
    }

    // Tells only that no end is free. A junction of three ends passes too; getClosedLoopInList is
    // the stricter test.
    return collectFreeEnds(aList).empty();
}

std::vector<TKV_Path*> getClosedLoopInList(const std::vector<TKV_Path*>& aList, TKV_Path* aShape) {
    if (!isLineArcOrBezier(aShape)) return {};
    std::vector<TKV_Path*> result{aShape};
    std::deque<TPointF> queue{aShape->FStartPt, aShape->FEndPt};
    std::vector<TKV_Path*> near;
    while (!queue.empty()) {
        const TPointF p = queue.front();
        queue.pop_front();
        near.clear();
        for (TKV_Path* s : aList) {
            if (!isLineArcOrBezier(s)) continue;
            // A shape with both ends here counts twice: its own loop, or a junction.
            if (within(s->FStartPt, p, kJoined)) near.push_back(s);
            if (within(s->FEndPt, p, kJoined)) near.push_back(s);
        }
        // One end here means an opening, three or more a junction; either way there is no single
        // loop to follow.
        if (near.size() != 2) return {};
        for (TKV_Path* s : near) {
            if (std::find(result.begin(), result.end(), s) != result.end()) continue;
            // Compared without tolerance, so an end 0.05 from p is queued too and checked at its
            // own position. The walk still ends, since a shape adds its points only when it first
            // enters the result.
            if (!isSamePoint(s->FStartPt, p, 0.0f)) queue.push_back(s->FStartPt);
            if (!isSamePoint(s->FEndPt, p, 0.0f)) queue.push_back(s->FEndPt);
            result.push_back(s);
        }
    }
    return result;
}

TTrimToCloseResult trimToClose(TShapeList& document, TIntersections& intersections, TKV_Path* aShape,
                               const TIntersectionUpkeepState& state) {
    TTrimToCloseResult result;
    // Must come before the records are removed, since the set is found through them.
    std::vector<TKV_Path*> list = collectConnectedSameStyleShapes(document, intersections, aShape);
    if (list.empty()) return result;
    result.Ran = true;
    // What the set's shapes were, to tell a changed drawing from one already closed.
    const auto outlines = [&list] {
        std::vector<std::string> texts;
        for (const TKV_Path* s : list) texts.push_back(s->FData.toSvgText());
        return texts;
    };
    const std::vector<std::string> before = outlines();
    // Done before any shape changes; cutBackToPoint relies on it when it hands the Bezier split an
    // empty record list.
    for (TKV_Path* s : list) removeIntersectionsOfPath(intersections, s);
    std::vector<std::unique_ptr<TKV_Path>> created;
    result.Closed = closeOutlineByTrimming(list, document, created);
    result.Changed = !created.empty() || outlines() != before;
    for (auto& s : created) {
        // Read before the move, after which s may no longer hold the line.
        const int layer = s->FLayerID;
        document.add(std::move(s), layer);
    }
    // Runs after the closing line has joined the document, so its crossings are found as well. It
    // is needed even when nothing changed, because the records were removed above.
    for (TKV_Path* s : list) calcIntersectionsOfPath(document, intersections, *s, state);
    return result;
}

QString trimToCloseStatusText(bool aClosed, const TMultiLang& texts, const QString& langID) {
    return texts.getTranslation(langID, aClosed ? QStringLiteral("trimToCloseDone") : QStringLiteral("trimToCloseNotClosed"));
}
