// Cost of painting one closed free path with a leather picture on a
// 1400 x 900 canvas: the tile, the tiled texture, the outline mask and the
// composite, made anew at every paint. A 200 x 150 mm pocket with a 1200 x
// 900 px picture at 300 dpi, at three zooms: whole on screen (4 px/mm), larger
// than the canvas (20 px/mm) and so large that the box is halved (40 px/mm).
#include "catalog/uLeatherFill.h"
#include "settings/UKV_Pallet.h"
#include "model/UKorvel_document.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <memory>
#include <random>

namespace {

struct Scene {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TPalletList palette;
    TKV_CatalogDict catalog;
    TCanvasPaintState state;
    TCanvasPainter painter;
    QImage canvas{1400, 900, QImage::Format_ARGB32_Premultiplied};

    explicit Scene(float zoom) {
        buildDefaultPalette(palette, true);
        state.View = {TPointF(zoom, zoom), TPointF(20.0f, 20.0f)};
        state.CanvasWidth = 1400;
        state.CanvasHeight = 900;
        QImage picture(1200, 900, QImage::Format_ARGB32);
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> grain(-12, 12);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const int d = grain(rng);
                picture.setPixel(x, y, qRgb(140 + d, 82 + d, 40 + d));
            }
        auto shop = std::make_unique<TKV_CatalogShop>();
        auto brand = std::make_unique<TKV_CatalogGroup>();
        auto leather = std::make_unique<TKV_Catalog>();
        leather->setPicture(picture);
        leather->FImageDPI = 300.0f;
        const TGUID guid = leather->FGUID;
        brand->FItems.push_back(std::move(leather));
        shop->FItems.push_back(std::move(brand));
        catalog.addShop(std::move(shop));
        auto s = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 2.0f, TStrokeDash::Solid, doc.getNextID());
        s->FData.moveTo({0, 0});
        s->FData.lineTo({200, 0});
        s->FData.curveTo({200, 100}, {180, 150}, {100, 150});
        s->FData.lineTo({0, 150});
        s->FData.closePath();
        s->FCatalogGUID = guid;
        doc.add(std::move(s), 0);
        painter.setContext(state, palette, &doc);
        const TLeatherFillContext context{&catalog, true, true};
        painter.Hooks.fillShapeWithLeather = [context](TCanvasPainter& cp, QPainter& p, TKV_Path& shape,
                                                       const QPainterPath& outline) {
            fillShapeWithLeather(cp, p, shape, outline, context);
        };
    }
};

void BM_LeatherFill(benchmark::State& st) {
    Scene scene(float(st.range(0)));
    for (auto _ : st) {
        QPainter p(&scene.canvas);
        scene.painter.paintShapes(p);
        p.end();
        benchmark::DoNotOptimize(scene.canvas.constBits());
    }
}
BENCHMARK(BM_LeatherFill)->Arg(4)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace
