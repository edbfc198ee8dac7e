// Reads of the control interface against writes, through the transport: a
// read never shows a state older than a write whose reply went out before the
// read was sent, however replies are shared (requests alike waiting together,
// spellings of a path in other letter cases, replies kept while the state
// they show is current). Also what the sharing must not cost: the run of a
// request whose client has gone, the slot of a client taking its reply at a
// steady pace, and the kept-alive connection a client reuses at the time the
// server told it.
#include "controlapi/uKVMCPDispatcher.h"
#include "controlapi/uKVMCPServer.h"
#include "controlapi/uKVMCPSharing.h"

#include "HttpClient.h"
#include "RawConnection.h"

#include "platform/JsonIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace mcptest;
using namespace std::chrono_literals;

namespace {

using TClock = std::chrono::steady_clock;

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    const auto end = TClock::now() + limit;
    while (TClock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A document of one counter behind the handler, run one request at a time as
// the GUI thread runs them. POST /add raises the counter; GET /state (any
// letter case) reads it. The state version moves as the window moves it:
// before a write runs and again before its reply. Reads take a moment, so
// that requests pile up behind them and share.
struct CounterDocument {
    std::mutex Gui;
    long Counter = 0;
    std::shared_ptr<std::atomic<std::uint64_t>> Version = std::make_shared<std::atomic<std::uint64_t>>(1);
    std::atomic<int> ReadRuns{0};
    std::atomic<int> ReadDelayMicroseconds{300};
    // Called after a read has taken its value, outside the GUI lock (a test's hook).
    std::function<void()> AfterRead;

    std::string handle(const std::string& m, const std::string& p, int& status, std::string& type) {
        status = 200;
        type = kMCPContentType;
        if (lowerAscii(m) == "post" && p == "/add") {
            std::lock_guard<std::mutex> lock(Gui);
            Version->fetch_add(1);
            const long value = ++Counter;
            Version->fetch_add(1);
            return "{\"value\":" + std::to_string(value) + "}";
        }
        if (lowerAscii(m) == "get" && lowerAscii(p) == "/state") {
            long value;
            {
                std::lock_guard<std::mutex> lock(Gui);
                ++ReadRuns;
                value = Counter;
                std::this_thread::sleep_for(std::chrono::microseconds(ReadDelayMicroseconds.load()));
            }
            if (AfterRead) AfterRead();
            return "{\"value\":" + std::to_string(value) + "}";
        }
        status = 404;
        return "{\"error\":\"unknown endpoint\"}";
    }
};

TKVMCPShareKey counterKey(const std::string& m, const std::string& p) {
    TKVMCPShareKey key;
    if (lowerAscii(m) == "get" && lowerAscii(p) == "/state") {
        key.Key = "GET /state";
        key.Cacheable = true;
    }
    return key;
}

enum class Sharing { PathTextOnly, KeyedByRoute, KeyedAndKept };

const char* sharingName(Sharing s) {
    switch (s) {
        case Sharing::PathTextOnly: return "path text only";
        case Sharing::KeyedByRoute: return "keyed by route";
        case Sharing::KeyedAndKept: return "keyed, replies kept by version";
    }
    return "?";
}

// The document's handler with the sharing rules of the configuration.
TKVMCPHandler handlerOf(CounterDocument& doc, Sharing s) {
    TKVMCPSharingHandler handler;
    handler.Handler = [&doc](const std::string& m, const std::string& p, const std::string&, int& status,
                             std::string& type) { return doc.handle(m, p, status, type); };
    if (s == Sharing::PathTextOnly) return handler.Handler;
    handler.Key = counterKey;
    if (s == Sharing::KeyedAndKept) handler.Version = [version = doc.Version] { return version->load(); };
    return handler;
}

long valueOf(const std::string& body) {
    const auto j = jsonio::parse(body);
    return j && j->contains("value") ? (*j)["value"].get<long>() : -1;
}

// One connection's request on a kept-alive connection, with the moments it was sent and answered.
struct Exchange {
    bool Write = false;
    TClock::time_point Sent, Answered;
    long Value = -1;
    int Status = 0;
};

const char* const kSpellings[] = {"/state", "/STATE", "/State", "/sTaTe"};

} // namespace

// Writers and readers on many kept-alive connections, thousands of requests:
// every read's value is at least the value of every write answered before the
// read was sent. The check is a from-scratch pass over the recorded times.
TEST(McpReadConsistency, EveryReadShowsEveryWriteAnsweredBeforeItWasSent) {
    for (const Sharing sharing : {Sharing::PathTextOnly, Sharing::KeyedByRoute, Sharing::KeyedAndKept}) {
        for (const std::uint32_t seed : {1u, 2u}) {
            CounterDocument doc;
            TKVMCPServerLimits limits;
            limits.Workers = 8;
            TKVMCPServer server(0, handlerOf(doc, sharing), limits);
            server.Start();
            const int port = server.port();
            constexpr int kClients = 16, kPerClient = 150;
            std::vector<std::vector<Exchange>> logs(kClients);
            std::vector<std::thread> clients;
            for (int i = 0; i < kClients; ++i) {
                clients.emplace_back([&, i] {
                    std::mt19937 rng(seed * 1000 + static_cast<std::uint32_t>(i));
                    httplib::Client client("127.0.0.1", port);
                    client.set_keep_alive(true);
                    client.set_read_timeout(30, 0);
                    // A quarter of the clients mostly write, the rest mostly read.
                    const int writeShare = i % 4 == 0 ? 70 : 10;
                    for (int k = 0; k < kPerClient; ++k) {
                        Exchange e;
                        e.Write = static_cast<int>(rng() % 100) < writeShare;
                        e.Sent = TClock::now();
                        const auto res = e.Write ? client.Post("/add", "", "text/plain")
                                                 : client.Get(kSpellings[rng() % 4]);
                        e.Answered = TClock::now();
                        if (res) {
                            e.Status = res->status;
                            e.Value = valueOf(res->body);
                        }
                        logs[std::size_t(i)].push_back(e);
                    }
                });
            }
            for (std::thread& t : clients) t.join();
            server.Stop();

            std::vector<Exchange> writes, reads;
            for (const auto& log : logs)
                for (const Exchange& e : log) {
                    ASSERT_EQ(e.Status, 200) << sharingName(sharing) << " seed " << seed;
                    (e.Write ? writes : reads).push_back(e);
                }
            ASSERT_EQ(long(writes.size()), doc.Counter) << sharingName(sharing) << " seed " << seed;
            std::sort(writes.begin(), writes.end(),
                      [](const Exchange& a, const Exchange& b) { return a.Answered < b.Answered; });
            std::vector<long> newest(writes.size());  // the largest value answered up to each write
            long most = 0;
            for (std::size_t w = 0; w < writes.size(); ++w) newest[w] = most = std::max(most, writes[w].Value);
            int stale = 0;
            std::string first;
            for (const Exchange& r : reads) {
                const auto answeredBefore =
                    std::partition_point(writes.begin(), writes.end(),
                                         [&](const Exchange& w) { return w.Answered < r.Sent; }) -
                    writes.begin();
                const long floor = answeredBefore == 0 ? 0 : newest[std::size_t(answeredBefore - 1)];
                if (r.Value < floor) {
                    if (!stale++) first = "read " + std::to_string(r.Value) + " after write " + std::to_string(floor);
                }
            }
            EXPECT_EQ(stale, 0) << sharingName(sharing) << " seed " << seed << ": " << reads.size() << " reads, "
                                << writes.size() << " writes; first stale: " << first;
            EXPECT_LT(doc.ReadRuns.load(), int(reads.size()) + 1) << sharingName(sharing);
        }
    }
}

// The fault deterministically: a read's run has taken its value when another
// client's write runs and is answered; a read sent after that answer must not
// take the earlier run's reply, however the server shares.
TEST(McpReadConsistency, AReadSentAfterAnAnsweredWriteNeverJoinsARunBegunBeforeIt) {
    for (const Sharing sharing : {Sharing::PathTextOnly, Sharing::KeyedByRoute, Sharing::KeyedAndKept}) {
        CounterDocument doc;
        std::mutex m;
        std::condition_variable cv;
        bool firstRead = true, release = false, reading = false;
        doc.AfterRead = [&] {
            std::unique_lock<std::mutex> lock(m);
            if (!firstRead) return;
            firstRead = false;
            reading = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        };
        TKVMCPServer server(0, handlerOf(doc, sharing));
        server.Start();
        const int port = server.port();
        RawConnection first(port);
        ASSERT_TRUE(first.send(getRequest(port, "/state")));
        {
            std::unique_lock<std::mutex> lock(m);
            ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return reading; }));
        }
        // The first read has its value (0); a write is answered meanwhile.
        const HttpReply write = httpRequest(port, "POST", "/add");
        ASSERT_EQ(valueOf(write.Body), 1);
        // Then a read alike is sent, and only then the first run ends.
        RawConnection second(port);
        ASSERT_TRUE(second.send(getRequest(port, sharing == Sharing::PathTextOnly ? "/state" : "/STATE")));
        std::this_thread::sleep_for(50ms);
        {
            std::lock_guard<std::mutex> lock(m);
            release = true;
        }
        cv.notify_all();
        EXPECT_EQ(valueOf(bodyOf(first.readReply())), 0) << sharingName(sharing);
        EXPECT_EQ(valueOf(bodyOf(second.readReply())), 1) << sharingName(sharing);
    }
}

