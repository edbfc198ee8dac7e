// Termination requests of the desktop session (SIGTERM at logout or shut-down,
// SIGHUP when the controlling terminal goes) brought into the event loop: the
// signal handler only writes the signal's number into a socket pair, and a
// socket notifier on the other end calls back on the thread that made the
// object, where saving and quitting are safe.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

class TTerminationSignals : public QObject {
public:
    // Installs the handlers for SIGTERM and SIGHUP. One object at a time per
    // process; a second one throws std::logic_error, and a socket pair that
    // cannot be made throws std::runtime_error.
    explicit TTerminationSignals(std::function<void(int aSignal)> aOnSignal, QObject* aParent = nullptr);
    // Puts back the handling the signals had before.
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

private:
    void readPending();

    std::function<void(int)> FOnSignal;
    QSocketNotifier* FNotifier = nullptr;
};
