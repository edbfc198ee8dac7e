// Lookups by thread id, the colour along multi-colour threads, and the labels.
#include "stitching/UKorvel_threads.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Passed wherever a lookup may fail. No colour expected of a known thread in these tests has this
// value, so getting it back means that the id was not resolved.
constexpr TAlphaColor kFallback = 0xFF123456;

// The key must name an existing series. The check is EXPECT because gtest's ASSERT macros return
// without a value and so compile only in void functions. The result is returned by value, so a
// test may alter its own series without touching the catalogue.
TThreadSeriesInfo seriesOf(const char* key) {
    const int index = findThreadSeriesIndex(QString::fromLatin1(key));
    EXPECT_GE(index, 0) << key;
    return getThreadSeries(index);
}

// ---- ids ----

TEST(ThreadIds, SplitAtTheFirstColon) {
    // Views own no text: after the split they refer to characters held elsewhere, so the ids are
    // kept in named locals that outlive the comparisons.
    QStringView key, code;
    const QString id = QStringLiteral("MEISI_SF:MS037:x");
    ASSERT_TRUE(splitThreadId(id, key, code));
    EXPECT_EQ(key, u"MEISI_SF");
    EXPECT_EQ(code, u"MS037:x");

    // An empty key still counts as a successful split. Only a missing colon makes the split fail;
    // rejecting the empty key is left to the lookup, as IdsThatNameNothing checks.
    const QString leading = QStringLiteral(":MS037");
    ASSERT_TRUE(splitThreadId(leading, key, code));
    EXPECT_TRUE(key.isEmpty());
    EXPECT_EQ(code, u"MS037");

    EXPECT_FALSE(splitThreadId(u"MEISI_SF", key, code));
}

TEST(ThreadIds, OnlyAsciiLettersAreFolded) {
    EXPECT_TRUE(sameThreadText(u"MEISI_SF", u"meisi_sf"));
    EXPECT_TRUE(sameThreadText(u"ja", u"JA"));
    EXPECT_FALSE(sameThreadText(u"MEISI_SF", u"MEISI_SF "));
    EXPECT_FALSE(sameThreadText(u"\u00C9", u"\u00E9"));       // É and é stay apart
    EXPECT_FALSE(sameThreadText(u"MEISI_SF", u"ME\u0130SI_SF")); // dotted capital I is no "I"
    // '@' and '`' sit just before 'A' and 'a', '[' and '{' just after 'Z' and 'z'. Both pairs
    // differ by 0x20, exactly as upper and lower case letters do, so folding that bit without a
    // range check would wrongly make them equal.
    EXPECT_FALSE(sameThreadText(u"@", u"`"));                   // neighbours of the letter ranges
    EXPECT_FALSE(sameThreadText(u"[", u"{"));
}

TEST(ThreadIds, FindColourIgnoresAsciiCaseOfKeyAndCode) {
    TThreadColorInfo upper, lower;
    ASSERT_TRUE(findThreadColor("MEISI_SF:MS037", upper));
    ASSERT_TRUE(findThreadColor("meisi_sf:ms037", lower));
    // The record carries the catalogue's spelling of the code, not the spelling used in the id.
    EXPECT_EQ(lower.Code, "MS037");
    EXPECT_EQ(lower.Color, upper.Color);
    EXPECT_EQ(lower.Cycle, upper.Cycle);
    EXPECT_TRUE(findThreadColor("vinimo:white", lower));
    EXPECT_EQ(lower.Code, "White");
    // This pins the series' position in the catalogue as well as the case folding. Inserting or
    // moving a series ahead of it changes the number expected here.
    EXPECT_EQ(findThreadSeriesIndex("Vinimo_Pm"), 9);
}

