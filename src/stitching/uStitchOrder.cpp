// Stitch order: hosts, automatic order, link test and commands (see the header).
#include "stitching/uStitchOrder.h"

#include "geometry/uTrimTool.h"

#include "model/uKVIntersections.h"
#include "stitching/uStitchLookups.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_set>

namespace {

// A host lies within this distance of a hole's centre.
constexpr float kHostReach = 0.6f;
// Candidates within this much of the nearest host still compete by votes.
constexpr float kHostSlack = 0.1f;
// Links are kept across gaps up to this many median spacings.
constexpr float kMaxGapSpacings = 3.0f;
// Unlinked holes this many median spacings apart ought to be linked.
constexpr float kUnlinkedSpacings = 2.0f;
// Median spacing samples at most about this many holes.
constexpr int kSpacingSamples = 200;

// A null pointer counts as no hole, so the lists that are filtered through this test may hold null
// entries.
bool isHole(const TKV_Path* s) { return s && s->FShapeType == ShapeTypes::StitchHole; }

TPointF centreOf(const TKV_Path& s) {
    // GetCenter of a hole is its stored centre; read it without a cast.
    return s.FCenter;
}

// The column fills the upper 32 bits and the row the lower 32. The unsigned cast keeps the sign of
// a negative row out of the column's half: (0, -1) gives 0x00000000FFFFFFFF.
std::int64_t cellKey(int ix, int iy) { return (std::int64_t(ix) << 32) ^ std::uint32_t(iy); }

int cellOf(float v, float cell) {
    // Rounding down, not towards zero, keeps the cells on both sides of 0 apart: -0.05 with cells
    // of 0.1 falls in cell -1. The clamp keeps huge quotients within int and leaves room for the
    // callers' steps to the cells one either side.
    return static_cast<int>(std::clamp(std::floor(double(v) / cell), -1.0e9, 1.0e9));
}

// The point of segment a-b nearest to p, and its fraction; a segment of no length gives a.
TPointF footOn(TPointF a, TPointF b, TPointF p, double& t) {
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    const double l2 = dx * dx + dy * dy;
    t = 0.0;
    if (l2 <= 0.0) return a;
    // Clamping holds the foot on the segment: for (0,0)-(10,0) and p = (13,4) the raw fraction 1.3
    // becomes 1, and the foot is the end (10,0).
    t = std::clamp(((double(p.X) - a.X) * dx + (double(p.Y) - a.Y) * dy) / l2, 0.0, 1.0);
    return {static_cast<float>(a.X + t * dx), static_cast<float>(a.Y + t * dy)};
}

} // namespace

bool isStitchHost(const TShapeList& aDocument, const TKV_Path& aShape) {
    const bool lab = aShape.FShapeType == ShapeTypes::Line || aShape.FShapeType == ShapeTypes::Arc ||
                     aShape.FShapeType == ShapeTypes::Bezier;
    // Ellipses are not accepted as hosts, although calcParamOnHost can measure along one.
    return lab && !aShape.FIsDimensionLine && aDocument.GetlayerVisible(aShape.FLayerID);
}

