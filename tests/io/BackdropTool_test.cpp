// The backdrop tool's geometry without a window: picking, the rotated corner,
// the pivot and picture drags, typed placement, the PDF page sizes and names,
// and the painting of a picture (checked on the pixels of a QImage).
#include "io/uBackdropTool.h"
#include "io/uPdfBackdrops.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A picture of w × h pixels at 25.4 dpi: one pixel per millimetre.
std::unique_ptr<TBackdrop> picture(int w, int h, QColor colour = Qt::red) {
    auto b = std::make_unique<TBackdrop>();
    b->FBitmap = QImage(w, h, QImage::Format_RGB32);
    b->FBitmap.fill(colour);
    b->setDPI(25.4f);
    b->FRotationCenter = TPointF(b->FWidth / 2.0f, b->FHeight / 2.0f);
    return b;
}

// Float results of the rotations: a few ulps of 100 mm.
constexpr float kTol = 1e-4f;

void expectNear(TPointF a, TPointF b, float tol = kTol) {
    EXPECT_NEAR(a.X, b.X, tol);
    EXPECT_NEAR(a.Y, b.Y, tol);
}

} // namespace

TEST(BackdropTool, PickingUsesTheUnrotatedRectangleWithItsEdges) {
    TBackdropList list;
    list.push_back(picture(40, 20));  // (10, 10)-(50, 30)
    list[0]->FLeftTop = {10, 10};
    list.push_back(picture(40, 20));  // overlaps the first from x = 30
    list[1]->FLeftTop = {30, 10};
    struct Case {
        const char* name;
        TPointF at;
        int expected;  // index, -1 none
    } cases[] = {
        {"inside the first", {20, 20}, 0},
        {"on its left edge", {10, 20}, 0},
        {"on its bottom-right corner", {50, 30}, 0},
        {"where both lie, the first wins", {40, 20}, 0},
        {"only the second", {60, 20}, 1},
        {"just outside", {9.99f, 20}, -1},
        {"below both", {40, 30.01f}, -1},
    };
    for (const Case& c : cases) {
        const TBackdrop* hit = findBackdropAt(list, c.at);
        EXPECT_EQ(hit, c.expected < 0 ? nullptr : list[size_t(c.expected)].get()) << c.name;
    }
    // Rotated a quarter turn about its centre (30, 20), the first covers
    // (20, 0)-(40, 40) on screen; its turned-out part does not pick it.
    list[0]->FAngle = 90.0f;
    EXPECT_EQ(findBackdropAt(list, {25, 5}), nullptr);
    EXPECT_EQ(findBackdropAt(list, {15, 25}), list[0].get());
}

TEST(BackdropTool, TheRotatedOriginTurnsAboutThePivot) {
    auto b = picture(40, 20);
    b->FLeftTop = {10, 10};
    expectNear(getBackdropPivot(*b), {30, 20});
    expectNear(getRotatedBackdropOrigin(*b), {10, 10});
    // Clockwise on screen (y down): the top-left corner goes to the top-right.
    b->FAngle = 90.0f;
    expectNear(getRotatedBackdropOrigin(*b), {40, 0});
    expectNear(backdropPointOnDrawing(*b, {40, 20}), {20, 40});
    b->FAngle = 180.0f;
    expectNear(getRotatedBackdropOrigin(*b), {50, 30});
}

TEST(BackdropTool, ThePivotIsGrabbedWithin12Pixels) {
    auto b = picture(40, 20);
    const TCanvasView view{{2.0f, 2.0f}, {5.0f, 7.0f}};
    const TPointF pivot = view.realToScreen(getBackdropPivot(*b));  // (45, 27)
    EXPECT_TRUE(isNearBackdropPivot(*b, view, pivot + TPointF(12.0f, 0.0f)));
    EXPECT_TRUE(isNearBackdropPivot(*b, view, pivot + TPointF(-7.0f, 9.0f)));
    EXPECT_FALSE(isNearBackdropPivot(*b, view, pivot + TPointF(9.0f, 9.0f)));
}

TEST(BackdropTool, DraggingThePivotOfARotatedPictureLeavesThePictureWhereItIs) {
    auto b = picture(40, 20);
    b->FLeftTop = {10, 10};
    b->FAngle = 30.0f;
    const TPointF corners[] = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    std::vector<TPointF> before;
    for (TPointF c : corners) before.push_back(backdropPointOnDrawing(*b, c));
    for (TPointF target : {TPointF(12, 3), TPointF(55, 41), TPointF(-8, 60)}) {
        moveBackdropPivotTo(*b, target);
        expectNear(getBackdropPivot(*b), target);
        for (size_t i = 0; i < 4; ++i) expectNear(backdropPointOnDrawing(*b, corners[i]), before[i]);
    }
}

