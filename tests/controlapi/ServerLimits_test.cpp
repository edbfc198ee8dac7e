// The transport under hostile clients, with small limits so that each rule
// shows in a moment: replies that are not taken (their deadline, the cap on
// unsent replies, their connections making room), the order in which
// connections make room for new ones, the cap on request bodies held at
// once, identical GET requests sharing one run, the framing of replies to
// HEAD and of error replies, and the statuses of unserved methods, overlong
// request lines and requests sent before a half-close.
#include "controlapi/uKVMCPServer.h"

#include "HttpClient.h"
#include "RawConnection.h"

#include "platform/JsonIO.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

using namespace mcptest;
using namespace std::chrono_literals;

namespace {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Answers "/big..." with a body of that many KiB after the prefix
// ("/big1024" is 1 MiB of 'x'), anything else with an echo of the request.
std::string bigOrEcho(const std::string& m, const std::string& p, const std::string& b, int& status,
                      std::string& type) {
    status = 200;
    type = "application/json; charset=utf-8";
    if (p.rfind("/big", 0) == 0) return std::string(std::stoul(p.substr(4)) * 1024, 'x');
    if (p == "/missing") status = 404;
    TJson j = TJson::object();
    j["method"] = m;
    j["path"] = p;
    j["body"] = b;
    return j.dump();
}

// bigOrEcho that counts its runs.
TKVMCPHandler countedBigOrEcho(std::atomic<int>& aRuns) {
    return [&aRuns](const std::string& m, const std::string& p, const std::string& b, int& s, std::string& t) {
        ++aRuns;
        return bigOrEcho(m, p, b, s, t);
    };
}

std::string request(int port, const std::string& method, const std::string& path, const std::string& extra = {}) {
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extra + "\r\n";
}

std::string post(int port, const std::string& path, std::size_t length, const std::string& bodyStart) {
    return request(port, "POST", path, "Content-Length: " + std::to_string(length) + "\r\n") + bodyStart;
}

TKVMCPServerLimits relaxed() {
    TKVMCPServerLimits limits;
    limits.IdleTimeout = 10min;
    limits.RequestDeadline = 10min;
    limits.ReplyDeadline = 10min;
    return limits;
}

constexpr int kSmallWindow = 4096;

} // namespace

// ---- 1. Slow readers ---------------------------------------------------------------------

TEST(McpServerLimits, AReplyHasOneDeadlineHoweverSteadilyItIsTaken) {
    TKVMCPServerLimits limits = relaxed();
    limits.ReplyDeadline = 300ms;
    TKVMCPServer server(0, bigOrEcho, limits);
    server.Start();
    // 2 MiB: the deadline is 300 ms plus two seconds for its size.
    RawConnection slow(server.port(), kSmallWindow);
    ASSERT_TRUE(slow.send(request(server.port(), "GET", "/big2048")));
    std::string taken;
    const auto start = std::chrono::steady_clock::now();
    // A little every 20 ms keeps any per-write time-out from running out.
    while (!slow.closed() && std::chrono::steady_clock::now() - start < 20s) {
        taken += slow.readSome(4096, 1ms);
        std::this_thread::sleep_for(20ms);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(slow.reset());
    EXPECT_LT(taken.size(), 2048u * 1024u) << "the reply was given up before it was whole";
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 6s);
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0 && server.bufferedReplyBytes() == 0; }));
    // A client that takes its reply gets all of it.
    RawConnection quick(server.port());
    ASSERT_TRUE(quick.send(request(server.port(), "GET", "/big2048")));
    EXPECT_EQ(bodyOf(quick.readReply()).size(), 2048u * 1024u);
}

TEST(McpServerLimits, AConnectionHoldsOneUnsentReplyAtATime) {
    std::atomic<int> runs{0};
    TKVMCPServer server(0, countedBigOrEcho(runs), relaxed());
    server.Start();
    // Five requests sent back to back by a client that takes nothing yet.
    RawConnection slow(server.port(), kSmallWindow);
    std::string five;
    for (int i = 0; i < 5; ++i) five += request(server.port(), "GET", "/big" + std::to_string(2048 + i));
    ASSERT_TRUE(slow.send(five));
    ASSERT_TRUE(waitUntil([&] { return server.bufferedReplyBytes() > 1024 * 1024; }));
    std::this_thread::sleep_for(200ms);
    // The next is not even read while the first reply waits.
    EXPECT_EQ(runs, 1);
    EXPECT_LT(server.bufferedReplyBytes(), 2100u * 1024u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bodyOf(slow.readReply()).size(), std::size_t(2048 + i) * 1024) << i;
    EXPECT_EQ(runs, 5);
}

