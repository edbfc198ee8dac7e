// Letter stamps, their sets and the sets file.
#include "generators/uLetterStampSets.h"
#include "platform/SafeFileWrite.h"

#include "platform/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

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

TLetterStampSetsRead loadAllFontSets(const QString& fileName, TLS_FontSets& sets) {
    TLetterStampSetsRead result;
    if (!QFileInfo(fileName).isFile()) return result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        result.ErrorText = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    const std::optional<TJson> root = parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!root || !root->is_object()) return result;
    try {
        result.LetterHeight = readJsonFloat(*root, "letter_height", kDefaultLetterHeight);
        result.Gap = readJsonFloat(*root, "gap", kDefaultLineGap);
        result.FileRead = true;
        const TJson* fontSets = findMember(*root, "font_sets");
        if (fontSets == nullptr || !fontSets->is_array()) return result;
        for (std::size_t i = 0; i < fontSets->size(); ++i) {
            const TJson& element = (*fontSets)[i];
            if (!element.is_object()) continue;
            auto set = std::make_unique<TLS_FontSet>();
            set->parseJson(element);
            if (sets.findFontSetByName(set->FName)) continue;
            result.AppendedNames << set->FName;
            if (i == 0) result.SelectFirst = true;
            sets.push_back(std::move(set));
        }
    } catch (const EJsonReadError& e) {
        result.ErrorText = QString::fromUtf8(e.what());
    }
    return result;
}

std::string letterStampSetsText(const TLS_FontSets& sets, double letterHeight, double gap) {
    TJson fontSets = TJson::array();
    for (const auto& set : sets) fontSets.push_back(set->toJson());
    // The two layout values keep all 17 digits of the double the dialog holds,
    // which the writer's single-or-shortest number form would not give.
    std::string text = "\xEF\xBB\xBF{\"letter_height\":";
    text += decimalText17(letterHeight);
    text += ",\"gap\":";
    text += decimalText17(gap);
    text += ",\"font_sets\":";
    // The format writes every control character (a tab in a set name) as \u.
    WriteOptions options;
    options.unicodeControlEscapes = true;
    text += write(fontSets, options);
    text += "}\n";
    return text;
}

bool saveAllFontSets(const QString& fileName, const TLS_FontSets& sets, double letterHeight, double gap,
                     QString* errorText) {
    const std::string text = letterStampSetsText(sets, letterHeight, gap);
    return writeFileReplacing(fileName, text, errorText);
}
