/*
 * Converts the options, the line styles and some window values from ini text and back, and loads
 * and saves that text as a file. Reading goes through TIniReader, which hands back the value
 * already held when a key is missing or malformed, so the targets must hold sensible values before
 * readOptionsText runs. Writing goes through TIniWriter on top of the existing text, so keys that
 * are not set here stay in place. Both directions share palletSection and the dash name table,
 * which keeps their section and value names in step. A few settings are read into the options but
 * written from the window values, so the caller has to carry them across in between.
 */
#include "settings/uOptions.h"
#include "platform/SafeFileWrite.h"
#include "platform/SimpleIniImpl.h"

#include "platform/NumberText.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

// Goes through applyUnitMode so that the length format matches the unit from the start.
TKV_Options::TKV_Options() { applyUnitMode(umMM); }

// Replaces the length format as a whole, so adjustments made to it earlier are lost. Setting
// FUnitMode directly would leave the format of the previous unit in place.
void TKV_Options::applyUnitMode(TUnitMode aMode) {
    FUnitMode = aMode;
    FLengthFormatSettings = TLengthFormatSettings::Default(aMode);
}

namespace {

// These names are stored in the user's file: after renaming one, files holding the old name no
// longer give that dash. Both lookups below search this table.
constexpr std::array<std::pair<TStrokeDash, const char*>, 6> kDashNames = {{
    {TStrokeDash::Solid, "Solid"},
    {TStrokeDash::Dash, "Dash"},
    {TStrokeDash::Dot, "Dot"},
    {TStrokeDash::DashDot, "DashDot"},
    {TStrokeDash::DashDotDot, "DashDotDot"},
    {TStrokeDash::Custom, "Custom"},
}};

// Numbered from 0 by position in the list, so reordering the list would give saved values to other
// styles.
std::string palletSection(int index) { return "LinePallet" + std::to_string(index); }

// Reading helpers: each returns the target's new value; a missing key or a
// value that is not of the key's kind keeps `current` (and is noted as unreadable).
class TIniReader {
public:
    // Keeps a reference to the ini and a pointer to the problem list, so both must outlive the
    // reader. The problem list may be null.
    TIniReader(const CSimpleIniA& ini, std::vector<TIniProblem>* unreadable) : FIni(ini), FUnreadable(unreadable) {}

    // Null means the key is missing, which differs from a key with an empty value. The text
    // belongs to the ini object.
    const char* raw(const char* section, const char* key) const { return FIni.GetValue(section, key, nullptr); }

    // Any whole number other than 0 counts as true, so 2 reads as true.
    bool readBool(const char* section, const char* key, bool current) const {
        const auto v = readInt64(section, key);
        return v ? *v != 0 : current;
    }
    int readInt(const char* section, const char* key, int current) const {
        const auto v = readInt64(section, key);
        if (!v) return current;
        // The value arrives in 64 bits, so 3000000000 is reported here instead of wrapping to a
        // negative int.
        if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) {
            note(section, key, "out of range");
            return current;
        }
        return static_cast<int>(*v);
    }
    // Colours are written unsigned; a negative number is taken as its 32-bit pattern.
    TAlphaColor readColor(const char* section, const char* key, TAlphaColor current) const {
        const auto v = readInt64(section, key);
        if (!v) return current;
        // The range joins signed and unsigned 32-bit numbers, so either spelling of a colour gets
        // through.
        if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<uint32_t>::max()) {
            note(section, key, "out of range");
            return current;
        }
        // Both -16777216 and 4278190080 end up as 0xFF000000.
        return static_cast<TAlphaColor>(static_cast<uint32_t>(*v));
    }
    float readFloat(const char* section, const char* key, float current) const {
        const char* v = raw(section, key);
        if (!v) return current;
        std::string text = v;
        // Accepts a decimal comma: "1,5" is read as 1.5.
        std::replace(text.begin(), text.end(), ',', '.');
        const auto f = numtext::parseFloat(text);
        // The finite check keeps infinities and NaN out of the settings even if the parser accepts
        // them.
        if (!f || !std::isfinite(*f)) {
            note(section, key, "not a number");
            return current;
        }
        return *f;
    }
    // A key that is present but empty gives an empty string, not the current value; callers that
    // want otherwise test for it themselves.
    QString readString(const char* section, const char* key, const QString& current) const {
        const char* v = raw(section, key);
        return v ? QString::fromUtf8(v) : current;
    }
    void note(const char* section, const char* key, const char* why) const {
        if (FUnreadable) FUnreadable->push_back({section, key, 0, why});
    }

