// The lock of a shared per-user file excludes: several processes append to one
// file through the program's own shared-file writer, thousands of rounds in
// all, each also clearing locks it takes for stale as the autosave clean-up
// does; every line written is in the file at the end, and no two processes
// were ever inside the merge at once. The writers are this test executable
// started again on a disabled test.
#include "platform/LockFiles.h"
#include "platform/SafeFileWrite.h"

#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kFileVariable = "KORVEL_LOCK_TEST_FILE";
constexpr const char* kWriterVariable = "KORVEL_LOCK_TEST_WRITER";
constexpr const char* kRoundsVariable = "KORVEL_LOCK_TEST_ROUNDS";

} // namespace

// One writer: appends "<writer> <round>" once per round. Inside the merge it
// holds a marker file made with O_EXCL, so a second process inside at the same
// time finds it there and counts the overlap.
TEST(SharedFileLocks, DISABLED_AppendingWriter) {
    const QString path = qEnvironmentVariable(kFileVariable);
    if (path.isEmpty()) GTEST_SKIP() << "runs only as a child process";
    const int writer = qEnvironmentVariableIntValue(kWriterVariable);
    const int rounds = qEnvironmentVariableIntValue(kRoundsVariable);
    const QByteArray inside = QFile::encodeName(path + ".inside");
    int overlaps = 0, failures = 0;
    for (int round = 0; round < rounds; ++round) {
        // What the autosave clean-up does at every start: a lock nobody holds goes.
        removeUnownedLockFile(path + ".lock");
        QString error;
        const bool written = updateSharedFile(
            path,
            [&](const std::optional<QByteArray>& onDisk) -> std::optional<QByteArray> {
                const int marker = ::open(inside.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
                if (marker < 0) ++overlaps;
                QByteArray next = onDisk.value_or(QByteArray()) + QByteArray::number(writer) + ' ' +
                                  QByteArray::number(round) + '\n';
                if (marker >= 0) {
                    ::close(marker);
                    ::unlink(inside.constData());
                }
                return next;
            },
            &error, 60000);
        if (!written) {
            ++failures;
            std::fprintf(stderr, "round %d: %s\n", round, qPrintable(error));
        }
    }
    std::printf("overlaps %d failures %d\n", overlaps, failures);
    std::fflush(stdout);
}

// Six processes, 400 rounds each.
TEST(SharedFileLocks, EveryAppendOfSeveralProcessesIsKeptAndNoTwoHoldTheLock) {
    constexpr int kWriters = 6;
    constexpr int kRounds = 400;
    // In memory where the system has such a folder: the rounds then cost the
    // locking, not the disk's flushes.
    QTemporaryDir memoryDir(QStringLiteral("/dev/shm/korvel-locks-XXXXXX"));
    QTemporaryDir diskDir;
    const QTemporaryDir& dir = memoryDir.isValid() ? memoryDir : diskDir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("kv_options.ini");
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kFileVariable, path);
        env.insert(kWriterVariable, QString::number(w));
        env.insert(kRoundsVariable, QString::number(kRounds));
        env.remove("GTEST_TOTAL_SHARDS");
        env.remove("GTEST_SHARD_INDEX");
        process->setProcessEnvironment(env);
        process->start(QCoreApplication::applicationFilePath(),
                       {"--gtest_filter=SharedFileLocks.DISABLED_AppendingWriter", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(process->waitForStarted(30000));
        writers.push_back(std::move(process));
    }
    int overlaps = 0, failures = 0;
    for (int w = 0; w < kWriters; ++w) {
        QProcess& process = *writers[std::size_t(w)];
        ASSERT_TRUE(process.waitForFinished(120000)) << "writer " << w;
        const QByteArray out = process.readAllStandardOutput();
        EXPECT_EQ(process.exitCode(), 0) << out.toStdString() << process.readAllStandardError().toStdString();
        const qsizetype at = out.indexOf("overlaps ");
        ASSERT_GE(at, 0) << out.toStdString();
        int o = 0, f = 0;
        ASSERT_EQ(std::sscanf(out.constData() + at, "overlaps %d failures %d", &o, &f), 2);
        overlaps += o;
        failures += f;
    }
    EXPECT_EQ(overlaps, 0) << "two processes held the lock at once";
    EXPECT_EQ(failures, 0);

    // Every line once: none lost, none doubled.
    const QList<QByteArray> lines = readFile(path).split('\n');
    QSet<QByteArray> seen;
    int doubled = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) continue;
        if (seen.contains(line)) ++doubled;
        seen.insert(line);
    }
    EXPECT_EQ(doubled, 0);
    int missing = 0;
    QByteArray firstMissing;
    for (int w = 0; w < kWriters; ++w)
        for (int r = 0; r < kRounds; ++r) {
            const QByteArray line = QByteArray::number(w) + ' ' + QByteArray::number(r);
            if (seen.contains(line)) continue;
            if (missing++ == 0) firstMissing = line;
        }
    EXPECT_EQ(missing, 0) << "of " << kWriters * kRounds << " lines, first missing: " << firstMissing.toStdString();
    EXPECT_FALSE(QFile::exists(path + ".lock")) << "the last writer removed its lock";
}

// The lock file itself: a second lock object (of this process or another) is
// refused while the first holds it, and takes it once it is let go, whatever
// file the first one left or removed.
TEST(SharedFileLocks, ALockIsHeldByOneObjectAtATime) {
    QTemporaryDir dir;
    const QString lockPath = dir.filePath("x.lock");
    TLockFile first(lockPath), second(lockPath);
    ASSERT_TRUE(first.tryLock());
    EXPECT_FALSE(second.tryLock());
    EXPECT_EQ(second.errorNumber(), 0) << "held, not refused";
    EXPECT_EQ(lockHolderOf(lockPath), QCoreApplication::applicationPid());
    EXPECT_FALSE(removeUnownedLockFile(lockPath)) << "a held lock is never removed";
    first.unlock();
    EXPECT_FALSE(QFile::exists(lockPath));
    ASSERT_TRUE(second.tryLock());
    EXPECT_FALSE(first.tryLock());
    second.unlock();
    // A file left empty by a kill, or naming another process, is no lock.
    writeFile(lockPath, "");
    ASSERT_TRUE(first.tryLock());
    first.unlock();
    writeFile(lockPath, "1\nKorvel\nhost\n");
    EXPECT_TRUE(removeUnownedLockFile(lockPath));
    EXPECT_FALSE(QFile::exists(lockPath));
}
