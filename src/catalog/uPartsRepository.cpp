// Part files, index, tree, built-in parts and folder import.
#include "catalog/uPartsRepository.h"
#include "platform/SafeFileWrite.h"

#include "catalog/uRepositoryZip.h"
#include "settings/uOptions.h"
#include "platform/NumberText.h"
#include "platform/ZipBase64.h"
#include "texts/uMultiLang.h"
#include "texts/uPluralForms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

using namespace jsonio;

namespace {

// A reason for a message: the file's whole path first, unless it names it already.
QString wholePathFirst(const QString& fileName, const QString& reason) {
    // The search uses the native spelling of the path, so on Windows a reason that names the file
    // with forward slashes still gets the path put in front.
    const QString path = QDir::toNativeSeparators(fileName);
    return reason.contains(path) ? reason : path + QStringLiteral(": ") + reason;
}

QString qText(const std::string& s) { return QString::fromStdString(s); }

bool writeWhole(const QString& fileName, const std::string& text, QString* errorText) {
    return writeFileReplacing(fileName, text, errorText);
}

// A name from an index or a folder listing that may stand for a file of the
// repository folder itself.
bool isPlainPartName(const QString& name) {
    // Both kinds of slash are refused on every platform, so an index is judged alike wherever it
    // was written. The names "." and ".." hold no slash and need a test of their own.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// Keeps each part in the first folder that names it (depth-first, a
// folder's own parts before its sub-folders'), so that deleting it from
// its folder can never leave it behind in another.
void dropRepeatedFilings(TRepositoryTreeItem& item, std::unordered_set<const TKV_Path*>& filed) {
    // The set is shared by the whole recursion, and an insert that adds nothing marks a part
    // already filed. With root [A, B] and a sub-folder [B, C] the sub-folder keeps [C]; a part
    // named twice in one folder is cut to one in the same way.
    std::vector<TKV_Path*> kept;
    for (TKV_Path* part : item.FShapes)
        if (filed.insert(part).second) kept.push_back(part);
    item.FShapes = std::move(kept);
    for (const auto& child : item.FTreeItems) dropRepeatedFilings(*child, filed);
}

// The tree file's root object, or the reason it is none: a tree file must
// read as this program writes them.
std::optional<TJson> readTreeRecord(const QByteArray& bytes, const TPartsList* parts, QString* reason) {
    // The size is tested here as well because saveRepositoryTree passes bytes that did not come
    // through readBoundedFile.
    if (bytes.size() > kMaxRepositoryFileBytes) {
        *reason = QStringLiteral("the file is larger than %1 bytes").arg(kMaxRepositoryFileBytes);
        return std::nullopt;
    }
    std::string parseError;
    std::optional<TJson> root = parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &parseError);
    if (!root) {
        *reason = QStringLiteral("not JSON: ") + QString::fromStdString(parseError);
        return std::nullopt;
    }
    if (!root->is_object()) {
        *reason = QStringLiteral("not a folder tree");
        return std::nullopt;
    }
    // A throwaway item runs the real loader, so a wrong shape at any depth shows up here and the
    // caller can load the same root afterwards without a throw. GUIDs of parts that are not loaded
    // are skipped by the loader and do not make the file unreadable.
    try {
        TRepositoryTreeItem probe(parts);
        probe.loadJson(*root);
    } catch (const EJsonReadError& e) {
        *reason = QStringLiteral("not a folder tree: ") + QString::fromUtf8(e.what());
        return std::nullopt;
    }
    return root;
}

// Folder records in depth-first order (a folder before its sub-folders).
void collectFolders(TJson& folder, std::vector<TJson*>& out) {
    // The collected pointers lead into the tree itself, so they hold only while no "subTreeItems"
    // array is changed. fileEachPartOnce keeps to that by replacing only "shapes" arrays.
    if (!folder.is_object()) return;
    out.push_back(&folder);
    if (auto it = folder.find("subTreeItems"); it != folder.end() && it->is_array())
        for (TJson& child : *it) collectFolders(child, out);
}

// A folder without a text id gives an empty string, so two such folders compare as the same one.
std::string folderIdOf(const TJson& folder) {
    const auto it = folder.find("id");
    return it != folder.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A merged tree files each part once: where this copy filed it when that
// folder is still there, else where it is named first.
void fileEachPartOnce(TJson& merged, const TJson& mine) {
    // emplace keeps the first entry, so a part this copy names in two folders counts for the one
    // met first in depth-first order.
    std::unordered_map<std::string, std::string> mineFolder;  // part GUID -> folder id
    std::vector<TJson*> mineFolders;
    // collectFolders hands out pointers that can be written through, so it runs on a copy and the
    // caller's record stays as it was.
    TJson mineCopy = mine;
    collectFolders(mineCopy, mineFolders);
    for (TJson* folder : mineFolders)
        if (auto it = folder->find("shapes"); it != folder->end() && it->is_array())
            for (const TJson& g : *it)
                if (g.is_string()) mineFolder.emplace(g.get<std::string>(), folderIdOf(*folder));

    std::vector<TJson*> folders;
    collectFolders(merged, folders);
    std::unordered_map<std::string, const TJson*> chosen;
    // The first pass only chooses a folder for each GUID. Nothing can be removed yet, because a
    // later folder may still take the part from an earlier one.
    for (TJson* folder : folders) {
        const auto shapes = folder->find("shapes");
        if (shapes == folder->end() || !shapes->is_array()) continue;
        for (const TJson& g : *shapes) {
            if (!g.is_string()) continue;
            const std::string guid = g.get<std::string>();
            const auto mineAt = mineFolder.find(guid);
            const bool mineHere = mineAt != mineFolder.end() && mineAt->second == folderIdOf(*folder);
            auto [at, added] = chosen.emplace(guid, folder);
            // The first folder naming the part holds it until the folder from this copy turns up.
            // If the merged tree names P in A and then in B, and this copy has it in B, the choice
            // moves from A to B; if this copy has it in A, or nowhere, A stays. The last test
            // keeps the first of two folders with equal ids.
            if (!added && mineHere && mineFolder.at(guid) != folderIdOf(*at->second)) at->second = folder;
        }
    }
    // The second pass rebuilds each list and drops the GUIDs that were given to another folder.
    for (TJson* folder : folders) {
        const auto shapes = folder->find("shapes");
        if (shapes == folder->end() || !shapes->is_array()) continue;
        TJson kept = TJson::array();
        std::unordered_set<std::string> here;
        for (const TJson& g : *shapes) {
            // Entries that are not text have no GUID to compare and are carried over unchanged.
            if (!g.is_string()) {
                kept.push_back(g);
                continue;
            }
            const std::string guid = g.get<std::string>();
            // The pointer comparison picks the one chosen folder even when ids repeat, and the set
            // drops a GUID listed twice inside that folder. The first pass visited the same
            // entries, so the lookup finds a folder for each GUID.
            if (chosen[guid] == folder && here.insert(guid).second) kept.push_back(g);
        }
        *shapes = std::move(kept);
    }
}

TJson textArray(const QStringList& texts) {
    TJson array = TJson::array();
    for (const QString& t : texts) array.push_back(t.toStdString());
    return array;
}

} // namespace

const TMergeSchema& repositoryFolderSchema() {
    // A folder holds part GUIDs and folders like itself.
    struct TFolderSchema {
        // The schema points to itself for sub-folders, so the object must stay at one address. The
        // static below is built in place and neither copied nor moved, and callers get a reference
        // to it.
        TMergeSchema Schema{"id", {}};
        TFolderSchema() { Schema.Children = {{"shapes", &textListSchema()}, {"subTreeItems", &Schema}}; }
    };
    static const TFolderSchema folder;
    return folder.Schema;
}

// ---- TRepositoryTreeItem --------------------------------------------------------------

TRepositoryTreeItem::TRepositoryTreeItem(const TPartsList* partsList)
    : FID(qText(newGUID().toString())), FPartsList(partsList) {}

// Looks through the folders below this one, depth-first, and does not test this item itself:
// asking the root for its own id gives null.
TRepositoryTreeItem* TRepositoryTreeItem::findTreeItemByID(const QString& id) {
    for (const auto& child : FTreeItems) {
        if (child->FID == id) return child.get();
        if (TRepositoryTreeItem* found = child->findTreeItemByID(id)) return found;
    }
    return nullptr;
}

// Names need not be unique. The first match in depth-first order is returned, compared letter for
// letter, and this item's own name is not tested.
TRepositoryTreeItem* TRepositoryTreeItem::findTreeItemByName(const QString& name) {
    for (const auto& child : FTreeItems) {
        if (child->FName == name) return child.get();
        if (TRepositoryTreeItem* found = child->findTreeItemByName(name)) return found;
    }
    return nullptr;
}

// Unlike the searches by id and by name, this one begins with the item itself, so a part filed
// directly in the root is found there.
TRepositoryTreeItem* TRepositoryTreeItem::findTreeItemByShape(const TKV_Path* part) {
    if (std::find(FShapes.begin(), FShapes.end(), part) != FShapes.end()) return this;
    for (const auto& child : FTreeItems)
        if (TRepositoryTreeItem* found = child->findTreeItemByShape(part)) return found;
    return nullptr;
}

// Returns the folder that holds the item directly. Null comes back when the item is the one the
// search started from, as for the root, or when it is not in this tree.
TRepositoryTreeItem* TRepositoryTreeItem::findParentTreeItem(const TRepositoryTreeItem* item) {
    for (const auto& child : FTreeItems) {
        if (child.get() == item) return this;
        if (TRepositoryTreeItem* found = child->findParentTreeItem(item)) return found;
    }
    return nullptr;
}

void TRepositoryTreeItem::toJson(TJson& jo) const {
    jo["name"] = FName.toStdString();
    jo["id"] = FID.toStdString();
    jo["exp"] = FIsExpanded;
    TJson shapes = TJson::array();
    // A folder stores only the GUIDs of its parts; their shapes live in the part files. Reading
    // the tree back therefore needs the parts in memory first.
    for (const TKV_Path* part : FShapes) shapes.push_back(part->FGUID.toString());
    jo["shapes"] = std::move(shapes);
    TJson children = TJson::array();
    for (const auto& child : FTreeItems) {
        TJson c = TJson::object();
        child->toJson(c);
        children.push_back(std::move(c));
    }
    jo["subTreeItems"] = std::move(children);
}

// Adds to the item's parts and sub-folders without clearing them, so it belongs on a newly made
// item. It can throw when half filled, which is why readTreeRecord tries a record on a probe
// before the real load.
void TRepositoryTreeItem::loadJson(const TJson& jo) {
    FName = qText(readText(jo, "name"));
    FID = qText(readText(jo, "id"));
    // When the key is missing the item keeps the value it was made with.
    if (const auto expanded = readOptionalBool(jo, "exp")) FIsExpanded = *expanded;
    const TJson& shapes = requireMember(jo, "shapes");
    if (!shapes.is_array()) throw EJsonReadError("key \"shapes\" is not an array");
    const TJson& children = requireMember(jo, "subTreeItems");
    if (!children.is_array()) throw EJsonReadError("key \"subTreeItems\" is not an array");
    for (const TJson& element : shapes) {
        if (!element.is_string()) continue;
        // A GUID with no loaded part is left out without an error, so the list of parts must be
        // filled before a tree is loaded.
        if (TKV_Path* part = findShapeFromPartsList(qText(element.get<std::string>()))) FShapes.push_back(part);
    }
    for (const TJson& element : children) {
        if (!element.is_object()) throw EJsonReadError("an element of \"subTreeItems\" is not an object");
        auto child = std::make_unique<TRepositoryTreeItem>(FPartsList);
        child->loadJson(element);
        FTreeItems.push_back(std::move(child));
    }
}

TKV_Path* TRepositoryTreeItem::findShapeFromPartsList(const QString& guidText) const {
    if (FPartsList == nullptr) return nullptr;
    const std::string text = guidText.toStdString();
    // The texts are compared exactly, so a GUID in other letter case or without the form toString
    // gives does not match.
    for (const auto& part : *FPartsList)
        if (part->FGUID.toString() == text) return part.get();
    return nullptr;
}

// ---- File texts ----------------------------------------------------------------------

std::string repositoryPartFileText(const TKV_Path& part) {
    TJson root = TJson::object();
    TJson meta = TJson::object();
    meta["file_type"] = kRepositoryFileType;
    meta["version"] = kAppVersion;
    root["meta"] = std::move(meta);
    // loadRepositoryItem looks for the part under this key and sets aside a file that has no such
    // object.
    root["repository"] = part.toJson();
    return write(root, WriteOptions::dataFile());
}

std::string repositoryIndexText(const TPartsList& parts) {
    std::string text;
    for (const auto& part : parts) text += part->FGUID.toString() + '\n';
    return text;
}

std::string repositoryTreeText(const TRepositoryTreeItem& root) {
    TJson jo = TJson::object();
    root.toJson(jo);
    return write(jo);
}

QString repositoryImportMessage(const TRepositoryImportResult& result, const TMultiLang& texts, const QString& langId) {
    // An empty text means there is nothing to tell the user. A folder that had files of which none
    // was copied gets a message of its own instead.
    if (!result.FolderHadFiles) return {};
    if (result.CopiedCount == 0) return texts.getTranslation(langId, QStringLiteral("Nothing2Import"));
    // One message with the count's own form, never pieces joined in code.
    return formatPlural(texts, langId, QStringLiteral("TemplatesImported"), result.CopiedCount, {result.CopiedCount});
}

// ---- TPartsRepositoryStore -----------------------------------------------------------------

TPartsRepositoryStore::TPartsRepositoryStore(const QString& repositoryPath)
    : FRepositoryPath(repositoryPath),
      FRootRepositoryTreeItem(std::make_unique<TRepositoryTreeItem>(&FPartRepository)) {}

// Joins the name as given without checking it. loadRepositoryItem tests names from the index or a
// listing with isPlainPartName before it calls this.
QString TPartsRepositoryStore::partFilePath(const QString& guid) const {
    return QDir(FRepositoryPath).filePath(guid + QString::fromLatin1(kRepositoryPartSuffix));
}

bool TPartsRepositoryStore::extractSystemRepository(const QString& appDataPath, QString* errorText) {
    const QString archive = getDefaultRepositoryZip();
    if (archive.isEmpty()) {
        if (errorText) *errorText = QStringLiteral("the built-in parts are missing from the program");
        // With the list emptied, isSystemRepositoryPart answers no for each part, so no close
        // commands are stripped.
        FSystemRepositoryFiles.clear();
        return false;
    }
    return extractRepositoryArchive(archive, appDataPath, errorText);
}

bool TPartsRepositoryStore::extractRepositoryArchive(const QString& base64Text, const QString& appDataPath,
                                                     QString* errorText) {
    try {
        // Each entry is held to what its reader would take, and the archive
        // to one part file's worth, before anything is inflated.
        FSystemRepositoryFiles = zipbase64::unzipBase64ToFolder(
            base64Text, appDataPath,
            [](const QString& name) {
                // Only the end of the entry name is tested, so an index lying in a folder of the
                // archive gets the index limit too.
                return name.endsWith(QLatin1String(kRepositoryIndexName)) ? kMaxRepositoryIndexBytes
                                                                          : kMaxRepositoryFileBytes;
            },
            kMaxRepositoryArchiveBytes);
        return true;
    } catch (const zipbase64::EZipError& e) {
        // The list may stem from an earlier extraction; it is emptied so that it does not speak
        // for one that failed.
        FSystemRepositoryFiles.clear();
        if (errorText) *errorText = QString::fromUtf8(e.what());
        return false;
    }
}

QStringList TPartsRepositoryStore::listRepositoryItemFiles() const {
    QStringList names;
    const QDir dir(FRepositoryPath);
    const QString suffix = QString::fromLatin1(kRepositoryPartSuffix);
    // The suffix is cut off so that the result can be compared with index lines. Sorting by name
    // fixes the load order of parts the index does not list.
    for (const QString& name : dir.entryList({QLatin1Char('*') + suffix}, QDir::Files, QDir::Name))
        names << name.chopped(suffix.size());
    return names;
}

bool TPartsRepositoryStore::loadRepositoryItem(const QString& guid, const TRepositoryReadContext& context,
                                               std::vector<TUnreadableFile>* unreadable) {
    // False covers a refused name, a missing file, an unreadable file and a part already loaded;
    // only the unreadable file is reported. True means that the new part is the last one in the
    // list, which loadRepositoryIndex relies on.
    if (!isPlainPartName(guid)) return false;
    const QString fileName = partFilePath(guid);
    if (!QFileInfo(fileName).isFile()) return false;
    // Returns false in each case, so a failing step can set the file aside and leave in one
    // statement. The report list is optional.
    auto setAside = [&](const QString& reason) {
        const TUnreadableFile kept = setAsideUnreadableFile(fileName, reason);
        if (unreadable) unreadable->push_back(kept);
        return false;
    };
    QString error;
    const std::optional<QByteArray> bytes = readBoundedFile(fileName, kMaxRepositoryFileBytes, &error);
    if (!bytes) return setAside(error);
    std::string parseError;
    const std::optional<TJson> root =
        parse(std::string_view(bytes->constData(), static_cast<size_t>(bytes->size())), &parseError);
    if (!root) return setAside(QStringLiteral("not JSON: ") + QString::fromStdString(parseError));
    // A root that is an array, a number or a text has no members to look up and ends in the same
    // failure as a missing record.
    const TJson* record = root->is_object() ? findMember(*root, "repository") : nullptr;
    if (record == nullptr || !record->is_object()) return setAside(QStringLiteral("no \"repository\" record"));
    std::unique_ptr<TKV_Path> part;
    try {
        part = readRepositoryPart(*record, context);
    } catch (const std::exception& e) {
        return setAside(QStringLiteral("a part that cannot be read: ") + QString::fromUtf8(e.what()));
    }
    // A part is loaded once, whatever file holds it; deleting one copy must
    // not leave another behind that shares its file.
    for (const auto& loaded : FPartRepository)
        if (loaded->FGUID == part->FGUID) return false;
    // The part enters the list only when it was read in full and its GUID is new. The list owns
    // it, while the folder tree holds plain pointers, which stay valid when the list grows.
    FPartRepository.push_back(std::move(part));
    return true;
}

std::unique_ptr<TKV_Path> TPartsRepositoryStore::readRepositoryPart(const TJson& record,
                                                                    const TRepositoryReadContext& context) const {
    QString bladeLetter;
    float pitch = 0.0f;
    std::shared_ptr<TPrickingIron> iron;
    if (const TJson* pr = findMember(record, "pr")) {
        bladeLetter = qText(readText(*pr, "bt"));
        pitch = readFloat(*pr, "p");
        if (context.PrickingIrons)
            if (TPrickingIronGroup* group = findPrickingIronGroup(*context.PrickingIrons, bladeLetter, false, pitch))
                iron = group->FPrickingIron;
    }
    // Reached when the record has no "pr", when no irons were given, or when no group matches the
    // blade and pitch. In the first case the letter is empty and the pitch is 0.
    if (!iron) {
        // A group of its own, outside the toolbox: the part keeps its iron alive.
        TPrickingIronGroup group(false);
        iron = group.FPrickingIron;
        iron->FBladeType = bladeLetter;
        iron->FPitch = pitch;
        iron->FName = QStringLiteral("Unknown ") + qText(numtext::formatFloat15(pitch)) + QStringLiteral("mm");
    }
    auto part = std::make_unique<TKV_Path>(-1, context.CurrentColor, context.CurrentThickness, context.CurrentDash, -1);
    part->loadJson(record, iron);
    // A palette index still below 0 after loading is looked up from the shape itself. When no
    // palette is found either, it stays as it was.
    if (part->FPalletIndex < 0 && context.Pallets) {
        const int index = paletteIndexOf(*context.Pallets, getPaletteOfShape(*context.Pallets, *part));
        if (index >= 0) part->setField(part->FPalletIndex, index);
    }
    return part;
}

// Loads the parts in index order, then those found only in the folder, by name. It may be called
// again, as the import does: parts already in memory are skipped and only new ones are added.
void TPartsRepositoryStore::loadRepositoryIndex(const TRepositoryReadContext& context,
                                                std::vector<TUnreadableFile>* unreadable) {
    QStringList guids;
    QSet<QString> listed;  // upper case: names are compared ignoring case
    auto add = [&](const QString& guid) {
        // An index line and a file name that differ only in letter case count as one part, kept in
        // the spelling met first, which is that of the index.
        if (guid.isEmpty() || listed.contains(guid.toUpper())) return;
        listed.insert(guid.toUpper());
        guids << guid;
    };
    const QString indexName = QDir(FRepositoryPath).filePath(QString::fromLatin1(kRepositoryIndexName));
    // A missing index is no error; the folder listing below then gives all the names.
    if (QFileInfo(indexName).isFile()) {
        QString error;
        std::optional<QStringList> lines;
        if (const std::optional<QByteArray> bytes = readBoundedFile(indexName, kMaxRepositoryIndexBytes, &error)) {
            lines = listFileLines(*bytes, kMaxRepositoryIndexLines);
            if (!lines) error = QStringLiteral("the list is too long");
        }
        if (lines) {
            for (const QString& guid : *lines) add(guid);
        } else {
            // The part files themselves still load from the folder listing.
            const TUnreadableFile kept = setAsideUnreadableFile(indexName, error);
            if (unreadable) unreadable->push_back(kept);
        }
    }
    // The file of an index line written in other letter case than its name.
    QHash<QString, QString> fileNames;
    for (const QString& name : listRepositoryItemFiles()) {
        // On a file system that tells letter case apart, the index spelling would not open the
        // file, so the real name is kept under its upper-case form.
        fileNames.insert(name.toUpper(), name);
        add(name);
    }

    QSet<QString> loaded;
    for (const auto& part : FPartRepository) loaded.insert(QString::fromStdString(part->FGUID.toString()));
    for (const QString& guid : guids) {
        if (loaded.contains(guid.toUpper())) continue;
        // An index line without a file falls back to its own spelling, finds no file and is passed
        // over. The GUID noted is the one inside the record, which may differ from the file name.
        if (loadRepositoryItem(fileNames.value(guid.toUpper(), guid), context, unreadable))
            loaded.insert(QString::fromStdString(FPartRepository.back()->FGUID.toString()));
    }
    stripCloseCommandsFromSystemParts();
    // Set by the first load only. Parts that a later import brings in are then missing from this
    // base, so the next save sees them as added here.
    if (!FSavedIndex) {
        QStringList read;
        for (const auto& part : FPartRepository) read << QString::fromStdString(part->FGUID.toString());
        FSavedIndex = read;
    }
}

void TPartsRepositoryStore::loadRepositoryTree(std::vector<TUnreadableFile>* unreadable) {
    const QString treeName = QDir(FRepositoryPath).filePath(QString::fromLatin1(kRepositoryTreeName));
    if (QFileInfo(treeName).isFile()) {
        QString reason;
        std::optional<TJson> root;
        // The reason is filled by whichever step fails, reading or parsing, so one branch below
        // can report both.
        if (const std::optional<QByteArray> bytes = readBoundedFile(treeName, kMaxRepositoryFileBytes, &reason))
            root = readTreeRecord(*bytes, &FPartRepository, &reason);
        if (root) {
            // The new tree is complete before it takes the place of the old one. The swap destroys
            // the old folders, so pointers to them must not be kept over this call.
            auto loaded = std::make_unique<TRepositoryTreeItem>(&FPartRepository);
            loaded->loadJson(*root);
            std::unordered_set<const TKV_Path*> filed;
            dropRepeatedFilings(*loaded, filed);
            FRootRepositoryTreeItem = std::move(loaded);
        } else {
            // All parts land in the root; the file waits, kept, for whoever can mend it.
            const TUnreadableFile kept = setAsideUnreadableFile(treeName, reason);
            if (unreadable) unreadable->push_back(kept);
        }
    }
    // Runs with or without a tree file, so each loaded part has a folder afterwards.
    fileUnplacedPartsIntoRoot();
    // The base is what memory holds, not what the file said. If the file names P and Q but Q is
    // not loaded, base and later saves both lack Q, so its absence does not look like a deletion
    // made here.
    TJson read = TJson::object();
    FRootRepositoryTreeItem->toJson(read);
    FSavedTree = std::move(read);
}

bool TPartsRepositoryStore::isSystemRepositoryPart(const TKV_Path& part) const {
    const QString guid = qText(part.FGUID.toString());
    // A part counts as built in when its GUID occurs in the path of an extracted file.
    for (const QString& path : FSystemRepositoryFiles)
        if (path.contains(guid)) return true;
    return false;
}

void TPartsRepositoryStore::stripCloseCommandsFromSystemParts() {
    for (const auto& part : FPartRepository) {
        if (!isSystemRepositoryPart(*part)) continue;
        const std::string text = part->FData.toSvgText();
        std::string open;
        open.reserve(text.size());
        // In SVG path text the letter z stands only for the close command, so dropping the letter
        // opens the outline and touches no number: "M0 0 L5 0 L5 5 Z" ends at 5 5 without the line
        // back.
        for (char c : text)
            if (c != 'Z' && c != 'z') open += c;
        // Parts already open are left alone, so repeated calls from loadRepositoryIndex change
        // nothing further.
        if (open == text) continue;
        TPathData path;
        // If the shortened text cannot be read, the part keeps its old path. The change is made in
        // memory; no part file is written here.
        if (path.fromSvgText(open)) {
            part->setField(part->FData, std::move(path));
            part->resetBoundary();
        }
    }
}

// Adds only parts that no folder names, so calling it again files nothing twice.
void TPartsRepositoryStore::fileUnplacedPartsIntoRoot() {
    for (const auto& part : FPartRepository)
        if (!FRootRepositoryTreeItem->findTreeItemByShape(part.get()))
            FRootRepositoryTreeItem->FShapes.push_back(part.get());
}

bool TPartsRepositoryStore::saveRepositoryItem(const TKV_Path& part, QString* errorText) const {
    // Writes the part's own file and nothing else; the index and the tree have their own saves.
    if (!QDir().mkpath(FRepositoryPath)) {
        if (errorText) *errorText = QStringLiteral("cannot make the folder %1").arg(FRepositoryPath);
        return false;
    }
    return writeWhole(partFilePath(qText(part.FGUID.toString())), repositoryPartFileText(part), errorText);
}

bool TPartsRepositoryStore::saveRepositoryIndex(QString* errorText, std::vector<TUnreadableFile>* unreadable) {
    // With no part in memory the index on disk is left untouched, and the save counts as done.
    if (FPartRepository.empty()) return true;
    if (!QDir().mkpath(FRepositoryPath)) {
        if (errorText) *errorText = QStringLiteral("cannot make the folder %1").arg(FRepositoryPath);
        return false;
    }
    QStringList mine;
    for (const auto& part : FPartRepository) {
        const QString guid = QString::fromStdString(part->FGUID.toString());
        if (!mine.contains(guid)) mine << guid;
    }
    const QString indexName = QDir(FRepositoryPath).filePath(QString::fromLatin1(kRepositoryIndexName));
    const bool written = updateSharedFile(
        indexName,
        [&](const std::optional<QByteArray>& onDisk) -> std::optional<QByteArray> {
            TJson disk = TJson::array();
            bool trustSaved = true;
            if (onDisk) {
                const std::optional<QStringList> lines = onDisk->size() > kMaxRepositoryIndexBytes
                                                             ? std::nullopt
                                                             : listFileLines(*onDisk, kMaxRepositoryIndexLines);
                if (lines) {
                    disk = textArray(*lines);
                } else {
                    const TUnreadableFile kept = setAsideUnreadableFile(indexName, QStringLiteral("the list is too long"));
                    if (unreadable) unreadable->push_back(kept);
                    // Throwing leaves the callback without a new content, so a list that could not
                    // be kept elsewhere is not replaced.
                    if (kept.KeptAs.isEmpty()) throw std::runtime_error("the parts index could not be moved aside");
                    // The old base must not be used against an empty disk list: with P in the base
                    // and in memory but not on disk, P would look deleted by another copy. An
                    // empty base makes it an addition.
                    trustSaved = false;
                }
            }
            const TJson base = trustSaved && FSavedIndex ? textArray(*FSavedIndex) : TJson::array();
            const TJson mineList = textArray(mine);
            const TJson merged = mergeRecordList(textListSchema(), &base, {&mineList, &mineList}, &disk);
            std::string text;
            // Lines from the disk pass through the merge too, so names that could not stand for a
            // file of this folder are dropped before writing.
            for (const TJson& entry : merged)
                if (isPlainPartName(qText(entry.get<std::string>()))) text += entry.get<std::string>() + '\n';
            return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
        },
        errorText);
    // The base becomes this copy's own list, not the merged one. If another copy added R, R is in
    // neither base nor memory and still counts as its addition next time; with R in the base it
    // would look deleted here. After a failed save the old base stays for the next try.
    if (written) FSavedIndex = mine;
    else if (errorText) *errorText = wholePathFirst(indexName, *errorText);
    return written;
}

bool TPartsRepositoryStore::saveRepositoryTree(QString* errorText, std::vector<TUnreadableFile>* unreadable) {
    if (!QDir().mkpath(FRepositoryPath)) {
        if (errorText) *errorText = QStringLiteral("cannot make the folder %1").arg(FRepositoryPath);
        return false;
    }
    TJson mine = TJson::object();
    FRootRepositoryTreeItem->toJson(mine);
    const QString treeName = QDir(FRepositoryPath).filePath(QString::fromLatin1(kRepositoryTreeName));
    const bool written = updateSharedFile(
        treeName,
        [&](const std::optional<QByteArray>& onDisk) -> std::optional<QByteArray> {
            std::optional<TJson> disk;
            bool trustSaved = true;
            if (onDisk) {
                QString reason;
                // The file is checked again at save time, since it may have changed after
                // loadRepositoryTree read it.
                disk = readTreeRecord(*onDisk, &FPartRepository, &reason);
                if (!disk) {
                    const TUnreadableFile kept = setAsideUnreadableFile(treeName, reason);
                    if (unreadable) unreadable->push_back(kept);
                    if (kept.KeptAs.isEmpty()) throw std::runtime_error("the folder tree could not be moved aside");
                    trustSaved = false;
                }
            }
            const TJson* base = trustSaved && FSavedTree ? &*FSavedTree : nullptr;
            std::optional<TJson> merged =
                mergeRecord(repositoryFolderSchema(), base, {&mine, &mine}, disk ? &*disk : nullptr);
            if (!merged) merged = mine;  // the root itself never goes
            // Merging works folder by folder, so a part moved to one folder here and to another
            // elsewhere can end up in both; this settles it in favour of this copy's folder.
            fileEachPartOnce(*merged, mine);
            const std::string text = write(*merged);
            return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
        },
        errorText);
    // The callback reads this copy's tree by reference, so it is moved into the base only after
    // the update has returned.
    if (written) FSavedTree = std::move(mine);
    else if (errorText) *errorText = wholePathFirst(treeName, *errorText);
    return written;
}

TRepositoryImportResult TPartsRepositoryStore::importRepositoryFolder(const QString& folder,
                                                                      const TRepositoryReadContext& context) {
    TRepositoryImportResult result;
    const QDir source(folder);
    const QDir target(FRepositoryPath);
    // A folder that does not exist leaves the result at its defaults, without a copy or an error
    // entry.
    if (!source.exists()) return result;
    // Importing the repository into itself copies nothing, but the result still tells whether
    // files were there, so the message can differ from that for an empty folder.
    if (QDir(source.absolutePath()) == QDir(target.absolutePath())) {
        result.FolderHadFiles = !source.entryList(QDir::Files).isEmpty();
        return result;
    }
    QDir().mkpath(FRepositoryPath);
    const QString indexName = QString::fromLatin1(kRepositoryIndexName);
    // The index is copied before the loop, which then finds it in place and does not count it: an
    // index and three parts give a count of 3. An index already in the repository is kept.
    if (QFileInfo(source.filePath(indexName)).isFile() && !QFileInfo::exists(target.filePath(indexName)))
        result.IndexCopied = QFile::copy(source.filePath(indexName), target.filePath(indexName));

    const QStringList files = source.entryList(QDir::Files, QDir::Name);
    result.FolderHadFiles = !files.isEmpty();
    for (const QString& name : files) {
        const QString destination = target.filePath(name);
        // Files already in the repository are not overwritten, and skipping them is not an error.
        if (QFileInfo::exists(destination)) continue;
        if (QFile::copy(source.filePath(name), destination))
            ++result.CopiedCount;
        else
            result.Errors << name;
    }
    // Reloading picks up the new part files, and parts without a folder go into the root of the
    // present tree. The index and the tree are not saved here.
    if (result.CopiedCount > 0) {
        loadRepositoryIndex(context, &result.Unreadable);
        fileUnplacedPartsIntoRoot();
    }
    return result;
}
