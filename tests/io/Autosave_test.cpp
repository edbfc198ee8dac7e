// Autosave files: names, the three-second rule, the recovery name, the folder
// listing and the lock that keeps one running copy's file from the others.
#include "io/uAutosave.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace {

constexpr double kSecond = 1.0 / (24.0 * 60.0 * 60.0);  // one second in days

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

QStringList namesOf(const QStringList& paths) {
    QStringList names;
    for (const QString& p : paths) names << QFileInfo(p).fileName();
    return names;
}

// The lock a copy of the program leaves when it ends without releasing it (a
// crash): the lock file naming a process that is gone.
void writeLockOfEndedProcess(const QString& autosave) {
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    QFile lock(autosaveLockPath(autosave));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(pid) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
}

} // namespace

TEST(Autosave, FileNameInTheDataFolder) {
    EXPECT_EQ(autosaveFilePath("/home/u/korvel", "4821"), "/home/u/korvel/autosave_4821.tmp");
    EXPECT_EQ(autosaveLockPath("/home/u/korvel/autosave_4821.tmp"), "/home/u/korvel/autosave_4821.tmp.lock");
}

TEST(Autosave, DueOnlyForAChangedDocumentAfterThreeQuietSeconds) {
    // A date of 2025 (45,700 days): a second there is below the resolution of
    // a single-precision day count (about 340 s), so only double precision
    // can tell 2.9 s from 3 s.
    const double t0 = 45700.5;
    // Times in seconds after t0; a last save of "never" is the time 0.
    constexpr double kNever = -1.0e12;
    const struct {
        const char* what;
        bool changed;
        double lastChange, lastSaved, lastOperated, now;
        bool due;
    } cases[] = {
        {"unchanged", false, 0, -100, 0, 10, false},
        {"changed, quiet for 3 s", true, 0, -100, 0, 3, true},
        {"changed, quiet for 2.9 s", true, 0, -100, 0, 2.9, false},
        {"changed, quiet for 3.5 s", true, 0, -100, 0, 3.5, true},
        {"last edit 1 s ago", true, 0, -100, 9, 10, false},
        {"saved 2 s ago, edited before", true, 5, 8, 5, 10, false},
        {"saved after the last change", true, 5, 8, 5, 30, false},
        {"never saved", true, 0, kNever, 0, 4, true},
    };
    for (const auto& c : cases) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        doc.FIsChanged = c.changed;
        doc.FLastChangeTime = t0 + c.lastChange * kSecond;
        doc.FLastSavedTime = c.lastSaved == kNever ? 0.0 : t0 + c.lastSaved * kSecond;
        doc.FLastOperatedTime = t0 + c.lastOperated * kSecond;
        EXPECT_EQ(isAutosaveDue(doc, t0 + c.now * kSecond), c.due) << c.what;
    }
    EXPECT_NEAR(secondsBetween(t0, t0 + 3 * kSecond), 3.0, 1e-6);
}

TEST(Autosave, AFileThatDidNotLoadIsKeptAsideUnderItsAutosaveNameAndADate) {
    QTemporaryDir dir;
    const QString autosave = autosaveFilePath(dir.path(), QStringLiteral("12"));
    {
        QFile f(autosave);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a project");
    }
    const QString kept = keepUnrecoveredAutosave(autosave);
    EXPECT_TRUE(QFileInfo(kept).fileName().startsWith(QStringLiteral("autosave_12.tmp.")));
    EXPECT_TRUE(kept.endsWith(QStringLiteral(".bak")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QFileInfo(kept).fileName()}));
    EXPECT_TRUE(listAutosaveFiles(dir.path()).isEmpty()) << "no later recovery lists it";
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("half a project"));
    // A file that is gone stays where it was asked for.
    EXPECT_EQ(keepUnrecoveredAutosave(autosave), autosave);
}

