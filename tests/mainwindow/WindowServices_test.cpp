// The window's small services: web pages and the Help menu, the second
// window, input methods on the canvas, the key debounce, the about box, the
// documents dialog with the licence question at start, and the font list.
// Dialogs and the browser are replaced by recording hooks. With
// KORVEL_SCREENSHOT_DIR set the dialogs are also written there as PNG files,
// for a person to look at.
#include "mainwindow/fAbout.h"
#include "mainwindow/fDocuments.h"
#include "mainwindow/fFontList.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "mainwindow/uDocumentTexts.h"
#include "mainwindow/uLaunchAnotherInstance.h"
#include "mainwindow/uLaunchHUD.h"
#include "mainwindow/uMacIME.h"
#include "mainwindow/uWebAddresses.h"

#include "ServiceHooksFixture.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Drives main windows through their small services and checks what reaches the recorder in place
// of a browser, a new process or a modal dialog. A window test makes a TemporaryHome, then a
// window whose hooks write to a TServiceRecord, triggers a command and compares the record, the
// widgets or the options file. Locals go in reverse order, so a window is destroyed before its
// record and its home. Tests that need more than recording put in their own lambda, which plays
// the user inside the dialog and returns its result. Pictures are a side product, and no check of
// the program's behaviour rests on them.
void saveIfAsked(QWidget& widget, const char* name) {
    const QByteArray dir = qgetenv("KORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    // Lets layout and painting queued by show() or a click finish, so that the picture has the
    // final state.
    QApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name))));
}

// The program's look (as main() sets it) while pictures are taken for a
// person to see; tests that take none keep the plain test look.
class ScreenshotLook {
public:
    // Saves palette, font and style before applyKorvelLook() changes them. The style is kept by
    // name because QApplication owns its style object and deletes it when another is set, so a
    // saved pointer could dangle.
    ScreenshotLook() {
        if (qgetenv("KORVEL_SCREENSHOT_DIR").isEmpty()) return;
        FActive = true;
        FPalette = QApplication::palette();
        FFont = QApplication::font();
        FStyle = QApplication::style()->name();
        applyKorvelLook(*qApp);
    }
    ~ScreenshotLook() {
        // Without this check an inactive object would install its empty palette, font and style
        // name on the application.
        if (!FActive) return;
        // The style goes back first, because setting a style can adjust the application palette;
        // the saved palette and font then have the last word.
        QApplication::setStyle(QStyleFactory::create(FStyle));
        QApplication::setPalette(FPalette);
        QApplication::setFont(FFont);
    }

private:
    bool FActive = false;
    QPalette FPalette;
    QFont FFont;
    QString FStyle;
};

// Waits about ms milliseconds while still delivering events, so that timers can fire; a plain
// sleep would hold them up. One pass may run for up to 10 ms or one slow handler, so the wait can
// be a little longer than asked.
void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Sends a left button release and no press, so it only works on widgets that act on the release.
// sendEvent() delivers at once: the effect can be checked right after the call, and the event may
// live on the stack.
void click(QWidget* w) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// A file that cannot be opened gives an empty string, so a contains() check on the result fails as
// an ordinary expectation.
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A quiet window with recording services.
struct ServicesWindow {
    // Must stay declared before W: members are built in this order and destroyed in reverse, and
    // the window's hooks write here for as long as the window lives.
    TServiceRecord Record;
    std::unique_ptr<TfrmKorv> W;
    explicit ServicesWindow(TStartMode mode = TStartMode::Quiet, const QStringList& args = {})
        : W(std::make_unique<TfrmKorv>(args, nullptr, mode, recordingServiceHooks(Record))) {
        // Keeps an automatic save from firing while a test runs the event loop.
        W->ui.TimerAutoSave->stop();
    }
    // Lets a test write w-> for the window and w. for its record.
    TfrmKorv* operator->() const { return W.get(); }
};

} // namespace

// ---- Web pages ----------------------------------------------------------------------------------

