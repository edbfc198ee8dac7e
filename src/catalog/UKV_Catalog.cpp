// Leathers, brands, shops, the catalog's index and its pictures.
#include "catalog/UKV_Catalog.h"
#include "platform/SafeFileWrite.h"

#include "settings/uOptions.h"
#include "model/UKorvel.h"
#include "model/UKorvel_document.h"
#include "platform/NumberText.h"
#include "platform/PictureBounds.h"
#include "platform/ZipBase64.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <optional>
#include <stdexcept>

using namespace jsonio;

namespace {

QString qText(const std::string& s) { return QString::fromStdString(s); }
std::string sText(const QString& s) { return s.toStdString(); }

// Decimal text of a single as the shop files store prices and resolutions:
// the value widened to double, general format, up to 17 significant digits.
std::string singleDecimalText(float value) { return numtext::formatGeneral(static_cast<double>(value), 17); }

// The GUID of a record; only the braced text form is accepted.
TGUID readRecordGUID(const TJson& jo) { return readGUID(jo, "GUID"); }

// The children of an "Items" array; anything else means none.
const TJson* itemsArray(const TJson& jo) {
    const TJson* items = findMember(jo, "Items");
    return items != nullptr && items->is_array() ? items : nullptr;
}

// Applied to names read from the index and to names about to be written into it. Both kinds of
// separator are refused on every platform, so an entry such as ../x.json is skipped instead of
// being joined to the folder.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// How a picture stands in a leather's comparison form: what ToJson would
// write, named by identity instead of encoded.
std::string pictureIdentity(const TKV_Catalog& leather) {
    // The cases are tested in the same order as in ToJson. A cached picture counts as "cached"
    // whether or not it is also in memory, so loading or releasing it does not make the shop look
    // changed.
    if (leather.FImageCached) return "cached";
    // QImage::cacheKey stays the same for copies that share their pixels and changes when the
    // pixels are modified. It means something only within the running program, which is enough
    // because the saved state is held in memory.
    if (leather.FBrushBitmap && !leather.FBrushBitmap->isNull())
        return "memory:" + std::to_string(leather.FBrushBitmap->cacheKey());
    if (!leather.FUndecodedPicture.empty()) return "undecoded";
    return "none";
}

QByteArray bytesOfText(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// The innermost budget in force on this thread, set and restored by TDecodeBudgetScope. Null means
// no total applies and only the bounds for a single picture do, as when a cached file is loaded
// outside loadShop.
thread_local catalogimage::TDecodeBudgetScope* currentDecodeBudget = nullptr;

const QList<QByteArray> kPictureFormats{"png", "jpeg", "bmp", "gif"};

// A picture of this size may be decoded: within the side and byte bounds and
// what is left of the current file's budget (nothing is taken from it here).
bool pictureSizeFits(QSize size) {
    if (!size.isValid() || size.width() > catalogimage::kMaxSide || size.height() > catalogimage::kMaxSide) return false;
    // The first factor is widened before multiplying, so a large size cannot overflow int. Four
    // bytes are counted per pixel: 1000 by 500 gives 2,000,000 bytes.
    const qint64 bytes = qint64(size.width()) * qint64(size.height()) * 4;
    if (bytes > catalogimage::kMaxDecodedBytes) return false;
    const catalogimage::TDecodeBudgetScope* budget = currentDecodeBudget;
    return !budget || bytes <= budget->bytesLeft();
}

// Shared by both loaders. The checks run from cheap to costly: format, size from the header,
// budget, and only then the pixels. Any refusal gives a null QImage, which callers test with
// isNull.
QImage decodeWith(QImageReader& reader) {
    // Orientation stored in the file is not applied, so the picture keeps the width and height
    // that were checked from its header.
    reader.setAutoTransform(false);
    // Megabytes; bounds what one picture may allocate while decoding.
    reader.setAllocationLimit(static_cast<int>(catalogimage::kMaxDecodedBytes / (1024 * 1024)));
    if (!kPictureFormats.contains(reader.format().toLower())) return {};
    // The size from the picture's header, before anything is decoded.
    const QSize size = reader.size();
    if (!pictureSizeFits(size)) return {};
    const qint64 bytes = qint64(size.width()) * qint64(size.height()) * 4;
    // The budget is charged before reading, so a picture that then fails to decode has still used
    // its share. When take refuses, nothing is deducted and a smaller picture later in the file
    // may still fit.
    if (catalogimage::TDecodeBudgetScope* budget = currentDecodeBudget; budget && !budget->take(bytes)) return {};
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

} // namespace

// ---- Pictures ---------------------------------------------------------------------

namespace catalogimage {

QImage decodePicture(const QByteArray& bytes) {
    // QBuffer needs a non-const array. The copy shares its bytes with the argument, and both it
    // and the buffer must outlive the reader, which finishes before this function returns.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    return decodeWith(reader);
}

QImage loadPictureFile(const QString& fileName) {
    QImageReader reader(fileName);
    // The content decides and not the file's extension, so a JPEG stored under a .png name is
    // still read as a JPEG.
    reader.setDecideFormatFromContent(true);
    return decodeWith(reader);
}

// Scopes nest like a stack: the new one becomes current and remembers the one before it. Bytes
// taken from an inner scope are not charged to the outer one. Scopes must end in reverse order on
// the thread that made them, or the pointer would be restored wrongly.
TDecodeBudgetScope::TDecodeBudgetScope(qint64 bytes) : FBytesLeft(bytes), FOuter(currentDecodeBudget) {
    currentDecodeBudget = this;
}

TDecodeBudgetScope::~TDecodeBudgetScope() { currentDecodeBudget = FOuter; }

// All or nothing: with 100 bytes left, take(60) leaves 40, and a following take(50) returns false
// and still leaves 40.
bool TDecodeBudgetScope::take(qint64 bytes) {
    if (bytes > FBytesLeft) return false;
    FBytesLeft -= bytes;
    return true;
}

} // namespace catalogimage

// ---- TKV_Catalog ------------------------------------------------------------------

TKV_Catalog::TKV_Catalog() : FGUID(newGUID()) {}

// Gives up only the decoded pixels. FHasImage, FImageCached and FUndecodedPicture stay, so the
// leather still knows that it has a picture and where to get it again.
void TKV_Catalog::dropPicture() {
    FBrushBitmap.reset();
    FBitmap.reset();
}

// Moves the picture from memory to its PNG file in the cache. True means that the file holds the
// picture, also when it did before the call; on failure the picture stays in memory and
// FImageCached stays false.
bool TKV_Catalog::saveImageToCache() {
    if (FImageCached) return true;
    if (!FBrushBitmap || FBrushBitmap->isNull() || FCacheDir.isEmpty()) return false;
    if (!QDir().mkpath(FCacheDir)) return false;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !FBrushBitmap->save(&buffer, "PNG")) return false;
    const QString fileName = getCacheFileName();
    if (!writeCatalogFile(fileName, png)) return false;
    // The memory copy is dropped only after the file is seen to exist, because from then on the
    // file is the only source getCatalogImage can reload from.
    FImageCached = QFileInfo::exists(fileName);
    if (FImageCached) dropPicture();
    return FImageCached;
}

// A missing file returns before anything is dropped, so a picture in memory survives that case.
// Once the file exists the old picture goes first, and a file that cannot be decoded leaves the
// leather without pixels.
bool TKV_Catalog::loadImageFromCache() {
    const QString fileName = getCacheFileName();
    if (fileName.isEmpty() || !QFileInfo::exists(fileName)) return false;
    dropPicture();
    QImage image = catalogimage::loadPictureFile(fileName);
    if (image.isNull()) return false;
    // Both members share the same pixels until one of them is modified, so the second assignment
    // costs no second picture.
    FBitmap = image;
    FBrushBitmap = image;
    return true;
}

void TKV_Catalog::releaseImage() {
    // A picture that is not cached has its only decoded copy in memory, so it must not be
    // released.
    if (FImageCached) dropPicture();
}

// Loads on first use. The pointer refers into FBrushBitmap and is good only until the picture is
// dropped or replaced, by releaseImage or setPicture for instance. After a failed load
// FBrushBitmap is still empty, so each later call tries the file again.
const QImage* TKV_Catalog::getCatalogImage() {
    if (!FBrushBitmap && FHasImage) loadImageFromCache();
    return FBrushBitmap ? &*FBrushBitmap : nullptr;
}

void TKV_Catalog::fixBitmap() {
    // An absent or null FBitmap leaves the brush picture as it was.
    if (FBitmap && !FBitmap->isNull()) FBrushBitmap = *FBitmap;
}

void TKV_Catalog::setPicture(const QImage& picture) {
    dropPicture();
    // Otherwise ToJson could still write the text of the former picture when the new one is null.
    FUndecodedPicture.clear();
    if (!picture.isNull()) {
        FBitmap = picture;
        FBrushBitmap = picture;
    }
    // Any file in the cache belongs to the former picture. If the flag stayed set,
    // saveImageToCache would return without writing and ToJson would store only the flag, so the
    // new picture would be lost.
    FImageCached = false;
}

namespace {

// The fields a leather's record and its comparison form share, up to the
// picture, which each adds in its own form before "dpi".
TJson leatherFieldsBeforePicture(const TKV_Catalog& leather) {
    TJson jo = TJson::object();
    jo["Name"] = sText(leather.FName);
    jo["GUID"] = leather.FGUID.toString();
    jo["Category"] = sText(leather.FCategory);
    jo["UnitPrice"] = singleDecimalText(leather.FUnitPrice);
    jo["UnitStr"] = sText(leather.FUnitStr);
    jo["URL"] = sText(leather.FURL);
    jo["Memo"] = sText(leather.FMemo);
    return jo;
}

// A brand's or a shop's record: its fields (a shop's with its version) and
// its items, each in the form itemJson gives (record or comparison form).
template <class TContainer, class TItemJson>
TJson containerJson(const TContainer& container, std::optional<int> version, TItemJson itemJson) {
    TJson jo = TJson::object();
    jo["Name"] = sText(container.FName);
    jo["GUID"] = container.FGUID.toString();
    jo["URL"] = sText(container.FURL);
    jo["Memo"] = sText(container.FMemo);
    // A brand passes no version and gets no key at all, whereas a shop's version is written even
    // when it is 0.
    if (version) jo["Version"] = *version;
    TJson items = TJson::array();
    for (const auto& item : container.FItems) items.push_back(itemJson(*item));
    jo["Items"] = std::move(items);
    return jo;
}

} // namespace

// A cached picture is recorded by "img" alone, and one held in memory is embedded as "zipbmp"
// beside it. loadJson relies on that difference: "img" without "zipbmp" means that the pixels are
// in the cache folder.
TJson TKV_Catalog::ToJson() const {
    TJson jo = leatherFieldsBeforePicture(*this);
    if (FImageCached) {
        jo["img"] = true;
    } else if (FBrushBitmap && !FBrushBitmap->isNull()) {
        const QString zipped = convertBitmapToBase64Zip();
        if (!zipped.isEmpty()) {
            jo["zipbmp"] = sText(zipped);
            jo["img"] = true;
        }
    } else if (!FUndecodedPicture.empty()) {
        // The text goes back just as it was read, so a picture that could not be decoded here is
        // kept through loading and saving.
        jo["zipbmp"] = FUndecodedPicture;
        jo["img"] = true;
    }
    jo["dpi"] = singleDecimalText(FImageDPI);
    return jo;
}

// Follows the record but puts a short identity where the picture would be, so comparing two states
// needs no PNG encoding. Saved states are kept in this form and must be compared only with the
// same form, never with ToJson's output.
TJson TKV_Catalog::comparisonJson() const {
    TJson jo = leatherFieldsBeforePicture(*this);
    jo["picture"] = pictureIdentity(*this);
    jo["dpi"] = singleDecimalText(FImageDPI);
    return jo;
}

void TKV_Catalog::loadJson(const TJson& jo) {
    FName = qText(readText(jo, "Name"));
    FGUID = readRecordGUID(jo);
    FCategory = qText(readText(jo, "Category"));
    FUnitPrice = readFloat(jo, "UnitPrice");
    FUnitStr = qText(readText(jo, "UnitStr"));
    FURL = qText(readText(jo, "URL"));
    FMemo = qText(readText(jo, "Memo"));
    // An embedded picture takes precedence over the "img" flag written beside it. FImageCached is
    // not set here, so extractImagesToCache will later move the picture to the cache.
    if (const TJson* zipped = findMember(jo, "zipbmp")) {
        const std::string text = valueToText(*zipped, "key \"zipbmp\"");
        decodeZippedBitmap(qText(text));
        // decodeZippedBitmap reports nothing itself: it clears FBitmap first and fills it only on
        // success, so an empty FBitmap means failure. The text is then kept for ToJson to write
        // back.
        if (!FBitmap) FUndecodedPicture = text;
        FHasImage = true;
    } else if (const auto img = readOptionalBool(jo, "img")) {
        FHasImage = *img;
        // The flag is taken on trust from the record. FCacheDir is not known yet and the file is
        // looked for only when the picture is first asked for.
        FImageCached = *img;
    }
    if (const auto dpi = readOptionalFloat(jo, "dpi")) FImageDPI = *dpi;
    // Covers a record that states zero as well as a missing key with the member still at zero, so
    // the resolution is not zero after loading.
    if (FImageDPI == 0.0f) FImageDPI = 300.0f;
}

QString TKV_Catalog::convertBitmapToBase64Zip() const {
    if (!FBrushBitmap || FBrushBitmap->isNull()) return {};
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !FBrushBitmap->save(&buffer, "PNG")) return {};
    // The entry holds PNG data despite its name. Reading goes by the bytes and not by the entry's
    // name, so the two sides agree.
    const QByteArray archive = zipbase64::zipOneEntry(QStringLiteral("image.bmp"), png);
    if (archive.isEmpty()) return {};
    return zipbase64::toBase64Mime(archive);
}

