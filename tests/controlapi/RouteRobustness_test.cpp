// Every route of the HTTP interface, on the real main window, fed bad input:
// bodies that are no JSON object, objects without the members the route
// needs, members of the wrong JSON type or out of range, ids that name no
// shape, a deleted one or a shape of the wrong kind. Each answer must be the
// route's own error reply (status 200) or a failed request (status 400 with
// {"error": text}); the drawing, the undo history and the redo list must stay
// as they were.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/TestSupport.h"
#include "platform/JsonIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A member written as raw JSON text, so that values such as 1e999 or -0 reach
// the parser exactly as a client sends them.
using Members = std::vector<std::pair<std::string, std::string>>;

// Keys and values go in unescaped and in list order, so each value must already be valid JSON text
// or be meant as broken. The list {{"x1","0"},{"y1","1e999"}} gives {"x1":0,"y1":1e999}, and an
// empty list gives {}.
std::string objectText(const Members& m) {
    std::string s = "{";
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (i) s += ',';
        s += '"' + m[i].first + "\":" + m[i].second;
    }
    return s + '}';
}

// The list is taken by value, so the caller's good members stay complete for the next round. A key
// that isn't in the list removes nothing.
Members without(Members m, const std::string& key) {
    std::erase_if(m, [&](const auto& kv) { return kv.first == key; });
    return m;
}

// Replaces the value in place, so the member keeps its position in the text. An absent key adds
// nothing: the result is then the unchanged good body, which a route would accept.
Members with(Members m, const std::string& key, const std::string& value) {
    for (auto& kv : m)
        if (kv.first == key) kv.second = value;
    return m;
}

// Values of the wrong JSON type, or numbers no single or integer can hold.
const std::vector<std::string> kWrongValues = {"\"5\"", "null", "true", "[0.5]", "{}", "1e999", "-1e999", "\"\""};

// Selects the bad values a member gets on top of kWrongValues. Number has no extra ones; the other
// four add values that are wrong just for an id, a list or a point.
enum class Kind { Number, Id, IdArray, Point, PointArray };

// Good is raw JSON text, like the values in Members. Where it holds an id, the text is built from
// the shapes of one Window and means nothing in another.
struct Member {
    std::string Key;
    std::string Good;
    Kind Type;
};

// Expected replies are compared as exact text, so member order and spacing count. An empty
// EmptyObject skips the {} check, for a route that requires no member at all.
struct RouteCase {
    std::string Method;
    std::string Path;
    std::vector<Member> Required;           // members whose wrong values must fail
    std::string InvalidBody;                // the reply to a body that is no JSON object
    std::string EmptyObject;                // the reply to {}; "400" for a refused request
    std::vector<std::string> ExtraBad;      // further bodies that must fail
};

// The drawing that the tests send their requests to. Each test builds its own, so ids, undo steps
// and view settings don't carry over from one test to the next. The ids are read back from the
// window and not assumed.
struct Window {
    // Must stay declared before W: members are constructed in declaration order and destroyed in
    // reverse, so the temporary home exists for the whole life of the window.
    TemporaryHome Home;
    TfrmKorv W;
    int LineA = 0, LineB = 0, Ellipse = 0, Circle = 0, Bezier = 0, DotId = 0, TextId = 0, Hole = 0, Deleted = 0;

    Window() {
        W.resize(1000, 700);
        // Fixes the view, so that routes that work with screen positions start from the same scale
        // and offset in each test.
        W.canvas.FScale = {10.0f, 10.0f};
        W.canvas.FOffset = {0.0f, 0.0f};
        // LineA and LineB cross at (20,0). The split case uses this point, and the trim case picks
        // (30,0), on LineA to the right of it.
        LineA = created("POST", "/shapes/line", R"({"x1":0,"y1":0,"x2":40,"y2":0})");
        LineB = created("POST", "/shapes/line", R"({"x1":20,"y1":-20,"x2":20,"y2":20})");
        // Centre (60,30) with radius 5 puts (65,30) on the outline, which is the good pointOnLoop
        // of the /stitch/loop case.
        Circle = created("POST", "/shapes/circle", R"({"cx":60,"cy":30,"r":5})");
        Bezier = created("POST", "/shapes/bezier",
                         R"({"points":[{"x":0,"y":40},{"x":10,"y":50},{"x":30,"y":50},{"x":40,"y":40}]})");
        Hole = created("POST", "/shapes/stitch_hole", R"({"cx":10,"cy":10})");
        // Created and deleted again, so that its id was once valid but no longer names a shape.
        // This differs from 99999, an id the fixture doesn't hand out.
        Deleted = created("POST", "/shapes/line", R"({"x1":0,"y1":60,"x2":10,"y2":60})");
        int status = 0;
        W.routeMcpRequest("DELETE", "/shapes/" + std::to_string(Deleted), "", status);
        EXPECT_EQ(status, 200);
        // Ellipse, dot and text are put straight into the path list, without a request to a route.
        Ellipse = direct([](TKV_Path& s) { s.drawEllipsePath({80, 30}, 20, 10); });
        DotId = direct([](TKV_Path& s) { s.drawDotPath({70, 70}, 1); });
        TextId = direct([](TKV_Path& s) { s.drawTextPath(QStringLiteral("Ab"), {0, 80}, 5, 0, QString(), 0, 1); });
        // direct() asks for no snapshot itself, so one is taken here, once the last shape is in.
        // It also gives the undo test at the end a step to go back over.
        W.saveUndoSnapshot(QStringLiteral("fixture"));
    }

