// The parts repository on disk: reusable shapes ("parts") stored one per
// file "<GUID>.kvcr" in the folder "repository" of the data folder, the
// index "repository_index.txt" that fixes their order, the folder tree
// "repository_tree.json" that files them, the built-in parts unpacked there
// at every start, and the import of part files from another folder.
//
// The main window holds one TPartsRepositoryStore (its FRepositoryPath,
// FPartRepository, FRootRepositoryTreeItem, FSystemRepositoryFiles); the
// repository window edits the same parts and folders in place.
//
// Two running copies share the folder: the index and the tree are merged
// with what the other copy saved (by part GUID and folder id) when written,
// and a file that cannot be read is moved aside rather than written over.
#pragma once

#include "settings/UKV_Pallet.h"
#include "model/UKorvel.h"
#include "platform/JsonIO.h"
#include "stitching/uPrickingIronGroups.h"
#include "catalog/uSharedRecords.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class TMultiLang;

inline constexpr const char* kRepositoryFileType = "Korvel_Repository";
inline constexpr const char* kRepositoryIndexName = "repository_index.txt";
inline constexpr const char* kRepositoryTreeName = "repository_tree.json";
inline constexpr const char* kRepositoryPartSuffix = ".kvcr";
// Bounds on what the repository reads from its files.
inline constexpr qint64 kMaxRepositoryFileBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kMaxRepositoryIndexBytes = 4LL * 1024 * 1024;
inline constexpr int kMaxRepositoryIndexLines = 100000;
// What a parts archive may unpack to, all its entries together.
inline constexpr qint64 kMaxRepositoryArchiveBytes = 64LL * 1024 * 1024;

// All parts, in index order; the store owns them.
using TPartsList = std::vector<std::unique_ptr<TKV_Path>>;

// One folder of the repository tree.
class TRepositoryTreeItem {
public:
    // Empty, unnamed, collapsed, with a new GUID as id; parts are resolved in partsList.
    explicit TRepositoryTreeItem(const TPartsList* partsList);
    TRepositoryTreeItem(const TRepositoryTreeItem&) = delete;
    TRepositoryTreeItem& operator=(const TRepositoryTreeItem&) = delete;

    std::vector<std::unique_ptr<TRepositoryTreeItem>> FTreeItems;  // sub-folders, in display order
    std::vector<TKV_Path*> FShapes;  // parts filed here, in display order (not owned)
    QString FName;                   // the root's is empty
    QString FID;                     // GUID text
    const TPartsList* FPartsList;
    bool FIsExpanded = false;

    // Depth-first over the descendants (children in order, each before its
    // own children; this folder itself is not tested): the first whose id
    // (name) equals the text exactly.
    TRepositoryTreeItem* findTreeItemByID(const QString& id);
    TRepositoryTreeItem* findTreeItemByName(const QString& name);
    // This folder when it holds the part, else the first descendant that does.
    TRepositoryTreeItem* findTreeItemByShape(const TKV_Path* part);
    // The folder whose sub-folders hold the given one, searched from here.
    TRepositoryTreeItem* findParentTreeItem(const TRepositoryTreeItem* item);

    // {"name", "id", "exp", "shapes": [GUID text...], "subTreeItems": [...]} into jo.
    void toJson(TJson& jo) const;
    // Reads a folder object: "name", "id", "shapes" and "subTreeItems" are
    // required (EJsonReadError); unknown part GUIDs are dropped.
    void loadJson(const TJson& jo);
    // The first part whose GUID text equals the text exactly.
    TKV_Path* findShapeFromPartsList(const QString& guidText) const;
};

// What a part reader takes from the main window.
struct TRepositoryReadContext {
    // The groups a part's "pr" is looked up in (FPrickingIronGroups).
    const TPrickingIronGroupList* PrickingIrons = nullptr;
    // The style a part starts from before its record is read.
    TAlphaColor CurrentColor = 0xFFFFFFFFu;
    float CurrentThickness = 2.0f;
    TStrokeDash CurrentDash = TStrokeDash::Solid;
    // The line styles, for a part whose record names none.
    const TPalletList* Pallets = nullptr;
};

// What importing a folder did and what the window shows.
struct TRepositoryImportResult {
    bool FolderHadFiles = false;  // nothing is shown when false
    int CopiedCount = 0;          // files copied (an index copied first not counted)
    bool IndexCopied = false;
    QStringList Errors;           // files that could not be copied
    // Copied files that could not be read as parts, moved aside.
    std::vector<TUnreadableFile> Unreadable;
};

// The shape of the tree file's folder records for the merge of a save.
const TMergeSchema& repositoryFolderSchema();

