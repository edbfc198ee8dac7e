// The update check: version numbers, the versions text, the task body with
// hooks run directly, and the window's check against a local server that
// stands in for the maker's: the notice, the catalog list and its download,
// failures, size and time limits, and shut-down during a check.
#include "mainwindow/fKV_CAD_Main.h"
#include "mainwindow/fOptions.h"
#include "mainwindow/uUpdateCheck.h"

#include "LocalHttpServer.h"
#include "ServiceHooksFixture.h"
#include "catalog/CatalogTestSupport.h"
#include "common/TestSupport.h"
#include "texts/uMultiLang.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// Spins the event loop until the condition holds (at most 20 s, so a broken
// build fails instead of hanging).
bool waitFor(const std::function<bool()>& condition) {
    // The condition is tested before any event is handled, so one that already holds returns at
    // once. Work queued for this thread gets its turn only through the processEvents call below.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 20'000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The GUID is replaced after the shop is built, so that the downloaded text and the line that
// lists it name the same shop and the tests can look it up.
QString exchangeText(const TGUID& guid, int version, const char* name) {
    auto shop = catalogtest::shop(name, 2, version);
    shop->FGUID = guid;
    return QString::fromStdString(catalogExchangeText(*shop));
}

// One entry of the versions text, with its own line end, so that entries can be joined by plain
// concatenation.
QByteArray catalogLine(const TGUID& guid, int version, const QString& url) {
    return QStringLiteral("catalog,%1,%2,%3\n").arg(catalogtest::guidText(guid)).arg(version).arg(url).toUtf8();
}

} // namespace

// ---- Version numbers ---------------------------------------------------------------------------

TEST(UpdateVersion, ParseAndSplit) {
    struct Case {
        const char* Text;
        int Build;
    };
    // The build number is major * 10000 + minor * 100 + patch, so 3.7.9 is 30709 and 3.7.10 is
    // 30710, which sorts after it as a number though not as text. Anything but three numeric parts
    // gives -1.
    for (const Case& c : {Case{"3.7.9", 30709}, Case{"4.0.0", 40000}, Case{"3.7.10", 30710}, Case{"0.0.1", 1},
                          Case{"3.7", -1}, Case{"3.7.9.1", -1}, Case{"3.x.9", -1}, Case{"", -1}}) {
        int major = -5, minor = -5, patch = -5;
        EXPECT_EQ(parseVersion(QString::fromLatin1(c.Text), major, minor, patch), c.Build) << c.Text;
    }
    int major = 0, minor = 0, patch = 0;
    parseVersion(QStringLiteral("3.7.9"), major, minor, patch);
    EXPECT_EQ((std::array{major, minor, patch}), (std::array{3, 7, 9}));
    // The way back: 30710 holds 3 ten-thousands, the remaining 710 holds 7 hundreds, and 10 is
    // left as the patch.
    splitVersionNumber(30710, major, minor, patch);
    EXPECT_EQ((std::array{major, minor, patch}), (std::array{3, 7, 10}));
    splitVersionNumber(40000, major, minor, patch);
    EXPECT_EQ((std::array{major, minor, patch}), (std::array{4, 0, 0}));
    // Parts above 99 spill into the next one, as the numbering implies.
    splitVersionNumber(31234, major, minor, patch);
    EXPECT_EQ((std::array{major, minor, patch}), (std::array{3, 12, 34}));
}