TEST(Autosave, ListingTakesTheFolderOwnAutosaveFilesOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"autosave_7.tmp", "autosave_12.tmp", "autosave_12.tmp.lock", "delete_anytime_3.tmp",
                             "autosave_1.txt", "notes.tmp", "kv_options.ini"})
        touch(dir.filePath(name));
    QDir(dir.path()).mkpath("sub");
    touch(dir.filePath("sub/autosave_4.tmp"));
    QDir(dir.path()).mkpath("autosave_folder.tmp");
    // Written at the same moment: by name.
    const QDateTime now = QDateTime::currentDateTime();
    for (const char* name : {"autosave_7.tmp", "autosave_12.tmp"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(now, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(namesOf(listAutosaveFiles(dir.path())), QStringList({"autosave_12.tmp", "autosave_7.tmp"}));
}

// After several crashes the latest work is offered first, whatever the names.
TEST(Autosave, ListingGivesTheNewestFirst) {
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        const char* name;
        int secondsAgo;
    } files[] = {{"autosave_1.tmp", 60}, {"autosave_9.tmp", 3600}, {"autosave_5.tmp", 5}, {"autosave_30.tmp", 600}};
    for (const auto& f : files) {
        touch(dir.filePath(f.name));
        QFile file(dir.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-f.secondsAgo), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(namesOf(listAutosaveFiles(dir.path())),
              QStringList({"autosave_5.tmp", "autosave_1.tmp", "autosave_30.tmp", "autosave_9.tmp"}));
}

TEST(Autosave, AHeldLockKeepsOthersOffUntilItIsReleased) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("autosave_5.tmp");
    auto first = tryLockAutosaveFile(file);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(QFileInfo::exists(autosaveLockPath(file)));
    EXPECT_EQ(tryLockAutosaveFile(file), nullptr) << "a running copy holds it";
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(autosaveLockPath(file)));
    EXPECT_NE(tryLockAutosaveFile(file), nullptr);
}

TEST(Autosave, ALockLeftByACopyThatEndedIsTakenOver) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("autosave_6.tmp");
    writeLockOfEndedProcess(file);
    EXPECT_NE(tryLockAutosaveFile(file), nullptr);
}

TEST(Autosave, StaleLocksWithoutAFileAreRemovedOthersStay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeLockOfEndedProcess(dir.filePath("autosave_1.tmp"));  // a crash before the first autosave
    writeLockOfEndedProcess(dir.filePath("autosave_2.tmp"));  // a crash after it: recovery takes this one
    touch(dir.filePath("autosave_2.tmp"));
    auto running = tryLockAutosaveFile(dir.filePath("autosave_3.tmp"));
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(removeStaleAutosaveLocks(dir.path()), 1);
    EXPECT_EQ(QDir(dir.path()).entryList({"*.lock"}, QDir::Files, QDir::Name),
              QStringList({"autosave_2.tmp.lock", "autosave_3.tmp.lock"}));
}

TEST(Autosave, ClaimSkipsNumbersWhoseFileExistsOrIsLocked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(autosaveFilePath(dir.path(), "5"));             // left by a crash, waiting for recovery
    auto running = tryLockAutosaveFile(autosaveFilePath(dir.path(), "6"));  // another copy's, not written yet
    ASSERT_NE(running, nullptr);
    std::deque<std::uint32_t> draws = {6, 7};
    const TAutosaveClaim claim = claimAutosaveName(dir.path(), QStringLiteral("5"), [&draws] {
        const std::uint32_t n = draws.front();
        draws.pop_front();
        return n;
    });
    EXPECT_EQ(claim.RandomStr, "7");
    ASSERT_NE(claim.Lock, nullptr);
    EXPECT_EQ(tryLockAutosaveFile(autosaveFilePath(dir.path(), "7")), nullptr) << "the claim holds its lock";
}

TEST(Autosave, RandomNumbersAreWiderThanFourDigits) {
    std::uint32_t largest = 0;
    for (int i = 0; i < 100; ++i) largest = std::max(largest, drawAutosaveNumber());
    EXPECT_LT(largest, 1000000000u);
    EXPECT_GT(largest, 9999u) << "100 draws below 10,000 out of a billion would be a broken generator";
}
