// The transport on a real socket with a plain handler (no window): OPTIONS,
// refused browser requests (Origin) and foreign host names, bodies, the
// error replies it writes itself, the loopback binding, and stopping.
#include "controlapi/uKVMCPServer.h"

#include "HttpClient.h"

#include "platform/JsonIO.h"

#include <gtest/gtest.h>

#include <QTcpSocket>

#include <atomic>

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
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(5000)) return {0, {}};
    socket.write(request);
    socket.waitForBytesWritten(5000);
    QByteArray reply;
    for (int i = 0; i < 200; ++i) {
        if (!socket.waitForReadyRead(100) && socket.state() != QAbstractSocket::ConnectedState) break;
        reply += socket.readAll();
        const int end = reply.indexOf("\r\n\r\n");
        if (end < 0) continue;
        const int at = reply.indexOf("Content-Length: ");
        const int length = at < 0 ? 0 : reply.mid(at + 16, reply.indexOf("\r\n", at) - at - 16).toInt();
        if (reply.size() >= end + 4 + length) {
            return {reply.mid(9, 3).toInt(), reply.mid(end + 4, length).toStdString()};
        }
    }
    return {0, reply.toStdString()};
}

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
    ASSERT_GT(server.port(), 0);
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

TEST(McpServer, OptionsIsAnsweredWith204AndNoCrossOriginHeaders) {
    bool called = false;
    TKVMCPServer server(0, [&](const std::string& m, const std::string& p, const std::string& b, int& s,
                               std::string& t) {
        called = true;
        return echo(m, p, b, s, t);
    });
    server.Start();
    for (const char* path : {"/", "/paths", "/anything/at/all"}) {
        const HttpReply r = httpRequest(server.port(), "OPTIONS", path);
        ASSERT_TRUE(r.Connected);
        EXPECT_EQ(r.Status, 204) << path;
        EXPECT_TRUE(r.Body.empty());
        EXPECT_FALSE(hasCrossOriginHeaders(r));
    }
    EXPECT_FALSE(called);
    // Method names in lower case are malformed to the HTTP library: refused
    // with 400 and a JSON body, never served.
    const HttpReply lower = httpRequest(server.port(), "options", "/");
    ASSERT_TRUE(lower.Connected);
    EXPECT_EQ(lower.Status, 400);
    EXPECT_EQ(lower.Body, "{\"error\":\"bad request\"}");
    EXPECT_EQ(httpRequest(server.port(), "get", "/paths").Status, 400);
    EXPECT_FALSE(called);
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
    EXPECT_EQ(httpRequest(server.port(), "GET", "/", "", {{"Host", "localhost:" + port}}).Status, 200);
    EXPECT_TRUE(called);
}

TEST(McpServer, HandlerFailuresAnswer500WithValidJson) {
    TKVMCPServer thrower(0, [](const std::string&, const std::string&, const std::string&, int&,
                               std::string&) -> std::string { throw std::runtime_error("bad \"quote\" \\ here\n"); });
    thrower.Start();
    const HttpReply r = httpRequest(thrower.port(), "GET", "/x");
    EXPECT_EQ(r.Status, 500);
    EXPECT_EQ(TJson::parse(r.Body)["error"], "bad \"quote\" \\ here\n");
    // The server keeps serving.
    EXPECT_EQ(httpRequest(thrower.port(), "GET", "/y").Status, 500);

    TKVMCPServer unbound(0, TKVMCPHandler());
    unbound.Start();
    const HttpReply u = httpRequest(unbound.port(), "GET", "/");
    EXPECT_EQ(u.Status, 500);
    EXPECT_EQ(u.Body, "{\"error\":\"no handler bound\"}");
}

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

TEST(McpServer, AMalformedLengthIsRefusedWith400BeforeTheHandlerRuns) {
    std::atomic<int> calls{0};
    TKVMCPServer server(0, [&calls](const std::string& m, const std::string& p, const std::string& b, int& status,
                                    std::string& type) {
        ++calls;
        return echo(m, p, b, status, type);
    });
    server.Start();
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n";
    const QByteArray body = "{\"ids\":[1]}";
    const struct {
        const char* name;
        QByteArray lengthLines;
    } cases[] = {
        {"letters", "Content-Length: abc\r\n"},
        {"a list", "Content-Length: 5, 10\r\n"},
        {"a sign", "Content-Length: +11\r\n"},
        {"a negative length", "Content-Length: -1\r\n"},
        {"a fraction", "Content-Length: 11.0\r\n"},
        {"two lengths", "Content-Length: 11\r\nContent-Length: 11\r\n"},
    };
    for (const auto& c : cases) {
        const auto [status, reply] =
            rawExchange(server.port(), "DELETE /shapes HTTP/1.1\r\n" + host + c.lengthLines + "\r\n" + body);
        EXPECT_EQ(status, 400) << c.name << ": " << reply;
        EXPECT_EQ(reply, "{\"error\":\"malformed Content-Length\"}") << c.name;
    }
    EXPECT_EQ(calls, 0) << "no request reached the handler";
    // A plain length still carries its body.
    const auto [status, reply] =
        rawExchange(server.port(), "DELETE /shapes HTTP/1.1\r\n" + host + "Content-Length: 11\r\n\r\n" + body);
    ASSERT_EQ(status, 200) << reply;
    EXPECT_EQ(TJson::parse(reply)["body"], "{\"ids\":[1]}");
    EXPECT_EQ(calls, 1);
}

TEST(McpServer, BodiesAbove16MiBAreRefused) {
    TKVMCPServer server(0, echo);
    server.Start();
    const HttpReply big = httpRequest(server.port(), "POST", "/shapes/line", std::string(kMCPMaxBodyBytes + 1, ' '));
    ASSERT_TRUE(big.Connected);
    EXPECT_EQ(big.Status, 413);
    EXPECT_EQ(big.Body, "{\"error\":\"request body too large\"}");
    const HttpReply fits = httpRequest(server.port(), "POST", "/shapes/line", std::string(1000, ' '));
    EXPECT_EQ(fits.Status, 200);
    // Chunked bodies count too.
    QByteArray chunked = "POST /x HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) +
                         "\r\nTransfer-Encoding: chunked\r\n\r\n";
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
    EXPECT_THROW(second.Start(), std::runtime_error);
    EXPECT_FALSE(second.isActive());
}
