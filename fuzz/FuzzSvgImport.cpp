// SVG import: the bytes as an SVG file the user imports into a drawing that
// already holds outlines (so the new shapes meet old ones), split into lines
// and curves and kept whole, answering the size question with the proposal
// and, when that is refused, with a width of its own. A drawing program (see
// FuzzDrawingProgram.h) stands for the large SVG it grows into.
#include "FuzzDrawingProgram.h"
#include "FuzzReaders.h"

#include "io/uSVGImport.h"

#include <QDir>

namespace {

void addOutlines(TShapeList& document, TIntersections& intersections) {
    auto add = [&](auto draw) {
        auto s = std::make_unique<TKV_Path>(1, 0xFF000000u, 2.0f, TStrokeDash::Solid, document.getNextID());
        draw(*s);
        TKV_Path& shape = *s;
        document.add(std::move(s), 0);
        calcIntersectionsOfPath(document, intersections, shape);
    };
    add([](TKV_Path& s) { s.drawLinePath({0, 0}, {120, 0}); });
    add([](TKV_Path& s) { s.drawLinePath({120, 0}, {120, 80}); });
    add([](TKV_Path& s) { s.drawBezierPath({120, 80}, {80, 110}, {40, 50}, {0, 80}); });
    add([](TKV_Path& s) { s.drawLinePath({0, 80}, {0, 0}); });
    add([](TKV_Path& s) { s.drawEllipsePath({60, 40}, 30, 30); });
}

} // namespace

void fuzzSvgImport(const std::uint8_t* data, std::size_t size) {
    const QString path = QDir(freshFuzzFolder("svg")).filePath(QStringLiteral("drawing.svg"));
    if (isDrawingProgram(data, size))
        writeFuzzFile(path, drawingProgramSvg(data + 1, size - 1));
    else
        writeFuzzFile(path, data, size);

    TSVGImportStyle style;
    style.PalletIndex = 2;
    style.FontFamily = QStringLiteral("DejaVu Sans");
    for (const bool explode : {true, false}) {
        TShapeList document(nullptr, QStringLiteral("en"));
        TIntersections intersections;
        addOutlines(document, intersections);
        int asked = 0;
        TSVGImportCallbacks callbacks;
        callbacks.Warn = [](const QString&) {};
        callbacks.AskSize = [&asked](const QString& proposal) -> std::optional<QString> {
            switch (asked++) {
            case 0: return proposal;
            case 1: return QStringLiteral("150");
            default: return std::nullopt;
            }
        };
        importSVG(path, explode, style, document, intersections, 0, callbacks);
        clearIntersectionList(intersections);
    }
}
