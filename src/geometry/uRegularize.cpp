// Regularising the whole drawing (see the header).
#include "geometry/uRegularize.h"

#include "geometry/uDrawingChecks.h"
#include "geometry/uDrawingRepairs.h"
#include "geometry/uNearbySearch.h"
#include "geometry/uShapeFixes.h"
#include "model/UKorvel_geometry.h"
#include "texts/uMultiLang.h"
#include "texts/uPluralForms.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace {

// Ends the loop in regularizeAllShapes when the passes keep giving each other new work and an
// iteration without edits never comes.
constexpr int kMaxIterations = 50;
constexpr double kClusterDistance = 0.2;   // ends this close are pulled together
constexpr double kAxisLimit = 0.5;         // degrees: an axis line for these passes
constexpr double kMoveThreshold = 0.001;   // an end that moves less is not counted
// Two ends nearer than this count as one point. onePass leaves a shape alone when its new ends
// would be this close, and extendAxisLinesToSlantedLines refuses a crossing this close to the
// line's other end.
constexpr double kNegligible = 0.008;
constexpr double kRunGap = 0.02;           // dominantValue: values of one run
constexpr double kTInside = 0.001;
// Widens the search cells and boxes a little past kClusterDistance, so that rounding cannot hide a
// pair lying right at the limit. The distance tests that follow still use the limit itself.
constexpr double kBucketSlack = 1e-3;

bool isAxisLine(const TKV_Path& line) { return double(calcAxisDeviation(calcLineAngleDeg(line))) <= kAxisLimit; }

// Folded into -90 < a <= 90, horizontal when |a| <= 45.
bool isMostlyHorizontal(const TKV_Path& line) {
    // For example, 170 becomes -10 and is horizontal, while 100 becomes -80 and is vertical.
    double a = calcLineAngleDeg(line);
    while (a <= -90.0) a += 180.0;
    while (a > 90.0) a -= 180.0;
    return std::fabs(a) <= 45.0;
}

bool within(TPointF a, TPointF b, double limit) { return double(calcDistance(a, b)) <= limit; }

// H is an axis line (within 0.5 degrees) whose middle p lies on or within 0.2
// of, the foot away from its ends.
bool isTJunctionOnAxisLine(TPointF p, const TKV_Path& h) {
    if (!isAxisLine(h)) return false;
    const double dx = double(h.FEndPt.X) - h.FStartPt.X, dy = double(h.FEndPt.Y) - h.FStartPt.Y;
    const double l2 = dx * dx + dy * dy;
    // A line without length has no direction, and the division below needs l2 above 0. Written as
    // a negation so that NaN is turned away too.
    if (!(l2 > 0.0)) return false;
    // Position of p's foot along h, 0 at its start and 1 at its end. With h from (0, 0) to (10, 0)
    // and p at (4, 0.1), t is 40 / 100 = 0.4, the foot is (4, 0) and the distance 0.1, so p is
    // accepted.
    const double t = ((double(p.X) - h.FStartPt.X) * dx + (double(p.Y) - h.FStartPt.Y) * dy) / l2;
    if (!(t > kTInside && t < 1.0 - kTInside)) return false;
    const TPointF f{static_cast<float>(h.FStartPt.X + t * dx), static_cast<float>(h.FStartPt.Y + t * dy)};
    if (!within(p, f, kClusterDistance)) return false;
    // A foot this close to an end of h belongs to a corner, which the clustering of ends deals
    // with.
    return !isWithinJoinDistance(f, h.FStartPt) && !isWithinJoinDistance(f, h.FEndPt);
}

// Union-find over the end entries; roots are joined, paths are halved.
struct TClusters {
    // Index of each entry's parent; an entry that is its own parent is a root.
    std::vector<int> Parent;
    explicit TClusters(int n) : Parent(static_cast<std::size_t>(n)) { std::iota(Parent.begin(), Parent.end(), 0); }
    int find(int i) {
        while (Parent[i] != i) {
            // Hooks i to its grandparent, which shortens the path for later calls. So find changes
            // Parent even though it only looks something up.
            Parent[i] = Parent[Parent[i]];
            i = Parent[i];
        }
        return i;
    }
    // a's root goes under b's root; returns the root that stopped being one, or -1.
    int join(int a, int b) {
        const int ra = find(a), rb = find(b);
        if (ra == rb) return -1;
        // The direction matters to joinX, which moves the member list of the vanished root to the
        // one that stays.
        Parent[ra] = rb;
        return ra;
    }
};

