// Upkeep of the document's intersection list and its helpers (see the header).
#include "geometry/uIntersectionUpkeep.h"
#include "geometry/uIntersectionGrowth.h"

#include "model/uKVIntersections.h"
#include "platform/ParallelRanges.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Partners' boxes are compared grown by this much.
constexpr double kPartnerBoxMargin = 0.2;
// Contacts: ends this close touch; a contact this close to a known point is the same.
constexpr double kContactDistance = 0.05;

// Asked of both sides of a pair, but in different places: intersectionsWithPartner tests only the
// partner, so whoever calls it must already have ruled out the shape itself, as
// calcIntersectionsOfPath does.
bool takesNoPart(const TKV_Path& s) {
    return s.FShapeType == ShapeTypes::StitchHole || s.FShapeType == ShapeTypes::Other ||
           s.FShapeType == ShapeTypes::Text || s.FIsDimensionLine;
}

// Gate of the contact pass, which works from FStartPt and FEndPt: if either shape is of another
// kind, the pair gets no contact records at all.
bool isLineArcOrBezier(const TKV_Path& s) {
    return s.FShapeType == ShapeTypes::Line || s.FShapeType == ShapeTypes::Arc || s.FShapeType == ShapeTypes::Bezier;
}

bool boxesApart(const TRectF& b1, const TRectF& b2) {
    return double(b1.Left) - kPartnerBoxMargin > double(b2.Right) ||
           double(b2.Left) - kPartnerBoxMargin > double(b1.Right) ||
           double(b1.Top) - kPartnerBoxMargin > double(b2.Bottom) ||
           double(b2.Top) - kPartnerBoxMargin > double(b1.Bottom);
}

TPointF midpoint(TPointF a, TPointF b) {
    return {static_cast<float>((double(a.X) + double(b.X)) / 2.0),
            static_cast<float>((double(a.Y) + double(b.Y)) / 2.0)};
}

// The point of the segment st-ed nearest to e; a segment of no length gives st.
TPointF footOnSegment(TPointF e, TPointF st, TPointF ed) {
    const double dx = double(ed.X) - st.X, dy = double(ed.Y) - st.Y;
    const double len2 = dx * dx + dy * dy;
    // Coincident ends would make the division below 0/0.
    if (len2 <= 0.0) return st;
    double t = ((double(e.X) - st.X) * dx + (double(e.Y) - st.Y) * dy) / len2;
    // Keeps the foot on the segment: for (0, 0)-(10, 0) and e = (12, 3), t is 1.2, clamped to 1,
    // so the foot is (10, 0).
    t = std::clamp(t, 0.0, 1.0);
    return {static_cast<float>(st.X + t * dx), static_cast<float>(st.Y + t * dy)};
}

} // namespace

bool calcIntersectionsWithPartner(const TShapeList& document, TIntersections& target, TKV_Path& shape,
                                  const TRectF& box1, bool shapeIndependent, TKV_Path* partner,
                                  std::vector<TPointF>& foundPoints) {
    TIntersectionList made;
    if (!intersectionsWithPartner(document, shape, box1, shapeIndependent, partner, foundPoints, made)) return false;
    // The list may refuse a record, for instance a duplicate; the result stays true all the same,
    // since it tells only that the pair was worked out.
    for (auto& r : made) target.Add(r);
    return true;
}

bool intersectionsWithPartner(const TShapeList& document, TKV_Path& shape, const TRectF& box1, bool shapeIndependent,
                              TKV_Path* partner, std::vector<TPointF>& foundPoints, TIntersectionList& out) {
    if (partner == &shape) return false;
    // The boxes first: most partners lie far away, and the box is kept by
    // the shape while the layer and type tests look up maps and compare texts.
    if (boxesApart(box1, partner->getBoundary(false).normalized())) return false;
    if (!document.GetlayerVisible(partner->FLayerID)) return false;
    // An independent layer on either side confines the pair to one layer: a shape on independent
    // layer 3 meets partners on layer 3 only, and a shape on an ordinary layer never meets one on
    // layer 3.
    if ((shapeIndependent || document.GetIsIndependentLayer(partner->FLayerID)) && partner->FLayerID != shape.FLayerID)
        return false;
    if (takesNoPart(*partner)) return false;

    TIntersectionList found = FindShapeIntersections(&shape, partner);
    // The contact pass reads the points of every found record, also of
    // those the list refuses, so take them before the records move on.
    foundPoints.clear();
    for (const auto& r : found) foundPoints.push_back(r->FPoint);
    for (auto& r : found) out.push_back(std::move(r));
    // Runs after the crossings so that a touch the finder has already reported is not recorded a
    // second time.
    endContactIntersections(shape, *partner, foundPoints, out);
    return true;
}

