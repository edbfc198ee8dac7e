// The routes that create, change and delete shapes, through the dispatcher
// and a stand-in window: the shapes they build, their styles and layers, the
// intersection records, one snapshot with the route's tag, the error texts,
// and that refused requests change nothing.
#include "McpFixtures.h"

#include "editing/uSelection.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mcptest;

namespace {

// Writes the JSON body the line routes read. The text of extra goes in just before the closing
// brace, so it must bring its own leading comma: lineBody(0, 0, 10, 5, ",\"paletteIdx\":3") ends
// in "y2":5.000000,"paletteIdx":3}. std::to_string gives six decimals, so coordinates finer than a
// millionth are rounded away here.
std::string lineBody(float x1, float y1, float x2, float y2, const std::string& extra = {}) {
    return "{\"x1\":" + std::to_string(x1) + ",\"y1\":" + std::to_string(y1) + ",\"x2\":" + std::to_string(x2) +
           ",\"y2\":" + std::to_string(y2) + extra + "}";
}

} // namespace

// Follows one line from the POST that builds it to the GET that describes it. The stored shape is
// compared with palette entry 0, the current one as no paletteIdx is sent, and the history must
// have grown by one tagged snapshot and one repaint.
TEST(McpShapes, ALineIsCreatedStyledTaggedAndDescribedInTheFixedMemberOrder) {
    Api api;
    const TKVMCPReply r = api.send("POST", "/shapes/line", lineBody(0, 0, 100, 0));
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "{\"ok\":true,\"id\":1}");
    ASSERT_EQ(api.W.Doc.count(), 1);
    const TKV_Path& s = *api.W.Doc.items(0);
    const TDrawPallet& entry = *api.W.Palette[0];
    EXPECT_EQ(s.FShapeType, ShapeTypes::Line);
    EXPECT_EQ(s.FPalletIndex, 0);
    EXPECT_EQ(s.FColor, entry.getColor());
    EXPECT_EQ(s.FThickness, entry.FThickness);
    EXPECT_EQ(api.W.Tags, std::vector<QString>{QStringLiteral("L40858")});
    EXPECT_EQ(api.W.Repaints, 1);
    // The depth is one more than the number of tags: the history also counts a state for which no
    // tag was recorded.
    EXPECT_EQ(api.W.undoDepth(), 2);

    const TKVMCPReply g = api.send("GET", "/shapes/1");
    EXPECT_EQ(g.Status, 200);
    // The whole text is compared, not the parsed value, so the order of the members and the way
    // whole floats are written (100.0, not 100) are fixed too. The stored palette index 0 appears
    // as 1, and a level line still has a box, with height 0.
    EXPECT_EQ(g.Body,
              "{\"id\":1,\"shapeType\":\"LINE\",\"paletteIdx\":1,\"layerId\":0,\"selected\":false,"
              "\"startPt\":{\"x\":0.0,\"y\":0.0},\"endPt\":{\"x\":100.0,\"y\":0.0},\"center\":{\"x\":50.0,\"y\":0.0},"
              "\"bbox\":{\"x\":0.0,\"y\":0.0,\"width\":100.0,\"height\":0.0},\"rotation\":0.0,\"isFreeAngle\":false,"
              "\"length\":100.0,\"prevStitchID\":-1,\"nextStitchID\":-1,\"bezierCp1\":null,\"bezierCp2\":null,"
              "\"data\":[{\"kind\":\"M\",\"x\":0.0,\"y\":0.0},{\"kind\":\"L\",\"x\":100.0,\"y\":0.0}]}");
    EXPECT_EQ(api.W.Tags.size(), 1u) << "queries take no snapshot";
}

TEST(McpShapes, PaletteIndexIsOneBasedAndOutOfRangeValuesTakeTheCurrentEntry) {
    // expectedIndex is zero-based, as stored in the shape, while extra carries the one-based
    // number of the request: 3 becomes 2 and 40, the last entry, becomes 39. A number must be
    // whole but need not be written as an integer, so 3.0 counts as 3 while 2.5 falls back, as
    // does the string "3".
    const struct {
        const char* extra;
        int expectedIndex;
    } cases[] = {
        {"", 4},
        {",\"paletteIdx\":3", 2},
        {",\"paletteIdx\":1", 0},
        {",\"paletteIdx\":40", 39},
        {",\"paletteIdx\":0", 4},
        {",\"paletteIdx\":41", 4},
        {",\"paletteIdx\":-2", 4},
        {",\"paletteIdx\":2.5", 4},
        {",\"paletteIdx\":\"3\"", 4},
        {",\"paletteIdx\":3.0", 2},
    };
    for (const auto& c : cases) {
        Api api;
        // The current entry is 4 because no valid case in the table leads to index 4. A result of
        // 4 can therefore only come from the fallback.
        api.W.Current = 4;
        const int id = api.addLine(0, 0, 10, 0);
        const TKVMCPReply r = api.send("POST", "/shapes/line", lineBody(0, 0, 10, 5, c.extra));
        // A reply without an id yields -1, which the next line catches as a shape that does not
        // exist, before anything is read through the pointer.
        const int id2 = Api::json(r).value("id", -1);
        ASSERT_NE(api.shape(id2), nullptr) << c.extra;
        EXPECT_EQ(api.shape(id2)->FPalletIndex, c.expectedIndex) << c.extra;
        EXPECT_EQ(api.shape(id2)->FColor, api.W.Palette[std::size_t(c.expectedIndex)]->getColor()) << c.extra;
        // The first line was made without a paletteIdx and must keep the current entry, whatever
        // the second request asked for.
        EXPECT_EQ(api.shape(id)->FPalletIndex, 4);
    }
}

