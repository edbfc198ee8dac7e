// The dispatcher without a socket: route matching, the root listing, the
// 404 and 500 replies, the JSON conventions (strings, number texts, ids from
// paths) and which routes count as changing the document.
#include "McpFixtures.h"

#include <gtest/gtest.h>

using namespace mcptest;

namespace {

// Checks the dispatcher from two sides: whole requests sent through a test window, and its static
// helpers called directly with a method, path or value. Request tests compare the status and
// usually the exact JSON text, so member order and number format are part of what they fix.
// Wherever an earlier request could leave shapes or undo tags behind, each case gets its own
// window. A matched route can report an error with status 200, 400 or 409, while 404 means that no
// route took the request.
struct MatchCase {
    const char* name;
    const char* method;
    const char* path;
    int status;
    // With nullptr the reply must still go through Api::json, but its text is not compared.
    const char* body;  // exact reply, or nullptr to check only the status
};

} // namespace

TEST(McpDispatcher, RouteMatchingFollowsTheTableRules) {
    // Fixed paths ignore letter case, but the /shapes/ prefix of the id routes does not. The id
    // routes match on the prefix alone and read the id later, so GET /shapes/line gets "invalid
    // id" with status 200 and not a 404.
    const MatchCase cases[] = {
        {"method and fixed path ignore letter case", "get", "/PATHS", 200, "{\"paths\":[],\"count\":0}"},
        {"a trailing slash is another path", "GET", "/paths/", 404,
         "{\"error\":\"unknown endpoint\",\"method\":\"GET\",\"path\":\"/paths/\"}"},
        {"no prefix match on fixed paths", "GET", "/paths/x", 404, nullptr},
        {"GET /shapes/ is too short for the id route", "GET", "/shapes/", 404, nullptr},
        {"the id prefix keeps its case", "GET", "/Shapes/5", 404, nullptr},
        {"PUT /shapes/ reaches the update route", "PUT", "/shapes/", 200, "{\"error\":\"invalid id in path\"}"},
        {"GET /shapes/line is an id request", "GET", "/shapes/line", 200, "{\"error\":\"invalid id\"}"},
        {"a negative id is invalid", "GET", "/shapes/-3", 200, "{\"error\":\"invalid id\"}"},
        {"DELETE /shapes is the bulk route", "DELETE", "/shapes", 200,
         "{\"ok\":true,\"deletedCount\":0,\"notFoundIds\":[]}"},
        {"DELETE /shapes/ is too short for the id route", "DELETE", "/shapes/", 404, nullptr},
        {"an unknown id", "DELETE", "/shapes/12", 200, "{\"ok\":false,\"error\":\"shape not found\",\"id\":12}"},
        {"GET on a POST route", "GET", "/shapes/circle", 200, "{\"error\":\"invalid id\"}"},
        {"POST on a GET route", "POST", "/paths", 404, nullptr},
        {"HEAD is not GET", "HEAD", "/paths", 404, nullptr},
        {"the route finder's diagnostic is served", "POST", "/ruler", 200, "{\"error\":\"invalid JSON body\"}"},
        {"lint is served", "GET", "/lint", 200, "{\"ok\":true,\"count\":0,\"warnings\":[]}"},
        {"click without a body", "POST", "/click", 200, "{\"error\":\"invalid JSON body\"}"},
        {"trim is served unlisted", "POST", "/shapes/trim", 200, nullptr},
        {"centre lines are served", "POST", "/center_line", 200, nullptr},
        {"the root", "GET", "/", 200, nullptr},
    };
    for (const MatchCase& c : cases) {
        Api api;
        const TKVMCPReply r = api.send(c.method, c.path);
        EXPECT_EQ(r.Status, c.status) << c.name;
        if (c.body) {
            EXPECT_EQ(r.Body, c.body) << c.name;
        }
        // The result is dropped; the call is made for the parsing, which also reaches the rows
        // without an expected body.
        Api::json(r);
    }
}

