// The parts repository on disk: the built-in parts unpacked at start-up,
// index and tree files, part records and their irons, folder import, and
// the folder tree's look-ups.
#include "catalog/uPartsRepository.h"

#include "CatalogTestSupport.h"
#include "catalog/uRepositoryZip.h"
#include "common/TestSupport.h"
#include "generators/uBuiltinParts.h"
#include "texts/uMultiLang.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace catalogtest;

namespace {

// A data folder with the irons and line styles the main window has at start-up.
struct Installation {
    // QTemporaryDir deletes the folder and its contents when the fixture goes out of scope. Each
    // test therefore works on a disk state of its own, and a store must not touch its files after
    // the Installation is gone.
    QTemporaryDir Dir;
    TPrickingIronGroupList Irons;
    TPalletList Pallets;

    Installation() {
        addBuiltInPrickingIrons(Irons, QStringLiteral("en"), false);
        buildDefaultPalette(Pallets, true);
    }
    QString appData() const { return Dir.path(); }
    // Only the path is built here; the folder itself does not exist until something is saved or
    // unpacked into it. NoPartsNoIndex relies on that.
    QString repository() const { return QDir(Dir.path()).filePath(QStringLiteral("repository")); }
    QString file(const QString& name) const { return QDir(repository()).filePath(name); }
    // The context holds plain pointers to this fixture's irons and line styles, so it is valid
    // only while the Installation lives. Tests can compare what a part refers to with Irons and
    // Pallets directly.
    TRepositoryReadContext context() const {
        TRepositoryReadContext c;
        c.PrickingIrons = &Irons;
        c.Pallets = &Pallets;
        return c;
    }

