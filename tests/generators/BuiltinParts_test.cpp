// The built-in parts: what the generator makes, and that the archive the
// program carries (resources/repository/builtin_parts.zip) holds exactly
// that. After changing the parts, write the archive again with
//   KORVEL_WRITE_BUILTIN_PARTS=<repo>/resources/repository/builtin_parts.zip
//   build/tests/korvel_generators_tests --gtest_filter='BuiltinParts.WriteArchive'
// and rebuild.
#include "catalog/uPartsRepository.h"
#include "catalog/uRepositoryZip.h"
#include "common/TestSupport.h"
#include "generators/uBuiltinParts.h"
#include "platform/ZipBase64.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

QByteArray readFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(BuiltinParts, WriteArchive) {
    const QByteArray target = qgetenv("KORVEL_WRITE_BUILTIN_PARTS");
    if (target.isEmpty()) GTEST_SKIP() << "set KORVEL_WRITE_BUILTIN_PARTS to write the archive";
    const TBuiltinRepository repository = buildBuiltinRepository();
    const QByteArray archive = builtinRepositoryArchive(repository, builtinPartsDate());
    ASSERT_FALSE(archive.isEmpty());
    QSaveFile file(QString::fromLocal8Bit(target));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archive);
    ASSERT_TRUE(file.commit());
}

TEST(BuiltinParts, ThirtySixNamedPartsInTheBuiltInFolders) {
    const TBuiltinRepository repository = buildBuiltinRepository();
    ASSERT_EQ(repository.Parts.size(), std::size_t(kBuiltinPartCount));

    std::set<std::string> guids;
    std::set<QString> names;
    for (const auto& part : repository.Parts) {
        guids.insert(part->FGUID.toString());
        names.insert(part->FName);
        EXPECT_EQ(part->FShapeType, ShapeTypes::Other);
        EXPECT_FALSE(part->FName.isEmpty());
        // Every part is filed in exactly one folder, and not in the root.
        TRepositoryTreeItem* folder = repository.Root->findTreeItemByShape(part.get());
        ASSERT_NE(folder, nullptr) << part->FName.toStdString();
        EXPECT_NE(folder, repository.Root.get());
        // Each outline starts at the origin: parts saved from a drawing do.
        const TRectF box = part->FData.flattened(0.05f).pointBounds();
        EXPECT_NEAR(box.Left, 0.0f, 1e-3f) << part->FName.toStdString();
        EXPECT_NEAR(box.Top, 0.0f, 1e-3f) << part->FName.toStdString();
    }
    EXPECT_EQ(guids.size(), repository.Parts.size());
    EXPECT_EQ(names.size(), repository.Parts.size());

    // The six translated folders and the three with fixed names.
    for (const char* id : {BuiltinFolderIds::CoinsAndBills, BuiltinFolderIds::JapaneseYen, BuiltinFolderIds::Documents,
                           BuiltinFolderIds::Studs, BuiltinFolderIds::CirclesAndOvals, BuiltinFolderIds::Squares})
        EXPECT_NE(repository.Root->findTreeItemByID(QString::fromLatin1(id)), nullptr) << id;
    for (const char* name : {"USA", "EU", "Coffee"})
        EXPECT_NE(repository.Root->findTreeItemByName(QString::fromLatin1(name)), nullptr) << name;
}

TEST(BuiltinParts, BuildsAreIdentical) {
    const TBuiltinRepository a = buildBuiltinRepository();
    const TBuiltinRepository b = buildBuiltinRepository();
    EXPECT_EQ(repositoryTreeText(*a.Root), repositoryTreeText(*b.Root));
    EXPECT_EQ(repositoryIndexText(a.Parts), repositoryIndexText(b.Parts));
    for (std::size_t i = 0; i < a.Parts.size(); ++i)
        EXPECT_EQ(a.Parts[i]->FData.toSvgText(), b.Parts[i]->FData.toSvgText());
}

