// Zip archives in memory and MIME Base64: one-entry archives, bounded
// reading, and unpacking an archive into a folder without leaving it.
#include "platform/ZipBase64.h"

#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

using namespace zipbase64;

namespace {

// An archive of the given entries (names ending in "/" are folders), each
// dated `dated` (seconds since the epoch). Made with libzip directly, so the
// readers are tested against archives they did not write.
QByteArray makeArchive(const std::vector<std::pair<std::string, std::string>>& entries, std::time_t dated) {
    zip_error_t error;
    zip_error_init(&error);
    // The source starts as an empty in-memory buffer that grows as libzip writes, so no temporary
    // file is needed.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    // The archive takes over the source when it opens and releases it in zip_close. This extra
    // reference keeps the buffer alive so the finished bytes can be read back, and the
    // zip_source_free at the end gives it up.
    zip_source_keep(target);
    std::vector<std::string> keep; // data must live until zip_close
    // Without the reservation a push_back could reallocate the vector and move the strings. Short
    // strings hold their characters inside the object, so pointers already handed to libzip would
    // then dangle.
    keep.reserve(entries.size());
    for (const auto& [name, data] : entries) {
        zip_int64_t index;
        if (!name.empty() && name.back() == '/') {
            index = zip_dir_add(za, name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            keep.push_back(data);
            // The last argument 0 leaves ownership of the bytes with `keep`; libzip neither copies
            // nor frees them here and reads them in zip_close.
            zip_source_t* src = zip_source_buffer(za, keep.back().data(), keep.back().size(), 0);
            index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        }
        // A fixed date makes comparisons with file times repeatable; otherwise the entry's time
        // would depend on when the test runs.
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), dated, 0);
    }
    // Compression and writing happen here, so `target` holds no archive before this call, and the
    // entry data must still exist.
    zip_close(za);
    zip_source_open(target);
    // The length is found by seeking to the end and asking for the position. The seek back to the
    // start is needed, or the read below would begin after the last byte.
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    zip_source_read(target, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

// 2024-12-07 12:00 UTC, as the built-in archives are dated.
constexpr std::time_t kArchiveDate = 1733572800;

} // namespace

TEST(ZipBase64, OneEntryArchiveRoundTripsAndIsDeflated) {
    const QByteArray data = QByteArray("leather ").repeated(1000);
    const QByteArray archive = zipOneEntry(QStringLiteral("trace_image.bmp"), data);
    ASSERT_FALSE(archive.isEmpty());
    // An archive with entries begins with a local file header, whose signature this is; an empty
    // one would begin with the end record instead.
    EXPECT_TRUE(archive.startsWith("PK\x03\x04"));
    // The data is 8 * 1000 = 8000 bytes, so the whole archive, headers included, must stay below
    // 800.
    EXPECT_LT(archive.size(), data.size() / 10); // deflated, not stored

    const auto entries = listEntries(archive);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].Name, QStringLiteral("trace_image.bmp"));
    // Size is the unpacked size, 8000 here, not the space the entry takes in the archive.
    EXPECT_EQ((*entries)[0].Size, data.size());

    const TSingleEntry single = unzipSingleEntry(archive);
    EXPECT_TRUE(single.IsArchive);
    EXPECT_EQ(single.EntryCount, 1);
    ASSERT_TRUE(single.Data);
    EXPECT_EQ(*single.Data, data);
}

TEST(ZipBase64, SingleEntryReaderReportsWhatItFound) {
    // Expected outcome per archive: whether it is recognised as a zip, how many entries it reports
    // and whether data comes back. Data is expected for exactly one entry; two entries are counted
    // but give none.
    struct Case {
        const char* name;
        QByteArray archive;
        bool isArchive;
        std::int64_t count;
        bool hasData;
    };
    // The archive without entries is 22 bytes, the 4-byte signature and 18 zeros, which is the
    // smallest valid zip. It must differ from text that is no zip: both count 0, but IsArchive is
    // true for the first alone.
    const Case cases[] = {
        {"one entry", makeArchive({{"any name.png", "x"}}, kArchiveDate), true, 1, true},
        {"two entries", makeArchive({{"a", "1"}, {"b", "2"}}, kArchiveDate), true, 2, false},
        // Only the end record: a valid archive without entries.
        {"no entry", QByteArray("PK\x05\x06").append(QByteArray(18, '\0')), true, 0, false},
        {"not a zip", QByteArray("definitely not a zip archive"), false, 0, false},
        {"nothing", QByteArray(), false, 0, false},
    };
    for (const Case& c : cases) {
        const TSingleEntry r = unzipSingleEntry(c.archive);
        EXPECT_EQ(r.IsArchive, c.isArchive) << c.name;
        EXPECT_EQ(r.EntryCount, c.count) << c.name;
        EXPECT_EQ(r.Data.has_value(), c.hasData) << c.name;
    }
}