TEST(McpServerLimits, UnsentRepliesHaveACapInTotalAndTheLongestWaitingGoFirst) {
    TKVMCPServerLimits limits = relaxed();
    limits.MaxReplyBytes = 15 * 1024 * 1024;
    TKVMCPServer server(0, bigOrEcho, limits);
    server.Start();
    // Three clients in turn ask for 7 MiB each (different paths: no sharing)
    // and take nothing. The kernel holds up to about a MiB of each, more on a
    // busy machine: two replies stay below the cap whatever it holds, three
    // go beyond it.
    std::vector<std::unique_ptr<RawConnection>> readers;
    for (int i = 0; i < 3; ++i) {
        readers.push_back(std::make_unique<RawConnection>(server.port(), kSmallWindow));
        const std::size_t before = server.bufferedReplyBytes();
        ASSERT_TRUE(readers.back()->send(request(server.port(), "GET", "/big" + std::to_string(7168 + i))));
        ASSERT_TRUE(waitUntil([&] { return server.bufferedReplyBytes() != before; })) << i;
    }
    // The third reply took the total beyond the cap: the first client's reply went.
    EXPECT_LE(server.bufferedReplyBytes(), limits.MaxReplyBytes);
    readers[0]->readAll(5s);
    EXPECT_TRUE(readers[0]->reset());
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 2; })) << server.connectionCount();
    // The others still get theirs whole.
    for (int i = 1; i < 3; ++i) EXPECT_EQ(bodyOf(readers[i]->readReply()).size(), std::size_t(7168 + i) * 1024) << i;
}

TEST(McpServerLimits, ConnectionsWhoseRepliesAreNotTakenMakeRoomForNewOnes) {
    TKVMCPServerLimits limits = relaxed();
    limits.MaxConnections = 3;
    TKVMCPServer server(0, bigOrEcho, limits);
    server.Start();
    std::vector<std::unique_ptr<RawConnection>> readers;
    for (int i = 0; i < 3; ++i) {
        readers.push_back(std::make_unique<RawConnection>(server.port(), kSmallWindow));
        ASSERT_TRUE(readers.back()->send(request(server.port(), "GET", "/big" + std::to_string(2048 + i))));
        ASSERT_TRUE(waitUntil([&] { return server.bufferedReplyBytes() > std::size_t(i + 1) * 1024 * 1024; })) << i;
    }
    // Every slot holds a reply nobody takes; a new client is still answered.
    const HttpReply r = httpRequest(server.port(), "GET", "/doc");
    ASSERT_TRUE(r.Connected);
    EXPECT_EQ(r.Status, 200);
    readers[0]->readAll(5s);
    EXPECT_TRUE(readers[0]->reset()) << "the longest waiting went";
    EXPECT_FALSE(readers[2]->closed());
}

