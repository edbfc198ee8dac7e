/*
 * Checks the dye-mixing colour model from the bottom up: byte and linear colour conversions, the
 * K/S relation, the swatch and pigment tables, the forward prediction, the Lab colour difference,
 * the small solvers and finally the inverse search. Absorptions in the tables come from swatch
 * colours by way of the K/S functions, and the prediction adds them to the leather's own K/S in
 * proportion to weight. The inverse search goes the other way, from a target colour to fractions
 * and a dilution, and its results are fed back through the prediction as a cross-check. The
 * pigment tables are the state these tests have in common, so a change to a swatch shifts expected
 * values in several of them.
 */
#include "generators/uDyeMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

// The colour predicted when no dye absorbs anything. It must equal the REN swatch "natural" and
// the RGB of both diluents, so a change to that table entry has to be made here too.
constexpr TDyeRGB kLeather{187, 142, 123};

std::string text(const TDyeRGB& c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.R).arg(c.G).arg(c.B).toStdString();
}

// The recipe the dialog builds: the dyes plus the line's diluent with
// (dilution - 1) times the dye total.
std::vector<TDyeRecipeEntry> diluted(std::vector<TDyeRecipeEntry> dyes, TDyeSystem system, double dilution) {
    // Summed before the diluent is appended, so that the dilution refers to the dye weight alone.
    double total = 0;
    for (const auto& e : dyes) total += e.Weight;
    // Dilution is total weight over dye weight: 60 + 40 of dye at dilution 2 gets (2 - 1) * 100 =
    // 100 of diluent, 200 in all. At dilution 1 the recipe stays as it is, which also lets the
    // empty and negative-total cases through unchanged.
    if (dilution > 1) dyes.push_back({GetDiluentId(system), (dilution - 1) * total});
    return dyes;
}

// Keeps the order of the list, so comparisons against it check the order of the dyes as well as
// their presence.
QStringList idsOf(const std::vector<TDyePigment>& pigments) {
    QStringList out;
    for (const auto& p : pigments) out << p.Id;
    return out;
}

} // namespace

// -------------------------------------------------------------------- conversions

TEST(DyeMixer, EveryByteSurvivesLinearAndBack) {
    // Red and green both run through all 256 values, in opposite directions, while blue covers 0
    // to 127. The comparison is exact, so the way back has to round to the nearest byte;
    // truncating would lose values that land just below a whole number.
    for (int v = 0; v < 256; ++v) {
        const TDyeRGB c{uint8_t(v), uint8_t(255 - v), uint8_t(v / 2)};
        EXPECT_EQ(DyeLinearToRGB(DyeRGBToLinear(c)), c) << v;
    }
    EXPECT_EQ(DyeLinearToRGB(DyeRGBToLinear(kLeather)), kLeather);
}

TEST(DyeMixer, LinearConversionFollowsTheSrgbCurve) {
    // Hand values: 0 -> 0, 255 -> 1, 10/255 is on the straight part (10/255/12.92).
    const TDyeLin lin = DyeRGBToLinear({0, 255, 10});
    EXPECT_EQ(lin[0], 0.0);
    EXPECT_DOUBLE_EQ(lin[1], 1.0);
    // 10 is the highest byte on the straight part: 10/255 = 0.0392 lies below the sRGB limit of
    // 0.04045, 11/255 = 0.0431 above it.
    EXPECT_DOUBLE_EQ(lin[2], 10.0 / 255.0 / 12.92);
    // Out-of-range linear values are clamped to the byte range.
    EXPECT_EQ(DyeLinearToRGB({-0.5, 1.5, 0.0}), (TDyeRGB{0, 255, 0}));
}

TEST(DyeMixer, HexIsLowerCaseWithTwoDigitsEach) {
    EXPECT_EQ(DyeRGBToHex({0x1F, 0x3F, 0x7D}), "#1f3f7d");
    EXPECT_EQ(DyeRGBToHex({0, 5, 255}), "#0005ff");
}

