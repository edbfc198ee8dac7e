// The transport on a real socket with a plain handler (no window): OPTIONS,
// refused browser requests (Origin) and foreign host names, bodies, the
// error replies it writes itself, the loopback binding, and stopping; and the
// front under awkward clients: idle and dribbling connections, the deadline
// of a whole request, the idle time-out, the connection cap, requests sent
// back to back, and many clients at once.
#include "controlapi/uKVMCPServer.h"
#include "controlapi/uKVMCPHttp.h"

#include "HttpClient.h"
#include "RawConnection.h"

#include "platform/JsonIO.h"

#include <gtest/gtest.h>

#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace mcptest;

namespace {

// Echoes what the handler received.
std::string echo(const std::string& m, const std::string& p, const std::string& b, int& status, std::string& type) {
    status = 200;
    type = "application/json; charset=utf-8";
    TJson j = TJson::object();
    j["method"] = m;
    j["path"] = p;
    j["body"] = b;
    return j.dump();
}

// Sends the bytes as they stand and returns the first reply: status and body.
std::pair<int, std::string> rawExchange(int port, const QByteArray& request) {
    // The waitFor calls drive the socket themselves, so this works in a test that runs no Qt event
    // loop. A failure is told by status 0, which no HTTP reply carries, so a caller's check of the
    // status fails by itself.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(5000)) return {0, {}};
    socket.write(request);
    socket.waitForBytesWritten(5000);
    QByteArray reply;
    // At most 200 waits of 100 ms, about 20 s in all; rounds in which bytes arrive are shorter.
    for (int i = 0; i < 200; ++i) {
        // A wait that merely runs out goes on to the next round, since a slow reply is no failure.
        // The loop gives up early only when nothing came and the connection is gone as well.
        if (!socket.waitForReadyRead(100) && socket.state() != QAbstractSocket::ConnectedState) break;
        reply += socket.readAll();
        // Searched afresh in all that has come so far, because the head, and the blank line ending
        // it, may arrive in pieces.
        const int end = reply.indexOf("\r\n\r\n");
        if (end < 0) continue;
        const int at = reply.indexOf("Content-Length: ");
        // "Content-Length: " is 16 characters long, so the digits begin at at + 16 and run up to
        // the line's end. With at = 50 and the line end at 68, 68 - 50 - 16 = 2 digits are taken.
        // A reply without the header, such as a 204, counts as having no body.
        const int length = at < 0 ? 0 : reply.mid(at + 16, reply.indexOf("\r\n", at) - at - 16).toInt();
        if (reply.size() >= end + 4 + length) {
            // "HTTP/1.1 " takes 9 characters, so the three digits of the status stand at 9 to 11.
            // The body begins after the 4 bytes of the blank line and is cut to its stated length,
            // which leaves out bytes of a later reply.
            return {reply.mid(9, 3).toInt(), reply.mid(end + 4, length).toStdString()};
        }
    }
    // What did arrive is returned with status 0, so that a failing test can print it.
    return {0, reply.toStdString()};
}

// Polls once a millisecond for at least 20 s. The server's counts change on its own time, after
// the client has seen the effect or before, so tests wait for a count here rather than compare it
// once.
bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 20000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// One of the three is enough to count. Without them a browser does not let a page from another
// origin read the reply.
bool hasCrossOriginHeaders(const HttpReply& r) {
    return r.hasHeader("Access-Control-Allow-Origin") || r.hasHeader("Access-Control-Allow-Methods") ||
           r.hasHeader("Access-Control-Allow-Headers");
}

} // namespace