bool takesNoIntersections(const TKV_Path& shape) { return takesNoPart(shape); }

void calcIntersectionsOfPath(const TShapeList& document, TIntersections& target, TKV_Path& shape,
                             const TIntersectionUpkeepState& state) {
    // Comes before the suspension test, so shapes of excluded kinds are never noted in Deferred.
    if (takesNoPart(shape)) return;
    if (state.IsShapeDragging || state.IsBezierEditing) {
        // Nothing checks for repeats: a shape passed over twice is listed twice, and the reader of
        // Deferred has to cope with that.
        if (state.Deferred) state.Deferred->push_back(shape.FID);
        return;
    }

    const TRectF box1 = shape.getBoundary(false).normalized();
    const bool shapeIndependent = document.GetIsIndependentLayer(shape.FLayerID);
    // The boxes of every shape are looked at in ranges at once (a box is its
    // shape's alone); the few partners near enough are worked in document order.
    const std::vector<char> near = flagEachInParallel(std::size_t(document.count()), kMinItemsPerRange, [&](std::size_t i) {
        TKV_Path* partner = document.items(int(i));
        return partner != &shape && !boxesApart(box1, partner->getBoundary(false).normalized());
    });
    // Scratch space reused from partner to partner; intersectionsWithPartner clears it for each
    // pair it works out.
    std::vector<TPointF> foundPoints;
    for (std::size_t i = 0; i < near.size(); ++i)
        if (near[i])
            calcIntersectionsWithPartner(document, target, shape, box1, shapeIndependent, document.items(int(i)),
                                         foundPoints);
}

int removeIntersectionsOfPath(TIntersections& list, const TKV_Path* shape) {
    // A new shape, or one that meets nothing, has no records to look for.
    if (list.recordCountOf(shape) == 0) return 0;
    // Both sides are compared because a shape stands first in the records made on its own turn and
    // second in those made when a partner was computed.
    return list.removeIf([shape](const TIntersection& r) { return r.FPath1 == shape || r.FPath2 == shape; });
}

void deleteShapeWithIntersections(TShapeList& document, TIntersections& list, TKV_Path* shape) {
    const int index = document.indexOf(shape);
    // A shape outside the document returns here with its records untouched. The index found above
    // stays valid below, as removing records does not change the document.
    if (index < 0) return;
    removeIntersectionsOfPath(list, shape);
    document.deleteAt(index);
}

void addEndContactIntersections(TKV_Path& first, TKV_Path& second, std::span<const TPointF> foundPoints,
                                TIntersections& target) {
    TIntersectionList made;
    endContactIntersections(first, second, foundPoints, made);
    for (auto& r : made) target.Add(r); // a refused duplicate is freed here
}

void endContactIntersections(TKV_Path& first, TKV_Path& second, std::span<const TPointF> foundPoints,
                             TIntersectionList& out) {
    if (!isLineArcOrBezier(first) || !isLineArcOrBezier(second)) return;

    std::vector<TPointF> contacts;
    // Sees contacts by reference, so each contact added narrows what later ones may add. The limit
    // is inclusive, and of several close contacts the first one made wins.
    auto isKnown = [&](TPointF p) {
        auto near = [p](TPointF q) { return double(calcDistance(p, q)) <= kContactDistance; };
        return std::any_of(foundPoints.begin(), foundPoints.end(), near) ||
               std::any_of(contacts.begin(), contacts.end(), near);
    };
    auto addContact = [&](TPointF p, bool crossing) {
        if (isKnown(p)) return;
        auto record = std::make_unique<TIntersection>(p, &first, &second);
        record->FIsCrossing = crossing;
        record->FPathID1 = first.FID;
        record->FPathID2 = second.FID;
        out.push_back(std::move(record));
        contacts.push_back(p);
    };

    // End to end.
    for (TPointF a : {first.FStartPt, first.FEndPt})
        for (TPointF b : {second.FStartPt, second.FEndPt})
            if (isWithinJoinDistance(a, b)) addContact(midpoint(a, b), false);

    // An end lying on the inside of a LINE (a T contact).
    auto endsOnLine = [&](const TKV_Path& ends, const TKV_Path& line) {
        if (line.FShapeType != ShapeTypes::Line) return;
        std::vector<TRectF> segments;
        bool haveSegments = false;
        for (TPointF e : {ends.FStartPt, ends.FEndPt}) {
            // Skips ends already settled by the finder or by the end-to-end step, which therefore
            // has to run first; when both ends are known, the line's segments are never fetched.
            if (isKnown(e)) continue;
            if (!haveSegments) {
                segments = line.getIntervals(false);
                haveSegments = true;
            }
            double best = kContactDistance;
            bool found = false;
            TPointF bestFoot;
            // Each rectangle stands for a segment from topLeft to bottomRight and must not be
            // normalised: (0, 10)-(10, 0) would turn into (0, 0)-(10, 10), the other diagonal.
            for (const TRectF& s : segments) {
                const TPointF f = footOnSegment(e, s.topLeft(), s.bottomRight());
                const double d = calcDistance(e, f);
                // best starts at the contact limit and shrinks, so one test serves both reach and
                // nearest. Feet at the line's own ends are left out, since that is an end-to-end
                // matter.
                if (d <= best && !isNegligibleDistance(f, line.FStartPt) && !isNegligibleDistance(f, line.FEndPt)) {
                    best = d;
                    bestFoot = f;
                    found = true;
                }
            }
            if (found) addContact(bestFoot, true);
        }
    };
    // Both directions are tried, as either shape may be the line. The records name first and then
    // second in both cases, whichever one supplied the end.
    endsOnLine(first, second);
    endsOnLine(second, first);
}

