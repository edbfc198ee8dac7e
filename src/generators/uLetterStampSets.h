// Letter stamps: one stamp per character with its width and how many the
// user owns, the sets of one typeface, and the file "scrt_fontsets.kvls" in
// the data folder (and exported "*.kvls" files of the same form) that keeps
// the sets with the stamp height and the line gap. The letter-stamp
// simulator counts stamps with these; its dialog reads the file with
// loadAllFontSets, fills its controls from the result and saves with
// saveAllFontSets.
#pragma once

#include "platform/JsonIO.h"
#include "platform/SharedFileMerge.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TUserFileReport;

inline constexpr const char* kLetterStampSetsFileName = "scrt_fontsets.kvls";
inline constexpr double kDefaultLetterHeight = 7.0;
inline constexpr double kDefaultLineGap = 0.0;

class TLetterStamp {
public:
    QString FLetter;          // one character; the space is " "
    float FWidth = 5.0f;      // mm
    int FQuantity = 5;        // stamps of this character the user owns
    int FUsedCount = 0;       // counted by the last calculation; never stored

    // {"lt", "w", "q"}.
    TJson toJson() const;
    // Reads "lt" (text), "w" (number), "q" (integer); raises EJsonReadError
    // for a missing key or a value that does not convert.
    void parseJson(const TJson& jo);
};

class TLS_FontSet {
public:
    TLS_FontSet() = default;
    TLS_FontSet(const TLS_FontSet&) = delete;
    TLS_FontSet& operator=(const TLS_FontSet&) = delete;

    std::vector<std::unique_ptr<TLetterStamp>> FLetterStamps;  // in grid order
    QString FName;
    QString FFontFace = QStringLiteral("Arial");
    // The record of the data file this set was read as (see
    // TLetterStampSetsState); none for a set made or imported here.
    std::optional<std::size_t> FFileRecord;

    void clearStamps() { FLetterStamps.clear(); }
    // {"name", "font_face", "stamps": [...]}.
    TJson toJson() const;
    // "name" is required; "font_face" only when present; each object of a
    // "stamps" array becomes a stamp (other elements are skipped). Raises
    // EJsonReadError (stamps read before stay).
    void parseJson(const TJson& jo);
    // The first stamp of exactly this letter (letter case counts), or none.
    TLetterStamp* findLetterStamp(const QString& letter) const;
    void clearUsedCount();
    // Counts one use of the letter's stamp; none when the set has no such stamp.
    TLetterStamp* addCount(const QString& letter);
};

// All sets in the order of the dialog's list; it owns them.
class TLS_FontSets : public std::vector<std::unique_ptr<TLS_FontSet>> {
public:
    void clearAll() { clear(); }
    // The first set of exactly this name, or none.
    TLS_FontSet* findFontSetByName(const QString& name) const;
};

// The file in the data folder.
QString letterStampSetsFilePath(const QString& appDataPath);

// The number under key, or the default when the key is missing or null;
// raises EJsonReadError for a value that is no number.
double readJsonFloat(const TJson& jo, const std::string& key, double defaultValue);

// What this copy read of the data file, so that a save merges its changes
// with whatever another running copy wrote since: the sets as read (a set
// refers to its record by FFileRecord) and the two layout values as the
// dialog shows them.
struct TLetterStampSetsState {
    std::vector<TMergeRecord> Base;
    double LetterHeight = kDefaultLetterHeight;
    double Gap = kDefaultLineGap;
    bool Writable = true;  // false: an unreadable file could not be moved aside
};

// What reading a sets file gave; the dialog takes the height and gap into
// its boxes when FileRead, appends the names to its list, and when
// SelectFirst selects the list's first entry and enables its set buttons.
struct TLetterStampSetsRead {
    bool FileRead = false;        // the file existed and held a JSON object
    double LetterHeight = kDefaultLetterHeight;
    double Gap = kDefaultLineGap;
    QStringList AppendedNames;    // the sets appended, in order
    bool SelectFirst = false;     // the file's first set was appended
    QStringList Skipped;          // sets that could not be read, each with the reason
    QString Unreadable;           // not empty: the file exists but could not be used at all; why
};

// Appends the sets of the file that are not loaded yet (by exact name; the
// first set of a name wins). A missing file reads nothing; a file that cannot
// be read or is no JSON object reads nothing and says why in Unreadable. A
// set that cannot be read (an element that is no object, a set without
// "name", a stamp that cannot be read) is skipped and named in Skipped; the
// others load. With a state (the data file), each set appended remembers its
// record and the state the records read, for merging at the next save.
TLetterStampSetsRead loadAllFontSets(const QString& fileName, TLS_FontSets& sets,
                                     TLetterStampSetsState* state = nullptr);

// The file's bytes: byte-order mark, {"letter_height", "gap", "font_sets"}
// on one pure-ASCII line (heights and widths with 17 significant digits,
// ".0" on whole numbers, every character below U+0020 and above U+007F as a
// \u escape), line feed.
std::string letterStampSetsText(const TLS_FontSets& sets, double letterHeight, double gap);

// Writes the file through a temporary file; false with the reason when the
// old file had to stay (the sets in memory are unchanged either way).
bool saveAllFontSets(const QString& fileName, const TLS_FontSets& sets, double letterHeight, double gap,
                     QString* errorText = nullptr);

// Writes this copy's changes since it read the data file, under the file's
// lock: sets it added, changed (renamed, edited), deleted or reordered and
// the layout values it changed; every other set keeps what the file holds now
// (another running copy may have written it), and sets this copy could not
// read stay. A file that can no longer be read is first moved aside and
// unreadableOnDisk says so. On success the state and the sets' records follow
// the file; on failure (with the reason) nothing changes.
bool saveSharedFontSets(const QString& fileName, TLS_FontSets& sets, double letterHeight, double gap,
                        TLetterStampSetsState& state, QString* errorText = nullptr,
                        TUserFileReport* unreadableOnDisk = nullptr);