TEST(McpServer, HostHeaderMustNameTheLoopbackWithThePort) {
    const struct {
        const char* host;
        bool allowed;
    } cases[] = {
        {"127.0.0.1:7777", true}, {"localhost:7777", true}, {"LocalHost:7777", true},
        {"127.0.0.1", false},     {"localhost", false},     {"127.0.0.1:7778", false},
        {"127.0.0.1:77770", false}, {"evil.example:7777", false}, {"localhost.evil:7777", false},
        {"", false},              {":7777", false},         {"[::1]:7777", false},
        {"0x7f.0.0.1:7777", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TKVMCPServer::isAllowedHost(c.host, 7777), c.allowed) << c.host;
}

TEST(McpServer, RequestsReachTheHandlerWithMethodPathAndBody) {
    TKVMCPServer server(0, echo);
    server.Start();
    ASSERT_TRUE(server.isActive());
    // Port 0 asks the system for a free port, so tests do not collide over a fixed one. The real
    // number can be read once Start has bound the socket.
    ASSERT_GT(server.port(), 0);
    // Holds characters of two, three and four bytes in UTF-8, so a length counted in characters
    // instead of bytes would cut the body short.
    const std::string utf8 = "{\"name\":\"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80\"}";
    const struct {
        const char* method;
        const char* path;
        std::string body;
    } cases[] = {
        {"GET", "/paths", ""},
        {"POST", "/shapes/line", ""},
        {"POST", "/shapes/line", utf8},
        {"PUT", "/shapes/3", "{}"},
        {"DELETE", "/shapes", "{\"ids\":[1]}"},
        {"PATCH", "/x", "y"},
    };
    for (const auto& c : cases) {
        const HttpReply r = httpRequest(server.port(), c.method, c.path, c.body);
        ASSERT_TRUE(r.Connected) << c.method << ' ' << c.path;
        EXPECT_EQ(r.Status, 200);
        EXPECT_EQ(r.Headers.find("Content-Type")->second, "application/json; charset=utf-8");
        const TJson j = TJson::parse(r.Body);
        EXPECT_EQ(j["method"], c.method);
        EXPECT_EQ(j["path"], c.path);
        EXPECT_EQ(j["body"], c.body) << c.method << ' ' << c.path;
        EXPECT_FALSE(hasCrossOriginHeaders(r));
    }
    // The query string is not part of the path; percent escapes are decoded.
    EXPECT_EQ(TJson::parse(httpRequest(server.port(), "GET", "/paths?x=1").Body)["path"], "/paths");
    EXPECT_EQ(TJson::parse(httpRequest(server.port(), "GET", "/a%20b").Body)["path"], "/a b");
    server.Stop();
    EXPECT_FALSE(server.isActive());
}

// Replies of megabytes, each written (as the shape list is) into the room a
// reply sent before left: every reply is whole and its own, the room goes
// to one reply at a time, and only rooms within the bounds are kept.
TEST(McpServer, ALargeReplySentLeavesItsRoomForTheNextOne) {
    // The handler writes made and lastRoom without a lock. That relies on the test sending one
    // request at a time and reading lastRoom after the reply has come; requests sent at once would
    // need a lock here.
    int made = 0;
    const void* lastRoom = nullptr;
    auto large = [&](const std::string&, const std::string& p, const std::string&, int& status, std::string& type) {
        status = 200;
        type = "text/plain";
        const std::size_t size = (p == "/small" ? 1u : 3u) << 20;
        std::string text = takeSpareReplyRoom(size);
        // Changes nothing when the room taken is large enough, and otherwise allocates once.
        // Either way the appends below stay within the capacity, so the address noted next is
        // still that of the finished text.
        text.reserve(size);
        lastRoom = text.data();
        // A different letter for each run: 'a' for the first, 'b' for the second. Text left over
        // from the reply before would show as a wrong letter.
        const char letter = char('a' + made++ % 26);
        // size - 1 letters and the line end make exactly size bytes, so the string does not grow
        // beyond what was reserved.
        text.append(size - 1, letter);
        text += '\n';
        return text;
    };
    // Rooms other tests left are let go first.
    while (spareReplyRoomBytes() > 0) takeSpareReplyRoom(0);
    TKVMCPServer server(0, large);
    server.Start();
    ASSERT_TRUE(server.isActive());
    const void* firstRoom = nullptr;
    for (int i = 0; i < 4; ++i) {
        const HttpReply r = httpRequest(server.port(), "GET", "/large");
        ASSERT_EQ(r.Status, 200);
        ASSERT_EQ(r.Body.size(), 3u << 20);
        const char letter = char('a' + i);
        // The first character that is not the letter must be the final line end, at index 3 *
        // 1048576 - 1 = 3145727. A stray byte earlier gives a smaller index, and a missing line
        // end gives npos.
        EXPECT_EQ(r.Body.find_first_not_of(letter), r.Body.size() - 1) << "reply " << i << " is its own, whole";
        if (i == 0) firstRoom = lastRoom;
        else EXPECT_EQ(lastRoom, firstRoom) << "reply " << i << " was written into the room of the one before";
        // The server lets the reply go once it is sent (a moment after the client has it).
        for (int wait = 0; wait < 500 && spareReplyRoomBytes() == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The next round compares addresses, which means something only if this room is back among
        // the spare ones before the next request goes out.
        ASSERT_GE(spareReplyRoomBytes(), 3u << 20);
    }
    // From here on the test takes and keeps rooms by hand, so the server must no longer be doing
    // the same.
    server.Stop();

    // The size asked for is a lower bound: a request for 2 MiB gets the 3 MiB room the server
    // left. The room comes empty, its old text gone but its capacity whole.
    std::string kept = takeSpareReplyRoom(2u << 20);
    EXPECT_TRUE(kept.empty());
    EXPECT_GE(kept.capacity(), 3u << 20);
    EXPECT_LT(takeSpareReplyRoom(2u << 20).capacity(), 2u << 20) << "the room went to one reply";
    // Too small or too large a room is not kept.
    keepSpareReplyRoom(std::string(kMCPSpareReplyMinBytes / 2, 'x'));
    // Asking for one byte would accept any room that was kept, so a small capacity here shows that
    // none was.
    EXPECT_LT(takeSpareReplyRoom(1).capacity(), kMCPSpareReplyMinBytes);
    std::string huge;
    huge.reserve(kMCPSpareReplyMaxBytes + 1);
    // This string has no text, only capacity, so it is the capacity that is held against the upper
    // bound.
    keepSpareReplyRoom(std::move(huge));
    EXPECT_LT(takeSpareReplyRoom(1).capacity(), kMCPSpareReplyMinBytes);
    // Several rooms are kept, the largest; a request takes the smallest that fits it.
    for (std::size_t mib = 2; mib < 2 + kMCPSpareReplyRooms; ++mib) keepSpareReplyRoom(std::string(mib << 20, 'x'));
    // With three places, the loop above fills them with 2, 3 and 4 MiB. This room of 3 MiB then
    // pushes out the 2 MiB one, and the 1 MiB one below finds no place, which leaves 3 + 3 + 4 =
    // 10 MiB.
    keepSpareReplyRoom(std::move(kept));
    keepSpareReplyRoom(std::string(1u << 20, 'x'));  // smaller than every room kept: let go
    EXPECT_GE(spareReplyRoomBytes(), (3u + 4u + 3u) << 20);
    // The shift binds before the "or", so this asks for 2 MiB and one byte. A 2 MiB room would be
    // just too small, and of those left a 3 MiB one is the closest fit.
    const std::string three = takeSpareReplyRoom(2u << 20 | 1);
    EXPECT_GE(three.capacity(), 3u << 20);
    EXPECT_LT(three.capacity(), 4u << 20) << "the smallest room that fits";
    // One byte fits anywhere, so this gets the smallest room still kept. Had the 2 MiB room
    // survived, it would come out here and fail the check.
    const std::string next = takeSpareReplyRoom(1);
    EXPECT_GE(next.capacity(), 3u << 20) << "the 2 MiB room gave way to larger ones";
    while (spareReplyRoomBytes() > 0) takeSpareReplyRoom(0);
}

TEST(McpServer, OptionsIsAnsweredWith204AndNoCrossOriginHeaders) {
    bool called = false;
    TKVMCPServer server(0, [&](const std::string& m, const std::string& p, const std::string& b, int& s,
                               std::string& t) {
        called = true;
        return echo(m, p, b, s, t);
    });
    server.Start();
    // The last two rows differ in letter case: the server must know OPTIONS however it is written,
    // or they would be passed to the handler.
    const struct {
        const char* method;
        const char* path;
    } cases[] = {{"OPTIONS", "/"}, {"OPTIONS", "/paths"}, {"OPTIONS", "/anything/at/all"},
                 {"options", "/shapes/line"}, {"Options", "/"}};
    for (const auto& c : cases) {
        const HttpReply r = httpRequest(server.port(), c.method, c.path);
        ASSERT_TRUE(r.Connected);
        EXPECT_EQ(r.Status, 204) << c.method << ' ' << c.path;
        EXPECT_TRUE(r.Body.empty());
        EXPECT_FALSE(hasCrossOriginHeaders(r));
    }
    // Has to be checked before the request below, which does reach the handler and sets the flag.
    EXPECT_FALSE(called);
    // Other methods in any letter case reach the handler as sent (the routes
    // compare them ignoring case).
    const HttpReply lower = httpRequest(server.port(), "get", "/paths");
    EXPECT_EQ(lower.Status, 200);
    EXPECT_EQ(TJson::parse(lower.Body)["method"], "get");
    EXPECT_TRUE(called);
}

TEST(McpServer, BrowserRequestsAndForeignHostNamesAreRefused) {
    bool called = false;
    TKVMCPServer server(0, [&](const std::string& m, const std::string& p, const std::string& b, int& s,
                               std::string& t) {
        called = true;
        return echo(m, p, b, s, t);
    });
    server.Start();
    const std::string port = std::to_string(server.port());
    // Each row breaks one rule. Any Origin is refused, even "null" or the server's own address, as
    // its mere presence marks a browser's request. The OPTIONS row shows that this check comes
    // before the 204 that OPTIONS otherwise gets. The Host rows have a foreign name, a missing
    // port and a wrong port.
    const struct {
        const char* method;
        httplib::Headers headers;
    } cases[] = {
        {"POST", {{"Origin", "http://example.com"}}},
        {"GET", {{"Origin", "null"}}},
        {"OPTIONS", {{"Origin", "http://127.0.0.1:" + port}}},
        {"GET", {{"Host", "evil.example:" + port}}},
        {"DELETE", {{"Host", "127.0.0.1"}}},
        {"GET", {{"Host", "localhost:1"}}},
    };
    for (const auto& c : cases) {
        const HttpReply r = httpRequest(server.port(), c.method, "/shapes", "", c.headers);
        ASSERT_TRUE(r.Connected);
        EXPECT_EQ(r.Status, 403) << c.method;
        EXPECT_EQ(r.Body, "{\"error\":\"forbidden\"}");
        EXPECT_FALSE(hasCrossOriginHeaders(r));
    }
    EXPECT_FALSE(called);
    // The counter-check: the same handler is reached once the Host is a permitted one, so the
    // refusals above came from the headers and not from a server that answers nobody.
    EXPECT_EQ(httpRequest(server.port(), "GET", "/", "", {{"Host", "localhost:" + port}}).Status, 200);
    EXPECT_TRUE(called);
}

TEST(McpServer, HandlerFailuresAnswer500WithValidJson) {
    // The message holds quotes, a backslash and a line end. Pasted into the reply unescaped they
    // would make it invalid JSON; parsing it back to the same text proves the escaping.
    TKVMCPServer thrower(0, [](const std::string&, const std::string&, const std::string&, int&,
                               std::string&) -> std::string { throw std::runtime_error("bad \"quote\" \\ here\n"); });
    thrower.Start();
    const HttpReply r = httpRequest(thrower.port(), "GET", "/x");
    EXPECT_EQ(r.Status, 500);
    EXPECT_EQ(TJson::parse(r.Body)["error"], "bad \"quote\" \\ here\n");
    // The server keeps serving.
    EXPECT_EQ(httpRequest(thrower.port(), "GET", "/y").Status, 500);

    // A handler made by default holds no function. The server starts with it all the same and
    // answers with a fixed error text.
    TKVMCPServer unbound(0, TKVMCPHandler());
    unbound.Start();
    const HttpReply u = httpRequest(unbound.port(), "GET", "/");
    EXPECT_EQ(u.Status, 500);
    EXPECT_EQ(u.Body, "{\"error\":\"no handler bound\"}");
}

// The requests are written out as raw bytes because an HTTP client library may add a
// Content-Length of its own, and its absence is the point here. Were the server to wait for a body
// that is not announced, rawExchange would return status 0.
TEST(McpServer, ARequestWithoutLengthHasNoBodyAndChunkedBodiesAreRead) {
    TKVMCPServer server(0, echo);
    server.Start();
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n";
    const struct {
        const char* name;
        QByteArray request;
        const char* method;
        const char* body;
    } cases[] = {
        // What "curl -X POST" and "curl -X DELETE" send.
        {"POST without length", "POST /undo HTTP/1.1\r\n" + host + "\r\n", "POST", ""},
        {"DELETE without length", "DELETE /shapes HTTP/1.1\r\n" + host + "\r\n", "DELETE", ""},
        {"PUT without length", "PUT /shapes/1 HTTP/1.1\r\n" + host + "\r\n", "PUT", ""},
        {"DELETE with a body", "DELETE /shapes HTTP/1.1\r\n" + host + "Content-Length: 10\r\n\r\n{\"ids\":[]}",
         "DELETE", "{\"ids\":[]}"},
        {"chunked", "POST /x HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
         "POST", "abcde"},
        {"HTTP/1.0 GET", "GET /doc HTTP/1.0\r\n" + host + "\r\n", "GET", ""},
    };
    for (const auto& c : cases) {
        const auto [status, body] = rawExchange(server.port(), c.request);
        ASSERT_EQ(status, 200) << c.name << ": " << body;
        const TJson j = TJson::parse(body);
        EXPECT_EQ(j["method"], c.method) << c.name;
        EXPECT_EQ(j["body"], c.body) << c.name;
    }
}

TEST(McpServer, BodiesAbove16MiBAreRefused) {
    TKVMCPServer server(0, echo);
    server.Start();
    // One byte beyond the limit, so the test also fails if the comparison is off by one towards
    // letting more in.
    const HttpReply big = httpRequest(server.port(), "POST", "/shapes/line", std::string(kMCPMaxBodyBytes + 1, ' '));
    ASSERT_TRUE(big.Connected);
    EXPECT_EQ(big.Status, 413);
    EXPECT_EQ(big.Body, "{\"error\":\"request body too large\"}");
    const HttpReply fits = httpRequest(server.port(), "POST", "/shapes/line", std::string(1000, ' '));
    EXPECT_EQ(fits.Status, 200);
    // Chunked bodies count too.
    QByteArray chunked = "POST /x HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) +
                         "\r\nTransfer-Encoding: chunked\r\n\r\n";
    // 1 << 20 bytes is 100000 in hexadecimal, the notation of chunk sizes, so the piece and the
    // size line below must change together. Seventeen pieces make 17 MiB, and as no total is
    // announced the server can find the excess only by adding up the chunks.
    const QByteArray piece(1 << 20, 'x');
    for (int i = 0; i < 17; ++i) chunked += "100000\r\n" + piece + "\r\n";
    chunked += "0\r\n\r\n";
    const auto [status, body] = rawExchange(server.port(), chunked);
    EXPECT_EQ(status, 413);
    EXPECT_EQ(body, "{\"error\":\"request body too large\"}");
}

TEST(McpServer, OnlyTheLoopbackAddressIsBoundAndStoppingEndsListening) {
    TKVMCPServer server(0, echo);
    server.Start();
    const int port = server.port();
    // Another local address of the loopback network reaches no listener.
    QTcpSocket other;
    other.connectToHost(QStringLiteral("127.0.0.2"), quint16(port));
    EXPECT_FALSE(other.waitForConnected(3000));
    QTcpSocket loop;
    loop.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    EXPECT_TRUE(loop.waitForConnected(3000));
    loop.abort();
    server.Stop();
    QTcpSocket after;
    after.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    EXPECT_FALSE(after.waitForConnected(3000));
}

TEST(McpServer, APortInUseRaisesOnStart) {
    TKVMCPServer first(0, echo);
    first.Start();
    TKVMCPServer second(first.port(), echo);
    // The port is taken when Start binds it, not in the constructor, so only this call throws. The
    // first server must stay alive until then to hold the port.
    EXPECT_THROW(second.Start(), std::runtime_error);
    EXPECT_FALSE(second.isActive());
}

// ---- Awkward clients ----------------------------------------------------------------

TEST(McpServer, IdleAndDribblingClientsDelayNobody) {
    // Two workers face 208 open connections, and ten minutes of patience keep the server from
    // closing any of them during the test. The connection cap is left at its default, which must
    // therefore be at least 208.
    TKVMCPServerLimits limits;
    limits.Workers = 2;
    limits.IdleTimeout = std::chrono::minutes(10);
    limits.RequestDeadline = std::chrono::minutes(10);
    TKVMCPServer server(0, echo, limits);
    server.Start();
    const int port = server.port();
    std::vector<std::unique_ptr<RawConnection>> idle, dribbling;
    for (int i = 0; i < 200; ++i) idle.push_back(std::make_unique<RawConnection>(port));
    // Requests begun and never finished.
    for (int i = 0; i < 8; ++i) {
        dribbling.push_back(std::make_unique<RawConnection>(port));
        dribbling.back()->send("POST /slow HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n");
    }
    // A client's connect can succeed before the server has accepted it, so the test waits until
    // all 200 + 8 are counted; otherwise the requests below might run before the load is there.
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 208; }));
    // Were idle or unfinished connections to hold a thread each, these would
    // wait until every time-out had run out (here ten minutes).
    for (int i = 0; i < 3; ++i) {
        const HttpReply r = httpRequest(port, "GET", "/doc");
        ASSERT_TRUE(r.Connected);
        EXPECT_EQ(r.Status, 200);
        EXPECT_EQ(TJson::parse(r.Body)["path"], "/doc");
    }
    // The slow ones finish in their own time and are answered too.
    for (auto& c : dribbling) c->send("Content-Length: 2\r\n");
    for (auto& c : dribbling) {
        // The first line end closes the head, whose last header line went out to all eight before,
        // and the two bytes after it are the whole body announced.
        c->send("\r\n{}");
        const std::string reply = c->readReply();
        EXPECT_EQ(statusOf(reply), 200);
        EXPECT_EQ(TJson::parse(bodyOf(reply))["body"], "{}");
    }
    // The idle and the slow ones stay open; each of the clients' own closed after its reply.
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 208; }));
}

