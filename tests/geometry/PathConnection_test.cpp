// Chains of connected shapes: sorting into a chain from any order and
// direction, reversed copies, closed loops, shapes at a point, the box of a
// list of shapes and the segment under a point.
#include "geometry/UPathConnection.h"

#include "common/ShapeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using ShapePtr = std::unique_ptr<TKV_Path>;
using Copies = std::vector<std::unique_ptr<TKV_Path>>;

constexpr TAlphaColor kRed = 0xFFFF0000u;

ShapePtr newShape(int id) { return std::make_unique<TKV_Path>(3, kRed, 2.5f, TStrokeDash::Dash, id); }

ShapePtr line(TPointF a, TPointF b, int id = 1) {
    auto s = newShape(id);
    s->drawLinePath(a, b);
    return s;
}

ShapePtr arcFromTo(TPointF c, float r, float startDeg, float sweep, int id = 3) {
    auto s = newShape(id);
    shape_test::drawArcAt(*s, c, r, startDeg, sweep);
    return s;
}

ShapePtr bezier(TPointF a, TPointF b, TPointF c, TPointF d, int id = 4) {
    auto s = newShape(id);
    s->drawBezierPath(a, b, c, d);
    return s;
}

ShapePtr circle(TPointF c, float diameter, int id = 2) {
    auto s = newShape(id);
    s->drawEllipsePath(c, diameter, diameter);
    return s;
}

std::vector<TKV_Path*> raw(const std::vector<ShapePtr>& shapes) {
    std::vector<TKV_Path*> r;
    for (const auto& s : shapes) r.push_back(s.get());
    return r;
}

bool ownedBy(const Copies& copies, const TKV_Path* s) {
    return std::any_of(copies.begin(), copies.end(), [s](const auto& c) { return c.get() == s; });
}

bool samePoint(TPointF a, TPointF b, float tol) { return std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol; }

// The piece is the shape itself, or a reversed copy of it.
bool isShapeOrItsReverse(const TKV_Path* piece, const TKV_Path* shape) {
    if (piece == shape) return true;
    return piece->FShapeType == shape->FShapeType && samePoint(piece->FStartPt, shape->FEndPt, 1e-4f) &&
           samePoint(piece->FEndPt, shape->FStartPt, 1e-4f);
}

} // namespace

// ---- Reversed copies -------------------------------------------------------------------------

TEST(PathConnection, ReversedCopies) {
    auto l = line({0, 0}, {10, 0}, 7);
    l->FLayerID = 3;
    l->FGroupID = 9;
    auto b = bezier({0, 0}, {1, 5}, {8, 5}, {10, 0}, 8);
    auto a = arcFromTo({0, 0}, 5, 0, 90, 9);

    auto rl = createReversedCopy(*l);
    ASSERT_NE(rl, nullptr);
    EXPECT_TRUE(rl->FStartPt == TPointF(10, 0));
    EXPECT_TRUE(rl->FEndPt == TPointF(0, 0));
    EXPECT_EQ(rl->FID, -1);
    EXPECT_EQ(rl->FPalletIndex, 3);
    EXPECT_EQ(rl->FColor, kRed);
    EXPECT_EQ(rl->FThickness, 2.5f);
    EXPECT_EQ(rl->FDash, TStrokeDash::Dash);
    EXPECT_EQ(rl->FLayerID, 0); // the defaults of a new shape
    EXPECT_EQ(rl->FGroupID, 0);

    auto rb = createReversedCopy(*b);
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->FStartPt == TPointF(10, 0));
    EXPECT_TRUE(rb->FBezierCp1 == TPointF(8, 5)); // each handle stays with its end
    EXPECT_TRUE(rb->FBezierCp2 == TPointF(1, 5));
    EXPECT_TRUE(rb->FEndPt == TPointF(0, 0));

    auto ra = createReversedCopy(*a);
    ASSERT_NE(ra, nullptr);
    EXPECT_EQ(ra->FShapeType, ShapeTypes::Arc);
    EXPECT_TRUE(samePoint(ra->FStartPt, a->FEndPt, 0));
    EXPECT_TRUE(samePoint(ra->FEndPt, a->FStartPt, 0));
    EXPECT_EQ(ra->FSweepAngle, -90.0f);
    EXPECT_TRUE(ra->FCenter == TPointF(0, 0));
    // The outline runs the other way: it starts where the arc ends.
    EXPECT_TRUE(samePoint(ra->FData.point(0), TPointF(0, 5), 1e-4f));

    EXPECT_EQ(createReversedCopy(*circle({0, 0}, 4)), nullptr);
}

