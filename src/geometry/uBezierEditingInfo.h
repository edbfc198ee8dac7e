// The Bezier handle the user holds: which shape, and which of its two
// handles. The picking finds it under the cursor; the handle tools of the
// geometry floor keep it while the drag lasts.
#pragma once

class TKV_Path;

// The Bezier handle under the cursor: the shape and which of its two handles.
struct TBezierEditingInfo {
    bool IsBezierEditing = false;
    TKV_Path* p = nullptr;
    bool IsCP1 = false;
};