TEST(McpServer, AWholeRequestHasOneDeadlineHoweverSteadilyItDribbles) {
    TKVMCPServerLimits limits;
    limits.RequestDeadline = std::chrono::milliseconds(300);
    limits.IdleTimeout = std::chrono::minutes(10);
    TKVMCPServer server(0, echo, limits);
    server.Start();
    RawConnection c(server.port());
    ASSERT_TRUE(c.send("GET /doc HTTP/1.1\r\nX-Slow: "));
    // One byte every 20 ms keeps any per-read time-out from running out.
    std::atomic<bool> stop{false};
    // Runs on a thread of its own because readReply below waits on the test's thread while the
    // bytes must keep coming. The count bounds it to about 5000 * 20 ms = 100 s, and a send that
    // fails ends it sooner.
    auto dribble = std::async(std::launch::async, [&] {
        int sent = 0;
        while (!stop && sent < 5000 && c.send("a")) {
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const std::string reply = c.readReply();
    // Must be set before get, which waits for the loop to end.
    stop = true;
    dribble.get();
    EXPECT_EQ(statusOf(reply), 408);
    EXPECT_EQ(bodyOf(reply), "{\"error\":\"request timed out\"}");
    EXPECT_NE(reply.find("Connection: close"), std::string::npos);
    // The server is not held up by it.
    EXPECT_EQ(httpRequest(server.port(), "GET", "/next").Status, 200);
}

TEST(McpServer, AKeptConnectionIsClosedQuietlyWhenIdlePastItsTimeOut) {
    TKVMCPServerLimits limits;
    limits.IdleTimeout = std::chrono::milliseconds(200);
    TKVMCPServer server(0, echo, limits);
    server.Start();
    RawConnection c(server.port());
    // Several requests on one connection, each within the idle time-out.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(c.send(getRequest(server.port(), "/r" + std::to_string(i))));
        const std::string reply = c.readReply();
        ASSERT_EQ(statusOf(reply), 200);
        // The header counts in whole seconds, so the 200 ms time-out is announced as 1 rather than
        // as 0.
        EXPECT_NE(reply.find("Connection: keep-alive\r\nKeep-Alive: timeout=1\r\n"), std::string::npos) << reply;
        // Well under the 200 ms time-out, so the connection must survive the pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Then nothing: the server ends the connection between requests, with no bytes.
    EXPECT_TRUE(c.closedQuietly(std::chrono::seconds(10)));
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }));
}