// Fills both bitmaps or leaves both empty; every early return comes after dropPicture, and the
// caller looks at FBitmap to tell which happened.
void TKV_Catalog::decodeZippedBitmap(const QString& text) {
    dropPicture();
    const std::optional<QByteArray> archive = zipbase64::fromBase64(text);
    if (!archive) return;
    // The picture's format and size from its first bytes: an entry that is
    // no picture we decode, one too large or past this file's budget, or one
    // holding far more bytes than its size needs, is left before the rest is
    // inflated.
    const zipbase64::TSingleEntry entry = zipbase64::unzipSingleEntry(
        *archive, catalogimage::kMaxEntryBytes, picturebounds::kHeadBytes,
        [](const QByteArray& head, QString* reason) -> std::optional<std::int64_t> {
            const std::optional<picturebounds::THeader> header = picturebounds::readHeader(head, kPictureFormats, reason);
            // This only asks whether the budget would suffice. The charge is made once, in
            // decodeWith, when the picture is really decoded; taking it here too would count each
            // picture twice.
            if (!header || !pictureSizeFits(header->Size)) return std::nullopt;
            return picturebounds::largestFileBytes(header->Size);
        });
    if (!entry.Data) return;
    // Format and size are checked again here on the whole entry, and the budget is charged.
    QImage image = catalogimage::decodePicture(*entry.Data);
    if (image.isNull()) return;
    FBitmap = image;
    FBrushBitmap = image;
}

