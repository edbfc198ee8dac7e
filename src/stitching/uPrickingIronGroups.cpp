// The toolbox's list of pricking-iron groups: built-in sets, lookup and file.
#include "stitching/uPrickingIronGroups.h"
#include "settings/uUserFileProblems.h"
#include "platform/SafeFileWrite.h"

#include "settings/uOptions.h"
#include "platform/JsonIO.h"
#include "platform/NumberText.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

// Builds the list of pricking-iron groups from a file or a compiled-in table, finds irons in it
// and writes it back. Loading notes in TPrickingIronsFileState how each group looked in the file
// and which iron it became. The shared save uses these notes as the common base for merging this
// copy's list with what the file holds by then, and renews them after a successful write. The same
// state object must therefore go through the load and each later shared save. Elements that can't
// be used are skipped on loading, but a shared save carries them over unchanged.
static void registerBuiltInIronsResource() { Q_INIT_RESOURCE(uPrickingIronGroups); }

namespace {

// One table row becomes one group: Blades holds its blade counts, and Newer marks the rows that
// addNewerPrickingIronsOnce hands to a list made before them.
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
    // The lambda runs on the first call and its result stays for the rest of the run. That
    // includes an empty result after a failure, which is not tried again.
    static const std::vector<BuiltInRow> rows = [] {
        // Q_INIT_RESOURCE must not be used inside a namespace, hence the separate function at file
        // level. It has to run before the ":/irons" path is opened.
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
            // Empty fields are kept so that the columns stay in place; dropping them would shift
            // the later values to the left.
            const QStringList fields = line.split(u'\t', Qt::KeepEmptyParts);
            if (!headerSeen) {
                // Names and order must match exactly, because the fields below are read by
                // position.
                if (fields != header) {
                    qWarning("pricking irons: unexpected columns in the built-in table");
                    return result;
                }
                headerSeen = true;
                continue;
            }
            // A row with too few or too many fields is dropped without a message, and reading goes
            // on with the next.
            if (fields.size() != header.size()) continue;
            BuiltInRow row;
            row.Letter = fields[0];
            row.Size = fields[1];
            // A pitch that can't be read becomes 0, and likewise the width below, while an
            // unreadable blade count becomes 1.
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

// A letter of no known kind is returned as it is, so the group's name is still not empty of its
// kind.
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

// Appends without looking for groups already in the list, so a second call with the same arguments
// adds the sets twice.
void addBuiltInPrickingIrons(TPrickingIronGroupList& list, const QString& langId, bool onlyNewer) {
    const bool japanese = langId == QLatin1String("ja");
    for (const BuiltInRow& row : builtInRows()) {
        if (onlyNewer && !row.Newer) continue;
        auto group = std::make_unique<TPrickingIronGroup>(true);
        TPrickingIron& iron = *group->FPrickingIron;
        iron.FBladeType = row.Letter;
        iron.FPitch = row.Pitch;
        iron.FName = kindName(row.Letter, japanese) + row.Size;
        // This fills width, height and angle with the kind's defaults. The row's own width must
        // come after it, or the default would replace it.
        getDefaultBladeSize(row.Letter, iron.FWidth, iron.FHeight, iron.FAngle);
        iron.FWidth = row.Width;
        for (int count : row.Blades) group->addPrickingIron(count);
        list.push_back(std::move(group));
    }
}

// The first match in list order wins. The pointer belongs to the list and is valid as long as the
// group stays in it.
TPrickingIronGroup* findPrickingIronGroup(const TPrickingIronGroupList& list, const QString& bladeLetter,
                                          bool ignorePitch, float pitch) {
    for (const auto& group : list) {
        const TPrickingIron& iron = *group->FPrickingIron;
        if (iron.FBladeType != bladeLetter) continue;
        // The pitch is compared exactly, without a tolerance; a value that differs by rounding
        // counts as another pitch.
        if (ignorePitch || iron.FPitch == pitch) return group.get();
    }
    return nullptr;
}

// Tries the exact pitch, then the same letter with whatever pitch, then makes an iron. With D
// irons of 4 and 5 mm in that order, a record of D and 3 mm gets the 4 mm iron, so the result's
// pitch can differ from the one asked for.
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
    // A pitch of 3 gives the name "Unknown 3mm".
    iron.FName = QStringLiteral("Unknown ") +
                 QString::fromStdString(numtext::formatGeneral(static_cast<double>(pitch), 15)) +
                 QStringLiteral("mm");
    if (madeStandAlone) *madeStandAlone = true;
    return standAlone.FPrickingIron;
}

namespace {

// One element of "pricking_iron_groups" as a group; none, with the reason, for
// an element that cannot be used.
std::unique_ptr<TPrickingIronGroup> readGroupElement(const TJson& element, QString& why) {
    if (!element.is_object()) {
        why = QStringLiteral("not an object");
        return nullptr;
    }
    // A count lays that many holes in one click: a group with a count out of
    // range is not read (and stays in the file as it is), rather than offered
    // without it and written back short of it.
    std::optional<long long> unusable;
    // A missing list of blades, or one that is no array, is not judged here; the element goes on
    // to loadJson.
    if (const TJson* blades = jsonio::findMember(element, "blades"); blades && blades->is_array())
        for (const TJson& blade : *blades) {
            try {
                const long long count = jsonio::valueToInt64(blade, "blade count");
                // Just the first count out of range is remembered, and it is the one named in the
                // message.
                if (!isUsableBladeCount(count) && !unusable) unusable = count;
            } catch (const std::exception&) {
                // the group's reader names it
            }
        }
    auto group = std::make_unique<TPrickingIronGroup>(false);
    try {
        // loadJson reports trouble by throwing, and its message becomes the reason. As this comes
        // before the test of the counts, its complaint takes precedence over one about a count.
        group->loadJson(element);
    } catch (const std::exception& e) {
        why = QString::fromStdString(e.what());
        return nullptr;
    }
    if (unusable) {
        why = QStringLiteral("the blade count %1 is out of range").arg(*unusable);
        return nullptr;
    }
    const TPrickingIron& iron = *group->FPrickingIron;
    // Stitching divides by the pitch and lays holes pitch by pitch: a
    // pitch that is not a finite length above zero can't be used.
    if (!std::isfinite(iron.FPitch) || iron.FPitch <= 0.0f) {
        why = QStringLiteral("the pitch is not a length above zero");
        return nullptr;
    }
    // Here the values need only be finite; zero and negative sizes are accepted.
    if (!std::isfinite(iron.FWidth) || !std::isfinite(iron.FHeight) || !std::isfinite(iron.FAngle)) {
        why = QStringLiteral("a blade size is not a number");
        return nullptr;
    }
    return group;
}

// The group as the file holds it, in the one form every copy writes: what
// tells whether a group changed.
TMergeRecord mergeRecordOf(const TPrickingIronGroup& group) {
    const TPrickingIron& iron = *group.FPrickingIron;
    TMergeRecord record;
    record.Key = iron.FBladeType.toStdString() + '\t' + numtext::formatFloat(double(iron.FPitch)) + '\t' +
                 iron.FName.toStdString();
    record.Content = jsonio::write(group.toJsonObject());
    return record;
}

// A returned root is certain to be an object with an array under "pricking_iron_groups". The
// callers rely on this when they dereference findMember without a test.
std::optional<TJson> parseFile(const QByteArray& bytes, QString& why) {
    std::string error;
    std::optional<TJson> root =
        jsonio::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), &error);
    if (!root) {
        why = QStringLiteral("not valid JSON: ") + QString::fromStdString(error);
        return std::nullopt;
    }
    const TJson* groups = root->is_object() ? jsonio::findMember(*root, "pricking_iron_groups") : nullptr;
    if (!groups || !groups->is_array()) {
        why = QStringLiteral("no list of pricking irons");
        return std::nullopt;
    }
    return root;
}

