/*
 * Adjusts a dye recipe as its rows, unit, dye line and dilution change, and turns it into input
 * for the mixing model, display texts and a tinted leather picture. Row edits change FRecipe in
 * place and read FUnitIsML to decide whether the other weights must move too. FDilution stays
 * apart from the rows and enters the mix as a diluent entry only when a prediction is built. A
 * search result goes the other way and replaces rows, unit and dilution together. The picture
 * functions run in order: load, average, then tint with that average.
 */
#include "generators/uDyeRecipeEditor.h"

#include "platform/NumberText.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cmath>

// Q_INIT_RESOURCE declares a function at global scope, so it cannot be used inside a namespace;
// this wrapper has to stay outside the unnamed one below.
static void registerLeatherResource() { Q_INIT_RESOURCE(uDyeRecipeEditor); }

namespace {

QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

} // namespace

TDyeRecipeEditor::TDyeRecipeEditor() {
    FDilution = GetChartDilution(FSystem);
    buildDefaultRecipe();
}

double TDyeRecipeEditor::sum() const {
    double s = 0.0;
    for (const TDyeRecipeEntry& e : FRecipe) s += e.Weight;
    return s;
}

std::vector<TDyePigment> TDyeRecipeEditor::selectablePigments() const {
    std::vector<TDyePigment> list;
    ListSelectablePigments(FSystem, list);
    return list;
}

int TDyeRecipeEditor::selectableIndexOf(const QString& id) const {
    const std::vector<TDyePigment> list = selectablePigments();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].Id == id) return static_cast<int>(i);
    return -1;
}

void TDyeRecipeEditor::buildDefaultRecipe() {
    FRecipe.clear();
    const std::vector<TDyePigment> list = selectablePigments();
    const double amounts[2] = {FUnitIsML ? 1.0 : 60.0, FUnitIsML ? 1.0 : 40.0};
    for (std::size_t i = 0; i < list.size() && i < 2; ++i) FRecipe.push_back({list[i].Id, amounts[i]});
}

bool TDyeRecipeEditor::setSystem(TDyeSystem system) {
    if (system == FSystem) return false;
    // The line must change before the default recipe is built, because the selectable dyes are
    // listed for FSystem. The unit and the remembered millilitres stay as they are.
    FSystem = system;
    FDilution = GetChartDilution(system);
    buildDefaultRecipe();
    return true;
}

void TDyeRecipeEditor::reset() {
    FLastMLByPigment.clear();
    buildDefaultRecipe();
    FDilution = GetChartDilution(FSystem);
}

void TDyeRecipeEditor::setWeight(int row, double value) {
    if (row < 0 || row >= count()) return;
    // NaN and infinity become 0 here; otherwise they would spread to the other rows through the
    // rescaling below.
    double v = std::isfinite(value) ? std::max(0.0, value) : 0.0;
    if (!FUnitIsML) v = std::min(v, 100.0);
    if (!FUnitIsML) {
        // The old total of the other rows is taken before any of them changes. With 50/30/20 and
        // the first row set to 70, the others total 50 and share 30, giving 18 and 12.
        double others = 0.0;
        for (int j = 0; j < count(); ++j)
            if (j != row) others += FRecipe[static_cast<std::size_t>(j)].Weight;
        for (int j = 0; j < count(); ++j) {
            if (j == row) continue;
            double& w = FRecipe[static_cast<std::size_t>(j)].Weight;
            // Rows that are all practically zero have no proportions to keep, so they split the
            // rest evenly: 100/0/0 with the first set to 40 becomes 40/30/30.
            w = others > 0.001 ? w * (100.0 - v) / others : (100.0 - v) / std::max(1, count() - 1);
        }
    }
    FRecipe[static_cast<std::size_t>(row)].Weight = v;
}

void TDyeRecipeEditor::setPigment(int row, const QString& id) {
    if (row < 0 || row >= count()) return;
    FRecipe[static_cast<std::size_t>(row)].PigmentId = id;
}

bool TDyeRecipeEditor::deleteRow(int row) {
    if (!canRemove() || row < 0 || row >= count()) return false;
    const double removed = FRecipe[static_cast<std::size_t>(row)].Weight;
    FRecipe.erase(FRecipe.begin() + row);
    if (!FUnitIsML) {
        // The sum covers only the surviving rows and is fixed before the loop alters them.
        // Deleting 20 from 50/30/20 leaves 80, so the rows grow to 62.5 and 37.5; rows that are
        // all zero get equal shares.
        const double s = sum();
        for (TDyeRecipeEntry& e : FRecipe) e.Weight = s > 0 ? e.Weight + e.Weight / s * removed : 100.0 / count();
    }
    return true;
}