TEST(ThreadIds, IdsThatNameNothing) {
    // The ways to miss: no colon, an empty key, an empty code, nothing at all, a code that runs on
    // past a second colon ("MS037:x"), an unknown code or series, and stray spaces, which are not
    // trimmed.
    const char* ids[] = {"MEISI_SF", ":MS037", "MEISI_SF:", "", ":", "MEISI_SF:MS037:x", "MEISI_SF:MS999",
                         "NOPE:MS037", " MEISI_SF:MS037", "MEISI_SF:MS037 "};
    for (const char* id : ids) {
        TThreadColorInfo color;
        // Filled with leftovers first, so a lookup that fails without clearing its output is
        // caught by the checks on Code and Color below.
        color.Code = "stale";
        color.Color = 0xFFFFFFFF;
        EXPECT_FALSE(findThreadColor(id, color)) << id;
        EXPECT_TRUE(color.Code.isEmpty()) << id;
        EXPECT_EQ(color.Color, 0u) << id;
        EXPECT_EQ(calcThreadColorAt(id, kFallback, 10, 100), kFallback) << id;
        // With no thread to ask, the cycle length passed in comes back unchanged.
        EXPECT_EQ(getThreadCycleMm(id, 123), 123.0f) << id;
    }
    EXPECT_EQ(findThreadSeriesIndex(""), -1);
    // The beginning of a key is not enough; the whole key has to match.
    EXPECT_EQ(findThreadSeriesIndex("MEISI"), -1);
}

// ---- structure ----

TEST(ThreadStructure, UnknownCodeInAKnownSeriesStillGivesTheSeries) {
    // The starting values differ from the expected ones, so the test passes only if the call
    // really writes both outputs. Structure belongs to the series and its sizes, so an unknown
    // colour code does not stop this lookup although findThreadColor rejects the same id.
    TThreadTwist twist = twS;
    int strands = -1;
    EXPECT_TRUE(getThreadStructure("MEISI_NM:NOSUCH", 0, twist, strands));
    EXPECT_EQ(twist, twBraid);
    EXPECT_EQ(strands, 16);
    TThreadColorInfo color;
    EXPECT_FALSE(findThreadColor("MEISI_NM:NOSUCH", color));
}

TEST(ThreadStructure, UnknownSeriesOrNoColon) {
    for (const char* id : {"NOPE:1", "MEISI_SF", ":MS001", ""}) {
        // Again values that must be overwritten: a failed call resets the outputs to twZ and 0
        // rather than leaving them alone.
        TThreadTwist twist = twBraid;
        int strands = 7;
        EXPECT_FALSE(getThreadStructure(id, 0.5f, twist, strands)) << id;
        EXPECT_EQ(twist, twZ) << id;
        EXPECT_EQ(strands, 0) << id;
    }
}

TEST(ThreadStructure, SizeWithinToleranceOverridesTheTwist) {
    struct Case {
        const char* id;
        float diameter;
        TThreadTwist twist;
        int strands;
    };
    // The sizes of VINIMO_PM are 0.50, 0.70 and 1.00 mm. 1.0009 is 0.0009 away from the last and
    // takes its braid; 1.002 is 0.002 away, matches no size and falls back to the S-twist of the
    // series. A size that matches but inherits, such as 0.50, gives the series' twist too.
    const Case cases[] = {
        {"VINIMO_PM:4", 0, twS, 0},         // no diameter: the series
        {"VINIMO_PM:4", 0.5f, twS, 0},      // inherits
        {"VINIMO_PM:4", 0.7f, twBraid, 0},  // braided size
        {"VINIMO_PM:4", 1.0009f, twBraid, 0},
        {"VINIMO_PM:4", 1.002f, twS, 0},    // no size that close
        {"meisi_xg:msb001", 0.45f, twBraid, 9},
        {"JK_RITZA25:JK1", 0.8f, twBraid, 16},
    };
    for (const Case& c : cases) {
        // Left without values on purpose of the check: on success the call has to set both.
        TThreadTwist twist;
        int strands;
        EXPECT_TRUE(getThreadStructure(c.id, c.diameter, twist, strands)) << c.id;
        EXPECT_EQ(twist, c.twist) << c.id << " " << c.diameter;
        EXPECT_EQ(strands, c.strands) << c.id << " " << c.diameter;
    }
}

// ---- cycle length and colour along the thread ----