// The root and its meta part are built anew, so other members an existing file had beside the
// groups are not carried over.
std::string fileTextOf(TJson groups) {
    TJson root = TJson::object();
    TJson meta = TJson::object();
    meta["file_type"] = "Korvel_PrickingIronGroups";
    meta["version"] = kAppVersion;
    root["meta"] = std::move(meta);
    root["pricking_iron_groups"] = std::move(groups);
    return jsonio::write(root, jsonio::WriteOptions::dataFileUnicodeEscapes());
}

} // namespace

// Adds to the list without clearing it. A file that does not exist leaves FileRead false and
// Unreadable empty, which tells it apart from one that could not be read.
TPrickingIronsFileRead loadPrickingIronGroups(const QString& filePath, TPrickingIronGroupList& list,
                                              TPrickingIronsFileState* state) {
    TPrickingIronsFileRead result;
    QFile file(filePath);
    if (!file.exists()) return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.Unreadable = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    // readAll can return part of the data after an error, so the file's error state is checked
    // before the bytes are parsed.
    if (file.error() != QFileDevice::NoError) {
        result.Unreadable = file.errorString();
        return result;
    }
    const std::optional<TJson> root = parseFile(bytes, result.Unreadable);
    if (!root) return result;
    const TJson& groups = *jsonio::findMember(*root, "pricking_iron_groups");
    result.FileRead = true;

    for (std::size_t i = 0; i < groups.size(); ++i) {
        QString why;
        std::unique_ptr<TPrickingIronGroup> group = readGroupElement(groups[i], why);
        if (!group) {
            // The number counts from 0 and includes skipped elements: "group 2" is the third
            // element of the array.
            result.Skipped << QStringLiteral("group %1: ").arg(i) + why;
            continue;
        }
        if (state) {
            // Both vectors grow together, so one index names a record and its iron. This must
            // happen before the group is moved into the list, which leaves the local pointer
            // empty.
            state->Base.push_back(mergeRecordOf(*group));
            state->BaseIrons.push_back(group->FPrickingIron);
        }
        list.push_back(std::move(group));
        ++result.GroupsAdded;
    }
    return result;
}

