// The leather catalog: records and their picture forms, the shop files and
// index, start-up with migration and picture extraction, the dictionary and
// the picture memory policy.
#include "catalog/UKV_Catalog.h"

#include "CatalogTestSupport.h"
#include "common/TestSupport.h"
#include "model/UKorvel.h"
#include "model/UKorvel_document.h"
#include "platform/ZipBase64.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <cstdio>

using namespace catalogtest;

namespace {

// The buffer writes straight into png, so the bytes are complete in memory once save returns and
// no temporary file is needed.
QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A leather record as the files hold it, with the given extra members.
TJson leatherRecord(TJson extra = TJson::object()) {
    // The base record has no "dpi", "zipbmp" or "img", so a test that needs one of them passes it
    // in extra. The price is text, not a number, as ToJson also writes it.
    TJson jo = TJson::object();
    jo["Name"] = "Buttero";
    jo["GUID"] = "{11111111-2222-4333-8444-555555555555}";
    jo["Category"] = "Leather";
    jo["UnitPrice"] = "12.5";
    jo["UnitStr"] = "dm2";
    jo["URL"] = "https://example.com/buttero";
    jo["Memo"] = "line 1\r\nline 2";
    // Assignment by key adds a new member or replaces one set above, so extra can also override a
    // base value.
    for (auto& [key, value] : extra.items()) jo[key] = value;
    return jo;
}

// An archive holding the picture twice, under two names.
QByteArray twoEntryZip(const QByteArray& data) {
    // The archive is built in a growing memory source instead of a file: libzip writes it on
    // close, and the bytes are then read back from the same source.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    // zip_close gives up the archive's own reference to the source. Without this extra one the
    // buffer would be freed there, before the bytes could be read back; zip_source_free below
    // drops it.
    zip_source_keep(target);
    // The last argument of zip_source_buffer is 0, so libzip neither copies nor frees the data.
    // The entries are read during zip_close, so data must stay alive until then.
    for (const char* name : {"image.bmp", "other.bmp"})
        zip_file_add(za, name, zip_source_buffer(za, data.constData(), static_cast<zip_uint64_t>(data.size()), 0), 0);
    zip_close(za);
    QByteArray archive;
    zip_source_open(target);
    // Seeking to the end and asking for the position gives the archive's size. The source must
    // then go back to the start, or the read would find nothing.
    zip_source_seek(target, 0, SEEK_END);
    archive.resize(static_cast<qsizetype>(zip_source_tell(target)));
    zip_source_seek(target, 0, SEEK_SET);
    zip_source_read(target, archive.data(), static_cast<zip_uint64_t>(archive.size()));
    zip_source_close(target);
    zip_source_free(target);
    return archive;
}

// Builds the text a "zipbmp" member holds: the picture as PNG bytes, zipped as a single entry,
// then Base64 in MIME lines. The entry is called image.bmp although its content is PNG.
QString zippedPicture(const QImage& image) {
    return zipbase64::toBase64Mime(zipbase64::zipOneEntry(QStringLiteral("image.bmp"), pngOf(image)));
}

} // namespace

// ---- Records ------------------------------------------------------------------------------

TEST(CatalogRecords, LeatherRoundTripKeepsEveryFieldAndTheKeyOrder) {
    // The values test what could get lost on the way: a character outside Latin-1 in the name, a
    // line break in the memo, and a price and resolution that a float holds exactly, so they can
    // be compared with ==.
    TKV_Catalog l;
    l.FName = QStringLiteral("Pueblo \u9769");
    l.FCategory = QStringLiteral("Leather");
    l.FUnitPrice = 12.5f;
    l.FUnitStr = QStringLiteral("dm2");
    l.FURL = QStringLiteral("https://example.com/p");
    l.FMemo = QStringLiteral("two\nlines");
    l.FImageDPI = 254.0f;
    const TJson jo = l.ToJson();

    // The keys are gathered in a list because their order matters here, not just their presence.
    // With no picture set, "dpi" follows "Memo" directly.
    std::vector<std::string> keys;
    for (const auto& member : jo.items()) keys.push_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "GUID", "Category", "UnitPrice", "UnitStr", "URL", "Memo", "dpi"}));
    EXPECT_EQ(jo["UnitPrice"], "12.5");
    EXPECT_EQ(jo["dpi"], "254");

    // FGUID is compared below although the test never sets it, so the value a new leather starts
    // with has to survive the trip too.
    TKV_Catalog back;
    back.loadJson(jo);
    EXPECT_EQ(back.FName, l.FName);
    EXPECT_EQ(back.FGUID, l.FGUID);
    EXPECT_EQ(back.FCategory, l.FCategory);
    EXPECT_EQ(back.FUnitPrice, 12.5f);
    EXPECT_EQ(back.FUnitStr, l.FUnitStr);
    EXPECT_EQ(back.FURL, l.FURL);
    EXPECT_EQ(back.FMemo, l.FMemo);
    EXPECT_EQ(back.FImageDPI, 254.0f);
    EXPECT_FALSE(back.FHasImage);
}