// Requests alike that arrive while a run is under way may be after a change it
// does not show: without a state version they share the next run, not that one.
TEST(McpServerLimits, IdenticalGetRequestsWaitingTogetherShareOneRun) {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    std::map<std::string, int> runs;
    TKVMCPServer server(0, [&](const std::string& method, const std::string& p, const std::string& b, int& s,
                               std::string& t) {
        std::unique_lock<std::mutex> lock(m);
        ++runs[method + " " + p];
        if (p == "/paths") cv.wait(lock, [&] { return released; });
        lock.unlock();
        return bigOrEcho(method, p, b, s, t);
    });
    server.Start();
    RawConnection first(server.port());
    ASSERT_TRUE(first.send(request(server.port(), "GET", "/paths")));
    ASSERT_TRUE(waitUntil([&] { std::lock_guard<std::mutex> l(m); return runs["GET /paths"] == 1; }));
    // While the first runs: five more alike (one of them HEAD), and requests that are not alike.
    std::vector<std::unique_ptr<RawConnection>> alike;
    for (int i = 0; i < 5; ++i) {
        alike.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(alike.back()->send(request(server.port(), i == 4 ? "HEAD" : "GET", "/paths")));
    }
    RawConnection withBody(server.port());
    ASSERT_TRUE(withBody.send(request(server.port(), "POST", "/paths", "Content-Length: 2\r\n") + "{}"));
    const HttpReply other = httpRequest(server.port(), "GET", "/doc");
    EXPECT_EQ(other.Status, 200) << "another path is not held up";
    std::this_thread::sleep_for(50ms);  // every request alike is in line
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
    }
    cv.notify_all();
    const std::string expected = bodyOf(first.readReply());
    EXPECT_EQ(TJson::parse(expected)["path"], "/paths");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bodyOf(alike[i]->readReply()), expected) << i;
    const std::string head = alike[4]->readHead();
    EXPECT_EQ(statusOf(head), 200);
    EXPECT_EQ(headerOf(head, "Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(TJson::parse(bodyOf(withBody.readReply()))["body"], "{}");
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(runs["GET /paths"], 2) << "the first, then one for the five that waited together";
    EXPECT_EQ(runs["POST /paths"], 1);
}

// ---- 2. Which connection makes room ------------------------------------------------------

TEST(McpServerLimits, ANewConnectionTakesTheSlotOfTheOneWaitingLongestWithoutACompletedRequest) {
    TKVMCPServerLimits limits = relaxed();
    limits.MaxConnections = 3;
    TKVMCPServer server(0, bigOrEcho, limits);
    server.Start();
    const int port = server.port();
    // Opened in this order: a dribbler, a kept-alive client, an idle one.
    RawConnection dribbler(port);
    ASSERT_TRUE(dribbler.send("GET /doc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n"));
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 1; }));
    std::this_thread::sleep_for(5ms);
    RawConnection kept(port);
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
    std::this_thread::sleep_for(5ms);
    RawConnection idle(port);
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 3; }));
    std::this_thread::sleep_for(5ms);
    // The kept-alive client completes a request: it has waited least now.
    ASSERT_TRUE(kept.send(getRequest(port, "/one")));
    ASSERT_EQ(statusOf(kept.readReply()), 200);

    // Each new client is answered, never itself closed to make room: first
    // the dribbler goes, then the idle one; the kept-alive client stays.
    RawConnection first(port);
    ASSERT_TRUE(first.send(getRequest(port, "/new1")));
    EXPECT_EQ(statusOf(first.readReply()), 200);
    EXPECT_TRUE(dribbler.closedQuietly(5s));
    EXPECT_EQ(httpRequest(port, "GET", "/new2").Status, 200);
    EXPECT_TRUE(idle.closedQuietly(5s));
    ASSERT_TRUE(kept.send(getRequest(port, "/two")));
    EXPECT_EQ(TJson::parse(bodyOf(kept.readReply()))["path"], "/two");
}

TEST(McpServerLimits, ARequestWaitingForAWorkerMakesRoomButOneBeingAnsweredDoesNot) {
    TKVMCPServerLimits limits = relaxed();
    limits.MaxConnections = 2;
    limits.Workers = 1;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running{0};
    TKVMCPServer server(0, [&](const std::string& m, const std::string& p, const std::string& b, int& s,
                               std::string& t) {
        if (p == "/hold") {
            ++running;
            released.wait();
        }
        return bigOrEcho(m, p, b, s, t);
    }, limits);
    server.Start();
    const int port = server.port();
    RawConnection answered(port);
    ASSERT_TRUE(answered.send(getRequest(port, "/hold")));
    ASSERT_TRUE(waitUntil([&] { return running == 1; }));
    RawConnection waiting(port);
    ASSERT_TRUE(waiting.send(getRequest(port, "/queued")));
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
    // A third client: the request waiting for the worker is withdrawn for it.
    auto third = std::async(std::launch::async, [port] { return httpRequest(port, "GET", "/third"); });
    EXPECT_TRUE(waiting.closedQuietly(10s));
    release.set_value();
    EXPECT_EQ(TJson::parse(bodyOf(answered.readReply()))["path"], "/hold");
    const HttpReply r = third.get();
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(TJson::parse(r.Body)["path"], "/third");
}

// ---- 3. Request bodies held at once ------------------------------------------------------

