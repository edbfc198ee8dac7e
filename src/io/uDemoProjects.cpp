/*
 * Locates, checks and unpacks a zip archive compiled into the program as a Qt resource. Its bytes
 * are read, turned into Base64 and handed to unzipDemoProjectsTo, which decodes them to check the
 * entry names and only then lets zipbase64 write into the data folder.
 */
#include "io/uDemoProjects.h"

#include "platform/ZipBase64.h"

#include <QDir>
#include <QFile>

// Q_INIT_RESOURCE can't be used inside a namespace, hence this wrapper at global scope.
static void registerDemoProjectsResource() { Q_INIT_RESOURCE(uDemoProjects); }

QString demoFolderPath(const QString& appDataPath) {
    return QDir(appDataPath).filePath(QString::fromLatin1(kDemoFolderName));
}

QString demoProjectFilePath(const QString& appDataPath, const QString& langId) {
    const char* name = langId == QLatin1String("ja") ? kDemoProjectJapanese : kDemoProjectEnglish;
    return QDir(demoFolderPath(appDataPath)).filePath(QString::fromLatin1(name));
}

QByteArray demoProjectsArchive() {
    // The comma expression runs the registration once, on the first call, before the resource path
    // is opened.
    static const bool registered = (registerDemoProjectsResource(), true);
    Q_UNUSED(registered)
    QFile file(QStringLiteral(":/demo/demo_projects.zip"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QString demoProjectsArchiveBase64() { return QString::fromLatin1(demoProjectsArchive().toBase64()); }

bool isDemoArchiveEntryName(const QString& name) {
    if (!zipbase64::isSafeEntryName(name)) return false;
    // The slash is part of the test: "demo/a.kvc" has the prefix, "demo2/a.kvc" doesn't.
    const QString folder = QString::fromLatin1(kDemoFolderName) + QLatin1Char('/');
    return name.startsWith(folder);
}

QStringList unzipDemoProjectsTo(const QString& appDataPath, const QString& archiveBase64) {
    const std::optional<QByteArray> archive = zipbase64::fromBase64(archiveBase64);
    if (!archive) throw zipbase64::EZipError("the demo archive is not Base64");
    const auto entries = zipbase64::listEntries(*archive);
    if (!entries) throw zipbase64::EZipError("the demo archive is not a zip archive");
    // The whole list is checked before the unzip call, so a bad last entry can't leave earlier
    // ones written.
    for (const zipbase64::TEntryInfo& entry : *entries)
        if (!isDemoArchiveEntryName(entry.Name))
            throw zipbase64::EZipError("the demo archive holds an entry outside the demo folder: " +
                                       entry.Name.toStdString());
    return zipbase64::unzipBase64ToFolder(archiveBase64, appDataPath);
}

QStringList unzipDemoProjects(const QString& appDataPath) {
    return unzipDemoProjectsTo(appDataPath, demoProjectsArchiveBase64());
}