// The name depends on the GUID alone, so leathers with the same GUID in one cache folder share a
// file. It is empty until extractImagesToCache has set FCacheDir.
QString TKV_Catalog::getCacheFileName() const {
    if (FCacheDir.isEmpty()) return {};
    return QDir(FCacheDir).filePath(qText(FGUID.toString()) + QStringLiteral(".png"));
}

// ---- TKV_CatalogGroup and TKV_CatalogShop -----------------------------------------

TKV_CatalogGroup::TKV_CatalogGroup() : FGUID(newGUID()) {}

TJson TKV_CatalogGroup::ToJson() const {
    return containerJson(*this, std::nullopt, [](const TKV_Catalog& leather) { return leather.ToJson(); });
}

// Leathers are appended to FItems without clearing it, so this expects a new brand. A read error
// in any leather is not caught here: it passes up through the shop's loadJson to loadShop, which
// skips that whole shop.
void TKV_CatalogGroup::loadJson(const TJson& jo) {
    FName = qText(readText(jo, "Name"));
    FGUID = readRecordGUID(jo);
    FURL = qText(readText(jo, "URL"));
    FMemo = qText(readText(jo, "Memo"));
    if (const TJson* items = itemsArray(jo)) {
        for (const TJson& element : *items) {
            auto leather = std::make_unique<TKV_Catalog>();
            leather->loadJson(element);
            FItems.push_back(std::move(leather));
        }
    }
}