TEST(WebPages, OnlyHttpAndHttpsAddressesAreOpened) {
    TemporaryHome home;
    ServicesWindow w;
    for (const char* refused :
         {"file:///etc/passwd", "FILE:///etc/passwd", "javascript:alert(1)", "mailto:maker@korvel.example",
          "ftp://korvel.example/file", "/usr/bin/xterm", "xterm -e sh", "", "   ", "korvel.example/en/", "http://",
          "data:text/html,<b>hi</b>", "smb://host/share", "  file:/etc/hosts"}) {
        EXPECT_FALSE(w->openURL(QString::fromUtf8(refused))) << refused;
        EXPECT_FALSE(isWebAddress(QString::fromUtf8(refused))) << refused;
    }
    // Returning false is not enough: a refused address must not have reached the browser hook
    // either.
    EXPECT_TRUE(w.Record.OpenedUrls.isEmpty());

    // Blanks, semicolons and quotes stay part of the one address.
    EXPECT_TRUE(w->openURL(QStringLiteral("http://korvel.example/a b;c\"d")));
    // QUrl turns the scheme into lower case, hence the "https" expected below.
    EXPECT_TRUE(w->openURL(QStringLiteral("HTTPS://korvel.example/ja/")));
    // Stops the test here on a wrong count, since the next lines index into the list.
    ASSERT_EQ(w.Record.OpenedUrls.size(), 2);
    EXPECT_EQ(w.Record.OpenedUrls[0].scheme(), QStringLiteral("http"));
    EXPECT_EQ(w.Record.OpenedUrls[0].host(), QStringLiteral("korvel.example"));
    EXPECT_EQ(w.Record.OpenedUrls[0].path(), QStringLiteral("/a b;c\"d"));
    EXPECT_EQ(w.Record.OpenedUrls[1].scheme(), QStringLiteral("https"));
}

TEST(WebPages, TheHelpMenuOpensThePageOfTheInterfaceLanguage) {
    TemporaryHome home;
    ServicesWindow w;
    const TWebAddresses a = defaultWebAddresses();
    struct Case {
        const char* Action;
        QString En, Ja;
    };
    // Pairs each action with its English and Japanese address. The last row has the same address
    // twice, as that page does not depend on the language.
    const std::vector<Case> cases = {
        {"actVisitWebsite", a.Website_en, a.Website_ja},
        {"actVisitFAQ", a.FAQ_en, a.FAQ_ja},
        {"actViewHotKeyList", a.HotKeys_en, a.HotKeys_ja},
        {"actViewReleaseNotes", a.ReleaseNotes_en, a.ReleaseNotes_ja},
        {"actHowToUseMandala", a.MandalaHelp_en, a.MandalaHelp_ja},
        {"actVisitYouTube", a.Videos_en, a.Videos_ja},
        {"actVisitTwitter", a.ShortMessageProfile, a.ShortMessageProfile},
    };
    // "de" stands for a language without pages of its own and must get the English ones. Three
    // languages times seven actions make 21 openings.
    for (const char* lang : {"en", "ja", "de"}) {
        w->applyLanguage(QString::fromLatin1(lang));
        for (const Case& c : cases) {
            // Emptied before each trigger, so that a size of 1 means this action opened exactly
            // one page.
            w.Record.OpenedUrls.clear();
            ASSERT_TRUE(w->action(c.Action)->isEnabled()) << c.Action;
            w->action(c.Action)->trigger();
            ASSERT_EQ(w.Record.OpenedUrls.size(), 1) << c.Action;
            EXPECT_EQ(w.Record.OpenedUrls[0].toString(), QString::fromLatin1(lang) == "ja" ? c.Ja : c.En)
                << c.Action << " " << lang;
        }
    }
    w.Record.OpenedUrls.clear();
    // This entry is reached through its menu item and has a single address. The interface is still
    // German here, from the last round of the loop.
    ASSERT_TRUE(w->ui.miBecomeATranslator->isEnabled());
    w->ui.miBecomeATranslator->trigger();
    EXPECT_EQ(w.Record.OpenedUrls, QList<QUrl>{QUrl(a.TranslationSheet)});
    for (const QString& url : {a.UpdateServer, a.Website_en, a.Donation, a.GiftCard})
        EXPECT_EQ(QUrl(url).host(), QStringLiteral("korvel.example")) << "a reserved name, never a real server";
}

TEST(WebPages, AddressesComeFromTheWebSectionOfTheOptionsFile) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    QFile ini(home.path() + "/korvel/kv_options.ini");
    // The file has to be complete before the window is made, because the addresses are expected to
    // be in place right after construction.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Two usable addresses and two with refused schemes. A refused entry leaves the default of
    // that one address and does not disturb its neighbours.
    ini.write("[Web]\nUpdateServer=http://127.0.0.1:8123\nWebsite_en=https://maker.example/home/\n"
              "FAQ_en=file:///etc/passwd\nDonation=javascript:alert(1)\n");
    ini.close();
    {
        ServicesWindow w;
        EXPECT_EQ(w->services.FWebAddresses.UpdateServer, QStringLiteral("http://127.0.0.1:8123"));
        EXPECT_EQ(w->services.FWebAddresses.Website_en, QStringLiteral("https://maker.example/home/"));
        EXPECT_EQ(w->services.FWebAddresses.FAQ_en, defaultWebAddresses().FAQ_en) << "only web addresses are taken";
        EXPECT_EQ(w->services.FWebAddresses.Donation, defaultWebAddresses().Donation);
        EXPECT_TRUE(w->saveOptions());
    }
    // Never written by the program, kept by every save.
    EXPECT_TRUE(readText(home.path() + "/korvel/kv_options.ini").contains("UpdateServer=http://127.0.0.1:8123"));
}

