// Shapes for the export tests: a small owner of TKV_Path objects that hands
// out plain pointers, as the selection does, with the few builders the
// export's tests need (lines, arcs, Beziers, circles, stitching holes, text,
// free paths).
#pragma once

#include "model/UKorvel.h"
#include "model/UPrickingIrons.h"
#include "stl/uPathToSTL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace stltest {

class Drawing {
public:
    TKV_Path* add() {
        FShapes.push_back(
            std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, int(FShapes.size()) + 1));
        return FShapes.back().get();
    }
    TKV_Path* line(TPointF a, TPointF b, TAlphaColor color = 0xFF000000u) {
        TKV_Path* s = add();
        s->FColor = color;
        s->drawLinePath(a, b);
        return s;
    }
    TKV_Path* arc(TPointF centre, float r, TPointF start, TPointF end, float sweep) {
        TKV_Path* s = add();
        s->drawArcPath(centre, {r, r}, start, end, sweep);
        return s;
    }
    TKV_Path* bezier(TPointF a, TPointF cp1, TPointF cp2, TPointF b) {
        TKV_Path* s = add();
        s->drawBezierPath(a, cp1, cp2, b);
        return s;
    }
    TKV_Path* circle(TPointF centre, float diameter) {
        TKV_Path* s = add();
        s->drawEllipsePath(centre, diameter, diameter);
        return s;
    }
    TKV_Path* hole(TPointF centre, const char* kind = "D", float rotation = 0, bool inverted = false) {
        auto iron = std::make_shared<TPrickingIron>();
        iron->FBladeType = QString::fromLatin1(kind);
        getDefaultBladeSize(iron->FBladeType, iron->FWidth, iron->FHeight, iron->FAngle);
        TKV_Path* s = add();
        s->createStichPath(centre, inverted, iron, rotation, 0);
        return s;
    }
    // A text shape whose outline ("glyphs") is one closed square, anchored at
    // anchor (else at the square's corner); the export reads only the type,
    // the outline, its box and the anchor.
    TKV_Path* text(TPointF anchor, float x0, float y0, float side) {
        TKV_Path* s = add();
        s->FShapeType = ShapeTypes::Text;
        s->FStartPt = anchor;
        s->FData.moveTo({x0, y0});
        s->FData.lineTo({x0 + side, y0});
        s->FData.lineTo({x0 + side, y0 + side});
        s->FData.lineTo({x0, y0 + side});
        s->FData.closePath();
        return s;
    }
    TKV_Path* text(float x0, float y0, float side) { return text({x0, y0}, x0, y0, side); }
    // A free path ("OTHER") from SVG path text.
    TKV_Path* freePath(const char* svg) {
        TKV_Path* s = add();
        EXPECT_TRUE(s->FData.fromSvgText(svg)) << svg;
        return s;
    }
    // The four sides of the rectangle (x0, y0)-(x1, y1), clockwise from the top left.
    std::vector<TKV_Path*> rectangle(float x0, float y0, float x1, float y1) {
        return {line({x0, y0}, {x1, y0}), line({x1, y0}, {x1, y1}), line({x1, y1}, {x0, y1}),
                line({x0, y1}, {x0, y0})};
    }

private:
    std::vector<std::unique_ptr<TKV_Path>> FShapes;
};

inline std::vector<TKV_Path*> joined(std::vector<TKV_Path*> a, const std::vector<TKV_Path*>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Smallest and largest Z of the triangles.
inline std::pair<double, double> zRange(const TTriangleList& tris) {
    double lo = 1e300, hi = -1e300;
    for (const TTriangle3D& t : tris)
        for (const TVec3* v : {&t.A, &t.B, &t.C}) {
            lo = std::min(lo, v->Z);
            hi = std::max(hi, v->Z);
        }
    return {lo, hi};
}

} // namespace stltest
