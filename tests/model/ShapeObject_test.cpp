// The shape object: defaults of a new shape, the deep copy and the small operations.
#include "model/UKorvel.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Builds the shape that these tests start from. The fixed arguments differ from zero, so the
// defaults test can tell an argument that was carried over from a field that was merely cleared.
std::unique_ptr<TKV_Path> newShape(int id = 7) {
    return std::make_unique<TKV_Path>(3, 0xFF112233u, 1.5f, TStrokeDash::DashDot, id);
}

TEST(ShapeObject, NewShapeHasTheDefaults) {
    const auto s = newShape();
    // The constructor's arguments.
    EXPECT_EQ(s->FPalletIndex, 3);
    EXPECT_EQ(s->FColor, 0xFF112233u);
    EXPECT_EQ(s->FThickness, 1.5f);
    EXPECT_EQ(s->FDash, TStrokeDash::DashDot);
    EXPECT_EQ(s->FID, 7);
    // Explicit defaults.
    EXPECT_EQ(s->FShapeType, "OTHER");
    EXPECT_TRUE(s->FData.isEmpty());
    EXPECT_EQ(s->FFontFamily, "Osaka");
    EXPECT_EQ(s->FFontSize, 10.0f);
    // A plain == on floats is enough in this test, because each value is stored as given and no
    // arithmetic has rounded it.
    EXPECT_EQ(s->FOpacity, 0.5f);
    EXPECT_EQ(s->FTextStretch, 1.0f);
    EXPECT_EQ(s->FTextRadius, 0.0f);
    EXPECT_EQ(s->FArrowLen, 1.0f);
    EXPECT_TRUE(s->FCatalogScale.identicalTo({1.0f, 1.0f}));
    EXPECT_EQ(s->FThreadColor, 0xFFFFFFFFu);
    // The two stitch links start at -1, while the group, layer and mandala ids below start at 0,
    // so one test for "untouched" does not fit both kinds.
    EXPECT_EQ(s->FPrevStitchID, -1);
    EXPECT_EQ(s->FNextStitchID, -1);
    EXPECT_TRUE(s->FTextFill);
    // Zero, false, empty or absent.
    EXPECT_FALSE(s->FSelected);
    EXPECT_EQ(s->FPrickingIron, nullptr);
    EXPECT_EQ(s->FTemp_OnPath, nullptr);
    EXPECT_TRUE(s->FCatalogGUID.isEmpty());
    // Construction fills this GUID, whereas the catalog GUID above stays empty.
    EXPECT_FALSE(s->FGUID.isEmpty());
    EXPECT_TRUE(s->FText.isEmpty());
    EXPECT_TRUE(s->FStitchType.isEmpty());
    EXPECT_EQ(s->FGroupID, 0);
    EXPECT_EQ(s->FLayerID, 0);
    EXPECT_EQ(s->FMandalaID, 0);
    EXPECT_EQ(s->FWidth, 0.0f);
    EXPECT_EQ(s->FSweepAngle, 0.0f);
    EXPECT_TRUE(s->FStartPt.identicalTo({0, 0}));
    // The boundary is worked out on demand: a new shape has none until getBoundary runs.
    EXPECT_FALSE(s->isBoundaryCalculated());
    EXPECT_TRUE(s->controlPointsCache().empty());
}

TEST(ShapeObject, EveryNewShapeHasItsOwnGUID) {
    std::set<TGUID> seen;
    // insert() returns false in second when the value is already in the set, so the first repeated
    // GUID fails here. The shape itself dies at the end of the statement; the set keeps the GUID.
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(seen.insert(newShape(i)->FGUID).second);
}