// One clustering pass (pass 1 of an iteration); returns its number of edits.
int onePass(const TShapeList& document, TIntersections& intersections, const TIntersectionUpkeepState& state) {
    // The pass collects the ends as entries, groups those whose x or y must agree, works out one
    // coordinate per group and redraws the shapes last. No shape changes before that final loop,
    // so all decisions rest on the positions at the start of the pass.
    struct Entry {
        TPointF Point;
        TKV_Path* Owner;
        // Anchored entries alone set the coordinate of their cluster; the others count only where
        // a cluster has no anchor.
        bool Anchor;
    };
    std::vector<Entry> entries;
    // Index of a shape's start entry, with its end entry right after it. A shape that is not in
    // the map takes no part in the pass.
    std::unordered_map<const TKV_Path*, int> startEntry;
    std::vector<TKV_Path*> lines; // visible lines, document order
    for (TKV_Path* s : document) {
        if (!isVisibleOutlineShape(document, s)) continue;
        const bool isArc = s->FShapeType == ShapeTypes::Arc;
        if (!isArc && s->FShapeType != ShapeTypes::Line && s->FShapeType != ShapeTypes::Bezier) continue;
        startEntry[s] = static_cast<int>(entries.size());
        // Arc ends anchor their clusters: an arc cannot follow a moved end as freely as a line.
        entries.push_back({s->FStartPt, s, isArc});
        entries.push_back({s->FEndPt, s, isArc});
        if (s->FShapeType == ShapeTypes::Line) lines.push_back(s);
    }
    const int n = static_cast<int>(entries.size());
    if (n == 0) return 0;
    // Entries are pushed in pairs, so a start has an even index and its end the next odd one:
    // partner(6) is 7 and partner(7) is 6.
    auto partner = [](int i) { return i ^ 1; };

    // Candidate pairs of ends of different shapes, nearest first.
    struct Candidate {
        int A, B;
        float D;
    };
    std::vector<Candidate> candidates;
    {
        // The buckets only narrow the search; the distance computed below decides.
        TPointBuckets buckets(kClusterDistance + kBucketSlack);
        for (int i = 0; i < n; ++i) buckets.insert(i, entries[i].Point);
        std::vector<int> near;
        for (int a = 0; a < n; ++a) {
            buckets.candidates(entries[a].Point, near);
            for (int b : near) {
                // Taking b above a lists each pair once. The two ends of one short shape are no
                // candidates, since merging them would collapse it.
                if (b <= a || entries[a].Owner == entries[b].Owner) continue;
                const float d = calcDistance(entries[a].Point, entries[b].Point);
                if (double(d) <= kClusterDistance) candidates.push_back({a, b, d});
            }
        }
        // Equal distances in entry order, so that a run is repeatable.
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
            if (x.D != y.D) return x.D < y.D;
            return x.A != y.A ? x.A < y.A : x.B < y.B;
        });
    }

    // x and y are grouped separately, so that a horizontal line can tie the y of its ends while
    // each end keeps its own x.
    TClusters xs(n), ys(n);
    // Entries of each x cluster, listed under its root and empty elsewhere. ys needs no such
    // lists: during the merging below both sets receive the same joins, so the test on xs speaks
    // for both.
    std::vector<std::vector<int>> members(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) members[i] = {i};
    auto joinX = [&](int a, int b) {
        const int gone = xs.join(a, b);
        if (gone < 0) return;
        // join hangs a's root under b's, so b's root is the survivor and takes over the list.
        std::vector<int>& into = members[xs.find(b)];
        into.insert(into.end(), members[gone].begin(), members[gone].end());
        members[gone].clear();
    };

    // Merge nearest first; a cluster never takes both ends of one shape.
    for (const Candidate& c : candidates) {
        const int ra = xs.find(c.A), rb = xs.find(c.B);
        if (ra == rb) continue;
        // Looking through the smaller cluster is enough: a shape with one end in each cluster
        // shows up from either side.
        const bool aSmaller = members[ra].size() <= members[rb].size();
        const int smaller = aSmaller ? ra : rb, larger = aSmaller ? rb : ra;
        const bool holdsBothEnds = std::any_of(members[smaller].begin(), members[smaller].end(),
                                               [&](int m) { return xs.find(partner(m)) == larger; });
        // With a line's start in one cluster and its end in the other, a merge would pull the
        // whole line onto one point. The pair is skipped, and later pairs are still tried.
        if (holdsBothEnds) continue;
        joinX(c.A, c.B);
        ys.join(c.A, c.B);
    }

    // Axis lines share one y (horizontal) or one x (vertical) at both ends.
    for (TKV_Path* line : lines) {
        if (!isAxisLine(*line)) continue;
        const int s = startEntry[line];
        // Ties one coordinate and leaves the other free, so this join alone cannot collapse the
        // line, unlike a merge in both x and y.
        if (isMostlyHorizontal(*line)) ys.join(s, s + 1);
        else joinX(s, s + 1);
    }

    // Ends on (or near) the middle of an axis line take its y or x.
    {
        // Runs parallel to boxes: the index that the box search returns is also the index of the
        // line.
        std::vector<TKV_Path*> axisLines;
        std::vector<TBoxBuckets::Box> boxes;
        const double grow = kClusterDistance + kBucketSlack;
        for (TKV_Path* h : lines) {
            if (!isAxisLine(*h)) continue;
            axisLines.push_back(h);
            boxes.push_back({std::min<double>(h->FStartPt.X, h->FEndPt.X) - grow,
                             std::min<double>(h->FStartPt.Y, h->FEndPt.Y) - grow,
                             std::max<double>(h->FStartPt.X, h->FEndPt.X) + grow,
                             std::max<double>(h->FStartPt.Y, h->FEndPt.Y) + grow});
        }
        const TBoxBuckets buckets(boxes);
        for (int i = 0; i < n; ++i) {
            const TPointF p = entries[i].Point;
            for (int c : buckets.at(p.X, p.Y)) {
                TKV_Path* h = axisLines[c];
                if (h == entries[i].Owner || !isTJunctionOnAxisLine(p, *h)) continue;
                // An arc end that lies on an axis line gives up its anchor, so it no longer
                // dictates where that line goes. The flag serves x and y alike, so the end stops
                // anchoring its other coordinate too.
                entries[i].Anchor = false;
                if (isMostlyHorizontal(*h)) ys.join(i, startEntry[h]);
                else joinX(i, startEntry[h]);
            }
        }
    }

    // Each cluster's coordinate: the mean of its anchored entries, else the
    // value most of its entries agree on.
    auto targets = [&](TClusters& clusters, bool isX) {
        // Filled at the root indices only; the empty slots of the other entries are skipped below.
        std::vector<std::vector<int>> byRoot(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) byRoot[clusters.find(i)].push_back(i);
        std::vector<float> result(static_cast<std::size_t>(n));
        std::vector<float> values;
        for (const std::vector<int>& cluster : byRoot) {
            if (cluster.empty()) continue;
            double anchoredSum = 0.0;
            int anchored = 0;
            values.clear();
            for (int i : cluster) {
                const float v = isX ? entries[i].Point.X : entries[i].Point.Y;
                values.push_back(v);
                if (entries[i].Anchor) {
                    anchoredSum += v;
                    ++anchored;
                }
            }
            // Anchors at 10.0 and 10.1 give 10.05 whatever the lines in the cluster say. Without
            // anchors, 10.00, 10.01 and 10.15 give 10.005, the mean of the longest run. An entry
            // alone in its cluster keeps its value.
            const float value = anchored > 0 ? static_cast<float>(anchoredSum / anchored) : dominantValue(values);
            for (int i : cluster) result[i] = value;
        }
        return result;
    };
    const std::vector<float> tx = targets(xs, true);
    const std::vector<float> ty = targets(ys, false);

    int count = 0;
    std::vector<TKV_Path*> redrawn;
    for (TKV_Path* s : document) {
        const auto it = startEntry.find(s);
        if (it == startEntry.end()) continue;
        const int si = it->second, ei = si + 1;
        const TPointF start{tx[si], ty[si]}, end{tx[ei], ty[ei]};
        // Without this threshold, rounding noise would count as an edit and could keep the
        // iterations going.
        const bool moved = !within(start, s->FStartPt, kMoveThreshold) || !within(end, s->FEndPt, kMoveThreshold);
        // A shape whose new ends would nearly coincide is left as it is rather than drawn with no
        // length.
        const bool apart = !within(start, end, kNegligible);
        if (s->FShapeType == ShapeTypes::Line) {
            // A nearly axis-parallel line is made exact even when its ends barely move.
            if ((moved || isLineNearlyAxisAligned(s->FStartPt, s->FEndPt)) && apart) {
                removeIntersectionsOfPath(intersections, s);
                s->drawLinePath(start, end);
                redrawn.push_back(s);
                // Straightening that moves neither end by more than 0.001 is carried out but not
                // counted, so it cannot cause another iteration.
                if (moved) ++count;
            }
        } else if (s->FShapeType == ShapeTypes::Bezier) {
            if (moved && apart) {
                // Each handle moves by the same offset as its end, which keeps the curve's
                // direction there. The offsets must be taken before drawBezierPath replaces the
                // ends.
                const TPointF cp1 = s->FBezierCp1 + (start - s->FStartPt);
                const TPointF cp2 = s->FBezierCp2 + (end - s->FEndPt);
                removeIntersectionsOfPath(intersections, s);
                s->drawBezierPath(start, cp1, cp2, end);
                redrawn.push_back(s);
                ++count;
            }
        } else if (moved && apart) { // ARC
            removeIntersectionsOfPath(intersections, s);
            if (refitArcToEnds(*s, start, end)) ++count;
            // Listed even when the refit fails, because the arc's intersection records are already
            // gone and have to be computed again.
            redrawn.push_back(s);
        }
    }
    // Waits until all shapes have been redrawn; inside the loop a shape would be compared with
    // neighbours that are still to move.
    for (TKV_Path* s : redrawn) calcIntersectionsOfPath(document, intersections, *s, state);
    return count;
}