private:
    // None stands for both a missing and a malformed value, but only the malformed one is noted. A
    // missing key is normal, for instance in a file written before the key existed.
    std::optional<int64_t> readInt64(const char* section, const char* key) const {
        const char* v = raw(section, key);
        if (!v) return std::nullopt;
        const auto i = numtext::parseInt(v);
        if (!i) note(section, key, "not a whole number");
        return i;
    }

    const CSimpleIniA& FIni;
    std::vector<TIniProblem>* FUnreadable;
};

// A value must stay on its line whatever a font or language name holds.
std::string oneLine(const QString& text) {
    std::string s = text.toStdString();
    // Each character is replaced on its own, so a CR LF pair becomes two spaces.
    std::replace_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return s;
}

// The typed methods turn their value into text and end in the std::string overload of writeString,
// the one place that touches the ini. The ini is held by reference and must outlive the writer.
class TIniWriter {
public:
    explicit TIniWriter(CSimpleIniA& ini) : FIni(ini) {}

    // Stores the text as given; line breaks are replaced only in the QString overload.
    void writeString(const std::string& section, const char* key, const std::string& value) {
        FIni.SetValue(section.c_str(), key, value.c_str());
    }
    void writeString(const std::string& section, const char* key, const QString& value) {
        writeString(section, key, oneLine(value));
    }
    void writeBool(const std::string& section, const char* key, bool value) {
        // The explicit std::string picks the overload, since a bare character pointer could
        // convert to QString as well.
        writeString(section, key, std::string(value ? "1" : "0"));
    }
    // 64 bits hold both int settings and unsigned colours: 0xFF00FFFF is written as 4278255615,
    // not as a negative number.
    void writeInt(const std::string& section, const char* key, int64_t value) {
        writeString(section, key, numtext::formatInt(value));
    }
    void writeFloat(const std::string& section, const char* key, float value) {
        writeString(section, key, numtext::formatFloat15(static_cast<double>(value)));
    }

private:
    CSimpleIniA& FIni;
};

} // namespace

// A value outside the table is written as "Solid", so the file gets only names that
// strokeDashFromName can read back.
std::string strokeDashName(TStrokeDash dash) {
    for (const auto& [value, name] : kDashNames)
        if (value == dash) return name;
    return "Solid";
}

std::optional<TStrokeDash> strokeDashFromName(std::string_view name) {
    for (const auto& [value, dashName] : kDashNames) {
        const std::string_view n(dashName);
        // The lengths must match before std::equal runs: it takes its length from the first range
        // and would read past the end of a shorter name. The test also keeps "Dash" from matching
        // the start of "DashDot".
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                // tolower is undefined for negative values, which a plain char can hold for
                // non-ASCII bytes, hence the casts.
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return value;
    }
    return std::nullopt;
}

float readIniFloat(const CSimpleIniA& ini, const char* section, const char* key, float def) {
    // Fifteen significant digits are more than a single needs, so the default survives the trip
    // through text when the key is missing.
    const std::string defText = numtext::formatGeneral(static_cast<double>(def), 15);
    std::string text = ini.GetValue(section, key, defText.c_str());
    std::replace(text.begin(), text.end(), ',', '.');
    const auto v = numtext::parseFloat(text);
    if (!v || !std::isfinite(*v)) return def;
    return *v;
}