    // Sends a request that must succeed and returns the new shape's id, or -1 if the reply object
    // has none. EXPECT is used because a function that returns a value can't contain ASSERT; a
    // failed setup is reported with the reply text and goes on.
    int created(const std::string& method, const std::string& path, const std::string& body) {
        int status = 0;
        const std::string reply = W.routeMcpRequest(method, path, body, status);
        EXPECT_EQ(status, 200) << reply;
        return jsonio::parse(reply).value_or(TJson()).value("id", -1);
    }

    template <class F>
    int direct(F draw) {
        auto s = std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, W.project.PathList->getNextID());
        draw(*s);
        // The id has to be read before the next line: std::move hands the shape to the list and
        // leaves s empty.
        const int id = s->FID;
        W.project.PathList->add(std::move(s), 0);
        return id;
    }

    // Condenses the drawing to the shape count and a hash of the /paths reply, which keeps failure
    // messages short. The hash is good for comparing within one run of the program, not for
    // storing as an expected value.
    std::string outlines() {
        int status = 0;
        const std::string paths = W.routeMcpRequest("GET", "/paths", "", status);
        return "shapes " + std::to_string(W.project.PathList->count()) + " outlines " +
               std::to_string(std::hash<std::string>()(paths));
    }

    // What must not change on a refused request.
    std::string state() {
        // Adds the two history depths to the outlines. A route that took a snapshot before it
        // refused the request would show here as a higher undo depth even if the shapes were the
        // same.
        return outlines() + " undo " + std::to_string(W.editing.FUndoHistory.undoDepth()) + " redo " +
               std::to_string(W.editing.FUndoHistory.redoDepth());
    }

    // Sends the request and checks the reply's form and the unchanged drawing;
    // the reply body.
    std::string refused(const std::string& method, const std::string& path, const std::string& body,
                        const std::string& expected = {}) {
        // Taken afresh for each request, so if an earlier one did change the drawing, the failure
        // stays with that request and isn't reported again for the later ones.
        const std::string before = state();
        int status = 0;
        const std::string reply = W.routeMcpRequest(method, path, body, status);
        // The body is cut to 200 characters to keep the message readable; the request itself was
        // sent in full.
        const std::string where = method + " " + path + " " + body.substr(0, 200) + " -> " +
                                  std::to_string(status) + " " + reply;
        EXPECT_TRUE(status == 200 || status == 400) << where;
        const std::optional<TJson> json = jsonio::parse(reply);
        EXPECT_TRUE(json && json->is_object()) << where;
        if (json && json->is_object()) {
            // The error text is required in both forms of refusal. The ok member is optional, as
            // some routes leave it out, but where present it must be false.
            EXPECT_TRUE(json->contains("error") && (*json)["error"].is_string()) << where;
            if (json->contains("ok")) {
                EXPECT_EQ((*json)["ok"], false) << where;
            }
        }
        // The value "400" checks the status alone and leaves the error text open. Callers that
        // care about the text look at the returned reply.
        if (expected == "400") {
            EXPECT_EQ(status, 400) << where;
        } else if (!expected.empty()) {
            // An expected text also demands status 200. With any other status the comparison gets
            // "status 400" or the like instead of the reply, which can't match and shows the cause
            // in the message.
            EXPECT_EQ(status == 200 ? reply : std::string("status ") + std::to_string(status), expected) << where;
        }
        // Compared after the reply checks, so a request that was refused in words but still
        // altered something fails too.
        EXPECT_EQ(state(), before) << where;
        return reply;
    }
};

// Numbers that are valid JSON but no usable id: one above and one below the range of a 32-bit int,
// a negative one, minus zero, a fraction, an id not handed out and the deleted one.
std::vector<std::string> idValues(const Window& w) {
    return {"2147483648", "-2147483649", "-1", "-0", "1.5", "99999", std::to_string(w.Deleted)};
}

std::string bracketed(const std::string& s) {
    // The round brackets matter: they choose the constructor for one character '['. With braces
    // the 1 would itself be taken as a character and the string would have two.
    std::string r(1, '[');
    r += s;
    r += ']';
    return r;
}

