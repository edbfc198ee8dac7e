// What a shape-making tool shows before the click that makes the shape:
// the tool and its preview in drawing millimetres. The drawing tools fill
// it in; the canvas overlays paint it.
#pragma once

#include "model/UKorvel.h"
#include "platform/TPointF.h"

#include <memory>
#include <vector>

enum class TDrawingTool { Line, Rect, Bezier, Ellipse, Arc, Dot };

// What a preview shows beside its outlines (drawing millimetres).
struct TToolPreview {
    bool Shown = false;
    TPointF Mouse;                        // the mouse after the tool's constraints
    // Line and Bezier: the mouse, then the clicked points from the last to the first.
    std::vector<TPointF> Polyline;
    // The relative angle of the line tool: an arc of 3 mm about the first point.
    std::unique_ptr<TKV_Path> AngleArc;
    // Rectangle from the first corner to the mouse.
    bool HasRect = false;
    TPointF RectFrom, RectTo;
    // Ellipse about the first point through the corner.
    bool HasEllipse = false;
    TPointF EllipseCentre, EllipseCorner;
    // Arc tool: the candidate outlines, drawn in the centre-line colour once
    // the chord is fixed (ArcChordFixed).
    std::vector<std::unique_ptr<TKV_Path>> Arcs;
    bool ArcChordFixed = false;
    bool HasArcLabel = false;
    TPointF ArcChordMiddle;
    float ArcChord = 0.0f;
    float ArcRadius = 0.0f;
};
