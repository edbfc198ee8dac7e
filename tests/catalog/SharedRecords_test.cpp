// The three-way merge the catalog and the parts repository write their
// shared files with, the bounded list reader, and the catalog's and the
// repository's saves merging what another running copy wrote meanwhile.
#include "catalog/uSharedRecords.h"

#include "CatalogTestSupport.h"
#include "catalog/UKV_Catalog.h"
#include "catalog/uPartsRepository.h"
#include "catalog/uRepositoryTree.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace catalogtest;

namespace {

// A brand of leathers, each {"GUID", "Name"}.
const TMergeSchema kLeather{"GUID", {}};
// Brands are matched by GUID, and their "Items" are merged one by one under the leather schema
// instead of being taken as one value. The schema is held by pointer, so kLeather must outlive it.
const TMergeSchema kBrand{"GUID", {{"Items", &kLeather}}};

TJson leatherRecord(const char* guid, const char* name) { return TJson{{"GUID", guid}, {"Name", name}}; }

// The id is the same for each brand made here, so base, mine and disk are versions of one record.
// The list starts as an explicit array so that it is one even when empty.
TJson brandRecord(const char* name, std::initializer_list<TJson> leathers) {
    TJson items = TJson::array();
    for (const TJson& l : leathers) items.push_back(l);
    return TJson{{"GUID", "B"}, {"Name", name}, {"Items", items}};
}

// Names are given in list order, so comparing them checks the order of the merged list along with
// its content.
QStringList namesOf(const TJson& brand) {
    QStringList names;
    for (const TJson& l : brand["Items"]) names << QString::fromStdString(l["Name"].get<std::string>());
    return names;
}

TJson texts(std::initializer_list<const char*> list) {
    TJson a = TJson::array();
    for (const char* t : list) a.push_back(t);
    return a;
}

} // namespace

// Each row: what this copy read (base), what it holds now (mine), what the
// other copy left on disk; the merge keeps both copies' work.
TEST(RecordMerge, EachCopyKeepsWhatItChanged) {
    // In the rows below the ids stay and the names change, so a name such as "TWO" or "3!" tells
    // which side a record came from.
    const TJson base = brandRecord("Brand", {leatherRecord("1", "one"), leatherRecord("2", "two"),
                                             leatherRecord("3", "three")});
    struct Row {
        const char* name;
        TJson mine;
        TJson disk;
        // The expected order follows the side that reordered. In "reordered here" this copy has 3,
        // 1, 2 and the disk 1, 7, 2, 3; 7 stands after 1 on disk, so the result is three, one,
        // seven, two.
        QStringList leathers;
        const char* brandName;
    };
    // The base decides what a missing record means. In the fourth row the base has 1, 2, 3 and
    // mine lacks 2, so 2 was deleted here and goes. Record 3 is as in the base here but "3!" on
    // disk, so the disk's version is taken: one, 3!.
    const Row rows[] = {
        {"nothing changed anywhere", base, base, {"one", "two", "three"}, "Brand"},
        {"edited here, the rest from disk",
         brandRecord("Brand", {leatherRecord("1", "ONE"), leatherRecord("2", "two"), leatherRecord("3", "three")}),
         brandRecord("Brand", {leatherRecord("1", "one"), leatherRecord("2", "TWO"), leatherRecord("3", "three")}),
         {"ONE", "TWO", "three"},
         "Brand"},
        {"added there, edited here",
         brandRecord("Brand", {leatherRecord("1", "one"), leatherRecord("2", "two*"), leatherRecord("3", "three")}),
         brandRecord("Brand", {leatherRecord("1", "one"), leatherRecord("2", "two"), leatherRecord("4", "four"),
                               leatherRecord("3", "three")}),
         {"one", "two*", "four", "three"},
         "Brand"},
        {"deleted here, the other's change to another kept",
         brandRecord("Brand", {leatherRecord("1", "one"), leatherRecord("3", "three")}),
         brandRecord("Brand", {leatherRecord("1", "one"), leatherRecord("2", "two"), leatherRecord("3", "3!")}),
         {"one", "3!"},
         "Brand"},
        {"deleted there and not changed here: stays deleted", base,
         brandRecord("Brand", {leatherRecord("1", "one"), leatherRecord("3", "three")}), {"one", "three"}, "Brand"},
        {"deleted there but changed here: this copy's change wins",
         brandRecord("Brand", {leatherRecord("1", "one"), leatherRecord("2", "two again"), leatherRecord("3", "three")}),
         brandRecord("Brand", {leatherRecord("1", "one"), leatherRecord("3", "three")}),
         {"one", "two again", "three"},
         "Brand"},
        {"added on both sides",
         brandRecord("Brand", {leatherRecord("1", "one"), leatherRecord("2", "two"), leatherRecord("3", "three"),
                               leatherRecord("5", "five")}),
         brandRecord("Brand", {leatherRecord("6", "six"), leatherRecord("1", "one"), leatherRecord("2", "two"),
                               leatherRecord("3", "three")}),
         {"six", "one", "two", "three", "five"},
         "Brand"},
        {"reordered here: this copy's order, the other's addition after its neighbour",
         brandRecord("Brand", {leatherRecord("3", "three"), leatherRecord("1", "one"), leatherRecord("2", "two")}),
         brandRecord("Brand", {leatherRecord("1", "one"), leatherRecord("7", "seven"), leatherRecord("2", "two"),
                               leatherRecord("3", "three")}),
         {"three", "one", "seven", "two"},
         "Brand"},
        {"reordered there, renamed here: both",
         brandRecord("Renamed", {leatherRecord("1", "one"), leatherRecord("2", "two"), leatherRecord("3", "three")}),
         brandRecord("Brand", {leatherRecord("2", "two"), leatherRecord("3", "three"), leatherRecord("1", "one")}),
         {"two", "three", "one"},
         "Renamed"},
    };
    for (const Row& row : rows) {
        // Base and disk go in by pointer because either may be missing, as the null arguments in
        // later tests show. Both pointers of this copy's side name the same record here.
        const std::optional<TJson> merged = mergeRecord(kBrand, &base, {&row.mine, &row.mine}, &row.disk);
        // The merge may also yield no record, so this has to stop the test before the result is
        // dereferenced.
        ASSERT_TRUE(merged) << row.name;
        EXPECT_EQ(namesOf(*merged), row.leathers) << row.name;
        EXPECT_EQ((*merged)["Name"], row.brandName) << row.name;
    }
}

