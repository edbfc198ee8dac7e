#include "platform/SafeFileWrite.h"

#include "platform/LockFiles.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>

namespace {

// Writes every byte, unbuffered. A disk that fills up first takes part of a
// write without complaint; only the next write fails, and with the system's
// reason ("No space left on device"), which a single short write would have
// left as "Unknown error".
bool writeEveryByte(QSaveFile& file, std::string_view bytes) {
    const auto size = static_cast<qint64>(bytes.size());
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.write(bytes.data() + done, size - done);
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

} // namespace

bool writeFileReplacing(const QString& fileName, std::string_view bytes, QString* errorText) {
    QSaveFile file(fileName);
    // The reason is taken where a step fails: commit closes the file, and
    // closing forgets why a write failed.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && writeEveryByte(file, bytes);
    if (!written || !file.commit()) {
        if (errorText) *errorText = file.errorString();
        file.cancelWriting();
        return false;
    }
    removeStaleSaveLeftovers(fileName);
    return true;
}

void writeFileReplacingOrThrow(const QString& fileName, std::string_view bytes) {
    QString error;
    if (!writeFileReplacing(fileName, bytes, &error)) throw std::runtime_error(error.toStdString());
}

namespace {

// The end of every lock wait, on the monotonic clock (ms); none until limitSharedFileLockWaits.
std::atomic<qint64> gLockWaitDeadline{std::numeric_limits<qint64>::max()};

qint64 monotonicMs() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

int boundedLockWait(int lockWaitMs) {
    const qint64 deadline = gLockWaitDeadline.load();
    if (deadline == std::numeric_limits<qint64>::max()) return lockWaitMs;
    return int(std::clamp<qint64>(deadline - monotonicMs(), 0, lockWaitMs));
}

} // namespace

void limitSharedFileLockWaits(int totalMs) {
    gLockWaitDeadline = totalMs < 0 ? std::numeric_limits<qint64>::max() : monotonicMs() + totalMs;
}

bool updateSharedFile(const QString& fileName, const TSharedFileMerge& merge, QString* errorText, int lockWaitMs) {
    auto fail = [&](const QString& reason) {
        if (errorText) *errorText = reason;
        return false;
    };
    // A lock no live process holds (a copy that crashed, or was killed while
    // making it) is stale at once: it never blocks a save.
    const TLockAttempt lock = takeLockFile(fileName + QStringLiteral(".lock"), boundedLockWait(lockWaitMs));
    if (!lock && !lock.Refused) return fail(lock.Reason);

    std::optional<QByteArray> onDisk;
    QFile current(fileName);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly)) return fail(current.errorString());
        onDisk = current.readAll();
        if (current.error() != QFileDevice::NoError) return fail(current.errorString());
        current.close();
    }
    std::optional<QByteArray> merged;
    try {
        merged = merge(onDisk);
    } catch (const std::exception& e) {
        return fail(QString::fromStdString(e.what()));
    }
    if (!merged || (onDisk && *merged == *onDisk)) return true;
    // The folder refuses the lock, so it refuses the file too: the reason is the
    // system's, and the change goes where it can still be written.
    QString writeError;
    if (!lock.Refused && writeFileReplacing(fileName, *merged, &writeError)) return true;
    return fail(withRescuedCopy(fileName, *merged, lock.Refused ? lock.Reason : writeError));
}

namespace {

// One folder per run for the changes the data folder refused:
// "unsaved-XXXXXX" in the user's state folder, made on first use.
QString rescueFolder() {
    static const QString folder = []() -> QString {
        const QString state = userStateFolder();
        if (state.isEmpty() || !QDir().mkpath(state)) return QString();
        QTemporaryDir dir(QDir(state).filePath(QStringLiteral("unsaved-XXXXXX")));
        if (!dir.isValid()) return QString();
        dir.setAutoRemove(false);
        return dir.path();
    }();
    return folder;
}

} // namespace

QString userStateFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative path in the variable is ignored, as the XDG base directory rules say.
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty()) return QString();
        state = QDir(home).filePath(QStringLiteral(".local/state"));
    }
    return QDir(state).filePath(QStringLiteral("korvel"));
}

QString withRescuedCopy(const QString& fileName, const QByteArray& bytes, const QString& reason) {
    const QString folder = rescueFolder();
    if (folder.isEmpty()) return reason;
    const QString copy = QDir(folder).filePath(QFileInfo(fileName).fileName());
    // Made again if it went since (cleared by hand, say).
    if (!QDir().mkpath(folder) || !writeFileReplacing(copy, bytes)) return reason;
    return QStringLiteral("%1 (%2). The changes were written to %3 instead; copy that file there once %4 can be "
                          "written")
        .arg(reason, QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(copy),
             QDir::toNativeSeparators(QFileInfo(fileName).absolutePath()));
}

namespace {

// "<name>.<yyyyMMdd-hhmmss>.bak" beside the file, with a counter when that is taken.
QString freeKeepName(const QString& fileName) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = fileName + QLatin1Char('.') + stamp + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(target) && n < 1000; ++n)
        target = fileName + QLatin1Char('.') + stamp + QLatin1Char('-') + QString::number(n) + QStringLiteral(".bak");
    return QFileInfo::exists(target) ? QString() : target;
}

} // namespace

QString keepUnreadableFile(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) return {};
    const QString target = freeKeepName(fileName);
    if (target.isEmpty() || !QFile::rename(fileName, target)) return {};
    return target;
}

int removeStaleSaveLeftovers(const QString& fileName) {
    const QFileInfo info(fileName);
    const QDir folder = info.absoluteDir();
    // QSaveFile's temporary file: the name, a dot and six letters or digits.
    const QStringList names = folder.entryList({info.fileName() + QStringLiteral(".??????")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kStaleSaveLeftoverSeconds);
    int removed = 0;
    for (const QString& name : names) {
        const QString suffix = name.right(6);
        if (!std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; }))
            continue;
        const QFileInfo leftover(folder.filePath(name));
        if (leftover.lastModified().toUTC() < before && QFile::remove(leftover.filePath())) ++removed;
    }
    return removed;
}

QString keepCopyOfFile(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.isFile()) return {};
    // A file left in use is met again at every start: one copy of the same bytes is enough.
    QFile original(fileName);
    if (!original.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = original.readAll();
    original.close();
    const QDir folder = info.absoluteDir();
    const QStringList kept = folder.entryList({info.fileName() + QStringLiteral(".*.bak")}, QDir::Files, QDir::Name);
    for (const QString& name : kept) {
        QFile copy(folder.filePath(name));
        if (copy.size() == bytes.size() && copy.open(QIODevice::ReadOnly) && copy.readAll() == bytes)
            return copy.fileName();
    }
    const QString target = freeKeepName(fileName);
    if (target.isEmpty() || !QFile::copy(fileName, target)) return {};
    return target;
}
