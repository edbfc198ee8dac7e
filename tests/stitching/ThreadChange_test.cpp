// Changing the thread of stitches: which holes change, the thread the picker
// opens on, the live preview, Cancel and OK.
#include "stitching/uThreadChange.h"

#include "StitchTestSupport.h"
#include "settings/uOptions.h"
#include "stitching/UKorvel_threads.h"

#include <gtest/gtest.h>

using stitchtest::Drawing;

namespace {

// "Natural" of the catalog's MEISI_SF series.
const QString kNatural = QStringLiteral("MEISI_SF:MS101");
// The catalog's colour for kNatural. It has to agree with the MS101 row among the catalog's
// reference values, or the preview test fails.
constexpr TAlphaColor kNaturalColor = 0xFFE0D4B4u;

// Builds what the dialog would hand over. Cycle, leather and start phase are fixed, and the
// preview tests compare against exactly 900, 3 and 0.25, so the numbers must change together.
TThreadPickerChoice choice(const QString& code, float diameter) {
    TThreadPickerChoice c;
    c.SelectedCode = code;
    c.SelectedDiameter = diameter;
    c.SelectedCycleMm = 900.0f;
    c.SelectedLeatherMm = 3.0f;
    c.SelectedStartPhase = 0.25f;
    return c;
}

} // namespace

TEST(ThreadChange, SelectedHolesOrElseAllHoles) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {40, 0});
    std::vector<TKV_Path*> holes;
    for (int i = 0; i < 5; ++i) holes.push_back(d.hole({4.0f * i, 0}));
    // The line is part of the selection but is no hole, so it drops out; the chosen holes keep
    // their order.
    EXPECT_EQ(collectThreadChangeTargets(d.doc, {line, holes[1], holes[3]}),
              (std::vector<TKV_Path*>{holes[1], holes[3]}));
    // A selection without a single hole counts as no choice, and all five holes of the document
    // are taken in the order they were added.
    EXPECT_EQ(collectThreadChangeTargets(d.doc, {line}), holes);
    Drawing empty;
    EXPECT_TRUE(collectThreadChangeTargets(empty.doc, {}).empty());
}

TEST(ThreadChange, InitialThreadIsTheFirstHoleWithOneElseTheOptions) {
    Drawing d;
    TKV_Path* a = d.hole({0, 0});
    TKV_Path* b = d.hole({4, 0});
    TKV_Path* c = d.hole({8, 0});
    TKV_Options o;
    // An unusual value, so that the option can be recognised when it comes back as the cycle
    // length.
    o.FThreadCycleMm = 777.0f;
    TInitialThread t = initialThreadChoice({a, b, c}, o);
    EXPECT_EQ(t.Code, o.FLastThreadCode);
    EXPECT_FLOAT_EQ(t.Diameter, o.FThreadDiameterMm);
    // The expected value goes through the same catalog function instead of being 777 outright,
    // because the last thread may have a cycle of its own.
    EXPECT_FLOAT_EQ(t.CycleMm, getThreadCycleMm(o.FLastThreadCode, 777.0f));
    EXPECT_FLOAT_EQ(t.LeatherThicknessMm, o.FLeatherThicknessMm);

    // The first hole stays without a thread, so the search has to pass over it, stop at the second
    // and ignore the third.
    b->FThreadCode = QStringLiteral("X:1");
    b->FThreadDiameter = 0.6f;
    c->FThreadCode = QStringLiteral("Y:2");
    t = initialThreadChoice({a, b, c}, o);
    EXPECT_EQ(t.Code, QStringLiteral("X:1"));
    EXPECT_FLOAT_EQ(t.Diameter, 0.6f);
    EXPECT_FLOAT_EQ(t.CycleMm, 777.0f);  // unknown to the catalog: the option
}

