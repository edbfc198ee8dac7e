// Adversarial but valid drawings for the crossing pass: shapes heaped on one
// another (copies of one shape, concentric rings, curves crowded into a small
// box, ovals piled up, bundles of lines through one point), grids and dense
// drawings, each grown to a given count (the counts of kHeapedDrawings give
// project files of about 5 MB). Shared by the tests and the benchmarks.
#pragma once

#include "model/UKorvel.h"
#include "model/UKorvel_document.h"
#include "platform/TAlphaColor.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace heaped {

enum class TKind {
    CopiesOfOneCircle,
    ConcentricCircles,
    CurvesInASmallBox,
    HeapedOvals,
    LinesThroughOnePoint,
    CopiesOfOneLine,
    Grid,
    Dense,
};

struct TDrawingSpec {
    const char* Name;
    TKind Kind;
    int Count;  // shapes, for a project file of about 5 MB (the dense drawing: 8 MB)
};

inline constexpr TDrawingSpec kHeapedDrawings[] = {
    {"copies of one circle", TKind::CopiesOfOneCircle, 9385},
    {"concentric circles", TKind::ConcentricCircles, 8217},
    {"curves in a 50 mm box", TKind::CurvesInASmallBox, 8764},
    {"heaped ovals", TKind::HeapedOvals, 9056},
    {"lines through one point", TKind::LinesThroughOnePoint, 11573},
    {"copies of one line", TKind::CopiesOfOneLine, 4000},
    {"grid of lines", TKind::Grid, 300},
    {"dense drawing", TKind::Dense, 10000},
};

inline std::unique_ptr<TKV_Path> newShape(TShapeList& doc) {
    return std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, doc.getNextID());
}

// count shapes of the kind appended to doc (same seed, same drawing).
inline void grow(TShapeList& doc, TKind kind, int count, std::uint32_t seed = 1) {
    std::mt19937 rng(seed);
    auto u = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const TPointF centre{200.0f, 150.0f};
    for (int i = 0; i < count; ++i) {
        auto s = newShape(doc);
        switch (kind) {
        case TKind::CopiesOfOneCircle:
            s->drawEllipsePath(centre, 40.0f, 40.0f);
            break;
        case TKind::ConcentricCircles:
            s->drawEllipsePath(centre, 1.0f + 0.02f * float(i), 1.0f + 0.02f * float(i));
            break;
        case TKind::CurvesInASmallBox: {
            auto p = [&] { return TPointF(u(0, 50), u(0, 50)); };
            s->drawBezierPath(p(), p(), p(), p());
            break;
        }
        case TKind::HeapedOvals:
            s->drawEllipsePath(centre + TPointF(u(-5, 5), u(-5, 5)), u(20, 40), u(10, 30));
            break;
        case TKind::LinesThroughOnePoint: {
            const double a = M_PI * i / count;
            const TPointF half{float(30.0 * std::cos(a)), float(30.0 * std::sin(a))};
            s->drawLinePath(centre - half, centre + half);
            break;
        }
        case TKind::CopiesOfOneLine:
            s->drawLinePath(centre, centre + TPointF(30.0f, 20.0f));
            break;
        case TKind::Grid: {
            const int half = count / 2;
            const float at = 2.0f * float(i % half);
            if (i < half) s->drawLinePath({at, -1.0f}, {at, 2.0f * float(half)});
            else s->drawLinePath({-1.0f, at + 0.5f}, {2.0f * float(half), at + 0.5f});
            break;
        }
        case TKind::Dense: {
            // Some fifty others meet each: lines, circles, arcs and curves.
            const float side = 12.0f * std::sqrt(float(count));
            const TPointF at{u(0, side), u(0, side)};
            switch (i % 4) {
            case 0: {
                const float a = u(0, 6.2832f), len = u(4, 60);
                s->drawLinePath(at, at + TPointF(len * std::cos(a), len * std::sin(a)));
                break;
            }
            case 1: {
                const float d = u(3, 40);
                s->drawEllipsePath(at, d, d);
                break;
            }
            default: {
                auto d = [&] { return TPointF(u(-25, 25), u(-25, 25)); };
                s->drawBezierPath(at, at + d(), at + d(), at + d());
                break;
            }
            }
            break;
        }
        }
        doc.add(std::move(s), 0);
    }
}

} // namespace heaped
