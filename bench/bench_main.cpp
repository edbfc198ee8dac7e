// Benchmarks run with a QGuiApplication on the offscreen platform, so the ones
// that lay out text or paint find fonts and a platform plugin.
//
// Besides running benchmarks, the executable writes the shared pattern
// drawing for tools outside it (load scripts, the comparison with another
// program) and exits:
//   korvel_bench --write-pattern=FILE.kvc [--write-svg=FILE.svg] [--pattern-shapes=5000] [--drawing=dense]
// (--drawing=dense writes the dense drawing of strewn crossing shapes instead
// of the crafter's pattern, with as many shapes; --drawing=copies that many
// copies of one line, --drawing=star that many lines through one point).
#include "PatternFixture.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The value of --name=value among the arguments, or empty.
std::string option(int argc, char** argv, const char* name) {
    const std::size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
    return {};
}

int writePatternFiles(int argc, char** argv) {
    const std::string project = option(argc, argv, "--write-pattern");
    const std::string svg = option(argc, argv, "--write-svg");
    const std::string countText = option(argc, argv, "--pattern-shapes");
    int count = 5000;
    if (!countText.empty()) {
        count = std::atoi(countText.c_str());
        if (count < bench_support::kShapesPerPiece || count > 1000000) {
            std::fprintf(stderr, "--pattern-shapes must be from %d to 1000000\n", bench_support::kShapesPerPiece);
            return 2;
        }
    }
    const std::string drawing = option(argc, argv, "--drawing");
    if (!drawing.empty() && drawing != "pattern" && drawing != "dense" && drawing != "copies" && drawing != "star") {
        std::fprintf(stderr, "--drawing must be pattern, dense, copies or star\n");
        return 2;
    }
    const bool dense = drawing == "dense";
    QString error;
    if (drawing == "copies" || drawing == "star") {
        if (project.empty() ||
            !bench_support::writeCoincidentLinesProject(QString::fromStdString(project), count, drawing == "star", &error)) {
            std::fprintf(stderr, "cannot write %s: %s\n", project.c_str(), qPrintable(error));
            return 1;
        }
        return 0;
    }
    if (!project.empty() &&
        !(dense ? bench_support::writeDenseProject : bench_support::writePatternProject)(QString::fromStdString(project),
                                                                                         count, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", project.c_str(), qPrintable(error));
        return 1;
    }
    if (!svg.empty() &&
        !(dense ? bench_support::writeDenseSvg : bench_support::writePatternSvg)(QString::fromStdString(svg), count, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", svg.c_str(), qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (!option(argc, argv, "--write-pattern").empty() || !option(argc, argv, "--write-svg").empty())
        return writePatternFiles(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
