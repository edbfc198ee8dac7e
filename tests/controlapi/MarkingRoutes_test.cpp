// POST /center_line, /distance_marking and /ruler over the stand-in window.
#include "McpFixtures.h"

#include <gtest/gtest.h>

using namespace mcptest;

// The request goes through the real dispatcher and the reply is checked against the document
// itself: ids from createdIds are looked up in the fake window, so a reply naming shapes that were
// not added fails here.
TEST(MarkingRoutes, CenterLineAddsLinesAndReportsTheirIds) {
    Api api;
    const TKVMCPReply r =
        api.send("POST", "/center_line", R"({"x1":0,"y1":0,"x2":100,"y2":0,"lengthMm":20,"divisions":2})");
    ASSERT_EQ(r.Status, 200) << r.Body;
    const TJson j = Api::json(r);
    EXPECT_TRUE(j.value("ok", false));
    // With divisions 2 on a 100 long line, one mark falls at x = 50 and the edges add two more.
    // The middle one comes second in createdIds, which the lookup below relies on.
    ASSERT_EQ(j["createdIds"].size(), 3u) << "drawEdges defaults to true";
    EXPECT_EQ(api.W.Tags, (std::vector<QString>{"L7699"})) << "the three lines are one step to undo";
    TKV_Path* mid = api.shape(j["createdIds"][1].get<int>());
    ASSERT_NE(mid, nullptr);
    EXPECT_FLOAT_EQ(mid->GetCenter().X, 50.0f);
    EXPECT_FALSE(mid->FSelected);
    api.send("POST", "/undo");
    // The fake window saves the empty document as its first step, so a single undo has that state
    // to return to.
    EXPECT_EQ(api.W.Doc.count(), 0) << "one undo takes all three away";
}

TEST(MarkingRoutes, CenterLineWithoutEdgesAndErrors) {
    Api api;
    TKVMCPReply r = api.send("POST", "/center_line",
                             R"({"x1":0,"y1":0,"x2":0,"y2":40,"lengthMm":10,"divisions":2,"drawEdges":false})");
    // The same two divisions without the edges leave just the middle mark.
    EXPECT_EQ(Api::json(r)["createdIds"].size(), 1u);
    r = api.send("POST", "/center_line", R"({"x1":0,"y1":0,"x2":0,"y2":40})");
    EXPECT_EQ(r.Body, R"({"error":"x1,y1,x2,y2,lengthMm are required"})");
    r = api.send("POST", "/center_line", "[1]");
    EXPECT_EQ(r.Body, R"({"error":"invalid JSON body"})");
    // A number does not pass for a boolean: drawEdges must be true or false.
    r = api.send("POST", "/center_line", R"({"x1":0,"y1":0,"x2":0,"y2":40,"lengthMm":10,"drawEdges":1})");
    EXPECT_EQ(r.Status, 400);
}

TEST(MarkingRoutes, DistanceMarkingOnAReferenceLine) {
    Api api;
    const int ref = api.addLine(0, 0, 100, 0);
    // addLine posts to /shapes/line, which records a snapshot tag of its own; dropping it leaves
    // only the marking's tag for the check below.
    api.W.Tags.clear();
    TKVMCPReply r = api.send("POST", "/distance_marking",
                             "{\"refShapeId\":" + std::to_string(ref) + ",\"x\":25,\"y\":0}");
    ASSERT_EQ(r.Status, 200) << r.Body;
    const TJson j = Api::json(r);
    EXPECT_TRUE(j.value("ok", false));
    EXPECT_TRUE(j.value("atCreate", false));
    EXPECT_TRUE(j.value("afterSnapshot", false));
    TKV_Path* mark = api.shape(j.value("id", -1));
    ASSERT_NE(mark, nullptr);
    // The reference runs along y = 0, so a mark square to it has x = 25 at both ends.
    EXPECT_EQ(mark->FStartPt.X, 25.0f);
    EXPECT_EQ(mark->FEndPt.X, 25.0f);
    EXPECT_EQ(api.W.Tags, (std::vector<QString>{"L41888"}));

    r = api.send("POST", "/distance_marking", "{\"refShapeId\":" + std::to_string(ref) + ",\"x\":25,\"y\":9}");
    // The expected text contains a parenthesis followed by a quote, which would end a plain R"(
    // literal early; hence the j delimiter.
    EXPECT_EQ(r.Body, R"j({"ok":false,"error":"could not create marking line (point not on reference?)"})j");
    r = api.send("POST", "/distance_marking", R"({"refShapeId":999,"x":25,"y":0})");
    EXPECT_EQ(r.Body, R"({"error":"reference shape not found","id":999})");
    r = api.send("POST", "/distance_marking", R"({"x":25,"y":0})");
    EXPECT_EQ(r.Body, R"({"error":"refShapeId,x,y are required"})");
}

TEST(MarkingRoutes, RulerAlongAChainOfTwoLines) {
    Api api;
    api.addLine(0, 0, 30, 0);
    api.addLine(30, 0, 30, 40);
    const TKVMCPReply r = api.send("POST", "/ruler", R"({"x1":0,"y1":0,"x2":30,"y2":40})");
    ASSERT_EQ(r.Status, 200) << r.Body;
    const TJson j = Api::json(r);
    EXPECT_TRUE(j.value("connected", false));
    // The distance follows the lines, 30 + 40 = 70; the straight line between the two points would
    // be 50.
    EXPECT_NEAR(j["totalDistance"].get<double>(), 70.0, 1e-3);
    ASSERT_GE(j["vertices"].size(), 3u);
    const TJson& chain = j["routeChain"];
    ASSERT_EQ(chain.size(), 3u);
    // routeChain holds indices into vertices and runs backwards, from the end point through the
    // corner at (30,0) to the start.
    const int endIdx = chain[0].get<int>();
    EXPECT_TRUE(j["vertices"][endIdx].value("isEnd", false));
    EXPECT_TRUE(j["vertices"][chain[2].get<int>()].value("isStart", false));
    for (const TJson& joint : j["joints"]) {
        EXPECT_FALSE(joint["pathId"].is_null());
        EXPECT_FALSE(joint["pt0"].is_null());
    }
    EXPECT_EQ(api.W.Tags.size(), 2u) << "only the two lines' own steps";
}

TEST(MarkingRoutes, RulerEdgeCases) {
    Api api;
    api.addLine(0, 0, 30, 0);
    // The same point twice.
    TJson j = Api::json(api.send("POST", "/ruler", R"({"x1":0,"y1":0,"x2":0,"y2":0})"));
    // The default is the failing value, so a reply without the field does not pass.
    EXPECT_FALSE(j.value("connected", true));
    // The end on no shape.
    j = Api::json(api.send("POST", "/ruler", R"({"x1":0,"y1":0,"x2":5,"y2":5})"));
    EXPECT_TRUE(j["totalDistance"].is_null());
    EXPECT_TRUE(j["routeChain"].empty());
    EXPECT_EQ(api.send("POST", "/ruler", "nonsense").Body, R"({"error":"invalid JSON body"})");
    EXPECT_EQ(api.send("POST", "/ruler", R"({"x1":0,"y1":0,"x2":5})").Status, 400);
}