TEST(DyeMixer, KubelkaMunkRelationInvertsWithinItsLimits) {
    // The outer two values are the limits themselves. At R = 0.0001 K/S is about 4999, and the
    // inverse has to recover a tiny reflectance from numbers of that size, hence a tolerance
    // instead of equality.
    for (double R : {0.0001, 0.01, 0.2, 0.5, 0.9, 0.9999})
        EXPECT_NEAR(DyeReflectanceOfKS(DyeKSOfReflectance(R)), R, 1e-9) << R;
    // Hand values: R = 0.5 gives (0.5)^2 / 1 = 0.25; K/S 0 is full reflectance.
    EXPECT_DOUBLE_EQ(DyeKSOfReflectance(0.5), 0.25);
    EXPECT_EQ(DyeReflectanceOfKS(0.0), 1.0);
    // A K/S below zero can arise in a mix because a pigment's absorption may be negative, as lemon
    // yellow's is in red. It counts as full reflectance, where the plain formula would take the
    // root of a negative number for values between -2 and 0.
    EXPECT_EQ(DyeReflectanceOfKS(-3.0), 1.0);
    // Reflectances are limited to 0.0001..0.9999 first.
    EXPECT_EQ(DyeKSOfReflectance(0.0), DyeKSOfReflectance(0.0001));
    // Without the limits, R = 0 would divide by zero in (1 - R)^2 / (2R).
    EXPECT_EQ(DyeKSOfReflectance(1.0), DyeKSOfReflectance(0.9999));
}

// -------------------------------------------------------------------- tables

TEST(DyeMixer, DyeLinesAndChartDilutions) {
    const auto systems = GetDyeSystems();
    ASSERT_EQ(systems.size(), 2u);
    EXPECT_EQ(systems[0].System, TDyeSystem::dsREN);
    EXPECT_EQ(systems[0].LabelJa, "Lized REN");
    EXPECT_EQ(systems[1].System, TDyeSystem::dsCrafters);
    EXPECT_EQ(systems[1].LabelJa, "Crafters Ink");
    // Dilution 2 is one part dye to one part diluent, the mix the swatches stand for.
    EXPECT_EQ(GetChartDilution(TDyeSystem::dsREN), 2.0);
    EXPECT_EQ(GetChartDilution(TDyeSystem::dsCrafters), 2.0);
    // A value outside the enum falls back to 1, which means undiluted.
    EXPECT_EQ(GetChartDilution(static_cast<TDyeSystem>(7)), 1.0);
}

TEST(DyeMixer, SwatchTables) {
    const auto ren = BuildRenSwatches();
    ASSERT_EQ(ren.size(), 11u);
    EXPECT_EQ(ren[0].Id, "natural");
    EXPECT_EQ(ren[0].RGB, kLeather);
    EXPECT_EQ(ren[9].Id, "sky_blue");
    EXPECT_EQ(ren[9].LabelJa, QStringLiteral("スカイブルー"));
    EXPECT_EQ(ren[9].LabelEn, "Sky Blue");
    EXPECT_EQ(ren[9].RGB, (TDyeRGB{21, 57, 125}));
    const auto crafters = BuildCraftersSwatches();
    // One fewer than REN, because this chart has no swatch for the bare leather. The pigment list
    // makes up for it with a separate "diluent" entry and so reaches 11 as well.
    ASSERT_EQ(crafters.size(), 10u);
    for (const auto& s : crafters) EXPECT_EQ(s.LabelEn, s.Id);
    EXPECT_EQ(crafters[7].LabelJa, QStringLiteral("チョコ (ブラウン50/ネイビー50)"));
}

