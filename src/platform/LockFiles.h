// Lock files beside the files that running copies of the program share (the
// per-user files, each copy's autosave file). QLockFile makes and holds them;
// this unit decides when one is stale and says why one cannot be taken. A lock
// is stale exactly when no live process holds it: its owner keeps a kernel lock
// (flock) on the file for as long as it holds it, and the kernel drops that
// lock when the owner dies. So a lock left by a crash, an empty one left by a
// kill while it was being made included, is stale at once, whatever its age.
#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Removes the lock file when no live process holds it, whatever its age or
// contents. True when it went; false when it is held, absent, or the system
// cannot tell (then QLockFile's own judgement stands).
bool removeUnownedLockFile(const QString& lockPath);

struct TLockAttempt {
    std::unique_ptr<QLockFile> Lock;  // held when the lock was taken
    // Why it was not: another running copy holds it (its process named), or
    // the system's reason the lock file cannot be made ("Permission denied",
    // "Read-only file system").
    QString Reason;
    // The folder refuses the lock file (permission, read-only file system):
    // nothing can be written there, whoever waits.
    bool Refused = false;
    explicit operator bool() const { return Lock != nullptr; }
};

// Takes the lock at lockPath, waiting up to waitMs for a live owner to let go;
// a stale lock is removed first, and again whenever it turns stale meanwhile.
TLockAttempt takeLockFile(const QString& lockPath, int waitMs);
