// Stitching settings from and to the options, their limits, and counting and
// deleting the holes on shapes.
#include "stitching/uStitchHolesOnShapes.h"
#include "stitching/uStitchSettings.h"

#include "StitchTestSupport.h"
#include "settings/uOptions.h"

#include <gtest/gtest.h>

#include <cmath>

using stitchtest::Drawing;

TEST(StitchSettings, FormDefaults) {
    const TStitchSettings s = TStitchSettings::Default();
    EXPECT_EQ(s.PitchMode, TPitchMode::AutoPitch);
    // The fixed pitch has a value even though the mode is AutoPitch, because the two fields are
    // separate: changing the mode alone leaves the pitch as it was.
    EXPECT_FLOAT_EQ(s.FixedPitch, 1.0f);
    EXPECT_EQ(s.WantedHoleCount, 10.0);
    EXPECT_EQ(s.CornerMode, kCornerModeNone);  // without an options file the placements use the walk
    EXPECT_FLOAT_EQ(s.CornerAngleThreshold, 150.0f);
    EXPECT_FALSE(s.usesCornerPlacement());
}

// Copies the options into the settings twice and back once. Both objects are reused, so the second
// copy must overwrite what the first one left in s.
TEST(StitchSettings, OptionsInAndOut) {
    TKV_Options o;
    o.FIsFixedPitchDefault = true;
    // Above the valid range on purpose: 7 must come out as 2, the highest corner mode the copy
    // lets through.
    o.FAutoPrickMode = 7;
    o.FCornerAngleThreshold = 120.0f;
    o.FAutoPitchSteps = 80;
    o.FAutoPitchPrecision = 0.002f;
    o.FAutoPitchStopGap = 0.05f;
    o.FForceFitLastPrick = false;
    TStitchSettings s;
    applyOptionsToPrickingTab(s, o);
    EXPECT_EQ(s.PitchMode, TPitchMode::FixedPitch);
    EXPECT_EQ(s.CornerMode, 2);  // clamped
    EXPECT_FLOAT_EQ(s.CornerAngleThreshold, 120.0f);
    EXPECT_EQ(s.AutoPitchSteps, 80);
    EXPECT_FLOAT_EQ(s.AutoPitchPrecision, 0.002f);
    EXPECT_FLOAT_EQ(s.AutoPitchStopGap, 0.05f);
    EXPECT_FALSE(s.ForceFitLastPrick);

    o.FIsFixedPitchDefault = false;
    // Below the range, -3 must come out as 0 and not as -1, the value kCornerModeNone has when it
    // is written back below.
    o.FAutoPrickMode = -3;
    applyOptionsToPrickingTab(s, o);
    EXPECT_EQ(s.PitchMode, TPitchMode::AutoPitch);
    EXPECT_EQ(s.CornerMode, 0);

    // Set on s directly, because the copy back into the options does not clamp the mode:
    // kCornerModeNone has to arrive there as -1.
    s.CornerMode = kCornerModeNone;
    s.CornerAngleThreshold = 33.0f;
    takePrickingTabIntoOptions(s, o);
    EXPECT_EQ(o.FAutoPrickMode, -1);
    EXPECT_FLOAT_EQ(o.FCornerAngleThreshold, 33.0f);
}

TEST(StitchSettings, ThresholdBoxOnlyForSmartCorner) {
    EXPECT_TRUE(isCornerAngleEnabled(kCornerModeSmartCorner));
    EXPECT_FALSE(isCornerAngleEnabled(kCornerModeAllJunctions));
    EXPECT_FALSE(isCornerAngleEnabled(kCornerModeUniform));
    EXPECT_FALSE(isCornerAngleEnabled(kCornerModeNone));
}

TEST(StitchSettings, Validation) {
    struct Case {
        const char* name;
        // A plain function pointer is enough here because the lambdas in the table capture
        // nothing.
        void (*change)(TStitchSettings&);
        TStitchError error;
    };
    const Case cases[] = {
        {"defaults", [](TStitchSettings&) {}, TStitchError::None},
        {"zero pitch", [](TStitchSettings& s) { s.FixedPitch = 0.0f; }, TStitchError::InvalidSettings},
        {"infinite pitch", [](TStitchSettings& s) { s.FixedPitch = INFINITY; }, TStitchError::InvalidSettings},
        {"negative steps", [](TStitchSettings& s) { s.AutoPitchSteps = -1; }, TStitchError::InvalidSettings},
        {"steps beyond the limit", [](TStitchSettings& s) { s.AutoPitchSteps = kMaxPitchSearchSteps + 1; },
         TStitchError::InvalidSettings},
        {"steps at the limit", [](TStitchSettings& s) { s.AutoPitchSteps = kMaxPitchSearchSteps; }, TStitchError::None},
        {"precision not a number", [](TStitchSettings& s) { s.AutoPitchPrecision = NAN; }, TStitchError::InvalidSettings},
        {"a million holes wanted",
         [](TStitchSettings& s) {
             // The count limit applies in this mode only. The last case sets the same 1e6 without
             // changing the mode and must pass.
             s.PitchMode = TPitchMode::HoleCount;
             s.WantedHoleCount = 1e6;
         },
         TStitchError::TooManyHoles},
        {"a million holes but not in hole-count mode", [](TStitchSettings& s) { s.WantedHoleCount = 1e6; },
         TStitchError::None},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case, so an error can come only from the one change that case
        // makes.
        TStitchSettings s;
        c.change(s);
        EXPECT_EQ(validateStitchSettings(s), c.error) << c.name;
    }
    EXPECT_EQ(stitchErrorKey(TStitchError::EndlessLoop), QStringLiteral("endlessloop"));
    EXPECT_TRUE(stitchErrorKey(TStitchError::None).isEmpty());
}

