// Laying leathers into shapes, the closed free paths made from outlines, the
// rotate and scale commands, and the leather panel's texts.
#include "CatalogTestSupport.h"

#include "catalog/uLeatherSimulator.h"
#include "model/UKorvel_document.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using catalogtest::leather;

// A small document for the tests. The list owns the shapes and the helpers return plain pointers
// into it, so these must not be used after the Doc is gone.
struct Doc {
    TShapeList list{nullptr, QStringLiteral("en")};

    TKV_Path* line(TPointF a, TPointF b, bool selected = true) {
        auto s = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 2.0f, TStrokeDash::Solid, list.getNextID());
        s->drawLinePath(a, b);
        s->SetSelected(selected);
        // The pointer is taken before the move, because s is null once the list has the shape.
        TKV_Path* p = s.get();
        list.add(std::move(s), 0);
        return p;
    }
    TKV_Path* ellipse(TPointF c, float w, float h) {
        auto s = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 2.0f, TStrokeDash::Solid, list.getNextID());
        s->drawEllipsePath(c, w, h);
        s->SetSelected(true);
        TKV_Path* p = s.get();
        list.add(std::move(s), 0);
        return p;
    }
    // A closed free path: a square of side 10 from the point.
    TKV_Path* closedPath(TPointF from) {
        auto s = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 2.0f, TStrokeDash::Solid, list.getNextID());
        s->FData.moveTo(from);
        s->FData.lineTo(from + TPointF(10, 0));
        s->FData.lineTo(from + TPointF(10, 10));
        s->FData.lineTo(from + TPointF(0, 10));
        s->FData.closePath();
        // The outline is built by hand in FData here, not by a draw method as in the other
        // helpers, so the boundary is asked for explicitly before the shape is used.
        s->getBoundary(true);
        s->SetSelected(true);
        TKV_Path* p = s.get();
        list.add(std::move(s), 0);
        return p;
    }
    // Returns a separate vector in list order. The functions under test add shapes and change
    // selection flags while working through it, and neither alters this copy.
    std::vector<TKV_Path*> selected() const {
        std::vector<TKV_Path*> out;
        for (TKV_Path* s : list)
            if (s->FSelected) out.push_back(s);
        return out;
    }
};

// Leaves ReplicateForMandala unset, so a path made from an outline joins the document; the mandala
// test fills it in itself.
TLeatherRegionContext context(int layer = 0) {
    TLeatherRegionContext c;
    c.ActiveLayer = layer;
    return c;
}

// A path that is already closed takes the leather itself: Region stays null and the count stays 1.
// The turn and the uneven scale are set beforehand so that the reset to 0 and 1 can be seen.
TEST(LeatherApply, ClosedFreePathTakesTheLeatherWithPictureReset) {
    Doc d;
    TKV_Path* path = d.closedPath({0, 0});
    path->FCatalogRotation = 90.0f;
    path->FCatalogScale = {1.2f, 0.8f};
    const TGUID guid = newGUID();
    const TLeatherApplyResult r = applyLeatherToShapes(d.list, d.selected(), guid, context());
    EXPECT_TRUE(r.Changed);
    EXPECT_EQ(r.Region, nullptr);
    EXPECT_EQ(path->FCatalogGUID, guid);
    EXPECT_EQ(path->FCatalogRotation, 0.0f);
    EXPECT_EQ(path->FCatalogScale, TPointF(1.0f, 1.0f));
    EXPECT_EQ(d.list.count(), 1);
}

// The reset of turn and scale belongs to a change of leather. Clicking the leather a shape already
// has must keep the 90 degrees set here, and must not be reported as an outline that is not
// closed.
TEST(LeatherApply, TheSameLeatherAgainChangesNothing) {
    Doc d;
    TKV_Path* path = d.closedPath({0, 0});
    const TGUID guid = newGUID();
    path->FCatalogGUID = guid;
    path->FCatalogRotation = 90.0f;
    const TLeatherApplyResult r = applyLeatherToShapes(d.list, d.selected(), guid, context());
    EXPECT_FALSE(r.Changed);
    EXPECT_FALSE(r.ShowNotClosedMessage);
    EXPECT_EQ(path->FCatalogRotation, 90.0f);
    EXPECT_EQ(d.list.count(), 1);
}