TEST(RecordMerge, RecordsOnlyOneSideCouldReadAreNeverDropped) {
    // The disk holds a record without an id and one id twice: neither can be
    // matched, so both stay.
    const TJson base = texts({"a", "b"});
    const TJson mine = texts({"a", "b", "c"});
    TJson disk = texts({"a", "b", "b"});
    // An object among plain texts has nothing the text schema could match it by.
    disk.push_back(TJson{{"odd", 1}});
    const TJson merged = mergeRecordList(textListSchema(), &base, {&mine, &mine}, &disk);
    // a and b match and appear once each, c was added here, and the disk's second b and its object
    // are carried over: 2 + 1 + 2 = 5.
    ASSERT_EQ(merged.size(), 5u);
    EXPECT_EQ(merged[0], "a");
    EXPECT_EQ(merged[1], "b");
    EXPECT_EQ(merged[2], "c");  // after its neighbour in this copy's list
    EXPECT_EQ(merged[3], "b");
    EXPECT_TRUE(merged[4].is_object());
}

TEST(RecordMerge, WithoutABaseEverythingOfBothSidesStays) {
    const TJson mine = texts({"x", "y"});
    const TJson disk = texts({"y", "z"});
    // Without a base a record found on one side only could be new or deleted by the other, so it
    // is kept. y is matched by its text and appears once, with x before it and z after it.
    const TJson merged = mergeRecordList(textListSchema(), nullptr, {&mine, &mine}, &disk);
    EXPECT_EQ(merged, texts({"x", "y", "z"}));  // each side's records keep their neighbours
    // No file on disk: this copy's list as it stands.
    EXPECT_EQ(mergeRecordList(textListSchema(), nullptr, {&mine, &mine}, nullptr), mine);
}

