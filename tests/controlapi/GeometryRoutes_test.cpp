// The drawing-check, geometry-operation, stitching, thread and pointer routes
// through the dispatcher over the stand-in window: their error texts, what
// they create, the snapshots they take and the pointer's picks.
#include "McpFixtures.h"

#include "common/OffsetMargins.h"

#include "stitching/UKorvel_threads.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using namespace mcptest;

namespace {

// Runs the geometry, stitching, thread and pointer routes on small drawings whose results can be
// worked out by hand. A test usually draws its shapes, sends one request, then follows the
// returned createdIds back to the shapes in the document and checks their coordinates. Undo steps
// are seen as tags on the window. Drawing with addLine or a create route can leave tags as well,
// so tests that expect no step compare with a count taken just before the request. The last tests
// hand the created shapes to the offset margin checker, which measures them against copies of the
// source shapes.
struct ErrorCase {
    const char* method;
    const char* path;
    const char* body;
    const char* reply;
};

// Compact JSON text, so two id lists are equal only with the same ids in the same order; an empty
// list is "[]".
std::string ids(const TJson& a) { return a.dump(); }

// Walks the whole document, so it also counts shapes that a reply failed to mention.
int countType(const TShapeList& doc, const QString& type) {
    int n = 0;
    for (const TKV_Path* s : doc.shapes()) n += s->FShapeType == type ? 1 : 0;
    return n;
}

} // namespace

TEST(McpGeometryRoutes, RequestsThatAreIncompleteAnswerTheirRoutesErrorsAndChangeNothing) {
    // All of these answer with status 200 and put the error in the body. Some bodies carry
    // "ok":false and others only "error", and the exact texts hold each route to its own form.
    const ErrorCase cases[] = {
        {"POST", "/resolve_shape", "[]", "{\"error\":\"invalid JSON body\"}"},
        {"POST", "/resolve_shape", "{}", "{\"error\":\"shapeId is required\"}"},
        {"POST", "/resolve_shape", "{\"shapeId\":99}", "{\"error\":\"shape not found\",\"id\":99}"},
        {"POST", "/split_at_intersection", "{\"shapeId\":1,\"x\":0}", "{\"error\":\"shapeId,x,y are required\"}"},
        {"POST", "/shapes/chamfer", "{\"lineId1\":1}", "{\"error\":\"lineId1 and lineId2 are required\"}"},
        {"POST", "/shapes/chamfer", "{\"lineId1\":98,\"lineId2\":99}", "{\"ok\":false,\"error\":\"lineId1 not found\"}"},
        {"POST", "/shapes/offset", "{\"directionPoint\":{\"x\":0,\"y\":0}}", "{\"error\":\"distanceMm is required\"}"},
        {"POST", "/shapes/offset", "{\"distanceMm\":2}", "{\"error\":\"directionPoint is required\"}"},
        {"POST", "/shapes/offset/smart", "{\"shapeIds\":[]}",
         "{\"error\":\"shapeIds is required and must be non-empty\"}"},
        {"POST", "/shapes/trim", "x", "{\"ok\":false,\"error\":\"invalid JSON body\"}"},
        {"POST", "/shapes/trim", "{}", "{\"ok\":false,\"error\":\"point is required\"}"},
        {"POST", "/shapes/trim", "{\"point\":{\"x\":1}}", "{\"ok\":false,\"error\":\"point.x and point.y are required\"}"},
        {"POST", "/shapes/trim", "{\"point\":{\"x\":500,\"y\":500}}",
         "{\"ok\":false,\"error\":\"no trimmable shape found at this point\"}"},
        {"POST", "/mirror", "{}", "{\"error\":\"axisId is required\"}"},
        {"POST", "/mirror", "{\"axisId\":7}", "{\"error\":\"axis shape not found\",\"id\":7}"},
        {"POST", "/stitch/along_path", "{\"startPoint\":{\"x\":0,\"y\":0}}",
         "{\"error\":\"startPoint and endPoint are required\"}"},
        {"POST", "/stitch/loop", "{}", "{\"error\":\"pointOnLoop is required\"}"},
        {"POST", "/stitch/loop", "{\"pointOnLoop\":{\"x\":500,\"y\":500}}",
         "{\"ok\":false,\"error\":\"no shape found near pointOnLoop\"}"},
        {"POST", "/hit_test", "3", "{\"error\":\"invalid JSON body\"}"},
        {"POST", "/hit_test", "{\"x\":1}", "{\"error\":\"x and y are required\"}"},
        {"POST", "/click", "{\"y\":1}", "{\"error\":\"x and y are required\"}"},
    };
    for (const ErrorCase& c : cases) {
        Api api;
        api.addLine(0, 0, 10, 0);
        // addLine has recorded a step of its own, so the count starts here and not at zero.
        const std::size_t tags = api.W.Tags.size();
        const TKVMCPReply r = api.send(c.method, c.path, c.body);
        EXPECT_EQ(r.Status, 200) << c.path << ' ' << c.body;
        EXPECT_EQ(r.Body, c.reply) << c.path << ' ' << c.body;
        EXPECT_EQ(api.W.Doc.count(), 1) << c.path;
        EXPECT_EQ(api.W.Tags.size(), tags) << c.path;
    }
}

TEST(McpGeometryRoutes, LintListsAnOffAxisLineAndResolveShapeMakesItExact) {
    Api api;
    // 0.3 degrees above the horizontal.
    const float rise = 100.0f * std::tan(0.3f * float(M_PI) / 180.0f);
    // The rise is about 0.524 over 100 mm, which is enough for lint to report the line but still
    // clearly a line meant to be horizontal.
    const int id = api.addLine(0, 0, 100, rise);
    const TJson lint = Api::json(api.send("GET", "/lint"));
    // An ASSERT, because the lines below read warnings[0].
    ASSERT_EQ(lint.value("count", -1), 1);
    EXPECT_EQ(lint["warnings"][0].value("kind", ""), "axis");
    // The warning sits at the middle of the line: x = (0 + 100) / 2.
    EXPECT_NEAR(lint["warnings"][0].value("x", 0.0), 50.0, 1e-3);
    // Searches for the beginning of the number only, so further decimals of the measured angle do
    // not matter.
    EXPECT_NE(lint["warnings"][0].value("info", "").find("Off-axis by 0.3"), std::string::npos);

    const TKVMCPReply r = api.send("POST", "/resolve_shape", "{\"shapeId\":" + std::to_string(id) + "}");
    EXPECT_EQ(r.Body, "{\"ok\":true,\"id\":" + std::to_string(id) + "}");
    const TKV_Path* line = api.shape(id);
    // Only the equality of the two heights is fixed, not which height the line ends up at.
    EXPECT_FLOAT_EQ(line->FStartPt.Y, line->FEndPt.Y);
    EXPECT_EQ(Api::json(api.send("GET", "/lint")).value("count", -1), 0);
    // A shape without issues: no further step.
    const std::size_t tags = api.W.Tags.size();
    // The request names the same line, now exact, so it must leave the undo history alone.
    api.send("POST", "/resolve_shape", "{\"shapeId\":" + std::to_string(id) + "}");
    EXPECT_EQ(api.W.Tags.size(), tags);
}

