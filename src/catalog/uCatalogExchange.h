// Whole shops between installations: the exchange file "*.ctlg" (also the
// body of a published shop catalog downloaded from the maker's server), its
// import with the version rule, the "catalog" lines of the versions text the
// update check fetches, the decisions taken on them, the list of pending
// updates and its notice, and the two background passes (check, download)
// written against hooks, so the window supplies threads and the network and
// tests run them synchronously. Everything downloaded is data: sizes, GUIDs,
// addresses and pictures are checked before anything is kept.
#pragma once

#include "catalog/UKV_Catalog.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TKV_Options;
class TMultiLang;

inline constexpr const char* kCatalogExchangeFileType = "Korvel_Catalog_Data";
// The largest exchange text read from a file or a download.
inline constexpr qint64 kMaxCatalogExchangeBytes = 256LL * 1024 * 1024;

// ---- The exchange file ------------------------------------------------------------

// The file's bytes: byte-order mark, {"meta": {"file_type":
// "Korvel_Catalog_Data", "version"}, "shop": the shop object} on one
// pure-ASCII line, line feed. Cached pictures are left out ("img": true).
std::string catalogExchangeText(const TKV_CatalogShop& shop);

// The name the export's save dialog proposes: "korvel_catalog_" + GUID text
// + "_" + the shop's name, with characters that cannot stand in a file name
// replaced by "_".
QString catalogExportFileName(const TKV_CatalogShop& shop);

// Writes the exchange file through a temporary file.
bool saveCatalogExchangeFile(const QString& fileName, const TKV_CatalogShop& shop, QString* errorText = nullptr);

// The text of a file picked for import (UTF-8, a byte-order mark dropped);
// false with the reason for a file that cannot be read or is larger than
// kMaxCatalogExchangeBytes.
bool readCatalogExchangeFile(const QString& fileName, QString& text, QString* errorText = nullptr);

// A shop read from exchange text, or the reason there is none: not JSON, not
// an object, no "shop" object, or a record of it that cannot be read.
struct TCatalogExchangeRead {
    std::unique_ptr<TKV_CatalogShop> Shop;
    QString ErrorText;
};
TCatalogExchangeRead readCatalogExchange(const QString& text);

// The version rule: an incoming shop does not replace the installed one when
// that is published (version above 0) and not older.
bool isInstalledShopCurrent(const TKV_CatalogShop& installed, int incomingVersion);

enum class TCatalogImportStatus {
    Imported,          // the shop is in the catalog and the catalog was saved (see Save)
    AlreadyInstalled,  // the installed copy is current; nothing changed
    NotExchangeText,   // nothing imported; the catalog is as it was
    Refused,           // a download for another shop, or over a shop the user made; nothing changed
};

struct TCatalogImportResult {
    TCatalogImportStatus Status = TCatalogImportStatus::NotExchangeText;
    TKV_CatalogShop* Shop = nullptr;  // the imported shop, in the catalog
    QString ShopName;
    // For AlreadyInstalled: "The latest catalog for <name> is already installed."
    QString Message;
    QString ErrorText;                // for NotExchangeText and Refused
    TCatalogSaveResult Save;          // for Imported
};

// Imports one shop from exchange text: read whole before anything changes;
// refused by the version rule; otherwise an installed shop of the same GUID
// leaves the catalog, the new one is added and marked modified, its embedded
// pictures move to the cache under catalogPath and the catalog is saved. The
// window then shows the message or rebuilds the shop list of the leather
// panel (whose items may have shown the replaced shop).
// A download names the shop it was fetched for (downloadedFor): the text must
// hold that very shop, and a shop the user made (version 0) is never replaced
// by one; either is Refused.
TCatalogImportResult importShopCatalog(TKV_CatalogDict& catalog, const QString& text, const QString& catalogPath,
                                       const TGUID* downloadedFor = nullptr);

// ---- The versions text ----------------------------------------------------------------

// A comma-separated line as the versions text writes them: a field may be
// enclosed in double quotes ("" inside stands for one quote), and unquoted
// blanks or control characters also end a field.
QStringList splitCommaText(const QString& line);

// One "catalog" line: a line whose first field is exactly "catalog" and that
// has at least four fields.
struct TCatalogLine {
    QString IdText;             // field 2 as written
    std::optional<TGUID> Guid;  // field 2 read as GUID text; none when it is not
    int Version = 0;            // field 3; 0 when it is not a number
    QString Url;                // field 4
};
std::vector<TCatalogLine> catalogLinesOf(const QString& versionsText);

// Only http and https addresses are fetched.
bool isFetchableUrl(const QString& url);
// A catalog is downloaded only from the server the catalog lines came from:
// an http or https address on the host of catalogServer, and only over https
// when the server's own address is https.
bool isCatalogDownloadAllowed(const QString& url, const QString& catalogServer);

// The status line's words of a catalog pass, with the name or count in their
// places; the window gives them in the interface language before a pass starts.
struct TCatalogStatusWords {
    QString Updating = QStringLiteral("Updating a shop catalog: %s");
    QString Importing = QStringLiteral("Importing a shop catalog: %s");
    QString ImportedCount = QStringLiteral("Imported shop catalog count: %d");
};

