// The list of threads in use: grouping of the visible holes by thread and
// diameter, the order of the rows, their texts, the panel's size and place,
// and the hit test of a point.
#include "stitching/uThreadListOverlay.h"

#include "StitchTestSupport.h"
#include "stitching/UKorvel_threads.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace stitchtest;

namespace {

// Builds small drawings of stitch holes and checks what the thread list makes of them. The data
// runs in three steps: collectThreadListEntries() groups the holes into counted entries,
// threadListRow() turns an entry into a row with text, swatch and link flag, and drawThreadList()
// paints the rows and returns their rectangles, which threadListRowAt() then uses for the hit
// test. Each step is tested with its own input. The holes from this helper all lie at the origin,
// because only thread, diameter, layer and order of adding matter here.
TKV_Path* hole(Drawing& d, const QString& code, float diameter, int layer = 0) {
    auto h = d.newShape();
    h->createStichPath({0.0f, 0.0f}, false, d.iron, 0.0f, 0.0f);
    h->FThreadCode = code;
    h->FThreadDiameter = diameter;
    return d.add(std::move(h), layer);
}

const QString kNatural = QStringLiteral("MEISI_SF:MS101");

} // namespace

TEST(ThreadListOverlay, HolesAreGroupedByIdIgnoringCaseAndByDiameter) {
    Drawing d;
    for (int i = 0; i < 10; ++i) hole(d, kNatural, 0.45f);
    // Lower-case spelling of the same id: 10 + 3 holes must end up in one entry of 13.
    for (int i = 0; i < 3; ++i) hole(d, QStringLiteral("meisi_sf:ms101"), 0.45f);
    auto entries = collectThreadListEntries(d.doc, kNatural, 0.45f);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Count, 13);
    // The same thread in another diameter is an entry of its own, and with 3 against 13 it comes
    // second.
    for (int i = 0; i < 3; ++i) hole(d, kNatural, 0.6f);
    entries = collectThreadListEntries(d.doc, kNatural, 0.45f);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FLOAT_EQ(entries[1].Diameter, 0.6f);
    EXPECT_EQ(entries[1].Count, 3);
}

TEST(ThreadListOverlay, RowsAreOrderedByCountThenByFirstAppearance) {
    Drawing d;
    // The first thread added has the higher code number, so the tie at five holes shows that
    // appearance decides and not the code.
    const QString a = QStringLiteral("MEISI_SF:MS009"), b = QStringLiteral("MEISI_SF:MS001"),
                  c = QStringLiteral("VINIMO:1");
    for (int i = 0; i < 5; ++i) hole(d, a, 0.45f);
    for (int i = 0; i < 5; ++i) hole(d, b, 0.45f);
    // Added last but most frequent, so the count has to lift it to the top.
    for (int i = 0; i < 7; ++i) hole(d, c, 0.45f);
    const auto entries = collectThreadListEntries(d.doc, kNatural, 0.45f);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].ThreadId, c);
    EXPECT_EQ(entries[1].ThreadId, a);
    EXPECT_EQ(entries[2].ThreadId, b);
}

TEST(ThreadListOverlay, HiddenLayersDoNotCountAndHolesWithoutAThreadTakeTheLastOne) {
    Drawing d;
    // The layer is created invisible; the hole placed on it must stay out of the list.
    d.doc.addLayer(1, QStringLiteral("hidden"), false);
    hole(d, kNatural, 0.45f, 1);
    EXPECT_TRUE(collectThreadListEntries(d.doc, kNatural, 0.45f).empty());
    // Neither thread nor diameter: both come from the last-used values passed in.
    hole(d, QString(), 0.0f);
    // Only the thread is missing here. The hole keeps its own 0.6 mm, which gives a second entry
    // for the same thread.
    hole(d, QString(), 0.6f);
    const auto entries = collectThreadListEntries(d.doc, QStringLiteral("MEISI_SF:MS009"), 0.45f);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].ThreadId, QStringLiteral("MEISI_SF:MS009"));
    EXPECT_FLOAT_EQ(entries[0].Diameter, 0.45f);
    EXPECT_FLOAT_EQ(entries[1].Diameter, 0.6f);
    // No last thread either: the hole is not listed.
    EXPECT_EQ(collectThreadListEntries(d.doc, QString(), 0.45f).size(), 0u);
}