// The information message after an import: the text of "Nothing2Import",
// or "OneTemplateWas" / the count + "MultipleTemplateWere", then
// "ImportSuccess". Empty when the folder had no files.
QString repositoryImportMessage(const TRepositoryImportResult& result, const TMultiLang& texts, const QString& langId);

// A part file's bytes: byte-order mark, {"meta": {"file_type":
// "Korvel_Repository", "version"}, "repository": the shape record} on one
// pure-ASCII line, line feed.
std::string repositoryPartFileText(const TKV_Path& part);
// The index's text: one GUID per line, each ending in a line feed.
std::string repositoryIndexText(const TPartsList& parts);
// The tree file's text: the root's object on one pure-ASCII line.
std::string repositoryTreeText(const TRepositoryTreeItem& root);

class TPartsRepositoryStore {
public:
    // repositoryPath: the folder "repository" of the data folder.
    explicit TPartsRepositoryStore(const QString& repositoryPath);
    TPartsRepositoryStore(const TPartsRepositoryStore&) = delete;
    TPartsRepositoryStore& operator=(const TPartsRepositoryStore&) = delete;

    QString FRepositoryPath;
    TPartsList FPartRepository;
    std::unique_ptr<TRepositoryTreeItem> FRootRepositoryTreeItem;
    // The target paths of every entry of the built-in archive.
    QStringList FSystemRepositoryFiles;
    // What this copy first read of the index (the part GUIDs loaded) and
    // of the tree, then what it last wrote; a save merges against them.
    // None while it has neither.
    std::optional<QStringList> FSavedIndex;
    std::optional<TJson> FSavedTree;

    // Unpacks the built-in parts into the data folder (their entries lie in
    // "repository/"): missing files come back, older built-in part files are
    // refreshed, an existing index or tree is never replaced. False with the
    // reason when the archive could not be unpacked (the list stays empty).
    bool extractSystemRepository(const QString& appDataPath, QString* errorText = nullptr);
    // The same from a given archive text (tests, and archives of later releases).
    bool extractRepositoryArchive(const QString& base64Text, const QString& appDataPath, QString* errorText = nullptr);

    // The "*.kvcr" names of the folder (top level) without the suffix, by name.
    QStringList listRepositoryItemFiles() const;
    // Loads "<guid>.kvcr" and appends the part; false for a missing file, a
    // part already loaded, or a file that is not JSON, has no "repository" or
    // a record that cannot be read; such a file is moved aside (and listed
    // in unreadable) so that nothing writes over it.
    bool loadRepositoryItem(const QString& guid, const TRepositoryReadContext& context,
                            std::vector<TUnreadableFile>* unreadable = nullptr);
    // A new part from a "repository" record; raises EJsonReadError.
    std::unique_ptr<TKV_Path> readRepositoryPart(const TJson& record, const TRepositoryReadContext& context) const;
    // The index's GUIDs, then the part files it does not name; each is
    // loaded once in that order (a GUID listed twice, or one whose part is
    // loaded already, is passed over); then the built-in parts lose their
    // close commands. An index too long to be one is moved aside.
    void loadRepositoryIndex(const TRepositoryReadContext& context,
                             std::vector<TUnreadableFile>* unreadable = nullptr);
    // Reads the tree file into the root (a file that is not valid is moved
    // aside and the root stays as it was), then files unplaced parts into
    // the root. A part named by more than one folder stays in the first only.
    void loadRepositoryTree(std::vector<TUnreadableFile>* unreadable = nullptr);
    // The part's GUID text occurs in one of FSystemRepositoryFiles.
    bool isSystemRepositoryPart(const TKV_Path& part) const;
    // Built-in outlines are drawn as open figures: "Z"/"z" leave their path text.
    void stripCloseCommandsFromSystemParts();
    // Every part no folder holds is appended to the root's parts.
    void fileUnplacedPartsIntoRoot();

    // Each writes through a temporary file; false with the reason when the
    // old file had to stay.
    bool saveRepositoryItem(const TKV_Path& part, QString* errorText = nullptr) const;
    // The index and the tree are re-read under a lock and merged: what this
    // copy changed since it read them wins, the rest keeps what another
    // running copy saved meanwhile. A file found unreadable is moved aside
    // (listed in unreadable) before this copy's is written. The index lists
    // only parts whose files exist; nothing is written (and true returned)
    // while there are no parts.
    bool saveRepositoryIndex(QString* errorText = nullptr, std::vector<TUnreadableFile>* unreadable = nullptr);
    bool saveRepositoryTree(QString* errorText = nullptr, std::vector<TUnreadableFile>* unreadable = nullptr);

    // Copies part files from another folder (never over existing files),
    // then loads the new parts and files them into the root.
    TRepositoryImportResult importRepositoryFolder(const QString& folder, const TRepositoryReadContext& context);

    // "<guid>.kvcr" in the repository folder.
    QString partFilePath(const QString& guid) const;
};
