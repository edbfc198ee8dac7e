// The whole SVG import, split into shapes, into a small crafter's drawing,
// for the files that kept the window busy longest: a circle stretched a
// hundred million times by its group's transform, twenty long curves
// crossing one another, and six hundred curves heaped on one another. The
// size question is answered with its proposal, as a user would.
#include "io/uSVGImport.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string stretchedCircle() {
    return "<path d='M 0 0 L 100 0 L 100 100 Z'/>"
           "<g transform='matrix(100000000 0 0 1 0 0)'><circle cx='0.5' cy='50' r='40'/>"
           "<ellipse cx='0.3' cy='40' rx='30' ry='20'/></g>"
           "<path d='M 10 10 C 20 200 180 -100 190 190'/><line x1='0' y1='50' x2='200' y2='50'/>";
}

std::string crossingCurves() {
    std::string body;
    for (int i = 0; i < 100; i += 5)
        body += "<path d='M " + std::to_string(i) + " 0 C " + std::to_string(i + 50) + " 100 " +
                std::to_string(i - 50) + " 100 " + std::to_string(100 - i) + " 0'/>";
    return body;
}

std::string heapedCurves() {
    std::string body;
    for (int i = 0; i < 600; ++i) {
        const std::string y = std::to_string(i * 0.05);
        body += "<path d='M 0 " + y + " C 0 100 100 100 100 " + y + "'/>";
    }
    return body;
}

void BM_SVGImportWorstCase(benchmark::State& state) {
    const std::string body = state.range(0) == 0 ? stretchedCircle()
                             : state.range(0) == 1 ? crossingCurves()
                                                   : heapedCurves();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.svg"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const std::string text =
        "<svg xmlns='http://www.w3.org/2000/svg' width='200mm' viewBox='0 0 200 200'>" + body + "</svg>";
    file.write(text.data(), qint64(text.size()));
    file.close();
    TSVGImportCallbacks callbacks;
    callbacks.AskSize = [](const QString& proposal) -> std::optional<QString> { return proposal; };
    for (auto _ : state) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        TIntersections intersections;
        auto outline = std::make_unique<TKV_Path>(1, 0xFF000000u, 2.0f, TStrokeDash::Solid, doc.getNextID());
        outline->drawBezierPath({0, 0}, {60, -40}, {120, 40}, {180, 0});
        TKV_Path& shape = *outline;
        doc.add(std::move(outline), 0);
        calcIntersectionsOfPath(doc, intersections, shape);
        const TSVGImportOutcome out = importSVG(path, true, TSVGImportStyle{}, doc, intersections, 0, callbacks);
        benchmark::DoNotOptimize(out.Added);
        clearIntersectionList(intersections);
    }
}
BENCHMARK(BM_SVGImportWorstCase)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
