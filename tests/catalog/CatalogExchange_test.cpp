// Exchange files, import with the version rule, catalog lines, and the
// update and download passes run synchronously through their hooks.
#include "catalog/uCatalogExchange.h"

#include "CatalogTestSupport.h"
#include "common/TestSupport.h"
#include "settings/uOptions.h"
#include "texts/uMultiLang.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace catalogtest;

// ---- The exchange file ---------------------------------------------------------------------

TEST(CatalogExchange, FileRoundTrip) {
    QTemporaryDir dir;
    // Two leathers at version 4, with a name outside ASCII so that the escaping in the file is
    // exercised. Only the second leather gets a picture.
    auto s = shop("Tannery \u00e9", 2, 4);
    s->FItems[0]->FItems[1]->setPicture(picture(3, 3));
    const QString file = QDir(dir.path()).filePath("x.ctlg");
    ASSERT_TRUE(saveCatalogExchangeFile(file, *s));
    const QByteArray bytes = readAll(file);
    // The first three bytes are the UTF-8 byte order mark. The é is expected as a six-character
    // escape with upper-case hex digits, which keeps the body ASCII.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF{\"meta\":{\"file_type\":\"Korvel_Catalog_Data\",\"version\":\"3.7.9\"},"
                                 "\"shop\":{\"Name\":\"Tannery \\u00E9\","));
    EXPECT_TRUE(bytes.endsWith("}}\n"));
    // Pure ASCII on one line.
    const QByteArray body = bytes.mid(3).chopped(1);
    // The body was stripped of the three mark bytes and the closing newline, so the lower bound
    // 0x20 also proves that no line break or tab is left inside it.
    for (char c : body) {
        EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
        EXPECT_GE(static_cast<unsigned char>(c), 0x20u);
    }

    QString text;
    ASSERT_TRUE(readCatalogExchangeFile(file, text));
    const TCatalogExchangeRead read = readCatalogExchange(text);
    // The assertion has to stop the test here, because the lines below dereference Shop, which is
    // empty when reading failed.
    ASSERT_TRUE(read.Shop) << read.ErrorText.toStdString();
    EXPECT_EQ(read.Shop->FName, s->FName);
    EXPECT_EQ(read.Shop->FGUID, s->FGUID);
    EXPECT_EQ(read.Shop->FVersion, 4);
    ASSERT_EQ(read.Shop->FItems[0]->FItems.size(), 2u);
    const TKV_Catalog& withPicture = *read.Shop->FItems[0]->FItems[1];
    EXPECT_TRUE(withPicture.FHasImage);
    // The flag alone would not prove that the pixels made the trip, so the bitmap must be present
    // and keep its 3 by 3 size.
    ASSERT_TRUE(withPicture.FBitmap.has_value());
    EXPECT_EQ(withPicture.FBitmap->size(), QSize(3, 3));
}

// A leather whose picture lies in the cache is exported with its image flag but without the
// pixels. Both flags are set by hand here and no bitmap is given.
TEST(CatalogExchange, CachedPicturesTravelWithoutData) {
    auto s = shop("Cached", 1);
    s->FItems[0]->FItems[0]->FHasImage = true;
    s->FItems[0]->FItems[0]->FImageCached = true;
    const std::string text = catalogExchangeText(*s);
    EXPECT_EQ(text.find("zipbmp"), std::string::npos);
    EXPECT_NE(text.find("\"img\":true"), std::string::npos);
}

TEST(CatalogExchange, ExportFileName) {
    // The slash, the colon and the asterisk each turn into an underscore, and the shop's GUID goes
    // in front of the name. The expected result carries no file extension.
    auto s = shop("Shop/With:Odd*Name");
    EXPECT_EQ(catalogExportFileName(*s),
              QStringLiteral("korvel_catalog_") + guidText(s->FGUID) + QStringLiteral("_Shop_With_Odd_Name"));
}

TEST(CatalogExchange, TextsThatAreNotExchangeText) {
    auto s = shop("S");
    TJson noShop = TJson::object();
    // The JSON rows build on each other: noShop has a meta part alone, shopNotObject is a copy of
    // it with a string as shop, and badRecord holds a real shop record that lacks its GUID.
    noShop["meta"] = TJson::object();
    TJson shopNotObject = noShop;
    shopNotObject["shop"] = "x";
    TJson badRecord = TJson::object();
    badRecord["shop"] = s->ToJson();
    badRecord["shop"].erase("GUID");
    const QString rows[] = {
        QString(), QStringLiteral("not json"), QStringLiteral("[]"), QString::fromStdString(jsonio::write(noShop)),
        QString::fromStdString(jsonio::write(shopNotObject)), QString::fromStdString(jsonio::write(badRecord)),
    };
    // Each unusable text has to come back as an empty Shop together with an error text, not as an
    // exception, which would end the test.
    for (const QString& text : rows) {
        const TCatalogExchangeRead read = readCatalogExchange(text);
        EXPECT_FALSE(read.Shop) << text.toStdString();
        EXPECT_FALSE(read.ErrorText.isEmpty()) << text.toStdString();
    }
}

// ---- Import -----------------------------------------------------------------------------

namespace {

// A catalog in memory together with the folder it is saved to. Dir is declared first and so
// destroyed last, which keeps the temporary folder in place as long as Catalog exists.
struct Installed {
    QTemporaryDir Dir;
    TKV_CatalogDict Catalog;
    QString catalogs() const { return QDir(Dir.path()).filePath(QStringLiteral("catalogs")); }
    QString fileOf(const TKV_CatalogShop& s) const { return QDir(catalogShopFolder(catalogs())).filePath(s.getFileName()); }

