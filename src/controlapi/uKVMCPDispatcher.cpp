// The route table, its matching rules, the root listing and the conventions
// every route shares (number texts, JSON strings, the shape description).
#include "controlapi/uKVMCPDispatcher.h"
#include "controlapi/uKVMCPSnapshotReads.h"

#include "platform/JsonTextWriter.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

// ---- JSON conventions -------------------------------------------------------------

namespace {

// Length of the valid UTF-8 sequence at s[i], 0 when there is none.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    // Plain char may be signed, so a byte such as 0xC3 could read as a negative number; the cast
    // keeps the masks and comparisons below on values 0 to 255.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    unsigned minimum = 0;
    unsigned code = 0;
    if (c < 0x80) return 1;
    // The lead byte fixes three things: the sequence length, its payload bits and the smallest
    // code point that needs this length. For C3 A9 that is n = 2, code = 3 and minimum = 0x80.
    if ((c & 0xE0) == 0xC0) { n = 2; code = c & 0x1Fu; minimum = 0x80; }
    else if ((c & 0xF0) == 0xE0) { n = 3; code = c & 0x0Fu; minimum = 0x800; }
    else if ((c & 0xF8) == 0xF0) { n = 4; code = c & 0x07u; minimum = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the text is refused before the loop can read past it.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: for C3 A9, code 3 becomes (3 << 6) | 0x29 = 0xE9,
        // which is above 0x80, so the result is 2.
        code = (code << 6) | (b(i + k) & 0x3Fu);
    }
    // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8.
    if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return n;
}

} // namespace