// The float is widened to double before it is written. 0.1f is really 0.100000001490116119...,
// which at 17 significant digits reads 0.10000000149011612, while 300 and 12.5 are exact and get
// no trailing zeros.
TEST(CatalogRecords, PriceAndResolutionTextWithSeventeenDigits) {
    struct Row {
        float value;
        const char* text;
    };
    const Row rows[] = {{300.0f, "300"}, {12.5f, "12.5"}, {0.0f, "0"}, {0.1f, "0.10000000149011612"}};
    for (const Row& row : rows) {
        TKV_Catalog l;
        l.FUnitPrice = row.value;
        EXPECT_EQ(l.ToJson()["UnitPrice"], row.text) << row.text;
    }
}

// A missing resolution and a resolution of 0 both fall back to 300, so 0 never reaches FImageDPI
// from a file. Text and plain numbers are both accepted; 150.5 is exact in a float, which allows
// the == comparison.
TEST(CatalogRecords, ResolutionDefaults) {
    struct Row {
        const char* name;
        TJson extra;
        float dpi;
    };
    const Row rows[] = {
        {"no dpi", TJson::object(), 300.0f},
        {"dpi 0", TJson{{"dpi", "0"}}, 300.0f},
        {"dpi as text", TJson{{"dpi", "600"}}, 600.0f},
        {"dpi as a number", TJson{{"dpi", 150.5}}, 150.5f},
    };
    for (const Row& row : rows) {
        TKV_Catalog l;
        l.loadJson(leatherRecord(row.extra));
        EXPECT_EQ(l.FImageDPI, row.dpi) << row.name;
    }
}

TEST(CatalogRecords, PictureForms) {
    const QString zipped = zippedPicture(picture(5, 4));
    // Embedded picture wins over "img": false.
    {
        TKV_Catalog l;
        // The two members contradict each other on purpose. The embedded data decides, and
        // FImageCached stays false because the picture came from the record and not from a cache
        // file.
        l.loadJson(leatherRecord(TJson{{"zipbmp", zipped.toStdString()}, {"img", false}}));
        EXPECT_TRUE(l.FHasImage);
        EXPECT_FALSE(l.FImageCached);
        ASSERT_TRUE(l.FBitmap.has_value());
        EXPECT_EQ(l.FBitmap->size(), QSize(5, 4));
        ASSERT_TRUE(l.FBrushBitmap.has_value());
    }
    // "img": true alone: the picture is expected in the cache.
    {
        TKV_Catalog l;
        // Loading the record only sets the flags. FBitmap stays empty because the cache file is
        // not read until the picture is asked for.
        l.loadJson(leatherRecord(TJson{{"img", true}}));
        EXPECT_TRUE(l.FHasImage);
        EXPECT_TRUE(l.FImageCached);
        EXPECT_FALSE(l.FBitmap.has_value());
    }
    // Writing: cached gives "img" alone, in memory gives "zipbmp" then "img", neither gives nothing.
    {
        TKV_Catalog l;
        // FHasImage is left alone here: the cached flag is enough for "img" to be written.
        l.FImageCached = true;
        const TJson jo = l.ToJson();
        EXPECT_EQ(jo.count("zipbmp"), 0u);
        EXPECT_EQ(jo["img"], true);
    }
    {
        TKV_Catalog l;
        l.setPicture(picture());
        const TJson jo = l.ToJson();
        ASSERT_EQ(jo.count("zipbmp"), 1u);
        std::vector<std::string> keys;
        for (const auto& member : jo.items()) keys.push_back(member.key());
        // The seven text members from "Name" to "Memo" take indexes 0 to 6, so the picture members
        // stand at 7 and 8, ahead of "dpi". In a record without a picture "dpi" itself is at index
        // 7.
        EXPECT_EQ(keys[7], "zipbmp");
        EXPECT_EQ(keys[8], "img");
        // MIME lines of 76 characters.
        EXPECT_NE(jo["zipbmp"].get<std::string>().find("\r\n"), std::string::npos);
        // PNG loses nothing, so a pixel can be compared exactly after the trip through PNG, zip
        // and Base64 and back.
        TKV_Catalog back;
        back.loadJson(jo);
        ASSERT_TRUE(back.FBitmap.has_value());
        EXPECT_EQ(back.FBitmap->pixel(1, 1), picture().pixel(1, 1));
    }
    {
        TKV_Catalog l;
        const TJson jo = l.ToJson();
        EXPECT_EQ(jo.count("zipbmp") + jo.count("img"), 0u);
    }
}

