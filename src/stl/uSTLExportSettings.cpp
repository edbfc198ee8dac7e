/*
 * Turns the export settings record into INI text and back, and loads and saves the file that holds
 * it. Reading starts from a record of defaults and overwrites what parses; writing loads the old
 * text first and sets keys on top of it. The shared pair works through one state object: loading
 * fills it with the text as read and a merge baseline, and saving rebuilds the text from that same
 * state and merges it with what is on disk by then. A load therefore has to come before a shared
 * save, with the same state and the same withJig.
 */
#include "stl/uSTLExportSettings.h"

#include "settings/uUserFileProblems.h"
#include "platform/NumberText.h"
#include "platform/SafeFileWrite.h"
#include "platform/SimpleIniImpl.h"
#include "platform/TAlphaColorText.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr const char* kSTL = "STL";
constexpr const char* kJIG = "JIG";
// The dialog's fillet step box: the steps of a rounded edge drive the mesh's loops.
constexpr int kMinFilletSteps = 2;
// The bounds are checked on reading; the writer puts down whatever step count the record holds.
constexpr int kMaxFilletSteps = 16;

// A missing key leaves the target alone and is not noted as a problem, so a caller has to fill the
// target with its default beforehand. The reader keeps a reference to the parsed INI, which must
// outlive it.
class TReader {
public:
    TReader(const CSimpleIniA& ini, std::vector<TIniProblem>* unreadable) : FIni(ini), FUnreadable(unreadable) {}

    void decimal(const char* section, const char* key, double& target) const {
        if (const char* v = FIni.GetValue(section, key, nullptr)) {
            // A value that parses to an infinity or NaN is refused like plain text, so no such
            // number reaches the record from the file.
            if (const auto d = numtext::parseDouble(v); d && std::isfinite(*d))
                target = *d;
            else
                note(section, key, "not a number");
        }
    }
    // A whole number within lowest ... highest (for a count, what the dialog offers).
    void integer(const char* section, const char* key, int& target, int lowest = std::numeric_limits<int>::min(),
                 int highest = std::numeric_limits<int>::max()) const {
        if (const char* v = FIni.GetValue(section, key, nullptr)) {
            // The range is tested before the conversion to int. With the bounds 2 to 16, "20" is
            // noted as out of range and "abc" as not a whole number; both leave the target as it
            // was.
            const auto i = numtext::parseInt(v);
            if (i && *i >= lowest && *i <= highest)
                target = int(*i);
            else
                note(section, key, i ? "out of range" : "not a whole number");
        }
    }
    // Written as "1" and "0"; any non-zero integer reads as true.
    void boolean(const char* section, const char* key, bool& target) const {
        if (const char* v = FIni.GetValue(section, key, nullptr)) {
            if (const auto i = numtext::parseInt(v))
                target = *i != 0;
            else
                note(section, key, "not a whole number");
        }
    }
    // Hexadecimal digits as the value stands; anything else is the default colour.
    void color(const char* section, const char* key, TAlphaColor& target) const {
        if (const char* v = FIni.GetValue(section, key, nullptr)) {
            // The stored digits carry no prefix, so the "$" is put in front here before the text
            // goes to the colour parser.
            const std::string text = std::string("$") + v;
            const auto c = textToAlphaColor(text);
            if (!c) note(section, key, "not a colour");
            // Unlike the other readers, this one assigns on failure too: the default is taken from
            // a fresh record, whatever the target held before.
            target = c.value_or(TSTLExportSettings{}.Color);
        }
    }

private:
    // Without a list the problem is dropped, so reading behaves the same whether or not the caller
    // wants a report.
    void note(const char* section, const char* key, const char* why) const {
        if (FUnreadable) FUnreadable->push_back({section, key, 0, why});
    }

    const CSimpleIniA& FIni;
    std::vector<TIniProblem>* FUnreadable;
};

class TWriter {
public:
    explicit TWriter(CSimpleIniA& ini) : FIni(ini) {}

    void text(const char* section, const char* key, const std::string& value) {
        FIni.SetValue(section, key, value.c_str());
    }
    // The shortest general form: 2.5, 0.25, 100.
    void decimal(const char* section, const char* key, double value) {
        // Fifteen significant digits are as many as a double holds for any decimal number, so 0.1
        // is written as 0.1 and not with a tail of rounding digits.
        text(section, key, numtext::formatGeneral(value, 15));
    }
    void integer(const char* section, const char* key, int value) { text(section, key, numtext::formatInt(value)); }
    void boolean(const char* section, const char* key, bool value) { text(section, key, value ? "1" : "0"); }

private:
    CSimpleIniA& FIni;
};

} // namespace