// Runs through four kinds of layerId: absent, a known layer, an unknown number and a string. The
// active layer is moved off layer 0 first, otherwise the default and an explicit 0 would give the
// same result.
TEST(McpShapes, LayerIdDefaultsToTheActiveLayerAndMustNameALayer) {
    Api api;
    const int layer = api.W.Doc.addLayer(-1, QString(), true);
    api.W.Active = layer;
    const int a = api.addLine(0, 0, 10, 0);
    EXPECT_EQ(api.shape(a)->FLayerID, layer);
    // Zero is a real layer id here and must not be taken for a missing member: the shape goes to
    // layer 0 although another layer is active.
    const TKVMCPReply r0 = api.send("POST", "/shapes/line", lineBody(0, 0, 10, 0, ",\"layerId\":0"));
    EXPECT_EQ(api.shape(Api::json(r0).value("id", -1))->FLayerID, 0);
    // An unknown layer is answered with status 200 and an error text, not with a 4xx status.
    // Clients have to look at the body.
    const TKVMCPReply bad = api.send("POST", "/shapes/circle", "{\"cx\":0,\"cy\":0,\"r\":3,\"layerId\":7}");
    EXPECT_EQ(bad.Status, 200);
    EXPECT_EQ(bad.Body, "{\"error\":\"layer not found\",\"layerId\":7}");
    EXPECT_EQ(api.W.Doc.count(), 2) << "nothing created on an unknown layer";
    // The same 7 that was refused as a number is harmless as a string: it is passed over and the
    // shape lands on the active layer.
    const TKVMCPReply text = api.send("POST", "/shapes/line", lineBody(0, 0, 10, 0, ",\"layerId\":\"7\""));
    EXPECT_EQ(api.shape(Api::json(text).value("id", -1))->FLayerID, layer) << "a layerId that is no number is ignored";
}

// Sends one request for each kind of curve and checks the geometry stored for it, then the tags of
// all four shapes in the order they were made. Malformed Bezier bodies come last, after the tags
// have been compared.
TEST(McpShapes, CirclesArcsAndBezierCurvesAreBuiltAsTheToolsBuildThem) {
    Api api;
    // A circle is stored as an ellipse whose width and height are the diameter, so r = 5 gives 10
    // by 10.
    const int c = Api::json(api.send("POST", "/shapes/circle", "{\"cx\":10,\"cy\":20,\"r\":5}")).value("id", -1);
    ASSERT_NE(api.shape(c), nullptr);
    EXPECT_EQ(api.shape(c)->FShapeType, ShapeTypes::Ellipse);
    EXPECT_FLOAT_EQ(api.shape(c)->FWidth, 10.0f);
    EXPECT_FLOAT_EQ(api.shape(c)->FHeight, 10.0f);
    // The flattened circle's length is close to 2 pi r (flattening shortens it a little).
    EXPECT_NEAR(api.shape(c)->calcTotalLength(), 2.0 * M_PI * 5.0, 0.05);

    // A radius of zero is accepted and gives a shape of width 0; it is not treated as a missing or
    // invalid member.
    const int zero = Api::json(api.send("POST", "/shapes/circle", "{\"cx\":1,\"cy\":1,\"r\":0}")).value("id", -1);
    ASSERT_NE(api.shape(zero), nullptr);
    EXPECT_EQ(api.shape(zero)->FWidth, 0.0f);

    // Angles in radians: 0 to pi is the half circle from (cx + r, cy) to about (cx - r, cy).
    const int a = Api::json(api.send("POST", "/shapes/arc",
                                     "{\"cx\":0,\"cy\":0,\"r\":10,\"startAngle\":0,\"endAngle\":3.14159}"))
                      .value("id", -1);
    ASSERT_NE(api.shape(a), nullptr);
    // The request speaks radians but the sweep is stored in degrees: 3.14159 becomes about
    // 179.99985, inside the tolerance of 0.001 around 180. The end point is off the axis by about
    // 10 * sin(3.14159) = 0.00003 for the same reason.
    const TKV_Path& arc = *api.shape(a);
    EXPECT_EQ(arc.FShapeType, ShapeTypes::Arc);
    EXPECT_NEAR(arc.FStartPt.X, 10.0f, 1e-4);
    EXPECT_NEAR(arc.FStartPt.Y, 0.0f, 1e-4);
    EXPECT_NEAR(arc.FEndPt.X, -10.0f, 1e-4);
    EXPECT_NEAR(arc.FEndPt.Y, 0.0f, 1e-3);
    EXPECT_NEAR(arc.FSweepAngle, 180.0f, 0.001f);
    EXPECT_NEAR(arc.calcTotalLength(), M_PI * 10.0, 0.05);

    // The four points are start, first control point, second control point and end, in that order.
    // The checks below read (0, 10) back as the first control point and (10, 0) as the end.
    const int b = Api::json(api.send("POST", "/shapes/bezier",
                                     "{\"points\":[{\"x\":0,\"y\":0},{\"x\":0,\"y\":10},{\"x\":10,\"y\":10},"
                                     "{\"x\":10,\"y\":0}]}"))
                      .value("id", -1);
    ASSERT_NE(api.shape(b), nullptr);
    EXPECT_EQ(api.shape(b)->FShapeType, ShapeTypes::Bezier);
    EXPECT_EQ(api.shape(b)->FBezierCp1, TPointF(0, 10));
    EXPECT_EQ(api.shape(b)->FEndPt, TPointF(10, 0));
    const TJson desc = Api::json(api.send("GET", "/shapes/" + std::to_string(b)));
    EXPECT_EQ(desc["bezierCp2"], (TJson{{"x", 10.0}, {"y", 10.0}}));

    // Both circles share a tag, the one of radius zero included, while arc and Bezier each have
    // their own. The GET between them adds nothing.
    EXPECT_EQ(api.W.Tags, (std::vector<QString>{QStringLiteral("L40896"), QStringLiteral("L40896"),
                                                QStringLiteral("L40948"), QStringLiteral("L41000")}));

    // The string "abcd" has four characters, so a check of the length alone would let it through;
    // it must be refused because it is no array. An absent, an empty and a short list get the same
    // text.
    for (const char* body : {"{}", "{\"points\":[]}", "{\"points\":[{\"x\":0,\"y\":0}]}", "{\"points\":\"abcd\"}"}) {
        const TKVMCPReply r = api.send("POST", "/shapes/bezier", body);
        EXPECT_EQ(r.Status, 200) << body;
        EXPECT_EQ(r.Body, "{\"error\":\"points must have exactly 4 elements [P0,C1,C2,P1]\"}") << body;
    }
}

