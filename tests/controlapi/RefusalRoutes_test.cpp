// Routes that cannot do what was asked answer ok:false, leave the drawing as
// it was and take no undo step: a corner radius that does not fit, an oval
// that cannot be trimmed, a mirror axis without length, a loop offset of an
// open chain, a walk of holes that cannot lay the count or pitch asked, an
// update that changes nothing. And what they do lay is laid as asked: the
// walk's holes unlinked, a chain offset's pieces in their own pieces' styles.
#include "McpFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace mcptest;

namespace {

// Everything of the drawing a refusal must leave alone: per shape its type,
// id, style, ends, sweep, links and outline, in document order.
std::string drawingState(const TShapeList& doc) {
    std::string text;
    const auto num = [](float v) { return std::to_string(v) + " "; };
    for (const TKV_Path* s : doc) {
        text += s->FShapeType.toStdString() + " " + std::to_string(s->FID) + " " + std::to_string(s->FPalletIndex) + " ";
        for (TPointF p : {s->FStartPt, s->FEndPt, s->FCenter}) text += num(p.X) + num(p.Y);
        text += num(s->FWidth) + num(s->FHeight) + num(s->FSweepAngle);
        text += std::to_string(s->FPrevStitchID) + " " + std::to_string(s->FNextStitchID) + " ";
        text += s->FData.toSvgText() + "\n";
    }
    return text;
}

std::string idText(int id) { return std::to_string(id); }

// A shape straight into the drawing, with its intersections.
TKV_Path* addShape(Api& api, const std::function<void(TKV_Path&)>& draw, int palette = 1) {
    auto s = std::make_unique<TKV_Path>(palette, 0xFF000000u, 1.0f, TStrokeDash::Solid, api.W.Doc.getNextID());
    draw(*s);
    TKV_Path* raw = s.get();
    api.W.Doc.add(std::move(s), 0);
    api.W.calcIntersectionsOfPath(*raw);
    return raw;
}

// A card-holder corner: two sides meeting at (0, 0), a rounded far corner, a
// row of holes and a circle beside it.
struct CornerDrawing {
    Api api;
    int Vertical = -1, Horizontal = -1;
    explicit CornerDrawing(float side = 10.0f, float gap = 0.0f) {
        Vertical = api.addLine(0, side, 0, gap);
        Horizontal = api.addLine(gap, 0, side, 0);
        api.send("POST", "/shapes/arc", "{\"cx\":" + std::to_string(side) + ",\"cy\":" + std::to_string(side + 10) +
                                            ",\"r\":10,\"startAngle\":3.14159265,\"endAngle\":4.71238898}");
        api.send("POST", "/shapes/circle", "{\"cx\":40,\"cy\":40,\"r\":4}");
        for (int i = 0; i < 3; ++i)
            api.send("POST", "/shapes/stitch_hole", "{\"cx\":" + std::to_string(3 + 4 * i) + ",\"cy\":3}");
    }
};

} // namespace

TEST(McpRefusals, ACornerRadiusThatDoesNotFitIsRefusedBeforeAnythingChanges) {
    const struct {
        const char* what;
        float side, gap, radius;
    } cases[] = {
        {"an L of two 10 mm lines, radius 50", 10, 0, 50},
        {"an L of two 10 mm lines, radius 10.5", 10, 0, 10.5f},
        // The lines stop 3 short of their corner: the extension must not stay either.
        {"lines that stop short, radius 12", 10, 3, 12},
    };
    for (const auto& c : cases) {
        CornerDrawing d(c.side, c.gap);
        const std::string before = drawingState(d.api.W.Doc);
        const std::size_t tags = d.api.W.Tags.size();
        const TKVMCPReply r = d.api.send("POST", "/shapes/chamfer",
                                         "{\"lineId1\":" + idText(d.Vertical) + ",\"lineId2\":" + idText(d.Horizontal) +
                                             ",\"radiusMm\":" + std::to_string(c.radius) + "}");
        EXPECT_EQ(r.Body, "{\"ok\":false,\"error\":\"radiusMm is too large for these lines\"}") << c.what;
        EXPECT_EQ(drawingState(d.api.W.Doc), before) << c.what;
        EXPECT_EQ(d.api.W.Tags.size(), tags) << c.what;
    }
    // The same corner with a radius that fits is rounded, the extension included.
    CornerDrawing d(10, 3);
    const TJson ok = Api::json(d.api.send("POST", "/shapes/chamfer",
                                          "{\"lineId1\":" + idText(d.Vertical) + ",\"lineId2\":" + idText(d.Horizontal) +
                                              ",\"radiusMm\":4}"));
    ASSERT_TRUE(ok.value("ok", false)) << ok.dump();
    const TKV_Path* arc = d.api.shape(ok.value("arcId", -1));
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->FCenter.X, 4.0f, 1e-3);
    EXPECT_NEAR(arc->FCenter.Y, 4.0f, 1e-3);
    EXPECT_EQ(d.api.W.Tags.back(), QStringLiteral("L52100"));
}