TEST(BackdropTool, APictureDragMovesByTheDeltaAndSnapsItsPivot) {
    auto b = picture(40, 20);
    b->FLeftTop = {10, 10};
    moveBackdropBy(*b, {10, 10}, {3.5f, -2.0f}, nullptr);
    EXPECT_EQ(b->FLeftTop, TPointF(13.5f, 8.0f));
    // Snapped to the grid of 5 mm: the pivot (33.5, 18) goes to (35, 20).
    const TBackdropPivotSnap grid = [](TPointF p) -> std::optional<TPointF> {
        return TPointF(std::round(p.X / 5.0f) * 5.0f, std::round(p.Y / 5.0f) * 5.0f);
    };
    moveBackdropBy(*b, {10, 10}, {3.5f, -2.0f}, grid);
    EXPECT_EQ(getBackdropPivot(*b), TPointF(35.0f, 20.0f));
    EXPECT_EQ(b->FLeftTop, TPointF(15.0f, 10.0f));
    // A snap that finds nothing leaves the plain move.
    moveBackdropBy(*b, {10, 10}, {1, 1}, [](TPointF) { return std::optional<TPointF>(); });
    EXPECT_EQ(b->FLeftTop, TPointF(11.0f, 11.0f));
}

TEST(BackdropTool, KindsOfATypedChange) {
    const TBackdropBoxValues base{{1, 2}, 10, 300};
    struct Case {
        const char* name;
        TBackdropBoxValues typed;
        TBackdropChangeKind kind;
    } cases[] = {
        {"nothing", base, bckNone},
        {"x", {{1.5f, 2}, 10, 300}, bckPosition},
        {"y", {{1, 2.5f}, 10, 300}, bckPosition},
        {"angle", {{1, 2}, 11, 300}, bckAngle},
        {"dpi", {{1, 2}, 10, 600}, bckResolution},
        {"dpi wins over angle and position", {{9, 9}, 45, 150}, bckResolution},
        {"angle wins over position", {{9, 9}, 45, 300}, bckAngle},
    };
    for (const Case& c : cases) EXPECT_EQ(backdropChangeKind(base, c.typed), c.kind) << c.name;
}