TEST(McpServer, ARequestBeingAnsweredOutlastsEveryTimeOut) {
    // All three time-outs are 50 ms while the handler takes 600 ms. The request passes only if the
    // time spent in the handler counts towards none of them.
    TKVMCPServerLimits limits;
    limits.RequestDeadline = std::chrono::milliseconds(50);
    limits.IdleTimeout = std::chrono::milliseconds(50);
    limits.ReplyDeadline = std::chrono::milliseconds(50);
    TKVMCPServer server(0, [](const std::string& m, const std::string& p, const std::string& b, int& s,
                              std::string& t) {
        // Like a route that waits for the GUI thread longer than any time-out.
        if (p == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return echo(m, p, b, s, t);
    }, limits);
    server.Start();
    RawConnection c(server.port());
    ASSERT_TRUE(c.send("POST /slow HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                       "\r\nContent-Length: 7\r\n\r\n{\"a\":1}"));
    const std::string slow = c.readReply();
    ASSERT_EQ(statusOf(slow), 200);
    EXPECT_EQ(TJson::parse(bodyOf(slow))["body"], "{\"a\":1}");
    // And the connection is still good for the next one.
    ASSERT_TRUE(c.send(getRequest(server.port(), "/after")));
    EXPECT_EQ(TJson::parse(bodyOf(c.readReply()))["path"], "/after");
}

TEST(McpServer, TheConnectionCapMakesRoomByClosingTheLongestIdle) {
    TKVMCPServerLimits limits;
    limits.MaxConnections = 4;
    limits.IdleTimeout = std::chrono::minutes(10);
    TKVMCPServer server(0, echo, limits);
    server.Start();
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server.port()));
        // Waiting for each connection to be counted before opening the next fixes their order, so
        // that idle.front() is surely the one that has waited longest.
        ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == i + 1; }));
    }
    const HttpReply r = httpRequest(server.port(), "GET", "/doc");
    EXPECT_EQ(r.Status, 200);
    EXPECT_TRUE(idle.front()->closedQuietly(std::chrono::seconds(10))) << "the oldest idle connection went";
    EXPECT_LE(server.connectionCount(), 4);
    // The others are untouched and still served.
    ASSERT_TRUE(idle.back()->send(getRequest(server.port(), "/still")));
    EXPECT_EQ(statusOf(idle.back()->readReply()), 200);
}