    // Adds the shop, marks it modified and saves at once, so that tests can compare the shop's
    // file before and after an import. Catalog takes over the ownership; the returned pointer is
    // for looking at the shop and must not be deleted.
    TKV_CatalogShop* install(std::unique_ptr<TKV_CatalogShop> s) {
        TKV_CatalogShop* added = Catalog.addShop(std::move(s));
        added->FIsModified = true;
        saveCatalogShops(Catalog, catalogs());
        return added;
    }
};

// The exchange text of a shop with the given GUID and version.
QString exchangeOf(const TGUID& guid, int version, const char* name, int leathers = 1) {
    // shop() takes the leather count before the version, while this function takes the version
    // first.
    auto s = shop(name, leathers, version);
    // Overwriting the GUID is what lets a test build an incoming text for a shop that is already
    // installed.
    s->FGUID = guid;
    return QString::fromStdString(catalogExchangeText(*s));
}

} // namespace

TEST(CatalogImport, MalformedTextKeepsTheOldCatalog) {
    Installed inst;
    // Version 1 is installed and the incoming text says 9, so the version rule would let it in.
    // The damaged text is the one thing that can hold it back.
    TKV_CatalogShop* old = inst.install(shop("Old", 2, 1));
    const QByteArray before = readAll(inst.fileOf(*old));
    QString text = exchangeOf(old->FGUID, 9, "New");
    // The last ten characters include the closing braces, so what remains is no complete JSON.
    text.chop(10);  // cut off mid-way
    const TCatalogImportResult result = importShopCatalog(inst.Catalog, text, inst.catalogs());
    EXPECT_EQ(result.Status, TCatalogImportStatus::NotExchangeText);
    EXPECT_FALSE(result.ErrorText.isEmpty());
    ASSERT_EQ(inst.Catalog.FShops.size(), 1u);
    // Comparing the pointer shows that the very same object is still there, not a new one with
    // equal contents.
    EXPECT_EQ(inst.Catalog.FShops[0].get(), old);
    EXPECT_EQ(inst.Catalog.leatherCount(), 2);
    EXPECT_EQ(readAll(inst.fileOf(*old)), before);
}

TEST(CatalogImport, VersionRule) {
    struct Row {
        const char* name;
        int installed;   // -1: not installed
        int incoming;
        bool replaced;
    };
    // With -1 standing for not installed, the first six rows follow "incoming is greater than
    // installed": 3 over 2 replaces, 5 over 5 does not. The last row is the exception: version 0
    // marks a user-made shop, and 0 over 0 replaces although the numbers are equal.
    const Row rows[] = {
        {"not installed", -1, 1, true},
        {"installed older", 2, 3, true},
        {"installed the same", 5, 5, false},
        {"installed newer", 6, 5, false},
        {"user-made over published", 2, 0, false},
        {"published over user-made", 0, 3, true},
        {"user-made over user-made", 0, 0, true},
    };
    for (const Row& row : rows) {
        Installed inst;
        const TGUID guid = newGUID();
        // The test is for zero or more because 0 is a real version, that of a user-made shop; only
        // -1 leaves the catalog empty.
        if (row.installed >= 0) {
            auto s = shop("Installed", 1, row.installed);
            s->FGUID = guid;
            inst.install(std::move(s));
        }
        // The incoming shop has three leathers and the installed one has one, so the leather count
        // tells which of the two is in the catalog afterwards.
        const TCatalogImportResult result =
            importShopCatalog(inst.Catalog, exchangeOf(guid, row.incoming, "Incoming", 3), inst.catalogs());
        // One shop is expected in every row: a shop with a known GUID is replaced or kept, but not
        // added beside the old one.
        ASSERT_EQ(inst.Catalog.FShops.size(), 1u) << row.name;
        const TKV_CatalogShop& now = *inst.Catalog.FShops[0];
        if (row.replaced) {
            EXPECT_EQ(result.Status, TCatalogImportStatus::Imported) << row.name;
            EXPECT_EQ(now.FName, QStringLiteral("Incoming")) << row.name;
            EXPECT_EQ(now.FVersion, row.incoming) << row.name;
            EXPECT_EQ(inst.Catalog.leatherCount(), 3) << row.name;
            EXPECT_TRUE(result.Save.Saved) << row.name;
            // Reads the file back from the disk, so a replacement that reached the memory alone
            // would fail here.
            EXPECT_TRUE(readAll(inst.fileOf(now)).contains("\"Name\":\"Incoming\"")) << row.name;
        } else {
            EXPECT_EQ(result.Status, TCatalogImportStatus::AlreadyInstalled) << row.name;
            // The message names the shop of the incoming text, not the installed one; the two
            // differ here on purpose.
            EXPECT_EQ(result.Message, QStringLiteral("The latest catalog for Incoming is already installed.")) << row.name;
            EXPECT_EQ(now.FName, QStringLiteral("Installed")) << row.name;
            EXPECT_EQ(inst.Catalog.leatherCount(), 1) << row.name;
        }
    }
}

TEST(CatalogImport, EmbeddedPicturesGoToTheCache) {
    Installed inst;
    auto s = shop("Pictures", 1, 1);
    s->FItems[0]->FItems[0]->setPicture(picture(7, 7));
    const TGUID leatherGuid = s->FItems[0]->FItems[0]->FGUID;
    const QString text = QString::fromStdString(catalogExchangeText(*s));
    const TCatalogImportResult result = importShopCatalog(inst.Catalog, text, inst.catalogs());
    ASSERT_EQ(result.Status, TCatalogImportStatus::Imported);
    // The import builds its own objects from the text, so the leather has to be looked up by its
    // GUID; s still holds the exported original.
    TKV_Catalog* l = inst.Catalog.findCatalogItem(leatherGuid);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->FImageCached);
    EXPECT_TRUE(QFileInfo::exists(l->getCacheFileName()));
    // After the import the pixels live in the cache file, and the shop's own file keeps just the
    // flag. A second copy of the data in that file would show up as zipbmp.
    EXPECT_TRUE(readAll(inst.fileOf(*result.Shop)).contains("\"img\":true"));
    EXPECT_FALSE(readAll(inst.fileOf(*result.Shop)).contains("zipbmp"));
}

