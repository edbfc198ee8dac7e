// The trim tool's cut points on generated drawings: a line, arc, circle or
// curve crossed by lines, circles, curves and zigzags, with stitching holes
// on and near it, clicked anywhere along it. The tool's cut points equal a
// plain recomputation that asks every candidate on its own (each record and
// each hole of the document, isOnPath and calcLengthBetween per candidate);
// and trims of shapes crossed tens of thousands of times, or carrying tens of
// thousands of holes, answer with the pieces such a recomputation predicts.
#include "geometry/uTrimTool.h"

#include "GeometryToolFixtures.h"

#include <random>
#include <string>

using namespace geomtool;

namespace {

// ---- The recomputation, one candidate at a time ----------------------------------

std::vector<TPointF> plainCandidates(ToolDrawing& d, TKV_Path& s) {
    std::vector<TPointF> points;
    for (TIntersection* r : d.list)
        if (r->FPath1 == &s || r->FPath2 == &s) points.push_back(r->FPoint);
    const bool arc = s.FShapeType == ShapeTypes::Arc;
    for (TKV_Path* hole : d.doc) {
        if (hole->FShapeType != ShapeTypes::StitchHole || !d.doc.GetlayerVisible(hole->FLayerID)) continue;
        const TPointF c = hole->GetCenter();
        const TPointF q = nearestPointOnShape(&s, c);
        if (arc && !IsPointOnCircularShape(q, s)) continue;
        if (double(calcDistance(q, c)) > 0.5) continue;
        if (double(calcDistance(q, s.FStartPt)) <= 0.05 || double(calcDistance(q, s.FEndPt)) <= 0.05) continue;
        points.push_back(q);
    }
    return points;
}

TCutPoints plainLineCuts(ToolDrawing& d, TKV_Path& line, TPointF clicked) {
    struct C {
        TPointF p;
        float d;
    };
    const float dc = calcDistance(line.FStartPt, clicked);
    std::vector<C> before{{line.FStartPt, calcDistance(line.FStartPt, clicked)}};
    std::vector<C> after{{line.FEndPt, calcDistance(line.FEndPt, clicked)}};
    for (TPointF p : plainCandidates(d, line)) {
        auto& side = calcDistance(line.FStartPt, p) < dc ? before : after;
        bool seen = false;
        for (const C& c : side) seen = seen || c.p.identicalTo(p);
        if (!seen) side.push_back({p, calcDistance(p, clicked)});
    }
    auto nearest = [](const std::vector<C>& side) {
        const C* best = &side.front();
        for (const C& c : side)
            if (c.d < best->d) best = &c;
        return best->p;
    };
    return {nearest(before), nearest(after)};
}

TPointF plainOutlineCut(ToolDrawing& d, TKV_Path& s, int clickedIndex, int direction) {
    const TPointF fallback = direction < 0 ? s.FStartPt : s.FEndPt;
    if (clickedIndex < 0 || clickedIndex >= s.FData.count()) return fallback;
    int k = 0;
    s.isOnPath(s.FData.point(clickedIndex), k, 0.06f);
    bool found = false;
    float best = 0;
    TPointF result = fallback;
    for (TPointF p : plainCandidates(d, s)) {
        int x = 0;
        if (!s.isOnPath(p, x, 0.06f)) continue;
        const float length = s.calcLengthBetween(k, x, direction);
        if (std::isnan(length)) continue;
        if (!found || length < best) {
            found = true;
            best = length;
            result = p;
        }
    }
    return result;
}

// ---- Generated drawings -----------------------------------------------------------

const char* const kTargets[] = {"line", "arc", "circle", "curve"};

// A target of kind seed % 4 crossed by lines, circles, curves and ovals, and
// carrying holes.
TKV_Path* growDrawing(ToolDrawing& d, std::uint32_t seed, int crossings, int holes) {
    std::mt19937 rng(seed);
    auto u = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const float size = std::pow(10.0f, u(0.5f, 3.0f));
    TKV_Path* target = nullptr;
    switch (seed % 4) {
    case 0: target = d.line({-size, u(-size, size) / 4}, {size, u(-size, size) / 4}); break;
    case 1: target = d.arc({0, 0}, size, u(0, 360), u(-350, 350)); break;
    case 2: target = d.circle({0, 0}, 2 * size); break;
    default: target = d.bezier({-size, 0}, {-size / 2, size}, {size / 2, -size}, {size, 0}); break;
    }
    auto p = [&] { return TPointF(u(-1.3f * size, 1.3f * size), u(-1.3f * size, 1.3f * size)); };
    for (int i = 0; i < crossings; ++i) {
        switch (i % 4) {
        case 0: d.line(p(), p()); break;
        case 1: d.circle(p(), u(0.1f, size)); break;
        case 2: d.bezier(p(), p(), p(), p()); break;
        default: d.ellipse(p(), u(0.1f, size), u(0.1f, size)); break;
        }
    }
    d.calcAll();
    const std::vector<TRectF> segments = target->getIntervals(false);
    for (int i = 0; i < holes && !segments.empty(); ++i) {
        const TRectF& g = segments[rng() % segments.size()];
        const TPointF on = TPointF(g.Left, g.Top) + (TPointF(g.Right, g.Bottom) - TPointF(g.Left, g.Top)) * u(0, 1);
        d.hole(on + TPointF(u(-0.6f, 0.6f), u(-0.6f, 0.6f)));
    }
    // And holes far off, which never count.
    for (int i = 0; i < holes; ++i) d.hole(p() * 3.0f);
    return target;
}

TEST(TrimCutPoints, EveryTargetKindCutsWhereAPlainRecomputationDoes) {
    for (std::uint32_t seed = 1; seed <= 96; ++seed) {
        ToolDrawing d;
        TKV_Path* target = growDrawing(d, seed, 4 + int(seed % 30), int(seed % 12));
        const std::string what = std::string("seed ") + std::to_string(seed) + " " + kTargets[seed % 4];
        std::mt19937 rng(seed + 1000);
        const auto& pts = target->FData.points();
        for (int click = 0; click < 12; ++click) {
            const TPointF at = pts[rng() % pts.size()].Point;
            const int clickedIndex = clickedPathIndexOf(*target, at);
            if (target->FShapeType == ShapeTypes::Line) {
                const TCutPoints got = findCutPointsOnLine(d.doc, d.list, *target, at);
                const TCutPoints want = plainLineCuts(d, *target, at);
                ASSERT_TRUE(got.Before.identicalTo(want.Before) && got.After.identicalTo(want.After)) << what;
            } else {
                TCutPoints got;
                ASSERT_TRUE(findCutPointsAlongOutline(d.doc, d.list, *target, clickedIndex, got)) << what;
                ASSERT_TRUE(got.Before.identicalTo(plainOutlineCut(d, *target, clickedIndex, -1))) << what;
                ASSERT_TRUE(got.After.identicalTo(plainOutlineCut(d, *target, clickedIndex, +1))) << what;
                ASSERT_TRUE(findCutPointAlongOutline(d.doc, d.list, *target, clickedIndex, -1)
                                .identicalTo(plainOutlineCut(d, *target, clickedIndex, -1)))
                    << what;
            }
        }
    }
}

// A target crossed by a comb of 20,000 lines (a circle twice by most), or
// carrying a row of 20,000 holes: the trim keeps the pieces outside the two
// cut points nearest to the click.
TEST(TrimCutPoints, ShapesCrossedTensOfThousandsOfTimesAreTrimmedBetweenTheNearestCuts) {
    struct Case {
        const char* what;
        int kind;  // seed % 4 of growDrawing's targets
        bool holes;
    };
    const Case cases[] = {
        {"line across a comb of 20,000 lines", 0, false},
        {"arc across the comb", 1, false},
        {"circle across the comb", 2, false},
        {"curve across the comb", 3, false},
        {"line carrying 20,000 holes", 0, true},
        {"curve carrying 20,000 holes", 3, true},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        const float size = 100.0f;
        TKV_Path* target = nullptr;
        switch (c.kind) {
        case 0: target = d.line({-size, 0.3f}, {size, 0.3f}); break;
        case 1: target = d.arc({0, size}, size, 200, 140); break;
        case 2: target = d.circle({0, 0}, 2 * size); break;
        default: target = d.bezier({-size, 0}, {-size / 2, 20}, {size / 2, -20}, {size, 0}); break;
        }
        const int teeth = 20000;
        // What crowds the target lies on a layer of its own, so that the click picks the target.
        d.doc.addLayer(1, QStringLiteral("Crowd"), true);
        if (c.holes) {
            for (int i = 0; i < teeth; ++i) {
                const float x = -size + 2 * size * (float(i) + 0.5f) / float(teeth);
                auto h = d.newShape();
                h->createStichPath(nearestPointOnShape(target, {x, 0.2f}), false, d.iron, 0.0f, 0.0f);
                d.add(std::move(h), 1);
            }
        } else {
            // A comb of short lines across the target.
            for (int k = 0; k < teeth; ++k) {
                const float x = -size * 1.1f + 2.2f * size * (float(k) + 0.5f) / float(teeth);
                auto s = d.newShape();
                s->drawLinePath({x, -size * 1.2f}, {x, size * 1.2f});
                d.add(std::move(s), 1);
            }
        }
        for (TKV_Path* s : d.doc)
            if (s == target) calcIntersectionsOfPath(d.doc, d.list, *s);
        // The click: a point of the outline near its middle.
        const auto& pts = target->FData.points();
        const TPointF at = pts[pts.size() / 2].Point;
        const int clickedIndex = clickedPathIndexOf(*target, at);
        TCutPoints want;
        if (c.kind == 0)
            want = plainLineCuts(d, *target, at);
        else
            want = {plainOutlineCut(d, *target, clickedIndex, -1), plainOutlineCut(d, *target, clickedIndex, +1)};
        const std::size_t holes = d.ofType(ShapeTypes::StitchHole).size();
        const int before = d.doc.count();
        const TPointF ends[] = {target->FStartPt, target->FEndPt, want.Before, want.After};
        const TToolOutcome out = trimAtPoint(d.ctx, at);
        ASSERT_TRUE(out.Result) << c.what << " " << (out.MessageKeys.empty() ? std::string() : out.MessageKeys.front().toStdString());
        // Every piece left ends at the target's own ends or at the predicted
        // cut points (within the float rounding of new shapes' ends).
        for (TKV_Path* s : d.doc) {
            if (s->FShapeType == ShapeTypes::StitchHole || s->FLayerID == 1) continue;
            for (TPointF e : {s->FStartPt, s->FEndPt}) {
                if (c.kind == 2 && s->FShapeType == ShapeTypes::Ellipse) continue;
                bool known = false;
                for (TPointF k : ends) known = known || calcDistance(e, k) < 0.01f;
                EXPECT_TRUE(known) << c.what << ": a piece ends at (" << e.X << ", " << e.Y << ")";
            }
        }
        EXPECT_EQ(d.ofType(ShapeTypes::StitchHole).size(), holes) << c.what;
        EXPECT_LE(d.doc.count(), before + 1) << c.what;
    }
}

} // namespace
