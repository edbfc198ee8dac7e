// Stitching settings: options in and out, limits and error keys (see the header).
#include "stitching/uStitchSettings.h"

#include "settings/uOptions.h"

#include <algorithm>
#include <cmath>

void takeSearchOptions(TStitchSettings& settings, const TKV_Options& options) {
    settings.AutoPitchSteps = options.FAutoPitchSteps;
    settings.AutoPitchPrecision = options.FAutoPitchPrecision;
    settings.AutoPitchStopGap = options.FAutoPitchStopGap;
    settings.ForceFitLastPrick = options.FForceFitLastPrick;
}

void applyOptionsToPrickingTab(TStitchSettings& settings, const TKV_Options& options) {
    // Loading yields fixed or auto pitch, not hole-count mode; FixedPitch and WantedHoleCount keep
    // the values they had.
    settings.PitchMode = options.FIsFixedPitchDefault ? TPitchMode::FixedPitch : TPitchMode::AutoPitch;
    // A stored -1, which takePrickingTabIntoOptions writes when no corner mode is chosen, loads as
    // 0, and a stored 7 as 2.
    settings.CornerMode = std::clamp(options.FAutoPrickMode, 0, 2);
    settings.CornerAngleThreshold = options.FCornerAngleThreshold;
    takeSearchOptions(settings, options);
}

void takePrickingTabIntoOptions(const TStitchSettings& settings, TKV_Options& options) {
    options.FAutoPrickMode = settings.CornerMode;
    options.FCornerAngleThreshold = settings.CornerAngleThreshold;
}

QString stitchErrorKey(TStitchError error) {
    switch (error) {
    case TStitchError::None: return {};
    case TStitchError::EndlessLoop: return QStringLiteral("endlessloop");
    case TStitchError::TooManyHoles: return QStringLiteral("tooManyStitchingHoles");
    case TStitchError::InvalidSettings: return QStringLiteral("invalidStitchSettings");
    case TStitchError::NoIron: return QStringLiteral("noPrickingIronSelected");
    case TStitchError::CountNotLaid: return QStringLiteral("stitchCountNotLaid");
    }
    // Reached for a value outside the enumerators; the switch has no default, so a compiler can
    // warn when a new error lacks its key.
    return {};
}

TStitchError validateStitchSettings(const TStitchSettings& settings) {
    // The finite test comes first because NaN <= 0 is false, so NaN would pass the second test
    // alone, as infinity would.
    if (!std::isfinite(settings.FixedPitch) || settings.FixedPitch <= 0.0f) return TStitchError::InvalidSettings;
    if (settings.AutoPitchSteps < 0 || settings.AutoPitchSteps > kMaxPitchSearchSteps)
        return TStitchError::InvalidSettings;
    if (!std::isfinite(settings.AutoPitchPrecision) || !std::isfinite(settings.AutoPitchStopGap))
        return TStitchError::InvalidSettings;
    if (!std::isfinite(settings.CornerAngleThreshold)) return TStitchError::InvalidSettings;
    // The count is judged in hole-count mode alone, so a leftover value in the box cannot block
    // the other modes. An infinite count is InvalidSettings, 50000 passes and 50001 is
    // TooManyHoles; small or negative counts pass here.
    if (settings.isHoleCount()) {
        if (!std::isfinite(settings.WantedHoleCount)) return TStitchError::InvalidSettings;
        if (settings.WantedHoleCount > kMaxWantedHoleCount) return TStitchError::TooManyHoles;
    }
    return TStitchError::None;
}