TEST(McpDispatcher, TheMethodsServedAtAPathFollowTheMatchingRules) {
    using V = std::vector<std::string>;
    // HEAD is listed wherever GET is, although a HEAD request sent to the dispatcher itself gets
    // 404 in the table above.
    EXPECT_EQ(TKVMCPDispatcher::methodsServedAt("/doc"), (V{"GET", "HEAD"}));
    EXPECT_EQ(TKVMCPDispatcher::methodsServedAt("/PATHS"), (V{"GET", "HEAD"}));
    EXPECT_EQ(TKVMCPDispatcher::methodsServedAt("/shapes/7"), (V{"GET", "HEAD", "PUT", "DELETE"}));
    // This path fits the fixed POST route as well as the id prefix, so the result is the union of
    // both.
    EXPECT_EQ(TKVMCPDispatcher::methodsServedAt("/shapes/line"), (V{"GET", "HEAD", "POST", "PUT", "DELETE"}));
    // GET and DELETE need at least one character after the slash and PUT does not, which leaves
    // PUT alone here.
    EXPECT_EQ(TKVMCPDispatcher::methodsServedAt("/shapes/"), (V{"PUT"}));
    EXPECT_EQ(TKVMCPDispatcher::methodsServedAt("/shapes"), (V{"DELETE"}));
    EXPECT_EQ(TKVMCPDispatcher::methodsServedAt("/undo"), (V{"POST"}));
    EXPECT_TRUE(TKVMCPDispatcher::methodsServedAt("/paths/").empty());
    EXPECT_TRUE(TKVMCPDispatcher::methodsServedAt("/Shapes/7").empty());
}

TEST(McpDispatcher, NotFoundRepliesEchoMethodAndPathAsJsonStrings) {
    Api api;
    // The path mixes a quote, a backslash, a control character, a valid two-byte character and a
    // lone 0xFF byte. Parsing the reply undoes the escapes, so the comparison below shows what a
    // client would read.
    const TKVMCPReply r = api.send("PATCH", "/a\"b\\c\x01/\xC3\xA9\xFF");
    EXPECT_EQ(r.Status, 404);
    const TJson j = Api::json(r);
    EXPECT_EQ(j.value("error", ""), "unknown endpoint");
    EXPECT_EQ(j.value("method", ""), "PATCH");
    // Valid UTF-8 stays, an invalid byte becomes U+FFFD.
    EXPECT_EQ(j.value("path", ""), "/a\"b\\c\x01/\xC3\xA9\xEF\xBF\xBD");
}

TEST(McpDispatcher, RootListingNamesTheServedRoutesInTheListingOrder) {
    Api api;
    const TKVMCPReply r = api.send("GET", "/");
    EXPECT_EQ(r.Status, 200);
    // Compared as one text, so adding, renaming or moving a listed route means editing this string
    // too.
    EXPECT_EQ(r.Body,
              "{\"name\":\"Korvel MCP\",\"phase\":1,\"endpoints\":[\"GET /paths\",\"GET /intersections\","
              "\"POST /ruler\",\"GET /doc\",\"GET /shapes/{id}\",\"POST /shapes/line\",\"POST /shapes/circle\","
              "\"POST /shapes/arc\",\"POST /shapes/bezier\",\"PUT /shapes/{id}\",\"POST /shapes/stitch_hole\","
              "\"POST /stitch/along_path\",\"POST /shapes/chamfer\",\"POST /shapes/offset\","
              "\"POST /shapes/offset/smart\",\"POST /shapes/smooth_chain\",\"POST /stitch/loop\",\"POST /doc/new\",\"POST /viewport/fit\","
              "\"POST /viewport\",\"POST /hit_test\",\"POST /click\",\"POST /regularize\","
              "\"POST /fix_stitch_order\",\"GET /stitch_hosts\",\"POST /thread\",\"GET /threads\","
              "\"POST /resolve_shape\",\"POST /split_at_intersection\",\"GET /lint\",\"POST /mirror\","
              "\"POST /center_line\",\"POST /distance_marking\","
              "\"DELETE /shapes/{id}\",\"DELETE /shapes (body:{ids:[...]} for bulk, no body = clear all)\"]}");
    // Every listed endpoint is served; undo and redo are served unlisted.
    for (const auto& e : Api::json(r)["endpoints"]) {
        // An entry is "METHOD path", sometimes with a remark behind it: "DELETE /shapes
        // (body:...)" gives the method DELETE and the path "/shapes".
        const std::string text = e.get<std::string>();
        const std::string method = text.substr(0, text.find(' '));
        std::string path = text.substr(text.find(' ') + 1);
        // Cuts the remark off; without a second space find returns npos and the path stays whole.
        path = path.substr(0, path.find(' '));
        // The pattern is replaced by a real id, so the route is looked up with a path as a client
        // would send it.
        if (path == "/shapes/{id}") path = "/shapes/1";
        EXPECT_NE(TKVMCPDispatcher::findRoute(method, path), nullptr) << text;
    }
    EXPECT_NE(TKVMCPDispatcher::findRoute("POST", "/undo"), nullptr);
    EXPECT_NE(TKVMCPDispatcher::findRoute("POST", "/redo"), nullptr);
}

