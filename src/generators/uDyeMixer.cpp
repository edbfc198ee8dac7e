/*
 * Predicts the colour a weighted dye mix gives on leather, and searches for two- to four-dye
 * recipes that come close to a target colour. Both directions work in K/S, the
 * absorption-to-scattering ratio, where each dye adds an amount proportional to its share on top
 * of the bare leather. Start-up code turns the swatches of two dye lines into shared pigment
 * tables, which the lookups, the prediction and the search then read. The search solves for
 * non-negative dye weights in K/S, then ranks each candidate by running it through the forward
 * prediction and measuring the Lab distance to the target.
 */
#include "generators/uDyeMixer.h"

#include "platform/NumberText.h"
#include "platform/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct TDyeTables {
    TDyeLin LeatherLinear{};
    TDyeLin KSLeather{};
    // Both arrays are indexed by index(system). Dict finds a pigment by id, while Ids keeps the
    // swatch order, which sets the order of listing and of the search.
    TDyePigmentDict Dict[2];
    QStringList Ids[2];
};

// Storage constructed on first use, so the start-up build below never meets
// an unconstructed table whatever the order of static initialisation.
TDyeTables& tables() {
    static TDyeTables t;
    return t;
}

// Any system other than dsCrafters falls to slot 0, so a third system needs a larger array in
// TDyeTables as well as a case here.
int index(TDyeSystem system) { return system == TDyeSystem::dsCrafters ? 1 : 0; }

const QString& diluentLabelJa() {
    static const QString s = QStringLiteral("希釈液");
    return s;
}

// The unit's initialisation: build the tables once when the program starts.
int gDyeInitCounter = 0;
struct TDyeUnitInit {
    // The counter is a constant-initialised int, so it is already 0 when this constructor runs.
    // Initialisers of other source files may run earlier and would find the tables still empty.
    TDyeUnitInit() {
        if (gDyeInitCounter++ == 0) BuildDyeTables();
    }
} gDyeUnitInit;

} // namespace

// ---------------------------------------------------------------- colour conversions