TEST(SharedFiles, ListFilesAreBoundedBeforeTheyAreRead) {
    // The byte order mark, the carriage return, the blank line and the outer spaces all go. The
    // literal is split after \xBF because a following "a" would be read as another digit of the
    // hex escape.
    EXPECT_EQ(listFileLines("\xEF\xBB\xBF" "a\r\n\n  b  \nc", 10), (QStringList{"a", "b", "c"}));
    // Empty content gives an empty list, which is not the same as the missing value that means
    // refused.
    EXPECT_EQ(listFileLines(QByteArray(), 10), QStringList());
    // Case is ignored when lines are compared, and the first spelling is the one kept.
    EXPECT_EQ(listFileLines("x\nX\nx\ny", 10), (QStringList{"x", "y"})) << "a line listed again counts once";
    // Eleven lines against a limit of ten: the content is refused as a whole, not cut short. The
    // lines are all alike, so the limit counts lines as they stand, before repeated ones are
    // dropped.
    QByteArray many;
    for (int i = 0; i < 11; ++i) many += "line\n";
    EXPECT_FALSE(listFileLines(many, 10).has_value());

    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("big");
    // 100 bytes are refused at a limit of 99 and read at a limit of 100, so the limit itself is
    // still allowed.
    writeAll(file, QByteArray(100, 'x'));
    QString error;
    EXPECT_FALSE(readBoundedFile(file, 99, &error).has_value());
    EXPECT_TRUE(error.contains("larger than 99 bytes"));
    EXPECT_EQ(readBoundedFile(file, 100)->size(), 100);
    EXPECT_FALSE(readBoundedFile(QDir(dir.path()).filePath("missing"), 100).has_value());
    // Read in pieces, whatever the size: empty, tiny, one piece and a byte,
    // several pieces; every byte in its place.
    for (const qsizetype size : {qsizetype(0), qsizetype(3), qsizetype((1 << 20) + 1), qsizetype(3 << 20) + 17}) {
        QByteArray content(size, '\0');
        // The letters repeat every 23 bytes, which does not divide 1 << 20 (1048576 leaves 6
        // over), so a piece put in the wrong place would show.
        for (qsizetype i = 0; i < size; ++i) content[i] = char('a' + i % 23);
        writeAll(file, content);
        const std::optional<QByteArray> read = readBoundedFile(file, 4 << 20);
        ASSERT_TRUE(read.has_value()) << size;
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of content.
        EXPECT_TRUE(*read == content) << size;
        // One byte below the size must be refused. For the empty file that limit would be -1, so
        // its result is not judged.
        EXPECT_FALSE(readBoundedFile(file, size - 1).has_value() && size > 0) << size;
    }
}

// ---- The catalog's save ------------------------------------------------------------------

namespace {

// Two catalogs read from the same folder, as two running copies hold them.
struct TwoCopies {
    // Declared first, so the folder is removed only after both catalogs are gone.
    QTemporaryDir Dir;
    TKV_CatalogDict First, Second;
    QString v2() const { return QDir(Dir.path()).filePath("v2"); }

    // A scratch catalog writes one shop, then both copies load it, so they start from the same
    // base. The checks are EXPECT because gtest's ASSERT macros return and cannot be used in a
    // constructor.
    TwoCopies() {
        TKV_CatalogDict setUp;
        auto a = shop("Tannery", 3);
        // The tests change fields directly, so they also set the modified flag by hand before
        // saving.
        a->FIsModified = true;
        setUp.addShop(std::move(a));
        EXPECT_TRUE(setUp.saveShops(v2(), "3.7.9").Saved);
        for (TKV_CatalogDict* c : {&First, &Second}) {
            EXPECT_TRUE(c->loadShops(v2()));
            // Records the files just loaded as the index this copy last knew. That is the base
            // from which a save can tell a shop added by the other copy from one removed here.
            QStringList names;
            for (const auto& s : c->FShops) names << s->getFileName();
            c->FSavedIndex = names;
        }
    }
    // A fresh catalog filled from disk, so the checks see what was written and not what either
    // copy holds in memory.
    std::unique_ptr<TKV_CatalogDict> reread() const {
        auto c = std::make_unique<TKV_CatalogDict>();
        c->loadShops(v2());
        return c;
    }
};

QStringList leatherNames(const TKV_CatalogShop& s) {
    QStringList names;
    for (const auto& brand : s.FItems)
        for (const auto& l : brand->FItems) names << l->FName;
    return names;
}

} // namespace