// ---- Sorting into a chain ----------------------------------------------------------------------

TEST(PathConnection, SortIntoChainSmallCases) {
    std::vector<TKV_Path*> chain{reinterpret_cast<TKV_Path*>(0x1)}; // emptied by the call
    Copies copies;
    EXPECT_TRUE(sortIntoChain({}, chain, copies));
    EXPECT_TRUE(chain.empty());
    EXPECT_TRUE(copies.empty());

    // One line, preferred start beyond its end: turned round.
    auto l = line({0, 0}, {10, 0});
    EXPECT_TRUE(sortIntoChain({l.get()}, chain, copies, {11, 0}));
    ASSERT_EQ(chain.size(), 1u);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(chain[0], copies[0].get());
    EXPECT_TRUE(chain[0]->FStartPt == TPointF(10, 0));
    EXPECT_TRUE(chain[0]->FEndPt == TPointF(0, 0));
    EXPECT_EQ(chain[0]->FID, -1);

    // Unset: the line itself.
    Copies none;
    EXPECT_TRUE(sortIntoChain({l.get()}, chain, none));
    EXPECT_EQ(chain, std::vector<TKV_Path*>{l.get()});
    EXPECT_TRUE(none.empty());
}

TEST(PathConnection, FirstStartThatChainsEverythingWins) {
    auto A = line({0, 0}, {10, 0}, 1);
    auto B = line({20, 0}, {10, 0}, 2);
    struct Case {
        const char* name;
        std::vector<TKV_Path*> given;
        TKV_Path* first;
        TKV_Path* reversed;
    };
    const Case cases[] = {
        {"[A, B] gives [A, reversed B]", {A.get(), B.get()}, A.get(), B.get()},
        {"[B, A] gives [B, reversed A]", {B.get(), A.get()}, B.get(), A.get()},
    };
    for (const Case& c : cases) {
        std::vector<TKV_Path*> chain;
        Copies copies;
        ASSERT_TRUE(sortIntoChain(c.given, chain, copies)) << c.name;
        ASSERT_EQ(chain.size(), 2u) << c.name;
        ASSERT_EQ(copies.size(), 1u) << c.name;
        EXPECT_EQ(chain[0], c.first) << c.name;
        EXPECT_EQ(chain[1], copies[0].get()) << c.name;
        EXPECT_TRUE(isShapeOrItsReverse(chain[1], c.reversed)) << c.name;
    }
}

TEST(PathConnection, ChainJointIsASquareOfHalfAMillimetre) {
    struct Case {
        const char* name;
        TPointF secondStart;
        bool joined;
    };
    const Case cases[] = {
        {"0.5 in x and 0.5 in y (0.71 apart) meet", {10.5f, 0.5f}, true},
        {"0.51 in x does not", {10.51f, 0}, false},
        {"0.51 in y does not", {10, 0.51f}, false},
    };
    for (const Case& c : cases) {
        auto a = line({0, 0}, {10, 0}, 1);
        auto b = line(c.secondStart, {20, 5}, 2);
        std::vector<TKV_Path*> chain;
        Copies copies;
        EXPECT_EQ(sortIntoChain({a.get(), b.get()}, chain, copies), c.joined) << c.name;
        if (!c.joined) {
            EXPECT_TRUE(chain.empty()) << c.name;
            EXPECT_TRUE(copies.empty()) << c.name;
        }
    }
}

TEST(PathConnection, ChainsFailWhenNoWalkTakesEveryShape) {
    struct Case {
        const char* name;
        std::vector<ShapePtr> (*make)();
    };
    const Case cases[] = {
        // Three lines at one point and a fourth hanging off one of them: four odd ends.
        {"branch", [] {
             std::vector<ShapePtr> v;
             v.push_back(line({0, 0}, {10, 0}, 1));
             v.push_back(line({10, 0}, {20, 0}, 2));
             v.push_back(line({10, 0}, {10, 10}, 3));
             v.push_back(line({10, 10}, {10, 20}, 4));
             return v;
         }},
        {"ellipse among lines", [] {
             std::vector<ShapePtr> v;
             v.push_back(line({0, 0}, {10, 0}, 1));
             v.push_back(circle({20, 0}, 10, 2)); // start and end at (15, 0)
             return v;
         }},
        {"a gap", [] {
             std::vector<ShapePtr> v;
             v.push_back(line({0, 0}, {10, 0}, 1));
             v.push_back(line({11, 0}, {20, 0}, 2));
             return v;
         }},
    };
    for (const Case& c : cases) {
        const std::vector<ShapePtr> shapes = c.make();
        std::vector<TKV_Path*> chain;
        Copies copies;
        EXPECT_FALSE(sortIntoChain(raw(shapes), chain, copies)) << c.name;
        EXPECT_TRUE(chain.empty()) << c.name;
        EXPECT_TRUE(copies.empty()) << c.name;
    }
    // The ellipse goes into a chain when its start and end (both its leftmost
    // point) meet its neighbour's end in its own direction: the first attempt,
    // from the ellipse, takes the line reversed.
    auto before = line({0, 0}, {15, 0}, 1);
    auto round = circle({20, 0}, 10, 2);
    std::vector<TKV_Path*> chain;
    Copies copies;
    EXPECT_TRUE(sortIntoChain({round.get(), before.get()}, chain, copies));
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0], round.get());
    EXPECT_TRUE(isShapeOrItsReverse(chain[1], before.get()));
    EXPECT_TRUE(ownedBy(copies, chain[1]));
}

