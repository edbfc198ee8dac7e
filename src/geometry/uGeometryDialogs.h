// What the geometry commands on the canvas (drawing checks, fixes, offset,
// trim, notch, split, bevel, symmetry) show the user, as a replaceable
// function: the main window fills in the real message, tests their own.
#pragma once

#include <QString>

#include <functional>

// Defaults to the real modal message,
// tests replace it so that nothing waits for a click.
struct TGeometryDialogs {
    std::function<void(const QString&)> ShowMessage;
};
