// Leather catalogs: the bytes as a shop file and as the shop index of the
// catalog folder, loaded as at start-up (pictures moved to the cache, the
// catalog saved); as an exchange file ("*.ctlg") imported by the user; as a
// shop catalog downloaded for a shop; and as the versions text whose
// "catalog" lines the update check follows. What was read is written again.
#include "FuzzReaders.h"

#include "catalog/UKV_Catalog.h"
#include "catalog/uCatalogExchange.h"

#include <QDir>

namespace {

constexpr const char* kServer = "https://catalog.example/versions.txt";

// A catalog as a user has it: a shop of their own and a published one.
void addKnownShops(TKV_CatalogDict& catalog) {
    for (int version : {0, 3}) {
        auto shop = std::make_unique<TKV_CatalogShop>();
        shop->FName = version == 0 ? QStringLiteral("My leathers") : QStringLiteral("Tannery");
        shop->FVersion = version;
        auto brand = std::make_unique<TKV_CatalogGroup>();
        brand->FName = QStringLiteral("Vegetable tanned");
        auto leather = std::make_unique<TKV_Catalog>();
        leather->FName = QStringLiteral("Natural 2.0 mm");
        leather->FUnitPrice = 12.5f;
        brand->FItems.push_back(std::move(leather));
        shop->FItems.push_back(std::move(brand));
        shop->FIsModified = true;
        catalog.addShop(std::move(shop));
    }
}

// The update check's pass run in place: the main thread is this one and the
// download hands back the bytes themselves.
void runUpdatePass(TKV_CatalogDict& catalog, const QString& catalogPath, const QString& text, bool automatic) {
    TPendingCatalogUpdates pending;
    TCatalogPassSettings settings;
    settings.AutoDownload = automatic;
    settings.NotifyNew = !automatic;
    settings.CatalogServer = QString::fromLatin1(kServer);
    std::vector<std::function<void()>> queued;
    TCatalogPassHooks hooks;
    hooks.RunOnMainAndWait = [](const std::function<void()>& f) { f(); };
    hooks.QueueOnMain = [&queued](std::function<void()> f) { queued.push_back(std::move(f)); };
    hooks.Fetch = [&text](const QString&) { return text; };
    TCatalogPassTarget target;
    target.Catalog = &catalog;
    target.Pending = &pending;
    target.SetStatusText = [](const QString&) {};
    target.SetBusyMessage = [](const QString&) {};
    target.Repaint = [] {};
    target.ImportCatalogText = [&](const QString& content, const TGUID& shop) {
        const TCatalogImportResult r = importShopCatalog(catalog, content, catalogPath, &shop);
        return r.Status == TCatalogImportStatus::Imported || r.Status == TCatalogImportStatus::AlreadyInstalled;
    };
    target.ShowNotice = [] {};
    checkUpdateProcessCatalog(settings, text, hooks, target);
    if (!automatic) downloadPendingCatalogUpdates(QString(), settings.CatalogServer, hooks, target);
    for (const auto& f : queued) f();
}

} // namespace

void fuzzLeatherCatalog(const std::uint8_t* data, std::size_t size) {
    const QString folder = freshFuzzFolder("catalog");
    const QString catalogPath = QDir(folder).filePath(QStringLiteral("catalogs"));
    const QString shopFolder = catalogShopFolder(catalogPath);
    QDir().mkpath(shopFolder);
    writeFuzzFile(QDir(shopFolder).filePath(QStringLiteral("catalog_shop_{00000000-0000-4000-8000-000000000001}.json")),
                  data, size);
    writeFuzzFile(QDir(shopFolder).filePath(QString::fromLatin1(kCatalogShopIndexName)), data, size);

    // Start-up.
    TKV_CatalogDict catalog;
    loadCatalogShops(catalog, catalogPath, folder);
    for (const auto& shop : catalog.FShops) {
        catalogShopFileText(*shop, QStringLiteral("3.7.9"));
        catalogExchangeText(*shop);
        catalogExportFileName(*shop);
        for (const auto& brand : shop->FItems)
            for (const auto& leather : brand->FItems) leather->getCatalogImage();
    }

    // The exchange file, then the same text as a download for its own shop
    // and for a shop the user made.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString exchangePath = QDir(folder).filePath(QStringLiteral("shop.ctlg"));
    writeFuzzFile(exchangePath, data, size);
    QString text;
    if (readCatalogExchangeFile(exchangePath, text)) {
        TKV_CatalogDict installed;
        addKnownShops(installed);
        const TGUID own = installed.FShops.front()->FGUID;
        importShopCatalog(installed, text, catalogPath);
        const TCatalogExchangeRead read = readCatalogExchange(text);
        if (read.Shop) {
            const TGUID shop = read.Shop->FGUID;
            importShopCatalog(installed, text, catalogPath, &shop);
        }
        importShopCatalog(installed, text, catalogPath, &own);
        saveCatalogShops(installed, catalogPath);
    }

    // A body as the server sends it, and the versions text.
    decodeResponseBody(bytes, QByteArray("text/plain; charset=ISO-8859-1"));
    const QString body = decodeResponseBody(bytes, QByteArray("application/json"));
    for (const TCatalogLine& line : catalogLinesOf(body)) {
        isCatalogDownloadAllowed(line.Url, QString::fromLatin1(kServer));
        decideCatalogUpdate(catalog, line);
    }
    TKV_CatalogDict updated;
    addKnownShops(updated);
    runUpdatePass(updated, catalogPath, body, true);
    runUpdatePass(updated, catalogPath, body, false);
}
