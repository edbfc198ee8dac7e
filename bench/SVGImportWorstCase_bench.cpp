// The whole SVG import, split into shapes, into a small crafter's drawing,
// for the files that kept the window busy longest: a circle stretched a
// hundred million times by its group's transform, twenty long curves
// crossing one another, and six hundred curves heaped on one another. The
// size question is answered with its proposal, as a user would. Then the
// texts that were outlined before their bound was checked (3 to 5), and the
// longest text that is still outlined (6).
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

// The texts that were outlined before any bound was checked: twenty thousand
// nested texts (201 kB), one text of 550,000 characters, 80,000 W's; and the
// longest text the bound lets through.
std::string hostileText(int kind) {
    std::string body;
    if (kind == 0) {
        for (int i = 0; i < 20000; ++i) body += "<text x='10' y='10'>Wallet " + std::to_string(i);
        for (int i = 0; i < 20000; ++i) body += "</text>";
        return body;
    }
    // 3: the largest text the bound lets through, outlined whole.
    const std::size_t length = kind == 1 ? 550000 : kind == 2 ? 80000 : kMaxSvgImportTextCharacters;
    return "<text x='5' y='20'>" + std::string(length, kind == 1 ? 'a' : 'W') + "</text>";
}

std::string worstCase(int index) {
    switch (index) {
    case 0: return stretchedCircle();
    case 1: return crossingCurves();
    case 2: return heapedCurves();
    default: return hostileText(index - 3);
    }
}

void BM_SVGImportWorstCase(benchmark::State& state) {
    const std::string body = worstCase(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.svg"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const std::string text =
        "<svg xmlns='http://www.w3.org/2000/svg' width='200mm' viewBox='0 0 200 200'>" + body + "</svg>";
    file.write(text.data(), qint64(text.size()));
    file.close();
    TSVGImportCallbacks callbacks;
    // A proposal beyond what the import allows (the longest text, 12 m wide at
    // its 10 mm font) would be refused and asked again: the user types 150 mm.
    callbacks.AskSize = [](const QString& proposal) -> std::optional<QString> {
        return proposal.toDouble() <= kMaxSvgImportSizeMm ? proposal : QStringLiteral("150");
    };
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
BENCHMARK(BM_SVGImportWorstCase)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
