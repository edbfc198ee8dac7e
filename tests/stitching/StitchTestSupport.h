// A small drawing for the stitching tests: a document with its intersection
// list, a diamond iron, a placement context and builders of lines, arcs,
// circles and holes; and helpers that read the holes back.
#pragma once

#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "stitching/uStitchHoles.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace stitchtest {

inline constexpr TAlphaColor kToolColor = 0xFF00FF00u;
inline constexpr TAlphaColor kPaletteColor = 0xFFFFA500u;

struct Drawing {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TIntersections intersections;
    std::shared_ptr<TPrickingIron> iron = [] {
        auto i = std::make_shared<TPrickingIron>();
        i->FBladeType = QStringLiteral("D");
        i->FPitch = 4.0f;
        i->FWidth = 0.8f;
        i->FHeight = 2.2f;
        i->FAngle = 32.0f;
        return i;
    }();

    // A context in which the hit test reaches 7.52 mm (scale 1), so that the
    // reuse radius of the placements decides.
    TStitchContext context() const {
        TStitchContext c;
        c.ActiveLayer = 0;
        c.Iron = iron;
        c.ToolStyle = toolHoleStyle(kToolColor);
        c.PaletteStyle = {kPalletStitchingHole, kPaletteColor, TStrokeDash::Solid, 1.5f};
        c.PickRadius = pickRadiusMm(1.0f);
        return c;
    }

    TKV_Path* add(std::unique_ptr<TKV_Path> s, int layer = 0) {
        TKV_Path* p = s.get();
        doc.add(std::move(s), layer);
        if (p->FShapeType != ShapeTypes::StitchHole) calcIntersectionsOfPath(doc, intersections, *p);
        return p;
    }
    std::unique_ptr<TKV_Path> newShape() { return std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, doc.getNextID()); }
    TKV_Path* line(TPointF a, TPointF b, int layer = 0) {
        auto s = newShape();
        s->drawLinePath(a, b);
        return add(std::move(s), layer);
    }
    // An arc about centre with radius r from angle a0 (degrees) sweeping sweep degrees.
    TKV_Path* arc(TPointF centre, float r, float a0, float sweep, int layer = 0) {
        return ellipticArc(centre, r, r, a0, sweep, layer);
    }
    // An elliptic arc about centre with radii (rx, ry) from the ellipse
    // parameter a0 (degrees) sweeping sweep degrees.
    TKV_Path* ellipticArc(TPointF centre, float rx, float ry, float a0, float sweep, int layer = 0) {
        auto s = newShape();
        const double s0 = a0 * std::numbers::pi / 180.0, s1 = (a0 + sweep) * std::numbers::pi / 180.0;
        const TPointF st{static_cast<float>(centre.X + rx * std::cos(s0)), static_cast<float>(centre.Y + ry * std::sin(s0))};
        const TPointF ed{static_cast<float>(centre.X + rx * std::cos(s1)), static_cast<float>(centre.Y + ry * std::sin(s1))};
        s->drawArcPath(centre, {rx, ry}, st, ed, sweep);
        return add(std::move(s), layer);
    }
    TKV_Path* ellipse(TPointF centre, float width, float height, int layer = 0) {
        auto s = newShape();
        s->drawEllipsePath(centre, width, height);
        return add(std::move(s), layer);
    }
    TKV_Path* curve(TPointF a, TPointF b, TPointF c, TPointF e, int layer = 0) {
        auto s = newShape();
        s->drawBezierPath(a, b, c, e);
        return add(std::move(s), layer);
    }
    TKV_Path* circle(TPointF centre, float diameter, int layer = 0) {
        auto s = newShape();
        s->drawEllipsePath(centre, diameter, diameter);
        return add(std::move(s), layer);
    }
    TKV_Path* hole(TPointF centre, int layer = 0, int prev = -1, int next = -1) {
        auto s = std::make_unique<TKV_Path>(kPalletStitchingHole, kToolColor, 1.0f, TStrokeDash::Dot, doc.getNextID());
        s->createStichPath(centre, false, iron, 0.0f, 0.0f);
        s->FPrevStitchID = prev;
        s->FNextStitchID = next;
        return add(std::move(s), layer);
    }
    // A closed rectangle of four lines, clockwise on screen from (x, y).
    std::vector<TKV_Path*> rectangle(float x, float y, float w, float h) {
        return {line({x, y}, {x + w, y}), line({x + w, y}, {x + w, y + h}), line({x + w, y + h}, {x, y + h}),
                line({x, y + h}, {x, y})};
    }

    std::vector<TKV_Path*> holes() const {
        std::vector<TKV_Path*> r;
        for (TKV_Path* s : doc)
            if (s->FShapeType == ShapeTypes::StitchHole) r.push_back(s);
        return r;
    }
};

// The centres of the placement's new holes, in order.
inline std::vector<TPointF> newHoleCentres(const THolePlacement& p) {
    std::vector<TPointF> r;
    for (const auto& s : p.NewShapes)
        if (s->FShapeType == ShapeTypes::StitchHole) r.push_back(s->FCenter);
    return r;
}

// The holes of a document walked along their next links from aFirst; stops
// at a missing link or when it comes back round.
inline std::vector<TKV_Path*> followLinks(const TShapeList& doc, TKV_Path* aFirst) {
    std::vector<TKV_Path*> run;
    TKV_Path* h = aFirst;
    while (h && run.size() <= static_cast<std::size_t>(doc.count())) {
        run.push_back(h);
        if (h->FNextStitchID < 0) break;
        h = doc.findShapeByID(h->FNextStitchID);
        if (h == aFirst) break;
    }
    return run;
}

} // namespace stitchtest