// Another visible outline shape has an end within 0.2 of p: the end is
// joined, or nearly, and is not free to move onto an arc.
bool hasOtherEndNear(const TShapeList& document, const TKV_Path* shape, TPointF p) {
    for (const TKV_Path* o : document) {
        if (o == shape) continue;
        // The distance is tested first, so visibility is asked only of shapes with an end nearby.
        if (!within(o->FStartPt, p, kClusterDistance) && !within(o->FEndPt, p, kClusterDistance)) continue;
        if (isVisibleOutlineShape(document, o)) return true;
    }
    return false;
}

} // namespace

// Takes a copy because it sorts. With 1.00, 1.01, 1.50, 1.51 and 3.00 the runs start at 0, 2 and
// 4; two runs share the greatest length 2, and the result is 5.02 / 4 = 1.255.
float dominantValue(std::vector<float> values) {
    if (values.empty()) return 0.0f;
    std::sort(values.begin(), values.end());
    std::vector<std::size_t> runStart{0};
    // Only neighbours are compared, so a run can be wider than the gap: 1.00, 1.015 and 1.03 form
    // one run.
    for (std::size_t i = 1; i < values.size(); ++i)
        if (double(values[i]) - double(values[i - 1]) > kRunGap) runStart.push_back(i);
    // Closing mark, so that run r reaches from runStart[r] up to but not including runStart[r +
    // 1], the last run included.
    runStart.push_back(values.size());
    std::size_t longest = 0;
    for (std::size_t r = 0; r + 1 < runStart.size(); ++r) longest = std::max(longest, runStart[r + 1] - runStart[r]);
    double sum = 0.0;
    std::size_t taken = 0;
    for (std::size_t r = 0; r + 1 < runStart.size(); ++r) {
        if (runStart[r + 1] - runStart[r] != longest) continue;
        for (std::size_t i = runStart[r]; i < runStart[r + 1]; ++i) sum += values[i];
        taken += longest;
    }
    return static_cast<float>(sum / double(taken));
}

