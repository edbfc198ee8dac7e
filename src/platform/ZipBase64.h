// Zip archives held in memory and carried as Base64 text: the backdrop picture
// a project embeds (one deflated entry), the demo projects and built-in parts
// compiled into the program (unpacked into the data folder). Archives come
// from files the user opens, so every read is bounded: entries are inflated
// up to a size limit and entry names that could escape the target folder are
// refused.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zipbase64 {

// The largest entry the readers inflate unless told otherwise.
inline constexpr std::int64_t kDefaultEntrySizeLimit = 256LL * 1024 * 1024;

// One entry of an archive to write: a folder (no data) or a file holding Data.
// Names are archive paths ("repository/index.txt"), stored as UTF-8.
struct TZipEntryToWrite {
    QString Name;
    QByteArray Data;
    bool IsFolder = false;
};

// A zip archive of the entries in order, the files deflated at
// compressionLevel (1 to 9; 0 is libzip's default), every entry dated
// modified when that is valid (else libzip dates them). Empty only when
// libzip fails (out of memory).
QByteArray zipEntries(const std::vector<TZipEntryToWrite>& entries, int compressionLevel = 0,
                      const QDateTime& modified = {});

// A zip archive with one entry of the given name holding data, deflated.
// Empty only when libzip fails (out of memory).
QByteArray zipOneEntry(const QString& entryName, const QByteArray& data);

// What unzipSingleEntry found.
struct TSingleEntry {
    bool IsArchive = false;   // the bytes open as a zip archive
    std::int64_t EntryCount = 0;
    // The only entry's bytes; none unless the archive holds exactly one entry
    // that could be inflated within the limit.
    std::optional<QByteArray> Data;
    QString Error;            // why there is no data (empty for a count other than one)
};

// The single entry of an archive, whatever its name. An archive with no or
// several entries gives no data and no error; bytes that are no zip archive,
// an entry larger than sizeLimit (by its header or by what inflates) or a
// damaged entry give no data and an error.
TSingleEntry unzipSingleEntry(const QByteArray& archive, std::int64_t sizeLimit = kDefaultEntrySizeLimit);

// What an entry's first bytes say the whole entry may hold: a byte count, or
// none with the reason the entry is refused.
using TEntryBound = std::function<std::optional<std::int64_t>(const QByteArray& head, QString* reason)>;

// unzipSingleEntry for an entry whose first bytes tell what the rest may be
// (a picture's header): the size the archive declares is checked against
// sizeLimit, the first headBytes are inflated and handed to bound, and the
// entry is refused, before the rest is inflated, when bound refuses it or its
// declared size exceeds what bound allows; inflating stops at that bound too.
TSingleEntry unzipSingleEntry(const QByteArray& archive, std::int64_t sizeLimit, std::int64_t headBytes,
                              const TEntryBound& bound);

// The names of the archive's entries in archive order, with their dates;
// none when the bytes are no zip archive.
struct TEntryInfo {
    QString Name;
    QDateTime Modified;
    std::int64_t Size = 0;
};
std::optional<std::vector<TEntryInfo>> listEntries(const QByteArray& archive);

// Base64 in MIME form: lines of 76 characters separated by CR LF (no line
// break after the last line).
QString toBase64Mime(const QByteArray& data);
// Decodes Base64, ignoring line breaks and blanks; none for any other
// character that does not belong to Base64 or for broken padding.
std::optional<QByteArray> fromBase64(const QString& text);

// An entry name that may be unpacked under a folder: relative, no "..", no
// drive letter, not empty.
bool isSafeEntryName(const QString& name);

// Raised by unzipBase64ToFolder when the text is no Base64 zip archive or an
// entry can't be written.
class EZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes the Base64 text into a zip archive and unpacks every entry under
// folder (entry names are folder-relative UTF-8 paths; folders are made). A
// target that exists as a file is written again only when the entry is dated
// later than the file's modification time and the entry's file name is
// neither "repository_tree.json" nor "repository_index.txt" (the user's own
// index and tree are never replaced); otherwise it is left alone. Entries with unsafe
// names are skipped. Returns the target paths of all other entries, in
// archive order. Files are written through a temporary file and renamed.
QStringList unzipBase64ToFolder(const QString& base64Text, const QString& folder,
                                std::int64_t entrySizeLimit = kDefaultEntrySizeLimit);

// The same with a bound for each entry by its name (entryLimit) and one for
// all entries together (totalLimit): the sizes the archive declares are
// checked against both before anything is inflated or written, and the
// bytes inflated are held to them as well.
QStringList unzipBase64ToFolder(const QString& base64Text, const QString& folder,
                                const std::function<std::int64_t(const QString& name)>& entryLimit,
                                std::int64_t totalLimit);

} // namespace zipbase64