TEST(ThreadListOverlay, TextsOfKnownAndUnknownThreads) {
    const TThreadListRow known = threadListRow({QStringLiteral("MEISI_NM:36"), 0.8f, 4}, QStringLiteral("en"));
    EXPECT_EQ(known.Key, QStringLiteral("MEISI_NM"));
    // MSZ836 is the prefix of the 0.8 mm size, MSZ8, followed by colour code 36. The size name M80
    // appears because the diameter matches a catalog size.
    EXPECT_EQ(known.Text, QStringLiteral("MeiSi NANMEI Braid Waxed Polyester Thread MSZ836 Multicolor  M80 (0.80 mm)  x4  [Link]"));
    EXPECT_TRUE(known.HasLinks);
    const TThreadListRow unknown = threadListRow({QStringLiteral("ACME:12"), 0.5f, 2}, QStringLiteral("en"));
    // Without a catalog colour the swatch falls back to a neutral grey, and the text to the raw id
    // with the bare diameter.
    EXPECT_EQ(unknown.Swatch, 0xFF808080u);
    EXPECT_EQ(unknown.Text, QStringLiteral("ACME:12  0.50 mm  x2"));
    EXPECT_FALSE(unknown.HasLinks);
    EXPECT_EQ(getThreadSiteCount(QStringLiteral("VINIMO_PM")), 1);
    EXPECT_EQ(getThreadSiteCount(QString()), 0);
}

TEST(ThreadListOverlay, ThePanelSitsTenPixelsAboveTheBottomLeftCorner) {
    std::vector<TThreadListRow> rows(3);
    for (int i = 0; i < 3; ++i) rows[std::size_t(i)].Text = QStringLiteral("row %1").arg(i);
    // Only the middle row gets a series key, which makes it the only one that can act as a link.
    rows[1].Key = QStringLiteral("MEISI_SF");
    rows[1].Swatch = 0xFFC42630u;
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::black);
    std::vector<TRectF> rects;
    {
        // The inner block ends the painter before the image's pixels are read below.
        QPainter p(&image);
        rects = drawThreadList(p, rows, 300.0f, true, 1);
    }
    ASSERT_EQ(rects.size(), 3u);
    // Three rows: 66 px high, its top at 300 - 76; the second row 24 ... 42 below the top.
    const float top = 300.0f - 76.0f;
    // Rows are 18 px high with 6 px of margin above and below: 3 × 18 + 12 = 66, and the second
    // row starts at 6 + 18 = 24.
    EXPECT_FLOAT_EQ(rects[1].Top, top + 24.0f);
    EXPECT_FLOAT_EQ(rects[1].Bottom, top + 42.0f);
    EXPECT_FLOAT_EQ(rects[0].Left, 10.0f);
    // The swatch of the second row.
    EXPECT_EQ(image.pixel(28, int(top + 24 + 9)), 0xFFC42630u);
    const std::vector<QString> keys{QString(), QStringLiteral("MEISI_SF"), QString()};
    // 30 px below the panel's top falls between 24 and 42, the second row.
    EXPECT_EQ(threadListRowAt(rects, keys, 20.0f, top + 30.0f, false), 1);
    EXPECT_EQ(threadListRowAt(rects, keys, 20.0f, top + 10.0f, true), -1) << "a row without shops is no link";
    // The same point as before, but without asking for links only: now the row is found.
    EXPECT_EQ(threadListRowAt(rects, keys, 20.0f, top + 10.0f, false), 0);
    EXPECT_EQ(threadListRowAt(rects, keys, rects[1].Right, top + 30.0f, false), -1) << "right edge outside";
    QImage empty(10, 10, QImage::Format_ARGB32);
    QPainter p(&empty);
    EXPECT_TRUE(drawThreadList(p, {}, 10.0f, true, -1).empty());
}
