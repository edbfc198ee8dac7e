// Zip archives in memory over libzip, and MIME Base64.
#include "platform/ZipBase64.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

namespace zipbase64 {

namespace {

// Lets every early return drop an open archive without writing it. After a successful zip_close
// the handle is already gone, so the owner must release it first, as zipEntries does.
struct ArchiveDiscard {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscard>;

struct FileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using FilePtr = std::unique_ptr<zip_file_t, FileClose>;

// Copies the message before zip_error_fini, since the text may belong to the error object. The
// error is finished afterwards and must not be finished again by the caller.
QString libzipError(zip_error_t& error) {
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Opens the bytes read-only; libzip reads them in place, so they must outlive
// the archive.
ArchivePtr openArchive(const QByteArray& bytes, QString* errorText) {
    // libzip takes no bytes for an empty archive; an empty text is no archive here.
    if (bytes.isEmpty()) {
        if (errorText) *errorText = QStringLiteral("no data");
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!src) {
        if (errorText) *errorText = libzipError(error);
        return nullptr;
    }
    // On success the archive takes over src and frees it with itself. On failure src still belongs
    // to this function, hence the explicit free below.
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!za) {
        zip_source_free(src);
        if (errorText) *errorText = libzipError(error);
        return nullptr;
    }
    zip_error_fini(&error);
    return ArchivePtr(za);
}

// The size the archive declares for the entry; none when it declares none.
std::optional<std::int64_t> declaredSize(zip_t* za, zip_uint64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    // The valid bits say which fields libzip filled in; without ZIP_STAT_SIZE the size field means
    // nothing.
    if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    // libzip sizes are unsigned 64-bit. One above INT64_MAX would turn negative in the cast and
    // slip under every limit, so it is held at INT64_MAX instead.
    return st.size > zip_uint64_t(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(st.size);
}

// Inflates into data until it holds upTo bytes or the entry ends; false past
// limit or on a damaged entry.
bool inflateInto(zip_file_t* file, QByteArray& data, std::int64_t upTo, std::int64_t limit, QString* errorText) {
    char buffer[65536];
    while (data.size() < upTo) {
        // Never asks for more than is missing up to upTo, so a head read stops exactly there and
        // the next call on the same file goes on from that position.
        const std::int64_t want = std::min<std::int64_t>(sizeof buffer, upTo - data.size());
        const zip_int64_t n = zip_fread(file, buffer, static_cast<zip_uint64_t>(want));
        if (n < 0) {
            if (errorText) *errorText = QString::fromUtf8(zip_file_strerror(file));
            return false;
        }
        if (n == 0) break;
        // Checked before appending, so data never grows past limit. With a limit of 100000, a
        // first chunk of 65536 bytes is kept, and a second of 40000 would make 105536 and is
        // refused.
        if (data.size() + n > limit) {
            if (errorText) *errorText = QStringLiteral("the entry is larger than %1 bytes").arg(limit);
            return false;
        }
        data.append(buffer, static_cast<qsizetype>(n));
    }
    return true;
}

// The entry's bytes, inflated up to limit; the header's size is not trusted.
std::optional<QByteArray> readEntry(zip_t* za, zip_uint64_t index, std::int64_t limit, QString* errorText,
                                    std::int64_t headBytes = 0, const TEntryBound& bound = {}) {
    // A declared size above the limit is refused before anything is inflated. A smaller or absent
    // one proves nothing, so inflateInto still counts the real bytes.
    const std::optional<std::int64_t> declared = declaredSize(za, index);
    if (declared && *declared > limit) {
        if (errorText) *errorText = QStringLiteral("the entry is larger than %1 bytes").arg(limit);
        return std::nullopt;
    }
    FilePtr file(zip_fopen_index(za, index, 0));
    if (!file) {
        if (errorText) *errorText = QString::fromUtf8(zip_strerror(za));
        return std::nullopt;
    }
    QByteArray data;
    // With a bound, the entry is read in two steps: up to headBytes first, then bound looks at
    // those bytes and returns how many the whole entry may hold, or nothing to refuse it with a
    // reason. The head may be shorter than headBytes when the entry ends early.
    if (bound) {
        // The head decides how much the rest may hold.
        if (!inflateInto(file.get(), data, std::min(headBytes, limit + 1), limit, errorText)) return std::nullopt;
        QString reason;
        const std::optional<std::int64_t> usable = bound(data, &reason);
        if (!usable) {
            if (errorText) *errorText = reason;
            return std::nullopt;
        }
        // The bound can only tighten the limit; a larger answer changes nothing. With a limit of
        // 1000 and an answer of 600, a declared size of 700 is refused at once. If the entry
        // declares nothing and the head is 100 bytes, reading goes on with a limit of 600.
        if (*usable < limit) {
            if ((declared && *declared > *usable) || data.size() > *usable) {
                if (errorText)
                    *errorText = QStringLiteral("the entry holds %1 bytes, more than its content can use (%2)")
                                     .arg(declared ? *declared : std::int64_t(data.size()))
                                     .arg(*usable);
                return std::nullopt;
            }
            limit = *usable;
        }
    }
    // Continues after the head, if one was read, and appends to the same data. An upTo of
    // INT64_MAX means until the entry ends or the limit is passed.
    if (!inflateInto(file.get(), data, INT64_MAX, limit, errorText)) return std::nullopt;
    return data;
}

// Takes the stored bytes as UTF-8 without letting libzip guess another encoding. A name that
// cannot be read comes back empty, which isSafeEntryName refuses.
QString entryName(zip_t* za, zip_uint64_t index) {
    const char* raw = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    return raw ? QString::fromUtf8(raw) : QString();
}

QDateTime entryDate(zip_t* za, zip_uint64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_MTIME)) return {};
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.mtime));
}