TDyeLin DyeRGBToLinear(const TDyeRGB& rgb) {
    auto channel = [](uint8_t byte) {
        const double c = byte / 255.0;
        // The sRGB decoding curve: linear near black, a power above it. Byte 10 (0.0392) still
        // takes the linear branch, byte 11 (0.0431) the power.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return {channel(rgb.R), channel(rgb.G), channel(rgb.B)};
}

TDyeRGB DyeLinearToRGB(const TDyeLin& lin) {
    auto channel = [](double x) -> uint8_t {
        const double s = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
        double v = 255.0 * s;
        // The negated test is true for NaN as well, which a plain v < 0.0 would let through to the
        // integer cast.
        if (!(v >= 0.0)) v = 0.0;  // also NaN
        if (v > 255.0) v = 255.0;
        return static_cast<uint8_t>(rounding::roundTiesToEven(v));
    };
    return {channel(lin[0]), channel(lin[1]), channel(lin[2])};
}

QString DyeRGBToHex(const TDyeRGB& rgb) {
    // Width 2 with zero fill keeps six digits: (10, 0, 255) gives #0a00ff.
    return QStringLiteral("#%1%2%3")
        .arg(rgb.R, 2, 16, QLatin1Char('0'))
        .arg(rgb.G, 2, 16, QLatin1Char('0'))
        .arg(rgb.B, 2, 16, QLatin1Char('0'));
}

double DyeKSOfReflectance(double R) {
    // Keeps the division finite for black and the result above zero for white: R = 0 counts as
    // 0.0001 and gives about 4999.
    R = std::clamp(R, 0.0001, 0.9999);
    return (1.0 - R) * (1.0 - R) / (2.0 * R);
}

// Inverts DyeKSOfReflectance by taking the root of its quadratic that lies in 0..1. For example R
// = 0.5 gives k = 0.25, and 1.25 - sqrt(0.0625 + 0.5) = 0.5 again.
double DyeReflectanceOfKS(double k) {
    // A dye lighter than the leather in a channel has a negative contribution there, and for k
    // between -2 and 0 the square root would be NaN.
    if (k < 0.0) k = 0.0;
    return 1.0 + k - std::sqrt(k * k + 2.0 * k);
}

// ---------------------------------------------------------------- swatches and pigments

TDyeSwatch MakeDyeSwatch(const QString& id, const QString& labelJa, const QString& labelEn, uint8_t r, uint8_t g,
                         uint8_t b) {
    return {id, labelJa, labelEn, {r, g, b}};
}

std::vector<TDyeSwatch> BuildRenSwatches() {
    // The bare leather must stay first: BuildDyeTables takes the front entry as the base colour
    // for both dye lines, and recognises it by the id "natural" as well.
    return {
        MakeDyeSwatch("natural", QStringLiteral("ベース革・ナチュラル"), "Natural", 187, 142, 123),
        MakeDyeSwatch("navy_blue", QStringLiteral("ネイビーブルー"), "Navy Blue", 39, 39, 53),
        MakeDyeSwatch("lemon_yellow", QStringLiteral("レモンイエロー"), "Lemon Yellow", 193, 151, 50),
        MakeDyeSwatch("cherry_red", QStringLiteral("チェリーレッド"), "Cherry Red", 133, 31, 29),
        MakeDyeSwatch("maron_brown", QStringLiteral("マロンブラウン"), "Maron Brown", 117, 41, 35),
        MakeDyeSwatch("banana_yellow", QStringLiteral("バナナイエロー"), "Banana Yellow", 177, 99, 32),
        MakeDyeSwatch("wine_red", QStringLiteral("ワインレッド"), "Wine Red", 124, 44, 49),
        MakeDyeSwatch("cocoa_brown", QStringLiteral("ココアブラウン"), "Cocoa Brown", 50, 33, 34),
        MakeDyeSwatch("carrot_orange", QStringLiteral("キャロットオレンジ"), "Carrot Orange", 165, 39, 30),
        MakeDyeSwatch("sky_blue", QStringLiteral("スカイブルー"), "Sky Blue", 21, 57, 125),
        MakeDyeSwatch("deep_black", QStringLiteral("ディープブラック"), "Deep Black", 35, 36, 38),
    };
}

std::vector<TDyeSwatch> BuildCraftersSwatches() {
    // This line's English name is its key.
    return {
        MakeDyeSwatch("yellow", QStringLiteral("イエロー"), "yellow", 188, 110, 47),
        MakeDyeSwatch("orange", QStringLiteral("オレンジ"), "orange", 166, 51, 37),
        MakeDyeSwatch("magenta", QStringLiteral("マゼンタ"), "magenta", 166, 38, 48),
        MakeDyeSwatch("red", QStringLiteral("レッド"), "red", 132, 41, 40),
        MakeDyeSwatch("turquoise", QStringLiteral("ターコイズ"), "turquoise", 13, 77, 101),
        MakeDyeSwatch("blue", QStringLiteral("ブルー"), "blue", 27, 51, 100),
        MakeDyeSwatch("navy", QStringLiteral("ネイビー"), "navy", 29, 40, 67),
        MakeDyeSwatch("choco", QStringLiteral("チョコ (ブラウン50/ネイビー50)"), "choco", 70, 41, 47),
        MakeDyeSwatch("brown", QStringLiteral("ブラウン"), "brown", 143, 40, 37),
        MakeDyeSwatch("black", QStringLiteral("ブラック"), "black", 35, 34, 35),
    };
}

// Reads the leather's K/S from the shared tables, so BuildDyeTables must have filled KSLeather
// before the first call.
TDyePigment MakeDyePigment(const TDyeSwatch& swatch, double dilution) {
    TDyePigment p;
    p.Id = swatch.Id;
    p.LabelJa = swatch.LabelJa;
    p.LabelEn = swatch.LabelEn;
    p.RGB = swatch.RGB;
    p.RGBLinear = DyeRGBToLinear(swatch.RGB);
    const TDyeLin& ksLeather = tables().KSLeather;
    // A is the K/S a dye adds over the leather at full strength. The swatch is taken as the dye
    // diluted by the given factor, so with 2.0 a mix of half dye and half diluent adds 0.5 * 2 *
    // (swatch - leather) and lands on the swatch colour again.
    for (int c = 0; c < 3; ++c) p.A[c] = (DyeKSOfReflectance(p.RGBLinear[c]) - ksLeather[c]) * dilution;
    return p;
}

void BuildDyeTables() {
    TDyeTables& t = tables();
    // Start from empty, so a second build cannot list every id twice.
    for (int i = 0; i < 2; ++i) {
        t.Dict[i].clear();
        t.Ids[i].clear();
    }

    const std::vector<TDyeSwatch> ren = BuildRenSwatches();
    // The leather values come before any pigment is made, since each pigment's A is measured from
    // them.
    t.LeatherLinear = DyeRGBToLinear(ren.front().RGB);
    for (int c = 0; c < 3; ++c) t.KSLeather[c] = DyeKSOfReflectance(t.LeatherLinear[c]);

    const int renIndex = index(TDyeSystem::dsREN);
    for (const TDyeSwatch& s : ren) {
        TDyePigment p = MakeDyePigment(s, 2.0);
        if (p.Id == QLatin1String("natural")) {
            // The bare leather is this line's diluent.
            p.LabelJa = diluentLabelJa();
            p.LabelEn = QStringLiteral("Diluent");
            // Zero absorption means the diluent only takes up weight in a mix, which thins the
            // other dyes.
            p.A = {0.0, 0.0, 0.0};
        }
        t.Dict[renIndex].insert_or_assign(p.Id, p);
        t.Ids[renIndex].append(p.Id);
    }

    const int craftersIndex = index(TDyeSystem::dsCrafters);
    // This line has no swatch for its diluent, so the entry is put together by hand with the
    // leather's own colour.
    TDyePigment diluent;
    diluent.Id = QStringLiteral("diluent");
    diluent.LabelJa = diluentLabelJa();
    diluent.LabelEn = QStringLiteral("Diluent");
    diluent.RGBLinear = t.LeatherLinear;
    diluent.RGB = DyeLinearToRGB(t.LeatherLinear);
    diluent.A = {0.0, 0.0, 0.0};
    t.Dict[craftersIndex].insert_or_assign(diluent.Id, diluent);
    t.Ids[craftersIndex].append(diluent.Id);
    for (const TDyeSwatch& s : BuildCraftersSwatches()) {
        // The factor repeats the ChartDilution that GetDyeSystems reports for this line; the two
        // are separate literals and have to agree.
        TDyePigment p = MakeDyePigment(s, 2.0);
        t.Dict[craftersIndex].insert_or_assign(p.Id, p);
        t.Ids[craftersIndex].append(p.Id);
    }
}

// ---------------------------------------------------------------- lookups

const TDyeLin& GetLeatherLinear() { return tables().LeatherLinear; }
const TDyeLin& GetKSLeather() { return tables().KSLeather; }

std::vector<TDyeSystemInfo> GetDyeSystems() {
    return {{TDyeSystem::dsREN, QStringLiteral("Lized REN"), 2.0},
            {TDyeSystem::dsCrafters, QStringLiteral("Crafters Ink"), 2.0}};
}

double GetChartDilution(TDyeSystem system) {
    for (const TDyeSystemInfo& info : GetDyeSystems())
        if (info.System == system) return info.ChartDilution;
    return 1.0;
}

// Hands out the shared table itself, not a copy; BuildDyeTables clears it, so pointers to its
// entries do not survive a rebuild.
const TDyePigmentDict& GetPigmentDict(TDyeSystem system) { return tables().Dict[index(system)]; }

const QStringList& GetPigmentIds(TDyeSystem system) { return tables().Ids[index(system)]; }

QString GetDiluentId(TDyeSystem system) {
    return system == TDyeSystem::dsCrafters ? QStringLiteral("diluent") : QStringLiteral("natural");
}

// For an unknown id the result is false and pigment keeps its former value.
bool TryGetPigment(TDyeSystem system, const QString& id, TDyePigment& pigment) {
    const TDyePigmentDict& dict = GetPigmentDict(system);
    const auto it = dict.find(id);
    if (it == dict.end()) return false;
    pigment = it->second;
    return true;
}

// Replaces the list's content with the line's dyes in swatch order, leaving out the diluent, which
// the search adds by itself.
void ListSelectablePigments(TDyeSystem system, std::vector<TDyePigment>& list) {
    list.clear();
    const QString diluentId = GetDiluentId(system);
    const TDyePigmentDict& dict = GetPigmentDict(system);
    for (const QString& id : GetPigmentIds(system)) {
        if (id == diluentId || id == QLatin1String("natural")) continue;
        const auto it = dict.find(id);
        if (it != dict.end()) list.push_back(it->second);
    }
}

// ---------------------------------------------------------------- prediction

TDyePredictResult PredictMixColor(const std::vector<TDyeRecipeEntry>& recipe, TDyeSystem system) {
    const TDyeTables& t = tables();
    double W = 0.0;
    for (const TDyeRecipeEntry& e : recipe) W += e.Weight;
    TDyePredictResult result;
    // Without any weight there is nothing to divide by, and the answer is the bare leather.
    if (W <= 0.0) {
        result.RGBLinear = t.LeatherLinear;
        result.RGB = DyeLinearToRGB(t.LeatherLinear);
        return result;
    }
    const TDyePigmentDict& dict = GetPigmentDict(system);
    TDyeLin k = t.KSLeather;
    for (const TDyeRecipeEntry& e : recipe) {
        const auto it = dict.find(e.PigmentId);
        if (it == dict.end()) continue;  // counted in W, adds nothing: acts like diluent
        // Only proportions count: weights 1 and 1 give the same colour as 50 and 50, each dye
        // adding half of its A.
        for (int c = 0; c < 3; ++c) k[c] += (e.Weight / W) * it->second.A[c];
    }
    for (int c = 0; c < 3; ++c) result.RGBLinear[c] = DyeReflectanceOfKS(k[c]);
    result.RGB = DyeLinearToRGB(result.RGBLinear);
    return result;
}

// ---------------------------------------------------------------- colour difference

void RGBToLab(const TDyeRGB& rgb, double& L, double& a, double& b) {
    const TDyeLin lin = DyeRGBToLinear(rgb);
    const double R = lin[0], G = lin[1], B = lin[2];
    // Each row is divided by the white point, so that white gives 1 in X, Y and Z and hence L =
    // 100 with a and b near 0.
    const double X = (0.4124564 * R + 0.3575761 * G + 0.1804375 * B) / 0.95047;
    const double Y = (0.2126729 * R + 0.7151522 * G + 0.0721750 * B) / 1.0;
    const double Z = (0.0193339 * R + 0.1191920 * G + 0.9503041 * B) / 1.08883;
    auto f = [](double t) {
        // The straight piece replaces the cube root near black, where its slope grows without
        // limit. Both pieces meet at the threshold: (8 + 16) / 116 = 0.2069, the cube root of
        // 0.008856.
        return t > 0.008856451679035631 ? std::cbrt(t) : (903.2962962962963 * t + 16.0) / 116.0;
    };
    L = 116.0 * f(Y) - 16.0;
    a = 500.0 * (f(X) - f(Y));
    b = 200.0 * (f(Y) - f(Z));
}

// The plain Euclidean distance in Lab; black against white is about 100.
double DeltaE76(const TDyeRGB& c1, const TDyeRGB& c2) {
    double L1, a1, b1, L2, a2, b2;
    RGBToLab(c1, L1, a1, b1);
    RGBToLab(c2, L2, a2, b2);
    return std::sqrt((L1 - L2) * (L1 - L2) + (a1 - a2) * (a1 - a2) + (b1 - b2) * (b1 - b2));
}

// ---------------------------------------------------------------- solvers

bool SolveLeastSquares(const TDyeMatrix& M, const std::array<double, 3>& y, const std::vector<int>& indices,
                       std::vector<double>& x) {
    // Entry x[i] belongs to column indices[i], not to column i of M. On a false return x is left
    // as it was.
    const size_t m = indices.size();
    for (int col : indices)
        for (const auto& row : M)
            if (col < 0 || static_cast<size_t>(col) >= row.size()) return false;

    // Normal equations (M^T M) x = M^T y over the chosen columns, augmented.
    std::vector<std::vector<double>> a(m, std::vector<double>(m + 1, 0.0));
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < m; ++j)
            for (int c = 0; c < 3; ++c) a[i][j] += M[c][indices[i]] * M[c][indices[j]];
        for (int c = 0; c < 3; ++c) a[i][m] += M[c][indices[i]] * y[c];
    }

    for (size_t col = 0; col < m; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < m; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // No usable pivot means the chosen columns are dependent. With three channels, more than
        // three columns always are, apart from rounding.
        if (std::fabs(a[pivot][col]) < 1e-12) return false;
        std::swap(a[pivot], a[col]);
        for (size_t r = col + 1; r < m; ++r) {
            const double factor = a[r][col] / a[col][col];
            // Runs to m inclusive so that the right-hand side is eliminated along with the row.
            for (size_t j = col; j <= m; ++j) a[r][j] -= factor * a[col][j];
        }
    }

    x.assign(m, 0.0);
    // The test comes before the decrement, so the body sees m - 1 down to 0 without the unsigned
    // index wrapping.
    for (size_t i = m; i-- > 0;) {
        double s = a[i][m];
        for (size_t j = i + 1; j < m; ++j) s -= a[i][j] * x[j];
        x[i] = s / a[i][i];
    }
    return true;
}