float calcParamOnHost(const TKV_Path& aHost, TPointF aPoint) {
    if (aHost.FShapeType == ShapeTypes::Line) {
        const double dx = double(aHost.FEndPt.X) - aHost.FStartPt.X, dy = double(aHost.FEndPt.Y) - aHost.FStartPt.Y;
        const double L = std::hypot(dx, dy);
        if (L <= 0.0) return 0.0f;
        // The projection is not clamped to the line, so it is negative before the start and larger
        // than the length past the end: on (0,0)-(10,0) the point (12,3) gives 12.
        return static_cast<float>(((double(aPoint.X) - aHost.FStartPt.X) * dx +
                                   (double(aPoint.Y) - aHost.FStartPt.Y) * dy) / L);
    }
    if (aHost.FShapeType == ShapeTypes::Arc || aHost.FShapeType == ShapeTypes::Ellipse) {
        const TPointF c = aHost.FCenter;
        const double a0 = std::atan2(double(aHost.FStartPt.Y) - c.Y, double(aHost.FStartPt.X) - c.X);
        const double a = std::atan2(double(aPoint.Y) - c.Y, double(aPoint.X) - c.X);
        double angle = a - a0;
        // The angle is counted in the sweep's direction. With the start at 90 degrees and the
        // point at 0, a positive sweep turns -90 into 270, while a negative sweep gives 90.
        if (aHost.FSweepAngle < 0.0f) angle = -angle;
        constexpr double twoPi = 2.0 * std::numbers::pi;
        while (angle < 0.0) angle += twoPi;
        while (angle >= twoPi) angle -= twoPi;
        return static_cast<float>(angle);
    }
    if (aHost.FShapeType == ShapeTypes::Bezier) {
        const auto& pts = aHost.FData.points();
        if (pts.size() < 2) return 0.0f;
        // acc is the length of the segments already passed, and result the length along the
        // outline up to the best foot so far.
        double acc = 0.0, bestDist = std::numeric_limits<float>::max(), result = 0.0;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const TPointF A = pts[i].Point, B = pts[i + 1].Point;
            const double l = std::hypot(double(B.X) - A.X, double(B.Y) - A.Y);
            // Segments without length add nothing to acc and are passed over; the negated test
            // also catches a length that is not a number.
            if (!(l > 0.0)) continue;
            double t = 0.0;
            const TPointF N = footOn(A, B, aPoint, t);
            const double d = std::hypot(double(N.X) - aPoint.X, double(N.Y) - aPoint.Y);
            if (d < bestDist) {
                bestDist = d;
                // With segments 4 and 6 long and the foot halfway along the second, this gives 4 +
                // 0.5 * 6 = 7. On equal distances the earlier segment stays, because the test
                // above is strict.
                result = acc + t * l;
            }
            acc += l;
        }
        return static_cast<float>(result);
    }
    return 0.0f;
}

// ---- Hosts ---------------------------------------------------------------------------------------

TStitchHostFinder::TStitchHostFinder(const TShapeList& aDocument) : FDocument(aDocument) {
    for (TKV_Path* s : aDocument)
        if (isStitchHost(aDocument, *s)) FHosts.push_back(s);
    // The look-up answers with indices into FHosts, so the list must be complete before this line
    // and keep its order afterwards.
    FLookup = std::make_unique<TShapeLookup>(aDocument, FHosts);
}

TKV_Path* TStitchHostFinder::findStitchHosts(const TKV_Path& aHole, float& aParam,
                                             const TStitchHostVotes* aVotes) const {
    // Set before any return, so that a hole without a host reports 0 and not the value of the
    // caller's previous hole.
    aParam = 0.0f;
    const TPointF C = centreOf(aHole);
    float best = kHostReach;
    struct Candidate {
        TKV_Path* Shape;
        float D;
        TPointF Q;
    };
    std::vector<Candidate> kept;
    // The look-up is asked with a square of 1.2 mm about the centre; the box test and the distance
    // below then narrow its answer.
    for (int i : FLookup->candidates(TRectF(C.X - kHostReach, C.Y - kHostReach, C.X + kHostReach, C.Y + kHostReach))) {
        TKV_Path* S = FHosts[static_cast<std::size_t>(i)];
        const TRectF box = S->getBoundary(false);
        if (box.Left - kHostReach > C.X || C.X > box.Right + kHostReach || box.Top - kHostReach > C.Y ||
            C.Y > box.Bottom + kHostReach)
            continue;
        const TPointF Q = nearestPointOnShape(S, C);
        if (S->FShapeType == ShapeTypes::Arc && !IsPointOnCircularShape(Q, *S)) continue;
        const float d = calcDistance(Q, C);
        // The limit itself is outside: a host exactly 0.6 away does not count.
        if (d >= kHostReach) continue;
        // Candidates are collected first and judged later, because the slack is measured from the
        // nearest distance, which is known only after the last one.
        kept.push_back({S, d, Q});
        best = std::min(best, d);
    }
    if (kept.empty()) return nullptr;

    const Candidate* winner = nullptr;
    // Starting below zero lets a host without votes win, which is what happens throughout a pass
    // with no votes given.
    int winnerVotes = -1;
    float winnerD = best;
    for (const Candidate& k : kept) {
        // With the nearest host at 0.05 the bound is 0.15: a host at 0.12 still competes and wins
        // with more votes, while one at 0.20 is out whatever its votes.
        if (!(k.D <= best + kHostSlack)) continue;
        int votes = 0;
        if (aVotes) {
            const auto it = aVotes->find(k.Shape);
            if (it != aVotes->end()) votes = it->second;
        }
        if (votes > winnerVotes || (votes == winnerVotes && k.D < winnerD)) {
            // The pointer stays valid because kept no longer grows once this loop runs.
            winner = &k;
            winnerVotes = votes;
            winnerD = k.D;
        }
    }
    if (!winner) return nullptr;
    // The parameter is taken at the nearest point on the host, not at the hole's centre, which may
    // lie beside it.
    aParam = calcParamOnHost(*winner->Shape, winner->Q);
    return winner->Shape;
}

