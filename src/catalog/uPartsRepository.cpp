// Part files, index, tree, built-in parts and folder import.
#include "catalog/uPartsRepository.h"

#include "catalog/uRepositoryZip.h"
#include "mainwindow/uOptions.h"
#include "platform/NumberText.h"
#include "platform/ZipBase64.h"
#include "texts/uMultiLang.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unordered_set>

using namespace jsonio;

namespace {

QString qText(const std::string& s) { return QString::fromStdString(s); }

bool writeWhole(const QString& fileName, const std::string& text, QString* errorText) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        if (errorText) *errorText = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

std::optional<QByteArray> readWhole(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

std::optional<TJson> parseBytes(const QByteArray& bytes) {
    return parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// The line style a part belongs to when its record names none: the hole
// style for a hole, the record's own index from 1 on, else the first entry
// of its colour and dash, else the first of its colour; -1 when none fits.
int paletteOfShape(const TPalletList& pallets, const TKV_Path& shape) {
    const int count = static_cast<int>(pallets.size());
    if (shape.FShapeType == ShapeTypes::StitchHole) return kPalletStitchingHole < count ? kPalletStitchingHole : -1;
    if (shape.FPalletIndex >= 1) return shape.FPalletIndex < count ? shape.FPalletIndex : -1;
    for (int i = 0; i < count; ++i)
        if (pallets[std::size_t(i)]->getColor() == shape.FColor && pallets[std::size_t(i)]->FDash == shape.FDash)
            return i;
    for (int i = 0; i < count; ++i)
        if (pallets[std::size_t(i)]->getColor() == shape.FColor) return i;
    return -1;
}

// A name from an index or a folder listing that may stand for a file of the
// repository folder itself.
bool isPlainPartName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// Keeps each part in the first folder that names it (depth-first, a
// folder's own parts before its sub-folders'), so that deleting it from
// its folder can never leave it behind in another.
void dropRepeatedFilings(TRepositoryTreeItem& item, std::unordered_set<const TKV_Path*>& filed) {
    std::vector<TKV_Path*> kept;
    for (TKV_Path* part : item.FShapes)
        if (filed.insert(part).second) kept.push_back(part);
    item.FShapes = std::move(kept);
    for (const auto& child : item.FTreeItems) dropRepeatedFilings(*child, filed);
}

} // namespace

// ---- TRepositoryTreeItem --------------------------------------------------------------

TRepositoryTreeItem::TRepositoryTreeItem(const TPartsList* partsList)
    : FID(qText(newGUID().toString())), FPartsList(partsList) {}

TRepositoryTreeItem* TRepositoryTreeItem::findTreeItemByID(const QString& id) {
    for (const auto& child : FTreeItems) {
        if (child->FID == id) return child.get();
        if (TRepositoryTreeItem* found = child->findTreeItemByID(id)) return found;
    }
    return nullptr;
}

TRepositoryTreeItem* TRepositoryTreeItem::findTreeItemByName(const QString& name) {
    for (const auto& child : FTreeItems) {
        if (child->FName == name) return child.get();
        if (TRepositoryTreeItem* found = child->findTreeItemByName(name)) return found;
    }
    return nullptr;
}

TRepositoryTreeItem* TRepositoryTreeItem::findTreeItemByShape(const TKV_Path* part) {
    if (std::find(FShapes.begin(), FShapes.end(), part) != FShapes.end()) return this;
    for (const auto& child : FTreeItems)
        if (TRepositoryTreeItem* found = child->findTreeItemByShape(part)) return found;
    return nullptr;
}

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

void TRepositoryTreeItem::loadJson(const TJson& jo) {
    FName = qText(readText(jo, "name"));
    FID = qText(readText(jo, "id"));
    if (const auto expanded = readOptionalBool(jo, "exp")) FIsExpanded = *expanded;
    const TJson& shapes = requireMember(jo, "shapes");
    if (!shapes.is_array()) throw EJsonReadError("key \"shapes\" is not an array");
    const TJson& children = requireMember(jo, "subTreeItems");
    if (!children.is_array()) throw EJsonReadError("key \"subTreeItems\" is not an array");
    for (const TJson& element : shapes) {
        if (!element.is_string()) continue;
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
    if (!result.FolderHadFiles) return {};
    if (result.CopiedCount == 0) return texts.getTranslation(langId, QStringLiteral("Nothing2Import"));
    const QString success = texts.getTranslation(langId, QStringLiteral("ImportSuccess"));
    if (result.CopiedCount == 1) return texts.getTranslation(langId, QStringLiteral("OneTemplateWas")) + success;
    return QString::number(result.CopiedCount) + texts.getTranslation(langId, QStringLiteral("MultipleTemplateWere")) +
           success;
}

// ---- TPartsRepositoryStore -----------------------------------------------------------------

TPartsRepositoryStore::TPartsRepositoryStore(const QString& repositoryPath)
    : FRepositoryPath(repositoryPath),
      FRootRepositoryTreeItem(std::make_unique<TRepositoryTreeItem>(&FPartRepository)) {}

QString TPartsRepositoryStore::partFilePath(const QString& guid) const {
    return QDir(FRepositoryPath).filePath(guid + QString::fromLatin1(kRepositoryPartSuffix));
}

bool TPartsRepositoryStore::extractSystemRepository(const QString& appDataPath, QString* errorText) {
    const QString archive = getDefaultRepositoryZip();
    if (archive.isEmpty()) {
        if (errorText) *errorText = QStringLiteral("the built-in parts are missing from the program");
        FSystemRepositoryFiles.clear();
        return false;
    }
    return extractRepositoryArchive(archive, appDataPath, errorText);
}

bool TPartsRepositoryStore::extractRepositoryArchive(const QString& base64Text, const QString& appDataPath,
                                                     QString* errorText) {
    try {
        FSystemRepositoryFiles = zipbase64::unzipBase64ToFolder(base64Text, appDataPath);
        return true;
    } catch (const zipbase64::EZipError& e) {
        FSystemRepositoryFiles.clear();
        if (errorText) *errorText = QString::fromUtf8(e.what());
        return false;
    }
}

QStringList TPartsRepositoryStore::listRepositoryItemFiles() const {
    QStringList names;
    const QDir dir(FRepositoryPath);
    const QString suffix = QString::fromLatin1(kRepositoryPartSuffix);
    for (const QString& name : dir.entryList({QLatin1Char('*') + suffix}, QDir::Files, QDir::Name))
        names << name.chopped(suffix.size());
    return names;
}

bool TPartsRepositoryStore::loadRepositoryItem(const QString& guid, const TRepositoryReadContext& context) {
    if (!isPlainPartName(guid)) return false;
    const QString fileName = partFilePath(guid);
    if (!QFileInfo(fileName).isFile()) return false;
    const std::optional<QByteArray> bytes = readWhole(fileName);
    if (!bytes) return false;
    const std::optional<TJson> root = parseBytes(*bytes);
    if (!root || !root->is_object()) return false;
    const TJson* record = findMember(*root, "repository");
    if (record == nullptr || !record->is_object()) return false;
    try {
        FPartRepository.push_back(readRepositoryPart(*record, context));
    } catch (const EJsonReadError&) {
        return false;
    }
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
    if (part->FPalletIndex < 0 && context.Pallets) {
        const int index = paletteOfShape(*context.Pallets, *part);
        if (index >= 0) part->FPalletIndex = index;
    }
    return part;
}

void TPartsRepositoryStore::loadRepositoryIndex(const TRepositoryReadContext& context, bool skipLoaded) {
    QStringList guids;
    const QString indexName = QDir(FRepositoryPath).filePath(QString::fromLatin1(kRepositoryIndexName));
    if (const std::optional<QByteArray> bytes = readWhole(indexName)) {
        QByteArray text = *bytes;
        if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
        for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
            const QString guid = line.trimmed();
            if (!guid.isEmpty()) guids << guid;
        }
    }
    for (const QString& name : listRepositoryItemFiles())
        if (!guids.contains(name, Qt::CaseInsensitive)) guids << name;

    for (const QString& guid : guids) {
        if (skipLoaded && FRootRepositoryTreeItem->findShapeFromPartsList(guid)) continue;
        loadRepositoryItem(guid, context);
    }
    stripCloseCommandsFromSystemParts();
}

void TPartsRepositoryStore::loadRepositoryTree() {
    const QString treeName = QDir(FRepositoryPath).filePath(QString::fromLatin1(kRepositoryTreeName));
    if (const std::optional<QByteArray> bytes = readWhole(treeName)) {
        const std::optional<TJson> root = parseBytes(*bytes);
        if (root && root->is_object()) {
            auto loaded = std::make_unique<TRepositoryTreeItem>(&FPartRepository);
            try {
                loaded->loadJson(*root);
                std::unordered_set<const TKV_Path*> filed;
                dropRepeatedFilings(*loaded, filed);
                FRootRepositoryTreeItem = std::move(loaded);
            } catch (const EJsonReadError&) {
                // A tree file we did not write: all parts land in the root.
            }
        }
    }
    fileUnplacedPartsIntoRoot();
}

bool TPartsRepositoryStore::isSystemRepositoryPart(const TKV_Path& part) const {
    const QString guid = qText(part.FGUID.toString());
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
        for (char c : text)
            if (c != 'Z' && c != 'z') open += c;
        if (open == text) continue;
        TPathData path;
        if (path.fromSvgText(open)) {
            part->FData = std::move(path);
            part->resetBoundary();
        }
    }
}

void TPartsRepositoryStore::fileUnplacedPartsIntoRoot() {
    for (const auto& part : FPartRepository)
        if (!FRootRepositoryTreeItem->findTreeItemByShape(part.get()))
            FRootRepositoryTreeItem->FShapes.push_back(part.get());
}

bool TPartsRepositoryStore::saveRepositoryItem(const TKV_Path& part, QString* errorText) const {
    if (!QDir().mkpath(FRepositoryPath)) {
        if (errorText) *errorText = QStringLiteral("cannot make the folder %1").arg(FRepositoryPath);
        return false;
    }
    return writeWhole(partFilePath(qText(part.FGUID.toString())), repositoryPartFileText(part), errorText);
}

bool TPartsRepositoryStore::saveRepositoryIndex(QString* errorText) const {
    if (FPartRepository.empty()) return true;
    if (!QDir().mkpath(FRepositoryPath)) {
        if (errorText) *errorText = QStringLiteral("cannot make the folder %1").arg(FRepositoryPath);
        return false;
    }
    return writeWhole(QDir(FRepositoryPath).filePath(QString::fromLatin1(kRepositoryIndexName)),
                      repositoryIndexText(FPartRepository), errorText);
}

bool TPartsRepositoryStore::saveRepositoryTree(QString* errorText) const {
    if (!QDir().mkpath(FRepositoryPath)) {
        if (errorText) *errorText = QStringLiteral("cannot make the folder %1").arg(FRepositoryPath);
        return false;
    }
    return writeWhole(QDir(FRepositoryPath).filePath(QString::fromLatin1(kRepositoryTreeName)),
                      repositoryTreeText(*FRootRepositoryTreeItem), errorText);
}

TRepositoryImportResult TPartsRepositoryStore::importRepositoryFolder(const QString& folder,
                                                                      const TRepositoryReadContext& context) {
    TRepositoryImportResult result;
    const QDir source(folder);
    const QDir target(FRepositoryPath);
    if (!source.exists()) return result;
    if (QDir(source.absolutePath()) == QDir(target.absolutePath())) {
        result.FolderHadFiles = !source.entryList(QDir::Files).isEmpty();
        return result;
    }
    QDir().mkpath(FRepositoryPath);
    const QString indexName = QString::fromLatin1(kRepositoryIndexName);
    if (QFileInfo(source.filePath(indexName)).isFile() && !QFileInfo::exists(target.filePath(indexName)))
        result.IndexCopied = QFile::copy(source.filePath(indexName), target.filePath(indexName));

    const QStringList files = source.entryList(QDir::Files, QDir::Name);
    result.FolderHadFiles = !files.isEmpty();
    for (const QString& name : files) {
        const QString destination = target.filePath(name);
        if (QFileInfo::exists(destination)) continue;
        if (QFile::copy(source.filePath(name), destination))
            ++result.CopiedCount;
        else
            result.Errors << name;
    }
    if (result.CopiedCount > 0) {
        loadRepositoryIndex(context, true);
        fileUnplacedPartsIntoRoot();
    }
    return result;
}
