// The hand-over from connection threads to the GUI thread: work runs on the
// GUI thread while it processes events, one request at a time; closing
// releases waiting requests without running them and refuses later ones;
// exceptions travel back to the waiting thread.
#include "controlapi/uKVMCPHandOver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Processes GUI events until the future is ready; gives up (failing the test)
// rather than hang when something never arrives.
template <typename T>
bool serveUntilReady(std::future<T>& f) {
    for (int i = 0; i < 20000; ++i) {
        if (f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 20000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace

TEST(McpHandOver, WorkRunsOnceOnTheGuiThreadAndTheCallerWaitsForIt) {
    QObject context;
    auto handOver = TKVMCPHandOver::create(&context);
    QThread* gui = QThread::currentThread();
    constexpr int kThreads = 8;
    constexpr int kRequestsEach = 250;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::atomic<int> runs{0};
    std::atomic<int> offGui{0};
    std::atomic<int> finishedEarly{0};
    std::vector<std::future<bool>> results;
    for (int t = 0; t < kThreads; ++t)
        results.push_back(std::async(std::launch::async, [&] {
            bool all = true;
            for (int i = 0; i < kRequestsEach; ++i) {
                bool finished = false;
                all = handOver->run([&] {
                    const int now = ++running;
                    maxRunning = std::max(maxRunning.load(), now);
                    if (QThread::currentThread() != gui) ++offGui;
                    ++runs;
                    finished = true;
                    --running;
                }) && all;
                // The caller returns only after its work has run.
                if (!finished) ++finishedEarly;
            }
            return all;
        }));
    for (auto& r : results) {
        ASSERT_TRUE(serveUntilReady(r));
        EXPECT_TRUE(r.get());
    }
    EXPECT_EQ(runs, kThreads * kRequestsEach) << "each request runs exactly once";
    EXPECT_EQ(offGui, 0) << "and only on the GUI thread";
    EXPECT_EQ(finishedEarly, 0);
    EXPECT_EQ(maxRunning, 1) << "requests run one at a time";
    EXPECT_EQ(handOver->waitingCount(), 0);
}

TEST(McpHandOver, OnTheGuiThreadItselfTheWorkRunsAtOnce) {
    QObject context;
    auto handOver = TKVMCPHandOver::create(&context);
    bool ran = false;
    EXPECT_TRUE(handOver->run([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(McpHandOver, ClosingReleasesWaitingRequestsWithoutRunningThem) {
    auto context = std::make_unique<QObject>();
    auto handOver = TKVMCPHandOver::create(context.get());
    std::atomic<bool> ran{false};
    auto waiting = std::async(std::launch::async, [&] { return handOver->run([&] { ran = true; }); });
    // The GUI thread does not process events: the request waits.
    ASSERT_TRUE(waitUntil([&] { return handOver->waitingCount() == 1; }));
    handOver->close();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    // The queued call finds nothing to do, also after its context is gone.
    QCoreApplication::processEvents();
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(handOver->isClosed());
    auto later = std::async(std::launch::async, [&] { return handOver->run([&] { ran = true; }); });
    EXPECT_FALSE(later.get());
    EXPECT_FALSE(ran);
}

TEST(McpHandOver, AnExceptionOfTheWorkIsRaisedAgainInTheWaitingThread) {
    QObject context;
    auto handOver = TKVMCPHandOver::create(&context);
    auto f = std::async(std::launch::async, [&] {
        try {
            handOver->run([] { throw std::runtime_error("broken \"route\""); });
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    });
    ASSERT_TRUE(serveUntilReady(f));
    EXPECT_EQ(f.get(), "broken \"route\"");
}

// Work waiting behind the work an event was posted for runs in the same turn
// of the event loop, in the order it came, before anything posted after it
// (the window's paint among them): a paint then shows all their changes.
TEST(McpHandOver, WaitingWorkRunsInOneTurnBeforeWhatWasPostedAfterIt) {
    QObject context;
    auto handOver = TKVMCPHandOver::create(&context);
    std::mutex orderLock;
    std::vector<std::string> order;
    const auto note = [&](std::string what) {
        std::lock_guard lock(orderLock);
        order.push_back(std::move(what));
    };
    std::vector<std::future<bool>> runs;
    for (int i = 0; i < 4; ++i) {
        runs.push_back(std::async(std::launch::async, [&, i] {
            return handOver->run([&, i] { note("work " + std::to_string(i)); });
        }));
        // One at a time, so that they wait in a known order.
        ASSERT_TRUE(waitUntil([&] { return handOver->waitingCount() == i + 1; }));
        if (i == 0) QMetaObject::invokeMethod(&context, [&] { note("posted after the first"); }, Qt::QueuedConnection);
    }
    for (auto& r : runs) ASSERT_TRUE(serveUntilReady(r));
    QCoreApplication::processEvents();
    for (auto& r : runs) EXPECT_TRUE(r.get());
    EXPECT_EQ(order, (std::vector<std::string>{"work 0", "work 1", "work 2", "work 3", "posted after the first"}));
    EXPECT_EQ(handOver->waitingCount(), 0);
}