TJson TKV_CatalogGroup::comparisonJson() const {
    return containerJson(*this, std::nullopt, [](const TKV_Catalog& leather) { return leather.comparisonJson(); });
}

TKV_CatalogShop::TKV_CatalogShop() : FGUID(newGUID()) {}

TJson TKV_CatalogShop::ToJson() const {
    return containerJson(*this, FVersion, [](const TKV_CatalogGroup& brand) { return brand.ToJson(); });
}

void TKV_CatalogShop::loadJson(const TJson& jo) {
    FName = qText(readText(jo, "Name"));
    FGUID = readRecordGUID(jo);
    FURL = qText(readText(jo, "URL"));
    FMemo = qText(readText(jo, "Memo"));
    // A shop without a version reads as 0 and is written back with that number.
    FVersion = readOptionalInt(jo, "Version").value_or(0);
    if (const TJson* items = itemsArray(jo)) {
        for (const TJson& element : *items) {
            auto brand = std::make_unique<TKV_CatalogGroup>();
            brand->loadJson(element);
            FItems.push_back(std::move(brand));
        }
    }
}

TJson TKV_CatalogShop::comparisonJson() const {
    return containerJson(*this, FVersion, [](const TKV_CatalogGroup& brand) { return brand.comparisonJson(); });
}

// The prefix and extension must keep matching the catalog_shop_*.json pattern with which
// loadShops, loadCatalogShops and deleteLegacyCatalogFiles list folders. Shops with equal GUIDs
// get the same file.
QString TKV_CatalogShop::getFileName() const {
    return QStringLiteral("catalog_shop_") + qText(FGUID.toString()) + QStringLiteral(".json");
}

// Compares addresses and not GUIDs, so another leather that carries the same GUID does not count
// as a match.
TKV_CatalogGroup* TKV_CatalogShop::findGroupOfCatalogItem(const TKV_Catalog* leather) const {
    for (const auto& brand : FItems)
        for (const auto& item : brand->FItems)
            if (item.get() == leather) return brand.get();
    return nullptr;
}

// ---- TKV_CatalogDict ---------------------------------------------------------------

TKV_CatalogShop* TKV_CatalogDict::addShop(std::unique_ptr<TKV_CatalogShop> shop) {
    if (!shop) return nullptr;
    // Taken before the move. Moving the unique_ptr, or growing FShops later, does not move the
    // shop itself, so the pointer stays good for as long as the dictionary owns it.
    TKV_CatalogShop* added = shop.get();
    FShops.push_back(std::move(shop));
    registerShop(*added);
    return added;
}

// Indexes a shop's leathers without taking ownership. Entries already present are kept, so calling
// it again after leathers were added picks up just the new ones.
void TKV_CatalogDict::addShop(TKV_CatalogShop& shop) { registerShop(shop); }

// FDict holds plain pointers to leathers owned by their brands. try_emplace lets the first leather
// registered under a GUID keep the entry; later ones with that GUID stay out until unregister
// frees it.
void TKV_CatalogDict::registerShop(const TKV_CatalogShop& shop) {
    for (const auto& brand : shop.FItems)
        for (const auto& leather : brand->FItems) FDict.try_emplace(leather->FGUID, leather.get());
}

// The leathers must still be alive, since their GUIDs are read, but already taken out of FShops,
// or the search below would register them again. The delete methods therefore move the owner into
// a local variable before calling.
void TKV_CatalogDict::unregister(const std::vector<const TKV_Catalog*>& leathers) {
    std::vector<TGUID> vacated;
    for (const TKV_Catalog* leather : leathers) {
        const auto it = FDict.find(leather->FGUID);
        // Only the entry of that very leather goes: another leather of the
        // same GUID may be the registered one.
        if (it != FDict.end() && it->second == leather) {
            FDict.erase(it);
            vacated.push_back(leather->FGUID);
        }
    }
    // A freed GUID passes to the first remaining leather that carries it, in shop order. If A and
    // B share a GUID and A is registered, deleting A makes B the registered one, while deleting B
    // changes nothing.
    for (const TGUID& guid : vacated) {
        for (const auto& shop : FShops) {
            TKV_Catalog* found = nullptr;
            for (const auto& brand : shop->FItems) {
                for (const auto& leather : brand->FItems)
                    if (leather->FGUID == guid) {
                        found = leather.get();
                        break;
                    }
                if (found) break;
            }
            if (found) {
                FDict.emplace(guid, found);
                break;
            }
        }
    }
}

TKV_Catalog* TKV_CatalogDict::findCatalogItem(const TGUID& guid) const {
    const auto it = FDict.find(guid);
    return it == FDict.end() ? nullptr : it->second;
}

TKV_CatalogShop* TKV_CatalogDict::findShopByGUID(const TGUID& guid) const {
    for (const auto& shop : FShops)
        if (shop->FGUID == guid) return shop.get();
    return nullptr;
}

TKV_CatalogShop* TKV_CatalogDict::findShopByCatalogItem(const TKV_Catalog* leather) const {
    if (leather == nullptr) return nullptr;
    for (const auto& shop : FShops)
        if (shop->findGroupOfCatalogItem(leather)) return shop.get();
    return nullptr;
}

