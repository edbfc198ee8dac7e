// Lock files beside the files that running copies of the program share (the
// per-user files, each copy's autosave file). A lock is held exactly while its
// owner holds a kernel lock (flock) on the lock file, from the moment it takes
// it until it lets go: the kernel drops that lock when the owner dies, so a
// lock left by a crash, an empty one left by a kill while it was being made
// included, is stale at once, whatever its age or contents. The file is only
// ever removed by a process holding the kernel lock on it, and a taker checks,
// once it holds the kernel lock, that the file it locked is still the one under
// the name; so no two processes ever hold one lock.
#pragma once

#include <QString>

#include <memory>

// One lock file, held from a successful tryLock until unlock or destruction.
class TLockFile {
public:
    explicit TLockFile(QString path);
    ~TLockFile();
    TLockFile(const TLockFile&) = delete;
    TLockFile& operator=(const TLockFile&) = delete;

    // Takes the lock without waiting. False when a live process holds it, or
    // when the lock file cannot be made or opened (then errorNumber says why).
    bool tryLock();
    // Removes the lock file (while still holding it, so no taker is misled) and lets go.
    void unlock();
    bool isLocked() const { return FFd >= 0; }
    const QString& fileName() const { return FPath; }
    // The system's error number of the last failed tryLock (0 when another copy held the lock).
    int errorNumber() const { return FError; }

private:
    QString FPath;
    int FFd = -1;
    int FError = 0;
};

// Removes the lock file when no live process holds it, whatever its age or
// contents. True when it went; false when it is held, absent, or the system
// cannot tell.
bool removeUnownedLockFile(const QString& lockPath);

// The process that holds the lock at lockPath, as it wrote itself into the file
// (0 when the file names none).
qint64 lockHolderOf(const QString& lockPath);

struct TLockAttempt {
    std::unique_ptr<TLockFile> Lock;  // held when the lock was taken
    // Why it was not: another running copy holds it (its process named), or
    // the system's reason the lock file cannot be made ("Permission denied",
    // "Read-only file system").
    QString Reason;
    // The folder refuses the lock file (permission, read-only file system):
    // nothing can be written there, whoever waits.
    bool Refused = false;
    explicit operator bool() const { return Lock != nullptr; }
};

// Takes the lock at lockPath, waiting up to waitMs for a live owner to let go.
TLockAttempt takeLockFile(const QString& lockPath, int waitMs);
