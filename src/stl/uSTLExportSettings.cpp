#include "stl/uSTLExportSettings.h"

#include "platform/NumberText.h"
#include "platform/SafeFileWrite.h"
#include "platform/SimpleIniImpl.h"
#include "platform/TAlphaColorText.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>

namespace {

constexpr const char* kSTL = "STL";
constexpr const char* kJIG = "JIG";

class TReader {
public:
    explicit TReader(const CSimpleIniA& ini) : FIni(ini) {}

    void decimal(const char* section, const char* key, double& target) const {
        if (const char* v = FIni.GetValue(section, key, nullptr))
            if (const auto d = numtext::parseDouble(v); d && std::isfinite(*d)) target = *d;
    }
    void integer(const char* section, const char* key, int& target) const {
        if (const char* v = FIni.GetValue(section, key, nullptr))
            if (const auto i = numtext::parseInt(v);
                i && *i >= std::numeric_limits<int>::min() && *i <= std::numeric_limits<int>::max())
                target = int(*i);
    }
    // Written as "1" and "0"; any non-zero integer reads as true.
    void boolean(const char* section, const char* key, bool& target) const {
        if (const char* v = FIni.GetValue(section, key, nullptr))
            if (const auto i = numtext::parseInt(v)) target = *i != 0;
    }
    // Hexadecimal digits as the value stands; anything else is the default colour.
    void color(const char* section, const char* key, TAlphaColor& target) const {
        if (const char* v = FIni.GetValue(section, key, nullptr)) {
            const std::string text = std::string("$") + v;
            target = textToAlphaColor(text).value_or(TSTLExportSettings{}.Color);
        }
    }

private:
    const CSimpleIniA& FIni;
};

class TWriter {
public:
    explicit TWriter(CSimpleIniA& ini) : FIni(ini) {}

    void text(const char* section, const char* key, const std::string& value) {
        FIni.SetValue(section, key, value.c_str());
    }
    // The shortest general form: 2.5, 0.25, 100.
    void decimal(const char* section, const char* key, double value) {
        text(section, key, numtext::formatGeneral(value, 15));
    }
    void integer(const char* section, const char* key, int value) { text(section, key, numtext::formatInt(value)); }
    void boolean(const char* section, const char* key, bool value) { text(section, key, value ? "1" : "0"); }

private:
    CSimpleIniA& FIni;
};

} // namespace

TSTLExportSettings readSTLExportSettingsText(const std::string& iniText) {
    CSimpleIniA ini;
    prepareIni(ini, iniText);
    const TReader r(ini);
    TSTLExportSettings s;
    r.decimal(kSTL, "Thickness", s.Thickness);
    r.integer(kSTL, "EdgeTopMode", s.EdgeTopMode);
    r.decimal(kSTL, "EdgeTopSize", s.EdgeTopSize);
    r.integer(kSTL, "EdgeBottomMode", s.EdgeBottomMode);
    r.decimal(kSTL, "EdgeBottomSize", s.EdgeBottomSize);
    r.integer(kSTL, "FilletSteps", s.FilletSteps);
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
    if (ini.Save(out) < 0) return existing;
    return out;
}

QString GetSTLExportIniPath() {
    const QString folder = QDir(QDir::homePath()).filePath(QStringLiteral("korvel"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(QString::fromLatin1(kSTLExportIniName));
}

namespace {
std::string readFileText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}
} // namespace

TSTLExportSettings LoadSTLExportSettingsFile(const QString& path) { return readSTLExportSettingsText(readFileText(path)); }

bool SaveSTLExportSettingsFile(const QString& path, const TSTLExportSettings& settings, bool withJig,
                               QString* errorText) {
    const std::string text = writeSTLExportSettingsText(readFileText(path), settings, withJig);
    return writeFileReplacing(path, text, errorText);
}
