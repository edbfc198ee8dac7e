// Thread catalog: loading the compiled-in table, lookups by thread id, labels and
// the colour walk along multi-colour threads.
#include "stitching/UKorvel_threads.h"

#include "platform/NumberText.h"

#include <QFile>
#include <QStringList>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <optional>

// Resources of a static library are registered by hand; the macro declares an
// extern function and must therefore stand outside every namespace.
static void registerThreadCatalogResource() { Q_INIT_RESOURCE(UKorvel_threads); }

namespace {

constexpr float kSizeTolerance = 0.001f; // mm; a diameter names a size when closer than this

// ---- reading the tab-separated tables ----

// The rows of a table under its header; a header that differs from the expected
// one means the file and this reader disagree, and the table is refused whole.
std::vector<QStringList> readTable(const QString& path, const QStringList& header) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("thread catalog: cannot open %s", qPrintable(path));
        return {};
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    std::vector<QStringList> rows;
    bool headerSeen = false;
    for (QString line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty()) continue;
        QStringList fields = line.split(u'\t', Qt::KeepEmptyParts);
        if (!headerSeen) {
            if (fields != header) {
                qWarning("thread catalog: unexpected columns in %s", qPrintable(path));
                return {};
            }
            headerSeen = true;
            continue;
        }
        if (fields.size() != header.size()) {
            qWarning("thread catalog: skipping a row of %s with %d fields", qPrintable(path), int(fields.size()));
            continue;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

std::optional<float> parseLength(const QString& text) {
    const auto value = numtext::parseFloat(text.toStdString());
    if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
    return value;
}

std::optional<int> parseCount(const QString& text) {
    const auto value = numtext::parseInt(text.toStdString());
    if (!value || *value < 0 || *value > 1000) return std::nullopt;
    return int(*value);
}

// Eight hexadecimal digits, alpha first.
std::optional<TAlphaColor> parseColor(const QString& text) {
    if (text.size() != 8) return std::nullopt;
    TAlphaColor value = 0;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        int digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else return std::nullopt;
        value = (value << 4) | TAlphaColor(digit);
    }
    return value;
}

template <typename T, size_t N>
std::optional<T> parseName(const QString& text, const std::pair<const char16_t*, T> (&names)[N]) {
    for (const auto& [name, value] : names)
        if (text == QStringView(name)) return value;
    return std::nullopt;
}

const std::pair<const char16_t*, TThreadTwist> kTwistNames[] = {
    {u"twZ", twZ}, {u"twS", twS}, {u"twBraid", twBraid}};
const std::pair<const char16_t*, TThreadTwistOverride> kTwistOverrideNames[] = {
    {u"tiInherit", tiInherit}, {u"tiZ", tiZ}, {u"tiS", tiS}, {u"tiBraid", tiBraid}};
const std::pair<const char16_t*, TThreadKind> kKindNames[] = {
    {u"tkSolid", tkSolid}, {u"tkGradient", tkGradient}, {u"tkSequence", tkSequence}};

// A blank-separated list; nullopt when any item fails.
template <typename T, typename Parse>
std::optional<std::vector<T>> parseList(const QString& text, Parse parse) {
    std::vector<T> items;
    for (const QString& item : text.split(u' ', Qt::SkipEmptyParts)) {
        const auto value = parse(item);
        if (!value) return std::nullopt;
        items.push_back(*value);
    }
    return items;
}

// The series a row of the sizes, sites or colours table belongs to.
TThreadSeriesInfo* seriesForRow(std::vector<TThreadSeriesInfo>& table, const QString& key, const char* what) {
    for (auto& series : table)
        if (series.Key == key) return &series;
    qWarning("thread catalog: %s row for unknown series %s", what, qPrintable(key));
    return nullptr;
}

std::vector<TThreadSeriesInfo> loadThreadCatalog() {
    registerThreadCatalogResource();
    std::vector<TThreadSeriesInfo> table;

    for (const QStringList& r : readTable(QStringLiteral(":/threads/series.tsv"),
                                          {"Key", "Brand", "BrandJa", "Series", "SeriesJa", "Material",
                                           "MaterialJa", "Twist", "Strands"})) {
        const auto twist = parseName(r[7], kTwistNames);
        const auto strands = parseCount(r[8]);
        if (r[0].isEmpty() || !twist || !strands) {
            qWarning("thread catalog: bad series row %s", qPrintable(r[0]));
            continue;
        }
        TThreadSeriesInfo series;
        series.Key = r[0];
        series.Brand = r[1];
        series.BrandJa = r[2];
        series.Series = r[3];
        series.SeriesJa = r[4];
        series.Material = r[5];
        series.MaterialJa = r[6];
        series.Twist = *twist;
        series.Strands = *strands;
        table.push_back(std::move(series));
    }

    for (const QStringList& r : readTable(QStringLiteral(":/threads/sizes.tsv"),
                                          {"Key", "Name", "Diameter", "Twist", "Strands", "CodePrefix"})) {
        TThreadSeriesInfo* series = seriesForRow(table, r[0], "size");
        const auto diameter = parseLength(r[2]);
        const auto twist = parseName(r[3], kTwistOverrideNames);
        const auto strands = parseCount(r[4]);
        if (!series || !diameter || !twist || !strands) continue;
        series->Sizes.push_back(makeThreadSize(r[1], *diameter, *twist, *strands, r[5]));
    }

    for (const QStringList& r : readTable(QStringLiteral(":/threads/sites.tsv"), {"Key", "Name", "NameJa", "URL"})) {
        if (TThreadSeriesInfo* series = seriesForRow(table, r[0], "site"))
            series->Sites.push_back(makeThreadSite(r[1], r[3], r[2]));
    }

    for (const QStringList& r : readTable(QStringLiteral(":/threads/colors.tsv"),
                                          {"Key", "Code", "Name", "Color", "Kind", "Cycle", "CycleMm", "Spans",
                                           "BlendMm"})) {
        TThreadSeriesInfo* series = seriesForRow(table, r[0], "colour");
        const auto color = parseColor(r[3]);
        const auto kind = parseName(r[4], kKindNames);
        const auto cycle = parseList<TAlphaColor>(r[5], parseColor);
        const auto cycleMm = parseLength(r[6]);
        const auto spans = parseList<float>(r[7], parseLength);
        const auto blendMm = parseLength(r[8]);
        if (!series || r[1].isEmpty() || !color || !kind || !cycle || !cycleMm || !spans || !blendMm) {
            qWarning("thread catalog: bad colour row %s:%s", qPrintable(r[0]), qPrintable(r[1]));
            continue;
        }
        if (spans->empty())
            series->Colors.push_back(makeThreadColor(r[1], r[2], *color, *kind, *cycle, *cycleMm));
        else
            series->Colors.push_back(makeThreadColorWithSpans(r[1], r[2], *color, *kind, *cycle, *spans, *blendMm));
    }
    return table;
}

// Loaded once, on first use; a function-local static makes the first use safe
// even if it ever happens off the main thread. Nothing changes it afterwards.
const std::vector<TThreadSeriesInfo>& catalog() {
    static const std::vector<TThreadSeriesInfo> table = loadThreadCatalog();
    return table;
}

bool isJa(QStringView lang) { return sameThreadText(lang, u"ja"); }

const TThreadSeriesInfo* seriesByKey(QStringView key) {
    for (const auto& series : catalog())
        if (sameThreadText(series.Key, key)) return &series;
    return nullptr;
}

const TThreadColorInfo* colorById(QStringView threadId) {
    QStringView key, code;
    if (!splitThreadId(threadId, key, code)) return nullptr;
    const TThreadSeriesInfo* series = seriesByKey(key);
    if (!series) return nullptr;
    for (const auto& color : series->Colors)
        if (sameThreadText(color.Code, code)) return &color;
    return nullptr;
}

// Index of the first size whose diameter is within the tolerance, -1 when none.
int sizeIndexByDiameter(const TThreadSeriesInfo& series, float diameter) {
    for (size_t i = 0; i < series.Sizes.size(); ++i)
        if (std::fabs(series.Sizes[i].Diameter - diameter) < kSizeTolerance) return int(i);
    return -1;
}

TThreadTwist twistOf(TThreadTwistOverride twist, TThreadTwist inherited) {
    switch (twist) {
    case tiZ: return twZ;
    case tiS: return twS;
    case tiBraid: return twBraid;
    case tiInherit: break;
    }
    return inherited;
}

QString millimetres(float value) { return QString::fromStdString(numtext::formatFixed(value, 2)) + QStringLiteral(" mm"); }

} // namespace

