// Cost of the SVG exchange on large drawings: the export of one long chain of
// touching lines (chaining scans the remaining list once per step, so it
// grows with the square of the chain), and the import of many separate lines
// (the walk, then the duplicate search over every pair).
#include "io/uSVGImport.h"
#include "io/uShapeExport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A zigzag of n lines, each starting where the one before ends, in one style.
std::unique_ptr<TShapeList> zigzag(int n) {
    auto doc = std::make_unique<TShapeList>(nullptr, QStringLiteral("en"));
    TPointF p{0, 0};
    for (int i = 0; i < n; ++i) {
        const TPointF q{p.X + 2.0f, (i % 2) ? 0.0f : 3.0f};
        auto s = std::make_unique<TKV_Path>(1, 0xFF000000u, 2.0f, TStrokeDash::Solid, doc->getNextID());
        s->drawLinePath(p, q);
        doc->add(std::move(s), 0);
        p = q;
    }
    return doc;
}

QByteArray separateLines(int n) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500mm\" viewBox=\"0 0 500 500\">";
    for (int i = 0; i < n; ++i) {
        const int x = (i % 100) * 5, y = (i / 100) * 5;
        svg += "<line x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(y) + "\" x2=\"" + std::to_string(x + 4) +
               "\" y2=\"" + std::to_string(y + 3) + "\"/>";
    }
    svg += "</svg>";
    return QByteArray::fromStdString(svg);
}

void BM_ExportChain(benchmark::State& state) {
    auto doc = zigzag(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const TShapeExportResult r = exportShapesToText(*doc, {}, {}, TShapeExportFormat::SVG);
        benchmark::DoNotOptimize(r.FileText.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExportChain)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ImportLines(benchmark::State& state) {
    const QByteArray svg = separateLines(static_cast<int>(state.range(0)));
    TShapeList ids(nullptr, QStringLiteral("en"));
    for (auto _ : state) {
        TSVGImportResult r = readSVGShapes(svg, true, TSVGImportStyle{}, ids);
        benchmark::DoNotOptimize(removeDuplicateImportedShapes(r.Shapes));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportLines)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