// ---- Second window ------------------------------------------------------------------------------

TEST(SecondWindow, StartsTheProgramAgainWithExactlyTheInstanceArguments) {
    TemporaryHome home;
    ScreenshotLook look;
    ServicesWindow w;
    ASSERT_TRUE(w->action("actOpenNewWindow")->isEnabled());
    w->action("actOpenNewWindow")->trigger();
    ASSERT_EQ(w.Record.Starts.size(), 1u);
    EXPECT_EQ(w.Record.Starts[0].Program, QCoreApplication::applicationFilePath());
    ASSERT_EQ(w.Record.Starts[0].Arguments.size(), 2);
    EXPECT_EQ(w.Record.Starts[0].Arguments[0], QStringLiteral("--instance-id"));
    // The id is exactly nine decimal digits; the pattern accepts leading zeros, so 000000042 would
    // pass.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{9}$")).match(w.Record.Starts[0].Arguments[1]).hasMatch())
        << w.Record.Starts[0].Arguments[1].toStdString();
    // The overlay and the busy cursor until 900 ms have passed.
    EXPECT_TRUE(TLaunchHUD::IsShown());
    EXPECT_EQ(TLaunchHUD::Message(), QString::fromUtf8("Opening a new window…"));
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    w->show();
    saveIfAsked(*w.W, "second_window_overlay.png");
    // 200 ms more than the overlay's 900 ms, so that its timer is due and handled before the
    // checks.
    spin(1100);
    EXPECT_FALSE(TLaunchHUD::IsShown());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A start that fails reaches no one, and the overlay still goes.
    w.Record.StartSucceeds = false;
    w->actOpenNewWindowExecute();
    // The recorder notes the attempt even when it reports failure, so the count rises from 1 to 2.
    EXPECT_EQ(w.Record.Starts.size(), 2u);
    spin(1100);
    EXPECT_FALSE(TLaunchHUD::IsShown());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The helper throws when the starter returns false, while the command above came back normally
    // from a failed start. Code that calls the helper directly has to expect the exception.
    EXPECT_THROW(LaunchAnotherInstance(QStringLiteral("1"), [](const QString&, const QStringList&) { return false; }),
                 std::runtime_error);
}

TEST(SecondWindow, TheSecondCopyOpensNothingOfItsOwn) {
    TemporaryHome home;
    // Interactive is the mode in which a first start asks for the licence and shows the notes. The
    // instance arguments alone must keep this window's project list and undo history empty.
    ServicesWindow second(TStartMode::Interactive, anotherInstanceArguments(newInstanceID()));
    EXPECT_EQ(second->project.PathList->count(), 0);
    EXPECT_EQ(second->editing.FUndoHistory.undoDepth(), 0);
}

// ---- Input methods, debounce ------------------------------------------------------------------------