// A shop exported where its pictures were cached shows them only where the
// same shop's cache already holds files for those leathers.
TEST(CatalogImport, CachedPicturesShowOnlyWhereTheCacheHasThem) {
    Installed inst;
    auto s = shop("Cached", 2, 1);
    // Both leathers claim a cached picture, but only the first gets a file below. The flag by
    // itself must therefore not be enough to show a picture.
    for (const auto& l : s->FItems[0]->FItems) l->FHasImage = l->FImageCached = true;
    const QString cache = QDir(catalogCacheFolder(inst.catalogs())).filePath(guidText(s->FGUID));
    // Saving an image does not create missing folders, so the shop's cache folder has to exist
    // before the PNG is written. The folder is named by the shop's GUID and the file by the
    // leather's.
    QDir().mkpath(cache);
    picture(2, 2).save(QDir(cache).filePath(guidText(s->FItems[0]->FItems[0]->FGUID) + ".png"));
    const TGUID has = s->FItems[0]->FItems[0]->FGUID, lacks = s->FItems[0]->FItems[1]->FGUID;
    importShopCatalog(inst.Catalog, QString::fromStdString(catalogExchangeText(*s)), inst.catalogs());
    EXPECT_NE(inst.Catalog.findCatalogItem(has)->getCatalogImage(), nullptr);
    EXPECT_EQ(inst.Catalog.findCatalogItem(lacks)->getCatalogImage(), nullptr);
}

// ---- Catalog lines ---------------------------------------------------------------------