// Repeats one element four times to get the length a Bezier needs. points4("1") gives [1,1,1,1],
// which has the right count but elements that are no points, so it gets past a check of the length
// alone.
std::string points4(const std::string& p) { return "[" + p + "," + p + "," + p + "," + p + "]"; }

// Builds the table of routes for one window; the ids in it are those of w, so it must be used with
// that same window. To cover a new body route, add a row whose Good values together form a request
// the route accepts; otherwise a refusal proves nothing about the bad member.
std::vector<RouteCase> bodyRoutes(const Window& w) {
    // LineA is the shape that gets worked on; LineB serves as the second line of the chamfer and
    // as the mirror axis.
    const std::string a = std::to_string(w.LineA), b = std::to_string(w.LineB);
    const std::string invalid = R"({"error":"invalid JSON body"})";
    // This point lies on LineA. Together with (35,0) it forms a valid start and end for stitching
    // along that line.
    const std::string pt = R"({"x":5,"y":0})";
    // The extra bodies hold good required members and one defect elsewhere, or values that are bad
    // only in combination: the same line twice for a chamfer, equal start and end points, or a
    // point at (500,500), far from the shapes. For divisions, 2147483648 doesn't fit an int, while
    // 2147483647 and 1001 do fit and must still be refused. The point (5,0) for /stitch/loop is on
    // LineA, which is no loop.
    return {
        {"POST", "/ruler", {{"x1", "0", Kind::Number}, {"y1", "0", Kind::Number}, {"x2", "40", Kind::Number},
                            {"y2", "0", Kind::Number}}, invalid, "400", {}},
        {"POST", "/resolve_shape", {{"shapeId", a, Kind::Id}}, invalid, R"({"error":"shapeId is required"})", {}},
        {"POST", "/split_at_intersection", {{"shapeId", a, Kind::Id}, {"x", "20", Kind::Number},
                                             {"y", "0", Kind::Number}},
         invalid, R"({"error":"shapeId,x,y are required"})", {}},
        {"POST", "/shapes/line", {{"x1", "0", Kind::Number}, {"y1", "0", Kind::Number}, {"x2", "5", Kind::Number},
                                  {"y2", "5", Kind::Number}}, invalid, "400", {}},
        {"POST", "/shapes/circle", {{"cx", "0", Kind::Number}, {"cy", "0", Kind::Number}, {"r", "5", Kind::Number}},
         invalid, "400", {}},
        {"POST", "/shapes/arc", {{"cx", "0", Kind::Number}, {"cy", "0", Kind::Number}, {"r", "5", Kind::Number},
                                 {"startAngle", "0", Kind::Number}, {"endAngle", "1", Kind::Number}},
         invalid, "400", {}},
        {"POST", "/shapes/bezier", {{"points", points4(pt), Kind::PointArray}}, invalid,
         R"({"error":"points must have exactly 4 elements [P0,C1,C2,P1]"})",
         {R"({"points":[{"x":1,"y":1},{"x":2},{"x":3,"y":3},{"x":4,"y":4}]})",
          R"({"points":[1,2,3,4]})", R"({"points":[null,null,null,null]})"}},
        {"POST", "/shapes/stitch_hole", {{"cx", "0", Kind::Number}, {"cy", "0", Kind::Number}}, invalid, "400",
         {R"({"cx":1,"cy":1,"angle":"9"})", R"({"cx":1,"cy":1,"stitchType":5})", R"({"cx":1,"cy":1,"angle":1e999})"}},
        {"POST", "/stitch/along_path", {{"startPoint", pt, Kind::Point}, {"endPoint", R"({"x":35,"y":0})", Kind::Point}},
         invalid, R"({"error":"startPoint and endPoint are required"})",
         {R"({"startPoint":{"x":5,"y":0},"endPoint":{"x":35,"y":0},"pitchMm":0})",
          R"({"startPoint":{"x":5,"y":0},"endPoint":{"x":35,"y":0},"pitchMm":-4})",
          R"({"startPoint":{"x":5,"y":0},"endPoint":{"x":35,"y":0},"pitchMm":"4"})",
          R"({"startPoint":{"x":5,"y":0},"endPoint":{"x":35,"y":0},"mode":"count","holeCount":"9"})",
          R"({"startPoint":{"x":5,"y":0},"endPoint":{"x":35,"y":0},"mode":"count","holeCount":1})",
          R"({"startPoint":{"x":5,"y":0},"endPoint":{"x":5,"y":0}})",
          R"({"startPoint":{"x":5,"y":0},"endPoint":{"x":500,"y":500}})"}},
        {"POST", "/shapes/chamfer", {{"lineId1", a, Kind::Id}, {"lineId2", b, Kind::Id}}, invalid,
         R"({"error":"lineId1 and lineId2 are required"})",
         {"{\"lineId1\":" + a + ",\"lineId2\":" + b + ",\"radiusMm\":\"5\"}",
          "{\"lineId1\":" + a + ",\"lineId2\":" + a + "}"}},
        {"POST", "/shapes/offset/smart", {{"shapeIds", bracketed(a), Kind::IdArray},
                                          {"directionPoint", R"({"x":5,"y":5})", Kind::Point},
                                          {"distanceMm", "2", Kind::Number}},
         invalid, R"({"error":"shapeIds is required and must be non-empty"})",
         {"{\"shapeIds\":[" + a + "],\"directionPoint\":{\"x\":5,\"y\":5},\"distanceMm\":2,\"closed\":1}"}},
        {"POST", "/shapes/smooth_chain", {{"shapeIds", bracketed(std::to_string(w.Bezier)), Kind::IdArray}}, invalid,
         R"({"error":"shapeId or shapeIds is required"})",
         {R"({"shapeId":"1"})", R"({"shapeId":null})", R"({"shapeId":99999})", R"({"shapeId":1e999})"}},
        {"POST", "/shapes/smooth_chain_g2", {{"shapeIds", bracketed(std::to_string(w.Bezier)), Kind::IdArray}},
         invalid, R"({"error":"shapeId or shapeIds is required"})",
         {R"({"shapeId":"1"})", R"({"shapeId":null})", R"({"shapeId":99999})", R"({"shapeId":1e999})"}},
        {"POST", "/shapes/trim", {{"point", R"({"x":30,"y":0})", Kind::Point}},
         R"({"ok":false,"error":"invalid JSON body"})", R"({"ok":false,"error":"point is required"})",
         {R"({"point":{"x":30}})", R"({"point":{"x":"30","y":0}})", R"({"point":{"x":1e999,"y":0}})",
          R"({"point":{"x":500,"y":500}})"}},
        {"POST", "/shapes/offset", {{"distanceMm", "2", Kind::Number}, {"directionPoint", R"({"x":5,"y":5})", Kind::Point}},
         invalid, R"({"error":"distanceMm is required"})",
         {"{\"distanceMm\":2,\"directionPoint\":{\"x\":5,\"y\":5},\"shapeIds\":5}",
          "{\"distanceMm\":2,\"directionPoint\":{\"x\":5,\"y\":5},\"shapeIds\":[\"1\"]}",
          "{\"distanceMm\":2,\"directionPoint\":{\"x\":5,\"y\":5},\"shapeIds\":[" + a + "," + a + "]}",
          "{\"distanceMm\":2,\"directionPoint\":{\"x\":5,\"y\":5},\"shapeIds\":[" + a + "],\"paletteIdx\":999}",
          "{\"distanceMm\":2,\"directionPoint\":{\"x\":5,\"y\":5},\"shapeIds\":[" + a + "],\"paletteIdx\":\"1\"}"}},
        {"POST", "/stitch/loop", {{"pointOnLoop", R"({"x":65,"y":30})", Kind::Point}}, invalid,
         R"({"error":"pointOnLoop is required"})",
         {R"({"pointOnLoop":{"x":65,"y":30},"pitchMm":"4"})", R"({"pointOnLoop":{"x":65,"y":30},"pitchMm":1e999})",
          R"({"pointOnLoop":{"x":65,"y":30},"cornerMode":"0"})", R"({"pointOnLoop":{"x":500,"y":500}})",
          R"({"pointOnLoop":{"x":5,"y":0}})"}},
        {"POST", "/hit_test", {{"x", "5", Kind::Number}, {"y", "0", Kind::Number}}, invalid,
         R"({"error":"x and y are required"})",
         {R"({"x":5,"y":0,"dxPx":"1"})", R"({"x":5,"y":0,"mode":5})"}},
        {"POST", "/click", {{"x", "5", Kind::Number}, {"y", "0", Kind::Number}}, invalid,
         R"({"error":"x and y are required"})", {R"({"x":5,"y":0,"dxPx":"1"})"}},
        {"POST", "/mirror", {{"axisId", b, Kind::Id}, {"shapeIds", bracketed(a), Kind::IdArray}}, invalid,
         R"({"error":"axisId is required"})", {}},
        {"POST", "/center_line", {{"x1", "0", Kind::Number}, {"y1", "0", Kind::Number}, {"x2", "40", Kind::Number},
                                  {"y2", "0", Kind::Number}, {"lengthMm", "10", Kind::Number}},
         invalid, R"({"error":"x1,y1,x2,y2,lengthMm are required"})",
         {R"({"x1":0,"y1":0,"x2":40,"y2":0,"lengthMm":10,"divisions":"2"})",
          R"({"x1":0,"y1":0,"x2":40,"y2":0,"lengthMm":10,"divisions":1.5})",
          R"({"x1":0,"y1":0,"x2":40,"y2":0,"lengthMm":10,"divisions":2147483648})",
          R"({"x1":0,"y1":0,"x2":40,"y2":0,"lengthMm":10,"divisions":2147483647})",
          R"({"x1":0,"y1":0,"x2":40,"y2":0,"lengthMm":10,"divisions":1001})",
          R"({"x1":0,"y1":0,"x2":40,"y2":0,"lengthMm":10,"drawEdges":1})"}},
        {"POST", "/distance_marking", {{"refShapeId", a, Kind::Id}, {"x", "10", Kind::Number}, {"y", "0", Kind::Number}},
         invalid, R"({"error":"refShapeId,x,y are required"})", {}},
        {"POST", "/thread", {}, invalid, "", {R"({"cycleMm":"5"})", R"({"code":5})", R"({"diameterMm":1e999})",
                                            R"({"code":"X","shapeIds":5})", R"({"code":"X","shapeIds":["a"]})",
                                            R"({"leatherMm":null})", R"({"startPhase":[1]})"}},
    };
}