// Embedded pictures come from files and downloads: only one entry holding a
// picture of a known format within the bounds is taken. What is refused is
// still the leather's: a save writes it back as it was read, until the user
// gives the leather another picture.
TEST(CatalogRecords, EmbeddedPicturesThatAreRefused) {
    struct Row {
        const char* name;
        QString zipbmp;
    };
    // The rows fail at successive stages: decoding the Base64, opening the archive, counting its
    // entries, recognising the picture and checking its size. The oversized picture is one pixel
    // high with one bit per pixel, so it goes over the limit while costing little memory.
    const Row rows[] = {
        {"not Base64", QStringLiteral("***")},
        {"two entries", zipbase64::toBase64Mime(twoEntryZip(pngOf(picture())))},
        {"not a zip archive", QString::fromLatin1(QByteArray("hello").toBase64())},
        {"an entry that is no picture",
         zipbase64::toBase64Mime(zipbase64::zipOneEntry(QStringLiteral("image.bmp"), "<svg xmlns='x'/>"))},
        {"a picture larger than the side limit",
         zipbase64::toBase64Mime(zipbase64::zipOneEntry(
             QStringLiteral("image.bmp"), pngOf(QImage(catalogimage::kMaxSide + 1, 1, QImage::Format_Mono))))},
        // Judged by its header before the rest is inflated: far more bytes
        // than a picture of its size needs.
        {"a small picture followed by 40 MiB",
         zipbase64::toBase64Mime(zipbase64::zipOneEntry(QStringLiteral("image.bmp"),
                                                        pngOf(picture()) + QByteArray(40 * 1024 * 1024, '\0')))},
        {"40 MiB of zeros", zipbase64::toBase64Mime(zipbase64::zipOneEntry(QStringLiteral("image.bmp"),
                                                                            QByteArray(40 * 1024 * 1024, '\0')))},
    };
    for (const Row& row : rows) {
        TKV_Catalog l;
        l.loadJson(leatherRecord(TJson{{"zipbmp", row.zipbmp.toStdString()}}));
        // A refused picture still counts as present: FHasImage is true while there is no bitmap
        // and getCatalogImage returns null. Code that wants to draw has to test the pointer, not
        // the flag.
        EXPECT_TRUE(l.FHasImage) << row.name;
        EXPECT_FALSE(l.FBitmap.has_value()) << row.name;
        EXPECT_EQ(l.getCatalogImage(), nullptr) << row.name;
        // The written text must equal the text that was read, character for character, even for
        // "***", which could not be produced by encoding a picture again.
        const TJson written = l.ToJson();
        EXPECT_EQ(written.value("zipbmp", std::string()), row.zipbmp.toStdString()) << row.name;
        EXPECT_EQ(written.value("img", false), true) << row.name;
        // Setting a new picture has to discard the kept text, or the next save would bring the
        // refused data back in place of the user's picture.
        l.setPicture(picture(2, 2));
        EXPECT_NE(l.ToJson().value("zipbmp", std::string()), row.zipbmp.toStdString()) << row.name;
    }
}

TEST(CatalogRecords, RecordsThatCannotBeRead) {
    // These seven members are required, unlike "dpi" and the picture members. The record is built
    // anew on each pass, so exactly one member is missing at a time.
    for (const char* key : {"Name", "GUID", "Category", "UnitPrice", "UnitStr", "URL", "Memo"}) {
        TJson jo = leatherRecord();
        jo.erase(key);
        TKV_Catalog l;
        EXPECT_THROW(l.loadJson(jo), EJsonReadError) << key;
    }
    // A GUID needs its braces and its full length: the first text lacks the braces, the second is
    // too short and the third is empty. Each one makes the whole record fail instead of giving a
    // leather with a null GUID.
    for (const char* guid : {"11111111-2222-4333-8444-555555555555", "{1111}", ""}) {
        TJson jo = leatherRecord();
        jo["GUID"] = guid;
        TKV_Catalog l;
        EXPECT_THROW(l.loadJson(jo), EJsonReadError) << guid;
    }
}

TEST(CatalogRecords, ShopAndBrandRoundTrip) {
    // The shop has one brand with three leathers and version 7, which the checks below rely on.
    auto s = shop("Tannery", 3, 7);
    s->FURL = QStringLiteral("https://tannery.example");
    s->FMemo = QStringLiteral("memo");
    const TJson jo = s->ToJson();
    std::vector<std::string> keys;
    for (const auto& member : jo.items()) keys.push_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "GUID", "URL", "Memo", "Version", "Items"}));
    // The version is a JSON integer, while a leather's price and resolution are written as text.
    EXPECT_TRUE(jo["Version"].is_number_integer());

    TKV_CatalogShop back;
    back.loadJson(jo);
    EXPECT_EQ(back.FName, s->FName);
    EXPECT_EQ(back.FGUID, s->FGUID);
    EXPECT_EQ(back.FVersion, 7);
    ASSERT_EQ(back.FItems.size(), 1u);
    EXPECT_EQ(back.FItems[0]->FGUID, s->FItems[0]->FGUID);
    ASSERT_EQ(back.FItems[0]->FItems.size(), 3u);
    EXPECT_EQ(back.FItems[0]->FItems[2]->FGUID, s->FItems[0]->FItems[2]->FGUID);
    // Loading must not mark the shop as modified, because a save writes the files of the shops
    // that carry that mark.
    EXPECT_FALSE(back.FIsModified);
    EXPECT_EQ(back.getFileName(), QStringLiteral("catalog_shop_") + guidText(s->FGUID) + QStringLiteral(".json"));

    // "Version" and "Items" may be missing.
    TJson bare = jo;
    // jo is copied and then stripped, so the two optional members are the only difference from the
    // record that was just read. They default to version 0 and an empty list.
    bare.erase("Version");
    bare.erase("Items");
    TKV_CatalogShop plain;
    plain.loadJson(bare);
    EXPECT_EQ(plain.FVersion, 0);
    EXPECT_TRUE(plain.FItems.empty());
}