TEST(UpdateVersion, TheNoticeComesOnlyForANewerBuild) {
    struct Case {
        const char* Text;
        const char* Expected;
    };
    // An empty expectation means no notice. The running 3.7.9 counts as 30709, and only a greater
    // number gives a text: 30800 splits into 3, 8 and 0.
    for (const Case& c : {
             Case{"latest=30709\n", ""},                           // the running version
             Case{"latest=30710\n", "3.7.10"},
             Case{"latest=40000\n", "4.0.0"},
             Case{"latest=30708\n", ""},                           // older
             Case{"# versions\nfoo=1\nlatest=30800\n", "3.8.0"},  // after other lines
             Case{"latest=30800 latest=99999\n", "3.8.0"},         // the first match counts
             Case{"no version here\n", ""},
             Case{"latest=\n", ""},
             Case{"latest=\xd9\xa3\xd9\xa0\xd9\xa7\xd9\xa1\xd9\xa0\n", ""},  // digits of another script are no number
         }) {
        // The input is decoded as UTF-8 because one case spells its digits in another script; read
        // as Latin-1 it would not contain digits at all and would test nothing.
        EXPECT_EQ(newerVersionText(QString::fromUtf8(c.Text), QStringLiteral("3.7.9")), QString::fromLatin1(c.Expected))
            << c.Text;
    }
    EXPECT_EQ(newerVersionText(QStringLiteral("latest=40000"), QStringLiteral("3.7")), QString())
        << "a running version that cannot be read shows nothing";
    // Fourteen digits do not fit a 32-bit int. This is an error and not "nothing newer", and the
    // difference matters to the task: an error ends the check, a missing number does not.
    EXPECT_THROW(newerVersionText(QStringLiteral("latest=99999999999999"), QStringLiteral("3.7.9")), EUpdateCheckError);
    // The base address ends in a slash, and the result must not double it.
    EXPECT_EQ(versionsTextUrl(QStringLiteral("https://korvel.example/")),
              QStringLiteral("https://korvel.example/korvel/versions"));

    TMultiLang texts;
    EXPECT_EQ(newVersionNoticeText(texts.getTranslation("en", "NEW_VERSION_IS_AVAILABLE1"), QStringLiteral("3.7.10"),
                                   texts.getTranslation("en", "NEW_VERSION_IS_AVAILABLE2")),
              QStringLiteral("A newer version of Korvel v3.7.10 is available. Do you want to open the download page?"));
}

// ---- The task body with direct hooks -------------------------------------------------------------

namespace {

// Runs the task body on the test's own thread without a window or a network. Work meant for the
// main thread collects in Queued until runQueued, so a test can look at the state in between. The
// hooks and the target capture this rig, so it must stay in place and outlive them.
struct CheckRig {
    QString Served;
    bool FetchFails = false;
    std::vector<std::function<void()>> Queued;  // main-thread work, in order
    QStringList Shown;
    int Rearmed = 0;
    TKV_CatalogDict Catalog;
    TPendingCatalogUpdates Pending;
    int CatalogNotices = 0;

    TCatalogPassHooks hooks() {
        TCatalogPassHooks h;
        // Runs the function on the spot: the test's thread plays both worker and main thread, so
        // putting it in the queue would leave the caller going on before it was done.
        h.RunOnMainAndWait = [](const std::function<void()>& f) { f(); };
        h.QueueOnMain = [this](std::function<void()> f) { Queued.push_back(std::move(f)); };
        // Every address gets the same answer. A failure is reported by an exception, here with the
        // message for a 404, since the return value carries only text.
        h.Fetch = [this](const QString&) {
            if (FetchFails) throw std::runtime_error(retrieveContentStatusMessage(404).toStdString());
            return Served;
        };
        return h;
    }
    TUpdateCheckTarget target() {
        TUpdateCheckTarget t;
        t.ShowNewVersion = [this](const QString& v, const QString&) { Shown << v; };
        t.Rearm = [this] { ++Rearmed; };
        // These point at the rig's own members, so a test can read afterwards what the task put
        // there.
        t.Catalog.Catalog = &Catalog;
        t.Catalog.Pending = &Pending;
        t.Catalog.SetStatusText = [](const QString&) {};
        t.Catalog.SetBusyMessage = [](const QString&) {};
        t.Catalog.Repaint = [] {};
        // Reports success without adding anything to Catalog; tests with this rig look at the
        // pending list and the notices, not at imported shops.
        t.Catalog.ImportCatalogText = [](const QString&, const TGUID&) { return true; };
        t.Catalog.ShowNotice = [this] { ++CatalogNotices; };
        return t;
    }
    TUpdateCheckSettings settings(bool notify) {
        TUpdateCheckSettings s;
        s.VersionsUrl = QStringLiteral("https://korvel.example/korvel/versions");
        s.RunningVersion = QStringLiteral("3.7.9");
        s.Catalog.NotifyNew = notify;
        return s;
    }
    void runQueued() {
        // The queue is emptied before its functions run. One that queues more work then adds to a
        // fresh list, which waits for the next call, and does not disturb the list being walked.
        for (auto& f : std::exchange(Queued, {})) f();
    }
};

} // namespace

