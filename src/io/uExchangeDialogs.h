// The modal steps of SVG and DXF export and SVG import (options dialog,
// file dialogs, questions, messages), as replaceable functions: the main
// window fills in the real dialogs, tests fill in answers.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDialog;
struct TExportFileDialogSpec;

enum class TExchangeMessageKind { Error, Information, Warning };

// Each defaults to the real dialog; tests replace them so that nothing
// waits for a click.
struct TExchangeDialogs {
    // The export options dialog, modally; QDialog::Accepted exports.
    std::function<int(QDialog& aDialog)> Exec;
    // The save dialog of the export (asks before overwriting); empty when cancelled.
    std::function<QString(const TExportFileDialogSpec& aSpec)> AskSaveFileName;
    // The open dialog of the import; empty when cancelled.
    std::function<QString(const QString& aTitle, const QString& aFilter)> AskOpenFileName;
    // A question with Yes and No; true for Yes.
    std::function<bool(const QString& aQuestion)> Confirm;
    // A line of text (title, prompt, proposal); none when cancelled.
    std::function<std::optional<QString>(const QString& aTitle, const QString& aPrompt, const QString& aText)>
        AskText;
    // A message with one button.
    std::function<void(TExchangeMessageKind aKind, const QString& aText)> ShowMessage;
};
