#include "platform/StartupHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <unistd.h>
#endif

namespace {

// A drawing's load allocates its text buffer, the parser's index and many
// small records; after preparation they all come from the room grown ahead,
// so the heap's break does not move and nothing gets a mapping of its own.
TEST(StartupHeap, ALoadsBlocksComeFromTheRoomAhead) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the heap is prepared through glibc's allocator only";
#else
    constexpr std::size_t kAhead = std::size_t(48) << 20;
    const TStartupHeapReport report = prepareStartupHeap(kAhead);
    ASSERT_GE(report.BytesAhead, std::size_t(24) << 20);
    const auto breakBefore = reinterpret_cast<std::uintptr_t>(sbrk(0));

    // A project text of 6 MiB (below glibc's own mapping threshold of 32 MiB).
    auto* text = static_cast<char*>(std::malloc(std::size_t(6) << 20));
    ASSERT_NE(text, nullptr);
    std::memset(text, '{', std::size_t(6) << 20);
    const auto textAt = reinterpret_cast<std::uintptr_t>(text);
    EXPECT_LT(textAt, breakBefore);
    EXPECT_GE(textAt, breakBefore - report.BytesAhead);

    // Records of a few hundred bytes each, 12 MiB of them.
    std::vector<void*> records;
    for (std::size_t total = 0; total < (std::size_t(12) << 20); total += 400) {
        records.push_back(std::malloc(400));
        std::memset(records.back(), 0, 400);
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sbrk(0)), breakBefore);

    for (void* r : records) std::free(r);
    std::free(text);
    finishStartupHeap();
#endif
}

// Zero room asked is no preparation at all.
TEST(StartupHeap, NoRoomAskedChangesNothing) {
    const TStartupHeapReport report = prepareStartupHeap(0);
    EXPECT_EQ(report.BytesAhead, 0u);
    EXPECT_FALSE(report.LargePages);
}

} // namespace