// ---- the table ----

void initThreadCatalog() { catalog(); }

int getThreadSeriesCount() { return int(catalog().size()); }

TThreadSeriesInfo getThreadSeries(int aIndex) {
    const auto& table = catalog();
    if (aIndex < 0 || size_t(aIndex) >= table.size()) return {};
    return table[size_t(aIndex)];
}

int findThreadSeriesIndex(const QString& aKey) {
    const auto& table = catalog();
    for (size_t i = 0; i < table.size(); ++i)
        if (sameThreadText(table[i].Key, aKey)) return int(i);
    return -1;
}

// ---- thread ids ----

bool sameThreadText(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    const auto fold = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a[i].unicode()) != fold(b[i].unicode())) return false;
    return true;
}

bool splitThreadId(QStringView aThreadId, QStringView& aKey, QStringView& aCode) {
    const qsizetype colon = aThreadId.indexOf(u':');
    if (colon < 0) {
        aKey = {};
        aCode = {};
        return false;
    }
    aKey = aThreadId.left(colon);
    aCode = aThreadId.mid(colon + 1);
    return true;
}

bool findThreadColor(const QString& aThreadId, TThreadColorInfo& aColor) {
    aColor = {};
    const TThreadColorInfo* color = colorById(aThreadId);
    if (!color) return false;
    aColor = *color;
    return true;
}

