// The modal steps of the pattern generators and simulators (their dialogs,
// size questions and messages), as replaceable functions: the main window
// fills in the real dialogs, tests fill in answers so that nothing waits.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDialog;

// Each defaults to the real dialog; tests replace them so that nothing
// waits for a click.
struct TGeneratorDialogs {
    // Shows a generator dialog modally and gives its result code.
    std::function<int(QDialog& aDialog)> Exec;
    // A text input box; none when cancelled.
    std::function<std::optional<QString>(const QString& aCaption, const QString& aPrompt,
                                         const QString& aDefault)>
        InputQuery;
    // A message box with one OK button.
    std::function<void(const QString& aText)> ShowMessage;
};