TEST(McpGeometryRoutes, RegularizeCountsItsEditsAndAnswersZeroOnACleanDrawing) {
    Api api;
    // On an empty drawing the route still answers ok, and it takes no undo step for nothing.
    EXPECT_EQ(api.send("POST", "/regularize").Body, "{\"ok\":true,\"adjusted\":0}");
    EXPECT_TRUE(api.W.Tags.empty());
    const int a = api.addLine(0, 0, 10, 0);
    // Starts 0.1 mm to the right of the first line's end, a gap small enough for the route to
    // close.
    const int b = api.addLine(10.1f, 0, 10.1f, 10);
    const TJson r = Api::json(api.send("POST", "/regularize"));
    // The number of edits is left open; what counts is that there were some and that the ends
    // meet.
    EXPECT_GT(r.value("adjusted", 0), 0);
    // The two ends 0.1 apart now meet.
    EXPECT_NEAR(api.shape(a)->FEndPt.X, api.shape(b)->FStartPt.X, 1e-4);
    EXPECT_NEAR(api.shape(a)->FEndPt.Y, api.shape(b)->FStartPt.Y, 1e-4);
}

TEST(McpGeometryRoutes, SplitAtIntersectionTakesTheNearestCrossingUnderFiveMillimetres) {
    Api api;
    // The second line crosses this one at (10, 0), so the request at x = 15 is exactly 5 mm away
    // and the one at (12, 1) about 2.24 mm.
    const int a = api.addLine(0, 0, 20, 0);
    api.addLine(10, -5, 10, 5);
    // Exactly 5 mm away is too far.
    EXPECT_EQ(api.send("POST", "/split_at_intersection",
                       "{\"shapeId\":" + std::to_string(a) + ",\"x\":15,\"y\":0}").Body,
              "{\"ok\":false,\"error\":\"no intersection on this shape near the point\"}");
    const TJson r = Api::json(api.send("POST", "/split_at_intersection",
                                       "{\"shapeId\":" + std::to_string(a) + ",\"x\":12,\"y\":1}"));
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    // The split line keeps its id and becomes one of the pieces; only the other piece is new and
    // listed in createdIds.
    EXPECT_EQ(r.value("id", -1), a);
    ASSERT_EQ(r["createdIds"].size(), 1u);
    // The reply gives the crossing itself, not the point that was sent.
    EXPECT_NEAR(r["splitPoint"].value("x", 0.0), 10.0, 1e-4);
    EXPECT_EQ(api.W.Tags.back(), QStringLiteral("L41671"));
    const TKV_Path* piece = api.shape(r["createdIds"][0].get<int>());
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->FShapeType, ShapeTypes::Line);
    // The two pieces together are the old line.
    EXPECT_NEAR(api.shape(a)->calcTotalLength() + const_cast<TKV_Path*>(piece)->calcTotalLength(), 20.0, 1e-3);

    // An ellipse that is no circle cannot be split.
    const TJson e = Api::json(api.send("POST", "/shapes/circle", "{\"cx\":50,\"cy\":50,\"r\":5}"));
    TKV_Path* ellipse = api.shape(e.value("id", -1));
    // Makes the height differ from the width, so the shape is no longer a circle although its type
    // text is unchanged.
    ellipse->FHeight += 0.02f;
    // (50, 45) lies on the outline, so the refusal is about the kind of shape and not about
    // distance.
    EXPECT_EQ(api.send("POST", "/split_at_intersection",
                       "{\"shapeId\":" + std::to_string(ellipse->FID) + ",\"x\":50,\"y\":45}").Body,
              "{\"error\":\"only LINE/ARC/CIRCLE can be split at an intersection\"}");
}

TEST(McpGeometryRoutes, ChamferRoundsTheCornerOfCrossingLinesAndRefusesParallelOnes) {
    Api api;
    // The lines meet at (0, 0) in a right angle. A rounding of radius r there touches each line r
    // / tan(45°) = r from the corner, so radius 5 shortens both to begin at 5.
    const int h = api.addLine(0, 0, 20, 0);
    const int v = api.addLine(0, 0, 0, 20);
    const TJson r = Api::json(api.send("POST", "/shapes/chamfer",
                                       "{\"lineId1\":" + std::to_string(h) + ",\"lineId2\":" + std::to_string(v) +
                                           ",\"radiusMm\":5}"));
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    const TKV_Path* arc = api.shape(r.value("arcId", -1));
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->FShapeType, ShapeTypes::Arc);
    // For an arc FWidth holds the radius; for a circle it holds the diameter, as the offset test
    // below shows.
    EXPECT_NEAR(arc->FWidth, 5.0f, 1e-3);
    // The lines now stop where the arc begins.
    EXPECT_NEAR(std::min(api.shape(h)->FStartPt.X, api.shape(h)->FEndPt.X), 5.0f, 1e-3);
    // Taking the smaller end avoids relying on which of the two ends the route moved.
    EXPECT_NEAR(std::min(api.shape(v)->FStartPt.Y, api.shape(v)->FEndPt.Y), 5.0f, 1e-3);

    const int p1 = api.addLine(0, 40, 20, 40);
    const int p2 = api.addLine(0, 45, 20, 45);
    const std::string reply =
        api.send("POST", "/shapes/chamfer", "{\"lineId1\":" + std::to_string(p1) + ",\"lineId2\":" + std::to_string(p2) + "}")
            .Body;
    // Either refusal is accepted, since the lines may be turned down before or during the search
    // for a crossing.
    EXPECT_TRUE(reply == "{\"ok\":false,\"error\":\"lines do not intersect \u2014 cannot chamfer\"}" ||
                reply == "{\"ok\":false,\"error\":\"could not compute intersection point\"}")
        << reply;
}

