// The update check and the catalog downloads on worker threads: the timer,
// the HTTP fetch over Qt Network, the hand-over of results to the main
// thread, the version notice, the catalog notice and the first-run question.
// Nothing the workers do blocks the main thread: what they need of the window
// is copied before they start, their main-thread work is queued, and a
// worker that waits for the main thread waits on a future the window drops
// when it goes, so shut-down never deadlocks.
#include "mainwindow/fKV_CAD_Main.h"

#include "catalog/uCatalogExchange.h"
#include "mainwindow/uUpdateCheck.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

// ---- Background work ------------------------------------------------------------------------

// The worker threads of the window and their way back to it. Main-thread work
// is posted to FContext, a plain object the window deletes in stopBackgroundWork:
// Qt then drops every event still posted to it, so no queued work runs later.
class TBackgroundWork {
public:
    struct Shared {
        std::atomic<bool> Cancelled{false};
        std::mutex Mutex;        // guards Context against the window deleting it
        QObject* Context = nullptr;
    };

    TBackgroundWork() : FShared(std::make_shared<Shared>()) { FShared->Context = new QObject; }
    ~TBackgroundWork() { stop(); }

    const std::shared_ptr<Shared>& shared() const { return FShared; }
    bool running() const { return !FThreads.empty(); }

    // The hooks a pass or check uses on its worker.
    TCatalogPassHooks hooks(std::function<QString(const QString&)> fetch) const {
        TCatalogPassHooks h;
        const std::shared_ptr<Shared> s = FShared;
        h.QueueOnMain = [s](std::function<void()> fn) { post(s, std::move(fn)); };
        h.RunOnMainAndWait = [s](const std::function<void()>& fn) {
            auto promise = std::make_shared<std::promise<void>>();
            std::future<void> done = promise->get_future();
            post(s, [promise, &fn] {
                try {
                    fn();
                    promise->set_value();
                } catch (...) {
                    promise->set_exception(std::current_exception());
                }
            });
            // Only the posted work holds the promise now: when the window drops
            // it, the promise is broken and get() raises instead of waiting.
            promise.reset();
            done.get();
        };
        h.Fetch = std::move(fetch);
        return h;
    }

    // Runs body on a new thread; finished runs on the main thread afterwards
    // (not when the work was stopped).
    void start(std::function<void()> body, std::function<void()> finished) {
        QThread* thread = QThread::create([body = std::move(body)] {
            try {
                body();
            } catch (...) {
                // A worker's failure ends only its own work.
            }
        });
        FThreads.push_back(thread);
        QObject::connect(thread, &QThread::finished, FShared->Context, [this, thread, finished] {
            thread->wait();
            std::erase(FThreads, thread);
            delete thread;
            if (finished) finished();
        });
        thread->start();
    }

