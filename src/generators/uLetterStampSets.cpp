// Letter stamps, their sets and the sets file.
#include "generators/uLetterStampSets.h"
#include "settings/uUserFileProblems.h"
#include "platform/SafeFileWrite.h"

#include "platform/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <tuple>

using namespace jsonio;

namespace {

// 17 significant digits, ".0" on a number without "." or "E": the form the
// file has always had for its heights and widths.
std::string decimalText17(double value) {
    if (!std::isfinite(value)) value = 0.0;  // JSON has no text for these
    std::string text = numtext::formatGeneral(value, 17);
    if (text.find('.') == std::string::npos && text.find('E') == std::string::npos) text += ".0";
    return text;
}

} // namespace

// ---- TLetterStamp ---------------------------------------------------------------------

TJson TLetterStamp::toJson() const {
    TJson jo = TJson::object();
    jo["lt"] = FLetter.toStdString();
    jo["w"] = floatNumber(FWidth);
    jo["q"] = FQuantity;
    return jo;
}

void TLetterStamp::parseJson(const TJson& jo) {
    FLetter = QString::fromStdString(readText(jo, "lt"));
    FWidth = readFloat(jo, "w");
    FQuantity = readInt(jo, "q");
}

// ---- TLS_FontSet ----------------------------------------------------------------------

TJson TLS_FontSet::toJson() const {
    TJson jo = TJson::object();
    jo["name"] = FName.toStdString();
    jo["font_face"] = FFontFace.toStdString();
    TJson stamps = TJson::array();
    for (const auto& stamp : FLetterStamps) stamps.push_back(stamp->toJson());
    jo["stamps"] = std::move(stamps);
    return jo;
}

void TLS_FontSet::parseJson(const TJson& jo) {
    FName = QString::fromStdString(readText(jo, "name"));
    if (const auto face = readOptionalText(jo, "font_face")) FFontFace = QString::fromStdString(*face);
    const TJson* stamps = findMember(jo, "stamps");
    if (stamps == nullptr || !stamps->is_array()) return;
    for (const TJson& element : *stamps) {
        if (!element.is_object()) continue;
        auto stamp = std::make_unique<TLetterStamp>();
        stamp->parseJson(element);
        FLetterStamps.push_back(std::move(stamp));
    }
}

TLetterStamp* TLS_FontSet::findLetterStamp(const QString& letter) const {
    for (const auto& stamp : FLetterStamps)
        if (stamp->FLetter == letter) return stamp.get();
    return nullptr;
}

void TLS_FontSet::clearUsedCount() {
    for (const auto& stamp : FLetterStamps) stamp->FUsedCount = 0;
}

TLetterStamp* TLS_FontSet::addCount(const QString& letter) {
    TLetterStamp* stamp = findLetterStamp(letter);
    if (stamp) ++stamp->FUsedCount;
    return stamp;
}

TLS_FontSet* TLS_FontSets::findFontSetByName(const QString& name) const {
    for (const auto& set : *this)
        if (set->FName == name) return set.get();
    return nullptr;
}

// ---- The file ---------------------------------------------------------------------------

QString letterStampSetsFilePath(const QString& appDataPath) {
    return QDir(appDataPath).filePath(QString::fromLatin1(kLetterStampSetsFileName));
}

double readJsonFloat(const TJson& jo, const std::string& key, double defaultValue) {
    const TJson* member = findMember(jo, key);
    if (member == nullptr || member->is_null()) return defaultValue;
    return valueToDouble(*member, "key \"" + key + "\"");
}

namespace {

// One element of "font_sets" as a set; none, with the reason, for one that cannot be used.
std::unique_ptr<TLS_FontSet> readSetElement(const TJson& element, QString& why) {
    if (!element.is_object()) {
        why = QStringLiteral("not an object");
        return nullptr;
    }
    auto set = std::make_unique<TLS_FontSet>();
    try {
        set->parseJson(element);
    } catch (const EJsonReadError& e) {
        why = QString::fromUtf8(e.what());
        return nullptr;
    }
    return set;
}

// The set in the one form every copy writes: what tells whether it changed.
TMergeRecord mergeRecordOf(const TLS_FontSet& set) {
    return {set.FName.toStdString(), write(set.toJson())};
}

// The file as a JSON object, or none with the reason.
std::optional<TJson> parseSetsFile(const QByteArray& bytes, QString& why) {
    std::string error;
    std::optional<TJson> root = parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &error);
    if (!root) {
        why = QStringLiteral("not valid JSON: ") + QString::fromStdString(error);
        return std::nullopt;
    }
    if (!root->is_object()) {
        why = QStringLiteral("no letter-stamp file");
        return std::nullopt;
    }
    return root;
}

// A layout value of the file; the default when it is missing or unreadable.
double layoutValue(const TJson& root, const std::string& key, double defaultValue) {
    try {
        const double v = readJsonFloat(root, key, defaultValue);
        return std::isfinite(v) ? v : defaultValue;
    } catch (const EJsonReadError&) {
        return defaultValue;
    }
}

std::string setsFileText(const TJson& fontSets, double letterHeight, double gap) {
    // The layout values keep all 17 digits of the double the dialog holds,
    // which the writer's single-or-shortest number form would not give.
    std::string text = "\xEF\xBB\xBF{\"letter_height\":";
    text += decimalText17(letterHeight);
    text += ",\"gap\":";
    text += decimalText17(gap);
    text += ",\"font_sets\":";
    // The format has every character below U+0020 as a \u escape.
    text += write(fontSets, WriteOptions{false, false, false});
    text += "}\n";
    return text;
}

} // namespace