TEST(McpGeometryRoutes, OffsetOfACircleGrowsOrShrinksByTheDistanceOrIsSkipped) {
    // Widths are diameters, so a distance of 2 changes them by 4. The point (30, 0) outside the
    // circle gives 10 + 4 = 14 and its centre gives 10 - 4 = 6. Going 6 mm inward is more than the
    // radius of 5, so nothing is left to draw.
    const struct {
        float distance;
        float px, py;
        float width;  // 0: skipped
    } cases[] = {{2, 30, 0, 14}, {2, 0, 0, 6}, {6, 0, 0, 0}};
    for (const auto& c : cases) {
        Api api;
        const int id = Api::json(api.send("POST", "/shapes/circle", "{\"cx\":0,\"cy\":0,\"r\":5}")).value("id", -1);
        // No shapeIds are sent, and the route takes the circle all the same. std::to_string writes
        // the decimal point of the C locale, which the test program sets to "C"; a decimal comma
        // would break the JSON.
        const TJson r = Api::json(api.send(
            "POST", "/shapes/offset",
            "{\"distanceMm\":" + std::to_string(c.distance) + ",\"directionPoint\":{\"x\":" + std::to_string(c.px) +
                ",\"y\":" + std::to_string(c.py) + "}}"));
        ASSERT_TRUE(r.value("ok", false)) << r.dump();
        // A skipped shape is not an error: the reply is still ok and names the shape in
        // skippedIds.
        if (c.width == 0) {
            EXPECT_EQ(ids(r["createdIds"]), "[]");
            EXPECT_EQ(ids(r["skippedIds"]), TJson::array({id}).dump());
            continue;
        }
        ASSERT_EQ(r["createdIds"].size(), 1u);
        const TKV_Path* made = api.shape(r["createdIds"][0].get<int>());
        EXPECT_NEAR(made->FWidth, c.width, 1e-3);
        EXPECT_EQ(api.W.Tags.back(), QStringLiteral("L42223"));
    }
}

// Stitch holes are never offset. With nothing else in the request there is nothing to undo, so no
// step may appear in the history.
TEST(McpGeometryRoutes, OffsetOfHolesOnlyCreatesNothingAndTakesNoStep) {
    Api api;
    const int hole = Api::json(api.send("POST", "/shapes/stitch_hole", "{\"cx\":1,\"cy\":1}")).value("id", -1);
    // Taken after the hole was made, so only steps of the offset request can change the
    // comparison.
    const std::size_t tags = api.W.Tags.size();
    const TJson r = Api::json(api.send("POST", "/shapes/offset",
                                       "{\"distanceMm\":2,\"directionPoint\":{\"x\":0,\"y\":9},\"shapeIds\":[" +
                                           std::to_string(hole) + "]}"));
    EXPECT_EQ(ids(r["createdIds"]), "[]");
    EXPECT_EQ(ids(r["skippedIds"]), TJson::array({hole}).dump());
    EXPECT_EQ(api.W.Tags.size(), tags);
}

TEST(McpGeometryRoutes, SmartOffsetOfOneLineMovesItTowardTheDirectionPoint) {
    Api api;
    const int id = api.addLine(0, 0, 10, 0);
    // The direction point only chooses the side. It is 8 mm above the line, but the copy is placed
    // at distanceMm, at y = 3.
    const TJson r = Api::json(api.send("POST", "/shapes/offset/smart",
                                       "{\"shapeIds\":[" + std::to_string(id) +
                                           "],\"directionPoint\":{\"x\":5,\"y\":8},\"distanceMm\":3}"));
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    ASSERT_EQ(r["createdIds"].size(), 1u);
    const TKV_Path* made = api.shape(r["createdIds"][0].get<int>());
    EXPECT_NEAR(made->FStartPt.Y, 3.0f, 1e-3);
    EXPECT_NEAR(made->FEndPt.Y, 3.0f, 1e-3);
    EXPECT_EQ(api.W.Tags.back(), QStringLiteral("L42388"));
}

TEST(McpGeometryRoutes, TrimCutsTheOverhangPastACrossing) {
    Api api;
    // The crossing line cuts this one at x = 10, and the click at x = 15 is on the right half, so
    // that half goes and 0 to 10 stays.
    const int h = api.addLine(0, 0, 20, 0);
    api.addLine(10, -5, 10, 5);
    EXPECT_EQ(api.send("POST", "/shapes/trim", "{\"point\":{\"x\":15,\"y\":0}}").Body, "{\"ok\":true}");
    // The piece from the crossing to x = 20 is gone.
    float right = 0;
    // Looks at all horizontal lines on y = 0 and takes the furthest right end, so it does not
    // matter which ids the remaining pieces carry. The crossing line ends at y = -5 and y = 5 and
    // is passed over.
    for (const TKV_Path* s : api.W.Doc.shapes())
        if (s->FShapeType == ShapeTypes::Line && s->FStartPt.Y == 0 && s->FEndPt.Y == 0)
            right = std::max({right, s->FStartPt.X, s->FEndPt.X});
    EXPECT_NEAR(right, 10.0f, 1e-3);
    (void)h;
}

TEST(McpGeometryRoutes, MirrorCopiesTheShapesAcrossALineAxisOnly) {
    Api api;
    // The axis is the line x = 0, so a mirrored point keeps its y and changes the sign of its x.
    const int axis = api.addLine(0, -10, 0, 10);
    const int s = api.addLine(2, 0, 5, 3);
    const int arc = Api::json(api.send("POST", "/shapes/arc",
                                       "{\"cx\":0,\"cy\":0,\"r\":5,\"startAngle\":0,\"endAngle\":1.5}"))
                        .value("id", -1);
    ASSERT_GE(arc, 0);
    // Sent with a valid shape to mirror, so that only the kind of the axis can be the reason for
    // the refusal.
    EXPECT_EQ(api.send("POST", "/mirror", "{\"axisId\":" + std::to_string(arc) + ",\"shapeIds\":[" + std::to_string(s) + "]}").Body,
              "{\"error\":\"axis must be a LINE\"}");
    // One unknown id refuses the whole request, even though the first id is valid.
    EXPECT_EQ(api.send("POST", "/mirror", "{\"axisId\":" + std::to_string(axis) + ",\"shapeIds\":[" + std::to_string(s) + ",77]}").Body,
              "{\"error\":\"shape not found\",\"id\":77}");
    const int before = api.W.Doc.count();
    const TJson r = Api::json(
        api.send("POST", "/mirror", "{\"axisId\":" + std::to_string(axis) + ",\"shapeIds\":[" + std::to_string(s) + "]}"));
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    ASSERT_EQ(r["createdIds"].size(), 1u);
    // The original stays in the drawing and the copy is added to it.
    EXPECT_EQ(api.W.Doc.count(), before + 1);
    const TKV_Path* copy = api.shape(r["createdIds"][0].get<int>());
    // (2, 0) goes to (-2, 0) and (5, 3) to (-5, 3).
    EXPECT_NEAR(copy->FStartPt.X, -2.0f, 1e-4);
    EXPECT_NEAR(copy->FEndPt.X, -5.0f, 1e-4);
    EXPECT_NEAR(copy->FEndPt.Y, 3.0f, 1e-4);
    EXPECT_EQ(api.W.Tags.back(), QStringLiteral("L41784"));
}