TEST(McpRefusals, ANearCircleThatCannotBeTrimmedAnswersNoTrimAndTakesNoStep) {
    Api api;
    // Diameters 10.004 and 10.006: a circle by the hit test, not once rounded.
    addShape(api, [](TKV_Path& s) { s.drawEllipsePath({0, 0}, 10.004f, 10.006f); });
    api.addLine(-10, 0, 10, 0);
    const std::string before = drawingState(api.W.Doc);
    const std::size_t tags = api.W.Tags.size();
    EXPECT_EQ(api.send("POST", "/shapes/trim", "{\"point\":{\"x\":0,\"y\":5.003}}").Body,
              "{\"ok\":false,\"error\":\"no trimmable shape found at this point\"}");
    EXPECT_EQ(drawingState(api.W.Doc), before);
    EXPECT_EQ(api.W.Tags.size(), tags);
}

TEST(McpRefusals, AMirrorAxisWithoutLengthOrNothingToMirrorChangesNothing) {
    Api api;
    const int dot = api.addLine(10, 5, 10, 5);
    const int nearlyVertical = api.addLine(20.5f, -50, 20, 50);
    const int line = api.addLine(2, 1, 5, 4);
    const int arc = Api::json(api.send("POST", "/shapes/arc",
                                       "{\"cx\":0,\"cy\":0,\"r\":5,\"startAngle\":0,\"endAngle\":1.5707963}"))
                        .value("id", -1);
    const struct {
        const char* what;
        int axis;
        std::string shapes;
        const char* reply;
    } cases[] = {
        {"an axis of no length", dot, idText(line) + "," + idText(arc), "{\"ok\":false,\"error\":\"axis line has no length\"}"},
        {"nothing but the axis", nearlyVertical, idText(nearlyVertical),
         "{\"ok\":false,\"error\":\"nothing to mirror besides the axis\"}"},
    };
    for (const auto& c : cases) {
        const std::string before = drawingState(api.W.Doc);
        const std::size_t tags = api.W.Tags.size();
        const TKVMCPReply r =
            api.send("POST", "/mirror", "{\"axisId\":" + idText(c.axis) + ",\"shapeIds\":[" + c.shapes + "]}");
        EXPECT_EQ(r.Body, c.reply) << c.what;
        EXPECT_EQ(drawingState(api.W.Doc), before) << c.what << ": no copy, the axis not straightened";
        EXPECT_EQ(api.W.Tags.size(), tags) << c.what;
    }
}

