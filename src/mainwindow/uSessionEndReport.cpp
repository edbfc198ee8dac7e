#include "mainwindow/uSessionEndReport.h"

#include "platform/SafeFileWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

// Problems are separated by an empty line; a problem's own lines stay.
const QString kSeparator = QStringLiteral("\n\n");

// A note is small; anything larger is no note of ours.
constexpr qint64 kMaxNoteBytes = 1 << 20;

} // namespace

QString sessionEndReportPath(const QString& appDataPath) {
    return QDir(appDataPath).filePath(QStringLiteral("last_end_problems.txt"));
}

QString fallbackSessionEndReportPath(const QString& appDataPath) {
    // Named for this user and this data folder: only a start on the same folder reads it.
    const QByteArray folder =
        QCryptographicHash::hash(QDir(appDataPath).absolutePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("korvel-last-end-%1-%2.txt").arg(::getuid()).arg(QString::fromLatin1(folder)));
}

bool writeSessionEndReport(const QString& appDataPath, const QStringList& problems) {
    if (problems.isEmpty()) return true;
    const QByteArray text = problems.join(kSeparator).toUtf8() + '\n';
    return writeFileReplacing(sessionEndReportPath(appDataPath), text) ||
           writeFileReplacing(fallbackSessionEndReportPath(appDataPath), text);
}

QStringList takeSessionEndReport(const QString& appDataPath) {
    QStringList problems;
    for (const QString& path : {sessionEndReportPath(appDataPath), fallbackSessionEndReportPath(appDataPath)}) {
        const QFileInfo info(path);
        // In the shared temporary folder only a file of this user is ours.
        if (!info.isFile() || info.ownerId() != ::getuid() || info.size() > kMaxNoteBytes) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll()).trimmed();
        file.close();
        QFile::remove(path);
        for (const QString& problem : text.split(kSeparator, Qt::SkipEmptyParts)) problems << problem.trimmed();
    }
    return problems;
}
