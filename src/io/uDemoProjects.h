// The demo projects: one zip archive compiled into the program holding the
// folder "demo" with an English and a Japanese project, unpacked into the
// data folder on the first start of a version and whenever the demo command
// finds its file missing. The archive is the program's own, yet its entries
// are checked before anything is written: only "demo/..." names are unpacked.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

inline constexpr const char* kDemoFolderName = "demo";
inline constexpr const char* kDemoProjectEnglish = "demo_2.0.8_en.kvc";
inline constexpr const char* kDemoProjectJapanese = "demo_2.0.8_ja.kvc";

// The demo folder in the data folder.
QString demoFolderPath(const QString& appDataPath);
// The Japanese demo for the interface language "ja", the English one for any other.
QString demoProjectFilePath(const QString& appDataPath, const QString& langId);

// The compiled-in archive's bytes (a zip archive).
QByteArray demoProjectsArchive();
// The same as Base64 text, the form the unpacker takes.
QString demoProjectsArchiveBase64();

// An entry the demo archive may hold: a safe name (relative, no "..") that is
// the folder "demo/" or lies inside it.
bool isDemoArchiveEntryName(const QString& name);

// Unpacks the archive (given as Base64 text) into the data folder: the
// folder "demo" is made, and a demo file that exists already is replaced only
// when the archive's entry is dated later than the file. Raises
// zipbase64::EZipError when the text is no zip archive, when an entry name
// lies outside "demo/" (then nothing is written) or when a file can't be
// written. Returns the paths unpacked or kept.
QStringList unzipDemoProjectsTo(const QString& appDataPath, const QString& archiveBase64);
// The same with the compiled-in archive.
QStringList unzipDemoProjects(const QString& appDataPath);