// Start and end coincide, and the shape is still created and described. The fallback of -1.0 makes
// a reply that lacks "length" fail instead of passing as zero.
TEST(McpShapes, ALineOfLengthZeroIsCreated) {
    Api api;
    const int id = api.addLine(5, 5, 5, 5);
    ASSERT_NE(api.shape(id), nullptr);
    EXPECT_EQ(Api::json(api.send("GET", "/shapes/" + std::to_string(id))).value("length", -1.0), 0.0);
}

TEST(McpShapes, CoordinatesAndSizesBeyondTheDrawingsLimitsAreRefused) {
    // Far out, a circle's outline alone would take hundreds of thousands of
    // points. At the limit itself the shape is drawn; beyond it nothing is.
    const struct {
        const char* path;
        const char* atLimit;
        const char* beyond;
        const char* message;
    } cases[] = {
        {"/shapes/line", R"({"x1":-10000,"y1":0,"x2":10000,"y2":10000})", R"({"x1":-1e12,"y1":0,"x2":10,"y2":0})",
         "member \"x1\" lies beyond the drawing's limits of 10000 mm either way"},
        {"/shapes/circle", R"({"cx":0,"cy":0,"r":10000})", R"({"cx":0,"cy":0,"r":1e8})",
         "member \"r\" lies beyond the drawing's limits of 10000 mm either way"},
        {"/shapes/circle", R"({"cx":0,"cy":-10000,"r":1})", R"({"cx":0,"cy":-10000.01,"r":1})",
         "member \"cy\" lies beyond the drawing's limits of 10000 mm either way"},
        {"/shapes/arc", R"({"cx":10000,"cy":0,"r":10000,"startAngle":0,"endAngle":1})",
         R"({"cx":0,"cy":0,"r":3.4e38,"startAngle":0,"endAngle":1})",
         "member \"r\" lies beyond the drawing's limits of 10000 mm either way"},
        {"/shapes/bezier", R"({"points":[{"x":0,"y":0},{"x":10000,"y":0},{"x":0,"y":10000},{"x":5,"y":5}]})",
         R"({"points":[{"x":0,"y":0},{"x":1,"y":1},{"x":2,"y":2e5},{"x":3,"y":3}]})",
         "element 2 of \"points\".y lies beyond the drawing's limits of 10000 mm either way"},
        {"/shapes/stitch_hole", R"({"cx":9999,"cy":-9999})", R"({"cx":20000,"cy":0})",
         "member \"cx\" lies beyond the drawing's limits of 10000 mm either way"},
    };
    for (const auto& c : cases) {
        Api api;
        // The refused body goes first, into an empty drawing. The count of 1 after the allowed
        // body then shows that exactly that one shape was made.
        const TKVMCPReply beyond = api.send("POST", c.path, c.beyond);
        EXPECT_EQ(beyond.Status, 400) << c.beyond;
        EXPECT_EQ(Api::json(beyond).value("error", ""), c.message) << c.beyond;
        EXPECT_TRUE(api.W.Doc.isEmpty()) << c.beyond;
        EXPECT_TRUE(api.W.Tags.empty()) << c.beyond;
        const TKVMCPReply at = api.send("POST", c.path, c.atLimit);
        EXPECT_EQ(at.Status, 200) << c.atLimit << ": " << at.Body;
        EXPECT_EQ(api.W.Doc.count(), 1) << c.atLimit;
    }
    // Changing a shape is held to the same limits, and a refusal leaves it as it was.
    Api api;
    // A first shape gets id 1, which the PUT requests below rely on.
    ASSERT_EQ(api.send("POST", "/shapes/circle", R"({"cx":0,"cy":0,"r":5})").Status, 200);
    const std::string before = api.send("GET", "/shapes/1").Body;
    // The limit holds in both directions: "ry":-2e4 is refused for its size although it is
    // negative. The other two bodies break it through the radius and through the centre.
    for (const char* body : {R"({"cx":0,"cy":0,"r":5e4})", R"({"cx":0,"cy":0,"rx":5,"ry":-2e4})",
                             R"({"cx":1e6,"cy":0,"r":5})"}) {
        EXPECT_EQ(api.send("PUT", "/shapes/1", body).Status, 400) << body;
        EXPECT_EQ(api.send("GET", "/shapes/1").Body, before) << body;
    }
    // Only the POST left a snapshot; the three refused updates added none.
    EXPECT_EQ(api.W.Tags.size(), 1u);
}

// The two diagonals of a 10 by 10 square meet at (5, 5), so creating the second line must add
// exactly one record.
TEST(McpShapes, NewShapesBringTheirIntersections) {
    Api api;
    const int a = api.addLine(0, 0, 10, 10);
    const int b = api.addLine(0, 10, 10, 0);
    ASSERT_EQ(api.W.List.count(), 1);
    const TJson j = Api::json(api.send("GET", "/intersections"));
    EXPECT_EQ(j["count"], 1);
    EXPECT_EQ(j["intersections"][0]["point"], (TJson{{"x", 5.0}, {"y", 5.0}}));
    const int p1 = j["intersections"][0]["path1Id"];
    const int p2 = j["intersections"][0]["path2Id"];
    // Which of the two lines is called path1 is left open. Ordering both pairs before comparing
    // them accepts either way round.
    EXPECT_EQ(std::minmax(p1, p2), std::minmax(a, b));
}