TEST(McpServerLimits, LargeBodiesHaveACapInTotalAndSmallOnesAlwaysFit) {
    TKVMCPServerLimits limits = relaxed();
    limits.MaxBodyBytes = 1024 * 1024;
    TKVMCPServer server(0, bigOrEcho, limits);
    server.Start();
    const int port = server.port();
    constexpr std::size_t kLarge = 700 * 1024;
    RawConnection first(port);
    ASSERT_TRUE(first.send(post(port, "/first", kLarge, std::string(100 * 1024, 'a'))));
    ASSERT_TRUE(waitUntil([&] { return server.bufferedBodyBytes() == kLarge; }));
    // A second large body would go beyond the cap: refused before it is read.
    RawConnection second(port);
    ASSERT_TRUE(second.send(post(port, "/second", kLarge, "")));
    const std::string refused = second.readReply();
    EXPECT_EQ(statusOf(refused), 503);
    EXPECT_EQ(bodyOf(refused), "{\"error\":\"busy: too many large request bodies at once\"}");
    EXPECT_EQ(headerOf(refused, "Connection"), "close");
    // A small one is let in, and so are small ones in chunks.
    const HttpReply small = httpRequest(port, "POST", "/small", std::string(kMCPSmallBodyBytes, 's'));
    EXPECT_EQ(small.Status, 200);
    // The first finishes and is answered; then its room is free again.
    ASSERT_TRUE(first.send(std::string(kLarge - 100 * 1024, 'a')));
    EXPECT_EQ(TJson::parse(bodyOf(first.readReply()))["body"].get<std::string>().size(), kLarge);
    EXPECT_TRUE(waitUntil([&] { return server.bufferedBodyBytes() == 0; }));
    EXPECT_EQ(httpRequest(port, "POST", "/again", std::string(kLarge, 'c')).Status, 200);
    // Bodies in chunks count as their chunks come.
    RawConnection chunked(port);
    ASSERT_TRUE(chunked.send(request(port, "POST", "/chunks", "Transfer-Encoding: chunked\r\n") + "A0000\r\n" +
                             std::string(0xA0000, 'd') + "\r\n"));
    ASSERT_TRUE(waitUntil([&] { return server.bufferedBodyBytes() == 0xA0000; }));
    RawConnection more(port);
    ASSERT_TRUE(more.send(request(port, "POST", "/more", "Transfer-Encoding: chunked\r\n") + "A0000\r\n"));
    EXPECT_EQ(statusOf(more.readReply()), 503);
}

// ---- 4. HEAD and error replies -----------------------------------------------------------

TEST(McpServerLimits, RepliesToHeadCarryNoBodyAndTheNextReplyStaysFramed) {
    TKVMCPServer server(0, bigOrEcho);
    server.Start();
    const int port = server.port();
    RawConnection c(port);
    const struct {
        const char* name;
        std::string request;
        int status;
    } heads[] = {
        {"refused: foreign host", "HEAD / HTTP/1.1\r\nHost: evil.example:" + std::to_string(port) + "\r\n\r\n", 403},
        {"refused: a browser's", request(port, "HEAD", "/doc", "Origin: http://example.com\r\n"), 403},
        {"answered as GET", request(port, "HEAD", "/doc"), 200},
        {"the handler's error", request(port, "HEAD", "/missing"), 404},
        {"in lower case", request(port, "head", "/doc"), 200},
    };
    for (const auto& h : heads) {
        ASSERT_TRUE(c.send(h.request + getRequest(port, "/after")));
        const std::string head = c.readHead();
        EXPECT_EQ(statusOf(head), h.status) << h.name;
        EXPECT_FALSE(headerOf(head, "Content-Length").empty()) << h.name;
        EXPECT_EQ(headerOf(head, "Connection"), "keep-alive") << h.name;
        // Were a body sent after the head, it would be read as the next reply.
        const std::string next = c.readReply();
        ASSERT_EQ(statusOf(next), 200) << h.name << ": " << next;
        EXPECT_EQ(TJson::parse(bodyOf(next))["path"], "/after") << h.name;
    }
    // The handler sees GET, and the head names the length of its body.
    ASSERT_TRUE(c.send(request(port, "HEAD", "/doc") + request(port, "GET", "/doc")));
    const std::string head = c.readHead();
    const std::string get = c.readReply();
    EXPECT_EQ(TJson::parse(bodyOf(get))["method"], "GET");
    EXPECT_EQ(headerOf(head, "Content-Length"), std::to_string(bodyOf(get).size()));
    // Errors the front finds itself: the head alone, and the connection closes.
    for (const std::string& bad : {"HEAD /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\n\r\n",
                                   std::string("HEAD / HTTP/1.1\r\nContent-Length: x\r\n\r\n")}) {
        RawConnection r(port);
        ASSERT_TRUE(r.send(bad));
        const std::string all = r.readAll();
        EXPECT_GE(statusOf(all), 400);
        EXPECT_EQ(all.find("\r\n\r\n"), all.size() - 4) << "no body after the head: " << all;
    }
}