    // Drops the queued work, aborts the downloads and waits for the threads.
    void stop() {
        QObject* context = nullptr;
        {
            std::lock_guard<std::mutex> lock(FShared->Mutex);
            FShared->Cancelled = true;
            context = std::exchange(FShared->Context, nullptr);
        }
        delete context;
        for (QThread* thread : std::exchange(FThreads, {})) {
            // Workers poll the cancel flag every few tens of milliseconds.
            if (thread->wait(QDeadlineTimer(30'000)))
                delete thread;
            // else: a worker stuck beyond reason is left alone rather than freed while it runs.
        }
    }

private:
    static void post(const std::shared_ptr<Shared>& s, std::function<void()> fn) {
        std::lock_guard<std::mutex> lock(s->Mutex);
        if (s->Cancelled || !s->Context) return;  // fn (and any promise in it) goes here
        QMetaObject::invokeMethod(
            s->Context,
            [s, fn = std::move(fn)] {
                if (s->Cancelled) return;
                try {
                    fn();
                } catch (...) {
                    // Nothing may leave an event handler; the work's own caller reports.
                }
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<Shared> FShared;
    std::vector<QThread*> FThreads;
};

void TfrmKorv::startBackgroundTask(std::function<void(const TCatalogPassHooks&)> aBody,
                                   std::function<void()> aFinished) {
    if (!FBackgroundWork) FBackgroundWork = std::make_shared<TBackgroundWork>();
    const std::shared_ptr<TBackgroundWork::Shared> shared = FBackgroundWork->shared();
    std::function<QString(const QString&)> fetch = services.FServiceHooks.Fetch;
    if (!fetch) {
        // The versions text is small; catalogs carry pictures.
        const QString versionsUrl = versionsTextUrl(services.FWebAddresses.UpdateServer);
        const TFetchLimits versionsLimits = services.FVersionsFetchLimits;
        TFetchLimits catalogLimits = services.FCatalogFetchLimits;
        // A catalog stays on the server that listed it, redirected or not.
        catalogLimits.RedirectHost = QUrl(versionsUrl).host();
        fetch = [shared, versionsUrl, versionsLimits, catalogLimits](const QString& url) {
            return retrieveContent(url, url == versionsUrl ? versionsLimits : catalogLimits, &shared->Cancelled);
        };
    }
    const TCatalogPassHooks hooks = FBackgroundWork->hooks(std::move(fetch));
    FBackgroundWork->start([hooks, body = std::move(aBody)] { body(hooks); }, std::move(aFinished));
}

// Whether an update check or a download is still running.
bool TfrmKorv::isBackgroundWorkRunning() const { return FBackgroundWork && FBackgroundWork->running(); }

// Ends the background work: its queued work is dropped, its downloads
// aborted, and the threads are waited for. Called first by FormDestroy.
void TfrmKorv::stopBackgroundWork() {
    if (FBackgroundWork) FBackgroundWork->stop();
    FBackgroundWork.reset();
    FUpdateCheckRunning = false;
}

// ---- The HTTP fetch ----------------------------------------------------------------------------

// An HTTP(S) GET within the limits, on the calling (worker) thread; raises on a refused address, a transport
// error, a status other than 200, a body over the limit, a time-out or when *aCancelled becomes true.
QString TfrmKorv::retrieveContent(const QString& aURL, const TFetchLimits& aLimits,
                                  const std::atomic<bool>* aCancelled) {
    if (!isWebAddress(aURL)) throw std::runtime_error("not an http or https address: " + aURL.toStdString());
    QNetworkAccessManager manager;
    // Every redirect is checked here: only to http(s), never from https down to http.
    manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkRequest request(QUrl(aURL.trimmed(), QUrl::TolerantMode));
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(aLimits.InactivityTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Korvel/") + QString::fromLatin1(kAppVersion));
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QByteArray body;
    QString failure;
    auto fail = [&](const QString& why) {
        if (failure.isEmpty()) failure = why;
        if (reply->isRunning()) reply->abort();
    };
    const QString tooLarge = QStringLiteral("the answer is larger than %1 bytes").arg(aLimits.MaxBytes);
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::redirected, reply.get(), [&](const QUrl& to) {
        const bool downgrade = reply->url().scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http");
        const bool elsewhere =
            !aLimits.RedirectHost.isEmpty() && to.host().compare(aLimits.RedirectHost, Qt::CaseInsensitive) != 0;
        if (downgrade || elsewhere || !isWebAddress(to.toString(QUrl::FullyEncoded)))
            fail(QStringLiteral("refused redirection to ") + to.toString());
        else
            Q_EMIT reply->redirectAllowed();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > aLimits.MaxBytes) fail(tooLarge);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        body += reply->read(aLimits.MaxBytes + 1 - body.size());
        if (body.size() > aLimits.MaxBytes) fail(tooLarge);
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (aCancelled && aCancelled->load()) fail(QStringLiteral("cancelled"));
        else if (clock.elapsed() > aLimits.TotalTimeoutMs) fail(QStringLiteral("timed out"));
    });
    watch.start();
    if (!reply->isFinished()) loop.exec();
    watch.stop();

    if (failure.isEmpty() && body.size() <= aLimits.MaxBytes) {
        body += reply->read(aLimits.MaxBytes + 1 - body.size());
        if (body.size() > aLimits.MaxBytes) failure = tooLarge;
    }
    if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) throw std::runtime_error(reply->errorString().toStdString());
    if (status != 200) throw std::runtime_error(retrieveContentStatusMessage(status).toStdString());
    return decodeResponseBody(body, reply->rawHeader("Content-Type"));
}

// ---- The update check -----------------------------------------------------------------------

void TfrmKorv::timerCheckUpdateTimer() {
    // Off at once: a slow check never overlaps the next tick.
    ui.timerCheckUpdate->stop();
    if (!catalogUpdateCheckWanted(*interfaceSettings.FOptions) || FUpdateCheckRunning || FDestroyed) return;
    debugLog(QStringLiteral("update check"));
    const TUpdateCheckSettings settings =
        updateCheckSettings(versionsTextUrl(services.FWebAddresses.UpdateServer), *interfaceSettings.FOptions,
                            *interfaceSettings.FMultiLang, interfaceSettings.FLangID);
    TUpdateCheckTarget target;
    target.ShowNewVersion = [this](const QString& version, const QString& notice) {
        showNewVersionDialog(version, notice);
    };
    target.Rearm = [this] { rearmUpdateTimer(); };
    target.Catalog = catalogPassTarget();
    FUpdateCheckRunning = true;
    startBackgroundTask([settings, target](const TCatalogPassHooks& hooks) { runUpdateCheck(settings, hooks, target); },
                        [this] { FUpdateCheckRunning = false; });
}

void TfrmKorv::showNewVersionDialog(const QString& aVersion, const QString& aNotice) {
    Q_UNUSED(aVersion);
    // A notice still open is not stacked with another one.
    if (FNewVersionNoticeOpen) return;
    FNewVersionNoticeOpen = true;
    const bool yes = services.FServiceHooks.AskNewVersion(aNotice);
    FNewVersionNoticeOpen = false;
    if (yes) actVisitWebsiteExecute();
}

void TfrmKorv::rearmUpdateTimer() {
    ui.timerCheckUpdate->setInterval(kUpdateCheckIntervalMs);
    ui.timerCheckUpdate->start();
}

void TfrmKorv::askLeatherImageDownload() {
    if (!interfaceSettings.FOptions->FLeatherSimImageChoiseMade) {
        const bool yes =
            services.FServiceHooks.AskLeatherImageDownload(interfaceSettings.text(QStringLiteral("askAutoDownload")));
        applyLeatherImageDownloadChoice(*interfaceSettings.FOptions, yes);
        saveOptions();
    }
    if (catalogUpdateCheckWanted(*interfaceSettings.FOptions)) ui.timerCheckUpdate->start();
}

// ---- The catalog's side -----------------------------------------------------------------------

TCatalogPassTarget TfrmKorv::catalogPassTarget() {
    TCatalogPassTarget t;
    t.Catalog = catalogs.FCatalogDict.get();
    t.Pending = &servicesRun.FPendingCatalogUpdates;
    t.SetStatusText = [this](const QString& text) { ui.lblStatus->setText(text); };
    // Copied here, on the main thread, before the pass runs.
    t.Words.Updating =
        interfaceSettings.FMultiLang->getFormatText(interfaceSettings.FLangID, QStringLiteral("statusCatalogUpdating"));
    t.Words.Importing = interfaceSettings.FMultiLang->getFormatText(interfaceSettings.FLangID,
                                                                    QStringLiteral("statusCatalogImporting"));
    t.Words.ImportedCount = interfaceSettings.FMultiLang->getFormatText(interfaceSettings.FLangID,
                                                                        QStringLiteral("statusCatalogImportedCount"));
    t.SetBusyMessage = [this](const QString& text) { servicesRun.FBusyMessage = text; };
    t.Repaint = [this] { repaintCanvas(); };
    t.ImportCatalogText = [this](const QString& text, const TGUID& shop) { return importShopCatalogText(text, shop); };
    t.ShowNotice = [this] { showCatalogUpdateNotice(); };
    return t;
}

// importShopCatalog of a download for the shop its line named, with its
// message; false when the text was no catalog of that shop.
bool TfrmKorv::importShopCatalogText(const QString& aText, const TGUID& aShop) {
    // The leather panel's import: it also rebuilds the shop list it shows.
    return importShopCatalog(aText, &aShop);
}

// The catalog notice after a check; Yes starts the download of the pending catalogs.
void TfrmKorv::showCatalogUpdateNotice() {
    if (servicesRun.FPendingCatalogUpdates.isEmpty()) return;
    if (services.FServiceHooks.AskCatalogDownload(catalogUpdateNoticeText(
            servicesRun.FPendingCatalogUpdates, *interfaceSettings.FMultiLang, interfaceSettings.FLangID)))
        downloadPendingCatalogUpdates();
    else
        servicesRun.FPendingCatalogUpdates.clear();
}

void TfrmKorv::downloadPendingCatalogUpdates() {
    if (servicesRun.FPendingCatalogUpdates.isEmpty() || FDestroyed) return;
    const QString busyPrefix = interfaceSettings.text(QStringLiteral("SimImageDownloading"));
    const QString catalogServer = versionsTextUrl(services.FWebAddresses.UpdateServer);
    const TCatalogPassTarget target = catalogPassTarget();
    startBackgroundTask(
        [busyPrefix, catalogServer, target](const TCatalogPassHooks& hooks) {
            ::downloadPendingCatalogUpdates(busyPrefix, catalogServer, hooks, target);
        },
        {});
}

void TfrmKorv::loadServicesAtStart() {
    services.FWebAddresses =
        readWebAddresses(readOptionsFile(optionsFilePath(dataFolders.FAppDataPath)).value_or(std::string()));
    // The catalog itself was loaded with the leather panel.
    servicesRun.FPendingCatalogUpdates.clear();
}