// Each call passes the target's present value as the fallback, so reading changes only what the
// file sets, apart from the few keys commented below. The palette must already have its entries,
// as none are created here.
void readOptionsText(const std::string& iniText, TKV_Options& o, TPalletList& palette, TOptionsWindowValues& w,
                     std::vector<TIniProblem>* unreadable) {
    CSimpleIniA ini;
    prepareIni(ini, iniText);
    // This assignment replaces the list's old content, so it has to come before the first read;
    // later it would wipe out the notes made by the reader.
    if (unreadable) *unreadable = malformedIniLines(iniText);
    const TIniReader r(ini, unreadable);

    o.FUseAutoSave = r.readBool("AutoSave", "UseAutoSave", o.FUseAutoSave);
    o.FIsFixedPitchDefault = r.readBool("AutoPricking", "IsFixedPitchDefault", o.FIsFixedPitchDefault);
    o.FForceFitLastPrick = r.readBool("AutoPitch", "ForceFitLastPrick", o.FForceFitLastPrick);
    o.FAutoPitchPrecision = r.readFloat("AutoPitch", "AutoPitchPrecision2", o.FAutoPitchPrecision);
    o.FAutoPitchStopGap = r.readFloat("AutoPitch", "AutoPitchStopGap", o.FAutoPitchStopGap);
    o.FAutoPitchSteps = r.readInt("AutoPitch", "AutoPitchSteps2", o.FAutoPitchSteps);
    o.FAutoPrickMode = r.readInt("AutoPricking", "CornerMode", o.FAutoPrickMode);
    o.FCornerAngleThreshold = r.readFloat("AutoPricking", "CornerAngleThreshold", o.FCornerAngleThreshold);
    o.FIncrementalSelectionMode = r.readBool("Edit", "IncrementalSelectionMode", o.FIncrementalSelectionMode);
    o.FMentoriWithoutCtrl = r.readBool("Edit", "MentoriWithoutCtrl", o.FMentoriWithoutCtrl);
    o.FShowLintWarnings = r.readBool("Edit", "ShowLintWarnings", o.FShowLintWarnings);
    o.FTrimUndoHistory = r.readBool("Edit", "TrimUndoHistory", o.FTrimUndoHistory);
    o.FGuaranteedUndoSteps = r.readInt("Edit", "GuaranteedUndoSteps", o.FGuaranteedUndoSteps);
    // Runs on the fallback too, so the result lies in range whether or not the key was there. A
    // stored 0 becomes 1 and 50000 becomes 10000, without a note in the problem list.
    o.FGuaranteedUndoSteps = std::clamp(o.FGuaranteedUndoSteps, 1, kMaxGuaranteedUndoSteps);
    o.FSVGDotRadius = r.readFloat("SVG", "DotRadius", o.FSVGDotRadius);
    o.FPrintCalibration.X = r.readFloat("Print", "CalibrationX", o.FPrintCalibration.X);
    o.FPrintCalibration.Y = r.readFloat("Print", "CalibrationY", o.FPrintCalibration.Y);
    o.FBoxStitchDistance = r.readFloat("BoxStitch", "Distance", o.FBoxStitchDistance);
    // The fallback for the two version strings is empty, not the present value: a file without
    // them clears what the options held.
    o.FLastVersion = r.readString("Version", "AppVersion", QString());
    o.FLastLicenseVer = r.readString("Version", "LastLicVer", QString());
    w.DimLineType = r.readInt("Dimension", "LineType", w.DimLineType);
    w.DimGapMm = r.readFloat("Dimension", "Gap", w.DimGapMm);
    w.DimFontSize = r.readFloat("Dimension", "FontSize", w.DimFontSize);
    w.DimPrecision = r.readInt("Dimension", "Precision", w.DimPrecision);
    // The writer fills this key from the window's selected font, not from FDefaultFont.
    o.FDefaultFont = r.readString("Text", "FontFace", o.FDefaultFont);
    w.TextFontSize = r.readFloat("Text", "FontSize", w.TextFontSize);
    o.FSVG_as_dots = r.readBool("SVG", "AsDots", o.FSVG_as_dots);
    o.FSVG_with_templates = r.readBool("SVG", "WithTemplates", o.FSVG_with_templates);
    o.FSVG_with_text_shapes = r.readBool("SVG", "WithTextShapes", o.FSVG_with_text_shapes);
    o.FDXFExportInvertY = r.readBool("DXF", "InvertYOnDXFExport", o.FDXFExportInvertY);
    o.FUseDXFR14 = r.readBool("DXF", "UseR14", o.FUseDXFR14);
    o.FReverseMouseWheelZoomDirection =
        r.readBool("ZoomScroll", "ReverseMouseWheelZoomDirection", o.FReverseMouseWheelZoomDirection);
    o.FReverseCursorKeyGridAreaMove =
        r.readBool("ZoomScroll", "ReverseCursorKeyGridAreaMove", o.FReverseCursorKeyGridAreaMove);
    o.FPrintInColor = r.readBool("Print", "PrintInColor", o.FPrintInColor);
    o.FPrintRulerInside = r.readBool("Print", "PrintRulerInside", o.FPrintRulerInside);
    o.FStitchThickness = r.readFloat("Stitch", "ThreadThickness", o.FStitchThickness);
    o.FThreadCycleMm = r.readFloat("Stitch", "ThreadCycleMm", o.FThreadCycleMm);
    o.FLeatherThicknessMm = r.readFloat("Stitch", "LeatherThicknessMm", o.FLeatherThicknessMm);
    o.FThreadStartPhase = r.readFloat("Stitch", "ThreadStartPhase", o.FThreadStartPhase);
    // A diameter of 0 (or a missing key) keeps the current thread diameter.
    if (const float d = r.readFloat("Stitch", "ThreadDiameterMm", 0.0f); d > 0.0f) o.FThreadDiameterMm = d;
    // An empty stored code is treated like a missing one, so the current code stays.
    if (const QString code = r.readString("Stitch", "LastThreadCode", QString()); !code.isEmpty())
        o.FLastThreadCode = code;
    o.FNotchDepth = r.readFloat("Notch", "NotchDepth", o.FNotchDepth);
    o.FNotchAngle = r.readFloat("Notch", "NotchAngle", o.FNotchAngle);

    // The list's size decides how many sections are read; sections with higher numbers are
    // ignored. Selection, visibility and background mode are not stored in the file and stay as
    // they are.
    for (size_t i = 0; i < palette.size(); ++i) {
        const std::string sec = palletSection(static_cast<int>(i));
        TDrawPallet& e = *palette[i];
        e.FThickness = r.readFloat(sec.c_str(), "Thickness", e.FThickness);
        e.FColor_BlackMode = r.readColor(sec.c_str(), "Color", e.FColor_BlackMode);
        e.FColor_WhiteMode = r.readColor(sec.c_str(), "ColorW", e.FColor_WhiteMode);
        // A missing dash reads "Solid"; a name that is no dash keeps the entry's dash.
        const char* dash = r.raw(sec.c_str(), "Dash");
        // Here a missing key does change the entry: style 36 is Dot by default, but becomes Solid
        // when its section has no Dash.
        if (const auto d = strokeDashFromName(dash ? dash : "Solid"))
            e.FDash = *d;
        else
            r.note(sec.c_str(), "Dash", "not a line style");
        e.FIgnoreInPrinting = r.readBool(sec.c_str(), "NotForPrint", e.FIgnoreInPrinting);
    }

    // The fallback is true, so a new or older file without this key makes the window take its
    // fonts from the system.
    w.FontListFromSystem = r.readBool("Font", "RequireReset", true);
    int64_t count = 0;
    if (!w.FontListFromSystem) {
        const char* text = r.raw("Font", "count");
        // A missing count reads as 0 without a note and gives an empty cached list.
        const std::optional<int64_t> read = text ? numtext::parseInt(text) : std::optional<int64_t>(0);
        if (!read || *read < 0 || *read > kMaxCachedFontFamilies) {
            // A count no system reaches: the cache is damaged, the system has the real list.
            r.note("Font", "count", read ? "out of range" : "not a whole number");
            w.FontListFromSystem = true;
        } else {
            count = *read;
        }
    }
    // Tested again because a bad count above may just have switched to the system list; FontNames
    // then keeps what the window put there.
    if (!w.FontListFromSystem) {
        w.FontNames.clear();
        for (int64_t i = 0; i < count; ++i) {
            const QString name = r.readString("Font", ("family" + std::to_string(i)).c_str(), QString());
            // Gaps are skipped, so the list can be shorter than the count: with a count of 3 and
            // no family1, two names are read.
            if (!name.isEmpty()) w.FontNames.push_back(name);
        }
    }

    // The language and the next two switches land in the options, while writeOptionsText takes
    // them from the window values; a change made only in the options is not saved.
    o.FLangID = r.readString("General", "LangID", o.FLangID);
    o.FPinSideBar = r.readBool("General", "PinSidebar", o.FPinSideBar);
    o.FLoadDemoProjectAtStartup = r.readBool("Demo", "LoadAtStartup", o.FLoadDemoProjectAtStartup);
    const int unit = r.readInt("General", "Unit", static_cast<int>(o.FUnitMode));
    if (unit != umIN && unit != umMM) r.note("General", "Unit", "out of range");
    // Called even when the unit stays the same, which resets the length format to that unit's
    // defaults. A number that is neither unit keeps the current one.
    o.applyUnitMode(unit == umIN ? umIN : unit == umMM ? umMM : o.FUnitMode);
    o.FNewPrickingIronsAdded = r.readBool("General", "NewSet", o.FNewPrickingIronsAdded);
    o.FLeatherSimImageChoiseMade = r.readBool("LeatherSim", "ChoiseMade", o.FLeatherSimImageChoiseMade);
    o.FAutomaticallyDownloadLeatherSimImages =
        r.readBool("LeatherSim", "AutoDownload", o.FAutomaticallyDownloadLeatherSimImages);
    o.FNotifyNewOrUpdatedSimImages = r.readBool("LeatherSim", "NotifyNew", o.FNotifyNewOrUpdatedSimImages);
}