TEST(UpdateCheckTask, NoticeCatalogPassThenRearm) {
    CheckRig rig;
    const TGUID guid = newGUID();
    rig.Served = QStringLiteral("latest=30710\n") +
                 QString::fromUtf8(catalogLine(guid, 1, QStringLiteral("https://korvel.example/a.ctlg")));
    // Returns when the whole body has run, so the outcome can be checked before any queued work
    // has reached the rig.
    const TUpdateCheckOutcome out = runUpdateCheck(rig.settings(true), rig.hooks(), rig.target());
    EXPECT_FALSE(out.Failed);
    EXPECT_EQ(out.NewVersion, QStringLiteral("3.7.10"));
    EXPECT_TRUE(rig.Shown.isEmpty()) << "everything for the window is queued, nothing runs on the worker";
    rig.runQueued();
    EXPECT_EQ(rig.Shown, QStringList{QStringLiteral("3.7.10")});
    // The rig's catalog is empty, so the one listed shop counts as new. With NotifyNew on it is
    // kept as pending and announced.
    EXPECT_EQ(rig.Pending.count(), 1);
    EXPECT_EQ(rig.CatalogNotices, 1);
    EXPECT_EQ(rig.Rearmed, 1);
}

TEST(UpdateCheckTask, WithoutALatestLineTheCatalogsStillCountAndTheTimerIsRearmed) {
    CheckRig rig;
    rig.Served = QString::fromUtf8(catalogLine(newGUID(), 1, QStringLiteral("https://korvel.example/a.ctlg")));
    // A text without a version number is no failure: the catalog lines are still read and the
    // timer is set again.
    runUpdateCheck(rig.settings(true), rig.hooks(), rig.target());
    rig.runQueued();
    EXPECT_TRUE(rig.Shown.isEmpty());
    EXPECT_EQ(rig.Pending.count(), 1);
    EXPECT_EQ(rig.Rearmed, 1);
}

TEST(UpdateCheckTask, AFailedFetchOrAnUnreadableNumberQueuesNothing) {
    // In the first round the fetch throws and Served is never seen; in the second the text arrives
    // but its number is too large to read.
    for (const bool fetchFails : {true, false}) {
        CheckRig rig;
        rig.FetchFails = fetchFails;
        rig.Served = QStringLiteral("latest=123456789012345\n") +
                     QString::fromUtf8(catalogLine(newGUID(), 1, QStringLiteral("https://korvel.example/a.ctlg")));
        const TUpdateCheckOutcome out = runUpdateCheck(rig.settings(true), rig.hooks(), rig.target());
        EXPECT_TRUE(out.Failed);
        // Rearming is queued work like the rest, so an empty queue also means that no next check
        // is set.
        EXPECT_TRUE(rig.Queued.empty()) << "the timer stays off: " << out.ErrorText.toStdString();
        // The text does hold a valid catalog line, so zero shows that the bad number ended the
        // check before the catalogs were taken up.
        EXPECT_EQ(rig.Pending.count(), 0);
    }
}

// ---- The window's check against a local server ---------------------------------------------------

namespace {

// A window whose services are recorded and whose checks go to a local server.
struct CheckWindow {
    // The order of these members matters: they are destroyed in reverse, so the window goes first,
    // while the record and the server it uses still exist.
    TServiceRecord Record;
    TLocalHttpServer Server;
    std::unique_ptr<TfrmKorv> W;