// Returns the text as a quoted JSON string that is valid UTF-8 whatever bytes come in. Valid
// multi-byte sequences are copied unchanged; quotes, backslashes and control characters are
// escaped.
std::string mcpJsonString(std::string_view aUtf8) {
    std::string out;
    out.reserve(aUtf8.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < aUtf8.size();) {
        const auto c = static_cast<unsigned char>(aUtf8[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8SequenceLength(aUtf8, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no valid sequence
                // Steps over one byte, not a whole presumed sequence, so what follows is judged
                // afresh: C3 28 gives U+FFFD and then "(", and the bracket is not lost.
                ++i;
            } else {
                out.append(aUtf8.substr(i, n));
                i += n;
            }
            // The index has already moved past the character here, so the increment at the end of
            // the loop must be skipped.
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

// The text may hold quotes or bytes from a request; mcpJsonString keeps them from breaking the
// object.
std::string mcpErrorReply(std::string_view aText) { return "{\"error\":" + mcpJsonString(aText) + "}"; }

// Returns the bare text of a JSON number, to be placed in a reply without quotes; NaN and
// infinities give the word null. The sign is dropped just when nothing but zeros follows it:
// "-0.00" becomes "0.00", while "-0.01" keeps its sign because of the 1.
std::string mcpFixed(double aValue, int aDecimals) {
    // A point far out of the view has no finite screen position; JSON has no
    // text for infinity.
    if (!std::isfinite(aValue)) return "null";
    std::string s = numtext::formatFixed(aValue, aDecimals);
    // "-0.00" is zero.
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string mcpUpTo3(double aValue) {
    std::string s = mcpFixed(aValue, 3);
    // Zeros may go only behind a decimal point; without this test a text like "100" would shrink
    // to "1".
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        // When all the decimals were zeros, the point is left at the end, and "3." is not a JSON
        // number.
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

// Reads the decimal number after the last slash: "/shapes/12" gives 12 and "/shapes/-5" gives -5.
// An empty segment, a lone minus, a plus sign or any other non-digit gives -1, so a caller cannot
// tell a malformed id from a literal -1.
int idFromPath(std::string_view aPath) {
    const std::size_t slash = aPath.rfind('/');
    const std::string_view text = slash == std::string_view::npos ? aPath : aPath.substr(slash + 1);
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    if (i >= text.size()) return -1;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so the long long cannot overflow however many digits follow.
        // The limit is on the magnitude before the sign is applied, so -2147483648 gives -1 too.
        if (value > std::numeric_limits<int>::max()) return -1;
    }
    return static_cast<int>(negative ? -value : value);
}

const char* pathPointKindLetter(TPathPointKind aKind) {
    switch (aKind) {
        case TPathPointKind::MoveTo: return "M";
        case TPathPointKind::LineTo: return "L";
        case TPathPointKind::CurveTo: return "C";
        case TPathPointKind::Close: return "Z";
    }
    // Reached only for a value outside the enumeration, as each named kind returns above.
    return "?";
}

TJson mcpPointToJson(TPointF aPoint) {
    TJson p = TJson::object();
    p["x"] = jsonio::floatNumber(aPoint.X);
    p["y"] = jsonio::floatNumber(aPoint.Y);
    return p;
}

namespace {

// One entry for each stored point, in order, with x and y even for a Close. outlineEntryText
// writes the same three members straight to text, so a change to the entry's shape belongs in
// both.
TJson outlineToJson(const TPathData& aData) {
    TJson data = TJson::array();
    for (const TPathPoint& p : aData.points()) {
        TJson e = TJson::object();
        e["kind"] = pathPointKindLetter(p.Kind);
        e["x"] = jsonio::floatNumber(p.Point.X);
        e["y"] = jsonio::floatNumber(p.Point.Y);
        data.push_back(std::move(e));
    }
    return data;
}

} // namespace

// The detailed form of one shape. Unlike writeShapeEntry it carries the selection, bounding box,
// length and Bezier control points, and it leaves out FWidth, FHeight and the thread code.
TJson shapeToJson(TKV_Path& aShape) {
    TJson j = TJson::object();
    j["id"] = aShape.FID;
    j["shapeType"] = aShape.FShapeType.toStdString();
    // Palette numbers are one-based in the API and zero-based in the program: stored 0 is sent as
    // 1, and mcpReadPalette takes the 1 off again.
    j["paletteIdx"] = aShape.FPalletIndex + 1;
    j["layerId"] = aShape.FLayerID;
    j["selected"] = bool(aShape.FSelected);
    j["startPt"] = mcpPointToJson(aShape.FStartPt);
    j["endPt"] = mcpPointToJson(aShape.FEndPt);
    // Computed without the shape's own GetCenter, which moves an "OTHER"
    // shape's end points: a read must not change the drawing.
    j["center"] = mcpPointToJson(freshShapeCenter(aShape));
    // Sent as corner and size, so width and height are the differences of the edges and need not
    // equal the shape's FWidth and FHeight.
    const TRectF box = freshShapeBoundary(aShape);
    TJson b = TJson::object();
    b["x"] = jsonio::floatNumber(box.Left);
    b["y"] = jsonio::floatNumber(box.Top);
    b["width"] = jsonio::floatNumber(box.Right - box.Left);
    b["height"] = jsonio::floatNumber(box.Bottom - box.Top);
    j["bbox"] = std::move(b);
    j["rotation"] = jsonio::floatNumber(aShape.FRotation);
    j["isFreeAngle"] = aShape.FIsFreeAngle;
    j["length"] = jsonio::floatNumber(aShape.calcTotalLength());
    // Both neighbour ids are sent for any shape type here, whereas writeShapeEntry limits them to
    // stitch holes.
    j["prevStitchID"] = aShape.FPrevStitchID;
    j["nextStitchID"] = aShape.FNextStitchID;
    // The two control point keys are present for other types as well, with null as their value, so
    // a client can read them without testing for the key first.
    const bool bezier = aShape.FShapeType == ShapeTypes::Bezier;
    j["bezierCp1"] = bezier ? mcpPointToJson(aShape.FBezierCp1) : TJson(nullptr);
    j["bezierCp2"] = bezier ? mcpPointToJson(aShape.FBezierCp2) : TJson(nullptr);
    j["data"] = outlineToJson(aShape.FData);
    return j;
}

// Builds the "data" array as finished text, apart from the shape's other members. A caller can
// thus hand the same text to writeShapeEntry again without walking the outline a second time.
std::string outlineEntryText(const TPathData& aOutline) {
    std::string text;
    // An estimate of 48 characters a point plus the two brackets, to avoid repeated growth; a
    // longer text still fits, as the string grows when needed.
    text.reserve(2 + aOutline.points().size() * 48);
    jsonio::TJsonTextWriter out(text);
    out.beginArray();
    for (const TPathPoint& p : aOutline.points()) {
        out.beginObject();
        out.key("kind").string(pathPointKindLetter(p.Kind));
        out.key("x").single(p.Point.X).key("y").single(p.Point.Y);
        out.endObject();
    }
    out.endArray();
    return text;
}

// Shortest of three overloads: it makes the outline text, the next adds the shape's own end points
// and a computed centre, and the last does the writing.
void writeShapeEntry(jsonio::TJsonTextWriter& aOut, TKV_Path& aShape) {
    writeShapeEntry(aOut, aShape, outlineEntryText(aShape.FData));
}

void writeShapeEntry(jsonio::TJsonTextWriter& aOut, TKV_Path& aShape, std::string_view aDataText) {
    // As the reads from a stored step do: the shape is only read.
    writeShapeEntry(aOut, aShape, aShape.FStartPt, aShape.FEndPt, freshShapeCenter(aShape), aDataText);
}

// Start, end and centre come from the arguments and not from the shape, so a caller can write an
// entry with points other than those the shape holds now. The members are written in the order of
// the calls.
void writeShapeEntry(jsonio::TJsonTextWriter& aOut, const TKV_Path& aShape, TPointF aStart, TPointF aEnd,
                     TPointF aCenter, std::string_view aDataText) {
    const auto point = [&](std::string_view key, TPointF p) {
        aOut.key(key).beginObject().key("x").single(p.X).key("y").single(p.Y).endObject();
    };
    aOut.beginObject();
    aOut.key("id").integer(aShape.FID);
    aOut.key("shapeType").string(aShape.FShapeType.toStdString());
    // Widened before the 1 is added, so the largest int does not overflow.
    aOut.key("paletteIdx").integer(int64_t(aShape.FPalletIndex) + 1);
    aOut.key("layerId").integer(aShape.FLayerID);
    point("startPt", aStart);
    point("endPt", aEnd);
    point("center", aCenter);
    aOut.key("width").single(aShape.FWidth);
    aOut.key("height").single(aShape.FHeight);
    aOut.key("rotation").single(aShape.FRotation);
    aOut.key("isFreeAngle").boolean(aShape.FIsFreeAngle);
    // Other shape types have no stitch members at all in this form, and a hole with an empty
    // thread code has no "threadCode" key; a client must treat these keys as optional.
    if (aShape.FShapeType == ShapeTypes::StitchHole) {
        aOut.key("prevStitchID").integer(aShape.FPrevStitchID);
        aOut.key("nextStitchID").integer(aShape.FNextStitchID);
        if (!aShape.FThreadCode.isEmpty()) aOut.key("threadCode").string(aShape.FThreadCode.toStdString());
    }
    // The text goes in as it is, so it must already be one complete JSON value, such as the array
    // from outlineEntryText.
    aOut.key("data").rawValue(aDataText);
    aOut.endObject();
}

// ---- Route table -------------------------------------------------------------------------

namespace {

// Folds A to Z only, independent of the locale; bytes of non-ASCII characters must be equal to
// match.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

constexpr std::string_view kShapesPrefix = "/shapes/";

// Exact routes ignore letter case, but the "/shapes/" prefix of the id routes does not: "/PATHS"
// matches, "/Shapes/7" fits no id route. What follows the prefix is not examined here, so
// "/shapes/abc" matches as well and its handler has to deal with the id.
bool pathMatches(const TKVMCPRoute& aRoute, std::string_view aPath) {
    switch (aRoute.Match) {
        case TKVMCPPathMatch::Exact: return equalsIgnoringAsciiCase(aPath, aRoute.Path);
        case TKVMCPPathMatch::ShapeId: return aPath.size() > kShapesPrefix.size() && aPath.starts_with(kShapesPrefix);
        // Also accepts "/shapes/" with nothing behind it, so such a request reaches the handler
        // instead of ending as an unknown endpoint.
        case TKVMCPPathMatch::ShapeIdMaybeEmpty: return aPath.starts_with(kShapesPrefix);
    }
    return false;
}

using D = TKVMCPDispatcher;
using M = TKVMCPPathMatch;

// In the order the routes are tried. Routes of operations that are not part
// of the program yet are left out; their requests answer 404 like any other.
const std::vector<TKVMCPRoute> kRoutes = {
    {"GET", "/paths", M::Exact, &D::mcpGetPaths, false},
    {"GET", "/intersections", M::Exact, &D::mcpGetIntersections, false},
    {"GET", "/doc", M::Exact, &D::mcpGetDoc, false},
    {"GET", "/lint", M::Exact, &D::mcpGetLint, false},
    {"POST", "/undo", M::Exact, &D::mcpUndo, true},
    {"POST", "/redo", M::Exact, &D::mcpRedo, true},
    {"POST", "/resolve_shape", M::Exact, &D::mcpResolveShape, true},
    {"POST", "/split_at_intersection", M::Exact, &D::mcpSplitAtIntersection, true},
    {"GET", "/shapes/{id}", M::ShapeId, &D::mcpGetShape, false},
    {"POST", "/shapes/line", M::Exact, &D::mcpAddLine, true},
    {"POST", "/shapes/circle", M::Exact, &D::mcpAddCircle, true},
    {"POST", "/shapes/arc", M::Exact, &D::mcpAddArc, true},
    {"POST", "/shapes/bezier", M::Exact, &D::mcpAddBezier, true},
    {"PUT", "/shapes/{id}", M::ShapeIdMaybeEmpty, &D::mcpUpdateShape, true},
    {"POST", "/shapes/stitch_hole", M::Exact, &D::mcpAddStitchHole, true},
    {"POST", "/stitch/along_path", M::Exact, &D::mcpStitchAlongPath, true},
    {"POST", "/shapes/chamfer", M::Exact, &D::mcpChamfer, true},
    {"POST", "/shapes/offset/smart", M::Exact, &D::mcpSmartOffset, true},
    {"POST", "/shapes/trim", M::Exact, &D::mcpTrim, true},
    {"POST", "/shapes/offset", M::Exact, &D::mcpOffset, true},
    {"POST", "/stitch/loop", M::Exact, &D::mcpStitchLoop, true},
    {"POST", "/doc/new", M::Exact, &D::mcpNewDoc, true},
    {"POST", "/viewport/fit", M::Exact, &D::mcpFitViewport, false},
    {"POST", "/viewport", M::Exact, &D::mcpSetViewport, false},
    {"POST", "/hit_test", M::Exact, &D::mcpHitTest, false},
    {"POST", "/click", M::Exact, &D::mcpClick, true},
    {"POST", "/regularize", M::Exact, &D::mcpRegularize, true},
    {"GET", "/stitch_hosts", M::Exact, &D::mcpStitchHosts, false},
    {"POST", "/fix_stitch_order", M::Exact, &D::mcpFixStitchOrder, true},
    {"POST", "/thread", M::Exact, &D::mcpSetThread, true},
    {"GET", "/threads", M::Exact, &D::mcpListThreads, false},
    {"POST", "/mirror", M::Exact, &D::mcpMirror, true},
    {"DELETE", "/shapes", M::Exact, &D::mcpDeleteShapes, true},
    {"DELETE", "/shapes/{id}", M::ShapeId, &D::mcpDeleteShape, true},
    {"POST", "/ruler", M::Exact, &D::mcpRuler, false},
    {"POST", "/center_line", M::Exact, &D::mcpCenterLine, true},
    {"POST", "/distance_marking", M::Exact, &D::mcpDistanceMarking, true},
    {"POST", "/shapes/smooth_chain", M::Exact, &D::mcpSmoothChain, true},
    {"POST", "/shapes/smooth_chain_g2", M::Exact, &D::mcpSmoothChainG2, true},
    {"GET", "/", M::Exact, &D::mcpRootListing, false},
};

// The root listing's entries in their order, each with the route it names;
// an entry is listed while its route is served.
struct TListingEntry {
    // The text shown to clients, which may say more than method and path, as the entry for DELETE
    // /shapes does.
    const char* Text;
    // Method and path must be spelled exactly as in kRoutes, "{id}" included, or isServed does not
    // find the route and the entry disappears from the listing.
    const char* Method;
    const char* Path;
};
// Kept apart from kRoutes because order and wording differ. A route without an entry here is still
// served but not listed, as with /undo and /redo.
const TListingEntry kListing[] = {
    {"GET /paths", "GET", "/paths"},
    {"GET /intersections", "GET", "/intersections"},
    {"POST /ruler", "POST", "/ruler"},
    {"GET /doc", "GET", "/doc"},
    {"GET /shapes/{id}", "GET", "/shapes/{id}"},
    {"POST /shapes/line", "POST", "/shapes/line"},
    {"POST /shapes/circle", "POST", "/shapes/circle"},
    {"POST /shapes/arc", "POST", "/shapes/arc"},
    {"POST /shapes/bezier", "POST", "/shapes/bezier"},
    {"PUT /shapes/{id}", "PUT", "/shapes/{id}"},
    {"POST /shapes/stitch_hole", "POST", "/shapes/stitch_hole"},
    {"POST /stitch/along_path", "POST", "/stitch/along_path"},
    {"POST /shapes/chamfer", "POST", "/shapes/chamfer"},
    {"POST /shapes/offset", "POST", "/shapes/offset"},
    {"POST /shapes/offset/smart", "POST", "/shapes/offset/smart"},
    {"POST /shapes/smooth_chain", "POST", "/shapes/smooth_chain"},
    {"POST /stitch/loop", "POST", "/stitch/loop"},
    {"POST /doc/new", "POST", "/doc/new"},
    {"POST /viewport/fit", "POST", "/viewport/fit"},
    {"POST /viewport", "POST", "/viewport"},
    {"POST /hit_test", "POST", "/hit_test"},
    {"POST /click", "POST", "/click"},
    {"POST /regularize", "POST", "/regularize"},
    {"POST /fix_stitch_order", "POST", "/fix_stitch_order"},
    {"GET /stitch_hosts", "GET", "/stitch_hosts"},
    {"POST /thread", "POST", "/thread"},
    {"GET /threads", "GET", "/threads"},
    {"POST /resolve_shape", "POST", "/resolve_shape"},
    {"POST /split_at_intersection", "POST", "/split_at_intersection"},
    {"GET /lint", "GET", "/lint"},
    {"POST /mirror", "POST", "/mirror"},
    {"POST /center_line", "POST", "/center_line"},
    {"POST /distance_marking", "POST", "/distance_marking"},
    {"DELETE /shapes/{id}", "DELETE", "/shapes/{id}"},
    {"DELETE /shapes (body:{ids:[...]} for bulk, no body = clear all)", "DELETE", "/shapes"},
};

bool isServed(const TListingEntry& aEntry) {
    // Compares with the route's pattern, not with a request path, so pathMatches is not used. The
    // string views make it a comparison of characters; two const char pointers would compare
    // addresses.
    for (const TKVMCPRoute& r : kRoutes)
        if (std::string_view(r.Method) == aEntry.Method && std::string_view(r.Path) == aEntry.Path) return true;
    return false;
}

} // namespace

const std::vector<TKVMCPRoute>& TKVMCPDispatcher::routeTable() { return kRoutes; }

// The first row that fits both method and path wins, so the table's order matters as soon as two
// rows of one method overlap. Null means no match, also when the path exists under another method.
// The pointer refers to the constant table and stays valid while the program runs.
const TKVMCPRoute* TKVMCPDispatcher::findRoute(std::string_view aMethod, std::string_view aPath) {
    for (const TKVMCPRoute& r : kRoutes)
        if (equalsIgnoringAsciiCase(aMethod, r.Method) && pathMatches(r, aPath)) return &r;
    return nullptr;
}

// An unknown route counts as not changing the document; routeMcpRequest runs no handler for it.
bool TKVMCPDispatcher::routeChangesDocument(std::string_view aMethod, std::string_view aPath) {
    const TKVMCPRoute* r = findRoute(aMethod, aPath);
    return r && r->ChangesDocument;
}

// Gives equal keys to GET requests that ask for the same thing. Other methods and unknown paths
// get the share key just as it is constructed.
TKVMCPShareKey TKVMCPDispatcher::sharingKey(std::string_view aMethod, std::string_view aPath) {
    TKVMCPShareKey share;
    if (!equalsIgnoringAsciiCase(aMethod, "GET")) return share;
    const TKVMCPRoute* r = findRoute(aMethod, aPath);
    if (!r) return share;
    share.Key = "GET ";
    // Exact routes use the table's spelling, so "/PATHS" and "/paths" both give "GET /paths". Id
    // routes need the real path, since the pattern "/shapes/{id}" would give shapes 7 and 8 the
    // same key.
    share.Key += r->Match == TKVMCPPathMatch::Exact ? std::string_view(r->Path) : aPath;
    // The thread list is the one GET route whose reply is marked as not cacheable; it still gets a
    // key.
    share.Cacheable = r->Handler != &TKVMCPDispatcher::mcpListThreads;
    return share;
}

// Collects methods in table order, each once: "/shapes/7" gives GET, HEAD, PUT, DELETE, while
// "/shapes/" gives PUT alone. An unknown path gives an empty list.
std::vector<std::string> TKVMCPDispatcher::methodsServedAt(std::string_view aPath) {
    std::vector<std::string> methods;
    const auto add = [&methods](const char* m) {
        if (std::find(methods.begin(), methods.end(), m) == methods.end()) methods.emplace_back(m);
    };
    for (const TKVMCPRoute& r : kRoutes) {
        if (!pathMatches(r, aPath)) continue;
        add(r.Method);
        // HEAD has no rows of its own in the table; it is reported wherever GET is served.
        if (std::string_view(r.Method) == "GET") add("HEAD");
    }
    return methods;
}

std::string TKVMCPDispatcher::rootListing() {
    std::string s = "{\"name\":\"Korvel MCP\",\"phase\":1,\"endpoints\":[";
    // Tracks the first entry written, not the first one looked at, so skipped entries leave no
    // stray comma.
    bool first = true;
    for (const TListingEntry& e : kListing) {
        if (!isServed(e)) continue;
        if (!first) s += ',';
        first = false;
        s += mcpJsonString(e.Text);
    }
    s += "]}";
    return s;
}

// Gives the listing the signature the route table needs; path and body play no part in it.
std::string TKVMCPDispatcher::mcpRootListing(std::string_view, const std::string&) { return rootListing(); }

// Runs the handler of the matching route and turns exceptions derived from std::exception into a
// JSON error reply, so callers get a reply and not the exception. A known path with the wrong
// method is answered 404 like an unknown one.
TKVMCPReply TKVMCPDispatcher::routeMcpRequest(std::string_view aMethod, std::string_view aPath,
                                              const std::string& aBody) {
    TKVMCPReply reply;
    const TKVMCPRoute* route = findRoute(aMethod, aPath);
    if (!route) {
        reply.Status = 404;
        // Method and path are echoed from the request, so both are escaped to keep the reply valid
        // JSON.
        reply.Body = "{\"error\":\"unknown endpoint\",\"method\":" + mcpJsonString(aMethod) +
                     ",\"path\":" + mcpJsonString(aPath) + "}";
        return reply;
    }
    try {
        // The status stays as the reply was constructed unless a catch below sets it. If the
        // handler throws, the assignment never happens, so no partial body is sent.
        reply.Body = (this->*(route->Handler))(aPath, aBody);
    } catch (const EMCPLayerError& e) {
        // Bad input the route tests for: its own error text, status 200.
        reply.Body = "{\"error\":\"layer not found\",\"layerId\":" + std::to_string(e.FLayerId) + "}";
    } catch (const EMCPRequestError& e) {
        reply.Status = kMCPBadRequestStatus;
        reply.Body = mcpErrorReply(e.what());
    } catch (const TJson::exception& e) {
        // Only the request's own JSON is read with checked access.
        reply.Status = kMCPBadRequestStatus;
        reply.Body = mcpErrorReply(e.what());
    } catch (const EMCPStateError& e) {
        // This and the more specific handlers above must stay ahead of std::exception, which would
        // otherwise take their errors and answer 500.
        reply.Status = kMCPStateConflictStatus;
        reply.Body = mcpErrorReply(e.what());
    } catch (const std::exception& e) {
        reply.Status = 500;
        reply.Body = mcpErrorReply(e.what());
    }
    return reply;
}

// ---- Shared readers ------------------------------------------------------------------------

const TDrawPallet& TKVMCPDispatcher::mcpReadPalette(const TJson& aBody, int& aIndex) const {
    const TPalletList& palette = FWindow.palette();
    // The current line style is the fallback. A "paletteIdx" that is missing, not a number,
    // fractional or out of range is ignored without an error: with five styles, 3 selects index 2,
    // while 0, 6 and 2.5 leave the current one.
    int index = FWindow.currentPaletteIndex();
    if (aBody.is_object()) {
        const auto it = aBody.find("paletteIdx");
        if (it != aBody.end() && it->is_number()) {
            const double p = it->get<double>();
            // The range is tested on the double before the cast, because converting a value that
            // does not fit an int is undefined. NaN fails the first comparison.
            if (p == std::trunc(p) && p >= 1.0 && p <= double(palette.size())) index = static_cast<int>(p) - 1;
        }
    }
    // Tests the final choice, whichever way it was made: the current index may name nothing, and a
    // slot in range may be empty. A request that names an empty slot fails here and does not fall
    // back to the current style.
    if (index < 0 || index >= static_cast<int>(palette.size()) || !palette[std::size_t(index)])
        throw EMCPStateError("no line style is current and \"paletteIdx\" names none");
    // Set only on success, as the zero-based index; after a throw the caller's variable is
    // unchanged.
    aIndex = index;
    return *palette[std::size_t(index)];
}

// A missing or non-numeric "layerId" gives aDefault, which is returned without checking that such
// a layer exists. Unlike the palette index, a number that cannot be used is an error and is not
// ignored.
int TKVMCPDispatcher::mcpReadLayerId(const TJson& aBody, int aDefault) const {
    if (!aBody.is_object()) return aDefault;
    const auto it = aBody.find("layerId");
    if (it == aBody.end() || !it->is_number()) return aDefault;
    const double d = it->get<double>();
    // NaN differs from itself and is refused by the first test, infinities by the range tests, so
    // the cast below gets a whole number that fits an int.
    if (d != std::trunc(d) || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        throw EMCPRequestError("member \"layerId\" must be an integer");
    const int id = static_cast<int>(d);
    const std::vector<int>& layers = FWindow.document().Layers();
    // A well-formed id of no existing layer has its own exception, which routeMcpRequest answers
    // with the id and without setting an error status.
    if (std::find(layers.begin(), layers.end(), id) == layers.end()) throw EMCPLayerError(id);
    return id;
}