// Bodies that are no JSON object at all.
const std::vector<std::string> kNotAnObject = {"", "not json", "{\"x\":", "[1,2]", "[]", "42", "null", "\"text\"",
                                               "{} {}", std::string("{\"a\":\"\xff\"}")};

// Runs each row through the same stages: bodies that are no object, {}, one member missing, one
// member wrong, then the extra bodies. One window serves the whole table, which works because a
// refused request leaves it as it was.
TEST(RouteRobustness, EveryBodyRouteRefusesBadBodiesWithItsOwnReplyAndChangesNothing) {
    Window w;
    for (const RouteCase& r : bodyRoutes(w)) {
        SCOPED_TRACE(r.Method + " " + r.Path);
        for (const std::string& body : kNotAnObject) w.refused(r.Method, r.Path, body, r.InvalidBody);
        if (!r.EmptyObject.empty()) w.refused(r.Method, r.Path, "{}", r.EmptyObject);

        Members good;
        // The complete good body is not sent itself, since it would change the drawing; it is the
        // base from which the broken ones are made.
        for (const Member& m : r.Required) good.push_back({m.Key, m.Good});
        for (const Member& m : r.Required) {
            // Drops one member at a time while the others stay good. No reply text is given,
            // because the wording may depend on which member is missing.
            w.refused(r.Method, r.Path, objectText(without(good, m.Key)));
            // A fresh copy for each member, since the values for its kind are appended below and
            // must not reach the next member.
            std::vector<std::string> values = kWrongValues;
            if (m.Type == Kind::Id) {
                for (const std::string& v : idValues(w)) values.push_back(v);
            } else if (m.Type == Kind::IdArray) {
                // Separates a value that is no list from lists with a bad element. The empty list
                // is included: it has the right type but names no shape to work on.
                values.insert(values.end(), {"[]", "5", "[\"1\"]", "[null]", "[1.5]", "[2147483648]", "[-1]",
                                             "[99999]", bracketed(std::to_string(w.Deleted))});
            } else if (m.Type == Kind::Point) {
                // Covers a point with one coordinate missing, with one of the wrong type or out of
                // range, and a pair written as an array.
                values.insert(values.end(), {R"({"x":1})", R"({"y":1})", R"({"x":"1","y":1})", R"({"x":1,"y":null})",
                                             R"({"x":1e999,"y":1})", "[1,2]"});
            } else if (m.Type == Kind::PointArray) {
                // Too few elements, none or one, and the right number of elements of the wrong
                // type.
                values.insert(values.end(), {"[]", points4("1"), bracketed(R"({"x":1,"y":1})")});
            }
            // A value equal to the good one would make a valid request, so it is passed over. The
            // comparison is by text: "5" in quotes still counts as different from 5.
            for (const std::string& v : values)
                if (v != m.Good) w.refused(r.Method, r.Path, objectText(with(good, m.Key, v)));
        }
        for (const std::string& body : r.ExtraBad) w.refused(r.Method, r.Path, body);
    }
}

