// What the backdrop commands ask of the user (the picture or PDF file, the
// PDF page picker, a PDF's password, errors), as replaceable functions: the
// main window fills in the real dialogs, tests their answers.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class TfrmPDFViewer;

// Each defaults to the real modal dialog; tests replace them so that nothing waits for a click.
struct TBackdropDialogs {
    // odOpenBackdrop: a picture or PDF file; empty when cancelled.
    std::function<QString()> AskOpenFileName;
    // The page picker, modally; its result (QDialog::Accepted imports).
    std::function<int(TfrmPDFViewer&)> ExecPDFViewer;
    // The password of a protected PDF (caption, prompt); none when cancelled.
    std::function<std::optional<QString>(const QString& aCaption, const QString& aPrompt)> AskPassword;
    // An error message with one OK button.
    std::function<void(const QString& aText)> ShowError;
};