TEST(InputMethods, OffOnTheCanvasOnInTextFields) {
    TemporaryHome home;
    ServicesWindow w;
    EXPECT_FALSE(w->ui.pbox->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(w->ui.edText->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(w->ui.memoProject->testAttribute(Qt::WA_InputMethodEnabled));

    // Called by hand, so the test does not depend on the window system activating the window.
    // Afterwards the flag and the input source must agree, and they are checked as a pair
    // throughout.
    w->FormActivate();
    EXPECT_TRUE(w->servicesRun.FKanjiInputDisabled);
    EXPECT_TRUE(isAsciiInputSourceSelected());
    // Focus events are sent directly, so no real keyboard focus is needed. Leaving a field must
    // restore the canvas state, which also gives the second field the same starting point as the
    // first.
    for (QWidget* field : {static_cast<QWidget*>(w->ui.edText), static_cast<QWidget*>(w->ui.memoProject)}) {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(field, &in);
        EXPECT_FALSE(w->servicesRun.FKanjiInputDisabled);
        EXPECT_FALSE(isAsciiInputSourceSelected());
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(field, &out);
        EXPECT_TRUE(w->servicesRun.FKanjiInputDisabled);
        EXPECT_TRUE(isAsciiInputSourceSelected());
    }
}

TEST(Debounce, ARepeatWithinTheIntervalIsIgnoredAndRestartsIt) {
    TemporaryHome home;
    ServicesWindow w;
    // The result is true when the press is to be ignored and false when it should act.
    EXPECT_FALSE(w->debounceByKey("F6", 400)) << "the first press acts";
    // A key held down repeats every few tens of milliseconds: ignored each time.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(w->debounceByKey("F6", 400));
    EXPECT_FALSE(w->debounceByKey("F7", 400)) << "keys are apart";
    // 500 ms after the last press (the stored time set back by hand).
    w->servicesRun.FStopwatchDict["F6"] = w->servicesRun.FStopwatch.elapsed() - 500;
    EXPECT_FALSE(w->debounceByKey("F6", 400));
    // A gap of 100 ms is under the limit of 400, so this press is ignored.
    w->servicesRun.FStopwatchDict["F6"] = w->servicesRun.FStopwatch.elapsed() - 100;
    EXPECT_TRUE(w->debounceByKey("F6", 400));
    // F5 goes through the same rule.
    const bool shown = w->canvas.FShowDimensionShapes;
    w->actShowHideDimensionLinesExecute();
    w->actShowHideDimensionLinesExecute();
    EXPECT_EQ(w->canvas.FShowDimensionShapes, !shown);
}

// ---- About box ---------------------------------------------------------------------------------------

TEST(AboutBox, ShowsTheVersionBesideTheWindowAndOpensItsLinks) {
    TemporaryHome home;
    ScreenshotLook look;
    ServicesWindow w;
    w->show();
    w->action("actShowAbout")->trigger();
    ASSERT_NE(w->ui.frmAbout, nullptr);
    EXPECT_FALSE(w->ui.frmAbout->isHidden());
    EXPECT_FALSE(w->ui.frmAbout->isModal()) << "the main window stays usable";
    EXPECT_EQ(w->ui.frmAbout->lblVersion->text(), QStringLiteral("ver3.7.9"));
    EXPECT_EQ(w->ui.frmAbout->size(), QSize(440, 500));
    EXPECT_TRUE(w->ui.frmAbout->windowFlags() & Qt::FramelessWindowHint);
    saveIfAsked(*w->ui.frmAbout, "about.png");

    click(w->ui.frmAbout->lblWebsite);
    click(w->ui.frmAbout->lblTwitter);
    click(w->ui.frmAbout->lblYouTube);
    click(w->ui.frmAbout->imgLogo);
    const TWebAddresses a = defaultWebAddresses();
    // The record keeps the order of the clicks. lblYouTube leads to the photo profile, and the
    // logo opens the same page as lblTwitter.
    EXPECT_EQ(w.Record.OpenedUrls,
              (QList<QUrl>{QUrl(a.Website_en), QUrl(a.ShortMessageProfile), QUrl(a.PhotoProfile),
                           QUrl(a.ShortMessageProfile)}));
    w->ui.frmAbout->Button1->click();
    EXPECT_TRUE(w->ui.frmAbout->isHidden());
    // Kept and shown again.
    TfrmAbout* first = w->ui.frmAbout;
    // The button only hid the box, so the same object must come back; a second one would show up
    // as a different pointer.
    w->actShowAboutExecute();
    EXPECT_EQ(w->ui.frmAbout, first);
    EXPECT_FALSE(w->ui.frmAbout->isHidden());
}

// ---- Documents dialog -----------------------------------------------------------------------------

TEST(Documents, HelpMenuShowsNotesLicenceAndSupportWithoutAgreement) {
    TemporaryHome home;
    ScreenshotLook look;
    ServicesWindow w;
    bool giftVisible = false;
    QString memoText;
    int shot = 0;
    // Stands in for running the dialog. It replaces the recorder's own hook, so it has to add to
    // DocumentRuns itself. It reads the dialog as the command prepared it, presses the donation
    // buttons as a user would, and closes with Accepted.
    w->services.FServiceHooks.ExecDocuments = [&](TfrmDocuments& d) {
        w.Record.DocumentRuns.push_back({d.windowTitle(), d.tabDocuments->currentWidget()->objectName(),
                                         d.btnRM_OK->text(), d.btnRM_Cancel->text(), d.btnRM_Cancel->isEnabled()});
        // The dialog is not shown yet, so isVisible() would be false in any case. isVisibleTo()
        // asks whether the panel would show together with the dialog.
        giftVisible = d.pnlGift->isVisibleTo(&d);
        // A page without a text field leaves the text of the run before in memoText, so it is only
        // checked after the licence and the notes.
        if (auto* memo = d.tabDocuments->currentWidget()->findChild<QPlainTextEdit*>()) memoText = memo->toPlainText();
        d.show();
        // The number rises once per run, and the extra donation pictures reuse it: documents_3.png
        // goes with documents_3_online.png.
        const std::string name = "documents_" + std::to_string(++shot) + ".png";
        saveIfAsked(d, name.c_str());
        if (d.tabDocuments->currentWidget() == d.tabDonation) {
            d.btnDONATION_Online->click();
            saveIfAsked(d, ("documents_" + std::to_string(shot) + "_online.png").c_str());
            d.btnOpenDonationPage->click();
            // A donation run opens one page when the gift panel is absent and two when it is
            // there; the expected address lists rest on this.
            if (d.pnlGift->isVisibleTo(&d)) {
                d.btnDONATION_Gift->click();
                saveIfAsked(d, ("documents_" + std::to_string(shot) + "_gift.png").c_str());
                d.btnOpenGiftPage->click();
            }
        }
        return int(QDialog::Accepted);
    };
    using Run = TServiceRecord::DocumentsRun;
    // Compares the latest run only, so it has to be called right after each trigger. A failing
    // ASSERT leaves this lambda but not the test around it.
    auto expectRun = [&](const Run& e) {
        ASSERT_FALSE(w.Record.DocumentRuns.empty());
        const Run& r = w.Record.DocumentRuns.back();
        EXPECT_EQ(r.Caption, e.Caption);
        EXPECT_EQ(r.Page, e.Page);
        EXPECT_EQ(r.OkText, e.OkText);
        EXPECT_EQ(r.CancelText, e.CancelText);
        EXPECT_EQ(r.CancelEnabled, e.CancelEnabled);
    };

    w->action("actShowLicenseAgreement")->trigger();
    // Cancel is disabled because nothing is being asked: opened from the menu, the licence is only
    // for reading.
    expectRun({"License Agreement", "tabLicense_en", "Close", "Cancel", false});
    EXPECT_TRUE(memoText.contains(QStringLiteral("KORVEL LICENCE AGREEMENT")));
    w->action("actShowReleaseNote")->trigger();
    expectRun({"Release Notes", "tabReadMe_en", "Close", "Cancel", false});
    EXPECT_TRUE(memoText.contains(QStringLiteral("KORVEL 3.7.9")));
    w->action("actShowDonation")->trigger();
    expectRun({"About Donations", "tabDonation", "Close", "Cancel", false});
    EXPECT_FALSE(giftVisible) << "the gift card is offered in Japanese only";
    EXPECT_EQ(w.Record.OpenedUrls, QList<QUrl>{QUrl(defaultWebAddresses().Donation)});

    w->applyLanguage(QStringLiteral("ja"));
    w->action("actShowLicenseAgreement")->trigger();
    expectRun({"ライセンス同意書", "tabLicense_ja", "閉じる", "キャンセル", false});
    EXPECT_TRUE(memoText.contains(QStringLiteral("使用許諾契約書")));
    w->action("actShowReleaseNote")->trigger();
    expectRun({"リリースノート", "tabReadMe_ja", "閉じる", "キャンセル", false});
    EXPECT_TRUE(memoText.contains(QStringLiteral("3.7.9")));
    w->action("actShowDonation")->trigger();
    expectRun({"寄付について", "tabDonation", "閉じる", "キャンセル", false});
    EXPECT_TRUE(giftVisible);
    // The list is not cleared between the languages: one entry from the English run and two from
    // the Japanese one make three.
    EXPECT_EQ(w.Record.OpenedUrls, (QList<QUrl>{QUrl(defaultWebAddresses().Donation), QUrl(defaultWebAddresses().Donation),
                                                QUrl(defaultWebAddresses().GiftCard)}));
}

TEST(Documents, TheFourTextsAreThere) {
    for (const TDocumentKind kind : {TDocumentKind::ReadMe, TDocumentKind::License})
        for (const char* lang : {"en", "ja", "de"}) {
            const QString text = documentText(kind, QString::fromLatin1(lang));
            // The length catches a text that is missing or cut to a stub; the replacement
            // character on the next line would reveal bytes that were not valid UTF-8.
            EXPECT_GT(text.size(), 500) << lang;
            EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << lang;
        }
    // A language without its own text falls back to English, while Japanese must have a text of
    // its own.
    EXPECT_EQ(documentText(TDocumentKind::License, "de"), documentText(TDocumentKind::License, "en"));
    EXPECT_NE(documentText(TDocumentKind::License, "ja"), documentText(TDocumentKind::License, "en"));
}

// ---- Licence agreement at start -------------------------------------------------------------------

TEST(LicenceAtStart, DecliningEndsTheProgramWithoutWritingAnything) {
    TemporaryHome home;
    TServiceRecord record;
    // Queues the user's answer to the first dialog, and must be set before the window is made
    // because the question comes up inside the constructor.
    record.DocumentAnswers = {QDialog::Rejected};
    TfrmKorv w({}, nullptr, TStartMode::Interactive, recordingServiceHooks(record));
    EXPECT_TRUE(w.startDeclined());
    ASSERT_EQ(record.DocumentRuns.size(), 1u) << "no release notes after a refusal";
    EXPECT_EQ(record.DocumentRuns[0].Page, QStringLiteral("tabLicense_en"));
    EXPECT_EQ(record.DocumentRuns[0].OkText, QStringLiteral("Agree"));
    EXPECT_EQ(record.DocumentRuns[0].CancelText, QStringLiteral("Disagree"));
    EXPECT_TRUE(record.DocumentRuns[0].CancelEnabled);
    EXPECT_TRUE(record.LeatherQuestions.isEmpty());
    // Starts as false, so a true below can only come from FormCloseQuery().
    bool canClose = false;
    w.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    // Looked at after the close query, so options written while closing would be noticed too.
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/korvel/kv_options.ini"));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/korvel/demo")) << "nothing unpacked before acceptance";
    EXPECT_FALSE(w.ui.timerCheckUpdate->isActive());
    EXPECT_FALSE(w.ui.TimerAutoSave->isActive());
}