// Ids that name a shape of a kind the route cannot take.
TEST(RouteRobustness, IdsOfTheWrongKindAreRefused) {
    Window w;
    const std::string a = std::to_string(w.LineA), b = std::to_string(w.LineB);
    // These ids exist, so the request gets past the lookup and has to fail on the kind of shape.
    // The circle isn't in the list because the split route takes circles, as its error text says.
    for (const int id : {w.DotId, w.TextId, w.Ellipse, w.Hole}) {
        const std::string s = std::to_string(id);
        SCOPED_TRACE(s);
        // The other id is a real line in both chamfer requests, so the reply must name the member
        // that is at fault.
        w.refused("POST", "/shapes/chamfer", "{\"lineId1\":" + s + ",\"lineId2\":" + b + "}",
                  R"({"ok":false,"error":"lineId1 is not a line"})");
        w.refused("POST", "/shapes/chamfer", "{\"lineId1\":" + a + ",\"lineId2\":" + s + "}",
                  R"({"ok":false,"error":"lineId2 is not a line"})");
        w.refused("POST", "/mirror", "{\"axisId\":" + s + ",\"shapeIds\":[" + a + "]}",
                  R"({"error":"axis must be a LINE"})");
        // (20,0) is a true crossing of the two lines, which leaves the kind of the shape as the
        // reason for the refusal.
        w.refused("POST", "/split_at_intersection", "{\"shapeId\":" + s + ",\"x\":20,\"y\":0}",
                  R"({"error":"only LINE/ARC/CIRCLE can be split at an intersection"})");
        w.refused("POST", "/shapes/offset/smart",
                  "{\"shapeIds\":[" + s + "],\"directionPoint\":{\"x\":5,\"y\":5},\"distanceMm\":2}",
                  "{\"error\":\"shape type not supported for smart offset\",\"id\":" + s + "}");
        // Smoothing a chain without a Bezier curve is no error: nothing
        // moves, so no step is recorded either.
        for (const char* path : {"/shapes/smooth_chain", "/shapes/smooth_chain_g2"}) {
            // The two ways of naming the shape differ: a single shapeId is refused here, while the
            // same id in shapeIds succeeds with nothing updated. The latter can't go through
            // refused(), which insists on an error, so the checks are written out below.
            w.refused("POST", path, "{\"shapeId\":" + s + "}", R"({"ok":false,"error":"no shapes in chain"})");
            for (const std::string& body : {"{\"shapeIds\":" + bracketed(s) + "}"}) {
                const std::string before = w.outlines();
                const int depth = w.W.editing.FUndoHistory.undoDepth();
                int status = 0;
                const std::string reply = w.W.routeMcpRequest("POST", path, body, status);
                EXPECT_EQ(status, 200);
                // rfind with position 0 tests for a prefix; what follows updatedCount in the reply
                // is left open.
                EXPECT_EQ(reply.rfind("{\"ok\":true,\"updatedCount\":0,", 0), 0u) << path << " " << body << " " << reply;
                EXPECT_EQ(w.outlines(), before) << path << " " << body;
                EXPECT_EQ(w.W.editing.FUndoHistory.undoDepth(), depth) << path << " " << body;
            }
        }
        w.refused("POST", "/distance_marking", "{\"refShapeId\":" + s + ",\"x\":500,\"y\":500}");
    }
}

