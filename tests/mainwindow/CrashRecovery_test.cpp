// Crash, start, crash again: the drawing is never lost. The first run draws a
// card holder's outline, its autosave lands and it is killed (kill -9). The
// next start recovers the drawing and is killed again at a random moment of
// its first seconds: before, during or after its own first autosave. Every
// start after that still finds the drawing, because the recovered autosave
// stays until a newer one of the same drawing is on disk.
#include "mainwindow/fKV_CAD_Main.h"

#include "ChildProgram.h"
#include "common/TestSupport.h"
#include "editing/uUndoSnapshots.h"
#include "io/uAutosave.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <random>

namespace {

constexpr const char* kChildVariable = "KORVEL_CRASH_RECOVERY_CHILD";

// The first run: draws, autosaves and waits to be killed.
TEST(CrashRecovery, DISABLED_DrawAutosaveAndWait) {
    if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs only as a child process";
    TfrmKorv w;
    drawCardHolderOverHttp(w);
    // Ten seconds later, as the timer sees it: the autosave is due.
    w.session.FClock = [] { return dateTimeNow() + 10.0 / 86400.0; };
    w.TimerAutoSaveTimer();
    ASSERT_TRUE(QFileInfo::exists(w.getAutosaveFileName()));
    std::printf("saved %s\n", qPrintable(w.getAutosaveFileName()));
    std::fflush(stdout);
    QApplication::exec();
}

// A start as the user makes it: recovery, the window, the timers running.
TEST(CrashRecovery, DISABLED_StartAndRun) {
    if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs only as a child process";
    TfrmKorv w;
    w.show();
    std::printf("recovered %d\n", w.project.PathList->count());
    std::fflush(stdout);
    QApplication::exec();
}

int shapesAtStart(const QString& home) {
    const QByteArray old = qgetenv("HOME");
    qputenv("HOME", home.toLocal8Bit());
    int count = 0;
    {
        TfrmKorv w;
        count = w.project.PathList->count();
        EXPECT_TRUE(w.project.PathList->FIsChanged);
    }
    qputenv("HOME", old);
    return count;
}

TEST(CrashRecovery, ACrashSoonAfterARecoveryLosesNothing) {
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The kill moments, counted from the second start: at once, and at random
    // within five seconds (the first autosave of the recovered drawing comes
    // 3 to 4 seconds after its start).
    std::vector<int> delaysMs = {0};
    std::uniform_int_distribution<int> within(1, 5000);
    for (int i = 0; i < 3; ++i) delaysMs.push_back(within(random));
    for (int delay : delaysMs) {
        SCOPED_TRACE("second crash after " + std::to_string(delay) + " ms");
        TemporaryHome home;
        {
            ChildProgram first("CrashRecovery.DISABLED_DrawAutosaveAndWait", kChildVariable, home.path());
            ASSERT_TRUE(first.started());
            const auto saved = first.waitForLine("saved ");
            ASSERT_TRUE(saved) << first.err().toStdString();
            first.signal(SIGKILL);
            ASSERT_TRUE(first.finished());
        }
        {
            ChildProgram second("CrashRecovery.DISABLED_StartAndRun", kChildVariable, home.path());
            ASSERT_TRUE(second.started());
            QThread::msleep(static_cast<unsigned long>(delay));
            second.signal(SIGKILL);
            ASSERT_TRUE(second.finished());
            EXPECT_EQ(second.process().exitStatus(), QProcess::CrashExit);
        }
        // Every later start finds the drawing, also after a third crash at once.
        EXPECT_EQ(shapesAtStart(home.path()), 3);
        EXPECT_EQ(shapesAtStart(home.path()), 3) << "a start that ends without a save keeps it too";
    }
}

// A start that lives long enough for its own autosave: the recovered file goes
// then, and not before.
TEST(CrashRecovery, TheRecoveredFileGoesOnceTheNewerAutosaveIsOnDisk) {
    TemporaryHome home;
    QString firstFile;
    {
        ChildProgram first("CrashRecovery.DISABLED_DrawAutosaveAndWait", kChildVariable, home.path());
        ASSERT_TRUE(first.started());
        const auto saved = first.waitForLine("saved ");
        ASSERT_TRUE(saved) << first.err().toStdString();
        firstFile = QString::fromUtf8(*saved);
        first.signal(SIGKILL);
        ASSERT_TRUE(first.finished());
    }
    TfrmKorv w;
    ASSERT_EQ(w.project.PathList->count(), 3);
    EXPECT_TRUE(QFileInfo::exists(firstFile)) << "kept while the drawing lives only in memory";
    EXPECT_EQ(tryLockAutosaveFile(firstFile), nullptr) << "and held, so no other copy recovers it meanwhile";
    w.session.FClock = [] { return dateTimeNow() + 10.0 / 86400.0; };
    w.TimerAutoSaveTimer();
    ASSERT_TRUE(QFileInfo::exists(w.getAutosaveFileName()));
    EXPECT_FALSE(QFileInfo::exists(firstFile)) << "replaced by the newer autosave";
    EXPECT_EQ(listAutosaveFiles(w.dataFolders.FAppDataPath), QStringList({w.getAutosaveFileName()}));
}

} // namespace