TEST(LicenceAtStart, AcceptingRecordsTheVersionAndShowsTheReleaseNotesOnce) {
    TemporaryHome home;
    // No answers are queued, and the recorder then accepts. All three windows share this record.
    TServiceRecord record;
    {
        TfrmKorv w({}, nullptr, TStartMode::Interactive, recordingServiceHooks(record));
        EXPECT_FALSE(w.startDeclined());
        ASSERT_EQ(record.DocumentRuns.size(), 2u);
        EXPECT_EQ(record.DocumentRuns[0].Page, QStringLiteral("tabLicense_en"));
        EXPECT_EQ(record.DocumentRuns[1].Page, QStringLiteral("tabReadMe_en"));
        EXPECT_EQ(record.DocumentRuns[1].OkText, QStringLiteral("Close"));
        // The accepted version is held in the options here and reaches the file when the window
        // closes.
        EXPECT_EQ(w.interfaceSettings.FOptions->FLastLicenseVer, QString::fromLatin1(kLicenseVersion));
        EXPECT_TRUE(QFileInfo::exists(home.path() + "/korvel/demo")) << "the demo projects come with the notes";
        bool canClose = false;
        // The window then leaves its block, so it is closed and destroyed before the file is read.
        w.FormCloseQuery(canClose);
        ASSERT_TRUE(canClose);
    }
    EXPECT_TRUE(readText(home.path() + "/korvel/kv_options.ini").contains(QStringLiteral("LastLicVer=1.0")));
    // Emptied so that what the next window asks is counted from zero.
    record.DocumentRuns.clear();
    {
        TfrmKorv again({}, nullptr, TStartMode::Interactive, recordingServiceHooks(record));
        EXPECT_TRUE(record.DocumentRuns.empty()) << "accepted and this version's notes seen";
    }
    // A changed agreement is asked for again, without the notes of a version already seen.
    QString ini = readText(home.path() + "/korvel/kv_options.ini");
    // Only the licence version changes. The entry for the notes already seen stays in the file, so
    // the third start shows one page where the first showed two.
    ini.replace(QStringLiteral("LastLicVer=1.0"), QStringLiteral("LastLicVer=0.9"));
    QFile f(home.path() + "/korvel/kv_options.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ini.toUtf8());
    // Closing flushes the text to disk, which has to happen before the next window reads its
    // options.
    f.close();
    TfrmKorv third({}, nullptr, TStartMode::Interactive, recordingServiceHooks(record));
    ASSERT_EQ(record.DocumentRuns.size(), 1u);
    EXPECT_EQ(record.DocumentRuns[0].Page, QStringLiteral("tabLicense_en"));
}

TEST(LicenceAtStart, QuietWindowsNeverAsk) {
    TemporaryHome home;
    TServiceRecord record;
    // The home is as fresh as in the tests above, where an interactive start asks; only the mode
    // differs.
    TfrmKorv w({}, nullptr, TStartMode::Quiet, recordingServiceHooks(record));
    EXPECT_TRUE(record.DocumentRuns.empty());
    EXPECT_FALSE(w.startDeclined());
}

// ---- Font list -------------------------------------------------------------------------------------

TEST(FontList, SystemFontsSortedOnceEach) {
    // The old entry shows that the call replaces the list and does not add to it.
    QStringList names = {QStringLiteral("stale")};
    TfrmFontList::GetSystemFonts(names);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_FALSE(names.contains(QStringLiteral("stale")));
    // Strictly less, ignoring case, checks order and uniqueness in one go: "Arial" next to "arial"
    // would compare as 0 and fail.
    for (int i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i - 1].compare(names[i], Qt::CaseInsensitive), 0) << names[i].toStdString();
    // On Windows a leading '@' marks the variant of a font for vertical writing.
    for (const QString& n : names) EXPECT_FALSE(n.startsWith(QLatin1Char('@')));
}

