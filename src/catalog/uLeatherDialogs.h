// The modal steps of the leather catalog, the leather panel, catalog
// exchange and the parts repository, as replaceable functions: the main
// window fills in the real dialogs, tests fill in answers so that nothing
// waits for a click.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDialog;

// Each defaults to the real dialog.
struct TLeatherDialogs {
    // Shows a dialog modally and gives its result code.
    std::function<int(QDialog& aDialog)> Exec;
    // A question with Yes and No; true for Yes.
    std::function<bool(const QString& aText)> Confirm;
    // An information message and an error message, each with OK.
    std::function<void(const QString& aText)> ShowMessage;
    std::function<void(const QString& aText)> ShowError;
    // A text input box; none when cancelled.
    std::function<std::optional<QString>(const QString& aCaption, const QString& aPrompt,
                                         const QString& aDefault)>
        InputQuery;
    // File and folder dialogs; empty when cancelled.
    std::function<QString(const QString& aTitle, const QString& aSuggested, const QString& aFilter)>
        AskSaveFileName;
    std::function<QString(const QString& aTitle, const QString& aFilter)> AskOpenFileName;
    std::function<QString(const QString& aTitle)> AskFolder;
    // Opens an http or https address in the browser.
    std::function<void(const QString& aUrl)> OpenUrl;
};