// The answer depends on method and path alone, so a route counts as changing the document even
// when a given request would be refused. Moving the viewport does not count, and an unknown route
// answers false.
TEST(McpDispatcher, RoutesThatChangeTheDocument) {
    const struct {
        const char* method;
        const char* path;
        bool changes;
    } cases[] = {
        {"GET", "/paths", false},         {"GET", "/doc", false},           {"GET", "/shapes/4", false},
        {"GET", "/intersections", false}, {"GET", "/", false},              {"POST", "/viewport", false},
        {"POST", "/viewport/fit", false}, {"POST", "/shapes/line", true},   {"POST", "/shapes/circle", true},
        {"POST", "/shapes/arc", true},    {"POST", "/shapes/bezier", true}, {"POST", "/shapes/stitch_hole", true},
        {"PUT", "/shapes/4", true},       {"DELETE", "/shapes", true},      {"DELETE", "/shapes/4", true},
        {"POST", "/undo", true},          {"POST", "/redo", true},          {"POST", "/doc/new", true},
        {"POST", "/nowhere", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TKVMCPDispatcher::routeChangesDocument(c.method, c.path), c.changes) << c.method << ' ' << c.path;
}

TEST(McpDispatcher, RoutesWithABodyAnswerInvalidJsonBodyForAnythingButAnObject) {
    const char* routes[][2] = {{"POST", "/shapes/line"},   {"POST", "/shapes/circle"},
                               {"POST", "/shapes/arc"},    {"POST", "/shapes/bezier"},
                               {"POST", "/shapes/stitch_hole"}};
    // Arrays, numbers, strings and null are valid JSON, yet they get the same reply as broken
    // text, because these routes read named members.
    const char* bodies[] = {"", "not json", "[1,2]", "3", "\"text\"", "{\"x1\":", "null"};
    for (const auto& route : routes)
        for (const char* body : bodies) {
            Api api;
            const TKVMCPReply r = api.send(route[0], route[1], body);
            EXPECT_EQ(r.Status, 200) << route[1] << " with " << body;
            EXPECT_EQ(r.Body, "{\"error\":\"invalid JSON body\"}") << route[1] << " with " << body;
            EXPECT_TRUE(api.W.Doc.isEmpty());
            EXPECT_TRUE(api.W.Tags.empty());
        }
}

// A bad value is the client's fault (400), so that clients do not retry it as
// they retry server failures.
TEST(McpDispatcher, MissingOrMistypedRequiredMembersFailWith400AndCreateNothing) {
    // Optional members are checked too once they are present, as the rows for angle and stitchType
    // show. 1e300 is a valid JSON number but far above the largest float, about 3.4e38. Elements
    // of "points" are counted from 0, so element 1 is the second point.
    const struct {
        const char* path;
        const char* body;
        const char* message;
    } cases[] = {
        {"/shapes/line", "{\"x1\":0,\"y1\":0,\"x2\":10}", "member \"y2\" is required"},
        {"/shapes/line", "{\"x1\":\"0\",\"y1\":0,\"x2\":10,\"y2\":0}", "member \"x1\" must be a number"},
        {"/shapes/line", "{\"x1\":1e300,\"y1\":0,\"x2\":10,\"y2\":0}", "member \"x1\" is out of range"},
        {"/shapes/circle", "{\"cx\":0,\"cy\":0}", "member \"r\" is required"},
        {"/shapes/circle", "{\"cx\":0,\"cy\":true,\"r\":2}", "member \"cy\" must be a number"},
        {"/shapes/arc", "{\"cx\":0,\"cy\":0,\"r\":5,\"startAngle\":0}", "member \"endAngle\" is required"},
        {"/shapes/bezier", "{\"points\":[{\"x\":0,\"y\":0},{\"x\":1},{\"x\":2,\"y\":2},{\"x\":3,\"y\":3}]}",
         "element 1 of \"points\" must be an object with \"x\" and \"y\""},
        {"/shapes/bezier", "{\"points\":[{\"x\":0,\"y\":0},3,{\"x\":2,\"y\":2},{\"x\":3,\"y\":3}]}",
         "element 1 of \"points\" must be an object with \"x\" and \"y\""},
        {"/shapes/stitch_hole", "{\"cx\":0}", "member \"cy\" is required"},
        {"/shapes/stitch_hole", "{\"cx\":0,\"cy\":0,\"angle\":\"90\"}", "member \"angle\" must be a number"},
        {"/shapes/stitch_hole", "{\"cx\":0,\"cy\":0,\"stitchType\":3}", "member \"stitchType\" must be a string"},
    };
    for (const auto& c : cases) {
        Api api;
        // Read before the request, because the check at the end is against the window's own
        // starting value.
        const int lastId = api.W.Doc.FLastID;
        const TKVMCPReply r = api.send("POST", c.path, c.body);
        EXPECT_EQ(r.Status, 400) << c.path << ' ' << c.body;
        EXPECT_EQ(Api::json(r).value("error", ""), c.message) << c.body;
        EXPECT_TRUE(api.W.Doc.isEmpty()) << c.body;
        EXPECT_TRUE(api.W.Tags.empty()) << c.body;
        EXPECT_EQ(api.W.Doc.FLastID, lastId) << "no id is used up by a refused request";
    }
}

TEST(McpDispatcher, JsonStringsKeepUtf8AndEscapeWhatJsonRequires) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b", "\"a\\\"b\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nfeed\ttab\rcr\bbs\ffeed", "\"line\\nfeed\\ttab\\rcr\\bbs\\ffeed\""},
        {"\x01\x1F", "\"\\u0001\\u001F\""},
        {"/slash/", "\"/slash/\""},
        {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80\""},
        {"bad \xC3 end", "\"bad \xEF\xBF\xBD end\""},
        {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mcpJsonString(c.in), c.out) << c.in;
        // A second check, independent of the expected text: the result must be readable by the
        // JSON parser.
        EXPECT_TRUE(jsonio::parse(mcpJsonString(c.in)).has_value()) << c.in;
    }
}

