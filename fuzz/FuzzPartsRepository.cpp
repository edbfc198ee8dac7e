// The parts repository: the bytes as a parts archive unpacked into the data
// folder and loaded as at start-up; as a part file, the index and the folder
// tree of the repository folder; and as a part file in a folder the user
// imports. What was read is saved again (index, tree, parts).
#include "FuzzReaders.h"

#include "catalog/uPartsRepository.h"
#include "texts/uMultiLang.h"

#include <QDir>

namespace {

constexpr const char* kPartGuid = "{6F1C2A40-0D1B-4C5E-9E77-2B3C4D5E6F70}";

struct TRepositoryFuzzContext {
    TPalletList Pallets;
    TPrickingIronGroupList Irons;
    TRepositoryReadContext Read;
    TRepositoryFuzzContext() {
        buildDefaultPalette(Pallets, true);
        addBuiltInPrickingIrons(Irons, QStringLiteral("en"), false);
        Read.Pallets = &Pallets;
        Read.PrickingIrons = &Irons;
    }
};

TRepositoryFuzzContext& context() {
    static TRepositoryFuzzContext* c = new TRepositoryFuzzContext;
    return *c;
}

// Start-up's loads, then what the repository window does with the parts.
void loadAndSave(TPartsRepositoryStore& store) {
    const TRepositoryReadContext& read = context().Read;
    std::vector<TUnreadableFile> unreadable;
    store.loadRepositoryIndex(read, &unreadable);
    store.loadRepositoryTree(&unreadable);
    for (const auto& part : store.FPartRepository) {
        repositoryPartFileText(*part);
        store.isSystemRepositoryPart(*part);
        part->getBoundary(false);
    }
    repositoryIndexText(store.FPartRepository);
    repositoryTreeText(*store.FRootRepositoryTreeItem);
    store.saveRepositoryIndex(nullptr, &unreadable);
    store.saveRepositoryTree(nullptr, &unreadable);
}

} // namespace

void fuzzPartsRepository(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // An archive of parts.
    {
        const QString appData = freshFuzzFolder("repository-archive");
        TPartsRepositoryStore store(QDir(appData).filePath(QStringLiteral("repository")));
        store.extractRepositoryArchive(QString::fromLatin1(bytes.toBase64()), appData);
        loadAndSave(store);
    }

    // The repository folder's own files.
    {
        const QString appData = freshFuzzFolder("repository-files");
        const QString folder = QDir(appData).filePath(QStringLiteral("repository"));
        QDir().mkpath(folder);
        TPartsRepositoryStore store(folder);
        writeFuzzFile(store.partFilePath(QString::fromLatin1(kPartGuid)), data, size);
        writeFuzzFile(QDir(folder).filePath(QString::fromLatin1(kRepositoryIndexName)), data, size);
        writeFuzzFile(QDir(folder).filePath(QString::fromLatin1(kRepositoryTreeName)), data, size);
        loadAndSave(store);
    }

    // A folder of parts the user imports into the built-in repository.
    {
        const QString appData = freshFuzzFolder("repository-import");
        const QString source = QDir(appData).filePath(QStringLiteral("import"));
        QDir().mkpath(source);
        writeFuzzFile(QDir(source).filePath(QString::fromLatin1(kPartGuid) + QLatin1String(kRepositoryPartSuffix)),
                      data, size);
        TPartsRepositoryStore store(QDir(appData).filePath(QStringLiteral("repository")));
        QDir().mkpath(store.FRepositoryPath);
        store.importRepositoryFolder(source, context().Read);
        loadAndSave(store);
    }
}
