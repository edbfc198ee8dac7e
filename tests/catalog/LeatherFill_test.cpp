// Painting closed free paths with a leather picture: tile sizes and turns,
// the tiled texture, the mask, and the whole painter on an offscreen image.
#include "CatalogTestSupport.h"

#include "catalog/uLeatherFill.h"
#include "settings/UKV_Pallet.h"
#include "model/UKorvel_document.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// A picture whose four quadrants have their own colours.
QImage quadrants(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            image.setPixel(x, y, !right && !bottom ? qRgb(255, 0, 0)
                                 : right && !bottom ? qRgb(0, 255, 0)
                                 : !right           ? qRgb(0, 0, 255)
                                                    : qRgb(255, 255, 0));
        }
    return image;
}

TEST(LeatherTile, SizeAtTrueSizeAndZoom) {
    struct Case {
        QSize picture;
        float dpi;
        TPointF scale;
        float view;
        QSize expected;
    };
    const Case cases[] = {
        // 3000 x 2000 px at 300 dpi is 254 x 169.33 mm; at 10 px/mm 2540 x 1693.
        {{3000, 2000}, 300.0f, {1, 1}, 10.0f, {2540, 1693}},
        // At 30 px/mm 7620 x 5080, halved once to stay within 6000.
        {{3000, 2000}, 300.0f, {1, 1}, 30.0f, {3810, 2540}},
        // The picture scale and a negative factor counting by its size.
        {{300, 300}, 300.0f, {2, -0.5f}, 10.0f, {508, 127}},
        {{300, 300}, 0.0f, {1, 1}, 10.0f, {}},
        {{300, 300}, 300.0f, {0, 1}, 10.0f, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leatherTileSize(c.picture, c.dpi, c.scale, {c.view, c.view}), c.expected)
            << c.picture.width() << " @ " << c.view;
}

TEST(LeatherTile, QuarterTurnsAreClockwiseOnScreen) {
    const QImage picture = quadrants(20, 10);
    const QImage none = makeLeatherTile(picture, {20, 10}, 0.0f);
    EXPECT_EQ(none.size(), QSize(20, 10));
    EXPECT_EQ(none.pixel(0, 0), qRgb(255, 0, 0));
    // Turned clockwise: the top-left (red) goes to the top-right.
    const QImage q90 = makeLeatherTile(picture, {20, 10}, 90.0f);
    EXPECT_EQ(q90.size(), QSize(10, 20));
    EXPECT_EQ(q90.pixel(9, 0), qRgb(255, 0, 0));
    EXPECT_EQ(q90.pixel(0, 0), qRgb(0, 0, 255));
    const QImage q180 = makeLeatherTile(picture, {20, 10}, 180.0f);
    EXPECT_EQ(q180.size(), QSize(20, 10));
    EXPECT_EQ(q180.pixel(19, 9), qRgb(255, 0, 0));
    const QImage q270 = makeLeatherTile(picture, {20, 10}, 270.0f);
    EXPECT_EQ(q270.size(), QSize(10, 20));
    EXPECT_EQ(q270.pixel(0, 19), qRgb(255, 0, 0));
    // Any other angle draws the picture unturned.
    EXPECT_EQ(makeLeatherTile(picture, {20, 10}, 45.0f).pixel(0, 0), qRgb(255, 0, 0));
}

TEST(LeatherTile, TextureRepeatsTheTileFromItsOrigin) {
    const QImage tile = quadrants(4, 4);
    const QImage texture = makeLeatherTexture(tile, {10, 6});
    EXPECT_EQ(texture.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(texture.pixel(4, 0), qRgb(255, 0, 0));
    EXPECT_EQ(texture.pixel(9, 5), qRgb(255, 0, 0));  // x 9 and y 5 fall in the second tile's top-left quadrant
    EXPECT_EQ(texture.pixel(7, 3), qRgb(255, 255, 0));
    // A window starting at (5, 1) of the same plane.
    const QImage part = makeLeatherTexture(tile, {3, 3}, {5, 1});
    EXPECT_EQ(part.pixel(0, 0), texture.pixel(5, 1));
    EXPECT_EQ(part.pixel(2, 2), texture.pixel(7, 3));
}

// ---- The whole painter --------------------------------------------------------------------------

struct FillScene {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TPalletList palette;
    TKV_CatalogDict catalog;
    TCanvasPaintState state;
    TCanvasPainter painter;
    TKV_Catalog* leather = nullptr;
    TKV_Path* rect = nullptr;

    FillScene() {
        buildDefaultPalette(palette, true);
        state.View = {TPointF(10.0f, 10.0f), TPointF(0.0f, 0.0f)};
        state.CanvasWidth = 400;
        state.CanvasHeight = 300;
        // One leather whose picture is 100 x 100 px of one colour at 254 dpi:
        // 10 mm, 100 px at 10 px/mm.
        auto shop = catalogtest::shop("S", 1);
        leather = shop->FItems[0]->FItems[0].get();
        leather->setPicture(catalogtest::picture(100, 100, qRgb(150, 90, 30)));
        leather->FImageDPI = 254.0f;
        catalog.addShop(std::move(shop));
        // A closed rectangle from (5, 5) to (25, 20) mm.
        auto s = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 2.0f, TStrokeDash::Solid, doc.getNextID());
        s->FData.moveTo({5, 5});
        s->FData.lineTo({25, 5});
        s->FData.lineTo({25, 20});
        s->FData.lineTo({5, 20});
        s->FData.closePath();
        s->getBoundary(true);
        s->FCatalogGUID = leather->FGUID;
        rect = s.get();
        doc.add(std::move(s), 0);
    }

    QImage paint(bool fillOn = true, bool simulatorOn = true) {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        painter.setContext(state, palette, &doc);
        const TLeatherFillContext context{&catalog, fillOn, simulatorOn};
        painter.Hooks.fillShapeWithLeather = [context](TCanvasPainter& cp, QPainter& canvas, TKV_Path& shape,
                                                       const QPainterPath& outline) {
            fillShapeWithLeather(cp, canvas, shape, outline, context);
        };
        painter.paintShapes(p);
        return image;
    }
};

TEST(LeatherFill, InsideComesFromThePictureOutsideStaysBackground) {
    FillScene scene;
    const QImage image = scene.paint();
    // Inside: the picture's colour, well away from the edge.
    for (const QPoint& in : {QPoint(60, 60), QPoint(150, 100), QPoint(240, 190)})
        EXPECT_EQ(image.pixel(in) & 0xFFFFFFu, qRgb(150, 90, 30) & 0xFFFFFFu) << in.x() << "," << in.y();
    // Outside: the background.
    for (const QPoint& out : {QPoint(30, 30), QPoint(300, 100), QPoint(150, 230), QPoint(10, 290)})
        EXPECT_EQ(image.pixel(out), 0xFF000000u) << out.x() << "," << out.y();
}

TEST(LeatherFill, TilesAreAnchoredAtTheBoxAndFollowTheTurn) {
    FillScene scene;
    // A picture of four quadrants, 10 mm = 100 px: the first tile's top-left
    // quadrant (red) starts at the box's top-left (50, 50).
    scene.leather->setPicture(quadrants(100, 100));
    QImage image = scene.paint();
    EXPECT_EQ(image.pixel(60, 60) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(image.pixel(110, 60) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(image.pixel(160, 60) & 0xFFFFFFu, 0xFF0000u);  // the next tile
    EXPECT_EQ(image.pixel(60, 110) & 0xFFFFFFu, 0x0000FFu);
    // A quarter turn puts the bottom-left (blue) quadrant first.
    scene.rect->FCatalogRotation = 90.0f;
    image = scene.paint();
    EXPECT_EQ(image.pixel(60, 60) & 0xFFFFFFu, 0x0000FFu);
}

TEST(LeatherFill, SwitchesAndMissingLeathers) {
    FillScene scene;
    const QRgb fillColour = qRgb(150, 90, 30) & 0xFFFFFFu;
    // Leather simulation off: the fill colour at the shape's opacity, not the picture.
    QImage image = scene.paint(true, false);
    EXPECT_NE(image.pixel(150, 100) & 0xFFFFFFu, fillColour);
    EXPECT_NE(image.pixel(150, 100), 0xFF000000u);
    // Filled shapes off: only the outline; the inside stays background.
    image = scene.paint(false, true);
    EXPECT_EQ(image.pixel(150, 100), 0xFF000000u);
    EXPECT_NE(image.pixel(50, 100), 0xFF000000u);  // the left edge at x = 5 mm
    // A leather not in the catalog: filled like any closed free path.
    scene.rect->FCatalogGUID = newGUID();
    image = scene.paint();
    EXPECT_NE(image.pixel(150, 100) & 0xFFFFFFu, fillColour);
    EXPECT_NE(image.pixel(150, 100), 0xFF000000u);
    // A picture scale of 0 leaves no tile: the shape is filled with its colour, painting goes on.
    scene.rect->FCatalogGUID = scene.leather->FGUID;
    scene.rect->FCatalogScale = {0.0f, 0.0f};
    image = scene.paint();
    EXPECT_NE(image.pixel(150, 100), 0xFF000000u);
}

TEST(LeatherFill, UnselectedFilledShapeHasNoOutlineSelectedOneHasMarks) {
    FillScene scene;
    // The picture fills right up to the edge: no outline colour on the border.
    scene.palette[0]->setColor(0xFF00FF00u);
    QImage image = scene.paint();
    EXPECT_NE(image.pixel(50, 120) & 0xFFFFFFu, 0x00FF00u);
    scene.rect->SetSelected(true);
    image = scene.paint();
    // Selected: the outline is drawn and a mark circle sits at the box's corner.
    EXPECT_NE(image.pixel(50, 120), image.pixel(60, 120));
    EXPECT_NE(image.pixel(47, 50), 0xFF000000u);
}

} // namespace

namespace {

// The texture drawn straight from the picture is the tiled texture of the
// tile, pixel for pixel, for every turn (both sample nearest neighbours on
// the same mapping).
TEST(LeatherTile, TextureFromThePictureEqualsTheTiledTile) {
    QImage picture(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 6, y * 10, (x * y) % 256));
    for (float rotation : {0.0f, 90.0f, 180.0f, 270.0f, 45.0f}) {
        const QSize tileSize(90, 50);
        const QImage viaTile = makeLeatherTexture(makeLeatherTile(picture, tileSize, rotation), {300, 200}, {13, 7});
        const QImage direct = makeLeatherTextureFromPicture(picture, tileSize, rotation, {300, 200}, {13, 7});
        ASSERT_EQ(direct.size(), viaTile.size());
        int differing = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x)
                if (direct.pixel(x, y) != viaTile.pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0) << rotation;
    }
}

} // namespace