QString TDyeRecipeEditor::pickNextDye() const {
    for (const TDyePigment& p : selectablePigments()) {
        const bool used = std::any_of(FRecipe.begin(), FRecipe.end(),
                                      [&](const TDyeRecipeEntry& e) { return e.PigmentId == p.Id; });
        if (!used) return p.Id;
    }
    return {};
}

bool TDyeRecipeEditor::addDye() {
    if (!canAdd()) return false;
    const QString id = pickNextDye();
    if (id.isEmpty()) return false;
    if (FUnitIsML) {
        FRecipe.push_back({id, 1.0});
    } else {
        const int n = count() + 1;
        // Earlier proportions are dropped: a third dye turns 60/40 into three rows of 33.3. n - 1
        // is the old row count, so with no rows the loop does not run and nothing divides by zero.
        for (TDyeRecipeEntry& e : FRecipe) e.Weight = (100.0 - 100.0 / n) / (n - 1);
        FRecipe.push_back({id, 100.0 / n});
    }
    return true;
}

bool TDyeRecipeEditor::setUnitIsML(bool ml) {
    if (ml == FUnitIsML) return false;
    if (ml) {
        // One remembered dye is enough to restore from memory, and rows without an entry then get
        // 1 mL. Percent edits do not carry over to remembered dyes. With none remembered, 60/40 %
        // becomes 6/4 mL.
        const bool remembered = std::any_of(FRecipe.begin(), FRecipe.end(), [&](const TDyeRecipeEntry& e) {
            return FLastMLByPigment.count(e.PigmentId) != 0;
        });
        for (TDyeRecipeEntry& e : FRecipe) {
            if (remembered) {
                const auto it = FLastMLByPigment.find(e.PigmentId);
                e.Weight = it != FLastMLByPigment.end() ? it->second : 1.0;
            } else {
                e.Weight /= 10.0;
            }
        }
    } else {
        // Amounts are saved before the conversion overwrites them. The key is the pigment, so of
        // two rows with the same dye the later one is kept. 3 mL and 1 mL then become 75 % and 25
        // %.
        for (const TDyeRecipeEntry& e : FRecipe) FLastMLByPigment[e.PigmentId] = e.Weight;
        const double total = sum();
        for (TDyeRecipeEntry& e : FRecipe)
            e.Weight = total > 0.001 ? e.Weight / total * 100.0 : 100.0 / std::max(count(), 1);
    }
    FUnitIsML = ml;
    return true;
}

// The unit is set directly, so millilitres on screen are not remembered. FSystem is untouched, so
// the result has to belong to the current line; one without a recipe leaves no rows and dilution
// 1.
void TDyeRecipeEditor::applyInverseResult(const TInverseResult& result) {
    FUnitIsML = false;
    FRecipe.clear();
    for (const TInverseRecipeEntry& e : result.Recipe) FRecipe.push_back({e.PigmentId, e.Fraction * 100.0});
    setDilution(result.Dilution);
}

std::vector<TDyeRecipeEntry> TDyeRecipeEditor::buildPredictRecipe() const {
    std::vector<TDyeRecipeEntry> recipe = FRecipe;
    // Works in either unit, since the model uses only ratios. Rows totalling 100 at dilution 2.5
    // get 150 of diluent, so the dyes make up 100 of 250 parts.
    if (FDilution > 1.0) recipe.push_back({GetDiluentId(FSystem), (FDilution - 1.0) * sum()});
    return recipe;
}

QString TDyeRecipeEditor::diluentInfoText() const {
    if (FDilution <= 1.0001) return QStringLiteral("希釈なし");
    const double s = sum();
    const double d = (FDilution - 1.0) * s;
    if (FUnitIsML)
        return QStringLiteral("→ 希釈液 %1 mL  (合計 %2 mL)").arg(fixed(d, 1), fixed(s + d, 1));
    return QStringLiteral("→ 希釈液 %1%  (染料の%2倍量)").arg(fixed(d, 0), fixed(FDilution - 1.0, 1));
}

// ---- Texts and colours ------------------------------------------------------------------------

QString dyeRGBText(const TDyeRGB& rgb) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(rgb.R).arg(rgb.G).arg(rgb.B);
}

QString dyeHexText(const TDyeRGB& rgb) { return DyeRGBToHex(rgb).toUpper(); }