// Finds the best non-negative weights by trying every non-empty set of columns: the constrained
// optimum is the ordinary least-squares solution over the columns it really uses. The result has n
// entries with 0 for unused columns, or is empty when no set qualifies.
std::vector<double> SolveNonNegative(const TDyeMatrix& M, const std::array<double, 3>& y, int n) {
    // Each column subset is one bit of the mask, so the count must stay small.
    if (n < 1 || n > 20) return {};
    for (const auto& row : M)
        if (row.size() < static_cast<size_t>(n)) return {};

    std::vector<double> best;
    double bestResidual = std::numeric_limits<double>::infinity();
    std::vector<int> indices;
    std::vector<double> coeffs;
    // For n = 4 this is 15 sets; mask 5 (binary 101) picks columns 0 and 2.
    for (uint32_t mask = 1; mask < (1u << n); ++mask) {
        indices.clear();
        for (int i = 0; i < n; ++i)
            if (mask & (1u << i)) indices.push_back(i);
        if (!SolveLeastSquares(M, y, indices, coeffs)) continue;
        // Tiny negatives are taken as rounding and become 0 below; anything lower rules the set
        // out.
        if (std::any_of(coeffs.begin(), coeffs.end(), [](double v) { return v < -0.000001; })) continue;

        std::vector<double> w(n, 0.0);
        for (size_t i = 0; i < indices.size(); ++i)
            if (coeffs[i] > 0.0) w[indices[i]] = coeffs[i];
        // Measured with the clipped weights, so sets are compared by what would really be
        // returned. On a tie the earlier mask stays.
        double residual = 0.0;
        for (int c = 0; c < 3; ++c) {
            double s = -y[c];
            for (int j = 0; j < n; ++j) s += M[c][j] * w[j];
            residual += s * s;
        }
        if (residual < bestResidual) {
            bestResidual = residual;
            best = std::move(w);
        }
    }
    return best;
}

