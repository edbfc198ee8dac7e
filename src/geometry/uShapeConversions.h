// Conversions between shapes: an elliptic arc approximated by cubic Bezier
// shapes, which the ellipse tool and the project reader use for ellipses that
// are not circles. New shapes come in the line style the caller gives (the
// window's current style, or the style of the shape they replace).
#pragma once

#include "model/UKorvel.h"

#include <memory>
#include <vector>

class TShapeList;

// The style a new shape is made in: palette entry, colour, thickness, dash.
struct TShapeStyle {
    int PalletIndex = 0;
    TAlphaColor Color = 0xFFFFFFFFu;
    float Thickness = 2.0f;
    TStrokeDash Dash = TStrokeDash::Solid;
};

// New "BEZIER" shapes, not in any document, approximating the elliptic arc
// P(t) = C + cos t (axisPoint1 - C) + sin t (axisPoint2 - C) from t =
// startParam over sweep (radians; negative runs the other way, beyond a full
// turn is cut to one). One cubic per quarter turn or less (a sweep within
// 0.001 of a full turn gives four), handles 4/3 tan(s/4) of the frame for a
// piece of s radians. A zero or non-finite sweep gives nothing. Each shape
// gets the style and the next id of idSource, or id -1 without one (for a
// caller that hands out ids later).
std::vector<std::unique_ptr<TKV_Path>> ellipseArcToBeziers(TPointF aCenter, TPointF aAxisPoint1, TPointF aAxisPoint2,
                                                           float aStartParam, float aSweep, const TShapeStyle& style,
                                                           TShapeList* idSource);
