// Cost of the lookups the form localiser makes for every component, and of
// building a table (start-up, and every import that brings nothing).
#include "texts/uMultiLang.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

static void BM_LookupOwnText(benchmark::State& state) {
    TMultiLang table;
    const QString code = QStringLiteral("en");
    const QString key = QStringLiteral("actSaveProject");
    for (auto _ : state) benchmark::DoNotOptimize(table.getTranslation(code, key));
}
BENCHMARK(BM_LookupOwnText);

static void BM_LookupEnglishFallback(benchmark::State& state) {
    TMultiLang table;
    const QString code = QStringLiteral("de");
    const QString key = QStringLiteral("actSaveProject");
    for (auto _ : state) benchmark::DoNotOptimize(table.getTranslation(code, key));
}
BENCHMARK(BM_LookupEnglishFallback);

static void BM_FormatTranslation(benchmark::State& state) {
    TMultiLang table;
    const QString code = QStringLiteral("de");
    const QString key = QStringLiteral("lintInfoGap");
    for (auto _ : state) benchmark::DoNotOptimize(table.formatTranslation(code, key, {0.1234, 1.0, 2.0, 3.0, 4.0}));
}
BENCHMARK(BM_FormatTranslation);

static void BM_CreateTable(benchmark::State& state) {
    for (auto _ : state) {
        TMultiLang table;
        benchmark::DoNotOptimize(table.isSupported(QStringLiteral("en")));
    }
}
BENCHMARK(BM_CreateTable);

// Reading a translation file the size of the built-in table (a full import).
static void BM_ImportFullSizeFile(benchmark::State& state) {
    TMultiLang table;   // registers the built-in resource
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.tsv"));
    QFile::copy(QStringLiteral(":/texts/builtin.tsv"), path);
    for (auto _ : state) table.importTSV(path);
}
BENCHMARK(BM_ImportFullSizeFile);
