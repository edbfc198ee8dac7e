/*
 * Builds proportion figures by repeating one step ten times, each step starting from the point
 * where the last one ended and at a reduced size. The golden spiral yields separate arcs copied
 * from a clicked one, which can afterwards be grouped by mandala section. The ratio guides instead
 * collect loose lines and arcs in a working list, which is joined into a single path, moved into
 * place and selected.
 */
#include "generators/uDesignHelpers.h"

#include "model/UKorvel_document.h"
#include "platform/NumberText.h"

#include <cmath>
#include <numbers>
#include <set>

// ---- Golden spiral ------------------------------------------------------------------------

TGeneratedShapes makeGoldenSpiral(const TKV_Path& arc, int groupId, const TShapeIdSource& ids) {
    TGeneratedShapes out;
    if (arc.FShapeType != ShapeTypes::Arc) return out;
    float r = (arc.FWidth + arc.FHeight) / 2.0f;
    const float d = arc.FSweepAngle > 0 ? 90.0f : -90.0f;
    TPointF S = arc.FStartPt;
    TPointF C = arc.FCenter;
    // Points first at the clicked arc, then at the newest copy. Growing the vector moves the
    // unique_ptrs but not the shapes they own, so the pointer stays valid.
    const TKV_Path* previous = &arc;
    for (int step = 0; step < kDesignHelperSteps; ++step) {
        const TPointF E = rotatePointAroundCenter(S, C, d);
        auto quarter = previous->createCopy();
        if (quarter->FMandalaID > 0) quarter->setField(quarter->FMandalaID, ids());
        quarter->setField(quarter->FGroupID, groupId);
        // A copy keeps its original's GUID; each arc of the spiral is a shape of its own.
        quarter->setField(quarter->FGUID, newGUID());
        quarter->drawArcPath(C, {r, r}, S, E, d);
        quarter->updateId(ids());
        previous = quarter.get();
        out.push_back(std::move(quarter));

        const TPointF oldC = C;
        // The radius must shrink before the centre is computed from it. Starting at 100 it becomes
        // 61.8, then 38.2. The new centre lies on the old radius through E, so neighbouring arcs
        // meet without a kink.
        r = static_cast<float>(r * kGoldenShrink);
        C = E + calcUnitVector(E, oldC) * r;
        S = E;
    }
    return out;
}

void groupGoldenSpiralSections(TShapeList& document, const TGeneratedShapes& spiral, int numSections,
                               const TShapeIdSource& ids) {
    std::vector<int> sectionGroups;
    // One id is drawn per section up front, even for a section that turns out to hold no matching
    // shape.
    for (int i = 0; i < numSections; ++i) sectionGroups.push_back(ids());
    std::set<int> mandalaIds;
    for (const auto& arc : spiral)
        if (arc->FMandalaID > 0) mandalaIds.insert(arc->FMandalaID);
    for (TKV_Path* shape : document) {
        if (!mandalaIds.count(shape->FMandalaID)) continue;
        // Also guards the index below: with 8 sections, 0 to 7 are accepted, while -1 and 8 leave
        // the shape's group alone.
        if (shape->FMandalaSectionID >= 0 && shape->FMandalaSectionID < numSections)
            shape->setField(shape->FGroupID, sectionGroups[static_cast<std::size_t>(shape->FMandalaSectionID)]);
    }
}

// ---- Ratio guides -----------------------------------------------------------------------------

std::optional<double> parseGuideSize(const QString& answer) {
    const std::optional<double> value = numtext::parseDouble(answer.toStdString());
    if (!value || !std::isfinite(*value) || !(*value > 0.0)) return std::nullopt;
    return value;
}

TGeneratedShapes goldenRatioGuideShapes(double size, TPointF start, const TGeneratorStyle& style) {
    TGeneratedShapes out;
    // The radius is kept in double and narrowed at each use, so float rounding does not build up
    // in it over the steps.
    double r = size;
    TPointF S = start;
    TPointF C = start + TPointF(static_cast<float>(r), 0.0f);
    for (int step = 0; step < kDesignHelperSteps; ++step) {
        const TPointF E = rotatePointAroundCenter(S, C, 90.0f);
        auto quarter = newStyledShape(style, -1);
        quarter->drawArcPath(C, {static_cast<float>(r), static_cast<float>(r)}, S, E, 90.0f);
        out.push_back(std::move(quarter));
        // S and E are both r away from C at a right angle, so Q is the square's corner opposite C.
        const TPointF Q = S + E - C;
        out.push_back(newLineShape(style, -1, S, C));
        out.push_back(newLineShape(style, -1, E, C));
        out.push_back(newLineShape(style, -1, Q, S));
        out.push_back(newLineShape(style, -1, Q, E));
        const TPointF oldC = C;
        r *= kGoldenShrink;
        C = E + calcUnitVector(E, oldC) * static_cast<float>(r);
        S = E;
    }
    return out;
}

