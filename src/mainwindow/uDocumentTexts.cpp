// Release notes, licence texts and the documents dialog's views.
#include "mainwindow/uDocumentTexts.h"

#include "settings/uOptions.h"

#include <QFile>

// Q_INIT_RESOURCE must not be used inside a namespace, so this function stands outside the unnamed
// one below.
static void registerDocumentsResource() { Q_INIT_RESOURCE(uDocumentTexts); }

namespace {

// An exact match: "JA" or "ja_JP" counts as not Japanese and gets the English texts.
bool isJapanese(const QString& aLangID) { return aLangID == QLatin1String("ja"); }

} // namespace

QString documentText(TDocumentKind aKind, const QString& aLangID) {
    // The static's initialiser runs once, at the first call, and must come before the file is
    // opened, since the ":/documents/" path is only found once its resource is registered.
    static const bool registered = (registerDocumentsResource(), true);
    (void)registered;
    const QString base = aKind == TDocumentKind::ReadMe ? QStringLiteral("ReadMe_") : QStringLiteral("License_");
    // For a licence in Japanese this gives ":/documents/License_ja.txt".
    QFile file(QStringLiteral(":/documents/") + base + (isJapanese(aLangID) ? QStringLiteral("ja") : QStringLiteral("en")) +
               QStringLiteral(".txt"));
    // A text that cannot be opened comes back as a null string, with no other sign of the failure.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

bool needsLicenseAgreement(const TKV_Options& aOptions) {
    // Tests for a difference, not for an older version, so an empty or a higher saved version asks
    // again as well.
    return aOptions.FLastLicenseVer != QLatin1String(kLicenseVersion);
}

// CancelEnabled keeps its default of false, so closing is the only choice offered.
TDocumentsView readMeView(const QString& aLangID) {
    TDocumentsView v;
    v.OkKey = QStringLiteral("btnLS_Close");
    v.CancelKey = QStringLiteral("btnCancel");
    if (isJapanese(aLangID)) {
        v.Caption = QStringLiteral("リリースノート");
        v.PageName = QStringLiteral("tabReadMe_ja");
        v.OkText = QStringLiteral("閉じる");
        v.CancelText = QStringLiteral("キャンセル");
    } else {
        v.Caption = QStringLiteral("Release Notes");
        v.PageName = QStringLiteral("tabReadMe_en");
        v.OkText = QStringLiteral("Close");
        v.CancelText = QStringLiteral("Cancel");
    }
    return v;
}

TDocumentsView licenseView(const QString& aLangID, bool aNeedAgreement) {
    TDocumentsView v;
    // Declining is possible only while agreement is being asked for.
    v.CancelEnabled = aNeedAgreement;
    // Without keys the buttons keep the agreement's own words set below. Setting keys in the
    // agreement case too would name the plain close and cancel texts for buttons that mean agree
    // and disagree.
    if (!aNeedAgreement) {
        v.OkKey = QStringLiteral("btnLS_Close");
        v.CancelKey = QStringLiteral("btnCancel");
    }
    if (isJapanese(aLangID)) {
        v.Caption = QStringLiteral("ライセンス同意書");
        v.PageName = QStringLiteral("tabLicense_ja");
        v.OkText = aNeedAgreement ? QStringLiteral("同意する") : QStringLiteral("閉じる");
        v.CancelText = aNeedAgreement ? QStringLiteral("同意しない") : QStringLiteral("キャンセル");
    } else {
        v.Caption = QStringLiteral("License Agreement");
        v.PageName = QStringLiteral("tabLicense_en");
        v.OkText = aNeedAgreement ? QStringLiteral("Agree") : QStringLiteral("Close");
        v.CancelText = aNeedAgreement ? QStringLiteral("Disagree") : QStringLiteral("Cancel");
    }
    return v;
}

TDocumentsView donationView(const QString& aLangID) {
    TDocumentsView v;
    // One page serves both languages, unlike the release notes and the licence, so only the
    // caption, the buttons and GiftOffered depend on the language.
    v.PageName = QStringLiteral("tabDonation");
    v.OkKey = QStringLiteral("btnLS_Close");
    v.CancelKey = QStringLiteral("btnCancel");
    if (isJapanese(aLangID)) {
        v.Caption = QStringLiteral("寄付について");
        v.OkText = QStringLiteral("閉じる");
        v.CancelText = QStringLiteral("キャンセル");
        v.GiftOffered = true;
    } else {
        v.Caption = QStringLiteral("About Donations");
        v.OkText = QStringLiteral("Close");
        v.CancelText = QStringLiteral("Cancel");
    }
    return v;
}