TEST(ZipBase64, AnEntryBeyondTheLimitIsNotInflated) {
    const QByteArray big(100000, 'a'); // deflates to a few hundred bytes
    const QByteArray archive = zipOneEntry(QStringLiteral("big"), big);
    // The limit is inclusive and applies to the unpacked size: 100000 bytes pass a limit of 100000
    // and fail one of 99999, though the packed entry is far smaller than either.
    const TSingleEntry within = unzipSingleEntry(archive, 100000);
    ASSERT_TRUE(within.Data);
    const TSingleEntry beyond = unzipSingleEntry(archive, 99999);
    // A refusal for size still reports an archive, so a caller can tell it from input that is no
    // zip; the reason is in Error.
    EXPECT_TRUE(beyond.IsArchive);
    EXPECT_FALSE(beyond.Data);
    EXPECT_FALSE(beyond.Error.isEmpty());
}

TEST(ZipBase64, MimeBase64HasLinesOf76SeparatedByCrLf) {
    QByteArray data;
    // The values 0 to 199 include zero bytes and bytes above 127, so the round trip also covers
    // data that is not text.
    for (int i = 0; i < 200; ++i) data.append(char(i));
    const QString text = toBase64Mime(data);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // 200 bytes give 268 characters: three lines of 76 and one of 40, no break at the end.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[2].size(), 76);
    EXPECT_EQ(lines[3].size(), 40);
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    // Joined without the breaks, the lines must equal Qt's unbroken encoding, so the breaks are
    // the sole difference.
    EXPECT_EQ(lines.join(QString()), QString::fromLatin1(data.toBase64()));
    // 57 bytes are 19 groups of three, giving 19 * 4 = 76 characters. A line that is exactly full
    // gets no break after it.
    EXPECT_EQ(toBase64Mime(QByteArray(57, 'x')).size(), 76); // exactly one line
    EXPECT_EQ(fromBase64(text), data);
}

TEST(ZipBase64, DecodingIgnoresLineBreaksAndRefusesAnythingElse) {
    // Without the breaks this is "bGVhdGhlc". The first eight characters give six bytes; the ninth
    // carries just 6 bits, too few for a byte, and is dropped rather than refused.
    EXPECT_EQ(fromBase64(QStringLiteral("bGVh\r\ndGhl\nc\r\n")), QByteArray("leathe"));
    EXPECT_EQ(fromBase64(QStringLiteral("bGVhdGhlcg==")), QByteArray("leather"));
    // Empty text decodes to an empty array, which is a result and not the refusal checked below.
    EXPECT_EQ(fromBase64(QString()), QByteArray());
    // Refused in turn: a character outside the alphabet, a character outside ASCII, and further
    // data after the padding.
    EXPECT_FALSE(fromBase64(QStringLiteral("bGVh!dGhl")));
    EXPECT_FALSE(fromBase64(QStringLiteral("bGVh\u00E9dGhl")));
    EXPECT_FALSE(fromBase64(QStringLiteral("bGVhdGhlcg==bGVh")));
}