// ---- Stitching -----------------------------------------------------------------------------------

TEST(McpStitchRoutes, AlongPathFindsNoRouteBetweenEqualPointsAndLaysHolesAlongALine) {
    Api api;
    api.addLine(0, 0, 40, 0);
    // A start equal to the end gives a route of no length, which is reported as no route even
    // though the point lies on the line.
    EXPECT_EQ(api.send("POST", "/stitch/along_path",
                       "{\"startPoint\":{\"x\":0,\"y\":0},\"endPoint\":{\"x\":0,\"y\":0}}").Body,
              "{\"ok\":false,\"error\":\"no route found between startPoint and endPoint\"}");
    const TJson r = Api::json(api.send("POST", "/stitch/along_path",
                                       "{\"startPoint\":{\"x\":0,\"y\":0},\"endPoint\":{\"x\":40,\"y\":0},"
                                       "\"mode\":\"fixed\",\"pitchMm\":4}"));
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    const int n = r.value("holeCount", 0);
    // 40 mm at a pitch of 4 has 10 gaps and so 11 holes with both ends; the check leaves room for
    // one less.
    EXPECT_GE(n, 10);
    EXPECT_EQ(int(r["createdIds"].size()), n);
    // The count in the reply, the list of ids and the holes actually in the document must all
    // agree.
    EXPECT_EQ(countType(api.W.Doc, ShapeTypes::StitchHole), n);
    for (const auto& id : r["createdIds"]) EXPECT_EQ(api.shape(id.get<int>())->FShapeType, ShapeTypes::StitchHole);
}

TEST(McpStitchRoutes, LoopRoundACircleAndRefusalOnAnOpenLine) {
    Api api;
    // Lies far from the circle added later, so each request can only find the shape it is meant
    // for.
    const int line = api.addLine(100, 100, 140, 100);
    (void)line;
    // The point is on the line, so the shape is found and the refusal is about its being open.
    EXPECT_EQ(api.send("POST", "/stitch/loop", "{\"pointOnLoop\":{\"x\":120,\"y\":100}}").Body,
              "{\"ok\":false,\"error\":\"shape at pointOnLoop is not part of a closed loop\"}");
    api.send("POST", "/shapes/circle", "{\"cx\":0,\"cy\":0,\"r\":20}");
    const TJson r = Api::json(api.send("POST", "/stitch/loop", "{\"pointOnLoop\":{\"x\":20,\"y\":0},\"mode\":\"fixed\"}"));
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    // About 2 pi 20 / 4 holes.
    EXPECT_NEAR(r.value("holeCount", 0), 31, 2);
    EXPECT_EQ(int(r["createdIds"].size()), r.value("holeCount", 0));
    EXPECT_EQ(api.W.Tags.back(), QStringLiteral("L42027"));
}

TEST(McpStitchRoutes, ThreadTakesAStepOnlyWhenAHoleChanges) {
    Api api;
    const int hole = Api::json(api.send("POST", "/shapes/stitch_hole", "{\"cx\":1,\"cy\":1}")).value("id", -1);
    const int line = api.addLine(0, 0, 5, 0);
    // Not const, because it is taken again before the repeated request below.
    std::size_t tags = api.W.Tags.size();
    // The options are set, the drawing stays: no step.
    const TJson empty = Api::json(api.send("POST", "/thread", "{\"cycleMm\":5}"));
    // Without shapeIds no hole is touched, but the cycle length is stored in the window's options.
    EXPECT_EQ(empty.value("applied", -1), 0);
    EXPECT_EQ(api.W.Tags.size(), tags);
    EXPECT_FLOAT_EQ(api.W.options().FThreadCycleMm, 5.0f);
    // Names the hole and the line together, to show that the line is ignored without an error.
    const std::string coded = "{\"code\":\"T-9\",\"shapeIds\":[" + std::to_string(hole) + "," + std::to_string(line) + "]}";
    const TJson r = Api::json(api.send("POST", "/thread", coded));
    EXPECT_EQ(r.value("applied", -1), 1);
    EXPECT_EQ(api.shape(hole)->FThreadCode, QStringLiteral("T-9"));
    EXPECT_TRUE(api.shape(line)->FThreadCode.isEmpty());
    // Applying a code also switches the stitch pattern display on, so the change can be seen.
    EXPECT_TRUE(api.W.options().FShowStitchPattern);
    EXPECT_EQ(api.W.Tags.size(), tags + 1);
    EXPECT_EQ(api.W.Tags.back(), QStringLiteral("L41534"));
    // The same code again changes no hole: no second step.
    tags = api.W.Tags.size();
    // applied counts the holes the request covers, not those that changed, so it is 1 again while
    // no step is taken.
    EXPECT_EQ(Api::json(api.send("POST", "/thread", coded)).value("applied", -1), 1);
    EXPECT_EQ(api.W.Tags.size(), tags);
}

TEST(McpStitchRoutes, ThreadsListTheCatalogInItsOrderWithColoursAsHexText) {
    Api api;
    const TJson r = Api::json(api.send("GET", "/threads"));
    ASSERT_TRUE(r.value("ok", false));
    // The catalogue is read directly below, so it is initialised here and does not depend on the
    // route having done it.
    initThreadCatalog();
    ASSERT_EQ(int(r["series"].size()), getThreadSeriesCount());
    // Guards getThreadSeries(0) and the first series of the reply, and keeps the loops below from
    // passing on an empty list.
    ASSERT_GT(getThreadSeriesCount(), 0);
    const TThreadSeriesInfo first = getThreadSeries(0);
    const TJson& s = r["series"][0];
    EXPECT_EQ(s.value("key", ""), first.Key.toStdString());
    EXPECT_EQ(int(s["sizes"].size()), int(first.Sizes.size()));
    EXPECT_EQ(int(s["colors"].size()), int(first.Colors.size()));
    // regex_match must cover the whole text, so lower-case digits or two extra digits for alpha
    // would fail.
    const std::regex hex("#[0-9A-F]{6}");
    for (const auto& series : r["series"]) {
        const std::string twist = series.value("twist", "");
        EXPECT_TRUE(twist == "twZ" || twist == "twS" || twist == "twBraid") << twist;
        for (const auto& c : series["colors"]) {
            EXPECT_TRUE(std::regex_match(c.value("hex", ""), hex)) << c.dump();
            const std::string kind = c.value("kind", "");
            EXPECT_TRUE(kind == "solid" || kind == "gradient" || kind == "sequence") << kind;
        }
    }
    // The first colour's text, alpha dropped.
    if (!first.Colors.empty()) {
        // Room for the hash sign, six digits and the closing null.
        char want[8];
        // The mask keeps the low 24 bits, which hold the colour without its alpha byte.
        std::snprintf(want, sizeof want, "#%06X", unsigned(first.Colors[0].Color & 0xFFFFFFu));
        EXPECT_EQ(s["colors"][0].value("hex", ""), want);
    }
    // Searches the whole reply, so no member name or text anywhere in the catalogue listing may
    // contain these letters.
    EXPECT_EQ(r.dump().find("URL"), std::string::npos);
}

