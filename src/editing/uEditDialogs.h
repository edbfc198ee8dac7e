// The dialogs and questions of the editing commands (clipboard, layers,
// drawing order, exact sizes, rotate, scale, flip, align), as replaceable
// functions: the main window fills in the real modal dialogs, tests fill in
// answers so that nothing waits for a click.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDialog;

// Each defaults to the real modal dialog; tests replace them so that nothing waits for a click.
struct TEditDialogs {
    // Shows a dialog modally; QDialog::Accepted or Rejected.
    std::function<int(QDialog& aDialog)> Exec;
    // A question with Yes and No; true for Yes.
    std::function<bool(const QString& aQuestion)> Confirm;
    // A line of text (title, prompt, preset text); none when cancelled.
    std::function<std::optional<QString>(const QString& aTitle, const QString& aPrompt, const QString& aText)>
        AskText;
    // A message with one button: an error, or a notice.
    std::function<void(const QString& aText)> ShowError;
    std::function<void(const QString& aText)> ShowNotice;
};