    explicit CheckWindow(bool notify = true, bool realNetwork = true) {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function, which does
        // not compile in a constructor.
        EXPECT_TRUE(Server.listen());
        TServiceHooks hooks = recordingServiceHooks(Record);
        if (realNetwork) hooks.Fetch = nullptr;  // Qt Network against the local server
        // A quiet start asks nothing and leaves the check timer off, so a check happens only when
        // a test fires it, after the server address below is in place.
        W = std::make_unique<TfrmKorv>(QStringList{}, nullptr, TStartMode::Quiet, hooks);
        // Stopped so that no automatic save comes in while waitFor turns the event loop.
        W->ui.TimerAutoSave->stop();
        W->services.FWebAddresses.UpdateServer = Server.address();
        W->interfaceSettings.FOptions->FNotifyNewOrUpdatedSimImages = notify;
    }
    // With this, w->x reaches into the window, while w.x is a member of this helper.
    TfrmKorv* operator->() const { return W.get(); }
    // Fires the check as the timer would and waits until its work is done.
    bool runCheck() {
        // Calling the slot directly spares the wait for the timer's interval. If the call starts
        // no work, the wait below ends at once with true.
        W->timerCheckUpdateTimer();
        return waitFor([this] { return !W->isBackgroundWorkRunning(); });
    }
};

} // namespace

TEST(UpdateCheckWindow, ANewerVersionAndTheCatalogListFromTheServer) {
    TemporaryHome home;
    CheckWindow w;
    const TGUID first = newGUID(), second = newGUID();
    const QString firstUrl = w.Server.url("/catalogs/first.ctlg");
    const QString secondUrl = w.Server.url("/catalogs/second.ctlg");
    // The comment line and the unknown "other" line stand around the real entries to show that
    // they are passed over. Each listed version matches the one inside the file served for it.
    w.Server.Paths["/korvel/versions"] = {200,
                                          "# Korvel\nlatest=30710\n" + catalogLine(first, 2, firstUrl) +
                                              catalogLine(second, 1, secondUrl) + "other=line\n"};
    w.Server.Paths["/catalogs/first.ctlg"] = {200, exchangeText(first, 2, "First Shop").toUtf8(), "application/json"};
    w.Server.Paths["/catalogs/second.ctlg"] = {200, exchangeText(second, 1, "Second Shop").toUtf8(),
                                               "application/json"};
    w.Record.AnswerCatalog = false;  // the first notice: not now

    EXPECT_EQ(w->ui.timerCheckUpdate->interval(), 3000);
    ASSERT_TRUE(w.runCheck());
    // Only the versions text was asked for: a catalog is not downloaded before the user agrees.
    EXPECT_EQ(w.Server.Requests, QStringList{"/korvel/versions"});
    ASSERT_EQ(w.Record.NewVersionNotices.size(), 1) << "the notice comes once per check";
    EXPECT_EQ(w.Record.NewVersionNotices[0],
              QStringLiteral("A newer version of Korvel v3.7.10 is available. Do you want to open the download page?"));
    ASSERT_EQ(w.Record.CatalogNotices.size(), 1);
    EXPECT_TRUE(w.Record.CatalogNotices[0].contains(catalogtest::guidText(first)));
    EXPECT_TRUE(w.Record.CatalogNotices[0].contains(catalogtest::guidText(second)));
    EXPECT_TRUE(w->servicesRun.FPendingCatalogUpdates.isEmpty()) << "No empties the list";
    EXPECT_TRUE(w->ui.timerCheckUpdate->isActive());
    // After a check that succeeded the interval grows from 3 seconds to one day: 24 * 60 * 60 *
    // 1000 ms.
    EXPECT_EQ(w->ui.timerCheckUpdate->interval(), 86'400'000);
    EXPECT_TRUE(w.Record.OpenedUrls.isEmpty()) << "No to the notice opens nothing";

    // The next check: Yes to both. The download page opens; the catalogs are
    // fetched and imported on the main thread.
    w.Record.AnswerNewVersion = true;
    // The refused catalogs were not installed, so this check finds them new again and asks a
    // second time.
    w.Record.AnswerCatalog = true;
    ASSERT_TRUE(w.runCheck());
    ASSERT_EQ(w.Record.NewVersionNotices.size(), 2);
    ASSERT_EQ(w.Record.OpenedUrls.size(), 1);
    EXPECT_EQ(w.Record.OpenedUrls[0].toString(), w->services.FWebAddresses.Website_en);
    // Ends at once if the downloads finished with the check, and otherwise gives them time before
    // the requests are compared.
    ASSERT_TRUE(waitFor([&] { return !w->isBackgroundWorkRunning(); }));
    // The first request belongs to the check before. The catalogs are fetched after the versions
    // text, in the order it lists them.
    EXPECT_EQ(w.Server.Requests.mid(1),
              (QStringList{"/korvel/versions", "/catalogs/first.ctlg", "/catalogs/second.ctlg"}));
    // Fatal on a null result, because the next line reads through the same pointer.
    ASSERT_NE(w->catalogs.FCatalogDict->findShopByGUID(first), nullptr);
    EXPECT_EQ(w->catalogs.FCatalogDict->findShopByGUID(first)->FName, QStringLiteral("First Shop"));
    EXPECT_EQ(w->catalogs.FCatalogDict->findShopByGUID(second)->FVersion, 1);
    EXPECT_EQ(w->ui.lblStatus->text(), QStringLiteral("Imported shop catalog count: 2"));
    EXPECT_TRUE(w->servicesRun.FBusyMessage.isEmpty());
    // The import also writes the shop to the catalog folder, not just to the dictionary in memory.
    EXPECT_TRUE(QFileInfo::exists(catalogShopFolder(w->dataFolders.FCatalogPath) + "/" +
                                  w->catalogs.FCatalogDict->findShopByGUID(first)->getFileName()));

    // Installed now: the next check lists nothing and asks nothing about catalogs.
    ASSERT_TRUE(w.runCheck());
    // Still the two notices of the first and second check; the third added none.
    EXPECT_EQ(w.Record.CatalogNotices.size(), 2);
}

