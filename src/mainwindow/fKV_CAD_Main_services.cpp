// The main window's small services: web pages and the Help menu, the
// documents dialog (release notes, licence agreement, support page) with the
// licence question at start, the about box, a second program window, input
// methods on the canvas, the per-key debounce, the diagnostics hook and the
// font-list command.
#include "mainwindow/fKV_CAD_Main.h"

#include "mainwindow/fAbout.h"
#include "mainwindow/fDocuments.h"
#include "mainwindow/fFontList.h"
#include "mainwindow/uDocumentTexts.h"
#include "mainwindow/uLaunchAnotherInstance.h"
#include "mainwindow/uLaunchHUD.h"
#include "mainwindow/uMacIME.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// Runs a function when a watched object sees one kind of event.
class TEventHook : public QObject {
public:
    TEventHook(QObject* watched, QEvent::Type type, std::function<void()> fn)
        : QObject(watched), FType(type), FFn(std::move(fn)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == FType) FFn();
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void()> FFn;
};

bool askYesNo(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, TfrmKorv::productCaption(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

// ---- Set-up -------------------------------------------------------------------------------------

void TfrmKorv::setupServices() {
    TServiceHooks& h = services.FServiceHooks;
    if (!h.ExecDocuments) h.ExecDocuments = [](TfrmDocuments& dialog) { return dialog.exec(); };
    if (!h.ExecFontList) h.ExecFontList = [](TfrmFontList& dialog) { return dialog.exec(); };
    if (!h.AskNewVersion)
        h.AskNewVersion = [this](const QString& text) { return askYesNo(this, text, QMessageBox::Information); };
    if (!h.AskCatalogDownload)
        h.AskCatalogDownload = [this](const QString& text) { return askYesNo(this, text, QMessageBox::Question); };
    if (!h.AskLeatherImageDownload)
        h.AskLeatherImageDownload = [this](const QString& text) { return askYesNo(this, text, QMessageBox::Question); };
    if (!h.ShowMessage)
        h.ShowMessage = [this](const QString& text) { QMessageBox::information(this, productCaption(), text); };
    if (!h.ShowWarning)
        h.ShowWarning = [this](const QString& text) {
            // At close the window is already hidden.
            QMessageBox::warning(isVisible() ? this : nullptr, productCaption(), text);
        };
    if (!h.OpenUrl) h.OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!h.StartDetached)
        h.StartDetached = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
    services.FWebAddresses = defaultWebAddresses();
    ui.timerCheckUpdate->setInterval(kFirstUpdateCheckDelayMs);
    connect(ui.timerCheckUpdate, &QTimer::timeout, this, [this] { timerCheckUpdateTimer(); });
    // Single-key shortcuts reach the canvas whatever input method text fields use.
    ui.pbox->setAttribute(Qt::WA_InputMethodEnabled, false);
}

void TfrmKorv::connectServiceCommands() {
    auto enable = [this](const char* name, auto slot) {
        QAction* a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    enable("actVisitWebsite", [this] { actVisitWebsiteExecute(); });
    enable("actVisitFAQ", [this] { actVisitFAQExecute(); });
    enable("actViewHotKeyList", [this] { actViewHotKeyListExecute(); });
    enable("actViewReleaseNotes", [this] { actViewReleaseNotesExecute(); });
    enable("actHowToUseMandala", [this] { actHowToUseMandalaExecute(); });
    enable("actVisitYouTube", [this] { actVisitYouTubeExecute(); });
    enable("actVisitTwitter", [this] { actVisitTwitterExecute(); });
    enable("actShowReleaseNote", [this] { actShowReleaseNoteExecute(); });
    enable("actShowLicenseAgreement", [this] { actShowLicenseAgreementExecute(); });
    enable("actShowDonation", [this] { actShowDonationExecute(); });
    enable("actShowAbout", [this] { actShowAboutExecute(); });
    enable("actOpenNewWindow", [this] { actOpenNewWindowExecute(); });
    enable("actEditFontList", [this] { actEditFontListExecute(); });
    if (ui.miBecomeATranslator) {
        connect(ui.miBecomeATranslator, &QAction::triggered, this, [this] { miBecomeATranslatorClick(); });
        ui.miBecomeATranslator->setEnabled(true);
    }
    new TEventHook(ui.chkPinSideBar, QEvent::Enter, [this] { chkPinSideBarEnter(); });
    // Text fields bring the input method back; leaving them hands the keys to the canvas again.
    for (QWidget* field : std::initializer_list<QWidget*>{ui.edText, ui.memoProject}) {
        new TEventHook(field, QEvent::FocusIn, [this] { enableKanjiInput(); });
        new TEventHook(field, QEvent::FocusOut, [this] { disableKanjiInput(false); });
    }
}

// ---- Web pages ----------------------------------------------------------------------------------

bool TfrmKorv::openURL(const QString& aURL) {
    // Addresses come from settings and downloaded catalogs: only web pages
    // are handed on, never files, programs or other schemes.
    if (!isWebAddress(aURL)) return false;
    return services.FServiceHooks.OpenUrl(QUrl(aURL.trimmed(), QUrl::TolerantMode));
}

void TfrmKorv::actVisitWebsiteExecute() {
    openURL(TWebAddresses::byLanguage(services.FWebAddresses.Website_en, services.FWebAddresses.Website_ja,
                                      interfaceSettings.FLangID));
}

void TfrmKorv::actVisitFAQExecute() {
    openURL(TWebAddresses::byLanguage(services.FWebAddresses.FAQ_en, services.FWebAddresses.FAQ_ja,
                                      interfaceSettings.FLangID));
}

void TfrmKorv::actViewHotKeyListExecute() {
    openURL(TWebAddresses::byLanguage(services.FWebAddresses.HotKeys_en, services.FWebAddresses.HotKeys_ja,
                                      interfaceSettings.FLangID));
}

void TfrmKorv::actViewReleaseNotesExecute() {
    openURL(TWebAddresses::byLanguage(services.FWebAddresses.ReleaseNotes_en, services.FWebAddresses.ReleaseNotes_ja,
                                      interfaceSettings.FLangID));
}

void TfrmKorv::actHowToUseMandalaExecute() {
    openURL(TWebAddresses::byLanguage(services.FWebAddresses.MandalaHelp_en, services.FWebAddresses.MandalaHelp_ja,
                                      interfaceSettings.FLangID));
}

void TfrmKorv::actVisitYouTubeExecute() {
    openURL(TWebAddresses::byLanguage(services.FWebAddresses.Videos_en, services.FWebAddresses.Videos_ja,
                                      interfaceSettings.FLangID));
}

void TfrmKorv::actVisitTwitterExecute() { openURL(services.FWebAddresses.ShortMessageProfile); }

void TfrmKorv::miBecomeATranslatorClick() { openURL(services.FWebAddresses.TranslationSheet); }

// ---- Documents, licence, about box ---------------------------------------------------------------

int TfrmKorv::execDocuments(TfrmDocuments& aDialog) {
    aDialog.FDonationURL = services.FWebAddresses.Donation;
    aDialog.FGiftURL = services.FWebAddresses.GiftCard;
    aDialog.OnOpenURL = [this](const QString& url) { openURL(url); };
    return services.FServiceHooks.ExecDocuments(aDialog);
}

// Licence agreement and release notes at an interactive start; false when
// the user declined the agreement.
bool TfrmKorv::showStartupDocuments(const QString& aLangID) {
    // The dialog is built only for a start that shows it: most starts show nothing.
    std::unique_ptr<TfrmDocuments> dialog;
    auto documents = [&]() -> TfrmDocuments& {
        if (!dialog) dialog = std::make_unique<TfrmDocuments>(this);
        return *dialog;
    };
    if (needsLicenseAgreement(*interfaceSettings.FOptions)) {
        documents().showLicense(aLangID, true);
        if (execDocuments(documents()) != QDialog::Accepted) return false;
        interfaceSettings.FOptions->FLastLicenseVer = QString::fromLatin1(kLicenseVersion);
    }
    if (interfaceSettings.FOptions->FLastVersion != QLatin1String(kAppVersion)) {
        unzipDemoProjects();
        documents().showReadMe(aLangID);
        execDocuments(documents());
    }
    return true;
}

void TfrmKorv::actShowReleaseNoteExecute() {
    TfrmDocuments dialog(this);
    dialog.showReadMe(interfaceSettings.FLangID);
    localizeForm(&dialog);
    execDocuments(dialog);
}

void TfrmKorv::actShowLicenseAgreementExecute() {
    TfrmDocuments dialog(this);
    dialog.showLicense(interfaceSettings.FLangID, false);
    localizeForm(&dialog);
    execDocuments(dialog);
}

void TfrmKorv::actShowDonationExecute() {
    TfrmDocuments dialog(this);
    dialog.showDonation(interfaceSettings.FLangID);
    localizeForm(&dialog);
    execDocuments(dialog);
}

void TfrmKorv::actShowAboutExecute() {
    if (!ui.frmAbout) {
        ui.frmAbout = new TfrmAbout(this);
        ui.frmAbout->OnOpenURL = [this](const QString& url) { openURL(url); };
    }
    ui.frmAbout->FShortMessageURL = services.FWebAddresses.ShortMessageProfile;
    ui.frmAbout->FPhotoURL = services.FWebAddresses.PhotoProfile;
    ui.frmAbout->FWebsiteURL = TWebAddresses::byLanguage(services.FWebAddresses.Website_en,
                                                         services.FWebAddresses.Website_ja, interfaceSettings.FLangID);
    localizeForm(ui.frmAbout);
    ui.frmAbout->lblVersion->setText(QStringLiteral("ver") + QString::fromLatin1(kAppVersion));
    ui.frmAbout->lblWebsite->setText(QUrl(ui.frmAbout->FWebsiteURL).host());
    ui.frmAbout->move(geometry().center() - ui.frmAbout->rect().center());
    // Beside the window, not blocking it.
    ui.frmAbout->show();
    ui.frmAbout->raise();
}

void TfrmKorv::chkPinSideBarEnter() {
    if (ui.chkPinSideBar->toolTip() != ui.chkPinSideBar->text()) ui.chkPinSideBar->setToolTip(ui.chkPinSideBar->text());
}

// The side bar's two panels fade in over 0.2 s.
void TfrmKorv::fadeInSideBar() {
    for (QWidget* panel : {static_cast<QWidget*>(ui.pnlRight), static_cast<QWidget*>(ui.pnlRight2)}) {
        auto* effect = new QGraphicsOpacityEffect(panel);
        effect->setOpacity(0.0);
        panel->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", panel);
        fade->setDuration(200);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // Without the effect afterwards the panels paint as before, at full speed.
        connect(fade, &QPropertyAnimation::finished, panel, [panel] { panel->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// ---- Second window --------------------------------------------------------------------------------

void TfrmKorv::actOpenNewWindowExecute() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TLaunchHUD::Show(this, interfaceSettings.text(QStringLiteral("OpeningNewWindow")));
    QElapsedTimer clock;
    clock.start();
    // Starting a detached process returns at once; no worker is needed.
    try {
        LaunchAnotherInstance(newInstanceID(), services.FServiceHooks.StartDetached);
    } catch (const std::exception& e) {
        // The user sees no message; the overlay still goes.
        debugLog(QString::fromUtf8(e.what()));
    }
    // The overlay stays long enough to be read, then goes with the busy cursor.
    const int remaining = static_cast<int>(std::max<qint64>(0, 900 - clock.elapsed()));
    QTimer::singleShot(remaining, this, [] {
        TLaunchHUD::Hide();
        QApplication::restoreOverrideCursor();
    });
}

// ---- Input methods, debounce, diagnostics ------------------------------------------------------

void TfrmKorv::disableKanjiInput(bool aForce) {
    servicesRun.FKanjiInputDisabled = true;
    SelectAsciiInputSource(aForce);
}

void TfrmKorv::enableKanjiInput() {
    servicesRun.FKanjiInputDisabled = false;
    RestoreInputSource();
}

// True when the same key came less than aMs ago (the caller ignores it);
// every call restarts the interval.
bool TfrmKorv::debounceByKey(const QString& aKey, qint64 aMs) {
    const qint64 now = servicesRun.FStopwatch.isValid() ? servicesRun.FStopwatch.elapsed() : 0;
    const auto last = servicesRun.FStopwatchDict.constFind(aKey);
    const bool repeated = last != servicesRun.FStopwatchDict.constEnd() && now - *last < aMs;
    servicesRun.FStopwatchDict.insert(aKey, now);
    return repeated;
}

void TfrmKorv::debugLog(const QString& aText) { Q_UNUSED(aText); }

// ---- Font list ------------------------------------------------------------------------------------

TfrmFontList* TfrmKorv::fontListDialog() {
    // One dialog for the run: the user's preview text stays between openings.
    if (!ui.frmFontList) ui.frmFontList = new TfrmFontList(this);
    return ui.frmFontList;
}

void TfrmKorv::fillFontList(QComboBox* combo) {
    QStringList names;
    TfrmFontList::GetSystemFonts(names);
    combo->clear();
    combo->addItems(names);
    const int osaka = combo->findText(QStringLiteral("Osaka"));
    if (osaka >= 0) combo->setCurrentIndex(osaka);
}

void TfrmKorv::actEditFontListExecute() {
    TfrmFontList* dialog = fontListDialog();
    // The confirm button shares its name with the STL export's save button; its
    // "textKey" gives it the words of a plain OK.
    localizeForm(dialog);
    QStringList names;
    for (int i = 0; i < ui.cmbFontNames->count(); ++i) names.append(ui.cmbFontNames->itemText(i));
    dialog->memoFontList->setPlainText(names.join(QLatin1Char('\n')));
    if (dialog->memoPreviewText->toPlainText().isEmpty()) {
        QStringList sample = {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
                              QStringLiteral("0123456789 3.14 3,14"),
                              QStringLiteral("-+*/;@!\"#$%&'(){}[]<>?_\\=~|^")};
        if (interfaceSettings.FLangID == QLatin1String("ja"))
            sample.append(QStringLiteral("いろはにほへと ちりぬるを 漢字とカタカナ"));
        dialog->memoPreviewText->setPlainText(sample.join(QLatin1Char('\n')));
    }
    if (services.FServiceHooks.ExecFontList(*dialog) != QDialog::Accepted) return;
    const QStringList chosen = dialog->fontNames();
    ui.cmbFontNames->clear();
    ui.cmbFontNames->addItems(chosen);
    if (!chosen.isEmpty()) ui.cmbFontNames->setCurrentIndex(0);
}
