// Ranges of a loop worked on at once (see the header).
#include "platform/ParallelRanges.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {

thread_local bool tInsideRange = false;

// The threads that take ranges beside the caller; kept between calls so that
// a pass pays no thread start.
QThreadPool& rangePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();  // lives until the process ends: threads may still wind down at exit
        p->setMaxThreadCount(kParallelRanges - 1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

// One call's ranges, shared with the threads that take them: a thread that
// wakes after the caller has done every range finds none left and touches
// nothing but this.
struct TRanges {
    const std::function<void(std::size_t, std::size_t)>* Work = nullptr;
    std::size_t Count = 0, Size = 0, Ranges = 0;
    std::atomic<std::size_t> Next{0}, Done{0};
    std::mutex FailureLock;
    std::exception_ptr Failure;

    // Takes ranges until none is left.
    void take() {
        const bool outer = tInsideRange;
        tInsideRange = true;
        for (std::size_t r; (r = Next.fetch_add(1)) < Ranges;) {
            try {
                (*Work)(r * Size, std::min(Count, (r + 1) * Size));
            } catch (...) {
                std::lock_guard lock(FailureLock);
                if (!Failure) Failure = std::current_exception();
            }
            if (Done.fetch_add(1) + 1 == Ranges) Done.notify_all();
        }
        tInsideRange = outer;
    }
};

} // namespace

void forEachRangeInParallel(std::size_t count, std::size_t minPerRange,
                            const std::function<void(std::size_t, std::size_t)>& work) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min<std::size_t>({std::size_t(kParallelRanges), std::size_t(cores),
                                                       minPerRange ? count / minPerRange : count});
    if (threads < 2 || tInsideRange) {
        if (count) work(0, count);
        return;
    }
    // Ranges smaller than one thread's share, taken in turn by whoever is
    // free: a thread that starts late (the machine is busy) leaves its share
    // to the others rather than holding up the call.
    auto ranges = std::make_shared<TRanges>();
    ranges->Work = &work;
    ranges->Count = count;
    ranges->Size = std::max<std::size_t>(256, count / (threads * 8));
    ranges->Ranges = (count + ranges->Size - 1) / ranges->Size;
    for (std::size_t t = 1; t < threads; ++t) rangePool().start([ranges] { ranges->take(); });
    ranges->take();
    for (std::size_t done; (done = ranges->Done.load()) < ranges->Ranges;) ranges->Done.wait(done);
    if (ranges->Failure) std::rethrow_exception(ranges->Failure);
}
