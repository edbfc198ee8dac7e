// Three-way merges for the per-user files that two running copies of the
// program share. Each copy remembers what it read (the base) and, at a save,
// compares what it holds now (mine) with it and with what the file holds now
// (disk, which the other copy may have written since): what this copy changed
// wins, everything else keeps the disk's state, so neither copy undoes the
// other's work and nothing this copy could not read is dropped. Pure text and
// record work; the callers run it under the file's lock (updateSharedFile).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// ---- Lists of records (irons, letter-stamp sets, ...) ---------------------------------------

// One record of a list file as the merge sees it.
struct TMergeRecord {
    // What names the record (a set's name, an iron's letter, pitch and name);
    // empty when it has none, e.g. a record that could not be read.
    std::string Key;
    // The whole record in one canonical text: equal texts are the same record.
    std::string Content;
};

// A disk record that could not be read: it has no key, and its content (the
// element's text, marked) never equals that of a record that could.
TMergeRecord unreadableRecord(const nlohmann::ordered_json& element);

// A record this copy holds now, with the base record it was read as (none
// for a record made or imported here).
struct TMineRecord {
    TMergeRecord Record;
    std::optional<std::size_t> Origin;
};

// One record of the merged list: this copy's record or the disk's.
struct TMergedRecord {
    bool FromMine = false;
    std::size_t Index = 0;  // into mine or into disk
};

// The merged list. A base record this copy deleted leaves, one it changed
// takes its place (also when the other copy changed or deleted it), one it
// left alone keeps the disk's state (changed, deleted or as it was). Records
// added on either side are kept; the same record added on both sides once.
// The disk's order stays unless this copy reordered its records; then this
// copy's order stays. Records of one side that the other does not know sit
// after the record they follow on their own side. A disk record is matched
// to its base record by content, else by key (the other copy edited it).
std::vector<TMergedRecord> mergeRecordLists(const std::vector<TMergeRecord>& base,
                                            const std::vector<TMineRecord>& mine,
                                            const std::vector<TMergeRecord>& disk);

// ---- One value (a layout number, ...) ---------------------------------------------------------

// Mine when this copy changed it since the base, else the disk's.
template <class T>
const T& mergeValue(const T& base, const T& mine, const T& disk) {
    return mine != base ? mine : disk;
}

// ---- Options-style INI texts ------------------------------------------------------------------

// A part of an INI text that could not be used: a key's value, or a line that
// is no setting at all (Key empty, Line its number from 1).
struct TIniProblem {
    std::string Section, Key;
    int Line = 0;
    std::string Why;  // a few words, e.g. "not a number"
    std::string text() const;
};

// The lines that are neither empty, a comment, a "[section]" nor "key=value".
std::vector<TIniProblem> malformedIniLines(const std::string& text);

// Merges by section and key (compared without letter case, as the INI reader
// does). Keeps sections and keys no side knows, and comments of this copy's text.
class TIniMerge {
public:
    // What this copy read (empty when there was no file) and the text it would
    // write right after reading: together they tell which keys it changed since.
    // Keys in `keepFromDisk` (values this copy could not read) keep the
    // disk's text until this copy sets them itself.
    void setBaseline(const std::string& fileText, const std::string& ownText,
                     const std::vector<TIniProblem>& keepFromDisk = {});

    // The text to write: `mine` (this copy's full text), except that a key
    // this copy left alone takes the disk's value (or goes) when the disk
    // changed it since this copy read or wrote the file. No disk text writes mine.
    std::string merge(const std::optional<std::string>& disk, const std::string& mine);
    // After the merged text was written: it is what this copy knows of the file now.
    void commit();

    // The keys the last merge took from the disk, as "[Section] Key".
    std::vector<std::string> takenFromDisk() const;

private:
    struct TValue {
        std::string Section, Key, Value;  // as spelled in the text
    };
    using TKey = std::pair<std::string, std::string>;  // lower-case section and key
    using TValues = std::map<TKey, TValue>;
    static TValues valuesOf(const std::string& text);

    TValues FBase;              // the file as this copy last read or wrote it
    TValues FOwn;               // what this copy wrote, or would have written after reading
    std::set<TKey> FAdopted;    // keys whose disk value this copy took in place of its own
    struct TPending {
        TValues Base, Own;
        std::set<TKey> Adopted;
    };
    std::optional<TPending> FPending;
    std::vector<std::string> FTakenFromDisk;
};
