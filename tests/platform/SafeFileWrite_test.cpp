// Shared per-user files: a merge under a lock, a refusal that leaves the file,
// and an unreadable file moved aside instead of being written over.
#include "platform/SafeFileWrite.h"
#include "platform/LockFiles.h"

#include "common/TestFiles.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>
#include <stdexcept>

#include <unistd.h>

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

// A lock no live process holds is stale at once, whatever its age or contents:
// an empty one (a kill while it was being made), one naming a process that is
// gone, and one naming a live process that never locked it (a reused number).
// None of them delays a save; a lock a live copy holds still does.
TEST(SharedFile, ALockNoLiveProcessHoldsIsStaleAtOnce) {
    const struct {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"empty", ""},
        {"a process that is gone", "2147480000\nKorvel\nsomehost\n"},
        {"a live process that never locked it", QByteArray::number(qint64(::getpid())) + "\nKorvel\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("kv_options.ini");
        writeFile(path, "[A]\nx=1\n");
        writeFile(path + ".lock", c.contents);
        QElapsedTimer clock;
        clock.start();
        QString error;
        EXPECT_TRUE(updateSharedFile(
            path, [](const std::optional<QByteArray>&) { return std::optional<QByteArray>("[A]\nx=2\n"); }, &error))
            << error.toStdString();
        EXPECT_LT(clock.elapsed(), 1000) << "no waiting for a lock nobody holds";
        EXPECT_EQ(readFile(path), QByteArray("[A]\nx=2\n"));
        EXPECT_FALSE(QFile::exists(path + ".lock"));
    }

    // A lock a live copy holds: the save waits for it and then names it.
    QTemporaryDir dir;
    const QString path = dir.filePath("kv_options.ini");
    writeFile(path, "old");
    QLockFile held(path + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    QString error;
    EXPECT_FALSE(updateSharedFile(
        path, [](const std::optional<QByteArray>&) { return std::optional<QByteArray>("new"); }, &error, 100));
    EXPECT_TRUE(error.contains("another running copy (process " + QString::number(::getpid()) + ")"))
        << error.toStdString();
    EXPECT_EQ(readFile(path), QByteArray("old"));
    EXPECT_TRUE(QFile::exists(path + ".lock")) << "a held lock is never removed";
}

// A folder the program may not write to: the message gives the system's reason,
// not another copy's lock, and where the change went instead.
TEST(SharedFile, AFolderThatRefusesWritesNamesTheReasonAndWhereTheChangeWent) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prickingirons.kvcp");
    writeFile(path, "old");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QString error;
    bool saved = true;
    {
        ObeyFilePermissions obey;
        saved = updateSharedFile(
            path, [](const std::optional<QByteArray>& disk) { return std::optional<QByteArray>(*disk + "+mine"); },
            &error);
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(path), QByteArray("old"));
    EXPECT_TRUE(error.startsWith("Permission denied")) << error.toStdString();
    EXPECT_FALSE(error.contains("another running copy")) << error.toStdString();
    const qsizetype at = error.indexOf("written to ");
    ASSERT_GE(at, 0) << error.toStdString();
    const QString copy = error.mid(at + 11, error.indexOf(" instead") - at - 11);
    EXPECT_TRUE(copy.endsWith("/prickingirons.kvcp")) << copy.toStdString();
    EXPECT_EQ(readFile(copy), QByteArray("old+mine")) << "the merged change is kept";
    EXPECT_FALSE(QFile::exists(path + ".lock"));
    QFileInfo(copy).dir().removeRecursively();
}

// A read-only file system (a mount the child process sees read-only): the
// reason is the system's, "Read-only file system". The child runs in a mount
// namespace of its own (unshare), so nothing outside it changes; where the
// system offers no such namespace the test is skipped.
TEST(SharedFile, DISABLED_ReadOnlyFileSystemChild) {
    const QString path = qEnvironmentVariable("KORVEL_READ_ONLY_FILE");
    if (path.isEmpty()) GTEST_SKIP() << "runs only as a child process";
    QString error;
    EXPECT_FALSE(updateSharedFile(
        path, [](const std::optional<QByteArray>& disk) { return std::optional<QByteArray>(*disk + "+mine"); }, &error));
    std::printf("reason %s\n", qPrintable(error));
    EXPECT_TRUE(error.startsWith("Read-only file system")) << error.toStdString();
    const qsizetype from = error.indexOf("written to ") + 11;
    ASSERT_GT(from, 10) << error.toStdString();
    const QString copy = error.mid(from, error.indexOf(" instead", from) - from);
    EXPECT_EQ(readFile(copy), QByteArray("old+mine"));
    QFileInfo(copy).dir().removeRecursively();
}