// An empty GUID stands for no leather, so applying it to a shape that has one clears the shape and
// counts as a change.
TEST(LeatherApply, TheNoLeatherEntryTakesLeathersOff) {
    Doc d;
    TKV_Path* path = d.closedPath({0, 0});
    path->FCatalogGUID = newGUID();
    const TLeatherApplyResult r = applyLeatherToShapes(d.list, d.selected(), TGUID::empty(), context());
    EXPECT_TRUE(r.Changed);
    EXPECT_TRUE(path->FCatalogGUID.isEmpty());
}

// The lines are drawn on layer 0 while the context names layer 3, which shows that the new path
// takes its layer from the context and not from its sources. The three lines stay in the document
// but lose the selection to the new path, making four shapes.
TEST(LeatherApply, ThreeLinesOfATriangleBecomeAClosedFreePathOnTheActiveLayer) {
    Doc d;
    d.list.addLayer(3, QStringLiteral("top"), true);
    TKV_Path* a = d.line({0, 0}, {40, 0});
    TKV_Path* b = d.line({40, 0}, {20, 30});
    TKV_Path* c = d.line({20, 30}, {0, 0});
    const TGUID guid = newGUID();
    const TLeatherApplyResult r = applyLeatherToShapes(d.list, d.selected(), guid, context(3));
    ASSERT_TRUE(r.Changed);
    ASSERT_NE(r.Region, nullptr);
    EXPECT_EQ(d.list.count(), 4);
    EXPECT_EQ(r.Region->FShapeType, ShapeTypes::Other);
    EXPECT_TRUE(r.Region->fillPath());
    EXPECT_EQ(r.Region->FCatalogGUID, guid);
    EXPECT_EQ(r.Region->FLayerID, 3);
    EXPECT_TRUE(r.Region->FSelected);
    for (TKV_Path* s : {a, b, c}) EXPECT_FALSE(s->FSelected);
    // The path lies where the triangle is.
    const TRectF box = r.Region->getMinMaxRect();
    // The corners are (0, 0), (40, 0) and (20, 30), so the box must end at 40 and 30. The
    // tolerance allows for single precision.
    EXPECT_NEAR(box.Left, 0.0f, 1e-3);
    EXPECT_NEAR(box.Right, 40.0f, 1e-3);
    EXPECT_NEAR(box.Bottom, 30.0f, 1e-3);
    EXPECT_FALSE(r.ShowNotClosedMessage);
}

// One selected shape is enough when its own outline is a loop. The two sizes are full width and
// height, not radii, which the box of the resulting path confirms to within half a millimetre.
TEST(LeatherApply, ACircleAndAnEllipseAreClosedByThemselves) {
    for (const auto& [w, h] : {std::pair{20.0f, 20.0f}, std::pair{30.0f, 12.0f}}) {
        Doc d;
        d.ellipse({50, 50}, w, h);
        const TGUID guid = newGUID();
        const TLeatherApplyResult r = applyLeatherToShapes(d.list, d.selected(), guid, context());
        ASSERT_TRUE(r.Changed) << w << " x " << h;
        ASSERT_NE(r.Region, nullptr);
        EXPECT_TRUE(r.Region->fillPath());
        const TRectF box = r.Region->getMinMaxRect();
        EXPECT_NEAR(box.Right - box.Left, w, 0.5f);
        EXPECT_NEAR(box.Bottom - box.Top, h, 0.5f);
    }
}

// The nearest ends are 20 mm apart, so no loop can be formed. Failure must leave the count and the
// selection as they were; the result carries the request for a message instead.
TEST(LeatherApply, TwoLinesApartGiveTheNotClosedMessageAndChangeNothing) {
    Doc d;
    d.line({0, 0}, {10, 0});
    d.line({0, 20}, {10, 25});
    const int before = d.list.count();
    const int lastId = d.list.FLastID;
    const TLeatherApplyResult r = applyLeatherToShapes(d.list, d.selected(), newGUID(), context());
    EXPECT_FALSE(r.Changed);
    EXPECT_TRUE(r.ShowNotClosedMessage);
    EXPECT_EQ(d.list.count(), before);
    // Ids drawn for the trimmed copies are spent, nothing else.
    EXPECT_GE(d.list.FLastID, lastId);
    for (TKV_Path* s : d.list) EXPECT_TRUE(s->FSelected);
}