// A leather that is not in this brand is ignored. Otherwise it is destroyed when the function
// returns, so pointers to it and to its picture must not be used afterwards.
void TKV_CatalogDict::deleteCatalog(TKV_CatalogGroup& brand, const TKV_Catalog* leather) {
    const auto it = std::find_if(brand.FItems.begin(), brand.FItems.end(),
                                 [&](const auto& item) { return item.get() == leather; });
    if (it == brand.FItems.end()) return;
    std::unique_ptr<TKV_Catalog> taken = std::move(*it);
    brand.FItems.erase(it);
    unregister({taken.get()});
}

void TKV_CatalogDict::deleteGroup(TKV_CatalogShop& shop, const TKV_CatalogGroup* brand) {
    const auto it = std::find_if(shop.FItems.begin(), shop.FItems.end(),
                                 [&](const auto& item) { return item.get() == brand; });
    if (it == shop.FItems.end()) return;
    // The brand is kept alive until its leathers are unregistered; erasing it directly would
    // destroy them while FDict still pointed at them.
    std::unique_ptr<TKV_CatalogGroup> taken = std::move(*it);
    shop.FItems.erase(it);
    std::vector<const TKV_Catalog*> leathers;
    for (const auto& leather : taken->FItems) leathers.push_back(leather.get());
    unregister(leathers);
}

// Ownership passes to the caller, so the shop and its leathers live on outside the index. Its file
// on disk is not touched here. Null means that the shop was not in this catalog.
std::unique_ptr<TKV_CatalogShop> TKV_CatalogDict::deleteShop(const TKV_CatalogShop* shop) {
    const auto it =
        std::find_if(FShops.begin(), FShops.end(), [&](const auto& item) { return item.get() == shop; });
    if (it == FShops.end()) return nullptr;
    std::unique_ptr<TKV_CatalogShop> taken = std::move(*it);
    FShops.erase(it);
    std::vector<const TKV_Catalog*> leathers;
    for (const auto& brand : taken->FItems)
        for (const auto& leather : brand->FItems) leathers.push_back(leather.get());
    unregister(leathers);
    return taken;
}

namespace {

// A shop file's "Shops" as it lies on disk now, for the merge of a save.
// Unreadable bytes are moved aside first (they are never written over); the
// merge then writes this copy's shop whole, as if no file had been there.
// Raises when such a file cannot be moved aside, so the save leaves it alone.
TJson shopsOnDisk(const QString& fileName, const std::optional<QByteArray>& onDisk, bool* trustSaved,
                  std::vector<TUnreadableFile>& unreadable) {
    *trustSaved = true;
    // No file with trustSaved still true: if a saved state exists, the merge can see that the shop
    // was once stored and has since been deleted.
    if (!onDisk) return TJson::array();
    QString reason;
    if (onDisk->size() > kMaxCatalogFileBytes) {
        // The size is judged before parsing, so an oversized file costs no parse.
        reason = QStringLiteral("the file is larger than %1 bytes").arg(kMaxCatalogFileBytes);
    } else {
        std::string parseError;
        const std::optional<TJson> root =
            parse(std::string_view(onDisk->constData(), static_cast<size_t>(onDisk->size())), &parseError);
        if (!root || !root->is_object())
            reason = QStringLiteral("not a catalog file: ") +
                     (root ? QStringLiteral("not a JSON object") : QString::fromStdString(parseError));
        else if (const TJson* shops = findMember(*root, "Shops"); shops == nullptr || !shops->is_array())
            reason = QStringLiteral("no \"Shops\" list");
        else
            return *shops;
    }
    const TUnreadableFile kept = setAsideUnreadableFile(fileName, reason);
    // Noted before the possible throw, so the result names the file even when the save of this
    // shop fails.
    unreadable.push_back(kept);
    if (kept.KeptAs.isEmpty())
        throw std::runtime_error((fileName + QStringLiteral(": ") + reason +
                                  QStringLiteral("; it could not be moved aside and is left as it is"))
                                     .toStdString());
    *trustSaved = false;
    // With trustSaved false the caller leaves the base empty too. An empty disk list beside a
    // saved state would otherwise read as a deletion by another copy.
    return TJson::array();
}

// Must give the same outer layout as catalogShopFileText, since loadShop reads both through the
// "Shops" list.
QByteArray shopFileBytes(const TJson& shops, const QString& version) {
    TJson root = TJson::object();
    TJson meta = TJson::object();
    meta["file_type"] = kCatalogShopsFileType;
    meta["version"] = sText(version);
    root["meta"] = std::move(meta);
    root["Shops"] = shops;
    return bytesOfText(write(root, WriteOptions::dataFile()));
}

// Turns a list of names into JSON strings, so the index can go through the same merge as the shop
// records.
TJson textArray(const QStringList& texts) {
    TJson array = TJson::array();
    for (const QString& t : texts) array.push_back(sText(t));
    return array;
}

} // namespace

// Shops, brands and leathers are each matched by GUID, one level inside the other. Each schema
// points at the one declared before it; being static, they stay valid for the returned reference.
const TMergeSchema& catalogShopSchema() {
    static const TMergeSchema leather{"GUID", {}};
    static const TMergeSchema brand{"GUID", {{"Items", &leather}}};
    static const TMergeSchema shop{"GUID", {{"Items", &brand}}};
    return shop;
}

