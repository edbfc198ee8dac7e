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

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdio>

namespace {

constexpr const char* kChildVariable = "KORVEL_SESSION_END_CHILD";

void request(TfrmKorv& w, const char* method, const char* path, const std::string& body) {
    int status = 0;
    w.routeMcpRequest(method, path, body, status);
    ASSERT_EQ(status, 200) << method << " " << path;
}

// The program as a user runs it, ended by the session. Run only as the child
// of the test after it.
TEST(SessionEnd, DISABLED_ProgramEndedByTheSession) {
    if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs only as a child process";
    TfrmKorv w;
    ASSERT_TRUE(w.startMcpServer(0));
    // A card holder's outline: a strap line and two rounded ends, not saved.
    request(w, "POST", "/shapes/line", R"({"x1":0,"y1":0,"x2":80,"y2":0})");
    request(w, "POST", "/shapes/circle", R"({"cx":0,"cy":20,"r":10})");
    request(w, "POST", "/shapes/circle", R"({"cx":80,"cy":20,"r":10})");
    ASSERT_TRUE(w.PathList->FIsChanged);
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
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, "1");
        // The child runs one test by name: a shard of the parent's run would filter it away.
        env.remove("GTEST_TOTAL_SHARDS");
        env.remove("GTEST_SHARD_INDEX");
        env.insert("HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=SessionEnd.DISABLED_ProgramEndedByTheSession", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(child.waitForStarted(60000));
        QByteArray out;
        while (!out.contains("ready ") || !out.endsWith('\n')) {
            ASSERT_TRUE(child.waitForReadyRead(60000)) << "the child never got ready: " << out.toStdString()
                                                       << child.readAllStandardError().toStdString();
            out += child.readAllStandardOutput();
        }
        const QString autosave = QString::fromUtf8(out.mid(out.indexOf("ready ") + 6).trimmed());
        EXPECT_FALSE(QFileInfo::exists(autosave));

        ::kill(pid_t(child.processId()), c.signal);
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray err = child.readAllStandardError();
        out += child.readAllStandardOutput();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "not killed by the signal";
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << err.toStdString();
        EXPECT_TRUE(err.contains("ending on signal " + QByteArray::number(c.signal))) << err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(autosave)) << "the work is in the autosave file";
        EXPECT_TRUE(QFileInfo::exists(home.path() + "/korvel/kv_options.ini")) << "the settings are written";

        // The next start recovers the drawing.
        TfrmKorv again;
        EXPECT_EQ(again.PathList->count(), 3);
        EXPECT_TRUE(again.PathList->FIsChanged);
        EXPECT_TRUE(QFileInfo::exists(autosave)) << "kept until a newer autosave of the drawing is on disk";
    }
}

} // namespace
