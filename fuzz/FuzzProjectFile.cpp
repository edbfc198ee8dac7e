// Project files: the bytes as a "*.kvc" file opened by the user, read with
// every repair of a load and the window's after-load steps (duplicates,
// stale curves, drawing checks), then written and read back: what the
// program writes it must be able to read. A drawing program (see
// FuzzDrawingProgram.h) stands for the large project it grows into.
#include "FuzzDrawingProgram.h"
#include "FuzzReaders.h"

#include "editing/uDocumentRepairs.h"
#include "geometry/uDrawingChecks.h"
#include "geometry/uDrawingRepairs.h"
#include "io/uProjectFile.h"
#include "texts/uMultiLang.h"

#include <QDir>

namespace {

struct TProjectFuzzContext {
    TMultiLang Texts;
    TPalletList Pallets;
    TPrickingIronGroupList Irons;
    TProjectReadContext Read;

    TProjectFuzzContext() {
        buildDefaultPalette(Pallets, true);
        addBuiltInPrickingIrons(Irons, QStringLiteral("en"), false);
        Read.Pallets = &Pallets;
        Read.PrickingIronGroups = &Irons;
        Read.CurrentColor = 0xFF202020u;
        Read.FirstBackdropTopLeft = TPointF(-20.0f, -10.0f);
    }
};

TProjectFuzzContext& context() {
    static TProjectFuzzContext* c = new TProjectFuzzContext;
    return *c;
}

} // namespace

void fuzzProjectFile(const std::uint8_t* data, std::size_t size) {
    TProjectFuzzContext& c = context();
    const QString folder = freshFuzzFolder("project");
    const QString fileName = QDir(folder).filePath(QStringLiteral("opened.kvc"));
    // A backdrop record without its picture is looked for beside the project.
    writeFuzzFile(QDir(folder).filePath(QStringLiteral("beside.png")), data, size);

    TShapeList document(&c.Texts, QStringLiteral("en"));
    TIntersections intersections;
    const QByteArray bytes = isDrawingProgram(data, size)
                                 ? QByteArray::fromStdString(drawingProgramProject(data + 1, size - 1))
                                 : QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TProjectReadResult read = readProjectFromBytes(bytes, fileName, document, intersections, c.Read);
    if (read.Status == TProjectReadStatus::Loaded) {
        deleteDuplicateShapes(document, intersections, false);
        rebuildStaleBezierPaths(document, intersections);
        calcLintWarnings(document, intersections, c.Texts, QStringLiteral("en"));
    }

    const std::string written = projectFileText(document, read.Backdrops);
    TShapeList again(&c.Texts, QStringLiteral("en"));
    TIntersections againIntersections;
    const TProjectReadResult reread =
        readProjectFromBytes(QByteArray::fromStdString(written), fileName, again, againIntersections, c.Read);
    if (reread.Status != TProjectReadStatus::Loaded)
        fuzzFault("project", "the written project does not read back: " + reread.ErrorText.toStdString());
    if (again.count() != document.count())
        fuzzFault("project", "the written project reads back with " + std::to_string(again.count()) + " shapes, not " +
                                 std::to_string(document.count()));
    clearProjectDocument(again, againIntersections);
    clearProjectDocument(document, intersections);
}