// Spellings of one route in any letter case are one request: while the state
// is unchanged they cost one run; a change makes the next read run again.
TEST(McpReadConsistency, SpellingsOfARouteShareOneRunUntilTheStateChanges) {
    CounterDocument doc;
    TKVMCPServer server(0, handlerOf(doc, Sharing::KeyedAndKept));
    server.Start();
    const int port = server.port();
    for (int i = 0; i < 64; ++i) {
        std::string path = "/state";
        for (std::size_t k = 1; k < path.size(); ++k)
            if (i & (1 << (k - 1))) path[k] = static_cast<char>(path[k] - 'a' + 'A');
        const HttpReply r = httpRequest(port, "GET", path);
        ASSERT_EQ(r.Status, 200) << path;
        EXPECT_EQ(valueOf(r.Body), 0) << path;
    }
    EXPECT_EQ(doc.ReadRuns.load(), 1);
    ASSERT_EQ(valueOf(httpRequest(port, "POST", "/add").Body), 1);
    EXPECT_EQ(valueOf(httpRequest(port, "GET", "/STATE").Body), 1);
    EXPECT_EQ(valueOf(httpRequest(port, "HEAD", "/state").Body), -1) << "HEAD has no body";
    EXPECT_EQ(doc.ReadRuns.load(), 2);
}