float calcThreadSpansTotal(const TThreadColorInfo& aColor) {
    if (aColor.Spans.size() != aColor.Cycle.size()) return 0;
    float total = 0;
    for (float span : aColor.Spans) total += span;
    return total;
}

float getThreadCycleMm(const QString& aThreadId, float aDefault) {
    const TThreadColorInfo* color = colorById(aThreadId);
    if (!color) return aDefault;
    const float spans = calcThreadSpansTotal(*color);
    if (spans > 0) return spans;
    if (color->CycleMm > 0) return color->CycleMm;
    return aDefault;
}

TAlphaColor blendThreadColors(TAlphaColor aFrom, TAlphaColor aTo, float aT) {
    // Callers pass 0 .. 1; anything else (NaN included) is held to that range so
    // a channel can neither wrap nor come from an undefined conversion.
    const double t = aT > 0 ? std::min(double(aT), 1.0) : 0.0;
    const auto channel = [t](uint8_t from, uint8_t to) {
        const int64_t v = rounding::roundTiesToEven(from + t * (int(to) - int(from)));
        return uint8_t(std::clamp<int64_t>(v, 0, 255));
    };
    return makeAlphaColor(255, channel(redOf(aFrom), redOf(aTo)), channel(greenOf(aFrom), greenOf(aTo)),
                          channel(blueOf(aFrom), blueOf(aTo)));
}

TAlphaColor calcThreadColorAt(const QString& aThreadId, TAlphaColor aFallback, float aPosMm, float aCycleMm) {
    const TThreadColorInfo* color = colorById(aThreadId);
    if (!color) return aFallback;
    return calcThreadColorAt(*color, aPosMm, aCycleMm);
}

