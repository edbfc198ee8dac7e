// The modal steps of printing (print dialog, page setup, preview, the
// stretch-compensation dialog, messages) as replaceable functions, and what
// the main window keeps of printing (the printer, a run in progress), with
// the printer's deleter, so the window's header needs no print support.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class TfrmLengthAdjustDialog;
class TfrmPreview;

enum class TPrintMessageKind { Error, Information };

// Each defaults to the real dialog; tests replace them so that nothing
// waits for a click.
struct TPrintDialogs {
    // The system print dialog for the printer; true when confirmed.
    std::function<bool(QPrinter& aPrinter)> ExecPrintDialog;
    // The page setup for the printer; true when confirmed.
    std::function<bool(QPrinter& aPrinter)> ExecPageSetup;
    // The preview, modally; its result (QDialog::Accepted prints).
    std::function<int(TfrmPreview& aPreview)> ExecPreview;
    // The stretch-compensation dialog, modally; its result.
    std::function<int(TfrmLengthAdjustDialog& aDialog)> ExecLengthAdjust;
    // The save dialog of "Export As PDF", opened at the suggested file: the
    // PDF to write, empty when cancelled.
    std::function<QString(const QString& aSuggested)> AskPdfFileName;
    // A message with one OK button.
    std::function<void(TPrintMessageKind aKind, const QString& aText)> ShowMessage;
};

// Defined with the print commands, so this header needs no print support.
struct TPrinterDeleter {
    void operator()(QPrinter* aPrinter) const;
};

// What the window keeps of printing (its part `printing`).
struct TPrintState {
    bool FIsPrinting = false;
    bool FIsPrintPreviewing = false;
    // Made at the first print (activePrinter).
    std::unique_ptr<QPrinter, TPrinterDeleter> FPrinter;
};
