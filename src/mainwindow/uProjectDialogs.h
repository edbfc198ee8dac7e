// The questions and file dialogs of the project commands (new, open, save,
// save as, close), as replaceable functions: the main window fills in the
// real modal dialogs, tests fill in answers so that nothing waits for a click.
#pragma once

#include <QString>

#include <functional>

// The answer to "save the changes?".
enum class TSaveAnswer { Yes, No, Cancel };

// Each defaults to the real modal dialog; tests replace them so that nothing waits for a click.
struct TProjectDialogs {
    // The "SaveProject?" question with Yes, No and Cancel.
    std::function<TSaveAnswer(const QString& aQuestion)> AskSaveChanges;
    // The save dialog, preset with a path (folder and name without
    // extension, or empty); empty when cancelled.
    std::function<QString(const QString& aSuggestedPath)> AskSaveFileName;
    // The open dialog, starting in a folder (or the default); empty when cancelled.
    std::function<QString(const QString& aStartFolder)> AskOpenFileName;
    // An error dialog with one OK button.
    std::function<void(const QString& aText)> ShowError;
};
