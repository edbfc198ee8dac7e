// Painting closed free paths with a leather picture: one tile of the picture
// at its true size on screen (its dpi, the shape's picture scale and the
// view's zoom), turned in quarter turns, repeated from the top-left corner of
// the shape's box, masked by the outline and laid over the canvas. The canvas
// painter hands every free path to fillShapeWithLeather; everything made
// here lives for one paint only.
#pragma once

#include "catalog/UKV_Catalog.h"
#include "canvas/uCanvasPainter.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSize>

// Every bitmap made while painting stays within this many pixels per side:
// larger sizes are halved until they fit.
inline constexpr int kLeatherMaxBitmapSide = 6000;

// The tile's size on screen (before any quarter turn): the picture's size in
// millimetres (pixels / dpi x 25.4 x the shape's picture scale) times the
// view's scale, each side rounded (halves to even) to whole pixels, then both
// halved while either exceeds kLeatherMaxBitmapSide. A negative scale counts
// by its size. Empty for a dpi of 0 or less.
QSize leatherTileSize(QSize aPicture, float aDPI, TPointF aCatalogScale, TPointF aViewScale);

// One tile: the whole picture drawn onto (0, 0, u, v) with nearest-neighbour
// sampling, turned clockwise on screen by exactly 90, 180 or 270 degrees (the
// tile is then v wide and u high for 90 and 270); any other rotation draws
// it unturned. Null for an empty size.
QImage makeLeatherTile(const QImage& aPicture, QSize aSize, float aRotation);

// The part (0, 0, w, h) of the plane tiled with aTile from its origin;
// aOrigin shifts the window: pixel (x, y) of the result is pixel
// (x + aOrigin.x, y + aOrigin.y) of the tiled plane. Null for an empty size
// or tile.
QImage makeLeatherTexture(const QImage& aTile, QSize aSize, QPoint aOrigin = QPoint());

// The same plane as makeLeatherTexture(makeLeatherTile(picture, tileSize,
// rotation), size, origin), drawn straight from the picture: only the
// requested pixels are sampled, so a tile far larger than the canvas (a close
// zoom) costs no more than a small one. Nearest-neighbour sampling.
QImage makeLeatherTextureFromPicture(const QImage& aPicture, QSize aTileSize, float aRotation, QSize aSize,
                                     QPoint aOrigin = QPoint());

// Without a usable dpi: the part of the picture from its top-left corner with
// the box's proportions, stretched over a bitmap of the picture's own size.
QImage makeStretchedLeatherTexture(const QImage& aPicture, QSizeF aBox);

// Masks the texture by the outline and lays it over aBox on the canvas, with
// the opacity and smooth sampling. The texture covers the whole box (its
// size may be the box's, or smaller when it was halved). aVisible, when not
// empty, limits the work to that part of the canvas. Nothing is drawn for a
// box without area or a texture below one pixel.
void drawLeatherTextureInShape(QPainter& aCanvas, const QPainterPath& aOutline, const QRectF& aBox,
                               const QImage& aTexture, float aOpacity, const QRectF& aVisible = QRectF());

// What the leather painter reads besides the canvas painter's state.
struct TLeatherFillContext {
    TKV_CatalogDict* Catalog = nullptr;
    bool FillOn = true;        // "Show filled shapes"
    bool SimulatorOn = true;   // "Show leather simulation"
};

// The painter of a free path ("OTHER"), its outline already on the canvas in
// pixels and the stroke set to its line style: a closed outline is filled
// (with "Show filled shapes") with its leather tiled from the top-left of its
// box (with "Show leather simulation" and a picture) or with its fill colour
// at its opacity; the outline is drawn unless a filled shape is not selected
// (thicker when selected); a selected ungrouped shape gets its box marks.
void fillShapeWithLeather(TCanvasPainter& aPainter, QPainter& aCanvas, TKV_Path& aShape, const QPainterPath& aOutline,
                          const TLeatherFillContext& aContext);
