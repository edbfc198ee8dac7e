// Changing the thread of stitches: targets, backup and preview (see the header).
#include "stitching/uThreadChange.h"

#include "settings/uOptions.h"
#include "stitching/UKorvel_threads.h"

namespace {

// Changes the thread on a set of stitching holes and keeps a way back. The order is to collect the
// targets, back them up, preview as often as needed, and then restore or accept; threadsChanged
// compares the outcome with the backup. Backup and targets are matched by index alone, so the same
// list, in the same order and with its holes still alive, must be passed throughout.
bool isHole(const TKV_Path* s) { return s && s->FShapeType == ShapeTypes::StitchHole; }

} // namespace

std::vector<TKV_Path*> collectThreadChangeTargets(const TShapeList& aDocument,
                                                  const std::vector<TKV_Path*>& aSelectedWithoutDots) {
    std::vector<TKV_Path*> targets;
    for (TKV_Path* s : aSelectedWithoutDots)
        if (isHole(s)) targets.push_back(s);
    // The whole document is used only when the selection holds no stitching hole; one selected
    // hole is enough to limit the change to the selection.
    if (targets.empty())
        for (TKV_Path* s : aDocument)
            if (isHole(s)) targets.push_back(s);
    return targets;
}

TInitialThread initialThreadChoice(const std::vector<TKV_Path*>& aTargets, const TKV_Options& aOptions) {
    TInitialThread t;
    t.Code = aOptions.FLastThreadCode;
    t.Diameter = aOptions.FThreadDiameterMm;
    for (const TKV_Path* h : aTargets)
        if (!h->FThreadCode.isEmpty()) {
            // Code and diameter come from the same hole, so one hole's code is not paired with
            // another's size.
            t.Code = h->FThreadCode;
            t.Diameter = h->FThreadDiameter;
            break;
        }
    // Looked up only now, because the cycle depends on the code settled above.
    t.CycleMm = getThreadCycleMm(t.Code, aOptions.FThreadCycleMm);
    t.LeatherThicknessMm = aOptions.FLeatherThicknessMm;
    t.StartPhase = aOptions.FThreadStartPhase;
    return t;
}

TThreadChangeBackup backupThreads(const std::vector<TKV_Path*>& aTargets, const TKV_Options& aOptions) {
    TThreadChangeBackup b;
    for (const TKV_Path* h : aTargets) {
        b.Codes.push_back(h->FThreadCode);
        b.Diameters.push_back(h->FThreadDiameter);
        b.Colors.push_back(h->FThreadColor);
    }
    // FLastThreadCode and FThreadDiameterMm are not saved: the preview leaves them alone, and here
    // only acceptThreadChoice writes them.
    b.ThreadCycleMm = aOptions.FThreadCycleMm;
    b.LeatherThicknessMm = aOptions.FLeatherThicknessMm;
    b.ThreadStartPhase = aOptions.FThreadStartPhase;
    b.ShowStitchPattern = aOptions.FShowStitchPattern;
    return b;
}

void restoreThreads(const std::vector<TKV_Path*>& aTargets, const TThreadChangeBackup& aBackup,
                    TKV_Options& aOptions) {
    // The shorter list bounds the loop; the options below are put back even when there are no
    // targets.
    for (std::size_t i = 0; i < aTargets.size() && i < aBackup.Codes.size(); ++i) {
        aTargets[i]->setField(aTargets[i]->FThreadCode, aBackup.Codes[i]);
        aTargets[i]->setField(aTargets[i]->FThreadDiameter, aBackup.Diameters[i]);
        aTargets[i]->setField(aTargets[i]->FThreadColor, aBackup.Colors[i]);
    }
    aOptions.FThreadCycleMm = aBackup.ThreadCycleMm;
    aOptions.FLeatherThicknessMm = aBackup.LeatherThicknessMm;
    aOptions.FThreadStartPhase = aBackup.ThreadStartPhase;
    aOptions.FShowStitchPattern = aBackup.ShowStitchPattern;
}

void applyThreadPreview(const std::vector<TKV_Path*>& aTargets, const TThreadPickerChoice& aChoice,
                        TKV_Options& aOptions) {
    aOptions.FThreadCycleMm = aChoice.SelectedCycleMm;
    aOptions.FLeatherThicknessMm = aChoice.SelectedLeatherMm;
    aOptions.FThreadStartPhase = aChoice.SelectedStartPhase;
    // Without a code the holes keep what the previous preview wrote and the pattern switch stays
    // as it is, but the three options above have already taken effect.
    if (aChoice.SelectedCode.isEmpty()) return;
    TThreadColorInfo colour;
    const bool known = findThreadColor(aChoice.SelectedCode, colour);
    for (TKV_Path* h : aTargets) {
        if (!isHole(h)) continue;
        h->setField(h->FThreadCode, aChoice.SelectedCode);
        h->setField(h->FThreadDiameter, aChoice.SelectedDiameter);
        // With a code the catalog lacks, the hole takes the new code and diameter but keeps its
        // old colour.
        if (known) h->setField(h->FThreadColor, colour.Color);
    }
    aOptions.FShowStitchPattern = true;
}

void acceptThreadChoice(const TThreadPickerChoice& aChoice, TKV_Options& aOptions) {
    // A series without a chosen colour names no thread: the one remembered
    // stays, or holes laid later would get an empty thread.
    if (aChoice.SelectedCode.isEmpty()) return;
    aOptions.FLastThreadCode = aChoice.SelectedCode;
    if (aChoice.SelectedDiameter > 0.0f) aOptions.FThreadDiameterMm = aChoice.SelectedDiameter;
}

bool threadsChanged(const std::vector<TKV_Path*>& aTargets, const TThreadChangeBackup& aBackup) {
    for (std::size_t i = 0; i < aTargets.size(); ++i) {
        // A target beyond the end of the backup counts as changed. Exact float comparison works
        // because the backup holds plain copies. Changes to the options alone do not count.
        if (i >= aBackup.Codes.size()) return true;
        const TKV_Path* h = aTargets[i];
        if (h->FThreadCode != aBackup.Codes[i] || h->FThreadDiameter != aBackup.Diameters[i] ||
            h->FThreadColor != aBackup.Colors[i])
            return true;
    }
    return false;
}