// A stitching hole with every copied field away from its default.
std::unique_ptr<TKV_Path> richShape(const std::shared_ptr<TPrickingIron>& iron) {
    // 42 differs from newShape's default id 7, so a copy that fell back to the default would be
    // noticed.
    auto s = newShape(42);
    s->FShapeType = ShapeTypes::StitchHole;
    // The outline is written point by point, because a builder such as drawLinePath would replace
    // the shape type set above.
    s->FData.moveTo({1, 2});
    s->FData.lineTo({3, 4});
    s->FSelected = true;
    s->FCenter = {5, 6};
    s->FRotation = 30;
    s->FWidth = 0.8f;
    s->FHeight = 2.2f;
    s->FStitchType = "D";
    s->FStitchInversed = true;
    s->FStartPt = {5, 6};
    s->FEndPt = {7, 8};
    s->FBezierCp1 = {1, 1};
    s->FBezierCp2 = {2, 2};
    s->FLine_param_a = 0.5f;
    s->FLine_param_b = 1.5f;
    s->FIsVerticalLine = true;
    s->FIsHorizontalLine = true;
    s->FClickedPoint = {9, 9};
    s->FSweepAngle = 45;
    s->FStartAngle = 10;
    // Adds a second owner beside the caller's pointer, which the use count in the copy test relies
    // on.
    s->FPrickingIron = iron;
    s->FText = "abc";
    s->FFontSize = 12;
    s->FFontFamily = "Arial";
    s->FName = "part";
    s->FGroupID = 4;
    s->FIsSymmetryTarget = true;
    s->FIsDimensionLine = true;
    s->FIsFreeAngle = true;
    s->FShowArrowSt = true;
    s->FShowArrowEd = true;
    s->FStitchIn = {1, 0};
    s->FStitchOut = {0, 1};
    s->FPrevStitchID = 41;
    s->FNextStitchID = 43;
    s->FMandalaID = 5;
    s->FMandalaSectionID = 2;
    s->FMandalaCenter = {3, 3};
    s->FNumMandalaSections = 8;
    s->FMandalaRotation = 45;
    s->FLayerID = 2;
    s->FShowBezierOffsetSupport = true;
    s->FOpacity = 0.8f;
    s->FTextStretch = 2;
    s->FTextRadius = 20;
    // The value is new on each run, so the copy test compares it with the source and not with a
    // literal.
    s->FCatalogGUID = newGUID();
    s->FThreadColor = 0xFF00FF00u;
    s->FThreadCode = "SERIES:01";
    s->FThreadDiameter = 0.6f;
    s->FCatalogRotation = 15;
    s->FAlwaysShowStitchSimulator = true;
    s->FCatalogScale = {2, 3};
    s->FTextFill = false;
    // Fields a copy does not take.
    s->FArrowLen = 3;
    s->FExportStrokeDashToSVG = true;
    s->FIsManuallyClicked = true;
    s->FClickedPathIndex = 6;
    s->FTemp_HasStichingHole = true;
    s->FTemp_vector = {1, 1};
    // The shape points at itself. That stays valid after the return, since moving the unique_ptr
    // does not move the object; a copy that took the pointer over would refer to its source.
    s->FTemp_OnPath = s.get();
    // Called for its effect on the cache, after the outline is complete; the returned box is
    // dropped.
    s->getBoundary(false);
    return s;
}

