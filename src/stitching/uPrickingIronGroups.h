// The user's pricking irons as the toolbox keeps them: one ordered list of
// groups (an iron with the blade counts the user owns), the twenty built-in
// sets, the lookup by blade letter and pitch with which loaders give a
// stitching hole its iron, and the toolbox file "prickingirons.kvcp" in the
// data folder. The main window holds the list (FPrickingIronGroups) and calls
// these at start-up, at shut-down and whenever a record names an iron.
#pragma once

#include "model/UPrickingIrons.h"
#include "platform/SharedFileMerge.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

// The list's order is the order of the tree, of the file and of every lookup
// (the first match wins).
using TPrickingIronGroupList = std::vector<std::unique_ptr<TPrickingIronGroup>>;

inline constexpr const char* kPrickingIronsFileName = "prickingirons.kvcp";
struct TUserFileReport;

// The irons file in the data folder.
QString prickingIronsFilePath(const QString& appDataPath);

// Appends the built-in sets as system groups: all twenty, or with onlyNewer
// the six added later. Names are the kind's name ("Diamond", "French",
// "Flat", "Round"; the Japanese names when langId is "ja") and the size text
// (" 3mm", " 1/8 inch", ...); width from the table, height and angle the
// blade kind's defaults.
void addBuiltInPrickingIrons(TPrickingIronGroupList& list, const QString& langId, bool onlyNewer);

// The first group whose iron has exactly this blade letter (letter case
// counts) and, unless ignorePitch, exactly this pitch (single equality); none
// when nothing matches.
TPrickingIronGroup* findPrickingIronGroup(const TPrickingIronGroupList& list, const QString& bladeLetter,
                                          bool ignorePitch, float pitch);

// The iron for a record's minimal iron record ("bt", "p"): the group with this
// letter and pitch, else the first with this letter, else a new stand-alone
// iron outside the list, named "Unknown " + the pitch in up to 15 significant
// digits + "mm" (3.38 gives "Unknown 3.38000011444092mm"), other values the
// defaults. The stand-alone iron lives as long as the shapes refer to it.
std::shared_ptr<TPrickingIron> prickingIronForRecord(const TPrickingIronGroupList& list, const QString& bladeLetter,
                                                     float pitch, bool* madeStandAlone = nullptr);

// What reading the irons file gave.
struct TPrickingIronsFileRead {
    bool FileRead = false;    // the file existed and parsed as the expected object
    int GroupsAdded = 0;
    // One line per element that was skipped (not an object, a missing or
    // unreadable key, a pitch that is not a finite number above zero, a size
    // that is not a finite number, a blade count outside 1 ... kMaxBladeCount).
    QStringList Skipped;
    // Not empty when the file exists but could not be used at all: why (it
    // could not be opened, is no JSON, or is no pricking-iron file).
    QString Unreadable;
};

// What this copy read of the irons file, so that a save merges its changes
// with whatever another running copy wrote since: the groups as read, and the
// iron each was read into (a group keeps its iron while the toolbox edits it).
struct TPrickingIronsFileState {
    std::vector<TMergeRecord> Base;
    std::vector<std::weak_ptr<TPrickingIron>> BaseIrons;
    bool Writable = true;  // false: an unreadable file could not be moved aside
};

// Appends one group per element of the file's "pricking_iron_groups", in
// file order (groups are user groups unless the element says otherwise). A
// missing file, a file that cannot be read or parsed, a top level that is not
// an object or a "pricking_iron_groups" that is not an array adds nothing
// (Unreadable says why, except for a missing file). A bad element is skipped;
// the others load. "meta" is not looked at. With a state, it remembers the
// groups read for merging at the next save.
TPrickingIronsFileRead loadPrickingIronGroups(const QString& filePath, TPrickingIronGroupList& list,
                                              TPrickingIronsFileState* state = nullptr);

// The file's text: {"meta": {"file_type": "Korvel_PrickingIronGroups",
// "version": "3.7.9"}, "pricking_iron_groups": [group records in list order]},
// with the byte-order mark, on one pure-ASCII line (every character below
// U+0020 and above U+007F as a \u escape), ending in a line feed.
std::string prickingIronGroupsFileText(const TPrickingIronGroupList& list);

// Writes the whole list to the file through a temporary file: a failed write
// leaves the old file as it was, returns false and says why in errorText.
bool savePrickingIronGroups(const QString& filePath, const TPrickingIronGroupList& list, QString* errorText = nullptr);

// Writes this copy's changes to the groups since it read the file, under the
// file's lock: groups it added, changed, deleted or reordered; every other
// group keeps what the file holds now (another running copy may have added,
// changed or deleted groups), and elements this copy could not read stay. A
// file that can no longer be read is first moved aside and unreadableOnDisk
// says so.
// False, with the reason, when the lock, the merge or the write failed; the
// state then stays as it was. Does nothing for a state that is not writable.
bool saveSharedPrickingIronGroups(const QString& filePath, const TPrickingIronGroupList& list,
                                  TPrickingIronsFileState& state, QString* errorText = nullptr,
                                  TUserFileReport* unreadableOnDisk = nullptr);

// Start-up: the groups of the file; when that gives none, every built-in set.
// Returns true when the built-in sets were just installed. `read` gets what
// reading the file found; `state` what merging at the next save needs.
bool loadOrInstallPrickingIronGroups(const QString& filePath, TPrickingIronGroupList& list, const QString& langId,
                                     TPrickingIronsFileState* state = nullptr, TPrickingIronsFileRead* read = nullptr);

// Start-up, after the options are read: a list that came from the file gets
// the newer built-in sets once (while the option newSetsAdded, "NewSet", is
// false); the option is then true either way.
void addNewerPrickingIronsOnce(TPrickingIronGroupList& list, bool builtInsJustInstalled, bool& newSetsAdded,
                               const QString& langId);

// The iron and blade count stitching starts with.
struct TPrickingIronSelection {
    TPrickingIronGroup* Group = nullptr;      // in the list; none for an empty list
    std::shared_ptr<TPrickingIron> Iron;      // the group's iron
    int NumOfBlades = 0;
};

// The diamond iron of pitch 4 mm with one blade; when the list has no such
// group, the first group's first blade count, so that stitching always has
// an iron. An empty list gives none.
TPrickingIronSelection selectDefaultPrickingIron(const TPrickingIronGroupList& list);