TEST(ZipBase64, EntryNamesThatCouldLeaveTheFolderAreRefused) {
    struct Case {
        const char* name;
        bool safe;
    };
    // "a/../../b" starts inside the folder but climbs one level above it, so looking at the first
    // part alone is not enough. A leading backslash and a drive letter are refused on every
    // platform, and a trailing slash is accepted because folder entries end that way.
    const Case cases[] = {
        {"demo/demo_en.kvc", true}, {"file.txt", true},   {"demo/", true},
        {"../evil.txt", false},     {"a/../../b", false}, {"/etc/passwd", false},
        {"\\windows\\x", false},    {"C:/x", false},      {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSafeEntryName(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(ZipBase64, UnzipToFolderMakesFoldersAndSkipsUnsafeNames) {
    QTemporaryDir dir;
    // The target is a folder below the temporary one that does not exist yet. An entry
    // "../escape.txt" would therefore land in `dir`, where the test can look for it and where it
    // is cleaned up.
    const QString root = dir.filePath(QStringLiteral("data"));
    const QByteArray archive = makeArchive(
        {{"demo/", ""}, {"demo/one.kvc", "first"}, {"deep/er/two.txt", "second"}, {"../escape.txt", "bad"},
         {"/tmp/absolute_escape.txt", "bad"}},
        kArchiveDate);
    const QStringList paths = unzipBase64ToFolder(toBase64Mime(archive), root);
    // Paths come in archive order and without a trailing slash. The folders "deep" and "deep/er"
    // have no entry of their own, so they are created but not listed, and the two unsafe names are
    // left out without failing the rest.
    EXPECT_EQ(paths, (QStringList{root + "/demo", root + "/demo/one.kvc", root + "/deep/er/two.txt"}));
    EXPECT_EQ(readFile(root + "/demo/one.kvc"), QByteArray("first"));
    EXPECT_EQ(readFile(root + "/deep/er/two.txt"), QByteArray("second"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.txt"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/absolute_escape.txt")));
}

TEST(ZipBase64, AnExistingFileIsReplacedOnlyByANewerEntry) {
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + "/repository");
    const QString newer = root + "/newer.kvc";         // file newer than the entry: kept
    const QString older = root + "/older.kvc";         // file older than the entry: replaced
    const QString index = root + "/repository/repository_index.txt"; // the user's own: kept
    for (const QString& path : {newer, older, index}) writeFile(path, "user's");
    // ReadWrite opens the file without emptying it, as WriteOnly would. A failed ASSERT in here
    // leaves the lambda, not the test.
    const auto setDate = [](const QString& path, std::time_t t) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(t), QFileDevice::FileModificationTime));
    };
    setDate(newer, kArchiveDate + 3600);
    setDate(older, kArchiveDate - 3600);
    // The index is dated an hour before the entry, exactly like `older`, so its date would allow
    // replacement; it must be kept because of its name.
    setDate(index, kArchiveDate - 3600);

    const QByteArray archive =
        makeArchive({{"newer.kvc", "archive"}, {"older.kvc", "archive"}, {"repository/repository_index.txt", "archive"}},
                    kArchiveDate);
    const QStringList paths = unzipBase64ToFolder(toBase64Mime(archive), root);
    // Files that were kept are listed too: three paths come back although one file is replaced.
    EXPECT_EQ(paths.size(), 3);
    EXPECT_EQ(readFile(newer), QByteArray("user's"));
    EXPECT_EQ(readFile(older), QByteArray("archive"));
    EXPECT_EQ(readFile(index), QByteArray("user's"));
}

TEST(ZipBase64, UnzipToFolderRefusesTextThatIsNoArchive) {
    QTemporaryDir dir;
    // The first text fails as Base64; the second is valid Base64 for "leather" but no zip. Both
    // failures must surface as the same exception type.
    EXPECT_THROW(unzipBase64ToFolder(QStringLiteral("***"), dir.path()), EZipError);
    EXPECT_THROW(unzipBase64ToFolder(QStringLiteral("bGVhdGhlcg=="), dir.path()), EZipError);
}

