// The versions text, the version notice and the update-check task body.
#include "mainwindow/uUpdateCheck.h"

#include "settings/uOptions.h"
#include "texts/uMultiLang.h"

#include <QRegularExpression>
#include <QStringList>

#include <exception>

// Turns the server's versions text into a notice for the user and hands the same text to the
// catalog pass. Build numbers carry the comparison: the running version is parsed into one,
// compared with the announced one, and the announced one is split back into text.
// updateCheckSettings gathers the input beforehand, and runUpdateCheck then works from it,
// reaching the window only through calls queued on the main thread.
TFetchLimits versionsFetchLimits() { return TFetchLimits{}; }

TFetchLimits catalogFetchLimits() {
    TFetchLimits limits;
    limits.MaxBytes = kMaxCatalogDownloadBytes;
    // 30 minutes in all. The inactivity limit keeps its default of 30 seconds, so a stalled
    // download still ends early.
    limits.TotalTimeoutMs = 30 * 60'000;
    return limits;
}

// The parts are collected locally first, so the caller's variables change only on success. "1.2.3"
// gives 10203; "1.2" and "1..3" give −1. Minor and patch must stay below 100 for the number to
// split back into the same parts.
int parseVersion(const QString& aVersion, int& aMajor, int& aMinor, int& aPatch) {
    const QStringList parts = aVersion.split(QLatin1Char('.'));
    if (parts.size() != 3) return -1;
    int values[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok || values[i] < 0) return -1;
    }
    aMajor = values[0];
    aMinor = values[1];
    aPatch = values[2];
    return aMajor * 10000 + aMinor * 100 + aPatch;
}

// For example, 20315 gives major 2, minor 315 / 100 = 3 and patch 20315 - 20000 - 300 = 15.
void splitVersionNumber(int aNumber, int& aMajor, int& aMinor, int& aPatch) {
    aMajor = aNumber / 10000;
    aMinor = (aNumber % 10000) / 100;
    aPatch = aNumber - aMajor * 10000 - aMinor * 100;
}

QString versionsTextUrl(const QString& aServerAddress) {
    QString base = aServerAddress.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QString::fromLatin1(kVersionsTextPath);
}

std::optional<int> findLatestBuildNumber(const QString& aVersionsText) {
    // ASCII digits only: "\d" would also take digits of other scripts, which
    // no number reader here understands.
    static const QRegularExpression latest(QStringLiteral("latest=([0-9]+)"));
    // The first match counts, even if a later one announces a higher number.
    const QRegularExpressionMatch m = latest.match(aVersionsText);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const int number = m.captured(1).toInt(&ok);
    // The capture holds digits only, so the conversion fails only on overflow, above 2147483647.
    // The message quotes at most 40 of them.
    if (!ok) throw EUpdateCheckError("the announced build number is too large: " + m.captured(1).left(40).toStdString());
    return number;
}

QString newerVersionText(const QString& aVersionsText, const QString& aRunningVersion) {
    const std::optional<int> latest = findLatestBuildNumber(aVersionsText);
    if (!latest) return QString();
    int major = 0, minor = 0, patch = 0;
    const int current = parseVersion(aRunningVersion, major, minor, patch);
    // Covers the −1 of an unreadable version, and also 0.0.0. An equal number is not newer: 1.2.3
    // (10203) against latest=10203 gives nothing, against latest=10210 it gives "1.2.10".
    if (current <= 0 || current >= *latest) return QString();
    splitVersionNumber(*latest, major, minor, patch);
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

QString newVersionNoticeText(const QString& aText1, const QString& aVersion, const QString& aText2) {
    return aText1 + aVersion + aText2;
}

TUpdateCheckSettings updateCheckSettings(const QString& aVersionsUrl, const TKV_Options& aOptions,
                                         const TMultiLang& aTexts, const QString& aLangID) {
    TUpdateCheckSettings s;
    s.VersionsUrl = aVersionsUrl;
    s.RunningVersion = QString::fromLatin1(kAppVersion);
    s.NoticeText1 = aTexts.getTranslation(aLangID, QStringLiteral("NEW_VERSION_IS_AVAILABLE1"));
    s.NoticeText2 = aTexts.getTranslation(aLangID, QStringLiteral("NEW_VERSION_IS_AVAILABLE2"));
    s.Catalog = catalogPassSettings(aOptions, aTexts, aLangID);
    return s;
}

TUpdateCheckOutcome runUpdateCheck(const TUpdateCheckSettings& aSettings, const TCatalogPassHooks& aHooks,
                                   const TUpdateCheckTarget& aTarget) {
    TUpdateCheckOutcome outcome;
    QString text;
    try {
        text = aHooks.Fetch(aSettings.VersionsUrl);
        // Inside the try because an oversized number raises here, and must end the check just as a
        // failed fetch does.
        outcome.NewVersion = newerVersionText(text, aSettings.RunningVersion);
    } catch (const std::exception& e) {
        outcome.Failed = true;
        outcome.ErrorText = QString::fromUtf8(e.what());
        outcome.NewVersion.clear();
        return outcome;
    }
    if (!outcome.NewVersion.isEmpty()) {
        const QString version = outcome.NewVersion;
        const QString notice = newVersionNoticeText(aSettings.NoticeText1, version, aSettings.NoticeText2);
        // The target and both texts are captured by value, since the queued call may run after
        // this function has returned.
        aHooks.QueueOnMain([target = aTarget, version, notice] { target.ShowNewVersion(version, notice); });
    }
    // Catalogs come only from the server that sent the lines naming them.
    TCatalogPassSettings catalogSettings = aSettings.Catalog;
    catalogSettings.CatalogServer = aSettings.VersionsUrl;
    outcome.Catalog = checkUpdateProcessCatalog(catalogSettings, text, aHooks, aTarget.Catalog);
    // Queued after the catalog pass, whether or not a newer version was found.
    aHooks.QueueOnMain([target = aTarget] { target.Rearm(); });
    return outcome;
}