TEST(DyeMixer, PigmentOrderDiluentsAndSelectableDyes) {
    EXPECT_EQ(GetDiluentId(TDyeSystem::dsREN), "natural");
    EXPECT_EQ(GetDiluentId(TDyeSystem::dsCrafters), "diluent");

    const QStringList renIds = GetPigmentIds(TDyeSystem::dsREN);
    ASSERT_EQ(renIds.size(), 11);
    EXPECT_EQ(renIds.front(), "natural");
    EXPECT_EQ(GetPigmentDict(TDyeSystem::dsREN).size(), 11u);
    const QStringList crIds = GetPigmentIds(TDyeSystem::dsCrafters);
    ASSERT_EQ(crIds.size(), 11);
    EXPECT_EQ(crIds.front(), "diluent");
    EXPECT_EQ(crIds.back(), "black");

    std::vector<TDyePigment> list{TDyePigment{}};  // cleared first
    ListSelectablePigments(TDyeSystem::dsREN, list);
    // The ten dyes in table order with the diluent left out. The order matters beyond display: the
    // swatch search further down expects navy_blue paired with lemon_yellow because they come
    // first here.
    EXPECT_EQ(idsOf(list), QStringList({"navy_blue", "lemon_yellow", "cherry_red", "maron_brown", "banana_yellow",
                                        "wine_red", "cocoa_brown", "carrot_orange", "sky_blue", "deep_black"}));
    // The list still holds the ten REN dyes at this point, so leftovers from the first call would
    // show up in the comparison.
    ListSelectablePigments(TDyeSystem::dsCrafters, list);
    EXPECT_EQ(idsOf(list), QStringList({"yellow", "orange", "magenta", "red", "turquoise", "blue", "navy", "choco",
                                        "brown", "black"}));
}

TEST(DyeMixer, DiluentsAbsorbNothing) {
    TDyePigment natural;
    ASSERT_TRUE(TryGetPigment(TDyeSystem::dsREN, "natural", natural));
    EXPECT_EQ(natural.LabelJa, QStringLiteral("希釈液"));
    EXPECT_EQ(natural.LabelEn, "Diluent");
    // With zero absorption a diluent only adds to the total weight, which lowers the share of the
    // other dyes and so lightens the mix.
    EXPECT_EQ(natural.A, (TDyeLin{0, 0, 0}));
    EXPECT_EQ(natural.RGB, kLeather);

    TDyePigment diluent;
    ASSERT_TRUE(TryGetPigment(TDyeSystem::dsCrafters, "diluent", diluent));
    EXPECT_EQ(diluent.LabelJa, QStringLiteral("希釈液"));
    EXPECT_EQ(diluent.A, (TDyeLin{0, 0, 0}));
    EXPECT_EQ(diluent.RGB, kLeather);
    EXPECT_EQ(diluent.RGBLinear, GetLeatherLinear());

    TDyePigment none;
    // Ids are looked up within one dye line; the other line's ids are not found.
    EXPECT_FALSE(TryGetPigment(TDyeSystem::dsCrafters, "natural", none));
    EXPECT_FALSE(TryGetPigment(TDyeSystem::dsREN, "yellow", none));
}

TEST(DyeMixer, PigmentAbsorptionIsTheSwatchExcessAtChartDilution) {
    TDyePigment navy;
    ASSERT_TRUE(TryGetPigment(TDyeSystem::dsREN, "navy_blue", navy));
    // Navy blue's swatch colour. Its K/S excess over the leather is doubled because the swatch was
    // mixed 1:1 and holds only half the dye.
    const TDyeLin lin = DyeRGBToLinear({39, 39, 53});
    for (int c = 0; c < 3; ++c)
        EXPECT_DOUBLE_EQ(navy.A[c], (DyeKSOfReflectance(lin[c]) - GetKSLeather()[c]) * 2.0) << c;
    // Lighter than the leather in a channel: negative absorption there.
    TDyePigment lemon;
    ASSERT_TRUE(TryGetPigment(TDyeSystem::dsREN, "lemon_yellow", lemon));
    // A higher reflectance means a lower K/S, so subtracting the leather's value goes below zero.
    EXPECT_LT(lemon.A[0], 0.0);
}

TEST(DyeMixer, BuildingTwiceKeepsOneEntryPerId) {
    // Building again must replace the entries; appending would give 22 ids.
    BuildDyeTables();
    EXPECT_EQ(GetPigmentIds(TDyeSystem::dsREN).size(), 11);
    EXPECT_EQ(GetPigmentIds(TDyeSystem::dsCrafters).size(), 11);
}

// -------------------------------------------------------------------- prediction