TEST(UpdateCheckWindow, NothingNewerShowsNothing) {
    TemporaryHome home;
    CheckWindow w;
    w.Server.Paths["/korvel/versions"] = {200, "latest=30709\n"};
    ASSERT_TRUE(w.runCheck());
    EXPECT_TRUE(w.Record.NewVersionNotices.isEmpty());
    EXPECT_TRUE(w.Record.CatalogNotices.isEmpty());
    // A check with nothing to report still succeeded, so the timer runs on, unlike after a
    // failure.
    EXPECT_TRUE(w->ui.timerCheckUpdate->isActive());
}

TEST(UpdateCheckWindow, FailuresLeaveTheCheckOffUntilTheOptionsTurnItOnAgain) {
    struct Case {
        const char* Name;
        TLocalHttpServer::Answer Answer;
    };
    // Two megabytes, to go over the size limit. The newer version stands in front of them, and in
    // the bodies of the 404 and 500 answers too, so a check that read a cut-off or failed answer
    // would show a notice and be caught.
    const QByteArray huge(2 * 1024 * 1024, 'x');
    for (const Case& c : {Case{"not found", {404, "latest=40000"}},
                          Case{"server error", {500, "latest=40000"}},
                          Case{"too large", {200, "latest=40000\n" + huge}},
                          Case{"number too large", {200, "latest=123456789012345\n"}},
                          Case{"no answer", {200, "", "text/plain", true}}}) {
        // Each case has its own home and window, so the request count and the timer start afresh.
        TemporaryHome home;
        CheckWindow w;
        // Short enough that the case without an answer ends long before waitFor gives up after 20
        // seconds.
        w->services.FVersionsFetchLimits.InactivityTimeoutMs = 300;  // the silent server
        w.Server.Paths["/korvel/versions"] = c.Answer;
        ASSERT_TRUE(w.runCheck()) << c.Name;
        // One request means that a failed check is not tried again by itself.
        EXPECT_EQ(w.Server.Requests.size(), 1) << c.Name;
        EXPECT_TRUE(w.Record.NewVersionNotices.isEmpty()) << c.Name;
        EXPECT_FALSE(w->ui.timerCheckUpdate->isActive()) << c.Name;
        EXPECT_EQ(w->ui.timerCheckUpdate->interval(), 3000) << c.Name;
    }
    // Confirming the options dialog with an option on enables it again, with the interval it has.
    TemporaryHome home;
    CheckWindow w;
    w.Server.Paths["/korvel/versions"] = {404, ""};
    ASSERT_TRUE(w.runCheck());
    ASSERT_FALSE(w->ui.timerCheckUpdate->isActive());
    TfrmOptions* dlg = w->prepareOptionsDialog();
    // The dialog is filled from the window's options, where CheckWindow turned the notice on.
    // Confirming it unchanged is therefore enough to start the timer.
    ASSERT_TRUE(dlg->chkNotifyNewImages->isChecked());
    w->applyOptionsDialog(*dlg);
    EXPECT_TRUE(w->ui.timerCheckUpdate->isActive());
    EXPECT_EQ(w->ui.timerCheckUpdate->interval(), 3000);
}