// Compares only the last path section, so the two names count in whatever folder they lie. Case
// matters. Unpacking uses this to keep an existing file of that name even when the archive holds a
// newer one.
bool isProtectedEntry(const QString& name) {
    const QString file = name.section(QLatin1Char('/'), -1);
    return file == QLatin1String("repository_tree.json") || file == QLatin1String("repository_index.txt");
}

} // namespace

// Builds the archive in a growing memory source, then reads that source back into a byte array. A
// failure at any step gives an empty array, never a partial archive.
QByteArray zipEntries(const std::vector<TZipEntryToWrite>& entries, int compressionLevel, const QDateTime& modified) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) {
        zip_error_fini(&error);
        return {};
    }
    ArchivePtr za(zip_open_from_source(target, ZIP_TRUNCATE, &error));
    zip_error_fini(&error);
    if (!za) {
        zip_source_free(target);
        return {};
    }
    // Keep the buffer alive past zip_close, which would otherwise free it.
    zip_source_keep(target);

    const bool dated = modified.isValid();
    const time_t mtime = dated ? static_cast<time_t>(modified.toSecsSinceEpoch()) : 0;
    // Without a valid date this does nothing and reports success, so the entry keeps the time
    // libzip gives it.
    auto date = [&](zip_int64_t index) {
        return !dated || zip_file_set_mtime(za.get(), static_cast<zip_uint64_t>(index), mtime, 0) == 0;
    };
    bool ok = true;
    for (const TZipEntryToWrite& entry : entries) {
        const QByteArray name = entry.Name.toUtf8();
        if (entry.IsFolder) {
            const zip_int64_t index = zip_dir_add(za.get(), name.constData(), ZIP_FL_ENC_UTF_8);
            ok = index >= 0 && date(index);
        } else {
            // libzip reads the bytes at zip_close; entries outlives it.
            zip_source_t* content =
                zip_source_buffer(za.get(), entry.Data.constData(), static_cast<zip_uint64_t>(entry.Data.size()), 0);
            if (!content) {
                ok = false;
                break;
            }
            // Once added, content belongs to the archive. If adding fails it is still ours and has
            // to be freed here.
            const zip_int64_t index = zip_file_add(za.get(), name.constData(), content, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(content);
                ok = false;
                break;
            }
            ok = zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                          static_cast<zip_uint32_t>(compressionLevel)) == 0 &&
                 date(index);
        }
        if (!ok) break;
    }
    // zip_close does the actual compressing and writing. When it fails the archive stays open, so
    // za still owns it and discards it on return, while target gives up the extra reference taken
    // by zip_source_keep.
    if (!ok || zip_close(za.get()) != 0) {
        zip_source_free(target);
        return {};
    }
    za.release();  // closed

    QByteArray archive;
    // The closed archive now lies in target. Seeking to the end and asking for the position gives
    // its size, then it is read from the start in one go; a short read clears the result.
    if (zip_source_open(target) == 0) {
        if (zip_source_seek(target, 0, SEEK_END) == 0) {
            const zip_int64_t size = zip_source_tell(target);
            if (size >= 0 && zip_source_seek(target, 0, SEEK_SET) == 0) {
                archive.resize(static_cast<qsizetype>(size));
                if (zip_source_read(target, archive.data(), static_cast<zip_uint64_t>(size)) != size) archive.clear();
            }
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    return archive;
}

QByteArray zipOneEntry(const QString& entryName, const QByteArray& data) {
    return zipEntries({TZipEntryToWrite{entryName, data, false}});
}

// The result tells three cases apart: data that is no archive leaves IsArchive false with an
// error; an archive with any count but one sets EntryCount and leaves both Data and Error unset;
// one entry that fails to read leaves Data unset with an error.
TSingleEntry unzipSingleEntry(const QByteArray& archive, std::int64_t sizeLimit) {
    TSingleEntry result;
    ArchivePtr za = openArchive(archive, &result.Error);
    if (!za) return result;
    result.IsArchive = true;
    result.EntryCount = zip_get_num_entries(za.get(), 0);
    if (result.EntryCount != 1) return result;
    result.Data = readEntry(za.get(), 0, sizeLimit, &result.Error);
    return result;
}

// Works as the overload above, but lets bound judge the first headBytes of the entry before the
// rest is inflated.
TSingleEntry unzipSingleEntry(const QByteArray& archive, std::int64_t sizeLimit, std::int64_t headBytes,
                              const TEntryBound& bound) {
    TSingleEntry result;
    ArchivePtr za = openArchive(archive, &result.Error);
    if (!za) return result;
    result.IsArchive = true;
    result.EntryCount = zip_get_num_entries(za.get(), 0);
    if (result.EntryCount != 1) return result;
    result.Data = readEntry(za.get(), 0, sizeLimit, &result.Error, headBytes, bound);
    return result;
}

// Reads only the directory of the archive and inflates nothing. An entry without a date gets an
// invalid QDateTime, and one that declares no size is listed with 0.
std::optional<std::vector<TEntryInfo>> listEntries(const QByteArray& archive) {
    ArchivePtr za = openArchive(archive, nullptr);
    if (!za) return std::nullopt;
    std::vector<TEntryInfo> entries;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        TEntryInfo info{entryName(za.get(), index), entryDate(za.get(), index), 0};
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            info.Size = static_cast<std::int64_t>(st.size);
        entries.push_back(std::move(info));
    }
    return entries;
}