TEST(RouteRobustness, IdsInThePathThatNameNoShapeAreRefused) {
    Window w;
    const std::string deleted = std::to_string(w.Deleted);
    // The id must be plain digits within range. "%31" would become 1 if it were decoded and " 1"
    // if blanks were skipped; "1e3" is a number in JSON but not here, and the twenty nines exceed
    // even 64 bits.
    for (const std::string& tail : {std::string("abc"), std::string("-1"), std::string("2147483648"),
                                    std::string("1.5"), std::string("1e3"), std::string("%31"), std::string(" 1"),
                                    std::string("99999999999999999999"), std::string("")}) {
        SCOPED_TRACE(tail);
        // The empty tail is tried with PUT alone, whose error text also differs from that of GET
        // and DELETE.
        if (!tail.empty()) {
            w.refused("GET", "/shapes/" + tail, "", R"({"error":"invalid id"})");
            w.refused("DELETE", "/shapes/" + tail, "", R"({"error":"invalid id"})");
        }
        w.refused("PUT", "/shapes/" + tail, R"({"x1":0,"y1":0,"x2":1,"y2":1})", R"({"error":"invalid id in path"})");
    }
    // Well-formed ids, so the answer changes from an invalid id to a shape not found, with the id
    // repeated in the reply. GET leaves out the ok member that DELETE and PUT send.
    for (const std::string& id : {std::string("99999"), deleted, std::string("0")}) {
        w.refused("GET", "/shapes/" + id, "", "{\"error\":\"shape not found\",\"id\":" + id + "}");
        w.refused("DELETE", "/shapes/" + id, "", "{\"ok\":false,\"error\":\"shape not found\",\"id\":" + id + "}");
        w.refused("PUT", "/shapes/" + id, R"({"x1":0,"y1":0,"x2":1,"y2":1})",
                  "{\"ok\":false,\"error\":\"shape not found\",\"id\":" + id + "}");
    }
}

