// Dye mixing model of the dye simulator: predicts the colour a recipe of
// liquid leather dyes gives on natural vegetable-tanned leather (Kubelka-Munk
// per linear-light channel, dyes adding absorption in proportion to their
// share), and searches the two-, three- and four-dye recipes of one dye line
// closest to a target colour (CIE76 Delta E). The pigment tables are built
// from measured swatches once, when the program starts, and only read after.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// An sRGB colour, 0..255 per channel.
struct TDyeRGB {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    bool operator==(const TDyeRGB&) const = default;
};

// One value per channel (index 0 = R, 1 = G, 2 = B): linear-light reflectance
// 0..1, or a per-channel K/S or absorption.
using TDyeLin = std::array<double, 3>;

enum class TDyeSystem { dsREN, dsCrafters };

// One measured colour-chart swatch.
struct TDyeSwatch {
    QString Id;
    QString LabelJa;
    QString LabelEn;
    TDyeRGB RGB;
};

// A dye ready for mixing: its absorption A per channel in K/S units at full
// strength (negative where the swatch is lighter than the leather).
struct TDyePigment {
    QString Id;
    QString LabelJa;
    QString LabelEn;
    TDyeRGB RGB;
    TDyeLin RGBLinear{};
    TDyeLin A{};
};

// Weights in any unit; only their ratios count.
struct TDyeRecipeEntry {
    QString PigmentId;
    double Weight = 0.0;
};

struct TDyeSystemInfo {
    TDyeSystem System = TDyeSystem::dsREN;
    QString LabelJa;
    double ChartDilution = 1.0;  // the dilution at which the line's chart was painted
};

struct TDyePredictResult {
    TDyeRGB RGB;
    TDyeLin RGBLinear{};
};

struct TInverseRecipeEntry {
    QString PigmentId;
    QString LabelJa;
    double Fraction = 0.0;  // share among the dyes, 0..1
};

// The best recipe of K dyes. Dilution is total liquid over dye (at least 1);
// OutOfGamut tells that the target is darker than the undiluted dyes reach.
struct TInverseResult {
    bool HasResult = false;
    int32_t K = 0;
    double DeltaE = 0.0;
    TDyeRGB PredictedRGB;
    double Dilution = 0.0;
    bool OutOfGamut = false;
    std::vector<TInverseRecipeEntry> Recipe;
};

// The best recipes of two, three and four dyes, indexed by K (2..4).
struct TInverseResults {
    std::array<TInverseResult, 3> Items;
    TInverseResult& operator[](int K) { return Items.at(static_cast<size_t>(K - 2)); }
    const TInverseResult& operator[](int K) const { return Items.at(static_cast<size_t>(K - 2)); }
};

using TDyePigmentDict = std::map<QString, TDyePigment>;
// Three rows (channels) by n columns (dyes).
using TDyeMatrix = std::array<std::vector<double>, 3>;

// sRGB bytes <-> linear light; back to bytes rounds halves to even.
TDyeLin DyeRGBToLinear(const TDyeRGB& rgb);
TDyeRGB DyeLinearToRGB(const TDyeLin& lin);
// "#rrggbb" in lower case.
QString DyeRGBToHex(const TDyeRGB& rgb);

// Kubelka-Munk: K/S of a reflectance (limited to 0.0001..0.9999) and the
// reflectance of a K/S value (negative values count as 0).
double DyeKSOfReflectance(double R);
double DyeReflectanceOfKS(double k);

TDyeSwatch MakeDyeSwatch(const QString& id, const QString& labelJa, const QString& labelEn, uint8_t r, uint8_t g,
                         uint8_t b);
std::vector<TDyeSwatch> BuildRenSwatches();
std::vector<TDyeSwatch> BuildCraftersSwatches();
// The swatch's excess absorption over the bare leather, scaled by the dilution
// it was painted at, which gives that of the pure dye.
TDyePigment MakeDyePigment(const TDyeSwatch& swatch, double dilution);
// (Re)builds the leather colour and both lines' pigments; runs once at start.
void BuildDyeTables();

// The bare leather: its linear colour and its K/S per channel.
const TDyeLin& GetLeatherLinear();
const TDyeLin& GetKSLeather();

std::vector<TDyeSystemInfo> GetDyeSystems();
double GetChartDilution(TDyeSystem system);
const TDyePigmentDict& GetPigmentDict(TDyeSystem system);
const QStringList& GetPigmentIds(TDyeSystem system);
QString GetDiluentId(TDyeSystem system);
bool TryGetPigment(TDyeSystem system, const QString& id, TDyePigment& pigment);
// Clears `list` and adds the dyes a user can pick, in pigment order.
void ListSelectablePigments(TDyeSystem system, std::vector<TDyePigment>& list);

// Ids not in the line's dictionary count in the total weight and add nothing,
// like the diluent; a total of 0 or less gives the bare leather.
TDyePredictResult PredictMixColor(const std::vector<TDyeRecipeEntry>& recipe, TDyeSystem system);

// CIELAB (D65) of an sRGB colour, and the CIE76 distance of two colours.
void RGBToLab(const TDyeRGB& rgb, double& L, double& a, double& b);
double DeltaE76(const TDyeRGB& c1, const TDyeRGB& c2);

// Least squares over the chosen columns by the normal equations and Gaussian
// elimination with partial pivoting; false when singular (pivot below 1e-12)
// or when an index is not a column of M.
bool SolveLeastSquares(const TDyeMatrix& M, const std::array<double, 3>& y, const std::vector<int>& indices,
                       std::vector<double>& x);
// The non-negative weights over the first n columns with the smallest
// residual, trying every non-empty column subset (2^n - 1 solves); empty when
// no subset is acceptable or n is not a usable column count (1..20).
std::vector<double> SolveNonNegative(const TDyeMatrix& M, const std::array<double, 3>& y, int n);
// Calls `callback` with every k-subset of `ids` in lexicographic order until it returns false.
void ForEachCombination(const QStringList& ids, int k, const std::function<bool(const QStringList&)>& callback);

// The best recipes of 2, 3 and 4 dyes of the line for the target colour.
// Exhaustive: 45 + 120 + 210 subsets for ten dyes.
TInverseResults InverseSearch(const TDyeRGB& target, TDyeSystem system, bool allowDilution);
