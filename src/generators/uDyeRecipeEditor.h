// The dye simulator's recipe as the user edits it: two to four dyes of one
// dye line with amounts in percent (kept at 100 in total) or in millilitres,
// the dilution factor, and the millilitre amounts remembered while percent is
// shown; what the dialog shows of it (diluent line, colour texts, the result
// cards' texts and colours); and the leather picture tinted to a predicted
// colour. The dialog only moves these into its controls.
#pragma once

#include "generators/uDyeMixer.h"
#include "platform/TAlphaColor.h"

#include <QImage>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <vector>

class TDyeRecipeEditor {
public:
    TDyeRecipeEditor();

    TDyeSystem FSystem = TDyeSystem::dsREN;
    std::vector<TDyeRecipeEntry> FRecipe;  // in row order
    double FDilution = 2.0;                // at least 1
    bool FUnitIsML = false;
    std::map<QString, double> FLastMLByPigment;

    static constexpr int kMinRows = 2;
    static constexpr int kMaxRows = 4;

    int count() const { return static_cast<int>(FRecipe.size()); }
    double sum() const;
    bool canAdd() const { return count() < kMaxRows; }
    bool canRemove() const { return count() > kMinRows; }

    // The first two selectable dyes of the line, 60 % and 40 % (1 mL each in
    // millilitre mode).
    void buildDefaultRecipe();
    // Another dye line: its chart dilution and its default recipe. False when
    // the line is the one already chosen.
    bool setSystem(TDyeSystem system);
    // Forgets the remembered millilitres; the default recipe at the chart dilution.
    void reset();
    void setDilution(double value) { FDilution = value >= 1.0 ? value : 1.0; }

    // A row's amount typed: clamped (0 .. 100 in percent); in percent mode the
    // other rows share the rest in proportion to their amounts.
    void setWeight(int row, double value);
    void setPigment(int row, const QString& id);
    // Only while more than two rows exist; in percent mode the removed amount
    // is shared in proportion. False when nothing was removed.
    bool deleteRow(int row);
    // The first selectable dye, in pigment order, that no row uses; empty when none.
    QString pickNextDye() const;
    // Appends that dye (1 mL, or all rows equal in percent). False when none could be added.
    bool addDye();
    // Percent <-> millilitres. False when the mode does not change.
    bool setUnitIsML(bool ml);
    // The recipe of a search result, in percent, at its dilution.
    void applyInverseResult(const TInverseResult& result);

    // The recipe the model mixes: the rows and, above dilution 1, the line's
    // diluent with (dilution - 1) x the rows' total.
    std::vector<TDyeRecipeEntry> buildPredictRecipe() const;
    TDyePredictResult predict() const { return PredictMixColor(buildPredictRecipe(), FSystem); }
    // "希釈なし", or the diluent amount in the recipe's unit.
    QString diluentInfoText() const;
    // The unit label of the rows.
    QString unitText() const { return FUnitIsML ? QStringLiteral("mL") : QStringLiteral("%"); }
    double maxAmount() const { return FUnitIsML ? 9999.0 : 100.0; }

    // The dyes a user can pick in this line, and the pigment that stands for
    // a row (the first selectable one when the row's dye is not among them).
    std::vector<TDyePigment> selectablePigments() const;
    int selectableIndexOf(const QString& id) const;
};

// "rgb(51, 50, 52)".
QString dyeRGBText(const TDyeRGB& rgb);
// "#333234".
QString dyeHexText(const TDyeRGB& rgb);
TAlphaColor dyeRGBToAlphaColor(const TDyeRGB& rgb);
TDyeRGB dyeRGBOfAlphaColor(TAlphaColor color);
// Six hexadecimal digits, either case, after trimming blanks and one leading
// "#"; none otherwise.
std::optional<TDyeRGB> ParseHexColor(const QString& text);

// ---- Result cards -------------------------------------------------------------------------

// The K with the smallest Delta E among the results (the smallest K on
// ties); 0 when no result exists.
int bestInverseK(const TInverseResults& results);
QString inverseCardTitle(int K);             // "2色レシピ"
QString inverseDeltaEText(double deltaE);    // "ΔE 3.2"
// Forest green up to 5, orange up to 10, crimson beyond.
TAlphaColor inverseDeltaEColor(double deltaE);
QString inverseRecipeLine(const TInverseRecipeEntry& entry);  // "・ネイビーブルー  60.0%"
// "希釈倍率 1.50倍" above 1.005, else "希釈なし".
QString inverseDilutionText(double dilution);

// ---- Leather picture ----------------------------------------------------------------------

// The picture of natural leather compiled into the program; a plain tan
// 128 x 128 picture when it cannot be read.
QImage loadLeatherTexture();
// Plain means of every (width / 64)-th pixel of every (height / 64)-th row
// (steps at least 1) from the top-left; the bare leather's colour when the
// picture is empty.
std::array<double, 3> averageTextureColor(const QImage& image);
// Each pixel scaled per channel by target / average (averages at least 1),
// rounded, capped at 255, opaque: the average becomes the target while the
// grain stays.
QImage tintLeatherTexture(const QImage& picture, const TDyeRGB& target, const std::array<double, 3>& average);