TEST(McpRefusals, AChainOffsetTakesEachPiecesOwnStyleAndALoopMustBeClosed) {
    Api api;
    // An open chain: a line, an arc of radius 2 bulging up, a line; each in its own palette entry.
    TKV_Path* left = addShape(api, [](TKV_Path& s) { s.drawLinePath({-10, 0}, {-2, 0}); }, 2);
    TKV_Path* bump = addShape(api, [](TKV_Path& s) { s.drawArcPath({0, 0}, {2, 2}, {-2, 0}, {2, 0}, -180); }, 3);
    TKV_Path* right = addShape(api, [](TKV_Path& s) { s.drawLinePath({2, 0}, {10, 0}); }, 4);
    const std::string chain = idText(left->FID) + "," + idText(bump->FID) + "," + idText(right->FID);

    std::string before = drawingState(api.W.Doc);
    std::size_t tags = api.W.Tags.size();
    EXPECT_EQ(api.send("POST", "/shapes/offset/smart",
                       "{\"shapeIds\":[" + chain + "],\"directionPoint\":{\"x\":0,\"y\":-5},\"distanceMm\":3,\"closed\":true}")
                  .Body,
              "{\"ok\":false,\"error\":\"closed is true but the chain's ends do not meet\"}");
    EXPECT_EQ(drawingState(api.W.Doc), before);
    EXPECT_EQ(api.W.Tags.size(), tags);

    // Inward by 3 the arc drops out: the lines are joined round its ends (two
    // arcs of radius 3 in the left line's style), and the last result comes
    // from the right line.
    const TJson r = Api::json(api.send(
        "POST", "/shapes/offset/smart",
        "{\"shapeIds\":[" + chain + "],\"directionPoint\":{\"x\":0,\"y\":-5},\"distanceMm\":3}"));
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    ASSERT_EQ(r["createdIds"].size(), 4u);
    const TKV_Path* first = api.shape(r["createdIds"][0].get<int>());
    const TKV_Path* second = api.shape(r["createdIds"][3].get<int>());
    EXPECT_EQ(first->FPalletIndex, 2);
    for (int k : {1, 2}) {
        const TKV_Path* join = api.shape(r["createdIds"][k].get<int>());
        EXPECT_EQ(join->FShapeType, ShapeTypes::Arc) << k;
        EXPECT_EQ(join->FPalletIndex, 2) << "a join takes the style of the piece before it, not of the arc";
    }
    EXPECT_EQ(second->FPalletIndex, 4) << "the style of the piece it comes from, not of the arc";
    EXPECT_EQ(second->FColor, api.W.Palette[4]->getColor());
    EXPECT_GT(second->FEndPt.X, 9.9f);
}

TEST(McpRefusals, AWalkOfHolesLaysWhatWasAskedOrNothing) {
    const struct {
        const char* what;
        const char* options;
        bool holeHalfway;   // a hole already at (50, 0): every walk ends there
        const char* reply;  // nullptr: holes are laid
        int holes;          // how many, when laid
    } cases[] = {
        {"5001 holes on 100 mm", "\"mode\":\"count\",\"holeCount\":5001", false, nullptr, 5001},
        {"a pitch of 0.01 mm", "\"mode\":\"fixed\",\"pitchMm\":0.01", false, nullptr, 10001},
        {"21 holes", "\"mode\":\"count\",\"holeCount\":21", false, nullptr, 21},
        {"a pitch of 4 mm", "\"mode\":\"fixed\",\"pitchMm\":4", false, nullptr, 26},
        // Every walk of 21 comes within half a pitch of the hole; of 20 and of 24 none does.
        {"21 holes past a hole halfway", "\"mode\":\"count\",\"holeCount\":21", true,
         "{\"ok\":false,\"error\":\"the walk cannot lay holeCount holes along this route; the nearest counts it can "
         "lay are 20 and 24\"}",
         0},
    };
    for (const auto& c : cases) {
        Api api;
        api.addLine(0, 0, 100, 0);
        api.send("POST", "/shapes/circle", "{\"cx\":50,\"cy\":30,\"r\":10}");
        if (c.holeHalfway) api.send("POST", "/shapes/stitch_hole", "{\"cx\":50,\"cy\":0}");
        const std::string before = drawingState(api.W.Doc);
        const std::size_t tags = api.W.Tags.size();
        const TKVMCPReply r = api.send("POST", "/stitch/along_path",
                                       std::string("{\"startPoint\":{\"x\":0,\"y\":0},\"endPoint\":{\"x\":100,\"y\":0},") +
                                           c.options + "}");
        if (c.reply) {
            EXPECT_EQ(r.Body, c.reply) << c.what;
            EXPECT_EQ(drawingState(api.W.Doc), before) << c.what;
            EXPECT_EQ(api.W.Tags.size(), tags) << c.what;
            continue;
        }
        const TJson j = Api::json(r);
        ASSERT_TRUE(j.value("ok", false)) << c.what << ": " << r.Body.substr(0, 200);
        ASSERT_EQ(j["createdIds"].size(), std::size_t(j.value("holeCount", 0))) << c.what;
        EXPECT_EQ(j.value("holeCount", 0), c.holes) << c.what;
        EXPECT_EQ(api.W.Tags.size(), tags + 1) << c.what;
        // The walk's holes are never linked, and lie one pitch apart along the line.
        const double pitch = 100.0 / double(c.holes - 1);
        double previous = -pitch;
        for (const TJson& id : j["createdIds"]) {
            const TKV_Path* h = api.shape(id.get<int>());
            ASSERT_NE(h, nullptr) << c.what;
            EXPECT_EQ(h->FPrevStitchID, -1) << c.what;
            EXPECT_EQ(h->FNextStitchID, -1) << c.what;
            if (std::string(c.what).find("fixed") == std::string::npos && c.holes != 26)
                ASSERT_NEAR(h->FCenter.X - previous, pitch, 1e-3) << c.what;
            previous = h->FCenter.X;
        }
    }
}

