// The stitch simulator: which segments a drawing of linked holes gives (runs,
// numbering, the odd and even filters, broken and one-sided links), the width
// and colour of a segment, the shading helpers, and the pixels of a thread
// painted into an image.
#include "stitching/uStitchSimulator.h"

#include "StitchTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <set>

using namespace stitchtest;

namespace {

// Round holes every 4 mm with their centres on y = 4.55: the thread runs
// between their entry points on y = 4.1, along a row of pixel centres at 5 px/mm.
struct HoleRow {
    Drawing d;
    std::vector<TKV_Path*> holes;
    explicit HoleRow(int n) {
        d.iron->FBladeType = QStringLiteral("R");
        d.iron->FWidth = 1.2f;
        d.iron->FHeight = 1.2f;
        d.iron->FAngle = 0.0f;
        for (int i = 0; i < n; ++i) {
            auto h = d.newShape();
            h->createStichPath({4.0f + 4.0f * float(i), 4.55f}, false, d.iron, 0.0f, 0.0f);
            holes.push_back(d.add(std::move(h)));
        }
    }
    // Mutual links along the row from hole a to hole b.
    void linkRun(int a, int b) {
        for (int i = a; i < b; ++i) {
            holes[std::size_t(i)]->FNextStitchID = holes[std::size_t(i + 1)]->FID;
            holes[std::size_t(i + 1)]->FPrevStitchID = holes[std::size_t(i)]->FID;
        }
    }
    int id(int i) const { return holes[std::size_t(i)]->FID; }
};

TStitchSimulationState shown(float scale = 10.0f) {
    TStitchSimulationState s;
    s.ShowStitchPattern = true;
    s.View.FScale = {scale, scale};
    return s;
}

std::vector<int> numbers(const std::vector<TStitchSegment>& segments) {
    std::vector<int> n;
    for (const TStitchSegment& s : segments) n.push_back(s.Number);
    return n;
}

std::vector<std::pair<int, int>> pairs(const std::vector<TStitchSegment>& segments) {
    std::vector<std::pair<int, int>> p;
    for (const TStitchSegment& s : segments) p.emplace_back(s.From->FID, s.To->FID);
    return p;
}

} // namespace

TEST(StitchSimulator, ARunOfFiveHolesGivesFourSegmentsAndTheFiltersKeepOddOrEven) {
    HoleRow row(5);
    row.linkRun(0, 4);
    struct Case {
        const char* name;
        bool odd, even;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{"both", true, true, {1, 2, 3, 4}}, Case{"odd only", true, false, {1, 3}},
                          Case{"even only", false, true, {2, 4}}, Case{"neither", false, false, {}}}) {
        TStitchSimulationState s = shown();
        s.ShowOdd = c.odd;
        s.ShowEven = c.even;
        EXPECT_EQ(numbers(collectStitchSegments(row.d.doc, s)), c.expected) << c.name;
    }
    // Drawn from the first hole on, whatever hole comes first in the document.
    const auto segs = collectStitchSegments(row.d.doc, shown());
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_EQ(segs.front().From, row.holes[0]);
    EXPECT_EQ(segs.back().To, row.holes[4]);
}

TEST(StitchSimulator, WithTheSimulationOffOnlyRunsOfAlwaysShownHolesAreDrawn) {
    HoleRow row(4);
    row.linkRun(0, 3);
    TStitchSimulationState s = shown();
    s.ShowStitchPattern = false;
    EXPECT_TRUE(collectStitchSegments(row.d.doc, s).empty());
    row.holes[0]->FAlwaysShowStitchSimulator = true;
    row.holes[1]->FAlwaysShowStitchSimulator = true;
    // The run goes through flagged holes only, its last segment ends in an unflagged one.
    EXPECT_EQ(pairs(collectStitchSegments(row.d.doc, s)),
              (std::vector<std::pair<int, int>>{{row.id(0), row.id(1)}, {row.id(1), row.id(2)}}));
}

TEST(StitchSimulator, AClosedLoopOfThreeHolesDrawsEachSegmentOnce) {
    HoleRow row(3);
    row.linkRun(0, 2);
    row.holes[2]->FNextStitchID = row.id(0);
    row.holes[0]->FPrevStitchID = row.id(2);
    const auto segs = collectStitchSegments(row.d.doc, shown());
    ASSERT_EQ(segs.size(), 3u);
    const auto list = pairs(segs);
    std::set<std::pair<int, int>> seen(list.begin(), list.end());
    EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{row.id(0), row.id(1)}, {row.id(1), row.id(2)}, {row.id(2), row.id(0)}}));
}

