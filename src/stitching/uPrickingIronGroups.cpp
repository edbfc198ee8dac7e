// The toolbox's list of pricking-iron groups: built-in sets, lookup and file.
#include "stitching/uPrickingIronGroups.h"
#include "platform/SafeFileWrite.h"

#include "mainwindow/uOptions.h"
#include "platform/JsonIO.h"
#include "platform/NumberText.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

static void registerBuiltInIronsResource() { Q_INIT_RESOURCE(uPrickingIronGroups); }

namespace {

struct BuiltInRow {
    QString Letter;
    QString Size;
    float Pitch = 0.0f;
    std::vector<int> Blades;
    float Width = 0.0f;
    bool Newer = false;
};

// The built-in sets, read once from the table compiled into the program.
const std::vector<BuiltInRow>& builtInRows() {
    static const std::vector<BuiltInRow> rows = [] {
        registerBuiltInIronsResource();
        std::vector<BuiltInRow> result;
        QFile file(QStringLiteral(":/irons/builtin.tsv"));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("pricking irons: the built-in table is missing");
            return result;
        }
        const QStringList header{"Letter", "Size", "Pitch", "Blades", "Width", "Newer"};
        bool headerSeen = false;
        for (QString line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.endsWith(u'\r')) line.chop(1);
            if (line.isEmpty()) continue;
            const QStringList fields = line.split(u'\t', Qt::KeepEmptyParts);
            if (!headerSeen) {
                if (fields != header) {
                    qWarning("pricking irons: unexpected columns in the built-in table");
                    return result;
                }
                headerSeen = true;
                continue;
            }
            if (fields.size() != header.size()) continue;
            BuiltInRow row;
            row.Letter = fields[0];
            row.Size = fields[1];
            row.Pitch = numtext::parseFloat(fields[2].toStdString()).value_or(0.0f);
            for (const QString& count : fields[3].split(u' ', Qt::SkipEmptyParts))
                row.Blades.push_back(static_cast<int>(numtext::parseInt(count.toStdString()).value_or(1)));
            row.Width = numtext::parseFloat(fields[4].toStdString()).value_or(0.0f);
            row.Newer = fields[5] == QLatin1String("1");
            result.push_back(std::move(row));
        }
        return result;
    }();
    return rows;
}

QString kindName(const QString& letter, bool japanese) {
    switch (bladeTypeFromStr(letter)) {
    case 0: return japanese ? QStringLiteral("菱目") : QStringLiteral("Diamond");
    case 1: return japanese ? QStringLiteral("ヨーロッパ目") : QStringLiteral("French");
    case 2: return japanese ? QStringLiteral("平目") : QStringLiteral("Flat");
    case 3: return japanese ? QStringLiteral("丸目") : QStringLiteral("Round");
    default: return letter;
    }
}

} // namespace

QString prickingIronsFilePath(const QString& appDataPath) {
    return QDir(appDataPath).filePath(QString::fromLatin1(kPrickingIronsFileName));
}

void addBuiltInPrickingIrons(TPrickingIronGroupList& list, const QString& langId, bool onlyNewer) {
    const bool japanese = langId == QLatin1String("ja");
    for (const BuiltInRow& row : builtInRows()) {
        if (onlyNewer && !row.Newer) continue;
        auto group = std::make_unique<TPrickingIronGroup>(true);
        TPrickingIron& iron = *group->FPrickingIron;
        iron.FBladeType = row.Letter;
        iron.FPitch = row.Pitch;
        iron.FName = kindName(row.Letter, japanese) + row.Size;
        getDefaultBladeSize(row.Letter, iron.FWidth, iron.FHeight, iron.FAngle);
        iron.FWidth = row.Width;
        for (int count : row.Blades) group->addPrickingIron(count);
        list.push_back(std::move(group));
    }
}

TPrickingIronGroup* findPrickingIronGroup(const TPrickingIronGroupList& list, const QString& bladeLetter,
                                          bool ignorePitch, float pitch) {
    for (const auto& group : list) {
        const TPrickingIron& iron = *group->FPrickingIron;
        if (iron.FBladeType != bladeLetter) continue;
        if (ignorePitch || iron.FPitch == pitch) return group.get();
    }
    return nullptr;
}