// stitchType is matched without regard to case and becomes one letter. "FLAT" is L, since F stands
// for "french", and both an absent and an unknown kind end up as D.
TEST(McpShapes, StitchHolesTakeTheWindowsStyleAndTheSelectedIron) {
    const struct {
        const char* stitchType;
        const char* letter;
    } cases[] = {{nullptr, "D"}, {"diamond", "D"}, {"french", "F"}, {"FLAT", "L"},
                 {"Round", "R"}, {"something", "D"}};
    for (const auto& c : cases) {
        Api api;
        std::string body = "{\"cx\":20,\"cy\":30,\"angle\":90";
        if (c.stitchType) body += std::string(",\"stitchType\":\"") + c.stitchType + "\"";
        body += "}";
        // This line runs straight through the hole's centre at (20, 30). Without it, the empty
        // intersection list checked below would prove nothing.
        const int other = api.addLine(0, 30, 40, 30);
        const TKVMCPReply r = api.send("POST", "/shapes/stitch_hole", body);
        EXPECT_EQ(r.Status, 200) << r.Body;
        TKV_Path* h = api.shape(Api::json(r).value("id", -1));
        ASSERT_NE(h, nullptr) << body;
        EXPECT_EQ(h->FShapeType, ShapeTypes::StitchHole);
        EXPECT_EQ(h->FStitchType, QString::fromLatin1(c.letter)) << body;
        EXPECT_EQ(h->FPalletIndex, kPalletStitchingHole);
        EXPECT_EQ(h->FColor, 0xFFFF8800u);
        // The hole refers to the window's own iron: it is the pointer that is compared, not the
        // iron's values.
        EXPECT_EQ(h->FPrickingIron, api.W.Iron);
        EXPECT_EQ(h->FCenter, TPointF(20, 30));
        EXPECT_EQ(h->FStartPt, TPointF(20, 30)) << "a hole's position is its start point";
        EXPECT_FLOAT_EQ(h->FRotation, 90.0f);
        // The size comes from the selected iron whatever the kind asked for.
        EXPECT_FLOAT_EQ(h->FWidth, api.W.Iron->FWidth);
        EXPECT_EQ(h->FPrevStitchID, -1);
        EXPECT_EQ(h->FNextStitchID, -1);
        EXPECT_EQ(api.W.List.count(), 0) << "holes take no part in intersections";
        EXPECT_EQ(api.W.Tags.back(), QStringLiteral("L41195"));
        EXPECT_NE(api.shape(other), nullptr);
    }
}

// Compares the exact replies for an empty drawing, then adds a dot, a line and a hole and looks at
// the totals and at the members of the list. The drawing's box is given by corners (xMin, yMax),
// unlike the x, y, width and height of a single shape.
TEST(McpShapes, ShapeListAndDocumentTotals) {
    Api api;
    EXPECT_EQ(api.send("GET", "/paths").Body, "{\"paths\":[],\"count\":0}");
    EXPECT_EQ(api.send("GET", "/intersections").Body, "{\"intersections\":[],\"count\":0}");
    EXPECT_EQ(api.send("GET", "/doc").Body,
              "{\"shapeCount\":0,\"layerCount\":1,\"paletteCount\":40,\"activePaletteIdx\":1,\"activeLayerId\":0,"
              "\"bbox\":null}");

    // Dots have no extent: still no box.
    auto dot = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, api.W.Doc.getNextID());
    dot->drawDotPath({3, 4}, 0.0f);
    api.W.Doc.add(std::move(dot), 0);
    EXPECT_EQ(Api::json(api.send("GET", "/doc"))["bbox"], nullptr);

    api.addLine(-5, 2, 10, 8);
    const int holeId = Api::json(api.send("POST", "/shapes/stitch_hole", "{\"cx\":1,\"cy\":1}")).value("id", -1);
    api.shape(holeId)->FThreadCode = QStringLiteral("T:12");
    // Position 6 in the palette is reported as 7. With no current entry, -1, the same sum gives
    // the 0 expected further down.
    api.W.Current = 6;
    const TJson doc = Api::json(api.send("GET", "/doc"));
    EXPECT_EQ(doc["shapeCount"], 3);
    EXPECT_EQ(doc["activePaletteIdx"], 7);
    EXPECT_EQ(doc["bbox"]["xMin"], -5.0);
    EXPECT_EQ(doc["bbox"]["yMax"], 8.0);
    api.W.Current = -1;
    EXPECT_EQ(Api::json(api.send("GET", "/doc"))["activePaletteIdx"], 0);

    const TJson paths = Api::json(api.send("GET", "/paths"));
    ASSERT_EQ(paths["count"], 3);
    // The list follows the order in which shapes were added: the dot is at 0, the line at 1 and
    // the hole at 2.
    const TJson& line = paths["paths"][1];
    std::vector<std::string> keys;
    for (auto it = line.begin(); it != line.end(); ++it) keys.push_back(it.key());
    // This is a shorter set of members than GET /shapes/{id} gives: no "selected", "bbox" or
    // "length". The stitch links are also left out for a line, whereas the single description
    // writes them as -1.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "shapeType", "paletteIdx", "layerId", "startPt", "endPt", "center",
                                              "width", "height", "rotation", "isFreeAngle", "data"}));
    const TJson& hole = paths["paths"][2];
    EXPECT_EQ(hole["threadCode"], "T:12");
    EXPECT_EQ(hole["prevStitchID"], -1);
    EXPECT_FALSE(line.contains("threadCode"));
    // An empty thread code drops the member altogether; it is not written as an empty string or
    // null.
    api.shape(holeId)->FThreadCode.clear();
    EXPECT_FALSE(Api::json(api.send("GET", "/paths"))["paths"][2].contains("threadCode"));
}