// Each entry held to its own bound by name and the archive to one for all:
// an archive past either is refused whole, naming the entry or the sum,
// before any file is written; within them every entry is unpacked.
TEST(ZipBase64, UnzipToFolderWithBoundsRefusesTheWholeArchiveBeforeWritingAnything) {
    const std::string big(3 * 1024 * 1024, 'a');
    const std::string small(1000, 'b');
    // The bound is chosen by name: 4096 bytes for names ending in "index.txt", 4 MiB for the
    // others.
    auto limitOf = [](const QString& name) -> std::int64_t {
        return name.endsWith(QLatin1String("index.txt")) ? 4096 : 4 * 1024 * 1024;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        std::int64_t total;
        const char* refusal;  // nullptr: unpacked
    };
    // Each refused case breaks one bound alone. 5000 exceeds 4096; 5 MiB exceeds 4 MiB while the
    // sum stays under 64 MiB; three parts of 3 MiB each fit 4 MiB but make 9 MiB against 8 MiB.
    // The offending entry comes last, so code that wrote while checking would leave earlier files
    // behind.
    const Case cases[] = {
        {"within every bound", {{"r/", ""}, {"r/index.txt", small}, {"r/a.kvcr", big}}, 8 << 20, nullptr},
        {"an index past its bound", {{"r/a.kvcr", small}, {"r/index.txt", std::string(5000, 'i')}}, 8 << 20,
         "r/index.txt: the entry holds 5000 bytes"},
        {"one part past its bound", {{"r/a.kvcr", small}, {"r/b.kvcr", std::string(5 << 20, 'p')}}, 64 << 20,
         "r/b.kvcr: the entry holds"},
        {"parts past the sum", {{"r/a.kvcr", big}, {"r/b.kvcr", big}, {"r/c.kvcr", big}}, 8 << 20,
         "more than 8388608 bytes together"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QByteArray archive = makeArchive(c.entries, 1700000000);
        if (!c.refusal) {
            const QStringList paths = unzipBase64ToFolder(toBase64Mime(archive), dir.path(), limitOf, c.total);
            // The folder entry "r/" counts as a path as well, so all three entries are expected.
            EXPECT_EQ(paths.size(), int(c.entries.size())) << c.what;
            EXPECT_EQ(QFileInfo(dir.filePath("r/a.kvcr")).size(), qint64(big.size())) << c.what;
            continue;
        }
        try {
            unzipBase64ToFolder(toBase64Mime(archive), dir.path(), limitOf, c.total);
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const EZipError& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << c.what << ": " << e.what();
        }
        // Not even the folder "r" may remain. Without NoDotAndDotDot the list would contain "."
        // and ".." and never be empty.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << c.what << ": nothing written";
    }
}

// The head of a single entry decides what the rest may hold.
TEST(ZipBase64, ASingleEntryIsRefusedByWhatItsHeadAllowsBeforeTheRestIsInflated) {
    const std::string entry = "HEAD" + std::string(2 * 1024 * 1024, 'z');
    const QByteArray archive = makeArchive({{"only", entry}}, 1700000000);
    // Builds the callback that judges the head: it returns the number of bytes the whole entry may
    // hold, or nullopt with the reason filled in.
    auto boundOf = [](std::int64_t allowed) {
        return [allowed](const QByteArray& head, QString* reason) -> std::optional<std::int64_t> {
            if (!head.startsWith("HEAD")) {
                *reason = QStringLiteral("no head");
                return std::nullopt;
            }
            return allowed;
        };
    };
    const TSingleEntry fits = unzipSingleEntry(archive, 64 << 20, 16, boundOf(4 << 20));
    ASSERT_TRUE(fits.Data.has_value()) << fits.Error.toStdString();
    EXPECT_EQ(fits.Data->size(), qsizetype(entry.size()));
    // The entry holds 2 MiB and 4 bytes, so it fits 4 MiB but not 1 MiB. The general limit of 64
    // MiB would let it pass, which leaves the callback's answer as the cause of the refusal.
    const TSingleEntry past = unzipSingleEntry(archive, 64 << 20, 16, boundOf(1 << 20));
    EXPECT_FALSE(past.Data.has_value());
    EXPECT_TRUE(past.Error.contains("more than its content can use")) << past.Error.toStdString();
    // "TAIL" in front moves "HEAD" to the fifth byte, so the callback refuses, and its own reason
    // must reach Error unchanged.
    const QByteArray other = makeArchive({{"only", "TAIL" + entry}}, 1700000000);
    const TSingleEntry refused = unzipSingleEntry(other, 64 << 20, 16, boundOf(4 << 20));
    EXPECT_FALSE(refused.Data.has_value());
    EXPECT_EQ(refused.Error, QStringLiteral("no head"));
}