TEST(PathConnection, ChainsFromShapesInAnyOrderAndDirection) {
    // An open outline of lines, arcs and Beziers, shuffled and partly reversed:
    // every permutation tried gives one chain through all of them.
    auto outline = [] {
        std::vector<ShapePtr> v;
        v.push_back(line({0, 0}, {10, 0}, 1));
        v.push_back(arcFromTo({10, 5}, 5, -90, 90, 2)); // (10, 0) -> (15, 5)
        v.push_back(bezier({15, 5}, {15, 10}, {12, 12}, {8, 12}, 3));
        v.push_back(line({8, 12}, {0, 12}, 4));
        v.push_back(line({0, 12}, {0, 4}, 5));
        return v;
    };
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        std::vector<ShapePtr> shapes = outline();
        std::vector<ShapePtr> given;
        for (auto& s : shapes) {
            if (rng() % 2) {
                given.push_back(createReversedCopy(*s));
                given.back()->updateId(s->FID);
            } else {
                given.push_back(std::move(s));
            }
        }
        std::shuffle(given.begin(), given.end(), rng);
        std::vector<TKV_Path*> chain;
        Copies copies;
        ASSERT_TRUE(sortIntoChain(raw(given), chain, copies)) << "round " << round;
        ASSERT_EQ(chain.size(), given.size());
        for (std::size_t k = 1; k < chain.size(); ++k)
            EXPECT_TRUE(samePoint(chain[k - 1]->FEndPt, chain[k]->FStartPt, 0.5f))
                << "round " << round << " joint " << k;
        for (const auto& g : given) {
            const auto uses = std::count_if(chain.begin(), chain.end(),
                                            [&g](const TKV_Path* p) { return isShapeOrItsReverse(p, g.get()); });
            EXPECT_EQ(uses, 1) << "round " << round;
        }
        for (const TKV_Path* p : chain) {
            const bool given_ = std::any_of(given.begin(), given.end(), [p](const auto& g) { return g.get() == p; });
            EXPECT_TRUE(given_ || ownedBy(copies, p)) << "every piece is a given shape or a copy the caller owns";
        }
        // A preferred start at the far end turns the chain round.
        Copies turnedCopies;
        std::vector<TKV_Path*> turned;
        const TPointF farEnd = chain.back()->FEndPt;
        ASSERT_TRUE(sortIntoChain(raw(given), turned, turnedCopies, farEnd));
        EXPECT_TRUE(samePoint(turned.front()->FStartPt, farEnd, 1e-4f));
    }
}

// ---- Shapes at a point and closed loops ----------------------------------------------------------