TEST(ThreadCycle, SpansFixTheCycleWhateverIsPassed) {
    // The spans of this colour add up to 1380 mm, and that sum wins over the argument, even over
    // 0.
    EXPECT_FLOAT_EQ(getThreadCycleMm("MEISI_SF:MS037", 500), 1380);
    EXPECT_FLOAT_EQ(getThreadCycleMm("MEISI_SF:MS037", 0), 1380);
    EXPECT_FLOAT_EQ(getThreadCycleMm("MEISI_SF:MS071", 500), 1385);
    EXPECT_FLOAT_EQ(getThreadCycleMm("MEISI_LN:MS037", 640), 640);  // multi-colour without spans
    EXPECT_FLOAT_EQ(getThreadCycleMm("MEISI_SF:MS001", 640), 640);  // solid
}

// Two spans for two colours give 10 + 30 = 40. A third span breaks the pairing, and the total
// becomes 0, which stands for "no usable spans"; an empty record gives the same.
TEST(ThreadCycle, SpansTotalNeedsOneSpanPerCycleColour) {
    TThreadColorInfo c = makeThreadColorWithSpans("X", "", 0xFF000000, tkSequence, {0xFF000000, 0xFFFFFFFF},
                                                  {10, 30}, 0);
    EXPECT_FLOAT_EQ(calcThreadSpansTotal(c), 40);
    c.Spans.push_back(5);
    EXPECT_EQ(calcThreadSpansTotal(c), 0.0f);
    EXPECT_EQ(calcThreadSpansTotal(TThreadColorInfo{}), 0.0f);
}

