// The Bezier chain smoothing routes: G1 and G2 through the same routine as
// the menu commands, one undo step with the route's tag, and the errors.
#include "McpFixtures.h"

#include <gtest/gtest.h>

using namespace mcptest;

namespace {

// Posts a chain of touching Bezier curves to both smoothing routes and checks the reply, the
// handles, the undo tags and the repaints. The curves go straight into the document through
// addBezier, which records neither a tag nor a repaint, so whatever the window has counted
// afterwards comes from the request itself. The error test shares one window over all its requests
// and looks at the counts once at the end.
TKV_Path* addBezier(Api& api, TPointF a, TPointF b, TPointF c, TPointF d) {
    auto s = std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, api.W.Doc.getNextID());
    s->drawBezierPath(a, b, c, d);
    TKV_Path* p = api.W.Doc.items(api.W.Doc.add(std::move(s), 0));
    api.W.calcIntersectionsOfPath(*p);
    return p;
}

} // namespace

// The curves meet at (10, 0) with a kink: the first arrives along the x axis, the second leaves
// toward (16, 8).
TEST(McpBezier, SmoothChainG1AndG2) {
    struct Case {
        const char* path;
        const char* tag;
        int updated;
    } cases[] = {{"/shapes/smooth_chain", "L42828", 2}, {"/shapes/smooth_chain_g2", "L43178", 4}};
    for (const Case& c : cases) {
        Api api;
        TKV_Path* a = addBezier(api, {0, 0}, {2, 0}, {6, 0}, {10, 0});
        TKV_Path* b = addBezier(api, {10, 0}, {16, 8}, {20, 8}, {25, 0});
        const TKVMCPReply r = api.send("POST", c.path, "{\"shapeId\":" + std::to_string(a->FID) + "}");
        EXPECT_EQ(r.Status, 200);
        // Only the first curve's id is sent, so a chainLength of 2 shows that the route found the
        // second through the shared end point.
        EXPECT_EQ(r.Body, "{\"ok\":true,\"updatedCount\":" + std::to_string(c.updated) +
                              ",\"closedLoop\":false,\"chainLength\":2}");
        EXPECT_EQ(api.W.Tags, std::vector<QString>{QString::fromLatin1(c.tag)});
        EXPECT_EQ(api.W.Repaints, 1);
        EXPECT_NE(b->FBezierCp1, TPointF(16, 8));
        EXPECT_TRUE(TKVMCPDispatcher::routeChangesDocument("POST", c.path));
        // Run again, the chain is smooth already: no handle moves and no step is recorded.
        const TPointF handles[] = {a->FBezierCp1, a->FBezierCp2, b->FBezierCp1, b->FBezierCp2};
        const TKVMCPReply again = api.send("POST", c.path, "{\"shapeId\":" + std::to_string(a->FID) + "}");
        // rfind with position 0 is a prefix test; the counts that follow are left open.
        EXPECT_EQ(again.Body.rfind("{\"ok\":true,", 0), 0u) << again.Body;
        EXPECT_EQ(a->FBezierCp1, handles[0]);
        EXPECT_EQ(a->FBezierCp2, handles[1]);
        EXPECT_EQ(b->FBezierCp1, handles[2]);
        EXPECT_EQ(b->FBezierCp2, handles[3]);
        EXPECT_EQ(api.W.Tags.size(), 1u) << c.path;
        EXPECT_EQ(api.W.Repaints, 1) << c.path;
    }
}

TEST(McpBezier, SmoothChainErrorsChangeNothing) {
    Api api;
    addBezier(api, {0, 0}, {2, 0}, {6, 0}, {10, 0});
    struct Case {
        std::string body, reply;
    } cases[] = {
        {"nonsense", "{\"error\":\"invalid JSON body\"}"},
        {"{\"other\":1}", "{\"error\":\"shapeId or shapeIds is required\"}"},
        {"{\"shapeIds\":[42]}", "{\"error\":\"shape not found\",\"id\":42}"},
        {"{\"shapeIds\":[]}", "{\"ok\":false,\"error\":\"no shapes in chain\"}"},
    };
    for (const Case& c : cases)
        for (const char* path : {"/shapes/smooth_chain", "/shapes/smooth_chain_g2"}) {
            const TKVMCPReply r = api.send("POST", path, c.body);
            EXPECT_EQ(r.Status, 200) << c.body;
            EXPECT_EQ(r.Body, c.reply) << c.body;
        }
    // Covers all eight requests above, since they ran on the same window.
    EXPECT_TRUE(api.W.Tags.empty());
    EXPECT_EQ(api.W.Repaints, 0);
}