std::vector<TStitchHostEntry> listStitchHosts(const TShapeList& aDocument) {
    const TStitchHostFinder finder(aDocument);
    const std::vector<TKV_Path*> holes = [&] {
        std::vector<TKV_Path*> h;
        for (TKV_Path* s : aDocument)
            if (isHole(s)) h.push_back(s);
        return h;
    }();
    TStitchHostVotes votes;
    float p = 0.0f;
    // The first pass goes by distance alone. Its counts let the second pass draw a hole near two
    // outlines, as at a corner, to the one that more holes follow.
    for (TKV_Path* h : holes)
        if (TKV_Path* host = finder.findStitchHosts(*h, p, nullptr)) ++votes[host];
    std::vector<TStitchHostEntry> result;
    result.reserve(holes.size());
    for (TKV_Path* h : holes) {
        TKV_Path* host = finder.findStitchHosts(*h, p, &votes);
        result.push_back({h->FID, host ? host->FID : -1, p});
    }
    return result;
}

// ---- Spacing and the automatic order ---------------------------------------------------------------

float calcMedianHoleSpacing(const std::vector<TKV_Path*>& aHoles) {
    const int n = static_cast<int>(aHoles.size());
    if (n < 2) return 0.0f;
    // The step keeps the samples below about 200: 199 holes give step 1 and 199 samples, 1000
    // holes give step 6 and 167 samples.
    const int step = n / kSpacingSamples + 1;
    std::vector<float> samples;
    for (int s = 0; s < n; s += step) {
        const TPointF c = centreOf(*aHoles[static_cast<std::size_t>(s)]);
        float nearest = std::numeric_limits<float>::max();
        // Only the holes measured from are thinned out. Each is compared with the whole list,
        // since a neighbour left out would make the spacing look too large.
        for (int j = 0; j < n; ++j) {
            if (j == s) continue;
            nearest = std::min(nearest, calcDistance(c, centreOf(*aHoles[static_cast<std::size_t>(j)])));
        }
        samples.push_back(nearest);
    }
    std::sort(samples.begin(), samples.end());
    // An even number of samples gives the upper of the two middle values: 2, 2, 3, 9 yields 3. The
    // median keeps a few isolated holes from stretching the spacing.
    return samples[samples.size() / 2];
}

namespace {

// The hosts of one reordering, in order of first use, with their end points
// filed for the search of adjacent hosts.
class HostChainer {
public:
    explicit HostChainer(const std::vector<TKV_Path*>& aHosts) : FHosts(aHosts), FPlaced(aHosts.size(), false) {
        for (int i = 0; i < static_cast<int>(aHosts.size()); ++i) {
            file(aHosts[static_cast<std::size_t>(i)]->FStartPt, i);
            file(aHosts[static_cast<std::size_t>(i)]->FEndPt, i);
        }
    }
    // The first host of the list, other than aCur and not placed, with an end touching aPoint; -1 when none.
    int findAdjacentHost(TPointF aPoint, int aCur) const {
        // Cells are visited by position, not in list order, so the smallest index has to be
        // tracked across all nine. They cover at least one cell width around the point, and
        // isWithinJoinDistance then decides.
        int best = -1;
        const int cx = cellOf(aPoint.X, kCell), cy = cellOf(aPoint.Y, kCell);
        for (int ix = cx - 1; ix <= cx + 1; ++ix)
            for (int iy = cy - 1; iy <= cy + 1; ++iy) {
                const auto it = FEnds.find(cellKey(ix, iy));
                if (it == FEnds.end()) continue;
                for (int h : it->second) {
                    if (h == aCur || FPlaced[static_cast<std::size_t>(h)] || (best >= 0 && h >= best)) continue;
                    const TKV_Path& s = *FHosts[static_cast<std::size_t>(h)];
                    if (isWithinJoinDistance(s.FStartPt, aPoint) || isWithinJoinDistance(s.FEndPt, aPoint)) best = h;
                }
            }
        return best;
    }
    // A placed host is no longer found as a neighbour, which is how a chain avoids running back
    // over itself.
    void place(int h) { FPlaced[static_cast<std::size_t>(h)] = true; }
    bool placed(int h) const { return FPlaced[static_cast<std::size_t>(h)]; }

private:
    static constexpr float kCell = 0.1f;
    void file(TPointF p, int h) {
        // Coordinates that are not finite have no cell, so such an end is left out and never joins
        // anything.
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;
        auto& v = FEnds[cellKey(cellOf(p.X, kCell), cellOf(p.Y, kCell))];
        // A short or closed host may have both ends in one cell. It is filed there once, which
        // checking the last entry ensures because both ends of a host are filed one after the
        // other.
        if (v.empty() || v.back() != h) v.push_back(h);
    }
    // Held by reference: the caller's list must outlive the chainer and must not change, as
    // FPlaced and the filed indices refer to its positions.
    const std::vector<TKV_Path*>& FHosts;
    std::vector<bool> FPlaced;
    std::unordered_map<std::int64_t, std::vector<int>> FEnds;
};

} // namespace

