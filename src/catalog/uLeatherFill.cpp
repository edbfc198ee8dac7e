// Painting closed free paths with a leather picture (see the header).
#include "catalog/uLeatherFill.h"

#include "model/UKorvel.h"
#include "platform/NumberText.h"

#include <QBrush>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <functional>

namespace {

// Paints a free path's inside with a repeated or stretched leather picture, or with its plain
// colour, then its outline and selection marks. fillShapeWithLeather finds the leather and its
// picture; one with a dpi goes through leatherTileSize and a texture sampled straight from the
// picture, another is stretched over the box. Both ways end in compositeTexture, which cuts the
// texture to the outline and lays it on the canvas. Textures are made in parts limited to the
// visible canvas, so cost follows what is seen and not the zoom. Nothing is kept between calls.
int roundPx(double v) { return int(rounding::roundTiesToEven(v)); }

// Both sides are halved together so that the proportions hold: 13000 x 100 becomes 6500 x 50, then
// 3250 x 25. Integer division can bring a thin side to 0 (13000 x 1 gives 3250 x 0), so the result
// needs a check for empty sizes.
void halveToLimit(int& a, int& b) {
    while (a > kLeatherMaxBitmapSide || b > kLeatherMaxBitmapSide) {
        a /= 2;
        b /= 2;
    }
}

// Masks one part of a texture that covers aBox at aTextureSize and lays it
// over the canvas. makePart gives the texture's pixels of a rectangle of it.
void compositeTexture(QPainter& canvas, const QPainterPath& outline, const QRectF& box, QSize textureSize,
                      const std::function<QImage(const QRect&)>& makePart, float opacity, const QRectF& visible) {
    // Written as a negated comparison so that a NaN side is turned away too, before it is used as
    // a divisor.
    if (!(box.width() > 0.0) || !(box.height() > 0.0)) return;
    if (textureSize.width() < 1 || textureSize.height() < 1) return;
    // Texture pixels per canvas pixel; below 1 when the texture was halved to fit the size limit.
    const double sx = textureSize.width() / box.width();
    const double sy = textureSize.height() / box.height();

    // Rectangle of the texture, in its own pixels, that is really made; the whole of it when no
    // visible area is given.
    QRect part(QPoint(0, 0), textureSize);
    if (!visible.isEmpty()) {
        const QRectF seen = box.intersected(visible);
        if (seen.isEmpty()) return;
        const QRectF inTexture((seen.left() - box.left()) * sx, (seen.top() - box.top()) * sy, seen.width() * sx,
                               seen.height() * sy);
        // Aligning rounds outwards, so pixels that are only partly seen are included; the
        // intersection then keeps the part within the texture.
        part = inTexture.toAlignedRect().intersected(part);
        if (part.isEmpty()) return;
    }

    // The outline, scaled like the texture, in opaque white.
    QImage mask(part.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, true);
        // QTransform puts each later call in front, so a point is first moved by the box, then
        // scaled, then moved by the part. With box left 100, sx 0.5 and part x 20, canvas x 150
        // goes to 50, 25 and finally mask x 5.
        QTransform t;
        t.translate(-part.x(), -part.y());
        t.scale(sx, sy);
        t.translate(-box.left(), -box.top());
        p.setTransform(t);
        p.fillPath(outline, Qt::white);
    }

    // Alpha is changed alone below, which is right only for pixels that are not premultiplied; in
    // the premultiplied format the colour channels would have to be scaled as well.
    QImage texture = makePart(part).convertToFormat(QImage::Format_ARGB32);
    // The loop reads mask and texture row by row with the same indexes, so a part of another size,
    // or a null one, must stop here.
    if (texture.size() != part.size()) return;
    for (int y = 0; y < texture.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(texture.scanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < texture.width(); ++x) {
            // Only the mask's alpha counts: 0 clears the pixel, 255 leaves it as it is, and the
            // antialiased edge scales it. A texture alpha of 100 under a mask of 128 gives 12800 /
            // 255 = 50.
            const int a = qAlpha(m[x]);
            if (a == 0)
                px[x] = 0;
            else if (a < 255)
                px[x] = (px[x] & 0x00FFFFFFu) | (QRgb((qAlpha(px[x]) * a) / 255) << 24);
        }
    }

    // The way back from texture pixels to the canvas. In the example above the part starts at 100
    // + 20 / 0.5 = 140, and its pixel 5 lands on 140 + 10 = 150 again.
    const QRectF target(box.left() + part.x() / sx, box.top() + part.y() / sy, part.width() / sx,
                        part.height() / sy);
    canvas.save();
    canvas.setOpacity(opacity);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas.drawImage(target, texture);
    canvas.restore();
}

