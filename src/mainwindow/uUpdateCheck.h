// The update check: the versions text fetched from the maker's server shortly
// after start and then once a day, the newest build number it announces, the
// notice offered when that is newer than the running version, and the task
// body that also hands the text's catalog lines to the leather catalog. The
// task is written against hooks (fetch, hand-over to the main thread), so the
// window supplies a worker thread and Qt Network and tests run it directly.
#pragma once

#include "catalog/uCatalogExchange.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

class TMultiLang;

// First check after the timer is enabled, then one a day.
inline constexpr int kFirstUpdateCheckDelayMs = 3000;
inline constexpr int kUpdateCheckIntervalMs = 86'400'000;
// Where the versions text lies on the maker's server.
inline constexpr const char* kVersionsTextPath = "/korvel/versions";
// The versions text is a few lines; anything much larger is not one.
inline constexpr qint64 kMaxVersionsTextBytes = 1024 * 1024;

// What one download may take: at most MaxBytes of body, no more than
// InactivityTimeoutMs without data, no more than TotalTimeoutMs in all.
struct TFetchLimits {
    qint64 MaxBytes = kMaxVersionsTextBytes;
    int InactivityTimeoutMs = 30'000;
    int TotalTimeoutMs = 120'000;
    // When set, a redirection may lead only to this host.
    QString RedirectHost;
};
TFetchLimits versionsFetchLimits();
// Catalogs carry their pictures; they may be large and slow.
TFetchLimits catalogFetchLimits();

// Splits a version "major.minor.patch" into its parts and gives its build
// number major × 10000 + minor × 100 + patch; −1 (parts untouched) when the
// text does not have exactly three parts, or a part is not a number.
int parseVersion(const QString& aVersion, int& aMajor, int& aMinor, int& aPatch);
// The parts of a build number: major = n div 10000, minor = (n mod 10000) div 100.
void splitVersionNumber(int aNumber, int& aMajor, int& aMinor, int& aPatch);

// The address of the versions text on a server given as "scheme://host[:port]"
// (a trailing "/" is allowed).
QString versionsTextUrl(const QString& aServerAddress);

// Raised by the check for a versions text it cannot use (a "latest=" number
// too large for an integer); the check then ends without queueing anything.
class EUpdateCheckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first "latest=" followed by ASCII digits anywhere in the text, as a
// number; none when there is no such line. Raises EUpdateCheckError when the
// digits do not fit an integer.
std::optional<int> findLatestBuildNumber(const QString& aVersionsText);

// "major.minor.patch" of the announced version when it is newer than the
// running one; empty when it is not, when there is no "latest=" line or when
// the running version cannot be read. Raises as findLatestBuildNumber.
QString newerVersionText(const QString& aVersionsText, const QString& aRunningVersion);

// The notice: the text of "NEW_VERSION_IS_AVAILABLE1", the version and the
// text of "NEW_VERSION_IS_AVAILABLE2", joined with nothing between them.
QString newVersionNoticeText(const QString& aText1, const QString& aVersion, const QString& aText2);

// What the check reads of the window, copied on the main thread before the
// task starts (the task never reads the window itself).
struct TUpdateCheckSettings {
    QString VersionsUrl;
    QString RunningVersion;
    QString NoticeText1;   // "NEW_VERSION_IS_AVAILABLE1" in the current language
    QString NoticeText2;   // "NEW_VERSION_IS_AVAILABLE2"
    TCatalogPassSettings Catalog;
};
TUpdateCheckSettings updateCheckSettings(const QString& aVersionsUrl, const TKV_Options& aOptions,
                                         const TMultiLang& aTexts, const QString& aLangID);

// The main-thread side of a check; every member is called on the main thread.
struct TUpdateCheckTarget {
    // showNewVersionDialog with the new version's text and the whole notice.
    std::function<void(const QString& aVersion, const QString& aNotice)> ShowNewVersion;
    // rearmUpdateTimer: the next check a day later.
    std::function<void()> Rearm;
    TCatalogPassTarget Catalog;
};

struct TUpdateCheckOutcome {
    bool Failed = false;      // the fetch or the versions text failed; nothing was queued
    QString ErrorText;
    QString NewVersion;       // the version the notice was queued for, or empty
    TCatalogPassOutcome Catalog;
};

// runUpdateCheck, the task body: fetch the versions text; queue the notice
// when it announces a newer version; the catalog pass over the same text;
// queue the re-arming of the timer. A failed fetch or an unusable "latest="
// number ends it before anything is queued (the timer then stays off).
TUpdateCheckOutcome runUpdateCheck(const TUpdateCheckSettings& aSettings, const TCatalogPassHooks& aHooks,
                                   const TUpdateCheckTarget& aTarget);