int reorderStitchesAlongShapes(const TShapeList& aDocument, const std::vector<TKV_Path*>& aHoles) {
    const int n = static_cast<int>(aHoles.size());
    if (n == 0) return 0;
    const TStitchHostFinder finder(aDocument);

    // Votes, then the assignment with them.
    TStitchHostVotes votes;
    float p = 0.0f;
    for (TKV_Path* h : aHoles)
        if (TKV_Path* host = finder.findStitchHosts(*h, p, nullptr)) ++votes[host];
    std::vector<TKV_Path*> hosts;
    // hosts and hostHoles run in parallel and hostIndex gives a host's position in both, so the
    // three must grow together.
    std::unordered_map<const TKV_Path*, std::size_t> hostIndex;
    std::vector<std::vector<std::pair<float, TKV_Path*>>> hostHoles;
    std::vector<TKV_Path*> unhosted;
    for (TKV_Path* h : aHoles) {
        TKV_Path* host = finder.findStitchHosts(*h, p, &votes);
        if (!host) {
            unhosted.push_back(h);
            continue;
        }
        auto it = hostIndex.find(host);
        if (it == hostIndex.end()) {
            it = hostIndex.emplace(host, hosts.size()).first;
            hosts.push_back(host);
            hostHoles.emplace_back();
        }
        hostHoles[it->second].push_back({p, h});
    }
    // The stable sort keeps holes with equal parameters in the order of aHoles.
    for (auto& list : hostHoles)
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // Chain the hosts.
    std::vector<TKV_Path*> out;
    out.reserve(aHoles.size());
    HostChainer chainer(hosts);
    const int hostCount = static_cast<int>(hosts.size());
    int placedCount = 0;
    int scanFrom = 0;
    while (placedCount < hostCount) {
        int start = -1;
        bool rev = false;
        while (scanFrom < hostCount && chainer.placed(scanFrom)) ++scanFrom;
        // Look for a host with an open end, so that a chain is walked from one of its tips and not
        // from its middle. A free start means walking forwards, a free end means walking
        // backwards. Placed hosts do not count as neighbours.
        for (int h = scanFrom; h < hostCount; ++h) {
            if (chainer.placed(h)) continue;
            const TKV_Path& s = *hosts[static_cast<std::size_t>(h)];
            if (chainer.findAdjacentHost(s.FStartPt, h) < 0) {
                start = h;
                break;
            }
            if (chainer.findAdjacentHost(s.FEndPt, h) < 0) {
                start = h;
                rev = true;
                break;
            }
        }
        // Each host left has neighbours at both ends, as in a closed outline, so the first one not
        // yet placed is taken forwards. There is one, because placedCount is still below
        // hostCount.
        if (start < 0) start = scanFrom;

        int cur = start;
        // Each turn places one host and the search skips placed ones, so the chain ends at the
        // latest when no host is left.
        for (;;) {
            chainer.place(cur);
            ++placedCount;
            const auto& list = hostHoles[static_cast<std::size_t>(cur)];
            if (rev)
                for (auto it = list.rbegin(); it != list.rend(); ++it) out.push_back(it->second);
            else
                for (const auto& e : list) out.push_back(e.second);
            const TKV_Path& s = *hosts[static_cast<std::size_t>(cur)];
            const TPointF exit = rev ? s.FStartPt : s.FEndPt;
            const int next = chainer.findAdjacentHost(exit, cur);
            if (next < 0) break;
            // The next host touches exit with its start or its end; if not the start, it is walked
            // backwards. After (0,0)-(10,0), a host (20,0)-(10,0) is entered at its end, and its
            // holes follow from the highest parameter down.
            rev = !isWithinJoinDistance(hosts[static_cast<std::size_t>(next)]->FStartPt, exit);
            cur = next;
        }
    }

    // Holes without a host, nearest first.
    while (!unhosted.empty()) {
        // When nothing has been ordered yet, the first hole of the list begins the order.
        std::size_t pick = 0;
        if (!out.empty()) {
            const TPointF last = centreOf(*out.back());
            float bestD = std::numeric_limits<float>::infinity();
            for (std::size_t i = 0; i < unhosted.size(); ++i) {
                const float d = calcDistance(centreOf(*unhosted[i]), last);
                if (d < bestD) {
                    bestD = d;
                    pick = i;
                }
            }
        }
        out.push_back(unhosted[pick]);
        // Erasing keeps the rest in order, so that of equally near holes the one given first is
        // taken.
        unhosted.erase(unhosted.begin() + static_cast<std::ptrdiff_t>(pick));
    }

    // Links.
    const float m = calcMedianHoleSpacing(aHoles);
    float maxGap = kMaxGapSpacings * m;
    // A median of 0, from a single hole or from holes that mostly coincide, says nothing about
    // gaps, so then consecutive holes are linked without a limit. Otherwise a median of 4 links
    // gaps up to 12.
    if (maxGap <= 0.0f) maxGap = std::numeric_limits<float>::max();
    // The test for an empty list matters because size() is unsigned, and 0 - 1 would ask for an
    // enormous vector.
    std::vector<float> gap(out.size() > 0 ? out.size() - 1 : 0);
    for (std::size_t k = 0; k + 1 < out.size(); ++k) gap[k] = calcDistance(centreOf(*out[k]), centreOf(*out[k + 1]));
    for (std::size_t k = 0; k < out.size(); ++k) {
        // Both sides of a pair read the same gap entry, so a hole names its next exactly when that
        // next names it back. The run's outer ends get -1.
        out[k]->setField(out[k]->FPrevStitchID, k >= 1 && gap[k - 1] <= maxGap ? out[k - 1]->FID : -1);
        out[k]->setField(out[k]->FNextStitchID, k + 1 < out.size() && gap[k] <= maxGap ? out[k + 1]->FID : -1);
    }
    return n;
}