TEST(LeatherApply, OvershootingLinesAreClosedOnCopiesAndTheOriginalsStay) {
    Doc d;
    // A triangle whose sides run 2 mm past each corner.
    TKV_Path* a = d.line({-2, 0}, {42, 0});
    // The lines cross at (0, 0), (40, 0) and (20, 30): b follows y = -1.5 (x - 40) and c follows y
    // = 1.5 x, which meet at x = 20. Trimmed there, they give the same triangle as in the test
    // with exact corners.
    TKV_Path* b = d.line({41, -1.5f}, {19, 31.5f});
    TKV_Path* c = d.line({21.2f, 31.8f}, {-1.2f, -1.8f});
    // Copies of the points, taken before the call, since comparing the shapes with themselves
    // afterwards would prove nothing.
    const TPointF aStart = a->FStartPt, bEnd = b->FEndPt, cStart = c->FStartPt;
    const TLeatherApplyResult r = applyLeatherToShapes(d.list, d.selected(), newGUID(), context());
    ASSERT_TRUE(r.Changed);
    ASSERT_NE(r.Region, nullptr);
    EXPECT_TRUE(r.Region->fillPath());
    EXPECT_EQ(d.list.count(), 4);
    // The document's lines were not trimmed.
    EXPECT_EQ(a->FStartPt, aStart);
    EXPECT_EQ(b->FEndPt, bEnd);
    EXPECT_EQ(c->FStartPt, cStart);
    // The path runs along the trimmed corners, inside the overshoots.
    const TRectF box = r.Region->getMinMaxRect();
    // Line a alone reaches from -2 to 42, so a path that kept its overshoots would break both
    // limits; the trimmed corners lie at 0 and 40.
    EXPECT_GT(box.Left, -1.0f);
    EXPECT_LT(box.Right, 41.5f);
}

// With a replicate callback set, the closed path goes to the callback instead of the document.
// That is why Region is null and the count stays at the three lines, while the callback's true
// still makes Changed true.
TEST(LeatherApply, MandalaModeHandsThePathOverAndCountsAsAChange) {
    Doc d;
    d.line({0, 0}, {40, 0});
    d.line({40, 0}, {20, 30});
    d.line({20, 30}, {0, 0});
    TLeatherRegionContext c = context();
    int handed = 0;
    c.ReplicateForMandala = [&handed](TKV_Path& path) {
        ++handed;
        EXPECT_TRUE(path.fillPath());
        return true;
    };
    const TLeatherApplyResult r = applyLeatherToShapes(d.list, d.selected(), newGUID(), c);
    EXPECT_EQ(handed, 1);
    EXPECT_TRUE(r.Changed);
    EXPECT_EQ(r.Region, nullptr);
    EXPECT_EQ(d.list.count(), 3);
}

// Unlike applying a leather, this makes a path for each loop in the selection. Five shapes are
// drawn: three lines forming one loop, a circle forming another, and an open line. The two new
// paths bring the count to seven.
TEST(LeatherSimulate, EachClosedLoopOnceWithoutLeather) {
    Doc d;
    d.line({0, 0}, {40, 0});
    d.line({40, 0}, {20, 30});
    d.line({20, 30}, {0, 0});
    d.ellipse({100, 100}, 10, 10);
    d.line({200, 0}, {210, 0});  // open: skipped
    const std::vector<TKV_Path*> made = makeRegionsOfSelectedLoops(d.list, d.selected(), context());
    // An assertion rather than an expectation, because made[0] and made[1] are read further down.
    ASSERT_EQ(made.size(), 2u);
    for (TKV_Path* p : made) {
        EXPECT_TRUE(p->fillPath());
        EXPECT_TRUE(p->FCatalogGUID.isEmpty());
    }
    EXPECT_EQ(d.list.count(), 7);
    // Every shape of the selection was deselected; the new paths are selected.
    for (TKV_Path* s : d.list) EXPECT_EQ(s->FSelected, s == made[0] || s == made[1]);
}

