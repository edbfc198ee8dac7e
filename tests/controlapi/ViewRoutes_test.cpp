// Undo, redo, the new document and the view routes through the dispatcher
// and a stand-in window: reply members and number texts, the history depths,
// scale clamping and the centre the view keeps.
#include "McpFixtures.h"

#include <gtest/gtest.h>

using namespace mcptest;

TEST(McpView, UndoAndRedoStepThroughTheHistory) {
    Api api;
    EXPECT_EQ(api.send("POST", "/undo").Body,
              "{\"ok\":true,\"undone\":false,\"undoDepth\":1,\"redoDepth\":0,\"shapeCount\":0}");
    EXPECT_EQ(api.send("POST", "/redo").Body,
              "{\"ok\":true,\"redone\":false,\"undoDepth\":1,\"redoDepth\":0,\"shapeCount\":0}");
    api.addLine(0, 0, 100, 0);
    EXPECT_EQ(api.send("POST", "/undo").Body,
              "{\"ok\":true,\"undone\":true,\"undoDepth\":1,\"redoDepth\":1,\"shapeCount\":0}");
    EXPECT_EQ(api.send("POST", "/redo").Body,
              "{\"ok\":true,\"redone\":true,\"undoDepth\":2,\"redoDepth\":0,\"shapeCount\":1}");
    // A body is ignored.
    EXPECT_EQ(Api::json(api.send("POST", "/undo", "garbage"))["undone"], true);
}

TEST(McpView, NewDocumentEmptiesTheDrawingAndStartsAFreshHistory) {
    Api api;
    api.addLine(0, 0, 100, 0);
    api.addLine(0, 5, 100, 5);
    EXPECT_EQ(api.send("POST", "/doc/new").Body, "{\"ok\":true}");
    EXPECT_EQ(api.W.NewDocuments, 1);
    EXPECT_TRUE(api.W.Doc.isEmpty());
    EXPECT_EQ(api.W.Tags.back(), QStringLiteral("L41370"));
    EXPECT_EQ(Api::json(api.send("POST", "/undo"))["undone"], false) << "the new history holds one entry";
}

TEST(McpView, FitViewportRepliesScaleAndOffsetWithAtMostThreeDecimals) {
    Api api;
    EXPECT_EQ(api.send("POST", "/viewport/fit").Body, "{\"ok\":true,\"scale\":10,\"offsetX\":0,\"offsetY\":0}");
    api.addLine(0, 0, 100, 0);
    const TKVMCPReply r = api.send("POST", "/viewport/fit");
    // The box grown by 5 mm: 110 x 10 mm into 800 x 600 px: scale 800/110 = 7.27 down to 7.2,
    // its centre (50, 0) at the canvas's (400, 300): offset 400 - 50 x 7.2 = 40 and 300.
    EXPECT_EQ(r.Body, "{\"ok\":true,\"scale\":7.2,\"offsetX\":40,\"offsetY\":300}") << r.Body;
    EXPECT_FLOAT_EQ(api.W.View.FScale.X, 7.2f);
}

TEST(McpView, SetViewportClampsTheScaleAndCentresTheGivenPoint) {
    const struct {
        const char* body;
        const char* reply;
    } cases[] = {
        // Scale 10, offset 0: the canvas centre (400, 300) px shows (40, 30) mm.
        {"{\"scale\":500}",
         "{\"ok\":true,\"scale\":200.0000,\"offsetX\":-7600.00,\"offsetY\":-5700.00,\"canvasW\":800,\"canvasH\":600,"
         "\"centerX\":40.000,\"centerY\":30.000}"},
        {"{\"scale\":0}",
         "{\"ok\":true,\"scale\":0.1000,\"offsetX\":396.00,\"offsetY\":297.00,\"canvasW\":800,\"canvasH\":600,"
         "\"centerX\":40.000,\"centerY\":30.000}"},
        {"{\"scale\":-3}",
         "{\"ok\":true,\"scale\":0.1000,\"offsetX\":396.00,\"offsetY\":297.00,\"canvasW\":800,\"canvasH\":600,"
         "\"centerX\":40.000,\"centerY\":30.000}"},
        {"{\"scale\":2,\"centerX\":100,\"centerY\":-50}",
         "{\"ok\":true,\"scale\":2.0000,\"offsetX\":200.00,\"offsetY\":400.00,\"canvasW\":800,\"canvasH\":600,"
         "\"centerX\":100.000,\"centerY\":-50.000}"},
        // One centre coordinate alone is ignored: the current centre stays.
        {"{\"centerX\":10}",
         "{\"ok\":true,\"scale\":10.0000,\"offsetX\":0.00,\"offsetY\":0.00,\"canvasW\":800,\"canvasH\":600,"
         "\"centerX\":40.000,\"centerY\":30.000}"},
        // A body that is not an object, or members of other types, count as absent.
        {"not json",
         "{\"ok\":true,\"scale\":10.0000,\"offsetX\":0.00,\"offsetY\":0.00,\"canvasW\":800,\"canvasH\":600,"
         "\"centerX\":40.000,\"centerY\":30.000}"},
        {"{\"scale\":\"5\",\"centerX\":\"1\",\"centerY\":2}",
         "{\"ok\":true,\"scale\":10.0000,\"offsetX\":0.00,\"offsetY\":0.00,\"canvasW\":800,\"canvasH\":600,"
         "\"centerX\":40.000,\"centerY\":30.000}"},
        // A centre that would push the offset beyond any number keeps the current centre.
        {"{\"scale\":200,\"centerX\":3e38,\"centerY\":0}",
         "{\"ok\":true,\"scale\":200.0000,\"offsetX\":-7600.00,\"offsetY\":-5700.00,\"canvasW\":800,\"canvasH\":600,"
         "\"centerX\":40.000,\"centerY\":30.000}"},
    };
    for (const auto& c : cases) {
        Api api;
        const TKVMCPReply r = api.send("POST", "/viewport", c.body);
        EXPECT_EQ(r.Status, 200) << c.body;
        EXPECT_EQ(r.Body, c.reply) << c.body;
        EXPECT_EQ(api.W.Repaints, 1) << c.body;
        EXPECT_TRUE(api.W.Tags.empty()) << "the view is no document change";
    }
}

TEST(McpView, ASetViewportShowsTheCentreInTheMiddleOfTheCanvas) {
    Api api;
    api.send("POST", "/viewport", "{\"scale\":3.5,\"centerX\":12.5,\"centerY\":-7.25}");
    const TPointF middle = api.W.View.screenToReal({400.0f, 300.0f});
    EXPECT_NEAR(middle.X, 12.5f, 0.001f);
    EXPECT_NEAR(middle.Y, -7.25f, 0.001f);
}
