/*
 * Computes where marking lines and ruler ticks go, and puts the lines into the document. Centre
 * lines and distance marks take the same path: a direction turned by 90 degrees gives two end
 * points, newLine builds and aligns the shape, and addToTarget hands it to the document before its
 * intersections are computed. findDistanceMarkPoint yields the point and the shape that
 * createDistanceMark needs for the next mark. The ruler functions work on plain numbers and
 * points, and nothing here keeps state between calls.
 */
#include "editing/uMarkingTools.h"

#include "editing/uTransformCommands.h"
#include "geometry/UPathConnection.h"
#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel_geometry.h"

#include <cmath>

namespace {

// Lines this close to an axis are made exactly horizontal or vertical.
constexpr float kAxisSnapDegrees = 0.1f;

std::unique_ptr<TKV_Path> newLine(const TMarkingTarget& aTarget, TPointF aFrom, TPointF aTo) {
    const TMarkingStyle& st = aTarget.Style;
    auto s = std::make_unique<TKV_Path>(st.PalletIndex, st.Color, st.Thickness, st.Dash,
                                        aTarget.Document->getNextID());
    s->drawLinePath(aFrom, aTo);
    alignLineToAxis(*s, TAxisMode::Automatic, true, kAxisSnapDegrees);
    s->setField(s->FLayerID, aTarget.Layer);
    return s;
}

TKV_Path* addToTarget(const TMarkingTarget& aTarget, std::unique_ptr<TKV_Path> aShape) {
    // The raw pointer is taken before the move, because aShape is empty afterwards. The document
    // owns the shape from then on, and the callback runs on a shape that is already part of it.
    TKV_Path* p = aShape.get();
    aTarget.Document->add(std::move(aShape), aTarget.Layer);
    if (aTarget.CalcIntersections) aTarget.CalcIntersections(*p);
    return p;
}

} // namespace

// ---- Centre lines --------------------------------------------------------------------------

std::vector<TPointF> centerLinePoints(TPointF aP1, TPointF aP2, int aDivisions, bool aWithEnds) {
    const int n = std::max(1, aDivisions);
    // From (0,0) to (30,0) in 3 parts the step is (10,0), giving (10,0) and (20,0), plus (0,0) and
    // (30,0) with ends. Clamping n to 1 prevents a division by zero; one part without ends gives
    // an empty list.
    const TPointF step = (aP2 - aP1) / static_cast<float>(n);
    std::vector<TPointF> points;
    for (int i = 0; i <= n; ++i) {
        if ((i == 0 || i == n) && !aWithEnds) continue;
        points.push_back(aP1 + step * static_cast<float>(i));
    }
    return points;
}

std::vector<TKV_Path*> addCenterLines(const TMarkingTarget& aTarget, TPointF aP1, TPointF aP2, int aDivisions,
                                      bool aWithEnds, bool aSelect, float aLength) {
    std::vector<TKV_Path*> made;
    if (!aTarget.Document) return made;
    const TPointF n = rotateVector(calcUnitVector(aP1, aP2), 90.0f);
    for (const TPointF m : centerLinePoints(aP1, aP2, aDivisions, aWithEnds)) {
        // Half the length goes to each side of the division point, so a length of 20 reaches 10
        // either way.
        auto s = newLine(aTarget, m + n * (aLength / 2.0f), m - n * (aLength / 2.0f));
        s->SetSelected(aSelect);
        made.push_back(addToTarget(aTarget, std::move(s)));
    }
    // The lines of one command are one step to undo.
    if (!made.empty() && aTarget.SaveSnapshot) aTarget.SaveSnapshot(QStringLiteral("L7699"));
    return made;
}

// ---- Distance marking ----------------------------------------------------------------------

bool distanceMarkEnds(TKV_Path& aRefShape, TPointF aPoint, float aLength, TPointF& aFrom, TPointF& aTo,
                      TPointF& aDirection) {
    TPointF d;
    TKV_Path* found = nullptr;
    // On failure the three output arguments stay untouched, so a caller may read them only after
    // true.
    if (!findSegmentDirectionAtPoint({&aRefShape}, aPoint, d, found)) return false;
    const TPointF n = rotateVector(d, 90.0f);
    aFrom = aPoint + n * (aLength / 2.0f);
    aTo = aPoint - n * (aLength / 2.0f);
    aDirection = d;
    return true;
}

TKV_Path* createDistanceMark(const TMarkingTarget& aTarget, TKV_Path& aRefShape, TPointF aPoint, float aLength) {
    if (!aTarget.Document) return nullptr;
    TPointF from, to, d;
    if (!distanceMarkEnds(aRefShape, aPoint, aLength, from, to, d)) return nullptr;
    auto s = newLine(aTarget, from, to);
    // Set once the line has been drawn and aligned, so neither step can alter the flag afterwards.
    s->setField(s->FIsFreeAngle, true);
    return addToTarget(aTarget, std::move(s));
}

