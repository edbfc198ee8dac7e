/*
 * Maps stored dash styles to Qt's, with solid as the fallback, and builds pens from them.
 */
#include "platform/StrokePen.h"

#include <QColor>
#include <QPen>

Qt::PenStyle penStyleOf(TStrokeDash aDash) {
    switch (aDash) {
    case TStrokeDash::Dash: return Qt::DashLine;
    case TStrokeDash::Dot: return Qt::DotLine;
    case TStrokeDash::DashDot: return Qt::DashDotLine;
    case TStrokeDash::DashDotDot: return Qt::DashDotDotLine;
    case TStrokeDash::Solid:
    case TStrokeDash::Custom: break;
    }
    return Qt::SolidLine;
}

QPen dashedPen(TAlphaColor aColor, float aThickness, TStrokeDash aDash) {
    // fromRgba keeps the alpha byte; constructing QColor straight from the number would make it
    // opaque.
    QPen pen(QColor::fromRgba(aColor));
    pen.setWidthF(aThickness);
    pen.setStyle(penStyleOf(aDash));
    return pen;
}