TEST(DyeMixer, PredictionsMatchTheWorkedExamples) {
    using S = TDyeSystem;
    struct Case {
        const char* what;
        std::vector<TDyeRecipeEntry> dyes;
        S system;
        double dilution;
        TDyeRGB expected;
    };
    // The rows follow K/S = leather + sum(weight * absorption) / total weight. Navy blue 1:1 has a
    // share of 1/2, and half of its doubled absorption is just the swatch's excess, giving {39,
    // 39, 53}. Undiluted, the share is 1 and the excess twice as large, giving the darker {26, 26,
    // 38}. Only the ratio of weights counts, so 3 of sky blue or 0.5 of black still yield their
    // swatches. A total of zero or less gives the leather.
    const Case cases[] = {
        {"navy blue 1:1 is its swatch", {{"navy_blue", 1}}, S::dsREN, 2, {39, 39, 53}},
        {"Crafters yellow 1:1 is its swatch", {{"yellow", 1}}, S::dsCrafters, 2, {188, 110, 47}},
        {"navy blue undiluted", {{"navy_blue", 1}}, S::dsREN, 1, {26, 26, 38}},
        {"default recipe 1:1", {{"navy_blue", 60}, {"lemon_yellow", 40}}, S::dsREN, 2, {51, 50, 52}},
        {"default recipe undiluted", {{"navy_blue", 60}, {"lemon_yellow", 40}}, S::dsREN, 1, {35, 36, 37}},
        {"sky blue 1:1 is its swatch", {{"sky_blue", 3}}, S::dsREN, 2, {21, 57, 125}},
        {"Crafters black 1:1 is its swatch", {{"black", 0.5}}, S::dsCrafters, 2, {35, 34, 35}},
        {"diluent alone", {{"natural", 5}}, S::dsREN, 1, kLeather},
        {"Crafters diluent alone", {{"diluent", 5}}, S::dsCrafters, 1, kLeather},
        {"empty recipe", {}, S::dsREN, 1, kLeather},
        {"zero weight", {{"navy_blue", 0}}, S::dsREN, 1, kLeather},
        {"negative total", {{"navy_blue", -2}}, S::dsREN, 1, kLeather},
        // An id of the other line counts in the total and adds nothing: like diluent.
        {"other line's id lightens like diluent", {{"navy_blue", 1}, {"yellow", 1}}, S::dsREN, 1, {39, 39, 53}},
    };
    for (const Case& c : cases) {
        const TDyePredictResult r = PredictMixColor(diluted(c.dyes, c.system, c.dilution), c.system);
        EXPECT_EQ(r.RGB, c.expected) << c.what << ": got " << text(r.RGB);
        EXPECT_EQ(DyeLinearToRGB(r.RGBLinear), r.RGB) << c.what;
    }
}

TEST(DyeMixer, LeatherPredictionCarriesTheLeatherLinearColour) {
    const TDyePredictResult r = PredictMixColor({}, TDyeSystem::dsCrafters);
    // Compared exactly: an empty recipe has to return the stored leather values, since a detour
    // through K/S could change the last digits.
    EXPECT_EQ(r.RGBLinear, GetLeatherLinear());
}

// -------------------------------------------------------------------- colour difference

TEST(DyeMixer, LabOfKnownColours) {
    // Reference values of sRGB primaries in CIELAB (D65); 0.01 covers their
    // published rounding.
    struct Case {
        TDyeRGB rgb;
        double L, a, b;
    };
    const Case cases[] = {
        {{255, 255, 255}, 100.0, 0.0, 0.0},
        {{0, 0, 0}, 0.0, 0.0, 0.0},
        {{255, 0, 0}, 53.24, 80.09, 67.20},
        {{0, 255, 0}, 87.73, -86.18, 83.18},
        {{0, 0, 255}, 32.30, 79.19, -107.86},
    };
    for (const Case& c : cases) {
        double L, a, b;
        RGBToLab(c.rgb, L, a, b);
        EXPECT_NEAR(L, c.L, 0.01) << text(c.rgb);
        EXPECT_NEAR(a, c.a, 0.01) << text(c.rgb);
        EXPECT_NEAR(b, c.b, 0.01) << text(c.rgb);
    }
}