TEST(McpServer, RequestsSentBackToBackAreAnsweredInOrder) {
    TKVMCPServer server(0, echo);
    server.Start();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    RawConnection c(server.port());
    // All four go out in one piece, so the server must find where each ends: the five bytes of
    // Content-Length stop the body right before "GET /four". OPTIONS needs no handler, yet its
    // reply may not overtake the one to "/one".
    ASSERT_TRUE(c.send("GET /one HTTP/1.1\r\n" + host + "\r\n" +
                       "OPTIONS /two HTTP/1.1\r\n" + host + "\r\n" +
                       "POST /three HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nthree" +
                       "GET /four HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"));
    // The declarations run from left to right, so the names match the order of arrival. As
    // arguments of one function call the reads would have no fixed order.
    const std::string one = c.readReply(), two = c.readReply(), three = c.readReply(), four = c.readReply();
    EXPECT_EQ(TJson::parse(bodyOf(one))["path"], "/one");
    EXPECT_EQ(statusOf(two), 204);
    EXPECT_EQ(TJson::parse(bodyOf(three))["body"], "three");
    EXPECT_EQ(TJson::parse(bodyOf(four))["path"], "/four");
    EXPECT_NE(four.find("Connection: close"), std::string::npos);
    EXPECT_TRUE(c.closedQuietly(std::chrono::seconds(10)));
}