// A copy stands for the same shape: it keeps the id and the GUID and shares the iron, but has an
// outline of its own. A field newly added to the copy needs a value other than its default in
// richShape, or its check here proves nothing.
TEST(ShapeObject, CopyKeepsIdentityAndSharesTheIron) {
    auto iron = std::make_shared<TPrickingIron>();
    const auto src = richShape(iron);
    // Without a calculated boundary in the source, the check that the copy has none would pass for
    // the wrong reason.
    ASSERT_TRUE(src->isBoundaryCalculated());
    const auto copy = src->createCopy();

    EXPECT_EQ(copy->FID, 42);
    EXPECT_EQ(copy->FGUID, src->FGUID);
    EXPECT_EQ(copy->FPrickingIron.get(), iron.get());  // the very same iron object
    // The owners are the local pointer, the source and the copy. An iron that was cloned would
    // leave the count at 2.
    EXPECT_EQ(iron.use_count(), 3);
    EXPECT_FALSE(copy->isBoundaryCalculated());
    EXPECT_TRUE(copy->FData.identicalTo(src->FData));

    EXPECT_EQ(copy->FShapeType, "S_HOLE");
    EXPECT_TRUE(copy->FSelected);
    EXPECT_EQ(copy->FPalletIndex, 3);
    EXPECT_EQ(copy->FColor, 0xFF112233u);
    EXPECT_EQ(copy->FDash, TStrokeDash::DashDot);
    EXPECT_EQ(copy->FThickness, 1.5f);
    EXPECT_TRUE(copy->FCenter.identicalTo({5, 6}));
    EXPECT_EQ(copy->FRotation, 30.0f);
    EXPECT_EQ(copy->FWidth, 0.8f);
    EXPECT_EQ(copy->FHeight, 2.2f);
    EXPECT_EQ(copy->FStitchType, "D");
    EXPECT_TRUE(copy->FStitchInversed);
    EXPECT_TRUE(copy->FEndPt.identicalTo({7, 8}));
    EXPECT_TRUE(copy->FBezierCp1.identicalTo({1, 1}));
    EXPECT_TRUE(copy->FBezierCp2.identicalTo({2, 2}));
    EXPECT_EQ(copy->FLine_param_a, 0.5f);
    EXPECT_EQ(copy->FLine_param_b, 1.5f);
    EXPECT_TRUE(copy->FIsVerticalLine);
    EXPECT_TRUE(copy->FIsHorizontalLine);
    EXPECT_TRUE(copy->FClickedPoint.identicalTo({9, 9}));
    EXPECT_EQ(copy->FSweepAngle, 45.0f);
    EXPECT_EQ(copy->FStartAngle, 10.0f);
    EXPECT_EQ(copy->FText, "abc");
    EXPECT_EQ(copy->FFontSize, 12.0f);
    EXPECT_EQ(copy->FFontFamily, "Arial");
    EXPECT_EQ(copy->FName, "part");
    EXPECT_EQ(copy->FGroupID, 4);
    EXPECT_TRUE(copy->FIsSymmetryTarget);
    EXPECT_TRUE(copy->FIsDimensionLine);
    EXPECT_TRUE(copy->FIsFreeAngle);
    EXPECT_TRUE(copy->FShowArrowSt);
    EXPECT_TRUE(copy->FShowArrowEd);
    EXPECT_TRUE(copy->FStitchIn.identicalTo({1, 0}));
    EXPECT_TRUE(copy->FStitchOut.identicalTo({0, 1}));
    EXPECT_EQ(copy->FPrevStitchID, 41);
    EXPECT_EQ(copy->FNextStitchID, 43);
    EXPECT_EQ(copy->FMandalaID, 5);
    EXPECT_EQ(copy->FMandalaSectionID, 2);
    EXPECT_TRUE(copy->FMandalaCenter.identicalTo({3, 3}));
    EXPECT_EQ(copy->FNumMandalaSections, 8);
    EXPECT_EQ(copy->FMandalaRotation, 45.0f);
    EXPECT_EQ(copy->FLayerID, 2);
    EXPECT_TRUE(copy->FShowBezierOffsetSupport);
    EXPECT_EQ(copy->FOpacity, 0.8f);
    EXPECT_EQ(copy->FTextStretch, 2.0f);
    EXPECT_EQ(copy->FTextRadius, 20.0f);
    EXPECT_EQ(copy->FCatalogGUID, src->FCatalogGUID);
    EXPECT_EQ(copy->FThreadColor, 0xFF00FF00u);
    EXPECT_EQ(copy->FThreadCode, "SERIES:01");
    EXPECT_EQ(copy->FThreadDiameter, 0.6f);
    EXPECT_EQ(copy->FCatalogRotation, 15.0f);
    EXPECT_TRUE(copy->FAlwaysShowStitchSimulator);
    EXPECT_TRUE(copy->FCatalogScale.identicalTo({2, 3}));
    EXPECT_FALSE(copy->FTextFill);

    // Not copied: at their defaults.
    EXPECT_EQ(copy->FArrowLen, 1.0f);
    // richShape set these to true, 6 and so on, so a value that slipped into the copy would show
    // against the default.
    EXPECT_FALSE(copy->FExportStrokeDashToSVG);
    EXPECT_FALSE(copy->FIsManuallyClicked);
    EXPECT_EQ(copy->FClickedPathIndex, 0);
    EXPECT_FALSE(copy->FTemp_HasStichingHole);
    EXPECT_TRUE(copy->FTemp_vector.identicalTo({0, 0}));
    EXPECT_EQ(copy->FTemp_OnPath, nullptr);
}