// ---- 5. Statuses ---------------------------------------------------------------------------

TEST(McpServerLimits, MethodsNoRouteServesAre405WithAllowWhereThePathIsServedElse501) {
    std::atomic<int> handled{0};
    TKVMCPServer server(0, countedBigOrEcho(handled), {}, [](const std::string& path) -> std::vector<std::string> {
        if (path == "/doc") return {"GET", "HEAD"};
        if (path == "/shapes/3") return {"GET", "HEAD", "PUT", "DELETE"};
        return {};
    });
    server.Start();
    const int port = server.port();
    const struct {
        const char* method;
        const char* path;
        int status;
        const char* allow;
    } cases[] = {
        {"PATCH", "/doc", 405, "GET, HEAD"},
        {"TRACE", "/shapes/3", 405, "GET, HEAD, PUT, DELETE"},
        {"FOO", "/doc", 405, "GET, HEAD"},
        {"PATCH", "/nowhere", 501, ""},
        {"BREW", "/", 501, ""},
    };
    RawConnection c(port);
    for (const auto& k : cases) {
        ASSERT_TRUE(c.send(request(port, k.method, k.path, "Content-Length: 2\r\n") + "{}"));
        const std::string reply = c.readReply();
        EXPECT_EQ(statusOf(reply), k.status) << k.method << ' ' << k.path;
        EXPECT_EQ(headerOf(reply, "Allow"), k.allow) << k.method << ' ' << k.path;
        EXPECT_EQ(bodyOf(reply), k.status == 405 ? "{\"error\":\"method not allowed\"}"
                                                 : "{\"error\":\"method not implemented\"}");
        EXPECT_EQ(headerOf(reply, "Connection"), "keep-alive") << "the body was read past";
    }
    EXPECT_EQ(handled, 0);
    // Methods the server implements reach the handler, served there or not.
    for (const char* method : {"GET", "post", "PUT", "DELETE"})
        EXPECT_EQ(httpRequest(port, method, "/nowhere").Status, 200) << method;
    EXPECT_EQ(handled, 4);
}

TEST(McpServerLimits, AMegabyteRequestLineIs414) {
    TKVMCPServer server(0, bigOrEcho);
    server.Start();
    RawConnection c(server.port());
    ASSERT_TRUE(c.send(request(server.port(), "GET", "/" + std::string(1 << 20, 'a'))));
    const std::string reply = c.readReply();
    EXPECT_EQ(statusOf(reply), 414);
    EXPECT_EQ(bodyOf(reply), "{\"error\":\"request line too long\"}");
}

TEST(McpServerLimits, RequestsSentBeforeTheClientShutsItsSideAreAllAnswered) {
    TKVMCPServer server(0, bigOrEcho);
    server.Start();
    const int port = server.port();
    RawConnection c(port);
    ASSERT_TRUE(c.send(getRequest(port, "/one") + request(port, "POST", "/two", "Content-Length: 3\r\n") + "two" +
                       request(port, "OPTIONS", "/three") + getRequest(port, "/four")));
    c.shutdownWrite();
    const std::string one = c.readReply(), two = c.readReply(), three = c.readReply(), four = c.readReply();
    EXPECT_EQ(TJson::parse(bodyOf(one))["path"], "/one");
    EXPECT_EQ(TJson::parse(bodyOf(two))["body"], "two");
    EXPECT_EQ(statusOf(three), 204);
    EXPECT_EQ(TJson::parse(bodyOf(four))["path"], "/four");
    EXPECT_EQ(headerOf(one, "Connection"), "keep-alive");
    EXPECT_TRUE(c.closedQuietly(10s)) << "the last reply ends the connection";
    // A request left unfinished at the half-close is dropped without a reply.
    RawConnection cut(port);
    ASSERT_TRUE(cut.send(getRequest(port, "/whole") + "GET /cut HTTP/1.1\r\n"));
    cut.shutdownWrite();
    EXPECT_EQ(TJson::parse(bodyOf(cut.readReply()))["path"], "/whole");
    EXPECT_TRUE(cut.closedQuietly(10s));
}
