/*
 * Keeps the count in one atomic, so readers need no mutex.
 */
#include "platform/StateVersion.h"

#include <atomic>

namespace {
std::atomic<std::uint64_t> gStateVersion{1};
}

std::uint64_t stateVersion() { return gStateVersion.load(); }

void noteStateChange() { gStateVersion.fetch_add(1); }