// ---- The pointer ---------------------------------------------------------------------------------

namespace {

// Records the replayed clicks; a click selects the shapes under it, as the select tool would.
class ClickWindow : public FakeWindow {
public:
    // In the order of arrival, with the point in screen pixels and not in drawing units.
    std::vector<std::pair<TPointF, Qt::KeyboardModifiers>> Clicks;
    void replayClick(TPointF aScreen, Qt::KeyboardModifiers aModifiers) override {
        Clicks.emplace_back(aScreen, aModifiers);
        // Shapes are stored in drawing coordinates, so the screen point is converted back first.
        // Nothing is deselected here, so a second click would add to the selection.
        for (TKV_Path* s : ::getShapesAtPoint(Doc, pickContext(), false, View.screenToReal(aScreen), true, false, false))
            s->SetSelected(true);
    }
};

} // namespace

TEST(McpPointerRoutes, HitTestOnAnEmptyDocumentPicksNothing) {
    Api api;
    // A scale other than 1 keeps the two coordinate systems apart in the reply: the probe (1, 2)
    // appears on the screen at (2, 4).
    api.W.View.FScale = {2, 2};
    const TKVMCPReply r = api.send("POST", "/hit_test", "{\"x\":1,\"y\":2}");
    // Even with nothing to hit every member is present, with empty lists and -1 for the missing
    // id. Drawing coordinates carry four decimals and screen coordinates two.
    EXPECT_EQ(r.Body,
              "{\"ok\":true,\"mode\":\"click\",\"scale\":2.0000,\"probe\":{\"x\":1.0000,\"y\":2.0000,"
              "\"screenX\":2.00,\"screenY\":4.00},\"dragDecision\":{\"selectedNear\":false,\"selectedNearId\":-1,"
              "\"onEndPoint\":false,\"stickyExists\":false},\"picked\":[],\"nearest\":[]}");
}

TEST(McpPointerRoutes, HitTestPicksWithTheModesRadiusAndSortsTheNearest) {
    // At scale 1 a probe 9 px off a line: inside the click's 11.89 and the
    // drag's 9.95 px, outside the multi-select's 7.52 px.
    const struct {
        // An unknown mode is not refused: it still picks at 9 px, and the reply repeats the text
        // exactly as it was sent.
        const char* mode;
        bool picked;
    } cases[] = {{"click", true}, {"DRAG", true}, {"multi", false}, {"anything", true}};
    for (const auto& c : cases) {
        Api api;
        // One pixel is one millimetre here, so the probe at y = 9 is 9 px from the line at y = 0.
        api.W.View.FScale = {1, 1};
        const int near = api.addLine(0, 0, 100, 0);
        const int far = api.addLine(0, 50, 100, 50);
        const TJson r = Api::json(
            api.send("POST", "/hit_test", std::string("{\"x\":50,\"y\":9,\"mode\":\"") + c.mode + "\"}"));
        EXPECT_EQ(r.value("mode", ""), c.mode);
        ASSERT_EQ(r["picked"].size(), c.picked ? 1u : 0u) << c.mode;
        if (c.picked) {
            EXPECT_EQ(r["picked"][0].value("id", -1), near);
        }
        ASSERT_EQ(r["nearest"].size(), 2u);
        EXPECT_EQ(r["nearest"][0].value("id", -1), near);
        EXPECT_EQ(r["nearest"][1].value("id", -1), far);
        EXPECT_DOUBLE_EQ(r["nearest"][0].value("distMm", 0.0), 9.0);
        EXPECT_DOUBLE_EQ(r["nearest"][1].value("distMm", 0.0), 41.0);
        // The two steps are those of the two addLine calls.
        EXPECT_EQ(api.W.Tags.size(), 2u) << "the probe changes nothing";
    }
}

TEST(McpPointerRoutes, HitTestReportsTheSelectToolsDragDecisionAndTheFiveNearest) {
    Api api;
    api.W.View.FScale = {1, 1};
    for (int i = 0; i < 7; ++i) api.addLine(0, float(i * 30), 100, float(i * 30));
    TKV_Path* first = api.W.Doc.items(0);
    // The drag decision concerns selected shapes, so without this line selectedNear would be
    // false.
    first->SetSelected(true);
    // The pixel offset is added to the point: at scale 1, (1, 1) and (2, -1) give (3, 0). That is
    // on the first line, 3 px from its end at (0, 0), hence onEndPoint.
    const TJson r = Api::json(api.send("POST", "/hit_test", "{\"x\":1,\"y\":1,\"dxPx\":2,\"dyPx\":-1}"));
    EXPECT_DOUBLE_EQ(r["probe"].value("x", 0.0), 3.0);
    EXPECT_DOUBLE_EQ(r["probe"].value("y", 0.0), 0.0);
    EXPECT_TRUE(r["dragDecision"].value("selectedNear", false));
    EXPECT_EQ(r["dragDecision"].value("selectedNearId", -1), first->FID);
    EXPECT_TRUE(r["dragDecision"].value("onEndPoint", false));
    EXPECT_EQ(r["nearest"].size(), 5u);
    double last = -1;
    for (const auto& e : r["nearest"]) {
        // Each distance may equal the one before but not fall below it; starting from -1 lets the
        // first be zero.
        EXPECT_GE(e.value("distMm", 0.0), last);
        last = e.value("distMm", 0.0);
    }
}

TEST(McpPointerRoutes, HitDistanceOfDotsAndHolesIsToTheirCentre) {
    Api api;
    const int hole = Api::json(api.send("POST", "/shapes/stitch_hole", "{\"cx\":10,\"cy\":0}")).value("id", -1);
    // From the centre (10, 0) to (13, 4) is a 3-4-5 triangle, so the distance is 5 and not the
    // shorter one to the edge of the hole.
    EXPECT_NEAR(mcpHitDistance(*api.shape(hole), {13, 4}), 5.0f, 1e-4);
    // Nothing has been drawn into this shape, so it has no outline to measure; the largest float
    // sorts it behind every shape that has one.
    TKV_Path empty(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, 1);
    EXPECT_EQ(mcpHitDistance(empty, {0, 0}), FLT_MAX);
}

