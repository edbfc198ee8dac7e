// Qt pens from the stored dash styles and colours, for every painter.
#pragma once

#include "platform/TAlphaColor.h"
#include "platform/TStrokeDash.h"

#include <Qt>

class QPen;

// Custom dashes draw solid: their pattern is not stored.
Qt::PenStyle penStyleOf(TStrokeDash aDash);

// A pen of the colour, width and dash style (Qt's default caps and joins).
QPen dashedPen(TAlphaColor aColor, float aThickness, TStrokeDash aDash);
