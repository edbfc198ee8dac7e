// The ruler tool's state as the main window owns it (rulerTool).
#pragma once

#include "platform/TPointF.h"

// The ruler tool: its start, once fixed, stays.
struct TRulerToolState {
    bool FRulerFixed = false;
    TPointF FRulerRealSt{0.0f, 0.0f};
};