TEST(StitchSimulator, ALinkThatIsNotReturnedIsDrawnButTheRunStopsThere) {
    // A -> B, but B names C as its previous hole: A's segment into B shows,
    // and B's own run (C -> B -> D) is drawn from C.
    HoleRow row(4);
    TKV_Path* A = row.holes[0];
    TKV_Path* B = row.holes[1];
    TKV_Path* C = row.holes[2];
    TKV_Path* D = row.holes[3];
    A->FNextStitchID = B->FID;
    B->FPrevStitchID = C->FID;
    C->FNextStitchID = B->FID;
    B->FNextStitchID = D->FID;
    D->FPrevStitchID = B->FID;
    const auto p = pairs(collectStitchSegments(row.d.doc, shown()));
    EXPECT_EQ(p, (std::vector<std::pair<int, int>>{{A->FID, B->FID}, {C->FID, B->FID}, {B->FID, D->FID}}));
}

TEST(StitchSimulator, AHeadWhosePreviousHoleDoesNotLinkBackGetsThatSegmentFirst) {
    HoleRow row(4);
    // X (hole 0) is named by hole 1 as its previous hole but links elsewhere.
    row.linkRun(1, 3);
    row.holes[1]->FPrevStitchID = row.id(0);
    row.holes[0]->FNextStitchID = row.id(3);   // not back to hole 1
    const auto segs = collectStitchSegments(row.d.doc, shown());
    // Hole 0's own run comes first in document order: 0 -> 3 and stops (3 does not name 0).
    // Then the run of holes 1..3 starts with the segment 0 -> 1 as its number 1.
    const std::vector<std::pair<int, int>> expected{{row.id(0), row.id(3)},
                                                    {row.id(0), row.id(1)},
                                                    {row.id(1), row.id(2)},
                                                    {row.id(2), row.id(3)}};
    EXPECT_EQ(pairs(segs), expected);
    EXPECT_EQ(numbers(segs), (std::vector<int>{1, 1, 2, 3}));
}

TEST(StitchSimulator, ARunLinkedOnlyBackwardsEndsAndDrawsEverySegmentOnce) {
    // Holes that name only their previous hole (the next links are all -1):
    // every hole is pending and its predecessor does not link back, so each
    // run is one segment from the predecessor. The drawing ends.
    HoleRow row(4);
    for (int i = 1; i < 4; ++i) row.holes[std::size_t(i)]->FPrevStitchID = row.id(i - 1);
    const auto p = pairs(collectStitchSegments(row.d.doc, shown()));
    EXPECT_EQ(p, (std::vector<std::pair<int, int>>{{row.id(0), row.id(1)}, {row.id(1), row.id(2)}, {row.id(2), row.id(3)}}));
}

TEST(StitchSimulator, AFirstHoleWithOnlyAPreviousLinkIsFollowedBackward) {
    // The head of the run names a previous hole that links back but is not
    // shown (no flag, simulation off): the run goes backward into it.
    HoleRow row(2);
    row.linkRun(0, 1);
    row.holes[1]->FAlwaysShowStitchSimulator = true;
    TStitchSimulationState s = shown();
    s.ShowStitchPattern = false;
    EXPECT_EQ(pairs(collectStitchSegments(row.d.doc, s)),
              (std::vector<std::pair<int, int>>{{row.id(1), row.id(0)}}));
}

TEST(StitchSimulator, HolesOnHiddenLayersDrawNoSegmentAndLinksToMissingHolesNothing) {
    HoleRow row(3);
    row.linkRun(0, 2);
    row.d.doc.addLayer(1, QStringLiteral("hidden"), false);
    row.holes[1]->FLayerID = 1;
    // 0 -> 1 shows (0 is visible), 1 -> 2 does not.
    EXPECT_EQ(pairs(collectStitchSegments(row.d.doc, shown())),
              (std::vector<std::pair<int, int>>{{row.id(0), row.id(1)}}));
    row.holes[1]->FLayerID = 0;
    row.holes[2]->FNextStitchID = 999;
    EXPECT_EQ(collectStitchSegments(row.d.doc, shown()).size(), 2u);
}

