// The hand-over of the HTTP control interface: a connection thread gives its
// request to the GUI thread, where everything that touches the document runs,
// and waits for the result. Closing refuses new hand-overs and releases the
// ones still waiting without running them, so stopping the server from the
// GUI thread never waits for a thread that itself waits for the GUI thread.
#pragma once

#include <QObject>
#include <QThread>

#include <chrono>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

class TKVMCPHandOver : public std::enable_shared_from_this<TKVMCPHandOver> {
public:
    // aContext lives on the GUI thread; the work runs in its thread's event loop.
    static std::shared_ptr<TKVMCPHandOver> create(QObject* aContext);

    // Runs aWork on the GUI thread and returns when it is done: true. False,
    // without running it, when the hand-over is closed before the work starts.
    // An exception raised by the work is raised again here. Called on the GUI
    // thread itself, the work runs at once.
    bool run(const std::function<void()>& aWork);
    // Refuses every later hand-over and releases those still waiting. Call on
    // the GUI thread (where no work can be running at that moment).
    void close();
    bool isClosed() const;
    // Hand-overs waiting for the GUI thread.
    int waitingCount() const;

private:
    explicit TKVMCPHandOver(QObject* aContext) : FContext(aContext), FThread(aContext ? aContext->thread() : nullptr) {}

    // How long one turn of the event loop runs the jobs waiting behind the
    // one it was posted for, before the window paints and takes input again.
    static constexpr std::chrono::milliseconds kBatchTime{25};

    struct TJob {
        std::function<void()> Work;
        std::promise<bool> Done;
    };
    void execute(const std::shared_ptr<TJob>& aJob);

    // Valid until close(): the window closes the hand-over before it goes.
    QObject* FContext;
    QThread* FThread;
    mutable std::mutex FMutex;
    bool FClosed = false;
    std::vector<std::shared_ptr<TJob>> FWaiting;
};
