// The leather catalog: shops holding brands holding leathers, each leather
// with its price, addresses, memo and optionally a picture. Shapes refer to a
// leather only by its GUID. On disk every shop is one JSON file in
// "catalogs/v2", listed in "shop_index.txt"; pictures leave the shop files
// for PNG files in "catalogs/cache/<shop GUID>/<leather GUID>.png" once known,
// and are held in memory only while something shows them.
//
// Two running copies share these files: a save re-reads each file it writes
// under a lock and merges by shop, brand and leather GUID, so neither copy
// undoes what the other saved; a file that cannot be read is moved aside.
//
// The main window owns one TKV_CatalogDict for the life of the program; the
// leather panel edits it, the exchange files and downloads add whole shops.
// Everything here runs on the main thread.
#pragma once

#include "catalog/uSharedRecords.h"
#include "platform/JsonIO.h"
#include "platform/TGUID.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TShapeList;

// Pictures are data from files and downloads: they are decoded only from
// these formats, within these bounds, so a hostile file cannot ask for an
// absurd amount of memory.
namespace catalogimage {
// The largest embedded archive entry that is inflated.
inline constexpr qint64 kMaxEntryBytes = 64LL * 1024 * 1024;
// The largest picture side in pixels.
inline constexpr int kMaxSide = 20000;
// The largest decoded picture in bytes (32-bit pixels).
inline constexpr qint64 kMaxDecodedBytes = 512LL * 1024 * 1024;

// Decodes a picture held in bytes when its content is PNG, JPEG, BMP or GIF
// and its size is within the bounds; a null image otherwise.
QImage decodePicture(const QByteArray& bytes);
// The same for a file.
QImage loadPictureFile(const QString& fileName);
// What the pictures of one catalog file may take decoded, together: a file
// of thousands of leathers each with the largest picture would otherwise
// decode for a minute. Pictures past it keep their stored form undecoded.
inline constexpr qint64 kMaxDecodedBytesPerFile = 256LL * 1024 * 1024;
// While one lives (on this thread), the pictures decoded share its budget.
class TDecodeBudgetScope {
public:
    explicit TDecodeBudgetScope(qint64 bytes);
    ~TDecodeBudgetScope();
    TDecodeBudgetScope(const TDecodeBudgetScope&) = delete;
    TDecodeBudgetScope& operator=(const TDecodeBudgetScope&) = delete;
    qint64 bytesLeft() const { return FBytesLeft; }
    // Takes a picture's bytes from the budget; false (nothing taken) when they do not fit.
    bool take(qint64 bytes);

private:
    qint64 FBytesLeft;
    TDecodeBudgetScope* FOuter;
};
} // namespace catalogimage

// One leather.
class TKV_Catalog {
public:
    // The defaults and a new GUID.
    TKV_Catalog();
    TKV_Catalog(const TKV_Catalog&) = delete;
    TKV_Catalog& operator=(const TKV_Catalog&) = delete;

    QString FCategory;
    float FUnitPrice = 0.0f;
    QString FName;
    QString FURL;
    QString FMemo;
    TGUID FGUID;
    // The picture the painter tiles: a copy of FBitmap. None while the
    // picture is not in memory.
    std::optional<QImage> FBrushBitmap;
    QString FUnitStr;
    // The decoded picture; none while not in memory.
    std::optional<QImage> FBitmap;
    float FImageDPI = 300.0f;
    // The leather has a picture, embedded in its file or in the cache.
    bool FHasImage = false;
    // The cache folder of the leather's shop; empty until the catalog assigns it.
    QString FCacheDir;
    // The cache file holds the current picture, so the copies in memory may be
    // dropped at any time. While false, the picture in memory is the only copy
    // and is written embedded at the next save.
    bool FImageCached = false;
    // An embedded picture that could not be decoded, kept as read so that a
    // save writes it back rather than losing it; cleared by a new picture.
    std::string FUndecodedPicture;

    // Writes the picture to the cache file when it is not cached yet, a
    // picture is in memory and the cache folder is known; the picture then
    // leaves memory. Any failure leaves the leather as it was. Returns
    // whether the picture is cached.
    bool saveImageToCache();
    // Replaces the picture in memory by the cache file's; false (and no
    // picture in memory) when the file is missing or cannot be decoded.
    bool loadImageFromCache();
    // Drops the picture from memory when the cache holds it.
    void releaseImage();
    // The picture to paint, loaded from the cache when it is not in memory
    // and the leather has one; null when there is none.
    const QImage* getCatalogImage();
    // Makes the painter's copy again from FBitmap.
    void fixBitmap();
    // Takes a new picture (the editor's): it is held only in memory and
    // written embedded at the next save.
    void setPicture(const QImage& picture);

