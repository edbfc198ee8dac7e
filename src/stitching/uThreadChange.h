// The model side of "Change thread for stitching simulator...": which holes
// take the thread, the thread the picker opens on, the backup that Cancel
// writes back, and the live preview that writes each choice of the picker
// into the holes and the simulator options at once. The window owns the
// picker dialog and the undo snapshot after OK.
#pragma once

#include "model/UKorvel_document.h"

#include <QString>

#include <vector>

class TKV_Options;

// The holes whose thread changes: the stitching holes among the selected
// shapes (dots left out by the caller), or, when there is none, every
// stitching hole of the document in document order. Empty: the command stops.
std::vector<TKV_Path*> collectThreadChangeTargets(const TShapeList& aDocument,
                                                  const std::vector<TKV_Path*>& aSelectedWithoutDots);

// The thread the picker opens on.
struct TInitialThread {
    QString Code;
    float Diameter = 0.0f;
    float CycleMm = 0.0f;           // getThreadCycleMm of the code, the option as default
    float LeatherThicknessMm = 0.0f;
    float StartPhase = 0.0f;
};
// The code and diameter of the first target with a thread code, else the
// options' last thread; the simulator values of the options.
TInitialThread initialThreadChoice(const std::vector<TKV_Path*>& aTargets, const TKV_Options& aOptions);

// What Cancel puts back: the three thread fields of each target, in the
// targets' order, and the four simulator options.
struct TThreadChangeBackup {
    std::vector<QString> Codes;
    std::vector<float> Diameters;
    std::vector<TAlphaColor> Colors;
    float ThreadCycleMm = 0.0f;
    float LeatherThicknessMm = 0.0f;
    float ThreadStartPhase = 0.0f;
    bool ShowStitchPattern = false;
};
TThreadChangeBackup backupThreads(const std::vector<TKV_Path*>& aTargets, const TKV_Options& aOptions);
void restoreThreads(const std::vector<TKV_Path*>& aTargets, const TThreadChangeBackup& aBackup, TKV_Options& aOptions);

// What the picker reports after each change.
struct TThreadPickerChoice {
    QString SelectedCode;           // empty: no colour chosen
    float SelectedDiameter = 0.0f;  // 0: no size selected
    float SelectedCycleMm = 0.0f;
    float SelectedLeatherMm = 0.0f;
    float SelectedStartPhase = 0.0f;
};
// The preview: the simulator options always; with a code, every target's
// code, diameter and (when the catalog knows the colour) colour, and the
// simulation switched on. The window repaints.
void applyThreadPreview(const std::vector<TKV_Path*>& aTargets, const TThreadPickerChoice& aChoice,
                        TKV_Options& aOptions);

// OK: the options remember the chosen thread for holes without one (the
// diameter only when above 0). Without a chosen colour (another series
// picked, none of its colours) the remembered thread stays.
void acceptThreadChoice(const TThreadPickerChoice& aChoice, TKV_Options& aOptions);

// Whether any target's thread code, diameter or colour differs from the backup.
bool threadsChanged(const std::vector<TKV_Path*>& aTargets, const TThreadChangeBackup& aBackup);
