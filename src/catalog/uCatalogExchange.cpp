// Exchange files, catalog lines, pending updates and the background passes.
#include "catalog/uCatalogExchange.h"

#include "settings/uOptions.h"
#include "platform/NumberText.h"
#include "texts/uMultiLang.h"

#include <QFile>
#include <QStringDecoder>
#include <QUrl>

#include <stdexcept>

using namespace jsonio;

namespace {

// A failure that ends a background pass.
class ECatalogPassError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};


// Covers U+0000 to U+0020, so tabs and line controls count as blanks in splitCommaText. Wider
// spaces such as U+00A0 or U+3000 do not; they stay part of a field.
bool isBlankOrControl(QChar c) { return c.unicode() <= 32; }

} // namespace

// ---- The exchange file ---------------------------------------------------------------

std::string catalogExchangeText(const TKV_CatalogShop& shop) {
    // readCatalogExchange takes only the "shop" member from what is written here; "meta" tells
    // other readers what the file is and which program version wrote it.
    TJson root = TJson::object();
    TJson meta = TJson::object();
    meta["file_type"] = kCatalogExchangeFileType;
    meta["version"] = kAppVersion;
    root["meta"] = std::move(meta);
    root["shop"] = shop.ToJson();
    return write(root, WriteOptions::dataFile());
}

QString catalogExportFileName(const TKV_CatalogShop& shop) {
    QString name = QStringLiteral("korvel_catalog_") + QString::fromStdString(shop.FGUID.toString()) +
                   QLatin1Char('_') + shop.FName;
    // Each unfit character is replaced one for one, over the prefix and GUID text as well as the
    // shop's name. A shop named "A/B: 1" ends the file name with "_A_B_ 1".
    static const QString kUnfit = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name)
        if (c.unicode() < 32 || kUnfit.contains(c)) c = QLatin1Char('_');
    return name;
}

bool saveCatalogExchangeFile(const QString& fileName, const TKV_CatalogShop& shop, QString* errorText) {
    const std::string text = catalogExchangeText(shop);
    return writeCatalogFile(fileName, QByteArray(text.data(), static_cast<qsizetype>(text.size())), errorText);
}

// On failure text keeps the value the caller gave it. The reason goes to errorText, which may be
// null.
bool readCatalogExchangeFile(const QString& fileName, QString& text, QString* errorText) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText) *errorText = file.errorString();
        return false;
    }
    // Tested before readAll, so an oversized file is turned down without being loaded into memory.
    if (file.size() > kMaxCatalogExchangeBytes) {
        if (errorText) *errorText = QStringLiteral("the file is larger than %1 bytes").arg(kMaxCatalogExchangeBytes);
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    text = QString::fromUtf8(bytes);
    return true;
}

// Shop is set only on the last path; every earlier return leaves it null with the reason in
// ErrorText, so callers test Shop to tell success from failure.
TCatalogExchangeRead readCatalogExchange(const QString& text) {
    TCatalogExchangeRead result;
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not QString characters: a Japanese character of one QChar
    // takes three bytes here. Downloaded text, which did not come through readCatalogExchangeFile,
    // meets the same limit this way.
    if (bytes.size() > kMaxCatalogExchangeBytes) {
        result.ErrorText = QStringLiteral("the text is larger than %1 bytes").arg(kMaxCatalogExchangeBytes);
        return result;
    }
    std::string parseError;
    const std::optional<TJson> root =
        parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &parseError);
    if (!root) {
        result.ErrorText = QString::fromStdString(parseError);
        return result;
    }
    if (!root->is_object()) {
        result.ErrorText = QStringLiteral("not a JSON object");
        return result;
    }
    const TJson* shopRecord = findMember(*root, "shop");
    if (shopRecord == nullptr || !shopRecord->is_object()) {
        result.ErrorText = QStringLiteral("no \"shop\" object");
        return result;
    }
    // Filled apart from the result, so that a record failing halfway through loadJson is freed on
    // return and no partly read shop reaches the caller.
    auto shop = std::make_unique<TKV_CatalogShop>();
    try {
        shop->loadJson(*shopRecord);
    } catch (const EJsonReadError& e) {
        result.ErrorText = QString::fromUtf8(e.what());
        return result;
    }
    result.Shop = std::move(shop);
    return result;
}

