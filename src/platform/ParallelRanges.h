// Splitting a loop over many independent items (a pass over every shape of a
// large drawing) into ranges worked on at once: the calling thread and a small
// pool of kept threads take them in turn, and the call returns when all are
// done. The work on one item must touch nothing that the work on another
// touches; results that combine across items are combined by the caller in
// item order afterwards, so the outcome does not depend on the split.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Runs work(begin, end) over consecutive ranges covering [0, count) once,
// on this thread and up to kParallelRanges - 1 kept threads, when there are
// at least minPerRange items for each; fewer items, or a call from inside a
// range (nested), run as one range here. Which thread takes which range
// varies from call to call. An exception thrown by a range is rethrown here
// after every range has ended.
// Cost: the work itself, spread; some 10-50 microseconds to hand ranges over.
inline constexpr int kParallelRanges = 4;
// What a pass over shapes asks of each range: below this many items per
// thread, handing them over costs about as much as it saves.
inline constexpr std::size_t kMinItemsPerRange = 4096;
void forEachRangeInParallel(std::size_t count, std::size_t minPerRange,
                            const std::function<void(std::size_t begin, std::size_t end)>& work);

// The mark test(index) gives each item of [0, count) (0 or a few flags),
// told in ranges at once: the cheap first look of a pass over every shape (a
// box, a flag, a type), after which the few marked are worked on in order.
template <class Test>
std::vector<char> flagEachInParallel(std::size_t count, std::size_t minPerRange, const Test& test) {
    std::vector<char> flags(count, 0);
    forEachRangeInParallel(count, minPerRange, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) flags[i] = static_cast<char>(test(i));
    });
    return flags;
}
