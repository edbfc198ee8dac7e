#include "platform/StartupHeap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__GLIBC__)
// glibc's own ceiling for its sliding mapping threshold on 64-bit systems,
// and the trim threshold it sets beside it (twice the mapping threshold).
constexpr std::size_t kMapThresholdBytes = std::size_t(32) << 20;
constexpr std::size_t kTrimThresholdBytes = std::size_t(64) << 20;
// glibc's default top pad, restored after the start.
constexpr std::size_t kDefaultTopPadBytes = std::size_t(128) << 10;
// A transparent large page on x86-64 and AArch64 with 4 KiB pages.
constexpr std::uintptr_t kLargePageBytes = std::uintptr_t(2) << 20;
#endif

} // namespace

TStartupHeapReport prepareStartupHeap(std::size_t aheadBytes) {
    TStartupHeapReport report;
#if defined(__GLIBC__)
    if (aheadBytes == 0 || aheadBytes > (std::size_t(1) << 30)) return report;
    // Fixed thresholds at the values glibc's adjustment settles on by itself;
    // the drawing's big buffers then come from the heap prepared below.
    mallopt(M_MMAP_THRESHOLD, int(kMapThresholdBytes));
    mallopt(M_TRIM_THRESHOLD, int(std::max(aheadBytes, kTrimThresholdBytes)));
    mallopt(M_TOP_PAD, int(aheadBytes));
    // A block just below the mapping threshold grows the heap by itself plus
    // the top pad, unless the heap's free top is that large already; freed,
    // it is room ahead. (Through a volatile pointer: a malloc and free pair
    // may be elided.)
    void* volatile block = std::malloc(kMapThresholdBytes - (std::size_t(64) << 10));
    std::free(block);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::size_t room = mallinfo2().keepcost;
    if (end == std::uintptr_t(-1) || room == 0 || room > end) return report;
    report.BytesAhead = room;
    // Large pages for the whole-page-aligned part of that room: one fault
    // per 2 MiB instead of 512. Where the kernel offers none this does nothing.
    const std::uintptr_t from = (end - room + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    const std::uintptr_t to = end & ~(kLargePageBytes - 1);
    if (to > from)
        report.LargePages = madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
#else
    (void)aheadBytes;
#endif
    return report;
}

void finishStartupHeap() {
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, int(kDefaultTopPadBytes));
    mallopt(M_TRIM_THRESHOLD, int(kTrimThresholdBytes));
#endif
}

void releaseFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