int snapEndsOntoArcs(const TShapeList& document, TIntersections& intersections, const TIntersectionUpkeepState& state) {
    int count = 0;
    for (TKV_Path* s : document) {
        if (!isLineArcOrBezier(s)) continue;
        // Moving one end of an axis line onto an arc could tilt the line.
        if (s->FShapeType == ShapeTypes::Line && isAxisLine(*s)) continue;
        for (bool atStart : {true, false}) {
            // Read anew for each end, so the second try sees the shape as the first one left it.
            const TPointF p = atStart ? s->FStartPt : s->FEndPt;
            if (hasOtherEndNear(document, s, p)) continue;
            TPointF foot;
            if (!findArcTGapHost(document, p, s, foot)) continue;
            removeIntersectionsOfPath(intersections, s);
            if (moveShapeEnd(*s, atStart, foot)) ++count;
            // Runs whether or not the end moved, since the records were removed beforehand.
            calcIntersectionsOfPath(document, intersections, *s, state);
        }
    }
    return count;
}

int extendAxisLinesToSlantedLines(const TShapeList& document, TIntersections& intersections,
                                  const TIntersectionUpkeepState& state) {
    int count = 0;
    for (TKV_Path* line : document) {
        if (line->FShapeType != ShapeTypes::Line || !isVisibleOutlineShape(document, line) || !isAxisLine(*line))
            continue;
        for (bool atStart : {true, false}) {
            const TPointF e = atStart ? line->FStartPt : line->FEndPt;
            const TPointF o = atStart ? line->FEndPt : line->FStartPt;
            TPointF foot;
            TKV_Path* h = findLineTGapHost(document, e, line, foot);
            // Ends near the middle of an axis line are already brought onto it by onePass, so only
            // slanted hosts count here.
            if (!h || isAxisLine(*h)) continue;

            // Crossing of the infinite lines through the line and through h.
            const double d1x = double(line->FEndPt.X) - line->FStartPt.X, d1y = double(line->FEndPt.Y) - line->FStartPt.Y;
            const double d2x = double(h->FEndPt.X) - h->FStartPt.X, d2y = double(h->FEndPt.Y) - h->FStartPt.Y;
            const double cross = d1x * d2y - d1y * d2x;
            // Parallel lines have no crossing, and cross is the divisor below.
            if (std::fabs(cross) <= 1e-12) continue;
            const double wx = double(h->FStartPt.X) - line->FStartPt.X, wy = double(h->FStartPt.Y) - line->FStartPt.Y;
            // Position of the crossing along the line, in units of its length. For a line from (0,
            // 0) to (10, 0) and h from (8.1, -2) to (12.1, 2), cross is 40 and u is 40.4 / 40 =
            // 1.01, so the end moves from (10, 0) to (10.1, 0).
            const double u = (wx * d2y - wy * d2x) / cross;
            const TPointF x{static_cast<float>(line->FStartPt.X + u * d1x), static_cast<float>(line->FStartPt.Y + u * d1y)};

            // Lines at a small angle to each other can cross far from the gap, so the move is held
            // to 0.2. The crossing must also leave the line some length.
            if (!within(e, x, kClusterDistance) || within(x, o, kNegligible)) continue;
            // x must lie on e's side of the other end, or the line would turn round.
            if ((double(e.X) - o.X) * (double(x.X) - o.X) + (double(e.Y) - o.Y) * (double(x.Y) - o.Y) <= 0.0) continue;
            removeIntersectionsOfPath(intersections, line);
            if (moveShapeEnd(*line, atStart, x)) ++count;
            calcIntersectionsOfPath(document, intersections, *line, state);
        }
    }
    return count;
}

