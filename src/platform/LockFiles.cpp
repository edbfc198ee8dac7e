#include "platform/LockFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file at path is still the one fd is open on: its last holder did not
// remove it (or another file take its name) between our open and our lock.
bool samePlace(int fd, const QByteArray& path) {
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// A lock taken and found removed meanwhile is tried again; each retry means
// another copy took and let go of the lock in between, so this bounds nothing
// a person would wait for.
constexpr int kMaxReopens = 1000;

} // namespace

TLockFile::TLockFile(QString path) : FPath(std::move(path)) {}

TLockFile::~TLockFile() { unlock(); }

bool TLockFile::tryLock() {
    if (FFd >= 0) return true;
    FError = 0;
    const QByteArray path = QFile::encodeName(FPath);
    for (int attempt = 0; attempt < kMaxReopens; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            FError = errno;
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            FError = error == EWOULDBLOCK ? 0 : error;
            return false;
        }
        if (!samePlace(fd, path)) {
            // Its holder removed it after we opened it: the lock lives on under a new file.
            ::close(fd);
            continue;
        }
        // Who holds it, for the message of a copy that has to wait; the lock
        // itself is the kernel's, so a file left empty by a kill means nothing.
        const QByteArray info = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                QCoreApplication::applicationName().toUtf8() + '\n' +
                                QSysInfo::machineHostName().toUtf8() + '\n';
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(fd, info.constData(), size_t(info.size()), 0);
        }
        FFd = fd;
        return true;
    }
    return false;
}

void TLockFile::unlock() {
    if (FFd < 0) return;
    // Removed while still held: a copy that opened this file meanwhile finds it
    // gone once it gets the kernel lock, and makes a new one.
    const QByteArray path = QFile::encodeName(FPath);
    if (samePlace(FFd, path)) ::unlink(path.constData());
    ::close(FFd);
    FFd = -1;
}

bool removeUnownedLockFile(const QString& lockPath) {
    const QByteArray path = QFile::encodeName(lockPath);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) removed = samePlace(fd, path) && ::unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}

qint64 lockHolderOf(const QString& lockPath) {
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    bool ok = false;
    const qint64 pid = file.readLine(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

TLockAttempt takeLockFile(const QString& lockPath, int waitMs) {
    TLockAttempt attempt;
    auto lock = std::make_unique<TLockFile>(lockPath);
    QElapsedTimer waited;
    waited.start();
    unsigned long pauseMs = 1;
    for (;;) {
        if (lock->tryLock()) {
            attempt.Lock = std::move(lock);
            return attempt;
        }
        if (lock->errorNumber() != 0) {
            attempt.Refused = true;
            attempt.Reason = QString::fromLocal8Bit(std::strerror(lock->errorNumber()));
            return attempt;
        }
        const qint64 left = waitMs - waited.elapsed();
        if (left <= 0) break;
        // Short pauses first: a lock is mostly held for the few milliseconds of one write.
        QThread::msleep(std::min<unsigned long>(pauseMs, static_cast<unsigned long>(left)));
        pauseMs = std::min<unsigned long>(pauseMs * 2, 16);
    }
    const qint64 pid = lockHolderOf(lockPath);
    if (pid > 0)
        attempt.Reason = QStringLiteral("another running copy (process %1) holds the lock %2").arg(pid).arg(lockPath);
    else
        attempt.Reason = QStringLiteral("another running copy holds the lock %1").arg(lockPath);
    return attempt;
}