// ---- Shop files and index ------------------------------------------------------------

TEST(CatalogFiles, SaveAndLoadRoundTrip) {
    QTemporaryDir dir;
    // The test does not make the v2 folder, so saveShops has to create it before it can write.
    const QString v2 = QDir(dir.path()).filePath(QStringLiteral("v2"));
    TKV_CatalogDict catalog;
    // The dictionary takes ownership and returns a plain pointer. The pointer stays usable as long
    // as the shop remains in the dictionary.
    TKV_CatalogShop* a = catalog.addShop(shop("A"));
    TKV_CatalogShop* b = catalog.addShop(shop("B", 1, 3));
    // A save skips unmodified shops, so both marks are needed for two files to be written. A
    // successful write clears the mark.
    a->FIsModified = b->FIsModified = true;

    const TCatalogSaveResult saved = catalog.saveShops(v2, QStringLiteral("3.7.9"));
    EXPECT_TRUE(saved.Saved);
    EXPECT_EQ(saved.ShopFilesWritten, 2);
    EXPECT_FALSE(a->FIsModified);

    const QByteArray index = readAll(QDir(v2).filePath(QStringLiteral("shop_index.txt")));
    // The index starts with a UTF-8 byte order mark and has one file name per line, in the order
    // of FShops, each line ending in a single line feed.
    EXPECT_EQ(index, "\xEF\xBB\xBF" + a->getFileName().toUtf8() + "\n" + b->getFileName().toUtf8() + "\n");
    const QByteArray file = readAll(QDir(v2).filePath(a->getFileName()));
    EXPECT_TRUE(file.startsWith("\xEF\xBB\xBF{\"meta\":{\"file_type\":\"Korvel_CatalogShops\",\"version\":\"3.7.9\"},"
                                "\"Shops\":[{\"Name\":\"A\","));
    EXPECT_TRUE(file.endsWith("]}\n"));
    EXPECT_EQ(file, bytesOf(catalogShopFileText(*a, QStringLiteral("3.7.9"))));

    // A fresh dictionary shows that the files alone are enough. Shop A has two leathers by default
    // and B was asked for one, which makes the count of three.
    TKV_CatalogDict loaded;
    ASSERT_TRUE(loaded.loadShops(v2));
    ASSERT_EQ(loaded.FShops.size(), 2u);
    EXPECT_EQ(loaded.FShops[0]->FGUID, a->FGUID);
    EXPECT_EQ(loaded.FShops[1]->FVersion, 3);
    EXPECT_EQ(loaded.leatherCount(), 3);
    EXPECT_NE(loaded.findCatalogItem(a->FItems[0]->FItems[1]->FGUID), nullptr);
}