TEST(PathConnection, ShapesWithAnEndpointAtAPoint) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    TKV_Path* a = doc.items(doc.add(line({0, 0}, {10, 0}, 1), 0));
    TKV_Path* b = doc.items(doc.add(line({10, 0}, {10, 10}, 2), 0));
    TKV_Path* loop = doc.items(doc.add(bezier({30, 0}, {40, 10}, {20, 10}, {30, 0}, 3), 0));
    TKV_Path* c = doc.items(doc.add(line({5, 20}, {5, 30}, 5), 0));
    doc.add(circle({10, 5}, 10, 4), 0); // its ends lie at (5, 5): never listed
    struct Case {
        const char* name;
        TPointF point;
        std::vector<TKV_Path*> expected;
    };
    const Case cases[] = {
        {"shared corner", {10, 0}, {a, b}},
        // Distances are singles compared with the exact decimal: 5.1f - 5 lies
        // a hair below 0.1 (0.1f itself a hair above).
        {"0.1 from an end", {5.1f, 20}, {c}},
        {"0.11 from an end", {5.11f, 20}, {}},
        {"both ends of a Bezier", {30, 0}, {loop, loop}},
        {"an ellipse's start", {5, 5}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(getShapesWithEndpointAt(doc, c.point), c.expected) << c.name;
}

TEST(PathConnection, ClosedLoops) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    TKV_Path* top = doc.items(doc.add(line({0, 0}, {10, 0}, 1), 0));
    TKV_Path* right = doc.items(doc.add(line({10, 0}, {10, 5}, 2), 0));
    TKV_Path* bottom = doc.items(doc.add(line({10, 5}, {0, 5}, 3), 0));
    TKV_Path* left = doc.items(doc.add(line({0, 5}, {0, 0}, 4), 0));
    TKV_Path* open1 = doc.items(doc.add(line({20, 0}, {30, 0}, 5), 0));
    doc.add(line({30, 0}, {30, 10}, 6), 0);
    TKV_Path* ring = doc.items(doc.add(arcFromTo({50, 0}, 5, 0, 360, 7), 0));
    TKV_Path* lone = doc.items(doc.add(circle({70, 0}, 10, 8), 0));
    auto text = line({0, 0}, {10, 0}, 9);
    text->FShapeType = ShapeTypes::Text;

    const std::vector<TKV_Path*> rect = getClosedLoopOfShape(doc, top);
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_EQ(rect.front(), top);
    EXPECT_EQ(rect.back(), bottom); // the line across from it comes last
    EXPECT_NE(std::find(rect.begin(), rect.end(), left), rect.end());
    EXPECT_NE(std::find(rect.begin(), rect.end(), right), rect.end());

    EXPECT_TRUE(getClosedLoopOfShape(doc, open1).empty());
    EXPECT_EQ(getClosedLoopOfShape(doc, ring), std::vector<TKV_Path*>{ring});
    EXPECT_TRUE(getClosedLoopOfShape(doc, lone).empty());
    EXPECT_TRUE(getClosedLoopOfShape(doc, text.get()).empty());
    EXPECT_TRUE(getClosedLoopOfShape(doc, nullptr).empty());
}

// ---- Box of shapes and segment under a point ---------------------------------------------------

TEST(PathConnection, BoundaryOfShapes) {
    EXPECT_TRUE(calcBoundaryOfShapes({}) == TRectF(0, 0, 0, 0));
    auto l = line({0, 1}, {10, 5});
    auto c = circle({20, 0}, 4);
    // A Bezier bulging above its handles' hull is bounded by its outline points;
    // its handles (1, -10) and (9, -10) are not handle points of the shape.
    auto b = bezier({0, 0}, {1, -10}, {9, -10}, {10, 0});
    struct Case {
        const char* name;
        std::vector<TKV_Path*> shapes;
        TRectF expected;
        float tol;
    };
    const Case cases[] = {
        {"a line", {l.get()}, {0, 1, 10, 5}, 0},
        {"line and circle", {l.get(), c.get()}, {0, -2, 22, 5}, 1e-4f},
        {"Bezier: its outline's top at 7.5", {b.get()}, {0, -7.5f, 10, 0}, 0.01f},
    };
    for (const Case& k : cases) {
        const TRectF r = calcBoundaryOfShapes(k.shapes);
        EXPECT_NEAR(r.Left, k.expected.Left, k.tol) << k.name;
        EXPECT_NEAR(r.Top, k.expected.Top, k.tol) << k.name;
        EXPECT_NEAR(r.Right, k.expected.Right, k.tol) << k.name;
        EXPECT_NEAR(r.Bottom, k.expected.Bottom, k.tol) << k.name;
    }
}

TEST(PathConnection, SegmentDirectionAtAPoint) {
    auto leftwards = line({10, 5}, {0, 5});
    auto upright = line({20, 0}, {20, 10});
    std::vector<TKV_Path*> shapes{upright.get(), leftwards.get()};
    TPointF dir{9, 9};
    TKV_Path* hit = nullptr;
    ASSERT_TRUE(findSegmentDirectionAtPoint(shapes, {5, 5}, dir, hit));
    EXPECT_TRUE(dir == TPointF(-1, 0));
    EXPECT_EQ(hit, leftwards.get());

    dir = {9, 9};
    hit = nullptr;
    EXPECT_FALSE(findSegmentDirectionAtPoint(shapes, {5, 5.02f}, dir, hit));
    EXPECT_FALSE(findSegmentDirectionAtPoint(shapes, {20.02f, 5}, dir, hit));
    EXPECT_TRUE(dir == TPointF(9, 9));
    EXPECT_EQ(hit, nullptr);
}

