// The stitching routes on the pieces a crafter draws, measured against the
// test's own exact model of each line (exact_outline): POST /stitch/loop round
// an ellipse in every mode, with the count it reports equal to the holes it
// made; POST /stitch/along_path round a belt's 60 degree point with every
// iron and mode, and with a wanted count in every corner mode.
#include "McpFixtures.h"

#include "common/ExactOutline.h"
#include "stitching/uStitchPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using mcptest::Api;

namespace {

double dist(TPointF a, TPointF b) { return std::hypot(double(a.X) - b.X, double(a.Y) - b.Y); }

std::vector<TPointF> centresOf(Api& api, const TJson& reply) {
    std::vector<TPointF> c;
    for (const TJson& id : reply["createdIds"]) {
        const TKV_Path* h = api.shape(id.get<int>());
        EXPECT_NE(h, nullptr);
        if (h) c.push_back(h->FCenter);
    }
    return c;
}

// The belt end: a strap 30 mm wide from x = 20 ending in a point of 60 degrees.
exact_outline::Outline beltEnd(Api& api) {
    const float tip = 100.0f + 15.0f * std::sqrt(3.0f);
    api.addLine(20, 20, 100, 20);
    api.addLine(100, 20, tip, 35);
    api.addLine(tip, 35, 100, 50);
    api.addLine(100, 50, 20, 50);
    exact_outline::Outline o;
    o.line({20, 20}, {100, 20});
    o.line({100, 20}, {tip, 35});
    o.line({tip, 35}, {100, 50});
    o.line({100, 50}, {20, 50});
    return o;
}

} // namespace

// POST /stitch/loop on a glasses case's ellipse (drawn by the ellipse tool):
// the holes lie on the ellipse, one pitch apart, and holeCount is the holes made.
TEST(McpStitchRoutes, ALoopRoundAnEllipseLaysItsHolesOnTheEllipse) {
    for (const char* options : {"\"mode\":\"fixed\",\"pitchMm\":4", "\"mode\":\"auto\",\"pitchMm\":4",
                                "\"mode\":\"count\",\"holeCount\":90"}) {
        Api api;
        auto e = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, api.W.Doc.getNextID());
        e->drawEllipsePath({100, 60}, 160, 70);
        api.W.Doc.add(std::move(e), 0);
        const TJson r = Api::json(api.send("POST", "/stitch/loop",
                                           std::string("{\"pointOnLoop\":{\"x\":180,\"y\":60},") + options + "}"));
        ASSERT_TRUE(r.value("ok", false)) << options << ": " << r.dump().substr(0, 300);
        const std::vector<TPointF> c = centresOf(api, r);
        EXPECT_EQ(r.value("holeCount", 0), static_cast<int>(c.size())) << options << ": the count is the holes made";
        exact_outline::Outline ellipse;
        ellipse.ellipseArc({100, 60}, 80, 35, 0, 360);
        for (TPointF q : c) ASSERT_LE(ellipse.distance(q), kHoleOnPathMm) << options;
        std::vector<double> g;
        for (std::size_t i = 1; i < c.size(); ++i) g.push_back(dist(c[i - 1], c[i]));
        for (double gap : g) ASSERT_NEAR(gap, g.front(), 1e-3) << options;
        if (std::string(options).find("fixed") != std::string::npos) EXPECT_NEAR(g.front(), 4.0, 1e-3);
        if (std::string(options).find("count") != std::string::npos) EXPECT_EQ(c.size(), 90u);
        EXPECT_NEAR(r.value("actualPitchMm", 0.0), g.front(), 0.01) << options;
    }
}

// POST /stitch/along_path from one edge round the belt's point to the other:
// every iron in every pitch mode lays its holes on the line.
TEST(McpStitchRoutes, TheWalkRoundABeltsPointTakesEveryIron) {
    for (const char* mode : {"fixed", "auto"})
        for (const double pitch : {3.0, 3.85, 4.0, 5.0}) {
            const std::string what = std::string(mode) + " " + std::to_string(pitch);
            Api api;
            const exact_outline::Outline belt = beltEnd(api);
            const TJson r = Api::json(api.send(
                "POST", "/stitch/along_path",
                "{\"startPoint\":{\"x\":20,\"y\":20},\"endPoint\":{\"x\":20,\"y\":50},\"mode\":\"" + std::string(mode) +
                    "\",\"pitchMm\":" + std::to_string(pitch) + "}"));
            ASSERT_TRUE(r.value("ok", false)) << what << ": " << r.dump().substr(0, 300);
            const std::vector<TPointF> c = centresOf(api, r);
            ASSERT_GT(c.size(), 40u) << what;
            for (TPointF q : c) ASSERT_LE(belt.distance(q), kHoleOnPathMm) << what;
            const double w = std::string(mode) == "fixed" ? pitch : dist(c[0], c[1]);
            for (std::size_t i = 1; i + 1 < c.size(); ++i) ASSERT_NEAR(dist(c[i - 1], c[i]), w, 1e-3) << what << " " << i;
            EXPECT_GE(dist(c[c.size() - 2], c.back()), w / 2) << what;
        }
}

// A wanted count holds in every corner mode, and with the walk round the
// corners too: exactly the holes asked for, or a refusal that says why.
TEST(McpStitchRoutes, AWantedCountHoldsInEveryCornerMode) {
    for (const int corner : {0, 1, 2})
        for (const int wanted : {41, 60, 61, 62, 70, 71}) {
            const std::string what = "corner mode " + std::to_string(corner) + ", " + std::to_string(wanted) + " holes";
            Api api;
            const exact_outline::Outline belt = beltEnd(api);
            const TJson r = Api::json(api.send(
                "POST", "/stitch/along_path",
                "{\"startPoint\":{\"x\":20,\"y\":20},\"endPoint\":{\"x\":20,\"y\":50},\"mode\":\"count\",\"holeCount\":" +
                    std::to_string(wanted) + ",\"cornerMode\":" + std::to_string(corner) + "}"));
            if (!r.value("ok", false)) {
                // Only the corners can make a count impossible: the belt's runs
                // come in equal pairs (its edges, the point's sides), so with a
                // hole on every corner the count is always odd. The reply says so.
                EXPECT_NE(corner, 2) << what << ": " << r.dump();
                EXPECT_EQ(wanted % 2, 0) << what << ": " << r.dump();
                EXPECT_EQ(r.value("error", ""), "the corners allow no placement of holeCount holes along this route") << what;
                continue;
            }
            const std::vector<TPointF> c = centresOf(api, r);
            EXPECT_EQ(r.value("holeCount", 0), wanted) << what;
            EXPECT_EQ(static_cast<int>(c.size()), wanted) << what;
            for (TPointF q : c) ASSERT_LE(belt.distance(q), kHoleOnPathMm) << what;
            EXPECT_LE(dist(c.front(), {20, 20}), 1e-3) << what;
            EXPECT_LE(dist(c.back(), {20, 50}), 1e-3) << what;
        }
}