// PUT must change nothing when any value it would apply is unusable.
TEST(RouteRobustness, ChangingAShapeWithUnusableValuesChangesNothing) {
    Window w;
    const std::string line = "/shapes/" + std::to_string(w.LineA);
    const std::string circle = "/shapes/" + std::to_string(w.Circle);
    const std::string bezier = "/shapes/" + std::to_string(w.Bezier);
    for (const std::string& body : kNotAnObject) w.refused("PUT", line, body, R"({"error":"invalid JSON body"})");
    for (const std::string& v : kWrongValues) {
        SCOPED_TRACE(v);
        w.refused("PUT", line, R"({"x1":)" + v + R"(,"y1":0,"x2":1,"y2":1})");
        // The usable paletteIdx comes first and the bad value last, so the route has to check the
        // whole body before it applies the first value.
        w.refused("PUT", line, R"({"paletteIdx":2,"x1":0,"y1":0,"x2":1,"y2":)" + v + "}");
        w.refused("PUT", circle, R"({"cx":0,"cy":0,"r":)" + v + "}");
        // Gives the circle two radii instead of r, with the bad value between good ones, to reach
        // the other form of the body.
        w.refused("PUT", circle, R"({"paletteIdx":2,"cx":0,"cy":)" + v + R"(,"rx":1,"ry":2})");
        w.refused("PUT", bezier, R"({"paletteIdx":2,"points":)" + v + "}");
    }
    // A line needs its four coordinates together: x1 alone is refused, and the good paletteIdx
    // beside it must not be applied either.
    w.refused("PUT", line, R"({"paletteIdx":2,"x1":0})");
    w.refused("PUT", bezier, R"({"points":[{"x":1,"y":1}]})", R"({"error":"bezier requires points:[P0,C1,C2,P1]"})");
    // The count of four is right, but the second point has no y. Both the length and each point's
    // members have to be checked.
    w.refused("PUT", bezier, R"({"paletteIdx":2,"points":[{"x":1,"y":1},{"x":1},{"x":1,"y":1},{"x":1,"y":1}]})");
}

TEST(RouteRobustness, BulkDeleteWithUnusableIdsDeletesNothing) {
    Window w;
    // The last list starts with LineA's real id and ends with a string. The line must survive, so
    // the list has to be checked to its end before the first deletion.
    for (const std::string& ids : {std::string("[\"1\"]"), std::string("[null]"), std::string("[1.5]"),
                                   std::string("[2147483648]"), std::string("[1e999]"),
                                   bracketed(std::to_string(w.LineA) + ",\"x\"")}) {
        w.refused("DELETE", "/shapes", "{\"ids\":" + ids + "}");
    }
    // Integers that name no shape are not an error here, unlike "-1" as an id in the path: the
    // reply has status 200, counts no deletion and lists the three ids as not found.
    const std::string before = w.state();
    int status = 0;
    const std::string none = w.W.routeMcpRequest(
        "DELETE", "/shapes", "{\"ids\":[-1,99999," + std::to_string(w.Deleted) + "]}", status);
    EXPECT_EQ(status, 200);
    const TJson reply = jsonio::parse(none).value_or(TJson());
    EXPECT_EQ(reply.value("deletedCount", -1), 0) << none;
    EXPECT_EQ(reply["notFoundIds"].size(), 3u) << none;
    EXPECT_EQ(w.state(), before) << "nothing deleted, no snapshot";
    w.W.routeMcpRequest("DELETE", "/shapes", "{\"ids\":[]}", status);
    EXPECT_EQ(w.state(), before) << "an empty list deletes nothing";
}

// A probe far outside the view has no finite screen position: the reply
// stays JSON and nothing of the drawing changes.
TEST(RouteRobustness, ProbesFarOutsideTheViewStillAnswerJson) {
    Window w;
    for (const char* path : {"/hit_test", "/click"}) {
        // 3e38 still fits a single, whose limit is about 3.4e38, so the number itself is accepted.
        // At the scale of 10 it becomes 3e39 on the screen, which doesn't fit. The second body
        // puts the large number into dxPx at an ordinary point.
        for (const std::string& body : {std::string(R"({"x":3e38,"y":-3e38})"), std::string(R"({"x":0,"y":0,"dxPx":3e38})")}) {
            SCOPED_TRACE(std::string(path) + " " + body);
            const std::string before = w.state();
            int status = 0;
            const std::string reply = w.W.routeMcpRequest("POST", path, body, status);
            EXPECT_EQ(status, 200);
            const std::optional<TJson> json = jsonio::parse(reply);
            // ASSERT leaves the test here, because the next check dereferences json.
            ASSERT_TRUE(json && json->is_object()) << reply;
            EXPECT_EQ((*json)["ok"], true);
            EXPECT_EQ(w.state(), before);
        }
    }
}