    // Start-up: unpack, index, tree.
    std::unique_ptr<TPartsRepositoryStore> start() const {
        // The order matters. Unpacking puts the part files in place, the index step loads them
        // into FPartRepository, and the tree step can then turn the GUIDs in the tree file into
        // pointers to loaded parts. With the tree first, there would be no parts to file.
        auto store = std::make_unique<TPartsRepositoryStore>(repository());
        QString error;
        // EXPECT is needed here because the ASSERT macros return without a value, which does not
        // compile in a function that returns the store.
        EXPECT_TRUE(store->extractSystemRepository(appData(), &error)) << error.toStdString();
        store->loadRepositoryIndex(context());
        store->loadRepositoryTree();
        return store;
    }
};

// The file has to be open for its time to be set, and ReadWrite opens it without truncating, so
// the contents stay. A failed ASSERT leaves only this helper; the calling test goes on.
void setModified(const QString& file, const QDateTime& when) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Older than the times of the unpacked parts, so a file given this time counts as out of date when
// the archive is unpacked again.
const QDateTime kLongAgo(QDate(2000, 1, 1), QTime(12, 0));

// Builds a closed triangle without a line style (index -1). The closing command matters: the tests
// look for it as "Z" in the outline's text and through fillPath() after loading. Callers own the
// part until they push it into a store's list.
std::unique_ptr<TKV_Path> userPart(const char* name) {
    auto part = std::make_unique<TKV_Path>(1, 0xFF00FF00u, 1.0f, TStrokeDash::Solid, -1);
    part->FName = QString::fromUtf8(name);
    part->FData.moveTo({0, 0});
    part->FData.lineTo({10, 0});
    part->FData.lineTo({10, 10});
    part->FData.closePath();
    return part;
}

QStringList indexLines(const QString& file) {
    // Splitting text that ends in a line break gives an empty last entry, so empty strings are
    // removed and the size equals the number of GUIDs listed.
    QStringList lines = QString::fromUtf8(readAll(file)).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

} // namespace

// ---- Start-up ---------------------------------------------------------------------------

TEST(PartsRepositoryStartUp, FirstStartUnpacksAndFilesTheBuiltInParts) {
    Installation inst;
    auto store = inst.start();
    EXPECT_EQ(store->FSystemRepositoryFiles.size(), 3 + kBuiltinPartCount);
    // This has to be an ASSERT, because the loop below indexes the list up to kBuiltinPartCount
    // and would run past the end of a shorter one. The same holds for the index lines.
    ASSERT_EQ(store->FPartRepository.size(), std::size_t(kBuiltinPartCount));

    // Index order.
    const QStringList index = indexLines(inst.file("repository_index.txt"));
    ASSERT_EQ(index.size(), kBuiltinPartCount);
    for (int i = 0; i < kBuiltinPartCount; ++i)
        EXPECT_EQ(QString::fromStdString(store->FPartRepository[std::size_t(i)]->FGUID.toString()), index[i]);

    // Filed into the built-in folders, none in the root.
    TRepositoryTreeItem& root = *store->FRootRepositoryTreeItem;
    EXPECT_TRUE(root.FShapes.empty());
    // The look-up returns the folder whose FShapes holds the part, so getting the root back would
    // mean that the part was not sorted into a built-in folder.
    for (const auto& part : store->FPartRepository) {
        EXPECT_TRUE(store->isSystemRepositoryPart(*part));
        EXPECT_NE(root.findTreeItemByShape(part.get()), &root);
    }
    EXPECT_EQ(root.FTreeItems.size(), 6u);
    EXPECT_NE(root.findTreeItemByID(QString::fromLatin1(BuiltinFolderIds::JapaneseYen)), nullptr);
    EXPECT_NE(root.findTreeItemByName(QStringLiteral("Coffee")), nullptr);
    // A part read from the files refers to an iron of its own, named by its pitch.
    EXPECT_EQ(store->FPartRepository[0]->FPrickingIron->FName, QStringLiteral("Unknown 0mm"));
}

TEST(PartsRepositoryStartUp, BuiltInOutlinesLoseTheirCloseCommandsUserPartsKeepThem) {
    Installation inst;
    {
        // The user's part is saved before the first start, when there is neither an index nor a
        // tree. The start that follows has to unpack the built-in parts around it and load both
        // kinds, hence the count of one more than the built-in parts.
        TPartsRepositoryStore first(inst.repository());
        ASSERT_TRUE(first.saveRepositoryItem(*userPart("mine")));
    }
    auto store = inst.start();
    ASSERT_EQ(store->FPartRepository.size(), std::size_t(kBuiltinPartCount + 1));
    for (const auto& part : store->FPartRepository) {
        // The stored outline is checked as text: a "Z" or "z" is a close command. Parts are told
        // apart by name here, and isSystemRepositoryPart() has to agree for the user's part.
        const std::string text = part->FData.toSvgText();
        if (part->FName == QStringLiteral("mine")) {
            EXPECT_NE(text.find('Z'), std::string::npos);
            EXPECT_FALSE(store->isSystemRepositoryPart(*part));
        } else {
            EXPECT_EQ(text.find_first_of("Zz"), std::string::npos) << part->FName.toStdString();
        }
    }
}

TEST(PartsRepositoryStartUp, AHandPlacedPartComesAfterTheIndexedOnesInTheRoot) {
    Installation inst;
    // The returned store is dropped at once; only the files it leaves on disk count for the second
    // start.
    inst.start();  // the first start writes index and tree
    auto placed = userPart("placed by hand");
    const TGUID guid = placed->FGUID;
    // This store has loaded nothing and saves just the part file. Index and tree stay as the first
    // start wrote them and do not know the part, as if the user had copied the file in.
    TPartsRepositoryStore(inst.repository()).saveRepositoryItem(*placed);

    auto store = inst.start();
    ASSERT_EQ(store->FPartRepository.size(), std::size_t(kBuiltinPartCount + 1));
    EXPECT_EQ(store->FPartRepository.back()->FGUID, guid);
    // Comparing the whole vector shows both that the new part is in the root and that no built-in
    // part has slipped in beside it.
    EXPECT_EQ(store->FRootRepositoryTreeItem->FShapes, std::vector<TKV_Path*>{store->FPartRepository.back().get()});
}

TEST(PartsRepositoryStartUp, ADeletedBuiltInPartComesBack) {
    Installation inst;
    std::string guid;
    {
        auto store = inst.start();
        TKV_Path* gone = store->FPartRepository[3].get();
        // The GUID is copied as text now because the part is destroyed a few lines below, while
        // its file name and the later checks still need it.
        guid = gone->FGUID.toString();
        TRepositoryTreeItem* folder = store->FRootRepositoryTreeItem->findTreeItemByShape(gone);
        // The folder holds a plain pointer and FPartRepository owns the part. The pointer has to
        // go first, since erasing the list entry destroys the part and would leave the folder
        // pointing at freed memory.
        std::erase(folder->FShapes, gone);
        store->FPartRepository.erase(store->FPartRepository.begin() + 3);
        // The index is saved without the part but the tree is left alone, so the two files
        // disagree on purpose: the next start finds the GUID in the tree only.
        ASSERT_TRUE(store->saveRepositoryIndex());
        ASSERT_TRUE(QFile::remove(inst.file(QString::fromStdString(guid) + ".kvcr")));
        // The tree still names it: its file is written before the part went.
    }
    // Unpacking restores the missing file. The index does not list it, so the part is loaded after
    // the indexed ones and moves from position 3 to the end.
    auto store = inst.start();
    ASSERT_EQ(store->FPartRepository.size(), std::size_t(kBuiltinPartCount));
    EXPECT_EQ(store->FPartRepository.back()->FGUID.toString(), guid);  // appended after the indexed parts
    TRepositoryTreeItem* folder = store->FRootRepositoryTreeItem->findTreeItemByShape(store->FPartRepository.back().get());
    EXPECT_NE(folder, store->FRootRepositoryTreeItem.get());  // back in its built-in folder

    // When the tree no longer names it either, it lands in the root.
    ASSERT_TRUE(QFile::remove(inst.file(QString::fromStdString(guid) + ".kvcr")));
    // Same order as above: first the folder's pointer, then the owning entry. pop_back() hits the
    // right part because the check above found it at the end of the list.
    std::erase(folder->FShapes, store->FPartRepository.back().get());
    store->FPartRepository.pop_back();
    ASSERT_TRUE(store->saveRepositoryIndex());
    // This time the tree is saved as well, so neither file names the part. The next start unpacks
    // it again but has no folder for it, and it becomes the only part directly in the root.
    ASSERT_TRUE(store->saveRepositoryTree());
    auto again = inst.start();
    EXPECT_EQ(again->FPartRepository.back()->FGUID.toString(), guid);
    EXPECT_EQ(again->FRootRepositoryTreeItem->FShapes.size(), 1u);
}

// Unpacking never replaces the user's index and tree, even when they are
// older than the program's; an older built-in part file is refreshed, a
// newer one (renamed by the user) stays.
TEST(PartsRepositoryStartUp, UnpackingKeepsTheUsersIndexAndTree) {
    Installation inst;
    inst.start();
    const QString tree = inst.file("repository_tree.json");
    const QString index = inst.file("repository_index.txt");
    // A valid but empty tree, plainly different from the one the program writes, so an overwritten
    // file would show up in the comparison below. The index gets a text that is no GUID for the
    // same reason.
    writeAll(tree, "{\"name\":\"\",\"id\":\"x\",\"shapes\":[],\"subTreeItems\":[]}");
    writeAll(index, "edited\n");
    // Going by age alone, both files would now be replaced, as the outdated part file further down
    // is. They have to survive although they are older.
    setModified(tree, kLongAgo);
    setModified(index, kLongAgo);

    // A freshly built repository supplies the GUIDs for the file names and, for the refreshed
    // part, the exact text the file has to contain afterwards.
    auto built = buildBuiltinRepository();
    const QString older = inst.file(QString::fromStdString(built.Parts[0]->FGUID.toString()) + ".kvcr");
    const QString newer = inst.file(QString::fromStdString(built.Parts[1]->FGUID.toString()) + ".kvcr");
    writeAll(older, "stale");
    setModified(older, kLongAgo);
    // Writing the file gives it the current time, so no setModified() is needed to make it newer
    // than the archive's entry.
    writeAll(newer, "renamed by the user");

    TPartsRepositoryStore store(inst.repository());
    // Only unpacking is run, without loading. Some of the files now hold texts that are no parts,
    // and the test is about which bytes remain on disk.
    ASSERT_TRUE(store.extractSystemRepository(inst.appData()));
    EXPECT_EQ(readAll(tree), QByteArray("{\"name\":\"\",\"id\":\"x\",\"shapes\":[],\"subTreeItems\":[]}"));
    EXPECT_EQ(readAll(index), QByteArray("edited\n"));
    EXPECT_EQ(readAll(older), bytesOf(repositoryPartFileText(*built.Parts[0])));
    EXPECT_EQ(readAll(newer), QByteArray("renamed by the user"));
}

TEST(PartsRepositoryStartUp, AnArchiveThatIsNoArchiveIsReported) {
    Installation inst;
    TPartsRepositoryStore store(inst.repository());
    QString error;
    // The text contains a space and an exclamation mark, which are not in the Base64 alphabet. The
    // failure has to show in three places: the return value, the message, and a list of system
    // files that stays empty.
    EXPECT_FALSE(store.extractRepositoryArchive(QStringLiteral("not base64!"), inst.appData(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(store.FSystemRepositoryFiles.isEmpty());
}

// ---- Files -------------------------------------------------------------------------------

TEST(PartsRepositoryFiles, PartFileLayout) {
    auto part = userPart("Card \u00e9");
    const std::string text = repositoryPartFileText(*part);
    // rfind() with position 0 can only match at the very start, so this is a starts-with check.
    // The first three bytes are the UTF-8 byte order mark, which comes before the JSON.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF{\"meta\":{\"file_type\":\"Korvel_Repository\",\"version\":\"3.7.9\"},"
                         "\"repository\":{",
                         0),
              0u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("\"nm\":\"Card \\u00E9\""), std::string::npos);
}

TEST(PartsRepositoryFiles, IndexAndTreeRoundTrip) {
    Installation inst;
    TPartsRepositoryStore store(inst.repository());
    for (const char* name : {"a", "b", "c", "d"}) store.FPartRepository.push_back(userPart(name));
    for (const auto& part : store.FPartRepository) ASSERT_TRUE(store.saveRepositoryItem(*part));
    TRepositoryTreeItem& root = *store.FRootRepositoryTreeItem;
    auto folder = std::make_unique<TRepositoryTreeItem>(&store.FPartRepository);
    folder->FName = QStringLiteral("Wallets");
    folder->FIsExpanded = true;
    auto inner = std::make_unique<TRepositoryTreeItem>(&store.FPartRepository);
    inner->FName = QStringLiteral("Inner");
    // The parts are filed in the order d, b, against their order in the list, so a loader that
    // sorted them or followed the list would be noticed.
    inner->FShapes = {store.FPartRepository[3].get(), store.FPartRepository[1].get()};
    folder->FShapes = {store.FPartRepository[2].get()};
    folder->FTreeItems.push_back(std::move(inner));
    root.FTreeItems.push_back(std::move(folder));
    // The tree is now root: a; Wallets: c; Inner: d, b. Each part is filed once, so loading has
    // nothing to add to the root.
    root.FShapes = {store.FPartRepository[0].get()};
    // The parts' order in the index differs from the files' names' order.
    std::swap(store.FPartRepository[0], store.FPartRepository[2]);
    ASSERT_TRUE(store.saveRepositoryIndex());
    ASSERT_TRUE(store.saveRepositoryTree());

    const QByteArray treeText = readAll(inst.file("repository_tree.json"));
    EXPECT_TRUE(treeText.startsWith("{\"name\":\"\",\"id\":\"{"));
    EXPECT_EQ(treeText, bytesOf(repositoryTreeText(root)));

    TPartsRepositoryStore loaded(inst.repository());
    // Again index before tree: the tree file holds only GUIDs, which are matched with the parts
    // already loaded.
    loaded.loadRepositoryIndex(inst.context());
    loaded.loadRepositoryTree();
    ASSERT_EQ(loaded.FPartRepository.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(loaded.FPartRepository[i]->FGUID, store.FPartRepository[i]->FGUID);
    // Comparing the written texts covers names, IDs, nesting and the order of the parts in one
    // step. Pointers could not be compared, since the second store has parts of its own.
    EXPECT_EQ(repositoryTreeText(*loaded.FRootRepositoryTreeItem), repositoryTreeText(root));
    EXPECT_TRUE(loaded.FRootRepositoryTreeItem->FTreeItems[0]->FIsExpanded);
    // User parts keep their closed outlines.
    EXPECT_TRUE(loaded.FPartRepository[0]->fillPath());
}

TEST(PartsRepositoryFiles, NoPartsNoIndex) {
    Installation inst;
    TPartsRepositoryStore store(inst.repository());
    // Having nothing to write counts as success, so callers need not check for an empty list
    // first, but no empty file is left behind either.
    EXPECT_TRUE(store.saveRepositoryIndex());
    EXPECT_FALSE(QFileInfo::exists(inst.file("repository_index.txt")));
}

TEST(PartsRepositoryFiles, PartFilesThatAreSkipped) {
    Installation inst;
    QDir().mkpath(inst.repository());
    auto good = userPart("good");
    TPartsRepositoryStore(inst.repository()).saveRepositoryItem(*good);
    writeAll(inst.file("{00000000-0000-4000-8000-000000000001}.kvcr"), "not json");
    writeAll(inst.file("{00000000-0000-4000-8000-000000000002}.kvcr"), "{\"meta\":{}}");
    // substr(3) cuts off the three bytes of the byte order mark. The rest is a complete part
    // record from which just the "path" is taken, so this file is valid JSON with the right frame
    // and fails only for the missing outline.
    TJson broken = TJson::parse(repositoryPartFileText(*userPart("broken")).substr(3));
    broken["repository"].erase("path");
    writeAll(inst.file("{00000000-0000-4000-8000-000000000003}.kvcr"), bytesOf(jsonio::write(broken)));
    // The index names something that is no part in this folder, followed by an empty line, and
    // leaves out the good part. The good part still has to be loaded, because files not in the
    // index are picked up after it.
    writeAll(inst.file("repository_index.txt"), "../outside\n\n");

    TPartsRepositoryStore store(inst.repository());
    store.loadRepositoryIndex(inst.context());
    // One part out of four files: a bad file is passed over and does not stop the loading of the
    // others.
    ASSERT_EQ(store.FPartRepository.size(), 1u);
    EXPECT_EQ(store.FPartRepository[0]->FGUID, good->FGUID);
    // No file exists for this GUID; the caller gets a null result to test for.
    EXPECT_FALSE(store.loadRepositoryItem(QStringLiteral("{00000000-0000-4000-8000-00000000000F}"), inst.context()));
}

// ---- Part records and irons ---------------------------------------------------------------

TEST(PartsRepositoryRecords, IronsOfParts) {
    Installation inst;
    TPartsRepositoryStore store(inst.repository());
    const TPrickingIronGroup* known = findPrickingIronGroup(inst.Irons, QStringLiteral("D"), true, 0.0f);
    ASSERT_NE(known, nullptr);
    // A row with expectIron set has to yield that very iron, and its remaining columns are not
    // compared. Otherwise a new iron is expected and is checked by name, letter and pitch.
    struct Row {
        const char* name;
        TJson pr;  // null: no "pr"
        std::shared_ptr<TPrickingIron> expectIron;
        const char* ironName;
        const char* letter;
        float pitch;
    };
    // The pitch may come as text or as a number. In the last row 3.38 has no exact float value;
    // the nearest float, written with 15 significant digits, gives the 3.38000011444092 in the
    // name. Whole values show no decimals, so "4.0" becomes "4mm".
    const Row rows[] = {
        {"unknown letter", TJson{{"bt", "X"}, {"p", "4.0"}}, nullptr, "Unknown 4mm", "X", 4.0f},
        {"known iron", TJson{{"bt", "D"}, {"p", jsonio::floatNumber(known->FPrickingIron->FPitch)}},
         known->FPrickingIron, nullptr, "D", known->FPrickingIron->FPitch},
        {"no pr", TJson(), nullptr, "Unknown 0mm", "", 0.0f},
        {"odd pitch", TJson{{"bt", "Q"}, {"p", "3.38"}}, nullptr, "Unknown 3.38000011444092mm", "Q", 3.38f},
    };
    for (const Row& row : rows) {
        TJson record = userPart("p")->toJson();
        // The record may already carry a "pr" of its own, so it is removed first and only the row
        // decides whether there is one.
        record.erase("pr");
        if (!row.pr.is_null()) record["pr"] = row.pr;
        std::unique_ptr<TKV_Path> part = store.readRepositoryPart(record, inst.context());
        ASSERT_TRUE(part->FPrickingIron) << row.name;
        if (row.expectIron) {
            // Comparing shared pointers tests for the same object: a part with a known iron has to
            // share the one from the context, not hold an equal copy.
            EXPECT_EQ(part->FPrickingIron, row.expectIron) << row.name;
        } else {
            EXPECT_EQ(part->FPrickingIron->FName, QString::fromLatin1(row.ironName)) << row.name;
            EXPECT_EQ(part->FPrickingIron->FBladeType, QString::fromLatin1(row.letter)) << row.name;
            EXPECT_EQ(part->FPrickingIron->FPitch, row.pitch) << row.name;
        }
    }
}

TEST(PartsRepositoryRecords, APartWithoutALineStyleTakesTheMatchingOne) {
    Installation inst;
    TPartsRepositoryStore store(inst.repository());
    auto part = userPart("styled");
    // With index -1 the part names no line style, so colour and dash are all that reading has to
    // go by. Both are taken from an existing style so that a match is possible.
    part->FPalletIndex = -1;
    part->FColor = inst.Pallets[5]->getColor();
    part->FDash = inst.Pallets[5]->FDash;
    const std::unique_ptr<TKV_Path> read = store.readRepositoryPart(part->toJson(), inst.context());
    EXPECT_GE(read->FPalletIndex, 0);
    // The colour is compared instead of the index 5, so the test does not depend on which of
    // several styles with the same look is found.
    EXPECT_EQ(inst.Pallets[std::size_t(read->FPalletIndex)]->getColor(), part->FColor);
}

// ---- Import --------------------------------------------------------------------------------

TEST(PartsRepositoryImport, OnlyPartsAlreadyPresent) {
    Installation inst;
    auto store = inst.start();
    QTemporaryDir source;
    const QString some = QString::fromStdString(store->FPartRepository[0]->FGUID.toString()) + ".kvcr";
    // The file keeps its GUID name, which is how the import recognises it as already present.
    QFile::copy(inst.file(some), QDir(source.path()).filePath(some));
    const TRepositoryImportResult result = store->importRepositoryFolder(source.path(), inst.context());
    // FolderHadFiles together with a count of 0 is what separates "nothing new" from an empty
    // folder. Here the user gets a message; for an empty folder the text stays empty.
    EXPECT_TRUE(result.FolderHadFiles);
    EXPECT_EQ(result.CopiedCount, 0);
    EXPECT_EQ(store->FPartRepository.size(), std::size_t(kBuiltinPartCount));
    TMultiLang texts;
    EXPECT_EQ(repositoryImportMessage(result, texts, QStringLiteral("en")),
              texts.getTranslation(QStringLiteral("en"), QStringLiteral("Nothing2Import")));
}

TEST(PartsRepositoryImport, NewPartsAreCopiedLoadedAndFiledInTheRoot) {
    Installation inst;
    auto store = inst.start();
    QTemporaryDir source;
    // A second store working directly on the source folder writes the part files. Its index is not
    // saved, so the folder holds parts only.
    TPartsRepositoryStore other(source.path());
    auto a = userPart("imported a");
    auto b = userPart("imported b");
    other.saveRepositoryItem(*a);
    other.saveRepositoryItem(*b);
    const TRepositoryImportResult result = store->importRepositoryFolder(source.path(), inst.context());
    EXPECT_EQ(result.CopiedCount, 2);
    EXPECT_EQ(store->FPartRepository.size(), std::size_t(kBuiltinPartCount + 2));
    // Neither part is named in the tree, so both go into the root, and the built-in parts stay in
    // their folders.
    EXPECT_EQ(store->FRootRepositoryTreeItem->FShapes.size(), 2u);
    TMultiLang texts;
    EXPECT_EQ(repositoryImportMessage(result, texts, QStringLiteral("en")),
              QStringLiteral("2 templates were imported successfully."));
    // One message in the count's own form, in every language.
    EXPECT_EQ(repositoryImportMessage(result, texts, QStringLiteral("ru")),
              QString::fromUtf8("Успешно импортировано 2 шаблона."));
    EXPECT_EQ(repositoryImportMessage(result, texts, QStringLiteral("zh-cn")),
              QString::fromUtf8("已成功导入 2 个模板。"));

    // Importing the same folder again copies nothing and loads nothing twice.
    const TRepositoryImportResult again = store->importRepositoryFolder(source.path(), inst.context());
    EXPECT_EQ(again.CopiedCount, 0);
    EXPECT_EQ(store->FPartRepository.size(), std::size_t(kBuiltinPartCount + 2));
}

TEST(PartsRepositoryImport, TheIndexIsCopiedOnlyWhenThereIsNone) {
    Installation inst;
    QTemporaryDir source;
    TPartsRepositoryStore other(source.path());
    other.FPartRepository.push_back(userPart("only"));
    other.saveRepositoryItem(*other.FPartRepository[0]);
    // Unlike in the test before, the source now has an index file as well.
    other.saveRepositoryIndex();
    // This store has not been started, so its folder has no index that the copied one could
    // replace.
    TPartsRepositoryStore store(inst.repository());
    const TRepositoryImportResult result = store.importRepositoryFolder(source.path(), inst.context());
    EXPECT_TRUE(result.IndexCopied);
    EXPECT_EQ(result.CopiedCount, 1);  // the index is not counted
    TMultiLang texts;
    // A count of 1 has to select the singular form; the other test covers 2.
    EXPECT_EQ(repositoryImportMessage(result, texts, QStringLiteral("en")),
              QStringLiteral("1 template was imported successfully."));
    EXPECT_EQ(repositoryImportMessage(result, texts, QStringLiteral("pl")),
              QString::fromUtf8("Zaimportowano pomyślnie 1 szablon."));
    // An empty folder shows nothing.
    QTemporaryDir empty;
    EXPECT_EQ(repositoryImportMessage(store.importRepositoryFolder(empty.path(), inst.context()), texts, "en"), QString());
}

// ---- The folder tree -------------------------------------------------------------------------

TEST(RepositoryTree, LookUpsAreDepthFirstAndSkipTheFolderItself) {
    // Declared before the tree because the folders are given its address and point at its parts;
    // locals are destroyed in reverse order, so the list outlives them.
    TPartsList parts;
    parts.push_back(userPart("p"));
    TRepositoryTreeItem root(&parts);
    // The root, the folder a1 and the folder b are all named X. The look-up by name therefore
    // shows which one is reached first and whether the starting folder counts.
    root.FName = QStringLiteral("X");
    auto a = std::make_unique<TRepositoryTreeItem>(&parts);
    a->FName = QStringLiteral("A");
    auto a1 = std::make_unique<TRepositoryTreeItem>(&parts);
    a1->FName = QStringLiteral("X");
    a1->FShapes.push_back(parts[0].get());
    auto b = std::make_unique<TRepositoryTreeItem>(&parts);
    b->FName = QStringLiteral("X");
    // The plain pointers are taken before the moves below, after which the local unique_ptrs are
    // empty.
    TRepositoryTreeItem* pa = a.get();
    TRepositoryTreeItem* pa1 = a1.get();
    TRepositoryTreeItem* pb = b.get();
    a->FTreeItems.push_back(std::move(a1));
    root.FTreeItems.push_back(std::move(a));
    root.FTreeItems.push_back(std::move(b));

    EXPECT_EQ(root.findTreeItemByName(QStringLiteral("X")), pa1);  // a's child before b
    // Names are compared with case, so "x" does not find "X".
    EXPECT_EQ(root.findTreeItemByName(QStringLiteral("x")), nullptr);
    EXPECT_EQ(root.findTreeItemByID(pb->FID), pb);
    EXPECT_EQ(root.findTreeItemByID(root.FID), nullptr);
    EXPECT_EQ(root.findTreeItemByShape(parts[0].get()), pa1);
    EXPECT_EQ(root.findParentTreeItem(pa1), pa);
    EXPECT_EQ(root.findParentTreeItem(pb), &root);
    // The root has no parent, and the result is null instead of the root itself. Callers that move
    // or delete folders have to expect this.
    EXPECT_EQ(root.findParentTreeItem(&root), nullptr);
    EXPECT_EQ(root.findShapeFromPartsList(QString::fromStdString(parts[0]->FGUID.toString())), parts[0].get());
    // The GUID's text is compared as written, so a lower-cased GUID does not find its part.
    EXPECT_EQ(root.findShapeFromPartsList(QString::fromStdString(parts[0]->FGUID.toString()).toLower()), nullptr);
}

TEST(RepositoryTree, ReadingTreeFiles) {
    Installation inst;
    TPartsRepositoryStore store(inst.repository());
    for (const char* name : {"a", "b"}) {
        store.FPartRepository.push_back(userPart(name));
        store.saveRepositoryItem(*store.FPartRepository.back());
    }
    const std::string a = store.FPartRepository[0]->FGUID.toString();
    const std::string b = store.FPartRepository[1]->FGUID.toString();
    struct Row {
        const char* name;
        std::string tree;
        std::size_t rootParts;   // parts filed directly in the root afterwards
        std::size_t folders;
    };
    // The parts a and b are loaded in each row. In the first, F keeps a single a, G gets none, and
    // b goes into the root: 1 part, 1 folder. In the second, the root keeps b, drops the unknown
    // GUID and takes a. In the third, F lacks "subTreeItems", so the whole file is ignored, F
    // included, and both parts land in the root.
    const Row rows[] = {
        {"a part named twice stays in the first folder",
         "{\"name\":\"\",\"id\":\"r\",\"shapes\":[],\"subTreeItems\":[{\"name\":\"F\",\"id\":\"f\",\"shapes\":[\"" + a +
             "\",\"" + a + "\"],\"subTreeItems\":[{\"name\":\"G\",\"id\":\"g\",\"shapes\":[\"" + a +
             "\"],\"subTreeItems\":[]}]}]}",
         1, 1},
        {"unknown GUIDs are dropped",
         "{\"name\":\"\",\"id\":\"r\",\"shapes\":[\"{00000000-0000-4000-8000-000000000009}\",\"" + b +
             "\"],\"subTreeItems\":[]}",
         2, 0},
        {"a missing required key ignores the file",
         "{\"name\":\"\",\"id\":\"r\",\"shapes\":[],\"subTreeItems\":[{\"name\":\"F\",\"id\":\"f\",\"shapes\":[\"" + a +
             "\"]}]}",
         2, 0},
        {"not JSON", "{", 2, 0},
    };
    for (const Row& row : rows) {
        // Each row gets a new store, so no folder or filing is carried over from the row before.
        // The tree file is simply overwritten.
        TPartsRepositoryStore fresh(inst.repository());
        fresh.loadRepositoryIndex(inst.context());
        writeAll(inst.file("repository_tree.json"), bytesOf(row.tree));
        fresh.loadRepositoryTree();
        EXPECT_EQ(fresh.FRootRepositoryTreeItem->FShapes.size(), row.rootParts) << row.name;
        EXPECT_EQ(fresh.FRootRepositoryTreeItem->FTreeItems.size(), row.folders) << row.name;
        // Every part is filed exactly once.
        for (const auto& part : fresh.FPartRepository) {
            int filings = 0;
            // The function is held in a std::function so that the lambda can call itself for the
            // sub-folders; a lambda declared with auto cannot name itself in its own body.
            std::function<void(const TRepositoryTreeItem&)> count = [&](const TRepositoryTreeItem& item) {
                filings += static_cast<int>(std::count(item.FShapes.begin(), item.FShapes.end(), part.get()));
                for (const auto& child : item.FTreeItems) count(*child);
            };
            count(*fresh.FRootRepositoryTreeItem);
            EXPECT_EQ(filings, 1) << row.name;
        }
    }
}

// ---- Zip helpers -------------------------------------------------------------------------------

TEST(RepositoryZip, DosDateTimes) {
    // The date is in the upper 16 bits: years since 1980 from bit 25, month from bit 21, day from
    // bit 16. The time is below: hours from bit 11, minutes from bit 5, and seconds halved. In the
    // second row 44 gives 2024 and 29 gives 58 seconds.
    struct Row {
        std::uint32_t packed;
        QDateTime expected;
    };
    // 2025-01-01 00:00:00: year 45, month 1, day 1.
    const Row rows[] = {
        {(45u << 25) | (1u << 21) | (1u << 16), QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0))},
        {(44u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u,
         QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58))},
        {0u, QDateTime()},  // month 0, day 0
    };
    for (const Row& row : rows) {
        EXPECT_EQ(dosDateTimeToDateTime(row.packed), row.expected) << row.packed;
        // The zero value has no valid date to convert back. The others return to the same number
        // because their seconds are even; an odd second cannot be stored in units of two.
        if (row.expected.isValid()) {
            EXPECT_EQ(dateTimeToDosDateTime(row.expected), row.packed);
        }
    }
    // The three bytes E9 9D A9 are the UTF-8 form of the single character U+9769, so entry names
    // have to be decoded as UTF-8 and not byte by byte.
    EXPECT_EQ(zipEntryNameToString(QByteArray("repository/\xE9\x9D\xA9.kvcr")), QStringLiteral("repository/\u9769.kvcr"));
}
