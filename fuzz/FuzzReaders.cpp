// The table of readers and the scratch folders their entries write into.
#include "FuzzReaders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

const std::vector<TFuzzReader>& fuzzReaders() {
    // Inputs larger than a few times the biggest real file of a kind find
    // nothing new and only slow the search down; SVG gets room for long path
    // data. Large drawings come from drawing programs (FuzzDrawingProgram.h),
    // a few bytes each, which the project and SVG entries grow.
    static const std::vector<TFuzzReader> readers = {
        {"project", &fuzzProjectFile, 64 * 1024},
        {"irons", &fuzzPrickingIrons, 16 * 1024},
        {"svg", &fuzzSvgImport, 64 * 1024},
        {"texts", &fuzzTranslationTable, 32 * 1024},
        {"catalog", &fuzzLeatherCatalog, 32 * 1024},
        {"repository", &fuzzPartsRepository, 32 * 1024},
        {"backdrop", &fuzzBackdropRecord, 32 * 1024},
        {"http", &fuzzHttpRequests, 16 * 1024},
        // Room for a request line past the head's cap of 64 KiB.
        {"httpwire", &fuzzHttpWire, 96 * 1024},
        {"letterstamps", &fuzzLetterStamps, 16 * 1024},
        {"options", &fuzzOptionsIni, 16 * 1024},
    };
    return readers;
}

const TFuzzReader* findFuzzReader(std::string_view name) {
    for (const TFuzzReader& r : fuzzReaders())
        if (name == r.Name) return &r;
    return nullptr;
}

namespace {

QTemporaryDir& scratchRoot() {
    static QTemporaryDir* root = [] {
        auto* dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/korvel-fuzz-XXXXXX"));
        if (!dir->isValid()) {
            std::fprintf(stderr, "fuzz: cannot make a temporary folder\n");
            std::abort();
        }
        // Removed at exit even though the object is never destroyed by hand.
        static std::unique_ptr<QTemporaryDir> owner(dir);
        return dir;
    }();
    return *root;
}

} // namespace

QString freshFuzzFolder(const char* reader) {
    QDir dir(scratchRoot().filePath(QString::fromLatin1(reader)));
    if (dir.exists()) dir.removeRecursively();
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "fuzz: cannot make %s\n", qPrintable(dir.path()));
        std::abort();
    }
    return dir.path();
}

void writeFuzzFile(const QString& path, const std::uint8_t* data, std::size_t size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

void writeFuzzFile(const QString& path, std::string_view text) {
    writeFuzzFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void fuzzFault(const char* reader, const std::string& what) {
    throw EFuzzFault(std::string(reader) + ": " + what);
}