// The tiled texture of a leather with a dpi over the box; false when the
// tile has no pixels (the shape is then filled with its colour).
bool paintTiledLeather(QPainter& canvas, const QPainterPath& outline, const QRectF& box, const QImage& picture,
                       const TKV_Catalog& leather, const TKV_Path& shape, TPointF viewScale, const QRectF& visible) {
    const QSize tileSize = leatherTileSize(picture.size(), leather.FImageDPI, shape.FCatalogScale, viewScale);
    if (tileSize.isEmpty()) return false;
    int w = roundPx(box.width());
    int h = roundPx(box.height());
    halveToLimit(w, h);
    const float rotation = shape.FCatalogRotation;
    compositeTexture(
        canvas, outline, box, QSize(w, h),
        [&](const QRect& part) {
            // The part's corner is passed as origin, so the pattern stays anchored to the box's
            // top-left corner whichever part is visible.
            return makeLeatherTextureFromPicture(picture, tileSize, rotation, part.size(), part.topLeft());
        },
        1.0f, visible);
    return true;
}

} // namespace

// A picture 600 pixels wide at 300 dpi is 50.8 mm; at picture scale 1 and a view scale of 4 that
// gives 203.2, so a tile 203 pixels wide.
QSize leatherTileSize(QSize aPicture, float aDPI, TPointF aCatalogScale, TPointF aViewScale) {
    if (!(aDPI > 0.0f) || aPicture.isEmpty()) return {};
    const double widthMm = double(aPicture.width()) / aDPI * 25.4 * aCatalogScale.X;
    const double heightMm = double(aPicture.height()) / aDPI * 25.4 * aCatalogScale.Y;
    const double u = std::abs(widthMm * aViewScale.X);
    const double v = std::abs(heightMm * aViewScale.Y);
    // An absurd scale must not overflow the pixel count.
    if (!std::isfinite(u) || !std::isfinite(v) || u > 1e9 || v > 1e9) return {};
    int iu = roundPx(u);
    int iv = roundPx(v);
    halveToLimit(iu, iv);
    if (iu < 1 || iv < 1) return {};
    return {iu, iv};
}

namespace {

// Picture pixels to tile pixels: scaled to u x v, then turned as the tile is.
QTransform pictureToTile(QSize picture, QSize tileSize, float rotation) {
    // u and v are the sides before the turn; a quarter turn swaps them, and the turned tile is v
    // wide and u high.
    const int u = tileSize.width();
    const int v = tileSize.height();
    const bool quarter = rotation == 90.0f || rotation == 270.0f;
    const int tileW = quarter ? v : u;
    const int tileH = quarter ? u : v;
    QTransform turn;
    // Rotating about the origin moves the picture to negative coordinates, and the translation
    // brings it back to start at (0, 0). For u 200 and v 100 at 90 degrees, corner (0, 100) goes
    // to (-100, 0) and then to (0, 0).
    if (rotation == 90.0f)
        turn = QTransform().rotate(90) * QTransform::fromTranslate(tileW, 0);
    else if (rotation == 270.0f)
        turn = QTransform().rotate(-90) * QTransform::fromTranslate(0, tileH);
    else if (rotation == 180.0f)
        turn = QTransform().rotate(180) * QTransform::fromTranslate(tileW, tileH);
    return QTransform::fromScale(double(u) / picture.width(), double(v) / picture.height()) * turn;
}

} // namespace

QImage makeLeatherTextureFromPicture(const QImage& aPicture, QSize aTileSize, float aRotation, QSize aSize,
                                     QPoint aOrigin) {
    if (aSize.isEmpty() || aTileSize.isEmpty() || aPicture.isNull()) return {};
    QImage texture(aSize, QImage::Format_ARGB32_Premultiplied);
    texture.fill(Qt::transparent);
    QPainter p(&texture);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Source mode copies the brush pixels with their alpha instead of blending them over the
    // cleared image.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    QBrush brush(aPicture);
    // The left factor of a QTransform product acts first: the picture becomes a tile, then the
    // plane moves by the origin. The brush repeats by itself, so no tile bitmap is needed.
    brush.setTransform(pictureToTile(aPicture.size(), aTileSize, aRotation) *
                       QTransform::fromTranslate(-aOrigin.x(), -aOrigin.y()));
    p.fillRect(QRect(QPoint(0, 0), aSize), brush);
    return texture;
}

