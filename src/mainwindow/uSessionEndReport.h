// What could not be saved when the program last ended on a signal of the
// session (SIGTERM, SIGHUP). Such an end never waits on a person, so its
// failures go to stderr and into this note, which the next start shows in one
// message and deletes. The note lies in the data folder, or, when that refuses
// it, in the system's temporary folder under a name of this user and folder.
#pragma once

#include <QString>
#include <QStringList>

// "last_end_problems.txt" in the data folder.
QString sessionEndReportPath(const QString& appDataPath);
// "korvel-last-end-<user id>-<data folder's digest>.txt" in the system's temporary folder.
QString fallbackSessionEndReportPath(const QString& appDataPath);

// Writes the problems, one paragraph each, where it can. False when neither
// place takes the note.
bool writeSessionEndReport(const QString& appDataPath, const QStringList& problems);

// The problems of the notes left by the last end (this user's only), each note
// deleted once read. Empty when there is none.
QStringList takeSessionEndReport(const QString& appDataPath);