TAlphaColor calcThreadColorAt(const TThreadColorInfo& aColor, float aPosMm, float aCycleMm) {
    const TThreadColorInfo* c = &aColor;
    const size_t n = c->Cycle.size();
    if (c->Kind == tkSolid || n == 0) return c->Color;

    const double spansTotal = calcThreadSpansTotal(*c);
    const double cycle = spansTotal > 0 ? spansTotal : (c->CycleMm > 0 ? double(c->CycleMm) : double(aCycleMm));
    // A position or cycle that is not a number tells nothing about where we are
    // on the thread: show the thread's overall colour.
    if (!(cycle > 0) || !std::isfinite(cycle) || !std::isfinite(aPosMm)) return c->Color;

    const double q = aPosMm / cycle;
    const double f = q - std::floor(q); // 0 <= f <= 1; 1 only for tiny negative positions

    if (spansTotal > 0) {
        // Position 0 lies in the middle of the first span.
        double p = c->Spans[0] / 2.0 + f * cycle;
        if (p >= cycle) p -= cycle;
        const double blend = c->BlendMm;
        const double h = blend / 2;
        if (p < h) return blendThreadColors(c->Cycle[n - 1], c->Cycle[0], float((p + h) / blend));
        double a = 0;
        for (size_t i = 0; i < n; ++i) {
            a += c->Spans[i];
            if (p < a - h) return c->Cycle[i];
            if (p < a + h) return blendThreadColors(c->Cycle[i], c->Cycle[(i + 1) % n], float((p - (a - h)) / blend));
        }
        return c->Cycle[n - 1];
    }

    if (c->Kind == tkSequence) {
        const size_t i = std::min(size_t(f * double(n)), n - 1);
        return c->Cycle[i];
    }

    // Gradient without spans: a triangle wave from the first colour to the last
    // and back within one cycle.
    double u = 2 * f;
    if (u > 1) u = 2 - u;
    const double x = double(n - 1) * u;
    const size_t i = size_t(x);
    if (i < n - 1) return blendThreadColors(c->Cycle[i], c->Cycle[i + 1], float(x - double(i)));
    return c->Cycle[n - 1];
}

bool getThreadStructure(const QString& aThreadId, float aDiameter, TThreadTwist& aTwist, int& aStrands) {
    aTwist = twZ;
    aStrands = 0;
    QStringView key, code;
    if (!splitThreadId(aThreadId, key, code)) return false;
    const TThreadSeriesInfo* series = seriesByKey(key);
    if (!series) return false;
    aTwist = series->Twist;
    aStrands = series->Strands;
    if (aDiameter > 0) {
        const int index = sizeIndexByDiameter(*series, aDiameter);
        if (index >= 0) {
            const TThreadSizeInfo& size = series->Sizes[size_t(index)];
            aTwist = twistOf(size.Twist, aTwist);
            if (size.Strands > 0) aStrands = size.Strands;
        }
    }
    return true;
}

// ---- labels ----

QString getThreadBrandLabel(const TThreadSeriesInfo& aSeries, const QString& aLang) {
    if (isJa(aLang) && !aSeries.BrandJa.isEmpty()) return aSeries.BrandJa + QStringLiteral(" (") + aSeries.Brand + u')';
    return aSeries.Brand;
}

QString getThreadSeriesLabel(const TThreadSeriesInfo& aSeries, const QString& aLang) {
    const QString name = isJa(aLang) && !aSeries.SeriesJa.isEmpty() ? aSeries.SeriesJa : aSeries.Series;
    QString label = getThreadBrandLabel(aSeries, aLang);
    if (!name.isEmpty()) label += u' ' + name;
    return label;
}

QString getThreadSiteLabel(const TThreadSiteInfo& aSite, const QString& aLang) {
    return isJa(aLang) && !aSite.NameJa.isEmpty() ? aSite.NameJa : aSite.Name;
}

QString getThreadTwistName(TThreadTwist aTwist, const QString& aLang) {
    const bool ja = isJa(aLang);
    switch (aTwist) {
    case twS: return ja ? QStringLiteral("右撚り／S撚り") : QStringLiteral("S-twist");
    case twBraid: return ja ? QStringLiteral("編み込み") : QStringLiteral("Braided");
    case twZ: break;
    }
    return ja ? QStringLiteral("左撚り／Z撚り") : QStringLiteral("Z-twist");
}

TThreadTwist getThreadSizeTwist(const TThreadSeriesInfo& aSeries, int aSizeIndex) {
    if (aSizeIndex < 0 || size_t(aSizeIndex) >= aSeries.Sizes.size()) return aSeries.Twist;
    return twistOf(aSeries.Sizes[size_t(aSizeIndex)].Twist, aSeries.Twist);
}

