#include "io/uAutosave.h"

#include "platform/LockFiles.h"
#include "platform/SafeFileWrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>
#include <vector>

QString autosaveFilePath(const QString& appDataPath, const QString& randomStr) {
    return QDir(appDataPath).filePath(QStringLiteral("autosave_") + randomStr + QStringLiteral(".tmp"));
}

double secondsBetween(TDateTime earlier, TDateTime later) { return (later - earlier) * 24.0 * 60.0 * 60.0; }

bool isAutosaveDue(const TShapeList& document, TDateTime now) {
    if (!document.FIsChanged) return false;
    if (!(document.FLastChangeTime > document.FLastSavedTime)) return false;
    if (secondsBetween(document.FLastOperatedTime, now) < kAutosaveQuietSeconds) return false;
    if (secondsBetween(document.FLastSavedTime, now) < kAutosaveQuietSeconds) return false;
    return true;
}

QStringList listAutosaveFiles(const QString& appDataPath) {
    const QDir dir(appDataPath);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("autosave*.tmp")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Newest first: after several crashes the latest work is the one offered.
    std::vector<std::pair<QDateTime, QString>> dated;
    for (const QFileInfo& file : files) dated.emplace_back(file.lastModified(), file.filePath());
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList paths;
    for (const auto& [when, path] : dated) paths << path;
    return paths;
}

QString keepUnrecoveredAutosave(const QString& autosavePath) {
    const QString kept = keepUnreadableFile(autosavePath);
    return kept.isEmpty() ? autosavePath : kept;
}

QString autosaveLockPath(const QString& autosavePath) { return autosavePath + QStringLiteral(".lock"); }

std::unique_ptr<TLockFile> tryLockAutosaveFile(const QString& autosavePath) {
    // Only a lock no live process holds counts as stale, never one that is
    // merely old (a copy of the program may run for weeks); an empty one left
    // by a kill while it was being made never hides the autosave beside it.
    return takeLockFile(autosaveLockPath(autosavePath), 0).Lock;
}

int removeStaleAutosaveLocks(const QString& appDataPath) {
    const QDir dir(appDataPath);
    static const QString kLockSuffix = QStringLiteral(".lock");
    int removed = 0;
    for (const QString& name : dir.entryList({QStringLiteral("autosave*.tmp.lock")}, QDir::Files | QDir::Hidden)) {
        const QString autosave = dir.filePath(name.chopped(kLockSuffix.size()));
        if (QFileInfo::exists(autosave)) continue;
        // Taking the lock succeeds only for a stale one; releasing it deletes it.
        if (tryLockAutosaveFile(autosave)) ++removed;
    }
    return removed;
}

TAutosaveClaim claimAutosaveName(const QString& appDataPath, const QString& firstRandomStr,
                                 const std::function<std::uint32_t()>& draw) {
    TAutosaveClaim claim;
    QString candidate = firstRandomStr.isEmpty() ? QString::number(draw()) : firstRandomStr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (attempt > 0) candidate = QString::number(draw());
        const QString path = autosaveFilePath(appDataPath, candidate);
        if (QFileInfo::exists(path)) continue;
        if (auto lock = tryLockAutosaveFile(path)) {
            claim.RandomStr = candidate;
            claim.Lock = std::move(lock);
            return claim;
        }
    }
    claim.RandomStr = candidate;
    return claim;
}

std::uint32_t drawAutosaveNumber() { return QRandomGenerator::global()->bounded(1000000000u); }