// Merges every modified shop into its own file, then the index. Each merge sets three states side
// by side: the last one saved here, the present one, and what the disk holds now. A failure is
// recorded and the remaining files are still tried.
TCatalogSaveResult TKV_CatalogDict::saveShops(const QString& folder, const QString& version) {
    TCatalogSaveResult result;
    if (!QDir().mkpath(folder)) {
        result.Saved = false;
        result.Errors << QStringLiteral("cannot make the folder %1").arg(folder);
        return result;
    }
    const QDir dir(folder);
    QStringList names;
    QSet<QString> named;  // hashed, so that many shops cost one look-up each
    for (const auto& shop : FShops) {
        // Gathered before the test for modification, because the index must name unchanged shops
        // as well.
        if (const QString name = shop->getFileName(); !named.contains(name)) {
            named.insert(name);
            names << name;
        }
        if (!shop->FIsModified) continue;
        const QString fileName = dir.filePath(shop->getFileName());
        // Taken before the write and kept as the saved state after it, so the next save compares
        // with exactly the state that was merged here.
        const TJson compare = shop->comparisonJson();
        QString error;
        const bool written = updateSharedFile(
            fileName,
            [&](const std::optional<QByteArray>& onDisk) -> std::optional<QByteArray> {
                bool trustSaved = true;
                const TJson disk = shopsOnDisk(fileName, onDisk, &trustSaved, result.Unreadable);
                TJson base = TJson::array();
                // The base stays empty for a shop that was never saved or whose file was moved
                // aside, so the merge has nothing from which to infer a deletion.
                if (trustSaved && shop->FSavedState) base.push_back(*shop->FSavedState);
                // The base is in comparison form, so changes are judged against this form, while
                // the full record beside it has the form the file stores.
                const TJson mineCompare = TJson::array({compare});
                const TJson mineRecord = TJson::array({shop->ToJson()});
                const TJson merged = mergeRecordList(catalogShopSchema(), &base, {&mineCompare, &mineRecord}, &disk);
                // Deleted by another copy and not changed here: it stays deleted.
                if (merged.empty()) return std::nullopt;
                return shopFileBytes(merged, version);
            },
            &error);
        if (written) {
            // Only after a successful write. On failure both the flag and the older saved state
            // stay, so the next save tries again from the same base.
            shop->FIsModified = false;
            shop->FSavedState = compare;
            ++result.ShopFilesWritten;
        } else {
            result.Saved = false;
            result.Errors << QDir::toNativeSeparators(dir.filePath(shop->getFileName())) + QStringLiteral(": ") + error;
        }
    }

    const QString indexName = dir.filePath(QString::fromLatin1(kCatalogShopIndexName));
    QString error;
    const bool indexWritten = updateSharedFile(
        indexName,
        [&](const std::optional<QByteArray>& onDisk) -> std::optional<QByteArray> {
            TJson disk = TJson::array();
            bool trustSaved = true;
            if (onDisk) {
                const std::optional<QStringList> lines =
                    onDisk->size() > kMaxCatalogIndexBytes ? std::nullopt
                                                           : listFileLines(*onDisk, kMaxCatalogIndexLines);
                if (lines) {
                    disk = textArray(*lines);
                } else {
                    const TUnreadableFile kept = setAsideUnreadableFile(indexName, QStringLiteral("the list is too long"));
                    result.Unreadable.push_back(kept);
                    // Raised so that the merge does not go on to replace a list that was never
                    // kept elsewhere.
                    if (kept.KeptAs.isEmpty()) throw std::runtime_error("the shop index could not be moved aside");
                    trustSaved = false;
                }
            }
            // The base tells a name deleted here, which is in the base but not in ours, from one
            // added by another copy, which is on disk but not in the base.
            const TJson base = trustSaved && FSavedIndex ? textArray(*FSavedIndex) : TJson::array();
            const TJson mine = textArray(names);
            // A name is its own comparison form, so the same list serves as both.
            const TJson merged = mergeRecordList(textListSchema(), &base, {&mine, &mine}, &disk);
            // The index starts with a UTF-8 byte order mark, followed by one name per line.
            QByteArray bytes("\xEF\xBB\xBF");
            for (const TJson& entry : merged) {
                const QString name = qText(entry.get<std::string>());
                // Names merged in from disk are filtered as well, so an unusable entry disappears
                // from the index at the next save.
                if (isPlainFileName(name)) bytes += name.toUtf8() + '\n';
            }
            return bytes;
        },
        &error);
    if (indexWritten) {
        // Keeps this copy's own names and not the merged list. If another copy's additions were
        // stored here, the next save would find them in the base but not among ours and take them
        // for deleted.
        FSavedIndex = names;
    } else {
        result.Saved = false;
        result.Errors << QDir::toNativeSeparators(indexName) + QStringLiteral(": ") + error;
    }
    return result;
}

int TKV_CatalogDict::extractImagesToCache(const QString& catalogsFolder) {
    const QDir cacheRoot(catalogCacheFolder(catalogsFolder));
    int count = 0;
    for (const auto& shop : FShops) {
        const QString shopCache = cacheRoot.filePath(qText(shop->FGUID.toString()));
        for (const auto& brand : shop->FItems) {
            for (const auto& leather : brand->FItems) {
                // Set for every leather, with or without a picture. Until this has run, cached
                // pictures cannot be loaded, because getCacheFileName is empty.
                leather->FCacheDir = shopCache;
                // saveImageToCache also returns true for a picture already cached, so that case is
                // excluded first and the count holds new files only. A picture that could not be
                // decoded has no pixels to save and stays embedded in its record.
                if (leather->FHasImage && !leather->FImageCached && leather->saveImageToCache()) {
                    ++count;
                    // The record now says "img" where it held the embedded picture, so the shop
                    // file has to be written again.
                    shop->FIsModified = true;
                }
            }
        }
    }
    return count;
}