TEST(DyeMixer, DeltaE76IsTheLabDistance) {
    EXPECT_EQ(DeltaE76(kLeather, kLeather), 0.0);
    // White's a and b need not come out as exactly 0, hence the tolerance.
    EXPECT_NEAR(DeltaE76({0, 0, 0}, {255, 255, 255}), 100.0, 1e-3);
    const double d1 = DeltaE76({10, 200, 30}, {40, 20, 90});
    EXPECT_DOUBLE_EQ(d1, DeltaE76({40, 20, 90}, {10, 200, 30}));
    double L1, a1, b1, L2, a2, b2;
    RGBToLab({10, 200, 30}, L1, a1, b1);
    RGBToLab({40, 20, 90}, L2, a2, b2);
    // The expected distance is built from RGBToLab itself, so this checks the distance formula and
    // leaves the conversion to the test above.
    EXPECT_DOUBLE_EQ(d1, std::sqrt((L1 - L2) * (L1 - L2) + (a1 - a2) * (a1 - a2) + (b1 - b2) * (b1 - b2)));
}

// -------------------------------------------------------------------- solvers

TEST(DyeMixer, LeastSquaresSolvesAnExactSystem) {
    // Columns (1,0,1), (0,2,0), (1,1,0); y = M (1, 2, 3) = (4, 7, 1).
    const TDyeMatrix M = {std::vector<double>{1, 0, 1}, {0, 2, 1}, {1, 0, 0}};
    std::vector<double> x;
    ASSERT_TRUE(SolveLeastSquares(M, {4, 7, 1}, {0, 1, 2}, x));
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(x[0], 1, 1e-12);
    EXPECT_NEAR(x[1], 2, 1e-12);
    EXPECT_NEAR(x[2], 3, 1e-12);
    // One column: x = (m . y) / (m . m) = (4 + 1) / 2.
    ASSERT_TRUE(SolveLeastSquares(M, {4, 7, 1}, {0}, x));
    // The result vector is resized to the number of chosen columns; the three values of the
    // previous solve must not linger.
    ASSERT_EQ(x.size(), 1u);
    EXPECT_DOUBLE_EQ(x[0], 2.5);
    // Columns picked out of order give their coefficients in that order.
    ASSERT_TRUE(SolveLeastSquares(M, {4, 7, 1}, {2, 0, 1}, x));
    EXPECT_NEAR(x[0], 3, 1e-12);
    EXPECT_NEAR(x[1], 1, 1e-12);
}

TEST(DyeMixer, LeastSquaresFailsOnSingularOrInvalidInput) {
    const TDyeMatrix twin = {std::vector<double>{1, 1}, {2, 2}, {3, 3}};
    std::vector<double> x;
    // Both columns are (1, 2, 3), so any pair of coefficients adding up to 1 fits equally well and
    // there is no single solution.
    EXPECT_FALSE(SolveLeastSquares(twin, {1, 2, 3}, {0, 1}, x));
    const TDyeMatrix zero = {std::vector<double>{0}, {0}, {0}};
    EXPECT_FALSE(SolveLeastSquares(zero, {1, 2, 3}, {0}, x));
    // Column indices 2 and -1 lie outside the two columns and must be refused before they are used
    // to read the matrix.
    EXPECT_FALSE(SolveLeastSquares(twin, {1, 2, 3}, {2}, x));
    EXPECT_FALSE(SolveLeastSquares(twin, {1, 2, 3}, {-1}, x));
}

