// Shared per-user files: a merge under a lock, a refusal that leaves the file,
// and an unreadable file moved aside instead of being written over.
#include "platform/SafeFileWrite.h"

#include "common/TestFiles.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <stdexcept>

TEST(SharedFile, MergeSeesWhatIsOnDiskAndWritesItsResult) {
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.ini");
    std::optional<QByteArray> seen = QByteArray("unset");
    auto append = [&](const std::optional<QByteArray>& onDisk) -> std::optional<QByteArray> {
        seen = onDisk;
        return onDisk.value_or(QByteArray()) + "x";
    };
    ASSERT_TRUE(updateSharedFile(path, append));
    EXPECT_FALSE(seen.has_value()) << "no file yet";
    writeFile(path, "other copy;");
    ASSERT_TRUE(updateSharedFile(path, append));
    EXPECT_EQ(*seen, QByteArray("other copy;"));
    EXPECT_EQ(readFile(path), QByteArray("other copy;x"));
    EXPECT_FALSE(QFile::exists(path + ".lock")) << "the lock is released";
}

TEST(SharedFile, RefusalsLeaveTheFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("irons.kvcp");
    writeFile(path, "original");
    QString error;
    auto refuse = [](const std::optional<QByteArray>&) -> std::optional<QByteArray> {
        throw std::runtime_error("cannot merge");
    };
    EXPECT_FALSE(updateSharedFile(path, refuse, &error));
    EXPECT_EQ(error, QString("cannot merge"));
    EXPECT_TRUE(updateSharedFile(path, [](const std::optional<QByteArray>&) { return std::optional<QByteArray>(); }));
    EXPECT_EQ(readFile(path), QByteArray("original"));

    QLockFile held(path + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    error.clear();
    EXPECT_FALSE(updateSharedFile(
        path, [](const std::optional<QByteArray>&) { return std::optional<QByteArray>("new"); }, &error, 50));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path), QByteArray("original"));
}

TEST(SharedFile, UnreadableFileIsMovedAsideUnderAFreshName) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prickingirons.kvcp");
    EXPECT_TRUE(keepUnreadableFile(path).isEmpty()) << "nothing to keep";
    writeFile(path, "first, broken");
    const QString first = keepUnreadableFile(path);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith(path + ".") && first.endsWith(".bak")) << first.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(readFile(first), QByteArray("first, broken"));
    writeFile(path, "second, broken");
    const QString second = keepUnreadableFile(path);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(first), QByteArray("first, broken")) << "an earlier copy is never replaced";
    EXPECT_EQ(readFile(second), QByteArray("second, broken"));
}

TEST(SafeFileWrite, AWriteThatRunsOutOfSpaceKeepsTheOldFileAndSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bag.kvc");
    writeFile(path, "the old project");
    // Small and large writes: the small one fails only when the buffered
    // bytes go out, the large one at once.
    for (const int size : {3000, 300000}) {
        QString error;
        bool written = true;
        {
            FileSizeLimit fullDisk(2000);
            written = writeFileReplacing(path, QByteArray(size, 'x'), &error);
        }
        EXPECT_FALSE(written) << size;
        EXPECT_EQ(readFile(path), QByteArray("the old project")) << size;
        EXPECT_TRUE(error.contains("File too large")) << size << ": " << error.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"bag.kvc"})) << "no temporary file is left";
    }
}