TEST(UpdateCheckWindow, WithBothOptionsOffTheTimerStopsAndNothingIsFetched) {
    TemporaryHome home;
    CheckWindow w(false);
    w->interfaceSettings.FOptions->FAutomaticallyDownloadLeatherSimImages = false;
    // Started by hand because a quiet window leaves it off; otherwise the check below that it
    // stopped would hold from the beginning.
    w->ui.timerCheckUpdate->start();
    w->timerCheckUpdateTimer();
    EXPECT_FALSE(w->ui.timerCheckUpdate->isActive());
    EXPECT_FALSE(w->isBackgroundWorkRunning());
    // Handles what is pending once, so that a request sent by mistake could still reach the server
    // before the list is read.
    QApplication::processEvents();
    EXPECT_TRUE(w.Server.Requests.isEmpty());
}

TEST(UpdateCheckWindow, AutomaticDownloadImportsWithoutAsking) {
    TemporaryHome home;
    CheckWindow w(false);
    w->interfaceSettings.FOptions->FAutomaticallyDownloadLeatherSimImages = true;
    const TGUID guid = newGUID();
    const QString url = w.Server.url("/c.ctlg");
    // The listed version is not newer than the running one, so the catalog is the only thing this
    // check has to act on.
    w.Server.Paths["/korvel/versions"] = {200, "latest=30709\n" + catalogLine(guid, 3, url)};
    w.Server.Paths["/c.ctlg"] = {200, exchangeText(guid, 3, "Auto Shop").toUtf8()};
    // Covers both the versions text and the download that follows it, with the notice option off
    // and the automatic download on.
    ASSERT_TRUE(w.runCheck());
    EXPECT_TRUE(w.Record.CatalogNotices.isEmpty());
    ASSERT_NE(w->catalogs.FCatalogDict->findShopByGUID(guid), nullptr);
    EXPECT_EQ(w->ui.lblStatus->text(), QStringLiteral("Imported shop catalog count: 1"));
}

TEST(UpdateCheckWindow, ACatalogAddressThatIsNoWebAddressIsNeverFetched) {
    TemporaryHome home;
    CheckWindow w(false);
    w->interfaceSettings.FOptions->FAutomaticallyDownloadLeatherSimImages = true;
    // The file really exists and can be read, so a missing file cannot be what keeps it out of the
    // catalog.
    QFile secret(home.path() + "/secret.txt");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("not for the catalog");
    secret.close();
    w.Server.Paths["/korvel/versions"] = {200, "latest=30709\n" + catalogLine(newGUID(), 1, "file://" + secret.fileName())};
    ASSERT_TRUE(w.runCheck());
    EXPECT_EQ(w->catalogs.FCatalogDict->FShops.size(), 0u);
    EXPECT_EQ(w.Server.Requests, QStringList{"/korvel/versions"});
}

// A catalog stays on the server that listed it: a redirection to another
// host is not followed, one on the same host is.
TEST(UpdateCheckWindow, ACatalogIsNotRedirectedToAnotherHost) {
    // The round on the same host shows that redirections are followed at all; without it the other
    // round would also pass if none ever were.
    for (const bool sameHost : {true, false}) {
        TemporaryHome home;
        CheckWindow w(false);
        w->interfaceSettings.FOptions->FAutomaticallyDownloadLeatherSimImages = true;
        const TGUID guid = newGUID();
        // The port is kept, so the two targets differ in nothing but the host name.
        const QString port = QString::number(QUrl(w.Server.address()).port());
        // "localhost" names the same server under another host name.
        const QByteArray target = sameHost ? w.Server.url("/moved.ctlg").toUtf8()
                                           : ("http://localhost:" + port + "/moved.ctlg").toUtf8();
        w.Server.Paths["/korvel/versions"] = {200, "latest=30709\n" + catalogLine(guid, 1, w.Server.url("/c.ctlg"))};
        w.Server.Paths["/c.ctlg"] = {302, "", "text/plain", false, target};
        w.Server.Paths["/moved.ctlg"] = {200, exchangeText(guid, 1, "Moved Shop").toUtf8()};
        ASSERT_TRUE(w.runCheck()) << sameHost;
        // Looks at the requests as well as the result: the other host must not even be asked, not
        // merely have its answer dropped.
        EXPECT_EQ(w.Server.Requests.contains("/moved.ctlg"), sameHost);
        EXPECT_EQ(w->catalogs.FCatalogDict->findShopByGUID(guid) != nullptr, sameHost);
    }
}