QImage makeLeatherTile(const QImage& aPicture, QSize aSize, float aRotation) {
    if (aSize.isEmpty() || aPicture.isNull()) return {};
    const int u = aSize.width();
    const int v = aSize.height();
    const bool quarter = aRotation == 90.0f || aRotation == 270.0f;
    const int tileW = quarter ? v : u;
    const int tileH = quarter ? u : v;
    QImage tile(tileW, tileH, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The same turns as in pictureToTile, but here the call written last acts first, so the
    // translation stands before the rotation.
    QTransform t;
    if (aRotation == 90.0f) {
        t.translate(tileW, 0);
        t.rotate(90);
    } else if (aRotation == 270.0f) {
        t.translate(0, tileH);
        t.rotate(-90);
    } else if (aRotation == 180.0f) {
        t.translate(tileW, tileH);
        t.rotate(180);
    }
    p.setTransform(t);
    p.drawImage(QRectF(0, 0, u, v), aPicture);
    return tile;
}

QImage makeLeatherTexture(const QImage& aTile, QSize aSize, QPoint aOrigin) {
    if (aSize.isEmpty() || aTile.isNull()) return {};
    QImage texture(aSize, QImage::Format_ARGB32_Premultiplied);
    texture.fill(Qt::transparent);
    QPainter p(&texture);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    QBrush brush(aTile);
    brush.setTransform(QTransform::fromTranslate(-aOrigin.x(), -aOrigin.y()));
    p.fillRect(QRect(QPoint(0, 0), aSize), brush);
    return texture;
}

QImage makeStretchedLeatherTexture(const QImage& aPicture, QSizeF aBox) {
    if (aPicture.isNull()) return {};
    // A 400 x 400 picture over a box of 100 x 200 gives k = 2, so its left 200 columns at full
    // height are used. A box without width counts as square, to avoid dividing by 0.
    const double k = aBox.width() > 0.0 ? aBox.height() / aBox.width() : 1.0;
    double srcW = aPicture.width();
    double srcH = aPicture.height();
    if (k > 1.0)
        srcW = aPicture.width() / k;
    else
        srcH = aPicture.height() * k;
    int w = aPicture.width();
    int h = aPicture.height();
    halveToLimit(w, h);
    if (w < 1 || h < 1) return {};
    QImage texture(w, h, QImage::Format_ARGB32_Premultiplied);
    texture.fill(Qt::transparent);
    QPainter p(&texture);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRectF(0, 0, w, h), aPicture, QRectF(0, 0, srcW, srcH));
    return texture;
}

void drawLeatherTextureInShape(QPainter& aCanvas, const QPainterPath& aOutline, const QRectF& aBox,
                               const QImage& aTexture, float aOpacity, const QRectF& aVisible) {
    if (aTexture.isNull()) return;
    compositeTexture(
        aCanvas, aOutline, aBox, aTexture.size(), [&aTexture](const QRect& part) { return aTexture.copy(part); },
        aOpacity, aVisible);
}

void fillShapeWithLeather(TCanvasPainter& aPainter, QPainter& aCanvas, TKV_Path& aShape, const QPainterPath& aOutline,
                          const TLeatherFillContext& aContext) {
    const TCanvasPaintState& s = aPainter.state();
    const bool closed = aShape.fillPath();
    // The box takes in the curves' control points, so it can reach beyond the drawn outline.
    // Tiling starts at its corner and the selection marks follow it.
    const QRectF box = aOutline.controlPointRect();
    // Painting while printing covers the whole page; on screen only the canvas is worked on.
    const QRectF visible = s.IsPrinting || s.CanvasWidth <= 0.0f || s.CanvasHeight <= 0.0f
                               ? QRectF()
                               : QRectF(0.0, 0.0, s.CanvasWidth, s.CanvasHeight);

    if (closed && aContext.FillOn) {
        // Stays false without a leather, with simulation off, without a usable picture or when the
        // tile comes out empty; the colour fill below then steps in.
        bool textured = false;
        TKV_Catalog* leather =
            aShape.FCatalogGUID.isEmpty() || !aContext.Catalog ? nullptr : aContext.Catalog->findCatalogItem(aShape.FCatalogGUID);
        if (leather && aContext.SimulatorOn) {
            const QImage* picture = leather->getCatalogImage();
            // A null picture gets one try at fixBitmap and is then fetched again, because the
            // pointer from before need not show the new picture.
            if (picture && picture->isNull()) {
                leather->fixBitmap();
                picture = leather->getCatalogImage();
            }
            if (picture && !picture->isNull()) {
                if (leather->FImageDPI > 0.0f) {
                    textured = paintTiledLeather(aCanvas, aOutline, box, *picture, *leather, aShape, s.View.FScale,
                                                 visible);
                } else {
                    drawLeatherTextureInShape(aCanvas, aOutline, box, makeStretchedLeatherTexture(*picture, box.size()),
                                              1.0f, visible);
                    textured = true;
                }
            }
        }
        if (!textured) aPainter.fillPath(aCanvas, aOutline, aShape.FOpacity);
    }

    // Only a closed, unselected shape with filling on goes without an outline; an open path is
    // always stroked, and a selected one with 1.5 times the thickness.
    if (!(closed && !aShape.FSelected && aContext.FillOn)) {
        if (aShape.FSelected) aPainter.FStroke.Thickness *= 1.5f;
        aPainter.strokePath(aCanvas, aOutline, aPainter.getLayerOpacity(aShape));
    }

    // This has to follow the outline, since it overwrites the colour, dash and thickness of the
    // stroke that strokePath uses.
    if (!s.IsPrinting && !s.IsPrintPreviewing && aShape.FSelected && aShape.FGroupID == 0) {
        aPainter.FStroke.Color = s.Colors.FHandleColor;
        aPainter.FStroke.Dash = TStrokeDash::Solid;
        aPainter.FStroke.Thickness = 1.0f;
        const QPointF corners[4] = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
        for (const QPointF& c : corners) aPainter.drawPointCircle(aCanvas, TPointF(float(c.x()), float(c.y())));
        aPainter.FStroke.Dash = TStrokeDash::Dot;
        aPainter.strokeRect(aCanvas, box, 0.7f);
    }
}
