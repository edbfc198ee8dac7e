#include "platform/LockFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock file is made (open with O_EXCL), then locked, then written; between the
// first two steps it is empty and unlocked although its maker lives. An empty,
// unlocked file is looked at once more after this pause before it counts as stale.
constexpr unsigned long kMakingPauseMs = 25;

enum class TOwner { Nobody, Someone, Unknown, Gone };

// Whether a live process holds the lock on the file at path. With Nobody, fd
// is open on the file and holds the kernel lock itself (the caller closes it).
TOwner ownerOf(const QByteArray& path, int& fd, bool& empty) {
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? TOwner::Gone : TOwner::Unknown;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        fd = -1;
        return error == EWOULDBLOCK ? TOwner::Someone : TOwner::Unknown;
    }
    struct stat st {};
    empty = ::fstat(fd, &st) == 0 && st.st_size == 0;
    return TOwner::Nobody;
}

// The file at path is still the one fd is open on (no other copy replaced it meanwhile).
bool samePlace(int fd, const QByteArray& path) {
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// The system's reason a lock file cannot be made at path: the same call
// QLockFile makes, whose error it reports only as a kind.
QString systemReasonForLock(const QString& lockPath) {
    const QByteArray path = QFile::encodeName(lockPath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // It could be made after all (the folder changed meanwhile): not ours to keep.
        ::close(fd);
        ::unlink(path.constData());
        return {};
    }
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool removeUnownedLockFile(const QString& lockPath) {
    const QByteArray path = QFile::encodeName(lockPath);
    for (int look = 0; look < 2; ++look) {
        int fd = -1;
        bool empty = false;
        if (ownerOf(path, fd, empty) != TOwner::Nobody) return false;
        if (empty && look == 0) {
            // Perhaps still being made: its maker locks and fills it at once.
            ::close(fd);
            QThread::msleep(kMakingPauseMs);
            continue;
        }
        // Removed while this process holds the kernel lock on that very file.
        const bool removed = samePlace(fd, path) && ::unlink(path.constData()) == 0;
        ::close(fd);
        return removed;
    }
    return false;
}

TLockAttempt takeLockFile(const QString& lockPath, int waitMs) {
    TLockAttempt attempt;
    auto lock = std::make_unique<QLockFile>(lockPath);
    // Staleness is judged here, by owner; never by age (a copy may hold its
    // autosave lock for weeks, and an empty file has no age worth trusting).
    lock->setStaleLockTime(0);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        removeUnownedLockFile(lockPath);
        if (lock->tryLock(0)) {
            attempt.Lock = std::move(lock);
            return attempt;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            attempt.Refused = true;
            attempt.Reason = systemReasonForLock(lockPath);
            if (attempt.Reason.isEmpty())
                attempt.Reason = QStringLiteral("the lock file %1 cannot be made").arg(lockPath);
            return attempt;
        }
        if (waited.elapsed() >= waitMs) break;
        QThread::msleep(20);
    }
    qint64 pid = 0;
    QString host, application;
    if (lock->getLockInfo(&pid, &host, &application) && pid > 0)
        attempt.Reason = QStringLiteral("another running copy (process %1) holds the lock %2").arg(pid).arg(lockPath);
    else
        attempt.Reason = QStringLiteral("another running copy holds the lock %1").arg(lockPath);
    return attempt;
}