// A large ellipse's drawn outline strays from its curve by up to 2.7e-4 of
// the radius, farther than the segment test's 0.01: at a point of the true
// curve the direction is the curve's tangent, turned the way the outline
// runs there (told by the outline's nearest segment, found here). Circles
// keep the segment test alone.
TEST(PathConnection, DirectionOnATrueEllipseWhereItsOutlineStrays) {
    auto oval = std::make_unique<TKV_Path>(0, kRed, 1.0f, TStrokeDash::Solid, 7);
    oval->drawEllipsePath({0, 0}, 1000, 600);
    auto arc = std::make_unique<TKV_Path>(0, kRed, 1.0f, TStrokeDash::Solid, 8);
    const auto at = [](double rx, double ry, double deg) {
        const double a = deg * M_PI / 180.0;
        return TPointF{static_cast<float>(rx * std::cos(a)), static_cast<float>(ry * std::sin(a))};
    };
    arc->drawArcPath({0, 0}, {500, 300}, at(500, 300, 0), at(500, 300, 180), 180.0f);
    auto round = circle({0, 0}, 1000);
    // The outline's direction near p: its nearest segment's.
    const auto outlineDirection = [](const TKV_Path& s, TPointF p) {
        double best = 1e300;
        TPointF a, dir;
        for (const TPathPoint& q : s.FData.points()) {
            if (q.Kind == TPathPointKind::LineTo) {
                const double d = std::hypot((a.X + q.Point.X) / 2 - p.X, (a.Y + q.Point.Y) / 2 - p.Y);
                if (d < best) best = d, dir = q.Point - a;
            }
            a = q.Point;
        }
        return dir;
    };
    struct Row {
        const char* name;
        TKV_Path* shape;
        double rx, ry, deg, off;  // the point: the curve's at deg, moved off along its normal
        bool found;
    };
    const Row rows[] = {
        {"ellipse, on its curve where the outline strays", oval.get(), 500, 300, 30, 0, true},
        {"ellipse, 0.005 off its curve", oval.get(), 500, 300, 30, 0.005, true},
        {"ellipse, 0.05 off its curve", oval.get(), 500, 300, 30, 0.05, false},
        {"elliptic arc, inside its sweep", arc.get(), 500, 300, 22.5, 0, true},
        {"elliptic arc, beyond its sweep", arc.get(), 500, 300, 200, 0, false},
        {"circle, on its curve where the outline strays", round.get(), 500, 500, 22.5, 0, false},
    };
    for (const Row& r : rows) {
        const TPointF c = at(r.rx, r.ry, r.deg);
        const double a = r.deg * M_PI / 180.0;
        const double nx = std::cos(a) / r.rx, ny = std::sin(a) / r.ry, nl = std::hypot(nx, ny);
        const TPointF p{static_cast<float>(c.X + nx / nl * r.off), static_cast<float>(c.Y + ny / nl * r.off)};
        if (r.off == 0) {
            // The point lies beyond the segment test's reach of the outline.
            double nearest = 1e300;
            TPointF q0;
            for (const TPathPoint& q : r.shape->FData.points()) {
                if (q.Kind == TPathPointKind::LineTo) {
                    const double dx = q.Point.X - q0.X, dy = q.Point.Y - q0.Y, l2 = dx * dx + dy * dy;
                    const double t = l2 > 0 ? std::clamp(((p.X - q0.X) * dx + (p.Y - q0.Y) * dy) / l2, 0.0, 1.0) : 0.0;
                    nearest = std::min(nearest, std::hypot(p.X - (q0.X + t * dx), p.Y - (q0.Y + t * dy)));
                }
                q0 = q.Point;
            }
            ASSERT_GT(nearest, 0.01) << r.name;
        }
        TPointF dir{9, 9};
        TKV_Path* hit = nullptr;
        ASSERT_EQ(findSegmentDirectionAtPoint({r.shape}, p, dir, hit), r.found) << r.name;
        if (!r.found) {
            EXPECT_TRUE(dir == TPointF(9, 9)) << r.name;
            continue;
        }
        EXPECT_EQ(hit, r.shape) << r.name;
        // The tangent (-rx sin a, ry cos a), turned as the outline runs.
        double tx = -r.rx * std::sin(a), ty = r.ry * std::cos(a);
        const double tl = std::hypot(tx, ty);
        const TPointF along = outlineDirection(*r.shape, p);
        if (tx * along.X + ty * along.Y < 0) tx = -tx, ty = -ty;
        EXPECT_NEAR(dir.X, tx / tl, 1e-4) << r.name;
        EXPECT_NEAR(dir.Y, ty / tl, 1e-4) << r.name;
    }
}
