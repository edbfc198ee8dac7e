// The end of the desktop session on the real window: SIGTERM (logout,
// shut-down) and SIGHUP (the terminal goes) are handled in the event loop.
// Unsaved work is kept in the autosave file and recovered at the next start,
// the HTTP server is stopped in order, the settings are written, and the
// program's event loop ends with exit code 0.
//
// Ending the application's event loop cannot be undone inside one test
// process, so the window that receives the signal runs in a child process:
// this test executable started again on the disabled test below.
#include "mainwindow/fKV_CAD_Main.h"
#include "mainwindow/uSessionEndReport.h"

#include "ChildProgram.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

constexpr const char* kChildVariable = "KORVEL_SESSION_END_CHILD";
constexpr const char* kObeyVariable = "KORVEL_SESSION_END_OBEY_PERMISSIONS";

// The program as a user runs it, ended by the session. Run only as the child
// of the test after it.
TEST(SessionEnd, DISABLED_ProgramEndedByTheSession) {
    if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs only as a child process";
    // A data folder made read-only must refuse this process too, root or not.
    std::optional<ObeyFilePermissions> obey;
    if (qEnvironmentVariableIsSet(kObeyVariable)) obey.emplace();
    TfrmKorv w;
    ASSERT_TRUE(w.startMcpServer(0));
    drawCardHolderOverHttp(w);
    ASSERT_TRUE(w.project.PathList->FIsChanged);
    w.installTerminationSignals();
    w.show();
    std::printf("ready %s\n", qPrintable(w.getAutosaveFileName()));
    std::fflush(stdout);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(w.FEndingOnSignal);
    EXPECT_EQ(w.FMCPServer, nullptr) << "the server has stopped";
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.close()) << "closing asks nothing now";
}

TEST(SessionEnd, TerminationSignalsKeepTheWorkAndEndTheProgramCleanly) {
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        ChildProgram child("SessionEnd.DISABLED_ProgramEndedByTheSession", kChildVariable, home.path());
        ASSERT_TRUE(child.started());
        const auto ready = child.waitForLine("ready ");
        ASSERT_TRUE(ready) << "the child never got ready: " << child.err().toStdString();
        const QString autosave = QString::fromUtf8(*ready);
        EXPECT_FALSE(QFileInfo::exists(autosave));

        child.signal(c.signal);
        ASSERT_TRUE(child.finished());
        EXPECT_EQ(child.process().exitStatus(), QProcess::NormalExit) << "not killed by the signal";
        EXPECT_EQ(child.process().exitCode(), 0) << child.out().toStdString() << child.err().toStdString();
        EXPECT_TRUE(child.err().contains("ending on signal " + QByteArray::number(c.signal))) << child.err().toStdString();
        EXPECT_TRUE(QFileInfo::exists(autosave)) << "the work is in the autosave file";
        EXPECT_TRUE(QFileInfo::exists(home.path() + "/korvel/kv_options.ini")) << "the settings are written";

        // The next start recovers the drawing.
        TfrmKorv again;
        EXPECT_EQ(again.project.PathList->count(), 3);
        EXPECT_TRUE(again.project.PathList->FIsChanged);
        EXPECT_TRUE(QFileInfo::exists(autosave)) << "kept until a newer autosave of the drawing is on disk";
        EXPECT_TRUE(again.session.FPendingStartupErrors.isEmpty()) << "nothing failed";
    }
}

// Saves that fail while the program ends on a signal (the settings' lock held
// by another running copy; a data folder that refuses every write) never wait
// on a dialog: the program reports them on stderr and ends, and the next start
// names them in one message, with where the refused changes went.
TEST(SessionEnd, FailedSavesAtASignalAreReportedAndNeverWaitOnADialog) {
    for (const bool readOnlyFolder : {false, true}) {
        SCOPED_TRACE(readOnlyFolder ? "a data folder that refuses writes" : "the settings' lock held by another copy");
        TemporaryHome home;
        const QString data = home.path() + "/korvel";
        ChildProgram child("SessionEnd.DISABLED_ProgramEndedByTheSession", kChildVariable, home.path(),
                           readOnlyFolder ? QStringList{QString::fromLatin1(kObeyVariable) + "=1"} : QStringList{});
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitForLine("ready ")) << child.err().toStdString();
        QLockFile otherCopy(data + "/kv_options.ini.lock");
        if (readOnlyFolder)
            ASSERT_TRUE(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));
        else
            ASSERT_TRUE(otherCopy.tryLock(0));

        child.signal(SIGTERM);
        const bool ended = child.finished(30000);
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        otherCopy.unlock();
        ASSERT_TRUE(ended) << "the program waits on something: " << child.err().toStdString();
        EXPECT_EQ(child.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.process().exitCode(), 0);
        const QString err = QString::fromUtf8(child.err());
        EXPECT_TRUE(err.contains("kv_options.ini")) << err.toStdString();
        EXPECT_TRUE(err.contains(readOnlyFolder ? "Permission denied" : "another running copy")) << err.toStdString();

        QString message;
        int recovered = 0;
        {
            TfrmKorv again;
            ASSERT_EQ(again.session.FPendingStartupErrors.size(), 1)
                << again.session.FPendingStartupErrors.join("|").toStdString();
            message = again.session.FPendingStartupErrors.first();
            recovered = again.project.PathList->count();
        }
        EXPECT_TRUE(message.startsWith("When Korvel last ended at the request of the system")) << message.toStdString();
        EXPECT_TRUE(message.contains("kv_options.ini")) << message.toStdString();
        // A start that ended before its message was shown leaves the note; the
        // next one shows it, and once its message is closed the note goes.
        const QStringList notes = {sessionEndReportPath(data), fallbackSessionEndReportPath(data)};
        auto anyNote = [&notes] {
            return std::any_of(notes.begin(), notes.end(), [](const QString& p) { return QFileInfo::exists(p); });
        };
        EXPECT_TRUE(anyNote()) << "kept until its message has been seen";
        {
            TfrmKorv shown;
            QStringList seen;
            shown.FProjectDialogs.ShowError = [&seen](const QString& text) { seen << text; };
            QApplication::processEvents();
            ASSERT_EQ(seen.size(), 1) << seen.join("|").toStdString();
            EXPECT_EQ(seen.first(), message);
        }
        EXPECT_FALSE(anyNote()) << "shown once";
        if (!readOnlyFolder) {
            EXPECT_EQ(recovered, 3) << "the drawing was autosaved";
            continue;
        }
        // The drawing could not go to the data folder: the message says where it went.
        const qsizetype at = message.indexOf("The drawing could not be autosaved");
        ASSERT_GE(at, 0) << message.toStdString();
        EXPECT_GE(message.indexOf("Permission denied", at), 0) << message.toStdString();
        const qsizetype from = message.indexOf("written to ", at) + 11;
        const QString rescued = message.mid(from, message.indexOf(" instead", from) - from);
        // Where a restart keeps it: the user's state folder, not the system's temporary folder.
        EXPECT_TRUE(rescued.startsWith(home.path() + "/.local/state/korvel/")) << rescued.toStdString();
        {
            TfrmKorv fromRescue({rescued});
            EXPECT_EQ(fromRescue.project.PathList->count(), 3) << rescued.toStdString();
        }
        QFileInfo(rescued).dir().removeRecursively();
    }
}

} // namespace