TGeneratedShapes silverRatioGuideShapes(double size, TPointF start, const TGeneratorStyle& style) {
    TGeneratedShapes out;
    TPointF P = start;
    TPointF u(1.0f, 0.0f), v(0.0f, 1.0f);
    double s = size;
    for (int step = 0; step < kDesignHelperSteps; ++step) {
        // For s = 100, m is 141.42 and the rectangle 70.71 by 100. The next step has s = 70.71 and
        // gives 50 by 70.71: the same proportion at half the area.
        const double m = s * std::numbers::sqrt2;
        const TPointF a = u * static_cast<float>(m / 2.0);
        const TPointF b = v * static_cast<float>(s);
        const TPointF D = a + b;
        out.push_back(newLineShape(style, -1, P, P + D));
        out.push_back(newLineShape(style, -1, P, P + a));
        out.push_back(newLineShape(style, -1, P, P + b));
        out.push_back(newLineShape(style, -1, P + a, P + D));
        out.push_back(newLineShape(style, -1, P + b, P + D));
        // Both axes turn by the same angle and so stay perpendicular. D was computed with the old
        // axes, so P still moves to the far corner of the rectangle just drawn.
        u = rotateVector(u, -90.0f);
        v = rotateVector(v, -90.0f);
        P = P + D;
        s = m / 2.0;
    }
    return out;
}

std::unique_ptr<TKV_Path> joinShapesToPath(const TGeneratedShapes& shapes, const TGeneratorStyle& style, int id) {
    TPathData path;
    for (const auto& shape : shapes) {
        const TKV_Path& p = *shape;
        if (p.FShapeType == ShapeTypes::Line) {
            path.moveTo(p.FStartPt);
            path.lineTo(p.FEndPt);
        } else if (p.FShapeType == ShapeTypes::Bezier) {
            path.moveTo(p.FStartPt);
            path.curveTo(p.FBezierCp1, p.FBezierCp2, p.FEndPt);
        } else if (p.FShapeType == ShapeTypes::Arc) {
            // The start angle from the start point itself: the stored angle is
            // rounded on the way and would open a gap at the joints.
            const double start = std::atan2(double(p.FStartPt.Y) - p.FCenter.Y, double(p.FStartPt.X) - p.FCenter.X) *
                                 180.0 / std::numbers::pi;
            // FWidth alone is passed as the radius, which fits the guides' arcs because they are
            // drawn with equal radii.
            appendArcAsCubics(path, p.FCenter, p.FWidth, start, p.FSweepAngle);
        } else {
            path.addPath(p.FData);
        }
    }
    auto combined = newStyledShape(style, id);
    // The outline must be set before the box is measured, since the start, end and centre points
    // are taken from that box.
    combined->setField(combined->FData, std::move(path));
    const TRectF box = combined->getBoundary(false);
    combined->setField(combined->FStartPt, box.topLeft());
    combined->setField(combined->FEndPt, box.bottomRight());
    combined->setField(combined->FCenter, box.centerPoint());
    return combined;
}

namespace {

// Joining comes first, so one move shifts the whole figure. The pieces with id -1 serve as input,
// and the joined shape alone receives the caller's id.
std::unique_ptr<TKV_Path> placedGuide(const TGeneratedShapes& parts, TPointF moveBy, const TGeneratorStyle& style,
                                      int id) {
    auto guide = joinShapesToPath(parts, style, id);
    moveGeneratedShape(*guide, moveBy);
    guide->SetSelected(true);
    return guide;
}

} // namespace

std::unique_ptr<TKV_Path> makeGoldenRatioGuide(double size, TPointF start, TPointF moveBy, const TGeneratorStyle& style,
                                               int id) {
    return placedGuide(goldenRatioGuideShapes(size, start, style), moveBy, style, id);
}

std::unique_ptr<TKV_Path> makeSilverRatioGuide(double size, TPointF start, TPointF moveBy, const TGeneratorStyle& style,
                                               int id) {
    return placedGuide(silverRatioGuideShapes(size, start, style), moveBy, style, id);
}