// The dispatcher's keys: a route in any letter case is one key; a shape id's
// prefix keeps its case (as the route matches it); paths no route serves and
// other methods get none; the thread list is shared only while waiting
// together, never kept.
TEST(McpReadConsistency, RequestsAreAlikeByTheRouteThatAnswersThem) {
    struct Row {
        const char* Method;
        const char* Path;
        const char* Key;
        bool Cacheable;
    };
    const Row rows[] = {
        {"GET", "/paths", "GET /paths", true},
        {"get", "/PATHS", "GET /paths", true},
        {"GET", "/InterSections", "GET /intersections", true},
        {"GET", "/doc", "GET /doc", true},
        {"GET", "/Stitch_Hosts", "GET /stitch_hosts", true},
        {"GET", "/", "GET /", true},
        {"GET", "/shapes/5", "GET /shapes/5", true},
        {"GET", "/shapes/line", "GET /shapes/line", true},
        {"GET", "/LINT", "GET /lint", true},
        {"GET", "/threads", "GET /threads", false},
        {"GET", "/Shapes/5", "", false},
        {"GET", "/paths/", "", false},
        {"GET", "/nowhere", "", false},
        {"POST", "/paths", "", false},
        {"POST", "/ruler", "", false},
        {"DELETE", "/shapes/5", "", false},
    };
    for (const Row& row : rows) {
        const TKVMCPShareKey key = TKVMCPDispatcher::sharingKey(row.Method, row.Path);
        EXPECT_EQ(key.Key, row.Key) << row.Method << ' ' << row.Path;
        EXPECT_EQ(key.Cacheable, row.Cacheable) << row.Method << ' ' << row.Path;
    }
}

