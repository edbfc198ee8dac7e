// Starting a second copy of the program.
#include "mainwindow/uLaunchAnotherInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTime>

#include <stdexcept>

QStringList anotherInstanceArguments(const QString& aInstanceID) {
    return {QStringLiteral("--instance-id"), aInstanceID};
}

// At 14:05:09.027 this gives "140509027"; the date is not part of it, so the same time on another
// day gives the same id.
QString newInstanceID() { return QTime::currentTime().toString(QStringLiteral("hhmmsszzz")); }

void LaunchAnotherInstance(const QString& aInstanceID, const TProcessStarter& aStarter) {
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments = anotherInstanceArguments(aInstanceID);
    // An empty std::function tests false here; calling it would throw std::bad_function_call
    // instead of starting anything.
    const bool started = aStarter ? aStarter(program, arguments) : QProcess::startDetached(program, arguments);
    if (!started) throw std::runtime_error("Failed to launch another instance (system() returned non-zero).");
}