bool findDistanceMarkPoint(const TIntersections& aIntersections, const std::vector<TKV_Path*>& aStartShapes,
                           TPointF aStart, float aDistance, TPointF aToward, TPointF& aPoint, TKV_Path*& aShape,
                           const TKV_Path* aSkip) {
    std::vector<TKV_Path*> shapes;
    for (TKV_Path* s : aStartShapes) addWithIntersectingShapes(aIntersections, shapes, s);
    // Written as a negated comparison so that a NaN distance is refused along with zero and
    // negative ones.
    if (shapes.empty() || !(aDistance > 0.0f)) return false;
    TKV_Path circle(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, -1);
    // The ellipse takes full width and height, hence twice the radius: a distance of 5 draws a 10
    // by 10 circle. It is a local probe and never joins the document.
    circle.drawEllipsePath(aStart, 2.0f * aDistance, 2.0f * aDistance);
    bool found = false;
    float best = 0.0f;
    for (TKV_Path* s : shapes) {
        if (s == aSkip) continue;
        const TIntersectionList crossings = calcPathIntersections(circle, *s, nullptr, false);
        for (const auto& c : crossings) {
            const float dist = calcDistance(c->FPoint, aToward);
            // The strict comparison keeps the first crossing on a tie. aPoint and aShape are
            // written only here, so they keep their old values when nothing is found.
            if (!found || dist < best) {
                found = true;
                best = dist;
                aPoint = c->FPoint;
                aShape = s;
            }
        }
    }
    return found;
}

// ---- Ruler ----------------------------------------------------------------------------------

TPointF rulerEndPoint(TPointF aStart, TPointF aSnapped, bool aShift, bool aStickyExists, TPointF aSticky) {
    if (aShift) {
        // From (0,0), a snapped point (8,3) gives (8,0). Equal distances fall through to the
        // vertical case, so (5,5) gives (0,5).
        if (std::fabs(aSnapped.X - aStart.X) > std::fabs(aSnapped.Y - aStart.Y)) return {aSnapped.X, aStart.Y};
        return {aStart.X, aSnapped.Y};
    }
    return aStickyExists ? aSticky : aSnapped;
}

float rulerAngle(TPointF aDelta) {
    if (aDelta.X != 0.0f)
        return static_cast<float>(std::atan2(double(aDelta.Y), double(aDelta.X)) * 180.0 / 3.14159265358979323846);
    // A zero delta also ends here and gives 270. The atan2 branch returns negative angles for
    // upward slopes: (1,-1) gives -45.
    return aDelta.Y > 0.0f ? 90.0f : 270.0f;
}

float rulerDrawnLength(float aLength) {
    if (aLength < 150.0f) return 150.0f;
    // An exact multiple still moves on to the next one: 163 gives 170, and 160 gives 170 as well.
    return (std::trunc(aLength / 10.0f) + 1.0f) * 10.0f;
}

TPathData rulerTickOutline(float aDrawnLength, float aGridTick, int aLarge, int aSmall, float aScaleY) {
    TPathData outline;
    const float s = aScaleY < 0.001f ? 1.0f : aScaleY;
    const float major = 36.0f / s, medium = 18.0f / s, minor = 9.0f / s;
    // With an interval of 0 the position would stay at 0 and the loop below would never reach its
    // break.
    if (!(aGridTick > 0.0f)) return outline;
    for (int k = 0;; ++k) {
        // Multiplying by k instead of adding up the interval keeps rounding errors from growing
        // along the ruler.
        const float t = static_cast<float>(k) * aGridTick;
        if (t > aDrawnLength) break;
        float h = minor;
        // The larger interval is tested first, so it wins where both match: with 10 and 5, tick 10
        // is long, 5 medium and 3 short. The tests for > 0 also keep the remainder from dividing
        // by zero.
        if (aLarge > 0 && k % aLarge == 0)
            h = major;
        else if (aSmall > 0 && k % aSmall == 0)
            h = medium;
        outline.moveTo({t, 0.0f});
        outline.lineTo({t, -h});
    }
    return outline;
}

std::vector<TPointF> ticksAlongShapePoints(const TKV_Path& aShape, float aSpacing) {
    std::vector<TPointF> points{aShape.FStartPt};
    TPointF last = aShape.FStartPt;
    for (const TRectF& seg : aShape.getIntervals(false)) {
        const TPointF p{seg.Right, seg.Bottom};
        // The distance is straight from the last tick, not along the outline. Segment ends at 4,
        // 8, 12 and 13 on a line from 0 with spacing 8 give ticks at 0, 8 and 13, the last one
        // being the shape's end, which is added whatever its distance.
        if (calcDistance(p, last) >= aSpacing) {
            points.push_back(p);
            last = p;
        }
    }
    points.push_back(aShape.FEndPt);
    return points;
}