// The return value counts the shapes that were turned: 1 of the 2 passed in, since the bare one
// has no leather and keeps its angle. Turning on from 270 wraps to 0, not 360.
TEST(LeatherCommands, FourQuarterTurnsComeBackAndOddAnglesStepOn) {
    Doc d;
    TKV_Path* p = d.closedPath({0, 0});
    p->FCatalogGUID = newGUID();
    TKV_Path* bare = d.closedPath({20, 0});
    const std::vector<TKV_Path*> both{p, bare};
    for (float expected : {90.0f, 180.0f, 270.0f, 0.0f}) {
        EXPECT_EQ(rotateLeatherPictures(both), 1);
        EXPECT_EQ(p->FCatalogRotation, expected);
    }
    EXPECT_EQ(bare->FCatalogRotation, 0.0f);
    // A turn adds 90 to whatever angle is there and does not snap to a quarter first: 45 becomes
    // 135.
    p->FCatalogRotation = 45.0f;
    rotateLeatherPictures(both);
    EXPECT_EQ(p->FCatalogRotation, 135.0f);
}

// The step is in hundredths and is added, not multiplied: twice 5 gives 1 + 0.05 + 0.05 = 1.10,
// where multiplying would give 1.1025 and miss the tolerance.
TEST(LeatherCommands, ScaleStepsAddAndResetGoesBackToOne) {
    Doc d;
    TKV_Path* p = d.closedPath({0, 0});
    p->FCatalogGUID = newGUID();
    const std::vector<TKV_Path*> one{p};
    scaleLeatherPictures(one, 5);
    scaleLeatherPictures(one, 5);
    EXPECT_NEAR(p->FCatalogScale.X, 1.10f, 1e-6);
    EXPECT_NEAR(p->FCatalogScale.Y, 1.10f, 1e-6);
    scaleLeatherPictures(one, -1);
    EXPECT_NEAR(p->FCatalogScale.X, 1.09f, 1e-6);
    // The axes are made unequal to show that a step of 0 is the reset command and sets both back
    // to 1, not a step that changes nothing.
    p->FCatalogScale = {1.3f, 0.7f};
    EXPECT_EQ(scaleLeatherPictures(one, 0), 1);
    EXPECT_EQ(p->FCatalogScale, TPointF(1.0f, 1.0f));
}

// ---- Panel texts ----------------------------------------------------------------------------

TEST(LeatherPanelTexts, PriceOrAddress) {
    // A price of 0 means the address is shown in its place. With any of the other prices here the
    // address is ignored and the text is price, space, unit; the space stays even when the unit is
    // empty. The last case checks that a large price is written out without an exponent, though a
    // float holds 1e11 as 99999997952.
    struct Case {
        float price;
        const char* unit;
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {0.0f, "dm2", "https://shop.example/a", "https://shop.example/a"},
        {0.0f, "dm2", "", ""},
        {12.5f, "dm2", "x", "12.5 dm2"},
        {12.3f, "EUR", "x", "12.3 EUR"},  // the typed decimal, not the single's expansion
        {300.0f, "", "x", "300 "},
        {1e11f, "JPY", "x", "100000000000 JPY"},
    };
    for (const Case& c : cases) {
        auto l = leather("a", c.price);
        l->FUnitStr = QString::fromUtf8(c.unit);
        l->FURL = QString::fromUtf8(c.url);
        EXPECT_EQ(leatherPriceText(*l).toStdString(), c.expected) << c.price;
    }
}