std::string prickingIronGroupsFileText(const TPrickingIronGroupList& list) {
    TJson groups = TJson::array();
    for (const auto& group : list) groups.push_back(group->toJsonObject());
    return fileTextOf(std::move(groups));
}

// Writes this list in place of whatever the file holds, without the merge that
// saveSharedPrickingIronGroups does.
bool savePrickingIronGroups(const QString& filePath, const TPrickingIronGroupList& list, QString* errorText) {
    const std::string text = prickingIronGroupsFileText(list);
    return writeFileReplacing(filePath, text, errorText);
}

// Matches each group with its origin, merges inside the callback given to updateSharedFile, then
// renews the base. A state that is not Writable returns true with nothing written, so true alone
// does not prove that the file was saved.
bool saveSharedPrickingIronGroups(const QString& filePath, const TPrickingIronGroupList& list,
                                  TPrickingIronsFileState& state, QString* errorText, TUserFileReport* unreadableOnDisk) {
    if (!state.Writable) return true;
    // This copy's groups, each with the group of the file it was read as.
    std::vector<TMineRecord> mine;
    for (const auto& group : list) {
        TMineRecord record{mergeRecordOf(*group), std::nullopt};
        // A group is recognised by its iron object, not by its key, so one renamed since loading
        // still finds its origin. A group added since then finds none and keeps an empty Origin.
        // The references are weak: a deleted iron locks to null and matches nothing.
        for (std::size_t i = 0; i < state.BaseIrons.size(); ++i)
            if (state.BaseIrons[i].lock() == group->FPrickingIron) {
                record.Origin = i;
                break;
            }
        mine.push_back(std::move(record));
    }

    auto merge = [&](const std::optional<QByteArray>& onDisk) -> std::optional<QByteArray> {
        std::vector<TMergeRecord> disk;
        TJson diskElements = TJson::array();
        bool readable = false;
        if (onDisk) {
            QString why;
            if (const std::optional<TJson> root = parseFile(*onDisk, why)) {
                readable = true;
                diskElements = *jsonio::findMember(*root, "pricking_iron_groups");
                // Each element yields exactly one record, readable or not, so that an index into
                // disk is also valid for diskElements.
                for (std::size_t j = 0; j < diskElements.size(); ++j) {
                    QString skipped;
                    if (const auto group = readGroupElement(diskElements[j], skipped)) {
                        disk.push_back(mergeRecordOf(*group));
                    } else {
                        // Kept as it stands: no key names it, no content of a readable group matches it.
                        disk.push_back(unreadableRecord(diskElements[j]));
                    }
                }
            } else {
                // Written meanwhile into something no copy can read: kept aside, never written over.
                const TUserFileReport report = reportUnreadableFile(filePath, why);
                // If the unreadable file could not be moved aside, the exception leaves the
                // callback before it returns any text to write in its place.
                if (report.LeftInPlace) throw std::runtime_error(why.toStdString());
                if (unreadableOnDisk) *unreadableOnDisk = report;
            }
        }
        TJson groups = TJson::array();
        if (!readable) {
            // No file to merge with (gone, or just moved aside): this copy's list as it stands.
            for (const auto& group : list) groups.push_back(group->toJsonObject());
        } else {
            // Index refers to list or to diskElements, depending on FromMine. Elements from the
            // disk are copied as they were parsed, so members this program does not know survive.
            for (const TMergedRecord& r : mergeRecordLists(state.Base, mine, disk))
                groups.push_back(r.FromMine ? list[r.Index]->toJsonObject() : diskElements[r.Index]);
        }
        return QByteArray::fromStdString(fileTextOf(std::move(groups)));
    };
    // After a failure the old base stays, so the next attempt still compares with what was last
    // read or written.
    if (!updateSharedFile(filePath, merge, errorText)) return false;

    // What the file holds of this copy's groups is what they are now.
    state.Base.clear();
    state.BaseIrons.clear();
    // mine was filled in list order, so the same index fits both. Groups that the merge took from
    // the disk alone are not in list and get no entry here.
    for (std::size_t m = 0; m < list.size(); ++m) {
        state.Base.push_back(mine[m].Record);
        state.BaseIrons.push_back(list[m]->FPrickingIron);
    }
    return true;
}