TEST(McpServer, ClientsThatShutTheirSideOrWaitForTheGoAheadAreAnswered) {
    TKVMCPServer server(0, echo);
    server.Start();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    {
        // The request, then the client's end of sending at once.
        RawConnection c(server.port());
        ASSERT_TRUE(c.send("POST /half HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\n{}"));
        c.shutdownWrite();
        const std::string all = c.readAll();
        EXPECT_EQ(statusOf(all), 200);
        EXPECT_EQ(TJson::parse(bodyOf(all))["path"], "/half");
        EXPECT_TRUE(c.closed());
    }
    {
        // A body sent only after the server's go-ahead.
        RawConnection c(server.port());
        ASSERT_TRUE(c.send("PUT /shapes/3 HTTP/1.1\r\n" + host + "Expect: 100-continue\r\nContent-Length: 7\r\n\r\n"));
        // The interim reply has no body and ends at its blank line. Comparing the whole text also
        // shows that no final reply is sent along before the body has arrived.
        EXPECT_EQ(c.readReply(), "HTTP/1.1 100 Continue\r\n\r\n");
        ASSERT_TRUE(c.send("{\"b\":2}"));
        const std::string reply = c.readReply();
        EXPECT_EQ(statusOf(reply), 200);
        EXPECT_EQ(TJson::parse(bodyOf(reply))["body"], "{\"b\":2}");
    }
    {
        // HEAD: the head of the reply alone.
        RawConnection c(server.port());
        // With "Connection: close" the server ends the connection after the reply, so what is read
        // is all there is, and a body after the head could not go unnoticed.
        ASSERT_TRUE(c.send("HEAD /h HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"));
        const std::string all = c.readAll();
        EXPECT_EQ(statusOf(all), 200);
        EXPECT_EQ(all.substr(all.size() - 4), "\r\n\r\n") << "no body after the head";
        EXPECT_NE(all.find("Content-Length: "), std::string::npos);
    }
}