// Visits the k-element subsets in lexicographic order until the callback returns false. The list
// passed in is reused for the next subset, so a callback that keeps it must copy it.
void ForEachCombination(const QStringList& ids, int k, const std::function<bool(const QStringList&)>& callback) {
    const int n = static_cast<int>(ids.size());
    if (k <= 0 || k > n) return;
    std::vector<int> idx(k);
    for (int i = 0; i < k; ++i) idx[i] = i;
    QStringList subset;
    while (true) {
        subset.clear();
        for (int i : idx) subset.append(ids[i]);
        if (!callback(subset)) return;
        // Position i can go no higher than n - k + i. With n = 5 and k = 3, {0, 3, 4} has its last
        // two places full, so the first moves to 1 and the rest restart behind it: {1, 2, 3}.
        int i = k - 1;
        while (i >= 0 && idx[i] >= n - k + i) --i;
        if (i < 0) return;
        ++idx[i];
        for (int j = i + 1; j < k; ++j) idx[j] = idx[j - 1] + 1;
    }
}

// ---------------------------------------------------------------- inverse search

TInverseResults InverseSearch(const TDyeRGB& target, TDyeSystem system, bool allowDilution) {
    std::vector<TDyePigment> selectable;
    ListSelectablePigments(system, selectable);
    QStringList candidates;
    for (const TDyePigment& p : selectable) candidates.append(p.Id);
    const QString diluentId = GetDiluentId(system);
    const TDyePigmentDict& dict = GetPigmentDict(system);
    const TDyeLin& ksLeather = GetKSLeather();

    // The target as excess absorption over the bare leather.
    const TDyeLin targetLinear = DyeRGBToLinear(target);
    std::array<double, 3> y;
    for (int c = 0; c < 3; ++c) y[c] = DyeKSOfReflectance(targetLinear[c]) - ksLeather[c];

    TInverseResults results;
    for (int K = 2; K <= 4; ++K) {
        // Gives every K an entry, even one skipped below for want of dyes.
        results[K] = TInverseResult();
        results[K].K = K;
    }

    for (int K = 2; K <= 4; ++K) {
        if (candidates.size() < K) continue;
        TInverseResult best;
        best.K = K;
        best.DeltaE = std::numeric_limits<double>::infinity();

        ForEachCombination(candidates, K, [&](const QStringList& subset) {
            std::vector<const TDyePigment*> dyes;
            for (const QString& id : subset) {
                const auto it = dict.find(id);
                // Returning true only passes over this subset; false would end the whole
                // enumeration.
                if (it == dict.end()) return true;
                dyes.push_back(&it->second);
            }
            TDyeMatrix M;
            // One row per channel and one column per dye in subset order, so w[j] is the weight of
            // subset[j].
            for (int c = 0; c < 3; ++c)
                for (const TDyePigment* d : dyes) M[c].push_back(d->A[c]);
            const std::vector<double> w = SolveNonNegative(M, y, K);
            if (w.empty()) return true;
            // h is the total dye share the target asks for: below 1 leaves room for diluent, above
            // 1 asks for more than undiluted dye can give.
            double h = 0.0;
            for (double v : w) h += v;

            std::vector<TDyeRecipeEntry> recipe;
            double dilution = 1.0;
            bool outOfGamut = false;
            // The slack of 0.001 lets a total that is barely over 1 pass as undiluted. With h =
            // 0.6 the mix gets 0.4 diluent and the dilution is 1 / 0.6 = 1.67.
            if (allowDilution && h <= 1.001) {
                for (int j = 0; j < K; ++j) recipe.push_back({subset[j], w[j]});
                const double diluent = std::max(0.0, 1.0 - h);
                if (diluent > 0.000001) recipe.push_back({diluentId, diluent});
                dilution = h > 0.000001 ? 1.0 / h : 1.0;
            } else {
                if (h <= 0.000001) return true;
                // Scaled to a total of 1, so h = 1.5 with weights 0.9 and 0.6 becomes 0.6 and 0.4.
                // Without dilution a total below 1 is scaled up the same way, and the colour
                // difference shows what that costs.
                for (int j = 0; j < K; ++j) recipe.push_back({subset[j], w[j] / h});
                outOfGamut = h > 1.001;
            }

            // Ranked by the rounded RGB the mix would show, not by the K/S residual, because the
            // scaling above can move the colour away from the solved one.
            const TDyePredictResult predicted = PredictMixColor(recipe, system);
            const double dE = DeltaE76(predicted.RGB, target);
            if (dE < best.DeltaE) {
                best.HasResult = true;
                best.DeltaE = dE;
                best.PredictedRGB = predicted.RGB;
                best.Dilution = dilution;
                best.OutOfGamut = outOfGamut;
                best.Recipe.clear();
                for (int j = 0; j < K; ++j) {
                    const auto it = dict.find(subset[j]);
                    const QString label = it != dict.end() ? it->second.LabelJa : subset[j];
                    // These are shares among the dyes alone, adding up to 1; the diluent appears
                    // only through Dilution. A share can be 0 when fewer than K dyes fit best.
                    best.Recipe.push_back({subset[j], label, h > kNumericZero ? w[j] / h : 0.0});
                }
            }
            return true;
        });
        // If no subset gave a recipe, the entry keeps an infinite DeltaE.
        results[K] = best;
    }
    return results;
}