// Returns true when the built-in sets were installed. That happens for a missing file, but also
// for one that is unreadable, holds no groups or has none that can be used; read tells the caller
// which it was.
bool loadOrInstallPrickingIronGroups(const QString& filePath, TPrickingIronGroupList& list, const QString& langId,
                                     TPrickingIronsFileState* state, TPrickingIronsFileRead* read) {
    const TPrickingIronsFileRead result = loadPrickingIronGroups(filePath, list, state);
    if (read) *read = result;
    if (!list.empty()) return false;
    addBuiltInPrickingIrons(list, langId, false);
    return true;
}

// A fresh installation already contains the newer rows, so adding them again would double them.
// The flag is set in either case, so sets the user deletes later do not come back.
void addNewerPrickingIronsOnce(TPrickingIronGroupList& list, bool builtInsJustInstalled, bool& newSetsAdded,
                               const QString& langId) {
    if (!builtInsJustInstalled && !newSetsAdded) addBuiltInPrickingIrons(list, langId, true);
    newSetsAdded = true;
}

// Prefers the D iron of 4 mm, with one blade whatever counts its group offers. Failing that it
// takes the first group and its first count, or 1 if it lists none. An empty list gives a
// selection without group and iron.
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
    // Iron shares ownership of the iron, whereas Group is a plain pointer into the list and must
    // not be used once that group is gone.
    selection.Iron = selection.Group->FPrickingIron;
    return selection;
}