TRegularizeResult regularizeAllShapes(const TShapeList& document, TIntersections& intersections,
                                      const TIntersectionUpkeepState& state) {
    TRegularizeResult result;
    // Counted in Total but not in d, so rebuilt curves alone do not cause a second iteration.
    result.Total = rebuildStaleBezierPaths(document, intersections, state);
    int d = 0;
    do {
        ++result.Iterations;
        // Clustering goes first, so ends it has brought together are no longer free when
        // snapEndsOntoArcs looks. The moves of the two later passes can give onePass new work,
        // which is why all three repeat.
        d = onePass(document, intersections, state);
        d += snapEndsOntoArcs(document, intersections, state);
        d += extendAxisLinesToSlantedLines(document, intersections, state);
        result.Total += d;
    } while (d != 0 && result.Iterations < kMaxIterations);
    // Edits of 5, 2 and 0 end the loop with Iterations 3 and LastChange 0; a value above 0 remains
    // only when the limit stopped it.
    result.LastChange = d;
    return result;
}

QString regularizeStatusText(const TRegularizeResult& result, const TMultiLang& texts, const QString& langID) {
    // Comes before the converged test: with no edits at all, there are no counts to report.
    if (result.Total == 0) return texts.getTranslation(langID, QStringLiteral("regularizeNone"));
    if (!result.converged())
        return formatPlural(texts, langID, QStringLiteral("regularizeNotConverged"), result.Total, {result.Total});
    return formatCounts(texts, langID, QStringLiteral("regularizeDone"),
                        {{QStringLiteral("regularizeDone_edits"), result.Total},
                         {QStringLiteral("regularizeDone_iterations"), result.Iterations}});
}