// What a catalog line means for the installed catalog.
struct TCatalogDecision {
    // Not installed, or installed as a published shop with a lower version.
    // A shop the user made (version 0) is never replaced by a download.
    bool NeedsUpdate = false;
    QString DisplayName;        // the installed shop's name, else the GUID text
    QString StatusText;         // "Updating a shop catalog: " / "Importing a shop catalog: " + name
};
TCatalogDecision decideCatalogUpdate(const TKV_CatalogDict& catalog, const TCatalogLine& line,
                                     const TCatalogStatusWords& words = {});

// ---- Pending updates and the notice --------------------------------------------------------

// Name = address pairs in order, each with the shop its catalog line named;
// setting a name again replaces its address and shop.
class TPendingCatalogUpdates {
public:
    struct Entry {
        QString Name;
        QString Url;
        TGUID Shop;
        bool operator==(const Entry&) const = default;
    };
    void clear() { FEntries.clear(); }
    void setValue(const QString& name, const QString& url, const TGUID& shop = TGUID());
    bool isEmpty() const { return FEntries.empty(); }
    int count() const { return static_cast<int>(FEntries.size()); }
    const std::vector<Entry>& entries() const { return FEntries; }

private:
    std::vector<Entry> FEntries;
};

// The notice's question: the text of "catalogUpdateAvailable", one
// "  ・ name" line per pending entry, a blank line and the text of
// "catalogUpdateAskDownload"; the built-in Japanese texts stand in for keys
// the table yields empty.
QString catalogUpdateNoticeText(const TPendingCatalogUpdates& pending, const TMultiLang& texts, const QString& langId);

// ---- The background passes ---------------------------------------------------------------

// What a pass reads of the window, copied on the main thread before it starts.
struct TCatalogPassSettings {
    bool AutoDownload = false;  // FAutomaticallyDownloadLeatherSimImages
    bool NotifyNew = false;     // FNotifyNewOrUpdatedSimImages
    QString BusyPrefix;         // the text of "SimImageDownloading"
    // The address the versions text came from; catalogs are downloaded only
    // from its host (isCatalogDownloadAllowed). Empty: none is downloaded.
    QString CatalogServer;
};
TCatalogPassSettings catalogPassSettings(const TKV_Options& options, const TMultiLang& texts, const QString& langId);

// How a pass on a worker thread reaches the main thread and the network.
struct TCatalogPassHooks {
    // Runs the function on the main thread and waits for it.
    std::function<void(const std::function<void()>&)> RunOnMainAndWait;
    // Hands the function to the main thread and goes on.
    std::function<void(std::function<void()>)> QueueOnMain;
    // retrieveContent: the text at an http(s) address; raises on any failure.
    std::function<QString(const QString& url)> Fetch;
};

// The main-thread side of a pass; every member is called on the main thread.
struct TCatalogPassTarget {
    TKV_CatalogDict* Catalog = nullptr;
    TPendingCatalogUpdates* Pending = nullptr;
    std::function<void(const QString&)> SetStatusText;   // the status line
    TCatalogStatusWords Words;                           // what it says
    std::function<void(const QString&)> SetBusyMessage;  // FBusyMessage; empty clears it
    std::function<void()> Repaint;
    // importShopCatalog of a download with its message and the panel's
    // refresh; false when the text was no exchange text of the shop it was
    // fetched for, or was refused.
    std::function<bool(const QString& text, const TGUID& shop)> ImportCatalogText;
    // Shows the notice when anything is pending.
    std::function<void()> ShowNotice;
};

struct TCatalogPassOutcome {
    bool Ran = false;       // the options asked for a pass
    bool Failed = false;    // a failure ended it early (not shown to the user)
    QString ErrorText;
    int ImportedCount = 0;
};

// The catalog pass over the versions text (the update check's worker).
// Automatic: every line that needs an update is fetched and imported, and
// the count is shown. Notify: the pending list is refilled and the notice
// queued. A failure ends the pass without count or notice; the busy notice
// is cleared in every case. A line that needs an update but whose address
// is not allowed (isCatalogDownloadAllowed) is such a failure.
TCatalogPassOutcome checkUpdateProcessCatalog(const TCatalogPassSettings& settings, const QString& versionsText,
                                              const TCatalogPassHooks& hooks, const TCatalogPassTarget& target);

// The download task after the notice's Yes: takes a snapshot of the pending
// list (emptying it), fetches and imports each entry in order, then shows
// the count. A failure ends it without count; the busy notice is cleared.
// Addresses are checked against catalogServer as in the pass.
TCatalogPassOutcome downloadPendingCatalogUpdates(const QString& busyPrefix, const QString& catalogServer,
                                                  const TCatalogPassHooks& hooks, const TCatalogPassTarget& target);

// ---- The HTTP fetch, the first-run question ---------------------------------------------------

// The largest body a catalog fetch accepts.
inline constexpr qint64 kMaxCatalogDownloadBytes = kMaxCatalogExchangeBytes;

// "Failed to retrieve content. Status code: " + the code.
QString retrieveContentStatusMessage(int statusCode);
// A response body as text: the charset the Content-Type header declares,
// UTF-8 when it declares none or one that is unknown.
QString decodeResponseBody(const QByteArray& body, const QByteArray& contentType);

// The first-run answer: asked = true; Yes downloads automatically and does
// not notify, No the other way round. The window then saves the options.
void applyLeatherImageDownloadChoice(TKV_Options& options, bool yes);
// Whether the update check timer is to run for the catalog.
bool catalogUpdateCheckWanted(const TKV_Options& options);