TEST(CatalogFiles, IndexOrderThenTheOtherFilesOfTheFolder) {
    QTemporaryDir dir;
    const QString v2 = dir.path();
    auto a = shop("A");
    auto b = shop("B");
    auto c = shop("C");
    writeAll(QDir(v2).filePath(a->getFileName()), bytesOf(catalogShopFileText(*a, "3.7.9")));
    writeAll(QDir(v2).filePath(b->getFileName()), bytesOf(catalogShopFileText(*b, "3.7.9")));
    // The index names C (whose file is gone) and A, not B.
    writeAll(QDir(v2).filePath(QStringLiteral("shop_index.txt")),
             "\xEF\xBB\xBF" + c->getFileName().toUtf8() + "\n" + a->getFileName().toUtf8() + "\n");
    TKV_CatalogDict catalog;
    QStringList problems;
    ASSERT_TRUE(catalog.loadShops(v2, &problems));
    // A comes first because the index names it, then B, which is found by looking through the
    // folder. C is listed but has no file; that is passed over without being reported as a
    // problem.
    ASSERT_EQ(catalog.FShops.size(), 2u);
    EXPECT_EQ(catalog.FShops[0]->FName, QStringLiteral("A"));
    EXPECT_EQ(catalog.FShops[1]->FName, QStringLiteral("B"));
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(CatalogFiles, FilesAndRecordsThatCannotBeReadAreSkipped) {
    QTemporaryDir dir;
    const QDir v2(dir.path());
    auto good = shop("Good");
    writeAll(v2.filePath(good->getFileName()), bytesOf(catalogShopFileText(*good, "3.7.9")));
    // The names follow the shop file pattern so that the folder search picks the files up. Their
    // contents fail in different ways: no JSON at all, a root that is not an object, and "Shops"
    // that is not an array.
    writeAll(v2.filePath(QStringLiteral("catalog_shop_{00000000-0000-4000-8000-000000000001}.json")), "not json");
    writeAll(v2.filePath(QStringLiteral("catalog_shop_{00000000-0000-4000-8000-000000000002}.json")), "[1,2]");
    writeAll(v2.filePath(QStringLiteral("catalog_shop_{00000000-0000-4000-8000-000000000003}.json")),
             "{\"Shops\":{}}");
    // A shop whose leather lacks "Memo" is skipped whole; the file is kept aside as it is.
    auto bad = shop("Bad");
    // The file text begins with the three bytes of the byte order mark, which substr(3) cuts off
    // before parsing.
    TJson badRoot = TJson::parse(catalogShopFileText(*bad, "3.7.9").substr(3));
    badRoot["Shops"][0]["Items"][0]["Items"][0].erase("Memo");
    const QString badName = v2.filePath(bad->getFileName());
    const QByteArray badBytes = bytesOf(jsonio::write(badRoot));
    writeAll(badName, badBytes);
    // An index line that is not a plain file name is not followed.
    writeAll(v2.filePath(QStringLiteral("shop_index.txt")), "../../elsewhere.json\n");

    TKV_CatalogDict catalog;
    QStringList problems;
    std::vector<TUnreadableFile> unreadable;
    ASSERT_TRUE(catalog.loadShops(v2.path(), &problems, &unreadable));
    ASSERT_EQ(catalog.FShops.size(), 1u);
    EXPECT_EQ(catalog.FShops[0]->FName, QStringLiteral("Good"));
    // Five problems are the four unreadable files plus the rejected index line. The index line
    // adds no entry to unreadable, so that list has four.
    EXPECT_EQ(problems.size(), 5) << problems.join(QLatin1Char('\n')).toStdString();
    // The four files that could not be read left for dated copies beside them, byte for byte.
    ASSERT_EQ(unreadable.size(), 4u);
    // The entry is looked up by its path, so the test does not depend on the order in which the
    // files were tried.
    const auto keptBad = std::find_if(unreadable.begin(), unreadable.end(),
                                      [&](const TUnreadableFile& f) { return f.File == badName; });
    ASSERT_NE(keptBad, unreadable.end());
    EXPECT_FALSE(QFileInfo::exists(badName));
    EXPECT_TRUE(keptBad->KeptAs.startsWith(badName + "."));
    EXPECT_TRUE(keptBad->KeptAs.endsWith(".bak"));
    EXPECT_EQ(readAll(keptBad->KeptAs), badBytes);
    // The kept copies end in .bak and no longer match the shop file pattern, so a later load does
    // not try them again. Only the good shop's file still matches.
    EXPECT_EQ(v2.entryList({QStringLiteral("catalog_shop_*.json")}, QDir::Files).size(), 1);
}

TEST(CatalogFiles, ASaveDoesNotRewriteUnmodifiedShops) {
    QTemporaryDir dir;
    TKV_CatalogDict catalog;
    TKV_CatalogShop* a = catalog.addShop(shop("A"));
    TKV_CatalogShop* b = catalog.addShop(shop("B"));
    const QString fileA = QDir(dir.path()).filePath(a->getFileName());
    const QString fileB = QDir(dir.path()).filePath(b->getFileName());
    // The text is no valid shop file, so any rewrite of A would show. A's mark is not set, which
    // also shows that adding a shop does not mark it as modified.
    writeAll(fileA, "left alone");
    b->FIsModified = true;
    EXPECT_TRUE(catalog.saveShops(dir.path(), "3.7.9").Saved);
    EXPECT_EQ(readAll(fileA), QByteArray("left alone"));
    EXPECT_TRUE(readAll(fileB).contains("\"Name\":\"B\""));
    // Both stay listed in the index.
    EXPECT_TRUE(readAll(QDir(dir.path()).filePath("shop_index.txt")).contains(a->getFileName().toUtf8()));
}

TEST(CatalogFiles, AFailedWriteKeepsTheShopModified) {
    QTemporaryDir dir;
    TKV_CatalogDict catalog;
    TKV_CatalogShop* a = catalog.addShop(shop("A"));
    // Without the mark no write would be tried and the save could not fail.
    a->FIsModified = true;
    // A folder where the shop's file should go makes the write fail.
    QDir(dir.path()).mkpath(a->getFileName());
    const TCatalogSaveResult result = catalog.saveShops(dir.path(), "3.7.9");
    EXPECT_FALSE(result.Saved);
    EXPECT_EQ(result.Errors.size(), 1);
    // The mark must survive the failure, otherwise the next save would skip the shop and the
    // changes would never reach the disk.
    EXPECT_TRUE(a->FIsModified);
}

// ---- Start-up ---------------------------------------------------------------------------

namespace {

// A throwaway application data folder with the paths that start-up uses below it. The methods only
// work out paths and create nothing, so a test begins with neither a catalogs nor a v2 folder. The
// folder is removed when the object goes out of scope.
struct DataFolder {
    QTemporaryDir Dir;
    QString appData() const { return Dir.path(); }
    QString catalogs() const { return QDir(Dir.path()).filePath(QStringLiteral("catalogs")); }
    QString v2() const { return catalogShopFolder(catalogs()); }
};

} // namespace

TEST(CatalogStartUp, EmbeddedPicturesMoveToTheCacheAndTheShopIsWrittenAgain) {
    DataFolder data;
    auto s = shop("Pictures", 2);
    // Just one of the two leathers gets a picture, which is why a single extraction is expected.
    s->FItems[0]->FItems[0]->setPicture(picture(6, 2));
    s->FItems[0]->FItems[0]->FHasImage = true;  // as a file with "zipbmp" reads
    const TGUID shopGuid = s->FGUID;
    const TGUID leatherGuid = s->FItems[0]->FItems[0]->FGUID;
    const QString file = QDir(data.v2()).filePath(s->getFileName());
    writeAll(file, bytesOf(catalogShopFileText(*s, "3.7.9")));
    ASSERT_TRUE(readAll(file).contains("zipbmp"));

    TKV_CatalogDict catalog;
    // The record is read with its embedded picture, the picture is written to the cache, and the
    // shop is then saved again without it. Nothing is migrated, since the file is already in the
    // v2 folder, so the save comes from the extraction alone.
    const TCatalogLoadResult result = loadCatalogShops(catalog, data.catalogs(), data.appData());
    EXPECT_TRUE(result.Loaded);
    EXPECT_FALSE(result.Migrated);
    EXPECT_EQ(result.ImagesExtracted, 1);
    EXPECT_TRUE(result.SaveRan);

    // Cache files are grouped by shop: a folder named after the shop's GUID holds one PNG per
    // leather, named after the leather's GUID.
    const QString png = QDir(catalogCacheFolder(data.catalogs()))
                            .filePath(guidText(shopGuid) + QLatin1Char('/') + guidText(leatherGuid) + ".png");
    EXPECT_TRUE(QFileInfo::exists(png));
    const QByteArray rewritten = readAll(file);
    EXPECT_FALSE(rewritten.contains("zipbmp"));
    EXPECT_TRUE(rewritten.contains("\"img\":true"));

    TKV_Catalog* l = catalog.findCatalogItem(leatherGuid);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->FImageCached);
    EXPECT_FALSE(l->FBitmap.has_value());  // left memory
    const QImage* shown = l->getCatalogImage();  // loaded on demand
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->size(), QSize(6, 2));
    // Releasing drops the picture from memory only; the cache file can supply it again.
    l->releaseImage();
    EXPECT_FALSE(l->FBrushBitmap.has_value());
}

