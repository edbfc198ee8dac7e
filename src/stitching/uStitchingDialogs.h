// What the stitching commands ask of the user (thread picker, pricking
// toolbox, strip compensation, messages, the shops' menu), as replaceable
// functions: the main window fills in the real dialogs, tests their answers.
#pragma once

#include <QString>

#include <functional>

class QMenu;
class TThreadPickerForm;
class TfrmChangeStitchingHoleType;
enum class TStripCompensation;

// Each defaults to the real modal dialog; tests replace them so that nothing waits for a click.
struct TStitchingDialogs {
    std::function<int(TThreadPickerForm&)> ExecThreadPicker;
    std::function<int(TfrmChangeStitchingHoleType&)> ExecPrickingToolbox;
    // The stretch compensation of an unrolled strip, preset with the
    // outline's length in mm; false when cancelled.
    std::function<bool(float aTotalMm, TStripCompensation& aMode, float& aTargetMm, float& aRatePercent)>
        AskStripCompensation;
    std::function<void(const QString&)> ShowMessage;
    // Pops the shops' menu up (at the mouse).
    std::function<void(QMenu&)> PopupMenu;
};