// The first renames a leather and adds one; the second edits another
// leather's price and deletes a third. Saved in either order, all four stay.
TEST(CatalogSharedSave, TwoCopiesEditingOneShopKeepBothEdits) {
    // The result must not depend on who saves last, so both orders run, each with its own folder
    // and fresh copies.
    for (const bool firstClosesFirst : {true, false}) {
        TwoCopies d;
        TKV_CatalogShop& a = *d.First.FShops[0];
        a.FItems[0]->FItems[0]->FName = QStringLiteral("Tannery L0 (dyed)");
        a.FItems[0]->FItems.push_back(leather("Added by the first"));
        a.FIsModified = true;
        TKV_CatalogShop& b = *d.Second.FShops[0];
        // The price is set before the erase on purpose: "Tannery L2" is at index 2 now and moves
        // to index 1 once "Tannery L1" is gone.
        b.FItems[0]->FItems[2]->FUnitPrice = 42.5f;
        b.FItems[0]->FItems.erase(b.FItems[0]->FItems.begin() + 1);  // and deletes "Tannery L1"
        b.FIsModified = true;
        TKV_CatalogDict& earlier = firstClosesFirst ? d.First : d.Second;
        TKV_CatalogDict& later = firstClosesFirst ? d.Second : d.First;
        ASSERT_TRUE(earlier.saveShops(d.v2(), "3.7.9").Saved);
        // This save meets a file changed since its copy was loaded, so it has to merge instead of
        // writing its own version over it.
        ASSERT_TRUE(later.saveShops(d.v2(), "3.7.9").Saved);
        const auto after = d.reread();
        ASSERT_EQ(after->FShops.size(), 1u) << firstClosesFirst;
        // When the first copy saves last it still holds "Tannery L1", unchanged since the base, so
        // the other's deletion stands. The added leather follows "Tannery L2", its neighbour in
        // the first copy.
        EXPECT_EQ(leatherNames(*after->FShops[0]),
                  (QStringList{"Tannery L0 (dyed)", "Tannery L2", "Added by the first"}))
            << firstClosesFirst;
        // Index 1 is "Tannery L2" after the deletion, with the price the second copy gave it.
        EXPECT_FLOAT_EQ(after->FShops[0]->FItems[0]->FItems[1]->FUnitPrice, 42.5f) << firstClosesFirst;
    }
}

TEST(CatalogSharedSave, AShopAddedByOneCopyStaysListedWhenTheOtherSaves) {
    TwoCopies c;
    c.First.addShop(shop("Second shop", 1))->FIsModified = true;
    c.Second.FShops[0]->FName = QStringLiteral("Tannery (renamed)");
    c.Second.FShops[0]->FIsModified = true;
    ASSERT_TRUE(c.First.saveShops(c.v2(), "3.7.9").Saved);
    // The second copy has never seen the new shop. Writing its own list as it stands would drop
    // that shop from the index.
    ASSERT_TRUE(c.Second.saveShops(c.v2(), "3.7.9").Saved);
    const QByteArray index = readAll(QDir(c.v2()).filePath("shop_index.txt"));
    // The index lists shops by file name, so the search is for that and not for the shop's display
    // name.
    EXPECT_TRUE(index.contains(c.First.FShops[1]->getFileName().toUtf8()));
    const auto after = c.reread();
    ASSERT_EQ(after->FShops.size(), 2u);
    EXPECT_EQ(after->FShops[0]->FName, "Tannery (renamed)");
    EXPECT_EQ(after->FShops[1]->FName, "Second shop");
}

TEST(CatalogSharedSave, AnUnreadableShopFileOnDiskIsKeptNotWrittenOver) {
    TwoCopies c;
    const QString file = QDir(c.v2()).filePath(c.First.FShops[0]->getFileName());
    // Cutting the end off and adding a stray comma leaves text that no longer parses as JSON. The
    // bytes are kept to compare with the file put aside.
    const QByteArray garbage = readAll(file).chopped(5) + ",}";
    writeAll(file, garbage);
    c.First.FShops[0]->FName = QStringLiteral("Mine");
    c.First.FShops[0]->FIsModified = true;
    const TCatalogSaveResult result = c.First.saveShops(c.v2(), "3.7.9");
    // An unreadable file does not make the save fail. It is reported in the result, with the path
    // where its old content is kept.
    EXPECT_TRUE(result.Saved);
    ASSERT_EQ(result.Unreadable.size(), 1u);
    EXPECT_EQ(result.Unreadable[0].File, file);
    // The old bytes must survive exactly, while the usual path now holds this copy's shop.
    EXPECT_EQ(readAll(result.Unreadable[0].KeptAs), garbage);
    EXPECT_TRUE(readAll(file).contains("\"Name\":\"Mine\""));
}

// ---- The repository's saves -------------------------------------------------------------

namespace {

// Parts made here differ only in their name and GUID. The ellipse gives each one an outline to
// write.
std::unique_ptr<TKV_Path> part(const char* name) {
    auto p = std::make_unique<TKV_Path>(1, 0xFF000000u, 1.0f, TStrokeDash::Solid, -1);
    p->FName = QString::fromUtf8(name);
    p->FData.addEllipse(TRectF(0, 0, 24, 16));
    return p;
}

QString guidOf(const TKV_Path& p) { return QString::fromStdString(p.FGUID.toString()); }

} // namespace