TEST(CatalogStartUp, OldLayoutIsMigratedAndItsShopFilesDeleted) {
    DataFolder data;
    auto s = shop("Old");
    const QString oldFile = QDir(data.catalogs()).filePath(s->getFileName());
    const QString oldIndex = QDir(data.catalogs()).filePath("shop_index.txt");
    // The files go directly into the catalogs folder, and v2 does not exist, which is what makes
    // start-up take the old layout.
    writeAll(oldFile, bytesOf(catalogShopFileText(*s, "3.0")));
    writeAll(oldIndex, "\xEF\xBB\xBF" + s->getFileName().toUtf8() + "\n");

    TKV_CatalogDict catalog;
    const TCatalogLoadResult result = loadCatalogShops(catalog, data.catalogs(), data.appData());
    EXPECT_TRUE(result.Loaded);
    EXPECT_TRUE(result.Migrated);
    EXPECT_TRUE(result.Save.Saved);
    EXPECT_TRUE(QFileInfo::exists(QDir(data.v2()).filePath(s->getFileName())));
    EXPECT_FALSE(QFileInfo::exists(oldFile));
    EXPECT_TRUE(QFileInfo::exists(oldIndex));  // the old index stays
}

TEST(CatalogStartUp, OldFilesStayWhenTheMigrationCannotBeSaved) {
    DataFolder data;
    auto s = shop("Old");
    const QString oldFile = QDir(data.catalogs()).filePath(s->getFileName());
    writeAll(oldFile, bytesOf(catalogShopFileText(*s, "3.0")));
    // A plain file takes the path of the v2 folder, so the folder cannot be made and the save has
    // to fail.
    writeAll(data.v2(), "a file where the folder should be");

    TKV_CatalogDict catalog;
    const TCatalogLoadResult result = loadCatalogShops(catalog, data.catalogs(), data.appData());
    // Migrated says that the old layout was read, not that the new files are on disk; Save.Saved
    // tells that. The old files may be deleted only when the save succeeded, since until then they
    // are the sole copy.
    EXPECT_TRUE(result.Migrated);
    EXPECT_FALSE(result.Save.Saved);
    EXPECT_TRUE(QFileInfo::exists(oldFile));
}

