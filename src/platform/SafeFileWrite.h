// Writing a whole file so that a failure never leaves it half written: the
// bytes go to a temporary file that replaces the old one only once complete.
// Every file of the user's data is saved through here, and so are the files
// that two running copies share and the files that could not be read.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

// True when the file now holds exactly these bytes; otherwise the old file is
// untouched and errorText (when given) says why. A written file's leftovers of
// earlier saves killed before they were done ("<name>.XXXXXX" beside it, older
// than kStaleSaveLeftoverSeconds) are removed.
bool writeFileReplacing(const QString& fileName, std::string_view bytes, QString* errorText = nullptr);

inline bool writeFileReplacing(const QString& fileName, const QByteArray& bytes, QString* errorText = nullptr) {
    return writeFileReplacing(fileName, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                              errorText);
}

// As writeFileReplacing, raising std::runtime_error with the reason instead.
void writeFileReplacingOrThrow(const QString& fileName, std::string_view bytes);
inline void writeFileReplacingOrThrow(const QString& fileName, const QByteArray& bytes) {
    writeFileReplacingOrThrow(fileName, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// Merges this copy's changes into a per-user file another running copy may have
// written since this one read it. Under a lock beside the file ("<name>.lock"),
// merge gets the bytes on disk now (nullopt when there is no file) and returns
// the bytes to write, or nullopt to leave the file as it is; it may throw
// std::runtime_error to refuse (the reason lands in errorText). The write is a
// writeFileReplacing. False, with the reason, when the lock could not be taken
// within lockWaitMs, the merge refused or the write failed.
using TSharedFileMerge = std::function<std::optional<QByteArray>(const std::optional<QByteArray>& onDisk)>;
// A lock left by a copy that is no longer running is taken at once. When the
// folder refuses the lock or the file (no write permission, a read-only file
// system), the reason is the system's and the merged bytes are written to a
// folder of this run in the user's state folder instead; the reason then says
// where (withRescuedCopy), and the result is still false.
bool updateSharedFile(const QString& fileName, const TSharedFileMerge& merge, QString* errorText = nullptr,
                      int lockWaitMs = 5000);

// From now on, every lock wait of updateSharedFile ends within totalMs from
// now, all of them together: an end on a signal never waits long on another
// running copy, however many files it writes. A negative totalMs lifts the limit.
void limitSharedFileLockWaits(int totalMs);

// Where what the data folder refused is kept: "korvel" in $XDG_STATE_HOME
// (by default ~/.local/state), a folder a restart keeps (the system's
// temporary folder may be cleared at boot). Empty when HOME is not known.
QString userStateFolder();

// Writes bytes meant for fileName to this run's folder for refused changes
// ("unsaved-XXXXXX" in userStateFolder) and returns the reason followed by
// where they went (the reason alone when they could not be written there either).
QString withRescuedCopy(const QString& fileName, const QByteArray& bytes, const QString& reason);

// How old a "<name>.XXXXXX" beside a file must be before it counts as the
// leftover of a save that was killed: no save takes this long.
inline constexpr int kStaleSaveLeftoverSeconds = 600;

// Removes the leftovers of killed saves of fileName. Returns how many went.
int removeStaleSaveLeftovers(const QString& fileName);

// Moves a file the program could not read out of the way of a later save:
// renamed beside itself to "<name>.<yyyyMMdd-hhmmss>.bak" (a counter is added
// when that name is taken). Returns the new path, or an empty text when the file
// is absent or could not be moved (the caller must then not write over it).
QString keepUnreadableFile(const QString& fileName);

// Keeps a copy of a file that was read only in part, under the same dated
// name as keepUnreadableFile; the file itself stays in use. A copy of the same
// bytes kept earlier is reused, so a file met at every start is copied once.
// Returns the copy's path, or an empty text when there is no file or it could
// not be copied.
QString keepCopyOfFile(const QString& fileName);
