// Autosave files of the project document: their names in the data folder,
// the rule for when the one-second timer writes a changed document, where a
// recovered file that did not load is kept, and the lock by which a running
// copy of the program keeps every other copy off its own autosave file (and off
// one it is recovering). The main window
// owns the timer and the locks and calls these.
#pragma once

#include "model/UKorvel_document.h"

#include "platform/LockFiles.h"
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

// Both quiet periods of the rule: since the last edit and since the last save.
inline constexpr double kAutosaveQuietSeconds = 3.0;

// "autosave_" + randomStr + ".tmp" in the data folder.
QString autosaveFilePath(const QString& appDataPath, const QString& randomStr);

// Seconds from earlier to later, two document times (days), in double
// precision so that three seconds stay three seconds at any date.
double secondsBetween(TDateTime earlier, TDateTime later);

// The timer's rule: the document is marked changed, changed after its last
// save, and at least three seconds have passed both since the last edit
// (FLastOperatedTime) and since the last save (FLastSavedTime).
bool isAutosaveDue(const TShapeList& document, TDateTime now);

// The data folder's own files (not those of its subfolders) named
// "autosave*.tmp", the most recently written first (by name among equals).
QStringList listAutosaveFiles(const QString& appDataPath);

// A recovered autosave file that did not load is the only copy of the lost
// work: it goes aside, to "<autosave name>.<date>.bak" (keepUnreadableFile),
// where neither a later recovery nor a user clearing out old files takes it.
// Returns where the file is now (where it stayed when it could not be moved).
// The caller holds the file's lock meanwhile, so no other copy takes it. (A
// file being recovered keeps its autosave name and lock until a newer autosave
// of its drawing is on disk: a crash meanwhile leaves it for the next start.)
QString keepUnrecoveredAutosave(const QString& autosavePath);

// The lock beside an autosave file: its path + ".lock" (which the
// "autosave*.tmp" listing does not match).
QString autosaveLockPath(const QString& autosavePath);

// Takes the lock of an autosave file without waiting. Fails while another
// running copy (or another lock object of this process) holds it; a lock
// left behind by a copy that ended without releasing it is taken over.
std::unique_ptr<TLockFile> tryLockAutosaveFile(const QString& autosavePath);

// Removes the locks that copies which ended without releasing them (a crash)
// left beside no autosave file, so that they do not pile up in the data
// folder. Locks that a running copy holds, and locks beside an autosave file
// (recovery takes those over), stay. Returns how many went.
int removeStaleAutosaveLocks(const QString& appDataPath);

// The autosave name a copy of the program writes to for its whole life, with
// its lock held.
struct TAutosaveClaim {
    QString RandomStr;
    std::unique_ptr<TLockFile> Lock;
};

// Draws numbers with draw (first firstRandomStr, when given) until one names
// no existing autosave file and its lock can be taken; gives up after 100
// draws with the last number and no lock (the folder is then unusable
// anyway and saving will say so).
TAutosaveClaim claimAutosaveName(const QString& appDataPath, const QString& firstRandomStr,
                                 const std::function<std::uint32_t()>& draw);

// A random number from 0 to 999,999,999: wide enough that two copies of the
// program practically never draw the same.
std::uint32_t drawAutosaveNumber();