TEST(ThreadColourAt, SolidThreadsKeepTheirColour) {
    TThreadColorInfo black;
    ASSERT_TRUE(findThreadColor("MEISI_SF:MS001", black));
    // The position plays no part for a solid colour, so even NaN is harmless here. For
    // multi-colour threads a NaN position leads to the overall colour instead.
    for (float pos : {0.0f, 1.0f, -5.0f, 1e6f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(calcThreadColorAt("MEISI_SF:MS001", kFallback, pos, 100), black.Color) << pos;
}

// MEISI_SF:MS037 has span set A (220, 160, ...; 1380 mm) and a 20 mm blend.
// p = 110 + position; the first blend zone is 210 .. 230.
TEST(ThreadColourAt, SpanWalkOfMultiColourMS037) {
    const QString id = QStringLiteral("MEISI_SF:MS037");
    struct Case {
        float pos;
        TAlphaColor expected;
        const char* why;
    };
    // Position 0 lies in the middle of the first span, hence the offset 110 = 220 / 2. The blend
    // is centred on the change at p = 220, so it starts 10 mm before it and t = (p - 210) / 20; p
    // = 215 gives 0.25. Positions outside one cycle are first brought back into it, negative ones
    // included.
    const Case cases[] = {
        {0, 0xFF9B272B, "middle of the first span"},
        {90, 0xFF9B272B, "p = 200, still the first colour"},
        {99.9f, 0xFF9B272B, "just before the blend zone"},
        // t = 0.25 from 9B272B to DABA1F: 155+15.75, 39+36.75, 43-3 -> AB 4C 28.
        {105, 0xFFAB4C28, "p = 215, a quarter into the blend"},
        {120, 0xFFDABA1F, "p = 230, the blend is over"},
        {200, 0xFFDABA1F, "second span"},
        // p = 1385 - 1380 = 5: blend from the last colour (DABA1F) back to the first
        // at t = (5 + 10) / 20 = 0.75: 218-47.25, 186-110.25, 31+9 -> AB 4C 28.
        {1275, 0xFFAB4C28, "wrap-around blend"},
        {1380, 0xFF9B272B, "one cycle on"},
        {-1380, 0xFF9B272B, "one cycle back"},
        {2760 + 105, 0xFFAB4C28, "two cycles on, in the blend"},
        {-1380 + 105, 0xFFAB4C28, "one cycle back, in the blend"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calcThreadColorAt(id, kFallback, c.pos, 500), c.expected) << c.why;
        // The spans supply the cycle length, so passing 0 must not switch to the overall colour as
        // it does for a thread without spans.
        EXPECT_EQ(calcThreadColorAt(id, kFallback, c.pos, 0), c.expected) << c.why << " (cycle 0 passed)";
    }
}

TEST(ThreadColourAt, GradientWithSpansWalksLikeASequence) {
    // MEISI_SF:MS066, span set B: p = 65 + position; first blend zone 120 .. 140.
    const QString id = QStringLiteral("MEISI_SF:MS066");
    // p = 65 is the middle of a first span of 130 mm, well before the blend.
    EXPECT_EQ(calcThreadColorAt(id, kFallback, 0, 100), 0xFF3F2220u);
    // t = 0.25 from 3F2220 to 9F908F: 63+24, 34+27.5, 32+27.75 -> 57 3E 3C (61.5 ties to 62).
    EXPECT_EQ(calcThreadColorAt(id, kFallback, 60, 100), 0xFF573E3Cu);
    // p = 165 is past 140, so the second colour shows unmixed. A triangle wave would still be
    // mixing between its colours over most of the cycle.
    EXPECT_EQ(calcThreadColorAt(id, kFallback, 100, 100), 0xFF9F908Fu);
}

TEST(ThreadColourAt, IsPeriodicWithTheCycleLength) {
    const char* ids[] = {"MEISI_SF:MS037", "MEISI_SF:MS066", "MEISI_SF:MS075", "LIUHUA_WL:37", "MEISI_XT:ML0081",
                         "LIUHUA_PE:48"};
    for (const char* id : ids) {
        // Threads with spans answer with their own length, the others with the 640 passed in, so
        // the shifts below are whole cycles for either sort.
        const float cycle = getThreadCycleMm(id, 640);
        // 12.5 is exact in binary, so the running position picks up no rounding error, which
        // matters because the colours are compared for equality.
        for (float pos = 0; pos < cycle; pos += 12.5f) {
            const TAlphaColor here = calcThreadColorAt(id, kFallback, pos, 640);
            EXPECT_EQ(calcThreadColorAt(id, kFallback, pos + cycle, 640), here) << id << " at " << pos;
            // Three cycles back makes the position negative, so this also covers wrapping from
            // below zero.
            EXPECT_EQ(calcThreadColorAt(id, kFallback, pos - 3 * cycle, 640), here) << id << " at " << pos;
        }
    }
}

TEST(ThreadColourAt, SequenceWithoutSpansChangesEveryCycleOverN) {
    // MEISI_LN:MS037: 8 cycle colours, no spans; 800 mm gives 100 mm per colour.
    const QString id = QStringLiteral("MEISI_LN:MS037");
    TThreadColorInfo c;
    ASSERT_TRUE(findThreadColor(id, c));
    // ASSERT, since the checks below index up to Cycle[7] and must not run on a shorter list.
    ASSERT_EQ(c.Cycle.size(), 8u);
    // Without spans, position 0 is the start of the first colour, not its middle. The index is the
    // wrapped position divided by 100, rounded down: 99.9 gives 0, 100 gives 1, 750 gives 7.
    EXPECT_EQ(calcThreadColorAt(id, kFallback, 0, 800), c.Cycle[0]);
    EXPECT_EQ(calcThreadColorAt(id, kFallback, 99.9f, 800), c.Cycle[0]);
    EXPECT_EQ(calcThreadColorAt(id, kFallback, 100, 800), c.Cycle[1]);
    EXPECT_EQ(calcThreadColorAt(id, kFallback, 750, 800), c.Cycle[7]);
    // -1 wraps to 799, which lies in the last band, 700 to 800.
    EXPECT_EQ(calcThreadColorAt(id, kFallback, -1, 800), c.Cycle[7]);
    EXPECT_EQ(calcThreadColorAt(id, kFallback, 800, 800), c.Cycle[0]);
    // A position a hair below zero is the very end of the previous cycle.
    EXPECT_EQ(calcThreadColorAt(id, kFallback, -1e-30f, 800), c.Cycle[7]);
}

// The id is known, so kFallback must not appear. A cycle that is zero, negative or not finite, or
// a position that is not finite, leaves no place along the thread to compute, and the record's
// overall colour is used.
TEST(ThreadColourAt, WithoutACycleLengthTheOverallColourShows) {
    const QString id = QStringLiteral("MEISI_LN:MS037");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(calcThreadColorAt(id, kFallback, 50, 0), 0xFF4A7E67u);
    EXPECT_EQ(calcThreadColorAt(id, kFallback, 50, -10), 0xFF4A7E67u);
    EXPECT_EQ(calcThreadColorAt(id, kFallback, 50, nan), 0xFF4A7E67u);
    EXPECT_EQ(calcThreadColorAt(id, kFallback, 50, inf), 0xFF4A7E67u);
    EXPECT_EQ(calcThreadColorAt(id, kFallback, nan, 800), 0xFF4A7E67u);
    EXPECT_EQ(calcThreadColorAt(id, kFallback, inf, 800), 0xFF4A7E67u);
    // Spans do not help against a NaN position: the cycle is known, but the place in it is not.
    EXPECT_EQ(calcThreadColorAt("MEISI_SF:MS037", kFallback, nan, 800), 0xFFDABA1Fu);
}

TEST(ThreadColourAt, GradientWithoutSpansIsATriangleWave) {
    // No built-in colour takes this path, so a record of our own: black to grey 200.
    const TThreadColorInfo c = makeThreadColor("G", "", 0xFF646464, tkGradient, {0xFF000000, 0xFFC8C8C8}, 0);
    // The colours are run through forwards in the first half of the cycle and backwards in the
    // second. At 25 of 100 the way up is half done, giving grey 100 = 0x64; at 75 the way down is
    // half done, giving the same grey.
    EXPECT_EQ(calcThreadColorAt(c, 0, 100), 0xFF000000u);
    EXPECT_EQ(calcThreadColorAt(c, 25, 100), 0xFF646464u);  // halfway up
    EXPECT_EQ(calcThreadColorAt(c, 50, 100), 0xFFC8C8C8u);  // the top: the last colour
    EXPECT_EQ(calcThreadColorAt(c, 75, 100), 0xFF646464u);  // halfway back down
    EXPECT_EQ(calcThreadColorAt(c, 100, 100), 0xFF000000u);

    // Three colours: the middle one is reached at a quarter cycle.
    const TThreadColorInfo three =
        makeThreadColor("G3", "", 0xFF000000, tkGradient, {0xFF000000, 0xFF0000FF, 0xFFFF0000}, 0);
    EXPECT_EQ(calcThreadColorAt(three, 25, 100), 0xFF0000FFu);
    // 37.5 is three quarters of the way up, and over two steps that is 1.5: halfway from the
    // second colour to the third.
    EXPECT_EQ(calcThreadColorAt(three, 37.5f, 100), 0xFF800080u); // t = 0.5: 127.5 -> 128 (even)
}

TEST(ThreadColourAt, SpansWithoutBlendGiveHardChanges) {
    // Position 0 is again the middle of the first span, 5 of 10 mm. The 999 passed below differs
    // from the spans' total of 40, so using it by mistake would move the wrap.
    const TThreadColorInfo c =
        makeThreadColorWithSpans("H", "", 0xFF808080, tkSequence, {0xFF0000FF, 0xFFFF0000}, {10, 30}, 0);
    // p = 5 + position; the change lies at p = 10 and the wrap at p = 40.
    EXPECT_EQ(calcThreadColorAt(c, 0, 999), 0xFF0000FFu);
    EXPECT_EQ(calcThreadColorAt(c, 4.9f, 999), 0xFF0000FFu);
    // p is exactly 10, and a boundary belongs to the colour that begins there. The same holds at
    // 35, where p = 40 wraps to 0.
    EXPECT_EQ(calcThreadColorAt(c, 5, 999), 0xFFFF0000u);
    EXPECT_EQ(calcThreadColorAt(c, 34.9f, 999), 0xFFFF0000u);
    EXPECT_EQ(calcThreadColorAt(c, 35, 999), 0xFF0000FFu);
}

TEST(ThreadColourAt, SpansOfTheWrongLengthAreIgnored) {
    // Three spans for two colours: the sequence rule with the passed cycle applies.
    const TThreadColorInfo c =
        makeThreadColorWithSpans("W", "", 0xFF808080, tkSequence, {0xFF0000FF, 0xFFFF0000}, {10, 30, 5}, 20);
    // 100 mm over two colours gives 50 mm each, so 10 falls in the first and 60 in the second.
    EXPECT_EQ(calcThreadColorAt(c, 10, 100), 0xFF0000FFu);
    EXPECT_EQ(calcThreadColorAt(c, 60, 100), 0xFFFF0000u);
    // The rejected spans do not provide a cycle length either, so with 0 passed the overall colour
    // is left.
    EXPECT_EQ(calcThreadColorAt(c, 60, 0), 0xFF808080u);
}

TEST(ThreadBlend, RoundsTiesToEvenAndIsAlwaysOpaque) {
    // Channels 0->1, 1->2, 2->3 at t = 0.5: 0.5, 1.5, 2.5 round to 0, 2, 2.
    EXPECT_EQ(blendThreadColors(0xFF000102, 0xFF010203, 0.5f), 0xFF000202u);
    // The alpha of the inputs, 00 and 80, is dropped and the result gets FF. Equal channels must
    // also stay exactly equal at any t.
    EXPECT_EQ(blendThreadColors(0x00112233, 0x80112233, 0.3f), 0xFF112233u);
    EXPECT_EQ(blendThreadColors(0xFF000000, 0xFFFFFFFF, 0), 0xFF000000u);
    EXPECT_EQ(blendThreadColors(0xFF000000, 0xFFFFFFFF, 1), 0xFFFFFFFFu);
    // Outside 0 .. 1 the ends hold rather than wrapping a channel.
    EXPECT_EQ(blendThreadColors(0xFF000000, 0xFFFFFFFF, 2), 0xFFFFFFFFu);
    EXPECT_EQ(blendThreadColors(0xFF000000, 0xFFFFFFFF, -1), 0xFF000000u);
    // NaN fails every ordered comparison, so a plain clamp to 0 .. 1 need not catch it. The
    // expected result is the first colour, as for t = 0.
    EXPECT_EQ(blendThreadColors(0xFF102030, 0xFFFFFFFF, std::numeric_limits<float>::quiet_NaN()), 0xFF102030u);
}

// ---- labels ----

TEST(ThreadLabels, BrandAndSeries) {
    const TThreadSeriesInfo wl = seriesOf("LIUHUA_WL");
    EXPECT_EQ(getThreadBrandLabel(wl, "ja"), QStringLiteral("六花 (Liuhua)"));
    // The language code is matched without regard to ASCII case.
    EXPECT_EQ(getThreadBrandLabel(wl, "JA"), QStringLiteral("六花 (Liuhua)"));
    EXPECT_EQ(getThreadBrandLabel(wl, "en"), "Liuhua");
    // Languages other than Japanese get the Latin name, even where the brand's own name is written
    // in Chinese characters.
    EXPECT_EQ(getThreadBrandLabel(wl, "zh-cn"), "Liuhua");

    const TThreadSeriesInfo sf = seriesOf("MEISI_SF");
    EXPECT_EQ(getThreadBrandLabel(sf, "ja"), "MeiSi");
    EXPECT_EQ(getThreadSeriesLabel(sf, "en"), "MeiSi Super Fine Waxed Linen Thread");
    EXPECT_EQ(getThreadSeriesLabel(sf, "ja"), QStringLiteral("MeiSi Super Fine (麻糸)"));

    const TThreadSeriesInfo vinimo = seriesOf("VINIMO");
    EXPECT_EQ(getThreadSeriesLabel(vinimo, "en"), "Vinimo");
    EXPECT_EQ(getThreadSeriesLabel(vinimo, "ja"), QStringLiteral("ビニモ (Vinimo)"));
    EXPECT_EQ(getThreadSeriesLabel(seriesOf("VINIMO_PM"), "ja"), QStringLiteral("ビニモ (Vinimo) プレミアム"));
}

TEST(ThreadLabels, SitesAndTwists) {
    // The element is copied because the series returned by seriesOf is a temporary that is gone
    // after this statement; a reference into it would dangle.
    const TThreadSiteInfo site = seriesOf("VINIMO").Sites[0];
    EXPECT_EQ(getThreadSiteLabel(site, "en"), "Nagai Yoriito (maker)");
    EXPECT_EQ(getThreadSiteLabel(site, "ja"), QStringLiteral("永井撚糸（メーカー）"));
    // With no Japanese text to show, the plain name is used instead of an empty label.
    EXPECT_EQ(getThreadSiteLabel(TThreadSiteInfo{"Shop", "", ""}, "ja"), "Shop");

    EXPECT_EQ(getThreadTwistName(twZ, "en"), "Z-twist");
    // Languages without their own names fall back to the English ones.
    EXPECT_EQ(getThreadTwistName(twS, "de"), "S-twist");
    EXPECT_EQ(getThreadTwistName(twBraid, "fr"), "Braided");
    EXPECT_EQ(getThreadTwistName(twZ, "ja"), QStringLiteral("左撚り／Z撚り"));
    EXPECT_EQ(getThreadTwistName(twS, "ja"), QStringLiteral("右撚り／S撚り"));
    EXPECT_EQ(getThreadTwistName(twBraid, "ja"), QStringLiteral("編み込み"));
}

TEST(ThreadLabels, SizeText) {
    // Diameters are written with two decimals. A named size puts them in brackets after the name;
    // without a name the diameter stands alone.
    EXPECT_EQ(formatThreadSize(makeThreadSize("M30", 0.35f, tiInherit, 0, "")), "M30 (0.35 mm)");
    EXPECT_EQ(formatThreadSize(makeThreadSize("", 0.3f, tiInherit, 0, "")), "0.30 mm");
    EXPECT_EQ(formatThreadSize(makeThreadSize("#00", 1.1f, tiInherit, 0, "")), "#00 (1.10 mm)");
}

TEST(ThreadLabels, SizeTextWithTheDecimalCommaLocaleStillUsesAPoint) {
    // A named local, so that it lives until the end of the test and covers the formatting below.
    CommaLocale comma;
    // Where no such locale is available the test is skipped, so that it does not count as passed
    // without having tested anything.
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(formatThreadSize(makeThreadSize("M30", 0.35f, tiInherit, 0, "")), "M30 (0.35 mm)");
}

TEST(ThreadLabels, TwistNamesOnlyWhereTheSizesDiffer) {
    const TThreadSeriesInfo pm = seriesOf("VINIMO_PM");
    // This series has one S-twisted and two braided sizes, so the diameter alone does not tell the
    // construction and the twist is added to each label.
    EXPECT_EQ(getThreadSizeLabel(pm, 0, "en"), "0.50 mm (S-twist)");
    EXPECT_EQ(getThreadSizeLabel(pm, 1, "en"), "0.70 mm (Braided)");
    EXPECT_EQ(getThreadSizeLabel(pm, 2, "en"), "1.00 mm (Braided)");
    // The Japanese label uses full-width brackets with no space before them.
    EXPECT_EQ(getThreadSizeLabel(pm, 0, "ja"), QStringLiteral("0.50 mm（右撚り／S撚り）"));
    EXPECT_EQ(getThreadSizeLabel(pm, 1, "ja"), QStringLiteral("0.70 mm（編み込み）"));
    // An index past the end or below zero gives an empty label rather than an access outside
    // Sizes.
    EXPECT_EQ(getThreadSizeLabel(pm, 3, "en"), "");
    EXPECT_EQ(getThreadSizeLabel(pm, -1, "en"), "");

    EXPECT_EQ(getThreadSizeLabel(seriesOf("MEISI_SF"), 1, "en"), "M40 (0.45 mm)");
    for (int i = 0; i < getThreadSeriesCount(); ++i) {
        const TThreadSeriesInfo s = getThreadSeries(i);
        // The one series exempt from the plain-label check. A further series whose sizes differ in
        // twist has to be exempted here as well.
        if (s.Key == "VINIMO_PM") continue;
        for (size_t k = 0; k < s.Sizes.size(); ++k)
            EXPECT_EQ(getThreadSizeLabel(s, int(k), "ja"), formatThreadSize(s.Sizes[k])) << s.Key.toStdString();
    }
}

TEST(ThreadLabels, SizeTwistFollowsTheOverride) {
    const TThreadSeriesInfo pm = seriesOf("VINIMO_PM");
    EXPECT_EQ(getThreadSizeTwist(pm, 0), twS);
    EXPECT_EQ(getThreadSizeTwist(pm, 1), twBraid);
    // An index without a size falls back to the twist of the series.
    EXPECT_EQ(getThreadSizeTwist(pm, 7), twS);
    TThreadSeriesInfo custom = pm;
    // Explicit overrides on a series that is itself S-twisted: the twZ expected for the first size
    // can only come from the size.
    custom.Sizes = {makeThreadSize("", 1, tiZ, 0, ""), makeThreadSize("", 2, tiS, 0, "")};
    EXPECT_EQ(getThreadSizeTwist(custom, 0), twZ);
    EXPECT_EQ(getThreadSizeTwist(custom, 1), twS);
}

TEST(ThreadLabels, SizeLabelByDiameter) {
    struct Case {
        const char* key;
        const char* lang;
        float diameter;
        const char* expected;
    };
    // Matching needs a known series and a diameter within the tolerance. 0.4505 is 0.0005 from
    // 0.45 and gets the size's full label; 0.452 is too far, so the number is merely formatted,
    // and rounding makes it read "0.45 mm" without the M40.
    const Case cases[] = {
        {"MEISI_SF", "en", 0.452f, "0.45 mm"},        // 0.002 away: no size
        {"MEISI_SF", "en", 0.4505f, "M40 (0.45 mm)"},
        {"meisi_sf", "en", 0.45f, "M40 (0.45 mm)"},
        {"", "en", 0.45f, "0.45 mm"},
        {"NOPE", "en", 0.5f, "0.50 mm"},
        {"VINIMO_PM", "en", 0.7f, "0.70 mm (Braided)"},
        {"LIUHUA_WL", "en", 0.6f, "0.60 mm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getThreadSizeLabelByDiameter(c.key, c.lang, c.diameter), QString::fromUtf8(c.expected))
            << c.key << " " << c.diameter;
    EXPECT_EQ(getThreadSizeLabelByDiameter("VINIMO_PM", "ja", 0.5f), QStringLiteral("0.50 mm（右撚り／S撚り）"));
}

TEST(ThreadLabels, ProductCodes) {
    const TThreadSeriesInfo nm = seriesOf("MEISI_NM");
    // The size supplies a prefix for the colour code: MSZ6 + 36 for the first, MSZ8 + 36 for the
    // second. Where there is none, the code is returned as it is.
    EXPECT_EQ(getThreadSizeColorCode(nm, 0, "36"), "MSZ636");
    EXPECT_EQ(getThreadSizeColorCode(nm, 1, "36"), "MSZ836");
    EXPECT_EQ(getThreadSizeColorCode(nm, 2, "36"), "36");
    EXPECT_EQ(getThreadSizeColorCode(seriesOf("MEISI_SF"), 0, "MS037"), "MS037");

    // The same codes reached by diameter: 0.8 selects the second size and 0.65 the first. An
    // unmatched diameter or an unknown series leaves the code unchanged.
    EXPECT_EQ(getThreadDisplayCode("MEISI_NM", "36", 0.8f), "MSZ836");
    EXPECT_EQ(getThreadDisplayCode("meisi_nm", "36", 0.65f), "MSZ636");
    EXPECT_EQ(getThreadDisplayCode("MEISI_NM", "36", 0.5f), "36");
    EXPECT_EQ(getThreadDisplayCode("NOPE", "36", 0.8f), "36");
    EXPECT_EQ(getThreadDisplayCode("MEISI_SF", "MS037", 0.35f), "MS037");
}

TEST(ThreadSites, OnlyWebAddressesMayBeOpened) {
    // An address needs the scheme http or https, in either case, and a host. The last two entries
    // have the right scheme but an empty host, so checking the prefix alone would not be enough.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/threads", true},
        {"http://example.com", true},
        {"HTTPS://example.com/", true},
        {"", false},
        {"example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"mailto:shop@example.com", false},
        {"https://", false},
        {"https:///path", false},
    };
    for (const auto& [url, openable] : cases) EXPECT_EQ(isThreadSiteUrlOpenable(url), openable) << url;
}

} // namespace