TEST(UpdateCheckWindow, ClosingTheWindowDuringACheckEndsItAtOnce) {
    TemporaryHome home;
    // Here w-> reaches the helper, and (*w)-> goes through the helper's own operator to the
    // window.
    auto w = std::make_unique<CheckWindow>();
    w->Server.Paths["/korvel/versions"] = {200, "", "text/plain", true};  // never answers
    (*w)->timerCheckUpdateTimer();
    // Waits until the request has arrived, so that the window is closed in the middle of a fetch
    // and not before it began.
    ASSERT_TRUE(waitFor([&] { return w->Server.Requests.size() == 1; }));
    EXPECT_TRUE((*w)->isBackgroundWorkRunning());
    w->W.reset();  // cancels the fetch, drops its queued work and waits for the worker
    // The record belongs to the helper and not to the window, so it can still be read after the
    // window is gone.
    EXPECT_TRUE(w->Record.NewVersionNotices.isEmpty());
}

TEST(UpdateCheckWindow, FirstRunQuestionStartsTheCheckAtAnInteractiveStart) {
    TemporaryHome home;
    for (const bool yes : {true, false}) {
        TServiceRecord record;
        record.AnswerLeather = yes;
        {
            // The recording hooks are used as they are, with their own fetch, so this test needs
            // no server.
            TfrmKorv w({}, nullptr, TStartMode::Interactive, recordingServiceHooks(record));
            ASSERT_EQ(record.LeatherQuestions.size(), 1);
            EXPECT_TRUE(record.LeatherQuestions[0].startsWith(
                QStringLiteral("Automatically download leather images for the leather simulator?")));
            EXPECT_TRUE(w.interfaceSettings.FOptions->FLeatherSimImageChoiseMade);
            // The answer sets two options against each other: yes downloads by itself, no only
            // notifies. One of them is on either way, which is why the timer runs in both rounds.
            EXPECT_EQ(w.interfaceSettings.FOptions->FAutomaticallyDownloadLeatherSimImages, yes);
            EXPECT_EQ(w.interfaceSettings.FOptions->FNotifyNewOrUpdatedSimImages, !yes);
            EXPECT_TRUE(w.ui.timerCheckUpdate->isActive());
            EXPECT_EQ(w.ui.timerCheckUpdate->interval(), 3000);
        }
        {
            // Asked once: the answer was saved with the options.
            TfrmKorv again({}, nullptr, TStartMode::Interactive, recordingServiceHooks(record));
            // The same record serves both windows, so a second question would make this two.
            EXPECT_EQ(record.LeatherQuestions.size(), 1);
            EXPECT_TRUE(again.ui.timerCheckUpdate->isActive());
        }
        // Removes the saved options, so that the next round is a first run again and the question
        // comes back.
        QDir(home.path() + "/korvel").removeRecursively();
        record.LeatherQuestions.clear();
    }
    // A quiet window (tests, embedding) never asks and never checks by itself.
    TServiceRecord record;
    // The saved answers were removed after the last round, so it is the quiet start that keeps the
    // question away and not an earlier answer.
    TfrmKorv quiet({}, nullptr, TStartMode::Quiet, recordingServiceHooks(record));
    EXPECT_TRUE(record.LeatherQuestions.isEmpty());
    EXPECT_FALSE(quiet.ui.timerCheckUpdate->isActive());
}