QString formatThreadSize(const TThreadSizeInfo& aSize) {
    if (aSize.Name.isEmpty()) return millimetres(aSize.Diameter);
    return aSize.Name + QStringLiteral(" (") + millimetres(aSize.Diameter) + u')';
}

QString getThreadSizeLabel(const TThreadSeriesInfo& aSeries, int aSizeIndex, const QString& aLang) {
    if (aSizeIndex < 0 || size_t(aSizeIndex) >= aSeries.Sizes.size()) return {};
    QString label = formatThreadSize(aSeries.Sizes[size_t(aSizeIndex)]);
    const TThreadTwist first = getThreadSizeTwist(aSeries, 0);
    bool mixed = false;
    for (size_t i = 1; i < aSeries.Sizes.size(); ++i)
        if (getThreadSizeTwist(aSeries, int(i)) != first) mixed = true;
    if (mixed) {
        const QString twist = getThreadTwistName(getThreadSizeTwist(aSeries, aSizeIndex), aLang);
        if (isJa(aLang))
            label += QStringLiteral("（") + twist + QStringLiteral("）");
        else
            label += QStringLiteral(" (") + twist + u')';
    }
    return label;
}

QString getThreadSizeLabelByDiameter(const QString& aKey, const QString& aLang, float aDiameter) {
    const TThreadSeriesInfo* series = aKey.isEmpty() ? nullptr : seriesByKey(aKey);
    const int index = series ? sizeIndexByDiameter(*series, aDiameter) : -1;
    if (index < 0) return millimetres(aDiameter);
    return getThreadSizeLabel(*series, index, aLang);
}

QString getThreadSizeColorCode(const TThreadSeriesInfo& aSeries, int aSizeIndex, const QString& aCode) {
    if (aSizeIndex < 0 || size_t(aSizeIndex) >= aSeries.Sizes.size()) return aCode;
    const QString& prefix = aSeries.Sizes[size_t(aSizeIndex)].CodePrefix;
    return prefix.isEmpty() ? aCode : prefix + aCode;
}

QString getThreadDisplayCode(const QString& aKey, const QString& aCode, float aDiameter) {
    const TThreadSeriesInfo* series = seriesByKey(aKey);
    const int index = series ? sizeIndexByDiameter(*series, aDiameter) : -1;
    if (index < 0) return aCode;
    return getThreadSizeColorCode(*series, index, aCode);
}

bool isThreadSiteUrlOpenable(const QString& aUrl) {
    if (aUrl.isEmpty()) return false;
    const QUrl url(aUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    return sameThreadText(url.scheme(), u"http") || sameThreadText(url.scheme(), u"https");
}

// ---- record constructors ----

TThreadSizeInfo makeThreadSize(const QString& aName, float aDiameter, TThreadTwistOverride aTwist, int aStrands,
                               const QString& aCodePrefix) {
    return TThreadSizeInfo{aName, aDiameter, aTwist, aStrands, aCodePrefix};
}

TThreadSiteInfo makeThreadSite(const QString& aName, const QString& aURL, const QString& aNameJa) {
    return TThreadSiteInfo{aName, aNameJa, aURL};
}

TThreadColorInfo makeThreadColor(const QString& aCode, const QString& aName, TAlphaColor aColor, TThreadKind aKind,
                                 std::vector<TAlphaColor> aCycle, float aCycleMm) {
    TThreadColorInfo color;
    color.Code = aCode;
    color.Name = aName;
    color.Color = aColor;
    color.Kind = aKind;
    color.Cycle = std::move(aCycle);
    color.CycleMm = aCycleMm;
    return color;
}

TThreadColorInfo makeThreadColorWithSpans(const QString& aCode, const QString& aName, TAlphaColor aColor,
                                          TThreadKind aKind, std::vector<TAlphaColor> aCycle,
                                          std::vector<float> aSpans, float aBlendMm) {
    TThreadColorInfo color = makeThreadColor(aCode, aName, aColor, aKind, std::move(aCycle), 0);
    color.Spans = std::move(aSpans);
    color.BlendMm = aBlendMm;
    return color;
}
