// What went wrong with one of the user's own files in the data folder (options,
// pricking irons, letter-stamp sets, export settings), and the one message
// that tells the user which file, why, and where its bytes are kept. A file
// the program could not read is moved aside before anything could be written
// over it; a file read only in part keeps a copy beside it and stays in use.
#pragma once

#include <QString>
#include <QStringList>

class TMultiLang;

struct TUserFileReport {
    enum class TKind {
        None,        // read as it stands
        Unreadable,  // nothing could be used: the file was moved aside (or had to be left alone)
        PartlyRead,  // the readable parts are in use; Skipped names the others
    };
    TKind Kind = TKind::None;
    QString FileName;     // the full path
    QString Reason;       // why the file could not be read at all
    QStringList Skipped;  // the parts left out, each in a few words
    QString KeptAs;       // where the original bytes are now kept; empty when nothing could be kept
    // Unreadable only: the file could not be moved aside, so it must never be written.
    bool LeftInPlace = false;
    // PartlyRead of a settings file: the parts left out take their defaults and
    // the next save writes those; the kept copy holds the originals.
    bool Settings = false;

    bool ok() const { return Kind == TKind::None; }
};

// A file that could not be read at all: moved aside under a dated name.
TUserFileReport reportUnreadableFile(const QString& fileName, const QString& reason);
// A file of which some parts were left out: a dated copy beside it (one copy
// of the same bytes is enough). No parts, no report.
TUserFileReport reportPartlyReadFile(const QString& fileName, const QStringList& skipped, bool settings = false);

// Parts left out, for a message: the first eight, then how many more.
QString listedParts(const QStringList& parts);

// The message for a report (empty for a file that was read as it stands).
QString userFileProblemText(const TUserFileReport& report, const TMultiLang& texts, const QString& langId);
// The message for a file that could not be saved, with the system's reason.
QString userFileNotSavedText(const QString& fileName, const QString& reason, const TMultiLang& texts,
                             const QString& langId);
