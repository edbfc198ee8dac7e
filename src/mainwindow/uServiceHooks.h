// What the main window's small services (update check, web pages, second
// window, documents dialogs, background downloads) hand to the outside world,
// as replaceable functions: the window fills in the real dialogs, browser,
// process starter and network; tests fill in their own.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QUrl;
class TfrmDocuments;
class TfrmFontList;

// The dialogs, the browser, the process starter and the network the
// window's small services use. Every member defaults to the real thing;
// tests replace them so that nothing waits for a click, no program starts
// and no browser opens. Given to the window's constructor because start-up
// (licence, first-run question) already uses them.
struct TServiceHooks {
    // The modal runs of the documents and font-list dialogs; the dialog's result.
    std::function<int(TfrmDocuments&)> ExecDocuments;
    std::function<int(TfrmFontList&)> ExecFontList;
    // The new-version notice, the catalog notice and the first-run question
    // about leather pictures; true for Yes.
    std::function<bool(const QString& aText)> AskNewVersion;
    std::function<bool(const QString& aText)> AskCatalogDownload;
    std::function<bool(const QString& aText)> AskLeatherImageDownload;
    // An information message with one OK button.
    std::function<void(const QString& aText)> ShowMessage;
    // A warning with one OK button: one of the user's files in the data folder
    // could not be read or saved.
    std::function<void(const QString& aText)> ShowWarning;
    // Opens a web page in the browser; only http and https addresses get here.
    std::function<bool(const QUrl& aURL)> OpenUrl;
    // Starts a program with an argument list and does not wait for it.
    std::function<bool(const QString& aProgram, const QStringList& aArguments)> StartDetached;
    // The HTTP GET of the background work, on its worker thread: the body as
    // text, raising on any failure. Empty: Qt Network with the window's limits.
    std::function<QString(const QString& aURL)> Fetch;
};
