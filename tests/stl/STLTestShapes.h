// Shapes for the export tests: a small owner of TKV_Path objects that hands
// out plain pointers, as the selection does, with the few builders the
// export's tests need (lines, circles, stitching holes, text).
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
    TKV_Path* line(TPointF a, TPointF b) {
        TKV_Path* s = add();
        s->drawLinePath(a, b);
        return s;
    }
    TKV_Path* circle(TPointF centre, float diameter) {
        TKV_Path* s = add();
        s->drawEllipsePath(centre, diameter, diameter);
        return s;
    }
    TKV_Path* hole(TPointF centre, const char* kind = "D") {
        auto iron = std::make_shared<TPrickingIron>();
        iron->FBladeType = QString::fromLatin1(kind);
        getDefaultBladeSize(iron->FBladeType, iron->FWidth, iron->FHeight, iron->FAngle);
        TKV_Path* s = add();
        s->createStichPath(centre, false, iron, 0, 0);
        return s;
    }
    // A text shape whose outline is one closed square; the export reads only
    // the type, the outline and its box.
    TKV_Path* text(float x0, float y0, float side) {
        TKV_Path* s = add();
        s->FShapeType = ShapeTypes::Text;
        s->FStartPt = {x0, y0};
        s->FData.moveTo({x0, y0});
        s->FData.lineTo({x0 + side, y0});
        s->FData.lineTo({x0 + side, y0 + side});
        s->FData.lineTo({x0, y0 + side});
        s->FData.closePath();
        return s;
    }
    // The four sides of the rectangle (x0, y0)-(x1, y1).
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