// Starts from the parsed existing text and sets keys on top of it, so the caller should pass the
// file's present content; with an empty text, foreign keys would be lost on saving.
std::string writeOptionsText(const std::string& existingText, const TKV_Options& o, const TPalletList& palette,
                             const TOptionsWindowValues& w) {
    CSimpleIniA ini;
    prepareIni(ini, existingText);
    TIniWriter x(ini);

    // Writes the running version, not FLastVersion, so the next read finds the version that saved
    // last.
    x.writeString("Version", "AppVersion", std::string(kAppVersion));
    x.writeBool("AutoSave", "UseAutoSave", o.FUseAutoSave);
    x.writeBool("AutoPricking", "IsFixedPitchDefault", o.FIsFixedPitchDefault);
    x.writeBool("AutoPitch", "ForceFitLastPrick", o.FForceFitLastPrick);
    x.writeInt("AutoPitch", "AutoPitchSteps2", o.FAutoPitchSteps);
    x.writeFloat("AutoPitch", "AutoPitchPrecision2", o.FAutoPitchPrecision);
    x.writeFloat("AutoPitch", "AutoPitchStopGap", o.FAutoPitchStopGap);
    x.writeInt("AutoPricking", "CornerMode", o.FAutoPrickMode);
    x.writeFloat("AutoPricking", "CornerAngleThreshold", o.FCornerAngleThreshold);
    x.writeBool("Edit", "IncrementalSelectionMode", o.FIncrementalSelectionMode);
    x.writeBool("Edit", "MentoriWithoutCtrl", o.FMentoriWithoutCtrl);
    x.writeBool("Edit", "ShowLintWarnings", o.FShowLintWarnings);
    x.writeBool("Edit", "TrimUndoHistory", o.FTrimUndoHistory);
    x.writeInt("Edit", "GuaranteedUndoSteps", o.FGuaranteedUndoSteps);
    x.writeFloat("SVG", "DotRadius", o.FSVGDotRadius);
    x.writeFloat("Print", "CalibrationX", o.FPrintCalibration.X);
    x.writeFloat("Print", "CalibrationY", o.FPrintCalibration.Y);
    x.writeFloat("BoxStitch", "Distance", o.FBoxStitchDistance);
    x.writeBool("SVG", "AsDots", o.FSVG_as_dots);
    x.writeBool("SVG", "WithTemplates", o.FSVG_with_templates);
    x.writeBool("SVG", "WithTextShapes", o.FSVG_with_text_shapes);
    x.writeBool("DXF", "InvertYOnDXFExport", o.FDXFExportInvertY);
    x.writeBool("DXF", "UseR14", o.FUseDXFR14);
    x.writeString("Version", "LastLicVer", o.FLastLicenseVer);
    x.writeInt("Dimension", "LineType", w.DimLineType);
    x.writeFloat("Dimension", "Gap", w.DimGapMm);
    x.writeFloat("Dimension", "FontSize", w.DimFontSize);
    x.writeInt("Dimension", "Precision", w.DimPrecision);
    // Without a selection in the font combo the name falls back to Arial, even if FDefaultFont
    // holds another font.
    x.writeString("Text", "FontFace", w.SelectedFontName.value_or(QStringLiteral("Arial")));
    x.writeFloat("Text", "FontSize", w.TextFontSize);
    x.writeBool("Stitch", "ShowStitchPattern", o.FShowStitchPattern);
    x.writeBool("ZoomScroll", "ReverseMouseWheelZoomDirection", o.FReverseMouseWheelZoomDirection);
    x.writeBool("ZoomScroll", "ReverseCursorKeyGridAreaMove", o.FReverseCursorKeyGridAreaMove);
    x.writeString("General", "LangID", w.LangID);
    x.writeBool("General", "PinSidebar", w.PinSideBarChecked);
    x.writeInt("General", "Unit", static_cast<int>(o.FUnitMode));
    x.writeBool("Demo", "LoadAtStartup", w.DemoAtStartupChecked);
    x.writeBool("Print", "PrintInColor", o.FPrintInColor);
    x.writeBool("Print", "PrintRulerInside", o.FPrintRulerInside);
    x.writeFloat("Stitch", "ThreadThickness", o.FStitchThickness);
    x.writeFloat("Stitch", "ThreadCycleMm", o.FThreadCycleMm);
    x.writeFloat("Stitch", "LeatherThicknessMm", o.FLeatherThicknessMm);
    x.writeFloat("Stitch", "ThreadStartPhase", o.FThreadStartPhase);
    x.writeFloat("Stitch", "ThreadDiameterMm", o.FThreadDiameterMm);
    x.writeString("Stitch", "LastThreadCode", o.FLastThreadCode);
    x.writeFloat("Notch", "NotchDepth", o.FNotchDepth);
    x.writeFloat("Notch", "NotchAngle", o.FNotchAngle);

    for (size_t i = 0; i < palette.size(); ++i) {
        const std::string sec = palletSection(static_cast<int>(i));
        const TDrawPallet& e = *palette[i];
        x.writeFloat(sec, "Thickness", e.FThickness);
        // Both colours are written whichever background is current, since getColor would give only
        // one of them.
        x.writeInt(sec, "Color", e.FColor_BlackMode);
        x.writeInt(sec, "ColorW", e.FColor_WhiteMode);
        x.writeString(sec, "Dash", strokeDashName(e.FDash));
        x.writeBool(sec, "NotForPrint", e.FIgnoreInPrinting);
    }

    // Marks the cached names as usable, so the next read takes them instead of asking for the
    // system's fonts.
    x.writeBool("Font", "RequireReset", false);
    x.writeInt("Font", "count", static_cast<int64_t>(w.FontNames.size()));
    for (size_t i = 0; i < w.FontNames.size(); ++i)
        x.writeString("Font", ("family" + std::to_string(i)).c_str(), w.FontNames[i]);
    // Names of a longer list written earlier would only be noise under the new count.
    for (size_t i = w.FontNames.size();; ++i) {
        const std::string key = "family" + std::to_string(i);
        if (!ini.KeyExists("Font", key.c_str())) break;
        ini.Delete("Font", key.c_str());
    }

    x.writeBool("General", "NewSet", o.FNewPrickingIronsAdded);
    x.writeBool("LeatherSim", "ChoiseMade", o.FLeatherSimImageChoiseMade);
    x.writeBool("LeatherSim", "AutoDownload", o.FAutomaticallyDownloadLeatherSimImages);
    x.writeBool("LeatherSim", "NotifyNew", o.FNotifyNewOrUpdatedSimImages);

    std::string out;
    ini.Save(out);
    // One empty line between sections is enough.
    std::string tidy;
    tidy.reserve(out.size());
    for (char c : out) {
        // Looks at what has already been kept, so a run of line feeds of any length shrinks to
        // two: "a\n\n\n\nb" becomes "a\n\nb".
        if (c == '\n' && tidy.size() >= 2 && tidy[tidy.size() - 1] == '\n' && tidy[tidy.size() - 2] == '\n') continue;
        tidy.push_back(c);
    }
    return tidy;
}

