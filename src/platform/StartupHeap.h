// The heap a start-up with a large drawing allocates into. Reading the
// drawing, its undo baseline and the window build tens of megabytes in many
// small blocks; each fresh 4 KiB page costs a page fault, and on virtual
// machines those faults were the largest single cost of a start. The heap is
// grown once, ahead, in large pages where the system offers them.
#pragma once

#include <cstddef>

struct TStartupHeapReport {
    // Bytes of heap grown ahead (0 when the allocator or system offers no way).
    std::size_t BytesAhead = 0;
    // Whether the system was asked to back that room with large pages.
    bool LargePages = false;
};

// Called once at the top of main, before the application object exists.
// Blocks up to the size that the allocator's own tuning reaches after its
// first large free (32 MiB) come from the heap rather than a mapping of
// their own, and the heap grows in steps of `aheadBytes`, kept while free.
TStartupHeapReport prepareStartupHeap(std::size_t aheadBytes = std::size_t(96) << 20);

// Called once the first window is up: later growth and returns of the heap
// follow the allocator's defaults again, so an idle program hands memory back.
void finishStartupHeap();

// Hands the free memory of every allocator arena back to the system. Work
// spread over threads (reading a large drawing, working out its crossings)
// leaves each thread's arena holding what it freed, tens of megabytes that
// the allocator would otherwise keep for the life of the program.
void releaseFreeHeap();