TEST(SharedFile, AReadOnlyFileSystemIsNamedAsSuch) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("korvel");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(folder + "/kv_options.ini", "old");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVEL_READ_ONLY_FILE", folder + "/kv_options.ini");
    env.remove("GTEST_TOTAL_SHARDS");
    env.remove("GTEST_SHARD_INDEX");
    child.setProcessEnvironment(env);
    const QString script = QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" || exit 77; "
                                          "exec \"$2\" --gtest_filter=SharedFile.DISABLED_ReadOnlyFileSystemChild "
                                          "--gtest_also_run_disabled_tests");
    child.start("unshare", {"-rm", "sh", "-c", script, "sh", folder, QCoreApplication::applicationFilePath()});
    if (!child.waitForStarted(10000)) GTEST_SKIP() << "no unshare here";
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
    if (child.exitCode() == 77 || out.contains("unshare failed")) GTEST_SKIP() << "no mount namespace here: " << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("reason Read-only file system")) << out.toStdString();
    EXPECT_EQ(readFile(folder + "/kv_options.ini"), QByteArray("old"));
}

// A save killed before its commit leaves "<name>.XXXXXX" beside the file; the
// next save of that file removes such leftovers once they are too old to
// belong to a save still under way, and nothing else.
TEST(SafeFileWrite, LeftoversOfKilledSavesGoWithTheNextSave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bag.kvc");
    const QDateTime old = QDateTime::currentDateTime().addSecs(-kStaleSaveLeftoverSeconds - 60);
    const QStringList leftovers = {"bag.kvc.Ab3xYz", "bag.kvc.000000"};
    const QStringList others = {"bag.kvc.fresh1", "bag.kvc.lock", "bag.kvc.20261218-101010.bak", "bag.kvc.ab-def",
                                "other.kvc.Ab3xYz"};
    for (const QString& name : leftovers + others) writeFile(dir.filePath(name), "x");
    for (const QString& name : leftovers + QStringList{"bag.kvc.lock", "bag.kvc.ab-def", "other.kvc.Ab3xYz"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(writeFileReplacing(path, QByteArray("the project")));
    QStringList expected = others;
    expected << "bag.kvc";
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
}

// While the program ends on a signal, every lock held by another copy is
// waited for within one budget, not five seconds each.
TEST(SharedFile, LockWaitsShareOneBudgetOnceLimited) {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<TLockFile>> otherCopy;
    for (const char* name : {"a.ini", "b.ini", "c.ini", "d.ini"}) {
        otherCopy.push_back(std::make_unique<TLockFile>(dir.filePath(name) + ".lock"));
        ASSERT_TRUE(otherCopy.back()->tryLock());
    }
    QElapsedTimer clock;
    clock.start();
    limitSharedFileLockWaits(300);
    for (const char* name : {"a.ini", "b.ini", "c.ini", "d.ini"}) {
        QString error;
        EXPECT_FALSE(updateSharedFile(
            dir.filePath(name), [](const std::optional<QByteArray>&) { return std::optional<QByteArray>("x"); }, &error));
        EXPECT_TRUE(error.contains("another running copy")) << error.toStdString();
    }
    const qint64 waited = clock.elapsed();
    limitSharedFileLockWaits(-1);
    // Four waits of the default five seconds would be twenty.
    EXPECT_LT(waited, 5000);
    // Lifted again: a free lock is taken as ever.
    otherCopy.clear();
    EXPECT_TRUE(updateSharedFile(
        dir.filePath("a.ini"), [](const std::optional<QByteArray>&) { return std::optional<QByteArray>("x"); }));
}
