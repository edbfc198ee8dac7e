// A count, for the whole program, that rises before anything the user edits
// may change: each input event, each command of the control interface, each
// undo step. A result made on another thread, or kept for later, still holds
// while the count reads as it did when the result was begun.
#pragma once

#include <cstdint>

// The count now; any thread.
std::uint64_t stateVersion();
// Raises the count: call on the GUI thread before a change begins (and, for a
// command whose result is reported, again before the report).
void noteStateChange();