// The shape list is written straight into the reply's text; it must be the
// text of the value its members describe, for a crafter's drawing: an outline
// of lines, arcs and a Bezier flap, a snap circle, holes along the seam (one
// with a thread code in Japanese), a text and a shape on another layer.
TEST(McpShapes, TheShapeListOfACraftersDrawingIsTheValueOfItsMembers) {
    Api api;
    api.addLine(10, 0, 80, 0);
    api.send("POST", "/shapes/arc", "{\"cx\":80,\"cy\":10,\"r\":10,\"startAngle\":-1.5707963,\"endAngle\":0}");
    api.addLine(90, 10, 90, 50);
    api.send("POST", "/shapes/bezier",
             "{\"points\":[{\"x\":90,\"y\":50},{\"x\":70,\"y\":75},{\"x\":30,\"y\":75},{\"x\":10,\"y\":50}]}");
    // 0.1 has no exact binary form, so this end point shows whether the reply and the expected
    // value write floats the same way.
    api.addLine(10, 50, 10, 0.1f);
    api.send("POST", "/shapes/circle", "{\"cx\":50,\"cy\":25,\"r\":4.25,\"layerId\":0}");
    // The seam runs along the first line, 70 mm at a pitch of 3.85 mm, which leaves room for 18
    // full steps. That is where most of the shapes come from.
    const TJson holes = Api::json(api.send("POST", "/stitch/along_path",
                                           "{\"startPoint\":{\"x\":10,\"y\":0},\"endPoint\":{\"x\":80,\"y\":0},"
                                           "\"mode\":\"fixed\",\"pitchMm\":3.85}"));
    ASSERT_TRUE(holes.value("ok", false)) << holes.dump();
    // The quote mark inside the code has to be escaped in the reply and the bytes outside ASCII
    // have to come through intact, so a writer that only copies the string would fail here.
    api.shape(holes["createdIds"][1].get<int>())->FThreadCode = QString::fromUtf8("\xE8\x8F\xB1\"/12");
    auto text = std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, api.W.Doc.getNextID());
    text->drawEllipsePath({40, 60}, 12.0f, 5.0f);
    // The type is set after the drawing call, so the list meets an ellipse's outline under the
    // text type. Rotation and palette index are given values other than zero, so that they show in
    // the reply.
    text->FShapeType = ShapeTypes::Text;
    text->FRotation = 12.5f;
    text->FPalletIndex = 3;
    api.W.Doc.add(std::move(text), 0);
    // Seven shapes are not holes, so 20 or more means that the stitch request really made at least
    // 13 of them.
    ASSERT_GE(api.W.Doc.count(), 20);

    // Captures the drawing by reference and reads it afresh on each call, so the same function
    // gives the right answer after the edits further down. It goes through the JSON value type,
    // independently of the direct writing it is compared with.
    const auto expectedList = [&api] {
    const auto point = [](TPointF p) {
        return TJson::object({{"x", jsonio::floatNumber(p.X)}, {"y", jsonio::floatNumber(p.Y)}});
    };
    TJson list = TJson::array();
    for (TKV_Path* shape : api.W.Doc) {
        TKV_Path& sh = *shape;
        // Members are added in the order the reply has to show them. Since the final comparison is
        // between texts, moving one of these lines would make it fail.
        TJson e = TJson::object();
        e["id"] = sh.FID;
        e["shapeType"] = sh.FShapeType.toStdString();
        e["paletteIdx"] = sh.FPalletIndex + 1;
        e["layerId"] = sh.FLayerID;
        e["startPt"] = point(sh.FStartPt);
        e["endPt"] = point(sh.FEndPt);
        e["center"] = point(sh.GetCenter());
        e["width"] = jsonio::floatNumber(sh.FWidth);
        e["height"] = jsonio::floatNumber(sh.FHeight);
        e["rotation"] = jsonio::floatNumber(sh.FRotation);
        e["isFreeAngle"] = sh.FIsFreeAngle;
        // Only holes carry the links, and the thread code only when there is one. These members
        // stand between isFreeAngle and data.
        if (sh.FShapeType == ShapeTypes::StitchHole) {
            e["prevStitchID"] = sh.FPrevStitchID;
            e["nextStitchID"] = sh.FNextStitchID;
            if (!sh.FThreadCode.isEmpty()) e["threadCode"] = sh.FThreadCode.toStdString();
        }
        TJson data = TJson::array();
        for (const TPathPoint& p : sh.FData.points()) {
            // Each kind of outline point becomes one letter, with Z for whatever is not a move,
            // line or curve. Closing points are written with x and y like the rest.
            const char* kind = p.Kind == TPathPointKind::MoveTo ? "M" : p.Kind == TPathPointKind::LineTo ? "L"
                             : p.Kind == TPathPointKind::CurveTo ? "C" : "Z";
            data.push_back(TJson::object({{"kind", kind}, {"x", jsonio::floatNumber(p.Point.X)},
                                          {"y", jsonio::floatNumber(p.Point.Y)}}));
        }
        e["data"] = std::move(data);
        list.push_back(std::move(e));
    }
    return jsonio::write(TJson::object({{"paths", list}, {"count", api.W.Doc.count()}}));
    };
    const TKVMCPReply reply = api.send("GET", "/paths");
    EXPECT_EQ(reply.Status, 200);
    EXPECT_EQ(reply.Body, expectedList());

    // The outline texts of the last list serve the next one only where the
    // outline is the same: a line redrawn, a curve moved, a shape gone and a
    // copy of another (the same outline twice) all show as they are now.
    api.shape(1)->drawLinePath({10, 0}, {75, 5});
    for (TKV_Path* s : api.W.Doc)
        if (s->FShapeType == ShapeTypes::Bezier) moveShapeBy(*s, {0.5f, -0.25f}, false);
    // This takes out the third shape, the line from (90, 10) to (90, 50), and the shapes after it
    // move up by one position. Texts kept by position would now belong to the wrong shapes.
    api.W.Doc.deleteAt(2);
    // The copy has the outline of the line just redrawn but takes a fresh id, so the two entries
    // differ in their id while their data are the same.
    auto copy = api.W.Doc.items(0)->createCopy();
    copy->updateId(api.W.Doc.getNextID());
    api.W.Doc.add(std::move(copy), 0);
    EXPECT_EQ(api.send("GET", "/paths").Body, expectedList());
    // Nothing has changed since the request before, so this covers a list that can be served
    // wholly from kept outlines.
    EXPECT_EQ(api.send("GET", "/paths").Body, expectedList());
}

// Two shapes share an id on purpose. Their lengths, 1 and 7, tell which one was described: the one
// added first.
TEST(McpShapes, GetShapeDescribesTheFirstShapeWithTheId) {
    Api api;
    const int id = api.addLine(0, 0, 1, 0);
    auto twin = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, id);
    twin->drawLinePath({0, 0}, {0, 7});
    api.W.Doc.add(std::move(twin), 0);
    EXPECT_EQ(Api::json(api.send("GET", "/shapes/" + std::to_string(id)))["length"], 1.0);
    // For an unknown id this error has no "ok" member, whereas PUT and DELETE answer with
    // "ok":false in front.
    EXPECT_EQ(api.send("GET", "/shapes/77").Body, "{\"error\":\"shape not found\",\"id\":77}");
}

// ---- PUT ----------------------------------------------------------------------------------

TEST(McpShapes, UpdateChangesGeometryAndStyleAndKeepsIdLayerAndType) {
    Api api;
    const int id = api.addLine(0, 0, 10, 0);
    const int cross = api.addLine(5, -5, 5, 5);
    ASSERT_EQ(api.W.List.count(), 1);
    const TKVMCPReply r =
        api.send("PUT", "/shapes/" + std::to_string(id), "{\"x1\":0,\"y1\":20,\"x2\":30,\"y2\":20,\"paletteIdx\":5}");
    EXPECT_EQ(r.Body, "{\"ok\":true,\"id\":" + std::to_string(id) + "}");
    const TKV_Path& s = *api.shape(id);
    EXPECT_EQ(s.FStartPt, TPointF(0, 20));
    EXPECT_EQ(s.FEndPt, TPointF(30, 20));
    EXPECT_EQ(s.FPalletIndex, 4);
    EXPECT_EQ(s.FColor, api.W.Palette[4]->getColor());
    EXPECT_EQ(s.FShapeType, ShapeTypes::Line);
    EXPECT_EQ(api.W.List.count(), 0) << "the old crossing went with the old geometry";
    EXPECT_EQ(api.W.Tags.back(), QStringLiteral("L41143"));
    (void)cross;
}

// Two of the bodies hold a valid palette index ahead of the bad coordinates. They show that
// nothing, not even the style, is applied until the whole body has been read. Text that is not a
// JSON object gets status 200 with an error text, while a missing or mistyped coordinate gets 400.
TEST(McpShapes, ARefusedUpdateLeavesTheShapeAsItWas) {
    const struct {
        const char* name;
        const char* body;
        int status;
        const char* reply;  // exact, or nullptr
    } cases[] = {
        {"a mistyped coordinate after a valid style", "{\"paletteIdx\":5,\"x1\":1,\"y1\":2,\"x2\":\"3\",\"y2\":4}", 400,
         nullptr},
        {"a missing coordinate", "{\"paletteIdx\":5,\"x1\":1,\"y1\":2,\"x2\":3}", 400, nullptr},
        {"not JSON", "{\"x1\":", 200, "{\"error\":\"invalid JSON body\"}"},
        {"an array", "[1]", 200, "{\"error\":\"invalid JSON body\"}"},
    };
    for (const auto& c : cases) {
        Api api;
        const int id = api.addLine(0, 0, 10, 0);
        api.addLine(5, -5, 5, 5);
        // The description holds palette index, geometry and length, so comparing it as text covers
        // style and shape at once. It and the number of tags are taken after both lines exist, so
        // only the PUT can alter them.
        const std::string before = api.send("GET", "/shapes/" + std::to_string(id)).Body;
        const std::size_t tags = api.W.Tags.size();
        const TKVMCPReply r = api.send("PUT", "/shapes/" + std::to_string(id), c.body);
        EXPECT_EQ(r.Status, c.status) << c.name;
        if (c.reply) {
            EXPECT_EQ(r.Body, c.reply) << c.name;
        }
        EXPECT_EQ(api.send("GET", "/shapes/" + std::to_string(id)).Body, before) << c.name;
        EXPECT_EQ(api.W.Tags.size(), tags) << c.name;
        EXPECT_EQ(api.W.List.count(), 1) << c.name << ": the records stay";
    }
}