TEST(StitchSimulator, WidthFollowsTheThreadDiameterAndTheScale) {
    HoleRow row(2);
    row.linkRun(0, 1);
    struct Case {
        float diameter, scale, defaultDiameter, expected;
    };
    for (const Case& c : {Case{0.45f, 10.0f, 0.45f, 4.5f}, Case{0.45f, 5.0f, 0.45f, 2.25f},
                          Case{0.0f, 10.0f, 0.6f, 6.0f}, Case{0.0f, 10.0f, 0.0f, 3.0f},
                          Case{0.05f, 10.0f, 0.45f, 1.0f}}) {
        row.holes[0]->FThreadDiameter = c.diameter;
        TStitchSimulationState s = shown(c.scale);
        s.ThreadDiameterMm = c.defaultDiameter;
        const auto segs = collectStitchSegments(row.d.doc, s);
        ASSERT_EQ(segs.size(), 1u);
        EXPECT_FLOAT_EQ(segs[0].WidthPx, c.expected) << c.diameter << " mm at " << c.scale;
    }
}

TEST(StitchSimulator, ColourOfASolidThreadAnUnknownIdAndTheOddEvenWalk) {
    HoleRow row(3);
    row.linkRun(0, 2);
    for (TKV_Path* h : row.holes) h->FThreadColor = 0xFF112233u;
    TStitchSimulationState s = shown();
    // Holes without their own thread take the last thread (MEISI_SF:MS101, Natural).
    auto segs = collectStitchSegments(row.d.doc, s);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].Color, 0xFFE0D4B4u);
    for (TKV_Path* h : row.holes) h->FThreadCode = QStringLiteral("NOSUCH:X1");
    segs = collectStitchSegments(row.d.doc, s);
    EXPECT_EQ(segs[0].Color, 0xFF112233u) << "an unknown id keeps the hole's own colour";
    EXPECT_EQ(segs[0].Twist, twZ);
    // A multi-colour thread: the odd segment reads forward from the start
    // phase, the even one backward by the thread used before it.
    for (TKV_Path* h : row.holes) h->FThreadCode = QStringLiteral("MEISI_SF:MS037");
    s.ThreadStartPhase = 0.0f;
    segs = collectStitchSegments(row.d.doc, s);
    ASSERT_EQ(segs.size(), 2u);
    const float acc = calcDistance(segs[0].FromPt, segs[0].ToPt) + s.LeatherThicknessMm;
    EXPECT_EQ(segs[0].Color, calcThreadColorAt(QStringLiteral("MEISI_SF:MS037"), 0, 0.0f, 1380.0f));
    EXPECT_EQ(segs[1].Color, calcThreadColorAt(QStringLiteral("MEISI_SF:MS037"), 0, -acc, 1380.0f));
}

TEST(StitchSimulator, ShadeAndClampHelpers) {
    EXPECT_EQ(clampColorByte(-3.0f), 0);
    EXPECT_EQ(clampColorByte(300.0f), 255);
    EXPECT_EQ(clampColorByte(2.5f), 2) << "halves to even";
    EXPECT_EQ(clampColorByte(3.5f), 4);
    EXPECT_EQ(shadeColor(0x80646464u, 0.5f), 0xFF323232u) << "opaque whatever the alpha";
    EXPECT_EQ(shadeColor(0xFFC8C8C8u, 1.35f), 0xFFFFFFFFu);
    // 0.28 w k for a twisted thread, 2 pi w / k for a braid; defaults 3 and 16 strands.
    EXPECT_FLOAT_EQ(threadMarkSpacing(twZ, 10.0f, 0), 8.4f);
    EXPECT_FLOAT_EQ(threadMarkSpacing(twS, 10.0f, 2), 5.6f);
    EXPECT_NEAR(threadMarkSpacing(twBraid, 10.0f, 0), 2.0f * 3.14159265f * 10.0f / 16.0f, 1e-4);
}