bool stitchLinksNeedRepair(const TShapeList& aDocument) {
    std::vector<TKV_Path*> holes;
    std::unordered_map<int, TKV_Path*> byID;
    for (TKV_Path* s : aDocument)
        if (isHole(s)) {
            holes.push_back(s);
            byID[s->FID] = s;
        }
    // Ids are counted, not holes: holes that share an id make one entry here.
    if (byID.size() < 3) return false;
    const auto names = [&byID](int id) { return byID.find(id) != byID.end(); };
    // This check must come before the distance test, whose byID.at throws for an id that is not in
    // the map.
    for (const TKV_Path* h : holes)
        if ((h->FPrevStitchID >= 0 && !names(h->FPrevStitchID)) || (h->FNextStitchID >= 0 && !names(h->FNextStitchID)))
            return true;
    const float m = calcMedianHoleSpacing(holes);
    // With a spacing of 0 the limit below would be 0 too, and a link of any length would ask for
    // repair.
    if (m <= 0.0f) return false;
    for (const TKV_Path* h : holes)
        if (h->FNextStitchID >= 0 && calcDistance(centreOf(*h), centreOf(*byID.at(h->FNextStitchID))) >
                                         kMaxGapSpacings * m)
            return true;

    // Two unlinked holes within two spacings: filed by cells of that size.
    const float reach = kUnlinkedSpacings * m;
    std::unordered_map<std::int64_t, std::vector<TPointF>> cells;
    for (const TKV_Path* h : holes) {
        // Only holes without either link are compared; the first and last hole of a run are not.
        if (h->FPrevStitchID >= 0 || h->FNextStitchID >= 0) continue;
        const TPointF c = centreOf(*h);
        const int cx = cellOf(c.X, reach), cy = cellOf(c.Y, reach);
        for (int ix = cx - 1; ix <= cx + 1; ++ix)
            for (int iy = cy - 1; iy <= cy + 1; ++iy) {
                const auto it = cells.find(cellKey(ix, iy));
                if (it == cells.end()) continue;
                for (TPointF o : it->second)
                    if (calcDistance(o, c) <= reach) return true;
            }
        // Filed after its own search, so a hole never meets itself and each pair is tested once.
        cells[cellKey(cx, cy)].push_back(c);
    }
    return false;
}

