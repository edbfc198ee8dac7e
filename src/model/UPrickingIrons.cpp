/*
 * Converts pricking irons and their groups to and from JSON records, and translates blade letters
 * into selector indexes and default sizes. Measures and blade counts are written as text, and the
 * pitch gets a second reading attempt for decimal commas. Loading a group hands the iron record to
 * the iron it already holds, then merges the blade counts into the present list, so loading adds
 * counts and removes none. Values are stored as they are read, so an error leaves the object
 * partly updated.
 */
#include "model/UPrickingIrons.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// The position in this array is the selector index. getDefaultBladeSize switches on the same
// numbers, so reordering the letters would also swap the sizes.
constexpr std::array<char16_t, 4> kBladeLetters = {u'D', u'F', u'L', u'R'};

TJson floatText(float value) { return TJson(numtext::formatFloat(value)); }

std::string keyText(const char* key) { return std::string("\"") + key + "\""; }

// The pitch as older files may hold it: a number, or decimal text with a
// point, or failing that with a comma.
float readPitch(const TJson& jo) {
    // Fetched before the try, so a missing key is reported at once and never reaches the comma
    // fallback.
    const TJson& value = jsonio::requireMember(jo, "p");
    try {
        return jsonio::valueToFloat(value, keyText("p"));
    } catch (const EJsonReadError&) {
        if (!value.is_string()) throw;
        std::string text = value.get<std::string>();
        std::replace(text.begin(), text.end(), ',', '.');
        if (const auto v = numtext::parseFloat(text)) return *v;
        // Rethrows the first error, which refers to the value as the file holds it and not to the
        // altered copy.
        throw;
    }
}

} // namespace

// ---- TPrickingIron ------------------------------------------------------------

std::unique_ptr<TPrickingIron> TPrickingIron::Clone() const { return std::make_unique<TPrickingIron>(*this); }

TJson TPrickingIron::toJsonObjectMinimal() const {
    TJson jo = TJson::object();
    jo["bt"] = FBladeType.toStdString();
    jo["p"] = floatText(FPitch);
    return jo;
}

TJson TPrickingIron::toJsonObjectFull() const {
    TJson jo = TJson::object();
    jo["nm"] = FName.toStdString();
    jo["bt"] = FBladeType.toStdString();
    jo["p"] = floatText(FPitch);
    jo["w"] = floatText(FWidth);
    jo["h"] = floatText(FHeight);
    jo["a"] = floatText(FAngle);
    return jo;
}

void TPrickingIron::loadJson(const TJson& jo) {
    FName = QString::fromStdString(jsonio::readText(jo, "nm"));
    FBladeType = QString::fromStdString(jsonio::readText(jo, "bt"));
    FPitch = readPitch(jo);
    FWidth = jsonio::readFloat(jo, "w");
    FHeight = jsonio::readFloat(jo, "h");
    FAngle = jsonio::readFloat(jo, "a");
}

// ---- TPrickingIronGroup ---------------------------------------------------------

TPrickingIronGroup::TPrickingIronGroup(bool AIsSystemGroup) : FIsSystemGroup(AIsSystemGroup) {}

void TPrickingIronGroup::addPrickingIron(int NumOfBlades) {
    if (!isUsableBladeCount(NumOfBlades)) return;
    // Together with the sort below this keeps the list unique and ascending: adding 2 to {1, 4}
    // gives {1, 2, 4}, adding 4 changes nothing.
    if (std::find(FAvailableBlades.begin(), FAvailableBlades.end(), NumOfBlades) != FAvailableBlades.end()) return;
    FAvailableBlades.push_back(NumOfBlades);
    std::sort(FAvailableBlades.begin(), FAvailableBlades.end());
}

TJson TPrickingIronGroup::toJsonObject() const {
    TJson jo = TJson::object();
    jo["iron"] = FPrickingIron->toJsonObjectFull();
    TJson blades = TJson::array();
    for (int count : FAvailableBlades) blades.push_back(numtext::formatInt(count));
    jo["blades"] = std::move(blades);
    jo["system_iron"] = FIsSystemGroup;
    return jo;
}

void TPrickingIronGroup::loadJson(const TJson& jo) {
    const TJson& iron = jsonio::requireMember(jo, "iron");
    if (!iron.is_object()) throw EJsonReadError(keyText("iron") + " is not an object");
    // Fills the existing object instead of replacing it, so everything that shares this iron sees
    // the loaded values.
    FPrickingIron->loadJson(iron);

    if (const TJson* blades = jsonio::findMember(jo, "blades"); blades && blades->is_array()) {
        for (std::size_t i = 0; i < blades->size(); ++i) {
            // Conversion comes before the range check: an unreadable element raises an error,
            // while a readable 0 or 101 is merely skipped.
            const int count =
                jsonio::valueToInt((*blades)[i], "element " + std::to_string(i) + " of " + keyText("blades"));
            if (!isUsableBladeCount(count)) continue;
            // Counts 6, 1, 4, 6 read into a new group's {1} give {1, 6, 4}.
            if (std::find(FAvailableBlades.begin(), FAvailableBlades.end(), count) == FAvailableBlades.end())
                FAvailableBlades.push_back(count);
        }
    }
    jsonio::readIfPresent(jo, "system_iron", FIsSystemGroup);
}

// ---- Blade kinds ------------------------------------------------------------------

int bladeTypeFromStr(const QString& letter) {
    // The length test also guards at(0) below against an empty text.
    if (letter.size() != 1) return -1;
    for (std::size_t i = 0; i < kBladeLetters.size(); ++i)
        if (letter.at(0).unicode() == kBladeLetters[i]) return static_cast<int>(i);
    return -1;
}

QString bladeTypeToStr(int index) {
    if (index < 0 || index >= static_cast<int>(kBladeLetters.size())) return {};
    return QString(QChar(kBladeLetters[static_cast<std::size_t>(index)]));
}

void getDefaultBladeSize(const QString& letter, float& width, float& height, float& angle) {
    switch (bladeTypeFromStr(letter)) {
    case 0: width = 0.8f; height = 2.2f; angle = 32.0f; break;
    case 1: width = 0.25f; height = 2.0f; angle = 45.0f; break;
    case 2: width = 0.3f; height = 2.0f; angle = 0.0f; break;
    case 3: width = 1.2f; height = 1.2f; angle = 0.0f; break;
    default: width = 1.0f; height = 1.0f; angle = 0.0f; break;
    }
}
