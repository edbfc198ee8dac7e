#include "controlapi/uKVMCPHandOver.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <chrono>

std::shared_ptr<TKVMCPHandOver> TKVMCPHandOver::create(QObject* aContext) {
    return std::shared_ptr<TKVMCPHandOver>(new TKVMCPHandOver(aContext));
}

bool TKVMCPHandOver::run(const std::function<void()>& aWork) {
    auto job = std::make_shared<TJob>();
    job->Work = aWork;
    std::future<bool> done = job->Done.get_future();
    bool direct = false;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FClosed || !FContext) return false;
        if (QThread::currentThread() == FThread) {
            direct = true;
        } else {
            FWaiting.push_back(job);
            // Posted under the lock, so close() cannot let the context go in between.
            QMetaObject::invokeMethod(
                FContext, [self = shared_from_this(), job] { self->execute(job); }, Qt::QueuedConnection);
        }
    }
    if (direct) {
        aWork();
        return true;
    }
    return done.get();
}

void TKVMCPHandOver::execute(const std::shared_ptr<TJob>& aJob) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        const auto it = std::find(FWaiting.begin(), FWaiting.end(), aJob);
        if (it == FWaiting.end()) return;  // run already, or released by close()
        FWaiting.erase(it);
    }
    // The jobs waiting behind this one run in the same turn of the event
    // loop, in the order they came, for a short while: the canvas is then
    // painted once for all their changes rather than once for each (a paint
    // of a large drawing costs more than an edit). Their own posted calls
    // find them gone.
    const auto until = std::chrono::steady_clock::now() + kBatchTime;
    for (std::shared_ptr<TJob> job = aJob; job;) {
        try {
            job->Work();
            job->Done.set_value(true);
        } catch (...) {
            job->Done.set_exception(std::current_exception());
        }
        job.reset();
        if (std::chrono::steady_clock::now() >= until) break;
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FClosed && !FWaiting.empty()) {
            job = FWaiting.front();
            FWaiting.erase(FWaiting.begin());
        }
    }
}

void TKVMCPHandOver::close() {
    std::vector<std::shared_ptr<TJob>> released;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FClosed = true;
        released.swap(FWaiting);
    }
    for (const auto& job : released) job->Done.set_value(false);
}

bool TKVMCPHandOver::isClosed() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FClosed;
}

int TKVMCPHandOver::waitingCount() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return static_cast<int>(FWaiting.size());
}