// A read whose client shut its connection while it waited is not run.
TEST(McpReadConsistency, AReadWhoseClientHasGoneIsNotRun) {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    std::map<std::string, int> runs;
    TKVMCPServerLimits limits;
    limits.Workers = 1;
    TKVMCPServer server(0, [&](const std::string&, const std::string& p, const std::string&, int& s,
                               std::string& t) {
        std::unique_lock<std::mutex> lock(m);
        ++runs[p];
        if (p == "/hold") cv.wait(lock, [&] { return released; });
        s = 200;
        t = kMCPContentType;
        return std::string("{}");
    }, limits);
    server.Start();
    const int port = server.port();
    RawConnection holder(port);
    ASSERT_TRUE(holder.send(getRequest(port, "/hold")));
    ASSERT_TRUE(waitUntil([&] { std::lock_guard<std::mutex> l(m); return runs["/hold"] == 1; }));
    {
        std::vector<std::unique_ptr<RawConnection>> gone;
        for (int i = 0; i < 5; ++i) {
            gone.push_back(std::make_unique<RawConnection>(port));
            ASSERT_TRUE(gone.back()->send(getRequest(port, "/gone" + std::to_string(i))));
        }
        std::this_thread::sleep_for(100ms);  // every request is whole and waits
    }
    RawConnection stays(port);
    ASSERT_TRUE(stays.send(getRequest(port, "/stays")));
    std::this_thread::sleep_for(50ms);
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
    }
    cv.notify_all();
    EXPECT_EQ(statusOf(holder.readReply()), 200);
    EXPECT_EQ(statusOf(stays.readReply()), 200);
    std::lock_guard<std::mutex> lock(m);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(runs["/gone" + std::to_string(i)], 0) << i;
    EXPECT_EQ(runs["/stays"], 1);
}

// Beyond the connection cap a client taking a long reply at a steady pace
// keeps its slot, though it has waited longest without completing a request:
// the idle one goes.
TEST(McpReadConsistency, AClientTakingItsReplyAtASteadyPaceKeepsItsSlot) {
    TKVMCPServerLimits limits;
    limits.MaxConnections = 2;
    limits.IdleTimeout = 10min;
    limits.ReplyDeadline = 10min;
    constexpr std::size_t kReply = 4u << 20;
    TKVMCPServer server(0, [&](const std::string&, const std::string& p, const std::string&, int& s,
                               std::string& t) {
        s = 200;
        t = kMCPContentType;
        return p == "/long" ? std::string(kReply, 'x') : std::string("{}");
    }, limits);
    server.Start();
    const int port = server.port();
    RawConnection reader(port, 8192);
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 1; }));
    std::this_thread::sleep_for(5ms);
    RawConnection idle(port);
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
    std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(reader.send(getRequest(port, "/long")));
    // The reader takes its reply steadily: some bytes every couple of milliseconds.
    std::atomic<std::size_t> got{0};
    std::atomic<bool> done{false};
    std::thread taking([&] {
        std::string all;
        while (all.size() < kReply + 64) {
            const std::string piece = reader.readSome(4096, 5s);
            if (piece.empty()) break;
            all += piece;
            got = all.size();
            std::this_thread::sleep_for(1ms);
        }
        got = bodyOf(all).size();
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return got.load() > 100000; }));
    const HttpReply newcomer = httpRequest(port, "GET", "/new");
    EXPECT_EQ(newcomer.Status, 200);
    EXPECT_TRUE(idle.closedQuietly(5s)) << "the idle connection made room";
    taking.join();
    EXPECT_EQ(got.load(), kReply) << "the steady reader got all of its reply";
}

// The connection is kept a little beyond the idle time each reply states, so
// a client reusing it exactly at that time is served.
TEST(McpReadConsistency, AClientReusingItsConnectionAtTheStatedIdleTimeIsServed) {
    TKVMCPServerLimits limits;
    limits.IdleTimeout = 1s;
    TKVMCPServer server(0, [&](const std::string&, const std::string&, const std::string&, int& s,
                               std::string& t) {
        s = 200;
        t = kMCPContentType;
        return std::string("{}");
    }, limits);
    server.Start();
    const int port = server.port();
    RawConnection c(port);
    ASSERT_TRUE(c.send(getRequest(port, "/one")));
    const std::string first = c.readReply();
    EXPECT_EQ(headerOf(first, "Keep-Alive"), "timeout=1");
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(c.send(getRequest(port, "/two")));
    EXPECT_EQ(statusOf(c.readReply()), 200);
}
