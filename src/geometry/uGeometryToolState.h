// The state the main window keeps for the geometry tools that work across
// several mouse events: the tangent tool (its two- and three-primitive
// scenes and the floating panel) and the edit of a Bezier handle. Each tool
// is split into what stays while the tool is used and what a reset drops,
// so Escape or a closed tool drops the latter by assigning it afresh.
#pragma once

#include "geometry/uBezierEditingInfo.h"
#include "geometry/uGeomTangentScene.h"
#include "geometry/uGeomTangentScene3.h"
#include "platform/TPointF.h"

#include <QString>

#include <memory>

// The tangent tool while its panel is in use.
struct TTangentToolPersistent {
    TPointF FLayoutTG_DragOffset{0.0f, 0.0f};
    // Counts rebuilds and closes, so a scene's mouse-up can tell whether its
    // handler replaced or closed the tool while the scene was still running.
    int FTangentToolGeneration = 0;
    bool FLayoutTG_Dragging = false;
    bool FGeomEditing = false;
    // The hint the canvas shows for the tangent tool.
    QString FGeomMessage;
};

// The scenes built from the selected circles and lines; none when the tool is off.
struct TTangentToolTransient {
    std::unique_ptr<uGeomTangentScene::TGeomTangentScene> FGeomTangentScene2;
    std::unique_ptr<uGeomTangentScene3::TGeomTangentScene3> FGeomTangentScene3;
};

struct TTangentToolState : TTangentToolPersistent, TTangentToolTransient {
    TTangentToolTransient& transient() { return *this; }
};

// The Bezier handle being dragged or edited through its menu; nothing persists.
struct TBezierHandleEditState {
    TBezierEditingInfo FBezierEditInfo;
};
