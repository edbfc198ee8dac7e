// The canvas overlays painted into images: the banners in their fixed order
// and stacked without overlap, the drawing warnings blinking with the
// animation phase, crossing markers skipping hidden shapes, and a tool
// preview with its labels.
#include "canvas/uCanvasOverlays.h"

#include "texts/uMultiLang.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

QImage blank(int w = 400, int h = 200) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents. The black fill makes every other colour a sign that
    // something was painted.
    image.fill(Qt::black);
    return image;
}

// Both edges count, as the bottom and right of a QRect are its last pixels: QRect(80, 80, 40, 40)
// covers 80 to 119. The area must lie inside the image, since a position outside gives an invalid
// colour, which would count as not black.
int countNonBlack(const QImage& image, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::black)) ++n;
    return n;
}

} // namespace

TEST(CanvasOverlays, BannersKeepTheirOrderWhateverWasSwitchedOnFirst) {
    TMultiLang texts;
    TBannerState st;
    // The flags are set in another order than the banners are expected in: the layer banner is
    // switched on first and still comes last.
    st.IndependentLayer = true;
    st.SplitNotSelectedWarning = true;
    st.BusyMessage = QStringLiteral("Working");
    st.SelectNextStitchingHoleMode = true;
    const std::vector<TOverlayBanner> banners = collectBanners(st, &texts, QStringLiteral("en"));
    ASSERT_EQ(banners.size(), 4u);
    EXPECT_TRUE(banners[0].First);
    EXPECT_EQ(banners[0].Text, "Please click the next stitching hole. (Press ESC key to exit)");
    EXPECT_EQ(banners[1].Text, "Select the shape you want to split first.");
    EXPECT_EQ(banners[2].Text, "Working");
    EXPECT_EQ(banners[3].Text, "** Independent Layer **");
    EXPECT_EQ(banners[3].Color, 0xFF008000u);
}

TEST(CanvasOverlays, LintBannersFollowTheIntersectionSwitch) {
    TMultiLang texts;
    TBannerState st;
    st.LintCount = 3;
    st.LintHovered = true;
    st.HoveredKind = lkAxis;
    st.HoveredInfo = QStringLiteral("12.0 deg");
    // A count and a hovered warning are not enough: neither banner appears until the switch is on.
    EXPECT_TRUE(collectBanners(st, &texts, QStringLiteral("en")).empty());
    st.LintShown = true;
    const auto banners = collectBanners(st, &texts, QStringLiteral("en"));
    ASSERT_EQ(banners.size(), 2u);
    // The first banner ends with the number of warnings, the second with the details of the
    // hovered one.
    EXPECT_TRUE(banners[0].Text.endsWith(" [3]"));
    EXPECT_EQ(banners[1].Color, 0xFFB8860Bu);
    EXPECT_TRUE(banners[1].Text.endsWith("  12.0 deg"));
}

TEST(CanvasOverlays, BannersAreStackedWithoutOverlap) {
    QImage image = blank();
    QPainter p(&image);
    const std::vector<TOverlayBanner> banners{{QStringLiteral("one"), 0xFFFF0000u, true},
                                              {QStringLiteral("two"), 0xFF0000FFu, false},
                                              {QStringLiteral("three"), 0xFF008000u, false}};
    const float height = drawBanners(p, banners);
    // The painter is ended before the image's pixels are read.
    p.end();
    EXPECT_GT(height, 30.0f);
    // Walking down the left edge: red, then blue, then green, each band once.
    std::vector<QRgb> order;
    for (int y = 0; y < int(height); ++y) {
        const QRgb c = image.pixel(1, y) & 0xFFFFFFu;
        // A colour is noted only where it differs from the last one noted, and black is skipped.
        // Banners overlapping out of turn would make a colour missing, repeated or out of order.
        if (c != 0 && (order.empty() || order.back() != c)) order.push_back(c);
    }
    EXPECT_EQ(order, (std::vector<QRgb>{0xFF0000u, 0x0000FFu, 0x008000u}));
}

TEST(CanvasOverlays, LintMarkersBlinkWithTheAnimationPhase) {
    const std::vector<TLintWarning> warnings{{{10, 10}, lkGap, QString()}};
    TCanvasView view;
    // The whole part of the phase decides: 0.0 and 2.2 give the even 0 and 2, so the marker shows;
    // 1.5 gives 1 and hides it.
    for (float phase : {0.0f, 1.5f, 2.2f}) {
        QImage image = blank();
        QPainter p(&image);
        drawLintMarkers(p, view, warnings, phase);
        p.end();
        // At the default 10 px/mm the warning at (10, 10) mm lies at pixel (100, 100), the middle
        // of this area.
        const bool shown = countNonBlack(image, QRect(80, 80, 40, 40)) > 0;
        EXPECT_EQ(shown, int(phase) % 2 == 0) << phase;
    }
}

TEST(CanvasOverlays, CrossingMarkersSkipHiddenShapes) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    TPalletList palette;
    buildDefaultPalette(palette, true);
    auto a = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 1);
    a->drawLinePath({0, 10}, {20, 10});
    // The list takes over the shape, so the pointer for the crossing record is fetched from the
    // list by the index that add returns.
    TKV_Path* shape = doc.items(doc.add(std::move(a), 0));
    TIntersections list;
    auto rec = std::make_unique<TIntersection>(TPointF(10, 10), shape, nullptr);
    rec->FIsCrossing = true;
    list.Add(rec);
    TCanvasView view;
    QImage shown = blank();
    {
        // The inner scope destroys the painter before the pixel is read.
        QPainter p(&shown);
        drawIntersectionMarkers(p, view, list, doc, palette);
    }
    EXPECT_EQ(QColor(shown.pixel(100, 100)), QColor(Qt::red));
    // Only the style is hidden. The line uses palette entry 0, so its crossing marker has to go
    // although the shape and the record are unchanged.
    palette[0]->FIsVisible = false;
    QImage hidden = blank();
    {
        QPainter p(&hidden);
        drawIntersectionMarkers(p, view, list, doc, palette);
    }
    EXPECT_EQ(QColor(hidden.pixel(100, 100)), QColor(Qt::black));
    clearIntersectionList(list);
}

TEST(CanvasOverlays, LinePreviewDrawsTheSegmentAndItsLength) {
    TToolPreview pv;
    pv.Shown = true;
    pv.Mouse = {30, 10};
    pv.Polyline = {{30, 10}, {10, 10}};
    // Wider than the default 400 px, because the area searched for the label reaches x = 469.
    QImage image = blank(500, 200);
    TRulerLabelCache labels;
    {
        QPainter p(&image);
        drawToolPreview(p, labels, TCanvasView{}, TDrawingTool::Line, pv, TToolPreviewLook{});
    }
    // The segment from 10 to 30 mm runs from x = 100 to 300 at y = 100. The area stays clear of
    // both ends, and the threshold of 40 leaves room for the gaps between the dots.
    EXPECT_GT(countNonBlack(image, QRect(120, 95, 160, 10)), 40) << "the dotted segment";
    EXPECT_GT(countNonBlack(image, QRect(320, 100, 150, 30)), 20) << "its length, right of the mouse";
}