// Which members an update reads depends on the type of the stored shape: "points" for a Bezier,
// centre and radii for an ellipse, centre and angles for an arc. For a dot the coordinates are
// ignored.
TEST(McpShapes, UpdateOfBezierEllipseArcAndOtherTypes) {
    Api api;
    const int b = Api::json(api.send("POST", "/shapes/bezier",
                                     "{\"points\":[{\"x\":0,\"y\":0},{\"x\":0,\"y\":10},{\"x\":10,\"y\":10},"
                                     "{\"x\":10,\"y\":0}]}"))
                      .value("id", -1);
    const std::string bPath = "/shapes/" + std::to_string(b);
    // A list of the wrong length is answered with status 200 and an error text of its own,
    // different from the one the POST gives. A value that is no list gets 400. Neither touches the
    // curve.
    EXPECT_EQ(api.send("PUT", bPath, "{\"points\":[{\"x\":0,\"y\":0}]}").Body,
              "{\"error\":\"bezier requires points:[P0,C1,C2,P1]\"}");
    EXPECT_EQ(api.send("PUT", bPath, "{\"points\":5}").Status, 400);
    EXPECT_EQ(api.shape(b)->FEndPt, TPointF(10, 0));
    api.send("PUT", bPath, "{\"points\":[{\"x\":1,\"y\":1},{\"x\":2,\"y\":2},{\"x\":3,\"y\":3},{\"x\":4,\"y\":1}]}");
    EXPECT_EQ(api.shape(b)->FEndPt, TPointF(4, 1));
    EXPECT_EQ(api.shape(b)->FBezierCp2, TPointF(3, 3));

    const int e = Api::json(api.send("POST", "/shapes/circle", "{\"cx\":0,\"cy\":0,\"r\":5}")).value("id", -1);
    const std::string ePath = "/shapes/" + std::to_string(e);
    // "rx" without "ry" falls back to "r".
    api.send("PUT", ePath, "{\"cx\":1,\"cy\":2,\"rx\":9,\"r\":3}");
    // The width is 6, from r = 3, and not 18 from rx = 9: the two radii count only as a pair. With
    // ry = 4 present they give 18 by 8.
    EXPECT_FLOAT_EQ(api.shape(e)->FWidth, 6.0f);
    EXPECT_FLOAT_EQ(api.shape(e)->FHeight, 6.0f);
    api.send("PUT", ePath, "{\"cx\":1,\"cy\":2,\"rx\":9,\"ry\":4}");
    EXPECT_FLOAT_EQ(api.shape(e)->FWidth, 18.0f);
    EXPECT_FLOAT_EQ(api.shape(e)->FHeight, 8.0f);
    EXPECT_EQ(api.send("PUT", ePath, "{\"cx\":1,\"cy\":2,\"rx\":9}").Status, 400) << "then \"r\" is required";
    EXPECT_FLOAT_EQ(api.shape(e)->FWidth, 18.0f);

    const int a = Api::json(api.send("POST", "/shapes/arc",
                                     "{\"cx\":0,\"cy\":0,\"r\":10,\"startAngle\":0,\"endAngle\":1.5707963}"))
                      .value("id", -1);
    // With the centre at (5, 5) and r = 2 the arc starts at x = 7, and the quarter turn grows to a
    // half.
    api.send("PUT", "/shapes/" + std::to_string(a), "{\"cx\":5,\"cy\":5,\"r\":2,\"startAngle\":0,\"endAngle\":3.1415927}");
    EXPECT_NEAR(api.shape(a)->FStartPt.X, 7.0f, 1e-5);
    EXPECT_NEAR(api.shape(a)->FSweepAngle, 180.0f, 1e-3);

    // A dot keeps its geometry; only the style changes, and a snapshot is still taken.
    auto dot = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, api.W.Doc.getNextID());
    dot->drawDotPath({3, 4}, 0.45f);
    // The id is read before the pointer is moved into the document, because afterwards dot is
    // empty.
    const int d = dot->FID;
    api.W.Doc.add(std::move(dot), 0);
    const std::size_t tags = api.W.Tags.size();
    EXPECT_EQ(api.send("PUT", "/shapes/" + std::to_string(d), "{\"x1\":50,\"y1\":50,\"x2\":60,\"y2\":60,\"paletteIdx\":3}")
                  .Body,
              "{\"ok\":true,\"id\":" + std::to_string(d) + "}");
    EXPECT_EQ(api.shape(d)->FCenter, TPointF(3, 4));
    EXPECT_EQ(api.shape(d)->FPalletIndex, 2);
    EXPECT_EQ(api.W.Tags.size(), tags + 1);

    EXPECT_EQ(api.send("PUT", "/shapes/404", "{}").Body, "{\"ok\":false,\"error\":\"shape not found\",\"id\":404}");
    // PUT and DELETE word the error for an id that is no number differently: here it ends in "in
    // path", there it does not.
    EXPECT_EQ(api.send("PUT", "/shapes/x", "{}").Body, "{\"error\":\"invalid id in path\"}");
}

// ---- DELETE -------------------------------------------------------------------------------

TEST(McpShapes, DeletingOneShapeRemovesItsRecordsAndTakesASnapshot) {
    Api api;
    const int a = api.addLine(0, 0, 10, 10);
    const int b = api.addLine(0, 10, 10, 0);
    ASSERT_EQ(api.W.List.count(), 1);
    const TKVMCPReply r = api.send("DELETE", "/shapes/" + std::to_string(a));
    EXPECT_EQ(r.Body, "{\"ok\":true,\"deletedId\":" + std::to_string(a) + "}");
    EXPECT_EQ(api.shape(a), nullptr);
    EXPECT_NE(api.shape(b), nullptr);
    EXPECT_EQ(api.W.List.count(), 0);
    EXPECT_EQ(api.W.Tags.back(), QStringLiteral("L41225"));
    ASSERT_EQ(api.W.LetGo.size(), 1u) << "the window let go of the shape before it went";
    // Deleting the same id again is reported as not found; it does not count as a success.
    EXPECT_EQ(api.send("DELETE", "/shapes/" + std::to_string(a)).Body,
              "{\"ok\":false,\"error\":\"shape not found\",\"id\":" + std::to_string(a) + "}");
    EXPECT_EQ(api.send("DELETE", "/shapes/abc").Body, "{\"error\":\"invalid id\"}");
}

// Holes made one at a time start unlinked, so the row is chained by hand: each hole points to the
// one before and after it, with -1 at both ends. Every deletion must then close the gap from both
// sides.
TEST(McpShapes, DeletingHolesLinksTheirNeighbours) {
    Api api;
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(Api::json(api.send("POST", "/shapes/stitch_hole",
                                         "{\"cx\":" + std::to_string(4 * i) + ",\"cy\":0}"))
                          .value("id", -1));
    for (int i = 0; i < 5; ++i) {
        TKV_Path* hole = api.shape(ids[i]);
        hole->setField(hole->FPrevStitchID, i > 0 ? ids[i - 1] : -1);
        hole->setField(hole->FNextStitchID, i < 4 ? ids[i + 1] : -1);
    }
    // Without the middle hole, the second and fourth must point at each other.
    api.send("DELETE", "/shapes/" + std::to_string(ids[2]));
    EXPECT_EQ(api.shape(ids[1])->FNextStitchID, ids[3]);
    EXPECT_EQ(api.shape(ids[3])->FPrevStitchID, ids[1]);
    // Two neighbours at once, and the row's end.
    api.send("DELETE", "/shapes", "{\"ids\":[" + std::to_string(ids[1]) + "," + std::to_string(ids[3]) + "]}");
    EXPECT_EQ(api.shape(ids[0])->FNextStitchID, ids[4]);
    EXPECT_EQ(api.shape(ids[4])->FPrevStitchID, ids[0]);
    // With the last hole gone there is no next one, so the first hole's link becomes -1 instead of
    // keeping a dead id.
    api.send("DELETE", "/shapes/" + std::to_string(ids[4]));
    EXPECT_EQ(api.shape(ids[0])->FNextStitchID, -1);
}

