// Opening a second program window: another copy of the program, started
// directly (an argument list, never a shell) with "--instance-id" and an id,
// so that it opens no project and recovers no autosave file.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starts a program with its arguments and does not wait for it; false when
// it could not be started.
using TProcessStarter = std::function<bool(const QString& aProgram, const QStringList& aArguments)>;

// The command line of the second copy: "--instance-id" and the id.
QStringList anotherInstanceArguments(const QString& aInstanceID);

// An id from the time of day: hours, minutes, seconds and milliseconds ("hhmmsszzz").
QString newInstanceID();

// Starts the running program's executable again with anotherInstanceArguments,
// through aStarter (QProcess::startDetached when empty). Raises
// std::runtime_error "Failed to launch another instance (system() returned
// non-zero)." when it could not be started.
void LaunchAnotherInstance(const QString& aInstanceID, const TProcessStarter& aStarter = {});