TSTLExportSettings readSTLExportSettingsText(const std::string& iniText, std::vector<TIniProblem>* unreadable) {
    CSimpleIniA ini;
    prepareIni(ini, iniText);
    // This assignment replaces whatever the list held, so it has to precede the reads below, which
    // append their own notes to it.
    if (unreadable) *unreadable = malformedIniLines(iniText);
    const TReader r(ini, unreadable);
    TSTLExportSettings s;
    r.decimal(kSTL, "Thickness", s.Thickness);
    r.integer(kSTL, "EdgeTopMode", s.EdgeTopMode);
    r.decimal(kSTL, "EdgeTopSize", s.EdgeTopSize);
    r.integer(kSTL, "EdgeBottomMode", s.EdgeBottomMode);
    r.decimal(kSTL, "EdgeBottomSize", s.EdgeBottomSize);
    r.integer(kSTL, "FilletSteps", s.FilletSteps, kMinFilletSteps, kMaxFilletSteps);
    r.boolean(kSTL, "StitchAsRound", s.StitchAsRound);
    r.decimal(kSTL, "StitchDiameter", s.StitchDiameter);
    r.decimal(kSTL, "DiamondL", s.DiamondL);
    r.decimal(kSTL, "DiamondW", s.DiamondW);
    r.decimal(kSTL, "EuropeanL", s.EuropeanL);
    r.decimal(kSTL, "EuropeanW", s.EuropeanW);
    r.decimal(kSTL, "FlatL", s.FlatL);
    r.decimal(kSTL, "FlatW", s.FlatW);
    r.color(kSTL, "Color", s.Color);
    r.integer(kSTL, "MaterialPreset", s.MaterialPreset);
    r.integer(kSTL, "EngraveSide", s.EngraveSide);
    r.boolean(kSTL, "MultiColorPrint", s.MultiColorPrint);
    r.decimal(kSTL, "EngraveDepth", s.EngraveDepth);

    // The jig keys are read in any case; whether they are written is up to withJig in the writer.
    r.boolean(kJIG, "TemplateMode", s.TemplateMode);
    r.integer(kJIG, "OuterMode", s.OuterMode);
    r.decimal(kJIG, "OuterMargin", s.OuterMargin);
    r.decimal(kJIG, "OuterWidth", s.OuterWidth);
    r.decimal(kJIG, "OuterHeight", s.OuterHeight);
    r.decimal(kJIG, "OuterCornerR", s.OuterCornerR);
    r.decimal(kJIG, "TotalHeight", s.TotalHeight);
    r.decimal(kJIG, "PocketGap", s.PocketGap);
    r.decimal(kJIG, "PocketDepth", s.PocketDepth);
    r.boolean(kJIG, "FingerAtCentroid", s.FingerAtCentroid);
    r.decimal(kJIG, "FingerDiameter", s.FingerDiameter);
    r.boolean(kJIG, "KeepNestedContours", s.KeepNestedContours);
    return s;
}

std::string writeSTLExportSettingsText(const std::string& existing, const TSTLExportSettings& s, bool withJig) {
    CSimpleIniA ini;
    prepareIni(ini, existing);
    TWriter w(ini);
    w.decimal(kSTL, "Thickness", s.Thickness);
    w.integer(kSTL, "EdgeTopMode", s.EdgeTopMode);
    w.decimal(kSTL, "EdgeTopSize", s.EdgeTopSize);
    w.integer(kSTL, "EdgeBottomMode", s.EdgeBottomMode);
    w.decimal(kSTL, "EdgeBottomSize", s.EdgeBottomSize);
    w.integer(kSTL, "FilletSteps", s.FilletSteps);
    w.boolean(kSTL, "StitchAsRound", s.StitchAsRound);
    w.decimal(kSTL, "StitchDiameter", s.StitchDiameter);
    w.decimal(kSTL, "DiamondL", s.DiamondL);
    w.decimal(kSTL, "DiamondW", s.DiamondW);
    w.decimal(kSTL, "EuropeanL", s.EuropeanL);
    w.decimal(kSTL, "EuropeanW", s.EuropeanW);
    w.decimal(kSTL, "FlatL", s.FlatL);
    w.decimal(kSTL, "FlatW", s.FlatW);
    w.text(kSTL, "Color", alphaColorToHex(s.Color));
    w.integer(kSTL, "MaterialPreset", s.MaterialPreset);
    w.integer(kSTL, "EngraveSide", s.EngraveSide);
    w.boolean(kSTL, "MultiColorPrint", s.MultiColorPrint);
    w.decimal(kSTL, "EngraveDepth", s.EngraveDepth);
    // Without the jig flag a [JIG] section already in the existing text is carried over with its
    // old values.
    if (withJig) {
        w.boolean(kJIG, "TemplateMode", s.TemplateMode);
        w.integer(kJIG, "OuterMode", s.OuterMode);
        w.decimal(kJIG, "OuterMargin", s.OuterMargin);
        w.decimal(kJIG, "OuterWidth", s.OuterWidth);
        w.decimal(kJIG, "OuterHeight", s.OuterHeight);
        w.decimal(kJIG, "OuterCornerR", s.OuterCornerR);
        w.decimal(kJIG, "TotalHeight", s.TotalHeight);
        w.decimal(kJIG, "PocketGap", s.PocketGap);
        w.decimal(kJIG, "PocketDepth", s.PocketDepth);
        w.boolean(kJIG, "FingerAtCentroid", s.FingerAtCentroid);
        w.decimal(kJIG, "FingerDiameter", s.FingerDiameter);
        w.boolean(kJIG, "KeepNestedContours", s.KeepNestedContours);
    }
    std::string out;
    // A negative result is the INI library's error code. Handing back the old text means a caller
    // that writes the result does not replace the file with a partial one.
    if (ini.Save(out) < 0) return existing;
    return out;
}