bool isInstalledShopCurrent(const TKV_CatalogShop& installed, int incomingVersion) {
    // Installed version 3 is current against incoming 3 or 2, but not against 4. An installed
    // version of 0 is never current, whatever comes in, so callers that must protect a user's own
    // shop need a check of their own, as importShopCatalog has for downloads.
    return installed.FVersion > 0 && installed.FVersion >= incomingVersion;
}

TCatalogImportResult importShopCatalog(TKV_CatalogDict& catalog, const QString& text, const QString& catalogPath,
                                       const TGUID* downloadedFor) {
    TCatalogImportResult result;
    // Parsing and all refusals come before the first change to the catalog, so each early return
    // leaves it as it was. Status starts as NotExchangeText, which is why the first return sets
    // only the error text.
    TCatalogExchangeRead read = readCatalogExchange(text);
    if (!read.Shop) {
        result.ErrorText = read.ErrorText;
        return result;
    }
    // Copied now because read.Shop is moved into the catalog further down. It is filled for
    // refused and already installed shops too.
    result.ShopName = read.Shop->FName;
    TKV_CatalogShop* installed = catalog.findShopByGUID(read.Shop->FGUID);
    // Null means the user picked the text himself: both checks are skipped, and such an import may
    // replace an installed shop of version 0.
    if (downloadedFor) {
        if (read.Shop->FGUID != *downloadedFor) {
            result.Status = TCatalogImportStatus::Refused;
            result.ErrorText = QStringLiteral("the downloaded catalog is for shop ") +
                               QString::fromStdString(read.Shop->FGUID.toString()) +
                               QStringLiteral(", not for the shop its catalog line names");
            return result;
        }
        // Needed ahead of the version rule, since isInstalledShopCurrent is false for version 0
        // and the import would go on to delete the user's shop.
        if (installed && installed->FVersion == 0) {
            result.Status = TCatalogImportStatus::Refused;
            result.ErrorText = QStringLiteral("a shop made by the user is never replaced by a download: ") +
                               installed->FName;
            return result;
        }
    }
    if (installed) {
        if (isInstalledShopCurrent(*installed, read.Shop->FVersion)) {
            result.Status = TCatalogImportStatus::AlreadyInstalled;
            result.Message =
                QStringLiteral("The latest catalog for ") + read.Shop->FName + QStringLiteral(" is already installed.");
            return result;
        }
        // The new shop replaces the installed one in its file too: its save
        // merges against what this copy read of that file.
        read.Shop->FSavedState = installed->FSavedState;
        // installed must not be used after this call, so its saved state is taken over first. The
        // old shop leaves before the new one is added, which keeps the two from standing in the
        // catalog under one GUID.
        catalog.deleteShop(installed);  // dropped here
    }
    read.Shop->FIsModified = true;
    // The move empties read.Shop; from here the shop is reached through result.Shop, and anything
    // to be set on it through read.Shop has to come earlier.
    result.Shop = catalog.addShop(std::move(read.Shop));
    // Runs before the save, so that the shop is saved in the state it has once its pictures are in
    // the cache.
    catalog.extractImagesToCache(catalogPath);
    result.Save = saveCatalogShops(catalog, catalogPath);
    // Imported says the shop is in the catalog, whatever the save returned; how the writing went
    // has to be read from Save.
    result.Status = TCatalogImportStatus::Imported;
    return result;
}

// ---- The versions text -----------------------------------------------------------------

QStringList splitCommaText(const QString& line) {
    // Splits in one pass. For example, catalog,"a ""b""",3, gives the four fields catalog, a "b",
    // 3 and an empty one. Two commas in a row give an empty field between them, and a blank or
    // empty line gives no fields at all.
    QStringList fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && isBlankOrControl(line[i])) ++i;
    while (i < n) {
        QString field;
        if (line[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line[i] == QLatin1Char('"')) {
                    // A doubled quote is taken before a single one is read as the end of the
                    // field. A field whose closing quote is missing runs to the end of the line,
                    // blanks and commas included.
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
        } else {
            // The field may be empty here only when a comma stands at i; that comma is consumed
            // below, so the outer loop always moves on.
            const qsizetype start = i;
            while (i < n && !isBlankOrControl(line[i]) && line[i] != QLatin1Char(',')) ++i;
            field = line.mid(start, i - start);
        }
        fields << field;
        while (i < n && isBlankOrControl(line[i])) ++i;
        // At most one comma is consumed per field. Where only blanks follow a field, the next one
        // starts without a comma: "a b" gives two fields.
        if (i < n && line[i] == QLatin1Char(',')) {
            if (i + 1 == n) fields << QString();  // a trailing comma ends with an empty field
            do {
                ++i;
            } while (i < n && isBlankOrControl(line[i]));
        }
    }
    return fields;
}

