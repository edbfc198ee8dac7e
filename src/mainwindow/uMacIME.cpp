// Input methods off on the canvas, on in text fields.
#include "mainwindow/uMacIME.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace {
bool gSwitched = false;
} // namespace

void SelectAsciiInputSource(bool aForce) {
    if (gSwitched && !aForce) return;
    // Text half composed in a field that just lost the focus is kept, not lost.
    if (QInputMethod* im = QGuiApplication::inputMethod()) im->commit();
    gSwitched = true;
}

void RestoreInputSource() { gSwitched = false; }

bool isAsciiInputSourceSelected() { return gSwitched; }