bool repairStitchOrderIfNeeded(const TShapeList& aDocument) {
    if (!stitchLinksNeedRepair(aDocument)) return false;
    std::vector<TKV_Path*> holes;
    for (TKV_Path* s : aDocument)
        if (isHole(s)) holes.push_back(s);
    return reorderStitchesAlongShapes(aDocument, holes) > 0;
}

// ---- Commands ------------------------------------------------------------------------------------------

int fixStitchingOrder(const TShapeList& aDocument, const std::vector<TKV_Path*>& aSelectedShapes) {
    std::vector<TKV_Path*> holes;
    // The reordering needs each hole once, since a repeated one could be linked to itself. The
    // first mention decides its place.
    std::unordered_set<const TKV_Path*> seen;
    for (TKV_Path* s : aSelectedShapes)
        if (isHole(s) && seen.insert(s).second) holes.push_back(s);
    if (holes.empty()) return 0;
    return reorderStitchesAlongShapes(aDocument, holes);
}

TKV_Path* firstSelectedStitchingHole(const TShapeList& aDocument) {
    for (TKV_Path* s : aDocument)
        if (isHole(s) && s->FSelected) return s;
    return nullptr;
}

TKV_Path* linkNextStitchingHole(const TShapeList& aDocument, const std::vector<TKV_Path*>& aShapesUnderMouse,
                                TStitchLinks& aLinks) {
    TKV_Path* L = findStitchHoleByID(aDocument, aLinks.LastStitchID);
    if (!L) return nullptr;
    TKV_Path* X = nullptr;
    for (TKV_Path* s : aShapesUnderMouse)
        if (isHole(s) && s != L) {
            X = s;
            break;
        }
    if (!X) return nullptr;
    // A hole without links or with a previous one is continued forwards, even if that replaces its
    // next link. Only a hole with a next and no previous link is extended at the front.
    if (L->FNextStitchID < 0 || L->FPrevStitchID >= 0) {
        // X follows L.
        X->setField(X->FPrevStitchID, L->FID);
        L->setField(L->FNextStitchID, X->FID);
        // If X stood before L until now, its old next link would make the two name each other in
        // both directions, so it is cleared; the line below does the same for L.
        if (X->FNextStitchID == L->FID) X->setField(X->FNextStitchID, -1);
        if (L->FPrevStitchID == X->FID) L->setField(L->FPrevStitchID, -1);
    } else {
        // L starts a run: X goes in front of it.
        X->setField(X->FNextStitchID, L->FID);
        L->setField(L->FPrevStitchID, X->FID);
        if (X->FPrevStitchID == L->FID) X->setField(X->FPrevStitchID, -1);
        if (L->FNextStitchID == X->FID) L->setField(L->FNextStitchID, -1);
    }
    // The following click goes on from X. After an insertion in front, X is usually the new start
    // of the run, so more clicks keep extending it forwards from there.
    aLinks.LastStitchID = X->FID;
    return X;
}

int endsStitchHere(const TShapeList& aDocument) {
    int ended = 0;
    for (TKV_Path* s : aDocument) {
        if (!isHole(s) || !s->FSelected) continue;
        // The id is read before the link is cleared, as it is still needed to find the hole at the
        // other side.
        const int b = s->FNextStitchID;
        s->setField(s->FNextStitchID, -1);
        if (b < 0) continue;
        ++ended;
        // The count does not depend on this search: a next link to an id that no longer exists is
        // still removed and counted.
        if (TKV_Path* following = aDocument.findShapeByID(b)) following->setField(following->FPrevStitchID, -1);
    }
    return ended;
}