// The memo is looked up from the leather to the brand to the shop, and the first one that is not
// empty wins. The test starts in the middle, empties the brand's memo to reach the shop's, then
// gives the leather its own to cover the top of the order.
TEST(LeatherPanelTexts, MemoFallsBackToBrandThenShop) {
    TKV_CatalogShop shop;
    shop.FURL = QStringLiteral("https://shop.example");
    shop.FMemo = QStringLiteral("shop memo");
    TKV_CatalogGroup brand;
    brand.FURL = QStringLiteral("https://brand.example");
    brand.FMemo = QStringLiteral("brand memo");
    auto l = leather("a");
    EXPECT_EQ(leatherDetails(shop, brand, *l).Memo, "brand memo");
    brand.FMemo.clear();
    const TLeatherDetails d = leatherDetails(shop, brand, *l);
    EXPECT_EQ(d.Memo, "shop memo");
    EXPECT_EQ(d.ShopURL, "https://shop.example");
    EXPECT_EQ(d.ShopHint, "shop memo");
    EXPECT_EQ(d.BrandURL, "https://brand.example");
    l->FMemo = QStringLiteral("own");
    EXPECT_EQ(leatherDetails(shop, brand, *l).Memo, "own");
}

// The panel's entry for taking a leather off. Its empty GUID is the value that clears a shape when
// applied, so it must not be given a real one.
TEST(LeatherPanelTexts, TheNoLeatherItem) {
    const auto item = makeNoLeatherItem();
    EXPECT_EQ(item->FName, "-");
    EXPECT_TRUE(item->FGUID.isEmpty());
    const QImage* picture = item->getCatalogImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(50, 50));
    EXPECT_EQ(picture->pixel(25, 5), 0xFF808080u);  // grey away from the diagonals
    // The plain grey has a value of 128, so a limit of 60 tells the cross from the background
    // without demanding pure black.
    EXPECT_LT(qGray(picture->pixel(25, 25)), 60);   // the crossing is black
}

// Both edges are rounded, not the origin and the size, and the marked pixel at (10, 20) must land
// at (0, 0) of the cut.
TEST(LeatherEditorValues, FramedAreaIsCutAtWholePixels) {
    QImage photo(300, 200, QImage::Format_ARGB32);
    photo.fill(Qt::white);
    photo.setPixel(10, 20, qRgb(255, 0, 0));
    const QImage cut = cropLeatherPicture(photo, QRectF(9.6, 19.6, 100.2, 50.7));
    EXPECT_EQ(cut.size(), QSize(100, 50));  // edges 9.6 .. 109.8 and 19.6 .. 70.3 round to 10 .. 110 and 20 .. 70
    EXPECT_EQ(cut.pixel(0, 0), qRgb(255, 0, 0));
    // A frame reaching past the photo is cut at its border: 250 to 300 and 150 to 200 leave 50 x
    // 50. A frame wholly outside, starting at x = 400, gives a null picture.
    EXPECT_EQ(cropLeatherPicture(photo, QRectF(250, 150, 400, 400)).size(), QSize(50, 50));
    EXPECT_TRUE(cropLeatherPicture(photo, QRectF(400, 0, 10, 10)).isNull());
}

TEST(LeatherEditorValues, TrimmedNameAndPictureHeldInMemory) {
    TKV_Catalog l;
    // Set to true first, so that the check below shows the editor's values clearing it when a new
    // picture is taken in.
    l.FImageCached = true;
    TLeatherEditorValues v;
    // A name of blanks is empty once trimmed and becomes "No name". The address and unit are
    // trimmed as well, while the memo keeps its spaces as typed.
    v.Name = QStringLiteral("   ");
    v.URL = QStringLiteral(" https://x.example ");
    v.Memo = QStringLiteral(" memo ");
    v.UnitStr = QStringLiteral(" dm2 ");
    v.Category = QStringLiteral("Leather");
    v.UnitPrice = 3.5;
    v.DPI = 600;
    v.Picture = catalogtest::picture(8, 6);
    applyLeatherEditorValues(l, v);
    EXPECT_EQ(l.FName, "No name");
    EXPECT_EQ(l.FURL, "https://x.example");
    EXPECT_EQ(l.FMemo, " memo ");
    EXPECT_EQ(l.FUnitStr, "dm2");
    EXPECT_EQ(l.FUnitPrice, 3.5f);
    EXPECT_EQ(l.FImageDPI, 600.0f);
    EXPECT_FALSE(l.FImageCached);
    ASSERT_NE(l.getCatalogImage(), nullptr);
    EXPECT_EQ(l.getCatalogImage()->size(), QSize(8, 6));
}

} // namespace