TAlphaColor dyeRGBToAlphaColor(const TDyeRGB& rgb) {
    return 0xFF000000u | (TAlphaColor(rgb.R) << 16) | (TAlphaColor(rgb.G) << 8) | TAlphaColor(rgb.B);
}

// The alpha byte is dropped, so only opaque colours survive a round trip.
TDyeRGB dyeRGBOfAlphaColor(TAlphaColor color) {
    return {static_cast<uint8_t>((color >> 16) & 0xFF), static_cast<uint8_t>((color >> 8) & 0xFF),
            static_cast<uint8_t>(color & 0xFF)};
}

std::optional<TDyeRGB> ParseHexColor(const QString& text) {
    QString s = text.trimmed();
    if (s.startsWith(QLatin1Char('#'))) s.remove(0, 1);
    if (s.size() != 6) return std::nullopt;
    // toUInt alone is too lenient because it skips blanks: "# 12345" still has six characters once
    // the "#" is gone. The code limit keeps out Latin-1 letters that a locale might accept.
    for (const QChar c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 127) return std::nullopt;
    bool ok = false;
    const uint value = s.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return TDyeRGB{static_cast<uint8_t>((value >> 16) & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
                   static_cast<uint8_t>(value & 0xFF)};
}

int bestInverseK(const TInverseResults& results) {
    int best = 0;
    for (int K = 2; K <= 4; ++K) {
        const TInverseResult& r = results[K];
        // The test for 0 must come first, because results[0] lies outside the K range and at()
        // would throw.
        if (r.HasResult && (best == 0 || r.DeltaE < results[best].DeltaE)) best = K;
    }
    return best;
}

QString inverseCardTitle(int K) { return QString::number(K) + QStringLiteral("色レシピ"); }

QString inverseDeltaEText(double deltaE) { return QStringLiteral("ΔE ") + fixed(deltaE, 1); }

// Compares the unrounded value, so 5.04 is orange although its text reads 5.0.
TAlphaColor inverseDeltaEColor(double deltaE) {
    if (deltaE <= 5.0) return 0xFF228B22u;
    if (deltaE <= 10.0) return 0xFFFFA500u;
    return 0xFFDC143Cu;
}

QString inverseRecipeLine(const TInverseRecipeEntry& entry) {
    return QStringLiteral("・%1  %2%").arg(entry.LabelJa, fixed(entry.Fraction * 100.0, 1));
}

QString inverseDilutionText(double dilution) {
    // Smaller excesses could print as 1.00 with two decimals, so they count as undiluted.
    if (dilution > 1.005) return QStringLiteral("希釈倍率 %1倍").arg(fixed(dilution, 2));
    return QStringLiteral("希釈なし");
}

// ---- Leather picture --------------------------------------------------------------------------

QImage loadLeatherTexture() {
    // The resource has to be registered before its path is opened.
    registerLeatherResource();
    QImage image(QStringLiteral(":/dye/LEATHER_NATURAL.png"));
    if (image.isNull()) {
        image = QImage(128, 128, QImage::Format_RGB32);
        image.fill(QColor::fromRgba(0xFFD2B48Cu));
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

std::array<double, 3> averageTextureColor(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {187.0, 142.0, 123.0};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Integer division makes the sample count vary: a width of 200 gives step 3 and 67 columns,
    // while below 128 every column is read.
    const int stepX = std::max(1, rgb.width() / 64), stepY = std::max(1, rgb.height() / 64);
    double r = 0, g = 0, b = 0;
    long n = 0;
    for (int y = 0; y < rgb.height(); y += stepY) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += stepX) {
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
            ++n;
        }
    }
    if (n == 0) return {187.0, 142.0, 123.0};
    return {r / n, g / n, b / n};
}

QImage tintLeatherTexture(const QImage& picture, const TDyeRGB& target, const std::array<double, 3>& average) {
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    // The average should come from the same picture, or the result misses the target. With average
    // 187 and target 51, a pixel of 187 becomes 51 and one of 200 becomes 55.
    const double f[3] = {target.R / std::max(1.0, average[0]), target.G / std::max(1.0, average[1]),
                         target.B / std::max(1.0, average[2])};
    auto channel = [](int value, double factor) {
        return static_cast<int>(std::min<int64_t>(255, rounding::roundTiesToEven(value * factor)));
    };
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgb(channel(qRed(p), f[0]), channel(qGreen(p), f[1]), channel(qBlue(p), f[2]));
        }
    }
    return out;
}
