// Outlines denser than the screen can show. Filling or stroking a path whose
// pixel rows each cross thousands of its segments costs Qt's rasterizer time
// that grows with the square of those crossings (a long zigzag of 3,000 teeth
// on a 1,400 pixel canvas: seconds per path). Such a path is painted as its
// silhouette instead: per pixel column (per row, for a tall path) the span
// from the least to the greatest place its outline reaches there, a polygon
// with a few corners per pixel that any painter fills at once.
#pragma once

#include <QPainterPath>
#include <QRectF>

// The painter's work for a path, the rows it covers on the canvas times the
// square of the pixels its segments pass on a row there on average, beyond
// kMostRasterWork (some 50 ms of Qt's rasterizer), with more than
// kMostCrossingsPerRow of them on a row.
// aVisible: the canvas (empty: the whole box counts, as when printing).
// Cost: O(elements).
inline constexpr double kMostCrossingsPerRow = 64.0;
inline constexpr double kMostRasterWork = 2.0e7;
bool isDenserThanScreen(const QPainterPath& aPath, const QRectF& aVisible);

// The silhouette of aPath over the part of its box inside aVisible (empty:
// the whole box), one pixel per column; runs of columns the outline does not
// reach are left out. Curve handles count as points of the outline.
// Cost: O(elements + pixels), plus the columns each long segment spans.
QPainterPath screenSilhouette(const QPainterPath& aPath, const QRectF& aVisible);
