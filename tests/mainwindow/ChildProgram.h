// The program run as a child process of a test, for what one test process
// cannot undo: ending the event loop, a kill -9, a signal. The child is this
// test executable started again on one disabled test (the program's part),
// with HOME pointing at the test's data folder; it prints a line when it has
// reached the state the parent waits for.
#pragma once

#include "mainwindow/fKV_CAD_Main.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <memory>
#include <optional>
#include <utility>

#include <sys/types.h>

// A card holder's outline drawn over the HTTP routes, as an agent would: a
// strap line and two rounded ends, not saved.
inline void drawCardHolderOverHttp(TfrmKorv& w) {
    for (const auto& [route, body] : {std::pair{"/shapes/line", R"({"x1":0,"y1":0,"x2":80,"y2":0})"},
                                      std::pair{"/shapes/circle", R"({"cx":0,"cy":20,"r":10})"},
                                      std::pair{"/shapes/circle", R"({"cx":80,"cy":20,"r":10})"}}) {
        int status = 0;
        w.routeMcpRequest("POST", route, body, status);
        ASSERT_EQ(status, 200) << route;
    }
}

class ChildProgram {
public:
    // Starts `testName` (a DISABLED_ test of this executable) with the
    // variable `childVariable` set, so the child test knows it runs as one.
    ChildProgram(const char* testName, const char* childVariable, const QString& home,
                 const QStringList& extraEnvironment = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
        // The child runs one test by name: a shard of the parent's run would filter it away.
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString& pair : extraEnvironment) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        FProcess.setProcessEnvironment(env);
        FProcess.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=") + QString::fromLatin1(testName),
                        QStringLiteral("--gtest_also_run_disabled_tests")});
    }

    ~ChildProgram() {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(10000);
        }
    }

    bool started() { return FProcess.waitForStarted(60000); }

    // Reads the child's output until a whole line starting with `marker`;
    // returns the rest of that line, or nothing when the child ended first.
    std::optional<QByteArray> waitForLine(const QByteArray& marker, int timeoutMs = 60000) {
        for (;;) {
            const qsizetype at = FOut.indexOf(marker);
            if (at >= 0 && (at == 0 || FOut[at - 1] == '\n')) {
                const qsizetype end = FOut.indexOf('\n', at);
                if (end >= 0) return FOut.mid(at + marker.size(), end - at - marker.size()).trimmed();
            }
            if (!FProcess.waitForReadyRead(timeoutMs)) return std::nullopt;
            FOut += FProcess.readAllStandardOutput();
        }
    }

    pid_t pid() const { return pid_t(FProcess.processId()); }
    void signal(int aSignal) { ::kill(pid(), aSignal); }

    // Waits for the end; collects what the child wrote.
    bool finished(int timeoutMs = 60000) {
        const bool done = FProcess.waitForFinished(timeoutMs);
        FOut += FProcess.readAllStandardOutput();
        FErr += FProcess.readAllStandardError();
        return done;
    }

    QProcess& process() { return FProcess; }
    const QByteArray& out() const { return FOut; }
    const QByteArray& err() const { return FErr; }

private:
    QProcess FProcess;
    QByteArray FOut, FErr;
};
