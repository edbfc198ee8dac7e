// Splitting a loop over many independent items (a pass over every shape of a
// large drawing) into a few ranges worked on at once: the calling thread takes
// the first range, a small pool of kept threads the others, and the call
// returns when all are done. Each item must be worked on by exactly one range
// without touching what another range's items touch; results that combine
// across items are combined by the caller in item order afterwards, so the
// outcome does not depend on how the work was split.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Runs work(begin, end) over [0, count) in up to kParallelRanges ranges of at
// least minPerRange items each, the first on this thread. Fewer items, or a
// call from inside a range (nested), run as one range here. An exception
// thrown by a range is rethrown here after every range has ended.
// Cost: the work itself, spread; about 10-50 microseconds to hand ranges over.
inline constexpr int kParallelRanges = 4;
void forEachRangeInParallel(std::size_t count, std::size_t minPerRange,
                            const std::function<void(std::size_t begin, std::size_t end)>& work);

// Whether each item of [0, count) passes test(index), told in ranges at once:
// the cheap first look of a pass over every shape (a box, a flag), after
// which the few that pass are worked on in order.
template <class Test>
std::vector<char> flagEachInParallel(std::size_t count, std::size_t minPerRange, const Test& test) {
    std::vector<char> flags(count, 0);
    forEachRangeInParallel(count, minPerRange, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) flags[i] = test(i) ? 1 : 0;
    });
    return flags;
}