TEST(CatalogStartUp, AnEmptyV2FolderFallsBackToTheOlderLayouts) {
    DataFolder data;
    QDir().mkpath(data.v2());  // made, never written
    // This dictionary just builds and owns the two shops whose records go into the old file; the
    // one under test is created further down.
    TKV_CatalogDict first;
    auto a = first.addShop(shop("One"));
    auto b = first.addShop(shop("Two"));
    // The single old file in the data folder may hold several shops.
    TJson root = TJson::object();
    root["Shops"] = TJson::array({a->ToJson(), b->ToJson()});
    const QString legacy = QDir(data.appData()).filePath("catalog_shops.json");
    writeAll(legacy, bytesOf(jsonio::write(root)));

    TKV_CatalogDict catalog;
    const TCatalogLoadResult result = loadCatalogShops(catalog, data.catalogs(), data.appData());
    EXPECT_TRUE(result.Loaded);
    // Reading the single old file does not count as a migration. The shops are marked as modified
    // instead, so that a save writes a file for each of them.
    EXPECT_FALSE(result.Migrated);
    ASSERT_EQ(catalog.FShops.size(), 2u);
    EXPECT_TRUE(catalog.FShops[0]->FIsModified);
    EXPECT_TRUE(catalog.FShops[1]->FIsModified);
    EXPECT_TRUE(QFileInfo::exists(legacy));  // left in place
}

TEST(CatalogStartUp, NothingAtAll) {
    DataFolder data;
    TKV_CatalogDict catalog;
    const TCatalogLoadResult result = loadCatalogShops(catalog, data.catalogs(), data.appData());
    // Finding no files is reported through Loaded and leaves the dictionary empty.
    EXPECT_FALSE(result.Loaded);
    EXPECT_TRUE(catalog.FShops.empty());
}

// ---- Dictionary ----------------------------------------------------------------------------

TEST(CatalogDict, FindAndDelete) {
    TKV_CatalogDict catalog;
    TKV_CatalogShop* a = catalog.addShop(shop("A", 3));
    TKV_CatalogShop* b = catalog.addShop(shop("B", 1));
    TKV_CatalogGroup& brand = *a->FItems[0];
    TKV_Catalog* second = brand.FItems[1].get();
    // The GUID is copied first because deleteCatalog destroys the leather, after which second must
    // not be dereferenced.
    const TGUID secondGuid = second->FGUID;
    EXPECT_EQ(catalog.findCatalogItem(secondGuid), second);
    EXPECT_EQ(catalog.findShopByCatalogItem(second), a);
    EXPECT_EQ(catalog.findShopByGUID(b->FGUID), b);
    // A null GUID finds nothing, so a shape without a leather needs no special case before the
    // lookup.
    EXPECT_EQ(catalog.findCatalogItem(TGUID()), nullptr);

    catalog.deleteCatalog(brand, second);
    EXPECT_EQ(brand.FItems.size(), 2u);
    EXPECT_EQ(catalog.findCatalogItem(secondGuid), nullptr);
    // Of the 3 + 1 leathers one is gone, which leaves 3. Deleting the brand then takes its
    // remaining two and leaves 1.
    EXPECT_EQ(catalog.leatherCount(), 3);

    catalog.deleteGroup(*a, &brand);
    EXPECT_TRUE(a->FItems.empty());
    EXPECT_EQ(catalog.leatherCount(), 1);

    // deleteShop hands the shop to the caller instead of destroying it. As taken keeps it alive, b
    // is still a valid pointer for the second call, which returns null because the shop is no
    // longer in the dictionary.
    std::unique_ptr<TKV_CatalogShop> taken = catalog.deleteShop(b);
    EXPECT_EQ(taken.get(), b);
    EXPECT_EQ(catalog.FShops.size(), 1u);
    EXPECT_EQ(catalog.leatherCount(), 0);
    EXPECT_EQ(catalog.deleteShop(b), nullptr);
}

TEST(CatalogDict, LeathersAddedLaterAreRegisteredByAddingTheShopAgain) {
    TKV_CatalogDict catalog;
    TKV_CatalogShop* a = catalog.addShop(shop("A", 1));
    // Pushing into the brand's list bypasses the dictionary, so a lookup by GUID misses the new
    // leather until its shop is registered again.
    a->FItems[0]->FItems.push_back(leather("new"));
    const TGUID added = a->FItems[0]->FItems.back()->FGUID;
    EXPECT_EQ(catalog.findCatalogItem(added), nullptr);
    // Passing a shop that is already there refreshes the lookup without listing the shop twice.
    catalog.addShop(*a);
    EXPECT_NE(catalog.findCatalogItem(added), nullptr);
    EXPECT_EQ(catalog.FShops.size(), 1u);
}