TEST(DyeMixer, NonNegativeSolveDropsNegativeColumns) {
    // Identity columns: the free solution (1, -1, 2) is rejected; the best
    // accepted subset is {0, 2} with residual 1.
    const TDyeMatrix I = {std::vector<double>{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The result has an entry for each of the n columns, with 0 for those left out. Leaving out
    // column 1 misses only its -1, a squared residual of 1; column 2 alone would leave 1 + 1 = 2
    // and column 0 alone 1 + 4 = 5.
    EXPECT_EQ(SolveNonNegative(I, {1, -1, 2}, 3), (std::vector<double>{1, 0, 2}));
    // Only the first n columns take part.
    EXPECT_EQ(SolveNonNegative(I, {1, -1, 2}, 1), (std::vector<double>{1}));
    // Every coefficient negative: no subset is accepted.
    EXPECT_TRUE(SolveNonNegative(I, {-1, -1, -1}, 2).empty());
    // A coefficient down to -0.000001 is accepted and counts as 0.
    EXPECT_EQ(SolveNonNegative(I, {-0.0000005, 1, 0}, 2), (std::vector<double>{0, 1}));
    // Unusable column counts.
    EXPECT_TRUE(SolveNonNegative(I, {1, 1, 1}, 0).empty());
    EXPECT_TRUE(SolveNonNegative(I, {1, 1, 1}, 4).empty());
    // Nothing acceptable: all columns zero, every solve is singular.
    const TDyeMatrix zero = {std::vector<double>{0, 0}, {0, 0}, {0, 0}};
    // Failure is an empty vector, distinct from a vector of zeros, which is a valid answer meaning
    // that no dye is needed.
    EXPECT_TRUE(SolveNonNegative(zero, {1, 1, 1}, 2).empty());
}

TEST(DyeMixer, CombinationsComeInLexicographicOrder) {
    const QStringList ids = {"a", "b", "c", "d"};
    QStringList seen;
    ForEachCombination(ids, 2, [&](const QStringList& s) {
        seen << s.join("");
        return true;
    });
    EXPECT_EQ(seen, QStringList({"ab", "ac", "ad", "bc", "bd", "cd"}));

    seen.clear();
    ForEachCombination(ids, 3, [&](const QStringList& s) {
        seen << s.join("");
        // Returning false ends the enumeration: after "abd" the size is 2, so "acd" is not
        // visited.
        return seen.size() < 2;  // stop after the second
    });
    EXPECT_EQ(seen, QStringList({"abc", "abd"}));

    int calls = 0;
    auto count = [&](const QStringList&) {
        ++calls;
        return true;
    };
    // Choosing none, or more than there are, makes no call at all; in particular the empty subset
    // is not reported.
    ForEachCombination(ids, 0, count);
    ForEachCombination(ids, 5, count);
    EXPECT_EQ(calls, 0);
    ForEachCombination(ids, 4, count);
    EXPECT_EQ(calls, 1);
    calls = 0;
    ForEachCombination(QStringList({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}), 4, count);
    // 10 * 9 * 8 * 7 / 24 = 210, the number of four-dye subsets of the ten selectable dyes in
    // either line.
    EXPECT_EQ(calls, 210);
}

// -------------------------------------------------------------------- inverse search

TEST(DyeMixer, SearchingTheLeatherFindsItWithDeltaEZero) {
    for (TDyeSystem system : {TDyeSystem::dsREN, TDyeSystem::dsCrafters}) {
        const TInverseResults r = InverseSearch(kLeather, system, true);
        // The results are indexed by the number of dyes in the recipe, 2 to 4.
        for (int K = 2; K <= 4; ++K) {
            const TInverseResult& res = r[K];
            ASSERT_TRUE(res.HasResult) << K;
            EXPECT_EQ(res.K, K);
            EXPECT_EQ(res.DeltaE, 0.0) << K;
            EXPECT_EQ(res.PredictedRGB, kLeather) << K;
            EXPECT_EQ(res.Dilution, 1.0) << K;
            EXPECT_FALSE(res.OutOfGamut) << K;
            ASSERT_EQ(res.Recipe.size(), size_t(K));
            // The leather needs no dye, so the amounts add up to 0 and cannot be scaled to a sum
            // of 1. The recipe still lists K dyes, all with fraction 0, and the dilution stays at
            // 1.
            for (const auto& e : res.Recipe) EXPECT_EQ(e.Fraction, 0.0) << K;
        }
    }
}

TEST(DyeMixer, LeatherWithoutDilutionHasNoResult) {
    const TInverseResults r = InverseSearch(kLeather, TDyeSystem::dsREN, false);
    for (int K = 2; K <= 4; ++K) {
        // Matching the leather takes zero dye, which an undiluted recipe cannot provide. Callers
        // have to look at HasResult before using the other fields; K is filled in even so.
        EXPECT_FALSE(r[K].HasResult) << K;
        EXPECT_EQ(r[K].K, K);
    }
}

TEST(DyeMixer, SearchingASwatchFindsItsDyeAtChartDilution) {
    // Navy blue's swatch is navy blue 1:1; its pair with the next dye (the
    // first subset) reaches it with the partner at (nearly) zero.
    const TInverseResults r = InverseSearch({39, 39, 53}, TDyeSystem::dsREN, true);
    const TInverseResult& two = r[2];
    ASSERT_TRUE(two.HasResult);
    // Exactly 0 although the fractions are only nearly exact, because the difference is taken from
    // the predicted colour after rounding to bytes.
    EXPECT_EQ(two.DeltaE, 0.0);
    EXPECT_EQ(two.PredictedRGB, (TDyeRGB{39, 39, 53}));
    // Navy blue's absorption is twice its swatch's excess, so an amount of 0.5 is enough. That
    // gives a dilution of 1 / 0.5 = 2 and, scaled by the same sum, a fraction of 0.5 / 0.5 = 1.
    EXPECT_NEAR(two.Dilution, 2.0, 1e-9);
    EXPECT_FALSE(two.OutOfGamut);
    ASSERT_EQ(two.Recipe.size(), 2u);
    EXPECT_EQ(two.Recipe[0].PigmentId, "navy_blue");
    EXPECT_EQ(two.Recipe[0].LabelJa, QStringLiteral("ネイビーブルー"));
    EXPECT_NEAR(two.Recipe[0].Fraction, 1.0, 1e-9);
    EXPECT_EQ(two.Recipe[1].PigmentId, "lemon_yellow");
    EXPECT_NEAR(two.Recipe[1].Fraction, 0.0, 1e-9);
}

TEST(DyeMixer, TargetDarkerThanTheDyesIsOutOfGamut) {
    for (TDyeSystem system : {TDyeSystem::dsREN, TDyeSystem::dsCrafters}) {
        for (bool allow : {true, false}) {
            // Black asks for a K/S of about 4999, far beyond what the undiluted dyes reach. The
            // recipe then stays at full strength whether or not dilution is allowed, and the miss
            // is reported through OutOfGamut and a positive DeltaE.
            const TInverseResults r = InverseSearch({0, 0, 0}, system, allow);
            for (int K = 2; K <= 4; ++K) {
                const TInverseResult& res = r[K];
                ASSERT_TRUE(res.HasResult) << K;
                EXPECT_TRUE(res.OutOfGamut) << K;
                EXPECT_EQ(res.Dilution, 1.0) << K;
                double sum = 0;
                for (const auto& e : res.Recipe) {
                    EXPECT_GE(e.Fraction, 0.0);
                    sum += e.Fraction;
                }
                // Fractions are shares of the dye alone and add up to 1; the diluent is expressed
                // by Dilution and has no entry in the recipe.
                EXPECT_NEAR(sum, 1.0, 1e-12) << K;
                EXPECT_GT(res.DeltaE, 0.0);
            }
        }
    }
}

TEST(DyeMixer, ResultsReportThePredictionOfTheirRecipe) {
    // Re-predicting a found recipe (fractions, then the diluent for its
    // dilution) gives the reported colour.
    const TDyeRGB target{120, 60, 40};
    const TInverseResults r = InverseSearch(target, TDyeSystem::dsREN, true);
    for (int K = 2; K <= 4; ++K) {
        const TInverseResult& res = r[K];
        ASSERT_TRUE(res.HasResult) << K;
        std::vector<TDyeRecipeEntry> recipe;
        for (const auto& e : res.Recipe) recipe.push_back({e.PigmentId, e.Fraction});
        // As the fractions add up to 1, the helper appends Dilution - 1 of diluent, for example
        // 0.5 at dilution 1.5. At dilution 1 it appends nothing, so the check holds for undiluted
        // results as well.
        const TDyePredictResult p = PredictMixColor(diluted(recipe, TDyeSystem::dsREN, res.Dilution), TDyeSystem::dsREN);
        EXPECT_EQ(p.RGB, res.PredictedRGB) << K;
        // DeltaE belongs to the rounded PredictedRGB, so it can be recomputed from the bytes
        // alone.
        EXPECT_NEAR(DeltaE76(p.RGB, target), res.DeltaE, 1e-12) << K;
    }
}
