// What could not be saved when the program last ended on a signal of the
// session (SIGTERM, SIGHUP). Such an end never waits on a person, so its
// failures go to stderr and into this note, which the next start shows in one
// message and deletes once that message has been closed (a start that ends
// while it is up leaves the note for the next). The note lies in the data
// folder, or, when that refuses it, in the user's state folder (which a
// restart keeps) under a name of this data folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// "last_end_problems.txt" in the data folder.
QString sessionEndReportPath(const QString& appDataPath);
// "last-end-<data folder's digest>.txt" in the user's state folder (userStateFolder).
QString fallbackSessionEndReportPath(const QString& appDataPath);

// Writes the problems, one paragraph each, where it can, after those of a note
// not shown yet. False when neither place takes the note.
bool writeSessionEndReport(const QString& appDataPath, const QStringList& problems);

// The notes left by the last ends (this user's only), as read.
struct TSessionEndReport {
    QStringList Problems;
    std::vector<std::pair<QString, QByteArray>> Files;  // each note's path and bytes
    bool isEmpty() const { return Problems.isEmpty(); }
};
TSessionEndReport readSessionEndReport(const QString& appDataPath);

// Deletes the notes once their message was shown and closed; a note written
// again meanwhile (its bytes changed) stays.
void forgetSessionEndReport(const TSessionEndReport& report);