TEST(ThreadChange, PreviewWritesAllTargetsAndSwitchesTheSimulationOn) {
    Drawing d;
    TKV_Path* a = d.hole({0, 0});
    TKV_Path* b = d.hole({4, 0});
    // One hole with a thread and one without: the preview must overwrite both alike.
    a->FThreadCode = QStringLiteral("X:1");
    TKV_Options o;
    applyThreadPreview({a, b}, choice(kNatural, 0.55f), o);
    for (TKV_Path* h : {a, b}) {
        EXPECT_EQ(h->FThreadCode, kNatural);
        EXPECT_FLOAT_EQ(h->FThreadDiameter, 0.55f);
        EXPECT_EQ(h->FThreadColor, kNaturalColor);
    }
    EXPECT_TRUE(o.FShowStitchPattern);
    EXPECT_FLOAT_EQ(o.FThreadCycleMm, 900.0f);
    EXPECT_FLOAT_EQ(o.FLeatherThicknessMm, 3.0f);
    EXPECT_FLOAT_EQ(o.FThreadStartPhase, 0.25f);
}

TEST(ThreadChange, PreviewWithoutColourWritesOnlyTheSimulatorValues) {
    Drawing d;
    TKV_Path* a = d.hole({0, 0});
    TKV_Options o;
    // An empty code means no colour is chosen yet. Holes and the pattern switch are left alone,
    // but cycle, leather and phase are still taken over.
    applyThreadPreview({a}, choice(QString(), 0.0f), o);
    EXPECT_TRUE(a->FThreadCode.isEmpty());
    EXPECT_FALSE(o.FShowStitchPattern);
    EXPECT_FLOAT_EQ(o.FThreadCycleMm, 900.0f);

    // A code the catalog does not know keeps the hole's own colour.
    a->FThreadColor = 0xFF010203u;
    applyThreadPreview({a}, choice(QStringLiteral("NOPE:1"), 0.3f), o);
    EXPECT_EQ(a->FThreadCode, QStringLiteral("NOPE:1"));
    EXPECT_EQ(a->FThreadColor, 0xFF010203u);
}

TEST(ThreadChange, CancelPutsEverythingBack) {
    Drawing d;
    TKV_Path* a = d.hole({0, 0});
    TKV_Path* b = d.hole({4, 0});
    a->FThreadCode = QStringLiteral("X:1");
    a->FThreadDiameter = 0.6f;
    a->FThreadColor = 0xFF112233u;
    TKV_Options o;
    const TKV_Options before = o;
    const std::vector<TKV_Path*> targets{a, b};
    // The backup has to be taken before the first preview, since each preview overwrites holes and
    // options in place.
    const TThreadChangeBackup backup = backupThreads(targets, o);
    applyThreadPreview(targets, choice(kNatural, 0.55f), o);
    // A second preview on top of the first: Cancel must lead back to the state before both, not to
    // the 0.55 mm step in between.
    applyThreadPreview(targets, choice(kNatural, 0.45f), o);
    // Gets the same list of holes that the backup was made from.
    restoreThreads(targets, backup, o);
    EXPECT_EQ(a->FThreadCode, QStringLiteral("X:1"));
    EXPECT_FLOAT_EQ(a->FThreadDiameter, 0.6f);
    EXPECT_EQ(a->FThreadColor, 0xFF112233u);
    // This hole had no thread before, so going back means empty code, diameter 0 and white, not
    // merely the previous thread of its neighbour.
    EXPECT_TRUE(b->FThreadCode.isEmpty());
    EXPECT_FLOAT_EQ(b->FThreadDiameter, 0.0f);
    EXPECT_EQ(b->FThreadColor, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(o.FThreadCycleMm, before.FThreadCycleMm);
    EXPECT_FLOAT_EQ(o.FLeatherThicknessMm, before.FLeatherThicknessMm);
    EXPECT_FLOAT_EQ(o.FThreadStartPhase, before.FThreadStartPhase);
    EXPECT_EQ(o.FShowStitchPattern, before.FShowStitchPattern);
}

TEST(ThreadChange, OkRemembersTheThread) {
    TKV_Options o;
    acceptThreadChoice(choice(kNatural, 0.0f), o);
    EXPECT_EQ(o.FLastThreadCode, kNatural);
    EXPECT_FLOAT_EQ(o.FThreadDiameterMm, 0.45f);  // a size of 0 keeps the diameter
    // Another series without a colour chosen names no thread: the last one stays.
    acceptThreadChoice(choice(QString(), 0.65f), o);
    EXPECT_EQ(o.FLastThreadCode, kNatural);
    // The 0.65 that came with the empty code is dropped together with it.
    EXPECT_FLOAT_EQ(o.FThreadDiameterMm, 0.45f);
}