std::vector<TCatalogLine> catalogLinesOf(const QString& versionsText) {
    std::vector<TCatalogLine> lines;
    QString text = versionsText;
    // The pair is replaced first so that it counts as one line break; the next line then turns
    // lone carriage returns into breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QStringList fields = splitCommaText(raw);
        // The size test also guards the reads of fields 1 to 3 below. The first field is compared
        // with its case, and fields after the fourth are ignored.
        if (fields.size() < 4 || fields[0] != QLatin1String("catalog")) continue;
        TCatalogLine line;
        line.IdText = fields[1];
        // A line with a bad GUID is kept with no Guid rather than dropped, so that
        // checkUpdateProcessCatalog can end the pass and name the text.
        line.Guid = textToGUID(fields[1].toStdString());
        const std::optional<int64_t> version = numtext::parseInt(fields[2].toStdString());
        // A number outside the int range, such as 3000000000, becomes 0 instead of wrapping.
        // Version 0 never updates an installed shop, but a shop that is not installed is still
        // fetched.
        line.Version = version && *version >= INT32_MIN && *version <= INT32_MAX ? static_cast<int>(*version) : 0;
        line.Url = fields[3];
        lines.push_back(std::move(line));
    }
    return lines;
}

bool isFetchableUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    // Relative addresses parse as valid but have no host, so the host test is what turns them
    // away.
    if (!parsed.isValid() || parsed.host().isEmpty()) return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isCatalogDownloadAllowed(const QString& url, const QString& catalogServer) {
    if (!isFetchableUrl(url)) return false;
    const QUrl address(url, QUrl::StrictMode);
    // The server's address is read tolerantly and trimmed, while the address from a catalog line
    // has to pass strict parsing. An empty server has no host, so nothing may be downloaded then.
    const QUrl server(catalogServer.trimmed(), QUrl::TolerantMode);
    if (!server.isValid() || server.host().isEmpty()) return false;
    // The whole host name has to match apart from case; a subdomain of the server is another host.
    if (address.host().compare(server.host(), Qt::CaseInsensitive) != 0) return false;
    // A server reached over https hands out no catalog over plain http.
    const bool serverSecure = server.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return !serverSecure || address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

TCatalogDecision decideCatalogUpdate(const TKV_CatalogDict& catalog, const TCatalogLine& line,
                                     const TCatalogStatusWords& words) {
    TCatalogDecision decision;
    // A line without a GUID counts as not installed and so as needing an update; the pass rejects
    // such lines before asking.
    const TKV_CatalogShop* installed = line.Guid ? catalog.findShopByGUID(*line.Guid) : nullptr;
    // Installed version 2 against line version 3 needs an update; 3 against 3 does not, nor does 0
    // against any version.
    decision.NeedsUpdate =
        installed == nullptr || (installed->FVersion > 0 && installed->FVersion < line.Version);
    if (installed) {
        decision.DisplayName = installed->FName;
        decision.StatusText = formatText(words.Updating, {installed->FName});
    } else {
        decision.DisplayName = line.IdText;
        decision.StatusText = formatText(words.Importing, {line.IdText});
    }
    return decision;
}

// ---- Pending updates and the notice ------------------------------------------------------

void TPendingCatalogUpdates::setValue(const QString& name, const QString& url, const TGUID& shop) {
    for (Entry& entry : FEntries)
        if (entry.Name == name) {
            // Changed in place, so the entry keeps its position in the notice and in the download
            // order.
            entry.Url = url;
            entry.Shop = shop;
            return;
        }
    FEntries.push_back({name, url, shop});
}

QString catalogUpdateNoticeText(const TPendingCatalogUpdates& pending, const TMultiLang& texts, const QString& langId) {
    if (pending.isEmpty()) return {};
    QString available = texts.getTranslation(langId, QStringLiteral("catalogUpdateAvailable"));
    if (available.isEmpty()) available = QStringLiteral("新しい/更新されたカタログがあります:");
    QString ask = texts.getTranslation(langId, QStringLiteral("catalogUpdateAskDownload"));
    if (ask.isEmpty()) ask = QStringLiteral("今すぐダウンロードしますか?");
    QString message = available + QLatin1Char('\n');
    for (const auto& entry : pending.entries()) message += QStringLiteral("  ・ ") + entry.Name + QLatin1Char('\n');
    message += QLatin1Char('\n') + ask;
    return message;
}

// ---- The background passes ------------------------------------------------------------------

TCatalogPassSettings catalogPassSettings(const TKV_Options& options, const TMultiLang& texts, const QString& langId) {
    // CatalogServer stays empty here. The caller has to fill it before a pass, or
    // checkCatalogAddress refuses every address.
    TCatalogPassSettings settings;
    settings.AutoDownload = options.FAutomaticallyDownloadLeatherSimImages;
    settings.NotifyNew = options.FNotifyNewOrUpdatedSimImages;
    settings.BusyPrefix = texts.getTranslation(langId, QStringLiteral("SimImageDownloading"));
    return settings;
}

namespace {

void checkCatalogAddress(const QString& url, const QString& catalogServer) {
    if (!isCatalogDownloadAllowed(url, catalogServer))
        throw ECatalogPassError("not an address of the catalog server: " + url.toStdString());
}

// Fetches on the worker and imports on the main thread; raises when either fails.
void fetchAndImport(const QString& url, const TGUID& shop, const QString& catalogServer,
                    const TCatalogPassHooks& hooks, const TCatalogPassTarget& target) {
    // Comes before the fetch, so a refused address is never contacted. Entries of the pending list
    // depend on this check, as downloadPendingCatalogUpdates makes none itself.
    checkCatalogAddress(url, catalogServer);
    const QString content = hooks.Fetch(url);
    bool imported = false;
    // Capturing locals by reference works only because this hook waits until the function has run.
    // The exception is raised afterwards on the worker, where the pass catches it.
    hooks.RunOnMainAndWait([&] { imported = target.ImportCatalogText(content, shop); });
    if (!imported) throw ECatalogPassError("not a catalog of the shop named: " + url.toStdString());
}

} // namespace

TCatalogPassOutcome checkUpdateProcessCatalog(const TCatalogPassSettings& settings, const QString& versionsText,
                                              const TCatalogPassHooks& hooks, const TCatalogPassTarget& target) {
    TCatalogPassOutcome outcome;
    const bool autoDownload = settings.AutoDownload;
    // Automatic download wins when both options are on, so one pass either imports or fills the
    // pending list, never both.
    const bool notify = !autoDownload && settings.NotifyNew;
    if (!autoDownload && !notify) return outcome;
    outcome.Ran = true;
    const QString ss = settings.BusyPrefix;
    try {
        if (notify) hooks.RunOnMainAndWait([&] { target.Pending->clear(); });
        for (const TCatalogLine& line : catalogLinesOf(versionsText)) {
            // Ends the whole pass, not just this line; shops imported from earlier lines stay.
            if (!line.Guid) throw ECatalogPassError("not GUID text: " + line.IdText.toStdString());
            TCatalogDecision decision;
            // The catalog is read on the main thread, and anew for each line, so a decision
            // already sees the shops that earlier lines of this pass imported.
            hooks.RunOnMainAndWait([&] {
                decision = decideCatalogUpdate(*target.Catalog, line, target.Words);
                if (autoDownload) {
                    target.SetStatusText(decision.StatusText);
                    target.SetBusyMessage(ss + decision.StatusText);
                    target.Repaint();
                }
            });
            if (!decision.NeedsUpdate) continue;
            // Also done when only notifying, so that an address which could not be downloaded
            // later does not get into the pending list.
            checkCatalogAddress(line.Url, settings.CatalogServer);
            if (autoDownload) {
                fetchAndImport(line.Url, *line.Guid, settings.CatalogServer, hooks, target);
                ++outcome.ImportedCount;
            } else {
                hooks.RunOnMainAndWait(
                    [&] { target.Pending->setValue(decision.DisplayName, line.Url, *line.Guid); });
            }
        }
    } catch (const std::exception& e) {
        outcome.Failed = true;
        outcome.ErrorText = QString::fromUtf8(e.what());
    }
    // target is captured by value because this runs later, possibly after the pass has returned.
    // It is queued ahead of the failure return, so the busy message is cleared either way.
    hooks.QueueOnMain([target] {
        target.SetBusyMessage(QString());
        target.Repaint();
    });
    if (outcome.Failed) return outcome;
    if (autoDownload && outcome.ImportedCount > 0) {
        const int count = outcome.ImportedCount;
        hooks.QueueOnMain([target, count] { target.SetStatusText(formatText(target.Words.ImportedCount, {count})); });
    }
    if (notify) hooks.QueueOnMain([target] { target.ShowNotice(); });
    return outcome;
}

TCatalogPassOutcome downloadPendingCatalogUpdates(const QString& busyPrefix, const QString& catalogServer,
                                                  const TCatalogPassHooks& hooks, const TCatalogPassTarget& target) {
    TCatalogPassOutcome outcome;
    outcome.Ran = true;
    std::vector<TPendingCatalogUpdates::Entry> snapshot;
    try {
        // Copying and clearing happen in one main-thread call, so no entry can be added between
        // them and lost. If the second of three entries fails, the first stays imported, the third
        // is not tried, and the list no longer holds any of them.
        hooks.RunOnMainAndWait([&] {
            snapshot = target.Pending->entries();
            target.Pending->clear();
        });
        for (const auto& [nm, url, shop] : snapshot) {
            const QString status = formatText(target.Words.Updating, {nm});
            // Queued without waiting, so the worker starts fetching at once; the texts are
            // captured by value because they may be gone when this runs.
            hooks.QueueOnMain([target, status, busyPrefix] {
                target.SetStatusText(status);
                target.SetBusyMessage(busyPrefix + status);
                target.Repaint();
            });
            fetchAndImport(url, shop, catalogServer, hooks, target);
            ++outcome.ImportedCount;
        }
    } catch (const std::exception& e) {
        outcome.Failed = true;
        outcome.ErrorText = QString::fromUtf8(e.what());
    }
    // Shown only when no entry failed, and then it equals ImportedCount.
    const int count = static_cast<int>(snapshot.size());
    const bool failed = outcome.Failed;
    hooks.QueueOnMain([target, count, failed] {
        target.SetBusyMessage(QString());
        if (!failed) target.SetStatusText(formatText(target.Words.ImportedCount, {count}));
        target.Repaint();
    });
    return outcome;
}

// ---- The HTTP fetch, the first-run question --------------------------------------------------

QString retrieveContentStatusMessage(int statusCode) {
    return QStringLiteral("Failed to retrieve content. Status code: ") + QString::number(statusCode);
}

QString decodeResponseBody(const QByteArray& body, const QByteArray& contentType) {
    QByteArray charset;
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.toLower().startsWith("charset=")) {
            // The 8 is the length of "charset=". From text/plain; charset="utf-8" this takes
            // "utf-8" with its quotes, which are then stripped. Only the prefix test ignores case;
            // the name is passed on as written.
            charset = item.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // An unknown charset name gives an invalid decoder and falls through to UTF-8 below, as
        // does an empty one.
        if (decoder.isValid()) return decoder.decode(body);
    }
    QByteArray bytes = body;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

void applyLeatherImageDownloadChoice(TKV_Options& options, bool yes) {
    // Exactly one of the two options below ends up on, so catalogUpdateCheckWanted is true after
    // either answer.
    options.FLeatherSimImageChoiseMade = true;
    options.FAutomaticallyDownloadLeatherSimImages = yes;
    options.FNotifyNewOrUpdatedSimImages = !yes;
}

bool catalogUpdateCheckWanted(const TKV_Options& options) {
    // The same condition under which checkUpdateProcessCatalog does any work; keep the two in
    // step.
    return options.FAutomaticallyDownloadLeatherSimImages || options.FNotifyNewOrUpdatedSimImages;
}