// An offset beyond the coordinate range adds nothing.
TEST(RouteRobustness, OffsetsBeyondTheCoordinateRangeAddNothing) {
    Window w;
    // The routes draw nothing this large any more; a project file may still hold it.
    const float r = 3e38f;
    // The arc runs from angle 0 to 1 radian, which is the 57.29578 degrees given last. Its
    // coordinates are finite, but moving it outward by another 3e38 would give 6e38, beyond a
    // single.
    const int arc = w.direct([r](TKV_Path& s) {
        s.drawArcPath({0, 0}, {r, r}, {r, 0}, {r * std::cos(1.0f), r * std::sin(1.0f)}, 57.29578f);
    });
    w.W.saveUndoSnapshot(QStringLiteral("far arc"));
    const std::string id = std::to_string(arc);
    // An offset that would leave the single's range is refused: its distance
    // and point lie beyond the drawing's limits.
    const std::string reply = w.refused(
        "POST", "/shapes/offset",
        "{\"distanceMm\":3e38,\"directionPoint\":{\"x\":3.3e38,\"y\":3.3e38},\"shapeIds\":[" + id + "]}", "400");
    // "400" compared only the status, so the text is checked here to make sure the range was the
    // reason and not, for instance, the id.
    EXPECT_NE(reply.find("lies beyond the drawing's limits"), std::string::npos) << reply;
    w.refused("POST", "/shapes/offset/smart",
              "{\"shapeIds\":[" + id + "],\"directionPoint\":{\"x\":3.3e38,\"y\":3.3e38},\"distanceMm\":3e38}", "400");
}

// Routes that read no body ignore whatever is sent; queries never change anything.
TEST(RouteRobustness, RoutesWithoutABodyIgnoreOne) {
    Window w;
    const std::vector<std::pair<std::string, std::string>> readers = {
        {"GET", "/paths"}, {"GET", "/intersections"}, {"GET", "/doc"}, {"GET", "/lint"}, {"GET", "/stitch_hosts"},
        {"GET", "/threads"}, {"GET", "/"}, {"POST", "/viewport/fit"}, {"POST", "/viewport"}};
    for (const auto& [method, path] : readers) {
        int status = 0;
        // The reply without a body is the yardstick for the others. For the two viewport routes
        // this first call also brings the view to the state in which repeating it gives the same
        // reply.
        const std::string plain = w.W.routeMcpRequest(method, path, "", status);
        for (const std::string& body : kNotAnObject) {
            SCOPED_TRACE(method + " " + path + " " + body);
            const std::string before = w.state();
            const std::string reply = w.W.routeMcpRequest(method, path, body, status);
            EXPECT_EQ(status, 200);
            EXPECT_EQ(reply, plain);
            EXPECT_EQ(w.state(), before);
        }
    }
    // These are JSON objects, so /viewport does read them. It answers ok instead of refusing, and
    // the unusable numbers must not reach the view.
    for (const std::string& body : {std::string(R"({"scale":"5"})"), std::string(R"({"scale":1e999})"),
                                    std::string(R"({"scale":null,"centerX":"1","centerY":[2]})"),
                                    std::string(R"({"centerX":1e999,"centerY":-1e999})")}) {
        SCOPED_TRACE(body);
        const std::string before = w.state();
        int status = 0;
        const std::string reply = w.W.routeMcpRequest("POST", "/viewport", body, status);
        EXPECT_EQ(status, 200) << reply;
        EXPECT_EQ(reply.rfind("{\"ok\":true", 0), 0u) << reply;
        EXPECT_EQ(w.state(), before);
        // state() covers the drawing and its history but not the view, so scale and offset are
        // checked on their own. An infinity stored there would spoil later conversions between
        // screen and drawing.
        EXPECT_TRUE(std::isfinite(w.W.canvas.FScale.X) && std::isfinite(w.W.canvas.FOffset.X) &&
                    std::isfinite(w.W.canvas.FOffset.Y))
            << reply;
        // Fits the view again, so that the next body doesn't start from what this one left behind.
        w.W.routeMcpRequest("POST", "/viewport/fit", "", status);
    }
    // Undo and redo with a garbage body step exactly as without one.
    int status = 0;
    // The fixture has left steps to undo, so the depth can drop by one. The redo must bring it
    // back to the same value and leave nothing more to redo.
    const int depth = w.W.editing.FUndoHistory.undoDepth();
    const std::string undo = w.W.routeMcpRequest("POST", "/undo", "[garbage", status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(w.W.editing.FUndoHistory.undoDepth(), depth - 1) << undo;
    const std::string redo = w.W.routeMcpRequest("POST", "/redo", "{\"x\":", status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(w.W.editing.FUndoHistory.undoDepth(), depth) << redo;
    EXPECT_EQ(w.W.editing.FUndoHistory.redoDepth(), 0) << redo;
}

} // namespace
