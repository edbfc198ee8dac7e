#include "settings/uUserFileProblems.h"

#include "platform/SafeFileWrite.h"
#include "texts/uMultiLang.h"

#include <QDir>

namespace {

// A message names at most this many left-out parts; the rest are counted.
constexpr int kMaxListedParts = 8;

} // namespace

QString listedParts(const QStringList& parts) {
    QStringList shown = parts.mid(0, kMaxListedParts);
    if (parts.size() > kMaxListedParts) shown << QStringLiteral("… (+%1)").arg(parts.size() - kMaxListedParts);
    return shown.join(QStringLiteral("; "));
}

TUserFileReport reportUnreadableFile(const QString& fileName, const QString& reason) {
    TUserFileReport report;
    report.Kind = TUserFileReport::TKind::Unreadable;
    report.FileName = fileName;
    report.Reason = reason;
    report.KeptAs = keepUnreadableFile(fileName);
    report.LeftInPlace = report.KeptAs.isEmpty();
    return report;
}

TUserFileReport reportPartlyReadFile(const QString& fileName, const QStringList& skipped, bool settings) {
    TUserFileReport report;
    if (skipped.isEmpty()) return report;
    report.Kind = TUserFileReport::TKind::PartlyRead;
    report.FileName = fileName;
    report.Skipped = skipped;
    report.Settings = settings;
    report.KeptAs = keepCopyOfFile(fileName);
    return report;
}

QString userFileProblemText(const TUserFileReport& report, const TMultiLang& texts, const QString& langId) {
    const QString file = QDir::toNativeSeparators(report.FileName);
    const QString kept = QDir::toNativeSeparators(report.KeptAs);
    switch (report.Kind) {
    case TUserFileReport::TKind::None:
        return {};
    case TUserFileReport::TKind::Unreadable:
        // The same words as for the catalog's and the repository's files.
        if (report.LeftInPlace)
            return texts.formatTranslation(langId, QStringLiteral("dataFileUnreadableLeft"), {file, report.Reason});
        return texts.formatTranslation(langId, QStringLiteral("dataFileUnreadableKept"), {file, report.Reason, kept});
    case TUserFileReport::TKind::PartlyRead:
        // Without a copy nothing may be written over what was left out, settings or not.
        if (report.KeptAs.isEmpty())
            return texts.formatTranslation(langId, QStringLiteral("UserFilePartlyReadNoCopy"),
                                           {file, listedParts(report.Skipped)});
        if (report.Settings)
            return texts.formatTranslation(langId, QStringLiteral("UserFileSettingsDefaulted"),
                                           {file, listedParts(report.Skipped), kept});
        return texts.formatTranslation(langId, QStringLiteral("UserFilePartlyRead"),
                                       {file, listedParts(report.Skipped), kept});
    }
    return {};
}

QString userFileNotSavedText(const QString& fileName, const QString& reason, const TMultiLang& texts,
                             const QString& langId) {
    return texts.formatTranslation(langId, QStringLiteral("UserFileNotSaved"),
                                   {QDir::toNativeSeparators(fileName), reason});
}