// Two leathers with one GUID: the first registered is found; deleting the
// other leaves it found, deleting it makes the other found.
TEST(CatalogDict, DuplicateGUIDs) {
    TKV_CatalogDict catalog;
    auto first = shop("First", 1);
    auto second = shop("Second", 1);
    second->FItems[0]->FItems[0]->FGUID = first->FItems[0]->FItems[0]->FGUID;
    const TGUID guid = first->FItems[0]->FItems[0]->FGUID;
    TKV_CatalogShop* s1 = catalog.addShop(std::move(first));
    TKV_CatalogShop* s2 = catalog.addShop(std::move(second));
    TKV_Catalog* l1 = s1->FItems[0]->FItems[0].get();
    TKV_Catalog* l2 = s2->FItems[0]->FItems[0].get();
    EXPECT_EQ(catalog.findCatalogItem(guid), l1);

    // l2 is the leather that was not registered under the GUID, so removing it must leave the
    // entry for l1 alone. l2 dangles from here on.
    catalog.deleteCatalog(*s2->FItems[0], l2);
    EXPECT_EQ(catalog.findCatalogItem(guid), l1);

    // The duplicate is put back as a new leather and registered through addShop while l1 still
    // holds the GUID. Deleting l1 then has to pass the GUID on to the remaining leather instead of
    // just dropping the entry.
    s2->FItems[0]->FItems.push_back(leather("again"));
    s2->FItems[0]->FItems.back()->FGUID = guid;
    TKV_Catalog* again = s2->FItems[0]->FItems.back().get();
    catalog.addShop(*s2);
    catalog.deleteCatalog(*s1->FItems[0], l1);
    EXPECT_EQ(catalog.findCatalogItem(guid), again);
}

// ---- Picture memory ----------------------------------------------------------------------

TEST(CatalogPictures, UnusedCachedPicturesOfOtherBrandsAreReleased) {
    QTemporaryDir dir;
    TKV_CatalogDict catalog;
    TKV_CatalogShop* s = catalog.addShop(shop("S", 3));
    s->FItems.push_back(std::make_unique<TKV_CatalogGroup>());
    s->FItems[1]->FItems.push_back(leather("kept brand's"));
    for (const auto& brand : s->FItems)
        for (const auto& l : brand->FItems) {
            l->setPicture(picture());
            l->FHasImage = true;
        }
    // The third leather is made in the editor: never cached, never released.
    TKV_Catalog* uncached = s->FItems[0]->FItems[2].get();
    uncached->FHasImage = false;
    // Four leathers have pictures, but the one with FHasImage false is passed over, so three go to
    // the cache.
    EXPECT_EQ(catalog.extractImagesToCache(dir.path()), 3);
    // Asking for each picture brings the extracted ones back into memory. Otherwise there would be
    // nothing to release, and the checks at the end would prove nothing.
    for (const auto& brand : s->FItems)
        for (const auto& l : brand->FItems) l->getCatalogImage();

    TKV_Catalog* used = s->FItems[0]->FItems[0].get();
    TKV_Catalog* unused = s->FItems[0]->FItems[1].get();
    TKV_Catalog* kept = s->FItems[1]->FItems[0].get();
    TShapeList document(nullptr, QStringLiteral("en"));
    auto shape = std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, 1);
    shape->FCatalogGUID = used->FGUID;
    document.add(std::move(shape), 0);
    // A second shape without a leather must add nothing to the set of GUIDs in use.
    document.add(std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, 2), 0);
    EXPECT_EQ(getLeatherGUIDsInUse(document), (std::unordered_set<TGUID>{used->FGUID}));

    // Four cases meet here: a leather the document uses stays, an unused one of another brand is
    // released, one of the brand passed in stays although unused, and one that is not cached stays
    // because memory holds its only copy.
    releaseUnusedLeatherImages(catalog, s->FItems[1].get(), document);
    EXPECT_TRUE(used->FBrushBitmap.has_value());
    EXPECT_FALSE(unused->FBrushBitmap.has_value());
    EXPECT_TRUE(kept->FBrushBitmap.has_value());
    EXPECT_TRUE(uncached->FBrushBitmap.has_value());
}

TEST(CatalogPictures, ACacheFileThatCannotBeWrittenLeavesThePictureInMemory) {
    QTemporaryDir dir;
    const QString blocked = QDir(dir.path()).filePath("blocked");
    writeAll(blocked, "a file, not a folder");
    TKV_Catalog l;
    l.setPicture(picture());
    l.FHasImage = true;
    // The cache folder's path names a plain file, so no folder or picture can be created below it.
    l.FCacheDir = blocked;
    EXPECT_FALSE(l.saveImageToCache());
    EXPECT_FALSE(l.FImageCached);
    EXPECT_TRUE(l.FBitmap.has_value());
    // As the leather is not marked as cached, its record still embeds the picture, and a save does
    // not lose it.
    EXPECT_TRUE(l.ToJson().contains("zipbmp"));
}

TEST(CatalogPictures, AMissingOrBrokenCacheFileShowsNoPicture) {
    QTemporaryDir dir;
    TKV_Catalog l;
    // The flags promise a cached picture while the folder is still empty, as if the cache had been
    // cleared.
    l.FHasImage = l.FImageCached = true;
    l.FCacheDir = dir.path();
    EXPECT_EQ(l.getCatalogImage(), nullptr);
    writeAll(l.getCacheFileName(), "not a picture");
    EXPECT_EQ(l.getCatalogImage(), nullptr);
    // The flag stays set after both failures, so a save still writes "img" and the leather does
    // not lose its claim to a picture because of a damaged cache.
    EXPECT_TRUE(l.FImageCached);
}
