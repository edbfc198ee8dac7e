// The user's options: TKV_Options with its built-in defaults, and the options
// file "kv_options.ini" in the data folder that keeps them, the 40 line styles
// and a few main-window control values between runs. Reading and writing are
// pure text-to-record steps here; the main window gathers and applies its
// controls around them. Other tools read the file too, so keys this program
// does not know (such as [MCP] EnableServer) survive every save.
#pragma once

#include "settings/UKV_Pallet.h"
#include "settings/uUnitLengthFormat.h"
#include "platform/SharedFileMerge.h"
#include "platform/TAlphaColor.h"
#include "platform/TPointF.h"

#include <QString>

// Plain UTF-8 in and out: the file is ours and other tools read it as text.
#ifndef SI_NO_CONVERSION
#define SI_NO_CONVERSION
#endif
#include <SimpleIni.h>

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kAppVersion = "3.7.9";
inline constexpr const char* kOptionsFileName = "kv_options.ini";
// More font families than any system has: a cached list claiming more is damaged.
inline constexpr int kMaxCachedFontFamilies = 10000;
// The options dialog's upper limit for the guaranteed undo steps.
inline constexpr int kMaxGuaranteedUndoSteps = 10000;

class TKV_Options {
public:
    TKV_Options();

    // Sets the unit and the length-format settings that go with it.
    void applyUnitMode(TUnitMode aMode);

    bool FIsFixedPitchDefault = false;
    bool FUseAutoSave = false;
    bool FForceFitLastPrick = true;
    bool FIncrementalSelectionMode = false;
    bool FMentoriWithoutCtrl = true;
    float FSVGDotRadius = 0.5f;
    TPointF FPrintCalibration{100.0f, 100.0f};  // printed length of a 100 mm scale
    float FBoxStitchDistance = 100.0f;
    bool FSVG_with_templates = false;
    bool FSVG_with_text_shapes = false;
    bool FSVG_as_dots = true;
    QString FLangID;
    float FAutoPitchStopGap = 0.1f;
    int FAutoPitchSteps = 50;
    float FAutoPitchPrecision = 0.001f;
    QString FLastVersion;
    QString FLastLicenseVer;
    TAlphaColor FStitchColor = 0xFFFFFFFFu;
    float FStitchThickness = 3.0f;
    bool FShowStitchPattern = false;
    bool FShowLintWarnings = true;
    float FStitchOpacity = 1.0f;
    float FThreadCycleMm = 1260.0f;
    float FLeatherThicknessMm = 2.0f;
    float FThreadStartPhase = 0.5f;
    float FThreadDiameterMm = 0.45f;
    QString FLastThreadCode = QStringLiteral("MEISI_SF:MS101");
    bool FReverseMouseWheelZoomDirection = false;
    bool FReverseCursorKeyGridAreaMove = true;
    bool FDXFExportInvertY = true;
    TAlphaColor FWhiteBGColor = 0xFFF8F8F8u;
    bool FLoadDemoProjectAtStartup = true;
    bool FPinSideBar = true;
    QString FDefaultFont;
    bool FPrintInColor = false;
    bool FHighlightSnapTargets = true;
    float FNotchAngle = 45.0f;
    float FNotchDepth = 2.0f;
    bool FUseDXFR14 = true;
    bool FPrintRulerInside = false;
    TUnitMode FUnitMode = umMM;
    TLengthFormatSettings FLengthFormatSettings;
    bool FNewPrickingIronsAdded = false;
    bool FAutomaticallyDownloadLeatherSimImages = false;
    bool FNotifyNewOrUpdatedSimImages = false;
    bool FLeatherSimImageChoiseMade = false;
    int FAutoPrickMode = 0;  // corner mode of automatic stitching, as read (clamped only in the combo)
    float FCornerAngleThreshold = 160.0f;
    bool FTrimUndoHistory = true;
    int FGuaranteedUndoSteps = 20;  // at least 1
};

// Values of main-window controls that the options file keeps. The window
// fills it from its controls before reading (so a missing key keeps what the
// control shows) and before writing, and applies it after reading.
struct TOptionsWindowValues {
    int DimLineType = 0;            // index of the dimension-line style combo
    float DimGapMm = 0.0f;          // dimension gap box, read as millimetres
    float DimFontSize = 0.0f;
    int DimPrecision = 0;
    float TextFontSize = 0.0f;
    std::optional<QString> SelectedFontName;  // none when the font combo has no selection
    bool PinSideBarChecked = true;
    bool DemoAtStartupChecked = true;
    QString LangID;                 // the window's current language, written as General/LangID
    // The font combo's items. After reading: the cached list, unless
    // FontListFromSystem asks the window to fill the combo from the system.
    std::vector<QString> FontNames;
    bool FontListFromSystem = false;
};

// Reads a float key: the default goes in as general-format text, every ","
// of the value becomes ".", then the text is read as a single. A value that
// still is not a finite number keeps the default.
float readIniFloat(const CSimpleIniA& ini, const char* section, const char* key, float def);

// Reads the file's text into the options, the palette and the window values,
// key by key in the program's reading order. Missing keys and malformed values
// keep what their target holds; the unit is applied last. A cached font list
// longer than kMaxCachedFontFamilies is not read (the list comes from the
// system). `unreadable`, when given, gets every key whose value could not be
// used and every line that is no setting.
void readOptionsText(const std::string& iniText, TKV_Options& options, TPalletList& palette,
                     TOptionsWindowValues& window, std::vector<TIniProblem>* unreadable = nullptr);

// The file's new text: the existing text (empty for a new file) with every
// key of ours written in the program's order; sections and keys it does not
// know are kept as they were. Always records the running version.
std::string writeOptionsText(const std::string& existingText, const TKV_Options& options,
                             const TPalletList& palette, const TOptionsWindowValues& window);

// The options file of a data folder.
QString optionsFilePath(const QString& appDataPath);

// The file's text, or none when it does not exist or cannot be read; for a
// file that exists but cannot be read, errorText (when given) says why.
std::optional<std::string> readOptionsFile(const QString& path, QString* errorText = nullptr);
// Writes through a temporary file and a rename, so a failed save leaves the
// old file intact. False when the file could not be written.
bool writeOptionsFile(const QString& path, const std::string& text);

// What this copy knows of its options file, so that a save writes only what
// this copy changed: another running copy may have written the file since.
struct TOptionsFileState {
    std::string ReadText;   // the file as read at start; empty when there was none
    TIniMerge Merge;        // knows which keys this copy changed since
    bool Writable = true;   // false: the file could neither be read nor moved aside
};

// [MCP] EnableServer, false when the file or the key is missing.
bool readEnableServer(const std::string& iniText);

// The stroke dash names as the options file stores them.
std::string strokeDashName(TStrokeDash dash);
std::optional<TStrokeDash> strokeDashFromName(std::string_view name);  // any letter case