TEST(FontList, TheListDrivesThePreview) {
    TfrmFontList d;
    // Splitting at the line ends gives five pieces, of which three are empty or blank, so two
    // names remain. The combo follows the text at once, with no button to press.
    d.memoFontList->setPlainText(QStringLiteral("  Liberation Serif  \n\n   \nLiberation Mono\n"));
    ASSERT_EQ(d.cmbFontList->count(), 2) << "blank lines give no entries";
    EXPECT_EQ(d.cmbFontList->itemText(0), QStringLiteral("Liberation Serif")) << "taken without the blanks";
    EXPECT_EQ(d.cmbFontList->itemText(1), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(d.cmbFontList->currentIndex(), 0);
    EXPECT_EQ(d.memoPreviewText->font().family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(d.memoPreviewText->palette().color(QPalette::Text), QColor(0xFF000000u));
    // The preview follows the combo's selection, not the cursor in the list.
    d.cmbFontList->setCurrentIndex(1);
    EXPECT_EQ(d.memoPreviewText->font().family(), QStringLiteral("Liberation Mono"));

    d.memoFontList->clear();
    EXPECT_EQ(d.cmbFontList->count(), 0);
    EXPECT_EQ(d.memoPreviewText->palette().color(QPalette::Text), QColor(0xFF808080u)) << "greyed without an entry";

    d.Button1->click();  // Reset
    QStringList system;
    TfrmFontList::GetSystemFonts(system);
    // Compared with a fresh query, so the test holds on whatever fonts the machine has.
    EXPECT_EQ(d.fontNames(), system);
    EXPECT_EQ(d.cmbFontList->count(), system.size());
}

TEST(FontList, TheCommandEditsTheTextToolsFontsAndKeepsThePreviewText) {
    TemporaryHome home;
    ScreenshotLook look;
    ServicesWindow w;
    ASSERT_TRUE(w->action("actEditFontList")->isEnabled());
    QStringList system;
    TfrmFontList::GetSystemFonts(system);
    ASSERT_EQ(w->ui.cmbFontNames->count(), system.size()) << "filled from the system at start";

    QString shownList, shownPreview, okText;
    // Plays a user who replaces the list, picks the second font, changes the sample and presses
    // OK. The three strings are taken first, so they show how the command had filled the dialog.
    w->services.FServiceHooks.ExecFontList = [&](TfrmFontList& d) {
        shownList = d.memoFontList->toPlainText();
        shownPreview = d.memoPreviewText->toPlainText();
        okText = d.btnOK->text();
        d.memoFontList->setPlainText(QStringLiteral("Liberation Serif\n  DejaVu Sans \n\nNoto Sans CJK JP"));
        d.cmbFontList->setCurrentIndex(1);
        d.memoPreviewText->setPlainText(QStringLiteral("My own sample"));
        d.show();
        saveIfAsked(d, "font_list.png");
        return int(QDialog::Accepted);
    };
    w->action("actEditFontList")->trigger();
    // The dialog opens with the current names, one to a line, in the order of the system list.
    EXPECT_EQ(shownList, system.join(QLatin1Char('\n')));
    EXPECT_TRUE(shownPreview.startsWith(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz\n"
                                                      "0123456789 3.14 3,14\n-+*/;@!\"#$%&'(){}[]<>?_\\=~|^")));
    EXPECT_EQ(okText, QStringLiteral("OK")) << "not the STL export's caption of the same name";
    ASSERT_EQ(w->ui.cmbFontNames->count(), 3);
    EXPECT_EQ(w->ui.cmbFontNames->itemText(1), QStringLiteral("DejaVu Sans"));
    // The second font was selected in the dialog, yet the window's combo is on the first: the
    // dialog's selection only serves its preview.
    EXPECT_EQ(w->ui.cmbFontNames->currentText(), QStringLiteral("Liberation Serif"));

    // Cancel keeps the list; the user's preview text stays for the next opening.
    w->services.FServiceHooks.ExecFontList = [&](TfrmFontList& d) {
        shownList = d.memoFontList->toPlainText();
        shownPreview = d.memoPreviewText->toPlainText();
        // Together with Rejected this proves that edits are taken over on acceptance only: the
        // combo must still have its 3 names.
        d.memoFontList->clear();
        return int(QDialog::Rejected);
    };
    w->actEditFontListExecute();
    // The names come back trimmed and without the blank line, so the list was cleaned when it was
    // accepted.
    EXPECT_EQ(shownList, QStringLiteral("Liberation Serif\nDejaVu Sans\nNoto Sans CJK JP"));
    EXPECT_EQ(shownPreview, QStringLiteral("My own sample"));
    EXPECT_EQ(w->ui.cmbFontNames->count(), 3);

    // An emptied list empties the combo.
    w->services.FServiceHooks.ExecFontList = [](TfrmFontList& d) {
        d.memoFontList->clear();
        return int(QDialog::Accepted);
    };
    w->actEditFontListExecute();
    EXPECT_EQ(w->ui.cmbFontNames->count(), 0);
}

TEST(FontList, AJapaneseInterfaceAddsAJapaneseSampleLine) {
    TemporaryHome home;
    ScreenshotLook look;
    ServicesWindow w;
    w->applyLanguage(QStringLiteral("ja"));
    QString preview;
    w->services.FServiceHooks.ExecFontList = [&](TfrmFontList& d) {
        preview = d.memoPreviewText->toPlainText();
        d.show();
        saveIfAsked(d, "font_list_ja.png");
        return int(QDialog::Rejected);
    };
    w->actEditFontListExecute();
    // The four sample lines of the other languages and the Japanese one make five.
    EXPECT_EQ(preview.split(QLatin1Char('\n')).size(), 5);
    EXPECT_TRUE(preview.contains(QStringLiteral("漢字")));
}

// ---- Side bar ----------------------------------------------------------------------------------------

TEST(SideBar, ThePinBoxHintFollowsItsText) {
    TemporaryHome home;
    ServicesWindow w;
    w->applyLanguage(QStringLiteral("de"));
    QEvent enter(QEvent::Enter);
    // The hint is expected once the pointer has entered. Comparing it with the box's current text,
    // not a fixed string, keeps the test free of any one translation.
    QApplication::sendEvent(w->ui.chkPinSideBar, &enter);
    EXPECT_EQ(w->ui.chkPinSideBar->toolTip(), w->ui.chkPinSideBar->text());
}

TEST(SideBar, TheCalloutTabBringsTheSideBarBackWithAShortFade) {
    TemporaryHome home;
    ServicesWindow w;
    w->show();
    // As the canvas leaves it when the side bar is not pinned.
    w->ui.pnlRight->setVisible(false);
    w->ui.pnlRight2->setVisible(false);
    w->ui.CalloutPanel1->setVisible(true);
    w->CalloutPanel1MouseEnter();
    // isHidden() looks at the widget's own flag, so the result does not depend on whether its
    // parents are on screen.
    EXPECT_FALSE(w->ui.pnlRight->isHidden());
    EXPECT_FALSE(w->ui.pnlRight2->isHidden());
    EXPECT_TRUE(w->ui.CalloutPanel1->isHidden());
    EXPECT_NE(w->ui.pnlRight->graphicsEffect(), nullptr) << "fading in";
    // The fade takes 0.2 s; a busy machine may deliver its last step later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->ui.pnlRight->graphicsEffect() == nullptr; }, 5000))
        << "at full opacity the effect goes";
    // There is no wait of its own for the second panel: it must be free of its effect by the time
    // the first one is.
    EXPECT_EQ(w->ui.pnlRight2->graphicsEffect(), nullptr);
}