QString toBase64Mime(const QByteArray& data) {
    const QByteArray plain = data.toBase64();
    constexpr qsizetype kLine = 76;
    QByteArray text;
    text.reserve(plain.size() + plain.size() / kLine * 2);
    // The break goes before each line except the first, so the text never ends in one. For
    // example, 60 bytes encode to 80 characters: a line of 76, CR LF, then a line of 4.
    for (qsizetype i = 0; i < plain.size(); i += kLine) {
        if (i > 0) text.append("\r\n");
        text.append(plain.constData() + i, std::min(kLine, plain.size() - i));
    }
    return QString::fromLatin1(text);
}

std::optional<QByteArray> fromBase64(const QString& text) {
    QByteArray compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == u' ' || u == u'\t') continue;
        // Anything outside ASCII can't be Base64; a stand-in that is invalid
        // makes the decoder refuse the text.
        compact.append(u < 0x80 ? static_cast<char>(u) : '!');
    }
    // The abort option matters: by default Qt skips characters that are not Base64 and would
    // return bytes from damaged text. Empty text decodes to an empty array, not to a failure.
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return std::nullopt;
    return decoded.decoded;
}

// Refuses two dots anywhere, not just as a path section, so a harmless "a..b.txt" is turned away
// as well. Backslashes elsewhere in the name are let through.
bool isSafeEntryName(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1String(".."))) return false;
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) return false;
    // A drive letter ("C:") makes a name absolute elsewhere; refuse it here too.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) return false;
    return true;
}