std::shared_ptr<TPrickingIron> prickingIronForRecord(const TPrickingIronGroupList& list, const QString& bladeLetter,
                                                     float pitch, bool* madeStandAlone) {
    if (madeStandAlone) *madeStandAlone = false;
    TPrickingIronGroup* group = findPrickingIronGroup(list, bladeLetter, false, pitch);
    if (!group) group = findPrickingIronGroup(list, bladeLetter, true, pitch);
    if (group) return group->FPrickingIron;

    // A group of its own that never enters the list; its iron outlives it in
    // the shapes that refer to it.
    TPrickingIronGroup standAlone(false);
    TPrickingIron& iron = *standAlone.FPrickingIron;
    iron.FBladeType = bladeLetter;
    iron.FPitch = pitch;
    iron.FName = QStringLiteral("Unknown ") +
                 QString::fromStdString(numtext::formatGeneral(static_cast<double>(pitch), 15)) +
                 QStringLiteral("mm");
    if (madeStandAlone) *madeStandAlone = true;
    return standAlone.FPrickingIron;
}

TPrickingIronsFileRead loadPrickingIronGroups(const QString& filePath, TPrickingIronGroupList& list) {
    TPrickingIronsFileRead result;
    QFile file(filePath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return result;
    const QByteArray bytes = file.readAll();
    const std::optional<TJson> root = jsonio::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!root || !root->is_object()) return result;
    const TJson* groups = jsonio::findMember(*root, "pricking_iron_groups");
    if (!groups || !groups->is_array()) return result;
    result.FileRead = true;

    for (std::size_t i = 0; i < groups->size(); ++i) {
        const TJson& element = (*groups)[i];
        const QString where = QStringLiteral("group %1").arg(i);
        if (!element.is_object()) {
            result.Skipped << where + QStringLiteral(": not an object");
            continue;
        }
        auto group = std::make_unique<TPrickingIronGroup>(false);
        try {
            group->loadJson(element);
        } catch (const std::exception& e) {
            result.Skipped << where + QStringLiteral(": ") + QString::fromStdString(e.what());
            continue;
        }
        // Stitching divides by the pitch and lays holes pitch by pitch: a
        // pitch that is not a finite length above zero can't be used.
        const float pitch = group->FPrickingIron->FPitch;
        if (!std::isfinite(pitch) || pitch <= 0.0f) {
            result.Skipped << where + QStringLiteral(": the pitch is not a length above zero");
            continue;
        }
        list.push_back(std::move(group));
        ++result.GroupsAdded;
    }
    return result;
}

std::string prickingIronGroupsFileText(const TPrickingIronGroupList& list) {
    TJson root = TJson::object();
    TJson meta = TJson::object();
    meta["file_type"] = "Korvel_PrickingIronGroups";
    meta["version"] = kAppVersion;
    root["meta"] = std::move(meta);
    TJson groups = TJson::array();
    for (const auto& group : list) groups.push_back(group->toJsonObject());
    root["pricking_iron_groups"] = std::move(groups);
    return jsonio::write(root, jsonio::WriteOptions::dataFile());
}

bool savePrickingIronGroups(const QString& filePath, const TPrickingIronGroupList& list, QString* errorText) {
    const std::string text = prickingIronGroupsFileText(list);
    return writeFileReplacing(filePath, text, errorText);
}

bool loadOrInstallPrickingIronGroups(const QString& filePath, TPrickingIronGroupList& list, const QString& langId) {
    loadPrickingIronGroups(filePath, list);
    if (!list.empty()) return false;
    addBuiltInPrickingIrons(list, langId, false);
    return true;
}

void addNewerPrickingIronsOnce(TPrickingIronGroupList& list, bool builtInsJustInstalled, bool& newSetsAdded,
                               const QString& langId) {
    if (!builtInsJustInstalled && !newSetsAdded) addBuiltInPrickingIrons(list, langId, true);
    newSetsAdded = true;
}

TPrickingIronSelection selectDefaultPrickingIron(const TPrickingIronGroupList& list) {
    TPrickingIronSelection selection;
    if (TPrickingIronGroup* group = findPrickingIronGroup(list, QStringLiteral("D"), false, 4.0f)) {
        selection.Group = group;
        selection.NumOfBlades = 1;
    } else if (!list.empty()) {
        selection.Group = list.front().get();
        selection.NumOfBlades = selection.Group->FAvailableBlades.empty() ? 1 : selection.Group->FAvailableBlades.front();
    } else {
        return selection;
    }
    selection.Iron = selection.Group->FPrickingIron;
    return selection;
}