    // The leather object of the shop files. Raises EJsonReadError for a
    // missing required key or a GUID that is not GUID text.
    TJson ToJson() const;
    void loadJson(const TJson& jo);
    // The leather object as a save compares it with what was read: the
    // picture stands as its identity (cached, which picture in memory, none),
    // not as encoded bytes. Cheap: nothing is encoded.
    TJson comparisonJson() const;
    // The "zipbmp" text of the painter's picture: PNG, zipped as "image.bmp",
    // MIME Base64. Empty when no picture is in memory or it cannot be encoded.
    QString convertBitmapToBase64Zip() const;
    // The reverse, replacing any picture in memory; text that does not hold
    // exactly one decodable picture leaves no picture in memory.
    void decodeZippedBitmap(const QString& text);
    // FCacheDir joined with the GUID text + ".png"; empty without FCacheDir.
    QString getCacheFileName() const;

private:
    void dropPicture();
};

// One brand: an ordered list of leathers it owns.
class TKV_CatalogGroup {
public:
    TKV_CatalogGroup();
    TKV_CatalogGroup(const TKV_CatalogGroup&) = delete;
    TKV_CatalogGroup& operator=(const TKV_CatalogGroup&) = delete;

    std::vector<std::unique_ptr<TKV_Catalog>> FItems;
    QString FName;
    TGUID FGUID;
    QString FURL;
    QString FMemo;

    TJson ToJson() const;
    // Reads the brand and its leathers; raises EJsonReadError at the first
    // record that cannot be read (what was read before stays).
    void loadJson(const TJson& jo);
    // ToJson with the leathers' comparison forms.
    TJson comparisonJson() const;
};

// One shop: an ordered list of brands it owns.
class TKV_CatalogShop {
public:
    TKV_CatalogShop();
    TKV_CatalogShop(const TKV_CatalogShop&) = delete;
    TKV_CatalogShop& operator=(const TKV_CatalogShop&) = delete;

    std::vector<std::unique_ptr<TKV_CatalogGroup>> FItems;
    QString FName;
    TGUID FGUID;
    QString FURL;
    QString FMemo;
    // 0 for a shop made by the user; the catalog version of a published shop.
    int FVersion = 0;
    // The shop's file must be written at the next save.
    bool FIsModified = false;
    // The comparison form of what this copy last read from or wrote to the
    // shop's file; none while it has neither. A save keeps this copy's state
    // only for what changed since, and the disk's for the rest.
    std::optional<TJson> FSavedState;

    TJson ToJson() const;
    void loadJson(const TJson& jo);
    // ToJson with the brands' comparison forms.
    TJson comparisonJson() const;
    // "catalog_shop_" + GUID text + ".json".
    QString getFileName() const;
    // The brand holding this very leather, or none.
    TKV_CatalogGroup* findGroupOfCatalogItem(const TKV_Catalog* leather) const;
};

// What saving the catalog did.
struct TCatalogSaveResult {
    bool Saved = true;        // every file that had to be written was written
    int ShopFilesWritten = 0;
    QStringList Errors;       // one line per file that could not be written
    // Files found unreadable on disk while saving, moved aside before this
    // copy's shop was written in their place.
    std::vector<TUnreadableFile> Unreadable;
};

// Bounds on what the catalog reads from its files.
inline constexpr qint64 kMaxCatalogFileBytes = 256LL * 1024 * 1024;
inline constexpr qint64 kMaxCatalogIndexBytes = 4LL * 1024 * 1024;
inline constexpr int kMaxCatalogIndexLines = 100000;

// The shapes of the catalog's records for the merge of a save.
const TMergeSchema& catalogShopSchema();

// The catalog: owns the shops and indexes every leather by GUID.
class TKV_CatalogDict {
public:
    TKV_CatalogDict() = default;
    TKV_CatalogDict(const TKV_CatalogDict&) = delete;
    TKV_CatalogDict& operator=(const TKV_CatalogDict&) = delete;

    std::vector<std::unique_ptr<TKV_CatalogShop>> FShops;
    // The shop file names of the index as this copy last read or wrote it;
    // none while it has neither.
    std::optional<QStringList> FSavedIndex;

    // Appends the shop and registers its leathers whose GUIDs are not known yet.
    TKV_CatalogShop* addShop(std::unique_ptr<TKV_CatalogShop> shop);
    // Registers the not yet known leathers of a shop the catalog already
    // holds (after leathers were added to it).
    void addShop(TKV_CatalogShop& shop);

    TKV_Catalog* findCatalogItem(const TGUID& guid) const;
    TKV_CatalogShop* findShopByGUID(const TGUID& guid) const;
    TKV_CatalogShop* findShopByCatalogItem(const TKV_Catalog* leather) const;

