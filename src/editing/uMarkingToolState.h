// The dimension and distance-marking tools' state as the main window owns it
// (markingTool).
#pragma once

class TKV_Path;

struct TMarkingToolPersistent {
    // The picked arc's radius, read at the first click.
    float FDimensionRadius = 0.0f;
};

// The shapes the tools are working on (not owned; gone with the document).
struct TMarkingToolTransient {
    TKV_Path* FDimensionShape = nullptr;
    TKV_Path* FTempDistMarkLine = nullptr;
};

struct TMarkingToolState : TMarkingToolPersistent, TMarkingToolTransient {
    TMarkingToolTransient& transient() { return *this; }
};