TEST(HolesOnShapes, SharedEndPointCountsOnceAndTolerance) {
    Drawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    TKV_Path* b = d.line({10, 0}, {10, 10});
    // Lies on the end of a and the start of b, so both shapes match it, yet it may appear in the
    // result only once.
    TKV_Path* joint = d.hole({10, 0});
    // The tolerance lies between 0.04, which still counts as on the line, and 0.06 below, which
    // does not.
    TKV_Path* near = d.hole({5, 0.04f});
    d.hole({5, 0.06f});  // too far from the line
    TKV_Path* onB = d.hole({10, 5});
    d.hole({50, 50});
    const std::vector<TKV_Path*> found = countHolesOnSelectedPaths(d.doc, {a, b});
    // Comparing whole vectors checks the order too, here the order in which the holes were added.
    EXPECT_EQ(found, (std::vector<TKV_Path*>{joint, near, onB}));
    // The count also marks the shapes it was given, as a side effect that callers can read
    // afterwards.
    EXPECT_TRUE(a->FTemp_HasStichingHole);
    EXPECT_TRUE(b->FTemp_HasStichingHole);
}

TEST(HolesOnShapes, HiddenLayerHolesAreNeitherCountedNorDeleted) {
    Drawing d;
    // The last argument makes the layer invisible; the hole at (4, 0) lies exactly on the line, so
    // only its layer can exclude it.
    d.doc.addLayer(1, QStringLiteral("hidden"), false);
    TKV_Path* a = d.line({0, 0}, {10, 0});
    d.hole({2, 0});
    TKV_Path* hidden = d.hole({4, 0}, 1);
    EXPECT_EQ(countHolesOnSelectedPaths(d.doc, {a}).size(), 1u);
    EXPECT_EQ(deleteHolesOnSelectedPaths(d.doc, d.intersections, {a}), 1);
    EXPECT_NE(d.doc.indexOf(hidden), -1);
}

TEST(HolesOnShapes, OnlyShapesThatCarryAHoleAreMarked) {
    Drawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    TKV_Path* b = d.line({0, 5}, {10, 5});
    // Runs from (20, 0) to (0, 20), well away from the hole at (3, 5), so each of the two holes
    // belongs to one shape.
    TKV_Path* arc = d.arc({0, 0}, 20, 0, 90);
    d.hole({3, 5});
    d.hole({0, 20});  // the arc's end point
    const std::vector<TKV_Path*> found = countHolesOnSelectedPaths(d.doc, {a, b, arc});
    EXPECT_EQ(found.size(), 2u);
    EXPECT_FALSE(a->FTemp_HasStichingHole);
    EXPECT_TRUE(b->FTemp_HasStichingHole);
    EXPECT_TRUE(arc->FTemp_HasStichingHole);
}

// Deleting the holes of one line of a stitch that runs over two: the links
// into the gap are cut; a hole whose predecessor lost its successor is taken
// on again (the link repair).
TEST(HolesOnShapes, DeletingRepairsTheLinksAroundTheGap) {
    Drawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    // Not selected for the deletion, so h3 on it must survive.
    d.line({10, 0}, {20, 0});
    TKV_Path* h1 = d.hole({5, 1});  // off both lines
    TKV_Path* h2 = d.hole({8, 0});
    TKV_Path* h3 = d.hole({15, 0});
    TKV_Path* h4 = d.hole({18, 1});  // off both lines, names h1 as predecessor
    // The next links run h1, h2, h3, h4, but h4 points back to h1 instead of h3. That one-sided
    // link is what the repair picks up once h2 is gone.
    h1->FNextStitchID = h2->FID;
    h2->FPrevStitchID = h1->FID;
    h2->FNextStitchID = h3->FID;
    h3->FPrevStitchID = h2->FID;
    h3->FNextStitchID = h4->FID;
    h4->FPrevStitchID = h1->FID;
    EXPECT_EQ(deleteHolesOnSelectedPaths(d.doc, d.intersections, {a}), 1);
    EXPECT_EQ(d.doc.indexOf(h2), -1);
    // Cleared to -1, the value for no link, since the ID it held belongs to the deleted h2.
    EXPECT_EQ(h3->FPrevStitchID, -1);
    // h1 lost its successor; h4 names it as predecessor and becomes it.
    EXPECT_EQ(h1->FNextStitchID, h4->FID);
    // The repair leaves this link alone, so h1 and h3 now both name h4 as their next hole.
    EXPECT_EQ(h3->FNextStitchID, h4->FID);
}

TEST(HolesOnShapes, NothingSelectedOrNothingOnThemDeletesNothing) {
    Drawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    d.hole({5, 5});
    EXPECT_EQ(deleteHolesOnSelectedPaths(d.doc, d.intersections, {}), 0);
    // The hole is 5 mm from the line, so a shape is selected but there is nothing on it to delete.
    EXPECT_EQ(deleteHolesOnSelectedPaths(d.doc, d.intersections, {a}), 0);
    // The line and the hole are both still in the document.
    EXPECT_EQ(d.doc.count(), 2);
    EXPECT_EQ(collectAllStitchingHoles(d.doc).size(), 1u);
}
