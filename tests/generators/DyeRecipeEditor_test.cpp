// The dye simulator's recipe rules, texts and leather picture, with the
// worked examples of the dialog and colours from the dye model.
#include "generators/uDyeRecipeEditor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Collects the weights in row order, so that a case can compare how many rows are left after an
// edit with how many it expects.
std::vector<double> weights(const TDyeRecipeEditor& e) {
    std::vector<double> w;
    for (const TDyeRecipeEntry& entry : e.FRecipe) w.push_back(entry.Weight);
    return w;
}

// Compares a recipe row by row within 1e-9, since shares such as 100 / 3 come out of divisions.
// The row count is asserted first because FRecipe is indexed by the expected size; a failed ASSERT
// returns from this helper, not from the test that called it.
void expectWeights(const TDyeRecipeEditor& e, const std::vector<double>& expected) {
    ASSERT_EQ(e.count(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(e.FRecipe[i].Weight, expected[i], 1e-9) << i;
}

} // namespace

TEST(DyeRecipeEditor, OpensWithNavyAndLemonAtTheChartDilution) {
    TDyeRecipeEditor e;
    EXPECT_EQ(e.FSystem, TDyeSystem::dsREN);
    EXPECT_DOUBLE_EQ(e.FDilution, 2.0);
    ASSERT_EQ(e.count(), 2);
    EXPECT_EQ(e.FRecipe[0].PigmentId, "navy_blue");
    EXPECT_EQ(e.FRecipe[1].PigmentId, "lemon_yellow");
    expectWeights(e, {60, 40});
    // The model's worked example: navy 60 / lemon 40 at dilution 2 gives (51, 50, 52).
    const TDyeRGB p = e.predict().RGB;
    EXPECT_EQ(p, (TDyeRGB{51, 50, 52}));
    // Each channel becomes two hex digits: 51 is 0x33, 50 is 0x32 and 52 is 0x34.
    EXPECT_EQ(dyeHexText(p), "#333234");
    EXPECT_EQ(dyeRGBText(p), "rgb(51, 50, 52)");
    // The dilution is total over dye, so the diluent is (dilution - 1) times the dye: at 2.0 that
    // is 1.0 times, or 100 %.
    EXPECT_EQ(e.diluentInfoText(), QStringLiteral("→ 希釈液 100%  (染料の1.0倍量)"));
}

TEST(DyeRecipeEditor, PredictionsOfTheWorkedExamples) {
    struct Case {
        const char* name;
        TDyeSystem system;
        std::vector<TDyeRecipeEntry> rows;
        double dilution;
        TDyeRGB expected;
    };
    const std::vector<Case> cases = {
        {"navy alone at 2 is its swatch", TDyeSystem::dsREN, {{"navy_blue", 100}}, 2.0, {39, 39, 53}},
        {"navy alone undiluted", TDyeSystem::dsREN, {{"navy_blue", 100}}, 1.0, {26, 26, 38}},
        {"default recipe undiluted", TDyeSystem::dsREN, {{"navy_blue", 60}, {"lemon_yellow", 40}}, 1.0, {35, 36, 37}},
        {"Crafters yellow at 2 is its swatch", TDyeSystem::dsCrafters, {{"yellow", 1}}, 2.0, {188, 110, 47}},
        {"weight 0 is bare leather", TDyeSystem::dsREN, {{"navy_blue", 0}}, 2.0, {187, 142, 123}},
    };
    for (const Case& c : cases) {
        TDyeRecipeEditor e;
        // The line is set before the rows, because changing it loads that line's default recipe
        // and would overwrite rows set earlier.
        e.setSystem(c.system);
        // Assigning FRecipe directly bypasses setWeight, so a lone row keeps a weight of 1 or 0
        // instead of being balanced to 100.
        e.FRecipe = c.rows;
        e.setDilution(c.dilution);
        EXPECT_EQ(e.predict().RGB, c.expected) << c.name;
    }
}

// After an edit the edited row holds the typed amount, limited to 0..100, and the other rows share
// what is left in proportion to their old weights. With {50, 30, 20} and row 0 set to 20, the
// remaining 80 splits 30 : 20 into 48 and 32. Rows that were all 0 have no proportion, so 60
// splits into 30 and 30.
TEST(DyeRecipeEditor, PercentRowsKeepTheirSumAtOneHundred) {
    struct Case {
        const char* name;
        std::vector<double> start;
        int row;
        double typed;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"70 leaves 30", {60, 40}, 0, 70, {70, 30}},
        {"100 leaves 0", {60, 40}, 0, 100, {100, 0}},
        {"150 is taken as 100", {60, 40}, 0, 150, {100, 0}},
        {"a negative amount is 0", {60, 40}, 1, -5, {100, 0}},
        {"others share in proportion", {50, 30, 20}, 0, 20, {20, 48, 32}},
        {"others of zero share evenly", {100, 0, 0}, 0, 40, {40, 30, 30}},
    };
    for (const Case& c : cases) {
        TDyeRecipeEditor e;
        e.FRecipe.clear();
        // The rows all carry the same pigment, which also shows that the balancing goes by row
        // index and not by pigment.
        for (double w : c.start) e.FRecipe.push_back({"navy_blue", w});
        e.setWeight(c.row, c.typed);
        EXPECT_EQ(weights(e).size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(e.FRecipe[i].Weight, c.expected[i], 1e-9) << c.name;
    }
}

// Millilitres are absolute amounts, so there is no sum to keep: 60 / 40 becomes 6 / 4 on the
// switch, and typing 150 leaves the 4 alone. At dilution 2 the 154 mL of dye take 154 mL of
// diluent, 308 mL in all.
TEST(DyeRecipeEditor, MillilitresAreTakenAsTyped) {
    TDyeRecipeEditor e;
    e.setUnitIsML(true);
    e.setWeight(0, 150);
    expectWeights(e, {150, 4});
    EXPECT_EQ(e.diluentInfoText(), QStringLiteral("→ 希釈液 154.0 mL  (合計 308.0 mL)"));
}

TEST(DyeRecipeEditor, UnitSwitchDividesByTenAndRemembersTheMillilitres) {
    TDyeRecipeEditor e;
    EXPECT_TRUE(e.setUnitIsML(true));
    expectWeights(e, {6, 4});
    EXPECT_FALSE(e.setUnitIsML(true)) << "no change, nothing happens";
    e.setWeight(0, 9);
    EXPECT_TRUE(e.setUnitIsML(false));
    // Going back to percent scales by the sum of 13 mL, giving about 69.23 and 30.77.
    expectWeights(e, {9.0 / 13.0 * 100.0, 4.0 / 13.0 * 100.0});
    EXPECT_TRUE(e.setUnitIsML(true));
    // Dividing those percentages by ten would give 6.92 and 3.08; the remembered amounts bring
    // back the 9 and 4 that were typed.
    expectWeights(e, {9, 4});
}

// Reset keeps the unit but drops the remembered millilitres, so amounts from before the reset
// cannot return on a later unit switch.
TEST(DyeRecipeEditor, ResetInMillilitresGivesOneMillilitreEach) {
    TDyeRecipeEditor e;
    e.setUnitIsML(true);
    e.setDilution(3.5);
    e.reset();
    expectWeights(e, {1, 1});
    EXPECT_DOUBLE_EQ(e.FDilution, 2.0);
    EXPECT_TRUE(e.FLastMLByPigment.empty());
}

TEST(DyeRecipeEditor, AddingMakesAllEqualUpToFourRowsAndRemovingKeepsTwo) {
    TDyeRecipeEditor e;
    EXPECT_TRUE(e.addDye());
    expectWeights(e, {100.0 / 3, 100.0 / 3, 100.0 / 3});
    EXPECT_EQ(e.FRecipe[2].PigmentId, "cherry_red") << "the first dye no row uses";
    EXPECT_TRUE(e.addDye());
    expectWeights(e, {25, 25, 25, 25});
    EXPECT_FALSE(e.canAdd());
    EXPECT_FALSE(e.addDye()) << "a fifth cannot be added";
    // Removing a row brings the remaining weights back to a sum of 100, here from three rows of 25
    // to three of a third each.
    EXPECT_TRUE(e.deleteRow(0));
    expectWeights(e, {100.0 / 3, 100.0 / 3, 100.0 / 3});
    EXPECT_TRUE(e.deleteRow(0));
    EXPECT_FALSE(e.canRemove());
    EXPECT_FALSE(e.deleteRow(0)) << "the last two rows stay";
    EXPECT_EQ(e.count(), 2);
}

TEST(DyeRecipeEditor, DilutionBelowOneIsOneAndShowsNoDilution) {
    TDyeRecipeEditor e;
    e.setDilution(0.5);
    EXPECT_DOUBLE_EQ(e.FDilution, 1.0);
    EXPECT_EQ(e.diluentInfoText(), QStringLiteral("希釈なし"));
    // The diluent is an extra last row of the prediction recipe and is added when the dilution is
    // above 1, so at 1.0 just the two dye rows remain.
    EXPECT_EQ(e.buildPredictRecipe().size(), 2u) << "no diluent row undiluted";
    EXPECT_EQ(e.predict().RGB, (TDyeRGB{35, 36, 37}));
}

TEST(DyeRecipeEditor, AnotherLineTakesItsDefaultRecipe) {
    TDyeRecipeEditor e;
    EXPECT_TRUE(e.setSystem(TDyeSystem::dsCrafters));
    EXPECT_FALSE(e.setSystem(TDyeSystem::dsCrafters));
    ASSERT_EQ(e.count(), 2);
    EXPECT_EQ(e.FRecipe[0].PigmentId, "yellow");
    EXPECT_EQ(e.FRecipe[1].PigmentId, "orange");
    EXPECT_EQ(e.buildPredictRecipe().back().PigmentId, "diluent");
}

// An inverse result holds fractions of 1, which become percent: 0.5 turns into 50. The unit leaves
// millilitres, a row of weight 0 is kept, and the dilution of 0.8 is raised to 1.0 by the same
// lower limit as a typed one.
TEST(DyeRecipeEditor, ApplyingAResultGivesPercentAtItsDilution) {
    TDyeRecipeEditor e;
    e.setUnitIsML(true);
    TInverseResult r;
    r.HasResult = true;
    r.K = 3;
    r.Dilution = 0.8;
    r.Recipe = {{"navy_blue", "", 0.5}, {"sky_blue", "", 0.5}, {"deep_black", "", 0.0}};
    e.applyInverseResult(r);
    EXPECT_FALSE(e.FUnitIsML);
    expectWeights(e, {50, 50, 0});
    EXPECT_DOUBLE_EQ(e.FDilution, 1.0);
}

TEST(DyeHexColor, SixHexDigitsWithOrWithoutHashAndBlanks) {
    const TDyeRGB target{0x1F, 0x3F, 0x7D};
    for (const char* text : {"1f3f7d", "#1F3F7D", "  #1F3F7D  "}) EXPECT_EQ(ParseHexColor(text), target) << text;
    // The refused texts cover five and seven digits, a letter beyond F, a doubled hash, the empty
    // text and a leading plus sign, which an ordinary number parser would accept.
    for (const char* text : {"1f3f7", "#1F3G7D", "##1F3F7D", "", "+1f3f7d", "1f3f7d0"})
        EXPECT_FALSE(ParseHexColor(text).has_value()) << text;
}

TEST(DyeInverseCards, BestKTextsAndColours) {
    TInverseResults results;
    EXPECT_EQ(bestInverseK(results), 0);
    results[3].HasResult = true;
    results[3].DeltaE = 4.0;
    results[4].HasResult = true;
    results[4].DeltaE = 4.0;
    EXPECT_EQ(bestInverseK(results), 3) << "the smaller K on ties";
    // K = 2 is smaller but has the worse difference, 7.5 against 4.0, so the smaller K wins ties
    // and nothing more.
    results[2].HasResult = true;
    results[2].DeltaE = 7.5;
    EXPECT_EQ(bestInverseK(results), 3);
    EXPECT_EQ(inverseCardTitle(2), QStringLiteral("2色レシピ"));
    EXPECT_EQ(inverseDeltaEText(3.24), QStringLiteral("ΔE 3.2"));
    // The limits 5.0 and 10.0 still belong to the better band; 10.01 is the first tested value in
    // the last one. The colours are ARGB with full alpha.
    EXPECT_EQ(inverseDeltaEColor(5.0), 0xFF228B22u);
    EXPECT_EQ(inverseDeltaEColor(10.0), 0xFFFFA500u);
    EXPECT_EQ(inverseDeltaEColor(10.01), 0xFFDC143Cu);
    // A factor that would print as 1.00 is shown as no dilution.
    EXPECT_EQ(inverseDilutionText(1.004), QStringLiteral("希釈なし"));
    EXPECT_EQ(inverseDilutionText(1.5), QStringLiteral("希釈倍率 1.50倍"));
    EXPECT_EQ(inverseRecipeLine({"navy_blue", "ネイビーブルー", 0.6}), QStringLiteral("・ネイビーブルー  60.0%"));
}

TEST(DyeLeatherPicture, TheCompiledPictureLoadsAndTintsToTheTargetOnAverage) {
    const QImage picture = loadLeatherTexture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(300, 200)) << "the compiled picture, not the plain fallback";
    const std::array<double, 3> avg = averageTextureColor(picture);
    // A warm tan: red above green above blue.
    EXPECT_GT(avg[0], avg[1]);
    EXPECT_GT(avg[1], avg[2]);
    const TDyeRGB target{51, 50, 52};
    const std::array<double, 3> tinted = averageTextureColor(tintLeatherTexture(picture, target, avg));
    // Rounding per pixel moves the mean by at most half a step.
    EXPECT_NEAR(tinted[0], 51, 0.5);
    EXPECT_NEAR(tinted[1], 50, 0.5);
    EXPECT_NEAR(tinted[2], 52, 0.5);
}

// The whole image averages 125, as 64 of its 256 pixels are 200 and the rest 100. A result of
// exactly 100 therefore proves that the odd columns are skipped. The tint multiplies each channel
// by target / average, 255 / 100 = 2.55, which would carry 200 to 510 without the cap.
TEST(DyeLeatherPicture, AverageSamplesAGridAndTintCapsAt255) {
    QImage image(128, 2, QImage::Format_RGB32);
    image.fill(qRgb(100, 100, 100));
    for (int x = 1; x < 128; x += 2) image.setPixel(x, 0, qRgb(200, 200, 200));  // never sampled: step 2
    const std::array<double, 3> avg = averageTextureColor(image);
    EXPECT_DOUBLE_EQ(avg[0], 100.0);
    const QImage bright = tintLeatherTexture(image, {255, 255, 255}, avg);
    EXPECT_EQ(qRed(bright.pixel(1, 0)), 255) << "200 x 2.55 is capped";
    EXPECT_EQ(qRed(bright.pixel(0, 0)), 255);
    // A null image has no pixels to average; its red falls back to 187, the same red as the bare
    // leather of the prediction cases.
    EXPECT_EQ(averageTextureColor(QImage())[0], 187.0);
}