TLetterStampSetsRead loadAllFontSets(const QString& fileName, TLS_FontSets& sets, TLetterStampSetsState* state) {
    TLetterStampSetsRead result;
    if (state) *state = TLetterStampSetsState{};
    const QFileInfo info(fileName);
    if (!info.exists()) return result;
    QFile file(fileName);
    if (!info.isFile()) {
        result.Unreadable = QStringLiteral("not a file");
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.Unreadable = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.Unreadable = file.errorString();
        return result;
    }
    const std::optional<TJson> root = parseSetsFile(bytes, result.Unreadable);
    if (!root) return result;
    result.FileRead = true;
    for (auto [key, target, fallback] : {std::tuple{"letter_height", &result.LetterHeight, kDefaultLetterHeight},
                                         std::tuple{"gap", &result.Gap, kDefaultLineGap}}) {
        try {
            *target = readJsonFloat(*root, key, fallback);
        } catch (const EJsonReadError& e) {
            result.Skipped << QString::fromUtf8(e.what());
        }
    }
    const TJson* fontSets = findMember(*root, "font_sets");
    if (fontSets != nullptr && fontSets->is_array()) {
        // The names taken, hashed: a file of many sets costs one look-up per set.
        QSet<QString> names;
        for (const auto& set : sets) names.insert(set->FName);
        for (std::size_t i = 0; i < fontSets->size(); ++i) {
            QString why;
            std::unique_ptr<TLS_FontSet> set = readSetElement((*fontSets)[i], why);
            if (!set) {
                result.Skipped << QStringLiteral("set %1: ").arg(i + 1) + why;
                continue;
            }
            // Loading merges by name: a set of a name already loaded stays out.
            if (names.contains(set->FName)) continue;
            names.insert(set->FName);
            if (state) {
                set->FFileRecord = state->Base.size();
                state->Base.push_back(mergeRecordOf(*set));
            }
            result.AppendedNames << set->FName;
            if (i == 0) result.SelectFirst = true;
            sets.push_back(std::move(set));
        }
    }
    if (state) {
        state->LetterHeight = result.LetterHeight;
        state->Gap = result.Gap;
    }
    return result;
}

std::string letterStampSetsText(const TLS_FontSets& sets, double letterHeight, double gap) {
    TJson fontSets = TJson::array();
    for (const auto& set : sets) fontSets.push_back(set->toJson());
    return setsFileText(fontSets, letterHeight, gap);
}

bool saveAllFontSets(const QString& fileName, const TLS_FontSets& sets, double letterHeight, double gap,
                     QString* errorText) {
    const std::string text = letterStampSetsText(sets, letterHeight, gap);
    return writeFileReplacing(fileName, text, errorText);
}

bool saveSharedFontSets(const QString& fileName, TLS_FontSets& sets, double letterHeight, double gap,
                        TLetterStampSetsState& state, QString* errorText, TUserFileReport* unreadableOnDisk) {
    if (!state.Writable) {
        if (errorText) *errorText = QStringLiteral("the file could not be read and is left as it is");
        return false;
    }
    std::vector<TMineRecord> mine;
    for (const auto& set : sets) {
        std::optional<std::size_t> origin;
        if (set->FFileRecord && *set->FFileRecord < state.Base.size()) origin = set->FFileRecord;
        mine.push_back({mergeRecordOf(*set), origin});
    }
    auto merge = [&](const std::optional<QByteArray>& onDisk) -> std::optional<QByteArray> {
        std::vector<TMergeRecord> disk;
        TJson diskSets = TJson::array();
        double diskHeight = state.LetterHeight, diskGap = state.Gap;
        bool readable = false;
        if (onDisk) {
            QString why;
            if (const std::optional<TJson> root = parseSetsFile(*onDisk, why)) {
                readable = true;
                diskHeight = layoutValue(*root, "letter_height", kDefaultLetterHeight);
                diskGap = layoutValue(*root, "gap", kDefaultLineGap);
                if (const TJson* found = findMember(*root, "font_sets"); found && found->is_array()) diskSets = *found;
                for (const TJson& element : diskSets) {
                    QString skipped;
                    if (const auto set = readSetElement(element, skipped))
                        disk.push_back(mergeRecordOf(*set));
                    else
                        // Kept as it stands: no key names it, no content of a readable set matches it.
                        disk.push_back(unreadableRecord(element));
                }
            } else {
                // Written meanwhile into something no copy can read: kept aside, never written over.
                const TUserFileReport report = reportUnreadableFile(fileName, why);
                if (report.LeftInPlace) throw std::runtime_error(why.toStdString());
                if (unreadableOnDisk) *unreadableOnDisk = report;
            }
        }
        const double height = mergeValue(state.LetterHeight, letterHeight, diskHeight);
        const double lineGap = mergeValue(state.Gap, gap, diskGap);
        TJson fontSets = TJson::array();
        if (!readable) {
            // No file to merge with (gone, or just moved aside): this copy's sets as they stand.
            for (const auto& set : sets) fontSets.push_back(set->toJson());
        } else {
            for (const TMergedRecord& r : mergeRecordLists(state.Base, mine, disk))
                fontSets.push_back(r.FromMine ? sets[r.Index]->toJson() : diskSets[r.Index]);
        }
        return QByteArray::fromStdString(setsFileText(fontSets, height, lineGap));
    };
    if (!updateSharedFile(fileName, merge, errorText)) return false;

    // What the file holds of this copy's sets is what they are now.
    state.Base.clear();
    for (std::size_t m = 0; m < sets.size(); ++m) {
        sets[m]->FFileRecord = m;
        state.Base.push_back(mine[m].Record);
    }
    state.LetterHeight = letterHeight;
    state.Gap = gap;
    return true;
}