TEST(StitchSimulator, EndsOfASegmentAreTheNearestEntryAndExitPoints) {
    Drawing d;
    TKV_Path a(0, 0, 1, TStrokeDash::Solid, 1), b(0, 0, 1, TStrokeDash::Solid, 2);
    a.FStitchIn = {0, 0};
    a.FStitchOut = {1, 0};
    b.FStitchIn = {3, 0};
    b.FStitchOut = {2, 0};
    TPointF from, to;
    stitchSegmentEnds(a, b, from, to);
    // out-in 2, in-out 2, in-in 3, out-out 1: out-out wins.
    EXPECT_EQ(from, TPointF(1, 0));
    EXPECT_EQ(to, TPointF(2, 0));
    b.FStitchOut = {3, 0};
    b.FStitchIn = {2, 0};
    stitchSegmentEnds(a, b, from, to);
    EXPECT_EQ(from, TPointF(1, 0)) << "out-in is the first of the order";
    EXPECT_EQ(to, TPointF(2, 0));
}

TEST(StitchSimulator, ThePixelsBetweenTwoLinkedHolesTakeTheThreadColour) {
    HoleRow row(2);
    row.linkRun(0, 1);
    for (TKV_Path* h : row.holes) h->FThreadCode = QStringLiteral("MEISI_SF:MS009");   // Red, FFC42630
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        // 0.45 mm at 5 px/mm: a plain line of 2.25 px along y = 20.5.
        drawStitchSimulation(p, row.d.doc, shown(5.0f));
    }
    // Holes at x = 20 and 40 px.
    for (int x : {24, 30, 36}) EXPECT_EQ(image.pixel(x, 20), 0xFFC42630u) << x;
    EXPECT_EQ(image.pixel(30, 26), 0xFF000000u) << "nothing away from the thread";
    EXPECT_EQ(image.pixel(10, 20), 0xFF000000u) << "nothing beyond the holes";
}

TEST(StitchSimulator, AWideThreadIsShadedWithAHighlightAndMarks) {
    HoleRow row(2);
    row.linkRun(0, 1);
    for (TKV_Path* h : row.holes) {
        h->FThreadCode = QStringLiteral("MEISI_SF:MS009");
        h->FThreadDiameter = 0.8f;   // 16 px at 20 px/mm
    }
    QImage image(200, 160, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        drawStitchSimulation(p, row.d.doc, shown(20.0f));
    }
    // The body's edge is the darker shade, the middle carries the thread's own
    // colour or the marks; something red is there all along the thread.
    int reddish = 0;
    for (int x = 90; x < 150; ++x) {
        const QColor c = QColor::fromRgb(image.pixel(x, 85));
        if (c.red() > 100 && c.green() < 80) ++reddish;
    }
    EXPECT_GT(reddish, 40);
    // The thread runs along y = 82 px, 16 px wide; its core 11.5 px.
    const QColor edge = QColor::fromRgb(image.pixel(120, 89));
    EXPECT_LT(edge.red(), 0xC4) << "the body's edge is shaded darker";
}

// ---- The thread on every kind of device -------------------------------------------------------