TEST(McpRefusals, AnUpdateThatChangesNothingTakesNoStep) {
    Api api;
    const int id = api.addLine(0, 0, 10, 0);
    const int palette = api.shape(id)->FPalletIndex;
    const std::string path = "/shapes/" + idText(id);
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"no member that applies", "{}"},
        {"the ends it has", "{\"x1\":0,\"y1\":0,\"x2\":10,\"y2\":0}"},
        {"the palette entry it has", "{\"paletteIdx\":" + idText(palette) + "}"},
        {"circle members on a line", "{\"cx\":1,\"cy\":1,\"r\":3}"},
    };
    for (const auto& c : cases) {
        const std::string before = drawingState(api.W.Doc);
        const std::size_t tags = api.W.Tags.size();
        EXPECT_EQ(api.send("PUT", path, c.body).Body, "{\"ok\":false,\"error\":\"nothing to change\",\"id\":" + idText(id) + "}")
            << c.what;
        EXPECT_EQ(drawingState(api.W.Doc), before) << c.what;
        EXPECT_EQ(api.W.Tags.size(), tags) << c.what;
    }
    const std::size_t tags = api.W.Tags.size();
    EXPECT_EQ(api.send("PUT", path, "{\"x1\":0,\"y1\":0,\"x2\":12,\"y2\":0}").Body, "{\"ok\":true,\"id\":" + idText(id) + "}");
    EXPECT_EQ(api.W.Tags.size(), tags + 1);
}

TEST(McpRefusals, RequestsThatFindNothingToDoAnswerSoAndTakeNoStep) {
    Api api;
    const int line = api.addLine(0, 0, 40, 0);
    api.send("POST", "/shapes/circle", "{\"cx\":20,\"cy\":20,\"r\":8}");
    const struct {
        const char* what;
        const char* path;
        std::string body;
        std::string reply;
    } cases[] = {
        {"the fix of a shape without issues", "/resolve_shape", "{\"shapeId\":" + idText(line) + "}",
         "{\"ok\":false,\"error\":\"the shape has no issues to fix\",\"id\":" + idText(line) + "}"},
        {"one division of centre lines without its edges", "/center_line",
         R"({"x1":0,"y1":30,"x2":40,"y2":30,"lengthMm":10,"divisions":1,"drawEdges":false})",
         "{\"ok\":false,\"error\":\"no centre line to add (one division without its edges)\"}"},
    };
    for (const auto& c : cases) {
        const std::string before = drawingState(api.W.Doc);
        const std::size_t tags = api.W.Tags.size();
        EXPECT_EQ(api.send("POST", c.path, c.body).Body, c.reply) << c.what;
        EXPECT_EQ(drawingState(api.W.Doc), before) << c.what;
        EXPECT_EQ(api.W.Tags.size(), tags) << c.what;
    }
}

// A walk follows its route to the end however long: a 6 m strap edge.
TEST(McpRefusals, AWalkAlongSixMetresReachesTheEnd) {
    Api api;
    api.addLine(0, 0, 6000, 0);
    const std::size_t tags = api.W.Tags.size();
    const TJson j = Api::json(api.send(
        "POST", "/stitch/along_path",
        R"({"startPoint":{"x":0,"y":0},"endPoint":{"x":6000,"y":0},"mode":"fixed","pitchMm":4})"));
    ASSERT_TRUE(j.value("ok", false));
    EXPECT_EQ(j.value("holeCount", 0), 1501);
    EXPECT_EQ(api.W.Tags.size(), tags + 1);
}
