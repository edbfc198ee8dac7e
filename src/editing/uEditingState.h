// The main window's editing state: the undo history, the selection as last
// counted, the groups' cached boxes, the shape clipboard buffer and the layer
// list's bookkeeping. All of it lives for the running window only; the
// window holds it as `editing`.
#pragma once

#include "editing/uClipboard.h"
#include "editing/uUndoSnapshots.h"
#include "platform/TPointF.h"

#include <map>
#include <vector>

class TKV_Path;

struct TEditingState {
    // The snapshots, the undo-group depth and the pending continuous edits
    // (FUndoHistory.FRequireSnapshotRotate, ...Scale, ...Text).
    TUndoHistory FUndoHistory;

    // Selection. FSelectionCount: selected shapes as last counted;
    // FSelectedBoundary: their box; FFirstSelection: the shape a selection
    // sequence started with (not owned, cleared whenever shapes go).
    int FSelectionCount = 0;
    TRectF FSelectedBoundary;
    TKV_Path* FFirstSelection = nullptr;
    // The text shape being edited (shared with the text tool; not owned).
    TKV_Path* FEditingText = nullptr;

    // Groups. FGroups: nothing adds to it (membership lives in the shapes);
    // FGroupBoundary: cached rectangles of groups by id.
    std::vector<std::vector<int>> FGroups;
    std::map<int, TRectF> FGroupBoundary;

    // Copy, cut and paste through the shape clipboard file.
    TShapeBuffer FCopyBuffer;
    bool FUseMousePasteMode = true;

    // The layer list (lbLayers) and its commands.
    int FActiveLayer = 0;
    int FOldActiveLayer = 0;
    bool FLayerItemClicked = false;
    bool FIgnoreLayer = false;
};