    // Takes the leather out of its brand, unregisters and frees it.
    void deleteCatalog(TKV_CatalogGroup& brand, const TKV_Catalog* leather);
    // Takes the brand out of its shop, unregisters its leathers and frees it.
    void deleteGroup(TKV_CatalogShop& shop, const TKV_CatalogGroup* brand);
    // Takes the shop out of the catalog and unregisters its leathers; the
    // caller keeps or drops it. None when the catalog does not hold it.
    std::unique_ptr<TKV_CatalogShop> deleteShop(const TKV_CatalogShop* shop);

    // Writes every modified shop's file and the index into folder (made when
    // missing), each through a temporary file. Each file is re-read under a
    // lock and merged: what this copy changed since it read the file wins,
    // the rest keeps what another running copy saved there meanwhile. A shop
    // whose file was written is no longer modified; one whose file failed
    // stays modified.
    TCatalogSaveResult saveShops(const QString& folder, const QString& version);
    // Gives every leather its shop's cache folder under catalogsFolder and
    // moves the pictures that are not cached yet into it; returns how many
    // moved (their shops become modified).
    int extractImagesToCache(const QString& catalogsFolder);
    // Releases the cached pictures of every brand but keptBrand whose GUIDs
    // no shape uses.
    void releaseUnusedImages(const TKV_CatalogGroup* keptBrand, const std::unordered_set<TGUID>& guidsInUse);
    // The shops of the folder's index, then the other shop files lying in it.
    // True when any shop was read. Files that cannot be read are skipped and,
    // when problems is given, named there.
    bool loadShops(const QString& folder, QStringList* problems = nullptr,
                   std::vector<TUnreadableFile>* unreadable = nullptr);
    // The shops of one file ("Shops" array). True when any shop was read. A
    // shop record with a record that cannot be read is skipped whole. A file
    // that cannot be read, wholly or in part, is moved aside (and listed in
    // unreadable) so that no save writes over it; the shops read from it are
    // marked modified, to be written again.
    bool loadShop(const QString& fileName, QStringList* problems = nullptr,
                  std::vector<TUnreadableFile>* unreadable = nullptr);

    int leatherCount() const { return static_cast<int>(FDict.size()); }

private:
    void registerShop(const TKV_CatalogShop& shop);
    // After leathers left the catalog: the GUIDs whose entry named one of
    // them are registered again for a remaining leather of the same GUID.
    void unregister(const std::vector<const TKV_Catalog*>& leathers);

    std::unordered_map<TGUID, TKV_Catalog*> FDict;
};

// ---- The main window's catalog operations --------------------------------------

inline constexpr const char* kCatalogShopIndexName = "shop_index.txt";
inline constexpr const char* kCatalogShopsFileType = "Korvel_CatalogShops";
inline constexpr const char* kLegacyCatalogFileName = "catalog_shops.json";

// "v2" and "cache" under the catalogs folder.
QString catalogShopFolder(const QString& catalogPath);
QString catalogCacheFolder(const QString& catalogPath);

// A shop file's bytes: byte-order mark, {"meta", "Shops": [the shop]} on one
// pure-ASCII line, line feed.
std::string catalogShopFileText(const TKV_CatalogShop& shop, const QString& version);

// saveShops into "v2" of the catalogs folder with the program's version.
TCatalogSaveResult saveCatalogShops(TKV_CatalogDict& catalog, const QString& catalogPath);

// What the start-up load did; the window shows the busy cursor around it
// and then fills the shop list from the catalog.
struct TCatalogLoadResult {
    bool Loaded = false;       // some shop was read
    bool Migrated = false;     // from the older layout directly in "catalogs"
    int ImagesExtracted = 0;
    bool SaveRan = false;
    TCatalogSaveResult Save;
    QStringList Problems;      // files or records that could not be read
    // Files that could not be read and were moved aside; one message each.
    std::vector<TUnreadableFile> Unreadable;
};

// The start-up load: "v2" once this layout has been written (its index or a
// shop file exists, even when every shop was deleted since), else the older
// layout in "catalogs" (a migration), else "catalog_shops.json" in the data
// folder; then the pictures move to the cache and the catalog is saved when
// pictures moved or after a migration, whose old shop files are then deleted.
TCatalogLoadResult loadCatalogShops(TKV_CatalogDict& catalog, const QString& catalogPath, const QString& appDataPath);

// Deletes the shop files of the older layout lying directly in "catalogs"
// (its index stays).
void deleteLegacyCatalogFiles(const QString& catalogPath);

// The distinct leather GUIDs the document's shapes use (the empty GUID left out).
std::unordered_set<TGUID> getLeatherGUIDsInUse(const TShapeList& document);

// releaseUnusedImages with the leathers the document uses.
void releaseUnusedLeatherImages(TKV_CatalogDict& catalog, const TKV_CatalogGroup* keptBrand,
                                const TShapeList& document);

// Writes bytes to a file through a temporary file; false with the reason
// when the old file had to stay.
bool writeCatalogFile(const QString& fileName, const QByteArray& bytes, QString* errorText = nullptr);