QString GetSTLExportIniPath() {
    const QString folder = QDir(QDir::homePath()).filePath(QStringLiteral("korvel"));
    // mkpath also succeeds when the folder is already there, so asking for the path repeatedly
    // does no harm.
    QDir().mkpath(folder);
    return QDir(folder).filePath(QString::fromLatin1(kSTLExportIniName));
}

namespace {
// Missing, unopenable and empty files all come back as empty text here; readExistingFile is the
// variant that tells them apart.
std::string readFileText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// The file's text; none for a missing file, and for one that cannot be read
// (then errorText says why).
std::optional<std::string> readExistingFile(const QString& path, QString& errorText) {
    QFile f(path);
    // Returns with errorText untouched, which is how the caller tells a missing file from an
    // unreadable one.
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) {
        errorText = f.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    // readAll has no failure result of its own, so the error state is asked for afterwards;
    // otherwise a text cut short by a read error would pass as the whole file.
    if (f.error() != QFileDevice::NoError) {
        errorText = f.errorString();
        return std::nullopt;
    }
    return bytes.toStdString();
}
} // namespace

TSTLExportSettings LoadSTLExportSettingsFile(const QString& path) { return readSTLExportSettingsText(readFileText(path)); }

// Sets all keys from the record, including those another running copy may have changed meanwhile;
// saveSharedSTLExportSettings is the one that merges.
bool SaveSTLExportSettingsFile(const QString& path, const TSTLExportSettings& settings, bool withJig,
                               QString* errorText) {
    const std::string text = writeSTLExportSettingsText(readFileText(path), settings, withJig);
    return writeFileReplacing(path, text, errorText);
}

TSTLExportSettings loadSharedSTLExportSettings(const QString& path, bool withJig, TSTLExportSettingsFile& state,
                                               TUserFileReport* report) {
    // Starting from a fresh state drops the baseline and the write lock-out of an earlier load.
    state = TSTLExportSettingsFile{};
    TUserFileReport found;
    QString error;
    const std::optional<std::string> text = readExistingFile(path, error);
    if (!text && !error.isEmpty()) {
        // Moved aside before anything could be written over it.
        found = reportUnreadableFile(path, error);
        state.Writable = !found.LeftInPlace;
    }
    // Stays empty for a missing or unreadable file, and the reading below then yields the
    // defaults.
    state.ReadText = text.value_or(std::string());
    std::vector<TIniProblem> problems;
    const TSTLExportSettings settings = readSTLExportSettingsText(state.ReadText, &problems);
    std::vector<TIniProblem> keepAsInFile;
    if (!problems.empty()) {
        QStringList parts;
        for (const TIniProblem& p : problems) parts << QString::fromStdString(p.text());
        found = reportPartlyReadFile(path, parts, true);
        // Without a copy of the originals the values that could not be read stay in the file.
        if (found.KeptAs.isEmpty()) keepAsInFile = problems;
    }
    // The second text is the settings just read, rendered exactly as a save renders them. A file
    // with "Thickness=2.50" gives "2.5" here and again in an unchanged save, so a mere difference
    // in spelling does not look like a change by the user.
    state.Merge.setBaseline(state.ReadText, writeSTLExportSettingsText(state.ReadText, settings, withJig),
                            keepAsInFile);
    if (report) *report = found;
    return settings;
}

bool saveSharedSTLExportSettings(const QString& path, const TSTLExportSettings& settings, bool withJig,
                                 TSTLExportSettingsFile& state, QString* errorText) {
    if (!state.Writable) {
        if (errorText) *errorText = QStringLiteral("the file could not be read and is left as it is");
        return false;
    }
    // Built from the text as read at load time, not from the disk, so that it differs from the
    // baseline just by what this copy changed.
    const std::string mine = writeSTLExportSettingsText(state.ReadText, settings, withJig);
    const bool saved = updateSharedFile(
        path,
        [&](const std::optional<QByteArray>& onDisk) -> std::optional<QByteArray> {
            // A file that is gone by now is passed to the merge as absent, not as empty text.
            std::optional<std::string> disk;
            if (onDisk) disk = onDisk->toStdString();
            return QByteArray::fromStdString(state.Merge.merge(disk, mine));
        },
        errorText);
    // The merge is committed after a successful write; a failed save leaves it uncommitted.
    // ReadText is not updated in either case, so later saves go on building from the text of the
    // load.
    if (saved) state.Merge.commit();
    return saved;
}
