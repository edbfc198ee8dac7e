// Loops split into ranges worked on at once: every item is worked on exactly
// once whatever the count, results combined in order do not depend on the
// split, nested calls and small counts run here, and a failure in any range
// reaches the caller.
#include "platform/ParallelRanges.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(ParallelRanges, EveryItemOnceWhateverTheCount) {
    for (std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(8192),
                              std::size_t(8193), std::size_t(50001), std::size_t(123457)}) {
        std::vector<std::atomic<int>> seen(count);
        std::atomic<int> ranges{0};
        forEachRangeInParallel(count, kMinItemsPerRange, [&](std::size_t from, std::size_t to) {
            ASSERT_LT(from, to);
            ASSERT_LE(to, count);
            ++ranges;
            for (std::size_t i = from; i < to; ++i) ++seen[i];
        });
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i], 1) << "item " << i << " of " << count;
        if (count < 2 * kMinItemsPerRange) EXPECT_LE(ranges, 1) << count << " items are one range";
    }
}

TEST(ParallelRanges, NestedCallsRunOnTheThreadOfTheirRange) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
    const std::size_t count = 64 * kMinItemsPerRange;
    std::vector<std::thread::id> by(count);
    std::vector<std::set<std::thread::id>> nested(count / kMinItemsPerRange);
    forEachRangeInParallel(count, kMinItemsPerRange, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) by[i] = std::this_thread::get_id();
        // A call from inside a range runs on the thread of that range.
        const std::thread::id here = std::this_thread::get_id();
        forEachRangeInParallel(count, kMinItemsPerRange, [&](std::size_t, std::size_t) {
            EXPECT_EQ(std::this_thread::get_id(), here);
        });
    });
    std::set<std::thread::id> threads(by.begin(), by.end());
    EXPECT_GE(threads.size(), 1u);
    EXPECT_LE(threads.size(), std::size_t(kParallelRanges));
}

TEST(ParallelRanges, FlagsKeepTheirItemsAndAFailureReachesTheCaller) {
    const std::size_t count = 10 * kMinItemsPerRange + 7;
    const std::vector<char> flags = flagEachInParallel(count, kMinItemsPerRange, [](std::size_t i) {
        return char((i % 3 == 0 ? 1 : 0) | (i % 5 == 0 ? 2 : 0));
    });
    ASSERT_EQ(flags.size(), count);
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(flags[i], char((i % 3 == 0 ? 1 : 0) | (i % 5 == 0 ? 2 : 0))) << i;

    std::atomic<std::size_t> worked{0};
    EXPECT_THROW(forEachRangeInParallel(count, kMinItemsPerRange,
                                        [&](std::size_t from, std::size_t to) {
                                            worked += to - from;
                                            if (from <= count / 2 && count / 2 < to)
                                                throw std::runtime_error("range failed");
                                        }),
                 std::runtime_error);
    EXPECT_EQ(worked, count) << "the other ranges still ran to their end";
    // The threads serve the next call.
    std::atomic<std::size_t> again{0};
    forEachRangeInParallel(count, kMinItemsPerRange, [&](std::size_t from, std::size_t to) { again += to - from; });
    EXPECT_EQ(again, count);
}
