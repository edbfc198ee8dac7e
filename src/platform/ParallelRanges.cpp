// Ranges of a loop worked on at once (see the header).
#include "platform/ParallelRanges.h"

#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <latch>
#include <mutex>
#include <thread>

namespace {

thread_local bool tInsideRange = false;

// The threads that take the ranges after the first; kept between calls so
// that a pass pays no thread start.
QThreadPool& rangePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();  // lives until the process ends: threads may still wind down at exit
        p->setMaxThreadCount(kParallelRanges - 1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

} // namespace

void forEachRangeInParallel(std::size_t count, std::size_t minPerRange,
                            const std::function<void(std::size_t, std::size_t)>& work) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::size_t ranges = std::min<std::size_t>({std::size_t(kParallelRanges), std::size_t(cores),
                                                minPerRange ? count / minPerRange : count});
    if (ranges < 2 || tInsideRange) {
        if (count) work(0, count);
        return;
    }
    const std::size_t per = (count + ranges - 1) / ranges;
    ranges = (count + per - 1) / per;
    std::latch done(std::ptrdiff_t(ranges - 1));
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&](std::size_t r) {
        const bool outer = tInsideRange;
        tInsideRange = true;
        try {
            work(r * per, std::min(count, (r + 1) * per));
        } catch (...) {
            std::lock_guard lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
        tInsideRange = outer;
    };
    for (std::size_t r = 1; r < ranges; ++r)
        rangePool().start([&, r] {
            run(r);
            done.count_down();
        });
    run(0);
    done.wait();
    if (failure) std::rethrow_exception(failure);
}