// Frees the memory of cached pictures outside the kept brand whose GUID is not in use. Image
// pointers obtained earlier for those leathers become invalid; the next getCatalogImage reads the
// file again.
void TKV_CatalogDict::releaseUnusedImages(const TKV_CatalogGroup* keptBrand,
                                          const std::unordered_set<TGUID>& guidsInUse) {
    for (const auto& shop : FShops)
        for (const auto& brand : shop->FItems) {
            if (brand.get() == keptBrand) continue;
            for (const auto& leather : brand->FItems)
                if (leather->FImageCached && guidsInUse.count(leather->FGUID) == 0) leather->releaseImage();
        }
}

// The index sets the order and the folder listing adds whatever it does not name. With B in the
// index and files A, B and C in the folder, the order is B, A, C. True means that at least one
// file gave a shop.
bool TKV_CatalogDict::loadShops(const QString& folder, QStringList* problems,
                                std::vector<TUnreadableFile>* unreadable) {
    const QDir dir(folder);
    QStringList files;
    QSet<QString> known;  // lower case: the index and the listing are compared ignoring case
    const QString indexName = dir.filePath(QString::fromLatin1(kCatalogShopIndexName));
    if (QFileInfo(indexName).isFile()) {
        QString error;
        std::optional<QStringList> lines;
        if (const std::optional<QByteArray> bytes = readBoundedFile(indexName, kMaxCatalogIndexBytes, &error)) {
            lines = listFileLines(*bytes, kMaxCatalogIndexLines);
            if (!lines) error = QStringLiteral("the list is too long");
        }
        if (!lines) {
            // The shop files themselves still load from the folder listing.
            if (problems) *problems << QStringLiteral("%1: %2").arg(indexName, error);
            const TUnreadableFile kept = setAsideUnreadableFile(indexName, error);
            if (unreadable) unreadable->push_back(kept);
        }
        for (const QString& line : lines.value_or(QStringList())) {
            // The index names files of this folder only.
            if (!isPlainFileName(line)) {
                if (problems) *problems << QStringLiteral("%1: not a file name: %2").arg(indexName, line);
                continue;
            }
            const QString path = dir.filePath(line);
            if (known.contains(path.toLower())) continue;
            known.insert(path.toLower());
            files << path;
        }
    }
    const QStringList listed = dir.entryList({QStringLiteral("catalog_shop_*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : listed) {
        const QString path = dir.filePath(name);
        if (known.contains(path.toLower())) continue;
        known.insert(path.toLower());
        files << path;
    }
    bool any = false;
    for (const QString& path : files) {
        // The index may still name a file that is gone; that is passed over without a problem
        // being reported.
        if (!QFileInfo(path).isFile()) continue;
        if (loadShop(path, problems, unreadable)) any = true;
    }
    return any;
}

bool TKV_CatalogDict::loadShop(const QString& fileName, QStringList* problems,
                               std::vector<TUnreadableFile>* unreadable) {
    if (!QFileInfo(fileName).isFile()) return false;
    // One budget for all pictures of the file, in force until the function returns. It has to be a
    // named variable, since a temporary would end at once. Pictures beyond the budget are not
    // lost: loadJson keeps their encoded text.
    const catalogimage::TDecodeBudgetScope pictures(catalogimage::kMaxDecodedBytesPerFile);
    // One line in problems and one note per file that is moved aside.
    auto setAside = [&](const QString& reason) {
        if (problems) *problems << QStringLiteral("%1: %2").arg(fileName, reason);
        const TUnreadableFile kept = setAsideUnreadableFile(fileName, reason);
        if (unreadable) unreadable->push_back(kept);
    };
    QString error;
    const std::optional<QByteArray> bytes = readBoundedFile(fileName, kMaxCatalogFileBytes, &error);
    if (!bytes) {
        setAside(error);
        return false;
    }
    std::string parseError;
    const std::optional<TJson> root =
        parse(std::string_view(bytes->constData(), static_cast<size_t>(bytes->size())), &parseError);
    if (!root || !root->is_object()) {
        setAside(QStringLiteral("not a catalog file: ") +
                 (root ? QStringLiteral("not a JSON object") : QString::fromStdString(parseError)));
        return false;
    }
    const TJson* shops = findMember(*root, "Shops");
    if (shops == nullptr || !shops->is_array()) {
        setAside(QStringLiteral("no \"Shops\" list"));
        return false;
    }
    std::vector<TKV_CatalogShop*> read;
    QStringList skipped;
    for (const TJson& element : *shops) {
        auto shop = std::make_unique<TKV_CatalogShop>();
        try {
            // A shop that raises is destroyed with whatever was read into it, and the other shops
            // of the file still load.
            shop->loadJson(element);
        } catch (const EJsonReadError& e) {
            skipped << QString::fromUtf8(e.what());
            continue;
        }
        // Recorded before extractImagesToCache runs, so moving a picture to the cache later shows
        // as a change against this state.
        shop->FSavedState = shop->comparisonJson();
        read.push_back(addShop(std::move(shop)));
    }
    if (!skipped.isEmpty()) {
        // The file leaves for its dated copy; what could be read of it is
        // written again, as shops this copy has not saved yet.
        setAside(QStringLiteral("a shop that cannot be read: ") + skipped.join(QStringLiteral("; ")));
        for (TKV_CatalogShop* shop : read) {
            shop->FIsModified = true;
            // The file has just been moved aside. With a saved state left in place, the next merge
            // would find no file, think the shop deleted elsewhere and might not write it.
            shop->FSavedState.reset();
        }
    }
    // A well-formed file with an empty "Shops" list also gives false, without being moved aside.
    return !read.empty();
}

// ---- Main-window operations -----------------------------------------------------------

QString catalogShopFolder(const QString& catalogPath) { return QDir(catalogPath).filePath(QStringLiteral("v2")); }

QString catalogCacheFolder(const QString& catalogPath) {
    return QDir(catalogPath).filePath(QStringLiteral("cache"));
}

std::string catalogShopFileText(const TKV_CatalogShop& shop, const QString& version) {
    TJson root = TJson::object();
    TJson meta = TJson::object();
    meta["file_type"] = kCatalogShopsFileType;
    meta["version"] = sText(version);
    root["meta"] = std::move(meta);
    TJson shops = TJson::array();
    shops.push_back(shop.ToJson());
    root["Shops"] = std::move(shops);
    return write(root, WriteOptions::dataFile());
}

TCatalogSaveResult saveCatalogShops(TKV_CatalogDict& catalog, const QString& catalogPath) {
    return catalog.saveShops(catalogShopFolder(catalogPath), QString::fromLatin1(kAppVersion));
}

// Tries "v2", then shop files directly in the catalog folder, then the single older file in the
// application data folder. After a successful load the pictures are extracted, and the catalog is
// saved if that changed records or if shops came from the catalog folder.
TCatalogLoadResult loadCatalogShops(TKV_CatalogDict& catalog, const QString& catalogPath, const QString& appDataPath) {
    TCatalogLoadResult result;
    const QString v2 = catalogShopFolder(catalogPath);
    // Once this layout has been written it alone holds the catalog, even
    // when every shop was deleted from it: the older files are not read again.
    const QDir v2Dir(v2);
    // Must be found out before loadShops runs: loading may move an unreadable index or shop file
    // aside, and "v2" would then look as if it had never been written, bringing the older files
    // back.
    const bool v2Written = QFileInfo(v2Dir.filePath(QString::fromLatin1(kCatalogShopIndexName))).isFile() ||
                           !v2Dir.entryList({QStringLiteral("catalog_shop_*.json")}, QDir::Files).isEmpty();
    if (QFileInfo(v2).isDir()) result.Loaded = catalog.loadShops(v2, &result.Problems, &result.Unreadable);
    if (!v2Written && !result.Loaded && QFileInfo(catalogPath).isDir()) {
        result.Loaded = catalog.loadShops(catalogPath, &result.Problems, &result.Unreadable);
        if (result.Loaded) result.Migrated = true;
    }
    if (!v2Written && !result.Loaded)
        result.Loaded = catalog.loadShop(QDir(appDataPath).filePath(QString::fromLatin1(kLegacyCatalogFileName)),
                                         &result.Problems, &result.Unreadable);
    if (!v2Written) {
        // Read from an older layout: nothing of them lies in "v2" yet.
        for (const auto& shop : catalog.FShops) {
            shop->FIsModified = true;
            // Left in place, the state would make a missing file in "v2" look like a deletion by
            // another copy.
            shop->FSavedState.reset();
        }
    }
    // The index as read: what the shops' order was before anything changed here.
    QStringList names;
    QSet<QString> named;
    for (const auto& shop : catalog.FShops)
        if (const QString name = shop->getFileName(); !named.contains(name)) {
            named.insert(name);
            names << name;
        }
    // For an older layout the saved index stays unset, so the first save merges the names against
    // an empty base.
    if (v2Written) catalog.FSavedIndex = names;
    // With nothing loaded, no picture is extracted and no file is written.
    if (!result.Loaded) return result;

    result.ImagesExtracted = catalog.extractImagesToCache(catalogPath);
    if (result.ImagesExtracted > 0 || result.Migrated) {
        result.SaveRan = true;
        result.Save = saveCatalogShops(catalog, catalogPath);
    }
    // The old files go only once their shops are safely in "v2".
    if (result.Migrated && result.Save.Saved) deleteLegacyCatalogFiles(catalogPath);
    return result;
}

// Looks only at files directly in this folder, so the "v2" folder inside it is not touched. A file
// that cannot be removed does no harm to later loads, which no longer read this folder once "v2"
// has been written.
void deleteLegacyCatalogFiles(const QString& catalogPath) {
    const QDir dir(catalogPath);
    if (!dir.exists()) return;
    for (const QString& name : dir.entryList({QStringLiteral("catalog_shop_*.json")}, QDir::Files))
        QFile::remove(dir.filePath(name));
}

// Shapes without a leather have an empty GUID and are left out. The pointers in the list must not
// be null.
std::unordered_set<TGUID> getLeatherGUIDsInUse(const TShapeList& document) {
    std::unordered_set<TGUID> guids;
    for (const TKV_Path* shape : document)
        if (!shape->FCatalogGUID.isEmpty()) guids.insert(shape->FCatalogGUID);
    return guids;
}

void releaseUnusedLeatherImages(TKV_CatalogDict& catalog, const TKV_CatalogGroup* keptBrand,
                                const TShapeList& document) {
    // The set is built afresh from the document at each call, so there is no stored list of used
    // leathers to keep up to date.
    catalog.releaseUnusedImages(keptBrand, getLeatherGUIDsInUse(document));
}

bool writeCatalogFile(const QString& fileName, const QByteArray& bytes, QString* errorText) {
    return writeFileReplacing(fileName, bytes, errorText);
}
