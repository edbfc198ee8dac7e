// The settings every placement of stitching holes reads at the moment it runs:
// the pitch mode, the fixed pitch, the wanted hole count, the corner mode and
// threshold from the pricking tab, and the pitch-search values of the options.
// The window fills a TStitchSettings from its controls (the HTTP interface from
// its request) and hands it to the placements; the limits here keep counts
// that drive loops within sane bounds, whatever the options file or a request says.
#pragma once

#include <QString>

class TKV_Options;

// The three radio buttons of the pitch group; exactly one is checked.
enum class TPitchMode {
    FixedPitch,   // rbFixedPitch: the pitch as set
    AutoPitch,    // rbAutoPitchAdjust: the pitch that fits best
    HoleCount,    // rbSetNumOfHoles: the pitch from a wanted number of holes
};

// Items of the corner-mode box; none chosen is -1.
inline constexpr int kCornerModeNone = -1;
inline constexpr int kCornerModeSmartCorner = 0;  // holes on the corners, even runs between them
inline constexpr int kCornerModeAllJunctions = 1; // holes on every junction, even spacing per shape
inline constexpr int kCornerModeUniform = 2;      // the plain walk

// Limits on what drives the loops of a placement.
inline constexpr int kMaxStitchPositions = 50000;    // positions of one walk or placement
inline constexpr int kMaxPitchSearchSteps = 10000;   // FAutoPitchSteps
inline constexpr double kMaxWantedHoleCount = kMaxStitchPositions;

struct TStitchSettings {
    TPitchMode PitchMode = TPitchMode::AutoPitch;
    // nbFixedPitchLen1 in millimetres: the pitch in fixed mode and the starting
    // pitch of every other mode.
    float FixedPitch = 1.0f;
    // nbNumOfStitchingHoles as the box holds it (whole numbers, 3 ... 1000 in the form).
    double WantedHoleCount = 10.0;
    // cmbCornerMode's item index, kCornerModeNone when no item is chosen.
    int CornerMode = kCornerModeNone;
    // nbCornerAngle, degrees.
    float CornerAngleThreshold = 150.0f;
    // Options of the pitch search.
    int AutoPitchSteps = 50;           // FAutoPitchSteps
    float AutoPitchPrecision = 0.001f; // FAutoPitchPrecision, mm
    float AutoPitchStopGap = 0.1f;     // FAutoPitchStopGap, mm
    bool ForceFitLastPrick = true;     // FForceFitLastPrick

    // The controls as the form starts (auto pitch, pitch 1.0, ten holes, no
    // corner mode, threshold 150) with the options' defaults.
    static TStitchSettings Default() { return {}; }

    bool isFixedPitch() const { return PitchMode == TPitchMode::FixedPitch; }
    bool isAutoPitch() const { return PitchMode == TPitchMode::AutoPitch; }
    bool isHoleCount() const { return PitchMode == TPitchMode::HoleCount; }
    // Auto pitch with corner mode 0 or 1: the corner placements take over.
    bool usesCornerPlacement() const {
        return PitchMode == TPitchMode::AutoPitch &&
               (CornerMode == kCornerModeSmartCorner || CornerMode == kCornerModeAllJunctions);
    }
};

// The pitch-search values of the options (steps, precision, stop gap, force
// fit); the pricking-tab values stay.
void takeSearchOptions(TStitchSettings& settings, const TKV_Options& options);

// What loading the options does to the pricking tab: the pitch mode from
// FIsFixedPitchDefault (fixed or auto), the corner mode FAutoPrickMode clamped
// to 0 ... 2, the threshold FCornerAngleThreshold; and the search values.
void applyOptionsToPrickingTab(TStitchSettings& settings, const TKV_Options& options);

// What saving the options takes from the pricking tab: FAutoPrickMode from the
// corner box (its item index, -1 when none is chosen) and FCornerAngleThreshold.
void takePrickingTabIntoOptions(const TStitchSettings& settings, TKV_Options& options);

// The threshold box and its label are enabled only for the smart-corner mode.
inline bool isCornerAngleEnabled(int cornerMode) { return cornerMode == kCornerModeSmartCorner; }

// Why a placement laid nothing although it was asked to.
enum class TStitchError {
    None,
    EndlessLoop,      // a route walk went past 5000 mm
    TooManyHoles,     // a walk or placement passed kMaxStitchPositions, or the wanted count is beyond it
    InvalidSettings,  // a pitch that is not a positive finite number, or search steps beyond their limit
    NoIron,           // no pricking iron is selected
    CountNotLaid,     // no pitch lays the wanted number of holes along the line
};

// The text-table key of the message for an error; empty for none.
QString stitchErrorKey(TStitchError error);

// None when the settings can drive a placement: a fixed pitch that is a
// finite number above 0, search steps within 0 ... kMaxPitchSearchSteps, a
// finite precision and stop gap, and (in hole-count mode) a wanted count
// that is a finite number not above kMaxWantedHoleCount.
TStitchError validateStitchSettings(const TStitchSettings& settings);