TEST(McpServer, MalformedHeadsAreRefusedWith400AndTheConnectionCloses) {
    bool called = false;
    TKVMCPServer server(0, [&](const std::string& m, const std::string& p, const std::string& b, int& s,
                               std::string& t) {
        called = true;
        return echo(m, p, b, s, t);
    });
    server.Start();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    // In each of these the body's length is unreadable, negative or given in two conflicting ways.
    // The server then cannot tell where the next request would begin, so it has to close the
    // connection besides answering 400, and each case needs a connection of its own.
    for (const std::string& request : {
             "POST /shapes/line HTTP/1.1\r\n" + host + "Content-Length: 12abc\r\n\r\n{\"x1\":0}",
             "POST /shapes/line HTTP/1.1\r\n" + host + "Content-Length: -5\r\n\r\n",
             "POST /shapes/line HTTP/1.1\r\n" + host + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
             "POST /shapes/line HTTP/1.1\r\n" + host + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
         }) {
        RawConnection c(server.port());
        ASSERT_TRUE(c.send(request));
        const std::string reply = c.readReply();
        EXPECT_EQ(statusOf(reply), 400) << request;
        EXPECT_EQ(bodyOf(reply), "{\"error\":\"bad request\"}");
        EXPECT_TRUE(c.closedQuietly(std::chrono::seconds(10)));
    }
    EXPECT_FALSE(called);
}