void addEndContactIntersections(TKV_Path& first, TKV_Path& second, const TIntersectionList& found,
                                TIntersections& target) {
    std::vector<TPointF> points;
    points.reserve(found.size());
    // found must still own its records: call this before they are moved into a list, as a
    // moved-from pointer is null.
    for (const auto& r : found) points.push_back(r->FPoint);
    addEndContactIntersections(first, second, points, target);
}

void collectIntersectingShapes(const TIntersections& list, const TKV_Path* aShape, std::vector<TKV_Path*>& aList,
                               bool aIncludeCrossings) {
    for (const TIntersection* r : list) {
        if (!aIncludeCrossings && r->FIsCrossing) continue;
        TKV_Path* partner = nullptr;
        if (r->FPath1 == aShape) partner = r->FPath2;
        else if (r->FPath2 == aShape) partner = r->FPath1;
        else continue;
        if (partner && std::find(aList.begin(), aList.end(), partner) == aList.end()) aList.push_back(partner);
    }
}

void addWithIntersectingShapes(const TIntersections& list, std::vector<TKV_Path*>& aList, TKV_Path* aShape) {
    if (!aShape) return;
    if (std::find(aList.begin(), aList.end(), aShape) == aList.end()) aList.push_back(aShape);
    // Goes one step only: partners of partners are not followed. Shapes already in aList are not
    // added again, so a caller can repeat this over a growing list.
    collectIntersectingShapes(list, aShape, aList, true);
}

TPointF calcDirectionAndAngle(TPointF aFrom, TPointF aTo, float& aAngleDeg) {
    const double dx = double(aTo.X) - double(aFrom.X);
    const double dy = double(aTo.Y) - double(aFrom.Y);
    // Vertical directions are settled exactly, without rounding from cos and sin. Coincident
    // points fall under dy >= 0, and straight towards negative Y gives 180, where the formula
    // below would give -180.
    if (dx == 0.0) {
        if (dy >= 0.0) {
            aAngleDeg = 0.0f;
            return {0.0f, 1.0f};
        }
        aAngleDeg = 180.0f;
        return {0.0f, -1.0f};
    }
    const double theta = std::atan2(dy, dx);
    // theta lies in (-180, 180] degrees and is measured from (1, 0); taking off 90 measures it
    // from (0, 1). From (0, 0) to (1, 1), theta is 45 and the angle -45.
    aAngleDeg = static_cast<float>((theta - std::numbers::pi / 2.0) * 180.0 / std::numbers::pi);
    return {static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta))};
}

void clearMandalaIntersections(const TShapeList& document, TIntersections& list) {
    // Records shared with shapes outside any mandala go too, as one side is enough for removal.
    for (TKV_Path* s : document)
        if (s->FMandalaID > 0) removeIntersectionsOfPath(list, s);
}

void recalcMandalaIntersections(const TShapeList& document, TIntersections& list,
                                const TIntersectionUpkeepState& state) {
    for (TKV_Path* s : document) {
        if (s->FMandalaID <= 0) continue;
        // Removing just before computing keeps pairs of two mandala shapes single: what the
        // earlier shape's turn made with the later one is dropped and made again on the later
        // one's turn. While the upkeep is suspended the removal still happens, and the shape is
        // left without records until the deferred ones are computed.
        removeIntersectionsOfPath(list, s);
        calcIntersectionsOfPath(document, list, *s, state);
    }
}