namespace {

// A closed loop of round holes every 4 mm around a 100 x 60 mm rectangle
// whose corner is at (2, 2) mm: the 80 holes link mutually, the last to the first.
struct HoleLoop {
    Drawing d;
    std::vector<TKV_Path*> holes;
    HoleLoop() {
        d.iron->FBladeType = QStringLiteral("R");
        d.iron->FWidth = 1.2f;
        d.iron->FHeight = 1.2f;
        std::vector<TPointF> at;
        for (int i = 0; i < 25; ++i) at.push_back({2.0f + 4.0f * float(i), 2.0f});
        for (int i = 0; i < 15; ++i) at.push_back({102.0f, 2.0f + 4.0f * float(i)});
        for (int i = 0; i < 25; ++i) at.push_back({102.0f - 4.0f * float(i), 62.0f});
        for (int i = 0; i < 15; ++i) at.push_back({2.0f, 62.0f - 4.0f * float(i)});
        for (TPointF p : at) {
            auto h = d.newShape();
            h->createStichPath(p, false, d.iron, 0.0f, 0.0f);
            h->FThreadCode = QStringLiteral("MEISI_SF:MS009");  // Red, FFC42630
            holes.push_back(d.add(std::move(h)));
        }
        for (std::size_t i = 0; i < holes.size(); ++i) {
            TKV_Path* next = holes[(i + 1) % holes.size()];
            holes[i]->FNextStitchID = next->FID;
            next->FPrevStitchID = holes[i]->FID;
        }
    }
};

// A canvas of 530 x 330 logical pixels that paints the loop at 5 px/mm.
class LoopCanvas : public QWidget {
public:
    explicit LoopCanvas(const HoleLoop& aLoop, QWidget* aParent = nullptr) : QWidget(aParent), FLoop(aLoop) {
        setFixedSize(530, 330);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        drawStitchSimulation(p, FLoop.d.doc, shown(5.0f));
    }

private:
    const HoleLoop& FLoop;
};

bool isThreadRed(QRgb c) { return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90; }

// The segments whose middle shows no thread: for each, the middle of its two
// ends in logical pixels, looked for in a 5 x 5 neighbourhood of the picture
// (scaled by the picture's pixel ratio, moved by where the canvas lies in it).
std::vector<int> bareSegments(const HoleLoop& aLoop, const QImage& aImage, QPoint aCanvasAt, double aRatio) {
    std::vector<int> bare;
    const std::vector<TStitchSegment> segments = collectStitchSegments(aLoop.d.doc, shown(5.0f));
    for (const TStitchSegment& s : segments) {
        const TPointF m = (s.FromPt + s.ToPt) * 2.5f;  // the middle at 5 px/mm
        const int cx = int(std::lround((double(m.X) + aCanvasAt.x()) * aRatio));
        const int cy = int(std::lround((double(m.Y) + aCanvasAt.y()) * aRatio));
        bool found = false;
        for (int dy = -2; dy <= 2 && !found; ++dy)
            for (int dx = -2; dx <= 2 && !found; ++dx)
                if (aImage.valid(cx + dx, cy + dy) && isThreadRed(aImage.pixel(cx + dx, cy + dy))) found = true;
        if (!found) bare.push_back(s.Number);
    }
    return bare;
}

} // namespace

// A loop's thread is painted all round on whatever the canvas paints into:
// an image or pixmap at pixel ratio 1 or 2, a painter moved by a world
// transform, and a canvas that lies anywhere in its window, whose backing
// store holds the canvas's place in the painter's device transform.
TEST(StitchSimulator, EveryLinkOfALoopIsPaintedWhereverTheCanvasLies) {
    const HoleLoop loop;
    ASSERT_EQ(collectStitchSegments(loop.d.doc, shown(5.0f)).size(), loop.holes.size());

    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage image(int(530 * ratio), int(330 * ratio), QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        {
            QPainter p(&image);
            drawStitchSimulation(p, loop.d.doc, shown(5.0f));
        }
        EXPECT_EQ(bareSegments(loop, image, {}, ratio), std::vector<int>{}) << "image";

        QPixmap pixmap(int(530 * ratio), int(330 * ratio));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::black);
        {
            QPainter p(&pixmap);
            drawStitchSimulation(p, loop.d.doc, shown(5.0f));
        }
        EXPECT_EQ(bareSegments(loop, pixmap.toImage(), {}, ratio), std::vector<int>{}) << "pixmap";
    }

    // A world transform that moves the picture by (40, 30) px into a larger image.
    QImage moved(600, 400, QImage::Format_ARGB32);
    moved.fill(Qt::black);
    {
        QPainter p(&moved);
        p.translate(40, 30);
        drawStitchSimulation(p, loop.d.doc, shown(5.0f));
    }
    EXPECT_EQ(bareSegments(loop, moved, {40, 30}, 1.0), std::vector<int>{}) << "world transform";

    // The canvas on a shown window, beside a tool column and under a bar of
    // each of these sizes; the picture is the window's backing store.
    const QSize bars[] = {{0, 0}, {48, 0}, {300, 0}, {0, 120}, {250, 90}};
    for (const QSize bar : bars) {
        SCOPED_TRACE(testing::Message() << "canvas at " << bar.width() << "," << bar.height());
        QWidget window;
        window.setFixedSize(530 + bar.width(), 330 + bar.height());
        auto* canvas = new LoopCanvas(loop, &window);
        canvas->move(bar.width(), bar.height());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        canvas->repaint();
        QScreen* screen = window.screen();
        ASSERT_NE(screen, nullptr);
        const QImage shot = screen->grabWindow(window.winId()).toImage();
        const double r = shot.width() > 0 ? double(shot.width()) / window.width() : 1.0;
        EXPECT_EQ(bareSegments(loop, shot, {bar.width(), bar.height()}, r), std::vector<int>{});
    }
}