TEST(RepositorySharedSave, TwoCopiesFilingPartsKeepBothTrees) {
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("repository");
    {
        // This store lives only within the block, so both copies below get their parts from the
        // files alone.
        TPartsRepositoryStore setUp(folder);
        for (const char* n : {"coin", "stud", "card"}) {
            setUp.FPartRepository.push_back(part(n));
            ASSERT_TRUE(setUp.saveRepositoryItem(*setUp.FPartRepository.back()));
        }
        // Parts need a place in the tree before it is saved. Here they all go into the root.
        setUp.fileUnplacedPartsIntoRoot();
        ASSERT_TRUE(setUp.saveRepositoryIndex());
        ASSERT_TRUE(setUp.saveRepositoryTree());
    }
    TPartsRepositoryStore first(folder), second(folder);
    for (TPartsRepositoryStore* s : {&first, &second}) {
        // The index comes first because it loads the parts, and the folders of the tree then point
        // at those parts.
        s->loadRepositoryIndex({});
        s->loadRepositoryTree();
        ASSERT_EQ(s->FPartRepository.size(), 3u);
    }
    // The first files "coin" into a new folder; the second adds a part and deletes "card".
    auto wallets = std::make_unique<TRepositoryTreeItem>(&first.FPartRepository);
    wallets->FName = QStringLiteral("Wallets");
    // Id and raw pointer are taken before the move empties `wallets`. The folder stays at the same
    // address, so `w` remains good while the tree owns it.
    const QString walletsId = wallets->FID;
    TRepositoryTreeItem* w = wallets.get();
    first.FRootRepositoryTreeItem->FTreeItems.push_back(std::move(wallets));
    // The folder must already hang in the tree to be a target. The empty list means no folders are
    // moved, only the part "coin".
    ASSERT_TRUE(moveRepositoryItems(*first.FRootRepositoryTreeItem, *w, {}, {first.FPartRepository[0].get()}));
    second.FPartRepository.push_back(part("belt tip"));
    // The store owns the part and the folder only points at it, so adding one by hand takes both
    // steps.
    second.FRootRepositoryTreeItem->FShapes.push_back(second.FPartRepository.back().get());
    ASSERT_TRUE(second.saveRepositoryItem(*second.FPartRepository.back()));
    const QString beltTip = guidOf(*second.FPartRepository.back());
    // The new part went to the end, so index 2 is still "card". Its id is copied now because the
    // part is gone after the deletion.
    const QString card = guidOf(*second.FPartRepository[2]);
    deleteRepositoryPart(second, second.FPartRepository[2].get());

    ASSERT_TRUE(second.saveRepositoryIndex());
    ASSERT_TRUE(second.saveRepositoryTree());
    // The first copy still lists "card" and knows nothing of "belt tip". Its later save must
    // neither bring the one back nor lose the other.
    ASSERT_TRUE(first.saveRepositoryIndex());
    ASSERT_TRUE(first.saveRepositoryTree());

    TPartsRepositoryStore after(folder);
    after.loadRepositoryIndex({});
    after.loadRepositoryTree();
    QStringList names;
    for (const auto& p : after.FPartRepository) names << p->FName;
    EXPECT_EQ(names, (QStringList{"coin", "stud", "belt tip"}));
    // The folder is found by its id, which shows that the id survives writing, merging and
    // loading.
    const TRepositoryTreeItem* filed = after.FRootRepositoryTreeItem->findTreeItemByID(walletsId);
    ASSERT_NE(filed, nullptr);
    ASSERT_EQ(filed->FShapes.size(), 1u);
    EXPECT_EQ(filed->FShapes[0]->FName, "coin");
    const QByteArray index = readAll(QDir(folder).filePath("repository_index.txt"));
    EXPECT_TRUE(index.contains(beltTip.toLatin1()));
    EXPECT_FALSE(index.contains(card.toLatin1()));
    // Every part filed once.
    EXPECT_EQ(after.FRootRepositoryTreeItem->findTreeItemByShape(after.FPartRepository[0].get()), filed);
    // "stud" and "belt tip" remain in the root: "coin" moved to the new folder and "card" was
    // deleted.
    EXPECT_EQ(after.FRootRepositoryTreeItem->FShapes.size(), 2u);
}