TEST(McpPointerRoutes, ClickReplaysAtTheScreenPointWithOnlyTrueModifiersAndListsTheSelection) {
    ClickWindow w;
    // The dispatcher is built on this window directly, since the clicks must arrive at its
    // overridden replayClick.
    TKVMCPDispatcher d(w);
    // Screen = drawing * 2 + offset, so (5, 0) becomes (20, 20). The dyPx of 1 is added in pixels
    // after the scaling and gives y = 21; that is half a millimetre off the line, still close
    // enough to select it.
    w.View.FScale = {2, 2};
    w.View.FOffset = {10, 20};
    auto line = std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, 5);
    line->drawLinePath({0, 0}, {10, 0});
    line->FGroupID = 3;
    w.Doc.add(std::move(line), 0);
    const TKVMCPReply r =
        d.routeMcpRequest("POST", "/click", "{\"x\":5,\"y\":0,\"dyPx\":1,\"ctrl\":1,\"shift\":true,\"alt\":false}");
    // The selection is read after the click was replayed, so the line that the click selected is
    // already listed.
    EXPECT_EQ(r.Body,
              "{\"ok\":true,\"screenX\":20.00,\"screenY\":21.00,\"scale\":2.0000,\"selectedCount\":1,"
              "\"selected\":[{\"id\":5,\"type\":\"LINE\",\"groupId\":3}]}");
    ASSERT_EQ(w.Clicks.size(), 1u);
    EXPECT_EQ(w.Clicks[0].second, Qt::KeyboardModifiers(Qt::ShiftModifier));
    EXPECT_GE(w.Repaints, 1);
}

TEST(McpGeometryRoutes, ChamferOfALineWithItselfChangesNothing) {
    Api api;
    const int h = api.addLine(0, 0, 20, 0);
    const std::size_t tags = api.W.Tags.size();
    const TKVMCPReply r = api.send("POST", "/shapes/chamfer",
                                   "{\"lineId1\":" + std::to_string(h) + ",\"lineId2\":" + std::to_string(h) + "}");
    EXPECT_EQ(r.Status, 200);
    // The default is true, so a reply without an ok member fails here too.
    EXPECT_EQ(Api::json(r).value("ok", true), false) << r.Body;
    EXPECT_EQ(api.W.Doc.count(), 1);
    // The line must not be shortened on the way to the refusal.
    EXPECT_EQ(api.shape(h)->FEndPt, TPointF(20, 0));
    EXPECT_EQ(api.W.Tags.size(), tags);
}

TEST(McpGeometryRoutes, OffsetWithARepeatedIdOrAPaletteOutsideFailsBeforeAddingAnything) {
    // ID is replaced below by the real id of the line; the second text has none and is sent as it
    // stands.
    const char* extras[] = {",\"shapeIds\":[ID,ID]", ",\"paletteIdx\":999"};
    for (const char* extra : extras) {
        Api api;
        const int id = api.addLine(0, 0, 10, 0);
        std::string more = extra;
        // Replaces one ID after another until none is left. The search is case-sensitive, so
        // "shapeIds" and "paletteIdx" are not touched, and the digits put in cannot match again.
        for (std::size_t at; (at = more.find("ID")) != std::string::npos;) more.replace(at, 2, std::to_string(id));
        const std::size_t tags = api.W.Tags.size();
        const TKVMCPReply r =
            api.send("POST", "/shapes/offset", "{\"distanceMm\":2,\"directionPoint\":{\"x\":0,\"y\":5}" + more + "}");
        // Unlike the incomplete requests above, these answer with 400. The checks come before any
        // shape is added, so a request never ends half done.
        EXPECT_EQ(r.Status, 400) << extra << ' ' << r.Body;
        EXPECT_EQ(api.W.Doc.count(), 1) << extra;
        EXPECT_EQ(api.W.Tags.size(), tags) << extra;
    }
}

TEST(McpStitchRoutes, AlongPathRefusalsAndTheCornerModeOnAnLShapedRoute) {
    // The route runs 40 mm along the x axis and then 20 mm up. The first end point (40, 30) is 10
    // mm beyond its end. In the second, one hole has no gap, so there is no pitch to work out from
    // the length.
    const struct {
        const char* body;
        const char* reply;
    } refusals[] = {
        // The route search finds no vertex at an end point on no shape, so it finds no route.
        {"{\"startPoint\":{\"x\":0,\"y\":0},\"endPoint\":{\"x\":40,\"y\":30}}",
         "{\"ok\":false,\"error\":\"no route found between startPoint and endPoint\"}"},
        {"{\"startPoint\":{\"x\":0,\"y\":0},\"endPoint\":{\"x\":40,\"y\":0},\"mode\":\"count\",\"holeCount\":1}",
         "{\"ok\":false,\"error\":\"cannot compute pitch: no route or holeCount <= 1\"}"},
    };
    for (const auto& c : refusals) {
        Api api;
        api.addLine(0, 0, 40, 0);
        api.addLine(40, 0, 40, 20);
        const TKVMCPReply r = api.send("POST", "/stitch/along_path", c.body);
        EXPECT_EQ(r.Body, c.reply) << c.body;
        // A refusal must not leave holes from a started layout behind.
        EXPECT_EQ(countType(api.W.Doc, ShapeTypes::StitchHole), 0);
    }

    Api api;
    api.addLine(0, 0, 40, 0);
    api.addLine(40, 0, 40, 20);
    // Both legs are multiples of the pitch, 10 gaps and 5 gaps, so holes can sit at the start, the
    // corner and the end without stretching the spacing.
    const TJson r = Api::json(api.send("POST", "/stitch/along_path",
                                       "{\"startPoint\":{\"x\":0,\"y\":0},\"endPoint\":{\"x\":40,\"y\":20},"
                                       "\"cornerMode\":0,\"pitchMm\":4}"));
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    EXPECT_EQ(r.value("cornerMode", -1), 0);
    const int n = r.value("holeCount", 0);
    ASSERT_GT(n, 0);
    ASSERT_EQ(int(r["createdIds"].size()), n);
    // Collected over all holes, so the order in which they were created does not matter.
    bool corner = false, start = false, end = false;
    for (const auto& id : r["createdIds"]) {
        TKV_Path* h = api.shape(id.get<int>());
        ASSERT_EQ(h->FShapeType, ShapeTypes::StitchHole);
        const TPointF c = h->GetCenter();
        // A hole counts as being on the corner (40, 0) within 0.01 mm, which leaves room for float
        // rounding.
        corner |= std::hypot(c.X - 40, c.Y) < 0.01f;
        start |= std::hypot(c.X, c.Y) < 0.01f;
        end |= std::hypot(c.X - 40, c.Y - 20) < 0.01f;
    }
    EXPECT_TRUE(corner && start && end);
    EXPECT_EQ(api.W.Tags.back(), QStringLiteral("L43377"));
}