TEST(McpServer, ManyClientsAtOnceAreAllAnsweredCorrectly) {
    TKVMCPServer server(0, echo);
    server.Start();
    constexpr int kClients = 16;
    constexpr int kEach = 100;
    // Declared after the server on purpose to keep: futures from std::async wait for their thread
    // when destroyed, so the clients have ended before the server goes, even if get throws below.
    std::vector<std::future<int>> clients;
    // std::launch::async gives each client a thread at once. Without it the library may put the
    // work off until get is called, and the clients would then run one after another.
    for (int t = 0; t < kClients; ++t)
        clients.push_back(std::async(std::launch::async, [port = server.port(), t] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(60, 0);
            int right = 0;
            for (int i = 0; i < kEach; ++i) {
                // Names the client and the round, so a reply handed to the wrong client or out of
                // turn does not match.
                const std::string body = "{\"client\":" + std::to_string(t) + ",\"i\":" + std::to_string(i) + "}";
                // Of 100 rounds, i = 0, 3, ... 99 are 34 GET requests, alike for all clients, and
                // the other 66 are POST requests with bodies of their own.
                auto res = i % 3 == 0 ? client.Get("/doc") : client.Post("/shapes/line", body, "application/json");
                // A failed request is merely not counted, so the sum at the end falls short of 16
                // * 100 = 1600 and the other rounds still run.
                if (!res || res->status != 200) continue;
                const TJson j = TJson::parse(res->body);
                // Either comparison gives true or false, which adds 1 or 0.
                right += i % 3 == 0 ? j["path"] == "/doc" : j["body"] == body;
            }
            return right;
        }));
    int right = 0;
    for (auto& c : clients) right += c.get();
    EXPECT_EQ(right, kClients * kEach);
}