// Sizes that matter to whoever sizes a pocket by them (from the issuers'
// and ISO dimensions), measured on the outline.
TEST(BuiltinParts, KnownSizes) {
    const TBuiltinRepository repository = buildBuiltinRepository();
    struct Row {
        const char* name;
        float width, height;
    };
    const Row rows[] = {
        {"500 yen coin (26.5 mm)", 26.5f, 26.5f},
        {"Credit card (85.6 x 54 mm)", 85.6f, 53.98f},
        {"A6 sheet (105 x 148 mm)", 105.0f, 148.0f},
        {"Key fob (35 x 70 mm)", 35.0f, 70.0f},
        {"Buckle holes (5 x 4 mm)", 54.0f, 4.0f},
        {"Sam Browne stud slot", 8.0f, 16.0f},
        {"Strap end, round (25 mm)", 25.0f, 40.0f},
    };
    for (const Row& row : rows) {
        const TKV_Path* found = nullptr;
        for (const auto& part : repository.Parts)
            if (part->FName == QString::fromUtf8(row.name)) found = part.get();
        ASSERT_NE(found, nullptr) << row.name;
        // Flattened at 0.05 mm, so the box is within that of the true curve.
        const TRectF box = found->FData.flattened(0.05f).pointBounds();
        EXPECT_NEAR(box.width(), row.width, 0.06f) << row.name;
        EXPECT_NEAR(box.height(), row.height, 0.06f) << row.name;
    }
}

// Every figure draws its own closing edge, so the outline stays whole when
// the close commands are taken away at load.
TEST(BuiltinParts, FiguresCloseWithoutTheirCloseCommands) {
    const TBuiltinRepository repository = buildBuiltinRepository();
    for (const auto& part : repository.Parts) {
        TPointF start, last;
        for (const TPathPoint& p : part->FData.points()) {
            if (p.Kind == TPathPointKind::MoveTo) start = p.Point;
            if (p.Kind == TPathPointKind::Close) {
                EXPECT_NEAR(last.X, start.X, 1e-4f) << part->FName.toStdString();
                EXPECT_NEAR(last.Y, start.Y, 1e-4f) << part->FName.toStdString();
                continue;
            }
            last = p.Point;
        }
    }
}

// The archive the program carries is what the generator makes now.
TEST(BuiltinParts, CommittedArchiveMatchesTheGenerator) {
    const QByteArray committed = defaultRepositoryZipBytes();
    ASSERT_FALSE(committed.isEmpty()) << "the program carries no built-in parts";
    const auto entries = zipbase64::listEntries(committed);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), std::size_t(3 + kBuiltinPartCount));
    EXPECT_EQ((*entries)[0].Name, QStringLiteral("repository/"));
    EXPECT_EQ((*entries)[1].Name, QStringLiteral("repository/repository_index.txt"));
    EXPECT_EQ((*entries)[2].Name, QStringLiteral("repository/repository_tree.json"));
    for (const auto& entry : *entries) EXPECT_EQ(entry.Modified, builtinPartsDate()) << entry.Name.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    zipbase64::unzipBase64ToFolder(getDefaultRepositoryZip(), dir.path());
    const QDir repo(QDir(dir.path()).filePath(QStringLiteral("repository")));

    const TBuiltinRepository generated = buildBuiltinRepository();
    EXPECT_EQ(readFile(repo.filePath(QStringLiteral("repository_index.txt"))).toStdString(),
              repositoryIndexText(generated.Parts))
        << "write the archive again (see the top of this file)";
    EXPECT_EQ(readFile(repo.filePath(QStringLiteral("repository_tree.json"))).toStdString(),
              repositoryTreeText(*generated.Root));

    // Parts compare by what they are, not by the record's every byte, so a
    // new key in shape records does not make the archive stale.
    TPartsRepositoryStore store(repo.path());
    store.loadRepositoryIndex({});
    ASSERT_EQ(store.FPartRepository.size(), generated.Parts.size());
    for (std::size_t i = 0; i < generated.Parts.size(); ++i) {
        const TKV_Path& stored = *store.FPartRepository[i];
        const TKV_Path& made = *generated.Parts[i];
        EXPECT_EQ(stored.FGUID, made.FGUID);
        EXPECT_EQ(stored.FName, made.FName);
        EXPECT_EQ(stored.FData.toSvgText(), made.FData.toSvgText()) << made.FName.toStdString();
    }
}