// Only joins the names; it neither creates the folder nor checks for the file.
QString optionsFilePath(const QString& appDataPath) {
    return QDir(appDataPath).filePath(QString::fromLatin1(kOptionsFileName));
}

// Both failures return none, and only errorText tells them apart. It is left untouched when the
// file does not exist, so the caller should pass an empty string.
std::optional<std::string> readOptionsFile(const QString& path, QString* errorText) {
    QFile f(path);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) {
        if (errorText) *errorText = f.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    // readAll returns whatever it got before an error, so without this check a partly read file
    // would pass for the whole text, and a later save could build on it.
    if (f.error() != QFileDevice::NoError) {
        if (errorText) *errorText = f.errorString();
        return std::nullopt;
    }
    return bytes.toStdString();
}

bool writeOptionsFile(const QString& path, const std::string& text) {
    return writeFileReplacing(path, text);
}

// Parses the text on its own, independent of readOptionsText. writeOptionsText does not set this
// key, so its value comes through a save from the existing text.
bool readEnableServer(const std::string& iniText) {
    CSimpleIniA ini;
    prepareIni(ini, iniText);
    const char* v = ini.GetValue("MCP", "EnableServer", nullptr);
    if (!v) return false;
    // A value that parseBool cannot read counts as false, so the setting is on only when the file
    // clearly says so.
    return numtext::parseBool(v).value_or(false);
}
