// The keyboard's input method while the user works on the canvas. Single-key
// shortcuts must reach the canvas whatever input method (Japanese, Chinese,
// ...) the user types text with. On this platform the canvas simply takes no
// input-method events (Qt::WA_InputMethodEnabled off) while text fields keep
// them, so switching needs no system call: selecting the "ASCII source" ends
// any composition in progress and records the state; restoring records that
// the text fields have their input method again.
#pragma once

// Ends a composition in progress and records that the canvas types plain keys.
// Does nothing when that is recorded already, unless aForce.
void SelectAsciiInputSource(bool aForce);
// Records that text input has its input method again.
void RestoreInputSource();
// Whether SelectAsciiInputSource is in effect (no RestoreInputSource since).
bool isAsciiInputSourceSelected();