// ---- Outlines denser than the screen ------------------------------------------------------------

#include "canvas/uScreenSilhouette.h"

#include <random>

namespace {

// A closed zigzag on screen: teeth across a length, each tooth as high as
// given, wide or tall as asked.
QPainterPath zigzag(int teeth, double length, double height, bool tall, QPointF at = {}) {
    QPainterPath path;
    auto point = [&](double u, double v) { return tall ? at + QPointF(v, u) : at + QPointF(u, v); };
    path.moveTo(point(0, 0));
    for (int k = 1; k <= teeth; ++k) path.lineTo(point(length * k / teeth, k % 2 ? height : 0.0));
    path.closeSubpath();
    return path;
}

} // namespace

// Drawings a person makes (a pocket, a traced outline of thousands of points,
// a coarse zigzag) are painted as they are; zigzags with more teeth than the
// canvas has pixels are painted as silhouettes that hold every point of the
// outline on the canvas and reach no further than its box.
TEST(DenseOutlines, OnlyOutlinesDenserThanTheScreenArePaintedAsTheirSilhouette) {
    const QRectF canvas(0, 0, 1400, 900);
    QPainterPath traced;
    for (int k = 0; k < 20000; ++k) {
        const double a = 2 * M_PI * k / 20000;
        const QPointF p(700 + 400 * std::cos(a) * (1 + 0.1 * std::sin(7 * a)), 450 + 300 * std::sin(a));
        k == 0 ? traced.moveTo(p) : traced.lineTo(p);
    }
    traced.closeSubpath();
    QPainterPath pocket;
    pocket.moveTo(100, 100);
    pocket.lineTo(900, 100);
    pocket.cubicTo(900, 500, 800, 700, 500, 700);
    pocket.lineTo(100, 700);
    pocket.closeSubpath();
    struct Case {
        const char* what;
        QPainterPath path;
        bool dense;
    };
    const Case cases[] = {
        {"a pocket", pocket, false},
        {"an outline traced in 20,000 points", traced, false},
        {"a zigzag of 300 teeth across the canvas", zigzag(300, 1400, 200, false), false},
        {"a zigzag of 1,000 teeth across the canvas, 900 pixels high", zigzag(1000, 1400, 900, false), true},
        {"a zigzag of 3,000 teeth across the canvas", zigzag(3000, 1400, 94, false), true},
        {"a zigzag of 30,000 teeth across the canvas", zigzag(30000, 1400, 94, false), true},
        {"a tall zigzag of 20,000 teeth", zigzag(20000, 900, 300, true, {200, 0}), true},
        {"a zigzag of 50,000 teeth running far past the canvas", zigzag(50000, 14000, 600, false, {-5000, 100}), true},
        {"a zigzag of 3,000 teeth zoomed so only a few show", zigzag(3000, 300000, 600, false, {-1000, 100}), false},
    };
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        ASSERT_EQ(isDenserThanScreen(c.path, canvas), c.dense) << c.what;
        if (!c.dense) continue;
        const QPainterPath silhouette = screenSilhouette(c.path, canvas);
        ASSERT_FALSE(silhouette.isEmpty()) << c.what;
        // A few corners per pixel at most, whatever the teeth.
        EXPECT_LE(silhouette.elementCount(), 4 * int(canvas.width() + canvas.height()) + 16) << c.what;
        // It reaches no further than the outline's box (within a pixel).
        const QRectF box = c.path.controlPointRect().adjusted(-1, -1, 1, 1);
        EXPECT_TRUE(box.contains(silhouette.controlPointRect().intersected(canvas))) << c.what;
        // Every point of the outline on the canvas lies inside or on it.
        for (int i = 0; i < 300; ++i) {
            const QPainterPath::Element e = c.path.elementAt(int(rng() % unsigned(c.path.elementCount())));
            const QPointF p(e.x, e.y);
            if (!canvas.contains(p)) continue;
            bool near = false;
            for (QPointF d : {QPointF(0, 0), QPointF(0, 0.5), QPointF(0, -0.5), QPointF(0.5, 0), QPointF(-0.5, 0)})
                near = near || silhouette.contains(p + d);
            EXPECT_TRUE(near) << c.what << ": (" << p.x() << ", " << p.y() << ") outside";
        }
    }
}
