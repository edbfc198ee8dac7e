// The settings file "STLExport.ini" of the 3-D template export: the option
// values of the export dialog kept between runs, section [STL] for the
// extruded pattern and [JIG] for the positioning jig. Pure text-to-record
// steps; the dialog moves the record to and from its controls. Sections and
// keys this program does not write survive every save.
#pragma once

#include "platform/SharedFileMerge.h"
#include "platform/TAlphaColor.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

struct TUserFileReport;

inline constexpr const char* kSTLExportIniName = "STLExport.ini";

struct TSTLExportSettings {
    // [STL]. Lengths in millimetres (see the dialog for the unit of its boxes).
    double Thickness = 2.5;
    int EdgeTopMode = 1;  // item index: 0 none, 1 chamfer, 2 fillet
    double EdgeTopSize = 0.0;
    int EdgeBottomMode = 1;
    double EdgeBottomSize = 0.0;
    int FilletSteps = 6;
    bool StitchAsRound = true;
    double StitchDiameter = 1.6;
    double DiamondL = 2.2;
    double DiamondW = 0.6;
    double EuropeanL = 2.0;
    double EuropeanW = 0.25;
    double FlatL = 2.0;
    double FlatW = 0.3;
    TAlphaColor Color = 0xFFCD853Fu;
    int MaterialPreset = 0;
    int EngraveSide = 1;  // 0 none, 1 the top face, 2 the bottom face
    bool MultiColorPrint = false;
    double EngraveDepth = 0.4;

    // [JIG]
    bool TemplateMode = false;  // true: the jig, false: the pattern
    int OuterMode = 0;          // 0 bounding rectangle + margin, 1 W x H, 2 pattern offset
    double OuterMargin = 5.0;
    double OuterWidth = 100.0;
    double OuterHeight = 100.0;
    double OuterCornerR = 0.0;
    double TotalHeight = 5.0;
    double PocketGap = 0.2;
    double PocketDepth = 5.0;
    bool FingerAtCentroid = true;
    double FingerDiameter = 8.0;
    bool KeepNestedContours = false;

    static TSTLExportSettings Default() { return {}; }
};

// The settings in the file's text; every key that is missing or does not
// parse keeps its default, and so does a fillet step count beyond what the
// dialog offers. Colours are hexadecimal text (1 to 8 digits).
// `unreadable`, when given, gets every key whose value could not be used and
// every line that is no setting.
TSTLExportSettings readSTLExportSettingsText(const std::string& iniText,
                                             std::vector<TIniProblem>* unreadable = nullptr);
// The file's new text: `existing` (possibly empty) with every [STL] key set
// and, with `withJig`, every [JIG] key; keys are written in the file's order.
std::string writeSTLExportSettingsText(const std::string& existing, const TSTLExportSettings& settings,
                                       bool withJig);

// "~/korvel/STLExport.ini"; the data folder is created when missing.
QString GetSTLExportIniPath();
// Reads the file; a missing or unreadable file gives the defaults.
TSTLExportSettings LoadSTLExportSettingsFile(const QString& path);
// Writes the file through a temporary file, keeping what else it holds.
// False (with the reason in errorText) when it could not be written; the old
// file then stays as it was.
bool SaveSTLExportSettingsFile(const QString& path, const TSTLExportSettings& settings, bool withJig,
                               QString* errorText = nullptr);

// What this copy read of the settings file, so that a save writes only the
// settings it changed: another running copy may have written the file since.
struct TSTLExportSettingsFile {
    std::string ReadText;  // the file as read; empty when there was none
    TIniMerge Merge;
    bool Writable = true;  // false: the file could neither be read nor moved aside
};

// Reads the file into the state. A file that cannot be read at all is moved
// aside (and the state is not writable when it could not be moved); keys that
// cannot be used take their defaults and a copy of the file is kept (without
// a copy their values stay in the file). `report` says what was wrong.
TSTLExportSettings loadSharedSTLExportSettings(const QString& path, bool withJig, TSTLExportSettingsFile& state,
                                               TUserFileReport* report = nullptr);
// Writes the settings this copy changed since it read the file into the file
// as it is now, under the file's lock. False, with the reason, when it could
// not be written; the old file then stays as it was.
bool saveSharedSTLExportSettings(const QString& path, const TSTLExportSettings& settings, bool withJig,
                                 TSTLExportSettingsFile& state, QString* errorText = nullptr);
