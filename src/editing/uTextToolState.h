// The text tool's state as the main window owns it (textTool): where the
// edited text sits, and the key last typed while it is edited.
#pragma once

#include "platform/TPointF.h"

struct TTextToolPersistent {
    TPointF FTextEditPosRp{0.0f, 0.0f};
};

// The key last typed into the text box while a text is edited.
struct TTextToolTransient {
    int FLastTextEditKey = 0;
};

struct TTextToolState : TTextToolPersistent, TTextToolTransient {
    TTextToolTransient& transient() { return *this; }
};