QStringList unzipBase64ToFolder(const QString& base64Text, const QString& folder, std::int64_t entrySizeLimit) {
    // Gives each entry the same limit and leaves the sum of all entries practically unbounded.
    return unzipBase64ToFolder(
        base64Text, folder, [entrySizeLimit](const QString&) { return entrySizeLimit; }, INT64_MAX);
}

// Goes over the entries twice: first adding up declared sizes, then unpacking. Names that
// isSafeEntryName refuses are skipped silently in both passes. The returned paths include files
// that were already there and left alone. Files finished before an exception stay on disk.
QStringList unzipBase64ToFolder(const QString& base64Text, const QString& folder,
                                const std::function<std::int64_t(const QString& name)>& entryLimit,
                                std::int64_t totalLimit) {
    const std::optional<QByteArray> archive = fromBase64(base64Text);
    if (!archive) throw EZipError("the text is not Base64");
    QString error;
    ArchivePtr za = openArchive(*archive, &error);
    if (!za) throw EZipError("the data is not a zip archive: " + error.toStdString());

    const QDir root(folder);
    QStringList paths;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    // What the archive declares, checked before anything is inflated or written.
    std::int64_t declaredTotal = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const QString name = entryName(za.get(), index);
        if (!isSafeEntryName(name) || name.endsWith(QLatin1Char('/'))) continue;
        const std::int64_t declared = declaredSize(za.get(), index).value_or(0);
        const std::int64_t limit = entryLimit(name);
        if (declared > limit)
            throw EZipError(name.toStdString() + ": the entry holds " + std::to_string(declared) +
                            " bytes, more than such a file may (" + std::to_string(limit) + ")");
        // Counts every acceptable file, including those the second pass will leave alone because
        // they already exist. An entry that declares no size adds 0 here and is caught, if too
        // large, while inflating.
        declaredTotal += declared;
        if (declaredTotal > totalLimit)
            throw EZipError("the archive's entries hold more than " + std::to_string(totalLimit) + " bytes together");
    }
    std::int64_t inflatedTotal = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const QString name = entryName(za.get(), index);
        if (!isSafeEntryName(name)) continue;
        const bool isFolder = name.endsWith(QLatin1Char('/'));
        const QString relative = isFolder ? name.chopped(1) : name;
        if (relative.isEmpty()) continue;
        const QString target = root.filePath(relative);
        if (isFolder) {
            if (!QDir().mkpath(target)) throw EZipError("cannot make the folder " + target.toStdString());
            paths << target;
            continue;
        }
        paths << target;

        const QFileInfo existing(target);
        if (existing.exists()) {
            const QDateTime dated = entryDate(za.get(), index);
            // An existing file is replaced only by an entry with a strictly later date. An entry
            // without a date, or with the same one, never replaces anything, and neither does one
            // whose target is a folder.
            const bool newer = dated.isValid() && dated > existing.lastModified();
            if (!newer || isProtectedEntry(relative) || !existing.isFile()) continue;
        }
        if (!QDir().mkpath(existing.absolutePath()))
            throw EZipError("cannot make the folder " + existing.absolutePath().toStdString());
        // Declared sizes may be too small, so the total is enforced again on real bytes. With a
        // total of 100 and 70 already inflated, an entry allowed 50 by itself gets only 30.
        const std::int64_t limit = std::min(entryLimit(name), totalLimit - inflatedTotal);
        const std::optional<QByteArray> data = readEntry(za.get(), index, limit, &error);
        if (!data) throw EZipError(name.toStdString() + ": " + error.toStdString());
        inflatedTotal += data->size();
        // QSaveFile writes to a temporary file and swaps it in at commit, so a failed write leaves
        // an existing target as it was.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit())
            throw EZipError("cannot write " + target.toStdString() + ": " + file.errorString().toStdString());
    }
    return paths;
}

} // namespace zipbase64