// The pitch the routes report is the one laid: the created holes' mean
// spacing, along the route (open) or round the loop (closed), to the three
// decimals the reply carries.
TEST(McpStitchRoutes, TheReportedPitchIsTheMeanSpacingOfTheHolesLaid) {
    // Adds the straight distances between neighbours in the order of createdIds, so the routes
    // must list the holes in laying order. An open row of n holes has n - 1 gaps and needs at
    // least two holes; a closed one has n, with the gap from the last hole back to the first.
    const auto meanSpacing = [](Api& api, const TJson& ids, bool closed) {
        std::vector<TPointF> c;
        for (const auto& id : ids) c.push_back(api.shape(id.get<int>())->GetCenter());
        double sum = 0.0;
        for (std::size_t i = 1; i < c.size(); ++i) sum += calcDistance(c[i - 1], c[i]);
        if (closed) sum += calcDistance(c.back(), c.front());
        return sum / double(closed ? c.size() : c.size() - 1);
    };
    // The route is 60 mm long and neither pitch divides it evenly: 60 / 3.85 is about 15.6 and 60
    // / 3.38 about 17.8. These are the cases where the pitch asked for and the one laid can
    // differ.
    const char* const bodies[] = {
        "{\"startPoint\":{\"x\":0,\"y\":0},\"endPoint\":{\"x\":40,\"y\":20},\"pitchMm\":3.85}",
        "{\"startPoint\":{\"x\":0,\"y\":0},\"endPoint\":{\"x\":40,\"y\":20},\"pitchMm\":3.85,\"cornerMode\":0}",
        "{\"startPoint\":{\"x\":0,\"y\":0},\"endPoint\":{\"x\":40,\"y\":20},\"pitchMm\":3.38,\"cornerMode\":1}"};
    for (const char* body : bodies) {
        Api api;
        api.addLine(0, 0, 40, 0);
        api.addLine(40, 0, 40, 20);
        const TJson r = Api::json(api.send("POST", "/stitch/along_path", body));
        ASSERT_TRUE(r.value("ok", false)) << r.dump();
        // Also keeps the division in meanSpacing away from zero.
        ASSERT_GE(r["createdIds"].size(), 5u) << body;
        // Rounding to three decimals can be off by 0.0005; the rest is room for float error.
        EXPECT_NEAR(r.value("actualPitchMm", 0.0), meanSpacing(api, r["createdIds"], false), 0.0006) << body;
    }
    Api api;
    api.send("POST", "/shapes/circle", "{\"cx\":0,\"cy\":0,\"r\":20}");
    const TJson r = Api::json(api.send("POST", "/stitch/loop", "{\"pointOnLoop\":{\"x\":20,\"y\":0},\"pitchMm\":3.85}"));
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    // The reported pitch is the straight distance between holes. On this circle a spacing of about
    // 3.8 mm measured along the arc would be about 0.006 longer, ten times the tolerance.
    EXPECT_NEAR(r.value("actualPitchMm", 0.0), meanSpacing(api, r["createdIds"], true), 0.0006);
}

TEST(McpGeometryRoutes, OffsetOfAnArcGrowsTowardAPointBeyondItAndShrinksOtherwise) {
    // The arc lies in the quarter where x and y are positive. (10, 10) is beyond it and gives 5 +
    // 2 = 7, while (1, 1) is inside and gives 3. (-10, -10) is also further than 5 from the
    // centre, but on the side away from the arc, so it shrinks as well.
    const struct {
        float px, py;
        float radius;
    } cases[] = {{10, 10, 7}, {1, 1, 3}, {-10, -10, 3}};
    for (const auto& c : cases) {
        Api api;
        // A quarter of radius 5 from (5, 0) to (0, 5).
        const int id = Api::json(api.send("POST", "/shapes/arc",
                                          "{\"cx\":0,\"cy\":0,\"r\":5,\"startAngle\":0,\"endAngle\":1.5707963}"))
                           .value("id", -1);
        const TJson r = Api::json(api.send("POST", "/shapes/offset",
                                           "{\"distanceMm\":2,\"directionPoint\":{\"x\":" + std::to_string(c.px) +
                                               ",\"y\":" + std::to_string(c.py) + "},\"shapeIds\":[" +
                                               std::to_string(id) + "]}"));
        ASSERT_EQ(r["createdIds"].size(), 1u) << r.dump();
        const TKV_Path* made = api.shape(r["createdIds"][0].get<int>());
        EXPECT_EQ(made->FShapeType, ShapeTypes::Arc);
        // The radius, not the diameter as for a circle.
        EXPECT_NEAR(made->FWidth, c.radius, 1e-3) << c.px << ',' << c.py;
        // The copy keeps the centre and the angles: it still starts on the x axis and ends on the
        // y axis, each at the new radius.
        EXPECT_NEAR(made->FStartPt.X, c.radius, 1e-3);
        EXPECT_NEAR(made->FEndPt.Y, c.radius, 1e-3);
    }
}

// ---- Offsets keep their margin over HTTP ---------------------------------------------------------------

namespace {

std::string pointJson(double x, double y) {
    std::ostringstream o;
    // Nine significant digits bring any float back unchanged. The default of six would turn
    // 198.656854 into 198.657 and move a control point before the margin is measured.
    o.precision(9);
    o << "{\"x\":" << x << ",\"y\":" << y << "}";
    return o.str();
}

// Takes the start, the two control points and the end, and draws through the route, so the window
// records it as a client's request. Gives -1 when the reply has no id.
int addBezier(Api& api, offset_margins::Pt a, offset_margins::Pt b, offset_margins::Pt c, offset_margins::Pt d) {
    const std::string body = "{\"points\":[" + pointJson(a.x, a.y) + "," + pointJson(b.x, b.y) + "," + pointJson(c.x, c.y) +
                             "," + pointJson(d.x, d.y) + "]}";
    return Api::json(api.send("POST", "/shapes/bezier", body)).value("id", -1);
}

// A shape the routes cannot draw (an ellipse, an arc of one) put into the drawing as a file would bring it.
int addShape(Api& api, std::unique_ptr<TKV_Path> s) {
    // The id is set and copied before the move, because s is empty afterwards.
    s->FID = api.W.Doc.getNextID();
    const int id = s->FID;
    api.W.Doc.add(std::move(s), api.W.Active);
    return id;
}

// The pointers belong to the window's document, so they may be used only while the Api lives and
// its shapes stay in place.
std::vector<const TKV_Path*> made(Api& api, const TJson& reply) {
    std::vector<const TKV_Path*> v;
    for (const auto& id : reply["createdIds"]) v.push_back(api.shape(id.get<int>()));
    return v;
}

} // namespace