TEST(McpDispatcher, NumberTextsUseAPointAndTheStatedDigits) {
    EXPECT_EQ(mcpUpTo3(10.0), "10");
    EXPECT_EQ(mcpUpTo3(2.5), "2.5");
    EXPECT_EQ(mcpUpTo3(0.125), "0.125");
    // Digits beyond the third are rounded, not cut: -12.3456 becomes -12.346.
    EXPECT_EQ(mcpUpTo3(-12.3456), "-12.346");
    // A value that rounds to zero loses its sign, so no "-0" reaches a client; mcpFixed does the
    // same below.
    EXPECT_EQ(mcpUpTo3(-0.0001), "0");
    EXPECT_EQ(mcpUpTo3(1234567.0), "1234567");
    EXPECT_EQ(mcpFixed(200.0, 4), "200.0000");
    EXPECT_EQ(mcpFixed(-0.004, 2), "0.00");
    // With no decimals there is no point either, and the rounding carries through: 399.6 gives
    // 400.
    EXPECT_EQ(mcpFixed(399.6, 0), "400");
    EXPECT_EQ(mcpFixed(1.0005, 3), "1.000");  // 1.0005 is stored a little below
}

TEST(McpDispatcher, IdFromPathTakesTheIntegerAfterTheLastSlash) {
    // The whole rest after the last slash must be an integer, so "12a", "1.5" and " 3" all give
    // -1. -4 comes back as it is, so a caller must refuse every negative value and not just -1.
    // 2147483647 is the largest 32-bit int; 99999999999 does not fit and gives -1.
    const struct {
        const char* path;
        int id;
    } cases[] = {
        {"/shapes/17", 17}, {"/shapes/0", 0},      {"/shapes/-4", -4},         {"/shapes/", -1},
        {"/shapes/line", -1}, {"/shapes/1.5", -1}, {"/shapes/12a", -1},        {"/shapes/ 3", -1},
        {"/shapes/-", -1},  {"/a/b/9", 9},         {"/shapes/99999999999", -1}, {"/shapes/2147483647", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(idFromPath(c.path), c.id) << c.path;
}

TEST(McpDispatcher, PathPointKindLetters) {
    // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(pathPointKindLetter(TPathPointKind::MoveTo), "M");
    EXPECT_STREQ(pathPointKindLetter(TPathPointKind::LineTo), "L");
    EXPECT_STREQ(pathPointKindLetter(TPathPointKind::CurveTo), "C");
    EXPECT_STREQ(pathPointKindLetter(TPathPointKind::Close), "Z");
}

// A state of the window that does not allow the request is neither the
// client's body nor a server failure: 409 with the message.
TEST(McpDispatcher, AStateThatDoesNotAllowTheRequestAnswers409WithItsMessage) {
    Api api;
    api.W.Current = -1;  // no current line style, and the request names none
    const TKVMCPReply r = api.send("POST", "/shapes/line", "{\"x1\":0,\"y1\":0,\"x2\":1,\"y2\":1}");
    EXPECT_EQ(r.Status, 409);
    EXPECT_EQ(Api::json(r).value("error", ""), "no line style is current and \"paletteIdx\" names none");
    EXPECT_TRUE(api.W.Doc.isEmpty());
    // A valid index still works without a current entry.
    const TKVMCPReply ok = api.send("POST", "/shapes/line", "{\"x1\":0,\"y1\":0,\"x2\":1,\"y2\":1,\"paletteIdx\":2}");
    // Same window, still without a current style: the refusal came from the missing choice, not
    // from the window as such.
    EXPECT_EQ(ok.Status, 200) << ok.Body;
}
