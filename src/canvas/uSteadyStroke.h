// Strokes whose pixels on the canvas do not depend on the device they are
// drawn on or on its clip. The canvas is drawn onto the window and into the
// kept picture of the shapes (uCanvasPainter), devices of other extents, and
// the picture is mended under a clip; Qt strokes some figures differently
// where the device's edge or the clip's bounds cut them: hairlines are
// clipped a pixel beyond the device and stepped from the cut, dash patterns
// start afresh there, and a single wide straight line is cut to the clip's
// bounds. Figures that reach out of the canvas are stroked here so that none
// of that happens; the others go to Qt as they are.
#pragma once

#include <QRectF>

class QPainter;
class QPainterPath;
class QPen;

// How far a pen's pixels may reach beyond its path, in logical pixels on a
// device of this scale: mitred corners, square caps, the antialiased fringe.
double strokeReach(const QPen& pen, double deviceScale);

// Whether Qt may stroke a figure within `box` with this pen differently on
// devices (or under clips) of other extents that all cover `canvas`; `line`
// tells a single straight segment. An invalid canvas: never.
bool strokeMeetsCanvasEdge(const QPainter& painter, const QPen& pen, const QRectF& box, const QRectF& canvas,
                           bool line);

// Strokes a path with the pen so that what shows on `canvas` (logical
// pixels) is the same on any device covering it. Figures within reach of the
// canvas's edge are left to Qt; for the others, hairlines are clipped here
// to a pixel beyond the canvas, dashes laid out from each figure's own start
// and only those reaching into the canvas drawn, and wide straight lines
// kept away from Qt's line cutter. An invalid canvas leaves all to Qt.
void strokeSteady(QPainter& painter, const QPainterPath& path, const QPen& pen, const QRectF& canvas);
