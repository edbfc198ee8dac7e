// The main window's services state: the hooks, web addresses and download
// limits its small services use (set at start), and what they keep while the
// window runs (the stopwatch, pending catalog updates, the download message).
// The window holds them as `services` and `servicesRun`.
#pragma once

#include "catalog/uCatalogExchange.h"
#include "mainwindow/uServiceHooks.h"
#include "mainwindow/uUpdateCheck.h"
#include "mainwindow/uWebAddresses.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>

struct TServiceSettings {
    TServiceHooks FServiceHooks;
    // Where the update check and the Help menu go ([Web] of the options file).
    TWebAddresses FWebAddresses;
    // What one download of the background work may take.
    TFetchLimits FVersionsFetchLimits = versionsFetchLimits();
    TFetchLimits FCatalogFetchLimits = catalogFetchLimits();
};

struct TServiceRunState {
    QElapsedTimer FStopwatch;
    QHash<QString, qint64> FStopwatchDict;
    // The first idle moment has run (onFirstIdle).
    bool FDoneOnce = false;
    bool FKanjiInputDisabled = false;
    quint32 FLastImeAssertMs = 0;
    // The canvas overlay's message of a running download.
    QString FBusyMessage;
    // The leather catalog and the updates the last check found for it.
    TPendingCatalogUpdates FPendingCatalogUpdates;
    // The user declined the licence agreement at this start: the program ends
    // without showing the window (and writes nothing).
    bool FStartDeclined = false;
};
