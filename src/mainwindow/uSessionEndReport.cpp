#include "mainwindow/uSessionEndReport.h"

#include "platform/SafeFileWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <unistd.h>

namespace {

// Problems are separated by an empty line; a problem's own lines stay.
const QString kSeparator = QStringLiteral("\n\n");

// A note is small; anything larger is no note of ours.
constexpr qint64 kMaxNoteBytes = 1 << 20;

// The note's bytes when it is ours to read.
std::optional<QByteArray> noteBytes(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.ownerId() != ::getuid() || info.size() > kMaxNoteBytes) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// Writes the note at path after what a note there not shown yet holds.
bool writeNote(const QString& path, const QByteArray& text) {
    const std::optional<QByteArray> earlier = noteBytes(path);
    const QByteArray joined = earlier && !earlier->trimmed().isEmpty() ? earlier->trimmed() + "\n\n" + text : text;
    return writeFileReplacing(path, joined);
}

} // namespace

QString sessionEndReportPath(const QString& appDataPath) {
    return QDir(appDataPath).filePath(QStringLiteral("last_end_problems.txt"));
}

QString fallbackSessionEndReportPath(const QString& appDataPath) {
    // Named for this data folder: only a start on the same folder reads it.
    const QByteArray folder =
        QCryptographicHash::hash(QDir(appDataPath).absolutePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    const QString state = userStateFolder();
    if (state.isEmpty()) return QString();
    return QDir(state).filePath(QStringLiteral("last-end-%1.txt").arg(QString::fromLatin1(folder)));
}

bool writeSessionEndReport(const QString& appDataPath, const QStringList& problems) {
    if (problems.isEmpty()) return true;
    const QByteArray text = problems.join(kSeparator).toUtf8() + '\n';
    if (writeNote(sessionEndReportPath(appDataPath), text)) return true;
    const QString fallback = fallbackSessionEndReportPath(appDataPath);
    return !fallback.isEmpty() && QDir().mkpath(QFileInfo(fallback).absolutePath()) && writeNote(fallback, text);
}

TSessionEndReport readSessionEndReport(const QString& appDataPath) {
    TSessionEndReport report;
    for (const QString& path : {sessionEndReportPath(appDataPath), fallbackSessionEndReportPath(appDataPath)}) {
        if (path.isEmpty()) continue;
        const std::optional<QByteArray> bytes = noteBytes(path);
        if (!bytes) continue;
        report.Files.emplace_back(path, *bytes);
        const QString text = QString::fromUtf8(*bytes).trimmed();
        for (const QString& problem : text.split(kSeparator, Qt::SkipEmptyParts)) report.Problems << problem.trimmed();
    }
    return report;
}

void forgetSessionEndReport(const TSessionEndReport& report) {
    for (const auto& [path, bytes] : report.Files)
        if (noteBytes(path) == bytes) QFile::remove(path);
}
