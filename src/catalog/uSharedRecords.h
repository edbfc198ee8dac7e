// The catalog's and the parts repository's files are shared by every running
// copy of the program on the same data folder. This unit holds what they have
// in common: the three-way merge that writes one copy's changes into a file
// without undoing what another copy wrote there since, the bounded read of
// such a file, and the note of a file that could not be read and was moved
// aside instead of being overwritten.
#pragma once

#include "platform/JsonIO.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class TMultiLang;

// ---- Three-way merge of records ----------------------------------------------------------

// The shape of a record: the member that holds its id and the members that
// hold lists of child records, which are merged record by record in turn.
struct TMergeSchema {
    // The member holding the id; empty for a list of plain texts, each its own id.
    std::string IdMember;
    // Members holding lists of child records, with the children's schema.
    std::vector<std::pair<std::string, const TMergeSchema*>> Children;
};

// A list of plain texts (file names, GUIDs), each its own id.
const TMergeSchema& textListSchema();

// What this copy holds of a record or a list: the form compared with the base
// (equal forms mean "not changed here") and the form it writes. Most files
// compare what they write; the catalog compares pictures by identity rather
// than by their encoded bytes. Both null: this copy holds none.
struct TMergeMine {
    const TJson* Compare = nullptr;
    const TJson* Record = nullptr;
};

// Merges one record.
// - base: the compared form of what this copy last read or wrote (null: none);
// - mine: what this copy holds now (null: none, it deleted the record or never had it);
// - disk: the record in the file now (null: none, another copy deleted it or never had it).
// A record this copy changed or deleted since the base takes this copy's
// state; any other record takes the disk's. Own members and child lists are
// decided apart, so two copies editing different children of one record both
// keep their edits. Returns the record to write, or none when it is to go.
std::optional<TJson> mergeRecord(const TMergeSchema& schema, const TJson* base, TMergeMine mine, const TJson* disk);

// Merges three versions of an ordered list of records (JSON arrays; anything
// else counts as an empty list), matched by id. Records without a usable id,
// and repeated ids, are never matched and so never dropped. The order is this
// copy's when it reordered the records it shares with the base, else the
// disk's; records only the other side holds go in after their neighbour there.
TJson mergeRecordList(const TMergeSchema& schema, const TJson* base, TMergeMine mine, const TJson* disk);

// ---- Reading a shared file ------------------------------------------------------------

// Reads a whole file of at most maxBytes. None, with the reason, when it
// cannot be opened or read, or is larger.
std::optional<QByteArray> readBoundedFile(const QString& fileName, qint64 maxBytes, QString* errorText = nullptr);

// The lines of a list file (a UTF-8 byte-order mark dropped, CR LF or LF
// line ends, blank lines and surrounding blanks dropped, a line repeated in
// other letter case or not dropped after its first). None when the text
// holds more than maxLines lines.
std::optional<QStringList> listFileLines(const QByteArray& bytes, int maxLines);

// ---- Files that could not be read -------------------------------------------------------

// A file the program could not read: it is moved aside ("<name>.<date>.bak")
// so that no later save writes over it, and the user is told once.
struct TUnreadableFile {
    QString File;    // where it was
    QString Reason;  // why it could not be read
    QString KeptAs;  // where it is now; empty when it could not be moved (it then stays where it was)
};

// Moves the file aside and says so.
TUnreadableFile setAsideUnreadableFile(const QString& fileName, const QString& reason);

// The message that names the file, the reason and where it was kept.
QString unreadableFileMessage(const TUnreadableFile& file, const TMultiLang& texts, const QString& langId);