TEST(McpGeometryRoutes, OffsetOfAnEllipseOrAnEllipticArcKeepsItsMarginEverywhere) {
    using offset_margins::checkOffset;
    struct Case {
        const char* what;
        bool whole;         // an ellipse, else an arc of it
        offset_margins::Pt direction;
        // For the whole ellipse 1 is outside and -1 inside. The arc runs the other way round, so
        // there -1 is beyond it and 1 inside.
        double side;        // along the right-hand normal of its travel
    };
    // The glasses case 160 x 60, and an arc of it turning the other way.
    const Case cases[] = {
        {"ellipse, 4 mm inside", true, {0, 0}, -1},
        {"ellipse, 4 mm outside", true, {0, 100}, 1},
        {"elliptic arc, 4 mm beyond", false, {0, -100}, -1},
        {"elliptic arc, 4 mm inside", false, {0, -1}, 1},
    };
    for (const Case& c : cases) {
        Api api;
        auto s = offset_margins::newShape();
        // The ellipse is given by its full width and height, 160 and 60, and the arc of the same
        // ellipse by its half axes, 80 and 30.
        if (c.whole) s->drawEllipsePath({0, 0}, 160, 60);
        else s = offset_margins::ellipseArc({0, 0}, 80, 30, -0.5, -2.0);
        // The original is moved into the document below, so the margin is measured against this
        // separate copy.
        const std::unique_ptr<TKV_Path> copy = s->createCopy();
        const int id = addShape(api, std::move(s));
        // Read after the shape was put in, so the difference at the end belongs to the offset
        // alone.
        const std::size_t steps = api.W.Tags.size();
        const TJson r = Api::json(api.send("POST", "/shapes/offset",
                                           "{\"distanceMm\":4,\"directionPoint\":" + pointJson(c.direction.x, c.direction.y) +
                                               ",\"shapeIds\":[" + std::to_string(id) + "]}"));
        ASSERT_TRUE(r.value("ok", false)) << c.what << " " << r.dump();
        // A curve at a constant distance from an ellipse has no exact ellipse form, so it is built
        // from several Bezier pieces.
        ASSERT_GE(r["createdIds"].size(), 4u) << c.what << ": the offset of an ellipse is no ellipse";
        for (const TKV_Path* m : made(api, r)) EXPECT_EQ(m->FShapeType, ShapeTypes::Bezier) << c.what;
        // checkOffset returns a text describing what is wrong, and an empty text when the margin
        // holds everywhere.
        const std::string failure = checkOffset({{copy.get()}, c.side, 4.0, c.whole, false, c.what}, made(api, r));
        EXPECT_TRUE(failure.empty()) << failure;
        // However many pieces were created, a single undo must remove them all.
        EXPECT_EQ(api.W.Tags.size(), steps + 1) << c.what << ": one undo step";
    }
}

TEST(McpGeometryRoutes, SmartOffsetOfThePenRollAndThePouchKeepsTheMarginAsOneOutline) {
    using offset_margins::Pt;
    struct Case {
        const char* what;
        bool penRoll;
        Pt direction;
        // The sign follows the direction of travel: both outlines are drawn so that 1 means
        // outside and -1 inside.
        double distance, side;
    };
    const Case cases[] = {
        {"pen roll, 4 mm inside", true, {100, 60}, 4, -1},
        {"pen roll, 4 mm outside", true, {100, 300}, 4, 1},
        {"pouch flap, 4 mm outside", false, {60, 200}, 4, 1},
        {"pouch flap, 1 mm outside", false, {60, 200}, 1, 1},
        {"pouch, 4 mm inside", false, {60, 0}, 4, -1},
    };
    for (const Case& c : cases) {
        Api api;
        std::vector<int> ids;
        if (c.penRoll) {
            // 200 x 120 with quarter circles of radius 3 drawn as Bezier curves at the corners.
            constexpr double W = 200, H = 120, R = 3, k = 0.5522847498 * R;
            // The pieces are added in order of travel, each starting where the one before ended,
            // and the last one closes at (3, 0).
            ids.push_back(api.addLine(R, 0, W - R, 0));
            // k is about 1.657, the handle length with which a Bezier curve follows a quarter
            // circle of radius 3. This corner runs from (197, 0) to (200, 3) with handles at
            // (198.657, 0) and (200, 1.343).
            ids.push_back(addBezier(api, {W - R, 0}, {W - R + k, 0}, {W, R - k}, {W, R}));
            ids.push_back(api.addLine(W, R, W, H - R));
            ids.push_back(addBezier(api, {W, H - R}, {W, H - R + k}, {W - R + k, H}, {W - R, H}));
            ids.push_back(api.addLine(W - R, H, R, H));
            ids.push_back(addBezier(api, {R, H}, {R - k, H}, {0, H - R + k}, {0, H - R}));
            ids.push_back(api.addLine(0, H - R, 0, R));
            ids.push_back(addBezier(api, {0, R}, {0, R - k}, {R - k, 0}, {R, 0}));
        } else {
            // The flap is a single curve whose top is at y = (30 + 3 * 75 + 3 * 75 + 30) / 8 =
            // 63.75. The direction point (60, 200) is therefore outside and (60, 0) inside.
            ids.push_back(addBezier(api, {120, 30}, {110, 75}, {10, 75}, {0, 30}));
            ids.push_back(api.addLine(0, 30, 0, -40));
            ids.push_back(api.addLine(0, -40, 120, -40));
            ids.push_back(api.addLine(120, -40, 120, 30));
        }
        // Owns the copies, which are taken before the request so that they show the outline as it
        // was drawn.
        std::vector<std::unique_ptr<TKV_Path>> source;
        std::vector<const TKV_Path*> sourceRaw;
        std::string list;
        for (int id : ids) {
            source.push_back(api.shape(id)->createCopy());
            // The address stays valid when the vector grows, because only the unique_ptr moves and
            // not the shape it owns.
            sourceRaw.push_back(source.back().get());
            // Puts a comma before every id but the first, as JSON allows none at the end.
            list += (list.empty() ? "" : ",") + std::to_string(id);
        }
        std::ostringstream body;
        // The ids are sent in order of travel together with closed set to true, so the last piece
        // is joined to the first and that corner keeps the margin too.
        body << "{\"shapeIds\":[" << list << "],\"directionPoint\":" << pointJson(c.direction.x, c.direction.y)
             << ",\"distanceMm\":" << c.distance << ",\"closed\":true}";
        const TJson r = Api::json(api.send("POST", "/shapes/offset/smart", body.str()));
        ASSERT_TRUE(r.value("ok", false)) << c.what << " " << r.dump();
        // The whole chain is measured as one closed outline, so a gap or an overlap where two
        // offset pieces meet counts as a failure as well.
        const std::string failure =
            offset_margins::checkOffset({sourceRaw, c.side, c.distance, true, true, c.what}, made(api, r));
        EXPECT_TRUE(failure.empty()) << failure;
    }
}
