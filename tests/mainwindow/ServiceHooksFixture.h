// Service hooks for window tests: nothing waits for a click, no browser
// opens, no program starts and nothing reaches the network. Every dialog and
// question is recorded, so a test can check what the user would have seen.
#pragma once

#include "mainwindow/fDocuments.h"
#include "mainwindow/fFontList.h"
#include "mainwindow/fKV_CAD_Main.h"

#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>

#include <memory>
#include <stdexcept>
#include <vector>

struct TServiceRecord {
    // The documents dialog: the page and the two buttons' texts at each run.
    struct DocumentsRun {
        QString Caption, Page, OkText, CancelText;
        bool CancelEnabled = false;
    };
    std::vector<DocumentsRun> DocumentRuns;
    // The answers the documents dialog gives, one per run; Accepted when none is left.
    std::vector<int> DocumentAnswers;
    QStringList NewVersionNotices, CatalogNotices, LeatherQuestions, Messages, Warnings;
    bool AnswerNewVersion = false, AnswerCatalog = false, AnswerLeather = false;
    QList<QUrl> OpenedUrls;
    struct Start {
        QString Program;
        QStringList Arguments;
    };
    std::vector<Start> Starts;
    bool StartSucceeds = true;
};

// Hooks that answer from `record` (which must outlive the window).
inline TServiceHooks recordingServiceHooks(TServiceRecord& record) {
    TServiceHooks h;
    h.ExecDocuments = [&record](TfrmDocuments& d) {
        record.DocumentRuns.push_back({d.windowTitle(), d.tabDocuments->currentWidget()->objectName(),
                                       d.btnRM_OK->text(), d.btnRM_Cancel->text(), d.btnRM_Cancel->isEnabled()});
        if (record.DocumentAnswers.empty()) return int(QDialog::Accepted);
        const int answer = record.DocumentAnswers.front();
        record.DocumentAnswers.erase(record.DocumentAnswers.begin());
        return answer;
    };
    h.ExecFontList = [](TfrmFontList&) { return int(QDialog::Rejected); };
    h.AskNewVersion = [&record](const QString& t) {
        record.NewVersionNotices << t;
        return record.AnswerNewVersion;
    };
    h.AskCatalogDownload = [&record](const QString& t) {
        record.CatalogNotices << t;
        return record.AnswerCatalog;
    };
    h.AskLeatherImageDownload = [&record](const QString& t) {
        record.LeatherQuestions << t;
        return record.AnswerLeather;
    };
    h.ShowMessage = [&record](const QString& t) { record.Messages << t; };
    h.ShowWarning = [&record](const QString& t) { record.Warnings << t; };
    h.OpenUrl = [&record](const QUrl& url) {
        record.OpenedUrls << url;
        return true;
    };
    h.StartDetached = [&record](const QString& program, const QStringList& arguments) {
        record.Starts.push_back({program, arguments});
        return record.StartSucceeds;
    };
    h.Fetch = [](const QString& url) -> QString {
        throw std::runtime_error("no network in tests: " + url.toStdString());
    };
    return h;
}