TEST(ShapeObject, CopyOutlineIsIndependent) {
    auto iron = std::make_shared<TPrickingIron>();
    const auto src = richShape(iron);
    // Held by value: a reference would follow changes to the source, and the comparison would pass
    // whatever happened.
    const TPathData before = src->FData;
    const auto copy = src->createCopy();
    // translate changes the points that are there and lineTo adds one, so outlines sharing storage
    // would be caught either way.
    copy->FData.translate(10, 10);
    copy->FData.lineTo({100, 100});
    EXPECT_TRUE(src->FData.identicalTo(before));
    // Rebuilding the copy leaves the source alone too.
    copy->drawLinePath({0, 0}, {1, 1});
    EXPECT_TRUE(src->FData.identicalTo(before));
    // The builder has just made the copy a "LINE"; the source must keep its own type.
    EXPECT_EQ(src->FShapeType, "S_HOLE");
}

TEST(ShapeObject, IronOutlivesTheGroupThatHeldIt) {
    auto hole = newShape();
    {
        // The inner block ends the group's life before the checks run, which leaves the hole's
        // pointer to keep the iron alive.
        TPrickingIronGroup group(false);
        group.FPrickingIron->FPitch = 3.85f;
        // This assigns the pointer, not the iron's contents, so the pitch read later is the one
        // set through the group.
        hole->FPrickingIron = group.FPrickingIron;
    }
    ASSERT_NE(hole->FPrickingIron, nullptr);
    EXPECT_EQ(hole->FPrickingIron->FPitch, 3.85f);
}

TEST(ShapeObject, CopyPalletValuesTakesOnlyTheStyle) {
    auto target = newShape();
    // Gives the target a type, a width of 4 and an outline, so that there is something to lose if
    // more than the style is copied.
    target->drawEllipsePath({5, 5}, 4, 2);
    target->FOpacity = 0.9f;
    const TPathData outline = target->FData;
    TKV_Path src(11, 0xFFABCDEFu, 0.25f, TStrokeDash::Dot, 99);
    src.FOpacity = 0.1f;
    src.FShapeType = ShapeTypes::Line;

    target->copyPalletValuesFrom(src);
    EXPECT_EQ(target->FPalletIndex, 11);
    EXPECT_EQ(target->FColor, 0xFFABCDEFu);
    EXPECT_EQ(target->FThickness, 0.25f);
    EXPECT_EQ(target->FDash, TStrokeDash::Dot);
    // Opacity is not among the copied values: the target keeps 0.9 and does not take 0.1 from the
    // source.
    EXPECT_EQ(target->FOpacity, 0.9f);
    EXPECT_EQ(target->FShapeType, "ELLIPSE");
    EXPECT_EQ(target->FWidth, 4.0f);
    EXPECT_EQ(target->FID, 7);
    EXPECT_TRUE(target->FData.identicalTo(outline));
}

TEST(ShapeObject, SetRotationLeavesOutlineAndCache) {
    auto hole = newShape();
    hole->drawDotPath({1, 1}, 0.5f);  // stands in for a hole outline
    // Set after drawDotPath, because that builder writes its own type "DOT".
    hole->FShapeType = ShapeTypes::StitchHole;
    // Fills the cache before the rotation; otherwise the later check could not tell a kept box
    // from a new one.
    const TRectF box = hole->getBoundary(false);
    const TPathData outline = hole->FData;
    // Stores the angle and nothing else here: neither are the points turned nor is the cached box
    // dropped.
    hole->SetRotation(45);
    EXPECT_EQ(hole->FRotation, 45.0f);
    EXPECT_TRUE(hole->FData.identicalTo(outline));
    EXPECT_TRUE(hole->isBoundaryCalculated());
    EXPECT_EQ(hole->getBoundary(false), box);
}

TEST(ShapeObject, SmallOperations) {
    auto s = newShape();
    // Declared in the test's scope so that it outlives the plain pointer to it stored below.
    auto other = newShape();
    s->updateId(123);
    EXPECT_EQ(s->FID, 123);
    s->SetSelected(true);
    EXPECT_TRUE(s->FSelected);
    // The three temporaries are first moved off their defaults, so that clearing them has a
    // visible effect.
    s->FTemp_HasStichingHole = true;
    s->FTemp_vector = {0.5f, 0.5f};
    s->FTemp_OnPath = other.get();
    s->clearTempParams();
    EXPECT_FALSE(s->FTemp_HasStichingHole);
    EXPECT_TRUE(s->FTemp_vector.identicalTo({0, 0}));
    EXPECT_EQ(s->FTemp_OnPath, nullptr);
}

} // namespace