TEST(BackdropTool, BoxTextsArePlainNumbers) {
    struct Case {
        const char* text;
        std::optional<float> value;
    } cases[] = {{"12.5", 12.5f}, {" -3 ", -3.0f}, {"1e2", 100.0f}, {"", std::nullopt},
                 {"2+3", std::nullopt}, {"12,5", std::nullopt}, {"abc", std::nullopt}, {"nan", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(parseBackdropBoxText(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(BackdropTool, DoublingTheResolutionHalvesThePictureAboutItsPivot) {
    auto b = std::make_unique<TBackdrop>();
    b->FBitmap = QImage(3000, 1500, QImage::Format_RGB32);
    b->setDPI(300.0f);  // 254 × 127 mm
    b->FLeftTop = {20, 30};
    b->FRotationCenter = {50.8f, 25.4f};  // a fifth of the width, a fifth of the height
    const TPointF pivot = getBackdropPivot(*b);
    const TBackdropBoxValues shown{b->FLeftTop, 0, 300};
    EXPECT_EQ(applyBackdropBoxValues(*b, shown, {b->FLeftTop, 0, 600}), bckResolution);
    EXPECT_FLOAT_EQ(b->FWidth, 127.0f);
    EXPECT_FLOAT_EQ(b->FHeight, 63.5f);
    expectNear(b->FRotationCenter, {25.4f, 12.7f});
    expectNear(getBackdropPivot(*b), pivot);
}

TEST(BackdropTool, OnlyTheValueTypedIsTaken) {
    auto b = picture(40, 20);
    b->FLeftTop = {12.3456f, 7.891f};
    b->FAngle = 12.3456f;
    // The boxes show two decimals; typing an angle keeps the position and the
    // resolution the picture has, not their rounded texts.
    const TBackdropBoxValues shown{{12.35f, 7.89f}, 12.35f, 25.4f};
    EXPECT_EQ(applyBackdropBoxValues(*b, shown, {{12.35f, 7.89f}, 30.0f, 25.4f}), bckAngle);
    EXPECT_EQ(b->FAngle, 30.0f);
    EXPECT_EQ(b->FLeftTop, TPointF(12.3456f, 7.891f));
    EXPECT_EQ(b->FWidth, 40.0f);
    EXPECT_EQ(applyBackdropBoxValues(*b, shown, {{50.8f, 7.89f}, 12.35f, 25.4f}), bckPosition);
    EXPECT_EQ(b->FLeftTop, TPointF(50.8f, 7.891f));
}

// ---- PDF pages ----------------------------------------------------------------------------

TEST(PdfBackdrops, AnA4PageAt300Dpi) {
    const QSizeF a4(595, 842);
    EXPECT_EQ(pdfPageRenderDpi(a4), 300.0f);
    EXPECT_EQ(pdfPagePixelSize(a4, 300.0f), QSize(2479, 3508));
    auto b = makePdfPageBackdrop(QImage(2479, 3508, QImage::Format_RGB32), 300.0f, QStringLiteral("plan."), 0.0f);
    EXPECT_NEAR(b->FWidth, 209.89f, 0.005f);
    EXPECT_NEAR(b->FHeight, 297.01f, 0.005f);
}

TEST(PdfBackdrops, AHugePageIsRenderedBelowTheCapsAtItsPaperSize) {
    struct Case {
        const char* name;
        QSizeF points;
    } cases[] = {{"A0", {2384, 3370}}, {"a 5 m banner", {14400, 720}}, {"the largest page", {14400, 14400}}};
    for (const Case& c : cases) {
        const float dpi = pdfPageRenderDpi(c.points);
        ASSERT_GT(dpi, 0.0f) << c.name;
        EXPECT_LT(dpi, 300.0f) << c.name;
        const QSize px = pdfPagePixelSize(c.points, dpi);
        EXPECT_LE(std::int64_t(px.width()) * px.height(), kMaxPdfPagePixels) << c.name;
        EXPECT_LE(std::max(px.width(), px.height()), kMaxPdfPageSide) << c.name;
        // The backdrop measures the paper: points / 72 × 25.4 mm, to a pixel.
        auto b = makePdfPageBackdrop(QImage(px, QImage::Format_RGB32), dpi, QStringLiteral("x"), 0.0f);
        EXPECT_NEAR(b->FWidth, c.points.width() / 72.0 * 25.4, 25.4 / dpi) << c.name;
        EXPECT_NEAR(b->FHeight, c.points.height() / 72.0 * 25.4, 25.4 / dpi) << c.name;
    }
    EXPECT_EQ(pdfPageRenderDpi({0, 842}), 0.0f);
    EXPECT_EQ(pdfPageRenderDpi({-5, 842}), 0.0f);
}

TEST(PdfBackdrops, NamesOfThePages) {
    struct Case {
        const char* file;
        const char* base;
    } cases[] = {{"/home/me/plan.pdf", "plan."}, {"sheet.PDF", "sheet."}, {"/a/b.c/two.parts.pdf", "two.parts."},
                 {"/a/noext", "noext"}};
    for (const Case& c : cases) EXPECT_EQ(pdfBackdropBaseName(QString::fromLatin1(c.file)), c.base) << c.file;
    EXPECT_EQ(pdfPageBackdropName("plan.", 0, 3), "plan.1");
    EXPECT_EQ(pdfPageBackdropName("plan.", 2, 3), "plan.3");
    EXPECT_EQ(pdfPageBackdropName("sheet.", 0, 1), "sheet.");
    EXPECT_TRUE(pdfPagesCheckedInAdvance(1));
    EXPECT_TRUE(pdfPagesCheckedInAdvance(2));
    EXPECT_FALSE(pdfPagesCheckedInAdvance(3));
}

TEST(PdfBackdrops, PagesArePlacedRightOfTheRightmostEdge) {
    auto first = makePdfPageBackdrop(QImage(300, 600, QImage::Format_RGB32), 300.0f, "plan.1", 0.0f);
    EXPECT_EQ(first->FLeftTop, TPointF(0.0f, 0.0f));
    EXPECT_EQ(first->FRotationCenter, TPointF(12.7f, 25.4f));
    EXPECT_EQ(first->getUndoBufferCount(), 1);
    EXPECT_EQ(first->FFullPath, "plan.1");
    const float edge = first->FLeftTop.X + first->FWidth;
    auto second = makePdfPageBackdrop(QImage(300, 600, QImage::Format_RGB32), 300.0f, "plan.3", edge);
    EXPECT_FLOAT_EQ(second->FLeftTop.X, 25.4f + 10.0f);
}

TEST(PdfBackdrops, ThePageViewFitsTheScrollBox) {
    // A4 at 96 ppi: 793.3 × 1122.7 px.
    const QSizeF a4(595, 842);
    const QSizeF tall = fitPdfPageView(a4, 0, {400, 300}, 96.0);  // wide box: fill by height
    EXPECT_NEAR(tall.height(), 300.0, 1e-9);
    EXPECT_NEAR(tall.width(), 300.0 * 595 / 842, 1e-9);
    const QSizeF narrow = fitPdfPageView(a4, 0, {100, 300}, 96.0);  // narrow box: fill by width
    EXPECT_NEAR(narrow.width(), 100.0, 1e-9);
    const QSizeF turned = fitPdfPageView(a4, 1, {400, 300}, 96.0);  // a quarter turn: landscape
    EXPECT_NEAR(turned.width(), 400.0, 1e-9);
    EXPECT_NEAR(turned.height(), 400.0 * 595 / 842, 1e-9);
    EXPECT_EQ(fitPdfPageView(a4, 0, {0, 300}, 96.0), QSizeF(0, 0));
}

// ---- Painting -------------------------------------------------------------------------------

TEST(BackdropTool, APictureIsPaintedRotatedAboutItsPivotAtItsOpacity) {
    // A 40 × 20 mm picture, left half red, right half blue, at 2 px per mm
    // from the canvas origin; turned a quarter turn clockwise about its centre
    // (30, 20) it covers x 20..40, y 0..40: red above, blue below.
    auto b = picture(40, 20);
    {
        QPainter p(&b->FBitmap);
        p.fillRect(20, 0, 20, 20, Qt::blue);
    }
    b->FLeftTop = {10, 10};
    b->FAngle = 90.0f;
    QImage canvas(120, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    const TCanvasView view{{2.0f, 2.0f}, {0.0f, 0.0f}};
    {
        QPainter p(&canvas);
        drawBackdropImage(p, *b, view, 1.0f, {});
        // The painter's own transform is back afterwards.
        EXPECT_TRUE(p.transform().isIdentity());
    }
    struct Probe {
        const char* name;
        QPoint px;
        QRgb colour;
    } probes[] = {
        {"upper half", {60, 20}, qRgb(255, 0, 0)},
        {"lower half", {60, 60}, qRgb(0, 0, 255)},
        {"left of the turned picture", {30, 40}, qRgb(255, 255, 255)},
        {"where the unrotated picture would be", {90, 30}, qRgb(255, 255, 255)},
    };
    for (const Probe& p : probes) EXPECT_EQ(canvas.pixel(p.px), p.colour) << p.name;

    // At opacity 0.5 over white the red becomes pink.
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        drawBackdropImage(p, *b, view, 0.5f, {});
    }
    const QColor faded = canvas.pixelColor(60, 20);
    EXPECT_EQ(faded.red(), 255);
    EXPECT_NEAR(faded.green(), 128, 2);
    EXPECT_NEAR(faded.blue(), 128, 2);
}

TEST(BackdropTool, TheFrameAndThePivotHandle) {
    auto b = picture(40, 20, Qt::white);
    b->FLeftTop = {10, 10};
    QImage canvas(120, 80, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    const TCanvasView view{{2.0f, 2.0f}, {0.0f, 0.0f}};
    {
        QPainter p(&canvas);
        drawBackdropImage(p, *b, view, 0.0f, {true, 0xFF00FF00u, 2.0f});
    }
    // The picture at opacity 0 leaves black; the frame runs along its edge (x = 20 px).
    EXPECT_EQ(canvas.pixel(60, 40), qRgb(0, 0, 0));
    int green = 0;
    for (int y = 20; y <= 60; ++y)
        if (canvas.pixelColor(20, y).green() > 128) ++green;
    EXPECT_GT(green, 5) << "dashed, so some of the edge";
    EXPECT_LT(green, 41) << "dashed, so not all of it";

    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing, false);
        drawBackdropPivot(p, {60, 40}, false, 0xFFFF0000u);
    }
    // White arms 4 px wide with a black middle line; the ring of radius 5.
    EXPECT_EQ(canvas.pixelColor(70, 38).red(), canvas.pixelColor(70, 38).blue());
    EXPECT_GT(canvas.pixelColor(70, 38).red(), 200) << "the white edge of the arm";
    EXPECT_LT(canvas.pixelColor(76, 40).red(), 60) << "the black line in the middle of the arm";
    EXPECT_LT(canvas.pixelColor(60, 40).red(), 60);
    EXPECT_EQ(canvas.pixel(80, 60), qRgb(0, 0, 0)) << "nothing off the handle";
}