// In a ring of two, the deleted hole has the same neighbour before and after it. Simply joining
// the two would make the remaining hole its own neighbour, and anything following the links would
// go round for ever; both links must become -1.
TEST(McpShapes, DeletingAHoleOfATwoHoleRingLeavesNoSelfLink) {
    Api api;
    const int a = Api::json(api.send("POST", "/shapes/stitch_hole", "{\"cx\":0,\"cy\":0}")).value("id", -1);
    const int b = Api::json(api.send("POST", "/shapes/stitch_hole", "{\"cx\":4,\"cy\":0}")).value("id", -1);
    for (const auto& [hole, other] : {std::pair{api.shape(a), b}, std::pair{api.shape(b), a}}) {
        hole->setField(hole->FNextStitchID, other);
        hole->setField(hole->FPrevStitchID, other);
    }
    api.send("DELETE", "/shapes/" + std::to_string(b));
    EXPECT_EQ(api.shape(a)->FNextStitchID, -1);
    EXPECT_EQ(api.shape(a)->FPrevStitchID, -1);
}

// The list repeats 99 and b and mixes known with unknown ids. Each shape counts once, giving 2,
// and each missing id is reported once, in the order first asked for: 99, then 98.
TEST(McpShapes, BulkDeleteRemovesTheNamedShapesAndListsTheMissingIds) {
    Api api;
    const int a = api.addLine(0, 0, 10, 10);
    const int b = api.addLine(0, 10, 10, 0);
    const int c = api.addLine(20, 0, 30, 0);
    const TKVMCPReply r = api.send("DELETE", "/shapes",
                                   "{\"ids\":[" + std::to_string(b) + ",99," + std::to_string(a) + ",99,98," +
                                       std::to_string(b) + "]}");
    EXPECT_EQ(r.Body, "{\"ok\":true,\"deletedCount\":2,\"notFoundIds\":[99,98]}");
    EXPECT_EQ(api.W.Doc.count(), 1);
    EXPECT_NE(api.shape(c), nullptr);
    EXPECT_EQ(api.W.List.count(), 0);
    EXPECT_EQ(api.W.Tags.back(), QStringLiteral("L41301"));
}

// Clearing everything is the dangerous reading of a body, so the table shows what does not lead to
// it: an empty id list, a misspelt member, broken JSON and plain text all leave the three shapes.
// Two rows start with the valid id 1 and fail on the second element, so the ids are all checked
// before the first shape goes.
TEST(McpShapes, BulkDeleteOnlyClearsAllForAnAbsentOrEmptyBody) {
    const struct {
        const char* name;
        const char* body;
        int status;
        const char* reply;  // exact, or nullptr
        int left;           // shapes left of 3
        const char* tag;    // the snapshot taken, or nullptr
    } cases[] = {
        {"no body clears all", "", 200, "{\"ok\":true,\"deletedCount\":3,\"notFoundIds\":[]}", 0, "L41323"},
        {"white space is no body", " \r\n", 200, "{\"ok\":true,\"deletedCount\":3,\"notFoundIds\":[]}", 0, "L41323"},
        {"an empty id list deletes nothing", "{\"ids\":[]}", 200,
         "{\"ok\":true,\"deletedCount\":0,\"notFoundIds\":[]}", 3, nullptr},
        {"only unknown ids", "{\"ids\":[500]}", 200, "{\"ok\":true,\"deletedCount\":0,\"notFoundIds\":[500]}", 3,
         nullptr},
        {"a misspelt member", "{\"id\":[3]}", 200, "{\"error\":\"invalid JSON body\"}", 3, nullptr},
        {"text that is not JSON", "delete everything", 200, "{\"error\":\"invalid JSON body\"}", 3, nullptr},
        {"broken JSON", "{\"ids\":[1,2", 200, "{\"error\":\"invalid JSON body\"}", 3, nullptr},
        {"an array", "[1,2]", 200, "{\"error\":\"invalid JSON body\"}", 3, nullptr},
        {"ids not an array", "{\"ids\":3}", 200, "{\"error\":\"invalid JSON body\"}", 3, nullptr},
        {"an id that is no number", "{\"ids\":[1,\"2\"]}", 400, nullptr, 3, nullptr},
        {"an id that is no integer", "{\"ids\":[1,2.5]}", 400, nullptr, 3, nullptr},
    };
    for (const auto& c : cases) {
        Api api;
        api.addLine(0, 0, 10, 10);
        api.addLine(0, 10, 10, 0);
        api.addLine(20, 0, 30, 0);
        // A second layer is added so that the check for two layers can tell clearing the shapes
        // from resetting the whole document.
        api.W.Doc.addLayer(-1, QString(), true);
        const std::size_t tags = api.W.Tags.size();
        const TKVMCPReply r = api.send("DELETE", "/shapes", c.body);
        EXPECT_EQ(r.Status, c.status) << c.name;
        if (c.reply) {
            EXPECT_EQ(r.Body, c.reply) << c.name;
        }
        EXPECT_EQ(api.W.Doc.count(), c.left) << c.name;
        // Clearing all has a tag of its own, L41323, unlike the L41301 of a delete by ids. Where
        // no shape was removed, even with an "ok" reply, no snapshot may be added.
        if (c.tag) {
            ASSERT_EQ(api.W.Tags.size(), tags + 1) << c.name;
            EXPECT_EQ(api.W.Tags.back(), QString::fromLatin1(c.tag)) << c.name;
            EXPECT_EQ(api.W.List.count(), 0) << c.name;
            EXPECT_EQ(api.W.Doc.Layers().size(), 2u) << c.name << ": the layers stay";
        } else {
            EXPECT_EQ(api.W.Tags.size(), tags) << c.name;
        }
    }
    // Clearing a drawing that is already empty succeeds with a count of 0.
    Api empty;
    EXPECT_EQ(empty.send("DELETE", "/shapes").Body, "{\"ok\":true,\"deletedCount\":0,\"notFoundIds\":[]}");
    EXPECT_TRUE(empty.W.Tags.empty()) << "nothing to clear, no snapshot";
}