TEST(CatalogLines, CommaTextSplitting) {
    struct Row {
        const char* line;
        QStringList fields;
    };
    // Blanks and tabs separate fields just as commas do, unless the field is quoted, and a doubled
    // quote inside quotes stands for one. A comma at the start, at the end or next to another
    // yields an empty field, so "a,,b" gives three, while an empty line gives no field at all.
    const Row rows[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"  a , b ,c  ", {"a", "b", "c"}},
        {"a b,c", {"a", "b", "c"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {",a", {"", "a"}},
        {"a,", {"a", ""}},
        {"a,,b", {"a", "", "b"}},
        {"a\tb", {"a", "b"}},
        {"", {}},
    };
    for (const Row& row : rows) EXPECT_EQ(splitCommaText(QString::fromUtf8(row.line)), row.fields) << row.line;
}

TEST(CatalogLines, OnlyCatalogLinesWithFourFieldsCount) {
    // Two of the five lines count. The version line and the capitalised Catalog fail on the first
    // word, and the fourth line has three fields. The last line counts in spite of its bad GUID,
    // its non-numeric version and its extra fifth field. Line ends are mixed to show that a
    // carriage return does not stick to the address.
    const QString text = QStringLiteral(
        "version,3.8.0,https://example.com/notes\r\n"
        "catalog,{11111111-2222-4333-8444-555555555555},3,https://example.com/a.ctlg\r\n"
        "Catalog,{11111111-2222-4333-8444-555555555556},3,https://example.com/b.ctlg\n"
        "catalog,{11111111-2222-4333-8444-555555555557},3\n"
        "catalog,not-a-guid,x,\"https://example.com/c d.ctlg\",extra\n");
    const std::vector<TCatalogLine> lines = catalogLinesOf(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].IdText, QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
    EXPECT_TRUE(lines[0].Guid.has_value());
    EXPECT_EQ(lines[0].Version, 3);
    EXPECT_EQ(lines[0].Url, QStringLiteral("https://example.com/a.ctlg"));
    // A field that is no GUID leaves Guid empty but keeps the line, which lets the pass treat it
    // as a failure instead of skipping it. The version text x reads as 0.
    EXPECT_FALSE(lines[1].Guid.has_value());
    EXPECT_EQ(lines[1].Version, 0);
    EXPECT_EQ(lines[1].Url, QStringLiteral("https://example.com/c d.ctlg"));
}

TEST(CatalogLines, OnlyWebAddressesAreFetched) {
    EXPECT_TRUE(isFetchableUrl(QStringLiteral("https://example.com/a.ctlg")));
    // The scheme is compared without regard to case. An address without a scheme and an empty one
    // are turned down like the foreign schemes.
    EXPECT_TRUE(isFetchableUrl(QStringLiteral("HTTP://example.com/a")));
    for (const char* url : {"file:///etc/passwd", "ftp://example.com/a", "javascript:alert(1)", "example.com/a", ""})
        EXPECT_FALSE(isFetchableUrl(QString::fromLatin1(url))) << url;
}

// ---- The passes ----------------------------------------------------------------------------

namespace {

// Runs a pass synchronously and records what it did to the window.
struct PassRig {
    // Inst is the catalog the pass works on and Served plays the server. The lists and counters
    // below record the calls of the pass, and the tests compare them afterwards.
    Installed Inst;
    TPendingCatalogUpdates Pending;
    std::map<QString, QString> Served;  // address -> text
    QStringList Fetched;
    QStringList StatusTexts;
    QStringList BusyMessages;
    QStringList Messages;  // modal messages of the import
    QStringList Refusals;  // downloads the import refused
    int Notices = 0;
    int Queued = 0;

    // Both main-thread hooks call the function on the spot, so everything is recorded by the time
    // the pass returns. The lambdas capture this, so the rig must outlive the hooks it hands out.
    TCatalogPassHooks hooks() {
        TCatalogPassHooks h;
        h.RunOnMainAndWait = [](const std::function<void()>& f) { f(); };
        h.QueueOnMain = [this](std::function<void()> f) {
            // Counted so that a test can show that a pass which does not run puts nothing on the
            // main thread.
            ++Queued;
            f();
        };
        h.Fetch = [this](const QString& url) {
            // Noted before the lookup, so an address that is not served still appears as fetched.
            Fetched << url;
            const auto it = Served.find(url);
            // An address missing from Served behaves like a 404 answer: the fetch throws, and the
            // pass has to turn the exception into a failure.
            if (it == Served.end()) throw std::runtime_error(retrieveContentStatusMessage(404).toStdString());
            return it->second;
        };
        return h;
    }

    TCatalogPassTarget target() {
        TCatalogPassTarget t;
        t.Catalog = &Inst.Catalog;
        t.Pending = &Pending;
        t.SetStatusText = [this](const QString& s) { StatusTexts << s; };
        t.SetBusyMessage = [this](const QString& s) { BusyMessages << s; };
        t.Repaint = [] {};
        t.ImportCatalogText = [this](const QString& text, const TGUID& shop) {
            // The last argument is the shop the catalog line named. With it the import can refuse
            // a text that holds another shop.
            const TCatalogImportResult r = importShopCatalog(Inst.Catalog, text, Inst.catalogs(), &shop);
            if (r.Status == TCatalogImportStatus::AlreadyInstalled) Messages << r.Message;
            if (r.Status == TCatalogImportStatus::Refused) Refusals << r.ErrorText;
            // A shop that is already installed counts as handled, so the pass goes on to the next
            // line. A refused or unreadable text returns false, which ends the pass as failed.
            return r.Status == TCatalogImportStatus::Imported || r.Status == TCatalogImportStatus::AlreadyInstalled;
        };
        t.ShowNotice = [this] { ++Notices; };
        return t;
    }

    // The catalog lines came from this server.
    static inline const QString kServer = QStringLiteral("https://example.com/korvel/versions");
    // The first two fields choose the mode: the first downloads and imports by itself, the second
    // collects what is new and asks. They are filled by position, so their order must match the
    // struct.
    static TCatalogPassSettings automatic() { return {true, false, QStringLiteral("Please wait... "), kServer}; }
    static TCatalogPassSettings notifying() { return {false, true, QStringLiteral("Please wait... "), kServer}; }
};

QString lineOf(const TGUID& guid, int version, const QString& url) {
    // The address is put in last, so a percent sign followed by a digit inside it cannot be taken
    // for a place marker.
    return QStringLiteral("catalog,%1,%2,%3\n").arg(guidText(guid)).arg(version).arg(url);
}

} // namespace

TEST(CatalogPass, InstalledAtTheSameVersionNothingHappens) {
    PassRig rig;
    auto s = shop("Shop", 1, 3);
    const TGUID guid = s->FGUID;
    rig.Inst.install(std::move(s));
    // The line offers version 3 and version 3 is installed. The pass runs without fetching
    // anything, and a count of zero is not announced in the status line.
    const TCatalogPassOutcome out = checkUpdateProcessCatalog(
        PassRig::automatic(), lineOf(guid, 3, "https://example.com/s.ctlg"), rig.hooks(), rig.target());
    EXPECT_TRUE(out.Ran);
    EXPECT_FALSE(out.Failed);
    EXPECT_TRUE(rig.Fetched.isEmpty());
    EXPECT_EQ(out.ImportedCount, 0);
    EXPECT_FALSE(rig.StatusTexts.contains(QStringLiteral("Imported shop catalog count: 0")));
    ASSERT_FALSE(rig.BusyMessages.isEmpty());
    EXPECT_EQ(rig.BusyMessages.back(), QString());  // cleared at the end
}

// A shop "Shop" at version 1 installed, its version 3 ("Shop v3", 4 leathers)
// on the server; the catalog line that says so.
QString installOlderShopServeNewer(PassRig& rig, const QString& url) {
    // One leather at version 2 is installed, against four leathers at version 3 in the served
    // text, so both the name and the leather count show whether the import took place.
    auto s = shop("Shop", 1, 2);
    const TGUID guid = s->FGUID;
    rig.Inst.install(std::move(s));
    rig.Served[url] = exchangeOf(guid, 3, "Shop v3", 4);
    return lineOf(guid, 3, url);
}

TEST(CatalogPass, AnOlderInstalledShopIsFetchedAndImported) {
    PassRig rig;
    const QString url = QStringLiteral("https://example.com/s.ctlg");
    const QString line = installOlderShopServeNewer(rig, url);
    const TCatalogPassOutcome out = checkUpdateProcessCatalog(PassRig::automatic(), line, rig.hooks(), rig.target());
    EXPECT_FALSE(out.Failed);
    EXPECT_EQ(out.ImportedCount, 1);
    EXPECT_EQ(rig.Fetched, QStringList{url});
    // The status shows the installed name, Shop. The new name, Shop v3, is inside the text that
    // has yet to be fetched.
    EXPECT_TRUE(rig.StatusTexts.contains(QStringLiteral("Updating a shop catalog: Shop")));
    EXPECT_TRUE(rig.BusyMessages.contains(QStringLiteral("Please wait... Updating a shop catalog: Shop")));
    // The count has to be the last status text, after the progress of the single shops.
    EXPECT_EQ(rig.StatusTexts.back(), QStringLiteral("Imported shop catalog count: 1"));
    EXPECT_EQ(rig.Inst.Catalog.FShops[0]->FName, QStringLiteral("Shop v3"));
    EXPECT_EQ(rig.Inst.Catalog.leatherCount(), 4);
}

// The status line says what the window's words say (its interface language), values in their places.
TEST(CatalogPass, TheStatusLineSpeaksTheWordsItIsGiven) {
    PassRig rig;
    const QString line = installOlderShopServeNewer(rig, QStringLiteral("https://example.com/s.ctlg"));
    // The target is kept in a variable because its words have to be changed before the pass
    // starts. The place markers %s and %d take the shop's name and the count.
    TCatalogPassTarget target = rig.target();
    target.Words.Updating = QStringLiteral("Shop-Katalog wird aktualisiert: %s");
    target.Words.ImportedCount = QStringLiteral("Importierte Shop-Kataloge: %d");
    checkUpdateProcessCatalog(PassRig::automatic(), line, rig.hooks(), target);
    EXPECT_TRUE(rig.StatusTexts.contains(QStringLiteral("Shop-Katalog wird aktualisiert: Shop")));
    EXPECT_EQ(rig.StatusTexts.back(), QStringLiteral("Importierte Shop-Kataloge: 1"));
}

// A shop the user made keeps its leathers whatever a server lists: a line
// naming its GUID asks for nothing, in either mode.
TEST(CatalogPass, AUserMadeShopIsNeverReplacedByADownload) {
    for (const bool automatic : {true, false}) {
        PassRig rig;
        // Version 0 makes this a user's own shop. The import rule alone would let the listed
        // version 1 replace it, as 1 is greater than 0, so the pass itself has to drop the line
        // before fetching.
        auto s = shop("Mine", 3, 0);
        const TGUID guid = s->FGUID;
        rig.Inst.install(std::move(s));
        const QByteArray before = readAll(rig.Inst.fileOf(*rig.Inst.Catalog.FShops[0]));
        const QString url = QStringLiteral("https://example.com/p.ctlg");
        // The address is served, so an empty Fetched list means that the pass did not ask, not
        // that the server had nothing.
        rig.Served[url] = exchangeOf(guid, 1, "Published");
        const TCatalogPassOutcome out = checkUpdateProcessCatalog(
            automatic ? PassRig::automatic() : PassRig::notifying(), lineOf(guid, 1, url), rig.hooks(), rig.target());
        EXPECT_FALSE(out.Failed) << automatic;
        EXPECT_EQ(out.ImportedCount, 0) << automatic;
        EXPECT_TRUE(rig.Fetched.isEmpty()) << automatic;
        EXPECT_TRUE(rig.Pending.isEmpty()) << automatic;
        ASSERT_EQ(rig.Inst.Catalog.FShops.size(), 1u);
        EXPECT_EQ(rig.Inst.Catalog.FShops[0]->FName, QStringLiteral("Mine"));
        EXPECT_EQ(rig.Inst.Catalog.leatherCount(), 3);
        EXPECT_EQ(readAll(rig.Inst.fileOf(*rig.Inst.Catalog.FShops[0])), before);
    }
}

// What a server hands out under a line is imported only when it is the shop
// the line names, and never over a shop the user made.
TEST(CatalogPass, ADownloadMayOnlyBringTheShopItsLineNames) {
    struct Row {
        const char* name;
        bool servedIsOtherShop;  // the body holds another shop than the line names
    };
    for (const Row& row : {Row{"the line's shop", false}, Row{"another shop", true}}) {
        PassRig rig;
        auto mine = shop("Mine", 3, 0);  // a user's own shop: 3 leathers
        const TGUID mineGuid = mine->FGUID;
        rig.Inst.install(std::move(mine));
        const TGUID listed = newGUID();
        const QString url = QStringLiteral("https://example.com/x.ctlg");
        // In the second row the line names one shop and the body holds the user's own, at version
        // 2. By the version rule 2 over 0 would replace it, so only the comparison with the GUID
        // of the line protects the user's leathers.
        rig.Served[url] = exchangeOf(row.servedIsOtherShop ? mineGuid : listed, 2, "Served", 1);
        const TCatalogPassOutcome out =
            checkUpdateProcessCatalog(PassRig::automatic(), lineOf(listed, 2, url), rig.hooks(), rig.target());
        // Checked in both rows: the user's shop keeps its name and its three leathers whether the
        // download was taken or refused.
        const TKV_CatalogShop* own = rig.Inst.Catalog.findShopByGUID(mineGuid);
        ASSERT_NE(own, nullptr) << row.name;
        EXPECT_EQ(own->FName, QStringLiteral("Mine")) << row.name;
        EXPECT_EQ(own->FItems[0]->FItems.size(), 3u) << row.name;
        if (row.servedIsOtherShop) {
            // A refusal counts as a failure of the pass, and the listed shop must not appear under
            // its GUID either.
            EXPECT_TRUE(out.Failed) << row.name;
            EXPECT_EQ(rig.Refusals.size(), 1) << row.name;
            EXPECT_EQ(rig.Inst.Catalog.findShopByGUID(listed), nullptr) << row.name;
        } else {
            EXPECT_FALSE(out.Failed) << row.name;
            ASSERT_NE(rig.Inst.Catalog.findShopByGUID(listed), nullptr) << row.name;
            EXPECT_EQ(rig.Inst.Catalog.findShopByGUID(listed)->FName, QStringLiteral("Served")) << row.name;
        }
    }
}

TEST(CatalogPass, CatalogsComeOnlyFromTheServerOfTheLines) {
    struct Row {
        const char* url;
        const char* catalogServer;
        bool allowed;
    };
    // The host must match in full but without regard to case, and the port may differ, as 8443
    // does here. Going from http to https is allowed, the other way round is not. A host that
    // merely begins with the server's name does not match, and with no server given nothing is
    // allowed.
    const Row rows[] = {
        {"https://example.com/a.ctlg", "https://example.com/korvel/versions", true},
        {"https://EXAMPLE.com:8443/a.ctlg", "https://example.com/korvel/versions", true},
        {"http://example.com/a.ctlg", "https://example.com/korvel/versions", false},  // no plain http from an https server
        {"http://example.com/a.ctlg", "http://example.com/korvel/versions", true},
        {"https://example.com/a.ctlg", "http://example.com/korvel/versions", true},
        {"https://elsewhere.example/a.ctlg", "https://example.com/korvel/versions", false},
        {"https://example.com.elsewhere.example/a.ctlg", "https://example.com/korvel/versions", false},
        {"ftp://example.com/a.ctlg", "https://example.com/korvel/versions", false},
        {"file:///etc/passwd", "https://example.com/korvel/versions", false},
        {"https://example.com/a.ctlg", "", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(isCatalogDownloadAllowed(QString::fromLatin1(row.url), QString::fromLatin1(row.catalogServer)),
                  row.allowed)
            << row.url << " from " << row.catalogServer;

    // A line on another host ends the pass before anything is fetched, in either mode.
    for (const bool automatic : {true, false}) {
        PassRig rig;
        const TGUID guid = newGUID();
        const QString url = QStringLiteral("https://elsewhere.example/a.ctlg");
        // The text is served although the host is wrong, so it is the check of the address that
        // keeps the shop out, not a failing fetch.
        rig.Served[url] = exchangeOf(guid, 1, "Elsewhere");
        const TCatalogPassOutcome out = checkUpdateProcessCatalog(
            automatic ? PassRig::automatic() : PassRig::notifying(), lineOf(guid, 1, url), rig.hooks(), rig.target());
        // Notify mode fails as well, though it would not have fetched anything: the address is
        // checked before it can enter the pending list.
        EXPECT_TRUE(out.Failed) << automatic;
        EXPECT_TRUE(rig.Fetched.isEmpty()) << automatic;
        EXPECT_TRUE(rig.Pending.isEmpty()) << automatic;
        EXPECT_EQ(rig.Inst.Catalog.findShopByGUID(guid), nullptr) << automatic;
    }
}

TEST(CatalogPass, ANewShopIsImportedUnderItsGUIDText) {
    PassRig rig;
    const TGUID guid = newGUID();
    const QString url = QStringLiteral("https://example.com/n.ctlg");
    rig.Served[url] = exchangeOf(guid, 1, "New");
    checkUpdateProcessCatalog(PassRig::automatic(), lineOf(guid, 1, url), rig.hooks(), rig.target());
    // A shop that is not installed has no known name before its text is read, so the status shows
    // the GUID and says Importing instead of Updating.
    EXPECT_TRUE(rig.StatusTexts.contains(QStringLiteral("Importing a shop catalog: ") + guidText(guid)));
    EXPECT_NE(rig.Inst.Catalog.findShopByGUID(guid), nullptr);
}

TEST(CatalogPass, NotifyModeListsThePendingCatalogs) {
    PassRig rig;
    auto s = shop("Known", 1, 1);
    const TGUID known = s->FGUID;
    rig.Inst.install(std::move(s));
    const TGUID fresh = newGUID();
    // An entry left over from an earlier check. The count of 2 below proves that the new pass
    // drops it.
    rig.Pending.setValue(QStringLiteral("stale"), QStringLiteral("https://example.com/old"));
    // The known shop is listed twice, as version 2 and as version 3, with the new shop between
    // them. The later line replaces the address but keeps the place in the list, so Known stays
    // first and points to k2.
    const QString text = lineOf(known, 2, "https://example.com/k1.ctlg") + lineOf(fresh, 1, "https://example.com/f.ctlg") +
                         lineOf(known, 3, "https://example.com/k2.ctlg");
    const TCatalogPassOutcome out = checkUpdateProcessCatalog(PassRig::notifying(), text, rig.hooks(), rig.target());
    EXPECT_FALSE(out.Failed);
    EXPECT_TRUE(rig.Fetched.isEmpty());
    // One notice for the whole pass, not one for each catalog found.
    EXPECT_EQ(rig.Notices, 1);
    EXPECT_TRUE(rig.StatusTexts.isEmpty());  // notify mode shows no progress
    ASSERT_EQ(rig.Pending.count(), 2);
    EXPECT_EQ(rig.Pending.entries()[0],
              (TPendingCatalogUpdates::Entry{QStringLiteral("Known"), QStringLiteral("https://example.com/k2.ctlg"), known}));
    EXPECT_EQ(rig.Pending.entries()[1],
              (TPendingCatalogUpdates::Entry{guidText(fresh), QStringLiteral("https://example.com/f.ctlg"), fresh}));

    TMultiLang texts;
    // An installed shop is listed by its name and a new one by its GUID text, in the order of the
    // pending list.
    EXPECT_EQ(catalogUpdateNoticeText(rig.Pending, texts, QStringLiteral("en")),
              QStringLiteral("New or updated leather catalogs are available:\n  ・ Known\n  ・ ") + guidText(fresh) +
                  QStringLiteral("\n\nDownload now?"));

    // "No" empties the list and nothing is fetched.
    rig.Pending.clear();
    // With nothing pending the notice text is empty, so there is no question to show.
    EXPECT_EQ(catalogUpdateNoticeText(rig.Pending, texts, QStringLiteral("en")), QString());
    EXPECT_TRUE(rig.Fetched.isEmpty());
}

TEST(CatalogPass, TheNoticeFallsBackToTheBuiltInTexts) {
    TPendingCatalogUpdates pending;
    pending.setValue(QStringLiteral("A"), QStringLiteral("https://example.com/a"));
    TMultiLang texts;
    // With all languages removed, asking for "en" finds no text, and the notice uses the wording
    // built into the program. The list of names is put together in the same way.
    texts.clearLanguages();
    EXPECT_EQ(catalogUpdateNoticeText(pending, texts, QStringLiteral("en")),
              QStringLiteral("新しい/更新されたカタログがあります:\n  ・ A\n\n今すぐダウンロードしますか?"));
}

TEST(CatalogPass, NeitherOptionMeansNoPass) {
    PassRig rig;
    const TCatalogPassOutcome out = checkUpdateProcessCatalog({false, false, {}, PassRig::kServer}, lineOf(newGUID(), 1, "https://x.example/a"),
                                                              rig.hooks(), rig.target());
    // Ran tells a pass that was not wanted from one that ran and found nothing. No work reaches
    // the main thread, not even the clearing of the busy notice.
    EXPECT_FALSE(out.Ran);
    EXPECT_EQ(rig.Queued, 0);
}

// A failure ends the pass: later lines are not processed, no count, no
// notice; the busy notice is cleared anyway.
TEST(CatalogPass, FailuresEndThePass) {
    struct Row {
        const char* name;
        QString firstLine;
    };
    // The rows fail at different steps: reading the GUID, fetching (the address is not served and
    // gives a 404), importing (the fetched body is no catalog) and checking the address.
    const Row rows[] = {
        {"a GUID field that is no GUID", QStringLiteral("catalog,nope,1,https://example.com/a.ctlg\n")},
        {"a fetch that fails", lineOf(newGUID(), 1, QStringLiteral("https://example.com/missing.ctlg"))},
        {"a body that is no catalog", lineOf(newGUID(), 1, QStringLiteral("https://example.com/junk"))},
        {"an address that is not the web", lineOf(newGUID(), 1, QStringLiteral("file:///etc/passwd"))},
    };
    for (const Row& row : rows) {
        for (const bool automatic : {true, false}) {
            PassRig rig;
            // Junk is served on purpose: the fetch must succeed for the import to be the step that
            // fails.
            rig.Served[QStringLiteral("https://example.com/junk")] = QStringLiteral("<html>");
            const TGUID later = newGUID();
            const QString laterUrl = QStringLiteral("https://example.com/later.ctlg");
            rig.Served[laterUrl] = exchangeOf(later, 1, "Later");
            // A good line follows the bad one. Its shop would be imported if the pass merely
            // skipped the failure, so its absence below proves that the pass stopped.
            const QString text = row.firstLine + lineOf(later, 1, laterUrl);
            const TCatalogPassOutcome out = checkUpdateProcessCatalog(
                automatic ? PassRig::automatic() : PassRig::notifying(), text, rig.hooks(), rig.target());
            // The GUID row is recognised by the start of its name, so renaming that row would
            // silently drop its check in notify mode.
            const bool failsInThisMode = automatic || QString::fromUtf8(row.name).startsWith("a GUID");
            if (!failsInThisMode) continue;  // notify mode fetches nothing, so only the GUID line fails there
            EXPECT_TRUE(out.Failed) << row.name << automatic;
            EXPECT_EQ(rig.Inst.Catalog.findShopByGUID(later), nullptr) << row.name;
            EXPECT_EQ(rig.Notices, 0) << row.name;
            for (const QString& s : rig.StatusTexts) EXPECT_FALSE(s.startsWith("Imported shop catalog count")) << row.name;
            ASSERT_FALSE(rig.BusyMessages.isEmpty()) << row.name;
            // The last busy message must be the empty one even after a failure, or the window
            // would keep its busy notice.
            EXPECT_EQ(rig.BusyMessages.back(), QString()) << row.name;
        }
    }
}

TEST(CatalogPass, AnInstalledCurrentShopDownloadedAnywayShowsTheMessage) {
    PassRig rig;
    auto s = shop("Shop", 1, 3);
    const TGUID guid = s->FGUID;
    rig.Inst.install(std::move(s));
    const QString url = QStringLiteral("https://example.com/s.ctlg");
    // The server lists version 4 but still serves version 3.
    rig.Served[url] = exchangeOf(guid, 3, "Shop");
    // Listed version 4 is above the installed 3, so the pass fetches. The body then turns out to
    // be version 3, and the import answers with its message. This is no failure, because the
    // target's import hook returns true for a shop that is already installed.
    const TCatalogPassOutcome out =
        checkUpdateProcessCatalog(PassRig::automatic(), lineOf(guid, 4, url), rig.hooks(), rig.target());
    EXPECT_FALSE(out.Failed);
    EXPECT_EQ(rig.Messages, QStringList{QStringLiteral("The latest catalog for Shop is already installed.")});
}

TEST(CatalogDownload, ImportsEveryPendingEntryThenShowsTheCount) {
    PassRig rig;
    const TGUID a = newGUID(), b = newGUID();
    rig.Served[QStringLiteral("https://example.com/a")] = exchangeOf(a, 1, "A");
    rig.Served[QStringLiteral("https://example.com/b")] = exchangeOf(b, 1, "B");
    // The GUID is stored with the entry because the download hands it to the import as the shop to
    // expect.
    rig.Pending.setValue(QStringLiteral("A"), QStringLiteral("https://example.com/a"), a);
    rig.Pending.setValue(QStringLiteral("B"), QStringLiteral("https://example.com/b"), b);
    const TCatalogPassOutcome out =
        downloadPendingCatalogUpdates(QStringLiteral("Wait. "), PassRig::kServer, rig.hooks(), rig.target());
    EXPECT_FALSE(out.Failed);
    EXPECT_TRUE(rig.Pending.isEmpty());
    // The whole list is compared, so order and number of the status texts matter. Entries are
    // announced as Updating under the name they were stored with, although neither shop is
    // installed here.
    EXPECT_EQ(rig.StatusTexts, (QStringList{"Updating a shop catalog: A", "Updating a shop catalog: B",
                                            "Imported shop catalog count: 2"}));
    EXPECT_TRUE(rig.BusyMessages.contains(QStringLiteral("Wait. Updating a shop catalog: B")));
    EXPECT_EQ(rig.BusyMessages.back(), QString());
    EXPECT_NE(rig.Inst.Catalog.findShopByGUID(a), nullptr);
    EXPECT_NE(rig.Inst.Catalog.findShopByGUID(b), nullptr);
}

TEST(CatalogDownload, AFailureEndsTheTaskWithoutCount) {
    PassRig rig;
    const TGUID b = newGUID();
    rig.Served[QStringLiteral("https://example.com/b")] = exchangeOf(b, 1, "B");
    // The first entry points to an address that is not served. The second would work, so its
    // missing shop shows that the task ends at the first failure.
    rig.Pending.setValue(QStringLiteral("A"), QStringLiteral("https://example.com/missing"), newGUID());
    rig.Pending.setValue(QStringLiteral("B"), QStringLiteral("https://example.com/b"), b);
    const TCatalogPassOutcome out = downloadPendingCatalogUpdates(QString(), PassRig::kServer, rig.hooks(), rig.target());
    EXPECT_TRUE(out.Failed);
    // The list is emptied even though nothing was imported, so B is not left waiting; another
    // check has to list it again.
    EXPECT_TRUE(rig.Pending.isEmpty());  // the snapshot took them
    EXPECT_EQ(rig.Inst.Catalog.findShopByGUID(b), nullptr);
    for (const QString& s : rig.StatusTexts) EXPECT_FALSE(s.startsWith("Imported shop catalog count"));
    EXPECT_EQ(rig.BusyMessages.back(), QString());
}

// ---- Fetch helpers and the first-run question -------------------------------------------

TEST(CatalogFetch, ResponseBodiesByTheirCharset) {
    // The é takes two bytes in UTF-8 and the second sign three, so a wrong charset would change
    // the text visibly.
    const QString text = QStringLiteral("Cuir \u00e9\u9769");
    EXPECT_EQ(decodeResponseBody(text.toUtf8(), "application/json"), text);
    // Without a content type the body is read as UTF-8, and the next case shows that a leading
    // byte order mark is removed. A charset name in quotes works, and an unknown one falls back to
    // UTF-8.
    EXPECT_EQ(decodeResponseBody(text.toUtf8(), ""), text);
    EXPECT_EQ(decodeResponseBody("\xEF\xBB\xBF" + text.toUtf8(), ""), text);
    // In Latin-1 the é is the single byte E9, which is not valid UTF-8 at the end of a text, so
    // this passes only when the charset of the header is used. The sign from the text above is
    // left out because Latin-1 cannot hold it.
    EXPECT_EQ(decodeResponseBody(QStringLiteral("Cuir \u00e9").toLatin1(), "text/plain; charset=ISO-8859-1"),
              QStringLiteral("Cuir \u00e9"));
    EXPECT_EQ(decodeResponseBody(text.toUtf8(), "text/plain; charset=\"utf-8\""), text);
    EXPECT_EQ(decodeResponseBody(text.toUtf8(), "text/plain; charset=no-such-set"), text);
    EXPECT_EQ(retrieveContentStatusMessage(404), QStringLiteral("Failed to retrieve content. Status code: 404"));
}

TEST(CatalogFetch, FirstRunAnswer) {
    TKV_Options options;
    // The answer sets two options to opposite values: yes turns on automatic download, no turns on
    // the notification. Either way the question is marked as answered, and the update check stays
    // wanted.
    applyLeatherImageDownloadChoice(options, true);
    EXPECT_TRUE(options.FLeatherSimImageChoiseMade);
    EXPECT_TRUE(options.FAutomaticallyDownloadLeatherSimImages);
    EXPECT_FALSE(options.FNotifyNewOrUpdatedSimImages);
    EXPECT_TRUE(catalogUpdateCheckWanted(options));
    // The second call runs on the same options, so it also shows that a new answer clears the
    // option set by the earlier one.
    applyLeatherImageDownloadChoice(options, false);
    EXPECT_FALSE(options.FAutomaticallyDownloadLeatherSimImages);
    EXPECT_TRUE(options.FNotifyNewOrUpdatedSimImages);
    EXPECT_TRUE(catalogUpdateCheckWanted(options));
    // With both options off there is nothing left to check for, which matches the pass that does
    // not run when neither mode is set.
    options.FNotifyNewOrUpdatedSimImages = false;
    EXPECT_FALSE(catalogUpdateCheckWanted(options));

    TMultiLang texts;
    // The busy prefix comes from the texts of the given language and is filled in even though both
    // options are off at this point.
    const TCatalogPassSettings settings = catalogPassSettings(options, texts, QStringLiteral("en"));
    EXPECT_EQ(settings.BusyPrefix, QStringLiteral("Downloading images for leather simulator. Please wait..."));
}
